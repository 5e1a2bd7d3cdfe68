// The main frame: switching screens, the title, the command route and its
// update rules, the menus, Online Help, the information tables; and the
// start-up picture.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <algorithm>
#include <string>
#include <vector>

#include "model/accounts/HSession.h"
#include "screens/maintenance/CReconBestGuessDlg.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/GSplashWnd.h"

using shelltest::StoreSetting;

namespace {

// Settings that remember every integer written.
class RecordingSettings : public AppSettings {
 public:
  // Pairs stay in call order and a key may occur many times; LastScreenWrites picks out the ones
  // for "last_screen".
  std::vector<std::pair<std::string, int>> writes;
  void SetInt(const std::string& key, int value) override {
    // Recorded on each call, whether or not the value differs from the one stored, so a needless
    // repeat write shows up in the tests.
    writes.emplace_back(key, value);
    AppSettings::SetInt(key, value);
  }
};

// A screen that handles Delete itself and fills the total pane.
class DeletingScreen : public QWidget, public ICommandTarget {
 public:
  using QWidget::QWidget;
  int deletes = 0;
  // False means not handled, which lets the route offer the command to the next target.
  bool OnCommand(int id) override {
    if (id != CMainFrame::kCmdDelete) return false;
    ++deletes;
    return true;
  }
  bool OnUpdateCommand(int id, CommandState& state) override {
    if (id == CMainFrame::kCmdDelete) {
      state.enabled = true;
      return true;
    }
    // A status pane is asked about through the same update call as a command; here the text
    // matters, since it becomes what the pane shows.
    if (id == CMainFrame::kPaneTotal) {
      state.enabled = true;
      state.text = "Total Transactions: 3";
      return true;
    }
    return false;
  }
};

// Stands in for the application, the last stop of the command route. It takes About and nothing
// else, so a count above zero shows that the command passed both the screen and the frame.
class AboutTarget : public ICommandTarget {
 public:
  int abouts = 0;
  // The count goes up only for About. The increment must stand before the name: the first About
  // gives 1, which is true, while abouts++ would give 0 and report the command as not handled.
  bool OnCommand(int id) override { return id == CMainFrame::kCmdAbout && ++abouts; }
  bool OnUpdateCommand(int id, CommandState& state) override {
    if (id != CMainFrame::kCmdAbout) return false;
    state.enabled = true;
    return true;
  }
};

// Each test gets a frame with a selected client, settings that record writes, and a URL opener
// that collects addresses instead of starting a browser. Three ids get plain widgets as screens; a
// test that needs another screen registers it itself, and the ids left out serve as the screens
// that do not exist.
class MainFrameTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // A fatal failure here skips the test body, so the tests can count on a client, which the
    // rules for Sync Download and Save Client Data depend on.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    // The setting is stored outside the frame, so it is emptied both here and in TearDown; an
    // address left behind would win over the help table and the installed guide.
    StoreSetting("help_url", "");
    frame = std::make_unique<CMainFrame>(&settings);
    // Returning true reports the address as handed over. One test replaces this opener with a
    // failing one.
    frame->SetUrlOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    // This hands over a factory, not a widget: GetView gives null for an id until the first
    // SwitchView to it makes the screen.
    for (int id : {CMainFrame::kAccounts, CMainFrame::kTransactions, CMainFrame::kWelcome})
      frame->RegisterScreen(id, [](QWidget* parent) { return new QWidget(parent); });
  }
  void TearDown() override {
    frame.reset();
    StoreSetting("help_url", "");
  }
  // The start-up's order: screens made hidden, then started on Welcome.
  void Start() {
    // Until SetStarted(true), these calls only make the two screens; the switch to Welcome is the
    // first that shows one and sets the title.
    frame->SwitchView(CMainFrame::kTransactions);
    frame->SwitchView(CMainFrame::kAccounts);
    frame->SetStarted(true);
    frame->SwitchView(CMainFrame::kWelcome);
    // What the start-up wrote is dropped, so the tests see only the writes of their own switches.
    settings.writes.clear();
  }
  std::vector<int> LastScreenWrites() const {
    std::vector<int> out;
    for (const auto& [key, value] : settings.writes)
      if (key == "last_screen") out.push_back(value);
    return out;
  }

  // Declared before the frame, which is given its address, so it is also destroyed after it.
  RecordingSettings settings;
  std::unique_ptr<CMainFrame> frame;
  std::vector<std::string> opened;
};

