/*
 * Shows trade lots in a list, either not yet grouped or taken from the group manager's pairs, with
 * totals for quantity, commission, fees and amount. A chooser change comes in through
 * HandleMessage, processSelChange finds the control, and its handler updates m_criteria or
 * m_periodFilter and requests a refresh. The refresh turns that shared state into rows: ungrouped
 * lots come from a query that is handed m_criteria, grouped ones from a walk over the pairs in
 * memory. attach must come first, because the handlers work on the control pointers it stores. The
 * same choices also feed the printout.
 */
#include "screens/groups/HManualLotsScreen.h"

#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HArchive.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "platform/PrintDevice.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/DateRangeChoice.h"
#include "screens/printouts/HManualLotsPrinter.h"

// These names go to SetOp to mark the running operation. They don't map one to one to methods: the
// two date names share processDateTimeChange, and refreshAll sets the account name without calling
// that handler.
const std::string HManualLotsScreen::kOpRefreshAccounts = "refreshAccounts";
const std::string HManualLotsScreen::kOpSelChangeAccounts = "processSelChangeAccounts";
const std::string HManualLotsScreen::kOpSelChangeSecurityType = "processSelChangeSecurityType";
const std::string HManualLotsScreen::kOpSelChangeSecurities = "processSelChangeSecurities";
const std::string HManualLotsScreen::kOpSelChangeMode = "processSelChangeMode";
const std::string HManualLotsScreen::kOpSelChangeView = "processSelChangeView";
const std::string HManualLotsScreen::kOpSelChangeRangeType = "processSelChangeRangeType";
const std::string HManualLotsScreen::kOpDateTimeChangeFrom = "processDateTimeChangeFrom";
const std::string HManualLotsScreen::kOpDateTimeChangeTo = "processDateTimeChangeTo";
const std::string HManualLotsScreen::kOpSelChangeYear = "processSelChangeYear";
const std::string HManualLotsScreen::kOpSelChangePeriod = "processSelChangePeriod";
const std::string HManualLotsScreen::kOpRefreshOtherViews = "refreshOtherGrpingViews";

// ---------------------------------------------------------------- the record

const HClassInfo& HGroupsLoaded::ClassInfo() {
  // RegisterClass gives this same name to the class factory, so the two strings have to stay
  // equal.
  static const HClassInfo info("HGroupsLoaded", 1, &ISerializable::ClassInfo);
  return info;
}

const HClassInfo& HGroupsLoaded::GetClassInfo() const { return ClassInfo(); }

// A null prototype gives an empty record and an HGroupsLoaded gives a copy of its data set name.
// An object of another class gives null, so callers passing a prototype must check the result.
ISerializable* HGroupsLoaded::Create(const ISerializable* prototype) {
  if (!prototype) return new HGroupsLoaded();
  const auto* other = dynamic_cast<const HGroupsLoaded*>(prototype);
  return other ? new HGroupsLoaded(other->m_dataSet) : nullptr;
}

bool HGroupsLoaded::RegisterClass() {
  ClassInfo();
  HClassFactory::Register("HGroupsLoaded", &HGroupsLoaded::Create);
  // The result comes from asking the factory for the id derived from the name, so it reports the
  // state after registering.
  return HClassFactory::IsRegistered(HClassIdOfName("HGroupsLoaded"));
}

// The data set name is the record's whole content. Read must take back exactly what Write puts
// out, in the same order, if a field is added.
bool HGroupsLoaded::Write(HArchiveWriter& archive) const { return archive.WriteText(m_dataSet); }

bool HGroupsLoaded::Read(HArchiveReader& archive) { return archive.ReadText(m_dataSet); }

