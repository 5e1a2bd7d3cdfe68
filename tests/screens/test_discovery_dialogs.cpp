// The sequence-error and long/short discovery dialogs over the embedded
// database: their searches on real trades, the scripted account choices and
// answers, the rewrites and splits they store, and the checks they leave for
// the accounts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/HSelectionManager.h"
#include "model/transactions/BaselineModel.h"
#include "platform/TimeZone.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Strings = std::vector<std::string>;
using wizardtest::As;

// Shared ground for the tests of both dialogs. A test stores trades, usually makes the account's
// broker positions agree, queues message answers and page steps, and only then runs the dialog,
// because answers and steps are consumed while the dialog call is still running. It then compares
// the listed rows, the recorded message texts, the stored columns and the pending checks.
class DiscoveryDialogTest : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    // Cleared after the base set-up, so that the message lists, which the tests compare as a
    // whole, start empty.
    qmtest::Messages().Clear();
  }
  void TearDown() override {
    // The replacement for the sequence dialog is static and outlives a test. One test installs a
    // lambda that refers to its own local counter, so leaving it in place would let a later test
    // call into a dead stack frame.
    CShortDiscoveryDlg::SetSequenceDialog({});
    qmtest::PositionRepairTest::TearDown();
  }

  // The broker positions of the account made equal to its trades, so that
  // the discovery does not warn about it.
  static void Reconcile(int account) {
    BaselineModel* model = BaselineModel::Instance(true);
    std::vector<std::string> symbols;
    // Works on the symbols and quantities present at the moment of the call, so it has to come
    // after the last trade of the account; a trade stored later would make the two positions
    // differ again.
    model->GetSymbols(account, symbols);
    for (const std::string& symbol : symbols)
      model->SaveCurrentPosition(account, symbol, model->GetCalculatedQty(account, symbol));
  }

  // A trade with its own price and commission, fees 0.
  static void Priced(int id, const std::string& symbol, int action, const std::string& when, double qty, double price,
                     double commission, int account = 4) {
    qmtest::ToolRow row;
    row.id = id;
    row.symbol = symbol;
    row.action = action;
    row.when = when;
    row.qty = qty;
    row.price = price;
    row.commission = commission;
    // Money coming in is reduced by the commission, money going out is increased by it. A sale of
    // 150 at 12 with commission 15 totals 1,785; a purchase of 100 at 10 without commission totals
    // 1,000.
    row.total = TransPosOfAction(action) == TransPosClose || action == TransActionShortSale ? qty * price - commission
                                                                                             : qty * price + commission;
    row.account = account;
    Add(row);
  }

  // "id recommended position" of the rows of the test's trades (ids from
  // 6000; the fixture's own trades aside).
  static Strings Listed(const HTable& rows) {
    // The rows keep the table's order, so a comparison with this list also checks the order in
    // which the dialog lists its findings.
    Strings out;
    for (const HRow& row : rows)
      if (StrToInt(row[LongShortCellId]) >= 6000)
        out.push_back(row[LongShortCellId] + " " + row[LongShortCellRecommended] + " " + row[LongShortCellPosition]);
    return out;
  }
  // Rows move up when an update removes others, so tests look a row up by its id in the first cell
  // instead of relying on an index.
  static int RowOf(const HTable& rows, const std::string& id) {
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i][0] == id) return static_cast<int>(i);
    // This records a failure without ending the test, so the caller goes on with -1 as its row.
    ADD_FAILURE() << "no row " << id;
    return -1;
  }

  static Strings Texts() {
    Strings out;
    for (const auto& shown : qmtest::Messages().Messages()) out.push_back(shown.text);
    return out;
  }

  // The account choice: the account of that name ("All" for every one).
  static wizardtest::ScriptedPages::Step Choose(const std::string& name) {
    // The name is captured by value because the step runs later, when the dialog shows its account
    // choice, and by then the argument is gone.
    return [name](WizardPageModel& page) {
      auto& choice = As<HAccountSelection>(page);
      for (size_t i = 0; i < choice.Items().size(); ++i)
        if (choice.Items()[i] == name) choice.Select(static_cast<int>(i));
      // Continues with whatever is selected: a name missing from the items leaves the selection as
      // the page had it.
      choice.OnContinue();
      return kAnswerOk;
    };
  }
  static wizardtest::ScriptedPages::Step CancelChoice() {
    return [](WizardPageModel& page) {
      As<HAccountSelection>(page).OnCancel();
      return kAnswerCancel;
    };
  }

  static HSelectionManager& Selection() { return *HSelectionManager::Instance(); }
};

