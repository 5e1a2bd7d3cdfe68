#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"

// The tables of securities, holdings and import profiles: securities and the
// securities set aside as inactive, the broker-symbol list (created only; it
// has neither schema nor table object), tracked positions, broker positions by
// account, symbol and side, and the import profiles with their action words.

// Schemas. Each constructor names the schema and adds its columns in order.

// sym_schema: one security, keyed by its symbol.
class DBSymSchema final : public DBSchemaDef {
 public:
  DBSymSchema();
  void create() override;
};

// inactive_sym_schema: one security set aside as inactive.
class DBInactiveSymSchema final : public DBSchemaDef {
 public:
  DBInactiveSymSchema();
  void create() override;
};

// position_schema: one tracked position with its risk and reward figures.
class DBPositionSchema final : public DBSchemaDef {
 public:
  DBPositionSchema();
  void create() override;
};

// port_schema: one account's open quantity and value of one symbol on one side.
class DBPortSchema final : public DBSchemaDef {
 public:
  DBPortSchema();
  void create() override;
};

// imp_profile_schema: one import profile (the layout of an import file).
class DBImpProfileSchema final : public DBSchemaDef {
 public:
  DBImpProfileSchema();
  void create() override;
};

// imp_transtype_schema: one action word of an import profile and the action it stands for.
class DBImpTranstypeSchema final : public DBSchemaDef {
 public:
  DBImpTranstypeSchema();
  void create() override;
};

// Table objects. Each constructor sets the table's group and binds its schema.

// sym_table, group 0.
class DBSymTable final : public DBTableBase {
 public:
  DBSymTable();
};

// inactive_sym_table, group 0.
class DBInactiveSymTable final : public DBTableBase {
 public:
  DBInactiveSymTable();
};

// position_table, group 1.
class DBPositionTable final : public DBTableBase {
 public:
  DBPositionTable();
};

// port_table, group 0.
class DBPortTable final : public DBTableBase {
 public:
  DBPortTable();
};

// imp_profile_table, group 0.
class DBImpProfileTable final : public DBTableBase {
 public:
  DBImpProfileTable();
};

// imp_transtype_table, group 0.
class DBImpTranstypeTable final : public DBTableBase {
 public:
  DBImpTranstypeTable();
};

// Registers one schema per table of this family under its schema name; a
// name already registered keeps its first schema.
void RegisterSecuritiesSchemas(DBSchemaMgr& schemas);
// Registers one table object per table of this family under its table name;
// the schemas must be registered with the database first.
void RegisterSecuritiesTables(DBTableMgr& tables);
// The CREATE TABLE statement of each table of this family, by table name, in
// an order in which every table comes after the tables of this family it
// refers to. They refer to master-data tables as well, and position_table to
// trans_table, which must exist first.
const std::vector<std::pair<std::string, std::string>>& SecuritiesCreateStatements();
