/*
 * Describes the tables of trades and of the records that refer to them: fund data, groups with
 * their adjustments, tax families, corporate events, other events and the m2m tables. Each table
 * takes three forms here: a schema listing its columns, a table object bound to that schema, and a
 * CREATE TABLE statement. Schemas must be registered before table objects, because a table object
 * looks its schema up while it is constructed. The statements are meant to run in their listed
 * order, after accts_table, sym_table and lock_table exist. A change to a column usually touches
 * both its schema and its statement.
 */
#include "ledgerbase/SchemaTrades.h"

#include <initializer_list>

#include "ledgerbase/Database.h"

namespace {

// The table objects are built while the Database instance fills its
// registries, so the schema is taken from that instance directly instead of
// through Instance(), which is still busy building it.
const DBSchemaDef* RegisteredSchema(const std::string& name) {
  // m_this has to be set before the registries are filled; if it were still null at that point,
  // the next line would enter Instance() a second time. Outside that phase a null m_this just
  // means that Instance() supplies the database. A database without a schema manager gives a null
  // schema.
  Database* db = Database::m_this;
  if (!db) db = Database::Instance();
  DBSchemaMgr* schemas = db->GetSchemaMgr();
  return schemas ? schemas->get(name) : nullptr;
}

// "create table NAME (part, part, ...) ENGINE=InnoDB".
std::string CreateTable(const char* name, std::initializer_list<const char*> parts) {
  std::string sql = "create table ";
  sql += name;
  sql += " (";
  // The flag puts the separator between parts only, since MySQL rejects a comma before the closing
  // bracket: the parts "a INT" and "b INT" give "(a INT, b INT)". Parts are copied as they stand,
  // so each must be one complete column, key, index or foreign key clause without a comma at its
  // end.
  bool first = true;
  for (const char* part : parts) {
    if (!first) sql += ", ";
    first = false;
    sql += part;
  }
  // The engine is named because the tables depend on their foreign keys: InnoDB enforces them and
  // carries out the cascades, while an engine such as MyISAM accepts the clauses and ignores them.
  sql += ") ENGINE=InnoDB";
  return sql;
}

// A macro rather than a constant, because adjacent string literals are joined at compile time: the
// clause and this ending become one literal, and so one element of the list given to CreateTable.
// A constant could not be joined that way, and a comma before it would make it a separate, invalid
// part.
#define ON_DELETE_UPDATE_CASCADE " ON DELETE CASCADE ON UPDATE CASCADE"

}  // namespace

// ---------------------------------------------------------------- schemas

DBTransSchema::DBTransSchema() : DBSchemaDef("trans_schema") { create(); }

