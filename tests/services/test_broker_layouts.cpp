// The broker layouts of TradeMonster, Penson (export and tax worksheet) and
// the program's own transaction export: fixtures imported into a fresh
// database, their logs, and the rows and symbols they store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/QmServices.h"
#include "tests/services/BrokerFiles.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using brokerfiles::Fixture;
using brokerfiles::Lines;
using brokerfiles::Rows;
using brokerfiles::Select;
using brokerfiles::WriteFile;

// Eighteen columns, shared by the tests that write their own transaction export. The two literals
// are joined by the compiler, so the comma that ends the first one is what separates Misc. Fee
// from Fed. Tax. Rows written under this header must keep its order, and empty fields such as ID
// and Note still need their commas so that FX stays in the last place.
const char* const kQmHeader =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
    "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX";

// Gives each test a database prepared by the base class, with account 1 in it, and one route
// through the importer. Import leaves the log in m_Log, and ImportFixture then holds it against a
// golden file, so a test body only has to check the stored rows and symbols.
class BrokerLayouts : public qmtest::DatabaseTest {
 protected:
  // The base class runs first because the account row needs the database it prepares. A failed
  // ASSERT here makes GoogleTest skip the test body, so no import runs without its account.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    m_Folder = qmtest::MakeTempFolder("broker-layouts");
  }
  // The log goes to a folder made for it, apart from m_Folder where the input files are written,
  // so that OnlyLog finds just the log there. The result is held in ok until the log has been
  // picked up, which means m_Log is set for a failed import too.
  bool Import(const std::string& file) {
    const std::string logFolder = qmtest::MakeTempFolder("broker-layouts-log");
    // The id "1" and the name "Main" repeat the account that SetUp inserts; change them together.
    // The slash is added because the folder name is used here as a path prefix.
    const bool ok = QmServices::ImportFile(file, logFolder + "/", "1", "Main", nullptr);
    m_Log = brokerfiles::OnlyLog(logFolder);
    return ok;
  }
  // Imports a fixture and compares its log with the golden one.
  void ImportFixture(const std::string& name) {
    // One name serves both files: "penson_short" reads penson_short.csv and compares with
    // penson_short.log.golden. The ASSERT on the import returns from this helper only, so after a
    // failed import the calling test still goes on to its row checks and reports those as well.
    const std::string file = Fixture(name + ".csv");
    EXPECT_TRUE(QmServices::CanImportFile(file));
    ASSERT_TRUE(Import(file));
    const std::vector<std::string> log = brokerfiles::LogLines(m_Log, file);
    EXPECT_EQ(log, brokerfiles::GoldenLines(name + ".log.golden"));
  }

  // Holds the input files that tests write themselves; fixtures are found through Fixture instead.
  std::string m_Folder;
  // The result of OnlyLog for the latest Import. It is empty until the first call and replaced by
  // each further one, so read it before importing again.
  std::string m_Log;
};

// Action, position, type, quantity, price, total, trade date, settlement
// date, symbol, note id, note and FX of the stored transactions, by id.
Rows OwnRows() {
  // Values are compared as text, so six decimals and the grouping comma in totals such as
  // 18,532.950000 are part of the expectation. Ordering by trans_id makes the order of storage
  // part of it too: a change in the order of writing fails these tests even if each row is right.
  return Select(
      "select trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_total, trans_dttrade, "
      "trans_dtsettle, sym_name, trans_note_id, trans_note_user, trans_fx from trans_table order by trans_id");
}

