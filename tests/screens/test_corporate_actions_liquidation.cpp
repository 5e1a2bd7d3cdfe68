// A liquidation through the Corporate Actions dialog: a buy stored before it
// afterwards is liquidated with the other lots (its own locked pairs do not
// stop that), and its delete, while its groups are locked, says to unlock
// them first, before it asks anything. An applied spin-off's delete question
// names the sales designated against the lots it made, which lose that
// designation with them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CCorporateActionsDlg;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

// Fixture for both tests: each starts with account 1 and the stock XYZ, and shares the helpers
// that apply an action, open the dialog on it and count open shares.
class CorporateActionsLiquidationTest : public qmtest::ScreenEngineTest {
 protected:
  // The base set-up runs first because the account and symbol are added on top of it. The message
  // recorder is reached through a global accessor, so it is emptied here and again in TearDown to
  // keep one test's texts out of the next.
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol("XYZ", SecurityTypeStock));
  }
  void TearDown() override {
    qmtest::Messages().Clear();
    qmtest::ScreenEngineTest::TearDown();
  }
  static Strings Shown() {
    Strings texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }
  // The action stored and applied as the change follow-up applies it; its id.
  static int StoreApplied(CorpActionRow& row, const std::set<std::string>& symbols) {
    // The row is passed by reference and its event id is read back from it after the insert. The
    // checks here are non-fatal because the function returns a value, so callers test HasFailure()
    // before going on.
    row.Set(CorpActionRow::kCaNum, "1");
    EXPECT_TRUE(CorpEventTable::Instance()->insert(row));
    NotifyStoredChange(symbols);
    EXPECT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
    return StrToInt(row.Get(CorpActionRow::kEventId));
  }
  // The dialog open on the symbol's one action, selected.
  static void SelectTheOnlyAction(Dlg& dialog, const std::string& symbol) {
    dialog.OnInitDialog();
    int summary = -1;
    for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
      if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == symbol) summary = static_cast<int>(i);
    // The index stays -1 when no summary row carries the symbol. These fatal checks leave only
    // this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_GE(summary, 0);
    dialog.OnSummarySelected(summary);
    ASSERT_EQ(dialog.DetailRows().size(), 1u);
    dialog.OnDetailSelected(0);
  }
  // Sums the XYZ shares still open, counting open-only groups and skipping pairs. Regrouping comes
  // first, since the groups may be out of date after a change; a fully liquidated position gives
  // 0.
  static double Held() {
    double shares = 0;
    GetGroupManager()->RegroupIfDirty();
    auto range = GetGroupManager()->GetGroups()->SymbolRange("XYZ");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly) shares += it->second->m_Quantity;
    return shares;
  }
};

TEST_F(CorporateActionsLiquidationTest, AnEarlierBuyIsLiquidatedAndTheDeleteSaysToUnlockFirst) {
  TransRecord first = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 10, "2003-01-15 10:00:00");
  qmtest::StoreTrade(first);
  ASSERT_TRUE(StartEngine("default"));
  CorpActionRow row = qmtest::SplitRow("XYZ", "XYZ", "05/01/2004", "1", "1");
  // The split helper supplies a complete row; overriding its event type turns it into a
  // liquidation, with 4 as the removal price.
  row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeLiquidation));
  row.Set(CorpActionRow::kEventRemPrice, "4");
  const int event = StoreApplied(row, {"XYZ"});
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(Held(), 0);

  // A buy stored later, dated before the liquidation.
  TransRecord earlier = qmtest::TradeRecord("XYZ", TransActionBuy, 50, 8, "2004-02-01 10:00:00");
  qmtest::StoreTrade(earlier);
  // The first buy was stored before the engine started, but this one arrives while it runs, so the
  // change has to be announced before the holdings are checked.
  NotifyStoredChange({"XYZ"});
  EXPECT_EQ(Held(), 0);
  // Quantities are stored in millionths, hence the division. Each liquidated lot has its own
  // $CASH$ row carrying the lot's share count, not its proceeds: 50 for the later-stored buy and
  // 100 for the first. Sorting by quantity makes the result independent of insertion order.
  EXPECT_EQ(ScalarOf("select group_concat(round(trans_qty / 1000000) order by trans_qty) from trans_table where "
                     "sym_name = '$CASH$'"),
            "50,100");
  EXPECT_TRUE(CorpActionEngine::Instance()->GetBlocked().empty());
  EXPECT_FALSE(CorpActionEngine::Instance()->HasNotices());

  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(SelectTheOnlyAction(dialog, "XYZ"));
  ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  qmtest::Messages().Clear();
  // A Yes is ready, so a confirmation question, if one came up, would be recorded and accepted.
  // Finding only the unlock message, no progress caption and the event row still stored shows that
  // the refusal came first.
  qmtest::Messages().Answer(platform::kIdYes);
  qmtest::RecordingProgress progress;
  dialog.OnDelete();
  EXPECT_EQ(Shown(), Strings{"Cannot delete event.\nOne or more groups related to this event are Locked.\nUnlock "
                             "those groups first, then delete the event."});
  EXPECT_TRUE(progress.Window().Captions().empty()) << "nothing was started";
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + std::to_string(event)), "1");
  EXPECT_EQ(Held(), 0);
}

