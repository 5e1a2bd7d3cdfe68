/*
 * Checks the cache of sym_table rows that answers questions by symbol name, along with its writers
 * and its reload requests. Single-symbol writes go to the store and keep the cached record in
 * step, while Invalidate, MarkDirty and the batch writers just note what has to be read again. The
 * next call to HSymbolCache::Instance carries out such a request on the same object, so the tests
 * change rows, request a reload, call Instance and then look. Conversion rates also depend on the
 * report currency held by the application object. The last test compares a cache kept up to date
 * by listed reloads with one loaded afresh.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HFieldRecord.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "tests/model/accounts/SymbolTestSupport.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

class SymbolCacheTest : public symboltest::SymbolTest {
 protected:
  void SetUp() override {
    symboltest::SymbolTest::SetUp();
    // The report currency belongs to the application object and not to the cache, so it is set for
    // each test and cleared again in TearDown.
    GetQuillmarkApp()->SetReportCurrency("USD");
  }
  void TearDown() override {
    symboltest::SymbolTest::TearDown();
    GetQuillmarkApp()->SetReportCurrency("");
  }

  // Adds a row directly, bypassing the cache.
  static void AddRow(const std::string& name, int type, const std::string& extraColumns = "",
                     const std::string& extraValues = "") {
    // The extra texts are appended to the column and value lists as they are, so each must begin
    // with a comma and both must name the same number of items. A row added before the first
    // Instance call is read by the first load. One added later needs a reload request.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type" + extraColumns + ") values ('" +
                     name + "', '" + name + "', " + std::to_string(type) + extraValues + ")"));
  }

  // A select gives the amount in whole units: a price inserted as 10000000 reads back as "10".
  static std::string Price(const std::string& name) {
    return ScalarOf("select sym_cur_price from sym_table where sym_name = '" + name + "'");
  }
};

// The answers for an unknown name are neutral: 0 for a price, 1 for a factor, -1 for the type and
// empty text. A calculation that multiplies by the factor is then left unchanged.
TEST_F(SymbolCacheTest, NamesNotCachedGetTheFixedAnswers) {
  HSymbolCache* cache = HSymbolCache::Instance();
  const std::string none = "NOSUCH";
  EXPECT_FALSE(cache->HasSymbol(none));
  EXPECT_EQ(cache->GetSymbolType(none), -1);
  // The outputs in this test start with odd values such as "stale", 5 or 7, so that one the call
  // sets can be told from one it leaves alone.
  std::string research = "stale";
  EXPECT_FALSE(cache->GetResearchSymbol(none, research));
  EXPECT_EQ(research, "");
  EXPECT_EQ(cache->GetPrice(none), 0.0);
  double price = 5, fee = 5;
  EXPECT_FALSE(cache->GetPriceAndFee(none, price, fee));
  EXPECT_EQ(price, 0.0);
  EXPECT_EQ(fee, 0.0);
  EXPECT_EQ(cache->GetDescription(none), "");
  EXPECT_EQ(cache->GetExpirationDate(none), 0);
  EXPECT_EQ(cache->GetContractSize(none), 1.0);
  EXPECT_EQ(cache->GetSymMultiplier(none), 1.0);
  EXPECT_EQ(cache->GetContractUnits(none), 1.0);
  // An empty name is not the same as an unknown one here: it has 0 units where an unknown name has
  // 1. GetMultiplier gives 1 for both.
  EXPECT_EQ(cache->GetContractUnits(""), 0.0);
  EXPECT_EQ(cache->GetMultiplier(none), 1.0);
  EXPECT_EQ(cache->GetMultiplier(""), 1.0);
  int type = 7;
  double factor = 7;
  EXPECT_FALSE(cache->GetMultiplierInfo(none, type, factor));
  EXPECT_EQ(type, 0);
  EXPECT_EQ(factor, 1.0);
  type = 7;
  EXPECT_FALSE(cache->GetMultiplierInfo("", type, factor));
  EXPECT_EQ(type, 7);  // untouched for an empty name
  double rate = 9;
  // Both calls return false, but the empty name leaves the rate at 9 while the unknown name sets
  // it to 1. A caller cannot count on the output being set.
  EXPECT_FALSE(cache->GetConversionRate("", rate));
  EXPECT_EQ(rate, 9.0);
  EXPECT_FALSE(cache->GetConversionRate(none, rate));
  EXPECT_EQ(rate, 1.0);
  std::string currency, report;
  EXPECT_FALSE(cache->HasPairSymbol(none, currency, report));
}

TEST_F(SymbolCacheTest, MultipliersAndContractUnitsByType) {
  // The missing contract size counts as 1, so the multiplier of this call is 1. The put below has
  // a size of 100 and a multiplier of 100.
  AddRow("IBM 100C", SecurityTypeCall);  // contract size NULL
  // Raw SQL states these amounts in millionths: 100000000 is a contract size of 100, and the
  // 50000000 further down is a multiplier of 50.
  AddRow("IBM 50P", SecurityTypePut, ", sym_cont_size", ", 100000000");
  // The type decides which column counts. The currency contract takes its units from the lot size
  // of 100000, the future from its multiplier of 50, and an option from its contract size.
  AddRow("EUR/CHF", SecurityTypeForCurContract, ", sym_lot_size, sym_multiplier", ", 100000000000, 1000000");
  AddRow("ES", SecurityTypeStockFuture, ", sym_multiplier", ", 50000000");
  // The stored contract size of 100 and multiplier of 3 must not come through: for this type all
  // four expected values are 1.
  AddRow("SPY", SecurityTypeETF, ", sym_cont_size, sym_multiplier", ", 100000000, 3000000");
  HSymbolCache* cache = HSymbolCache::Instance();

  struct Case {
    const char* name;
    double contractSize, symMultiplier, contractUnits, multiplier;
    bool infoResult;
  } cases[] = {
      {"IBM 100C", 1, 1, 1, 1, true},
      {"IBM 50P", 100, 1, 100, 100, true},
      {"EUR/CHF", 1, 1, 100000, 100000, true},
      {"ES", 1, 50, 50, 50, true},
      {"SPY", 1, 1, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(cache->GetContractSize(c.name), c.contractSize);
    EXPECT_DOUBLE_EQ(cache->GetSymMultiplier(c.name), c.symMultiplier);
    EXPECT_DOUBLE_EQ(cache->GetContractUnits(c.name), c.contractUnits);
    EXPECT_DOUBLE_EQ(cache->GetMultiplier(c.name), c.multiplier);
    int type = -1;
    double factor = 0;
    EXPECT_EQ(cache->GetMultiplierInfo(c.name, type, factor), c.infoResult);
    EXPECT_EQ(type, cache->GetSymbolType(c.name));
    EXPECT_DOUBLE_EQ(factor, c.multiplier);
  }
  // The seeded pairs trade in lots of 500,000.
  EXPECT_DOUBLE_EQ(cache->GetContractUnits("EUR/USD"), 500000);
}

// The rate is that of the pair named after the symbol's currency and the report currency, so SAP
// in EUR uses EUR/USD at 1.2828. A symbol already in USD gets 1. There is no pair for CHF, so NESN
// gets false and a rate reset to 1.
TEST_F(SymbolCacheTest, ConversionToTheReportCurrency) {
  AddRow("SAP", SecurityTypeStock, ", cur_name", ", 'EUR'");
  AddRow("IBM", SecurityTypeStock, ", cur_name", ", 'USD'");
  AddRow("NESN", SecurityTypeStock, ", cur_name", ", 'CHF'");
  HSymbolCache* cache = HSymbolCache::Instance();
  double rate = 0;
  EXPECT_TRUE(cache->GetConversionRate("SAP", rate));
  EXPECT_DOUBLE_EQ(rate, 1.2828);
  EXPECT_TRUE(cache->GetConversionRate("IBM", rate));
  EXPECT_DOUBLE_EQ(rate, 1.0);
  EXPECT_FALSE(cache->GetConversionRate("NESN", rate));
  EXPECT_DOUBLE_EQ(rate, 1.0);

  std::string currency, report;
  EXPECT_TRUE(cache->HasPairSymbol("SAP", currency, report));
  EXPECT_EQ(currency, "EUR");
  EXPECT_EQ(report, "USD");
  EXPECT_FALSE(cache->HasPairSymbol("NESN", currency, report));

  // Another report currency picks the pair into it.
  GetQuillmarkApp()->SetReportCurrency("EUR");
  // IBM is in USD, so it now goes by USD/EUR. No reload is needed between the two, because the
  // report currency is looked up when the rate is asked for.
  EXPECT_TRUE(cache->GetConversionRate("IBM", rate));
  EXPECT_DOUBLE_EQ(rate, 0.7796);
  // Without a chosen report currency the program reports in USD.
  GetQuillmarkApp()->SetReportCurrency("");
  EXPECT_TRUE(cache->GetConversionRate("SAP", rate));
  EXPECT_DOUBLE_EQ(rate, 1.2828);
  EXPECT_TRUE(cache->HasPairSymbol("SAP", currency, report));
  EXPECT_EQ(report, "USD");
}

// Mode 0 means nothing is pending, 1 a full reload and 2 a reload of the listed names. A full
// request wins over a listed one in either order and leaves the pending names alone. Two listed
// requests join their names, so {"X"} and {"A"} give {"A", "X"}. With mode 0 pending, the new
// request replaces both mode and list, and a request of mode 0 does not disturb a pending one.
TEST_F(SymbolCacheTest, ReloadRequestsMerge) {
  using Set = std::set<std::string>;
  struct Case {
    int pendingMode;
    Set pending;
    int requestMode;
    Set request;
    int mode;
    Set list;
  } cases[] = {
      {0, {}, 1, {"A"}, 1, {"A"}},        {0, {}, 2, {"A"}, 2, {"A"}},
      {1, {"X"}, 1, {"A"}, 1, {"X"}},     {1, {"X"}, 2, {"A"}, 1, {"X"}},
      {2, {"X"}, 1, {"A"}, 1, {"X"}},     {2, {"X"}, 2, {"A"}, 2, {"A", "X"}},
      {0, {"X"}, 0, {"A"}, 0, {"A"}},     {2, {"X"}, 0, {"A"}, 2, {"X"}},
  };
  // Passing true returns the cache without loading it.
  HSymbolCache* cache = HSymbolCache::Instance(true);
  for (const Case& c : cases) {
    ASSERT_TRUE(cache->LoadAll());  // nothing pending
    // MarkDirty puts the earlier request in place, and the static Invalidate after it is the merge
    // being tested. Instance is not called in between, as it would carry out the request and clear
    // it.
    cache->MarkDirty(c.pendingMode, c.pending);
    HSymbolCache::Invalidate(c.requestMode, c.request);
    EXPECT_EQ(cache->GetReloadMode(), c.mode) << c.pendingMode << " then " << c.requestMode;
    EXPECT_EQ(cache->GetReloadSymbols(), c.list) << c.pendingMode << " then " << c.requestMode;
  }
}

TEST_F(SymbolCacheTest, ListedReloadReadsExactlyTheListedSymbols) {
  AddRow("A", SecurityTypeETF);
  AddRow("B", SecurityTypeETF);
  AddRow("C", SecurityTypeETF);
  HSymbolCache* cache = HSymbolCache::Instance();
  // C is changed along with the others but never listed. Its old, empty description after the
  // reload shows that just the listed names were read.
  ASSERT_TRUE(Exec("update sym_table set sym_desc = 'changed' where sym_name in ('A', 'B', 'C')"));
  HSymbolCache::Invalidate(2, {"A"});
  HSymbolCache::Invalidate(2, {"B"});
  EXPECT_EQ(cache->GetDescription("A"), "");  // nothing reloaded yet
  // This call does the pending reload. The object stays the same, so pointers taken earlier remain
  // usable and see the new values.
  ASSERT_EQ(HSymbolCache::Instance(), cache);
  EXPECT_EQ(cache->GetReloadMode(), 0);
  EXPECT_EQ(cache->GetDescription("A"), "changed");
  EXPECT_EQ(cache->GetDescription("B"), "changed");
  EXPECT_EQ(cache->GetDescription("C"), "");

  // A listed request followed by a full one reloads everything.
  HSymbolCache::Invalidate(2, {"A"});
  HSymbolCache::Invalidate(1, {});
  HSymbolCache::Instance();
  EXPECT_EQ(cache->GetDescription("C"), "changed");

  // A listed symbol that is gone leaves the cache.
  ASSERT_TRUE(Exec("delete from sym_table where sym_name = 'B'"));
  HSymbolCache::Invalidate(2, {"B"});
  HSymbolCache::Instance();
  EXPECT_FALSE(cache->HasSymbol("B"));
  EXPECT_TRUE(cache->HasSymbol("A"));
}

TEST_F(SymbolCacheTest, FirstInstanceWithoutReloadStaysEmptyUntilARequest) {
  HSymbolCache* cache = HSymbolCache::Instance(true);
  EXPECT_FALSE(cache->HasSymbol("$CASH$"));
  // An existing cache is not loaded merely because it is empty. It takes a request, as the lines
  // below show.
  HSymbolCache::Instance();  // nothing pending
  EXPECT_FALSE(cache->HasSymbol("$CASH$"));
  HSymbolCache::Invalidate(1, {});
  HSymbolCache::Instance();
  EXPECT_TRUE(cache->HasSymbol("$CASH$"));
  EXPECT_EQ(cache->GetSymbolType("$CASH$"), SecurityTypeCash);
}

TEST_F(SymbolCacheTest, MissingCurrencyPairsAreRestoredAndExistingOnesKept) {
  HSymbolCache* cache = HSymbolCache::Instance();
  // One pair is removed and another given its own rate of 1.3 (1300000 millionths). The full
  // reload must write the first one again with its default rate and leave the second as it is.
  ASSERT_TRUE(Exec("delete from sym_table where sym_name = 'USD/JPY'"));
  ASSERT_TRUE(Exec("update sym_table set sym_cur_conv_rate = 1300000 where sym_name = 'EUR/USD'"));
  HSymbolCache::Invalidate(1, {});
  HSymbolCache::Instance();
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'USD/JPY'"), "118.035000");
  // A restored pair gets the same lot size as a pair that was there all along. Contract units for
  // pairs come from that column.
  EXPECT_EQ(ScalarOf("select sym_lot_size from sym_table where sym_name = 'USD/JPY'"),
            ScalarOf("select sym_lot_size from sym_table where sym_name = 'EUR/USD'"));
  EXPECT_EQ(ScalarOf("select sym_lot_size from sym_table where sym_name = 'USD/JPY'"), "500000.000000");
  // The name USD/JPY yields the research symbol without the slash, JPY as the first currency and
  // USD as the second.
  EXPECT_EQ(ScalarOf("select concat(sym_research, ' ', sym_desc, ' ', cur_name, ' ', cur_name2, ' ', sym_type) "
                     "from sym_table where sym_name = 'USD/JPY'"),
            "USDJPY USD to JPY JPY USD 10");
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'EUR/USD'"), "1.300000");
  double rate = 0;
  ASSERT_TRUE(cache->HasSymbol("USD/JPY"));
  EXPECT_DOUBLE_EQ(cache->GetContractUnits("USD/JPY"), 500000);
  AddRow("SAP", SecurityTypeStock, ", cur_name", ", 'EUR'");
  HSymbolCache::Invalidate(2, {"SAP"});
  HSymbolCache::Instance();
  // Just SAP was read in the last reload, yet its rate is the changed 1.3, because the rate is
  // taken from the cached EUR/USD pair and not stored with the stock.
  EXPECT_TRUE(cache->GetConversionRate("SAP", rate));
  EXPECT_DOUBLE_EQ(rate, 1.3);
  // Eleven is the number of names with a slash in the list of special symbols below, so the
  // missing pair came back once and none was doubled.
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_type = 10"), "11");
}

TEST_F(SymbolCacheTest, SpecialAndPseudoSymbols) {
  HSymbolCache* cache = HSymbolCache::Instance();
  for (const char* name : {"$CASH$", "$INT$", "$MISC$", "!INDEX!", "!STOCK!", "AUD/USD", "CAD/USD", "EUR/USD",
                           "GBP/USD", "JPY/USD", "USD/AUD", "USD/CAD", "USD/EUR", "USD/GBP", "USD/JPY", "USD/USD"})
    EXPECT_TRUE(cache->IsSpecialSymbol(name)) << name;
  EXPECT_FALSE(cache->IsSpecialSymbol("IBM"));
  // Having the form of a currency pair is not enough: the pair has to be one of the fixed names.
  EXPECT_FALSE(cache->IsSpecialSymbol("EUR/CHF"));
  std::set<std::string> pseudo;
  cache->GetPseudoSymbols(pseudo);
  EXPECT_EQ(pseudo, (std::set<std::string>{"!INDEX!", "!STOCK!"}));
  std::ostringstream filter;
  // The filter starts with a space and the given joining word, so it can be appended directly to a
  // query that already has a condition.
  HSymboDAO::AppendPseudoSymbolFilter(filter, "and");
  EXPECT_EQ(filter.str(), " and sym_name NOT IN ('!INDEX!', '!STOCK!')");
  // The seeded special symbols are cached like any other.
  EXPECT_EQ(cache->GetSymbolType("!INDEX!"), SecurityTypeIndex);
  EXPECT_EQ(cache->GetDescription("!STOCK!"), "Default Stock Symbol");
  EXPECT_DOUBLE_EQ(cache->GetPrice("$CASH$"), 1.0);
}

TEST_F(SymbolCacheTest, PriceOfZeroOrBelowChangesNeitherStoreNorCache) {
  AddRow("IBM", SecurityTypeStock, ", sym_cur_price, sym_desc", ", 10000000, 'old'");
  HSymbolCache* cache = HSymbolCache::Instance();
  // These calls return true although the price is not taken, so a caller cannot read success as
  // "the price was written". Text that is not a number is treated like a price of 0.
  for (const char* text : {"0", "-2.5", "ERROR"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(cache->UpdatePriceVerified(text, "IBM"));
    EXPECT_DOUBLE_EQ(cache->GetPrice("IBM"), 10.0);
    EXPECT_EQ(Price("IBM"), "10");
    // The two parts are handled separately: the description is written even though the price that
    // came with it is ignored.
    ASSERT_TRUE(cache->UpdatePriceVerifiedDesc("IBM", text, "new"));
    EXPECT_DOUBLE_EQ(cache->GetPrice("IBM"), 10.0);
    EXPECT_EQ(Price("IBM"), "10");
    EXPECT_EQ(cache->GetDescription("IBM"), "new");
  }
  ASSERT_TRUE(cache->UpdatePriceVerified("12.25", "IBM"));
  EXPECT_DOUBLE_EQ(cache->GetPrice("IBM"), 12.25);
  EXPECT_EQ(Price("IBM"), "12.25");

  // The price row writer: a negative price is refused by both.
  HPriceRow row;
  // The cells of a price row are the name, the price and the fee.
  row.Set(0, "IBM");
  row.Set(1, "-1");
  row.Set(2, "0.5");
  EXPECT_FALSE(cache->SetPrice(row));
  EXPECT_DOUBLE_EQ(cache->GetPrice("IBM"), 12.25);
  // Zero is a valid price for this writer, unlike for UpdatePriceVerified, and it replaces the
  // 12.25 in both store and cache.
  row.Set(1, "0");
  ASSERT_TRUE(cache->SetPrice(row));
  double price = -1, fee = -1;
  ASSERT_TRUE(cache->GetPriceAndFee("IBM", price, fee));
  EXPECT_EQ(price, 0.0);
  EXPECT_EQ(fee, 0.5);
  EXPECT_EQ(Price("IBM"), "0");

  // After a reload the cache still holds what the store holds.
  HSymbolCache::Invalidate(1, {});
  HSymbolCache::Instance();
  ASSERT_TRUE(cache->GetPriceAndFee("IBM", price, fee));
  EXPECT_EQ(price, 0.0);
  EXPECT_EQ(fee, 0.5);
}

TEST_F(SymbolCacheTest, PriceWritesReachOnlyTheNamedSymbol) {
  // "IB_" as a pattern would also match IBM; the research symbol IB_ of
  // another security does not make it a target either.
  AddRow("IB_", SecurityTypeStock, ", sym_cur_price", ", 1000000");
  AddRow("IBM", SecurityTypeStock, ", sym_cur_price", ", 2000000");
  ASSERT_TRUE(Exec("update sym_table set sym_research = 'IB_' where sym_name = 'IBM'"));
  HSymbolCache* cache = HSymbolCache::Instance();
  ASSERT_TRUE(cache->UpdatePriceVerified("5", "IB_"));
  ASSERT_TRUE(cache->UpdateConversionRate("1.1", "IB_"));
  EXPECT_DOUBLE_EQ(cache->GetPrice("IB_"), 5.0);
  EXPECT_DOUBLE_EQ(cache->GetPrice("IBM"), 2.0);
  EXPECT_EQ(Price("IBM"), "2");
  // A rate of 0 is answered with false, while a price of 0 was answered with true in
  // UpdatePriceVerified. The three Apply calls refuse an empty name.
  EXPECT_FALSE(cache->UpdateConversionRate("0", "IB_"));
  EXPECT_FALSE(cache->ApplyPrice("", 1.0));
  EXPECT_FALSE(cache->ApplyRate("", 1.0));
  EXPECT_FALSE(cache->ApplyPriceDesc("", 1.0, ""));
}

TEST_F(SymbolCacheTest, WritesPassThroughTheStoreFirst) {
  HSymbolCache* cache = HSymbolCache::Instance();
  // A cash symbol is given a lot size and a multiplier of 1 when it is added. For a stock the lot
  // size stays NULL, which the IFNULL below turns into a text that can be compared.
  ASSERT_TRUE(cache->AddNewSymbol("MYCASH", SecurityTypeCash));
  ASSERT_TRUE(cache->AddNewSymbol("XYZ", SecurityTypeStock));
  EXPECT_EQ(ScalarOf("select sym_lot_size from sym_table where sym_name = 'MYCASH'"), "1.000000");
  EXPECT_EQ(ScalarOf("select sym_multiplier from sym_table where sym_name = 'MYCASH'"), "1.000000");
  EXPECT_EQ(ScalarOf("select IFNULL(sym_lot_size, 'none') from sym_table where sym_name = 'XYZ'"), "none");
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where sym_name in ('MYCASH', 'XYZ')"), "2");
  EXPECT_EQ(cache->GetSymbolType("XYZ"), SecurityTypeStock);
  int type = 0;
  double factor = 0;
  EXPECT_TRUE(cache->GetMultiplierInfo("XYZ", type, factor));
  EXPECT_EQ(factor, 1.0);
  EXPECT_EQ(cache->GetSymMultiplier("MYCASH"), 1.0);
  std::string research;
  EXPECT_TRUE(cache->GetResearchSymbol("XYZ", research));
  EXPECT_EQ(research, "XYZ");

  // A store that refuses leaves the cache as it was.
  EXPECT_FALSE(cache->AddNewSymbol("XYZ", SecurityTypeETF));
  EXPECT_EQ(cache->GetSymbolType("XYZ"), SecurityTypeStock);

  HSymbolRecord record;
  record.Set(HSymbolRecord::kSymName, "XYZ");
  record.Set(HSymbolRecord::kSymResearch, "XYZ.X");
  // Type 1 is SecurityTypeCall, as the check below shows. The contract size of 100 is used for an
  // option but would be ignored for some other types.
  record.Set(HSymbolRecord::kSymType, "1");
  record.Set(HSymbolRecord::kSymContSize, "100");
  // The date is text in month/day/year order and is held as a date value in the cache, here
  // January 20, 2024.
  record.Set(HSymbolRecord::kSymExpDate, "01/20/2024");
  record.Set(HSymbolRecord::kSymDesc, "updated");
  record.Set(HSymbolRecord::kCurName, "EUR");
  ASSERT_TRUE(cache->UpdateSymbol(record));
  EXPECT_EQ(cache->GetSymbolType("XYZ"), SecurityTypeCall);
  EXPECT_EQ(cache->GetContractSize("XYZ"), 100.0);
  EXPECT_EQ(cache->GetDescription("XYZ"), "updated");
  EXPECT_EQ(cache->GetExpirationDate("XYZ"), HDateTime(2024, 1, 20).GetValue());
  double rate = 0;
  // The new currency takes effect at once: the rate is that of EUR/USD, with no reload after
  // UpdateSymbol.
  EXPECT_TRUE(cache->GetConversionRate("XYZ", rate));
  EXPECT_DOUBLE_EQ(rate, 1.2828);

  // The cache after a full reload agrees with the one kept in step.
  HSymbolCache::Invalidate(1, {});
  HSymbolCache::Instance();
  // UpdateSymbol filled the cache from the text of the record, whereas the reload fills it from
  // the store. Both ways have to end in the same value.
  EXPECT_EQ(cache->GetExpirationDate("XYZ"), HDateTime(2024, 1, 20).GetValue());
  EXPECT_EQ(cache->GetContractSize("XYZ"), 100.0);

  ASSERT_TRUE(cache->DeleteSymbol("XYZ"));
  EXPECT_FALSE(cache->HasSymbol("XYZ"));
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name = 'XYZ'"), "0");
}

TEST_F(SymbolCacheTest, BatchWritersMarkTheirSymbolsForReload) {
  HSymbolCache* cache = HSymbolCache::Instance();
  auto make = [](const std::string& name) {
    DBData* d = new DBData("sym_schema");
    d->SetField("sym_name", name);
    d->SetField("sym_research", name);
    d->SetField("sym_type", 5);
    return d;
  };
  std::vector<DBData*> records = {make("NEW1"), make("$CASH$")};
  // One refused record makes the whole call return false, but NEW1 has still been written. Both
  // names are marked for reload, the refused one included, so false does not mean that nothing
  // changed.
  EXPECT_FALSE(cache->InsertRecords(records));  // $CASH$ exists
  EXPECT_EQ(cache->GetReloadMode(), SymbolReloadListed);
  EXPECT_EQ(cache->GetReloadSymbols(), (std::set<std::string>{"$CASH$", "NEW1"}));
  // The records still belong to the caller after InsertRecords and are deleted here.
  for (DBData* d : records) delete d;
  HSymbolCache::Instance();
  EXPECT_TRUE(cache->HasSymbol("NEW1"));
  EXPECT_EQ(cache->GetSymbolType("$CASH$"), SecurityTypeCash);

  std::vector<DBData*> updates = {make("NEW1")};
  updates[0]->SetField("sym_desc", "batch");
  EXPECT_TRUE(cache->ModifyRecords(updates));
  // A modify that succeeds takes the records out of the vector, so there is nothing left to
  // delete. After the other batch calls the test deletes whatever the vector still holds.
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(cache->GetReloadMode(), SymbolReloadListed);
  EXPECT_EQ(cache->GetReloadSymbols(), std::set<std::string>{"NEW1"});
  HSymbolCache::Instance();
  EXPECT_EQ(cache->GetDescription("NEW1"), "batch");

  // A batch that wrote nothing marks nothing; a record without a name marks
  // a full reload.
  std::vector<DBData*> refused = {make("NEW1")};
  EXPECT_FALSE(cache->InsertRecords(refused));
  EXPECT_EQ(cache->GetReloadMode(), SymbolReloadNone);
  for (DBData* d : refused) delete d;
  std::vector<DBData*> unnamed = {make("NEW1"), make("")};
  unnamed[0]->SetField("sym_desc", "again");
  cache->ModifyRecords(unnamed);
  // Without a name there is no telling which row to read again, so the request widens to
  // everything. The new description of NEW1 then arrives through that full reload.
  EXPECT_EQ(cache->GetReloadMode(), SymbolReloadAll);
  for (DBData* d : unnamed) delete d;
  HSymbolCache::Instance();
  EXPECT_EQ(cache->GetDescription("NEW1"), "again");
}

// What the cache answers of every name the store holds and of the names the
// writes used.
std::vector<std::string> CacheView(HSymbolCache* cache, const std::set<std::string>& extra) {
  DBQueryResult rows;
  EXPECT_TRUE(Database::Instance()->Select("select sym_name from sym_table", rows, false, false, false));
  // A set keeps the names sorted, so two views can be compared line by line. The extra names are
  // included even when the store lacks them, which exposes a symbol that the cache holds but the
  // store does not.
  std::set<std::string> names = extra;
  for (const HRow& row : rows) names.insert(row[0]);
  std::vector<std::string> view;
  for (const std::string& name : names) {
    std::ostringstream line;
    // A name that is not cached gives the fixed answers, for example "ZZZ|0|-1|0||1|1|0|", where
    // the last field is the empty research symbol.
    line << name << '|' << cache->HasSymbol(name) << '|' << cache->GetSymbolType(name) << '|'
         << cache->GetPrice(name) << '|' << cache->GetDescription(name) << '|' << cache->GetContractSize(name)
         << '|' << cache->GetSymMultiplier(name) << '|' << cache->GetExpirationDate(name);
    std::string research;
    cache->GetResearchSymbol(name, research);
    line << '|' << research;
    view.push_back(line.str());
  }
  return view;
}

// Random batches of inserts and modifies through the cache, each applied by
// the listed reload they mark, leave the cache as a fresh cache reads the
// store.
TEST_F(SymbolCacheTest, BatchWritesReloadedByNameEqualAFullReload) {
  // With eight names, repeats are frequent, across batches and within one. "$CASH$" and "EUR/USD"
  // are in the store from the start, so an insert can also meet seeded rows.
  const std::vector<std::string> pool = {"AAA", "BBB", "CCC", "DDD", "$CASH$", "EUR/USD", "OPT1", "ZZZ"};
  for (unsigned seed = 1; seed <= 12; ++seed) {
    // The same seed gives the same sequence of batches, so a failure can be repeated from the seed
    // in its message.
    std::mt19937 random(seed);
    // Each seed begins with a newly loaded cache, but the rows written under earlier seeds stay in
    // the store, so later rounds start from a fuller table.
    HSymbolCache::Destroy();
    HSymbolCache* cache = HSymbolCache::Instance();
    for (int step = 0; step < 15; ++step) {
      std::vector<DBData*> batch;
      const int size = 1 + static_cast<int>(random() % 3);
      for (int i = 0; i < size; ++i) {
        DBData* d = new DBData("sym_schema");
        const std::string name = pool[random() % pool.size()];
        d->SetField("sym_name", name);
        d->SetField("sym_research", name + "R" + std::to_string(random() % 5));
        d->SetField("sym_type", static_cast<int>(random() % 2 ? SecurityTypeStock : SecurityTypeETF));
        d->SetField("sym_desc", "d" + std::to_string(seed) + "-" + std::to_string(step));
        // Prices run from 0 to 124.75 in steps of a quarter. Such values are exact both in binary
        // and in millionths, so rounding cannot cause a difference between the views.
        d->SetField("sym_cur_price", static_cast<double>(random() % 500) / 4.0);
        // The contract size is left out of about half the records, so writes with and without that
        // field both occur.
        if (random() % 2) d->SetField("sym_cont_size", static_cast<double>(1 + random() % 100));
        batch.push_back(d);
      }
      const bool insert = random() % 2;
      // The results are not checked, since an insert may meet an existing name and be refused.
      // What matters is that the marked names cover whatever was written.
      if (insert)
        cache->InsertRecords(batch);
      else
        cache->ModifyRecords(batch);
      for (DBData* d : batch) delete d;
      // Every record here has a name, so a full reload must not be requested. If it were, it would
      // hide a listed reload that misses a symbol.
      ASSERT_NE(cache->GetReloadMode(), SymbolReloadAll) << "seed " << seed << " step " << step;
      // Carries out the listed reload after each batch, so mistakes can build up over the 15 steps
      // before the views are compared.
      ASSERT_EQ(HSymbolCache::Instance(), cache);
    }
    const std::set<std::string> used(pool.begin(), pool.end());
    const std::vector<std::string> reloaded = CacheView(cache, used);
    HSymbolCache::Destroy();
    // The first view has to be taken before Destroy, because the old cache is gone afterwards.
    // This one reads everything from the store.
    const std::vector<std::string> fresh = CacheView(HSymbolCache::Instance(), used);
    EXPECT_EQ(reloaded, fresh) << "seed " << seed;
  }
}

}  // namespace
