// The preferences sheet, "Quillmark Properties...", over the client's stored
// preferences: its pages shown and applied, its start pages, Apply then
// Cancel, a refused write, and the frame's Tools > Preferences... with what
// follows the sheet (recorded).
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/preferences/HPropColumnOrderPage.h"
#include "screens/preferences/HPropDuplicatePage.h"
#include "screens/preferences/HPropUrlPage.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "ui/controls/DialogIds.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CPropDlg.h"
#include "ui/shell/frame/PreferencePageForms.h"
#include "ui/shell/frame/PreferencesMenu.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// Reads the row straight from the database, for client 1, and not the preferences held in memory.
// That tells a value really written from one merely changed in the session.
std::string Stored(int key) {
  return ScalarOf("select pref_value from client_pref_table where client_id = 1 and pref_id = " + std::to_string(key));
}

// Gives null both when the form has no control with that id and when the control is of another
// class, so W must match the widget the page really uses.
template <class W>
W* Control(QWidget* form, int id) {
  return qobject_cast<W*>(FindDialogControl(form, id));
}

// Writes down each call in the order it comes. The view id becomes part of the entry, so
// SyncFromCriteria(127) is recorded as "Sync127" and a changed order of views would fail the
// comparison.
class RecordingFollowUp : public IPreferenceFollowUp {
 public:
  void ApplyAcquiredDateColumn() override { calls.push_back("AcquiredColumn"); }
  void NavigateResearchHome() override { calls.push_back("ResearchHome"); }
  void ApplyAllCorporateActions() override { calls.push_back("ApplyAll"); }
  void ReloadAndRegroup() override { calls.push_back("Regroup"); }
  void NotifyAllPages() override { calls.push_back("Notify"); }
  void UpdateReportPreferences() override { calls.push_back("ReportPrefs"); }
  void SyncFromCriteria(int viewId) override { calls.push_back("Sync" + std::to_string(viewId)); }
  std::vector<std::string> calls;
};

// Gives each test a fresh session for the "default" client and an empty message list. Sheets are
// built on Prefs(), the session's own object, so what a page applies can be checked both there
// and, through Stored, in the database.
class PreferencesSheetTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // A session of an earlier test would save its preferences into this one.
    HSession::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
  }
  // The observer, the finder and the refresh hooks outlive a test, and some of them capture its
  // locals by reference, so they have to be reset before the next test runs. The trigger is made
  // by just one test, hence "if exists".
  void TearDown() override {
    prefsmenu::SetSheetObserver(nullptr);
    DuplicateFinder() = nullptr;
    Exec("drop trigger if exists qm_test_refuse_pref");
    SetRefreshHooks(nullptr, nullptr);
    HSession::Destroy();
  }
  static CClientPreferences& Prefs() { return *HSession::Instance()->GetPreferences(); }
  // The statement is an update, so the preference must already have a row. Loading afterwards
  // brings the session in line; without it a sheet would still show the old value.
  static void StoreAndReload(int key, const std::string& value) {
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = '" + value + "' where client_id = 1 and pref_id = " +
                     std::to_string(key)));
    ASSERT_TRUE(Prefs().Load("1"));
  }
  // Gives an empty title when the current tab is not a property page.
  static QString CurrentTitle(CPropDlg& sheet) {
    auto* page = dynamic_cast<GPropertyPage*>(sheet.Tabs()->currentWidget());
    return page ? page->Title() : QString();
  }
  // More than a convenience: a page counts as shown once its tab has been current, and only shown
  // pages write their values when the sheet is applied.
  static void ShowTab(CPropDlg& sheet, GPropertyPage* page) { sheet.Tabs()->setCurrentWidget(page); }
};

// A start number is the page's position in the tab order checked further down: 4 opens "Column
// Controls", the fifth tab. Moving a tab therefore changes what the callers' numbers open.
TEST_F(PreferencesSheetTest, TheSheetOpensOnThePageItsStartNumberNames) {
  struct Case {
    int start;
    const char* title;
  } cases[] = {{0, "URLs"},        {1, "Wash Sales"},   {4, "Column Controls"},        {5, "Duplicates"},
               {6, "Tax Reports"}, {7, "Risk Profile"}, {8, "Associated File Types"}, {9, "Options"}};
  for (const Case& c : cases) {
    CPropDlg sheet(Prefs(), nullptr, c.start, CMainFrame::kTransactions);
    sheet.show();
    EXPECT_EQ(CurrentTitle(sheet).toStdString(), c.title) << c.start;
    EXPECT_EQ(sheet.windowTitle().toStdString(), "Quillmark Properties...");
  }
  CPropDlg sheet(Prefs(), nullptr, 0, CMainFrame::kTransactions);
  std::vector<std::string> titles;
  for (int i = 0; i < sheet.Tabs()->count(); ++i) titles.push_back(sheet.Tabs()->tabText(i).toStdString());
  EXPECT_EQ(titles, (std::vector<std::string>{"URLs", "Wash Sales", "Date Preferences", "Decimal Precision",
                                              "Column Controls", "Duplicates", "Tax Reports", "Risk Profile",
                                              "Associated File Types", "Options"}));
  // The sheet's buttons explain themselves.
  EXPECT_EQ(sheet.m_ToolTips.GetToolTip(GPropertySheet::kIdApply), "Click to Apply the Changes");
  EXPECT_EQ(sheet.m_ToolTips.GetToolTip(2), "Click to Close the property panel.");
}

