/*
 * Runs the report printers against a recording print device and compares the draw calls, page
 * starts and printed texts with expected values. A typical test fills a view model, gives the
 * device paper and model, lets PreparePrint write the first row index of each page into the
 * model's pageStarts, and then prints a page whose calls the device keeps as strings. Small
 * helpers turn those strings back into texts, counts or rectangles. Printer objects are mostly
 * temporary, so what passes from pagination to drawing lives in the device and its model. Layout
 * is in hundredths of an inch, which at 600 dpi means six device units each.
 */
#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "screens/HForm6781Printer.h"
#include "screens/HWashSummaryPrinter.h"
#include "screens/HViewDataModel.h"
#include "screens/printouts/HGroupsReportPrinter.h"
#include "screens/printouts/HManualLotsPrinter.h"
#include "screens/printouts/HScheduleDPrinter.h"
#include "screens/printouts/HTransListPrinter.h"
#include "screens/reports/HReportsScreen.h"
#include "tests/support/RecordingPrintDevice.h"

namespace {

using qmtest::RecordingPrintDevice;

// The build has to define QM_TESTS_DIR; the golden draw lists are looked up below it in
// screens/golden.
std::string GoldenPath(const std::string& name) {
  return ((std::filesystem::path(QM_TESTS_DIR) / "screens") / "golden" / name).string();
}

// The print date is a constant, so whatever a page derives from it stays the same from run to run.
// The golden comparison needs that, because it matches draw calls as whole strings.
void FillHeader(HReportHeader& header) {
  header.account = "Main Brokerage";
  header.broker = "Harbor Securities";
  header.name = "Dana Whitfield";
  header.taxId = "12-3456789";
  header.footNote = "Prepared for the tax return";
  header.period = "2025";
  header.datePrinted = HDateTime(2026, 3, 14);
}

// Pads day numbers to the two digits of a date text: 7 gives "07" and 12 stays "12". Meant for 0
// to 99.
std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A Schedule D row: description, dates, then sales price, cost, gain and the
// post-May-5 gain as the screen shows them.
HRow ScheduleDRow(int i, const std::string& kind) {
  // Three digits are needed because the number follows the thousands comma of the sales price: row
  // 7 sells for "$1,007.00". That holds up to row 999.
  std::string n3 = std::to_string(i);
  while (n3.size() < 3) n3 = "0" + n3;
  // A leading "k" cell comes before the description. The day i % 28 + 1 stays between 1 and 28, so
  // it is valid in any month: row 27 gives 28 and row 28 gives 01. Odd rows get a negative gain,
  // so row 3 has "-3.50" and row 2 has "2.50".
  return {"k" + std::to_string(i),
          kind + " Lot " + std::to_string(i),
          "01/" + Two(i % 28 + 1) + "/2025",
          "06/" + Two(i % 28 + 1) + "/2025",
          "$1," + n3 + ".00",
          "$900.00",
          (i % 2 ? "-" : "") + std::to_string(i) + ".50",
          "$-2.00"};
}

// Numbering starts at 1 on each call, so rows at the same place in two tables differ just in their
// kind: "AAA Lot 1" against "BBB Lot 1". Tests that fill both tables pass a second kind to tell
// them apart.
void AddScheduleDRows(HTable& table, int count, const std::string& kind = "AAA") {
  for (int i = 1; i <= count; ++i) table.push_back(ScheduleDRow(i, kind));
}

// The row holds cells + 1 strings: its number first, then texts that name their own place.
// "r32c12" is cell 12 of row 32, so a test can tell from a printed text which row and column it
// came from.
void AddPlainRows(HTable& table, int count, int cells) {
  for (int i = 1; i <= count; ++i) {
    HRow row{std::to_string(i)};
    for (int c = 1; c <= cells; ++c) row.push_back("r" + std::to_string(i) + "c" + std::to_string(c));
    table.push_back(row);
  }
}

// Cuts from the first quote to the last, so quotes inside the printed text survive. A call without
// quotes and a call that prints an empty text both give an empty string.
std::string QuotedText(const std::string& call) {
  size_t a = call.find('"');
  size_t b = call.rfind('"');
  return a == std::string::npos || b <= a ? std::string() : call.substr(a + 1, b - a - 1);
}

// Keeps the order of drawing and also the empty texts, which TextBoxes drops. Tests that compare
// the tail of a page rely on that order. Calling rfind with position 0 is a prefix test, since it
// can match at the start of the string and nowhere else.
std::vector<std::string> Texts(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const std::string& call : calls)
    if (call.rfind("TextOut", 0) == 0 || call.rfind("DrawText", 0) == 0) out.push_back(QuotedText(call));
  return out;
}

