// The missing-position dialog's model on the real database: the account
// choice and its modes, the resets, Recalculate with typed and refused
// Currents, Save of every row or none, the Close question, and the routes of
// a row that differs (the transaction sheet, the position history).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "screens/EditDialogs.h"
#include "screens/EngineStartup.h"
#include "screens/maintenance/CBaselineDiscActReqDlg.h"
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CBaselineDiscoveryDlg;
using Route = CBaselineDiscActReqDlg;

// Plays the route dialog (an option, or -1 to cancel) and the dialog itself.
class BaselineHost : public WizardPageHost {
 public:
  // The host answers at once instead of showing a window, and its return value is the result the
  // calling dialog acts on. A route page takes the chosen option and is continued, so its caller
  // sees the same end result as after a user's click. A negative option returns cancel without
  // touching the route.
  int ShowPage(WizardPageModel& page) override {
    if (auto* route = dynamic_cast<Route*>(&page)) {
      routeTexts.push_back(route->AddText());
      if (option < 0) return kAnswerCancel;
      route->OnOption(option);
      route->OnContinue();
      return route->EndResult();
    }
    // The play callback runs only when one is set. A page that has not ended by then counts as
    // cancelled, so a forgotten callback cannot pass for an OK.
    if (auto* dialog = dynamic_cast<Dlg*>(&page); dialog && play) play(*dialog);
    return page.HasEnded() ? page.EndResult() : kAnswerCancel;
  }
  int option = Route::kAddTransactions;
  std::vector<std::string> routeTexts;
  std::function<void(Dlg&)> play;
};

// Every test starts from an empty trans_table and two known accounts, and uses the helpers below
// to open the dialog and to read back messages and stored positions.
class BaselineDialog : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so the failure has to be
    // tested here before the database is used.
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    SetWizardPageHost(&host);
    // The rows of the dialog must come only from the trades a test adds itself, because the tests
    // check row counts and row indexes.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::InsertAccount(5, "Other"));
    // Tools (4) is syncable; Other (5) is not.
    ASSERT_TRUE(qmtest::Exec(
        "update accts_table set acct_syncable = 1, acct_last_sync = '2010-05-01 10:00:00' where acct_id = 4"));
    // The selection is a singleton that outlives a test. Dropping it keeps one test's account and
    // dates from reaching the next.
    HSelectionManager::Destroy();
  }
  // The hooks hold lambdas that capture locals of the test by reference, and the page host is a
  // member of this fixture. All are cleared before the base teardown so that nothing can call into
  // objects that are gone.
  void TearDown() override {
    SetWizardPageHost(nullptr);
    EditDialogs().transactionSheet = nullptr;
    EditDialogs().showTransactions = nullptr;
    EditDialogs().frameCommand = nullptr;
    qmtest::PositionRepairTest::TearDown();
  }
  // The dialog started on a fixed account.
  static void Open(Dlg& dialog, int acctId) {
    // The mode and account go in before OnInitDialog, which builds the rows for the account it
    // finds set.
    dialog.SetAccountMode(1, acctId);
    dialog.OnInitDialog();
  }
  static int RowOf(const Dlg& d, const std::string& symbol) {
    for (size_t i = 0; i < d.Rows().size(); ++i)
      if (d.Rows()[i][BaselineModel::ListSymbol] == symbol) return static_cast<int>(i);
    return -1;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
  static std::string Port(int acct, const std::string& symbol) {
    return qmtest::ScalarOf("select concat(port_type, ':', port_open_qty) from port_table where acct_id = " +
                            std::to_string(acct) + " and sym_name = '" + symbol + "'");
  }
  BaselineHost host;
};

TEST_F(BaselineDialog, AnAccountWithoutPositionsNeedsNoAction) {
  Dlg dialog;
  Open(dialog, 5);
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_EQ(dialog.Status(), "No Action Required");
  EXPECT_TRUE(dialog.IsReconciled());
  // Exactly one message is expected after both calls, so opening a reconciled account stays silent
  // and only Recalculate congratulates.
  dialog.OnRecalculate();
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], Dlg::kCongratulations);
  // The mask 0xF0 keeps the icon bits of the message box flags, so the choice of buttons does not
  // affect the comparison.
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0, static_cast<unsigned>(platform::kMbIconInformation));
}