TEST_F(BrokerLayouts, OwnTransactionExport) {
  ImportFixture("qm_transaction");
  // Amounts lose signs, parentheses and grouping, the FX column is taken as
  // written; "buy call" reads as Buy Call, "Buy Call - Exercised" as the
  // later of its two values; a row of 15 columns has no note id, note or
  // FX; a row whose Action names no action is left out (stored, it would
  // read as action 0, a Buy), and so is the symbol only it names.
  EXPECT_EQ(OwnRows(), (Rows{
           {"0", "1", "1", "100.000000", "185.250000", "18,532.950000", "01/02/2012 09:30:00",
            "01/05/2012 00:00:00", "IBM", "11", "Opened, after the dip", "1.000000"},
           {"5", "1", "1", "2.000000", "1.500000", "314.950000", "01/03/2012 10:00:00", "01/04/2012 00:00:00",
            "XYZ120316C00025000", "12", "Call, March", "1.000000"},
           {"11", "1", "2", "1.000000", "0.800000", "70.030000", "01/04/2012 10:00:00", "01/05/2012 00:00:00",
            "XYZ120316P00020000", "13", "", "1.000000"},
           {"2", "2", "1", "50.000000", "1,234.500000", "1,234.500000", "01/05/2012 11:15:00",
            "01/10/2012 00:00:00", "IBM", "14", "Part sale, 50 shares", "-1,234.500000"},
           {"53", "2", "1", "2.000000", "0.000000", "0.000000", "03/16/2012 23:59:59", "03/16/2012 23:59:59",
            "ABC120316C00030000", "15", "Exercised", "1.000000"},
           {"9", "1", "2", "1.000000", "1.000000", "90.050000", "03/20/2012 10:00:00", "03/23/2012 00:00:00",
            "ABC120316C00030000", "16", "", "1.000000"},
           {"34", "0", "0", "0.000000", "0.000000", "5,000.000000", "03/21/2012 10:00:00", "03/26/2012 00:00:00",
            "$CASH$", "", "", ""},
       }));
  // Type 0 goes with a contract size of 1 here, types 1 and 2 with 100. Only the call described as
  // "2 XYZ MAR-12 $25" is expected with underlier, expiry and strike; the put "XYZ MAR-12 $20"
  // keeps the placeholder !STOCK! and has neither expiry nor strike.
  EXPECT_EQ(brokerfiles::StoredSymbols(), (Rows{
           {"ABC120316C00030000", "ABC120316C00030000", "", "0", "", "", "1.000000", "", "ABC MAR-12 $30"},
           {"IBM", "IBM", "", "0", "", "", "1.000000", "", "INTL BUSINESS MACHINES"},
           {"XYZ120316C00025000", "XYZ120316C00025000", "", "1", "03/16/2012 23:59:59", "25.000000", "100.000000",
            "XYZ", "2 XYZ MAR-12 $25"},
           {"XYZ120316P00020000", "XYZ120316P00020000", "", "2", "", "", "100.000000", "!STOCK!", "XYZ MAR-12 $20"},
       }));
}

TEST_F(BrokerLayouts, OwnTransactionExportWithFurtherColumnsAndShortRows) {
  ImportFixture("qm_transaction_wide");
  // Only the first row has a note id, note and FX. In the other two all three stay empty, and FX
  // is not filled in with 1.000000. The last row is a closing sale: 20 x 19.00 = 380.00 against a
  // stored total of 372.05, so the total is net of costs.
  EXPECT_EQ(OwnRows(), (Rows{
           {"0", "1", "1", "10.000000", "18.500000", "192.950000", "02/01/2012 09:45:00", "02/06/2012 00:00:00",
            "GE", "21", "Small lot, first", "1.000000"},
           {"0", "1", "1", "10.000000", "18.600000", "193.950000", "02/02/2012 09:45:00", "02/07/2012 00:00:00",
            "GE", "", "", ""},
           {"2", "2", "1", "20.000000", "19.000000", "372.050000", "02/03/2012 09:45:00", "02/08/2012 00:00:00",
            "GE", "", "", ""},
       }));
}

