/*
 * Looks for trades that carry a symbol's running position across 0 in one step and splits them
 * into a closing and an opening trade. Run drives the work: Find fills m_errors by replaying the
 * accounts' rows through ScanAccount, and FixAll then hands the listed rows to Apply. Apply gets
 * both halves from BuildCorrectedRecord and stores them in one database transaction. The error
 * table is the link between the two phases, so a search has to come before FixAll.
 */
#include "model/transactions/HSequenceFixer.h"

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kRunText = "Finding and Fixing Sequence Errors...";

// Cells of a row of HTransDAO::GetSequenceCheckRows.
enum SourceCell {
  SrcId = 0,
  SrcDate = 1,
  SrcAction = 2,
  SrcQty = 3,
  SrcSymbol = 4,
  SrcPrice = 5,
  SrcCommission = 6,
  SrcFees = 7,
  SrcTotal = 8,
  SrcAdjustments = 9,
  // Not a cell but the least row size at which reading by the indexes above is valid.
  SrcCellCount = 10,
};

// Text for a stored field: ungrouped, unlike the positions shown in the error table, and with at
// most six decimals.
std::string Plain(double value) { return FormatNumber(value, false, 6, true); }
double Slot(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }

// The fields that the split shares out by quantity.
const int kSharedFields[] = {TransColumnSecFee,  TransColumnMiscFee,  TransColumnFedTax,
                             TransColumnBaseAdj, TransColumnExAssAdj, TransColumnCommission};

// The amount of one side of the split. The multiplier is the symbol's times
// the trade's currency rate, as in every other amount of the store; a rate
// that is empty or 0 counts as 1.
std::string Amount(const TransRecord& rec, int action, double qty, double multiplier) {
  // Fees and adjustments come from the record itself, so they must already be shared out when this
  // runs. Otherwise each half would be charged the whole trade's fees.
  const double fees = Slot(rec, TransColumnCommission) + Slot(rec, TransColumnFedTax) +
                      Slot(rec, TransColumnMiscFee) + Slot(rec, TransColumnSecFee);
  const double adj = Slot(rec, TransColumnExAssAdj) + Slot(rec, TransColumnBaseAdj);
  return Plain(CalcTransAmount(action, qty, Slot(rec, TransColumnUnitPrice), fees, adj, multiplier));
}

// Position and type follow from the action, so the three fields are set together and cannot
// disagree.
void SetAction(TransRecord& rec, int action) {
  rec.Set(TransColumnAction, std::to_string(action));
  rec.Set(TransColumnPos, std::to_string(TransPosOfAction(action)));
  rec.Set(TransColumnType, std::to_string(TransTypeOfAction(action)));
}

}  // namespace

HSequenceFixer::HSequenceFixer() = default;

HSequenceFixer::~HSequenceFixer() { m_errors.clear(); }

int HSequenceFixer::ShortSideAction(int action) {
  switch (action) {
    case TransActionBuy:
    case TransActionBuyReinvest:
      return TransActionBuyToCover;
    case TransActionSale:
      return TransActionShortSale;
    case TransActionBuyCall:
      return TransActionBuyCallToClose;
    case TransActionSaleCall:
      return TransActionSaleCallToOpen;
    case TransActionBuyPut:
      return TransActionBuyPutToClose;
    case TransActionSalePut:
      return TransActionSalePutToOpen;
    // Actions already in their short-side form, such as Buy to Cover, end up here, so applying the
    // mapping twice gives the same result as once.
    default:
      return action;
  }
}

bool HSequenceFixer::Run(std::string acctId) {
  platform::RunWithProgress(kRunText, [&](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kRunText);
    m_bSearched = Find(acctId);
    // A search that broke off may have left errors of the accounts read so far in the table. They
    // stay listed, but nothing is repaired from an incomplete search.
    if (m_bSearched) FixAll();
    report.SetPercent(100);
    return true;
  });
  return m_bChanged;
}

