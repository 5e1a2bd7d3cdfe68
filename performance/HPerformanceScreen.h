#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "performance/ChartBuilders.h"
#include "performance/PerfRealized.h"
#include "performance/HChartControl.h"
#include "performance/PerfFilters.h"
#include "performance/PerformanceControlIds.h"
#include "screens/framework/HPage.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/transactions/TransactionRemoval.h"

namespace platform {
class PrintDevice;
}

// The page behind the Performance screen (page 4): the account, security
// type and security selectors, the criteria of the current view built from
// the view's controls, and the builders of the lists and charts the view
// chooser offers. The view runs no query: it forwards its events as page
// messages (PageMessage) and the model fills its controls.
//
// Every builder takes the criteria of loadCriteria and applies the three
// shared filters: the account filter (accountMatches, or the matcher of
// AccountMatcher for a whole build), the display mode (PerfModePasses) and
// the date window (PerfDateWindow). The builders of the single views live in
// files of their own (HPerformanceScreen_<view>.cpp).
class HPerformanceScreen : public HPage {
 public:
  HPerformanceScreen();
  ~HPerformanceScreen() override;

  void attach(IPageHost* host) override;
  void refresh() override;
  void refreshAll() override;

  void refreshAccounts();
  // The selector chain: -1 when a needed selection is missing (nothing
  // changes), else 0.
  int processSelChange(std::intptr_t control);
  int processSelChangeAccounts();
  int processSelChangeSecurityType();
  // Builds the current view; a view without a builder builds nothing.
  int processSelChangeSecurities();
  int processDelete(const TransactionSelection* selection);
  int processPriceUpdate();

  // The criteria of the controls: account id and name, symbol, display mode,
  // view, and the range from its start day 00:00:00 to its end day 23:59:59.
  // The end is never later than today 23:59:59; an end picker without a valid
  // date gives an invalid end. Without an account selected the record keeps
  // what it had.
  void loadCriteria(HReportCriteria& criteria);
  // Whether the account passes the account chooser's selection.
  bool accountMatches(const std::string& accountId) const;
  // The account filter for one whole build: the chooser's rows read once.
  PerfAccountMatcher AccountMatcher() const;

  // The builders, one per view (PerfViewType).
  void refreshRiskMonitor(HReportCriteria& criteria);       // views 0 and 1
  void refreshOptionsRoi(HReportCriteria& criteria);        // view 2
  void refreshUnrealized(HReportCriteria& criteria);        // view 3
  void refreshOptionUnrealized(HReportCriteria& criteria);  // view 4
  void refreshGLSummary(HReportCriteria& criteria);         // view 5
  void refreshGLDetails(HReportCriteria& criteria);         // view 6
  void refreshOptionGLSummary(HReportCriteria& criteria);   // view 7
  void refreshOptionGLDetails(HReportCriteria& criteria);   // view 8
  void refreshChart(HReportCriteria& criteria);             // views 9 to 15

  // The 1099 figures of the criteria's transactions added to the four sums:
  // the totals of the long closing and short opening trades (sales) and of
  // the long opening and short closing trades (purchases), the commission of
  // every transaction and their count. False (nothing added) when the query
  // failed.
  bool compute1099Totals(const HReportCriteria& criteria, double& sales, double& purchases, double& commission,
                         int& count);

