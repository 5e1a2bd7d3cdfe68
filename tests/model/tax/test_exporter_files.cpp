#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "tests/model/tax/ExporterFixture.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakeItem;
using qmtest::MakePacked;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The writers over hand-built groupings of one symbol with a long name.
class ExporterFiles : public qmtest::ExporterTest {
 protected:
  void SetUp() override {
    ExporterTest::SetUp();
    AddSymbol("LONGSYMBOLNAME", SecurityTypeStock);
    AddReportChoices();
    HSymbolCache::Destroy();
    m_groups = new HTaxGroup;
    CreateGroupManager()->SetGroupings(nullptr, m_groups);
  }

  // A pair of the quantity bought at 10 on 01/05/2004 and sold at the price
  // on 03/10/2004, in account 1.
  HTaxGroupPair* AddPair(double quantity, double salePrice, double buyPrice = 10.0) {
    auto* pair = new HTaxGroupPair("LONGSYMBOLNAME");
    pair->m_Quantity = quantity;
    pair->SetClose(MakeItem("2", TransActionSale, quantity, salePrice, MakePacked(2004, 3, 10, 12), "LONGSYMBOLNAME"));
    pair->SetOpen(MakeItem("1", TransActionBuy, quantity, buyPrice, MakePacked(2004, 1, 5, 12), "LONGSYMBOLNAME"));
    m_groups->Add(pair);
    return pair;
  }

  std::string Write(int id, const HExportRequest& given, int* result = nullptr) {
    HExportRequest request = given;
    const int r = HExporter().Export(id, &request);
    if (result) *result = r;
    return ReadFile(request.m_FilePath);
  }

  HTaxGroup* m_groups = nullptr;
};

// 51 sale rows: two page lines; the 51st entry is the first slot of page 2.
// Descriptions are cut to 11 characters; amounts are whole dollars.
TEST_F(ExporterFiles, TaxWisePagesAndFieldNumbers) {
  for (int i = 1; i <= 51; ++i) AddPair(i, 12.0);
  const std::vector<std::string> lines = Lines(Write(31, Request("pages.tw")));
  ASSERT_EQ(lines.size(), 3u + 51u * 5u);
  EXPECT_EQ(lines[0], "36 1 0 0 0");
  EXPECT_EQ(lines[1], "227 1 0 36 1");
  EXPECT_EQ(lines[2], "227 2 0 36 1");
  // First entry: "1 LONGSYMBOLNAME sh." cut to 11 characters.
  EXPECT_EQ(lines[3], "227 1 1 0 0 1 LONGSYMBO");
  EXPECT_EQ(lines[4], "227 1 2 0 0 01/05/2004");
  EXPECT_EQ(lines[5], "227 1 3 0 0 03/10/2004");
  EXPECT_EQ(lines[6], "227 1 4 0 0 12");
  EXPECT_EQ(lines[7], "227 1 5 0 0 10");
  // Slot 3 of page 1: fields 31 to 35.
  EXPECT_EQ(lines[3 + 15], "227 1 31 0 0 4 LONGSYMBO");
  EXPECT_EQ(lines[3 + 19], "227 1 35 0 0 40");
  // The 50th entry ends page 1 with fields 491 to 495.
  EXPECT_EQ(lines[3 + 49 * 5 + 4], "227 1 495 0 0 500");
  // The 51st: page 2, fields 1 to 5.
  const std::size_t last = 3 + 50 * 5;
  EXPECT_EQ(lines[last], "227 2 1 0 0 51 LONGSYMB");
  EXPECT_EQ(lines[last + 1], "227 2 2 0 0 01/05/2004");
  EXPECT_EQ(lines[last + 2], "227 2 3 0 0 03/10/2004");
  EXPECT_EQ(lines[last + 3], "227 2 4 0 0 612");
  EXPECT_EQ(lines[last + 4], "227 2 5 0 0 510");
}

