// The services' writes of trades land with the re-apply of the corporate
// actions they call for, or not at all: the broker-file import, which
// writes its rows past the transaction store, leaves out the rows of a
// symbol whose re-apply is refused, names them and stores the rest; the
// security master's move of a symbol renames a merger's target with the
// trades, so the merged position stays whole under the new name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
