// The OFX/QFX file import page: loading, the account list, Finish and its
// failures, and the duplicates file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <regex>
#include <string>
#include <tuple>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/TimeZone.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Drives the OFX import page without a window: a test loads a statement, takes or changes the
// account, calls OnFinish and then asks the page, the message recorder and the database what came
// of it. OnFinish parses and stores, and HasEnded tells whether the page closed.
// ImportTransactions comes after that and writes the lists of duplicates and of entries not
// imported. The account chosen on screen, the criteria, the symbol cache and the clock are shared
// by the whole process, so the fixtures set and reset them. A derived fixture adds expiring
// options, and two plain tests check the CSV lines without a database.
class ImportOfxDialogTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    // The account chosen on screen, as the program has it after a start.
    CurrentAccount("Main");
    // Cleared last, so that nothing shown while the accounts were prepared counts as a message of
    // the page.
    qmtest::Messages().Clear();
  }
  // Both values live in the application object, which outlasts the test. Left set, they would
  // preselect an account in pages that later tests open.
  void TearDown() override {
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    GetQuillmarkApp()->SetCriteria(HReportCriteria{});
    ofxtest::OfxDatabaseTest::TearDown();
  }
  static void CurrentAccount(const std::string& name) {
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, name);
  }
  // Every file gets a folder of its own, so its name can be exactly the one asked for, which
  // matters because the page's messages quote it. The temporary stream closes at the end of its
  // statement, so the file is complete on return.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = qmtest::MakeTempFolder("ofxdlg-" + name) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The texts are copied, so a list taken here stays valid after the recorder is cleared.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }
};

TEST_F(ImportOfxDialogTest, TheCurrentAccountIsPreselectedIgnoringCase) {
  struct Case {
    const char* current;
    int selected;
  };
  // Among several accounts, none is taken without a reason.
  for (const Case& c : {Case{"second", 1}, Case{"SECOND", 1}, Case{"Nobody", -1}, Case{"", -1}}) {
    // The name has to be set before the page is built, since the selection is checked straight
    // after construction. The selection is an index into the account list, not an acct_id:
    // \"Second\" has acct_id 2 and index 1, and -1 means that nothing is chosen.
    CurrentAccount(c.current);
    CImportOfxDlg dialog;
    ASSERT_EQ(dialog.Accounts().size(), 2u);
    EXPECT_EQ(dialog.GetSelection(), c.selected) << c.current;
    EXPECT_EQ(dialog.Caption(), "File Import...");
  }
}

TEST_F(ImportOfxDialogTest, AStatementOfNoKnownAccountFallsBackToTheAccountChosenOnScreen) {
  // Only the screens' criteria name the account, as in the running program.
  CurrentAccount("");
  struct Case {
    const char* id;
    const char* name;
    int selected;
  };
  // The ids below zero name groups of accounts, which cannot receive a statement, so they select
  // nothing, just like empty criteria.
  for (const Case& c : {Case{"2", "Second", 1}, Case{"1", "Main", 0}, Case{"-1", "All", -1},
                        Case{"-2", "All Taxable", -1}, Case{"", "", -1}}) {
    SCOPED_TRACE(c.name);
    HReportCriteria criteria;
    criteria.m_AccountId = c.id;
    criteria.m_AccountName = c.name;
    GetQuillmarkApp()->SetCriteria(criteria);
    CImportOfxDlg dialog;
    EXPECT_EQ(dialog.GetSelection(), c.selected);
    // The statement's number is no account's: the choice stays.
    ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
    EXPECT_EQ(dialog.GetSelection(), c.selected);
  }
}

