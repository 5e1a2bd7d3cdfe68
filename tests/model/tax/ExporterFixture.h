#pragma once
// The database of the exporter tests: the seeded client with its trades
// removed, two accounts of its own kind (1 an investor account with the
// built-in report choices, 2 a trader account that reports Stock on Form
// 4797), the fixture's symbols and trades (the call's expiry stored as the
// option group the option event processor leaves), grouped by the group
// manager with the wash-sale pass, and the TXF date pinned.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/PairTestSupport.h"
#include "tests/support/TestHelpers.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/support/TestEnvironment.h"

namespace qmtest {

class ExporterTest : public GroupStoreTest {
 protected:
  void SetUp() override {
    GroupStoreTest::SetUp();
    ASSERT_TRUE(Exec("delete from trans_table"));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 1 where acct_id = 2"));
    HDateTime::PinNowUtc(HDateTime(2026, 2, 16, 12, 0, 0).GetValue());
    m_folder = MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  void TearDown() override {
    HDateTime::PinNowUtc(0);
    GroupStoreTest::TearDown();
  }

  static void AddSymbol(const std::string& symbol, int type, const char* contSize = "NULL") {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cont_size, sym_exp_date) values ('" +
                     symbol + "', '" + symbol + "', " + std::to_string(type) + ", " + contSize +
                     ", '2004-08-20 12:00:00')"));
  }

  // Account 1: the built-in investor choices (types 0 to 7 on Schedule D,
  // futures and currency contracts on Form 6781). Account 2: a trader's
  // choices (types 0 to 7 marked to market, on Form 4797).
  static void AddReportChoices() {
    AcctRptPrefTable* table = AcctRptPrefTable::Instance();
    ASSERT_TRUE(table->AddAccountDefaults("1"));
    AcctRptPrefSet* defaults = nullptr;
    ASSERT_TRUE(table->GetDefaultSet(defaults));
    AcctRptPrefSet::MethodMap trader;
    ASSERT_TRUE(defaults->GetInvestorPrefs(InvestorTypesTrader, trader));
    auto* set = new AcctRptPrefSet;
    set->SetInvestorPrefs(InvestorTypesTrader, trader);
    ASSERT_TRUE(table->Save("2", set));
  }

  // The trades of the golden files, all closed in 2004:
  //  AAA   short-term gain: 100 bought at 10 on 01/05, sold at 12 on 03/10.
  //  BBB   long-term loss: 50 bought at 30 on 02/01/2002, sold at 25 on 04/15.
  //  CCC   washed loss: 100 bought at 50 on 03/01, sold at 40 on 06/01,
  //        bought again at 42 on 06/15 and sold at 55 on 09/01.
  //  CALLX a bought call (2 contracts of 100 at 1.50 on 07/01) expired 08/20.
  //  MTM   account 2: 10 bought at 100 on 02/10, sold at 110 on 05/10.
  //  ESF   a future: 1 bought at 1000 on 03/01, sold at 1010 on 04/01.
  void BuildFixture() {
    AddSymbol("AAA", SecurityTypeStock);
    AddSymbol("BBB", SecurityTypeStock);
    AddSymbol("CCC", SecurityTypeStock);
    AddSymbol("CALLX", SecurityTypeCall, "100000000");
    AddSymbol("MTM", SecurityTypeStock);
    AddSymbol("ESF", SecurityTypeNonStockFuture);
    AddReportChoices();
    struct FixtureTrade {
      const char* symbol;
      int action;
      double quantity;
      double price;
      const char* day;
      int account;
    };
    const FixtureTrade trades[] = {
        {"AAA", TransActionBuy, 100, 10, "2004-01-05", 1},
        {"AAA", TransActionSale, 100, 12, "2004-03-10", 1},
        {"BBB", TransActionBuy, 50, 30, "2002-02-01", 1},
        {"BBB", TransActionSale, 50, 25, "2004-04-15", 1},
        {"CCC", TransActionBuy, 100, 50, "2004-03-01", 1},
        {"CCC", TransActionSale, 100, 40, "2004-06-01", 1},
        {"CCC", TransActionBuy, 100, 42, "2004-06-15", 1},
        {"CCC", TransActionSale, 100, 55, "2004-09-01", 1},
        {"CALLX", TransActionBuyCall, 2, 1.5, "2004-07-01", 1},
        {"CALLX", TransActionExpireBuyCall, 2, 0, "2004-08-20", 1},
        {"MTM", TransActionBuy, 10, 100, "2004-02-10", 2},
        {"MTM", TransActionSale, 10, 110, "2004-05-10", 2},
        {"ESF", TransActionBuy, 1, 1000, "2004-03-01", 1},
        {"ESF", TransActionSale, 1, 1010, "2004-04-01", 1},
    };
    std::string ids[std::size(trades)];
    for (std::size_t i = 0; i < std::size(trades); ++i) {
      const FixtureTrade& t = trades[i];
      ids[i] = Trade(t.symbol, t.action, t.quantity, t.price, std::string(t.day) + " 12:00:00", 0.0, t.account);
      ASSERT_FALSE(ids[i].empty()) << t.symbol << " " << t.day;
    }
    // Option totals carry the contract size: 2 x 1.50 x 100.
    ASSERT_TRUE(Exec("update trans_table set trans_total = 300000000 where trans_id = " + ids[8]));
    // The expiry pairs the call as the option event processor does: a
    // stored option group, fixed for matching.
    auto expired = std::make_unique<HTaxGroupPair>("CALLX");
    expired->m_Quantity = 2;
    expired->m_GroupType = GroupTypeQMManagedOption;
    expired->SetClose(MakeItem(ids[9], TransActionExpireBuyCall, 2, 0.0, MakePacked(2004, 8, 20, 12), "CALLX"));
    HTranItem* bought = MakeItem(ids[8], TransActionBuyCall, 2, 1.5, MakePacked(2004, 7, 1, 12), "CALLX");
    bought->m_dMulitplyFactor = expired->m_Close->m_dMulitplyFactor = 100.0;
    expired->SetOpen(bought);
    ASSERT_TRUE(HGroupDAO().insert(expired.get()));
    HSymbolCache::Destroy();
    m_manager = CreateGroupManager();
    m_manager->LoadGroups();
    ASSERT_NE(m_manager->GetGroups(), nullptr);
  }

  // A request for every account over 2004 at 4 decimals, showing the
  // adjusted date.
  HExportRequest Request(const std::string& file) const {
    HExportRequest request;
    request.m_AcctId = "-1";
    request.m_AcctName = "All Accounts";
    request.m_FilePath = m_folder + "/" + file;
    request.m_DateFrom = HDateTime(2004, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(2004, 12, 31, 23, 59, 59);
    request.m_Precision = 4;
    request.m_ShowDateAcquired = false;
    return request;
  }

  // The bytes of a file; "<missing>" when it cannot be opened.
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  HGroupManager* m_manager = nullptr;
  std::string m_folder;
};

}  // namespace qmtest