void DBTransSchema::create() {
  // These columns run in the same order as those of trans_table up to trans_change_date. The table
  // has three more, trans_made_by, trans_restored_from and trans_restored_home, which are left out
  // here; the table object names them in m_carried instead.
  add("trans_id", eInteger, 8, ePrimaryKey, "", "");
  add("trans_action", eEnumeration, 4, eNoKey, "", "TransAction");
  add("trans_pos", eEnumeration, 4, eNoKey, "", "TransPos");
  add("trans_type", eEnumeration, 4, eNoKey, "", "TransType");
  // Quantity and total are signed in the table, as are the two adjustments and trans_fx. Unit
  // price, commission, both fees and the tax are BIGINT UNSIGNED, so a negative value does not fit
  // there; a reversal has to show its sign in the quantity or the total.
  add("trans_qty", eDecimal, 8, eNoKey, "", "");
  add("trans_unitprice", eAmount, 8, eNoKey, "", "");
  add("trans_commission", eAmount, 8, eNoKey, "", "");
  add("trans_dttrade", eDateTime, 8, eNoKey, "", "");
  add("trans_dtsettle", eDateTime, 8, eNoKey, "", "");
  add("trans_dtjrnl", eDateTime, 8, eNoKey, "", "");
  add("trans_sec_fee", eAmount, 8, eNoKey, "", "");
  add("trans_misc_fee", eAmount, 8, eNoKey, "", "");
  add("trans_fed_tax", eAmount, 8, eNoKey, "", "");
  add("trans_total", eAmount, 8, eNoKey, "", "");
  add("trans_note_user", eText, 250, eNoKey, "", "");
  limitText("trans_note_user", 250, eCutTooLong);
  // The broker's id of the trade (an OFX FITID of up to 255 characters, and
  // the ":INC" that marks the income of a reinvestment). It is what a replay
  // is found by, so it is never cut: a longer id is refused.
  add("trans_note_id", eText, kTransNoteIdChars, eNoKey, "", "");
  // The table's column is VARCHAR(1554): 255 characters of FITID and the 4 of ":INC" make 259, at
  // six bytes each 1,554. Raising the constant therefore means widening the column too. The index
  // on this column covers only the first 40 characters, so ids that agree in those are told apart
  // by reading the rows, and a search by id stays exact but gets slower when many ids share a long
  // prefix.
  limitText("trans_note_id", kTransNoteIdChars, eRefuseTooLong);
  add("trans_recon", eEnumeration, 4, eNoKey, "", "ReconStatus");
  add("trans_baseadj", eAmount, 8, eNoKey, "", "");
  add("acct_id", eInteger, 4, eNoKey, "", "");
  // The lock may be null, which the foreign key lets pass. When it is set, the cascade runs from
  // the lock to the trade: deleting a row of lock_table deletes every trade that carries that
  // lock_id. To drop a lock kind and keep its trades, clear their lock_id first. The column is
  // TINYINT UNSIGNED, so lock ids end at 255; undo_id has the same range but no foreign key.
  add("lock_id", eInteger, 4, eNoKey, "", "");
  add("undo_id", eInteger, 4, eNoKey, "", "");
  // The security must be in sym_table before a trade can name it. Renaming it there renames it in
  // its trades through the cascade, and deleting it deletes them, along with the groups and events
  // that hang on those trades.
  add("sym_name", eText, 30, eNoKey, "", "");
  limitText("sym_name", 30, eRefuseTooLong);
  // Read back as its number: no enumeration of this name is registered.
  add("trans_dup", eInteger, 4, eNoKey, "", "TransDuplicate");
  // Indexed for lookups but without a foreign key, so the server neither checks this number nor
  // changes it when rows are deleted or renumbered. Code that does either must look after the
  // references itself.
  add("trans_ref_id", eInteger, 8, eNoKey, "", "");
  add("trans_trade_num", eInteger, 8, eNoKey, "", "");
  // The column is TINYINT UNSIGNED, so lot numbers above 255 do not fit, whatever the size given
  // here.
  add("trans_lot_num", eInteger, 4, eNoKey, "", "");
  add("trans_jrnl_in", eFlag, 1, eNoKey, "", "");
  add("trans_exassadj", eAmount, 8, eNoKey, "", "");
  add("trans_fx", eAmount, 8, eNoKey, "", "");
  add("trans_change_date", eDateTime, 8, eNoKey, "", "");
}

DBMutualFundSchema::DBMutualFundSchema() : DBSchemaDef("mutual_fund_schema") { create(); }

void DBMutualFundSchema::create() {
  // The key is the trade's own id, not a counted one: a trade has at most one row here, the trade
  // must be stored first, and the row goes when the trade is deleted.
  add("trans_id", eInteger, 8, ePrimaryKey, "", "");
  add("fund_div_pay_type", eEnumeration, 4, eNoKey, "", "DivPayType");
  add("fund_div_tax", eFlag, 1, eNoKey, "", "");
  add("fund_div_tax_over", eFlag, 1, eNoKey, "", "");
  add("fund_donor_adj", eDecimal2, 8, eNoKey, "", "");
  add("fund_fair_mark_val", eDecimal2, 8, eNoKey, "", "");
  add("fund_gift_tax_paid", eDecimal2, 8, eNoKey, "", "");
}

DBGrpSchema::DBGrpSchema() : DBSchemaDef("grp_schema") { create(); }

