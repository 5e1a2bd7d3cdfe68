// A second, table-driven check of the number and date text conversions and of
// the packed date-time: the reference cases, plus the cases where
// rounding, calendar carries and zone shifts are easiest to get wrong.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakePacked;
using qmtest::ScopedTz;
using qmtest::ShowPacked;

namespace {

// Adds nothing to its base, and only gives the zone-dependent tests a name of their own. These
// tests set the zone with Bias(), in minutes to add to local time to reach UTC: 300 is five hours
// west of Greenwich, -60 one hour east.
class ReviewZone : public qmtest::PinnedBiasTest {};

// The shifts change the object they are called on and return nothing, so this works on a copy and
// hands back the packed result. That lets ShiftTable nest two calls, one inside the other, for its
// round trip.
PackedTime Shifted(PackedTime value, void (HDateTime::*shift)()) {
  HDateTime t(value);
  (t.*shift)();
  return t.GetValue();
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

TEST(TextDateReview, FormatNumberTable) {
  // The fields stand in the order of FormatNumber's parameters, with the expected text last, so a
  // row reads like a call.
  struct Case {
    double value;
    bool grouping;
    int decimals;
    bool trim;
    const char* expected;
  };
  // With trim off the zeros may still go, so the rows have to be read one by one. 1234.0 at two
  // decimals gives "1,234.00" but at six gives "1,234", and 0.995 at two decimals, which rounds up
  // to a whole number, gives "1" and not "1.00". FormatAmount is the one that keeps the full
  // width.
  const Case cases[] = {
      // Reference cases.
      {1234567.891, true, 2, false, "1,234,567.89"},
      {1234.0, true, 2, false, "1,234.00"},
      {1234.0, true, 2, true, "1,234"},
      {1234.0, true, 6, false, "1,234"},
      {0.995, false, 2, false, "1"},
      {0.004, true, 2, false, "0"},
      {-0.004, true, 2, false, "0"},
      {2.5, false, 0, false, "3"},
      {-2.5, false, 0, false, "-3"},
      {1.10, false, 4, true, "1.1"},
      {1.0, false, 2, false, "1.00"},
      // Halves at no decimals go away from zero, never to even.
      {0.5, false, 0, false, "1"},
      {1.5, false, 0, false, "2"},
      {3.5, false, 0, false, "4"},
      {-0.5, false, 0, false, "-1"},
      {-1.5, false, 0, false, "-2"},
      {0.49999, false, 0, false, "0"},
      // A half unit at two decimals.
      {-0.005, false, 2, false, "-0.01"},
      {-0.005, false, 2, true, "-0.01"},
      {0.005, false, 2, false, "0.01"},
      {-0.0049, false, 2, false, "0"},
      // No margin in the formatters: 1.005 is stored a hair below the half.
      {1.005, false, 2, false, "1.00"},
      {1.005, false, 2, true, "1"},
      {2.675, false, 2, false, "2.67"},
      {4.35, false, 1, false, "4.3"},
      {-999.995, true, 2, false, "-1,000"},
      {1000.05, true, 1, false, "1,000.0"},
      {12.3456, true, 3, true, "12.346"},
      {0.0000005, false, 6, false, "0.000001"},
      {0.00000049, false, 6, false, "0"},
      // Near 10^12 the scaled value is still held in 64 bits.
      {1e12, true, 2, false, "1,000,000,000,000.00"},
      {1e12, true, 2, true, "1,000,000,000,000"},
      {1e12, true, 6, false, "1,000,000,000,000"},
      {999999999999.995, true, 2, false, "1,000,000,000,000"},
      {999999999999.994, true, 2, false, "999,999,999,999.99"},
      {1234567890123.45, true, 2, false, "1,234,567,890,123.45"},
      {-1234567890123.45, true, 2, false, "-1,234,567,890,123.45"},
      {999999999999.5, true, 0, false, "1,000,000,000,000"},
      {999999999999.5, false, 0, false, "1000000000000"},
      // Six decimals, trimmed and ungrouped, as values are stored in text fields.
      {2.5, false, 6, true, "2.5"},
      {3.0, false, 6, true, "3"},
      {-1234.125, false, 6, true, "-1234.125"},
      {1.0000004, false, 6, true, "1"},
      {0.1234567, false, 6, true, "0.123457"},
      {-0.0000001, false, 6, true, "0"},
      {0.0000004, false, 6, true, "0"},
      {12.5, false, 6, true, "12.5"},
      // Decimals outside 0..6 are 6.
      {0.123456789, false, 9, false, "0.123457"},
      {0.25, false, -3, false, "0.250000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.grouping, c.decimals, c.trim), c.expected)
        << c.value << " grouping " << c.grouping << " decimals " << c.decimals << " trim " << c.trim;

  // Starting from old text shows that the function replaces the string and does not append to it.
  std::string out = "stale";
  // The trim argument is left to its default here. Without trimming, four decimals would give
  // "1.1000".
  FormatNumberTo(out, 1.10, false, 4);  // trim is on
  EXPECT_EQ(out, "1.1");
}

// FormatAmount has no grouping switch: thousands are separated in every row that has them. Its
// other difference from FormatNumber is that without trim the asked number of decimals is filled
// up, so 0.995 at two decimals is "1.00" here and "1" there.
TEST(TextDateReview, FormatAmountTable) {
  struct Case {
    double value;
    int decimals;
    bool trim;
    const char* expected;
  };
  // Trim has one exception, for zero. 5.0 trimmed is "5", but 0.0 trimmed is "0.00", even at six
  // decimals. A small value that merely rounds to zero, such as -0.0049 at two decimals, gives the
  // same text and loses its sign.
  const Case cases[] = {
      // Reference cases.
      {1234.0, 2, false, "1,234.00"},
      {1234.0, 2, true, "1,234"},
      {1234.0, 6, false, "1,234.000000"},
      {0.995, 2, false, "1.00"},
      {0.0, 2, true, "0.00"},
      {0.0, 4, false, "0.0000"},
      {0.001, 2, false, "0.00"},
      {-1234.567, 2, false, "-1,234.57"},
      {1234.0, 9, false, "1,234.000000"},
      // Exact zero: "0.00" with trim whatever the decimals, else the zero text.
      {0.0, 0, true, "0.00"},
      {0.0, 6, true, "0.00"},
      {-0.0, 3, false, "0.000"},
      {0.0, 0, false, "0"},
      {0.0, 7, false, "0.000000"},
      // Rounding to zero gives the zero text, no sign, trim or not.
      {-0.0049, 2, false, "0.00"},
      {-0.0049, 2, true, "0.00"},
      {-0.0000004, 6, false, "0.000000"},
      {-0.005, 2, false, "-0.01"},
      {-0.005, 2, true, "-0.01"},
      {1.005, 2, false, "1.00"},
      {1.005, 2, true, "1"},
      {0.1, 2, false, "0.10"},
      {0.1, 2, true, "0.1"},
      {1.10, 4, false, "1.1000"},
      {1.10, 4, true, "1.1"},
      {5.0, -1, false, "5.000000"},
      {5.0, 7, true, "5"},
      {12.5, 6, false, "12.500000"},
      {0.0, 6, false, "0.000000"},
      // Halves at no decimals; no bare point.
      {0.5, 0, false, "1"},
      {1.5, 0, false, "2"},
      {2.5, 0, false, "3"},
      {-2.5, 0, false, "-3"},
      {1234.5, 0, false, "1,235"},
      {1234.5, 0, true, "1,235"},
      {1000000.0, 0, false, "1,000,000"},
      // Near 10^12.
      {1e12, 2, false, "1,000,000,000,000.00"},
      {1e12, 2, true, "1,000,000,000,000"},
      {999999999999.995, 2, false, "1,000,000,000,000.00"},
      {1234567890123.45, 2, false, "1,234,567,890,123.45"},
      {-1234567890123.45, 2, true, "-1,234,567,890,123.45"},
      {999999999999.5, 0, false, "1,000,000,000,000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatAmount(c.value, c.decimals, c.trim), c.expected)
        << c.value << " decimals " << c.decimals << " trim " << c.trim;

  std::string out;
  // The sign stays a plain minus here. Parentheses come only from FormatNegativeParens, which
  // rewrites a finished text.
  FormatAmountTo(out, -1234.567, 2, false);
  EXPECT_EQ(out, "-1,234.57");
  // The text is read as a number and then formatted, so the reader's rules decide the result.
  // "$1,234.50" loses its currency sign and comma, "(1.5)" reads as 0 just as StrToDouble reads
  // it, and "12.5%" becomes 12.5, which rounds away from zero to 13.
  EXPECT_EQ(ReformatAmountText("$1,234.50", 2, false), "1,234.50");
  EXPECT_EQ(ReformatAmountText("(1.5)", 2, false), "0.00");
  EXPECT_EQ(ReformatAmountText("12.5%", 0, false), "13");
}

// RoundTo and the formatters disagree on purpose-built cases such as 1.005: RoundTo gives 1.01 at
// two decimals, while FormatNumber and FormatAmount give 1.00. Rounding a value before formatting
// it can therefore change the printed text.
TEST(TextDateReview, RoundToTable) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // At no decimals the margin is 0.000001. 1.4999999 plus the margin is 1.5000009, which passes
  // the half and gives 2, while 1.499998 plus the margin is 1.499999 and stays at 1. Negative
  // values mirror the positive ones, so -2.345 goes to -2.35.
  const Case cases[] = {
      {2.345, 2, 2.35},   {-2.345, 2, -2.35}, {1.005, 2, 1.01}, {0.5, 0, 1.0},   {1.5, 0, 2.0},
      {2.5, 0, 3.0},      {-0.5, 0, -1.0},    {-0.005, 2, -0.01}, {2.675, 2, 2.68}, {0.285, 2, 0.29},
      {1.0049, 2, 1.0},   {0.0, 3, 0.0},
      // The margin of 10^-(6+d) also lifts values just under the half.
      {1.4999999, 0, 2.0}, {1.499998, 0, 1.0},
  };
  // Results such as 2.35 have no exact binary form, so the comparison allows the few units in the
  // last place that EXPECT_DOUBLE_EQ tolerates.
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundTo(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
}

TEST(TextDateReview, IntegerTextsAndReaders) {
  EXPECT_EQ(IntToStr(-1234567, true), "-1,234,567");
  EXPECT_EQ(IntToStr(1000, false), "1000");
  // INT_MIN has no positive counterpart in an int, so a conversion that simply negates its
  // argument would overflow here.
  EXPECT_EQ(IntToStr(INT_MIN, true), "-2,147,483,648");
  EXPECT_EQ(IntToStr(INT_MIN, false), "-2147483648");
  EXPECT_EQ(IntToStr(0, true), "0");
  // With exactly three digits no separator may follow the sign, as in "-,100". Counting the minus
  // as a digit would cause that.
  EXPECT_EQ(IntToStr(-100, true), "-100");
  EXPECT_EQ(IntToStr(123456, true), "123,456");
  EXPECT_EQ(UIntToStr(0), "0");
  EXPECT_EQ(UIntToStr(1234567ULL), "1234567");

  struct DoubleCase {
    const char* text;
    double expected;
  };
  // The reader takes the longest number at the start and ignores what follows, so "12abc" is 12
  // and "1.5e" is 1.5, because an exponent without digits is not part of the number. Leading
  // blanks, a currency sign and commas are passed over. A text that does not begin with a number
  // gives 0, and so do "inf" and "NaN", which the standard strtod would accept.
  const DoubleCase doubles[] = {
      {"$1,234.50", 1234.5}, {"12.5%", 12.5}, {"(1.5)", 0.0},   {"", 0.0},        {"12abc", 12.0},
      {" \t-1.5e-1x", -0.15}, {"1E3", 1000.0}, {"$-5", -5.0},    {"-.25", -0.25},  {"1.5e", 1.5},
      {"- 5", 0.0},          {"inf", 0.0},    {"NaN", 0.0},     {"1,2,3.4", 123.4},
  };
  for (const DoubleCase& c : doubles) EXPECT_DOUBLE_EQ(StrToDouble(c.text), c.expected) << c.text;

  struct IntCase {
    const char* text;
    int expected;
  };
  // Fractions are cut off and not rounded, so "3.99" gives 3. A number too large for an int stops
  // at INT_MAX instead of wrapping round.
  const IntCase ints[] = {
      {"1,000", 1000}, {"12abc", 12}, {"  -42", -42}, {"+7", 7}, {"$1,234%", 1234},
      {"abc", 0},      {"", 0},       {"3.99", 3},    {"99999999999", INT_MAX},
  };
  for (const IntCase& c : ints) {
    EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;
    // The two readers must agree on every row, so a change to one has to be made in the other too.
    EXPECT_EQ(StrToIntAlt(std::string(c.text)), c.expected) << c.text;
  }

  // Unlike StrToInt, this reader does not skip commas: "1,000" gives 1 here and 1000 there.
  // Grouped text must not be passed to it.
  EXPECT_EQ(StrToInt64("12abc def"), 12);
  EXPECT_EQ(StrToInt64("  -9223372036854775808 next"), LLONG_MIN);
  EXPECT_EQ(StrToInt64("abc 12"), 0);
  EXPECT_EQ(StrToInt64("1,000"), 1);
  // Each ReadInt64 call takes one number and leaves the stream behind it, so the second call finds
  // -6 after the tab. ASSERT_TRUE ends the test if a read fails, because the value compared next
  // would then mean nothing.
  std::istringstream in(" 5\t-6\n");
  std::int64_t value = 0;
  ASSERT_TRUE(ReadInt64(in, value));
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(ReadInt64(in, value));
  EXPECT_EQ(value, -6);

  // The text is edited in place. A minus turns into parentheses and a currency sign is dropped
  // whether or not there was a minus. The result is for display only: StrToDouble reads a text in
  // parentheses as 0.
  std::string text = "-1,234.50";
  FormatNegativeParens(text);
  EXPECT_EQ(text, "(1,234.50)");
  text = "$-1,234.50";
  FormatNegativeParens(text);
  EXPECT_EQ(text, "(1,234.50)");
  text = "$1,234.50";
  FormatNegativeParens(text);
  EXPECT_EQ(text, "1,234.50");
}

TEST(TextDateReview, StringHelpers) {
  std::vector<std::string> pieces;
  // The vector is reused between calls, so each comparison also shows that the old pieces are
  // cleared. A comma at the end adds an empty last piece, a comma at the very start does not
  // split, and an empty text gives one empty piece, not an empty list.
  SplitList("a,b,", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", ""}));
  SplitList(",a", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{",a"}));
  SplitList("", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{""}));
  EXPECT_EQ(Trim(" \t\r\n"), "");
  EXPECT_EQ(Trim("\n x y\t"), "x y");
  std::string out;
  // The names come out sorted, whatever order they were given in, and each has its own quotes.
  JoinSetQuoted({"b", "a"}, out);
  EXPECT_EQ(out, "'a','b'");
  // Here the outermost quotes are left off. The caller has to put one before and one after the
  // text to get a complete quoted list.
  JoinStringsSql({"a", "b"}, out);
  EXPECT_EQ(out, "a','b");
}

// ---------------------------------------------------------------------------
// Date texts

TEST(TextDateReview, DateTextForms) {
  // Day, hour, minute and second are all single digits, so a form that pads with zeros can be told
  // from one that does not.
  const PackedTime v = MakePacked(2009, 1, 5, 9, 3, 7);
  EXPECT_EQ(DateToText(v), "01/05/2009");
  std::string out;
  DateTimeToText(out, v);
  EXPECT_EQ(out, "01/05/2009 09:03:07");
  EXPECT_EQ(DateTimeToString(v), "01/05/2009 09:03:07");
  EXPECT_EQ(DateTimeToSql(v), "2009-01-05 09:03:07");
  EXPECT_EQ(DateTimeToStamp(v), "20090105090307");
  EXPECT_EQ(DateToStamp(v), "20090105");
  EXPECT_EQ(MonthToStamp(v), "200901");
  FormatLongDate(out, v);
  EXPECT_EQ(out, "January 05, 2009");
  FormatLongDate(out, MakePacked(2008, 2, 29));
  EXPECT_EQ(out, "February 29, 2008");
  // A month of 0 has no name. The name is left empty but the blank after it stays, so the text
  // begins with a space.
  FormatLongDate(out, MakePacked(2009, 0, 5));
  EXPECT_EQ(out, " 05, 2009");
  EXPECT_EQ(DateToText(0), "00/00/0000");
  // This form pads nothing, unlike DateTimeToSql, which writes the same kind of value as
  // "2009-01-05 09:03:07". The two texts do not compare or sort alike.
  EXPECT_EQ(HDateTimeToText(MakePacked(2009, 1, 5, 9, 3, 0)), "2009-1-5 9:3:0");
}

TEST(TextDateReview, ParseDateTimeTable) {
  struct Case {
    const char* text;
    PackedTime expected;
  };
  // The three numbers are taken as month, day and year, whichever separator is used. So
  // "2009-01-05" puts 2009 in the month, of which the low byte 217 is kept, 1 in the day, and 05
  // in the year, which becomes 2005. Texts with the year first belong to ParseSqlDateTime.
  // Two-digit years up to 29 fall in the 2000s and from 30 in the 1900s.
  const Case cases[] = {
      // Reference cases.
      {"1/5/09", MakePacked(2009, 1, 5)},
      {"1/5/75", MakePacked(1975, 1, 5)},
      {"01/05/2009 09:03 PM", MakePacked(2009, 1, 5, 21, 3)},
      {"1/5/2009 9:03 AM", MakePacked(2009, 1, 5, 9, 3)},
      {"01/05/2009 12:30 AM", MakePacked(2009, 1, 5, 0, 30)},
      {"01/05/2009 12:30 PM", MakePacked(2009, 1, 5, 12, 30)},
      {"1-5-2009", MakePacked(2009, 1, 5)},
      {"2009-01-05", MakePacked(2005, 2009 & 0xFF, 1)},
      // Two-digit years around the pivot, and longer years kept.
      {"12/31/29", MakePacked(2029, 12, 31)},
      {"12/31/30", MakePacked(1930, 12, 31)},
      {"1/1/99", MakePacked(1999, 1, 1)},
      {"1/1/00", MakePacked(2000, 1, 1)},
      {"1/1/100", MakePacked(100, 1, 1)},
      {"2/29/08", MakePacked(2008, 2, 29)},
      // Seconds, lower-case day halves, the last second of a year.
      {"12/31/2009 11:59:59 PM", MakePacked(2009, 12, 31, 23, 59, 59)},
      {"12/31/2009 12:00:00 am", MakePacked(2009, 12, 31, 0, 0, 0)},
      {"12/31/2009 12:00 pm", MakePacked(2009, 12, 31, 12, 0)},
      {"01/05/2009 13:15", MakePacked(2009, 1, 5, 13, 15)},
      {"01/05/2009 09:03:07", MakePacked(2009, 1, 5, 9, 3, 7)},
      {"1/5/2009 9:03:07 PM", MakePacked(2009, 1, 5, 21, 3, 7)},
      // A month and nothing else; no text; a bare number is the packed value.
      {"7/2009", MakePacked(0, 7, 0)},
      {"", 0},
      {"12", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowPacked(ParseDateTime(c.text)), ShowPacked(c.expected)) << c.text;

  const PackedTime packed = MakePacked(2009, 3, 4, 10, 20, 30);
  // A text of digits without separators is taken as the packed value itself, so a value written
  // out as a decimal number reads back unchanged.
  EXPECT_EQ(ParseDateTime(std::to_string(packed)), packed);
  PackedTime out = 0;
  ParseDateTimeTo(out, "1/5/75");
  EXPECT_EQ(out, MakePacked(1975, 1, 5));
}

TEST(TextDateReview, SqlTexts) {
  EXPECT_EQ(ParseSqlDateTime("2009-01-05 09:03:07"), MakePacked(2009, 1, 5, 9, 3, 7));
  EXPECT_EQ(ParseSqlDateTime("2008-02-29"), MakePacked(2008, 2, 29));
  // Text that is not in the year-first form gives 0, the value for no date. That includes the
  // slashed form, which ParseDateTime does accept.
  EXPECT_EQ(ParseSqlDateTime("01/05/2009"), 0);
  EXPECT_EQ(ParseSqlDateTime("x-1"), 0);
  EXPECT_EQ(ParseSqlDateTime(""), 0);
  EXPECT_TRUE(IsValidDateText("3/4/2009"));
  EXPECT_TRUE(IsValidDateText("2009-03-04 10:20:30"));
  // ParseDateTime would take "12" as a packed value, but it is no date to this check. Both the
  // slashed and the year-first forms pass.
  EXPECT_FALSE(IsValidDateText("12"));
  EXPECT_FALSE(IsValidDateText("soon"));
}

TEST_F(ReviewZone, UtcTextsAcrossTheYearEnd) {
  // Five hours west: 22:00 on 31 December plus 300 minutes is 03:00 on 1 January, so the day, the
  // month and the year all change.
  Bias(300);
  EXPECT_EQ(SqlLocalToUtc("2009-12-31 22:00:00"), "2010-01-01 03:00:00");
  // An empty text stays empty and does not turn into a zero date.
  EXPECT_EQ(SqlLocalToUtc(""), "");
  EXPECT_EQ(HDateTimeToSqlUtc(HDateTime(MakePacked(2008, 2, 28, 20, 30, 0))), "2008-02-29 01:30:00");
  EXPECT_EQ(OleDateToUtcText(COleDateTime(2009, 12, 31, 22, 0, 0)), "2010-1-1 3:0:0");
  // One hour east, so UTC is earlier than local time and the shift goes back over the year start.
  Bias(-60);
  EXPECT_EQ(SqlLocalToUtc("2010-01-01 00:30:00"), "2009-12-31 23:30:00");
  // HDateTimeToSql only formats. With the same bias in force, midnight stays midnight, unlike the
  // UTC functions above.
  EXPECT_EQ(HDateTimeToSql(HDateTime(MakePacked(2010, 1, 1))), "2010-01-01 00:00:00");
}

TEST_F(ReviewZone, ParseOfxDateTimeTable) {
  struct Case {
    // Minutes to add to the machine's local time to reach UTC. It is the zone the result is
    // expressed in, not the zone named in the text.
    int bias;
    const char* text;
    PackedTime expected;
  };
  // The bracket gives the zone of the text in hours from UTC, and the result is local time. With
  // "[-5:EST]" and a bias of 480, 09:30 plus 5 hours is 14:30 UTC, less 8 hours is 06:30. In
  // "+5.30" the digits after the point are minutes, so 09:30 becomes 04:00. A "[0:GMT]" text is
  // not shifted, whatever the bias.
  const Case cases[] = {
      // Reference cases.
      {300, "20090105", MakePacked(2009, 1, 5)},
      {300, "20090105093000.123", MakePacked(2009, 1, 5, 9, 30, 0)},
      {300, "200901050930", 0},
      {300, "20090105093000[-5:EST]", MakePacked(2009, 1, 5, 9, 30)},
      {480, "20090105093000[-5:EST]", MakePacked(2009, 1, 5, 6, 30)},
      {300, "20090105093000[0:GMT]", MakePacked(2009, 1, 5, 9, 30)},
      {480, "20090105093000[0:GMT]", MakePacked(2009, 1, 5, 9, 30)},
      {-60, "20090105093000[0:GMT]", MakePacked(2009, 1, 5, 9, 30)},
      // Too short, or an unusual length once the zone and fraction are gone.
      {300, "2009010", 0},
      {300, "2009010[-5]", 0},
      {300, "200901051[-5:EST]", 0},
      // Fraction and zone together; zone without a name.
      {480, "20090105093000.123[-5:EST]", MakePacked(2009, 1, 5, 6, 30)},
      {0, "20090105093000[-5]", MakePacked(2009, 1, 5, 14, 30)},
      // Half-hour zones east and west.
      {0, "20090105093000[+5.30:IST]", MakePacked(2009, 1, 5, 4, 0)},
      {0, "20090105093000[-3.30:NST]", MakePacked(2009, 1, 5, 13, 0)},
      // Shifts across the year end and a leap day.
      {0, "20091231230000[-5:EST]", MakePacked(2010, 1, 1, 4, 0)},
      {0, "20100101010000[+2:EET]", MakePacked(2009, 12, 31, 23, 0)},
      {300, "20080301020000[0:GMT]", MakePacked(2008, 3, 1, 2, 0)},
      {0, "20080301020000[+3:MSK]", MakePacked(2008, 2, 29, 23, 0)},
      {480, "20090301010000[-5:EST]", MakePacked(2009, 2, 28, 22, 0)},
      // A date without time in a zone east of the machine.
      {300, "20090105[-5:EST]", MakePacked(2009, 1, 5)},
      {0, "20090105[-5:EST]", MakePacked(2009, 1, 5, 5, 0)},
  };
  for (const Case& c : cases) {
    // The bias has to be set before the call, since the same text gives different results under
    // different biases.
    Bias(c.bias);
    // A start value that is neither 0 nor a real result makes the rows that expect 0 prove that
    // the parser writes its output even when it refuses the text.
    PackedTime out = 12345;
    ParseOfxDateTime(out, c.text);
    EXPECT_EQ(ShowPacked(out), ShowPacked(c.expected)) << c.text << " with bias " << c.bias;
  }
}

TEST_F(ReviewZone, ReportPeriodText) {
  ReportRangeSelection range;
  range.m_bTaxPeriod = true;
  // The index counts from 1, so the year is FirstYear() plus the index less one. That lies nine
  // years back, so an end at the present moment cannot cut the period short.
  range.m_nYearIndex = 2;  // the second year of the list
  range.m_nPeriodType = PeriodType6to8;
  std::string out;
  FormatReportPeriodText(out, range, 1);
  const std::string year = std::to_string(FirstYear() + 1);
  EXPECT_EQ(out, "June 01, " + year + " - August 31, " + year);

  // With the flag off the text comes from m_From and m_To. The year index and period type still
  // hold their earlier values and must have no effect. The times of day do not appear in the text.
  range.m_bTaxPeriod = false;
  range.m_From = COleDateTime(2008, 2, 29, 0, 0, 0);
  range.m_To = COleDateTime(2009, 12, 31, 23, 59, 59);
  FormatReportPeriodText(out, range, 2);
  EXPECT_EQ(out, "February 29, 2008 - December 31, 2009");
}

// ---------------------------------------------------------------------------
// The packed date-time

TEST(TextDateReview, PackedParseTable) {
  struct Case {
    // Only a pointer is kept, so the text it points to must outlive the table.
    const char* text;
    PackedTime expected;
  };
  const PackedTime packed = MakePacked(2009, 1, 5, 9, 3, 7);
  // Held in a named string because a row keeps its c_str(). A temporary would be gone before the
  // loop reads it.
  const std::string packedText = std::to_string(packed);
  // This constructor accepts both month-first and year-first texts, unlike ParseDateTime. It does
  // not check ranges: "2/30/2009" and "13/45/2009" are stored as written, and larger numbers keep
  // only the bits of their field, so year 70000 becomes 4464 and day 300 becomes 44. A bare number
  // is a packed value from 100 up and gives 0 below that.
  const Case cases[] = {
      {"3/4/2009", MakePacked(2009, 3, 4)},
      {"2009-03-04 10:20:30", MakePacked(2009, 3, 4, 10, 20, 30)},
      {"2/30/2009", MakePacked(2009, 2, 30)},
      {"12", 0},
      {packedText.c_str(), packed},
      {"3/4/2009 10:20:30", MakePacked(2009, 3, 4, 10, 20, 30)},
      {"3/4/2009 10:20", MakePacked(2009, 3, 4, 10, 20, 0)},
      {"2009-03-04", MakePacked(2009, 3, 4)},
      {"3/4", MakePacked(0, 3, 4)},
      {"99", 0},
      {"100", 100},
      {"/", 0},
      {"", 0},
      {"13/45/2009", MakePacked(2009, 13, 45)},
      {"1/1/70000", MakePacked(70000 & 0xFFFF, 1, 1)},
      {"1/300/2009", MakePacked(2009, 1, 300 & 0xFF)},
  };
  for (const Case& c : cases) {
    HDateTime t(std::string(c.text));
    EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(c.expected)) << c.text;
  }
}

TEST(TextDateReview, CalendarArithmeticTable) {
  enum Op { Add, Sub };
  struct Case {
    PackedTime start;
    Op op;
    // Amounts in the order in which Add and Subtract take them. They are never negative; the op
    // field gives the direction.
    int y, mo, d, h, mi, s;
    PackedTime expected;
  };
  // 31 December 2009 plus two months is first 31 February 2010, and the three days beyond the 28th
  // make it 3 March. In the last row the order matters: 30 days back from 1 March 2009 is 30
  // January, and the year then makes it 30 January 2008. Taking the year off first would count
  // through the leap day and end on 31 January.
  const Case cases[] = {
      // Reference cases.
      {MakePacked(2009, 12, 15), Add, 0, 0, 30, 0, 0, 0, MakePacked(2010, 1, 14)},
      {MakePacked(2009, 12, 31, 23, 59, 59), Add, 0, 0, 0, 0, 0, 1, MakePacked(2010, 1, 1)},
      {MakePacked(2008, 3, 1), Sub, 0, 0, 1, 0, 0, 0, MakePacked(2008, 2, 29)},
      {MakePacked(2100, 3, 1), Sub, 0, 0, 1, 0, 0, 0, MakePacked(2100, 2, 28)},
      {MakePacked(2009, 12, 15), Add, 0, 1, 0, 0, 0, 0, MakePacked(2010, 1, 15)},
      {MakePacked(2009, 12, 15), Add, 0, 12, 0, 0, 0, 0, MakePacked(2010, 12, 15)},
      {MakePacked(2009, 3, 15), Sub, 0, 3, 0, 0, 0, 0, MakePacked(2008, 12, 15)},
      // Leap days: the 400-year rule, and stepping over 29 February.
      {MakePacked(2000, 3, 1), Sub, 0, 0, 1, 0, 0, 0, MakePacked(2000, 2, 29)},
      {MakePacked(1900, 3, 1), Sub, 0, 0, 1, 0, 0, 0, MakePacked(1900, 2, 28)},
      {MakePacked(2008, 2, 28), Add, 0, 0, 1, 0, 0, 0, MakePacked(2008, 2, 29)},
      {MakePacked(2008, 2, 29), Add, 0, 0, 1, 0, 0, 0, MakePacked(2008, 3, 1)},
      {MakePacked(2008, 2, 29, 23, 0, 0), Add, 0, 0, 0, 2, 0, 0, MakePacked(2008, 3, 1, 1, 0, 0)},
      {MakePacked(2008, 2, 1), Add, 0, 0, 30, 0, 0, 0, MakePacked(2008, 3, 2)},
      // Whole months that land past the end of the month spill into the next
      // (wide calendar arithmetic).
      {MakePacked(2009, 12, 31), Add, 0, 2, 0, 0, 0, 0, MakePacked(2010, 3, 3)},
      {MakePacked(2011, 12, 31), Add, 0, 2, 0, 0, 0, 0, MakePacked(2012, 3, 2)},
      {MakePacked(2008, 2, 29), Add, 0, 12, 0, 0, 0, 0, MakePacked(2009, 3, 1)},
      {MakePacked(2009, 11, 30), Add, 0, 13, 0, 0, 0, 0, MakePacked(2010, 12, 30)},
      {MakePacked(2009, 1, 15), Add, 1, 23, 0, 0, 0, 0, MakePacked(2011, 12, 15)},
      // Carries of every unit at once across the year end.
      {MakePacked(2009, 12, 31, 23, 59, 59), Add, 0, 0, 0, 0, 0, 61, MakePacked(2010, 1, 1, 0, 1, 0)},
      {MakePacked(2009, 12, 31, 23, 30, 0), Add, 0, 0, 0, 0, 45, 0, MakePacked(2010, 1, 1, 0, 15, 0)},
      {MakePacked(2009, 12, 25), Add, 0, 0, 7, 0, 0, 0, MakePacked(2010, 1, 1)},
      // Borrows of every unit across the year start.
      {MakePacked(2010, 1, 1), Sub, 0, 0, 0, 0, 0, 1, MakePacked(2009, 12, 31, 23, 59, 59)},
      {MakePacked(2010, 1, 1, 0, 15, 0), Sub, 0, 0, 0, 0, 45, 0, MakePacked(2009, 12, 31, 23, 30, 0)},
      {MakePacked(2010, 1, 1, 2, 0, 0), Sub, 0, 0, 0, 5, 0, 0, MakePacked(2009, 12, 31, 21, 0, 0)},
      {MakePacked(2010, 1, 7), Sub, 0, 0, 7, 0, 0, 0, MakePacked(2009, 12, 31)},
      {MakePacked(2010, 1, 15), Sub, 0, 1, 0, 0, 0, 0, MakePacked(2009, 12, 15)},
      {MakePacked(2010, 1, 15), Sub, 0, 12, 0, 0, 0, 0, MakePacked(2009, 1, 15)},
      {MakePacked(2010, 1, 15), Sub, 0, 13, 0, 0, 0, 0, MakePacked(2008, 12, 15)},
      {MakePacked(2010, 3, 1, 0, 0, 30), Sub, 0, 0, 0, 0, 0, 90, MakePacked(2010, 2, 28, 23, 59, 0)},
      {MakePacked(2009, 3, 1), Sub, 1, 0, 30, 0, 0, 0, MakePacked(2008, 1, 30)},
  };
  for (const Case& c : cases) {
    // Add and Subtract change the object in place, so each row needs a fresh one.
    HDateTime t(c.start);
    if (c.op == Add)
      t.Add(c.y, c.mo, c.d, c.h, c.mi, c.s);
    else
      t.Subtract(c.y, c.mo, c.d, c.h, c.mi, c.s);
    EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(c.expected))
        << ShowPacked(c.start) << (c.op == Add ? " + " : " - ") << c.y << "y " << c.mo << "m " << c.d << "d "
        << c.h << "h " << c.mi << "min " << c.s << "s";
  }
}

TEST_F(ReviewZone, ShiftTable) {
  using Shift = void (HDateTime::*)();
  // The named pointers serve as the tags of the table too: the loop compares against toUtc to word
  // its message and to pick the opposite shift.
  const Shift toUtc = &HDateTime::LocalToUtc;
  const Shift toLocal = &HDateTime::UtcToLocal;
  struct Case {
    int bias;
    Shift shift;
    PackedTime start;
    PackedTime expected;
  };
  // LocalToUtc adds the bias and UtcToLocal takes it off. The July row moves by the same five
  // hours as the January one, so no daylight saving is applied. The bias need not be whole hours:
  // at -345, 05:44:59 on 1 March 2008 less 5:45 is 23:59:59 on 29 February. A month of 0 is enough
  // to count as having no date.
  const Case cases[] = {
      // Reference cases.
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
  for (const Case& c : cases) {
    Bias(c.bias);
    EXPECT_EQ(ShowPacked(Shifted(c.start, c.shift)), ShowPacked(c.expected))
        << ShowPacked(c.start) << (c.shift == toUtc ? " to UTC" : " to local") << " with bias " << c.bias;
    // There and back again.
    const Shift back = c.shift == toUtc ? toLocal : toUtc;
    // This holds because both directions use the same fixed bias. Values without a date pass as
    // well, since neither shift touches them.
    EXPECT_EQ(ShowPacked(Shifted(Shifted(c.start, c.shift), back)), ShowPacked(c.start)) << ShowPacked(c.start);
  }
}

TEST_F(ReviewZone, ZoneToLocal) {
  Bias(300);
  // The same object goes through all three calls, so each expected value starts from the one
  // before and the calls cannot be reordered.
  HDateTime t(MakePacked(2009, 12, 31, 23, 0, 0));
  // The argument counts hours west of Greenwich, the opposite sign to the usual UTC notation.
  // 23:00 plus 8 is 07:00 UTC on the next day, and less the machine's 5 hours is 02:00.
  t.ZoneToLocal(8, 0);  // a time at UTC-8 is three hours later at UTC-5
  EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(MakePacked(2010, 1, 1, 2, 0, 0)));
  // 02:00 less 1 is 01:00 UTC, and less 5 hours is 20:00 on the day before.
  t.ZoneToLocal(-1, 0);  // a time at UTC+1 is six hours earlier at UTC-5
  EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(MakePacked(2009, 12, 31, 20, 0, 0)));
  // The named zone is the machine's own, so the two steps cancel out and the time stays.
  t.ZoneToLocal(5, 0);
  EXPECT_EQ(ShowPacked(t.GetValue()), ShowPacked(MakePacked(2009, 12, 31, 20, 0, 0)));
}

TEST(TextDateReview, FieldsOrderAndMarkers) {
  const HDateTime real(MakePacked(1900, 1, 1));
  const HDateTime none;
  const HDateTime invalid(kInvalidPackedTime);
  // The order is invalid, then no date, then real dates. The invalid marker has its highest bit
  // set, so it sorts below 0 only when values are compared as signed numbers; an unsigned
  // comparison would put it after every date.
  EXPECT_LT(invalid, none);
  EXPECT_LT(none, real);
  EXPECT_TRUE(PackedTimeLess(kInvalidPackedTime, 0));
  EXPECT_TRUE(PackedTimeGreater(MakePacked(1, 1, 1), 0));
  EXPECT_TRUE(PackedTimeGreaterOrEqual(MakePacked(2009, 1, 1), MakePacked(2009, 1, 1)));
  EXPECT_LT(HDateTime(MakePacked(2009, 12, 31, 23, 59, 59)), HDateTime(MakePacked(2010, 1, 1)));
  // The marker's fields can be read without an error but are all ones, so code that uses fields
  // must test for the marker first. Only the lowest byte, which no field uses, is zero.
  EXPECT_EQ(invalid.GetYear(), 65535);
  EXPECT_EQ(invalid.GetMonth(), 255);
  EXPECT_EQ(invalid.GetSecond(), 255);
  EXPECT_EQ(kInvalidPackedTime & 0xFF, 0);

  // Months outside 1 to 12 give a null pointer and not an empty text, so a caller has to check
  // before printing it.
  EXPECT_EQ(HDateTime(MakePacked(2009, 0, 1)).GetMonthAbbrev(), nullptr);
  EXPECT_EQ(HDateTime(MakePacked(2009, 13, 1)).GetMonthAbbrev(), nullptr);
  EXPECT_STREQ(HDateTime(MakePacked(2009, 9, 1)).GetMonthAbbrev(), "Sep");
  struct HourCase {
    int hour, hour12;
    const char* half;
  };
  // Hours 0 and 12 are both shown as 12 and differ only in the half of the day; from 13 on, 12 is
  // taken off.
  for (const HourCase& c : {HourCase{0, 12, "AM"}, HourCase{11, 11, "AM"}, HourCase{12, 12, "PM"},
                            HourCase{13, 1, "PM"}, HourCase{23, 11, "PM"}}) {
    HDateTime t(MakePacked(2009, 1, 1, c.hour));
    EXPECT_EQ(t.GetHour12(), c.hour12) << c.hour;
    EXPECT_STREQ(t.GetAmPm(), c.half) << c.hour;
  }
  struct MonthCase {
    int month, year, days;
  };
  // The month comes before the year in this call. A month outside 1 to 12 gives 31 days, and 1900
  // and 2000 show both sides of the century rule.
  for (const MonthCase& c : {MonthCase{2, 2008, 29}, MonthCase{2, 2009, 28}, MonthCase{2, 1900, 28},
                             MonthCase{2, 2000, 29}, MonthCase{4, 2009, 30}, MonthCase{11, 2009, 30},
                             MonthCase{12, 2009, 31}, MonthCase{0, 2009, 31}, MonthCase{13, 2009, 31}})
    EXPECT_EQ(HDateTime::DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;

  HDateTime halves;
  // The low half is the first argument. In hex the bytes can be read off: 07D9 is 2009, then 01
  // and 05 for month and day, and in the low half 09, 03 and 07 for the time, with the last byte
  // unused.
  halves.SetValue(0x09030700u, 0x07D90105u);
  EXPECT_EQ(halves.GetValue(), MakePacked(2009, 1, 5, 9, 3, 7));
  EXPECT_EQ(halves.GetLow(), 0x09030700u);
  EXPECT_EQ(halves.GetHigh(), 0x07D90105u);
}

TEST(TextDateReview, ClockCounts) {
  ScopedTz tz("UTC0");
  // The count is in seconds from the start of 1970 in UTC, and the result is in the zone set by
  // the TZ text, here UTC itself.
  EXPECT_EQ(HDateTime::FromTime64(951782400LL).GetValue(), MakePacked(2000, 2, 29));
  EXPECT_EQ(HDateTime::FromTime64(1262304000LL - 1).GetValue(), MakePacked(2009, 12, 31, 23, 59, 59));
  // In a POSIX TZ text the sign is reversed, so "CET-1" is one hour ahead of UTC. Half an hour
  // before the year end in UTC is already 00:30 on 1 January there.
  ScopedTz east("CET-1");
  EXPECT_EQ(HDateTime::FromTime64(1262304000LL - 1800).GetValue(), MakePacked(2010, 1, 1, 0, 30, 0));
}

TEST(TextDateReview, PeriodRangeTable) {
  struct Case {
    int year, type;
    // Neither end of the result may lie after this moment. A limit of 1 May 2008 cuts April to May
    // down to end at 1 May, and a limit of 1 March, before the period starts, becomes both ends.
    PackedTime limit;
    // Used only when the year is 0. The rows for 2008 pass 1999 and still start in 2008.
    int firstYear;
    PackedTime from, to;
  };
  // Later than any year used with it, so in those rows the limit changes nothing and the bare
  // period shows.
  const PackedTime far = MakePacked(2100, 1, 1);
  // The types from PeriodTypeFirst to PeriodTypeForth all start on 1 January and run to the end of
  // March, May, August and December, while the "to" types cover only their own months. A type
  // outside the table gives the single day 1 January. An end that is not cut by the limit is the
  // last second of its day.
  const Case cases[] = {
      // Reference cases.
      {2008, PeriodType4to5, MakePacked(2008, 5, 1), 1999, MakePacked(2008, 4, 1), MakePacked(2008, 5, 1)},
      {2008, PeriodType4to5, MakePacked(2008, 3, 1), 1999, MakePacked(2008, 3, 1), MakePacked(2008, 3, 1)},
      // Every row of the period table.
      {2008, PeriodTypeAll, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, PeriodType1to3, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 3, 31, 23, 59, 59)},
      {2008, PeriodType4to5, far, 1999, MakePacked(2008, 4, 1), MakePacked(2008, 5, 31, 23, 59, 59)},
      {2008, PeriodType6to8, far, 1999, MakePacked(2008, 6, 1), MakePacked(2008, 8, 31, 23, 59, 59)},
      {2008, PeriodType9to12, far, 1999, MakePacked(2008, 9, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, PeriodTypeFirst, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 3, 31, 23, 59, 59)},
      {2008, PeriodTypeSecond, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 5, 31, 23, 59, 59)},
      {2008, PeriodTypeThird, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 8, 31, 23, 59, 59)},
      {2008, PeriodTypeForth, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 12, 31, 23, 59, 59)},
      {2008, 9, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 1, 1, 23, 59, 59)},
      {2008, -1, far, 1999, MakePacked(2008, 1, 1), MakePacked(2008, 1, 1, 23, 59, 59)},
      // Year 0: from the first year to the year of the limit.
      {0, PeriodTypeAll, MakePacked(2009, 6, 15, 8, 0, 0), 1999, MakePacked(1999, 1, 1),
       MakePacked(2009, 6, 15, 8, 0, 0)},
      {0, PeriodType9to12, MakePacked(2009, 12, 31, 23, 59, 59), 1900, MakePacked(1900, 9, 1),
       MakePacked(2009, 12, 31, 23, 59, 59)},
      // A limit inside the to-day is taken as it is.
      {2009, PeriodTypeAll, MakePacked(2009, 12, 31, 12, 0, 0), 1999, MakePacked(2009, 1, 1),
       MakePacked(2009, 12, 31, 12, 0, 0)},
      // A year after the limit collapses onto the limit.
      {2010, PeriodType6to8, MakePacked(2009, 6, 15), 1999, MakePacked(2009, 6, 15), MakePacked(2009, 6, 15)},
  };
  for (const Case& c : cases) {
    // Start values that match no expected result show that both outputs are written for every row.
    PackedTime from = 1, to = 1;
    GetPeriodRange(c.year, c.type, c.limit, c.firstYear, from, to);
    EXPECT_EQ(ShowPacked(from), ShowPacked(c.from)) << c.year << " type " << c.type;
    EXPECT_EQ(ShowPacked(to), ShowPacked(c.to)) << c.year << " type " << c.type;
  }
}

