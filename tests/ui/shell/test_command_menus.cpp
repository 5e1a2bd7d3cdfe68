// The Edit, View, Tools and Help menus: their items in order, mnemonics and
// keys, the enable rules, the routing of the commands to their screens and
// dialogs, the dialog-command table's follow-ups and the frame's own
// handlers, with the rest of the program recorded.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "import/wizard/WizardPage.h"
#include "model/accounts/HSession.h"
#include "screens/accounts/HAccountDialog.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/HTipDialog.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/CommandMenus.h"
#include "ui/shell/frame/DialogCommands.h"

namespace {

using dialogcommands::DialogOutcome;

// A screen that records every command it is given and takes the ids it is
// told to.
class RecordingScreen : public QWidget, public ICommandTarget {
 public:
  explicit RecordingScreen(QWidget* parent, std::set<int> takes) : QWidget(parent), m_takes(std::move(takes)) {}
  std::vector<int> commands;
  // An id outside the set is refused and leaves no trace in commands, so a test reading that list
  // sees just the commands this screen accepted, in order of arrival.
  bool OnCommand(int id) override {
    if (!m_takes.count(id)) return false;
    commands.push_back(id);
    return true;
  }
  // Enabling goes by the same set as OnCommand, so a command this screen reports as enabled is one
  // it will also take. For other ids the state is left as it came in.
  bool OnUpdateCommand(int id, CommandState& state) override {
    if (!m_takes.count(id)) return false;
    state.enabled = true;
    return true;
  }

 private:
  std::set<int> m_takes;
};

// Records the dialogs shown and answers Cancel.
class RecordingPages : public WizardPageHost {
 public:
  // Holds the typeid name of each page's dynamic type. Those names differ between compilers, so
  // tests compare them with typeid(SomeDialog).name() and not with a literal.
  std::vector<std::string> shown;
  int ShowPage(WizardPageModel& page) override {
    shown.push_back(typeid(page).name());
    return kAnswerCancel;
  }
};

// The fixture replaces what surrounds the frame: services append a word to calls, dialogs go to
// pages, and screens are recorders. A test routes a command and then reads these three records to
// see where it went and in which order.
class CommandMenusTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // Client commands are disabled while the session has no client, so one is selected before each
    // test; the test that needs none destroys the session itself.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    SetWizardPageHost(&pages);
    // The reset comes first so that nothing set by an earlier user of these shared services
    // remains beside the recorders filled in below.
    dialogcommands::ResetFrameServices();
    dialogcommands::Services& s = dialogcommands::FrameServices();
    s.notifyAllPages = [this] { calls.push_back("notify"); };
    s.applyPendingCorporateActions = [this] { calls.push_back("apply pending"); };
    s.regroupIfDirty = [this] { calls.push_back("regroup"); };
    // The three passes that return a bool report success here, so the tests follow the path after
    // a pass that worked.
    s.fixSequences = [this] {
      calls.push_back("fix sequences");
      return true;
    };
    s.autoExpire = [this] {
      calls.push_back("auto expire");
      return true;
    };
    s.removeCancelledTrades = [this] {
      calls.push_back("remove cancelled");
      return true;
    };
    frame = std::make_unique<CMainFrame>(&settings);
    // The command ids each screen accepts. Reports and Welcome accept none, so when one of them is
    // shown and a command still succeeds, it was the frame that found the target elsewhere.
    const std::map<int, std::set<int>> takes = {
        {CMainFrame::kAccounts, {CMainFrame::kCmdAddAccount}},
        {CMainFrame::kTransactions, {commandmenus::kCmdShowFindView, commandmenus::kCmdShowReminders, 32832}},
        {CMainFrame::kPerformance, {commandmenus::kCmdWatchList, commandmenus::kCmdPositionMonitor}},
        {CMainFrame::kReports, {}},
        {CMainFrame::kWelcome, {}}};
    for (const auto& [id, ids] : takes) {
      // Plain copies, because a C++17 lambda cannot portably capture structured bindings, and
      // because the factory is stored in the frame, which outlives this loop and the local map.
      const int viewId = id;
      const std::set<int> taken = ids;
      frame->RegisterScreen(id, [this, viewId, taken](QWidget* parent) {
        auto* screen = new RecordingScreen(parent, taken);
        // The widget belongs to its Qt parent; the map keeps a bare pointer for the tests, valid
        // no longer than the frame.
        screens[viewId] = screen;
        return screen;
      });
    }
    // Each of the four screens is shown once, so its factory has run before a test starts. Tests
    // use screens[id]-> without a check, and operator[] would yield a null pointer for a screen
    // not made yet.
    for (int id : {CMainFrame::kReports, CMainFrame::kPerformance, CMainFrame::kTransactions, CMainFrame::kAccounts})
      frame->SwitchView(id);
    frame->SetStarted(true);
    // Tests begin on Welcome, and several check that it is still the shown view to prove that a
    // command did not switch screens.
    frame->SwitchView(CMainFrame::kWelcome);
  }
  void TearDown() override {
    // The frame goes first, while the services, the page host and the settings it was given still
    // exist.
    frame.reset();
    // Dialog registrations live outside the fixture, and some test lambdas capture locals by
    // reference, such as the counter shown. Every row is therefore emptied before the next test.
    for (const dialogcommands::DialogCommand& row : dialogcommands::Table())
      dialogcommands::RegisterDialog(row.id, nullptr);
    // The service lambdas capture this and the page host is a member of the fixture, so both must
    // be let go before the fixture is destroyed.
    dialogcommands::ResetFrameServices();
    SetWizardPageHost(nullptr);
  }
  // Gives null for an unknown name. Items uses the result unchecked, so callers must pass the
  // object name of a menu the frame has.
  QMenu* Menu(const char* name) const {
    for (QMenu* menu : frame->Popups())
      if (menu->objectName() == name) return menu;
    return nullptr;
  }
  // The menu's items as (id, text), a rule as (0, "").
  std::vector<std::pair<int, std::string>> Items(const char* name) const {
    std::vector<std::pair<int, std::string>> items;
    // The text keeps its ampersand, so comparing whole items checks the mnemonics along with the
    // wording.
    for (QAction* a : Menu(name)->actions())
      items.emplace_back(a->isSeparator() ? 0 : a->data().toInt(), a->text().toStdString());
    return items;
  }
  void Settle() { QCoreApplication::processEvents(); }

  // Declared before frame, which is given its address; members are destroyed in reverse order, so
  // the settings last longer than the frame.
  AppSettings settings;
  RecordingPages pages;
  std::unique_ptr<CMainFrame> frame;
  std::map<int, RecordingScreen*> screens;
  // One log shared by all the service recorders, so that the order between different services can
  // be checked too.
  std::vector<std::string> calls;
};

