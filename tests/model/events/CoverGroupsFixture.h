#pragma once
// The option-event database with covered assignments: a covering stock lot
// and written calls assigned onto sales it covers, grouped by the engine.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/HOptionEventProcessor.h"
#include "tests/model/events/OptionEventFixture.h"

namespace eventtest {

class CoverGroupsFixture : public OptionEventFixture {
 protected:
  // A covering lot of 500 shares (id 100) and, for each call given, a
  // written call of 2 contracts assigned onto a Sale of 200 shares covered
  // by the lot: ids 10 n + 1 (option) and 10 n + 3 (Sale).
  void Covered(int calls) {
    Add({.id = 100, .symbol = "QQ", .action = TransActionBuy, .when = "2003-06-02 10:00:00", .qty = 500,
         .price = 40, .total = 20000});
    for (int n = 1; n <= calls; ++n) {
      Add({.id = 10 * n + 1, .symbol = "QQC", .action = TransActionSaleCallToOpen, .when = kOpened, .qty = 2,
           .price = 1, .total = 200});
      Add({.id = 10 * n + 3, .symbol = "QQ", .action = TransActionSale, .when = kExpiry, .qty = 200, .price = 55,
           .total = 11200, .exAssAdj = 200});
    }
    HGroupManager* manager = LoadManager();
    for (int n = 1; n <= calls; ++n) {
      HOptionEventProcessor processor;
      processor.SetStockTrade(200, std::to_string(10 * n + 3));
      processor.SetCoverLot("100");
      ASSERT_TRUE(processor.SetEvent(EventTypeAssign, ExpiryDate(), nullptr, std::to_string(10 * n + 1), 2, 0));
    }
    manager->RegroupSymbols({"QQ", "QQC"}, "");
  }

  static std::set<std::string> CoverGroupIds() {
    std::set<std::string> ids;
    DBQueryResult rows;
    Database::Instance()->Select("select grp_id from grp_table where grp_type = 6 order by grp_id", rows, false,
                                 false, false);
    for (const HRow& row : rows) ids.insert(row[0]);
    return ids;
  }

  static std::vector<HTaxGroupPair*> FixedCoverPairs() {
    std::vector<HTaxGroupPair*> pairs;
    for (auto& [symbol, pair] : *GetGroupManager()->GetFixedGroups())
      if (pair->m_GroupType == GroupTypeQMManagedCover) pairs.push_back(pair);
    return pairs;
  }
};

}  // namespace eventtest
