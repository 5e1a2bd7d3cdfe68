// Print jobs on the program's printer into PDF files: the page range and the
// prepare and page steps, the preview's own Print, the print dialog's limits
// and the printer's orientation.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "platform/PrintDevice.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/dialogs/CQMPrintDlg.h"
#include "ui/dialogs/HPrintJob.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/shell/HPrintDevice.h"

namespace {

// Runs the external pdftotext tool with its output on stdout and splits the text at form feeds,
// one string for each page. A tool that cannot start, does not finish within 120000 ms or exits
// with an error gives an empty list, so a caller sees zero pages.
std::vector<std::string> PdfPages(const std::string& path) {
  QProcess process;
  process.start("pdftotext", QStringList{"-layout", QString::fromStdString(path), "-"});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return {};
  std::vector<std::string> pages(1);
  for (char c : process.readAllStandardOutput().toStdString()) {
    if (c == '\f')
      pages.emplace_back();
    else
      pages.back() += c;
  }
  // pdftotext ends a page with a form feed, so five pages leave a sixth, blank string behind; it
  // is dropped. With no output at all the one initial string goes the same way and the list is
  // empty.
  if (pages.back().find_first_not_of(" \n") == std::string::npos) pages.pop_back();
  return pages;
}

// The page count as the device reads it: 0 until a report's prepare step sets it.
struct Pages : platform::PageCountModel {
  int count = 0;
  int GetPageCount() const override { return count; }
};

// A report of five pages, each saying its number; counts its steps.
struct FivePageReport {
  Pages model;
  int prepares = 0;
  std::vector<bool> ends;  // preview flag of every end
  // The prepare and end steps capture this report by pointer, and the device gets the address of
  // its model, so the report must outlive every job that runs its steps.
  qmui::PrintJobSteps Steps() {
    qmui::PrintJobSteps steps;
    steps.prepare = [this](HPrintDevice& device, bool) {
      ++prepares;
      device.SetOrientation(platform::kPrintLandscape);
      model.count = 5;
      device.SetPrintModel(&model);
      return true;
    };
    // The number printed comes from the device's current page, not from a counter of calls. A job
    // for pages 2 to 3 therefore starts with "Report page 2", which lets a test tell which pages
    // were chosen and not just how many.
    steps.page = [](HPrintDevice& device) {
      device.SelectFont(platform::kPrintFont12Bold);
      device.TextOut(600, 600, "Report page " + std::to_string(device.GetCurrentPage()));
    };
    steps.end = [this](bool preview, bool) { ends.push_back(preview); };
    return steps;
  }
};

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::EnsureApplication();
    m_folder = qmtest::MakeTempFolder("print_job");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
  }
  // Sets the target on the shared m_printer, so it has to come before the job that is to write
  // there; a later call redirects the jobs that follow.
  void PrintInto(const std::string& name) { m_printer.setOutputFileName(QString::fromStdString(m_folder + "/" + name)); }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder;
};

TEST_F(PrintJobTest, PrintsTheChosenRangeOfThePreparedPages) {
  struct Case {
    const char* name;
    bool range;
    int from, to;
    std::vector<std::string> expected;
  };
  // The last case asks for 4 to 9 of a report with five pages: the range is cut at the last page,
  // leaving 4 and 5.
  const Case cases[] = {
      {"all.pdf", false, 0, 0, {"1", "2", "3", "4", "5"}},
      {"range.pdf", true, 2, 3, {"2", "3"}},
      {"beyond.pdf", true, 4, 9, {"4", "5"}},
  };
  for (const Case& c : cases) {
    FivePageReport report;
    PrintInto(c.name);
    int askedCount = 0;
    // The lambda takes the place of the print dialog. It runs after the prepare step, which is why
    // the count handed to it is already 5 and not the model's initial 0.
    const bool printed = qmui::RunPrintJob(m_printer, report.Steps(),
                                           [&](QPrinter& printer, int count, QWidget*) {
                                             askedCount = count;
                                             // Range mode and limits are both written for each
                                             // case, since the cases share one printer and would
                                             // otherwise inherit the previous choice.
                                             printer.setPrintRange(c.range ? QPrinter::PageRange : QPrinter::AllPages);
                                             printer.setFromTo(c.from, c.to);
                                             return true;
                                           },
                                           nullptr);
    ASSERT_TRUE(printed) << c.name;
    EXPECT_EQ(askedCount, 5);
    EXPECT_EQ(report.prepares, 1);
    EXPECT_EQ(report.ends, std::vector<bool>{false});
    const std::vector<std::string> pages = PdfPages(Path(c.name));
    // Stops here on a wrong count, because the loop below indexes the expected list by the pages
    // found.
    ASSERT_EQ(pages.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < pages.size(); ++i)
      EXPECT_NE(pages[i].find("Report page " + c.expected[i]), std::string::npos) << c.name << " " << pages[i];
  }
}