TEST_F(CommandMenusTest, TheMenusHoldTheirItemsInOrder) {
  using P = std::pair<int, std::string>;
  EXPECT_EQ(Items("EditMenu"), (std::vector<P>{{32810, "&Delete"},
                                               {0, ""},
                                               {32793, "&Account(s) - Add"},
                                               {0, ""},
                                               {32800, "&Symbol(s) - Add/Modify"},
                                               {32802, "Symbol(s) - &Corporate Actions"},
                                               {32852, "Symbol(s) - &Rename/Change Name"},
                                               {0, ""},
                                               {32794, "&Transaction(s) - Add/Modify"},
                                               {32805, "Transaction(s) - &Journal Out"},
                                               {32818, "Transaction(s) - &Move to Account"},
                                               {0, ""},
                                               {32803, "Mar&k to Market"},
                                               {0, ""},
                                               {32819, "&Watch List - Add/Modify"},
                                               {32821, "&Position Monitor - Add/Modify"},
                                               {32820, "Risk Pro&file(s) - Add/Modify"}, {32822, "Adjust Trades # Se&quence..."}}));
  // For the View and Tools menus just the ids are compared, with 0 for each rule; the wording is
  // checked for the first View item alone.
  std::vector<int> view;
  for (const P& item : Items("ViewMenu")) view.push_back(item.first);
  EXPECT_EQ(view, (std::vector<int>{32797, 0, 32774, 32773, 32777, 32775, 32783, 32776, 0, 32787, 32788, 32789,
                                    32790, 32791, 0, 32870, 0, 59392, 59393}));
  EXPECT_EQ(Items("ViewMenu")[0].second, "Pr&operties");
  std::vector<int> tools;
  for (const P& item : Items("ToolsMenu")) tools.push_back(item.first);
  EXPECT_EQ(tools, (std::vector<int>{32876, 32879, 0, 32875, 32873, 32882, 32874, 32919, 0, 32801, 32899, 32883,
                                     32868, 0, 32911, 32848, 32847, 0, 32881, 32845, 32846, 0, 32849}));
  EXPECT_EQ(Items("HelpMenu"), (std::vector<P>{{57670, "&Contents"},
                                               {32816, "&Online Help"},
                                               {0, ""},
                                               {32884, "&Helpful Advice"},
                                               {0, ""},
                                               {57664, "&About Quillmark"}}));
  // The keys of the menus' commands.
  const std::pair<int, const char*> keys[] = {{32810, "Ctrl+D"}, {32793, "Ctrl+E"}, {32794, "Ctrl+T"}, {57670, "F1"}};
  // QKeySequence::toString gives the portable form by default, so these texts do not depend on the
  // platform or the language.
  for (const auto& [id, key] : keys) EXPECT_EQ(frame->Action(id)->shortcut().toString().toStdString(), key) << id;
}

