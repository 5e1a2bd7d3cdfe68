// The Performance screen's page printer on the recording print device (Letter
// paper at 600 dpi unless a test says otherwise), and the screen model's
// print hand-off (messages 15 and 6) over the embedded database.
//
// The golden draw lists in golden/ were worked out from the page layout, not
// captured from the printer: at 600 dpi one hundredth of an inch is 6 device
// units, the page 6600 x 5100 in landscape, the title centred by its estimate
// of 72 units a character plus 40, the column boxes from 0.40 inch on, each
// ending 0.10 inch before its column's right edge, rows 0.17 inch apart from
// y 989, the foot note at 0.40 inch and 0.80 inch above the bottom.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "performance/HPerfPrinter.h"
#include "screens/HViewDataModel.h"
#include "tests/performance/PerfListsFixture.h"
#include "tests/support/FakeControls.h"
#include "tests/support/RecordingPrintDevice.h"

namespace {

using qmtest::RecordingPrintDevice;
using Calls = std::vector<std::string>;

// Checks page printing by comparing recorded drawing calls as text. One fixture fills a data model
// by hand, points the recording device at it and calls the printer directly; the other starts the
// screen over a database and sends it the prepare and print messages. In both, the device carries
// the model, so the printer reaches rows, totals and header through it. To print a list page by
// page, a prepare pass lays out the pages, then a page number is set, the record cleared and the
// page drawn.
std::string GoldenPath(const std::string& name) { return (std::filesystem::path(QM_PERF_GOLDEN) / name).string(); }

void FillHeader(HReportHeader& header) {
  header.account = "Main Brokerage";
  header.period = "01/01/2025 - 12/31/2025";
  header.footNote = "Prepared for the tax return";
  header.datePrinted = HDateTime(2026, 3, 14);
}

// Row k of the realized details (cell 0 the id, then the twelve columns).
HRow DetailsRow(int k) {
  // Pads to two digits so that symbols keep one length: row 3 is "SYM03", row 12 "SYM12".
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  // The values vary by k to reach different formatting: odd rows have a negative quantity, row 3 a
  // negative cost, and rows divisible by 3 a loss written with a dollar sign before the minus. Row
  // 3 meets all three conditions, so a test that needs just one row of negatives can use it alone.
  return {std::to_string(1000 + k), "SYM" + two(k), k % 2 ? "-100" : "100", "5,000.00", "03/02/2025",
          std::to_string(200 + k), k == 3 ? "-1,000.00" : "4,000.00", "01/02/2025", std::to_string(100 + k), "9.99",
          k % 3 == 0 ? "$-250.00" : "1,000.00", "25.00%", "1.50"};
}

HRow RiskRow(const std::string& symbol) {
  return {"7", symbol, "Zeta Corp", "-50", "$10.00", "12.00", "-$9.00", "15.00", "-3.00", "-150.00", "-1.00", "12.5%"};
}

// Matches a whole recorded call, so position, box and text must agree exactly.
bool Contains(const Calls& calls, const std::string& text) {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}

// Counts the calls that contain the part, not its occurrences. Callers that put the quotes into
// the part match a complete text from its start or to its end; without them, "0%" would also be
// found in "12.50%".
size_t CountContaining(const Calls& calls, const std::string& part) {
  return static_cast<size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(part) != std::string::npos; }));
}

class PerfPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FillHeader(m_model.header);
    m_device.SetLetter(600, true);
    m_device.SetPrintModel(&m_model);
  }

  // Prepares and prints every page of a list view; the calls of each page.
  std::vector<Calls> PrintAll(int view, int mode = 0) {
    // The prepare pass must come first, since the loop below takes its page count from the device.
    // EXPECT is used because an ASSERT cannot return from a function that has a result.
    EXPECT_EQ(HPerfPrinter().PreparePages(&m_device), 0);
    std::vector<Calls> pages;
    // Page numbers start at 1. A new printer is made for each page, so nothing can pass from one
    // page to the next except through the device and its model.
    for (int page = 1; page <= m_device.GetPageCount(); ++page) {
      m_device.SetCurrentPage(page);
      m_device.ClearCalls();
      EXPECT_EQ(HPerfPrinter().PrintList(&m_device, mode, view), 0);
      // Stores a copy, because the device's record is cleared for the next page.
      pages.push_back(m_device.Calls());
    }
    return pages;
  }

  // Declared before the device, which holds a pointer to it, so that the model is destroyed after
  // the device.
  HViewDataModel m_model;
  RecordingPrintDevice m_device;
};

