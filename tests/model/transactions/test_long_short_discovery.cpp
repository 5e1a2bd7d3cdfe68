/*
 * Checks the search for trades whose action does not fit the position they meet, and the change of
 * action that corrects one. FindLongShortForAccounts follows the running position of each symbol
 * in an account and lists a trade with its recommended action and the position after it. A step
 * across zero is reported as a message and ends that account's list. ChangeTransactionAction
 * writes a new action unless a lock forbids it, and HasBaselineEntries compares the trades with
 * the broker's positions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/transactions/LongShortDiscovery.h"
#include "tests/model/transactions/PositionRepairFixture.h"

namespace {

// Trade stores into account 4 unless its last argument names another account.
class LongShortDiscoveryTest : public qmtest::PositionRepairTest {
 protected:
  // "id recommended position" of each candidate of the test's symbols.
  static std::vector<std::string> Listed(const HTable& candidates) {
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start, so the condition is a test
    // for the prefix T.
    for (const HRow& row : candidates)
      // Only the symbols of the test (the fixture's own trades aside).
      if (row[LongShortCellSymbol].rfind("T", 0) == 0)
        out.push_back(row[LongShortCellId] + " " + row[LongShortCellRecommended] + " " +
                    row[LongShortCellPosition]);
    return out;
  }
};

TEST_F(LongShortDiscoveryTest, TradesOfTheWrongSideAreListedWithTheirCounterpart) {
  // T1: flat, then a plain sale opens a short position.
  Trade(6001, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  // T2: short 100, a plain buy of 40 covers part of it.
  Trade(6011, "T2", TransActionShortSale, "2010-03-01 10:00:00", 100);
  // The position goes from -100 to -60. It is still short, so the buy should have been a cover.
  Trade(6012, "T2", TransActionBuy, "2010-03-02 10:00:00", 40);
  // T3: long 100, a short sale of 50 only reduces it.
  Trade(6021, "T3", TransActionBuy, "2010-03-01 10:00:00", 100);
  // The position goes from 100 to 50. No short is opened, so a plain sale is recommended.
  Trade(6022, "T3", TransActionShortSale, "2010-03-02 10:00:00", 50);
  // T4: short 100 covered exactly (no candidate), then a cover while flat.
  Trade(6031, "T4", TransActionShortSale, "2010-03-01 10:00:00", 100);
  Trade(6032, "T4", TransActionBuyToCover, "2010-03-02 10:00:00", 100);
  // With the position at 0 there is nothing to cover: the trade opens a long position of 10 and
  // should be a buy.
  Trade(6033, "T4", TransActionBuyToCover, "2010-03-03 10:00:00", 10);

  HTable candidates;
  std::vector<std::string> messages;
  ASSERT_TRUE(FindLongShortForAccounts({"4"}, candidates, messages));
  EXPECT_TRUE(messages.empty());
  // The last number is the position after the trade, negative when short, and not the traded
  // quantity.
  EXPECT_EQ(Listed(candidates), (std::vector<std::string>{"6001 Short Sell -100", "6012 Buy to Cover -60",
                                                           "6022 Sell 50", "6033 Buy 10"}));
  const HRow& first = candidates[0];
  EXPECT_EQ(first[LongShortCellSelected], "false");
  EXPECT_EQ(first[LongShortCellConfirmed], "false");
  EXPECT_EQ(first[LongShortCellDate], "03/01/2010");
  EXPECT_EQ(first[LongShortCellAction], "Sell");
  EXPECT_EQ(first[LongShortCellQty], "100");
  EXPECT_EQ(first[LongShortCellSymbol], "T1");
  // Compared as a number, so the way the amount is formatted does not matter.
  EXPECT_EQ(StrToDouble(first[LongShortCellAmount]), 1000.0);
}

// A fractional position is shown with the places it is stored with, not cut
// to the screen precision: -8.0405, not -8.04.
TEST_F(LongShortDiscoveryTest, APositionKeepsItsStoredPlaces) {
  const int screens = g_nScreensPrecision;
  g_nScreensPrecision = 2;
  Trade(6302, "T5", TransActionSale, "2010-03-02 10:00:00", 8.0405);
  HTable candidates;
  std::vector<std::string> messages;
  const bool found = FindLongShortForAccounts({"4"}, candidates, messages);
  // The precision is a global. It is restored before the first ASSERT, because a failing ASSERT
  // leaves the test and later tests would run with the changed value.
  g_nScreensPrecision = screens;
  ASSERT_TRUE(found);
  EXPECT_EQ(Listed(candidates), (std::vector<std::string>{"6302 Short Sell -8.0405"})) << testing::PrintToString(messages);
}

TEST_F(LongShortDiscoveryTest, TheFirstSequenceErrorEndsTheAccountsListWithTheExactMessage) {
  Trade(6101, "T1", TransActionShortSale, "2010-03-01 10:00:00", 100);
  Trade(6102, "T1", TransActionBuy, "2010-03-02 10:00:00", 40);
  Trade(6103, "T1", TransActionBuy, "2010-03-03 10:00:00", 100);  // -60 to +40 in one step
  Trade(6104, "T2", TransActionSale, "2010-03-04 10:00:00", 10);   // would be a candidate
  Trade(6201, "T2", TransActionSale, "2010-03-04 10:00:00", 5, 1); // the next account starts afresh

  HTable candidates;
  std::vector<std::string> messages;
  // A sequence error does not make the search fail: the result stays true and the error is handed
  // over in messages.
  ASSERT_TRUE(FindLongShortForAccounts({"4", "1"}, candidates, messages));
  ASSERT_EQ(messages.size(), 1u);
  const std::string expected =
      "To fix sequence errors, select \"Yes\" or select \"No\" and proceed to the next Account. \n\n"
      "In Account \"Tools\", symbol \"T1\", QM has determined that Transaction ID \"6103\"on the date "
      "\"03/03/2010\" is out of Date/Time sequence and creates an invalid Buy/Sale Action sequence resulting in "
      "the position going from Short to Long or from Long to Short in one Action.\n\n"
      "This must be done with two transactions where the Position first becomes \"0\" and the next transaction "
      "causes a Short or Long.  The error may be a result of trades having incorrect Date/Times.\n\n"
      "Use the Transaction Screen, By Position view and find the transaction.  A transaction is likely out of "
      "order or there is an unresolved Journal event that is causing confusion.  Adjust the Date/Time of the "
      "appropriate transaction or Add/Delete transactions to resolve this error. \n\n"
      "For correct results, please fix this and reconcile your account before running the Short Sale Discovery "
      "process.";
  EXPECT_EQ(messages[0], expected);
  // 6102 was found before the error and stays listed. 6104 is dropped although it concerns another
  // symbol, because the error ends the whole account, while account 1 is still searched.
  EXPECT_EQ(Listed(candidates), (std::vector<std::string>{"6102 Buy to Cover -60", "6201 Short Sell -5"}));
}

TEST_F(LongShortDiscoveryTest, ChangingTheActionOfALockedTradeIsRefused) {
  Trade(6301, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6302, "T1", TransActionSale, "2010-03-02 10:00:00", 100);
  // The last argument locks the group, and that is what makes the change of 6302 fail below.
  AddGroup(6301, 6302, GroupTypeAuto, true);
  Trade(6303, "T2", TransActionSale, "2010-03-02 10:00:00", 100);

  EXPECT_FALSE(ChangeTransactionAction("6302", TransActionShortSale, "T1"));
  // A refused change must leave the stored action as it was, not just return false.
  EXPECT_EQ(qmtest::ScalarOf("select concat('', trans_action) from trans_table where trans_id = 6302"), "2");
  EXPECT_TRUE(ChangeTransactionAction("6303", TransActionShortSale, "T2"));
  // Position and type are rewritten together with the action: a sale closes, a short sale opens,
  // and a row with only its action changed would contradict itself.
  EXPECT_EQ(qmtest::ScalarOf("select concat(trans_action, '/', trans_pos, '/', trans_type) from trans_table where "
                     "trans_id = 6303"),
            "3/1/2");
}

TEST_F(LongShortDiscoveryTest, BaselineEntriesAreAskedOfTheRefreshedModel) {
  Trade(6401, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  EXPECT_TRUE(HasBaselineEntries(4)) << "the broker reports no position";
  // The broker's 100 now equals the 100 bought, so no difference is left. The test does not
  // refresh the model itself, so the second answer depends on HasBaselineEntries doing so.
  ASSERT_TRUE(BaselineModel::Instance(false)->SaveCurrentPosition(4, "T1", 100));
  EXPECT_FALSE(HasBaselineEntries(4));
}

}  // namespace
