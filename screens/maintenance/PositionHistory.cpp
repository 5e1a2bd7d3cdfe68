#include "screens/maintenance/PositionHistory.h"

#include "core/AppState.h"
#include "screens/EditDialogs.h"

bool ShowPositionHistory(const std::string& acctId, const std::string& acctName, const std::string& securityType,
                         const std::string& symbol) {
  CQuillmarkApp* app = GetQuillmarkApp();
  HReportCriteria criteria = app->GetCriteria();
  criteria.m_AccountId = acctId;
  criteria.m_AccountName = acctName;
  if (!securityType.empty()) criteria.m_SecurityType = securityType;
  criteria.m_Symbol = symbol;
  criteria.m_bSymbolChosen = !symbol.empty();
  app->SetCriteria(criteria);
  const auto& show = EditDialogs().showPositionHistory;
  if (!show) return false;
  show();
  return true;
}
