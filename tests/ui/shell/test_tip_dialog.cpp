// The tips and welcome dialog: its modes (titles, buttons, texts), stepping
// through a screen's advice, the tip of the day, the "startup_tip" setting
// written whichever way it closes, the steps its prompts run, and the
// greeting at the start.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "import/wizard/CImportTransDialog.h"
#include "import/wizard/WizardPage.h"
#include "model/accounts/HSession.h"
#include "platform/FileChooser.h"
#include "screens/accounts/HAccountDialog.h"
#include "screens/framework/HAdviceMap.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/controls/ColourStatics.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/AppStartup.h"
#include "ui/shell/app/HTipDialog.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CTipDlg.h"

namespace {

// Plays the user's part in each dialog shown and records them.
class PlayedPages : public WizardPageHost {
 public:
  // Holds typeid names, whose spelling is up to the compiler, so tests compare them with
  // typeid(X).name() and not with literals.
  std::vector<std::string> shown;
  std::vector<std::string> captions;
  std::function<int(WizardPageModel&)> play;
  // The page is recorded before play runs, so a page opened from inside play is listed after the
  // one that opened it. With no play set, the page counts as cancelled.
  int ShowPage(WizardPageModel& page) override {
    shown.push_back(typeid(page).name());
    captions.push_back(page.Caption());
    return play ? play(page) : kAnswerCancel;
  }
};

class RecordingFileDialogs : public IFileDialogs {
 public:
  std::vector<FileDialogRequest> requests;
  std::string answer;
  // An empty answer stands for a cancelled dialog: path is still overwritten, but the result is
  // false.
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    requests.push_back(request);
    path = answer;
    return !answer.empty();
  }
};

// The fixture puts its own page host and file dialogs in place of the real ones, so no dialog
// waits for a user. Tests steer them through pages.play and files.answer and then read what was
// recorded.
class TipDialogTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    SetWizardPageHost(&pages);
    InstallFileDialogs(&files);
    qmtest::Messages().Clear();
    settings.Load();
  }
  // The installed hooks point at members of this fixture, and a step may capture a test's local
  // variable, so they are taken out before those objects go.
  void TearDown() override {
    InstallFileDialogs(nullptr);
    SetWizardPageHost(nullptr);
    HTipDialog::InstallSteps({});
  }

  AppSettings settings;
  PlayedPages pages;
  RecordingFileDialogs files;
};

// Runs each mode through the model alone and then through a form built on it, so a fault in the
// form's wiring shows apart from one in the model.
TEST_F(TipDialogTest, EachModeHasItsTitleButtonsAndText) {
  struct Case {
    int mode;
    const char* title;
    std::vector<int> shown;
  } cases[] = {
      {0, "Welcome to Quillmark", {HTipDialog::kProceed, HTipDialog::kCancel}},
      {1, "Create Another Account?", {HTipDialog::kProceed, HTipDialog::kCancel}},
      {2, "Sync Account Now?", {HTipDialog::kProceed, HTipDialog::kCancel}},
      {3, "Import File Now?", {HTipDialog::kProceed, HTipDialog::kCancel}},
      {4, "Reconcile Account Now?", {HTipDialog::kProceed, HTipDialog::kCancel}},
      {131, "Tip of the Day", {HTipDialog::kNextRandomTip, HTipDialog::kTipOk}},
      {137, "Helpful Advice/Tip", {HTipDialog::kPrevTip, HTipDialog::kNextTip, HTipDialog::kClose}},
  };
  // The order matters: the shown ids are gathered in this order and compared as a vector, so each
  // case must list its buttons the same way, as mode 137 does with Prev, Next, Close.
  const int buttons[] = {HTipDialog::kProceed, HTipDialog::kCancel, HTipDialog::kPrevTip, HTipDialog::kNextTip,
                         HTipDialog::kClose,   HTipDialog::kNextRandomTip, HTipDialog::kTipOk};
  for (const Case& c : cases) {
    HTipDialog model(c.mode, &settings);
    EXPECT_EQ(model.Caption(), c.title);
    std::vector<int> shown;
    for (int id : buttons)
      if (model.IsShown(id)) shown.push_back(id);
    EXPECT_EQ(shown, c.shown) << c.mode;
    // The modes 0 to 4 double as indexes into the startup texts, so mode 2 must show text 2. The
    // other modes take their text elsewhere and are only compared between model and form.
    if (c.mode <= 4) EXPECT_EQ(model.Text(), HAdviceMap::Instance().GetAdviceAt(HAdviceMap::kStartupKey, c.mode));
    // The form shows the same.
    CTipDlg form(model);
    EXPECT_EQ(form.windowTitle().toStdString(), c.title);
    // The form is never shown here, so isVisible would be false for all the buttons; isHidden
    // tells whether a button itself was hidden.
    for (int id : buttons) EXPECT_EQ(!form.Button(id)->isHidden(), model.IsShown(id)) << c.mode << " " << id;
    EXPECT_EQ(form.Static(HTipDialog::kText)->text().toStdString(), model.Text());
  }
  // The colours of the heading, the text and the strips.
  HTipDialog model(0, &settings);
  CTipDlg form(model);
  EXPECT_TRUE(form.Static(HTipDialog::kHeading)->HasColors());
  EXPECT_EQ(form.Static(HTipDialog::kHeading)->text().toStdString(), HTipDialog::kHeadingText);
  EXPECT_EQ(HTipDialog::ColourTable().size(), 5u);
}

