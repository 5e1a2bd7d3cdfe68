#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HTable.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/HEnum.h"
#include "tests/ledgerbase/SchemaTestSupport.h"

using qmtest::Exec;
using qmtest::ScalarOf;
using schematest::Count;
using schematest::Fill;
using schematest::Rows;
using schematest::SchemaShape;
using schematest::SchemaTest;
using schematest::Select;
using schematest::TableShape;

namespace {

// Each table as the server holds it: "name type nullable [=default]
// [auto_increment]" per column in table order; indexes as "name(columns)" and
// foreign keys as "column>table.column".
const std::vector<TableShape> kTables = {
    {"user_table",
     {"user_id int unsigned NO auto_increment", "user_full_name char(120) NO", "user_name char(120) NO",
      "user_pwd varchar(255) YES", "user_type tinyint unsigned NO", "user_login_status tinyint YES =0"},
     {"PRIMARY(user_id)"}},
    {"client_table",
     {"client_id int unsigned NO auto_increment",
      "client_name char(240) NO",
      "client_first char(120) NO",
      "client_mid char(6) YES",
      "client_last char(120) YES",
      "client_sfx char(30) YES",
      "client_ssn char(180) YES",
      "user_id int unsigned NO",
      "client_crypted_psw char(40) YES",
      "client_type char(40) YES",
      "client_email varchar(480) YES",
      "client_phone char(120) YES",
      "client_salt char(40) YES",
      "client_created_at datetime YES",
      "client_updated_at datetime YES",
      "client_remember_token char(40) YES",
      "client_token_exp datetime YES",
      "client_activation_code char(40) YES",
      "client_activation_at datetime YES",
      "client_expire_at datetime YES",
      "client_psw_reset_code char(40) YES",
      "client_enabled tinyint YES =0",
      "client_id_url varchar(768) YES",
      "client_current_broker_acct_id int unsigned YES",
      "client_desc varchar(600) YES"},
     {"PRIMARY(client_id)", "client1_index(user_id)", "user_id>user_table.user_id"}},
    {"pref_table",
     {"pref_id tinyint unsigned NO", "pref_name char(180) NO", "pref_desc char(100) YES"},
     {"PRIMARY(pref_id)"}},
    {"client_pref_table",
     {"pref_id tinyint unsigned NO", "pref_value varchar(1500) NO", "client_id int unsigned NO"},
     {"PRIMARY(pref_id,client_id)", "client_pref1_index(client_id)", "client_pref2_index(pref_id)",
      "client_id>client_table.client_id", "pref_id>pref_table.pref_id"}},
    {"lock_table", {"lock_id tinyint unsigned NO", "lock_name char(20) NO"}, {"PRIMARY(lock_id)"}},
    {"cur_table",
     {"cur_name char(24) NO", "cur_full_name char(180) NO", "cur_per_dollar bigint NO", "cur_sym char(30) NO",
      "cur_pos_format char(10) NO", "cur_neg_format char(10) NO"},
     {"PRIMARY(cur_name)"}},
    {"exch_table",
     {"exch_name char(60) NO", "exch_loc char(180) YES", "exch_full_name char(240) YES",
      "cur_name char(24) YES"},
     {"PRIMARY(exch_name)", "exch_index(cur_name)", "cur_name>cur_table.cur_name"}},
    {"broker_table",
     {"brok_id smallint unsigned NO", "brok_name varchar(600) NO", "brok_ofx_url varchar(720) YES",
      "brok_org varchar(600) YES", "brok_fid varchar(600) YES", "brok_bid varchar(600) YES", "brok_appid char(72) YES",
      "brok_appver char(48) YES", "brok_order smallint unsigned YES", "brok_ofx_ver tinyint unsigned YES",
      "brok_support_num char(60) YES", "brok_help varchar(720) YES"},
     {"PRIMARY(brok_id)"}},
    {"addr_table",
     {"addr_id bigint unsigned NO", "addr_loc1 char(180) YES", "addr_loc2 char(120) YES",
      "addr_city char(180) YES", "addr_st char(60) YES", "addr_postal char(60) YES",
      "client_id int unsigned NO"},
     {"PRIMARY(addr_id)", "addr_index(client_id)", "client_id>client_table.client_id"}},
    {"accts_table",
     {"acct_id int unsigned NO auto_increment",
      "acct_num char(180) YES",
      "acct_name char(180) YES",
      "acct_username char(180) YES",
      "acct_pass varchar(255) YES",
      "acct_value bigint YES",
      "acct_cash_avail bigint YES",
      "acct_last_sync datetime YES",
      "acct_sync_sch tinyint unsigned NO",
      "acct_sync_dtstrt datetime YES",
      "acct_sync_dtend datetime YES",
      "acct_sync_mthd tinyint unsigned NO",
      "acct_tax tinyint NO",
      "brok_id smallint unsigned NO",
      "client_id int unsigned NO",
      "undo_id tinyint unsigned YES",
      "acct_last_rec datetime YES",
      "acct_mtom tinyint YES =0",
      "acct_syncable tinyint YES =0",
      "acct_start_cash bigint unsigned NO",
      "acct_start_margin bigint unsigned YES =2000000",
      "acct_risk_per_pos bigint unsigned YES =2000000",
      "acct_margin_balance bigint YES",
      "acct_short_balance bigint YES",
      "acct_last_dtend datetime YES",
      "acct_archived tinyint YES =0",
      "trans_cur_name char(24) YES",
      "rpt_cur_name char(24) YES",
      "acct_days_per_req bigint YES =180",
      "acct_tax_id char(72) YES",
      "acct_grp_mthd tinyint unsigned YES"},
     {"PRIMARY(acct_id)", "accts_index1(brok_id)", "accts_index2(client_id)", "accts_index3(trans_cur_name)",
      "accts_index4(rpt_cur_name)", "brok_id>broker_table.brok_id", "trans_cur_name>cur_table.cur_name",
      "rpt_cur_name>cur_table.cur_name", "client_id>client_table.client_id"}},
    {"accts_mgr_table",
     {"acct_mgr_id bigint NO auto_increment", "acct_mgr int YES", "acct_id int unsigned YES",
      "acct_mgr_enabled tinyint YES", "acct_mgr_exp datetime YES", "acct_mgr_note_to_mgr varchar(768) YES",
      "acct_mgr_note_from_mgr varchar(768) YES"},
     {"PRIMARY(acct_mgr_id)", "acct_index(acct_id)", "acct_mgr_index(acct_mgr)",
      "acct_id>accts_table.acct_id"}},
    {"acct_1099_table",
     {"acct_id int unsigned NO", "sec_type_grp tinyint unsigned NO", "buys_total bigint YES =0",
      "sales_total bigint YES =0", "is_grs_prcd tinyint YES =0", "is_tot_prch tinyint YES =0"},
     {"PRIMARY(acct_id,sec_type_grp)", "acct_1099_index1(acct_id)", "acct_id>accts_table.acct_id"}},
    {"acct_rpt_pref_table",
     {"acct_id int unsigned NO", "invest_type tinyint unsigned NO", "sec_type tinyint unsigned NO",
      "acct_report_mthd tinyint unsigned NO"},
     {"PRIMARY(acct_id,invest_type,sec_type)", "rpt_index1(acct_id)", "acct_id>accts_table.acct_id"}},
    {"provider_table",
     {"acct_id int unsigned NO", "sec_type tinyint unsigned NO", "provider_type tinyint unsigned NO"},
     {"PRIMARY(acct_id,sec_type)", "acct_id>accts_table.acct_id"}},
};

// Each schema: name, table, the table object's group, and per column the name,
// kind, size, key and enumeration name in schema order.
const std::vector<SchemaShape> kSchemas = {
    {"user_schema",
     "user_table",
     1,
     {{"user_id", 0, 4, 1, ""},
      {"user_full_name", 3, 20, 0, ""},
      {"user_name", 3, 20, 0, ""},
      {"user_pwd", 3, 20, 0, ""},
      {"user_type", 8, 1, 0, ""},
      {"user_login_status", 0, 4, 0, ""}}},
    {"client_schema",
     "client_table",
     1,
     {{"client_id", 0, 4, 1, ""},
      {"client_name", 3, 40, 0, ""},
      {"client_first", 3, 20, 0, ""},
      {"client_mid", 3, 1, 0, ""},
      {"client_last", 3, 20, 0, ""},
      {"client_sfx", 3, 5, 0, ""},
      {"client_ssn", 3, 30, 0, ""},
      {"user_id", 0, 4, 0, ""},
      {"client_crypted_pwd", 3, 40, 0, ""},
      {"client_type", 8, 1, 0, ""},
      {"client_email", 3, 80, 0, ""},
      {"client_phone", 3, 20, 0, ""},
      {"client_salt", 3, 40, 0, ""},
      {"client_created_at", 6, 8, 0, ""},
      {"client_updated_at", 6, 8, 0, ""},
      {"client_remember_token", 3, 40, 0, ""},
      {"client_token_exp", 6, 8, 0, ""},
      {"client_activation_code", 3, 40, 0, ""},
      {"client_activation_at", 6, 8, 0, ""},
      {"client_expire_at", 6, 8, 0, ""},
      {"client_psw_reset_code", 3, 40, 0, ""},
      {"client_enabled", 0, 1, 0, ""},
      {"client_id_url", 3, 128, 0, ""},
      {"client_current_broker_acct_id", 0, 8, 0, ""},
      {"client_desc", 3, 100, 0, ""}}},
    {"pref_schema",
     "pref_table",
     0,
     {{"pref_id", 0, 4, 1, ""}, {"pref_name", 3, 30, 0, ""}, {"pref_desc", 3, 100, 0, ""}}},
    {"client_pref_schema",
     "client_pref_table",
     1,
     {{"client_id", 0, 4, 1, ""}, {"pref_id", 0, 4, 1, ""}, {"pref_value", 3, 250, 0, ""}}},
    {"lock_schema", "lock_table", 1, {{"lock_id", 0, 8, 1, ""}, {"lock_name", 3, 20, 0, ""}}},
    {"cur_schema",
     "cur_table",
     1,
     {{"cur_name", 3, 4, 1, ""},
      {"cur_full_name", 3, 20, 0, ""},
      {"cur_per_dollar", 1, 10, 0, ""},
      {"cur_sym", 3, 1, 0, ""},
      {"cur_pos_format", 3, 10, 0, ""},
      {"cur_neg_format", 3, 10, 0, ""}}},
    {"exch_schema",
     "exch_table",
     1,
     {{"exch_name", 3, 10, 1, ""},
      {"exch_loc", 3, 30, 0, ""},
      {"exch_full_name", 3, 40, 0, ""},
      {"cur_name", 3, 4, 0, ""}}},
    {"broker_schema",
     "broker_table",
     1,
     {{"brok_id", 0, 4, 1, ""},
      {"brok_name", 3, 100, 0, ""},
      {"brok_ofx_url", 3, 120, 0, ""},
      {"brok_org", 3, 100, 0, ""},
      {"brok_fid", 3, 100, 0, ""},
      {"brok_bid", 3, 100, 0, ""},
      {"brok_order", 0, 4, 0, ""},
      {"brok_appid", 3, 12, 0, ""},
      {"brok_appver", 3, 8, 0, ""},
      {"brok_support_num", 3, 10, 0, ""},
      {"brok_ofx_ver", 0, 4, 0, "OfxVersion"},
      {"brok_help", 3, 120, 0, ""}}},
    {"addr_schema",
     "addr_table",
     1,
     {{"addr_id", 0, 8, 1, ""},
      {"addr_loc1", 3, 30, 0, ""},
      {"addr_loc2", 3, 20, 0, ""},
      {"addr_city", 3, 30, 0, ""},
      {"addr_st", 3, 10, 0, ""},
      {"addr_postal", 3, 10, 0, ""},
      {"client_id", 0, 8, 0, ""}}},
    {"accts_schema",
     "accts_table",
     0,
     {{"acct_id", 0, 4, 1, ""},
      {"acct_num", 3, 30, 0, ""},
      {"acct_name", 3, 30, 0, ""},
      {"acct_username", 3, 30, 0, ""},
      {"acct_pass", 3, 30, 0, ""},
      {"acct_value", 5, 8, 0, ""},
      {"acct_cash_avail", 5, 8, 0, ""},
      {"acct_last_sync", 6, 8, 0, ""},
      {"acct_sync_sch", 7, 4, 0, "SyncType"},
      {"acct_sync_dtstrt", 6, 8, 0, ""},
      {"acct_sync_dtend", 6, 8, 0, ""},
      {"acct_sync_mthd", 7, 4, 0, "SyncMethod"},
      {"acct_tax", 8, 1, 0, ""},
      {"brok_id", 0, 4, 0, ""},
      {"client_id", 0, 4, 0, ""},
      {"undo_id", 0, 4, 0, ""},
      {"acct_last_rec", 6, 8, 0, ""},
      {"acct_mtom", 8, 1, 0, ""},
      {"acct_syncable", 8, 1, 0, ""},
      {"acct_start_cash", 5, 8, 0, ""},
      {"acct_start_margin", 1, 8, 0, ""},
      {"acct_risk_per_pos", 1, 8, 0, ""},
      {"acct_margin_balance", 5, 8, 0, ""},
      {"acct_short_balance", 5, 8, 0, ""},
      {"acct_last_dtend", 6, 8, 0, ""},
      {"acct_archived", 8, 1, 0, ""},
      {"trans_cur_name", 3, 4, 0, ""},
      {"rpt_cur_name", 3, 4, 0, ""},
      {"acct_days_per_req", 0, 4, 0, ""},
      {"acct_tax_id", 3, 12, 0, ""},
      {"acct_grp_mthd", 7, 4, 0, "GroupMethod"}}},
    {"acct_1099_schema",
     "acct_1099_table",
     0,
     {{"acct_id", 0, 4, 1, ""},
      {"sec_type_grp", 7, 4, 0, "SecurityTypeGroup"},
      {"buys_total", 1, 8, 0, ""},
      {"sales_total", 1, 8, 0, ""},
      {"is_grs_prcd", 8, 1, 0, ""},
      {"is_tot_prch", 8, 1, 0, ""}}},
    {"acct_rpt_pref_schema",
     "acct_rpt_pref_table",
     0,
     {{"acct_id", 0, 4, 1, ""},
      {"invest_type", 0, 4, 1, "InvestorTypes"},
      {"sec_type", 0, 4, 1, "SecurityType"},
      {"acct_report_mthd", 0, 4, 0, "ReportMethod"}}},
    {"provider_schema",
     "provider_table",
     0,
     {{"acct_id", 0, 4, 1, ""}, {"sec_type", 0, 2, 1, ""}, {"provider_type", 0, 2, 0, ""}}},
};

}  // namespace