TEST_F(PrintJobTest, ACancelledDialogOrPrepareEndsTheJobWithoutPages) {
  FivePageReport cancelled;
  PrintInto("cancelled.pdf");
  EXPECT_FALSE(qmui::RunPrintJob(m_printer, cancelled.Steps(), [](QPrinter&, int, QWidget*) { return false; }, nullptr));
  // The end step runs once even though the dialog was cancelled, so whatever prepare set up can be
  // released there.
  EXPECT_EQ(cancelled.ends, std::vector<bool>{false});

  FivePageReport refused;
  qmui::PrintJobSteps steps = refused.Steps();
  bool asked = false;
  // Only prepare is replaced; the end step still records into refused.
  steps.prepare = [](HPrintDevice&, bool) { return false; };
  // The assignment both records the call and accepts the dialog, so a false result can only come
  // from the refused prepare.
  EXPECT_FALSE(qmui::RunPrintJob(m_printer, steps, [&](QPrinter&, int, QWidget*) { return asked = true; }, nullptr));
  EXPECT_FALSE(asked);
  EXPECT_EQ(refused.ends, std::vector<bool>{false});
  // Both jobs had this file as their output, so its absence covers the cancelled and the refused
  // one.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("cancelled.pdf"))));
}

TEST_F(PrintJobTest, ThePreviewsPrintButtonClosesItAndPrintsWithoutAnotherPrepare) {
  FivePageReport report;
  PrintInto("from_preview.pdf");
  int fromPreview = 0;
  bool sawPrint = false;
  const bool shown = qmui::RunPrintPreview(
      m_printer, report.Steps(), nullptr,
      [&] {
        ++fromPreview;
        // The job's prepared pages, printed again without the prepare step.
        qmui::PrintJobSteps again = report.Steps();
        // The model still holds the count of 5 from the preview's prepare, so handing it to the
        // new device is enough. The report's own prepare is bypassed, which keeps prepares at 1.
        again.prepare = [&](HPrintDevice& device, bool) {
          device.SetPrintModel(&report.model);
          return true;
        };
        qmui::RunPrintJob(m_printer, again, [](QPrinter&, int, QWidget*) { return true; }, nullptr);
      },
      [&](QPrintPreviewDialog& dialog) {
        // Set up before the preview starts its modal loop, since nothing after that call runs
        // until the dialog closes.
        qmtest::WhenModal([&](QWidget*) {
          for (QAction* action : dialog.findChildren<QAction*>())
            if (action->text().remove('&') == "Print") {
              sawPrint = true;
              action->trigger();
              return;
            }
          // Reached when no action reads "Print": closing the preview lets the test fail on
          // sawPrint instead of hanging.
          dialog.reject();
        });
      });
  EXPECT_TRUE(shown);
  EXPECT_TRUE(sawPrint);
  EXPECT_EQ(fromPreview, 1);
  EXPECT_EQ(report.prepares, 1);
  // The order matters: the preview ends first (true), then the job printed from it (false).
  EXPECT_EQ(report.ends, (std::vector<bool>{true, false}));
  EXPECT_EQ(PdfPages(Path("from_preview.pdf")).size(), 5u);
}

TEST_F(PrintJobTest, ThePrintDialogOffersPagesOfTheJobAndNoSelectionOrCollate) {
  CQMPrintDlg dialog(&m_printer, 7, nullptr);
  EXPECT_EQ(dialog.minPage(), 1);
  EXPECT_EQ(dialog.maxPage(), 7);
  EXPECT_TRUE(dialog.testOption(QAbstractPrintDialog::PrintPageRange));
  EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintSelection));
  EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintCollateCopies));
  EXPECT_FALSE(dialog.testOption(QAbstractPrintDialog::PrintCurrentPage));
  EXPECT_EQ(dialog.printRange(), QAbstractPrintDialog::AllPages);
  // A job of zero pages still gets the valid range 1 to 1.
  CQMPrintDlg empty(&m_printer, 0, nullptr);
  EXPECT_EQ(empty.maxPage(), 1);
}