TEST_F(BaselineDialog, RecalculateComparesTheTypedCurrentsAndStoresNothing) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);
  Dlg dialog;
  Open(dialog, 4);
  ASSERT_EQ(dialog.Rows().size(), 2u);
  // Nothing reported by the broker yet: both differ.
  EXPECT_EQ(dialog.Status(), "Reconciliation Required!");
  // The columns are action, symbol, calculated quantity and side, then current quantity and side.
  // With 100 calculated and 0 current the account has 100 too many, hence 100 sales to add or 100
  // buys to remove.
  EXPECT_EQ(dialog.Rows()[0], (HRow{"Add 100 Sales or Remove 100 Buys", "T1", "100", "Long", "0", "Long"}));

  dialog.SetCurrentText(0, "100");
  // The side gives the typed quantity its sign. 100 Short counts as -100, so the gap to the
  // calculated 100 is 200, while T2 with 10 against 10 has none.
  dialog.SetCurrentPosition(0, "Short");
  dialog.SetCurrentText(1, "10");
  dialog.OnRecalculate();
  EXPECT_EQ(dialog.Rows()[0][0], "Add 200 Sales or Remove 200 Buys");
  EXPECT_EQ(dialog.Rows()[1][0], "None");
  EXPECT_EQ(dialog.Status(), "Reconciliation Required!");
  EXPECT_FALSE(dialog.IsReconciled());
  // One differing row is enough to hold back the congratulation, even though T2 already agrees.
  EXPECT_TRUE(Shown().empty());
  // The recalculated result lives in the dialog only; port_table gets no row until a save.
  EXPECT_EQ(Port(4, "T1"), "<none>");

  dialog.SetCurrentPosition(0, "Long");
  dialog.OnRecalculate();
  EXPECT_EQ(dialog.Status(), "No Action Required");
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kCongratulations});
}

TEST_F(BaselineDialog, ACurrentThatIsNoNumberIsRefused) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);
  // Each case gives the typed text, the text the row keeps and whether it counts as a number.
  // Characters outside the accepted set are dropped, so "1a2" becomes a valid "12" and "abc"
  // becomes an empty, refused text. "1.2.3" keeps all its characters and is refused only when it
  // is read as a number.
  const struct {
    const char* typed;
    const char* kept;
    bool valid;
  } cases[] = {
      {"1a2", "12", true}, {"-5", "-5", true}, {".5", ".5", true}, {"1.2.3", "1.2.3", false},
      {"-", "-", false},   {"", "", false},    {"abc", "", false},
  };
  for (const auto& c : cases) {
    qmtest::Messages().Clear();
    Dlg dialog;
    Open(dialog, 4);
    // The second row is the one typed into, so the refused index of 1 proves that the dialog
    // points at the offending row and not just at the first.
    dialog.SetCurrentText(1, c.typed);
    EXPECT_EQ(dialog.Rows()[1][BaselineModel::ListCurrentQty], c.kept) << c.typed;
    dialog.OnRecalculate();
    const bool saved = dialog.OnSave();
    EXPECT_EQ(saved, c.valid) << c.typed;
    if (!c.valid) {
      // Two equal messages are expected because Recalculate and Save each check the texts on their
      // own.
      EXPECT_EQ(Shown(), (std::vector<std::string>{Dlg::kInvalidNumber, Dlg::kInvalidNumber})) << c.typed;
      EXPECT_EQ(dialog.RefusedRow(), 1) << c.typed;
      EXPECT_EQ(Port(4, "T2"), "<none>") << c.typed;
    }
    // A valid case has stored positions that the next opening would show as Currents, so they are
    // removed before the next round.
    ASSERT_TRUE(qmtest::Exec("delete from port_table"));
  }
  for (char c : std::string("0123456789-.")) EXPECT_TRUE(Dlg::IsAcceptedChar(c)) << c;
  // A plus sign, a thousands comma, a space and the e of an exponent are all refused, so only
  // plain signed decimals can be typed.
  for (char c : std::string("a+, e")) EXPECT_FALSE(Dlg::IsAcceptedChar(c)) << c;
}

