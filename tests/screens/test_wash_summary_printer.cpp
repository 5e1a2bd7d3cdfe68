/*
 * Checks how the wash sale print job splits its rows into pages and what it draws on them. A test
 * fills an HWashSaleViewModel and hands it to a RecordingPrintDevice; HWashSummaryPrinter then
 * works through that device alone. PreparePrint writes the first row index of each page into the
 * model's pageStarts, and Print draws the page that the device has as its current one. The device
 * keeps the drawing calls as texts, which are compared with single expected calls or with a golden
 * list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "screens/HGroupsReportPrinter.h"
#include "screens/HViewDataModel.h"
#include "screens/HWashSummaryPrinter.h"
#include "tests/support/RecordingPrintDevice.h"

namespace {

using qmtest::RecordingPrintDevice;

std::string GoldenPath(const std::string& name) {
  return ((std::filesystem::path(QM_TESTS_DIR) / "screens") / "golden" / name).string();
}

// Rows of 13 texts; every second row (from the first) is flagged "Y".
void AddRows(HWashSaleViewModel& model, int count) {
  for (int n = 1; n <= count; ++n) {
    model.rows.push_back({"", "SYM" + std::to_string(n), std::to_string(10 * n), "01/02/2025",
                          "(" + std::to_string(n) + ".50)", "IRA", "01/10/2025", "not printed", "02/01/2025",
                          "Brokerage", std::to_string(n) + ".00", "(" + std::to_string(n) + ".25)",
                          n % 2 == 1 ? "Y" : "N"});
  }
}

void FillModel(HWashSaleViewModel& model) {
  model.header.account = "Brokerage Margin";
  model.header.period = "01/01/2025 - 12/31/2025";
  model.header.footNote = "Prepared for the tax return";
  model.header.datePrinted = HDateTime(2026, 3, 14);
  // These texts are given, not added up here, but they suit 37 rows of AddRows: 1 + 2 + ... + 37
  // is 703, and 37 times 0.25 more makes 712.25.
  model.totalsTexts = {"(703.00)", "703.00", "(712.25)", "(10.00)", "(722.25)", "4.00"};
}

std::vector<std::string> PrintPage(RecordingPrintDevice& device, int page) {
  device.ClearCalls();
  device.SetCurrentPage(page);
  // A new printer draws every page, so what PreparePrint found must reach it through the model and
  // not through printer fields. Clearing the calls first keeps the previous page out of the
  // result.
  HWashSummaryPrinter printer;
  EXPECT_EQ(printer.Print(&device), 0);
  return device.Calls();
}

bool Has(const std::vector<std::string>& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(WashSummaryPrinterTest, WithoutDeviceNothingIsDone) {
  HWashSummaryPrinter printer;
  EXPECT_EQ(printer.PreparePrint(nullptr), 1);
  EXPECT_EQ(printer.Print(nullptr), 1);
}

TEST(WashSummaryPrinterTest, PaginatesByOrientation) {
  struct Case {
    bool landscape;
    int rows;
    std::vector<int> starts;
  };
  // Starts are zero-based row indexes, one per page, and no rows give an empty list. With 33
  // landscape rows the page is over the 32 of a last page, so 32 stay and one moves on; with 37
  // the first page can take its full 36.
  const Case cases[] = {
      // The last page keeps room for the subtotal and the carried line above
      // the foot note: 32 rows with them, 36 without.
      {true, 0, {}}, {true, 32, {0}}, {true, 33, {0, 32}}, {true, 36, {0, 32}}, {true, 37, {0, 36}},
      {true, 73, {0, 36, 72}},
      {false, 46, {0}}, {false, 47, {0, 46}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.landscape ? "landscape " : "portrait ") + std::to_string(c.rows));
    HWashSaleViewModel model;
    AddRows(model, c.rows);
    RecordingPrintDevice device;
    device.SetLetter(600, c.landscape);
    device.SetPrintModel(&model);
    EXPECT_EQ(HWashSummaryPrinter().PreparePrint(&device), 0);
    EXPECT_EQ(model.pageStarts, c.starts);
    // Preparing must not draw anything; it only works out the pages.
    EXPECT_TRUE(device.Calls().empty());
  }
}

TEST(WashSummaryPrinterTest, DrawListOfTwoLandscapePagesMatchesTheGoldenList) {
  HWashSaleViewModel model;
  AddRows(model, 37);
  FillModel(model);
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HWashSummaryPrinter().PreparePrint(&device);
  const auto golden = qmtest::ReadDrawListPages(GoldenPath("wash_summary_landscape_37_rows.txt"));
  // Stops here on a wrong page count, because the loop below indexes golden by page.
  ASSERT_EQ(golden.size(), 2u);
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(PrintPage(device, page), golden[page - 1]);
  }
}

TEST(WashSummaryPrinterTest, RowsFlaggedYPrintInTheNormalFace) {
  struct Case {
    std::vector<std::string> flags;  // empty: the row has no flag cell
    int font;
  };
  // Only the exact text "Y" gives font 3. Lower case, an empty text and a row that ends before the
  // flag cell all give font 2.
  const Case cases[] = {{{"Y"}, 3}, {{"N"}, 2}, {{""}, 2}, {{"y"}, 2}, {{}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? "(no flag)" : "\"" + c.flags[0] + "\"");
    HWashSaleViewModel model;
    // Twelve filler cells put the flag, when there is one, at index 12, the same place as in
    // AddRows.
    HRow row(12, "x");
    row.insert(row.end(), c.flags.begin(), c.flags.end());
    model.rows.push_back(row);
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    HWashSummaryPrinter().PreparePrint(&device);
    std::vector<std::string> calls = PrintPage(device, 1);
    // The font selected right before the row's first cell.
    auto first = std::find(calls.begin(), calls.end(), "DrawText(150, 870, 630, 972, \"x\")");
    ASSERT_NE(first, calls.end());
    // Guards the step back by two: one other call stands between the font selection and the cell's
    // text.
    ASSERT_GE(first - calls.begin(), 2);
    EXPECT_EQ(*(first - 2), "SelectFont(" + std::to_string(c.font) + ")");
  }
}

TEST(WashSummaryPrinterTest, WithoutRowsShowsOnlyTheNoDataLine) {
  HWashSaleViewModel model;
  FillModel(model);
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HWashSummaryPrinter().PreparePrint(&device);
  std::vector<std::string> calls = PrintPage(device, 1);
  ASSERT_GE(calls.size(), 2u);
  // Checking the last two calls shows that nothing is drawn after the message, while the page
  // frame before it still says page 1 of 1.
  EXPECT_EQ(calls[calls.size() - 2], "SelectFont(0)");
  EXPECT_EQ(calls.back(), "TextOut(150, 966, \"No wash sales data available\")");
  EXPECT_TRUE(Has(calls, "TextOut(5520, 4740, \"Page 1 of 1\")"));
  EXPECT_TRUE(Has(calls, "DrawLine(5664, 864, 6342, 864)"));
  EXPECT_TRUE(std::none_of(calls.begin(), calls.end(),
                           [](const std::string& call) { return call.find("Subtotal:") != std::string::npos; }));
}

// Rows whose account names take three lines of their column (17 each) are
// paginated by those lines: 12 fill a landscape page, 10 leave room on the
// last page for the subtotal and the carried line.
TEST(WashSummaryPrinterTest, RowsOfLongAccountNamesPaginateByTheirLines) {
  struct Case {
    int rows;
    std::vector<int> starts;
  };
  // At three lines a row, ten rows take 30 of the 32 lines of a last page and an eleventh would
  // need 33, so 11 rows split into 10 and 1. Twelve rows fill the 36 lines of a page that has
  // another after it.
  const Case cases[] = {{10, {0}}, {11, {0, 10}}, {12, {0, 10}}, {13, {0, 12}}, {25, {0, 12, 24}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    HWashSaleViewModel model;
    AddRows(model, c.rows);
    for (HRow& row : model.rows) row[5] = "Beancount Brokerage Account";
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    EXPECT_EQ(HWashSummaryPrinter().PreparePrint(&device), 0);
    EXPECT_EQ(model.pageStarts, c.starts);
  }
}

TEST(WashSummaryPrinterTest, LongAccountIsCut) {
  struct Case {
    std::string account;
    std::string printed;
  };
  // Twenty characters are printed whole. With 21, the first 17 are kept and three dots added, so
  // the result is again 20 long.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
      {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQ..."},
  };
  for (const Case& c : cases) {
    HWashSaleViewModel model;
    model.header.account = c.account;
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    // PreparePrint is not called here, so the account line must be drawn without any page starts.
    EXPECT_TRUE(Has(PrintPage(device, 1), "TextOut(750, 420, \"" + c.printed + "\")")) << c.account;
  }
}

TEST(GroupsReportPrinterTest, RecordStartsWithoutDeviceOnPageOne) {
  HGroupsReportPrinter printer;
  EXPECT_EQ(printer.m_device, nullptr);
  EXPECT_EQ(printer.m_page, 1);
  EXPECT_EQ(printer.m_x, 0);
  EXPECT_EQ(printer.m_y, 0);
  EXPECT_EQ(printer.m_sx, 0.0);
  EXPECT_EQ(printer.m_sy, 0.0);
  EXPECT_EQ(printer.m_pageWidth, 0);
  EXPECT_EQ(printer.m_pageHeight, 0);
  EXPECT_TRUE(printer.m_columnWidths.empty());
}

}  // namespace
