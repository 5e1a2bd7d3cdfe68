// The import wizard end to end: real files in a temporary folder, the
// embedded database, and the pages played by a scripted host.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/Enumerations.h"
#include "core/HChunkBuffer.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/wizard/CImportConfirmTransActionsDlg.h"
#include "import/wizard/CImportDataRangePages.h"
#include "import/wizard/CImportDesignateColumnsDlg.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "import/wizard/CImportSelectSeperatorDlg.h"
#include "import/wizard/CImportTransAdjustDlg.h"
#include "import/wizard/CImportTransDialog.h"
#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "import/wizard/SupportLink.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransRecord.h"
#include "platform/SettingsStore.h"
#include "tests/import/TransImportTestSupport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using importtest::AddSymbol;
using wizardtest::As;
using wizardtest::ScopedPages;

// Seventeen column headings with the line end included, so a test makes a file by putting its rows
// straight after it. The tests of the error file cut the two characters of the line end off again
// and add ",Reason", which gives the eighteen columns they expect there.
const char* const kOwnHeading =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. "
    "Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note\r\n";

// A file in the program's own layout: two accounts (one the client lacks, one
// in other letter case), one unknown symbol, a quoted note with commas and an
// amount in parentheses.
const char* const kOwnRows =
    "03/02/2026,03/04/2026,Buy,100,IBM,Intl Business,12.30,4.50,0,0,0,0,0,\"(1,234.50)\",MAIN,1001,\"note, with, "
    "commas\"\r\n"
    "03/05/2026,,Sell,50,IBM,Intl Business,13,2,0,0,0,0,0,648,Other,1002,\r\n"
    "03/06/2026,,Buy,10,ZZNEW,New Co,5,1,0,0,0,0,0,51,Main,1003,\"says \"\"hi\"\"\"\r\n";

// The messages build up in the order they were shown until Messages().Clear() is called. A test
// that runs the wizard more than once has to clear them between runs, or the texts of the earlier
// run stay in front of the new ones.
std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// The rows of a select, each joined with "|".
std::vector<std::string> Rows(const std::string& sql) {
  DBQueryResult result;
  std::vector<std::string> rows;
  // A failed select gives one marker row, not an empty vector, so a broken statement cannot pass
  // for a table without rows.
  if (!Database::Instance()->Select(sql, result, false, false, false)) return {"<failed>"};
  for (const HRow& row : result) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    rows.push_back(line);
  }
  return rows;
}

// Reads in binary so that the line ends and any bytes outside ASCII come back as they were
// written. A file that cannot be opened gives an empty string, which the line counts in the tests
// then catch.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every test here starts with the client "default", the accounts Main (1) and Second (2), one
// known symbol of type 0 and a fresh folder for its files. Any other symbol in a test file is
// therefore unknown unless the test adds it first.
class ImportWizardTest : public importtest::ImportTest {
 protected:
  void SetUp() override {
    importtest::ImportTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    ASSERT_TRUE(AddSymbol("IBM", 0));
    // The current account is a setting of the application and outlives a single test. It is
    // emptied before and after each one, so a wizard built without an account does not pick up the
    // choice of an earlier test.
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    m_folder = qmtest::MakeTempFolder("wizard");
  }
  void TearDown() override {
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    importtest::ImportTest::TearDown();
  }

  // Binary mode keeps the CRLF line ends and single bytes such as \xE9 exactly as the test spelled
  // them. The stream is a temporary that closes at the end of its statement, so the bytes are on
  // disk before the path is returned. Writing the same name again replaces the file, which the
  // tests with loops rely on.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = m_folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  static std::string Scalar(const std::string& sql) { return qmtest::ScalarOf(sql); }

  // The main page's step: checks nothing, presses "Continue" and lets the timer run.
  static wizardtest::ScriptedPages::Step ContinueToTheEnd() {
    return [](WizardPageModel& shown) {
      auto& page = As<CImportTransDialog>(shown);
      page.OnContinue();
      page.RunTimedSteps();
      // A page that is still open after the timed steps answers Cancel, so a test that expects
      // kAnswerOk from Run fails when the import stops halfway.
      return page.HasEnded() ? page.EndResult() : kAnswerCancel;
    };
  }
  // The resolve step: every unknown symbol ticked as a stock, then Continue.
  static wizardtest::ScriptedPages::Step ResolveAsStocks() {
    return [](WizardPageModel& shown) {
      auto& page = As<CResolveUndefSymbolsDlg>(shown);
      EXPECT_EQ(page.m_CurrentStep, 0);
      // Ticking at step 0 is what makes the symbols stocks. As no symbol is then left for the
      // later steps, a single Continue ends the page.
      for (size_t i = 0; i < page.SymbolRows().size(); ++i) page.SetTick(i, true);
      page.OnContinue();
      EXPECT_TRUE(page.HasEnded());
      return page.EndResult();
    };
  }
  // The resolve step: Continue through every step without a tick, and Cancel
  // to the question on the last, which leaves the symbols undefined.
  static wizardtest::ScriptedPages::Step LeaveUndefined() {
    return [](WizardPageModel& shown) {
      auto& page = As<CResolveUndefSymbolsDlg>(shown);
      while (page.m_CurrentStep < CResolveUndefSymbolsDlg::kLastStep) page.OnContinue();
      // The answer has to be in place before Continue is pressed, because the question is put and
      // answered inside that call.
      qmtest::Messages().Answer(platform::kIdCancel);
      page.OnContinue();
      EXPECT_TRUE(page.HasEnded());
      return page.EndResult();
    };
  }

  std::string m_folder;
};

