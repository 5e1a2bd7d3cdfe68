/*
 * Runs the transaction list page: it turns the choosers' state into a filter, queries the store,
 * shapes the rows for the chosen view and shows them with their totals. A selection notice reaches
 * processSelChange, which passes it on by control; filter changes go through FillTransFilter,
 * BuildRows and RunPositionsPass before the list control is filled. m_builtFor and its companions
 * remember what the shown list was built from, so a repeated choice need not query again, and code
 * that changes the data must clear m_builtForKept. The page also swaps the times of neighbouring
 * trades, deletes and prints.
 */
#include "screens/transactions/HTransactionScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/MessageBox.h"
#include "screens/HViewDataModel.h"
#include "screens/printouts/HManualLotsPrinter.h"
#include "screens/printouts/HTransListPrinter.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/DateRangeChoice.h"

const char* const kAlertZeroCrossing =
    "Zero Crossing Error - Use 'Split Transaction' to reduce quantity so position = 0, and add a trade for the "
    "remaining quantity.";
const char* const kAlertActionError =
    "Action Error - Use 'Make Action...' to change the action so it is long or short like the prior transaction";
const char* const kAlertNotGrouped =
    "Not Grouped - Use 'Later...' or 'Earlier...' so opening trades are before closing trades or add missing "
    "trades.";

const std::string HTransactionScreen::kOpRefreshAccounts = "refreshAccounts";
const std::string HTransactionScreen::kOpSelChangeSecurityType = "processSelChangeSecurityType";
const std::string HTransactionScreen::kOpSelChangeAccounts = "processSelChangeAccounts";
const std::string HTransactionScreen::kOpSelChangeFilters = "processSelChangeFilters";
const std::string HTransactionScreen::kOpUpdateTime = "processUpdateTime";

namespace {

// Query columns of a transaction-list search row.
enum QueryCol {
  // The indexes must match the column order of the store's search; numbers left out are columns
  // this page does not read.
  qId = 0,
  qDate = 1,
  qSymbol = 2,
  qAction = 3,
  qOpenClose = 4,
  qQuantity = 5,
  qPrice = 6,
  qCommission = 7,
  qFees = 8,
  qTotal = 9,
  qAccount = 10,
  qBasisAdj = 14,
  qCurrency = 15,
  qExchangeRate = 17,
  qJournalDate = 18,
  qType = 19,
  qBrokerId = 20,
  // The least size a row needs before these indexes may be used on it; shorter rows are skipped or
  // left blank.
  qCount = 21,
};

// A precision outside 0 to 6, a negative one included, is taken as 6 decimals.
int ScreenDecimals() { return g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6; }

std::string Amount(double value) { return FormatAmount(value, ScreenDecimals(), g_nScreensPrecision < 0); }
// Quantities keep their decimals up to the rounding precision.
std::string Quantity(double value) { return QuantityText(value); }

// A money cell of a search row as the list shows it: every decimal of the
// screen precision, as the totals under it; "N/A" and empty cells stay.
std::string MoneyCell(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || trimmed == "N/A") return text;
  return Amount(StrToDouble(trimmed));
}

// The plain row of a search row.
HRow PlainRow(const HRow& q) {
  // The cells are created blank; a source row too short to index is answered that way.
  HRow row(kTransCellCount);
  if (q.size() < qCount) return row;
  row[kTransCellId] = q[qId];
  row[kTransCellSymbol] = q[qSymbol];
  row[kTransCellDate] = q[qDate];
  row[kTransCellJournalDate] = q[qJournalDate];
  row[kTransCellAction] = q[qAction];
  row[kTransCellOpenClose] = q[qOpenClose];
  row[kTransCellQuantity] = q[qQuantity];
  // The position cell starts out with the trade's quantity: RunPositionsPass reads it from there
  // and then replaces it with the running position.
  row[kTransCellPosition] = q[qQuantity];
  row[kTransCellPrice] = q[qPrice];
  row[kTransCellCurrency] = q[qCurrency];
  row[kTransCellExchangeRate] = q[qExchangeRate];
  row[kTransCellCommission] = MoneyCell(q[qCommission]);
  row[kTransCellFees] = MoneyCell(q[qFees]);
  row[kTransCellBasisAdj] = MoneyCell(q[qBasisAdj]);
  row[kTransCellAmount] = MoneyCell(q[qTotal]);
  row[kTransCellAccount] = q[qAccount];
  row[kTransCellTransType] = q[qType];
  row[kTransCellTransId] = q[qId];
  return row;
}

int TransPosValue(const std::string& text) {
  static const HEnum* positions = HEnum::GetEnum("TransPos");
  return positions ? positions->GetByFriendlyString(text) : -1;
}

