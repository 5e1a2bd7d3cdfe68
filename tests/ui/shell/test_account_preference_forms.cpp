// The preferences sheet's Tax Reports, Risk Profile and Associated File Types
// pages as the user meets them in the frame (the Accounts screen's report
// preferences command, Edit > Risk Profile(s)), typed into and clicked, and
// the question "Associate <extension> Files" shown through its form. The
// file types live in folders of the test; the program's running settings
// are the real ones, written to the settings file only where they must be.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "import/FileAssociation.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSession.h"
#include "platform/SettingsStore.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/preferences/HPropFileAssociationPage.h"
#include "screens/preferences/HPropRiskProfilePage.h"
#include "screens/preferences/PreferenceFollowUp.h"
#include "tests/support/ScopedXdg.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/controls/GInPlaceEditors.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/AccountPreferenceForms.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CPropDlg.h"
#include "ui/shell/frame/FileAssociationSetup.h"
#include "ui/shell/frame/PreferencesMenu.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// The id lookup is cast to the wanted widget class with qobject_cast, so a control of another
// class comes back as null, the same as a control that was not found.
template <class W>
W* Control(QWidget* form, int id) {
  return qobject_cast<W*>(FindDialogControl(form, id));
}

// A tab whose widget is not a GPropertyPage gives an empty title, so a comparison with a page name
// then fails instead of crashing.
QString CurrentTitle(CPropDlg& sheet) {
  auto* page = dynamic_cast<GPropertyPage*>(sheet.Tabs()->currentWidget());
  return page ? page->Title() : QString();
}