TEST_F(BaselineDialog, SaveStoresEveryRowOrNone) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);
  Trade(8003, "T3", TransActionBuy, "2010-03-01 10:00:00", 10);
  // The refused insert belongs to the last of the three rows. By then T1 and T2 have had their
  // turn, so an empty table afterwards shows that their inserts were undone too.
  FailInsertsOf("port_table", "T3");
  Dlg dialog;
  Open(dialog, 4);
  for (int i = 0; i < 3; ++i) dialog.SetCurrentText(i, "7");
  EXPECT_FALSE(dialog.OnSave());
  ASSERT_EQ(Shown(), std::vector<std::string>{Dlg::kSaveFailed});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0, static_cast<unsigned>(platform::kMbIconError));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from port_table"), "0");
  // The typed texts survive the failed save, which lets the user try again without typing them
  // anew.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(dialog.Rows()[i][BaselineModel::ListCurrentQty], "7");
  // With the trigger gone the same dialog saves again, so the earlier failure must not leave it or
  // the database connection in a state that blocks a retry.
  DropFailTrigger("port_table");
  dialog.SetCurrentPosition(2, "Short");
  EXPECT_TRUE(dialog.OnSave());
  EXPECT_EQ(Port(4, "T1"), "1:7000000");
  EXPECT_EQ(Port(4, "T3"), "2:-7000000");
}

// Save shows the rows' actions and the status of what it stored, without
// Recalculate or a new opening.
TEST_F(BaselineDialog, SaveShowsTheStatusOfWhatItStored) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);
  Dlg dialog;
  Open(dialog, 4);
  ASSERT_EQ(dialog.Status(), "Reconciliation Required!");
  // The saves go from agreeing to differing and back on one dialog, so a status left over from the
  // save before would show up in either direction.
  const struct {
    const char* t1;
    const char* status;
  } saves[] = {{"100", "No Action Required"}, {"90", "Reconciliation Required!"}, {"100", "No Action Required"}};
  for (const auto& save : saves) {
    SCOPED_TRACE(save.t1);
    dialog.SetCurrentText(0, save.t1);
    // T2 is typed to match its 10 bought each time, which leaves T1 alone to decide the status.
    dialog.SetCurrentText(1, "10");
    ASSERT_TRUE(dialog.OnSave());
    EXPECT_EQ(dialog.Status(), save.status);
    // A second dialog builds its rows from the database, so comparing it with the first shows that
    // the saved screen and the stored positions say the same.
    Dlg reopened;
    Open(reopened, 4);
    EXPECT_EQ(reopened.Status(), dialog.Status()) << "as a new opening shows it";
    EXPECT_EQ(std::vector<HRow>(reopened.Rows().begin(), reopened.Rows().end()),
              std::vector<HRow>(dialog.Rows().begin(), dialog.Rows().end()));
  }
}

TEST_F(BaselineDialog, TheAccountBoxAndTheBrokerChoiceFollowTheAccount) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100, 4);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 30, 5);
  // Fixed on an account the client has: the box is off; on one it lacks: the
  // first account, the box on.
  {
    Dlg dialog;
    Open(dialog, 4);
    EXPECT_FALSE(dialog.IsAccountBoxEnabled());
    EXPECT_EQ(dialog.AccountId(), 4);
    Dlg missing;
    Open(missing, 99);
    EXPECT_TRUE(missing.IsAccountBoxEnabled());
    EXPECT_EQ(missing.AccountIndex(), 0);
    EXPECT_TRUE(missing.IsSaveEnabled());
  }
  Dlg dialog;
  // The criteria are set as a whole, so the lambda copies the current ones and changes only the
  // account name. The account expected for "Tool" is 4, whose full name is "Tools".
  GetQuillmarkApp()->SetCriteria([] {
    HReportCriteria c = GetQuillmarkApp()->GetCriteria();
    c.m_AccountName = "Tool";
    return c;
  }());
  // No account mode is set here, so the starting account comes from the criteria and the user may
  // change it.
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.AccountId(), 4);
  EXPECT_TRUE(dialog.IsBrokerEnabled());
  // Account 4 can sync, yet the link and the sync date stay off until the broker reset is chosen.
  // OnResetBroker below turns them on.
  EXPECT_FALSE(dialog.IsLinkEnabled());
  EXPECT_FALSE(dialog.IsLastSyncShown());
  dialog.OnResetBroker();
  EXPECT_TRUE(dialog.IsLinkEnabled());
  EXPECT_TRUE(dialog.IsLinkActive());
  EXPECT_EQ(dialog.LastSyncText(), "Last Sync Date: 05/01/2010 10:00:00");

  // SelectAccount takes a position in the list, not an account id, so the position of account 5 is
  // looked up first.
  int other = -1;
  for (size_t i = 0; i < dialog.Accounts().size(); ++i)
    if (dialog.Accounts()[i].id == 5) other = static_cast<int>(i);
  dialog.SelectAccount(other);
  EXPECT_FALSE(dialog.IsBrokerEnabled());
  EXPECT_FALSE(dialog.IsLinkEnabled());
  // The broker reset was active on account 4 but account 5 cannot sync, so the choice falls back
  // to the calculated quantities and Current shows the 30 bought.
  EXPECT_EQ(dialog.GetReset(), Dlg::kResetCalculated);
  ASSERT_EQ(dialog.Rows().size(), 1u);
  EXPECT_EQ(dialog.Rows()[0][BaselineModel::ListCurrentQty], "30");

  dialog.OnResetZero();
  EXPECT_EQ(dialog.Rows()[0][BaselineModel::ListCurrentQty], "0");
  dialog.OnResetBroker();  // off for this account
  // Calling the handler of the disabled choice changes nothing, so the zero reset made just before
  // stays in force.
  EXPECT_EQ(dialog.GetReset(), Dlg::kResetZero);
  dialog.OnRestore();
  EXPECT_EQ(dialog.GetReset(), Dlg::kResetNone);
  // Switching accounts and resetting changed only what is shown; nothing reached port_table.
  EXPECT_EQ(Port(5, "T2"), "<none>");
}

