// Corporate actions applied again over symbols linked by a merger: the
// actions of the linked symbols are held and applied again together in date
// order, so a change ends where a fresh application of the same actions over
// the same history ends, also after a start. An Equivalent Symbols event
// never holds up the other actions of its symbol, and a re-apply refused
// because another event uses a made lot is found again at a start and ends
// right once the user does what its notice says.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/HM2MEventDAO.h"
#include "model/events/HM2MEventProcessor.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;
using corpeventtest::EarlierBuildCommits;

namespace {

class CorpActionLinkedTest : public CorpEngineTest {
 protected:
  // The shares held: the open lots of the current grouping.
  double Position(const std::string& symbol) const {
    double held = 0;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) held += it->second->m_Quantity;
    return held;
  }

  // The open lots of the symbol as "quantity@price" by trade date and price.
  std::string Lots(const std::string& symbol) const {
    std::multimap<std::pair<PackedTime, double>, std::string> lots;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* pair = it->second;
      if (pair->m_GroupType != GroupTypeOpenOnly || !pair->m_Open) continue;
      lots.emplace(std::make_pair(pair->m_Open->m_TradeDate, pair->m_Open->m_UnitPrice),
                   FormatNumber(pair->m_Quantity, false, 6, true) + "@" +
                       FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true));
    }
    std::string text;
    for (const auto& [key, lot] : lots) text += (text.empty() ? "" : ", ") + lot;
    return text;
  }

  // Everything the corporate actions stored.
  static std::string Stored() {
    return Scalar("select group_concat(concat(event_id, ':', open_trans_id, '/', close_trans_id, '/', orig_trans_id) "
                  "order by event_id, close_trans_id) from ca_trans_table") +
           " | " +
           Scalar("select group_concat(concat(grp_type, ':', trans_id_open, '/', trans_id_close, '/', grp_qty) "
                  "order by grp_id) from grp_table") +
           " | " +
           Scalar("select group_concat(concat(trans_id, ':', sym_name, '/', trans_qty, '@', trans_unitprice) order by "
                  "trans_id) from trans_table");
  }

  std::string Notices() {
    std::string text;
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }

};

// A merger HPQ -> NEWCO, a later split of NEWCO, then a buy of HPQ dated
// before the merger: the lot the merger makes of it is split by NEWCO's
// later split, as a fresh application splits it.
TEST_F(CorpActionLinkedTest, ALotAMergerMakesAgainIsAdjustedByTheTargetsLaterActions) {
  Trade("HPQ", TransActionBuy, "01/10/2012", 100, 40);
  m_manager->LoadGroups();
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2012", 1, "1", "1")), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "NEWCO", "NEWCO", "09/04/2012", 1, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Position("NEWCO"), 200.0);

  Trade("HPQ", TransActionBuy, "04/02/2012", 50, 30);
  EXPECT_TRUE(FollowUp());
  EXPECT_EQ(Position("HPQ"), 0.0);
  EXPECT_EQ(Position("NEWCO"), 300.0);
  EXPECT_EQ(Lots("NEWCO"), "200@20, 100@15");
  EXPECT_EQ(Notices(), "");

  // A start finds nothing to mend.
  const std::string stored = Stored();
  Start();
  EXPECT_EQ(Position("NEWCO"), 300.0);
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Notices(), "");
}

// A spin-off of KIDS from HPQ, a later split of KIDS, then a buy of HPQ
// dated before the spin-off: the lot spun off from it is split too.
TEST_F(CorpActionLinkedTest, ALotASpinOffMakesAgainIsAdjustedByTheTargetsLaterActions) {
  Trade("HPQ", TransActionBuy, "01/10/2012", 100, 40);
  m_manager->LoadGroups();
  CorpActionRow spinOff = Event(CorpEventTypeSpinOff, "HPQ", "KIDS", "06/01/2012", 1, "1", "2");
  spinOff.Set(CorpActionRow::kOldBasis, "80");
  spinOff.Set(CorpActionRow::kNewBasis, "20");
  ASSERT_GT(Insert(spinOff), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "KIDS", "KIDS", "09/04/2012", 1, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Position("HPQ"), 100.0);
  ASSERT_EQ(Position("KIDS"), 100.0);

  Trade("HPQ", TransActionBuy, "04/02/2012", 50, 30);
  EXPECT_TRUE(FollowUp());
  EXPECT_EQ(Position("HPQ"), 150.0);
  EXPECT_EQ(Position("KIDS"), 150.0);
  EXPECT_EQ(Notices(), "");

  const std::string stored = Stored();
  Start();
  EXPECT_EQ(Position("KIDS"), 150.0);
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Notices(), "");
}

