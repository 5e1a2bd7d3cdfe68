// The Transactions screen's window over the regrouping benchmark's history
// (100,000 trades of 200 symbols in three accounts, regrouped by the
// engine's start-up), on the offscreen platform: views 0 (all transactions)
// and 1 (positions), all accounts and all years, each timed from the choice
// in the View chooser until the list shows its rows, against the bare read
// of those trades (the fastest plain select of the same rows). Target: ratio
// at most 3. Fails with "ERROR" when the history, the window or the floor
// cannot be had.
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "bench/RegroupHistory.h"
#include "core/AppState.h"
#include "core/TextConv.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/transactions/HTransactionScreen.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/transactions/CTransView.h"

namespace {

constexpr int kClient = 11;
constexpr long long kFirstId = 11000001LL;
constexpr int kRuns = 3;

int Fail(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  return 1;
}

// The fastest plain select of the rows the view lists.
double BareRead(HTransactionScreen& page, int view, long long& rows) {
  TransFilter criteria;
  page.FillTransFilter(criteria, true);
  std::ostringstream sql;
  HTransDAO store;
  store.AppendTransactionColumns(sql);
  sql << " and a.trans_dttrade >= '" << SqlLocalToUtc(criteria.m_strFromDate) << "' and a.trans_dttrade <= '"
      << SqlLocalToUtc(criteria.m_strToDate) << "' and b.client_id = " << kClient;
  if (view != 0) sql << " and a.trans_type <> 0 and a.trans_pos <> 0 and c.sym_type <> 11";
  return qmbench::FastestSelect(sql.str(), rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (!qmbench::StartRegroupedClient(kClient, "transview11", "View", kFirstId, "filling the history failed"))
    return Fail("the history or the engine could not be set up");

  // All accounts, all years.
  HReportCriteria criteria;
  criteria.m_AccountId = "-1";
  criteria.m_AccountName = "All";
  criteria.m_Mode = 0;
  criteria.m_RangeType = 1;
  criteria.m_YearIndex = 0;
  criteria.m_PeriodIndex = 0;
  ApplyAppCriteria(criteria);

  AppSettings settings;
  CMainFrame frame(&settings);
  CTransView::Register(frame);
  frame.SwitchView(CMainFrame::kTransactions);
  frame.SetStarted(true);
  frame.resize(1200, 760);
  frame.show();
  frame.SwitchView(CMainFrame::kTransactions);
  auto* view = dynamic_cast<CTransView*>(frame.GetView(CMainFrame::kTransactions));
  if (!view || !view->Model()) return Fail("the Transactions screen did not open");
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  auto* chooser = dynamic_cast<GChooserButton*>(view->Control(CTransView::kViewChooser));
  GViewListCtrl* list = view->List();

  bool slow = false;
  for (int v : {0, 1}) {
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) {
      // Another view first, so that the choice is a change.
      chooser->SetCurSel(v == 0 ? 5 : 0);
      for (int i = 0; i < 10; ++i) QApplication::processEvents();
      list->Clear();
      const auto t0 = qmbench::Clock::now();
      chooser->SetCurSel(v);
      while (list->GetCount() == 0 && qmbench::Seconds(t0, qmbench::Clock::now()) < 120)
        QApplication::processEvents();
      QApplication::processEvents();
      best = std::min(best, qmbench::Seconds(t0, qmbench::Clock::now()));
    }
    long long rows = 0;
    const double bare = BareRead(*view->Model(), v, rows);
    if (list->GetCount() == 0 || rows == 0 || bare <= 0) return Fail("the list or the bare read gave no rows");
    const double ratio = best / bare;
    std::printf("view %d: %.0f ms until the list shows %d rows, bare read %.0f ms (%lld rows), ratio %.2f (target at "
                "most 3)\n",
                v, best * 1000.0, list->GetCount(), bare * 1000.0, rows, ratio);
    slow = slow || ratio > 3;
  }
  std::fflush(stdout);
  return slow ? 2 : 0;
}