// Copies the texts recorded since the last Clear(). SetUp clears at its end, so a test sees just
// the messages of its own actions.
std::vector<std::string> MessageTexts() {
  std::vector<std::string> texts;
  for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// Reads the store directly and not through AppSettings. The tests compare the two to tell a
// setting changed in the running program from one written to the file. A missing key reads as an
// empty string.
std::string IniSetting() {
  return platform::SettingsStore::Instance().GetString(g_strSettingsSection, g_strSettingAskFileAssociation, "");
}

// Stands in for the real follow-up and keeps the order of the calls. The acquired date and
// research calls are swallowed without a record, so a comparison of the list says nothing about
// them.
class Recording : public IPreferenceFollowUp {
 public:
  void ApplyAcquiredDateColumn() override {}
  void NavigateResearchHome() override {}
  void ApplyAllCorporateActions() override { calls.push_back("ApplyAll"); }
  void ReloadAndRegroup() override { calls.push_back("Regroup"); }
  void NotifyAllPages() override { calls.push_back("Notify"); }
  void UpdateReportPreferences() override { calls.push_back("ReportPrefs"); }
  void SyncFromCriteria(int viewId) override { calls.push_back("Sync" + std::to_string(viewId)); }
  std::vector<std::string> calls;
};

// Builds a client with two accounts, a running engine, settings and a main frame for each test.
// Everything the setup puts into program-wide state is put back in TearDown, because later tests
// in the same process share it.
class AccountPreferenceForms : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // The session outlives a single test, so one left from before is dropped ahead of the new rows
    // and the engine start.
    HSession::Destroy();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Zeta"));
    // Amounts and percentages are stored times 1,000,000: 25000000000 is $25,000 and 2000000 is 2
    // percent. The Risk Profile test relies on these figures.
    ASSERT_TRUE(Exec("update accts_table set acct_start_cash = 25000000000, acct_risk_per_pos = 2000000, "
                     "acct_start_margin = 5000000 where acct_id = 1"));
    // Writes 22 rows for account 1, eleven security types for each of two investor types. Types 0
    // to 7 get the investor type's own number as method, types 8 to 10 get method 2 for both.
    for (int sec = 0; sec <= 10; ++sec)
      for (int investor : {0, 1})
        ASSERT_TRUE(Exec("insert into acct_rpt_pref_table (acct_id, invest_type, sec_type, acct_report_mthd) "
                         "values (1, " +
                         std::to_string(investor) + ", " + std::to_string(sec) + ", " +
                         std::to_string(sec >= 8 ? 2 : investor) + ")"));
    ASSERT_TRUE(StartEngine("default"));
    // Loaded after the inserts above, so the table object holds the rows just written.
    ASSERT_TRUE(AcctRptPrefTable::Instance()->Load());
    Choose("1", "Main");
    // The key has to be gone before Load(), or a value left in the store would replace the default
    // that the file type tests start from.
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
    settings.Load();
    fileassociationsetup::Install(&settings);
    SetFileAssociation(&desktop);
    frame = std::make_unique<CMainFrame>(&settings);
    qmtest::Messages().Clear();
  }
  // The observer goes first because it holds references to locals of a test body that has already
  // returned. The frame goes before the association and the hooks are taken away, while what it
  // was built on still stands.
  void TearDown() override {
    prefsmenu::SetSheetObserver(nullptr);
    frame.reset();
    SetFileAssociation(nullptr);
    fileassociationsetup::Remove();
    // The question test registers a host that lives on its own stack and is destroyed by now, so
    // the pointer must not stay registered.
    SetWizardPageHost(nullptr);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
    Choose("-1", "All");
    SetRefreshHooks(nullptr, nullptr);
    StopEngine();
    HSession::Destroy();
  }
  // Changes just the account in a copy of the criteria and hands the whole copy back, so the other
  // choices survive. TearDown uses it with -1 and All to return to no particular account.
  static void Choose(const std::string& id, const std::string& name) {
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_AccountId = id;
    criteria.m_AccountName = name;
    GetQuillmarkApp()->SetCriteria(criteria);
  }
  // Reads the rows from the database and not from the loaded table object, keyed by investor type,
  // then security type, with the report method as value. An investor type without rows has no key,
  // which makes the size of the map worth checking.
  static std::map<int, std::map<int, int>> Stored(int acct) {
    std::map<int, std::map<int, int>> out;
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        "select invest_type, sec_type, acct_report_mthd from acct_rpt_pref_table where acct_id = " +
            std::to_string(acct),
        rows, false, false, false));
    for (const HRow& row : rows) out[std::stoi(row[0])][std::stoi(row[1])] = std::stoi(row[2]);
    return out;
  }
  // Members are built in this order and destroyed in reverse. The folders are therefore redirected
  // before the settings and desktop objects exist, and the frame, which keeps a pointer to the
  // settings, is destroyed ahead of them.
  qmtest::ScopedXdg xdg;
  AppSettings settings;
  DesktopFileAssociation desktop;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(AccountPreferenceForms, TheCommandsOpenTheSheetOnTheirPages) {
  struct Case {
    int command;
    const char* title;
  };
  for (const Case& c : {Case{32825, "Tax Reports"}, Case{32820, "Risk Profile"}}) {
    // Fresh in each round, so a command that opens no sheet leaves it empty and fails the title
    // check below.
    std::string opened;
    prefsmenu::SetSheetObserver([&opened](CPropDlg& sheet) {
      opened = CurrentTitle(sheet).toStdString();
      sheet.reject();
    });
    EXPECT_TRUE(frame->UpdateCommand(c.command).enabled) << c.command;
    EXPECT_TRUE(frame->RouteCommand(c.command)) << c.command;
    EXPECT_EQ(opened, c.title);
  }
  CPropDlg sheet(*HSession::Instance()->GetPreferences(), nullptr, CPropDlg::kPageFileTypes, CMainFrame::kAccounts);
  sheet.show();
  EXPECT_EQ(CurrentTitle(sheet).toStdString(), "Associated File Types");
}