namespace {

// A precision outside 0 to 6 falls back to 6 decimals: 2 stays 2, while -1 and 9 both become 6.
int ScreenDecimals() { return g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6; }

std::string Amount(double value) { return FormatAmount(value, ScreenDecimals(), false); }
// Quantities and prices keep their decimals up to the rounding precision.
std::string Quantity(double value) { return QuantityText(value); }

// The key (cell 0) of the chooser's current row; empty when none.
std::string CurrentKey(const HDataControl* control) {
  std::string key;
  if (control && control->GetCurSel() >= 0) control->GetItemText(control->GetCurSel(), key);
  return key;
}

// Whether a pair passes the display mode, by its buying item's security type
// (by its symbol in mode 11). "All FOREX" means the foreign-currency
// contracts (type 10).
bool PassesMode(int mode, const HTaxGroupPair& pair, const HTranItem& buy, const std::string& symbol) {
  const int type = buy.m_SymType;
  // The mode is the row index of the mode chooser, so the cases must follow the order of its rows.
  // Mode 3, for example, lets types 3 and 4 through. Mode 0, and -1 for no choice, reach the
  // default and pass every pair; mode 10 passes none.
  switch (mode) {
    case 1: return type == SecurityTypeStock;
    case 2: return type == 1 || type == 2;
    case 3: return type == 3 || type == 4;
    case 4: return type == 5;
    case 5: return type == 6;
    case 6: return type == 7;
    case 7: return type == 8;
    case 8: return type == 9;
    case 9: return type == SecurityTypeForCurContract;
    case 10: return false;
    case 11: return pair.m_Equity == symbol;
    default: return true;
  }
}

// Tests a pair's closing action for the expired view: 20 counts, 21 does not. Codes 45 and 46 are
// also tested in BuildGroupedRows, where they keep a pair out of the ordinary grouped views.
bool IsExpiryClose(int action) {
  return (action >= 17 && action <= 20) || action == 45 || action == 46 || (action >= 53 && action <= 56);
}

// The display texts of an enumeration, looked up once per value.
class EnumTexts {
 public:
  explicit EnumTexts(const char* name) : m_enum(HEnum::GetEnum(name)) {}
  // The reference returned points into the map and stays valid when later values are added, since
  // unordered_map does not move its elements. If the enumeration was not found, each text is
  // empty.
  const std::string& Of(int value) {
    auto found = m_texts.find(value);
    if (found != m_texts.end()) return found->second;
    return m_texts.emplace(value, m_enum ? m_enum->GetFriendlyString(value) : std::string()).first->second;
  }

 private:
  const HEnum* m_enum;
  std::unordered_map<int, std::string> m_texts;
};

}  // namespace

// Reads what the test needs from the chooser once, so that later calls don't touch the control and
// can run inside a job. Just the keys "-2" and "-3" need the per-account flags; for other keys the
// rows are not read.
LotAccountTest::LotAccountTest(const HDataControl* accounts) {
  m_key = CurrentKey(accounts);
  if (m_key != "-2" && m_key != "-3") return;
  for (int i = 0; accounts && i < accounts->GetCount(); ++i) {
    HRow row;
    if (!accounts->GetRowAt(i, row) || row.empty()) continue;
    // A row without a third cell is stored as -1, which equals neither 1 nor 0, so that account
    // fails under both "-2" and "-3".
    m_taxable.emplace(row[0], row.size() > 2 ? StrToInt(row[2]) : -1);
  }
}

// An empty key or "-1" accepts every account, "-2" those flagged 1 and "-3" those flagged 0;
// another key must equal the account id. An account whose flag is 1 thus passes under "-2" and
// fails under "-3". Under these two keys an account absent from the chooser fails.
bool LotAccountTest::operator()(const std::string& acctId) const {
  if (m_key.empty() || m_key == "-1") return true;
  if (m_key == "-2" || m_key == "-3") {
    auto found = m_taxable.find(acctId);
    return found != m_taxable.end() && found->second == (m_key == "-2" ? 1 : 0);
  }
  return acctId == m_key;
}

// ---------------------------------------------------------------- the page

HManualLotsScreen::HManualLotsScreen() : HPage(PageIdManualLots, "Manual Lots Screen") {
  m_criteria.m_strAccount = m_accountKey;
  m_groupLocker = HGroupLocker::Instance();
  HGroupsLoaded::RegisterClass();
}

// The group locker belongs to the engine (the group manager keeps its kept
// grouping); the page only uses it.
HManualLotsScreen::~HManualLotsScreen() { delete m_workPair; }

