// The Groups screen's change-grouping view: the closing and opening lots of
// the chosen security with their free quantity, the pairs that exist, the
// work pair assembled by hand from one close and one open, and the buttons
// that store, ungroup, lock and unlock pairs.
#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSecurityTypeRule.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTermGroups.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/ControlIds.h"
#include "screens/groups/HManualLotsScreen.h"
#include "screens/edit/StoredChangeFollowUp.h"

// The names go to SetOp as an operation begins. kOpCheckFilled has no method of its own:
// disableTrans sets it right after its own name, before it works out m_pairFilled.
const std::string HManualLotsScreen::kOpRefreshChangeGrouping = "refreshChangeGrpingView";
const std::string HManualLotsScreen::kOpRefreshGrouped = "refreshGrouped";
const std::string HManualLotsScreen::kOpShowUngroupOpen = "processSelChangeShowUngroupOpen";
const std::string HManualLotsScreen::kOpShowUngroupClose = "processSelChangeShowUngroupClose";
const std::string HManualLotsScreen::kOpShowGroupedType = "processSelChangeShowGroupedType";
const std::string HManualLotsScreen::kOpSelChangeClose = "processSelChangeClose";
const std::string HManualLotsScreen::kOpSelChangeOpen = "processSelChangeOpen";
const std::string HManualLotsScreen::kOpSelChangeGrouped = "processSelChangeGrouped";
const std::string HManualLotsScreen::kOpFocusChange = "processFocusChange";
const std::string HManualLotsScreen::kOpClear = "processClear";
const std::string HManualLotsScreen::kOpGroup = "processGroup";
const std::string HManualLotsScreen::kOpUngroup = "processUngroup";
const std::string HManualLotsScreen::kOpLock = "processLock";
const std::string HManualLotsScreen::kOpUnlock = "processUnlock";
const std::string HManualLotsScreen::kOpDisableTrans = "disableTrans";
const std::string HManualLotsScreen::kOpCheckFilled = "checkFilled";

namespace {

// Cells of the open-lots rows.
enum OpenCell {
  kOpenId = 0,
  kOpenQuantity = 3,
  kOpenPrice = 4,
  kOpenAmount = 5,
  kOpenAccount = 6,
  kOpenAction = 8,
  kOpenDateTime = 11,
  kOpenMarkToMarket = 12,
  kOpenFees = 14,
  kOpenAdjustments = 15,
  kOpenMultiplier = 16,
  kOpenPriceCopy = 18,
  // The query supplies cells 0 to 18. refreshChangeGrpingView appends the cells from 19 on, so
  // their numbers depend on the order of its push_back calls.
  kOpenUnits = 20,
  kOpenUnitPrice = 21,
  // "1" or "0". disableTrans writes it, and processSelChangeOpen refuses a row that holds "0".
  kOpenEligible = 22,
  kOpenCells = 23,
};

// Cells of the close-lots rows.
enum CloseCell {
  kCloseId = 0,
  kCloseDateTime = 1,
  kCloseQuantity = 3,
  kClosePrice = 4,
  kCloseAmount = 5,
  kCloseAction = 9,
  kCloseFees = 10,
  kCloseAdjustments = 11,
  kCloseMultiplier = 12,
};

// Cells of the grouped rows.
enum GroupedCell {
  kGroupedId = 0,
  kGroupedKind = 1,
  kGroupedSymbol = 5,
  kGroupedLocked = 11,
};

// A precision outside 0 to 6 counts as 6.
int Decimals() { return g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6; }
std::string AmountText(double value) { return FormatAmount(value, Decimals(), false); }
std::string PlainNumber(double value) { return FormatNumber(value, false, 6, true); }

// The leading number of a cell as the lists write it: thousands separators
// are skipped and anything after the number (" (of 100)") is ignored.
double CellNumber(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == ',') continue;
    // A space ends the number only once something has been collected, so leading blanks pass: "
    // 1,250 (of 2,000)" gives 1250.
    if (c == ' ' && !digits.empty()) break;
    if (c != ' ') digits += c;
  }
  return digits.empty() ? 0.0 : StrToDouble(digits);
}

