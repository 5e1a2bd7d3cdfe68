// The Corporate Actions dialog refuses a ratio that would leave a held lot no
// shares: a reverse split of 999.999999 for 0.000001 would close every lot
// and reopen none, the shares and their basis gone without a word.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionWork.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "screens/edit/CCorporateActionsDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CCorporateActionsDlg;
using qmtest::ScalarOf;

class CorporateActionRatioTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    // One symbol a case, each holding 30 @ 21.
    for (int i = 1; i <= 9; ++i) {
      const std::string symbol = "X" + std::to_string(i);
      ASSERT_TRUE(HSymbolCache::Instance(false)->AddNewSymbol(symbol, SecurityTypeStock));
      TransRecord buy = qmtest::TradeRecord(symbol, TransActionBuy, 30, 21, "2009-01-05 10:00:00");
      qmtest::StoreTrade(buy);
    }
    ASSERT_TRUE(StartEngine("default"));
  }
  void TearDown() override {
    qmtest::Messages().Clear();
    qmtest::ScreenEngineTest::TearDown();
  }

  // Fills the entry fields as a user would and presses Add.
  static void Add(const std::string& symbol, int type, const std::string& oldQty, const std::string& newQty, int fractions) {
    Dlg dialog;
    dialog.OnInitDialog();
    int row = -1;
    for (size_t i = 0; i < dialog.SummaryRows().size(); ++i)
      if (dialog.SummaryRows()[i][Dlg::kSumSymbol] == symbol) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    dialog.OnSummarySelected(row);
    for (size_t i = 0; i < dialog.SymbolItems().size(); ++i)
      if (dialog.SymbolItems()[i] == symbol) dialog.OnOldSymbolSelected(static_cast<int>(i));
    for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
      if (dialog.ActionItems()[i].first == type) dialog.OnActionSelected(static_cast<int>(i));
    dialog.OnTextEdited(Dlg::kOldQtyEdit, oldQty);
    dialog.OnTextEdited(Dlg::kNewQtyEdit, newQty);
    dialog.OnTextEdited(Dlg::kSeqEdit, "1");
    dialog.OnFractionSelected(fractions);
    dialog.SetCaDate(HDateTime(2009, 6, 1).GetValue());
    ASSERT_TRUE(dialog.IsEnabled(Dlg::kAddButton));
    dialog.OnAdd();
    s_focus = dialog.TakeFocusRequest();
    // Whatever was stored is applied, as the dialog's Apply CA does.
    dialog.OnApplyCA();
  }

  // The shares held and their basis in the grouping.
  static std::string Held(const std::string& symbol) {
    double shares = 0, basis = 0;
    auto range = GetGroupManager()->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly && it->second->m_Open) {
        shares += it->second->m_Quantity;
        basis += it->second->m_Open->m_Total * it->second->m_Quantity / it->second->m_Open->m_Quantity;
      }
    return FormatNumber(shares, false, 6, true) + " for " + FormatNumber(basis, false, 2, false);
  }

  static std::string Actions(const std::string& symbol) {
    return ScalarOf("select count(*) from corp_event_table where sym_name = '" + symbol +
                    "' and event_type is not null");
  }

  static inline int s_focus = -1;
};

TEST_F(CorporateActionRatioTest, ARatioThatWouldLeaveALotNoSharesIsRefusedNamingItsBound) {
  struct Case {
    int type;
    const char* oldQty;
    const char* newQty;
    int fractions;
    bool refused;
    const char* held;  // the lot afterwards
  };
  const Case cases[] = {
      // 30 shares x 0.000001 / 999.999999 round to no shares, retained or
      // with the fractions closed.
      {CorpEventTypeRevSplit, "999.999999", "0.000001", 0, true, "30 for 630.00"},
      {CorpEventTypeRevSplit, "999.999999", "0.000001", 1, true, "30 for 630.00"},
      {CorpEventTypeRevSplit, "1.001", "0.001", 0, true, "30 for 630.00"},
      // A ratio above 1 loses no lot: one far above 1000, and one just above
      // it, keep every share and the whole basis.
      {CorpEventTypeSplit, "0.001", "999.999", 0, false, "29999970 for 630.00"},
      {CorpEventTypeSplit, "0.999", "999.999", 0, false, "30030 for 630.00"},
      // The bound itself passes (1 for 1000), and so does 1000 for 1.
      {CorpEventTypeSplit, "0.999", "999", 0, false, "30000 for 630.00"},
      {CorpEventTypeRevSplit, "999", "0.999", 0, false, "0.03 for 630.00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string symbol = "X" + std::to_string(++n);
    SCOPED_TRACE(symbol + ": " + c.newQty + " for " + c.oldQty);
    qmtest::Messages().Clear();
    Add(symbol, c.type, c.oldQty, c.newQty, c.fractions);
    const auto& shown = qmtest::Messages().Messages();
    ASSERT_FALSE(shown.empty());
    if (c.refused) {
      EXPECT_EQ(shown.front().text,
                "New Quantity divided by Old Quantity should be at least 0.001, so that every lot of a thousandth of "
                "a share or more keeps shares after it.");
      EXPECT_EQ(s_focus, Dlg::kNewQtyEdit);
      EXPECT_EQ(Actions(symbol), "0");
    } else {
      EXPECT_EQ(shown.back().text, "Corporate Action(s) applied successfully.");
      EXPECT_EQ(Actions(symbol), "1");
    }
    EXPECT_EQ(Held(symbol), c.held);
  }
}

TEST_F(CorporateActionRatioTest, TheBoundIsReadInTheStoredSixPlaceForm) {
  EXPECT_TRUE(CorpActionWork::RatioWithinBounds(1, 1000));
  EXPECT_TRUE(CorpActionWork::RatioWithinBounds(1000, 1));
  EXPECT_TRUE(CorpActionWork::RatioWithinBounds(0.001, 1));
  EXPECT_FALSE(CorpActionWork::RatioWithinBounds(0.000999, 1));
  EXPECT_TRUE(CorpActionWork::RatioWithinBounds(1000.000001, 1));
  EXPECT_TRUE(CorpActionWork::RatioWithinBounds(999.999999, 0.000001));
  EXPECT_FALSE(CorpActionWork::RatioWithinBounds(0, 1));
  EXPECT_FALSE(CorpActionWork::RatioWithinBounds(1, 0));
  EXPECT_FALSE(CorpActionWork::RatioWithinBounds(-2, 1));
}

}  // namespace