// ----------------------------------------------------------------- long/short

TEST_F(DiscoveryDialogTest, LongShortFindsEachCaseOfTheWrongSideAndStopsAnAccountAtItsFirstSequenceError) {
  // The cases rest on the position before each trade. T1 is short 100, so the purchase of 100 is a
  // cover that ends at 0. T2 has nothing to sell, so its sale opens a short of -50. T3 holds 80,
  // so the short sale of 50 is a plain sale leaving 30. T4 has no short to cover, so it is a
  // purchase of 10. T5 moves no shares and gives no row. TC is short 2 calls, so buying 1 closes
  // and leaves -1.
  Trade(6001, "T1", TransActionShortSale, "2010-03-01 10:00:00", 100);
  Trade(6002, "T1", TransActionBuy, "2010-03-02 10:00:00", 100);
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  Trade(6021, "T3", TransActionBuy, "2010-03-01 10:00:00", 80);
  Trade(6022, "T3", TransActionShortSale, "2010-03-02 10:00:00", 50);
  Trade(6031, "T4", TransActionBuyToCover, "2010-03-01 10:00:00", 10);
  Trade(6041, "T5", TransActionIncomeInterest, "2010-03-01 10:00:00", 0);
  Trade(6051, "TC", TransActionSaleCallToOpen, "2010-03-01 10:00:00", 2);
  Trade(6052, "TC", TransActionBuyCall, "2010-03-02 10:00:00", 1);
  // A purchase of 150 against a short 100: the sequence error, no row; the
  // cover after it is no row either.
  Trade(6061, "TP", TransActionSalePutToOpen, "2010-03-01 10:00:00", 100);
  // Only 100 of the 150 can close the short; the other 50 would open a long position. No single
  // replacement action fits, which is why this is a sequence error and not a row with a
  // recommendation.
  Trade(6062, "TP", TransActionBuyPut, "2010-03-02 10:00:00", 150);
  Trade(6063, "TP", TransActionBuyPutToClose, "2010-03-03 10:00:00", 10);
  // The next account is still scanned.
  Trade(6201, "T2", TransActionSale, "2010-03-04 10:00:00", 5, 2);
  // Without agreeing positions the dialog would first show its reconciliation warning, which would
  // use up the answer queued below and break the count of one message.
  Reconcile(4);
  Reconcile(2);

  // Answering No keeps the sequence dialog closed and lets the search go on to the second account.
  qmtest::Messages().Answer(platform::kIdNo);  // the sequence message
  CShortDiscoveryDlg dialog({"4", "2"});
  dialog.OnInitDialog();
  // The last figure is the position after the trade, negative for a short one.
  EXPECT_EQ(Listed(dialog.Rows()), (Strings{"6002 Buy to Cover 0", "6011 Short Sell -50", "6022 Sell 30",
                                            "6031 Buy 10", "6052 Buy Call to Close -1", "6201 Short Sell -5"}));
  EXPECT_TRUE(dialog.IsUpdateEnabled());
  EXPECT_FALSE(dialog.HasEnded()) << "findings keep the dialog open";
  const auto& shown = qmtest::Messages().Messages();
  ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(Texts());
  EXPECT_NE(shown[0].text.find("In Account \"Tools\", symbol \"TP\", QM has determined that Transaction ID "
                               "\"6062\"on the date \"03/02/2010\""),
            std::string::npos)
      << shown[0].text;
  EXPECT_EQ(shown[0].flags, platform::kMbYesNo | platform::kMbIconWarning);
}

