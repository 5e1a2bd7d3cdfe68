#pragma once
// Shared by the schema tests of the master-data and securities tables: builds
// those tables on a fresh database from their CREATE statements, reads back
// what the server made of them, and holds the checks both families run.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Enumerations.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SchemaMasterData.h"
#include "ledgerbase/SchemaSecurities.h"
#include "tests/support/TestDatabase.h"

namespace schematest {

using Rows = std::vector<std::vector<std::string>>;

// The rows of a select, converted with the three display flags all on or off.
inline Rows Select(const std::string& sql, bool formatted = true) {
  Database* db = Database::Instance();
  int id = -1;
  Rows rows;
  if (!db->Query(id, sql, formatted, formatted, formatted)) {
    ADD_FAILURE() << "refused: " << sql;
    return rows;
  }
  DBQueryResult result;
  db->GetQueryResult(id, result);
  db->DeleteQuery(id);
  for (const auto& row : result) rows.emplace_back(row.begin(), row.end());
  return rows;
}

// The number of rows of a table ("table" or "table where condition"), under
// a further condition when one is given; -1 when the count fails.
inline int Count(const std::string& table, const std::string& where = "") {
  std::string sql = "select count(*) from " + table;
  if (!where.empty()) sql += " where " + where;
  std::string count = qmtest::ScalarOf(sql);
  return count == "<none>" ? -1 : std::stoi(count);
}

// Each column as "name type nullable [=default] [auto_increment]", in table
// order; integer display widths are left out of the type.
inline std::vector<std::string> ServerColumns(const std::string& table) {
  static const std::regex width(R"(\b(tinyint|smallint|int|bigint)\(\d+\))");
  std::vector<std::string> out;
  for (const auto& r : Select("select column_name, column_type, is_nullable, column_default, extra "
                              "from information_schema.columns where table_schema = database() "
                              "and table_name = '" +
                                  table + "' order by ordinal_position",
                              false)) {
    std::string line = r[0] + " " + std::regex_replace(r[1], width, "$1") + " " + r[2];
    if (!r[3].empty() && r[3] != "NULL") line += " =" + r[3];
    if (r[4].find("auto_increment") != std::string::npos) line += " auto_increment";
    out.push_back(line);
  }
  return out;
}

// Indexes as "name(col,col)" and foreign keys as "col>table.col".
inline std::set<std::string> ServerKeys(const std::string& table) {
  std::set<std::string> out;
  for (const auto& r :
       Select("select index_name, group_concat(column_name order by seq_in_index separator ',') "
              "from information_schema.statistics where table_schema = database() "
              "and table_name = '" +
                  table + "' group by index_name",
              false))
    out.insert(r[0] + "(" + r[1] + ")");
  for (const auto& r : Select("select column_name, referenced_table_name, referenced_column_name "
                              "from information_schema.key_column_usage where table_schema = database() "
                              "and table_name = '" +
                                  table + "' and referenced_table_name is not null",
                              false))
    out.insert(r[0] + ">" + r[1] + "." + r[2]);
  return out;
}

// The expected shape of one table: its columns and its keys as above.
struct TableShape {
  const char* table;
  std::vector<std::string> columns;
  std::vector<std::string> keys;
};

// Compares the table the server holds with the expected shape: the columns in
// order, every named index and primary key, and exactly the expected foreign
// keys, each cascading on delete and update.
inline void ExpectTableShape(const TableShape& want) {
  SCOPED_TRACE(want.table);
  EXPECT_EQ(ServerColumns(want.table), want.columns);
  std::set<std::string> keys = ServerKeys(want.table);
  int foreignKeys = 0;
  for (const std::string& key : want.keys) {
    EXPECT_TRUE(keys.count(key)) << key;
    if (key.find('>') != std::string::npos) ++foreignKeys;
  }
  int serverForeignKeys = 0;
  for (const std::string& key : keys) serverForeignKeys += key.find('>') != std::string::npos;
  EXPECT_EQ(serverForeignKeys, foreignKeys);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from information_schema.referential_constraints "
                             "where constraint_schema = database() and table_name = '" +
                             std::string(want.table) +
                             "' and (delete_rule <> 'CASCADE' or update_rule <> 'CASCADE')"),
            "0");
}

