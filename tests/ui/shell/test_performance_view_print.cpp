// Printing the Performance screen from the main window over the embedded
// database: File > Print and Print Preview into PDF files on the offscreen
// platform, with the print labels and print dialog answered by script, the
// program's printer starting in portrait.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/wizard/WizardPage.h"
#include "model/accounts/HSession.h"
#include "performance/PerformanceControlIds.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace {

// Another screen that had a preview open: it records the commands it gets.
class OtherScreen : public QWidget, public ICommandTarget {
 public:
  // Returns true for whatever id arrives, so the command counts as handled here. The whole vector
  // is compared later, so a command delivered twice would show as well.
  bool OnCommand(int id) override {
    commands.push_back(id);
    return true;
  }
  std::vector<int> commands;
};

using shelltest::WhenModal;

// Gives the tool's standard output, or an empty string if it cannot start, runs past 30 seconds or
// exits with a code other than 0. An absent tool therefore shows up as text not found, not as a
// skipped test. For pdftotext the order of arguments matters: -layout goes before the path, and
// the "-" after it sends the text to standard output instead of a file.
std::string RunTool(const char* program, const std::string& path) {
  QProcess process;
  QStringList args;
  if (std::string(program) == "pdftotext") args << "-layout";
  args << QString::fromStdString(path);
  if (std::string(program) == "pdftotext") args << "-";
  process.start(program, args);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

// The pages of the PDF are landscape: its page size reads "w x h pts" with
// w > h.
bool LandscapePdf(const std::string& path) {
  const std::string info = RunTool("pdfinfo", path);
  const size_t at = info.find("Page size:");
  // An empty answer from RunTool ends here too, so a PDF that was never written counts as not
  // landscape.
  if (at == std::string::npos) return false;
  double w = 0, h = 0;
  // The blank in the format matches any run of spaces, so pdfinfo's padding does no harm. "Page
  // size: 792 x 612 pts" gives w = 792 and h = 612, hence true; 612 x 792 gives false, and so
  // would a square page.
  if (std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &w, &h) != 2) return false;
  return w > h;
}