TEST_F(CommandMenusTest, EveryItemHasAMnemonicOfItsOwnInItsMenu) {
  for (const char* name : {"EditMenu", "ViewMenu", "ToolsMenu", "HelpMenu"}) {
    // A new set for each menu: a letter may be used again in another menu, but not twice in the
    // same one.
    std::set<QChar> letters;
    for (QAction* a : Menu(name)->actions()) {
      if (a->isSeparator()) continue;
      const QString text = a->text();
      const int at = text.indexOf('&');
      ASSERT_GE(at, 0) << name << " " << text.toStdString();
      // Rules out an ampersand at the very end, where at(at + 1) below would read past the text.
      ASSERT_LT(at + 1, text.size());
      // insert(...).second is false if the letter is already there, and case is ignored. In the
      // Edit menu "&Move to Account" takes m, so "Mar&k to Market" has to use k.
      EXPECT_TRUE(letters.insert(text.at(at + 1).toLower()).second) << name << " " << text.toStdString();
    }
  }
}

TEST_F(CommandMenusTest, WithoutAClientEveryClientCommandIsDisabled) {
  const int clientCommands[] = {32793, 32818, 32819, 32821, 32876, 32868, 32846, 32875};
  // An unregistered dialog would disable its command as well. With 32818 and 32875 registered, the
  // missing client is the one reason left for them to be refused.
  dialogcommands::RegisterDialog(32818, [] { return DialogOutcome{}; });
  dialogcommands::RegisterDialog(32875, [] { return DialogOutcome{}; });
  dialogcommands::RegisterDialog(32919, [] { return DialogOutcome{}; });
  // The next Instance() call gives a session with no client selected, which the assertion confirms
  // before anything is concluded from it.
  HSession::Destroy();
  ASSERT_FALSE(HSession::Instance()->HasClient());
  for (int id : clientCommands) {
    EXPECT_FALSE(frame->UpdateCommand(id).enabled) << id;
    EXPECT_FALSE(frame->RouteCommand(id)) << id;
  }
  // The "always" commands.
  EXPECT_TRUE(frame->UpdateCommand(32919).enabled);
  EXPECT_TRUE(frame->UpdateCommand(32884).enabled);
  EXPECT_TRUE(calls.empty());
}

TEST_F(CommandMenusTest, ADialogNotBuiltLeavesItsCommandDisabledUntilItRegisters) {
  // The dialogs the frame's own menu modules run are there from the start.
  const std::set<int> built = {32801, 32802, 32803, 32805};
  for (const dialogcommands::DialogCommand& row : dialogcommands::Table()) {
    if (built.count(row.id)) continue;
    // A row without a dialog must be both shown as disabled and refused when routed, since a
    // command can also arrive without its menu item.
    EXPECT_FALSE(frame->UpdateCommand(row.id).enabled) << row.id;
    EXPECT_FALSE(frame->RouteCommand(row.id)) << row.id;
  }
  int shown = 0;
  // Registered after the frame was made: the command becomes available at once, without rebuilding
  // the menus.
  dialogcommands::RegisterDialog(32874, [&shown] {
    ++shown;
    return DialogOutcome{};
  });
  // The toolbar's button and the menu's item run the one wizard.
  for (int id : {32874, 32851}) {
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;
    EXPECT_TRUE(frame->RouteCommand(id)) << id;
  }
  // Two ids were routed and one function was registered, under 32874, so a count of 2 shows that
  // 32851 reaches the same registration.
  EXPECT_EQ(shown, 2);
  EXPECT_TRUE(calls.empty());
}

