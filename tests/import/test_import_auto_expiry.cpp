// The automatic expiry of options after an OFX file import: it runs once the
// import's jobs have ended, as a job of its own, and tells which options it
// expired.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "platform/TimeZone.h"
#include "tests/import/OfxMenuImport.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

// A statement of one bought stock for the account number.
std::string OneBuyStatement(const std::string& account) {
  // The header block ends at the empty line, and the SGML after it leaves value elements such as
  // CODE unclosed. The total of -201.00 is 10 shares at 20.00 plus the commission of 1.00.
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
         "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
         "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20210319120000"
         "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>"
         "<INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
         "<INVSTMTRS><DTASOF>20210319<CURDEF>USD<INVACCTFROM><BROKERID>example.com<ACCTID>" +
         account +
         "</INVACCTFROM><INVTRANLIST><DTSTART>20210101<DTEND>20210319"
         "<BUYSTOCK><INVBUY><INVTRAN><FITID>B-77<DTTRADE>20210310093000<DTSETTLE>20210312</INVTRAN>"
         "<SECID><UNIQUEID>999990101<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>20.00<COMMISSION>1.00"
         "<TOTAL>-201.00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>"
         "<SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID><UNIQUEID>999990101<UNIQUEIDTYPE>CUSIP</SECID>"
         "<SECNAME>QQ HOLDINGS<TICKER>QQ</SECINFO><STOCKTYPE>COMMON</STOCKINFO></SECLIST></SECLISTMSGSRSV1>"
         "</OFX>\n";
}

// Account 1 ("Main") holds options on the stock QQ: a bought call (101) and a
// put sold to open (104) expiring on 19 March 2021, a bought call expiring a
// month later (105) and a bought index call of 19 March (102); account 2
// holds a bought call of 19 March too (106).
class ImportAutoExpiryTest : public ofxtest::OfxDatabaseTest {
 protected:
  // Builds the state the import starts from: two accounts with "Main" as the current one, a
  // selected client whose preferences the test can switch, and the option trades. The hooks and
  // the cache come last, once the rows they concern exist.
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    // Each option names its underlying and expiry date; the stock has neither. Contract sizes are
    // stored in millionths, so 100000000 is 100 shares a contract.
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('QQ', 'QQ', 0, NULL, NULL, NULL), ('QQC', 'QQC', 1, 'QQ', '2021-03-19 00:00:00', 100000000), "
        "('QQP', 'QQP', 2, 'QQ', '2021-03-19 00:00:00', 100000000), "
        "('QQD', 'QQD', 1, 'QQ', '2021-04-16 00:00:00', 100000000), "
        "('QIX', 'QIX', 3, '!INDEX!', '2021-03-19 00:00:00', 100000000)"));
    // The fields are trade id, account, symbol and action: 5 for a bought call and 11 for a put
    // sold to open.
    for (const auto& [id, account, symbol, action] :
         {std::tuple{101, 1, "QQC", 5}, std::tuple{104, 1, "QQP", 11}, std::tuple{105, 1, "QQD", 5},
          std::tuple{102, 1, "QIX", 5}, std::tuple{106, 2, "QQC", 5}}) {
      // One contract at a price of 1, in millionths. The total is 1 x 1 x 100 = 100, stored as
      // 100000000.
      ASSERT_TRUE(qmtest::Exec(
          "insert into trans_table (trans_id, acct_id, sym_name, trans_action, trans_pos, trans_type, trans_qty, "
          "trans_unitprice, trans_total, trans_dttrade, trans_dtsettle) values (" +
          std::to_string(id) + ", " + std::to_string(account) + ", '" + symbol + "', " + std::to_string(action) +
          ", 1, 1, 1000000, 1000000, 100000000, '2021-03-01 10:00:00', '2021-03-02 00:00:00')"));
    }
    // The cache is rebuilt so that it holds the symbols just inserted by plain SQL.
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    HTransImporter::SetRefreshHooks([this] { ++reloads; }, [this] { ++refreshes; });
    qmtest::Messages().Clear();
  }
  // The hooks capture this fixture, so they must be gone before it is destroyed. The clock, the
  // bias, the session and the current account are program-wide too and are put back before the
  // base class tears down.
  void TearDown() override {
    HTransImporter::SetRefreshHooks(nullptr, nullptr);
    HDateTime::PinNowUtc(0);
    platform::ClearStandardBiasOverride();
    HSession::Destroy();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    ofxtest::OfxDatabaseTest::TearDown();
  }
  // Imports the statement as the File menu does: the page's Finish runs as
  // a job, as its form runs it.
  bool Import(const std::string& path) {
    return ofxtest::ImportAsTheFileMenuDoes(path);
  }
  // Counts the groups that the given trade opens. A count gives a row even when nothing matches,
  // so an open position reads as "0" and not as a missing value.
  static std::string Closed(int id) {
    return qmtest::ScalarOf("select count(*) from grp_table where trans_id_open = " + std::to_string(id));
  }
  int reloads = 0;
  int refreshes = 0;
};

