// Deleting an account that holds a lot an applied corporate action made: the
// delete is refused with a message naming the action and what to do, and
// changes nothing; once the action is deleted as told, the account goes and
// the lot the action had closed in the other account is open again, free to
// be changed or deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"
#include "screens/accounts/HAccountsScreen.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "screens/framework/ControlIds.h"
#include "screens/framework/UiThread.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CCorporateActionsDlg;
using qmtest::Exec;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

class AccountDeleteMadeLots : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol("XYZ", SecurityTypeStock));
  }
  void TearDown() override {
    m_page.reset();
    qmtest::Messages().Clear();
    qmtest::ScreenEngineTest::TearDown();
  }

  static Strings Shown() {
    Strings texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  // The Accounts screen on its host, the account chosen in its list.
  void OpenAndSelect(const std::string& acctId) {
    m_host.AddDataControl(ctl::kAccountChooser, &m_list);
    m_page = std::make_unique<HAccountsScreen>();
    ASSERT_EQ(qmtest::AttachActive(m_host, *m_page), 0);
    Select(acctId);
  }
  void Select(const std::string& acctId) {
    m_list.ClearSelection();
    qmtest::SelectKey(m_list, acctId);
    ASSERT_EQ(m_host.SendPageMessage(PageMsgSelChange, 0), 0);
  }

  // The split of XYZ, 1 to 2 on 06/01/2009, added and applied through the
  // Corporate Actions dialog, and deleted through it again.
  static void AddSplit() {
    Dlg dialog;
    dialog.OnInitDialog();
    for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
      if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == "XYZ") dialog.OnSummarySelected(static_cast<int>(i));
    for (size_t i = 0; i < dialog.SymbolItems().size(); ++i)
      if (dialog.SymbolItems()[i] == "XYZ") dialog.OnOldSymbolSelected(static_cast<int>(i));
    for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
      if (dialog.ActionItems()[i].first == CorpEventTypeSplit) dialog.OnActionSelected(static_cast<int>(i));
    dialog.OnTextEdited(Dlg::kOldQtyEdit, "1");
    dialog.OnTextEdited(Dlg::kNewQtyEdit, "2");
    dialog.OnTextEdited(Dlg::kSeqEdit, "1");
    dialog.SetCaDate(HDateTime(2009, 6, 1).GetValue());
    dialog.OnAdd();
    dialog.OnApplyCA();
    RunPendingUiCalls();
  }
  static void DeleteSplit() {
    Dlg dialog;
    dialog.OnInitDialog();
    for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
      if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == "XYZ") dialog.OnSummarySelected(static_cast<int>(i));
    ASSERT_EQ(dialog.DetailRows().size(), 1u);
    dialog.OnDetailSelected(0);
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
    qmtest::Messages().Answer(platform::kIdYes);
    dialog.OnDelete();
    RunPendingUiCalls();
  }

  // Every row the delete could take, as counts.
  static Strings Counts() {
    Strings counts;
    for (const char* sql :
         {"select count(*) from accts_table", "select count(*) from trans_table", "select count(*) from ca_trans_table",
          "select count(*) from corp_event_table where event_type is not null", "select count(*) from grp_table",
          "select count(*) from trans_table where acct_id = 2"})
      counts.push_back(ScalarOf(sql));
    return counts;
  }

  qmtest::PinnedClock m_clock{2010, 12, 16, 12, 0, 0};
  qmtest::ScriptedPageHost m_host;
  qmtest::FakeListControl m_list;
  std::unique_ptr<HAccountsScreen> m_page;
};

TEST_F(AccountDeleteMadeLots, IsRefusedUntilTheActionIsDeletedAndThenLeavesNoLotClosed) {
  TransRecord buy = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 50, "2009-01-05 10:00:00", 1);
  const std::string source = qmtest::StoreTrade(buy);
  ASSERT_TRUE(StartEngine());
  AddSplit();
  const std::string made = ScalarOf("select open_trans_id from ca_trans_table where orig_trans_id = " + source);
  ASSERT_NE(made, "<none>");
  // The made lot moved to the second account, as the sheet lets its account
  // change.
  ASSERT_TRUE(Exec("update trans_table set acct_id = 2 where trans_id = " + made));
  NotifyRecordChanged("XYZ");
  NotifyAllPages();

  OpenAndSelect("2");
  const Strings before = Counts();
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 1);
  EXPECT_EQ(Shown(), Strings{"This account cannot be deleted: it holds transactions that these corporate actions "
                             "closed or made:\n\nSplit of XYZ on 06/01/2009\n\nNothing was deleted. Delete those "
                             "corporate actions first (Edit > Symbol(s) - Corporate Actions), then delete the "
                             "account; enter the actions again afterwards for the accounts that still hold the "
                             "symbol."});
  EXPECT_EQ(Counts(), before);

  // As told: the action first, then the account.
  qmtest::Messages().Clear();
  DeleteSplit();
  EXPECT_EQ(ScalarOf("select count(*) from ca_trans_table"), "0");
  // The screens were refreshed: the account is chosen again.
  Select("2");
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 0);
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where acct_id = 2"), "0");

  // The lot the split had closed is whole, open and free again.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'XYZ'"), "1");
  EXPECT_EQ(ScalarOf("select round(trans_qty / 1000000) from trans_table where trans_id = " + source), "100");
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "0");
  NotifyAllPages();
  EXPECT_EQ(GetGroupManager()->GetGroups()->GetGroupedQuantity(source), 0.0);
  unsigned refusal = 0;
  EXPECT_TRUE(CanDeleteTransaction(source, refusal));
  EXPECT_EQ(refusal, 0u);
}

// Without the action's trades the account is deleted as before; a trade an
// action closed holds the account as a made lot does.
TEST_F(AccountDeleteMadeLots, TheSourceLotsAccountIsRefusedToo) {
  TransRecord buy = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 50, "2009-01-05 10:00:00", 1);
  qmtest::StoreTrade(buy);
  TransRecord other = qmtest::TradeRecord("XYZ", TransActionBuy, 10, 50, "2009-08-05 10:00:00", 2);
  qmtest::StoreTrade(other);
  ASSERT_TRUE(StartEngine());
  AddSplit();
  ASSERT_NE(ScalarOf("select count(*) from ca_trans_table"), "0");

  OpenAndSelect("1");
  const Strings before = Counts();
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_NE(Shown()[0].find("Split of XYZ on 06/01/2009"), std::string::npos) << Shown()[0];
  EXPECT_EQ(Counts(), before);

  // The second account holds no trade of the split (its buy came after it).
  qmtest::Messages().Clear();
  Select("2");
  qmtest::Messages().Answer(platform::kIdYes);
  EXPECT_EQ(m_host.SendPageMessage(PageMsgDelete, 0), 0);
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where acct_id = 2"), "0");
}

}  // namespace
