// The account and period filters of transaction items, and the tax periods
// that the period chooser offers for each year.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/YearLists.h"
#include "model/transactions/HTranItem.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/framework/YearChoice.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::MakePacked;

// Only the trade date and the account id are set, the two fields the filters here are tested on.
// The other fields keep the values a new HTranItem has.
HTranItem Trade(PackedTime date, const std::string& acctId = "1") {
  HTranItem item;
  item.m_TradeDate = date;
  item.m_strAcctId = acctId;
  return item;
}

// The year chooser lists "All", then the years from FirstYear to the current
// one (YearChooserTexts); the period chooser the nine periods.
struct Choosers {
  // The year texts end with the current year, so a test pins the clock before it creates this
  // struct.
  Choosers() {
    year.SetItems(YearChooserTexts());
    period.SetItems({"All", "1/1 - 3/31", "4/1 - 5/31", "6/1 - 8/31", "9/1 - 12/31", "1/1 - 3/31", "1/1 - 5/31",
                     "1/1 - 8/31", "1/1 - 12/31"});
  }
  // "All" is entry 0 and the current year is the last entry, so its index follows the count and no
  // test has to know the first year.
  int CurrentYear() const { return year.GetCount() - 1; }
  qmtest::FakeChooser year;
  qmtest::FakeChooser period;
};

// A period is open once its last stretch has begun. On 15 May, 4/1 - 5/31 (2) and 1/1 - 5/31 (6)
// are open, while 1/1 - 8/31 (7) waits for 1 June although it starts in January. "All" (0) is
// blocked for the current year.
TEST(PeriodChoices, OnFifteenMayTheYearDecidesWhatCanBeChosen) {
  qmtest::PinnedClock clock(2009, 5, 15);
  struct Case {
    int yearIndex;  // -1: the current year
    int selected;
    std::set<int> blocked;
    int after;
  };
  const Case cases[] = {
      {-1, 7, {0, 3, 4, 7, 8}, 5},                // a period not begun falls back to 1/1 - 3/31
      {-1, 0, {0, 3, 4, 7, 8}, 5},                // "All" too
      {-1, 6, {0, 3, 4, 7, 8}, 6},                // one that has begun stays
      {5, 7, {}, 7},                              // a past year blocks nothing
      {0, 3, {1, 2, 3, 4, 5, 6, 7, 8}, 0},        // all years: only "All"
  };
  for (const Case& c : cases) {
    Choosers choosers;
    const int yearIndex = c.yearIndex < 0 ? choosers.CurrentYear() : c.yearIndex;
    choosers.year.SetCurSel(yearIndex);
    choosers.period.SetCurSel(c.selected);
    // The 42 is no period. It must be gone afterwards, which shows that the fill replaces the
    // caller's set and does not add to it.
    std::set<int> blocked{42};
    FillPeriodChoices(&choosers.year, &choosers.period, blocked, false);
    EXPECT_EQ(blocked, c.blocked) << yearIndex << " " << c.selected;
    EXPECT_EQ(choosers.period.Blocked(), c.blocked);
    EXPECT_EQ(choosers.period.GetCurSel(), c.after) << yearIndex << " " << c.selected;
  }
}

TEST(PeriodChoices, EarlierDatesBlockMoreAndNoYearSelectedChangesNothing) {
  struct Case {
    int month;
    int day;
    std::set<int> blocked;
  };
  // Each pair of dates stands on both sides of a boundary. On 31 March only 1 and 5 are open, and
  // a day later 2 and 6 join them. On 31 August 3 and 7 are open too, and on 1 September 4 and 8
  // follow, so that "All" alone stays blocked.
  for (const Case& c : {Case{3, 31, {0, 2, 3, 4, 6, 7, 8}}, Case{4, 1, {0, 3, 4, 7, 8}}, Case{8, 31, {0, 4, 8}},
                        Case{9, 1, {0}}}) {
    qmtest::PinnedClock clock(2009, c.month, c.day);
    std::set<int> blocked;
    GetBlockedPeriods(11, 11, blocked, true);
    EXPECT_EQ(blocked, c.blocked) << c.month << "/" << c.day;
  }
  // No year is chosen on this chooser. The fill then empties the set, which held 1, and leaves the
  // chosen period at 4.
  Choosers choosers;
  choosers.period.SetCurSel(4);
  std::set<int> blocked{1};
  FillPeriodChoices(&choosers.year, &choosers.period, blocked, false);
  EXPECT_TRUE(blocked.empty());
  EXPECT_EQ(choosers.period.GetCurSel(), 4);
}

