/*
 * Checks how HLotDiscovery finds fills that look like parts of one order and merges the ticked
 * ones into a single lot. SetTimeSpan comes first, then a discovery fills the groups, the caller
 * ticks rows in them, and ConvertFillsToLots rewrites the first ticked fill and deletes the
 * others. The groups are the state shared by these steps: a conversion reads the ticks from them
 * and updates them to match the store. RunDiscovery and RunConversion do the same work behind a
 * progress window, and the latter also shows the warning about refused fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/transactions/HLotDiscovery.h"
#include "tests/model/transactions/MaintenanceFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

using qmtest::ToolRow;

namespace {

// Fields that a test leaves out of Add take the fixture's defaults, so each call names only what
// matters for its case.
class LotDiscoveryTest : public qmtest::MaintenanceTest {
 protected:
  // The fill ids of each group.
  static std::vector<std::vector<std::string>> GroupIds(const HLotDiscovery& lots) {
    std::vector<std::vector<std::string>> ids;
    for (const HTable& group : lots.GetGroups()) {
      ids.emplace_back();
      for (const HRow& row : group) ids.back().push_back(row[HLotDiscovery::FillId]);
    }
    return ids;
  }
  // Ticks the listed fills in whatever group holds them.
  static void Select(HLotDiscovery& lots, const std::vector<std::string>& ids) {
    // Works on the finder's own rows by reference, since the conversion reads the ticks there. An
    // id that is in no group is passed over silently.
    for (HTable& group : lots.GetGroups())
      for (HRow& row : group)
        for (const std::string& id : ids)
          if (row[HLotDiscovery::FillId] == id) row[HLotDiscovery::FillSelected] = "1";
  }
};

TEST_F(LotDiscoveryTest, WithinWindowCountsWholeSecondsAndTheDayOfTheMonth) {
  struct Case {
    PackedTime start, date;
    bool sameDay;
    bool expected;
  };
  const PackedTime ten = qmtest::MakePacked(2010, 3, 1, 10, 0, 0);
  // With a span of 60 the limit is inclusive: 60 seconds fit and 61 do not. The pairs around
  // midnight are only 10 seconds apart, so the same-day flag alone decides them, and the last one
  // also crosses a month end.
  const Case cases[] = {
      {ten, qmtest::MakePacked(2010, 3, 1, 10, 1, 0), true, true},
      {ten, qmtest::MakePacked(2010, 3, 1, 10, 1, 1), true, false},
      {ten, ten, true, true},
      {qmtest::MakePacked(2010, 3, 1, 23, 59, 55), qmtest::MakePacked(2010, 3, 2, 0, 0, 5), true, false},
      {qmtest::MakePacked(2010, 3, 1, 23, 59, 55), qmtest::MakePacked(2010, 3, 2, 0, 0, 5), false, true},
      {qmtest::MakePacked(2010, 2, 28, 23, 59, 50), qmtest::MakePacked(2010, 3, 1, 0, 0, 10), false, true},
  };
  HLotDiscovery lots;
  lots.SetTimeSpan(60);
  for (const Case& c : cases)
    EXPECT_EQ(lots.WithinWindow(c.start, c.date, c.sameDay), c.expected)
        << qmtest::ShowPacked(c.start) << " .. " << qmtest::ShowPacked(c.date) << " same day " << c.sameDay;
}

TEST_F(LotDiscoveryTest, FillsGroupWithinTheSpanOfTheFirstOnTheSameDayWithTheSameActionAndPrice) {
  Add({.id = 3001, .symbol = "T1", .when = "2010-03-01 10:00:00"});
  Add({.id = 3002, .symbol = "T1", .when = "2010-03-01 10:00:40"});
  // Only 50 seconds after 3002, but the span is measured from the first fill of the group, so a
  // chain of close fills cannot stretch it.
  Add({.id = 3003, .symbol = "T1", .when = "2010-03-01 10:01:30"});  // 90 s after the first
  Add({.id = 3011, .symbol = "T2", .action = TransActionBuy});
  // Both are purchases, but the action has to be identical for two fills to share a group.
  Add({.id = 3012, .symbol = "T2", .action = TransActionBuyReinvest});
  Add({.id = 3021, .symbol = "T3", .when = "2010-03-01 23:59:55"});
  // Ten seconds after 3021 and well within the span, but on the next day.
  Add({.id = 3022, .symbol = "T3", .when = "2010-03-02 00:00:05"});
  Add({.id = 3031, .symbol = "T4", .price = 100});
  Add({.id = 3032, .symbol = "T4", .price = 101, .total = 1010});
  Add({.id = 3033, .symbol = "T5", .action = TransActionIncomeDiv, .total = 5});  // never a fill
  Add({.id = 3034, .symbol = "T5", .action = TransActionIncomeDiv, .total = 5});
  UseClient();

  qmtest::RecordingProgress progress;
  HLotDiscovery lots;
  lots.SetTimeSpan(60);
  ASSERT_TRUE(lots.RunDiscovery({"4"}));
  // A fill without a partner forms no group, so 3003 and the pairs that differ in action, day or
  // price do not appear at all.
  EXPECT_EQ(GroupIds(lots), (std::vector<std::vector<std::string>>{{"3001", "3002"}}));
  const HRow first = {"", "", "3001", "T1", "03/01/2010", "Buy", "10", "100.000000", "0.000000", "0.000000",
                      "1,000.000000"};
  EXPECT_EQ(lots.GetGroups()[0][0], first);
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"QM is Finding Similar Transaction"});

  // A later Find starts from no groups.
  lots.SetTimeSpan(0);
  // With a span of 0 only fills of the same second could match; 3001 and 3002 are 40 seconds
  // apart, so the earlier group must vanish.
  ASSERT_TRUE(lots.RunDiscovery({"4"}));
  EXPECT_TRUE(lots.GetGroups().empty());
}

TEST_F(LotDiscoveryTest, SelectedFillsMergeIntoTheFirstSelected) {
  Add({.id = 3041, .when = "2010-03-01 10:00:00", .qty = 10, .total = 1001, .commission = 1, .secFee = 0.5});
  Add({.id = 3042, .when = "2010-03-01 10:00:10", .qty = 5, .total = 501, .commission = 1});
  Add({.id = 3043, .when = "2010-03-01 10:00:20", .qty = 20, .total = 2003, .commission = 2, .miscFee = 1});
  // Whole group, in a foreign currency: the amount takes the rate.
  Add({.id = 3051, .symbol = "T2", .total = 1250, .fx = 1.25});
  Add({.id = 3052, .symbol = "T2", .when = "2010-03-01 10:00:30", .total = 1250, .fx = 1.25});
  UseClient();

  HLotDiscovery lots;
  lots.SetTimeSpan(60);
  ASSERT_TRUE(lots.DiscoverLotsForAccount({"4"}));
  ASSERT_EQ(GroupIds(lots), (std::vector<std::vector<std::string>>{{"3041", "3042", "3043"}, {"3051", "3052"}}));
  // 3042 lies between the two ticked fills of its group and is left out, so the merge has to
  // follow the ticks and not the order of the rows.
  Select(lots, {"3041", "3043", "3051", "3052"});
  // Read before the conversion, to show that the lot keeps the time of its first fill.
  const std::string firstDate = Stored(3041, "trans_dttrade");
  // Storing the trades may have queued work already; emptying the queue makes the count at the end
  // cover the conversion alone.
  m_engine.m_queued.clear();
  bool any = false;
  ASSERT_TRUE(lots.ConvertFillsToLots(any));
  EXPECT_TRUE(any);
  EXPECT_FALSE(lots.SomeRefused());

  EXPECT_EQ(Stored(3041, "trans_qty"), "30.000000");
  EXPECT_EQ(Stored(3041, "trans_commission"), "3");
  EXPECT_EQ(Stored(3041, "trans_sec_fee"), "0.5");
  EXPECT_EQ(Stored(3041, "trans_misc_fee"), "1");
  // The amount is worked out anew and not summed: 30 x 100 + 3 + 0.5 + 1 = 3004.5, while the two
  // stored amounts, 1001 and 2003, would give 3004.
  EXPECT_EQ(Stored(3041, "trans_total"), "3004.5");
  EXPECT_EQ(Stored(3041, "trans_dttrade"), firstDate);
  EXPECT_FALSE(Exists(3043));
  EXPECT_EQ(Stored(3042, "trans_qty"), "5.000000");
  EXPECT_EQ(Stored(3042, "trans_total"), "501");
  EXPECT_EQ(Stored(3051, "trans_qty"), "20.000000");
  // 20 x 100 in the foreign currency, times the rate of 1.25, gives 2500.
  EXPECT_EQ(Stored(3051, "trans_total"), "2500");
  EXPECT_FALSE(Exists(3052));

  // The partly converted group shows the lot and the fill left; the whole one is gone.
  ASSERT_EQ(GroupIds(lots), (std::vector<std::vector<std::string>>{{"3041", "3042"}}));
  // The screen row combines the SEC fee of 0.5 and the other fee of 1 into one cell of 1.5. The
  // lot comes back without a tick, so a second conversion would not take it by itself.
  const HRow lotRow = {"", "0", "3041", "T1", "03/01/2010", "Buy", "30", "100.000000", "3.000000", "1.500000",
                       "3,004.500000"};
  EXPECT_EQ(lots.GetGroups()[0][0], lotRow);
  // Two rewrites queued by the store from the old and the new date each, two
  // merged fills' deletes from their dates, two announcements.
  EXPECT_EQ(m_engine.m_queued.size(), 8u);
}

// Option fills stored without a rate merge into a lot that keeps the
// contract size in its amount.
TEST_F(LotDiscoveryTest, OptionFillsWithoutARateKeepTheContractSize) {
  Add({.id = 3061, .symbol = "TC", .action = TransActionBuyCall, .when = "2010-03-01 10:00:00", .qty = 2, .price = 1.5,
       .total = 301, .commission = 1});
  Add({.id = 3062, .symbol = "TC", .action = TransActionBuyCall, .when = "2010-03-01 10:00:05", .qty = 3, .price = 1.5,
       .total = 451, .commission = 1});
  // A missing rate and a rate of 0 must both count as 1. Multiplying by the stored 0 would wipe
  // out the 750 that the contracts cost.
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_fx = NULL where trans_id = 3061"));
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_fx = 0 where trans_id = 3062"));
  UseClient();

  HLotDiscovery lots;
  lots.SetTimeSpan(60);
  ASSERT_TRUE(lots.DiscoverLotsForAccount({"4"}));
  ASSERT_EQ(GroupIds(lots), (std::vector<std::vector<std::string>>{{"3061", "3062"}}));
  Select(lots, {"3061", "3062"});
  bool any = false;
  ASSERT_TRUE(lots.ConvertFillsToLots(any));
  EXPECT_TRUE(any);
  EXPECT_EQ(Stored(3061, "trans_qty"), "5.000000");
  EXPECT_EQ(Stored(3061, "trans_total"), "752");  // 5 x 1.5 x 100 + 2
  EXPECT_FALSE(Exists(3062));
}

TEST_F(LotDiscoveryTest, AFillInALockedGroupRollsItsGroupBackAndWarnsAfterTheJob) {
  Add({.id = 3061, .when = "2010-03-01 10:00:00"});
  Add({.id = 3062, .when = "2010-03-01 10:00:10"});
  // Only the second fill of the group is locked, so the refusal concerns a fill that would be
  // deleted and not the one that becomes the lot.
  AddGroup(3062, 0, 1, true);
  Add({.id = 3071, .symbol = "T2"});
  Add({.id = 3072, .symbol = "T2", .when = "2010-03-01 10:00:05"});
  UseClient();

  HLotDiscovery lots;
  lots.SetTimeSpan(60);
  ASSERT_TRUE(lots.DiscoverLotsForAccount({"4"}));
  ASSERT_EQ(lots.GetGroups().size(), 2u);
  Select(lots, {"3061", "3062", "3071", "3072"});
  // Created after the discovery, so that only the caption of the conversion is recorded.
  qmtest::RecordingProgress progress;
  bool any = false;
  ASSERT_TRUE(lots.RunConversion(any));
  // Both flags can be true after one run: each group is converted or rolled back by itself, and
  // the refusal in T1 does not undo the merge in T2.
  EXPECT_TRUE(any);
  EXPECT_TRUE(lots.SomeRefused());
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"QM is working..."});

  // The refused group is as it was, in the store and on screen.
  EXPECT_EQ(Stored(3061, "trans_qty"), "10.000000");
  EXPECT_EQ(Stored(3061, "trans_total"), "1000");
  EXPECT_TRUE(Exists(3062));
  // The refused group stays listed, while the group of T2 has gone because all of its fills were
  // merged.
  EXPECT_EQ(GroupIds(lots), (std::vector<std::vector<std::string>>{{"3061", "3062"}}));
  EXPECT_EQ(Stored(3071, "trans_qty"), "20.000000");
  EXPECT_FALSE(Exists(3072));

  const auto& shown = qmtest::Messages().Messages();
  // One warning is shown for the run, with the held fill named in its text.
  ASSERT_EQ(shown.size(), 1u);
  // The warning names the fill that was held, what holds it and the way.
  EXPECT_EQ(shown[0].text, std::string(HLotDiscovery::RefusedWarning()) +
                               "\n\nTrans. ID 3062: You can not modify or delete a transaction that is involved in "
                               "a locked group.\nUse the Groups Screen, View = Change Groups, select the locked "
                               "transaction(s)\nfrom the Groups section (it has a lock symbol on its icon) then "
                               "select Unlock.");
  EXPECT_EQ(shown[0].flags, 0x30u);
}

}  // namespace
