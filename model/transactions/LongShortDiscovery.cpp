#include "model/transactions/LongShortDiscovery.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "screens/ChangeNotification.h"

namespace {

// Cells of a row of HTransDAO::GetSequenceRows.
enum SourceCell {
  SrcId = 0,
  SrcDate = 1,
  SrcAction = 2,
  SrcQty = 3,
  SrcSymbol = 4,
  SrcTotal = 5,
  SrcCellCount = 6,
};

}  // namespace

std::string SequenceErrorMessage(const std::string& accountName, const std::string& symbol,
                                 const std::string& transId, const std::string& tradeDate) {
  std::string text;
  text += "To fix sequence errors, select \"Yes\" or select \"No\" ";
  text += "and proceed to the next Account. \n\n";
  text += "In Account \"" + accountName;
  text += "\", symbol \"" + symbol;
  text += "\", QM has determined that Transaction ID \"" + transId;
  text += "\"on the ";
  text += "date \"" + tradeDate;
  text += "\" is out of Date/Time sequence and creates an invalid Buy/Sale ";
  text += "Action sequence resulting in the position going from Short to Long or from Long to ";
  text += "Short in one Action.\n\n";
  text += "This must be done with two transactions where the Position first becomes \"0\" and ";
  text += "the next transaction causes a Short or Long.  The error may be a result of trades ";
  text += "having incorrect Date/Times.\n\n";
  text += "Use the Transaction Screen, By Position view and find the transaction.  A transaction ";
  text += "is likely out of order or there is an unresolved Journal event that is causing ";
  text += "confusion.  Adjust the Date/Time of the appropriate transaction or Add/Delete ";
  text += "transactions to resolve this error. \n\n";
  text += "For correct results, please fix this and reconcile your account before running ";
  text += "the Short Sale Discovery process.";
  return text;
}

bool FindLongShortForAccounts(const std::vector<std::string>& acctIds, HTable& candidates,
                              std::vector<std::string>& messages) {
  HTransDAO dao;
  for (const std::string& account : acctIds) {
    DBQueryResult rows;
    if (!dao.GetSequenceRows(account, rows)) return false;
    FindLongShortCandidates(candidates, messages, rows, account);
  }
  return true;
}

void FindLongShortCandidates(HTable& candidates, std::vector<std::string>& messages, DBQueryResult& rows,
                             const std::string& acctId) {
  RunningPosition positions;
  ActionTextCache actions;
  bool stopped = false;
  for (const HRow& row : rows) {
    if (row.size() < SrcCellCount) continue;
    const int action = actions.ValueOf(row[SrcAction]);
    const PositionStep step = positions.Move(row[SrcSymbol], action, row[SrcId], StrToDouble(row[SrcQty]));
    // After the first sequence error the positions still move, but nothing
    // more is listed for the account.
    if (stopped || !step.Moves()) continue;
    const double p = step.before, n = step.after;
    bool candidate = false, error = false;
    if (step.side == TransTypeLong && step.pos == TransPosOpen) {
      candidate = p < 0 && n <= 0;
      error = p < 0 && n > 0;
    } else if (step.side == TransTypeLong) {
      candidate = n < 0 && p <= 0;
      error = n < 0 && p > 0;
    } else if (step.pos == TransPosOpen) {
      candidate = n >= 0;
      error = n < 0 && p > 0;
    } else {
      candidate = p >= 0;
      error = p < 0 && n > 0;
    }
    if (error) {
      std::string name;
      AccountsTable accounts;
      accounts.GetAccountName(StrToInt(acctId), name);
      messages.push_back(
          SequenceErrorMessage(name, row[SrcSymbol], row[SrcId], DateToText(StrToInt64(row[SrcDate]))));
      stopped = true;
      continue;
    }
    if (!candidate) continue;
    const int recommended = FlipActionDirection(action);
    if (recommended == action) continue;
    HRow out(LongShortCellCount);
    out[LongShortCellId] = row[SrcId];
    out[LongShortCellSelected] = "false";
    out[LongShortCellConfirmed] = "false";
    GetEnumFriendlyString(out[LongShortCellRecommended], "TransAction", recommended);
    out[LongShortCellDate] = DateToText(StrToInt64(row[SrcDate]));
    out[LongShortCellAction] = row[SrcAction];
    out[LongShortCellQty] = row[SrcQty];
    out[LongShortCellPosition] = FormatNumber(n, true, g_nScreensPrecision, true);
    out[LongShortCellSymbol] = row[SrcSymbol];
    out[LongShortCellAmount] = row[SrcTotal];
    candidates.push_back(std::move(out));
  }
}

bool SetTransactionAction(const std::string& transId, int action) {
  HTransDAO dao;
  return dao.SetActionTypePos(transId, action);
}

bool ChangeTransactionAction(const std::string& transId, int action, const std::string& symbol) {
  if (IsRepairProtected(transId)) return false;
  if (!SetTransactionAction(transId, action)) return false;
  NotifyRecordChanged(symbol);
  return true;
}

bool HasBaselineEntries(int acctId) {
  BaselineModel* model = BaselineModel::Instance(true);
  return model && model->CountUnreconciledSymbols(acctId) != 0;
}
