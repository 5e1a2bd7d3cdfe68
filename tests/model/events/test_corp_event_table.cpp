/*
 * Stores tax families and corporate events through the CorpEventTable singleton in a test
 * database, then reads the rows back with plain SQL. A test fills a row slot by slot as text and
 * hands it to InsertTaxFamily or insert; the call reports success and may write the new id back
 * into that same row. The later queries use that id, so they depend on the insert having
 * succeeded. The symbols added in SetUp must exist first, because a row naming an unknown symbol
 * is refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/HFieldRecord.h"
#include "ledgerbase/HEnum.h"
#include "model/events/CorpEventTable.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

class CorpEventTableTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // Drops an instance that code run before this test may have left, so the test's first
    // Instance() call builds a new one on this database.
    CorpEventTable::DestroyInstance();
    // The name with an apostrophe is stored in escaped form, while the tests pass it to the table
    // as O'Neil.
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values "
                     "('IBM', 'IBM', 0), ('HPQ', 'HPQ', 0), ('O&apos;Neil', 'ONEIL', 0)"));
  }
  void TearDown() override { CorpEventTable::DestroyInstance(); }

  // The id slot stays unset here; InsertTaxFamily fills it, which is why the callers keep the row.
  static TaxFamilyRow Family(const std::string& symbol) {
    TaxFamilyRow row;
    row.Set(TaxFamilyRow::kEntryNum, "1");
    row.Set(TaxFamilyRow::kCorpActionDate, "01/01/1900");
    row.Set(TaxFamilyRow::kSymName, symbol);
    return row;
  }
};

TEST_F(CorpEventTableTest, InstanceIsOneObjectWithTheEventTypes) {
  CorpEventTable* table = CorpEventTable::Instance();
  EXPECT_EQ(table, CorpEventTable::Instance());
  ASSERT_NE(table->GetEventTypes(), nullptr);
  EXPECT_EQ(table->GetEventTypes()->GetFriendlyString(CorpEventTypeSplit), "Split");
}

TEST_F(CorpEventTableTest, TaxFamilyGetsTheServersIdInSlotZero) {
  TaxFamilyRow first = Family("IBM");
  TaxFamilyRow second = Family("O'Neil");
  ASSERT_TRUE(CorpEventTable::Instance()->InsertTaxFamily(first));
  ASSERT_TRUE(CorpEventTable::Instance()->InsertTaxFamily(second));
  const std::string& id1 = first.Get(TaxFamilyRow::kTaxFamilyId);
  const std::string& id2 = second.Get(TaxFamilyRow::kTaxFamilyId);
  ASSERT_FALSE(id1.empty());
  EXPECT_NE(id1, id2);
  EXPECT_EQ(ScalarOf("select sym_name from tax_family_table where tax_family_id = " + id1), "IBM");
  EXPECT_EQ(ScalarOf("select sym_name from tax_family_table where tax_family_id = " + id2), "O'Neil");
  // The condition must use the stored, escaped form. The query for id2 returned the same name as
  // O'Neil, so the unescaping happens when results are read.
  EXPECT_EQ(ScalarOf("select count(*) from tax_family_table where sym_name = 'O&apos;Neil'"), "1");
  EXPECT_EQ(ScalarOf("select tf_entry_num from tax_family_table where tax_family_id = " + id1), "1");
}

// A refused insert leaves the id slot empty as well as returning false, so no stale id can be
// picked up.
TEST_F(CorpEventTableTest, TaxFamilyOfAnUnknownSymbolFails) {
  TaxFamilyRow row = Family("NOSUCH");
  EXPECT_FALSE(CorpEventTable::Instance()->InsertTaxFamily(row));
  EXPECT_EQ(row.Get(TaxFamilyRow::kTaxFamilyId), "");
  EXPECT_EQ(ScalarOf("select count(*) from tax_family_table"), "0");
}

// The text NULL in the type slot is stored as an SQL null, not as a string.
TEST_F(CorpEventTableTest, RealEventGetsItsIdAndRootEventKeepsATypeOfNull) {
  CorpActionRow split;
  split.Set(CorpActionRow::kEventType, "0");
  split.Set(CorpActionRow::kEventMultiple, "3");
  split.Set(CorpActionRow::kEventDivisor, "2");
  split.Set(CorpActionRow::kEventDate, "03/05/2004");
  split.Set(CorpActionRow::kSymName, "IBM");
  split.Set(CorpActionRow::kSymNameTo, "IBM");
  split.Set(CorpActionRow::kCaSeqNum, "1");
  split.Set(CorpActionRow::kCaRecordDate, "03/01/2004");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  const std::string id = split.Get(CorpActionRow::kEventId);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(ScalarOf("select event_type from corp_event_table where event_id = " + id), "0");
  // The multiple set as 3 comes back with six decimals, so the comparison is with that text.
  EXPECT_EQ(ScalarOf("select event_multiple from corp_event_table where event_id = " + id), "3.000000");
  EXPECT_EQ(ScalarOf("select ca_applied from corp_event_table where event_id = " + id), "0");
  // The row set neither date: a new event gets a change date, and its applied date lies in 1900
  // while it is unapplied.
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_id = " + id +
                     " and ca_change_date is not null and year(ca_applied_date) = 1900"),
            "1");

  TaxFamilyRow family = Family("HPQ");
  ASSERT_TRUE(CorpEventTable::Instance()->InsertTaxFamily(family));
  CorpActionRow root;
  root.Set(CorpActionRow::kEventType, "NULL");
  root.Set(CorpActionRow::kEventMultiple, "0");
  root.Set(CorpActionRow::kEventDivisor, "0");
  root.Set(CorpActionRow::kEventDate, "0");
  root.Set(CorpActionRow::kSymName, "HPQ");
  root.Set(CorpActionRow::kSymNameRoot, "HPQ");
  root.Set(CorpActionRow::kCaRange, "1");
  root.Set(CorpActionRow::kCaBranch, "1");
  root.Set(CorpActionRow::kTaxFamilyId, family.Get(TaxFamilyRow::kTaxFamilyId));
  ASSERT_TRUE(CorpEventTable::Instance()->insert(root));
  // An empty id after a successful insert is expected for a root event, so the stored row is found
  // by symbol and family instead.
  EXPECT_EQ(root.Get(CorpActionRow::kEventId), "");
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where sym_name = 'HPQ' and event_type is null "
                     "and tax_family_id = " +
                     family.Get(TaxFamilyRow::kTaxFamilyId)),
            "1");
}

TEST_F(CorpEventTableTest, RefusedEventReportsFailure) {
  CorpActionRow row;  // no ratio: the table requires one
  row.Set(CorpActionRow::kEventType, "0");
  row.Set(CorpActionRow::kSymName, "IBM");
  EXPECT_FALSE(CorpEventTable::Instance()->insert(row));
  // This row has a ratio of 1 to 1, which leaves the unknown symbol as the reason for refusal.
  CorpActionRow unknown;
  unknown.Set(CorpActionRow::kEventType, "0");
  unknown.Set(CorpActionRow::kEventMultiple, "1");
  unknown.Set(CorpActionRow::kEventDivisor, "1");
  unknown.Set(CorpActionRow::kSymName, "NOSUCH");
  EXPECT_FALSE(CorpEventTable::Instance()->insert(unknown));
  EXPECT_EQ(unknown.Get(CorpActionRow::kEventId), "");
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table"), "0");
}

// Both threads insert through one shared table object. If one read the key generated for the
// other, the lookup by id would return the wrong symbol.
TEST_F(CorpEventTableTest, ConcurrentInsertsEachReadTheirOwnKey) {
  CorpEventTable* table = CorpEventTable::Instance();
  const std::vector<std::string> symbols = {"IBM", "HPQ"};
  const int kPerThread = 40;
  // Sized before the threads start, so each thread appends only to its own inner vector and needs
  // no lock.
  std::vector<std::vector<std::string>> ids(symbols.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < symbols.size(); ++t) {
    // The index is captured by value because the loop goes on changing it; the referenced locals
    // outlive the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        TaxFamilyRow row = Family(symbols[t]);
        // A failed insert adds no id and so shows up later as a count below 40.
        if (table->InsertTaxFamily(row)) ids[t].push_back(row.Get(TaxFamilyRow::kTaxFamilyId));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t t = 0; t < symbols.size(); ++t) {
    ASSERT_EQ(ids[t].size(), static_cast<size_t>(kPerThread));
    for (const auto& id : ids[t])
      EXPECT_EQ(ScalarOf("select sym_name from tax_family_table where tax_family_id = " + id), symbols[t]);
  }
}

// Each slot gets a distinct text, v0, v1 and so on, so a skipped or swapped slot is noticed.
TEST_F(CorpEventTableTest, CloneCopiesEverySlot) {
  CorpActionRow row;
  for (int id = 0; id < CorpActionRow::kFieldCount; ++id) row.Set(id, "v" + std::to_string(id));
  std::unique_ptr<CorpActionRow> copy(row.Clone());
  ASSERT_EQ(copy->FieldCount(), 25u);
  for (int id = 0; id < CorpActionRow::kFieldCount; ++id) EXPECT_EQ(copy->Get(id), "v" + std::to_string(id));
}

}  // namespace
