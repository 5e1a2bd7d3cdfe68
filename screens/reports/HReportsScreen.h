#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "screens/framework/HPage.h"
#include "screens/framework/PeriodFilter.h"

class HTaxGroup;
class HTaxGroupPair;
namespace platform {
class PrintDevice;
}

// The Reports screen (page 5): one tax report at a time, chosen in the report
// chooser, for the accounts row, the period and the display mode the user
// chose. The page builds the Schedule D-1 lists (Parts I, II and III), the
// Form 4797 list and the Form 6781 list from the group manager's current
// grouping, fills the totals fields and prepares and prints the report. It
// also builds the Wash Sale Event Summary and the Gain/Loss Group Details
// (with the trades behind the chosen line); like the tax-form tables these
// two are built at once when shown and otherwise when next shown or printed.
//
// Each pair reaches at most one form: the one its closing trade's account
// reports the pair's security type on (the report-method map). An account
// without report choices of its own reports as a new account would.
//
// Building: choosing another accounts row (and every refresh) rebuilds the
// report-method map; each tax-form table is then built at once when it is
// the report shown, and otherwise when it is next shown, prepared for print
// or its build is asked for (BuildIfStale). A large grouping is built as a
// job behind the progress window; the controls are set afterwards.
class HReportsScreen : public HPage {
 public:
  // The tax-form tables of the page.
  enum FormTable { TableScheduleD = 0, TableForm4797 = 1, TableForm6781 = 2, kFormTables = 3 };

  HReportsScreen();
  ~HReportsScreen() override;

  void attach(IPageHost* host) override;
  void refresh() override;
  void refreshAll() override;

  // Whether a tax-form table has been built since the page was made.
  bool IsPrintable() const { return m_printable; }
  // Whether the trade of the account id belongs to the chosen accounts row.
  bool IsAccountSelected(const std::string& acctId) const;
  // Whether the display mode leaves the pair out (by its opening trade's
  // security type); never for a pair without an opening trade.
  bool IsExcludedByMode(const HTaxGroupPair* pair) const;
  // Whether the account reports the symbol's security type with the method
  // (ReportMethod); false for a symbol the symbol cache does not know.
  bool IsReportedWithMethod(int method, const std::string& symbol, const std::string& acctId) const;

  // The post-May-5 flag that the view sets when it applies a report period.
  bool GetShowPostMay5() const { return m_showPostMay5; }
  void SetShowPostMay5(bool on) { m_showPostMay5 = on; }
  // The flag from the current report period's end (ReportPeriodEnd).
  void ApplyPeriodEnd();
  // The report period's end: the "To" date in date-range mode, else the last
  // day of the tax period of the year at 23:59:59 (the current year for
  // "all years"), never later than now.
  static HDateTime ReportPeriodEnd(const HPeriodFilter& filter);
  // True when the end lies from 2003-05-06 00:00:00 to 2003-12-31 23:59:59.
  static bool EndsPostMay5(const HDateTime& end);

  const HPeriodFilter& GetPeriodFilter() const { return m_periodFilter; }
  int GetDisplayMode() const { return m_displayMode; }
  const std::string& GetAccountSelection() const { return m_accountSelection; }
  // The map: account id -> report method -> security types.
  const std::map<std::string, std::map<int, std::set<int>>>& GetReportsMap() const { return m_reportsMap; }

  // The accounts chooser's rows.
  void refreshAccounts();
  // The report-method map from the accounts chooser's rows.
  void refreshReportsMap();
  // The tax-form tables, built now.
  void refreshSchedD();
  void refreshM2M();
  void refreshContracts();
  // The Wash Sale Event Summary: its lines (basis adjustments of
  // replacement lots and washed slices of loss sales, those outside the
  // period grey) and its six totals.
  void refreshWashSales();
  // The Gain/Loss Group Details: every pair cut into plain, "Basis Adj." and
  // "Wash Adj." lines.
  void refreshGrouping();
  // The trades behind the chosen line of the groups list.
  void refreshGroupDetails();
  // Whether a loss washed by the replacement pair is still deferred at the
  // period's end: the replacement is not sold in the period, or is of a kind
  // the wash summary leaves out. True for a null pair.
  bool IsOutsideWashReport(const HTaxGroupPair* pair) const;
  // Whether the wash summary or the groups list waits for a build because
  // another report was shown when the data changed.
  bool IsWashSalesStale() const { return m_washStale; }
  bool IsGroupingStale() const { return m_groupingStale; }
  // The figures of a groups line as its details show them: the opening,
  // basis and closing parts (signed as money in and out) that add up to its
  // gain, and the wash adjustment of a washed slice.
  struct LineFigures {
    double opening = 0.0;
    double basis = 0.0;
    double closing = 0.0;
    double gain = 0.0;
    double wash = 0.0;
  };
  // The chosen line of the groups list, as the details read it.
  const HTaxGroupPair* GetSelectedPair() const { return m_selectedPair; }
  double GetSelectedQuantity() const { return m_selectedQuantity; }
  int GetSelectedWashEvent() const { return m_selectedWashEvent; }
  int GetSelectedBasisEvent() const { return m_selectedBasisEvent; }
  // Whether the chosen line is a "Wash Adj." line (its details: the wash part).
  bool IsWashLineSelected() const { return m_selectedWashLine; }
  const std::string& GetSelectedAmountText() const { return m_selectedAmountText; }
  // Builds the table when a build of it is outstanding; true when it built.
  bool BuildIfStale(FormTable table);
  bool IsStale(FormTable table) const { return m_stale[table]; }
  // How many times each table, and the map, were built (for the views'
  // progress and for the tests).
  int GetBuildCount(FormTable table) const { return m_buildCount[table]; }
  int GetMapBuildCount() const { return m_mapBuildCount; }