TEST_F(PreferencesSheetTest, OnlyPagesShownApplyAndApplyThenCancelKeepsWhatWasApplied) {
  // The standard rounding would store 2, so starting from 4 makes an unwanted write by the
  // precision page visible.
  StoreAndReload(ClientPrefScreensPrecision, "4");
  {
    CPropDlg sheet(Prefs(), nullptr, 0, CMainFrame::kTransactions);
    sheet.show();
    auto* research = Control<QLineEdit>(sheet.UrlPage(), 1130);
    ASSERT_NE(research, nullptr);
    research->selectAll();
    // Key events are sent instead of setting the text, so the page sees an edit as a user would
    // make it and enables Apply. The selectAll before it makes the typing replace the old address.
    QTest::keyClicks(research, "http://r.example/%s");
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.ApplyButton()->click();
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet.WasApplied());
    // Cancelling after Apply must not take the new address back; the Stored check after this block
    // shows that it stays.
    sheet.reject();
    EXPECT_FALSE(sheet.Flags().columnOrderChanged);
  }
  EXPECT_EQ(Stored(ClientPrefURLTransResearch), "http://r.example/%s");
  // The precision page was never shown: its standard rounding did not write 2.
  EXPECT_EQ(Stored(ClientPrefScreensPrecision), "4");
  {
    CPropDlg sheet(Prefs(), nullptr, 0, CMainFrame::kGroups);
    sheet.show();
    ShowTab(sheet, sheet.PrecisionPage());
    ShowTab(sheet, sheet.ColumnPage());
    // The sheet's last argument decides which screen's columns the page offers first: kGroups here
    // gives "Groups".
    EXPECT_EQ(Control<QComboBox>(sheet.ColumnPage(), 1365)->currentText().toStdString(), "Groups");
    sheet.accept();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // Nothing was changed on the column page. Having shown it is enough for OK to raise this flag.
    EXPECT_TRUE(sheet.Flags().columnOrderChanged);
  }
  // This time the precision page was shown, so its standard rounding replaced the 4 with 2.
  EXPECT_EQ(Stored(ClientPrefScreensPrecision), "2");
}

TEST_F(PreferencesSheetTest, ARefusedWriteKeepsTheSheetOpenOnItsPage) {
  // Refuses a single kind of write: pref_id 3 being set to 'true'. The signal makes that update
  // fail, while other preferences, and 'false' for the same one, still go through. That is why
  // switching the option off lets the sheet close.
  ASSERT_TRUE(Exec("create trigger qm_test_refuse_pref before update on client_pref_table for each row begin "
                   "if new.pref_id = 3 and new.pref_value = 'true' then signal sqlstate '45000' "
                   "set message_text = 'refused'; end if; end"));
  CPropDlg sheet(Prefs(), nullptr, 1, CMainFrame::kTransactions);
  sheet.show();
  // Leaves the Wash Sales page before OK, so that finding it current afterwards shows that the
  // sheet went back to the page that failed.
  ShowTab(sheet, sheet.OptionsPage());
  Control<QRadioButton>(sheet.WashPage(), 1137)->click();
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_EQ(CurrentTitle(sheet).toStdString(), "Wash Sales");
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, HPreferencePage::kSaveFailedMessage);
  // The refused value may stay neither in memory nor in the table; otherwise the session would act
  // on a setting that was not stored.
  EXPECT_EQ(Prefs().GetString(ClientPrefWashSale), "false");
  EXPECT_EQ(Stored(ClientPrefWashSale), "false");
  // Off again: the sheet closes.
  Control<QRadioButton>(sheet.WashPage(), 1136)->click();
  sheet.accept();
  EXPECT_FALSE(sheet.isVisible());
}