// Compares whole texts, not parts of them: looking for "c" does not find "r1c1", and "Subtotal:"
// does not find "Short-Term Subtotal:".
bool HasText(const std::vector<std::string>& calls, const std::string& text) {
  const auto texts = Texts(calls);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Counts calls by the start of their string, whatever they print, so boxes with an empty text
// count too.
int Count(const std::vector<std::string>& calls, const std::string& prefix) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

// The printers by kind, each paginating and drawing one page of the device.
enum class Kind { ScheduleD, Form4797, Groups, Lots, TransList };

// Form 4797 is the Schedule D printer with view 3. The result is the printer's own: 0 when it
// paginated, 1 when there was no device.
int Prepare(Kind kind, RecordingPrintDevice* device) {
  switch (kind) {
    case Kind::ScheduleD: return HScheduleDPrinter().PreparePrint(device, 0, 0);
    case Kind::Form4797: return HScheduleDPrinter().PreparePrint(device, 0, 3);
    case Kind::Groups: return HGroupsReportPrinter().PreparePrint(device);
    // Lots and TransList share this branch: the transaction list is paginated by the lots printer
    // and then drawn by its own.
    default: return HManualLotsPrinter().PreparePrint(device);
  }
}

// Draws a single page, numbered from 1, with a new printer object and returns the calls by value,
// so a page kept by a test is not changed by the next one. The view is used for ScheduleD, Lots
// and TransList; Form4797 is fixed to view 3 and Groups to view 6.
std::vector<std::string> Page(Kind kind, RecordingPrintDevice& device, int page, int mode = 0, int view = 0,
                              bool postMay5 = false) {
  // The device collects calls until told otherwise; without this the result would also hold the
  // pages drawn before.
  device.ClearCalls();
  device.SetCurrentPage(page);
  // A kind that matches no case leaves -1 here and so fails the check for 0 at the end.
  int result = -1;
  switch (kind) {
    case Kind::ScheduleD:
    case Kind::Form4797: {
      // Needs a named object, because the post-May-5 flag is a member that has to be set before
      // PrintPage reads it.
      HScheduleDPrinter printer;
      printer.m_postMay5 = postMay5;
      result = printer.PrintPage(&device, mode, kind == Kind::Form4797 ? 3 : view);
      break;
    }
    case Kind::Groups: result = HGroupsReportPrinter().PrintPage(&device, mode, 6); break;
    case Kind::Lots: result = HManualLotsPrinter().PrintPage(&device, mode, view); break;
    case Kind::TransList: result = HTransListPrinter().PrintPage(&device, mode, view); break;
  }
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_EQ(result, 0);
  return device.Calls();
}

// The printers answer a null device with 1, while 0 stands for success in the other tests.
// HTransListPrinter appears with PrintPage alone, as its pages are prepared by HManualLotsPrinter.
TEST(PrintoutsTest, WithoutDeviceNothingIsDoneByEveryPrinter) {
  EXPECT_EQ(HScheduleDPrinter().PreparePrint(nullptr, 0, 0), 1);
  EXPECT_EQ(HScheduleDPrinter().PrintPage(nullptr, 0, 0), 1);
  EXPECT_EQ(HGroupsReportPrinter().PreparePrint(nullptr), 1);
  EXPECT_EQ(HGroupsReportPrinter().PrintPage(nullptr, 0, 6), 1);
  EXPECT_EQ(HManualLotsPrinter().PreparePrint(nullptr), 1);
  EXPECT_EQ(HManualLotsPrinter().PrintPage(nullptr, 0, 0), 1);
  EXPECT_EQ(HTransListPrinter().PrintPage(nullptr, 0, 0), 1);
}

// Fixes how many rows fit on a page: 45 upright and 35 across for the groups report, 41 and 31 for
// the lots. The cases sit on both sides of each limit, so a change of row height, header or footer
// that costs or gains one row shows up here.
TEST(PrintoutsTest, OneTablePrintersPaginateByOrientation) {
  struct Case {
    Kind kind;
    bool landscape;
    int rows;
    std::vector<int> starts;
  };
  // Each entry of starts is the index of a page's first row. 63 lots across the page take 31 + 31
  // + 1, hence 0, 31 and 62. An empty table leaves the list empty instead of holding a single 0.
  const Case cases[] = {
      {Kind::Groups, false, 45, {0}},      {Kind::Groups, false, 46, {0, 45}}, {Kind::Groups, true, 35, {0}},
      {Kind::Groups, true, 36, {0, 35}},   {Kind::Groups, true, 0, {}},        {Kind::Lots, false, 41, {0}},
      {Kind::Lots, false, 42, {0, 41}},    {Kind::Lots, true, 31, {0}},        {Kind::Lots, true, 32, {0, 31}},
      {Kind::Lots, true, 63, {0, 31, 62}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + (c.landscape ? " landscape " : " portrait ") +
                 std::to_string(c.rows));
    HViewDataModel model;
    AddPlainRows(model.rows, c.rows, 8);
    RecordingPrintDevice device;
    device.SetLetter(600, c.landscape);
    // The device gets the model's address, and pagination writes into that same object, which is
    // why the test can read pageStarts from it afterwards.
    device.SetPrintModel(&model);
    EXPECT_EQ(Prepare(c.kind, &device), 0);
    EXPECT_EQ(model.pageStarts, c.starts);
    // Pagination must not draw; anything recorded here would end up mixed with the pages.
    EXPECT_TRUE(device.Calls().empty());
  }
}

// 75 rows need three pages across (31 + 31 + 13) and two upright (41 + 34). Each printer gets a
// model of its own, so neither can pass on page starts that the other one left behind.
TEST(PrintoutsTest, Form6781SharesTheLotsPreparePass) {
  for (bool landscape : {false, true}) {
    HViewDataModel lots;
    HViewDataModel form;
    AddPlainRows(lots.rows, 75, 4);
    AddPlainRows(form.rows, 75, 4);
    RecordingPrintDevice device;
    device.SetLetter(600, landscape);
    device.SetPrintModel(&lots);
    HManualLotsPrinter().PreparePrint(&device);
    device.SetPrintModel(&form);
    HForm6781Printer().PreparePrint(&device);
    EXPECT_EQ(lots.pageStarts, form.pageStarts);
    // The parentheses around the vectors are needed: the macro would otherwise split its arguments
    // at the commas inside the braces.
    EXPECT_EQ(lots.pageStarts, landscape ? (std::vector<int>{0, 31, 62}) : (std::vector<int>{0, 41}));
  }
}

// A page holds 38 rows upright and 28 across. The starts count through both tables as if they were
// one list, short-term rows first, so index 22 with five short rows is the long row with index 17.
TEST(PrintoutsTest, ScheduleDPaginatesBothTablesWithTheBreakBetween) {
  struct Case {
    bool landscape;
    int view;
    int shortRows;
    int longRows;
    std::vector<int> starts;
  };
  // A row is 17 hundredths high, so the break of 100 uses up six rows. Across, 28 - 5 - 6 leaves
  // 17 long rows and page 2 starts at 22; upright, 38 - 5 - 6 leaves 27 and page 2 starts at 32.
  // With one table empty there is no break, and the full 28 or 38 rows fit.
  const Case cases[] = {
      {false, 0, 38, 0, {0}},
      {false, 0, 39, 0, {0, 38}},
      {true, 0, 28, 0, {0}},
      {true, 0, 29, 0, {0, 28}},
      {true, 0, 0, 29, {0, 28}},
      {false, 0, 0, 39, {0, 38}},
      // The break adds 100: five short rows leave room for 17 long ones.
      {true, 0, 5, 30, {0, 22}},
      {false, 0, 5, 40, {0, 32}},
      // Short rows that fill the page: the long rows start page 2.
      {true, 0, 28, 3, {0, 28}},
      {true, 0, 0, 0, {}},
      // Form 4797 pages its one table and never the long rows.
      {true, 3, 28, 50, {0}},
      {true, 3, 29, 50, {0, 28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shortRows) + "/" + std::to_string(c.longRows));
    HScheduleDViewModel model;
    AddScheduleDRows(model.shortTermRows, c.shortRows);
    AddScheduleDRows(model.longTermRows, c.longRows, "BBB");
    RecordingPrintDevice device;
    device.SetLetter(600, c.landscape);
    device.SetPrintModel(&model);
    EXPECT_EQ(HScheduleDPrinter().PreparePrint(&device, 0, c.view), 0);
    EXPECT_EQ(model.pageStarts, c.starts);
  }
}

// Names a golden file together with the arguments that Page needs to draw the same report.
// postMay5 matters to the Schedule D printer alone.
struct GoldenCase {
  const char* file;
  Kind kind;
  int mode;
  int view;
  bool postMay5;
};

// Compares complete pages call by call, so a moved coordinate, a changed text or a different
// drawing order fails. Any intended layout change therefore needs new golden files as well.
TEST(PrintoutsTest, DrawListsMatchTheGoldenLists) {
  // Schedule D in landscape with seven columns: three short-term rows, the
  // break and 19 long-term rows on page 1, two more and the subtotal on page 2.
  HScheduleDViewModel schedule;
  FillHeader(schedule.header);
  AddScheduleDRows(schedule.shortTermRows, 3);
  AddScheduleDRows(schedule.longTermRows, 21, "BBB");
  // The fourth total belongs to the post-May-5 column, which this run switches on. Sales and cost
  // agree with the rows (1,001 + 1,002 + 1,003 = 3,006 and 3 * 900 = 2,700); the gain totals are
  // free texts that do not add up from the rows.
  schedule.shortTermTotals = {"$3,006.00", "2,700.00", "-1,234.00", "$-4.00"};
  schedule.longTermTotals = {"$21,231.00", "18,900.00", "1,000.00", "-12.00"};

  HScheduleDViewModel form4797;
  FillHeader(form4797.header);
  AddScheduleDRows(form4797.shortTermRows, 3, "ES");
  // View 3 paginates the short-term table alone, so these five rows must not add to the page
  // count.
  AddScheduleDRows(form4797.longTermRows, 5, "unused");
  form4797.shortTermTotals = {"$3,006.00", "2,700.00", "-1,234.00"};

  HViewDataModel groups;
  FillHeader(groups.header);
  // 36 rows are one more than a landscape page of this report holds, so the list has a second page
  // with a single row. The last cell, "hidden", has index 9 and lies behind the eight that are
  // printed.
  for (int i = 1; i <= 36; ++i)
    groups.rows.push_back({std::to_string(i), "100 XYZ " + std::to_string(i), "-1.00", "01/02/2025", "", "02/03/2025",
                           "-" + std::to_string(i) + ".00", "Short", "Main Brokerage", "hidden"});

  // In "By Symbol" mode; the second row still carries its Symbol cell.
  HViewDataModel lots;
  FillHeader(lots.header);
  lots.rows.push_back({"1", "1", "01/02/2025", "Buy", "Open", "100", "10.00", "1.00", "0.00", "-1,001.00",
                       "Main Brokerage", "11"});
  // Thirteen cells against twelve in the row above. The extra one, "XYZ" at index 3, is the Symbol
  // cell, which this mode has to pass over to keep the later cells under their headings.
  lots.rows.push_back({"2", "2", "02/03/2025", "XYZ", "Sell", "Close", "100", "12.00", "1.00", "0.05", "1,198.95",
                       "Main Brokerage", "12"});

  HViewDataModel recon;
  FillHeader(recon.header);
  recon.rows.push_back({"7", "1", "01/02/2025", "Buy", "Open", "100", "100", "", "10.00", "-1,001.00",
                        "Main Brokerage", "B-77", "7"});
  // Selling 150 after buying 100 leaves a position of -50, which is what the alert text reports.
  // The first row has an empty alert, so both forms of the column are covered.
  recon.rows.push_back({"8", "2", "02/03/2025", "Sell", "Close", "150", "-50", "Position crosses zero", "12.00",
                        "1,798.95", "Main Brokerage", "B-78", "8"});

  // Holds the model as a pointer to platform::PageCountModel, the type that both kinds of view
  // model convert to, so one table of runs can carry them side by side.
  struct Run {
    GoldenCase golden;
    platform::PageCountModel* model;
    bool landscape;
  };
  const Run runs[] = {
      {{"schd_landscape_seven_columns.txt", Kind::ScheduleD, 0, 0, true}, &schedule, true},
      {{"form4797_portrait.txt", Kind::Form4797, 0, 3, false}, &form4797, false},
      {{"groups_report_landscape_36_rows.txt", Kind::Groups, 0, 6, false}, &groups, true},
      {{"lots_by_symbol_landscape.txt", Kind::Lots, ModeTypeBySymbol, 0, false}, &lots, true},
      {{"translist_recon_by_symbol_landscape.txt", Kind::TransList, ModeTypeBySymbol, TransViewTypePositionsRecon,
        false},
       &recon, true},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.golden.file);
    RecordingPrintDevice device;
    device.SetLetter(600, run.landscape);
    device.SetPrintModel(run.model);
    // The Schedule D printer takes mode and view for pagination as well; the prepare passes behind
    // the other kinds take just the device.
    if (run.golden.kind == Kind::ScheduleD || run.golden.kind == Kind::Form4797)
      ASSERT_EQ(HScheduleDPrinter().PreparePrint(&device, run.golden.mode, run.golden.view), 0);
    else
      ASSERT_EQ(Prepare(run.golden.kind, &device), 0);
    const auto golden = qmtest::ReadDrawListPages(GoldenPath(run.golden.file));
    // A list without pages stops the whole test here, as does a wrong page count below, so the
    // loop cannot index past the golden pages.
    ASSERT_FALSE(golden.empty());
    ASSERT_EQ(device.GetPageCount(), static_cast<int>(golden.size()));
    // Pages count from 1 on the device and from 0 in the golden vector, hence page - 1.
    for (size_t page = 1; page <= golden.size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      EXPECT_EQ(Page(run.golden.kind, device, static_cast<int>(page), run.golden.mode, run.golden.view,
                     run.golden.postMay5),
                golden[page - 1]);
    }
  }
}

