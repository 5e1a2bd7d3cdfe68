// The base of the screen views (controls by id, the model's activation, typed
// characters, tooltips), the Welcome screen and the About box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/HTag.h"
#include "model/accounts/HSession.h"
#include "screens/framework/HPage.h"
#include "tests/support/FakeControls.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/DialogIds.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CAboutDlg.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CWelcomeView.h"
#include "ui/shell/frame/GScreenView.h"

namespace {

// Exercises the base that screen views share by opening a small test view and reading back its
// widgets, its registered controls and the codes its model receives. OnInitialUpdate is the
// turning point: the view makes its page and registers its controls there, so the tests set up
// optional controls before it and look controls up after it. The page writes into a vector owned
// by the fixture, which lets a test compare activation codes across screen switches. Where a main
// frame takes part, a factory makes the view on the first switch to it. The last tests need no
// database and check rendered pixels of the Welcome screen and the About box.
constexpr int kTestPageId = 917;

// A page that records the codes it is sent.
class RecordingPage : public HPage {
 public:
  explicit RecordingPage(std::vector<int>* codes) : HPage(kTestPageId, "RecordingPage"), m_codes(codes) {}
  // The code is noted before the base handles it, and the base's result is returned, so recording
  // does not change how the page answers.
  int processMessage(int code, std::intptr_t arg) override {
    m_codes->push_back(code);
    return HPage::processMessage(code, arg);
  }
  // Keeps the host for comparison and does not call the base's attach.
  void attach(IPageHost* host) override { attachedTo = host; }
  void refresh() override {}
  void refreshAll() override {}
  IPageHost* attachedTo = nullptr;

 private:
  // Not owned. processMessage writes through it unchecked, so the vector must outlive the page.
  std::vector<int>* m_codes;
};

// Records its own destruction, to tell whether the host deleted it.
class WatchedChooser : public qmtest::FakeChooser {
 public:
  // The destructor writes to the flag, so the flag must outlive the control.
  explicit WatchedChooser(bool* gone) : m_gone(gone) {}
  ~WatchedChooser() override { *m_gone = true; }

 private:
  bool* m_gone;
};

// Stands for a control that the view is expected to delete, unlike the chooser, which its creator
// keeps.
class WatchedText : public qmtest::FakeTextControl {
 public:
  explicit WatchedText(bool* gone) : m_gone(gone) {}
  ~WatchedText() override { *m_gone = true; }

 private:
  bool* m_gone;
};

class WatchedButton : public qmtest::FakeButtonControl {
 public:
  explicit WatchedButton(bool* gone) : m_gone(gone) {}
  ~WatchedButton() override { *m_gone = true; }

 private:
  bool* m_gone;
};

// A small screen over the recording page: a label, an edit field that
// takes typing, a button, a hidden control and a label without a tool id.
class TestView : public GScreenView {
 public:
  // Only widgets, ids and positions are set here; registration waits for RegisterControls. The
  // codes vector is passed on to the page and must outlive both.
  TestView(std::vector<int>* codes, QWidget* parent = nullptr) : GScreenView(CMainFrame::kGroups, parent), m_codes(codes) {
    label = new QLabel(QStringLiteral("Total"), this);
    edit = new QLineEdit(this);
    button = new QPushButton(QStringLiteral("Add"), this);
    hidden = new QLabel(QStringLiteral("hidden"), this);
    noTool = new QLabel(QStringLiteral("no tool"), this);
    // The id set on the widget and the id given to AddText are separate steps and must agree: 1100
    // + 1 here is the 1101 registered below.
    SetDialogId(label, 1100 + 1);
    SetDialogId(edit, 1102);
    SetDialogId(button, 1103);
    SetDialogId(hidden, 1104);
    SetDialogId(noTool, 0xFFFF);
    // The five controls form a column, each 20 high and starting 30 below the last. The tooltip
    // test relies on this: (10, 70) falls in the button, which covers y 60 to 79, and (10, 100) in
    // the hidden label.
    label->setGeometry(0, 0, 100, 20);
    edit->setGeometry(0, 30, 100, 20);
    button->setGeometry(0, 60, 100, 20);
    hidden->setGeometry(0, 90, 100, 20);
    noTool->setGeometry(0, 120, 100, 20);
    // A child hidden explicitly stays hidden when its parent is shown, so the tooltip test can
    // show the view without revealing it.
    hidden->hide();
    resize(300, 200);
  }
  void SyncFromCriteria() override {}
  // The view takes the page over. The member is a plain copy of the pointer for the tests and
  // dangles once the view is gone.
  HPage* CreatePage() override {
    page = new RecordingPage(m_codes);
    return page;
  }
  // Runs during OnInitialUpdate, so the optional controls must be assigned before that call; those
  // still null are skipped. The hidden label and the one without a tool get no registration at
  // all.
  void RegisterControls() override {
    AddText(1101, label);
    AddText(1102, edit);
    AddButton(1103, button);
    // The edit field is the one control that accepts typed characters; the typing test compares it
    // with two fields that were never allowed.
    AllowTyping(edit);
    if (chooser) AddDataControl(1942, chooser);
    if (date) AddDateControl(1207, date);
    if (text) AddTextControl(1201, text);
    if (knob) AddButtonControl(1202, knob);
  }
  using GScreenView::AddText;