// One schema node as the schema class adds it.
struct SchemaColumn {
  const char* name;
  int kind;
  int size;
  int key;
  const char* enumName;
};

// A schema with the table object that binds it and that object's group.
struct SchemaShape {
  const char* schema;
  const char* table;
  int group;
  std::vector<SchemaColumn> columns;
};

inline void ExpectSchema(const DBSchemaDef& schema, const SchemaShape& want) {
  SCOPED_TRACE(want.schema);
  EXPECT_EQ(schema.name(), want.schema);
  ASSERT_EQ(schema.getNumOfNodes(), want.columns.size());
  int total = 8;
  int position = 0;
  for (auto it = schema.begin(); it != schema.end(); ++it, ++position) {
    const DBSchemaNode& node = **it;
    const SchemaColumn& c = want.columns[static_cast<size_t>(position)];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(node.m_name, c.name);
    EXPECT_EQ(node.m_type, c.kind);
    EXPECT_EQ(node.m_size, c.size);
    EXPECT_EQ(node.m_index, c.key);
    EXPECT_EQ(node.m_enumName, c.enumName);
    EXPECT_EQ(node.m_default, "");
    EXPECT_EQ(schema.getNodeNum(c.name), position);
    total += c.size;
  }
  EXPECT_EQ(schema.size(), total);
}

// A family's CREATE statements: one per expected table and in the same order,
// each starting "create table NAME (" and ending with the engine clause.
inline void ExpectCreateStatements(const std::vector<std::pair<std::string, std::string>>& statements,
                                   const std::vector<TableShape>& tables) {
  ASSERT_EQ(statements.size(), tables.size());
  for (size_t i = 0; i < statements.size(); ++i) {
    const auto& [name, sql] = statements[i];
    SCOPED_TRACE(name);
    EXPECT_EQ(name, tables[i].table);
    EXPECT_EQ(sql.rfind("create table " + name + " (", 0), 0u);
    EXPECT_EQ(sql.substr(sql.size() - 15), ") ENGINE=InnoDB");
  }
}

// The schemas a family registered: exactly as many as expected, each present
// and matching its shape.
inline void ExpectSchemas(const DBSchemaMgr& schemas, const std::vector<SchemaShape>& want) {
  int registered = 0;
  for (auto it = schemas.begin(); it != schemas.end(); ++it) ++registered;
  EXPECT_EQ(registered, static_cast<int>(want.size()));
  for (const SchemaShape& shape : want) {
    const DBSchemaDef* schema = schemas.get(shape.schema);
    ASSERT_NE(schema, nullptr) << shape.schema;
    ExpectSchema(*schema, shape);
  }
}

// The table objects a family registered: `registered` in all, and for each
// expected schema a table object of its group bound to the schema of that name
// that the database holds.
inline void ExpectTableObjects(const DBTableMgr& tables, int registered,
                               const std::vector<SchemaShape>& want) {
  int count = 0;
  for (auto it = tables.begin(); it != tables.end(); ++it) ++count;
  EXPECT_EQ(count, registered);
  for (const SchemaShape& shape : want) {
    SCOPED_TRACE(shape.table);
    const DBTableBase* table = tables.get(shape.table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getGroup(), shape.group);
    ASSERT_NE(table->getSchema(), nullptr);
    EXPECT_EQ(table->getSchema(), Database::Instance()->GetSchemaMgr()->get(shape.schema));
  }
}

// One change to the data and the rows it must take along or leave.
struct CascadeCase {
  const char* sql;
  std::vector<std::string> emptied;  // "table" or "table where condition"
  std::vector<std::string> kept;
};