TEST_F(BrokerLayouts, TradeMonsterHistory) {
  ImportFixture("trademonster");
  // Rows are not in date order: trades 1011, 1013 and 1014 come between 1002 and 1003. That is the
  // text order of a row index counted from 0, where "10", "12" and "13" sort before "2". Costs
  // raise the total of a purchase and lower that of a sale: 100 x 84.50 = 8,450.00 is stored as
  // 8,454.95, and 50 x 86.00 = 4,300.00 as 4,295.04.
  EXPECT_EQ(Select("select trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_total, "
                   "trans_dttrade, sym_name, trans_trade_num, trans_jrnl_in, trans_note_user from trans_table "
                   "order by trans_id"),
            (Rows{
           {"0", "1", "1", "100.000000", "84.500000", "8,454.950000", "01/17/2009 10:31:05", "IBM", "1001", "0",
            "Bought IBM Last 84.52 first lot"},
           {"2", "2", "1", "50.000000", "86.000000", "4,295.040000", "01/20/2009 11:00:00", "IBM", "1002", "0",
            "Sold IBM"},
           {"36", "0", "0", "0.000000", "0.000000", "1.250000", "01/30/2009 00:00:00", "$CASH$", "1011", "0",
            "Credit interest"},
           {"48", "2", "1", "10.000000", "0.000000", "0.000000", "02/03/2009 00:00:00", "GE", "1013", "0",
            "Shares out"},
           {"48", "2", "1", "1.000000", "1.100000", "110.000000", "02/04/2009 12:00:00", "XYZ090220P00025000",
            "1014", "0", "Reversal of XYZ put"},
           {"7", "1", "1", "2.000000", "1.100000", "229.950000", "01/21/2009 09:45:00", "XYZ090220P00025000",
            "1003", "0", "Bought XYZ put"},
           {"2", "2", "1", "100.000000", "30.000000", "3,000.000000", "01/23/2009 10:00:00", "ABC", "1006", "0",
            "Assigned ABC stock"},
           {"0", "1", "1", "100.000000", "40.000000", "4,000.000000", "01/24/2009 10:05:00", "DEF", "1007", "0",
            "Exercised DEF call"},
           {"0", "0", "0", "0.000000", "0.000000", "50.000000", "01/26/2009 00:00:00", "IBM", "1008", "1",
            "IBM dividend"},
           {"34", "0", "0", "0.000000", "0.000000", "12.000000", "01/27/2009 00:00:00", "$CASH$", "1009", "1",
            "Fund dividend"},
           {"34", "0", "0", "0.000000", "0.000000", "3.000000", "01/28/2009 00:00:00", "$CASH$", "1010", "0",
            "Money market dividend"},
       }));
  // Symbols are stored even where no transaction above uses them, as with MSFT and the two ABC
  // options. XYZ090220C00022500 is expected as type 2, which agrees with the PUT in its
  // description and not with the C in its name. Unlike in the program's own export, a stock is its
  // own underlier here.
  EXPECT_EQ(brokerfiles::StoredSymbols(), (Rows{
           {"ABC", "ABC", "", "0", "", "", "1.000000", "ABC", "ABC CORP"},
           {"ABC090220C00030000", "ABC090220C00030000", "", "1", "02/20/2009 00:00:00", "30.000000", "100.000000",
            "ABC", "ABC FEB 09 30 CALL"},
           {"ABC090220P00035000", "ABC090220P00035000", "", "2", "", "", "100.000000", "ABC", "ABC FEB 09 35 PUT"},
           {"DEF", "DEF", "", "0", "", "", "1.000000", "DEF", "DEF CORP"},
           {"GE", "GE", "", "0", "", "", "1.000000", "GE", "GENERAL ELECTRIC CO"},
           {"IBM", "IBM", "", "0", "", "", "1.000000", "IBM", "INTL BUSINESS MACHINES"},
           {"MSFT", "MSFT", "", "0", "", "", "1.000000", "MSFT", "MICROSOFT CORP"},
           {"XYZ090220C00022500", "XYZ090220C00022500", "", "2", "02/20/2009 00:00:00", "22.500000", "100.000000",
            "XYZ", "XYZ FEB 09 22.5 PUT"},
           {"XYZ090220P00025000", "XYZ090220P00025000", "", "2", "02/20/2009 00:00:00", "25.000000", "100.000000",
            "XYZ", "XYZ FEB 09 25 PUT"},
       }));
}