TEST(TextDateReview, DefaultRangesAndYearLists) {
  const int thisYear = HDateTime::Now().GetYear();
  for (int kind : {1, 2}) {
    EXPECT_EQ(RangeFirstYear(kind), 1900);
    EXPECT_EQ(TaxYearForRange(kind), thisYear);
    EXPECT_EQ(RangeStartDate(kind), MakePacked(1900, 1, 1));
    EXPECT_EQ(YearCountForRange(kind), 11);
    // RangeEndDate follows the clock, so its exact value cannot be known. Reading the clock before
    // and after the call gives two bounds it must lie between.
    const PackedTime before = GetNowValue();
    const PackedTime end = RangeEndDate(kind);
    EXPECT_GE(end, before);
    EXPECT_LE(end, GetNowValue());
    const COleDateTime start = DayStart(kind);
    EXPECT_EQ(OleDateToText(start), "1900-1-1 0:0:0");
    const COleDateTime last = DayEnd(kind);
    // The expected day is taken from the range end read above, and its time is replaced by the
    // last second of that day.
    HDateTime endDay(end);
    EXPECT_EQ(OleDateToHDateTime(last), MakePacked(endDay.GetYear(), endDay.GetMonth(), endDay.GetDay(), 23, 59, 59));
    // A period of this year ends no later than the present.
    PackedTime from = 0, to = 0;
    // Without the limit the period would run to 31 December 23:59:59. Passing the range end as the
    // limit pulls it back to the present.
    GetPeriodRange(thisYear, PeriodTypeAll, end, RangeFirstYear(kind), from, to);
    EXPECT_EQ(from, MakePacked(thisYear, 1, 1));
    EXPECT_LE(to, GetNowValue());
  }
  EXPECT_EQ(FirstYear(), thisYear - 10);
  // Both ends of the list count, so eleven years reach from ten years ago up to this year.
  EXPECT_EQ(FirstYear() + YearCountForRange(1) - 1, thisYear);
}

