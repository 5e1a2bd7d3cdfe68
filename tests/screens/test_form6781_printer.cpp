/*
 * Checks what the Form 6781 printer draws by letting it print to a recording device and comparing
 * the recorded calls as text, coordinates included. A test fills a view model with rows, header
 * and subtotal texts and hands the device its address. PreparePrint then writes the first row of
 * every page into the model and sets the device's page count, and PrintPage prints one page and
 * returns its calls. Expected positions are pixels of a 600 dpi letter page, six for each layout
 * unit, so a changed margin, column width or drawing order shows up here as a changed string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "screens/HForm6781Printer.h"
#include "screens/HViewDataModel.h"
#include "tests/support/RecordingPrintDevice.h"

namespace {

using qmtest::RecordingPrintDevice;

// QM_TESTS_DIR has to be defined by the build as the tests' source directory, so the golden file
// is found whatever directory the test runs from.
std::string GoldenPath(const std::string& name) {
  return ((std::filesystem::path(QM_TESTS_DIR) / "screens") / "golden" / name).string();
}

// Rows as the reports screen shows them: "$" amounts and minus signs.
void AddRows(HViewDataModel& model, int count, int columns = 4) {
  // Cell 0 stays empty and is not printed; the printed columns start at cell 1, so a row holds
  // columns + 1 cells. Row 1 reads "Account 1", "$100.00", "-1.50", "1.25", and with seven columns
  // three cells of "1.00" follow.
  for (int n = 1; n <= count; ++n) {
    HRow row{"", "Account " + std::to_string(n), "$" + std::to_string(100 * n) + ".00",
             "-" + std::to_string(n) + ".50", std::to_string(n) + ".25"};
    while (static_cast<int>(row.size()) < columns + 1) row.push_back("1.00");
    model.rows.push_back(row);
  }
}

// The expected strings elsewhere repeat these values: the period appears as "Tax Year: 2025" and
// the date as "03/14/2026". A change here also has to reach those strings and the golden list.
void FillHeader(HViewDataModel& model) {
  model.header.account = "Futures 1256";
  model.header.broker = "Northgate Futures";
  model.header.name = "Dana Whitfield";
  model.header.taxId = "12-3456789";
  model.header.footNote = "Prepared for the tax return";
  model.header.period = "2025";
  model.header.datePrinted = HDateTime(2026, 3, 14);
}

// A 600 dpi letter device showing the model.
void ShowModel(RecordingPrintDevice& device, HViewDataModel& model, bool landscape) {
  // The device gets the model's address, so the model must outlive the printing. The tests
  // therefore declare the model before the device.
  device.SetLetter(600, landscape);
  device.SetPrintModel(&model);
}

// Prints one page, counted from 1, with a new printer, so nothing kept in a printer carries over
// from PreparePrint or an earlier page. Clearing the calls first limits the result to this page,
// and returning a copy lets a caller keep page 1 while page 2 is printed. PreparePrint is not
// called here; a test that needs page starts calls it before.
std::vector<std::string> PrintPage(RecordingPrintDevice& device, int page, bool split = false) {
  device.ClearCalls();
  device.SetCurrentPage(page);
  HForm6781Printer printer;
  printer.SetSplitYear(split);
  EXPECT_EQ(printer.Print(&device), 0);
  return device.Calls();
}

// The text of a recorded call: what lies between its first and last quote.
std::string QuotedText(const std::string& call) {
  // For TextOut(150, 1530, "Name:") this gives Name:. A call without quotes, or with a single one,
  // gives an empty string.
  size_t a = call.find('"');
  size_t b = call.rfind('"');
  return a == std::string::npos || b <= a ? std::string() : call.substr(a + 1, b - a - 1);
}

// The result begins with the marker's own call and runs to the end of the page; it is empty when
// no call holds the marker.
std::vector<std::string> CallsAfter(const std::vector<std::string>& calls, const std::string& marker) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].find(marker) != std::string::npos) return {calls.begin() + i, calls.end()};
  return {};
}

// Both entry points answer a null device with 1, where success is 0.
TEST(Form6781PrinterTest, WithoutDeviceNothingIsDone) {
  HForm6781Printer printer;
  EXPECT_EQ(printer.PreparePrint(nullptr), 1);
  EXPECT_EQ(printer.Print(nullptr), 1);
}

// A landscape page takes 31 rows and a portrait page 41. The cases sit on both sides of the page
// break: 31 landscape rows fit one page, 32 start a second at row index 31, and 63 start a third
// at 62.
TEST(Form6781PrinterTest, PaginatesByOrientation) {
  struct Case {
    bool landscape;
    int rows;
    std::vector<int> starts;
  };
  const Case cases[] = {
      {true, 0, {}}, {true, 1, {0}}, {true, 31, {0}}, {true, 32, {0, 31}}, {true, 63, {0, 31, 62}},
      {false, 41, {0}}, {false, 42, {0, 41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.landscape ? "landscape " : "portrait ") + std::to_string(c.rows));
    HViewDataModel model;
    AddRows(model, c.rows);
    RecordingPrintDevice device;
    ShowModel(device, model, c.landscape);
    HForm6781Printer printer;
    EXPECT_EQ(printer.PreparePrint(&device), 0);
    EXPECT_EQ(model.pageStarts, c.starts);
    // Without rows there are no page starts, yet the device is still told one page, the one that
    // says there are no transactions.
    EXPECT_EQ(device.GetPageCount(), c.starts.empty() ? 1 : static_cast<int>(c.starts.size()));
    // Paginating must draw nothing; the drawing belongs to Print.
    EXPECT_TRUE(device.Calls().empty());
  }
}

TEST(Form6781PrinterTest, BothPagesEndWithTheSameSubtotalLine) {
  for (bool landscape : {true, false}) {
    SCOPED_TRACE(landscape ? "landscape" : "portrait");
    HViewDataModel model;
    // One row more than a page holds, so both orientations give exactly two pages.
    AddRows(model, landscape ? 32 : 42);
    // The printer takes the subtotals from the model and does not add up the rows: the same texts
    // are expected for 32 and for 42 rows, though their first columns sum to 52,800 and 90,300.
    model.texts = {"52,800.00", "(48.00)", "528.00"};
    RecordingPrintDevice device;
    ShowModel(device, model, landscape);
    HForm6781Printer().PreparePrint(&device);
    ASSERT_EQ(model.pageStarts.size(), 2u);
    std::vector<std::string> ends[2];
    for (int page = 1; page <= 2; ++page) {
      // The tail holds everything drawn from the label on. Comparing it with exactly four texts
      // also proves that the subtotal line is the last thing on the page.
      std::vector<std::string> tail = CallsAfter(PrintPage(device, page), "\"Subtotal:\"");
      for (const std::string& call : tail) ends[page - 1].push_back(QuotedText(call));
    }
    EXPECT_EQ(ends[0], (std::vector<std::string>{"Subtotal:", "52,800.00", "(48.00)", "528.00"}));
    EXPECT_EQ(ends[0], ends[1]);
  }
}

TEST(Form6781PrinterTest, DrawListOfTwoLandscapePagesMatchesTheGoldenList) {
  HViewDataModel model;
  AddRows(model, 32);
  FillHeader(model);
  model.texts = {"52,800.00", "(48.00)", "528.00"};
  RecordingPrintDevice device;
  ShowModel(device, model, true);
  HForm6781Printer().PreparePrint(&device);
  // The file holds one list of calls for each page, compared in order, so even two swapped calls
  // fail the test.
  const auto golden = qmtest::ReadDrawListPages(GoldenPath("form6781_landscape_32_rows.txt"));
  ASSERT_EQ(golden.size(), 2u);
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(PrintPage(device, page), golden[page - 1]);
  }
}

TEST(Form6781PrinterTest, SplitYearPrintsSevenColumnsWithTwoLineHeadings) {
  HViewDataModel model;
  AddRows(model, 1, 7);
  RecordingPrintDevice device;
  ShowModel(device, model, true);
  HForm6781Printer().PreparePrint(&device);
  std::vector<std::string> calls = PrintPage(device, 1, true);

  // Seven columns of 140 with a gap of 10, from the landscape margin of 25.
  std::vector<std::string> lines = device.CallsStartingWith("DrawLine(");
  std::vector<std::string> expectedLines;
  for (int c = 0; c < 7; ++c) {
    // For the first column this is 25 * 6 = 150 to 930, for the seventh (25 + 900) * 6 = 5550 to
    // 6330. The rule under a heading is 130 units wide, ten less than its column.
    int left = (25 + 150 * c) * 6;
    expectedLines.push_back("DrawLine(" + std::to_string(left) + ", 1354, " + std::to_string(left + 130 * 6) +
                            ", 1354)");
  }
  EXPECT_EQ(lines, expectedLines);

  // The two heading lines lie at 1156 and 1252. Each column draws its upper text and then its
  // lower one, so the expected list runs in pairs, with an empty upper text where a heading needs
  // one line only.
  std::vector<std::string> headings;
  for (const std::string& call : calls)
    if (call.rfind("DrawText(", 0) == 0 && (call.find(", 1156, ") != std::string::npos ||
                                            call.find(", 1252, ") != std::string::npos))
      headings.push_back(QuotedText(call));
  EXPECT_EQ(headings, (std::vector<std::string>{
                          "Identification", "(a)of Account", "", "(b)Gain/(Loss)", "Gain/(Loss)", "(c)Post May 5",
                          "", "(d)Short Term", "Short Term", "(e)Post May 5", "", "(f)Long Term", "Long Term",
                          "(g)Post May 5"}));

  // The one row prints seven cells; the last one ends at the seventh box.
  std::vector<std::string> cells;
  for (const std::string& call : calls)
    if (call.rfind("DrawText(", 0) == 0 && call.find(", 1384, ") != std::string::npos) cells.push_back(call);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[0], "DrawText(150, 1384, 930, 1486, \"Account 1\")");
  EXPECT_EQ(cells[6], "DrawText(5550, 1384, 6330, 1486, \"1.00\")");
}

TEST(Form6781PrinterTest, LongSubtotalsWidenLaterBoxesAndLowerEverySecond) {
  // Split columns in landscape: amount column k (1 to 6) spans
  // 175 + 150 (k - 1) to that + 130; the subtotal line lies at 1588 to 1690.
  auto box = [](int k, bool wide, bool lower) {
    // Amount column 1 runs from 175 * 6 = 1050 to 1830. Widening moves the left edge 240 pixels
    // out and keeps the right edge; lowering moves the box down by its own height of 102.
    int left = (175 + 150 * (k - 1)) * 6;
    int right = left + 130 * 6;
    int top = lower ? 1690 : 1588;
    return std::to_string(wide ? left - 240 : left) + ", " + std::to_string(top) + ", " + std::to_string(right) +
           ", " + std::to_string(top + 102);
  };
  struct Case {
    const char* third;
    bool split;
    std::vector<std::string> boxes;
  };
  // The third subtotal sets the limit: eleven characters still fit, twelve widen its box and those
  // after it. Widened, box 4 would start at 3750 - 240 = 3510, before box 3 ends at 3630, which is
  // why every second box goes one line lower.
  const Case cases[] = {
      {"(234,567.89)", true,
       {box(1, false, false), box(2, false, false), box(3, true, false), box(4, true, true), box(5, true, false),
        box(6, true, true)}},
      {"(34,567.89)", true,
       {box(1, false, false), box(2, false, false), box(3, false, false), box(4, false, false),
        box(5, false, false), box(6, false, false)}},
      // Four columns: the third amount column is the last one.
      {"(234,567.89)", false, {"1740, 1588, 2850, 1690", "3030, 1588, 4140, 1690", "4080, 1588, 5430, 1690"}},
      {"(34,567.89)", false, {"1740, 1588, 2850, 1690", "3030, 1588, 4140, 1690", "4320, 1588, 5430, 1690"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.third) + (c.split ? " split" : " plain"));
    HViewDataModel model;
    AddRows(model, 1, c.split ? 7 : 4);
    model.texts = {"1.00", "2.00", c.third, "4.00", "5.00", "6.00"};
    RecordingPrintDevice device;
    ShowModel(device, model, true);
    HForm6781Printer().PreparePrint(&device);
    std::vector<std::string> tail = CallsAfter(PrintPage(device, 1, c.split), "\"Subtotal:\"");
    // The label and the amounts are all that follows. In the plain layout only three of the six
    // texts in the model are printed.
    ASSERT_EQ(tail.size(), c.boxes.size() + 1);
    // The label's box ends where the split year's narrow first total begins.
    EXPECT_EQ(tail[0], c.split ? "DrawText(150, 1588, 1050, 1690, \"Subtotal:\")"
                               : "DrawText(150, 1588, 1170, 1690, \"Subtotal:\")");
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      EXPECT_EQ(tail[i + 1], "DrawText(" + c.boxes[i] + ", \"" + model.texts[i] + "\")");
    }
  }
}

TEST(Form6781PrinterTest, LongBrokerAndNameAreCut) {
  struct Case {
    std::string broker;
    std::string name;
    std::string printedBroker;
    std::string printedName;
  };
  // The broker may have 21 characters and the name 20. One more cuts the text so that the dots
  // still fit the limit: 18 letters and "..." for the broker, 17 and "..." for the name.
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRSTU", "abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRSTU", "abcdefghijklmnopqrst"},
      {"ABCDEFGHIJKLMNOPQRSTUV", "abcdefghijklmnopqrstu", "ABCDEFGHIJKLMNOPQR...", "abcdefghijklmnopq..."},
  };
  for (const Case& c : cases) {
    HViewDataModel model;
    model.header.broker = c.broker;
    model.header.name = c.name;
    RecordingPrintDevice device;
    ShowModel(device, model, true);
    std::vector<std::string> calls = PrintPage(device, 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(558, 540, \"" + c.printedBroker + "\")"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(4710, 540, \"" + c.printedName + "\")"), calls.end());
  }
}

TEST(Form6781PrinterTest, WithoutRowsShowsNoTransactionsAndNoSubtotal) {
  HViewDataModel model;
  model.texts = {"0.00", "0.00", "0.00"};
  RecordingPrintDevice device;
  ShowModel(device, model, true);
  EXPECT_EQ(HForm6781Printer().PreparePrint(&device), 0);
  EXPECT_TRUE(model.pageStarts.empty());
  // Page 2 does not exist here; printing it anyway shows the "(cont.)" heading and "Page 2 of 1",
  // as the count comes from PreparePrint.
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<std::string> calls = PrintPage(device, page);
    const std::string heading = page == 1 ? "No Transactions grouped" : "No Transactions grouped (cont.)";
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(150, 1530, \"" + heading + "\")"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "TextOut(5520, 4860, \"Page " + std::to_string(page) + " of 1\")"),
              calls.end());
    EXPECT_TRUE(CallsAfter(calls, "\"Subtotal:\"").empty());
    // The column headings are the last thing drawn, then the rows' font.
    EXPECT_EQ(calls[calls.size() - 2], "DrawLine(4320, 1354, 5430, 1354)");
    EXPECT_EQ(calls.back(), "SelectFont(3)");
  }
}

TEST(Form6781PrinterTest, LandscapeMovesTitleDateNameAndId) {
  HViewDataModel model;
  FillHeader(model);
  // Positions of the title, tax year, date, "Name:", "ID:", broker, account,
  // name and id. Portrait has the margin 20, landscape 25: the broker and
  // account move only by the margin, the title, tax year and date 160 more,
  // the name and id 200 more.
  struct Case {
    bool landscape;
    std::vector<std::string> texts;
  };
  // In pixels the margin adds 5 * 6 = 30, so the broker goes from 528 to 558. The title adds 30 +
  // 160 * 6 = 990, from 1800 to 2790, and the name 30 + 200 * 6 = 1230, from 3480 to 4710.
  // Vertical positions are the same in both orientations.
  const Case cases[] = {
      {false,
       {"TextOut(1800, 300, \"  Form 6781\")", "TextOut(900, 120, \"Tax Year: 2025\")",
        "TextOut(1920, 552, \"03/14/2026\")", "TextOut(3120, 552, \"Name:\")", "TextOut(3120, 732, \"ID:\")",
        "TextOut(528, 540, \"Northgate Futures\")", "TextOut(528, 720, \"Futures 1256\")",
        "TextOut(3480, 540, \"Dana Whitfield\")", "TextOut(3480, 720, \"12-3456789\")"}},
      {true,
       {"TextOut(2790, 300, \"  Form 6781\")", "TextOut(1890, 120, \"Tax Year: 2025\")",
        "TextOut(2910, 552, \"03/14/2026\")", "TextOut(4350, 552, \"Name:\")", "TextOut(4350, 732, \"ID:\")",
        "TextOut(558, 540, \"Northgate Futures\")", "TextOut(558, 720, \"Futures 1256\")",
        "TextOut(4710, 540, \"Dana Whitfield\")", "TextOut(4710, 720, \"12-3456789\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.landscape ? "landscape" : "portrait");
    RecordingPrintDevice device;
    ShowModel(device, model, c.landscape);
    std::vector<std::string> calls = PrintPage(device, 1);
    for (const std::string& text : c.texts)
      EXPECT_NE(std::find(calls.begin(), calls.end(), text), calls.end()) << text;
  }
}

}  // namespace
