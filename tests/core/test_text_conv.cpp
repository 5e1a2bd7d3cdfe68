/*
 * Checks the conversions between numbers, dates, lists and their texts, then the application
 * object that holds the report settings. Most tests are tables: each row holds an input and the
 * exact text or value expected, and one loop runs them, so a new case is usually one more row.
 * Dates travel as a packed 64-bit value, which one set of functions writes as text and another
 * reads back. The tests that pin a UTC bias use a fixture, and the others run without one. The
 * last test swaps the program-wide application object and has to leave the standard one in place.
 */
#include <algorithm>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "platform/TimeZone.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakePacked;
using qmtest::ShowPacked;

namespace {

// Fixture for the tests that set a UTC bias through Bias(), in minutes and positive west of UTC:
// 300 is five hours behind, -60 one hour ahead.
class TextConvZone : public qmtest::PinnedBiasTest {};

}  // namespace

// ---------------------------------------------------------------------------
// Numbers

TEST(TextConv, FormatNumber) {
  // One row is one call: the first four fields are its arguments in order, and expected is the
  // whole text, compared character by character.
  struct Case {
    double value;
    bool grouping;
    int decimals;
    bool trim;
    const char* expected;
  };
  // With trim off the zeros are still not always kept: 1234.0 gives "1,234.00" at two decimals but
  // "1,234" at six, and a value that rounds to zero gives a bare "0". FormatAmount keeps the zeros
  // in these cases, so the two functions can't stand in for each other.
  const Case cases[] = {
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
      {0.0, true, 2, false, "0"},
      {-0.0, true, 2, false, "0"},
      {1.0, false, 2, false, "1.00"},
      {2.4, false, 0, false, "2"},
      {-1234567.5, true, 0, false, "-1,234,568"},
      {1234567.5, false, 1, false, "1234567.5"},
      {999.9999, true, 2, false, "1,000.00"},
      {100.0, true, 0, false, "100"},
      {1000.0, true, 0, false, "1,000"},
      {0.000001, false, 6, false, "0.000001"},
      {0.0000004, false, 6, false, "0"},
      {0.123456789, false, 9, false, "0.123457"},
      {0.5, false, -1, false, "0.500000"},
      {1e15, true, 2, true, "1,000,000,000,000,000"},
      {-2.5e13, false, 2, false, "-25000000000000.00"},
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
      {0.25, false, -3, false, "0.250000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatNumber(c.value, c.grouping, c.decimals, c.trim), c.expected)
        << c.value << " g" << c.grouping << " d" << c.decimals << " t" << c.trim;

  // NaN and infinity have no digits to group or round, so they come out as the plain zero text
  // instead of "nan" or "inf".
  EXPECT_EQ(FormatNumber(std::nan(""), true, 2, false), "0");
  EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), true, 2, false), "0");
  std::string out;
  // This form takes no trim argument and trims: 1234.5 at three decimals is "1,234.5", not
  // "1,234.500". The second call below shows that the old content of out is replaced, not added
  // to.
  FormatNumberTo(out, 1234.5, true, 3);
  EXPECT_EQ(out, "1,234.5");
  FormatNumberTo(out, 1.10, false, 4);  // trim is on
  EXPECT_EQ(out, "1.1");
}

