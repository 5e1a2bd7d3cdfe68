// The services' writes of trades land with the re-apply of the corporate
// actions they call for, or not at all: the broker-file import, which
// writes its rows past the transaction store, leaves out the rows of a
// symbol whose re-apply is refused, names them and stores the rest; the
// security master's move of a symbol renames a merger's target with the
// trades, so the merged position stays whole under the new name.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "model/events/RefusedReapplyRows.h"
#include "model/transactions/ImportRowsReport.h"
#include "services/QmServices.h"
#include "services/ServicesSymboDAO.h"
#include "tests/model/events/CorpEngineFixture.h"
#include "tests/services/BrokerFiles.h"
#include "tests/support/TestEnvironment.h"

namespace {

using corpeventtest::CorpEngineTest;

class ServicesReapplyAtCommit : public CorpEngineTest {
 protected:
  // The lots the actions made, by symbol: symbol quantity@price.
  static std::string MadeLots() {
    return Scalar("select group_concat(concat(t.sym_name, ' ', round(t.trans_qty / 1000000), '@', "
                  "round(t.trans_unitprice / 1000000, 2) + 0e0) order by t.sym_name, t.trans_qty) from trans_table t "
                  "where t.trans_id in (select open_trans_id from ca_trans_table)");
  }
  // The open quantity of the symbol's current grouping.
  double Position(const std::string& symbol) {
    return StrToDouble(Scalar("select round(sum(case when trans_pos = 1 then trans_qty else -trans_qty end) / "
                              "1000000) from trans_table where sym_name = '" + symbol + "'"));
  }
  // Imports the broker rows (under the broker's header line) through the
  // services and returns the lines of the import's log.
  static std::vector<std::string> ImportRows(const std::vector<std::string>& rows) {
    std::vector<std::string> lines{
        "TransactionDate,TransactionType,SecurityType,Symbol,Quantity,Amount,Price,Commission,Description"};
    lines.insert(lines.end(), rows.begin(), rows.end());
    const std::string folder = qmtest::MakeTempFolder("reapply-import");
    const std::string file = brokerfiles::WriteFile(folder, "trades.csv", brokerfiles::Lines(lines));
    const std::string logFolder = qmtest::MakeTempFolder("reapply-import-log");
    EXPECT_TRUE(QmServices::ImportFile(file, logFolder + "/", "1", "Main", nullptr));
    return brokerfiles::LogLines(brokerfiles::OnlyLog(logFolder));
  }
  // How many of the log's lines hold the text.
  static std::ptrdiff_t LinesWith(const std::vector<std::string>& log, const std::string& text) {
    return std::count_if(log.begin(), log.end(),
                         [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  }
};

TEST_F(ServicesReapplyAtCommit, TheBrokerImportLeavesOutTheRowsOfARefusedSymbolAndStoresTheRest) {
  ASSERT_NO_FATAL_FAILURE(SplitLotMatchedByHand());
  const std::string before = MadeLots();
  ASSERT_EQ(before, "IBM 200@20");
  const std::string ibm = Scalar("select count(*) from trans_table where sym_name = 'IBM'");

  const std::vector<std::string> log = ImportRows({"03/01/2012,Sold,EQ,IBM,10,350.00,35.00,0,IBM CORP",
                                                   "03/02/2012,Bought,EQ,KO,10,200.00,20.00,0,KO CO"});
  const auto logged = [&log](const std::string& text) { return LinesWith(log, text) > 0; };
  // The IBM row is named with the refusal; KO is stored, and counted true.
  EXPECT_TRUE(logged("split of IBM on 06/01/2012 could not be applied again"));
  EXPECT_TRUE(logged("Left out: "));
  EXPECT_TRUE(logged("1 of 2 transactions inserted into DB."));
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'IBM'"), ibm);
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'KO'"), "1");
  EXPECT_EQ(MadeLots(), before);
  Start();
  EXPECT_EQ(MadeLots(), before);
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'IBM'"), ibm);
}

TEST_F(ServicesReapplyAtCommit, ARefusalLeavesOutOnlyTheRowsItMeetsAndTheLogTellsTheStoredTryOnce) {
  // As above: the IBM split's lot is designated to a later sale by hand.
  ASSERT_NO_FATAL_FAILURE(SplitLotMatchedByHand());
  const std::string before = MadeLots();

  // A sale before the split, a buy of a new symbol and a buy of IBM after
  // every action of it.
  const std::vector<std::string> log = ImportRows({"03/01/2012,Sold,EQ,IBM,10,350.00,35.00,0,IBM CORP",
                                                   "03/02/2012,Bought,EQ,ZQNEW,10,200.00,20.00,0,ZQ NEW CO",
                                                   "11/01/2012,Bought,EQ,IBM,5,150.00,30.00,0,IBM CORP"});
  const auto count = [&log](const std::string& text) { return LinesWith(log, text); };
  // The rolled-back try's lines are not in the log: the symbols and the
  // transactions are told once, of the try that was stored.
  EXPECT_EQ(count("Writing symbols to DB..."), 1);
  EXPECT_EQ(count("symbols inserted into DB."), 1);
  EXPECT_EQ(count("Writing transactions to DB..."), 1);
  EXPECT_EQ(count("split of IBM on 06/01/2012 could not be applied again"), 1);
  EXPECT_EQ(count("Left out: "), 1);
  EXPECT_EQ(count("2 of 3 transactions inserted into DB."), 1);
  EXPECT_EQ(Scalar("select group_concat(concat(round(trans_qty / 1000000), ' ', date(trans_dttrade)) order by "
                   "trans_dttrade) from trans_table where sym_name = 'IBM' and trans_dttrade > '2012-10-20'"),
            "5 2012-11-01");
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'IBM' and trans_dttrade < '2012-05-01' and "
                   "trans_action = " + std::to_string(TransActionSale)),
            "0");
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'ZQNEW'"), "1");
  EXPECT_EQ(MadeLots(), before);
  Start();
  EXPECT_EQ(MadeLots(), before);
}

// A good buy of the refused symbol dated before its split is stored, as it
// would be imported alone: only the sale that met the refusal is left out.
TEST_F(ServicesReapplyAtCommit, AGoodRowBeforeTheActionIsStoredBesideTheRowThatMetTheRefusal) {
  ASSERT_NO_FATAL_FAILURE(SplitLotMatchedByHand());

  const std::vector<std::string> log = ImportRows({"02/01/2012,Bought,EQ,IBM,5,150.00,30.00,0,IBM CORP",
                                                   "03/01/2012,Sold,EQ,IBM,10,350.00,35.00,0,IBM CORP",
                                                   "04/02/2012,Bought,EQ,IBM,7,210.00,30.00,0,IBM CORP"});
  const auto count = [&log](const std::string& text) { return LinesWith(log, text); };
  EXPECT_EQ(count("Left out: "), 1);
  EXPECT_EQ(count("Left out: Sell 10 IBM of 03/01/2012"), 1);
  EXPECT_EQ(count("2 of 3 transactions inserted into DB."), 1);
  // Both buys are stored, and split with the lot bought before them.
  EXPECT_EQ(Scalar("select group_concat(concat(round(trans_qty / 1000000), ' ', date(trans_dttrade)) order by "
                   "trans_dttrade) from trans_table where sym_name = 'IBM' and trans_action = " +
                   std::to_string(TransActionBuy) + " and trans_dttrade > '2012-01-20' and trans_dttrade < "
                   "'2012-05-01' and trans_id not in (select open_trans_id from ca_trans_table)"),
            "5 2012-02-01,7 2012-04-02");
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'IBM' and trans_dttrade < '2012-05-01' and "
                   "trans_action = " + std::to_string(TransActionSale)),
            "0");
  const std::string atOnce = MadeLots();
  EXPECT_EQ(atOnce, "IBM 10@15,IBM 14@15,IBM 200@20");
  Start();
  EXPECT_EQ(MadeLots(), atOnce);
}