// Holds one printer and the scripted answers for a whole test. The callbacks set up here capture
// this and read the m_accept flags when they are called, so a test can change an answer after the
// view is open. What they record piles up in m_sent, m_labelAccounts, m_asked and m_pageCount, and
// only m_sent is emptied by PrintInto.
class PerformancePrintTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    // Two closed positions, one up and one down: on price alone AAA makes 100 x 2.50 = 250 and BBB
    // loses 100 x 5 = 500. All four dates lie inside the 2009 range applied below, so both symbols
    // can appear in the report.
    Trade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00");
    Trade("AAA", TransActionSale, 100, 12.5, "2009-03-03 10:00:00");
    Trade("BBB", TransActionBuy, 100, 20, "2009-02-02 10:00:00");
    Trade("BBB", TransActionSale, 100, 15, "2009-04-01 10:00:00");
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
    m_folder = qmtest::MakeTempFolder("performance_print");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    // Portrait is the state each job has to switch away from and come back to. Starting in
    // landscape would leave no orientation message to count.
    m_printer.setPageOrientation(QPageLayout::Portrait);
    qmui::SetAppPrinter(&m_printer);
    SetWizardPageHost(&m_pages);
    // Plays the wizard pages in place of a user. A page that is not the labels dialog is
    // cancelled. The account is noted before m_acceptLabels is looked at, so a cancelled dialog
    // still leaves its entry in m_labelAccounts. The foot note is text the tests look for in the
    // PDF.
    m_pages.play = [this](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) return kAnswerCancel;
      m_labelAccounts.push_back(labels->Account());
      if (!m_acceptLabels) return kAnswerCancel;
      labels->SetFootNote("Prepared for the review");
      labels->OnContinue();
      return kAnswerOk;
    };
    // Last, so that the view opens with the trades, the printer and the page host in place. A
    // fatal failure inside Open ends only Open, but as nothing follows it, googletest then skips
    // the test body.
    Open();
  }
  // Stores the trade under 1, the same number the "Main" account was added with.
  static void Trade(const std::string& symbol, int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, 1);
    qmtest::StoreTrade(rec);
  }

  void Open() {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CPerformanceView>(CMainFrame::kPerformance, QSize(1100, 760), [this](CPerformanceView& view) {
      // Keeps just the message code; Sent counts these to tell how often a job was prepared and
      // how often a page was drawn.
      view.SetMessageObserver([this](int code, std::intptr_t) { m_sent.push_back(code); });
      // Takes the place of the print dialog. Its count argument is the number of pages offered,
      // and returning false is the same as pressing Cancel.
      view.SetPrintAsker([this](QPrinter&, int count, QWidget*) {
        ++m_asked;
        m_pageCount = count;
        return m_acceptPrint;
      });
    });
    ASSERT_NE(m_view, nullptr);
    Settle();
    ChooseAccount("Main");
    // Each test starts on the gain/loss details of "Main"; a test that needs another view or
    // account chooses it afterwards.
    Choose(ctl::kPerfViewChooser, PerfViewTypeGLDetails);
  }

  void Choose(int chooser, int choice) {
    dynamic_cast<GChooserButton*>(m_view->Control(chooser))->SetCurSel(choice);
    Settle();
  }
  void ChooseAccount(const std::string& name) {
    auto* accounts = dynamic_cast<GChoiceComboBox*>(m_view->Control(ctl::kAccountChooser));
    // findText gives -1 for a name that is not listed, and the assertion stops before that could
    // be used as a selection.
    const int item = accounts->findText(QString::fromStdString(name));
    ASSERT_GE(item, 0) << name;
    accounts->SetCurSel(item);
    // The view's handler is called directly here, while Choose leaves the reaction to SetCurSel
    // alone.
    m_view->OnAccountChange();
    Settle();
  }
  // Call it before routing a print command: it names the PDF that m_path is later checked against
  // and empties m_sent, so that the counts cover a single job.
  void PrintInto(const std::string& name) {
    m_path = m_folder + "/" + name;
    m_printer.setOutputFileName(QString::fromStdString(m_path));
    m_sent.clear();
  }
  int Sent(int code) const { return static_cast<int>(std::count(m_sent.begin(), m_sent.end(), code)); }
  std::string LastMessage() {
    const auto& shown = qmtest::Messages().Messages();
    return shown.empty() ? std::string() : shown.back().text;
  }
  int LandscapeMessages() {
    int count = 0;
    // Each comparison adds 0 or 1. The recorder keeps messages from earlier jobs, so a test with
    // several jobs clears it between them.
    for (const auto& shown : qmtest::Messages().Messages()) count += shown.text == CPerformanceView::kLandscapeMessage;
    return count;
  }
  // Chooses the preview's Print button once the preview is up.
  void PrintFromPreview() {
    // Must be installed before the preview command is routed, because the preview opens and closes
    // within that call.
    m_view->SetPreviewShown(shelltest::ChoosePreviewPrint);
  }

  CPerformanceView* m_view = nullptr;
  shelltest::ScriptedPages m_pages;
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder, m_path;
  std::vector<int> m_sent;
  std::vector<std::string> m_labelAccounts;
  int m_asked = 0, m_pageCount = 0;
  bool m_acceptLabels = true, m_acceptPrint = true;
};