// Four findings get four different tick combinations, and one update has to treat them
// differently. The later steps work on the rows that the earlier ones left over, so their order
// matters.
TEST_F(DiscoveryDialogTest, LongShortUpdateRewritesChangedRowsDropsIgnoredOnesAndKeepsRefusedOnes) {
  Trade(6001, "T1", TransActionShortSale, "2010-03-01 10:00:00", 100);
  Trade(6002, "T1", TransActionBuy, "2010-03-02 10:00:00", 100);  // both boxes
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);  // Ignore alone
  Trade(6021, "T3", TransActionBuy, "2010-03-01 10:00:00", 80);
  Trade(6022, "T3", TransActionShortSale, "2010-03-02 10:00:00", 50);  // locked, Change
  // The locked group is what makes the update refuse 6022 although its Change box is ticked.
  AddGroup(6021, 6022, GroupTypeAuto, true);
  Trade(6031, "T4", TransActionBuyToCover, "2010-03-01 10:00:00", 10);  // nothing ticked
  Reconcile(4);

  CShortDiscoveryDlg dialog({"4"});
  dialog.OnInitDialog();
  ASSERT_EQ(Listed(dialog.Rows()).size(), 4u);
  // With both boxes ticked Change wins: 6002 is rewritten below and counted among the changed
  // trades, not merely dropped from the list.
  dialog.SetChecked(RowOf(dialog.Rows(), "6002"), CShortDiscoveryDlg::kIgnoreColumn, true);
  dialog.SetChecked(RowOf(dialog.Rows(), "6002"), CShortDiscoveryDlg::kChangeColumn, true);
  dialog.SetChecked(RowOf(dialog.Rows(), "6011"), CShortDiscoveryDlg::kIgnoreColumn, true);
  dialog.SetChecked(RowOf(dialog.Rows(), "6022"), CShortDiscoveryDlg::kChangeColumn, true);
  qmtest::Messages().Clear();
  dialog.OnUpdate();

  // The rewrite covers the position and type columns along with the action, so the three stay
  // consistent with a purchase to cover.
  EXPECT_EQ(Stored(6002, "concat(trans_action, '/', trans_pos, '/', trans_type)"), "4/2/2");
  EXPECT_EQ(Stored(6011, "concat('', trans_action)"), "2") << "ignored: unchanged";
  EXPECT_EQ(Stored(6022, "concat('', trans_action)"), "3") << "locked: unchanged";
  // 6002 left because it was rewritten and 6011 because it was ignored. 6022 stays because its
  // change was refused, 6031 because it had no tick.
  EXPECT_EQ(Listed(dialog.Rows()), (Strings{"6022 Sell 30", "6031 Buy 10"}));
  EXPECT_EQ(dialog.ChangedTrades(), Strings{"6002"});
  // No answer was queued for the confirmation; the recorder then answers so that the update
  // proceeds.
  EXPECT_EQ(Texts(), (Strings{CShortDiscoveryDlg::kConfirmUpdate, CShortDiscoveryDlg::kNotModified}));
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOkCancel | platform::kMbIconQuestion);

  // Nothing ticked now.
  dialog.SetChecked(0, CShortDiscoveryDlg::kChangeColumn, false);
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  // This dialog asks for confirmation before it looks for ticks, so both messages appear. The
  // sequence dialog checks the ticks first and shows only the one.
  EXPECT_EQ(Texts(), (Strings{CShortDiscoveryDlg::kConfirmUpdate, CShortDiscoveryDlg::kNothingTicked}));
  EXPECT_EQ(dialog.Rows().size(), 2u);

  // Cancelling the question changes nothing.
  dialog.SetColumnChecked(CShortDiscoveryDlg::kIgnoreColumn, true);
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnUpdate();
  // The Ignore ticks survive the cancelled question as well; the next update relies on them, since
  // nothing is ticked again before it.
  EXPECT_EQ(dialog.Rows().size(), 2u);

  // Ignoring the rest empties the list: finished, and the check cleared.
  Selection().SetShortSaleCheckPending(4, 1);
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_FALSE(dialog.IsUpdateEnabled());
  EXPECT_EQ(Texts(), (Strings{CShortDiscoveryDlg::kConfirmUpdate, CShortDiscoveryDlg::kFinished}));
  // The flag was raised just before the update, so its being down shows that emptying the list
  // cleared it.
  EXPECT_EQ(Selection().IsShortSaleCheckPending(4), 0u);
  EXPECT_EQ(dialog.HeaderImage(CShortDiscoveryDlg::kIgnoreColumn), 1);

  // Close after a rewrite: OK, and the owning account pending for the
  // invalid-transaction check.
  Selection().SetInvalidCheckPending(-1, false);
  // The invalid-transaction flags were lowered for all accounts just before, so a raised one can
  // only come from closing. Account 4 owns the rewritten 6002; account 1 had nothing rewritten.
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
  EXPECT_TRUE(Selection().IsInvalidCheckPending(4));
  EXPECT_FALSE(Selection().IsInvalidCheckPending(1));
}