// What the corporate-action links say of the listed trades: whether an event
// created or consumed each, and the trade date of the first trade each was
// taken from. One statement for the whole list.
struct CorpActionLinks {
  std::unordered_map<std::string, std::pair<std::string, std::string>> originOf;  // id -> (orig id, date)
  std::unordered_map<std::string, bool> hasEvent;
};

// A stored trade date in the list's local display form.
std::string DisplayDate(const std::string& text) {
  // Stored dates carry dashes; text without one is passed through unchanged, as is text that
  // yields no year.
  if (text.find('-') == std::string::npos) return text;
  HDateTime date(ParseSqlDateTime(text));
  if (date.GetYear() == 0) return text;
  date.UtcToLocal();
  char out[40];
  std::snprintf(out, sizeof out, "%02d/%02d/%04d %02d:%02d:%02d", date.GetMonth(), date.GetDay(), date.GetYear(),
                date.GetHour(), date.GetMinute(), date.GetSecond());
  return out;
}

bool ReadCorpActionLinks(const std::vector<std::string>& ids, CorpActionLinks& links) {
  // An empty list would make "in ()", which is not valid SQL.
  if (ids.empty()) return true;
  std::string list;
  if (!SqlNumberList(ids, list)) return false;
  Database* db = Database::Instance();
  // A trade can be linked as the closing or as the opening side, hence the union. The join with
  // the event table drops links whose event no longer exists, while the left join keeps a link
  // whose original trade is gone.
  const std::string sql =
      "select x.tid, x.oid, t.trans_dttrade from (select e.close_trans_id as tid, e.orig_trans_id as oid "
      "from ca_trans_table e, corp_event_table c where c.event_id = e.event_id and e.close_trans_id in (" +
      list +
      ") union all select e.open_trans_id, e.orig_trans_id from ca_trans_table e, corp_event_table c "
      "where c.event_id = e.event_id and e.open_trans_id in (" +
      list + ")) x left join trans_table t on t.trans_id = x.oid";
  return db->SelectEach(sql, [&links](const HRow& row) {
    if (row.size() < 3) return;
    // Marked before the original is looked at, so a trade with an event but no original still
    // counts as linked.
    links.hasEvent[row[0]] = true;
    if (Trim(row[1]).empty()) return;
    // Ids are compared as numbers, since as text "12" would come before "9"; of originals 12 and 9
    // the trade keeps 9.
    auto found = links.originOf.find(row[0]);
    // The lowest original id first, whatever order the links come in.
    if (found == links.originOf.end() || StrToInt64(row[1]) < StrToInt64(found->second.first))
      links.originOf[row[0]] = {row[1], DisplayDate(row[2])};
  });
}

// The open-positions rows: each trade's quantity that the grouping has not
// paired yet, with its share of the fees and amount.
void OpenPositionRows(const DBQueryResult& rows, const HTaxGroup& groups, HTable& table) {
  const int decimals = QuantityDecimals();
  ActionTextCache actions;
  HSymbolCache* symbols = HSymbolCache::Instance();
  for (const HRow& q : rows) {
    if (q.size() < qCount) continue;
    const double qty = StrToDouble(q[qQuantity]);
    // Also keeps qty above zero for the division that gives share.
    if (RoundTo(qty, decimals) <= 0) continue;
    const double grouped = groups.GetGroupedQuantity(q[qId]);
    double commission = StrToDouble(q[qCommission]);
    double fees = StrToDouble(q[qFees]);
    double basisAdj = StrToDouble(q[qBasisAdj]);
    double open = qty;
    std::string quantityText;
    if (grouped <= 0) {
      quantityText = Quantity(qty);
    } else {
      // Nothing is left open, or the groups hold more than the trade: no row.
      if (RoundTo(qty - grouped, 6) <= 0) continue;
      open = qty - RoundTo(grouped, decimals);
      // Reads like "40 (of 100)". RunPositionsPass later takes its number from this text, so the
      // open part has to stand first.
      quantityText = Quantity(open) + " (of " + Quantity(qty) + ")";
      // With 40 of 100 open, share is 0.4 and a commission of 10 shows as 4.
      const double share = open / qty;
      commission *= share;
      fees *= share;
      basisAdj *= share;
    }
    const int action = actions.ValueOf(q[qAction]);
    // The exchange rate travels inside the multiplier, so CalcTransAmount needs no separate
    // argument for it.
    const double multiplier = (symbols ? symbols->GetMultiplier(q[qSymbol]) : 1.0) * StrToDouble(q[qExchangeRate]);
    double amount = CalcTransAmount(action, open, StrToDouble(q[qPrice]), commission + fees, basisAdj, multiplier);
    ApplyActionSign(amount, action, 1);
    HRow row = PlainRow(q);
    row[kTransCellQuantity] = quantityText;
    row[kTransCellPosition] = quantityText;
    row[kTransCellCommission] = Amount(commission);
    row[kTransCellFees] = Amount(fees);
    row[kTransCellAmount] = Amount(amount);
    table.push_back(std::move(row));
  }
}

