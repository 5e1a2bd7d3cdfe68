// A change stored through the transaction sheet whose follow-up cannot read
// the symbol's trades (the read refused as the server would refuse it): the
// change stays stored, the user is told what was stored and that the gains
// and losses are rebuilt, and the rebuild stays pending, however many
// changes follow, until a read succeeds; the next readable change rebuilds
// the grouping from what was stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/TimeZone.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Page = CPropAddTransBasicPage;
using Sheet = CAddTransPropDlg;
using qmtest::Exec;
using qmtest::ScalarOf;

bool RefuseAbc(const std::string& symbol) { return symbol != "ABC"; }

class FollowUpReadRefusedTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetStandardBiasOverride(0);
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                     "('ABC', 'ABC', 0, 'abc corp', 'USD')"));
  }
  void TearDown() override {
    HGroupManager::SetReadHook(nullptr);
    qmtest::ScreenEngineTest::TearDown();
    platform::ClearStandardBiasOverride();
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
  // The sale's quantity changed through the sheet's Modify.
  static void ChangeQuantity(const std::string& sale, const std::string& quantity) {
    Sheet sheet;
    sheet.SetMode(1, sale);
    ASSERT_TRUE(sheet.OnInitDialog());
    sheet.BasicPage().OnTextChange(Page::kQuantityEdit, quantity);
    sheet.BasicPage().OnQuantityKillFocus();
    sheet.OnRecalculateButton();
    ASSERT_TRUE(sheet.IsOkEnabled());
    EXPECT_TRUE(sheet.OnOK());
    EXPECT_TRUE(sheet.HasEnded());
  }

  qmtest::PinnedClock m_clock{2010, 12, 16, 12, 0, 0};
};

TEST_F(FollowUpReadRefusedTest, TheChangeIsToldAndTheRebuildWaitsForAReadableChange) {
  TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 100, 10, "2009-03-02 09:00:00");
  const std::string buyId = qmtest::StoreTrade(buy);
  TransRecord sell = qmtest::TradeRecord("ABC", TransActionSale, 100, 12, "2009-06-01 09:00:00");
  const std::string sale = qmtest::StoreTrade(sell);
  ASSERT_TRUE(StartEngine());
  NotifyStoredChange({"ABC"});
  HGroupManager* groups = GetGroupManager();
  ASSERT_NE(groups, nullptr);
  ASSERT_FALSE(groups->IsRegroupAllPending());
  const std::string told =
      "The transaction was changed.\n\nBringing the gains and losses up to date afterwards failed (the stored trades "
      "could not be read). They will be rebuilt the next time they are used.";

  // The first change regroups the symbol alone, the second (with the
  // rebuild pending) every symbol: both reads refused, both told, the
  // rebuild still pending after each.
  HGroupManager::SetReadHook(&RefuseAbc);
  for (const char* quantity : {"60", "70"}) {
    SCOPED_TRACE(quantity);
    qmtest::Messages().Clear();
    ChangeQuantity(sale, quantity);
    EXPECT_EQ(ScalarOf("select round(trans_qty / 1000000) from trans_table where trans_id = " + sale), quantity);
    EXPECT_EQ(Shown(), std::vector<std::string>{told});
    EXPECT_TRUE(groups->IsRegroupAllPending());
  }
  // A refresh whose read is still refused rebuilds nothing either.
  NotifyAllPages();
  EXPECT_TRUE(groups->IsRegroupAllPending());

  // The next change that can read rebuilds the grouping from what was
  // stored, and says nothing more than that it was stored.
  HGroupManager::SetReadHook(nullptr);
  qmtest::Messages().Clear();
  ChangeQuantity(sale, "80");
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_FALSE(groups->IsRegroupAllPending());
  const HTaxGroupPair* pair = groups->GetGroups()->FindByTransaction(sale);
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(pair->m_Open, nullptr);
  EXPECT_EQ(pair->m_Open->m_Id, buyId);
  EXPECT_DOUBLE_EQ(pair->m_Quantity, 80.0);
}

}  // namespace
