// The Sync Download's progress dialog model as the engine's listener: the
// notifications of several worker threads queued for the UI thread, the
// progress lines per account, the message entries and their prefix, the end
// of a run, the password accounts, and closing during a run.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/HTable.h"
#include "import/sync/SyncProgressDlg.h"
#include "tests/import/WizardTestSupport.h"

namespace {

const std::string kLongName = "Brokerage Account 01";  // 20 characters
const std::string kShortName = "Ira4";                 // 4 characters

// Work rows as the engine builds them: acct_id and acct_name first.
HTable WorkRows(const std::vector<std::pair<int, std::string>>& items) {
  HTable table;
  for (const auto& [id, name] : items) {
    HRow row(15);
    row[0] = std::to_string(id);
    row[1] = name;
    table.push_back(row);
  }
  return table;
}

// A worker thread's script of notifications for one work item.
void PlayWorker(HSyncListener& listener, int workIndex, int steps) {
  listener.SetAccountStatus(workIndex, "Connecting");
  for (int step = 1; step <= steps; ++step) {
    listener.AddMessage(workIndex, "item " + std::to_string(workIndex) + " step " + std::to_string(step), 0);
    listener.SetAccountProgress(workIndex, step * 100 / steps);
  }
  listener.SetAccountStatus(workIndex, "Done " + std::to_string(workIndex));
}

TEST(SyncProgressPrefix, NamesAreCutOrPaddedWithTabs) {
  struct Case {
    std::string name;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {kLongName, "  Brokerage Acco...\t"},
      {kShortName, "  Ira4\t\t\t"},
      {"Five5", "  Five5\t\t\t"},
      {"Six666", "  Six666\t\t"},
      {"Sixteen chars 16", "  Sixteen chars 16\t\t"},
      {"Seventeen chars17", "  Seventeen char...\t"},
      // Characters, not bytes, are counted and cut.
      {"\xC3\x84" "ccount \xC3\xBC" "ber sechzehn", "  \xC3\x84" "ccount \xC3\xBC" "ber s...\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(SyncProgressDlg::MessagePrefix(c.name), c.prefix) << c.name;
}

TEST(SyncProgress, WorkerNotificationsAreQueuedForTheUiThreadInOrder) {
  SyncProgressDlg dialog;
  std::atomic<int> wakeUps{0};
  dialog.SetWakeUp([&] { ++wakeUps; });
  // Two work items of account 7, one each of the long and the short name.
  dialog.BeginRun(WorkRows({{7, "Main"}, {7, "Main"}, {11, kLongName}, {12, kShortName}}));
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Lines().size(), 3u);
  EXPECT_EQ(dialog.CloseButtonText(), "Cancel");

  constexpr int kSteps = 25;
  std::vector<std::thread> workers;
  for (int item = 0; item < 4; ++item) workers.emplace_back(PlayWorker, std::ref(dialog), item, kSteps);
  for (std::thread& worker : workers) worker.join();

  // Nothing reached the view before the UI thread applied the queue.
  for (const auto& line : dialog.Lines()) {
    EXPECT_EQ(line.note, "");
    EXPECT_EQ(line.value, 0);
  }
  EXPECT_TRUE(dialog.Messages().empty());
  const int perWorker = 2 + 2 * kSteps;
  EXPECT_EQ(wakeUps.load(), 4 * perWorker);
  EXPECT_EQ(dialog.ProcessNotifications(), 4 * perWorker);

  ASSERT_EQ(dialog.Lines().size(), 3u);
  ASSERT_NE(dialog.FindLine(11), nullptr);
  EXPECT_EQ(dialog.FindLine(11)->note, "Done 2");
  EXPECT_EQ(dialog.FindLine(11)->value, 100);
  EXPECT_EQ(dialog.FindLine(12)->note, "Done 3");
  // The line of account 7 follows whichever of its items reported last.
  const std::string note7 = dialog.FindLine(7)->note;
  EXPECT_TRUE(note7 == "Done 0" || note7 == "Done 1") << note7;

  // Every item's messages, in the order its worker sent them, with the prefix.
  ASSERT_EQ(dialog.Messages().size(), static_cast<size_t>(4 * kSteps));
  std::map<int, int> nextStep;
  const std::map<std::string, std::string> prefixes = {{"0", "  Main\t\t\t"},
                                                       {"1", "  Main\t\t\t"},
                                                       {"2", "  Brokerage Acco...\t"},
                                                       {"3", "  Ira4\t\t\t"}};
  for (const auto& entry : dialog.Messages()) {
    const std::string item = entry.text.substr(5, 1);
    const int step = std::stoi(entry.text.substr(12));
    EXPECT_EQ(step, ++nextStep[std::stoi(item)]) << entry.text;
    EXPECT_EQ(entry.prefix, prefixes.at(item));
    EXPECT_TRUE(entry.prefixBold);
    EXPECT_EQ(entry.text.substr(entry.text.size() - 4), "\r\n\r\n");
  }
}

TEST(SyncProgress, ALineShowsTheLatestReportOfEitherWorkItem) {
  SyncProgressDlg dialog;
  dialog.BeginRun(WorkRows({{3, "Joint"}, {3, "Joint"}}));
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Lines().size(), 1u);
  // One worker after the other, each on a thread of its own.
  std::thread([&] {
    dialog.SetAccountStatus(0, "Downloading");
    dialog.SetAccountProgress(0, 80);
  }).join();
  std::thread([&] {
    dialog.SetAccountStatus(1, "Connecting");
    dialog.SetAccountProgress(1, 10);
  }).join();
  dialog.ProcessNotifications();
  EXPECT_EQ(dialog.Lines()[0].note, "Connecting");
  EXPECT_EQ(dialog.Lines()[0].value, 10);
  EXPECT_EQ(dialog.Lines()[0].name, "Joint");
}

TEST(SyncProgress, NotificationsBeforeTheWindowIsReadyOrOutsideTheWorkAreDropped) {
  SyncProgressDlg dialog;
  dialog.BeginRun(WorkRows({{5, "Main"}}));
  dialog.SetAccountStatus(0, "early");
  dialog.AddMessage(0, "early", 0);
  dialog.RunEnded();
  dialog.OnInitDialog();
  dialog.SetAccountProgress(1, 50);
  dialog.SetAccountStatus(-1, "outside");
  dialog.AddMessage(7, "outside", 0);
  EXPECT_EQ(dialog.ProcessNotifications(), 0);
  EXPECT_EQ(dialog.Lines()[0].note, "");
  EXPECT_TRUE(dialog.Messages().empty());
  EXPECT_EQ(dialog.CloseButtonText(), "Cancel");
  EXPECT_FALSE(dialog.IsRunEnded());
}

TEST(SyncProgress, RunEndedTurnsTheButtonIntoClose) {
  SyncProgressDlg dialog;
  dialog.BeginRun(WorkRows({{5, "Main"}}));
  dialog.OnInitDialog();
  std::thread([&] {
    dialog.AddMessage(0, "Download complete", 0);
    dialog.RunFinished();
    dialog.RunEnded();
  }).join();
  dialog.ProcessNotifications();
  EXPECT_EQ(dialog.CloseButtonText(), "Close");
  EXPECT_TRUE(dialog.IsRunEnded());
  EXPECT_EQ(dialog.PaneText(), "  Main\t\t\tDownload complete\r\n\r\n");
  // The work rows are gone: a late report of the run is ignored.
  dialog.SetAccountStatus(0, "late");
  EXPECT_EQ(dialog.ProcessNotifications(), 0);
}

TEST(SyncProgress, AfterClosingNoNotificationReachesTheDialog) {
  SyncProgressDlg dialog;
  dialog.BeginRun(WorkRows({{5, "Main"}, {6, "Second"}}));
  dialog.OnInitDialog();
  dialog.SetAccountStatus(0, "Connecting");
  dialog.ProcessNotifications();

  // A worker's report is still queued when the user closes the dialog.
  dialog.SetAccountStatus(1, "queued before the close");
  dialog.OnClose();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), kAnswerOk);
  EXPECT_FALSE(dialog.IsWindowReady());

  std::vector<std::thread> workers;
  for (int item = 0; item < 2; ++item) workers.emplace_back(PlayWorker, std::ref(dialog), item, 5);
  for (std::thread& worker : workers) worker.join();
  dialog.RunEnded();
  EXPECT_EQ(dialog.ProcessNotifications(), 0);
  EXPECT_EQ(dialog.FindLine(5)->note, "Connecting");
  EXPECT_EQ(dialog.FindLine(6)->note, "");
  EXPECT_TRUE(dialog.Messages().empty());
  EXPECT_EQ(dialog.CloseButtonText(), "Cancel");
}

