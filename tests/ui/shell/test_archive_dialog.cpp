// "Archive Prior Tax Year(s)" on the real database with the engine running:
// the spans shown for a picked day (29 February included), the archive
// file's proposed name, an account that is not reconciled, File > Archive
// Prior Tax Year(s) moving a past round trip into a real archive file while
// a lot sold later keeps its cost and date, Cancel and a folder that cannot
// be written; the form's labels and tab order.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/accounts/HDataManager.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/HTranItem.h"
#include "screens/edit/CArchiveDataDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/shell/ScriptedFileDialogs.h"
#include "ui/dialogs/edit/CArchiveDataForm.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"

namespace fs = std::filesystem;
using Dlg = CArchiveDataDlg;
using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

PackedTime Day(int y, int m, int d) { return HDateTime(y, m, d).GetValue(); }

class ArchiveDialogTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    clock = std::make_unique<qmtest::PinnedClock>(2010, 6, 15, 12, 0, 0);
    folder = qmtest::MakeTempFolder("archive_dialog");
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('ABC', 'ABC', 0)"));
  }
  void TearDown() override {
    clock.reset();
    qmtest::ScreenEngineTest::TearDown();
    qmtest::Messages().Clear();
  }
  static std::string Trade(int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord("ABC", action, qty, price, when, 1);
    return qmtest::StoreTrade(rec);
  }
  std::vector<std::pair<std::string, unsigned>> Shown() const {
    std::vector<std::pair<std::string, unsigned>> out;
    for (const auto& m : qmtest::Messages().Messages()) out.emplace_back(m.text, m.flags & 0xF0u);
    return out;
  }
  static const HTaxGroupPair* PairClosedBy(const std::string& closeId) {
    HGroupManager* manager = GetGroupManager();
    if (!manager || !manager->GetGroups()) return nullptr;
    for (const auto& entry : *manager->GetGroups())
      if (entry.second && entry.second->m_Close && entry.second->m_Close->m_Id == closeId) return entry.second;
    return nullptr;
  }

  std::unique_ptr<qmtest::PinnedClock> clock;
  std::string folder;
  shelltest::ScriptedFileDialogs files;
};

// The spans of a picked day, each a valid date; a 29 February that the
// neighbouring year lacks becomes 1 March there.
TEST_F(ArchiveDialogTest, TheSpansFollowThePickedDay) {
  struct Case {
    PackedTime picked;
    const char *retainFrom, *retainTo, *removeFrom, *removeTo;
  };
  const Case cases[] = {
      {Day(2005, 1, 1), "01/01/2005", "12/31/2005", "01/01/2004", "12/31/2004"},
      {Day(2005, 7, 1), "07/01/2005", "06/30/2006", "07/01/2004", "06/30/2005"},
      {Day(2008, 2, 29), "02/29/2008", "02/28/2009", "03/01/2007", "02/28/2008"},
      {Day(2008, 3, 1), "03/01/2008", "02/28/2009", "03/01/2007", "02/29/2008"},
  };
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.PickedDay(), Day(2010, 6, 15)) << "today until a day is picked";
  EXPECT_EQ(dialog.EarliestDay(), Day(1900, 1, 1));
  EXPECT_EQ(dialog.LatestDay(), Day(2010, 6, 15));
  for (const Case& c : cases) {
    dialog.OnDateChange(c.picked);
    EXPECT_EQ(dialog.RetainFrom(), c.retainFrom);
    EXPECT_EQ(dialog.RetainTo(), c.retainTo) << c.retainFrom;
    EXPECT_EQ(dialog.RemoveFrom(), c.removeFrom) << c.retainFrom;
    EXPECT_EQ(dialog.RemoveTo(), c.removeTo) << c.retainFrom;
  }
  {
    qmtest::PinnedClock at(2006, 3, 4, 13, 5, 9);
    EXPECT_EQ(Dlg::ProposedName(GetNowValue()), "Tax_YR_Archive_20060304_130509");
  }
  EXPECT_EQ(dialog.Accounts(), (std::vector<std::pair<int, std::string>>{{1, "Main"}}));
  EXPECT_EQ(dialog.AccountId(), 1);
  EXPECT_TRUE(dialog.IsContinueEnabled());
}

// An account whose sale has no purchase is not reconciled: the message and
// its title, the dialog closes, no file is asked for, nothing changes.
TEST_F(ArchiveDialogTest, AnUnreconciledAccountStopsTheArchive) {
  Trade(TransActionSale, 100, 12, "2008-06-01 10:00:00");
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  dialog.SetFileDialogs(&files);
  dialog.OnInitDialog();
  dialog.OnDateChange(Day(2009, 1, 1));
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, Dlg::kNotReconciledMessage);
  EXPECT_EQ(qmtest::Messages().Messages()[0].caption, Dlg::kNotReconciledTitle);
  EXPECT_TRUE(files.requests.empty());
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "1");
}