// When a row of the positions views counts: a trade a corporate action
// made or closed (the rows that keep their journal date there) on the
// action's day, its journal date, whatever date it shows (a merger's lot
// shows its purchase); every other row on its date.
PackedTime CountedAt(const HRow& row, bool positionsView) {
  if (positionsView && !Trim(row[kTransCellJournalDate]).empty()) {
    // Expects the journal date to be blank on rows without a corporate-action link, which
    // PositionRows sees to. A date that yields no year falls through to the trade date.
    const HDateTime journal(Trim(row[kTransCellJournalDate]));
    if (journal.GetYear() > 0) return journal.GetValue();
  }
  return HDateTime(Trim(row[kTransCellDate])).GetValue();
}

// The positions rows: numbered in query order, a Journal Out dated as the
// trade it was taken from, an opening made by a corporate action shown as
// "Journal In"; then ordered by symbol, the day each counts on, and id.
void PositionRows(const DBQueryResult& rows, HTable& table) {
  std::vector<std::string> ids;
  ids.reserve(static_cast<std::size_t>(rows.size()));
  for (const HRow& q : rows)
    if (q.size() >= qCount) ids.push_back(q[qId]);
  CorpActionLinks links;
  ReadCorpActionLinks(ids, links);
  static const HEnum* actionEnum = HEnum::GetEnum("TransAction");
  const std::string journalOut = actionEnum ? actionEnum->GetFriendlyString(TransActionJournalOut) : "Journal Out";
  const std::string journalIn = actionEnum ? actionEnum->GetFriendlyString(TransActionJournalIn) : "Journal In";
  int number = 1;
  for (const HRow& q : rows) {
    if (q.size() < qCount) continue;
    HRow row = PlainRow(q);
    if (links.hasEvent.count(q[qId])) {
      if (q[qAction] == journalOut) {
        auto origin = links.originOf.find(q[qId]);
        // Only the shown date changes. The journal date stays in the row, and CountedAt goes by
        // it, so the trade still takes its place on the day of the action.
        if (origin != links.originOf.end()) row[kTransCellDate] = origin->second.second;
      } else if (TransPosValue(q[qOpenClose]) == TransPosOpen) {
        row[kTransCellAction] = journalIn;
      }
    } else {
      // Clearing the journal date is what marks a row as not linked: CountedAt would otherwise
      // place the trade by it.
      row[kTransCellJournalDate] = "";
    }
    row[kTransCellNumber] = IntToStr(number++, false);
    row[kTransCellBrokerId] = q[qBrokerId];
    table.push_back(std::move(row));
  }
  // Three sorts, least important key first: id, then counted time, then symbol. Each later one
  // must keep the order of equal rows, or the earlier keys are lost.
  table.Sort(kTransCellTransId, true, kSortInteger);
  std::vector<std::pair<PackedTime, std::size_t>> counted;
  counted.reserve(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) counted.emplace_back(CountedAt(table[i], true), i);
  std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  HTable ordered;
  for (const auto& [when, index] : counted) ordered.push_back(std::move(table[index]));
  table = std::move(ordered);
  table.Sort(kTransCellSymbol, true, kSortText);
}

// The reconciliation alert of a row after its step from prior.
const char* AlertOf(double prior, double after, int action, int pos) {
  if (action == TransActionJournalIn || action == TransActionJournalOut) return nullptr;
  if ((prior > 0 && after < 0) || (prior < 0 && after > 0)) return kAlertZeroCrossing;
  // Reached only if the sign did not flip. A position of 100 followed by a short-side action is an
  // action error; a sell to close that takes the position from 0 to -50 passes this test and is
  // caught by the next one.
  const int type = TransTypeOfAction(action);
  if ((prior > 0 && type == TransTypeShort) || (prior < 0 && type == TransTypeLong)) return kAlertActionError;
  if (std::fabs(after) > std::fabs(prior) && pos == TransPosClose) return kAlertNotGrouped;
  return nullptr;
}

std::string RowKey(const HDataControl* control) {
  std::string key;
  if (control && control->GetCurSel() >= 0) control->GetItemText(control->GetCurSel(), key);
  return key;
}

