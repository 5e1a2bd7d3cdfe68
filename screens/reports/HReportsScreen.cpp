/*
 * Builds and prints the tax reports: the Schedule D parts, the ordinary-gain list, the contracts
 * list, wash sales and groups. Control changes arrive through HandleMessage, update the account,
 * mode or period choice, and then rebuild or only mark the affected reports. A marked table is
 * built when its view is chosen or it is prepared for print, so hidden views cost nothing until
 * then. The builders walk the shared tax groups, filter pairs by account, period and the
 * reporting-method map, and write rows and totals to the page controls. The map must be loaded
 * before the form tables are built, and printing needs the prepare step first, because that step
 * fills the print model from those controls.
 */
#include "screens/reports/HReportsScreen.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxFileWriter.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/PrintDevice.h"
#include "screens/HForm6781Printer.h"
#include "screens/HViewDataModel.h"
#include "screens/HWashSummaryPrinter.h"
#include "screens/printouts/HGroupsReportPrinter.h"
#include "screens/printouts/HScheduleDPrinter.h"
#include "screens/framework/ControlIds.h"

const std::string HReportsScreen::kOpRefreshAccounts = "refreshAccounts";
const std::string HReportsScreen::kOpRefreshReportsMap = "refreshReportsMap";
const std::string HReportsScreen::kOpRefreshSchedD = "refreshSchedD";
const std::string HReportsScreen::kOpRefreshM2M = "refreshM2M";
const std::string HReportsScreen::kOpRefreshContracts = "refreshContracts";
const std::string HReportsScreen::kOpRefreshWashSales = "refreshWashSales";
const std::string HReportsScreen::kOpRefreshGrouping = "refreshGrouping";
const std::string HReportsScreen::kOpRefreshGroupDetails = "refreshGroupDetails";
const std::string HReportsScreen::kOpSelChangeAccounts = "processSelChangeAccounts";
const std::string HReportsScreen::kOpSelChangeMode = "processSelChangeMode";
const std::string HReportsScreen::kOpSelChangeRangeType = "processSelChangeRangeType";
const std::string HReportsScreen::kOpSelChangeYear = "processSelChangeYear";
const std::string HReportsScreen::kOpSelChangePeriod = "processSelChangePeriod";
const std::string HReportsScreen::kOpDateTimeChangeFrom = "processDateTimeChangeFrom";
const std::string HReportsScreen::kOpDateTimeChangeTo = "processDateTimeChangeTo";
const std::string HReportsScreen::kOpSelChangeView = "processSelChangeView";
const std::string HReportsScreen::kOpSelChangeGrouped = "processSelChangeGrouped";
const std::string HReportsScreen::kOpCheck = "processCheck";
const std::string HReportsScreen::kOpPrintSchD = "processPrintSchD";
const std::string HReportsScreen::kOpPrintContracts = "processPrintContracts";
const std::string HReportsScreen::kOpPrintWashSales = "processPrintWashSales";
const std::string HReportsScreen::kOpPrintGroupsReport = "processPrintGroupsReport";
const std::string HReportsScreen::kOpPreparePrintSchD = "preparePrintSchD";
const std::string HReportsScreen::kOpPreparePrintM2M = "preparePrintM2M";
const std::string HReportsScreen::kOpPreparePrintContracts = "preparePrintContracts";
const std::string HReportsScreen::kOpPreparePrintWashSales = "preparePrintWashSales";
const std::string HReportsScreen::kOpPreparePrintGroupsReport = "preparePrintGroupsReport";
const std::string HReportsScreen::kOpUpdateReportPref = "processUpdateReportPref";

// RunBuild compares the number of tax group pairs with this limit: 20000 pairs still build
// directly, 20001 go through RunJob with the caption.
std::size_t HReportsScreen::s_jobThreshold = 20000;

namespace {

// These codes are the ones HandleMessage acts on; its range test spans 1 to 41, so a new code
// above 41 also needs that bound raised.
constexpr int kMsgSelChange = 1;
constexpr int kMsgPrint = 6;
constexpr int kMsgCheck = 12;
constexpr int kMsgPreparePrint = 15;
constexpr int kMsgUpdateReportPref = 41;

// The groups list's cells that find a pair: its id (the key) and its symbol.
constexpr std::size_t kGroupsSymbolCell = 10;

const char* const kBuildCaption = "Building the report...";
// The selector keys sit in the same first cell as the account ids. They must stay zero or below,
// because refreshReportsMap drops rows whose key is not a positive number and would otherwise look
// up preferences for them.
const char* const kSelectorAll = "-1";
const char* const kSelectorTaxable = "-2";
const char* const kSelectorNonTaxable = "-3";

bool IsSelectorKey(const std::string& key) {
  return key == kSelectorAll || key == kSelectorTaxable || key == kSelectorNonTaxable;
}

// The post-May-5 window of 2003.
const HDateTime& WindowFrom() {
  // Both ends of the window count as inside: callers compare with >= here and <= at the end, which
  // is why WindowTo runs to the last second of December 31.
  static const HDateTime value(2003, 5, 6, 0, 0, 0);
  return value;
}
const HDateTime& WindowTo() {
  static const HDateTime value(2003, 12, 31, 23, 59, 59);
  return value;
}

// Every total shown or printed by the tax-form builders is formatted here, so the screen precision
// applies to all of them alike.
std::string Amount(double value) { return FormatAmount(value, g_nScreensPrecision, false); }
// The decimals Amount shows.
int ShownDecimals() { return g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6; }

// Converts to the IControl base before dropping the type. Controls of different classes can hold
// that base at different offsets, so comparing their own addresses with a message argument could
// fail for the same control.
const void* Address(const IControl* control) { return control; }

// Whether the group type, or the way the pair was closed, keeps it off every
// tax form: open remainders, journal-outs, corporate-action groups, automatic
// pairs closed by a journal-out reminder, and option groups closed by
// exercise or assignment (the premium goes into the stock trade).
bool IsOffEveryForm(const HTaxGroupPair& pair) {
  // Reads m_Close without a test, so the caller must have made sure that the pair has a closing
  // transaction; PassesCommon does so just before calling.
  const int type = pair.m_GroupType;
  if (type == GroupTypeOpenOnly || type == GroupTypeQMManagedJournalOut || type == GroupTypeQMManagedCA) return true;
  const int action = pair.m_Close->m_ActionType;
  if (type == GroupTypeAuto && action == TransActionJournalOutRemind) return true;
  // The range test covers the exercise and assignment actions as one block, so it relies on their
  // enum values being contiguous and in this order.
  if (type == GroupTypeQMManagedOption && action >= TransActionExerciseCall && action <= TransActionAssignPut)
    return true;
  return false;
}

// The security type of each symbol, looked up once per build.
class SymbolTypes {
 public:
  // A builder creates one of these on its stack, so types remembered in one build never carry over
  // into the next, where a symbol's type may have changed.
  SymbolTypes() : m_cache(HSymbolCache::Instance(false)) {}
  int Of(const std::string& symbol) {
    auto it = m_types.find(symbol);
    if (it != m_types.end()) return it->second;
    // Without a symbol cache the type is -1. That value is remembered as well, so an unresolved
    // symbol is not looked up again for each of its pairs.
    const int type = m_cache ? m_cache->GetSymbolType(symbol) : -1;
    m_types.emplace(symbol, type);
    return type;
  }