// Takes the shortest way through the wizard: the file's heading is the built-in one, so no profile
// page appears and the main page comes first. The script then checks the counts, redirects one
// account and lets the commit run, and the tables are read back to see what arrived.
TEST_F(ImportWizardTest, AFileInTheOwnLayoutIsFittedByTheBuiltInProfileAndCommitted) {
  const std::string path = Write("trades.csv", std::string(kOwnHeading) + kOwnRows);
  const std::string profiles = Scalar("select count(*) from imp_profile_table");
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CImportTransDialog>(shown);
    // Three rows but only two distinct symbols, one known and one new, so the symbol counts are 1
    // and 1 while the transaction count is 3.
    EXPECT_EQ("3", page.TransactionCount());
    EXPECT_EQ("1", page.RecognisedCount());
    EXPECT_EQ("1", page.UnrecognisedCount());
    EXPECT_EQ(CImportTransDialog::kGreenMarker, page.MarkerColour(1));
    EXPECT_EQ(CImportTransDialog::kNoMarker, page.MarkerColour(2));
    // The file's account names, letter case ignored; the unknown one goes to the default.
    const auto& rows = page.AccountRows();
    // The three rows name MAIN, Other and Main. The first and last differ only in letter case and
    // share one entry, which leaves two.
    EXPECT_EQ(2u, rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].from == "Other") {
        EXPECT_EQ("Main", rows[i].to);
        // This choice is what puts the second trade into account 2 in the rows read back below.
        // Left alone, it would go to Main with the others.
        page.SetDestination(i, "Second");
      } else {
        EXPECT_EQ("Main", rows[i].to);
      }
    }
    page.OnContinue();
    page.RunTimedSteps();
    EXPECT_EQ("Finish", page.ContinueText());
    return page.EndResult();
  });
  // The steps stand in the order in which the pages open. The resolve page opens while the main
  // page's step is still inside RunTimedSteps, so its step comes second although it finishes
  // first.
  scripted.pages.Then(ResolveAsStocks());

  int refreshes = 0;
  // The hook is static and holds a reference to a local counter, so it has to be taken off again
  // before this test returns. The count of 1 shows that a whole import refreshes once, not once
  // for each row.
  HTransImporter::SetRefreshHooks(nullptr, [&] { ++refreshes; });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerOk, wizard.Run(path));
  HTransImporter::SetRefreshHooks(nullptr, nullptr);
  EXPECT_EQ(1, refreshes);
  EXPECT_EQ(0u, scripted.pages.PendingSteps());
  EXPECT_EQ((std::vector<std::string>{"Import Transactions", "Import - Resolve Undefined Symbols 2a of 3"}),
            scripted.pages.Captions());
  EXPECT_EQ((std::vector<std::string>{"Import Successful!"}), Shown());
  // Ordered by trade date, the rows come back in file order. The quoted note keeps its commas, and
  // the doubled quotes around hi are read as single ones.
  EXPECT_EQ((std::vector<std::string>{"1|IBM|note, with, commas", "2|IBM|", "1|ZZNEW|says \"hi\""}),
            Rows("select acct_id, sym_name, trans_note_user from trans_table order by trans_dttrade"));
  // Totals are stored in millionths: 1,234.50 becomes 1234500000. The absolute value is taken, so
  // this line checks the size of the amount in parentheses and not its sign.
  EXPECT_EQ("1234500000", Scalar("select abs(trans_total) from trans_table where trans_note_id = '1001'"));
  EXPECT_EQ("0", Scalar("select sym_type from sym_table where sym_name = 'ZZNEW'"));
  // The built-in profile is not stored again.
  EXPECT_EQ(profiles, Scalar("select count(*) from imp_profile_table"));
}

// Builds a profile page by page from a statement with lines before and after its trades, then
// imports a second statement to show that the stored profile alone is enough. Both runs end in the
// same select, so the automatic run is measured against the one set up by hand.
TEST_F(ImportWizardTest, ABrokerFileMakesAProfileThatTheNextFileUsesWithoutAPage) {
  ASSERT_TRUE(qmtest::Exec("insert into broker_table (brok_id, brok_name) values (2020, 'Acme')"));
  ASSERT_TRUE(qmtest::Exec("update accts_table set brok_id = 2020 where acct_id = 1"));
  // The wizards below are built without an account name, so the account and its broker come from
  // this setting. It is written in lower case on purpose while the account is called Main; rows in
  // account 1 and a profile of broker 2020 show that it was found.
  GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "main");
  ASSERT_TRUE(AddSymbol("XYZ", 0));
  // Three lines come before the heading and a further section follows "Total", so the import is
  // only right if both ends of the data are found. The action words, the heading "Shares" and the
  // semicolons all differ from the program's own layout and give each page below something to
  // settle.
  const std::string body =
      "Acme Brokerage\r\nStatement for March\r\nTrades\r\n"
      "Trade Date;Activity;Symbol;Description;Shares;Price;Commission;Amount\r\n"
      "03/02/2026;Bought;XYZ;Xyz Corp;100;10;5;1005\r\n"
      "03/03/2026;Buy;IBM;Intl Business;10;100;1;1001\r\n"
      "03/04/2026;BUY TO OPEN;IBM;Intl Business;1;100;0;100\r\n"
      "03/05/2026;SOLD TO OPEN;XYZ;Xyz Corp;20;11;2;218\r\n"
      "03/06/2026;Reinvest Dividend;CAFE;Caf\xE9 Holdings;0.5;10;0;5\r\n"
      "Total\r\n"
      "Positions\r\nXYZ;80\r\n";
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    EXPECT_TRUE(p.NewChecked());
    p.TypeName("Acme Trades");
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportProfilePrecDlg>(shown);
    p.OnPrecedingKeyword();
    p.OnSelection(2, 0, 6);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    EXPECT_TRUE(As<CImportProfileSelRowDlg>(shown).OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportProfileEndDlg>(shown);
    p.OnKeyword();
    // Here the lines count from the heading as 0: the five trades are 1 to 5 and "Total" is 6. Its
    // five characters become the keyword that ends the data, which keeps the position line below
    // it out of the import.
    p.OnSelection(6, 0, 5);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectSeperatorDlg>(shown);
    // The page opens with a comma although the file uses semicolons, so the separator has to be
    // typed under "Other" before the columns can come apart.
    EXPECT_EQ(',', p.m_Separator);
    p.OnOther();
    p.SetOtherText(";");
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportDesignateColumnsDlg>(shown);
    const std::vector<std::string> headings = p.Headings();
    // Both start at -1, so a heading that is not in the list fails the checks below instead of
    // passing unnoticed.
    int shares = -1, quantity = -1;
    for (size_t i = 0; i < headings.size(); ++i) {
      if (headings[i] == "Extra?: Shares") shares = static_cast<int>(i);
      if (headings[i] == "Quantity") quantity = static_cast<int>(i);
    }
    EXPECT_GE(shares, 2);
    EXPECT_GE(quantity, 2);
    // The column is selected first and the new heading then applies to that selection. Without
    // this pair of calls the share counts would stay under an extra heading and not reach the
    // quantity.
    p.OnSelectColumn(shares);
    p.OnChangeHeading(quantity);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportConfirmTransActionsDlg>(shown);
    // Column 1 is retyped in lower case for the word "Buy". The trade with that word is still
    // stored with action 0, as the expected rows show.
    for (size_t i = 0; i < p.ListRows().size(); ++i)
      if (p.ListRows()[i].word == "Buy") p.OnEndEdit(static_cast<int>(i), 1, "buy");
    p.OnContinue();
    return kAnswerOk;
  });
  scripted.pages.Then(ContinueToTheEnd());
  scripted.pages.Then(ResolveAsStocks());

  CImportTransDialog first;
  EXPECT_EQ(kAnswerOk, first.Run(Write("acme-march.csv", body)));
  EXPECT_EQ(0u, scripted.pages.PendingSteps());
  EXPECT_EQ((std::vector<std::string>{"Import Successful!"}), Shown());
  // Kept in a variable because both imports are read with it. The id breaks ties between trades of
  // one date, so the two results can be compared row by row.
  const std::string rowsSql =
      "select acct_id, sym_name, trans_action, trans_qty, trans_unitprice, abs(trans_total) from trans_table "
      "order by trans_dttrade, trans_id";
  const std::vector<std::string> stored = Rows(rowsSql);
  // "Bought", "Buy" and "BUY TO OPEN" all arrive as action 0, "SOLD TO OPEN" as 3 and "Reinvest
  // Dividend" as 1. The totals are in millionths, so 1005 reads 1005000000.
  EXPECT_EQ((std::vector<std::string>{"1|XYZ|0|100.000000|10|1005000000", "1|IBM|0|10.000000|100|1001000000",
                                      "1|IBM|0|1.000000|100|100000000", "1|XYZ|3|20.000000|11|218000000",
                                      "1|CAFE|1|0.500000|10|5000000"}),
            stored);
  // The file holds the accented letter as the single byte E9; the database has to hold it as the
  // two UTF-8 bytes C3 A9.
  EXPECT_EQ("Caf\xC3\xA9 Holdings", Scalar("select sym_desc from sym_table where sym_name = 'CAFE'"));
  EXPECT_EQ("2020", Scalar("select imp_brok_id from imp_profile_table where imp_profile_name = 'Acme Trades'"));
  EXPECT_EQ("Trades", Scalar("select imp_prec_kword from imp_profile_table where imp_profile_name = 'Acme Trades'"));

  // The next file of the broker goes through with the stored profile.
  qmtest::Messages().Clear();
  // Emptying the table lets the second import be compared on its own. The symbols stay, so CAFE is
  // known by now and the script needs no resolve step this time.
  ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
  scripted.pages.Then(ContinueToTheEnd());
  std::string april = body;
  // Only the month in the statement's second line changes. The trades are the same, which is why
  // the stored rows must come out equal.
  april.replace(april.find("March"), 5, "April");
  CImportTransDialog second;
  EXPECT_EQ(kAnswerOk, second.Run(Write("acme-april.csv", april)));
  EXPECT_EQ("Import Transactions", scripted.pages.Captions().back());
  // Nine pages in the first run and one in the second. Any profile page shown for the second file
  // would raise the count.
  EXPECT_EQ(10u, scripted.pages.Captions().size());
  EXPECT_EQ((std::vector<std::string>{"Import Successful!"}), Shown());
  EXPECT_EQ(stored, Rows(rowsSql));
}