TEST_F(PerfPrinterTest, RealizedDetailsOfThirtyTwoRowsMatchTheirDrawList) {
  for (int k = 1; k <= 32; ++k) m_model.rows.push_back(DetailsRow(k));
  // The printer gets its totals ready made: 32 times 4,000.00 is 128,000.00, although row 3 has a
  // cost of -1,000.00. The expected page shows these texts, not a sum of the rows' costs.
  m_model.texts = {"128,000.00", "160,000.00", "0.00", "-32,000.00", "0.00"};
  const std::vector<Calls> pages = PrintAll(PerfViewTypeGLDetails);
  const auto golden = qmtest::ReadDrawListPages(GoldenPath("perf_details_landscape_32_rows.txt"));
  // The sizes are asserted before the pages are indexed; a missing golden page then ends the test
  // instead of reading past the end.
  ASSERT_EQ(golden.size(), 2u);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0], golden[0]);
  EXPECT_EQ(pages[1], golden[1]);
}

TEST_F(PerfPrinterTest, LastRiskMonitorPageEndsWithItsThreeTotalLines) {
  for (int k = 0; k < 31; ++k) m_model.rows.push_back(RiskRow("AAA"));
  // A landscape page holds 31 rows, so this 32nd row is the only one on page 2. Its different
  // symbol shows that the last page starts at the right row.
  m_model.rows.push_back(RiskRow("ZZZ"));
  m_model.texts = {"-4,650.00", "-1,200.00", "2.40%"};
  const std::vector<Calls> pages = PrintAll(PerfViewTypeOpenRisk);
  const auto golden = qmtest::ReadDrawListPages(GoldenPath("perf_risk_monitor_last_page.txt"));
  ASSERT_EQ(golden.size(), 1u);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1], golden[0]);
}

TEST_F(PerfPrinterTest, BarChartPageMatchesItsDrawList) {
  m_model.texts = {"Several", "250.00"};
  qmtest::FakeChartControl chart;
  EXPECT_EQ(HPerfPrinter().PrintChart(&m_device, ModeTypeAllSymbol, PerfViewTypeGLChartGrp, &chart), 0);
  const auto golden = qmtest::ReadDrawListPages(GoldenPath("perf_bar_chart_page.txt"));
  ASSERT_EQ(golden.size(), 1u);
  EXPECT_EQ(m_device.Calls(), golden[0]);
  // Compares addresses: the device must be given the chart control's own data, not a copy.
  EXPECT_EQ(m_device.LastChart(), &chart.data);
}

TEST_F(PerfPrinterTest, MarketTimingPageShowsTheSymbolWithoutItsGainOrLoss) {
  // The second text is the net amount. It is supplied on purpose, so that its absence below comes
  // from the view and not from missing data.
  m_model.texts = {"LNG", "250.00"};
  qmtest::FakeChartControl chart;
  EXPECT_EQ(HPerfPrinter().PrintChart(&m_device, ModeTypeBySymbol, PerfViewTypeMarketTiming, &chart), 0);
  const Calls& calls = m_device.Calls();
  EXPECT_TRUE(Contains(calls, "TextOut(240, 594, \"Symbol:\")"));
  EXPECT_TRUE(Contains(calls, "TextOut(840, 600, \"LNG\")"));
  EXPECT_EQ(CountContaining(calls, "Gain/(Loss):"), 0u);
  EXPECT_EQ(CountContaining(calls, "250.00"), 0u);
  // 5520 is 9.20 inches from the left, and 4620 is the page height of 5100 less 480, which is 0.80
  // inch.
  EXPECT_TRUE(Contains(calls, "TextOut(5520, 4620, \"Page 1 of 1\")"));
  EXPECT_EQ(CountContaining(calls, "DrawLine("), 0u);  // no column headings
}

TEST_F(PerfPrinterTest, PagesHoldThirtyOneRowsInLandscapeAndFortyTwoInPortrait) {
  struct Case {
    bool landscape;
    int rows;
    int pages;
  };
  // The cases sit on both sides of a full page. In landscape 62 rows are exactly 2 times 31 and
  // must not open an empty third page, while 63 rows need one.
  for (const Case& c : {Case{true, 31, 1}, Case{true, 32, 2}, Case{false, 42, 1}, Case{false, 43, 2},
                        Case{true, 62, 2}, Case{true, 63, 3}}) {
    SCOPED_TRACE(std::to_string(c.rows) + (c.landscape ? " landscape" : " portrait"));
    m_model.rows.clear();
    // The remainder keeps k between 1 and 30, so the symbols stay at two digits; only the number
    // of rows matters here.
    for (int k = 1; k <= c.rows; ++k) m_model.rows.push_back(DetailsRow(k % 30 + 1));
    // The orientation has to be set before preparing, since it decides how many rows fit on a
    // page.
    m_device.SetLetter(600, c.landscape);
    ASSERT_EQ(HPerfPrinter().PreparePages(&m_device), 0);
    EXPECT_EQ(m_device.GetPageCount(), c.pages);
    // A second prepare pass on the same source lays it out afresh.
    ASSERT_EQ(HPerfPrinter().PreparePages(&m_device), 0);
    // Page starts added to those of the first pass, instead of replacing them, would give too high
    // a count here.
    EXPECT_EQ(m_model.GetPageCount(), c.pages);
  }
}