TEST_F(BrokerLayouts, PensonExportShortForm) {
  ImportFixture("penson_short");
  // The first two rows are equal down to T#T1001: repeated lines are stored twice, not merged.
  // Purchases add commission and fee, 1,000.00 + 7.95 + 0.02 = 1,007.97; sales subtract them,
  // 11,000.00 - 7.95 - 0.30 = 10,991.75. Settlement falls three weekdays after the trade for stock
  // and one for options, at the same time of day: Friday 01/18 settles on Wednesday 01/23. A note
  // without an opening or closing word keeps its leading blank.
  EXPECT_EQ(Select("select trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
                   "trans_sec_fee, trans_total, trans_dttrade, trans_dtsettle, sym_name, trans_note_user "
                   "from trans_table order by trans_id"),
            (Rows{
           {"0", "1", "1", "100.000000", "10.000000", "7.950000", "0.020000", "1,007.970000",
            "01/15/2008 09:30:15", "01/18/2008 09:30:15", "XYZ", "NEW T#T1001"},
           {"0", "1", "1", "100.000000", "10.000000", "7.950000", "0.020000", "1,007.970000",
            "01/15/2008 09:30:15", "01/18/2008 09:30:15", "XYZ", "NEW T#T1001"},
           {"5", "1", "1", "2.000000", "1.500000", "14.950000", "0.000000", "314.950000", "01/16/2008 10:15:00",
            "01/17/2008 10:15:00", "XYZAE", "OPEN T#T1002"},
           {"5", "1", "1", "1.000000", "1.000000", "9.950000", "0.000000", "109.950000", "01/16/2008 10:16:00",
            "01/17/2008 10:16:00", "XYZAF", "OPEN T#T1003"},
           {"9", "1", "2", "1.000000", "2.000000", "9.950000", "0.010000", "190.040000", "01/17/2008 11:00:00",
            "01/18/2008 11:00:00", "XYZBD", "OPEN T#T1004"},
           {"0", "0", "0", "10.000000", "30.000000", "7.950000", "0.000000", "307.950000", "01/18/2008 12:00:00",
            "01/23/2008 12:00:00", "ABC", " T#T1005"},
           {"2", "2", "1", "1000.000000", "11.000000", "7.950000", "0.300000", "10,991.750000",
            "01/22/2008 00:00:00", "01/25/2008 00:00:00", "XYZ", "CLOSE T#T1009"},
       }));
  // The expiry of XYZAE and XYZBD is the third Friday of the month in the description, at the last
  // second of the day: 01/18/2008 and 02/15/2008. XYZBD is type 1 although its description says
  // neither CALL nor PUT.
  EXPECT_EQ(brokerfiles::StoredSymbols(), (Rows{
           {"ABC", "ABC", "", "0", "", "", "1.000000", "", "ABC INC"},
           {"XYZ", "XYZ", "", "0", "", "", "1.000000", "", "XYZ CORP"},
           {"XYZAE", "XYZAE", "", "1", "01/18/2008 23:59:59", "25.000000", "100.000000", "!STOCK!",
            "XYZ JAN '08 @ 25 CALL"},
           {"XYZAF", "XYZAF", "", "1", "01/17/3000 23:59:59", "30.000000", "100.000000", "!STOCK!",
            "XYZ JAN 08 @ 30 CALL"},
           {"XYZBD", "XYZBD", "", "1", "02/15/2008 23:59:59", "20.000000", "100.000000", "!STOCK!",
            "XYZ FEB '08 @ 20"},
       }));
}

