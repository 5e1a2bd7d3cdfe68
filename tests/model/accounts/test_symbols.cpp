/*
 * Exercises the symbol data access object, the symbol cache, research-symbol building and the
 * currency-rate handler against a test database. A typical case builds a record, writes it through
 * HSymboDAO, then checks the outcome with plain SQL through the test helpers, so a write is judged
 * by the stored rows and not by the object's own reads. Stocks and cash symbols also get a tax
 * family and a root corporate event, and many checks count those rows. Text is stored with an
 * apostrophe turned into &apos;, so raw SQL here must use the stored form, while the object's
 * methods take the plain name.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HChunkBuffer.h"
#include "core/HFieldRecord.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "tests/model/accounts/SymbolTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// A symbol whose name holds an apostrophe, LIKE wildcards and a backslash.
const std::string kHostile = "A'B%_\\C";

// Its helpers are static and query the tables directly, which lets a test compare the state before
// and after a call.
class SymbolStoreTest : public symboltest::SymbolTest {
 protected:
  // Fields are held as text, so the type number goes in as decimal digits. The research symbol
  // comes from the same name and type, which keeps the two columns consistent.
  static HSymbolRecord Record(const std::string& name, int type, const std::string& price = "") {
    HSymbolRecord r;
    r.Set(HSymbolRecord::kSymName, name);
    r.Set(HSymbolRecord::kSymResearch, MakeResearchSymbol(name, type));
    r.Set(HSymbolRecord::kSymType, std::to_string(type));
    r.Set(HSymbolRecord::kSymDesc, name + " description");
    r.Set(HSymbolRecord::kCurName, "USD");
    r.Set(HSymbolRecord::kSymLeap, "0");
    return r;
  }

  // Every symbol's stored price, by name.
  static std::map<std::string, std::string> Prices() {
    DBQueryResult rows;
    int id = -1;
    Database* db = Database::Instance();
    // A symbol without a price reads as -1 instead of null, so unpriced rows can be compared as
    // text like the others.
    EXPECT_TRUE(db->Query(id, "select sym_name, IFNULL(sym_cur_price, -1) from sym_table", false, false, false));
    db->GetQueryResult(id, rows);
    // The rows are already copied into the local result, so the query handle can be released
    // before they are walked.
    db->DeleteQuery(id);
    std::map<std::string, std::string> out;
    for (const auto& row : rows) out[row[0]] = row[1];
    return out;
  }

  // The name is spliced into the statement as it stands. A name with an apostrophe must be passed
  // in its stored form, such as O&apos;NEIL.
  static std::string Count(const std::string& table, const std::string& symbol) {
    return ScalarOf("select count(*) from " + table + " where sym_name = '" + symbol + "'");
  }

  // One account of the client with one trade of each symbol.
  static void AddAccountWithTrades(int accountId, int clientId, const std::vector<std::string>& symbols) {
    ASSERT_TRUE(qmtest::InsertAccount(accountId, "acct" + std::to_string(accountId), 1010, clientId));
    for (const auto& s : symbols)
      ASSERT_TRUE(Exec("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
                       "trans_dttrade, trans_total, acct_id, sym_name) values (0, 1, 0, 100000000, 1000000, "
                       "'2009-01-05 00:00:00', 100000000, " +
                       std::to_string(accountId) + ", '" + s + "')"));
  }
};

TEST(ResearchSymbol, StripsSeparatorsAndMarksOptions) {
  struct Case {
    const char* symbol;
    int type;
    const char* expected;
  } cases[] = {
      {"BRK.B", SecurityTypeStock, "BRKB"},     {"IBM", SecurityTypeCall, "IBM.X"},
      {"SPX", SecurityTypeCallIndexOption, "^SPX"}, {"A/B.C,", SecurityTypePut, "ABC.X"},
      {"A/B.C,", SecurityTypePutIndexOption, "^ABC"}, {"A/B.C,", SecurityTypeForCurContract, "ABC"},
      {"", SecurityTypeCall, ".X"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeResearchSymbol(c.symbol, c.type), c.expected) << c.symbol << " " << c.type;
    // Both functions must give the same text for the same input.
    EXPECT_EQ(GetResearchSymbol(c.symbol, c.type), c.expected);
  }
}

TEST(SymbolRecords, FieldsAndColumnNames) {
  HSymbolRecord symbol;
  EXPECT_EQ(symbol.FieldCount(), 28u);
  HCurrencyRecord currency;
  EXPECT_EQ(currency.FieldCount(), 6u);
  EXPECT_EQ(HSymboDAO::GetColumnName(0), "sym_name");
  EXPECT_EQ(HSymboDAO::GetColumnName(21), "sym_cur_conv_rate");
  // Column numbers run from 0 to 27, matching the 28 fields of the record. A number outside that
  // range gives an empty name and not an error.
  EXPECT_EQ(HSymboDAO::GetColumnName(27), "sym_last_update");
  EXPECT_EQ(HSymboDAO::GetColumnName(28), "");
  EXPECT_EQ(HSymboDAO::GetColumnName(-1), "");
}

// Runs one insert for each kind of symbol and counts the side rows, then inspects the root event
// of IBM in detail and tries a duplicate.
TEST_F(SymbolStoreTest, StockAndCashGetTaxFamilyAndRootEventOthersDoNot) {
  struct Case {
    const char* name;
    int type;
    bool rooted;
  } cases[] = {{"IBM", SecurityTypeStock, true},
               {"MYCASH", SecurityTypeCash, true},
               {"SPY", SecurityTypeETF, false},
               {"IBM 100C", SecurityTypeCall, false}};
  HSymboDAO dao;
  for (const Case& c : cases) {
    ASSERT_TRUE(dao.InsertSymbol(Record(c.name, c.type))) << c.name;
    // A rooted type must have exactly one row in each side table, the other types none.
    std::string expected = c.rooted ? "1" : "0";
    EXPECT_EQ(Count("tax_family_table", c.name), expected) << c.name;
    EXPECT_EQ(Count("corp_event_table", c.name), expected) << c.name;
  }
  // The root event names its family, its root symbol and the whole range.
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table e, tax_family_table f where "
                     "e.tax_family_id = f.tax_family_id and e.sym_name = 'IBM' and e.sym_name_root = 'IBM' "
                     "and e.event_type is null and e.ca_range = 1 and e.ca_branch = 1 and f.tf_entry_num = 1 "
                     "and e.event_multiple = 0 and e.event_divisor = 0 and year(e.ca_start_date) <= 1900 "
                     "and year(e.ca_end_date) >= 2020"),
            "1");

  // A second insert of the same name fails and writes neither row again.
  EXPECT_FALSE(dao.InsertSymbol(Record("IBM", SecurityTypeStock)));
  // The counts stay at 1, so the refused duplicate added no side row.
  EXPECT_EQ(Count("tax_family_table", "IBM"), "1");
  EXPECT_EQ(Count("corp_event_table", "IBM"), "1");
}

// The symbol row and its side rows must be written together or not at all.
TEST_F(SymbolStoreTest, StockWhoseRootEventCannotBeWrittenIsNotLeftBehind) {
  // Without its tax-family table the root event cannot be written.
  ASSERT_TRUE(Exec("rename table tax_family_table to tax_family_gone"));
  HSymboDAO dao;
  // These are EXPECT checks, so a failure here still lets the test go on and rename the table
  // back.
  EXPECT_FALSE(dao.InsertSymbol(Record("IBM", SecurityTypeStock)));
  EXPECT_EQ(Count("sym_table", "IBM"), "0");
  ASSERT_TRUE(Exec("rename table tax_family_gone to tax_family_table"));
  // The same name can be inserted now, which would fail as a duplicate if the first attempt had
  // left its row.
  EXPECT_TRUE(dao.InsertSymbol(Record("IBM", SecurityTypeStock)));
}

// Writes one awkward name among similar ones and checks that each write, read and delete touches
// that row alone.
TEST_F(SymbolStoreTest, HostileSymbolTextIsStoredFoundAndPricedAlone) {
  HSymboDAO dao;
  ASSERT_TRUE(dao.InsertSymbol(Record(kHostile, SecurityTypeStock)));
  // Neighbours that LIKE with the hostile name as a pattern would match.
  ASSERT_TRUE(dao.InsertSymbol(Record("A'BQQ\\C", SecurityTypeStock)));
  // As a LIKE pattern the hostile name reads as A'B, anything, one character, then C, because the
  // backslash only escapes the C. Here X fills the % and Y fills the _.
  ASSERT_TRUE(dao.InsertSymbol(Record("A'BXYC", SecurityTypeStock)));
  // This neighbour is an ETF and so gets no tax family, which matters for the last count of the
  // test.
  ASSERT_TRUE(dao.InsertSymbol(Record("A'B%_C", SecurityTypeETF)));
  // The four backslashes in the source become two in the statement, which SQL reads as one. The
  // apostrophe is matched in its stored form.
  EXPECT_EQ(ScalarOf("select count(*) from tax_family_table where sym_name = 'A&apos;B%_\\\\C'"), "1");

  DBQueryResult one;
  ASSERT_TRUE(dao.GetSymbol(one, kHostile));
  // Reading turns &apos; back into an apostrophe, so the caller gets the name it wrote.
  EXPECT_EQ(one[0][0], kHostile);
  EXPECT_EQ(one[0][11], kHostile + " description");

  // Taken before the writes, so that a change to any neighbour's price shows up later.
  std::map<std::string, std::string> before = Prices();
  HPriceRow priceRow;
  priceRow.Set(0, kHostile);
  priceRow.Set(1, "12.5");
  priceRow.Set(2, "0.25");
  ASSERT_TRUE(dao.SetPriceAndFee(priceRow));
  ASSERT_TRUE(dao.SetPriceVerified("13.5", kHostile));
  // Three calls set the price in turn, 12.5, 13.5 and 14.5, and the last one stays. This one also
  // replaces the description.
  ASSERT_TRUE(dao.SetPriceVerifiedDesc(kHostile, "14.5", "O'Brien \"quoted\""));
  ASSERT_TRUE(dao.SetConversionRate(kHostile, "1.5"));
  ASSERT_TRUE(dao.SetShowRoi(false, kHostile));

  // Prices are stored in millionths, so 14.5 must appear as 14500000.
  std::map<std::string, std::string> after = Prices();
  for (const auto& [name, price] : before) {
    if (name == kHostile)
      EXPECT_EQ(after[name], "14500000");
    else
      EXPECT_EQ(after[name], price) << name;
  }
  // One verified row in the whole table shows that the flag was not set on a neighbour.
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_verified = 1"), "1");
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_cur_conv_rate = 1500000"), "1");
  DBQueryResult again;
  ASSERT_TRUE(dao.GetSymbol(again, kHostile));
  EXPECT_EQ(again[0][11], "O'Brien \"quoted\"");

  // Reads by name, the cache and the delete find exactly that row.
  std::vector<HSymboDAO::Condition> byName = {{HSymbolRecord::kSymName, kHostile}};
  const int columns[] = {HSymbolRecord::kSymName};
  DBQueryResult found;
  ASSERT_TRUE(dao.GetSymbols(found, columns, 1, &byName));
  ASSERT_EQ(found.size(), 1);
  EXPECT_EQ(found[0][0], kHostile);
  DBQueryResult prices;
  // Two names are asked for and two rows come back, so the names are matched exactly and not as
  // patterns.
  ASSERT_TRUE(dao.GetPricesAndFees(prices, {kHostile, "A'BXYC"}));
  EXPECT_EQ(prices.size(), 2);
  EXPECT_TRUE(HSymbolCache::Instance()->HasSymbol(kHostile));
  // The cache gives the price in whole units, unlike the scaled number in the table.
  EXPECT_DOUBLE_EQ(HSymbolCache::Instance()->GetPrice(kHostile), 14.5);
  PackedTime expiry = 0;
  // A symbol without an expiry date is never reported as expired.
  EXPECT_FALSE(dao.IsExpiredBefore(kHostile, GetNowValue(), expiry));
  ASSERT_TRUE(dao.DeleteSymbol(kHostile));
  // Four names start this way and one was deleted, which leaves three.
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name like 'A&apos;B%'"), "3");
  // Three of the four symbols were stocks. Deleting the hostile one removed its tax family too,
  // which leaves two.
  EXPECT_EQ(ScalarOf("select count(*) from tax_family_table"), "2");
}

TEST_F(SymbolStoreTest, NumbersSplicedIntoStatementsMustBeNumbers) {
  HSymboDAO dao;
  ASSERT_TRUE(dao.InsertSymbol(Record("IBM", SecurityTypeStock)));
  DBQueryResult result;
  // Spliced into a parenthesised list, this text would close the list and add a condition that is
  // true for every row.
  EXPECT_FALSE(dao.GetSymbolsOfTransactions(result, "1) or (1=1"));
  // An empty list of transactions is refused, while a list with spaces after the commas is
  // accepted.
  EXPECT_FALSE(dao.GetSymbolsOfTransactions(result, ""));
  EXPECT_TRUE(dao.GetSymbolsOfTransactions(result, "1, 2"));
  EXPECT_FALSE(dao.GetSymbolsWithTrans(result, "1 or 1=1"));
  EXPECT_FALSE(dao.GetInactiveSymbols(result, "x"));
  EXPECT_FALSE(dao.GetClientSymbols(result, "1 or 1=1"));
  // The type is compared as a number, so a condition on it must hold a number as well.
  std::vector<HSymboDAO::Condition> badType = {{HSymbolRecord::kSymType, "0 or 1=1"}};
  const int columns[] = {HSymbolRecord::kSymName};
  EXPECT_FALSE(dao.GetSymbols(result, columns, 1, &badType));
  HSymbolRecord badRecord = Record("BADTYPE", SecurityTypeStock);
  // The record is refused before anything is stored, as the count below confirms.
  badRecord.Set(HSymbolRecord::kSymType, "0); drop table sym_table; --");
  EXPECT_FALSE(dao.InsertSymbol(badRecord));
  EXPECT_EQ(Count("sym_table", "BADTYPE"), "0");
}

TEST_F(SymbolStoreTest, PriceAndRateWritersFollowTheirThresholds) {
  HSymboDAO dao;
  HSymbolRecord ibm = Record("IBM", SecurityTypeStock);
  ASSERT_TRUE(dao.InsertSymbol(ibm));
  ASSERT_TRUE(dao.SetPriceVerified("10", "IBM"));
  // Clears the flag set by the call above, so that it cannot satisfy the first check in the loop.
  ASSERT_TRUE(Exec("update sym_table set sym_verified = 0"));
  // A price of 0 (or a text that is no number) still verifies, keeping the price.
  for (const char* text : {"0", "-3", "n/a"}) {
    ASSERT_TRUE(dao.SetPriceVerified(text, "IBM")) << text;
    EXPECT_EQ(ScalarOf("select sym_cur_price from sym_table where sym_name = 'IBM'"), "10") << text;
    EXPECT_EQ(ScalarOf("select sym_verified from sym_table where sym_name = 'IBM'"), "1");
  }
  // The limit itself is refused: 0.00001 leaves the rate null, while 0.000011 is just above it and
  // is stored.
  EXPECT_FALSE(dao.SetConversionRate("IBM", "0.00001"));
  EXPECT_EQ(ScalarOf("select IFNULL(sym_cur_conv_rate, 'none') from sym_table where sym_name = 'IBM'"), "none");
  EXPECT_TRUE(dao.SetConversionRate("IBM", "0.000011"));
  EXPECT_EQ(ScalarOf("select sym_cur_conv_rate from sym_table where sym_name = 'IBM'"), "0.000011");

  HPriceRow negative;
  negative.Set(0, "IBM");
  negative.Set(1, "-1");
  negative.Set(2, "0");
  // A negative price makes this writer fail, whereas SetPriceVerified succeeds on -3 and just
  // keeps the old price.
  EXPECT_FALSE(dao.SetPriceAndFee(negative));
  EXPECT_EQ(ScalarOf("select sym_cur_price from sym_table where sym_name = 'IBM'"), "10");

  ASSERT_TRUE(dao.SetCurrencyRate("EUR", 0.7796));
  // The rate comes back with six decimals, so 0.7796 reads as 0.779600.
  EXPECT_EQ(ScalarOf("select cur_per_dollar from cur_table where cur_name = 'EUR'"), "0.779600");
}

// Uses one stock and one option on it, so that reads which follow the underlying have something to
// find.
TEST_F(SymbolStoreTest, ReadsOfListsDetailsAndSelectedColumns) {
  HSymboDAO dao;
  HSymbolRecord option = Record("IBM 100C", SecurityTypeCall);
  option.Set(HSymbolRecord::kSymUnder, "IBM");
  option.Set(HSymbolRecord::kSymStrike, "100");
  option.Set(HSymbolRecord::kSymExpDate, "01/20/2024");
  ASSERT_TRUE(dao.InsertSymbol(Record("IBM", SecurityTypeStock)));
  ASSERT_TRUE(dao.InsertSymbol(option));

  DBQueryResult result;
  // Column 99 does not exist and is skipped without failing the call, so two columns come back, in
  // the order asked for.
  const int ids[] = {0, 99, 3};
  ASSERT_TRUE(dao.GetSymbols(result, ids, 3));
  EXPECT_EQ(result.getFields(), (std::vector<std::string>{"sym_name", "sym_type"}));

  std::string underlying;
  EXPECT_TRUE(dao.GetUnderlying("IBM 100C", underlying));
  EXPECT_EQ(underlying, "IBM");
  // False means that the symbol has no underlying, as for a plain stock.
  EXPECT_FALSE(dao.GetUnderlying("IBM", underlying));

  PackedTime expiry = 0;
  // The comparison is strict: an option expiring on 20 January counts as expired before the 21st,
  // but not before the 20th. The expiry date is handed back through the last argument.
  EXPECT_TRUE(dao.IsExpiredBefore("IBM 100C", HDateTime(2024, 1, 21).GetValue(), expiry));
  EXPECT_EQ(expiry, HDateTime(2024, 1, 20).GetValue());
  EXPECT_FALSE(dao.IsExpiredBefore("IBM 100C", HDateTime(2024, 1, 20).GetValue(), expiry));
  EXPECT_FALSE(dao.IsExpiredBefore("IBM", HDateTime(2099, 1, 1).GetValue(), expiry));

  DBQueryResult single;
  ASSERT_TRUE(dao.GetSymbol(single, "IBM 100C"));
  EXPECT_EQ(single[0][5], "1.000000");  // no contract size reads as 1
  // The assignment passes a fresh, empty result, so rows of the earlier read cannot mix with this
  // one.
  EXPECT_FALSE(dao.GetSymbol(single = DBQueryResult(), "NOSUCH"));

  DBQueryResult details;
  ASSERT_TRUE(dao.GetSymbolDetails(details));
  bool seen = false;
  for (const auto& row : details)
    if (row[3] == "IBM 100C") {
      seen = true;
      // The description here is that of the underlying stock, not of the option itself.
      EXPECT_EQ(row[9], "IBM description");
      EXPECT_EQ(ParseDateTime(row[10]), HDateTime(2024, 1, 20).GetValue());  // the expiry
      EXPECT_EQ(row[11], "100.000000");
      EXPECT_EQ(row[16], "U.S. Dollar");
    }
  EXPECT_TRUE(seen);

  DBQueryResult stocksAndOptions;
  ASSERT_TRUE(dao.GetStockAndOptionSymbols(stocksAndOptions));
  // The database already holds !STOCK!, a row of stock type that this read leaves out.
  for (const auto& row : stocksAndOptions) EXPECT_NE(row[0], "!STOCK!");
  EXPECT_EQ(stocksAndOptions.size(), 2);

  DBQueryResult ofType;
  ASSERT_TRUE(dao.GetSymbolsOfType(SecurityTypeStock, ofType, false));
  EXPECT_EQ(ofType.size(), 2);  // IBM and !STOCK!
  // With the last argument true, the !STOCK! row is left out, so IBM alone remains.
  ASSERT_TRUE(dao.GetSymbolsOfType(SecurityTypeStock, ofType = DBQueryResult(), true));
  EXPECT_EQ(ofType.size(), 1);

  ASSERT_TRUE(dao.SetPriceVerified("4", "IBM 100C"));
  // A price of 0 is not stored, so IBM stays without a price for the return calculation below.
  ASSERT_TRUE(dao.SetPriceVerified("0", "IBM"));
  DBQueryResult roi;
  ASSERT_TRUE(dao.GetOptionRoi(roi, "", false));
  ASSERT_EQ(roi.size(), 1);
  EXPECT_EQ(roi[0][0], "IBM 100C");
  EXPECT_EQ(roi[0][5], "0.000000");  // no underlying price: 0, not an error
  // Once its flag is off, the option is missing even when asked for by name.
  ASSERT_TRUE(dao.SetShowRoi(false, "IBM 100C"));
  ASSERT_TRUE(dao.GetOptionRoi(roi = DBQueryResult(), "IBM 100C", true));
  EXPECT_EQ(roi.size(), 0);

  DBQueryResult currencies;
  ASSERT_TRUE(dao.GetCurrencies(currencies));
  EXPECT_GT(currencies.size(), 100);
}

// Covers the reads that go from clients, accounts and trades to symbols, each of which must give a
// symbol once.
TEST_F(SymbolStoreTest, ClientSymbolsComeBackOncePerSymbol) {
  HSymboDAO dao;
  ASSERT_TRUE(dao.InsertSymbol(Record("IBM", SecurityTypeStock)));
  ASSERT_TRUE(dao.InsertSymbol(Record("HPQ", SecurityTypeStock)));
  ASSERT_TRUE(dao.InsertSymbol(Record("MSFT", SecurityTypeStock)));
  ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) values "
                   "(2, 'other', 'other', 1)"));
  // IBM now has two trades in this account and gets a third in the next one, both of client 1.
  // MSFT belongs to client 2 and must not appear for client 1.
  AddAccountWithTrades(1, 1, {"IBM", "IBM", "HPQ"});
  AddAccountWithTrades(2, 1, {"IBM"});
  AddAccountWithTrades(3, 2, {"MSFT"});

  DBQueryResult result;
  ASSERT_TRUE(dao.GetClientSymbols(result, "1"));
  // A multiset keeps repeats, so a symbol returned once per trade would make the comparison fail.
  std::multiset<std::string> names;
  for (const auto& row : result) names.insert(row[0]);
  EXPECT_EQ(names, (std::multiset<std::string>{"HPQ", "IBM"}));
  EXPECT_EQ(result[0][5], "1.000000");  // contract size 1 when missing

  // A client without accounts is not an error: the call succeeds with no rows.
  ASSERT_TRUE(dao.GetClientSymbols(result = DBQueryResult(), "3"));
  EXPECT_EQ(result.size(), 0);

  // The symbols of trades and of their underlyings.
  HSymbolRecord option = Record("HPQ 20P", SecurityTypePut);
  option.Set(HSymbolRecord::kSymUnder, "HPQ");
  ASSERT_TRUE(dao.InsertSymbol(option));
  // The trade gets a fixed id, so the next read can ask for exactly this one.
  ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                   "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name) values (100, 0, 1, 0, 1, 1, "
                   "'2009-01-05 00:00:00', 1, 1, 'HPQ 20P')"));
  DBQueryResult ofTrades;
  ASSERT_TRUE(dao.GetSymbolsOfTransactions(ofTrades, "100"));
  std::set<std::string> traded;
  for (const auto& row : ofTrades) traded.insert(row[0]);
  // The trade is of the option alone, yet its underlying HPQ comes back with it.
  EXPECT_EQ(traded, (std::set<std::string>{"HPQ", "HPQ 20P"}));
  EXPECT_EQ(ofTrades.getFields().size(), 24u);
  // The same rows by the traded symbols' names; a name that needs quoting
  // is read as it stands, and no name reads nothing.
  DBQueryResult named;
  ASSERT_TRUE(dao.GetSymbolsNamed(named, {"HPQ 20P"}));
  EXPECT_EQ(named.getFields(), ofTrades.getFields());
  // Sets are used because the two reads may return the same rows in a different order.
  std::set<HRow> rowsByTrade(ofTrades.begin(), ofTrades.end()), rowsByName(named.begin(), named.end());
  EXPECT_EQ(rowsByName, rowsByTrade);
  // The second name would change the condition if it were not quoted. As plain text it matches
  // nothing, so just IBM is found.
  ASSERT_TRUE(dao.GetSymbolsNamed(named = DBQueryResult(), {"IBM", "it's \"odd\"') or ('1'='1"}));
  ASSERT_EQ(named.size(), 1);
  EXPECT_EQ(named[0][0], "IBM");
  ASSERT_TRUE(dao.GetSymbolsNamed(named = DBQueryResult(), {}));
  EXPECT_EQ(named.size(), 0);

  // Transaction counts per symbol, for all accounts and for one.
  DBQueryResult counts;
  // An empty account means all accounts. GetSymbolsOfTransactions, in contrast, refuses empty
  // text.
  ASSERT_TRUE(dao.GetSymbolsWithTrans(counts, ""));
  std::map<std::string, std::string> byName;
  for (const auto& row : counts) byName[row[0]] = row.back();
  EXPECT_EQ(byName["IBM"], "3");
  // The map gives empty text for a missing name, so a 0 proves that untraded symbols are listed
  // too.
  EXPECT_EQ(byName["$CASH$"], "0");
  ASSERT_TRUE(dao.GetSymbolsWithTrans(counts = DBQueryResult(), "2"));
  // With an account given, symbols without trades in it drop out, and the count covers that
  // account alone: 1 for IBM instead of 3.
  ASSERT_EQ(counts.size(), 1);
  EXPECT_EQ(counts[0][0], "IBM");
  EXPECT_EQ(counts[0].back(), "1");
  EXPECT_EQ(counts.getFields().back(), "count_trans_table");

  DBQueryResult inactive;
  ASSERT_TRUE(dao.GetInactiveSymbols(inactive, ""));
  EXPECT_EQ(inactive.size(), 0);
  ASSERT_TRUE(dao.GetInactiveSymbols(inactive, "1"));
}

// A batch returns false when some record fails, but the other records are still written. The list
// then holds the failed records.
TEST_F(SymbolStoreTest, BatchWritersKeepOnlyTheRecordsThatFailed) {
  // The records are made with new, and the test deletes the ones that are still in the list after
  // each batch.
  auto make = [](const std::string& name, int type) {
    DBData* d = new DBData("sym_schema");
    d->SetField("sym_name", name);
    d->SetField("sym_research", name);
    d->SetField("sym_type", type);
    return d;
  };
  std::vector<DBData*> records = {make("IBM", SecurityTypeStock), make("$CASH$", SecurityTypeCash),
                                  make("O'NEIL", SecurityTypeStock), make("SPY", SecurityTypeETF)};
  HSymboDAO dao;
  EXPECT_FALSE(dao.InsertRecords(records));
  // Three of the four records were stored and have left the list.
  ASSERT_EQ(records.size(), 1u);  // $CASH$ exists already
  EXPECT_EQ(records[0]->GetField("sym_name"), "$CASH$");
  EXPECT_EQ(Count("corp_event_table", "IBM"), "1");
  EXPECT_EQ(Count("corp_event_table", "O&apos;NEIL"), "1");
  EXPECT_EQ(Count("corp_event_table", "SPY"), "0");
  // A cash symbol normally gets a root event, but a failed insert must not create one.
  EXPECT_EQ(Count("corp_event_table", "$CASH$"), "0");
  for (DBData* d : records) delete d;

  // The second record has no name, so no row can be addressed and it is the one left over.
  std::vector<DBData*> updates = {make("O'NEIL", SecurityTypeStock), make("", SecurityTypeStock)};
  updates[0]->SetField("sym_desc", "renamed");
  EXPECT_FALSE(dao.ModifyRecords(updates));
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(ScalarOf("select sym_desc from sym_table where sym_name = 'O&apos;NEIL'"), "renamed");
  for (DBData* d : updates) delete d;
}

// Two batches overlap, one inside an open transaction and one on another thread. Neither may block
// the other for good.
TEST_F(SymbolStoreTest, BatchInsideATransactionAndABatchOfAnotherThreadBothFinish) {
  auto make = [](const std::string& name) {
    DBData* d = new DBData("sym_schema");
    d->SetField("sym_name", name);
    d->SetField("sym_research", name);
    d->SetField("sym_type", SecurityTypeStock);
    return d;
  };
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  // Written by the other thread and read after the join, so it needs no lock.
  bool otherDone = false;
  std::thread other([&] {
    std::vector<DBData*> records = {make("OTHER")};
    otherDone = HSymboDAO().InsertRecords(records);
  });
  // Give the other batch the chance to start while the transaction is open.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // This batch has to finish inside the transaction already open on this thread, even if the other
  // batch is waiting at that moment.
  std::vector<DBData*> records = {make("MINE")};
  EXPECT_TRUE(HSymboDAO().InsertRecords(records));
  // The transaction ends before the join. The other batch may be waiting for it, and joining first
  // could then hang the test.
  ASSERT_TRUE(db->EndTransaction(1));
  other.join();
  EXPECT_TRUE(otherDone);
  EXPECT_EQ(Count("corp_event_table", "MINE"), "1");
  EXPECT_EQ(Count("corp_event_table", "OTHER"), "1");
}

TEST_F(SymbolStoreTest, UpdateRewritesTheRowAndNeedsAName) {
  HSymboDAO dao;
  HSymbolRecord r = Record("IBM", SecurityTypeStock);
  ASSERT_TRUE(dao.InsertSymbol(r));
  r.Set(HSymbolRecord::kSymDesc, "International");
  // The update does not write this field: the column is still null afterwards, although the call
  // succeeds and the description changes.
  r.Set(HSymbolRecord::kSmRecordId, "77");
  EXPECT_TRUE(dao.UpdateSymbol(r));
  EXPECT_EQ(ScalarOf("select sym_desc from sym_table where sym_name = 'IBM'"), "International");
  EXPECT_EQ(ScalarOf("select IFNULL(sm_record_id, 'none') from sym_table where sym_name = 'IBM'"), "none");
  // The name selects the row to rewrite, so an empty one is refused.
  r.Set(HSymbolRecord::kSymName, "");
  EXPECT_FALSE(dao.UpdateSymbol(r));
}

TEST_F(SymbolStoreTest, TagImportInsertsOnlyNewSymbolsAndReloadsTheCache) {
  HSymbolCache* cache = HSymbolCache::Instance();
  // Shows that the cache lacks the symbol, so finding it later proves that the import refreshed
  // the cache.
  ASSERT_FALSE(cache->HasSymbol("NEW'ONE"));
  HTag table("table");
  auto element = [&](const std::string& name, const std::string& desc) {
    HTag* e = new HTag("element");
    e->SetAttribute("sym_name", name);
    e->SetAttribute("sym_research", name);
    e->SetAttribute("sym_type", "0");
    e->SetAttribute("sym_desc", desc);
    table.AddChild(e);
  };
  // This symbol is already in the table. The import skips it, still succeeds, and keeps the old
  // description.
  element("$CASH$", "changed");
  element("NEW'ONE", "imported");
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  HSymboDAO dao;
  EXPECT_TRUE(dao.ImportFromTag(&table));
  ASSERT_TRUE(Database::Instance()->EndTransaction(1));
  EXPECT_EQ(ScalarOf("select sym_desc from sym_table where sym_name = '$CASH$'"), "Default Cash Symbol");
  EXPECT_TRUE(cache->HasSymbol("NEW'ONE"));
  EXPECT_EQ(cache->GetDescription("NEW'ONE"), "imported");

  // A refused element rolls the caller's transaction back.
  HTag bad("table");
  HTag* e = new HTag("element");
  e->SetAttribute("sym_name", "BAD");
  e->SetAttribute("sym_research", "BAD");
  // The type must be a number, so this element makes the import fail.
  e->SetAttribute("sym_type", "zero");
  bad.AddChild(e);
  ASSERT_TRUE(Database::Instance()->BeginTransaction());
  // An unrelated row written in the same transaction serves as a marker. Its absence after the
  // failed import shows that the whole transaction was undone, not just the import's own part.
  ASSERT_TRUE(Exec("insert into exch_table (exch_name, exch_loc, cur_name) values ('TSX', 'Toronto', 'CAD')"));
  EXPECT_FALSE(dao.ImportFromTag(&bad));
  EXPECT_EQ(ScalarOf("select count(*) from exch_table where exch_name = 'TSX'"), "0");
}

// Checks how the names in a rate reply map to currency columns, and where those columns sit.
TEST_F(SymbolStoreTest, CurrencyRateHandlerMapsTheReplyOntoCurrencies) {
  HCurrencyRateHandler handler(new HLineReader(','));
  EXPECT_EQ(handler.GetSchemaName(), "cur_schema");
  EXPECT_EQ(handler.GetFieldMap(), (std::map<std::string, std::string>{
                                       {"from", "cur_sym"}, {"to", "cur_name"}, {"rate", "cur_per_dollar"}}));
  // The positions 0 to 5 cover the six fields of a currency record.
  std::map<std::string, int> expected = {{"cur_name", 0},     {"cur_full_name", 1},  {"cur_per_dollar", 2},
                                         {"cur_sym", 3},      {"cur_pos_format", 4}, {"cur_neg_format", 5}};
  EXPECT_EQ(handler.GetColumnIndex(), expected);
  ASSERT_NE(handler.GetReader(), nullptr);
  EXPECT_EQ(handler.GetReader()->GetSeparator(), ',');
}

}  // namespace