 private:
  HSymbolCache* m_cache;
  std::unordered_map<std::string, int> m_types;
};

// A row of a lot that carries a disallowed wash-sale loss shows, in both of
// its acquisition columns, the date acquired that the tax files report: the
// tacked date its term is measured from. Rows from index first on.
void ShowTackedDates(HTable* table, std::size_t first) {
  // Taking a start index lets the caller restrict the change to the rows one pair has just
  // appended, leaving rows of earlier pairs with their own dates.
  if (!table) return;
  for (std::size_t i = first; i < table->size(); ++i) {
    HRow& row = (*table)[i];
    // Rows with fewer than four cells or an empty second acquisition column have no acquisition
    // date to replace.
    if (row.size() < 4 || row[3].empty()) continue;
    // The tax date is worked out from the row itself, so it must be taken before either column is
    // overwritten.
    const std::string date = DateAcquiredForTax(row);
    row[2] = date;
    row[3] = date;
  }
}

}  // namespace

// Starts on the whole of 2003 by year and period, not by date range. The account filter matches
// everything, which is the answer used as long as the chooser has no readable selection.
HReportsScreen::HReportsScreen() : HPage(PageIdReports, "Reports Screen") {
  m_periodFilter.SetPeriod(PeriodTypeAll);
  m_periodFilter.SetYear(2003);
  m_periodFilter.SetDateRangeMode(false);
  m_accountFilter.matchAll = true;
}

HReportsScreen::~HReportsScreen() { m_reportsMap.clear(); }

// Looks the controls up once and keeps the pointers. With a null host the earlier pointers stay as
// they were, while the full refresh is still requested.
void HReportsScreen::attach(IPageHost* host) {
  m_host = host;
  if (host) {
    m_accountsList = host->GetDataControl(ctl::kAccountChooser);
    m_modeList = host->GetDataControl(ctl::kModeChooser);
    m_rangeTypeList = host->GetDataControl(ctl::kRangeTypeChooser);
    m_yearList = host->GetDataControl(ctl::kYearChooser);
    m_periodList = host->GetDataControl(ctl::kPeriodChooser);
    m_viewList = host->GetDataControl(ctl::kViewChooser);
    m_groupDetailsList = host->GetListControl(ctl::kGroupDetailsList);
    m_groupsList = host->GetListControl(ctl::kGroupsList);
    m_partIList = host->GetListControl(ctl::kPartIList);
    m_partIIList = host->GetListControl(ctl::kPartIIList);
    m_partIIIList = host->GetListControl(ctl::kPartIIIList);
    m_washSaleList = host->GetListControl(ctl::kWashSaleList);
    m_form6781List = host->GetListControl(ctl::kForm6781List);
    m_form4797List = host->GetListControl(ctl::kForm4797List);
    m_fromDate = host->GetDateControl(ctl::kFromDate);
    m_toDate = host->GetDateControl(ctl::kToDate);
  }
  requestRefreshAll();
}

// ---------------------------------------------------------------------------
// Messages

int HReportsScreen::HandleMessage(int code, std::intptr_t arg) {
  // Codes outside the range, and codes inside it without a case below, are ignored with 0.
  if (code < 1 || code > 41) return 0;
  switch (code) {
    case kMsgSelChange:
      // The argument changes meaning with the code: a control address here, a print device for the
      // two print messages, and a list item number for a check.
      return processSelChange(arg);
    case kMsgPrint:
      return processPrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case kMsgCheck:
      return processCheck(static_cast<int>(arg));
    case kMsgPreparePrint:
      return processPreparePrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case kMsgUpdateReportPref:
      return processUpdateReportPref();
    default:
      return 0;
  }
}

int HReportsScreen::processSelChange(std::intptr_t arg) {
  SetOp(kOpSelChange);
  const void* changed = reinterpret_cast<const void*>(arg);
  // A control the host did not supply is held as null, so a null argument would match the first
  // missing control and start its handler. It is turned away before the comparisons.
  if (!changed) return 0;
  if (changed == Address(m_groupsList))
    processSelChangeGrouped();
  else if (changed == Address(m_accountsList))
    processSelChangeAccounts();
  else if (changed == Address(m_modeList))
    processSelChangeMode();
  else if (changed == Address(m_rangeTypeList))
    processSelChangeRangeType();
  else if (changed == Address(m_yearList))
    processSelChangeYear();
  else if (changed == Address(m_periodList))
    processSelChangePeriod();
  else if (changed == Address(m_fromDate))
    processDateTimeChange(kOpDateTimeChangeFrom);
  else if (changed == Address(m_toDate))
    processDateTimeChange(kOpDateTimeChangeTo);
  else if (changed == Address(m_viewList))
    processSelChangeView();
  return 0;
}

// Applies the chosen account to every report. The method map is reloaded first because the form
// builders ask it which pairs to show; then each report is built if its view is chosen, or marked
// for later. Returns -1 when no usable row is selected.
int HReportsScreen::processSelChangeAccounts() {
  SetOp(kOpSelChangeAccounts);
  const int item = m_accountsList ? m_accountsList->GetCurSel() : -1;
  if (item < 0) return -1;
  HRow row;
  if (m_accountsList->GetRow(item, row) < 0 || row.empty()) return -1;
  const std::string name = row.size() > 1 ? row[1] : std::string();
  // Choosing the same account again does no work. refresh gets past this test by clearing
  // m_accountSelection beforehand.
  if (name == m_accountSelection) return 0;
  m_accountSelection = name;
  m_accountFilter.matchAll = row[0] == kSelectorAll;
  refreshReportsMap();
  BuildOrMarkGrouping();
  MarkOrBuild(TableScheduleD);
  refreshGroupDetails();
  MarkOrBuild(TableForm4797);
  BuildOrMarkWashSales();
  MarkOrBuild(TableForm6781);
  return 0;
}

