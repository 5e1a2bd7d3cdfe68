// Real statements imported whole: their dates as written in every time zone,
// funds without ticker, options that keep their underlying, entries that are
// not imported listed for the user, and files of several statements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

using ofxtest::RecordList;

// Every row of a select, as the program reads it (dates in local time), as
// "a|b|c".
std::vector<std::string> Rows(const std::string& sql) {
  DBQueryResult rows;
  std::vector<std::string> out;
  if (!Database::Instance()->Select(sql, rows, true, false, false)) return {"<failed>"};
  for (const HRow& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) line += (i ? "|" : "") + row[i];
    out.push_back(line);
  }
  return out;
}

// "MM/DD/YYYY HH:MM:SS" as the OFX digits "YYYYMMDDHHMMSS".
std::string OfxDigits(const std::string& shown) {
  static const std::regex form("([0-9]{2})/([0-9]{2})/([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2})");
  std::smatch m;
  if (!std::regex_match(shown, m, form)) return "<" + shown + ">";
  return m[3].str() + m[1].str() + m[2].str() + m[4].str() + m[5].str() + m[6].str();
}

// True when the file writes that date in one of the elements: as fourteen
// digits, or as a bare date when the time is midnight.
bool FileWritesDate(const std::string& file, const std::string& digits, std::initializer_list<const char*> elements) {
  for (const char* element : elements) {
    const std::string open = std::string("<") + element + ">";
    if (file.find(open + digits) != std::string::npos) return true;
    if (digits.size() == 14 && digits.compare(8, 6, "000000") == 0) {
      const std::size_t at = file.find(open + digits.substr(0, 8));
      if (at != std::string::npos) {
        const char next = at + open.size() + 8 < file.size() ? file[at + open.size() + 8] : '<';
        if (!std::isdigit(static_cast<unsigned char>(next))) return true;
      }
    }
  }
  return false;
}

// The investment statements of the shared test data.
std::vector<std::string> InvestmentStatements() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(ofxtest::TestDataPath("ofx"))) {
    const std::string text = ofxtest::ReadBytes(entry.path().string());
    if (text.find("<INVSTMTRS>") != std::string::npos) files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::unique_ptr<HTag> ParseAny(const std::string& text) {
  std::unique_ptr<HTag> tree = ofxtest::ParseSgml(text);
  if (!tree) tree = ofxtest::ParseXml(text);
  return tree;
}

// A small statement: a stock and a fund without ticker, the trades given,
// for account number ACCTID.
std::string SmallStatement(const std::string& trades, const std::string& securities,
                           const std::string& acctId = "A-1") {
  return "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0</CODE>"
         "<SEVERITY>INFO</SEVERITY></STATUS><DTSERVER>20240105</DTSERVER><LANGUAGE>ENG</LANGUAGE></SONRS>"
         "</SIGNONMSGSRSV1><INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1</TRNUID><STATUS><CODE>0</CODE>"
         "<SEVERITY>INFO</SEVERITY></STATUS><INVSTMTRS><DTASOF>20240105</DTASOF><CURDEF>USD</CURDEF>"
         "<INVACCTFROM><BROKERID>example.com</BROKERID><ACCTID>" +
         acctId + "</ACCTID></INVACCTFROM><INVTRANLIST><DTSTART>20230101</DTSTART><DTEND>20240105</DTEND>" + trades +
         "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>" + securities +
         "</SECLIST></SECLISTMSGSRSV1></OFX>\n";
}

std::string Stock(const std::string& cusip, const std::string& ticker, const std::string& name) {
  return "<STOCKINFO><SECINFO><SECID><UNIQUEID>" + cusip + "</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>" +
         "<SECNAME>" + name + "</SECNAME>" + (ticker.empty() ? "" : "<TICKER>" + ticker + "</TICKER>") +
         "</SECINFO></STOCKINFO>";
}

std::string Fund(const std::string& cusip, const std::string& name) {
  return "<MFINFO><SECINFO><SECID><UNIQUEID>" + cusip + "</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>" +
         "<SECNAME>" + name + "</SECNAME></SECINFO></MFINFO>";
}

std::string Buy(const char* kind, const std::string& fitId, const std::string& date, const std::string& cusip,
                const std::string& units = "10") {
  const std::string inner = std::string(kind) == "BUYDEBT" ? "" : "<BUYTYPE>BUY</BUYTYPE>";
  return std::string("<") + kind + "><INVBUY><INVTRAN><FITID>" + fitId + "</FITID><DTTRADE>" + date +
         "</DTTRADE></INVTRAN><SECID><UNIQUEID>" + cusip +
         "</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID><UNITS>" + units +
         "</UNITS><UNITPRICE>10</UNITPRICE><TOTAL>-100</TOTAL></INVBUY>" + inner + "</" + kind + ">";
}

class OfxRealImportTest : public ofxtest::OfxDatabaseTest {
 protected:
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    qmtest::Messages().Clear();
    // The first account is the one chosen on screen.
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
  }
  void TearDown() override {
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    ofxtest::OfxDatabaseTest::TearDown();
  }

  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = qmtest::MakeTempFolder("ofxreal-" + name) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }
  // Imports the file through the file import page into the page's first
  // account; false when Finish did not close the page.
  bool ImportFile(const std::string& path, CImportOfxDlg& dialog) {
    if (!dialog.LoadFile(path)) return false;
    dialog.OnFinish();
    if (!dialog.HasEnded()) return false;
    dialog.ImportTransactions();
    return true;
  }
  static std::string Count(const std::string& sql) { return qmtest::ScalarOf(sql); }
};