// Page lines follow the number of rows, "Wash Adj." rows included: 25 washed
// lots make 50 rows (one page), 26 make 52 (two pages).
TEST_F(ExporterFiles, TaxWisePageLinesCountAdjustmentRows) {
  for (int lots : {25, 26}) {
    m_groups->Clear();
    for (int i = 0; i < lots; ++i) {
      HTaxGroupPair* pair = AddPair(10, 8.0);
      HTaxSubGroupClose wash;
      wash.m_fWashShares = 10;
      wash.m_fWashDollars = 20;
      pair->m_WashSubGroups.push_back(wash);
    }
    const std::string written = Write(31, Request("wash_pages.tw"));
    EXPECT_EQ(Contains(written, "227 2 0 36 1"), lots == 26) << lots;
    EXPECT_TRUE(Contains(written, "227 1 11 0 0 Wash Adj.\r\n227 1 12 0 0 01/05/2004\r\n227 1 13 0 0 03/10/2004\r\n"
                                  "227 1 14 0 0 0\r\n227 1 15 0 0 -20\r\n"))
        << lots;
  }
}

// The TaxWise entries of fractional lots in whole dollars, each adding up as
// written: 8.2 shares bought at 62.37 (511.434) and sold at 10.2843
// (84.33126) are 84 against 511, a loss of 427; a disallowed 427.60 is
// adjusted by 427, never more than that loss. A lot whose first 3.6 shares
// carry a basis adjustment of 100.40 is written as those 3.6 shares (37
// against 325) and the other 4.6 (47 against 287): the shares left after a
// part keep their fraction.
TEST_F(ExporterFiles, TaxWiseWholeDollarsOfFractionalLotsAddUp) {
  HTaxGroupPair* washed = AddPair(8.2, 10.2843, 62.37);
  HTaxSubGroupClose wash;
  wash.m_fWashShares = 8.2;
  wash.m_fWashDollars = 427.60;
  washed->m_WashSubGroups.push_back(wash);
  const std::vector<std::string> lines = Lines(Write(31, Request("fractional.tw")));
  ASSERT_EQ(lines.size(), 2u + 10u);
  EXPECT_EQ(lines[2], "227 1 1 0 0 8.2 LONGSYM");
  EXPECT_EQ(lines[5], "227 1 4 0 0 84");
  EXPECT_EQ(lines[6], "227 1 5 0 0 511");
  EXPECT_EQ(lines[7], "227 1 11 0 0 Wash Adj.");
  EXPECT_EQ(lines[10], "227 1 14 0 0 0");
  EXPECT_EQ(lines[11], "227 1 15 0 0 -427");

  m_groups->Clear();
  HTaxGroupPair* replacement = AddPair(8.2, 10.2843, 62.37);
  HTaxSubGroupOpen basis;
  basis.m_fBasisAdjShares = 3.6;
  basis.m_fBasisAdjDollars = 100.40;
  basis.m_AcquiredDate = HDateTime(2003, 12, 1, 12, 0, 0);
  replacement->m_BasisSubGroups.push_back(basis);
  const std::vector<std::string> parts = Lines(Write(31, Request("parts.tw")));
  ASSERT_EQ(parts.size(), 2u + 10u);
  EXPECT_EQ(parts[2], "227 1 1 0 0 3.6 LONGSYM");  // the shares as held, though the amounts are whole
  EXPECT_EQ(parts[3], "227 1 2 0 0 12/01/2003");
  EXPECT_EQ(parts[5], "227 1 4 0 0 37");
  EXPECT_EQ(parts[6], "227 1 5 0 0 325");
  EXPECT_EQ(parts[10], "227 1 14 0 0 47");
  EXPECT_EQ(parts[11], "227 1 15 0 0 287");
}

