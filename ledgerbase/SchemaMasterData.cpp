/*
 * Defines the columns of the master data tables and the table objects that use them, and hands
 * both to their managers. A schema's constructor fills its column list through create(), while a
 * table's constructor only sets a group number and the name of a schema. Table and schema meet
 * through that name alone, so the text given to setSchema must equal the one given to DBSchemaDef.
 * Database finds the tables by name, which makes the table names part of its SQL and of the dumps
 * it loads.
 */
#include "ledgerbase/SchemaMasterData.h"

// Texts that users and files supply carry their limit in characters: a name
// that rows are looked up by refuses a longer text, any other text is cut to
// it on a whole character. The sizes given to add() stay as the dumps show them.

DBUserSchema::DBUserSchema() : DBSchemaDef("user_schema") { DBUserSchema::create(); }

void DBUserSchema::create() {
  // A list already filled is left alone, so calling create() again after the constructor adds no
  // column twice. The other create() functions here start with the same check.
  if (getNumOfNodes() > 0) return;
  add("user_id", eInteger, 4, ePrimaryKey);
  add("user_full_name", eText, 20, eNoKey);
  limitText("user_full_name", 20, eCutTooLong);
  add("user_name", eText, 20, eNoKey);
  // Refused rather than cut: cut at 20, two names that differ only from character 21 on would
  // become the same name, and a lookup could find the wrong row.
  limitText("user_name", 20, eRefuseTooLong);
  // No limitText for this column: a cut would change the stored value without an error.
  // client_crypted_pwd, client_salt and acct_pass have none either.
  add("user_pwd", eText, 20, eNoKey);
  add("user_type", eFlag, 1, eNoKey);
  add("user_login_status", eInteger, 4, eNoKey);
}

// Naming the class in the call fixes which create() runs. While this constructor runs, the part a
// derived class would add does not exist yet, so no override could be reached from here.
DBClientSchema::DBClientSchema() : DBSchemaDef("client_schema") { DBClientSchema::create(); }

void DBClientSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("client_id", eInteger, 4, ePrimaryKey);
  add("client_name", eText, 40, eNoKey);
  limitText("client_name", 40, eRefuseTooLong);
  add("client_first", eText, 20, eNoKey);
  limitText("client_first", 20, eCutTooLong);
  add("client_mid", eText, 1, eNoKey);
  // "Maria" becomes "M"; the text is shortened and the row still goes in.
  limitText("client_mid", 1, eCutTooLong);
  add("client_last", eText, 20, eNoKey);
  limitText("client_last", 20, eCutTooLong);
  add("client_sfx", eText, 5, eNoKey);
  limitText("client_sfx", 5, eCutTooLong);
  add("client_ssn", eText, 30, eNoKey);
  limitText("client_ssn", 30, eCutTooLong);
  add("user_id", eInteger, 4, eNoKey);
  add("client_crypted_pwd", eText, 40, eNoKey);
  add("client_type", eFlag, 1, eNoKey);
  add("client_email", eText, 80, eNoKey);
  limitText("client_email", 80, eCutTooLong);
  add("client_phone", eText, 20, eNoKey);
  limitText("client_phone", 20, eCutTooLong);
  add("client_salt", eText, 40, eNoKey);
  add("client_created_at", eDateTime, 8, eNoKey);
  add("client_updated_at", eDateTime, 8, eNoKey);
  add("client_remember_token", eText, 40, eNoKey);
  add("client_token_exp", eDateTime, 8, eNoKey);
  add("client_activation_code", eText, 40, eNoKey);
  add("client_activation_at", eDateTime, 8, eNoKey);
  add("client_expire_at", eDateTime, 8, eNoKey);
  add("client_psw_reset_code", eText, 40, eNoKey);
  add("client_enabled", eInteger, 1, eNoKey);
  add("client_id_url", eText, 128, eNoKey);
  limitText("client_id_url", 128, eCutTooLong);
  add("client_current_broker_acct_id", eInteger, 8, eNoKey);
  add("client_desc", eText, 100, eNoKey);
  limitText("client_desc", 100, eCutTooLong);
}