// One row is sound, one has the unknown action "Fee" and one has no symbol. The page is cancelled
// at once, so the error file must already have been written by the analysis and not by the commit.
TEST_F(ImportWizardTest, RejectedRowsGoToTheErrorFileAndTheProfileIsNotStored) {
  const std::string path = Write("rejects.csv", std::string(kOwnHeading) +
                                                    "03/02/2026,,Buy,100,IBM,,10,0,0,0,0,0,0,1000,Main,1,\r\n"
                                                    "03/02/2026,,Fee,1,IBM,,0,0,0,0,0,0,0,5,Main,2,\r\n"
                                                    "03/03/2026,,Buy,1,,,10,0,0,0,0,0,0,10,Main,3,\r\n");
  const std::string profiles = Scalar("select count(*) from imp_profile_table");
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CImportTransDialog>(shown);
    EXPECT_EQ("1", page.TransactionCount());
    page.OnCancel();
    return kAnswerCancel;
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(path));
  EXPECT_EQ(2, wizard.m_ErrorCount);
  const std::string folder = GetDataFolder();
  // The folder's special characters are escaped before it goes into the pattern, because a dot or
  // bracket in a path would otherwise be read as part of the expression. After the folder come the
  // fixed name and exactly fourteen digits.
  EXPECT_TRUE(std::regex_match(wizard.m_ErrorFilePath,
                               std::regex(std::regex_replace(folder, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                          "/import_error_[0-9]{14}\\.csv")))
      << wizard.m_ErrorFilePath;
  ASSERT_EQ(1u, Shown().size());
  EXPECT_EQ("2 Transaction(s) could not be imported because the transaction type was not recognized or because "
            "there was an error within the transaction line. \nThe file will be written to " +
                wizard.m_ErrorFilePath,
            Shown()[0]);
  std::vector<std::string> lines;
  std::istringstream text(ReadAll(wizard.m_ErrorFilePath));
  // getline removes only the line feed, so the exact comparisons below also fail if the error file
  // has a carriage return before it.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(3u, lines.size());
  // The file's own heading, and the reason in a column of its own.
  EXPECT_EQ(std::string(kOwnHeading).substr(0, std::string(kOwnHeading).size() - 2) + ",Reason", lines[0]);
  // Fields are separated by a comma and a space in the rows, though by a bare comma in the
  // heading. Starting at 1 and adding one for each separator gives 17 fields of the layout plus
  // the reason, 18 in all; an empty field still counts because its separators are there.
  for (size_t i = 1; i < lines.size(); ++i) {
    size_t fields = 1;
    for (size_t at = lines[i].find(", "); at != std::string::npos; at = lines[i].find(", ", at + 2)) ++fields;
    EXPECT_EQ(18u, fields) << lines[i];
  }
  EXPECT_EQ("03/02/2026, , Fee, 1, IBM, , 0, 0, 0, 0, 0, 0, 0, 5, Main, 2, , Action Fee is not known", lines[1]);
  EXPECT_EQ("03/03/2026, , Buy, 1, , , 10, 0, 0, 0, 0, 0, 0, 10, Main, 3, , Missing Symbol information", lines[2]);
  EXPECT_EQ(profiles, Scalar("select count(*) from imp_profile_table"));
  EXPECT_EQ("0", Scalar("select count(*) from trans_table"));
}

// The rejected rows come from the user's file: a note that would read as a
// formula in a spreadsheet is written as text, the amounts stay numbers, and
// the file is its owner's alone.
TEST_F(ImportWizardTest, RejectedNotesThatWouldReadAsFormulasAreWrittenAsTextInAnOwnerOnlyFile) {
  // The four notes begin with =, +, - and @. Each sits in a row with the unknown action "Fee", so
  // every one of them ends up in the error file.
  const char* const notes[] = {"=cmd|' /C calc'!A0", "+1+1", "-2+3", "@SUM(A1)"};
  std::string file = kOwnHeading;
  int id = 1;
  for (const char* note : notes)
    file += "03/02/2026,,Fee,1,IBM,,0,0,0,0,0,0,0,-5.00,Main,-" + std::to_string(id++) + ".50," + note + "\r\n";
  // One row that can be imported, so the count of 4 below shows that the rejected rows alone are
  // counted and written.
  file += "03/02/2026,,Buy,100,IBM,,10,0,0,0,0,0,0,1000,Main,9,\r\n";
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CImportTransDialog>(shown).OnCancel();
    return kAnswerCancel;
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(Write("formulas.csv", file)));
  ASSERT_EQ(4, wizard.m_ErrorCount);
  // The mask leaves only the permission bits of owner, group and others. Comparing for equality
  // means that a single extra bit, such as reading by the group, fails the test.
  EXPECT_EQ(std::filesystem::status(wizard.m_ErrorFilePath).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::vector<std::string> lines;
  std::istringstream text(ReadAll(wizard.m_ErrorFilePath));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  ASSERT_EQ(5u, lines.size());
  std::set<std::string> written;
  for (size_t i = 1; i < lines.size(); ++i) {
    // The note is the last field of the file's layout; the reason follows.
    const std::string fields = lines[i].substr(0, lines[i].rfind(", "));
    written.insert(fields.substr(fields.rfind(", ") + 2));
    // A number stays a number, a negative one too.
    EXPECT_NE(lines[i].find(", 5, Main, -" + std::to_string(i) + ".50, '"), std::string::npos) << lines[i];
  }
  std::set<std::string> expected;
  // A leading apostrophe is the mark of text: "+1+1" must be written as '+1+1. The ID -1.50 in the
  // same row also starts with a minus but gets none, as the check in the loop shows.
  for (const char* note : notes) expected.insert(std::string("'") + note);
  EXPECT_EQ(expected, written);
}