// The trade-sequence preference: "time" unless the client chose otherwise.
bool SequenceByTime() {
  // Without a client's preferences the program-wide flag decides; it is stored the other way
  // round, hence the negation.
  HSession* session = HSession::Instance();
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  if (!prefs) return !g_bTradeSequenceNotByTime;
  const std::string value = Trim(prefs->GetString(27));
  return value.empty() || value == "time";
}

bool ReadDateCell(const HRow& row, HDateTime& out) {
  if (row.size() <= kTransCellDate || row.size() <= kTransCellTransId) return false;
  const std::string text = Trim(row[kTransCellDate]);
  if (text.find('/') == std::string::npos && text.find('-') == std::string::npos) return false;
  out = HDateTime(text);
  // The ranges are checked because the parts are later put together into a new date and written to
  // the store.
  return out.GetYear() > 0 && out.GetYear() < 10000 && out.GetMonth() >= 1 && out.GetMonth() <= 12 &&
         out.GetDay() >= 1 && out.GetDay() <= 31 && out.GetHour() <= 23 && out.GetMinute() <= 59 &&
         out.GetSecond() <= 59;
}

std::string DisplayDateTime(const HDateTime& d) {
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", d.GetMonth(), d.GetDay(), d.GetYear(), d.GetHour(),
                d.GetMinute(), d.GetSecond());
  return text;
}

}  // namespace

// Walks the rows in time order through an index list, so the table itself keeps its order. On
// entry each position cell must hold the trade's quantity; it is overwritten with the running
// position, so the same rows cannot be passed through a second time.
TransListTotals RunPositionsPass(HTable& rows, int view, bool alerts) {
  TransListTotals totals;
  // The totals add the amounts as the rows show them.
  const int shown = ScreenDecimals();
  std::vector<std::pair<PackedTime, std::size_t>> order;
  order.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].size() >= kTransCellCount)
      order.emplace_back(
          CountedAt(rows[i], view == TransViewTypePositions || view == TransViewTypePositionsRecon), i);
  // Stable, so trades of the same time keep the order they have in the table.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::map<std::string, double> positions;
  ActionTextCache actions;
  std::unordered_map<std::string, int> posValues;
  double added = 0, subtracted = 0, quantity = 0, commission = 0, fees = 0, basisAdj = 0, amount = 0;
  for (const auto& [time, index] : order) {
    HRow& row = rows[index];
    // One running position per symbol, starting at 0 when the symbol is first met.
    double& position = positions[row[kTransCellSymbol]];
    const double prior = position;
    const double qty = StrToDouble(row[kTransCellPosition]);
    auto posFound = posValues.find(row[kTransCellOpenClose]);
    if (posFound == posValues.end())
      posFound = posValues.emplace(row[kTransCellOpenClose], TransPosValue(row[kTransCellOpenClose])).first;
    const int pos = posFound->second;
    int type = StrToInt(row[kTransCellTransType]);
    const int action = actions.ValueOf(row[kTransCellAction]);
    // A type that covers both sides is settled by the action and the trade's id; unless that says
    // short, the row is handled like a long one.
    if (type == TransTypeBoth && PositionSideOf(action, row[kTransCellTransId]) == TransTypeShort)
      type = TransTypeShort;
    // True for opening a long and for closing a short, the two steps that add. A buy of 100 and a
    // sale of 40 give 60; a short sale of 50 gives -50, and its cover brings back 0.
    if ((pos == TransPosClose) == (type == TransTypeShort)) {
      position = RoundTo(position + qty, 6);
      added += qty;
    } else {
      position = RoundTo(position - qty, 6);
      subtracted += qty;
    }
    quantity += qty;
    // Both the cell and the sum are rounded, so the total equals what a reader gets by adding the
    // shown cells, and no binary residue builds up.
    commission = RoundTo(commission + RoundTo(StrToDouble(row[kTransCellCommission]), shown), shown);
    fees = RoundTo(fees + RoundTo(StrToDouble(row[kTransCellFees]), shown), shown);
    basisAdj = RoundTo(basisAdj + RoundTo(StrToDouble(row[kTransCellBasisAdj]), shown), shown);
    amount = RoundTo(amount + RoundTo(StrToDouble(row[kTransCellAmount]), shown), shown);
    row[kTransCellPosition] = Quantity(position);
    // Left at the last trade in time, so with several symbols listed it is the position of that
    // trade's symbol alone.
    totals.position = row[kTransCellPosition];
    if (alerts) {
      const char* alert = AlertOf(prior, StrToDouble(row[kTransCellPosition]), action, pos);
      row[kTransCellAlert] = alert ? alert : "";
    }
  }
  // With 100 bought and 40 sold, the view of all trades shows the net 60, and the other views show
  // 140.
  totals.quantity = Quantity(view == TransViewTypeAll ? added - subtracted : quantity);
  totals.commission = Amount(commission);
  totals.fees = Amount(fees);
  totals.basisAdjustment = Amount(basisAdj);
  totals.amount = Amount(amount);
  return totals;
}

