// Printing the Transactions screen from the main window over the embedded
// database: File > Print, Print Preview and the File menu's Print and
// Preview Transactions into PDF files on the offscreen platform, the print
// labels and print dialog answered by script, the printer in portrait.
#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <algorithm>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "import/wizard/WizardPage.h"
#include "screens/PageRegistry.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "platform/SettingsStore.h"
#include "screens/printouts/HTransListPrinter.h"
#include "screens/transactions/TransViewRules.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"
#include "ui/transactions/CTransView.h"

namespace {

class TransPrintTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, m_accountName));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta')"));
    for (const auto& [symbol, action, when] : {std::tuple{"AAA", TransActionBuy, "2009-01-05 10:00:00"},
                                               std::tuple{"AAA", TransActionSale, "2009-03-03 10:00:00"},
                                               std::tuple{"BBB", TransActionBuy, "2009-02-02 10:00:00"}}) {
      TransRecord rec = qmtest::TradeRecord(symbol, action, 100, 10, when, 1);
      qmtest::StoreTrade(rec);
    }
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
    m_folder = qmtest::MakeTempFolder("transactions_print");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    m_printer.setPageOrientation(QPageLayout::Portrait);
    qmui::SetAppPrinter(&m_printer);
    SetWizardPageHost(&m_pages);
    m_pages.play = [this](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) return kAnswerCancel;
      m_labelAccounts.push_back(labels->Account());
      if (!m_acceptLabels) return kAnswerCancel;
      labels->SetFootNote("Prepared for the audit");
      labels->OnContinue();
      return kAnswerOk;
    };
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CTransView>(CMainFrame::kTransactions, QSize(1200, 760), [this](CTransView& view) {
      view.SetMessageObserver([this](int code, std::intptr_t) { m_sent.push_back(code); });
      view.PrintFlow().SetPrintAsker([this](QPrinter&, int, QWidget*) {
        ++m_asked;
        return true;
      });
    });
    ASSERT_NE(m_view, nullptr);
    Settle();
  }
  void PrintInto(const std::string& name) {
    m_path = m_folder + "/" + name;
    m_printer.setOutputFileName(QString::fromStdString(m_path));
    m_sent.clear();
  }
  int Sent(int code) const { return static_cast<int>(std::count(m_sent.begin(), m_sent.end(), code)); }
  int LandscapeMessages() {
    int count = 0;
    for (const auto& shown : qmtest::Messages().Messages()) count += shown.text == ScreenPrintFlow::kLandscapeMessage;
    return count;
  }

  std::string m_accountName = "Main";
  CTransView* m_view = nullptr;
  shelltest::ScriptedPages m_pages;
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder, m_path;
  std::vector<int> m_sent;
  std::vector<std::string> m_labelAccounts;
  int m_asked = 0;
  bool m_acceptLabels = true;
};

TEST_F(TransPrintTest, APortraitPrinterPrintsViewZeroInLandscapeWithoutItsHiddenColumns) {
  PrintInto("all.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
  EXPECT_GE(Sent(PageMsgPrint), 1);
  EXPECT_TRUE(shelltest::LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_view->PrintFlow().Source(), nullptr);
  const std::string text = shelltest::RunPdfTool("pdftotext", m_path);
  EXPECT_NE(text.find("Transactions : Transactions - All"), std::string::npos) << text;
  EXPECT_NE(text.find("Prepared for the audit"), std::string::npos) << text;
  EXPECT_NE(text.find("AAA"), std::string::npos) << text;
  EXPECT_NE(text.find("Amount"), std::string::npos) << text;
  for (const char* heading : {"B Adj.", "Type", "Position"})
    EXPECT_EQ(text.find(heading), std::string::npos) << heading << "\n" << text;
}

TEST_F(TransPrintTest, AllTaxableShowsSeveralInTheLabels) {
  auto* accounts = dynamic_cast<GChoiceComboBox*>(m_view->Control(CTransView::kAccountCombo));
  const int item = accounts->findText("All Taxable");
  ASSERT_GE(item, 0);
  accounts->SetCurSel(item);
  m_view->OnAccountSelected();
  Settle();
  m_acceptLabels = false;
  PrintInto("several.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  ASSERT_EQ(m_labelAccounts.size(), 1u);
  EXPECT_EQ(m_labelAccounts[0], "Several");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
  EXPECT_EQ(LandscapeMessages(), 0);
}

TEST_F(TransPrintTest, PrintFromThePreviewReusesItsLabelsAndLayout) {
  PrintInto("from_preview.pdf");
  m_view->PrintFlow().SetPreviewShown(shelltest::ChoosePreviewPrint);
  // File > Preview Transactions reaches the screen through the File menu.
  ASSERT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPreviewTransactions));
  EXPECT_EQ(m_labelAccounts.size(), 1u);
  EXPECT_EQ(Sent(PageMsgPreparePrint), 1);
  EXPECT_EQ(m_view->PrintFlow().PreparesSent(), 1);
  EXPECT_EQ(LandscapeMessages(), 1);
  EXPECT_TRUE(shelltest::LandscapePdf(m_path));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
  EXPECT_EQ(m_frame->GetPrintPreviewView(), nullptr);
  EXPECT_FALSE(m_view->PrintFlow().IsPrepared());
}

