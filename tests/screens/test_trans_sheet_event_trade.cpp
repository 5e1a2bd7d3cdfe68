// A trade of an option event changed through the transaction sheet (the
// event's own mode): the cover pairs holding it take the edited fees in the
// same save, and a refused save leaves trade and pairs as they were.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "tests/model/events/CoverGroupsFixture.h"

namespace {

using Page = CPropAddTransBasicPage;

class SheetEventTradeTest : public eventtest::CoverGroupsFixture {
 protected:
  // The covering lot opened in the event's mode with its commission typed.
  static bool SaveLotWithCommission(const std::string& commission) {
    CAddTransPropDlg sheet;
    sheet.SetMode(7, "100");
    EXPECT_TRUE(sheet.OnInitDialog());
    Page& page = sheet.BasicPage();
    page.OnTextChange(Page::kCommissionEdit, commission);
    page.OnCommissionKillFocus();
    sheet.OnRecalculateButton();
    EXPECT_TRUE(sheet.IsOkEnabled());
    return sheet.OnOK();
  }
};

TEST_F(SheetEventTradeTest, EditedFeesReachTheCoverPairInTheSameSave) {
  Covered(1);
  const std::set<std::string> before = CoverGroupIds();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_TRUE(SaveLotWithCommission("10"));
  EXPECT_EQ(eventtest::ScalarOf("select trans_commission / 1000000 from trans_table where trans_id = 100"),
            "10.0000");
  const std::set<std::string> after = CoverGroupIds();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after, before);
  const std::vector<HTaxGroupPair*> pairs = FixedCoverPairs();
  ASSERT_EQ(pairs.size(), 1u);
  ASSERT_NE(pairs[0]->m_Open, nullptr);
  // 200 of the lot's 500 shares are in the pair.
  EXPECT_DOUBLE_EQ(pairs[0]->m_Open->m_Commission, 4.0);
  EXPECT_DOUBLE_EQ(pairs[0]->m_Open->m_FullCommission, 10.0);
}

TEST_F(SheetEventTradeTest, RefusedCoverPairLeavesTheTradeAsItWas) {
  Covered(1);
  const std::set<std::string> before = CoverGroupIds();
  const std::string commission =
      eventtest::ScalarOf("select trans_commission from trans_table where trans_id = 100");
  // The new pair cannot be stored: the whole save is refused.
  Refuse("refuse_cover", "before insert", "grp_table");
  EXPECT_FALSE(SaveLotWithCommission("10"));
  EXPECT_EQ(eventtest::ScalarOf("select trans_commission from trans_table where trans_id = 100"), commission);
  EXPECT_EQ(CoverGroupIds(), before);
  EXPECT_EQ(FixedCoverPairs().size(), 1u);
}

}  // namespace