TEST_F(ImportWizardTest, FileKindsFollowTheNameAndAnEmptyFileShowsNoPage) {
  const std::vector<std::pair<std::string, ImportFileKind>> cases = {
      {"/data/Removed Transactions.csv", Removed}, {"/data/REMOVED TRANSACTIONS.CSV", Removed},
      {"/data/my removed.csv", Csv},              {"/data/trades.TXT", Txt},
      {"/data/trades.dat", Csv},                  {"/data/money.qif", Qif},
      {"/data/money.QMQIF", Qif},                 {"/data/noextension", Csv}};
  for (const auto& [path, kind] : cases) {
    CImportTransDialog wizard;
    // The path is put into lower case before the kind is determined, which is how the capital
    // letters in the cases are covered. The name has to be the full "removed transactions" to
    // count as that kind, and an extension that is not recognised, or none, falls back to Csv.
    wizard.m_FilePath = ToLower(path);
    wizard.DetermineFileKind();
    EXPECT_EQ(kind, wizard.m_FileKind) << path;
  }
  // No step is scripted, so the empty list of captions below proves that both files were turned
  // down before a page opened.
  ScopedPages scripted;
  CImportTransDialog empty;
  EXPECT_EQ(kAnswerCancel, empty.Run(Write("empty.csv", "")));
  CImportTransDialog missing;
  EXPECT_EQ(kAnswerCancel, missing.Run(m_folder + "/Missing.csv"));
  EXPECT_TRUE(scripted.pages.Captions().empty());
  EXPECT_EQ((std::vector<std::string>{"File is empty.", "File cannot be found."}), Shown());
  EXPECT_EQ("0", Scalar("select count(*) from trans_table"));
}

// A stored profile of the broker "None" for the file's headings in the given order.
void StoreProfile(const std::string& name, const std::vector<std::string>& order) {
  // The profile reads a comma file with its heading in row 0 and its data from row 1. Its single
  // action word is "b", while the files that use it write "B", so a fit also depends on the letter
  // case being ignored.
  HImportProfileStore store;
  HImportProfile& p = store.Profile();
  p.imp_profile_name = name;
  p.imp_heading_row = 0;
  p.imp_data_row = 1;
  p.imp_seperator = ',';
  p.imp_col_order = order;
  p.imp_org_col_order = order;
  p.imp_brok_id = 1010;
  p.action_words = {{"b", "Buy"}};
  // A failed ASSERT returns from this helper only. The failure is recorded, but the calling test
  // goes on without the profile.
  ASSERT_TRUE(store.Save());
}

// Runs the same file against different sets of stored profiles. The caption of the first page
// tells the outcome: the main page means a profile was taken, the choice page means the user is
// asked. No message may appear either way.
TEST_F(ImportWizardTest, CandidatesAreTriedSilentlyAndOnlyAFittingOneIsUsed) {
  const std::string file = "Date,Action,Symbol,Quantity,Price,Amount\r\n03/02/2026,B,IBM,10,10,100\r\n";
  const std::vector<std::string> fileOrder = {"trans_dttrade", "trans_action", "sym_name",
                                              "trans_qty",     "trans_unitprice", "trans_total"};
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> profiles;
    bool choicePage;
  };
  // The reordered profile swaps symbol and quantity, and the shorter one lacks the amount. Both
  // are near misses, so they show that the columns must agree in order and in number.
  std::vector<std::string> reordered = fileOrder;
  std::swap(reordered[2], reordered[3]);
  std::vector<std::string> shorter(fileOrder.begin(), fileOrder.end() - 1);
  // In the last case both profiles fit the file, yet the choice page is expected: with two to
  // choose from, the wizard does not pick one by itself.
  const std::vector<Case> cases = {
      {"one broker profile that fits", {fileOrder}, false},
      {"headings in another order", {reordered}, true},
      {"one heading more in the file", {shorter}, true},
      {"two broker profiles", {fileOrder, fileOrder}, true},
  };
  for (const Case& c : cases) {
    // Profiles left from the previous case would count as candidates in this one. Their action
    // words live in a table of their own and have to go as well.
    ASSERT_TRUE(qmtest::Exec("delete from imp_transtype_table where imp_profile_name like 'broker%'"));
    ASSERT_TRUE(qmtest::Exec("delete from imp_profile_table where imp_profile_name like 'broker%'"));
    for (size_t i = 0; i < c.profiles.size(); ++i) StoreProfile("broker" + std::to_string(i), c.profiles[i]);
    qmtest::Messages().Clear();
    // A new host for each case starts with an empty list of captions, so the single caption
    // checked below belongs to this case.
    ScopedPages scripted;
    if (c.choicePage) {
      scripted.pages.Then([](WizardPageModel& shown) {
        shown.OnCancel();
        return kAnswerCancel;
      });
    } else {
      scripted.pages.Then([](WizardPageModel& shown) {
        auto& page = As<CImportTransDialog>(shown);
        EXPECT_EQ("1", page.TransactionCount());
        shown.OnCancel();
        return kAnswerCancel;
      });
    }
    CImportTransDialog wizard("Main");
    EXPECT_EQ(kAnswerCancel, wizard.Run(Write("candidates.csv", file))) << c.name;
    ASSERT_EQ(1u, scripted.pages.Captions().size()) << c.name;
    const std::string expected =
        c.choicePage ? "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1a of 4" : "Import Transactions";
    EXPECT_EQ(expected, scripted.pages.Captions()[0]) << c.name;
    EXPECT_TRUE(Shown().empty()) << c.name;
  }
}

// A file with this name opens on the designation page, although its columns are the program's own.
// Going back from there must not end the wizard: the profile it had chosen is dropped, no other
// fits, and the user gets the choice page.
TEST_F(ImportWizardTest, BackOnTheDesignationPageOfAnAutomaticProfileTriesTheNextCandidate) {
  const std::string path = Write("Removed Transactions.csv", std::string(kOwnHeading) + kOwnRows);
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CImportDesignateColumnsDlg>(shown);
    return kAnswerBack;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CImportSelectProfileDlg>(shown);
    shown.OnCancel();
    return kAnswerCancel;
  });
  CImportTransDialog wizard;
  EXPECT_EQ(kAnswerCancel, wizard.Run(path));
  EXPECT_EQ((std::vector<std::string>{"Import \xE2\x80\x93 Analysis (Data Format Discovery)",
                                      "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1a of 4"}),
            scripted.pages.Captions());
  EXPECT_EQ("0", Scalar("select count(*) from trans_table"));
}