// The stream's default form of a number: six significant digits.
std::string StreamNumber(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The kind code of a grouped row.
std::string KindCode(const HTaxGroupPair& pair) {
  // Locking adds 3, so a manual pair is "1" while unlocked and "4" when locked. processUngroup
  // relies on this by accepting only "1".
  const bool locked = pair.m_Locked == GroupLockStatusLocked;
  int kind = 0;
  if (pair.m_GroupType == GroupTypeManual) kind = 1;
  else if (pair.m_GroupType >= GroupTypeQMManagedOption && pair.m_GroupType <= GroupTypeQMManagedCA) kind = 2;
  return std::to_string(locked ? kind + 3 : kind);
}

// False for a missing list as well as for a row that GetRow reports with a negative result, so
// callers need no null test of their own.
bool RowOf(const HDataControl* list, int item, HRow& row) { return list && list->GetRow(item, row) >= 0; }

std::vector<int> SelectionOf(const HDataControl* list) {
  std::vector<int> items;
  if (list) list->GetSelection(items);
  return items;
}

// The free part of a lot: its quantity less what the grouping holds (and,
// for the manual side, what locking changed). Drops the row for nothing free;
// otherwise writes the quantity, multiplier and amount cells.
bool WriteFreeQuantity(HRow& row, const HTaxGroup* grouping, bool manualSide, int quantityCell, int priceCell,
                       int amountCell, int actionCell, int feesCell, int adjustmentsCell, int multiplierCell,
                       double& free) {
  // The id in cell 0 and the symbol in cell 2 have the same place in both row layouts; the other
  // cells differ and are passed in.
  const std::string& transId = row[0];
  // Read before the quantity cell is overwritten below, since the share of the fees needs the
  // whole quantity.
  const double whole = CellNumber(row[quantityCell]);
  double grouped = grouping ? RoundTo(grouping->GetGroupedQuantity(transId), 6) : 0.0;
  if (manualSide)
    if (HGroupLocker* locker = HGroupLocker::Instance()) grouped += RoundTo(locker->GetLockedQuantityChange(transId), 6);
  const int action = StrToInt(row[actionCell]);
  double amount = CellNumber(row[amountCell]);
  free = whole;
  // With nothing grouped the quantity and multiplier cells stay as the query gave them, and only
  // the amount is signed and formatted again.
  if (grouped > 0.0) {
    // Both sides are rounded to six places, so a remainder left by floating-point arithmetic does
    // not keep a used-up lot in the list.
    free = RoundTo(RoundTo(whole, 6) - grouped, 6);
    if (free <= 0.0) return false;
    const int d = Decimals();
    // For a whole of 100 with 40 grouped the cell reads "60 (of 100)". CellNumber reads the 60
    // back when the lot is chosen.
    row[quantityCell] = StreamNumber(RoundTo(free, d)) + " (of " + StreamNumber(RoundTo(whole, d)) + ")";
    HSymbolCache* symbols = HSymbolCache::Instance();
    const double multiplier = symbols ? symbols->GetMultiplier(row[2]) : 1.0;
    row[multiplierCell] = FormatNumber(multiplier, false, 6, true);
    // The lot's fees and adjustments count in proportion: with 60 of 100 free the share is 0.6,
    // and fees of 5 enter the amount as 3.
    const double share = whole != 0.0 ? free / whole : 0.0;
    amount = CalcTransAmount(action, free, CellNumber(row[priceCell]), CellNumber(row[feesCell]) * share,
                             CellNumber(row[adjustmentsCell]) * share, multiplier);
  }
  ApplyActionSign(amount, action, 1);
  row[amountCell] = AmountText(amount);
  return true;
}

// The allocated part of the item's fees for its used quantity.
void Allocate(HTranItem& item) {
  // The shares are taken from the full values and not from the current ones, so a repeated call
  // does not shrink them further. With 30 used of 120 each is a quarter; a zero quantity gives
  // zero shares.
  const double share = item.m_Quantity != 0.0 ? item.m_QuantityUsed / item.m_Quantity : 0.0;
  item.m_Commission = share * item.m_FullCommission;
  item.m_MiscFee = share * item.m_FullMiscFee;
  item.m_SecFee = share * item.m_FullSecFee;
  item.m_FedTax = share * item.m_FullFedTax;
  item.m_BasisAdj = share * item.m_FullBasisAdj;
  item.m_ExAdjust = share * item.m_FullExAdjust;
  item.m_Total = CalcTranItemAmount(&item, false);
}

// The commission is left out because the pair keeps it apart, in m_Commission.
double OtherFees(const HTranItem& item) {
  return item.m_MiscFee + item.m_SecFee + item.m_FedTax + item.m_BasisAdj + item.m_ExAdjust;
}

}  // namespace

// ---------------------------------------------------------------- helpers

IButtonControl* HManualLotsScreen::Button(int id) const { return m_host ? m_host->GetButtonControl(id) : nullptr; }

void HManualLotsScreen::SetText(int id, const std::string& text) const {
  // A missing host or control is passed over, so the refreshes also work where a label is absent.
  if (!m_host) return;
  if (ITextControl* control = m_host->GetTextControl(id)) control->SetText(text);
}

void HManualLotsScreen::AddLinkedSymbols(std::set<std::string>& opens, std::set<std::string>& closes) const {
  opens.clear();
  closes.clear();
  if (CorpActionEngine::Instance()) CorpEventTable::Instance()->GetLinkedSymbols(m_symbol, opens, closes);
  // The symbol itself goes in after the lookup, so both sets contain it even without linked
  // symbols or a corporate action engine.
  opens.insert(m_symbol);
  closes.insert(m_symbol);
}

void HManualLotsScreen::EnsureWorkPair() {
  // A pair of the same symbol is kept with the lots already chosen. Only a change of symbol
  // replaces it, which also discards its lots.
  if (m_workPair && m_workPair->m_Equity == m_symbol) return;
  // The shown pair may be this very object, so the pointer is dropped before the delete and cannot
  // dangle.
  if (m_shownPair == m_workPair) m_shownPair = nullptr;
  delete m_workPair;
  m_workPair = new HTaxGroupPair(m_symbol);
}

HTaxGroupPair* HManualLotsScreen::FindGroupedPair(const HRow& row) const {
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  // The pair returned still belongs to the grouping, and callers must not free it. The size test
  // covers both cells read below, as the symbol's cell is the higher one.
  if (!groups || row.size() <= kGroupedSymbol) return nullptr;
  // The row's own symbol: a pair of a linked symbol is listed too.
  auto found = groups->FindBySymbolAndId(row[kGroupedSymbol], StrToInt64(row[kGroupedId]));
  return found == groups->end() ? nullptr : found->second;
}

