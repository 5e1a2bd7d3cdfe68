// The Sync Download against a loopback OFX server over HTTPS: work lists and
// windows, the outcome of each kind of reply, the password path, cancel and
// the duplicates file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <thread>

#include "core/HDateTime.h"
#include "core/HLog.h"
#include "import/sync/HSyncListener.h"
#include "import/sync/OfxSyncEngine.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "platform/TimeZone.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/SyncTestSupport.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Everything the engine tells its listener, per work item.
class RecordingListener : public HSyncListener {
 public:
  // Code 0 marks plain progress text; a failure carries an HTTP status, an OFX status, a system
  // error number or -1.
  struct Message {
    std::string text;
    int code;
  };
  // Keeps a copy of the work table, because the index passed to the other callbacks is a row
  // number in it. Like each callback here it takes the mutex, since the engine's workers report
  // while the test thread may be polling.
  void BeginRun(const HTable& workTable) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_workTable = workTable;
    ++m_begun;
  }
  // Statuses are appended, not replaced, so a test can check both the last one and one that was
  // soon overtaken.
  void SetAccountStatus(int workIndex, const std::string& status) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statuses[workIndex].push_back(status);
  }
  void AddMessage(int workIndex, const std::string& text, int code) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages[workIndex].push_back({text, code});
  }
  void SetAccountProgress(int workIndex, int percent) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress[workIndex].push_back(percent);
  }
  void RunFinished() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_finished;
  }
  // Counted apart from RunBegin and RunFinished, because a run refused for want of accounts still
  // ends: then m_ended is 1 and m_begun is 0.
  void RunEnded() override {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_ended;
  }
  void PasswordChangeRequired(int acctId, const std::string& acctName) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_passwordAccounts.emplace_back(acctId, acctName);
  }

  // Guards the fields below. Tests read them without it only once WaitIdle has joined the workers
  // or when no run was started; during a run they go through the methods.
  std::mutex m_mutex;
  HTable m_workTable;
  int m_begun = 0, m_finished = 0, m_ended = 0;
  std::map<int, std::vector<std::string>> m_statuses;
  std::map<int, std::vector<Message>> m_messages;
  std::map<int, std::vector<int>> m_progress;
  std::vector<std::pair<int, std::string>> m_passwordAccounts;

  // The work index of the account's n-th item (-1 when none).
  int Index(int acctId, int n = 0) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The account is compared first, so n counts down only on that account's rows: n = 2 passes
    // over two of its windows and returns the third.
    for (size_t i = 0; i < m_workTable.size(); ++i)
      if (m_workTable[i][AcctColId] == std::to_string(acctId) && n-- == 0) return static_cast<int>(i);
    return -1;
  }
  std::string LastStatus(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statuses[index].empty() ? std::string("<none>") : m_statuses[index].back();
  }
  // Returns copies, so the caller can go through them without holding the mutex.
  std::vector<Message> Errors(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Message> out;
    for (const Message& m : m_messages[index])
      if (m.code != 0) out.push_back(m);
    return out;
  }
  bool HasMessage(int index, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Message& m : m_messages[index])
      if (m.text == text) return true;
    return false;
  }
  // Looks through the whole history, since a status such as "Awaiting" is replaced as soon as the
  // item moves on.
  bool SawStatus(int index, const std::string& status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& list = m_statuses[index];
    return std::find(list.begin(), list.end(), status) != list.end();
  }
  // An item that never reported progress gives -1, which also satisfies the checks that an item
  // stayed below 100.
  int LastProgress(int index) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress[index].empty() ? -1 : m_progress[index].back();
  }
};

std::string Statement(const std::string& file) { return ofxtest::ReadBytes(ofxtest::FixturePath(file)); }

// A small SGML reply: the sign-on status, an optional password-change
// status and a statement status with an empty transaction list.
std::string SmallReply(int signOn, int statement, int pinChange = -1, const std::string& dtEnd = "20200630") {
  // Any status other than 0 is written with severity ERROR. The account number in the reply is the
  // fixed "x", whatever account asked for it.
  std::ostringstream out;
  out << "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX>\n<SIGNONMSGSRSV1>\n<SONRS>\n<STATUS>\n<CODE>" << signOn
      << "\n<SEVERITY>" << (signOn ? "ERROR" : "INFO") << "\n</STATUS>\n<DTSERVER>20200701120000\n<LANGUAGE>ENG\n</SONRS>\n";
  // 0 means an accepted password change, so the section is left out only for a negative value, the
  // default.
  if (pinChange >= 0)
    out << "<PINCHTRNRS>\n<TRNUID>1\n<STATUS>\n<CODE>" << pinChange << "\n<SEVERITY>"
        << (pinChange ? "ERROR" : "INFO") << "\n</STATUS>\n<PINCHRS>\n<USERID>trader\n</PINCHRS>\n</PINCHTRNRS>\n";
  // The list holds no trades, but its DTEND still tells where the statement ends, which is what
  // the tests of the stored end date need.
  out << "</SIGNONMSGSRSV1>\n<INVSTMTMSGSRSV1>\n<INVSTMTTRNRS>\n<TRNUID>1\n<STATUS>\n<CODE>" << statement
      << "\n<SEVERITY>" << (statement ? "ERROR" : "INFO")
      << "\n</STATUS>\n<INVSTMTRS>\n<DTASOF>20200630\n<CURDEF>USD\n<INVACCTFROM>\n<BROKERID>b\n<ACCTID>x\n"
         "</INVACCTFROM>\n<INVTRANLIST>\n<DTSTART>20200101\n<DTEND>" << dtEnd << "\n</INVTRANLIST>\n"
         "<INVBAL>\n<AVAILCASH>0\n<MARGINBALANCE>0\n<SHORTBALANCE>0\n</INVBAL>\n</INVSTMTRS>\n"
         "</INVSTMTTRNRS>\n</INVSTMTMSGSRSV1>\n</OFX>\n";
  return out.str();
}

qmtest::PeerReply Reply(int status, const std::string& body, int stall = 0) {
  qmtest::PeerReply reply;
  reply.status = status;
  reply.body = body;
  reply.stallSeconds = stall;
  return reply;
}