// The pointers are fetched before the refresh is requested, because refreshAll fills and reads
// these controls. The methods here test a pointer for null before using it, so a host may lack
// some of them.
void HManualLotsScreen::attach(IPageHost* host) {
  m_host = host;
  if (host) {
    m_accounts = host->GetDataControl(ctl::kAccountChooser);
    m_securityTypes = host->GetDataControl(ctl::kLotSecurityTypeChooser);
    m_securities = host->GetDataControl(ctl::kLotSecurityList);
    m_modeChooser = host->GetDataControl(ctl::kLotModeChooser);
    m_viewChooser = host->GetDataControl(ctl::kLotViewChooser);
    m_rangeTypeChooser = host->GetDataControl(ctl::kLotRangeTypeChooser);
    m_yearChooser = host->GetDataControl(ctl::kLotYearChooser);
    m_periodChooser = host->GetDataControl(ctl::kLotPeriodChooser);
    m_fromDate = host->GetDateControl(ctl::kLotFromDate);
    m_toDate = host->GetDateControl(ctl::kLotToDate);
    m_lotList = host->GetDataControl(ctl::kLotList);
    m_closeLots = host->GetDataControl(ctl::kCloseLotsList);
    m_openLots = host->GetDataControl(ctl::kOpenLotsList);
    m_groupedList = host->GetDataControl(ctl::kGroupedPairsList);
    m_pairDetails = host->GetDataControl(ctl::kPairDetailsList);
    m_openSideChooser = host->GetDataControl(ctl::kOpenSideChooser);
    m_closeSideChooser = host->GetDataControl(ctl::kCloseSideChooser);
  }
  requestRefreshAll();
}

void HManualLotsScreen::refreshAll() {
  BeginRefreshAll();
  // The chooser has to be filled before TakeAccountChoice reads its current row. If no row is
  // current, the previous account key stays in force and the refresh goes on with it.
  refreshAccounts();
  // The account choice without a refresh of its own: the refresh follows.
  SetOp(kOpSelChangeAccounts);
  TakeAccountChoice();
  refresh();
  EndRefreshAll();
  // Selections are restored last, once the lists hold their new rows.
  if (m_host) m_host->RestoreSelections();
}

void HManualLotsScreen::refresh() {
  // The corporate actions queued are applied and the dirty symbols regrouped.
  ApplyDataChanges();
  BeginRefresh();
  // A regrouping may have replaced the pair shown.
  m_shownPair = nullptr;
  // The view number decides which lists are rebuilt. The range from the ungrouped views to the
  // journal-out view shares the lot list; the grouped-pairs view has a refresh of its own.
  const int view = m_criteria.m_nViewType;
  if (view >= GroupsViewTypeAllNotGrouped && view <= GroupsViewTypeAllJournalOut) refreshOtherGrpingViews();
  else if (view == GroupsViewTypeGroupsGrouped) refreshChangeGrpingView();
  // Other values change no list.
  EndRefresh();
}

int HManualLotsScreen::refreshAccounts() {
  SetOp(kOpRefreshAccounts);
  if (!m_accounts) return -1;
  // LotAccountTest later reads these rows back, with cell 0 as the account key and cell 2 as a
  // number, so the row layout matters beyond display.
  m_accounts->SetData(AccountChoiceRows(1));
  return 0;
}

// The meaning of arg depends on the code: a control's address, a selection or a print device. The
// casts are unchecked, so the sender must pair them correctly. An unknown code returns 0.
int HManualLotsScreen::HandleMessage(int code, std::intptr_t arg) {
  switch (code) {
    case PageMsgSelChange:
      return processSelChange(arg);
    case PageMsgDelete:
      return processDelete(reinterpret_cast<const TransactionSelection*>(arg));
    case PageMsgPrint:
      return processPrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case PageMsgPreparePrint:
      return processPreparePrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case PageMsgGroup:
      return processGroup();
    case PageMsgUngroup:
      return processUngroup();
    case PageMsgClear:
      return processClear();
    case PageMsgFocusChange:
      return processFocusChange(arg);
    case PageMsgLock:
      return processLock();
    case PageMsgUnlock:
      return processUnlock();
    default:
      return 0;
  }
}

