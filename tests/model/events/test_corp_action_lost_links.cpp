// A home whose link rows of an applied action were lost: the start rebuilds
// them from the made trades' own marks, also where several lots of one day
// and account are alike; a made lot it cannot tell is named once and never
// taken for a lot the action missed; the action applied again never splits
// a lot it made itself; and deleting the action takes every trade it made,
// linked or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpActionRelink.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"
#include "tests/support/TestDatabase.h"

using corpeventtest::CorpEngineTest;

namespace {

class CorpActionLostLinksTest : public CorpEngineTest {
 protected:
  // IBM: three lots bought on one day in one account (two of them alike),
  // one on another day; a 2-for-1 split on 06/01/2012, applied.
  void SetUpHistory() {
    Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    Trade("IBM", TransActionBuy, "01/10/2012", 100, 40);
    Trade("IBM", TransActionBuy, "01/10/2012", 60, 40);
    Trade("IBM", TransActionBuy, "02/10/2012", 30, 50);
    m_event = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1));
    ASSERT_GT(m_event, 0);
    m_engine->QueueSymbol("IBM", "");
    FollowUp();
    ASSERT_TRUE(Table()->IsApplied(m_event));
    ASSERT_EQ(OpenLots(), "120@20.00, 200@20.00, 200@20.00, 60@25.00");
    ASSERT_EQ(Links(), "4");
  }

  // The open lots of the grouping, "quantity@price" in ascending order.
  std::string OpenLots() const {
    std::vector<std::string> lots;
    auto range = m_manager->GetGroups()->SymbolRange("IBM");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly && it->second->m_Open) {
        char price[32];
        std::snprintf(price, sizeof price, "%.2f", it->second->m_Open->m_UnitPrice);
        lots.push_back(FormatNumber(it->second->m_Quantity, false, 6, true) + "@" + price);
      }
    std::sort(lots.begin(), lots.end());
    std::string text;
    for (const std::string& lot : lots) text += (text.empty() ? "" : ", ") + lot;
    return text;
  }

  std::string Links() const { return Scalar("select count(*) from ca_trans_table"); }
  std::string Made() const { return Scalar("select count(*) from trans_table where trans_made_by IS NOT NULL"); }
  std::string Trades() const { return Scalar("select count(*) from trans_table"); }
  std::string MadeIds() const {
    return Scalar("select group_concat(trans_id order by trans_id) from trans_table where trans_made_by IS NOT NULL");
  }

  // What the engine told (shown at once or still held), then forgotten.
  std::string Notices() {
    std::string text;
    for (const auto& shown : qmtest::Messages().Messages()) text += shown.text + "\n";
    qmtest::Messages().Clear();
    for (const std::string& notice : m_engine->TakeNotices()) text += notice + "\n";
    return text;
  }

  int m_event = 0;
};

// Every link comes back, alike lots of one day included; the action then
// deletes whole.
TEST_F(CorpActionLostLinksTest, TheStartRebuildsEveryLinkOfAlikeLotsAndTheDeleteTakesEveryMadeTrade) {
  SetUpHistory();
  const std::string made = MadeIds();
  ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table"));
  Start();
  EXPECT_EQ(Links(), "4");
  // Linked again as they are, none made anew.
  EXPECT_EQ(MadeIds(), made);
  EXPECT_EQ(OpenLots(), "120@20.00, 200@20.00, 200@20.00, 60@25.00");
  EXPECT_EQ(Made(), "8");
  EXPECT_EQ(Notices(), "");
  ASSERT_TRUE(Table()->erase(m_event));
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Made(), "0");
  EXPECT_EQ(Trades(), "4");
  EXPECT_EQ(OpenLots(), "100@40.00, 100@40.00, 30@50.00, 60@40.00");
}

