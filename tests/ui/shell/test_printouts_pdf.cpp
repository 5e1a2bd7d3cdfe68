// The screens' printouts through the shell's print device into PDF files on
// the offscreen platform, at 600 dpi on Letter paper, read back with
// pdftotext.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStringList>

#include "core/EnumTypes.h"
#include "screens/HViewDataModel.h"
#include "screens/printouts/HGroupsReportPrinter.h"
#include "screens/printouts/HManualLotsPrinter.h"
#include "screens/printouts/HScheduleDPrinter.h"
#include "screens/printouts/HTransListPrinter.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/HPrintDevice.h"

namespace {

void EnsureApplication() {
  static QGuiApplication* app = nullptr;
  // Qt allows one application object per process, so one that already exists is used as it is.
  if (app || QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "test_ui_shell";
  static char* argv[] = {name, nullptr};
  app = new QGuiApplication(argc, argv);
}

void FillHeader(HReportHeader& header) {
  header.account = "Main Brokerage";
  header.broker = "Harbor Securities";
  header.name = "Dana Whitfield";
  header.taxId = "12-3456789";
  header.footNote = "Prepared for the tax return";
  header.period = "2025";
  header.datePrinted = HDateTime(2026, 3, 14);
}

// Prints every page of the model into a landscape Letter PDF at 600 dpi:
// prepare runs the prepare pass, print draws the device's current page.
// Returns the page count, 0 when the printer could not start.
int PrintToPdf(const std::string& path, platform::PageCountModel* model,
               const std::function<int(platform::PrintDevice*)>& prepare,
               const std::function<int(platform::PrintDevice*)>& print) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(path));
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  printer.setPageOrientation(QPageLayout::Landscape);
  // Declared after the printer and before the device, so an early return destroys the device
  // first, then the painter, which ends the print job, and the printer last.
  QPainter painter;
  int pages = 0;
  {
    HPrintDevice device(&printer);
    device.SetOrientation(platform::kPrintLandscape);
    device.SetPrintModel(model);
    EXPECT_EQ(device.GetLogPixelsX(), 600);
    if (prepare(&device) != 0) return 0;
    // Read once, after the prepare pass, and kept outside the block because the device is gone
    // when it is returned.
    pages = device.GetPageCount();
    if (!painter.begin(&printer)) return 0;
    device.SetPainter(&painter);
    for (int page = 1; page <= pages; ++page) {
      // Starting the painter already opens page 1, so a two-page printout calls NewPage once,
      // before its second page.
      if (page > 1 && !device.NewPage()) return 0;
      EXPECT_EQ(print(&device), 0);
      device.RestoreFont();
    }
  }
  // Ending the painter finishes the PDF, which the callers read as soon as this returns.
  painter.end();
  return pages;
}

// The PDF's text as pdftotext lays it out; the pages are split at form feeds.
std::string PdfText(const std::string& path) {
  QProcess process;
  // The layout option keeps the cells of a row side by side, and the closing dash sends the text
  // to standard output instead of a file.
  process.start("pdftotext", QStringList{"-layout", QString::fromStdString(path), "-"});
  // A program that cannot be started, a run longer than two minutes and a nonzero exit code give
  // an empty string, so the callers' searches for expected text then fail.
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

class PrintoutsPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    m_folder = qmtest::MakeTempFolder("printouts_pdf");
  }
  std::string m_folder;
};

TEST_F(PrintoutsPdfTest, ScheduleDOfTwoPartsPrintsTwoPages) {
  HScheduleDViewModel model;
  FillHeader(model.header);
  // The totals are set by hand below and agree with the rows: 3 rows of 1,000.00 and 900.00 give
  // 3,000.00, 2,700.00 and -300.00, and 21 long-term gains of 500.00 give 10,500.00.
  for (int i = 1; i <= 3; ++i)
    model.shortTermRows.push_back({"s", "100 AAA " + std::to_string(i), "01/02/2025", "03/04/2025", "$1,000.00",
                                   "900.00", "-100.00", "0.00"});
  for (int i = 1; i <= 21; ++i)
    model.longTermRows.push_back({"l", "50 BBB " + std::to_string(i), "01/02/2023", "03/04/2025", "$2,000.00",
                                  "1,500.00", "500.00", "0.00"});
  model.shortTermTotals = {"3,000.00", "2,700.00", "-300.00"};
  model.longTermTotals = {"42,000.00", "31,500.00", "10,500.00"};
  const std::string path = m_folder + "/schedule_d.pdf";
  // The prepare pass and each page use their own temporary printer object, so what one passes to
  // the next has to live outside it, as in the device and the model.
  const int pages = PrintToPdf(
      path, &model, [](platform::PrintDevice* d) { return HScheduleDPrinter().PreparePrint(d, 0, 0); },
      [](platform::PrintDevice* d) { return HScheduleDPrinter().PrintPage(d, 0, 0); });
  ASSERT_EQ(pages, 2);
  const std::string text = PdfText(path);
  const size_t pageBreak = text.find('\f');
  // Without a form feed the test has to stop here: npos + 1 wraps to 0, and the second page would
  // then be the whole text.
  ASSERT_NE(pageBreak, std::string::npos);
  const std::string first = text.substr(0, pageBreak);
  const std::string second = text.substr(pageBreak + 1);
  EXPECT_NE(first.find("Schedule D-1"), std::string::npos) << first;
  EXPECT_NE(first.find("Short-Term Subtotal:"), std::string::npos) << first;
  // The subtotal was given as -300.00; the printout shows the loss in parentheses.
  EXPECT_NE(first.find("(300.00)"), std::string::npos);
  // Page 1 holds the short-term subtotal and the start of Part II; the long-term rows run over to
  // page 2, which carries the (cont.) mark and their subtotal.
  EXPECT_NE(first.find("Part II: Long-Term Capital Gains"), std::string::npos);
  EXPECT_NE(first.find("Page 1 of 2"), std::string::npos);
  EXPECT_NE(second.find("Page 2 of 2"), std::string::npos) << second;
  EXPECT_NE(second.find("Long-Term Subtotal:"), std::string::npos);
  EXPECT_NE(second.find("(cont.)"), std::string::npos);
}

