// The Transactions screen after the option dialogs that change trades: Apply
// Reminder, Undo Exercise/Assign/Expire, the automatic dialog's Update and
// the manual exercise/assign/expire dialog. With the main window refreshed
// the way the program installs it (jobs behind the progress dialog, the
// refresh handed to the window), the list shown once the dialog is done
// holds the rows of a freshly opened screen, and it holds them already when
// the dialog's closing message comes up.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "screens/edit/CModifyReminderDlg.h"
#include "screens/framework/UiThread.h"
#include "screens/maintenance/CUndoEventDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/controls/UiThread.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/transactions/CTransView.h"

namespace {

using qmtest::Exec;
using Rows = std::vector<std::vector<std::string>>;

// Plays the pages the dialogs open: the automatic dialog's account chooser
// answered with "All", the share designation and the transaction sheet of
// an exercise taken as proposed.
class PlayingHost : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    if (auto* second = dynamic_cast<CExerciseAssignExpire2Dlg*>(&page)) {
      second->OnWindowShown();
      second->OnOK();
      return second->HasEnded() ? second->EndResult() : kAnswerCancel;
    }
    if (auto* sheet = dynamic_cast<CAddTransPropDlg*>(&page)) {
      if (!sheet->OnInitDialog()) return kAnswerCancel;
      sheet->OnOK();
      return sheet->HasEnded() ? sheet->EndResult() : kAnswerCancel;
    }
    auto* chooser = dynamic_cast<HAccountSelection*>(&page);
    if (!chooser) return kAnswerCancel;
    const std::vector<std::string>& items = chooser->Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == "All") chooser->Select(static_cast<int>(i));
    chooser->OnContinue();
    return kAnswerOk;
  }
};

// The messages of the test's script; the watcher reads the window as the
// message comes up, before any event waiting in the queue has run.
class WatchingMessages : public platform::MessagePresenter {
 public:
  std::function<void()> watch;
  int Show(const std::string& text, const std::string& caption, unsigned int flags) override {
    if (watch) watch();
    return qmtest::Messages().Show(text, caption, flags);
  }
  bool AskText(const std::string& prompt, const std::string& caption, bool secret, std::string& answer) override {
    return qmtest::Messages().AskText(prompt, caption, secret, answer);
  }
  bool AskNumber(const std::string& prompt, const std::string& caption, double& value) override {
    return qmtest::Messages().AskNumber(prompt, caption, value);
  }
};

class OptionDialogsRefreshTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    // A stock and a call on it that expired in January; the clock stands in
    // June 2011.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
        "sym_cont_size) values ('XYZ', 'XYZ', 0, NULL, NULL, NULL, NULL), "
        "('XYZC', 'XYZC', 1, 'XYZ', 50000000, '2011-01-22 12:00:00', 100000000)"));
    m_call = Trade("XYZC", TransActionBuyCall, 2, 2, "2010-11-01 10:00:00");
    Trade("XYZ", TransActionBuy, 100, 20, "2010-11-02 10:00:00");
    // Every transaction of every account and year.
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_View = 8;
    criteria.m_RangeType = 1;
    criteria.m_Year = 0;
    criteria.m_AccountId = "-1";
    criteria.m_AccountName = "All";
    ApplyAppCriteria(criteria);
    SetWizardPageHost(&m_host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    platform::SetMessagePresenter(&qmtest::Messages());
    RefreshScreensThrough(nullptr);
    SetChangeFollowUpPoster({});
    SetUiThreadPoster({});
    platform::SetKeptWorkPoster({});
    platform::SetProgressRunner(nullptr);
    m_runner.reset();
    m_progress.reset();
    shelltest::ScreenWindowTest::TearDown();
  }

  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, 1);
    return qmtest::StoreTrade(rec);
  }

  // The main window as the program runs it: the engine, the Transactions
  // screen shown with every trade of the account, jobs behind the progress
  // dialog and the refresh of every screen handed to the window.
  void Open() {
    if (!m_started) {
      ASSERT_TRUE(StartEngine());
      m_started = true;
    }
    RefreshScreensThrough(nullptr);
    m_frame.reset();
    m_view = OpenWindow<CTransView>(CMainFrame::kTransactions, QSize(1200, 760), {},
                                    [](CMainFrame& frame) { RefreshScreensThrough(&frame); });
    ASSERT_NE(m_view, nullptr);
    if (!m_progress) {
      m_progress = std::make_unique<CProgressDialog>();
      m_runner = std::make_unique<platform::WorkerProgressRunner>(m_progress.get());
      platform::SetProgressRunner(m_runner.get());
      platform::SetKeptWorkPoster([](std::function<void()> fn) { PostToUiThread(std::move(fn)); });
      SetUiThreadPoster([](std::function<void()> fn) { PostWhenNoJob(std::move(fn)); });
      SetChangeFollowUpPoster([](std::function<void()> fn) { PostWhenNoJob(std::move(fn)); });
    }
    Settle();
  }

  // Every cell of the list as shown.
  Rows Shown() const {
    Rows rows;
    const QAbstractItemModel* model = m_view->List()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      std::vector<std::string> row;
      for (int c = 0; c < model->columnCount(); ++c) row.push_back(model->data(model->index(r, c)).toString().toStdString());
      rows.push_back(row);
    }
    return rows;
  }

  // The rows of the screen opened afresh on the same data.
  Rows Fresh() {
    Open();
    return Shown();
  }

  // The list as shown when the dialog's last message came up.
  void WatchMessages() {
    m_atMessage.clear();
    m_watching.watch = [this] { m_atMessage = Shown(); };
    platform::SetMessagePresenter(&m_watching);
  }

  // Runs the dialog's steps, then checks the list after it (and at its
  // closing message when it shows one) against a fresh screen's.
  void Check(const std::function<void()>& dialog, bool closingMessage) {
    const Rows before = Shown();
    WatchMessages();
    dialog();
    Settle();
    const Rows after = Shown();
    const std::string count = m_view->StatusText();
    const Rows atMessage = m_atMessage;
    platform::SetMessagePresenter(&qmtest::Messages());
    const Rows fresh = Fresh();
    EXPECT_EQ(count, m_view->StatusText());
    EXPECT_NE(before, fresh) << "the dialog changed nothing";
    EXPECT_EQ(after, fresh);
    if (closingMessage) EXPECT_EQ(atMessage, fresh);
  }

  bool m_started = false;
  std::string m_call;
  PlayingHost m_host;
  CTransView* m_view = nullptr;
  Rows m_atMessage;
  WatchingMessages m_watching;
  std::unique_ptr<CProgressDialog> m_progress;
  std::unique_ptr<platform::WorkerProgressRunner> m_runner;
};