TEST_F(TipDialogTest, TheTipOfTheDayNeverShowsTheSameTipTwiceInARow) {
  HTipDialog model(HTipDialog::kTipOfTheDay, &settings);
  EXPECT_FALSE(model.IsShown(HTipDialog::kProceed));
  EXPECT_FALSE(model.IsShown(HTipDialog::kCancel));
  CTipDlg form(model);
  std::string previous = form.Static(HTipDialog::kText)->text().toStdString();
  // One step could differ from the last by luck; forty in a row make a draw that can repeat its
  // predecessor likely to be caught.
  for (int i = 0; i < 40; ++i) {
    QTest::mouseClick(form.Button(HTipDialog::kNextRandomTip), Qt::LeftButton);
    const std::string now = form.Static(HTipDialog::kText)->text().toStdString();
    EXPECT_NE(now, previous) << i;
    EXPECT_NE(now, HAdviceMap::NoAdviceText());
    previous = now;
  }
}

TEST_F(TipDialogTest, AScreenWithOneTextCannotStepAndAnotherStepsToBothEnds) {
  HAdviceMap& advice = HAdviceMap::Instance();
  const int screen = 129;
  const int count = advice.GetCount(CMainFrame::kReports);
  // With a single text Next would start disabled, and the stepping below would have nothing to
  // step to.
  ASSERT_GE(count, 2);
  {
    HAdviceMap map;  // the texts as built in, for the comparison below
    std::vector<std::string> saved;
    // The advice map is shared by the whole program, so these copies are put back at the end of
    // the block, once the single text has been tried.
    for (int i = 0; i < map.GetCount(screen); ++i) saved.push_back(map.GetAdviceAt(screen, i));
    advice.SetTexts(screen, {"Only one."});
    HTipDialog one(screen, &settings);
    EXPECT_EQ(one.Text(), "Only one.");
    EXPECT_FALSE(one.IsEnabled(HTipDialog::kPrevTip));
    EXPECT_FALSE(one.IsEnabled(HTipDialog::kNextTip));
    advice.SetTexts(screen, saved);
  }
  // The Reports screen's texts, forward to the last and back to the first.
  HTipDialog model(CMainFrame::kReports, &settings);
  CTipDlg form(model);
  QPushButton* prev = form.Button(HTipDialog::kPrevTip);
  QPushButton* next = form.Button(HTipDialog::kNextTip);
  EXPECT_FALSE(prev->isEnabled());
  EXPECT_TRUE(next->isEnabled());
  EXPECT_EQ(model.Text(), advice.GetAdviceAt(CMainFrame::kReports, 0));
  // The model starts at text 0. With three texts, the clicks show 1 and 2, where Next goes grey;
  // the loop after it shows 1 and 0, where Prev does.
  for (int i = 1; i < count; ++i) {
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(form.Static(HTipDialog::kText)->text().toStdString(), advice.GetAdviceAt(CMainFrame::kReports, i));
    EXPECT_TRUE(prev->isEnabled());
  }
  EXPECT_FALSE(next->isEnabled());
  for (int i = count - 2; i >= 0; --i) {
    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(model.Text(), advice.GetAdviceAt(CMainFrame::kReports, i));
    EXPECT_TRUE(next->isEnabled());
  }
  EXPECT_FALSE(prev->isEnabled());
}