TEST_F(MainFrameTest, SwitchingWritesTheScreenAndTitlesTheWindow) {
  Start();
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmark - Welcome");
  frame->ShowAccountsView();
  frame->ShowTransactionsView();
  // The record is cleared with Transactions as the current screen, so each of the next three calls
  // is a real change: to Accounts, to Transactions and back, giving 126, 127, 126.
  settings.writes.clear();
  frame->ShowAccountsView();
  frame->ShowTransactionsView();
  frame->ShowAccountsView();
  // The ids are written out as numbers because "last_screen" stores them: giving the constants
  // other values would change what a saved setting means, and fails here.
  EXPECT_EQ(LastScreenWrites(), (std::vector<int>{126, 127, 126}));
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmark - Accounts");
  EXPECT_EQ(frame->GetCurrentViewId(), 126);
  EXPECT_EQ(frame->GetCaption(), "Accounts");
  // The same screen again changes nothing, not even the setting.
  settings.writes.clear();
  frame->ShowAccountsView();
  EXPECT_TRUE(LastScreenWrites().empty());
}

TEST_F(MainFrameTest, BeforeTheStartScreensAreMadeButNotShown) {
  // Zero stands for no current screen. Start() is not called in this test, so the frame stays in
  // its state before the start throughout.
  EXPECT_EQ(frame->GetCurrentViewId(), 0);
  EXPECT_EQ(frame->GetView(CMainFrame::kAccounts), nullptr);
  frame->SwitchView(CMainFrame::kAccounts);
  frame->SwitchView(CMainFrame::kTransactions);
  frame->SwitchView(CMainFrame::kAccounts);
  ASSERT_NE(frame->GetView(CMainFrame::kAccounts), nullptr);
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmark");
  EXPECT_EQ(frame->GetCaption(), "");
  // Making a screen writes nothing; showing a made one hidden writes its id.
  EXPECT_EQ(LastScreenWrites(), (std::vector<int>{126}));
}

TEST_F(MainFrameTest, AnIdWithoutAScreenIsNeverSwitchedTo) {
  Start();
  // Research and Reports have ids in the frame but no factory in this fixture. Zero is also what
  // GetCurrentViewId returns when no screen is shown, so it must not work as a way to leave the
  // current one.
  for (int id : {CMainFrame::kResearch, CMainFrame::kReports, 145, 0, 999}) {
    frame->SwitchView(id);
    EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kWelcome) << id;
    EXPECT_EQ(frame->GetView(id), nullptr) << id;
  }
  EXPECT_TRUE(LastScreenWrites().empty());
  EXPECT_EQ(frame->windowTitle().toStdString(), "Quillmark - Welcome");
  // Its View command is disabled; an existing screen's is enabled and checked
  // while it is shown.
  EXPECT_FALSE(frame->UpdateCommand(CMainFrame::kCmdViewReports).enabled);
  frame->ShowAccountsView();
  CommandState accounts = frame->UpdateCommand(CMainFrame::kCmdViewAccounts);
  EXPECT_TRUE(accounts.enabled);
  EXPECT_TRUE(accounts.checked);
  EXPECT_FALSE(frame->UpdateCommand(CMainFrame::kCmdViewTransactions).checked);
}

