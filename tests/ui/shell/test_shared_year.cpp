// The year chosen on one screen is the same year on every other screen, in
// the Status Summary's range and in the export and reconcile dialogs: it is
// shared by its value, and every year list runs from the earliest trade's
// year to this one, also when the screens were made before the engine knew
// the earliest trade (as at the program's start).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "performance/PerformanceControlIds.h"
#include "screens/edit/CExportFileDialog.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChooserButton.h"
#include "ui/groups/CTaxView.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/reports/CReportsView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"
#include "ui/transactions/CTransView.h"

namespace {

const int kScreens[] = {CMainFrame::kTransactions, CMainFrame::kGroups, CMainFrame::kReports,
                        CMainFrame::kPerformance};

const char* ScreenName(int screen) {
  switch (screen) {
    case CMainFrame::kTransactions: return "Transactions";
    case CMainFrame::kGroups: return "Groups";
    case CMainFrame::kReports: return "Reports";
    default: return "Performance";
  }
}

class SharedYearTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(false));
    m_clock = std::make_unique<qmtest::PinnedClock>(2026, 6, 15, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha')"));
    for (const auto& [action, when] : {std::pair{TransActionBuy, "2010-03-01 10:00:00"},
                                       std::pair{TransActionSale, "2015-04-01 10:00:00"}}) {
      TransRecord trade = qmtest::TradeRecord("AAA", action, 100, 10, when, 1);
      qmtest::StoreTrade(trade);
    }
  }

  // The program's order: every screen made, the engine started, then the
  // client's remembered year (the preference's text; null leaves it as it
  // is) loaded into the criteria.
  void Open(const char* storedYear) {
    m_frame = std::make_unique<CMainFrame>(&m_settings);
    CTransView::Register(*m_frame);
    CTaxView::Register(*m_frame);
    CReportsView::Register(*m_frame);
    CPerformanceView::Register(*m_frame);
    CWelcomeView::Register(*m_frame);
    for (int screen : kScreens) m_frame->SwitchView(screen);
    m_frame->SetStarted(true);
    m_frame->SwitchView(CMainFrame::kWelcome);
    m_frame->resize(1200, 760);
    m_frame->show();
    Settle();
    ASSERT_TRUE(StartEngine());
    if (storedYear) HSession::Instance()->GetPreferences()->SetString(ClientPrefLastYear, storedYear);
    ASSERT_TRUE(LoadAppCriteria());
    Settle();
  }

  GChooserButton* YearChooser(int screen) {
    QWidget* view = m_frame->GetView(screen);
    switch (screen) {
      case CMainFrame::kTransactions:
        return dynamic_cast<GChooserButton*>(dynamic_cast<CTransView*>(view)->Control(CTransView::kYearChooser));
      case CMainFrame::kGroups:
        return dynamic_cast<CTaxView*>(view)->Chooser(CTaxView::kYearChooser);
      case CMainFrame::kReports:
        return dynamic_cast<CReportsView*>(view)->Chooser(ctl::kYearChooser);
      default:
        return dynamic_cast<GChooserButton*>(
            dynamic_cast<CPerformanceView*>(view)->Control(ctl::kPerfYearChooser));
    }
  }
  static std::vector<std::string> Texts(const GChooserButton& chooser) {
    std::vector<std::string> texts;
    for (int i = 0; i < chooser.GetCount(); ++i) {
      std::string text;
      chooser.GetItemText(i, text);
      texts.push_back(text);
    }
    return texts;
  }
  // The year the screen shows once it is the one shown.
  std::string Shown(int screen) {
    m_frame->SwitchView(screen);
    Settle();
    GChooserButton* chooser = YearChooser(screen);
    std::string text;
    chooser->GetItemText(chooser->GetCurSel(), text);
    return text;
  }
  // The user picks the year on the screen.
  void Choose(int screen, const std::string& year) {
    m_frame->SwitchView(screen);
    Settle();
    GChooserButton* chooser = YearChooser(screen);
    const std::vector<std::string> texts = Texts(*chooser);
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == year) chooser->SetCurSel(static_cast<int>(i));
    Settle();
  }

  // The year each dialog opens on, and its list, by the dialog's texts.
  struct DialogYears {
    std::string name;
    std::vector<std::string> list;
    std::string chosen;
  };
  static std::vector<DialogYears> Dialogs() {
    std::vector<DialogYears> out;
    for (int kind : {CExportFileDialog::kHistory, CExportFileDialog::kTaxSoftware, CExportFileDialog::kGroups}) {
      CExportFileDialog dialog;
      dialog.SetKind(kind);
      dialog.OnInitDialog();
      DialogYears entry{"export " + std::to_string(kind), {}, {}};
      for (const auto& e : dialog.Years()) entry.list.push_back(e.text);
      entry.chosen = dialog.Years().at(static_cast<size_t>(dialog.YearIndex())).text;
      out.push_back(entry);
    }
    {
      CReconcileTransDlg dialog;
      dialog.OnInitDialog();
      DialogYears entry{"reconcile", {}, {}};
      for (const auto& e : dialog.Years()) entry.list.push_back(e.second);
      entry.chosen = dialog.Years().at(static_cast<size_t>(dialog.YearIndex())).second;
      out.push_back(entry);
    }
    {
      CReconSchDPropDlg sheet;
      CPropReconSchDAcctsPage& page = sheet.AccountPage();
      page.OnInitPage();
      DialogYears entry{"reconcile wizard", {}, {}};
      for (const auto& e : page.Years()) entry.list.push_back(e.second);
      entry.chosen = page.Years().at(static_cast<size_t>(page.YearIndex())).second;
      out.push_back(entry);
    }
    return out;
  }
  // The Status Summary's range and the print labels' period text.
  static std::string SummaryRange() {
    const HSelectionRecord selection = HSelectionManager::Instance()->GetCurrentSelection();
    return selection.m_From.Format(std::string("%Y-%m-%d")) + " - " + selection.m_To.Format(std::string("%Y-%m-%d"));
  }
  static std::string PeriodText() {
    std::string text;
    FormatReportPeriodText(text, GetQuillmarkApp()->m_ReportRange, 1);
    return text;
  }
};

