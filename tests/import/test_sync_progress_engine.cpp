// The progress dialog model fed by real Sync Download runs against a
// loopback OFX server over TLS: one line per account, the messages in the
// order the workers sent them, the end of the run, an account whose server
// asks for a new password, and a listener detached during a run.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "core/ProgramGlobals.h"
#include "import/sync/OfxSyncEngine.h"
#include "import/sync/SyncProgressDlg.h"
#include "model/accounts/HSession.h"
#include "platform/SettingsStore.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/SyncTestSupport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestEnvironment.h"

namespace {

// At 20 characters this name is too long for a message prefix. The dialog is expected to cut it to
// its first 14 characters and add three dots, "Brokerage Acco...", while the account's line keeps
// the full name.
const std::string kLongName = "Brokerage Account 01";  // 20 characters
const std::string kShortName = "Ira4";                 // 4 characters

// Opened in binary mode so that the fixture's line ends reach the peer unchanged. A file that
// cannot be opened gives an empty string, not an error here.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QM_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sign-on reply that asks for a new password.
std::string PasswordChangeReply() {
  // The header lines end in CR LF and an empty line parts them from the body. The body holds a
  // sign-on status and no statement, so an account that gets this reply has nothing to import.
  return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
         "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15000<SEVERITY>ERROR</STATUS>"
         "<DTSERVER>20200701120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1></OFX>\r\n";
}

// Records the engine's notifications in the order they were made and hands
// them on to the dialog.
class TeeListener : public HSyncListener {
 public:
  // Keeps a reference, so the dialog must outlive the listener. The test declares the dialog first
  // for that reason.
  explicit TeeListener(SyncProgressDlg& dialog) : m_dialog(dialog) {}
  // The value field depends on the kind: the code for a message, the percentage for progress, and
  // 0 for a status or the end.
  struct Call {
    std::string kind;
    int workIndex;
    std::string text;
    int value;
  };
  // Copies the work table, because later calls name an account just by its index into that table.
  // The inner braces release the lock before the dialog is called, so the dialog never runs under
  // it.
  void BeginRun(const HTable& workTable) override {
    {
      std::lock_guard<std::mutex> guard(m_lock);
      m_work = workTable;
    }
    m_dialog.BeginRun(workTable);
  }
  void SetAccountStatus(int workIndex, const std::string& status) override {
    Record({"status", workIndex, status, 0});
    m_dialog.SetAccountStatus(workIndex, status);
  }
  void AddMessage(int workIndex, const std::string& text, int code) override {
    Record({"message", workIndex, text, code});
    m_dialog.AddMessage(workIndex, text, code);
  }
  void SetAccountProgress(int workIndex, int percent) override {
    Record({"progress", workIndex, "", percent});
    m_dialog.SetAccountProgress(workIndex, percent);
  }
  // Passed on without a record. The list of calls therefore holds nothing but status, message,
  // progress and ended entries, and so does PasswordChangeRequired leave no entry.
  void RunFinished() override { m_dialog.RunFinished(); }
  void RunEnded() override {
    // The index -1 says that the call belongs to no work item. Readers of the list must skip it
    // before they look up an account.
    Record({"ended", -1, "", 0});
    m_dialog.RunEnded();
  }
  void PasswordChangeRequired(int acctId, const std::string& acctName) override {
    m_dialog.PasswordChangeRequired(acctId, acctName);
  }
  // Returns a copy made under the lock, so the caller can walk it without holding the lock.
  std::vector<Call> Calls() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
  }
  // Translates a work index into the account id, as the text held in the work table. The index is
  // not checked: BeginRun must have come first and the index must be below WorkItems().
  std::string AccountOf(int workIndex) const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_work[static_cast<size_t>(workIndex)][AcctColId];
  }
  size_t WorkItems() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_work.size();
  }

 private:
  // Takes the lock itself. The mutex is not recursive, so a caller must not hold it already.
  void Record(Call call) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
  }
  SyncProgressDlg& m_dialog;
  // Guards m_work and m_calls. It is mutable because the const readers lock it too.
  mutable std::mutex m_lock;
  HTable m_work;
  std::vector<Call> m_calls;
};

