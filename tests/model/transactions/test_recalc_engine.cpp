/*
 * Checks the engine that finds trades whose stored amount disagrees with quantity, price, fees and
 * exchange rate, and that rewrites one chosen field so they agree. The tests store trades, choose
 * the client with UseClient and then call Scan or Run, which fills a display table and the
 * engine's own found rows. Alternatives and Apply then work on that same engine, so a scan comes
 * first. Results are read back from the database, from the found rows, from the symbols queued in
 * m_engine or from a second scan by a fresh engine.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/transactions/HRecalcEngine.h"
#include "tests/model/transactions/MaintenanceFixture.h"
#include "tests/support/RecordingProgress.h"

using qmtest::ToolRow;

namespace {

class RecalcEngineTest : public qmtest::MaintenanceTest {
 protected:
  // The ids of the listed rows (display cell 2) among the test's own (>= 1000).
  static std::set<int> ListedIds(const HTable& table) {
    // The fixture has trades of its own with lower ids, so tests number theirs from 1000. The cell
    // count is tested before cell 2 is read, which lets a shorter row pass through without an
    // access beyond its end.
    std::set<int> ids;
    for (const HRow& row : table)
      if (row.size() == 14 && std::stoi(row[2]) >= 1000) ids.insert(std::stoi(row[2]));
    return ids;
  }
};

struct ScanCase {
  const char* name;
  // Fields a case leaves out take ToolRow's defaults; the expected values below rest on 10 units
  // at 100, a gross amount of 1000.
  ToolRow row;
  bool listed;
};

TEST_F(RecalcEngineTest, ScanListsWhatDoesNotAddUp) {
  // Fees raise the amount of a buy and lower that of a sale: 10 * 100 + 5 = 1005, and 1000 - 5 - 2
  // - 2 - 1 = 990. In trade 1004 the product is 0.999999333333, about 0.0000003 from the stored
  // amount, which still counts as equal. The option multiplies by 100 shares: 1 * 2 * 100 = 200.
  // Both adjustments are added: 1000 + 10 + 2 = 1012.
  const ScanCase cases[] = {
      {"consistent buy with commission", {.id = 1001, .qty = 10, .price = 100, .total = 1005, .commission = 5}, false},
      {"consistent sale with fees", {.id = 1002, .action = TransActionSale, .total = 990, .commission = 5, .secFee = 2, .miscFee = 2, .fedTax = 1}, false},
      {"amount off by one", {.id = 1003, .total = 999}, true},
      {"differs only beyond the sixth decimal", {.id = 1004, .qty = 0.333333, .price = 3.000001, .total = 0.999999}, false},
      {"income is never examined", {.id = 1005, .action = TransActionIncomeDiv, .qty = 0, .price = 0, .total = 55}, false},
      {"foreign currency at 1.25", {.id = 1006, .total = 1250, .fx = 1.25}, false},
      {"foreign currency amount without the rate", {.id = 1007, .total = 1000, .fx = 1.25}, true},
      {"option with its contract size", {.id = 1008, .symbol = "TC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200}, false},
      {"adjustments count", {.id = 1009, .total = 1012, .baseAdj = 10, .exAssAdj = 2}, false},
  };
  for (const ScanCase& c : cases) Add(c.row);
  UseClient();

  HRecalcEngine engine;
  HTable table;
  ASSERT_TRUE(engine.Scan(&table, "4"));
  const std::set<int> listed = ListedIds(table);
  for (const ScanCase& c : cases) {
    // The table shown to the user and the engine's found rows are filled by the same scan and must
    // agree on each trade.
    EXPECT_EQ(listed.count(c.row.id) == 1, c.listed) << c.name;
    EXPECT_EQ(engine.GetFoundRows().count(c.row.id) == 1, c.listed) << c.name;
  }

  // The display row of a listed trade.
  for (const HRow& row : table) {
    if (row[2] != "1007") continue;
    // The last cell is the amount as stored, 1,000, not the 1,250 that the rate calls for; a scan
    // only reports and proposes nothing in the row.
    const HRow expected = {"", "", "1007", "03/01/2010", "T1", "Buy", "10", "100.000000", "0.000000",
                           "1.25", "0.000000", "0.000000", "0.000000", "1,000.000000"};
    EXPECT_EQ(row, expected);
  }
  // The foreign-currency trade's amount is the multiplier times the rate.
  std::vector<std::string> alternative;
  ASSERT_TRUE(engine.ComputeAlternative(1007, HRecalcEngine::FieldAmount, alternative));
  EXPECT_EQ(alternative[HRecalcEngine::CellTotal], "1250");
  EXPECT_EQ(alternative[HRecalcEngine::CellQty], "10.000000");  // as read
}

// An empty account string widens the scan to the accounts of the current client, so 1013 in
// account 2 is found and 1014 in account 3 is not. All four trades have the same wrong amount, so
// only the duplicate mark and the account can decide which are listed.
TEST_F(RecalcEngineTest, DuplicatesAreScannedOnlyWhileShownAndAllAccountsMeanTheClients) {
  Add({.id = 1011, .total = 999});
  Add({.id = 1012, .total = 999, .dup = 1, .ref = 1011});
  Add({.id = 1013, .total = 999, .account = 2});
  Add({.id = 1014, .total = 999, .account = 3});  // another client's
  for (bool shown : {false, true}) {
    UseClient(shown);
    HRecalcEngine engine;
    HTable table;
    ASSERT_TRUE(engine.Scan(&table, ""));
    const std::set<int> expected = shown ? std::set<int>{1011, 1012, 1013} : std::set<int>{1011, 1013};
    EXPECT_EQ(ListedIds(table), expected) << "duplicates shown: " << shown;
  }
}

TEST_F(RecalcEngineTest, RunScansAsAJobWithProgress) {
  Add({.id = 1021, .total = 999});
  UseClient();
  qmtest::RecordingProgress progress;
  HRecalcEngine engine;
  HTable table;
  // A row from an earlier use of the table, which Run has to clear. ListedIds would skip this
  // one-cell row, so the size check below is what proves it gone.
  table.push_back({"left over"});
  ASSERT_TRUE(engine.Run(&table, "4"));
  EXPECT_EQ(ListedIds(table), std::set<int>{1021});
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"QM is working..."});
  ASSERT_FALSE(progress.Window().Percents().empty());
  // The job has to finish at 100 percent and close its window exactly once.
  EXPECT_EQ(progress.Window().Percents().back(), 100);
  EXPECT_EQ(progress.Window().Ends(), 1);
}

struct ApplyCase {
  const char* name;
  std::vector<ToolRow> rows;
  int field;
  int status;
  // Ids Apply must hand back as not changed.
  std::set<int> failed;
  // Column written, and the stored value expected for each changed trade.
  std::string column;
  // Failed trades appear here too, with the value they were stored with, to prove that a refusal
  // writes nothing.
  std::vector<std::pair<int, std::string>> stored;
};

TEST_F(RecalcEngineTest, ApplyWritesAcceptableValuesAndReportsTheRest) {
  // Each field is solved from the others: quantity 1000 / 100 = 10, commission 1007 - 1000 = 7,
  // misc fee of the sale 1000 - 1 - 996 = 3. A zero price or quantity leaves nothing to divide by,
  // and an amount of 990 would need a commission of -10; these give status 3. The last two cases
  // mix a locked and an unacceptable trade in both id orders, and status 1 wins either way.
  const std::vector<ApplyCase> cases = {
      {"amount", {{.id = 1101, .total = 999, .commission = 5}}, HRecalcEngine::FieldAmount, 0, {},
       "trans_total", {{1101, "1005"}}},
      {"quantity", {{.id = 1102, .qty = 9, .total = 1000}}, HRecalcEngine::FieldQuantity, 0, {},
       "trans_qty", {{1102, "10.000000"}}},
      {"price", {{.id = 1103, .price = 90, .total = 1000}}, HRecalcEngine::FieldPrice, 0, {},
       "trans_unitprice", {{1103, "100"}}},
      {"commission", {{.id = 1104, .total = 1007}}, HRecalcEngine::FieldCommission, 0, {},
       "trans_commission", {{1104, "7"}}},
      {"misc fee of a sale", {{.id = 1105, .action = TransActionSale, .total = 996, .commission = 1}},
       HRecalcEngine::FieldMiscFee, 0, {}, "trans_misc_fee", {{1105, "3"}}},
      {"quantity with price 0", {{.id = 1106, .price = 0, .total = 1000}}, HRecalcEngine::FieldQuantity, 3,
       {1106}, "trans_qty", {{1106, "10.000000"}}},
      {"price with quantity 0", {{.id = 1107, .qty = 0, .total = 1000}}, HRecalcEngine::FieldPrice, 3, {1107},
       "trans_unitprice", {{1107, "100"}}},
      {"negative commission", {{.id = 1108, .total = 990}}, HRecalcEngine::FieldCommission, 3, {1108},
       "trans_commission", {{1108, "0"}}},
      {"locked before unacceptable",
       {{.id = 1109, .total = 999}, {.id = 1110, .price = 0, .total = 999}},
       HRecalcEngine::FieldQuantity, 1, {1109, 1110}, "trans_qty", {{1109, "10.000000"}, {1110, "10.000000"}}},
      {"unacceptable before locked",
       {{.id = 1111, .price = 0, .total = 999}, {.id = 1112, .total = 999}},
       HRecalcEngine::FieldQuantity, 1, {1111, 1112}, "trans_qty", {{1111, "10.000000"}, {1112, "10.000000"}}},
  };
  for (const ApplyCase& c : cases)
    for (const ToolRow& r : c.rows) Add(r);
  // The groups lock 1109 and 1112, one with the last argument true and the other with it false.
  // Without them both trades would accept a quantity of 9.99.
  AddGroup(1109, 0, 1, true);
  AddGroup(1112, 0, 0, false);
  UseClient();

  // The rows of all cases are stored together, so a scan also finds trades of other cases; Apply
  // must touch just the ids it is given.
  for (const ApplyCase& c : cases) {
    HRecalcEngine engine;
    HTable table;
    ASSERT_TRUE(engine.Scan(&table, "4")) << c.name;
    std::set<int> ids, failed;
    for (const ToolRow& r : c.rows) ids.insert(r.id);
    // Emptied for each case, so that the counts below cover this Apply alone.
    m_engine.m_queued.clear();
    EXPECT_EQ(engine.Apply(ids, c.field, failed), c.status) << c.name;
    EXPECT_EQ(failed, c.failed) << c.name;
    for (const auto& [id, value] : c.stored) {
      EXPECT_EQ(Stored(id, c.column), value) << c.name << " trade " << id;
      // A failed trade stays listed; a changed one leaves the list and its
      // symbol is announced.
      EXPECT_EQ(engine.GetFoundRows().count(id) == 1, c.failed.count(id) == 1) << c.name;
    }
    // Each changed trade's symbol is announced; a changed quantity or price
    // is one the symbol's corporate actions are applied again over, from
    // the trade's date.
    const bool keyField = c.field == HRecalcEngine::FieldQuantity || c.field == HRecalcEngine::FieldPrice;
    // An entry with an empty date is the plain announcement, one with a date asks for the
    // corporate actions to be applied again. A changed quantity therefore queues both kinds, a
    // changed commission only the first, and a failed trade neither.
    size_t announced = 0, dated = 0;
    for (const auto& [symbol, from] : m_engine.m_queued) (from.empty() ? announced : dated) += 1;
    EXPECT_EQ(announced, c.rows.size() - c.failed.size()) << c.name;
    EXPECT_EQ(dated, keyField ? c.rows.size() - c.failed.size() : 0u) << c.name;
    // A status other than 0 must come with a text for the user; status 0 may have one or not.
    EXPECT_FALSE(HRecalcEngine::StatusMessage(c.status).empty() && c.status != 0) << c.name;
  }
}

// A trade stored without a rate (NULL, or 0) is in the account's own
// currency: an option keeps its contract size in every amount.
TEST_F(RecalcEngineTest, ATradeWithoutARateIsInTheAccountsOwnCurrency) {
  struct RateCase {
    const char* name;
    ToolRow row;
    // Put into the update as SQL text, so that NULL becomes a real NULL and not a string.
    const char* rate;  // the stored trans_fx
    bool listed;
    const char* fixedTotal;  // what the amount fix writes, when listed
  };
  // A missing rate counts as 1 and must not drop the contract size: 3 * 2 * 100 = 600 and, for the
  // sale, 1 * 2.5 * 100 - 1 = 249. Trade 1303 holds 6, the product without the 100, and has to
  // become 600.
  const RateCase cases[] = {
      {"option, rate NULL", {.id = 1301, .symbol = "TC", .action = TransActionBuyCall, .qty = 3, .price = 2, .total = 600},
       "NULL", false, ""},
      {"option, rate 0", {.id = 1302, .symbol = "TC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2.5,
       .total = 249, .commission = 1}, "0", false, ""},
      {"option, rate NULL, amount wrong", {.id = 1303, .symbol = "TC", .action = TransActionBuyCall, .qty = 4,
       .price = 1.5, .total = 6}, "NULL", true, "600"},
      {"stock, rate NULL, amount wrong", {.id = 1304, .qty = 10, .price = 100, .total = 999, .commission = 5}, "NULL",
       true, "1005"},
  };
  for (const RateCase& c : cases) {
    Add(c.row);
    ASSERT_TRUE(qmtest::Exec("update trans_table set trans_fx = " + std::string(c.rate) +
                             " where trans_id = " + std::to_string(c.row.id)));
  }
  UseClient();

  HRecalcEngine engine;
  HTable table;
  ASSERT_TRUE(engine.Scan(&table, "4"));
  const std::set<int> listed = ListedIds(table);
  std::set<int> toFix;
  for (const RateCase& c : cases) {
    EXPECT_EQ(listed.count(c.row.id) == 1, c.listed) << c.name;
    if (c.listed) toFix.insert(c.row.id);
  }
  // The list shows the rate the amount was computed with.
  for (const HRow& row : table)
    if (row[2] == "1303") EXPECT_EQ(row[9], "1");

  std::set<int> failed;
  EXPECT_EQ(engine.Apply(toFix, HRecalcEngine::FieldAmount, failed), HRecalcEngine::StatusDone);
  EXPECT_TRUE(failed.empty());
  for (const RateCase& c : cases) {
    if (!c.listed) continue;
    EXPECT_EQ(Stored(c.row.id, "trans_total"), c.fixedTotal) << c.name;
    // IFNULL turns a stored NULL into a text that can be compared.
    EXPECT_EQ(Stored(c.row.id, "IFNULL(trans_fx, 'NULL')"), "NULL") << c.name;  // the rate itself is left as stored
  }
  // Fixed, nothing is listed any more.
  HRecalcEngine again;
  HTable after;
  ASSERT_TRUE(again.Scan(&after, "4"));
  for (const RateCase& c : cases) EXPECT_EQ(ListedIds(after).count(c.row.id), 0u) << c.name;
}

TEST_F(RecalcEngineTest, AnIdNotFoundIsStatusFourAndTheResultLineShowsTheRecomputedTrade) {
  Add({.id = 1201, .qty = 10, .price = 100, .total = 1100, .commission = 5, .secFee = 1, .fx = 1});
  UseClient();
  HRecalcEngine engine;
  HTable table;
  ASSERT_TRUE(engine.Scan(&table, "4"));

  HRow line;
  ASSERT_TRUE(engine.GetAlternativeRow(1201, HRecalcEngine::FieldPrice, line));
  // The price is solved from the amount less the fees: (1100 - 5 - 1) / 10 = 109.4. This line has
  // 12 cells and starts with the id, without the two empty cells that lead a row of the scan's
  // table.
  const HRow expected = {"1201", "03/01/2010", "T1", "Buy", "10", "109.400000", "5.000000",
                         "1", "1.000000", "0.000000", "0.000000", "1,100.000000"};
  EXPECT_EQ(line, expected);
  // Two refusals: a field number the engine does not accept, and a trade the scan did not find.
  EXPECT_FALSE(engine.GetAlternativeRow(1201, 7, line));
  EXPECT_FALSE(engine.GetAlternativeRow(4242, HRecalcEngine::FieldAmount, line));

  std::set<int> failed;
  EXPECT_EQ(engine.Apply({4242}, HRecalcEngine::FieldAmount, failed), HRecalcEngine::StatusNotFound);
  EXPECT_EQ(failed, std::set<int>{4242});
}

}  // namespace

namespace {

// Over seeded random buys and sales whose amounts disagree with quantity ×
// price (fees among them), Quantity and Price either write a value with
// which the next scan finds the trade consistent, or write nothing and say
// why no value of six decimals reaches the amount: never a value that leaves
// the trade listed again.
TEST_F(RecalcEngineTest, AWrittenQuantityOrPriceAlwaysMakesTheTradeConsistent) {
  // The seed is fixed, but the standard leaves the distributions' algorithm to the library, so the
  // drawn trades may differ between platforms. That is why the checks below use bounds and not
  // exact counts.
  std::mt19937 random(20260317u);
  std::uniform_int_distribution<int> cents(100, 999999), units(1, 5000), millis(1, 999999);
  const int kTrades = 120;
  for (int i = 0; i < kTrades; ++i) {
    ToolRow row;
    row.id = 2000 + i;
    row.symbol = i % 2 ? "T1" : "T2";
    row.action = i % 3 == 0 ? TransActionSale : TransActionBuy;
    // Odd trades get whole units, even ones eighths of a unit, which three decimals hold exactly.
    row.qty = units(random) / (i % 2 ? 1.0 : 8.0);
    row.price = millis(random) / 1000.0;
    row.commission = (i % 4) * 0.99;
    row.total = cents(random) / 100.0;
    Add(row);
  }
  UseClient();
  // Both passes share the stored trades: Price works on those that Quantity could not make
  // consistent.
  for (int field : {HRecalcEngine::FieldQuantity, HRecalcEngine::FieldPrice}) {
    SCOPED_TRACE(field);
    HRecalcEngine engine;
    HTable table;
    ASSERT_TRUE(engine.Scan(&table, "4"));
    std::set<int> ids, failed;
    for (const auto& [id, cells] : engine.GetFoundRows())
      if (id >= 2000) ids.insert(id);
    // Guards against a pass that has too few trades to prove anything.
    ASSERT_GT(ids.size(), 50u);
    std::map<int, std::string> why;
    // Asked before Apply changes the trades; empty means a value of six decimals reaches the
    // amount. For 3000 units and an amount of 10 without fees none does: 0.003333 gives 9.999 and
    // 0.003334 gives 10.002.
    for (int id : ids) why[id] = engine.UnreachedText(id, field);
    engine.Apply(ids, field, failed);
    // A new engine reads the database again, so the verdict does not rest on what the first one
    // remembers.
    HRecalcEngine again;
    HTable rows;
    ASSERT_TRUE(again.Scan(&rows, "4"));
    int written = 0;
    for (int id : ids) {
      if (failed.count(id)) {
        // Left: acceptable values are left only with the reason told.
        if (!why[id].empty()) EXPECT_NE(engine.Refusals().find(why[id]), std::string::npos) << id;
        continue;
      }
      ++written;
      EXPECT_TRUE(why[id].empty()) << id;
      EXPECT_EQ(again.GetFoundRows().count(id), 0u) << "trade " << id << " is still inconsistent";
    }
    // If every trade were refused, the loop above would have checked no written value at all.
    EXPECT_GT(written, 0);
  }
}

}  // namespace