int HReportsScreen::processSelChangeMode() {
  SetOp(kOpSelChangeMode);
  m_displayMode = m_modeList ? m_modeList->GetCurSel() : -1;
  // The chooser may report a selection that changed nothing; the refresh is requested only when
  // the report on screen no longer matches the current choices. The period handlers below do the
  // same.
  if (ShownAsBuilt()) return 0;
  m_selectedPair = nullptr;
  requestRefresh();
  return 0;
}

int HReportsScreen::processSelChangeRangeType() {
  SetOp(kOpSelChangeRangeType);
  const int item = m_rangeTypeList ? m_rangeTypeList->GetCurSel() : -1;
  // Entry 0 means an explicit date range, and so does having no selection (-1); any later entry
  // means year and period.
  m_periodFilter.SetDateRangeMode(item <= 0);
  // The flag for the post-May-5 figures depends on the filter, so it is brought up to date on
  // every period change, even when the handler then returns without a refresh.
  ApplyPeriodEnd();
  if (ShownAsBuilt()) return 0;
  m_selectedPair = nullptr;
  requestRefresh();
  return 0;
}

int HReportsScreen::processSelChangeYear() {
  SetOp(kOpSelChangeYear);
  std::string text;
  if (m_yearList) {
    HRow row;
    const int item = m_yearList->GetCurSel();
    // The second cell is preferred as the year text, and a one-cell row falls back to its first
    // cell.
    if (item >= 0 && m_yearList->GetRow(item, row) >= 0) text = row.size() > 1 ? row[1] : row[0];
  }
  m_periodFilter.SetYear(StrToInt(text));
  ApplyPeriodEnd();
  if (ShownAsBuilt()) return 0;
  m_selectedPair = nullptr;
  requestRefresh();
  return 0;
}

int HReportsScreen::processSelChangePeriod() {
  SetOp(kOpSelChangePeriod);
  m_periodFilter.SetPeriod(m_periodList ? m_periodList->GetCurSel() : -1);
  ApplyPeriodEnd();
  if (ShownAsBuilt()) return 0;
  m_selectedPair = nullptr;
  requestRefresh();
  return 0;
}

// Reads both pickers whichever of them changed, so the filter never combines a new start with an
// outdated end. The op argument serves only to name the running operation.
int HReportsScreen::processDateTimeChange(const std::string& op) {
  SetOp(op);
  auto read = [](const HDateControl* picker, int& year, int& month, int& day) {
    // A picker that is missing or holds no valid date passes -1 for year, month and day to the
    // filter.
    year = month = day = -1;
    COleDateTime value;
    if (picker && picker->GetTime(value) && value.IsValid()) {
      year = value.GetYear();
      month = value.GetMonth();
      day = value.GetDay();
    }
  };
  int year, month, day;
  read(m_fromDate, year, month, day);
  m_periodFilter.SetFrom(year, month, day);
  read(m_toDate, year, month, day);
  // The end runs to the last second of the chosen day, so that trades closed during that day still
  // fall within the range.
  m_periodFilter.SetTo(year, month, day, 23, 59, 59);
  ApplyPeriodEnd();
  if (ShownAsBuilt()) return 0;
  m_selectedPair = nullptr;
  requestRefresh();
  return 0;
}

// Records the choices a build was made with. ShownAsBuilt compares against them later, so this
// must be called whenever the shown report is rebuilt for new choices.
void HReportsScreen::KeepBuiltSelection() {
  m_builtSelection.kept = true;
  m_builtSelection.mode = m_displayMode;
  m_builtSelection.symbol = GetQuillmarkApp()->selectedSymbol;
  m_builtSelection.period = m_periodFilter;
}

// Tells whether a rebuild would give the same report: one was recorded, no refresh is waiting, the
// shown report is not stale, and mode and period are equal. The symbol counts only in by-symbol
// mode, so picking another symbol in any other mode leaves the report valid.
bool HReportsScreen::ShownAsBuilt() const {
  const HPeriodFilter& built = m_builtSelection.period;
  return m_builtSelection.kept && !IsRefreshPending() && !IsRefreshAllPending() && !ShownReportStale() &&
         m_builtSelection.mode == m_displayMode &&
         (m_displayMode != ModeTypeBySymbol || m_builtSelection.symbol == GetQuillmarkApp()->selectedSymbol) &&
         built.dateRangeMode == m_periodFilter.dateRangeMode &&
         built.year == m_periodFilter.year && built.fromMonth == m_periodFilter.fromMonth &&
         built.toMonth == m_periodFilter.toMonth && built.fromDate == m_periodFilter.fromDate &&
         built.toDate == m_periodFilter.toDate;
}

bool HReportsScreen::ShownReportStale() const {
  switch (m_viewList ? m_viewList->GetCurSel() : -1) {
    case ReportsViewTypeWashSales: return m_washStale;
    case ReportsViewTypeGroups: return m_groupingStale;
    default: {
      const FormTable table = ShownTable();
      // kFormTables stands for no table and would index past the end of m_stale, hence the bound
      // test.
      return table < kFormTables && m_stale[table];
    }
  }
}

// Builds the report of a newly chosen view, or of the same view if it went stale. On an active
// page this happens at once even if a refresh is waiting.
int HReportsScreen::processSelChangeView() {
  SetOp(kOpSelChangeView);
  const int view = m_viewList ? m_viewList->GetCurSel() : -1;
  const bool pending = IsRefreshPending() || IsRefreshAllPending();
  // The chooser tells of every selection, also of one that changed nothing.
  if (view == m_builtView && !pending && !ShownReportStale()) return 0;
  // Hidden, with a refresh waiting: that refresh builds the chosen view's
  // report once the page is shown.
  if (!IsActive() && pending) return 0;
  // Recorded before the build so that a repeated notice for this view is recognised as changing
  // nothing.
  m_builtView = view;
  KeepBuiltSelection();
  switch (view) {
    case ReportsViewTypeIRSSchD:
    case ReportsViewTypeSchD:
    case ReportsViewTypeTaxSchD: refreshSchedD(); break;
    case ReportsViewTypeMtoM: refreshM2M(); break;
    case ReportsViewType1256: refreshContracts(); break;
    case ReportsViewTypeWashSales: refreshWashSales(); break;
    case ReportsViewTypeGroups: refreshGrouping(); break;
    default: break;
  }
  return 0;
}

