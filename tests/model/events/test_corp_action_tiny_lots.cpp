// A lot so small that an action's ratio would leave it no share is left as
// it was, and the notice names it; the other lots are adjusted.
#include <gtest/gtest.h>

#include <string>

#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"

using corpeventtest::CorpEngineTest;

namespace {

class CorpActionTinyLotTest : public CorpEngineTest {
 protected:
  // The open lots of the symbol as "quantity@price", in the grouping's order.
  std::string OpenLots(const std::string& symbol) const {
    std::string lots;
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_GroupType == GroupTypeOpenOnly && it->second->m_Open)
        lots += (lots.empty() ? "" : " ") + FormatNumber(it->second->m_Quantity, false, 6, true) + "@" +
                FormatNumber(it->second->m_Open->m_UnitPrice, false, 6, true);
    return lots;
  }

};

TEST_F(CorpActionTinyLotTest, ALotTheRatioLeavesNoShareIsLeftAsItWasAndNamed) {
  const std::string tiny = Trade("IBM", TransActionBuy, "01/10/2012", 0.0004, 50);
  Trade("IBM", TransActionBuy, "02/10/2012", 100, 20);
  m_manager->RegroupIfDirty();
  ASSERT_GT(Insert(Event(CorpEventTypeRevSplit, "IBM", "IBM", "06/01/2012", 1, "1", "1000")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();

  EXPECT_EQ(OpenLots("IBM"), "0.0004@50 0.1@20000");
  EXPECT_EQ(Scalar("select lock_id from trans_table where trans_id = " + tiny), "");
  std::string notices;
  for (const std::string& notice : m_engine->TakeNotices()) notices += notice + "\n";
  EXPECT_NE(notices.find("The reverse split of IBM on 06/01/2012 left the lot of 0.0004 IBM of 01/10/2012 (Trans. ID " +
                         tiny + ") as it was"),
            std::string::npos)
      << notices;
}

}  // namespace