// The positions are deliberately left unreconciled here. The warning comes at the search, and the
// dialog still remembers it when the list is emptied, where it extends the closing message.
TEST_F(DiscoveryDialogTest, LongShortFinishedOnAnUnreconciledAccountSaysTheResultsMayChange) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  CShortDiscoveryDlg dialog({"4"});
  dialog.OnInitDialog();  // the warning answered OK
  ASSERT_EQ(Texts(), Strings{CShortDiscoveryDlg::kNotReconciled});
  ASSERT_EQ(Listed(dialog.Rows()), Strings{"6011 Short Sell -50"});
  dialog.SetChecked(0, CShortDiscoveryDlg::kIgnoreColumn, true);
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(Texts(), (Strings{CShortDiscoveryDlg::kConfirmUpdate, std::string(CShortDiscoveryDlg::kFinished) +
                                                                      CShortDiscoveryDlg::kFinishedUnreconciled}));
  dialog.OnClose();
  // Ignoring a row stores nothing, so the result is Cancel even though the list was worked through
  // to the end.
  EXPECT_EQ(dialog.EndResult(), platform::kIdCancel) << "nothing was rewritten";
}

TEST_F(DiscoveryDialogTest, LongShortOpenedWithAccountsEndsItselfWhenNothingIsFound) {
  // Account 2 holds one purchase; account 4 nothing; account 1 the store's
  // fixture trades and stays unsearched.
  Reconcile(2);
  // The account id -1 raises the flag for all accounts, which is what lets the test tell searched
  // accounts from account 1.
  Selection().SetShortSaleCheckPending(-1, 1);
  wizardtest::ScopedPages pages;  // no page may be shown
  {
    CShortDiscoveryDlg dialog({"2"});
    // The modal call searches first and returns by itself when there are no rows, so the only
    // trace is the message and no page is recorded.
    EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
    EXPECT_EQ(Texts(), Strings{CShortDiscoveryDlg::kNothingFound});
    EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOk | platform::kMbIconInformation);
    EXPECT_EQ(Selection().IsShortSaleCheckPending(2), 0u);
  }
  // Two of three accounts searched without findings: only theirs cleared.
  Selection().SetShortSaleCheckPending(-1, 1);
  {
    CShortDiscoveryDlg dialog({"2", "4"});
    EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  }
  EXPECT_EQ(Selection().IsShortSaleCheckPending(2), 0u);
  EXPECT_EQ(Selection().IsShortSaleCheckPending(4), 0u);
  // Clearing is limited to the accounts that were passed in; a blanket reset would lose the check
  // still due for account 1.
  EXPECT_EQ(Selection().IsShortSaleCheckPending(1), 1u) << "never searched";
  EXPECT_TRUE(pages.pages.Captions().empty());
}

