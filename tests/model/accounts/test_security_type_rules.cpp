/*
 * Checks the security type rules against tables written out by hand: for each type its name, the
 * actions that may be entered, the actions that are allowed, and which actions close which opening
 * action. The fixture registers the enumerations, builds the shared rule registry before a test
 * and destroys it afterwards. The table tests sweep a range of action numbers, so an action that
 * is wrongly accepted fails as surely as one that is missing. One closing table serves both
 * directions, read as it stands and inverted. The remaining tests cover action bits, the first
 * closing action, the registry's life cycle and the types of each group.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSecurityTypeRules.h"

namespace {

using Actions = std::set<int>;
using Closings = std::map<int, Actions>;  // opening action -> actions that close it

// Every action value and a few values around them.
constexpr int kFirstProbe = -2;
// The highest action number in the tables below is 56, so the sweep runs past both ends. An action
// numbered above 58 would go untested until this bound is raised.
constexpr int kLastProbe = 58;

// Neither common set contains the other: 48 can be entered but is not in the allowed set, while 21
// and 22 are allowed but not entered.
const Actions kCommonEntry = {0, 2, 3, 4, 48};
const Actions kCommonAllowed = {0, 2, 3, 4, 21, 22};

// Works on a copy, so the shared constants stay unchanged, and duplicates collapse: joining
// kCommonEntry with {28, 38} gives {0, 2, 3, 4, 28, 38, 48}.
Actions Join(const Actions& a, const Actions& b) {
  Actions all = a;
  all.insert(b.begin(), b.end());
  return all;
}

// One row of expected values. An action that is no key in closings is expected to have no closing
// action at all.
struct TypeCase {
  int type;
  std::string name;
  Actions entry;
  Actions allowed;
  Closings closings;
};

// Closers need not be allowed actions: 48 closes a stock's opening action 0 although the stock's
// allowed set lacks it. Nor does every entry action close something: 48 can be entered for the
// options, yet only 46 or 45 joins the ordinary closer there, and for index options neither does.
std::vector<TypeCase> TypeCases() {
  const Closings standard = {{0, {2, 48}}, {3, {4}}};
  const Closings withReinvest = {{0, {2, 48}}, {1, {2, 48}}, {3, {4}}};
  return {
      {0, "Stock", Join(kCommonEntry, {1, 27, 28, 38}), Join(kCommonAllowed, {1, 27, 28, 38}),
       withReinvest},
      {1, "Call Option (Equity)", {5, 6, 9, 10, 28, 38, 48, 46},
       {5, 6, 9, 10, 13, 15, 17, 18, 21, 22, 28, 38}, {{5, {6, 46}}, {9, {10, 46}}}},
      {2, "Put Option (Equity)", {7, 8, 11, 12, 28, 38, 48, 45},
       {7, 8, 11, 12, 14, 16, 19, 20, 21, 22, 28, 38}, {{7, {8, 45}}, {11, {12, 45}}}},
      {3, "Call Option (Index)", {5, 6, 9, 10, 28, 38, 48}, {5, 6, 9, 10, 17, 18, 21, 22, 28, 38},
       {{5, {6}}, {9, {10}}}},
      {4, "Put Option (Index)", {7, 8, 11, 12, 28, 38, 48}, {7, 8, 11, 12, 19, 20, 21, 22, 28, 38},
       {{7, {8}}, {11, {12}}}},
      {5, "Exchange Traded Fund", Join(kCommonEntry, {28, 38}), Join(kCommonAllowed, {28, 38}),
       standard},
      {6, "Mutual Fund", Join(kCommonEntry, {1, 24, 25, 26, 27, 28, 38}),
       Join(kCommonAllowed, {1, 24, 25, 26, 27, 28, 38}), withReinvest},
      {7, "Bond", Join(kCommonEntry, {29, 30, 31, 32, 33, 28, 38}),
       Join(kCommonAllowed, {29, 30, 31, 32, 33, 28, 38}), standard},
      {8, "Future (Stock)", Join(kCommonEntry, {28, 38}), Join(kCommonAllowed, {28, 38}), standard},
      {9, "Future (Non-Stock)", Join(kCommonEntry, {28, 38}), Join(kCommonAllowed, {28, 38}),
       standard},
      {10, "FOREX (Foreign Currency Contract)", Join(kCommonEntry, {28, 38}),
       Join(kCommonAllowed, {28, 38}), standard},
      {11, "Cash", {34, 36, 37, 38, 39, 40}, {34, 36, 37, 38, 39, 40}, {}},
      {12, "Index", {}, {}, {}},
      {13, "Currency Conversion", {35}, {35}, {}},
      // The undefined type carries neither a name nor any action.
      {14, "", {}, {}, {}},
  };
}

class SecurityTypeRulesTest : public ::testing::Test {
 protected:
  // A failed assertion here makes GoogleTest skip the test body, so no test runs with a null
  // m_rules.
  void SetUp() override {
    RegisterEnumerations();
    m_rules = HSecurityTypeRules::Instance();
    ASSERT_NE(m_rules, nullptr);
  }
  // Gives the next test a newly built registry. It may follow a test that has already called
  // Destroy, because a repeated call does nothing.
  void TearDown() override { HSecurityTypeRules::Destroy(); }

  // The type must have a rule, which holds for 0 to 14.
  const HSecurityTypeRule& Rule(int type) {
    const HSecurityTypeRule* rule = m_rules->GetRule(type);
    EXPECT_NE(rule, nullptr) << "type " << type;
    return *rule;
  }

  // Belongs to the registry and is not deleted here. After Destroy it has to be fetched again
  // through Instance.
  HSecurityTypeRules* m_rules = nullptr;
};

TEST_F(SecurityTypeRulesTest, EveryTypeHasItsNameAndActions) {
  for (const TypeCase& c : TypeCases()) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const HSecurityTypeRule* rule = m_rules->GetRule(c.type);
    // Ends the test at once, since the checks below dereference the pointer.
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetSecurityType(), c.type);
    EXPECT_EQ(rule->GetName(), c.name);

    Actions entry;
    rule->CopyEntryActions(entry);
    EXPECT_EQ(entry, c.entry);
    Actions allowed;
    rule->CopyAllowedActions(allowed);
    EXPECT_EQ(allowed, c.allowed);
    // IsAllowedAction must agree with the copied set for every probed number, negative ones
    // included. For a stock, 48 has to be refused here although it is an entry action.
    for (int action = kFirstProbe; action <= kLastProbe; ++action) {
      EXPECT_EQ(rule->IsAllowedAction(action), c.allowed.count(action) != 0)
          << "action " << action;
    }
  }
}

TEST_F(SecurityTypeRulesTest, ClosingActionsOfEveryType) {
  for (const TypeCase& c : TypeCases()) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const HSecurityTypeRule& rule = Rule(c.type);
    for (int opening = kFirstProbe; opening <= kLastProbe; ++opening) {
      auto it = c.closings.find(opening);
      const Actions expected = it == c.closings.end() ? Actions{} : it->second;

      Actions closing = {99};  // emptied first
      rule.GetClosingActions(opening, closing);
      EXPECT_EQ(closing, expected) << "opening " << opening;

      // The pairwise question must give the same answer as the set, for all 61 x 61 pairs of each
      // type.
      for (int action = kFirstProbe; action <= kLastProbe; ++action) {
        EXPECT_EQ(rule.IsValidClosing(opening, action), expected.count(action) != 0)
            << "opening " << opening << " closing " << action;
      }
    }
  }
}

TEST_F(SecurityTypeRulesTest, OpeningActionsOfEveryType) {
  for (const TypeCase& c : TypeCases()) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    const HSecurityTypeRule& rule = Rule(c.type);
    for (int closing = kFirstProbe; closing <= kLastProbe; ++closing) {
      // Inverts the closing table: for a mutual fund, closing action 48 appears under the openings
      // 0 and 1, so {0, 1} is expected.
      Actions expected;
      for (const auto& [opening, closers] : c.closings) {
        if (closers.count(closing)) expected.insert(opening);
      }
      // The 99 must be gone afterwards, as this query replaces the caller's set.
      Actions opening = {99};
      rule.GetOpeningActions(closing, opening);
      EXPECT_EQ(opening, expected) << "closing " << closing;
    }
  }
}

TEST_F(SecurityTypeRulesTest, ClosingQuestionsAnsweredAsDescribed) {
  const HSecurityTypeRule& stock = Rule(SecurityTypeStock);
  EXPECT_TRUE(stock.IsValidClosing(TransActionBuy, TransActionJournalOutRemind));
  EXPECT_FALSE(stock.IsValidClosing(TransActionBuy, TransActionBuyToCover));
  EXPECT_FALSE(stock.IsValidClosing(TransActionJournalIn, TransActionSale));
  EXPECT_FALSE(stock.IsValidClosing(TransActionBuy, TransActionBuy));
  // Journal Out is allowed but never closes anything.
  EXPECT_FALSE(stock.IsValidClosing(TransActionBuy, TransActionJournalOut));

  const HSecurityTypeRule& call = Rule(SecurityTypeCall);
  EXPECT_FALSE(call.IsValidClosing(TransActionBuyCall, TransActionExerciseCall));
  EXPECT_FALSE(call.IsValidClosing(TransActionBuyCall, TransActionAutoExerciseCall));
  EXPECT_TRUE(call.IsAllowedAction(TransActionJournalOut));
  EXPECT_FALSE(Rule(SecurityTypeCallIndexOption).IsAllowedAction(TransActionExerciseCall));

  // Reused without clearing between the calls: each query replaces the contents, so the 1 from the
  // mutual fund must not show up in the ETF's answer, and an empty answer leaves the set empty.
  Actions set;
  Rule(SecurityTypeMutualFund).GetOpeningActions(TransActionJournalOutRemind, set);
  EXPECT_EQ(set, (Actions{0, 1}));
  Rule(SecurityTypeETF).GetOpeningActions(TransActionSale, set);
  EXPECT_EQ(set, (Actions{0}));
  Rule(SecurityTypeCallIndexOption).GetOpeningActions(TransActionCallExpireRemind, set);
  EXPECT_TRUE(set.empty());
  Rule(SecurityTypePut).GetClosingActions(TransActionSalePutToOpen, set);
  EXPECT_EQ(set, (Actions{12, 45}));
  Rule(SecurityTypeCash).GetClosingActions(TransActionCash, set);
  EXPECT_TRUE(set.empty());
}

// Unlike the opening and closing queries, these calls keep what the container already holds. In a
// vector the actions follow the old elements in ascending order, so 46 comes before 48.
TEST_F(SecurityTypeRulesTest, ActionListsAreAddedToTheCallersContainers) {
  const HSecurityTypeRule& call = Rule(SecurityTypeCall);
  std::vector<int> list = {-7};
  call.GetEntryActions(list);
  EXPECT_EQ(list, (std::vector<int>{-7, 5, 6, 9, 10, 28, 38, 46, 48}));

  Actions entry = {99};
  call.CopyEntryActions(entry);
  EXPECT_EQ(entry, (Actions{5, 6, 9, 10, 28, 38, 46, 48, 99}));
  Actions allowed = {99};
  Rule(SecurityTypeCurConv).CopyAllowedActions(allowed);
  EXPECT_EQ(allowed, (Actions{35, 99}));
}

// Needs no fixture, as both functions are free functions. 22 actions map to 18 bits because 13 to
// 16 share theirs with 53 to 56; the bits don't follow the action order throughout, since 46 has a
// lower bit than 45.
TEST(ClosingActionBits, EveryActionAndItsBit) {
  const std::map<int, std::uint32_t> bits = {
      {2, 0x1},     {4, 0x2},     {6, 0x4},      {8, 0x8},      {10, 0x10},   {12, 0x20},
      {13, 0x40},   {53, 0x40},   {14, 0x80},    {54, 0x80},    {15, 0x100},  {55, 0x100},
      {16, 0x200},  {56, 0x200},  {17, 0x400},   {18, 0x800},   {19, 0x1000}, {20, 0x2000},
      {22, 0x4000}, {48, 0x8000}, {46, 0x10000}, {45, 0x20000},
  };
  for (int action = kFirstProbe; action <= kLastProbe; ++action) {
    auto it = bits.find(action);
    EXPECT_EQ(ClosingActionBit(action), it == bits.end() ? 0u : it->second)
        << "action " << action;
  }

  // Back from a bit: the lower of two actions that share it.
  const std::map<std::uint32_t, int> actions = {
      {0x1, 2},     {0x2, 4},     {0x4, 6},      {0x8, 8},      {0x10, 10},   {0x20, 12},
      {0x40, 13},   {0x80, 14},   {0x100, 15},   {0x200, 16},   {0x400, 17},  {0x800, 18},
      {0x1000, 19}, {0x2000, 20}, {0x4000, 22},  {0x8000, 48},  {0x10000, 46}, {0x20000, 45},
  };
  // Bits 18 to 31 belong to no action and must give -1.
  for (int i = 0; i < 32; ++i) {
    std::uint32_t bit = std::uint32_t{1} << i;
    auto it = actions.find(bit);
    EXPECT_EQ(ClosingActionOfBit(bit), it == actions.end() ? -1 : it->second) << "bit " << i;
  }
  // Exactly one bit must be set: zero and the combination of 0x1 and 0x2 are both answered with
  // -1.
  EXPECT_EQ(ClosingActionOfBit(0), -1);
  EXPECT_EQ(ClosingActionOfBit(0x3), -1);
}

// Where several actions close a position, the lowest is expected: a stock's Buy can be closed by 2
// or 48, and Sale is 2. An action that opens nothing for the type comes back unchanged, as does
// any action of an unknown type.
TEST_F(SecurityTypeRulesTest, FirstClosingAction) {
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeStock, TransActionBuy),
            TransActionSale);
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeCall, TransActionSaleCallToOpen),
            TransActionBuyCallToClose);
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypePut, TransActionBuyPut),
            TransActionSalePut);
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeStock, TransActionSale),
            TransActionSale);
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeCash, TransActionCash),
            TransActionCash);
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(99, TransActionBuy), TransActionBuy);
}

TEST_F(SecurityTypeRulesTest, RegistryLifecycle) {
  EXPECT_EQ(HSecurityTypeRules::Instance(), m_rules);
  EXPECT_EQ(HSecurityTypeRules::Get(), m_rules);
  // The numbers just outside the valid types 0 to 14 give null.
  EXPECT_EQ(m_rules->GetRule(-1), nullptr);
  EXPECT_EQ(m_rules->GetRule(15), nullptr);

  HEnum* actions = HSecurityTypeRules::GetTransActionEnum();
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions, HEnum::GetEnum("TransAction"));
  EXPECT_EQ(actions->GetFriendlyString(TransActionJournalOutRemind), "Journal Out.");

  HSecurityTypeRules::Destroy();
  // Get only reports the current registry, whereas Instance builds one when there is none.
  EXPECT_EQ(HSecurityTypeRules::Get(), nullptr);
  EXPECT_EQ(HSecurityTypeRules::GetTransActionEnum(), nullptr);
  // Without a registry an action is its own first closing action.
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeStock, TransActionBuy),
            TransActionBuy);
  HSecurityTypeRules::Destroy();  // a second call does nothing

  // Replaces the pointer that became stale with Destroy.
  m_rules = HSecurityTypeRules::Instance();
  ASSERT_NE(m_rules, nullptr);
  EXPECT_EQ(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeStock, TransActionBuy),
            TransActionSale);
  // Building the registry again does not repeat the group table.
  EXPECT_EQ(SecurityTypesByGroup.size(), 14u);
}

TEST_F(SecurityTypeRulesTest, SecurityTypesOfEveryGroup) {
  const std::map<int, Actions> groups = {
      {SecurityTypeGroupStock, {0}},         {SecurityTypeGroupOptions, {1, 2, 3, 4}},
      {SecurityTypeGroupETF, {5}},           {SecurityTypeGroupMutualFund, {6}},
      {SecurityTypeGroupBond, {7}},          {SecurityTypeGroupFutures, {8, 9}},
      {SecurityTypeGroupFOREX, {10}},        {SecurityTypeGroupCash, {11}},
      {SecurityTypeGroupCurConv, {13}},      {SecurityTypeGroupIndex, {12}},
  };
  // Runs past the known groups on both sides. An unknown group must return false and leave the set
  // at {99}; a known one adds its types, so the options give {1, 2, 3, 4, 99}.
  for (int group = -1; group <= 12; ++group) {
    Actions types = {99};
    auto it = groups.find(group);
    bool found = GetSecurityTypesOfGroup(group, types);
    EXPECT_EQ(found, it != groups.end()) << "group " << group;
    Actions expected = {99};
    if (it != groups.end()) expected.insert(it->second.begin(), it->second.end());
    EXPECT_EQ(types, expected) << "group " << group;
  }
}

}  // namespace
