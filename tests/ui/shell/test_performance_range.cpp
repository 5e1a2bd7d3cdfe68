// The Performance screen's chosen range over a real statement: an OFX file
// imported into the account its number names, the Realized Gain/Loss Details
// of one year and another on screen and printed into a PDF, whose heading
// names the range; the year list runs from the earliest trade.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QPrinter>
#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "performance/PerformanceControlIds.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/frame/CMainFrame.h"

namespace {

// Joined to QM_TESTDATA_DIR by ImportStatement. The figures the tests expect, such as two sales in
// 2015 for 841.20, come from the trades in this statement, so another file would need other
// numbers.
const char* const kGoogleStatement = "ofx/asgrimofxparser-ofxdata-google.ofx";

// Runs the external pdftotext tool and returns what it writes to standard output. A tool that does
// not start, runs past two minutes or exits with an error gives an empty string, which fails a
// check for text that must be present but would satisfy one for text that must be absent.
std::string PdfText(const std::string& path) {
  QProcess process;
  process.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

// SetUp prepares two accounts, a printer that writes PDF and scripted answers for the pages that
// printing raises. A test then calls ImportStatement and Open in that order, picks a range through
// the choosers and reads the rows, the totals or the printed text. Open has to come before the
// helpers that read controls, because they all go through m_view.
class PerformanceRangeTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(QM_TESTDATA_DIR)) GTEST_SKIP() << "no shared test data at " << QM_TESTDATA_DIR;
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(false));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Google"));
    // The statement finds its account by number, so the second account gets the number that stands
    // in the file. ImportStatement relies on this when it expects index 1, the second entry, to be
    // selected.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'StockersTest' where acct_id = 2"));
    ASSERT_TRUE(StartEngine());
    m_folder = qmtest::MakeTempFolder("performance_range");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    // The application keeps using this same printer object, so PrintDetails can direct each print
    // to its own file by changing only the output name on m_printer.
    qmui::SetAppPrinter(&m_printer);
    SetWizardPageHost(&m_pages);
    // Answers the pages shown during printing without a user: the label page is continued and
    // accepted, and a page of another type is cancelled.
    m_pages.play = [](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) return kAnswerCancel;
      labels->OnContinue();
      return kAnswerOk;
    };
  }

  // The statement through the OFX page, as File > Import stores it.
  void ImportStatement() {
    CImportOfxDlg dialog;
    ASSERT_TRUE(dialog.LoadFile(std::string(QM_TESTDATA_DIR) + "/" + kGoogleStatement));
    // The statement's ACCTID names the second account.
    ASSERT_EQ(dialog.GetSelection(), 1);
    dialog.OnFinish();
    ASSERT_TRUE(dialog.HasEnded());
    dialog.ImportTransactions();
    // The import writes to the database, so the managers are reloaded first and the pages told
    // second; pages that rebuild on the notice then find the new trades.
    HTransImporter::ReloadAllManagers();
    NotifyAllPages();
  }

  void Open() {
    m_view = OpenWindow<CPerformanceView>(CMainFrame::kPerformance, QSize(1200, 760), [](CPerformanceView& view) {
      // Stands in for the print dialog and accepts at once; a real dialog would wait for a user
      // and stop the test.
      view.PrintFlow().SetPrintAsker([](QPrinter&, int, QWidget*) { return true; });
    });
    ASSERT_NE(m_view, nullptr);
    Settle();
    auto* accounts = dynamic_cast<GChoiceComboBox*>(m_view->Control(ctl::kAccountChooser));
    const int item = accounts->findText("Google");
    ASSERT_GE(item, 0);
    accounts->SetCurSel(item);
    // The account handler is called by hand after the item is set, while the choosers below only
    // need their selection set and the events settled.
    m_view->OnAccountChange();
    Settle();
    Chooser(ctl::kPerfViewChooser)->SetCurSel(PerfViewTypeGLDetails);
    // Choice 1 is the range by year and period, and period 0 is "All", so picking a year later
    // spans the whole of it, from January 1 to December 31.
    Chooser(ctl::kPerfRangeTypeChooser)->SetCurSel(1);
    Chooser(ctl::kPerfPeriodChooser)->SetCurSel(0);
    Settle();
  }

  GChooserButton* Chooser(int id) { return dynamic_cast<GChooserButton*>(m_view->Control(id)); }

  std::vector<std::string> Years() {
    std::vector<std::string> years;
    GChooserButton* chooser = Chooser(ctl::kPerfYearChooser);
    for (int i = 0; i < chooser->GetCount(); ++i) {
      std::string text;
      chooser->GetItemText(i, text);
      years.push_back(text);
    }
    return years;
  }

  // Looks the year up by its text, since its position depends on the earliest trade. With "All" at
  // 0 and 2010 at 1, the year 2015 is entry 6. A year not in the list fails the test before
  // anything is selected.
  void ChooseYear(const std::string& year) {
    const std::vector<std::string> years = Years();
    const auto at = std::find(years.begin(), years.end(), year);
    ASSERT_NE(at, years.end()) << year;
    Chooser(ctl::kPerfYearChooser)->SetCurSel(static_cast<int>(at - years.begin()));
    Settle();
  }

  int DetailRows() { return dynamic_cast<GDataListCtrl*>(m_view->Control(ctl::kPerfDetailsList))->GetCount(); }
  std::string Total(int id) { return dynamic_cast<QLabel*>(m_view->Control(id))->text().toStdString(); }

  // Prints through the frame's own print command, so the whole route from command to paper is
  // covered. Each caller passes its own file name, which keeps one print from being read as
  // another.
  std::string PrintDetails(const std::string& name) {
    const std::string path = m_folder + "/" + name;
    m_printer.setOutputFileName(QString::fromStdString(path));
    EXPECT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
    return PdfText(path);
  }

  CPerformanceView* m_view = nullptr;
  shelltest::ScriptedPages m_pages;
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder;
};

