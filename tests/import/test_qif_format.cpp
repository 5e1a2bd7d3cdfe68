// The QIF reader: investment records become ten-cell rows; other sections,
// other letters and lower-case letters give nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/HChunkBuffer.h"
#include "import/HQifFormat.h"

namespace {

HTable ReadText(const std::string& text, std::map<std::string, int>* columnsOut = nullptr) {
  HChunkBuffer buffer;
  buffer.Append(text);
  HQifFormat reader;
  HTable rows;
  std::map<std::string, int> columns;
  EXPECT_TRUE(reader.Read(buffer, rows, columns));
  if (columnsOut) *columnsOut = columns;
  return rows;
}

std::string Fixture(const char* name) {
  std::ifstream in(std::string(QM_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(QifFormat, InvestmentFixtureGivesItsRecords) {
  std::map<std::string, int> columns;
  const HTable rows = ReadText(Fixture("investments.qif"), &columns);
  const std::map<std::string, int> expectedColumns = {
      {"trans_dttrade", 0}, {"trans_dtsettle", 1}, {"trans_action", 2}, {"trans_qty", 3},
      {"trans_unitprice", 4}, {"trans_commission", 5}, {"trans_total", 6}, {"sym_name", 7},
      {"sym_desc", 8}, {"trans_note_user", 9}};
  EXPECT_EQ(columns, expectedColumns);
  const std::vector<HRow> expected = {
      {"12/31/04", "12/31/04", "Buy", "10", "80.5", "0", "805.00", "IBM", "", ""},
      {"1/5/2009", "1/5/2009", "Buy", "100", "25.5", "10", "2,550.00", "MSFT", "", ""},
      {"1/5/09", "1/5/09", "Sell", "50", "27", "", "1,345.00", "MSFT", "", "Part sale"},
      {"1/5/2009", "1/5/2009", "Div", "", "", "", "12.50", "IBM", "", ""},
      {"2/1/2009", "2/1/2009", "ReinvDiv", "0.2", "62.5", "", "12.50", "IBM", "", ""},
      {"", "", "", "", "", "", "", "", "", ""},
  };
  EXPECT_EQ(rows.m_Rows, expected);
}

TEST(QifFormat, DatesAreSlashed) {
  struct Case {
    const char* line;
    const char* date;
  };
  for (const Case& c : {Case{"D12/31' 4", "12/31/04"}, Case{"D1/5'09", "1/5/09"}, Case{"D1-5-2009", "1/5/2009"},
                        Case{"D 3/7/2010 ", "3/7/2010"}}) {
    const HTable rows = ReadText(std::string("!Type:Invst\n") + c.line + "\n^\n");
    ASSERT_EQ(rows.size(), 1u) << c.line;
    EXPECT_EQ(rows[0][0], c.date) << c.line;
    EXPECT_EQ(rows[0][1], c.date) << c.line;
  }
}

TEST(QifFormat, OnlyTheInvestmentSectionGivesRows) {
  // Before any header, and in other sections, records give nothing.
  EXPECT_TRUE(ReadText("D1/2/2009\nNBuy\n^\n!Type:Bank\nD1/2/2009\n^\n").empty());
  // A lower-case letter is ignored but still makes the record one with data;
  // a later line of a letter replaces the earlier one.
  const HTable rows = ReadText("!TYPE:INVST\nyMSFT\n^\nNBuy\nNSell\n^\n!Type:Cat\nNBuy\n^\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], HRow(10));
  EXPECT_EQ(rows[1][2], "Sell");
}

TEST(QifFormat, LinesLoseTheirTrailingBlanksAndCarriageReturns) {
  HChunkBuffer buffer;
  buffer.Append("!Type:Invst\r\nMsay \"a\nb\"\r\nX \t\r\n\r\n");
  HQifFormat reader;
  reader.ReadLines(buffer);
  // A line keeps its last character (a lone carriage return reads as blank).
  EXPECT_EQ(reader.GetLines(), (std::vector<std::string>{"!Type:Invst", "Msay \"a\nb\"", "X", "\r"}));
}

}  // namespace