int HManualLotsScreen::processSelChange(std::intptr_t control) {
  SetOp(kOpSelChange);
  if (control == 0) return 0;
  auto isData = [control](HDataControl* candidate) {
    // The sender may pass the address of the data control or of its IControl base. With several
    // base classes these can differ for one object, so both are compared.
    return candidate && (control == reinterpret_cast<std::intptr_t>(candidate) ||
                         control == reinterpret_cast<std::intptr_t>(static_cast<IControl*>(candidate)));
  };
  auto isDate = [control](HDateControl* candidate) {
    return candidate && (control == reinterpret_cast<std::intptr_t>(candidate) ||
                         control == reinterpret_cast<std::intptr_t>(static_cast<IControl*>(candidate)));
  };
  if (isData(m_groupedList)) return processSelChangeGrouped();
  if (isData(m_openLots)) return processSelChangeOpen();
  if (isData(m_closeLots)) return processSelChangeClose();
  if (isData(m_openSideChooser)) return processSelChangeShowUngroupOpen();
  if (isData(m_closeSideChooser)) return processSelChangeShowUngroupClose();
  // No member holds this chooser, so it is looked up at the host on each call.
  if (m_host && isData(m_host->GetDataControl(ctl::kGroupedTypeChooser))) return processSelChangeShowGroupedType();
  if (isData(m_modeChooser)) return processSelChangeMode();
  if (isData(m_viewChooser)) return processSelChangeView();
  if (isData(m_rangeTypeChooser)) return processSelChangeRangeType();
  if (isDate(m_fromDate)) {
    // Both pickers share one handler, so the operation name is set here, where it is still known
    // which one changed.
    SetOp(kOpDateTimeChangeFrom);
    return processDateTimeChange();
  }
  if (isDate(m_toDate)) {
    SetOp(kOpDateTimeChangeTo);
    return processDateTimeChange();
  }
  if (isData(m_yearChooser)) return processSelChangeYear();
  if (isData(m_periodChooser)) return processSelChangePeriod();
  if (isData(m_securities)) return processSelChangeSecurities();
  if (isData(m_accounts)) return processSelChangeAccounts();
  if (isData(m_securityTypes)) return processSelChangeSecurityType();
  return 0;
}

// Copies the chosen account into both the page key and the criteria, then refills the security
// types with those in use for that account. It returns false and changes nothing when no row is
// chosen. It doesn't request a refresh, which lets refreshAll use it just before its own.
bool HManualLotsScreen::TakeAccountChoice() {
  if (!m_accounts || m_accounts->GetCurSel() < 0) return false;
  m_accountKey = CurrentKey(m_accounts);
  m_criteria.m_strAccount = m_accountKey;
  DBQueryResult types;
  HTransDAO store;
  store.GetSymbolTypesInUse(m_accountKey, types);
  if (m_securityTypes) m_securityTypes->SetEnumData(types.getData(), "SecurityType");
  return true;
}

int HManualLotsScreen::processSelChangeAccounts() {
  SetOp(kOpSelChangeAccounts);
  if (!TakeAccountChoice()) return -1;
  requestRefresh();
  return 0;
}

// Refills the symbol list for the chosen account and type. No refresh is requested, because
// m_criteria doesn't change until a symbol is picked from the new list.
int HManualLotsScreen::processSelChangeSecurityType() {
  SetOp(kOpSelChangeSecurityType);
  if (!m_accounts || !m_securityTypes || m_accounts->GetCurSel() < 0 || m_securityTypes->GetCurSel() < 0) return -1;
  m_accountKey = CurrentKey(m_accounts);
  m_securityTypeKey = CurrentKey(m_securityTypes);
  DBQueryResult symbols;
  HTransDAO store;
  store.GetSymbolList(m_accountKey, m_securityTypeKey, false, symbols);
  if (m_securities) m_securities->SetData(symbols.getData());
  return 0;
}

int HManualLotsScreen::processSelChangeSecurities() {
  SetOp(kOpSelChangeSecurities);
  // The symbol is cleared first, so losing the selection also removes it from the criteria, and
  // the refresh is requested in that case too.
  m_symbol.clear();
  if (m_securities && m_securities->GetCurSel() >= 0) {
    HRow row;
    if (m_securities->GetRow(m_securities->GetCurSel(), row) >= 0 && !row.empty()) m_symbol = row[0];
  }
  m_criteria.m_strSymbol = m_symbol;
  requestRefresh();
  return 0;
}

int HManualLotsScreen::processSelChangeMode() {
  SetOp(kOpSelChangeMode);
  if (!m_modeChooser || m_modeChooser->GetCurSel() < 0) return -1;
  // The row index is stored as it is; PassesMode switches on this number.
  m_criteria.m_nSecurityFilter = m_modeChooser->GetCurSel();
  requestRefresh();
  return 0;
}

int HManualLotsScreen::processSelChangeView() {
  SetOp(kOpSelChangeView);
  if (!m_viewChooser || m_viewChooser->GetCurSel() < 0) return -1;
  // The row index is used directly as a GroupsViewType value, so the chooser's rows must stand in
  // the order of that enumeration.
  m_criteria.m_nViewType = m_viewChooser->GetCurSel();
  requestRefresh();
  return 0;
}

