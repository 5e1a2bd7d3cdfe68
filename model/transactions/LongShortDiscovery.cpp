/*
 * Finds trades booked on the wrong side, long or short, by replaying an account's trades through a
 * RunningPosition, and stores a new action for a trade. FindLongShortForAccounts streams the DAO's
 * rows into a fresh AccountScan per account, which compares the position before and after a trade
 * and appends to the caller's candidate and message lists. A trade that crosses zero ends the
 * listing for its own account only. Changing an action is a separate path: check protection,
 * write, then announce the symbol.
 */
#include "model/transactions/LongShortDiscovery.h"

#include "core/HDateTime.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "screens/ChangeNotification.h"

namespace {

// Cells of a row of HTransDAO::EachSequenceRow.
enum SourceCell {
  SrcId = 0,
  SrcDate = 1,    // UTC "YYYY-MM-DD HH:MM:SS"
  SrcAction = 2,  // number
  SrcQty = 3,     // scaled by 1,000,000
  SrcTotal = 4,   // scaled by 1,000,000
  SrcSymbol = 5,
  SrcCellCount = 6,
};

// Turns a stored count of millionths into a double: "1500000" gives 1.5.
double Unscaled(const std::string& text) { return static_cast<double>(StrToInt64(text)) / 1000000.0; }

// The trade time as the screens show it: local time.
PackedTime LocalTime(const std::string& stored) {
  HDateTime date(ParseSqlDateTime(stored));
  // A date with a zero year, month or day is returned as parsed, not shifted. The shift can change
  // the day: 02:00 UTC is still the previous date in a zone five hours behind.
  if (date.GetYear() != 0 && date.GetMonth() != 0 && date.GetDay() != 0) date.UtcToLocal();
  return date.GetValue();
}

// The scan of one account: rows are stepped in order, and only the rows it
// reports are formatted.
class AccountScan {
 public:
  // Keeps references to all three arguments, the account id included, so they must outlive the
  // scan.
  AccountScan(HTable& candidates, std::vector<std::string>& messages, const std::string& acctId)
      : m_candidates(candidates), m_messages(messages), m_acctId(acctId) {}

  void Step(const HRow& row) {
    if (row.size() < SrcCellCount) return;
    const int action = row[SrcAction].empty() ? -1 : StrToInt(row[SrcAction]);
    // The move comes before the stop and candidate tests, so trades that are not listed still
    // count. Closing a long and opening a short both subtract the quantity, so a trade booked on
    // the wrong side leaves the same position for the rows after it.
    const PositionStep step = m_positions.Move(row[SrcSymbol], action, row[SrcId], Unscaled(row[SrcQty]));
    // After the first sequence error the positions still move, but nothing
    // more is listed for the account.
    if (m_stopped || !step.Moves()) return;
    const double p = step.before, n = step.after;
    bool candidate = false, error = false;
    // Buying while short: from -100, a buy of 100 ends at 0 and is listed as a likely cover, while
    // a buy of 150 ends at 50, crosses zero and is an error.
    if (step.side == TransTypeLong && step.pos == TransPosOpen) {
      candidate = p < 0 && n <= 0;
      error = p < 0 && n > 0;
    } else if (step.side == TransTypeLong) {
      // Selling with nothing held: from 0, a sale of 100 gives -100 and is listed; from 100, a
      // sale of 150 gives -50 and is an error.
      candidate = n < 0 && p <= 0;
      error = n < 0 && p > 0;
    } else if (step.pos == TransPosOpen) {
      // A short opening that ends at 0 or above, as from 100 to 0, only reduced a long holding.
      candidate = n >= 0;
      error = n < 0 && p > 0;
    } else {
      // A cover with no short to close, as from 0 to 100, is listed.
      candidate = p >= 0;
      error = p < 0 && n > 0;
    }
    if (error) {
      std::string name;
      AccountsTable accounts;
      accounts.GetAccountName(StrToInt(m_acctId), name);
      m_messages.push_back(SequenceErrorMessage(name, row[SrcSymbol], row[SrcId], DateToText(LocalTime(row[SrcDate]))));
      m_stopped = true;
      return;
    }
    // The error test came first, so an ignored trade can still stop the account's listing.
    if (!candidate) return;
    // A trade the user chose to ignore is not listed again.
    if (m_selection && m_selection->IsLongShortIgnored(row[SrcId])) return;
    // When the flip gives the same action back there is nothing to recommend, so no row is made.
    const int recommended = FlipActionDirection(action);
    if (recommended == action) return;
    HRow out(LongShortCellCount);
    out[LongShortCellId] = row[SrcId];
    out[LongShortCellSelected] = "false";
    out[LongShortCellConfirmed] = "false";
    GetEnumFriendlyString(out[LongShortCellRecommended], "TransAction", recommended);
    out[LongShortCellDate] = DateToText(LocalTime(row[SrcDate]));
    GetEnumFriendlyString(out[LongShortCellAction], "TransAction", action);
    out[LongShortCellQty] = FormatNumber(Unscaled(row[SrcQty]), false, 6, true);
    out[LongShortCellPosition] = QuantityText(n, true);
    out[LongShortCellSymbol] = row[SrcSymbol];
    out[LongShortCellAmount] = FormatAmount(Unscaled(row[SrcTotal]), 2, false);
    m_candidates.push_back(std::move(out));
  }

 private:
  HTable& m_candidates;
  std::vector<std::string>& m_messages;
  const std::string& m_acctId;
  RunningPosition m_positions;
  const HSelectionManager* m_selection = HSelectionManager::Get();
  bool m_stopped = false;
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
    AccountScan scan(candidates, messages, account);
    if (!dao.EachSequenceRow(account, [&scan](const HRow& row) { scan.Step(row); })) return false;
  }
  return true;
}

// Neither checks protection nor notifies; ChangeTransactionAction adds both.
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
  // Without a model the answer is false, the same as for no unreconciled symbols.
  return model && model->CountUnreconciledSymbols(acctId) != 0;
}