TEST_F(BrokerLayouts, PensonExportLongForm) {
  ImportFixture("penson_long");
  // Every long-form symbol carries its CUSIP; an empty Symbol takes it.
  EXPECT_EQ(Select("select sym_name, sym_cusid, sym_type from sym_table where sym_cusid <> '' order by sym_name"),
            (Rows{{"123456789", "123456789", "0"}, {"XYZ", "988765107", "0"}, {"XYZOE", "98876G109", "2"}}));
  // The row whose symbol was empty refers to 123456789, the CUSIP that took its place. The option
  // total counts 100 shares a contract: 2 x 1.50 x 100 = 300.00, stored as 285.04 after costs.
  EXPECT_EQ(Select("select trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_total, "
                   "trans_dttrade, trans_dtsettle, sym_name, trans_note_user from trans_table order by trans_id"),
            (Rows{
           {"0", "1", "1", "100.000000", "10.000000", "1,007.950000", "02/01/2008 09:30:15",
            "02/06/2008 09:30:15", "XYZ", "NEW T#T2001"},
           {"2", "2", "1", "50.000000", "20.000000", "992.030000", "02/04/2008 14:15:00", "02/07/2008 14:15:00",
            "123456789", "CLOSE T#T2002"},
           {"11", "1", "2", "2.000000", "1.500000", "285.040000", "02/05/2008 10:00:00", "02/06/2008 10:00:00",
            "XYZOE", " T#T2003"},
       }));
  // Not the whole symbol table: 123456789, found by the query above, is not in this list. That is
  // why the CUSIP check reads sym_table directly.
  EXPECT_EQ(brokerfiles::StoredSymbols(), (Rows{
           {"XYZ", "XYZ", "988765107", "0", "", "", "1.000000", "", "XYZ CORP"},
           {"XYZOE", "XYZOE", "98876G109", "2", "03/21/2008 23:59:59", "25.000000", "100.000000", "!STOCK!",
            "XYZ MAR '08 @ 25 PUT"},
       }));
}

// The second query names GE, CSCO, AAPL and HPQ only to show that they are absent; without them in
// the filter, a symbol stored by mistake would go unnoticed.
TEST_F(BrokerLayouts, PensonTaxWorksheet) {
  ImportFixture("tos_worksheet");
  // Each position yields two transactions, and the five closing ones are stored before the five
  // opening ones. MSFT is a short sale: action 4 on 03/20 closes what action 3 opened on 03/10.
  // Totals are quantity times price with no costs, and 100 times that for options: 2 x 2.50 x 100
  // = 500.00.
  EXPECT_EQ(Select("select trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_total, "
                   "trans_dttrade, trans_dtsettle, sym_name from trans_table order by trans_id"),
            (Rows{
           {"2", "2", "1", "100.000000", "115.000000", "11,500.000000", "03/05/2008 00:00:00",
            "03/05/2008 00:00:00", "IBM"},
           {"6", "2", "1", "2.000000", "2.500000", "500.000000", "01/15/2008 00:00:00", "01/15/2008 00:00:00",
            "XYZAT"},
           {"4", "2", "2", "50.000000", "28.000000", "1,400.000000", "03/20/2008 00:00:00", "03/20/2008 00:00:00",
            "MSFT"},
           {"2", "2", "1", "1000.000000", "8.000000", "8,000.000000", "02/07/2008 00:00:00",
            "02/07/2008 00:00:00", "F"},
           {"6", "2", "1", "1.000000", "2.000000", "200.000000", "01/14/2008 00:00:00", "01/14/2008 00:00:00",
            "ABCA1"},
           {"0", "1", "1", "100.000000", "100.000000", "10,000.000000", "01/02/2008 00:00:00",
            "01/02/2008 00:00:00", "IBM"},
           {"5", "1", "1", "2.000000", "1.500000", "300.000000", "01/10/2008 00:00:00", "01/10/2008 00:00:00",
            "XYZAT"},
           {"3", "1", "2", "50.000000", "30.000000", "1,500.000000", "03/10/2008 00:00:00", "03/10/2008 00:00:00",
            "MSFT"},
           {"0", "1", "1", "1000.000000", "7.000000", "7,000.000000", "01/07/2008 00:00:00",
            "01/07/2008 00:00:00", "F"},
           {"5", "1", "1", "1.000000", "1.000000", "100.000000", "01/07/2008 00:00:00", "01/07/2008 00:00:00",
            "ABCA1"},
       }));
  // Symbols of the lines kept only: not GE (no date), CSCO ("?"), AAPL
  // (quantity 0). XYZAT is a January call struck at 100; ABCA1 has no strike
  // letter and is struck at 1.
  EXPECT_EQ(Select("select sym_name, sym_type, sym_exp_date, sym_strike, sym_cont_size from sym_table where "
                   "sym_name in ('IBM', 'XYZAT', 'MSFT', 'F', 'ABCA1', 'GE', 'CSCO', 'AAPL', 'HPQ') "
                   "order by sym_name"),
            (Rows{{"ABCA1", "1", "01/18/2008 23:59:59", "1.000000", "100.000000"},
                  {"F", "0", "", "", "1.000000"},
                  {"IBM", "0", "", "", "1.000000"},
                  {"MSFT", "0", "", "", "1.000000"},
                  {"XYZAT", "1", "01/18/2008 23:59:59", "100.000000", "100.000000"}}));
}

