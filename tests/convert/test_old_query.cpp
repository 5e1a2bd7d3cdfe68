/*
 * Exercises the old database's small SQL engine and its export on rows inserted in memory, without
 * files. A query that runs yields a handle, through which the result is fetched and which is
 * deleted afterwards; a refused one yields -1. The export builds a tag tree straight from the
 * tables, with or without the valid filter. The last test runs both from several threads on one
 * database.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "convert/DBSchemaDef.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "core/HTag.h"
#include "ledgerbase/DBQueryResult.h"
#include "tests/support/TestEnvironment.h"

using qmconvert::Database;
using qmconvert::DBTable;

namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

// Builds a record from name and value texts. A failed ASSERT ends only this helper, so the calling
// test goes on with the failure recorded.
void Insert(Database& db, const std::string& table, const Attrs& attrs) {
  HTag element("element");
  for (const auto& [name, value] : attrs) element.SetAttribute(name, value);
  ASSERT_TRUE(db.GetTable(table)->Insert(element)) << table;
}

class OldQuery : public ::testing::Test {
 protected:
  // The keys go in as 1, 3, 2, so results in the order 1, 2, 3 show that records are read by key.
  // The valid values 1, 2 and 0 give the conditions and the filter something to tell apart.
  void SetUp() override {
    m_db.InitTables();
    Insert(m_db, "accts_table", {{"acct_id", "1"}, {"acct_name", "Main"}, {"valid", "1"}});
    Insert(m_db, "accts_table", {{"acct_id", "3"}, {"acct_name", "Third"}, {"valid", "2"}});
    Insert(m_db, "accts_table", {{"acct_id", "2"}, {"acct_name", "Second one"}, {"valid", "0"}});
  }

  Database m_db;
};

struct Answer {
  bool ran;
  std::vector<std::string> fields;
  std::vector<std::vector<std::string>> rows;
};

// Takes a statement through the whole life of a handle: run, fetch, delete. The rows are read
// after the handle is deleted, so the fetched result must stand on its own.
Answer RunQuery(Database& db, const std::string& sql) {
  Answer a;
  // Starts at a value no query here gives, so the -1 checked below must have been written by
  // Query.
  int id = 12345;
  a.ran = db.Query(&id, sql);
  if (!a.ran) {
    EXPECT_EQ(id, -1);
    return a;
  }
  DBQueryResult result;
  EXPECT_TRUE(db.GetQueryResult(id, result));
  EXPECT_TRUE(db.DeleteQuery(id));
  a.fields = result.getFields();
  for (const HRow& row : result) a.rows.push_back(row);
  return a;
}

}  // namespace

TEST_F(OldQuery, StatementsAndTheirResults) {
  using Rows = std::vector<std::vector<std::string>>;
  using Names = std::vector<std::string>;
  // A statement may run and still yield no fields and no rows; "ran" is false only when Query
  // refuses it.
  struct Case {
    std::string sql;
    bool ran;
    Names fields;
    Rows rows;
  };
  const Rows allIds = {{"1"}, {"2"}, {"3"}};
  // In the case with digits, accts_table_2009 becomes accts_table_, which no table is called, so
  // the query runs but selects nothing. In the case with two tables both have an acct_id, so the
  // column comes twice: "1" from the accounts record and "0" for the trade table, which is not
  // read.
  const std::vector<Case> cases = {
      {"select acct_name, acct_id from accts_table", true, {"acct_name", "acct_id"},
       {{"Main", "1"}, {"Second one", "2"}, {"Third", "3"}}},
      // A column no listed table has adds nothing.
      {"select acct_name,no_such_column , acct_id from accts_table", true, {"acct_name", "acct_id"},
       {{"Main", "1"}, {"Second one", "2"}, {"Third", "3"}}},
      // The keyword test takes any case; the parser finds lower-case keywords
      // only, so nothing is selected from no table.
      {"SELECT * FROM trans_table", true, {}, {}},
      {" select * from accts_table", false, {}, {}},
      {"selec", false, {}, {}},
      {"", false, {}, {}},
      {"update accts_table", false, {}, {}},
      // Digits are dropped from the from list before the lookup.
      {"select acct_id from accts_table_2009", true, {}, {}},
      {"select acct_id from accts_table where valid = 1", true, {"acct_id"}, {{"1"}}},
      {"select acct_id from accts_table where valid = '2'", true, {"acct_id"}, {{"3"}}},
      {"select acct_id from accts_table where acct_id = 2", true, {"acct_id"}, {{"2"}}},
      // A condition the engine cannot use keeps every record.
      {"select acct_id from accts_table where no_such = 1", true, {"acct_id"}, allIds},
      {"select acct_id from accts_table where acct_name = 'Second one'", true, {"acct_id"}, allIds},
      {"select acct_id from accts_table where valid > 1", true, {"acct_id"}, allIds},
      {"select acct_id from accts_table where valid = ''", true, {"acct_id"}, allIds},
      {"select acct_id from accts_table where valid", true, {"acct_id"}, allIds},
      // A second word of an item is ignored; only the first table is read,
      // columns of the others stay empty.
      {"select acct_id from accts_table a, trans_table t where valid = 1", true, {"acct_id", "acct_id"},
       {{"1", "0"}}},
      {"select trans_id from trans_table", true, {"trans_id"}, {}},
  };
  for (const Case& c : cases) {
    // Adds the statement to every failure message of this round.
    SCOPED_TRACE(c.sql);
    Answer a = RunQuery(m_db, c.sql);
    EXPECT_EQ(a.ran, c.ran);
    EXPECT_EQ(a.fields, c.fields);
    EXPECT_EQ(a.rows, c.rows);
  }
}

// Uses a database of its own, because the numbers depend on how many queries have run before.
TEST_F(OldQuery, HandlesCountUpAndAreNeverGivenAgain) {
  Database db;
  db.InitTables();
  std::vector<int> ids;
  for (int i = 0; i < 3; ++i) {
    int id = 0;
    ASSERT_TRUE(db.Query(&id, "select acct_id from accts_table"));
    ids.push_back(id);
  }
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  DBQueryResult result;
  EXPECT_TRUE(db.DeleteQuery(2));
  // A deleted handle is gone for good: deleting it again and fetching it both fail, as they do for
  // 0 and for a number not yet given out.
  EXPECT_FALSE(db.DeleteQuery(2));
  EXPECT_FALSE(db.GetQueryResult(2, result));
  EXPECT_FALSE(db.GetQueryResult(0, result));
  EXPECT_FALSE(db.GetQueryResult(4, result));
  // A kept handle reads as often as asked.
  DBQueryResult again;
  EXPECT_TRUE(db.GetQueryResult(3, again));
  EXPECT_EQ(again.getFields(), (std::vector<std::string>{"acct_id"}));
  int id = 0;
  ASSERT_TRUE(db.Query(&id, "select acct_id from accts_table"));
  // The next number is 4, although 2 has become free.
  EXPECT_EQ(id, 4);
  int refused = 0;
  EXPECT_FALSE(db.Query(&refused, "drop"));
  EXPECT_EQ(refused, -1);
  ASSERT_TRUE(db.Query(&id, "select acct_id from accts_table"));
  // The refused statement used up no number, so 5 follows 4.
  EXPECT_EQ(id, 5);
}

TEST_F(OldQuery, ExportHasTheFiveTablesWithTheirRows) {
  Insert(m_db, "broker_table", {{"brok_id", "4"}, {"brok_name", "Broker & Co"}});
  Insert(m_db, "perf_data_table", {{"date", "565496555884969984"}, {"acct_id", "1"}, {"value", "12.5"}});
  // Three trades that differ only in id and valid, so the filter alone decides which are exported:
  // 7 passes, while 8 with 0 and 9 with 2 do not.
  for (const auto& [id, valid] : std::vector<std::pair<const char*, const char*>>{{"7", "1"}, {"8", "0"}, {"9", "2"}}) {
    Insert(m_db, "trans_table",
           {{"trans_id", id}, {"trans_type", "1"}, {"stock_sym", "IBM"}, {"acct_id", "1"}, {"quantity", "100"},
            {"unitprice", "$1,234.50"}, {"commision", "0.0000004"}, {"total", "-3"}, {"valid", valid}});
  }
  std::unique_ptr<HTag> tables(m_db.ExportTables(true));
  ASSERT_NE(tables, nullptr);
  EXPECT_EQ(tables->GetName(), "tables");
  const auto& list = tables->GetChildren("table");
  std::vector<std::string> names;
  for (const HTag* t : list) names.push_back(t->GetAttribute("name"));
  EXPECT_EQ(names, (std::vector<std::string>{"accts_table", "broker_table", "perf_data_table", "portfolio_table",
                                             "trans_table"}));
  std::map<std::string, const HTag*> byName;
  for (const HTag* t : list) byName[t->GetAttribute("name")] = t;
  EXPECT_EQ(byName["accts_table"]->GetAttribute("schema"), "accts_schema");
  EXPECT_EQ(byName["trans_table"]->GetAttribute("schema"), "trans_schema");

  // Only valid 1 passes where there is a valid column.
  HTag* accts = const_cast<HTag*>(byName["accts_table"]);
  ASSERT_EQ(accts->GetChildren("element").size(), 1u);
  EXPECT_EQ(accts->GetChildren("element")[0]->GetAttribute("acct_name"), "Main");
  // The schema calls this column "change", but the export writes it as "changed".
  EXPECT_TRUE(accts->GetChildren("element")[0]->HasAttribute("changed"));
  EXPECT_FALSE(accts->GetChildren("element")[0]->HasAttribute("change"));
  EXPECT_TRUE(const_cast<HTag*>(byName["portfolio_table"])->GetChildren("element").empty());
  EXPECT_TRUE(byName["portfolio_table"]->GetChildGroups().empty() ||
              byName["portfolio_table"]->GetChildGroups().begin()->second.empty());

  HTag* trans = const_cast<HTag*>(byName["trans_table"]);
  ASSERT_EQ(trans->GetChildren("element").size(), 1u);
  const HTag& trade = *trans->GetChildren("element")[0];
  // The attributes must come in exactly this order, so the document order is compared and not just
  // the presence of each name.
  const std::vector<std::string> order = {"trans_id",     "trans_type", "stock_sym", "acct_id", "quantity", "unitprice",
                                          "commision",    "total",      "dttrade",   "dtsettle", "valid",   "strike_price",
                                          "changed",      "currency",   "lot_id",    "reserved"};
  ASSERT_EQ(trade.GetDocumentOrder().size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(trade.GetDocumentOrder()[i].first, order[i]);
  EXPECT_EQ(trade.GetAttribute("trans_id"), "7");
  // The text "$1,234.50" went in with a currency sign and a thousands comma and comes out as a
  // plain number without the trailing zero. The commission of 0.0000004 comes out as 0.
  EXPECT_EQ(trade.GetAttribute("unitprice"), "1234.5");
  EXPECT_EQ(trade.GetAttribute("commision"), "0");
  EXPECT_EQ(trade.GetAttribute("total"), "-3");

  // Broker and performance rows are not filtered.
  HTag* broker = const_cast<HTag*>(byName["broker_table"]);
  ASSERT_EQ(broker->GetChildren("element").size(), 1u);
  EXPECT_EQ(broker->GetChildren("element")[0]->GetAttribute("brok_name"), "Broker & Co");
  HTag* perf = const_cast<HTag*>(byName["perf_data_table"]);
  ASSERT_EQ(perf->GetChildren("element").size(), 1u);
  const HTag& row = *perf->GetChildren("element")[0];
  // The column was filled as "date" and is exported as "perf_date", with the number unchanged.
  EXPECT_EQ(row.GetAttribute("perf_date"), "565496555884969984");
  EXPECT_FALSE(row.HasAttribute("date"));
  EXPECT_EQ(row.GetAttribute("value"), "12.5");

  // Without the filter every trade is exported, in key order.
  std::unique_ptr<HTag> all(m_db.ExportTables(false));
  for (HTag* t : all->GetChildren("table")) {
    if (t->GetAttribute("name") != "trans_table") continue;
    std::vector<std::string> ids;
    for (const HTag* e : t->GetChildren("element")) ids.push_back(e->GetAttribute("trans_id"));
    EXPECT_EQ(ids, (std::vector<std::string>{"7", "8", "9"}));
  }
}

TEST_F(OldQuery, ExportsAndQueriesOnSeveralThreadsAllEnd) {
  // Exports take a table's lock and then the database's; queries run on
  // their own threads meanwhile. Every one of them ends with its rows.
  std::atomic<int> wrongRows{0};
  // Two exporting and two querying threads with 200 rounds each, all on the fixture's one
  // database.
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        std::unique_ptr<HTag> tables(m_db.ExportTables(true));
        for (HTag* table : tables->GetChildren("table")) {
          // Of the three accounts only "Main" has valid 1, so every filtered export must show
          // exactly one.
          if (table->GetAttribute("name") == "accts_table" && table->GetChildren("element").size() != 1) ++wrongRows;
        }
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // The query has no condition, so all three accounts are expected in each round.
        if (RunQuery(m_db, "select acct_id from accts_table").rows.size() != 3) ++wrongRows;
      }
    });
  }
  // If the threads blocked each other, the test would hang here and not report a wrong count. The
  // counter is read only once all of them have ended.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrongRows.load(), 0);
}