// ---------------------------------------------------------------------------
// Schedule D details

TEST(ScheduleDPrinterTest, ColumnSetFollowsTheReportPeriodsEnd) {
  struct Case {
    HDateTime end;
    int columns;
  };
  // The seventh column belongs to periods that end from May 6 to December 31, 2003. The cases are
  // the last second before and the first moment after each limit, so an off-by-one in either
  // comparison is caught.
  const Case cases[] = {{HDateTime(2003, 5, 5, 23, 59, 59), 6},
                        {HDateTime(2003, 5, 6), 7},
                        {HDateTime(2003, 12, 31, 23, 59, 59), 7},
                        {HDateTime(2004, 1, 1), 6}};
  for (const Case& c : cases) {
    HScheduleDViewModel model;
    AddScheduleDRows(model.shortTermRows, 1);
    for (bool landscape : {false, true}) {
      RecordingPrintDevice device;
      device.SetLetter(600, landscape);
      device.SetPrintModel(&model);
      // The page is drawn without a prepare pass, with pageStarts still empty. One row on page 1
      // is enough here, since the column set follows from the flag and not from pagination.
      const auto calls = Page(Kind::ScheduleD, device, 1, 0, 0, HReportsScreen::EndsPostMay5(c.end));
      // One underline per column; the row then fills that many boxes.
      EXPECT_EQ(Count(calls, "DrawLine"), c.columns) << c.end.GetYear() << " " << landscape;
      EXPECT_EQ(HasText(calls, "Post May 5"), c.columns == 7);
    }
  }
}

