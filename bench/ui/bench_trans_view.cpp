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
#include <string>

#include "bench/RegroupHistory.h"
#include "bench/TransListBareRead.h"
#include "core/AppState.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/transactions/HTransactionScreen.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"
#include "ui/transactions/CTransView.h"

namespace {

constexpr int kClient = 11;
constexpr long long kFirstId = 11000001LL;
constexpr int kRuns = 3;

int Fail(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  return 1;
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
  criteria.m_Year = 0;
  criteria.m_PeriodIndex = 0;
  ApplyAppCriteria(criteria);

  AppSettings settings;
  CMainFrame frame(&settings);
  CTransView::Register(frame);
  CWelcomeView::Register(frame);
  // Made hidden first, then shown from the Welcome screen, as the program
  // starts it.
  frame.SwitchView(CMainFrame::kTransactions);
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kWelcome);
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
      while (list->GetCount() == 0 && qmbench::Seconds(t0, qmbench::Clock::now()) < 60)
        QApplication::processEvents();
      if (list->GetCount() == 0) return Fail("the list showed no rows");
      QApplication::processEvents();
      best = std::min(best, qmbench::Seconds(t0, qmbench::Clock::now()));
    }
    long long rows = 0;
    const double bare = qmbench::TransListBareRead(*view->Model(), v, kClient, rows);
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
