/*
 * Checks the tables of securities, holdings and import profiles at two levels. First, hand-written
 * lists of expected columns, indexes, foreign keys and schema nodes are held against the create
 * statements, the tables on the server and what the register functions put into new managers. Then
 * the HoldingsTest cases write records through DBData and insert, or through plain SQL, and read
 * them back with Select, which turns stored values into readable text, or with ScalarOf, used here
 * to see the stored form. Those cases start from one account and the security ACME, because
 * foreign keys tie the holdings to both.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/DBData.h"
#include "ledgerbase/HEnum.h"
#include "tests/ledgerbase/SchemaTestSupport.h"

using qmtest::Exec;
using qmtest::ScalarOf;
using schematest::Count;
using schematest::Fill;
using schematest::Rows;
using schematest::SchemaColumn;
using schematest::SchemaShape;
using schematest::SchemaTest;
using schematest::Select;
using schematest::TableShape;

namespace {

// The columns of sym_table, which inactive_sym_table repeats, as the server
// holds them: "name type nullable [=default] [auto_increment]".
const std::vector<std::string> kSecurityColumns = {"sym_name varchar(180) NO",
                                                   "sym_research char(180) NO",
                                                   "sym_cusid char(60) YES",
                                                   "sym_type tinyint unsigned NO",
                                                   "sym_exp_date datetime YES",
                                                   "sym_strike bigint unsigned YES",
                                                   "sym_cont_size bigint unsigned YES",
                                                   "sym_under varchar(180) YES",
                                                   "sym_cur_price bigint unsigned YES",
                                                   "sym_high_52 bigint unsigned YES",
                                                   "sym_low_52 bigint unsigned YES",
                                                   "sym_fee bigint unsigned YES",
                                                   "sym_desc varchar(600) YES",
                                                   "sym_leap tinyint YES =0",
                                                   "sym_token char(60) YES",
                                                   "sym_lot_size bigint unsigned YES",
                                                   "sym_multiplier bigint unsigned YES",
                                                   "sym_contract bigint unsigned YES",
                                                   "sym_verified tinyint YES =0",
                                                   "cur_name char(24) YES ='USD'",
                                                   "exch_name char(60) YES",
                                                   "sym_cur_conv_rate bigint YES",
                                                   "sym_source char(120) YES",
                                                   "sym_show_roi tinyint YES =1",
                                                   "cur_name2 char(24) YES",
                                                   "sym_qm_sym varchar(180) YES",
                                                   "sm_record_id bigint unsigned YES",
                                                   "sym_last_update datetime YES"};

// Each table as the server holds it; indexes as "name(columns)" and foreign
// keys as "column>table.column".
const std::vector<TableShape> kTables = {
    {"sym_table",
     kSecurityColumns,
     {"PRIMARY(sym_name)", "sym_index1(cur_name)", "sym_index2(exch_name)", "cur_name>cur_table.cur_name",
      "exch_name>exch_table.exch_name"}},
    {"inactive_sym_table",
     kSecurityColumns,
     {"PRIMARY(sym_name)", "sym_index1(cur_name)", "sym_index2(exch_name)", "cur_name>cur_table.cur_name",
      "exch_name>exch_table.exch_name", "sym_qm_sym>sym_table.sym_name"}},
    {"brk_sym_table",
     {"brk_sym_id bigint unsigned NO auto_increment", "brk_sym_name char(180) YES",
      "brk_sym_desc varchar(600) YES", "brk_sym_cusid char(60) YES", "brk_sym_verify smallint unsigned YES =0",
      "brk_sym_date datetime YES"},
     {"PRIMARY(brk_sym_id)"}},
    {"position_table",
     {"pos_id bigint unsigned NO auto_increment", "pos_date datetime NO", "sym_name varchar(180) NO",
      "acct_id int unsigned NO", "pos_type tinyint unsigned NO", "pos_ocm tinyint unsigned NO",
      "pos_entry_price bigint unsigned YES", "pos_entry_loss bigint unsigned YES",
      "pos_curr_stop bigint unsigned YES", "pos_price_goal bigint unsigned YES",
      "pos_size bigint unsigned YES", "trans_id bigint unsigned YES", "pos_points bigint unsigned YES",
      "pos_margin bigint unsigned YES", "pos_risk_change bigint unsigned YES =0",
      "pos_goal_change bigint unsigned YES =0", "pos_init_stop bigint unsigned YES =0",
      "pos_note varchar(1500) YES"},
     {"PRIMARY(pos_id)", "pos_index1(sym_name)", "pos_index2(acct_id)", "pos_index3(trans_id)",
      "sym_name>sym_table.sym_name", "acct_id>accts_table.acct_id", "trans_id>trans_table.trans_id"}},
    {"port_table",
     {"acct_id int unsigned NO", "sym_name varchar(180) NO", "port_type tinyint unsigned NO",
      "port_open_qty bigint NO", "port_last_qty bigint YES", "port_value bigint NO"},
     {"PRIMARY(sym_name,port_type,acct_id)", "port_index1(sym_name)", "port_index2(acct_id)",
      "sym_name>sym_table.sym_name", "acct_id>accts_table.acct_id"}},
    {"imp_profile_table",
     {"imp_profile_name varchar(300) NO", "imp_prec_kword varchar(1530) YES", "imp_heading_row tinyint unsigned NO",
      "imp_heading_col tinyint unsigned NO", "imp_data_row tinyint unsigned NO",
      "imp_data_col tinyint unsigned NO", "imp_end_kword varchar(1530) YES", "imp_seperator tinyint unsigned YES",
      "imp_col_order char(255) YES", "imp_ignored_cols varchar(1530) YES", "imp_dtcreated datetime YES",
      "imp_dtlastused datetime YES", "imp_brok_id smallint unsigned YES", "imp_org_col_order varchar(1530) YES"},
     {"PRIMARY(imp_profile_name)", "imp_index1(imp_brok_id)", "imp_brok_id>broker_table.brok_id",
      "imp_profile_name_index1(imp_profile_name)"}},
    {"imp_transtype_table",
     {"imp_profile_name varchar(300) NO", "imp_file_type varchar(300) NO", "imp_qm_type tinyint unsigned NO"},
     {"PRIMARY(imp_profile_name,imp_file_type)", "imp_profile_name_index1(imp_profile_name)",
      "imp_profile_name>imp_profile_table.imp_profile_name"}},
};

// The schema nodes of sym_schema, which inactive_sym_schema repeats: name,
// kind, size, key and enumeration name.
const std::vector<SchemaColumn> kSecuritySchemaColumns = {
    {"sym_name", 3, 30, 1, ""},      {"sym_research", 3, 30, 0, ""},
    {"sym_cusid", 3, 10, 0, ""},     {"sym_type", 7, 4, 0, "SecurityType"},
    {"sym_exp_date", 6, 8, 0, ""},   {"sym_strike", 5, 8, 0, ""},
    {"sym_cont_size", 1, 8, 0, ""},  {"sym_under", 3, 30, 0, ""},
    {"sym_cur_price", 5, 8, 0, ""},  {"sym_high_52", 5, 8, 0, ""},
    {"sym_low_52", 5, 8, 0, ""},     {"sym_fee", 5, 8, 0, ""},
    {"sym_desc", 3, 50, 0, ""},      {"sym_leap", 8, 1, 0, ""},
    {"sym_token", 3, 10, 0, ""},     {"sym_lot_size", 1, 8, 0, ""},
    {"sym_multiplier", 1, 8, 0, ""}, {"sym_contract", 1, 8, 0, ""},
    {"sym_verified", 8, 1, 0, ""},   {"cur_name", 3, 4, 0, ""},
    {"exch_name", 3, 10, 0, ""},     {"sym_cur_conv_rate", 1, 10, 0, ""},
    {"sym_source", 3, 20, 0, ""},    {"sym_show_roi", 8, 1, 0, ""},
    {"cur_name2", 3, 4, 0, ""},      {"sym_qm_sym", 3, 30, 0, ""},
    {"sm_record_id", 0, 8, 0, ""},   {"sym_last_update", 6, 25, 0, ""}};

// Each schema: name, table, the table object's group, and its columns.
const std::vector<SchemaShape> kSchemas = {
    {"sym_schema", "sym_table", 0, kSecuritySchemaColumns},
    {"inactive_sym_schema", "inactive_sym_table", 0, kSecuritySchemaColumns},
    {"position_schema",
     "position_table",
     1,
     {{"pos_id", 0, 8, 1, ""},
      {"pos_date", 6, 8, 0, ""},
      {"sym_name", 3, 8, 0, ""},
      {"acct_id", 0, 4, 0, ""},
      {"pos_type", 7, 4, 0, "TransType"},
      {"pos_ocm", 7, 4, 0, "PosState"},
      {"pos_entry_price", 5, 10, 0, ""},
      {"pos_entry_loss", 5, 10, 0, ""},
      {"pos_curr_stop", 5, 10, 0, ""},
      {"pos_price_goal", 5, 10, 0, ""},
      {"pos_size", 1, 10, 0, ""},
      {"trans_id", 0, 8, 0, ""},
      {"pos_points", 5, 10, 0, ""},
      {"pos_margin", 1, 10, 0, ""},
      {"pos_risk_change", 1, 10, 0, ""},
      {"pos_goal_change", 1, 10, 0, ""},
      {"pos_init_stop", 1, 10, 0, ""},
      {"pos_note", 3, 250, 0, ""}}},
    {"port_schema",
     "port_table",
     0,
     {{"acct_id", 0, 4, 1, ""},
      {"sym_name", 3, 30, 1, ""},
      {"port_type", 7, 4, 1, "TransType"},
      {"port_open_qty", 1, 8, 0, ""},
      {"port_last_qty", 1, 8, 0, ""},
      {"port_value", 5, 8, 0, ""}}},
    {"imp_profile_schema",
     "imp_profile_table",
     0,
     {{"imp_profile_name", 3, 50, 1, ""},
      {"imp_prec_kword", 3, 255, 0, ""},
      {"imp_heading_row", 0, 4, 0, ""},
      {"imp_heading_col", 0, 4, 0, ""},
      {"imp_data_row", 0, 4, 0, ""},
      {"imp_data_col", 0, 4, 0, ""},
      {"imp_end_kword", 3, 255, 0, ""},
      {"imp_seperator", 0, 4, 0, ""},
      {"imp_col_order", 3, 255, 0, ""},
      {"imp_ignored_cols", 3, 255, 0, ""},
      {"imp_dtcreated", 6, 8, 0, ""},
      {"imp_dtlastused", 6, 8, 0, ""},
      {"imp_brok_id", 0, 4, 1, ""},
      {"imp_org_col_order", 3, 255, 0, ""}}},
    {"imp_transtype_schema",
     "imp_transtype_table",
     0,
     {{"imp_profile_name", 3, 50, 1, ""}, {"imp_file_type", 3, 50, 1, ""}, {"imp_qm_type", 0, 4, 0, ""}}},
};

}  // namespace

TEST(SecuritiesStatements, OneStatementPerTableEndingWithTheEngineClause) {
  // Runs as a plain TEST, outside the SchemaTest fixture, on the statements themselves. It shares
  // kTables with the server test below, so a new table needs a single entry there for both.
  schematest::ExpectCreateStatements(SecuritiesCreateStatements(), kTables);
}

TEST_F(SchemaTest, SecuritiesTablesTakeTheirDefinedShape) {
  // kTables has seven entries against six in kSchemas: brk_sym_table exists on the server but has
  // no schema, so the tests that walk kSchemas pass it by.
  for (const TableShape& want : kTables) schematest::ExpectTableShape(want);
}

TEST_F(SchemaTest, SecuritiesSchemasMatchTheirDefinitions) {
  // A manager of its own, so that what it holds afterwards can only come from the one register
  // call, whatever else the program registers in its shared managers.
  DBSchemaMgr schemas;
  RegisterSecuritiesSchemas(schemas);
  schematest::ExpectSchemas(schemas, kSchemas);
}

TEST_F(SchemaTest, SecuritiesTableObjectsBindTheirSchemaAndGroup) {
  // Again a new manager, filled by the one call under test.
  DBTableMgr tables;
  RegisterSecuritiesTables(tables);
  schematest::ExpectTableObjects(tables, static_cast<int>(kSchemas.size()), kSchemas);
  // The broker symbol table has a create statement but no table object, so a lookup by its name
  // yields null. Code that walks the table objects will not meet it.
  EXPECT_EQ(tables.get("brk_sym_table"), nullptr);
}

// An account and the security ACME, which the holdings tests name.
class HoldingsTest : public SchemaTest {
 protected:
  // Order matters: the base fixture comes first, and the rows are added on top of it. A fatal
  // failure inside a helper ends only that helper, so ASSERT_NO_FATAL_FAILURE is needed to end
  // SetUp as well; googletest then skips the test body instead of running it on half the rows.
  void SetUp() override {
    SchemaTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(AddOwners());
    ASSERT_NO_FATAL_FAILURE(AddAccount());
    // Names just the three columns that are NOT NULL and have no default. cur_name therefore
    // becomes 'USD', which ties ACME to that row of cur_table: the insert needs the currency to
    // exist, and the cascade test relies on the tie when it deletes USD.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('ACME', 'ACME', 0)"));
  }
};

// Follows one record from text to the stored row and back. The fields set here must return in
// display form, and the fields left unset must show what the server filled in.
TEST_F(HoldingsTest, SecurityRecordRoundTripsAndTakesTheColumnDefaults) {
  DBData security("sym_schema");
  // Values go in as a user would type them: the price has a thousands separator, the description
  // has both kinds of quote, and the type is the number of the enumeration value.
  ASSERT_TRUE(Fill(security, {{"sym_name", "ACME 100320C00012500"},
                              {"sym_research", "ACME"},
                              {"sym_type", "1"},
                              {"sym_exp_date", "03/20/2010 16:00:00"},
                              {"sym_strike", "12.5"},
                              {"sym_cur_price", "1,234.5678"},
                              {"sym_desc", "Acme \"Rockets\" Int'l call"},
                              {"sym_lot_size", "100"},
                              {"sym_under", "ACME"}}));
  // The unset fields must not reach the server as NULL. An explicit NULL in a nullable column is
  // kept as NULL, so cur_name would read back empty instead of taking its default 'USD'.
  ASSERT_TRUE(db->insert(security, "sym_table", false));

  // The last five columns were never set. Four of them have a default; sym_cur_conv_rate has none,
  // so it stays NULL and reads as an empty string.
  Rows rows = Select(
      "select sym_type, sym_exp_date, sym_strike, sym_cur_price, sym_desc, sym_lot_size, cur_name, "
      "sym_show_roi, "
      "sym_leap, sym_verified, sym_cur_conv_rate from sym_table where sym_name = 'ACME 100320C00012500'");
  // Must be an ASSERT, since rows[0] is read below and does not exist in an empty result.
  ASSERT_EQ(rows.size(), 1u);
  // The expected text of sym_type is taken from the enumeration itself, so rewording a security
  // type does not break this test. The pointer is checked before it is used.
  const HEnum* types = HEnum::GetEnum("SecurityType");
  ASSERT_NE(types, nullptr);
  // Scaled numbers read back with six decimals, so 12.5 returns as 12.500000. The price also
  // regains its separator: 1,234.5678 becomes 1,234.567800.
  EXPECT_EQ(rows[0], (std::vector<std::string>{types->GetFriendlyString(1), "03/20/2010 16:00:00",
                                               "12.500000", "1,234.567800", "Acme \"Rockets\" Int'l call",
                                               "100.000000", "USD", "1", "0", "0", ""}));
  // Joined by concat, the two columns show what the table really holds. Amounts are integers
  // scaled by 1,000,000, so 1234.5678 is 1234567800. Quotes are held as six-character entities,
  // which is why a text can take up six times its length; sym_name, with schema size 30, has 180
  // characters on the server.
  EXPECT_EQ(ScalarOf("select concat(sym_desc, '/', sym_cur_price) from sym_table "
                     "where sym_name = 'ACME 100320C00012500'"),
            "Acme &quot;Rockets&quot; Int&apos;l call/1234567800");
}

// Each statement fills every required column and breaks one foreign key, so no other rule can be
// what refuses it. In turn they name an unknown currency, exchange, active security, position
// security, account, broker and import profile.
TEST_F(HoldingsTest, ForeignKeysRefuseSecuritiesAndHoldingsThatNameNothing) {
  for (const char* sql :
       {"insert into sym_table (sym_name, sym_research, sym_type, cur_name) values ('X', 'X', 0, 'ZZZ')",
        "insert into sym_table (sym_name, sym_research, sym_type, exch_name) values ('X', 'X', 0, 'NYSE')",
        "insert into inactive_sym_table (sym_name, sym_research, sym_type, sym_qm_sym) "
        "values ('X', 'X', 0, 'NOPE')",
        "insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm) "
        "values (now(), 'NOPE', 1, 0, 0)",
        "insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_value) "
        "values (7, 'ACME', 0, 1, 1)",
        "insert into imp_profile_table (imp_profile_name, imp_heading_row, imp_heading_col, imp_data_row, "
        "imp_data_col, imp_brok_id) values ('P', 0, 0, 1, 0, 4242)",
        "insert into imp_transtype_table values ('NOPE', 'buy', 0)"}) {
    // EXPECT rather than ASSERT, so that one accepted row does not hide the result of the
    // statements after it; the SQL is printed to tell them apart.
    EXPECT_FALSE(Exec(sql)) << sql;
  }
  // Just ACME from SetUp: neither of the refused securities left a row.
  EXPECT_EQ(Count("sym_table"), 1);
  // Counts cannot be negative, so a sum of zero proves each of the five tables empty.
  EXPECT_EQ(Count("inactive_sym_table") + Count("position_table") + Count("port_table") +
                Count("imp_profile_table") + Count("imp_transtype_table"),
            0);
}

// Scaling by 1,000,000 uses up a 32-bit column quickly: an unsigned one ends at 4,294,967,295,
// which is about 4,294.97 before scaling. The figures here are chosen around that edge and must
// survive in the 64-bit columns.
TEST_F(HoldingsTest, WidenedRatesAndPositionFiguresHoldValuesBeyondTheOldRange) {
  // Both tables have the same columns but separate keys, so the same two names can be stored in
  // each.
  for (const char* table : {"sym_table", "inactive_sym_table"}) {
    SCOPED_TRACE(table);
    // The std::string is needed: comparing two const char pointers with == would compare
    // addresses, not the names.
    DBData pair(std::string(table) == "sym_table" ? "sym_schema" : "inactive_sym_schema");
    // 118.035 is stored as 118035000, which would still fit in 32 bits. It is the ordinary case
    // next to the larger rate below.
    ASSERT_TRUE(Fill(pair, {{"sym_name", "USD/JPY"},
                            {"sym_research", "USDJPY"},
                            {"sym_type", "10"},
                            {"sym_cur_conv_rate", "118.035"},
                            {"cur_name", "USD"}}));
    ASSERT_TRUE(db->insert(pair, table, false));
    // A new record on the same schema, so no field of the first pair can carry over into the
    // second.
    DBData dong(pair.GetSchema());
    // 25,450.5 is stored as 25450500000, almost six times the unsigned 32-bit limit.
    ASSERT_TRUE(Fill(dong, {{"sym_name", "USD/VND"},
                            {"sym_research", "USDVND"},
                            {"sym_type", "10"},
                            {"sym_cur_conv_rate", "25,450.5"},
                            {"cur_name", "USD"}}));
    ASSERT_TRUE(db->insert(dong, table, false));
    // The pattern leaves out ACME, which only sym_table holds, and the sort puts USD/JPY before
    // USD/VND. The rate is a plain number in its schema (kind 1), so it reads without the
    // thousands separator that a price (kind 5) gets.
    EXPECT_EQ(Select(std::string("select sym_cur_conv_rate from ") + table +
                     " where sym_name like 'USD/%' order by sym_name"),
              (Rows{{"118.035000"}, {"25450.500000"}}));
  }

  DBData position("position_schema");
  // All five figures from pos_margin to pos_init_stop and the entry price, except pos_size, matter
  // by their size. The closest to the limit is 4300.5, stored as 4300500000 against 4294967295;
  // pos_size, at 250000000, stays below it.
  ASSERT_TRUE(Fill(position, {{"pos_id", ""},  // NULL: the server numbers the position
                              {"pos_date", "06/01/2011 10:00:00"},
                              {"sym_name", "ACME"},
                              {"acct_id", "1"},
                              {"pos_type", "1"},
                              {"pos_ocm", "1"},
                              {"pos_entry_price", "5,120.25"},
                              {"pos_size", "250"},
                              {"pos_margin", "5000"},
                              {"pos_risk_change", "4300.5"},
                              {"pos_goal_change", "9999.25"},
                              {"pos_init_stop", "12,345.678"},
                              {"pos_note", "Stop moved after \"earnings\""}}));
  ASSERT_TRUE(db->insert(position, "position_table", false));
  // The same record goes in a second time. Since pos_id is NULL, the server gives each row the
  // next number, so the primary key does not refuse the repeat.
  ASSERT_TRUE(db->insert(position, "position_table", false));
  // The false argument turns the display form off. The enumerations then read as their numbers,
  // and the price comes as 5120.25, without separator or padding zeros, while the plain numbers
  // keep six decimals.
  Rows rows = Select(
      "select pos_id, pos_type, pos_ocm, pos_entry_price, pos_size, pos_margin, pos_risk_change, "
      "pos_goal_change, "
      "pos_init_stop, pos_note from position_table order by pos_id",
      false);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"1", "1", "1", "5120.25", "250.000000", "5000.000000", "4300.500000",
                                      "9999.250000", "12345.678000", "Stop moved after \"earnings\""}));
  // The second insert made a row of its own, numbered after the first.
  EXPECT_EQ(rows[1][0], "2");
  // Display flags on: enumerations read as their display texts.
  Rows shown = Select("select pos_type, pos_ocm from position_table where pos_id = 1");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0][0], HEnum::GetEnum("TransType")->GetFriendlyString(1));
  EXPECT_EQ(shown[0][1], HEnum::GetEnum("PosState")->GetFriendlyString(1));
}

// The primary key is sym_name, port_type and acct_id together, so an account can hold one row per
// security and port_type. The quantities and the value are signed, which lets a short holding be
// stored as negative numbers.
TEST_F(HoldingsTest, BrokerPositionIsKeyedByAccountSymbolAndSide) {
  DBData holding("port_schema");
  ASSERT_TRUE(Fill(holding, {{"acct_id", "1"},
                             {"sym_name", "ACME"},
                             {"port_type", "1"},
                             {"port_open_qty", "-300"},
                             {"port_value", "-4,500.25"}}));
  ASSERT_TRUE(db->insert(holding, "port_table", false));
  // All three key columns are unchanged, so the server refuses the row as a duplicate.
  EXPECT_FALSE(db->insert(holding, "port_table", false));
  // Changing one key column is enough to make the record new; its other fields stay as filled
  // above.
  ASSERT_TRUE(holding.SetField("port_type", "2"));
  EXPECT_TRUE(db->insert(holding, "port_table", false));
  // Picks out the first row by its type. port_last_qty was never set and reads as empty; the
  // quantity has no separator, whereas the value, a price column, does.
  EXPECT_EQ(Select("select port_open_qty, port_last_qty, port_value from port_table where port_type = 1"),
            (Rows{{"-300.000000", "", "-4,500.250000"}}));
}

// Walks the chain of ownership from broker to profile to action words: first the unique keys of
// both tables, then a rename, and finally deletes at the profile and at the broker.
TEST_F(HoldingsTest, ImportProfilesOwnTheirActionWords) {
  DBData profile("imp_profile_schema");
  // The quotes in the name matter, because the name is also the key that the word rows refer to:
  // both tables have to store it in the same escaped form. Broker 1010 must exist for the foreign
  // key on imp_brok_id.
  ASSERT_TRUE(Fill(profile, {{"imp_profile_name", "Broker \"X\" CSV"},
                             {"imp_heading_row", "0"},
                             {"imp_heading_col", "0"},
                             {"imp_data_row", "1"},
                             {"imp_data_col", "0"},
                             {"imp_seperator", "44"},
                             {"imp_col_order", "trans_dttrade,trans_action,trans_qty,sym_name"},
                             {"imp_dtcreated", "02/01/2012 08:00:00"},
                             {"imp_brok_id", "1010"}}));
  ASSERT_TRUE(db->insert(profile, "imp_profile_table", false));
  EXPECT_FALSE(db->insert(profile, "imp_profile_table", false));  // names are unique
  // The actions rise with the words, 0, 2 and 4, so sorting by imp_qm_type below returns the rows
  // in this same order.
  for (const auto& [word, action] :
       std::vector<std::pair<std::string, std::string>>{{"buy", "0"}, {"sale", "2"}, {"buy to cover", "4"}}) {
    DBData entry("imp_transtype_schema");
    ASSERT_TRUE(Fill(
        entry, {{"imp_profile_name", "Broker \"X\" CSV"}, {"imp_file_type", word}, {"imp_qm_type", action}}));
    ASSERT_TRUE(db->insert(entry, "imp_transtype_table", false)) << word;
    // The key is the profile name together with the word, so the repeat is refused although the
    // word alone could occur again under another profile.
    EXPECT_FALSE(db->insert(entry, "imp_transtype_table", false)) << word;  // once per profile
  }
  // The profile name comes back with plain quotes, and the separator and broker, which are
  // whole-number columns (kind 0), come back without decimals.
  EXPECT_EQ(Select("select imp_profile_name, imp_seperator, imp_col_order, imp_dtcreated, imp_brok_id "
                   "from imp_profile_table"),
            (Rows{{"Broker \"X\" CSV", "44", "trans_dttrade,trans_action,trans_qty,sym_name",
                   "02/01/2012 08:00:00", "1010"}}));
  EXPECT_EQ(Select("select imp_file_type, imp_qm_type from imp_transtype_table order by imp_qm_type"),
            (Rows{{"buy", "0"}, {"sale", "2"}, {"buy to cover", "4"}}));

  // Renaming a profile carries its words along.
  ASSERT_TRUE(
      Exec("update imp_profile_table set imp_profile_name = 'Renamed' "
           "where imp_profile_name = 'Broker &quot;X&quot; CSV'"));
  // The update has to name the profile in its stored, escaped form, because plain SQL passes by
  // the conversion that DBData does. An update that matches no row is no error to the server, so
  // this count is what proves that the rename happened and reached all three words.
  EXPECT_EQ(Count("imp_transtype_table", "imp_profile_name = 'Renamed'"), 3);

  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("delete from imp_profile_table"));
  // The delete named only the profile table; the words went through their foreign key on
  // imp_profile_name.
  EXPECT_EQ(Count("imp_transtype_table"), 0);
  ASSERT_TRUE(db->EndTransaction(2));

  // imp_transtype_table has no broker column. Its rows can go only by way of the profile, so this
  // exercises a cascade of two steps.
  ASSERT_TRUE(Exec("delete from broker_table where brok_id = 1010"));
  EXPECT_EQ(Count("imp_profile_table"), 0);
  EXPECT_EQ(Count("imp_transtype_table"), 0);
}

// Sets up one row in each dependent table, then lists for several deletes and one rename which
// rows must go and which must stay.
TEST_F(HoldingsTest, DeletesAndRenamesCascadeToHoldingsAndInactiveSecurities) {
  // Parents come before children: transaction 77 must exist before the position that names it.
  // These are raw stored values, so a port_value of 5000000000 stands for 5,000.
  for (const char* sql :
       {"insert into inactive_sym_table (sym_name, sym_research, sym_type, sym_qm_sym) "
        "values ('ACME.OLD', 'ACME', 0, 'ACME')",
        "insert into trans_table (trans_id) values (77)",
        "insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm, trans_id) "
        "values (now(), 'ACME', 1, 1, 1, 77)",
        "insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_value) "
        "values (1, 'ACME', 1, 100000000, 5000000000)"})
    ASSERT_TRUE(Exec(sql)) << sql;
  // Each case gives a statement, the tables that must have no matching rows afterwards, and those
  // that must still have some; an entry may carry its own where clause. The cases do not build on
  // each other: the last renames ACME, which the first deletes, so each needs the starting rows
  // again. Deleting USD reaches furthest, since the securities hang on the currency and the
  // holdings on the securities.
  const std::vector<schematest::CascadeCase> cases = {
      {"delete from sym_table where sym_name = 'ACME'",
       {"position_table", "port_table", "inactive_sym_table"},
       {"accts_table"}},
      {"delete from accts_table", {"position_table", "port_table"}, {"sym_table", "inactive_sym_table"}},
      {"delete from trans_table", {"position_table"}, {"port_table"}},
      {"delete from cur_table where cur_name = 'USD'",
       {"sym_table", "inactive_sym_table", "position_table", "port_table", "exch_table", "accts_table"},
       {"broker_table"}},
      {"update sym_table set sym_name = 'ACMX' where sym_name = 'ACME'",
       {"position_table where sym_name = 'ACME'"},
       {"position_table where sym_name = 'ACMX'", "port_table where sym_name = 'ACMX'",
        "inactive_sym_table where sym_qm_sym = 'ACMX'"}},
  };
  schematest::ExpectCascades(cases, "position_table");
}