DBPrefSchema::DBPrefSchema() : DBSchemaDef("pref_schema") { DBPrefSchema::create(); }

void DBPrefSchema::create() {
  if (getNumOfNodes() > 0) return;
  // The keys 224 to 255 are used by the home identity code: 255 holds the home's own identity, 224
  // to 254 the ones it took. A new preference should stay out of that range, or it takes a place
  // from them.
  add("pref_id", eInteger, 4, ePrimaryKey);
  add("pref_name", eText, 30, eNoKey);
  limitText("pref_name", 30, eRefuseTooLong);
  // Also holds the identities, which IsHomeIdentity accepts up to 64 characters long; a size below
  // that could no longer hold each of them.
  add("pref_desc", eText, 100, eNoKey);
}

DBClientPrefSchema::DBClientPrefSchema() : DBSchemaDef("client_pref_schema") { DBClientPrefSchema::create(); }

void DBClientPrefSchema::create() {
  if (getNumOfNodes() > 0) return;
  // client_id and pref_id form the key together: clients 1 and 2 can both have a row for
  // preference 7, but client 1 can have only one.
  add("client_id", eInteger, 4, ePrimaryKey);
  add("pref_id", eInteger, 4, ePrimaryKey);
  add("pref_value", eText, 250, eNoKey);
  // A value of 260 characters loses its last 10 without an error, so a preference whose end
  // matters has to stay within 250.
  limitText("pref_value", 250, eCutTooLong);
}

DBLockSchema::DBLockSchema() : DBSchemaDef("lock_schema") { DBLockSchema::create(); }

void DBLockSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("lock_id", eInteger, 8, ePrimaryKey);
  add("lock_name", eText, 20, eNoKey);
}

DBCurSchema::DBCurSchema() : DBSchemaDef("cur_schema") { DBCurSchema::create(); }

void DBCurSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("cur_name", eText, 4, ePrimaryKey);
  // Other rows refer to a currency by this text. Cutting "ABCDE" to "ABCD" could point them at a
  // different currency, so the longer text is refused.
  limitText("cur_name", 4, eRefuseTooLong);
  add("cur_full_name", eText, 20, eNoKey);
  // The limit is wider than the size given to add(): a name of 25 characters is kept whole, one of
  // 35 is cut to 30.
  limitText("cur_full_name", 30, eCutTooLong);
  add("cur_per_dollar", eDecimal, 10, eNoKey);
  add("cur_sym", eText, 1, eNoKey);
  // Here too the limit, 5, exceeds the size of 1, so a symbol of three characters is kept whole.
  limitText("cur_sym", 5, eCutTooLong);
  add("cur_pos_format", eText, 10, eNoKey);
  add("cur_neg_format", eText, 10, eNoKey);
}

DBExchSchema::DBExchSchema() : DBSchemaDef("exch_schema") { DBExchSchema::create(); }

void DBExchSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("exch_name", eText, 10, ePrimaryKey);
  limitText("exch_name", 10, eRefuseTooLong);
  add("exch_loc", eText, 30, eNoKey);
  limitText("exch_loc", 30, eCutTooLong);
  add("exch_full_name", eText, 40, eNoKey);
  limitText("exch_full_name", 40, eCutTooLong);
  add("cur_name", eText, 4, eNoKey);
  // Same length and same refusal as cur_name in the currency schema, so any name accepted there
  // fits here. Change the two together, along with trans_cur_name and rpt_cur_name of the
  // accounts.
  limitText("cur_name", 4, eRefuseTooLong);
}

DBBrokerSchema::DBBrokerSchema() : DBSchemaDef("broker_schema") { DBBrokerSchema::create(); }