// Takes a tick in the groups list over into the grouping's choices. The list row supplies only the
// id and symbol; the pair itself is looked up again in the current groups, and -1 is returned if
// it is no longer there.
int HReportsScreen::processCheck(int item) {
  SetOp(kOpCheck);
  // Setting check marks while the list is being filled also sends check messages, which are not
  // choices of the user and must not be stored.
  if (m_groupsListFilling) return 0;
  if (!m_groupsList) return -1;
  HRow row;
  if (m_groupsList->GetRow(item, row) < 0 || row.empty()) return -1;
  const std::int64_t id = StrToInt64(row[0]);
  if (id < 0) return -1;  // a "Wash Adj." line or another line that is no pair
  // The id is not enough for the lookup, which takes symbol and id together. A row too short to
  // have the symbol cell searches with an empty symbol.
  const std::string symbol = row.size() > kGroupsSymbolCell ? row[kGroupsSymbolCell] : std::string();
  const bool checked = m_groupsList->GetCheck(item);
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return -1;
  auto it = groups->FindBySymbolAndId(symbol, id);
  if (it == groups->end() || !it->second) return -1;
  // The grouping keeps the choice through every later regroup.
  manager->Exclusions().Set(*it->second, checked);
  // A refresh is requested instead of rebuilding one list, because the tax-form builders skip
  // pairs by m_Included and their totals depend on the choice too.
  requestRefresh();
  return 0;
}

// Changed preferences decide which security types each form reports, so the map is reloaded before
// the three form tables are marked or rebuilt.
int HReportsScreen::processUpdateReportPref() {
  SetOp(kOpUpdateReportPref);
  refreshReportsMap();
  RebuildFormTables();
  return 0;
}

// ---------------------------------------------------------------------------
// Refresh

void HReportsScreen::refresh() {
  BeginRefresh();
  m_selectedPair = nullptr;
  // Forgetting the last account name makes processSelChangeAccounts run in full although the
  // selection has not changed.
  m_accountSelection.clear();
  processSelChangeAccounts();
  // The chosen view's report is built now (or marked for its build).
  m_builtView = m_viewList ? m_viewList->GetCurSel() : -1;
  KeepBuiltSelection();
  // The methods called above each set their own operation name, so this one is set again before
  // the refresh ends.
  SetOp(kOpRefresh);
  EndRefresh();
}

// Reloads the accounts, runs refresh, and then builds only what refresh did not reach. If the
// chooser has no selection, for instance, processSelChangeAccounts returns early, the counters
// stay equal, and the map and reports are handled here instead.
void HReportsScreen::refreshAll() {
  BeginRefreshAll();
  refreshAccounts();
  // The build counters are copied before refresh so that comparing them afterwards shows which
  // parts it built. A changed counter or a set stale mark means the part is already dealt with.
  const int mapBuilds = m_mapBuildCount;
  int builds[kFormTables];
  std::copy(std::begin(m_buildCount), std::end(m_buildCount), builds);
  const int groupingBuilds = m_groupingBuildCount;
  const int washBuilds = m_washBuildCount;
  refresh();
  SetOp(kOpRefreshAll);
  // The map comes before the form tables marked or built at the end, which would otherwise filter
  // by outdated preferences.
  if (m_mapBuildCount == mapBuilds) refreshReportsMap();
  if (m_groupingBuildCount == groupingBuilds && !m_groupingStale) BuildOrMarkGrouping();
  refreshGroupDetails();
  if (m_washBuildCount == washBuilds && !m_washStale) BuildOrMarkWashSales();
  // The tables refresh built already stay as they are.
  for (int t = 0; t < kFormTables; ++t)
    if (m_buildCount[t] == builds[t] && !m_stale[t]) MarkOrBuild(static_cast<FormTable>(t));
  SetOp(kOpRefreshAll);
  EndRefreshAll();
  if (m_host) m_host->RestoreSelections();
}

void HReportsScreen::RebuildFormTables() {
  MarkOrBuild(TableScheduleD);
  MarkOrBuild(TableForm4797);
  MarkOrBuild(TableForm6781);
}

// Maps the chosen view to the form table behind it. kFormTables means that the view shows none of
// them; a missing selection counts as Schedule D, the same default processPreparePrint uses.
HReportsScreen::FormTable HReportsScreen::ShownTable() const {
  switch (m_viewList ? m_viewList->GetCurSel() : -1) {
    case ReportsViewTypeMtoM: return TableForm4797;
    case ReportsViewType1256: return TableForm6781;
    case ReportsViewTypeWashSales:
    case ReportsViewTypeGroups: return kFormTables;
    default: return TableScheduleD;
  }
}

void HReportsScreen::MarkOrBuild(FormTable table) {
  // The mark is set first because BuildIfStale refuses a table that is not stale. For a hidden
  // table it simply stays set until the view is chosen or printed.
  m_stale[table] = true;
  if (table == ShownTable()) BuildIfStale(table);
}

// Returns whether a builder was started. The builder clears the stale mark itself, so a second
// call without a new mark does nothing.
bool HReportsScreen::BuildIfStale(FormTable table) {
  if (table < 0 || table >= kFormTables || !m_stale[table]) return false;
  switch (table) {
    case TableScheduleD: refreshSchedD(); break;
    case TableForm4797: refreshM2M(); break;
    case TableForm6781: refreshContracts(); break;
    default: break;
  }
  return true;
}

// Fills the account chooser. Other methods rely on the cell order: the key first, the name second
// and the tax flag third.
void HReportsScreen::refreshAccounts() {
  SetOp(kOpRefreshAccounts);
  if (!m_accountsList) return;
  AccountsTable accounts;
  HTable rows;
  // The combined entries are left out when accounts report in several currencies, since their
  // amounts could not be added into one total.
  if (!accounts.HasSeveralReportCurrencies()) {
    rows.push_back({kSelectorAll, "All"});
    rows.push_back({kSelectorTaxable, "All Taxable"});
    rows.push_back({kSelectorNonTaxable, "All Non-Taxable"});
  }
  DBQueryResult result;
  if (accounts.GetAccounts(result, std::string()))
    for (const HRow& row : result) rows.push_back(row);
  m_accountsList->SetData(rows);
}

// Loads, for each account id, the security types reported under each of the three methods. The
// builders then answer per pair from memory through ReportedWith instead of asking the preference
// table.
void HReportsScreen::refreshReportsMap() {
  SetOp(kOpRefreshReportsMap);
  // Counted even when the method returns early below, so refreshAll sees the map as handled and
  // does not try again.
  ++m_mapBuildCount;
  m_reportsMap.clear();
  if (!m_accountsList) return;
  AcctRptPrefTable* prefs = AcctRptPrefTable::Instance();
  if (!prefs) return;
  HRow row;
  for (int i = 0; m_accountsList->GetRowAt(i, row); ++i) {
    // Skips the selector rows, whose keys are negative, and a second row of an id already loaded.
    if (row.empty() || StrToInt(row[0]) <= 0 || m_reportsMap.count(row[0])) continue;
    std::map<int, std::set<int>> methods;
    for (int method : {ReportMethodScheduleD, ReportMethodMtoM, ReportMethodContracts})
      prefs->GetReportedTypes(row[0], method, methods[method]);
    // A method without any reported types still gets an entry with an empty set, which
    // ReportedWith answers with false.
    m_reportsMap.emplace(row[0], std::move(methods));
  }
}

