// The Accounts screen in the main window over the embedded database: the
// account box and the program's account choice, account maintenance through
// scripted dialog answers, the links, and the Gain/Loss Status Summary
// printed into PDF files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "import/wizard/WizardPage.h"
#include "screens/accounts/HAccountDialog.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/dialogs/PrintSupport.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CAcctsView.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

using shelltest::WhenModal;

// Runs the pdftotext tool with its output sent to standard output. A tool that cannot start, takes
// longer than two minutes or reports an error gives an empty string, so a search for text in the
// result fails.
std::string PdfText(const std::string& path) {
  QProcess process;
  process.start("pdftotext", QStringList{"-layout", QString::fromStdString(path), "-"});
  if (!process.waitForFinished(120000) || process.exitCode() != 0) return std::string();
  return process.readAllStandardOutput().toStdString();
}

// Tests store their accounts and trades first and call Open() afterwards, so the screen starts
// from those rows. Dialogs the screen opens are answered by m_pages in place of a user.
class AccountsViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    // A fatal failure inside a helper returns from that helper alone. The wrapper makes SetUp stop
    // as well.
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(false));
    // The broker that the tests' accounts refer to by 902. The screen shows its name for the
    // chosen account.
    ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name, brok_order, brok_help, brok_ofx_url) values "
                     "(902, 'Harbor Securities', 1, '', '')"));
    // Default criteria, so that an account chosen by an earlier test does not carry over.
    ApplyAppCriteria(HReportCriteria());
    SetWizardPageHost(&m_pages);
  }

  // The window with the Accounts screen shown (and a stand-in Reports
  // screen that records being shown).
  void Open() {
    // The engine starts here and not in SetUp, which gives each test the chance to fill the tables
    // beforehand.
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CAcctsView>(CMainFrame::kAccounts, QSize(), {}, [](CMainFrame& frame) {
      frame.RegisterScreen(CMainFrame::kReports, [](QWidget* parent) { return new QWidget(parent); });
    });
    ASSERT_NE(m_view, nullptr);
  }
  std::string Text(int id) { return m_view->Field(id)->text().toStdString(); }
  // Gives an empty string when nothing was shown, so a comparison fails cleanly where back() on an
  // empty list would be undefined.
  std::string LastMessage() {
    const auto& shown = qmtest::Messages().Messages();
    return shown.empty() ? std::string() : shown.back().text;
  }
  // The account dialog answered: the name typed, then OK.
  void AnswerAccountDialog(const std::string& name) {
    // The name is captured by value because the answer is played long after this function has
    // returned. A page other than the account dialog is cancelled, and an empty name leaves the
    // dialog's own name as it is.
    m_pages.play = [name](WizardPageModel& page) {
      auto* dialog = dynamic_cast<HAccountDialog*>(&page);
      if (!dialog) return kAnswerCancel;
      if (!name.empty()) dialog->SetName(name);
      dialog->OnOk();
      // OnOk may leave the dialog open, for instance when it refuses the input. There is no result
      // to give then, so the page counts as cancelled.
      return dialog->HasEnded() ? dialog->EndResult() : kAnswerCancel;
    };
  }

  shelltest::ScriptedPages m_pages;
  CAcctsView* m_view = nullptr;
};

TEST_F(AccountsViewTest, WithoutAccountsTheScreenAsksForOne) {
  // The choice as the start reads it for a client without accounts.
  ASSERT_TRUE(LoadAppCriteria());
  Open();
  EXPECT_EQ(m_view->AccountTitle()->text(), "Account needs to be created");
  EXPECT_EQ(m_view->StatusText(), "0 Transactions Total");
  // The frame's status pane takes its text from the screen, so both must say the same.
  EXPECT_EQ(m_frame->UpdateCommand(CMainFrame::kPaneTotal).text, "0 Transactions Total");
  EXPECT_EQ(Text(1534), "$0.00");
  EXPECT_EQ(Text(1535), "0%");
  EXPECT_EQ(Text(1048), "");
  for (int id : {CAcctsView::kModify, CAcctsView::kDelete, CAcctsView::kSync})
    EXPECT_FALSE(m_view->Button(id)->isEnabled()) << id;
  EXPECT_TRUE(m_view->Button(CAcctsView::kAdd)->isEnabled());
  // With no account to choose, the program's choice remains the one for all accounts.
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "-1");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "All");
  EXPECT_FALSE(m_view->IsSyncing());
  // The hidden fields of the form stay hidden.
  EXPECT_FALSE(m_view->Field(1534)->isVisible());
  EXPECT_TRUE(m_view->Field(1048)->isVisible());
}