// Fixed-width lines: description cut to 15, dates without slashes, amounts at
// 2 decimals in 8 characters; an amount wider than its field fails the
// export and writes no file.
TEST_F(ExporterFiles, FixedWidthFieldsAndAmountsTooWide) {
  AddPair(100, 12.0);
  int result = 1;
  EXPECT_EQ(Write(32, Request("fixed.txt"), &result),
            "T    100 LONGSYMBOLN0105200403102004"
            "1200.00 1000.00   \r\n");
  EXPECT_EQ(result, 0);

  AddPair(1000, 100.0);  // sales price 100000.00: nine characters
  EXPECT_EQ(Write(32, Request("wide.txt"), &result), "<missing>");
  EXPECT_EQ(result, -1);
}

// Files of many more rows than the writers hold at a time: every pair once,
// in the grouping's order, each washed lot followed by its adjustment (its
// own line in the CSV, a record of its own in version 36, the lot's sixth
// line in version 042).
TEST_F(ExporterFiles, ManyPairsAreEachWrittenOnceInOrder) {
  constexpr int kPairs = 1200;
  for (int i = 1; i <= kPairs; ++i) {
    const bool washed = i % 3 == 0;
    HTaxGroupPair* pair = AddPair(i, washed ? 8.0 : 12.0);
    if (!washed) continue;
    HTaxSubGroupClose wash;
    wash.m_fWashShares = i;
    wash.m_fWashDollars = 2.0 * i;
    pair->m_WashSubGroups.push_back(wash);
  }
  const auto description = [](int i) { return std::to_string(i) + " LONGSYMBOLNAME sh."; };
  const auto adjustment = [](int i) { return std::to_string(2 * i) + ".0000"; };

  // Gain/loss CSV: one line per row after the header.
  std::vector<std::string> expected = {"Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss"};
  for (int i = 1; i <= kPairs; ++i) {
    expected.push_back("\"" + description(i) + "\",\"01/05/2004\",\"03/10/2004\",\"" +
                       std::to_string(i % 3 == 0 ? 8 * i : 12 * i) + ".0000\",\"" + std::to_string(10 * i) +
                       ".0000\",\"" + (i % 3 == 0 ? "-" + adjustment(i) : adjustment(i)) + "\"");
    if (i % 3 == 0)
      expected.push_back("\"Wash Adj.\",\"01/05/2004\",\"03/10/2004\",\"\",\"-" + adjustment(i) + "\",\"" +
                         adjustment(i) + "\"");
  }
  EXPECT_EQ(Lines(Write(30, Request("many.csv"))), expected);

  // The description lines of the TXF records in order, with the lines of
  // each record.
  const auto records = [](const std::string& text) {
    std::vector<std::vector<std::string>> out(1);
    for (const std::string& line : Lines(text)) {
      out.back().push_back(line);
      if (line == "^") out.emplace_back();
    }
    out.pop_back();
    return out;
  };
  const std::vector<std::vector<std::string>> v42 = records(Write(34, Request("many42.txf")));
  ASSERT_EQ(v42.size(), 1u + kPairs);  // the header record first
  for (int i = 1; i <= kPairs; ++i) {
    const std::vector<std::string>& record = v42[static_cast<std::size_t>(i)];
    ASSERT_EQ(record.size(), i % 3 == 0 ? 11u : 10u) << i;
    EXPECT_EQ(record[4], "P" + description(i));
    if (i % 3 == 0) EXPECT_EQ(record[9], "$" + adjustment(i));
  }

  const std::vector<std::vector<std::string>> v36 = records(Write(38, Request("many36.txf")));
  ASSERT_EQ(v36.size(), 1u + kPairs + kPairs / 3);
  std::size_t at = 1;
  for (int i = 1; i <= kPairs; ++i) {
    ASSERT_EQ(v36[at].size(), 10u) << i;
    EXPECT_EQ(v36[at++][4], "P" + description(i));
    if (i % 3 != 0) continue;
    EXPECT_EQ(v36[at][4], "PWash Adj.") << i;
    EXPECT_EQ(v36[at++][7], "$-" + adjustment(i)) << i;
  }
}

}  // namespace