// A split of HPQ, a later merger NEWCO -> HPQ, then a buy of HPQ dated before
// the split: the split applied again splits the lots held on its date, never
// those the later merger brought in.
TEST_F(CorpActionLinkedTest, AnEarlierActionAppliedAgainLeavesTheLotsALaterMergerBroughtIn) {
  Trade("HPQ", TransActionBuy, "01/10/2012", 100, 40);
  Trade("NEWCO", TransActionBuy, "02/01/2012", 100, 10);
  m_manager->LoadGroups();
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "HPQ", "HPQ", "06/01/2012", 1, "2", "1")), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "NEWCO", "HPQ", "09/04/2012", 1, "1", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Position("HPQ"), 300.0);

  Trade("HPQ", TransActionBuy, "04/02/2012", 10, 30);
  EXPECT_TRUE(FollowUp());
  EXPECT_EQ(Position("HPQ"), 320.0);
  EXPECT_EQ(Lots("HPQ"), "200@20, 100@10, 20@15");
  EXPECT_EQ(Position("NEWCO"), 0.0);
  EXPECT_EQ(Notices(), "");

  const std::string stored = Stored();
  Start();
  EXPECT_EQ(Position("HPQ"), 320.0);
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Notices(), "");
}

// An Equivalent Symbols event beside an applied split: a buy before the split
// is split, nothing is told, and the symbol waits for nothing afterwards.
TEST_F(CorpActionLinkedTest, AnEquivalentSymbolsEventNeverHoldsUpTheSymbolsOtherActions) {
  Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
  m_manager->LoadGroups();
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();
  ASSERT_EQ(Position("IBM"), 200.0);
  // As a corporate-action file or a restore brings it.
  ASSERT_GT(Insert(Event(CorpEventTypeEquivalentSymbols, "IBM", "HPQ", "09/04/2012", 1, "1", "1")), 0);
  m_engine->QueueSymbol("IBM", "");
  EXPECT_TRUE(FollowUp());
  Notices();

  Trade("IBM", TransActionBuy, "04/02/2012", 40, 30);
  EXPECT_TRUE(FollowUp());
  EXPECT_EQ(Position("IBM"), 280.0);
  EXPECT_EQ(Lots("IBM"), "200@20, 80@15");
  EXPECT_EQ(Notices(), "");
  EXPECT_TRUE(m_engine->GetBlocked().empty());

  // A change of another symbol runs only that symbol's unit (queued for
  // the follow-up, as an earlier build committed it).
  {
    EarlierBuildCommits earlier;
    Trade("KIDS", TransActionBuy, "04/02/2012", 5, 10);
  }
  const std::map<std::string, std::string> queued = m_engine->GetPending();
  EXPECT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued.count("IBM"), 0u);
  EXPECT_TRUE(FollowUp());
  EXPECT_TRUE(m_engine->GetPending().empty());

  // And a start applies the symbol's actions as they stand.
  const std::string stored = Stored();
  Start();
  EXPECT_EQ(Position("IBM"), 280.0);
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(Notices(), "");
  EXPECT_TRUE(m_engine->GetPending().empty());
}