// ---------------------------------------------------------------- the lists

int HManualLotsScreen::refreshChangeGrpingView() {
  SetOp(kOpRefreshChangeGrouping);
  // Dropped before the grouping is asked for again, as the shown pair may be one of its entries.
  // The work pair is not touched here.
  m_shownPair = nullptr;
  std::string chosen;
  if (m_securities && m_securities->GetCurSel() >= 0) {
    HRow row;
    if (m_securities->GetRow(m_securities->GetCurSel(), row) >= 0 && !row.empty()) chosen = row[0];
  }
  // Without a chosen security the lists are emptied and m_symbol keeps its last value.
  if (chosen.empty()) {
    for (HDataControl* list : {m_openLots, m_closeLots, m_groupedList})
      if (list) list->Clear();
    return -1;
  }
  m_symbol = chosen;
  // Both queries below use these criteria, so an empty To date is dealt with first.
  if (m_criteria.m_strToDate.empty()) UpdateDateRange();

  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  const HTaxGroup* fixed = manager ? manager->GetFixedGroups() : nullptr;
  AddLinkedSymbols(m_openSymbols, m_closeSymbols);
  HGroupDAO store;

  // Opening lots of any date up to the end of the range.
  {
    // In manual mode only the fixed grouping and the locker's changes reduce a lot, so quantity
    // held by other pairs of the current grouping still shows as free. Otherwise the whole current
    // grouping counts.
    const HTaxGroup* grouping = m_openSideMode ? fixed : current;
    // A copy, because the closing lots below still need the From date of the period. A lot sold in
    // the period may have been bought long before it.
    TransFilter criteria = m_criteria;
    criteria.m_strFromDate = "1900-01-01 00:00:00";
    DBQueryResult candidates;
    HTable table;
    if (store.GetOpenCandidates(candidates, m_openSymbols, criteria)) {
      for (const HRow& source : candidates) {
        // Cell 18, the price copy, is the highest one read. Cutting the row at 19 cells makes the
        // four added below land at 19 to 22.
        if (source.size() < 19) continue;
        HRow row(source.begin(), source.begin() + 19);
        double free = 0.0;
        if (!WriteFreeQuantity(row, grouping, m_openSideMode, kOpenQuantity, kOpenPriceCopy, kOpenAmount,
                               kOpenAction, kOpenFees, kOpenAdjustments, kOpenMultiplier, free))
          continue;
        // The conversion cells: units per listed unit, the free quantity in
        // the trade's units and the trade's unit price.
        row.push_back("1.0");
        row.push_back(PlainNumber(free));
        row.push_back(PlainNumber(CellNumber(row[kOpenPriceCopy])));
        // Each row starts as eligible; the disableTrans call at the end of the refresh decides it
        // for the chosen close.
        row.push_back("1");
        table.push_back(std::move(row));
      }
    }
    // Set even when the query failed or found nothing, so rows of the security shown before do not
    // remain.
    if (m_openLots) m_openLots->SetData(table);
  }

  // Closing lots of the period.
  {
    const HTaxGroup* grouping = m_closeSideMode ? fixed : current;
    DBQueryResult candidates;
    HTable table;
    if (store.GetCloseCandidates(candidates, m_closeSymbols, m_criteria)) {
      for (const HRow& source : candidates) {
        // The multiplier in cell 12 is the highest one used, hence at least 13 cells.
        if (source.size() < 13) continue;
        HRow row = source;
        int month = 0, day = 0, year = 0, hour = 0, minute = 0, second = 0;
        // Three fields are enough: "3/15/2004" has no time and counts as midnight. A cell without
        // a full date drops the row.
        if (std::sscanf(row[kCloseDateTime].c_str(), "%d/%d/%d %d:%d:%d", &month, &day, &year, &hour, &minute,
                        &second) < 3)
          continue;
        // The query already has the criteria's dates; the period filter then tests each closing
        // date again.
        if (!m_periodFilter.AcceptsDate(HDateTime(year, month, day, hour, minute, second).GetValue(), false)) continue;
        double free = 0.0;
        if (!WriteFreeQuantity(row, grouping, m_closeSideMode, kCloseQuantity, kClosePrice, kCloseAmount,
                               kCloseAction, kCloseFees, kCloseAdjustments, kCloseMultiplier, free))
          continue;
        table.push_back(std::move(row));
      }
    }
    if (m_closeLots) m_closeLots->SetData(table);
  }

  // These come after both lists are filled, because disableTrans goes through the open rows and
  // reads the selected close row.
  refreshGrouped();
  refreshGroupDetails();
  refreshStatus();
  disableTrans();
  return 0;
}