TEST_F(MainFrameTest, CommandsGoToTheScreenThenTheFrameThenTheApplication) {
  DeletingScreen* screen = nullptr;
  // The factory also leaves the pointer in the test's variable, so it stays null until the Groups
  // screen is first switched to. The widget belongs to the parent it is given and must not be
  // deleted here.
  frame->RegisterScreen(CMainFrame::kGroups, [&screen](QWidget* parent) { return screen = new DeletingScreen(parent); });
  AboutTarget app;
  frame->SetApplicationTarget(&app);
  Start();
  // Nobody handles Delete on the Welcome screen; Sync Download is the
  // frame's, with a client.
  EXPECT_FALSE(frame->UpdateCommand(CMainFrame::kCmdDelete).enabled);
  // False tells the caller that no target on the route took the command.
  EXPECT_FALSE(frame->RouteCommand(CMainFrame::kCmdDelete));
  EXPECT_TRUE(frame->UpdateCommand(CMainFrame::kCmdSyncDownload).enabled);
  EXPECT_TRUE(frame->RouteCommand(CMainFrame::kCmdAbout));
  EXPECT_EQ(app.abouts, 1);
  // F5 goes to the Groups screen through the frame's View command.
  EXPECT_TRUE(frame->RouteCommand(CMainFrame::kCmdViewGroups));
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kGroups);
  EXPECT_TRUE(frame->UpdateCommand(CMainFrame::kCmdDelete).enabled);
  EXPECT_TRUE(frame->RouteCommand(CMainFrame::kCmdDelete));
  EXPECT_EQ(screen->deletes, 1);
  // The screen fills the pane it has a rule for; the frame keeps the others empty.
  frame->UpdateAllCommands();
  // A pane's object name is "Pane" followed by its id. The text arrives only through
  // UpdateAllCommands, which asks the route for each pane's state.
  EXPECT_EQ(frame->findChild<QLabel*>("Pane32835")->text().toStdString(), "Total Transactions: 3");
  EXPECT_EQ(frame->findChild<QLabel*>("Pane32836")->text().toStdString(), "");
  EXPECT_TRUE(frame->Action(CMainFrame::kCmdSyncDownload)->isEnabled());
  // F12 saves the client's data, with a client only.
  EXPECT_TRUE(frame->UpdateCommand(CMainFrame::kCmdSaveClientData).enabled);
  EXPECT_TRUE(frame->RouteCommand(CMainFrame::kCmdSaveClientData));
  // The action was enabled by the UpdateAllCommands above, through the screen's own rule; on
  // Welcome the same command was disabled.
  EXPECT_TRUE(frame->Action(CMainFrame::kCmdDelete)->isEnabled());
}

TEST_F(MainFrameTest, SixPopupsWithMnemonicsAndTheViewKeys) {
  const char* titles[] = {"&File", "&Edit", "&View", "&Tools", "&Sync", "&Help"};
  // Fatal on a mismatch, because the loop below indexes six popups.
  ASSERT_EQ(frame->Popups().size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(frame->Popups()[i]->title().toStdString(), titles[i]);
    EXPECT_FALSE(frame->Popups()[i]->actions().isEmpty()) << titles[i];
  }
  const std::pair<int, const char*> keys[] = {
      {CMainFrame::kCmdViewAccounts, "F2"}, {CMainFrame::kCmdViewTransactions, "F3"},
      {CMainFrame::kCmdViewPerformance, "F4"}, {CMainFrame::kCmdViewGroups, "F5"},
      {CMainFrame::kCmdViewReports, "F6"}, {CMainFrame::kCmdViewResearch, "F7"},
      {CMainFrame::kCmdExit, "Alt+X"}, {CMainFrame::kCmdHelpContents, "F1"}};
  // toString() gives Qt's portable form of a shortcut, so the expected texts hold for every
  // platform and language.
  for (const auto& [id, key] : keys) EXPECT_EQ(frame->Action(id)->shortcut().toString().toStdString(), key) << id;
  // The panes are at least as wide as their sample texts.
  QLabel* total = frame->findChild<QLabel*>("Pane32835");
  ASSERT_NE(total, nullptr);
  // The sample is measured with the pane's own font, so the check holds whatever font the machine
  // has. Eight digits is the room the total must have.
  EXPECT_GE(total->minimumWidth(), total->fontMetrics().horizontalAdvance("Total Transactions: 99999999"));
}

// Made as small as it goes, the window still shows its status panes side
// by side, each as wide as its sample text; the screen scrolls instead.
TEST_F(MainFrameTest, TheStatusPanesStayWholeAtTheLeastWindow) {
  frame->show();
  frame->resize(100, 100);
  // The layout settles while events are processed; the geometry read below would otherwise be from
  // before the resize.
  QApplication::processEvents();
  std::vector<QLabel*> panes;
  for (int id : {CMainFrame::kPaneClient, CMainFrame::kPaneWashSale, CMainFrame::kPaneDatePrefs,
                 CMainFrame::kPaneTotal}) {
    QLabel* pane = frame->findChild<QLabel*>(QStringLiteral("Pane%1").arg(id));
    ASSERT_NE(pane, nullptr) << id;
    EXPECT_GE(pane->width(), pane->minimumWidth()) << id;
    EXPECT_GE(pane->geometry().left(), 0) << id;
    // geometry() is relative to the pane's parent, so the right edge is mapped into the frame
    // first. A pane starting at x 40 and 60 wide ends at 100, which must not lie beyond the
    // frame's width.
    EXPECT_LE(pane->mapTo(frame.get(), QPoint(pane->width(), 0)).x(), frame->width()) << id;
    // Each pane is compared with those already collected, 0 + 1 + 2 + 3 = 6 comparisons, which
    // covers every pair of the four once.
    for (QLabel* other : panes) EXPECT_FALSE(pane->geometry().intersects(other->geometry())) << id;
    panes.push_back(pane);
  }
}

