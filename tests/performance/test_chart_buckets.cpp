// The periods of the bar charts and the axis labels of the market-timing
// chart: which walk a range gets, the labels and sums of every walk, and the
// day each market-timing label names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "performance/ChartBuckets.h"

namespace {

using chart::DatedAmounts;
using platform::COleDateTime;

using Labels = std::vector<std::string>;
using Sums = std::vector<double>;

// The time defaults to midnight, so a range meant to take in its whole last day must pass 23:59:59
// for its end.
COleDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return COleDateTime(year, month, day, hour, minute, second);
}

Labels Repeat(std::size_t count, const std::string& text) { return Labels(count, text); }

// One call of BuildPeriodBuckets with the labels and sums it must give. periodValue is varied with
// RangeTypeCalendarPeriod; the rows of other range types pass 0.
struct BucketCase {
  const char* name;
  int rangeType;
  int periodValue;
  COleDateTime from, to;
  DatedAmounts amounts;
  Labels labels;
  Sums sums;  // empty: every sum 0
};

TEST(ChartBuckets, EveryRangeGetsItsPeriodsLabelsAndSums) {
  // The span picks the walk for plain from and to dates, and a wide bucket can run past the range:
  // 1983 to 2007 ends with "2003-2013". A boundary year counts in the bucket it closes, so July
  // 1993 joins 1985 in "1983-1993" (10 + 1 = 11) and January 2003 stays in "1993-2003". The 1900
  // to 2100 range is narrowed to the years that hold amounts: 2009 and 2011 give three year
  // buckets with 2010 at 0, while amounts in 2009 alone give that year's twelve months.
  const std::vector<BucketCase> cases = {
      {"91 days from and to dates: months",
       RangeTypeCalendar, 0, At(2008, 3, 1), At(2008, 5, 31, 23, 59, 59),
       {{At(2008, 3, 4, 10), 5.0}, {At(2008, 3, 31, 23, 59, 59), 1.0}, {At(2008, 5, 2), -2.0}},
       {"Mar", "Apr", "May"}, {6.0, 0.0, -2.0}},
      {"8 years: one bucket a year",
       RangeTypeCalendar, 0, At(2000, 1, 1), At(2007, 12, 31, 23, 59, 59),
       {{At(2003, 6, 1), 7.0}},
       {"2000", "2001", "2002", "2003", "2004", "2005", "2006", "2007"},
       {0, 0, 0, 7.0, 0, 0, 0, 0}},
      {"25 years: ten-year buckets, the boundary year in the earlier one",
       RangeTypeCalendar, 0, At(1983, 1, 1), At(2007, 12, 31, 23, 59, 59),
       {{At(1985, 1, 1), 1.0}, {At(1993, 7, 1), 10.0}, {At(2003, 1, 1), 100.0}, {At(2004, 1, 1), 1000.0}},
       {"1983-1993", "1993-2003", "2003-2013"}, {11.0, 100.0, 1000.0}},
      {"over 37000 days: twenty-year buckets",
       RangeTypeCalendar, 0, At(1900, 1, 1), At(2005, 12, 31, 23, 59, 59), {},
       {"1900-1920", "1920-1940", "1940-1960", "1960-1980", "1980-2000", "2000-2020"}, {}},
      {"a week of from and to dates: weekday names",
       RangeTypeCalendar, 0, At(2008, 3, 2), At(2008, 3, 8, 23, 59, 59),
       {{At(2008, 3, 3, 9), 2.0}, {At(2008, 3, 3, 15), 3.0}},
       {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}, {0, 5.0, 0, 0, 0, 0, 0}},
      {"one day of from and to dates: one day bucket",
       RangeTypeCalendar, 0, At(2008, 3, 2), At(2008, 3, 2, 23, 59, 59),
       {{At(2008, 3, 2, 12), 4.0}}, {"2"}, {4.0}},
      {"tax period of a year: months",
       RangeTypeTaxPeriod, 0, At(2009, 1, 1), At(2009, 3, 31, 23, 59, 59), {},
       {"Jan", "Feb", "Mar"}, {}},
      {"tax period over all years: ten-year buckets",
       RangeTypeTaxPeriod, 0, At(1980, 1, 1), At(2010, 12, 31, 23, 59, 59), {},
       {"1980-1990", "1990-2000", "2000-2010", "2010-2020"}, {}},
      {"all years with amounts in three of them: a bucket a year from the first",
       RangeTypeTaxPeriod, 0, At(1900, 1, 1), At(2100, 12, 31, 23, 59, 59),
       {{At(2009, 3, 1), 5.0}, {At(2011, 7, 1), -2.0}},
       {"2009", "2010", "2011"}, {5.0, 0.0, -2.0}},
      {"all years with amounts in one: its months",
       RangeTypeTaxPeriod, 0, At(1900, 1, 1), At(2100, 12, 31, 23, 59, 59),
       {{At(2009, 3, 1), 5.0}, {At(2009, 11, 30), 1.0}},
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
       {0, 0, 5.0, 0, 0, 0, 0, 0, 0, 0, 1.0, 0}},
      {"from date and 1 week from Sunday",
       RangeTypeCalendarPeriod, PeriodValueWeek, At(2008, 3, 2), At(2008, 3, 8, 23, 59, 59), {},
       {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}, {}},
      {"from date and 1 quarter: months",
       RangeTypeCalendarPeriod, PeriodValueQuarter, At(2008, 1, 15), At(2008, 4, 14, 23, 59, 59), {},
       {"Jan", "Feb", "Mar", "Apr"}, {}},
      {"from date and 1 year: months",
       RangeTypeCalendarPeriod, PeriodValueYear, At(2008, 1, 1), At(2008, 12, 31, 23, 59, 59), {},
       {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}, {}},
      {"an unknown period value builds nothing",
       RangeTypeCalendarPeriod, 7, At(2008, 1, 1), At(2008, 12, 31), {}, {}, {}},
      {"an unknown range type builds nothing", 5, 0, At(2008, 1, 1), At(2008, 12, 31), {}, {}, {}},
      {"a to date that is no date builds nothing",
       RangeTypeCalendar, 0, At(2008, 1, 1), COleDateTime(1e9), {}, {}, {}},
  };
  for (const BucketCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh vectors for every case, because the bucket walks append to what they are given.
    Labels labels;
    Sums sums;
    chart::BuildPeriodBuckets(c.rangeType, c.periodValue, c.from, c.to, c.amounts, labels, sums);
    EXPECT_EQ(labels, c.labels);
    // An empty sums field stands for one zero per label. For the cases that build nothing there
    // are no labels either, so this also demands that no sum was added.
    const Sums expected = c.sums.empty() ? Sums(c.labels.size(), 0.0) : c.sums;
    EXPECT_EQ(sums, expected);
  }
}