  // The prepare-print passes: the rows and totals as shown into the device's
  // print model; 1 without a device or print model of the right kind.
  int preparePrintSchD(platform::PrintDevice* device);
  int preparePrintM2M(platform::PrintDevice* device);
  int preparePrintContracts(platform::PrintDevice* device);
  int preparePrintWashSales(platform::PrintDevice* device);
  int preparePrintGroupsReport(platform::PrintDevice* device);

  // Groupings of more pairs than this are built as a progress job (20,000
  // unless set otherwise).
  static void SetJobThreshold(std::size_t pairs) { s_jobThreshold = pairs; }
  static std::size_t GetJobThreshold() { return s_jobThreshold; }

  static const std::string kOpRefreshAccounts;
  static const std::string kOpRefreshReportsMap;
  static const std::string kOpRefreshSchedD;
  static const std::string kOpRefreshM2M;
  static const std::string kOpRefreshContracts;
  static const std::string kOpRefreshWashSales;
  static const std::string kOpRefreshGrouping;
  static const std::string kOpRefreshGroupDetails;
  static const std::string kOpSelChangeAccounts;
  static const std::string kOpSelChangeMode;
  static const std::string kOpSelChangeRangeType;
  static const std::string kOpSelChangeYear;
  static const std::string kOpSelChangePeriod;
  static const std::string kOpDateTimeChangeFrom;
  static const std::string kOpDateTimeChangeTo;
  static const std::string kOpSelChangeView;
  static const std::string kOpSelChangeGrouped;
  static const std::string kOpCheck;
  static const std::string kOpPrintSchD;
  static const std::string kOpPrintContracts;
  static const std::string kOpPrintWashSales;
  static const std::string kOpPrintGroupsReport;
  static const std::string kOpPreparePrintSchD;
  static const std::string kOpPreparePrintM2M;
  static const std::string kOpPreparePrintContracts;
  static const std::string kOpPreparePrintWashSales;
  static const std::string kOpPreparePrintGroupsReport;
  static const std::string kOpUpdateReportPref;

 protected:
  int HandleMessage(int code, std::intptr_t arg) override;

 private:
  // Which accounts the chosen row stands for, read once per build so that
  // a build need not read the chooser (a job must not).
  struct AccountChoice {
    bool all = false;
    std::set<std::string> ids;
    bool Has(const std::string& acctId) const { return all || ids.count(acctId) != 0; }
  };
  // What one build reads besides the grouping.
  struct BuildScope {
    AccountChoice accounts;
    int mode = 0;
    int kind = -1;
    std::string symbol;
  };

  int processSelChange(std::intptr_t arg);
  int processSelChangeAccounts();
  int processSelChangeMode();
  int processSelChangeRangeType();
  int processSelChangeYear();
  int processSelChangePeriod();
  int processDateTimeChange(const std::string& op);
  // The view chooser's notice: builds the report of the chosen view, unless
  // it is shown as last built for that very choice (nothing pending or
  // stale since), or the page is hidden with a refresh pending, which builds
  // it when the page is shown.
  int processSelChangeView();
  // Whether the report of the chosen view waits for a build.
  bool ShownReportStale() const;
  // The display mode and period the shown report was last built for, kept
  // at each build; whether they are the chosen ones and the report waits for
  // nothing else (no refresh pending, no build outstanding): a notice of a
  // selection that changed neither then builds nothing.
  void KeepBuiltSelection();
  bool ShownAsBuilt() const;
  int processSelChangeGrouped();
  // A group ticked or unticked on the groups list: the group manager keeps
  // it out of (or takes it into) this grouping and every later one.
  int processCheck(int item);
  int processUpdateReportPref();
  int processPreparePrint(platform::PrintDevice* device);
  int processPrint(platform::PrintDevice* device);

