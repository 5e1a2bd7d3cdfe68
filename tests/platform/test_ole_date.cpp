/*
 * Checks platform::COleDateTime, which keeps a moment as a count of days in m_dt together with a
 * status telling whether it is valid. The tests go from that number to calendar fields and back,
 * then through arithmetic, comparison, parsing and formatting. ExpectFields carries most field
 * checks, and wrong input is expected to leave an invalid status rather than a date moved to a
 * nearby day. Tests that depend on local time set the zone themselves or ask for the current year.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/OleDateTime.h"
#include "tests/support/TestHelpers.h"

using platform::COleDateTime;
using qmtest::ScopedTz;

namespace {

struct Fields {
  int year, month, day, hour, minute, second;
};

// The fatal status check leaves only this helper, not the calling test; it spares six more
// failures for a date that is invalid anyway.
void ExpectFields(const COleDateTime& d, const Fields& f) {
  ASSERT_EQ(d.GetStatus(), COleDateTime::valid);
  EXPECT_EQ(d.GetYear(), f.year);
  EXPECT_EQ(d.GetMonth(), f.month);
  EXPECT_EQ(d.GetDay(), f.day);
  EXPECT_EQ(d.GetHour(), f.hour);
  EXPECT_EQ(d.GetMinute(), f.minute);
  EXPECT_EQ(d.GetSecond(), f.second);
}

// Local time, where tm_year counts from 1900. Used for the year that a parsed text leaves out.
int CurrentYear() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace

TEST(OleDateTime, DefaultIsTheValidBaseDay) {
  COleDateTime d;
  EXPECT_EQ(d.m_dt, 0.0);
  ExpectFields(d, {1899, 12, 30, 0, 0, 0});
}

TEST(OleDateTime, DayCountsOfKnownDates) {
  // 1899-12-30 is day 0 and 12-31 is day 1, which makes the first of January day 2.
  EXPECT_EQ(platform::DaysFromOleBase(1900, 1, 1), 2);
  EXPECT_EQ(platform::DaysFromOleBase(2009, 1, 5), 39818);
  COleDateTime d(2009, 1, 5, 18, 0, 0);
  // 18 hours are 18/24 of a day, hence the .75.
  EXPECT_DOUBLE_EQ(d.m_dt, 39818.75);
  ExpectFields(COleDateTime(39818.75), {2009, 1, 5, 18, 0, 0});
}

TEST(OleDateTime, BeforeTheBaseDayTheTimeCountsForward) {
  // -1.25 is 1899-12-29 06:00, -1.75 is 18:00 of the same day.
  COleDateTime morning(1899, 12, 29, 6, 0, 0);
  EXPECT_DOUBLE_EQ(morning.m_dt, -1.25);
  ExpectFields(COleDateTime(-1.75), {1899, 12, 29, 18, 0, 0});
  // The later time has the smaller number here, so comparing m_dt directly would give the wrong
  // order.
  EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.75));
  // From 06:00 to 18:00 is half a day, although the raw numbers differ by -0.5.
  EXPECT_DOUBLE_EQ(COleDateTime(-1.75) - COleDateTime(-1.25), 0.5);

  COleDateTime base;
  // Going back 18 hours from midnight reaches 06:00 of the day before, stored as -1.25. Plain
  // addition would give -0.75, which reads as 18:00 of the base day.
  base.AddDays(-0.75);
  EXPECT_DOUBLE_EQ(base.m_dt, -1.25);
  // 36 hours on from 12-29 06:00 is 12-30 18:00, across the change of sign.
  base.AddDays(1.5);
  ExpectFields(base, {1899, 12, 30, 18, 0, 0});
}

TEST(OleDateTime, FieldsRoundToTheNearestSecond) {
  // 86399.6 seconds round up to 86400, and the carry must reach the day as well: the 5th becomes
  // the 6th at midnight.
  double justBeforeMidnight = 39818.0 + 86399.6 / 86400.0;
  ExpectFields(COleDateTime(justBeforeMidnight), {2009, 1, 6, 0, 0, 0});
  // The added 1e-9 of a day is under a tenth of a millisecond, the size of error that fractions of
  // a day can bring.
  double halfPastNine = 39818.0 + (9 * 3600 + 30 * 60) / 86400.0 + 1e-9;
  ExpectFields(COleDateTime(halfPastNine), {2009, 1, 5, 9, 30, 0});
}

TEST(OleDateTime, RangeLimitsAndInvalidFields) {
  ExpectFields(COleDateTime(100, 1, 1, 0, 0, 0), {100, 1, 1, 0, 0, 0});
  ExpectFields(COleDateTime(9999, 12, 31, 23, 59, 59), {9999, 12, 31, 23, 59, 59});
  ExpectFields(COleDateTime(2008, 2, 29, 0, 0, 0), {2008, 2, 29, 0, 0, 0});

  struct Case {
    int y, mo, d, h, mi, s;
  };
  // Each case but the last breaks one limit by the smallest step, such as year 99, month 13 or
  // second 60. Values out of range are refused, not carried over: 24:00 does not become the next
  // day.
  for (const Case& c : {Case{99, 12, 31, 0, 0, 0}, Case{10000, 1, 1, 0, 0, 0}, Case{2009, 2, 29, 0, 0, 0},
                        Case{2009, 13, 1, 0, 0, 0}, Case{2009, 0, 1, 0, 0, 0}, Case{2009, 1, 0, 0, 0, 0},
                        Case{2009, 1, 1, 24, 0, 0}, Case{2009, 1, 1, 0, 60, 0}, Case{2009, 1, 1, 0, 0, 60},
                        Case{0, 0, 0, 0, 0, 0}}) {
    COleDateTime d;
    EXPECT_EQ(d.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), 1) << c.y << "-" << c.mo << "-" << c.d;
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(d.GetYear(), -1);
    EXPECT_EQ(d.GetSecond(), -1);
  }
  // Day 2958465 is 9999-12-31 and day -657434 is 0100-01-01; these two numbers lie beyond them.
  EXPECT_EQ(COleDateTime(3e6).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(COleDateTime(-7e5).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, InvalidValuesCompareFalse) {
  COleDateTime valid(2009, 1, 5, 0, 0, 0);
  COleDateTime bad(2009, 2, 30, 0, 0, 0);
  // With an invalid side both orders are false, so "not less" does not mean "greater or equal".
  EXPECT_FALSE(bad < valid);
  EXPECT_FALSE(valid < bad);
  EXPECT_FALSE(bad <= valid);
  EXPECT_FALSE(bad == valid);
  // A difference of 0 can therefore also mean an invalid operand; the status tells which.
  EXPECT_EQ(valid - bad, 0.0);
  EXPECT_TRUE(COleDateTime(2009, 1, 5, 0, 0, 0) == valid);
  EXPECT_TRUE(valid <= valid);
}

TEST(OleDateTime, TimeCountsInLocalTime) {
  ScopedTz tz("UTC0");
  ExpectFields(COleDateTime::FromTimeCount(0), {1970, 1, 1, 0, 0, 0});
  // This count exceeds 2147483647, so it would not fit in 32 signed bits.
  ExpectFields(COleDateTime::FromTimeCount(4102444800LL), {2100, 1, 1, 0, 0, 0});
  // In a POSIX zone text the sign is reversed: -2 means two hours east of UTC, so count 0 falls at
  // 02:00.
  ScopedTz east("XST-2");
  ExpectFields(COleDateTime::FromTimeCount(0), {1970, 1, 1, 2, 0, 0});
}

TEST(OleDateTime, WeekdayAndDayOfYear) {
  COleDateTime d(2009, 1, 5, 0, 0, 0);  // a Monday
  // Days count from Sunday as 1, so Monday is 2 and Saturday 7.
  EXPECT_EQ(d.GetDayOfWeek(), 2);
  EXPECT_EQ(d.GetDayOfYear(), 5);
  EXPECT_EQ(COleDateTime(2008, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
  EXPECT_EQ(COleDateTime(1899, 12, 30, 0, 0, 0).GetDayOfWeek(), 7);  // a Saturday
}

TEST(OleDateTime, ParsesUsEnglishDateTexts) {
  struct Case {
    const char* text;
    Fields expected;
  };
  // Numbers are read month first, unless the first cannot be a month, as in 13/5/2009, or is a
  // four-digit year. Short years fall in either century: 09 gives 2009 and 75 gives 1975. A time
  // alone lands on the base day, a month and year alone on the 1st, and 12:15 am is hour 0.
  const Case cases[] = {
      {"1/5/2009", {2009, 1, 5, 0, 0, 0}},
      {"01/05/2009 09:03:07", {2009, 1, 5, 9, 3, 7}},
      {"01/01/1900", {1900, 1, 1, 0, 0, 0}},
      {"12/31/1995", {1995, 12, 31, 0, 0, 0}},
      {"1-5-2009", {2009, 1, 5, 0, 0, 0}},
      {"2009-01-05 10:20:30", {2009, 1, 5, 10, 20, 30}},
      {"January 5, 2009", {2009, 1, 5, 0, 0, 0}},
      {"5 Jan 2009 10:20", {2009, 1, 5, 10, 20, 0}},
      {"Monday, January 05, 2009", {2009, 1, 5, 0, 0, 0}},
      {"1/5/2009 9:03 PM", {2009, 1, 5, 21, 3, 0}},
      {"1/5/2009 12:15 am", {2009, 1, 5, 0, 15, 0}},
      {"1/5/2009 12:15 PM", {2009, 1, 5, 12, 15, 0}},
      {"1/5/09", {2009, 1, 5, 0, 0, 0}},
      {"1/5/75", {1975, 1, 5, 0, 0, 0}},
      {"13/5/2009", {2009, 5, 13, 0, 0, 0}},
      {"  3/4/2009  ", {2009, 3, 4, 0, 0, 0}},
      {"10:20:30", {1899, 12, 30, 10, 20, 30}},
      {"9:03 AM", {1899, 12, 30, 9, 3, 0}},
      {"Jan 2009", {2009, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    COleDateTime d;
    EXPECT_TRUE(d.ParseDateTime(c.text));
    ExpectFields(d, c.expected);
  }
}

TEST(OleDateTime, ParseWithoutYearTakesTheCurrentOne) {
  COleDateTime d;
  ASSERT_TRUE(d.ParseDateTime("3/4"));
  ExpectFields(d, {CurrentYear(), 3, 4, 0, 0, 0});
}

TEST(OleDateTime, ParseRejectsWhatIsNoDate) {
  // Among them are a 24-hour value with PM, a lone number, an hour without minutes, and text left
  // over after a good date.
  for (const char* text : {"", "   ", "abc", "2/30/2009", "1/5/2009 25:00", "1/5/2009 13:00 PM", "12", "1/2/3/4",
                           "1/5/2009 10:20 xyz", "5 AM", "#1/5/2009", "10000-01-01"}) {
    SCOPED_TRACE(text);
    // Starts out valid, so the checks show that a failed parse replaces the old date instead of
    // leaving it.
    COleDateTime d(2009, 1, 5, 0, 0, 0);
    EXPECT_FALSE(d.ParseDateTime(text));
    EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(d.m_dt, 0.0);
  }
}

TEST(OleDateTime, ParseFlagsKeepOnePart) {
  COleDateTime d;
  ASSERT_TRUE(d.ParseDateTime("1/5/2009 10:20:30", COleDateTime::kDateOnly));
  ExpectFields(d, {2009, 1, 5, 0, 0, 0});
  // The date in the text is dropped and the base day takes its place; nothing stays from the parse
  // before.
  ASSERT_TRUE(d.ParseDateTime("1/5/2009 10:20:30", COleDateTime::kTimeOnly));
  ExpectFields(d, {1899, 12, 30, 10, 20, 30});
}

TEST(OleDateTime, DefaultFormat) {
  // The default form leaves out a midnight time and leaves out the base day as a date. When both
  // apply, the time is written, so a valid value never gives an empty text.
  EXPECT_EQ(COleDateTime(2009, 1, 5, 9, 3, 7).Format(), "1/5/2009 9:03:07 AM");
  EXPECT_EQ(COleDateTime(2009, 1, 5, 0, 0, 0).Format(), "1/5/2009");
  EXPECT_EQ(COleDateTime(2009, 12, 25, 23, 0, 0).Format(), "12/25/2009 11:00:00 PM");
  EXPECT_EQ(COleDateTime(1899, 12, 30, 12, 30, 0).Format(), "12:30:00 PM");
  EXPECT_EQ(COleDateTime().Format(), "12:00:00 AM");
  EXPECT_EQ(COleDateTime(2009, 1, 5, 9, 3, 7).Format(COleDateTime::kDateOnly), "1/5/2009");
  EXPECT_EQ(COleDateTime(2009, 1, 5, 9, 3, 7).Format(COleDateTime::kTimeOnly), "9:03:07 AM");
  EXPECT_EQ(COleDateTime(2009, 2, 30, 0, 0, 0).Format(), "");
}

TEST(OleDateTime, FormatPatterns) {
  COleDateTime d(2009, 1, 5, 21, 3, 7);
  struct Case {
    const char* pattern;
    const char* expected;
  };
  // The # flag drops leading zeros, %% gives one percent sign, and an unknown code such as %Q
  // stays as written.
  const Case cases[] = {
      {"%B %d, %Y", "January 05, 2009"},
      {"%#m/%#d/%Y", "1/5/2009"},
      {"%m/%d/%y %H:%M:%S", "01/05/09 21:03:07"},
      {"%a %A %b", "Mon Monday Jan"},
      {"%I %p %j", "09 PM 005"},
      {"%c", "01/05/09 21:03:07"},
      {"%x|%X", "01/05/09|21:03:07"},
      {"100%% %Q", "100% %Q"},
  };
  for (const Case& c : cases) EXPECT_EQ(d.Format(std::string(c.pattern)), c.expected) << c.pattern;
  EXPECT_EQ(COleDateTime(2009, 2, 30, 0, 0, 0).Format(std::string("%B")), "");
}

TEST(OleDateTime, ParseReadsBackWhatFormatWrites) {
  // The hour is past noon and the day past 12, so a lost PM or a swapped day and month would show.
  COleDateTime original(2031, 7, 14, 16, 45, 12);
  COleDateTime back;
  ASSERT_TRUE(back.ParseDateTime(original.Format()));
  EXPECT_TRUE(back == original);
  ASSERT_TRUE(back.ParseDateTime(original.Format(std::string("%m/%d/%Y %H:%M:%S"))));
  EXPECT_TRUE(back == original);
}
