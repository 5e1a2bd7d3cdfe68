#include "ledgerbase/SchemaSecurities.h"

// The columns of sym_table, which inactive_sym_table repeats. Conversion rates
// are held in BIGINT so that rates above 2,147.483647 fit. A column of text
// that users and files supply holds six bytes per character of its limit in
// the schema (an apostrophe is stored as "&apos;"), so a text within the limit
// is never cut by the server: sym_name VARCHAR(180) takes 30 characters.
// Symbol names are keys of the large tables (every trade names its symbol,
// and so does its index): they are stored in variable width, so a row and an
// index entry carry the name's own length, not 180 bytes.
#define QM_SECURITY_COLUMNS              \
  "sym_name VARCHAR(180) NOT NULL, "     \
  "sym_research CHAR(180) NOT NULL, "    \
  "sym_cusid CHAR(60), "                 \
  "sym_type TINYINT UNSIGNED NOT NULL, " \
  "sym_exp_date DATETIME, "              \
  "sym_strike BIGINT UNSIGNED, "         \
  "sym_cont_size BIGINT UNSIGNED, "      \
  "sym_under VARCHAR(180), "             \
  "sym_cur_price BIGINT UNSIGNED, "      \
  "sym_high_52 BIGINT UNSIGNED, "        \
  "sym_low_52 BIGINT UNSIGNED, "         \
  "sym_fee BIGINT UNSIGNED, "            \
  "sym_desc VARCHAR(600), "              \
  "sym_leap TINYINT DEFAULT 0, "         \
  "sym_token CHAR(60), "                 \
  "sym_lot_size BIGINT UNSIGNED, "       \
  "sym_multiplier BIGINT UNSIGNED, "     \
  "sym_contract BIGINT UNSIGNED, "       \
  "sym_verified TINYINT DEFAULT 0, "     \
  "cur_name CHAR(24) DEFAULT 'USD', "    \
  "exch_name CHAR(60), "                 \
  "sym_cur_conv_rate BIGINT, "           \
  "sym_source CHAR(120), "               \
  "sym_show_roi TINYINT DEFAULT 1, "     \
  "cur_name2 CHAR(24), "                 \
  "sym_qm_sym VARCHAR(180), "            \
  "sm_record_id BIGINT UNSIGNED, "       \
  "sym_last_update DATETIME, "