void DBBrokerSchema::create() {
  // Database::loadBrokerData looks up each attribute of a broker row in this schema, and passes
  // over a row that has no known column besides brok_id. Renaming a column here therefore makes
  // the attribute with the old name count for nothing.
  if (getNumOfNodes() > 0) return;
  add("brok_id", eInteger, 4, ePrimaryKey);
  add("brok_name", eText, 100, eNoKey);
  // The text "None" has a meaning in this column: when loadBrokerData clears the brokers before a
  // load, its delete statement spares the row of that name.
  limitText("brok_name", 100, eRefuseTooLong);
  add("brok_ofx_url", eText, 120, eNoKey);
  limitText("brok_ofx_url", 120, eCutTooLong);
  add("brok_org", eText, 100, eNoKey);
  limitText("brok_org", 100, eCutTooLong);
  add("brok_fid", eText, 100, eNoKey);
  limitText("brok_fid", 100, eCutTooLong);
  add("brok_bid", eText, 100, eNoKey);
  limitText("brok_bid", 100, eCutTooLong);
  add("brok_order", eInteger, 4, eNoKey);
  add("brok_appid", eText, 12, eNoKey);
  limitText("brok_appid", 12, eCutTooLong);
  add("brok_appver", eText, 8, eNoKey);
  limitText("brok_appver", 8, eCutTooLong);
  add("brok_support_num", eText, 10, eNoKey);
  limitText("brok_support_num", 10, eCutTooLong);
  // Stored as a plain eInteger although it carries an enumeration name, unlike the eEnumeration
  // columns of the accounts.
  add("brok_ofx_ver", eInteger, 4, eNoKey, "", "OfxVersion");
  add("brok_help", eText, 120, eNoKey);
  limitText("brok_help", 120, eCutTooLong);
}

DBAddrSchema::DBAddrSchema() : DBSchemaDef("addr_schema") { DBAddrSchema::create(); }

void DBAddrSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("addr_id", eInteger, 8, ePrimaryKey);
  add("addr_loc1", eText, 30, eNoKey);
  limitText("addr_loc1", 30, eCutTooLong);
  add("addr_loc2", eText, 20, eNoKey);
  limitText("addr_loc2", 20, eCutTooLong);
  add("addr_city", eText, 30, eNoKey);
  limitText("addr_city", 30, eCutTooLong);
  add("addr_st", eText, 10, eNoKey);
  limitText("addr_st", 10, eCutTooLong);
  add("addr_postal", eText, 10, eNoKey);
  limitText("addr_postal", 10, eCutTooLong);
  add("client_id", eInteger, 8, eNoKey);
}

DBAcctsSchema::DBAcctsSchema() : DBSchemaDef("accts_schema") { DBAcctsSchema::create(); }

