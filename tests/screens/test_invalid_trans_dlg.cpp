// The invalid baseline transaction dialog's walk over the finder's cases on
// the real database: the texts of a case, which choices a case allows, the
// apply-to-all check, each resolution stored before the next case shows,
// cases of several accounts, and the run over all cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "screens/EditDialogs.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CInvalidTransDlg;

// Plays the dialog's page: the test's steps run on the shown page.
class WalkHost : public WizardPageHost {
 public:
  // Runs the test's script in place of a page on screen. A script that returns without ending the
  // page, as after a failed ASSERT inside it, yields kAnswerCancel, so DoModal comes back instead
  // of waiting for input. The cast leaves pages of other types uncounted by the script, though
  // they still raise shown.
  int ShowPage(WizardPageModel& page) override {
    ++shown;
    if (auto* dialog = dynamic_cast<Dlg*>(&page); dialog && play) play(*dialog);
    return page.HasEnded() ? page.EndResult() : kAnswerCancel;
  }
  int shown = 0;
  // Scripts capture the test's locals by reference. That holds because they run inside DoModal,
  // while those locals are still alive.
  std::function<void(Dlg&)> play;
};

class InvalidTransDialog : public qmtest::PositionRepairTest {
 protected:
  // The base fixture goes first because the deletes below need its database. Both tables are
  // emptied, so the finder meets no trade or group except those a test adds.
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    // A fatal failure in the base SetUp leaves only that function, so it has to be checked here
    // before the database is used.
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    SetWizardPageHost(&host);
    // Only the test's own trades.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from grp_table"));
  }
  // The host is a member of the fixture and the EditDialogs hooks capture locals of a test. Both
  // are reached through global state, so they are cleared here before a later test could call into
  // objects that are gone.
  void TearDown() override {
    SetWizardPageHost(nullptr);
    EditDialogs().transactionSheet = nullptr;
    EditDialogs().showTransactions = nullptr;
    EditDialogs().frameCommand = nullptr;
    qmtest::PositionRepairTest::TearDown();
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
  // The result follows the choice index from 0 to kChoiceCount - 1, which is the order the
  // expected vectors are written in.
  static std::vector<bool> Enabled(const Dlg& d) {
    std::vector<bool> on;
    for (int c = 0; c < Dlg::kChoiceCount; ++c) on.push_back(d.IsChoiceEnabled(c));
    return on;
  }
  WalkHost host;
};