// Runs the real engine against a scripted HTTPS peer on this machine. A test sets the replies,
// starts the peer, points a broker at its address, adds accounts and runs the engine; then it
// checks three records of the same run: what the listener heard, what the peer received and what
// the database holds.
class SyncEngineTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    // A zone 300 minutes behind UTC, whatever the machine's own: local midnight of January 1, 2007
    // is sent as 20070101050000.
    platform::SetStandardBiasOverride(300);
    m_folder = qmtest::MakeTempFolder("sync_engine");
    ASSERT_TRUE(qmtest::MakeTestCertificates(m_folder, m_certs));
    platform::HttpOptions options;
    // The peer's certificate comes from the set made for this test, so the engine is given that
    // set's CA file as an additional one.
    options.extraCaFile = m_certs.caFile;
    m_engine.SetHttpOptions(options);
  }
  // The order matters. The run is cancelled and its workers joined while the peer and the listener
  // still exist; only then is the listener detached, the peer stopped and the session destroyed.
  void TearDown() override {
    m_engine.Cancel();
    WaitIdle();
    // m_listener is declared after m_engine and so is destroyed before it. The engine must not be
    // left with a pointer to it.
    m_engine.SetListener(nullptr);
    m_peer.Stop();
    platform::ClearStandardBiasOverride();
    HSession::Destroy();
    ofxtest::OfxDatabaseTest::TearDown();
  }

  void StartPeer() {
    // An account without a scripted reply gets a 404, so a forgotten script shows up as a failed
    // item.
    m_peer.SetDefaultReply(Reply(404, "no such account"));
    ASSERT_TRUE(m_peer.Start(m_folder, m_certs.certFile, m_certs.keyFile));
  }

  // A syncable account of the broker; the window as local dates (0: none),
  // written as the settings dialog writes it.
  void AddAccount(int acctId, int brokId, const std::string& number, int method, PackedTime start, PackedTime end,
                  int daysPerReq = 180) {
    ASSERT_TRUE(qmtest::InsertAccount(acctId, "Acct" + std::to_string(acctId), brokId));
    // The inserted account is not yet fit for a sync: this marks it syncable and gives it the
    // number, the sign-on and the days per request from which the windows are cut.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 1, acct_num = '" + number +
                             "', acct_username = 'trader', acct_pass = 'pw', acct_days_per_req = " +
                             std::to_string(daysPerReq) + " where acct_id = " + std::to_string(acctId)));
    AccountsTable accounts;
    // Method 1 is a manual range and 0 an automatic account. A date of 0 is passed as an empty
    // string, meaning none.
    ASSERT_TRUE(accounts.SetSyncRange(acctId, method, start ? std::to_string(start) : "",
                                      end ? std::to_string(end) : ""));
  }

  void WaitIdle() {
    // Waits up to 1200 times 100 ms, two minutes, and then fails instead of hanging.
    for (int i = 0; i < 1200 && !m_engine.IsIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(m_engine.IsIdle());
    // Idle alone does not mean that the threads have ended. After the join, the listener's fields
    // can be read without the lock.
    m_engine.JoinWorkers();
  }

  // False means that the engine refused to start, in which case there is nothing to wait for.
  bool RunOnce() {
    if (!m_engine.Start(&m_listener, true)) return false;
    WaitIdle();
    return true;
  }

  // The requests the peer received for an account number, in order.
  std::vector<qmtest::PeerRequest> RequestsFor(const std::string& number) {
    // Requests of all accounts arrive in one list, so they are told apart by the ACCTID in their
    // body. Within one account the order of arrival is kept.
    std::vector<qmtest::PeerRequest> out;
    for (auto& r : m_peer.Requests())
      if (synctest::ElementValue(r.body, "ACCTID") == number) out.push_back(r);
    return out;
  }

  // A column of the account as the program reads it (dates packed, local).
  std::string Column(int acctId, int column) {
    // Reads through the program's own table class, not by SQL, so the dates come back as the
    // engine itself sees them.
    AccountRow row;
    AccountsTable accounts;
    if (!accounts.GetAccountWithBroker(std::to_string(acctId), row)) return "<none>";
    return row.Get(column);
  }
  int TransCount(int acctId) {
    return std::atoi(qmtest::ScalarOf("select count(*) from trans_table where acct_id = " + std::to_string(acctId))
                         .c_str());
  }

  std::string m_folder;
  qmtest::TestCertificates m_certs;
  qmtest::LoopbackPeer m_peer{"ofx_peer.py"};
  OfxSyncEngine m_engine;
  RecordingListener m_listener;
};

// Follows two complete downloads, one cut into windows and one automatic, from the bytes of the
// request to the stored trades and the duplicates file.
TEST_F(SyncEngineTest, ManualWindowsAndAnAutomaticAccountAreDownloadedAndStored) {
  // The entry is keyed by account number, not by the address asked for: the engine posts to /ofx8
  // and still gets this reply.
  m_peer.SetReply("POST", "/acct/M-1001", Reply(200, Statement("statement-102.ofx")));
  m_peer.SetReply("POST", "/acct/A-2002", Reply(200, Statement("statement-211.ofx")));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  // The last argument selects the form of the query. Broker 8 with 1 gets the SGML header of
  // version 102, and broker 9 with 2 gets the XML one, as the checks on the bodies show.
  ASSERT_TRUE(synctest::UpsertBroker(9, m_peer.Url("/ofx9"), 2));
  AddAccount(11, 8, "M-1001", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 12, 31));
  // Automatic, with a stored range of several windows: still one item.
  AddAccount(12, 9, "A-2002", 0, qmtest::MakePacked(2005, 1, 1), qmtest::MakePacked(2007, 12, 31));
  // Packed times grow with the time they stand for, so the last-sync column can be compared with
  // this as a number.
  const PackedTime before = HDateTime::Now().GetValue();

  ASSERT_TRUE(RunOnce());
  EXPECT_EQ(m_listener.m_begun, 1);
  EXPECT_EQ(m_listener.m_finished, 1);
  EXPECT_EQ(m_listener.m_ended, 1);
  // Three windows of account 11 and one item of account 12.
  ASSERT_EQ(m_listener.m_workTable.size(), 4u);

  // The manual account: three windows, one after another, days contiguous
  // (local start of day and 23:59:59, five hours behind UTC).
  const auto manual = RequestsFor("M-1001");
  ASSERT_EQ(manual.size(), 3u);
  // A window's last day is its first day plus 180: January 1 leads to June 30, July 1 to December
  // 28, and the rest is December 29 to 31. The last second of June 30, five hours behind UTC, is
  // 04:59:59 on July 1.
  const std::vector<std::pair<std::string, std::string>> windows = {{"20070101050000", "20070701045959"},
                                                                    {"20070701050000", "20071229045959"},
                                                                    {"20071229050000", "20080101045959"}};
  std::set<std::string> trnUids;
  for (size_t i = 0; i < manual.size(); ++i) {
    const auto& r = manual[i];
    EXPECT_TRUE(r.tls);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/ofx8");
    EXPECT_EQ(r.Header("Accept"), "text/*");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-ofx");
    EXPECT_EQ(r.Header("User-Agent").rfind("Quillmark 1.0", 0), 0u);
    // A search from the back that may only match at position 0, in other words a test for how the
    // body begins.
    EXPECT_EQ(r.body.rfind("OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n", 0), 0u);
    EXPECT_EQ(synctest::ElementValue(r.body, "DTSTART"), windows[i].first);
    EXPECT_EQ(synctest::ElementValue(r.body, "DTEND"), windows[i].second);
    EXPECT_EQ(synctest::ElementValue(r.body, "USERPASS"), "pw");
    trnUids.insert(synctest::ElementValue(r.body, "TRNUID"));
  }
  // Each window is a request of its own and needs its own transaction id.
  EXPECT_EQ(trnUids.size(), 3u);

  const auto automatic = RequestsFor("A-2002");
  ASSERT_EQ(automatic.size(), 1u);
  EXPECT_EQ(automatic[0].body.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\"", 0), 0u);
  // An automatic account that has never been synced asks from January 1, 1995. Its stored start in
  // 2005 is not used.
  EXPECT_EQ(synctest::ElementValue(automatic[0].body, "DTSTART"), "19950101050000");

  for (int acct : {11, 12}) {
    SCOPED_TRACE(acct);
    for (int n = 0; n < (acct == 11 ? 3 : 1); ++n) {
      const int index = m_listener.Index(acct, n);
      ASSERT_GE(index, 0);
      EXPECT_EQ(m_listener.LastStatus(index), "Successful");
      EXPECT_EQ(m_listener.LastProgress(index), 100);
      EXPECT_TRUE(m_listener.Errors(index).empty());
    }
    EXPECT_GT(TransCount(acct), 0);
    // The stored end is the one the statement names, June 30, 2020, not the end of the window in
    // 2007.
    EXPECT_EQ(ofxtest::DateOf(Column(acct, AcctColLastDtEnd)), "2020-06-30 00:00:00");
    EXPECT_GE(std::stoll(Column(acct, AcctColLastSync)), before);
  }
  EXPECT_EQ(m_engine.SucceededAccounts(), (std::set<std::string>{"11", "12"}));

  // The second and third windows found the first one's records: one file
  // with both windows' duplicates.
  const std::string path = m_engine.LastDuplicatesPath();
  ASSERT_FALSE(path.empty());
  // The user's trades: for the owner alone, as every list of them.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::map<std::string, int> lines;
  int count = 0;
  std::getline(in, line);
  // The rows end in CR LF and getline removes only the LF, so the CR is part of the expected text.
  EXPECT_EQ(line, "Date Transacted,Date Settled,Action,Quantity,Symbol,Price,Commission,Amount,Account,ID,Note\r");
  while (std::getline(in, line)) {
    ++lines[line];
    ++count;
    // Only the account with several windows can meet its own trades again, so Acct12 must not
    // appear.
    EXPECT_NE(line.find(",Acct11,"), std::string::npos) << line;
  }
  EXPECT_GT(count, 0);
  // The first window stores the trades, then the second and the third each find them again, so
  // each line occurs exactly twice.
  for (const auto& [text, n] : lines) EXPECT_EQ(n, 2) << text;
  bool told = false;
  for (const auto& shown : qmtest::Messages().Messages())
    if (shown.text.find("Duplicate transactions found.") == 0 && shown.text.find(path) != std::string::npos)
      told = true;
  EXPECT_TRUE(told);
}