TEST_F(DiscoveryDialogTest, LongShortOpenedWithAccountsWithFindingsStaysOpen) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  Reconcile(4);
  wizardtest::ScopedPages pages;
  // The step stands in for the user while the modal call is running. It receives the dialog itself
  // as the page, so it can read the rows and close it from inside.
  pages.pages.Then([](WizardPageModel& page) {
    auto& shown = As<CShortDiscoveryDlg>(page);
    EXPECT_EQ(shown.Rows().size(), 1u);
    // The search has already run when the page appears, so the dialog is no longer marked to start
    // and end on its own.
    EXPECT_FALSE(shown.IsAutoStart());
    shown.OnClose();
    return kAnswerCancel;
  });
  CShortDiscoveryDlg dialog({"4"});
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(pages.pages.Captions(), Strings{CShortDiscoveryDlg::kCaption});
  // Findings are shown as rows only; with reconciled positions no message goes with them.
  EXPECT_TRUE(Texts().empty());
}

TEST_F(DiscoveryDialogTest, LongShortSequenceErrorFixedThroughTheSequenceDialogSearchesAgain) {
  // Long 100, then a sale of 150: a sequence error and nothing else.
  Trade(6101, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6102, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  Reconcile(4);
  wizardtest::ScopedPages pages;
  // No replacement is installed here, so the real sequence dialog opens as a page inside the
  // long/short search. This step ticks its only row, splits the trade and closes it with OK, which
  // makes the long/short dialog search again.
  pages.pages.Then([](WizardPageModel& page) {
    auto& sequence = As<CSequenceErrorDiscoveryDlg>(page);
    EXPECT_EQ(sequence.ChosenAccounts(), Strings{"4"}) << "searched without asking";
    EXPECT_EQ(sequence.Rows().size(), 1u);
    sequence.SetChecked(0, true);
    sequence.OnUpdate();
    sequence.OnClose();
    return kAnswerOk;
  });
  CShortDiscoveryDlg dialog({"4"});
  // OK comes from the split made in the inner dialog; the long/short dialog itself never had a row
  // to change.
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_TRUE(dialog.ChangesMade());
  const Strings texts = Texts();
  // The four texts follow the flow: the first search reports the error, the sequence dialog
  // confirms and finishes, and the second search finds nothing.
  ASSERT_EQ(texts.size(), 4u) << testing::PrintToString(texts);
  EXPECT_NE(texts[0].find("Transaction ID \"6102\""), std::string::npos);
  EXPECT_EQ(texts[1], CSequenceErrorDiscoveryDlg::kConfirmUpdate);
  EXPECT_EQ(texts[2], CSequenceErrorDiscoveryDlg::kFinished);
  EXPECT_EQ(texts[3], CShortDiscoveryDlg::kNothingFound);
  // The sale of 150 was cut to the 100 shares held; the remaining 50 became a separate short sale.
  EXPECT_EQ(Stored(6102, "trans_qty"), "100.000000");
  // Only the sequence dialog was shown as a page, since the long/short dialog ended itself after
  // the second search.
  EXPECT_EQ(pages.pages.Captions(), Strings{CSequenceErrorDiscoveryDlg::kCaption});
}

TEST_F(DiscoveryDialogTest, LongShortDeclinedSequenceErrorKeepsTheChecksPending) {
  Trade(6101, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6102, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  Reconcile(4);
  Selection().SetShortSaleCheckPending(4, 1);
  int opened = 0;
  // Takes the place of the sequence dialog: it gets the accounts to search, and its return value
  // is taken as that dialog's result. Cancel means that nothing was repaired.
  CShortDiscoveryDlg::SetSequenceDialog([&](const Strings& accounts) {
    ++opened;
    EXPECT_EQ(accounts, Strings{"4"});
    return static_cast<int>(platform::kIdCancel);
  });
  CShortDiscoveryDlg dialog({"4"});
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(opened, 1);
  // Two messages also show that there was no second search, which would have reported the same
  // error again.
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1], CShortDiscoveryDlg::kNothingFound);
  // The search listed no rows, yet the account is not done: trades after the sequence error went
  // unexamined, so the flag must stay up.
  EXPECT_EQ(Selection().IsShortSaleCheckPending(4), 1u) << "a sequence error is still there";
}

