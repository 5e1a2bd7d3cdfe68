// The Gain/Loss Status Summary through the shell's print device into PDF
// files on the offscreen platform, at 600 dpi on Letter paper, read back with
// pdftotext.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStringList>

#include "core/Enumerations.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "platform/OleDateTime.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/HViewDataModel.h"
#include "screens/printouts/HStatusSummaryPrinter.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/shell/HPrintDevice.h"

namespace {

// Does nothing when an application already exists, so it can run at the start of each test. The
// platform variable is set before the constructor, which reads it, and a value already in the
// environment wins. The argument count and array are static because QGuiApplication keeps
// references to them for as long as it lives, which here is until the process ends.
void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "test_ui_shell";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

// Runs pdftotext with "-" as its output file, so the text arrives on standard output. The -layout
// switch keeps cells printed side by side on one text line, which the searches through LineWith
// depend on. A tool that cannot start, runs past 120 seconds or exits with an error gives an empty
// string.
std::string PdfText(const std::string& path) {
  QProcess process;
  process.start("pdftotext", QStringList{"-layout", QString::fromStdString(path), "-"});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

// The page texts, split at form feeds.
std::vector<std::string> Pages(const std::string& text) {
  std::vector<std::string> pages;
  std::string page;
  for (char c : text) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  // pdftotext ends each page with a form feed, so the rest after the last one is normally empty
  // and is not counted: "A\fB\f" gives two pages, not three. Text left without a closing form feed
  // still becomes a page.
  if (!page.empty()) pages.push_back(page);
  return pages;
}

// The line of the text that holds the part; empty when none.
std::string LineWith(const std::string& text, const std::string& part) {
  // Searches from the top, so when several lines hold the part, the first one is returned.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(part) != std::string::npos) return line;
  return "";
}

// Each test fills m_model and hands Print a layout step. Print counts the pages that step
// produced, paints them into a PDF, and the test then reads the file back as text.
class StatusSummaryPdfTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    EnsureApplication();
    qmtest::ScreenEngineTest::SetUp();
    // The clock object is held in a member, so it lasts through the test body and not just through
    // SetUp.
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 16, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(StartEngine());
    qmtest::SelectAccountIn2010(1);
    m_folder = qmtest::MakeTempFolder("status_summary_pdf");
  }

  // Lays the model out with layout and prints every page into the PDF;
  // returns the page count, 0 when the printer could not start.
  int Print(const std::string& path, bool landscape, const std::function<void(platform::PrintDevice*)>& layout) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Declared after the printer, so on an early return the painter is destroyed before the
    // printer it paints on.
    QPainter painter;
    int pages = 0;
    {
      // The inner block ends the device's life before painter.end(), since the device is given a
      // pointer to the painter.
      HPrintDevice device(&printer);
      device.SetOrientation(landscape ? platform::kPrintLandscape : platform::kPrintPortrait);
      device.SetPrintModel(&m_model);
      // The layout runs before painting begins because the page count comes from it. An ASSERT
      // that fails inside the callback leaves only the callback, and Print carries on with
      // whatever count the device then has.
      layout(&device);
      pages = device.GetPageCount();
      // A layout without pages also returns 0, before the painter is started.
      if (pages == 0 || !painter.begin(&printer)) return 0;
      device.SetPainter(&painter);
      for (int page = 1; page <= pages; ++page) {
        // Starting the painter already opens the first page, so a new one is asked for from page 2
        // on: three pages take two calls. A failed page break makes the whole result 0.
        if (page > 1 && !device.NewPage()) return 0;
        // A new printer object paints each page. It is not handed the one that did the layout, so
        // what it needs has to come through the device.
        EXPECT_EQ(HStatusSummaryPrinter().PrintPage(&device), 0);
        device.RestoreFont();
      }
    }
    painter.end();
    return pages;
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  HStatusSummaryViewModel m_model;
  std::string m_folder;
};