TEST_F(SharedYearTest, EveryListRunsFromTheEarliestTradeAndAYearChosenAnywhereIsShownEverywhere) {
  ASSERT_NO_FATAL_FAILURE(Open("2015"));
  std::vector<std::string> expected{"All"};
  for (int year = 2010; year <= 2026; ++year) expected.push_back(std::to_string(year));
  for (int screen : kScreens) {
    m_frame->SwitchView(screen);
    Settle();
    EXPECT_EQ(Texts(*YearChooser(screen)), expected) << ScreenName(screen);
  }
  for (const DialogYears& dialog : Dialogs()) EXPECT_EQ(dialog.list, expected) << dialog.name;

  // Each screen in turn chooses a year; every other one, the Status Summary
  // and the dialogs show that year.
  const char* years[] = {"2015", "2011", "2010", "2026"};
  int turn = 0;
  for (int chooser : kScreens) {
    const std::string year = years[turn++];
    SCOPED_TRACE(std::string("chosen on ") + ScreenName(chooser) + ": " + year);
    Choose(chooser, year);
    EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_Year, std::stoi(year));
    for (int screen : kScreens) EXPECT_EQ(Shown(screen), year) << ScreenName(screen);
    EXPECT_EQ(SummaryRange().substr(0, 10), year + "-01-01");
    EXPECT_EQ(PeriodText().substr(0, 16), "January 01, " + year);
    for (const DialogYears& dialog : Dialogs()) EXPECT_EQ(dialog.chosen, year) << dialog.name;
  }
  // The current year moved the period to "1/1 - 3/31" (its "All" cannot be
  // chosen); a past year keeps it, in the Status Summary too.
  Choose(CMainFrame::kReports, "2015");
  EXPECT_EQ(SummaryRange(), "2015-01-01 - 2015-03-31");
  EXPECT_EQ(PeriodText(), "January 01, 2015 - March 31, 2015");
}

// A remembered year that the lists lack (an older list position, a year
// before the earliest trade, a future one) opens every screen and dialog on
// "All" without a word; a remembered year of the lists opens on it; nothing
// remembered opens on the latest trade's year.
TEST_F(SharedYearTest, ARememberedYearTheListsLackOpensOnAll) {
  const struct {
    const char* stored;
    const char* shown;
  } cases[] = {{"10", "All"}, {"2005", "All"}, {"2030", "All"}, {"-7", "All"}, {"0", "All"},
               {"2012", "2012"}, {"", "2015"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
    m_frame.reset();
    qmtest::Messages().Clear();
    ASSERT_NO_FATAL_FAILURE(Open(c.stored));
    for (int screen : kScreens) EXPECT_EQ(Shown(screen), c.shown) << ScreenName(screen);
    for (const DialogYears& dialog : Dialogs()) EXPECT_EQ(dialog.chosen, c.shown) << dialog.name;
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }
}

// Trades imported before the earliest one move the start of every list; the
// chosen year stays the same year.
TEST_F(SharedYearTest, EarlierTradesExtendEveryListAndKeepTheChosenYear) {
  ASSERT_NO_FATAL_FAILURE(Open("2012"));
  TransRecord early = qmtest::TradeRecord("AAA", TransActionBuy, 5, 10, "2007-08-01 10:00:00", 1);
  qmtest::StoreTrade(early);
  NotifyAllPages();
  Settle();
  for (int screen : kScreens) {
    EXPECT_EQ(Shown(screen), "2012") << ScreenName(screen);
    const std::vector<std::string> texts = Texts(*YearChooser(screen));
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[1], "2007") << ScreenName(screen);
    EXPECT_EQ(texts.back(), "2026") << ScreenName(screen);
  }
  for (const DialogYears& dialog : Dialogs()) {
    EXPECT_EQ(dialog.list.at(1), "2007") << dialog.name;
    EXPECT_EQ(dialog.chosen, "2012") << dialog.name;
  }
}

}  // namespace