TEST_F(TransPrintTest, PrintTransactionsOfTheFileMenuPrints) {
  m_frame->SwitchView(CMainFrame::kWelcome);
  PrintInto("file_menu.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CFileCommands::kCmdPrintTransactions));
  // Sent to the screen as it is; the shown screen stays.
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kWelcome);
  EXPECT_EQ(m_asked, 1);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(m_path)));
}

// The program's settings outlive a test: the order a test sets goes again.
struct ForgetColumnOrder {
  ~ForgetColumnOrder() { platform::SettingsStore::Instance().Remove("Settings", CTransView::kColumnOrderKey); }
};

// An account name that a fixed column cut.
class TransPrintLayoutTest : public TransPrintTest {
 protected:
  TransPrintLayoutTest() { m_accountName = "My Broker Account 123"; }
};

// The printout lays its columns out like the screen: the screen's order
// (with a column the user moved), every value whole, and the totals line.
TEST_F(TransPrintLayoutTest, ThePrintoutFollowsTheScreensColumnsWholeAndEndsWithItsTotals) {
  ForgetColumnOrder forget;
  GViewListCtrl* list = m_view->List();
  ASSERT_TRUE(list->MoveColumn(transview::kColAccount, -1));
  const std::vector<int> columns = list->CopiedColumnsInOrder();
  ASSERT_LT(std::find(columns.begin(), columns.end(), transview::kColAccount) - columns.begin(),
            std::find(columns.begin(), columns.end(), transview::kColAmount) - columns.begin());
  PrintInto("layout.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  const std::string text = shelltest::RunPdfTool("pdftotext", m_path);
  ASSERT_FALSE(text.empty());

  // The headings' line holds the screen's columns in its order.
  const size_t symbol = text.find("Symbol");
  ASSERT_NE(symbol, std::string::npos) << text;
  const size_t lineStart = text.rfind('\n', symbol) + 1;
  const std::string headings = text.substr(lineStart, text.find('\n', symbol) - lineStart);
  size_t at = 0;
  for (int column : columns) {
    const std::string heading = HTransListPrinter::ScreenColumn(column).lower;
    const size_t found = headings.find(heading, at);
    ASSERT_NE(found, std::string::npos) << heading << " after " << at << " in\n" << headings;
    at = found + heading.size();
  }
  // Every value on the screen is printed whole (the currency, the account).
  for (int item = 0; item < list->GetCount(); ++item)
    for (int column : columns) {
      const std::string cell = list->model()->data(list->model()->index(item, column)).toString().toStdString();
      if (!cell.empty()) {
        EXPECT_NE(text.find(cell), std::string::npos) << cell << "\n" << text;
      }
    }
  EXPECT_NE(text.find("My Broker Account 123"), std::string::npos) << text;
  EXPECT_EQ(text.find("\u2026"), std::string::npos) << text;

  // The totals line closes the list with the totals the screen shows.
  const size_t totals = text.find("Total ");
  ASSERT_NE(totals, std::string::npos) << text;
  const std::string totalsLine = text.substr(totals, text.find('\n', totals) - totals);
  int shown = 0;
  for (const transview::TotalColumn& t : transview::kTotalColumns) {
    auto* total = dynamic_cast<GFontStatic*>(m_view->Control(t.total));
    if (!total || total->isHidden() || t.column == transview::kColBasisAdj) continue;
    ++shown;
    EXPECT_NE(totalsLine.find(total->text().toStdString()), std::string::npos)
        << total->text().toStdString() << " in\n" << totalsLine;
  }
  EXPECT_GE(shown, 3);
}

// The column order the user set is kept in the program's settings and comes
// back when the screen sets its columns up again, as after a restart.
TEST_F(TransPrintTest, AMovedColumnKeepsItsPlace) {
  ForgetColumnOrder forget;
  GViewListCtrl* list = m_view->List();
  const std::vector<int> before = list->MenuColumns();
  ASSERT_TRUE(list->MoveColumn(transview::kColAccount, -1));
  ASSERT_TRUE(list->MoveColumn(transview::kColAccount, -1));
  const std::vector<int> moved = list->MenuColumns();
  ASSERT_NE(moved, before);
  EXPECT_FALSE(platform::SettingsStore::Instance().GetString("Settings", CTransView::kColumnOrderKey).empty());
  // Setting the columns up again used to put them back in the preferences' order.
  m_view->ApplyColumnPreferences();
  m_view->OnViewChanged();
  EXPECT_EQ(list->MenuColumns(), moved);
  // Read back from the settings file, as at the next start.
  platform::SettingsStore::Instance().Reload();
  m_view->ApplyColumnPreferences();
  EXPECT_EQ(list->MenuColumns(), moved);
}

}  // namespace
