// Adding, changing and repairing trades from the Transactions screen over the
// embedded database: the dialog each chooser answer reaches, the edit
// restrictions with their messages and outcomes, the row menu, and the
// repairs of the row menu on stored trades, with the dialogs recorded through
// the editing dialogs' set.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/TextConv.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "ledgerbase/HEnum.h"
#include "platform/StringTable.h"
#include "screens/EditDialogs.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransEditing.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using namespace transedit;
using eventtest::Exec;
using eventtest::ScalarOf;
using qmtest::Messages;

// Every dialog the editing opens, as a line of text.
class DialogRecorder {
 public:
  // Overwrites the process-wide dialog set with an empty one first, so that a callback a test has
  // set to nullptr comes back on a second Install and nothing is left from another recorder. The
  // callbacks hold this recorder's address, so the set has to be emptied with Remove before the
  // recorder dies. The list of opened dialogs and the scripted answers are left as they are.
  void Install() {
    EditDialogSet& d = EditDialogs();
    d = EditDialogSet();
    // The type and action are handed back even when the answer is false, which lets a test check
    // that a cancelled chooser opens nothing although a usable action came with it.
    d.chooseTransactionType = [this](int filter, int& type, int& action) {
      opened.push_back("chooser " + std::to_string(filter));
      type = chosenType;
      action = chosenAction;
      return chooserOk;
    };
    // The line reads mode, key, security type, action. An empty key leaves two blanks in a row,
    // which is why adding a stock buy is expected as "sheet -1  0 0".
    d.transactionSheet = [this](const TransSheetRequest& r) {
      opened.push_back("sheet " + std::to_string(r.mode) + " " + r.key + " " + std::to_string(r.securityType) + " " +
                       std::to_string(r.action));
      return platform::kIdOk;
    };
    d.optionEvent = [this](int action) {
      opened.push_back("option " + std::to_string(action));
      return platform::kIdOk;
    };
    d.optionEventForTransactionEvent = [this](const std::string& id) {
      opened.push_back("option event of " + id);
      return platform::kIdOk;
    };
    d.optionEventForTransaction = [this](const std::string& id) {
      opened.push_back("option for " + id);
      return platform::kIdOk;
    };
    // The quantity is cut to a whole number to keep the text short, and the time is not recorded,
    // so a test cannot tell from this line which time was passed.
    d.optionEventForReminder = [this](const std::string& symbol, double qty, PackedTime, int action) {
      opened.push_back("option reminder " + symbol + " " + std::to_string(static_cast<int>(qty)) + " " +
                       std::to_string(action));
      return platform::kIdOk;
    };
    d.journalOut = [this] {
      opened.push_back("journal out");
      return platform::kIdOk;
    };
    d.journalOutForJournalEvent = [this](const std::string& id) {
      opened.push_back("journal out event of " + id);
      return platform::kIdOk;
    };
    d.journalOutForTransaction = [this](const std::string& id, const std::string& symbol) {
      opened.push_back("journal out for " + id + " " + symbol);
      return platform::kIdOk;
    };
    d.journalOutForReminder = [this](const std::string& symbol, double qty, PackedTime) {
      opened.push_back("journal out reminder " + symbol + " " + std::to_string(static_cast<int>(qty)));
      return platform::kIdOk;
    };
    // The option flag and the answer are set apart from each other, so a test can pair either flag
    // with OK or Cancel. The flag is written even on Cancel.
    d.applyReminder = [this](const std::string& symbol, PackedTime, int action, bool& optionReminder) {
      opened.push_back("reminder " + symbol + " " + std::to_string(action));
      optionReminder = reminderIsOption;
      return reminderAnswer;
    };
  }
  // Static, as it needs no recorder: it empties the shared set so that no callback keeps pointing
  // at a recorder that is about to go.
  static void Remove() { EditDialogs() = EditDialogSet(); }

  // Grows across calls, as neither Install nor Remove clears it. Tests that run several cases
  // clear it before each one and then compare the whole list, so an extra dialog or a wrong order
  // fails as well as a missing one.
  std::vector<std::string> opened;
  bool chooserOk = true;
  int chosenType = 0;
  int chosenAction = 0;
  bool reminderIsOption = false;
  int reminderAnswer = platform::kIdOk;
};

// The texts in the order they were shown, since the last Messages().Clear(). Reading does not
// empty the log, so a test that checks twice has to clear it in between.
std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const auto& m : Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// ------------------------------------------------------------------ adding

class TransAddTest : public eventtest::EventStoreTest {
 protected:
  void SetUp() override {
    EventStoreTest::SetUp();
    m_dialogs.Install();
  }
  // The recorder is a member of the fixture and dies with it, while the dialog set lives on, so
  // the callbacks are taken out here first.
  void TearDown() override {
    DialogRecorder::Remove();
    EventStoreTest::TearDown();
  }
  DialogRecorder m_dialogs;
};

