// The Groups screen's window over the regrouping benchmark's history
// (100,000 random buys and sells of 200 symbols in three accounts of one
// client, regrouped by the engine's start-up), in the main window on the
// offscreen platform, over all accounts and all years:
//   - choosing view 5 ("Grouped - All") from view 1,
//   - choosing view 0 ("Not Grouped - All") from view 1,
// each timed from the choice until the lot list holds its rows, the median of
// the runs set against the bare read: the fastest plain select of the trades
// listed, with the lot list's columns, joins and conditions, values as
// stored. Target: ratio at most 2.5.
//
//   qm_bench_groups_view [RUNS]
//
// A history or floor that cannot be made prints "ERROR" and ends non-zero.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/RegroupHistory.h"
#include "core/AppState.h"
#include "core/TextConv.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/groups/HManualLotsScreen.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/groups/CTaxView.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace {

constexpr int kClient = 15;
constexpr long long kFirstId = 45000001LL;

int Fail(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  std::printf("ERROR: %s\n", what);
  return 1;
}

// Runs the choice, then lets the posted notifications run until the list
// holds rows; the seconds it took, or a negative value when it stays empty.
double TimeUntilShown(const std::function<void()>& choose, const std::function<bool()>& shown) {
  const auto t0 = qmbench::Clock::now();
  choose();
  for (int i = 0; i < 200 && !shown(); ++i) QApplication::processEvents();
  const double seconds = qmbench::Seconds(t0, qmbench::Clock::now());
  return shown() ? seconds : -1.0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The fastest of three plain selects of the client's trades in the range,
// with the lot list's columns, joins and conditions.
double BareRead(const TransFilter& criteria, long long& rows) {
  const std::string sql =
      "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_action, t.trans_pos, t.trans_qty, "
      "t.trans_unitprice, t.trans_commission, " +
      transsql::FeeSum("t") + ", " + transsql::AdjustmentSum("t") +
      ", t.trans_total, a.acct_name, t.trans_fx from trans_table t, accts_table a, sym_table s where "
      "t.sym_name = s.sym_name and t.acct_id = a.acct_id and t.trans_dttrade >= '" +
      SqlLocalToUtc(criteria.m_strFromDate) + "' and t.trans_dttrade <= '" + SqlLocalToUtc(criteria.m_strToDate) +
      "' and t.trans_action not IN (" + transsql::kReminderActions + ") and a.client_id = " + std::to_string(kClient) +
      transsql::DupFilter("t.") + " order by t.sym_name, t.trans_dttrade";
  return qmbench::FastestSelect(sql, rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  QApplication app(argc, argv);
  if (!qmbench::StartRegroupedClient(kClient, "groupsview", "Groups", kFirstId, "the history could not be made"))
    return Fail("the history or the engine could not be started");
  HGroupManager* manager = GetGroupManager();
  const std::size_t pairs = manager && manager->GetGroups() ? manager->GetGroups()->size() : 0;
  if (pairs == 0) return Fail("the history has no pairs");

  // Every account, every year, the whole year.
  HReportCriteria criteria;
  criteria.m_RangeType = 1;
  criteria.m_Year = 0;
  criteria.m_PeriodIndex = 0;
  criteria.m_AccountId = "-1";
  criteria.m_AccountName = "All";
  criteria.m_Mode = 0;
  ApplyAppCriteria(criteria);

  AppSettings settings;
  CMainFrame frame(&settings);
  CTaxView::Register(frame);
  CWelcomeView::Register(frame);
  // Made hidden at the start, then shown as the program shows it.
  frame.SwitchView(CMainFrame::kGroups);
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kWelcome);
  frame.resize(1200, 800);
  frame.show();
  frame.SwitchView(CMainFrame::kGroups);
  auto* view = dynamic_cast<CTaxView*>(frame.GetView(CMainFrame::kGroups));
  if (!view || !view->Model()) return Fail("the Groups screen did not open");
  for (int i = 0; i < 10; ++i) QApplication::processEvents();

  GChooserButton* views = view->Chooser(CTaxView::kViewChooser);
  GViewListCtrl* list = view->LotList();
  auto shownFor = [&](int wanted) {
    return [&, wanted] { return view->View() == wanted && list->GetCount() > 0; };
  };
  const int measured[] = {5, 0};
  std::vector<double> seconds[2];
  int rows[2] = {0, 0};
  for (int run = 0; run < runs; ++run) {
    for (int k = 0; k < 2; ++k) {
      // From view 1, so that the choice is a change.
      views->SetCurSel(1);
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      list->Clear();
      seconds[k].push_back(TimeUntilShown([&] { views->SetCurSel(measured[k]); }, shownFor(measured[k])));
      if (seconds[k].back() < 0) return Fail("a view stayed empty");
      rows[k] = list->GetCount();
    }
  }

  long long bareRows = 0;
  const double bare = BareRead(view->Model()->GetCriteria(), bareRows);
  if (bare <= 0 || bareRows == 0) return Fail("the bare read of the trades was refused");
  std::printf("pairs %zu, bare read of %lld trades %.0f ms (floor)\n", pairs, bareRows, bare * 1000.0);
  const char* names[] = {"Grouped - All (view 5)", "Not Grouped - All (view 0)"};
  for (int k = 0; k < 2; ++k) {
    const double median = Median(seconds[k]);
    std::printf("%-28s %6.0f ms  %6d rows  ratio %.2f\n", names[k], median * 1000.0, rows[k], median / bare);
  }
  return 0;
}