TEST_F(CorporateActionsLiquidationTest, TheSpinOffsDeleteQuestionNamesTheSaleDesignatedAgainstItsLot) {
  // The fixture adds only XYZ, so the spun-off symbol is added here before the action refers to
  // it.
  ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol("ABC", SecurityTypeStock));
  TransRecord first = qmtest::TradeRecord("XYZ", TransActionBuy, 100, 30, "2003-01-15 10:00:00");
  qmtest::StoreTrade(first);
  ASSERT_TRUE(StartEngine("default"));
  CorpActionRow row = qmtest::SplitRow("XYZ", "ABC", "05/01/2004", "1", "2");
  row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeSpinOff));
  row.Set(CorpActionRow::kOldBasis, "80");
  row.Set(CorpActionRow::kNewBasis, "20");
  StoreApplied(row, {"XYZ", "ABC"});
  ASSERT_FALSE(HasFailure());
  // The join to the trades picks out the lot in ABC among the transactions recorded for corporate
  // actions. Its id is spliced into the insert below, so an empty result must stop the test first.
  const std::string lot = ScalarOf("select c.open_trans_id from ca_trans_table c, trans_table t where t.trans_id = "
                                   "c.open_trans_id and t.sym_name = 'ABC'");
  ASSERT_FALSE(lot.empty());
  // The user's sale of ABC designated against the spin-off's lot.
  TransRecord sale = qmtest::TradeRecord("ABC", TransActionSale, 20, 9, "2005-01-10 10:00:00");
  const std::string saleId = qmtest::StoreTrade(sale);
  // The pair is written straight to the table, with the spin-off's lot as the opening side and the
  // sale as the closing side. 20000000 is the sale's 20 shares in millionths.
  ASSERT_TRUE(qmtest::Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, "
                           "grp_type, trans_id_open, trans_id_close, grp_locked) values (20000000, 20000000, 0, 0, 0, "
                           "0, " + lot + ", " + saleId + ", 0)"));

  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(SelectTheOnlyAction(dialog, "XYZ"));
  qmtest::Messages().Clear();
  // Answering No lets the full question be recorded while the action stays applied, as the last
  // check confirms.
  qmtest::Messages().Answer(platform::kIdNo);
  dialog.OnDelete();
  // Dates appear month first, so the sale stored as 2005-01-10 is expected as 01/10/2005.
  EXPECT_EQ(Shown(), Strings{"Delete the Spin-Off of XYZ into ABC on 05/01/2004?\nThe trades it changed are restored. "
                             "The lots it made are deleted, with their moves to other accounts and their notes.\nThe "
                             "sale of 01/10/2005 (Trans. ID " + saleId +
                             ") is designated against a lot it made and loses that designation."});
  EXPECT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
}

}  // namespace