TEST_F(AccountPreferenceForms, TaxReportsShowsTheAccountAndAnInPlaceChoiceIsStoredOnOk) {
  Recording followUp;
  std::vector<std::string> shown;
  // The observer works on the sheet while ShowPreferences is still running. It gathers what it
  // sees in a list, which is compared once the sheet has closed.
  prefsmenu::SetSheetObserver([&shown](CPropDlg& sheet) {
    CPropReportsPage* page = sheet.ReportsPage();
    shown.push_back(Control<QComboBox>(page, 1464)->currentText().toStdString());
    shown.push_back(Control<QComboBox>(page, 1295)->currentText().toStdString());
    GEditListCtrl* list = page->MethodList();
    shown.push_back(std::to_string(list->rowCount()));
    shown.push_back(list->CellText(0, 0) + "=" + list->CellText(0, 1));
    shown.push_back(list->CellText(9, 0) + "=" + list->CellText(9, 1));
    shown.push_back(sheet.m_ToolTips.GetToolTip(1295));
    // Stock to Form 4797 with the in-place choice (its end follows the focus,
    // which the offscreen platform moves in an active window only).
    sheet.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet, qmtest::kStateGuardMs));
    list->EditCell(0, 1);
    auto* combo = dynamic_cast<GInPlaceCombo*>(list->ActiveEditor());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(combo->findText("Form 4797"));
    // Return ends the in-place edit, so the cell read next shows the committed choice and not the
    // open editor.
    QTest::keyClick(combo, Qt::Key_Return);
    shown.push_back(list->CellText(0, 1));
    sheet.accept();
  });
  // Row 0 starts as Schedule D from method 0, and row 9 shows Form 6781 because the setup stored
  // method 2 for types 8 and up.
  prefsmenu::ShowPreferences(*frame, CPropDlg::kPageTaxReports, &followUp);
  EXPECT_EQ(shown, (std::vector<std::string>{"Main", "Investor", "11", "Stock=Schedule D",
                                             "Future (Non-Stock)=Form 6781 (sec. 1256)",
                                             "Select the type of Investor.", "Form 4797"}));
  // Only the investor type shown is kept; the Reports screen rebuilds.
  const auto stored = Stored(1);
  ASSERT_EQ(stored.size(), 1u);
  // Stock moved from method 0 to 1, while the next security type still has its 0, so the edit did
  // not spill into its neighbour.
  EXPECT_EQ(stored.at(0).at(0), 1);
  EXPECT_EQ(stored.at(0).at(1), 0);
  EXPECT_EQ(followUp.calls, (std::vector<std::string>{"ReportPrefs", "Notify"}));
}