// Covers the two reasons a prompt's OK is disabled: its text is missing, or the step it offers is
// not available yet.
TEST_F(TipDialogTest, AMissingWelcomeTextDisablesOk) {
  HAdviceMap& advice = HAdviceMap::Instance();
  std::vector<std::string> saved;
  for (int i = 0; i < advice.GetCount(HAdviceMap::kStartupKey); ++i)
    saved.push_back(advice.GetAdviceAt(HAdviceMap::kStartupKey, i));
  advice.SetTexts(HAdviceMap::kStartupKey, {saved[0]});
  HTipDialog model(1, &settings);
  // The shared texts are restored before the checks, which therefore also prove that the model
  // took its text when it was built.
  advice.SetTexts(HAdviceMap::kStartupKey, saved);
  EXPECT_EQ(model.Text(), "No Helpful Advice available for this view");
  EXPECT_FALSE(model.IsEnabled(HTipDialog::kProceed));
  // The reconciliation prompt waits for its wizard.
  EXPECT_FALSE(HTipDialog(4, &settings).IsEnabled(HTipDialog::kProceed));
  int reconciled = 0;
  // The second entry is the step mode 4 offers and the third says whether it can run. Prompts
  // built before this call keep OK disabled, so a new one is made below.
  HTipDialog::InstallSteps({{}, [&reconciled] { ++reconciled; }, [] { return true; }});
  HTipDialog prompt(4, &settings);
  EXPECT_TRUE(prompt.IsEnabled(HTipDialog::kProceed));
  pages.play = [](WizardPageModel& page) {
    static_cast<HTipDialog&>(page).OnProceed();
    return kAnswerOk;
  };
  prompt.DoModal();
  EXPECT_EQ(reconciled, 1);
}