TEST_F(PerfPrinterTest, LaterPagesAreContinuedWithTheSameTotals) {
  for (int k = 1; k <= 32; ++k) m_model.rows.push_back(DetailsRow(k));
  m_model.texts = {"128,000.00", "160,000.00", "0.00", "-32,000.00", "0.00"};
  const std::vector<Calls> pages = PrintAll(PerfViewTypeGLDetails);
  ASSERT_EQ(pages.size(), 2u);
  // The title is centred with its suffix included: 33 characters times 72 plus 40 is 2416, and
  // half of 6600 - 2416 is 2092. Without the suffix it has 26 characters and starts at 2344.
  EXPECT_TRUE(Contains(pages[1], "TextOut(2092, 210, \"Realized Gain/Loss Details(cont.)\")"));
  for (const Calls& page : pages) {
    // The totals belong to the whole list, not to the rows of one page. Both pages therefore show
    // the same -32,000.00, printed in parentheses.
    EXPECT_EQ(CountContaining(page, "\"(32,000.00)\""), 1u);
    EXPECT_EQ(CountContaining(page, "\"Subtotal:\""), 1u);
  }
  EXPECT_TRUE(Contains(pages[1], "TextOut(5520, 4620, \"Page 2 of 2\")"));
}

TEST_F(PerfPrinterTest, EmptyListPrintsOnePageWithoutTotals) {
  m_model.texts = {"0.00", "0.00", "0.00", "0.00", "0.00"};
  const std::vector<Calls> pages = PrintAll(PerfViewTypeGLDetails);
  ASSERT_EQ(pages.size(), 1u);
  const Calls& page = pages[0];
  EXPECT_TRUE(Contains(page, "TextOut(5520, 4620, \"Page 1 of 1\")"));
  // 0.60 inch in, 0.70 inch below the first row's top.
  EXPECT_TRUE(Contains(page, "TextOut(360, 1409, \"No Transactions Available\")"));
  EXPECT_EQ(CountContaining(page, "Subtotal:"), 0u);
  // Zero totals were handed over, so this shows that the printer leaves them out for an empty list
  // rather than having none to print.
  EXPECT_EQ(CountContaining(page, "\"0.00\""), 0u);
  EXPECT_EQ(CountContaining(page, "\"(Gain/Loss)\""), 1u);  // the headings stay
}

TEST_F(PerfPrinterTest, FormattedCellsFollowTheirList) {
  m_model.rows.push_back(DetailsRow(3));
  m_model.texts = {"0", "0", "0", "0", "0"};
  const Calls page = PrintAll(PerfViewTypeGLDetails)[0];
  // A negative cost in parentheses; the quantity keeps its minus.
  EXPECT_TRUE(Contains(page, "DrawText(2460, 989, 3120, 1091, \"(1,000.00)\")"));
  // The same cell value form, a leading minus, is treated differently by column, so the choice
  // depends on the cell's position and not on its text alone.
  EXPECT_TRUE(Contains(page, "DrawText(660, 989, 960, 1091, \"-100\")"));
  EXPECT_TRUE(Contains(page, "DrawText(4320, 989, 4980, 1091, \"(250.00)\")"));

  struct Case {
    int view;
    int mode;
    int cell;
    bool formatted;
  };
  // Cell numbers of full rows: risk 12 cells, unrealized 13 with its two
  // hidden cells, summary 12, and 11 in By Symbol.
  for (const Case& c : {Case{0, 0, 3, false}, Case{0, 0, 4, true}, Case{0, 0, 9, true}, Case{0, 0, 10, false},
                        Case{2, 0, 3, true}, Case{2, 0, 4, false}, Case{3, 0, 2, false}, Case{3, 0, 3, true},
                        Case{4, 0, 3, false}, Case{4, 0, 9, true}, Case{4, 0, 10, false}, Case{5, 0, 4, true},
                        Case{5, 0, 10, true}, Case{5, 0, 11, false}, Case{5, 11, 9, true}, Case{5, 11, 10, false},
                        Case{7, 0, 4, false}, Case{7, 0, 8, true}, Case{8, 0, 11, true}, Case{8, 0, 12, false}}) {
    // The row's cell count is passed along with the cell number, and it must fit the view and
    // mode: view 5 has 12 cells, but 11 in mode 11.
    const int count = c.view == 0 ? 12 : c.view == 3 ? 11 : c.view == 5 ? (c.mode == 11 ? 11 : 12) : 14;
    EXPECT_EQ(HPerfPrinter::IsFormattedCell(c.view, c.mode, c.cell, count), c.formatted)
        << "view " << c.view << " mode " << c.mode << " cell " << c.cell;
  }
}