TEST_F(AccountPreferenceForms, RiskProfileFiltersKeysAndARefusalKeepsTheFieldFocused) {
  CPropDlg sheet(*HSession::Instance()->GetPreferences(), nullptr, CPropDlg::kPageRiskProfile, CMainFrame::kAccounts);
  sheet.show();
  CPropRiskProfile* page = sheet.RiskPage();
  auto* cash = Control<QLineEdit>(page, HPropRiskProfilePage::kStartCash);
  auto* percent = Control<QLineEdit>(page, HPropRiskProfilePage::kMaxPercent);
  auto* stop = Control<QLineEdit>(page, HPropRiskProfilePage::kStopLoss);
  auto* rp = Control<QLineEdit>(page, HPropRiskProfilePage::kRiskPerPosition);
  ASSERT_TRUE(cash && percent && stop && rp);
  EXPECT_EQ(Control<QComboBox>(page, 1452)->currentText().toStdString(), "Main");
  EXPECT_EQ(cash->text().toStdString(), "$25,000");
  // Risk per position is worked out, not typed: 2 percent of $25,000 is $500. That is why the
  // field is read-only.
  EXPECT_EQ(rp->text().toStdString(), "$500");
  EXPECT_TRUE(rp->isReadOnly());

  // Typed: "," "-" and letters never reach Starting Cash; the stop loss takes
  // anything.
  cash->clear();
  QTest::keyClicks(cash, "1,5-0a0");
  EXPECT_EQ(cash->text().toStdString(), "1500");
  // Ctrl+A selects the field's text, so what is typed next replaces it.
  for (QLineEdit* edit : {cash, percent}) {
    const QString before = edit->text();
    edit->setText(edit == cash ? "$25,000" : "2,150%");
    // Leaves the cursor at the end with nothing selected, so the selection checked below can come
    // from Ctrl+A alone.
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), edit->text());
    QTest::keyClicks(edit, "3");
    EXPECT_EQ(edit->text().toStdString(), "3");
    edit->setText(before);
    // setText does not emit textEdited in Qt, so the signal is sent by hand to make the page take
    // the restored text as the user's.
    emit edit->textEdited(before);
  }
  cash->setText("1500");
  stop->clear();
  QTest::keyClicks(stop, "1,5x");
  EXPECT_EQ(stop->text().toStdString(), "1,5x");
  // Replaces the text that is no number, so that the later refusal is about Starting Cash. This 3
  // is also what the last check finds stored as 3000000.
  stop->setText("3");
  emit stop->textEdited("3");
  // Pasted, they reach the check.
  QApplication::clipboard()->setText("-20");
  cash->selectAll();
  cash->paste();
  ASSERT_EQ(cash->text().toStdString(), "-20");
  // OK is refused: the sheet stays open on the same page, gives one message, and selects the whole
  // offending text so that typing replaces it. The database still has the old amount.
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(CurrentTitle(sheet).toStdString(), "Risk Profile");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{HPropRiskProfilePage::kStartCashInvalid});
  EXPECT_EQ(sheet.focusWidget(), cash);
  EXPECT_EQ(cash->selectedText(), cash->text());
  EXPECT_EQ(ScalarOf("select concat(acct_start_cash, '/') from accts_table where acct_id = 1"), "25000000000/");

  // Left, a text is written again as money.
  cash->selectAll();
  QTest::keyClicks(cash, "40000");
  percent->setFocus();
  // A window that is not active gets no focus events, so moving the focus may not be enough. The
  // event is sent directly to trigger the rewriting as money.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(cash, &out);
  EXPECT_EQ(cash->text().toStdString(), "$40,000");
  // The derived field follows the new cash: 2 percent of $40,000 is $800.
  EXPECT_EQ(rp->text().toStdString(), "$800");
  sheet.accept();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(ScalarOf("select concat(acct_start_cash, '/', acct_start_margin) from accts_table where acct_id = 1"),
            "40000000000/3000000");
}