// Seeded files of IBM sales before the split (each takes the lot the hand
// designation holds), IBM buys before and after it and buys of KO, imported
// twice into the same home: the rows found by the probe are those the
// search by halves (the slow reference) finds, stored and named alike.
TEST_F(ServicesReapplyAtCommit, TheBrokerImportStoresAndNamesTheRowsTheSearchByHalvesDoes) {
  for (unsigned seed = 21; seed <= 23; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::string> rows;
    const int count = 10 + static_cast<int>(random() % 10);
    for (int i = 0; i < count; ++i) {
      const int kind = static_cast<int>(random() % 5);
      const int month = kind == 4 ? 11 : 2 + static_cast<int>(random() % 3);
      const int day = 1 + static_cast<int>(random() % 28);
      const int quantity = 1 + static_cast<int>(random() % 30);
      const int price = 20 + static_cast<int>(random() % 10);
      char line[160];
      std::snprintf(line, sizeof line, "%02d/%02d/2012,%s,EQ,%s,%d,%d.00,%d.00,0,%s", month, day,
                    kind <= 1 ? "Sold" : "Bought", kind == 3 ? "KO" : "IBM", quantity, quantity * price, price,
                    kind == 3 ? "KO CO" : "IBM CORP");
      rows.push_back(line);
    }
    std::string stored[2];
    std::vector<std::string> named[2];
    for (int halves = 0; halves < 2; ++halves) {
      TearDown();
      SetUp();
      ASSERT_NO_FATAL_FAILURE(SplitLotMatchedByHand());
      RefusedReapplyRows::SearchByHalvesOnly(halves == 1);
      const std::vector<std::string> log = ImportRows(rows);
      RefusedReapplyRows::SearchByHalvesOnly(false);
      stored[halves] = Scalar("select group_concat(concat(sym_name, ' ', trans_action, ' ', round(trans_qty / "
                              "1000000), ' ', date(trans_dttrade)) order by trans_dttrade, trans_id) from trans_table "
                              "where trans_id not in (select open_trans_id from ca_trans_table where open_trans_id is "
                              "not null) and trans_id not in (select close_trans_id from ca_trans_table where "
                              "close_trans_id is not null)");
      // The closing message's rows; the log tells each try's (a second
      // try of a probe's names its rows apart).
      for (const ImportRowsReport::Row& row : TakeImportRowsReport().leftOut) named[halves].push_back(row.name);
    }
    EXPECT_EQ(stored[0], stored[1]);
    EXPECT_EQ(named[0], named[1]);
    EXPECT_FALSE(named[0].empty());
  }
}