TEST_F(PerfPrinterTest, RoiListAndSummaryPrintNoTotals) {
  for (int view : {PerfViewTypeOptionsROI, PerfViewTypeGLSummary}) {
    SCOPED_TRACE(view);
    m_model.rows.clear();
    m_model.rows.push_back({"", "A", "B", "1.00", "C", "2.00", "3.00", "4%", "5%", "6", "7", "8"});
    // These amounts occur nowhere in the row, so finding one on the page can only mean that a
    // total was printed.
    m_model.texts = {"111.11", "222.22", "333.33", "444.44", "555.55"};
    const Calls page = PrintAll(view)[0];
    EXPECT_EQ(CountContaining(page, "Subtotal:"), 0u);
    for (const char* total : {"111.11", "222.22", "333.33", "444.44", "555.55"})
      EXPECT_EQ(CountContaining(page, total), 0u) << total;
  }
}

// A column of percentages prints with one number of decimals, the most any
// of its cells shows, a zero and a negative one too.
TEST_F(PerfPrinterTest, APercentageColumnPrintsWithOneNumberOfDecimals) {
  // The value stands in two cells of its row, so each printed form is expected twice. The two
  // decimals of "27.47%" set the form for the others: "12.5%" becomes "12.50%" and "-3%" becomes
  // "(3.00%)".
  for (const char* cell : {"0%", "12.5%", "-3%", "27.47%", "0.00%"})
    m_model.rows.push_back({"N/A", "Winners:", "T", "04/01/2015", "5", "210.30", "100.00", "0.00", cell, "110.30",
                            cell, "22"});
  const Calls page = PrintAll(PerfViewTypeGLSummary)[0];
  for (const char* printed : {"\"12.50%\"", "\"(3.00%)\"", "\"27.47%\""})
    EXPECT_EQ(CountContaining(page, printed), 2u) << printed;
  // Four, because both "0%" and "0.00%" print this way, twice each.
  EXPECT_EQ(CountContaining(page, "\"0.00%\""), 4u);
  for (const char* odd : {"\"0%\"", "\"12.5%\"", "\"(3%)\""}) EXPECT_EQ(CountContaining(page, odd), 0u) << odd;
}