// Unlike a delimited file, this kind needs no keyword, row or separator page: the choice page
// leads straight to the columns and then to the action words. The fixture is copied into the
// test's own folder under the same name and imported from there.
TEST_F(ImportWizardTest, TheQifFixtureImportsWithTheConfirmedWordsAndStoresItsProfile) {
  std::ifstream in(std::string(QM_IMPORT_FIXTURES) + "/investments.qif", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  ASSERT_TRUE(AddSymbol("MSFT", 0));
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1 of 3", p.Caption());
    p.TypeName("Money");
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    EXPECT_TRUE(As<CImportDesignateColumnsDlg>(shown).OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportConfirmTransActionsDlg>(shown);
    // Column 2 takes the program's action for a word of the file. These two choices are what the
    // last checks look for: "Div" stored as action 27 and "ReinvDiv" as action 1.
    for (size_t i = 0; i < p.ListRows().size(); ++i) {
      if (p.ListRows()[i].word == "Div") p.OnEndEdit(static_cast<int>(i), 2, "Income Dividend");
      if (p.ListRows()[i].word == "ReinvDiv") p.OnEndEdit(static_cast<int>(i), 2, "Buy - Reinvest");
    }
    p.OnContinue();
    return kAnswerOk;
  });
  scripted.pages.Then(ContinueToTheEnd());
  // The MSFT purchase's amount leaves out its commission: the amount is recomputed.
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CImportTransAdjustDlg>(shown);
    EXPECT_EQ("MSFT", page.ImportPreview().at(1));
    page.CheckCorrection(CImportTransAdjustDlg::kAmount);
    page.OnOk();
    return kAnswerOk;
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerOk, wizard.Run(Write("investments.qif", bytes.str())));
  EXPECT_EQ(0u, scripted.pages.PendingSteps());
  EXPECT_EQ("1", Scalar("select count(*) from imp_profile_table where imp_profile_name = 'Money'"));
  EXPECT_EQ("27", Scalar("select imp_qm_type from imp_transtype_table where imp_profile_name = 'Money' and "
                         "imp_file_type = 'div'"));
  EXPECT_EQ("1", Scalar("select count(*) from trans_table where trans_action = 27 and sym_name = 'IBM'"));
  EXPECT_EQ("1", Scalar("select count(*) from trans_table where trans_action = 1 and sym_name = 'IBM'"));
}

// Plays one import for each kind of server failure. The first row is stored without trouble before
// the second fails, so an empty table at the end shows that the whole commit was undone and not
// just the refused row.
TEST_F(ImportWizardTest, AFailedCommitLeavesTheTableAsItWas) {
  // Two rows; the server fails the second for no fault of the row (the
  // transaction lost, a full disk or table, a storage-engine error, an
  // interrupted statement): nothing is kept, and the message gives the
  // server's words.
  const std::string path =
      Write("trades.csv", std::string(kOwnHeading) + "03/02/2026,,Buy,100,IBM,,10,0,0,0,0,0,0,1000,Main,1,\r\n" +
                              "03/03/2026,,Buy,7,IBM,,10,0,0,0,0,0,0,70,Main,2,\r\n");
  struct Case {
    int code;
    const char* state;
    const char* text;
  };
  for (const Case& c : {Case{1213, "40001", "deadlock"}, Case{1021, "HY000", "disk full"},
                        Case{1114, "HY000", "table full"}, Case{1030, "HY000", "engine error"},
                        Case{1317, "70100", "interrupted"}}) {
    SCOPED_TRACE(c.code);
    qmtest::Messages().Clear();
    // The trigger answers the second row with the error under test. Its quantity 7 is 7000000 in
    // millionths, and the first row's 100 does not match, so exactly one insert is refused. The
    // text given here is the one that must turn up in the message.
    ASSERT_TRUE(qmtest::Exec("create trigger refuse_rows before insert on trans_table for each row "
                             "if new.trans_qty = 7000000 then signal sqlstate '" + std::string(c.state) +
                             "' set mysql_errno = " + std::to_string(c.code) + ", message_text = '" + c.text +
                             "'; end if"));
    ScopedPages scripted;
    scripted.pages.Then([](WizardPageModel& shown) {
      auto& page = As<CImportTransDialog>(shown);
      page.OnContinue();
      page.RunTimedSteps();
      EXPECT_EQ(1, page.m_NotReady);
      EXPECT_FALSE(page.ContinueEnabled());
      // "Continue" by keyboard now closes the page.
      page.OnContinue();
      return page.EndResult();
    });
    CImportTransDialog wizard("Main");
    EXPECT_EQ(kAnswerCancel, wizard.Run(path));
    // The trigger has a fixed name, so it must be gone before the next case can create its own. It
    // is dropped only after Run, as the commit inside Run is what has to meet it.
    ASSERT_TRUE(qmtest::Exec("drop trigger refuse_rows"));
    EXPECT_EQ((std::vector<std::string>{std::string("Error! Cannot import.\n") + c.text}), Shown());
    EXPECT_EQ("0", Scalar("select count(*) from trans_table"));
  }
}

// Stands in for a lack of memory. The hook takes a string, but the function throws whatever it is
// given, so the first matching already fails.
void FailEveryMatching(const std::string&) { throw std::bad_alloc(); }

// The regroup after the commit fails, as an allocation failure would: every
// row is stored once, the page ends as a completed import and its message
// says how many rows were stored and that the grouping is rebuilt on next
// use, which it is.
TEST_F(ImportWizardTest, ARegroupThatFailsAfterTheCommitKeepsEveryRowOnceAndSaysSo) {
  std::string text = kOwnHeading;
  // Each row has its own ID and is otherwise equal. The number is above a thousand so that the
  // message has to show it with a digit group, as 3,000.
  for (int i = 0; i < 3000; ++i)
    text += "03/02/2026,,Buy,1,IBM,,10,0,0,0,0,0,0,10,Main," + std::to_string(i + 1) + ",\r\n";
  const std::string path = Write("trades.csv", text);
  // The group manager is created and loaded before the import so that there is one to regroup when
  // the commit is done. It is also needed after the import for the checks at the end, and is
  // destroyed last.
  HGroupManager* groups = CreateGroupManager();
  groups->LoadGroups();
  ScopedPages scripted;
  scripted.pages.Then(ContinueToTheEnd());
  // Set only around the run. The regroup checked at the end of the test has to succeed, so the
  // hook must be off before it starts.
  HGroupManager::SetMatchHook(&FailEveryMatching);
  CImportTransDialog wizard("Main");
  const int answer = wizard.Run(path);
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_EQ(kAnswerOk, answer);
  EXPECT_EQ("3000", Scalar("select count(*) from trans_table"));
  EXPECT_EQ((std::vector<std::string>{"Import Successful!\n3,000 transaction(s) were stored.\n\nBringing the gains "
                                      "and losses up to date afterwards failed (there was not enough memory). They "
                                      "will be rebuilt the next time they are used.\nWhat was stored stays stored: "
                                      "do not import it again."}),
            Shown());
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  // The mask keeps the part of the flags that selects the icon. A warning and not an error is
  // expected, because the rows themselves were stored.
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, unsigned(platform::kMbIconWarning));
  // The failed regroup leaves its mark behind, the next use does the work, and the mark is then
  // gone. This order proves that the promise in the message is kept.
  EXPECT_TRUE(groups->IsRegroupAllPending());
  EXPECT_TRUE(groups->RegroupIfDirty());
  EXPECT_FALSE(groups->IsRegroupAllPending());
  DestroyGroupManager();
}