TEST(ScheduleDPrinterTest, BrokerAndNameAreCutAtTheirLimits) {
  struct Case {
    std::string broker;
    std::string printed;
  };
  // The limit for the broker is 21 characters. 22 letters are cut to 18 plus three dots, which is
  // 21 again; 21 letters print whole.
  const Case cases[] = {{"ABCDEFGHIJKLMNOPQRSTUV", "ABCDEFGHIJKLMNOPQR..."}, {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"}};
  for (const Case& c : cases) {
    HScheduleDViewModel model;
    FillHeader(model.header);
    model.header.broker = c.broker;
    model.header.name = "Alexandra Kensington-Ward";  // 25 characters
    RecordingPrintDevice device;
    device.SetPrintModel(&model);
    const auto calls = Page(Kind::ScheduleD, device, 1);
    EXPECT_TRUE(HasText(calls, c.printed)) << c.broker;
    // The name has a limit of its own: 25 characters become 17 plus three dots, 20 in all, one
    // fewer than for the broker.
    EXPECT_TRUE(HasText(calls, "Alexandra Kensing..."));
  }
}

// Amount cells lose their dollar sign, and a minus turns into parentheses: "$-1,234.00" prints as
// "(1,234.00)" and "$900.00" as "900.00". The description and dates start with the same characters
// here and have to come out untouched, so the rewriting must go by column and not by the look of
// the text.
TEST(ScheduleDPrinterTest, AmountsPrintNegativesInParenthesesAndTextsStay) {
  HScheduleDViewModel model;
  model.shortTermRows.push_back({"1", "-Odd lot", "-01/02/2025", "$06/01/2025", "$-1,234.00", "$900.00", "-5.50", "7.25"});
  model.shortTermTotals = {"$-1,234.00", "$900.00", "-5.50"};
  RecordingPrintDevice device;
  device.SetPrintModel(&model);
  HScheduleDPrinter().PreparePrint(&device, 0, 0);
  const auto first = Page(Kind::ScheduleD, device, 1);
  const auto texts = Texts(first);
  for (const char* text : {"-Odd lot", "-01/02/2025", "$06/01/2025", "(1,234.00)", "900.00", "(5.50)"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
  // The subtotal line: label, then the rewritten totals.
  const auto label = std::find(texts.begin(), texts.end(), "Short-Term Subtotal:");
  ASSERT_NE(label, texts.end());
  // Takes everything from behind the label to the end of the page, so this also fails if any text
  // is drawn after the subtotal line.
  EXPECT_EQ(std::vector<std::string>(label + 1, texts.end()),
            (std::vector<std::string>{"(1,234.00)", "900.00", "(5.50)"}));
  // Printing the page again (preview, then print) gives the same calls.
  EXPECT_EQ(Page(Kind::ScheduleD, device, 1), first);
}

// The total boxes checked here are 167 wide while their columns stand 140 apart, so neighbours
// share 27 hundredths. A first total as long as this one would run into the cost, which is why the
// cost moves down one line while the gain stays on the first.
TEST(ScheduleDPrinterTest, LongFirstTotalStaggersTheCostAndTheNextSectionStartsLower) {
  HScheduleDViewModel model;
  AddScheduleDRows(model.shortTermRows, 1);
  AddScheduleDRows(model.longTermRows, 1, "BBB");
  model.shortTermTotals = {"1,234,567.00", "2,000.00", "3.00"};  // 12 characters first
  model.longTermTotals = {"1.00", "2.00", "3.00"};
  RecordingPrintDevice device;
  device.SetLetter(600, false);
  device.SetPrintModel(&model);
  HScheduleDPrinter().PreparePrint(&device, 0, 0);
  const auto calls = Page(Kind::ScheduleD, device, 1);
  // Portrait, six columns: the first row at 239 + 10 device units, the
  // subtotal one line below it, at 273 + 10 device units.
  const int line = 273 * 6 + 10;
  // Column (d) starts at 20 + 170 + 95 + 95 = 380, (e) at 520, (f) at 660.
  const std::string expected[] = {
      "DrawText(" + std::to_string(340 * 6) + ", " + std::to_string(line) + ", " + std::to_string(507 * 6) + ", " +
          std::to_string(line + 102) + ", \"1,234,567.00\")",
      "DrawText(" + std::to_string(480 * 6) + ", " + std::to_string(line + 102) + ", " + std::to_string(647 * 6) +
          ", " + std::to_string(line + 204) + ", \"2,000.00\")",
      "DrawText(" + std::to_string(620 * 6) + ", " + std::to_string(line) + ", " + std::to_string(787 * 6) + ", " +
          std::to_string(line + 102) + ", \"3.00\")",
  };
  for (const std::string& call : expected)
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  // Three lines below the subtotal line the Part II heading.
  const std::string heading = "TextOut(120, " + std::to_string(line + 306) +
                              ", \"Part II: Long-Term Capital Gains and Losses-Assets Held More Than One Year\")";
  EXPECT_NE(std::find(calls.begin(), calls.end(), heading), calls.end());
}

// When the short-term rows fill page 1 exactly, their subtotal still belongs to that page, and the
// long-term part starts on page 2 with its heading.
TEST(ScheduleDPrinterTest, ShortRowsFillingAPageEndItWithTheirSubtotal) {
  for (bool landscape : {false, true}) {
    HScheduleDViewModel model;
    AddScheduleDRows(model.shortTermRows, landscape ? 28 : 38);
    AddScheduleDRows(model.longTermRows, 2, "BBB");
    model.shortTermTotals = {"1.00", "2.00", "3.00"};
    model.longTermTotals = {"4.00", "5.00", "6.00"};
    RecordingPrintDevice device;
    device.SetLetter(600, landscape);
    device.SetPrintModel(&model);
    HScheduleDPrinter().PreparePrint(&device, 0, 1);
    // ASSERT, because page 2 is drawn below and would be meaningless if pagination had found one
    // page.
    ASSERT_EQ(model.pageStarts.size(), 2u);
    const auto first = Texts(Page(Kind::ScheduleD, device, 1, 0, 1));
    // The label and its three totals are the last four texts of the page, which puts the label at
    // size - 4. A fourth total or a text drawn later would shift it.
    EXPECT_EQ(first[first.size() - 4], "Short-Term Subtotal:");
    EXPECT_FALSE(HasText(Page(Kind::ScheduleD, device, 1, 0, 1), HScheduleDPrinter::kPartII));
    const auto second = Page(Kind::ScheduleD, device, 2, 0, 1);
    // The heading says "(cont.)" although page 1 holds no long-term row: on a following page it is
    // printed in its continued form.
    EXPECT_TRUE(HasText(second, std::string(HScheduleDPrinter::kPartII) + " (cont.)"));
    EXPECT_TRUE(HasText(second, "Long-Term Subtotal:"));
    EXPECT_FALSE(HasText(second, "Short-Term Subtotal:"));
  }
}

// Totals are set but there are no rows, so the missing subtotal line depends on the rows and not
// on whether total texts exist.
TEST(ScheduleDPrinterTest, EmptyTablesPrintOnePageWithoutSubtotal) {
  for (int view : {0, 3}) {
    HScheduleDViewModel model;
    model.shortTermTotals = {"0.00", "0.00", "0.00"};
    RecordingPrintDevice device;
    device.SetPrintModel(&model);
    HScheduleDPrinter().PreparePrint(&device, 0, view);
    // pageStarts stays empty for empty tables, yet the device has to report one page, or the
    // message and the "Page 1 of 1" line would have nowhere to go.
    EXPECT_EQ(device.GetPageCount(), 1);
    const auto calls = Page(view == 3 ? Kind::Form4797 : Kind::ScheduleD, device, 1, 0, view);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(120, 1590, \"No Transactions grouped\")"), calls.end());
    EXPECT_TRUE(HasText(calls, "Page 1 of 1"));
    EXPECT_TRUE(HasText(calls, "(a)Description"));
    // HasText matches whole texts, so looking for "Subtotal:" would miss the two longer labels;
    // each of them needs its own check.
    for (const char* label : {"Subtotal:", "Short-Term Subtotal:", "Long-Term Subtotal:"})
      EXPECT_FALSE(HasText(calls, label));
  }
}

// ---------------------------------------------------------------------------
// Groups report, lots and transaction list

TEST(GroupsReportPrinterTest, AccountIsCutAfterTwentyCharacters) {
  struct Case {
    std::string account;
    std::string printed;
  };
  // 21 characters are cut to 17 plus three dots, 20 in all, while exactly 20 print whole.
  const Case cases[] = {{"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQ..."}, {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"}};
  for (const Case& c : cases) {
    HViewDataModel model;
    model.header.account = c.account;
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    const auto calls = Page(Kind::Groups, device, 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "TextOut(750, 420, \"" + c.printed + "\")"), calls.end());
    EXPECT_TRUE(HasText(calls, HGroupsReportPrinter::kEmptyMessage));
  }
}

// Calls PrintPage directly for the second drawing, because Page passes view 6 for this report
// whatever it is given. The device still stands on page 1 from the call before.
TEST(GroupsReportPrinterTest, ModeAndViewDoNotChangeThePage) {
  HViewDataModel model;
  AddPlainRows(model.rows, 3, 9);
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HGroupsReportPrinter().PreparePrint(&device);
  const auto base = Page(Kind::Groups, device, 1, 0);
  // Needed before the second drawing, or the list would hold the page twice. base is a copy and is
  // not affected.
  device.ClearCalls();
  HGroupsReportPrinter().PrintPage(&device, 11, 2);
  EXPECT_EQ(device.Calls(), base);
  EXPECT_FALSE(HasText(base, "r1c9"));  // cells after the eighth are not printed
}

// Views outside the known range, such as -1, 14 and 99, give an empty title. Some titles contain
// an en dash and others a plain hyphen, and the comparison tells them apart.
TEST(ManualLotsPrinterTest, TitlesByViewAndContinuation) {
  EXPECT_EQ(HManualLotsPrinter::Title(0), "Not Grouped \u2013 All (excluded from Tax Reports)");
  EXPECT_EQ(HManualLotsPrinter::Title(5), "Grouped \u2013 All (included in Tax Reports)");
  EXPECT_EQ(HManualLotsPrinter::Title(10), "Grouped - Options");
  EXPECT_EQ(HManualLotsPrinter::Title(14), "");
  EXPECT_EQ(HManualLotsPrinter::Title(-1), "");

  HViewDataModel model;
  AddPlainRows(model.rows, 32, 12);
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HManualLotsPrinter().PreparePrint(&device);
  ASSERT_EQ(model.pageStarts, (std::vector<int>{0, 31}));
  // "Grouped - Options" (17 characters) centred by 17 * 12 hundredths plus 20
  // device units: (6600 - 1244) / 2.
  EXPECT_EQ(Page(Kind::Lots, device, 1, 0, 10)[1], "TextOut(2678, 180, \"Grouped - Options\")");
  // Row 32 is alone on page 2. Its twelfth cell is printed, which shows that the mode without
  // grouping by symbol has room for twelve cells.
  const auto second = Page(Kind::Lots, device, 2, 0, 10);
  EXPECT_TRUE(HasText(second, "Grouped - Options (cont.)"));
  EXPECT_TRUE(HasText(second, "r32c12"));
  EXPECT_FALSE(HasText(second, "r31c1"));
  // A view without a title prints an empty one.
  EXPECT_EQ(QuotedText(Page(Kind::Lots, device, 1, 0, 99)[1]), "");
}

// The totals the screen shows end the last page, "Total:" before them and
// each under its column (Quantity, Comm., Fees, Amount), in both modes; a
// page before the last and a list without totals have no such line.
TEST(ManualLotsPrinterTest, TheLastPageEndsWithTheScreensTotals) {
  // The mode decides whether there is a Symbol column, which shifts the columns behind it by one
  // place. The totals have to follow their columns in both layouts.
  for (int mode : {0, static_cast<int>(ModeTypeBySymbol)}) {
    SCOPED_TRACE(mode);
    HViewDataModel model;
    // By symbol the rows carry no Symbol cell and so have eleven cells instead of twelve. Amount
    // is then cell 9 instead of cell 10, which is what the search for the cell below relies on.
    AddPlainRows(model.rows, 32, mode == ModeTypeBySymbol ? 11 : 12);
    model.texts = {"120.95692", "114.28", "184.14", "-94.32"};
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    HManualLotsPrinter().PreparePrint(&device);
    ASSERT_EQ(model.pageStarts, (std::vector<int>{0, 31}));
    EXPECT_FALSE(HasText(Page(Kind::Lots, device, 1, mode, 5), "Total:"));
    // Page 2 holds row 32 and then the total line, so the cell and the total that are compared
    // come from the same page.
    const auto last = Page(Kind::Lots, device, 2, mode, 5);
    for (const std::string& text : {"Total:", "120.95692", "114.28", "184.14", "-94.32"})
      EXPECT_TRUE(HasText(last, text)) << text;
    // Each total in the box of its column: the amount's right edge is the
    // Amount column's, the last but two of the row.
    const auto quantityAt = std::find_if(last.begin(), last.end(), [](const std::string& call) {
      return call.find("\"120.95692\"") != std::string::npos;
    });
    const auto amountAt = std::find_if(last.begin(), last.end(), [](const std::string& call) {
      return call.find("\"-94.32\"") != std::string::npos;
    });
    ASSERT_NE(quantityAt, last.end());
    ASSERT_NE(amountAt, last.end());
    const auto cellAt = std::find_if(last.begin(), last.end(), [&](const std::string& call) {
      return call.find(mode == ModeTypeBySymbol ? "\"r32c9\"" : "\"r32c10\"") != std::string::npos;
    });
    ASSERT_NE(cellAt, last.end());
    // Collects the numbers in front of the first quote and returns the third: "DrawText(10, 20,
    // 300, 40, ..." gives 300. Right edges are compared because amounts of different length share
    // that side and not the left one. Fewer than three numbers give -1.
    const auto right = [](const std::string& call) {
      // DrawText(left, top, right, bottom, "text")
      std::vector<int> numbers;
      std::string number;
      // Stopping at the quote keeps the digits of the printed text itself out of the list. A
      // number is stored when the first character after it is reached.
      for (char c : call.substr(0, call.find('"'))) {
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
          number += c;
        } else if (!number.empty()) {
          numbers.push_back(std::stoi(number));
          number.clear();
        }
      }
      return numbers.size() >= 3 ? numbers[2] : -1;
    };
    EXPECT_EQ(right(*amountAt), right(*cellAt)) << *amountAt << " / " << *cellAt;
  }
  // With no total texts in the model, the last page must end without a total line, even though it
  // has rows.
  HViewDataModel plain;
  AddPlainRows(plain.rows, 3, 12);
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&plain);
  HManualLotsPrinter().PreparePrint(&device);
  EXPECT_FALSE(HasText(Page(Kind::Lots, device, 1, 0, 5), "Total:"));
}

TEST(ManualLotsPrinterTest, EmptyListAndShortRows) {
  HViewDataModel model;
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HManualLotsPrinter().PreparePrint(&device);
  auto calls = Page(Kind::Lots, device, 1);
  EXPECT_TRUE(HasText(calls, HManualLotsPrinter::kEmptyMessage));
  EXPECT_TRUE(HasText(calls, "Page 1 of 1"));
  // The twelve headings are underlined on an empty list too.
  EXPECT_EQ(Count(calls, "DrawLine"), 12);

  // The model grows after its first pagination, so PreparePrint has to run again before the page
  // is drawn, or the page starts would still be those of the empty list.
  model.rows.push_back({"1", "a", "b"});
  // Fifteen cells, more than there are columns. The first is not printed, "c" at index 3 is taken
  // as the Symbol cell, and of the rest "a", "b" and "d" to "l" fill the eleven boxes; "m" and "n"
  // have no place left.
  model.rows.push_back({"2", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"});
  HManualLotsPrinter().PreparePrint(&device);
  // The count below first takes off two heading calls for each of the eleven columns and one more
  // call for the page. What remains is 2 boxes for the short row and 11 for the long one, so
  // missing cells get no empty box.
  calls = Page(Kind::Lots, device, 1, ModeTypeBySymbol);
  // Eleven boxes at most per row, however many cells it carries.
  EXPECT_EQ(Count(calls, "DrawText") - 2 * 11 - 1, 2 + 11);
  EXPECT_FALSE(HasText(calls, "c"));  // the Symbol cell of a full row is passed over
  EXPECT_FALSE(HasText(calls, "m"));
}

TEST(TransListPrinterTest, ColumnsByViewAndMode) {
  struct Case {
    int view;
    int mode;
    std::vector<std::string> headings;
  };
  // By symbol the Symbol column goes. Positions adds CA and Position and has no QC, FX or Account;
  // PositionsOpen keeps QC and FX but has no CA; PositionsRecon has Alert and Broker ID and gives
  // up Comm. and Fees.
  const Case cases[] = {
      {TransViewTypeAll, 0,
       {"No", "Symbol", "Trans.", "Action", "Close", "Quantity", "Price", "QC", "FX", "Comm.", "Fees", "Amount",
        "Account", "QM ID"}},
      {TransViewTypeAll, ModeTypeBySymbol,
       {"No", "Trans.", "Action", "Close", "Quantity", "Price", "QC", "FX", "Comm.", "Fees", "Amount", "Account",
        "QM ID"}},
      {TransViewTypePositions, 0,
       {"No", "Symbol", "Trans.", "CA", "Action", "Close", "Quantity", "Position", "Price", "Comm.", "Fees", "Amount",
        "QM ID"}},
      {TransViewTypePositionsOpen, ModeTypeBySymbol,
       {"No", "Trans.", "Action", "Close", "Quantity", "Position", "Price", "QC", "FX", "Comm.", "Fees", "Amount",
        "QM ID"}},
      {TransViewTypePositionsRecon, 0,
       {"No", "Symbol", "Trans.", "Action", "Close", "Quantity", "Position", "Alert", "Price", "Amount", "Account",
        "Broker ID", "QM ID"}},
  };
  for (const Case& c : cases) {
    std::vector<HPrinterBase::Column> columns;
    std::vector<int> widths;
    HTransListPrinter::GetColumns(c.view, c.mode, columns, widths);
    std::vector<std::string> headings;
    // Compares the lower of a column's heading texts, which is enough to tell the columns and
    // their order.
    for (const auto& column : columns) headings.push_back(column.lower);
    EXPECT_EQ(headings, c.headings) << c.view << " " << c.mode;
    // One width per column: the printer walks both lists together, so a column added to just one
    // of them would shift the boxes behind it.
    EXPECT_EQ(widths.size(), columns.size());
  }
}

// A view without a title of its own still prints the "Transactions : " part, unlike the lots
// printer, whose title is then empty.
TEST(TransListPrinterTest, TitlesAndClippedAlert) {
  EXPECT_EQ(HTransListPrinter::Title(TransViewTypeIncomeMisc), "Transactions : Income (Misc.) & Investment Exp.");
  EXPECT_EQ(HTransListPrinter::Title(TransViewTypeAll), "Transactions : Transactions - All");
  EXPECT_EQ(HTransListPrinter::Title(-1), "Transactions : ");

  HViewDataModel model;
  model.rows.push_back({"8", "2", "02/03/2025", "Sell", "Close", "150", "-50", "A very long alert text here", "12.00",
                        "1,798.95", "Main Brokerage", "B-78", "8"});
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  // The lots printer paginates for the transaction list too; this is the same pairing that Prepare
  // uses.
  HManualLotsPrinter().PreparePrint(&device);
  const auto calls = Page(Kind::TransList, device, 1, ModeTypeBySymbol, TransViewTypePositionsRecon);
  // The Alert column starts at 22 + 37 + 142 + 87 + 61 + 77 + 77 = 503 and is
  // 63 across.
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "DrawText(3018, 870, 3396, 972, \"A very long alert text here\")"),
            calls.end());
}

// ---------------------------------------------------------------------------
// Scale

TEST(PrintoutsTest, ScaleIsPixelsPerInchOverAHundred) {
  // Neither resolution is a multiple of 100, so the factors 1.5 and 0.96 show whether the scale is
  // kept as a fraction. Whole-number division would turn 0.96 into 0 and move everything to the
  // origin.
  for (int dpi : {150, 96}) {
    HViewDataModel model;
    AddPlainRows(model.rows, 2, 8);
    RecordingPrintDevice device;
    device.SetLetter(dpi, true);
    device.SetPrintModel(&model);
    HGroupsReportPrinter().PreparePrint(&device);
    const auto calls = Page(Kind::Groups, device, 1);
    // Start and offset are cut to whole units separately and then added. At 96 dpi that is 38 + 27
    // = 65, while scaling 69 in one go would give 66, so the expected value must be built in the
    // same two steps as the printer's.
    const int expected = static_cast<int>(40 * dpi / 100.0);  // y at 40, the header 29 below
    // The label has to be the fourth call of the page, so a call added before it breaks this check
    // even when the scale is right.
    EXPECT_EQ(calls[3], "TextOut(" + std::to_string(static_cast<int>(25 * dpi / 100.0)) + ", " +
                            std::to_string(expected + static_cast<int>(29 * dpi / 100.0)) + ", \"Account:\")");
    if (dpi == 150) EXPECT_EQ(expected, 60);
    // Nothing collapses to the origin.
    for (const std::string& call : calls)
      EXPECT_EQ(call.find("(0, 0"), std::string::npos) << call;
  }
}

// ---------------------------------------------------------------------------
// Full pages

struct Box {
  // Edges are in device units. Right and bottom count as just outside the box, so two boxes that
  // share an edge do not overlap.
  int left, top, right, bottom;
  std::string text;
};

// The rectangles of the DrawText calls with a text.
std::vector<Box> TextBoxes(const std::vector<std::string>& calls) {
  std::vector<Box> boxes;
  for (const std::string& call : calls) {
    Box box;
    char text[512] = {0};
    // The last field reads to the end of the line, not to the next quote or bracket, because texts
    // such as "(5.00)" contain brackets themselves. The width of 511 leaves room for the
    // terminator in text. TextOut calls do not match and are skipped.
    if (std::sscanf(call.c_str(), "DrawText(%d, %d, %d, %d, \"%511[^\n]", &box.left, &box.top, &box.right,
                    &box.bottom, text) == 5) {
      box.text = text;
      if (box.text.size() >= 2) box.text.resize(box.text.size() - 2);  // the closing quote and bracket
      // For an empty text the field holds just the closing quote and bracket and shrinks to
      // nothing. Such boxes are left out, so blank cells take no part in the overlap checks.
      if (!box.text.empty()) boxes.push_back(box);
    }
  }
  return boxes;
}

// The printable area: the paper less the usual unprintable 0.17 inch along
// each edge (102 device units at 600 dpi).
constexpr int kUnprintable = 102;

// Width and height are the paper size in device units. Letter across at 600 dpi is 6600 by 5100,
// which leaves 102 to 6498 across and 102 to 4998 down for the texts.
void ExpectNoOverlapInsidePaper(const std::vector<Box>& boxes, int width, int height) {
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& a = boxes[i];
    EXPECT_TRUE(a.left >= kUnprintable && a.top >= kUnprintable && a.right <= width - kUnprintable &&
                a.bottom <= height - kUnprintable)
        << a.text << " " << a.left << " " << a.top << " " << a.right << " " << a.bottom;
    // Starting at i + 1 checks each pair once and keeps a box from being compared with itself.
    for (size_t j = i + 1; j < boxes.size(); ++j) {
      const Box& b = boxes[j];
      // The comparisons are strict, so rows stacked without a gap pass: one that ends at 972 and
      // one that starts at 972 do not overlap.
      const bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      EXPECT_FALSE(overlap) << "\"" << a.text << "\" and \"" << b.text << "\"";
    }
  }
}

// Three row counts move the end of the table to different heights on the last page, where the
// totals and the carried line have to fit above the foot note.
TEST(PrintoutsTest, WashSummaryKeepsItsTotalsAboveTheFootNote) {
  for (int lines : {32, 36, 40}) {
    SCOPED_TRACE(lines);
    HWashSaleViewModel model;
    for (int n = 1; n <= lines; ++n)
      model.rows.push_back({"", "SYM" + std::to_string(n), "10", "01/02/2025", "-1.50", "IRA", "01/10/2025", "",
                            "02/01/2025", "Brokerage", "1.00", "-1.25", "Y"});
    model.header.footNote = "Prepared for the tax return";
    model.totalsTexts = {"-703.00", "703.00", "$-712.25", "-10.00", "-722.25", "4.00"};
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    HWashSummaryPrinter().PreparePrint(&device);
    // The totals are on the last page, whose number is known once PreparePrint has run; hence this
    // order.
    device.SetCurrentPage(device.GetPageCount());
    device.ClearCalls();
    HWashSummaryPrinter().Print(&device);
    const auto calls = device.Calls();
    const auto boxes = TextBoxes(calls);
    ExpectNoOverlapInsidePaper(boxes, 6600, 5100);
    // The carried line ends above the foot note, which starts at H - 80.
    for (const Box& box : boxes)
      if (box.text != "Prepared for the tax return") EXPECT_LE(box.bottom, 5100 - 480) << box.text;
    // Negative totals print in parentheses like the rows.
    for (const char* text : {"(703.00)", "(712.25)", "(10.00)", "(722.25)"}) EXPECT_TRUE(HasText(calls, text)) << text;
    // Also rules out that the raw text is drawn in addition to the one in parentheses.
    EXPECT_FALSE(HasText(calls, "-703.00"));
  }
}

// A staggered subtotal takes two lines instead of one, which a full landscape page of 28 rows does
// not have. Pagination has to look at the total texts for this, so the totals must be in the model
// before PreparePrint.
TEST(PrintoutsTest, ScheduleDKeepsAStaggeredSubtotalAboveTheFooter) {
  for (int view : {0, 3}) {
    HScheduleDViewModel model;
    AddScheduleDRows(model.shortTermRows, 28);
    model.shortTermTotals = {"1,234,567.00", "-2,000,000.00", "3.00"};
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    HScheduleDPrinter().PreparePrint(&device, 0, view);
    // The last row goes to page 2 with its subtotal.
    ASSERT_EQ(model.pageStarts, (std::vector<int>{0, 27})) << view;
    for (int page = 1; page <= 2; ++page) {
      // View 3 has to go through Form4797, the kind for which Page hands that view to the printer.
      const auto boxes = TextBoxes(Page(view == 3 ? Kind::Form4797 : Kind::ScheduleD, device, page, 0, view));
      ExpectNoOverlapInsidePaper(boxes, 6600, 5100);
    }
    // Without the stagger the subtotal fits under a full page.
    model.shortTermTotals = {"1.00", "2.00", "3.00"};
    // Cleared so that the check below can see nothing but what the second PreparePrint stores.
    model.pageStarts.clear();
    HScheduleDPrinter().PreparePrint(&device, 0, view);
    EXPECT_EQ(model.pageStarts, (std::vector<int>{0})) << view;
    ExpectNoOverlapInsidePaper(TextBoxes(Page(view == 3 ? Kind::Form4797 : Kind::ScheduleD, device, 1, 0, view)),
                               6600, 5100);
  }
}

// Covers the row of totals in model.texts, with and without a dollar sign: "$-5.00" prints as
// "(5.00)" and "-2.00" as "(2.00)".
TEST(PrintoutsTest, Form6781SubtotalsPrintNegativesInParentheses) {
  HViewDataModel model;
  model.rows.push_back({"", "Futures", "$-5.00", "-2.00", "-3.00"});
  model.texts = {"$-5.00", "-2.00", "-3.00"};
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HForm6781Printer().PreparePrint(&device);
  HForm6781Printer printer;
  printer.Print(&device);
  const auto texts = Texts(device.Calls());
  const auto label = std::find(texts.begin(), texts.end(), "Subtotal:");
  ASSERT_NE(label, texts.end());
  // The three totals must be the last texts of the page; a text drawn after them fails the
  // comparison.
  EXPECT_EQ(std::vector<std::string>(label + 1, texts.end()), (std::vector<std::string>{"(5.00)", "(2.00)", "(3.00)"}));
}

// The page number as a box: a point and its text, 10-point at 600 dpi
// (at most 50 across per character, 100 down).
std::vector<Box> PageNumberBoxes(const std::vector<std::string>& calls) {
  std::vector<Box> boxes;
  for (const std::string& call : calls) {
    int x = 0;
    int y = 0;
    char text[128] = {0};
    // A TextOut call carries a point and no size, so the box has to be estimated. "Page " is part
    // of the pattern and is not stored, which is why it is put back in front before the length is
    // taken.
    if (std::sscanf(call.c_str(), "TextOut(%d, %d, \"Page %127[^\"]", &x, &y, text) == 3) {
      const std::string whole = std::string("Page ") + text;
      // "Page 1 of 2" has 11 characters and so gets a box 550 across and 100 down from its point.
      boxes.push_back({x, y, x + 50 * static_cast<int>(whole.size()), y + 100, whole});
    }
  }
  return boxes;
}

// 45 rows make one full page of 31 and a second of 14. Both are checked, since the full page is
// where the subtotal comes closest to the page number and the foot note.
TEST(PrintoutsTest, FullForm6781PagesKeepTheSubtotalClearOfTheFooter) {
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "split year" : "whole year");
    HViewDataModel model;
    model.header.footNote = "Prepared for the tax return";
    for (int n = 1; n <= 45; ++n) {
      // Odd rows carry an option text with the strike 400 + n, even rows an account name. Rows 1
      // and 3 therefore give 401.00 and 403.00, both on page 1, where the strike check at the end
      // looks for them.
      HRow row{"", n % 2 ? "SPY 06/20/2025 " + std::to_string(400 + n) + ".00 P" : "Account " + std::to_string(n)};
      // A split year has six amount columns instead of three, and the totals below follow the same
      // count.
      for (int c = 0; c < (split ? 6 : 3); ++c) row.push_back("-1,234.56");
      model.rows.push_back(row);
    }
    model.texts = split ? std::vector<std::string>{"-314,317.77", "-1,234,567.89", "2.00", "-3.00", "4.00", "5.00"}
                        : std::vector<std::string>{"-314,317.77", "-1,234,567.89", "2.00"};
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    HForm6781Printer().PreparePrint(&device);
    ASSERT_EQ(model.pageStarts, (std::vector<int>{0, 31}));
    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE(page);
      device.ClearCalls();
      device.SetCurrentPage(page);
      HForm6781Printer printer;
      // Has to come before Print, since it decides how many amount columns the page is laid out
      // for.
      printer.SetSplitYear(split);
      printer.Print(&device);
      std::vector<Box> boxes = TextBoxes(device.Calls());
      // Page numbers are drawn with TextOut and are missing from TextBoxes, so they are added
      // here; otherwise a subtotal running into one would go unnoticed.
      for (const Box& box : PageNumberBoxes(device.Calls())) boxes.push_back(box);
      ExpectNoOverlapInsidePaper(boxes, 6600, 5100);
      // Runs for both pages: this form repeats its subtotal on each of them, unlike the lots list,
      // which prints totals on the last page alone.
      EXPECT_TRUE(HasText(device.Calls(), "(314,317.77)"));
    }
    // Two puts that differ only in their strike print different texts.
    device.SetCurrentPage(1);
    device.ClearCalls();
    HForm6781Printer().Print(&device);
    EXPECT_TRUE(HasText(device.Calls(), "SPY 06/20/2025 401.00 P"));
    EXPECT_TRUE(HasText(device.Calls(), "SPY 06/20/2025 403.00 P"));
  }
}