HTransactionScreen::HTransactionScreen() : HPage(PageIdTransactions, "Transaction Screen") {}

// The control pointers are kept because processSelChange recognises the sender of a notice by
// comparing addresses with them. The other methods test a pointer before they use it.
void HTransactionScreen::attach(IPageHost* host) {
  m_host = host;
  if (host) {
    m_accountSelector = host->GetDataControl(ctl::kAccountChooser);
    m_securityTypeSelector = host->GetDataControl(ctl::kTransSecurityTypeChooser);
    m_symbolList = host->GetDataControl(ctl::kTransSymbolList);
    m_transactionList = host->GetDataControl(ctl::kTransList);
    m_modeChooser = host->GetDataControl(ctl::kTransModeChooser);
    m_viewChooser = host->GetDataControl(ctl::kTransViewChooser);
    m_rangeTypeChooser = host->GetDataControl(ctl::kTransRangeTypeChooser);
    m_yearChooser = host->GetDataControl(ctl::kTransYearChooser);
    m_periodChooser = host->GetDataControl(ctl::kTransPeriodChooser);
    m_fromDate = host->GetDateControl(ctl::kTransFromDate);
    m_toDate = host->GetDateControl(ctl::kTransToDate);
    m_searchFieldSelector = host->GetDataControl(ctl::kTransSearchField);
  }
  requestRefreshAll();
}

void HTransactionScreen::refresh() {
  // The data changed: the next notice builds the list again.
  m_builtForKept = false;
  ApplyDataChanges();
  BeginRefresh();
  processSelChangeSecurityType();
  EndRefresh();
}

void HTransactionScreen::refreshAll() {
  BeginRefreshAll();
  // The accounts come first, since the symbol list is read for the selected account. Selections
  // are restored last, when the lists they point into have been filled.
  refreshAccounts();
  refresh();
  EndRefreshAll();
  if (m_host) m_host->RestoreSelections();
}

int HTransactionScreen::refreshAccounts() {
  SetOp(kOpRefreshAccounts);
  if (!m_accountSelector) return -1;
  m_accountSelector->SetData(AccountChoiceRows(0));
  return 0;
}

int HTransactionScreen::HandleMessage(int code, std::intptr_t arg) {
  // The meaning of arg changes with the code: the address of a control, a request struct or a
  // print device. The casts are unchecked, so the sender must pair each code with its type. An
  // unknown code answers 0.
  switch (code) {
    case PageMsgSelChange:
      return processSelChange(arg);
    case PageMsgDelete:
      return processDelete(reinterpret_cast<const TransactionSelection*>(arg));
    case PageMsgUpdateTime:
      return processUpdateTime(reinterpret_cast<const TimeUpdateRequest*>(arg));
    case PageMsgPreparePrint:
      return processPreparePrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case PageMsgPrint:
      return processPrint(reinterpret_cast<platform::PrintDevice*>(arg));
    default:
      return 0;
  }
}

int HTransactionScreen::processPreparePrint(platform::PrintDevice* device) {
  SetOp(kOpPreparePrint);
  if (!device) return 1;
  // Null when the device's model is of another kind, and then no rows are copied. The copy comes
  // before PreparePrint so that the model already holds the listed rows by then.
  auto* model = dynamic_cast<HViewDataModel*>(device->GetPrintModel());
  if (model && m_transactionList) m_transactionList->CopyRows(model->rows);
  HManualLotsPrinter printer;
  return printer.PreparePrint(device);
}

int HTransactionScreen::processPrint(platform::PrintDevice* device) {
  SetOp(kOpPrint);
  HTransListPrinter printer;
  return printer.PrintPage(device, m_modeChooser ? m_modeChooser->GetCurSel() : -1,
                           m_viewChooser ? m_viewChooser->GetCurSel() : -1);
}

void HTransactionScreen::ReloadForNewData() {
  m_builtForKept = false;
  HTransDAO store;
  store.GetMaxTransId();
}