// ---------------------------------------------------------------- dates

TEST_F(OfxRealImportTest, RealStatementsStoreTheSameDatesInEveryZone) {
  QM_REQUIRE_TESTDATA();
  const std::vector<std::string> files = InvestmentStatements();
  ASSERT_GE(files.size(), 25u);
  size_t checkedDates = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/" + file));
    std::vector<std::string> first;
    for (const char* tz : {"America/New_York", "UTC", "Asia/Tokyo"}) {
      SCOPED_TRACE(tz);
      qmtest::ScopedTz zone(tz);
      SetUp();
      std::unique_ptr<HTag> tree = ParseAny(text);
      ASSERT_NE(tree, nullptr);
      RecordList duplicates;
      HOfxResponse response;
      response.m_brokerId = 1010;
      response.ApplyOfxResponse(tree.get(), duplicates.records, "1", 0);
      EXPECT_FALSE(response.WriteFailed());
      std::vector<std::string> stored =
          Rows("select trans_note_id, trans_action, trans_dttrade, trans_dtsettle, trans_dtjrnl from trans_table "
               "order by trans_note_id, trans_action");
      for (const std::string& option : Rows("select sym_name, sym_exp_date from sym_table where sym_type in "
                                            "(1, 2, 3, 4) order by sym_name"))
        stored.push_back(option);
      if (first.empty()) {
        first = stored;
      } else {
        EXPECT_EQ(stored, first);
      }
      // Each trade date is the one written in the statement.
      for (const std::string& trade : Rows("select trans_dttrade from trans_table")) {
        EXPECT_TRUE(FileWritesDate(text, OfxDigits(trade), {"DTTRADE"})) << trade;
        ++checkedDates;
      }
      for (const std::string& expiry : Rows("select sym_exp_date from sym_table where sym_type in (1, 2, 3, 4)"))
        EXPECT_TRUE(FileWritesDate(text, OfxDigits(expiry), {"DTEXPIRE"})) << expiry;
    }
  }
  EXPECT_GT(checkedDates, 100u);
}

TEST_F(OfxRealImportTest, ATradeOnTheLastDayOfTheYearStaysInThatYearEverywhere) {
  const std::string text =
      SmallStatement(Buy("BUYSTOCK", "YE-1", "20231231093000[-5:EST]", "111111111") +
                         Buy("BUYSTOCK", "YE-2", "20231231235959.000[-5:EST]", "111111111") +
                         Buy("BUYSTOCK", "YE-3", "20240101000000.000[+9:JST]", "111111111"),
                     Stock("111111111", "YEAR", "Year End Inc"));
  for (const char* tz : {"America/New_York", "UTC", "Asia/Tokyo", "America/Los_Angeles", "Pacific/Auckland"}) {
    SCOPED_TRACE(tz);
    qmtest::ScopedTz zone(tz);
    SetUp();
    std::unique_ptr<HTag> tree = ofxtest::ParseSgml(text);
    RecordList duplicates;
    HOfxResponse response;
    response.ApplyOfxResponse(tree.get(), duplicates.records, "1", 1);
    EXPECT_EQ(Rows("select trans_note_id, trans_dttrade from trans_table order by trans_note_id"),
              (std::vector<std::string>{"YE-1|12/31/2023 09:30:00", "YE-2|12/31/2023 23:59:59",
                                        "YE-3|01/01/2024 00:00:00"}));
  }
}

