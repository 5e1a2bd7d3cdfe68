/*
 * Checks the tables of transactions, closing groups, adjustments and corporate events, from their
 * definitions to their behaviour on the server. The first tests compare schemas, table objects,
 * create statements and live tables with the two lists below. The others build on TradeTablesTest,
 * which supplies account 1 and a helper that inserts a purchase and returns its id for use in
 * further rows. They cover what AddLaterIndexes adds to a database that lacks later columns or
 * indexes, the column defaults and keys, the scaling of values by 1,000,000, and the cascades that
 * start from a transaction or an account.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/HTable.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DatabaseIndexes.h"
#include "ledgerbase/SchemaTrades.h"
#include "tests/ledgerbase/SchemaTestSupport.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;
using schematest::Count;
using schematest::SchemaShape;
using schematest::TableShape;

namespace {

// Each schema as its class adds it: name, kind, size, key, enumeration.
const std::vector<SchemaShape> kSchemas = {
    {"trans_schema",
     "trans_table",
     0,
     {{"trans_id", 0, 8, 1, ""},
      {"trans_action", 7, 4, 0, "TransAction"},
      {"trans_pos", 7, 4, 0, "TransPos"},
      {"trans_type", 7, 4, 0, "TransType"},
      {"trans_qty", 1, 8, 0, ""},
      {"trans_unitprice", 5, 8, 0, ""},
      {"trans_commission", 5, 8, 0, ""},
      {"trans_dttrade", 6, 8, 0, ""},
      {"trans_dtsettle", 6, 8, 0, ""},
      {"trans_dtjrnl", 6, 8, 0, ""},
      {"trans_sec_fee", 5, 8, 0, ""},
      {"trans_misc_fee", 5, 8, 0, ""},
      {"trans_fed_tax", 5, 8, 0, ""},
      {"trans_total", 5, 8, 0, ""},
      {"trans_note_user", 3, 250, 0, ""},
      {"trans_note_id", 3, 259, 0, ""},
      {"trans_recon", 7, 4, 0, "ReconStatus"},
      {"trans_baseadj", 5, 8, 0, ""},
      {"acct_id", 0, 4, 0, ""},
      {"lock_id", 0, 4, 0, ""},
      {"undo_id", 0, 4, 0, ""},
      {"sym_name", 3, 30, 0, ""},
      {"trans_dup", 0, 4, 0, "TransDuplicate"},
      {"trans_ref_id", 0, 8, 0, ""},
      {"trans_trade_num", 0, 8, 0, ""},
      {"trans_lot_num", 0, 4, 0, ""},
      {"trans_jrnl_in", 8, 1, 0, ""},
      {"trans_exassadj", 5, 8, 0, ""},
      {"trans_fx", 5, 8, 0, ""},
      {"trans_change_date", 6, 8, 0, ""}}},
    {"mutual_fund_schema",
     "mutual_fund_table",
     1,
     {{"trans_id", 0, 8, 1, ""},
      {"fund_div_pay_type", 7, 4, 0, "DivPayType"},
      {"fund_div_tax", 8, 1, 0, ""},
      {"fund_div_tax_over", 8, 1, 0, ""},
      {"fund_donor_adj", 2, 8, 0, ""},
      {"fund_fair_mark_val", 2, 8, 0, ""},
      {"fund_gift_tax_paid", 2, 8, 0, ""}}},
    {"grp_schema",
     "grp_table",
     0,
     {{"grp_id", 0, 4, 1, ""},
      {"grp_st_gl", 5, 10, 0, ""},
      {"grp_lt_gl", 5, 10, 0, ""},
      {"grp_vlt_gl", 5, 10, 0, ""},
      {"grp_qty", 1, 10, 0, ""},
      {"grp_open_qty", 1, 10, 0, ""},
      {"trans_id_close", 0, 4, 0, ""},
      {"trans_id_open", 0, 4, 0, ""},
      {"grp_type", 0, 4, 0, ""},
      {"grp_locked", 8, 1, 0, ""}}},
    {"ws_adj_schema",
     "ws_adj_table",
     1,
     {{"ws_id", 0, 8, 1, ""},
      {"grp_id", 0, 8, 1, ""},
      {"ws_qty", 1, 10, 0, ""},
      {"ws_amt", 5, 10, 0, ""},
      {"ws_date", 6, 8, 0, ""}}},
    {"cb_adj_schema",
     "cb_adj_table",
     1,
     {{"cb_id", 0, 8, 1, ""},
      {"grp_id", 0, 8, 1, ""},
      {"cb_qty", 1, 10, 0, ""},
      {"cb_amt", 5, 10, 0, ""},
      {"cb_cost", 5, 10, 0, ""},
      {"cb_date", 6, 8, 0, ""}}},
    {"tax_family_schema",
     "tax_family_table",
     1,
     {{"tax_family_id", 0, 8, 1, ""},
      {"tf_entry_num", 0, 4, 0, ""},
      {"corp_action_date", 6, 8, 0, ""},
      {"sym_name", 3, 30, 0, ""}}},
    {"corp_event_schema",
     "corp_event_table",
     1,
     {{"event_id", 0, 8, 1, ""},        {"event_type", 7, 4, 0, "CorpEventType"},
      {"event_multiple", 1, 10, 0, ""}, {"event_divisor", 1, 10, 0, ""},
      {"event_price", 5, 10, 0, ""},    {"event_rem_price", 5, 10, 0, ""},
      {"event_date", 6, 8, 0, ""},      {"event_desc", 3, 50, 0, ""},
      {"sym_name", 3, 30, 0, ""},       {"sym_name_to", 3, 30, 0, ""},
      {"sym_name_root", 3, 30, 0, ""},  {"ca_start_date", 6, 8, 0, ""},
      {"ca_end_date", 6, 8, 0, ""},     {"old_basis", 2, 8, 0, ""},
      {"new_basis", 2, 8, 0, ""},       {"ca_range", 0, 8, 0, ""},
      {"ca_branch", 0, 8, 0, ""},       {"frac_mgmt_type", 7, 4, 0, "FractMgmtType"},
      {"tax_family_id", 0, 8, 0, ""},   {"ca_seq_num", 0, 4, 0, ""},
      {"ca_num", 0, 4, 0, ""},          {"ca_change_date", 6, 8, 0, ""},
      {"ca_applied", 8, 1, 0, ""},      {"ca_applied_date", 6, 8, 0, ""},
      {"ca_record_date", 6, 8, 0, ""}}},
    {"ca_trans_schema",
     "ca_trans_table",
     0,
     {{"event_id", 0, 8, 1, ""},
      {"open_trans_id", 0, 8, 1, ""},
      {"close_trans_id", 0, 8, 0, ""},
      {"orig_trans_id", 0, 8, 0, ""}}},
    {"event_schema",
     "event_table",
     1,
     {{"event_id", 0, 8, 1, ""},
      {"event_type", 7, 4, 0, "EventType"},
      {"event_date", 6, 8, 0, ""},
      {"event_qty", 2, 8, 0, ""},
      {"trans_id", 0, 8, 0, ""},
      {"gen_trans_id", 0, 8, 0, ""}}},
    {"m2m_event_schema",
     "m2m_event_table",
     0,
     {{"event_id", 0, 8, 1, ""}, {"event_date", 6, 8, 0, ""}, {"acct_id", 0, 4, 0, ""}}},
    {"m2m_trans_schema",
     "m2m_trans_table",
     0,
     {{"event_id", 0, 8, 1, ""}, {"open_trans_id", 0, 8, 1, ""}, {"close_trans_id", 0, 8, 0, ""}}},
};

// Each table as the server holds it. Ids that count up for the life of the
// data, the references to them and scaled amounts are 64-bit.
const std::vector<TableShape> kTables = {
    {"trans_table",
     {"trans_id bigint unsigned NO auto_increment",
      "trans_action tinyint unsigned NO",
      "trans_pos tinyint unsigned NO",
      "trans_type tinyint unsigned NO",
      "trans_qty bigint NO",
      "trans_unitprice bigint unsigned NO",
      "trans_commission bigint unsigned YES",
      "trans_dttrade datetime NO",
      "trans_dtsettle datetime YES",
      "trans_dtjrnl datetime YES",
      "trans_sec_fee bigint unsigned YES",
      "trans_misc_fee bigint unsigned YES",
      "trans_fed_tax bigint unsigned YES",
      "trans_total bigint NO",
      "trans_note_user varchar(1500) YES",
      "trans_note_id varchar(1554) YES",
      "trans_recon tinyint unsigned YES =0",
      "trans_baseadj bigint YES =0",
      "acct_id int unsigned NO",
      "lock_id tinyint unsigned YES",
      "undo_id tinyint unsigned YES",
      "sym_name varchar(180) NO",
      "trans_dup tinyint unsigned YES =0",
      "trans_ref_id bigint unsigned YES",
      "trans_trade_num bigint unsigned YES",
      "trans_lot_num tinyint unsigned YES",
      "trans_jrnl_in tinyint YES =0",
      "trans_exassadj bigint YES =0",
      "trans_fx bigint YES =1000000",
      "trans_change_date datetime YES",
      "trans_made_by bigint unsigned YES",
      "trans_restored_from bigint unsigned YES",
      "trans_restored_home varchar(64) YES"},
     {"PRIMARY(trans_id)", "trans_index1(acct_id)", "trans_index2(sym_name)", "trans_index3(lock_id)",
      "trans_index4(trans_ref_id)", "trans_index5(trans_note_id)", "trans_index6(trans_made_by)",
      "acct_id>accts_table.acct_id", "sym_name>sym_table.sym_name", "lock_id>lock_table.lock_id"}},
    {"mutual_fund_table",
     {"trans_id bigint unsigned NO", "fund_div_pay_type tinyint unsigned YES", "fund_div_tax tinyint YES",
      "fund_div_tax_over tinyint YES", "fund_donor_adj bigint YES", "fund_fair_mark_val bigint YES",
      "fund_gift_tax_paid bigint YES"},
     {"PRIMARY(trans_id)", "fund_index1(trans_id)", "trans_id>trans_table.trans_id"}},
    {"grp_table",
     {"grp_id bigint unsigned NO auto_increment", "grp_qty bigint NO", "grp_st_gl bigint NO",
      "grp_lt_gl bigint NO", "grp_vlt_gl bigint NO", "grp_type tinyint unsigned NO",
      "trans_id_open bigint unsigned NO", "trans_id_close bigint unsigned YES", "grp_open_qty bigint YES =0",
      "grp_locked tinyint YES =0"},
     {"PRIMARY(grp_id)", "grp_index1(trans_id_open)", "grp_index2(trans_id_close)",
      "trans_id_open>trans_table.trans_id", "trans_id_close>trans_table.trans_id"}},
    {"ws_adj_table",
     {"ws_id smallint unsigned NO", "grp_id bigint unsigned NO", "ws_qty bigint NO", "ws_amt bigint NO",
      "ws_date datetime NO"},
     {"PRIMARY(ws_id,grp_id)", "ws_index1(grp_id)", "grp_id>grp_table.grp_id"}},
    {"cb_adj_table",
     {"cb_id smallint unsigned NO", "grp_id bigint unsigned NO", "cb_qty bigint NO", "cb_amt bigint NO",
      "cb_cost bigint NO", "cb_date datetime NO"},
     {"PRIMARY(cb_id,grp_id)", "cb_index1(grp_id)", "grp_id>grp_table.grp_id"}},
    {"tax_family_table",
     {"tax_family_id bigint unsigned NO auto_increment", "tf_entry_num tinyint unsigned NO",
      "corp_action_date datetime NO", "sym_name varchar(180) NO"},
     {"PRIMARY(tax_family_id)", "tax_family_index1(sym_name)", "sym_name>sym_table.sym_name"}},
    {"corp_event_table",
     {"event_id bigint unsigned NO auto_increment",
      "event_type tinyint unsigned YES",
      "event_multiple bigint unsigned NO",
      "event_divisor bigint unsigned NO",
      "event_price bigint unsigned YES",
      "event_rem_price bigint unsigned YES",
      "event_date datetime NO",
      "event_desc varchar(300) YES",
      "sym_name varchar(180) NO",
      "sym_name_to varchar(180) YES",
      "sym_name_root varchar(180) YES",
      "ca_start_date datetime YES",
      "ca_end_date datetime YES",
      "old_basis bigint unsigned YES",
      "new_basis bigint unsigned YES",
      "ca_range int YES",
      "ca_branch int YES",
      "frac_mgmt_type tinyint unsigned YES",
      "tax_family_id bigint unsigned YES",
      "ca_seq_num smallint unsigned YES",
      "ca_num smallint unsigned YES",
      "ca_change_date datetime YES",
      "ca_applied tinyint unsigned YES",
      "ca_applied_date datetime YES",
      "ca_record_date datetime NO"},
     {"PRIMARY(event_id)", "corp_event_index1(sym_name)", "corp_event_index2(sym_name_to)",
      "sym_name>sym_table.sym_name", "sym_name_to>sym_table.sym_name",
      "tax_family_id>tax_family_table.tax_family_id"}},
    {"ca_trans_table",
     {"event_id bigint unsigned NO", "close_trans_id bigint unsigned NO", "open_trans_id bigint unsigned YES",
      "orig_trans_id bigint unsigned YES"},
     {"PRIMARY(event_id,close_trans_id)", "ca_trans_index1(event_id)", "ca_trans_index2(close_trans_id)",
      "ca_trans_index3(open_trans_id)", "ca_trans_index4(orig_trans_id)", "event_id>corp_event_table.event_id",
      "close_trans_id>trans_table.trans_id", "open_trans_id>trans_table.trans_id",
      "orig_trans_id>trans_table.trans_id"}},
    {"event_table",
     {"event_id bigint unsigned NO auto_increment", "event_type tinyint unsigned NO",
      "event_date datetime NO", "event_qty bigint NO", "trans_id bigint unsigned NO",
      "gen_trans_id bigint unsigned YES", "gen_made tinyint unsigned YES"},
     {"PRIMARY(event_id)", "event_index1(trans_id)", "event_index2(gen_trans_id)",
      "trans_id>trans_table.trans_id", "gen_trans_id>trans_table.trans_id"}},
    {"m2m_event_table",
     {"event_id int unsigned NO auto_increment", "event_date datetime NO", "acct_id int unsigned NO"},
     {"PRIMARY(event_id)", "m2m_event_index1(acct_id)", "acct_id>accts_table.acct_id"}},
    {"m2m_trans_table",
     {"event_id int unsigned NO", "open_trans_id bigint unsigned NO", "close_trans_id bigint unsigned NO"},
     {"PRIMARY(event_id,open_trans_id)", "m2m_trans_index1(event_id)", "m2m_trans_index2(open_trans_id)",
      "m2m_trans_index3(close_trans_id)", "event_id>m2m_event_table.event_id",
      "open_trans_id>trans_table.trans_id", "close_trans_id>trans_table.trans_id"}},
};

// Needs no fixture, since it looks only at definitions: the managers of the shared Database
// instance and the list of create statements.
TEST(TradeSchemas, ColumnsAndTableObjectsAreRegisteredAsDefined) {
  Database* db = Database::Instance();
  for (const SchemaShape& want : kSchemas) {
    // Both lookups are asserted because the results are dereferenced right after; a missing name
    // would otherwise crash the run instead of failing with the name shown.
    const DBSchemaDef* schema = db->GetSchemaMgr()->get(want.schema);
    ASSERT_NE(schema, nullptr) << want.schema;
    schematest::ExpectSchema(*schema, want);
    DBTableBase* table = db->GetTableMgr()->get(want.table);
    ASSERT_NE(table, nullptr) << want.table;
    EXPECT_EQ(table->getGroup(), want.group) << want.table;
    // Compares addresses: the table object has to point at the very schema that the schema manager
    // hands out, not at an equal one.
    EXPECT_EQ(table->getSchema(), schema) << want.table;
  }
  // Every table of the family has a statement, in the order of the list above.
  const auto& statements = TradeCreateStatements();
  // Must stop the test on a mismatch, because the loop indexes the statements by the size of
  // kTables.
  ASSERT_EQ(statements.size(), kTables.size());
  for (size_t i = 0; i < kTables.size(); ++i) {
    // The order is more than a convention. A table with a foreign key can normally be created only
    // after the table it refers to, and the list keeps to that: grp_table comes before
    // ws_adj_table, for example, and tax_family_table before corp_event_table.
    EXPECT_EQ(statements[i].first, kTables[i].table);
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // blank and bracket after the name make sure that the whole table name is compared, not just
    // the beginning of a longer one.
    EXPECT_EQ(statements[i].second.rfind(std::string("create table ") + kTables[i].table + " (", 0), 0u);
  }
}

// Base of the tests that need rows: the database fixture plus account 1, which every transaction
// made by AddTrans belongs to.
class TradeTablesTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // Must follow the base SetUp and come before any AddTrans, whose rows refer to this account by
    // foreign key.
    ASSERT_TRUE(qmtest::InsertAccount(1));
  }

  // A purchase of account 1 in !STOCK!; its id as text.
  std::string AddTrans() {
    // Fills just the columns that are NOT NULL and have no default, which the defaults test relies
    // on. The numbers are stored values: 100000000 is a quantity of 100, 10000000 a price of 10,
    // and the total of -1000000000 is the 1,000 paid out.
    unsigned long long id = 0;
    // EXPECT, because an ASSERT returns without a value and so does not compile in a function that
    // returns a string.
    EXPECT_TRUE(
        db->InsertAndGetId("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, "
                           "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name) values "
                           "(0, 0, 0, 100000000, 10000000, '2009-01-15 14:30:00', -1000000000, 1, '!STOCK!')",
                           id));
    // Text suits the callers, which splice the id into SQL or set it as a field.
    return std::to_string(id);
  }

  // Set when the test object is constructed, so it is ready before SetUp runs.
  Database* db = Database::Instance();
};

TEST_F(TradeTablesTest, ServerHoldsEachTableAsDefined) {
  for (const TableShape& want : kTables) schematest::ExpectTableShape(want);
  // Looks at the whole qm_db schema, not just at the tables listed here. A table on an engine such
  // as MyISAM would accept its foreign keys and then ignore them, so that the cascades would
  // silently do nothing.
  EXPECT_EQ(ScalarOf("select count(*) from information_schema.tables where table_schema = 'qm_db' "
                     "and engine <> 'InnoDB'"),
            "0");
}

// Takes each later index away, lets AddLaterIndexes run twice, and checks that the index is back
// once and that the data is untouched.
TEST_F(TradeTablesTest, AHomeMadeWithoutTheLaterIndexesGetsThemAtStartWithItsRows) {
  // Inserted before any index is dropped, so that the last check can show that the row outlived
  // all the changes.
  const std::string trade = AddTrans();
  // Each index added after the first homes were made: table, index, column,
  // and whether a home of before had the server's own index of the column's
  // foreign key in its place.
  const struct {
    const char* table;
    const char* index;
    const char* column;
    bool foreignKeyIndex;
  } kLater[] = {
      {"trans_table", "trans_index4", "trans_ref_id", false},
      {"trans_table", "trans_index5", "trans_note_id", false},
      {"trans_table", "trans_index6", "trans_made_by", false},
      {"ca_trans_table", "ca_trans_index4", "orig_trans_id", true},
  };
  // One index at a time: each is restored before the next is dropped, so a failure points at a
  // single entry of the list.
  for (const auto& later : kLater) {
    SCOPED_TRACE(later.index);
    // information_schema.statistics has one row for each column of an index. The count is
    // therefore 1 when this index covers this column, and 0 when the index is missing or is built
    // on another column.
    const std::string index = std::string("select count(*) from information_schema.statistics where table_schema = "
                                          "'qm_db' and table_name = '") +
                              later.table + "' and index_name = '" + later.index + "' and column_name = '" +
                              later.column + "'";
    // Makes sure that the table starts with the index; otherwise the drop below would fail for a
    // reason that has nothing to do with the upgrade.
    ASSERT_EQ(ScalarOf(index), "1");
    // A home of before: the index missing.
    if (later.foreignKeyIndex)
      ASSERT_TRUE(db->Execute(std::string("create index ") + later.column + " on " + later.table + " (" +
                              later.column + ")"));
    // InnoDB refuses to drop the last index that serves a foreign key. For orig_trans_id the
    // substitute made just above, named after the column, has to be there first; the other three
    // columns have no foreign key and need none.
    ASSERT_TRUE(db->Execute(std::string("drop index ") + later.index + " on " + later.table));
    // Shows that the starting state is real: without it, a drop that did nothing would let the
    // checks below pass.
    ASSERT_EQ(ScalarOf(index), "0");
    // The first start has to add the index. The second finds it present and has to succeed without
    // trying to create it again, since the server refuses a second index of the same name.
    for (int start = 0; start < 2; ++start) {
      EXPECT_TRUE(AddLaterIndexes(*db)) << "start " << start;
      EXPECT_EQ(ScalarOf(index), "1") << "start " << start;
    }
  }
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + trade), "1");
}

// Reads the values that the server gives to columns left out of the insert, then tries the
// references to the lock kind and the security.
TEST_F(TradeTablesTest, TransactionDefaultsAndForeignKeys) {
  std::string id = AddTrans();
  // AddTrans names none of these six columns. The exchange factor trans_fx starts at 1000000,
  // which is 1 in scaled form, so an amount multiplied by it stays the same; the others start at
  // 0.
  EXPECT_EQ(ScalarOf("select concat(trans_fx, '|', trans_recon, '|', trans_dup, '|', trans_baseadj, '|', "
                     "trans_jrnl_in, '|', trans_exassadj) from trans_table where trans_id = " +
                     id),
            "1000000|0|0|0|0|0");
  // lock_id names a lock kind; an unknown one is refused.
  EXPECT_TRUE(Exec("update trans_table set lock_id = 2 where trans_id = " + id));
  // 9 fits the column type as well as 2 does, so only the foreign key to lock_table can refuse it.
  EXPECT_FALSE(Exec("update trans_table set lock_id = 9 where trans_id = " + id));
  // Every required column is present and account 1 exists; the unknown security is the one thing
  // wrong with this row.
  EXPECT_FALSE(Exec(
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
      "trans_dttrade, trans_total, acct_id, sym_name) values (0, 0, 0, 1, 1, '2009-01-15', 1, 1, 'NOPE')"));
}

// load takes bare values without column names, so their order is the contract. It follows
// grp_schema, which differs from the table: the table has grp_qty second, while the schema puts
// the three gains before it and the closing transaction before the opening one.
TEST_F(TradeTablesTest, GroupRowIsReadInSchemaOrder) {
  // Two different transactions, so that swapping the opening and closing ids would show in the
  // result.
  std::string open = AddTrans(), close = AddTrans();
  HTable rows;
  // grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty,
  // trans_id_close, trans_id_open, grp_type, grp_locked
  rows.push_back({"", "1.5", "-2.25", "3", "100", "40", close, open, "3", "1"});
  // The empty grp_id leaves the numbering to the server. The values differ from one another, so
  // one that landed in the wrong column would be noticed.
  ASSERT_TRUE(db->load(rows, "grp_table"));
  // Gains and quantities are scaled by 1,000,000: -2.25 becomes -2250000 and 40 becomes 40000000.
  // grp_type, the ids and the locked flag are stored as given.
  EXPECT_EQ(
      ScalarOf("select concat(grp_qty, '|', grp_st_gl, '|', grp_lt_gl, '|', grp_vlt_gl, '|', grp_type, "
               "'|', trans_id_open, '|', trans_id_close, '|', grp_open_qty, '|', grp_locked) from grp_table"),
      "100000000|1500000|-2250000|3000000|3|" + open + "|" + close + "|40000000|1");
  // Groups may share an opening or a closing transaction.
  rows.clear();
  // The list was cleared first, as the earlier group would otherwise be loaded a second time and
  // the count below would be 3.
  rows.push_back({"", "0", "0", "0", "1", "0", close, open, "0", "0"});
  EXPECT_TRUE(db->load(rows, "grp_table"));
  // The indexes on both transaction columns must not be unique, since the two groups now name the
  // same pair.
  EXPECT_EQ(Count("grp_table"), 2);
}

// A home of before the made mark: at its start the column comes, and the
// trades its link rows name as made (never the origin) carry their action.
TEST_F(TradeTablesTest, AHomeWithoutTheMadeMarkGetsItFromItsLinkRowsAtStart) {
  // Ids rise in the order of these calls, which the expected text below depends on. plain appears
  // in no link row and serves as the control.
  const std::string origin = AddTrans(), close = AddTrans(), made = AddTrans(), plain = AddTrans();
  // The link row below needs its event first. The multiple and divisor are stored values, 2 and 1,
  // and the event id 7 is the mark expected later.
  ASSERT_TRUE(
      Exec("insert into corp_event_table (event_id, event_multiple, event_divisor, event_date, sym_name, "
           "ca_record_date) values (7, 2000000, 1000000, '2009-01-15', '!STOCK!', '2009-01-10')"));
  // Uses each transaction column of the link for a different trade, so that the roles can be told
  // apart: the closing and the opening trade count as made by the event, the origin does not.
  ASSERT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values (7, " +
                   close + ", " + made + ", " + origin + ")"));
  // The server drops an index together with its last column, so trans_index6 goes with
  // trans_made_by.
  ASSERT_TRUE(Exec("alter table trans_table drop column trans_restored_home, drop column trans_restored_from, "
                   "drop column trans_made_by"));
  // On the second start the columns exist already, and the marks must come out the same.
  for (int start = 0; start < 2; ++start) {
    EXPECT_TRUE(AddLaterIndexes(*db)) << "start " << start;
    // With ids 1 to 4 the expected text is 1:-,2:7,3:7,4:-. IFNULL is needed because concat with a
    // NULL gives NULL, and group_concat skips NULLs: the unmarked trades would vanish from the
    // text instead of showing a dash.
    EXPECT_EQ(ScalarOf("select group_concat(concat(trans_id, ':', IFNULL(trans_made_by, '-')) order by trans_id) "
                       "from trans_table"),
              origin + ":-," + close + ":7," + made + ":7," + plain + ":-")
        << "start " << start;
    // All four trades are counted, so this shows both that the column is back and that nothing was
    // filled into it; the next check does the same for the other column.
    EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_restored_from IS NULL"), "4");
    EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_restored_home IS NULL"), "4");
  }
}

// The table and the schema differ in their keys. The server's primary key is event_id with
// close_trans_id, whereas ca_trans_schema marks event_id with open_trans_id.
TEST_F(TradeTablesTest, CorporateActionLinkKeys) {
  std::string close = AddTrans();
  ASSERT_TRUE(
      Exec("insert into corp_event_table (event_id, event_multiple, event_divisor, event_date, sym_name, "
           "ca_record_date) values (1, 2000000, 1000000, '2009-01-15', '!STOCK!', '2009-01-10')"));
  // open_trans_id is nullable although the schema marks it as a key column.
  EXPECT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id) values (1, " + close + ")"));
  // Gives another open_trans_id than the row before, and a valid one. It is still refused, because
  // the event and the closing transaction repeat. If the server used the schema's key columns,
  // this row would be accepted.
  EXPECT_FALSE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id) values (1, " +
                    close + ", " + close + ")"));
}

// Writes ids above 65,535 and amounts whose scaled form needs more than 32 bits, then compares the
// stored numbers digit by digit.
TEST_F(TradeTablesTest, IdsAndScaledValuesBeyondTheOld16And32BitRanges) {
  std::string t = AddTrans();
  // The order of the cases matters, because the rows stay in place from one to the next: the cost
  // adjustment refers to group 70000, the corporate event to tax family 70000, and the link row to
  // event 70000. Moving a case above the row it names would make its insert fail on the foreign
  // key.
  struct Case {
    const char* table;
    const char* schema;
    std::vector<std::pair<const char*, std::string>> fields;
    const char* readBack;  // a select of the stored numbers
    const char* stored;
  } cases[] = {
      {"grp_table",
       "grp_schema",
       {{"grp_id", "70000"},
        {"grp_st_gl", "0"},
        {"grp_lt_gl", "0"},
        {"grp_vlt_gl", "0"},
        {"grp_qty", "1"},
        {"grp_type", "0"},
        {"trans_id_open", t}},
       "select concat(grp_id) from grp_table",
       "70000"},
      {"cb_adj_table",
       "cb_adj_schema",
       {{"cb_id", "1"},
        {"grp_id", "70000"},
        {"cb_qty", "12.5"},
        {"cb_amt", "-3.25"},
        {"cb_cost", "150000.75"},
        {"cb_date", "01/15/2009"}},
       "select concat(grp_id, '|', cb_qty, '|', cb_amt, '|', cb_cost) from cb_adj_table",
       "70000|12500000|-3250000|150000750000"},
      {"mutual_fund_table",
       "mutual_fund_schema",
       {{"trans_id", t},
        {"fund_donor_adj", "1000000.25"},
        {"fund_fair_mark_val", "-2500"},
        {"fund_gift_tax_paid", "4295"}},
       "select concat(fund_donor_adj, '|', fund_fair_mark_val, '|', fund_gift_tax_paid) from "
       "mutual_fund_table",
       "1000000250000|-2500000000|4295000000"},
      {"tax_family_table",
       "tax_family_schema",
       {{"tax_family_id", "70000"},
        {"tf_entry_num", "1"},
        {"corp_action_date", "01/15/2009"},
        {"sym_name", "!STOCK!"}},
       "select concat(tax_family_id) from tax_family_table",
       "70000"},
      {"corp_event_table",
       "corp_event_schema",
       {{"event_id", "70000"},
        {"event_multiple", "5000"},
        {"event_divisor", "1"},
        {"event_date", "01/15/2009"},
        {"sym_name", "!STOCK!"},
        {"tax_family_id", "70000"},
        {"ca_record_date", "01/10/2009"}},
       "select concat(event_id, '|', event_multiple, '|', tax_family_id) from corp_event_table",
       "70000|5000000000|70000"},
      {"ca_trans_table",
       "ca_trans_schema",
       {{"event_id", "70000"}, {"close_trans_id", t}},
       "select concat(event_id) from ca_trans_table",
       "70000"},
      {"event_table",
       "event_schema",
       {{"event_id", "70000"},
        {"event_type", "1"},
        {"event_date", "01/15/2009"},
        {"event_qty", "1"},
        {"trans_id", t}},
       "select concat(event_id) from event_table",
       "70000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    // Each case goes through its schema rather than plain SQL, so the conversion from text to
    // scaled integers is tested along with the column width.
    DBData record(c.schema);
    for (const auto& [column, value] : c.fields) ASSERT_TRUE(record.SetField(column, value)) << column;
    ASSERT_TRUE(db->insert(record, c.table, false));
    // Examples: a cost of 150000.75 is stored as 150000750000, and 4295 as 4295000000, just past
    // the unsigned 32-bit limit of 4294967295. The concat in each select delivers the stored
    // digits as text.
    EXPECT_EQ(ScalarOf(c.readBack), c.stored);
  }
  // Counters go on past 65,535.
  ASSERT_TRUE(
      Exec("insert into event_table (event_type, event_date, event_qty, trans_id) "
           "values (1, '2009-01-15', 1, " +
           t + ")"));
  // After an explicit id of 70000 the counter continues from there, so the row inserted without an
  // id gets 70001.
  EXPECT_EQ(ScalarOf("select max(event_id) from event_table"), "70001");
  // A duplicate may refer to a transaction id past the 32-bit range.
  EXPECT_TRUE(Exec("update trans_table set trans_ref_id = 5000000000 where trans_id = " + t));
  // trans_ref_id has an index but no foreign key, which is why the update can name an id that no
  // transaction has.
  EXPECT_EQ(ScalarOf("select concat(trans_ref_id) from trans_table where trans_id = " + t), "5000000000");
}

// Places one transaction in a different role in each dependent table, so that a missing cascade on
// one column cannot hide behind another.
TEST_F(TradeTablesTest, DeletingATransactionRemovesEverythingThatNamesIt) {
  // a is the one deleted. b and keep fill the other references and must survive.
  std::string a = AddTrans(), b = AddTrans(), keep = AddTrans();
  // Parents precede children throughout: the group before its two adjustments, each event before
  // its link row. Transaction a is the closing side of the group, the generated trade of the
  // event, the opening side of the mark-to-market link and the origin of the corporate action
  // link.
  const std::string statements[] = {
      "insert into mutual_fund_table (trans_id, fund_donor_adj) values (" + a + ", 1)",
      "insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
      "trans_id_close) values (1, 1, 0, 0, 0, 0, " +
          keep + ", " + a + ")",
      "insert into ws_adj_table values (1, 1, 1, 1, '2009-01-15')",
      "insert into cb_adj_table values (1, 1, 1, 1, 1, '2009-01-15')",
      "insert into event_table (event_type, event_date, event_qty, trans_id, gen_trans_id) values "
      "(1, '2009-01-15', 1, " +
          b + ", " + a + ")",
      "insert into m2m_event_table (event_id, event_date, acct_id) values (1, '2009-12-31', 1)",
      "insert into m2m_trans_table values (1, " + a + ", " + b + ")",
      "insert into corp_event_table (event_id, event_multiple, event_divisor, event_date, sym_name, "
      "ca_record_date) values (1, 2000000, 1000000, '2009-01-15', '!STOCK!', '2009-01-10')",
      "insert into ca_trans_table (event_id, close_trans_id, orig_trans_id) values (1, " + b + ", " + a + ")",
  };
  // Stops at the first refused statement, since a table left empty here would pass the checks
  // after the delete without proving anything.
  for (const std::string& sql : statements) ASSERT_TRUE(Exec(sql)) << sql;
  ASSERT_TRUE(Exec("delete from trans_table where trans_id = " + a));
  // The two adjustment tables have no transaction column. Their rows disappear because group 1
  // does, which makes this a cascade of two steps.
  for (const char* table : {"mutual_fund_table", "grp_table", "ws_adj_table", "cb_adj_table", "event_table",
                            "m2m_trans_table", "ca_trans_table"})
    EXPECT_EQ(Count(table), 0) << table;
  // b and keep are left: removing a row that refers to a transaction does not remove that
  // transaction.
  EXPECT_EQ(Count("trans_table"), 2);
  // The events themselves are parents of the link rows and refer to no transaction, so they remain
  // when their links are gone.
  EXPECT_EQ(Count("m2m_event_table"), 1);
  EXPECT_EQ(Count("corp_event_table"), 1);
  // Deleting the account takes its transactions and mark-to-market events along.
  ASSERT_TRUE(Exec("delete from accts_table where acct_id = 1"));
  // The remaining two transactions belong to account 1 and go with it; the mark-to-market event
  // follows through its own acct_id.
  EXPECT_EQ(Count("trans_table"), 0);
  EXPECT_EQ(Count("m2m_event_table"), 0);
}

}  // namespace