  QLabel* label;
  QLineEdit* edit;
  QPushButton* button;
  QLabel* hidden;
  QLabel* noTool;
  RecordingPage* page = nullptr;
  HDataControl* chooser = nullptr;
  HDateControl* date = nullptr;
  ITextControl* text = nullptr;
  IButtonControl* knob = nullptr;

 private:
  std::vector<int>* m_codes;
};

class ScreenViewTest : public qmtest::DatabaseTest {
 protected:
  // The application must exist before a test creates a widget. If the client cannot be selected,
  // the fatal failure keeps the test body from running.
  void SetUp() override {
    shelltest::EnsureWidgetsApplication();
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
  // As a fixture member it outlives the views and frames local to a test body, whose pages may
  // still write to it while closing.
  std::vector<int> codes;
};

TEST_F(ScreenViewTest, TheFirstRegistrationUnderAnIdHoldsAndTheModelIsAttached) {
  TestView view(&codes);
  view.OnInitialUpdate();
  ASSERT_NE(view.page, nullptr);
  EXPECT_EQ(view.page->attachedTo, &view);
  ITextControl* first = view.GetTextControl(1101);
  ASSERT_NE(first, nullptr);
  // Offers a different widget under a taken id. The lookup must still give the first adapter,
  // whose text is the label's "Total" and not the edit's.
  view.AddText(1101, view.edit);
  EXPECT_EQ(view.GetTextControl(1101), first);
  EXPECT_EQ(first->GetText(), "Total");
  // The adapter holds no text of its own for this purpose: what is set through it must show in the
  // label.
  first->SetText("Total: 3");
  EXPECT_EQ(view.label->text().toStdString(), "Total: 3");
  IButtonControl* button = view.GetButtonControl(1103);
  ASSERT_NE(button, nullptr);
  button->Disable();
  EXPECT_FALSE(view.button->isEnabled());
  EXPECT_EQ(button->GetText(), "Add");
  // Text and button controls are looked up separately, so a button's id yields no text control.
  EXPECT_EQ(view.GetTextControl(1103), nullptr);
  // A second initial update registers nothing again and makes no second model.
  RecordingPage* page = view.page;
  view.OnInitialUpdate();
  EXPECT_EQ(view.page, page);
}

TEST_F(ScreenViewTest, ClosingTheViewDeletesItsAdaptersAndLeavesItsDataAndDateControlsAlone) {
  bool chooserGone = false;
  bool textGone = false;
  bool buttonGone = false;
  auto chooser = std::make_unique<WatchedChooser>(&chooserGone);
  qmtest::FakeDateControl date;
  {
    auto* view = new TestView(&codes);
    // Lent, not given: the unique_ptr still deletes the chooser, and the date control lives on the
    // stack, so a view that deleted either would cause a double deletion.
    view->chooser = chooser.get();
    view->date = &date;
    // Nothing here keeps these two for deletion; the view takes them over, and the flags show
    // whether it did.
    view->text = new WatchedText(&textGone);
    view->knob = new WatchedButton(&buttonGone);
    view->OnInitialUpdate();
    EXPECT_EQ(view->GetDataControl(1942), chooser.get());
    EXPECT_EQ(view->GetDateControl(1207), &date);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
    view->close();
    // With WA_DeleteOnClose, close() only schedules the deletion. Delivering the deferred delete
    // here makes the view's destructor run before the flags are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_TRUE(textGone);
  EXPECT_TRUE(buttonGone);
  EXPECT_FALSE(chooserGone);
  // The model went with its view: its id is free again.
  EXPECT_EQ(FindPage(kTestPageId), nullptr);
}

TEST_F(ScreenViewTest, SwitchingAwayAndBackSendsDeactivateAndActivateOnceEach) {
  AppSettings settings;
  CMainFrame frame(&settings);
  TestView* view = nullptr;
  frame.RegisterScreen(CMainFrame::kGroups, [&](QWidget* parent) { return view = new TestView(&codes, parent); });
  CWelcomeView::Register(frame);
  // Switching before SetStarted creates the view without activating it, so leaving it for Welcome
  // afterwards must not send a deactivation either.
  frame.SwitchView(CMainFrame::kGroups);
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kWelcome);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->page, nullptr);
  // Created hidden before the start: never activated yet.
  EXPECT_TRUE(codes.empty());
  frame.SwitchView(CMainFrame::kGroups);
  // 20 is the code for activation and 21, below, for deactivation.
  EXPECT_EQ(codes, (std::vector<int>{20}));
  codes.clear();
  frame.SwitchView(CMainFrame::kWelcome);
  frame.SwitchView(CMainFrame::kGroups);
  frame.SwitchView(CMainFrame::kGroups);
  // Leaving gives 21 and returning gives 20; the second switch to the screen already shown adds
  // nothing.
  EXPECT_EQ(codes, (std::vector<int>{21, 20}));
}

TEST_F(ScreenViewTest, ALetterTypedOutsideTheAllowedControlsReachesNoControl) {
  TestView view(&codes);
  // Never passed to AllowTyping, and present before the set-up, unlike the field added after it.
  auto* other = new QLineEdit(&view);
  other->setGeometry(120, 30, 100, 20);
  view.OnInitialUpdate();
  // A control added after the set-up is watched as well.
  auto* late = new QLineEdit(&view);
  late->setGeometry(120, 60, 100, 20);
  view.show();
  struct Case {
    QLineEdit* target;
    const char* expected;
  };
  // Both the letter and the digit must be swallowed for the two fields not allowed, while the
  // allowed one receives "a1" whole.
  for (const Case& c : {Case{view.edit, "a1"}, Case{other, ""}, Case{late, ""}}) {
    QTest::keyClicks(c.target, QStringLiteral("a1"));
    EXPECT_EQ(c.target->text().toStdString(), c.expected);
  }
  // A dialog opened over the screen (a print dialog's file field, a file
  // chooser) is a window of its own and gets every key.
  QDialog dialog(&view);
  // The dialog is a child of the view, so being a descendant must not be enough for its fields to
  // lose keys.
  auto* field = new QLineEdit(&dialog);
  dialog.show();
  QTest::keyClicks(field, QStringLiteral("out.pdf"));
  EXPECT_EQ(field->text().toStdString(), "out.pdf");
  dialog.hide();
  // Keys that type nothing still work everywhere.
  other->setText(QStringLiteral("xy"));
  // With the cursor after "xy", Backspace removes the y. The text was set directly because typing
  // it would have been refused.
  other->setCursorPosition(2);
  QTest::keyClick(other, Qt::Key_Backspace);
  EXPECT_EQ(other->text().toStdString(), "x");
}

TEST_F(ScreenViewTest, TooltipsComeByIdCutToTheirLengthAndSkipHiddenAndUnnamedControls) {
  TestView view(&codes);
  view.OnInitialUpdate();
  view.show();
  // 100 characters, longer than the limit, so the text shown must be its first 79.
  const std::string longText(100, 'x');
  view.m_ToolTips.SetToolTip(1101, longText);
  view.m_ToolTips.SetToolTip(1104, "hidden");
  view.m_ToolTips.SetToolTip(0xFFFF, "no tool");
  view.m_ToolTips.SetToolTip(1103, "Add Transaction(s).");
  EXPECT_EQ(view.ToolTipTextAt(QPoint(10, 10)).toStdString(), std::string(79, 'x'));
  EXPECT_EQ(view.ToolTipTextAt(QPoint(10, 70)).toStdString(), "Add Transaction(s).");
  // A disabled control still has its tooltip.
  view.button->setEnabled(false);
  EXPECT_EQ(view.ToolTipTextAt(QPoint(10, 70)).toStdString(), "Add Transaction(s).");
  // In turn: over the hidden label, over the label with id 0xFFFF, and over empty background.
  for (QPoint nothing : {QPoint(10, 100), QPoint(10, 130), QPoint(250, 180)}) {
    // FindToolControl changes the point it is given to global coordinates, even when it finds
    // nothing, so it works on a copy.
    QPoint at = nothing;
    EXPECT_EQ(GScreenView::FindToolControl(at, &view), -1);
    EXPECT_EQ(at, view.mapToGlobal(nothing));
    EXPECT_TRUE(view.ToolTipTextAt(nothing).isEmpty());
  }
}

// A view whose Accounts button switches screens through the frame.
class ButtonView : public TestView {
 public:
  using TestView::TestView;
  // Extends the base set-up, so the base must be called to keep the inherited controls registered.
  // The button is made here, which leaves the pointer null until the initial update.
  void RegisterControls() override {
    TestView::RegisterControls();
    accounts = new CHoverButton(QStringLiteral("Accounts"), this);
    accounts->setGeometry(150, 0, 100, 24);
    ConnectScreenButton(accounts, 1290);
  }
  CHoverButton* accounts = nullptr;
};

TEST_F(ScreenViewTest, AScreenButtonSwitchesThroughTheFrame) {
  AppSettings settings;
  CMainFrame frame(&settings);
  ButtonView* view = nullptr;
  frame.RegisterScreen(CMainFrame::kGroups, [&](QWidget* parent) { return view = new ButtonView(&codes, parent); });
  // A plain widget will do as the target; a screen need not be a GScreenView to be switched to.
  frame.RegisterScreen(CMainFrame::kAccounts, [](QWidget* parent) { return new QWidget(parent); });
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kGroups);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->accounts, nullptr);
  view->accounts->click();
  EXPECT_EQ(frame.GetCurrentViewId(), CMainFrame::kAccounts);
  // Opening the screen sent 20 and the click away from it 21. No events are processed in between,
  // so the switch must be complete when click() returns.
  EXPECT_EQ(codes, (std::vector<int>{20, 21}));
}

