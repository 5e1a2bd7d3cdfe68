/*
 * Builds the column lists and table objects for securities, tracked positions, broker positions
 * and import profiles, and hands them to the database's registries. A schema fills itself while it
 * is constructed, and a later create() leaves a filled list alone. A table object holds no columns
 * of its own: it names its schema, which is why the schemas are registered before the tables. The
 * same columns appear once more in the CREATE TABLE statements, so a change to a column has to be
 * made in both places.
 */
#include "ledgerbase/SchemaSecurities.h"

// Texts that users and files supply carry their limit in characters: a name
// that rows are looked up by (a symbol, an import profile, a word of an import
// file) refuses a longer text, any other text is cut to it on a whole
// character. The sizes given to add() stay as the dumps show them.

namespace {

// The columns of sym_schema, which inactive_sym_schema shares.
void AddSecurityColumns(DBSchemaDef& schema) {
  schema.add("sym_name", eText, 30, ePrimaryKey);
  // A symbol of 31 characters is refused, not cut: its first 30 could be the key of another
  // security, and the trades and positions stored under the cut name would then belong to the
  // wrong one.
  schema.limitText("sym_name", 30, eRefuseTooLong);
  schema.add("sym_research", eText, 30, eNoKey);
  schema.limitText("sym_research", 30, eCutTooLong);
  schema.add("sym_cusid", eText, 10, eNoKey);
  schema.limitText("sym_cusid", 10, eCutTooLong);
  schema.add("sym_type", eEnumeration, 4, eNoKey, "", "SecurityType");
  schema.add("sym_exp_date", eDateTime, 8, eNoKey);
  schema.add("sym_strike", eAmount, 8, eNoKey);
  schema.add("sym_cont_size", eDecimal, 8, eNoKey);
  schema.add("sym_under", eText, 30, eNoKey);
  schema.limitText("sym_under", 30, eRefuseTooLong);
  schema.add("sym_cur_price", eAmount, 8, eNoKey);
  schema.add("sym_high_52", eAmount, 8, eNoKey);
  schema.add("sym_low_52", eAmount, 8, eNoKey);
  schema.add("sym_fee", eAmount, 8, eNoKey);
  schema.add("sym_desc", eText, 50, eNoKey);
  // The limit is 100 although add() is given 50. The table's VARCHAR(600) column is sized from the
  // limit, six bytes for each of the 100 characters.
  schema.limitText("sym_desc", 100, eCutTooLong);
  schema.add("sym_leap", eFlag, 1, eNoKey);
  schema.add("sym_token", eText, 10, eNoKey);
  schema.limitText("sym_token", 10, eCutTooLong);
  schema.add("sym_lot_size", eDecimal, 8, eNoKey);
  schema.add("sym_multiplier", eDecimal, 8, eNoKey);
  schema.add("sym_contract", eDecimal, 8, eNoKey);
  schema.add("sym_verified", eFlag, 1, eNoKey);
  schema.add("cur_name", eText, 4, eNoKey);
  schema.limitText("cur_name", 4, eRefuseTooLong);
  schema.add("exch_name", eText, 10, eNoKey);
  schema.limitText("exch_name", 10, eRefuseTooLong);
  schema.add("sym_cur_conv_rate", eDecimal, 10, eNoKey);
  schema.add("sym_source", eText, 20, eNoKey);
  schema.limitText("sym_source", 20, eCutTooLong);
  schema.add("sym_show_roi", eFlag, 1, eNoKey);
  schema.add("cur_name2", eText, 4, eNoKey);
  schema.limitText("cur_name2", 4, eRefuseTooLong);
  schema.add("sym_qm_sym", eText, 30, eNoKey);
  schema.limitText("sym_qm_sym", 30, eRefuseTooLong);
  schema.add("sm_record_id", eInteger, 8, eNoKey);
  schema.add("sym_last_update", eDateTime, 25, eNoKey);
}

}  // namespace

DBSymSchema::DBSymSchema() : DBSchemaDef("sym_schema") { DBSymSchema::create(); }

void DBSymSchema::create() {
  // The constructor has already filled the list, so a later call returns here; without the test it
  // would add each column again.
  if (getNumOfNodes() > 0) return;
  AddSecurityColumns(*this);
}

DBInactiveSymSchema::DBInactiveSymSchema() : DBSchemaDef("inactive_sym_schema") {
  DBInactiveSymSchema::create();
}

void DBInactiveSymSchema::create() {
  if (getNumOfNodes() > 0) return;
  // Both security schemas go through the same helper, so a column added there reaches active and
  // inactive securities alike. QM_SECURITY_COLUMNS needs the same column, or the schemas name one
  // that the tables lack.
  AddSecurityColumns(*this);
}

DBPositionSchema::DBPositionSchema() : DBSchemaDef("position_schema") { DBPositionSchema::create(); }

void DBPositionSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("pos_id", eInteger, 8, ePrimaryKey);
  add("pos_date", eDateTime, 8, eNoKey);
  add("sym_name", eText, 8, eNoKey);
  // The limit is that of sym_table's key, not the 8 given to add(): the column is a foreign key to
  // sym_table, so a symbol of 9 to 30 characters must pass whole.
  limitText("sym_name", 30, eRefuseTooLong);
  add("acct_id", eInteger, 4, eNoKey);
  add("pos_type", eEnumeration, 4, eNoKey, "", "TransType");
  add("pos_ocm", eEnumeration, 4, eNoKey, "", "PosState");
  add("pos_entry_price", eAmount, 10, eNoKey);
  add("pos_entry_loss", eAmount, 10, eNoKey);
  add("pos_curr_stop", eAmount, 10, eNoKey);
  add("pos_price_goal", eAmount, 10, eNoKey);
  add("pos_size", eDecimal, 10, eNoKey);
  // The column may be null, so a position can stand without a trade. Once it names one, deleting
  // that trade deletes the position too, because the foreign key cascades.
  add("trans_id", eInteger, 8, eNoKey);
  add("pos_points", eAmount, 10, eNoKey);
  add("pos_margin", eDecimal, 10, eNoKey);
  add("pos_risk_change", eDecimal, 10, eNoKey);
  add("pos_goal_change", eDecimal, 10, eNoKey);
  add("pos_init_stop", eDecimal, 10, eNoKey);
  add("pos_note", eText, 250, eNoKey);
  limitText("pos_note", 250, eCutTooLong);
}

DBPortSchema::DBPortSchema() : DBSchemaDef("port_schema") { DBPortSchema::create(); }

void DBPortSchema::create() {
  if (getNumOfNodes() > 0) return;
  // Account, symbol and type form the key together, so one account can have a separate row of the
  // same symbol for each port_type.
  add("acct_id", eInteger, 4, ePrimaryKey);
  add("sym_name", eText, 30, ePrimaryKey);
  limitText("sym_name", 30, eRefuseTooLong);
  add("port_type", eEnumeration, 4, ePrimaryKey, "", "TransType");
  add("port_open_qty", eDecimal, 8, eNoKey);
  add("port_last_qty", eDecimal, 8, eNoKey);
  add("port_value", eAmount, 8, eNoKey);
}

DBImpProfileSchema::DBImpProfileSchema() : DBSchemaDef("imp_profile_schema") { DBImpProfileSchema::create(); }

void DBImpProfileSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("imp_profile_name", eText, 50, ePrimaryKey);
  limitText("imp_profile_name", 50, eRefuseTooLong);
  add("imp_prec_kword", eText, 255, eNoKey);
  limitText("imp_prec_kword", 255, eCutTooLong);
  add("imp_heading_row", eInteger, 4, eNoKey);
  add("imp_heading_col", eInteger, 4, eNoKey);
  add("imp_data_row", eInteger, 4, eNoKey);
  add("imp_data_col", eInteger, 4, eNoKey);
  add("imp_end_kword", eText, 255, eNoKey);
  limitText("imp_end_kword", 255, eCutTooLong);
  add("imp_seperator", eInteger, 4, eNoKey);
  add("imp_col_order", eText, 255, eNoKey);
  add("imp_ignored_cols", eText, 255, eNoKey);
  limitText("imp_ignored_cols", 255, eCutTooLong);
  add("imp_dtcreated", eDateTime, 8, eNoKey);
  add("imp_dtlastused", eDateTime, 8, eNoKey);
  add("imp_brok_id", eInteger, 4, ePrimaryKey);
  add("imp_org_col_order", eText, 255, eNoKey);
  limitText("imp_org_col_order", 255, eCutTooLong);
}

DBImpTranstypeSchema::DBImpTranstypeSchema() : DBSchemaDef("imp_transtype_schema") {
  DBImpTranstypeSchema::create();
}

void DBImpTranstypeSchema::create() {
  if (getNumOfNodes() > 0) return;
  // Profile and word form the key together: the same word may stand for different actions in two
  // profiles, but has one meaning within a profile. The profile row must be stored first, as
  // imp_profile_name is a foreign key to it.
  add("imp_profile_name", eText, 50, ePrimaryKey);
  limitText("imp_profile_name", 50, eRefuseTooLong);
  add("imp_file_type", eText, 50, ePrimaryKey);
  limitText("imp_file_type", 50, eRefuseTooLong);
  add("imp_qm_type", eInteger, 4, eNoKey);
}

DBSymTable::DBSymTable() : DBTableBase("sym_table") {
  setGroup(0);
  // The schema is bound by its name, which must be spelt as in the schema's constructor. The
  // compiler does not catch a wrong name; a table whose schema name matches no schema has record
  // operations that report false.
  setSchema("sym_schema");
}

DBInactiveSymTable::DBInactiveSymTable() : DBTableBase("inactive_sym_table") {
  setGroup(0);
  setSchema("inactive_sym_schema");
}

DBPositionTable::DBPositionTable() : DBTableBase("position_table") {
  setGroup(1);
  setSchema("position_schema");
}

DBPortTable::DBPortTable() : DBTableBase("port_table") {
  setGroup(0);
  setSchema("port_schema");
}

DBImpProfileTable::DBImpProfileTable() : DBTableBase("imp_profile_table") {
  setGroup(0);
  setSchema("imp_profile_schema");
}

DBImpTranstypeTable::DBImpTranstypeTable() : DBTableBase("imp_transtype_table") {
  setGroup(0);
  setSchema("imp_transtype_schema");
}

void RegisterSecuritiesSchemas(DBSchemaMgr& schemas) {
  schemas.add(new DBSymSchema);
  schemas.add(new DBInactiveSymSchema);
  schemas.add(new DBPositionSchema);
  schemas.add(new DBPortSchema);
  schemas.add(new DBImpProfileSchema);
  schemas.add(new DBImpTranstypeSchema);
}

void RegisterSecuritiesTables(DBTableMgr& tables) {
  tables.add(new DBSymTable);
  tables.add(new DBInactiveSymTable);
  tables.add(new DBPositionTable);
  tables.add(new DBPortTable);
  tables.add(new DBImpProfileTable);
  tables.add(new DBImpTranstypeTable);
}