TEST_F(OptionDialogsRefreshTest, UndoShowsTheExpiriesGone) {
  ASSERT_TRUE(StartEngine());
  m_started = true;
  ASSERT_TRUE(HOptionEventProcessor().AutoExpire());
  Open();
  Check(
      [] {
        qmtest::Messages().Clear();
        qmtest::Messages().Answer(platform::kIdOk);
        CUndoEventDlg dialog;
        dialog.OnInitDialog();
        for (size_t i = 0; i < dialog.Accounts().size(); ++i)
          if (dialog.Accounts()[i].second == "Main") dialog.OnAccountChange(static_cast<int>(i));
        dialog.OnEventChange(0);
        dialog.OnOK();
        EXPECT_TRUE(dialog.HasEnded());
      },
      true);
}

// Apply Reminder on a Journal Out reminder of the expired call, choosing to
// expire the old contracts: the reminder leaves the list and the expiry
// comes in, already under the expiry's closing message.
TEST_F(OptionDialogsRefreshTest, ApplyReminderShowsTheReminderGoneAndTheExpiry) {
  Trade("XYZC", TransActionJournalOutRemind, 2, 0, "2011-02-01 10:00:00");
  Open();
  Check(
      [] {
        qmtest::Messages().Clear();
        for (int i = 0; i < 4; ++i) qmtest::Messages().Answer(platform::kIdOk);
        CModifyReminderDlg dialog;
        dialog.SetReminder("XYZC", HDateTime(2011, 2, 1, 10).GetValue(), TransActionJournalOutRemind);
        dialog.OnInitDialog();
        dialog.SetChoice(CModifyReminderDlg::kFirstRadio);
        dialog.OnOK();
        EXPECT_TRUE(dialog.WasApplied());
      },
      true);
  EXPECT_EQ(HTransDAO().CountTransactions(), 3);
}

// The automatic dialog: Find proposes the expired call's expiry, Update
// records it; the expiry is listed under the dialog's message.
TEST_F(OptionDialogsRefreshTest, AutomaticUpdateShowsTheExpiry) {
  Open();
  Check(
      [] {
        qmtest::Messages().Clear();
        for (int i = 0; i < 4; ++i) qmtest::Messages().Answer(platform::kIdOk);
        CAutoExerciseAssignExpireDlg dialog;
        dialog.OnInitDialog();
        dialog.OnFind();
        ASSERT_EQ(dialog.Rows().size(), 1u);
        dialog.OnUpdate();
        EXPECT_TRUE(dialog.Rows().empty());
      },
      true);
}

// The manual dialog: the call exercised before its expiry, the shares
// generated as proposed; the exercise and the bought shares are listed.
TEST_F(OptionDialogsRefreshTest, AnExerciseShowsItsTrades) {
  Open();
  Check(
      [this] {
        qmtest::Messages().Clear();
        for (int i = 0; i < 4; ++i) qmtest::Messages().Answer(platform::kIdOk);
        CExerciseAssignExpireDlg dialog;
        dialog.OnInitDialog();
        int row = -1;
        for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
          if (!dialog.OptionRows()[i].empty() && dialog.OptionRows()[i][0] == m_call) row = static_cast<int>(i);
        ASSERT_GE(row, 0) << dialog.OptionRows().size();
        dialog.OnOptionSelected(row);
        for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
          if (dialog.ActionItems()[i].first == EventTypeExercise) dialog.OnActionChanged(static_cast<int>(i));
        dialog.OnDateChanged(HDateTime(2011, 1, 14).GetValue());
        dialog.OnAdd();
      },
      false);
  EXPECT_EQ(HTransDAO().CountTransactions(), 4);
}

}  // namespace
