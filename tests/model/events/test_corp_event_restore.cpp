// Corporate events, tax families and link rows brought from one database into
// another through the data manager's import of a dumped tree.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ledgerbase/Database.h"
#include "model/accounts/HDataManager.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;

namespace {

class CorpEventRestoreTest : public CorpEventTest {
 protected:
  // A tax family of the symbol; its id.
  static std::string Family(const std::string& symbol) {
    TaxFamilyRow family;
    family.Set(TaxFamilyRow::kEntryNum, "1");
    family.Set(TaxFamilyRow::kCorpActionDate, "01/01/1900");
    family.Set(TaxFamilyRow::kSymName, symbol);
    EXPECT_TRUE(Table()->InsertTaxFamily(family));
    return family.Get(TaxFamilyRow::kTaxFamilyId);
  }

  static int EventOf(int type, const std::string& symbol, const std::string& date, const std::string& family) {
    CorpActionRow row = Event(type, symbol, symbol, date, 1, type == CorpEventTypeRevSplit ? "1" : "2",
                              type == CorpEventTypeRevSplit ? "2" : "1");
    row.Set(CorpActionRow::kTaxFamilyId, family);
    return Insert(row);
  }

  // The source data: IBM split applied with its link row, HPQ split pending,
  // IBM reverse split applied but without link rows here (its generated
  // trades belong to data that is not carried), NEWCO split without family.
  void SeedSource() {
    const std::string ibm = Family("IBM"), hpq = Family("HPQ");
    const int split = EventOf(CorpEventTypeSplit, "IBM", "06/01/2004", ibm);
    ASSERT_GT(split, 0);
    ASSERT_GT(EventOf(CorpEventTypeSplit, "HPQ", "06/01/2004", hpq), 0);
    const int reverse = EventOf(CorpEventTypeRevSplit, "IBM", "09/01/2004", ibm);
    ASSERT_GT(reverse, 0);
    ASSERT_GT(EventOf(CorpEventTypeSplit, "NEWCO", "06/01/2004", ""), 0);
    const std::string origin = Trade("IBM", TransActionBuy, "03/10/2003", 100, 30, TransLockStatusCA);
    const std::string close = Trade("IBM", TransActionJournalOut, "06/01/2004", 100, 30, TransLockStatusCA);
    const std::string reopened = Trade("IBM", TransActionBuy, "03/10/2003", 200, 15);
    CaTransRow link;
    link.Set(CaTransRow::kEventId, std::to_string(split));
    link.Set(CaTransRow::kOpenTransId, reopened);
    link.Set(CaTransRow::kCloseTransId, close);
    link.Set(CaTransRow::kOrigTransId, origin);
    ASSERT_TRUE(Table()->InsertCaTrans(link));
    ASSERT_TRUE(Table()->SetApplied(std::to_string(split), true));
    ASSERT_TRUE(Table()->SetApplied(std::to_string(reverse), true));
  }

  // The tables dumped as a client backup holds them, with or without the
  // tax families.
  static std::string Dump(bool withFamilies) {
    std::ostringstream out;
    out << "<Database>\n";
    for (const char* table : {"accts_table", "sym_table", "tax_family_table", "corp_event_table", "trans_table",
                              "ca_trans_table"}) {
      if (!withFamilies && std::string(table) == "tax_family_table") continue;
      EXPECT_TRUE(Database::Instance()->dump(out, table)) << table;
    }
    out << "</Database>\n";
    return out.str();
  }

  // Another installation: other symbols with their families, and IBM with a
  // family of its own.
  void OtherDatabase() {
    CorpEventTable::DestroyInstance();
    HSymbolCache::Destroy();
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values "
                             "('AAA', 'AAA', 0), ('BBB', 'BBB', 0), ('IBM', 'IBM', 0)"));
    for (const char* symbol : {"AAA", "BBB", "AAA", "IBM"}) Family(symbol);
    m_ownIbmFamily = Scalar("select max(tax_family_id) from tax_family_table where sym_name = 'IBM'");
  }

  static bool Import(const std::string& text) {
    auto tree = qmtest::ReadTagText(text);
    EXPECT_NE(tree, nullptr);
    return tree && HDataManager::Instance()->ImportTree(tree.release(), "1");
  }

  // The family symbol and applied flag of the symbol's event of the type.
  static std::string StateOf(const std::string& symbol, int type) {
    return Scalar("select concat(f.sym_name, '/', e.ca_applied) from corp_event_table e, tax_family_table f "
                  "where e.tax_family_id = f.tax_family_id and e.sym_name = '" +
                  symbol + "' and e.event_type = " + std::to_string(type));
  }

  std::string m_ownIbmFamily;
};

