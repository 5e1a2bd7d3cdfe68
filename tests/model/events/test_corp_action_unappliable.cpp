// A stored corporate action that can never be applied as it stands (dated
// 00/00/0000, a ratio of no old quantity) never holds up the other actions of
// its symbol: the engine passes over it, names it in a notice, and applies
// the rest, at a change of the symbol's trades and at a start alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "tests/model/events/CorpEngineFixture.h"

namespace {

using corpeventtest::CorpEngineTest;

class UnappliableActionTest : public CorpEngineTest {
 protected:
  // The shares held: the open lots of the current grouping.
  double Held(const std::string& symbol) const {
    double held = 0;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) held += it->second->m_Quantity;
    return held;
  }

  std::string Notices() {
    std::string text;
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }
};

TEST_F(UnappliableActionTest, IsPassedOverAndNamedWhileTheOthersAreApplied) {
  struct Case {
    const char* name;
    // Stores the action that cannot be applied.
    void (*store)();
    const char* named;  // what the notice names
  };
  const Case cases[] = {
      // Dated 00/00/0000 as an earlier build stored a file's row.
      {"ZeroDate",
       [] {
         ASSERT_TRUE(qmtest::Exec(
             "insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, ca_record_date, "
             "sym_name, sym_name_to, frac_mgmt_type, ca_seq_num, ca_num, ca_applied) values (0, 3000000, 1000000, "
             "'0000-00-00 00:00:00', '0000-00-00 00:00:00', 'IBM', 'IBM', 0, 1, 2, 0)"));
       },
       "The split of IBM dated 00/00/0000 cannot be applied: its date is not a date of the calendar."},
      // The file's "00/00/0000" as the event store took it from a file
      // before the import checked the calendar.
      {"StoredFromAFile",
       [] { ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "00/00/0000", 1, "3", "1")), 0); },
       "The split of IBM dated 00/00/0000 cannot be applied: its date is not a date of the calendar."},
      // Dated before the applied split, with no old quantity.
      {"NoRatio",
       [] { ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "02/01/2012", 1, "3", "0")), 0); },
       "The split of IBM dated 02/01/2012 cannot be applied: its new and old quantities give no ratio."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from corp_event_table where event_type is not null"));
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from grp_table"));
    CorpEventTable::Reload();
    Start();
    // 100 @ 40 held on a 2-for-1 split of 06/01/2012, applied.
    Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1, "2", "1")), 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    m_manager->RegroupIfDirty();
    ASSERT_EQ(Held("IBM"), 200.0);
    Notices();

    c.store();
    CorpEventTable::Reload();
    // A buy typed before the split is split with the lot held then.
    Trade("IBM", TransActionBuy, "04/02/2012", 5, 42);
    EXPECT_TRUE(FollowUp());
    EXPECT_EQ(Held("IBM"), 210.0);
    {
      const std::string told = Notices();
      EXPECT_NE(told.find(c.named), std::string::npos) << told;
    }

    // A start finds it as it was left, and names it again.
    Start();
    EXPECT_EQ(Held("IBM"), 210.0);
    {
      const std::string told = Notices();
      EXPECT_NE(told.find(c.named), std::string::npos) << told;
    }
    EXPECT_EQ(Scalar("select count(*) from corp_event_table where event_type is not null and ca_applied = 1"), "1");
  }
}

}  // namespace
