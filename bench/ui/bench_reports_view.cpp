// The Reports screen's window over the regrouping benchmark's history
// (100,000 random buys and sells of 200 symbols in three accounts of one
// client, regrouped with the wash-sale pass by the engine's start-up), in the
// main window on the offscreen platform, over all years:
//   - choosing the accounts row "All" with the Detailed Schedule D-1 shown,
//   - choosing the Gain/Loss Group Details (kind 6) from it,
//   - choosing the Detailed Schedule D-1 (kind 2) again,
// each timed from the choice until the shown lists hold their rows, the
// median of the runs set against the bare read: the fastest plain select of
// the trades behind the pairs. Target: ratio at most 2.
//
//   qm_bench_reports_view [RUNS]
//
// A history or floor that cannot be made prints "ERROR" and ends non-zero.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/RegroupHistory.h"
#include "bench/ReportsScreenRig.h"
#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/reports/HReportsScreen.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/reports/CReportsView.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace {

constexpr int kClient = 12;
constexpr long long kFirstId = 12000001LL;

int Fail(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  std::printf("ERROR: %s\n", what);
  return 1;
}

// Runs the choice, then lets the posted notifications run until the lists
// hold rows; the seconds it took, or a negative value when they stay empty.
double TimeUntilShown(const std::function<void()>& choose, const std::function<bool()>& shown) {
  const auto t0 = qmbench::Clock::now();
  choose();
  for (int i = 0; i < 200 && !shown(); ++i) QApplication::processEvents();
  QApplication::processEvents();
  const double seconds = qmbench::Seconds(t0, qmbench::Clock::now());
  return shown() ? seconds : -1.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QApplication app(argc, argv);
  if (!qmbench::StartRegroupedClient(kClient, "reportsview", "Reports", kFirstId, "the history could not be made"))
    return Fail("the history or the engine could not be started");
  // The builds run in the window's own thread, as the timing wants them.
  HReportsScreen::SetJobThreshold(static_cast<std::size_t>(-1));
  HGroupManager* manager = GetGroupManager();
  const std::size_t pairs = manager && manager->GetGroups() ? manager->GetGroups()->size() : 0;
  if (pairs == 0) return Fail("the history has no pairs");

  // Every year, the first period.
  HReportCriteria criteria;
  criteria.m_RangeType = 1;
  criteria.m_Year = 0;
  criteria.m_PeriodIndex = 0;
  criteria.m_AccountId = "-1";
  criteria.m_AccountName = "All";
  ApplyAppCriteria(criteria);

  AppSettings settings;
  CMainFrame frame(&settings);
  CReportsView::Register(frame);
  CWelcomeView::Register(frame);
  // Made hidden at the start, then shown as the program shows it.
  frame.SwitchView(CMainFrame::kReports);
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kWelcome);
  frame.resize(1200, 800);
  frame.show();
  frame.SwitchView(CMainFrame::kReports);
  auto* view = dynamic_cast<CReportsView*>(frame.GetView(CMainFrame::kReports));
  if (!view) return Fail("the Reports screen did not open");
  for (int i = 0; i < 10; ++i) QApplication::processEvents();

  GChooserButton* kinds = view->Chooser(ctl::kViewChooser);
  GChoiceComboBox* accounts = view->Accounts();
  auto chooseAccount = [&](int item) {
    accounts->setCurrentIndex(item);
    view->OnAccountChange();
  };
  // A kind's lists show their rows once its handler ran (it builds them).
  auto scheduleDShown = [&] {
    return view->Kind() == ReportsViewTypeTaxSchD && view->List(ctl::kPartIList)->GetCount() > 0;
  };
  auto groupsShown = [&] { return view->Kind() == ReportsViewTypeGroups && view->List(ctl::kGroupsList)->GetCount() > 0; };
  kinds->SetCurSel(ReportsViewTypeTaxSchD);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  if (accounts->count() < 4) return Fail("the accounts box has no accounts");

  std::vector<double> all, groups, scheduleD;
  for (int run = 0; run < runs; ++run) {
    // Another row first, so that "All" is a change.
    chooseAccount(3);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    view->List(ctl::kPartIList)->Clear();
    all.push_back(TimeUntilShown([&] { chooseAccount(0); }, scheduleDShown));
    groups.push_back(TimeUntilShown([&] { kinds->SetCurSel(ReportsViewTypeGroups); }, groupsShown));
    scheduleD.push_back(TimeUntilShown([&] { kinds->SetCurSel(ReportsViewTypeTaxSchD); }, scheduleDShown));
    if (all.back() < 0 || groups.back() < 0 || scheduleD.back() < 0) return Fail("a report stayed empty");
  }

  long long bareRows = 0;
  const double bare = qmbench::ReportsBareRead(kClient, bareRows);
  if (bare <= 0 || bareRows == 0) return Fail("the bare read of the trades was refused");
  const struct {
    const char* name;
    double seconds;
    int rows;
  } measures[] = {
      {"All, Detailed Schedule D-1", Median(all),
       view->List(ctl::kPartIList)->GetCount() + view->List(ctl::kPartIIList)->GetCount() +
           view->List(ctl::kPartIIIList)->GetCount()},
      {"Gain/Loss Group Details", Median(groups), view->List(ctl::kGroupsList)->GetCount()},
      {"Detailed Schedule D-1", Median(scheduleD), view->List(ctl::kPartIList)->GetCount()},
  };
  std::printf("pairs %zu, bare read of %lld trades %.0f ms (floor)\n", pairs, bareRows, bare * 1000.0);
  for (const auto& m : measures)
    std::printf("%-28s %6.0f ms  %6d rows  ratio %.2f\n", m.name, m.seconds * 1000.0, m.rows, m.seconds / bare);
  return 0;
}