// A profile that does not fit is passed over silently when the wizard tries it by itself, but here
// the user picked it. The wizard then says that it failed and opens the separator page so that the
// profile can be changed.
TEST_F(ImportWizardTest, AProfileTheUserChoseThatDoesNotFitIsEditedFromTheSeparatorPage) {
  const std::string file = "Date,Action,Symbol,Quantity,Price,Amount\r\n03/02/2026,B,IBM,10,10,100\r\n";
  // Symbol and quantity are swapped against the file, so this profile cannot fit. The second one
  // exists only to make two candidates, which brings up the choice page.
  StoreProfile("broker0", {"trans_dttrade", "trans_action", "trans_qty", "sym_name", "trans_unitprice",
                           "trans_total"});
  StoreProfile("broker1", {"trans_dttrade"});
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    for (size_t i = 0; i < p.ListRows().size(); ++i)
      if (p.ListRows()[i].name == "broker0") p.OnSelectRow(static_cast<int>(i));
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CImportSelectSeperatorDlg>(shown).OnCancel();
    return kAnswerCancel;
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(Write("unfit.csv", file)));
  EXPECT_EQ(0u, scripted.pages.PendingSteps());
  ASSERT_EQ(1u, Shown().size());
  // A position of 0 means that the message starts with this sentence; what follows it is left
  // open.
  EXPECT_EQ(0u, Shown()[0].find("There was an error while importing your file."));
  EXPECT_EQ(platform::kMbIconError, qmtest::Messages().Messages()[0].flags & 0xF0);
}

TEST_F(ImportWizardTest, AnExceptionInAStepEndsTheWizardWithItsMessage) {
  ScopedPages scripted;
  // The return type is written out because a body that only throws would otherwise be deduced as
  // returning nothing, which does not suit a step.
  scripted.pages.Then([](WizardPageModel&) -> int { throw std::runtime_error("page failed"); });
  CImportTransDialog wizard("Main");
  // The text has no heading the built-in profile knows, so the wizard opens a page, and that
  // page's step throws. The message shown is the general one, without the words "page failed".
  EXPECT_EQ(kAnswerCancel, wizard.Run(Write("odd.csv", "Statement\r\nnothing here\r\n")));
  EXPECT_EQ((std::vector<std::string>{"Unfortunately some error occurred while importing CSV file. Import process "
                                      "will now terminate."}),
            Shown());
  EXPECT_EQ(1, wizard.m_NotReady);
}

// The file has one bank entry but no investment transactions. The wizard finds this out after a
// name was given, so the test checks both that the user is asked again and that the name typed the
// first time left no profile behind.
TEST_F(ImportWizardTest, AQifFileWithoutTransactionsGoesBackToTheProfileChoice) {
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    p.TypeName("Bank only");
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CImportSelectProfileDlg>(shown).OnCancel();
    return kAnswerCancel;
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(Write("bank.qif", "!Type:Bank\r\nD1/2/2009\r\nT100.00\r\n^\r\n")));
  EXPECT_EQ((std::vector<std::string>{"No transactions data found in file."}), Shown());
  EXPECT_EQ("0", Scalar("select count(*) from imp_profile_table where imp_profile_name = 'Bank only'"));
}

// Gives two new symbols different types in different steps. The amount of the second trade is the
// check on its type: 2 x 3 x 100 is 600, and with 1.5 in fees this makes the file's 601.5, so it
// agrees only with a contract size of 100.
TEST_F(ImportWizardTest, SymbolsDesignatedStepByStepAreCreatedWithTheirTypesAndTheTradesStored) {
  const std::string path = Write(
      "two_new.csv", std::string(kOwnHeading) +
                         "03/02/2026,,Buy,100,NEWSTK,New Stock Co,10,1,0,0,0,0,0,1001,Main,11,\r\n"
                         "03/03/2026,,Buy,2,NEWCALL,New Call,3,1,0.02,0.48,0,0,0,601.5,Main,12,\r\n");
  ScopedPages scripted;
  scripted.pages.Then(ContinueToTheEnd());
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CResolveUndefSymbolsDlg>(shown);
    EXPECT_EQ(page.Caption(), "Import - Resolve Undefined Symbols 2a of 3");
    // Step 0: the stock; its sample row from the parsed file.
    std::vector<std::string> listed;
    for (const auto& row : page.SymbolRows()) listed.push_back(row.symbol + "|" + row.description);
    EXPECT_EQ(listed, (std::vector<std::string>{"NEWCALL|New Call", "NEWSTK|New Stock Co"}));
    page.OnSymbolSelected(0);
    EXPECT_EQ(page.DetailRows().size(), 1u);
    // The fees of the row are shown as one sum: 1 + 0.02 + 0.48 = 1.5. The guard on the line keeps
    // a missing row from being read.
    if (!page.DetailRows().empty()) EXPECT_EQ(page.DetailRows()[0][5], "1.5");
    // The list is in order of name, not of the file, so row 1 is NEWSTK.
    page.SetTick(1, true);
    page.OnContinue();
    // Step 1: the equity call.
    EXPECT_EQ(page.m_CurrentStep, 1);
    EXPECT_EQ(page.SymbolRows().size(), 1u);
    // NEWSTK has left the list, so NEWCALL is now row 0. Once it has a type no symbol is open and
    // the page ends without going through the remaining steps.
    page.SetTick(0, true);
    page.OnContinue();
    EXPECT_TRUE(page.HasEnded());
    return page.EndResult();
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerOk, wizard.Run(path));
  EXPECT_EQ((std::vector<std::string>{"Import Successful!"}), Shown());
  // The call gets type 1, a placeholder as its underlying symbol and a size of 100, which the
  // query brings down from millionths. The size column is blanked for the stock because it is not
  // under test there.
  EXPECT_EQ((std::vector<std::string>{"NEWCALL|1|!STOCK!|100", "NEWSTK|0||"}),
            Rows("select sym_name, sym_type, coalesce(sym_under, ''), case when sym_type = 1 then "
                 "sym_cont_size div 1000000 else '' end from sym_table where sym_name like 'NEW%' order by sym_name"));
  EXPECT_EQ((std::vector<std::string>{"NEWSTK|100.000000", "NEWCALL|2.000000"}),
            Rows("select sym_name, trans_qty from trans_table order by trans_dttrade"));
}