// The period is kept twice: m_periodFilter tests the grouped items, while the date texts in
// m_criteria go to the query for ungrouped lots. Handlers change the filter first and then call
// this to renew the texts, so that both kinds of view follow the choice.
void HManualLotsScreen::PeriodChanged() {
  UpdateDateRange();
  requestRefresh();
}

int HManualLotsScreen::processSelChangeRangeType() {
  SetOp(kOpSelChangeRangeType);
  const int index = m_rangeTypeChooser ? m_rangeTypeChooser->GetCurSel() : -1;
  // The first row means a from-to range. A missing chooser or no selection gives -1 and is treated
  // the same way; later rows switch the filter out of range mode.
  m_periodFilter.SetDateRangeMode(index <= 0);
  PeriodChanged();
  return 0;
}

// Both pickers are read again whichever one changed. The upper limit is set to 23:59:59, so a
// trade at 15:30 on the last day still lies before it.
int HManualLotsScreen::processDateTimeChange() {
  const ChoiceDay from = PickerDay(m_fromDate, false);
  const ChoiceDay to = PickerDay(m_toDate, false);
  m_periodFilter.SetFrom(from.year, from.month, from.day);
  m_periodFilter.SetTo(to.year, to.month, to.day, 23, 59, 59);
  PeriodChanged();
  return 0;
}

int HManualLotsScreen::processSelChangeYear() {
  SetOp(kOpSelChangeYear);
  if (!m_yearChooser || m_yearChooser->GetCurSel() < 0) return -1;
  HRow row;
  int year = 0;
  // The year is the row's last cell: a chooser's rows hold only the year
  // text, a list's rows a key before it.
  if (m_yearChooser->GetRow(m_yearChooser->GetCurSel(), row) >= 0 && !row.empty()) year = StrToInt(row.back());
  m_periodFilter.SetYear(year);
  PeriodChanged();
  return 0;
}

int HManualLotsScreen::processSelChangePeriod() {
  SetOp(kOpSelChangePeriod);
  if (!m_periodChooser || m_periodChooser->GetCurSel() < 0) return -1;
  // The period is passed as the chooser's row index, not as its text.
  m_periodFilter.SetPeriod(m_periodChooser->GetCurSel());
  PeriodChanged();
  return 0;
}

// Works from the choosers themselves rather than from m_periodFilter. The texts run from the start
// of the first day to the end of the last.
void HManualLotsScreen::UpdateDateRange() {
  ChoiceDay start, end;
  ChosenDateRange(m_rangeTypeChooser, m_fromDate, m_toDate, m_yearChooser, m_periodChooser, false, start, end);
  m_criteria.m_strFromDate = DayStartText(start);
  m_criteria.m_strToDate = DayEndText(end);
}

// Rebuilds the lot list and its totals for the current view. The result is 0 on success and -1
// when there are no groups to read or the view lies in neither range.
int HManualLotsScreen::refreshOtherGrpingViews() {
  SetOp(kOpRefreshOtherViews);
  DBQueryResult rows;
  if (m_lotList) m_lotList->Clear();
  m_lotListFilled = true;
  const int view = m_criteria.m_nViewType;
  int result = -1;
  LotListTotals totals;
  // The rows are built behind the progress window; the controls are filled
  // here, on the user-interface thread.
  if (view >= GroupsViewTypeAllNotGrouped && view <= GroupsViewTypeAllBuysNotGrouped) {
    // The query works on a copy, so m_criteria stays as the user's choices set it.
    TransFilter criteria = m_criteria;
    // The job captures local variables by reference and its result is read right after the call,
    // so this code relies on RunJob returning only when the job is done.
    RunJob("Loading lots", [&] {
      HGroupDAO groups;
      result = groups.CollectTradeLots(rows, criteria, totals.quantity, totals.commission, totals.fees,
                                       totals.amount);
      return true;
    });
  } else if (view >= GroupsViewTypeAllGrouped && view <= GroupsViewTypeAllJournalOut) {
    // Built before the job starts, because its constructor reads the account chooser, a control.
    const LotAccountTest matchesAccount(m_accounts);
    RunJob("Loading lots", [&] {
      result = BuildGroupedRows(rows, view, matchesAccount, totals) ? 0 : -1;
      return true;
    });
  }
  // Totals are written only on success, so after a failure the old texts remain. The list is set
  // either way.
  if (result == 0) WriteTotals(totals);
  if (m_lotList) m_lotList->SetData(rows.getData());
  return result;
}