// ---------------------------------------------------------------- funds without ticker

TEST_F(OfxRealImportTest, The401kStatementsStoreEveryTransactionAndTheFundAndAReplayAddsNothing) {
  QM_REQUIRE_TESTDATA();
  struct Case {
    const char* file;
    const char* symbol;
    const char* description;  // the whole SECNAME, then the memo
    int transactions;
  };
  const Case cases[] = {
      {"redsimporters-OfxDownload-401k.qfx", "VANGUARD TARGET RETIREMENT 205",
       "Vanguard Target Retirement 2050 Trust; Price as of date based on closing price", 5},
      {"ofxparse-vanguard401k.ofx", "TARGET RETIREMENT 2050 TRUST P",
       "Target Retirement 2050 Trust Plus; Price as of date based on closing price", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SetUp();
    const std::string path = ofxtest::TestDataPath(std::string("ofx/") + c.file);
    {
      CImportOfxDlg dialog;
      ASSERT_TRUE(ImportFile(path, dialog)) << ::testing::PrintToString(Shown());
    }
    EXPECT_EQ(Count("select count(*) from trans_table where acct_id = 1"), std::to_string(c.transactions));
    EXPECT_EQ(Rows("select sym_name, sym_type, sym_desc from sym_table where sym_cusid <> ''"),
              (std::vector<std::string>{std::string(c.symbol) + "|6|" + c.description}));
    EXPECT_EQ(Count("select count(distinct sym_name) from trans_table where acct_id = 1"), "1");
    EXPECT_EQ(Count("select sym_name from trans_table where acct_id = 1 limit 1"), c.symbol);
    EXPECT_EQ(Count("select sym_name from port_table where acct_id = 1"), c.symbol);

    const std::vector<std::string> before =
        Rows("select trans_note_id, sym_name, trans_qty, trans_dttrade from trans_table order by trans_note_id");
    const std::string symbols = Count("select count(*) from sym_table");
    CImportOfxDlg again;
    ASSERT_TRUE(again.LoadFile(path));
    again.OnFinish();
    ASSERT_TRUE(again.HasEnded());
    EXPECT_EQ(again.GetDuplicates().size(), static_cast<size_t>(c.transactions));
    EXPECT_EQ(Rows("select trans_note_id, sym_name, trans_qty, trans_dttrade from trans_table order by trans_note_id"),
              before);
    EXPECT_EQ(Count("select count(*) from sym_table"), symbols);
  }
}

TEST_F(OfxRealImportTest, LongNamesAreCutOnACharacterAndMadeUniqueTheSameWayOnEveryPath) {
  // Two funds whose names agree in their first thirty characters, a third
  // whose cut falls inside a two-byte character, each with a trade and a
  // position.
  const std::string sameStart = "GLOBAL INDEX FUND INSTITUTIONAL ";
  // "É" is the thirtieth character: its second byte lies beyond thirty bytes.
  const std::string accented = "FONDS DES MARCHES EMERGENTS 1\xC3\x89RE CLASSE";
  // A fourth fund has an id longer than the symbol table keeps.
  const std::string securities = Fund("AAA000001", sameStart + "CLASS A") + Fund("AAA000002", sameStart + "CLASS B") +
                                 Fund("AAA000003", accented) + Fund("AAA000004-LONG-ID", "SMALL FUND");
  std::string trades = Buy("BUYMF", "L-1", "20230301", "AAA000001") + Buy("BUYMF", "L-2", "20230301", "AAA000002") +
                       Buy("BUYMF", "L-3", "20230301", "AAA000003") +
                       Buy("BUYMF", "L-4", "20230301", "AAA000004-LONG-ID");
  std::string text = SmallStatement(trades, securities);
  const std::string positions =
      "<INVPOSLIST><POSMF><INVPOS><SECID><UNIQUEID>AAA000002</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>"
      "<HELDINACCT>CASH</HELDINACCT><POSTYPE>LONG</POSTYPE><UNITS>10</UNITS><UNITPRICE>10</UNITPRICE>"
      "<MKTVAL>100</MKTVAL><DTPRICEASOF>20240105</DTPRICEASOF></INVPOS></POSMF></INVPOSLIST>";
  text.insert(text.find("</INVSTMTRS>"), positions);
  const std::string first = "GLOBAL INDEX FUND INSTITUTIONA";
  ASSERT_EQ(Utf8Length(first), 30u);
  const std::string second = "GLOBAL INDEX FUND INSTITUTIO~2";
  const std::string third = "FONDS DES MARCHES EMERGENTS 1\xC3\x89";

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::unique_ptr<HTag> tree = ofxtest::ParseSgml(text);
    RecordList duplicates;
    HOfxResponse response;
    response.ApplyOfxResponse(tree.get(), duplicates.records, "1", 1);
    EXPECT_FALSE(response.WriteFailed());
    EXPECT_TRUE(response.m_notImported.empty());
    EXPECT_EQ(duplicates.size(), pass == 0 ? 0u : 4u);
    EXPECT_EQ(Rows("select sym_name, sym_desc from sym_table where sym_cusid <> '' order by sym_cusid"),
              (std::vector<std::string>{first + "|" + sameStart + "CLASS A", second + "|" + sameStart + "CLASS B",
                                        third + "|" + accented, "SMALL FUND|SMALL FUND"}));
    EXPECT_EQ(Rows("select trans_note_id, sym_name from trans_table order by trans_note_id"),
              (std::vector<std::string>{"L-1|" + first, "L-2|" + second, "L-3|" + third, "L-4|SMALL FUND"}));
    EXPECT_EQ(Rows("select sym_name from port_table"), (std::vector<std::string>{second}));
  }
}