TEST_F(ImportWizardTest, RowsLeftOutAtTheResolveStepGoToTheErrorFileWithTheirReason) {
  // One row of the file is rejected by the analysis, one is left out because
  // its new symbol stays undefined; the rest is committed, and the commit
  // reports its progress through the job's window.
  const std::string path = Write(
      "undefined.csv", std::string(kOwnHeading) +
                           "03/02/2026,,Buy,100,IBM,,10,0,0,0,0,0,0,1000,Main,1,\r\n"
                           "03/03/2026,,Buy,1,,,10,0,0,0,0,0,0,10,Main,2,\r\n"
                           "03/04/2026,,Buy,10,ZZNEW,New Co,5,1,0,0,0,0,0,51,Main,3,kept note\r\n");
  ScopedPages scripted;
  scripted.pages.Then(ContinueToTheEnd());
  scripted.pages.Then(LeaveUndefined());  // ZZNEW stays undefined
  // It has to exist before the wizard runs, since it records the progress window that the commit
  // opens.
  qmtest::RecordingProgress progress;
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerOk, wizard.Run(path));
  EXPECT_EQ(2, wizard.m_ErrorCount);
  const std::vector<std::string> shown = Shown();
  // One message for the row rejected by the analysis, then the question on the last resolve step,
  // the notice about the row left out, and the success. The first is not compared here.
  ASSERT_EQ(4u, shown.size());
  EXPECT_EQ(CResolveUndefSymbolsDlg::kUndefinedQuestion, shown[1]);
  EXPECT_EQ("1 Transaction(s) will not be imported because their symbol was left undefined or their action does not "
            "fit the symbol's security type. \nThey will be written to " +
                wizard.m_ErrorFilePath,
            shown[2]);
  EXPECT_EQ("Import Successful!", shown[3]);
  std::vector<std::string> lines;
  std::istringstream text(ReadAll(wizard.m_ErrorFilePath));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // The heading and two rows: the row left out later is added to the file begun by the analysis,
  // so there is one file and one heading for both reasons.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(std::string(kOwnHeading).substr(0, std::string(kOwnHeading).size() - 2) + ",Reason", lines[0]);
  // This row was rejected while reading and keeps the file's dates, with the settlement date
  // blank. The next one was already parsed when it was left out, so both of its dates are filled
  // in and carry a time.
  EXPECT_EQ("03/03/2026, , Buy, 1, , , 10, 0, 0, 0, 0, 0, 0, 10, Main, 2, , Missing Symbol information", lines[1]);
  // The row as the file gave it: its action's word and its description,
  // the reason apart.
  EXPECT_EQ("03/04/2026 09:00AM, 03/04/2026 09:00AM, Buy, 10, ZZNEW, New Co, 5, 1, 0, 0, 0, 0, 0, "
            "51, Main, 3, kept note, Symbol left undefined",
            lines[2]);
  EXPECT_EQ((std::vector<std::string>{"1|IBM"}), Rows("select acct_id, sym_name from trans_table"));

  // The commit ran as the page's job and reported through it.
  const std::vector<std::string> texts = progress.Window().Texts();
  const std::vector<std::string> captions = progress.Window().Captions();
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(0u, captions.back().find("QM is processing the import"));
  // Each phase only has to appear somewhere among the recorded texts, so other texts between them
  // do not break the test.
  for (const char* phase : {"Updating Transactions Time", "Storing Transactions", "Regrouping Transactions"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), phase), texts.end()) << phase;
  ASSERT_FALSE(progress.Window().Percents().empty());
  EXPECT_EQ(100, progress.Window().Percents().back());
}

// The only row has a new symbol, and leaving that undefined leaves nothing to commit. The page
// must then stay open and not ready, so that nothing is reported as a success.
TEST_F(ImportWizardTest, AResolveStepThatLeavesNoRowEndsThePageNotReady) {
  const std::string path =
      Write("only_new.csv", std::string(kOwnHeading) + "03/04/2026,,Buy,10,ZZNEW,New Co,5,1,0,0,0,0,0,51,Main,3,\r\n");
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CImportTransDialog>(shown);
    page.OnContinue();
    page.RunTimedSteps();
    EXPECT_EQ(1, page.m_NotReady);
    EXPECT_EQ(CImportTransDialog::kRedMarker, page.MarkerColour(2));
    page.OnCancel();
    return kAnswerCancel;
  });
  scripted.pages.Then(LeaveUndefined());
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(path));
  // The question comes first, then the notice about the row left out, then the message that
  // nothing is left.
  ASSERT_EQ(3u, Shown().size());
  EXPECT_EQ(CResolveUndefSymbolsDlg::kUndefinedQuestion, Shown()[0]);
  EXPECT_EQ("No transaction is left to import.", Shown()[2]);
  EXPECT_EQ(1, wizard.m_ErrorCount);
  // The error file is there although the wizard was cancelled, so the row that was left out can
  // still be found.
  EXPECT_TRUE(std::filesystem::is_regular_file(wizard.m_ErrorFilePath));
  EXPECT_EQ("0", Scalar("select count(*) from trans_table"));
}

// Cancelling the resolve page differs from leaving symbols undefined: no message appears and no
// row is sorted out. The import stops at step 2, with the first marker still green and the third
// not reached.
TEST_F(ImportWizardTest, AnAbandonedResolveStepLeavesThePageNotReadyWithLabelTwoRed) {
  const std::string path = Write("trades.csv", std::string(kOwnHeading) + kOwnRows);
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& page = As<CImportTransDialog>(shown);
    page.OnContinue();
    page.RunTimedSteps();
    EXPECT_EQ(1, page.m_NotReady);
    EXPECT_EQ(2, page.m_Step);
    EXPECT_EQ(CImportTransDialog::kGreenMarker, page.MarkerColour(1));
    EXPECT_EQ(CImportTransDialog::kRedMarker, page.MarkerColour(2));
    EXPECT_EQ(CImportTransDialog::kNoMarker, page.MarkerColour(3));
    page.OnCancel();
    return kAnswerCancel;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CResolveUndefSymbolsDlg>(shown).OnCancel();
    return kAnswerCancel;
  });
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(path));
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ("0", Scalar("select count(*) from trans_table"));
  EXPECT_EQ("<none>", Scalar("select sym_name from sym_table where sym_name = 'ZZNEW'"));
}

TEST_F(ImportWizardTest, AProfileWhoseDataAreNotFoundAsksForTheDataHeadingAgain) {
  {
    // Filled in by hand because StoreProfile sets no keyword, and the keyword is the point here:
    // the profile looks for "Trades", a word the file below does not contain.
    HImportProfileStore store;
    HImportProfile& p = store.Profile();
    p.imp_profile_name = "keyworded";
    p.imp_prec_kword = "Trades";
    p.imp_heading_row = 0;
    p.imp_data_row = 1;
    p.imp_seperator = ',';
    p.imp_col_order = {"trans_dttrade", "trans_action"};
    p.imp_brok_id = 1010;
    ASSERT_TRUE(store.Save());
  }
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    for (size_t i = 0; i < p.ListRows().size(); ++i)
      if (p.ListRows()[i].name == "keyworded") p.OnSelectRow(static_cast<int>(i));
    // With the edit box ticked the wizard goes through the profile's pages before using it, so the
    // separator page is next. The missing keyword shows up only after that, and the user is sent
    // back to the choice.
    p.OnEditCheck(true);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    EXPECT_TRUE(As<CImportSelectSeperatorDlg>(shown).OnContinue());
    return kAnswerOk;
  });
  scripted.pages.Then([](WizardPageModel& shown) {
    As<CImportSelectProfileDlg>(shown).OnCancel();
    return kAnswerCancel;
  });
  // Two stored profiles of the broker: the choice page comes at once.
  StoreProfile("other", {"trans_dttrade"});
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerCancel, wizard.Run(Write("statement.csv", "Positions\r\nIBM,10\r\n")));
  EXPECT_EQ(0u, scripted.pages.PendingSteps());
  EXPECT_EQ((std::vector<std::string>{"No CSV heading found. Please select correct data heading."}), Shown());
}