// A file can fail at two points. LoadFile turns away what is missing, empty or no OFX at all,
// while a file that starts as OFX loads and shows its errors at Finish.
TEST_F(ImportOfxDialogTest, BadFilesAreToldAndStoreNothing) {
  struct Case {
    const char* name;
    std::string path;
    bool loads;
    std::vector<std::string> messages;
  };
  const std::string notOfx = CImportOfxDlg::kNotOfxStatement;
  const std::vector<Case> cases = {
      {"missing", qmtest::MakeTempFolder("ofxdlg-missing") + "/none.ofx", false, {CImportOfxDlg::kFileNotFound}},
      {"empty", WriteFile("empty.ofx", ""), false, {CImportOfxDlg::kFileEmpty}},
      {"CSV", WriteFile("text.ofx", "Date,Action\r\n1/1/2020,Buy\r\n"), false, {notOfx + "text.ofx"}},
      {"CSV named so", WriteFile("trades.csv", "Date,Action,Symbol\r\n1/1/2020,Buy,IBM\r\n"), false,
       {notOfx + "trades.csv"}},
      {"text", WriteFile("notes.txt", "this is totally not an ofx file\n"), false, {notOfx + "notes.txt"}},
      {"XML, not OFX", WriteFile("other.ofx", "<?xml version=\"1.0\"?>\n<rss></rss>"), false, {notOfx + "other.ofx"}},
      {"unknown status code",
       WriteFile("unknown.ofx",
                 "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>4711</CODE><SEVERITY>ERROR</SEVERITY>"
                 "</STATUS></SONRS></SIGNONMSGSRSV1></OFX>"),
       true,
       {"Error Parsing OFX file. Error -1 : Unknown Ofx Error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    CImportOfxDlg dialog;
    // A file that is no statement ends the import before any account is asked for.
    EXPECT_EQ(dialog.LoadFile(c.path), c.loads);
    // This branch is for the statement with status code 4711. It starts with an OFX tag and so
    // loads, but the code is not a known one, so Finish reports it as error -1 and leaves the page
    // open.
    if (c.loads) {
      dialog.OnFinish();
      EXPECT_FALSE(dialog.HasEnded());
    }
    EXPECT_EQ(Shown(), c.messages);
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
  }
}

TEST_F(ImportOfxDialogTest, OnlyTheStartsOfOfxFilesAreTakenAsOfx) {
  struct Case {
    const char* text;
    bool ofx;
  };
  // A byte order mark and leading blanks are passed over. After an XML declaration the OFX
  // processing instruction is required, in either letter case, so a declaration followed directly
  // by the OFX tag is refused although the bare tag is accepted. The text \":OFXER:1\" shows that
  // having the letters somewhere near the start is not enough.
  for (const Case& c : {Case{"OFXHEADER:100\r\nDATA:OFXSGML", true}, Case{"\xEF\xBB\xBF  \r\nOFXHEADER:100", true},
                        Case{"<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>", true},
                        Case{"<?xml version=\"1.0\"?><?ofx OFXHEADER=\"200\"?>", true}, Case{"  <OFX>\n<SIGNONMSGSRSV1>", true},
                        Case{"<?xml version=\"1.0\"?>\n<OFX>", false}, Case{"Date,Action", false},
                        Case{":OFXER:1", false}, Case{"", false}})
    EXPECT_EQ(StartsAsOfx(c.text), c.ofx) << c.text;
}

TEST_F(ImportOfxDialogTest, TheStatementsAccountNumberChoosesItsAccount) {
  // Without the shared test data the test is reported as skipped, not as passed.
  if (!ofxtest::HasTestData()) GTEST_SKIP() << "no shared test data";
  // The second account carries the statement's number; the screen's account
  // is the first.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = '01234567890' where acct_id = 2"));
  CImportOfxDlg dialog;
  // The page must start on the first account, or the selection of the second one below would not
  // prove that loading the statement moved it.
  ASSERT_EQ(dialog.GetSelection(), 0);
  ASSERT_TRUE(dialog.LoadFile(ofxtest::TestDataPath("ofx/ofxparse-fidelity.ofx")));
  EXPECT_EQ(dialog.GetSelection(), 1);
  dialog.OnFinish();
  ASSERT_TRUE(dialog.HasEnded());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"), "0");
  EXPECT_NE(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 2"), "0");
}

TEST_F(ImportOfxDialogTest, AStatementOfAnotherAccountNumberIsNotPutIntoTheChosenAccount) {
  // The account chosen on screen ("Main") carries a number of its own.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = '123456789' where acct_id = 1"));
  struct Case {
    const char* secondNumber;  // the second account's number
    int selected;
    bool notice;
  };
  // The statement is for X123456 while \"Main\" has 123456789. With no number on \"Second\"
  // nothing matches, so the preselected \"Main\" is dropped, the selection becomes -1 and a notice
  // asks for an account. With X123456 on \"Second\" the selection moves to index 1 and there is no
  // notice.
  for (const Case& c : {Case{"", -1, true}, Case{"X123456", 1, false}}) {
    SCOPED_TRACE(c.secondNumber);
    ASSERT_TRUE(qmtest::Exec(std::string("update accts_table set acct_num = '") + c.secondNumber +
                             "' where acct_id = 2"));
    CImportOfxDlg dialog;
    ASSERT_EQ(dialog.GetSelection(), 0);
    ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
    EXPECT_EQ(dialog.GetSelection(), c.selected);
    // GoogleTest's macros are written so that an else after them still belongs to the outer if,
    // which is why this works without braces.
    if (c.notice)
      EXPECT_EQ(dialog.AccountNotice(),
                "The statement is for account X123456, which matches none of your accounts' numbers. Please choose "
                "the account for its transactions." +
                    std::string(CImportOfxDlg::kKeepsNumberNote));
    else
      EXPECT_EQ(dialog.AccountNotice(), "");
  }
  // Nothing chosen: Finish asks for an account and stores nothing.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = '' where acct_id = 2"));
  // \"Main\" still has its differing number and \"Second\" has none again, so this page is in the
  // state of the first case: nothing is selected when Finish runs.
  CImportOfxDlg dialog;
  ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
  dialog.OnFinish();
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
}

// Accounts without numbers (as a backup without them leaves them): the
// account chosen for a statement of no known number is given the statement's
// number, so that the next import of its statements finds it without asking.
// An account with a number of its own keeps it, and a number another
// account has is not given twice.
TEST_F(ImportOfxDialogTest, TheAccountChosenForAStatementOfNoKnownNumberKeepsTheNumber) {
  CurrentAccount("");
  struct Case {
    const char* mainNumber;    // before the import
    const char* secondNumber;  // before the import
    const char* secondAfter;   // the chosen account's number after it
    bool foundNext;            // the next import finds the account itself
  };
  // In the first and third cases \"Second\" has no number and takes X123456, so the next page
  // finds it. In the second case it keeps OWN-1, the statement's number stays unknown, and the
  // next page has to ask again. The number of \"Main\" stays as it was throughout.
  const Case cases[] = {{"", "", "X123456", true}, {"", "OWN-1", "OWN-1", false}, {"M-9", "", "X123456", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mainNumber) + "/" + c.secondNumber);
    // Trades left from the previous case would make the statement's entries duplicates, and the
    // count below would be met by old rows.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::Exec(std::string("update accts_table set acct_num = '") + c.mainNumber +
                             "' where acct_id = 1"));
    ASSERT_TRUE(qmtest::Exec(std::string("update accts_table set acct_num = '") + c.secondNumber +
                             "' where acct_id = 2"));
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
    EXPECT_EQ(dialog.GetSelection(), -1);
    // The note is expected for OWN-1 too, because at this point no account has been chosen and the
    // page cannot tell whether the number will be kept.
    EXPECT_NE(dialog.AccountNotice().find(CImportOfxDlg::kKeepsNumberNote), std::string::npos);
    // This is the list index of \"Second\", not its acct_id.
    ASSERT_TRUE(dialog.Select(1));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    EXPECT_NE(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 2"), "0");
    EXPECT_EQ(qmtest::ScalarOf("select acct_num from accts_table where acct_id = 2"), c.secondAfter);
    EXPECT_EQ(qmtest::ScalarOf("select acct_num from accts_table where acct_id = 1"), c.mainNumber);
    // The next import of the same account's statement.
    CImportOfxDlg next;
    // A new page is needed to see the stored number at work: it has to find the account from the
    // database, not from a choice made earlier in the same page.
    ASSERT_TRUE(next.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
    EXPECT_EQ(next.GetSelection(), c.foundNext ? 1 : -1);
    EXPECT_EQ(next.AccountNotice().empty(), c.foundNext);
  }
  // The number is another account's already: the account chosen is not
  // given it.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'X123456' where acct_id = 1"));
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = '' where acct_id = 2"));
  CImportOfxDlg dialog;
  ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
  // The number now leads to \"Main\". The user then overrides that with \"Second\", which receives
  // the trades but not the number, since two accounts with one number would make later statements
  // ambiguous.
  EXPECT_EQ(dialog.GetSelection(), 0);
  ASSERT_TRUE(dialog.Select(1));
  dialog.OnFinish();
  ASSERT_TRUE(dialog.HasEnded());
  EXPECT_EQ(qmtest::ScalarOf("select acct_num from accts_table where acct_id = 2"), "");
}

TEST_F(ImportOfxDialogTest, WithoutAChosenAccountFinishAsksForOne) {
  CurrentAccount("");
  CImportOfxDlg dialog;
  ASSERT_EQ(dialog.GetSelection(), -1);
  ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
  dialog.OnFinish();
  EXPECT_FALSE(dialog.HasEnded());
  // The whole list is compared, so a second message, for example about a failed store, would fail
  // the test as well.
  EXPECT_EQ(Shown(), (std::vector<std::string>{CImportOfxDlg::kChooseAccount}));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
}

TEST_F(ImportOfxDialogTest, AStatementWithAnErrorKeepsNothingAndTheDialogStaysOpen) {
  std::string text = ofxtest::ReadBytes(ofxtest::FixturePath("statement-102.ofx"));
  const std::size_t at = text.find("<DTSTART>20200101");
  ASSERT_NE(at, std::string::npos);
  // The error status is put inside the statement, behind a sign-on that succeeded, so it is met
  // after parsing has begun.
  text.insert(at, "<STATUS><CODE>2000<SEVERITY>ERROR</STATUS>");
  CImportOfxDlg dialog;
  ASSERT_TRUE(dialog.LoadFile(WriteFile("error.ofx", text)));
  dialog.OnFinish();
  EXPECT_FALSE(dialog.HasEnded());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].rfind("Error Parsing OFX file. Error 2000 : ", 0), 0u) << Shown()[0];
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
  // Positions and securities are checked along with the trades, because a statement can bring all
  // three and an error must leave none of them behind.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from port_table"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'IBM'"), "0");
}