TEST_F(OfxRealImportTest, ASecurityTheDatabaseRefusesIsListedAndTheRestOfTheStatementLands) {
  ASSERT_TRUE(
      qmtest::Exec("create trigger qm_test_refuse_symbol before insert on sym_table for each row "
                   "if new.sym_name = 'REFUSED' then signal sqlstate '45000' set message_text = 'refused'; end if"));
  struct DropTrigger {
    ~DropTrigger() { qmtest::Exec("drop trigger qm_test_refuse_symbol"); }
  } drop;
  const std::string text =
      SmallStatement(Buy("BUYSTOCK", "R-1", "20230301", "RRR000001") + Buy("BUYSTOCK", "R-2", "20230301", "GGG000001"),
                     Stock("RRR000001", "REFUSED", "Refused Corp") + Stock("GGG000001", "GOOD", "Good Corp"));
  std::unique_ptr<HTag> tree = ofxtest::ParseSgml(text);
  RecordList duplicates;
  HOfxResponse response;
  response.ApplyOfxResponse(tree.get(), duplicates.records, "1", 1);
  EXPECT_FALSE(response.WriteFailed());
  EXPECT_FALSE(response.HasErrors());
  EXPECT_EQ(Rows("select trans_note_id, sym_name from trans_table"), (std::vector<std::string>{"R-2|GOOD"}));
  EXPECT_EQ(Count("select count(*) from sym_table where sym_name in ('GOOD', 'REFUSED')"), "1");
  std::vector<std::string> listed;
  for (const OfxSkippedEntry& e : response.m_notImported)
    listed.push_back(e.statement + "|" + e.fitId + "|" + e.kind + "|" + e.security + "|" + e.reason);
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "example.com A-1||SECINFO|RRR000001|the security \"REFUSED\" could not be stored",
                        "example.com A-1|R-1|BUYSTOCK|RRR000001|its security \"REFUSED\" could not be stored"}));
}

// ---------------------------------------------------------------- options

TEST_F(OfxRealImportTest, AnOptionIsNeverItsOwnUnderlyingAndAStoredUnderlyingStays) {
  QM_REQUIRE_TESTDATA();
  // The statement gives each option's own CUSIP as its underlying's id.
  const std::string path = ofxtest::TestDataPath("ofx/beancountimport-fidelity-ira.ofx");
  const std::string underlyings = "select sym_name, sym_under from sym_table where sym_type in (1, 2) order by sym_name";
  {
    CImportOfxDlg dialog;
    ASSERT_TRUE(ImportFile(path, dialog)) << ::testing::PrintToString(Shown());
  }
  const std::vector<std::string> firstTime = Rows(underlyings);
  ASSERT_EQ(firstTime.size(), 5u);
  for (const std::string& row : firstTime) EXPECT_EQ(row.substr(row.find('|')), "|!STOCK!") << row;
  const std::string trades = Count("select count(*) from trans_table");
  {
    CImportOfxDlg dialog;
    ASSERT_TRUE(ImportFile(path, dialog));
  }
  EXPECT_EQ(Rows(underlyings), firstTime);
  EXPECT_EQ(Count("select count(*) from trans_table"), trades);

  // An underlying the user set stays through a third import.
  const std::string option = firstTime[0].substr(0, firstTime[0].find('|'));
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('MSFT', 'MSFT', 0)"));
  ASSERT_TRUE(qmtest::Exec("update sym_table set sym_under = 'MSFT' where sym_name = '" + option + "'"));
  {
    CImportOfxDlg dialog;
    ASSERT_TRUE(ImportFile(path, dialog));
  }
  std::vector<std::string> expected = firstTime;
  expected[0] = option + "|MSFT";
  EXPECT_EQ(Rows(underlyings), expected);
}