TEST_F(MainFrameTest, TheBestFitPageNamesToolsItemsThatExist) {
  // Index 3 is Tools, by the popup order that SixPopupsWithMnemonicsAndTheViewKeys pins down.
  QMenu* tools = frame->Popups()[3];
  std::vector<std::string> items;
  // The mnemonic mark is taken out, since the page's text names the items without it.
  for (QAction* action : tools->actions()) items.push_back(action->text().remove('&').toStdString());
  const std::string text = CReconBestGuessDlg::kSeeAlsoText;
  // The lazy group ends at the nearest " to fix". A greedy one would run from the first "Tools/"
  // to the last " to fix" and turn two item names into one long match.
  const std::regex named("Tools/(.+?) to fix");
  int found = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it, ++found)
    EXPECT_NE(std::find(items.begin(), items.end(), (*it)[1].str()), items.end())
        << (*it)[1].str() << " in " << ::testing::PrintToString(items);
  // Without this count the test would pass on a text where the pattern matches nothing, as the
  // loop would never run.
  EXPECT_EQ(found, 2);
}

TEST_F(MainFrameTest, OnlineHelpOpensOnlyWebAddresses) {
  Start();
  frame->ShowAccountsView();
  // No help table and no "help_url": nothing opens.
  frame->RouteCommand(CMainFrame::kCmdOnlineHelp);
  EXPECT_TRUE(opened.empty());
  std::unique_ptr<HTag> info = qmtest::ReadTagText(
      "<brokers><table name=\"help_table\"><element screen_name=\"Accounts\" help_url=\"https://help.example/a\"/>"
      "<element screen_name=\"Accounts\" help_url=\"https://help.example/second\"/>"
      "<element screen_name=\"Transactions\" help_url=\"file:///etc/passwd\"/></table>"
      "<table name=\"qm_services\"><element qm_service=\"eod_price\" qm_service_url=\"https://p.example/eod\"/>"
      "</table></brokers>");
  ASSERT_TRUE(info);
  // Accounts has two rows in the help table and the first one counts, as the first case below
  // shows.
  frame->LoadHelpTable(info.get());
  frame->LoadServiceTable(info.get());
  // A set "help_url" comes before the table, and a bad one is not replaced by it: with
  // "javascript:alert(1)" Accounts opens nothing, although its table row holds a web address.
  struct Case {
    int screen;
    const char* setting;
    std::vector<std::string> opened;
  } cases[] = {
      {CMainFrame::kAccounts, "", {"https://help.example/a"}},
      {CMainFrame::kTransactions, "", {}},  // not a web address
      {CMainFrame::kTransactions, "http://faq.example/", {"http://faq.example/"}},
      {CMainFrame::kAccounts, "javascript:alert(1)", {}},
      {CMainFrame::kAccounts, "/usr/bin/xterm", {}},
  };
  for (const Case& c : cases) {
    opened.clear();
    StoreSetting("help_url", c.setting);
    frame->SwitchView(c.screen);
    frame->RouteCommand(CMainFrame::kCmdHelpContents);
    EXPECT_EQ(opened, c.opened) << c.screen << " " << c.setting;
  }
  std::string url = "unchanged";
  EXPECT_TRUE(frame->GetServiceUrl("eod_price", url));
  EXPECT_EQ(url, "https://p.example/eod");
  // The string is set again so that a lookup that fails can be seen to leave the caller's value
  // alone.
  url = "unchanged";
  EXPECT_FALSE(frame->GetServiceUrl("eod_fx_rate", url));
  EXPECT_EQ(url, "unchanged");
}