// The page starts right under the toolbar with no empty black band (its
// screen buttons are in their row at the foot); a window smaller than the
// page's least room scrolls it rather than squeezing its panels together.
TEST_F(AccountsViewTest, ThePageStartsUnderTheToolbarAndScrollsWhenTooSmall) {
  Open();
  // One size with ample room and one below the page's least size. In the small one the view must
  // keep its minimum size, which shows that it is scrolled and not squeezed.
  for (const QSize& size : {QSize(1280, 800), QSize(420, 300)}) {
    m_frame->resize(size);
    // Lets the pending resize and layout events run, or the picture would show the old
    // arrangement.
    QApplication::processEvents();
    const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height());
    const QImage shot = m_view->grab().toImage();
    int black = 0;
    // Samples every third pixel of one row near the top. At a width of 1280 that is 427 samples,
    // of which fewer than 42 may be black: a few dark strokes pass, an empty black band does not.
    for (int x = 0; x < shot.width(); x += 3) black += QColor(shot.pixel(x, 8)) == QColor(Qt::black) ? 1 : 0;
    EXPECT_LT(black, shot.width() / 30) << where;
    EXPECT_GE(m_view->width(), m_view->minimumSizeHint().width()) << where;
    EXPECT_GE(m_view->height(), m_view->minimumSizeHint().height()) << where;
    shelltest::ExpectNoOverlaps(*m_view, where);
    shelltest::SaveShot(*m_frame, "layout-accounts-" + where);
  }
}

TEST_F(AccountsViewTest, CriteriaNamingAnAccountThatIsGoneSelectTheFirst) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Alpha", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Main", 902));
  HReportCriteria criteria;
  criteria.m_AccountId = "9";
  criteria.m_AccountName = "Gone";
  ApplyAppCriteria(criteria);
  Open();
  // Id 9 matches no stored account, so the screen falls back to the first entry of the box, and
  // title and broker follow it.
  EXPECT_EQ(m_view->AccountBox()->GetCurSel(), 0);
  EXPECT_EQ(m_view->AccountTitle()->text(), "Alpha");
  EXPECT_EQ(m_view->StatusText(), "0 Transactions Total");
  EXPECT_EQ(Text(1048), "Harbor Securities");

  // A choice in the box becomes the program's.
  QTest::keyClick(m_view->AccountBox(), Qt::Key_Down);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "2");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Main");
  EXPECT_EQ(m_view->ChosenId(), 2);
}

// An account name of the longest kind (30 characters) reads whole in the
// chooser, also one added while the screen shows.
TEST_F(AccountsViewTest, TheChooserShowsAnAccountsWholeName) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Harbor Joint Retirement Acct 7", 902));
  Open();
  m_frame->resize(1280, 800);
  // The empty first round checks the accounts stored before the start. The second adds another
  // name of 30 characters with wide letters while the screen is open, then measures the entries
  // again.
  for (const std::string& added : {std::string(), std::string("WWW Custodial Account for Joe2")}) {
    SCOPED_TRACE(added);
    if (!added.empty()) {
      AnswerAccountDialog(added);
      // A Qt shortcut works in the active window and for an enabled action. The window is
      // therefore activated and the command states refreshed before the key is pressed.
      QApplication::setActiveWindow(m_frame.get());
      m_frame->UpdateAllCommands();
      QTest::keyClick(m_frame.get(), Qt::Key_E, Qt::ControlModifier);
      ASSERT_EQ(m_view->AccountBox()->currentText().toStdString(), added);
    }
    for (int item = 0; item < m_view->AccountBox()->count(); ++item) {
      m_view->AccountBox()->SetCurSel(item);
      QApplication::processEvents();
      const GChoiceComboBox* box = m_view->AccountBox();
      // Compares the width of the text in the box's own font with the width of the box. The empty
      // tooltip is the second sign, since the box uses it for names it had to cut.
      EXPECT_LT(box->fontMetrics().horizontalAdvance(box->currentText()), box->width()) << item;
      EXPECT_TRUE(box->toolTip().isEmpty()) << "no text cut to show in the tooltip: " << box->toolTip().toStdString();
    }
  }
}

