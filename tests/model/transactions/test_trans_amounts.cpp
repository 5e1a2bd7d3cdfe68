/*
 * Checks how a transaction's total follows from quantity, price, fees, adjustment and multiplier,
 * and how price, quantity, commission and misc fee are solved back from it. The first tests call
 * the plain arithmetic with figures from tables. The fixture tests run it through transaction tags
 * and import rows, where the multiplier comes from the symbol cache and the rate. That cache is
 * shared by the whole process, so the fixture drops it, saves two symbols and reloads them before
 * each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HTable.h"
#include "core/HTag.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HSymbolRecord.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "tests/support/TestDatabase.h"

namespace {

// ---------------------------------------------------------------------------
// The formulas and their inverses

struct AmountCase {
  std::string name;
  int action;
  double qty, price;
  // Kept apart because CalcTransCommission and CalcTransMiscFee solve for one fee and need the
  // others without it.
  double commission, miscFee, secFee, fedTax;
  // Added with its own sign for sales and buys alike: 6.00 lifts the short sale from 996 to 1002
  // and the cover from 1004 to 1010.
  double adj;
  // Applied to quantity times price, before the fees. Zero and negative values count as 1: 10 at
  // 3.00 with a fee of 1.00 gives 31.00 for the buy with 0 and 29.00 for the sale with -5.
  double multiplier;
  // A sale takes the fees off, 1250 - 8 = 1242, and a buy adds them, 1250 + 8 = 1258. Income goes
  // the buy's way: 50 + 2 = 52.
  double amount;
};

const std::vector<AmountCase>& AmountCases() {
  static const std::vector<AmountCase> cases = {
      {"sell", TransActionSale, 100, 12.50, 6.00, 1.00, 0.50, 0.50, 0, 1, 1242.00},
      {"buy", TransActionBuy, 100, 12.50, 6.00, 1.00, 0.50, 0.50, 0, 1, 1258.00},
      {"buy call", TransActionBuyCall, 2, 1.50, 10.00, 0, 0, 0, 0, 100, 310.00},
      {"buy at a rate", TransActionBuy, 100, 10.00, 5.00, 0, 0, 0, 0, 1.25, 1255.00},
      {"income", TransActionIncomeDiv, 1, 50.00, 2.00, 0, 0, 0, 0, 1, 52.00},
      {"no multiplier", TransActionBuy, 10, 3.00, 1.00, 0, 0, 0, 0, 0, 31.00},
      {"negative multiplier", TransActionSale, 10, 3.00, 1.00, 0, 0, 0, 0, -5, 29.00},
      {"short sale adjusted", TransActionShortSale, 50, 20.00, 3.00, 1.00, 0, 0, 6.00, 1, 1002.00},
      {"cover adjusted", TransActionBuyToCover, 50, 20.00, 3.00, 1.00, 0, 0, 6.00, 1, 1010.00},
      {"sell call to open", TransActionSaleCallToOpen, 3, 2.25, 4.00, 0.10, 0.02, 0, -1.50, 100, 669.38},
  };
  return cases;
}

// Feeds the computed amount to each inverse and expects the starting figures back, so a change to
// the sign or multiplier handling of the amount formula has to be made in its inverses too. The
// table has no zero quantity or price, because neither could be recovered through a zero divisor.
TEST(TransAmounts, EachFormulaGivesBackItsInput) {
  for (const AmountCase& c : AmountCases()) {
    SCOPED_TRACE(c.name);
    const double fees = c.commission + c.miscFee + c.secFee + c.fedTax;
    const double amount = CalcTransAmount(c.action, c.qty, c.price, fees, c.adj, c.multiplier);
    EXPECT_NEAR(amount, c.amount, 1e-9);
    EXPECT_NEAR(CalcTransPrice(c.action, c.qty, amount, fees, c.adj, c.multiplier), c.price, 1e-9);
    // The fees come before price and amount here, unlike in CalcTransPrice. All are plain numbers,
    // so a swapped pair would still compile.
    EXPECT_NEAR(CalcTransQuantity(c.action, fees, c.price, amount, c.adj, c.multiplier), c.qty, 1e-9);
    // Only the other fees go in: for the first sale 8 - 6 = 2, and 1250 - 2 - 1242 leaves the
    // commission of 6.
    EXPECT_NEAR(CalcTransCommission(c.action, c.qty, c.price, amount, fees - c.commission, c.adj, c.multiplier),
                c.commission, 1e-9);
    EXPECT_NEAR(CalcTransMiscFee(c.action, c.qty, c.price, amount, c.commission, c.secFee + c.fedTax, c.adj,
                                 c.multiplier),
                c.miscFee, 1e-9);
  }
}

// The one rule for a transaction's rate: none recorded (empty, 0, below 0 or
// no number) is the account's own currency.
TEST(TransAmounts, ATransactionWithoutARateCountsAsRateOne) {
  // Taking 0 literally could lose more than the rate: a contract size of 100 times 0 is a
  // multiplier of 0, which the formulas count as 1.
  const std::vector<std::pair<std::string, double>> cases = {
      {"", 1.0}, {"0", 1.0}, {"0.000000", 1.0}, {" ", 1.0}, {"-2", 1.0}, {"n/a", 1.0}, {"1.25", 1.25}, {"1", 1.0}};
  for (const auto& [text, rate] : cases) EXPECT_DOUBLE_EQ(TransAmountRate(text), rate) << "'" << text << "'";
  EXPECT_DOUBLE_EQ(TransAmountRate(0.0), 1.0);
  EXPECT_DOUBLE_EQ(TransAmountRate(0.8), 0.8);
}

// Without a usable divisor the inverse returns the amount with fees and adjustment taken out: 1242
// + 8 - 2 = 1248 for the sale. That figure is no price, which is why RecalcImportPrice refuses
// such a row instead of storing it.
TEST(TransAmounts, AZeroDivisorGivesTheUndividedNumerator) {
  // Sell: total + F - A; Buy: total - F - A.
  EXPECT_DOUBLE_EQ(CalcTransPrice(TransActionSale, 0, 1242, 8, 2, 1), 1248);
  EXPECT_DOUBLE_EQ(CalcTransPrice(TransActionBuy, 0, 1258, 8, 2, 1), 1248);
  // A negative quantity counts as missing too, and the multiplier of 100 is then not divided out
  // either.
  EXPECT_DOUBLE_EQ(CalcTransPrice(TransActionBuy, -3, 1258, 8, 2, 100), 1248);
  EXPECT_DOUBLE_EQ(CalcTransQuantity(TransActionSale, 8, 0, 1242, 2, 1), 1248);
  EXPECT_DOUBLE_EQ(CalcTransQuantity(TransActionBuy, 8, 0, 1258, 2, 100), 1248);
}

// A trade's parts follow its stored total where the broker booked one that
// differs from the amount formula: each part is the total's cumulative share
// up to the part's end, in cents, less the share up to its start; the last
// part takes what is left. Where the stored total agrees with the formula, or
// is not the broker's amount to follow, the part's formula amount stands.
TEST(TransAmounts, ABookedTotalIsSharedOutByCumulativeCents) {
  struct Case {
    const char* name;
    int action;
    // total is the stored figure, whole the formula's figure for the entire trade, and formula its
    // figure for this part alone. before and after are the running quantities at the part's start
    // and end.
    double total, whole, quantity, before, after, formula;
    double part;
  };
  // For 31.01 over 3, one third is 10.3367 and rounds to 10.34, two thirds are 20.6733 and round
  // to 20.67. The parts are therefore 10.34, 20.67 - 10.34 = 10.33 and 31.01 - 20.67 = 10.34.
  // Agreement leaves room for rounding in the stored figure: 22.506705 against 22.5067054 counts
  // as equal, while 1058.60 against 1058.595 does not.
  const Case cases[] = {
      {"whole sale follows the broker", TransActionSale, 1089.30, 1089.33, 8, 0, 8, 1089.33, 1089.30},
      {"a whole trade that agrees keeps the formula's figure", TransActionBuy, 22.506705, 22.5067054, 0.911, 0,
       0.911, 22.5067054, 22.5067054},
      {"a part of a trade that agrees keeps the formula's figure", TransActionBuy, 31.00, 31.00, 3, 1, 2, 31.0 / 3,
       31.0 / 3},
      {"first of two parts", TransActionSale, 1058.60, 1058.595, 70.573, 0, 69, 1035.00, 1035.00},
      {"second of two parts", TransActionSale, 1058.60, 1058.595, 70.573, 69, 70.573, 23.595, 23.60},
      {"first third", TransActionBuy, 31.01, 31.00, 3, 0, 1, 31.0 / 3, 10.34},
      {"second third", TransActionBuy, 31.01, 31.00, 3, 1, 2, 31.0 / 3, 10.33},
      {"last third", TransActionBuy, 31.01, 31.00, 3, 2, 3, 31.0 / 3, 10.34},
      {"short sale part", TransActionShortSale, 882.80, 882.82, 200, 100, 200, 441.41, 441.40},
      {"a journal keeps the formula", TransActionJournalIn, 100, 0.0, 100, 0, 100, 0.0, 0.0},
      {"an exercise keeps the formula", TransActionExerciseCall, 500, 512.5, 5, 0, 5, 512.5, 512.5},
      {"no total stored", TransActionSale, 0, 1089.33, 8, 0, 8, 1089.33, 1089.33},
      {"a total of the other sign", TransActionBuy, -2571.45, 2571.45, 100, 0, 100, 2571.45, 2571.45},
      {"no quantity", TransActionSale, 10, 9.5, 0, 0, 0, 9.5, 9.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(TradePartAmount(c.action, c.total, c.whole, c.quantity, c.before, c.after, c.formula), c.part,
                1e-9);
  }
  // However a booked trade is cut, its parts add up to its total.
  const double cuts[][4] = {{0, 0.001, 3.333, 7.5}, {0, 1.1, 2.2, 3.3}, {0, 2.5, 2.6, 9.999}};
  // Uneven cuts, with parts from 0.001 to 7.399. Parts rounded one by one could miss the total by
  // cents; differences of rounded running shares cancel out, since each part starts at the figure
  // where the one before it ended.
  for (const auto& cut : cuts) {
    double sum = 0.0, start = 0.0;
    for (double end : {cut[1], cut[2], cut[3], 10.0}) {
      // The formula argument comes to 1234.56 over the whole trade, a cent below the booked total,
      // so parts that fell back to it would show in the sum.
      sum += TradePartAmount(TransActionSale, 1234.57, 1234.56, 10, start, end, 123.456 * (end - start));
      start = end;
    }
    EXPECT_NEAR(sum, 1234.57, 1e-9);
  }
}

// ---------------------------------------------------------------------------
// Multipliers from the symbol cache

const char* const kStock = "ACME";
const char* const kCall = "ACME 240119C00050000";

// A fresh database holding a stock and an equity call option of contract size
// 100, with the symbol cache loaded from it.
class TransAmountsDbTest : public qmtest::DatabaseTest {
 protected:
  // The order matters: singletons left from an earlier test are dropped once the base class has
  // set up the database, and only then is the cache asked for, so that it fills from this test's
  // data. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    HSymbolCache::Destroy();
    CorpEventTable::DestroyInstance();
    ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
    HSymbolCache* cache = HSymbolCache::Instance();
    ASSERT_TRUE(AddSymbol(cache, kStock, SecurityTypeStock, ""));
    ASSERT_TRUE(AddSymbol(cache, kCall, SecurityTypeCall, "100"));
    // Read them back from the store rather than from what was just saved.
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    cache = HSymbolCache::Instance();
    // The stock was saved without a contract size and reads as 1. The expected totals in the tests
    // below rest on these two multipliers.
    ASSERT_EQ(cache->GetMultiplier(kStock), 1.0);
    ASSERT_EQ(cache->GetMultiplier(kCall), 100.0);
  }
  // Drops the process-wide singletons so that a later test does not meet symbols from this
  // database.
  void TearDown() override {
    HSymbolCache::Destroy();
    CorpEventTable::DestroyInstance();
  }

  // Returns the result of SaveSymbol for the caller to assert. An empty contractSize leaves the
  // field unset instead of storing empty text.
  static bool AddSymbol(HSymbolCache* cache, const std::string& name, int type, const std::string& contractSize) {
    HSymbolRecord record;
    record.Set(HSymbolRecord::kSymName, name);
    record.Set(HSymbolRecord::kSymResearch, name);
    record.Set(HSymbolRecord::kSymType, std::to_string(type));
    if (!contractSize.empty()) record.Set(HSymbolRecord::kSymContSize, contractSize);
    record.Set(HSymbolRecord::kCurName, "USD");
    record.Set(HSymbolRecord::kSymCurConvRate, "1");
    return cache->SaveSymbol(record);
  }

  // A transaction tag with the given attributes.
  static std::unique_ptr<HTag> Tag(const std::map<std::string, std::string>& attributes) {
    auto tag = std::make_unique<HTag>("trans_table");
    for (const auto& [name, value] : attributes) tag->SetAttribute(name, value);
    return tag;
  }

  // An import row of 29 cells with the given ones filled.
  static HRow Row(const std::map<int, std::string>& cells, std::size_t size = TransColumnFx + 1) {
    HRow row(size);
    for (const auto& [cell, value] : cells) {
      // Cells that lie beyond a shortened row are dropped, not written past its end.
      if (static_cast<std::size_t>(cell) < size) row[static_cast<std::size_t>(cell)] = value;
    }
    return row;
  }
};

// Compares the text written to trans_total, so the number format counts as well: 37.500000 comes
// back as 37.5.
TEST_F(TransAmountsDbTest, RecordTotalsAreRecomputedFromTheTag) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string total;
  };
  // The buy's stored 1 gives way to 1258 and the conversion's 5 to 1000 x 0.9 = 900, but income
  // keeps its 37.5 although quantity times price is 200. The sale adds up both adjustments: 1250 -
  // 8 + 1.25 + 0.75 = 1244. Options with no rate or a rate of 0 still get their contract size, 300
  // + 10 = 310 and 300 - 10 = 290. An unknown symbol counts with a multiplier of 1.
  const std::vector<Case> cases = {
      {"buy",
       {{"trans_action", "0"}, {"sym_name", kStock}, {"trans_qty", "100"}, {"trans_unitprice", "12.5"},
        {"trans_commission", "6"}, {"trans_misc_fee", "1"}, {"trans_sec_fee", "0.5"}, {"trans_fed_tax", "0.5"},
        {"trans_fx", "1"}, {"trans_total", "1"}},
       "1258"},
      {"sell with adjustments",
       {{"trans_action", "2"}, {"sym_name", kStock}, {"trans_qty", "100"}, {"trans_unitprice", "12.5"},
        {"trans_commission", "8"}, {"trans_baseadj", "1.25"}, {"trans_exassadj", "0.75"}, {"trans_fx", "1"}},
       "1244"},
      {"buy at a rate",
       {{"trans_action", "0"}, {"sym_name", kStock}, {"trans_qty", "100"}, {"trans_unitprice", "10"},
        {"trans_commission", "5"}, {"trans_fx", "1.25"}},
       "1255"},
      {"option with its contract size",
       {{"trans_action", "5"}, {"sym_name", kCall}, {"trans_qty", "2"}, {"trans_unitprice", "1.5"},
        {"trans_commission", "10"}, {"trans_fx", "1"}},
       "310"},
      {"option without a rate",
       {{"trans_action", "5"}, {"sym_name", kCall}, {"trans_qty", "2"}, {"trans_unitprice", "1.5"},
        {"trans_commission", "10"}},
       "310"},
      {"option with a rate of 0",
       {{"trans_action", "6"}, {"sym_name", kCall}, {"trans_qty", "2"}, {"trans_unitprice", "1.5"},
        {"trans_commission", "10"}, {"trans_fx", "0"}},
       "290"},
      {"income keeps its total",
       {{"trans_action", "27"}, {"sym_name", kStock}, {"trans_qty", "100"}, {"trans_unitprice", "2"},
        {"trans_fx", "1"}, {"trans_total", "37.500000"}},
       "37.5"},
      {"income without a total", {{"trans_action", "27"}, {"sym_name", kStock}, {"trans_qty", "1"}}, "0"},
      {"currency conversion is computed",
       {{"trans_action", "35"}, {"sym_name", kStock}, {"trans_qty", "1000"}, {"trans_unitprice", "0.9"},
        {"trans_fx", "1"}, {"trans_total", "5"}},
       "900"},
      {"unknown symbol", {{"trans_action", "2"}, {"sym_name", "NOSUCH"}, {"trans_qty", "3"}, {"trans_unitprice", "1.1"}},
       "3.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto tag = Tag(c.attributes);
    EXPECT_TRUE(RecalcRecordTotal(tag.get()));
    EXPECT_EQ(tag->GetAttribute("trans_total"), c.total);
  }
  // Having no tag counts as success, not as an error.
  EXPECT_TRUE(RecalcRecordTotal(nullptr));
}

// The computed figure is handed back even when it differs from the total cell. The check also
// writes to the row: an empty or zero rate becomes 1, so a caller must expect a changed row.
TEST_F(TransAmountsDbTest, CheckImportAmountComparesAndSetsAnEmptyRate) {
  // Buy Call 2 at 1.50 with a commission of 10: 310.00.
  HRow row = Row({{TransColumnAction, "5"}, {TransColumnQty, "2"}, {TransColumnUnitPrice, "1.50"},
                  {TransColumnCommission, "10"}, {TransColumnTotal, "300"}, {TransColumnSymName, kCall}});
  double computed = 0;
  EXPECT_FALSE(CheckImportAmount(row, computed));
  EXPECT_DOUBLE_EQ(computed, 310.0);
  EXPECT_EQ(row[TransColumnFx], "1");

  // A gap of 0.0000004 still counts as equal.
  row[TransColumnTotal] = "310.0000004";
  EXPECT_TRUE(CheckImportAmount(row, computed));
  row[TransColumnFx] = "0";
  EXPECT_TRUE(CheckImportAmount(row, computed));
  EXPECT_EQ(row[TransColumnFx], "1");

  // A rate that comes with the trade.
  HRow atRate = Row({{TransColumnAction, "0"}, {TransColumnQty, "100"}, {TransColumnUnitPrice, "10"},
                     {TransColumnCommission, "5"}, {TransColumnTotal, "1,255.00"}, {TransColumnSymName, kStock},
                     {TransColumnFx, "1.25"}});
  // The total is read with its thousands separator, and 100 x 10 x 1.25 + 5 matches it.
  EXPECT_TRUE(CheckImportAmount(atRate, computed));
  EXPECT_DOUBLE_EQ(computed, 1255.0);
  EXPECT_EQ(atRate[TransColumnFx], "1.25");
}

// Each function solves for one cell from the others. With this sale the price is (1244 + 8 - 2) /
// 100 = 12.5, the commission 1250 - 2 + 2 - 1244 = 6 and the misc fee 1250 - 7 + 2 - 1244 = 1.
TEST_F(TransAmountsDbTest, ImportRecalculationsSolveForTheirCell) {
  // Sell 100 at 12.50, commission 6, SEC fee 0.5, misc fee 1, federal tax
  // 0.5, basis adjustment 2: 1,250 - 8 + 2 = 1,244.
  const std::map<int, std::string> sale = {
      {TransColumnAction, "2"},     {TransColumnQty, "100"},       {TransColumnUnitPrice, "12.5"},
      {TransColumnCommission, "6"}, {TransColumnSecFee, "0.5"},    {TransColumnMiscFee, "1"},
      {TransColumnFedTax, "0.5"},   {TransColumnTotal, "1244"},    {TransColumnBaseAdj, "2"},
      {TransColumnSymName, kStock}, {TransColumnFx, "1"}};
  struct Case {
    std::string name;
    int cell;
    bool (*recalc)(HRow&);
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"amount", TransColumnTotal, RecalcImportAmount, "1244"},
      {"price", TransColumnUnitPrice, RecalcImportPrice, "12.5"},
      {"commission", TransColumnCommission, RecalcImportCommission, "6"},
      {"misc fee", TransColumnMiscFee, RecalcImportMiscFee, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HRow row = Row(sale);
    // A wrong figure goes in first, so a function that left the cell alone or used it as input
    // would fail. The copy taken next then shows that no other cell changed.
    row[static_cast<std::size_t>(c.cell)] = "999";
    HRow expected = row;
    expected[static_cast<std::size_t>(c.cell)] = c.expected;
    EXPECT_TRUE(c.recalc(row));
    EXPECT_EQ(row, expected);
  }

  // The option's contract size and an empty rate.
  HRow option = Row({{TransColumnAction, "5"}, {TransColumnQty, "2"}, {TransColumnCommission, "10"},
                     {TransColumnTotal, "310"}, {TransColumnSymName, kCall}});
  // (310 - 10) / (2 x 100) = 1.5.
  EXPECT_TRUE(RecalcImportPrice(option));
  EXPECT_EQ(option[TransColumnUnitPrice], "1.5");
  EXPECT_EQ(option[TransColumnFx], "1");

  // The price is found from numbers rounded to 6 decimals.
  HRow rounded = Row({{TransColumnAction, "0"}, {TransColumnQty, "3.0000004"}, {TransColumnTotal, "30.0000004"},
                      {TransColumnSymName, kStock}, {TransColumnFx, "1"}});
  // 30 / 3 gives 10, where the unrounded cells would give about 9.9999988.
  EXPECT_TRUE(RecalcImportPrice(rounded));
  EXPECT_EQ(rounded[TransColumnUnitPrice], "10");
}

// CalcTransPrice would return the undivided 1000 for these quantities, and storing it would
// replace the price of 7.25. The quantity 0.0000001 belongs here because it is 0 once rounded to 6
// decimals.
TEST_F(TransAmountsDbTest, ImportPriceWithoutQuantityLeavesThePriceCell) {
  for (const std::string qty : {"0", "", "abc", "-5", "0.0000001"}) {
    SCOPED_TRACE("qty \"" + qty + "\"");
    HRow row = Row({{TransColumnAction, "0"}, {TransColumnQty, qty}, {TransColumnUnitPrice, "7.25"},
                    {TransColumnTotal, "1000"}, {TransColumnSymName, kStock}, {TransColumnFx, "1"}});
    const HRow before = row;
    EXPECT_FALSE(RecalcImportPrice(row));
    EXPECT_EQ(row, before);
  }
}

// The same incoming code can end up as different actions: 21 becomes 0 on the stock and 5 on the
// call, and both times the journal-in cell is set to 1. Code 22 becomes 48 without that mark. A
// refused action leaves the row as it was.
TEST_F(TransAmountsDbTest, ImportActionsAreAdjustedToTheSymbol) {
  struct Case {
    std::string name;
    std::string symbol;
    std::string action;
    bool accepted;
    std::map<int, std::string> changed;  // cells that differ afterwards
  };
  const std::vector<Case> cases = {
      {"journal out", kStock, "22", true,
       {{TransColumnAction, "48"}, {TransColumnPos, "2"}, {TransColumnType, "1"}}},
      {"journal in on a stock", kStock, "21", true,
       {{TransColumnAction, "0"}, {TransColumnPos, "1"}, {TransColumnType, "1"}, {TransColumnJrnlIn, "1"}}},
      {"journal in on a call", kCall, "21", true,
       {{TransColumnAction, "5"}, {TransColumnPos, "1"}, {TransColumnType, "1"}, {TransColumnJrnlIn, "1"}}},
      {"accepted action", kStock, "2", true, {}},
      {"put result on a call", kCall, "14", true,
       {{TransColumnAction, "6"}, {TransColumnPos, "2"}, {TransColumnType, "1"}}},
      {"exercise on a call", kCall, "13", false, {}},
      {"expiry on a call", kCall, "18", false, {}},
      {"ignore", kStock, "52", false, {}},
      {"unknown symbol", "NOSUCH", "0", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The function writes neither x nor y, so a cell it did not touch can be told apart: the
    // accepted action 2 leaves both standing.
    HRow row = Row({{TransColumnAction, c.action}, {TransColumnPos, "x"}, {TransColumnType, "y"},
                    {TransColumnSymName, c.symbol}, {TransColumnJrnlIn, "0"}});
    HRow expected = row;
    for (const auto& [cell, value] : c.changed) expected[static_cast<std::size_t>(cell)] = value;
    EXPECT_EQ(AdjustImportAction(row), c.accepted);
    EXPECT_EQ(row, expected);
  }

  // The adjustment reads and writes up to the journal-in cell only.
  HRow shortRow = Row({{TransColumnAction, "22"}, {TransColumnSymName, kStock}}, TransColumnJrnlIn + 1);
  // TransColumnJrnlIn is an index, so a row of one cell more is the shortest that is accepted.
  EXPECT_TRUE(AdjustImportAction(shortRow));
  EXPECT_EQ(shortRow[TransColumnAction], "48");
}

// The largest size in each loop lacks just one needed cell: the rate for the calculations, the
// journal-in cell for AdjustImportAction. Action 21 is used because it would write that last cell
// if the length were not checked first.
TEST_F(TransAmountsDbTest, ShortImportRowsAreRefusedUnchanged) {
  const HRow full = Row({{TransColumnAction, "21"}, {TransColumnQty, "2"}, {TransColumnUnitPrice, "1"},
                         {TransColumnTotal, "2"}, {TransColumnSymName, kStock}});
  using Op = bool (*)(HRow&);
  const std::vector<std::pair<std::string, Op>> ops = {
      {"amount", RecalcImportAmount},        {"price", RecalcImportPrice},
      {"commission", RecalcImportCommission}, {"misc fee", RecalcImportMiscFee},
      {"check", +[](HRow& r) {
         // Folds two failures into one result: accepting the row, and writing to computed, which
         // must keep its -1 when the row is refused.
         double computed = -1;
         bool ok = CheckImportAmount(r, computed);
         return ok || computed != -1;
       }}};
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, std::size_t{TransColumnFx}}) {
    HRow row(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    const HRow before = row;
    for (const auto& [name, op] : ops) {
      EXPECT_FALSE(op(row)) << name << " with " << size << " cells";
      EXPECT_EQ(row, before) << name << " with " << size << " cells";
    }
  }
  for (std::size_t size : {std::size_t{0}, std::size_t{22}, std::size_t{TransColumnJrnlIn}}) {
    HRow row(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
    const HRow before = row;
    EXPECT_FALSE(AdjustImportAction(row)) << size;
    EXPECT_EQ(row, before) << size;
  }
}

// Fees and adjustment without a number count as 0 and the dollar sign is skipped, so 10 x 2.50 =
// 25 replaces the text in the total cell. The rate is the exception: without a number it becomes
// 1.
TEST_F(TransAmountsDbTest, CellsWithoutNumbersReadAsZero) {
  HRow row = Row({{TransColumnAction, "0"}, {TransColumnQty, "10"}, {TransColumnUnitPrice, "$2.50"},
                  {TransColumnCommission, "n/a"}, {TransColumnMiscFee, "--"}, {TransColumnBaseAdj, "none"},
                  {TransColumnTotal, "lots"}, {TransColumnSymName, kStock}, {TransColumnFx, "x"}});
  EXPECT_TRUE(RecalcImportAmount(row));
  EXPECT_EQ(row[TransColumnTotal], "25");
  EXPECT_EQ(row[TransColumnFx], "1");
}

}  // namespace