TEST_F(TransAddTest, EachChooserAnswerReachesItsDialog) {
  // ok, type and action are what the chooser is told to answer; opened is the full list of dialogs
  // expected, with the chooser itself first; invalid tells whether the message about a valid
  // action must appear.
  struct Case {
    bool ok;
    int type, action;
    std::vector<std::string> opened;
    bool invalid;
  };
  // The number behind "option" is the action passed on, 13 for an exercised call and 20 for the
  // expiry; the security type is not handed to that dialog. The three rows marked invalid get past
  // the chooser but have no dialog, so the message is the one sign of the refusal. The last row is
  // a cancel, which has to stay silent.
  const Case cases[] = {
      {true, 0, TransActionBuy, {"chooser 0", "sheet -1  0 0"}, false},
      {true, 1, TransActionSaleCallToOpen, {"chooser 0", "sheet -1  1 9"}, false},
      {true, 0, TransActionMarginInterest, {"chooser 0", "sheet -1  0 39"}, false},
      {true, 1, TransActionExerciseCall, {"chooser 0", "option 13"}, false},
      {true, 2, TransActionExpireSalePutOpen, {"chooser 0", "option 20"}, false},
      {true, 0, TransActionJournalOut, {"chooser 0", "journal out"}, false},
      {true, 0, TransActionCashReturned, {"chooser 0"}, true},
      {true, 0, TransActionCurConv, {"chooser 0"}, true},
      {true, 0, TransActionPutAssignRemind, {"chooser 0"}, true},
      {false, 0, TransActionBuy, {"chooser 0"}, false},
  };
  for (const Case& c : cases) {
    m_dialogs.opened.clear();
    Messages().Clear();
    m_dialogs.chooserOk = c.ok;
    m_dialogs.chosenType = c.type;
    m_dialogs.chosenAction = c.action;
    HTransEditor editor;
    editor.Add();
    EXPECT_EQ(m_dialogs.opened, c.opened) << c.action;
    // Both lists are compared whole, so a case without a message also fails when an unexpected one
    // is shown.
    EXPECT_EQ(Shown(), c.invalid ? std::vector<std::string>{"Please Select a Valid Action"} : std::vector<std::string>{})
        << c.action;
  }
  // Without the type chooser the sheet adds, its action chosen on it.
  EditDialogs().chooseTransactionType = nullptr;
  m_dialogs.opened.clear();
  Messages().Clear();
  HTransEditor().Add();
  // With no chooser to ask, the security type and the action both arrive as -1, and the key is
  // empty as in the other additions.
  EXPECT_EQ(m_dialogs.opened, std::vector<std::string>{"sheet -1  -1 -1"});
  EXPECT_TRUE(Shown().empty());
  // Puts the full set back, chooser included, so that the next check lacks just the one dialog it
  // takes away. The chosen type is still 0 from the last case, and the answer has to be turned
  // back to true after that case's cancel.
  m_dialogs.Install();
  m_dialogs.chooserOk = true;
  // A dialog that is not there says so, and nothing opens.
  EditDialogs().optionEvent = nullptr;
  m_dialogs.opened.clear();
  Messages().Clear();
  m_dialogs.chosenAction = TransActionExerciseCall;
  HTransEditor().Add();
  EXPECT_EQ(m_dialogs.opened, std::vector<std::string>{"chooser 0"});
  ASSERT_EQ(Shown().size(), 1u);
  // A fragment is matched here, while the count of one message is asserted before it, because
  // indexing an empty list would be undefined.
  EXPECT_NE(Shown()[0].find("cannot open the Exercise/Assign/Expire Options dialog"), std::string::npos);
}

// ------------------------------------------------------------------ modifying