TEST_F(AccountsViewTest, CtrlEAddsAnAccountThatBecomesCurrent) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main", 902));
  Open();
  AnswerAccountDialog("Joe's");
  QApplication::setActiveWindow(m_frame.get());
  m_frame->UpdateAllCommands();
  QTest::keyClick(m_frame.get(), Qt::Key_E, Qt::ControlModifier);
  ASSERT_EQ(m_pages.shown, 1);
  EXPECT_EQ(m_view->AccountBox()->currentText(), "Joe's");
  EXPECT_EQ(m_view->AccountTitle()->text(), "Joe's");
  // The apostrophe is stored as an entity in the table, so the query has to look for that form,
  // while the box, the title and the criteria show the plain character.
  const std::string id = ScalarOf("select acct_id from accts_table where acct_name = 'Joe&apos;s'");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, id);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Joe's");
}

TEST_F(AccountsViewTest, ModifyWithoutRenameReselectsAndRefreshesAllPages) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Alpha", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Main", 902));
  Open();
  // Moves to the second account, so a screen that fell back to the first one after the change
  // would be noticed.
  QTest::keyClick(m_view->AccountBox(), Qt::Key_Down);
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  // An empty name makes the scripted dialog press OK without touching the name, which is the case
  // without a rename.
  AnswerAccountDialog("");
  QTest::mouseClick(m_view->Button(CAcctsView::kModify), Qt::LeftButton);
  EXPECT_EQ(m_pages.shown, 1);
  // The exact number of refreshes is left open. What matters is that the other pages are told at
  // least once.
  EXPECT_GE(refreshes, 1);
  EXPECT_EQ(m_view->AccountBox()->currentText(), "Main");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Main");

  // A rename reaches the box and the program's choice.
  AnswerAccountDialog("Main Street");
  QTest::mouseClick(m_view->Button(CAcctsView::kModify), Qt::LeftButton);
  EXPECT_EQ(m_view->AccountBox()->currentText(), "Main Street");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Main Street");
}

TEST_F(AccountsViewTest, DeleteAsksWithNoAsDefaultAndYesDeletes) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Alpha", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Main", 902));
  Open();
  QTest::keyClick(m_view->AccountBox(), Qt::Key_Down);
  // The scripted answer stands in for the user's click. With No the account must still be in the
  // table afterwards.
  qmtest::Messages().Answer(platform::kIdNo);
  QTest::mouseClick(m_view->Button(CAcctsView::kDelete), Qt::LeftButton);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(LastMessage(), "Are you sure you want to remove account Main?");
  // The flag makes the second button the default, which is No in a Yes/No question, so a hasty
  // Enter deletes nothing.
  EXPECT_TRUE(qmtest::Messages().Messages().back().flags & platform::kMbDefButton2);
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "2");

  qmtest::Messages().Answer(platform::kIdYes);
  QTest::mouseClick(m_view->Button(CAcctsView::kDelete), Qt::LeftButton);
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "1");
  EXPECT_EQ(m_view->AccountBox()->count(), 1);
  // Main was the second entry. After its removal the selection has to land on the one account
  // left, and the program's criteria must follow.
  EXPECT_EQ(m_view->AccountBox()->GetCurSel(), 0);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Alpha");
}