void DBGrpSchema::create() {
  // The columns stand in a different order from those of grp_table, where grp_qty follows the id
  // and trans_id_open comes before trans_id_close. Values must therefore be matched to columns by
  // name or taken in this order, not in the table's. The size 4 given here and to the two trade
  // ids does not bound them: all three are BIGINT in the table.
  add("grp_id", eInteger, 4, ePrimaryKey, "", "");
  add("grp_st_gl", eAmount, 10, eNoKey, "", "");
  add("grp_lt_gl", eAmount, 10, eNoKey, "", "");
  add("grp_vlt_gl", eAmount, 10, eNoKey, "", "");
  add("grp_qty", eDecimal, 10, eNoKey, "", "");
  add("grp_open_qty", eDecimal, 10, eNoKey, "", "");
  // Null while the group has no closing trade, whereas trans_id_open is required. Both are
  // cascading foreign keys, so deleting the closing trade does not reopen the group; it removes
  // the whole row, and with it the ws_adj_table and cb_adj_table rows of that group.
  add("trans_id_close", eInteger, 4, eNoKey, "", "");
  add("trans_id_open", eInteger, 4, eNoKey, "", "");
  add("grp_type", eInteger, 4, eNoKey, "", "");
  add("grp_locked", eFlag, 1, eNoKey, "", "");
}

DBWsAdjSchema::DBWsAdjSchema() : DBSchemaDef("ws_adj_schema") { create(); }

void DBWsAdjSchema::create() {
  // Number and group form the key together, so the same ws_id can occur under many groups but once
  // in each. The server does not count it up: whoever inserts the row picks the number, which must
  // fit SMALLINT UNSIGNED, at most 65,535. The group must exist first.
  add("ws_id", eInteger, 8, ePrimaryKey, "", "");
  add("grp_id", eInteger, 8, ePrimaryKey, "", "");
  add("ws_qty", eDecimal, 10, eNoKey, "", "");
  add("ws_amt", eAmount, 10, eNoKey, "", "");
  add("ws_date", eDateTime, 8, eNoKey, "", "");
}

DBCbAdjSchema::DBCbAdjSchema() : DBSchemaDef("cb_adj_schema") { create(); }

void DBCbAdjSchema::create() {
  // Keyed like ws_adj_schema, by a number chosen by the inserting code and the group it belongs
  // to, with the same upper bound of 65,535. The table requires all of these columns, so a row
  // needs its cost as well as its quantity, amount and date.
  add("cb_id", eInteger, 8, ePrimaryKey, "", "");
  add("grp_id", eInteger, 8, ePrimaryKey, "", "");
  add("cb_qty", eDecimal, 10, eNoKey, "", "");
  add("cb_amt", eAmount, 10, eNoKey, "", "");
  add("cb_cost", eAmount, 10, eNoKey, "", "");
  add("cb_date", eDateTime, 8, eNoKey, "", "");
}

DBTaxFamilySchema::DBTaxFamilySchema() : DBSchemaDef("tax_family_schema") { create(); }

void DBTaxFamilySchema::create() {
  // Counted up by the server, so the id is known only after the insert. A family is therefore
  // stored before the corporate events that are to carry its id. Deleting the family deletes those
  // events.
  add("tax_family_id", eInteger, 8, ePrimaryKey, "", "");
  add("tf_entry_num", eInteger, 4, eNoKey, "", "");
  add("corp_action_date", eDateTime, 8, eNoKey, "", "");
  add("sym_name", eText, 30, eNoKey, "", "");
  limitText("sym_name", 30, eRefuseTooLong);
}

DBCorpEventSchema::DBCorpEventSchema() : DBSchemaDef("corp_event_schema") { create(); }