TEST_F(PreferencesSheetTest, PagesFollowTheirControls) {
  // With this stored page the form starts on the first choice with an empty user field, which
  // gives the typing below something to change.
  StoreAndReload(ClientPrefURLResearchPage, "res://program/left.htm");
  CPropDlg sheet(Prefs(), nullptr, 0, CMainFrame::kTransactions);
  sheet.show();
  // URLs: typing a page selects "User Defined Links:".
  auto* userPage = Control<QLineEdit>(sheet.UrlPage(), 1135);
  EXPECT_TRUE(Control<QRadioButton>(sheet.UrlPage(), 1132)->isChecked());
  EXPECT_EQ(userPage->text(), "");
  QTest::keyClicks(userPage, "/srv/pages/Mine.htm");
  EXPECT_TRUE(Control<QRadioButton>(sheet.UrlPage(), 1133)->isChecked());
  // Undoes the typed page: the first choice is checked again, the button 1084 goes grey and the
  // field is emptied. After OK the stored research page is therefore the default and not the typed
  // path.
  Control<QPushButton>(sheet.UrlPage(), 1138)->click();
  EXPECT_TRUE(Control<QRadioButton>(sheet.UrlPage(), 1132)->isChecked());
  EXPECT_FALSE(Control<QPushButton>(sheet.UrlPage(), 1084)->isEnabled());
  EXPECT_EQ(userPage->text(), "");

  // Wash Sales: the hidden controls follow, never shown.
  ShowTab(sheet, sheet.WashPage());
  QWidget* picker = FindDialogControl(sheet.WashPage(), 1325);
  ASSERT_NE(picker, nullptr);
  // The page is the current tab at this point, so the picker is invisible because it is hidden
  // itself, not because its page is. Its enabled state still follows the radio button.
  EXPECT_FALSE(picker->isVisible());
  EXPECT_FALSE(picker->isEnabled());
  Control<QRadioButton>(sheet.WashPage(), 1137)->click();
  EXPECT_TRUE(picker->isEnabled());

  // Date Preferences: the explanation and the stored choice.
  ShowTab(sheet, sheet.DatePage());
  EXPECT_EQ(Control<QComboBox>(sheet.DatePage(), 1648)->currentText().toStdString(), "Open/Close");
  EXPECT_TRUE(Control<QLabel>(sheet.DatePage(), 1071)->text().startsWith("This setting determines"));

  // Decimal Precision: Custom enables the sliders; the labels follow them.
  ShowTab(sheet, sheet.PrecisionPage());
  auto* screens = Control<QSlider>(sheet.PrecisionPage(), 1321);
  EXPECT_FALSE(screens->isEnabled());
  Control<QRadioButton>(sheet.PrecisionPage(), 1518)->click();
  EXPECT_TRUE(screens->isEnabled());
  // Both labels follow the slider: at 3 the text speaks of 3 digits and the example shows three of
  // them, 0.556.
  screens->setValue(3);
  EXPECT_EQ(Control<QLabel>(sheet.PrecisionPage(), 1341)->text().toStdString(),
            "Display 3 digits after the decimal point.");
  EXPECT_EQ(Control<QLabel>(sheet.PrecisionPage(), 1342)->text().toStdString(), "Example: 0.556");

  // Column Controls: the same column twice goes back to Symbol and Date.
  ShowTab(sheet, sheet.ColumnPage());
  auto* first = Control<QComboBox>(sheet.ColumnPage(), 1361);
  auto* second = Control<QComboBox>(sheet.ColumnPage(), 1363);
  const int date = first->findText("Date");
  first->setCurrentIndex(date);
  // QComboBox sends activated only when a user picks an item, not on setCurrentIndex, so the test
  // sends it by hand. "Date" then stands in both boxes, which brings one message and the return to
  // Symbol and Date.
  emit first->activated(date);
  EXPECT_EQ(first->currentText().toStdString(), "Symbol");
  EXPECT_EQ(second->currentText().toStdString(), "Date");
  EXPECT_EQ(qmtest::Messages().Messages().size(), 1u);

  // Duplicates without the finder: neither Hide nor Update.
  ShowTab(sheet, sheet.DuplicatePage());
  // No finder is set in this test, and TearDown resets it to null after each one, so neither
  // control may be used.
  EXPECT_FALSE(FindDialogControl(sheet.DuplicatePage(), 1375)->isEnabled());
  EXPECT_FALSE(FindDialogControl(sheet.DuplicatePage(), 1546)->isEnabled());

  // OK writes the pages visited above in one go: 3 digits with custom precision on, wash sales on,
  // and the default research page.
  sheet.accept();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(Stored(ClientPrefScreensPrecision), "3");
  EXPECT_EQ(Stored(ClientPrefPrecisionType), "true");
  EXPECT_EQ(Stored(ClientPrefWashSale), "true");
  EXPECT_EQ(Stored(ClientPrefURLResearchPage), Prefs().GetDefault(ClientPrefURLResearchPage));
}