// No file is read and no page is run. The importer is filled directly and ShowCounts turns the
// sizes into text: 1234 rows become "1,234", and an empty list of unknown symbols becomes "0".
TEST_F(ImportWizardTest, CountsAreShownWithDigitGroups) {
  CImportTransDialog wizard;
  for (int i = 0; i < 1234; ++i) wizard.m_Importer.m_Rows.push_back(HRow(TransColumnCount));
  wizard.m_Importer.m_KnownSymbols = {"IBM"};
  wizard.ShowCounts();
  EXPECT_EQ("1,234", wizard.TransactionCount());
  EXPECT_EQ("1", wizard.RecognisedCount());
  EXPECT_EQ("0", wizard.UnrecognisedCount());
}

TEST(SupportLinkTest, OnlyAWebAddressFromTheSettingsIsTaken) {
  // Upper and lower case in the scheme are both accepted. Another scheme, a plain path, an address
  // without a host and one with a space in it are all refused.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://help.example.org/import", true}, {"HTTP://example.org", true},
      {"/usr/bin/xterm", false},                 {"file:///etc/passwd", false},
      {"https://", false},                       {"https://example.org/a b", false},
      {"javascript:alert(1)", false}};
  for (const auto& [text, web] : cases) EXPECT_EQ(web, IsWebAddress(text)) << text;
  auto& settings = platform::SettingsStore::Instance();
  // A setting that is not a web address counts as if it were absent: the built-in address is used,
  // and the program's path never reaches the caller.
  ASSERT_TRUE(settings.SetString(g_strSettingsSection, kSupportUrlSetting, "/usr/bin/xterm"));
  EXPECT_EQ(g_strSupportUrl, SupportPageAddress());
  ASSERT_TRUE(settings.SetString(g_strSettingsSection, kSupportUrlSetting, "https://help.example.org/import"));
  EXPECT_EQ("https://help.example.org/import", SupportPageAddress());
  // This puts the settings back for other tests and at the same time checks the case where nothing
  // is set.
  settings.Remove(g_strSettingsSection, kSupportUrlSetting);
  EXPECT_EQ(g_strSupportUrl, SupportPageAddress());
}

// The counterpart to the failed commit: here the fault lies in a value of the row, so only that
// row is given up. It stands between two sound rows, which shows that storing goes on after the
// refusal.
TEST_F(ImportWizardTest, ARowTheDatabaseRefusesIsNamedInTheErrorFileAndTheOthersAreStored) {
  struct Case {
    const char* row;     // the hostile row (note id 2)
    const char* reason;  // what its line in the error file names
  };
  // In each case a different field is too large. In the second, quantity and price are 10000000
  // each and multiply to the stated amount of 1e14. The quantity alone is only 1e13 in millionths,
  // while the total is 1e20, so the total is the field to be named.
  const Case cases[] = {
      {"03/02/2026,,Buy,1e30,IBM,,0,0,0,0,0,0,0,0,Main,2,\r\n", "trans_qty"},
      {"03/02/2026,,Buy,10000000,IBM,,10000000,0,0,0,0,0,0,100000000000000,Main,2,\r\n", "trans_total"},
      {"03/02/2026,,Buy,10,IBM,,10,1e300,0,0,0,0,0,1e300,Main,2,\r\n", "trans_commission"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The note ids 1 and 3 are the same in each case, so rows left from the case before would
    // spoil the comparison.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    qmtest::Messages().Clear();
    const std::string path = Write("hostile.csv", std::string(kOwnHeading) +
                                                      "03/02/2026,,Buy,100,IBM,,10,0,0,0,0,0,0,1000,Main,1,\r\n" +
                                                      c.row +
                                                      "03/03/2026,,Sell,100,IBM,,11,0,0,0,0,0,0,1100,Main,3,\r\n");
    ScopedPages scripted;
    scripted.pages.Then(ContinueToTheEnd());
    CImportTransDialog wizard("Main");
    EXPECT_EQ(kAnswerOk, wizard.Run(path)) << ::testing::PrintToString(Shown());
    EXPECT_EQ((std::vector<std::string>{"1", "3"}), Rows("select trans_note_id from trans_table order by 1"));
    EXPECT_EQ(1, wizard.m_ErrorCount);
    ASSERT_EQ(2u, Shown().size());
    EXPECT_EQ("1 Transaction(s) could not be stored because a value does not fit its field. \nThey will be "
              "written to " +
                  wizard.m_ErrorFilePath,
              Shown()[0]);
    EXPECT_EQ("Import Successful!", Shown()[1]);
    std::vector<std::string> lines;
    std::istringstream text(ReadAll(wizard.m_ErrorFilePath));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    ASSERT_EQ(2u, lines.size());
    EXPECT_NE(lines[1].find(", Buy, "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(", IBM, "), std::string::npos) << lines[1];
    // The account, the ID 2 and an empty note come right before the reason, so the line in the
    // file is the refused row and not one of its neighbours.
    EXPECT_NE(lines[1].find(", Main, 2, , not stored: "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(c.reason), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(", 2, "), std::string::npos) << lines[1];
  }
}

// Takes symbols through the whole import to see that none is shortened on the way. Three must be
// stored exactly as written, and the fourth must be turned down with a reason that quotes it in
// full.
TEST_F(ImportWizardTest, SymbolsKeepTheColumnsThirtyCharactersAndALongerOneIsRefusedByName) {
  // Two option symbols of 21 characters that agree in their first 20, one
  // of 30 (the column's length) and one of 31.
  const std::string first = "SPXW  240119C04800000";
  // It differs from the one above only in its last character. Anywhere a symbol were cut to 20
  // characters the two would become one, and the rows read back would show it.
  const std::string second = "SPXW  240119C04800005";
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  const std::string longer = thirty + "4";
  std::string rows;
  int id = 1;
  // The IDs run from 1 to 4 in the order of the list, so the select by ID below can be matched to
  // the symbols, and ID 4 is the one that must be absent.
  for (const std::string& symbol : {first, second, thirty, longer})
    rows += "03/02/2026,,Buy,1," + symbol + ",,10,0,0,0,0,0,0,10,Main," + std::to_string(id++) + ",\r\n";
  const std::string path = Write("long.csv", std::string(kOwnHeading) + rows);
  ScopedPages scripted;
  scripted.pages.Then(ContinueToTheEnd());
  scripted.pages.Then(ResolveAsStocks());
  CImportTransDialog wizard("Main");
  EXPECT_EQ(kAnswerOk, wizard.Run(path)) << ::testing::PrintToString(Shown());
  EXPECT_EQ((std::vector<std::string>{"1|" + first, "2|" + second, "3|" + thirty}),
            Rows("select trans_note_id, sym_name from trans_table order by trans_note_id"));
  // The underscore stands for exactly one character and the percent sign for any number more, so
  // the pattern finds names longer than thirty characters and skips the one of exactly thirty,
  // which is stored.
  EXPECT_EQ("0", Scalar("select count(*) from sym_table where sym_name like '" + thirty + "_%'"));
  EXPECT_EQ(1, wizard.m_ErrorCount);
  const std::string errors = ReadAll(wizard.m_ErrorFilePath);
  EXPECT_NE(errors.find("the symbol is longer than 30 characters: " + longer), std::string::npos) << errors;
}

}  // namespace