TEST_F(ImportOfxDialogTest, APurchaseOfNegativeUnitsIsLeftOutByNameAndTheRestStored) {
  std::string text = ofxtest::ReadBytes(ofxtest::FixturePath("statement-102.ofx"));
  // The first purchase (FITID B-1001) with -100 units.
  const std::size_t at = text.find("<UNITS>100</UNITS>", text.find("<FITID>B-1001"));
  // If the FITID is missing, the inner search gives npos, and a search starting there gives npos
  // too, so this one check covers both texts.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string("<UNITS>100</UNITS>").size(), "<UNITS>-100</UNITS>");
  CImportOfxDlg dialog;
  ASSERT_TRUE(dialog.LoadFile(WriteFile("negative.ofx", text)));
  dialog.OnFinish();
  ASSERT_TRUE(dialog.HasEnded()) << ::testing::PrintToString(Shown());
  // The list of entries not imported is written in this step, so its path is read afterwards.
  dialog.ImportTransactions();
  // Nothing of it is stored; the other 16 entries are.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_note_id = 'B-1001'"), "0");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"), "16");
  ASSERT_EQ(dialog.GetImported().size(), 1u);
  // The statement has 17 entries. Without the refused purchase 16 are left, told as 11 trades and
  // 5 others.
  EXPECT_EQ(ImportedMessage(dialog.GetImported()), "11 trades and 5 other entries imported into Main");
  // Named, with the reason, in the list of entries not imported.
  const std::string listed = ofxtest::ReadBytes(dialog.GetNotImportedPath());
  EXPECT_NE(listed.find(",B-1001,BUYSTOCK,459200101,its UNITS -100 are below 0 for a purchase\r\n"),
            std::string::npos)
      << listed;
}