// ---------------------------------------------------------------------------
// Tests of the builders

bool HReportsScreen::IsAccountSelected(const std::string& acctId) const {
  // With no readable selection the answer falls back to the filter's matchAll, the same for every
  // account.
  const int item = m_accountsList ? m_accountsList->GetCurSel() : -1;
  if (item < 0) return m_accountFilter.matchAll;
  HRow chosen;
  if (m_accountsList->GetRow(item, chosen) < 0 || chosen.empty()) return m_accountFilter.matchAll;
  const std::string& key = chosen[0];
  if (key == kSelectorAll) return true;
  if (key == kSelectorTaxable || key == kSelectorNonTaxable) {
    HRow row;
    for (int i = 0; i < m_accountsList->GetCount(); ++i) {
      if (m_accountsList->GetRow(i, row) < 0 || row.empty() || row[0] != acctId) continue;
      // The flag is 1 for taxable and 0 for non-taxable. A row without that cell yields -1 and
      // belongs to neither group.
      const int tax = row.size() > 2 ? StrToInt(row[2]) : -1;
      return key == kSelectorTaxable ? tax == 1 : tax == 0;
    }
    return false;
  }
  return acctId == key;
}

// Resolves the chooser to a set of ids once per build. It follows the same rules as
// IsAccountSelected, which scans the list on each call and would be slow for every pair, so the
// two must be changed together.
HReportsScreen::AccountChoice HReportsScreen::ReadAccountChoice() const {
  AccountChoice choice;
  const int item = m_accountsList ? m_accountsList->GetCurSel() : -1;
  HRow chosen;
  if (item < 0 || m_accountsList->GetRow(item, chosen) < 0 || chosen.empty()) {
    choice.all = m_accountFilter.matchAll;
    return choice;
  }
  if (chosen[0] == kSelectorAll) {
    choice.all = true;
  } else if (chosen[0] == kSelectorTaxable || chosen[0] == kSelectorNonTaxable) {
    const int wanted = chosen[0] == kSelectorTaxable ? 1 : 0;
    std::set<std::string> seen;
    HRow row;
    for (int i = 0; i < m_accountsList->GetCount(); ++i) {
      if (m_accountsList->GetRow(i, row) < 0 || row.empty() || IsSelectorKey(row[0])) continue;
      // The first row of an id decides, as in IsAccountSelected.
      if (!seen.insert(row[0]).second) continue;
      // The id is noted as seen before its flag is tested, so a later row of the same id cannot
      // add it when the first row did not match.
      if ((row.size() > 2 ? StrToInt(row[2]) : -1) == wanted) choice.ids.insert(row[0]);
    }
  } else {
    choice.ids.insert(chosen[0]);
  }
  return choice;
}

// Reads the choices from the controls and the application once, before the loop, so that all pairs
// of a build are tested against the same account, mode, view and symbol.
HReportsScreen::BuildScope HReportsScreen::ReadScope() const {
  BuildScope scope;
  scope.accounts = ReadAccountChoice();
  scope.mode = m_displayMode;
  scope.kind = m_viewList ? m_viewList->GetCurSel() : -1;
  scope.symbol = GetQuillmarkApp()->selectedSymbol;
  return scope;
}

// Keeps pairs to the security type of the mode, judged by the opening transaction. A pair without
// one is kept, and modes not listed here, by-symbol among them, exclude nothing.
bool HReportsScreen::IsExcludedByMode(const HTaxGroupPair* pair) const {
  if (!pair || !pair->m_Open) return false;
  const int t = pair->m_Open->m_SymType;
  switch (m_displayMode) {
    case ModeTypeAllStocks: return t != SecurityTypeStock;
    case ModeTypeAllOptions: return t != SecurityTypeCall && t != SecurityTypePut;
    case ModeTypeAllIndex: return t != SecurityTypeCallIndexOption && t != SecurityTypePutIndexOption;
    case ModeTypeAllETF: return t != SecurityTypeETF;
    case ModeTypeAllMutualFund: return t != SecurityTypeMutualFund;
    case ModeTypeAllBond: return t != SecurityTypeBond;
    case ModeTypeAllStocksFutures: return t != SecurityTypeStockFuture;
    case ModeTypeAllNonStockFuture: return t != SecurityTypeNonStockFuture;
    case ModeTypeAllFOREX: return t != SecurityTypeForCurContract;
    case ModeTypeAllCash: return t != SecurityTypeCash;
    default: return false;
  }
}

// An account or method absent from the map means not reported, so nothing of that account appears
// on the form until refreshReportsMap has loaded it.
bool HReportsScreen::ReportedWith(int method, int symbolType, const std::string& acctId) const {
  auto account = m_reportsMap.find(acctId);
  if (account == m_reportsMap.end()) return false;
  auto types = account->second.find(method);
  if (types == account->second.end()) return false;
  return types->second.count(symbolType) != 0;
}

bool HReportsScreen::IsReportedWithMethod(int method, const std::string& symbol, const std::string& acctId) const {
  HSymbolCache* cache = HSymbolCache::Instance(false);
  const int type = cache ? cache->GetSymbolType(symbol) : -1;
  return ReportedWith(method, type, acctId);
}

bool HReportsScreen::PassesCommon(const HTaxGroupPair& pair, const BuildScope& scope) const {
  // The closing transaction must be tested first, as IsOffEveryForm and the account test below
  // both read it.
  if (!pair.m_Close || IsOffEveryForm(pair)) return false;
  if (!scope.accounts.Has(pair.m_Close->m_strAcctId)) return false;
  if (scope.mode == ModeTypeBySymbol && pair.m_Equity != scope.symbol) return false;
  return true;
}

// True when the mode is by symbol and the one selected account does not report that symbol's type
// with this method; the form is then shown as zeros without walking the groups. With no symbol, or
// a selector instead of a single account, the answer is false and the pairs are tested one by one.
bool HReportsScreen::BySymbolNotReported(int method) const {
  if (m_displayMode != ModeTypeBySymbol) return false;
  const CQuillmarkApp* app = GetQuillmarkApp();
  const std::string& symbol = app->selectedSymbol;
  std::string account = app->selectedAccountId;
  if (IsSelectorKey(account)) account.clear();
  return !symbol.empty() && !account.empty() && !IsReportedWithMethod(method, symbol, account);
}

// The job holds references to the caller's tables and totals, and the callers read them straight
// after this returns, so the build has to be finished by then on both paths.
void HReportsScreen::RunBuild(const HTaxGroup& groups, const std::function<void()>& build) {
  if (groups.size() > s_jobThreshold)
    RunJob(kBuildCaption, [&build] {
      build();
      return true;
    });
  else
    build();
}