int HTransactionScreen::processSelChange(std::intptr_t control) {
  SetOp(kOpSelChange);
  if (control == 0) return -1;
  // A notice may carry the address of the control object or of its IControl base, and the two can
  // differ for one object, so both are tried.
  auto is = [control](const void* candidate) {
    return candidate && control == reinterpret_cast<std::intptr_t>(candidate);
  };
  auto isData = [&is](HDataControl* candidate) {
    return candidate && (is(candidate) || is(static_cast<IControl*>(candidate)));
  };
  auto isDate = [&is](HDateControl* candidate) {
    return candidate && (is(candidate) || is(static_cast<IControl*>(candidate)));
  };
  if (isData(m_symbolList) || isData(m_rangeTypeChooser) || isData(m_viewChooser) || isDate(m_fromDate) ||
      isDate(m_toDate) || isData(m_yearChooser) || isData(m_periodChooser)) {
    // A chooser that announces the choice already shown leaves the list as it is. A notice from
    // the symbol list or a date control goes straight on to processSelChangeFilters.
    const bool chooser =
        isData(m_rangeTypeChooser) || isData(m_viewChooser) || isData(m_yearChooser) || isData(m_periodChooser);
    if (chooser && IsActive() && ListAsBuilt()) {
      TransFilter criteria;
      FillTransFilter(criteria, true);
      const TransFilter& built = m_builtFor;
      // A field added to the filter has to be compared here too, or a change in it alone would
      // leave the old list standing.
      if (criteria.m_strSymbol == built.m_strSymbol && criteria.m_strAccount == built.m_strAccount &&
          criteria.m_nSecurityFilter == built.m_nSecurityFilter && criteria.m_nViewType == built.m_nViewType &&
          criteria.m_strFromDate == built.m_strFromDate && criteria.m_strToDate == built.m_strToDate &&
          criteria.m_strSearchField == built.m_strSearchField &&
          criteria.m_strSearchText == built.m_strSearchText && criteria.m_bUnlockedOnly == built.m_bUnlockedOnly)
        return 0;
    }
    return processSelChangeFilters();
  }
  if (isData(m_securityTypeSelector)) return processSelChangeSecurityType();
  if (isData(m_accountSelector)) return processSelChangeAccounts();
  return -1;
}

bool HTransactionScreen::ListAsBuilt() {
  if (!m_builtForKept || IsRefreshPending() || IsRefreshAllPending()) return false;
  // The open positions come from the grouping: one regrouped or gone since
  // asks for a new list.
  const HGroupManager* manager = GetGroupManager();
  // The manager is compared by address and by its count of regroupings; -1 stands for no manager,
  // just as processSelChangeFilters records it.
  if (manager != m_builtGrouping || (manager ? manager->RegroupsRun() : -1) != m_builtRegroups) return false;
  return true;
}

int HTransactionScreen::processSelChangeAccounts() {
  SetOp(kOpSelChangeAccounts);
  if (!m_accountSelector || m_accountSelector->GetCurSel() < 0) return -1;
  // The key is kept because FillTransFilter uses it instead of asking the control again. Only the
  // security types are refilled here; the symbols are loaded by processSelChangeSecurityType.
  m_accountKey = RowKey(m_accountSelector);
  DBQueryResult types;
  HTransDAO store;
  store.GetSymbolTypesInUse(m_accountKey, types);
  if (m_securityTypeSelector) m_securityTypeSelector->SetEnumData(types.getData(), "SecurityType");
  return 0;
}

int HTransactionScreen::processSelChangeSecurityType() {
  SetOp(kOpSelChangeSecurityType);
  if (!m_accountSelector || !m_securityTypeSelector || m_accountSelector->GetCurSel() < 0 ||
      m_securityTypeSelector->GetCurSel() < 0)
    return -1;
  m_accountKey = RowKey(m_accountSelector);
  m_securityTypeKey = RowKey(m_securityTypeSelector);
  DBQueryResult symbols;
  HTransDAO store;
  store.GetSymbolList(m_accountKey, m_securityTypeKey, false, symbols);
  if (m_symbolList) m_symbolList->SetData(symbols.getData());
  return 0;
}