TEST_F(DiscoveryDialogTest, LongShortFindAsksForAccountsAndStopsAtTheWarningOrACancelledChoice) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);  // unreconciled
  wizardtest::ScopedPages pages;
  // Created without accounts, so opening it searches nothing; the first search waits for Find.
  CShortDiscoveryDlg dialog;
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.IsUpdateEnabled());

  // The warning cancelled: the list stays empty.
  pages.pages.Then(Choose("Tools"));
  // The queued Cancel stops the search after the accounts were chosen but before any row is
  // listed.
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnFind();
  EXPECT_EQ(Texts(), Strings{CShortDiscoveryDlg::kNotReconciled});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOkCancel | platform::kMbIconWarning);
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_FALSE(dialog.IsUpdateEnabled());

  // Continued: listed.
  pages.pages.Then(Choose("Tools"));
  // No answer is queued this time, and the recorder's default lets the search continue past the
  // warning.
  dialog.OnFind();
  EXPECT_EQ(Listed(dialog.Rows()), Strings{"6011 Short Sell -50"});
  EXPECT_EQ(dialog.Accounts(), Strings{"4"});

  // A cancelled choice leaves the list as it was.
  pages.pages.Then(CancelChoice());
  qmtest::Messages().Clear();
  dialog.OnFind();
  // The rows must not be cleared until the choice is confirmed, or a cancelled Find would wipe the
  // earlier result.
  EXPECT_EQ(Listed(dialog.Rows()), Strings{"6011 Short Sell -50"});
  EXPECT_TRUE(dialog.IsUpdateEnabled());
  EXPECT_TRUE(Texts().empty());
  // The caption appears three times because the cancelled choice was shown too.
  EXPECT_EQ(pages.pages.Captions(), (Strings{"Find Long/Short Transactions", "Find Long/Short Transactions",
                                             "Find Long/Short Transactions"}));
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdCancel);
}

// ------------------------------------------------------------ sequence errors

TEST_F(DiscoveryDialogTest, SequencePreviewShowsBothHalvesAndUpdateStoresThem) {
  // The sale of 150 meets a long position of 100, so it splits into 100 sold and 50 sold short.
  // The commission of 15 follows the shares, 10 and 5, giving totals of 100 * 12 - 10 = 1,190 and
  // 50 * 12 - 5 = 595, together the original 1,785.
  Priced(6501, "T1", TransActionBuy, "2010-03-01 10:00:00", 100, 10, 0);
  Priced(6502, "T1", TransActionSale, "2010-03-02 10:00:00", 150, 12, 15);
  CSequenceErrorDiscoveryDlg dialog({"4"});
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Rows().size(), 1u);
  // The account was not reconciled, yet there is no message: unlike the long/short dialog, this
  // one gives no such warning.
  EXPECT_TRUE(Texts().empty());
  EXPECT_EQ(dialog.Rows()[0][HSequenceFixer::CellId], "6502");
  // The preview is filled by selecting a row and only computes the halves; nothing is stored
  // before the update.
  dialog.OnSelectRow(0);
  ASSERT_EQ(dialog.Preview().size(), 2u);
  EXPECT_EQ(dialog.Preview()[0], (HRow{"6502", "T1", "03/02/2010 10:00:00", "Sell", "100", "12.000000", "10.000000",
                                       "0.000000", "1,190.000000"}));
  // The second half has no id until it is stored, hence N/A.
  EXPECT_EQ(dialog.Preview()[1], (HRow{"N/A", "T1", "03/02/2010 10:00:00", "Short Sell", "50", "12.000000",
                                       "5.000000", "0.000000", "595.000000"}));

  dialog.SetChecked(0, true);
  dialog.OnUpdate();
  EXPECT_EQ(Texts(), (Strings{CSequenceErrorDiscoveryDlg::kConfirmUpdate, CSequenceErrorDiscoveryDlg::kFinished}));
  EXPECT_EQ(qmtest::Messages().Messages()[1].flags, platform::kMbOk | platform::kMbIconInformation);
  // Inside concat the columns show their stored integers in millionths, so 100 shares read
  // 100000000. Read alone, as in the other tests, the same column comes back as 100.000000.
  EXPECT_EQ(Stored(6502, "concat(trans_action, '/', trans_qty, '/', trans_total)"), "2/100000000/1190000000");
  // The id of the new trade is not known beforehand, so it is found as the one above 6502 in the
  // account.
  EXPECT_EQ(qmtest::ScalarOf("select concat(trans_action, '/', trans_qty, '/', trans_total) from trans_table where "
                             "acct_id = 4 and trans_id > 6502"),
            "3/50000000/595000000");
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_TRUE(dialog.Preview().empty());
  EXPECT_FALSE(dialog.IsUpdateEnabled());

  // Lowered after the update, so that the flag checked below is the work of closing the dialog.
  Selection().SetInvalidCheckPending(-1, false);
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
  EXPECT_TRUE(Selection().IsInvalidCheckPending(4));
  EXPECT_FALSE(Selection().IsInvalidCheckPending(2));
}