void DBAcctsSchema::create() {
  if (getNumOfNodes() > 0) return;
  add("acct_id", eInteger, 4, ePrimaryKey);
  add("acct_num", eText, 30, eNoKey);
  limitText("acct_num", 30, eCutTooLong);
  add("acct_name", eText, 30, eNoKey);
  // The account name is refused when too long, while acct_num and acct_username are cut to the
  // same 30 characters. A caller has to expect a failed write for the name, but a silently
  // shortened text for the other two.
  limitText("acct_name", 30, eRefuseTooLong);
  add("acct_username", eText, 30, eNoKey);
  limitText("acct_username", 30, eCutTooLong);
  add("acct_pass", eText, 30, eNoKey);
  add("acct_value", eAmount, 8, eNoKey);
  add("acct_cash_avail", eAmount, 8, eNoKey);
  add("acct_last_sync", eDateTime, 8, eNoKey);
  add("acct_sync_sch", eEnumeration, 4, eNoKey, "", "SyncType");
  add("acct_sync_dtstrt", eDateTime, 8, eNoKey);
  add("acct_sync_dtend", eDateTime, 8, eNoKey);
  add("acct_sync_mthd", eEnumeration, 4, eNoKey, "", "SyncMethod");
  add("acct_tax", eFlag, 1, eNoKey);
  // loadBrokerData reads this column by name in its SQL, to keep the brokers that accounts still
  // use. Renamed here alone, it would make that statement fail, and the broker load with it.
  add("brok_id", eInteger, 4, eNoKey);
  add("client_id", eInteger, 4, eNoKey);
  add("undo_id", eInteger, 4, eNoKey);
  add("acct_last_rec", eDateTime, 8, eNoKey);
  add("acct_mtom", eFlag, 1, eNoKey);
  add("acct_syncable", eFlag, 1, eNoKey);
  add("acct_start_cash", eAmount, 8, eNoKey);
  add("acct_start_margin", eDecimal, 8, eNoKey);
  add("acct_risk_per_pos", eDecimal, 8, eNoKey);
  add("acct_margin_balance", eAmount, 8, eNoKey);
  add("acct_short_balance", eAmount, 8, eNoKey);
  add("acct_last_dtend", eDateTime, 8, eNoKey);
  add("acct_archived", eFlag, 1, eNoKey);
  add("trans_cur_name", eText, 4, eNoKey);
  limitText("trans_cur_name", 4, eRefuseTooLong);
  add("rpt_cur_name", eText, 4, eNoKey);
  limitText("rpt_cur_name", 4, eRefuseTooLong);
  add("acct_days_per_req", eInteger, 4, eNoKey);
  add("acct_tax_id", eText, 12, eNoKey);
  limitText("acct_tax_id", 12, eCutTooLong);
  add("acct_grp_mthd", eEnumeration, 4, eNoKey, "", "GroupMethod");
}

DBAcct1099Schema::DBAcct1099Schema() : DBSchemaDef("acct_1099_schema") { DBAcct1099Schema::create(); }

void DBAcct1099Schema::create() {
  if (getNumOfNodes() > 0) return;
  // The only key column, so an account has a single row here, whatever its sec_type_grp.
  add("acct_id", eInteger, 4, ePrimaryKey);
  add("sec_type_grp", eEnumeration, 4, eNoKey, "", "SecurityTypeGroup");
  add("buys_total", eDecimal, 8, eNoKey);
  add("sales_total", eDecimal, 8, eNoKey);
  add("is_grs_prcd", eFlag, 1, eNoKey);
  add("is_tot_prch", eFlag, 1, eNoKey);
}

DBAcctRptPrefSchema::DBAcctRptPrefSchema() : DBSchemaDef("acct_rpt_pref_schema") {
  DBAcctRptPrefSchema::create();
}

void DBAcctRptPrefSchema::create() {
  if (getNumOfNodes() > 0) return;
  // Three columns make the key: an account has one acct_report_mthd for each pair of invest_type
  // and sec_type. Account 1 with the pairs (0, 1) and (0, 2) has two rows.
  add("acct_id", eInteger, 4, ePrimaryKey);
  add("invest_type", eInteger, 4, ePrimaryKey, "", "InvestorTypes");
  add("sec_type", eInteger, 4, ePrimaryKey, "", "SecurityType");
  add("acct_report_mthd", eInteger, 4, eNoKey, "", "ReportMethod");
}

DBProviderSchema::DBProviderSchema() : DBSchemaDef("provider_schema") { DBProviderSchema::create(); }

void DBProviderSchema::create() {
  if (getNumOfNodes() > 0) return;
  // Keyed by account and sec_type together, so one account can have a different provider_type for
  // each sec_type.
  add("acct_id", eInteger, 4, ePrimaryKey);
  add("sec_type", eInteger, 2, ePrimaryKey);
  add("provider_type", eInteger, 2, eNoKey);
}

DBUserTable::DBUserTable() : DBTableBase("user_table") {
  // Database::clear(int) clears the tables whose group equals its argument, so this number decides
  // which tables are cleared together.
  setGroup(1);
  setSchema("user_schema");
}

DBClientTable::DBClientTable() : DBTableBase("client_table") {
  setGroup(1);
  setSchema("client_schema");
}