// A recording device that measures: every character (an ellipsis too) is
// perPoint device units wide per point of the selected font.
class MeasuringPrintDevice : public RecordingPrintDevice {
 public:
  explicit MeasuringPrintDevice(int perPoint) : m_perPoint(perPoint) {}
  // Remembers the point size for the next measurement and passes the call on, so the base class
  // still handles the selection. Kinds 0 to 5 index the table; any other kind counts as 10-point.
  bool SelectFont(int kind) override {
    static const int kPoints[6] = {12, 12, 10, 10, 18, 14};
    m_points = kind >= 0 && kind < 6 ? kPoints[kind] : 10;
    return RecordingPrintDevice::SelectFont(kind);
  }
  int GetTextWidth(const std::string& text) const override {
    // Counts characters and not bytes, so an ellipsis, three bytes in UTF-8, is as wide as a
    // letter. With perPoint 5, ten characters in 10-point measure 10 * 10 * 5 = 500.
    return static_cast<int>(Utf8Length(text)) * m_points * m_perPoint;
  }

 private:
  int m_perPoint;
  // The size assumed until a font is first selected.
  int m_points = 10;
};

// The right edge of the first DrawText call of the text; -1 when none.
int RightOf(const std::vector<std::string>& calls, const std::string& text) {
  for (const std::string& call : calls) {
    int left = 0, top = 0, right = 0;
    // The text has to match as a whole and the call has to be a DrawText. A TextOut with the same
    // text fails the pattern and the search goes on.
    if (QuotedText(call) == text && std::sscanf(call.c_str(), "DrawText(%d, %d, %d", &left, &top, &right) == 3)
      return right;
  }
  return -1;
}