TEST_F(CommandMenusTest, TheFollowUpsOfTheTableRunAsItsRowsSay) {
  struct Case {
    int id;
    DialogOutcome outcome;
    std::vector<std::string> calls;
  } cases[] = {
      {32875, {platform::kIdOk, false}, {"notify"}},      // on OK
      {32875, {platform::kIdCancel, true}, {}},           // Cancel: nothing
      {32873, {platform::kIdOk, true}, {}},               // nothing follows
  };
  // Each row replaces the previous handler for its id. The second row shows that for 32875 a true
  // second field does not count after Cancel, and the third that 32873 has no follow-up even after
  // OK.
  for (const Case& c : cases) {
    calls.clear();
    // The handler stays registered after this pass of the loop, so it holds its own copy of the
    // outcome.
    const DialogOutcome outcome = c.outcome;
    dialogcommands::RegisterDialog(c.id, [outcome] { return outcome; });
    EXPECT_TRUE(frame->RouteCommand(c.id)) << c.id;
    EXPECT_EQ(calls, c.calls) << c.id << " " << c.outcome.result;
  }
}

TEST_F(CommandMenusTest, MovingTransactionsRegroupsAfterOkOrAMoveAndAlwaysTellsTheTransactionsScreen) {
  struct Case {
    DialogOutcome outcome;
    std::vector<std::string> calls;
  } cases[] = {
      {{platform::kIdOk, false}, {"apply pending", "regroup", "notify"}},
      {{platform::kIdCancel, true}, {"apply pending", "regroup", "notify"}},
      {{platform::kIdCancel, false}, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    // Both records are emptied for each case; otherwise the 32832 from the case before would still
    // be counted below.
    screens[CMainFrame::kTransactions]->commands.clear();
    const DialogOutcome outcome = c.outcome;
    dialogcommands::RegisterDialog(32818, [outcome] { return outcome; });
    ASSERT_TRUE(frame->RouteCommand(commandmenus::kCmdMoveToAccount));
    // The order matters: pending corporate actions are applied before the regroup, and the pages
    // are told last. OK with no move and Cancel after a move both lead here; Cancel without a move
    // calls nothing.
    EXPECT_EQ(calls, c.calls);
    // Expected in all three cases, also when nothing was moved, and exactly once.
    EXPECT_EQ(screens[CMainFrame::kTransactions]->commands, std::vector<int>{32832});
    EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kWelcome);
  }
}

TEST_F(CommandMenusTest, AddAccountGoesToTheAccountsScreenThereAndToTheDialogElsewhere) {
  frame->ShowAccountsView();
  ASSERT_TRUE(frame->RouteCommand(CMainFrame::kCmdAddAccount));
  EXPECT_EQ(screens[CMainFrame::kAccounts]->commands, std::vector<int>{CMainFrame::kCmdAddAccount});
  EXPECT_TRUE(pages.shown.empty());
  frame->ShowReportsView();
  // Reports accepts no command at all, so the command being enabled here comes from the frame's
  // own handling.
  ASSERT_TRUE(frame->UpdateCommand(CMainFrame::kCmdAddAccount).enabled);
  ASSERT_TRUE(frame->RouteCommand(CMainFrame::kCmdAddAccount));
  EXPECT_EQ(pages.shown, std::vector<std::string>{typeid(HAccountDialog).name()});
  // Still the one command from the first half: the dialog was shown instead of handing the command
  // to the hidden Accounts screen.
  EXPECT_EQ(screens[CMainFrame::kAccounts]->commands.size(), 1u);
  EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kReports);
}

TEST_F(CommandMenusTest, WatchListAndPositionMonitorGoToThePerformanceScreenWithoutASwitch) {
  frame->ShowReportsView();
  for (int id : {commandmenus::kCmdPositionMonitor, commandmenus::kCmdWatchList}) {
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;
    EXPECT_TRUE(frame->RouteCommand(id)) << id;
  }
  // The ids stand in the order they were routed, Position Monitor before Watch List, and each
  // arrived once although Performance was not the shown screen.
  EXPECT_EQ(screens[CMainFrame::kPerformance]->commands, (std::vector<int>{32821, 32819}));
  EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kReports);
}

TEST_F(CommandMenusTest, FindTransactionsSwitchesThenHandsTheFindCommandOn) {
  frame->ShowReportsView();
  ASSERT_TRUE(frame->RouteCommand(commandmenus::kCmdFindTransactions));
  EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kTransactions);
  // Posted: it arrives once the command has ended.
  EXPECT_TRUE(screens[CMainFrame::kTransactions]->commands.empty());
  Settle();
  // What arrives is the show-find-view command, not the one that was routed; the recorder would
  // refuse the latter.
  EXPECT_EQ(screens[CMainFrame::kTransactions]->commands, std::vector<int>{commandmenus::kCmdShowFindView});
}