TEST(MasterDataStatements, OneStatementPerTableEndingWithTheEngineClause) {
  schematest::ExpectCreateStatements(MasterDataCreateStatements(), kTables);
}

TEST_F(SchemaTest, MasterDataTablesTakeTheirDefinedShape) {
  for (const TableShape& want : kTables) schematest::ExpectTableShape(want);
}

TEST_F(SchemaTest, MasterDataSchemasMatchTheirDefinitions) {
  DBSchemaMgr schemas;
  RegisterMasterDataSchemas(schemas);
  schematest::ExpectSchemas(schemas, kSchemas);
  EXPECT_EQ(schemas.get("accts_mgr_schema"), nullptr);
}

TEST_F(SchemaTest, MasterDataTableObjectsBindTheirSchemaAndGroup) {
  DBTableMgr tables;
  RegisterMasterDataTables(tables);
  schematest::ExpectTableObjects(tables, 14, kSchemas);
  const DBTableBase* managers = tables.get("accts_mgr_table");
  ASSERT_NE(managers, nullptr);
  EXPECT_EQ(managers->getGroup(), 0);
  EXPECT_EQ(managers->getSchema(), nullptr);
}

TEST_F(SchemaTest, ManagerLinksHaveNoSchemaSoRecordOperationsRefuse) {
  AddOwners();
  AddAccount();
  DBData record("accts_schema");
  ASSERT_TRUE(record.SetField("acct_id", "1"));
  EXPECT_FALSE(db->insert(record, "accts_mgr_table", false));
  HTable rows;
  rows.push_back(HRow{"1", "7", "1"});
  EXPECT_FALSE(db->load(rows, "accts_mgr_table"));
  EXPECT_EQ(Count("accts_mgr_table"), 0);
}