TEST_F(PreferencesSheetTest, HideWithNothingFoundChecksShowAgain) {
  int runs = 0;
  // Stands in for the search and reports through found that there are no duplicates. The counter
  // shows that one Apply runs it once.
  DuplicateFinder() = [&runs](bool& found) {
    ++runs;
    found = false;
    return 1;
  };
  // Start number 5 opens Duplicates directly, so the page counts as shown and takes part in the
  // Apply.
  CPropDlg sheet(Prefs(), nullptr, 5, CMainFrame::kTransactions);
  sheet.show();
  auto* hide = Control<QRadioButton>(sheet.DuplicatePage(), 1375);
  ASSERT_TRUE(hide->isEnabled());
  hide->click();
  sheet.ApplyButton()->click();
  EXPECT_EQ(runs, 1);
  // Having found nothing to hide, the page goes back to Show and stores that choice, so the form
  // and the table agree.
  EXPECT_TRUE(Control<QRadioButton>(sheet.DuplicatePage(), 1374)->isChecked());
  EXPECT_EQ(Stored(ClientPrefShowDupTrans), "true");
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, HPropDuplicatePage::kNothingToHideMessage);
}

// The frame's command: Tools > Preferences... opens the sheet on URLs; what
// follows it runs after OK and after Apply then Cancel, not after Cancel.
class PreferencesCommandTest : public PreferencesSheetTest {
 protected:
  void SetUp() override {
    PreferencesSheetTest::SetUp();
    // The lot matcher the follow-up compares with.
    ASSERT_TRUE(StartEngine("default"));
    frame = std::make_unique<CMainFrame>(&settings);
  }
  // Undoes SetUp backwards: the frame goes first, then the engine, and the base class destroys the
  // session last.
  void TearDown() override {
    frame.reset();
    StopEngine();
    PreferencesSheetTest::TearDown();
  }
  // Declared before the frame, which is given its address, so that the settings are destroyed
  // after it.
  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(PreferencesCommandTest, ViewPropertiesOpensTheSheetOnUrls) {
  QMenu* view = nullptr;
  for (QMenu* menu : frame->Popups())
    if (menu->objectName() == "ViewMenu") view = menu;
  ASSERT_NE(view, nullptr);
  // Checked before the first action is taken, as indexing an empty list is not allowed.
  ASSERT_FALSE(view->actions().isEmpty());
  EXPECT_EQ(view->actions()[0]->text().toStdString(), "Pr&operties");
  EXPECT_TRUE(frame->UpdateCommand(CMainFrame::kCmdPreferences).enabled);
  std::string opened;
  // The observer has to close the sheet itself: RouteCommand comes back only after the sheet is
  // closed, and no user is there to do it.
  prefsmenu::SetSheetObserver([&opened](CPropDlg& sheet) {
    opened = CurrentTitle(sheet).toStdString();
    sheet.reject();
  });
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  EXPECT_TRUE(frame->RouteCommand(CMainFrame::kCmdPreferences));
  EXPECT_EQ(opened, "URLs");
  // Cancelled: nothing follows.
  EXPECT_EQ(refreshes, 0);
}

// AcquiredColumn, ResearchHome and Notify follow any OK or Apply, even with nothing changed. A
// changed wash sale setting adds ApplyAll and Regroup, and a shown column page adds one Sync for
// each of three views. The order of the cases matters: the third leaves wash sales on, so the
// fourth sees no change there and expects no regrouping.
TEST_F(PreferencesCommandTest, WhatFollowsTheSheetRunsAfterOkAndAfterApplyThenCancel) {
  struct Case {
    const char* what;
    std::function<void(CPropDlg&)> drive;
    std::vector<std::string> calls;
  } cases[] = {
      {"cancel", [](CPropDlg& s) { s.reject(); }, {}},
      {"ok", [](CPropDlg& s) { s.accept(); }, {"AcquiredColumn", "ResearchHome", "Notify"}},
      {"apply wash sales, then cancel",
       [](CPropDlg& s) {
         s.Tabs()->setCurrentWidget(s.WashPage());
         Control<QRadioButton>(s.WashPage(), 1137)->click();
         s.ApplyButton()->click();
         s.reject();
       },
       {"AcquiredColumn", "ResearchHome", "ApplyAll", "Regroup", "Notify"}},
      {"column page shown, ok",
       [](CPropDlg& s) {
         s.Tabs()->setCurrentWidget(s.ColumnPage());
         s.accept();
       },
       {"AcquiredColumn", "ResearchHome", "Sync127", "Sync130", "Sync129", "Notify"}},
  };
  for (const Case& c : cases) {
    prefsmenu::SetSheetObserver(c.drive);
    RecordingFollowUp followUp;
    // Builds the sheet, hands it to the observer and returns once it is closed, so the recorded
    // calls are complete when they are compared.
    prefsmenu::ShowPreferences(*frame, 0, &followUp);
    EXPECT_EQ(followUp.calls, c.calls) << c.what;
  }
  EXPECT_EQ(Stored(ClientPrefWashSale), "true");
}

TEST_F(PreferencesCommandTest, ApplyBringsTheProgramInLineWhileTheSheetStaysOpen) {
  // Shared by all the cases and emptied at the start of each. The cases also share the stored
  // preferences: the first leaves wash sales on, so the second must switch them off and then on
  // again for both of its Applies to count as a change.
  RecordingFollowUp followUp;
  struct Case {
    const char* what;
    std::function<void(CPropDlg&)> drive;
    std::vector<std::string> atApply;  // carried over while the sheet is open
    std::vector<std::string> calls;    // all, once the sheet closed
  } cases[] = {
      {"apply wash sales, then ok",
       [](CPropDlg& s) {
         s.Tabs()->setCurrentWidget(s.WashPage());
         Control<QRadioButton>(s.WashPage(), 1137)->click();
         s.ApplyButton()->click();
         s.accept();
       },
       {"AcquiredColumn", "ResearchHome", "ApplyAll", "Regroup", "Notify"},
       // OK after it compares with what Apply left: nothing to regroup again.
       {"AcquiredColumn", "ResearchHome", "ApplyAll", "Regroup", "Notify", "AcquiredColumn", "ResearchHome",
        "Notify"}},
      {"apply twice, then cancel",
       [](CPropDlg& s) {
         s.Tabs()->setCurrentWidget(s.WashPage());
         Control<QRadioButton>(s.WashPage(), 1136)->click();
         s.ApplyButton()->click();
         Control<QRadioButton>(s.WashPage(), 1137)->click();
         s.ApplyButton()->click();
         s.reject();
       },
       {"AcquiredColumn", "ResearchHome", "ApplyAll", "Regroup", "Notify"},
       {"AcquiredColumn", "ResearchHome", "ApplyAll", "Regroup", "Notify", "AcquiredColumn", "ResearchHome",
        "ApplyAll", "Regroup", "Notify"}},
      {"column page applied: its lists read once",
       [](CPropDlg& s) {
         s.Tabs()->setCurrentWidget(s.ColumnPage());
         // The page was only shown, not edited. Marking it as modified enables Apply, since
         // click() does nothing on a disabled button.
         s.ColumnPage()->SetModified(true);
         s.ApplyButton()->click();
         s.reject();
       },
       {"AcquiredColumn", "ResearchHome", "Sync127", "Sync130", "Sync129", "Notify"},
       {"AcquiredColumn", "ResearchHome", "Sync127", "Sync130", "Sync129", "Notify"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    followUp.calls.clear();
    std::vector<std::string> atApply;
    bool open = false;
    prefsmenu::SetSheetObserver([&](CPropDlg& sheet) {
      // The first Apply's follow-up, seen before the sheet goes on.
      bool first = true;
      // Qt calls slots in the order they were connected, so this one runs after those the sheet
      // already put on the button. The copy of first lives in the lambda, which is why it is
      // mutable: a second Apply finds it false and leaves the first snapshot alone.
      QObject::connect(sheet.ApplyButton(), &QPushButton::clicked, &sheet, [&, first]() mutable {
        if (!first) return;
        first = false;
        atApply = followUp.calls;
        open = sheet.isVisible();
      });
      // Runs after the connection is made; driven earlier, the click on Apply would pass unseen
      // and atApply would stay empty.
      c.drive(sheet);
    });
    prefsmenu::ShowPreferences(*frame, 0, &followUp);
    // True only if the snapshot was taken while the sheet was still on screen, so the calls in
    // atApply did not wait for it to close.
    EXPECT_TRUE(open);
    EXPECT_EQ(atApply, c.atApply);
    EXPECT_EQ(followUp.calls, c.calls);
  }
}

}  // namespace
