/*
 * Checks date-times packed into one signed 64-bit number: building them from fields, text, time
 * counts and date objects, doing calendar arithmetic and zone shifts on them, and deriving report
 * periods from them. Most tests are tables whose rows are run through one call and compared with a
 * value built by MakePacked. Zone tests call Bias before each shift, because the result depends on
 * that shared setting. Tests that use the running clock read it before and after the call under
 * test and check that the result lies between the two readings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakePacked;
using qmtest::ScopedTz;
using qmtest::ShowPacked;

namespace {

// Pins the standard time-zone bias for one test.
class ZoneTest : public qmtest::PinnedBiasTest {};

}  // namespace

// The year takes the top 16 bits, then month, day, hour, minute and second take 8 bits each, and
// the lowest byte is left over. So 2009 is 07D9, followed by 01 05 09 03 07 and 00. This order is
// what lets plain number comparison sort dates.
TEST(HDateTime, PacksFieldsFromTheMostSignificantEnd) {
  HDateTime t;
  t.Set(2009, 1, 5, 9, 3, 7);
  EXPECT_EQ(static_cast<unsigned long long>(t.GetValue()), 0x07D9010509030700ULL);
  EXPECT_EQ(t.GetYear(), 2009);
  EXPECT_EQ(t.GetMonth(), 1);
  EXPECT_EQ(t.GetDay(), 5);
  EXPECT_EQ(t.GetHour(), 9);
  EXPECT_EQ(t.GetMinute(), 3);
  EXPECT_EQ(t.GetSecond(), 7);
  EXPECT_EQ(t.GetHigh(), 0x07D90105u);
  EXPECT_EQ(t.GetLow(), 0x09030700u);

  HDateTime halves;
  // SetValue takes the low half first and the high half second. Swapping them would put the time
  // of day where the date belongs.
  halves.SetValue(0x09030700u, 0x07D90105u);
  EXPECT_EQ(halves, t);
  EXPECT_EQ(HDateTime(2009, 1, 5, 9, 3, 7), t);
  // Without time arguments the constructor gives midnight, and without any arguments it gives 0,
  // the value used for "no date".
  EXPECT_EQ(HDateTime(2009, 1, 5).GetValue(), MakePacked(2009, 1, 5));
  EXPECT_EQ(HDateTime().GetValue(), 0);
}

TEST(HDateTime, SetTruncatesFieldsAndKeepsTheReservedByte) {
  HDateTime t;
  // Only the lowest byte is filled here, so the check below can tell whether Set overwrites it.
  t.SetValue(0xABu, 0);
  // Each field is masked to its width and does not carry into its neighbour: 70000 becomes 4464 in
  // 16 bits, and 300 becomes 44 in 8 bits.
  t.Set(70000, 300, 2, 3, 4, 5);
  EXPECT_EQ(t.GetYear(), 70000 & 0xFFFF);
  EXPECT_EQ(t.GetMonth(), 300 & 0xFF);
  EXPECT_EQ(t.GetLow() & 0xFFu, 0xABu);
  // 30 February is stored as it is.
  t.Set(2009, 2, 30, 0, 0, 0);
  EXPECT_EQ(t.GetDay(), 30);
}

TEST(HDateTime, ParseTexts) {
  struct Case {
    const char* text;
    PackedTime expected;
  };
  // A text with separators is read as a date, month first with slashes and year first with dashes.
  // The time is taken only when it has at least hours and minutes, so "3/4/2009 10" stays at
  // midnight. A text that is just a number is taken as an already packed value, but only from 100
  // up: "100" gives 100, while "12" and "99" give 0. A missing year is stored as 0.
  const Case cases[] = {
      {"3/4/2009", MakePacked(2009, 3, 4)},
      {"03/04/2009 10:20:30", MakePacked(2009, 3, 4, 10, 20, 30)},
      {"2009-03-04 10:20:30", MakePacked(2009, 3, 4, 10, 20, 30)},
      {"2009-03-04", MakePacked(2009, 3, 4)},
      {"2/30/2009", MakePacked(2009, 2, 30)},
      {"3/4", MakePacked(0, 3, 4)},
      {"3/4/2009 10", MakePacked(2009, 3, 4)},
      {"12", 0},
      {"99", 0},
      {"+50", 0},
      {"", 0},
      {"abc", 0},
      {"x/y/z", 0},
      {"--", 0},
      {"  100", 100},
      {"0x07D9", 0},
      {"3/4/2009 10:20:30", MakePacked(2009, 3, 4, 10, 20, 30)},
      {"3/4/2009 10:20", MakePacked(2009, 3, 4, 10, 20, 0)},
      {"100", 100},
      {"/", 0},
      // Fields out of range are stored as they are, cut to their widths.
      {"13/45/2009", MakePacked(2009, 13, 45)},
      {"1/1/70000", MakePacked(70000 & 0xFFFF, 1, 1)},
      {"1/300/2009", MakePacked(2009, 1, 300 & 0xFF)},
      // Numbers at the ends of the 64-bit range are still cut to their widths;
      // one digit more refuses the whole date.
      {"1/1/9223372036854775807", MakePacked(0xFFFF, 1, 1)},
      {"1/1/-9223372036854775808", MakePacked(0, 1, 1)},
      {"1/1/9223372036854775808", 0},
      {"1/1/-9223372036854775809", 0},
      {"9999999999999999999/4/2009", 0},
      {"2009-03-04 10:20:99999999999999999999", 0},
      {"3/4/2009 10:20:30 99999999999999999999", MakePacked(2009, 3, 4, 10, 20, 30)},
  };
  for (const Case& c : cases) EXPECT_EQ(HDateTime(std::string(c.text)).GetValue(), c.expected) << c.text;

  // An over-long number in any field position of either form gives "no date",
  // never a date read in part.
  const std::string longNumbers[] = {"9999999999999999999", "-9999999999999999999", "12345678901234567890",
                                     "1234567890123456789012345678901234567890"};
  // Each piece carries its own leading separator, so joining the first three pieces gives a date
  // and joining all six gives a date with a time.
  const char* const forms[][6] = {{"3", "/4", "/2009", " 10", ":20", ":30"},
                                  {"2009", "-03", "-04", " 10", ":20", ":30"}};
  for (const auto& form : forms) {
    for (int field = 0; field < 6; ++field) {
      for (const std::string& number : longNumbers) {
        for (int fieldCount : {3, 6}) {
          // The three-piece text has no time, so there is no hour, minute or second to replace.
          if (field >= fieldCount) continue;
          std::string text;
          for (int i = 0; i < fieldCount; ++i) {
            std::string part = form[i];
            // Keeps what stands before the digits and swaps the digits for the long number: "/4"
            // becomes "/9999999999999999999". A negative number after a dash gives two dashes in a
            // row, which must also end as no date.
            if (i == field) part = part.substr(0, part.find_first_of("0123456789")) + number;
            text += part;
          }
          EXPECT_EQ(HDateTime(text).GetValue(), 0) << text;
        }
      }
    }
  }

  // The decimal text of a packed value must read back as the same value, so dates stored as plain
  // numbers survive the round trip.
  for (PackedTime packed : {MakePacked(2009, 3, 4, 10, 20, 30), MakePacked(2009, 1, 5, 9, 3, 7)})
    EXPECT_EQ(HDateTime(std::to_string(packed)).GetValue(), packed);
  // A plain number too large for 64 bits stops at the largest value, unlike a date field, where an
  // over-long number refuses the whole text.
  EXPECT_EQ(HDateTime("9223372036854775807999").GetValue(), LLONG_MAX);
}

TEST(HDateTime, OrderIsChronological) {
  // The invalid marker has its top bit set, so as a signed number it is negative and sorts before
  // 0, which in turn sorts before any real date. Comparing as unsigned would put it last instead.
  HDateTime invalid(kInvalidPackedTime), none, early(MakePacked(1900, 1, 1)),
      late(MakePacked(2009, 12, 31, 23, 59, 59));
  EXPECT_LT(invalid.GetValue(), 0);
  EXPECT_TRUE(invalid < none);
  EXPECT_TRUE(none < early);
  EXPECT_TRUE(early < late);
  EXPECT_TRUE(late > early);
  EXPECT_TRUE(early <= early);
  EXPECT_TRUE(late >= late);
  // Raw packed values can be compared without unpacking. The later year decides here although
  // month, day and time are all smaller.
  EXPECT_TRUE(MakePacked(2009, 1, 1, 0, 0, 1) > MakePacked(2008, 12, 31, 23, 59, 59));
  EXPECT_TRUE(PackedTimeLess(kInvalidPackedTime, 0));
  EXPECT_TRUE(PackedTimeGreater(MakePacked(2009, 1, 2), MakePacked(2009, 1, 1)));
  EXPECT_TRUE(PackedTimeGreaterOrEqual(MakePacked(2009, 1, 1), MakePacked(2009, 1, 1)));
  EXPECT_FALSE(PackedTimeGreaterOrEqual(0, MakePacked(2009, 1, 1)));
  EXPECT_TRUE(PackedTimeGreater(MakePacked(1, 1, 1), 0));
  EXPECT_LT(HDateTime(MakePacked(2009, 12, 31, 23, 59, 59)), HDateTime(MakePacked(2010, 1, 1)));
  // The invalid marker reads as all ones in its fields, with a clear low byte.
  EXPECT_EQ(invalid.GetYear(), 65535);
  EXPECT_EQ(invalid.GetMonth(), 255);
  EXPECT_EQ(invalid.GetSecond(), 255);
  // With all fields at ones and the low byte clear, the marker is -256 and not -1.
  EXPECT_EQ(kInvalidPackedTime & 0xFF, 0);
}

TEST(HDateTime, FieldTexts) {
  HDateTime t;
  // Months outside 1 to 12 can be stored, so the name lookup has to cope with them. It gives a
  // null pointer, which a caller must test for before using the text.
  for (int month : {0, 13, 255}) {
    t.Set(2009, month, 1, 0, 0, 0);
    EXPECT_EQ(t.GetMonthAbbrev(), nullptr) << month;
  }
  t.Set(2009, 1, 1, 0, 0, 0);
  EXPECT_STREQ(t.GetMonthAbbrev(), "Jan");
  t.Set(2009, 12, 1, 0, 0, 0);
  EXPECT_STREQ(t.GetMonthAbbrev(), "Dec");
  t.Set(2009, 9, 1, 0, 0, 0);
  EXPECT_STREQ(t.GetMonthAbbrev(), "Sep");

  struct Case {
    int hour, hour12;
    const char* half;
  };
  // Hours 0 and 12 both read as 12 on a 12-hour clock, and only the half of the day tells them
  // apart. From 13 on, 12 is taken off, so 23 becomes 11 PM.
  for (const Case& c : {Case{0, 12, "AM"}, Case{1, 1, "AM"}, Case{11, 11, "AM"}, Case{12, 12, "PM"},
                        Case{13, 1, "PM"}, Case{23, 11, "PM"}}) {
    t.Set(2009, 1, 1, c.hour, 0, 0);
    EXPECT_EQ(t.GetHour12(), c.hour12) << c.hour;
    EXPECT_STREQ(t.GetAmPm(), c.half) << c.hour;
  }
}

TEST(HDateTime, DaysInMonth) {
  struct Case {
    int month, year, days;
  };
  // A year divisible by 100 is a leap year only if 400 divides it too: 2000 has 29 days in
  // February, while 1900 and 2100 have 28. Months 0 and 13 give 31 and do not fail, so the result
  // is no proof that the month is valid.
  for (const Case& c : {Case{2, 2008, 29}, Case{2, 2009, 28}, Case{2, 2000, 29}, Case{2, 2100, 28}, Case{2, 1900, 28},
                        Case{4, 2009, 30}, Case{6, 2009, 30}, Case{9, 2009, 30}, Case{11, 2009, 30},
                        Case{1, 2009, 31}, Case{12, 2009, 31}, Case{0, 2009, 31}, Case{13, 2009, 31}}) {
    EXPECT_EQ(HDateTime::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  }
}

// Amounts are years, months, days, hours, minutes and seconds, and each unit carries into the next
// larger one. Months move first and keep the day number, and then a day past the month's end
// spills over: 31 January plus one month is 31 February, and 31 - 28 gives 3 March. The day is not
// clamped to the last of the month. 90061 seconds are one day, one hour, one minute and one
// second.
TEST(HDateTime, AddCarriesThroughTheCalendar) {
  struct Case {
    PackedTime start;
    int y, mo, d, h, mi, s;
    PackedTime expected;
  };
  const Case cases[] = {
      {MakePacked(2009, 12, 15), 0, 0, 30, 0, 0, 0, MakePacked(2010, 1, 14)},
      {MakePacked(2009, 12, 31, 23, 59, 59), 0, 0, 0, 0, 0, 1, MakePacked(2010, 1, 1)},
      {MakePacked(2009, 12, 15), 0, 1, 0, 0, 0, 0, MakePacked(2010, 1, 15)},
      {MakePacked(2009, 12, 15), 0, 12, 0, 0, 0, 0, MakePacked(2010, 12, 15)},
      {MakePacked(2009, 1, 31), 0, 1, 0, 0, 0, 0, MakePacked(2009, 3, 3)},
      {MakePacked(2008, 2, 28), 0, 0, 1, 0, 0, 0, MakePacked(2008, 2, 29)},
      {MakePacked(2009, 2, 28), 0, 0, 1, 0, 0, 0, MakePacked(2009, 3, 1)},
      {MakePacked(2009, 1, 5, 22, 30), 0, 0, 0, 5, 45, 0, MakePacked(2009, 1, 6, 4, 15)},
      {MakePacked(2009, 1, 5), 1, 0, 0, 0, 0, 0, MakePacked(2010, 1, 5)},
      {MakePacked(2009, 1, 5), 0, 0, 7, 0, 0, 0, MakePacked(2009, 1, 12)},
      // Large amounts are carried whole (not limited to the field widths).
      {MakePacked(2009, 1, 1), 0, 0, 400, 0, 0, 0, MakePacked(2010, 2, 5)},
      {MakePacked(2009, 1, 1), 0, 0, 0, 0, 0, 90061, MakePacked(2009, 1, 2, 1, 1, 1)},
      // Whole years come out of the months before the days overflow.
      {MakePacked(2009, 12, 31), 0, 2, 0, 0, 0, 0, MakePacked(2010, 3, 3)},
      // A negative amount goes back.
      {MakePacked(2009, 3, 1), 0, 0, -1, 0, 0, 0, MakePacked(2009, 2, 28)},
      // Leap days: stepping over 29 February.
      {MakePacked(2008, 2, 29), 0, 0, 1, 0, 0, 0, MakePacked(2008, 3, 1)},
      {MakePacked(2008, 2, 29, 23, 0, 0), 0, 0, 0, 2, 0, 0, MakePacked(2008, 3, 1, 1, 0, 0)},
      {MakePacked(2008, 2, 1), 0, 0, 30, 0, 0, 0, MakePacked(2008, 3, 2)},
      // Whole months that land past the end of the month spill into the next.
      {MakePacked(2011, 12, 31), 0, 2, 0, 0, 0, 0, MakePacked(2012, 3, 2)},
      {MakePacked(2008, 2, 29), 0, 12, 0, 0, 0, 0, MakePacked(2009, 3, 1)},
      {MakePacked(2009, 11, 30), 0, 13, 0, 0, 0, 0, MakePacked(2010, 12, 30)},
      {MakePacked(2009, 1, 15), 1, 23, 0, 0, 0, 0, MakePacked(2011, 12, 15)},
      // Carries of every unit at once across the year end.
      {MakePacked(2009, 12, 31, 23, 59, 59), 0, 0, 0, 0, 0, 61, MakePacked(2010, 1, 1, 0, 1, 0)},
      {MakePacked(2009, 12, 31, 23, 30, 0), 0, 0, 0, 0, 45, 0, MakePacked(2010, 1, 1, 0, 15, 0)},
      {MakePacked(2009, 12, 25), 0, 0, 7, 0, 0, 0, MakePacked(2010, 1, 1)},
  };
  for (const Case& c : cases) {
    // Add changes the object in place, so every row starts from a fresh copy of its start value.
    HDateTime t(c.start);
    t.Add(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(c.expected)) << "from " << ShowPacked(c.start);
  }
}

// Borrowing mirrors the carry in Add. Taking 700 seconds, which is 11 minutes 40 seconds, from
// 00:10:00 gives 23:58:20 on the day before. The last row fixes the order of the units: 30 days
// before 1 March 2009 is 30 January 2009, and the year taken off gives 30 January 2008. Taking the
// year first would cross the 29-day February of 2008 and end on 31 January.
TEST(HDateTime, SubtractBorrowsThroughTheCalendar) {
  struct Case {
    PackedTime start;
    int y, mo, d, h, mi, s;
    PackedTime expected;
  };
  const Case cases[] = {
      {MakePacked(2008, 3, 1), 0, 0, 1, 0, 0, 0, MakePacked(2008, 2, 29)},
      {MakePacked(2100, 3, 1), 0, 0, 1, 0, 0, 0, MakePacked(2100, 2, 28)},
      {MakePacked(2009, 3, 15), 0, 3, 0, 0, 0, 0, MakePacked(2008, 12, 15)},
      {MakePacked(2009, 1, 1), 0, 0, 0, 0, 0, 1, MakePacked(2008, 12, 31, 23, 59, 59)},
      {MakePacked(2009, 1, 5, 0, 10, 0), 0, 0, 0, 0, 0, 700, MakePacked(2009, 1, 4, 23, 58, 20)},
      {MakePacked(2009, 2, 10), 0, 0, 30, 0, 0, 0, MakePacked(2009, 1, 11)},
      {MakePacked(2009, 6, 15), 1, 14, 0, 0, 0, 0, MakePacked(2007, 4, 15)},
      {MakePacked(2009, 1, 5), 0, 12, 0, 0, 0, 0, MakePacked(2008, 1, 5)},
      {MakePacked(2009, 1, 5, 1), 0, 0, 0, 49, 0, 0, MakePacked(2009, 1, 3)},
      // A negative amount goes forward.
      {MakePacked(2009, 2, 28), 0, 0, -1, 0, 0, 0, MakePacked(2009, 3, 1)},
      // The 400-year rule for leap days.
      {MakePacked(2000, 3, 1), 0, 0, 1, 0, 0, 0, MakePacked(2000, 2, 29)},
      {MakePacked(1900, 3, 1), 0, 0, 1, 0, 0, 0, MakePacked(1900, 2, 28)},
      // Borrows of every unit across the year start.
      {MakePacked(2010, 1, 1), 0, 0, 0, 0, 0, 1, MakePacked(2009, 12, 31, 23, 59, 59)},
      {MakePacked(2010, 1, 1, 0, 15, 0), 0, 0, 0, 0, 45, 0, MakePacked(2009, 12, 31, 23, 30, 0)},
      {MakePacked(2010, 1, 1, 2, 0, 0), 0, 0, 0, 5, 0, 0, MakePacked(2009, 12, 31, 21, 0, 0)},
      {MakePacked(2010, 1, 7), 0, 0, 7, 0, 0, 0, MakePacked(2009, 12, 31)},
      {MakePacked(2010, 1, 15), 0, 1, 0, 0, 0, 0, MakePacked(2009, 12, 15)},
      {MakePacked(2010, 1, 15), 0, 12, 0, 0, 0, 0, MakePacked(2009, 1, 15)},
      {MakePacked(2010, 1, 15), 0, 13, 0, 0, 0, 0, MakePacked(2008, 12, 15)},
      {MakePacked(2010, 3, 1, 0, 0, 30), 0, 0, 0, 0, 0, 90, MakePacked(2010, 2, 28, 23, 59, 0)},
      {MakePacked(2009, 3, 1), 1, 0, 30, 0, 0, 0, MakePacked(2008, 1, 30)},
  };
  for (const Case& c : cases) {
    HDateTime t(c.start);
    t.Subtract(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(c.expected)) << "from " << ShowPacked(c.start);
  }
}

TEST_F(ZoneTest, ShiftsByTheStandardBiasOnly) {
  // The bias is in minutes and is added to local time to get UTC, so it is positive west of
  // Greenwich: 10:00 with 300 becomes 15:00.
  Bias(300);
  // One winter and one summer date must shift by the same five hours, which shows that no daylight
  // saving time is applied.
  for (PackedTime date : {MakePacked(2009, 1, 5, 10), MakePacked(2009, 7, 5, 10)}) {
    HDateTime t(date);
    t.LocalToUtc();
    EXPECT_EQ(t.GetHour(), 15);
    EXPECT_EQ(t.GetDay(), 5);
  }
  HDateTime newYear(MakePacked(2009, 1, 1, 2));
  newYear.UtcToLocal();
  // 2:00 less five hours borrows a day, and with it the month and the year.
  EXPECT_EQ(newYear.GetValue(), MakePacked(2008, 12, 31, 21));
}

TEST_F(ZoneTest, ShiftTable) {
  using Shift = void (HDateTime::*)();
  // Member function pointers let a row name its direction, so one loop can run both.
  const Shift toUtc = &HDateTime::LocalToUtc;
  const Shift toLocal = &HDateTime::UtcToLocal;
  struct Case {
    int bias;
    Shift shift;
    PackedTime start;
    PackedTime expected;
  };
  // Rows sit close to midnight so that the shift has to carry or borrow a day, often across a leap
  // day or a year end. With -345, a zone 5 hours 45 minutes ahead, 5:44:59 on 1 March 2008 becomes
  // 23:59:59 on 29 February. A value with year or month 0, or the invalid marker, must come back
  // untouched.
  const Case cases[] = {
      {300, toUtc, MakePacked(2009, 1, 5, 10, 0), MakePacked(2009, 1, 5, 15, 0)},
      {300, toUtc, MakePacked(2009, 7, 5, 10, 0), MakePacked(2009, 7, 5, 15, 0)},
      {300, toLocal, MakePacked(2010, 1, 1, 2, 0), MakePacked(2009, 12, 31, 21, 0)},
      // West of Greenwich across the year end and leap days.
      {300, toUtc, MakePacked(2009, 12, 31, 22, 0), MakePacked(2010, 1, 1, 3, 0)},
      {300, toUtc, MakePacked(2008, 2, 28, 22, 0), MakePacked(2008, 2, 29, 3, 0)},
      {300, toUtc, MakePacked(2009, 2, 28, 22, 0), MakePacked(2009, 3, 1, 3, 0)},
      {300, toLocal, MakePacked(2008, 3, 1, 2, 0), MakePacked(2008, 2, 29, 21, 0)},
      {480, toLocal, MakePacked(2100, 3, 1, 7, 59, 59), MakePacked(2100, 2, 28, 23, 59, 59)},
      // East of Greenwich, whole and half hours.
      {-60, toUtc, MakePacked(2010, 1, 1, 0, 30), MakePacked(2009, 12, 31, 23, 30)},
      {-60, toLocal, MakePacked(2009, 12, 31, 23, 30), MakePacked(2010, 1, 1, 0, 30)},
      {-330, toUtc, MakePacked(2010, 1, 1, 5, 0), MakePacked(2009, 12, 31, 23, 30)},
      {-330, toLocal, MakePacked(2009, 12, 31, 18, 45), MakePacked(2010, 1, 1, 0, 15)},
      {-345, toUtc, MakePacked(2008, 3, 1, 5, 44, 59), MakePacked(2008, 2, 29, 23, 59, 59)},
      {0, toUtc, MakePacked(2009, 12, 31, 23, 59, 59), MakePacked(2009, 12, 31, 23, 59, 59)},
      // Values without a date are left alone.
      {300, toUtc, 0, 0},
      {300, toLocal, 0, 0},
      {-60, toLocal, kInvalidPackedTime, kInvalidPackedTime},
      {300, toUtc, MakePacked(0, 0, 0, 10, 0, 0), MakePacked(0, 0, 0, 10, 0, 0)},
      {300, toLocal, MakePacked(2009, 0, 5, 1, 0, 0), MakePacked(2009, 0, 5, 1, 0, 0)},
  };
  // Works on its own copy, so the row's start value is still there for the return trip.
  const auto shifted = [](PackedTime value, Shift shift) {
    HDateTime t(value);
    (t.*shift)();
    return t.GetValue();
  };
  for (const Case& c : cases) {
    // Neighbouring rows use different zones, so the bias must be set before either shift of a row
    // runs.
    Bias(c.bias);
    EXPECT_EQ(ShowPacked(shifted(c.start, c.shift)), ShowPacked(c.expected))
        << ShowPacked(c.start) << (c.shift == toUtc ? " to UTC" : " to local") << " with bias " << c.bias;
    // There and back again.
    const Shift back = c.shift == toUtc ? toLocal : toUtc;
    // Shifting back must restore the start exactly. This holds for values without a date as well,
    // since neither direction touches them.
    EXPECT_EQ(ShowPacked(shifted(shifted(c.start, c.shift), back)), ShowPacked(c.start)) << ShowPacked(c.start);
  }
}

TEST_F(ZoneTest, ShiftThereAndBackIsUnchanged) {
  // The list covers zones on both sides of Greenwich, zero, and offsets that are no whole hours.
  // With 300, 23:50 on 29 February 2008 passes into March and has to find its way back to the leap
  // day.
  for (int bias : {300, 480, -60, -330, -345, 0, 210}) {
    Bias(bias);
    for (PackedTime date : {MakePacked(2009, 1, 1, 0, 0), MakePacked(2008, 2, 29, 23, 50),
                            MakePacked(2009, 12, 31, 23, 59, 59)}) {
      HDateTime t(date);
      t.LocalToUtc();
      t.UtcToLocal();
      EXPECT_EQ(t.GetValue(), date) << bias << " " << ShowPacked(date);
    }
  }
  Bias(-330);
  HDateTime t(MakePacked(2009, 1, 1, 3, 0));
  t.LocalToUtc();
  // 3:00 less 5 hours 30 minutes is 21:30 on the last day of the year before.
  EXPECT_EQ(t.GetValue(), MakePacked(2008, 12, 31, 21, 30));
}

TEST_F(ZoneTest, ValuesWithoutADateAreNotShifted) {
  Bias(-60);
  // Three values count as having no date: zero, the invalid marker, and the value a failed time
  // conversion gives, whose date fields are 0 and time fields 255. Shifting one of them would turn
  // it into something that no longer reads as "no date".
  for (PackedTime value : {PackedTime{0}, kInvalidPackedTime, MakePacked(0, 0, 0, 255, 255, 255)}) {
    HDateTime t(value);
    t.LocalToUtc();
    EXPECT_EQ(t.GetValue(), value);
    t.UtcToLocal();
    EXPECT_EQ(t.GetValue(), value);
    t.ZoneToLocal(5, 0);
    EXPECT_EQ(t.GetValue(), value);
  }
}

// The arguments give the source zone's distance from UTC as hours and minutes, positive to the
// west like the bias. The shift is that distance less the local bias. The same object is moved
// step by step, so each expected value builds on the one before.
TEST_F(ZoneTest, ZoneToLocal) {
  Bias(300);
  HDateTime t(MakePacked(2009, 1, 5, 9, 30));
  t.ZoneToLocal(5, 0);  // a time of UTC-5 on a UTC-5 machine
  EXPECT_EQ(t.GetValue(), MakePacked(2009, 1, 5, 9, 30));
  Bias(480);
  // 9:30 plus 5 hours is 14:30 UTC, and less 8 hours that is 6:30 local time.
  t.ZoneToLocal(5, 0);
  EXPECT_EQ(t.GetValue(), MakePacked(2009, 1, 5, 6, 30));
  Bias(0);
  // Both parts carry the sign. With 5 hours 30 minutes taken off 6:30 and no local bias, 1:00 is
  // left.
  t.ZoneToLocal(-5, -30);  // a time of UTC+5:30 on a UTC machine
  EXPECT_EQ(t.GetValue(), MakePacked(2009, 1, 5, 1, 0));

  // Across the year end.
  Bias(300);
  HDateTime newYear(MakePacked(2009, 12, 31, 23, 0, 0));
  // 23:00 plus 8 hours less 5 hours is 2:00 on the next day, which is in the next year.
  newYear.ZoneToLocal(8, 0);  // a time at UTC-8 is three hours later at UTC-5
  EXPECT_EQ(ShowPacked(newYear.GetValue()), ShowPacked(MakePacked(2010, 1, 1, 2, 0, 0)));
  newYear.ZoneToLocal(-1, 0);  // a time at UTC+1 is six hours earlier at UTC-5
  EXPECT_EQ(ShowPacked(newYear.GetValue()), ShowPacked(MakePacked(2009, 12, 31, 20, 0, 0)));
  newYear.ZoneToLocal(5, 0);
  EXPECT_EQ(ShowPacked(newYear.GetValue()), ShowPacked(MakePacked(2009, 12, 31, 20, 0, 0)));
}

TEST_F(ZoneTest, NowIsUtcShiftedByTheBias) {
  // With no bias, UTC and local time are the same scale, so successive readings can be compared
  // directly. The order of the calls matters: each later reading may be equal to or greater than
  // the one before, not less.
  Bias(0);
  HDateTime utc = HDateTime::NowUtc();
  HDateTime local = HDateTime::Now();
  EXPECT_GE(local, utc);
  EXPECT_GE(utc.GetYear(), 2024);
  EXPECT_GE(GetNowValue(), local.GetValue());
}

TEST(HDateTime, SetTime64UsesLocalTimeWithA64BitCount) {
  // The conversion goes through the process's local time zone, so the zone is fixed here.
  // Otherwise the expected values would hold only on a machine running at UTC.
  ScopedTz tz("UTC0");
  EXPECT_EQ(HDateTime::FromTime64(0).GetValue(), MakePacked(1970, 1, 1));
  EXPECT_EQ(HDateTime::FromTime64(-1).GetValue(), MakePacked(1969, 12, 31, 23, 59, 59));
  // Beyond the signed 32-bit range.
  EXPECT_EQ(HDateTime::FromTime64(4102444800LL).GetValue(), MakePacked(2100, 1, 1));
  // This count is one more than a signed 32-bit number can hold.
  EXPECT_EQ(HDateTime::FromTime64(2147483648LL).GetValue(), MakePacked(2038, 1, 19, 3, 14, 8));
  EXPECT_EQ(HDateTime::FromTime64(951782400LL).GetValue(), MakePacked(2000, 2, 29));
  EXPECT_EQ(HDateTime::FromTime64(1262304000LL - 1).GetValue(), MakePacked(2009, 12, 31, 23, 59, 59));
  // Counts whose year does not fit give the failed-conversion value.
  EXPECT_EQ(HDateTime::FromTime64(LLONG_MAX).GetValue(), MakePacked(0, 0, 0, 255, 255, 255));
  // This count lies more than 90000 years ahead, beyond the 65535 that the 16-bit year can hold.
  // The conversion reports that with year, month and day at 0 and the time fields at 255, which is
  // not the same as kInvalidPackedTime.
  EXPECT_EQ(HDateTime::FromTime64(3000000000000LL).GetValue(), MakePacked(0, 0, 0, 255, 255, 255));

  {
    // In these zone strings the number is the distance west of Greenwich, so EST5 is five hours
    // behind UTC and CET-1 one hour ahead. The inner block ends the first zone object before the
    // second one is made.
    ScopedTz west("EST5");
    EXPECT_EQ(HDateTime::FromTime64(0).GetValue(), MakePacked(1969, 12, 31, 19));
  }
  ScopedTz east("CET-1");
  // Half an hour before the start of 2010 in UTC is already 0:30 on 1 January one hour to the
  // east.
  EXPECT_EQ(HDateTime::FromTime64(1262304000LL - 1800).GetValue(), MakePacked(2010, 1, 1, 0, 30, 0));
}

TEST(HDateTime, DateObjectBridges) {
  COleDateTime date(2009, 1, 5, 9, 3, 7);
  EXPECT_EQ(OleDateToHDateTime(date), MakePacked(2009, 1, 5, 9, 3, 7));
  EXPECT_EQ(HDateTime(date).GetValue(), MakePacked(2009, 1, 5, 9, 3, 7));
  // The date object rejects 30 February and marks itself invalid, and the bridge turns that status
  // into the invalid marker.
  COleDateTime invalid(2009, 2, 30, 0, 0, 0);
  EXPECT_EQ(OleDateToHDateTime(invalid), kInvalidPackedTime);

  COleDateTime back = HDateTimeToOleDate(MakePacked(2009, 1, 5, 9, 3, 7));
  EXPECT_TRUE(back == date);
  // Going back, both "no date" and a date that is not in the calendar give an object with invalid
  // status. A packed value can hold 30 February, but it cannot cross the bridge, so callers have
  // to check the status.
  EXPECT_EQ(HDateTimeToOleDate(0).GetStatus(), COleDateTime::invalid);
  EXPECT_EQ(HDateTimeToOleDate(MakePacked(2009, 2, 30)).GetStatus(), COleDateTime::invalid);
  EXPECT_FALSE(HDateTimeToOleDate(0).IsValid());

  const COleDateTime leap(2008, 2, 29, 23, 59, 59);
  EXPECT_EQ(OleDateToHDateTime(leap), MakePacked(2008, 2, 29, 23, 59, 59));
  EXPECT_TRUE(HDateTimeToOleDate(MakePacked(2008, 2, 29, 23, 59, 59)) == leap);
  EXPECT_EQ(OleDateToHDateTime(COleDateTime(2009, 2, 29, 0, 0, 0)), kInvalidPackedTime);
  // The number is a count of days, far past the last date the object can represent.
  EXPECT_EQ(OleDateToHDateTime(COleDateTime(1e12)), kInvalidPackedTime);
}

TEST_F(ZoneTest, PlainTextForms) {
  // The plain form is year first and pads nothing, so 9:03 prints as 9:3. Zero is printed as zeros
  // and not as an empty text.
  EXPECT_EQ(HDateTimeToText(MakePacked(2009, 1, 5, 9, 3, 0)), "2009-1-5 9:3:0");
  EXPECT_EQ(HDateTimeToText(0), "0-0-0 0:0:0");
  COleDateTime date(2009, 1, 5, 9, 3, 7), time(2000, 6, 1, 17, 4, 5), invalid(2009, 2, 30, 0, 0, 0);
  EXPECT_EQ(OleDateToText(date), "2009-1-5 9:3:7");
  // The getters of an invalid date object return -1, and the text shows these values as they are.
  EXPECT_EQ(OleDateToText(invalid), "-1--1--1 -1:-1:-1");
  // The day comes from the first object and the time from the second. What else either one holds
  // is ignored, and either half can be invalid on its own.
  EXPECT_EQ(OleDateTimePairToText(date, time), "2009-1-5 17:4:5");
  EXPECT_EQ(OleDateTimePairToText(date, invalid), "2009-1-5 -1:-1:-1");
  // The display form puts the month first and pads only the time to two digits.
  EXPECT_EQ(OleDateTimeToDisplayText(date, time), "1/5/2009 17:04:05");
  EXPECT_EQ(OleDateTimeToDisplayText(date, date), "1/5/2009 09:03:07");
  EXPECT_EQ(OleDateTimeToDisplayText(invalid, invalid), "-1/-1/-1 -1:-1:-1");
  // 30 December 1899 is day zero of this date type, so the second object stands for little more
  // than a time of day. Its date must not show up in the joined text.
  const COleDateTime leap(2008, 2, 29, 23, 59, 59), early(1899, 12, 30, 7, 8, 9);
  EXPECT_EQ(OleDateTimeToDisplayText(leap, early), "2/29/2008 07:08:09");
  EXPECT_EQ(OleDateTimeToDisplayText(COleDateTime(2009, 12, 31, 0, 0, 0), COleDateTime(2000, 1, 1, 12, 30, 45)),
            "12/31/2009 12:30:45");
  EXPECT_EQ(OleDateTimePairToText(leap, early), "2008-2-29 7:8:9");
  Bias(300);
  EXPECT_EQ(OleDateToUtcText(COleDateTime(2009, 1, 5, 22, 0, 0)), "2009-1-6 3:0:0");
  // The way to UTC leads through the packed value, so an invalid date shows the marker's fields,
  // 65535 and 255, and not the -1 of the plain form. The bias of 300 leaves it unshifted.
  EXPECT_EQ(OleDateToUtcText(invalid), "65535-255-255 255:255:255");
  Bias(-60);
  EXPECT_EQ(OleDateToUtcText(COleDateTime(2010, 1, 1, 0, 30, 0)), "2009-12-31 23:30:0");
}

// Every year list runs from the earliest trade's year to this one; a shared
// year is taken by its value, and one the lists lack is "All" (0).
TEST(HDateTime, TheYearListsAndTheSharedYear) {
  // The lists end with the current year, so the clock is fixed to keep the expected years
  // constant.
  qmtest::PinnedClock clock(2026, 6, 15);
  // The trade years are shared state that outlives this test. The destructor sets them back to 0,
  // so later tests do not see the years chosen here.
  struct Forget {
    ~Forget() {
      SetFirstTradeYear(0);
      SetLastTradeYear(0);
    }
  } forget;
  // No trade known: the ten years before this one; nothing chosen is "All".
  EXPECT_EQ(YearListYears().front(), 2016);
  EXPECT_EQ(YearListYears().back(), 2026);
  // With no trade year known there is nothing to fall back on, so "not chosen" means all years.
  EXPECT_EQ(YearOfLists(kYearNotChosen), 0);

  SetFirstTradeYear(2010);
  SetLastTradeYear(2015);
  std::vector<int> expected;
  // The list goes on past the last trade in 2015 up to the current year, without gaps.
  for (int year = 2010; year <= 2026; ++year) expected.push_back(year);
  EXPECT_EQ(YearListYears(), expected);
  // A year is looked up by value and not by position: 10 and 1 would be valid positions in the
  // list, yet both give 0. So do 2009 and 2027, the years just outside it. Only kYearNotChosen
  // falls back to the last trade year, 2015, while an explicit 0 stays "All".
  const struct {
    int year;
    int shown;
  } cases[] = {{2015, 2015}, {2010, 2010}, {2026, 2026}, {0, 0},   {2009, 0},
               {2027, 0},    {10, 0},      {1, 0},       {-5, 0}, {kYearNotChosen, 2015}};
  for (const auto& c : cases) EXPECT_EQ(YearOfLists(c.year), c.shown) << c.year;
}

TEST(HDateTime, ReportRangeDefaults) {
  // The clock is not pinned here, so this first reading serves as the lower bound for the end date
  // and supplies the year for the other checks.
  HDateTime before = HDateTime::Now();
  int year = before.GetYear();
  EXPECT_EQ(RangeFirstYear(1), 1900);
  EXPECT_EQ(RangeFirstYear(2), 1900);
  EXPECT_EQ(RangeStartDate(1), MakePacked(1900, 1, 1));
  EXPECT_EQ(RangeStartDate(2), MakePacked(1900, 1, 1));
  EXPECT_EQ(FirstYear(), year - 10);
  // Eleven years, since the range counts both ends: the year ten years back and the current one.
  // First year plus count less 1 must therefore give this year again, as checked further down.
  EXPECT_EQ(YearCountForRange(1), 11);
  EXPECT_EQ(YearCountForRange(2), 11);
  EXPECT_EQ(TaxYearForRange(2), year);
  // The end of the range is the present moment, so it must lie between the earlier reading and one
  // taken afterwards.
  PackedTime end = RangeEndDate(1);
  EXPECT_GE(end, before.GetValue());
  EXPECT_LE(end, GetNowValue());

  COleDateTime start = DayStart(1);
  EXPECT_TRUE(start == COleDateTime(1900, 1, 1, 0, 0, 0));
  COleDateTime last;
  // This overload writes into its argument, while the one used in the loop below returns the date.
  // Both set the time to the last second of the day.
  DayEnd(last, 2);
  EXPECT_EQ(last.GetYear(), year);
  EXPECT_EQ(last.GetHour(), 23);
  EXPECT_EQ(last.GetMinute(), 59);
  EXPECT_EQ(last.GetSecond(), 59);
  EXPECT_EQ(FirstYear() + YearCountForRange(1) - 1, year);

  // Both kinds: the day bounds as date objects, and this year's period.
  for (int kind : {1, 2}) {
    EXPECT_EQ(TaxYearForRange(kind), year);
    const PackedTime now = GetNowValue();
    const PackedTime kindEnd = RangeEndDate(kind);
    EXPECT_GE(kindEnd, now);
    EXPECT_LE(kindEnd, GetNowValue());
    EXPECT_EQ(OleDateToText(DayStart(kind)), "1900-1-1 0:0:0");
    const COleDateTime dayEnd = DayEnd(kind);
    const HDateTime endDay(kindEnd);
    // The expected day is taken from the range end read just before, with only the time replaced
    // by 23:59:59.
    EXPECT_EQ(OleDateToHDateTime(dayEnd), MakePacked(endDay.GetYear(), endDay.GetMonth(), endDay.GetDay(), 23, 59, 59));
    PackedTime from = 0, to = 0;
    // The current year would run to 31 December, but the limit cuts it off at the range end. That
    // is why the upper end cannot be later than now.
    GetPeriodRange(year, PeriodTypeAll, kindEnd, RangeFirstYear(kind), from, to);
    EXPECT_EQ(from, MakePacked(year, 1, 1));
    EXPECT_LE(to, GetNowValue());
  }
}

TEST(HDateTime, PeriodRanges) {
  struct Case {
    int year;
    int period;
    PackedTime limit;
    int firstYear;
    PackedTime from, to;
  };
  // The limit falls inside 2020, so it leaves periods of 2008 whole but cuts off a full year 2020.
  const PackedTime farLimit = MakePacked(2020, 6, 1, 12);
  const PackedTime year2100 = MakePacked(2100, 1, 1);
  // A period runs from the first day of its first month to the last second of its last month, and
  // then both ends are held at the limit. April to May 2008 with a limit of 1 March 2008 therefore
  // shrinks to that one moment. First, Second, Third and Forth all start in January and end with
  // March, May, August and December. An unknown period such as 9 or -1 gives 1 January alone. Year
  // 0 starts in firstYear and ends in the limit's year.
  const Case cases[] = {
      {2008, PeriodType4to5, MakePacked(2008, 5, 1), 1900, MakePacked(2008, 4, 1), MakePacked(2008, 5, 1)},
      {2008, PeriodType4to5, MakePacked(2008, 3, 1), 1900, MakePacked(2008, 3, 1), MakePacked(2008, 3, 1)},
      {2008, PeriodTypeAll, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, PeriodType1to3, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 3, 31, 23, 59, 59)},
      {2008, PeriodType6to8, farLimit, 1900, MakePacked(2008, 6, 1), MakePacked(2008, 8, 31, 23, 59, 59)},
      {2008, PeriodType9to12, farLimit, 1900, MakePacked(2008, 9, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, PeriodTypeFirst, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 3, 31, 23, 59, 59)},
      {2008, PeriodTypeSecond, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 5, 31, 23, 59, 59)},
      {2008, PeriodTypeThird, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 8, 31, 23, 59, 59)},
      {2008, PeriodTypeForth, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, 9, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 1, 1, 23, 59, 59)},
      {2008, -1, farLimit, 1900, MakePacked(2008, 1, 1), MakePacked(2008, 1, 1, 23, 59, 59)},
      // Year 0: from the first year to the year of the limit.
      {0, PeriodTypeAll, farLimit, 1999, MakePacked(1999, 1, 1), farLimit},
      {0, PeriodType1to3, farLimit, 1900, MakePacked(1900, 1, 1), MakePacked(2020, 3, 31, 23, 59, 59)},
      // A year after the limit collapses onto the limit.
      {2021, PeriodTypeAll, farLimit, 1900, farLimit, farLimit},
      // Every row of the period table again, with another first year and limit.
      {2008, PeriodType4to5, MakePacked(2008, 5, 1), 1999, MakePacked(2008, 4, 1), MakePacked(2008, 5, 1)},
      {2008, PeriodType4to5, MakePacked(2008, 3, 1), 1999, MakePacked(2008, 3, 1), MakePacked(2008, 3, 1)},
      {2008, PeriodTypeAll, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, PeriodType1to3, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 3, 31, 23, 59, 59)},
      {2008, PeriodType4to5, year2100, 1999, MakePacked(2008, 4, 1), MakePacked(2008, 5, 31, 23, 59, 59)},
      {2008, PeriodType6to8, year2100, 1999, MakePacked(2008, 6, 1), MakePacked(2008, 8, 31, 23, 59, 59)},
      {2008, PeriodType9to12, year2100, 1999, MakePacked(2008, 9, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, PeriodTypeFirst, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 3, 31, 23, 59, 59)},
      {2008, PeriodTypeSecond, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 5, 31, 23, 59, 59)},
      {2008, PeriodTypeThird, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 8, 31, 23, 59, 59)},
      {2008, PeriodTypeForth, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, 9, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 1, 1, 23, 59, 59)},
      {2008, -1, year2100, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 1, 1, 23, 59, 59)},
      {0, PeriodTypeAll, MakePacked(2009, 6, 15, 8, 0, 0), 1999, MakePacked(1999, 1, 1),
       MakePacked(2009, 6, 15, 8, 0, 0)},
      {0, PeriodType9to12, MakePacked(2009, 12, 31, 23, 59, 59), 1900, MakePacked(1900, 9, 1),
       MakePacked(2009, 12, 31, 23, 59, 59)},
      // A limit inside the to-day is taken as it is.
      {2009, PeriodTypeAll, MakePacked(2009, 12, 31, 12, 0, 0), 1999, MakePacked(2009, 1, 1),
       MakePacked(2009, 12, 31, 12, 0, 0)},
      {2010, PeriodType6to8, MakePacked(2009, 6, 15), 1999, MakePacked(2009, 6, 15), MakePacked(2009, 6, 15)},
  };
  for (const Case& c : cases) {
    // Both results start at 1, which no row expects, so an end that the call leaves unwritten is
    // noticed.
    PackedTime from = 1, to = 1;
    GetPeriodRange(c.year, c.period, c.limit, c.firstYear, from, to);
    EXPECT_EQ(ShowPacked(from), ShowPacked(c.from)) << c.year << " period " << c.period;
    EXPECT_EQ(ShowPacked(to), ShowPacked(c.to)) << c.year << " period " << c.period;
  }
}

TEST(HDateTime, PeriodOfTheCurrentYearEndsNoLaterThanNow) {
  // Read before RangeEndDate is called, so the limit used below cannot be earlier than this
  // moment.
  HDateTime now = HDateTime::Now();
  PackedTime from = 0, to = 0;
  // First year plus count less 1 is the current year, the last one in the range.
  GetPeriodRange(FirstYear() + YearCountForRange(1) - 1, PeriodTypeAll, RangeEndDate(1), FirstYear(), from, to);
  EXPECT_EQ(from, MakePacked(now.GetYear(), 1, 1));
  EXPECT_LE(to, GetNowValue());
  EXPECT_GE(to, now.GetValue());
}

TEST(HDateTime, TwoDigitYearsFollowTheDateReadersRule) {
  // A month-first date read by the store's reader gives the year that
  // ParseDateTime gives: below 30 in this century, 30 to 99 in the last.
  struct Case {
    const char* text;
    PackedTime expected;
  };
  // The number of digits written decides, not the value: "99" becomes 1999, while "0099" stays
  // year 99 and "100" stays year 100. The rows for 29 and 30 sit on either side of the change of
  // century.
  const Case cases[] = {
      {"03/14/08", MakePacked(2008, 3, 14)},
      {"3/14/8", MakePacked(2008, 3, 14)},
      {"3/14/00", MakePacked(2000, 3, 14)},
      {"3/14/29", MakePacked(2029, 3, 14)},
      {"3/14/30", MakePacked(1930, 3, 14)},
      {"3/14/99 10:20:30", MakePacked(1999, 3, 14, 10, 20, 30)},
      {"03/14/2008", MakePacked(2008, 3, 14)},
      {"3/14/100", MakePacked(100, 3, 14)},
      // A year of more than two digits is the year written.
      {"06/01/0001", MakePacked(1, 6, 1)},
      {"06/01/0099 10:20:30", MakePacked(99, 6, 1, 10, 20, 30)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HDateTime(std::string(c.text)).GetValue(), c.expected) << c.text;
    // The same text must give the same value through both readers, or a date would change its
    // century depending on which one read it.
    EXPECT_EQ(HDateTime(std::string(c.text)).GetValue(), ParseDateTime(c.text)) << c.text;
  }
  // What is no full date stays as it was: no date, or no year.
  EXPECT_EQ(HDateTime(std::string("0/0/0")).GetValue(), 0);
  EXPECT_EQ(HDateTime(std::string("00/00/0000")).GetValue(), 0);
  // A year that was not written stays 0 and does not become 2000.
  EXPECT_EQ(HDateTime(std::string("3/4")).GetValue(), MakePacked(0, 3, 4));
  // The year-first form keeps its year as written.
  EXPECT_EQ(HDateTime(std::string("0008-03-14")).GetValue(), MakePacked(8, 3, 14));
}