// ---------------------------------------------------------------- entries not imported

TEST_F(OfxRealImportTest, AnUnlistedSecurityAndABuyDebtAreListedAndTheRestIsStored) {
  std::filesystem::remove_all(GetDataFolderPath());
  const std::string text = SmallStatement(Buy("BUYSTOCK", "N-1", "20230301", "GGG000001") +
                                              Buy("BUYSTOCK", "N-2", "20230302", "UNLISTED1") +
                                              Buy("BUYDEBT", "N-3", "20230303", "912796XY1", "1000") +
                                              "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20230304"
                                              "</DTPOSTED><TRNAMT>50</TRNAMT><FITID>N-4</FITID></STMTTRN>"
                                              "<SUBACCTFUND>CASH</SUBACCTFUND></INVBANKTRAN>",
                                          Stock("GGG000001", "GOOD", "Good Corp"));
  CImportOfxDlg dialog;
  ASSERT_TRUE(ImportFile(WriteFile("mixed.ofx", text), dialog)) << ::testing::PrintToString(Shown());
  EXPECT_EQ(Rows("select trans_note_id, sym_name from trans_table"), (std::vector<std::string>{"N-1|GOOD"}));

  const std::string path = dialog.GetNotImportedPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::regex_search(path, std::regex("/NotImported_[0-9]{14}\\.csv$"))) << path;
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(GetDataFolderPath()));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], "3 entries of the statement were not imported. They are listed with the reason in the file " +
                            path);
  EXPECT_EQ(ofxtest::ReadBytes(path),
            "Statement,FITID,Kind,Security,Reason\r\n"
            "example.com A-1,N-2,BUYSTOCK,UNLISTED1,its security is not in the statement's security list\r\n"
            "example.com A-1,N-3,BUYDEBT,912796XY1,entries of this kind are not imported\r\n"
            "example.com A-1,N-4,INVBANKTRAN,,entries of this kind are not imported\r\n");

  // Everything imported: no file, no message.
  qmtest::Messages().Clear();
  SetUp();
  CImportOfxDlg clean;
  ASSERT_TRUE(ImportFile(WriteFile("clean.ofx", SmallStatement(Buy("BUYSTOCK", "C-1", "20230301", "GGG000001"),
                                                                Stock("GGG000001", "GOOD", "Good Corp"))),
                         clean));
  EXPECT_TRUE(clean.GetNotImportedPath().empty());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(OfxRealImportTest, EachStatementOfAFileGoesToItsOwnAccountOrIsListed) {
  // The security list also names a bond, which is not imported: it is
  // listed once for the file, not once per statement.
  const std::string bond =
      "<DEBTINFO><SECINFO><SECID><UNIQUEID>912796XY1</UNIQUEID><UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID>"
      "<SECNAME>TREASURY BILL</SECNAME></SECINFO><PARVALUE>1000</PARVALUE><DEBTTYPE>ZERO</DEBTTYPE></DEBTINFO>";
  std::string text = SmallStatement(Buy("BUYSTOCK", "M-1", "20230301", "GGG000001"),
                                    Stock("GGG000001", "GOOD", "Good") + bond, "A-1");
  // A second statement for another account number.
  const std::string second =
      "<INVSTMTTRNRS><TRNUID>2</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><INVSTMTRS>"
      "<DTASOF>20240105</DTASOF><CURDEF>USD</CURDEF><INVACCTFROM><BROKERID>example.com</BROKERID><ACCTID>B-2"
      "</ACCTID></INVACCTFROM><INVTRANLIST><DTSTART>20230101</DTSTART><DTEND>20240105</DTEND>" +
      Buy("BUYSTOCK", "M-2", "20230302", "GGG000001") + "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS>";
  text.insert(text.find("</INVSTMTMSGSRSV1>"), second);
  const std::string path = WriteFile("two.ofx", text);
  const std::string byAccount = "select acct_id, trans_note_id from trans_table order by acct_id";

  // No account has the second number: the second statement is listed.
  {
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(path));
    ASSERT_EQ(dialog.Statements().size(), 2u);
    EXPECT_EQ(dialog.Statements()[1].accountNumber, "B-2");
    EXPECT_EQ(dialog.Statements()[1].account, -1);
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    EXPECT_EQ(Rows(byAccount), (std::vector<std::string>{"1|M-1"}));
    ASSERT_EQ(dialog.GetNotImported().size(), 2u);
    EXPECT_EQ(dialog.GetNotImported()[0].kind, "DEBTINFO");
    EXPECT_EQ(dialog.GetNotImported()[1].statement, "example.com B-2");
    EXPECT_EQ(dialog.GetNotImported()[1].kind, "INVSTMTRS");
    EXPECT_EQ(dialog.GetNotImported()[1].reason, "no account was chosen for this statement");
  }
  // The user chooses the second account for it.
  {
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(path));
    EXPECT_FALSE(dialog.SelectStatementAccount(0, 1));
    EXPECT_FALSE(dialog.SelectStatementAccount(1, 2));
    ASSERT_TRUE(dialog.SelectStatementAccount(1, 1));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.GetDuplicates().size(), 1u);
    ASSERT_EQ(dialog.GetNotImported().size(), 1u);
    EXPECT_EQ(dialog.GetNotImported()[0].kind, "DEBTINFO");
    EXPECT_EQ(dialog.GetNotImported()[0].security, "912796XY1");
    EXPECT_EQ(Rows(byAccount), (std::vector<std::string>{"1|M-1", "2|M-2"}));
  }
  // An account whose number is the statement's is chosen for it.
  SetUp();
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'B-2' where acct_id = 2"));
  CImportOfxDlg dialog;
  ASSERT_TRUE(dialog.LoadFile(path));
  EXPECT_EQ(dialog.Statements()[1].account, 1);
  dialog.OnFinish();
  ASSERT_TRUE(dialog.HasEnded());
  EXPECT_EQ(Rows(byAccount), (std::vector<std::string>{"1|M-1", "2|M-2"}));
}

