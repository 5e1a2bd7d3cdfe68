// The decoding vocabulary of the broker layouts: line splitting, number
// cleaning, symbol defaults, trade codes, months, expirations and option
// symbols.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "services/CsvDecoding.h"
#include "services/CsvParser.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"

namespace {

using Fields = std::vector<std::string>;

// Calls the decoding helpers directly with literal texts and compares their results, without files
// or a database. The tests follow a row's way through decoding: splitting a line, cleaning
// numbers, filling in symbol defaults and trade codes, then working out expiration dates and
// option symbols. Unusable input is answered in two ways that callers must tell apart: some
// helpers return an empty text, zero or false, others throw ValueReadError. The last tests derive
// a minimal layout from CsvParser to check its header test and how it stores rows; they share the
// global ServiceLogger, which is released around each of them.
TEST(SplitLine, ColumnsQuotesAndLineEnds) {
  struct Case {
    const char* name;
    std::string line;
    Fields expected;
  };
  // A quote is special only at the start of a field, so ab"c keeps it, and text after a closing
  // quote is joined on: "12"34 gives 1234. CR and NUL end the line, but a line end inside quotes
  // belongs to the field. The NUL case passes its length of 7, since a string made from the bare
  // literal would stop at the NUL.
  const Case cases[] = {
      {"quoted comma", "a,\"b,c\",d", {"a", "b,c", "d"}},
      {"doubled quote", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"trailing comma", "a,b,", {"a", "b", ""}},
      {"quoted part followed by text", "\"12\"34,z", {"1234", "z"}},
      {"quote inside a field is kept", "ab\"c,d", {"ab\"c", "d"}},
      {"empty line", "", {""}},
      {"carriage return ends the line", "a,b\r\nc", {"a", "b"}},
      {"line end inside quotes is kept", "\"a\nb\",c", {"a\nb", "c"}},
      {"NUL ends the line", std::string("a,b\0c,d", 7), {"a", "b"}},
      {"separator only", ",", {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand to show that SplitLine replaces the old content instead of appending to
    // it.
    Fields fields = {"left over"};
    SplitLine(fields, c.line, ',');
    EXPECT_EQ(fields, c.expected);
  }
}

// The text is changed in place, and the return value tells whether anything is left of it. The
// sign is lost: -$1,234.50 and (1,234.50) both become 1234.50, so the direction cannot be read
// from the result.
TEST(CleanNumber, DropsSignsCurrencyParenthesesAndCommas) {
  struct Case {
    const char* text;
    const char* expected;
    bool notEmpty;
  };
  // Only the marks go, whatever the rest is: an option symbol keeps its letters and digits. Blanks
  // are dropped in front of the number but kept after it, as 12.5 with its trailing blank shows.
  const Case cases[] = {
      {"-$1,234.50", "1234.50", true},
      {"(1,234.50)", "1234.50", true},
      {"+$ 5", "5", true},
      {"-IBM080119C00100000", "IBM080119C00100000", true},
      {"$()-+ ", "", false},
      {"", "", false},
      {"12.5 ", "12.5 ", true},
      {"1,000,000", "1000000", true},
      {"(12", "12", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(CleanNumber(text), c.notEmpty);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(SymbolDefaults, ByTypeAndInOrder) {
  struct Case {
    int type;
    SymbolFields extra;
  };
  // What every type receives; the cases list only what their type adds.
  const SymbolFields common = {{SymColumnMultiplier, "1"}, {SymColumnCurConvRate, "1"}, {SymColumnCurName2, "USD"},
                               {SymColumnLotSize, "1"},    {SymColumnVerified, "0"}};
  // Options on stocks get a contract size of 100 and a placeholder as underlying. The index option
  // gets another placeholder and no contract size, and the undefined type adds nothing.
  const Case cases[] = {
      {SecurityTypeStock, {{SymColumnContSize, "1"}}},
      {SecurityTypeCall, {{SymColumnContSize, "100"}, {SymColumnUnder, "!STOCK!"}, {SymColumnLeap, "0"}}},
      {SecurityTypePut, {{SymColumnContSize, "100"}, {SymColumnUnder, "!STOCK!"}, {SymColumnLeap, "0"}}},
      {SecurityTypeCallIndexOption, {{SymColumnUnder, "!INDEX!"}}},
      {SecurityTypeMutualFund, {{SymColumnContSize, "0"}}},
      {SecurityTypeCash, {{SymColumnContSize, "0"}}},
      {SecurityTypeUndefined, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    SymbolFields record;
    SetSymbolDefaults(c.type, record);
    SymbolFields expected = common;
    expected[SymColumnType] = std::to_string(c.type);
    for (const auto& [column, text] : c.extra) expected[column] = text;
    // Compares the whole map, so a column set without being expected fails the test as surely as a
    // missing one.
    EXPECT_EQ(record, expected);
  }
  // An underlying already set stays.
  SymbolFields option = {{SymColumnUnder, "IBM"}};
  SetSymbolDefaults(SecurityTypePut, option);
  EXPECT_EQ(option[SymColumnUnder], "IBM");
}

// The action depends on security type and trade code together, position and type on the code
// alone. Buy and sell short give position 1, sell and buy to cover position 2; the type is 1 for
// buy and sell and 2 for the short pair.
TEST(TradeCodes, PositionTypeAndActionTables) {
  struct Case {
    int securityType;
    int code;
    const char* action;
    const char* pos;
    const char* type;
  };
  // An action of 0 is ambiguous: it is a stock purchase, but also the answer for an undefined
  // security type or an unlisted code. Only the unlisted codes 5 and 7 give 0 for position and
  // type as well.
  const Case cases[] = {
      {SecurityTypeStock, TradeCodeBuy, "0", "1", "1"},       {SecurityTypeStock, TradeCodeSell, "2", "2", "1"},
      {SecurityTypeStock, TradeCodeSellShort, "3", "1", "2"}, {SecurityTypeStock, TradeCodeBuyToCover, "4", "2", "2"},
      {SecurityTypeCall, TradeCodeBuy, "5", "1", "1"},        {SecurityTypeCall, TradeCodeSell, "6", "2", "1"},
      {SecurityTypeCall, TradeCodeSellShort, "9", "1", "2"},  {SecurityTypeCall, TradeCodeBuyToCover, "10", "2", "2"},
      {SecurityTypePut, TradeCodeBuy, "7", "1", "1"},         {SecurityTypePut, TradeCodeSell, "8", "2", "1"},
      {SecurityTypePut, TradeCodeSellShort, "11", "1", "2"},  {SecurityTypePut, TradeCodeBuyToCover, "12", "2", "2"},
      {SecurityTypeUndefined, TradeCodeSell, "0", "2", "1"},  {SecurityTypeStock, 5, "0", "0", "0"},
      {SecurityTypeCall, 7, "0", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.securityType) + "/" + std::to_string(c.code));
    EXPECT_EQ(ActionOfTradeCode(c.securityType, c.code), c.action);
    EXPECT_EQ(PosOfTradeCode(c.code), c.pos);
    EXPECT_EQ(TypeOfTradeCode(c.code), c.type);
  }
}

// Accepts three letters in capitals or with just the first one capital. Other spellings give 0 and
// no error, so callers have to check for it.
TEST(Months, TwoSpellingsOfEachAbbreviation) {
  EXPECT_EQ(MonthNumber("JAN"), 1);
  EXPECT_EQ(MonthNumber("Jan"), 1);
  EXPECT_EQ(MonthNumber("SEP"), 9);
  EXPECT_EQ(MonthNumber("Dec"), 12);
  EXPECT_EQ(MonthNumber("jan"), 0);
  EXPECT_EQ(MonthNumber("JANUARY"), 0);
  EXPECT_EQ(MonthNumber("JAn"), 0);
}

TEST(Expirations, DateTextsFromNumbersAndWords) {
  struct Case {
    int year, month, day;
    const char* expected;
  };
  // A day of 0 or less stands for the third Friday: March 2012 has Fridays on the 2nd, 9th and
  // 16th. A given day is used as it is, even Saturday 1/19/2008. Years 12 and 8 are read as 2012
  // and 2008, and a month outside 1 to 12 gives an empty text.
  const Case cases[] = {
      {2012, 3, 0, "3/16/2012 23:59:59"}, {12, 3, 0, "3/16/2012 23:59:59"}, {8, 1, 0, "1/18/2008 23:59:59"},
      {2008, 1, 19, "1/19/2008 23:59:59"}, {2009, 2, -1, "2/20/2009 23:59:59"}, {2015, 5, 0, "5/15/2015 23:59:59"},
      {2008, 0, 0, ""},                     {2008, 13, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(ExpirationDateText(c.year, c.month, c.day), c.expected);
  }
  EXPECT_EQ(ExpirationFromText("08", "Jan", "19"), "1/19/2008 23:59:59");
  // An empty day means the third Friday, whereas an empty year, or a day that is not a number,
  // throws.
  EXPECT_EQ(ExpirationFromText("2008", "FEB", ""), "2/15/2008 23:59:59");
  EXPECT_THROW(ExpirationFromText("", "Jan", "19"), ValueReadError);
  EXPECT_THROW(ExpirationFromText("08", "Jan", "x"), ValueReadError);
}

// The letter before the last gives the month, A to L for calls and M to X for puts. The code holds
// no year, so it comes from the trade date: the trade's own year, or the next one if that month's
// third Friday has already passed.
TEST(Expirations, FromTheMonthLetterOfAnOptionCode) {
  struct Case {
    const char* code;
    const char* trade;
    const char* expected;
  };
  const Case cases[] = {
      {"IBMMT", "6/20/2008", "1/16/2009 23:59:59"},   // January put traded in June: next January
      {"IBMAT", "01/07/2008", "1/18/2008 23:59:59"},  // January call before its expiry
      {"IBMAT", "1/18/2008", "1/18/2008 23:59:59"},   // on the day itself
      {"IBMAT", "1/19/2008", "1/16/2009 23:59:59"},   // the day after
      {"IBMLT", "3/3/2008", "12/19/2008 23:59:59"},   // December call
      {"IBMXT", "3/3/2008", "12/19/2008 23:59:59"},   // December put
      {"IBMZT", "3/3/2008", ""},                      // no month letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.trade);
    EXPECT_EQ(OptionCodeExpiration(c.code, c.trade), c.expected);
  }
  // The month letter is valid here; it is the trade date that cannot be read, and this throws
  // instead of returning an empty text.
  EXPECT_THROW(OptionCodeExpiration("IBMAT", "Jan 7"), ValueReadError);
}

TEST(Expirations, YearsOutsideTheCalendarLeaveTheRowOutWithTheYearNamed) {
  // Each throws the error that leaves the row out; none wraps or overflows.
  struct Case {
    const char* name;
    std::function<std::string()> call;
    const char* error;
  };
  // The smallest int is written as a difference because 2147483648 does not fit an int literal. A
  // trade year too long for an int fails earlier, in ToInt, and so has a different message. A
  // January code traded on 12/31/9999 would expire in year 10000 and is refused for that year.
  const Case cases[] = {
      {"ten-digit year", [] { return ExpirationDateText(2147483647, 3, 0); }, "Year 2147483647 outside 1..9999"},
      {"five-digit year", [] { return ExpirationDateText(10000, 3, 1); }, "Year 10000 outside 1..9999"},
      {"negative year", [] { return ExpirationDateText(-5, 3, 0); }, "Year -5 outside 1..9999"},
      {"smallest year", [] { return ExpirationDateText(-2147483647 - 1, 3, 0); },
       "Year -2147483648 outside 1..9999"},
      {"year word", [] { return ExpirationFromText("2147483647", "MAR", ""); }, "Year 2147483647 outside 1..9999"},
      {"trade year of an option code", [] { return OptionCodeExpiration("XYZAT", "01/10/2147483647"); },
       "Year 2147483647 outside 1..9999"},
      {"trade year with leading zeros", [] { return OptionCodeExpiration("XYZAT", "01/10/002147483647"); },
       "Year 2147483647 outside 1..9999"},
      {"trade year beyond int", [] { return OptionCodeExpiration("XYZAT", "01/10/99999999999"); },
       "ToInt(\"99999999999\")"},
      {"expiry in the year after the last", [] { return OptionCodeExpiration("XYZAT", "12/31/9999"); },
       "Year 10000 outside 1..9999"},
      {"third Friday", [] { return std::to_string(ThirdFriday(2147483647, 1)); }, "Year 2147483647 outside 1..9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      const std::string text = c.call();
      // Reached only if the call returned; the text shows what it produced instead of throwing.
      ADD_FAILURE() << "no error, gave " << text;
    } catch (const ValueReadError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
  }
  // The ends of the calendar still give their expirations.
  EXPECT_EQ(ExpirationDateText(9999, 12, 0), "12/17/9999 23:59:59");
  // A year of 1 is taken as a two-digit year and becomes 2001.
  EXPECT_EQ(ExpirationDateText(1, 1, 0), "1/19/2001 23:59:59");
  // The trade of 12/1 precedes the third Friday, 12/17, so the expiry stays in 9999 and does not
  // roll over.
  EXPECT_EQ(OptionCodeExpiration("XYZLT", "12/1/9999"), "12/17/9999 23:59:59");
  // A month out of range gives 0, while a year out of range throws.
  EXPECT_EQ(ThirdFriday(2008, 13), 0);
}

// An empty result means no objection, not that the text is a date: plain words and an empty text
// pass too. The other results are worded to follow a column name, as in the messages for refused
// rows.
TEST(DateTexts, ProblemsAreTheYearsTheStoreCannotHoldAndNumbersItCannotRead) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const char* const outside = "has a year outside 1..9999";
  const char* const unreadable = "is not a readable date";
  // Dates of nothing but zeros pass, but year 0 with a real month and day does not. A year of
  // 2147483647 can still be read and is reported as outside, while twenty digits exceed any 64-bit
  // integer and make the text unreadable, in the time part too.
  const Case cases[] = {
      {"03/14/2008 09:30:00", ""},
      {"03/14/08", ""},  // 2008
      {"12/31/9999 23:59:59", ""},
      {"2008-03-14", ""},
      {"", ""},
      {"0/0/0", ""},
      {"0000-00-00 00:00:00", ""},
      {"not a date", ""},
      {"01/03/2147483647 10:00:00", outside},
      {"1/1/10000", outside},
      {"1/1/-5", outside},
      {"10000-01-01", outside},
      {"0000-01-01", outside},
      {"0005-01-01", ""},  // year first: as written
      {"1/1/99999999999999999999", unreadable},
      {"3/4/2009 10:20:99999999999999999999", unreadable},
      {"2009-03-04 99999999999999999999:00:00", unreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTextProblem(c.text), c.problem) << c.text;
}

TEST(Expirations, AnOptionCodeTradedOnATwoDigitYearReadsItAsTheDateReaderDoes) {
  struct Case {
    const char* trade;
    const char* expected;
  };
  const Case cases[] = {
      {"6/20/08", "1/16/2009 23:59:59"},  // below 30: this century
      {"3/3/29", "12/21/2029 23:59:59"},
      {"3/3/99", "12/17/1999 23:59:59"},  // 30 and above: the last one
      {"3/3/1999", "12/17/1999 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trade);
    // The June trade uses the January put code, so its expiry also has to move to the next year:
    // 08 becomes 2008 and the option expires in January 2009. The March trades use the December
    // call code and stay in their own year.
    const std::string code = std::string(c.trade).substr(0, 2) == "6/" ? "IBMMT" : "IBMLT";
    EXPECT_EQ(OptionCodeExpiration(code, c.trade), c.expected);
  }
}

TEST(OptionSymbols, UnderlyingDateKindAndStrike) {
  struct Case {
    int type;
    const char* expiration;
    const char* strike;
    bool ok;
    const char* expected;
  };
  // The symbol is the underlying, the date as yymmdd, C or P, and the strike in thousandths padded
  // to eight digits: 22.5 becomes 22500 and then 00022500. The largest strike that fits is
  // 99999.999; 100000 would need nine digits, and 1.2345 has a fourth decimal that would be lost.
  // The undefined type is written as P.
  const Case cases[] = {
      {SecurityTypeCall, "1/18/2008 23:59:59", "100", true, "IBM080118C00100000"},
      {SecurityTypePut, "1/18/2008 23:59:59", "22.5", true, "IBM080118P00022500"},
      {SecurityTypePut, "12/19/2008 23:59:59", "7.25", true, "IBM081219P00007250"},
      {SecurityTypeUndefined, "1/18/2008 23:59:59", "99999.999", true, "IBM080118P99999999"},
      {SecurityTypeCall, "1/18/2008 23:59:59", "100000", false, ""},
      {SecurityTypeCall, "1/18/2008 23:59:59", "1.2345", false, ""},
      {SecurityTypeCall, "123/18/2008 23:59:59", "100", false, ""},
      {SecurityTypeCall, "", "100", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.expiration) + " " + c.strike);
    // A marker that must survive: when MakeOptionSymbol returns false it leaves the output
    // untouched, whereas OptionSymbol returns an empty text for the same input.
    std::string symbol = "unchanged";
    EXPECT_EQ(MakeOptionSymbol(c.type, "IBM", c.expiration, c.strike, symbol), c.ok);
    EXPECT_EQ(symbol, c.ok ? c.expected : "unchanged");
    EXPECT_EQ(OptionSymbol(c.type, "IBM", c.expiration, c.strike), c.expected);
  }
  // The last eight characters of a strike of 7.25.
  const std::string symbol = OptionSymbol(SecurityTypeCall, "X", "3/16/2012 23:59:59", "7.25");
  EXPECT_EQ(symbol.substr(symbol.size() - 8), "00007250");
}

// A layout that keeps the base's header test and parsing.
class PlainLayout : public CsvParser {
 public:
  // The columns to clean belong to the base class, so they are assigned in the body; an
  // initialiser list can only name a class's own members and bases.
  PlainLayout(const std::string& header, std::vector<unsigned> clean) : CsvParser("Plain", header, ',') {
    m_CleanColumns = std::move(clean);
  }
  // Adds no symbols or trades, because these tests end at the split and cleaned fields.
  bool Decode(std::map<std::string, SymbolFields>&, std::map<std::string, TransFields>&) override { return true; }
  // Exposes the row that GetRow loaded last; the next GetRow changes what the reference shows.
  // Inside this class the name hides the file's Fields alias, so the return type is written out.
  const std::vector<std::string>& Fields() const { return m_Fields; }
};

class CsvParserTest : public ::testing::Test {
 protected:
  // Starts each test without an earlier logger, since one of them counts its lines; TearDown keeps
  // those lines from reaching later tests.
  void SetUp() override { ServiceLogger::Release(); }
  void TearDown() override { ServiceLogger::Release(); }
};

TEST_F(CsvParserTest, ColumnCountComesFromTheHeadersSeparators) {
  // Eight commas, one of them inside a quoted heading.
  PlainLayout layout("A,B,\"C,D\",E,F,G,H,I", {});
  // Eight separators give nine columns although the quoted heading holds one of them, so the count
  // is not the number of headings SplitLine would find.
  EXPECT_EQ(layout.GetColumnCount(), 9u);
  EXPECT_TRUE(layout.IsHeader("A,B,\"C,D\",E,F,G,H,I"));
  EXPECT_FALSE(layout.IsHeader("A,B,\"C,D\",E,F,G,H, I"));
  EXPECT_FALSE(layout.IsHeader("a,B,\"C,D\",E,F,G,H,I"));
}

TEST_F(CsvParserTest, StoresRowsOfTheExpectedWidthWithCleanedColumns) {
  // Column numbers start at 0, so Quantity and Amount are cleaned and Symbol is not. Column 7 does
  // not exist in this layout and must be passed over without harm.
  PlainLayout layout("Symbol,Quantity,Amount", {1, 2, 7});
  EXPECT_TRUE(layout.Parse("IBM,-100,\"(1,234.50)\""));
  // Rows that are too short or too long are turned away and not stored, so they take no row
  // number. The quoted comma in the first row does not count towards the width.
  EXPECT_FALSE(layout.Parse("IBM,100"));
  EXPECT_FALSE(layout.Parse("IBM,100,1,2"));
  EXPECT_TRUE(layout.Parse("-MSFT,(5),$3"));
  EXPECT_EQ(layout.GetRowCount(), 2u);
  // GetRow puts the stored row into the fields read on the next line, so its success is asserted
  // first.
  ASSERT_TRUE(layout.GetRow(0));
  EXPECT_EQ(layout.Fields(), (Fields{"IBM", "100", "1234.50"}));
  ASSERT_TRUE(layout.GetRow(1));
  // The minus of -MSFT stays because column 0 is not among the cleaned ones, while (5) and $3 lose
  // their marks.
  EXPECT_EQ(layout.Fields(), (Fields{"-MSFT", "5", "3"}));
  EXPECT_FALSE(layout.GetRow(2));
  // Two lines for the two rows turned away; the number holds only because SetUp released the
  // logger.
  EXPECT_EQ(ServiceLogger::Instance()->GetLineCount(), 2u);
}

}  // namespace
