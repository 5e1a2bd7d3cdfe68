// Sync Download through its Qt forms against a loopback OFX server over TLS:
// the progress list and messages, the password loop with a retry that
// succeeds and the accepted password stored encrypted; the date range
// dialog refusing a start after the end.
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <QDateEdit>
#include <QLineEdit>
#include <QTextEdit>
#include <QTreeWidget>

#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "import/HTransImporter.h"
#include "import/sync/OfxSyncEngine.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/SettingsStore.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GNamedListBox.h"
#include "ui/dialogs/import/SyncCommands.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using importui::Shown;

// Binary mode keeps the fixture's line ends as they are. A file that can't be opened gives an
// empty string and no error here; SetUp then stops at its search for the sign-on end.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QM_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A header block, a blank line and a sign-on response with status 15000, the OFX code for a
// password that must be changed. It carries no statement, so an account that gets this reply has
// nothing to import from it.
std::string PasswordChangeReply() {
  return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
         "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>15000<SEVERITY>ERROR</STATUS>"
         "<DTSERVER>20200701120000<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1></OFX>\r\n";
}

// If the broker row already exists only its URL is replaced. The URL comes from the running peer
// and so has to be refreshed by each SetUp.
bool UpsertBroker(int brokId, const std::string& url) {
  return qmtest::Exec(
      "insert into broker_table (brok_id, brok_name, brok_ofx_url, brok_org, brok_fid, brok_bid, brok_appid, "
      "brok_appver, brok_ofx_ver) values (" +
      std::to_string(brokId) + ", 'Broker', '" + url +
      "', 'ORG', 'FID', 'broker.example', 'QWIN', '2500', 102) on duplicate key update brok_ofx_url = "
      "values(brok_ofx_url)");
}

// The progress list's rows: account, status.
std::map<std::string, std::string> ProgressLines(QDialog* form) {
  std::map<std::string, std::string> lines;
  auto* list = Control<GNamedListBox>(form, 1054);
  EXPECT_NE(list, nullptr) << "the account progress list";
  // The loop tests the pointer again because a failed EXPECT does not leave the function; a
  // missing list then gives an empty map. Rows are keyed by account title, so of two equal titles
  // the later one would win.
  for (int i = 0; list && i < list->GetCount(); ++i) lines[list->RecordAt(i).title] = list->RecordAt(i).note;
  return lines;
}

// Waits for the run to end (the button reads "Close"), then closes.
void WaitAndClose(QDialog* form, std::map<std::string, std::string>& lines, std::string& pane) {
  auto* close = Control<QPushButton>(form, 1);
  // The button's text is the sign that the run is over. Reading the list earlier could catch
  // statuses that are still changing.
  EXPECT_TRUE(qmtest::WaitUntil([&] { return close->text() == "Close"; }));
  // Everything is copied out before Return closes the form, since the test checks it after the
  // widgets are gone.
  lines = ProgressLines(form);
  pane = Control<QTextEdit>(form, 1060)->toPlainText().toStdString();
  QTest::keyClick(form, Qt::Key_Return);
}

class SyncFormsTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    // Dropped here and again in TearDown, so no symbols cached under one test are seen by the
    // next.
    HSymbolCache::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingSyncCheckUrl);
    ASSERT_TRUE(qmtest::MakeTestCertificates(qmtest::MakeTempFolder("sync-forms-certs"), m_certs));
    qmtest::PeerReply statement;
    statement.body = ReadFixture("statement-102.ofx");
    m_peer.SetReply("POST", "/acct/ACC001", statement);
    // The second account's server asks for a new password once, then answers.
    qmtest::PeerReply password;
    password.body = PasswordChangeReply();
    // Two replies are set for this path and served in the order they were set, so the password
    // request has to be registered ahead of the accepted one.
    m_peer.SetReply("POST", "/acct/PW0001", password);
    // The retry's reply confirms the password change before the statement.
    qmtest::PeerReply accepted = statement;
    const size_t signOnEnd = accepted.body.find("</SONRS>");
    ASSERT_NE(signOnEnd, std::string::npos);
    // "</SONRS>" is 8 characters long, so the confirmation goes in directly after the sign-on
    // response and the statement follows it unchanged.
    accepted.body.insert(signOnEnd + 8,
                         "<PINCHTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                         "<PINCHRS><USERID>user3</PINCHRS></PINCHTRNRS>");
    m_peer.SetReply("POST", "/acct/PW0001", accepted);
    // Needs the certificates made above, and has to run before the broker row is written, which
    // takes its URL from the peer.
    ASSERT_TRUE(m_peer.Start(qmtest::MakeTempFolder("sync-forms-peer"), m_certs.certFile, m_certs.keyFile));
    ASSERT_TRUE(UpsertBroker(7000, m_peer.Url("/ofx")));
    AddSyncAccount(2, "Brokerage", "ACC001");
    AddSyncAccount(3, "Ira", "PW0001");
    platform::HttpOptions options;
    // The peer's certificate comes from the test's own authority, which the engine would not
    // accept over TLS without being given this file.
    options.extraCaFile = m_certs.caFile;
    OfxSyncEngine::Instance()->SetHttpOptions(options);
  }
  void TearDown() override {
    OfxSyncEngine::Instance()->SetListener(nullptr);
    // The listener is removed first, so workers still finishing have nobody to notify. They are
    // joined before the options are reset, the peer stopped and the symbol cache destroyed, as
    // they may be using all of these.
    OfxSyncEngine::Instance()->JoinWorkers();
    OfxSyncEngine::Instance()->SetHttpOptions(platform::HttpOptions());
    m_peer.Stop();
    HSymbolCache::Destroy();
    importui::FormTest::TearDown();
  }
  // The user name is built from the id, so account 3 becomes user3, the name the accepted password
  // reply confirms. The range of 1 to 20 January is shorter than the 30 days allowed per request.
  // A failed assertion here leaves only this helper, not SetUp.
  static void AddSyncAccount(int id, const std::string& name, const std::string& number) {
    ASSERT_TRUE(qmtest::InsertAccount(id, name, 7000));
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 1, acct_sync_mthd = 1, acct_num = '" + number +
                             "', acct_username = 'user" + std::to_string(id) +
                             "', acct_sync_dtstrt = '2020-01-01 00:00:00', acct_sync_dtend = '2020-01-20 23:59:59', "
                             "acct_days_per_req = 30 where acct_id = " + std::to_string(id)));
  }

  qmtest::TestCertificates m_certs;
  qmtest::LoopbackPeer m_peer{"ofx_peer.py"};
};

