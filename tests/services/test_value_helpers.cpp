/*
 * Pins down how texts, numbers, dates and action codes are converted and classified, and how a
 * failed read is reported. Most tests run a local table of cases through one or two helpers, so a
 * new rule usually means a new row. The logging test differs: it works on the shared
 * ServiceLogger, which it releases before and after use, and then reads the log file back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "core/EnumTypes.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

TEST(ValueHelpers, NumberReadsTakeTheLeadingNumberOrFailWithTheirErrorText) {
  struct IntCase {
    const char* text;
    bool ok;
    int value;
    const char* error;
  };
  // Leading blanks are skipped and reading stops at the first character that does not fit, so
  // "7.9" gives 7. A text that does not begin with a number fails, as does 99999999999, which is
  // beyond the int range. The error quotes the input inside the name of the helper.
  const IntCase ints[] = {
      {" 42abc", true, 42, ""},  {"-17", true, -17, ""},          {"7.9", true, 7, ""},
      {"", false, 0, "ToInt(\"\")"}, {"$5", false, 0, "ToInt(\"$5\")"}, {"abc", false, 0, "ToInt(\"abc\")"},
      {"99999999999", false, 0, "ToInt(\"99999999999\")"},
  };
  for (const IntCase& c : ints) {
    SCOPED_TRACE(c.text);
    // A value no case expects: finding it again after a failed read proves that the helper left
    // the caller's variable alone.
    int value = -999;
    std::string error;
    EXPECT_EQ(ToInt(c.text, value, error), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -999);
    EXPECT_EQ(error, c.error);
  }
  struct DoubleCase {
    const char* text;
    bool ok;
    double value;
    const char* error;
  };
  // A dollar sign fails here, while ProRate below accepts one.
  const DoubleCase doubles[] = {
      {" 3.25 shares", true, 3.25, ""}, {"-1e3", true, -1000.0, ""},
      {"", false, 0, "ToDouble(\"\")"}, {"$1.50", false, 0, "ToDouble(\"$1.50\")"},
  };
  for (const DoubleCase& c : doubles) {
    SCOPED_TRACE(c.text);
    double value = -999.0;
    std::string error;
    EXPECT_EQ(ToDouble(c.text, value, error), c.ok);
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : -999.0);
    EXPECT_EQ(error, c.error);
  }
}

TEST(ValueHelpers, AFailedReadInARunIsLoggedAsAnErrorAndTheRunGoesOn) {
  // Drops a logger an earlier test may have left, so that the next call starts one on this test's
  // own path.
  ServiceLogger::Release();
  const std::string path = qmtest::MakeTempFolder("read_errors") + "/import.log";
  ServiceLogger::Instance(path, "FileImporter");
  int count = 0;
  double amount = 0;
  int good = 0;
  // Three records: a good one, one with a bad quantity, one with a bad price.
  const char* quantities[] = {"10", "$5", "3"};
  const char* prices[] = {"1.5", "2", "n/a"};
  // Record 0 passes both reads. Record 1 stops at "$5", so its valid price is not read and it logs
  // one line, not two. Record 2 gets past the quantity and fails on "n/a". The index counts from 0
  // but the log from 1, hence Record 0002 and Record 0003 below.
  for (int record = 0; record < 3; ++record) {
    if (!ToIntOrLog(quantities[record], count, record)) continue;
    if (!ToDoubleOrLog(prices[record], amount, record)) continue;
    ++good;
  }
  ServiceLogger::Release();
  EXPECT_EQ(good, 1);
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // Must stop the test on failure, since the next lines index both entries.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\tError\tRecord 0002\tToInt(\"$5\")"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\tError\tRecord 0003\tToDouble(\"n/a\")"), std::string::npos) << lines[1];
}

// DoubleToText keeps six significant digits, so 1234567 turns into 1.23457e+06; amounts need
// AmountToText, tested next. 4000000000 would not fit a signed int. A two-digit year 09 is read as
// 2009, and a date without a time matches a packed value made without one.
TEST(ValueHelpers, TextsOfNumbersAndDates) {
  EXPECT_EQ(IntToText(-1234567), "-1234567");
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(UIntToText(4000000000u), "4000000000");
  EXPECT_EQ(DoubleToText(0.1), "0.1");
  EXPECT_EQ(DoubleToText(2.0), "2");
  EXPECT_EQ(DoubleToText(1234567.0), "1.23457e+06");
  EXPECT_EQ(DateTextToValue("01/05/2009 09:03:07"), qmtest::MakePacked(2009, 1, 5, 9, 3, 7));
  EXPECT_EQ(DateTextToValue("1/5/09"), qmtest::MakePacked(2009, 1, 5));
}

TEST(ValueHelpers, AmountsKeepEveryMillionthWhateverTheirSize) {
  struct Case {
    double value;
    const char* expected;
  };
  // Amounts are rounded to six decimals and lose their trailing zeros, without ever using an
  // exponent. The product 100 * (10459.99 / 100) may be off in its last bits, which the rounding
  // hides. 0.0000004 is under half a millionth and becomes 0, and its negative must not become
  // "-0".
  const Case cases[] = {
      {10459.99, "10459.99"},
      {104.5999, "104.5999"},
      {100 * (10459.99 / 100), "10459.99"},
      {1234567.891, "1234567.891"},
      {3.0, "3"},
      {-0.5, "-0.5"},
      {0.0000004, "0"},
      {-0.0000004, "0"},
      {1e20, "100000000000000000000"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::nan(""), "nan"},
  };
  for (const Case& c : cases) EXPECT_EQ(AmountToText(c.value), c.expected) << c.value;
}

TEST(ValueHelpers, PositionAndTypeOfEveryAction) {
  // action ranges -> position, type
  struct Range {
    int from, to, pos, type;
  };
  // Both ends of a range are included. Codes 35 and 52 give -1 like those outside 0 to 56, whereas
  // 24 to 34 and 36 to 40 give 0, so the two results must be kept apart.
  const Range ranges[] = {
      {0, 1, 1, 1},   {21, 21, 1, 1}, {3, 3, 1, 2},   {9, 9, 1, 2},   {11, 11, 1, 2}, {5, 5, 1, 1},
      {7, 7, 1, 1},   {2, 2, 2, 1},   {6, 6, 2, 1},   {8, 8, 2, 1},   {13, 14, 2, 1}, {17, 17, 2, 1},
      {19, 19, 2, 1}, {22, 23, 2, 1}, {43, 44, 2, 1}, {47, 49, 2, 1}, {51, 51, 2, 1}, {53, 54, 2, 1},
      {4, 4, 2, 2},   {10, 10, 2, 2}, {12, 12, 2, 2}, {15, 16, 2, 2}, {18, 18, 2, 2}, {20, 20, 2, 2},
      {41, 42, 2, 2}, {50, 50, 2, 2}, {55, 56, 2, 2}, {45, 46, 2, 3}, {24, 34, 0, 0}, {36, 40, 0, 0},
      {35, 35, -1, -1}, {52, 52, -1, -1}, {-5, -1, -1, -1}, {57, 60, -1, -1},
  };
  int covered = 0;
  for (const Range& r : ranges) {
    for (int action = r.from; action <= r.to; ++action) {
      SCOPED_TRACE(action);
      EXPECT_EQ(ActionToPos(action), r.pos);
      EXPECT_EQ(ActionToType(action), r.type);
      EXPECT_EQ(PosTextOfAction(action), std::to_string(r.pos));
      EXPECT_EQ(TypeTextOfAction(action), std::to_string(r.type));
      if (action >= 0 && action <= 56) ++covered;
    }
  }
  // Codes 0 to 56 make 57, so an action left out of the table fails here; the probes below 0 and
  // above 56 are not counted.
  EXPECT_EQ(covered, 57);
}

TEST(ValueHelpers, HoldingPeriodCountsCalendarDates) {
  struct Case {
    const char* opened;
    const char* closed;
    int held;
  };
  // No fixed number of days gives these results: 2/28/2023 to 2/29/2024 and 12/31/2008 to 1/1/2010
  // both span 366 days, yet the first is short term and the second long term. The anniversary
  // itself still belongs to the shorter class, after one year as after five.
  const Case cases[] = {
      {"1/2/2008", "1/2/2009", HeldTypeShortTerm},               // exactly one year
      {"1/2/2008", "1/3/2009", HeldTypeLongTerm},                // one year and a day
      {"1/2/2008 10:00", "1/3/2009 09:00", HeldTypeLongTerm},    // an earlier hour on the later date
      {"1/2/2008 09:00", "1/2/2009 23:59", HeldTypeShortTerm},   // a later hour on the anniversary
      {"12/31/2008", "1/1/2010", HeldTypeLongTerm},
      {"1/2/2008", "1/2/2013", HeldTypeLongTerm},                // exactly five years
      {"1/2/2008", "1/3/2013", HeldTypeVeryLongTerm},            // five years and a day
      {"1/3/2009", "1/2/2008", HeldTypeShortTerm},               // closed before opened
      {"2/28/2023", "2/29/2024", HeldTypeShortTerm},             // the leap day is within the year
      {"2/28/2023", "3/1/2024", HeldTypeLongTerm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opened) + " -> " + c.closed);
    EXPECT_EQ(HoldingPeriodOf(c.opened, c.closed), c.held);
  }
}

TEST(ValueHelpers, ExpiryActionsOfOpeningOptionTrades) {
  struct Case {
    int action;
    int securityType;
    int expired;
  };
  // For a journal-in the action does not tell a call from a put, so the security type decides.
  // Trades that open no option position, such as a stock buy or the sale of a held call, give
  // TransActionIgnore.
  const Case cases[] = {
      {TransActionBuyCall, SecurityTypeCall, TransActionExpireBuyCall},
      {TransActionBuyPut, SecurityTypePut, TransActionExpireBuyPut},
      {TransActionSaleCallToOpen, SecurityTypeCall, TransActionExpireSaleCallOpen},
      {TransActionSalePutToOpen, SecurityTypePut, TransActionExpireSalePutOpen},
      {TransActionJournalIn, SecurityTypeCall, TransActionExpireBuyCall},
      {TransActionJournalIn, SecurityTypePut, TransActionExpireBuyPut},
      {TransActionJournalIn, SecurityTypeCallIndexOption, TransActionExpireBuyPut},
      {TransActionBuy, SecurityTypeStock, TransActionIgnore},
      {TransActionSaleCall, SecurityTypeCall, TransActionIgnore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(ExpireActionOf(c.action, c.securityType), c.expired);
  }
}

// The result is third * second / first: 1500 * 4 / 10 is 600, negated when the last argument is 1
// but not when it is 0 or 2. Dollar signs, commas and percent signs are dropped, so "50%" counts
// as 50 and 2 * 50 / 1000 is 0.1. A zero or empty first text gives 0 instead of a division by
// zero.
TEST(ValueHelpers, ProRateScalesAndNegates) {
  EXPECT_DOUBLE_EQ(ProRate("10", "4", "1500", 1), -600.0);
  EXPECT_DOUBLE_EQ(ProRate("10", "4", "1500", 0), 600.0);
  EXPECT_DOUBLE_EQ(ProRate("$1,000", "50%", "2", 2), 0.1);
  EXPECT_DOUBLE_EQ(ProRate("0", "4", "1500", 1), 0.0);
  EXPECT_DOUBLE_EQ(ProRate("", "4", "1500", 0), 0.0);
}