TEST_F(ImportOfxDialogTest, ARefusedWriteIsToldAndNothingIsKept) {
  // One trade's insert fails for no fault of its own (the transaction lost,
  // a full disk or table, a storage-engine error, an interrupted
  // statement): nothing of the statement is kept, the server's words are
  // told, and no entry is listed as refused.
  struct Case {
    int code;
    const char* state;
    const char* text;
  };
  // These codes describe the state of the server or the transaction, not a bad entry. Skipping the
  // entry and going on would store an incomplete statement, so the whole store has to be given up.
  for (const Case& c : {Case{1213, "40001", "deadlock"}, Case{1021, "HY000", "disk full"},
                        Case{1114, "HY000", "table full"}, Case{1030, "HY000", "engine error"},
                        Case{1317, "70100", "interrupted"}}) {
    SCOPED_TRACE(c.code);
    qmtest::Messages().Clear();
    // The pattern picks entries whose id ends in 2, so a purchase such as B-1001 does not set it
    // off and the failure can strike after other rows were written. Setting mysql_errno makes the
    // client see the given code as if the server itself had raised it.
    ASSERT_TRUE(qmtest::Exec(
        "create trigger qm_test_refuse_trades before insert on trans_table for each row "
        "if new.trans_note_id like '%2' then signal sqlstate '" + std::string(c.state) + "' set mysql_errno = " +
        std::to_string(c.code) + ", message_text = '" + c.text + "'; end if"));
    // The destructor runs at the end of each pass, and also when an ASSERT leaves the test early.
    // A trigger left behind would make the next CREATE fail and would refuse trades in other
    // tests.
    struct DropTrigger {
      ~DropTrigger() { qmtest::Exec("drop trigger qm_test_refuse_trades"); }
    } drop;
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
    dialog.OnFinish();
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(Shown(), (std::vector<std::string>{std::string(CImportOfxDlg::kStoreFailed) + "\n" + c.text}));
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'IBM'"), "0");
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from port_table"), "0");
    // Neither list may name an entry, since none of them caused the failure.
    EXPECT_TRUE(dialog.GetDuplicates().empty());
    EXPECT_TRUE(dialog.GetNotImportedPath().empty());
  }
}

// The COMMIT after the statement's trades are written fails on its way to
// the server, as an allocation failure would.
std::atomic<bool> g_tradesWritten{false};
// The hook sees the text of each statement. Commits before the first insert into trans_table pass,
// and the first one after it throws. The exchange clears the flag in the same step, so just one
// COMMIT fails and later ones go through until trades are written again.
void FailTheCommitAfterTrades(const std::string& sql) {
  if (sql.rfind("insert into trans_table", 0) == 0 || sql.rfind("INSERT INTO trans_table", 0) == 0)
    g_tradesWritten = true;
  if (sql == "COMMIT" && g_tradesWritten.exchange(false)) throw std::bad_alloc();
}

// A store that fails at its COMMIT tells the COMMIT's own failure, not the
// text of an earlier statement the database refused (here an entry it
// refused for itself, which the statement leaves out); nothing is kept.
TEST_F(ImportOfxDialogTest, AStoreThatFailsAtItsCommitTellsTheCommitsOwnError) {
  // The second pass adds an earlier refusal of B-1001 with SQLSTATE 45000, which the store takes
  // as that entry's own fault and survives. Both passes expect the same message, so \"refused by
  // test\" must not show up in place of the COMMIT's error.
  for (bool earlierRefusal : {false, true}) {
    SCOPED_TRACE(earlierRefusal);
    qmtest::Messages().Clear();
    if (earlierRefusal)
      ASSERT_TRUE(qmtest::Exec("create trigger qm_test_refuse_trades before insert on trans_table for each row "
                               "if new.trans_note_id = 'B-1001' then signal sqlstate '45000' set message_text = "
                               "'refused by test'; end if"));
    struct Cleanup {
      bool trigger;
      // Besides the trigger, this takes away the hook and the flag. Left in place, the hook would
      // throw in the first later test that commits trades.
      ~Cleanup() {
        DBQuery::SetStatementHook(nullptr);
        g_tradesWritten = false;
        if (trigger) qmtest::Exec("drop trigger qm_test_refuse_trades");
      }
    } cleanup{earlierRefusal};
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(ofxtest::FixturePath("statement-102.ofx")));
    // Cleared before the hook is set, so that an insert seen earlier cannot make an unrelated
    // COMMIT fail.
    g_tradesWritten = false;
    DBQuery::SetStatementHook(&FailTheCommitAfterTrades);
    dialog.OnFinish();
    // Taken off before the checks, so their own queries run without it.
    DBQuery::SetStatementHook(nullptr);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_EQ(Shown(), (std::vector<std::string>{std::string(CImportOfxDlg::kStoreFailed) +
                                                 "\nthere was not enough memory for the statement (error 2008)"}));
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
  }
}