// Does nothing without a host or when the page lacks the control, so builders can write all their
// totals unconditionally.
void HReportsScreen::SetText(int id, const std::string& text) const {
  if (ITextControl* control = m_host ? m_host->GetTextControl(id) : nullptr) control->SetText(text);
}

std::string HReportsScreen::GetText(int id) const {
  const ITextControl* control = m_host ? m_host->GetTextControl(id) : nullptr;
  return control ? control->GetText() : std::string();
}

// ---------------------------------------------------------------------------
// The tax-form tables

void HReportsScreen::refreshSchedD() {
  SetOp(kOpRefreshSchedD);
  SymbolTypes types;
  m_stale[TableScheduleD] = false;
  ++m_buildCount[TableScheduleD];
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  // Cleared before the early return below, so that a symbol not reported here leaves empty lists
  // above its zero totals.
  for (HDataListControl* list : {m_partIList, m_partIIList, m_partIIIList})
    if (list) list->Clear();
  // Row 0 is a filler so that the index equals the class number used by HReportTotals. Within a
  // row the order is gain, cost, sales.
  static const int kFields[4][3] = {{0, 0, 0},
                                    {ctl::kShortTermGainTotal, ctl::kShortTermCostTotal, ctl::kShortTermSalesTotal},
                                    {ctl::kLongTermGainTotal, ctl::kLongTermCostTotal, ctl::kLongTermSalesTotal},
                                    {ctl::kVeryLongTermGainTotal, ctl::kVeryLongTermCostTotal,
                                     ctl::kVeryLongTermSalesTotal}};
  static const int kPostMay5Fields[4] = {0, ctl::kShortTermPostMay5Total, ctl::kLongTermPostMay5Total,
                                         ctl::kVeryLongTermPostMay5Total};
  if (BySymbolNotReported(ReportMethodScheduleD)) {
    for (int c = 1; c <= 3; ++c) {
      // The stored figures are zeroed along with the texts because preparePrintSchD adds them up
      // for the printed long-term totals.
      m_schedGain[c] = m_schedCost[c] = m_schedSales[c] = m_schedPostMay5[c] = 0.0;
      for (int f : kFields[c]) SetText(f, Amount(0.0));
      SetText(kPostMay5Fields[c], Amount(0.0));
    }
    return;
  }
  m_printable = true;
  const BuildScope scope = ReadScope();
  HTable t1, t2, t3;
  HReportTotals totals(&t1, &t2, &t3);
  totals.m_nDecimals = g_nScreensPrecision;
  totals.m_nRoundPrecision = g_nDefaultPrecision;
  RunBuild(*groups, [&] {
    // For a view outside the three Schedule D kinds the loop is skipped, leaving empty lists and
    // zero totals.
    if (scope.kind < ReportsViewTypeIRSSchD || scope.kind > ReportsViewTypeTaxSchD) return;
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || !PassesCommon(*pair, scope)) continue;
      const HTranItem& close = *pair->m_Close;
      if (!ReportedWith(ReportMethodScheduleD, types.Of(pair->m_Equity), close.m_strAcctId)) continue;
      if (!m_periodFilter.Accepts(&close, true) || !pair->m_Included || IsExcludedByMode(pair)) continue;
      // Table sizes before the pair's rows are added. If t1 holds 12 rows and the pair adds two,
      // ShowTackedDates starts at index 12 and changes just those two.
      const std::size_t before[3] = {t1.size(), t2.size(), t3.size()};
      switch (scope.kind) {
        case ReportsViewTypeIRSSchD: HGainLossLines::BuildSummary(totals, *pair); break;
        case ReportsViewTypeSchD: HGainLossLines::BuildDetail(totals, *pair); break;
        default: HGainLossLines::BuildByWashEvent(totals, *pair); break;
      }
      // Sub-groups on the basis mark a lot that carries a disallowed loss; other pairs keep the
      // acquisition dates the line builder wrote.
      if (!pair->m_BasisSubGroups.empty()) {
        ShowTackedDates(&t1, before[0]);
        ShowTackedDates(&t2, before[1]);
        ShowTackedDates(&t3, before[2]);
      }
    }
  });
  HDataListControl* lists[4] = {nullptr, m_partIList, m_partIIList, m_partIIIList};
  HTable* tables[4] = {nullptr, &t1, &t2, &t3};
  for (int c = 1; c <= 3; ++c) {
    if (lists[c]) {
      lists[c]->SetData(*tables[c]);
      lists[c]->SetFollowRows(totals.m_Links[c]);
    }
    // Kept as numbers as well as texts, so that printing can add classes 2 and 3 before formatting
    // instead of adding already formatted amounts.
    m_schedGain[c] = totals.m_Gain[c];
    m_schedCost[c] = totals.m_Cost[c];
    m_schedSales[c] = totals.m_Sales[c];
    m_schedPostMay5[c] = totals.m_PostMay5Gain[c];
    SetText(kFields[c][0], Amount(totals.m_Gain[c]));
    SetText(kFields[c][1], Amount(totals.m_Cost[c]));
    SetText(kFields[c][2], Amount(totals.m_Sales[c]));
    SetText(kPostMay5Fields[c], Amount(totals.m_PostMay5Gain[c]));
  }
}

// Builds the ordinary-gain list in the same way as refreshSchedD, but with a single table.
// IsExcludedByMode is not asked here or in refreshContracts, so a mode such as all stocks does not
// narrow these two forms; the by-symbol test in PassesCommon still applies.
void HReportsScreen::refreshM2M() {
  SetOp(kOpRefreshM2M);
  SymbolTypes types;
  m_stale[TableForm4797] = false;
  ++m_buildCount[TableForm4797];
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  if (m_form4797List) m_form4797List->Clear();
  if (BySymbolNotReported(ReportMethodMtoM)) {
    for (int f : {ctl::kMtoMCostTotal, ctl::kMtoMSalesTotal, ctl::kMtoMGainTotal, ctl::kMtoMPostMay5Total})
      SetText(f, Amount(0.0));
    return;
  }
  m_printable = true;
  const BuildScope scope = ReadScope();
  HTable table;
  // With only one table, its rows and totals fall under class 1, the index read after the build.
  HReportTotals totals(&table);
  totals.m_nDecimals = g_nScreensPrecision;
  totals.m_nRoundPrecision = g_nDefaultPrecision;
  RunBuild(*groups, [&] {
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || !PassesCommon(*pair, scope)) continue;
      const HTranItem& close = *pair->m_Close;
      if (!m_periodFilter.Accepts(&close, true)) continue;
      if (!ReportedWith(ReportMethodMtoM, types.Of(pair->m_Equity), close.m_strAcctId) || !pair->m_Included)
        continue;
      HGainLossLines::BuildOrdinary(totals, *pair);
    }
  });
  if (m_form4797List) {
    m_form4797List->SetData(table);
    m_form4797List->SetFollowRows(totals.m_Links[1]);
  }
  SetText(ctl::kMtoMCostTotal, Amount(totals.m_Cost[1]));
  SetText(ctl::kMtoMSalesTotal, Amount(totals.m_Sales[1]));
  SetText(ctl::kMtoMGainTotal, Amount(totals.m_Gain[1]));
  SetText(ctl::kMtoMPostMay5Total, Amount(totals.m_PostMay5Gain[1]));
}