TEST_F(TipDialogTest, TheBoxIsStoredWhicheverWayTheDialogCloses) {
  // Close box, Escape, Cancel, Close, the tip of the day's OK.
  struct Case {
    int mode;
    std::function<void(CTipDlg&)> close;
  } cases[] = {
      {0, [](CTipDlg& form) { form.close(); }},
      {1, [](CTipDlg& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
      {3, [](CTipDlg& form) { QTest::mouseClick(form.Button(HTipDialog::kCancel), Qt::LeftButton); }},
      {126, [](CTipDlg& form) { QTest::mouseClick(form.Button(HTipDialog::kClose), Qt::LeftButton); }},
      {131, [](CTipDlg& form) { QTest::mouseClick(form.Button(HTipDialog::kTipOk), Qt::LeftButton); }},
  };
  for (const Case& c : cases) {
    // The previous case left the setting at 0, and the box must start ticked for the click to
    // clear it.
    settings.SetInt("startup_tip", 1);
    // Stands in for the real host: it builds the form on the model DoModal passes in, unticks the
    // box and closes the form in the case's own way. The capture of c is good only within this
    // turn of the loop.
    pages.play = [&c](WizardPageModel& page) {
      CTipDlg form(static_cast<HTipDialog&>(page));
      form.show();
      EXPECT_TRUE(form.ShowOnStartupBox()->isChecked());
      QTest::mouseClick(form.ShowOnStartupBox(), Qt::LeftButton);
      c.close(form);
      EXPECT_FALSE(form.isVisible()) << c.mode;
      return form.result() == QDialog::Accepted ? kAnswerOk : kAnswerCancel;
    };
    HTipDialog model(c.mode, &settings);
    model.DoModal();
    EXPECT_EQ(settings.Get("startup_tip"), "0") << c.mode;
    // Only the prompt's own OK runs its step.
    EXPECT_EQ(pages.shown.size(), 1u) << c.mode;
    // Without this the count would grow by one with each case, and the check for a single page
    // would fail from the second on.
    pages.shown.clear();
  }
  // Saved, the next start reads 0 and greets with nothing.
  settings.Save();
  // A second object reads the setting back from storage, so the value cannot come from the memory
  // of the first.
  AppSettings next;
  next.Load();
  EXPECT_EQ(next.GetInt("startup_tip"), 0);
  // The last play refers to a case of the finished loop. Unset, it leaves the host to record and
  // cancel a page if one were wrongly shown.
  pages.play = nullptr;
  EXPECT_EQ(GreetAtStart(next, 0, 0), -1);
  EXPECT_TRUE(pages.shown.empty());
  // Stores the ticked state again, so that the 0 saved above does not stay behind.
  settings.SetInt("startup_tip", 1);
  settings.Save();
}

// The account dialog comes through the same page host, so play tells the two apart by type: OK for
// the prompt, Cancel for the dialog it opens.
TEST_F(TipDialogTest, TheWelcomePromptsOkOpensTheAccountDialog) {
  pages.play = [](WizardPageModel& page) {
    if (auto* tips = dynamic_cast<HTipDialog*>(&page)) {
      tips->OnProceed();
      return kAnswerOk;
    }
    return kAnswerCancel;
  };
  HTipDialog model(0, &settings);
  // The result is the prompt's own OK, although the account dialog opened by it was cancelled.
  EXPECT_EQ(model.DoModal(), kAnswerOk);
  EXPECT_EQ(pages.shown, (std::vector<std::string>{typeid(HTipDialog).name(), typeid(HAccountDialog).name()}));
  EXPECT_EQ(settings.GetInt("startup_tip"), 1);
}

// Calls the step directly, without showing the prompt, in three rounds: no account, a cancelled
// file choice, and a chosen file.
TEST_F(TipDialogTest, ImportNowNeedsAnAccountThenOffersTheFileAndRunsTheWizard) {
  // No account: the message, and no file dialog.
  HTipDialog first(3, &settings);
  first.RunOfferedStep();
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, HTipDialog::kNoAccountMessage);
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOk | platform::kMbIconWarning);
  EXPECT_TRUE(files.requests.empty());

  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  qmtest::Messages().Clear();
  // Cancelled: nothing runs.
  HTipDialog(3, &settings).RunOfferedStep();
  ASSERT_EQ(files.requests.size(), 1u);
  // This refers into the vector, which may move its elements when the next request is added, so it
  // is read only before the second import.
  const FileDialogRequest& request = files.requests[0];
  EXPECT_EQ(request.title, "Import As");
  EXPECT_EQ(request.defaultExtension, "csv");
  EXPECT_FALSE(request.save);
  std::vector<std::pair<std::string, std::string>> filters;
  for (const FileFilter& f : request.filters) filters.emplace_back(f.label, f.pattern);
  EXPECT_EQ(filters, (std::vector<std::pair<std::string, std::string>>{
                         {"All Supported Formats", "*.csv;*.txt;*.qif"},
                         {".CSV (Comma Separated)", "*.csv"},
                         {".TXT (Tab Separated)", "*.txt"},
                         {".QIF (Finance Software Format)", "*.qif"},
                         {"All Files (Any CSV Formatted ASCII Files)", "*.*"}}));
  EXPECT_TRUE(pages.shown.empty());
  // A CSV file reaches the import wizard, whose first page is shown.
  const std::string csv = qmtest::MakeTempFolder("tip-import") + "/trades.csv";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the wizard opens it.
  std::ofstream(csv) << "Date,Action,Symbol,Quantity,Price\r\n01/05/2011,Buy,ACME,10,5\r\n";
  files.answer = csv;
  HTipDialog(3, &settings).RunOfferedStep();
  EXPECT_EQ(files.requests.size(), 2u);
  // No play is set, so the wizard's page is cancelled at once; that is why the trade in the file
  // is not stored.
  EXPECT_FALSE(pages.shown.empty());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
}

// Each row pairs a data state and a last screen with the mode expected back. In state 4 the last
// screen decides: 127 returns as its own advice, 0 becomes 126, and 137 gives the reconcile
// prompt, mode 4. State 0 gives the welcome even with 126 as the last screen.
TEST_F(TipDialogTest, TheStartGreetsByTheDataState) {
  struct Case {
    int state;
    int lastScreen;
    int mode;
    const char* title;
  } cases[] = {
      {1, 0, 1, "Create Another Account?"},
      {0, 126, 0, "Welcome to Quillmark"},
      {4, 127, 127, "Helpful Advice/Tip"},
      // After an update the last screen is cleared: a user with trades is
      // greeted as returning, with the advice of the Accounts screen.
      {4, 0, 126, "Helpful Advice/Tip"},
      {4, 137, 4, "Reconcile Account Now?"},
      {3, 127, 3, "Import File Now?"},
  };
  settings.SetInt("startup_tip", 1);
  for (const Case& c : cases) {
    pages.captions.clear();
    EXPECT_EQ(GreetAtStart(settings, c.state, c.lastScreen), c.mode);
    // Comparing the whole list also proves that just one page greeted the user, which is why the
    // captions are cleared for each case.
    EXPECT_EQ(pages.captions, std::vector<std::string>{c.title}) << c.state << " " << c.lastScreen;
  }
}

}  // namespace