// The realized printouts write a negative percentage one way, "(2.34%)" as
// the summary does, and the details add up their Comm. column under it.
TEST_F(PerfPrinterTest, RealizedDetailsWriteOnePercentageFormAndAddUpTheirCommissions) {
  struct Case {
    int view;
    HRow row;
    const char* commission;
  };
  const Case cases[] = {
      {PerfViewTypeGLDetails,
       {"1", "AAA", "100", "5,000.00", "03/02/2025", "201", "5,117.00", "01/02/2025", "101", "9.99", "(117.00)",
        "-2.34%", "1.50"},
       "9.99"},
      {PerfViewTypeOptionGLDetails,
       {"1", "AAA", "1", "500.00", "03/02/2025", "201", "512.00", "01/02/2025", "101", "1,000.50", "0.00",
        "(12.00)", "-2.34%", "1.50"},
       "1,000.50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    m_model.rows.clear();
    m_model.rows.push_back(c.row);
    // The same row twice makes the sums easy to follow: 9.99 doubled is 19.98, and 1,000.50
    // doubled is 2,001.00. The second case also needs the thousands separator read from the cells
    // and written in the sum.
    m_model.rows.push_back(c.row);
    // None of the five handed totals is a commission, so the commission sum looked for below has
    // to be worked out by the printer from the rows.
    m_model.texts = {"10,234.00", "10,000.00", "0.00", "-234.00", "0.00"};
    const Calls page = PrintAll(c.view)[0];
    EXPECT_EQ(CountContaining(page, "\"(2.34%)\""), 2u);
    EXPECT_EQ(CountContaining(page, "\"-2.34%\""), 0u);
    // The Comm. total, bold and right-aligned, under its column's cells.
    const std::string sum = c.view == PerfViewTypeGLDetails ? "\"19.98\")" : "\"2,001.00\")";
    // Finds the first call whose text ends with the commission, which is the cell in the first
    // row.
    const auto cell = std::find_if(page.begin(), page.end(), [&](const std::string& call) {
      return call.find(std::string("\"") + c.commission + "\")") != std::string::npos;
    });
    ASSERT_NE(cell, page.end());
    const auto total = std::find_if(page.begin(), page.end(),
                                    [&](const std::string& call) { return call.find(sum) != std::string::npos; });
    ASSERT_NE(total, page.end());
    // Both boxes end at the same right edge.
    auto right = [](const std::string& call) {
      const size_t third = call.find(',', call.find(',', call.find(',') + 1) + 1);
      return call.substr(call.find(',', call.find(',') + 1) + 1, third - call.find(',', call.find(',') + 1) - 1);
    };
    EXPECT_EQ(right(*cell), right(*total)) << *cell << " / " << *total;
  }
}

TEST_F(PerfPrinterTest, BySymbolUnrealizedPrintsFiveTotals) {
  // The last two cells are hidden ones: they travel with the row but must not reach the page.
  m_model.rows.push_back({"k", "LNG", "Long Co", "100", "10.00", "1,000.00", "12.00", "1,200.00", "200.00", "20%",
                          "2.0", "hidden1", "hidden2"});
  m_model.texts = {"100", "-1,000.00", "1,200.00", "200.00", "20%"};
  const Calls page = PrintAll(PerfViewTypeUnreal, ModeTypeBySymbol)[0];
  EXPECT_EQ(CountContaining(page, "hidden"), 0u);
  // "Price" (column 3) is right-aligned: its alignment is set just before it.
  const auto price = std::find(page.begin(), page.end(), "DrawText(1800, 780, 2220, 890, \"Price\")");
  ASSERT_NE(price, page.end());
  // Looks two calls back, so another call recorded between setting the alignment and drawing the
  // heading would break this check.
  EXPECT_EQ(*(price - 2), "SetAlignment(2)");
  // The totals under Qty., Price, Mkt. Price, Mkt. Value and Gain/(Loss).
  const auto subtotal = std::find_if(page.begin(), page.end(),
                                     [](const std::string& c) { return c.find("\"Subtotal:\"") != std::string::npos; });
  ASSERT_NE(subtotal, page.end());
  // Takes everything after the label to the end of the page, so the comparison also requires that
  // nothing is drawn after the totals.
  const Calls totals(subtotal + 1, page.end());
  // The totals stand at y 1193, two rows of 102 units below the first row at 989, which leaves one
  // row empty. The box under Price starts at 1740, 0.10 inch left of its heading's 1800, and ends
  // at the same 2220.
  const Calls expected = {"DrawText(1260, 1193, 1740, 1295, \"100\")",
                          "DrawText(1740, 1193, 2220, 1295, \"(1,000.00)\")",
                          "DrawText(2940, 1193, 3420, 1295, \"1,200.00\")",
                          "DrawText(3420, 1193, 4140, 1295, \"200.00\")",
                          "DrawText(4140, 1193, 4890, 1295, \"20%\")"};
  EXPECT_EQ(totals, expected);
}

TEST_F(PerfPrinterTest, BySymbolSummaryHasNoSymbolColumnAndAWideId) {
  // One printer is kept here, unlike in the other list tests: BuildColumnHeadings takes no view or
  // mode, so PrintList must have run on the same object before it.
  HPerfPrinter printer;
  std::vector<std::string> line1, line2;
  std::vector<int> alignments;
  printer.PrintList(&m_device, ModeTypeBySymbol, PerfViewTypeGLSummary);
  printer.BuildColumnHeadings(line1, line2, alignments);
  ASSERT_EQ(line2.size(), 10u);
  EXPECT_EQ(std::count(line2.begin(), line2.end(), "Symbol"), 0);
  EXPECT_EQ(line2.back(), "ID");
  const std::vector<int> widths = HPerfPrinter::ColumnWidths(PerfViewTypeGLSummary, ModeTypeBySymbol, true);
  // The widths are in hundredths of an inch. The first nine add up to 867; with the left margin of
  // 40 the ID column starts at 907, or 5442 units at 600 dpi.
  EXPECT_EQ(widths, (std::vector<int>{107, 90, 90, 90, 100, 100, 90, 90, 110, 90}));
  // Its ID heading box: 0.90 inch less 0.10.
  EXPECT_TRUE(Contains(m_device.Calls(), "DrawText(5442, 780, 5922, 890, \"ID\")"));
}

TEST_F(PerfPrinterTest, PortraitWidthsFallBackToLandscape) {
  struct Case {
    int view;
    int mode;
    std::vector<int> widths;
  };
  for (const Case& c : {Case{0, 0, {80, 130, 85, 85, 85, 85, 85, 85, 90, 85, 90}},
                        Case{3, 11, {80, 80, 70, 70, 80, 80, 100, 70, 110, 90}},
                        Case{3, 0, {80, 60, 90, 60, 50, 75, 75, 75, 90, 75}},
                        Case{4, 0, {120, 150, 80, 90, 110, 110, 110, 110, 110, 110, 75}},
                        Case{5, 0, {107, 90, 90, 90, 100, 100, 90, 90, 110, 90, 50}},
                        Case{7, 0, {90, 120, 150, 80, 90, 110, 110, 110, 110, 85}}})
    EXPECT_EQ(HPerfPrinter::ColumnWidths(c.view, c.mode, false), c.widths) << c.view;
  // A chart view has no columns and so gets no widths.
  EXPECT_TRUE(HPerfPrinter::ColumnWidths(PerfViewTypeGLChartGrp, 0, true).empty());
}

TEST_F(PerfPrinterTest, PortraitHeaderLabelsStandApart) {
  m_device.SetLetter(600, false);
  // One list view and one chart view go through the same call, since PrintChart prints the list
  // when it is given a list view. Both must place the header labels alike.
  for (int view : {PerfViewTypeGLDetails, PerfViewTypeGLPieGrp}) {
    m_device.ClearCalls();
    m_model.texts = {"Several", "1.00"};
    qmtest::FakeChartControl chart;
    ASSERT_EQ(HPerfPrinter().PrintChart(&m_device, 0, view, &chart), 0);
    const Calls& calls = m_device.Calls();
    // 0.40, 2.70 and 6.00 inches; the date printed at 6.90, inside 8.50.
    EXPECT_TRUE(Contains(calls, "TextOut(240, 414, \"Account:\")"));
    EXPECT_TRUE(Contains(calls, "TextOut(1620, 414, \"Range:\")"));
    EXPECT_TRUE(Contains(calls, "TextOut(3600, 414, \"Printed:\")"));
    EXPECT_TRUE(Contains(calls, "TextOut(4140, 420, \"03/14/2026\")"));
  }
}

TEST_F(PerfPrinterTest, ScaleIsTheResolutionOverOneHundred) {
  for (int k = 1; k <= 3; ++k) m_model.rows.push_back(DetailsRow(k));
  m_device.SetLetter(150, true);
  const Calls page150 = PrintAll(PerfViewTypeGLDetails)[0];
  // 0.40 inch is 60 units at 150 dpi, not 40.
  EXPECT_TRUE(Contains(page150, "TextOut(60, 103, \"Account:\")"));

  // At 96 dpi (a preview) the page keeps its proportions.
  m_device.SetLetter(96, true);
  const Calls page96 = PrintAll(PerfViewTypeGLDetails)[0];
  EXPECT_TRUE(Contains(page96, "TextOut(38, 65, \"Account:\")"));
  std::vector<int> rowTops;
  for (const std::string& call : page96)
    if (call.find("\"SYM0") != std::string::npos) rowTops.push_back(std::stoi(call.substr(call.find(", ") + 2)));
  ASSERT_EQ(rowTops.size(), 3u);
  // 0.17 inch at 96 dpi is 16.32 units, cut to 16. Two equal steps show that the fraction does not
  // make the rows drift apart.
  EXPECT_EQ(rowTops[1] - rowTops[0], 16);
  EXPECT_EQ(rowTops[2] - rowTops[1], 16);

  // The chart keeps room below its header at 96 dpi too.
  m_device.ClearCalls();
  m_model.texts = {"Several", "0.00"};
  qmtest::FakeChartControl chart;
  ASSERT_EQ(HPerfPrinter().PrintChart(&m_device, 0, PerfViewTypeGLPieBS, &chart), 0);
  const Calls charts = m_device.CallsStartingWith("DrawCharts(");
  ASSERT_EQ(charts.size(), 1u);
  // 1056 - 80 wide, bottom 816 - 48 - 80, top (38 + 28) + 48.
  EXPECT_EQ(charts[0], "DrawCharts(976, 688, 114)");
}

TEST_F(PerfPrinterTest, BadInputIsRefusedOrPrintedSafely) {
  qmtest::FakeChartControl chart;
  HPerfPrinter printer;
  // A missing device is answered with 1, the same result as for other input that cannot be
  // printed; 0 means success.
  EXPECT_EQ(printer.PrintList(nullptr, 0, PerfViewTypeGLDetails), 1);
  EXPECT_EQ(printer.PrintChart(nullptr, 0, PerfViewTypeGLChartGrp, &chart), 1);
  EXPECT_EQ(printer.PreparePages(nullptr), 1);

  // A chart view given to the list printer: nothing drawn.
  EXPECT_EQ(HPerfPrinter().PrintList(&m_device, 0, PerfViewTypeGLChartGrp), 1);
  EXPECT_TRUE(m_device.Calls().empty());

  // No chart: the page without it, and 1.
  m_model.texts = {"Several", "0.00"};
  EXPECT_EQ(HPerfPrinter().PrintChart(&m_device, 0, PerfViewTypeGLChartGrp, nullptr), 1);
  EXPECT_TRUE(m_device.CallsStartingWith("DrawCharts(").empty());
  EXPECT_FALSE(m_device.CallsStartingWith("TextOut(").empty());

  // A list view given to the chart printer prints the list.
  m_model.rows.push_back(DetailsRow(1));
  m_model.texts = {"1", "2", "3", "4", "5"};
  ASSERT_EQ(HPerfPrinter().PreparePages(&m_device), 0);
  m_device.ClearCalls();
  ASSERT_EQ(HPerfPrinter().PrintList(&m_device, 0, PerfViewTypeGLDetails), 0);
  // A copy, because the record is cleared before the second printing that is compared with it.
  const Calls list = m_device.Calls();
  m_device.ClearCalls();
  ASSERT_EQ(HPerfPrinter().PrintChart(&m_device, 0, PerfViewTypeGLDetails, &chart), 0);
  EXPECT_EQ(m_device.Calls(), list);

  // A row shorter than its columns prints what it has; a longer one no more
  // than its columns.
  m_model.rows.clear();
  m_model.rows.push_back({"1", "ABC", "-5"});
  HRow longRow = DetailsRow(2);
  longRow.push_back("extra");
  m_model.rows.push_back(longRow);
  ASSERT_EQ(HPerfPrinter().PreparePages(&m_device), 0);
  m_device.ClearCalls();
  ASSERT_EQ(HPerfPrinter().PrintList(&m_device, 0, PerfViewTypeGLDetails), 0);
  const Calls& calls = m_device.Calls();
  EXPECT_TRUE(Contains(calls, "DrawText(240, 989, 600, 1091, \"ABC\")"));
  EXPECT_TRUE(Contains(calls, "DrawText(660, 989, 960, 1091, \"-5\")"));
  // The short row has three cells and the first, the id, is not drawn, so exactly two boxes start
  // at the first row's top. The long row follows at 1091 and does not add to this count.
  EXPECT_EQ(CountContaining(calls, ", 989, "), 2u);
  EXPECT_EQ(CountContaining(calls, "extra"), 0u);
  // Missing totals print empty.
  m_model.texts.clear();
  m_device.ClearCalls();
  EXPECT_EQ(HPerfPrinter().PrintList(&m_device, 0, PerfViewTypeOptionGLDetails), 0);
}

// The model's hand-off over the embedded database.
class PerfPrintHandOff : public perftest::PerfListsTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first; the lines after it use the host and the database.
    PerfListsTest::SetUp();
    m_host.AddDrawingControl(ctl::kPerfChart, &m_chart);
    ASSERT_TRUE(Symbol("LNG", SecurityTypeStock, 12.0, "", 0.0, "Long Co"));
    FillHeader(m_source.header);
    m_device.SetLetter(600, true);
  }

  // Message 15 on a fresh source; its result.
  int Prepare() {
    m_source.rows.clear();
    // The left-over text makes a hand-off visible that adds to the old totals or does not touch
    // them, also for the lists that must end up with none.
    m_source.texts = {"left over"};
    m_source.pageStarts.clear();
    m_device.SetPrintModel(&m_source);
    // The message carries the device as an integer, so its address is cast; the handler finds the
    // source through the device.
    return m_host.SendPageMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&m_device));
  }

  qmtest::FakeChartControl m_chart;
  HViewDataModel m_source;
  RecordingPrintDevice m_device;
};

