// The transaction sheet's OK when a statement of its save fails for want of
// memory (an allocation failure while the statement is sent from this, the
// user-interface thread): the sheet says so, stays open, nothing of the
// change is stored, and the same OK afterwards saves it. The process goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/Database.h"
#include "platform/TimeZone.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Page = CPropAddTransBasicPage;
using Sheet = CAddTransPropDlg;
using qmtest::Exec;
using qmtest::ScalarOf;

std::atomic<bool> g_failTradeWrites{false};

void FailTradeWrites(const std::string& sql) {
  if (g_failTradeWrites && sql.rfind("update trans_table", 0) == 0) throw std::bad_alloc();
}

class SheetStatementMemoryTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    platform::SetStandardBiasOverride(0);
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                     "('ABC', 'ABC', 0, 'abc corp', 'USD')"));
    DBQuery::SetStatementHook(&FailTradeWrites);
  }
  void TearDown() override {
    DBQuery::SetStatementHook(nullptr);
    g_failTradeWrites = false;
    qmtest::ScreenEngineTest::TearDown();
    platform::ClearStandardBiasOverride();
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }

  qmtest::PinnedClock m_clock{2010, 12, 16, 12, 0, 0};
};

TEST_F(SheetStatementMemoryTest, TheSaveIsRefusedWithTheReasonAndTheNextOkSaves) {
  TransRecord buy = qmtest::TradeRecord("ABC", TransActionBuy, 100, 10, "2009-03-02 09:00:00");
  qmtest::StoreTrade(buy);
  TransRecord sell = qmtest::TradeRecord("ABC", TransActionSale, 100, 12, "2009-06-01 09:00:00");
  const std::string sale = qmtest::StoreTrade(sell);
  ASSERT_TRUE(StartEngine());
  const std::string quantity = "select round(trans_qty / 1000000) from trans_table where trans_id = " + sale;

  Sheet sheet;
  sheet.SetMode(1, sale);
  ASSERT_TRUE(sheet.OnInitDialog());
  sheet.BasicPage().OnTextChange(Page::kQuantityEdit, "60");
  sheet.BasicPage().OnQuantityKillFocus();
  sheet.OnRecalculateButton();
  ASSERT_TRUE(sheet.IsOkEnabled());

  qmtest::Messages().Clear();
  g_failTradeWrites = true;
  EXPECT_FALSE(sheet.OnOK());
  g_failTradeWrites = false;
  EXPECT_EQ(Shown(), std::vector<std::string>{Sheet::kSaveOutOfMemoryMessage});
  EXPECT_EQ(Shown().front(), "The transaction could not be saved: there was not enough memory. Nothing was changed.");
  EXPECT_FALSE(sheet.HasEnded());
  EXPECT_FALSE(Database::Instance()->InTransaction());
  EXPECT_EQ(ScalarOf(quantity), "100");

  // The connection and the sheet still work: the same OK saves the change.
  qmtest::Messages().Clear();
  EXPECT_TRUE(sheet.OnOK());
  EXPECT_TRUE(Shown().empty()) << Shown().front();
  EXPECT_TRUE(sheet.HasEnded());
  EXPECT_EQ(ScalarOf(quantity), "60");
}

}  // namespace