TEST_F(BaselineDialog, CloseAsksOnceOnlyAfterAChange) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);
  {
    Dlg dialog;
    Open(dialog, 4);
    // An untouched dialog closes without a question, although its rows differ from the calculated
    // positions.
    dialog.OnClose();
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_TRUE(Shown().empty());
  }
  Dlg dialog;
  Open(dialog, 4);
  dialog.SetCurrentText(0, "100");
  // T2 gets a new side but keeps its quantity, so this row tests a change that is not a typed
  // number.
  dialog.SetCurrentPosition(1, "Short");
  // The answer is queued first because the question is asked and answered inside OnClose.
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnClose();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kSaveQuestion});
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
  EXPECT_EQ(Port(4, "T1"), "1:100000000");
  // A quantity of 0 is neither long nor short. T2 is stored as type 1 although Short was chosen.
  EXPECT_EQ(Port(4, "T2"), "1:0");
}

TEST_F(BaselineDialog, ARowThatDiffersOpensTheSheetForEachMissingTrade) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  // The stored 150 against 100 bought leaves 50 buys missing, which is what the row says on
  // opening.
  ASSERT_TRUE(BaselineModel::Instance(false)->SaveCurrentPosition(4, "T1", 150));
  std::vector<TransSheetRequest> requests;
  // Plays a user who accepts the proposed transaction unchanged. The request is recorded first,
  // then a copy of its row is inserted, so the dialog finds a real new trade when the sheet
  // returns OK.
  EditDialogs().transactionSheet = [&](const TransSheetRequest& r) {
    requests.push_back(r);
    TransRecord row = r.row;
    EXPECT_TRUE(HTransDAO().Insert(row));
    return platform::kIdOk;
  };
  Dlg dialog;
  Open(dialog, 4);
  ASSERT_EQ(dialog.Rows()[0][0], "Add 50 Buys or Remove 50 Sales");
  // The stale text of a row whose typed Current agrees.
  dialog.SetCurrentText(0, "100");
  // The click compares the Current as typed now, 100 against 100, rather than trusting the action
  // text, which still asks for 50 buys. It therefore reports the row as reconciled and never shows
  // the route.
  dialog.OnRowClick(0);
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kReconciled});
  EXPECT_TRUE(host.routeTexts.empty());

  dialog.SetCurrentText(0, "150");
  host.option = -1;  // the route cancelled: nothing
  dialog.OnRowClick(0);
  EXPECT_TRUE(requests.empty());
  host.option = Route::kAddTransactions;
  dialog.OnRowClick(0);
  EXPECT_EQ(host.routeTexts.back(), "Open \"Add Transactions\" (add missing Buys/Sales)");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].mode, 12);
  EXPECT_EQ(requests[0].row.Get(TransColumnNoteUser), "Unconfirmed - Date/Price/Quantity");
  // The stored placeholder has a fixed early date, a price of 0 and the missing 50 in millionths.
  // Its note tells the user that these values are unconfirmed.
  EXPECT_EQ(qmtest::ScalarOf("select concat(trans_dttrade, ' ', trans_unitprice, ' ', trans_qty) from trans_table "
                             "where trans_id <> 8001"),
            "2000-01-01 09:00:00 0 50000000");
  // The row is worked out again after the sheet closes: 100 plus the inserted 50 meets the 150
  // without a call to Recalculate.
  EXPECT_EQ(dialog.Rows()[0][0], "None");
  EXPECT_EQ(dialog.Status(), "No Action Required");
}