// Sums the gains of contract pairs per account and splits each sum 40 % short term and 60 % long
// term. Unlike the other forms it shows one row per account, not one per pair.
void HReportsScreen::refreshContracts() {
  SetOp(kOpRefreshContracts);
  SymbolTypes types;
  m_stale[TableForm6781] = false;
  ++m_buildCount[TableForm6781];
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return;
  if (m_form6781List) m_form6781List->Clear();
  m_printable = true;
  // The order must match the shown array further down: gain, 40 % and 60 % parts for the whole
  // period, then the same three for the post-May-5 window.
  static const int kFields[6] = {ctl::kContractsGainTotal,     ctl::kContractsShortTotal,
                                 ctl::kContractsLongTotal,     ctl::kContractsGainPostMay5,
                                 ctl::kContractsShortPostMay5, ctl::kContractsLongPostMay5};
  if (BySymbolNotReported(ReportMethodContracts)) {
    for (int f : kFields) SetText(f, Amount(0.0));
    return;
  }
  const BuildScope scope = ReadScope();
  // Per account name: the gain and the post-May-5 gain.
  std::map<std::string, std::pair<double, double>> accounts;
  RunBuild(*groups, [&] {
    for (const auto& entry : *groups) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || !PassesCommon(*pair, scope)) continue;
      const HTranItem& close = *pair->m_Close;
      if (!ReportedWith(ReportMethodContracts, types.Of(pair->m_Equity), close.m_strAcctId)) continue;
      if (!m_periodFilter.Accepts(&close, true) || !pair->m_Included || pair->m_Quantity == 0.0) continue;
      const HTranItem* acquired = pair->GetBuyItem();
      const HTranItem* disposed = pair->GetSellItem();
      // The gain needs both sides, so a pair lacking its buy or sell item is left out of the sums.
      if (!acquired || !disposed) continue;
      // The pair's gain as the other tax reports give it.
      const double gain = HReportTotals::RoundLine(CalcTranItemAmount(disposed, false),
                                                   CalcTranItemAmount(acquired, false),
                                                   HReportTotals::LineDecimalsFor(g_nScreensPrecision))
                              .gain;
      const HDateTime closed(close.m_TradeDate);
      // The post-May-5 figure is part of the gain, not an addition to it. A contract closed on May
      // 6, 2003 counts in both sums, one closed on May 5 only in the first.
      const double postMay5 = closed >= WindowFrom() && closed <= WindowTo() ? gain : 0.0;
      // Rows are keyed by the account name on the buying side, so accounts that share a name are
      // added into one row.
      auto& sums = accounts[acquired->m_Account];
      sums.first += gain;
      sums.second += postMay5;
    }
  });
  // Each figure as it is shown; the 60 % part is the gain less the 40 % part,
  // so the two parts add up to the gain; the totals add the figures shown.
  const int d = ShownDecimals();
  double total[6] = {0, 0, 0, 0, 0, 0};
  HTable table;
  for (const auto& [name, sums] : accounts) {
    const double g = RoundTo(sums.first, d);
    const double p = RoundTo(sums.second, d);
    // With two decimals, a gain of 100.01 gives 40.004, shown as 40.00, and the rest of 60.01 goes
    // to the long-term part, so the two add up to 100.01 again.
    const double g40 = RoundTo(g * 0.4, d), g60 = RoundTo(g - g40, d);
    const double p40 = RoundTo(p * 0.4, d), p60 = RoundTo(p - p40, d);
    const double shown[6] = {g, g40, g60, p, p40, p60};
    // Rounding after each addition keeps small binary errors from building up over many accounts
    // and showing in the last decimal.
    for (int i = 0; i < 6; ++i) total[i] = RoundTo(total[i] + shown[i], d);
    // The row sets each figure beside its post-May-5 counterpart, an order different from that of
    // shown and kFields.
    table.push_back({name, name, Amount(g), Amount(p), Amount(g40), Amount(p40), Amount(g60), Amount(p60)});
  }
  if (m_form6781List) m_form6781List->SetData(table);
  for (int i = 0; i < 6; ++i) SetText(kFields[i], Amount(total[i]));
}

// ---------------------------------------------------------------------------
// Printing

int HReportsScreen::processPreparePrint(platform::PrintDevice* device) {
  // Sends the device to the prepare method of the chosen view, which fills its print model;
  // processPrint later picks its printer by the same selection.
  SetOp(kOpPreparePrint);
  switch (m_viewList ? m_viewList->GetCurSel() : -1) {
    case ReportsViewTypeMtoM: return preparePrintM2M(device);
    case ReportsViewType1256: return preparePrintContracts(device);
    case ReportsViewTypeWashSales: return preparePrintWashSales(device);
    case ReportsViewTypeGroups: return preparePrintGroupsReport(device);
    default: return preparePrintSchD(device);
  }
}