bool HSequenceFixer::Find(std::string acctId) {
  std::vector<std::string> accounts;
  if (acctId.empty()) {
    DBQueryResult rows;
    AccountsTable table;
    // This return comes before FindInAccounts clears the table, so errors of an earlier search
    // stay in it.
    if (!table.GetAccounts(rows, "")) return false;
    for (const HRow& row : rows)
      if (!row.empty()) accounts.push_back(row[0]);
  } else {
    accounts.push_back(acctId);
  }
  return FindInAccounts(accounts);
}

bool HSequenceFixer::FindInAccounts(const std::vector<std::string>& acctIds) {
  m_errors.clear();
  HTransDAO dao;
  for (const std::string& account : acctIds) {
    DBQueryResult rows;
    if (!dao.GetSequenceCheckRows(account, rows)) return false;
    ScanAccount(rows);
  }
  return true;
}

void HSequenceFixer::ScanAccount(DBQueryResult& rows) {
  // A fresh tracker for each call keeps the positions of one account from running into the next.
  // The rows must come in trade order, because each step starts from the position the earlier rows
  // left.
  RunningPosition positions;
  ActionTextCache actions;
  for (const HRow& row : rows) {
    if (row.size() < SrcCellCount) continue;
    const int action = actions.ValueOf(row[SrcAction]);
    const PositionStep step = positions.Move(row[SrcSymbol], action, row[SrcId], StrToDouble(row[SrcQty]));
    if (!step.Moves()) continue;
    // Opening a long and closing a short both buy; closing a long and opening a short both sell.
    // The comparison is true for exactly the first two.
    const bool buying = (step.side == TransTypeLong) == (step.pos == TransPosOpen);
    // Both tests are strict, so a trade that starts from 0 or ends at 0 is no error. Buying 100 at
    // a position of -30 ends at 70 and is listed; buying 30 ends at 0 and is not.
    const bool error = buying ? (step.before < 0 && step.after > 0) : (step.before > 0 && step.after < 0);
    if (!error) continue;
    HRow out(CellCount);
    out[CellId] = row[SrcId];
    out[CellSymbol] = row[SrcSymbol];
    out[CellDate] = DateToText(StrToInt64(row[SrcDate]));
    out[CellAction] = row[SrcAction];
    // This text is more than display: FixAll converts it back to a number, and that number decides
    // where the trade is split.
    out[CellBefore] = FormatNumber(step.before, true, 6, true);
    out[CellQty] = row[SrcQty];
    out[CellAfter] = FormatNumber(step.after, true, 6, true);
    out[CellPrice] = FormatAmount(StrToDouble(row[SrcPrice]), 6, false);
    out[CellCommission] = FormatAmount(StrToDouble(row[SrcCommission]), 6, false);
    out[CellFees] = FormatAmount(StrToDouble(row[SrcFees]), 6, false);
    out[CellAmount] = FormatAmount(StrToDouble(row[SrcTotal]), 6, false);
    m_errors.push_back(std::move(out));
  }
}

void HSequenceFixer::FixAll() {
  // A split moves the position by the same total as the trade did, so the positions recorded for
  // later rows still hold after earlier rows are repaired.
  for (const HRow& row : m_errors) {
    if (row.size() < CellCount) continue;
    const double before = StrToDouble(row[CellBefore]);
    const double after = StrToDouble(row[CellAfter]);
    if (Apply(row[CellId], before, after, row[CellSymbol])) m_bChanged = true;
  }
}