// A made lot the start cannot tell (its stored figures no longer fit any
// lot of the action) is named in one notice, and the action is applied
// again at once: it makes the lot anew and takes the one it cannot tell
// away, never splitting it a second time.
TEST_F(CorpActionLostLinksTest, AMadeLotTheStartCannotTellIsNamedNeverSplitAgainAndDeletedWithItsAction) {
  SetUpHistory();
  const std::string odd = Scalar("select open_trans_id from ca_trans_table c, trans_table t where "
                                 "t.trans_id = c.orig_trans_id and t.trans_dttrade >= '2012-02-01'");
  ASSERT_FALSE(odd.empty());
  ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table"));
  // The lot the split made of the 30 shares changed beside the program to
  // 61 shares: nothing tells it from its figures any more.
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_qty = 61000000 where trans_id = " + odd));
  Start();
  const std::string notices = Notices();
  // The split's closing trade for the 30 shares and the lot it made.
  EXPECT_NE(notices.find("The split of IBM on 06/01/2012 had lost the links of what it made (Trans. ID "),
            std::string::npos)
      << notices;
  EXPECT_NE(notices.find(", " + odd + ") to the lots it came from"), std::string::npos) << notices;
  EXPECT_NE(notices.find("the split was applied again to the lots of IBM"), std::string::npos) << notices;
  // Made anew at the start: the untold lot gone, never split a second time.
  EXPECT_EQ(Links(), "4");
  EXPECT_EQ(Scalar("select count(*) from trans_table where trans_id = " + odd), "0");
  EXPECT_EQ(OpenLots(), "120@20.00, 200@20.00, 200@20.00, 60@25.00");
  EXPECT_EQ(Made(), "8");
  // Told once: a second start finds nothing to tell.
  Start();
  EXPECT_EQ(Notices(), "");
  // The action applied again later keeps what it made.
  Trade("IBM", TransActionBuy, "01/05/2012", 10, 30);
  FollowUp();
  EXPECT_EQ(OpenLots(), "120@20.00, 200@20.00, 200@20.00, 20@15.00, 60@25.00");
  EXPECT_EQ(Links(), "5");
  EXPECT_EQ(Made(), "10");
  ASSERT_TRUE(Table()->erase(m_event));
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Made(), "0");
  EXPECT_EQ(OpenLots(), "100@40.00, 100@40.00, 10@30.00, 30@50.00, 60@40.00");
}

// Deleting the action while a made lot's link is still lost takes that lot
// with the rest: no share the action made stays behind.
TEST_F(CorpActionLostLinksTest, DeletingTheActionWithALinkStillLostTakesItsUnlinkedTrades) {
  SetUpHistory();
  {
    corpeventtest::EarlierBuildCommits earlier;
    ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table where orig_trans_id = (select min(trans_id) from "
                             "trans_table)"));
  }
  ASSERT_EQ(Links(), "3");
  ASSERT_TRUE(Table()->erase(m_event));
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Made(), "0");
  EXPECT_EQ(Trades(), "4");
  EXPECT_EQ(OpenLots(), "100@40.00, 100@40.00, 30@50.00, 60@40.00");
}

// The start's look for lost links reads the made trades by their mark: many
// trades of another symbol that no action made cost it nothing, and a lost link
// still comes back.
TEST_F(CorpActionLostLinksTest, TheStartsLookForLostLinksReadsOnlyTheMadeTrades) {
  SetUpHistory();
  constexpr int kOthers = 400;
  std::string rows;
  for (int i = 0; i < kOthers; ++i)
    rows += std::string(i ? ", " : "") + "(1, 'HPQ', 0, 1, 1, 1000000, 1000000, 1000000, '2013-01-" +
            std::to_string(1 + i % 28) + " 10:00:00')";
  ASSERT_TRUE(qmtest::Exec("insert into trans_table (acct_id, sym_name, trans_action, trans_pos, trans_type, "
                           "trans_qty, trans_unitprice, trans_total, trans_dttrade) values " + rows));
  Database* db = Database::Instance();
  bool relinked = false;
  const long long read = qmtest::RowsTouchedBy([&] { relinked = RelinkMadeTrades(*db); });
  EXPECT_TRUE(relinked);
  EXPECT_EQ(Links(), "4");
  EXPECT_LT(read, kOthers / 4) << "rows read and sent";
  // One link lost: the look finds its trades by the mark and links them.
  ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table where orig_trans_id = (select min(trans_id) from "
                           "trans_table)"));
  ASSERT_EQ(Links(), "3");
  const long long again = qmtest::RowsTouchedBy([&] { relinked = RelinkMadeTrades(*db); });
  EXPECT_TRUE(relinked);
  EXPECT_EQ(Links(), "4");
  EXPECT_LT(again, kOthers / 4) << "rows read and sent";
}

}  // namespace