TEST_F(ScreenViewTest, F1OnAViewOpensItsOnlineHelpOnce) {
  AppSettings settings;
  shelltest::StoreSetting("help_url", "");
  CMainFrame frame(&settings);
  std::vector<std::string> opened;
  // Replaces the browser start with a recorder; returning true reports the address as opened.
  frame.SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  std::unique_ptr<HTag> info = qmtest::ReadTagText(
      "<brokers><table name=\"help_table\"><element screen_name=\"Groups\" help_url=\"https://help.example/g\"/>"
      "</table></brokers>");
  ASSERT_TRUE(info);
  frame.LoadHelpTable(info.get());
  TestView* view = nullptr;
  frame.RegisterScreen(CMainFrame::kGroups, [&](QWidget* parent) { return view = new TestView(&codes, parent); });
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kGroups);
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_F1);
  EXPECT_EQ(opened, std::vector<std::string>{"https://help.example/g"});
}

// Online Help where no browser takes the address: F1 and Help > Online Help
// say so and name the address, at once when there is no hand-off to the
// browser on PATH, and once a hand-off that fails only after a long while
// (longer than the frame ever waits) has failed. PATH is changed for this
// test's process only.
TEST_F(ScreenViewTest, OnlineHelpWithoutABrowserSaysSoAndNamesTheAddress) {
  const std::string address = "https://help.example/quillmark/groups";
  AppSettings settings;
  shelltest::StoreSetting("help_url", address);
  // This folder holds only the subfolder, so a PATH naming it alone finds no xdg-open.
  const std::string folder = qmtest::MakeTempFolder("no_browser");
  const std::string slow = folder + "/slow";
  std::filesystem::create_directories(slow);
  {
    // The inner block closes the file before it is run; the script's text must be flushed, and a
    // program still open for writing cannot be executed.
    std::ofstream script(slow + "/xdg-open");
    script << "#!/bin/sh\nsleep 4\nexit 3\n";
  }
  std::filesystem::permissions(slow + "/xdg-open", std::filesystem::perms::owner_all);
  // Copied into a string because setenv may invalidate what getenv returned; an unset PATH counts
  // as empty instead of building a string from null.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  struct Case {
    const char* what;
    std::string path;
    bool byKey;
  };
  // The slow case keeps the old PATH behind its own folder: the fake xdg-open is found first, and
  // the script can still find sleep.
  for (const Case& c : {Case{"no hand-off, F1", folder, true}, Case{"no hand-off, the menu", folder, false},
                        Case{"a hand-off that fails late, F1", slow + ":" + oldPath, true}}) {
    SCOPED_TRACE(c.what);
    setenv("PATH", c.path.c_str(), 1);
    qmtest::Messages().Clear();
    CMainFrame frame(&settings);
    TestView* view = nullptr;
    frame.RegisterScreen(CMainFrame::kGroups, [&](QWidget* parent) { return view = new TestView(&codes, parent); });
    frame.SetStarted(true);
    frame.SwitchView(CMainFrame::kGroups);
    ASSERT_NE(view, nullptr);
    if (c.byKey)
      QTest::keyClick(view, Qt::Key_F1);
    else
      ASSERT_TRUE(frame.RouteCommand(CMainFrame::kCmdOnlineHelp));
    // The failing hand-off sleeps four seconds before it exits with 3, so the message may come
    // well after the key press and has to be waited for.
    EXPECT_TRUE(qmtest::WaitUntil([] { return !qmtest::Messages().Messages().empty(); }));
    // Restored before the size check, which would leave the test on failure with the changed PATH
    // in place.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_NE(qmtest::Messages().Messages()[0].text.find("No browser could be started"), std::string::npos);
    EXPECT_NE(qmtest::Messages().Messages()[0].text.find(address), std::string::npos)
        << qmtest::Messages().Messages()[0].text;
  }
  shelltest::StoreSetting("help_url", "");
  qmtest::Messages().Clear();
}