// The status pane counts the client's transactions: after a delete, those
// of the accounts left.
TEST_F(AccountsViewTest, AfterADeleteThePaneCountsTheTransactionsLeft) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Alpha", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Main", 902));
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
  // Two trades for Alpha and three for Main, so the counts with and without Main differ: 5 before
  // the delete and 2 after it.
  const struct {
    int account;
    const char* when;
  } trades[] = {{1, "2010-03-01 10:00:00"}, {1, "2010-03-02 10:00:00"}, {2, "2010-03-03 10:00:00"},
                {2, "2010-03-04 10:00:00"}, {2, "2010-03-05 10:00:00"}};
  for (const auto& t : trades) {
    TransRecord trade = qmtest::TradeRecord("AAA", TransActionBuy, 10, 5, t.when, t.account);
    qmtest::StoreTrade(trade);
  }
  Open();
  QTest::keyClick(m_view->AccountBox(), Qt::Key_Down);
  ASSERT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Main");
  // Main is chosen, yet the pane says 5 and not 3, because it counts the whole client.
  EXPECT_EQ(m_frame->UpdateCommand(CMainFrame::kPaneTotal).text, "5 Transactions Total");

  qmtest::Messages().Answer(platform::kIdYes);
  QTest::mouseClick(m_view->Button(CAcctsView::kDelete), Qt::LeftButton);
  // Lets any updates still waiting in the event queue run before the pane is read.
  QApplication::processEvents();
  ASSERT_EQ(ScalarOf("select count(*) from accts_table"), "1");
  EXPECT_EQ(m_view->StatusText(), "2 Transactions Total");
  EXPECT_EQ(m_frame->UpdateCommand(CMainFrame::kPaneTotal).text, "2 Transactions Total");
}

// An account that cannot be deleted (a group the user locked, the trades a
// corporate action closed or made) is refused at once: the user is not
// asked "Are you sure...?" first.
TEST_F(AccountsViewTest, AnAccountThatCannotGoIsRefusedBeforeTheQuestion) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Alpha", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Main", 902));
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
  // The purchase and the sale belong to Main, and their ids go into the statements below, so both
  // obstacles concern the account about to be deleted.
  TransRecord buy = qmtest::TradeRecord("AAA", TransActionBuy, 10, 5, "2010-03-01 10:00:00", 2);
  const std::string lot = qmtest::StoreTrade(buy);
  TransRecord sale = qmtest::TradeRecord("AAA", TransActionSale, 10, 6, "2010-04-01 10:00:00", 2);
  const std::string sold = qmtest::StoreTrade(sale);
  // Each case gives the rows that block the delete and the start of the refusal it should lead to.
  const struct {
    const char* name;
    std::vector<std::string> statements;
    const char* refusal;
  } cases[] = {
      {"locked group",
       {"insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, trans_id_close, "
        "grp_locked) values (10000000, 0, 0, 0, 1, " + lot + ", " + sold + ", 1)"},
       "You cannot delete an account that has transactions locked in groups."},
      {"corporate action",
       {"insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, event_date, sym_name, "
        "sym_name_to, ca_record_date, ca_seq_num, ca_applied) values (81, 0, 2000000, 1000000, '2010-03-15 "
        "00:00:00', 'AAA', 'AAA', '2010-03-15 00:00:00', 1, 1)",
        "insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values (81, " + sold +
            ", NULL, " + lot + ")"},
       "This account cannot be deleted: it holds transactions that these corporate actions closed or made:"},
  };
  Open();
  QTest::keyClick(m_view->AccountBox(), Qt::Key_Down);
  ASSERT_EQ(m_view->AccountBox()->currentText(), "Main");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left behind. Otherwise its obstacle could cause the refusal and
    // hide a missing check for the current one.
    ASSERT_TRUE(Exec("delete from ca_trans_table"));
    ASSERT_TRUE(Exec("delete from corp_event_table"));
    ASSERT_TRUE(Exec("delete from grp_table"));
    for (const std::string& statement : c.statements) ASSERT_TRUE(Exec(statement));
    qmtest::Messages().Clear();
    // Were the question asked, Yes would be its answer.
    qmtest::Messages().Answer(platform::kIdYes);
    QTest::mouseClick(m_view->Button(CAcctsView::kDelete), Qt::LeftButton);
    // Exactly one message means the refusal came alone. A question followed by a refusal would
    // make two.
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << LastMessage();
    // Searching backwards from position 0 tests whether the message begins with the text. The
    // corporate action refusal ends in a colon, so details may follow it.
    EXPECT_EQ(LastMessage().rfind(c.refusal, 0), 0u) << LastMessage();
    EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "2");
  }
}