DBPrefTable::DBPrefTable() : DBTableBase("pref_table") {
  // Group 0, unlike client_pref_table: clear(0) reaches this table too, and with it the rows that
  // hold the home's identities.
  setGroup(0);
  setSchema("pref_schema");
}

DBClientPrefTable::DBClientPrefTable() : DBTableBase("client_pref_table") {
  setGroup(1);
  setSchema("client_pref_schema");
}

DBLockTable::DBLockTable() : DBTableBase("lock_table") {
  setGroup(1);
  setSchema("lock_schema");
}

DBCurTable::DBCurTable() : DBTableBase("cur_table") {
  setGroup(1);
  setSchema("cur_schema");
}

DBExchTable::DBExchTable() : DBTableBase("exch_table") {
  setGroup(1);
  setSchema("exch_schema");
}

// Database::load passes over this table by its name, and loadBrokerData fills it instead. A new
// name here would have to be followed in both, and in the SQL of the latter.
DBBrokerTable::DBBrokerTable() : DBTableBase("broker_table") {
  setGroup(1);
  setSchema("broker_schema");
}

DBAddrTable::DBAddrTable() : DBTableBase("addr_table") {
  setGroup(1);
  setSchema("addr_schema");
}

DBAcctsTable::DBAcctsTable() : DBTableBase("accts_table") {
  // In group 0 with the other account tables below, so that clear(0) takes an account's dependent
  // rows along with it. Clients, currencies and brokers are in group 1 and stay.
  setGroup(0);
  setSchema("accts_schema");
}

DBAcctsMgrTable::DBAcctsMgrTable() : DBTableBase("accts_mgr_table") {
  setGroup(0);
  // Unlike the schemas of the other tables here, this one is not among those
  // RegisterMasterDataSchemas adds.
  setSchema("accts_mgr_schema");
}

DBAcct1099Table::DBAcct1099Table() : DBTableBase("acct_1099_table") {
  setGroup(0);
  setSchema("acct_1099_schema");
}

DBAcctRptPrefTable::DBAcctRptPrefTable() : DBTableBase("acct_rpt_pref_table") {
  setGroup(0);
  setSchema("acct_rpt_pref_schema");
}

DBProviderTable::DBProviderTable() : DBTableBase("provider_table") {
  setGroup(0);
  setSchema("provider_schema");
}

// Hands each new object straight to the manager and keeps no pointer to it. A schema class added
// to this code can be found by its name only once it has a line here.
void RegisterMasterDataSchemas(DBSchemaMgr& schemas) {
  schemas.add(new DBUserSchema);
  schemas.add(new DBClientSchema);
  schemas.add(new DBPrefSchema);
  schemas.add(new DBClientPrefSchema);
  schemas.add(new DBLockSchema);
  schemas.add(new DBCurSchema);
  schemas.add(new DBExchSchema);
  schemas.add(new DBBrokerSchema);
  schemas.add(new DBAddrSchema);
  schemas.add(new DBAcctsSchema);
  schemas.add(new DBAcct1099Schema);
  schemas.add(new DBAcctRptPrefSchema);
  schemas.add(new DBProviderSchema);
}

// Database::load refuses a whole dump when it names a table the manager does not know, apart from
// the few it skips. Dropping a line here therefore makes existing dumps that contain the table
// impossible to load, even for their other tables.
void RegisterMasterDataTables(DBTableMgr& tables) {
  tables.add(new DBUserTable);
  tables.add(new DBClientTable);
  tables.add(new DBPrefTable);
  tables.add(new DBClientPrefTable);
  tables.add(new DBLockTable);
  tables.add(new DBCurTable);
  tables.add(new DBExchTable);
  tables.add(new DBBrokerTable);
  tables.add(new DBAddrTable);
  tables.add(new DBAcctsTable);
  tables.add(new DBAcctsMgrTable);
  tables.add(new DBAcct1099Table);
  tables.add(new DBAcctRptPrefTable);
  tables.add(new DBProviderTable);
}