std::string Local(const std::string& packed) { return ofxtest::DateOf(packed); }

// Checks the work list alone, without sending anything: how ranges are cut, and which accounts are
// listed as they are or not at all.
TEST_F(SyncEngineTest, WorkListSplitsManualRangesIntoWindowsOfNDays) {
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  ASSERT_TRUE(synctest::UpsertBroker(13, "", 1));
  using qmtest::MakePacked;
  // Taken from the clock, because the default start of a window moves with the current year.
  const int fiveBack = HDateTime::Now().GetYear() - 5;
  struct Case {
    int acctId, brokId, method;
    PackedTime start, end;
    int days;
    std::vector<std::string> windows;  // "start..end" as local times; empty strings: columns as stored
  };
  const std::vector<Case> cases = {
      {61, 8, 1, MakePacked(2007, 1, 1), MakePacked(2007, 12, 31), 180,
       {"2007-01-01 00:00:00..2007-06-30 23:59:59", "2007-07-01 00:00:00..2007-12-28 23:59:59",
        "2007-12-29 00:00:00..2007-12-31 23:59:59"}},
      // Exactly N days: one window.
      {62, 8, 1, MakePacked(2007, 1, 1), MakePacked(2007, 6, 30), 180, {"2007-01-01 00:00:00..2007-06-30 23:59:59"}},
      // 365 days over three years: 366-day steps, the last one cut at the end.
      {63, 8, 1, MakePacked(2005, 1, 1), MakePacked(2007, 12, 31), 365,
       {"2005-01-01 00:00:00..2006-01-01 23:59:59", "2006-01-02 00:00:00..2007-01-02 23:59:59",
        "2007-01-03 00:00:00..2007-12-31 23:59:59"}},
      // Automatic: one item, whatever its stored range.
      {64, 8, 0, MakePacked(2001, 1, 1), MakePacked(2007, 12, 31), 30,
       {"2001-01-01 00:00:00..2007-12-31 00:00:00"}},
      // One request over the whole range: the row as it is.
      {65, 8, 1, MakePacked(2001, 1, 1), MakePacked(2007, 12, 31), -1,
       {"2001-01-01 00:00:00..2007-12-31 00:00:00"}},
      // No OFX address: never listed.
      {66, 13, 1, MakePacked(2007, 1, 1), MakePacked(2007, 12, 31), 180, {}},
  };
  int n = 0;
  for (const Case& c : cases)
    AddAccount(c.acctId, c.brokId, "WL" + std::to_string(++n), c.method, c.start, c.end, c.days);
  // A window without a start begins on January 1, five years back.
  AddAccount(67, 8, "WL-NOSTART", 1, 0, MakePacked(fiveBack, 3, 1), 180);

  // Builds the list only. No worker starts, so the peer needs no replies.
  ASSERT_TRUE(m_engine.BuildWorkList(true));
  std::map<int, std::vector<std::string>> byAccount;
  for (const HRow& row : m_engine.WorkTable())
    byAccount[std::atoi(row[AcctColId].c_str())].push_back(Local(row[AcctColSyncDtStrt]) + ".." +
                                                           Local(row[AcctColSyncDtEnd]));
  // Account 66 never gets an entry in the map, so looking it up yields an empty list, equal to its
  // expected one.
  for (const Case& c : cases) EXPECT_EQ(byAccount[c.acctId], c.windows) << c.acctId;
  // January 1 to March 1 fits into 180 days, so this is a single window ending with the last
  // second of March 1.
  EXPECT_EQ(byAccount[67], (std::vector<std::string>{std::to_string(fiveBack) + "-01-01 00:00:00.." +
                                                     std::to_string(fiveBack) + "-03-01 23:59:59"}));
}

// Three windows of one account, of which the middle one fails. The account must keep the end of
// the last statement before the gap.
TEST_F(SyncEngineTest, AFailedWindowKeepsTheStatementEndWhereItWas) {
  m_peer.SetReply("POST", "/acct/G-1", Reply(200, SmallReply(0, 0, -1, "20200630")));
  m_peer.SetReply("POST", "/acct/G-1", Reply(500, "down"));
  // Replies set for the same account are handed out in the order given here, one for each window.
  m_peer.SetReply("POST", "/acct/G-1", Reply(200, SmallReply(0, 0, -1, "20201231")));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(71, 8, "G-1", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 12, 31));
  ASSERT_TRUE(RunOnce());
  EXPECT_EQ(m_listener.LastStatus(m_listener.Index(71, 0)), "Successful");
  EXPECT_EQ(m_listener.LastStatus(m_listener.Index(71, 1)), "Sync failed: Server is not running");
  EXPECT_EQ(m_listener.LastStatus(m_listener.Index(71, 2)), "Successful");
  // The third window succeeded with an end of December 31, 2020. Storing that would make a later
  // sync start after the failed window and never ask for its days.
  EXPECT_EQ(Local(Column(71, AcctColLastDtEnd)), "2020-06-30 00:00:00");
  // The time of the last sync is still set, since some windows were stored.
  EXPECT_NE(Column(71, AcctColLastSync), "");
}