TEST_F(CorpEventRestoreTest, EventsNameTheirSymbolsNewFamiliesAndKeepAppliedOnlyWithTheirLinks) {
  SeedSource();
  const std::string dump = Dump(true);
  OtherDatabase();
  ASSERT_TRUE(Import(dump));

  EXPECT_EQ(Scalar("select count(*) from corp_event_table"), "4");
  EXPECT_EQ(StateOf("IBM", CorpEventTypeSplit), "IBM/1");
  EXPECT_EQ(StateOf("HPQ", CorpEventTypeSplit), "HPQ/0");
  EXPECT_EQ(StateOf("IBM", CorpEventTypeRevSplit), "IBM/0");
  EXPECT_EQ(StateOf("NEWCO", CorpEventTypeSplit), "NEWCO/0");
  // The restored IBM family, not the one this database had.
  EXPECT_EQ(Scalar("select count(*) from corp_event_table where sym_name = 'IBM' and tax_family_id = " +
                   m_ownIbmFamily),
            "0");
  EXPECT_EQ(Scalar("select count(*) from corp_event_table where ca_applied = 1 and year(ca_applied_date) > 2000"),
            "1");

  // The link row names the restored event and trades.
  EXPECT_EQ(Scalar("select count(*) from ca_trans_table c, corp_event_table e, trans_table o, trans_table r, "
                   "trans_table j where c.event_id = e.event_id and e.event_type = 0 and e.sym_name = 'IBM' "
                   "and c.orig_trans_id = o.trans_id and o.trans_qty = 100000000 and o.trans_action = 0 "
                   "and c.open_trans_id = r.trans_id and r.trans_qty = 200000000 "
                   "and c.close_trans_id = j.trans_id and j.trans_action = 22"),
            "1");
  ASSERT_TRUE(CorpEventTable::Reload());
  DBQueryResult pending;
  ASSERT_TRUE(Table()->SelectPendingEvents(pending, "IBM"));
  ASSERT_EQ(pending.size(), 1);
  EXPECT_EQ(pending[0][CorpActionRow::kEventType], std::to_string(CorpEventTypeRevSplit));
}

TEST_F(CorpEventRestoreTest, WithoutTheFamiliesEachEventTakesItsSymbolsFamilyHere) {
  SeedSource();
  const std::string dump = Dump(false);
  OtherDatabase();
  const std::string familiesBefore = Scalar("select count(*) from tax_family_table");
  ASSERT_TRUE(Import(dump));

  EXPECT_EQ(Scalar("select count(*) from corp_event_table where sym_name = 'IBM' and tax_family_id = " +
                   Scalar("select min(tax_family_id) from tax_family_table where sym_name = 'IBM'")),
            "2");
  // HPQ and NEWCO had none here: each got one, shared by its events.
  EXPECT_EQ(Scalar("select count(*) from tax_family_table"), std::to_string(StrToInt(familiesBefore) + 2));
  EXPECT_EQ(StateOf("HPQ", CorpEventTypeSplit), "HPQ/0");
  EXPECT_EQ(StateOf("NEWCO", CorpEventTypeSplit), "NEWCO/0");
  EXPECT_EQ(StateOf("IBM", CorpEventTypeSplit), "IBM/1");
}

TEST_F(CorpEventRestoreTest, AFailedEventInsertLeavesNothingOfTheImport) {
  SeedSource();
  std::string dump = Dump(true);
  // An event of a symbol that neither database knows.
  const std::string marker = "<table name=\"corp_event_table\" schema=\"corp_event_schema\" clear=\"no\">";
  const size_t at = dump.find(marker);
  ASSERT_NE(at, std::string::npos);
  dump.insert(at + marker.size(),
              "\n<element event_id=\"900\" event_type=\"0\" event_multiple=\"2\" event_divisor=\"1\" "
              "event_date=\"2004-06-01 00:00:00\" sym_name=\"NOSUCH\" ca_seq_num=\"1\" "
              "ca_record_date=\"2004-06-01 00:00:00\"></element>");
  OtherDatabase();
  const std::string before = Scalar("select concat((select count(*) from tax_family_table), '/', "
                                    "(select count(*) from corp_event_table), '/', (select count(*) from "
                                    "trans_table), '/', (select count(*) from accts_table))");
  EXPECT_FALSE(Import(dump));
  EXPECT_EQ(Scalar("select concat((select count(*) from tax_family_table), '/', (select count(*) from "
                   "corp_event_table), '/', (select count(*) from trans_table), '/', (select count(*) from "
                   "accts_table))"),
            before);
}

}  // namespace
