// A security-master reply applied to the symbol tables and the tables that
// name symbols, and the totals recomputed for the described symbols.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "services/QmServices.h"
#include "services/SecurityMasterReply.h"
#include "services/ServicesSymboDAO.h"
#include "services/SymbolTotalsRecalc.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

// The helpers splice their arguments into SQL unchanged, so a name brings its own quotes, and an
// apostrophe in it is written the way the tables hold it, as &apos;.
class SecurityMasterApplyTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  }

  // By default sym_qm_sym is SQL NULL, a symbol without a service symbol; pass a quoted name to
  // give it one. A failed ASSERT in here ends only this helper, not the calling test.
  static void AddSymbol(const std::string& literal, int type, const std::string& qmSym = "NULL") {
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cusid, sym_qm_sym) "
                             "values (" + literal + ", " + literal + ", " + std::to_string(type) + ", 'LOCAL', " +
                             qmSym + ")"));
  }

  // One row naming the symbol in each of the four tables.
  static void AddRows(const std::string& literal, int portType = 1) {
    // Amounts are stored in millionths: a quantity of 10 at 12.5 gives a total of 125, stored as
    // 125000000.
    ASSERT_TRUE(qmtest::Exec(
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
        "trans_total, acct_id, sym_name) values (0, 1, 1, 10000000, 12500000, '2020-01-06 15:00:00', 125000000, "
        "1, " + literal + ")"));
    ASSERT_TRUE(qmtest::Exec("insert into position_table (pos_date, sym_name, acct_id, pos_type, pos_ocm) values "
                             "('2020-01-06 15:00:00', " + literal + ", 1, 1, 0)"));
    ASSERT_TRUE(qmtest::Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, "
                             "ca_record_date, sym_name) values (0, 2000000, 1000000, '2020-02-01 00:00:00', "
                             "'2020-02-01 00:00:00', " + literal + ")"));
    // The table's key refuses two rows of the same account, symbol and type, so portType decides
    // whether the rows of two symbols can come together under one name.
    ASSERT_TRUE(qmtest::Exec("insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_value) "
                             "values (1, " + literal + ", " + std::to_string(portType) + ", 10000000, 125000000)"));
  }

  // How many rows of the four tables name the symbol.
  static std::string RowsOf(const std::string& literal) {
    std::string counts;
    for (const char* table : {"trans_table", "position_table", "corp_event_table", "port_table"}) {
      if (!counts.empty()) counts += ",";
      counts += qmtest::ScalarOf(std::string("select count(*) from ") + table + " where sym_name = " + literal);
    }
    return counts;
  }

  // Text of the symbol tables and of the names in the other four, to compare the database before
  // and after. Sorting makes it independent of row order. A NULL service symbol or record id
  // becomes a dash because concat_ws skips NULL, and the outer ifnull covers an empty table, for
  // which group_concat gives NULL. A change in a column that is not listed does not show.
  static std::string Snapshot() {
    std::string text;
    for (const char* table : {"sym_table", "inactive_sym_table"})
      text += qmtest::ScalarOf(std::string("select ifnull(group_concat(concat_ws(',', sym_name, sym_research, "
                                           "sym_cusid, ifnull(sym_qm_sym, '-'), ifnull(sm_record_id, '-')) "
                                           "order by sym_name separator ';'), '') from ") + table) + "#";
    for (const char* table : {"trans_table", "position_table", "corp_event_table", "port_table"})
      text += qmtest::ScalarOf(std::string("select ifnull(group_concat(sym_name order by sym_name), '') from ") +
                               table) + "#";
    return text;
  }

  static SecurityMasterReply ReplyOf(const std::string& json) {
    SecurityMasterReply reply;
    EXPECT_TRUE(reply.Parse(json));
    return reply;
  }

  // A broker element mapping a local name to a service symbol.
  static std::string Broker(const std::string& local, const std::string& service, const std::string& type,
                            const std::string& id, const std::string& extra = "") {
    // The extra text lands directly after the last field, so it must begin with its own comma.
    // Values are not escaped for JSON.
    return "{\"broker_symbol\": \"" + local + "\", \"id\": \"" + id + "\", \"security\": {\"qm_symbol\": \"" +
           service + "\", \"security_type\": \"" + type + "\", \"cusip\": \"MASTER\", \"id\": \"" + id + "\"" +
           extra + "}}";
  }

  // Applies the reply as the update does, in one transaction.
  static bool Apply(const SecurityMasterReply& reply) {
    Database* db = Database::Instance();
    EXPECT_TRUE(db->BeginTransaction());
    ServicesSymboDAO dao;
    const bool ok = dao.ApplySecurityMasterReply(reply.BrokerMap(), reply.MasterMap());
    // Ends the transaction on both paths, with 1 for an applied reply and 2 for a refused one, so
    // that none stays open for the queries that follow.
    EXPECT_TRUE(db->EndTransaction(ok ? 1 : 2));
    return ok;
  }
};

}  // namespace