TEST_F(DiscoveryDialogTest, SequenceUpdateKeepsALockedTradeAndWantsATick) {
  Trade(6601, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6602, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  // Locks the first of the two errors, so one update meets both a refusal and a split.
  AddGroup(6601, 6602, GroupTypeAuto, true);
  Trade(6611, "T2", TransActionShortSale, "2010-03-01 10:00:00", 100);
  // Short 100 and buying 130 gives a cover of 100 and a purchase of 30.
  Trade(6612, "T2", TransActionBuy, "2010-03-02 10:00:00", 130);
  CSequenceErrorDiscoveryDlg dialog({"4"});
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Rows().size(), 2u);

  dialog.OnUpdate();
  // Without a tick the warning comes at once and the confirmation is skipped.
  EXPECT_EQ(Texts(), Strings{CSequenceErrorDiscoveryDlg::kNothingTicked});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOk | platform::kMbIconWarning);

  dialog.SetAllChecked(true);
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(Texts(), (Strings{CSequenceErrorDiscoveryDlg::kConfirmUpdate, CSequenceErrorDiscoveryDlg::kNotModified}));
  // A refused row stays listed for another try, while the split one leaves; one refusal does not
  // hold back the other rows.
  ASSERT_EQ(dialog.Rows().size(), 1u);
  EXPECT_EQ(dialog.Rows()[0][HSequenceFixer::CellId], "6602");
  EXPECT_EQ(Stored(6602, "trans_qty"), "150.000000") << "locked: not split";
  EXPECT_EQ(Stored(6612, "concat(trans_action, '/', trans_qty)"), "4/100000000") << "split on its own";
  EXPECT_TRUE(dialog.IsUpdateEnabled());
  dialog.OnClose();
  // One stored split is enough for OK, even with the locked row still open.
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);
}

TEST_F(DiscoveryDialogTest, SequenceOpenedWithAccountsSearchesAtOnceAndFindAfterwardsAsks) {
  Trade(6701, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6702, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  wizardtest::ScopedPages pages;
  {
    // Account 2 has no error.
    CSequenceErrorDiscoveryDlg dialog({"2"});
    dialog.OnInitDialog();
    // A search that finds nothing says so here as well, but this test only runs the
    // initialisation, so no page is involved.
    EXPECT_EQ(Texts(), Strings{CSequenceErrorDiscoveryDlg::kNothingFound});
    EXPECT_TRUE(pages.pages.Captions().empty());
  }
  qmtest::Messages().Clear();
  CSequenceErrorDiscoveryDlg dialog({"4"});
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Rows().size(), 1u);
  EXPECT_TRUE(pages.pages.Captions().empty()) << "no account choice";

  // Find asks now; cancelled, the list stays.
  pages.pages.Then(CancelChoice());
  // The accounts given at construction serve for the first search only; from then on Find opens
  // the choice.
  dialog.OnFind();
  EXPECT_EQ(pages.pages.Captions(), Strings{"Find Sequence Errors"});
  EXPECT_EQ(dialog.Rows().size(), 1u);
  EXPECT_TRUE(dialog.IsUpdateEnabled());

  // All accounts: the same error, the list built anew.
  pages.pages.Then(Choose("All"));
  // Ticked before the search on purpose: the same error is found again, and only the lost tick
  // proves that the rows were rebuilt.
  dialog.SetChecked(0, true);
  dialog.OnFind();
  ASSERT_EQ(dialog.Rows().size(), 1u);
  EXPECT_FALSE(dialog.IsChecked(0));
  // The choice of all accounts is resolved to the ids of the three accounts present.
  EXPECT_EQ(dialog.ChosenAccounts().size(), 3u);
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdCancel);
}