  // The chart views (HPerformanceScreen_Charts.cpp). Each builder writes the
  // chart window's data (net total, kind, labels and values) and asks it to
  // redraw; a failed query, failed pair totals or a missing grouping give the
  // view's kind without data and a net total of 0.
  void BuildPieData(const HReportCriteria& criteria);          // views 11 to 14
  bool BuildSellBuyBarData(const HReportCriteria& criteria);   // view 10; false when the query failed
  void BuildRealizedBarData(const HReportCriteria& criteria);  // view 9
  // The realized pairs of the criteria summed; false without a grouping.
  bool collectWinLossTotals(const HReportCriteria& criteria, chart::WinLossTotals& totals);
  // The markers of the criteria's realized pairs and their counts.
  void collectMarketTimingPoints(const HReportCriteria& criteria, int& winners, int& losers, int& flat,
                                 chart::TimingPoints& points);
  // View 15: with download set, a symbol chosen and a range of a week or
  // more, the price history of the range's last 730 days at most with the
  // trades' markers; otherwise (and when the download gives nothing) no
  // prices, so the chart shows its hint.
  void refreshMarketTiming(const HReportCriteria& criteria, bool download);
  // The period buckets of the range-type and period-value choosers.
  void BuildPeriodBuckets(const HReportCriteria& criteria, const chart::DatedAmounts& amounts,
                          std::vector<std::string>& labels, std::vector<double>& sums);

  // Printing (HPerformanceScreen_Print.cpp). Message 15: the print job's
  // view data model (the device's print model) gets the visible list's rows
  // and its totals texts, or a chart's symbol ("Several" outside By Symbol)
  // and net amount with 2 decimals; then the list's pages are laid out. 1
  // without a device or a view data model; 0 for a chart. Message 6: the
  // device's current page; 1 without a device.
  int processPreparePrint(platform::PrintDevice* device);
  int processPrint(platform::PrintDevice* device);
  // The list a view prints; null for a chart.
  HDataControl* PrintedList(int viewType) const;
  // The ids of the texts a view prints as its totals, in their order.
  static std::vector<int> PrintedTotals(int viewType, int mode);
  static const char* const kSeveralSymbols;

  const std::string& GetAccountKey() const { return m_AccountKey; }
  const std::string& GetSecurityTypeKey() const { return m_SecurityTypeKey; }
  const std::string& GetSecurityKey() const { return m_SecurityKey; }
  const HNameFilter& GetAccountFilter() const { return *m_AccountFilter; }

  static const std::string kOpRefreshAccounts;
  static const std::string kOpRefreshUnrealized;
  static const std::string kOpSelChangeAccounts;
  static const std::string kOpSelChangeSecurityType;
  static const std::string kOpSelChangeSecurities;
  static const std::string kOpFileSave;

 protected:
  int HandleMessage(int code, std::intptr_t arg) override;

  // Hands the chart window its data and asks it to redraw.
  void ShowChart(int kind, double netTotal, const std::vector<std::string>& labels, const std::vector<double>& values);
  // Which realized pairs the charts and the realized details take
  // (PerfRealizedPairPasses): the criteria's display mode, the account
  // chooser's accounts, the closing date in the criteria's range.
  PerfRealizedFilter RealizedPairFilter(const HReportCriteria& criteria) const;

  // The text control of the id; null when the view has none.
  ITextControl* TextControl(int id) const { return m_host ? m_host->GetTextControl(id) : nullptr; }

  std::string m_SecurityKey;
  std::string m_SecurityTypeKey;
  std::string m_AccountKey;

  HDataControl* m_AccountCombo = nullptr;
  HDataControl* m_SecurityTypeCombo = nullptr;
  HDataControl* m_SecurityList = nullptr;
  HDataControl* m_UnrealizedList = nullptr;
  HDataControl* m_RiskList = nullptr;
  HDataControl* m_OptionsList = nullptr;
  HDataControl* m_RoiList = nullptr;
  HDataControl* m_SummaryList = nullptr;
  HDataControl* m_DetailsList = nullptr;
  HDataControl* m_ModeChooser = nullptr;
  HDataControl* m_ViewChooser = nullptr;
  HDataControl* m_RangeTypeChooser = nullptr;
  HDataControl* m_YearChooser = nullptr;
  HDataControl* m_PeriodChooser = nullptr;
  HDataControl* m_PeriodValueChooser = nullptr;
  HDateControl* m_FromDate = nullptr;
  HDateControl* m_ToDate = nullptr;
  HChartControl* m_Chart = nullptr;

  // Its matchAll is the all-accounts flag, its name the chosen account key.
  std::unique_ptr<HNameFilter> m_AccountFilter;
};