TEST_F(ReviewZone, DateObjectBridges) {
  const COleDateTime leap(2008, 2, 29, 23, 59, 59);
  EXPECT_EQ(OleDateToHDateTime(leap), MakePacked(2008, 2, 29, 23, 59, 59));
  // 2009 has no 29 February, so the date object is invalid and maps to the invalid marker, not to
  // 0. A day count far outside the range of the type does the same.
  EXPECT_EQ(OleDateToHDateTime(COleDateTime(2009, 2, 29, 0, 0, 0)), kInvalidPackedTime);
  EXPECT_EQ(OleDateToHDateTime(COleDateTime(1e12)), kInvalidPackedTime);
  EXPECT_TRUE(HDateTimeToOleDate(MakePacked(2008, 2, 29, 23, 59, 59)) == leap);
  // In this direction the value for no date, 0, becomes an invalid date object, so a caller must
  // test IsValid() before using its fields.
  EXPECT_FALSE(HDateTimeToOleDate(0).IsValid());
  // 30 December 1899 is day zero of the OLE date type, so this value holds only a time of day.
  const COleDateTime time(1899, 12, 30, 7, 8, 9);
  // The date comes from the first argument and the time from the second. The 23:59:59 of the first
  // does not show, nor does 1 January 2000 in the next check. This form pads the time but not the
  // date, while OleDateTimePairToText pads neither.
  EXPECT_EQ(OleDateTimeToDisplayText(leap, time), "2/29/2008 07:08:09");
  EXPECT_EQ(OleDateTimeToDisplayText(COleDateTime(2009, 12, 31, 0, 0, 0), COleDateTime(2000, 1, 1, 12, 30, 45)),
            "12/31/2009 12:30:45");
  EXPECT_EQ(OleDateTimePairToText(leap, time), "2008-2-29 7:8:9");
  Bias(-60);
  EXPECT_EQ(OleDateToUtcText(COleDateTime(2010, 1, 1, 0, 30, 0)), "2009-12-31 23:30:0");
}