// ---------------------------------------------------------------- long FITIDs

// A FITID of n characters repeating the pieces, starting with the prefix.
std::string LongFitId(const std::string& prefix, const std::vector<std::string>& pieces, size_t n) {
  std::string out = prefix;
  for (size_t i = 0; Utf8Length(out) < n; ++i) out += pieces[i % pieces.size()];
  return out;
}

TEST_F(OfxRealImportTest, FitIdsUpTo255CharactersAreStoredOnceAndLongerOnesAreListedNotCut) {
  const std::string id200 = LongFitId("A200-", {"x", "7"}, 200);
  // Apostrophes and quotes make the stored form six times as long.
  const std::string quoted255 = LongFitId("Q255-", {"O'", "N\"", "l"}, 255);
  // A reinvestment's income is filed under the id with ":INC".
  const std::string reinvest255 = LongFitId("R255-", {"r"}, 255);
  // Stored as written, read back with the ampersand alone.
  const std::string ampersand = "AT&amp;T-" + std::string(191, 'a');
  const std::string id256 = LongFitId("L256-", {"z"}, 256);
  const std::string id300 = LongFitId("L300-", {"y"}, 300);
  ASSERT_EQ(Utf8Length(quoted255), 255u);
  ASSERT_EQ(Utf8Length(id300), 300u);
  const std::string reinvest =
      "<REINVEST><INVTRAN><FITID>" + reinvest255 +
      "</FITID><DTTRADE>20230305</DTTRADE></INVTRAN><SECID><UNIQUEID>GGG000001</UNIQUEID><UNIQUEIDTYPE>CUSIP"
      "</UNIQUEIDTYPE></SECID><INCOMETYPE>DIV</INCOMETYPE><TOTAL>-50</TOTAL><SUBACCTSEC>CASH</SUBACCTSEC>"
      "<UNITS>5</UNITS><UNITPRICE>10</UNITPRICE></REINVEST>";
  const std::string income = "<INCOME><INVTRAN><FITID>" + ampersand +
                             "</FITID><DTTRADE>20230306</DTTRADE></INVTRAN><SECID><UNIQUEID>GGG000001</UNIQUEID>"
                             "<UNIQUEIDTYPE>CUSIP</UNIQUEIDTYPE></SECID><INCOMETYPE>DIV</INCOMETYPE><TOTAL>12"
                             "</TOTAL><SUBACCTSEC>CASH</SUBACCTSEC><SUBACCTFUND>CASH</SUBACCTFUND></INCOME>";
  const std::string text = SmallStatement(Buy("BUYSTOCK", id200, "20230301", "GGG000001") +
                                              Buy("BUYSTOCK", quoted255, "20230302", "GGG000001") +
                                              Buy("BUYSTOCK", id256, "20230303", "GGG000001") +
                                              Buy("BUYSTOCK", id300, "20230304", "GGG000001") + reinvest + income,
                                          Stock("GGG000001", "GOOD", "Good Corp"));
  const std::string path = WriteFile("long-fitids.ofx", text);
  const std::string ids = "select trans_note_id from trans_table where trans_note_id not like 'AT&%' order by trans_id";
  const std::vector<std::string> whole = {id200, quoted255, reinvest255, reinvest255 + ":INC"};
  const std::vector<std::string> listed = {
      "example.com A-1|" + id256 + "|BUYSTOCK|GGG000001|its FITID is longer than 255 characters",
      "example.com A-1|" + id300 + "|BUYSTOCK|GGG000001|its FITID is longer than 255 characters"};
  auto listedOf = [](const std::vector<OfxSkippedEntry>& entries) {
    std::vector<std::string> out;
    for (const OfxSkippedEntry& e : entries)
      out.push_back(e.statement + "|" + e.fitId + "|" + e.kind + "|" + e.security + "|" + e.reason);
    return out;
  };

  // The file imported twice: the second import finds every trade of the
  // first; the ids that are too long are listed both times, never stored.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(path));
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded()) << ::testing::PrintToString(Shown());
    EXPECT_EQ(dialog.GetDuplicates().size(), pass == 0 ? 0u : 5u);
    dialog.ImportTransactions();
    EXPECT_EQ(Count("select count(*) from trans_table"), "5");
    EXPECT_TRUE(Rows(ids) == whole);
    EXPECT_EQ(Count("select count(*) from trans_table where trans_note_id like 'AT&%'"), "1");
    EXPECT_TRUE(listedOf(dialog.GetNotImported()) == listed);
    EXPECT_NE(ofxtest::ReadBytes(dialog.GetNotImportedPath()).find(id300), std::string::npos);
  }

  // A Sync Download of the same window finds them too.
  std::unique_ptr<HTag> tree = ofxtest::ParseSgml(text);
  RecordList duplicates;
  HOfxResponse response;
  response.ApplyOfxResponse(tree.get(), duplicates.records, "1", 0);
  EXPECT_FALSE(response.WriteFailed());
  EXPECT_EQ(duplicates.size(), 5u);
  EXPECT_EQ(Count("select count(*) from trans_table"), "5");
  EXPECT_TRUE(listedOf(response.m_notImported) == listed);
}