// Every foreign key cascades on delete and update, so the rows that name a
// deleted or renumbered row go with it. Position figures and ids are held in
// BIGINT so that real values fit.
const std::vector<std::pair<std::string, std::string>>& SecuritiesCreateStatements() {
  static const std::vector<std::pair<std::string, std::string>> statements = {
      {"sym_table",
       "create table sym_table (" QM_SECURITY_COLUMNS "PRIMARY KEY (sym_name), "
       "INDEX sym_index1 (cur_name), "
       "INDEX sym_index2 (exch_name), "
       "FOREIGN KEY (cur_name) REFERENCES cur_table (cur_name) ON DELETE CASCADE ON UPDATE CASCADE, "
       "FOREIGN KEY (exch_name) REFERENCES exch_table (exch_name) ON DELETE CASCADE ON UPDATE CASCADE"
       ") ENGINE=InnoDB"},
      {"inactive_sym_table",
       "create table inactive_sym_table (" QM_SECURITY_COLUMNS "PRIMARY KEY (sym_name), "
       "INDEX sym_index1 (cur_name), "
       "INDEX sym_index2 (exch_name), "
       "FOREIGN KEY (cur_name) REFERENCES cur_table (cur_name) ON DELETE CASCADE ON UPDATE CASCADE, "
       "FOREIGN KEY (exch_name) REFERENCES exch_table (exch_name) ON DELETE CASCADE ON UPDATE CASCADE, "
       "FOREIGN KEY (sym_qm_sym) REFERENCES sym_table (sym_name) ON DELETE CASCADE ON UPDATE CASCADE"
       ") ENGINE=InnoDB"},
      {"brk_sym_table",
       "create table brk_sym_table ("
       "brk_sym_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT, "
       "brk_sym_name CHAR(180), "
       "brk_sym_desc VARCHAR(600), "
       "brk_sym_cusid CHAR(60), "
       "brk_sym_verify SMALLINT UNSIGNED DEFAULT 0, "
       "brk_sym_date DATETIME, "
       "PRIMARY KEY (brk_sym_id)"
       ") ENGINE=InnoDB"},
      {"position_table",
       "create table position_table ("
       "pos_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT, "
       "pos_date DATETIME NOT NULL, "
       "sym_name VARCHAR(180) NOT NULL, "
       "acct_id INTEGER UNSIGNED NOT NULL, "
       "pos_type TINYINT UNSIGNED NOT NULL, "
       "pos_ocm TINYINT UNSIGNED NOT NULL, "
       "pos_entry_price BIGINT UNSIGNED, "
       "pos_entry_loss BIGINT UNSIGNED, "
       "pos_curr_stop BIGINT UNSIGNED, "
       "pos_price_goal BIGINT UNSIGNED, "
       "pos_size BIGINT UNSIGNED, "
       "trans_id BIGINT UNSIGNED, "
       "pos_points BIGINT UNSIGNED, "
       "pos_margin BIGINT UNSIGNED, "
       "pos_risk_change BIGINT UNSIGNED DEFAULT 0, "
       "pos_goal_change BIGINT UNSIGNED DEFAULT 0, "
       "pos_init_stop BIGINT UNSIGNED DEFAULT 0, "
       "pos_note VARCHAR(1500), "
       "PRIMARY KEY (pos_id), "
       "INDEX pos_index1 (sym_name), "
       "INDEX pos_index2 (acct_id), "
       "INDEX pos_index3 (trans_id), "
       "FOREIGN KEY (sym_name) REFERENCES sym_table (sym_name) ON DELETE CASCADE ON UPDATE CASCADE, "
       "FOREIGN KEY (acct_id) REFERENCES accts_table (acct_id) ON DELETE CASCADE ON UPDATE CASCADE, "
       "FOREIGN KEY (trans_id) REFERENCES trans_table (trans_id) ON DELETE CASCADE ON UPDATE CASCADE"
       ") ENGINE=InnoDB"},
      {"port_table",
       "create table port_table ("
       "acct_id INTEGER UNSIGNED NOT NULL, "
       "sym_name VARCHAR(180) NOT NULL, "
       "port_type TINYINT UNSIGNED NOT NULL, "
       "port_open_qty BIGINT NOT NULL, "
       "port_last_qty BIGINT, "
       "port_value BIGINT NOT NULL, "
       "PRIMARY KEY (sym_name, port_type, acct_id), "
       "INDEX port_index1 (sym_name), "
       "INDEX port_index2 (acct_id), "
       "FOREIGN KEY (sym_name) REFERENCES sym_table (sym_name) ON DELETE CASCADE ON UPDATE CASCADE, "
       "FOREIGN KEY (acct_id) REFERENCES accts_table (acct_id) ON DELETE CASCADE ON UPDATE CASCADE"
       ") ENGINE=InnoDB"},
      {"imp_profile_table",
       "create table imp_profile_table ("
       "imp_profile_name VARCHAR(300) NOT NULL, "
       "imp_prec_kword VARCHAR(1530), "
       "imp_heading_row TINYINT UNSIGNED NOT NULL, "
       "imp_heading_col TINYINT UNSIGNED NOT NULL, "
       "imp_data_row TINYINT UNSIGNED NOT NULL, "
       "imp_data_col TINYINT UNSIGNED NOT NULL, "
       "imp_end_kword VARCHAR(1530), "
       "imp_seperator TINYINT UNSIGNED, "
       "imp_col_order CHAR(255), "
       "imp_ignored_cols VARCHAR(1530), "
       "imp_dtcreated DATETIME, "
       "imp_dtlastused DATETIME, "
       "imp_brok_id SMALLINT UNSIGNED, "
       "imp_org_col_order VARCHAR(1530), "
       "PRIMARY KEY (imp_profile_name), "
       "INDEX imp_index1 (imp_brok_id), "
       "FOREIGN KEY (imp_brok_id) REFERENCES broker_table (brok_id) ON DELETE CASCADE ON UPDATE CASCADE, "
       "INDEX imp_profile_name_index1 (imp_profile_name)"
       ") ENGINE=InnoDB"},
      {"imp_transtype_table",
       "create table imp_transtype_table ("
       "imp_profile_name VARCHAR(300) NOT NULL, "
       "imp_file_type VARCHAR(300) NOT NULL, "
       "imp_qm_type TINYINT UNSIGNED NOT NULL, "
       "PRIMARY KEY (imp_profile_name, imp_file_type), "
       "INDEX imp_profile_name_index1 (imp_profile_name), "
       "FOREIGN KEY (imp_profile_name) REFERENCES imp_profile_table (imp_profile_name) ON DELETE CASCADE ON "
       "UPDATE CASCADE"
       ") ENGINE=InnoDB"},
  };
  return statements;
}

#undef QM_SECURITY_COLUMNS