// Runs one account per kind of failure, all in the same run, so a failure that spread to another
// item would show up there as a wrong reason or a missing request.
TEST_F(SyncEngineTest, EachKindOfFailureEndsOnlyItsItem) {
  struct Case {
    const char* number;
    qmtest::PeerReply reply;
    const char* lastStatus;
    int code;
    const char* error;
    // 25 when no usable HTTP answer came, 50 when a reply arrived but could not be accepted.
    int stoppedAt;  // where the failed item's bar stays
  };
  qmtest::PeerReply redirect = Reply(302, "");
  redirect.headers = {{"Location", "/moved"}};
  const std::vector<Case> cases = {
      {"C400", Reply(400, "bad"), "Error Downloading", 400, "Invalid OFX query", 25},
      {"C500", Reply(500, "down"), "Error Downloading", 500, "Server is not running", 25},
      {"C404", Reply(404, "none"), "Error Downloading", 404, "Unknown server error: 404", 25},
      {"C302", redirect, "Error Downloading", 302, "Unknown server error: 302", 25},
      {"CEMPTY", Reply(200, ""), "Failed", -1, "OFX server is sending bad data", 50},
      {"CHTML", Reply(200, "<html><body>Service unavailable</body></html>"), "Failed", -1,
       "OFX server is sending bad data", 50},
      {"C2000", Reply(200, SmallReply(0, 2000)), "Failed", 2000, "General OFX Error", 50},
      {"C15500", Reply(200, SmallReply(15500, 0)), "Failed", 15500, "Invalid Username or Password", 50},
  };
  for (const Case& c : cases) m_peer.SetReply("POST", std::string("/acct/") + c.number, c.reply);
  StartPeer();
  // The 302 points elsewhere on the same server; it must not be followed.
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  // The peer's own port under a plain http address: a request sent in spite of the scheme would
  // have somewhere to go.
  ASSERT_TRUE(synctest::UpsertBroker(13, "http://127.0.0.1:" + std::to_string(m_peer.Port()) + "/plain", 1));
  // The counter goes up before each use, so the cases get the ids 21 to 28, and the two special
  // accounts 29 and 30. The checking loop restarts at 20 to meet the same ids in the same order.
  int acct = 20;
  for (const Case& c : cases) AddAccount(++acct, 8, c.number, 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  const int plainAcct = ++acct;
  AddAccount(plainAcct, 13, "CPLAIN", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  // Nothing listens on port 1: the connection fails.
  ASSERT_TRUE(synctest::UpsertBroker(1020, "https://127.0.0.1:1/ofx", 1));
  const int refusedAcct = ++acct;
  AddAccount(refusedAcct, 1020, "CREFUSED", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));

  ASSERT_TRUE(RunOnce());
  acct = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const int index = m_listener.Index(++acct);
    ASSERT_GE(index, 0);
    // Whichever stage failed, the line says so with the reason and its bar
    // stays where the failure stopped it.
    EXPECT_EQ(m_listener.LastStatus(index), std::string("Sync failed: ") + c.error);
    EXPECT_EQ(m_listener.LastProgress(index), c.stoppedAt);
    const auto errors = m_listener.Errors(index);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, c.code);
    EXPECT_EQ(errors[0].text, c.error);
    // A failed request is not tried again within the run.
    EXPECT_EQ(RequestsFor(c.number).size(), 1u);
    // Only an item that got as far as reading a reply reports its window as failed, with the dates
    // written without leading zeros.
    if (c.stoppedAt == 50) {
      EXPECT_TRUE(m_listener.HasMessage(index, "Failed: 1/1/2007 to 1/31/2007"));
    }
    EXPECT_EQ(Column(acct, AcctColLastSync), "");
    EXPECT_EQ(TransCount(acct), 0);
  }
  // An http URL: refused before anything is sent.
  const int index = m_listener.Index(plainAcct);
  EXPECT_EQ(m_listener.LastStatus(index), "Sync failed: Bad URL to connect to server");
  ASSERT_EQ(m_listener.Errors(index).size(), 1u);
  EXPECT_EQ(m_listener.Errors(index)[0].text, "Bad URL to connect to server");
  // The address is checked before the item reaches the requesting stage, though its bar has
  // already moved to 25.
  EXPECT_FALSE(m_listener.SawStatus(index, "Requesting"));
  EXPECT_EQ(m_listener.LastProgress(index), 25);
  // Neither the plain address nor the target of the redirect was ever asked for.
  for (const auto& r : m_peer.Requests()) {
    EXPECT_NE(r.path, "/plain");
    EXPECT_NE(r.path, "/moved");
  }
  // A network failure: the system's error number and text.
  const int refused = m_listener.Index(refusedAcct);
  EXPECT_TRUE(m_listener.SawStatus(refused, "Awaiting"));
  ASSERT_EQ(m_listener.Errors(refused).size(), 1u);
  // The number depends on the system, so the test only asks that it is positive, unlike the -1 of
  // a bad reply.
  EXPECT_GT(m_listener.Errors(refused)[0].code, 0);
  EXPECT_EQ(m_listener.Errors(refused)[0].text.rfind("Unable to reach https://127.0.0.1:1/ofx: ", 0), 0u)
      << m_listener.Errors(refused)[0].text;
  EXPECT_EQ(m_listener.LastStatus(refused), "Sync failed: " + m_listener.Errors(refused)[0].text);
  EXPECT_EQ(m_listener.LastProgress(refused), 25);
  // One request for each of the eight cases. The http account and the refused one added none.
  EXPECT_EQ(m_peer.Requests().size(), cases.size());
  EXPECT_TRUE(m_engine.SucceededAccounts().empty());
}