TEST_F(OfxRealImportTest, EveryEntryOfTheRealStatementsIsStoredOrListed) {
  QM_REQUIRE_TESTDATA();
  // Per statement, the transaction aggregates of the file are either stored
  // (with a REINVEST as two rows), duplicates, or listed as not imported.
  static const std::set<std::string> kTransactionKinds = {
      "BUYSTOCK", "SELLSTOCK", "BUYMF",    "SELLMF",     "BUYOPT",     "SELLOPT",  "CLOSUREOPT", "TRANSFER",
      "JRNLSEC",  "JRNLFUND",  "BUYOTHER", "SELLOTHER",  "INCOME",     "REINVEST", "RETOFCAP",   "INVEXPENSE",
      "BUYDEBT",  "SELLDEBT",  "INVBANKTRAN", "MARGININTEREST", "SPLIT"};
  for (const std::string& file : InvestmentStatements()) {
    SCOPED_TRACE(file);
    SetUp();
    const std::string text = ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/" + file));
    std::unique_ptr<HTag> tree = ParseAny(text);
    ASSERT_NE(tree, nullptr);
    HTag* list = ofxtest::Find(tree.get(), {"INVSTMTMSGSRSV1", "INVSTMTTRNRS", "INVSTMTRS", "INVTRANLIST"});
    size_t entries = 0, reinvests = 0;
    if (list)
      for (const auto& [name, children] : list->GetChildGroups())
        if (kTransactionKinds.count(name)) {
          entries += children.size();
          if (name == "REINVEST") reinvests += children.size();
        }
    RecordList duplicates;
    HOfxResponse response;
    response.m_brokerId = 1010;
    response.ApplyOfxResponse(tree.get(), duplicates.records, "1", 0);
    if (response.HasErrors()) continue;
    size_t listed = 0;
    for (const OfxSkippedEntry& e : response.m_notImported) {
      EXPECT_FALSE(e.reason.empty()) << e.kind;
      if (kTransactionKinds.count(e.kind)) ++listed;
    }
    const size_t stored = static_cast<size_t>(std::stoul(Count("select count(*) from trans_table")));
    // A reinvestment stores its purchase and its income; one whose purchase
    // was stored but whose income was not is stored and listed.
    EXPECT_GE(stored + duplicates.size() + listed, entries);
    EXPECT_LE(stored + duplicates.size(), entries + reinvests);
  }
}