TEST_F(StatusSummaryPdfTest, TheReportPrintsItsSevenChecksOnLandscapePages) {
  m_model.header.account = "Main";
  m_model.header.broker = "Harbor Securities";
  m_model.header.name = "Dana Whitfield";
  m_model.header.period = "01/01/2010 - 12/31/2010";
  HStatusSummary summary;
  summary.notComputed = false;
  // Equal totals, 1000 against 1000, go with the "Yes" expected for check 7. No 1099 total is
  // entered, hence the "No" of check 1 and the note asking for it.
  summary.salesTotal = 1000.0;
  summary.taxReportSales = 1000.0;
  const std::string path = m_folder + "/status_summary.pdf";
  const int pages = Print(path, true, [&](platform::PrintDevice* device) {
    HStatusSummaryPrinter printer;
    printer.UseSummary(summary);
    ASSERT_EQ(printer.PreparePrint(device), 0);
  });
  ASSERT_GE(pages, 2);
  const std::string text = PdfText(path);
  const std::vector<std::string> texts = Pages(text);
  // Must hold before texts[1] is read: with at least two pages printed and as many texts found,
  // the index is in range.
  ASSERT_EQ(static_cast<int>(texts.size()), pages) << text;
  EXPECT_NE(texts[0].find("Gain/Loss Status Summary Report"), std::string::npos);
  EXPECT_EQ(texts[0].find("(cont.)"), std::string::npos);
  EXPECT_NE(texts[1].find("Gain/Loss Status Summary Report (cont.)"), std::string::npos) << texts[1];
  EXPECT_NE(texts[1].find("Page 2 of " + std::to_string(pages)), std::string::npos) << texts[1];
  const struct {
    const char* heading;
    const char* answer;
  } checks[] = {{"1. 1099 Sales Total Matches :", "No"},
                {"2. Account Reconciled:", "Yes"},
                {"3. Short Sales Corrected:", ""},
                {"4. Unconfirmed Transactions Resolved:", "Yes"},
                {"5. Corporate Actions:", ""},
                {"6. Ungrouped Sales Resolved:", "Yes"},
                {"7. Gain/Loss Report Sales matches 1099:", "Yes"}};
  for (const auto& check : checks) {
    const std::string line = LineWith(text, check.heading);
    ASSERT_FALSE(line.empty()) << check.heading << "\n" << text;
    // An empty answer is found in any line, so for checks 3 and 5 this proves no more than that
    // the heading was printed.
    EXPECT_NE(line.find(check.answer), std::string::npos) << line;
  }
  EXPECT_NE(text.find("There are no Corporate Actions."), std::string::npos);
  EXPECT_NE(text.find("Please provide the 1099 Sales Total for this account."), std::string::npos);
}

// A marked (bold) row of the invalid transactions' history: its figures are
// measured in the bold font and printed whole, 137.142857 with its leading
// "1" and a fractional position with all its places.
TEST_F(StatusSummaryPdfTest, BoldFiguresOfAMarkedRowPrintWhole) {
  m_model.header.account = "Main";
  HStatusSummary summary;
  summary.notComputed = false;
  // Index 3 is the history of invalid transactions.
  HStatusSummarySection& invalid = m_model.sections[3];
  invalid.rows.push_back({"7", "1", "03/15/2010 10:00:00", "XYZ", "Sell", "Close", "-41.516667", "-41.516667",
                          "137.142857", "1,234.56", "0.00", "-5,693.75", "Main", "7"});
  invalid.rows.push_back({"8", "2", "03/16/2010 10:00:00", "XYZ", "Buy", "Open", "10", "-31.516667", "137.142857",
                          "0.00", "0.00", "-1,371.43", "Main", "8"});
  // Marks the first row, whose id is 7. Row 8 stays unmarked, so the same price is tested in a
  // bold and in a plain row.
  invalid.ids.push_back("7");
  const std::string path = m_folder + "/bold_figures.pdf";
  const int pages = Print(path, true, [&](platform::PrintDevice* device) {
    HStatusSummaryPrinter printer;
    printer.UseSummary(summary);
    ASSERT_EQ(printer.PreparePrint(device), 0);
  });
  ASSERT_GE(pages, 1);
  const std::string text = PdfText(path);
  const struct {
    const char* date;
    // The blanks around the figure are part of the test: a number that lost its first digit, or
    // ran into its neighbour, would not match. The second position follows from the first,
    // -41.516667 plus 10 bought being -31.516667.
    const char* position;
  } rows[] = {{"03/15/2010", " -41.516667 "}, {"03/16/2010", " -31.516667 "}};
  for (const auto& row : rows) {
    const std::string line = LineWith(text, row.date);
    ASSERT_FALSE(line.empty()) << text;
    EXPECT_NE(line.find(" 137.142857 "), std::string::npos) << line;
    EXPECT_NE(line.find(row.position), std::string::npos) << line;
  }
}