TEST_F(PerfPrintHandOff, SummaryAndRoiHandRowsWithoutTotals) {
  ASSERT_TRUE(Symbol("UND", SecurityTypeStock, 50.0, "", 0.0, "Underlying"));
  ASSERT_TRUE(Symbol("UND C45", SecurityTypeCall, 6.0, "UND", 45.0, "Call"));
  Trade("LNG", TransActionBuy, 100, 10, "2024-01-05");
  Trade("LNG", TransActionSale, 100, 12.5, "2024-03-10");
  Start();
  for (const auto& [view, list] : {std::pair<int, qmtest::FakeListControl*>{PerfViewTypeGLSummary, &m_summary},
                                   std::pair<int, qmtest::FakeListControl*>{PerfViewTypeOptionsROI, &m_roi}}) {
    SCOPED_TRACE(view);
    Show(view);
    // Without rows the comparison below would hold for two empty tables and prove nothing.
    ASSERT_GT(list->GetCount(), 0);
    ASSERT_EQ(Prepare(), 0);
    HTable expected;
    list->CopyRows(expected);
    EXPECT_EQ(m_source.rows.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), m_source.rows.begin()));
    EXPECT_TRUE(m_source.texts.empty());
    EXPECT_EQ(m_source.GetPageCount(), 1);
  }
}