TEST_F(BaselineDialog, AddMissingStoresThePlaceholdersRegroupsAndFindMissingListsThem) {
  // No account chosen, and an account with nothing missing: said so, nothing
  // stored.
  {
    // This dialog is never initialised, so it has no account and Add Missing can only say so.
    Dlg dialog;
    dialog.OnAddMissing();
    EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kNoAccountForMissing});
  }
  qmtest::Messages().Clear();
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  // The engine starts after the trade is stored, because the group check further down needs a
  // running group manager.
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  Open(dialog, 4);
  dialog.SetCurrentText(0, "100");
  dialog.OnAddMissing();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kNothingMissing});
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");

  // Find Missing with nothing added to review: said so, the dialog stays
  // and no screen is switched to an empty list.
  {
    std::vector<int> commands;
    EditDialogs().showTransactions = [&](int command) { commands.push_back(command); };
    qmtest::Messages().Clear();
    dialog.OnFindMissing();
    EXPECT_EQ(Shown(), std::vector<std::string>{dialog.NothingToFindText()});
    EXPECT_NE(dialog.NothingToFindText().find("the account "), std::string::npos);
    EXPECT_TRUE(commands.empty());
    EXPECT_FALSE(dialog.HasEnded());
    // The lambda refers to the vector of this block, so the hook is cleared before the vector goes
    // out of scope.
    EditDialogs().showTransactions = nullptr;
  }

  // The broker holds 150: a placeholder buy of 50 is stored and grouped.
  qmtest::Messages().Clear();
  // 150 typed against 100 bought gives the gap of 50 that the stored row shows as 50000000.
  dialog.SetCurrentText(0, "150");
  dialog.OnAddMissing();
  ASSERT_EQ(Shown().size(), 1u);
  // A result of 0 from rfind with start 0 means that the text begins with this sentence; the lists
  // that follow it are left open here.
  EXPECT_EQ(Shown()[0].rfind("Transactions have been added but their date and price require review.", 0), 0u);
  EXPECT_EQ(qmtest::ScalarOf("select concat(trans_dttrade, ' ', trans_unitprice, ' ', trans_qty, ' ', trans_note_user) "
                             "from trans_table where trans_id <> 8001"),
            "2000-01-01 09:00:00 0 50000000 Unconfirmed - Date/Price/Quantity");
  EXPECT_EQ(dialog.Rows()[0][0], "None");
  HGroupManager* manager = GetGroupManager();
  ASSERT_NE(manager, nullptr);
  // The store assigns the id of the placeholder, so it is read back as the one row that is not
  // 8001.
  const std::string added = qmtest::ScalarOf("select trans_id from trans_table where trans_id <> 8001");
  EXPECT_NE(manager->GetGroups()->FindByTransaction(added), nullptr) << "the added buy is in the grouping";

  // Find Missing lists them on the Transactions screen and closes.
  std::vector<int> commands;
  EditDialogs().showTransactions = [&](int command) { commands.push_back(command); };
  dialog.OnFindMissing();
  EXPECT_EQ(commands, std::vector<int>{32862});
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "4");
  // With something to review the dialog ends itself, unlike the empty case above where it stays
  // open.
  EXPECT_TRUE(dialog.HasEnded());
  StopEngine();
}