int HManualLotsScreen::refreshGrouped() {
  SetOp(kOpRefreshGrouped);
  HLockGuard guard(m_listLock);
  // Cleared ahead of the test for a grouping, so the early return leaves an empty list and not the
  // old rows.
  if (m_groupedList) m_groupedList->Clear();
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return 0;
  // Built anew from m_symbol, so this method can run by itself when only the type chooser changes.
  std::set<std::string> opens, closes;
  AddLinkedSymbols(opens, closes);
  const LotAccountTest matchesAccount(m_accounts);
  HTable table;
  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    // The filters and cells below read both sides, so a pair lacking one is left out.
    if (!pair || pair->m_GroupType == GroupTypeOpenOnly || !pair->m_Close || !pair->m_Open) continue;
    // One matching side is enough. A pair can open under one symbol and close under another that
    // is linked to it.
    if (!opens.count(pair->m_Open->m_strEquity) && !closes.count(pair->m_Close->m_strEquity)) continue;
    // The closing side alone decides the period and the account; an opening date outside the
    // period does not exclude the pair.
    if (!m_periodFilter.Accepts(pair->m_Close, false)) continue;
    if (!matchesAccount(pair->m_Close->m_strAcctId)) continue;
    if (m_groupedType == GroupedViewManualOnly && pair->m_GroupType != GroupTypeManual) continue;
    if (m_groupedType == GroupedViewAutoOnly && pair->m_GroupType != GroupTypeAuto) continue;
    // The order must agree with GroupedCell: id 0, kind 1, symbol 5 and the lock flag 11. The
    // ungroup and lock actions read these cells back to address the pair.
    table.push_back({std::to_string(pair->m_Id), KindCode(*pair), " ", DateToText(pair->m_Close->m_TradeDate),
                     DateToText(pair->m_Open->m_TradeDate), pair->m_Equity, QuantityText(pair->m_Quantity),
                     pair->m_Close->m_Account, AmountText(pair->m_Gains.m_dShort),
                     AmountText(pair->m_Gains.m_dLong), AmountText(pair->m_Gains.m_dVeryLong),
                     pair->m_Locked == GroupLockStatusLocked ? "1" : "0"});
  }
  if (m_groupedList) m_groupedList->SetData(table);
  return 0;
}

int HManualLotsScreen::processSelChangeShowUngroupOpen() {
  SetOp(kOpShowUngroupOpen);
  // A missing chooser counts as the manual choice.
  m_openSideMode = !m_openSideChooser || m_openSideChooser->GetCurSel() == UngroupedViewManual;
  requestRefresh();
  return 0;
}

int HManualLotsScreen::processSelChangeShowUngroupClose() {
  SetOp(kOpShowUngroupClose);
  m_closeSideMode = !m_closeSideChooser || m_closeSideChooser->GetCurSel() == UngroupedViewManual;
  requestRefresh();
  return 0;
}

int HManualLotsScreen::processSelChangeShowGroupedType() {
  SetOp(kOpShowGroupedType);
  const HDataControl* chooser = m_host ? m_host->GetDataControl(ctl::kGroupedTypeChooser) : nullptr;
  // No chooser or no selection means all types. The type does not affect the free quantities, so
  // only the grouped list is rebuilt.
  m_groupedType = chooser && chooser->GetCurSel() >= 0 ? chooser->GetCurSel() : GroupedViewAll;
  refreshGrouped();
  return 0;
}

// ---------------------------------------------------------------- the work pair

int HManualLotsScreen::processSelChangeClose() {
  SetOp(kOpSelChangeClose);
  m_shownPair = nullptr;
  // After this call m_workPair is not null and carries the current symbol, so the code below uses
  // it without a test.
  EnsureWorkPair();
  if (!m_closeLots || m_closeLots->GetCurSel() < 0) {
    m_workPair->SetClose(nullptr);
  } else {
    m_shownPair = m_workPair;
    HRow row;
    HTranItem* close = nullptr;
    HGroupDAO store;
    if (RowOf(m_closeLots, m_closeLots->GetCurSel(), row) && !row.empty() &&
        store.LoadTransItem(row[kCloseId], close, true) && close) {
      // An open matched to another close holds that close's quantities and
      // gain: it goes, and is chosen again for this close.
      const bool otherClose = !m_workPair->m_Close || m_workPair->m_Close->m_Id != close->m_Id;
      // The comparison above has to come first, because this call replaces the close it reads. The
      // loaded item goes to the pair and is not freed here.
      m_workPair->SetClose(close);
      if (otherClose && m_workPair->m_Open) {
        m_workPair->ClearOpen();
        // With the quantity at zero processGroup refuses the pair until an open is chosen again.
        m_workPair->m_Quantity = 0.0;
      }
    }
  }
  // This goes first because it sets m_pairFilled, which refreshButtons reads at the end of
  // refreshGroupDetails to switch the Group button.
  disableTrans();
  refreshGroupDetails();
  refreshStatus();
  return 0;
}

void HManualLotsScreen::DisableAllOpens(std::set<int>& rows) {
  for (int i = 0; m_openLots && i < m_openLots->GetCount(); ++i) {
    HRow row;
    if (!RowOf(m_openLots, i, row)) continue;
    // A row too short for the flag cell is still disabled through the set, just without the flag.
    if (row.size() > kOpenEligible) {
      row[kOpenEligible] = "0";
      m_openLots->SetRow(i, row);
    }
    rows.insert(i);
  }
}