TEST_F(SecurityMasterApplyTest, LocalNamesMoveToTheServiceSymbol) {
  // In the first pass the service symbol is missing and has to be inserted; in the second it
  // exists and has to be updated. SetUp runs once per test, so each pass needs its own fresh
  // database and account.
  for (bool localXyz : {false, true}) {
    SCOPED_TRACE(localXyz ? "with a local XYZ" : "without a local XYZ");
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    AddSymbol("'XYZ1'", 1);
    AddRows("'XYZ1'");
    // Stored with &apos; while the reply below says O'NEIL, so the move depends on the two forms
    // being matched up.
    AddSymbol("'O&apos;NEIL'", 0);
    AddRows("'O&apos;NEIL'");
    AddSymbol("'KEPT'", 0);
    AddSymbol("'KEPT1'", 0, "'KEPT'");
    AddRows("'KEPT1'");
    if (localXyz) {
      AddSymbol("'XYZ'", 1);
      // A research symbol unlike the name shows later whether the update kept it or built a new
      // one.
      ASSERT_TRUE(qmtest::Exec("update sym_table set sym_research = 'LOCALXYZ' where sym_name = 'XYZ'"));
      AddRows("'XYZ'", 2);
    }
    const SecurityMasterReply reply =
        ReplyOf("{\"BrokerSecurityDetails\": [" + Broker("XYZ1", "XYZ", "Call Option (Equity)", "42") + ", " +
                Broker("O'NEIL", "ONEIL", "Stock", "43") + ", " + Broker("KEPT1", "KEPT", "Stock", "44") + "]}");
    ASSERT_TRUE(Apply(reply));

    // The service's symbol: inserted with a research symbol, or updated in place.
    EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', sym_research, sym_cusid, sym_qm_sym, sym_source, "
                               "sm_record_id) from sym_table where sym_name = 'XYZ'"),
              localXyz ? "LOCALXYZ,MASTER,XYZ,Security Master,42" : "XYZ.X,MASTER,XYZ,Security Master,42");
    // With a local XYZ, its own row and the moved one make two in each table, so nothing is merged
    // or dropped. The portfolio rows can meet because they have types 1 and 2.
    EXPECT_EQ(RowsOf("'XYZ'"), localXyz ? "2,2,2,2" : "1,1,1,1");
    // The local name is archived under the service's symbol and gone.
    EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', sym_qm_sym, sm_record_id, ifnull(sym_source, '')) from "
                               "inactive_sym_table where sym_name = 'XYZ1'"),
              "XYZ,42,");
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'XYZ1'"), "0");
    EXPECT_EQ(RowsOf("'XYZ1'"), "0,0,0,0");
    // A name with an apostrophe moves alike.
    EXPECT_EQ(RowsOf("'ONEIL'"), "1,1,1,1");
    EXPECT_EQ(qmtest::ScalarOf("select sym_qm_sym from inactive_sym_table where sym_name = 'O&apos;NEIL'"), "ONEIL");
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from sym_table where sym_name = 'O&apos;NEIL'"), "0");
    // A symbol that already carries its service symbol stays and keeps its rows.
    EXPECT_EQ(qmtest::ScalarOf("select sym_qm_sym from sym_table where sym_name = 'KEPT1'"), "KEPT");
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from inactive_sym_table where sym_name = 'KEPT1'"), "0");
    EXPECT_EQ(RowsOf("'KEPT1'"), "1,1,1,1");
  }
}

// OLD1 is archived under XYZ but is live again with trades of its own. A reply about ABC1 must not
// carry OLD1's rows to XYZ just because the archive links the two names.
TEST_F(SecurityMasterApplyTest, NameArchivedEarlierAndTradedAgainKeepsItsTrades) {
  AddSymbol("'XYZ'", 0, "'XYZ'");
  ASSERT_TRUE(qmtest::Exec("insert into inactive_sym_table (sym_name, sym_research, sym_type, sym_qm_sym) "
                           "values ('OLD1', 'OLD1', 0, 'XYZ')"));
  AddSymbol("'OLD1'", 0);
  AddRows("'OLD1'");
  AddSymbol("'ABC1'", 0);
  AddRows("'ABC1'");
  ASSERT_TRUE(Apply(ReplyOf("{\"BrokerSecurityDetails\": [" + Broker("ABC1", "ABC", "Stock", "7") + "]}")));
  EXPECT_EQ(RowsOf("'ABC'"), "1,1,1,1");
  EXPECT_EQ(RowsOf("'OLD1'"), "1,1,1,1");
  EXPECT_EQ(RowsOf("'XYZ'"), "0,0,0,0");
}