// Amounts keep their decimals when trim is off, 1234.0 at six giving "1,234.000000". With trim on,
// trailing zeros go, except that zero stays "0.00".
TEST(TextConv, FormatAmount) {
  struct Case {
    double value;
    int decimals;
    bool trim;
    const char* expected;
  };
  // Trim works on the rounded text: 1.005 at two decimals rounds to "1.00" and is then cut to "1".
  // A value that rounds to zero loses its sign as well, so -0.0049 gives "0.00", while -0.005
  // reaches the half and gives "-0.01".
  const Case cases[] = {
      {1234.0, 2, false, "1,234.00"},
      {1234.0, 2, true, "1,234"},
      {1234.0, 6, false, "1,234.000000"},
      {0.995, 2, false, "1.00"},
      {0.0, 2, true, "0.00"},
      {0.0, 4, false, "0.0000"},
      {0.0, 4, true, "0.00"},
      {0.001, 2, false, "0.00"},
      {-0.001, 2, true, "0.00"},
      {-1234.567, 2, false, "-1,234.57"},
      {1.5, 9, false, "1.500000"},
      {1.5, 9, true, "1.5"},
      {1234567.125, 3, false, "1,234,567.125"},
      {0.001, 3, false, "0.001"},
      {0.0004, 3, false, "0.000"},
      // No decimals never shows a point.
      {1234.4, 0, false, "1,234"},
      {0.2, 0, false, "0"},
      {1234.0, 9, false, "1,234.000000"},
      // Exact zero: "0.00" with trim whatever the decimals, else the zero text.
      {0.0, 0, true, "0.00"},
      {0.0, 6, true, "0.00"},
      {-0.0, 3, false, "0.000"},
      {0.0, 0, false, "0"},
      {0.0, 7, false, "0.000000"},
      {0.0, 6, false, "0.000000"},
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
  for (const Case& c : cases) {
    EXPECT_EQ(FormatAmount(c.value, c.decimals, c.trim), c.expected)
        << c.value << " d" << c.decimals << " t" << c.trim;
    // The same text without its grouping commas, through both paths (the
    // values near 10^12 take the one for large values).
    std::string ungrouped = c.expected;
    // The only commas in an expected text are grouping commas, so taking out every comma turns
    // "1,234.00" into "1234.00" and one table serves both functions.
    ungrouped.erase(std::remove(ungrouped.begin(), ungrouped.end(), ','), ungrouped.end());
    EXPECT_EQ(FormatAmountUngrouped(c.value, c.decimals, c.trim), ungrouped)
        << c.value << " d" << c.decimals << " t" << c.trim;
  }

  std::string out;
  FormatAmountTo(out, -5.0, 2, false);
  EXPECT_EQ(out, "-5.00");
  // The longer text takes the place of "-5.00" from the call before, so a caller may reuse one
  // string for many amounts.
  FormatAmountTo(out, -1234.567, 2, false);
  EXPECT_EQ(out, "-1,234.57");
  // The text is read as a number and written again as an amount: the dollar sign and commas drop
  // out, 1234.5 is left, and two decimals make it "1,234.50".
  EXPECT_EQ(ReformatAmountText("$1,234.5", 2, false), "1,234.50");
  EXPECT_EQ(ReformatAmountText("$1,234.50", 2, false), "1,234.50");
  EXPECT_EQ(ReformatAmountText("abc", 3, false), "0.000");
  // Parentheses are not read as a minus sign. The text counts as zero, just as StrToDouble reads
  // "(1.5)", so an amount in that form loses its value here.
  EXPECT_EQ(ReformatAmountText("(1.5)", 2, false), "0.00");
  // The percent sign is dropped without dividing by 100; 12.5 at no decimals then rounds its half
  // away from zero to 13.
  EXPECT_EQ(ReformatAmountText("12.5%", 0, false), "13");
}

TEST(TextConv, ZeroTexts) {
  // The index is the number of decimals, 0 to 6, so the entry at 2 is "0.00". Reordering the table
  // would give zeros the wrong number of places.
  const char* expected[7] = {"0", "0.0", "0.00", "0.000", "0.0000", "0.00000", "0.000000"};
  for (int d = 0; d < 7; ++d) EXPECT_STREQ(g_strZeroTexts[d], expected[d]);
  EXPECT_STREQ(g_strZeroText, "0");
}

// RoundTo returns a number and is more generous at the half than the formatters: 1.005 at two
// decimals becomes 1.01 here, while FormatNumber and FormatAmount write "1.00". Rounding first and
// formatting after can therefore give another text than formatting alone.
TEST(TextConv, RoundTo) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // In the last two rows the margin at no decimals is 10^-6. 1.4999999 lies 10^-7 below the half
  // and is lifted to 2, while 1.499998 lies 2 * 10^-6 below it and goes down to 1.
  const Case cases[] = {
      {2.345, 2, 2.35}, {-2.345, 2, -2.35}, {1.005, 2, 1.01}, {2.5, 0, 3.0},   {-2.5, 0, -3.0},
      {2.4449, 2, 2.44}, {0.0, 2, 0.0},    {1.23456789, 6, 1.234568},          {1234.5678, 1, 1234.6},
      {0.5, 0, 1.0},     {1.5, 0, 2.0},    {-0.5, 0, -1.0},   {-0.005, 2, -0.01}, {2.675, 2, 2.68},
      {0.285, 2, 0.29},  {1.0049, 2, 1.0}, {0.0, 3, 0.0},
      // The margin of 10^-(6+d) also lifts values just under the half.
      {1.4999999, 0, 2.0}, {1.499998, 0, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundTo(c.value, c.decimals), c.expected) << c.value << " at " << c.decimals;
}

// A half at the last place kept rounds up at every number of decimals, however
// the value was reached (a quotient, a product with an inexact power of ten, a
// quantity of that many places times 3/2, as a split makes 2.5000005 of
// 1.666667): the result is the decimal one, worked here with integers. A
// value a hundredth of the last place below the half rounds down.
TEST(TextConv, RoundToTakesAHalfUpAtEveryNumberOfDecimals) {
  // The generator has a fixed seed, so the same sequence comes on every run and a failure can be
  // repeated; the trace below names the n and the decimals that failed.
  std::mt19937 random(20261218u);
  for (int d = 0; d <= 8; ++d) {
    // Powers of ten up to 10^8 are whole numbers that a double holds exactly, so dividing an
    // integer by one gives the double nearest to the decimal. That is why the checks below can ask
    // for equality without a tolerance.
    const double place = std::pow(10.0, d);
    for (int k = 0; k < 2000; ++k) {
      const long long n = std::uniform_int_distribution<long long>(0, 200000)(random);
      SCOPED_TRACE("n " + std::to_string(n) + " at " + std::to_string(d) + " decimals");
      const double up = static_cast<double>(n + 1) / place;
      // m is 10n + 5, so m / (10 * place) lies exactly halfway between n and n + 1 units of the
      // last place. With n = 123 and d = 2, m is 1235, the value 1.235 and the expected result
      // 1.24.
      const double m = static_cast<double>(10 * n + 5);
      EXPECT_EQ(RoundTo(m / (10.0 * place), d), up);
      // A negative power of ten is inexact in binary, so this product can land a hair beside the
      // half that the division above reaches; it must still round up.
      EXPECT_EQ(RoundTo(m * std::pow(10.0, -(d + 1)), d), up);
      // Halves go away from zero on both sides: -1.235 at two decimals gives -1.24, the mirror of
      // the positive result.
      EXPECT_EQ(RoundTo(-(m / (10.0 * place)), d), -up);
      // (2n + 1) at d places, times 3/2: 3n + 1.5 at d places.
      const double quantity = static_cast<double>(2 * n + 1) / place;
      // With n = 1 and d = 2 the quantity is 0.03; times 3/2 it is 0.045, which must give 0.05,
      // that is (3 * 1 + 2) / 100. Multiplying by 3 before halving and multiplying by 1.5 can
      // differ in their last bits, so both are tried.
      EXPECT_EQ(RoundTo(quantity * 3.0 / 2.0, d), static_cast<double>(3 * n + 2) / place) << quantity;
      EXPECT_EQ(RoundTo(quantity * 1.5, d), static_cast<double>(3 * n + 2) / place) << quantity;
      // Guards the other side, so that the margin does not lift too much: with n = 123 and d = 2
      // the value is 1.2349, which must stay at 1.23.
      EXPECT_EQ(RoundTo(static_cast<double>(100 * n + 49) / (100.0 * place), d), static_cast<double>(n) / place);
    }
  }
  EXPECT_EQ(RoundTo(1.666667 * 3 / 2, 6), 2.500001);
  // The exact product is 1207.425, a half at two decimals made by multiplying a price-like value
  // by a quantity that is not whole.
  EXPECT_EQ(RoundTo(47.35 * 25.5, 2), 1207.43);
}

TEST(TextConv, IntToStr) {
  EXPECT_EQ(IntToStr(-1234567, true), "-1,234,567");
  EXPECT_EQ(IntToStr(1000, false), "1000");
  EXPECT_EQ(IntToStr(1000, true), "1,000");
  // 999 and 1000 are the two sides of the first comma. The minus sign is not counted as a digit,
  // so -100 below gets no comma after its sign.
  EXPECT_EQ(IntToStr(999, true), "999");
  EXPECT_EQ(IntToStr(0, true), "0");
  // INT_MIN has no positive counterpart in an int, so code that flips the sign before writing the
  // digits would overflow here. Both the grouped and the plain form must still show the full
  // number.
  EXPECT_EQ(IntToStr(INT_MIN, true), "-2,147,483,648");
  EXPECT_EQ(IntToStr(INT_MIN, false), "-2147483648");
  EXPECT_EQ(IntToStr(INT_MAX, true), "2,147,483,647");
  EXPECT_EQ(IntToStr(-100, true), "-100");
  EXPECT_EQ(IntToStr(123456, true), "123,456");
  EXPECT_EQ(UIntToStr(0), "0");
  EXPECT_EQ(UIntToStr(1234567ULL), "1234567");
  // The largest unsigned 64-bit value, which would turn negative if it passed through a signed
  // type on the way.
  EXPECT_EQ(UIntToStr(18446744073709551615ULL), "18446744073709551615");
}

TEST(TextConv, StrToDouble) {
  struct Case {
    const char* text;
    double expected;
  };
  // Dollar signs, commas and percent signs are ignored, and the longest number at the start
  // counts: "12abc" is 12 and "1.5e" is 1.5. Commas need not stand at thousands, so "1,2,3.4" is
  // 123.4. Words such as "nan" and "inf", and numbers too large for a double, give 0, so a caller
  // can't tell them from a real zero.
  const Case cases[] = {
      {"$1,234.50", 1234.5}, {"12.5%", 12.5}, {"(1.5)", 0.0},  {"", 0.0},       {"12abc", 12.0},
      {"  -3.5e2", -350.0},  {"+2", 2.0},     {".5", 0.5},     {"-$1,000", -1000.0}, {"--5", 0.0},
      {"abc", 0.0},          {"nan", 0.0},    {"inf", 0.0},    {"1e999", 0.0},   {"\t7", 7.0},
      {" \t-1.5e-1x", -0.15}, {"1E3", 1000.0}, {"$-5", -5.0},   {"-.25", -0.25},  {"1.5e", 1.5},
      {"- 5", 0.0},          {"NaN", 0.0},    {"1,2,3.4", 123.4},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StrToDouble(c.text), c.expected) << c.text;
  // A null pointer reads as 0, like an empty text.
  EXPECT_DOUBLE_EQ(StrToDouble(static_cast<const char*>(nullptr)), 0.0);
  EXPECT_DOUBLE_EQ(StrToDouble(std::string("1,5")), 15.0);
}

TEST(TextConv, StrToInt) {
  struct Case {
    const char* text;
    int expected;
  };
  // A fraction is cut off, not rounded: both 1.9 and 3.99 lose their decimals. Numbers outside the
  // range of an int stop at INT_MAX or INT_MIN instead of wrapping round.
  const Case cases[] = {
      {"1,000", 1000}, {"12abc", 12},        {"-$5", -5},           {"  +7", 7},     {"abc", 0},  {"", 0},
      {"5%", 5},       {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"1.9", 1}, {"- 5", 0},
      {"  -42", -42},  {"+7", 7},            {"$1,234%", 1234},     {"3.99", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.expected) << c.text;
    // StrToIntAlt must agree with StrToInt on every row, so a change to the rules of one has to be
    // made in the other.
    EXPECT_EQ(StrToIntAlt(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(StrToInt(static_cast<const char*>(nullptr)), 0);
}

TEST(TextConv, StrToInt64ReadsTheFirstWord) {
  EXPECT_EQ(StrToInt64("  -9223372036854775808 x"), LLONG_MIN);
  EXPECT_EQ(StrToInt64("9223372036854775807"), LLONG_MAX);
  // Too large a number stops at the upper limit, as it does in StrToInt.
  EXPECT_EQ(StrToInt64("99999999999999999999"), LLONG_MAX);
  EXPECT_EQ(StrToInt64("576813627413479168"), 576813627413479168LL);
  EXPECT_EQ(StrToInt64("12abc 34"), 12);
  // Only the first word is looked at. "abc" is no number, so the result is 0 and the 34 after it
  // is not tried.
  EXPECT_EQ(StrToInt64("abc 34"), 0);
  EXPECT_EQ(StrToInt64(""), 0);
  EXPECT_EQ(StrToInt64("12abc def"), 12);
  EXPECT_EQ(StrToInt64("  -9223372036854775808 next"), LLONG_MIN);
  EXPECT_EQ(StrToInt64("abc 12"), 0);
  // Unlike StrToInt, which reads 1000 from this text, reading stops at the comma.
  EXPECT_EQ(StrToInt64("1,000"), 1);
  EXPECT_EQ(StrToInt64("\t\n\v\f 42\r"), 42);  // every blank a stream skips
  EXPECT_EQ(StrToInt64("   "), 0);

  std::istringstream in("17 -3 x");
  // Starts at a value that none of the reads should give, so the 0 expected for "x" must have been
  // written by the call and not left over.
  std::int64_t value = 99;
  EXPECT_TRUE(ReadInt64(in, value));
  EXPECT_EQ(value, 17);
  EXPECT_TRUE(ReadInt64(in, value));
  EXPECT_EQ(value, -3);
  // A word that is no number still counts as read: the call returns true and stores 0. False means
  // that the stream has no word left, so a loop over ReadInt64 ends at the end of the text and not
  // at a bad word.
  EXPECT_TRUE(ReadInt64(in, value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(ReadInt64(in, value));

  std::istringstream spaced(" 5\t-6\n");
  ASSERT_TRUE(ReadInt64(spaced, value));
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(ReadInt64(spaced, value));
  EXPECT_EQ(value, -6);
}

TEST(TextConv, FormatNegativeParens) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The text is changed in place. The dollar sign goes first, and a minus sign then at the front
  // becomes a pair of parentheses: "$-5" turns into "-5" and then "(5)". A lone "-" has nothing to
  // enclose and leaves "()".
  for (const Case& c : {Case{"-1,234.50", "(1,234.50)"}, Case{"$-5", "(5)"}, Case{"$5", "5"}, Case{"5", "5"},
                        Case{"", ""}, Case{"-", "()"}, Case{"$-1,234.50", "(1,234.50)"},
                        Case{"$1,234.50", "1,234.50"}}) {
    std::string text = c.in;
    FormatNegativeParens(text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// ---------------------------------------------------------------------------
// Strings

TEST(TextConv, TrimAndCase) {
  EXPECT_EQ(Trim("  a b \t\r\n"), "a b");
  EXPECT_EQ(Trim(" \n\r\t"), "");
  EXPECT_EQ(Trim(" \t\r\n"), "");
  EXPECT_EQ(Trim("\n x y\t"), "x y");
  EXPECT_EQ(Trim(""), "");
  // Trim takes off blanks, tabs, carriage returns and line feeds, but a vertical tab stays,
  // although StrToInt64 skips one.
  EXPECT_EQ(Trim("\va\v"), "\va\v");
  // Only the ASCII letters change. "@" and "[" stand directly before "A" and after "Z", and the
  // backquote and "{" do the same for the small letters, so a range off by one would show. Bytes
  // above 127 stay as they are, whatever the encoding.
  EXPECT_EQ(ToLower("AbC-Z\xC4@["), "abc-z\xC4@[");
  EXPECT_EQ(ToUpper("aBc-z\xE4`{"), "ABC-Z\xE4`{");
}

TEST(TextConv, JoinLists) {
  std::string out = "old";
  // An empty list clears the old content of out.
  JoinStrings({}, out);
  EXPECT_EQ(out, "");
  JoinStrings({"a", "b", "c"}, out);
  EXPECT_EQ(out, "a,b,c");
  // The quotes go between the items but not around the whole, so the caller has to put the outer
  // pair around the result; JoinSetQuoted below writes that pair itself.
  JoinStringsSql({"1", "2"}, out);
  EXPECT_EQ(out, "1','2");
  JoinStringsSql({"a", "b"}, out);
  EXPECT_EQ(out, "a','b");
  EXPECT_EQ(JoinStringsCopy({"x"}), "x");
  JoinSet({"b", "a"}, out);
  EXPECT_EQ(out, "a,b");
  JoinSet({}, out);
  EXPECT_EQ(out, "");
  JoinSetQuoted({"b", "a"}, out);
  EXPECT_EQ(out, "'a','b'");
  // An empty set still gives a pair of quotes, one empty item, where JoinSet gives an empty text.
  JoinSetQuoted({}, out);
  EXPECT_EQ(out, "''");
}

TEST(TextConv, SplitList) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  // A comma at the very start belongs to the first piece instead of closing an empty one: ",a"
  // stays whole and ",,a" splits at its second comma into "," and "a". Further on, two commas in a
  // row do give an empty piece, a comma at the end gives an empty last one, and an empty text
  // gives one empty piece, not none.
  const Case cases[] = {
      {"a,b,", {"a", "b", ""}}, {"a", {"a"}},         {"", {""}},          {",a", {",a"}},
      {",,a", {",", "a"}},      {"a,,b", {"a", "", "b"}}, {"a,b", {"a", "b"}}, {",", {","}},
  };
  for (const Case& c : cases) {
    // The stale entry must be gone afterwards, so SplitList replaces the content of the vector.
    std::vector<std::string> out = {"stale"};
    SplitList(c.text, out);
    EXPECT_EQ(out, c.pieces) << c.text;
  }
}

namespace {
// A small enumeration with known texts, so that the lookups below do not depend on the program's
// own enumerations.
class SampleEnum : public HEnum {
 public:
  SampleEnum() {
    m_mapNames = {{"SampleOne", 1}, {"SampleTwo", 2}};
    // The friendly texts are held once in each direction. The two maps must agree, or a value
    // turned into its text would not come back as the same value.
    m_mapFriendly = {{1, "One"}, {2, "Two"}};
    m_mapFriendlyRev = {{"One", 1}, {"Two", 2}};
  }
};
}  // namespace

TEST(TextConv, EnumerationTexts) {
  HEnum::AddEnum("TextConvSampleEnum", new SampleEnum);
  std::string out = "stale";
  GetEnumFriendlyString(out, "TextConvSampleEnum", 2);
  EXPECT_EQ(out, "Two");
  // The enumeration is known but has no value 3; out is emptied, so the "Two" of the call before
  // does not stay behind.
  GetEnumFriendlyString(out, "TextConvSampleEnum", 3);
  EXPECT_EQ(out, "");
  // The lookup goes by the friendly text "One", not by the name "SampleOne". A text without a
  // match gives -1, the same answer as an unknown enumeration.
  EXPECT_EQ(GetEnumValue("TextConvSampleEnum", "One"), 1);
  EXPECT_EQ(GetEnumValue("TextConvSampleEnum", "Three"), -1);
  // An enumeration that is not registered gives nothing.
  GetEnumFriendlyString(out, "NoSuchEnumeration", 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(GetEnumValue("NoSuchEnumeration", "One"), -1);
}

// ---------------------------------------------------------------------------
// Dates

TEST(TextConv, DateTextForms) {
  PackedTime v = MakePacked(2009, 1, 5, 9, 3, 7);
  EXPECT_EQ(DateToText(v), "01/05/2009");
  EXPECT_EQ(DateToText(HDateTime(v)), "01/05/2009");
  EXPECT_EQ(DateToText(0), "00/00/0000");
  // Packed fields outside a calendar's ranges are written in full, as
  // "%02d/%02d/%04d" writes them.
  const auto packed = [](std::uint64_t year, std::uint64_t month, std::uint64_t day) {
    // The date part of a packed time: the year from bit 48 up, the month in the eight bits from 40
    // and the day in the eight from 32. The bits of the clock time below stay zero. No range is
    // checked, which lets the rows below build a month 123 or a day 255.
    return static_cast<PackedTime>(year << 48 | month << 40 | day << 32);
  };
  EXPECT_EQ(DateToText(packed(5, 12, 31)), "12/31/0005");
  EXPECT_EQ(DateToText(packed(12345, 123, 7)), "123/07/12345");
  EXPECT_EQ(DateToText(packed(65535, 255, 255)), "255/255/65535");
  EXPECT_EQ(DateToText(packed(999, 0, 10)), "00/10/0999");
  std::string out;
  DateToTextTo(out, v);
  EXPECT_EQ(out, "01/05/2009");
  out = " rest";
  // DateToTextTo puts the date in front of what out already holds, so a reused string has to be
  // cleared first. DateTimeToText below replaces the content instead.
  DateToTextTo(out, v);
  EXPECT_EQ(out, "01/05/2009 rest");
  DateTimeToText(out, v);
  EXPECT_EQ(out, "01/05/2009 09:03:07");
  EXPECT_EQ(DateTimeToString(v), "01/05/2009 09:03:07");
  EXPECT_EQ(DateTimeToString(HDateTime(v)), "01/05/2009 09:03:07");
  EXPECT_EQ(DateTimeToSql(v), "2009-01-05 09:03:07");
  EXPECT_EQ(HDateTimeToSql(HDateTime(v)), "2009-01-05 09:03:07");
  EXPECT_EQ(DateTimeToStamp(v), "20090105090307");
  EXPECT_EQ(DateToStamp(v), "20090105");
  EXPECT_EQ(MonthToStamp(v), "200901");
  EXPECT_EQ(MonthToStamp(HDateTime(MakePacked(2006, 7, 1))), "200607");
  FormatLongDate(out, v);
  EXPECT_EQ(out, "January 05, 2009");
  // A month outside 1 to 12 has no name; the name is left out and the rest is still written, so
  // the text begins with the blank.
  FormatLongDate(out, MakePacked(2009, 13, 5));
  EXPECT_EQ(out, " 05, 2009");
  FormatLongDate(out, MakePacked(2009, 12, 31));
  EXPECT_EQ(out, "December 31, 2009");
  FormatLongDate(out, MakePacked(2008, 2, 29));
  EXPECT_EQ(out, "February 29, 2008");
  FormatLongDate(out, MakePacked(2009, 0, 5));
  EXPECT_EQ(out, " 05, 2009");
}

TEST(TextConv, ParseSqlDateTime) {
  struct Case {
    const char* text;
    PackedTime expected;
  };
  // The hyphens are required, and a text in another form gives 0, the value for no date. The clock
  // time may be missing or stop after the hour; the parts left out are zero.
  const Case cases[] = {
      {"2009-01-05 09:03:07", MakePacked(2009, 1, 5, 9, 3, 7)},
      {"2009-01-05", MakePacked(2009, 1, 5)},
      {"2009-01-05 09", MakePacked(2009, 1, 5, 9)},
      {"0000-00-00 00:00:00", 0},
      {"", 0},
      {"20090105", 0},
      {"01/05/2009", 0},
      {"x-y", 0},
      {"-", 0},
      {"2008-02-29", MakePacked(2008, 2, 29)},
      {"x-1", 0},
      // A number beyond the 64-bit range refuses the whole text, in any field.
      {"99999999999999999999-01-05 09:03:07", 0},
      {"2009-12345678901234567890-05", 0},
      {"2009-01-9999999999999999999", 0},
      {"2009-01-05 -99999999999999999999:03:07", 0},
      {"2009-01-05 09:1234567890123456789012345678901234567890:07", 0},
      {"2009-01-05 09:03:9223372036854775808", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShowPacked(ParseSqlDateTime(c.text)), ShowPacked(c.expected)) << c.text;
}

TEST(TextConv, ParseDateTime) {
  struct Case {
    const char* text;
    PackedTime expected;
  };
  // The order is month, day, year. Two-digit years up to 29 fall in the 2000s and from 30 on in
  // the 1900s. Days are not checked against the calendar, so February 30 is kept. Read month
  // first, "2009-01-05" has month 2009, of which the low byte 217 remains, day 1 and year 05,
  // hence 2005. For the clock, 12 AM is hour 0, 12 PM stays 12, and other PM hours gain 12.
  const Case cases[] = {
      {"1/5/09", MakePacked(2009, 1, 5)},
      {"1/5/75", MakePacked(1975, 1, 5)},
      {"1/5/29", MakePacked(2029, 1, 5)},
      {"1/5/30", MakePacked(1930, 1, 5)},
      {"01/05/2009", MakePacked(2009, 1, 5)},
      {"01/05/2009 09:03 PM", MakePacked(2009, 1, 5, 21, 3)},
      {"1/5/2009 9:03 AM", MakePacked(2009, 1, 5, 9, 3)},
      {"01/05/2009 12:30 AM", MakePacked(2009, 1, 5, 0, 30)},
      {"01/05/2009 12:30 PM", MakePacked(2009, 1, 5, 12, 30)},
      {"01/05/2009 09:03:07", MakePacked(2009, 1, 5, 9, 3, 7)},
      {"01/05/2009 09:03:07 pm", MakePacked(2009, 1, 5, 21, 3, 7)},
      {"1-5-2009", MakePacked(2009, 1, 5)},
      {"2/30/2009", MakePacked(2009, 2, 30)},
      {"12/2009", MakePacked(0, 12, 0)},
      // A one-digit hour keeps its minutes and seconds.
      {"1/5/2009 9:03", MakePacked(2009, 1, 5, 9, 3)},
      {"1/5/2009 9:03:07", MakePacked(2009, 1, 5, 9, 3, 7)},
      {"", 0},
      {"abc", 0},
      // A year-first text is not for this reader: 2009 lands in the month byte.
      {"2009-01-05", MakePacked(2005, 2009 & 0xFF, 1)},
      // Stray colons never reach outside the text.
      {":1/2", 0},
      {"1/2:", MakePacked(0, 1, 0)},
      {"1/2/3:", MakePacked(2000, 1, 2)},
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
      {"1/5/2009 9:03:07 PM", MakePacked(2009, 1, 5, 21, 3, 7)},
      // A month and nothing else; a bare number is the packed value.
      {"7/2009", MakePacked(0, 7, 0)},
      {"12", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowPacked(ParseDateTime(c.text)), ShowPacked(c.expected)) << c.text;

  // A number without separators is taken as the packed value itself, so a date stored as its
  // decimal digits reads back unchanged.
  for (PackedTime packed : {MakePacked(2009, 1, 5, 9, 3, 7), MakePacked(2009, 3, 4, 10, 20, 30)})
    EXPECT_EQ(ParseDateTime(std::to_string(packed)), packed);
  PackedTime out = 1;
  ParseDateTimeTo(out, "1/5/09");
  EXPECT_EQ(out, MakePacked(2009, 1, 5));
  ParseDateTimeTo(out, "1/5/75");
  EXPECT_EQ(out, MakePacked(1975, 1, 5));
}

TEST_F(TextConvZone, ParseOfxDateTime) {
  struct Case {
    const char* text;
    PackedTime expected;
  };
  // The calendar date and clock time written in the statement, on every
  // machine: the zone never moves them.
  const Case cases[] = {
      {"20090105", MakePacked(2009, 1, 5)},
      {"20090105093000.123", MakePacked(2009, 1, 5, 9, 30)},
      {"200901050930", 0},
      {"2009010", 0},
      {"", 0},
      {"20090105093000[-5:EST]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105093000[0:GMT]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105093000.000[-5:EST]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105093000[-5]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105093000[+5.30:IST]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105093000[-3.30:NST]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105[-5:EST]", MakePacked(2009, 1, 5)},
      // Midnight west of UTC and a late hour east of it stay on their day.
      {"20120223000000.000[-4:EDT]", MakePacked(2012, 2, 23)},
      {"20120223160000.000[-5:EST]", MakePacked(2012, 2, 23, 16, 0)},
      {"20090105093000[-4:EST]", MakePacked(2009, 1, 5, 9, 30)},
      {"20090105093000[-:EST]", MakePacked(2009, 1, 5, 9, 30)},
      // The last trading day of a year stays in its tax year.
      {"20231231093000[-5:EST]", MakePacked(2023, 12, 31, 9, 30)},
      {"20091231230000[-5:EST]", MakePacked(2009, 12, 31, 23, 0)},
      {"20100101010000[+2:EET]", MakePacked(2010, 1, 1, 1, 0)},
      {"20080301020000[+3:MSK]", MakePacked(2008, 3, 1, 2, 0)},
      {"20090105093000[-48:X]", MakePacked(2009, 1, 5, 9, 30)},
      // Too short, or an unusual length once the zone and fraction are gone.
      {"2009010[-5]", 0},
      {"200901051[-5:EST]", 0},
      // A zone hour too long for any offset refuses the date, whatever the
      // form of the zone text.
      {"20090105120000[-99999999999999999999:EST]", 0},
      {"20090105120000[9223372036854775808]", 0},
      {"20090105120000[-9223372036854775808]", 0},
      {"20090105120000[9223372036854775807]", 0},
      {"20090105120000[-9999999999999999999:EST]", 0},
      {"20090105120000[1234567890123456789012345678901234567890:X]", 0},
      {"20090105[+99999999999999999999.30:IST]", 0},
      {"20090105120000[-2147483648:X]", 0},
      {"20090105120000[2147483648]", 0},
  };
  // Pinned biases and real zones read from tzdata alike.
  for (int bias : {300, 480, 0, -60, -540}) {
    Bias(bias);
    for (const Case& c : cases) {
      // Starts at 1 so that a refused text is seen to write 0; leaving out untouched would fail
      // the rows that expect no date.
      PackedTime out = 1;
      ParseOfxDateTime(out, c.text);
      EXPECT_EQ(ShowPacked(out), ShowPacked(c.expected)) << c.text << " bias " << bias;
    }
  }
  // The pinned bias is lifted first, so that the zones named below are the ones in force.
  platform::ClearStandardBiasOverride();
  for (const char* tz : {"America/New_York", "UTC", "Asia/Tokyo"}) {
    qmtest::ScopedTz zone(tz);
    for (const Case& c : cases) {
      PackedTime out = 1;
      ParseOfxDateTime(out, c.text);
      EXPECT_EQ(ShowPacked(out), ShowPacked(c.expected)) << c.text << " in " << tz;
    }
  }
}

TEST_F(TextConvZone, UtcForms) {
  // West of UTC the conversion adds the bias: 22:00 plus 300 minutes is 03:00 on the next day, so
  // the date has to move along with the hour.
  Bias(300);
  EXPECT_EQ(HDateTimeToSqlUtc(HDateTime(MakePacked(2009, 1, 5, 22, 0, 0))), "2009-01-06 03:00:00");
  EXPECT_EQ(SqlLocalToUtc("2009-01-05 10:00:00"), "2009-01-05 15:00:00");
  // An empty text stays empty, whereas a text that can't be read, such as "garbage" below, becomes
  // the all-zero date.
  EXPECT_EQ(SqlLocalToUtc(""), "");
  // "No date" stays no date.
  EXPECT_EQ(HDateTimeToSqlUtc(HDateTime()), "0000-00-00 00:00:00");
  EXPECT_EQ(SqlLocalToUtc("garbage"), "0000-00-00 00:00:00");
  // Across the year end and a leap day, west and east.
  EXPECT_EQ(SqlLocalToUtc("2009-12-31 22:00:00"), "2010-01-01 03:00:00");
  EXPECT_EQ(HDateTimeToSqlUtc(HDateTime(MakePacked(2008, 2, 28, 20, 30, 0))), "2008-02-29 01:30:00");
  // This form writes its fields without leading zeros, "2010-1-1 3:0:0", unlike the SQL forms, so
  // the two texts can't be compared as strings.
  EXPECT_EQ(OleDateToUtcText(COleDateTime(2009, 12, 31, 22, 0, 0)), "2010-1-1 3:0:0");
  Bias(-60);
  // East of UTC the hour is taken off: 00:30 less 60 minutes falls on the evening before, here in
  // the year before.
  EXPECT_EQ(SqlLocalToUtc("2010-01-01 00:30:00"), "2009-12-31 23:30:00");
  // HDateTimeToSql writes the local time as it stands; the bias still in force must not move it.
  EXPECT_EQ(HDateTimeToSql(HDateTime(MakePacked(2010, 1, 1))), "2010-01-01 00:00:00");
}

TEST(TextConv, IsValidDateText) {
  EXPECT_TRUE(IsValidDateText("1/5/2009"));
  // Year-first dates count as valid here although ParseDateTime can't read them properly, so a
  // valid text still has to go to the reader for its form.
  EXPECT_TRUE(IsValidDateText("2009-01-05"));
  EXPECT_TRUE(IsValidDateText("576813627413479168"));
  EXPECT_TRUE(IsValidDateText("3/4/2009"));
  EXPECT_TRUE(IsValidDateText("2009-03-04 10:20:30"));
  EXPECT_FALSE(IsValidDateText(""));
  // ParseDateTime takes "12" as the packed value 12, but that is no usable date and is refused
  // here, while the long packed number above passes.
  EXPECT_FALSE(IsValidDateText("12"));
  EXPECT_FALSE(IsValidDateText("never"));
  EXPECT_FALSE(IsValidDateText("soon"));
}

TEST(TextConv, ReportPeriodText) {
  ReportRangeSelection range;
  // This flag decides which fields count: when it is set, the period comes from m_nYear and
  // m_nPeriodType, otherwise from m_From and m_To.
  range.m_bTaxPeriod = true;
  range.m_nYear = 2012;  // the year by its value
  range.m_nPeriodType = PeriodType4to5;
  std::string out;
  FormatReportPeriodText(out, range, 1);
  EXPECT_EQ(out, "April 01, 2012 - May 31, 2012");

  range.m_nYear = 0;  // no year: from the range's first year
  range.m_nPeriodType = PeriodTypeFirst;
  FormatReportPeriodText(out, range, 2);
  // The first 19 characters are "January 01, 1900 - ", that is the start date and the dash. The
  // end date is left unchecked.
  EXPECT_EQ(out.substr(0, 19), "January 01, 1900 - ");

  // With the flag off, the year and period type left from above must have no effect; the text
  // follows the two dates, and their clock times are not shown.
  range.m_bTaxPeriod = false;
  range.m_From = COleDateTime(2009, 1, 5, 0, 0, 0);
  range.m_To = COleDateTime(2009, 3, 4, 23, 59, 59);
  FormatReportPeriodText(out, range, 1);
  EXPECT_EQ(out, "January 05, 2009 - March 04, 2009");
  range.m_From = COleDateTime(2008, 2, 29, 0, 0, 0);
  range.m_To = COleDateTime(2009, 12, 31, 23, 59, 59);
  FormatReportPeriodText(out, range, 2);
  EXPECT_EQ(out, "February 29, 2008 - December 31, 2009");

  ReportRangeSelection second;
  second.m_bTaxPeriod = true;
  second.m_nYear = 2003;
  second.m_nPeriodType = PeriodType6to8;
  FormatReportPeriodText(out, second, 1);
  EXPECT_EQ(out, "June 01, 2003 - August 31, 2003");
}

TEST(AppState, ReportCurrencyAndValues) {
  CQuillmarkApp app;
  EXPECT_EQ(app.GetReportCurrency(), "");
  EXPECT_FALSE(app.HasValue("rpt_cur"));
  app.SetReportCurrency("EUR");
  EXPECT_EQ(app.GetReportCurrency(), "EUR");
  EXPECT_EQ(app.GetValue("rpt_cur"), "EUR");
  // The report currency is the value stored under "rpt_cur" and not a copy of it: setting either
  // one changes what the other returns.
  app.SetValue("rpt_cur", "USD");
  EXPECT_EQ(app.GetReportCurrency(), "USD");
  // A name that was not set reads as an empty text, so HasValue is needed to tell a missing value
  // from an empty one.
  EXPECT_EQ(app.GetValue("other"), "");
  EXPECT_FALSE(app.m_ReportRange.m_bTaxPeriod);
  EXPECT_EQ(app.m_ReportRange.m_nYear, 0);
}

TEST(AppState, ProgramWideInstance) {
  // Nothing has been set yet in this test, so this is the standard instance, to which each later
  // step has to return.
  CQuillmarkApp* standard = GetQuillmarkApp();
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(GetQuillmarkApp(), standard);
  {
    CQuillmarkApp mine;
    // Only the address is handed over; the object still belongs to this block and ends with it.
    // Its end must also withdraw it, or the next GetQuillmarkApp would return a dangling pointer.
    SetQuillmarkApp(&mine);
    EXPECT_EQ(GetQuillmarkApp(), &mine);
  }
  // A destroyed application is never handed out.
  EXPECT_EQ(GetQuillmarkApp(), standard);
  CQuillmarkApp other;
  SetQuillmarkApp(&other);
  // Setting null brings back the standard instance, so GetQuillmarkApp does not return null
  // afterwards, even though other is still alive.
  SetQuillmarkApp(nullptr);
  EXPECT_EQ(GetQuillmarkApp(), standard);
}
