/*
 * Turns the selections in the Performance screen's controls into report criteria and hands them to
 * the builder of the chosen view. Events arrive as page messages in HandleMessage. A change of
 * account refills the security types, a change of type refills the symbols, and a change of symbol
 * or date range rebuilds the view. The account step also sets the filter that the builders read
 * through AccountMatcher, so it has to run before a build. Until attach has fetched the controls
 * their pointers are null, which reads as nothing selected.
 */
#include "performance/HPerformanceScreen.h"

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTable.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/PageRegistry.h"
#include "screens/framework/DateRangeChoice.h"

const std::string HPerformanceScreen::kOpRefreshAccounts = "refreshAccounts";
const std::string HPerformanceScreen::kOpRefreshUnrealized = "refreshUnrealized";
const std::string HPerformanceScreen::kOpSelChangeAccounts = "processSelChangeAccounts";
const std::string HPerformanceScreen::kOpSelChangeSecurityType = "processSelChangeSecurityType";
const std::string HPerformanceScreen::kOpSelChangeSecurities = "processSelChangeSecurities";
const std::string HPerformanceScreen::kOpFileSave = "processFileSave";

namespace {

// The key of the control's selected row; "" when none is selected.
std::string SelectedKey(const HDataControl* control) {
  std::string key;
  // A negative selection index means no row. The key then stays empty, which loadCriteria takes as
  // no symbol chosen.
  if (control && control->GetCurSel() >= 0) control->GetItemText(control->GetCurSel(), key);
  return key;
}

// A missing control gives -1, the same as a control without a selection, so callers need only one
// test.
int SelectedIndex(const HDataControl* control) { return control ? control->GetCurSel() : -1; }

// The end day moved back to today when it lies after it, compared as whole
// dates. An unknown end (-1) stays unknown.
void ClampToToday(ChoiceDay& end) {
  const HDateTime today(RangeEndDate(1));
  // Both days are packed as year, month, day digits so that one integer comparison orders them: 5
  // March 2024 becomes 20240305, which is below 20240401.
  const long long chosen = end.year * 10000LL + end.month * 100LL + end.day;
  const long long now = today.GetYear() * 10000LL + today.GetMonth() * 100LL + today.GetDay();
  if (end.year >= 0 && chosen > now) end = {today.GetYear(), today.GetMonth(), today.GetDay()};
}

}  // namespace

// The filter is created here and not in attach because AccountMatcher and GetAccountFilter
// dereference it without a test.
HPerformanceScreen::HPerformanceScreen()
    : HPage(PageIdPerformance, "Performance Screen"), m_AccountFilter(std::make_unique<HNameFilter>()) {}

HPerformanceScreen::~HPerformanceScreen() = default;

// Fetches each control once and keeps the plain pointer, so the host's controls must outlive their
// use here. A control the host does not have may come back null, and the code using it tests for
// that.
void HPerformanceScreen::attach(IPageHost* host) {
  m_host = host;
  if (host) {
    m_SecurityList = host->GetDataControl(ctl::kPerfSecurityList);
    m_SecurityTypeCombo = host->GetDataControl(ctl::kPerfSecurityTypeChooser);
    m_AccountCombo = host->GetDataControl(ctl::kAccountChooser);
    m_UnrealizedList = host->GetDataControl(ctl::kPerfUnrealizedList);
    m_SummaryList = host->GetDataControl(ctl::kPerfSummaryList);
    m_DetailsList = host->GetDataControl(ctl::kPerfDetailsList);
    m_OptionsList = host->GetDataControl(ctl::kPerfOptionsList);
    m_RoiList = host->GetDataControl(ctl::kPerfRoiList);
    m_ModeChooser = host->GetDataControl(ctl::kPerfModeChooser);
    m_ViewChooser = host->GetDataControl(ctl::kPerfViewChooser);
    m_RangeTypeChooser = host->GetDataControl(ctl::kPerfRangeTypeChooser);
    m_YearChooser = host->GetDataControl(ctl::kPerfYearChooser);
    m_PeriodChooser = host->GetDataControl(ctl::kPerfPeriodChooser);
    m_PeriodValueChooser = host->GetDataControl(ctl::kPerfPeriodValueChooser);
    m_FromDate = host->GetDateControl(ctl::kPerfFromDate);
    m_ToDate = host->GetDateControl(ctl::kPerfToDate);
    // The cast gives null when the drawing control is not a chart control. The chart builders test
    // m_Chart before they draw.
    m_Chart = dynamic_cast<HChartControl*>(host->GetDrawingControl(ctl::kPerfChart));
    m_RiskList = host->GetDataControl(ctl::kPerfRiskList);
  }
  // Until an account row is processed, every account passes the filter.
  m_AccountFilter->matchAll = true;
  // The page is not active yet: this only marks the first full refresh.
  requestRefreshAll();
}