TEST_F(BrokerLayouts, OwnTransactionsAreWrittenInTheTextOrderOfTheirRowIndex) {
  std::vector<std::string> lines = {kQmHeader};
  // Twelve rows are needed, since text order and number order differ only once the index reaches
  // 10. The quantity is the row's number and identifies it in the result.
  for (int i = 1; i <= 12; ++i)
    lines.push_back("03/01/2012 10:00:00,03/06/2012 00:00:00,Buy," + std::to_string(i) +
                    ",IBM,INTL BUSINESS MACHINES,100.00,7.95,0.00,0.00,0.00,0.00,0.00,-100.00,Main,,,1");
  ASSERT_TRUE(Import(WriteFile(m_Folder, "own.csv", Lines(lines))));
  // The index counts from 0, so quantity 11 has index 10. Sorted as text the indexes run 0, 1, 10,
  // 11, 2 to 9, which gives the quantities 1, 2, 11, 12, 3 to 10.
  EXPECT_EQ(Select("select trans_qty from trans_table order by trans_id"),
            (Rows{{"1.000000"}, {"2.000000"}, {"11.000000"}, {"12.000000"}, {"3.000000"}, {"4.000000"},
                  {"5.000000"}, {"6.000000"}, {"7.000000"}, {"8.000000"}, {"9.000000"}, {"10.000000"}}));
}

