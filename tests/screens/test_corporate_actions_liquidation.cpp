// A liquidation through the Corporate Actions dialog: a buy stored before it
// afterwards is liquidated with the other lots (its own locked pairs do not
// stop that), and its delete asks without a target it does not have and,
// while its groups are locked, says to unlock them first.
#include <gtest/gtest.h>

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

class CorporateActionsLiquidationTest : public qmtest::ScreenEngineTest {
 protected:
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
  row.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeLiquidation));
  row.Set(CorpActionRow::kCaNum, "1");
  row.Set(CorpActionRow::kEventRemPrice, "4");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(row));
  const int event = StrToInt(row.Get(CorpActionRow::kEventId));
  NotifyStoredChange({"XYZ"});
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  ASSERT_EQ(Held(), 0);

  // A buy stored later, dated before the liquidation.
  TransRecord earlier = qmtest::TradeRecord("XYZ", TransActionBuy, 50, 8, "2004-02-01 10:00:00");
  qmtest::StoreTrade(earlier);
  NotifyStoredChange({"XYZ"});
  EXPECT_EQ(Held(), 0);
  EXPECT_EQ(ScalarOf("select group_concat(round(trans_qty / 1000000) order by trans_qty) from trans_table where "
                     "sym_name = '$CASH$'"),
            "50,100");
  EXPECT_TRUE(CorpActionEngine::Instance()->GetBlocked().empty());
  EXPECT_FALSE(CorpActionEngine::Instance()->HasNotices());

  Dlg dialog;
  dialog.OnInitDialog();
  int summary = -1;
  for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
    if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == "XYZ") summary = static_cast<int>(i);
  ASSERT_GE(summary, 0);
  dialog.OnSummarySelected(summary);
  ASSERT_EQ(dialog.DetailRows().size(), 1u);
  dialog.OnDetailSelected(0);
  ASSERT_TRUE(dialog.IsEnabled(Dlg::kDeleteButton));
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  qmtest::RecordingProgress progress;
  dialog.OnDelete();
  const Strings shown = Shown();
  ASSERT_GE(shown.size(), 2u) << testing::PrintToString(shown);
  EXPECT_EQ(shown[0], "Delete the Liquidation of XYZ on 05/01/2004?\nThe trades it changed are restored.");
  EXPECT_EQ(shown[1],
            "Cannot delete event.\nOne or more groups related to this event are Locked.\nUnlock those groups first, "
            "then delete the event.");
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + std::to_string(event)), "1");
  EXPECT_EQ(Held(), 0);
}

}  // namespace
