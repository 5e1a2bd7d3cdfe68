/*
 * Checks TransPosOfAction against a table written out by hand: over the whole run of actions, over
 * a few named ones and over numbers outside that run. ExpectedPos holds the table apart from the
 * rule under test, so a change made on one side alone fails until both agree.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/EnumTypes.h"
#include "model/transactions/TransActionRules.h"

namespace {

// The position of every action, listed by value range.
int ExpectedPos(int action) {
  // The two sets here and the two ranges below must not overlap. 35 and 52 are in none of them and
  // fall through to -1.
  static const std::set<int> opening = {0, 1, 3, 5, 7, 9, 11, 21};
  static const std::set<int> closing = {2,  4,  6,  8,  10, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                        22, 23, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51,
                                        53, 54, 55, 56};
  if (opening.count(action)) return 1;
  if (closing.count(action)) return 2;
  if ((action >= 24 && action <= 34) || (action >= 36 && action <= 40)) return 0;
  return -1;
}

TEST(TransPosOfAction, EveryActionHasItsPosition) {
  int counts[4] = {0, 0, 0, 0};  // -1, 0, 1, 2
  for (int action = TransActionBuy; action <= TransActionAutoAssignPut; ++action) {
    int pos = TransPosOfAction(action);
    EXPECT_EQ(pos, ExpectedPos(action)) << "action " << action;
    EXPECT_NE(pos, TransPosBoth) << "action " << action;
    // The guard keeps an unexpected position from writing outside the array: -1 goes to cell 0 and
    // 2 to cell 3. The four totals checked below add up to 57, one for each value from 0 to 56.
    if (pos >= -1 && pos <= 2) ++counts[pos + 1];
  }
  EXPECT_EQ(counts[0], 2);   // currency conversion and Ignore
  EXPECT_EQ(counts[1], 16);  // income, interest, cash and expenses
  EXPECT_EQ(counts[2], 8);
  EXPECT_EQ(counts[3], 31);
}

TEST(TransPosOfAction, NamedActions) {
  EXPECT_EQ(TransPosOfAction(TransActionBuy), TransPosOpen);
  EXPECT_EQ(TransPosOfAction(TransActionJournalIn), TransPosOpen);
  EXPECT_EQ(TransPosOfAction(TransActionJournalOutRemind), TransPosClose);
  EXPECT_EQ(TransPosOfAction(TransActionCallExpireRemind), TransPosClose);
  EXPECT_EQ(TransPosOfAction(TransActionAutoAssignPut), TransPosClose);
  EXPECT_EQ(TransPosOfAction(TransActionRetOfCapRemind), TransPosNull);
  EXPECT_EQ(TransPosOfAction(TransActionCurConv), -1);
  EXPECT_EQ(TransPosOfAction(TransActionIgnore), -1);
}

TEST(TransPosOfAction, ValuesThatAreNoActionGiveMinusOne) {
  for (int value : {-1000, -2, -1, 57, 58, 100, 1 << 30}) {
    EXPECT_EQ(TransPosOfAction(value), -1) << "value " << value;
  }
}

}  // namespace