// A made lot closed by a mark-to-market and an earlier-dated sale: the
// re-apply is refused with a notice, a start finds the refusal again, and
// once the user deletes the mark-to-market and changes a trade the sale is
// matched as a fresh application matches it. While refused, the sale is left
// unmatched (the split's pair holds the lot it should take), or, with a later
// sale that took part of that lot, it takes that part and leaves the later
// sale unmatched.
class CorpActionRefusalTest : public CorpActionLinkedTest {
 protected:
  void Run(bool laterLot) {
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_mtom = 1 where acct_id = 1"));
    const std::string first = Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    Trade("IBM", TransActionBuy, "03/01/2012", 50, 44);
    if (laterLot) {
      Trade("IBM", TransActionBuy, "03/15/2012", 40, 45);
      Trade("IBM", TransActionSale, "05/01/2012", 10, 50);
    }
    m_manager->LoadGroups();
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    const double held = laterLot ? 360.0 : 300.0;
    ASSERT_EQ(Position("IBM"), held);

    const HDateTime yearEnd(2012, 12, 31, 23, 59, 59);
    int m2m = 0;
    {
      HM2MEventProcessor processor;
      std::map<std::string, double> open;
      ASSERT_TRUE(processor.CollectOpenPositions(open, "1", yearEnd));
      ASSERT_TRUE(processor.ApplyMarkToMarketEvent({{"IBM", 25.0}}, 1, yearEnd, m2m));
    }
    m_manager->RegroupIfDirty();
    ASSERT_EQ(Position("IBM"), held);
    Notices();

    // Committed today, the sale is refused with its re-apply and not stored.
    EXPECT_TRUE(StoreWithReapply([] { return !TradeOrNone("IBM", TransActionSale, "04/02/2012", 30, 35).empty(); })
                    .outcome == StoredChange::kRefused);
    Notices();
    // As an earlier build stored it: the sale without its re-apply.
    std::string sale;
    {
      EarlierBuildCommits earlier;
      sale = Trade("IBM", TransActionSale, "04/02/2012", 30, 35);
    }
    EXPECT_FALSE(FollowUp());
    EXPECT_NE(Notices().find("Delete that event, then change a trade"), std::string::npos);
    ASSERT_EQ(m_engine->GetBlocked().count("IBM"), 1u);

    // A start finds the refusal again and tells it.
    const std::string stored = Stored();
    Start();
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(m_engine->GetBlocked().count("IBM"), 1u);
    EXPECT_NE(Notices().find("Delete that event, then change a trade"), std::string::npos);

    // The user deletes the mark-to-market and changes a trade.
    ASSERT_TRUE(HM2MEventDAO().UndoEvent(std::to_string(m2m)));
    FollowUp();
    Trade("IBM", TransActionBuy, "10/01/2012", 90, 50);
    EXPECT_TRUE(FollowUp());
    // 70 of the first buy and the second, split, the later lot's 30 split,
    // and the new buy.
    EXPECT_EQ(Position("IBM"), laterLot ? 390.0 : 330.0);
    double gain = 0.0, matched = 0.0;
    std::string openedBy;
    for (const auto& [symbol, pair] : *m_manager->GetGroups()) {
      if (!pair->m_Close || pair->m_Close->m_Id != sale) continue;
      gain += pair->GetTotalGain();
      matched += pair->m_Quantity;
      openedBy = pair->m_Open ? pair->m_Open->m_Id : std::string();
    }
    EXPECT_EQ(matched, 30.0);
    EXPECT_NEAR(gain, -150.0, 0.005);
    EXPECT_EQ(openedBy, first);
    EXPECT_TRUE(m_engine->GetBlocked().empty());

    // The next start leaves it so.
    const std::string mended = Stored();
    Start();
    EXPECT_EQ(Stored(), mended);
    EXPECT_EQ(Position("IBM"), laterLot ? 390.0 : 330.0);
    EXPECT_EQ(Notices(), "");
  }
};

TEST_F(CorpActionRefusalTest, ARefusalHoldsAcrossAStartAndItsRemedyEndsRight) { Run(false); }

TEST_F(CorpActionRefusalTest, ARefusalWhoseSaleTookALaterLotHoldsAcrossAStart) { Run(true); }

}  // namespace