// Status 15000 is neither a success nor an ordinary failure: the item is carried to the end, but
// the user has to choose a new password before anything is stored.
TEST_F(SyncEngineTest, SignOn15000AsksForANewPasswordAndStoresNothing) {
  m_peer.SetReply("POST", "/acct/P-1", Reply(200, SmallReply(15000, 0)));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(31, 8, "P-1", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  ASSERT_TRUE(RunOnce());
  const int index = m_listener.Index(31);
  EXPECT_EQ(m_listener.LastStatus(index), "Received");
  // The bar runs full, while the rejected sign-on 15500 in the test above leaves it at 50.
  EXPECT_EQ(m_listener.LastProgress(index), 100);
  ASSERT_EQ(m_listener.m_passwordAccounts.size(), 1u);
  EXPECT_EQ(m_listener.m_passwordAccounts[0], std::make_pair(31, std::string("Acct31")));
  EXPECT_TRUE(m_listener.HasMessage(index, "Require password change"));
  // The message also carries the server's code, so it counts as an error although the status reads
  // "Received".
  ASSERT_EQ(m_listener.Errors(index).size(), 1u);
  EXPECT_EQ(m_listener.Errors(index)[0].code, 15000);
  EXPECT_TRUE(m_engine.IsPasswordChangeRequired());
  EXPECT_EQ(Column(31, AcctColLastSync), "");
  EXPECT_EQ(TransCount(31), 0);
}

TEST_F(SyncEngineTest, ANewPasswordCountsOnlyWhenTheServerAcceptsIt) {
  m_peer.SetReply("POST", "/acct/N-OK", Reply(200, SmallReply(0, 0, 0)));
  // Sign-on and statement succeed here and only the password change fails, with 15503. The outcome
  // must be taken from the change's own status.
  m_peer.SetReply("POST", "/acct/N-NO", Reply(200, SmallReply(0, 0, 15503)));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(41, 8, "N-OK", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  AddAccount(42, 8, "N-NO", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  AddAccount(43, 8, "N-OTHER", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));  // not asked for: no item

  // Only the accounts in the map are run, which is why account 43 gives no item and the table has
  // two rows.
  m_engine.StartWithNewPasswords({{41, "new&<41"}, {42, "new42"}}, &m_listener, true);
  WaitIdle();
  ASSERT_EQ(m_listener.m_workTable.size(), 2u);
  for (const char* number : {"N-OK", "N-NO"}) {
    const auto requests = RequestsFor(number);
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    // A missing change request would make the second position npos, the largest value, and pass
    // this line. The count of two transaction ids below covers that case.
    EXPECT_LT(body.find("</SONRQ>"), body.find("<PINCHTRNRQ>"));
    // One id belongs to the password change and one to the statement request, and they must
    // differ.
    const auto uids = synctest::ElementValues(body, "TRNUID");
    ASSERT_EQ(uids.size(), 2u);
    EXPECT_NE(uids[0], uids[1]);
  }
  // The characters & and < are escaped in the request, while the accepted password below comes
  // back as it was typed.
  EXPECT_EQ(synctest::ElementValue(RequestsFor("N-OK")[0].body, "NEWUSERPASS"), "new&amp;&lt;41");
  std::map<int, std::string> accepted;
  m_engine.GetChangedPasswords(accepted);
  EXPECT_EQ(accepted, (std::map<int, std::string>{{41, "new&<41"}}));

  // Nothing happens for an empty map.
  RecordingListener other;
  m_engine.StartWithNewPasswords({}, &other, true);
  // No wait is needed: without accounts no worker is started and the listener is never called.
  EXPECT_TRUE(m_engine.IsIdle());
  EXPECT_EQ(other.m_begun + other.m_ended, 0);
}

TEST_F(SyncEngineTest, CancelDuringASlowReplyEndsEveryItem) {
  // The reply is held until the sync has been cancelled.
  qmtest::PeerReply held = Reply(200, Statement("statement-102.ofx"));
  const std::string cancelled = m_folder + "/cancelled";
  // The peer sends its reply only once this file exists, so the test decides the moment and does
  // not rely on a delay.
  held.holdUntil = cancelled;
  m_peer.SetReply("POST", "/acct/S-1", held);
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(51, 8, "S-1", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 12, 31));  // three windows

  ASSERT_TRUE(m_engine.Start(&m_listener, true));
  // A run is already going, so a second start is refused and must not disturb it.
  EXPECT_FALSE(m_engine.Start(&m_listener, true));
  // Relies on BeginRun having delivered the work table by the time Start returns.
  const int first = m_listener.Index(51);
  // The first window's request has reached the peer, which holds its reply
  // (the guard only against a request that never comes).
  const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  // Polls the peer's list, because the cancel is to come while the request is under way and not
  // before it.
  while (RequestsFor("S-1").empty() && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(m_listener.SawStatus(first, "Awaiting"));
  m_engine.Cancel();
  // Cancel only asks for the end. The worker still waits for its reply, so the engine stays busy
  // and refuses another start.
  EXPECT_FALSE(m_engine.IsIdle());
  EXPECT_FALSE(m_engine.Start(&m_listener, true));
  // Creating the file releases the reply. This has to come after Cancel, or the first window might
  // be stored.
  std::ofstream(cancelled) << "go";
  WaitIdle();
  EXPECT_EQ(m_listener.m_ended, 1);
  for (int n = 0; n < 3; ++n) {
    const int index = m_listener.Index(51, n);
    // Windows two and three may have reported no progress at all, which reads as -1.
    EXPECT_LT(m_listener.LastProgress(index), 100);
    EXPECT_EQ(m_listener.LastStatus(index), "Sync failed: canceled");
  }
  // The first item's reply came after the cancel: nothing stored; the later
  // items were not even posted.
  EXPECT_EQ(TransCount(51), 0);
  EXPECT_EQ(RequestsFor("S-1").size(), 1u);
  EXPECT_EQ(Column(51, AcctColLastSync), "");
}

// Uses passwords that contain & and < and end in a word that can be searched for, so the check
// would also find one written in escaped form or masked only in part.
TEST_F(SyncEngineTest, TheOfxLogNeverHoldsCredentialsOrWholeAccountNumbers) {
  // The reply to the password change echoes the user id in its PINCHRS.
  m_peer.SetReply("POST", "/acct/LOG-123456", Reply(200, SmallReply(0, 0, 0).replace(
                                                            SmallReply(0, 0, 0).find("<ACCTID>x"), 9,
                                                            "<ACCTID>LOG-123456")));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(81, 8, "LOG-123456", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_pass = 'Pw&<secret' where acct_id = 81"));
  HLog* log = HLog::Instance();
  // Logging is off for the other tests and is switched on just for this run.
  log->Open(1, 5);
  std::string path;
  ASSERT_TRUE(log->GetChannelFileName(2, path));
  m_engine.StartWithNewPasswords({{81, "NewPw&<secret"}}, &m_listener, true);
  WaitIdle();
  // Logging is switched off and the channels closed before the file is read, so that the text is
  // complete.
  log->Open(0, 0);
  log->CloseChannel(1);
  log->CloseChannel(2);
  EXPECT_EQ(m_listener.LastStatus(m_listener.Index(81)), "Successful");
  const std::string text = ofxtest::ReadBytes(path);
  EXPECT_NE(text.find("*** Ofx Query ***"), std::string::npos);
  EXPECT_NE(text.find("*** Ofx Response ***"), std::string::npos);
  EXPECT_NE(text.find("<USERPASS>*******"), std::string::npos);
  EXPECT_NE(text.find("<NEWUSERPASS>*******"), std::string::npos);
  // Of the ten characters of the account number the first six are masked and the last four remain.
  EXPECT_NE(text.find("******3456"), std::string::npos);
  // The request's SONRQ and PINCHRQ and the reply's PINCHRS.
  EXPECT_EQ(synctest::ElementValues(text, "USERID"),
            (std::vector<std::string>{"*******", "*******", "*******"}));
  // Searches the whole text, so the check holds for queries and replies alike.
  for (const char* secret : {"secret", "LOG-123456", "trader"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

TEST_F(SyncEngineTest, ReachabilityFetchesTheConfiguredPage) {
  m_peer.SetReply("GET", "/alive", Reply(200, "ok"));
  StartPeer();
  auto& settings = platform::SettingsStore::Instance();
  // The page comes from the settings, so the test can direct the check to the peer and afterwards
  // to a port where nothing listens.
  ASSERT_TRUE(settings.SetString(g_strSettingsSection, g_strSettingSyncCheckUrl, m_peer.Url("/alive")));
  EXPECT_TRUE(m_engine.IsInternetReachable());
  ASSERT_EQ(m_peer.Requests().size(), 1u);
  // This check names another agent than the statement requests, which begin with "Quillmark 1.0".
  EXPECT_EQ(m_peer.Requests()[0].Header("User-Agent"), "QMARK");
  ASSERT_TRUE(settings.SetString(g_strSettingsSection, g_strSettingSyncCheckUrl, "https://127.0.0.1:1/"));
  EXPECT_FALSE(m_engine.IsInternetReachable());
  // Not reachable and not forced: no work list.
  EXPECT_FALSE(m_engine.BuildWorkList(false));
  // The settings store is a singleton, so the entry is removed to keep it from other tests.
  settings.Remove(g_strSettingsSection, g_strSettingSyncCheckUrl);
}

TEST_F(SyncEngineTest, PostProcessingRunsAfterARunAndTellsTheUser) {
  m_peer.SetReply("POST", "/acct/PP-1", Reply(200, Statement("statement-102.ofx")));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(91, 8, "PP-1", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  ASSERT_TRUE(RunOnce());
  EXPECT_EQ(m_engine.SucceededAccounts(), std::set<std::string>{"91"});
  // The listener is detached first, and the closing text is then read from the recorded messages.
  // The other tests of the post-processing do the same.
  m_engine.SetListener(nullptr);
  EXPECT_TRUE(m_engine.PostProcess());
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, "Process finished.");
}

// Two and then eight accounts synced at once, one worker each: every
// account's statement is stored once, and the selection each worker reloads
// after storing lists every account (the run is also checked by the thread
// sanitizer, see the README).
TEST_F(SyncEngineTest, AccountsSyncedAtOnceEachStoreTheirStatementOnce) {
  ASSERT_TRUE(synctest::UpsertBroker(8, "https://127.0.0.1:1/unused", 1));
  std::vector<int> all;
  // Accounts 200 to 209: the first two for the round of two, the other eight for the second round.
  for (int n = 0; n < 10; ++n) {
    const int acctId = 200 + n;
    m_peer.SetReply("POST", "/acct/C-" + std::to_string(acctId), Reply(200, Statement("statement-102.ofx")));
    all.push_back(acctId);
  }
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  // The caches the workers reload exist before the run, as in the program.
  ASSERT_NE(HSelectionManager::Instance(), nullptr);
  ASSERT_NE(CorpEventTable::Instance(), nullptr);
  // -1 until the first account is counted; that count then becomes the measure for all the others
  // in both rounds.
  int expected = -1;
  size_t first = 0;
  for (size_t count : {2u, 8u}) {
    SCOPED_TRACE(count);
    // Only this round's accounts are syncable.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 0"));
    std::set<std::string> ids;
    for (size_t i = first; i < first + count; ++i) {
      // With -1 days per request the whole range is one item, so each account has one worker and
      // one request.
      AddAccount(all[i], 8, "C-" + std::to_string(all[i]), 1, qmtest::MakePacked(2007, 1, 1),
                 qmtest::MakePacked(2007, 12, 31), -1);
      ids.insert(std::to_string(all[i]));
    }
    RecordingListener listener;
    ASSERT_TRUE(m_engine.Start(&listener, true));
    WaitIdle();
    EXPECT_EQ(m_engine.SucceededAccounts(), ids);
    ASSERT_EQ(listener.m_workTable.size(), count);
    for (size_t i = first; i < first + count; ++i) {
      SCOPED_TRACE(all[i]);
      const int index = listener.Index(all[i]);
      ASSERT_GE(index, 0);
      EXPECT_EQ(listener.LastStatus(index), "Successful");
      EXPECT_TRUE(listener.Errors(index).empty());
      EXPECT_EQ(RequestsFor("C-" + std::to_string(all[i])).size(), 1u);
      // Once: as many trades as the statement holds, none twice.
      const int stored = TransCount(all[i]);
      if (expected < 0) expected = stored;
      EXPECT_GT(stored, 0);
      EXPECT_EQ(stored, expected);
      // Trades without an id are left out, since an empty id says nothing about whether two of
      // them are the same.
      EXPECT_EQ(qmtest::ScalarOf("select count(*) from (select trans_note_id from trans_table where acct_id = " +
                                 std::to_string(all[i]) +
                                 " and trans_note_id <> '' group by trans_note_id having count(*) > 1) d"),
                "0");
    }
    std::set<std::string> listed;
    for (const HRow& row : HSelectionManager::Instance()->GetAccountList())
      if (!row.empty()) listed.insert(row[HSelectionManager::ColAcctId]);
    for (const std::string& id : ids) EXPECT_TRUE(listed.count(id)) << id;
    // Moves on to accounts that have not stored the statement yet, so each round inserts new
    // trades instead of finding duplicates.
    first += count;
  }
  HSelectionManager::Destroy();
}

// Called by the group manager at its matching step. The exception type is the source of the words
// "not enough memory" in the expected message.
void FailEveryMatching(const std::string&) { throw std::bad_alloc(); }

// The regroup of the post-processing fails, as an allocation failure would:
// the statements stay stored, once, and the closing message says so beside
// the run's outcome, with the gains and losses rebuilt on their next use.
TEST_F(SyncEngineTest, ARegroupThatFailsAfterTheStatementsAreStoredIsToldWithThem) {
  m_peer.SetReply("POST", "/acct/PP-2", Reply(200, Statement("statement-102.ofx")));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(92, 8, "PP-2", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  ASSERT_TRUE(RunOnce());
  // Counted before the post-processing, to show below that its failure neither removes nor repeats
  // a trade.
  const std::string stored = qmtest::ScalarOf("select count(*) from trans_table where acct_id = 92");
  ASSERT_NE(stored, "0");
  HGroupManager* groups = CreateGroupManager();
  // The groups are loaded before the hook is set, so that only the regroup meets the failure.
  groups->LoadGroups();
  m_engine.SetListener(nullptr);
  qmtest::Messages().Clear();
  HGroupManager::SetMatchHook(&FailEveryMatching);
  // The result is kept in a variable so that the hook is removed before any check can leave the
  // test. The hook is static and would otherwise make later tests fail as well.
  const bool processed = m_engine.PostProcess();
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_TRUE(processed);
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text,
            "Process finished.\n\nThe statements of 1 account(s) were stored.\n\nBringing the gains and losses up "
            "to date afterwards failed (there was not enough memory). They will be rebuilt the next time they are "
            "used.\nWhat was stored stays stored: do not import it again.");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 92"), stored);
  // The failed regroup is remembered as owed. The next RegroupIfDirty, now without the hook, does
  // the work and clears the mark.
  EXPECT_TRUE(groups->IsRegroupAllPending());
  EXPECT_TRUE(groups->RegroupIfDirty());
  EXPECT_FALSE(groups->IsRegroupAllPending());
  DestroyGroupManager();
}

// The closing message depends on how many accounts failed: one gives the bare reason, several give
// a line each with the account's name.
TEST_F(SyncEngineTest, AFailedRunEndsWithTheReasonNotWithProcessFinished) {
  m_peer.SetReply("POST", "/acct/F-1", Reply(500, "down"));
  m_peer.SetReply("POST", "/acct/F-2", Reply(200, "<html>maintenance</html>"));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  // An automatic account: its item has no window dates of its own.
  AddAccount(93, 8, "F-1", 0, 0, 0);
  ASSERT_TRUE(RunOnce());
  const int index = m_listener.Index(93);
  EXPECT_EQ(m_listener.LastStatus(index), "Sync failed: Server is not running");
  EXPECT_LT(m_listener.LastProgress(index), 100);
  {
    // Taken by hand because m_messages is read directly. The block ends before HasMessage, which
    // locks the same mutex; a std::mutex must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_listener.m_mutex);
    for (const auto& m : m_listener.m_messages[index]) EXPECT_EQ(m.text.find("0/0/0"), std::string::npos) << m.text;
  }
  EXPECT_TRUE(m_listener.HasMessage(index, "Start"));
  m_engine.SetListener(nullptr);
  qmtest::Messages().Clear();
  m_engine.PostProcess();
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, "Sync failed: Server is not running");

  // Two accounts fail: one line each, by name; the next run starts afresh.
  AddAccount(94, 8, "F-2", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  RecordingListener second;
  // Account 93 is still syncable, so this run has both accounts. Its single scripted reply is
  // served again, and the message holds no leftover from the first run.
  ASSERT_TRUE(m_engine.Start(&second, true));
  WaitIdle();
  m_engine.SetListener(nullptr);
  m_engine.PostProcess();
  EXPECT_EQ(qmtest::Messages().Messages().back().text,
            "Sync failed: \nAcct93: Server is not running\nAcct94: OFX server is sending bad data");
  EXPECT_TRUE(m_engine.SucceededAccounts().empty());
}

// With no account at all, Start returns false but still tells the listener that the run ended, so
// a waiting caller is released. BeginRun is not called.
TEST_F(SyncEngineTest, NoSyncableAccountEndsTheRunAtOnce) {
  StartPeer();
  EXPECT_FALSE(m_engine.Start(&m_listener, true));
  EXPECT_EQ(m_listener.m_begun, 0);
  EXPECT_EQ(m_listener.m_ended, 1);
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text,
            "None of the accounts is set for Sync download, please review the Add/Modify Account dialog.");
  EXPECT_TRUE(m_engine.IsIdle());
}

TEST_F(SyncEngineTest, AReplyWithoutBalancesIsStoredAndTheNextSyncAsksOnlyForTheDaysSince) {
  // No INVBAL, and an entry that is not imported (a BUYDEBT): the reply is
  // stored all the same.
  std::string reply = SmallReply(0, 0, -1, "20200630");
  const std::size_t balances = reply.find("<INVBAL>");
  ASSERT_NE(balances, std::string::npos);
  // From the start of the opening tag through the closing one; the 10 is the length of the closing
  // tag with its line feed.
  reply.erase(balances, reply.find("</INVBAL>\n") + 10 - balances);
  reply.insert(reply.find("</INVTRANLIST>"),
               "<BUYDEBT>\n<INVBUY>\n<INVTRAN>\n<FITID>D-1\n<DTTRADE>20200615\n</INVTRAN>\n<SECID>\n<UNIQUEID>"
               "912796XY1\n<UNIQUEIDTYPE>CUSIP\n</SECID>\n<UNITS>1000\n<UNITPRICE>99.5\n<TOTAL>-995\n</INVBUY>\n"
               "</BUYDEBT>\n");
  m_peer.SetReply("POST", "/acct/NB-1", Reply(200, reply));
  m_peer.SetReply("POST", "/acct/NB-1", Reply(200, reply));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(95, 8, "NB-1", 0, qmtest::MakePacked(2019, 1, 1), 0);
  const PackedTime before = HDateTime::Now().GetValue();

  ASSERT_TRUE(RunOnce());
  const int index = m_listener.Index(95);
  // An entry left out shows in the status but is not an error, so the account still counts as
  // succeeded and its window moves on.
  EXPECT_EQ(m_listener.LastStatus(index), "Completed with 1 entries not imported");
  EXPECT_TRUE(m_listener.Errors(index).empty());
  EXPECT_FALSE(m_listener.SawStatus(index, "Failed"));
  EXPECT_EQ(Local(Column(95, AcctColLastDtEnd)), "2020-06-30 00:00:00");
  EXPECT_GE(std::stoll(Column(95, AcctColLastSync)), before);
  EXPECT_EQ(m_engine.SucceededAccounts(), std::set<std::string>{"95"});
  // The entry left out is listed for the user.
  const std::string listed = m_engine.LastNotImportedPath();
  ASSERT_FALSE(listed.empty());
  // The row gives the entry's id, its kind, the security and the reason, which is enough to find
  // it at the broker.
  EXPECT_NE(ofxtest::ReadBytes(listed).find(",D-1,BUYDEBT,912796XY1,entries of this kind are not imported\r\n"),
            std::string::npos);
  bool told = false;
  for (const auto& shown : qmtest::Messages().Messages())
    if (shown.text.rfind("1 entry of the statement was not imported.", 0) == 0 &&
        shown.text.find(listed) != std::string::npos)
      told = true;
  EXPECT_TRUE(told);

  // The next sync starts where the stored statement ended (local midnight,
  // five hours behind UTC).
  ASSERT_TRUE(RunOnce());
  const auto requests = RequestsFor("NB-1");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(synctest::ElementValue(requests[1].body, "DTSTART"), "20200630050000");
  // The same reply was sent again, so the entry is again left out and reported.
  EXPECT_EQ(m_listener.LastStatus(m_listener.Index(95)), "Completed with 1 entries not imported");
}

TEST_F(SyncEngineTest, AServerFailureOfOneEntryFailsTheItemAndKeepsTheWindow) {
  // One entry's insert fails for no fault of its own: a full disk or table,
  // a storage-engine error, an interrupted statement. Nothing of the reply is
  // kept, the item fails with the server's words, and the window stays, so
  // the next sync asks for the same days again.
  struct Case {
    // The account, the server error number its insert is to raise and the text that must reach the
    // user.
    int acct;
    int code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {81, 1021, "disk full"}, {82, 1114, "table full"}, {83, 1030, "engine error"}, {84, 1317, "interrupted"}};
  // Builds one trigger with a branch for each account. It raises that account's error for the
  // entry S-1002 alone and lets the others pass, so a table without any trade of the account shows
  // that those were taken back too.
  std::string trigger = "create trigger qm_test_fail before insert on trans_table for each row begin ";
  for (const Case& c : cases)
    trigger += "if new.acct_id = " + std::to_string(c.acct) +
               " and new.trans_note_id = 'S-1002' then signal sqlstate 'HY000' set mysql_errno = " +
               std::to_string(c.code) + ", message_text = '" + c.text + "'; end if; ";
  trigger += "end";
  for (const Case& c : cases) {
    const std::string path = "/acct/F-" + std::to_string(c.acct);
    m_peer.SetReply("POST", path, Reply(200, Statement("statement-102.ofx")));
  }
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  for (const Case& c : cases) AddAccount(c.acct, 8, "F-" + std::to_string(c.acct), 0, qmtest::MakePacked(2019, 1, 1), 0);
  ASSERT_TRUE(qmtest::Exec(trigger));
  // Remembers the stored end before the run, to be compared after the failure.
  std::map<int, std::string> windows;
  for (const Case& c : cases) windows[c.acct] = Column(c.acct, AcctColLastDtEnd);

  ASSERT_TRUE(RunOnce());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const int index = m_listener.Index(c.acct);
    ASSERT_GE(index, 0);
    const std::string told = std::string("The statement could not be stored in the database. ") + c.text;
    EXPECT_EQ(m_listener.LastStatus(index), "Sync failed: " + told);
    const auto errors = m_listener.Errors(index);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, told);
    // Zero, although only one entry of the statement was refused.
    EXPECT_EQ(TransCount(c.acct), 0);
    EXPECT_EQ(Column(c.acct, AcctColLastDtEnd), windows[c.acct]);
    EXPECT_EQ(Column(c.acct, AcctColLastSync), "");
  }
  EXPECT_TRUE(m_engine.SucceededAccounts().empty());

  // The server well again: the same days are asked for, and all is stored.
  ASSERT_TRUE(qmtest::Exec("drop trigger qm_test_fail"));
  ASSERT_TRUE(RunOnce());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto requests = RequestsFor("F-" + std::to_string(c.acct));
    ASSERT_EQ(requests.size(), 2u);
    // The failed run left the stored end as it was, so the second request starts on the same day
    // as the first.
    EXPECT_EQ(synctest::ElementValue(requests[1].body, "DTSTART"), synctest::ElementValue(requests[0].body, "DTSTART"));
    EXPECT_GT(TransCount(c.acct), 0);
  }
}

TEST_F(SyncEngineTest, AnAccountListThatCannotBeReadIsToldAsSuch) {
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(96, 8, "UR-1", 1, qmtest::MakePacked(2007, 1, 1), qmtest::MakePacked(2007, 1, 31));
  // Reading the accounts now fails outright, which must not be reported as "none is set for Sync".
  ASSERT_TRUE(qmtest::Exec("rename table accts_table to accts_table_away"));
  struct Restore {
    // The destructor puts the table back even when an assertion leaves the test early, and does so
    // before TearDown runs.
    ~Restore() { qmtest::Exec("rename table accts_table_away to accts_table"); }
  } restore;
  EXPECT_FALSE(m_engine.Start(&m_listener, true));
  EXPECT_EQ(m_listener.m_begun, 0);
  EXPECT_EQ(m_listener.m_ended, 1);
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, OfxSyncEngine::kAccountsNotRead);
  // Without the list no account is known, so nothing may be sent.
  EXPECT_TRUE(m_peer.Requests().empty());
  EXPECT_TRUE(m_engine.IsIdle());
}

TEST_F(SyncEngineTest, AnEntryTheDatabaseRefusesIsListedTheItemCompletesAndTheWindowMoves) {
  QM_REQUIRE_TESTDATA();
  // A real statement, once as it is and once with one entry of 1e30 units.
  const std::string clean =
      ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/beancountimport-investment_buy_sell_income.ofx"));
  std::string hostile = clean;
  const std::size_t at = hostile.find("<UNITS>+11.22109");
  ASSERT_NE(at, std::string::npos);
  // The 16 characters are the tag and its old value. The new amount is well-formed in the
  // statement but more than the database accepts.
  hostile.replace(at, 16, "<UNITS>1e30");
  m_peer.SetReply("POST", "/acct/C-1", Reply(200, clean));
  m_peer.SetReply("POST", "/acct/H-1", Reply(200, hostile));
  // For the second run: an empty statement with a later end.
  m_peer.SetReply("POST", "/acct/H-1", Reply(200, SmallReply(0, 0, -1, "20180901")));
  StartPeer();
  ASSERT_TRUE(synctest::UpsertBroker(8, m_peer.Url("/ofx8"), 1));
  AddAccount(71, 8, "C-1", 0, 0, 0);
  AddAccount(72, 8, "H-1", 0, 0, 0);

  ASSERT_TRUE(RunOnce());
  const int item = m_listener.Index(72, 0);
  ASSERT_GE(item, 0);
  // The statement holds one entry of a kind that is not imported; the
  // hostile one adds the refused entry.
  EXPECT_EQ(m_listener.LastStatus(m_listener.Index(71, 0)), "Completed with 1 entries not imported");
  EXPECT_EQ(m_listener.LastStatus(item), "Completed with 2 entries not imported");
  EXPECT_TRUE(m_listener.Errors(item).empty());
  EXPECT_EQ(m_engine.SucceededAccounts(), (std::set<std::string>{"71", "72"}));
  // More than one, so that the comparison below still leaves account 72 with at least one stored
  // trade.
  ASSERT_GT(TransCount(71), 1);
  // Both accounts got the same statement but for the changed amount, so exactly the refused entry
  // is missing. Unlike a failure of the server itself, an entry refused for its own value does not
  // undo the others.
  EXPECT_EQ(TransCount(72), TransCount(71) - 1);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 72 and "
                             "trans_note_id = '8aec953651799ea-00.f26c.5a'"),
            "0");
  // The window moved to the statement's end; the entry is in the file of
  // entries not imported.
  EXPECT_EQ(ofxtest::DateOf(Column(72, AcctColLastDtEnd)).substr(0, 10), "2018-08-04");
  const std::string listed = ofxtest::ReadBytes(m_engine.LastNotImportedPath());
  EXPECT_NE(listed.find("8aec953651799ea-00.f26c.5a"), std::string::npos) << listed;

  // The next sync asks only for the days since.
  ASSERT_TRUE(RunOnce());
  const auto requests = RequestsFor("H-1");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(synctest::ElementValue(requests[0].body, "DTSTART"), "19950101050000");
  // Compares the day alone, since the statement's end may carry a time of day. The refused entry
  // therefore does not hold the window back.
  EXPECT_EQ(synctest::ElementValue(requests[1].body, "DTSTART").substr(0, 8), "20180804");
}

}  // namespace