// The meaning of arg depends on the code: a control's address, a transaction selection or a print
// device. The casts check nothing, so the sender must pass exactly the type that belongs to its
// code. An unknown code returns 0.
int HPerformanceScreen::HandleMessage(int code, std::intptr_t arg) {
  switch (code) {
    case PageMsgSelChange:
      return processSelChange(arg);
    case PageMsgDelete:
      return processDelete(reinterpret_cast<const TransactionSelection*>(arg));
    case PageMsgPrint:
      return processPrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case PageMsgPreparePrint:
      return processPreparePrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case 9:
      SetOp(kOpFileSave);
      return 0;
    case PageMsgPricesUpdated:
      processPriceUpdate();
      return 0;
    default:
      return 0;
  }
}

void HPerformanceScreen::refresh() {
  BeginRefresh();
  // The corporate actions queued are applied and the dirty symbols regrouped.
  ApplyDataChanges();
  // Comes before the build because it sets matchAll, which the builders read through
  // AccountMatcher. Its -1 for a missing account is ignored and the view step still runs.
  processSelChangeAccounts();
  processSelChangeSecurities();
  EndRefresh();
}

void HPerformanceScreen::refreshAll() {
  BeginRefreshAll();
  // The year lists start at the earliest trade, which new data may move.
  RefreshFirstTradeYear();
  // The account rows are reloaded first, since refresh reads the selected row of that same
  // control.
  refreshAccounts();
  refresh();
  if (m_host) m_host->SyncFromCriteria();
  EndRefreshAll();
}

void HPerformanceScreen::refreshAccounts() {
  SetOp(kOpRefreshAccounts);
  const HTable rows = AccountChoiceRows(0);
  if (m_AccountCombo) m_AccountCombo->SetData(rows);
}

// Finds out which control changed by comparing addresses; arg is never dereferenced. Date, range
// and symbol controls rebuild the view, while the type and account choosers only refill the
// control that depends on them. A control not tested for here gives -1.
int HPerformanceScreen::processSelChange(std::intptr_t control) {
  SetOp(kOpSelChange);
  if (control == 0) return -1;
  auto is = [control](const IControl* candidate) {
    return candidate && control == reinterpret_cast<std::intptr_t>(candidate);
  };
  // The sender may have passed the control as its own type or as an IControl pointer. With base
  // classes the two can be different addresses of one object, so both are accepted.
  auto isData = [control, &is](const HDataControl* candidate) {
    return candidate && (control == reinterpret_cast<std::intptr_t>(candidate) || is(candidate));
  };
  auto isDate = [control, &is](const HDateControl* candidate) {
    return candidate && (control == reinterpret_cast<std::intptr_t>(candidate) || is(candidate));
  };
  if (isData(m_SecurityList) || isDate(m_FromDate) || isDate(m_ToDate) || isData(m_YearChooser) ||
      isData(m_PeriodChooser) || isData(m_RangeTypeChooser))
    return processSelChangeSecurities();
  if (isData(m_SecurityTypeCombo)) return processSelChangeSecurityType();
  if (isData(m_AccountCombo)) return processSelChangeAccounts();
  return -1;
}

int HPerformanceScreen::processSelChangeAccounts() {
  SetOp(kOpSelChangeAccounts);
  const int item = SelectedIndex(m_AccountCombo);
  if (item < 0) return -1;
  HRow row;
  m_AccountCombo->GetRow(item, row);
  m_AccountKey = row.empty() ? std::string() : row[0];
  // Cell 0 is the account key and cell 1 its name. The name "All" switches the filter to every
  // account, while m_AccountKey still takes the key of that row for the type query.
  if (row.size() > 1 && row[1] == "All") {
    m_AccountFilter->matchAll = true;
  } else {
    m_AccountFilter->matchAll = false;
    m_AccountFilter->name = m_AccountKey;
  }
  DBQueryResult types;
  HTransDAO store;
  store.GetSymbolTypesInUse(m_AccountKey, types);
  if (m_SecurityTypeCombo) m_SecurityTypeCombo->SetEnumData(types.getData(), "SecurityType");
  return 0;
}

// Both selections are tested before any field is written, so a return of -1 leaves the stored keys
// and the symbol list as they were.
int HPerformanceScreen::processSelChangeSecurityType() {
  SetOp(kOpSelChangeSecurityType);
  const int view = SelectedIndex(m_ViewChooser);
  if (SelectedIndex(m_AccountCombo) < 0 || SelectedIndex(m_SecurityTypeCombo) < 0) return -1;
  m_AccountKey = SelectedKey(m_AccountCombo);
  m_SecurityTypeKey = SelectedKey(m_SecurityTypeCombo);
  // The risk monitors list the symbols of the positions, the other views
  // those of the trades.
  const bool fromPositions = view == PerfViewTypeOpenRisk || view == PerfViewTypeWatchRisk;
  DBQueryResult symbols;
  HTransDAO store;
  store.GetSymbolList(m_AccountKey, m_SecurityTypeKey, fromPositions, symbols);
  if (m_SecurityList) m_SecurityList->SetData(symbols.getData());
  return 0;
}