// Keys alone: Alt+I reaches the output file, the typed path takes the PDF
// and Enter prints.
TEST_F(PrintJobTest, ThePrintDialogsOutputFileIsReachedByItsLetter) {
  PrintInto("first.pdf");
  const std::string typed = Path("typed.pdf");
  FivePageReport report;
  std::string focused;
  qmtest::WhenModal(
      [&](QWidget* w) {
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, Qt::Key_I, Qt::AltModifier);
        QWidget* field = QApplication::focusWidget();
        focused = field ? field->objectName().toStdString() : std::string();
        if (!field) return;
        // Selects the preset path first, so the typed one replaces it instead of being added to
        // it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, QString::fromStdString(typed));
        QTest::keyClick(field, Qt::Key_Return);
      },
      [](QWidget* w) { return dynamic_cast<CQMPrintDlg*>(w) != nullptr; });
  // With no chooser passed in, the job opens the real CQMPrintDlg, which the predicate above waits
  // for.
  EXPECT_TRUE(qmui::RunPrintJob(m_printer, report.Steps(), nullptr, nullptr));
  EXPECT_EQ(focused, "filename");
  EXPECT_EQ(PdfPages(typed).size(), 5u);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("first.pdf"))));
}

// Each field has a letter of its own: Alt and the letter goes there.
TEST_F(PrintJobTest, EveryFieldOfThePrintDialogHasALetterOfItsOwn) {
  PrintInto("letters.pdf");
  CQMPrintDlg dialog(&m_printer, 7, nullptr);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));
  // The options show the page range and the copies.
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text().contains(QLatin1String("Options"))) button->click();
  struct Case {
    Qt::Key key;
    const char* field;
  };
  // A spin box's own line edit holds the focus.
  auto focused = [] {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return std::string();
    // For example, focus in the line edit inside the "copies" spin box is reported as "copies".
    const bool spin = focus->objectName() == QLatin1String("qt_spinbox_lineedit") && focus->parentWidget();
    return (spin ? focus->parentWidget() : focus)->objectName().toStdString();
  };
  // The order counts: G checks the page range before T goes to its "to" field, and A, which
  // switches back to all pages, comes last.
  for (const Case& c : {Case{Qt::Key_N, "printers"}, Case{Qt::Key_I, "filename"}, Case{Qt::Key_G, "printRange"},
                        Case{Qt::Key_T, "to"}, Case{Qt::Key_C, "copies"}, Case{Qt::Key_A, "printAll"}}) {
    // A radio button's letter checks it after its animated click, which
    // lets the page range's fields take the focus.
    qmtest::PressMnemonic(&dialog, c.key);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return focused() == c.field; })) << c.field << " " << focused();
  }
  dialog.reject();
}

TEST_F(PrintJobTest, OrientationIsTheProgramPrintersOnly) {
  qmui::SetAppPrinter(nullptr);
  // Without a program printer the getter falls back to 1, portrait, and the setter refuses.
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_FALSE(qmui::SetPrintOrientation(2));
  qmui::SetAppPrinter(&m_printer);
  m_printer.setPageOrientation(QPageLayout::Portrait);
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_TRUE(qmui::SetPrintOrientation(2));
  EXPECT_EQ(qmui::GetPrintOrientation(), 2);
  EXPECT_EQ(m_printer.pageLayout().orientation(), QPageLayout::Landscape);
  // Only 1 and 2 are orientations; a refused 3 leaves landscape in place.
  EXPECT_FALSE(qmui::SetPrintOrientation(3));
  EXPECT_EQ(qmui::GetPrintOrientation(), 2);
  QPrinter other;
  EXPECT_EQ(other.pageLayout().orientation(), QPageLayout::Portrait);
  // Clears the program-wide pointer before m_printer is destroyed with the fixture.
  qmui::SetAppPrinter(nullptr);
}

}  // namespace