// File > Archive Prior Tax Year(s) before 01/01/2009: the 2008 round trip
// goes into the archive file, the 2008 buy sold in 2009 stays with its cost
// and date. Cancel in the file dialog and a folder that cannot be written
// leave the database as it was.
TEST_F(ArchiveDialogTest, TheCommandArchivesTheRoundTripAndKeepsTheLaterPair) {
  const std::string buy = Trade(TransActionBuy, 100, 10, "2008-02-01 10:00:00");
  const std::string sale = Trade(TransActionSale, 100, 12, "2008-05-01 10:00:00");
  const std::string kept = Trade(TransActionBuy, 50, 20, "2008-03-03 10:00:00");
  const std::string later = Trade(TransActionSale, 50, 25, "2009-02-02 10:00:00");
  ASSERT_TRUE(StartEngine());
  AppSettings settings;
  settings.Set("backup", folder);
  CMainFrame frame(&settings);
  frame.FileCommands().SetFileDialogs(&files);
  wizardtest::ScopedPages pages;
  auto pick = [](WizardPageModel& page) {
    auto& dialog = wizardtest::As<Dlg>(page);
    dialog.OnDateChange(Day(2009, 1, 1));
    dialog.OnOK();
    return dialog.EndResult();
  };

  // Cancel in the file dialog; then a "folder" that is a file.
  { std::ofstream(folder + "/blocker") << "not a folder"; }
  files.answers = {std::nullopt, folder + "/blocker/Tax.ar"};
  for (int run = 0; run < 2; ++run) {
    qmtest::Messages().Clear();
    pages.pages.Then(pick);
    ASSERT_TRUE(frame.UpdateCommand(CFileCommands::kCmdArchiveTaxYears).enabled);
    ASSERT_TRUE(frame.RouteCommand(CFileCommands::kCmdArchiveTaxYears));
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "4") << run;
    if (run == 0) {
      EXPECT_TRUE(Shown().empty());
    } else {
      ASSERT_EQ(Shown().size(), 1u);
      EXPECT_EQ(Shown()[0].second, platform::kMbIconError);
      EXPECT_FALSE(Shown()[0].first.empty());
    }
  }
  ASSERT_EQ(files.requests.size(), 2u);
  EXPECT_EQ(files.requests[0].title, "Archive Prior Year(s) Data As...");
  EXPECT_EQ(files.requests[0].defaultExtension, "ar");
  EXPECT_EQ(files.requests[0].startFolder, folder);
  EXPECT_EQ(files.requests[0].proposedName, "Tax_YR_Archive_20100615_120000");

  qmtest::Messages().Clear();
  const std::string path = folder + "/Tax_YR_Archive_20100615_120000.ar";
  files.answers = {path};
  pages.pages.Then(pick);
  ASSERT_TRUE(frame.RouteCommand(CFileCommands::kCmdArchiveTaxYears));
  // The message says how many trades went, and where.
  EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{
                         {std::string(Dlg::kArchivedMessage) + "\n2 trades were moved into the archive file\n" + path,
                          platform::kMbIconInformation}}));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_GT(fs::file_size(path), 0u);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id in (" + buy + ", " + sale + ")"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id in (" + kept + ", " + later + ")"), "2");
  const HTaxGroupPair* pair = PairClosedBy(later);
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(pair->m_Open, nullptr);
  EXPECT_EQ(pair->m_Open->m_Id, kept);
  EXPECT_EQ(HDateTime(pair->m_Open->m_TradeDate).GetYear(), 2008);
  EXPECT_NEAR(pair->m_Open->m_UnitPrice * pair->m_Quantity, 1000.0, 1e-6);
}

// A past round trip with three dividends: the archive's message counts the
// two trades and the three other entries apart, and restoring the file
// says what it brought back, counted the same way.
TEST_F(ArchiveDialogTest, ArchiveAndRestoreCountTradesAndOtherEntriesApart) {
  Trade(TransActionBuy, 100, 10, "2008-02-01 10:00:00");
  Trade(TransActionSale, 100, 12, "2008-05-01 10:00:00");
  for (const char* when : {"2008-03-01 10:00:00", "2008-03-02 10:00:00", "2008-03-03 10:00:00"})
    Trade(TransActionIncomeDiv, 1, 25, when);
  ASSERT_EQ(ScalarOf("select count(*) from trans_table"), "5");
  ASSERT_TRUE(StartEngine());
  // The account reconciled: its positions as the trades leave them.
  BaselineModel* baseline = BaselineModel::Instance(true);
  std::vector<std::string> symbols;
  baseline->GetSymbols(1, symbols);
  for (const std::string& symbol : symbols)
    baseline->SaveCurrentPosition(1, symbol, baseline->GetCalculatedQty(1, symbol));
  AppSettings settings;
  settings.Set("backup", folder);
  CMainFrame frame(&settings);
  frame.FileCommands().SetFileDialogs(&files);
  wizardtest::ScopedPages pages;
  pages.pages.Then([](WizardPageModel& page) {
    auto& dialog = wizardtest::As<Dlg>(page);
    dialog.OnDateChange(Day(2009, 1, 1));
    dialog.OnOK();
    return dialog.EndResult();
  });
  const std::string path = folder + "/Counted.ar";
  files.answers = {path, path};
  ASSERT_TRUE(frame.RouteCommand(CFileCommands::kCmdArchiveTaxYears));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{
                         {std::string(Dlg::kArchivedMessage) +
                              "\n2 trades and 3 other entries (income, interest, cash or expenses) were moved into the "
                              "archive file\n" + path,
                          platform::kMbIconInformation}}));
  qmtest::Messages().Clear();
  ASSERT_TRUE(frame.RouteCommand(CFileCommands::kCmdRestoreTaxArchive));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "5");
  EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{
                         {"Archived data restored successfully.\n2 trades and 3 other entries (income, interest, cash "
                          "or expenses) were restored.",
                          platform::kMbIconInformation}}));
  BaselineModel::Destroy();
}