void DBCorpEventSchema::create() {
  add("event_id", eInteger, 8, ePrimaryKey, "", "");
  add("event_type", eEnumeration, 4, eNoKey, "", "CorpEventType");
  add("event_multiple", eDecimal, 10, eNoKey, "", "");
  add("event_divisor", eDecimal, 10, eNoKey, "", "");
  add("event_price", eAmount, 10, eNoKey, "", "");
  add("event_rem_price", eAmount, 10, eNoKey, "", "");
  add("event_date", eDateTime, 8, eNoKey, "", "");
  add("event_desc", eText, 50, eNoKey, "", "");
  // The description is not looked up by, so a longer one is shortened instead of refused: of 60
  // characters the first 50 are kept. They fit VARCHAR(300) even if each takes six bytes.
  limitText("event_desc", 50, eCutTooLong);
  add("sym_name", eText, 30, eNoKey, "", "");
  limitText("sym_name", 30, eRefuseTooLong);
  add("sym_name_to", eText, 30, eNoKey, "", "");
  limitText("sym_name_to", 30, eRefuseTooLong);
  // Unlike sym_name and sym_name_to, this symbol has neither a foreign key nor an index in the
  // table. Renaming or deleting the security in sym_table leaves the text here as it was, while
  // the other two follow the change.
  add("sym_name_root", eText, 30, eNoKey, "", "");
  limitText("sym_name_root", 30, eRefuseTooLong);
  add("ca_start_date", eDateTime, 8, eNoKey, "", "");
  add("ca_end_date", eDateTime, 8, eNoKey, "", "");
  add("old_basis", eDecimal2, 8, eNoKey, "", "");
  add("new_basis", eDecimal2, 8, eNoKey, "", "");
  add("ca_range", eInteger, 8, eNoKey, "", "");
  add("ca_branch", eInteger, 8, eNoKey, "", "");
  add("frac_mgmt_type", eEnumeration, 4, eNoKey, "", "FractMgmtType");
  // May be null for an event that belongs to no family; a value must name an existing row of
  // tax_family_table.
  add("tax_family_id", eInteger, 8, eNoKey, "", "");
  add("ca_seq_num", eInteger, 4, eNoKey, "", "");
  add("ca_num", eInteger, 4, eNoKey, "", "");
  add("ca_change_date", eDateTime, 8, eNoKey, "", "");
  add("ca_applied", eFlag, 1, eNoKey, "", "");
  add("ca_applied_date", eDateTime, 8, eNoKey, "", "");
  add("ca_record_date", eDateTime, 8, eNoKey, "", "");
}

DBCaTransSchema::DBCaTransSchema() : DBSchemaDef("ca_trans_schema") { create(); }

void DBCaTransSchema::create() {
  add("event_id", eInteger, 8, ePrimaryKey, "", "");
  add("open_trans_id", eInteger, 8, ePrimaryKey, "", "");
  add("close_trans_id", eInteger, 8, eNoKey, "", "");
  // May be null, but once set it ties the row to that trade: deleting the original trade removes
  // the row, just as deleting the corporate event or the closing trade does.
  add("orig_trans_id", eInteger, 8, eNoKey, "", "");
}

DBEventSchema::DBEventSchema() : DBSchemaDef("event_schema") { create(); }

void DBEventSchema::create() {
  add("event_id", eInteger, 8, ePrimaryKey, "", "");
  add("event_type", eEnumeration, 4, eNoKey, "", "EventType");
  add("event_date", eDateTime, 8, eNoKey, "", "");
  add("event_qty", eDecimal2, 8, eNoKey, "", "");
  // Required, while gen_trans_id may be null. Both are cascading foreign keys, so deleting either
  // trade removes the event. The table also has gen_made, which says whether the program generated
  // that second trade; it has no column in this schema, so code that needs it must name it in its
  // own statement.
  add("trans_id", eInteger, 8, eNoKey, "", "");
  add("gen_trans_id", eInteger, 8, eNoKey, "", "");
}

DBM2MEventSchema::DBM2MEventSchema() : DBSchemaDef("m2m_event_schema") { create(); }

void DBM2MEventSchema::create() {
  // An event covers one account on one date, and both are required. The id is INTEGER UNSIGNED
  // here, not BIGINT as in the other event tables, and m2m_trans_table must keep the same type,
  // since InnoDB requires integer foreign key columns to match in size and sign.
  add("event_id", eInteger, 8, ePrimaryKey, "", "");
  add("event_date", eDateTime, 8, eNoKey, "", "");
  add("acct_id", eInteger, 4, eNoKey, "", "");
}

DBM2MTransSchema::DBM2MTransSchema() : DBSchemaDef("m2m_trans_schema") { create(); }

void DBM2MTransSchema::create() {
  // Event and opening trade form the key together, so a trade can be opened once per event but may
  // appear in several events. The closing trade is required as well, so both trades must be stored
  // before this row.
  add("event_id", eInteger, 8, ePrimaryKey, "", "");
  add("open_trans_id", eInteger, 8, ePrimaryKey, "", "");
  add("close_trans_id", eInteger, 8, eNoKey, "", "");
}