TEST_F(SchemaTest, AccountRecordRoundTripsTextAmountsDatesAndEnumerations) {
  AddOwners();
  DBData account("accts_schema");
  ASSERT_TRUE(Fill(account, {{"acct_name", "O'Hara \"Main\""},
                             {"acct_value", "1,234.5"},
                             {"acct_last_sync", "01/15/2009 09:30:00"},
                             {"acct_sync_sch", "1"},
                             {"acct_sync_mthd", "0"},
                             {"acct_tax", "1"},
                             {"brok_id", "1010"},
                             {"client_id", "1"},
                             {"acct_start_cash", "2500.75"},
                             {"trans_cur_name", "USD"},
                             {"rpt_cur_name", "EUR"}}));
  ASSERT_TRUE(db->insert(account, "accts_table", false));
  // Two accounts of one client may share a name.
  ASSERT_TRUE(db->insert(account, "accts_table", false));
  EXPECT_EQ(Count("accts_table", "acct_name = 'O&apos;Hara &quot;Main&quot;'"), 2);

  Rows rows = Select(
      "select acct_name, acct_value, acct_last_sync, acct_sync_sch, acct_start_margin, acct_risk_per_pos, "
      "acct_days_per_req, acct_start_cash, acct_tax, rpt_cur_name from accts_table order by acct_id");
  ASSERT_EQ(rows.size(), 2u);
  const HEnum* syncTypes = HEnum::GetEnum("SyncType");
  ASSERT_NE(syncTypes, nullptr);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"O'Hara \"Main\"", "1,234.500000", "01/15/2009 09:30:00",
                                               syncTypes->GetFriendlyString(1), "2.000000", "2.000000", "180",
                                               "2,500.750000", "1", "EUR"}));
  // Stored forms: marked quotes and millionths.
  EXPECT_EQ(ScalarOf("select concat(acct_name) from accts_table limit 1"), "O&apos;Hara &quot;Main&quot;");
  EXPECT_EQ(ScalarOf("select concat(acct_value, '/', acct_start_margin) from accts_table limit 1"),
            "1234500000/2000000");
}