// Copies the built lists and totals into the device's print model. Returns 1 without building
// anything when the device is missing or carries another kind of model.
int HReportsScreen::preparePrintSchD(platform::PrintDevice* device) {
  SetOp(kOpPreparePrintSchD);
  auto* model = device ? dynamic_cast<HScheduleDViewModel*>(device->GetPrintModel()) : nullptr;
  if (!model) return 1;
  // With a refresh waiting, the table may be outdated without being marked stale, so it is built
  // regardless. Otherwise it is built only if stale, as can happen when another view is on screen.
  if (IsRefreshAllPending() || IsRefreshPending())
    refreshSchedD();
  else
    BuildIfStale(TableScheduleD);
  SetOp(kOpPreparePrintSchD);
  if (m_partIList) m_partIList->CopyRows(model->shortTermRows);
  if (m_partIIList) m_partIIList->CopyRows(model->longTermRows);
  // Parts II and III both go to the long-term rows, which is why the long-term totals combine
  // classes 2 and 3.
  if (m_partIIIList) m_partIIIList->CopyRows(model->longTermRows);
  // Totals are pushed as sales, cost, gain, and the long-term totals below follow the same order,
  // since the model holds them by position only.
  for (int id : {ctl::kShortTermSalesTotal, ctl::kShortTermCostTotal, ctl::kShortTermGainTotal})
    model->shortTermTotals.push_back(GetText(id));
  // The long-term totals are the build's long and very long term values,
  // added and formatted once.
  model->longTermTotals.push_back(Amount(m_schedSales[2] + m_schedSales[3]));
  model->longTermTotals.push_back(Amount(m_schedCost[2] + m_schedCost[3]));
  model->longTermTotals.push_back(Amount(m_schedGain[2] + m_schedGain[3]));
  // The fourth total is present only with the flag that processPrint passes on to the printer, so
  // the model and the printed columns agree.
  if (m_showPostMay5) {
    model->shortTermTotals.push_back(GetText(ctl::kShortTermPostMay5Total));
    model->longTermTotals.push_back(Amount(m_schedPostMay5[2] + m_schedPostMay5[3]));
  }
  HScheduleDPrinter printer;
  return printer.PreparePrint(device, m_modeList ? m_modeList->GetCurSel() : 0,
                              m_viewList ? m_viewList->GetCurSel() : ReportsViewTypeIRSSchD);
}

int HReportsScreen::preparePrintM2M(platform::PrintDevice* device) {
  SetOp(kOpPreparePrintM2M);
  auto* model = device ? dynamic_cast<HScheduleDViewModel*>(device->GetPrintModel()) : nullptr;
  if (!model) return 1;
  if (IsRefreshAllPending() || IsRefreshPending())
    refreshM2M();
  else
    BuildIfStale(TableForm4797);
  SetOp(kOpPreparePrintM2M);
  // The Schedule D model is reused for this form: its one list goes to the short-term rows, and
  // the long-term side is not filled.
  if (m_form4797List) m_form4797List->CopyRows(model->shortTermRows);
  for (int id : {ctl::kMtoMSalesTotal, ctl::kMtoMCostTotal, ctl::kMtoMGainTotal})
    model->shortTermTotals.push_back(GetText(id));
  if (m_showPostMay5) model->shortTermTotals.push_back(GetText(ctl::kMtoMPostMay5Total));
  HScheduleDPrinter printer;
  return printer.PreparePrint(device, m_modeList ? m_modeList->GetCurSel() : 0, ReportsViewTypeMtoM);
}

int HReportsScreen::preparePrintContracts(platform::PrintDevice* device) {
  SetOp(kOpPreparePrintContracts);
  auto* model = device ? dynamic_cast<HViewDataModel*>(device->GetPrintModel()) : nullptr;
  if (!model) return 1;
  if (IsRefreshAllPending() || IsRefreshPending())
    refreshContracts();
  else
    BuildIfStale(TableForm6781);
  SetOp(kOpPreparePrintContracts);
  // Rows come from the list as shown, so printed amounts have the same rounding as those on
  // screen.
  if (m_form6781List) m_form6781List->CopyRows(model->rows);
  // In the order of the printed amount columns (HForm6781Printer).
  if (m_showPostMay5) {
    for (int id : {ctl::kContractsGainTotal, ctl::kContractsGainPostMay5, ctl::kContractsShortTotal,
                   ctl::kContractsShortPostMay5, ctl::kContractsLongTotal, ctl::kContractsLongPostMay5})
      model->texts.push_back(GetText(id));
  } else {
    for (int id : {ctl::kContractsGainTotal, ctl::kContractsShortTotal, ctl::kContractsLongTotal})
      model->texts.push_back(GetText(id));
  }
  HForm6781Printer printer;
  return printer.PreparePrint(device);
}

// Prints without refreshing or filling the model, so processPreparePrint has to run first for the
// same device and view.
int HReportsScreen::processPrint(platform::PrintDevice* device) {
  SetOp(kOpPrint);
  switch (m_viewList ? m_viewList->GetCurSel() : -1) {
    case ReportsViewType1256: {
      SetOp(kOpPrintContracts);
      HForm6781Printer printer;
      // Must agree with the prepare step, which pushed six totals with the flag set and three
      // without it.
      printer.SetSplitYear(m_showPostMay5);
      return printer.Print(device);
    }
    case ReportsViewTypeWashSales: {
      SetOp(kOpPrintWashSales);
      HWashSummaryPrinter printer;
      return printer.Print(device);
    }
    case ReportsViewTypeGroups: {
      SetOp(kOpPrintGroupsReport);
      HGroupsReportPrinter printer;
      return printer.PrintPage(device, m_modeList ? m_modeList->GetCurSel() : 0, ReportsViewTypeGroups);
    }
    case ReportsViewTypeIRSSchD:
    case ReportsViewTypeSchD:
    case ReportsViewTypeTaxSchD:
    case ReportsViewTypeMtoM: {
      SetOp(kOpPrintSchD);
      HScheduleDPrinter printer;
      printer.m_postMay5 = m_showPostMay5;
      return printer.PrintPage(device, m_modeList ? m_modeList->GetCurSel() : 0, m_viewList->GetCurSel());
    }
    default:
      // With no printable view chosen nothing is printed; only a missing device is reported, as 1.
      return device ? 0 : 1;
  }
}

// ---------------------------------------------------------------------------
// The post-May-5 flag

HDateTime HReportsScreen::ReportPeriodEnd(const HPeriodFilter& filter) {
  // Finds the last moment the report covers. A date range gives its own end, even a future one.
  // Otherwise it is the end of the closing month: year 2003 with toMonth 6 gives June 30, 2003,
  // 23:59:59. A period not over yet, or no year set, ends now.
  const HDateTime now = HDateTime::Now();
  if (filter.dateRangeMode) return filter.toDate;
  const int year = filter.year > 0 ? filter.year : now.GetYear();
  // Keeps the month within 1 to 12 before it reaches DaysInMonth, so an unset month of 0 or -1 is
  // treated as January.
  const int month = std::clamp(filter.toMonth, 1, 12);
  const HDateTime end(year, month, HDateTime::DaysInMonth(month, year), 23, 59, 59);
  return filter.year > 0 && end <= now ? end : now;
}

// The end alone decides: a report through June 2003 gives true, one through March 2003 or into
// 2004 gives false, wherever it starts.
bool HReportsScreen::EndsPostMay5(const HDateTime& end) { return WindowFrom() <= end && end <= WindowTo(); }

// Printing reads the flag this sets, both to fill the model and to choose the columns, so every
// handler that changes the period filter calls it.
void HReportsScreen::ApplyPeriodEnd() { m_showPostMay5 = EndsPostMay5(ReportPeriodEnd(m_periodFilter)); }
