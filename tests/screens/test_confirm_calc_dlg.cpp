// The recalculation dialog's model on the real database: Find through the
// account selection, the preview of the chosen alternative, Update with its
// question and statuses, and what Close does after a run with and without a
// rewrite.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "screens/ChangeNotification.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/maintenance/CConfirmCalcDlg.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CConfirmCalcDlg;

// Plays the account selection (the item named, or "All") and the dialog.
class CalcHost : public WizardPageHost {
 public:
  // Returns the answer the page would have ended with. The selection is told apart from the dialog
  // by its type, since both are shown through this one call.
  int ShowPage(WizardPageModel& page) override {
    if (auto* selection = dynamic_cast<HAccountSelection*>(&page)) {
      ++selections;
      // An empty account plays a user who cancels the selection.
      if (account.empty()) return kAnswerCancel;
      for (size_t i = 0; i < selection->Items().size(); ++i)
        if (selection->Items()[i] == account) selection->Select(static_cast<int>(i));
      selection->OnContinue();
      return selection->EndResult();
    }
    // The script runs inside the modal call and has to close the dialog itself; a page that was
    // not ended counts as cancelled.
    if (auto* dialog = dynamic_cast<Dlg*>(&page); dialog && play) play(*dialog);
    return page.HasEnded() ? page.EndResult() : kAnswerCancel;
  }
  std::string account = "All";
  int selections = 0;
  std::function<void(Dlg&)> play;
};

class ConfirmCalcDialog : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    SetWizardPageHost(&host);
    // Counts the refreshes asked for, so that a test can tell a close with a rewrite from one
    // without.
    SetRefreshHooks(nullptr, [this] { ++refreshes; });
    // Removes whatever trades the base fixture stored, so that the lists hold the six rows below
    // and nothing else.
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    // T1, T2 and T4 inconsistent (amounts off by 5), T3 consistent, an
    // option without a rate whose amount is right in the account's own
    // currency, and an inconsistent trade of account 1.
    Row(8001, "T1", 1005);
    Row(8002, "T2", 1005);
    Row(8003, "T3", 1000);
    Row(8004, "T4", 1005);
    Row(8005, "TC", 100000);
    ASSERT_TRUE(qmtest::Exec("update trans_table set trans_fx = NULL where trans_id = 8005"));
    Row(8006, "T5", 1005, 1);
  }
  void TearDown() override {
    // The host and the refresh hook point into this fixture, so they are taken out before it goes
    // away.
    SetWizardPageHost(nullptr);
    SetRefreshHooks(nullptr, nullptr);
    qmtest::PositionRepairTest::TearDown();
  }
  // Stores a trade of 10 at 100, whose right amount is 1000, so a total of 1005 is off by 5. The
  // symbol TC makes it a bought call, where 10 contracts of 100 shares at 100 come to 100,000.
  // Account 4 is the one the tests choose as "Tools".
  static void Row(int id, const std::string& symbol, double total, int account = 4) {
    qmtest::ToolRow row;
    row.id = id;
    row.symbol = symbol;
    row.action = symbol == "TC" ? TransActionBuyCall : TransActionBuy;
    row.qty = 10;
    row.price = 100;
    row.total = total;
    row.account = account;
    Add(row);
  }
  // The ids in list order, so a comparison checks the order as well as the content.
  static std::vector<std::string> Ids(const Dlg& d) {
    std::vector<std::string> ids;
    for (const HRow& row : d.Rows()) ids.push_back(row[Dlg::kColId]);
    return ids;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
  CalcHost host;
  int refreshes = 0;
};

TEST_F(ConfirmCalcDialog, FindListsTheInconsistentTradesOfTheChosenAccounts) {
  const struct {
    std::string account;
    std::vector<std::string> ids;
  } cases[] = {
      {"All", {"8001", "8002", "8004", "8006"}},
      {"Tools", {"8001", "8002", "8004"}},
  };
  for (const auto& c : cases) {
    host.account = c.account;
    Dlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.Hint(), Dlg::kHintFind);
    dialog.OnFind();
    EXPECT_EQ(Ids(dialog), c.ids) << c.account;
    // Found trades start out checked, so an Update straight after Find would take them all.
    for (size_t i = 0; i < dialog.Rows().size(); ++i) EXPECT_TRUE(dialog.IsChecked(static_cast<int>(i)));
    EXPECT_EQ(dialog.Hint(), Dlg::kHintUpdate);
  }
  // A cancelled selection keeps the list.
  Dlg dialog;
  // The host still answers "Tools" from the last case, which gives the three trades that the
  // cancelled selection must leave in place.
  dialog.OnFind();
  host.account.clear();
  dialog.OnFind();
  EXPECT_EQ(Ids(dialog).size(), 3u);
  // Nothing found.
  ASSERT_TRUE(qmtest::Exec("delete from trans_table where trans_id <> 8003"));
  host.account = "All";
  dialog.OnFind();
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_EQ(dialog.Hint(), Dlg::kHintFind);
  EXPECT_EQ(Shown(), std::vector<std::string>{"No transactions were found"});
}