TEST_F(SchemaTest, UserPasswordColumnHoldsASaltedHashAndNoPasswordStaysEmpty) {
  const std::string hash = "pbkdf2-sha256$310000$" + std::string(32, 'a') + "$" + std::string(64, 'f');
  DBData user("user_schema");
  ASSERT_TRUE(user.SetField("user_full_name", "Ann O'Neil"));
  ASSERT_TRUE(user.SetField("user_name", "ann"));
  ASSERT_TRUE(user.SetField("user_pwd", hash));
  ASSERT_TRUE(user.SetField("user_type", "1"));
  ASSERT_TRUE(db->insert(user, "user_table", false));
  DBData admin("user_schema");
  ASSERT_TRUE(admin.SetField("user_full_name", "admin"));
  ASSERT_TRUE(admin.SetField("user_name", "admin"));
  ASSERT_TRUE(admin.SetField("user_type", "0"));
  ASSERT_TRUE(db->insert(admin, "user_table", false));

  Rows rows = Select(
      "select user_full_name, user_pwd, user_type, user_login_status from user_table order by user_id");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Ann O'Neil", hash, "1", "0"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"admin", "", "0", "0"}));
}

TEST_F(SchemaTest, WidenedMasterColumnsHoldValuesBeyondTheOldRange) {
  AddOwners();
  DBData currency("cur_schema");
  ASSERT_TRUE(Fill(currency, {{"cur_name", "VND"},
                              {"cur_full_name", "Vietnam Dong"},
                              {"cur_per_dollar", "25,450.123456"},
                              {"cur_sym", "VND"},
                              {"cur_pos_format", "+"},
                              {"cur_neg_format", "-"}}));
  ASSERT_TRUE(db->insert(currency, "cur_table", false));
  EXPECT_EQ(ScalarOf("select cur_per_dollar from cur_table where cur_name = 'VND'"), "25450.123456");

  DBData address("addr_schema");
  ASSERT_TRUE(address.SetField("addr_id", "70000"));
  ASSERT_TRUE(address.SetField("addr_city", "St. John's"));
  ASSERT_TRUE(address.SetField("client_id", "1"));
  ASSERT_TRUE(db->insert(address, "addr_table", false));
  EXPECT_EQ(ScalarOf("select addr_id from addr_table where addr_city = 'St. John&apos;s'"), "70000");
}