class SyncProgressEngineTest : public ofxtest::OfxDatabaseTest {
 protected:
  // The order matters. The replies are set and the certificates made before the peer starts, and
  // the broker is stored afterwards, because its address comes from the running peer.
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingSyncCheckUrl);
    const std::string folder = qmtest::MakeTempFolder("sync-progress-peer");
    ASSERT_TRUE(qmtest::MakeTestCertificates(qmtest::MakeTempFolder("sync-progress-certs"), m_certs));
    qmtest::PeerReply statement;
    statement.body = ReadFixture("statement-102.ofx");
    // Replies are keyed by method and path, and the path ends in the account number. Both date
    // windows of ACC001 thus get the same statement.
    m_peer.SetReply("POST", "/acct/ACC001", statement);
    qmtest::PeerReply password;
    password.body = PasswordChangeReply();
    m_peer.SetReply("POST", "/acct/PW0001", password);
    qmtest::PeerReply down;
    // An HTTP error status instead of an OFX body. It is expected to end as "Server is not
    // running" on the account's line.
    down.status = 500;
    down.body = "down";
    m_peer.SetReply("POST", "/acct/FAIL01", down);
    ASSERT_TRUE(m_peer.Start(folder, m_certs.certFile, m_certs.keyFile));
    ASSERT_TRUE(synctest::UpsertBroker(7000, m_peer.Url("/ofx"), 102));
    // Two windows of 30 days for the long name, one item for the short one.
    AddSyncAccount(2, kLongName, "ACC001", "2020-01-01 00:00:00", "2020-02-15 23:59:59");
    // 20 days fit into one window of 30, so this account adds a single work item.
    AddSyncAccount(3, kShortName, "PW0001", "2020-01-01 00:00:00", "2020-01-20 23:59:59");
    platform::HttpOptions options;
    // The peer's certificate comes from the test's own authority, which the engine has to be told
    // about for the TLS connection.
    options.extraCaFile = m_certs.caFile;
    m_engine.SetHttpOptions(options);
  }
  void TearDown() override {
    // The dialogs are locals of the test body and are already gone here, so the engine must drop
    // its pointer before anything else. The workers are then joined before the peer and the
    // database go away under them.
    m_engine.SetListener(nullptr);
    m_engine.JoinWorkers();
    m_peer.Stop();
    ofxtest::OfxDatabaseTest::TearDown();
  }
  // Stores an account with a fixed date range and 30 days per request. A failed ASSERT leaves just
  // this helper; the test is marked as failed but its caller goes on.
  static void AddSyncAccount(int id, const std::string& name, const std::string& number, const std::string& start,
                             const std::string& end) {
    ASSERT_TRUE(qmtest::InsertAccount(id, name, 7000));
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 1, acct_sync_mthd = 1, acct_num = '" + number +
                             "', acct_username = 'user" + std::to_string(id) + "', acct_sync_dtstrt = '" + start +
                             "', acct_sync_dtend = '" + end + "', acct_days_per_req = 30 where acct_id = " +
                             std::to_string(id)));
  }

  qmtest::TestCertificates m_certs;
  qmtest::LoopbackPeer m_peer{"ofx_peer.py"};
  // Declared last and so destroyed first, while the peer and the certificates still exist.
  OfxSyncEngine m_engine;
};

TEST_F(SyncProgressEngineTest, ARealRunFillsOneLinePerAccountAndTheMessagesInOrder) {
  SyncProgressDlg dialog;
  TeeListener tee(dialog);
  ASSERT_TRUE(m_engine.Start(&tee, false));
  // The main frame shows the dialog right after the start; the workers wait
  // before their first report.
  dialog.OnInitDialog();
  // After the join no worker can report any more, so one ProcessNotifications call brings the
  // dialog up to the end of the run and the recorded calls are complete.
  m_engine.JoinWorkers();
  dialog.ProcessNotifications();

  // Two windows for account 2 and one for account 3 make three work items, which share two lines.
  ASSERT_EQ(tee.WorkItems(), 3u);
  ASSERT_EQ(dialog.Lines().size(), 2u);
  const auto calls = tee.Calls();
  // Each line shows the last status and percentage of either of its items.
  std::map<int, std::string> lastStatus;
  std::map<int, int> lastValue;
  std::vector<std::pair<std::string, std::string>> messages;
  // Later calls overwrite earlier ones, so the maps end with the last status and percentage per
  // account, whichever work item sent them. Messages are all kept, in order.
  for (const auto& call : calls) {
    if (call.workIndex < 0) continue;
    const int acct = std::stoi(tee.AccountOf(call.workIndex));
    if (call.kind == "status") lastStatus[acct] = call.text;
    if (call.kind == "progress") lastValue[acct] = call.value;
    if (call.kind == "message")
      messages.emplace_back(acct == 2 ? "  Brokerage Acco...\t" : "  Ira4\t\t\t", call.text + "\r\n\r\n");
  }
  // Account 3 reaches 100 as well: being asked for a new password completes its item and does not
  // leave the bar short.
  for (int acct : {2, 3}) {
    const auto* line = dialog.FindLine(acct);
    ASSERT_NE(line, nullptr) << acct;
    EXPECT_EQ(line->note, lastStatus[acct]) << acct;
    EXPECT_EQ(line->value, lastValue[acct]) << acct;
    EXPECT_EQ(line->value, 100) << acct;
  }
  EXPECT_EQ(dialog.FindLine(2)->name, kLongName);
  ASSERT_EQ(dialog.Messages().size(), messages.size());
  ASSERT_FALSE(messages.empty());
  for (size_t i = 0; i < messages.size(); ++i) {
    EXPECT_EQ(dialog.Messages()[i].prefix, messages[i].first) << i;
    EXPECT_EQ(dialog.Messages()[i].text, messages[i].second) << i;
  }
  EXPECT_EQ(calls.back().kind, "ended");
  EXPECT_EQ(dialog.CloseButtonText(), "Close");
  EXPECT_TRUE(dialog.IsRunEnded());

  std::map<int, std::string> passwordAccounts;
  dialog.GetPasswordChangeAccounts(passwordAccounts);
  // Account 2 got a statement, so the request for a new password must name account 3 alone.
  EXPECT_EQ(passwordAccounts, (std::map<int, std::string>{{3, kShortName}}));
}