// SetPeriod works out the months from the year already set, so the year is set first. Period 8
// runs to December, but in 2009 it is cut to month 5, the pinned month; in 2008 it keeps month 12.
// An index past the last period, 9, also ends in December.
TEST(PeriodFilter, TheCurrentYearsPeriodEndsThisMonthAndLaterYearsAreCapped) {
  qmtest::PinnedClock clock(2009, 5, 15);
  HPeriodFilter filter;
  filter.SetYear(2050);
  EXPECT_EQ(filter.year, 2009);
  filter.SetPeriod(8);
  EXPECT_EQ(filter.fromMonth, 1);
  EXPECT_EQ(filter.toMonth, 5);
  filter.SetYear(2008);
  filter.SetPeriod(8);
  EXPECT_EQ(filter.toMonth, 12);
  filter.SetPeriod(9);
  EXPECT_EQ(filter.toMonth, 12);
}

// The upper limit is the current day and not the current moment: with the clock at 10:00, a trade
// at 23:00 the same day is accepted and one at 9:00 the next day is refused, even though the range
// reaches to December.
TEST(PeriodFilter, DatesAreTestedByRangeOrByYearAndPeriodAndNeverAfterToday) {
  qmtest::PinnedClock clock(2009, 5, 15, 10, 0, 0);
  HPeriodFilter range;
  range.SetDateRangeMode(true);
  range.SetFrom(2009, 1, 1);
  range.SetTo(2009, 12, 31, 23, 59, 59);
  // Year 0 stands for all years, so period 2 takes April and May of each year. The years start at
  // 1900, which is why 10 April 1899 is refused although its month fits.
  HPeriodFilter allYears;
  allYears.SetYear(0);
  allYears.SetPeriod(2);
  struct Case {
    const HPeriodFilter* filter;
    PackedTime date;
    bool accepted;
  };
  const Case cases[] = {
      {&range, MakePacked(2009, 5, 16, 9, 0, 0), false},      // tomorrow
      {&allYears, MakePacked(2009, 5, 16, 9, 0, 0), false},   // tomorrow
      {&range, MakePacked(2009, 5, 15, 23, 0, 0), true},      // later today
      {&range, MakePacked(2008, 12, 31, 23, 59, 59), false},  // before the range
      {&allYears, MakePacked(1900, 4, 1), true},
      {&allYears, MakePacked(1950, 5, 31, 12, 0, 0), true},
      {&allYears, MakePacked(2009, 5, 10), true},
      {&allYears, MakePacked(1950, 6, 1), false},
      {&allYears, MakePacked(2009, 3, 31), false},
      {&allYears, MakePacked(1899, 4, 10), false},
  };
  for (const Case& c : cases) {
    const HTranItem item = Trade(c.date);
    // The three ways of asking must agree, and the flag, false in one call and true in the other,
    // must not change the answer for these dates.
    EXPECT_EQ(c.filter->Accepts(&item, false), c.accepted) << qmtest::ShowPacked(c.date);
    EXPECT_EQ(c.filter->AcceptsItem(item, true), c.accepted) << qmtest::ShowPacked(c.date);
    EXPECT_EQ(c.filter->Matches(&item), c.accepted);
  }
  EXPECT_FALSE(range.Accepts(nullptr, false));
}

// The comparisons give -1 before the limit, 0 at it and 1 after it. Range mode is off, so the end
// set by SetTo is not used: period 2 ends on 31 May, and 1 June is already past it despite the 31
// December given.
TEST(PeriodFilter, PeriodEndIsTheLastDayOfTheLastMonthCappedAtNow) {
  qmtest::PinnedClock clock(2009, 6, 15, 10, 0, 0);
  HPeriodFilter filter;
  filter.SetYear(2009);
  filter.SetPeriod(2);
  filter.SetTo(2009, 12, 31, 23, 59, 59);
  const HTranItem may20 = Trade(MakePacked(2009, 5, 20, 10, 0, 0));
  EXPECT_TRUE(filter.AcceptsItem(may20, false));
  EXPECT_EQ(filter.CompareWithEnd(may20), -1);
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2009, 5, 31, 23, 59, 59))), 0);
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2009, 6, 1))), 1);
  EXPECT_EQ(filter.CompareWithStart(Trade(MakePacked(2009, 3, 31))), -1);
  EXPECT_EQ(filter.CompareWithStart(Trade(MakePacked(2009, 4, 1))), 0);
  EXPECT_EQ(filter.CompareWithStart(may20), 1);

  // The whole current year ends now; every year ends now too.
  filter.SetPeriod(0);
  // Period 0 of 2009 would reach to December but is cut at the pinned moment, 15 June 10:00. That
  // moment compares equal, and with all years chosen a trade one hour earlier compares as before
  // the end.
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2009, 6, 15, 10, 0, 0))), 0);
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2009, 6, 20))), 1);
  filter.SetYear(0);
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2009, 6, 15, 9, 0, 0))), -1);
  EXPECT_EQ(filter.CompareWithStart(Trade(MakePacked(1900, 1, 1))), 0);
  // A past year's period ends with its last month.
  filter.SetYear(2008);
  // The period is set again after the year, as its months depend on the year. The clock does not
  // cut 2008, so the end is 31 May 2008.
  filter.SetPeriod(2);
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2008, 6, 1))), 1);
  EXPECT_EQ(filter.CompareWithEnd(Trade(MakePacked(2008, 5, 30))), -1);
}