TEST(ScreenButtons, EachSharedButtonShowsItsScreen) {
  struct Case {
    int button;
    int screen;
  };
  for (const Case& c : {Case{1290, CMainFrame::kAccounts}, Case{1006, CMainFrame::kTransactions},
                        Case{1007, CMainFrame::kGroups}, Case{1002, CMainFrame::kResearch},
                        Case{1100, CMainFrame::kReports}, Case{1011, 0}})
    EXPECT_EQ(GScreenView::ScreenOfButton(c.button), c.screen) << c.button;
}

// RGB32 makes each pixel opaque, so it can be compared directly with qRgb, whose alpha is 255.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Every pixel of the image outside the rectangle is white.
bool WhiteOutside(const QImage& image, const QRect& keep) {
  // Stops at the first pixel that is not white. The rectangle's own edge pixels count as inside,
  // and an image without pixels passes.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (!keep.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255)) return false;
  return true;
}

TEST(WelcomeScreen, StaysWhiteAtAnySizeWithThePictureAtItsMargins) {
  shelltest::EnsureWidgetsApplication();
  CWelcomeView view;
  // Dialog units depend on the widget's font, so the expected margin is worked out from the view
  // itself, and once, since it must not vary with the window size.
  const QSize margin = DialogUnitsToPixels(&view, QSize(82, 81));
  for (QSize size : {QSize(400, 300), QSize(1600, 1000), QSize(2400, 1600)}) {
    view.resize(size);
    view.show();
    // Lets the pending show and resize events take effect before the picture's position is read.
    QCoreApplication::processEvents();
    const QRect picture = view.Picture()->geometry();
    EXPECT_EQ(picture.topLeft(), QPoint(margin.width(), margin.height())) << size.width();
    EXPECT_EQ(picture.size(), DialogUnitsToPixels(&view, QSize(337, 60)));
    const QImage image = Grab(view);
    EXPECT_TRUE(WhiteOutside(image, picture)) << size.width();
    // The picture is drawn (not white in its middle).
    EXPECT_NE(image.pixel(picture.center()), qRgb(255, 255, 255));
  }
}