class TransModifyTest : public eventtest::EventStoreTest {
 protected:
  void SetUp() override {
    EventStoreTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the inserts below would run against a store that was not set up.
    if (HasFatalFailure()) return;
    m_dialogs.Install();
    auto sale = [](int id) {
      Add({.id = id, .action = TransActionSale, .when = "2010-05-01 10:00:00", .qty = 10, .price = 12, .total = 120});
    };
    auto buy = [](int id) { Add({.id = id, .when = "2010-01-04 10:00:00", .qty = 10, .price = 10, .total = 100}); };
    // The ids are spread so that each restriction has its own trades: the groups below pair most
    // of them, while 7003 and 7016 stay outside any group. 7016 is the trade that nothing
    // restricts.
    for (int id : {7001, 7003, 7004, 7006, 7008, 7014, 7016, 7020}) buy(id);
    for (int id : {7002, 7005, 7009, 7015}) sale(id);
    Add({.id = 7007, .action = TransActionJournalOut, .when = "2010-03-01 10:00:00", .qty = 10, .price = 10,
         .total = 100});
    Add({.id = 7010, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2, .total = 200});
    Add({.id = 7011, .symbol = "XYZC", .action = TransActionAssignCall, .when = "2010-02-01 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    // Left out of the groups on purpose of the table below: with no restriction to answer first,
    // the edit gets as far as the check on the exercise action itself.
    Add({.id = 7012, .symbol = "XYZC", .action = TransActionExerciseCall, .when = "2010-03-01 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = 7013, .symbol = "XYZP", .action = TransActionPutExerciseRemind, .when = "2010-06-19 10:00:00",
         .qty = 2, .price = 0, .total = 0});
    Add({.id = 7021, .action = TransActionSale, .when = "2010-05-01 10:00:00", .qty = 10, .price = 12, .total = 120});
    // The arguments are the opening trade, the closing trade, the group type, the lock and the
    // quantity. This is the one pair with the lock set, and its type is the plain automatic one,
    // so the lock alone explains its restriction.
    Group(7001, 7002, GroupTypeAuto, true, 10);                  // locked
    Group(7004, 7005, GroupTypeManual, false, 10);               // manual
    Group(7006, 7007, GroupTypeQMManagedJournalOut, false, 10);  // journal out
    Group(7008, 7009, GroupTypeQMManagedM2M, false, 10);         // mark-to-market
    Group(7010, 7011, GroupTypeQMManagedOption, false, 1);       // option
    Group(7014, 7015, GroupTypeQMManagedCA, false, 10);          // corporate action
    Group(7020, 7021, GroupTypeQMManagedCover, false, 10);       // cover
    // 7003 belongs to no group and is tied to mark-to-market by these two rows alone. It has to be
    // refused with the same text as 7008, which is tied to it by its group.
    ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (1, '2010-12-31 23:59:59', 1)"));
    ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (1, 7003, 7009)"));
    // Comes last, when the trades, groups and event rows are all in place for the manager to load.
    LoadManager();
  }
  void TearDown() override {
    DialogRecorder::Remove();
    EventStoreTest::TearDown();
  }
  // Calls the editor the way a list row would, with the action as its display text, and returns
  // the editor's own result. The symbol, quantity and time are passed in and not read from the
  // stored trade, so a caller has to supply matching values where they matter. The fixed time
  // equals that of reminder 7013.
  bool Edit(const std::string& id, int action, const std::string& symbol = "XYZ", double qty = 10) {
    const HEnum* actions = HEnum::GetEnum("TransAction");
    HTransEditor editor;
    return editor.EditTransaction(id, actions->GetFriendlyString(action), symbol, qty,
                                  qmtest::MakePacked(2010, 6, 19, 10));
  }
  DialogRecorder m_dialogs;
};

TEST_F(TransModifyTest, RestrictionsDecideTheDialogTheMessageAndTheResult) {
  const std::string useDialog = "Please use appropriate dialog to modify the transaction";
  // answers are the replies queued for the questions the edit will ask, in order; result is what
  // EditTransaction returns, which is separate from whether a dialog opened.
  struct Case {
    std::string id;
    int action;
    std::string symbol;
    std::vector<int> answers;
    bool result;
    std::vector<std::string> opened;
    std::vector<std::string> shown;  // string ids as "#61330", or the text
  };
  // The result follows the sheet's mode: mode 14 comes with false, as the trade is shown but not
  // changed, while modes 1 and 7 come with true. The pair 7020 and 7021 was stored as a cover
  // group and opens in mode 7 without a question. Trade 7010 appears twice to take both branches
  // of its question: OK gives its event dialog and true, Cancel gives the sheet in mode 14 and
  // false.
  const std::vector<Case> cases = {
      // Locked and manual groups: the message, then the sheet shows it.
      {"7001", TransActionBuy, "XYZ", {}, false, {"sheet 14 7001 -1 -1"}, {"#61330"}},
      {"7004", TransActionBuy, "XYZ", {}, false, {"sheet 14 7004 -1 -1"}, {"#61264"}},
      // A Journal Out group: the Journal Out trade is refused; another asks.
      {"7007", TransActionJournalOut, "XYZ", {}, false, {}, {"#61312"}},
      {"7006", TransActionBuy, "XYZ", {platform::kIdOk}, true, {"journal out event of 7006"},
       {kJournalOutEventQuestion}},
      {"7006", TransActionBuy, "XYZ", {platform::kIdCancel}, false, {}, {kJournalOutEventQuestion}},
      // Mark-to-market and corporate actions: their texts only.
      {"7008", TransActionBuy, "XYZ", {}, false, {}, {"#61217"}},
      {"7003", TransActionBuy, "XYZ", {}, false, {}, {"#61217"}},
      {"7014", TransActionBuy, "XYZ", {}, false, {}, {"#61233"}},
      // An option group: a Buy opens the sheet for it silently; an option
      // trade asks, OK opening its event, Cancel the sheet to look at.
      {"7020", TransActionBuy, "XYZ", {}, true, {"sheet 7 7020 -1 -1"}, {}},
      {"7021", TransActionSale, "XYZ", {}, true, {"sheet 7 7021 -1 -1"}, {}},
      {"7010", TransActionSaleCallToOpen, "XYZC", {platform::kIdOk}, true, {"option event of 7010"}, {"#61327"}},
      {"7010", TransActionSaleCallToOpen, "XYZC", {platform::kIdCancel}, false, {"sheet 14 7010 -1 -1"},
       {"#61327"}},
      // An exercised option that nothing restricts needs its own dialog.
      {"7012", TransActionExerciseCall, "XYZC", {}, false, {}, {useDialog}},
      // A reminder: the reminder dialog, then the option dialog.
      {"7013", TransActionPutExerciseRemind, "XYZP", {}, true, {"reminder XYZP 43", "option reminder XYZP 2 43"}, {}},
      // Nothing restricts: the sheet modifies it.
      {"7016", TransActionBuy, "XYZ", {}, true, {"sheet 1 7016 -1 -1"}, {}},
  };
  for (const Case& c : cases) {
    m_dialogs.opened.clear();
    Messages().Clear();
    // Queued before the edit because the question is put and answered inside the call.
    for (int a : c.answers) Messages().Answer(a);
    // Only the reminder's quantity shows up in an expected line, "option reminder XYZP 2 43", so
    // 7013 gets its stored 2 and the others share 10.
    EXPECT_EQ(Edit(c.id, c.action, c.symbol, c.id == "7013" ? 2 : 10), c.result) << c.id;
    EXPECT_EQ(m_dialogs.opened, c.opened) << c.id;
    std::vector<std::string> expected;
    for (const std::string& s : c.shown) {
      // "#61330" loses its first character, becomes the number 61330 and is looked up as a string
      // id; other entries are taken as the text itself. The check on emptiness below keeps an id
      // without a text from matching a blank message.
      expected.push_back(s[0] == '#' ? platform::LoadStringById(static_cast<unsigned>(std::stoul(s.substr(1)))) : s);
      EXPECT_FALSE(expected.back().empty()) << s;
    }
    EXPECT_EQ(Shown(), expected) << c.id;
  }
}

TEST_F(TransModifyTest, TheTextsReadAsWritten) {
  GetTransEditRestriction("7001");  // registers the texts
  // The table of restrictions compares messages with whatever the string table holds, so it would
  // not notice a wrong wording. These two fragments pin the wording itself, and 61232 is an id
  // that table does not reach.
  EXPECT_NE(platform::LoadStringById(61232).find("a covered transaction."), std::string::npos);
  EXPECT_NE(platform::LoadStringById(61264).find("select the affected manually grouped transaction(s)"),
            std::string::npos);
}

// While the grouping waits to be rebuilt whole the stored groups tell which
// trades are locked. When they cannot be read either, no trade is taken as
// unlocked: the locked sale's Modify and Delete are refused with the message
// that the groups could not be read, and nothing opens or is deleted. Once
// the groups read again, the lock's own message is back.
TEST_F(TransModifyTest, ARefusedReadOfTheGroupsWhileTheirRebuildWaitsRefusesTheLockedSale) {
  GetGroupManager()->MarkRegroupAll();
  ASSERT_TRUE(GetGroupManager()->IsRegroupAllPending());
  // The starting point: with the rebuild pending but the groups still readable, the sale already
  // counts as restricted with code 1. The different answer further down can then be put down to
  // the failed read.
  ASSERT_EQ(GetTransEditRestriction("7002"), 1);
  // Renaming the table makes reads of the groups fail while the trades stay readable, so the test
  // can still look up whether 7002 was kept.
  ASSERT_TRUE(Exec("rename table grp_table to grp_table_refused"));
  RegisterTransEditTexts();
  const std::string unread = platform::LoadStringById(TransEditChangeMessage(kTransEditGroupsUnread));
  ASSERT_NE(unread.find("The groups could not be read"), std::string::npos);
  // Changing and deleting share one text for this restriction, which is why a single expected
  // message serves both cases below.
  EXPECT_EQ(platform::LoadStringById(TransEditDeleteMessage(kTransEditGroupsUnread)), unread);

  struct Case {
    const char* title;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"Modify", [&] { EXPECT_FALSE(Edit("7002", TransActionSale)); }},
      {"Delete",
       [&] {
         // A Yes waits for a removal question that must not come.
         Messages().Answer(platform::kIdYes);
         const TransactionSelection selection = {
             {"7002", {"XYZ", HEnum::GetEnum("TransAction")->GetFriendlyString(TransActionSale)}}};
         // The selection maps the trade's id to its symbol and action text. The refusal comes back
         // as -1.
         EXPECT_EQ(ProcessDeleteSelection(&selection), -1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    m_dialogs.opened.clear();
    Messages().Clear();
    c.act();
    EXPECT_TRUE(m_dialogs.opened.empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{unread});
    EXPECT_TRUE(Exists(7002));
    // Quantities are stored in millionths, so 10 shares are held as 10000000 and the division
    // brings back 10. Checking it as well as the row's existence catches a change that stops short
    // of a deletion.
    EXPECT_EQ(Stored(7002, "round(trans_qty / 1000000)"), "10");
  }
  // The maintenance tools' answer is refused the same way.
  InstallTransEditRestriction();
  // The guard is asked first with the editing's own check installed. After nullptr is installed it
  // must still report the groups as unread instead of the trade as free; the table is still
  // renamed at that point, so this has to run before the name is put back.
  EXPECT_FALSE(TransEditGuard::CanModify("7002"));
  TransEditGuard::Install(nullptr);
  EXPECT_EQ(TransEditGuard::GetRestriction("7002"), kTransEditGroupsUnread);

  ASSERT_TRUE(Exec("rename table grp_table_refused to grp_table"));
  m_dialogs.opened.clear();
  Messages().Clear();
  // Nothing is reloaded by hand between the rename and this edit: the failed read must not stick,
  // and the lock has to be found again from the stored groups.
  EXPECT_FALSE(Edit("7002", TransActionSale));
  EXPECT_EQ(Shown(), std::vector<std::string>{platform::LoadStringById(61330)});
}

TEST_F(TransModifyTest, JournalOutRemindersGoWhereTheReminderDialogSays) {
  Add({.id = 7030, .action = TransActionJournalOutRemind, .when = "2010-06-01 10:00:00", .qty = 5, .price = 0,
       .total = 0});
  struct Case {
    bool option;
    int answer;
    bool result;
    std::vector<std::string> opened;
  };
  // The stored action is 48 in all three cases, so the flag set by the reminder dialog is what
  // picks between the two follow-up dialogs. The option dialog is also told the action, the
  // journal out dialog is not. On Cancel the edit ends after the first dialog and returns false.
  const Case cases[] = {
      {false, platform::kIdOk, true, {"reminder XYZ 48", "journal out reminder XYZ 5"}},
      {true, platform::kIdOk, true, {"reminder XYZ 48", "option reminder XYZ 5 48"}},
      {false, platform::kIdCancel, false, {"reminder XYZ 48"}},
  };
  for (const Case& c : cases) {
    m_dialogs.opened.clear();
    m_dialogs.reminderIsOption = c.option;
    m_dialogs.reminderAnswer = c.answer;
    EXPECT_EQ(Edit("7030", TransActionJournalOutRemind, "XYZ", 5), c.result);
    EXPECT_EQ(m_dialogs.opened, c.opened);
  }
  // An action text that names no action opens nothing.
  m_dialogs.opened.clear();
  HTransEditor editor;
  // 7016 is the trade that opens the sheet when its action is named properly, so the refusal here
  // can come from the unknown name and not from a restriction.
  EXPECT_FALSE(editor.EditTransaction("7016", "Nonsense", "XYZ", 10, 0));
  EXPECT_TRUE(m_dialogs.opened.empty());
}

// ------------------------------------------------------------------ the row menu

HRow MenuRow(const std::string& id, const std::string& symbol, const std::string& action,
             const std::string& quantity) {
  // The row gets its full width, so cells a case does not care about exist and are empty. The same
  // id goes into both id cells, and the date is the same for every row, so rows differ by symbol,
  // action and quantity alone.
  HRow row(kTransCellCount);
  row[kTransCellId] = id;
  row[kTransCellTransId] = id;
  row[kTransCellSymbol] = symbol;
  row[kTransCellAction] = action;
  row[kTransCellQuantity] = quantity;
  row[kTransCellDate] = "01/05/2010 10:00:00";
  return row;
}

// Turns a menu into one list of numbers, with 0 standing for a separator, so the items, their
// order and their grouping are checked in a single comparison.
std::vector<int> Ids(const std::vector<MenuItem>& items) {
  std::vector<int> ids;
  for (const MenuItem& item : items) ids.push_back(item.separator ? 0 : item.id);
  return ids;
}

TEST(TransRowMenu, ItemsFollowTheRowItsNeighboursAndTheCategory) {
  // This test has no fixture and no database, so the action names the menu reads from the rows
  // have to be registered by hand.
  RegisterEnumerations();
  // The set is shared by the whole program, so it is emptied before the test and again at its end;
  // the menu looks at it to decide which items are enabled.
  EditDialogs() = EditDialogSet();
  struct Case {
    const char* what;
    int category, selected, row, rowCount;
    HRow above, clicked, below;
    int securityType;
    std::vector<int> ids;
  };
  const HRow xyzBuy = MenuRow("1", "XYZ", "Buy", "100");
  const HRow xyzSell = MenuRow("2", "XYZ", "Sell", "100");
  const HRow abcBuy = MenuRow("3", "ABC", "Buy", "100");
  // Items 1 and 2 depend on the neighbours: 2 appears when the row below has the clicked row's
  // symbol, 1 when the row above has it, and ABC on both sides gives neither. Item 7 is missing at
  // quantity "1" but present at "1,000", so the thousands comma must not cut the number to 1. An
  // unknown action yields neither 3 nor 4 and neither 5 nor 6, which leaves a separator at the
  // very top. Item 12 needs security type 1.
  const std::vector<Case> cases = {
      {"first row", 3, 1, 0, 2, {}, xyzSell, xyzBuy, 0, {2, 4, 0, 5, 7, 0, 9, 8, 10}},
      {"last row", 3, 1, 1, 2, xyzBuy, xyzSell, {}, 0, {1, 4, 0, 5, 7, 0, 9, 8, 10}},
      {"between other symbols", 3, 1, 1, 3, abcBuy, xyzSell, abcBuy, 0, {4, 0, 5, 7, 0, 9, 8, 10}},
      {"a short action", 3, 1, 0, 1, {}, MenuRow("4", "XYZ", "Short Sell", "5"), {}, 0, {3, 0, 6, 7, 0, 9, 8, 10}},
      {"quantity 1", 3, 1, 0, 1, {}, MenuRow("5", "XYZ", "Buy to Cover", "1"), {}, 0, {3, 0, 5, 0, 9, 8, 10}},
      {"a reinvested buy", 3, 1, 0, 1, {}, MenuRow("6", "XYZ", "Buy - Reinvest", "1,000"), {}, 0,
       {4, 0, 7, 0, 9, 8, 10, 0, 11}},
      {"another category", 0, 1, 0, 2, {}, xyzBuy, xyzBuy, 0, {9, 8, 10, 0, 11}},
      {"two rows selected", 3, 2, 0, 2, {}, xyzBuy, xyzBuy, 0, {8, 10}},
      {"below the rows", 3, 0, -1, 2, {}, {}, {}, 0, {8}},
      {"a stock buy", 0, 1, 0, 1, {}, xyzBuy, {}, 0, {9, 8, 10, 0, 11}},
      {"a buy call", 0, 1, 0, 1, {}, MenuRow("7", "XYZC", "Buy Call", "2"), {}, 1, {9, 8, 10, 0, 11, 0, 12}},
      {"a Journal Out reminder", 0, 1, 0, 1, {}, MenuRow("8", "XYZ", "Journal Out.", "2"), {}, 0,
       {9, 8, 10, 0, 11}},
      {"an action of no name", 3, 1, 0, 1, {}, MenuRow("9", "XYZ", "Nonsense", "2"), {}, 0, {0, 7, 0, 9, 8, 10}},
  };
  for (const Case& c : cases) {
    RowMenuFacts facts;
    facts.category = c.category;
    facts.selected = c.selected;
    facts.row = c.row;
    facts.rowCount = c.rowCount;
    facts.above = c.above;
    facts.clicked = c.clicked;
    facts.below = c.below;
    facts.securityType = c.securityType;
    EXPECT_EQ(Ids(BuildRowMenu(facts)), c.ids) << c.what;
  }

  // The option item's text by the action; without the dialogs both items are
  // disabled.
  const std::map<std::string, std::string> texts = {{"Buy Call", "Exercise/Expire Dialog"},
                                                    {"Sell Call to Open", "Assign/Expire Dialog"},
                                                    {"Buy Put - Exercised", "Exercised Dialog"},
                                                    {"Sell Put to Open - Assigned", "Assigned Dialog"},
                                                    {"Buy Call - Expired", "Expired Dialog"},
                                                    {"Sell Call", "Exercise/Assign/Expire Dialog"}};
  for (const auto& [action, text] : texts) {
    RowMenuFacts facts;
    facts.selected = 1;
    facts.row = 0;
    facts.rowCount = 1;
    facts.clicked = MenuRow("7", "XYZC", action, "2");
    facts.securityType = 1;
    const std::vector<MenuItem> items = BuildRowMenu(facts);
    // Asserted before the text is read, because the option item is expected at the very end of the
    // menu and the checks below would otherwise look at another item.
    ASSERT_EQ(items.back().id, kItemOptionEvent) << action;
    EXPECT_EQ(items.back().text, text) << action;
    EXPECT_FALSE(items.back().enabled) << action;
  }
  // Just one callback is supplied. The option item becomes enabled while the Journal Out item,
  // three from the end with a separator between them, stays disabled, so each of the two items
  // depends on its own dialog.
  EditDialogs().optionEventForTransaction = [](const std::string&) { return platform::kIdOk; };
  RowMenuFacts facts;
  facts.selected = 1;
  facts.row = 0;
  facts.rowCount = 1;
  facts.clicked = MenuRow("7", "XYZC", "Buy Call", "2");
  facts.securityType = 1;
  const std::vector<MenuItem> items = BuildRowMenu(facts);
  EXPECT_TRUE(items.back().enabled);
  EXPECT_EQ(items[items.size() - 3].text, "Journal Out Event Dialog");
  EXPECT_FALSE(items[items.size() - 3].enabled);
  EditDialogs() = EditDialogSet();
}

TEST(TransRowMenu, PairsAndTheRowSearch) {
  // Each pair is listed in both directions, since swapping twice has to lead back to the start: 0
  // becomes 4 and 4 becomes 0. 52 is the answer for an action without a partner, as for 1 and 13.
  const std::map<int, int> longShort = {{0, 4}, {4, 0}, {2, 3}, {3, 2}, {5, 10}, {10, 5}, {6, 9},
                                        {9, 6}, {7, 12}, {12, 7}, {8, 11}, {11, 8}, {1, 52}, {13, 52}};
  for (const auto& [from, to] : longShort) EXPECT_EQ(ReverseLongShort(from), to) << from;
  // The other pairing, from opening to closing action and back, with the same 52 outside the
  // pairs. An action can have a different partner here: 0 goes with 2, not with 4.
  const std::map<int, int> opposite = {{0, 2}, {2, 0}, {3, 4}, {4, 3}, {5, 6}, {6, 5}, {7, 8},
                                       {8, 7}, {9, 10}, {10, 9}, {11, 12}, {12, 11}, {1, 52}, {22, 52}};
  for (const auto& [from, to] : opposite) EXPECT_EQ(GetOppositeAction(from), to) << from;

  // The row moved two down is found below before the one two above.
  const std::vector<std::string> rows = {"5", "1", "2", "3", "5", "4"};
  // The search starts at index 2. Key "5" stands at 0 and at 4, both two rows away, and the one
  // below wins, giving 4. From index 5 the key "1" is found upwards at 1. A result of -1 covers
  // both a row that has not moved and one that is no longer listed.
  EXPECT_EQ(FindTransactionRow(rows, 2, "5"), 4);
  EXPECT_EQ(FindTransactionRow(rows, 2, "2"), -1);  // still there
  EXPECT_EQ(FindTransactionRow(rows, 2, "9"), -1);  // gone
  EXPECT_EQ(FindTransactionRow(rows, 5, "1"), 1);

  // Adjust Trades # Sequence: the Positions categories, By Symbol, one row.
  EXPECT_TRUE(AdjustSequenceEnabled(1, true, 1));
  EXPECT_TRUE(AdjustSequenceEnabled(2, true, 1));
  EXPECT_FALSE(AdjustSequenceEnabled(3, true, 1));
  EXPECT_FALSE(AdjustSequenceEnabled(1, false, 1));
  EXPECT_FALSE(AdjustSequenceEnabled(1, true, 2));

  // A position of -30 on a quantity of 100 leaves 70 for the first part. With a position of zero
  // the quantity is halved and the fraction dropped, so 7 gives 3.
  EXPECT_EQ(SplitFirstPart(100, -30), 70);
  EXPECT_EQ(SplitFirstPart(7, 0), 3);
  EXPECT_EQ(SplitFirstPart(20, 30), 10);
  // The comma and the currency sign are skipped, the minus sign is kept and the fraction is cut,
  // not rounded: "1,234.9" gives 1234.
  EXPECT_EQ(WholeNumberOf("1,234.9"), 1234);
  EXPECT_EQ(WholeNumberOf("$-30"), -30);
}

// ------------------------------------------------------------------ repairs

class TransRepairTest : public eventtest::EventStoreTest {
 protected:
  // A column as stored: dates as "YYYY-MM-DD HH:MM:SS" (UTC, the zone here),
  // numbers in millionths.
  static std::string Raw(const std::string& id, const std::string& column) {
    // Adding 0 makes the database return a computed number instead of the column in its own
    // display format. A date would turn into one long number that way, so it is formatted as text
    // instead.
    const std::string value =
        column == "trans_dttrade" ? "date_format(trans_dttrade, '%Y-%m-%d %H:%i:%s')" : column + " + 0";
    return ScalarOf("select " + value + " from trans_table where trans_id = " + id);
  }
  static std::string Raw(int id, const std::string& column) { return Raw(std::to_string(id), column); }
  // The list row of a stored trade, with its position value.
  static HRow RowOf(int id, const std::string& position = "0") {
    // Reads the store on every call, so a row built after a repair carries the repaired values.
    // The trade has to exist, as std::stoi throws when no number comes back; a row for a missing
    // trade is therefore made by changing a cell afterwards.
    HRow row(kTransCellCount);
    row[kTransCellId] = row[kTransCellTransId] = std::to_string(id);
    row[kTransCellSymbol] = Raw(id, "sym_name");
    const int action = std::stoi(Raw(id, "trans_action"));
    row[kTransCellAction] = HEnum::GetEnum("TransAction")->GetFriendlyString(action);
    row[kTransCellQuantity] = FormatNumber(std::stod(Raw(id, "trans_qty")) / 1000000.0, true, 6, true);
    row[kTransCellPosition] = position;
    const std::string when = Raw(id, "trans_dttrade");
    // "2010-01-05 10:00:00" becomes "01/05/2010 10:00:00": month from 5, day from 8, year from 0,
    // and the rest from 10 on, which brings its own blank along.
    row[kTransCellDate] = when.substr(5, 2) + "/" + when.substr(8, 2) + "/" + when.substr(0, 4) + when.substr(10);
    return row;
  }
  // Finds the trade a repair has just inserted, relying on it having the highest id. It has to be
  // called before anything else is added.
  static std::string NewestId() { return ScalarOf("select max(trans_id) + 0 from trans_table"); }
  HTransEditor m_editor;
};

TEST_F(TransRepairTest, EarlierAndLaterTakeTheNeighboursTimeLessOrPlusASecond) {
  Add({.id = 1, .action = TransActionBuy, .when = "2010-01-05 10:00:00"});
  Add({.id = 2, .action = TransActionSale, .when = "2010-01-05 09:00:00"});
  Add({.id = 3, .action = TransActionBuy, .when = "2010-01-06 00:00:00"});
  // The rows are passed as clicked, above, below. Earlier takes the 10:00:00 of the row above less
  // one second, 09:59:59; Later takes the midnight of the row below plus one second. The second
  // call builds its rows anew, so it starts from the time the first one wrote.
  ASSERT_TRUE(m_editor.Repair(kItemEarlier, RowOf(2), RowOf(1), RowOf(3)));
  EXPECT_EQ(Raw(2, "trans_dttrade"), "2010-01-05 09:59:59");
  ASSERT_TRUE(m_editor.Repair(kItemLater, RowOf(2), RowOf(1), RowOf(3)));
  EXPECT_EQ(Raw(2, "trans_dttrade"), "2010-01-06 00:00:01");

  // Bad rows write nothing: no key, a trade that has gone, no date above.
  HRow noKey = RowOf(2);
  noKey[kTransCellTransId].clear();
  HRow gone = RowOf(2);
  gone[kTransCellTransId] = "99999";
  HRow noDate = RowOf(1);
  // The unreadable date is put into the row above because that is the row Earlier takes its time
  // from.
  noDate[kTransCellDate] = "Journal";
  EXPECT_FALSE(m_editor.Repair(kItemEarlier, noKey, RowOf(1), RowOf(3)));
  EXPECT_FALSE(m_editor.Repair(kItemEarlier, gone, RowOf(1), RowOf(3)));
  EXPECT_FALSE(m_editor.Repair(kItemEarlier, RowOf(2), noDate, RowOf(3)));
  // Still the time written by Later, so none of the three refused calls touched the trade. The
  // count after it makes sure that a missing id was not inserted either.
  EXPECT_EQ(Raw(2, "trans_dttrade"), "2010-01-06 00:00:01");
  EXPECT_EQ(Count("trans_table where trans_id = 99999"), "0");
}

TEST_F(TransRepairTest, LongAndShortSwapAndOutsideThePairsTheMessage) {
  Add({.id = 1, .action = TransActionBuy});
  Add({.id = 2, .action = TransActionBuyReinvest});
  ASSERT_TRUE(m_editor.Repair(kItemMakeShort, RowOf(1), {}, {}));
  EXPECT_EQ(Raw(1, "trans_action"), std::to_string(TransActionBuyToCover));
  // The position and the type follow from the action, so the swap has to store all three together;
  // otherwise the trade would contradict itself.
  EXPECT_EQ(Raw(1, "trans_pos"), std::to_string(TransPosOfAction(TransActionBuyToCover)));
  EXPECT_EQ(Raw(1, "trans_type"), std::to_string(TransTypeOfAction(TransActionBuyToCover)));
  EXPECT_FALSE(m_editor.Repair(kItemMakeShort, RowOf(2), {}, {}));
  EXPECT_EQ(Raw(2, "trans_action"), std::to_string(TransActionBuyReinvest));
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "CTransView::ReverseLongShort(TransAction) - parameter exception: Buy - Reinvest"});
  Messages().Clear();
  EXPECT_FALSE(m_editor.Repair(kItemCopyToOpen, RowOf(2), {}, {}));
  EXPECT_EQ(Shown(), std::vector<std::string>{
                         "CTransView::GetOppositeAction(TransAction) - parameter exception: Buy - Reinvest"});
  // The refused copy must not leave a new trade behind.
  EXPECT_EQ(Count("trans_table"), "2");
}

TEST_F(TransRepairTest, CopiesGoInASecondBeforeOrAfter) {
  Add({.id = 1, .action = TransActionSale, .when = "2010-03-01 10:00:00", .qty = 40, .price = 12, .total = 480});
  Add({.id = 2, .action = TransActionShortSale, .when = "2010-03-02 10:00:00", .qty = 5});
  // The opening copy of a sale goes one second before it, 09:59:59, so that it stands ahead of the
  // trade it opens. Quantity and total are carried over unchanged; the action and the position are
  // what turn it into an opening trade.
  ASSERT_TRUE(m_editor.Repair(kItemCopyToOpen, RowOf(1), {}, {}));
  std::string copy = NewestId();
  EXPECT_EQ(Raw(copy, "trans_action"), std::to_string(TransActionBuy));
  EXPECT_EQ(Raw(copy, "trans_pos"), std::to_string(TransPosOpen));
  EXPECT_EQ(Raw(copy, "trans_type"), Raw(1, "trans_type"));
  EXPECT_EQ(Raw(copy, "trans_dttrade"), "2010-03-01 09:59:59");
  EXPECT_EQ(Raw(copy, "trans_qty"), Raw(1, "trans_qty"));
  EXPECT_EQ(Raw(copy, "trans_total"), Raw(1, "trans_total"));
  // The mirror case: the closing copy of a short sale has to follow it, hence one second later,
  // and its action is a buy to cover.
  ASSERT_TRUE(m_editor.Repair(kItemCopyToClose, RowOf(2), {}, {}));
  copy = NewestId();
  EXPECT_EQ(Raw(copy, "trans_action"), std::to_string(TransActionBuyToCover));
  EXPECT_EQ(Raw(copy, "trans_dttrade"), "2010-03-02 10:00:01");
  EXPECT_EQ(Raw(copy, "trans_type"), Raw(2, "trans_type"));
}

TEST_F(TransRepairTest, SplitSharesTheQuantityAndTheMoney) {
  struct Case {
    double qty, commission, total;
    std::string position;
    std::string firstQty, restQty, firstCommission, restCommission;
  };
  // With 100 and position -30 the first part is 70, so it takes 70/100 of the commission: 7 of 10.
  // With 3 shares the first part is 1 and takes 10/3, stored as 3333333, while the rest takes what
  // is left, 6666667, so the rounding does not lose a millionth. 10.5 is halved as the whole
  // number 10, giving 5 and 5.5.
  const Case cases[] = {
      {100, 10, 1000, "-30", "70000000", "30000000", "7000000", "3000000"},
      {7, 0, 70, "0", "3000000", "4000000", "0", "0"},
      {3, 10, 30, "0", "1000000", "2000000", "3333333", "6666667"},
      {10.5, 0, 105, "0", "5000000", "5500000", "0", "0"},  // the fraction stays with the rest
  };
  // Ids a hundred apart: the rest of each split takes the next one.
  int id = 0;
  for (const Case& c : cases) {
    id += 100;
    Add({.id = id, .action = TransActionSale, .when = "2010-04-01 10:00:00", .qty = c.qty, .price = 10,
         .total = c.total, .commission = c.commission});
    // The fees are written straight to the table in stored units. A tax of 10 millionths is small
    // enough that shares of 1 to 2 do not divide evenly, so a unit lost in rounding would show in
    // the sum below.
    ASSERT_TRUE(Exec("update trans_table set trans_sec_fee = 1000000, trans_fed_tax = 10 where trans_id = " +
                     std::to_string(id)));
    ASSERT_TRUE(m_editor.Repair(kItemSplit, RowOf(id, c.position), {}, {})) << id;
    const std::string rest = NewestId();
    EXPECT_EQ(Raw(id, "trans_qty"), c.firstQty) << id;
    EXPECT_EQ(Raw(rest, "trans_qty"), c.restQty) << id;
    EXPECT_EQ(Raw(id, "trans_commission"), c.firstCommission) << id;
    EXPECT_EQ(Raw(rest, "trans_commission"), c.restCommission) << id;
    EXPECT_EQ(Raw(rest, "trans_dttrade"), "2010-04-01 10:00:01") << id;
    EXPECT_EQ(Raw(id, "trans_dttrade"), "2010-04-01 10:00:00") << id;
    // Every amount adds up to what the trade held.
    for (const std::string column : {"trans_total", "trans_sec_fee", "trans_fed_tax", "trans_commission"}) {
      // Compared in whole stored units and not as decimals, so the sum has to match to the last
      // millionth.
      const long long sum = std::stoll(Raw(id, column)) + std::stoll(Raw(rest, column));
      const long long whole = column == "trans_total"       ? std::llround(c.total * 1000000)
                              : column == "trans_sec_fee"   ? 1000000
                              : column == "trans_fed_tax"   ? 10
                                                            : std::llround(c.commission * 1000000);
      EXPECT_EQ(sum, whole) << id << " " << column;
    }
  }
  // Commission 10.00 and fees 1.00 on 100 sold at -30: 7.00 + 3.00 and
  // 0.70 + 0.30.
  EXPECT_EQ(Raw(100, "trans_sec_fee"), "700000");
}

TEST_F(TransRepairTest, ASplitWhoseInsertIsRefusedKeepsTheWholeTrade) {
  Add({.id = 1, .action = TransActionSale, .when = "2010-04-01 10:00:00", .qty = 100, .price = 10, .total = 1000,
       .commission = 10});
  // Set up after the trade is added, since that insert goes into the same table and would be
  // refused too.
  Refuse("refuse_split", "before insert", "trans_table");
  EXPECT_FALSE(m_editor.Repair(kItemSplit, RowOf(1, "-30"), {}, {}));
  // A split both reduces the old trade and inserts the rest. When the insert fails, the reduction
  // must not remain, or 30 shares and their money would be lost: quantity, commission and total
  // have to read 100, 10 and 1000 in millionths.
  EXPECT_EQ(Raw(1, "trans_qty"), "100000000");
  EXPECT_EQ(Raw(1, "trans_commission"), "10000000");
  EXPECT_EQ(Raw(1, "trans_total"), "1000000000");
  EXPECT_EQ(Count("trans_table"), "1");
  // A quantity of 1 is not split.
  HRow one = RowOf(1);
  one[kTransCellQuantity] = "1";
  EXPECT_FALSE(m_editor.Repair(kItemSplit, one, {}, {}));
}

}  // namespace