TEST_F(SchemaTest, RowLoadsReadValuesInSchemaOrder) {
  AddOwners();
  ASSERT_TRUE(Exec("insert into pref_table (pref_id, pref_name) values (7, 'auto_fifo')"));
  HTable prefs;
  prefs.push_back(HRow{"1", "7", "true"});  // client_id, pref_id, pref_value
  ASSERT_TRUE(db->load(prefs, "client_pref_table"));
  EXPECT_EQ(Select("select client_id, pref_id, pref_value from client_pref_table"),
            (Rows{{"1", "7", "true"}}));

  HTable brokers;
  // brok_id, brok_name, brok_ofx_url, brok_org, brok_fid, brok_bid, brok_order,
  // brok_appid, brok_appver, brok_support_num, brok_ofx_ver, brok_help
  brokers.push_back(HRow{"2001", "Broker & Sons", "https://ofx.example.com", "ORG", "FID", "BID", "12",
                         "QWIN", "2300", "555-0100", "2", "See the 'help' page"});
  ASSERT_TRUE(db->load(brokers, "broker_table"));
  EXPECT_EQ(Select("select brok_name, brok_order, brok_appid, brok_appver, brok_support_num, brok_ofx_ver, "
                   "brok_help from broker_table where brok_id = 2001",
                   false),
            (Rows{{"Broker & Sons", "12", "QWIN", "2300", "555-0100", "2", "See the 'help' page"}}));
}