TEST_F(CommandMenusTest, ThePreferencesPagesOpenOnceTheSheetExists) {
  const int ids[] = {commandmenus::kCmdRiskProfiles, commandmenus::kCmdDuplicates, commandmenus::kCmdReportPreferences};
  // Without a sheet (the frame gives it one when it is made).
  dialogcommands::FrameServices().showPreferences = nullptr;
  for (int id : ids) EXPECT_FALSE(frame->UpdateCommand(id).enabled) << id;
  std::vector<int> opened;
  // Set on a frame that already exists: the enable rule looks at the service when asked, so the
  // same ids that were disabled above are now enabled.
  dialogcommands::FrameServices().showPreferences = [&opened](int page) { opened.push_back(page); };
  for (int id : ids) {
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;
    EXPECT_TRUE(frame->RouteCommand(id)) << id;
  }
  // "Risk Profile", "Duplicates", "Tax Reports".
  EXPECT_EQ(opened, (std::vector<int>{7, 5, 6}));
}

TEST_F(CommandMenusTest, CancelledTradesRunTheRemovalPass) {
  ASSERT_TRUE(frame->RouteCommand(commandmenus::kCmdCancelledTrades));
  // The whole log is this one entry, so no notify or regroup is called after the pass, although it
  // reported success.
  EXPECT_EQ(calls, std::vector<std::string>{"remove cancelled"});
}

TEST_F(CommandMenusTest, ExpiringOptionsWithoutRemindersFixesSequencesThenExpires) {
  qmtest::Messages().Clear();
  ASSERT_TRUE(frame->RouteCommand(commandmenus::kCmdExpireOptions));
  // With no reminder in the database the user is asked nothing.
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  // The pages are told twice, once after the sequences are fixed and again after the expiry pass.
  EXPECT_EQ(calls, (std::vector<std::string>{"fix sequences", "notify", "auto expire", "notify"}));
}

TEST_F(CommandMenusTest, ExpiringOptionsWithAPendingReminderAsksAndCancelGoesOn) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(qmtest::Exec(
      "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_exp_date, sym_cont_size, sym_desc) "
      "values ('ACME', 'ACME', 0, NULL, NULL, NULL, 'Acme'), "
      "('OPTC', 'OPTC', 1, 'ACME', '2099-06-20 12:00:00', 100000000, 'Acme call')"));
  // Row 900 is the reminder the question is about. It refers to account 1 and the symbol OPTC, so
  // both are inserted before it.
  ASSERT_TRUE(qmtest::Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                           "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_dup) values "
                           "(900, 48, 2, 1, 10000000, 0, '2011-03-01 12:00:00', 0, 1, 'OPTC', 0)"));
  qmtest::Messages().Clear();
  // The answer is set before routing because the question is asked while the command runs.
  qmtest::Messages().Answer(platform::kIdCancel);
  ASSERT_TRUE(frame->RouteCommand(commandmenus::kCmdExpireOptions));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, commandmenus::kRemindersQuestion);
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOkCancel | platform::kMbIconWarning);
  // The same four calls as without a reminder: Cancel declines to look at the reminders but does
  // not stop the expiry.
  EXPECT_EQ(calls, (std::vector<std::string>{"fix sequences", "notify", "auto expire", "notify"}));
  EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kWelcome);
  // The reminder is still pending.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_id = 900"), "1");
}

TEST_F(CommandMenusTest, HelpfulAdviceOpensTheTipsDialogOfTheShownScreen) {
  struct Shown {
    // No tips dialog leaves this at -1, which the final comparison with the Reports id would show.
    int mode = -1;
  } shown;
  class AdvicePages : public WizardPageHost {
   public:
    explicit AdvicePages(Shown& s) : m_shown(s) {}
    int ShowPage(WizardPageModel& page) override {
      // The cast lets any other page pass without touching the recorded mode.
      if (auto* tips = dynamic_cast<HTipDialog*>(&page)) m_shown.mode = tips->Mode();
      return kAnswerCancel;
    }

   private:
    Shown& m_shown;
  } advice(shown);
  SetWizardPageHost(&advice);
  frame->ShowReportsView();
  EXPECT_TRUE(frame->UpdateCommand(CMainFrame::kCmdHelpfulAdvice).enabled);
  ASSERT_TRUE(frame->RouteCommand(CMainFrame::kCmdHelpfulAdvice));
  EXPECT_EQ(shown.mode, CMainFrame::kReports);
  // The local host is about to go out of scope, so the fixture's own is put back before the test
  // ends.
  SetWizardPageHost(&pages);
}

}  // namespace