TEST_F(PerfPrintHandOff, UnrealizedHandsFourTotalsOrFiveBySymbol) {
  Trade("LNG", TransActionBuy, 100, 10, "2024-01-05");
  Start();
  Show(PerfViewTypeUnreal);
  ASSERT_EQ(Prepare(), 0);
  // The order is part of the hand-off, since the totals travel as plain texts without names: cost,
  // sales, gain or loss, then change.
  EXPECT_EQ(m_source.texts, (std::vector<std::string>{Total(ctl::kPerfCostTotal), Total(ctl::kPerfSalesTotal),
                                                      Total(ctl::kPerfGainLossTotal), Total(ctl::kPerfChangeTotal)}));
  EXPECT_EQ(m_source.rows.size(), static_cast<size_t>(m_unrealized.GetCount()));

  Show(PerfViewTypeUnreal, ModeTypeBySymbol, "LNG");
  ASSERT_EQ(Prepare(), 0);
  ASSERT_EQ(m_source.texts.size(), 5u);
  EXPECT_EQ(m_source.texts[0], Total(ctl::kPerfQuantityTotal));
  // The comparison above would also hold if both texts were empty, so the quantity is checked to
  // be there.
  EXPECT_FALSE(m_source.texts[0].empty());
}

TEST_F(PerfPrintHandOff, DetailsArePaginatedAndPrintedPageByPage) {
  for (int k = 0; k < 20; ++k) {
    Trade("LNG", TransActionBuy, 10, 10, "2024-01-05");
    Trade("LNG", TransActionSale, 10, 11, "2024-02-05");
  }
  Start();
  Show(PerfViewTypeGLDetails);
  ASSERT_GT(m_details.GetCount(), 0);
  ASSERT_EQ(Prepare(), 0);
  EXPECT_EQ(m_source.texts.size(), 5u);
  EXPECT_EQ(m_source.texts[0], Total(ctl::kPerfCostTotal));
  EXPECT_EQ(m_device.GetPageCount(), 1);
  m_device.SetCurrentPage(1);
  m_device.ClearCalls();
  ASSERT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&m_device)), 0);
  // One exact "LNG" text for each list row: the single page must draw the whole list without
  // leaving out or repeating a row.
  EXPECT_EQ(CountContaining(m_device.Calls(), "\"LNG\""), static_cast<size_t>(m_details.GetCount()));
  EXPECT_TRUE(Contains(m_device.Calls(), "TextOut(2344, 210, \"Realized Gain/Loss Details\")"));
}