// A broker entry whose service symbol has no master record refuses the whole reply. ABC1 is a
// valid entry and sorts before XYZ1 in the map, so the unchanged snapshot also shows that good
// entries are not applied ahead of the bad one. The DAO is called without Apply, so no rollback by
// the fixture can hide a partial write.
TEST_F(SecurityMasterApplyTest, EntryWithoutMasterRecordChangesNothing) {
  AddSymbol("'XYZ1'", 0);
  AddRows("'XYZ1'");
  AddSymbol("'ABC1'", 0);
  AddRows("'ABC1'");
  const std::string before = Snapshot();
  const SecurityMasterReply reply = ReplyOf("{\"BrokerSecurityDetails\": [" + Broker("ABC1", "ABC", "Stock", "7") + "]}");
  std::map<std::string, SymbolFields> broker = reply.BrokerMap();
  broker["XYZ1"] = SymbolFields{{SymColumnName, "XYZ1"}, {SymColumnQmSym, "NOMASTER"}};
  ServicesSymboDAO dao;
  EXPECT_FALSE(dao.ApplySecurityMasterReply(broker, reply.MasterMap()));
  EXPECT_EQ(Snapshot(), before);
}

// The keys are column numbers: 3 holds the type, 6 the contract size, 15 the lot size and 16 the
// multiplier. Options take the contract size, futures and FOREX the product of the last two, and a
// stock ignores the sizes it is given. A size of zero counts as 1, so the future gives 100 x 1 =
// 100, while FOREX gives 2 x 3 = 6.
TEST(SymbolTotalsMultiplier, ByTypeWithSizesAtOrBelowZeroCountingAsOne) {
  struct Case {
    const char* name;
    SymbolFields master;
    double expected;
  };
  const Case cases[] = {
      {"option", {{3, "1"}, {6, "100"}}, 100.0},
      {"index option without contract size", {{3, "4"}, {6, "0"}}, 1.0},
      {"future of lot size 100 and multiplier 0", {{3, "9"}, {15, "100"}, {16, "0"}}, 100.0},
      {"FOREX", {{3, "10"}, {15, "2"}, {16, "3"}}, 6.0},
      {"stock", {{3, "0"}, {6, "100"}, {15, "5"}}, 1.0},
      {"nothing given", {}, 1.0},
  };
  for (const Case& c : cases) EXPECT_EQ(SymbolTotalsRecalc::GetMultiplier(c.master), c.expected) << c.name;
}

TEST_F(SecurityMasterApplyTest, RecalculationRewritesChangedUnlockedTotalsInMillionths) {
  AddSymbol("'FUT'", 9, "'FUT'");
  AddSymbol("'ACME'", 0, "'ACME'");
  AddSymbol("'OTHER'", 0);
  // A Buy of 2 at 5 with commission 1 (a cost): 100 x 2 x 5 + 1.
  const std::string insert =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_total, acct_id, sym_name, lock_id) values ";
  // The stored total of 11 leaves out the factor 100. Recalculated it is 1001, stored as
  // 1001000000.
  ASSERT_TRUE(qmtest::Exec(insert + "(0, 1, 1, 2000000, 5000000, 1000000, '2020-01-06 15:00:00', 11000000, 1, "
                                    "'FUT', NULL)"));
  ASSERT_TRUE(qmtest::Exec(insert + "(0, 1, 1, 2000000, 5000000, 1000000, '2020-01-07 15:00:00', 11000000, 1, "
                                    "'FUT', 1)"));
  // 0.1 x 1.234567 = 0.1234567: differs from the stored 0.123457 only
  // beyond the sixth decimal (locked, so a write would show as an error).
  ASSERT_TRUE(qmtest::Exec(insert + "(0, 1, 1, 100000, 1234567, 0, '2020-01-08 15:00:00', 123457, 1, 'ACME', 1)"));
  // 3 x 1 is 3, not the stored 7, but the reply does not describe OTHER, so the 7 has to survive.
  ASSERT_TRUE(qmtest::Exec(insert + "(0, 1, 1, 3000000, 1000000, 0, '2020-01-08 15:00:00', 7000000, 1, 'OTHER', "
                                    "NULL)"));
  const SecurityMasterReply reply = ReplyOf(
      "{\"GlobalSecurityRecords\": [{\"security\": {\"qm_symbol\": \"FUT\", \"security_type\": \"Future "
      "(Non-Stock)\", \"lot_size\": \"100\", \"multiplier\": \"0\"}}, {\"security\": {\"qm_symbol\": \"ACME\", "
      "\"security_type\": \"Stock\"}}]}");
  ASSERT_EQ(reply.MasterMap().count("FUT"), 1u);
  // The factor of 100 depends on the service's type text having become type 9. The count is
  // asserted first because at() throws on a missing key.
  ASSERT_EQ(reply.MasterMap().at("FUT").at(SymColumnType), "9");

  SymbolTotalsRecalc recalc;
  // The locked future's total is out of date but stays at 11: Run answers 2 and WriteFailed
  // remains false, while the unlocked future is still rewritten.
  EXPECT_EQ(recalc.Run(reply), 2);
  EXPECT_FALSE(recalc.WriteFailed());
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(trans_total order by trans_id) from trans_table"),
            "1001000000,11000000,123457,7000000");

  // Without the locked future, the ACME difference alone writes nothing.
  ASSERT_TRUE(qmtest::Exec("delete from trans_table where lock_id = 1 and sym_name = 'FUT'"));
  // The remaining future already holds 1001, ACME agrees to six decimals and OTHER is not in the
  // reply, so no total is left to write.
  SymbolTotalsRecalc again;
  EXPECT_EQ(again.Run(reply), 0);
}

