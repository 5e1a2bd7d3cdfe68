/*
 * Checks how the program's database is made, filled with its seed rows, dropped and rebuilt. Tests
 * compare single values through ScalarOf and Count, and whole contents through DumpAll, whose text
 * before and after a rebuild must match. DBCreator does the plain drop and create, while
 * Database::ReCreateDB builds the replacement beside the old database and switches only when it is
 * complete. The tests share one server and session, so TearDown restores the session mode and the
 * database for the next one. The last test needs no server and looks only at the seed lists and
 * the statements made from them.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBSeedRows.h"
#include "ledgerbase/SchemaTrades.h"
#include "tests/ledgerbase/SchemaTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;
using schematest::Count;
using schematest::Select;

namespace {

// The full list of 32 names. A table added to or removed from the schema must be changed here and
// in the engine count below.
const std::set<std::string> kAllTables = {
    "user_table",          "client_table",      "pref_table",          "client_pref_table",
    "lock_table",          "cur_table",         "exch_table",          "broker_table",
    "addr_table",          "accts_table",       "accts_mgr_table",     "acct_1099_table",
    "acct_rpt_pref_table", "sym_table",         "inactive_sym_table",  "brk_sym_table",
    "trans_table",         "position_table",    "mutual_fund_table",   "grp_table",
    "ws_adj_table",        "cb_adj_table",      "tax_family_table",    "corp_event_table",
    "ca_trans_table",      "port_table",        "event_table",         "m2m_event_table",
    "m2m_trans_table",     "imp_profile_table", "imp_transtype_table", "provider_table",
};

bool DatabaseExists() { return ScalarOf("show databases like 'qm_db'") == "qm_db"; }

// Text of the registered tables' contents, used as a fingerprint: two equal dumps mean equal
// content. It depends on the registrations made in SetUp.
std::string DumpAll() {
  std::ostringstream out;
  Database::Instance()->dumpTables(out, 0);
  return out.str();
}

// Extends the base fixture with the table objects that dumps and converted reads need, and with a
// clean-up that repairs what a test broke.
class DBCreationTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // Every table object, so reads convert by schema and dumps cover all tables.
    RegisterEnumerations();
    // The objects go to the manager of the current instance, so a test that calls Destruct no
    // longer has these registrations on its new one.
    RegisterMasterDataTables(*db->GetTableMgr());
    RegisterSecuritiesTables(*db->GetTableMgr());
  }

  // Whatever a test did, the next test finds the connection as the program
  // leaves it and a database to recreate.
  void TearDown() override {
    // Has to come before the create below: a session left read-only by a test would refuse the
    // seed rows, and the repair would fail too.
    Exec("SET SESSION TRANSACTION READ WRITE");
    if (!DatabaseExists()) {
      EXPECT_TRUE(DBCreator().create());
    }
  }

  Database* db = Database::Instance();
};

TEST_F(DBCreationTest, FirstStartCreatesTheTablesAndSeedRows) {
  // A start on a server without the database creates it.
  ASSERT_TRUE(Exec("drop database qm_db"));
  // The drop needed the old connection; a new instance then goes through the same steps as a first
  // program start.
  Database::Destruct();
  db = Database::Instance();
  bool created = false;
  ASSERT_TRUE(db->init("qm_db", "", "root", "", 0, created));
  EXPECT_TRUE(created);

  std::set<std::string> names;
  ASSERT_TRUE(db->GetTables(names));
  // Comparing whole sets catches a surplus table as well as a missing one.
  EXPECT_EQ(names, kAllTables);
  EXPECT_EQ(ScalarOf("select database()"), "qm_db");
  // Counts InnoDB tables only, so a single table made with another engine would bring the number
  // below 32.
  EXPECT_EQ(ScalarOf("select count(*) from information_schema.tables where table_schema = 'qm_db' "
                     "and engine = 'InnoDB'"),
            "32");

  const std::vector<std::pair<std::string, int>> seeded = {
      {"user_table", 1},   {"client_table", 1},      {"pref_table", 42},          {"client_pref_table", 42},
      {"broker_table", 1}, {"cur_table", 159},       {"exch_table", 1},           {"sym_table", 14},
      {"lock_table", 3},   {"imp_profile_table", 2}, {"imp_transtype_table", 49},
  };
  // Starts with all 32 names and loses the 11 seeded ones, so the remaining 21 tables must be
  // empty. A table that gains seed rows fails here until it is listed above.
  std::set<std::string> empty = kAllTables;
  for (const auto& [table, rows] : seeded) {
    EXPECT_EQ(Count(table), rows) << table;
    empty.erase(table);
  }
  for (const std::string& table : empty) EXPECT_EQ(Count(table), 0) << table;

  // The other 3 of the 14 symbols are the defaults $CASH$, !STOCK! and !INDEX!, whose types are
  // checked in SeedValues.
  EXPECT_EQ(Count("sym_table", "sym_type = 10"), 11);  // the currency pairs
  // The two profiles' action words, 35 and 14, add up to the 49 rows expected above.
  EXPECT_EQ(Count("imp_transtype_table", "imp_profile_name = 'QM 3.X file'"), 35);
  EXPECT_EQ(Count("imp_transtype_table", "imp_profile_name = 'QM 2.X file'"), 14);
  EXPECT_EQ(Count("client_pref_table", "client_id = 1"), 42);
  // Together with the count of 42, the limits 1 and 42 show that distinct ids run without a gap.
  EXPECT_EQ(ScalarOf("select min(pref_id) from pref_table"), "1");
  EXPECT_EQ(ScalarOf("select max(pref_id) from pref_table"), "42");
}

// Each case folds its columns into one text with '|' between them, because ScalarOf returns a
// single value. Columns that may be NULL go through ifnull, since concat gives NULL as soon as one
// argument is NULL.
TEST_F(DBCreationTest, SeedValues) {
  // Prices, rates and lot sizes appear here as stored, in millionths: a lot of 500,000 reads as
  // 500000000000 and a rate of 1 as 1000000.
  struct Case {
    const char* sql;
    const char* value;
  } cases[] = {
      // The administrator has no password; the client "default" is his.
      {"select concat(user_name, '|', user_type, '|', ifnull(user_pwd, 'none')) from user_table",
       "admin|0|none"},
      {"select concat(client_id, '|', client_first, '|', user_id) from client_table where client_name = "
       "'default'",
       "1|default|1"},
      {"select pref_value from client_pref_table where pref_id = 1", "fifo"},
      {"select pref_value from client_pref_table where pref_id = 27", "time"},
      {"select pref_value from client_pref_table where pref_id = 31", "-1"},
      {"select pref_value from client_pref_table where pref_id = 36", "00:00:00"},
      {"select pref_value from client_pref_table where pref_id = 42", "false"},
      {"select pref_value from client_pref_table where pref_id = 34", ""},
      {"select pref_name from pref_table where pref_id = 42", "wash_options_stock"},
      {"select pref_desc from pref_table where pref_id = 2",
       "Show Date Acquired or Date Adjsuted on Report screen"},
      // Names are stored whole, never cut to a column.
      {"select pref_name from pref_table where pref_id = 37", "performance_total_mode"},
      {"select pref_name from pref_table where pref_id = 38", "acquired_date_preference"},
      {"select pref_name from pref_table where pref_id = 39", "show_updateprice_screen"},
      {"select cur_full_name from cur_table where cur_name = 'TTD'", "Trinidad&Tobago Dollar"},
      {"select cur_full_name from cur_table where cur_name = 'ANG'", "Neth Antilles Guilder"},
      {"select cur_full_name from cur_table where cur_name = 'TOP'", "Tonga Pa'anga"},
      {"select cur_sym from cur_table where cur_name = 'NAD'", "NZD"},
      {"select cur_sym from cur_table where cur_name = 'USD'", "$"},
      {"select cur_sym from cur_table where cur_name = 'JPY'", "YEN"},
      {"select concat(cur_sym, cur_per_dollar, cur_pos_format, cur_neg_format) from cur_table "
       "where cur_name = 'EUR'",
       "EUR1000000+-"},
      {"select count(*) from cur_table where cur_full_name = 'CFA Franc'", "2"},
      {"select concat(brok_name, '|', brok_order, '|', brok_fid, '|', brok_ofx_ver) from broker_table "
       "where brok_id = 1010",
       "None|428|0|1"},
      {"select concat(exch_loc, '|', cur_name) from exch_table where exch_name = 'NASDAQ'", "New York|USD"},
      // The default securities.
      {"select concat(sym_type, '|', sym_cur_price, '|', sym_lot_size, '|', sym_multiplier, '|', "
       "sym_contract, "
       "'|', cur_name, '|', sym_cur_conv_rate) from sym_table where sym_name = '$CASH$'",
       "11|1000000|1000000|1000000|1000000|USD|1000000"},
      {"select concat(sym_type, '|', cur_name, '|', ifnull(sym_cur_conv_rate, 'none'), '|', sym_show_roi) "
       "from sym_table where sym_name = '!STOCK!'",
       "0|USD|none|1"},
      {"select concat(sym_type, '|', sym_desc, '|', cur_name) from sym_table where sym_name = '!INDEX!'",
       "12|Default Index Symbol|USD"},
      // A pair X/Y is priced in Y and trades in lots of 500,000 units.
      {"select concat(sym_research, '|', sym_desc, '|', cur_name, '|', cur_name2, '|', sym_lot_size, '|', "
       "sym_multiplier) from sym_table where sym_name = 'EUR/USD'",
       "EURUSD|EUR to USD|USD|EUR|500000000000|1000000"},
      // Import profiles and their action words.
      {"select concat(ifnull(imp_prec_kword, 'none'), '|', imp_heading_row, imp_heading_col, imp_data_row, "
       "imp_data_col, '|', imp_seperator, '|', imp_brok_id, '|', imp_org_col_order, '|', "
       "imp_dtcreated = CURRENT_DATE) from imp_profile_table where imp_profile_name = 'QM 2.X file'",
       "none|0010|44|1010||1"},
      {"select imp_col_order from imp_profile_table where imp_profile_name = 'QM 2.X file'",
       "sym_name,trans_action,trans_qty,trans_unitprice,trans_dttrade,trans_dtsettle,trans_commission,"
       "trans_total,acct_id"},
      {"select imp_qm_type from imp_transtype_table where imp_profile_name = 'QM 3.X file' "
       "and imp_file_type = 'sale call to open - expired'",
       "51"},
      {"select imp_qm_type from imp_transtype_table where imp_profile_name = 'QM 3.X file' "
       "and imp_file_type = 'buy - reinvest'",
       "1"},
      {"select imp_qm_type from imp_transtype_table where imp_profile_name = 'QM 3.X file' "
       "and imp_file_type = 'return of cap'",
       "40"},
      {"select imp_qm_type from imp_transtype_table where imp_profile_name = 'QM 2.X file' "
       "and imp_file_type = 'sell put to open'",
       "3"},
      {"select group_concat(lock_name order by lock_id separator '|') from lock_table",
       "Not Locked|Archive Lock|CA Lock"},
  };
  // All cases share this one check, so the statement is printed to tell which of them failed.
  for (const Case& c : cases) EXPECT_EQ(ScalarOf(c.sql), c.value) << c.sql;
}

// Reads through Select, which turns the stored millionths into decimal text, whereas the raw reads
// in SeedValues show the integers.
TEST_F(DBCreationTest, CurrencyPairRatesReadBackAsSeeded) {
  auto rows =
      Select("select sym_name, sym_cur_conv_rate from sym_table where sym_type = 10 order by sym_name");
  // Stops the test on a wrong count, before the rows are used to fill the map.
  ASSERT_EQ(rows.size(), 11u);
  std::map<std::string, std::string> rates;
  for (const auto& row : rows) rates[row[0]] = row[1];
  EXPECT_EQ(rates["USD/JPY"], "118.035000");
  // The reverse of the pair above, rounded to six places: 1 / 118.035 = 0.008472.
  EXPECT_EQ(rates["JPY/USD"], "0.008472");
  EXPECT_EQ(rates["AUD/USD"], "0.764800");
  EXPECT_EQ(rates["USD/USD"], "1.000000");
}

// One deleted row has to carry through two steps: the profiles that belong to broker 1010 go with
// it, and the action words go with their profiles.
TEST_F(DBCreationTest, DeletingTheBrokerNoneRemovesTheImportProfiles) {
  ASSERT_TRUE(Exec("delete from broker_table where brok_id = 1010"));
  EXPECT_EQ(Count("imp_profile_table"), 0);
  EXPECT_EQ(Count("imp_transtype_table"), 0);
}

TEST_F(DBCreationTest, DropThenCreateGivesTheContentOfAFreshDatabase) {
  // Taken before any change, this is the state that every rebuild below has to reproduce.
  std::string fresh = DumpAll();
  // Guards the comparisons: two empty dumps would also be equal and prove nothing.
  EXPECT_NE(fresh.find("USD/JPY"), std::string::npos);
  // User data in several tables, and changes to seeded rows.
  ASSERT_TRUE(qmtest::InsertAccount(1));
  // The row names account 1, inserted just before, and the seeded security '!STOCK!', so it
  // depends on both being there.
  ASSERT_TRUE(
      Exec("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
           "trans_dttrade, trans_total, acct_id, sym_name) values (0, 0, 0, 1, 1, '2009-01-15', 1, 1, "
           "'!STOCK!')"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'lifo' where pref_id = 1"));
  // With the inserts and the update above, this covers the third kind of change: a seeded row that
  // is gone and must return.
  ASSERT_TRUE(Exec("delete from cur_table where cur_name = 'ZWN'"));
  // Shows that the dump notices the changes; otherwise the equality after the rebuild would say
  // little.
  ASSERT_NE(DumpAll(), fresh);

  DBCreator creator;
  // create refuses a database that exists, so the drop has to succeed first.
  ASSERT_TRUE(creator.drop());
  EXPECT_FALSE(DatabaseExists());
  ASSERT_TRUE(creator.create());
  EXPECT_EQ(DumpAll(), fresh);

  // The same through the database object.
  ASSERT_TRUE(Exec("delete from lock_table where lock_id = 2"));
  // Drops and creates in one call. The deleted lock row must be back afterwards, which the dump
  // confirms.
  ASSERT_TRUE(db->ReCreateDB());
  EXPECT_EQ(DumpAll(), fresh);
}

TEST_F(DBCreationTest, AnExistingDatabaseIsNeverCreatedOver) {
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'kept' where pref_id = 1"));
  // A second start finds the database and creates nothing.
  bool created = true;
  // created starts as true, so the false checked next was written by init.
  ASSERT_TRUE(db->init("qm_db", "", "root", "", 0, created));
  EXPECT_FALSE(created);
  // Creating over it fails at once and leaves it as it was.
  EXPECT_FALSE(DBCreator().create());
  EXPECT_EQ(db->GetErrorCode(), 1007);  // database exists
  // Seeding again would have put 'fifo' back or added rows, so the value and the count of 159
  // together show that nothing was written.
  EXPECT_EQ(ScalarOf("select pref_value from client_pref_table where pref_id = 1"), "kept");
  EXPECT_EQ(Count("cur_table"), 159);
}

TEST_F(DBCreationTest, ACreationFailingPartWayLeavesNoDatabase) {
  DBCreator creator;
  // Needed so that create gets past its check for an existing database and fails later, at the
  // seed rows.
  ASSERT_TRUE(creator.drop());
  // In a session whose transactions may only read, the seed rows are
  // refused after the tables have been made.
  ASSERT_TRUE(Exec("SET SESSION TRANSACTION READ ONLY"));
  // The session setting applies to the transactions that follow it, including the one that writes
  // the seed rows.
  EXPECT_FALSE(creator.create());
  EXPECT_EQ(db->GetErrorCode(), 1792);  // read-only transaction
  // create itself removes the half-made database. Left in place, it would look complete to the
  // next start, which creates nothing when it finds one.
  EXPECT_FALSE(DatabaseExists());
  // Without a database, a rebuild refuses at its first step.
  EXPECT_FALSE(creator.drop());
  EXPECT_FALSE(db->ReCreateDB());

  ASSERT_TRUE(Exec("SET SESSION TRANSACTION READ WRITE"));
  // The same creator object works again after its failure, so no state of the failed attempt stays
  // in it.
  ASSERT_TRUE(creator.create());
  EXPECT_EQ(Count("cur_table"), 159);
}

TEST_F(DBCreationTest, AReCreationReplacesTheDatabaseOnlyWhenTheNewOneIsComplete) {
  const std::string fresh = DumpAll();
  // Counts databases whose names begin with qm_db_, where the new tables are built. The escaped
  // underscores are taken literally, and qm_db itself lacks the last one, so 0 means that nothing
  // was left over.
  auto spare = [] { return ScalarOf("select count(*) from information_schema.schemata where schema_name like "
                                    "'qm\\_db\\_%'"); };
  ASSERT_TRUE(qmtest::InsertAccount(1, "Old"));
  // A trigger (which cannot move to another database) and a table of the
  // database's own go with the old tables.
  ASSERT_TRUE(Exec("create trigger keep_old before delete on accts_table for each row set @deleted = 1"));
  ASSERT_TRUE(Exec("create table extra_table (id int) engine=InnoDB"));
  // Includes the account 'Old', so an equal dump later proves that the failed attempt did not
  // touch user data.
  const std::string old = DumpAll();

  // The fill runs in the new tables, with the new database current; when it
  // fails, the old database stays whole and current.
  std::string current;
  // The fill first inserts account 2 and then reports failure through && false. The failure thus
  // comes after a write, which is the harder case to undo.
  EXPECT_FALSE(db->ReCreateDB([&] {
    current = ScalarOf("select database()");
    return qmtest::InsertAccount(2, "Filled") && false;
  }));
  EXPECT_EQ(current, DBCreator::StagingName());
  // The session must be switched back as well; otherwise later statements would go to a database
  // that has been removed.
  EXPECT_EQ(ScalarOf("select database()"), "qm_db");
  EXPECT_EQ(DumpAll(), old);
  EXPECT_EQ(ScalarOf("select acct_name from accts_table"), "Old");
  EXPECT_EQ(spare(), "0");

  // A fill that succeeds is part of the new database.
  ASSERT_TRUE(db->ReCreateDB([&] { return qmtest::InsertAccount(2, "Filled"); }));
  // Only 'Filled' is listed: a rebuild carries nothing over from the old tables, so a fill must
  // bring whatever is to be kept.
  EXPECT_EQ(ScalarOf("select group_concat(acct_name) from accts_table"), "Filled");
  EXPECT_EQ(ScalarOf("select count(*) from information_schema.triggers where trigger_schema = 'qm_db'"), "0");
  EXPECT_EQ(ScalarOf("show tables like 'extra_table'"), "<none>");
  EXPECT_EQ(spare(), "0");

  // Without a fill the result is the seed rows alone, so the account from the previous rebuild
  // disappears too.
  ASSERT_TRUE(db->ReCreateDB());
  EXPECT_EQ(DumpAll(), fresh);
  EXPECT_EQ(spare(), "0");
}

TEST(DBSeedRows, OneStatementPerTableAndColumnList) {
  std::vector<std::string> statements = SeedInsertStatements();
  // Each group yields one statement with all its rows, so a table whose rows use different column
  // lists needs several groups.
  ASSERT_EQ(statements.size(), SeedRowGroups().size());
  // Referenced rows come first: users, clients, preference keys, brokers,
  // currencies and securities before the rows that name them.
  std::vector<std::string> tables;
  for (const SeedRowGroup& group : SeedRowGroups()) {
    // Adds a name only when it differs from the last one, which folds neighbouring groups of a
    // table together. The import tables still appear twice because they alternate.
    if (tables.empty() || tables.back() != group.table) tables.push_back(group.table);
    // A row with a value too many or too few would make the server refuse the group's whole
    // statement.
    for (const auto& row : group.rows) EXPECT_EQ(row.size(), group.columns.size()) << group.table;
  }
  EXPECT_EQ(tables, (std::vector<std::string>{"user_table", "client_table", "pref_table", "client_pref_table",
                                              "broker_table", "cur_table", "exch_table", "sym_table",
                                              "imp_profile_table", "imp_transtype_table", "imp_profile_table",
                                              "imp_transtype_table", "lock_table"}));
  // Each import profile is followed by its own action words.
  std::vector<std::string> profiles;
  // row[0] is the profile name, still in its SQL quotes. Repeats in a row are folded, so the 35
  // action words of 'QM 3.X file' leave one entry.
  for (const SeedRowGroup& group : SeedRowGroups())
    if (group.table == "imp_profile_table" || group.table == "imp_transtype_table")
      for (const auto& row : group.rows)
        if (profiles.empty() || profiles.back() != group.table + " " + row[0])
          profiles.push_back(group.table + " " + row[0]);
  EXPECT_EQ(profiles, (std::vector<std::string>{"imp_profile_table 'QM 3.X file'",
                                                "imp_transtype_table 'QM 3.X file'",
                                                "imp_profile_table 'QM 2.X file'",
                                                "imp_transtype_table 'QM 2.X file'"}));
  // Fixes the exact form of a statement: the values are inserted as the SQL text held in the rows,
  // with quotes around texts and none around numbers.
  EXPECT_EQ(statements[0],
            "insert into user_table (user_id, user_full_name, user_name, user_type, user_login_status) "
            "values (1, 'admin', 'admin', 0, 0)");
}

}  // namespace