// Lays out a single note by hand between BeginLayout and EndLayout, without PreparePrint. At 600
// dpi a portrait Letter sheet is 6600 dots tall, so 5900 lies near its foot, and a count of
// exactly 1 shows that the note was not moved to a second page.
TEST_F(StatusSummaryPdfTest, APortraitNoteNearTheFootPrints) {
  const std::string path = m_folder + "/portrait.pdf";
  const int pages = Print(path, false, [&](platform::PrintDevice* device) {
    HStatusSummaryPrinter printer;
    ASSERT_TRUE(printer.BeginLayout(device));
    printer.MoveTo(850, 5900);
    printer.AddNote(120, "A line near the foot of the page", 4400, 1, 0);
    printer.EndLayout();
  });
  ASSERT_EQ(pages, 1);
  EXPECT_NE(PdfText(path).find("A line near the foot of the page"), std::string::npos);
}

// A 30-character account name prints whole: in the header, where the date
// printed moves right of it, and in the rows of the position histories,
// whose account column takes the room the page has (right of the columns
// and what the others do not need) before it wraps a name.
TEST_F(StatusSummaryPdfTest, AThirtyCharacterAccountPrintsWholeOnItsLine) {
  // Both names have 30 characters, but the second is in capitals, which take more room in a
  // proportional font.
  for (const char* account : {"Westbrook Retirement IRA 00417", "MAXWELL HOLDINGS MARGIN WM 042"}) {
    // Both passes share m_model, so notes and pages are emptied before the second layout. The
    // three sections used are replaced whole further down.
    m_model.notes.clear();
    m_model.pages.clear();
    m_model.header.account = account;
    m_model.header.broker = "Harbor Securities";
    m_model.header.name = "Dana Whitfield";
    m_model.header.period = "01/01/2010 - 12/31/2010";
    m_model.header.datePrinted = HDateTime(2010, 12, 16);
    HStatusSummary summary;
    summary.notComputed = false;
    summary.unconfirmedCount = 2;
    summary.ungroupedSellCount = 2;
    // The unconfirmed, ungrouped and invalid histories, one marked row each.
    for (int s : {0, 2, 3}) {
      m_model.sections[s] = HStatusSummarySection();
      m_model.sections[s].ids.push_back("7");
      // Rows start with 14 cells. For section 2 the eighth cell, the position at index 7, is
      // erased afterwards, which leaves 13 and moves the account one place to the left.
      HTable& rows = m_model.sections[s].rows;
      rows.push_back({"7", "1", "03/15/2010 10:00:00", "XYZ", "Sell", "Close", "-41.5", "-41.5", "137.14", "1,234.56",
                      "0.00", "-5,693.75", account, "7"});
      rows.push_back({"8", "2", "03/16/2010 10:00:00", "XYZ", "Buy", "Open", "10", "-31.5", "137.14", "0.00", "0.00",
                      "-1,371.43", account, "8"});
      // The ungrouped sales' summary has no Position column.
      if (s == 2)
        for (HRow& row : rows) row.erase(row.begin() + 7);
    }
    // The first three letters of the account keep the two files apart: "Wes" and "MAX".
    const std::string path = m_folder + "/long_account_" + std::string(account, 3) + ".pdf";
    const int pages = Print(path, true, [&](platform::PrintDevice* device) {
      HStatusSummaryPrinter printer;
      printer.UseSummary(summary);
      ASSERT_EQ(printer.PreparePrint(device), 0);
    });
    ASSERT_GE(pages, 2) << account;
    const std::string text = PdfText(path);
    const std::string header = LineWith(text, "Account:");
    EXPECT_NE(header.find(account), std::string::npos) << header;
    EXPECT_NE(header.find("12/16/2010"), std::string::npos) << header;
    EXPECT_LT(header.find(account), header.find("12/16/2010")) << header;
    // No text in the report may have been shortened with dots.
    EXPECT_EQ(text.find("..."), std::string::npos) << text;
    // Each history's two rows, the account whole on the row's line.
    int rows = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // Rows are recognised by their trade dates, which do not occur in the header's period or
      // print date.
      if (line.find("03/15/2010") == std::string::npos && line.find("03/16/2010") == std::string::npos) continue;
      ++rows;
      // A wrapped name would continue on a line without the date, so the full name would be
      // missing here.
      EXPECT_NE(line.find(account), std::string::npos) << line << "\n" << text;
      // The amount is chosen by the line's date, which shows that date, amount and account of one
      // transaction share a line.
      EXPECT_NE(line.find(line.find("03/15/2010") != std::string::npos ? "-5,693.75" : "-1,371.43"),
                std::string::npos)
          << line;
    }
    // Three histories of two rows each. Without this count, a history that was not printed would
    // go unnoticed, since the loop checks just the lines it finds.
    EXPECT_EQ(rows, 6) << text;
  }
}

}  // namespace