// Reads controls, so processSelChangeFilters calls it before the job and not inside it. It also
// refreshes m_symbolKey, while the account is the one kept by the last account or security-type
// change.
void HTransactionScreen::FillTransFilter(TransFilter& criteria, bool sqlDates) {
  m_symbolKey = RowKey(m_symbolList);
  criteria.m_strSymbol = m_symbolKey;
  criteria.m_strAccount = m_accountKey.empty() ? "-1" : m_accountKey;
  criteria.m_nSecurityFilter = m_modeChooser ? m_modeChooser->GetCurSel() : -1;
  criteria.m_nViewType = m_viewChooser ? m_viewChooser->GetCurSel() : -1;
  criteria.m_strSearchField.clear();
  if (m_searchFieldSelector && m_searchFieldSelector->GetCurSel() >= 0) {
    HRow row;
    // Column 1 of the chosen row names the field; with no choice made it stays empty.
    if (m_searchFieldSelector->GetRow(m_searchFieldSelector->GetCurSel(), row) >= 0 && row.size() > 1)
      criteria.m_strSearchField = row[1];
  }
  ITextControl* search = m_host ? m_host->GetTextControl(ctl::kTransSearchText) : nullptr;
  criteria.m_strSearchText = search ? search->GetText() : std::string();

  ChoiceDay start, end;
  ChosenDateRange(m_rangeTypeChooser, m_fromDate, m_toDate, m_yearChooser, m_periodChooser, true, start, end);
  if (sqlDates) {
    // The range runs to the end of its last day, so trades made during that day fall within it.
    criteria.m_strFromDate = DayStartText(start);
    criteria.m_strToDate = DayEndText(end);
    return;
  }
  char from[64], to[64];
  std::snprintf(from, sizeof from, "%d/%d/%d", start.month, start.day, start.year);
  std::snprintf(to, sizeof to, "%d/%d/%d", end.month, end.day, end.year);
  criteria.m_strFromDate = from;
  criteria.m_strToDate = to;
}

bool HTransactionScreen::BuildRows(const TransFilter& criteria, HTable& table, TransListTotals& totals) {
  const int view = criteria.m_nViewType;
  const HTaxGroup* groups = nullptr;
  if (view == TransViewTypePositionsOpen) {
    HGroupManager* manager = GetGroupManager();
    groups = manager ? manager->GetGroups() : nullptr;
    // Checked before the query: without a grouping nothing says how much of a trade is still open,
    // and false keeps the caller from replacing the list.
    if (!groups) return false;
  }
  HTransDAO store;
  DBQueryResult rows;
  store.SearchTransactions(rows, criteria, true);
  if (view == TransViewTypePositionsOpen) {
    OpenPositionRows(rows, *groups, table);
  } else if (view == TransViewTypePositions || view == TransViewTypePositionsRecon) {
    PositionRows(rows, table);
  } else {
    std::string ids;
    for (const HRow& q : rows) {
      if (q.size() < qCount) continue;
      table.push_back(PlainRow(q));
      if (!ids.empty()) ids += ",";
      ids += q[qId];
    }
    // The range test relies on the opening views having consecutive values. Trades linked by a
    // corporate action are added to what the search found; with no ids there is nothing to link.
    if (view >= TransViewTypeAllOpening && view <= TransViewTypeAllOpeningShort && !ids.empty()) {
      DBQueryResult linked;
      store.GetCorporateActionLinked(linked, criteria, ids, true);
      for (const HRow& q : linked)
        if (q.size() >= qCount) table.push_back(PlainRow(q));
    }
  }
  // Comes after all rows are gathered, since each one moves the running position; alerts are
  // written for the reconciliation view alone.
  totals = RunPositionsPass(table, view, view == TransViewTypePositionsRecon);
  return true;
}

void HTransactionScreen::ShowTotals(const TransListTotals& totals) {
  if (!m_host) return;
  const std::pair<int, const std::string*> texts[] = {
      {ctl::kTotalQuantity, &totals.quantity}, {ctl::kTotalCommission, &totals.commission},
      {ctl::kTotalFees, &totals.fees},         {ctl::kTotalBasisAdj, &totals.basisAdjustment},
      {ctl::kTotalAmount, &totals.amount},     {ctl::kTotalPosition, &totals.position}};
  for (const auto& [id, text] : texts)
    if (ITextControl* control = m_host->GetTextControl(id)) control->SetText(*text);
}

int HTransactionScreen::processSelChangeFilters() {
  SetOp(kOpSelChangeFilters);
  // An inactive page answers 0 without building, and the record of the last build stays untouched.
  if (!IsActive()) return 0;
  TransFilter criteria;
  FillTransFilter(criteria, true);
  HTable table;
  TransListTotals totals;
  bool built = false;
  // The query and the rows are built behind the progress window; the
  // controls are filled here, on the user-interface thread.
  RunJob("Loading transactions", [&] {
    built = BuildRows(criteria, table, totals);
    return true;
  });
  // Cleared first and set again only after the new rows have been handed to the list, so a failed
  // build does not leave the old list marked as current.
  m_builtForKept = false;
  if (!built) return -1;
  if (m_transactionList) m_transactionList->SetData(table);
  m_builtFor = criteria;
  m_builtForKept = true;
  m_builtGrouping = GetGroupManager();
  m_builtRegroups = m_builtGrouping ? m_builtGrouping->RegroupsRun() : -1;
  m_totals = totals;
  ShowTotals(totals);
  return 0;
}