int HManualLotsScreen::disableTrans() {
  SetOp(kOpDisableTrans);
  SetOp(kOpCheckFilled);
  m_pairFilled = m_workPair && m_workPair->m_Close && m_workPair->m_Open;
  // A complete pair leaves the marks of the open list as they are. They are worked out again once
  // one side is missing.
  if (m_pairFilled || !m_openLots) return 0;
  std::set<int> disabled;
  // An open is matched to a close, so without a chosen close no open can be picked.
  if (!m_closeLots || m_closeLots->GetCurSel() < 0) {
    DisableAllOpens(disabled);
    m_openLots->SetDisabledRows(disabled);
    return 0;
  }
  // The close is loaded again from the selected row and belongs to this method, unlike the one
  // held by the work pair. It is freed after the loop.
  HRow closeRow;
  HTranItem* close = nullptr;
  HGroupDAO store;
  if (!RowOf(m_closeLots, m_closeLots->GetCurSel(), closeRow) || closeRow.empty() ||
      !store.LoadTransItem(closeRow[kCloseId], close, false) || !close)
    return 0;
  // Without a rule for the security type the set stays empty, and every open becomes ineligible.
  std::set<int> opening;
  if (HSecurityTypeRules* rules = HSecurityTypeRules::Instance())
    if (const HSecurityTypeRule* rule = rules->GetRule(close->m_SymType))
      rule->GetOpeningActions(close->m_ActionType, opening);
  for (int i = 0; i < m_openLots->GetCount(); ++i) {
    HRow row;
    if (!RowOf(m_openLots, i, row) || row.size() < kOpenCells) continue;
    // An open qualifies with a free quantity, the same account, a time not after the close's and
    // an action that can open what this close ends. An equal time still qualifies.
    const bool eligible = CellNumber(row[kOpenQuantity]) != 0.0 && row[kOpenAccount] == close->m_Account &&
                          StrToInt64(row[kOpenDateTime]) <= static_cast<std::int64_t>(close->m_TradeDate) &&
                          opening.count(StrToInt(row[kOpenAction])) != 0;
    // The result is kept twice: the cell is what processSelChangeOpen tests, and the set is what
    // the list control disables.
    row[kOpenEligible] = eligible ? "1" : "0";
    if (!eligible) disabled.insert(i);
    m_openLots->SetRow(i, row);
  }
  delete close;
  m_openLots->SetDisabledRows(disabled);
  return 0;
}

int HManualLotsScreen::processSelChangeOpen() {
  SetOp(kOpSelChangeOpen);
  m_pairFilled = false;
  EnsureWorkPair();
  m_shownPair = m_workPair;
  HTaxGroupPair& pair = *m_workPair;
  // Without a close there is no quantity to share or term to work out, so only the display is
  // brought up to date.
  if (!pair.m_Close) {
    disableTrans();
    refreshGroupDetails();
    refreshStatus();
    return 0;
  }
  // The former open goes before the new choice is read. An empty or ineligible choice thus leaves
  // the pair without an open.
  pair.ClearOpen();
  HRow row;
  const bool chosen = m_openLots && m_openLots->GetCurSel() >= 0 &&
                      RowOf(m_openLots, m_openLots->GetCurSel(), row) && row.size() >= kOpenCells &&
                      row[kOpenEligible] != "0";
  HTranItem* open = nullptr;
  HGroupDAO store;
  if (chosen) {
    HGroupManager* manager = GetGroupManager();
    const HTaxGroup* fixed = manager ? manager->GetFixedGroups() : nullptr;
    HTranItem& close = *pair.m_Close;
    // Only the fixed grouping and the locker's change reduce the close, so quantity in other pairs
    // of the current grouping may be taken for a manual pair.
    double free = close.m_Quantity - (fixed ? fixed->GetGroupedQuantity(close.m_Id) : 0.0);
    if (HGroupLocker* locker = HGroupLocker::Instance()) free -= locker->GetLockedQuantityChange(close.m_Id);
    close.m_QuantityAvail = free;
    pair.SetMarkToMarket(StrToInt(row[kOpenMarkToMarket]) == 1);
    if (store.LoadTransItem(row[kOpenId], open, true) && open) {
      // Terms by calendar dates; a short sale closed by a purchase is short.
      const int held = LotHoldingClass(HDateTime(open->m_TradeDate), HDateTime(close.m_TradeDate),
                                       IsShortSaleLot(open->m_ActionType, close.m_ActionType));
      // Both sides carry the same holding class, since the term belongs to the match and not to
      // one lot.
      open->m_Held = close.m_Held = held;
      // The free quantity shown in the list is the open's.
      const double shown = CellNumber(row[kOpenQuantity]);
      double shared = 0.0;
      // The smaller free quantity is shared. A close with 100 free against an open of 60 shares 60
      // and keeps 40; against an open of 150 it shares 100 and keeps none.
      if (shown > free) {
        shared = free;
        close.m_QuantityAvail = 0.0;
      } else {
        shared = shown;
        close.m_QuantityAvail -= shared;
      }
      close.m_QuantityUsed = shared;
      pair.m_Quantity = shared;
      // The opening side in the trade's own units: the shared quantity scaled
      // by the conversion cells (units in the trade per listed unit) and the
      // trade's unit price, exact unless the list carries a converted one.
      const double units = CellNumber(row[kOpenUnits]);
      // With 60 listed, 60 units and 50 shared, 50 are used and 10 stay available. The listed
      // figure is rounded to the screen's decimals while the units cell keeps six places, so using
      // the full listed quantity uses up the units too.
      open->m_QuantityUsed = shown != 0.0 ? units / shown * shared : shared;
      // Rounding in the division can put the used quantity slightly above the units, and the
      // available part must not become negative.
      open->m_QuantityAvail = std::max(0.0, units - open->m_QuantityUsed);
      open->m_CEUnitPrice = CellNumber(row[kOpenPrice]);
      const double listedPrice = CellNumber(row[kOpenUnitPrice]);
      // A difference below half of the last shown place is taken for rounding. With two decimals
      // the limit is 0.005, so a listed 10.12 leaves a trade price of 10.123 as it is.
      if (std::fabs(listedPrice - open->m_UnitPrice) >= 0.5 * std::pow(10.0, -Decimals()))
        open->m_UnitPrice = listedPrice;
      // Allocate divides by the quantity used, so it runs after both sides have theirs and after
      // the unit price is settled.
      Allocate(*open);
      Allocate(close);
      pair.SetOpen(open);
      // The totals of the pair are taken from the allocated shares, not from the full fees of the
      // two trades.
      pair.m_Commission = open->m_Commission + close.m_Commission;
      pair.m_Fees = OtherFees(*open) + OtherFees(close);
    }
  }
  // Recomputes m_pairFilled, cleared at the start, so the button refresh that follows can enable
  // Group for a complete pair.
  disableTrans();
  refreshGroupDetails();
  refreshStatus();
  return 0;
}

