#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"

// The master-data tables: users, clients with their addresses and preference
// values, preference keys, lock kinds, currencies, exchanges, brokers, accounts
// and the tables that hang off an account (manager links, 1099 totals, report
// methods, provider types).
//
// A schema may differ from its table: client_schema names the ninth column
// client_crypted_pwd (the table has client_crypted_psw) and carries client_type
// as a flag; client_pref_schema and broker_schema order their columns
// differently from their tables, and a row of values is read in schema order.

// Schemas. Each constructor names the schema and adds its columns in order.

// user_schema: one user of the program.
class DBUserSchema final : public DBSchemaDef {
 public:
  DBUserSchema();
  void create() override;
};

// client_schema: one client, the owner of a set of accounts and preferences.
class DBClientSchema final : public DBSchemaDef {
 public:
  DBClientSchema();
  void create() override;
};

// pref_schema: one preference key with its name and description.
class DBPrefSchema final : public DBSchemaDef {
 public:
  DBPrefSchema();
  void create() override;
};

// client_pref_schema: one client's value of one preference.
class DBClientPrefSchema final : public DBSchemaDef {
 public:
  DBClientPrefSchema();
  void create() override;
};

// lock_schema: one lock kind that a transaction can carry.
class DBLockSchema final : public DBSchemaDef {
 public:
  DBLockSchema();
  void create() override;
};

// cur_schema: one currency.
class DBCurSchema final : public DBSchemaDef {
 public:
  DBCurSchema();
  void create() override;
};

// exch_schema: one exchange with its currency.
class DBExchSchema final : public DBSchemaDef {
 public:
  DBExchSchema();
  void create() override;
};

// broker_schema: one broker with its OFX connection data.
class DBBrokerSchema final : public DBSchemaDef {
 public:
  DBBrokerSchema();
  void create() override;
};

// addr_schema: one address of a client.
class DBAddrSchema final : public DBSchemaDef {
 public:
  DBAddrSchema();
  void create() override;
};

// accts_schema: one brokerage account.
class DBAcctsSchema final : public DBSchemaDef {
 public:
  DBAcctsSchema();
  void create() override;
};

// acct_1099_schema: one account's broker 1099 totals for one security-type group.
class DBAcct1099Schema final : public DBSchemaDef {
 public:
  DBAcct1099Schema();
  void create() override;
};

// acct_rpt_pref_schema: one account's report method for one investor type and security type.
class DBAcctRptPrefSchema final : public DBSchemaDef {
 public:
  DBAcctRptPrefSchema();
  void create() override;
};

// provider_schema: one account's provider type for one security type.
class DBProviderSchema final : public DBSchemaDef {
 public:
  DBProviderSchema();
  void create() override;
};

// Table objects. Each constructor sets the table's group and binds its schema.

// user_table, group 1.
class DBUserTable final : public DBTableBase {
 public:
  DBUserTable();
};

// client_table, group 1.
class DBClientTable final : public DBTableBase {
 public:
  DBClientTable();
};

// pref_table, group 0.
class DBPrefTable final : public DBTableBase {
 public:
  DBPrefTable();
};

// client_pref_table, group 1.
class DBClientPrefTable final : public DBTableBase {
 public:
  DBClientPrefTable();
};

// lock_table, group 1.
class DBLockTable final : public DBTableBase {
 public:
  DBLockTable();
};

// cur_table, group 1.
class DBCurTable final : public DBTableBase {
 public:
  DBCurTable();
};

// exch_table, group 1.
class DBExchTable final : public DBTableBase {
 public:
  DBExchTable();
};

// broker_table, group 1.
class DBBrokerTable final : public DBTableBase {
 public:
  DBBrokerTable();
};

// addr_table, group 1.
class DBAddrTable final : public DBTableBase {
 public:
  DBAddrTable();
};

// accts_table, group 0.
class DBAcctsTable final : public DBTableBase {
 public:
  DBAcctsTable();
};

// accts_mgr_table, group 0. Its schema name names no schema, so every record
// operation reports false without sending a statement.
class DBAcctsMgrTable final : public DBTableBase {
 public:
  DBAcctsMgrTable();
};

// acct_1099_table, group 0.
class DBAcct1099Table final : public DBTableBase {
 public:
  DBAcct1099Table();
};

// acct_rpt_pref_table, group 0.
class DBAcctRptPrefTable final : public DBTableBase {
 public:
  DBAcctRptPrefTable();
};

// provider_table, group 0.
class DBProviderTable final : public DBTableBase {
 public:
  DBProviderTable();
};

// Registers one schema per table of this family under its schema name; a
// name already registered keeps its first schema.
void RegisterMasterDataSchemas(DBSchemaMgr& schemas);
// Registers one table object per table of this family under its table name;
// the schemas must be registered with the database first.
void RegisterMasterDataTables(DBTableMgr& tables);
// The CREATE TABLE statement of each table of this family, by table name, in
// an order in which every table comes after the tables it refers to.
const std::vector<std::pair<std::string, std::string>>& MasterDataCreateStatements();