// Makes each change in a transaction, checks what it emptied and kept, and
// rolls it back; after each roll-back `restored` holds its one row again.
inline void ExpectCascades(const std::vector<CascadeCase>& cases, const std::string& restored) {
  Database* db = Database::Instance();
  for (const CascadeCase& c : cases) {
    SCOPED_TRACE(c.sql);
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_TRUE(qmtest::Exec(c.sql));
    for (const std::string& t : c.emptied) EXPECT_EQ(Count(t), 0) << t;
    for (const std::string& t : c.kept) EXPECT_GT(Count(t), 0) << t;
    ASSERT_TRUE(db->EndTransaction(2));
    ASSERT_EQ(Count(restored), 1);
  }
}

// Sets each column of a record; false names the first column refused.
inline bool Fill(DBData& record, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [column, value] : values) {
    if (!record.SetField(column, value)) {
      ADD_FAILURE() << "column " << column;
      return false;
    }
  }
  return true;
}

// Drops every table of the fresh database and creates the master-data and
// securities tables from their statements, each family in its own order.
// position_table refers to trans_table, which another family defines; a table
// holding just its key stands in for it.
inline bool RebuildTables() {
  Database* db = Database::Instance();
  std::set<std::string> names;
  if (!db->GetTables(names)) return false;
  if (!qmtest::Exec("set foreign_key_checks = 0")) return false;
  bool dropped = true;
  for (const std::string& name : names) dropped = qmtest::Exec("drop table " + name) && dropped;
  if (!qmtest::Exec("set foreign_key_checks = 1") || !dropped) return false;
  for (const auto& [name, sql] : MasterDataCreateStatements()) {
    if (!qmtest::Exec(sql)) {
      ADD_FAILURE() << "create " << name << " refused, error " << db->GetErrorCode();
      return false;
    }
  }
  for (const auto& [name, sql] : SecuritiesCreateStatements()) {
    if (name == "position_table" &&
        !qmtest::Exec("create table trans_table (trans_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT, "
                      "PRIMARY KEY (trans_id)) ENGINE=InnoDB"))
      return false;
    if (!qmtest::Exec(sql)) {
      ADD_FAILURE() << "create " << name << " refused, error " << db->GetErrorCode();
      return false;
    }
  }
  return true;
}

// A fresh database holding the master-data and securities tables, with the
// schemas, table objects and enumerations registered (registration keeps what
// is registered already).
class SchemaTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    RegisterMasterDataSchemas(*db->GetSchemaMgr());
    RegisterSecuritiesSchemas(*db->GetSchemaMgr());
    RegisterMasterDataTables(*db->GetTableMgr());
    RegisterSecuritiesTables(*db->GetTableMgr());
    ASSERT_TRUE(RebuildTables());
  }

  // A user, a client, a broker and the currencies USD and EUR with the
  // exchange NASDAQ: what an account needs.
  void AddOwners() {
    ASSERT_TRUE(
        qmtest::Exec("insert into user_table (user_id, user_full_name, user_name, user_type) "
                     "values (1, 'admin', 'admin', 0)"));
    ASSERT_TRUE(
        qmtest::Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (1, 'default', 'default', 1)"));
    ASSERT_TRUE(qmtest::Exec("insert into broker_table (brok_id, brok_name) values (1010, 'None')"));
    ASSERT_TRUE(
        qmtest::Exec("insert into cur_table values ('USD', 'U.S. Dollar', 1000000, '$', '+', '-'), "
                     "('EUR', 'Euro', 1000000, 'EUR', '+', '-')"));
    ASSERT_TRUE(
        qmtest::Exec("insert into exch_table (exch_name, exch_loc, cur_name) "
                     "values ('NASDAQ', 'New York', 'USD')"));
  }

  // Account 1 of client 1 at broker 1010, trading and reporting in the currency given.
  void AddAccount(const std::string& currency = "USD") {
    ASSERT_TRUE(
        qmtest::Exec("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, "
                     "brok_id, client_id, acct_start_cash, trans_cur_name, rpt_cur_name) "
                     "values (1, 'Main', 0, 0, 1, 1010, 1, 0, '" +
                     currency + "', '" + currency + "')"));
  }

  Database* db = Database::Instance();
};

}  // namespace schematest