// The pinned moment must reach COleDateTime, HDateTime and the report ranges alike. If one of them
// read the system clock, tests that mix these types would depend on the day they run.
TEST(PinnedClock, OneClockForTheDateTypesAndTheReportRanges) {
  qmtest::PinnedClock clock(2009, 5, 15, 10, 20, 30);
  EXPECT_EQ(COleDateTime::GetCurrentTime().Format(std::string("%Y-%m-%d %H:%M:%S")), "2009-05-15 10:20:30");
  EXPECT_EQ(qmtest::ShowPacked(HDateTime::Now().GetValue()), qmtest::ShowPacked(MakePacked(2009, 5, 15, 10, 20, 30)));
  EXPECT_EQ(qmtest::ShowPacked(RangeEndDate(1)), qmtest::ShowPacked(MakePacked(2009, 5, 15, 10, 20, 30)));
  EXPECT_EQ(TaxYearForRange(2), 2009);
}

// An empty name is no wildcard: it matches the item whose account id is empty and refuses account
// "1". Only matchAll lets everything through, and then even a null item passes, which is refused
// otherwise.
TEST(NameFilter, MatchesTheAccountOrEverything) {
  HNameFilter filter;
  const HTranItem noAccount = Trade(MakePacked(2009, 1, 1), "");
  const HTranItem one = Trade(MakePacked(2009, 1, 1), "1");
  EXPECT_TRUE(filter.Matches(&noAccount));
  EXPECT_FALSE(filter.MatchesItem(one));
  filter.name = "1";
  EXPECT_TRUE(filter.MatchesItem(one));
  EXPECT_FALSE(filter.Matches(nullptr));
  filter.matchAll = true;
  EXPECT_TRUE(filter.Matches(&noAccount));
  EXPECT_TRUE(filter.Matches(nullptr));
}

// The last argument tells which end was moved: true for the start, false for the end. The other
// end takes the moved end's day at midnight, so a start of 1 May 9:30 gives an end of 1 May 0:00.
// The result tells whether anything had to change.
TEST(DateRangeOrder, AnInvertedRangeTakesTheMovedEndsDay) {
  const auto day = [](int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); };
  COleDateTime from = COleDateTime(2010, 5, 1, 9, 30, 0), to = day(2010, 4, 1);
  EXPECT_TRUE(KeepRangeInOrder(from, to, true));
  EXPECT_EQ(to, day(2010, 5, 1));
  from = day(2010, 5, 1);
  to = COleDateTime(2010, 3, 2, 8, 0, 0);
  EXPECT_TRUE(KeepRangeInOrder(from, to, false));
  EXPECT_EQ(from, day(2010, 3, 2));
  EXPECT_FALSE(KeepRangeInOrder(from, to, true));
}

}  // namespace

// A year chooser holds "All" and the years of the lists; it is refilled only
// when they changed, and a year is found again by its value.
TEST(YearChooser, RefilledWhenTheListsMoveAndFoundByValue) {
  // The list runs to the pinned year: 2012 to 2026 are 15 years, and "All" makes 16 entries.
  qmtest::PinnedClock clock(2026, 6, 15);
  // The trade years are shared by the whole program. The destructor resets them also when a failed
  // ASSERT leaves the test early.
  struct Forget {
    ~Forget() {
      SetFirstTradeYear(0);
      SetLastTradeYear(0);
    }
  } forget;
  SetFirstTradeYear(2012);
  qmtest::FakeChooser year;
  EXPECT_TRUE(FillYearChooser(year));
  ASSERT_EQ(year.GetCount(), 16);
  EXPECT_EQ(YearAtEntry(year, 1), 2012);
  EXPECT_EQ(YearAtEntry(year, 0), 0);
  year.SetCurSel(EntryOfYear(year, 2015));
  EXPECT_EQ(YearAtEntry(year, year.GetCurSel()), 2015);
  // Nothing moved since the last fill, so the list is not rebuilt and the choice stays at entry 4,
  // where 2015 stands when entry 1 is 2012.
  EXPECT_FALSE(FillYearChooser(year));
  EXPECT_EQ(year.GetCurSel(), 4) << "an unchanged list keeps its choice";

  // Two earlier years make 18 entries and shift 2015 from entry 4 to entry 6. This is why a choice
  // is carried over by its year and not by its index.
  SetFirstTradeYear(2010);
  EXPECT_TRUE(FillYearChooser(year));
  EXPECT_EQ(year.GetCount(), 18);
  EXPECT_EQ(YearAtEntry(year, EntryOfYear(year, 2015)), 2015);
  // A year that is not listed leads to entry 0, "All". The 10 would be a valid index here, so it
  // shows that the argument is taken as a year.
  for (int lacking : {2009, 2027, 10, 0}) EXPECT_EQ(EntryOfYear(year, lacking), 0) << lacking;
}