TEST_F(ImportOfxDialogTest, AReplayWritesTheDuplicatesFileWithCrLfLines) {
  // An account without broker row imports with broker 1010.
  ASSERT_TRUE(qmtest::Exec("set foreign_key_checks = 0"));
  // The result is kept and asserted after the foreign key checks are on again. An assertion here
  // would leave the test with the checks off for the rest of the session. They are off in the
  // first place because broker 65000 has no row to refer to.
  const bool moved = qmtest::Exec("update accts_table set brok_id = 65000 where acct_id = 2");
  ASSERT_TRUE(qmtest::Exec("set foreign_key_checks = 1"));
  ASSERT_TRUE(moved);
  CurrentAccount("Second");
  const std::string path = ofxtest::FixturePath("statement-102.ofx");
  {
    CImportOfxDlg first;
    ASSERT_TRUE(first.LoadFile(path));
    first.OnFinish();
    ASSERT_TRUE(first.HasEnded());
    EXPECT_EQ(first.EndResult(), kAnswerOk);
    first.ImportTransactions();
    // Nothing was a duplicate in the first import, so no file may be written and the path stays
    // empty.
    EXPECT_TRUE(first.GetDuplicatesPath().empty());
  }
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 2"), "17");
  // With the folder gone, the second import has to create it again to write its file.
  std::filesystem::remove_all(GetDataFolderPath());
  qmtest::Messages().Clear();
  CImportOfxDlg second;
  ASSERT_TRUE(second.LoadFile(path));
  second.OnFinish();
  ASSERT_TRUE(second.HasEnded());
  // All 17 entries are already stored. That is not a failure: the page still ends, and the entries
  // wait in this list until the file is written.
  EXPECT_EQ(second.GetDuplicates().size(), 17u);
  second.ImportTransactions();
  const std::string written = second.GetDuplicatesPath();
  EXPECT_TRUE(std::regex_search(written, std::regex("/Duplicates_[0-9]{14}\\.csv$"))) << written;
  EXPECT_EQ(std::filesystem::path(written).parent_path(), std::filesystem::path(GetDataFolderPath()));
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ(Shown()[0], std::string("Duplicate transactions found. Such transactions will not be imported\n and "
                                    "will be saved in a file named ") +
                            written);
  const std::string file = ofxtest::ReadBytes(written);
  // The user's trades: the owner's alone.
  EXPECT_EQ(std::filesystem::status(written).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(file.rfind(std::string(CImportOfxDlg::kDuplicatesHeader) + "\r\n", 0), 0u);
  size_t lines = 0;
  // Stepping by 2 moves past the CRLF just found, so no line end is counted twice.
  for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
  // One header and 17 duplicates make 18 lines. The next check counts plain line feeds and also
  // expects 18, which proves that none stands without its carriage return.
  EXPECT_EQ(lines, 18u);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 18);
  // The leading line end ties the match to the start of a row. The values agree with each other:
  // 100 shares at 120.50 are 12050.00, and the commission of 7.95 brings the total to 12057.95.
  EXPECT_NE(file.find("\r\n01/15/2020 09:30:00,01/17/2020 00:00:00,Buy,100,IBM,120.50,7.95,12057.95,Second,B-1001,"
                      "BOUGHT IBM B-1001\r\n"),
            std::string::npos)
      << file;
  // Writing the file empties the list, so the same entries are not reported again.
  EXPECT_TRUE(second.GetDuplicates().empty());
  // The options of the statement all have their underlying described.
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(ImportOfxDialogTest, ADuplicatesFileThatCannotBeWrittenIsToldWithItsPath) {
  const std::string path = ofxtest::FixturePath("statement-102.ofx");
  // The first pass stores the statement, and the second finds all of it stored already and so has
  // duplicates to write.
  for (int pass = 0; pass < 2; ++pass) {
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(path));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    if (pass == 0) continue;
    // The data folder is a file: nothing can be written inside it.
    std::filesystem::remove_all(GetDataFolderPath());
    // A plain file in the folder's place makes the write fail whatever rights the user has, where
    // withdrawn permissions would not stop an administrator.
    std::ofstream(GetDataFolderPath()) << "not a folder";
    qmtest::Messages().Clear();
    EXPECT_FALSE(dialog.WriteDuplicatesFile());
    ASSERT_EQ(Shown().size(), 2u);
    const std::string prefix =
        "Duplicate transactions found. Such transactions will not be imported\n and will be "
        "saved in a file named ";
    ASSERT_EQ(Shown()[0].rfind(prefix, 0), 0u);
    // The path is taken from the first message, because the page keeps none after a failed write.
    // The prefix is asserted beforehand, so the cut falls in the right place.
    const std::string file = Shown()[0].substr(prefix.size());
    EXPECT_EQ(Shown()[1], CImportOfxDlg::kDuplicatesNotWritten + file);
    EXPECT_TRUE(dialog.GetDuplicatesPath().empty());
    // The plain file has to go, or later tests could not create the data folder.
    std::filesystem::remove(GetDataFolderPath());
  }
}

TEST(DuplicateLineTest, ValuesAreWrittenAsTheProgramsCsvFields) {
  // The action is stored as the number 2 and written as \"Sell\", which needs the enumerations
  // registered first.
  RegisterEnumerations();
  DBData record("trans_schema");
  record.SetField("trans_dttrade", std::to_string(qmtest::MakePacked(2020, 3, 5, 14, 7, 9)));
  record.SetField("trans_dtsettle", std::to_string(qmtest::MakePacked(2020, 3, 9)));
  record.SetField("trans_action", 2);
  record.SetField("trans_qty", "40");
  record.SetField("sym_name", "IBM");
  record.SetField("trans_unitprice", "125.00");
  record.SetField("trans_commission", "7.95");
  record.SetField("trans_total", "4992.05");
  record.SetField("trans_note_id", "S-1003");
  record.SetField("trans_note_user", "SOLD IBM, \"LATE\"");
  // A settlement date without a time is written as midnight. The note holds a comma and quotes, so
  // the field is put in quotes and each inner quote is doubled. The total is 40 times 125.00 less
  // the commission: 5000.00 - 7.95 = 4992.05.
  EXPECT_EQ(DuplicateLine(record, "Main"),
            "03/05/2020 14:07:09,03/09/2020 00:00:00,Sell,40,IBM,125.00,7.95,4992.05,Main,S-1003,"
            "\"SOLD IBM, \"\"LATE\"\"\"");
}