bool HSequenceFixer::Apply(const std::string& transId, const double& before, const double& after,
                           const std::string& symbol) {
  // Checked before anything is read or written, so a protected trade leaves no trace of the
  // attempt.
  if (IsRepairProtected(transId)) return false;
  TransRecord existing, added;
  if (!BuildCorrectedRecord(transId, before, after, existing, added)) return false;

  Database* db = Database::Instance();
  if (!db->BeginTransaction()) return false;
  HTransDAO dao;
  // Both writes must succeed together: a shortened trade without its new partner would lose
  // quantity, and a new one beside the unshortened trade would count it twice.
  if (dao.ModifyTransaction(existing) && dao.Insert(added)) {
    if (!db->EndTransaction(1)) return false;
    NotifyRecordChanged(symbol);
    return true;
  }
  // Reached when either write failed; ending with 2 instead of 1 drops a change that was already
  // made.
  db->EndTransaction(2);
  return false;
}

bool HSequenceFixer::BuildCorrectedRecord(const std::string& transId, double before, double /*after*/,
                                          TransRecord& existing, TransRecord& added) {
  HTransDAO dao;
  if (!dao.GetTransaction(transId, existing, false) || existing.Get(TransColumnId).empty()) return false;
  const double q = Slot(existing, TransColumnQty);
  const int a = StrToInt(existing.Get(TransColumnAction));
  // Rounded like the quantities, so that a tiny remainder from summing counts as 0 and is refused
  // below rather than split off.
  const double b = RoundTo(before, 6);

  double q1 = 0.0;
  int keptAction = a, addedAction = a;
  if (b < 0) {
    // A short position is covered, and the rest opens a long one.
    q1 = -b;
    keptAction = ShortSideAction(a);
    addedAction = ToLongShortForm(a, TransTypeLong);
  } else if (b > 0) {
    // A long position is sold, and the rest opens a short one.
    q1 = b;
    keptAction = ToLongShortForm(a, TransTypeLong);
    addedAction = ShortSideAction(a);
  } else {
    return false;
  }
  // The part beyond 0. With a position of -30 and a Buy of 100, q1 is 30 as Buy to Cover and q2 is
  // 70 as Buy.
  const double q2 = RoundTo(q - q1, 6);
  // Refuses a trade that no longer crosses 0, for instance when its stored quantity is not above
  // q1. It also keeps the division below away from a quantity of 0.
  if (q <= 0 || q2 <= 0) return false;
  const double share = q2 / q;

  for (int field : kSharedFields) {
    const double value = Slot(existing, field);
    // The kept part is the value less the moved part, not a second rounded share, so the two add
    // up to the original. With 1 of 3 units moved, a fee of 1 becomes 0.333333 and 0.666667.
    const double moved = RoundTo(value * share, 6);
    added.Set(field, Plain(moved));
    existing.Set(field, Plain(RoundTo(value - moved, 6)));
  }

  // The new trade takes what the existing one keeps of the trade itself:
  // price, dates, notes, status, account, symbol, duplicate state, trade
  // number, journal-in flag and currency rate. Lock, undo and lot number stay
  // empty: it is a new lot.
  for (int field : {TransColumnUnitPrice, TransColumnDtTrade, TransColumnDtSettle, TransColumnDtJrnl,
                    TransColumnNoteUser, TransColumnNoteId, TransColumnRecon, TransColumnAcctId, TransColumnSymName,
                    TransColumnDup, TransColumnRefId, TransColumnTradeNum, TransColumnJrnlIn, TransColumnFx})
    added.Set(field, existing.Get(field));

  const std::string& symbol = existing.Get(TransColumnSymName);
  // One multiplier serves both halves, since they share symbol and currency rate.
  const double multiplier = TransAmountMultiplier(symbol, existing.Get(TransColumnFx));

  // The amounts come last because they are worked out from the price and the shared fees set
  // above.
  SetAction(added, addedAction);
  added.Set(TransColumnQty, Plain(q2));
  added.Set(TransColumnTotal, Amount(added, addedAction, q2, multiplier));

  SetAction(existing, keptAction);
  existing.Set(TransColumnQty, Plain(q1));
  existing.Set(TransColumnTotal, Amount(existing, keptAction, q1, multiplier));
  return true;
}