// Hour h from 1 to 23 sits at index h - 1, and hour 0 goes to the end at index 23. The labels
// therefore count 11 + 1 + 11 + 1 = 24.
TEST(ChartBuckets, ADayGivesTwentyFourHoursWithMidnightLast) {
  Labels expected;
  for (int hour = 1; hour <= 11; ++hour) expected.push_back(std::to_string(hour) + "am");
  expected.push_back("12pm");
  for (int hour = 1; hour <= 11; ++hour) expected.push_back(std::to_string(hour) + "pm");
  expected.push_back("12am");

  // The amounts at 12:05 and 12:59:59 share the noon bucket, 2 + 3 = 5. The one at 00:30 is the
  // earliest of the day but must come out in the last bucket, not the first.
  const DatedAmounts amounts = {{At(2008, 3, 2, 0, 30), 8.0}, {At(2008, 3, 2, 12, 5), 2.0},
                                {At(2008, 3, 2, 12, 59, 59), 3.0}, {At(2008, 3, 2, 23, 1), 4.0}};
  Labels labels;
  Sums sums;
  chart::BuildPeriodBuckets(RangeTypeCalendarPeriod, PeriodValueDay, At(2008, 3, 2), At(2008, 3, 2, 23, 59, 59),
                            amounts, labels, sums);
  EXPECT_EQ(labels, expected);
  // Stops the test here on a wrong size, since the fixed indexes below would read outside the
  // vector.
  ASSERT_EQ(sums.size(), 24u);
  EXPECT_EQ(sums[11], 5.0);   // noon
  EXPECT_EQ(sums[22], 4.0);   // 11pm
  EXPECT_EQ(sums[23], 8.0);   // midnight, appended last
  EXPECT_EQ(sums[0], 0.0);

  // Begun at 10:00 the walk still ends with midnight, at 0.
  labels.clear();
  sums.clear();
  // Hours 10 to 23 give 14 buckets and the appended midnight makes 15, although the range starts
  // after midnight has passed.
  chart::BucketByHour(At(2008, 3, 2, 10), At(2008, 3, 2, 23, 59, 59), {}, labels, sums);
  EXPECT_EQ(labels.front(), "10am");
  EXPECT_EQ(labels.size(), 15u);
  EXPECT_EQ(labels.back(), "12am");
  EXPECT_EQ(sums.back(), 0.0);
}