TEST_F(AccountsViewTest, TheWashSaleLinkOfAMarkToMarketAccountExplainsAndStays) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Futures", 902));
  // Marked before the window opens, so the screen already finds the account as mark to market.
  ASSERT_TRUE(Exec("update accts_table set acct_mtom = 1 where acct_id = 1"));
  Open();
  QAbstractButton* link = m_view->Button(CAcctsView::kLinkWashSale);
  ASSERT_TRUE(link->isEnabled());
  link->click();
  EXPECT_EQ(LastMessage(), "Wash Sale Report is not available for Mark to Market accounts.");
  EXPECT_EQ(m_frame->GetCurrentViewId(), CMainFrame::kAccounts);
  // Links whose screens do not exist are disabled.
  EXPECT_FALSE(m_view->Button(CAcctsView::kLinkManualGroups)->isEnabled());
  EXPECT_FALSE(m_view->Button(CAcctsView::kLinkAddTransaction)->isEnabled());
}

TEST_F(AccountsViewTest, ControlsCarryTheirTips) {
  Open();
  const std::pair<int, const char*> tips[] = {{1942, "Select an Account."},
                                              {1289, "Add an Account."},
                                              {1010, "Delete selected Account."},
                                              {1143, "View Wash Sale Results for selected Account."},
                                              {1290, "Switches the view to the Accounts screen."}};
  for (const auto& [id, text] : tips) EXPECT_EQ(m_view->m_ToolTips.GetToolTipLine(id), text) << id;
}

TEST_F(AccountsViewTest, LettersTypedOutsideTheBoxDoNothing) {
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Alpha", 902));
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Main", 902));
  Open();
  m_view->Button(CAcctsView::kAdd)->setFocus();
  // The space between the letters counts: on a focused Qt button it normally acts as a click, and
  // here that would open the account dialog. No page may be shown.
  QTest::keyClicks(m_view->Button(CAcctsView::kAdd), "m a");
  EXPECT_EQ(m_pages.shown, 0);
  EXPECT_EQ(m_view->AccountBox()->GetCurSel(), 0);
  // The same letter typed in the box itself does select, by the first letter of the name.
  QTest::keyClicks(m_view->AccountBox(), "M");
  EXPECT_EQ(m_view->AccountBox()->currentText(), "Main");
}