// A lone buy opens a position and needs nothing before it, so there is no case. The walk then
// reports its end without asking the host for a page, and still returns kIdCancel.
TEST_F(InvalidTransDialog, WithoutCasesTheWalkIsFinishedAtOnce) {
  Trade(7001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(host.shown, 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Finished!"});
  EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "Invalid Baseline Transaction");
}

TEST_F(InvalidTransDialog, ACaseShowsItsTextsAndTheChoicesItAllows) {
  // The removed file is named after the current month. With the clock held in July 2006 and trades
  // of 2010 and 2011, a name taken from a trade date could not pass as Removed_200607.csv. The
  // clock stays pinned until the test ends, so the path asked for at the bottom is the same one.
  qmtest::PinnedClock july2006(2006, 7, 14, 12, 0, 0);
  Trade(7001, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  Trade(7002, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  AddGroup(7002, 0, GroupTypeAuto, true);
  Trade(7003, "T3", TransActionSale, "2010-03-01 10:00:00", 50);
  AddGroup(7003, 0, GroupTypeManual, false);
  Trade(7004, "TP", TransActionPutAssignRemind, "2011-01-10 15:30:00", 2);
  Trade(7005, "T4", TransActionBuyToCover, "2010-03-01 10:00:00", 10);

  // The expected cases in the order of the walk. 7004 comes last despite its id because it is
  // dated 2011, while the others share one time in 2010.
  struct Case {
    int id;
    std::vector<bool> enabled;  // add, change, modify, remove, history
  };
  const std::vector<Case> cases = {
      {7001, {true, true, true, true, true}},
      {7002, {true, false, false, false, true}},     // locked
      {7003, {true, false, false, false, true}},     // manual group
      {7005, {true, true, true, true, true}},
      {7004, {true, false, false, true, true}},      // a reminder
  };
  // Counts the cases reached. The comparison with cases.size() after the dialog has closed catches
  // a walk that ended early.
  size_t next = 0;
  // One call plays the whole walk: OnOK moves the same page on to its next case, so the script
  // loops until the dialog ends or the table runs out.
  host.play = [&](Dlg& d) {
    while (!d.HasEnded() && next < cases.size()) {
      const Case& c = cases[next++];
      ASSERT_EQ(d.CurrentId(), c.id);
      EXPECT_EQ(Enabled(d), c.enabled) << c.id;
      // The history is chosen again on every new case, also after the case before it was resolved
      // by a removal.
      EXPECT_EQ(d.GetChoice(), Dlg::kHistory) << c.id;
      EXPECT_FALSE(d.IsApplyAllEnabled()) << c.id;
      if (c.id == 7001) {
        EXPECT_EQ(d.Description(),
                  "Sell, Qty: 100 of T1 on 03/01/2010 10:00:00 is not possible because the position quantity is "
                  "\"0.00\". Select one of the following:");
        EXPECT_EQ(d.ChoiceText(Dlg::kAdd),
                  "Add Qty: 100 of T1 (or add the missing position),\n(QM will use Action = Buy, Note = Unconfirmed)");
        EXPECT_EQ(d.ChoiceText(Dlg::kChange), "Change into Action =  Short Sell");
        // The month of the run, not of the trade.
        EXPECT_EQ(d.ChoiceText(Dlg::kRemove), "Remove the Transaction (append to: \u201cRemoved_200607.csv\u201d)");
      }
      // A choice that is off cannot be taken.
      if (!c.enabled[Dlg::kRemove]) {
        d.OnChoice(Dlg::kRemove);
        EXPECT_EQ(d.GetChoice(), Dlg::kHistory);
      }
      // Removing moves on to the next case.
      d.OnChoice(c.enabled[Dlg::kRemove] ? Dlg::kRemove : Dlg::kChange);
      // For 7002 and 7003 the change is off as well, so the call above left the history chosen and
      // this branch is taken. 7001, 7005 and 7004 allow the removal and go on below.
      if (d.GetChoice() != Dlg::kRemove) {
        // Protected: the test takes it off the list by removing it directly.
        ASSERT_TRUE(RemoveTransactionsToFile({std::to_string(c.id)}));
        // A saved sheet resolves the case: the next one shows after a rescan.
        d.OnChoice(Dlg::kAdd);
        // The stub answers OK without storing anything. The walk can still move on, because the
        // trade behind the case was removed just before and the rescan no longer finds it.
        EditDialogs().transactionSheet = [](const TransSheetRequest&) { return platform::kIdOk; };
        d.OnOK();
        EditDialogs().transactionSheet = nullptr;
        continue;
      }
      // The answer has to be in place before OnOK, which asks and removes within the one call.
      qmtest::Messages().Answer(platform::kIdYes);
      d.OnOK();
      EXPECT_FALSE(Exists(c.id)) << c.id;
    }
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(next, cases.size());
  EXPECT_EQ(Shown().back(), "Finished!");
  // Every removal went to the month of the run.
  const std::string file = GetRemovedTransFilePath();
  EXPECT_NE(file.find("Removed_200607.csv"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(file));
}

// The check belongs to the add choice: setting it under the history is ignored, and leaving the
// add clears it. The loop chooses the add and sets the check anew for each other choice, so every
// switch starts from a set check.
TEST_F(InvalidTransDialog, OnlyTheAddChoiceOffersApplyingToAll) {
  Trade(7001, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  host.play = [](Dlg& d) {
    d.SetApplyAll(true);
    EXPECT_FALSE(d.IsApplyAll());
    d.OnChoice(Dlg::kAdd);
    EXPECT_TRUE(d.IsApplyAllEnabled());
    d.SetApplyAll(true);
    EXPECT_TRUE(d.IsApplyAll());
    for (int other : {Dlg::kChange, Dlg::kModify, Dlg::kRemove, Dlg::kHistory}) {
      d.OnChoice(Dlg::kAdd);
      d.SetApplyAll(true);
      d.OnChoice(other);
      EXPECT_FALSE(d.IsApplyAll()) << other;
      EXPECT_FALSE(d.IsApplyAllEnabled()) << other;
    }
    d.OnCancel();
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_TRUE(Exists(7001));
}

TEST_F(InvalidTransDialog, AFlipKeepsTheCasesOfOtherAccounts) {
  ASSERT_TRUE(qmtest::InsertAccount(5, "Other"));
  // Dropped after the account is stored and before the dialog opens, so that no selection made
  // without account 5 is carried into the walk.
  HSelectionManager::Destroy();
  Trade(7001, "T1", TransActionSale, "2010-03-01 10:00:00", 100, 4);
  Trade(7002, "T2", TransActionSale, "2010-03-02 10:00:00", 40, 5);
  std::vector<int> seen;
  host.play = [&](Dlg& d) {
    seen.push_back(d.CurrentId());
    d.OnChoice(Dlg::kChange);
    d.OnOK();
    // The flip makes 7001 a short sale, which needs no earlier position. The walk must then go on
    // to 7002 in account 5 and not end with account 4.
    ASSERT_FALSE(d.HasEnded());
    seen.push_back(d.CurrentId());
    d.OnCancel();
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(seen, (std::vector<int>{7001, 7002}));
  EXPECT_EQ(Stored(7001, "concat('', trans_action)"), std::to_string(TransActionShortSale));
  EXPECT_EQ(Stored(7002, "concat('', trans_action)"), std::to_string(TransActionSale));
}

TEST_F(InvalidTransDialog, AddOpensTheSheetWithTheOpeningAndMovesOnWhenItIsSaved) {
  Trade(7001, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  std::vector<TransSheetRequest> requests;
  // Read by the sheet stub at the time of its call, so the script can cancel the first sheet and
  // save the second.
  int answer = platform::kIdCancel;
  EditDialogs().transactionSheet = [&](const TransSheetRequest& r) {
    requests.push_back(r);
    if (answer == platform::kIdOk) {
      // The row offered by the dialog is stored as it is. It buys the 100 shares the sale lacks,
      // so the rescan finds no case left and the walk finishes.
      TransRecord row = r.row;
      EXPECT_TRUE(HTransDAO().Insert(row));
    }
    return answer;
  };
  host.play = [&](Dlg& d) {
    d.OnChoice(Dlg::kAdd);
    d.OnOK();  // cancelled: the same case
    EXPECT_FALSE(d.HasEnded());
    EXPECT_EQ(d.CurrentId(), 7001);
    answer = platform::kIdOk;
    d.OnOK();
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].mode, 13);
  EXPECT_TRUE(requests[0].hasRow);
  EXPECT_EQ(requests[0].row.Get(TransColumnAction), std::to_string(TransActionBuy));
  EXPECT_EQ(requests[0].row.Get(TransColumnNoteUser), "Unconfirmed.  Added during Baseline Review.");
  EXPECT_EQ(Shown().back(), "Finished!");
}

// With the check set, one OnOK resolves both cases, and the dialog ends with kIdOk where a walk
// case by case ends with kIdCancel.
TEST_F(InvalidTransDialog, ApplyingTheAddToAllCasesEndsWithOk) {
  Trade(7001, "T1", TransActionSale, "2010-03-01 15:30:00", 100);
  Trade(7002, "T2", TransActionSale, "2010-04-01 10:00:00", 25);
  host.play = [](Dlg& d) {
    d.OnChoice(Dlg::kAdd);
    d.SetApplyAll(true);
    d.OnOK();
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  // Each opening is dated 09:00 on the day before its sale, whatever the time of the sale:
  // 2010-03-01 15:30 gives 2010-02-28 09:00, and 2010-04-01 10:00 gives 2010-03-31 09:00.
  EXPECT_EQ(Count("trans_table where trans_note_user = 'Unconfirmed.  Added during Baseline Review.' and "
                  "((sym_name = 'T1' and trans_dttrade = '2010-02-28 09:00:00') or "
                  "(sym_name = 'T2' and trans_dttrade = '2010-03-31 09:00:00'))"),
            "2");
  EXPECT_EQ(Shown().back(), "Finished!");
}

TEST_F(InvalidTransDialog, PositionHistorySetsTheCriteriaAndStaysOnTheCase) {
  Trade(7001, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  int shows = 0;
  // Adds one only for this command, so a call with another command would leave the count at 0 and
  // fail the test.
  EditDialogs().showTransactions = [&](int command) { shows += command == 32863; };
  host.play = [&](Dlg& d) {
    d.OnOK();  // the history is the choice at first
    EXPECT_FALSE(d.HasEnded());
    EXPECT_EQ(d.CurrentId(), 7001);
    d.OnCancel();
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_Symbol, "T1");
  // The trade was added without naming an account, and the criteria take the account from the
  // trade of the case.
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, "4");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Tools");
}

}  // namespace
