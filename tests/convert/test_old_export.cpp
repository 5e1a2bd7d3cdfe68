/*
 * Loads old database files and checks the tag tree that ExportTables builds from them: one "table"
 * child per table, with one "element" child per record and the columns as attribute texts. Each
 * test exports twice from the same loaded database, with and without the valid filter, and
 * compares the rows. The caller owns each exported tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "convert/Database.h"
#include "core/HTag.h"
#include "tests/convert/OldStoreFixtures.h"
#include "tests/convert/OldStoreTestSupport.h"
#include "tests/support/TestEnvironment.h"

using qmconvert::Database;

TEST(OldExport, TheHandWorkedOneTradeFileExportsItsTexts) {
  const std::string folder = qmtest::MakeTempFolder("old_export_one");
  Database db;
  db.InitTables();
  ASSERT_TRUE(db.Load(oldstore::WriteFile(folder, "one.bk", oldstore::OneTradeFile()))) << db.GetLoadError();
  // The trade's valid column holds 0: the filter drops it, the full export
  // has it.
  std::unique_ptr<HTag> valid(db.ExportTables(true));
  std::unique_ptr<HTag> all(db.ExportTables(false));
  // Finds the trade rows by the exported table name; if there is no such table the list is empty,
  // and the size check on the full export fails.
  auto trades = [](HTag& tables) {
    for (HTag* t : tables.GetChildren("table")) {
      if (t->GetAttribute("name") == "trans_table") return t->GetChildren("element");
    }
    return HTag::ChildList{};
  };
  EXPECT_TRUE(trades(*valid).empty());
  const HTag::ChildList rows = trades(*all);
  ASSERT_EQ(rows.size(), 1u);
  const HTag& t = *rows[0];
  // Every value is text, with numbers in plain decimal form and an empty string column as "". The
  // trade date stays the packed number, not a readable date.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"trans_id", "7"}, {"trans_type", "1"},    {"stock_sym", "IBM"}, {"acct_id", "1"},
      {"quantity", "100"}, {"unitprice", "0"},   {"total", "0"},       {"dttrade", "565496555884969984"},
      {"dtsettle", "0"}, {"valid", "0"},         {"changed", "0"},     {"lot_id", ""}};
  for (const auto& [name, value] : expected) EXPECT_EQ(t.GetAttribute(name), value) << name;
}

TEST(OldExport, ATableExportsItsOwnRecordsWhateverItsName) {
  // The trades' table calls itself by a name with digits and a keyword,
  // which no from list can name, and which is not the name the database
  // files it under.
  const std::string folder = qmtest::MakeTempFolder("old_export_own_name");
  oldstore::Archive archive;
  oldstore::Bytes invalid = oldstore::TradeRecord(2, "MSFT");
  oldstore::PutInt32(&invalid[76], 0);  // valid 0
  // The first name is the one the database files the table under, the second is the name the table
  // gives itself.
  oldstore::AddTable(archive, {"trans_table", "trades2009_from_somewhere", 0, 0, oldstore::TransSchema(), {}, {}},
                     {oldstore::TradeRecord(1, "IBM"), invalid});
  Database db;
  db.InitTables();
  ASSERT_TRUE(db.Load(oldstore::WriteFile(folder, "own.bk", oldstore::WriteArchive(archive)))) << db.GetLoadError();
  std::unique_ptr<HTag> all(db.ExportTables(false));
  std::vector<std::string> names;
  std::vector<std::string> symbols;
  for (HTag* t : all->GetChildren("table")) {
    names.push_back(t->GetAttribute("name"));
    if (t->GetAttribute("name") != "trades2009_from_somewhere") continue;
    for (const HTag* e : t->GetChildren("element")) symbols.push_back(e->GetAttribute("stock_sym"));
  }
  // The file holds one table, yet five are exported: the other four built-in tables stay in place
  // after the load. The trade table appears under its own name.
  EXPECT_EQ(names, (std::vector<std::string>{"accts_table", "broker_table", "perf_data_table", "portfolio_table",
                                             "trades2009_from_somewhere"}));
  EXPECT_EQ(symbols, (std::vector<std::string>{"IBM", "MSFT"}));

  // The valid filter still holds.
  std::unique_ptr<HTag> valid(db.ExportTables(true));
  for (HTag* t : valid->GetChildren("table")) {
    if (t->GetAttribute("name") != "trades2009_from_somewhere") continue;
    // Of the two trades only IBM remains, because the MSFT record was given valid 0 above.
    ASSERT_EQ(t->GetChildren("element").size(), 1u);
    EXPECT_EQ(t->GetChildren("element")[0]->GetAttribute("stock_sym"), "IBM");
  }
}