TEST_F(SecurityMasterApplyTest, LockedTotalEndsTheUpdateWithItsErrorAndKeepsTheSymbolChanges) {
  // Both spellings are set, as HTTP clients differ in which one they read, so that the request
  // goes straight to the loopback peer and not through a configured proxy.
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  AddSymbol("'FUT'", 9);
  const std::string insert =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_total, acct_id, sym_name, lock_id) values ";
  ASSERT_TRUE(qmtest::Exec(insert + "(0, 1, 1, 2000000, 5000000, 1000000, '2020-01-06 15:00:00', 11000000, 1, "
                                    "'FUT', NULL)"));
  ASSERT_TRUE(qmtest::Exec(insert + "(0, 1, 1, 2000000, 5000000, 1000000, '2020-01-07 15:00:00', 11000000, 1, "
                                    "'FUT', 1)"));
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply probe;
  probe.body = "{}";
  peer.SetReply("POST", "/sm", probe);
  qmtest::PeerReply answer;
  answer.body = "{\"BrokerSecurityDetails\": [" +
                Broker("FUT", "FUT", "Future (Non-Stock)", "9", ", \"lot_size\": \"100\", \"multiplier\": \"0\"") +
                "]}";
  peer.SetReply("POST", "/sm", answer);
  ASSERT_TRUE(peer.Start(qmtest::MakeTempFolder("sm-locked")));

  // The symbol changes and the totals do not stand or fall together: the update returns false
  // because of the locked total, yet the new symbol fields and the unlocked total stay.
  EXPECT_FALSE(QmServices::UpdateSymbols(peer.Url("/sm"), nullptr));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Error Recalculating transaction amounts.");
  EXPECT_EQ(qmtest::ScalarOf("select group_concat(trans_total order by trans_id) from trans_table"),
            "1001000000,11000000");
  EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', sym_qm_sym, sym_lot_size, sym_cusid) from sym_table where "
                             "sym_name = 'FUT'"),
            "FUT,100000000,MASTER");
}

TEST_F(SecurityMasterApplyTest, RefusedStatementLeavesTheDatabaseAsItWas) {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  // Both symbols hold a portfolio row of the same type and account, so the
  // move of XYZ1's row onto XYZ is refused by the table's key.
  AddSymbol("'XYZ1'", 0);
  AddRows("'XYZ1'");
  AddSymbol("'XYZ'", 0);
  AddRows("'XYZ'");
  const std::string before = Snapshot();
  qmtest::LoopbackPeer peer;
  qmtest::PeerReply probe;
  probe.body = "{}";
  peer.SetReply("POST", "/sm", probe);
  qmtest::PeerReply answer;
  answer.body = "{\"BrokerSecurityDetails\": [" + Broker("XYZ1", "XYZ", "Stock", "3") + "]}";
  peer.SetReply("POST", "/sm", answer);
  ASSERT_TRUE(peer.Start(qmtest::MakeTempFolder("sm-refused")));

  EXPECT_FALSE(QmServices::UpdateSymbols(peer.Url("/sm"), nullptr));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Error Updating your QM database with new data.");
  EXPECT_EQ(Snapshot(), before);
  // Counted directly as well: XYZ1 must not be left in the archive while it is still a live
  // symbol.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from inactive_sym_table"), "0");
}