TEST_F(AccountPreferenceForms, FileTypesSpaceTicksACellAndApplyingStoresTheStates) {
  CPropDlg sheet(*HSession::Instance()->GetPreferences(), nullptr, CPropDlg::kPageFileTypes, CMainFrame::kAccounts);
  sheet.show();
  GXListCtrl* list = sheet.FileTypesPage()->List();
  // Each row is one extension, with Import, Test and Ignore in columns 1 to 3. At the start .qif
  // in row 3 is on Test and .ofx in row 5 is on Import.
  ASSERT_EQ(list->GetItemCount(), 6);
  EXPECT_EQ(list->GetItemTextTrimmed(3, 0), ".qif");
  EXPECT_EQ(list->GetCellCheck(3, 2), 1);
  EXPECT_EQ(list->GetCellCheck(5, 1), 1);
  EXPECT_EQ(sheet.m_ToolTips.GetToolTip(1905), "Select to Import/Test/Ignore the file extensions.");
  // Space on ".ofx"'s Ignore cell.
  list->setCurrentIndex(list->model()->index(5, 3));
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(list->GetCellCheck(5, 3), 1);
  EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
  sheet.ApplyButton()->click();
  EXPECT_TRUE(MessageTexts().empty());
  // Each row has two bits, at twice its row number: 0 is Import, 1 is Test, 2 is Ignore. Row 5
  // starts at bit 10, so Ignore adds 2 << 10. Row 3 starts at bit 6, where 0x140 already holds the
  // 1 for Test.
  const int expected = 0x3F00140 | (2 << 10);
  EXPECT_EQ(IniSetting(), std::to_string(expected));
  EXPECT_EQ(settings.GetInt(g_strSettingAskFileAssociation), expected);
  EXPECT_TRUE(desktop.IsFileTypeAssociatedWithProgram(".qmqif"));
  EXPECT_FALSE(desktop.IsFileTypeAssociatedWithProgram(".ofx"));

  // The desktop's list cannot be written: told, the list is the stored
  // setting again, the sheet stays open and the setting file keeps its value.
  std::filesystem::create_directories(xdg.config + "/mimeapps.list.new");
  std::filesystem::permissions(xdg.config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  list->setCurrentIndex(list->model()->index(5, 1));
  QTest::keyClick(list, Qt::Key_Space);
  // The three cells of a row exclude each other, so ticking Import takes the tick off Ignore.
  EXPECT_EQ(list->GetCellCheck(5, 3), 0);
  sheet.accept();
  // Given back before the checks, because a failing ASSERT leaves the test at once and the folder
  // would stay unwritable for the cleanup.
  std::filesystem::permissions(xdg.config, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
  EXPECT_TRUE(sheet.isVisible());
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(MessageTexts()[0], std::string("The file type .ofx could not be associated with Quillmark on this "
                                           "desktop.\n\n") +
                                   kFileAssociationFailed + "\n\nNothing was changed.");
  EXPECT_EQ(list->GetCellCheck(5, 3), 1);
  EXPECT_EQ(list->GetCellCheck(5, 1), 0);
  EXPECT_EQ(IniSetting(), std::to_string(expected));
  sheet.reject();
}

TEST_F(AccountPreferenceForms, TheQuestionAnswersYesWithEnterAndNoWithEscape) {
  // With this host registered, DoModal shows a real form that can take key presses.
  qmui::QtPageHost host(frame.get());
  SetWizardPageHost(&host);
  struct Case {
    const char* asked;
    int key;
    int answer;
    int state;  // of ".qif" afterwards
  };
  // The first case asks in capitals while the state is read for .qif, so the answer must be filed
  // without regard to case. The title keeps the spelling that was asked.
  for (const Case& c : {Case{".QIF", Qt::Key_Return, kAnswerOk, FileAssociation::kImport},
                        Case{".qif", Qt::Key_Escape, kAnswerCancel, FileAssociation::kIgnore}}) {
    SCOPED_TRACE(c.asked);
    // Puts .qif back on Test before each case. Enter then has to move it to Import and Escape to
    // Ignore, so neither answer can pass by leaving things as they were.
    settings.SetInt(g_strSettingAskFileAssociation, 0x3F00140);
    std::string title;
    bool checked = false;
    // DoModal does not return until the form closes, so the key has to come from a timer running
    // in the form's own event loop.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      QWidget* form = QApplication::activeModalWidget();
      // Waits until the form is visible. Once the title has been read, later ticks do nothing, so
      // the key is sent a single time.
      if (!form || !form->isVisible() || !title.empty()) return;
      title = form->windowTitle().toStdString();
      auto* box = qobject_cast<QAbstractButton*>(FindDialogControl(form, CFileAssociationPromptDlg::kIdDontAsk));
      checked = box && box->isChecked();
      QTest::keyClick(form->focusWidget() ? form->focusWidget() : form, static_cast<Qt::Key>(c.key));
    });
    poll.start();
    CFileAssociationPromptDlg question(c.asked);
    EXPECT_EQ(question.DoModal(), c.answer);
    poll.stop();
    EXPECT_EQ(title, std::string("Associate ") + c.asked + " Files");
    EXPECT_TRUE(checked);
    // The running settings hold the answer; the settings file gets it at exit.
    EXPECT_EQ(desktop.GetState(".qif"), c.state);
    EXPECT_EQ(IniSetting(), "");
  }
}

}  // namespace