TEST_F(PrintoutsPdfTest, OnePageOfEachListPrintoutShowsItsTitle) {
  // One printout to check: name also becomes the PDF's file name, prepare and print are the two
  // passes handed to PrintToPdf, and title and cell must turn up in the text.
  struct Case {
    const char* name;
    std::function<int(platform::PrintDevice*)> prepare;
    std::function<int(platform::PrintDevice*)> print;
    std::string title;
    std::string cell;
  };
  const Case cases[] = {
      {"groups", [](platform::PrintDevice* d) { return HGroupsReportPrinter().PreparePrint(d); },
       [](platform::PrintDevice* d) { return HGroupsReportPrinter().PrintPage(d, 0, 6); }, "Gain/Loss Groups Report",
       "100 XYZ"},
      {"lots", [](platform::PrintDevice* d) { return HManualLotsPrinter().PreparePrint(d); },
       [](platform::PrintDevice* d) { return HManualLotsPrinter().PrintPage(d, 0, 0); },
       "Not Grouped \u2013 All (excluded from Tax Reports)", "100 XYZ"},
      {"transactions", [](platform::PrintDevice* d) { return HManualLotsPrinter().PreparePrint(d); },
       [](platform::PrintDevice* d) { return HTransListPrinter().PrintPage(d, 0, TransViewTypeAll); },
       "Transactions : Transactions - All", "100 XYZ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HViewDataModel model;
    FillHeader(model.header);
    // One row of 13 cells serves all the printouts; the text looked for in the body is its third
    // cell, 100 XYZ.
    model.rows.push_back({"1", "1", "100 XYZ", "01/02/2025", "Buy", "Open", "100", "10.00", "1.00", "0.00",
                          "1,001.00", "Main", "7"});
    const std::string path = m_folder + "/" + c.name + ".pdf";
    ASSERT_EQ(PrintToPdf(path, &model, c.prepare, c.print), 1);
    const std::string text = PdfText(path);
    EXPECT_NE(text.find(c.title), std::string::npos) << text;
    EXPECT_NE(text.find(c.cell), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
  }
}

// A 40-character account name prints whole in the Gain/Loss Groups Report:
// its column takes the landscape page's width, and the other columns' spare
// room when it needs more.
TEST_F(PrintoutsPdfTest, GroupsReportPrintsALongAccountNameWhole) {
  const std::string account = "Harbor Securities Joint Tenancy Acct 042";
  ASSERT_EQ(account.size(), 40u);
  HViewDataModel model;
  FillHeader(model.header);
  // Two rows that differ only in the account, one short and one long, so the long name has to fit
  // beside wide cells in the other columns.
  for (const char* name : {"Main", account.c_str()})
    model.rows.push_back({"1", "1,000 WWWWW sh. SS.", "Wash Adj.", "01/02/2025", "02/03/2025", "03/04/2025",
                          "-1,234,567.89", "ST", name, "-1", "WWWWW", "1000", "-1", ""});
  const std::string path = m_folder + "/groups_long_account.pdf";
  ASSERT_EQ(PrintToPdf(
                path, &model, [](platform::PrintDevice* d) { return HGroupsReportPrinter().PreparePrint(d); },
                [](platform::PrintDevice* d) { return HGroupsReportPrinter().PrintPage(d, 0, 6); }),
            1);
  const std::string text = PdfText(path);
  EXPECT_NE(text.find(account), std::string::npos) << text;
  EXPECT_NE(text.find("1,000 WWWWW sh. SS."), std::string::npos) << text;
  EXPECT_NE(text.find("-1,234,567.89"), std::string::npos) << text;
  // An ellipsis would mean that some cell was cut short. Empty text would pass this check alone,
  // but not the searches above it.
  EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;
}

TEST_F(PrintoutsPdfTest, DeviceMeasuresTextInTheSelectedFont) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(m_folder + "/measure.pdf"));
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QPageSize::Letter));
  QPainter painter;
  {
    HPrintDevice device(&printer);
    EXPECT_EQ(device.GetTextWidth("Account:"), -1);  // nothing to measure with yet
    ASSERT_TRUE(painter.begin(&printer));
    device.SetPainter(&painter);
    device.SelectFont(platform::kPrintFont10);
    const int narrow = device.GetTextWidth("iiii");
    const int wide = device.GetTextWidth("WWWW");
    EXPECT_GT(narrow, 0);
    // In a proportional font W is far wider than i; a device that only counted characters would
    // give both strings the same width.
    EXPECT_GT(wide, 2 * narrow);
    device.SelectFont(platform::kPrintFont18Bold);
    // The same string in a larger bold font must come out wider, which fails if the device goes on
    // measuring with the earlier font.
    EXPECT_GT(device.GetTextWidth("WWWW"), wide);
    device.RestoreFont();
  }
  painter.end();
}

}  // namespace
