// Changes made through the windows' own paths under applied corporate
// actions, compared with a fresh application of the same final history
// (CorpDiffStore's World), right after the change and again after a start:
// Transfer Transactions moving a lot a sale before a split no longer takes,
// and the transaction sheet's change of a spin-off's source buy that the
// re-apply refuses (a sale is matched by hand to the lot the spin-off made).
// A start also finds a lot an action closed whose stored trade an older
// version changed without its re-apply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "platform/MessageBox.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "screens/maintenance/CTransferAcctDlg.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/model/events/CorpWorldFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace corpdiff;

class CorpActionDoorTest : public FreshApplicationTest {
 protected:
  // The one message shown: the action named could not be applied again, and
  // the change was not stored.
  static void ExpectToldNotStored(const std::string& refusal) {
    const auto& shown = qmtest::Messages().Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(refusal + " could not be applied again"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("The change was not stored"), std::string::npos) << shown[0].text;
  }
};

// Main bought 30 @ 35, then 100 @ 40, sold 30 before a 2-for-1 split: the
// sale took the 30 lot, the split made 200 @ 20 of the 100. Transfer
// Transactions moves the 30 lot to Second: Main's sale now takes 30 of the
// 100 lot, so the split makes 140 @ 20 in Main and 60 @ 17.5 in Second.
TEST_F(CorpActionDoorTest, TransferTransactionsEndsAsAFreshApplication) {
  const TradeSpec moved = MakeTrade("t1", "AAA", TransActionBuy, 1, "01/05/2012", 30, 35);
  Enter({AddTrade(moved), AddTrade(MakeTrade("t2", "AAA", TransActionBuy, 1, "01/10/2012", 100, 40)),
         AddTrade(MakeTrade("t3", "AAA", TransActionSale, 1, "02/01/2012", 30, 45)),
         AddAction(MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1"))});
  const std::string movedId =
      Scalar("select trans_id from trans_table where sym_name = 'AAA' and trans_qty = 30000000 and "
             "trans_unitprice = 35000000");
  ASSERT_FALSE(movedId.empty());

  CTransferAcctDlg dialog;
  dialog.OnInitDialog();
  for (size_t i = 0; i < dialog.Accounts().size(); ++i) {
    if (dialog.Accounts()[i].second == "Main") dialog.OnFromChange(static_cast<int>(i));
    if (dialog.Accounts()[i].second == "Second") dialog.OnToChange(static_cast<int>(i));
  }
  dialog.OnFind();
  for (size_t row = 0; row < dialog.Rows().size(); ++row)
    if (dialog.Rows()[row][CTransferAcctDlg::kColId] == movedId) dialog.SetTick(static_cast<int>(row), true);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnUpdate();
  ASSERT_TRUE(dialog.Transferred());
  ASSERT_FALSE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Messages().back().text, "1 transaction transferred from Main to Second.");
  FollowUp();

  // The figures by hand: the lots the split made, by account.
  EXPECT_EQ(Scalar("select group_concat(concat(t.acct_id, ':', round(t.trans_qty / 1000000, 2), '@', "
                   "round(t.trans_unitprice / 1000000, 2)) order by t.acct_id) from ca_trans_table c, trans_table t "
                   "where t.trans_id = c.open_trans_id"),
            "1:140.00@20.00,2:60.00@17.50");

  Description final = m_now;
  for (TradeSpec& t : final.trades)
    if (t.key == moved.key) t.account = 2;
  const std::string report = AgainstFresh(final);
  EXPECT_TRUE(report.empty()) << report;
}

// A spin-off of AAA into DDD (1 for 2, basis 80/20) over a buy of 100 @ 40;
// a sale of 20 AAA matched by hand to the 100 AAA it kept. The sheet changes
// the buy to 80: the spin-off would keep 80 AAA, and the lot the user
// matched a sale to is not rewritten under it, so its re-apply is refused. Nothing of the change is
// stored, the sheet stays open with what was typed and says why; the store,
// then and after a start, is the fresh application of the unchanged history.
TEST_F(CorpActionDoorTest, TheSheetsChangeARefusedReapplyRefusesIsNotStored) {
  ActionSpec spinOff = MakeAction("a1", CorpEventTypeSpinOff, "AAA", "DDD", "06/01/2012", "1", "2");
  spinOff.oldBasis = "80";
  spinOff.newBasis = "20";
  Enter({AddTrade(MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 100, 40)), AddAction(spinOff),
         AddTrade(MakeTrade("t2", "AAA", TransActionSale, 1, kAfterAll, 20, 45))});
  Enter({Designation("a1", "t1", "t2", 20)});
  const std::string buy = Scalar("select trans_id from trans_table where sym_name = 'AAA' and trans_action = 0 and "
                                 "trans_qty = 100000000 and trans_unitprice = 40000000");
  ASSERT_FALSE(buy.empty());
  qmtest::Messages().Clear();

  CAddTransPropDlg sheet;
  sheet.SetMode(1, buy);
  ASSERT_TRUE(sheet.OnInitDialog());
  sheet.BasicPage().OnTextChange(CPropAddTransBasicPage::kQuantityEdit, "80");
  sheet.BasicPage().OnQuantityKillFocus();
  sheet.OnRecalculateButton();
  ASSERT_TRUE(sheet.IsOkEnabled());
  EXPECT_FALSE(sheet.OnOK());
  EXPECT_FALSE(sheet.HasEnded());
  EXPECT_EQ(sheet.BasicPage().Text(CPropAddTransBasicPage::kQuantityEdit), "80");
  ASSERT_NO_FATAL_FAILURE(ExpectToldNotStored("spin-off of AAA on 06/01/2012"));
  EXPECT_EQ(Scalar("select concat(round(trans_qty / 1000000), ' lock ', IFNULL(lock_id, 0)) from trans_table where "
                   "trans_id = " + buy),
            "100 lock 2");
  FollowUp();

  const std::string report = AgainstFresh(m_now);
  EXPECT_TRUE(report.empty()) << report;
}

// Main bought 10 @ 30, then 100 @ 40, and sold 10 before a 2-for-1 split,
// which made 200 of the 100; a sale of 200 is matched by hand to that lot.
// Deleting the 10 lot on the Transactions screen would leave the early sale
// 10 of the 100, the split 180 to make, less than the matched sale holds:
// its re-apply is refused, so nothing is deleted, and the store, then and
// after a start, is the fresh application of the unchanged history.
TEST_F(CorpActionDoorTest, TheTransactionsScreensDeletionARefusedReapplyRefusesDeletesNothing) {
  Enter({AddTrade(MakeTrade("t0", "AAA", TransActionBuy, 1, "01/05/2012", 10, 30)),
         AddTrade(MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 100, 40)),
         AddTrade(MakeTrade("t2", "AAA", TransActionSale, 1, "02/01/2012", 10, 45)),
         AddAction(MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1")),
         AddTrade(MakeTrade("t3", "AAA", TransActionSale, 1, kAfterAll, 200, 30))});
  Enter({Designation("a1", "t1", "t3", 200)});
  const std::string first = Scalar("select trans_id from trans_table where sym_name = 'AAA' and trans_qty = 10000000 "
                                   "and trans_unitprice = 30000000");
  ASSERT_FALSE(first.empty());
  qmtest::Messages().Clear();

  const TransactionSelection selection = {{first, {"AAA", "Buy"}}};
  EXPECT_EQ(RemoveSelectedTransactions(selection, false, false), 0u);
  EXPECT_EQ(Scalar("select count(*) from trans_table where trans_id = " + first), "1");
  ASSERT_NO_FATAL_FAILURE(ExpectToldNotStored("split of AAA on 03/01/2012"));
  FollowUp();

  const std::string report = AgainstFresh(m_now);
  EXPECT_TRUE(report.empty()) << report;
}

// What an older version's sheet left: a lot a split closed, stored changed
// without its re-apply. A start finds it and applies the split again from it:
// a lot that only lost the action's lock gets it back and ends as a fresh
// application; a lot lowered under what the action closed while a sale the
// user matched holds on to the made lot is refused again at every start.
TEST_F(CorpActionDoorTest, AStartFindsALotChangedUnderAnActionWithoutItsReapply) {
  const TradeSpec buy = MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 100, 40);
  Enter({AddTrade(buy), AddAction(MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1"))});
  const std::string origin = Scalar("select orig_trans_id from ca_trans_table");
  ASSERT_FALSE(origin.empty());
  ASSERT_TRUE(qmtest::Exec("update trans_table set lock_id = NULL where trans_id = " + origin));
  const std::string report = AgainstFresh(m_now, true);
  EXPECT_TRUE(report.empty()) << report;

  // Lowered to 80 under the split's 100, with a sale matched by hand to 150
  // of the 200 the split made.
  ASSERT_TRUE(m_world.Reset());
  m_now = Description();
  Enter({AddTrade(buy), AddAction(MakeAction("a1", CorpEventTypeSplit, "AAA", "AAA", "03/01/2012", "2", "1")),
         AddTrade(MakeTrade("t2", "AAA", TransActionSale, 1, kAfterAll, 150, 30))});
  Enter({Designation("a1", "t1", "t2", 150)});
  const std::string lowered = Scalar("select orig_trans_id from ca_trans_table");
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_qty = 80000000, trans_total = 3200000000, lock_id = NULL "
                           "where trans_id = " + lowered));
  for (int start = 0; start < 2; ++start) {
    m_world.Enter(Restart());
    const std::map<std::string, std::string> blocked = CorpActionEngine::Instance()->GetBlocked();
    EXPECT_EQ(blocked.count("AAA"), 1u) << "start " << start + 1;
  }
}

}  // namespace