TEST_F(ConfirmCalcDialog, UpdateAsksFirstAndRewritesTheCheckedUnprotectedTrades) {
  host.account = "Tools";
  // Puts trade 8004 in a locked group, which Find still lists but Update must not rewrite.
  AddGroup(8004, 0, GroupTypeAuto, true);
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  ASSERT_EQ(Ids(dialog), (std::vector<std::string>{"8001", "8002", "8004"}));

  // No check: the message, no question.
  for (int i = 0; i < 3; ++i) dialog.SetChecked(i, false);
  dialog.OnUpdate();
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(Shown().back(), Dlg::kNoChange);
  // The low four bits of the flags choose the buttons, and zero is a lone OK: this is a notice and
  // not a question.
  EXPECT_EQ(qmtest::Messages().Messages().back().flags & 0xF, 0u);

  // The question cancelled: nothing changes.
  for (int i = 0; i < 3; ++i) dialog.SetChecked(i, true);
  // The answer has to be set before OnUpdate, because the question is asked and answered inside
  // that call.
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnUpdate();
  EXPECT_EQ(Shown().back(), Dlg::kQuestion);
  EXPECT_EQ(Ids(dialog).size(), 3u);
  EXPECT_EQ(Stored(8001, "trans_total"), "1005");

  // OK: two rewritten and gone from the list, the locked one stays.
  qmtest::Messages().Answer(platform::kIdOk);
  dialog.OnUpdate();
  EXPECT_EQ(Shown().back(),
            "Some of the transactions were not modified as they were either Locked or were Manually Grouped. Please "
            "review the results and take appropriate actions.");
  EXPECT_EQ(Ids(dialog), std::vector<std::string>{"8004"});
  EXPECT_EQ(Stored(8001, "trans_total"), "1000");
  EXPECT_EQ(Stored(8002, "trans_total"), "1000");
  EXPECT_EQ(Stored(8004, "trans_total"), "1005");
  EXPECT_TRUE(dialog.IsChanged());
  // The locked trade is missing here although it was checked: the set holds what was rewritten,
  // not what was asked for.
  EXPECT_EQ(dialog.Rewritten(), (std::set<int>{8001, 8002}));
  EXPECT_EQ(dialog.Hint(), Dlg::kHintUpdate);
}

TEST_F(ConfirmCalcDialog, AnotherAlternativeChangesThePreviewAndStoresNothing) {
  host.account = "Tools";
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnFind();
  EXPECT_TRUE(dialog.Preview().empty());
  // Row 0 is trade 8001, stored as 10 at 100 with a total of 1005.
  dialog.OnSelect(0);
  ASSERT_EQ(dialog.Preview().size(), 12u);
  EXPECT_EQ(dialog.Preview()[0], "8001");
  EXPECT_EQ(dialog.Preview()[11], "1,000.000000");  // the amount recalculated
  dialog.OnAlternative(2);                  // the price
  EXPECT_EQ(dialog.AlternativeText(), "Recalculate the Price (using Qty, Commission, Fees & Amount).");
  // Now the amount is kept and the price gives way: 1005 / 10 = 100.5.
  EXPECT_EQ(dialog.Preview()[5], "100.500000");
  EXPECT_EQ(dialog.Preview()[11], "1,005.000000");
  // The preview is worked out in memory; the stored price and total still disagree as they did
  // before.
  EXPECT_EQ(Stored(8001, "trans_unitprice"), "100");
  EXPECT_EQ(Stored(8001, "trans_total"), "1005");
  // A row of -1 means no selection, which empties the preview.
  dialog.OnSelect(-1);
  EXPECT_TRUE(dialog.Preview().empty());
}

TEST_F(ConfirmCalcDialog, CloseRefreshesAndMarksTheOwnersOnlyAfterARewrite) {
  host.account = "All";
  {
    host.play = [](Dlg& d) {
      d.OnFind();
      d.OnClose();
    };
    Dlg dialog;
    // Without a rewrite the dialog ends as cancelled, which tells the caller that nothing has to
    // be refreshed.
    EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
    EXPECT_EQ(refreshes, 0);
  }
  HSelectionManager* selection = HSelectionManager::Instance();
  for (int acct : {1, 4}) {
    // Both flags are cleared for both accounts first, so one found set after the run was set by
    // it.
    selection->SetBaselineCheckPending(acct, false);
    selection->SetInvalidCheckPending(acct, false);
  }
  host.play = [](Dlg& d) {
    d.OnFind();
    // Leaves only trade 8006 checked. It belongs to account 1, so account 4 takes part in the Find
    // but has nothing rewritten.
    for (size_t i = 0; i < d.Rows().size(); ++i) d.SetChecked(static_cast<int>(i), d.Rows()[i][Dlg::kColId] == "8006");
    qmtest::Messages().Answer(platform::kIdOk);
    d.OnUpdate();
    d.OnClose();
  };
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(selection->IsBaselineCheckPending(1));
  EXPECT_TRUE(selection->IsInvalidCheckPending(1));
  // Account 4 had inconsistent trades in the list too, but none of them was rewritten, so its
  // baseline is not checked again.
  EXPECT_FALSE(selection->IsBaselineCheckPending(4));
}

}  // namespace