int HPerformanceScreen::processSelChangeSecurities() {
  SetOp(kOpSelChangeSecurities);
  HReportCriteria criteria;
  loadCriteria(criteria);
  switch (criteria.m_View) {
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk:
      refreshRiskMonitor(criteria);
      break;
    case PerfViewTypeOptionsROI:
      refreshOptionsRoi(criteria);
      break;
    case PerfViewTypeUnreal:
      refreshUnrealized(criteria);
      break;
    case PerfViewTypeOptionRisk:
      refreshOptionUnrealized(criteria);
      break;
    case PerfViewTypeGLSummary:
      refreshGLSummary(criteria);
      break;
    case PerfViewTypeGLDetails:
      refreshGLDetails(criteria);
      break;
    case PerfViewTypeOptionGLSummary:
      refreshOptionGLSummary(criteria);
      break;
    case PerfViewTypeOptionGLDetails:
      refreshOptionGLDetails(criteria);
      break;
    case PerfViewTypeGLChartGrp:
    case PerfViewTypeGLChartBS:
    case PerfViewTypeGLPieGrp:
    case PerfViewTypeGLPieBS:
    case PerfViewTypeInvestedPieGrp:
    case PerfViewTypeTradePieGrp:
    case PerfViewTypeMarketTiming:
      refreshChart(criteria);
      break;
    // An index without a builder, such as -1 for no view selected, builds nothing, and the result
    // is still 0.
    default:
      break;
  }
  return 0;
}

// Besides filling the criteria it stores the chosen symbol in m_SecurityKey, which
// RealizedPairFilter reads later. A build of realized pairs therefore needs this call first.
void HPerformanceScreen::loadCriteria(HReportCriteria& criteria) {
  const int item = SelectedIndex(m_AccountCombo);
  if (item < 0) return;
  HRow row;
  m_AccountCombo->GetRow(item, row);
  criteria.m_AccountId = row.size() > 0 ? row[0] : std::string();
  criteria.m_AccountName = row.size() > 1 ? row[1] : std::string();
  m_SecurityKey = SelectedKey(m_SecurityList);
  criteria.m_Symbol = m_SecurityKey;
  // The position query selects one symbol only when one is chosen.
  criteria.m_bSymbolChosen = !m_SecurityKey.empty();
  criteria.m_Mode = SelectedIndex(m_ModeChooser);
  criteria.m_View = SelectedIndex(m_ViewChooser);

  ChoiceDay start, end;
  const int rangeType = SelectedIndex(m_RangeTypeChooser);
  if (rangeType == RangeTypeCalendar || rangeType == RangeTypeCalendarPeriod) {
    start = PickerDay(m_FromDate, true);
    end = PickerDay(m_ToDate, true);
    // The clamp comes before the time of day is added below, so an end of today still reaches
    // 23:59:59.
    ClampToToday(end);
  } else {
    // A year and tax period (any other range type is read the same way).
    ChosenDateRange(nullptr, nullptr, nullptr, m_YearChooser, m_PeriodChooser, true, start, end);
  }
  criteria.m_From = COleDateTime(start.year, start.month, start.day, 0, 0, 0);
  criteria.m_To = COleDateTime(end.year, end.month, end.day, 23, 59, 59);
}

PerfAccountMatcher HPerformanceScreen::AccountMatcher() const {
  return PerfAccountMatcher(m_AccountCombo, m_AccountFilter->matchAll);
}

// Builds a new matcher on each call. A loop over many rows should take AccountMatcher once and
// reuse it.
bool HPerformanceScreen::accountMatches(const std::string& accountId) const {
  return AccountMatcher().Matches(accountId);
}

int HPerformanceScreen::processDelete(const TransactionSelection* selection) {
  SetOp(kOpDelete);
  return ProcessDeleteSelection(selection);
}

// Reads the criteria afresh from the controls, so the rebuild follows the selections as they stand
// when the new prices arrive.
int HPerformanceScreen::processPriceUpdate() {
  const int view = SelectedIndex(m_ViewChooser);
  switch (view) {
    // Views 0, 1 and 3 rebuild the unrealized list and the risk monitor
    // (whichever is shown), view 15 the market timing chart with a fresh
    // price history; every other view keeps what it shows.
    case PerfViewTypeOpenRisk:
    case PerfViewTypeWatchRisk:
    case PerfViewTypeUnreal: {
      HReportCriteria criteria;
      loadCriteria(criteria);
      refreshUnrealized(criteria);
      refreshRiskMonitor(criteria);
      break;
    }
    case PerfViewTypeMarketTiming: {
      HReportCriteria criteria;
      loadCriteria(criteria);
      // Passing true permits the price download; refreshChart passes false for the same view.
      refreshMarketTiming(criteria, true);
      break;
    }
    default:
      break;
  }
  return 0;
}