// Add Missing adds only buys and buys to cover of securities that are not
// options; its message names what it added, what the store refused (with
// why) and, by symbol, the gaps that need a sale, a short sale or an option
// trade.
TEST_F(BaselineDialog, AddMissingSaysWhatItAddedAndWhatItCouldNot) {
  const std::string notAdded = std::string("\n\n") + Dlg::kGapsNotAdded;
  // The icon follows the worst outcome: a warning when gaps remain that need another kind of
  // trade, an error when the store refused an insert.
  const struct Case {
    const char* name;
    // The broker's quantities of T1 (100 bought), T2 (10 bought) and TP (10
    // puts sold to open).
    double t1, t2, tp;
    const char* refusedSymbol;  // inserts of this symbol fail
    const char* startsWith;
    std::vector<std::string> contains;
    unsigned icon;
    const char* stored;  // placeholders stored
  } cases[] = {
      {"a gap that needs a sale", 50, 10, -10, nullptr, "No transaction was added.",
       {notAdded + "\n    Sell 50 T1"}, platform::kMbIconWarning, "0"},
      {"a gap that needs a sale and a short sale", -50, 10, -10, nullptr, "No transaction was added.",
       {notAdded + "\n    Sell 100 T1\n    Short Sell 50 T1"}, platform::kMbIconWarning, "0"},
      {"a buy added, a sale and an option trade not", 150, 0, 0, nullptr,
       "Transactions have been added but their date and price require review.",
       {"\n\nAdded:\n    Buy 50 T1\n\n", notAdded + "\n    Sell 10 T2\n    Buy Put to Close 10 TP"},
       platform::kMbIconWarning, "1"},
      {"a buy the store refuses", 150, 20, -10, "T1",
       "Transactions have been added but their date and price require review.",
       {"\n\nAdded:\n    Buy 10 T2\n\n", "Auto - Complete for some transactions was not possible",
        "\n\nNot stored:\n    Buy 50 T1: the database refused it: refused by test"},
       platform::kMbIconError, "1"},
  };
  // Each case compares broker quantities with the same three trades. For T1 at -50 against 100
  // bought, 100 must be sold to reach zero and another 50 sold short, so the message lists two
  // trades for one gap.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from port_table"));
    // The managers may still hold the trades of the previous case, so they are dropped after the
    // tables are emptied and before the same ids are stored again.
    DropSingletons();
    Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
    Trade(8002, "T2", TransActionBuy, "2010-03-01 10:00:00", 10);
    Trade(8003, "TP", TransActionSalePutToOpen, "2010-03-01 10:00:00", 10);
    // The trigger comes after the three trades, since it would otherwise refuse the T1 trade that
    // sets up the case.
    if (c.refusedSymbol) FailInsertsOf("trans_table", c.refusedSymbol);
    ASSERT_TRUE(StartEngine());
    {
      // The inner block destroys the dialog before StopEngine takes the engine away.
      Dlg dialog;
      Open(dialog, 4);
      ASSERT_EQ(dialog.Rows().size(), 3u);
      const double currents[] = {c.t1, c.t2, c.tp};
      for (int row = 0; row < 3; ++row) {
        // A signed quantity is entered as the user would: the size as text and the sign as the
        // side, so -50 becomes "50" and "Short".
        dialog.SetCurrentText(row, std::to_string(static_cast<int>(std::fabs(currents[row]))));
        dialog.SetCurrentPosition(row, currents[row] < 0 ? "Short" : "Long");
      }
      qmtest::Messages().Clear();
      dialog.OnAddMissing();
    }
    // The trigger and the engine are cleared away before the checks, because a failing ASSERT
    // leaves the function at once.
    DropFailTrigger("trans_table");
    StopEngine();
    ASSERT_EQ(Shown().size(), 1u);
    const std::string text = Shown()[0];
    EXPECT_EQ(text.rfind(c.startsWith, 0), 0u) << text;
    for (const std::string& part : c.contains) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, c.icon);
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where trans_id not in (8001, 8002, 8003)"),
              c.stored);
  }
}

TEST_F(BaselineDialog, PositionHistoryAndPrintGoToTheMainWindow) {
  Trade(8001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  std::vector<int> commands;
  // Both hooks write to one list, so the check below also proves the order: the history command
  // from the row click, then the command from Print.
  EditDialogs().showTransactions = [&](int command) { commands.push_back(command); };
  EditDialogs().frameCommand = [&](int command) { commands.push_back(command); };
  host.option = Route::kPositionHistory;
  Dlg dialog;
  Open(dialog, 4);
  dialog.OnRowClick(0);
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  EXPECT_EQ(criteria.m_AccountId, "4");
  EXPECT_EQ(criteria.m_AccountName, "Tools");
  EXPECT_EQ(criteria.m_SecurityType, "All");
  EXPECT_EQ(criteria.m_Symbol, "T1");
  dialog.OnPrint();
  EXPECT_EQ(commands, (std::vector<int>{32863, 32861}));
  HSelectionRecord selection = HSelectionManager::Instance()->GetCurrentSelection();
  EXPECT_EQ(selection.m_AcctId, 4);
  // The selection starts in 1900, so the history is not cut off by a date range chosen earlier.
  EXPECT_EQ(selection.m_From.GetYear(), 1900);
  EXPECT_FALSE(dialog.HasEnded());
}

}  // namespace