int HTransactionScreen::processDelete(const TransactionSelection* selection) {
  SetOp(kOpDelete);
  // Cleared before the deletion, whatever comes of it: the cost is at most one more query, while a
  // mark left standing could keep deleted trades in the list.
  m_builtForKept = false;
  return ProcessDeleteSelection(selection);
}

namespace {
const char* const kNoTimeSequenceText =
    "Trades are not sequenced by time (Preferences, Trade Sequence), so their order within a day cannot be "
    "adjusted.";
const char* const kFirstOfDayText = "This is the first trade of its day: it cannot move earlier.";
const char* const kLastOfDayText = "This is the last trade of its day: it cannot move later.";
}  // namespace

// Each trade keeps its day and takes the other's time: 10:00 and 14:30 on one day become 14:30 and
// 10:00. The caller's rows are rewritten before the store is asked, so after a failure they no
// longer match it.
bool HTransactionScreen::ExchangeTimes(HRow& a, HRow& b) {
  HDateTime timeA, timeB;
  if (!ReadDateCell(a, timeA) || !ReadDateCell(b, timeB)) return false;
  const HDateTime newA(timeA.GetYear(), timeA.GetMonth(), timeA.GetDay(), timeB.GetHour(), timeB.GetMinute(),
                       timeB.GetSecond());
  const HDateTime newB(timeB.GetYear(), timeB.GetMonth(), timeB.GetDay(), timeA.GetHour(), timeA.GetMinute(),
                       timeA.GetSecond());
  a[kTransCellDate] = DisplayDateTime(newA);
  b[kTransCellDate] = DisplayDateTime(newB);
  // Both land, with the corporate actions applied again over them, or
  // neither does.
  return StoreChangeWithReapply([&] {
    HTransDAO store;
    return store.SetTradeDate(a[kTransCellTransId], a[kTransCellDate]) &&
           store.SetTradeDate(b[kTransCellTransId], b[kTransCellDate]);
  });
}

int HTransactionScreen::processUpdateTime(const TimeUpdateRequest* request) {
  SetOp(kOpUpdateTime);
  m_builtForKept = false;
  if (!request || !m_transactionList) return -1;
  // The neighbour in list order. At either end of the list this index lies outside it, and the
  // check below relies on GetRow answering less than 0 for that.
  const int other = request->earlier ? request->row - 1 : request->row + 1;
  HRow a, b;
  if (m_transactionList->GetRow(request->row, a) < 0 || m_transactionList->GetRow(other, b) < 0) return -1;
  HDateTime checkA, checkB;
  if (!ReadDateCell(a, checkA) || !ReadDateCell(b, checkB)) return -1;
  // A lot a corporate action made keeps the time the action gave it.
  for (const HRow* row : {&a, &b})
    if (const unsigned refusal = MadeLotMessage((*row)[kTransCellTransId])) {
      ShowTransEditRefusal((*row)[kTransCellTransId], refusal);
      return -1;
    }
  unsigned messageId = 0;
  // Both trades are about to be written, so a refusal for either one stops the move.
  if (!CanModifyTransaction(a[kTransCellTransId], messageId, false) ||
      !CanModifyTransaction(b[kTransCellTransId], messageId, false))
    return -1;
  // A trade moves by its time of day, within its own day: with trades not
  // sequenced by time, or with the neighbour on another day, there is no
  // move to make, and the user is told why.
  if (!SequenceByTime()) {
    ShowMessage(kNoTimeSequenceText, platform::kMbIconInformation);
    return -1;
  }
  // Swapping times reorders two trades only within one day; across days the dates would still
  // decide.
  if (checkA.GetYear() != checkB.GetYear() || checkA.GetMonth() != checkB.GetMonth() ||
      checkA.GetDay() != checkB.GetDay()) {
    ShowMessage(request->earlier ? kFirstOfDayText : kLastOfDayText, platform::kMbIconInformation);
    return -1;
  }
  // False covers an unreadable date as well as a store that took neither change; the other pages
  // are then not notified.
  if (!ExchangeTimes(a, b)) return -1;
  // The neighbour may be another symbol, whose pairs are stale as well.
  FollowStoredChange("The times of the two transactions were exchanged.", [&a, &b] {
    NotifyRecordChanged(a[kTransCellSymbol]);
    if (b[kTransCellSymbol] != a[kTransCellSymbol]) NotifyRecordChanged(b[kTransCellSymbol]);
    NotifyAllPages();
  });
  return 0;
}