TEST_F(DiscoveryDialogTest, BothDialogsShowTradeTimesInLocalTime) {
  // Stored in UTC; New York's standard time is five hours behind.
  platform::SetStandardBiasOverride(300);
  // The override is in minutes, 300 for five hours, and is set before the dialogs read any trade.
  // The times lie shortly after midnight UTC so that the date changes too: 02:30 on March 2
  // becomes 21:30 on March 1, and 03:00 on March 5 becomes 22:00 on March 4.
  Trade(6901, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6902, "T1", TransActionSale, "2010-03-02 02:30:00", 150);
  // In another account: the sequence error ends account 4's list.
  Trade(6911, "T2", TransActionSale, "2010-03-05 03:00:00", 10, 2);
  CSequenceErrorDiscoveryDlg sequence({"4"});
  sequence.OnInitDialog();
  ASSERT_EQ(sequence.Rows().size(), 1u);
  EXPECT_EQ(sequence.Rows()[0][HSequenceFixer::CellDate], "03/01/2010");
  sequence.OnSelectRow(0);
  ASSERT_EQ(sequence.Preview().size(), 2u);
  EXPECT_EQ(sequence.Preview()[0][CSequenceErrorDiscoveryDlg::kPrevDate], "03/01/2010 21:30:00");

  // Answers are used in the order they were queued, so these two must match the order of the
  // messages: first the warning, then the sequence error.
  qmtest::Messages().Answer(platform::kIdOk);  // not reconciled: go on
  qmtest::Messages().Answer(platform::kIdNo);  // the sequence message
  CShortDiscoveryDlg longShort({"4", "2"});
  longShort.OnInitDialog();
  ASSERT_EQ(Texts().size(), 2u) << testing::PrintToString(Texts());
  // The date inside the message text has to be converted as well, not only the table cells.
  EXPECT_NE(Texts()[1].find("date \"03/01/2010\""), std::string::npos) << Texts()[1];
  ASSERT_EQ(Listed(longShort.Rows()), Strings{"6911 Short Sell -10"});
  EXPECT_EQ(longShort.Rows()[0][LongShortCellDate], "03/04/2010");
  EXPECT_EQ(longShort.Rows()[0][LongShortCellAction], "Sell");
  EXPECT_EQ(longShort.Rows()[0][LongShortCellQty], "10");
  EXPECT_EQ(longShort.Rows()[0][LongShortCellAmount], "100.00");
}

TEST_F(DiscoveryDialogTest, SequenceDialogRunsItsSearchAsAJob) {
  Trade(6801, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6802, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  // Reconciled so that the No queued below reaches the sequence message and is not used up by a
  // warning.
  Reconcile(4);
  // Has to exist before the first dialog searches, since it records the progress windows opened
  // from then on.
  qmtest::RecordingProgress progress;
  CSequenceErrorDiscoveryDlg sequence({"4"});
  sequence.OnInitDialog();
  qmtest::Messages().Answer(platform::kIdNo);
  CShortDiscoveryDlg longShort({"4"});
  longShort.OnInitDialog();
  EXPECT_EQ(progress.Window().Captions(),
            (Strings{CSequenceErrorDiscoveryDlg::kSearchText, CShortDiscoveryDlg::kSearchText}));
  // Both jobs must also end, including the long/short one, whose search ran into a sequence error.
  EXPECT_EQ(progress.Window().Ends(), 2);
}

}  // namespace