// ---------------------------------------------------------------- the details

int HManualLotsScreen::refreshGroupDetails() {
  if (m_pairDetails) m_pairDetails->Clear();
  // Terms 1 to 3 are displayed. Index 0 takes the amount of a lot that has no counterpart yet, so
  // a half-assembled pair shows no gain.
  double terms[4] = {0.0, 0.0, 0.0, 0.0};
  if (m_shownPair && m_shownPair->m_Close) {
    const HTranItem* buy = m_shownPair->GetBuyItem();
    const HTranItem* sell = m_shownPair->GetSellItem();
    int term = 0;
    if (buy && sell && m_shownPair->m_Open) {
      term = LotHoldingClass(HDateTime(m_shownPair->m_Open->m_TradeDate), HDateTime(m_shownPair->m_Close->m_TradeDate),
                             m_shownPair->IsShort());
      // A holding class outside 1 to 3 counts as short term, which also keeps the index within the
      // array.
      if (term < 1 || term > 3) term = 1;
    }
    const HEnum* actions = HEnum::GetEnum("TransAction");
    const HEnum* positions = HEnum::GetEnum("TransPos");
    HTable table;
    // The sign is put on a copy, for display only; the terms below are summed from the unsigned
    // rounded amounts.
    auto addRow = [&](const HTranItem& item, double amount) {
      double shown = amount;
      ApplyActionSign(shown, item.m_ActionType, 1);
      table.push_back({item.m_Id, DateToText(item.m_TradeDate), item.m_strEquity,
                       actions ? actions->GetFriendlyString(item.m_ActionType) : std::string(),
                       positions ? positions->GetFriendlyString(item.m_TransPos) : std::string(),
                       QuantityText(buy && sell ? item.m_QuantityUsed : item.m_Quantity), item.m_Account,
                       AmountText(shown), item.m_Id});
    };
    // The term's gain is the difference of the two amounts as shown.
    if (buy) {
      // A lone buy shows its stored total, a matched one the amount calculated for the pair. A buy
      // of 1,000 and a sell of 1,200 leave 200 in the term, whichever of them came first.
      const double amount = RoundTo(sell ? CalcTranItemAmount(buy, false) : buy->m_Total, Decimals());
      addRow(*buy, amount);
      terms[term] -= amount;
    }
    if (sell) {
      const double amount = RoundTo(buy ? CalcTranItemAmount(sell, false) : sell->m_Total, Decimals());
      addRow(*sell, amount);
      terms[term] += amount;
    }
    if (m_pairDetails) m_pairDetails->SetData(table);
  }
  SetText(ctl::kPairTermTotals, "         Short Term: " + AmountText(terms[1]) + "          Long Term: " +
                                    AmountText(terms[2]) + "     Very Long Term: " + AmountText(terms[3]));
  // Every refresh of the details ends here, so a caller has to set m_shownPair and m_pairFilled
  // beforehand.
  refreshButtons();
  return 0;
}

int HManualLotsScreen::refreshStatus() {
  double closeQuantity = 0.0, openQuantity = 0.0;
  // The quantities describe the pair being assembled. While a stored pair or nothing is shown,
  // both labels read 0.
  if (m_workPair && m_shownPair == m_workPair) {
    if (m_workPair->m_Close) closeQuantity = m_workPair->m_Close->m_QuantityUsed;
    if (m_workPair->m_Open) openQuantity = m_workPair->m_Open->m_QuantityUsed;
  }
  SetText(ctl::kOpenSelectedQuantity, "Selected Quantity:" + StreamNumber(openQuantity));
  SetText(ctl::kCloseSelectedQuantity, "Selected Quantity:" + StreamNumber(closeQuantity));
  return 0;
}

int HManualLotsScreen::refreshButtons() {
  IButtonControl* group = Button(ctl::kGroupButton);
  IButtonControl* ungroup = Button(ctl::kUngroupButton);
  IButtonControl* clear = Button(ctl::kClearPairButton);
  IButtonControl* lock = Button(ctl::kLockButton);
  IButtonControl* unlock = Button(ctl::kUnlockButton);
  auto set = [](IButtonControl* button, bool on) {
    if (!button) return;
    if (on) button->Enable();
    else button->Disable();
  };
  // The null test matters because both pointers may be null, and two null pointers would compare
  // equal.
  if (m_shownPair && m_shownPair == m_workPair) {
    set(group, m_pairFilled);
    set(unlock, false);
    set(lock, false);
    set(ungroup, false);
    set(clear, true);
  } else if (SelectionOf(m_groupedList).size() > 1) {
    // Several selected rows have no single pair to judge by, so the buttons follow the whole
    // selection.
    RefreshSelectionButtons();
  } else if (m_shownPair) {
    const bool locked = m_shownPair->m_Locked == GroupLockStatusLocked;
    set(unlock, locked);
    set(lock, !locked);
    set(group, false);
    if (!locked) set(ungroup, m_shownPair->m_GroupType == GroupTypeManual);
  } else {
    for (IButtonControl* button : {group, ungroup, clear, lock, unlock}) set(button, false);
  }
  return 0;
}