TEST_F(BrokerLayouts, TradeMonsterRowsThatAreReadOrLeftOut) {
  // Twenty-two columns, two of them called Type: the kind of transaction and, after Strike, call
  // or put. The blanks after some commas belong to the header text.
  const std::string header =
      "TransactionID, Date, Time,Type,Description,Strike,Type,Side,Quantity,Symbol,Price per unit,"
      "Underlier Symbol,Fee,Commission,Amount,Security Type, Expiration Date,Security Description,Open or Close,"
      "Deliverables,Market Statistics, Trade Journal notes";
  const std::string file = WriteFile(
      m_Folder, "trademonster.csv",
      Lines({header,
             // A stock bought without OPEN covers a short sale.
             "2001,05-Mar-2012,10:00:00,Trade,Bought IBM,,,BUY,10,IBM,180.00,IBM,0.00,4.95,-1804.95,Equity,,"
             "INTL BUSINESS MACHINES,,,,",
             "2002,06-Mar-2012,10:00:00,Stock Dividend,GE shares,,,,5,GE,0.00,GE,0.00,0.00,0.00,Equity,,"
             "GENERAL ELECTRIC CO,,,,",
             // A strike that is no number, and a row whose quote never closes.
             "2003,07-Mar-2012,10:00:00,Trade,Bought XYZ call,abc,CALL,BUY,1,XYZ120316C00025000,1.00,XYZ,0.00,"
             "9.95,-109.95,Option,16-Mar-12,XYZ MAR 12 25 CALL,OPEN,,,",
             "2004,08-Mar-2012,10:00:00,Trade,\"Bought IBM,,,BUY,10,IBM",
             "2005,09-Mar-2012,10:00:00,Trade,Bought IBM,,,BUY,10,IBM,181.00,IBM,0.00,4.95,-1814.95,Equity,,"
             "INTL BUSINESS MACHINES,OPEN,,,"}));
  // Rows left out do not fail the import: it returns true although two of the five are discarded.
  ASSERT_TRUE(Import(file));
  // 2001 and 2005 are both IBM purchases and differ in the Open or Close column: without OPEN the
  // row becomes action 4, position 2, type 2, with it action 0, position 1, type 1. 2003 and 2004
  // must be missing.
  EXPECT_EQ(Select("select trans_trade_num, trans_action, trans_pos, trans_type, trans_dttrade from trans_table "
                   "order by trans_id"),
            (Rows{{"2001", "4", "2", "2", "03/05/2012 10:00:00"},
                  {"2002", "27", "0", "0", "03/06/2012 10:00:00"},
                  {"2005", "0", "1", "1", "03/09/2012 10:00:00"}}));
  std::vector<std::string> discarded;
  // Keeps the text after the last tab, so whatever the log writes before it plays no part. In a
  // line without a tab, rfind gives npos, and npos + 1 wraps to 0, which keeps the whole line.
  for (const std::string& line : brokerfiles::LogLines(m_Log))
    if (line.find("Discarded Trade (") != std::string::npos) discarded.push_back(line.substr(line.rfind('\t') + 1));
  // The log shows the row after its values were read: the amount -109.95 appears as 109.95 and the
  // quotes are gone. In 2004 the first 17 commas are padding that became text of the fifth column,
  // and the other 17 come before the empty columns that fill the row up to 22.
  EXPECT_EQ(discarded, (std::vector<std::string>{
                           "Discarded Trade (Strike is no number) - 2003,07-Mar-2012,10:00:00,Trade,Bought XYZ call,abc,CALL,BUY,1,"
                           "XYZ120316C00025000,1.00,XYZ,0.00,9.95,109.95,Option,16-Mar-12,XYZ MAR 12 25 CALL,OPEN,,,",
                           // The padding falls inside the open quote; the row is read
                           // as five columns and seventeen empty ones.
                           "Discarded Trade (the security type is not known) - 2004,08-Mar-2012,10:00:00,Trade,Bought IBM,,,BUY,10,IBM" +
                               std::string(17 + 17, ',')}));
  // The option of the row left out is kept, without the strike it lacks.
  EXPECT_EQ(Select("select sym_type, sym_strike from sym_table where sym_name = 'XYZ120316C00025000'"),
            (Rows{{"1", ""}}));
}

TEST_F(BrokerLayouts, OwnDescriptionWithoutADateWordSetsNoOptionField) {
  // The description begins with a digit and ends in "MAR 90", a month and a number without the
  // "MAR-12 $25" form used in the fixture's descriptions.
  const std::string file = WriteFile(
      m_Folder, "own.csv",
      Lines({kQmHeader,
             "03/01/2012 10:00:00,03/06/2012 00:00:00,Buy Call,1,MMM120316C00090000,3M CO MAR 90,2.00,9.95,0.00,"
             "0.00,0.00,0.00,0.00,-209.95,Main,,,1"}));
  ASSERT_TRUE(Import(file));
  // Type 1 is set although the description has no word for a call. Expiry and strike stay empty,
  // and neither is taken from the symbol, whose digits hold both: 120316 and 00090000.
  EXPECT_EQ(Select("select sym_type, sym_under, sym_exp_date, sym_strike from sym_table "
                   "where sym_name = 'MMM120316C00090000'"),
            (Rows{{"1", "!STOCK!", "", ""}}));
}

}  // namespace