TEST_F(PerformanceRangeTest, DetailsKeepTheChosenYearOnScreenAndInPrint) {
  ASSERT_NO_FATAL_FAILURE(ImportStatement());
  ASSERT_NO_FATAL_FAILURE(Open());
  // The year list runs from the earliest trade (2010) to this year.
  const std::vector<std::string> years = Years();
  // At least "All", the first year and one more; the assertion also guards the indexed reads
  // below.
  ASSERT_GE(years.size(), 3u);
  EXPECT_EQ(years[0], "All");
  EXPECT_EQ(years[1], "2010");
  EXPECT_EQ(years.back(), std::to_string(HDateTime::Now().GetYear()));

  ChooseYear("2015");
  EXPECT_EQ(DetailRows(), 2);
  EXPECT_EQ(Total(ctl::kPerfSalesTotal), "841.20");
  EXPECT_EQ(Total(ctl::kPerfCostTotal), "625.00");
  // The three totals must agree with each other: 841.20 of sales less 625.00 of cost leaves
  // 216.20.
  EXPECT_EQ(Total(ctl::kPerfGainLossTotal), "216.20");
  std::string text = PrintDetails("details-2015.pdf");
  EXPECT_NE(text.find("January 01, 2015 - December 31, 2015"), std::string::npos) << text;
  EXPECT_NE(text.find("841.20"), std::string::npos) << text;
  EXPECT_NE(text.find("216.20"), std::string::npos) << text;

  ChooseYear("2024");
  EXPECT_EQ(DetailRows(), 0);
  text = PrintDetails("details-2024.pdf");
  // The heading is checked before the absent figures: finding it proves that the PDF was written
  // and read, so the two checks below cannot pass on an empty text.
  EXPECT_NE(text.find("January 01, 2024 - December 31, 2024"), std::string::npos) << text;
  EXPECT_EQ(text.find("841.20"), std::string::npos) << text;
  EXPECT_EQ(text.find("04/01/2015"), std::string::npos) << text;
}

}  // namespace

namespace {

// Text typed into From or To that is no date is refused with the field
// named; the range and the rows stay as they were.
TEST_F(PerformanceRangeTest, TextThatIsNoDateIsRefusedAndTheRangeStays) {
  ASSERT_NO_FATAL_FAILURE(ImportStatement());
  ASSERT_NO_FATAL_FAILURE(Open());
  // Choice 0 is the free range, in which both From and To can be typed.
  Chooser(ctl::kPerfRangeTypeChooser)->SetCurSel(0);
  Settle();
  // Dates typed into From and To set the range.
  auto type = [this](int id, const char* digits) {
    auto* cell = dynamic_cast<GDateCell*>(m_view->Control(id));
    cell->setFocus();
    // Selects the whole text first, so that the typed characters replace the old date instead of
    // being merged into one section of it.
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cell, digits);
    QTest::keyClick(cell, Qt::Key_Return);
    Settle();
    return cell;
  };
  qmtest::Messages().Clear();
  EXPECT_EQ(type(ctl::kPerfFromDate, "01/01/2015")->date(), QDate(2015, 1, 1));
  EXPECT_EQ(type(ctl::kPerfToDate, "12/12/2015")->date(), QDate(2015, 12, 12));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  // The starting point for the refusals below: with both sales in range, a refused entry that
  // changed the range could show as another row count.
  ASSERT_EQ(DetailRows(), 2);
  struct Case {
    int id;
    const char* field;
  };
  for (const Case& c : {Case{ctl::kPerfFromDate, "From"}, Case{ctl::kPerfToDate, "To"}}) {
    SCOPED_TRACE(c.field);
    auto* cell = dynamic_cast<GDateCell*>(m_view->Control(c.id));
    ASSERT_NE(cell, nullptr);
    COleDateTime before;
    ASSERT_TRUE(cell->GetTime(before));
    qmtest::Messages().Clear();
    cell->setFocus();
    auto* edit = cell->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // A year left half typed is no date.
    cell->setSelectedSection(QDateTimeEdit::YearSection);
    QTest::keyClicks(cell, "20");
    // Kept before Return is pressed, because the refusal puts the last good date back into the
    // field and the typed text would be lost to the failure message.
    const std::string typed = edit->text().toStdString();
    QTest::keyClick(cell, Qt::Key_Return);
    Settle();
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << typed;
    const std::string& text = qmtest::Messages().Messages().back().text;
    EXPECT_NE(text.find("in " + std::string(c.field) + " is not a date"), std::string::npos) << text;
    COleDateTime after;
    ASSERT_TRUE(cell->GetTime(after));
    // Compares year, month and day with the values read before typing, so the refused entry must
    // leave the stored date alone; the line after them checks that the visible text went back as
    // well.
    EXPECT_EQ(after.GetYear(), before.GetYear());
    EXPECT_EQ(after.GetMonth(), before.GetMonth());
    EXPECT_EQ(after.GetDay(), before.GetDay());
    EXPECT_EQ(edit->text().toStdString(), cell->date().toString("MM/dd/yyyy").toStdString());
    EXPECT_EQ(DetailRows(), 2);
  }
  // A whole date typed after the sales moves the range past them.
  qmtest::Messages().Clear();
  // To still holds December 12, so the range is now June 1 to December 12, 2015, and both sales
  // lie before it.
  EXPECT_EQ(type(ctl::kPerfFromDate, "06/01/2015")->date(), QDate(2015, 6, 1));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(DetailRows(), 0);
}

}  // namespace