// Collects ungrouped lots for a view given by the caller, without changing the page's own view in
// m_criteria. The totals on the screen are replaced if the query succeeds.
int HManualLotsScreen::FillNotGroupedRows(DBQueryResult& rows, int view) {
  LotListTotals totals;
  TransFilter criteria = m_criteria;
  criteria.m_nViewType = view;
  HGroupDAO groups;
  const int result =
      groups.CollectTradeLots(rows, criteria, totals.quantity, totals.commission, totals.fees, totals.amount);
  if (result != 0) return result;
  WriteTotals(totals);
  return 0;
}

// Does the same for a grouped view, reading the pairs in memory instead of querying. It fails when
// no groups are loaded.
int HManualLotsScreen::FillGroupedRows(DBQueryResult& rows, int view) {
  LotListTotals totals;
  if (!BuildGroupedRows(rows, view, LotAccountTest(m_accounts), totals)) return -1;
  WriteTotals(totals);
  return 0;
}

void HManualLotsScreen::WriteTotals(const LotListTotals& totals) {
  if (!m_host) return;
  const std::pair<int, std::string> texts[] = {{ctl::kTotalQuantity, Quantity(totals.quantity)},
                                               {ctl::kTotalCommission, Amount(totals.commission)},
                                               {ctl::kTotalFees, Amount(totals.fees)},
                                               {ctl::kTotalAmount, Amount(totals.amount)}};
  for (const auto& [id, text] : texts)
    if (ITextControl* control = m_host->GetTextControl(id)) control->SetText(text);
}