TEST_F(SyncFormsTest, ADownloadAsksForANewPasswordAndTheRetrySucceeds) {
  // Three dialogs open one after another during RunSyncDownload, so three steps are queued in that
  // order: the first run, the password request and the retry. Results go into locals that are
  // checked after the call returns.
  FormScript script;
  std::map<std::string, std::string> first, second;
  std::string firstPane, secondPane;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Sync Transactions");
    WaitAndClose(form, first, firstPane);
  });
  // The password of the account whose server asked for one, typed twice.
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Sync Password Change Request");
    auto* entry = Control<QLineEdit>(form, 1254);
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    QTest::keyClicks(entry, "n3w-secret");
    QTest::keyClicks(Control(form, 1255), "n3w-secret");
    // Return in the second box takes the entry over into the account list, where ten asterisks
    // stand in place of the ten characters typed. Button 1 then accepts the dialog and lets the
    // retry begin.
    QTest::keyClick(Control(form, 1255), Qt::Key_Return);
    auto* list = Control<QTreeWidget>(form, 1256);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "**********");
    Click(form, 1);
  });
  script.Then([&](QDialog* form) { WaitAndClose(form, second, secondPane); });

  // Each run's statements are followed up: cancelled trades, the managers
  // reloaded (regroup) and the screens told.
  int reloads = 0, notices = 0;
  HTransImporter::SetRefreshHooks([&reloads] { ++reloads; }, [&notices] { ++notices; });
  EXPECT_TRUE(qmui::RunSyncDownload());
  // The hooks hold references to the two local counters, so they must be removed before the test
  // returns.
  HTransImporter::SetRefreshHooks(nullptr, nullptr);
  // One follow-up for each run: the first counts although one of its accounts failed, and the
  // retry adds the second.
  EXPECT_EQ(reloads, 2);
  EXPECT_EQ(notices, 2);
  EXPECT_EQ(first["Brokerage"], "Successful");
  // Only the lack of success matters here; the exact wording of the status is left open.
  EXPECT_NE(first["Ira"], "Successful");
  EXPECT_NE(firstPane.find("Brokerage"), std::string::npos);
  EXPECT_EQ(second["Ira"], "Successful");
  // The accepted password is stored, never in clear.
  const std::string stored = qmtest::ScalarOf("select acct_pass from accts_table where acct_id = 3");
  // An empty value would also pass the search for the clear text below, so it has to be ruled out
  // first.
  EXPECT_FALSE(stored.empty());
  EXPECT_EQ(stored.find("n3w-secret"), std::string::npos);
  // The first reply for this account had no statement, so the transactions looked for here come
  // from the retry.
  EXPECT_GT(std::stoi(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 3")), 0);
}

TEST_F(SyncFormsTest, TheDateRangeRefusesAStartAfterTheEnd) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Change Sync Date Range ");
    // Choosing this option is what makes the date boxes editable, as the assertion on the start
    // box confirms.
    Click(form, 1155);
    auto* start = Control<QDateEdit>(form, 1157);
    auto* end = Control<QDateEdit>(form, 1158);
    ASSERT_TRUE(start->isEnabled());
    // The end is 1 March and the start 1 April, so the first OK is refused with one message and
    // the form stays open. Moving the start to 1 February puts it before the end, and the second
    // OK goes through.
    end->setDate(QDate(2020, 3, 1));
    start->setDate(QDate(2020, 4, 1));
    Click(form, 1);
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "From date should not be greater than To date.");
    start->setDate(QDate(2020, 2, 1));
    Click(form, 1);
  });
  EXPECT_TRUE(qmui::RunChangeSyncDateRange());
  // The column holds the numeric value of an HDateTime, so both sides are compared as text of that
  // number. SetUp stored 1 January for this account, so a match with 1 February proves that the
  // dialog wrote it.
  EXPECT_EQ(std::to_string(HDateTime(2020, 2, 1).GetValue()),
            qmtest::ScalarOf("select acct_sync_dtstrt from accts_table where acct_id = 2"));
}

}  // namespace