// The list as the screen shows it: its columns in its order, each as wide as
// its widest text, and after the last row the screen's totals under their
// columns; a column that is not printed has no total on paper either.
TEST(PrintoutsTest, TheTransactionListFollowsTheScreensColumnsAndEndsWithItsTotals) {
  HViewDataModel model;
  model.header.account = "Main";
  // Cells in column number order: No, Symbol, Transacted, QC, Amount, Account.
  model.rows.push_back({"7", "1", "AAA", "01/05/2009", "USD", "-1,000.00", "My Broker Account 123"});
  // Cells are stored by rising column number, whatever order the screen shows. Column 15 is the
  // fifth of 0, 1, 2, 10, 15 and 16, so its text is the fifth cell after the leading one:
  // "1,000.00".
  model.rows.push_back({"8", "2", "BBB", "02/02/2009", "USD", "1,000.00", "Main"});
  // As the screen shows them: No, Account, Symbol, Transacted, Amount, QC.
  model.listColumns = {0, 16, 1, 2, 15, 10};
  // Pairs of column number and text. 15 is the Amount column; 14 is not in listColumns, so its
  // "5.00" must not be printed.
  model.listTotals = {{15, "0.00"}, {14, "5.00"}};
  MeasuringPrintDevice device(5);  // 10-point: 50 across per character
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HManualLotsPrinter().PreparePrint(&device);
  const auto calls = Page(Kind::TransList, device, 1);
  const auto texts = Texts(calls);
  // Looks for the wanted texts one after the other, going on from the last match. Other texts may
  // stand in between, but a text that comes too early counts as missing.
  auto inOrder = [&texts](const std::vector<std::string>& wanted) {
    auto at = texts.begin();
    for (const std::string& w : wanted) {
      at = std::find(at, texts.end(), w);
      if (at == texts.end()) return false;
    }
    return true;
  };
  EXPECT_TRUE(inOrder({"No", "Account", "Symbol", "Trans.", "Amount", "QC"}));
  EXPECT_TRUE(inOrder({"1", "My Broker Account 123", "AAA", "01/05/2009", "-1,000.00", "USD"}));
  EXPECT_TRUE(inOrder({"2", "Main", "BBB", "02/02/2009", "1,000.00", "USD", "Total", "0.00"}));
  // Searches inside the texts, so the total of the column that is not shown would be found even as
  // part of a longer text.
  for (const std::string& text : texts) EXPECT_EQ(text.find("5.00"), std::string::npos) << text;
  // An ellipsis would mean that a text was shortened; with columns as wide as their widest text
  // none may be.
  for (const std::string& text : texts) EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
  // The total stands under its column.
  EXPECT_EQ(RightOf(calls, "0.00"), RightOf(calls, "-1,000.00"));
  // The account's box holds its 21 characters.
  const int accountRight = RightOf(calls, "My Broker Account 123");
  int left = 0;
  for (const std::string& call : calls)
    if (QuotedText(call) == "My Broker Account 123") std::sscanf(call.c_str(), "DrawText(%d", &left);
  // The widest text sets the width: 21 characters of 50 need at least 1050 device units, although
  // the other account, "Main", needs just 200.
  EXPECT_GE(accountRight - left, 21 * 50);
}

