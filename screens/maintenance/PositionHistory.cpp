/*
 * Points the program-wide criteria at one account, and where given at one security type and
 * symbol, before the Transactions screen runs a command.
 */
#include "screens/maintenance/PositionHistory.h"

#include "core/AppState.h"
#include "screens/EditDialogs.h"

bool ShowOnTransactionsScreen(int command, const std::string& acctId, const std::string& acctName,
                              const std::string& securityType, const std::string& symbol) {
  CQuillmarkApp* app = GetQuillmarkApp();
  HReportCriteria criteria = app->GetCriteria();
  criteria.m_AccountId = acctId;
  criteria.m_AccountName = acctName;
  if (!securityType.empty()) criteria.m_SecurityType = securityType;
  if (!symbol.empty()) {
    criteria.m_Symbol = symbol;
    criteria.m_bSymbolChosen = true;
  }
  // Stored before the seam is looked at, so a false result still leaves the criteria changed.
  app->SetCriteria(criteria);
  const auto& show = EditDialogs().showTransactions;
  if (!show) return false;
  show(command);
  return true;
}