// The sums keep one bucket a day whether or not the day is labelled; thinning the labels must not
// shift them. The 31 days of March get blank text on odd days, while a range of ten days names
// each one.
TEST(ChartBuckets, AMonthOfDaysLabelsEverySecondDayAndShortRangesEveryDay) {
  Labels labels;
  Sums sums;
  chart::BuildPeriodBuckets(RangeTypeCalendarPeriod, PeriodValueMonth, At(2008, 3, 1), At(2008, 3, 31, 23, 59, 59),
                            {{At(2008, 3, 10, 9), 1.5}}, labels, sums);
  ASSERT_EQ(labels.size(), 31u);
  // Index i is day i + 1, so i = 1 reads "2", i = 29 reads "30", and the 31st at i = 30 stays
  // blank.
  for (std::size_t i = 0; i < labels.size(); ++i)
    EXPECT_EQ(labels[i], i % 2 == 1 ? std::to_string(i + 1) : "") << i;
  EXPECT_EQ(sums[9], 1.5);

  // Without clearing, the ten labels would land behind the 31 of the month before.
  labels.clear();
  sums.clear();
  chart::BucketByDay(At(2008, 3, 1), At(2008, 3, 10, 23, 59, 59), {}, labels, sums);
  EXPECT_EQ(labels, (Labels{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_EQ(sums, Sums(10, 0.0));
}

// The amount of February 2009 must be added to the new bucket for 2009, at index 2. A walk that
// indexed its buckets from the start of the vector would change the 9.0 already there.
TEST(ChartBuckets, LabelsAndSumsAreAppendedToWhatIsThere) {
  Labels labels = {"x"};
  Sums sums = {9.0};
  chart::BucketByYear(At(2008, 1, 1), At(2009, 12, 31), {{At(2009, 2, 2), 1.0}}, labels, sums);
  EXPECT_EQ(labels, (Labels{"x", "2008", "2009"}));
  EXPECT_EQ(sums, (Sums{9.0, 0.0, 1.0}));
}

// An amount dated before the range is not counted and does not keep the
// amounts after it from their buckets.
TEST(ChartBuckets, AnAmountBeforeTheRangeHoldsNothingBack) {
  // One amount lies before March and one after May, and both are left out: 100 and 50 appear in no
  // bucket. A walk that waited at the February amount would leave March and April at 0.
  const DatedAmounts amounts = {{At(2008, 2, 28), 100.0}, {At(2008, 3, 2, 9), 1.0}, {At(2008, 4, 9), 2.0},
                                {At(2008, 6, 1), 50.0}};
  Labels labels;
  Sums sums;
  chart::BucketByMonth(At(2008, 3, 1), At(2008, 5, 31, 23, 59, 59), amounts, labels, sums);
  EXPECT_EQ(labels, (Labels{"Mar", "Apr", "May"}));
  EXPECT_EQ(sums, (Sums{1.0, 2.0, 0.0}));
  labels.clear();
  sums.clear();
  // The same rule for hours: 08:00 is before the 20:00 start and is dropped, and 21:30 still
  // reaches "9pm" at index 1.
  chart::BucketByHour(At(2008, 3, 2, 20), At(2008, 3, 2, 23, 59, 59),
                      {{At(2008, 3, 2, 8), 100.0}, {At(2008, 3, 2, 21, 30), 3.0}}, labels, sums);
  EXPECT_EQ(labels, (Labels{"8pm", "9pm", "10pm", "11pm", "12am"}));
  EXPECT_EQ(sums, (Sums{0.0, 3.0, 0.0, 0.0, 0.0}));
}

// March 1 to the last second of May 31 is a second short of 92 days and is cut to 91. A reversed
// range gives a negative count, and an end that is no date gives 0.
TEST(ChartBuckets, SpansAreRoundedToTheSecondThenCutToDays) {
  EXPECT_EQ(chart::SpanDays(At(2008, 3, 1), At(2008, 5, 31, 23, 59, 59)), 91);
  EXPECT_EQ(chart::SpanDays(At(2008, 3, 1), At(2008, 3, 8)), 7);
  EXPECT_EQ(chart::SpanDays(At(2008, 3, 8), At(2008, 3, 1)), -7);
  EXPECT_EQ(chart::SpanDays(At(2008, 3, 1), COleDateTime(1e9)), 0);
  // Half a second short of a day counts as the day.
  COleDateTime almost = At(2008, 3, 2);
  // m_dt counts in days, so this takes off 0.4 seconds. The span rounds up to a full 86400 seconds
  // before the cut; cutting first would give 0 days.
  almost.m_dt -= 0.4 / 86400.0;
  EXPECT_EQ(chart::SpanDays(At(2008, 3, 1), almost), 1);
}

// Sixty days from first to last make 61 points, as both ends have one. The unnamed points hold a
// single space here, not the empty string the longer spans use.
TEST(MarketTimingLabels, SixtyDaysNameEveryFifthDay) {
  Labels labels;
  chart::BuildMarketTimingLabels(labels, 61, At(2008, 3, 1), At(2008, 4, 30));
  ASSERT_EQ(labels.size(), 61u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Label i must name the day from + i, also across the month's end: i = 30 is "31" and i = 35
    // is "5" for April 5.
    COleDateTime day = At(2008, 3, 1);
    day.AddDays(static_cast<double>(i));
    EXPECT_EQ(labels[i], i % 5 == 0 ? std::to_string(day.GetDay()) : " ") << i;
  }
}

// The first point is named although March 15 does not begin a month, so the axis has a name at its
// left end. October 1 is point 200, the last one, and still gets its name.
TEST(MarketTimingLabels, TwoHundredDaysNameEachMonthOnceAtItsFirstDay) {
  Labels labels;
  chart::BuildMarketTimingLabels(labels, 201, At(2008, 3, 15), At(2008, 10, 1));
  ASSERT_EQ(labels.size(), 201u);
  Labels named;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].empty()) continue;
    COleDateTime day = At(2008, 3, 15);
    day.AddDays(static_cast<double>(i));
    named.push_back(labels[i]);
    EXPECT_TRUE(i == 0 || day.GetDay() == 1) << i << " " << labels[i];
  }
  EXPECT_EQ(named, (Labels{"Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct"}));
}

TEST(MarketTimingLabels, UnitsFollowTheSpan) {
  struct Case {
    const char* name;
    COleDateTime from, to;
    // The number of labels follows this count and not the dates: ten days with a count of 4 stop
    // at "31". In the three-year case the four points are December 30 and 31, 2005, and January 1
    // and 2, 2006, so the new year is named at index 2.
    std::size_t count;
    Labels expected;
  };
  const Case cases[] = {
      {"a week: weekdays", At(2008, 3, 2), At(2008, 3, 8), 7, {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}},
      {"ten days: day numbers", At(2008, 3, 28), At(2008, 4, 6), 4, {"28", "29", "30", "31"}},
      {"three years: each year once", At(2005, 12, 30), At(2008, 12, 31), 4, {"2005", "", "2006", ""}},
      {"no prices: no labels", At(2008, 3, 2), At(2008, 5, 8), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Labels labels = {"old", "old"};  // replaced whole
    chart::BuildMarketTimingLabels(labels, c.count, c.from, c.to);
    EXPECT_EQ(labels, c.expected);
  }
}

}  // namespace