// Prints through the real command into PDF files, with the printer, the print question and the
// labels dialog all answered by the fixture. The counters show which of these steps were reached.
class StatusSummaryPrintTest : public AccountsViewTest {
 protected:
  void SetUp() override {
    AccountsViewTest::SetUp();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main", 902));
    m_folder = qmtest::MakeTempFolder("accounts_print");
    m_printer.setOutputFormat(QPrinter::PdfFormat);
    m_printer.setResolution(300);
    // Starts in portrait on purpose, since the warning and the switch to landscape depend on it.
    m_printer.setPageOrientation(QPageLayout::Portrait);
    // Handed over before the window opens, so that printing goes to this PDF printer and no real
    // one is needed.
    qmui::SetAppPrinter(&m_printer);
    Open();
    qmtest::SelectAccountIn2010(1);
    // Takes the place of the print dialog: it notes how often it was asked and the number of pages
    // offered, and returning true lets the print go ahead.
    m_view->PrintFlow().SetPrintAsker([this](QPrinter&, int count, QWidget*) {
      ++m_asked;
      m_pageCount = count;
      return true;
    });
    // Replaces the page script with one for the labels dialog. It reads m_acceptLabels when the
    // dialog comes up, so a test can still change the answer after SetUp.
    m_pages.play = [this](WizardPageModel& page) {
      auto* labels = dynamic_cast<HPrintLabelsDialog*>(&page);
      if (!labels) return kAnswerCancel;
      ++m_labels;
      if (!m_acceptLabels) return kAnswerCancel;
      labels->SetFootNote("Prepared for the auditor");
      labels->OnContinue();
      return kAnswerOk;
    };
  }
  // Has to be called before the print command, as it sets the file that the printer will write.
  void PrintInto(const std::string& name) {
    m_path = m_folder + "/" + name;
    m_printer.setOutputFileName(QString::fromStdString(m_path));
  }

  // A member, so the date is already pinned when SetUp stores the account and opens the screen. It
  // falls in the year that SelectAccountIn2010 picks.
  qmtest::PinnedClock m_clock{2010, 12, 16, 12, 0, 0};
  QPrinter m_printer{QPrinter::HighResolution};
  std::string m_folder, m_path;
  int m_asked = 0, m_pageCount = 0, m_labels = 0;
  bool m_acceptLabels = true;
};

TEST_F(StatusSummaryPrintTest, PrintsLandscapeWithTheLabelsAfterWarningOfPortrait) {
  PrintInto("summary.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(m_labels, 1);
  EXPECT_EQ(m_asked, 1);
  EXPECT_GE(m_pageCount, 1);
  EXPECT_EQ(LastMessage(), CAcctsView::kPortraitWarning);
  // 2 is landscape and 1 is portrait, as the cancelled print below shows, where the printer keeps
  // the portrait set at the start.
  EXPECT_EQ(qmui::GetPrintOrientation(), 2);
  const std::string text = PdfText(m_path);
  EXPECT_NE(text.find("Gain/Loss Status Summary"), std::string::npos) << text;
  EXPECT_NE(text.find("Main"), std::string::npos);
  EXPECT_NE(text.find("Prepared for the auditor"), std::string::npos) << text;
  // The prepared report has to be released after printing, or the next command could start from
  // old data.
  EXPECT_FALSE(m_view->PrintFlow().IsPrepared());

  // Landscape now: no second warning.
  qmtest::Messages().Clear();
  PrintInto("again.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(StatusSummaryPrintTest, PrintFromThePreviewAsksNoLabelsAndPreparesOnce) {
  PrintInto("from_preview.pdf");
  // Chooses Print inside the preview in place of a user. The print then uses what the preview
  // prepared, so labels, preparation and print question are each counted once.
  m_view->PrintFlow().SetPreviewShown(shelltest::ChoosePreviewPrint);
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrintPreview));
  EXPECT_EQ(m_labels, 1);
  EXPECT_EQ(m_view->PrintFlow().PreparesSent(), 1);
  EXPECT_EQ(m_asked, 1);
  EXPECT_FALSE(PdfText(m_path).empty());
  EXPECT_FALSE(m_view->PrintFlow().IsPrepared());
}

TEST_F(StatusSummaryPrintTest, CancelledLabelsPrintNothing) {
  // The labels come first in the flow. Cancelling them has to stop it before the report is
  // prepared, the print question asked, the orientation changed or a file created.
  m_acceptLabels = false;
  PrintInto("cancelled.pdf");
  ASSERT_TRUE(m_frame->RouteCommand(CMainFrame::kCmdPrint));
  EXPECT_EQ(m_labels, 1);
  EXPECT_EQ(m_asked, 0);
  EXPECT_EQ(m_view->PrintFlow().PreparesSent(), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(m_path)));
  EXPECT_EQ(qmui::GetPrintOrientation(), 1);
}

}  // namespace