TEST_F(PerfPrintHandOff, ChartsHandTheirSymbolAndNetWithCents) {
  Trade("LNG", TransActionBuy, 100, 10, "2024-01-05");
  Trade("LNG", TransActionSale, 100, 12.5, "2024-03-10");
  Start();
  for (int precision : {0, 4}) {
    SCOPED_TRACE(precision);
    // The net amount must keep two decimals whatever the precision settings: 100 shares bought at
    // 10 and sold at 12.5 give "250.00" with 0 and with 4.
    m_precisions.Set(precision, precision);
    Show(PerfViewTypeGLChartGrp);
    ASSERT_EQ(Prepare(), 0);
    EXPECT_EQ(m_source.texts, (std::vector<std::string>{"Several", "250.00"}));
    EXPECT_TRUE(m_source.rows.empty());
    EXPECT_TRUE(m_source.pageStarts.empty());

    Show(PerfViewTypeGLPieGrp, ModeTypeBySymbol, "LNG");
    ASSERT_EQ(Prepare(), 0);
    EXPECT_EQ(m_source.texts, (std::vector<std::string>{"LNG", "250.00"}));
  }
  // By Symbol without a selected symbol: an empty symbol.
  Show(PerfViewTypeGLChartGrp, ModeTypeBySymbol);
  ASSERT_EQ(Prepare(), 0);
  ASSERT_EQ(m_source.texts.size(), 2u);
  EXPECT_EQ(m_source.texts[0], "");

  // Message 6 prints the chart page with the chart window's data.
  Show(PerfViewTypeGLChartGrp);
  ASSERT_EQ(Prepare(), 0);
  m_device.ClearCalls();
  ASSERT_EQ(m_host.SendPageMessage(PageMsgPrint, reinterpret_cast<std::intptr_t>(&m_device)), 0);
  // The 96 dpi insets of 80 and 48 units become 500 and 300 at 600 dpi, so the width is 6600 - 500
  // and the bottom 5100 - 300 - 500.
  EXPECT_TRUE(Contains(m_device.Calls(), "DrawCharts(6100, 4300, 720)"));
  EXPECT_TRUE(Contains(m_device.Calls(), "TextOut(5340, 600, \"250.00\")"));
  EXPECT_EQ(m_device.LastChart(), &m_chart.data);
}

TEST_F(PerfPrintHandOff, WithoutADeviceOrSourceNothingIsPrepared) {
  Start();
  Show(PerfViewTypeGLDetails);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, 0), 1);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPrint, 0), 1);
  // Here the device exists but carries no model, a separate case from the null device above;
  // preparing must fail with the same 1.
  m_device.SetPrintModel(nullptr);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgPreparePrint, reinterpret_cast<std::intptr_t>(&m_device)), 1);
}

}  // namespace