// Texts of a statement that would read as formulas in a spreadsheet are
// written as text in the duplicates list and the list of entries not
// imported; the amounts stay numbers, and the files are the owner's alone.
TEST(DuplicateLineTest, TextsThatWouldReadAsFormulasAreWrittenAsText) {
  RegisterEnumerations();
  // The samples start with the four characters that make a spreadsheet read a cell as a formula:
  // equals, plus, minus and at.
  const char* const notes[] = {"=cmd|' /C calc'!A0", "+1+1", "-2+3", "@SUM(A1)"};
  for (const char* note : notes) {
    DBData record("trans_schema");
    record.SetField("trans_dttrade", std::to_string(qmtest::MakePacked(2020, 3, 5, 14, 7, 9)));
    record.SetField("trans_dtsettle", std::to_string(qmtest::MakePacked(2020, 3, 9)));
    record.SetField("trans_action", 2);
    // The quantity and the total start with a minus just as \"-2+3\" does, yet they must come out
    // unchanged. What decides is whether the field is a text or an amount, not its first
    // character.
    record.SetField("trans_qty", "-40");
    record.SetField("sym_name", note);
    record.SetField("trans_unitprice", "125.00");
    record.SetField("trans_commission", "7.95");
    record.SetField("trans_total", "-4992.05");
    record.SetField("trans_note_id", note);
    record.SetField("trans_note_user", note);
    // A leading apostrophe makes a spreadsheet show the rest of the cell as text.
    const std::string safe = std::string("'") + note;
    EXPECT_EQ(DuplicateLine(record, "Main"), "03/05/2020 14:07:09,03/09/2020 00:00:00,Sell,-40," + safe +
                                                 ",125.00,7.95,-4992.05,Main," + safe + "," + safe);
  }

  std::vector<OfxSkippedEntry> entries;
  // The note fills every field of the entry but the kind, so each of those columns is checked.
  // \"BUYDEBT\" has no such first character and stays as it is.
  for (const char* note : notes) entries.push_back({note, note, "BUYDEBT", note, note});
  std::string path;
  ASSERT_TRUE(WriteNotImportedEntries(entries, path));
  // Masking with all permission bits and comparing for equality also fails if the group or others
  // may read the file.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string file = ofxtest::ReadBytes(path);
  for (const char* note : notes) {
    const std::string safe = std::string("'") + note;
    EXPECT_NE(file.find("\r\n" + safe + "," + safe + ",BUYDEBT," + safe + "," + safe + "\r\n"), std::string::npos)
        << file;
  }
}

}  // namespace

namespace {

// Options of account 1 on a stock QQ, all expiring on 19 March 2021: a bought
// call (101), a bought index call (102) and half a bought call (103).
class ImportOfxAutoExpireTest : public ImportOfxDialogTest {
 protected:
  // The base fixture comes first, since it provides the accounts these rows refer to. A zero time
  // zone bias keeps the dates from depending on the machine's zone. The expiry dates and the clock
  // are fixed, so the test gives the same result on any day.
  void SetUp() override {
    ImportOfxDialogTest::SetUp();
    platform::SetStandardBiasOverride(0);
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size) values "
        "('QQ', 'QQ', 0, NULL, NULL, NULL), ('QQC', 'QQC', 1, 'QQ', '2021-03-19 00:00:00', 100000000), "
        "('QIX', 'QIX', 3, '!INDEX!', '2021-03-19 00:00:00', 100000000), "
        "('QQH', 'QQH', 1, 'QQ', '2021-03-19 00:00:00', 100000000)"));
    // Quantities are stored in millionths: 1000000 is one contract and 500000 is half of one. The
    // contract size of 100000000 is 100 in the same way.
    for (const auto& [id, symbol, qty] :
         {std::tuple{101, "QQC", "1000000"}, std::tuple{102, "QIX", "1000000"}, std::tuple{103, "QQH", "500000"}}) {
      ASSERT_TRUE(qmtest::Exec(
          "insert into trans_table (trans_id, acct_id, sym_name, trans_action, trans_pos, trans_type, trans_qty, "
          "trans_unitprice, trans_total, trans_dttrade, trans_dtsettle) values (" +
          std::to_string(id) + ", 1, '" + symbol + "', 5, 1, 1, " + qty +
          ", 1000000, 100000000, '2021-03-01 10:00:00', '2021-03-02 00:00:00')"));
    }
    // The symbols were inserted by plain SQL, which the cache does not notice, so it is built anew
    // before a page asks it for types and expiry dates.
    HSymbolCache::Destroy();
    HSymbolCache::Instance(false)->LoadAll();
    HDateTime::PinNowUtc(qmtest::MakePacked(2021, 3, 19, 15, 0, 0));
  }
  // The pinned clock, the bias and the session belong to the process and would reach into later
  // tests. They are released before the base fixture is torn down.
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    platform::ClearStandardBiasOverride();
    HSession::Destroy();
    ImportOfxDialogTest::TearDown();
  }
  // Finish on a statement that holds nothing but a sign-on reply.
  void FinishEmptyStatement(CImportOfxDlg& dialog) {
    ASSERT_TRUE(
        dialog.LoadFile(WriteFile("signon.ofx",
                                  "<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS>"
                                  "</SONRS></SIGNONMSGSRSV1></OFX>")));
    dialog.OnFinish();
    // An ASSERT in a helper leaves the helper and not the calling test, so the caller goes on
    // after a failure here. As the statement has no trades, an expiry found later can come only
    // from AutoExpireOptions.
    ASSERT_TRUE(dialog.HasEnded());
  }
  // A closed lot has a row in grp_table that names its opening trade, so 0 means the option is
  // still open.
  static std::string ClosedCount(int id) {
    return qmtest::ScalarOf("select count(*) from grp_table where trans_id_open = " + std::to_string(id));
  }
};

TEST_F(ImportOfxAutoExpireTest, ExpiredBoughtCallsAreExpiredWhenThePreferenceIsOn) {
  struct Case {
    bool on;
    int day;  // of March 2021, 15:00 UTC
    bool expires;
  };
  // The cases share one database with no clean-up between them, so their order matters. The one
  // that expires the option has to be last, because its trade and closed lot would still be
  // counted in a case after it. Together they show that the preference must be on and that the
  // expiry day must have come: the 18th is too early and the 19th is enough.
  for (const Case& c : {Case{false, 19, false}, Case{true, 18, false}, Case{true, 19, true}}) {
    SCOPED_TRACE(std::to_string(c.on) + " " + std::to_string(c.day));
    const bool on = c.expires;
    HDateTime::PinNowUtc(qmtest::MakePacked(2021, 3, c.day, 15, 0, 0));
    HSession::Instance()->GetPreferences()->SetBool(41, c.on);
    CImportOfxDlg dialog;
    FinishEmptyStatement(dialog);
    dialog.AutoExpireOptions();
    const std::string expired = qmtest::ScalarOf("select count(*) from trans_table where trans_action = " +
                                                 std::to_string(static_cast<int>(TransActionExpireBuyCall)));
    EXPECT_EQ(expired, on ? "1" : "0");
    EXPECT_EQ(ClosedCount(101), on ? "1" : "0");
    // The index option and the half contract expire on the same day and still stay open, so the
    // date and the preference alone are not sufficient.
    EXPECT_EQ(ClosedCount(102), "0");
    EXPECT_EQ(ClosedCount(103), "0");
    for (const std::string& text : Shown()) EXPECT_NE(text, CImportOfxDlg::kAutoExpireFailed);
  }
}

}  // namespace