// ---------------------------------------------------------- table objects

DBTransTable::DBTransTable() : DBTableBase("trans_table") {
  m_group = 0;
  // The pointer is fetched once, as the object is built, and the text must match the name given in
  // the DBTransSchema constructor. The other table objects of this file bind their schemas the
  // same way, so a schema registered after them is not picked up here.
  m_schema = RegisteredSchema("trans_schema");
  // The action that made a lot and the archive trade a restore brought back
  // (see AddLaterIndexes) travel with the trade through a backup, whose
  // trades keep their ids; so does the identity of the database whose
  // numbering that archive trade's id is in (none: this one's).
  m_carried = {"trans_made_by", "trans_restored_from", "trans_restored_home"};
  // A second mark on a column that is already in m_carried: it is the one of the three that holds
  // text, VARCHAR(64), while the other two are BIGINT UNSIGNED. A new carried column of text
  // belongs in both lists, a numeric one in the first only.
  m_carriedText = {"trans_restored_home"};
}

DBMutualFundTable::DBMutualFundTable() : DBTableBase("mutual_fund_table") {
  m_group = 1;
  m_schema = RegisteredSchema("mutual_fund_schema");
}

DBGrpTable::DBGrpTable() : DBTableBase("grp_table") {
  m_group = 0;
  m_schema = RegisteredSchema("grp_schema");
}

DBWsAdjTable::DBWsAdjTable() : DBTableBase("ws_adj_table") {
  m_group = 1;
  m_schema = RegisteredSchema("ws_adj_schema");
}

DBCbAdjTable::DBCbAdjTable() : DBTableBase("cb_adj_table") {
  m_group = 1;
  m_schema = RegisteredSchema("cb_adj_schema");
}

DBTaxFamilyTable::DBTaxFamilyTable() : DBTableBase("tax_family_table") {
  m_group = 1;
  m_schema = RegisteredSchema("tax_family_schema");
}

DBCorpEventTable::DBCorpEventTable() : DBTableBase("corp_event_table") {
  m_group = 1;
  m_schema = RegisteredSchema("corp_event_schema");
}

DBCaTransTable::DBCaTransTable() : DBTableBase("ca_trans_table") {
  m_group = 0;
  m_schema = RegisteredSchema("ca_trans_schema");
}

DBEventTable::DBEventTable() : DBTableBase("event_table") {
  m_group = 1;
  m_schema = RegisteredSchema("event_schema");
}

DBM2MEventTable::DBM2MEventTable() : DBTableBase("m2m_event_table") {
  m_group = 0;
  m_schema = RegisteredSchema("m2m_event_schema");
}

DBM2MTransTable::DBM2MTransTable() : DBTableBase("m2m_trans_table") {
  m_group = 0;
  m_schema = RegisteredSchema("m2m_trans_schema");
}

// ------------------------------------------------------------ registration

void RegisterTradeSchemas(DBSchemaMgr& schemas) {
  // These must all be registered before RegisterTradeTables runs, since each table constructor
  // there asks for its schema by name. The order among the schemas themselves does not matter to
  // that lookup.
  schemas.add(new DBTransSchema, false);
  schemas.add(new DBMutualFundSchema, false);
  schemas.add(new DBGrpSchema, false);
  schemas.add(new DBWsAdjSchema, false);
  schemas.add(new DBCbAdjSchema, false);
  schemas.add(new DBTaxFamilySchema, false);
  schemas.add(new DBCorpEventSchema, false);
  schemas.add(new DBCaTransSchema, false);
  schemas.add(new DBEventSchema, false);
  schemas.add(new DBM2MEventSchema, false);
  schemas.add(new DBM2MTransSchema, false);
}