// Walks the group manager's pairs, filters them by mode and account, and lets the view decide
// which side of a pair becomes a row. False means that there are no groups to read; a view outside
// the grouped range gives true with no rows and zero totals.
bool HManualLotsScreen::BuildGroupedRows(DBQueryResult& rows, int view, const LotAccountTest& matchesAccount,
                                         LotListTotals& totals) const {
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return false;
  totals = LotListTotals();
  if (view < GroupsViewTypeAllGrouped || view > GroupsViewTypeAllJournalOut) return true;

  EnumTexts actions("TransAction");
  EnumTexts positions("TransPos");
  const int mode = m_criteria.m_nSecurityFilter;
  // The totals add the figures as the rows show them.
  const int d = ScreenDecimals();
  const int quantityDecimals = QuantityDecimals();

  // One row of the item, or false when it fails the period or has no quantity.
  auto addRow = [&](const HTaxGroupPair& pair, const HTranItem& item, const HTranItem* quantityOf) {
    // Given quantityOf, the row takes its quantities from that item and skips the period and
    // quantity tests, which the caller must already have passed for it.
    const HTranItem& gate = quantityOf ? *quantityOf : item;
    if (!quantityOf) {
      if (!m_periodFilter.MatchesItem(item)) return false;
      if (!(item.m_QuantityUsed > 0.0)) return false;
    }
    const double q = gate.m_Quantity, u = gate.m_QuantityUsed;
    std::string quantity = Quantity(q);
    // A partly used item shows both figures: quantity 100 with 40 used reads "40 (of 100)". The
    // difference is rounded to 6 decimals so that floating-point noise doesn't make a fully used
    // item look partial.
    if (RoundTo(q - u, 6) != 0.0) quantity = Quantity(u) + " (of " + quantity + ")";
    const double fees = item.m_FedTax + item.m_SecFee + item.m_MiscFee;
    double amount = item.m_Total;
    // The sign is applied before the row and the totals take the amount, so both show the same
    // signed figure.
    ApplyActionSign(amount, item.m_ActionType, 1);
    HRow row;
    row.reserve(13);
    // The item's id fills the first and the last of the 13 cells, and the second stays empty.
    // Consumers find cells by position, so the order must be kept.
    row.push_back(item.m_Id);
    row.emplace_back();
    row.push_back(DateTimeToString(item.m_TradeDate));
    row.push_back(pair.m_Equity);
    row.push_back(actions.Of(item.m_ActionType));
    row.push_back(positions.Of(item.m_TransPos));
    row.push_back(std::move(quantity));
    row.push_back(PriceText(item.m_UnitPrice));
    row.push_back(Amount(item.m_Commission));
    row.push_back(Amount(fees));
    row.push_back(Amount(amount));
    row.push_back(item.m_Account);
    row.push_back(item.m_Id);
    rows.addData(std::move(row));
    totals.quantity = RoundTo(totals.quantity + RoundTo(u, quantityDecimals), quantityDecimals);
    // Each figure is rounded before it is added. With d = 2, two commissions of 1.004 show as 1.00
    // each and total 2.00, where adding them unrounded would give 2.01.
    totals.commission = RoundTo(totals.commission + RoundTo(item.m_Commission, d), d);
    totals.fees = RoundTo(totals.fees + RoundTo(fees, d), d);
    totals.amount = RoundTo(totals.amount + RoundTo(amount, d), d);
    return true;
  };

  for (const auto& entry : *groups) {
    const HTaxGroupPair* pair = entry.second;
    if (!pair || pair->m_GroupType == GroupTypeOpenOnly) continue;
    const HTranItem* buy = pair->GetBuyItem();
    const HTranItem* sell = pair->GetSellItem();
    // Both sides and the opening item are used below without further checks, so incomplete pairs
    // are dropped here.
    if (!buy || !sell || !pair->m_Open) continue;
    if (!PassesMode(mode, *pair, *buy, m_criteria.m_strSymbol)) continue;
    if (!matchesAccount(buy->m_strAcctId)) continue;
    // In a short sale the sell opens the pair and the buy closes it; otherwise it is the other way
    // round. The buy and sell views ignore this, while the opening and closing views depend on it.
    const bool shortSale = pair->m_Open->m_Type == TransTypeShort;
    const HTranItem* opening = shortSale ? sell : buy;
    const HTranItem* closing = shortSale ? buy : sell;
    const int type = pair->m_GroupType;
    // A pair without a closing item gets -1, which falls in none of the number ranges tested
    // below.
    const int close = pair->m_Close ? pair->m_Close->m_ActionType : -1;
    // Pairs flagged here are left out of the five ordinary grouped views. Closing codes 17 to 20
    // and 53 to 56 are not part of the test, so an option pair closed with 18 can appear both
    // there and in the expired view.
    const bool event = type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA ||
                       (type == GroupTypeAuto && close == TransActionJournalOutRemind) ||
                       (type == GroupTypeQMManagedOption && close >= 13 && close <= 16) || close == 45 ||
                       close == 46;
    switch (view) {
      case GroupsViewTypeAllGrouped:
        // The sell row is tried only if the buy row was added. The sell must then pass the period
        // and quantity tests itself, so a pair can give one row.
        if (!event && addRow(*pair, *buy, nullptr)) addRow(*pair, *sell, nullptr);
        break;
      case GroupsViewTypeAllClosingGrouped:
        if (!event) addRow(*pair, *closing, nullptr);
        break;
      case GroupsViewTypeAllSalesGrouped:
        if (!event) addRow(*pair, *sell, nullptr);
        break;
      case GroupsViewTypeAllOpeningGrouped:
        if (!event) addRow(*pair, *opening, nullptr);
        break;
      case GroupsViewTypeAllBuysGrouped:
        if (!event) addRow(*pair, *buy, nullptr);
        break;
      case GroupsViewTypeAllExpired:
        // The opening item must pass the tests first; the closing row then borrows its quantities
        // but keeps its own price, fees and amount. If 2 of 5 were used, both rows read "2 (of 5)"
        // and the quantity total grows by 4.
        if (type == GroupTypeQMManagedOption && IsExpiryClose(close) && addRow(*pair, *opening, nullptr))
          addRow(*pair, *closing, opening);
        break;
      case GroupsViewTypeAllExercised:
        // Codes 13 and 14 select this view and 15 and 16 the next one. Both list just the opening
        // item.
        if (type == GroupTypeQMManagedOption && (close == 13 || close == 14)) addRow(*pair, *opening, nullptr);
        break;
      case GroupsViewTypeAllAssigned:
        if (type == GroupTypeQMManagedOption && (close == 15 || close == 16)) addRow(*pair, *opening, nullptr);
        break;
      case GroupsViewTypeAllJournalOut:
        // These conditions repeat part of the event test above, so a change to one needs the same
        // change in the other.
        if (type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA ||
            (type == GroupTypeAuto && close == TransActionJournalOutRemind))
          addRow(*pair, *opening, nullptr);
        break;
      default:
        break;
    }
  }
  return true;
}