// Runs one import per case and compares the jobs, the closed positions and the messages. On the
// 19th 101 and 104 expire, while 105 has a later date, 102 is an index call and 106 belongs to the
// account that was not imported into. On the 18th the expiry job still runs but closes nothing and
// says nothing; with the preference off there is no second job.
TEST_F(ImportAutoExpiryTest, TheImportEndsThenTheAccountsExpiredOptionsAreExpiredAsAJobOfTheirOwnAndNamed) {
  struct Case {
    const char* name;
    bool preference;
    int day;  // of March 2021, 15:00 UTC
    std::vector<std::string> jobs;
    std::vector<int> closed;  // of 101, 104, 105, 102, 106
    std::string told;         // after the import's summary; empty for nothing
  };
  const std::string both = AutoExpiredMessage({"QQC", "QQP"});
  const std::vector<Case> cases = {
      {"expiry day", true, 19, {"Importing File...", CImportOfxDlg::kAutoExpireCaption}, {1, 1, 0, 0, 0}, both},
      {"before it", true, 18, {"Importing File...", CImportOfxDlg::kAutoExpireCaption}, {0, 0, 0, 0, 0}, ""},
      {"preference off", false, 19, {"Importing File..."}, {0, 0, 0, 0, 0}, ""},
  };
  // The cases compare with text made by the same function the program offers, so its wording is
  // pinned here once, literally.
  EXPECT_EQ(both,
            "2 option positions closed after the import: 2 expired.\nExpired: QQC, QQP\n\n"
            "To undo them, use Tools > Options - Undo Exercise/Assign.");
  const std::string path = qmtest::MakeTempFolder("auto-expiry") + "/statement.ofx";
  std::ofstream(path, std::ios::binary) << OneBuyStatement("X-77");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the fixture back to its five open trades. Without this the groups of the first case
    // would still count as closed in the next ones, and the stock bought by the earlier import
    // would still be stored.
    ASSERT_TRUE(qmtest::Exec("delete from grp_table"));
    ASSERT_TRUE(qmtest::Exec("delete from trans_table where trans_id not in (101, 104, 105, 102, 106)"));
    // The pinned day is what separates the first two cases: 19 March is the expiry date itself, 18
    // March the day before.
    HDateTime::PinNowUtc(qmtest::MakePacked(2021, 3, c.day, 15, 0, 0));
    HSession::Instance()->GetPreferences()->SetBool(41, c.preference);
    qmtest::Messages().Clear();
    // The count may already be above zero, so the check below compares it with this earlier value.
    const int nested = platform::JobNestingReports();
    // A new recorder for each case, so that its captions and ends belong to this import alone.
    qmtest::RecordingProgress progress;
    ASSERT_TRUE(Import(path));
    // One job after the other, none inside another.
    EXPECT_EQ(platform::JobNestingReports(), nested);
    EXPECT_EQ(progress.Window().Captions(), c.jobs);
    // As many ends as captions: each job that started was also finished.
    EXPECT_EQ(progress.Window().Ends(), static_cast<int>(c.jobs.size()));
    EXPECT_FALSE(platform::IsJobRunning());
    const std::vector<int> ids = {101, 104, 105, 102, 106};
    // The ids stand in the same order as the expected counts in the case, so the index pairs them.
    for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Closed(ids[i]), std::to_string(c.closed[i])) << ids[i];
    // The import's summary, then what the expiry did.
    std::vector<std::string> shown;
    for (const auto& m : qmtest::Messages().Messages()) shown.push_back(m.text);
    // The summary must come first. The expiry adds its message after it, and adds none when
    // nothing expired.
    std::vector<std::string> expected = {"1 trade imported into Main"};
    if (!c.told.empty()) expected.push_back(c.told);
    EXPECT_EQ(shown, expected);
    if (!c.told.empty()) {
      // The mask 0xF0 keeps the icon bits of the message box flags, so the buttons do not matter
      // to the check.
      EXPECT_EQ(qmtest::Messages().Messages().back().flags & 0xF0u, unsigned(platform::kMbIconInformation));
      // One expiry trade for the bought call 101 and one for the sold put 104, which have
      // different actions.
      EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1 and trans_action in (" +
                                 std::to_string(static_cast<int>(TransActionExpireBuyCall)) + ", " +
                                 std::to_string(static_cast<int>(TransActionExpireSalePutOpen)) + ")"),
                "2");
    }
  }
}

// The count goes by positions and the names by distinct options: three entries with two names read
// as "3 option positions" and list each name in order of first appearance. One position takes the
// singular and "undo it". An empty list gives empty text, which is what the cases above without a
// message expect.
TEST(AutoExpiredMessageTest, CountsThePositionsAndNamesEachOptionOnce) {
  EXPECT_EQ(AutoExpiredMessage({}), "");
  EXPECT_EQ(AutoExpiredMessage({"ACMEC20"}),
            "1 option position closed after the import: 1 expired.\nExpired: ACMEC20\n\n"
            "To undo it, use Tools > Options - Undo Exercise/Assign.");
  // Two lots of one option, one of another.
  EXPECT_EQ(AutoExpiredMessage({"ACMEC20", "ACMEP15", "ACMEC20"}),
            "3 option positions closed after the import: 3 expired.\nExpired: ACMEC20, ACMEP15\n\n"
            "To undo them, use Tools > Options - Undo Exercise/Assign.");
}

}  // namespace