namespace {

// What the symbol cache answers of every name sym_table holds.
std::vector<std::string> SymbolCacheView(HSymbolCache* cache) {
  // The names come from the table and not from the cache, so a symbol the cache lacks still gets a
  // line and shows up as a difference. The set sorts them, which makes two views comparable line
  // by line.
  DBQueryResult rows;
  EXPECT_TRUE(Database::Instance()->Select("select sym_name from sym_table", rows, false, false, false));
  std::set<std::string> names;
  for (const HRow& row : rows) names.insert(row[0]);
  std::vector<std::string> view;
  for (const std::string& name : names) {
    std::ostringstream line;
    std::string research;
    cache->GetResearchSymbol(name, research);
    line << name << '|' << cache->HasSymbol(name) << '|' << cache->GetSymbolType(name) << '|'
         << cache->GetPrice(name) << '|' << cache->GetDescription(name) << '|' << cache->GetContractSize(name)
         << '|' << research;
    view.push_back(line.str());
  }
  return view;
}

}  // namespace

// Seeded statements of new and known securities, each imported through the
// page with the refresh after it: the symbols the import wrote are read again
// by name, and the cache then answers as a cache read afresh from the store.
// A known security the statement gives with the values it has stored is not
// written again (the store here refuses any change of a security); one whose
// values differ, if only in letter case, is.
TEST_F(ImportOfxDialogTest, AKnownSecurityIsWrittenOnlyWhenTheStatementChangesIt) {
  // Numbers the FITIDs, so that each statement brings a new trade and none is dropped as a
  // duplicate of the one before.
  int entry = 0;
  // Imports one purchase of the same security, QZ, and returns the reasons for whatever was not
  // imported, or an empty text if there were none. An empty price leaves the UNITPRICE tag of the
  // security out. The total fits the trade: 5 units at 20 and a commission of 1 are 101.
  auto import = [&](const std::string& secName, const std::string& price) {
    const std::string fitId = "K-" + std::to_string(++entry);
    const std::string text =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
        "<SEVERITY>INFO</STATUS><DTSERVER>20240110</SONRS></SIGNONMSGSRSV1><INVSTMTMSGSRSV1><INVSTMTTRNRS>"
        "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS><DTASOF>20240110<CURDEF>USD"
        "<INVACCTFROM><BROKERID>known.example<ACCTID>K-1</INVACCTFROM><INVTRANLIST><DTSTART>20240101"
        "<DTEND>20240110<BUYSTOCK><INVBUY><INVTRAN><FITID>" +
        fitId +
        "<DTTRADE>20240102093000</INVTRAN><SECID><UNIQUEID>999900200<UNIQUEIDTYPE>CUSIP</SECID><UNITS>5"
        "<UNITPRICE>20<COMMISSION>1<TOTAL>-101</INVBUY><BUYTYPE>BUY</BUYSTOCK></INVTRANLIST></INVSTMTRS>"
        "</INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID>"
        "<UNIQUEID>999900200<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>" +
        secName + "<TICKER>QZ" + (price.empty() ? "" : "<UNITPRICE>" + price) +
        "</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>\r\n";
    CImportOfxDlg dialog;
    // The lambda returns a value, so the ASSERT macros, which need a void function, cannot be used
    // in it.
    EXPECT_TRUE(dialog.LoadFile(WriteFile("known.ofx", text)));
    EXPECT_TRUE(dialog.SelectAccountName("Main"));
    dialog.OnFinish();
    EXPECT_TRUE(dialog.HasEnded()) << ::testing::PrintToString(Shown());
    // The trade is stored whatever became of its security.
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_note_id = '" + fitId + "'"), "1");
    std::string refused;
    for (const OfxSkippedEntry& skipped : dialog.GetNotImported()) refused += skipped.reason + "\n";
    return refused;
  };
  // The security has to be stored before the trigger exists, so that the cases below meet it as a
  // known one.
  EXPECT_EQ(import("Quiet Co", "20"), "");
  // The trigger turns any update of a security into a refusal, so a write that was not needed
  // becomes visible as a reason in the result.
  ASSERT_TRUE(qmtest::Exec("create trigger ofx_keep_securities before update on sym_table for each row "
                           "signal sqlstate '45000' set message_text = 'kept'"));
  struct Case {
    const char* secName;
    const char* price;
    bool written;
  };
  // No update gets through, so every case is compared with the same stored values, \"Quiet Co\"
  // and 20. Trailing blanks and a missing price count as no change, while a difference in case, a
  // price of 20.01 or an added full stop leads to a write.
  for (const Case& c : {Case{"Quiet Co", "20", false}, Case{"Quiet Co", "", false}, Case{"Quiet Co   ", "20", false},
                        Case{"QUIET CO", "20", true}, Case{"Quiet Co", "20.01", true}, Case{"Quiet Co.", "", true}}) {
    SCOPED_TRACE(std::string(c.secName) + " @ " + c.price);
    EXPECT_EQ(import(c.secName, c.price), c.written ? "the security \"QZ\" could not be stored\n" : "");
  }
  ASSERT_TRUE(qmtest::Exec("drop trigger ofx_keep_securities"));
  // Confirms that the refused updates left the first description in place.
  EXPECT_EQ(qmtest::ScalarOf("select sym_desc from sym_table where sym_name = 'QZ'"), "Quiet Co");
}

