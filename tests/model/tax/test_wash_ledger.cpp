#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/tax/HWashLedger.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransActionRules.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;

namespace {

// A pair of 100 units bought and sold on the given days (an "Open Only" pair
// when sold is 0), numbered as given.
std::unique_ptr<HTaxGroupPair> Lot(std::int64_t id, PackedTime bought, PackedTime sold) {
  auto pair = std::make_unique<HTaxGroupPair>("ACME");
  pair->m_Quantity = 100;
  pair->m_Id = id;
  if (sold) pair->SetClose(MakeItem(std::to_string(id) + "s", TransActionSale, 100, 9.0, sold));
  pair->SetOpen(MakeItem(std::to_string(id) + "b", TransActionBuy, 100, 10.0, bought));
  return pair;
}

std::string Day(const HDateTime& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                date.GetHour(), date.GetMinute());
  return text;
}

// Both sides of a step show what was recorded, whatever the values: whole
// millionths and cents in the compact record, others exactly beside it.
TEST(WashLedger, BothSidesShowTheStepExactly) {
  struct Case {
    const char* title;
    double shares;
    double dollars;
    std::int64_t daysHeld;
  } const cases[] = {
      {"whole shares and cents", 40.0, 123.45, 59},
      {"millionths of a share", 0.000001, 0.01, 0},
      {"a share fraction finer than a millionth", 1.0 / 3.0, 12.5, 3},
      {"an amount finer than a cent", 10.0, 1.0 / 3.0, 3},
      {"an amount beyond 21 million", 1000000.0, 98765432.1, 3},
      {"minus zero", 5.0, -0.0, 3},
      {"a share count beyond the record", 20000000.0, 1.0, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    auto loss = Lot(1, MakePacked(2003, 1, 2, 10), MakePacked(2003, 3, 3, 11));
    auto replacement = Lot(2, MakePacked(2003, 3, 10, 9), 0);
    auto ledger = std::make_shared<HWashLedger>();
    ledger->Add(loss.get(), replacement.get(), c.shares, c.dollars, c.daysHeld, nullptr);

    ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
    ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
    const HTaxSubGroupClose wash = loss->m_WashSubGroups[0];
    const HTaxSubGroupOpen basis = replacement->m_BasisSubGroups[0];
    EXPECT_EQ(std::signbit(wash.m_fWashDollars), std::signbit(c.dollars));
    EXPECT_EQ(wash.m_fWashShares, c.shares);
    EXPECT_EQ(wash.m_fWashDollars, c.dollars);
    EXPECT_EQ(basis.m_fBasisAdjShares, c.shares);
    EXPECT_EQ(basis.m_fBasisAdjDollars, c.dollars);
    EXPECT_EQ(basis.m_nBasisEventNum, 1);
    EXPECT_EQ(wash.m_nWashEventNum, 1);
    EXPECT_EQ(basis.m_OtherPair, loss.get());
    EXPECT_EQ(wash.m_OtherPair, replacement.get());
    EXPECT_EQ(Day(wash.m_AcquiredDate), "2003-01-02 10:00");
    EXPECT_EQ(Day(wash.m_EventDate), "2003-03-03 11:00");
    EXPECT_EQ(Day(wash.m_ReplacementDate), "2003-03-10 09:00");
    EXPECT_EQ(Day(basis.m_EventDate), "2003-03-10 09:00");
    // The tacked date: the purchase less the days held, at its time of day.
    const HDateTime bought(MakePacked(2003, 3, 10, 9));
    EXPECT_EQ(HWashLedger::DayNumber(basis.m_AcquiredDate), HWashLedger::DayNumber(bought) - c.daysHeld);
    EXPECT_EQ(basis.m_AcquiredDate.GetHour(), 9);
  }
}

// A part washed again names its source and is held from the source's tacked
// date; event numbers count from 1 in each run.
TEST(WashLedger, CarriedPartsAndRuns) {
  auto first = Lot(1, MakePacked(2003, 1, 2, 10), MakePacked(2003, 3, 3, 11));
  auto second = Lot(2, MakePacked(2003, 3, 10, 9), MakePacked(2003, 4, 1, 9));
  auto third = Lot(3, MakePacked(2003, 4, 20, 9), 0);
  auto ledger = std::make_shared<HWashLedger>();
  ledger->StartRun();
  ledger->Add(first.get(), second.get(), 60, 60, 60, nullptr);
  const HTaxSubGroupOpen carried = second->m_BasisSubGroups[0];
  ledger->Add(second.get(), third.get(), 60, 80, 82, &carried);
  ledger->Add(second.get(), third.get(), 40, 40, 22, nullptr);

  ASSERT_EQ(second->m_WashSubGroups.size(), 2u);
  EXPECT_EQ(second->m_WashSubGroups[0].m_nSourceBasisEventNum, 1);
  EXPECT_EQ(Day(second->m_WashSubGroups[0].m_AcquiredDate), Day(carried.m_AcquiredDate));
  EXPECT_EQ(second->m_WashSubGroups[1].m_nSourceBasisEventNum, 0);
  EXPECT_EQ(Day(second->m_WashSubGroups[1].m_AcquiredDate), "2003-03-10 09:00");
  std::vector<int> events;
  for (const HTaxSubGroupOpen& basis : third->m_BasisSubGroups) events.push_back(basis.m_nBasisEventNum);
  EXPECT_EQ(events, (std::vector<int>{2, 3}));
  EXPECT_DOUBLE_EQ(third->GetBasisAdjShares(), 100.0);

  // A second run numbers its steps from 1 again.
  auto fourth = Lot(4, MakePacked(2003, 4, 25, 9), 0);
  ledger->StartRun();
  ledger->Add(third.get(), fourth.get(), 10, 1, 5, nullptr);
  EXPECT_EQ(fourth->m_BasisSubGroups[0].m_nBasisEventNum, 1);
}

// A pair that meets another ledger keeps the sub-groups of the first one as
// they were; so does a loss pair washed again after other steps were made.
TEST(WashLedger, EarlierSubGroupsStayWhenAPairMovesOn) {
  auto loss = Lot(1, MakePacked(2003, 1, 2, 10), MakePacked(2003, 3, 3, 11));
  auto replacement = Lot(2, MakePacked(2003, 3, 10, 9), 0);
  auto other = Lot(3, MakePacked(2003, 3, 12, 9), 0);
  auto first = std::make_shared<HWashLedger>();
  first->Add(loss.get(), replacement.get(), 30, 30, 60, nullptr);
  first->Add(loss.get(), other.get(), 20, 20, 60, nullptr);
  // Another loss washed between: the first loss's steps no longer run on.
  auto between = Lot(4, MakePacked(2003, 1, 5, 10), MakePacked(2003, 3, 4, 11));
  first->Add(between.get(), other.get(), 10, 10, 58, nullptr);
  first->Add(loss.get(), other.get(), 5, 5, 60, nullptr);
  ASSERT_EQ(loss->m_WashSubGroups.size(), 3u);
  EXPECT_EQ(loss->m_WashSubGroups[0].m_fWashShares, 30);
  EXPECT_EQ(loss->m_WashSubGroups[1].m_fWashShares, 20);
  EXPECT_EQ(loss->m_WashSubGroups[2].m_fWashShares, 5);
  EXPECT_EQ(loss->m_WashSubGroups[2].m_nWashEventNum, 4);

  auto second = std::make_shared<HWashLedger>();
  second->Add(between.get(), replacement.get(), 7, 7, 58, nullptr);
  ASSERT_EQ(replacement->m_BasisSubGroups.size(), 2u);
  EXPECT_EQ(replacement->m_BasisSubGroups[0].m_fBasisAdjShares, 30);
  EXPECT_EQ(replacement->m_BasisSubGroups[0].m_OtherPair, loss.get());
  EXPECT_EQ(replacement->m_BasisSubGroups[1].m_fBasisAdjShares, 7);
  EXPECT_EQ(replacement->m_BasisSubGroups[1].m_OtherPair, between.get());
  first.reset();
  second.reset();
  // The pairs keep their ledgers alive; a reset lets go.
  EXPECT_EQ(other->m_BasisSubGroups.size(), 3u);
  other->ResetWash();
  EXPECT_TRUE(other->m_BasisSubGroups.empty());
}

// A replacement takes steps in runs broken by steps of other replacements:
// each sees its own steps in the order made, with the other pair and the
// tacked date of each, and the packed tacked date the gains are classed
// from is the sub-group's date, across month, year and leap-day bounds.
TEST(WashLedger, StepsOfReplacementsInTurn) {
  auto loss = Lot(1, MakePacked(2023, 1, 2, 10), MakePacked(2024, 3, 1, 11));
  auto other = Lot(2, MakePacked(2024, 2, 20, 9), 0);
  auto a = Lot(3, MakePacked(2024, 3, 1, 14), 0);
  auto b = Lot(4, MakePacked(2024, 3, 5, 9), 0);
  auto ledger = std::make_shared<HWashLedger>();
  const std::int64_t days[] = {0, 1, 29, 60, 366, 425, 1000};
  ledger->Add(loss.get(), a.get(), 1, 1, days[0], nullptr);
  ledger->Add(loss.get(), a.get(), 2, 2, days[1], nullptr);
  ledger->Add(loss.get(), b.get(), 3, 3, days[2], nullptr);
  ledger->Add(loss.get(), a.get(), 4, 4, days[3], nullptr);
  ledger->Add(other.get(), b.get(), 5, 5, days[4], nullptr);
  ledger->Add(other.get(), b.get(), 6, 6, days[5], nullptr);
  ledger->Add(other.get(), a.get(), 7, 7, days[6], nullptr);

  struct Seen {
    std::vector<double> shares;
    std::vector<const HTaxGroupPair*> others;
  };
  auto seen = [&](const HTaxGroupPair& pair) {
    Seen out;
    for (const HTaxSubGroupOpen& basis : pair.m_BasisSubGroups) {
      out.shares.push_back(basis.m_fBasisAdjShares);
      out.others.push_back(basis.m_OtherPair);
      const HDateTime bought(pair.m_Open->m_TradeDate);
      EXPECT_EQ(HWashLedger::DayNumber(basis.m_AcquiredDate),
                HWashLedger::DayNumber(bought) - days[static_cast<int>(basis.m_fBasisAdjShares) - 1]);
      EXPECT_EQ(ledger->TackedValueOf(basis.m_nLedgerStep, pair), basis.m_AcquiredDate.GetValue());
      EXPECT_EQ(ledger->TackedOf(basis.m_nLedgerStep).GetValue(), basis.m_AcquiredDate.GetValue());
    }
    return out;
  };
  const Seen inA = seen(*a);
  EXPECT_EQ(inA.shares, (std::vector<double>{1, 2, 4, 7}));
  EXPECT_EQ(inA.others, (std::vector<const HTaxGroupPair*>{loss.get(), loss.get(), loss.get(), other.get()}));
  const Seen inB = seen(*b);
  EXPECT_EQ(inB.shares, (std::vector<double>{3, 5, 6}));
  EXPECT_EQ(inB.others, (std::vector<const HTaxGroupPair*>{loss.get(), other.get(), other.get()}));
  EXPECT_DOUBLE_EQ(a->GetBasisAdjShares(), 14.0);
  EXPECT_DOUBLE_EQ(b->GetBasisAdjShares(), 14.0);
  // The loss pairs see their own steps, each naming its replacement.
  ASSERT_EQ(loss->m_WashSubGroups.size(), 4u);
  EXPECT_EQ(loss->m_WashSubGroups[2].m_OtherPair, b.get());
  EXPECT_EQ(loss->m_WashSubGroups[3].m_OtherPair, a.get());
  ASSERT_EQ(other->m_WashSubGroups.size(), 3u);
  EXPECT_EQ(other->m_WashSubGroups[2].m_OtherPair, a.get());
}

}  // namespace