// ---------------------------------------------------------------- refused entries

// The FITID of the entry that holds the text at the position.
std::string FitIdBefore(const std::string& text, std::size_t at) {
  const std::size_t open = text.rfind("<FITID>", at);
  if (open == std::string::npos) return "<none>";
  const std::size_t start = open + 7;
  return Trim(text.substr(start, text.find_first_of("<\r\n", start) - start));
}

TEST_F(OfxRealImportTest, AnEntryTheDatabaseRefusesIsListedAndEveryOtherEntryIsStored) {
  QM_REQUIRE_TESTDATA();
  const std::string file = "beancountimport-investment_buy_sell_income.ofx";
  const std::string original = ofxtest::ReadBytes(ofxtest::TestDataPath("ofx/" + file));
  ASSERT_FALSE(original.empty());
  // The whole statement first, for what a clean import stores.
  std::vector<std::string> whole;
  {
    CImportOfxDlg dialog;
    ASSERT_TRUE(ImportFile(WriteFile(file, original), dialog)) << ::testing::PrintToString(Shown());
    whole = Rows("select trans_note_id from trans_table order by trans_note_id");
    ASSERT_GT(whole.size(), 5u);
  }
  struct Case {
    const char* found;     // the text of one entry that is made hostile
    const char* hostile;   // what replaces it
    const char* column;    // the column the reason names
    const char* refusal;   // who refuses it, as the reason says
  };
  const char* const database = "the database refused it";
  const Case cases[] = {
      {"<UNITS>+11.22109", "<UNITS>1e30", "trans_qty", database},
      {"<TOTAL>-536.53479227500345", "<TOTAL>99999999999999999999", "trans_total", database},
      {"<COMMISSION>+33.2130", "<COMMISSION>1e300", "trans_commission", database},
      // A year the program's calendar does not hold is refused before the
      // database sees it.
      {"<DTTRADE>20180702070000.000[-4:EDT]", "<DTTRADE>00000702070000.000[-4:EDT]", "DTTRADE",
       "lies outside the years 1900 to "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostile);
    SetUp();
    qmtest::Messages().Clear();
    std::string text = original;
    const std::size_t at = text.find(c.found);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.found).size(), c.hostile);
    const std::string fitId = FitIdBefore(text, at);

    CImportOfxDlg dialog;
    ASSERT_TRUE(ImportFile(WriteFile(file, text), dialog)) << ::testing::PrintToString(Shown());
    std::vector<std::string> expected = whole;
    expected.erase(std::remove(expected.begin(), expected.end(), fitId), expected.end());
    ASSERT_EQ(expected.size() + 1, whole.size()) << fitId;
    EXPECT_EQ(Rows("select trans_note_id from trans_table order by trans_note_id"), expected);

    // Listed with its reason, in the file of entries not imported.
    const std::string path = dialog.GetNotImportedPath();
    ASSERT_FALSE(path.empty()) << ::testing::PrintToString(Shown());
    const std::string listed = ofxtest::ReadBytes(path);
    const std::size_t line = listed.find("," + fitId + ",BUYMF,");
    ASSERT_NE(line, std::string::npos) << listed;
    const std::string row = listed.substr(line, listed.find("\r\n", line) - line);
    EXPECT_NE(row.find(c.refusal), std::string::npos) << row;
    EXPECT_NE(row.find(c.column), std::string::npos) << row;
    for (const std::string& shown : Shown())
      EXPECT_EQ(shown.find("could not be stored"), std::string::npos) << shown;
  }
}

}  // namespace