// Shortening must keep the end of a text, because these two puts differ in nothing but the strike.
// Cut at the end like the header values, both rows would read the same.
TEST(PrintoutsTest, MeasuredTextsFitTheirBoxesWithoutLosingWhatTellsThemApart) {
  HViewDataModel model;
  model.header.account = "Main";
  // 132 characters with blanks after 60 and 101. At 50 each, the first 101 take 5050 and fit the
  // 5250 of the foot note's box, while the whole text needs 6600 and has to wrap.
  model.header.footNote = std::string(60, 'a') + " " + std::string(40, 'b') + " " + std::string(30, 'c');
  for (const char* strike : {"450.00", "455.00"})
    model.rows.push_back({"1", std::string("100 SPY 06/20/2025 ") + strike + " P", "-1,234,567,890.00", "01/02/2025",
                          "", "02/03/2025", "5.00", "Short", "SPY250620P00" + std::string(strike).substr(0, 3) + "000"});
  MeasuringPrintDevice device(5);  // 10-point: 50 across per character
  device.SetLetter(600, true);
  device.SetPrintModel(&model);
  HGroupsReportPrinter().PreparePrint(&device);
  const auto calls = Page(Kind::Groups, device, 1);
  // Description: 165 hundredths, 19 characters of 50; the strike and put
  // stay at the end.
  EXPECT_TRUE(HasText(calls, "100 SPY 0\u2026 450.00 P"));
  EXPECT_TRUE(HasText(calls, "100 SPY 0\u2026 455.00 P"));
  // Account: the last column runs to the page's right margin, so the 18
  // characters of an option symbol standing for it print whole.
  EXPECT_TRUE(HasText(calls, "SPY250620P00450000"));
  EXPECT_TRUE(HasText(calls, "SPY250620P00455000"));
  // The adjustment, 17 characters in a box of 12 (205 to 305 hundredths),
  // takes the room it needs to the left of its right edge.
  const std::string amount = "DrawText(" + std::to_string(1830 - 850) + ", 870, 1830, 972, \"-1,234,567,890.00\")";
  EXPECT_NE(std::find(calls.begin(), calls.end(), amount), calls.end());
  // The foot note wraps at a blank into a second box below the first.
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "DrawText(150, 4620, 5400, 4740, \"" + std::string(60, 'a') + " " + std::string(40, 'b') + "\")"),
            calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawText(150, 4740, 5400, 4860, \"" + std::string(30, 'c') + "\")"),
            calls.end());
}