TEST_F(MainFrameTest, OnlineHelpOpensTheInstalledGuideAndTellsAFailedHandOff) {
  // The guide installed with the program, in a shared folder of its own.
  const std::string share = qmtest::MakeTempFolder("help_share");
  std::filesystem::create_directories(share + "/help");
  // The temporary stream is closed at the end of this statement, so the page is on disk before
  // help is asked for.
  std::ofstream(share + "/help/index.html") << "<html></html>";
  // The variable holds for the whole process and is removed at the end; otherwise a later test
  // that expects no help at all would find this guide. The frame was already built in SetUp, so
  // the folder has to be looked up after construction.
  setenv("QUILLMARK_SHARE", share.c_str(), 1);
  Start();
  frame->ShowAccountsView();
  frame->RouteCommand(CMainFrame::kCmdOnlineHelp);
  ASSERT_EQ(opened.size(), 1u);
  // The fragment follows the screen that is shown, here Accounts.
  EXPECT_EQ(opened[0], "file://" + share + "/help/index.html#accounts");
  // A set address still wins.
  StoreSetting("help_url", "https://faq.example/");
  frame->RouteCommand(CMainFrame::kCmdHelpContents);
  EXPECT_EQ(opened.back(), "https://faq.example/");
  StoreSetting("help_url", "");
  // No browser: the address is shown.
  qmtest::Messages().Clear();
  // False stands for a failed hand-off. This opener does not add to the collected addresses, so
  // the message is the only trace of the attempt.
  frame->SetUrlOpener([](const std::string&) { return false; });
  frame->RouteCommand(CMainFrame::kCmdOnlineHelp);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_NE(qmtest::Messages().Messages()[0].text.find("file://" + share + "/help/index.html"), std::string::npos);
  unsetenv("QUILLMARK_SHARE");
}

TEST_F(MainFrameTest, EachPopupOpensByItsAltMnemonic) {
  Start();
  frame->show();
  frame->activateWindow();
  // The window has to be on screen before keys are sent to it, or the menus might not open.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qmtest::kStateGuardMs));
  const char letters[] = {'F', 'E', 'V', 'T', 'S', 'H'};
  for (size_t i = 0; i < 6; ++i) {
    QMenu* popup = frame->Popups()[i];
    // Qt's letter keys follow each other as in the alphabet: 'E' - 'A' is 4, and Key_A + 4 is
    // Key_E.
    QTest::keyClick(frame.get(), static_cast<Qt::Key>(Qt::Key_A + (letters[i] - 'A')), Qt::AltModifier);
    // The two minutes are only an upper limit; the wait ends as soon as the popup is visible, and
    // it keeps events running meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 120000)) << letters[i];
    // Closed before the next letter, so that each Alt key meets a menu bar with nothing open.
    popup->close();
    EXPECT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }, 120000)) << letters[i];
  }
}

TEST(StartupPicture, ShowsOnceWhenEnabledAndGoesByItself) {
  // The enabled flag belongs to the class, not to a window, so the test sets it before each part
  // and leaves it off at the end.
  GSplashWnd::Enable(false);
  GSplashWnd::Show();
  EXPECT_EQ(GSplashWnd::GetInstance(), nullptr);
  GSplashWnd::Enable(true);
  GSplashWnd::Show();
  GSplashWnd* first = GSplashWnd::GetInstance();
  ASSERT_NE(first, nullptr);
  GSplashWnd::Show();
  EXPECT_EQ(GSplashWnd::GetInstance(), first);
  int shown = 0;
  // The instance pointer alone could not reveal a second window, so the visible pictures among all
  // top-level windows are counted.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<GSplashWnd*>(w) && w->isVisible()) ++shown;
  EXPECT_EQ(shown, 1);
  GSplashWnd::Hide();
  EXPECT_EQ(GSplashWnd::GetInstance(), nullptr);
  // Left alone, it goes after its ten seconds.
  GSplashWnd::Show();
  ASSERT_NE(GSplashWnd::GetInstance(), nullptr);
  // qWaitFor runs the event loop, which the picture needs in order to time out. The extra 120000
  // ms are slack for a slow machine; the wait ends once the instance is gone.
  EXPECT_TRUE(QTest::qWaitFor([] { return GSplashWnd::GetInstance() == nullptr; }, GSplashWnd::kTimeoutMs + 120000));
  GSplashWnd::Enable(false);
}

}  // namespace