// Without a chosen backup folder, the archive's save dialog and the
// restore's open dialog start in one folder: the data folder of the home.
TEST_F(ArchiveDialogTest, ArchiveAndRestoreStartInTheSameFolderOfTheHome) {
  Trade(TransActionBuy, 100, 10, "2008-02-01 10:00:00");
  Trade(TransActionSale, 100, 12, "2008-05-01 10:00:00");
  ASSERT_TRUE(StartEngine());
  AppSettings settings;
  ASSERT_TRUE(settings.Get("backup").empty());
  CMainFrame frame(&settings);
  frame.FileCommands().SetFileDialogs(&files);
  wizardtest::ScopedPages pages;
  pages.pages.Then([](WizardPageModel& page) {
    auto& dialog = wizardtest::As<Dlg>(page);
    dialog.OnDateChange(Day(2009, 1, 1));
    dialog.OnOK();
    return dialog.EndResult();
  });
  files.answers = {std::nullopt, std::nullopt};
  ASSERT_TRUE(frame.RouteCommand(CFileCommands::kCmdArchiveTaxYears));
  ASSERT_TRUE(frame.RouteCommand(CFileCommands::kCmdRestoreTaxArchive));
  ASSERT_EQ(files.requests.size(), 2u);
  EXPECT_EQ(files.requests[0].title, "Archive Prior Year(s) Data As...");
  EXPECT_EQ(files.requests[1].title, "Restore Tax Archive...");
  EXPECT_EQ(files.requests[0].startFolder, GetDataFolder());
  EXPECT_EQ(files.requests[1].startFolder, GetDataFolder());
  EXPECT_TRUE(fs::is_directory(GetDataFolder()));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "2");
}

// The form: the spans shown for the picked day and Tab down the rows.
TEST_F(ArchiveDialogTest, TheFormShowsTheSpansInItsTabOrder) {
  Dlg dialog;
  dialog.OnInitDialog();
  CArchiveDataForm form(dialog);
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Archive Prior Tax Year(s)");
  form.DatePicker()->setDate(QDate(2005, 7, 1));
  EXPECT_EQ(form.RetainFrom()->text().toStdString(), "07/01/2005");
  EXPECT_EQ(form.RetainTo()->text().toStdString(), "06/30/2006");
  EXPECT_EQ(form.RemoveFrom()->text().toStdString(), "07/01/2004");
  EXPECT_EQ(form.RemoveTo()->text().toStdString(), "06/30/2005");
  EXPECT_EQ(dialog.PickedDay(), Day(2005, 7, 1));
  std::vector<QWidget*> order{form.AccountList()};
  for (QWidget* w = form.AccountList()->nextInFocusChain(); w && w != form.AccountList() && order.size() < 4;
       w = w->nextInFocusChain())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && form.isAncestorOf(w) &&
        !w->inherits("QLineEdit"))
      order.push_back(w);
  EXPECT_EQ(order, (std::vector<QWidget*>{form.AccountList(), form.DatePicker(), form.ContinueButton(),
                                          form.CloseButton()}));
  form.CloseButton()->click();
  EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
}

// Continue shows the letter n, and Alt+N presses it: an account that is not
// reconciled stops the archive with its message.
TEST_F(ArchiveDialogTest, AltNPressesContinue) {
  Trade(TransActionSale, 100, 12, "2008-06-01 10:00:00");
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  dialog.SetFileDialogs(&files);
  dialog.OnInitDialog();
  CArchiveDataForm form(dialog);
  EXPECT_EQ(form.ContinueButton()->text().toStdString(), "Co&ntinue");
  form.show();
  form.activateWindow();
  ASSERT_TRUE(qmtest::WaitUntil([&form] { return QApplication::activeWindow() == &form; }));
  form.AccountList()->setFocus();
  qmtest::PressMnemonic(form.AccountList(), Qt::Key_N);
  EXPECT_TRUE(dialog.HasEnded());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, Dlg::kNotReconciledMessage);
  EXPECT_TRUE(files.requests.empty());
}

}  // namespace