TEST(SyncProgress, PasswordAccountsAreCollectedFromWorkersAndRefilledPerRun) {
  SyncProgressDlg dialog;
  dialog.BeginRun(WorkRows({{5, "Main"}, {6, "Second"}, {7, "Third"}}));
  // Reported under the lock whether the window is ready or not.
  std::vector<std::thread> workers;
  workers.emplace_back([&] { dialog.PasswordChangeRequired(5, "Main"); });
  workers.emplace_back([&] { dialog.PasswordChangeRequired(7, "Third"); });
  for (std::thread& worker : workers) worker.join();
  std::map<int, std::string> accounts;
  dialog.GetPasswordChangeAccounts(accounts);
  EXPECT_EQ(accounts, (std::map<int, std::string>{{5, "Main"}, {7, "Third"}}));

  dialog.BeginRun(WorkRows({{5, "Main"}}));
  dialog.GetPasswordChangeAccounts(accounts);
  EXPECT_TRUE(accounts.empty());
}

TEST(SyncProgress, ShownThroughThePageHostWithAWorkerFeedingIt) {
  wizardtest::ScopedPages host;
  SyncProgressDlg dialog;
  dialog.BeginRun(WorkRows({{5, kShortName}}));
  host.pages.Then([](WizardPageModel& page) {
    auto& progress = wizardtest::As<SyncProgressDlg>(page);
    progress.OnInitDialog();
    std::thread([&] {
      progress.SetAccountProgress(0, 100);
      progress.AddMessage(0, "Statement received", 0);
      progress.RunEnded();
    }).join();
    progress.ProcessNotifications();
    EXPECT_EQ(progress.CloseButtonText(), "Close");
    progress.OnClose();
    return kAnswerCancel;
  });
  EXPECT_EQ(dialog.DoModal(), kAnswerOk);
  EXPECT_EQ(host.pages.Captions(), std::vector<std::string>{"Sync Transactions"});
  EXPECT_EQ(dialog.PaneText(), "  Ira4\t\t\tStatement received\r\n\r\n");
  EXPECT_FALSE(dialog.IsWindowReady());
  dialog.SetAccountProgress(0, 5);
  EXPECT_EQ(dialog.ProcessNotifications(), 0);
}

}  // namespace
