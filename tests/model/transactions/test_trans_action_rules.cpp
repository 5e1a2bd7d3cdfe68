/*
 * Pins down the rules that classify transaction actions, give their amounts a sign, flip them
 * between long and short and fit them to a security type. Two tables hold the expected results,
 * one row for each action and one for each security type, and loops compare each cell with the
 * function it describes. Named cases repeat the surprising entries in readable form. Adjustment
 * and pairing depend on the registered security type rules, so those tests use a fixture that
 * registers them first. The last test covers the marking of notes as unconfirmed.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/transactions/TransActionRules.h"

namespace {

// Lies outside the action values in the tables, where -1 is already taken by a row of its own, so
// it cannot be mistaken for a real result.
constexpr int kSame = -100;  // "returned unchanged"
constexpr char P = 'P';      // proceeds side
constexpr char C = 'C';      // cost side
constexpr char Neg = 'n';    // negated
constexpr char Keep = '-';   // left alone
constexpr char Xfer = 't';   // transfer: non-negative, negated in mode 2

// type, pos and side are the expected classification, sign tells what ApplyActionSign does to a
// value, and flip, longForm and shortForm are resulting actions or kSame. The dialog sets are kept
// apart for the four option types and for other types.
struct ActionRow {
  int action;
  int type;
  int pos;
  char side;
  char sign;
  int flip;
  int longForm;
  int shortForm;
  std::set<int> optionDialogs;
  std::set<int> otherDialogs;
};

// The classification of every action, and of two values that are none.
const std::vector<ActionRow>& ActionTable() {
  static const std::vector<ActionRow> rows = {
      {0, 1, 1, C, Neg, 4, kSame, 4, {}, {3}},
      {1, 1, 1, C, Neg, 4, kSame, 4, {}, {3}},
      {2, 1, 2, P, Keep, 3, kSame, 3, {}, {}},
      {3, 2, 1, P, Keep, 2, 2, kSame, {}, {}},
      {4, 2, 2, C, Neg, 0, 0, kSame, {}, {}},
      {5, 1, 1, C, Neg, 10, kSame, 10, {3, 4}, {}},
      {6, 1, 2, P, Keep, 9, kSame, 9, {4}, {}},
      {7, 1, 1, C, Neg, 12, kSame, 12, {3, 4}, {}},
      {8, 1, 2, P, Keep, 11, kSame, 11, {4}, {}},
      {9, 2, 1, P, Keep, 6, 6, kSame, {4}, {}},
      {10, 2, 2, C, Neg, 5, 5, kSame, {4}, {}},
      {11, 2, 1, P, Keep, 8, 8, kSame, {4}, {}},
      {12, 2, 2, C, Neg, 7, 7, kSame, {4}, {}},
      {13, 1, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {14, 1, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {15, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {16, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {17, 1, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {18, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {19, 1, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {20, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {21, 1, 1, C, Xfer, kSame, kSame, kSame, {3, 4}, {3}},
      {22, 1, 2, P, Xfer, kSame, kSame, kSame, {3}, {3}},
      {23, 1, 2, P, Xfer, kSame, kSame, kSame, {}, {}},
      {24, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {25, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {26, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {27, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {28, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {29, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {30, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {31, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {32, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {33, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {34, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {35, -1, -1, C, Keep, kSame, kSame, kSame, {}, {}},
      {36, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {37, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {38, 0, 0, C, Neg, kSame, kSame, kSame, {}, {}},
      {39, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {40, 0, 0, C, Keep, kSame, kSame, kSame, {}, {}},
      {41, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {42, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {43, 1, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {44, 1, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {45, 3, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {46, 3, 2, P, Keep, kSame, kSame, kSame, {4}, {}},
      {47, 1, 2, P, Xfer, kSame, kSame, kSame, {3, 4}, {3}},
      {48, 1, 2, P, Xfer, kSame, kSame, kSame, {3}, {3}},
      {49, 1, 2, P, Keep, kSame, kSame, kSame, {}, {}},
      {50, 2, 2, C, Keep, kSame, kSame, kSame, {}, {}},
      {51, 1, 2, P, Keep, kSame, kSame, kSame, {}, {}},
      {52, -1, -1, C, Keep, kSame, kSame, kSame, {}, {}},
      {53, 1, 2, P, Keep, kSame, kSame, kSame, {}, {}},
      {54, 1, 2, P, Keep, kSame, kSame, kSame, {}, {}},
      {55, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      {56, 2, 2, C, Neg, kSame, kSame, kSame, {4}, {}},
      // Values that are not actions.
      {57, -1, -1, C, Keep, kSame, kSame, kSame, {}, {}},
      {-1, -1, -1, C, Keep, kSame, kSame, kSame, {}, {}},
  };
  return rows;
}

// Lets the table say "unchanged" without repeating the action number: for action 13 a kSame cell
// expects 13.
int Resolve(int expected, int action) { return expected == kSame ? action : expected; }

// Restates the sign rule independently of the tested code. A transfer becomes its absolute value
// in mode 1, but mode 2 merely negates it, so -5 turns into 5 and 5 into -5.
double Signed(double value, char sign, int mode) {
  switch (sign) {
    case Neg:
      return -value;
    case Xfer:
      return mode == 2 ? -value : (value < 0 ? -value : value);
    default:
      return value;
  }
}

TEST(TransActionRules, EveryActionIsClassifiedAsTheTableSays) {
  ASSERT_EQ(ActionTable().size(), 59u);
  for (const ActionRow& row : ActionTable()) {
    SCOPED_TRACE("action " + std::to_string(row.action));
    const int a = row.action;
    // A value that is no action gets type and position -1 here, which differs from the 0 of
    // actions such as 24 that have neither side.
    EXPECT_EQ(TransTypeOfAction(a), row.type);
    EXPECT_EQ(TransPosOfAction(a), row.pos);
    EXPECT_EQ(IsProceedsAction(a), row.side == P);
    // The side decides the sign of the fees in the amount: 1 x 10 with a fee of 1.
    EXPECT_DOUBLE_EQ(CalcTransAmount(a, 1.0, 10.0, 1.0, 0.0, 1.0), row.side == P ? 9.0 : 11.0);

    for (int mode : {1, 2}) {
      // Zero is included because negating it gives -0.0, which still compares equal to 0.
      for (double value : {-5.0, 5.0, 0.0}) {
        double v = value;
        EXPECT_TRUE(ApplyActionSign(v, a, mode));
        EXPECT_EQ(v, Signed(value, row.sign, mode)) << "mode " << mode << " value " << value;
      }
    }

    EXPECT_EQ(FlipActionDirection(a), Resolve(row.flip, a));
    EXPECT_EQ(ToLongShortForm(a, TransTypeLong), Resolve(row.longForm, a));
    EXPECT_EQ(ToLongShortForm(a, TransTypeShort), Resolve(row.shortForm, a));
    // Only the long and short targets convert; any other target must return the action as it came.
    for (int otherTarget : {0, 3, -1}) EXPECT_EQ(ToLongShortForm(a, otherTarget), a);

    for (int option : {SecurityTypeCall, SecurityTypePut, SecurityTypeCallIndexOption, SecurityTypePutIndexOption}) {
      EXPECT_EQ(GetEventDialogsForAction(option, a), row.optionDialogs) << "type " << option;
    }
    // Types that do not exist, -1 and 15, are treated like a stock here and not refused, unlike in
    // the adjustment below.
    for (int other : std::initializer_list<int>{SecurityTypeStock, SecurityTypeETF, SecurityTypeBond, SecurityTypeCash, SecurityTypeUndefined,
                      -1, 15}) {
      EXPECT_EQ(GetEventDialogsForAction(other, a), row.otherDialogs) << "type " << other;
    }
  }
}

TEST(TransActionRules, NamedEdgeCases) {
  // Flipping is not always reversible: a reinvested purchase becomes a buy to cover, and flipping
  // that back gives a plain purchase. Code that flips twice therefore loses the reinvestment.
  EXPECT_EQ(FlipActionDirection(TransActionBuyReinvest), TransActionBuyToCover);
  EXPECT_EQ(FlipActionDirection(TransActionBuyToCover), TransActionBuy);
  EXPECT_EQ(FlipActionDirection(TransActionExerciseCall), TransActionExerciseCall);

  // The four calls go through both modes with both signs. Only a positive value in mode 2 ends up
  // negative, giving -5.
  double v = -5;
  ApplyActionSign(v, TransActionJournalOut, 1);
  EXPECT_EQ(v, 5);
  v = -5;
  ApplyActionSign(v, TransActionJournalOut, 2);
  EXPECT_EQ(v, 5);
  v = 5;
  ApplyActionSign(v, TransActionJournalOut, 1);
  EXPECT_EQ(v, 5);
  v = 5;
  ApplyActionSign(v, TransActionJournalOut, 2);
  EXPECT_EQ(v, -5);
  v = 5;
  // An unknown action still returns true and leaves the value alone, so the return value does not
  // tell whether the action exists.
  EXPECT_TRUE(ApplyActionSign(v, 57, 2));
  EXPECT_EQ(v, 5);

  EXPECT_EQ(GetEventDialogsForAction(SecurityTypeCall, TransActionJournalOut), std::set<int>{DialogTypeJournalOut});
  EXPECT_TRUE(GetEventDialogsForAction(SecurityTypeCall, TransActionAutoExerciseCall).empty());
  EXPECT_TRUE(GetEventDialogsForAction(SecurityTypeStock, TransActionBuyCall).empty());
}

TEST(TransActionRules, FarOutValuesNeverIndexPastTheTable) {
  // -2 and 58 are the nearest values that have no row in the table; those around 2^30 would land
  // far outside any array if they were used as an index unchecked.
  for (int value : {-1000, -2, 58, 100, 1 << 30, -(1 << 30)}) {
    EXPECT_EQ(TransTypeOfAction(value), -1) << value;
    EXPECT_EQ(TransPosOfAction(value), -1) << value;
    EXPECT_EQ(FlipActionDirection(value), value);
    EXPECT_EQ(ToLongShortForm(value, TransTypeShort), value);
    EXPECT_TRUE(GetEventDialogsForAction(SecurityTypeCall, value).empty());
    double v = -3;
    EXPECT_TRUE(ApplyActionSign(v, value, 2));
    EXPECT_EQ(v, -3);
  }
}

// ---------------------------------------------------------------------------
// Adjustment to the security type

class ActionAdjustmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The rules must be registered before they are asked for. SetUp runs for each test, so
    // registering again within one process has to work. The assertion also protects the tests that
    // call GetRule through the instance.
    RegisterEnumerations();
    ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
  }
};

// The actions probed, and for each security type the results in that order.
const std::vector<int> kProbe = {0, 1, 3, 5, 10, 13, 14, 21, 22, 24, 29, 35, 38, 44, 47, 48, 49, 52, 53, 57};

struct AdjustRow {
  int type;
  std::vector<int> results;
};

// Actions 38 and 52 stay the same for all fifteen types. Types 0 and 6 follow the stock pattern
// but keep action 1, which stockLike turns into 0. Type 11 maps the rest to 34, and types 12 to 14
// change nothing, not even the unknown 57. For example, action 10 gives 4 on a stock, stays 10 on
// a call and becomes 12 on a put.
const std::vector<AdjustRow>& AdjustTable() {
  //                              0  1  3  5 10 13 14 21  22  24  29  35  38  44  47  48  49  52  53  57
  static const std::vector<int> stockLike = {0, 0, 3, 0, 4, 2, 2, 0, 22, 28, 28, 28, 38, 2, 47, 48, 2, 52, 2, 28};
  static const std::vector<int> call = {5, 5, 9, 5, 10, 13, 6, 5, 22, 28, 28, 28, 38, 44, 47, 48, 44, 52, 53, 28};
  static const std::vector<int> put = {7, 7, 11, 7, 12, 8, 14, 7, 22, 28, 28, 28, 38, 8, 47, 48, 43, 52, 8, 28};
  static const std::vector<int> unchanged = kProbe;
  static const std::vector<AdjustRow> rows = {
      {0, {0, 1, 3, 0, 4, 2, 2, 0, 22, 28, 28, 28, 38, 2, 47, 48, 2, 52, 2, 28}},
      {1, call},
      {2, put},
      {3, call},
      {4, put},
      {5, stockLike},
      {6, {0, 1, 3, 0, 4, 2, 2, 0, 22, 24, 27, 27, 38, 2, 47, 48, 2, 52, 2, 27}},
      {7, {0, 0, 3, 0, 4, 2, 2, 0, 22, 29, 29, 29, 38, 2, 47, 48, 2, 52, 2, 29}},
      {8, stockLike},
      {9, stockLike},
      {10, stockLike},
      {11, {34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 38, 34, 34, 34, 34, 52, 34, 34}},
      {12, unchanged},
      {13, unchanged},
      {14, unchanged},
  };
  return rows;
}

TEST_F(ActionAdjustmentTest, EverySecurityTypeAdjustsAsItsRowSays) {
  ASSERT_EQ(AdjustTable().size(), 15u);
  for (const AdjustRow& row : AdjustTable()) {
    // A row of the wrong length would shift the columns or be read past its end, so it stops the
    // test.
    ASSERT_EQ(row.results.size(), kProbe.size());
    for (std::size_t i = 0; i < kProbe.size(); ++i) {
      EXPECT_EQ(AdjustActionForSecurityType(kProbe[i], row.type), row.results[i])
          << "type " << row.type << " action " << kProbe[i];
    }
  }
}

TEST_F(ActionAdjustmentTest, NamedCases) {
  // Journal In becomes a purchase on a stock, although the stock rule accepts it.
  ASSERT_TRUE(HSecurityTypeRules::Get()->GetRule(SecurityTypeStock)->IsAllowedAction(TransActionJournalIn));
  EXPECT_EQ(AdjustActionForSecurityType(TransActionJournalIn, SecurityTypeStock), TransActionBuy);
  // A put result on a call falls back to the call's sale.
  ASSERT_FALSE(HSecurityTypeRules::Get()->GetRule(SecurityTypeCall)->IsAllowedAction(TransActionExercisePut));
  EXPECT_EQ(AdjustActionForSecurityType(TransActionExercisePut, SecurityTypeCall), TransActionSaleCall);
  EXPECT_EQ(AdjustActionForSecurityType(TransActionAutoExerciseCall, SecurityTypeCall), TransActionAutoExerciseCall);
  // The one-word event actions take the option's reminder.
  EXPECT_EQ(AdjustActionForSecurityType(TransActionAssignRemind, SecurityTypeCall), TransActionCallAssignRemind);
  EXPECT_EQ(AdjustActionForSecurityType(TransActionExpireRemind, SecurityTypePut), TransActionPutExpireRemind);
  // The journal reminders survive on every type but Cash.
  for (int type = 0; type <= 14; ++type) {
    for (int action : {TransActionJournalInRemind, TransActionJournalOutRemind}) {
      EXPECT_EQ(AdjustActionForSecurityType(action, type), type == SecurityTypeCash ? TransActionCash : action)
          << "type " << type;
    }
  }
}

TEST_F(ActionAdjustmentTest, ATypeWithoutRuleGivesIgnore) {
  // 15 is the first value after the last type. The answer does not depend on the action, in
  // contrast to types 12 to 14, which have a rule and pass each probed action through.
  for (int type : {-1, 15, 100}) {
    for (int action : {0, 21, 22, 35, 52, 57, -1}) {
      EXPECT_EQ(AdjustActionForSecurityType(action, type), TransActionIgnore) << type << " " << action;
    }
  }
}

TEST_F(ActionAdjustmentTest, PairingActions) {
  // 99 is a marker: if the function added to the set instead of replacing it, the 99 would still
  // be there. The later calls reuse the set and so repeat that check with real contents.
  std::set<int> out = {99};
  EXPECT_TRUE(GetPairingActions(TransActionBuy, SecurityTypeStock, out));
  EXPECT_EQ(out, (std::set<int>{TransActionSale, TransActionJournalOutRemind}));
  EXPECT_TRUE(GetPairingActions(TransActionSale, SecurityTypeStock, out));
  // Pairing is not symmetric. A purchase pairs with a sale and the journal-out reminder, while a
  // sale looks back to both kinds of purchase.
  EXPECT_EQ(out, (std::set<int>{TransActionBuy, TransActionBuyReinvest}));
  EXPECT_TRUE(GetPairingActions(TransActionCallExpireRemind, SecurityTypeCall, out));
  // An expiry can close a bought or a sold call, so both opening actions are returned.
  EXPECT_EQ(out, (std::set<int>{TransActionBuyCall, TransActionSaleCallToOpen}));

  // Actions classified 0 or -1 pair with nothing.
  for (int action : std::initializer_list<int>{TransActionIncomeDiv, TransActionCash, TransActionCurConv,
                                              TransActionIgnore, 57, -1}) {
    out = {99};
    // True with an empty set means that the action has no partners, false that the type has no
    // rule. The set is emptied in both cases, so only the return value tells them apart.
    EXPECT_TRUE(GetPairingActions(action, SecurityTypeStock, out)) << action;
    EXPECT_TRUE(out.empty()) << action;
  }
  // A type without a rule.
  out = {99};
  EXPECT_FALSE(GetPairingActions(TransActionBuy, 15, out));
  EXPECT_TRUE(out.empty());
}

// ---------------------------------------------------------------------------
// Reminder notes

TEST(MarkNoteUnconfirmed, MarksEachNoteOnce) {
  struct Case {
    std::string before, after;
  };
  // The word counts wherever it stands in the note, but only with a capital U, so "unconfirmed" is
  // still given the prefix. An empty note gets the word alone, without the dash.
  const std::vector<Case> cases = {
      {"", "Unconfirmed"},
      {"abc", "Unconfirmed - abc"},
      {"Unconfirmed", "Unconfirmed"},
      {"Unconfirmed - abc", "Unconfirmed - abc"},
      {"left Unconfirmed by broker", "left Unconfirmed by broker"},
      {"unconfirmed", "Unconfirmed - unconfirmed"},
  };
  for (const Case& c : cases) {
    std::string note = c.before;
    EXPECT_TRUE(MarkNoteUnconfirmed(note));
    EXPECT_EQ(note, c.after) << "note \"" << c.before << "\"";
    // The second call finds the word that the first one wrote, so marking a note again never
    // stacks prefixes.
    EXPECT_TRUE(MarkNoteUnconfirmed(note));
    EXPECT_EQ(note, c.after) << "marked twice";
  }
}

}  // namespace