// Seeded statements of new and known securities (the same values again, or a
// name or price changed), each imported through the page with the refresh
// after it: the store holds the values each statement gave last, the page
// counts the trades stored, and the cache then answers as a cache read afresh
// from the store.
TEST_F(ImportOfxDialogTest, TheRefreshReadsTheWrittenSymbolsAsAFullReloadWould) {
  // A ticker's place in this list is also the last digit of its CUSIP, so one pick always means
  // the same security. Two of the names differ in letter case alone, and the empty price stands
  // for a statement that gives none.
  const char* const tickers[] = {"QA", "QB", "QC", "QD", "QE"};
  const char* const names[] = {"NAME 0", "NAME 1", "Name 1"};
  const char* const prices[] = {"", "12.5", "13.25"};
  // What the store should hold of each ticker: its description and price.
  std::map<std::string, std::pair<std::string, std::string>> expected;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    // The standard fixes the numbers this generator yields for a seed, and they are reduced with a
    // plain remainder, not a distribution, so a failing seed and step can be repeated on any
    // platform.
    std::mt19937 random(seed);
    // Each seed starts with a new cache, but the stored rows and the expected values carry over
    // from one seed to the next.
    HSymbolCache::Destroy();
    HSymbolCache* cache = HSymbolCache::Instance();
    for (int step = 0; step < 5; ++step) {
      std::string securities;
      std::string trades;
      const int count = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < count; ++i) {
        // The same security can be picked twice in one statement. Both trades count, since their
        // FITIDs differ, while the name and the price given last are the ones expected in the
        // store.
        const int pick = static_cast<int>(random() % 5);
        const std::string cusip = "99990010" + std::to_string(pick);
        const std::string fitId = "F" + std::to_string(seed) + "-" + std::to_string(step) + "-" + std::to_string(i);
        trades += "<BUYSTOCK><INVBUY><INVTRAN><FITID>" + fitId + "<DTTRADE>20240102093000</INVTRAN><SECID>" +
                  "<UNIQUEID>" + cusip + "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>" + std::to_string(1 + random() % 20) +
                  "<UNITPRICE>12.5<COMMISSION>1<TOTAL>-126</INVBUY><BUYTYPE>BUY</BUYSTOCK>";
        const std::string name = names[random() % 3];
        const std::string price = prices[random() % 3];
        securities += "<STOCKINFO><SECINFO><SECID><UNIQUEID>" + cusip + "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>" + name +
                      "<TICKER>" + tickers[pick] + (price.empty() ? "" : "<UNITPRICE>" + price) +
                      "</SECINFO></STOCKINFO>";
        expected[tickers[pick]].first = name;
        // A statement without a price leaves the stored one alone, so the earlier expectation
        // stays. After 12.5 and then no price, 12.5 is still expected.
        if (!price.empty()) expected[tickers[pick]].second = price;
      }
      const std::string text =
          "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
          "<SEVERITY>INFO</STATUS><DTSERVER>20240110</SONRS></SIGNONMSGSRSV1><INVSTMTMSGSRSV1><INVSTMTTRNRS>"
          "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS><DTASOF>20240110<CURDEF>USD"
          "<INVACCTFROM><BROKERID>refresh.example<ACCTID>R-1</INVACCTFROM><INVTRANLIST><DTSTART>20240101"
          "<DTEND>20240110" +
          trades + "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>" +
          securities + "</SECLIST></SECLISTMSGSRSV1></OFX>\r\n";
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
      // Trades pile up over the steps and seeds, so the check compares the growth of the table
      // with the number of trades in this statement.
      const std::string before = qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1");
      CImportOfxDlg dialog;
      ASSERT_TRUE(dialog.LoadFile(WriteFile("refresh.ofx", text)));
      ASSERT_TRUE(dialog.SelectAccountName("Main"));
      dialog.OnFinish();
      ASSERT_TRUE(dialog.HasEnded());
      dialog.ImportTransactions();
      ASSERT_EQ(dialog.GetImported().size(), 1u);
      EXPECT_EQ(dialog.GetImported()[0].trades, count);
      EXPECT_EQ(dialog.GetImported()[0].others, 0);
      EXPECT_EQ(StrToInt(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1")),
                StrToInt(before) + count);
      // This is the refresh under test, and it must run before the cache is questioned. It gets
      // the symbols the page wrote, and an empty text means that it met no error.
      EXPECT_EQ(HTransImporter::FollowStatementImport(dialog.StoredSymbols()), "");
      // The refresh leaves no reload of the whole table.
      EXPECT_NE(cache->GetReloadMode(), SymbolReloadAll);
      // The same object must still be in use. A cache replaced during the refresh would have been
      // read in full, and the comparison below would prove nothing.
      ASSERT_EQ(HSymbolCache::Instance(), cache);
      for (const auto& [ticker, values] : expected) {
        EXPECT_EQ(cache->GetDescription(ticker), values.first) << ticker;
        // A security that no statement has priced yet is expected to answer 0.
        EXPECT_DOUBLE_EQ(cache->GetPrice(ticker), values.second.empty() ? 0.0 : StrToDouble(values.second)) << ticker;
      }
      // Taken before the cache is destroyed, because the comparison needs the answers it gives
      // after the refresh by name.
      const std::vector<std::string> reloaded = SymbolCacheView(cache);
      HSymbolCache::Destroy();
      // The old pointer is invalid after Destroy, so it is replaced here. The fresh cache serves
      // both as the measure for this step and as the starting point of the next.
      cache = HSymbolCache::Instance();
      EXPECT_EQ(reloaded, SymbolCacheView(cache));
    }
  }
}