TEST_F(SyncProgressEngineTest, AFailedAccountsLineShowsTheReasonAndAnUnfilledBar) {
  // An automatic account (no window dates) whose server is down.
  ASSERT_TRUE(qmtest::InsertAccount(4, "Down", 7000));
  // Method 0 is automatic. No dates are stored, which matters for the check of the pane text
  // below.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 1, acct_sync_mthd = 0, acct_num = 'FAIL01', "
                           "acct_username = 'user4' where acct_id = 4"));
  SyncProgressDlg dialog;
  ASSERT_TRUE(m_engine.Start(&dialog, false));
  dialog.OnInitDialog();
  m_engine.JoinWorkers();
  dialog.ProcessNotifications();
  const auto* line = dialog.FindLine(4);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->note, "Sync failed: Server is not running");
  // The bar must have moved but not be full: a failed item stops somewhere between 0 and 100,
  // while account 2 still reaches 100.
  EXPECT_GT(line->value, 0);
  EXPECT_LT(line->value, 100);
  EXPECT_EQ(dialog.FindLine(2)->value, 100);
  // With no window dates stored, a message that printed them anyway would show a zero date. The
  // text must not contain one.
  EXPECT_EQ(dialog.PaneText().find("0/0/0"), std::string::npos) << dialog.PaneText();
  EXPECT_NE(dialog.PaneText().find("Server is not running"), std::string::npos);
  EXPECT_TRUE(dialog.IsRunEnded());
  // PostProcess runs without a listener here, and the list is emptied first, so the message
  // checked below was shown by PostProcess and not during the run.
  m_engine.SetListener(nullptr);
  qmtest::Messages().Clear();
  m_engine.PostProcess();
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, "Sync failed: Server is not running");
}

TEST_F(SyncProgressEngineTest, AfterTheListenerIsDetachedNothingReachesTheDialog) {
  SyncProgressDlg dialog;
  ASSERT_TRUE(m_engine.Start(&dialog, false));
  dialog.OnInitDialog();
  // The user closes the dialog; the main frame cancels and detaches.
  dialog.ProcessNotifications();
  const size_t before = dialog.Messages().size();
  // A copy, not a reference, so that any later change to the dialog's lines would show up in the
  // comparison.
  const std::vector<SyncProgressDlg::Line> linesBefore = dialog.Lines();
  // Detaching comes before the close and the join. The workers may still be busy, and whatever
  // they do from here on must leave the dialog as it was.
  m_engine.SetListener(nullptr);
  dialog.OnClose();
  m_engine.JoinWorkers();
  EXPECT_EQ(dialog.ProcessNotifications(), 0);
  EXPECT_EQ(dialog.Messages().size(), before);
  ASSERT_EQ(dialog.Lines().size(), linesBefore.size());
  for (size_t i = 0; i < linesBefore.size(); ++i) {
    EXPECT_EQ(dialog.Lines()[i].note, linesBefore[i].note);
    EXPECT_EQ(dialog.Lines()[i].value, linesBefore[i].value);
  }
  // The button turns to "Close" at the end of a run. This dialog never hears of that end, so it
  // still reads "Cancel".
  EXPECT_EQ(dialog.CloseButtonText(), "Cancel");
  // The run itself still went on to its end.
  EXPECT_TRUE(m_engine.IsIdle());
}

}  // namespace
