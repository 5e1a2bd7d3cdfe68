#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"

// The trade, group and event tables: transactions with their mutual-fund
// details, matched groups with their wash-sale and cost-basis adjustments,
// corporate actions with their tax families and touched transactions, option
// and journal events, and mark-to-market events with the trades they cover.
//
// Each table has a schema (how a record of it travels as display text) and a
// table object (its statements, dump and load). The schema's column order is
// the order in which a row of values is read; it differs from the table's own
// column order for grp_table and ca_trans_table.

// The most characters (counted as typed) of trans_note_id, the broker's id of
// a trade: an OFX FITID of up to 255 characters followed by the ":INC" that
// marks the income booked with a reinvestment.
inline constexpr int kTransNoteIdChars = 259;

// Schemas: each constructor adds the columns in schema order.
class DBTransSchema final : public DBSchemaDef {
 public:
  DBTransSchema();
  void create() override;
};

class DBMutualFundSchema final : public DBSchemaDef {
 public:
  DBMutualFundSchema();
  void create() override;
};

class DBGrpSchema final : public DBSchemaDef {
 public:
  DBGrpSchema();
  void create() override;
};

class DBWsAdjSchema final : public DBSchemaDef {
 public:
  DBWsAdjSchema();
  void create() override;
};

class DBCbAdjSchema final : public DBSchemaDef {
 public:
  DBCbAdjSchema();
  void create() override;
};

class DBTaxFamilySchema final : public DBSchemaDef {
 public:
  DBTaxFamilySchema();
  void create() override;
};

class DBCorpEventSchema final : public DBSchemaDef {
 public:
  DBCorpEventSchema();
  void create() override;
};

class DBCaTransSchema final : public DBSchemaDef {
 public:
  DBCaTransSchema();
  void create() override;
};

class DBEventSchema final : public DBSchemaDef {
 public:
  DBEventSchema();
  void create() override;
};

class DBM2MEventSchema final : public DBSchemaDef {
 public:
  DBM2MEventSchema();
  void create() override;
};

class DBM2MTransSchema final : public DBSchemaDef {
 public:
  DBM2MTransSchema();
  void create() override;
};

// Table objects: each binds its schema by name and belongs to its clear group.
class DBTransTable final : public DBTableBase {
 public:
  DBTransTable();
};

class DBMutualFundTable final : public DBTableBase {
 public:
  DBMutualFundTable();
};

class DBGrpTable final : public DBTableBase {
 public:
  DBGrpTable();
};

class DBWsAdjTable final : public DBTableBase {
 public:
  DBWsAdjTable();
};

class DBCbAdjTable final : public DBTableBase {
 public:
  DBCbAdjTable();
};

class DBTaxFamilyTable final : public DBTableBase {
 public:
  DBTaxFamilyTable();
};

class DBCorpEventTable final : public DBTableBase {
 public:
  DBCorpEventTable();
};

class DBCaTransTable final : public DBTableBase {
 public:
  DBCaTransTable();
};

class DBEventTable final : public DBTableBase {
 public:
  DBEventTable();
};

class DBM2MEventTable final : public DBTableBase {
 public:
  DBM2MEventTable();
};

class DBM2MTransTable final : public DBTableBase {
 public:
  DBM2MTransTable();
};

// Registers the eleven schemas (replace off).
void RegisterTradeSchemas(DBSchemaMgr& schemas);
// Registers the eleven table objects (replace off); the schemas come first.
void RegisterTradeTables(DBTableMgr& tables);
// Table name and CREATE TABLE text of each of the eleven tables, in the order
// in which the database is built.
const std::vector<std::pair<std::string, std::string>>& TradeCreateStatements();