// The value stands at the larger of its fixed place and the end of the label plus 36. With the
// narrow font 630 + 36 = 666 is less than 750, so 750 holds; with the wide one 1110 + 36 = 1146
// wins.
TEST(PrintoutsTest, HeaderValuesFollowTheMeasuredLabels) {
  struct Case {
    int perPoint;
    std::string account;
  };
  // 12-point "Account:" at 150: 8 characters of 60 end at 630, of 120 at
  // 1110; the value stands 36 after the label's end, or at its own 750.
  const Case cases[] = {{5, "TextOut(750, 420, \"Main\")"}, {10, "TextOut(1146, 420, \"Main\")"}};
  for (const Case& c : cases) {
    HViewDataModel model;
    model.header.account = "Main";
    MeasuringPrintDevice device(c.perPoint);
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    const auto calls = Page(Kind::Groups, device, 1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), c.account), calls.end()) << c.perPoint;
  }
}

// The row counts are exactly what one landscape page of each list holds, so the last row comes as
// close to the footer as it can.
TEST(PrintoutsTest, FullListPagesStayInsideThePrintableArea) {
  struct Case {
    Kind kind;
    int rows;
    int mode;
    int view;
  };
  const Case cases[] = {{Kind::Groups, 35, 0, 6},
                        {Kind::Lots, 31, 0, 5},
                        {Kind::Lots, 31, ModeTypeBySymbol, 5},
                        {Kind::TransList, 31, 0, TransViewTypeAll},
                        {Kind::TransList, 31, ModeTypeBySymbol, TransViewTypePositionsRecon}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.mode));
    HViewDataModel model;
    model.header.footNote = "Prepared for the tax return";
    // Fourteen filled cells are enough for the widest of these lists, the view with 14 columns, so
    // no box is left out of the check for being empty.
    AddPlainRows(model.rows, c.rows, 14);
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    device.SetPrintModel(&model);
    Prepare(c.kind, &device);
    // Confirms that the rows do fit on one page; with a second page, page 1 alone would not show
    // the last row.
    ASSERT_EQ(model.pageStarts, (std::vector<int>{0}));
    const auto calls = Page(c.kind, device, 1, c.mode, c.view);
    std::vector<Box> boxes = TextBoxes(calls);
    for (const Box& box : PageNumberBoxes(calls)) boxes.push_back(box);
    ExpectNoOverlapInsidePaper(boxes, 6600, 5100);
  }
}

}  // namespace