// Builds a new test on each call, which under "-2" or "-3" reads the whole chooser again. Loops
// should keep one LotAccountTest, as the grouped rows do.
bool HManualLotsScreen::MatchesAccount(const std::string& acctId) const {
  return LotAccountTest(m_accounts)(acctId);
}

bool HManualLotsScreen::GetFixedGroupType(const std::string& transId, int& groupType) {
  // The class qualifier is needed; without it the method would call itself.
  return HFixedGroupTypeSource::GetFixedGroupType(transId, groupType);
}

// Checks the account's transactions one by one and stops at the first with a fixed group type. The
// type itself is discarded, and an account without transactions gives false.
bool HManualLotsScreen::AccountHasFixedGroups(const std::string& acctId) {
  DBQueryResult ids;
  HTransDAO store;
  store.GetAccountTransIds(acctId, ids);
  int type = 0;
  for (const HRow& row : ids)
    if (!row.empty() && GetFixedGroupType(row[0], type)) return true;
  return false;
}

// The same walk as for fixed groups, but asking whether a transaction is locked.
bool HManualLotsScreen::AccountHasLockedTransactions(const std::string& acctId) {
  DBQueryResult ids;
  HTransDAO store;
  store.GetAccountTransIds(acctId, ids);
  for (const HRow& row : ids)
    if (!row.empty() && IsTransactionLocked(row[0])) return true;
  return false;
}

int HManualLotsScreen::processPreparePrint(platform::PrintDevice* device) {
  SetOp(kOpPreparePrint);
  // A waiting refresh is carried out first, because the printout copies its rows from the list
  // control and would otherwise show old ones.
  if (IsRefreshAllPending() || IsRefreshPending()) refresh();
  auto* model = device ? dynamic_cast<HViewDataModel*>(device->GetPrintModel()) : nullptr;
  if (model && m_lotList) m_lotList->CopyRows(model->rows);
  // The totals the screen shows under the list, for the printout's last line.
  if (model && m_host) {
    model->texts.clear();
    // The texts are stored by position: quantity, commission, fees, amount. A missing control adds
    // an empty text so that the later ones keep their places.
    for (int id : {ctl::kTotalQuantity, ctl::kTotalCommission, ctl::kTotalFees, ctl::kTotalAmount}) {
      const ITextControl* control = m_host->GetTextControl(id);
      model->texts.push_back(control ? control->GetText() : std::string());
    }
  }
  HManualLotsPrinter printer;
  return printer.PrepareLots(device, m_modeChooser ? m_modeChooser->GetCurSel() : -1);
}

int HManualLotsScreen::processPrint(platform::PrintDevice* device) {
  SetOp(kOpPrint);
  // The lot list prints in landscape only.
  if (!device || device->GetOrientation() != platform::kPrintLandscape) return 0;
  HManualLotsPrinter printer;
  return printer.PrintPage(device, m_modeChooser ? m_modeChooser->GetCurSel() : -1,
                           m_viewChooser ? m_viewChooser->GetCurSel() : -1);
}

int HManualLotsScreen::processDelete(const TransactionSelection* selection) {
  SetOp(kOpDelete);
  // The removal works on its own copy of the view's selection.
  return ProcessDeleteSelection(selection);
}

// Prepares the page for a data set: it renews the next group id and drops the chosen symbol on
// each call, then loads the groupings once per data set.
void HManualLotsScreen::ReloadForNewData() {
  HGroupDAO groups;
  groups.LoadNextId();
  m_symbol.clear();
  m_criteria.m_strSymbol.clear();
  HPageData* data = GetPageData();
  // The record stored under this page's id marks the groupings as dealt with, so a repeated call
  // for the same page data stops here.
  if (data->GetObject(PageIdManualLots)) return;
  // The engine opens the groupings of every new data set itself, and of the
  // client it starts with.
  if (!EngineOpensGroupings()) {
    if (HGroupManager* manager = GetGroupManager()) manager->LoadGroups();
  }
  // The mark is set whether the groups were loaded here or are left to the engine. It comes after
  // loading and carries the data set's name.
  data->SetObject(PageIdManualLots, new HGroupsLoaded(GetPageDataName()));
}