void HManualLotsScreen::RefreshSelectionButtons() {
  // The details refresh leads back into this method through refreshButtons. Clearing m_shownPair
  // first ends that after one round, as the inner call finds it null.
  if (m_shownPair) {
    m_shownPair = nullptr;
    refreshGroupDetails();
  }
  IButtonControl* group = Button(ctl::kGroupButton);
  IButtonControl* ungroup = Button(ctl::kUngroupButton);
  IButtonControl* lock = Button(ctl::kLockButton);
  IButtonControl* unlock = Button(ctl::kUnlockButton);
  IButtonControl* clear = Button(ctl::kClearPairButton);
  auto set = [](IButtonControl* button, bool on) {
    if (!button) return;
    if (on) button->Enable();
    else button->Disable();
  };
  bool first = true, locked = false, manual = false;
  for (int item : SelectionOf(m_groupedList)) {
    HRow row;
    const HTaxGroupPair* pair = RowOf(m_groupedList, item, row) ? FindGroupedPair(row) : nullptr;
    const bool rowLocked = pair && pair->m_Locked == GroupLockStatusLocked;
    // Lock and Unlock each act on rows in one state. A mix of locked and unlocked rows, or a row
    // whose pair is not found, therefore switches all five buttons off.
    if (!pair || (!first && rowLocked != locked)) {
      for (IButtonControl* button : {group, ungroup, clear, lock, unlock}) set(button, false);
      return;
    }
    if (first) {
      locked = rowLocked;
      // Set by the first row and confirmed by the others: one manual and one automatic pair, both
      // unlocked, allow Lock but not Ungroup.
      manual = !locked && pair->m_GroupType == GroupTypeManual;
      first = false;
    } else if (!rowLocked && (pair->m_GroupType == GroupTypeManual) != manual) {
      manual = false;
    }
  }
  set(unlock, locked);
  set(lock, !locked);
  set(group, false);
  if (!locked) set(ungroup, manual);
}

// ---------------------------------------------------------------- the choices

int HManualLotsScreen::processFocusChange(std::intptr_t control) {
  SetOp(kOpFocusChange);
  // The number may come from a pointer to the list or to its IControl base. The two addresses can
  // differ in a class with several bases, so both are compared.
  auto is = [control](HDataControl* list) {
    return list && (control == reinterpret_cast<std::intptr_t>(list) ||
                    control == reinterpret_cast<std::intptr_t>(static_cast<IControl*>(list)));
  };
  if (is(m_groupedList)) return processSelChangeGrouped();
  // Focus on any control but the grouped list brings the work pair back into view, with the lots
  // it already holds.
  if (!m_workPair) m_workPair = new HTaxGroupPair(m_symbol);
  m_shownPair = m_workPair;
  refreshGroupDetails();
  refreshStatus();
  refreshButtons();
  return 0;
}

int HManualLotsScreen::processSelChangeGrouped() {
  SetOp(kOpSelChangeGrouped);
  const std::vector<int> selected = SelectionOf(m_groupedList);
  if (selected.empty()) {
    m_shownPair = nullptr;
    refreshGroupDetails();
  } else if (selected.size() > 1) {
    // No pair is picked out of several. The button refresh drops a stored pair that was shown and
    // judges the selection as a whole.
    refreshGroupDetails();
    refreshButtons();
  } else {
    HRow row;
    if (HTaxGroupPair* pair = RowOf(m_groupedList, selected.front(), row) ? FindGroupedPair(row) : nullptr) {
      // The shown pair now points into the current grouping. It is only borrowed and has to be
      // dropped before that grouping changes.
      m_shownPair = pair;
      refreshGroupDetails();
      refreshStatus();
    }
  }
  return 0;
}

int HManualLotsScreen::processClear() {
  SetOp(kOpClear);
  // Only the view of the pair ends. Its lots stay in m_workPair, but processGroup refuses to store
  // them while another pair or none is shown.
  m_shownPair = nullptr;
  refreshGroupDetails();
  refreshStatus();
  return 0;
}

// ---------------------------------------------------------------- storing

void HManualLotsScreen::FollowCloseYear(int year) {
  if (!m_periodChooser) return;
  // With "All" or nothing chosen in the year chooser the year stays, and only the period is reset.
  if (m_yearChooser && m_yearChooser->GetCurSel() > 0) {
    const std::string text = std::to_string(year);
    int item = -1;
    for (int i = 0; i < m_yearChooser->GetCount() && item < 0; ++i) {
      HRow row;
      if (m_yearChooser->GetRow(i, row) >= 0 && !row.empty() && row.back() == text) item = i;
    }
    // When the year is not in the list the method stops here, so the period stays as it was too.
    if (item < 0) return;
    m_yearChooser->SetCurSel(item);
    m_periodFilter.SetYear(year);
  }
  m_periodChooser->SetCurSel(0);
  m_periodFilter.SetPeriod(0);
  // The chooser and the filter have changed together by now, and the date range is worked out
  // last.
  UpdateDateRange();
}