void RegisterTradeTables(DBTableMgr& tables) {
  // Each constructor runs, and looks its schema up, before add() is called. A new table needs an
  // entry here, one in RegisterTradeSchemas and one in TradeCreateStatements, with the same table
  // name in the object and the statement.
  tables.add(new DBTransTable, false);
  tables.add(new DBMutualFundTable, false);
  tables.add(new DBGrpTable, false);
  tables.add(new DBWsAdjTable, false);
  tables.add(new DBCbAdjTable, false);
  tables.add(new DBTaxFamilyTable, false);
  tables.add(new DBCorpEventTable, false);
  tables.add(new DBCaTransTable, false);
  tables.add(new DBEventTable, false);
  tables.add(new DBM2MEventTable, false);
  tables.add(new DBM2MTransTable, false);
}

// ------------------------------------------------------ CREATE statements
//
// Ids that count up for the life of the data (groups, corporate actions,
// events, tax families), the references to them, and scaled amounts and rates
// are 64-bit, so real values fit; their text in dumps is the same. Notes,
// descriptions and symbol names hold six bytes per character of their limit
// in the schema, so a text within the limit is never cut by the server;
// symbol names, keys of the large tables, are stored in variable width.

const std::vector<std::pair<std::string, std::string>>& TradeCreateStatements() {
  // Each table comes after those its foreign keys name, as InnoDB normally refuses a reference to
  // a missing table: trans_table before grp_table, grp_table before the two adjustment tables,
  // tax_family_table before corp_event_table, and that before ca_trans_table. The families
  // interlock as well: trans_table needs sym_table, while position_table, from the securities
  // statements, needs trans_table. So neither list can simply be run whole before the other.
  static const std::vector<std::pair<std::string, std::string>> statements = {
      {"trans_table",
       CreateTable("trans_table", {"trans_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT",
                                   "trans_action TINYINT UNSIGNED NOT NULL",
                                   "trans_pos TINYINT UNSIGNED NOT NULL",
                                   "trans_type TINYINT UNSIGNED NOT NULL",
                                   "trans_qty BIGINT NOT NULL",
                                   "trans_unitprice BIGINT UNSIGNED NOT NULL",
                                   "trans_commission BIGINT UNSIGNED",
                                   "trans_dttrade DATETIME NOT NULL",
                                   "trans_dtsettle DATETIME",
                                   "trans_dtjrnl DATETIME",
                                   "trans_sec_fee BIGINT UNSIGNED",
                                   "trans_misc_fee BIGINT UNSIGNED",
                                   "trans_fed_tax BIGINT UNSIGNED",
                                   "trans_total BIGINT NOT NULL",
                                   "trans_note_user VARCHAR(1500)",
                                   "trans_note_id VARCHAR(1554)",
                                   "trans_recon TINYINT UNSIGNED DEFAULT 0",
                                   "trans_baseadj BIGINT DEFAULT 0",
                                   "acct_id INTEGER UNSIGNED NOT NULL",
                                   "lock_id TINYINT UNSIGNED",
                                   "undo_id TINYINT UNSIGNED",
                                   "sym_name VARCHAR(180) NOT NULL",
                                   "trans_dup TINYINT UNSIGNED DEFAULT 0",
                                   "trans_ref_id BIGINT UNSIGNED",
                                   "trans_trade_num BIGINT UNSIGNED",
                                   "trans_lot_num TINYINT UNSIGNED",
                                   "trans_jrnl_in TINYINT DEFAULT 0",
                                   "trans_exassadj BIGINT DEFAULT 0",
                                   "trans_fx BIGINT DEFAULT 1000000",
                                   "trans_change_date DATETIME",
                                   "trans_made_by BIGINT UNSIGNED",
                                   "trans_restored_from BIGINT UNSIGNED",
                                   "trans_restored_home VARCHAR(64)",
                                   "PRIMARY KEY (trans_id)",
                                   "INDEX trans_index1 (acct_id)",
                                   "INDEX trans_index2 (sym_name)",
                                   "INDEX trans_index3 (lock_id)",
                                   "INDEX trans_index4 (trans_ref_id)",
                                   "INDEX trans_index5 (trans_note_id(40))",
                                   "INDEX trans_index6 (trans_made_by)",
                                   "FOREIGN KEY (acct_id) REFERENCES accts_table (acct_id)" ON_DELETE_UPDATE_CASCADE,
                                   "FOREIGN KEY (sym_name) REFERENCES sym_table (sym_name)" ON_DELETE_UPDATE_CASCADE,
                                   "FOREIGN KEY (lock_id) REFERENCES lock_table (lock_id)" ON_DELETE_UPDATE_CASCADE})},
      {"mutual_fund_table",
       CreateTable(
           "mutual_fund_table",
           {"trans_id BIGINT UNSIGNED NOT NULL", "fund_div_pay_type TINYINT UNSIGNED", "fund_div_tax TINYINT",
            "fund_div_tax_over TINYINT", "fund_donor_adj BIGINT", "fund_fair_mark_val BIGINT",
            "fund_gift_tax_paid BIGINT", "PRIMARY KEY (trans_id)", "INDEX fund_index1 (trans_id)",
            "FOREIGN KEY (trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE})},
      {"grp_table",
       CreateTable(
           "grp_table",
           {"grp_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT", "grp_qty BIGINT NOT NULL",
            "grp_st_gl BIGINT NOT NULL", "grp_lt_gl BIGINT NOT NULL", "grp_vlt_gl BIGINT NOT NULL",
            "grp_type TINYINT UNSIGNED NOT NULL", "trans_id_open BIGINT UNSIGNED NOT NULL",
            "trans_id_close BIGINT UNSIGNED", "grp_open_qty BIGINT DEFAULT 0", "grp_locked TINYINT DEFAULT 0",
            "PRIMARY KEY (grp_id)", "INDEX grp_index1 (trans_id_open)", "INDEX grp_index2 (trans_id_close)",
            "FOREIGN KEY (trans_id_open) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE,
            "FOREIGN KEY (trans_id_close) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE})},
      {"ws_adj_table",
       CreateTable(
           "ws_adj_table",
           {"ws_id SMALLINT UNSIGNED NOT NULL", "grp_id BIGINT UNSIGNED NOT NULL", "ws_qty BIGINT NOT NULL",
            "ws_amt BIGINT NOT NULL", "ws_date DATETIME NOT NULL", "PRIMARY KEY (ws_id, grp_id)",
            "INDEX ws_index1 (grp_id)", "FOREIGN KEY (grp_id) REFERENCES grp_table (grp_id)" ON_DELETE_UPDATE_CASCADE})},
      {"cb_adj_table",
       CreateTable("cb_adj_table",
                   {"cb_id SMALLINT UNSIGNED NOT NULL", "grp_id BIGINT UNSIGNED NOT NULL",
                    "cb_qty BIGINT NOT NULL", "cb_amt BIGINT NOT NULL", "cb_cost BIGINT NOT NULL",
                    "cb_date DATETIME NOT NULL", "PRIMARY KEY (cb_id, grp_id)", "INDEX cb_index1 (grp_id)",
                    "FOREIGN KEY (grp_id) REFERENCES grp_table (grp_id)" ON_DELETE_UPDATE_CASCADE})},
      {"tax_family_table",
       CreateTable("tax_family_table", {"tax_family_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT",
                                        "tf_entry_num TINYINT UNSIGNED NOT NULL",
                                        "corp_action_date DATETIME NOT NULL", "sym_name VARCHAR(180) NOT NULL",
                                        "PRIMARY KEY (tax_family_id)", "INDEX tax_family_index1 (sym_name)",
                                        "FOREIGN KEY (sym_name) REFERENCES sym_table (sym_name)" ON_DELETE_UPDATE_CASCADE})},
      {"corp_event_table",
       CreateTable("corp_event_table",
                   {"event_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT",
                    "event_type TINYINT UNSIGNED",
                    "event_multiple BIGINT UNSIGNED NOT NULL",
                    "event_divisor BIGINT UNSIGNED NOT NULL",
                    "event_price BIGINT UNSIGNED",
                    "event_rem_price BIGINT UNSIGNED",
                    "event_date DATETIME NOT NULL",
                    "event_desc VARCHAR(300)",
                    "sym_name VARCHAR(180) NOT NULL",
                    "sym_name_to VARCHAR(180)",
                    "sym_name_root VARCHAR(180)",
                    "ca_start_date DATETIME",
                    "ca_end_date DATETIME",
                    "old_basis BIGINT UNSIGNED",
                    "new_basis BIGINT UNSIGNED",
                    "ca_range INTEGER",
                    "ca_branch INTEGER",
                    "frac_mgmt_type TINYINT UNSIGNED",
                    "tax_family_id BIGINT UNSIGNED",
                    "ca_seq_num SMALLINT UNSIGNED",
                    "ca_num SMALLINT UNSIGNED",
                    "ca_change_date DATETIME",
                    "ca_applied TINYINT UNSIGNED",
                    "ca_applied_date DATETIME",
                    "ca_record_date DATETIME NOT NULL",
                    "PRIMARY KEY (event_id)",
                    "INDEX corp_event_index1 (sym_name)",
                    "INDEX corp_event_index2 (sym_name_to)",
                    "FOREIGN KEY (sym_name) REFERENCES sym_table (sym_name)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (sym_name_to) REFERENCES sym_table (sym_name)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (tax_family_id) REFERENCES tax_family_table (tax_family_id)" ON_DELETE_UPDATE_CASCADE})},
      {"ca_trans_table",
       CreateTable("ca_trans_table",
                   {"event_id BIGINT UNSIGNED NOT NULL", "close_trans_id BIGINT UNSIGNED NOT NULL",
                    "open_trans_id BIGINT UNSIGNED", "orig_trans_id BIGINT UNSIGNED",
                    "PRIMARY KEY (event_id, close_trans_id)", "INDEX ca_trans_index1 (event_id)",
                    "INDEX ca_trans_index2 (close_trans_id)", "INDEX ca_trans_index3 (open_trans_id)",
                    "INDEX ca_trans_index4 (orig_trans_id)",
                    "FOREIGN KEY (event_id) REFERENCES corp_event_table (event_id)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (close_trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (open_trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (orig_trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE})},
      {"event_table",
       CreateTable("event_table", {"event_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT",
                                   "event_type TINYINT UNSIGNED NOT NULL", "event_date DATETIME NOT NULL",
                                   "event_qty BIGINT NOT NULL", "trans_id BIGINT UNSIGNED NOT NULL",
                                   "gen_trans_id BIGINT UNSIGNED",
                                   // 1: the program generated gen_trans_id for the event (an
                                   // exercise's or assignment's stock trade, a cover event's
                                   // covering lot); 0: the user chose it; NULL: not recorded
                                   // (older events).
                                   "gen_made TINYINT UNSIGNED", "PRIMARY KEY (event_id)",
                                   "INDEX event_index1 (trans_id)", "INDEX event_index2 (gen_trans_id)",
                                   "FOREIGN KEY (trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE,
                                   "FOREIGN KEY (gen_trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE})},
      {"m2m_event_table",
       CreateTable("m2m_event_table", {"event_id INTEGER UNSIGNED NOT NULL AUTO_INCREMENT",
                                       "event_date DATETIME NOT NULL", "acct_id INTEGER UNSIGNED NOT NULL",
                                       "PRIMARY KEY (event_id)", "INDEX m2m_event_index1 (acct_id)",
                                       "FOREIGN KEY (acct_id) REFERENCES accts_table (acct_id)" ON_DELETE_UPDATE_CASCADE})},
      {"m2m_trans_table",
       CreateTable("m2m_trans_table",
                   {"event_id INTEGER UNSIGNED NOT NULL", "open_trans_id BIGINT UNSIGNED NOT NULL",
                    "close_trans_id BIGINT UNSIGNED NOT NULL", "PRIMARY KEY (event_id, open_trans_id)",
                    "INDEX m2m_trans_index1 (event_id)", "INDEX m2m_trans_index2 (open_trans_id)",
                    "INDEX m2m_trans_index3 (close_trans_id)",
                    "FOREIGN KEY (event_id) REFERENCES m2m_event_table (event_id)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (open_trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE,
                    "FOREIGN KEY (close_trans_id) REFERENCES trans_table (trans_id)" ON_DELETE_UPDATE_CASCADE})},
  };
  // The list is built on the first call and kept until the program ends, so the reference stays
  // valid and later calls cost nothing. Callers look a statement up by table name or run them from
  // first to last; sorting a copy by name would break the order the foreign keys need.
  return statements;
}
#undef ON_DELETE_UPDATE_CASCADE