TEST_F(SchemaTest, ForeignKeysRefuseRowsThatNameNothing) {
  AddOwners();
  ASSERT_TRUE(Exec("insert into pref_table (pref_id, pref_name) values (1, 'group_method')"));
  EXPECT_FALSE(Exec("insert into client_pref_table (client_id, pref_id, pref_value) values (99, 1, 'fifo')"));
  EXPECT_FALSE(Exec("insert into exch_table (exch_name, cur_name) values ('TSX', 'CAD')"));
  EXPECT_FALSE(
      Exec("insert into accts_table (acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, client_id, "
           "acct_start_cash) values (0, 0, 1, 999, 1, 0)"));
  EXPECT_EQ(Count("client_pref_table") + Count("exch_table", "exch_name = 'TSX'") + Count("accts_table"), 0);
}

TEST_F(SchemaTest, DeletesAndRenumberingsCascadeToTheRowsThatNameThem) {
  AddOwners();
  AddAccount("EUR");
  for (const char* sql :
       {"insert into exch_table (exch_name, cur_name) values ('XETRA', 'EUR')",
        "insert into addr_table (addr_id, addr_city, client_id) values (1, 'Boston', 1)",
        "insert into pref_table (pref_id, pref_name) values (1, 'group_method')",
        "insert into client_pref_table (client_id, pref_id, pref_value) values (1, 1, 'fifo')",
        "insert into acct_1099_table (acct_id, sec_type_grp, buys_total) values (1, 0, 5000000)",
        "insert into acct_rpt_pref_table values (1, 0, 0, 1)", "insert into provider_table values (1, 0, 1)",
        "insert into accts_mgr_table (acct_mgr, acct_id, acct_mgr_enabled) values (3, 1, 1)"})
    ASSERT_TRUE(Exec(sql)) << sql;
  const std::vector<std::string> accountRows = {"acct_1099_table", "acct_rpt_pref_table", "provider_table",
                                                "accts_mgr_table"};
  const std::vector<schematest::CascadeCase> cases = {
      {"delete from user_table",
       {"client_table", "addr_table", "client_pref_table", "accts_table", "acct_1099_table",
        "acct_rpt_pref_table", "provider_table", "accts_mgr_table"},
       {"pref_table", "broker_table", "cur_table"}},
      {"delete from client_table",
       {"addr_table", "client_pref_table", "accts_table", "acct_1099_table", "accts_mgr_table"},
       {"user_table", "pref_table"}},
      {"delete from accts_table", accountRows, {"client_table", "broker_table"}},
      {"delete from broker_table", {"accts_table", "acct_1099_table", "provider_table"}, {"client_table"}},
      {"delete from cur_table where cur_name = 'EUR'",
       {"accts_table", "acct_rpt_pref_table", "exch_table where cur_name = 'EUR'"},
       {"exch_table where exch_name = 'NASDAQ'", "client_table"}},
      {"delete from pref_table", {"client_pref_table"}, {"client_table"}},
      {"update client_table set client_id = 5 where client_id = 1",
       {"accts_table where client_id = 1", "addr_table where client_id = 1",
        "client_pref_table where client_id = 1"},
       {"accts_table where client_id = 5", "addr_table where client_id = 5",
        "client_pref_table where client_id = 5", "acct_1099_table"}},
  };
  schematest::ExpectCascades(cases, "accts_mgr_table");
}