int HManualLotsScreen::processGroup() {
  SetOp(kOpGroup);
  // Only the pair in view can be stored, with both sides present and a quantity to share. Anything
  // else returns -1 before a record is touched.
  if (!m_workPair || m_shownPair != m_workPair || !m_workPair->m_Close || !m_workPair->m_Open ||
      m_workPair->m_Quantity == 0.0)
    return -1;
  HTaxGroupPair* assembled = m_workPair;
  assembled->m_Equity = assembled->m_Close->m_strEquity;
  // The assembled pair leaves m_workPair before the store is called. From here on m_workPair is a
  // separate object, whether the assembled one is handed over or deleted.
  m_workPair = new HTaxGroupPair(assembled->m_Equity);
  assembled->m_GroupType = GroupTypeManual;
  assembled->m_Close->m_Total = CalcTranItemAmount(assembled->m_Close, false);

  HGroupDAO store;
  if (!store.insert(assembled)) {
    // Nothing stored: the assembled pair is freed; the fresh work pair stays.
    m_shownPair = nullptr;
    m_pairFilled = false;
    delete assembled;
    refreshGroupDetails();
    refreshStatus();
    return -1;
  }
  // The year and the symbol are copied now, because the pair is handed to the manager or deleted
  // next and is not read after that.
  const int year = HDateTime(assembled->m_Close->m_TradeDate).GetYear();
  const std::string openSymbol = assembled->m_Open->m_strEquity;
  if (HGroupManager* manager = GetGroupManager()) manager->AddFixedGroup(assembled);
  else delete assembled;
  // The pair is stored: a regroup that fails after it is told once, and the
  // grouping rebuilt on its next use.
  const bool regrouped = FollowStoredChange("The group was stored.", [&openSymbol] {
    NotifyRecordChanged(openSymbol);
    ApplyDataChanges();
  });
  FollowCloseYear(year);
  // The fresh, empty pair becomes the shown one, so the next choice of lots starts without those
  // just stored.
  m_shownPair = m_workPair;
  m_pairFilled = false;
  if (m_openLots) m_openLots->ClearSelection();
  if (m_closeLots) m_closeLots->ClearSelection();
  // Skipped when the regroup failed. The result is still 0, because the pair itself was stored.
  if (regrouped) FollowStoredRefresh("The group was stored.");
  return 0;
}

int HManualLotsScreen::processUngroup() {
  SetOp(kOpUngroup);
  const std::vector<int> selected = SelectionOf(m_groupedList);
  if (selected.empty()) return 0;
  std::vector<HRow> rows;
  // The rows are copied before anything is deleted, so the loop below works on cell values and not
  // on item numbers that a refresh could change.
  for (int item : selected) {
    HRow row;
    if (RowOf(m_groupedList, item, row) && row.size() > kGroupedLocked) rows.push_back(row);
  }
  bool failed = false;
  HGroupManager* manager = GetGroupManager();
  HGroupDAO store;
  for (const HRow& row : rows) {
    // Kind "1" is an unlocked manual pair. Locked and automatic pairs in the selection are passed
    // over and do not count as a failure.
    if (row[kGroupedKind] != "1") continue;
    if (!store.DeleteGroups(row[kGroupedId])) {
      // One failed deletion does not stop the others. Its pair stays in the fixed grouping, in
      // step with the store, and the method returns -1 at the end.
      failed = true;
      continue;
    }
    // Out of the fixed grouping under the pair's own symbol.
    if (manager) manager->RemoveFixedGroup(row[kGroupedSymbol], row[kGroupedId]);
  }
  // The shown pair may be one of those just removed, so the pointer goes before the refresh runs.
  m_shownPair = nullptr;
  // Runs after a partial failure too, as other pairs may already be gone.
  FollowStoredRefresh("");
  return failed ? -1 : 0;
}

int HManualLotsScreen::LockSelected(bool lock) {
  const std::vector<int> selected = SelectionOf(m_groupedList);
  if (selected.empty()) return 0;
  std::vector<HRow> rows;
  for (int item : selected) {
    HRow row;
    if (RowOf(m_groupedList, item, row) && row.size() > kGroupedLocked) rows.push_back(row);
  }
  bool failed = false;
  HGroupLocker* locker = HGroupLocker::Instance();
  for (const HRow& row : rows) {
    // A row already in the wanted state is skipped and is not a failure. The flag comes from the
    // list row, not from the pair.
    if (row[kGroupedLocked] != (lock ? "0" : "1")) continue;
    const bool done = lock ? locker->LockGroup(row[kGroupedSymbol], row[kGroupedId])
                           : locker->UnlockGroup(row[kGroupedSymbol], row[kGroupedId]);
    // The loop goes on after a failure, so pairs changed before or after it keep their new state
    // although the result is -1.
    if (!done) failed = true;
  }
  m_shownPair = nullptr;
  FollowStoredRefresh("");
  return failed ? -1 : 0;
}

int HManualLotsScreen::processLock() {
  SetOp(kOpLock);
  return LockSelected(true);
}

int HManualLotsScreen::processUnlock() {
  SetOp(kOpUnlock);
  return LockSelected(false);
}
