// How the Etrade layouts read the traded security from a row's symbol text
// and description.
#include <gtest/gtest.h>

#include <string>

#include "core/EnumTypes.h"
#include "services/ServiceLogger.h"
#include "services/ValueHelpers.h"
#include "services/layouts/SecurityInfo.h"

namespace {

class SecurityInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { ServiceLogger::Release(); }
  void TearDown() override { ServiceLogger::Release(); }
  // Lines the reading wrote to the import log so far.
  static unsigned LogLines() { return ServiceLogger::Instance()->GetLineCount(); }
};

TEST_F(SecurityInfoTest, SecurityTypeOfADescription) {
  struct Case {
    const char* description;
    SecurityWords words;
    int type;
    unsigned logged;
  };
  const Case cases[] = {
      {"CALLAWAY GOLF CO PUT CALL", SecurityWords::History, SecurityTypeStock, 0},
      {"INTL BUSINESS MACHINES", SecurityWords::TaxYear, SecurityTypeStock, 0},
      {"1 IBM Jan 19 '08 $100 Call OPTION", SecurityWords::History, SecurityTypeCall, 0},
      {"1 IBM Jan 19 '08 $100 Call", SecurityWords::History, SecurityTypeUndefined, 1},
      {"  2 IBM FEB 08 100 PUTS ", SecurityWords::History, SecurityTypePut, 0},
      {"2 IBM PUT-CALL SPREAD", SecurityWords::TaxYear, SecurityTypePut, 0},
      {"2 IBM JAN 08 100 CALLS", SecurityWords::TaxYear, SecurityTypeCall, 0},
      {"3M CO", SecurityWords::History, SecurityTypeUndefined, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const unsigned before = LogLines();
    EXPECT_EQ(ParseSecurityType(c.description, c.words), c.type);
    EXPECT_EQ(LogLines() - before, c.logged);
  }
}

TEST_F(SecurityInfoTest, OptionFromTheSymbolText) {
  SecurityInfo history("IBM Jan 19 '08 $100 Call", "IBM JAN 19 2008 100.0 CALL");
  history.Read(SecurityWords::History, 0);
  EXPECT_EQ(history.m_Type, SecurityTypeCall);
  EXPECT_EQ(history.m_Symbol, "IBM080119C00100000");
  EXPECT_EQ(history.m_Underlying, "IBM");
  EXPECT_EQ(history.m_Expiration, "1/19/2008 23:59:59");
  EXPECT_EQ(history.m_Strike, "100");

  // "CALL" is a call word of the tax-year layout only.
  SecurityInfo taxYear("MSFT Mar 22 '08 $27.5 CALL", "");
  taxYear.Read(SecurityWords::TaxYear, 0);
  EXPECT_EQ(taxYear.m_Type, SecurityTypeCall);
  EXPECT_EQ(taxYear.m_Symbol, "MSFT080322C00027500");
  SecurityInfo notCall("MSFT Mar 22 '08 $27.5 CALL", "");
  notCall.Read(SecurityWords::History, 0);
  EXPECT_EQ(notCall.m_Symbol, "MSFT Mar 22 '08 $27.5 CALL");  // no " Call" or " Put": not an option text

  SymbolFields record;
  history.FillSymbolRecord(record);
  EXPECT_EQ(record[SymColumnName], "IBM080119C00100000");
  EXPECT_EQ(record[SymColumnResearch], "IBM080119C00100000");
  EXPECT_EQ(record[SymColumnUnder], "IBM");
  EXPECT_EQ(record[SymColumnExpDate], "1/19/2008 23:59:59");
  EXPECT_EQ(record[SymColumnStrike], "100");
  EXPECT_EQ(record[SymColumnContSize], "100");
  EXPECT_EQ(record[SymColumnDesc], "IBM JAN 19 2008 100.0 CALL");
}

TEST_F(SecurityInfoTest, OptionFromTheDescription) {
  // A long date word: the month and year from it, the third Friday.
  SecurityInfo longDate("IBMAS", "1 IBM Jan'08 $95 CALL OPTION");
  longDate.Read(SecurityWords::History, 0);
  EXPECT_EQ(longDate.m_Type, SecurityTypeCall);
  EXPECT_EQ(longDate.m_Symbol, "IBMAS");
  EXPECT_EQ(longDate.m_Expiration, "1/18/2008 23:59:59");
  EXPECT_EQ(longDate.m_Strike, "95");
  EXPECT_EQ(longDate.m_Underlying, "IBM");

  // A short date word: the rest of the description read as a symbol text.
  SecurityInfo shortDate("IBMNB", "1 IBM Feb 16 '08 $110 Put OPTION");
  shortDate.Read(SecurityWords::History, 0);
  EXPECT_EQ(shortDate.m_Type, SecurityTypePut);
  EXPECT_EQ(shortDate.m_Symbol, "IBMNB");
  EXPECT_EQ(shortDate.m_Expiration, "2/16/2008 23:59:59");
  EXPECT_EQ(shortDate.m_Strike, "110");

  // A stock keeps no option details.
  SecurityInfo stock("IBM", "INTL BUSINESS MACHINES");
  stock.Read(SecurityWords::History, 0);
  SymbolFields record;
  stock.FillSymbolRecord(record);
  EXPECT_EQ(record.count(SymColumnUnder), 0u);
  EXPECT_EQ(record.count(SymColumnExpDate), 0u);
  EXPECT_EQ(record[SymColumnContSize], "1");
}

TEST_F(SecurityInfoTest, TooFewWordsAreLoggedAndANumberThatIsNoneStopsTheRow) {
  // Four words of six: logged, and the strike word stands where the year is
  // read.
  SecurityInfo fourWords("IBM Jan 19 Put", "");
  unsigned before = LogLines();
  EXPECT_THROW(fourWords.Read(SecurityWords::TaxYear, 3), ValueReadError);
  EXPECT_EQ(LogLines() - before, 1u);

  // A description of three words: logged, then its rest read as a symbol
  // text, logged again, without a year.
  SecurityInfo threeWords("IBMAS", "1 IBM CALL");
  before = LogLines();
  EXPECT_THROW(threeWords.Read(SecurityWords::TaxYear, 0), ValueReadError);
  EXPECT_EQ(LogLines() - before, 2u);

  // An unknown kind word is a put.
  SecurityInfo otherKind("IBM Jan 19 08 $100 X Put", "");
  otherKind.Read(SecurityWords::TaxYear, 3);
  EXPECT_EQ(otherKind.m_Type, SecurityTypePut);

  SecurityInfo unknownMonth("IBM Foo 19 '08 $100 Call", "");
  before = LogLines();
  unknownMonth.Read(SecurityWords::History, 4);
  EXPECT_EQ(unknownMonth.m_Expiration, "");
  EXPECT_EQ(unknownMonth.m_Symbol, "IBM Foo 19 '08 $100 Call");
  EXPECT_EQ(LogLines() - before, 2u);  // no expiration, symbol kept as given
}

}  // namespace