// A row left out is named by its price and its record, so that two sales of
// the same quantity on the same day read apart.
TEST_F(ServicesReapplyAtCommit, TwoLeftOutSalesOfTheSameDayAreNamedApart) {
  ASSERT_NO_FATAL_FAILURE(SplitLotMatchedByHand());
  const std::vector<std::string> log = ImportRows({"03/01/2012,Sold,EQ,IBM,1,35.00,35.00,0,IBM CORP",
                                                   "03/01/2012,Sold,EQ,IBM,1,36.00,36.00,0,IBM CORP",
                                                   "03/02/2012,Bought,EQ,KO,10,200.00,20.00,0,KO CO"});
  std::vector<std::string> named;
  for (const std::string& line : log)
    if (line.find("Left out: ") != std::string::npos) named.push_back(line.substr(line.find("Left out: ")));
  ASSERT_EQ(named.size(), 2u);
  EXPECT_NE(named[0].find("Left out: Sell 1 IBM of 03/01/2012 at 35 (record "), std::string::npos) << named[0];
  EXPECT_NE(named[1].find("Left out: Sell 1 IBM of 03/01/2012 at 36 (record "), std::string::npos) << named[1];
}

TEST_F(ServicesReapplyAtCommit, TheBrokerImportStoresItsRowsWithTheirReapply) {
  Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_engine->TakeNotices();
  ImportRows({"03/01/2012,Bought,EQ,IBM,10,350.00,35.00,0,IBM CORP"});
  // At once, with no follow-up: the split made the imported lot's too.
  EXPECT_TRUE(m_engine->GetPending().empty());
  const std::string atOnce = MadeLots();
  EXPECT_EQ(atOnce, "IBM 20@17.5,IBM 200@20");
  Start();
  EXPECT_EQ(MadeLots(), atOnce);
}

TEST_F(ServicesReapplyAtCommit, TheSecurityMasterMovesAMergersTargetWholeWithItsTrades) {
  // HPQ 100 @ 40 merged 1 for 1 into NEWCO; NEWCO 50 @ 30 bought later.
  for (const char* name : {"NEWCO", "NEWCX"})
    if (Scalar(std::string("select count(*) from sym_table where sym_name = '") + name + "'") == "0")
      ASSERT_TRUE(qmtest::Exec(std::string("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid) "
                                           "values ('") + name + "', '" + name + "', 0, 'LOCAL')"));
  Trade("HPQ", TransActionBuy, "01/10/2012", 100, 40);
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2012", 1, "1", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  Trade("NEWCO", TransActionBuy, "08/01/2012", 50, 30);
  m_manager->RegroupIfDirty();
  m_engine->TakeNotices();
  ASSERT_EQ(MadeLots(), "NEWCO 100@40");

  // The service knows NEWCO as NEWCX.
  ASSERT_TRUE(qmtest::Exec("insert into inactive_sym_table (sym_name, sym_research, sym_type, sym_qm_sym) values "
                           "('NEWCO', 'NEWCO', 0, 'NEWCX')"));
  ServicesSymboDAO dao;
  ASSERT_TRUE(dao.init());
  EXPECT_TRUE(dao.MoveArchivedSymbols({"NEWCO"})) << dao.MoveRefusal();
  // One position of 150 under the new name, the merger's target renamed.
  EXPECT_EQ(Scalar("select sym_name_to from corp_event_table where sym_name = 'HPQ'"), "NEWCX");
  EXPECT_EQ(MadeLots(), "NEWCX 100@40");
  EXPECT_EQ(Position("NEWCX"), 150.0);
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'NEWCO'"), "0");
  Start();
  EXPECT_EQ(MadeLots(), "NEWCX 100@40");
  EXPECT_EQ(Position("NEWCX"), 150.0);
  EXPECT_EQ(Scalar("select count(*) from trans_table where sym_name = 'NEWCO'"), "0");
}

}  // namespace