TEST(AboutBox, ShowsPictureVersionAndSupportOnWhiteAndClosesOnOkAndEnter) {
  shelltest::EnsureWidgetsApplication();
  // The first pass closes the box with a click on OK, the second with the Return key.
  for (int way = 0; way < 2; ++way) {
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle().toStdString(), "About Quillmark");
    EXPECT_EQ(about.VersionLine().toStdString(), "Quillmark Version 3.7.00.10.12.09");
    EXPECT_NE(about.SupportLine().indexOf(QStringLiteral("support@quillmark.com")), -1);
    auto* version = qobject_cast<QLabel*>(FindDialogControl(&about, 1330));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->text(), about.VersionLine());
    EXPECT_NE(dynamic_cast<CHoverButton*>(FindDialogControl(&about, 1)), nullptr);
    // exec() blocks until the box closes, so the checks are queued beforehand and run inside its
    // event loop. The callback must end by closing the box, or exec() would not return.
    QTimer::singleShot(0, &about, [&about, way] {
      const QImage image = Grab(about);
      EXPECT_EQ(image.pixel(2, image.height() / 2), qRgb(255, 255, 255));
      // Measured down from the top in dialog units, so the sampled point stays within the picture
      // whatever the font.
      const int pictureMiddle = DialogUnitsToPixels(&about, QSize(0, 36)).height();
      EXPECT_NE(image.pixel(image.width() / 2, pictureMiddle), qRgb(255, 255, 255));
      if (way == 0)
        QTest::mouseClick(about.OkButton(), Qt::LeftButton);
      else
        QTest::keyClick(&about, Qt::Key_Return);
    });
    EXPECT_EQ(about.exec(), QDialog::Accepted) << way;
  }
}

}  // namespace
