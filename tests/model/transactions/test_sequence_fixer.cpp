/*
 * Checks HSequenceFixer against stored trades: a trade that takes a position from one side of zero
 * to the other is an error, and its repair is a split into a closing part and an opening part. The
 * tests store trades through the fixture and let the fixer work. They then compare its error list,
 * or the rows read back by SQL, with the expected outcome. Find fills the error list and FixAll
 * repairs from it, while Run does both in one call and returns false when errors are left or the
 * search fails.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/transactions/HSequenceFixer.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/RecordingProgress.h"

using qmtest::ToolRow;

namespace {

// Adds the readers the tests share. They query trans_table directly, so a check sees what was
// written and not what the fixer holds in memory.
class SequenceFixerTest : public qmtest::PositionRepairTest {
 protected:
  // Keeps the order of the error list, so comparing the result with a vector checks the order as
  // well as the ids.
  static std::vector<std::string> ErrorIds(const HSequenceFixer& fixer) {
    std::vector<std::string> ids;
    for (const HRow& row : fixer.GetErrors()) ids.push_back(row[HSequenceFixer::CellId]);
    return ids;
  }
  // The trade added by a split: the newest id of the account.
  static std::string NewestId() { return qmtest::ScalarOf("select max(trans_id) from trans_table where acct_id = 4"); }
  // A number column of a stored trade, as a plain number.
  static double Num(const std::string& id, const std::string& column) {
    return StrToDouble(qmtest::ScalarOf("select " + column + " from trans_table where trans_id = " + id));
  }
  // Any column as the server writes it (dates as "YYYY-MM-DD HH:MM:SS").
  static std::string Raw(const std::string& id, const std::string& column) {
    // The column text is pasted into the query, so an expression works too. A null column makes
    // the whole concat null, which is why nulls are asked for as "lock_id is null", giving "1" or
    // "0".
    return qmtest::ScalarOf("select concat('', " + column + ") from trans_table where trans_id = " + id);
  }
};

TEST_F(SequenceFixerTest, ASaleThroughZeroIsSplitIntoASaleAndAShortSaleWithSharedFeesAndTheRate) {
  Trade(5001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  ToolRow sale;
  sale.id = 5002;
  sale.symbol = "T1";
  sale.action = TransActionSale;
  sale.when = "2010-03-02 11:30:00";
  sale.qty = 150;
  sale.price = 10;
  sale.commission = 15;
  sale.fx = 1.25;
  // 1875 - 15 = 1860. The two halves checked below, 1240 and 620, add up to it again, so the split
  // neither loses nor invents money.
  sale.total = 1.25 * 150 * 10 - 15;
  sale.note = "broker sale";
  sale.noteId = "N7";
  Add(sale);

  HSequenceFixer fixer;
  ASSERT_TRUE(fixer.Find("4"));
  ASSERT_EQ(ErrorIds(fixer), std::vector<std::string>{"5002"});
  const HRow& row = fixer.GetErrors()[0];
  EXPECT_EQ(row[HSequenceFixer::CellSymbol], "T1");
  EXPECT_EQ(row[HSequenceFixer::CellDate], "03/02/2010");
  EXPECT_EQ(row[HSequenceFixer::CellAction], "Sell");
  EXPECT_EQ(row[HSequenceFixer::CellBefore], "100");
  EXPECT_EQ(row[HSequenceFixer::CellQty], "150");
  // 100 held less 150 sold; the sign change from 100 to -50 is what makes the trade an error.
  EXPECT_EQ(row[HSequenceFixer::CellAfter], "-50");

  // Must exist before Run so that the window Run opens is recorded.
  qmtest::RecordingProgress progress;
  EXPECT_TRUE(fixer.Run("4"));
  EXPECT_EQ(progress.Window().Texts().front(), "Finding and Fixing Sequence Errors...");
  EXPECT_EQ(progress.Window().Ends(), 1);

  // The stored sale keeps what brings the position to 0.
  EXPECT_DOUBLE_EQ(Num("5002", "trans_action"), 2);
  EXPECT_DOUBLE_EQ(Num("5002", "trans_qty"), 100);
  // The fee is shared by quantity: 15 x 100 / 150 = 10 stays here and 15 x 50 / 150 = 5 goes to
  // the new trade.
  EXPECT_DOUBLE_EQ(Num("5002", "trans_commission"), 10);
  EXPECT_DOUBLE_EQ(Num("5002", "trans_total"), 1240);  // 1.25 x 100 x 10 - 10
  // The new short sale carries the rest at the same price, dates, note and rate.
  const std::string added = NewestId();
  // Had nothing been inserted, the newest id would still be the sale's own and the checks below
  // would read the wrong row.
  ASSERT_NE(added, "5002");
  EXPECT_EQ(Raw(added, "trans_action"), std::to_string(TransActionShortSale));
  EXPECT_DOUBLE_EQ(Num(added, "trans_pos"), 1);
  EXPECT_DOUBLE_EQ(Num(added, "trans_type"), 2);
  EXPECT_DOUBLE_EQ(Num(added, "trans_qty"), 50);
  EXPECT_DOUBLE_EQ(Num(added, "trans_commission"), 5);
  EXPECT_DOUBLE_EQ(Num(added, "trans_total"), 620);  // 1.25 x 50 x 10 - 5
  EXPECT_DOUBLE_EQ(Num(added, "trans_unitprice"), 10);
  EXPECT_DOUBLE_EQ(Num(added, "trans_fx"), 1.25);
  EXPECT_EQ(Raw(added, "trans_dttrade"), "2010-03-02 11:30:00");
  EXPECT_EQ(Raw(added, "trans_note_user"), "broker sale");
  EXPECT_EQ(Raw(added, "trans_note_id"), "N7");
  EXPECT_EQ(Raw(added, "trans_lot_num is null"), "1") << "a new lot has no lot number";
  EXPECT_EQ(Raw(added, "lock_id is null"), "1");

  // Repaired: a second pass finds nothing.
  ASSERT_TRUE(fixer.Find("4"));
  EXPECT_TRUE(fixer.GetErrors().empty());
}

// The mirror case: -50 + 150 = 100. The stored record again takes the closing part, so here its
// action has to change from a buy to a cover, and the new record keeps the plain buy.
TEST_F(SequenceFixerTest, ABuyThroughZeroBecomesACoverAndANewBuy) {
  Trade(5011, "T2", TransActionShortSale, "2010-03-01 10:00:00", 50);
  Trade(5012, "T2", TransActionBuy, "2010-03-02 10:00:00", 150);
  HSequenceFixer fixer;
  ASSERT_TRUE(fixer.Find("4"));
  ASSERT_EQ(ErrorIds(fixer), std::vector<std::string>{"5012"});
  EXPECT_EQ(fixer.GetErrors()[0][HSequenceFixer::CellBefore], "-50");
  EXPECT_EQ(fixer.GetErrors()[0][HSequenceFixer::CellAfter], "100");
  // Works on the errors the Find above left in the fixer.
  fixer.FixAll();
  EXPECT_TRUE(fixer.IsChanged());
  EXPECT_EQ(Raw("5012", "trans_action"), std::to_string(TransActionBuyToCover));
  EXPECT_DOUBLE_EQ(Num("5012", "trans_qty"), 50);
  // 50 x 10 with no fees; the new buy gets 100 x 10.
  EXPECT_DOUBLE_EQ(Num("5012", "trans_total"), 500);
  const std::string added = NewestId();
  EXPECT_EQ(Raw(added, "trans_action"), std::to_string(TransActionBuy));
  EXPECT_DOUBLE_EQ(Num(added, "trans_qty"), 100);
  EXPECT_DOUBLE_EQ(Num(added, "trans_total"), 1000);
}

TEST_F(SequenceFixerTest, OnlyTradesThatCrossZeroInOneStepAreErrors) {
  struct Case {
    const char* symbol;
    std::vector<std::pair<int, double>> trades;  // action, quantity
    int errorTrade;                               // index of the error, -1 for none
  };
  // Positions by case: T1 goes 100, 0, -50 and T2 goes -40, 0, 5, both stopping at zero. T3 goes
  // 10, -20 and T4 goes -10, 20, both jumping over it. In these two even a short sale or a cover
  // counts as an error, so the action does not excuse the crossing.
  const Case cases[] = {
      {"T1", {{TransActionBuy, 100}, {TransActionSale, 100}, {TransActionShortSale, 50}}, -1},
      {"T2", {{TransActionShortSale, 40}, {TransActionBuyToCover, 40}, {TransActionBuy, 5}}, -1},
      {"T3", {{TransActionBuy, 10}, {TransActionShortSale, 30}}, 1},
      {"T4", {{TransActionShortSale, 10}, {TransActionBuyToCover, 30}}, 1},
  };
  std::vector<std::string> expected;
  // Ids run on across the cases, from 5101 to 5110, so the expected errors are 5108 and 5110.
  int id = 5100;
  for (const Case& c : cases) {
    int day = 1;
    for (size_t i = 0; i < c.trades.size(); ++i) {
      // Rising dates put a case's trades in sequence. The day is pasted after a "0", so a case can
      // hold at most nine trades.
      Trade(++id, c.symbol, c.trades[i].first, "2010-04-0" + std::to_string(day++) + " 10:00:00", c.trades[i].second);
      if (static_cast<int>(i) == c.errorTrade) expected.push_back(std::to_string(id));
    }
  }
  HSequenceFixer fixer;
  ASSERT_TRUE(fixer.Find("4"));
  EXPECT_EQ(ErrorIds(fixer), expected);
}

// The last argument of Trade is the account. In account 4, T2 goes from 0 to -50, which opens a
// position without crossing zero; in account 1 it goes from 20 to -30. TCASH would go from 10 to
// -20 and be listed if it were examined.
TEST_F(SequenceFixerTest, EachAccountAndSymbolRunsItsOwnPositionAndCashIsNeverExamined) {
  Trade(5201, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(5202, "T2", TransActionSale, "2010-03-02 10:00:00", 50);  // T2 is flat: no error here
  Trade(5203, "TCASH", TransActionBuy, "2010-03-01 10:00:00", 10);
  Trade(5204, "TCASH", TransActionSale, "2010-03-02 10:00:00", 30);
  Trade(5205, "T2", TransActionBuy, "2010-03-01 09:00:00", 20, 1);
  Trade(5206, "T2", TransActionSale, "2010-03-02 09:00:00", 50, 1);  // account 1 holds 20 of T2
  HSequenceFixer fixer;
  ASSERT_TRUE(fixer.Find(""));
  EXPECT_EQ(ErrorIds(fixer), std::vector<std::string>{"5206"});
}

// Both sales cross from 100 to -50. A Manual group holds the first and a mark-to-market the
// second, so each stays an error that the fixer reports but leaves alone.
TEST_F(SequenceFixerTest, ProtectedTradesAreListedButNotSplit) {
  Trade(5301, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(5302, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  AddGroup(5301, 5302, GroupTypeManual, false);
  Trade(5303, "T2", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(5304, "T2", TransActionSale, "2010-03-02 10:00:00", 150);
  AddMarkToMarket(5303, 5304);
  const std::string count = qmtest::ScalarOf("select count(*) from trans_table");

  HSequenceFixer fixer;
  EXPECT_FALSE(fixer.Run("4"));
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ErrorIds(fixer), (std::vector<std::string>{"5302", "5304"}));
  EXPECT_FALSE(fixer.IsChanged());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), count);
  EXPECT_DOUBLE_EQ(Num("5302", "trans_qty"), 150);
  EXPECT_DOUBLE_EQ(Num("5304", "trans_qty"), 150);
}

// A split changes the stored trade and inserts another. If the change stayed when the insert
// failed, 5402 would be a sale of 100 and the other 50 would be gone.
TEST_F(SequenceFixerTest, ASplitWhoseInsertFailsLeavesBothRecordsAsTheyWere) {
  Trade(5401, "T4", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(5402, "T4", TransActionSale, "2010-03-02 10:00:00", 150);
  // Set after both trades are stored, since their own inserts of T4 would be refused as well.
  FailInsertsOf("trans_table", "T4");
  const std::string count = qmtest::ScalarOf("select count(*) from trans_table");
  HSequenceFixer fixer;
  EXPECT_FALSE(fixer.Run("4"));
  EXPECT_EQ(ErrorIds(fixer), std::vector<std::string>{"5402"});
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), count);
  EXPECT_DOUBLE_EQ(Num("5402", "trans_action"), 2);
  EXPECT_DOUBLE_EQ(Num("5402", "trans_qty"), 150);
  EXPECT_DOUBLE_EQ(Num("5402", "trans_total"), 1500);
  // The checks above are EXPECTs, which carry on after a failure, so the trigger is removed even
  // when one of them fails.
  DropFailTrigger("trans_table");
}

TEST_F(SequenceFixerTest, AFailingSelectEndsTheRunWithoutRepairs) {
  Trade(5501, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(5502, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  HSequenceFixer fixer;
  // The second account is no number: its select is refused after the first
  // account was scanned, and nothing is repaired.
  EXPECT_FALSE(fixer.FindInAccounts({"4", "x"}));
  // 5502 is a repairable crossing in account 4, scanned just before. The failed search for "x"
  // must not lead on to repairing it.
  EXPECT_FALSE(fixer.Run("x"));
  EXPECT_FALSE(fixer.IsChanged());
  EXPECT_DOUBLE_EQ(Num("5502", "trans_qty"), 150);
}

}  // namespace
