// The Performance screen's pages through the shell's print device into PDF
// files on the offscreen platform, Letter paper in landscape at 600 dpi,
// read back with pdftotext and, for the chart, drawn with pdftoppm.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStringList>

#include "core/EnumTypes.h"
#include "performance/ChartData.h"
#include "performance/HPerfPrinter.h"
#include "screens/HViewDataModel.h"
#include "tests/support/FakeControls.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/HPrintDevice.h"

namespace {

// Prints every page of the view into the PDF: the prepare pass, then each
// page as the view's print loop does. The page count, 0 when the printer
// could not start.
int PrintPerformance(const std::string& path, HViewDataModel& model, int view, HChartControl* chart,
                     bool landscape = true) {
  // The printer is declared before the painter, so on an early return the painter is destroyed
  // first, while the printer it draws on still exists.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  QPainter painter;
  int pages = 0;
  {
    // The device lives in a block of its own so that it is gone before the painter ends the
    // document.
    HPrintDevice device(&printer);
    device.SetOrientation(landscape ? platform::kPrintLandscape : platform::kPrintPortrait);
    device.SetPrintModel(&model);
    // Only list views have rows to spread over pages, so a chart skips the prepare pass. The pass
    // runs before painting starts and has to come before the page count is read; a result other
    // than 0 means it failed.
    if (HPerfPrinter::IsListView(view) && HPerfPrinter().PreparePages(&device) != 0) return 0;
    pages = device.GetPageCount();
    if (!painter.begin(&printer)) return 0;
    device.SetPainter(&painter);
    for (int page = 1; page <= pages; ++page) {
      // The printer already stands on page 1 after the painter begins, so a new page is asked for
      // only from the second on. For two pages that is one call.
      if (page > 1 && !device.NewPage()) return 0;
      EXPECT_EQ(HPerfPrinter().PrintChart(&device, ModeTypeAllSymbol, view, chart), 0);
      // The font is put back after each page, so the next page does not start with whatever font
      // the last one left set.
      device.RestoreFont();
    }
  }
  painter.end();
  return pages;
}

// Runs a command line tool and hands back what it wrote to standard output. A tool that cannot
// start, runs longer than two minutes or exits with an error gives an empty string, so a missing
// tool shows up as text not found in the test that called it.
std::string RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

// The tests look for these header texts in the PDF; the print date is expected there as
// 03/14/2026.
void FillHeader(HReportHeader& header) {
  header.account = "Main Brokerage";
  header.period = "01/01/2025 - 12/31/2025";
  header.footNote = "Prepared for the tax return";
  header.datePrinted = HDateTime(2026, 3, 14);
}

class PerfPrintPdf : public ::testing::Test {
 protected:
  // Printing and painting text need a running Qt application, so it is ensured before a test
  // creates a printer.
  void SetUp() override {
    shelltest::EnsureWidgetsApplication();
    m_folder = qmtest::MakeTempFolder("perf_print_pdf");
    FillHeader(m_model.header);
  }
  std::string m_folder;
  HViewDataModel m_model;
};

// One row more than the first page holds: SYM31 is expected on page 1 and SYM32 alone goes over to
// page 2. The last row also carries the one negative amount, -4,000.00, which has to print in
// parentheses.
TEST_F(PerfPrintPdf, ThirtyTwoDetailRowsMakeTwoPages) {
  for (int k = 1; k <= 32; ++k)
    m_model.rows.push_back({std::to_string(k), "SYM" + std::to_string(k), "100", "5,000.00", "03/02/2025",
                            std::to_string(200 + k), k == 32 ? "-4,000.00" : "4,000.00", "01/02/2025",
                            std::to_string(100 + k), "9.99", "1,000.00", "25.00%", "1.50"});
  // The totals come to the printer as finished text. 32 rows of 1,000.00 give the 32,000.00 that
  // is looked for on both pages; a sum of the first page's rows alone would be 31,000.00.
  m_model.texts = {"128,000.00", "160,000.00", "0.00", "32,000.00", "0.00"};
  const std::string path = m_folder + "/details.pdf";
  ASSERT_EQ(PrintPerformance(path, m_model, PerfViewTypeGLDetails, nullptr), 2);
  // The layout option keeps the cells of a row on one line, and the dash sends the text to
  // standard output, where RunTool picks it up. The tool ends each page with a form feed, which is
  // what the text is split at.
  const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  const size_t pageBreak = text.find('\f');
  ASSERT_NE(pageBreak, std::string::npos) << text;
  const std::string first = text.substr(0, pageBreak);
  const std::string second = text.substr(pageBreak + 1);
  EXPECT_NE(first.find("Realized Gain/Loss Details"), std::string::npos);
  // The continuation mark belongs to later pages only, so the first page must not have it.
  EXPECT_EQ(first.find("(cont.)"), std::string::npos);
  EXPECT_NE(first.find("Page 1 of 2"), std::string::npos);
  EXPECT_NE(first.find("SYM31"), std::string::npos);
  EXPECT_NE(second.find("Realized Gain/Loss Details(cont.)"), std::string::npos);
  EXPECT_NE(second.find("Page 2 of 2"), std::string::npos);
  EXPECT_NE(second.find("SYM32"), std::string::npos);
  EXPECT_NE(second.find("(4,000.00)"), std::string::npos);
  for (const std::string& page : {first, second}) {
    EXPECT_NE(page.find("Subtotal:"), std::string::npos);
    EXPECT_NE(page.find("32,000.00"), std::string::npos);
    EXPECT_NE(page.find("Prepared for the tax return"), std::string::npos);
  }
}

TEST_F(PerfPrintPdf, ChartPageIsDrawnBelowItsHeader) {
  qmtest::FakeChartControl chart;
  chart.data.SetChartKind(kChartBar);
  // Gains and losses alternate, so bars go both up and down. They add up to 300 - 150 + 200 - 100
  // = 250, the net total set below and the 250.00 in the header texts.
  chart.data.SetData({"Jan", "Feb", "Mar", "Apr"}, {300.0, -150.0, 200.0, -100.0});
  chart.data.m_NetTotal = 250.0;
  m_model.texts = {"Several", "250.00"};
  const std::string path = m_folder + "/chart.pdf";
  ASSERT_EQ(PrintPerformance(path, m_model, PerfViewTypeGLChartGrp, &chart), 1);
  const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  EXPECT_NE(text.find("Bar Chart (Realized Gain/Loss)"), std::string::npos) << text;
  EXPECT_NE(text.find("Several"), std::string::npos);
  EXPECT_NE(text.find("250.00"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);

  // Drawn at 50 dpi: the part below the header (from 1.5 inches down to the
  // foot note) holds coloured bars, not white paper alone.
  const std::string png = m_folder + "/chart";
  // With the single file option the tool adds only .png to the given name and no page number. Its
  // result is not looked at here: if it fails there is no image to load, and the null check stops
  // the test.
  RunTool("pdftoppm", {"-r", "50", "-png", "-singlefile", QString::fromStdString(path), QString::fromStdString(png)});
  QImage image(QString::fromStdString(png + ".png"));
  ASSERT_FALSE(image.isNull());
  // Letter in landscape is 11 inches wide, and 11 x 50 = 550 pixels; a portrait page would be 425.
  // The scan below starts at 1.5 x 50 = 75 and stops at row 380 of 425, above the foot note.
  ASSERT_EQ(image.width(), 550);
  int coloured = 0;
  for (int y = 75; y < 380; ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // White paper, black text and grey lines have three equal channels and do not count, so only
      // real colour does. The limit of 2000 is a little over one percent of the 305 x 550 pixels
      // scanned, more than a few stray edge pixels would give.
      if (c.red() != c.green() || c.green() != c.blue()) ++coloured;
    }
  EXPECT_GT(coloured, 2000);
}

// A chart page's long account name is not cut: it takes the first header
// line up to "Printed:", and the range goes to the second, beside the
// symbol.
TEST_F(PerfPrintPdf, ChartPageKeepsALongAccountNameWhole) {
  qmtest::FakeChartControl chart;
  chart.data.SetChartKind(kChartBar);
  chart.data.SetData({"Jan", "Feb"}, {300.0, -150.0});
  // Forty characters, ten more than the names in the test for the list views.
  m_model.header.account = "Harbor Securities Joint Tenancy Acct 042";
  m_model.texts = {"Several", "150.00"};
  const std::string path = m_folder + "/chart_long_account.pdf";
  ASSERT_EQ(PrintPerformance(path, m_model, PerfViewTypeGLChartGrp, &chart), 1);
  const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  // An ellipsis anywhere in the text would mean that something was shortened to fit.
  EXPECT_EQ(text.find("..."), std::string::npos) << text;
  EXPECT_NE(text.find("Harbor Securities Joint Tenancy Acct 042"), std::string::npos) << text;
  for (const char* word : {"Range:", "01/01/2025 - 12/31/2025", "Several", "150.00", "03/14/2026"})
    EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
  // The text comes out from top to bottom, so the end of the account name on the first header line
  // has to come before the symbol on the second.
  EXPECT_LT(text.find("042"), text.find("Several")) << text;
}

// A 30-character account name prints whole on the header's line of the
// Realized Gain/Loss Summary and Details: in landscape the range and the
// date move right to make room, in portrait the range goes to a second line
// under it. The rows print as they did.
TEST_F(PerfPrintPdf, AThirtyCharacterAccountPrintsWholeOnItsLine) {
  struct Case {
    int view;
    bool landscape;
    const char* account;
  };
  // Both names have 30 characters, but the one in capitals runs wider in a proportional font, so
  // it asks for more room at the same length. Each view is tried with both names in landscape and
  // with one in portrait.
  const Case cases[] = {{PerfViewTypeGLSummary, true, "Westbrook Retirement IRA 00417"},
                        {PerfViewTypeGLSummary, true, "MAXWELL HOLDINGS MARGIN WM 042"},
                        {PerfViewTypeGLSummary, false, "MAXWELL HOLDINGS MARGIN WM 042"},
                        {PerfViewTypeGLDetails, true, "Westbrook Retirement IRA 00417"},
                        {PerfViewTypeGLDetails, true, "MAXWELL HOLDINGS MARGIN WM 042"},
                        {PerfViewTypeGLDetails, false, "Westbrook Retirement IRA 00417"}};
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.view) + (c.landscape ? " landscape " : " portrait ") + c.account;
    // One model serves all the cases. Without clearing it, rows would pile up from case to case,
    // and totals or page starts of one view would reach the next.
    m_model.rows.clear();
    m_model.texts.clear();
    m_model.pageStarts.clear();
    m_model.header.account = c.account;
    // A text from the body of the list, to show that the rows still print under the rearranged
    // header.
    std::string rowMark;
    if (c.view == PerfViewTypeGLDetails) {
      m_model.rows.push_back({"1", "SYM1", "100", "5,000.00", "03/02/2025", "201", "4,000.00", "01/02/2025", "101",
                              "9.99", "1,000.00", "25.00%", "1.50"});
      m_model.texts = {"5,000.00", "4,000.00", "0.00", "1,000.00", "0.00"};
      rowMark = "SYM1";
    } else {
      // A summary row has 12 cells where a detail row has 13, and the summary is given no separate
      // totals.
      m_model.rows.push_back({"N/A", "Total for Period", "", "", "", "", "", "", "", "", "", ""});
      m_model.rows.push_back({"N/A", "Grouped:", "N/A", "N/A", "2", "5,000.00", "4,000.00", "9.99", "1.0%",
                              "1,000.00", "25.0%", "N/A"});
      rowMark = "Grouped:";
    }
    // The case refers to the array element itself, so subtracting the start of the array gives its
    // index, 0 to 5, and each case gets its own file.
    const std::string path = m_folder + "/long_account_" + std::to_string(&c - cases) + ".pdf";
    ASSERT_EQ(PrintPerformance(path, m_model, c.view, nullptr, c.landscape), 1) << where;
    const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    // The checks are made on the line with the account label, not on the whole text, because the
    // point is what stands beside the name.
    const auto account = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.find("Account:") != std::string::npos; });
    ASSERT_NE(account, lines.end()) << where << "\n" << text;
    EXPECT_NE(account->find(c.account), std::string::npos) << where << "\n" << text;
    EXPECT_EQ(text.find("..."), std::string::npos) << where << "\n" << text;
    EXPECT_NE(account->find("Printed:"), std::string::npos) << where << "\n" << text;
    EXPECT_NE(account->find("03/14/2026"), std::string::npos) << where << "\n" << text;
    // The range beside the account, or on the line below it.
    const std::string& rangeLine = c.landscape ? *account : *(account + 1);
    EXPECT_NE(rangeLine.find("Range:"), std::string::npos) << where << "\n" << text;
    EXPECT_NE(rangeLine.find("01/01/2025 - 12/31/2025"), std::string::npos) << where << "\n" << text;
    // Only in landscape do both stand on one line, where the range must come after the name and
    // not run into it.
    if (c.landscape) EXPECT_LT(account->find(c.account), account->find("Range:")) << where;
    EXPECT_NE(text.find(rowMark), std::string::npos) << where;
    EXPECT_NE(text.find("5,000.00"), std::string::npos) << where;
  }
}

}  // namespace
