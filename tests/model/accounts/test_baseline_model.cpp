/*
 * Tests the comparison between the quantity a symbol's trades add up to and the quantity the
 * broker reports, and the transactions proposed or stored to close the gap. A test inserts trades
 * for account 4, stores broker positions in port_table through the model, and calls
 * BaselineModel::Instance(true) to have both sides read again. It then asks the model for texts,
 * proposals and lists. The model and HSelectionManager are shared instances, tied together by a
 * pending flag per account: a refresh clears it, and a run that adds transactions sets it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

using Proposals = BaselineModel::Proposals;

class BaselineModelTest : public qmtest::PositionRepairTest {
 protected:
  static std::vector<std::string> Unreconciled(BaselineModel* model, int acctId) {
    std::vector<std::string> symbols;
    model->GetUnreconciledSymbols(acctId, symbols);
    return symbols;
  }
  // Reads the row as the table holds it, side first and the quantity in millionths, so 50 short
  // comes back as 2:-50000000.
  static std::string PortQty(const std::string& symbol) {
    return qmtest::ScalarOf("select concat(port_type, ':', port_open_qty) from port_table where acct_id = 4 and sym_name = '" +
                    symbol + "'");
  }
};

TEST_F(BaselineModelTest, ActionTextsAndProposalsFollowTheGapBySecurityType) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8003, "T3", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8004, "T4", TransActionShortSale, "2010-03-01 10:00:00", 30);
  Trade(8005, "TC", TransActionBuyCall, "2010-03-01 10:00:00", 1);
  // The call is bought and sold again, so its trades net to 0, yet TC keeps an entry that a broker
  // position can be compared with.
  Trade(8006, "TC", TransActionSaleCall, "2010-03-02 10:00:00", 1);
  // The broker's positions of two symbols, read at the refresh.
  BaselineModel* model = BaselineModel::Instance(false);
  ASSERT_TRUE(model->SaveCurrentPosition(4, "T2", 150));
  ASSERT_TRUE(model->SaveCurrentPosition(4, "T3", -50));
  EXPECT_EQ(PortQty("T3"), "2:-50000000");
  model = BaselineModel::Instance(true);
  EXPECT_FALSE(HSelectionManager::Instance()->IsBaselineCheckPending(4));
  // The difference of 0.0000004 is smaller than the millionth the table stores, so T1 has to count
  // as reconciled.
  ASSERT_TRUE(model->SetCurrentQty(4, "T1", 100.0000004));
  // Saved after the refresh, so the model has to carry the new quantity into its entry itself: the
  // next line reads 2 without another Instance(true).
  ASSERT_TRUE(model->SaveCurrentPosition(4, "TC", 2));
  EXPECT_DOUBLE_EQ(model->GetCurrentQty(4, "TC"), 2);

  struct Case {
    const char* symbol;
    double calculated, current;
    const char* text;
    // The second list is what remains when the last argument of ProposeTransactions is true: plain
    // buys and covers stay, while sales and the call purchase drop out.
    Proposals all, buys;
  };
  // The gap is current minus calculated. For T3 that is -50 - 100 = -150, which crosses zero and
  // is split: a sale of 100 closes the long side and a short sale of 50 opens the other. T4 needs
  // 0 - (-30) = 30, and because it starts short, the buy becomes a cover.
  const Case cases[] = {
      {"T1", 100, 100.0000004, "None", {}, {}},
      {"T2", 100, 150, "Add 50 Buys or Remove 50 Sales", {{TransActionBuy, 50}}, {{TransActionBuy, 50}}},
      {"T3", 100, -50, "Add 150 Sales or Remove 150 Buys", {{TransActionSale, 100}, {TransActionShortSale, 50}}, {}},
      {"T4", -30, 0, "Add 30 Buys or Remove 30 Sales", {{TransActionBuyToCover, 30}}, {{TransActionBuyToCover, 30}}},
      {"TC", 0, 2, "Add 2 Buys or Remove 2 Sales", {{TransActionBuyCall, 2}}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(model->GetCalculatedQty(4, c.symbol), c.calculated) << c.symbol;
    EXPECT_DOUBLE_EQ(model->GetCurrentQty(4, c.symbol), c.current) << c.symbol;
    EXPECT_EQ(model->GetActionText(4, c.symbol), c.text) << c.symbol;
    Proposals out;
    model->ProposeTransactions(4, c.symbol, out, false);
    EXPECT_EQ(out, c.all) << c.symbol;
    // The list still holds the first answer here, so the empty results expected for T3 and TC also
    // show that the call replaces the content instead of appending to it.
    model->ProposeTransactions(4, c.symbol, out, true);
    EXPECT_EQ(out, c.buys) << c.symbol << " buys only";
  }
  EXPECT_EQ(Unreconciled(model, 4), (std::vector<std::string>{"T2", "T3", "T4", "TC"}));
  EXPECT_EQ(model->CountUnreconciledSymbols(4), 4);
  // The quantity passed in takes the place of the stored 150: 90 - 100 = -10, hence sales.
  EXPECT_EQ(model->GetQtyDifference(4, "T2", 90), "Add 10 Sales or Remove 10 Buys");
  // What Add Missing leaves to the user: every proposal it drops, by symbol.
  std::vector<BaselineModel::Gap> gaps;
  model->GetGapsNotAdded(4, gaps);
  std::vector<std::string> gapTexts;
  for (const auto& gap : gaps) gapTexts.push_back(BaselineModel::GapText(gap));
  EXPECT_EQ(gapTexts, (std::vector<std::string>{"Sell 100 T3", "Short Sell 50 T3", "Buy Call 2 TC"}));

  HTable list;
  model->FillPositionList(list, 4);
  ASSERT_EQ(list.size(), 5u);
  // Symbols without a gap are listed too, so T1 takes row 0 and T3 row 2. Quantities are shown
  // without a sign; the column after each one gives the side.
  EXPECT_EQ(list[2], (HRow{"Add 150 Sales or Remove 150 Buys", "T3", "100", "Long", "50", "Short"}));
  model->FillSymbolRows(list, 4, {{"T3", 100}});
  // The 100 passed in changes the current quantity and side shown, but the action text still comes
  // from the model's own -50.
  EXPECT_EQ(list[2], (HRow{"Add 150 Sales or Remove 150 Buys", "T3", "100", "Long", "100", "Long"}));
  // T4 is not among the quantities passed in and keeps the model's value. A quantity of zero is
  // labelled Long.
  EXPECT_EQ(list[3], (HRow{"Add 30 Buys or Remove 30 Sales", "T4", "30", "Short", "0", "Long"}));

  // The account goes away through the selection state.
  HSelectionManager::Instance()->RemoveAccount("4");
  EXPECT_FALSE(model->HasAccount(4));
  // An unknown account gives the same text as a reconciled symbol, not an error.
  EXPECT_EQ(model->GetActionText(4, "T2"), "None");
}

TEST_F(BaselineModelTest, MissingBuysAreDatedInTwoThousandAndMissingSalesTodayAtThree) {
  Trade(8101, "T3", TransActionBuy, "2010-03-01 10:00:00", 100);
  BaselineModel* model = BaselineModel::Instance(true);
  ASSERT_TRUE(model->SetCurrentQty(4, "T3", -50));

  std::vector<TransRecord*> records;
  // The records belong to the caller, hence the delete at the end of the loop below.
  model->AddMissingTransaction(records, "T3", 4, false);
  ASSERT_EQ(records.size(), 2u);
  struct Expected {
    int action;
    std::string qty;
    PackedTime date;
  };
  // The date depends on opening or closing, not on buying or selling. The sale of 100 closes the
  // long position and is dated today at 15:00; the short sale opens a position and is dated 1
  // January 2000, ahead of the 2010 trade.
  const Expected expected[] = {
      {TransActionSale, "100", qmtest::MakePacked(2012, 3, 15, 15, 0, 0)},
      {TransActionShortSale, "50", qmtest::MakePacked(2000, 1, 1, 9, 0, 0)},
  };
  for (size_t i = 0; i < records.size(); ++i) {
    const TransRecord& r = *records[i];
    EXPECT_EQ(r.Get(TransColumnAction), std::to_string(expected[i].action));
    EXPECT_EQ(r.Get(TransColumnPos), std::to_string(TransPosOfAction(expected[i].action)));
    EXPECT_EQ(r.Get(TransColumnType), std::to_string(TransTypeOfAction(expected[i].action)));
    EXPECT_EQ(r.Get(TransColumnQty), expected[i].qty);
    for (int slot : {TransColumnDtTrade, TransColumnDtSettle, TransColumnDtJrnl})
      EXPECT_EQ(qmtest::ShowPacked(StrToInt64(r.Get(slot))), qmtest::ShowPacked(expected[i].date)) << slot;
    EXPECT_EQ(r.Get(TransColumnNoteUser), "Unconfirmed - Date/Price/Quantity");
    EXPECT_EQ(r.Get(TransColumnUnitPrice), "0");
    EXPECT_EQ(r.Get(TransColumnTotal), "0");
    EXPECT_EQ(r.Get(TransColumnAcctId), "4");
    EXPECT_EQ(r.Get(TransColumnSymName), "T3");
    delete records[i];
  }
}

TEST_F(BaselineModelTest, AnExpiryReminderCountsShortOnlyWhenPairedShort) {
  Trade(8201, "TP", TransActionSalePutToOpen, "2010-03-01 10:00:00", 10);
  Trade(8202, "TP", TransActionPutExpireRemind, "2010-04-01 10:00:00", 10);
  // Without a pairing the reminder closes a long position.
  BaselineModel* model = BaselineModel::Instance(true);
  // The sale to open counts -10 and the unpaired reminder another -10. Once paired short, the
  // reminder counts +10 and the position comes to 0.
  EXPECT_DOUBLE_EQ(model->GetCalculatedQty(4, "TP"), -20);

  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  ASSERT_TRUE(manager->IsShortTransaction("8202"));
  // The first refresh has already worked out account 4, so it is marked as pending again before
  // the refresh that should use the loaded pairs.
  HSelectionManager::Instance()->SetBaselineCheckPending(4, true);
  model = BaselineModel::Instance(true);
  EXPECT_DOUBLE_EQ(model->GetCalculatedQty(4, "TP"), 0);
}

TEST_F(BaselineModelTest, ASymbolOnlyTheBrokerReportsHasNoEntry) {
  Trade(8301, "T1", TransActionBuy, "2010-03-01 10:00:00", 10);
  BaselineModel* model = BaselineModel::Instance(false);
  // The row is saved although T5 has no trade. Entries come from trades, so the lookups below find
  // nothing for it.
  ASSERT_TRUE(model->SaveCurrentPosition(4, "T5", 30));
  model = BaselineModel::Instance(true);
  BaselineModel::Entry entry;
  EXPECT_FALSE(model->GetEntry(4, "T5", entry));
  EXPECT_EQ(model->FindEntry(4, "T5"), nullptr);
  EXPECT_FALSE(model->SetCurrentQty(4, "T5", 1));
  std::vector<std::string> symbols;
  model->GetSymbols(4, symbols);
  EXPECT_EQ(symbols, std::vector<std::string>{"T1"});
  HTable list;
  model->FillPositionList(list, 4);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(BaselineModelTest, AddingMissingTransactionsReportsHowManyWentIn) {
  Trade(8401, "T1", TransActionShortSale, "2010-03-01 10:00:00", 10);  // broker: 0
  Trade(8402, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);        // broker: 20
  Trade(8403, "T3", TransActionBuy, "2010-03-01 10:00:00", 10);        // broker: 30
  BaselineModel* model = BaselineModel::Instance(false);
  ASSERT_TRUE(model->SaveCurrentPosition(4, "T2", 20));
  ASSERT_TRUE(model->SaveCurrentPosition(4, "T3", 30));
  model = BaselineModel::Instance(true);
  EXPECT_EQ(model->CountUnreconciledSymbols(4), 3);
  EXPECT_EQ(model->GetStatus(), BaselineModel::StatusUnset);

  // Makes the database refuse T3 rows until DropFailTrigger, which produces a run that succeeds
  // only in part.
  FailInsertsOf("trans_table", "T3");
  {
    qmtest::RecordingProgress progress;
    // The gaps are 10, 10 and 20. Refusing the one of T3 does not undo the two already stored.
    EXPECT_EQ(model->AddMissingTransactions(4), BaselineModel::StatusSomeAdded);
    EXPECT_EQ(progress.Window().Texts().front(), "Adding missing Transactions....");
  }
  EXPECT_TRUE(HSelectionManager::Instance()->IsBaselineCheckPending(4));
  // What went in and what the store refused, by symbol.
  const auto texts = [](const std::vector<BaselineModel::Gap>& gaps) {
    std::vector<std::string> out;
    for (const auto& gap : gaps) out.push_back(BaselineModel::GapText(gap));
    return out;
  };
  EXPECT_EQ(texts(model->GetLastAdded()), (std::vector<std::string>{"Buy to Cover 10 T1", "Buy 10 T2"}));
  EXPECT_EQ(texts(model->GetLastRefused()), std::vector<std::string>{"Buy 20 T3"});
  model = BaselineModel::Instance(true);
  EXPECT_EQ(Unreconciled(model, 4), std::vector<std::string>{"T3"});

  // T3 is the one gap left and is still refused. Nothing is stored, so the pending flag stays
  // cleared, as the refresh left it.
  EXPECT_EQ(model->AddMissingTransactions(4), BaselineModel::StatusNoneAdded);
  EXPECT_FALSE(HSelectionManager::Instance()->IsBaselineCheckPending(4));
  DropFailTrigger("trans_table");
  EXPECT_EQ(model->AddMissingTransactions(4), BaselineModel::StatusAllAdded);
  model = BaselineModel::Instance(true);
  EXPECT_EQ(model->CountUnreconciledSymbols(4), 0);
  EXPECT_EQ(model->AddMissingTransactions(4), BaselineModel::StatusNothingToAdd);
  // The two buys open in 2000, the cover closes today; all three date
  // columns alike.
  const std::string placeholders =
      "select count(*) from trans_table where acct_id = 4 and trans_note_user = 'Unconfirmed - Date/Price/Quantity' "
      "and trans_dtsettle = trans_dttrade and trans_dtjrnl = trans_dttrade and trans_dttrade = ";
  EXPECT_EQ(qmtest::ScalarOf(placeholders + "'2000-01-01 09:00:00' and trans_action = 0"), "2");
  EXPECT_EQ(qmtest::ScalarOf(placeholders + "'2012-03-15 15:00:00' and trans_action = 4"), "1");
}

TEST_F(BaselineModelTest, ASaveThatFailsPartWayLeavesTheDatabaseAndTheModelAsTheyWere) {
  Trade(8501, "T1", TransActionBuy, "2010-03-01 10:00:00", 10);
  BaselineModel* model = BaselineModel::Instance(false);
  ASSERT_TRUE(model->SaveCurrentPosition(4, "T1", 8));
  model = BaselineModel::Instance(true);
  ASSERT_DOUBLE_EQ(model->GetCurrentQty(4, "T1"), 8);

  // The save deletes the old row before it inserts the new one. A refused insert therefore comes
  // when the old row is already gone, and only a shared transaction can bring it back.
  FailInsertsOf("port_table", "T1");
  EXPECT_FALSE(model->SaveCurrentPosition(4, "T1", 10));
  EXPECT_EQ(PortQty("T1"), "1:8000000") << "the delete was rolled back";
  // The entry may change only after the database has, or the model would show 10 while the table
  // still holds 8.
  EXPECT_DOUBLE_EQ(model->GetCurrentQty(4, "T1"), 8);
  DropFailTrigger("port_table");

  EXPECT_TRUE(model->SaveCurrentPosition(4, "T1", 10));
  EXPECT_EQ(PortQty("T1"), "1:10000000");
  EXPECT_DOUBLE_EQ(model->GetCurrentQty(4, "T1"), 10);
  // The broker's 10 now equals the trade of 10. The save updates the entry in place, so no refresh
  // is left pending.
  EXPECT_EQ(model->CountUnreconciledSymbols(4), 0);
  EXPECT_FALSE(HSelectionManager::Instance()->IsBaselineCheckPending(4));
}

}  // namespace
