// The services library's symbol-table operations on a fresh database.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "ledgerbase/DBQueryResult.h"
#include "services/ServicesSymboDAO.h"
#include "tests/support/TestDatabase.h"

namespace {
// Checks the symbol table from both sides: rows written through ServicesSymboDAO are read back by
// raw SQL and by the DAO, and rows written by raw SQL are read through the DAO. Quotes are stored
// as entities such as &apos; and come back decoded, so SQL literals and expected C++ strings
// differ for the same name. The fixture adds nothing to the base database, so each test puts in
// the symbols it needs.
class ServicesSymboDaoTest : public qmtest::DatabaseTest {};
}  // namespace

// A second init on the same object must succeed too; the other tests use the DAO without calling
// init at all.
TEST_F(ServicesSymboDaoTest, InitJoinsTheOpenConnection) {
  ServicesSymboDAO qmDao;
  EXPECT_TRUE(qmDao.init());
  EXPECT_TRUE(qmDao.init());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'ZZZ'"), "0");
}

TEST_F(ServicesSymboDaoTest, SymbolsWithQuotesAndPercentAreInsertedAndFoundAsTheyAre) {
  ServicesSymboDAO qmDao;
  const std::string names[] = {"O'NEIL%", "AB%", "ABC", "Q\"T"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    SymbolFields fields = {{SymColumnName, name}, {SymColumnType, "0"}, {SymColumnDesc, name + " Inc."}};
    EXPECT_TRUE(qmDao.InsertSymbol(fields));
  }
  // An existing name is not replaced.
  EXPECT_FALSE(qmDao.InsertSymbol({{SymColumnName, "O'NEIL%"}, {SymColumnType, "1"}}));

  std::set<std::string> set;
  ASSERT_TRUE(qmDao.GetSymbolNameSet(set));
  for (const std::string& name : names) EXPECT_EQ(set.count(name), 1u) << name;
  EXPECT_EQ(set.count("ABCD"), 0u);
  // Raw SQL has to spell the name in its stored form. Type 0 also shows that the refused insert,
  // which carried type 1, left the row alone.
  EXPECT_EQ(qmtest::ScalarOf("select sym_type from sym_table where sym_name = 'O&apos;NEIL%'"), "0");

  // Only the columns of the map are written; the others keep their defaults.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'ABC' and sym_exp_date is null "
                             "and sym_qm_sym is null"),
            "1");

  // The name list is encoded as the stored names are.
  std::map<std::string, SymbolFields> wanted = {{"O'NEIL%", {}}, {"Q\"T", {}}, {"XYZ", {}}};
  EXPECT_EQ(ServicesSymboDAO::MakeNameList(wanted), " IN ('O&apos;NEIL%', 'Q&quot;T', 'XYZ')");
  DBQueryResult rows;
  ASSERT_TRUE(qmDao.Select(rows, "sym_table", "sym_name, sym_type, sym_desc",
                           "WHERE sym_name" + ServicesSymboDAO::MakeNameList(wanted) + " ORDER BY sym_name"));
  // XYZ is in the list but has no row, so three names give two rows.
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], (HRow{"O'NEIL%", "Stock", "O'NEIL% Inc."}));
  EXPECT_EQ(rows[1], (HRow{"Q\"T", "Stock", "Q\"T Inc."}));
}

TEST_F(ServicesSymboDaoTest, ColumnValuesAndServiceSymbolMap) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_qm_sym) values "
                           "('XYZ1', 'XYZ1', 0, 'XYZ'), ('LOCAL', 'LOCAL', 1, NULL), ('IT&apos;S', 'ITS', 0, 'ITS')"));
  ServicesSymboDAO qmDao;
  std::set<std::string> types;
  ASSERT_TRUE(qmDao.GetColumnValues("sym_table", "sym_type", types));
  // The stored codes 0 and 1 come back as their display texts.
  EXPECT_EQ(types.count("Stock"), 1u);
  EXPECT_EQ(types.count("Call Option (Equity)"), 1u);

  std::map<std::string, std::string> map;
  qmDao.GetServiceSymbolMap("sym_table", map);
  EXPECT_EQ(map["XYZ1"], "XYZ");
  EXPECT_EQ(map["IT'S"], "ITS");
  // Checked before the lookup below, because operator[] would add a missing key with an empty text
  // and hide its absence.
  ASSERT_EQ(map.count("LOCAL"), 1u);
  EXPECT_EQ(map["LOCAL"], "");

  std::set<std::string> none;
  EXPECT_FALSE(qmDao.GetColumnValues("sym_table", "no_such_column", none));
  EXPECT_TRUE(none.empty());
}