// Two jobs run on the same printer because the second one checks the first: had the first left the
// printer in landscape, the second would need no message and LandscapeMessages would be 0 instead
// of 1.
TEST_F(PerformancePrintTest, PortraitPrinterPrintsLandscapeOnceAJobAndReturnsToPortrait) {
  for (const char* name : {"first.pdf", "second.pdf"}) {
    SCOPED_TRACE(name);
    qmtest::Messages().Clear();
    PrintInto(name);
    ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
    EXPECT_EQ(LandscapeMessages(), 1);
    EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
    EXPECT_EQ(Sent(PageMsgPrint), 1);
    EXPECT_EQ(m_pageCount, 1);
    EXPECT_TRUE(LandscapePdf(m_path));
    // Orientation 1 is portrait and 2 is landscape, as the landscape job at the end shows. The PDF
    // is landscape although the printer reads portrait again, so the switch lasted just for the
    // job.
    EXPECT_EQ(qmui::GetPrintOrientation(), 1);
    EXPECT_EQ(m_view->PrintSource(), nullptr);
    EXPECT_FALSE(m_view->IsLandscapeSwitched());
    const std::string text = RunTool("pdftotext", m_path);
    EXPECT_NE(text.find("Realized Gain/Loss Details"), std::string::npos) << text;
    EXPECT_NE(text.find("Main"), std::string::npos);
    EXPECT_NE(text.find("AAA"), std::string::npos);
    EXPECT_NE(text.find("BBB"), std::string::npos);
    EXPECT_NE(text.find("Subtotal:"), std::string::npos);
    EXPECT_NE(text.find("Prepared for the review"), std::string::npos);
  }

  // A landscape printer needs no message and stays landscape.
  m_printer.setPageOrientation(QPageLayout::Landscape);
  // Without this the message left by second.pdf would be counted against the landscape job, which
  // expects 0.
  qmtest::Messages().Clear();
  PrintInto("landscape.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(LandscapeMessages(), 0);
  EXPECT_EQ(qmui::GetPrintOrientation(), 2);
  EXPECT_TRUE(LandscapePdf(m_path));
}

// The page count passed to the print asker and the "Page 1 of 1" printed on the sheet have to
// agree.
TEST_F(PerformancePrintTest, ChartPrintsItsPageWithTheChart) {
  Choose(ctl::kPerfViewChooser, PerfViewTypeGLChartGrp);
  PrintInto("chart.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(m_pageCount, 1);
  const std::string text = RunTool("pdftotext", m_path);
  EXPECT_NE(text.find("Bar Chart (Realized Gain/Loss)"), std::string::npos) << text;
  EXPECT_NE(text.find("Several"), std::string::npos);
  EXPECT_NE(text.find("Gain/(Loss):"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
}

// One routed command runs the whole chain: labels, prepare, preview, its Print button, the print
// asker and the PDF. The labels, the prepare and the asker must each happen once, although the job
// is both shown and printed.
TEST_F(PerformancePrintTest, PrintFromThePreviewPreparesOnceAndAsksNoLabels) {
  PrintInto("from_preview.pdf");
  PrintFromPreview();
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrintPreview));
  EXPECT_EQ(m_labelAccounts.size(), 1u);
  EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
  EXPECT_EQ(m_view->PrintPreparesSent(), 1);
  EXPECT_EQ(m_asked, 1);
  // At least one and not exactly one, since the preview draws pages too and the number of times it
  // does so is not fixed.
  EXPECT_GE(Sent(PageMsgPrint), 1);
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_NE(RunTool("pdftotext", m_path).find("Realized Gain/Loss Details"), std::string::npos);
  // The job is over: portrait again, nothing kept.
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_view->PrintSource(), nullptr);
  EXPECT_FALSE(m_view->IsPrintPrepared());
  EXPECT_EQ(m_frame->GetPrintPreviewView(), nullptr);
}

TEST_F(PerformancePrintTest, PreviewClosedKeepsItsSourceForAPrintFromIt) {
  // WhenModal holds the reject back until the dialog is up; rejecting it earlier would not close a
  // running preview.
  m_view->SetPreviewShown([](QPrintPreviewDialog& dialog) { WhenModal([&dialog](QWidget*) { dialog.reject(); }); });
  PrintInto("preview_only.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrintPreview));
  EXPECT_EQ(m_asked, 0);
  // Unlike a finished job, a closed preview keeps its prepared source, and the frame still
  // remembers the view. Only the orientation goes back at once, so the print that follows has to
  // switch it again.
  EXPECT_TRUE(m_view->IsPrintPrepared());
  EXPECT_NE(m_view->PrintSource(), nullptr);
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_frame->GetPrintPreviewView(), m_view);

  // The preview's Print afterwards: landscape again, no second prepare.
  m_sent.clear();
  ASSERT_TRUE(m_frame->RouteCommand(CPerformanceView::kCmdPrintFromPreview));
  EXPECT_EQ(Sent(PageMsgPreparePrint), 0);
  EXPECT_GE(Sent(PageMsgPrint), 1);
  // m_labelAccounts was not cleared, so 1 covers the preview and the print together: the labels
  // were not asked for a second time.
  EXPECT_EQ(m_labelAccounts.size(), 1u);
  EXPECT_TRUE(LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
}

// The Performance view is open as well, yet the command has to go to the screen registered as the
// preview's owner. The view's empty lists and the absent PDF show that it took no part.
TEST_F(PerformancePrintTest, PreviewOfAnotherScreenIsPrintedByThatScreen) {
  OtherScreen other;
  m_frame->SetPrintPreviewView(&other);
  PrintInto("other.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CPerformanceView::kCmdPrintFromPreview));
  EXPECT_EQ(other.commands, (std::vector<int>{CPerformanceView::kCmdPrintFromPreview}));
  EXPECT_TRUE(m_sent.empty());
  EXPECT_TRUE(m_labelAccounts.empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
  // The frame holds a plain pointer to a local object, so it has to be cleared before other goes
  // out of scope.
  m_frame->SetPrintPreviewView(nullptr);
}

// The labels come first in a job. Cancelling them must stop everything after: no prepare message,
// no print asker, no orientation message, no file.
TEST_F(PerformancePrintTest, AllAccountsShowSeveralAndCancelledLabelsPrintNothing) {
  m_acceptLabels = false;
  struct Case {
    const char* choice;
    const char* shown;
  };
  // With "All" chosen the labels carry "Several" in place of an account name; a single account is
  // passed on under its own name.
  for (const Case& c : {Case{"All", "Several"}, Case{"Main", "Main"}}) {
    SCOPED_TRACE(c.choice);
    ChooseAccount(c.choice);
    m_labelAccounts.clear();
    PrintInto(std::string(c.choice) + ".pdf");
    ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
    ASSERT_EQ(m_labelAccounts.size(), 1u);
    EXPECT_EQ(m_labelAccounts[0], c.shown);
    EXPECT_EQ(m_asked, 0);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
    EXPECT_EQ(m_view->PrintSource(), nullptr);
    EXPECT_EQ(qmui::GetPrintOrientation(), 1);
    EXPECT_EQ(LandscapeMessages(), 0);
  }
}

// The counterpart of cancelled labels: by the time the print dialog is asked, the job is already
// prepared and switched to landscape, so cancelling here has something to undo. Hence one prepare,
// no page drawn, and portrait again.
TEST_F(PerformancePrintTest, CancelledPrintDialogRestoresPortrait) {
  m_acceptPrint = false;
  PrintInto("cancelled.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(m_asked, 1);
  EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
  EXPECT_EQ(Sent(PageMsgPrint), 0);
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_view->PrintSource(), nullptr);
  EXPECT_FALSE(m_view->IsLandscapeSwitched());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
}

// No preview is open in this test, yet printing from the preview is enabled along with the other
// two. Taking the printer away disables all three.
TEST_F(PerformancePrintTest, PrintCommandsFollowTheProgramsPrinter) {
  const std::vector<int> kPrintCommands = {CMainFrame::kCmdPrint, CMainFrame::kCmdPrintPreview,
                                           CPerformanceView::kCmdPrintFromPreview};
  for (int id : kPrintCommands)
    EXPECT_TRUE(m_frame->UpdateCommand(id).enabled) << id;
  qmui::SetAppPrinter(nullptr);
  for (int id : kPrintCommands)
    EXPECT_FALSE(m_frame->UpdateCommand(id).enabled) << id;
}

}  // namespace