  // The three tables rebuilt or marked for a build, by what is shown.
  void RebuildFormTables();
  void MarkOrBuild(FormTable table);
  FormTable ShownTable() const;

  AccountChoice ReadAccountChoice() const;
  BuildScope ReadScope() const;
  // The tests every tax form shares: the group type, the account and the
  // By Symbol choice.
  bool PassesCommon(const HTaxGroupPair& pair, const BuildScope& scope) const;
  bool ReportedWith(int method, int symbolType, const std::string& acctId) const;
  // The By Symbol stop: true when the mode is By Symbol and the chosen account
  // does not report the chosen symbol with the method.
  bool BySymbolNotReported(int method) const;
  // Runs the build directly, or behind the progress window for a large
  // grouping.
  void RunBuild(const HTaxGroup& groups, const std::function<void()>& build);

  // Builds the wash summary or the groups list now when it is the report
  // shown, else marks it for a build when next shown or printed.
  void BuildOrMarkWashSales();
  void BuildOrMarkGrouping();

  void SetText(int id, const std::string& text) const;
  std::string GetText(int id) const;

  static std::size_t s_jobThreshold;

  HPeriodFilter m_periodFilter;
  HNameFilter m_accountFilter;
  std::string m_selectedAmountText;
  double m_selectedQuantity = 0.0;
  int m_selectedWashEvent = -1;
  int m_selectedBasisEvent = -1;
  HTaxGroupPair* m_selectedPair = nullptr;
  // Whether the chosen line is a "Wash Adj." line of m_selectedPair.
  bool m_selectedWashLine = false;
  // The pair and wash part of each "Wash Adj." line of the groups list, by
  // the line's place in the rows as built (the list's stored index).
  struct WashLine {
    std::int64_t pairId = -1;
    std::string symbol;
    int washEvent = -1;
  };
  std::map<int, WashLine> m_washLines;
  // The figures of each line of a pair's sale or basis slice, by the same
  // index, and those of the chosen line.
  std::map<int, LineFigures> m_lineFigures;
  LineFigures m_selectedFigures;
  bool m_hasSelectedFigures = false;
  bool m_groupsListFilling = false;
  std::string m_accountSelection;

  HDataControl* m_accountsList = nullptr;
  HDataControl* m_rangeTypeList = nullptr;
  HDataControl* m_yearList = nullptr;
  HDataControl* m_periodList = nullptr;
  HDateControl* m_fromDate = nullptr;
  HDateControl* m_toDate = nullptr;
  HDataListControl* m_groupDetailsList = nullptr;
  HDataControl* m_modeList = nullptr;
  HDataControl* m_viewList = nullptr;
  HDataListControl* m_washSaleList = nullptr;
  HDataListControl* m_form6781List = nullptr;
  HDataListControl* m_partIList = nullptr;
  HDataListControl* m_partIIList = nullptr;
  HDataListControl* m_partIIIList = nullptr;
  HDataListControl* m_groupsList = nullptr;
  HDataListControl* m_form4797List = nullptr;

  int m_displayMode = 0;
  std::map<std::string, std::map<int, std::set<int>>> m_reportsMap;
  bool m_printable = false;
  bool m_showPostMay5 = false;

  // The values of the last Schedule D build, by holding-period class.
  double m_schedSales[4] = {0, 0, 0, 0};
  double m_schedCost[4] = {0, 0, 0, 0};
  double m_schedGain[4] = {0, 0, 0, 0};
  double m_schedPostMay5[4] = {0, 0, 0, 0};

  bool m_washStale = false;
  int m_washBuildCount = 0;
  int m_groupingBuildCount = 0;
  bool m_groupingStale = false;
  bool m_stale[kFormTables] = {false, false, false};
  int m_buildCount[kFormTables] = {0, 0, 0};
  int m_mapBuildCount = 0;
  // The view choice the shown report was last built for; -1 before a build.
  int m_builtView = -1;
  struct BuiltSelection {
    bool kept = false;
    int mode = 0;
    // The symbol a By Symbol report is of.
    std::string symbol;
    HPeriodFilter period;
  };
  BuiltSelection m_builtSelection;
};
