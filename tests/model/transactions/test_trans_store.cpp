/*
 * Tests the transaction store against a real database: writing, locking and deleting trades,
 * restoring them from a backup tree, and counting them. Calls go through HTransDAO, and the tests
 * then read the raw columns with SQL, so a fault shared by the store's writing and reading still
 * shows. The fixture's engine records in m_queued which symbols a write sends for recalculation
 * and from which date, and many tests check that list too. Amounts are stored as integers at a
 * million to one. Refused or failed calls must leave rows and queue as they were.
 */
#include <gtest/gtest.h>

#include <functional>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HTradeTablesImport.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/transactions/TransStoreFixture.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// The base for the write and count tests: a ready-made record to spoil or vary, and a reader for
// single stored columns.
class TransStoreWrites : public qmtest::TransStoreTest {
 protected:
  // A complete record of a buy of ACME in account 1 (dates in local time).
  static TransRecord Record(const std::string& symbol = "ACME", const std::string& note = "typed") {
    TransRecord rec;
    rec.Set(TransColumnAction, "0");
    rec.Set(TransColumnPos, "1");
    rec.Set(TransColumnType, "1");
    rec.Set(TransColumnQty, "25");
    rec.Set(TransColumnUnitPrice, "12.5");
    rec.Set(TransColumnCommission, "1.25");
    rec.Set(TransColumnDtTrade, "2010-03-04 10:30:00");
    // 25 x 12.5 + 1.25, so the total agrees with the quantity, price and commission above.
    rec.Set(TransColumnTotal, "313.75");
    rec.Set(TransColumnNoteUser, note);
    rec.Set(TransColumnAcctId, "1");
    rec.Set(TransColumnSymName, symbol);
    return rec;
  }
  // Reads a stored column past the store. SQL NULL comes back as the text "NULL", which keeps it
  // apart from an empty text.
  static std::string Of(const std::string& id, const std::string& column) {
    return ScalarOf("select IFNULL(" + column + ", 'NULL') from trans_table where trans_id = " + id);
  }
};

// ------------------------------------------------------------------ writes

TEST_F(TransStoreWrites, InsertFillsSlotZeroAndLeavesTheDefaults) {
  HTransDAO dao;
  TransRecord rec = Record();
  // Slots the plain insert does not write.
  rec.Set(TransColumnRecon, "1");
  rec.Set(TransColumnDup, "1");
  rec.Set(TransColumnRefId, "101");
  ASSERT_TRUE(dao.Insert(rec));

  // Insert writes the new id back into the caller's record.
  const std::string id = rec.Get(TransColumnId);
  ASSERT_TRUE(IsSqlInteger(id));
  // 150 is the highest id in the fixture, so the new row must come after it.
  EXPECT_GT(std::stoll(id), 150);
  EXPECT_EQ(dao.GetLastInsertId(), std::stoull(id));
  EXPECT_EQ(Of(id, "trans_dtsettle"), "NULL");
  EXPECT_EQ(Of(id, "trans_recon"), "0");
  EXPECT_EQ(Of(id, "trans_dup"), "0");
  EXPECT_EQ(Of(id, "trans_ref_id"), "NULL");
  // Stored at a million to one: 25 becomes 25000000, and 313.75 becomes 313750000.
  EXPECT_EQ(Of(id, "trans_qty"), "25000000");
  EXPECT_EQ(Of(id, "trans_total"), "313750000");
  EXPECT_NE(Of(id, "trans_change_date"), "NULL");
  // The insert queues its symbol from the trade date.
  ASSERT_EQ(m_engine.m_queued.size(), 1u);
  EXPECT_EQ(m_engine.m_queued[0].second.substr(0, 10), "03/04/2010");

  TransRecord read;
  ASSERT_TRUE(dao.GetTransaction(id, read));
  EXPECT_EQ(read.Get(TransColumnId), id);
  EXPECT_EQ(read.Get(TransColumnSymName), "ACME");
  EXPECT_EQ(read.Get(TransColumnNoteUser), "typed");
  // The date went in as SQL text and comes back as a packed number for the same local time.
  EXPECT_EQ(read.Get(TransColumnDtTrade), std::to_string(qmtest::MakePacked(2010, 3, 4, 10, 30, 0)));
  EXPECT_EQ(read.Get(TransColumnAction), "0");
  TransRecord named;
  // With the third argument set, the action comes back as its name instead of its number.
  ASSERT_TRUE(dao.GetTransaction(id, named, true));
  EXPECT_EQ(named.Get(TransColumnAction), "Buy");

  // No row leaves the record as it was.
  TransRecord untouched = Record();
  // An unknown id is not an error: the call gives true, and the caller has to look at the id slot
  // to learn that no row was found.
  EXPECT_TRUE(dao.GetTransaction("999999", untouched));
  EXPECT_EQ(untouched.Get(TransColumnId), "");
  EXPECT_EQ(untouched.Get(TransColumnNoteUser), "typed");
}

TEST_F(TransStoreWrites, BadRecordsAreRefusedWithoutARow) {
  struct Case {
    const char* name;
    int slot;
    const char* value;
  };
  // Each case spoils a single slot of an otherwise good record, so a refusal can have no other
  // cause.
  const Case cases[] = {
      {"no account", TransColumnAcctId, ""},
      {"account not a number", TransColumnAcctId, "1 or 1=1"},
      {"unknown account", TransColumnAcctId, "99"},
      {"no symbol", TransColumnSymName, ""},
      {"unknown symbol", TransColumnSymName, "NOPE"},
      {"no trade date", TransColumnDtTrade, ""},
      {"unreadable trade date", TransColumnDtTrade, "soon"},
      {"quantity not a number", TransColumnQty, "12abc"},
      {"total not a number", TransColumnTotal, "lots"},
      {"commission not a number", TransColumnCommission, "1.2.3"},
      {"action not a number", TransColumnAction, "Buy"},
  };
  HTransDAO dao;
  const std::string before = Count("trans_table");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransRecord rec = Record();
    rec.Set(c.slot, c.value);
    EXPECT_FALSE(dao.Insert(rec));
    EXPECT_EQ(rec.Get(TransColumnId), "");
    TransRecord withRecon = Record();
    withRecon.Set(c.slot, c.value);
    // Both ways to insert must refuse the same records, and neither may leave an id in a record
    // that was not stored.
    EXPECT_FALSE(dao.InsertWithRecon(withRecon));
    EXPECT_EQ(withRecon.Get(TransColumnId), "");
    EXPECT_EQ(Count("trans_table"), before);
  }
  EXPECT_TRUE(m_engine.m_queued.empty());
}

TEST_F(TransStoreWrites, IdsAndTradeNumbersBeyondThirtyTwoBits) {
  // 3000000000 is beyond a signed 32-bit number, whose limit is 2147483647, but within an unsigned
  // one; the trade number 5000000123 is beyond both.
  ASSERT_TRUE(Exec("alter table trans_table AUTO_INCREMENT = 3000000000"));
  HTransDAO dao;
  TransRecord rec = Record();
  rec.Set(TransColumnTradeNum, "5000000123");
  ASSERT_TRUE(dao.Insert(rec));
  EXPECT_EQ(rec.Get(TransColumnId), "3000000000");
  EXPECT_EQ(dao.GetLastInsertId(), 3000000000ull);

  TransRecord read;
  ASSERT_TRUE(dao.GetTransaction("3000000000", read));
  EXPECT_EQ(read.Get(TransColumnId), "3000000000");
  EXPECT_EQ(read.Get(TransColumnTradeNum), "5000000123");

  // GetMaxTransId returns just success or failure; the id itself is fetched through
  // GetLastInsertId.
  ASSERT_TRUE(dao.GetMaxTransId());
  EXPECT_EQ(dao.GetLastInsertId(), 3000000000ull);
  DBQueryResult rows;
  ASSERT_TRUE(dao.GetTransactionsByIds("3000000000", rows));
  ASSERT_EQ(rows.size(), 1);
  // Rows from this query follow the slot order of TransRecord, so the same column constants index
  // them.
  EXPECT_EQ(rows[0][TransColumnTradeNum], "5000000123");
}

TEST_F(TransStoreWrites, InsertWithReconCommitsAndQueues) {
  HTransDAO dao;
  TransRecord rec = Record();
  // Unlike the plain insert above, this one writes the reconciliation flag and the settlement date
  // given in the record.
  rec.Set(TransColumnRecon, "1");
  rec.Set(TransColumnDtSettle, "2010-03-08 10:30:00");
  ASSERT_TRUE(dao.InsertWithRecon(rec));
  const std::string id = rec.Get(TransColumnId);
  EXPECT_EQ(Of(id, "trans_recon"), "1");
  EXPECT_NE(Of(id, "trans_dtsettle"), "NULL");
  ASSERT_EQ(m_engine.m_queued.size(), 1u);
  EXPECT_EQ(m_engine.m_queued[0].first, "ACME");
  // The queue holds the local trade date in month/day/year form, not the SQL form the record was
  // given.
  EXPECT_EQ(m_engine.m_queued[0].second, "03/04/2010 10:30:00");

  // A failing insert (the symbol does not exist) is rolled back: no row, and
  // the database takes other statements afterwards.
  TransRecord bad = Record("NOPE");
  EXPECT_FALSE(dao.InsertWithRecon(bad));
  EXPECT_EQ(Count("trans_table where sym_name = 'NOPE'"), "0");
  EXPECT_EQ(m_engine.m_queued.size(), 1u);
  TransRecord next = Record();
  // A transaction left open by the failure above would get in the way here, so this insert shows
  // that it was ended.
  EXPECT_TRUE(dao.Insert(next));
}

TEST_F(TransStoreWrites, ModifyKeepsTheDuplicateMarksAndQueues) {
  HTransDAO dao;
  TransRecord rec;
  ASSERT_TRUE(dao.GetTransaction("102", rec));
  ASSERT_EQ(rec.Get(TransColumnDup), "1");
  rec.Set(TransColumnQty, "40");
  rec.Set(TransColumnNoteUser, "changed");
  // The record tries to take the duplicate mark and its reference away; ModifyTransaction must
  // leave both columns alone, as they have their own calls.
  rec.Set(TransColumnDup, "0");
  rec.Set(TransColumnRefId, "");
  ASSERT_TRUE(dao.ModifyTransaction(rec));
  EXPECT_EQ(Of("102", "trans_qty"), "40000000");
  EXPECT_EQ(Of("102", "trans_note_user"), "changed");
  EXPECT_EQ(Of("102", "trans_dup"), "1");
  EXPECT_EQ(Of("102", "trans_ref_id"), "101");
  // From the date it had and the date it has: the same here.
  ASSERT_EQ(m_engine.m_queued.size(), 2u);
  HDateTime traded(2009, 1, 16, 12, 0, 0);
  // The fixture stores the date in UTC and the queue gets it in local time, so the expected value
  // is converted first.
  traded.UtcToLocal();
  for (const auto& queued : m_engine.m_queued) {
    EXPECT_EQ(queued.first, "ACME");
    EXPECT_EQ(queued.second, DateTimeToString(traded));
  }

  // An id that is not a number is refused before any statement.
  rec.Set(TransColumnId, "102 or 1=1");
  EXPECT_FALSE(dao.ModifyTransaction(rec));
  // Still the two entries of the first change: the refused call queued nothing.
  EXPECT_EQ(m_engine.m_queued.size(), 2u);
}

// Many rows' slots in one statement: only the slots named change, each row
// its own value; anything refused leaves every row as it was.
TEST_F(TransStoreWrites, ModifyManyWritesTheNamedSlotsOfEachRow) {
  HTransDAO dao;
  std::vector<TransRecord> recs(2);
  ASSERT_TRUE(dao.GetTransaction("101", recs[0]));
  ASSERT_TRUE(dao.GetTransaction("104", recs[1]));
  const std::string qty101 = Of("101", "trans_qty");
  recs[0].Set(TransColumnExAssAdj, "12.5");
  recs[0].Set(TransColumnTotal, "1017.5");
  recs[0].Set(TransColumnQty, "999");  // not among the slots written
  recs[1].Set(TransColumnExAssAdj, "-3.25");
  recs[1].Set(TransColumnTotal, "1496.75");
  const std::vector<int> slots = {TransColumnExAssAdj, TransColumnTotal};

  struct Refusal {
    const char* name;
    std::vector<TransRecord> recs;
    std::vector<int> slots;
  };
  // Three copies of the good pair, each spoiled in its second record alone. The first record stays
  // writable, so a store that wrote row by row would leave a trace on 101.
  std::vector<TransRecord> missing = recs, twice = recs, unwritable = recs;
  missing[1].Set(TransColumnId, "999999");
  twice[1].Set(TransColumnId, "101");
  // The account is not among the slots to write, yet the whole record is still checked.
  unwritable[1].Set(TransColumnAcctId, "");
  const Refusal refusals[] = {
      {"a row that is not stored", missing, slots},
      {"a row named twice", twice, slots},
      {"a row that cannot be written", unwritable, slots},
      {"the symbol among the slots", recs, {TransColumnTotal, TransColumnSymName}},
      {"the id among the slots", recs, {TransColumnId}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(dao.ModifyTransactions(r.recs, r.slots));
    // Zero is the value before the call; both rows are looked at because a partial write could
    // have reached either.
    EXPECT_EQ(Of("101", "trans_exassadj"), "0");
    EXPECT_EQ(Of("104", "trans_exassadj"), "0");
  }
  EXPECT_TRUE(m_engine.m_queued.empty());

  ASSERT_TRUE(dao.ModifyTransactions(recs, slots));
  EXPECT_EQ(Of("101", "trans_exassadj"), "12500000");
  EXPECT_EQ(Of("101", "trans_total"), "1017500000");
  // The record held 999 in this slot, but the slot was not named.
  EXPECT_EQ(Of("101", "trans_qty"), qty101);
  EXPECT_EQ(Of("104", "trans_exassadj"), "-3250000");
  EXPECT_EQ(Of("104", "trans_total"), "1496750000");
  EXPECT_EQ(Of("102", "trans_exassadj"), "0");
  // Each row's symbol from its trade date.
  EXPECT_EQ(m_engine.m_queued.size(), 2u);
  // An empty list is no error: there is nothing to write, and the call gives true.
  EXPECT_TRUE(dao.ModifyTransactions({}, slots));
}

TEST_F(TransStoreWrites, CloneInsertsASecondRow) {
  HTransDAO dao;
  TransRecord original;
  ASSERT_TRUE(dao.GetTransaction("104", original));
  // Clone leaves the id slot empty, so the insert makes a new row instead of meeting the old key.
  std::unique_ptr<TransRecord> copy(original.Clone());
  // The copy holds its trade date as the packed number GetTransaction returned, where Record()
  // gives SQL text. Insert has to take both forms.
  ASSERT_TRUE(dao.Insert(*copy));
  const std::string id = copy->Get(TransColumnId);
  EXPECT_NE(id, "104");
  EXPECT_EQ(Count("trans_table where trans_note_user = 'trade 104'"), "2");
  EXPECT_EQ(Of(id, "trans_total"), Of("104", "trans_total"));
  // Equal stored dates show that reading to local time and writing back moved nothing.
  EXPECT_EQ(Of(id, "trans_dttrade"), Of("104", "trans_dttrade"));
  EXPECT_EQ(Of(id, "trans_baseadj"), Of("104", "trans_baseadj"));
}

// Each thread has its own store object and its own records, while the database behind them is
// shared. An id taken from the other thread's insert would end up in the wrong record.
TEST_F(TransStoreWrites, ThreadsInsertingAtOnceEachFindTheirOwnId) {
  const int kEach = 25;
  std::vector<TransRecord> first, second;
  for (int i = 0; i < kEach; ++i) {
    first.push_back(Record("ACME", "first " + std::to_string(i)));
    second.push_back(Record("ACME", "second " + std::to_string(i)));
  }
  auto insertAll = [](std::vector<TransRecord>* records, bool* ok) {
    HTransDAO dao;
    // The insert stands before the && so that it still runs for the remaining records after one
    // has failed.
    for (TransRecord& rec : *records) *ok = dao.Insert(rec) && *ok;
  };
  bool firstOk = true, secondOk = true;
  std::thread a(insertAll, &first, &firstOk);
  std::thread b(insertAll, &second, &secondOk);
  // Both threads must have ended before their flags and records are read here.
  a.join();
  b.join();
  ASSERT_TRUE(firstOk);
  ASSERT_TRUE(secondOk);
  std::set<std::string> ids;
  for (const auto* records : {&first, &second}) {
    for (const TransRecord& rec : *records) {
      const std::string id = rec.Get(TransColumnId);
      ids.insert(id);
      // Each note is used once, so finding it under the record's id proves that the id belongs to
      // that record's own row.
      EXPECT_EQ(Of(id, "trans_note_user"), rec.Get(TransColumnNoteUser));
    }
  }
  // 50 inserts must give 50 different ids.
  EXPECT_EQ(ids.size(), static_cast<size_t>(2 * kEach));
}

TEST_F(TransStoreWrites, InsertRecordsLeavesTheFailedOnes) {
  auto make = [](const std::string& symbol, const std::string& day) {
    // The records are raw pointers, and their dates are in month/day/year form, unlike the SQL
    // form TransRecord is given in this file.
    auto* record = new DBData("trans_schema");
    record->SetField("trans_action", "2");
    record->SetField("trans_pos", "2");
    record->SetField("trans_type", "1");
    record->SetField("trans_qty", "5");
    record->SetField("trans_unitprice", "20");
    record->SetField("trans_total", "100");
    record->SetField("trans_dttrade", day);
    record->SetField("acct_id", "1");
    record->SetField("sym_name", symbol);
    record->SetField("trans_note_user", "imported");
    return record;
  };
  // The bad record stands in the middle, so the third shows that the run goes on after a failure.
  std::vector<DBData*> records = {make("ACME", "06/01/2010 09:00:00"), make("NOPE", "06/02/2010 09:00:00"),
                                  make("OPTC", "06/03/2010 09:00:00")};
  DBData* failed = records[1];
  HTransDAO dao;
  // False means that at least one record failed, not that nothing was stored.
  EXPECT_FALSE(dao.InsertRecords(records));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], failed);
  // A record that stays in the vector is still the caller's to delete; the two that were stored
  // have left it.
  delete failed;

  EXPECT_EQ(Count("trans_table where trans_note_user = 'imported'"), "2");
  // The last id belongs to the third record, the last one that was stored.
  EXPECT_EQ(std::to_string(dao.GetLastInsertId()),
            ScalarOf("select trans_id from trans_table where sym_name = 'OPTC' and trans_note_user = 'imported'"));
  ASSERT_EQ(m_engine.m_queued.size(), 2u);
  EXPECT_EQ(m_engine.m_queued[0], std::make_pair(std::string("ACME"), std::string("06/01/2010 09:00:00")));
  EXPECT_EQ(m_engine.m_queued[1], std::make_pair(std::string("OPTC"), std::string("06/03/2010 09:00:00")));
}

// Covers the calls that change one property of stored trades. They differ in what they set off: a
// new date or action queues the symbol, while locks and reconciliation do not.
TEST_F(TransStoreWrites, LocksReconciliationTradeDateAndAction) {
  // A corporate action's lock is set and cleared by the action's own work.
  HTransDAO dao(TradeWriteRight::CorporateAction());
  ASSERT_TRUE(dao.SetLock("101,104", 2));
  EXPECT_EQ(Of("101", "lock_id"), "2");
  EXPECT_EQ(Of("104", "lock_id"), "2");
  ASSERT_TRUE(dao.SetLock("101,104", 0));
  EXPECT_EQ(Of("101", "lock_id"), "NULL");
  EXPECT_EQ(Of("104", "lock_id"), "NULL");
  // One bad id refuses the whole list, the good 101 included, and an empty list is refused as
  // well.
  EXPECT_FALSE(dao.SetLock("101,x", 2));
  EXPECT_FALSE(dao.SetLock("", 2));

  // Both kinds of quote go into the note, which must come back character for character.
  ASSERT_TRUE(dao.SetReconciled("105", true, "it's \"checked\""));
  EXPECT_EQ(Of("105", "trans_recon"), "1");
  TransRecord rec;
  ASSERT_TRUE(dao.GetTransaction("105", rec));
  EXPECT_EQ(rec.Get(TransColumnNoteUser), "it's \"checked\"");

  ASSERT_TRUE(dao.SetTradeDate("105", "2011-07-08 09:10:11"));
  ASSERT_TRUE(dao.GetTransaction("105", rec));
  EXPECT_EQ(rec.Get(TransColumnDtTrade), std::to_string(qmtest::MakePacked(2011, 7, 8, 9, 10, 11)));
  // A trade needs a date, so an empty one is refused instead of being stored as NULL.
  EXPECT_FALSE(dao.SetTradeDate("105", ""));

  // Position and type are not passed in; the store derives them from the action, and the three
  // columns have to stay in step. A sale is action 2 and gets the closing position, 2.
  ASSERT_TRUE(dao.SetActionTypePos("105", TransActionSale));
  EXPECT_EQ(Of("105", "trans_action"), "2");
  EXPECT_EQ(Of("105", "trans_pos"), std::to_string(TransPosOfAction(TransActionSale)));
  EXPECT_EQ(Of("105", "trans_type"), std::to_string(TransTypeOfAction(TransActionSale)));
  // 99 is no action, so there is no position or type to derive from it.
  EXPECT_FALSE(dao.SetActionTypePos("105", 99));
  // The new trade date queues the symbol from the old date and the new one,
  // the new action from the trade date; the locks and the reconciliation
  // queue nothing.
  ASSERT_EQ(m_engine.m_queued.size(), 3u);
  EXPECT_EQ(m_engine.m_queued[1].second, "07/08/2011 09:10:11");
  EXPECT_EQ(m_engine.m_queued[0].first, m_engine.m_queued[1].first);
  EXPECT_EQ(m_engine.m_queued[2], m_engine.m_queued[1]);
}

// Mark 1 is an open duplicate and mark 2 one the user chose to ignore. Clearing resets the first
// together with its reference and leaves the second, with its reference, as it is.
TEST_F(TransStoreWrites, ClearDuplicatesKeepsTheIgnoredOnes) {
  HTransDAO dao;
  ASSERT_TRUE(dao.ClearDuplicates("1", "ACME"));
  EXPECT_EQ(Of("102", "trans_dup"), "0");
  EXPECT_EQ(Of("102", "trans_ref_id"), "NULL");
  EXPECT_EQ(Of("103", "trans_dup"), "2");
  EXPECT_EQ(Of("103", "trans_ref_id"), "101");
  EXPECT_FALSE(dao.ClearDuplicates("1 or 1=1", "ACME"));
}

// Symbols holding quote, wildcard and escape characters are stored as they
// are, and every statement matches each one to itself only.
TEST_F(TransStoreWrites, SymbolsWithSpecialCharactersMatchThemselvesOnly) {
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values "
                   "('O&apos;NEIL&quot;S', 'ON', 0), ('A%B', 'AP', 0), ('A_B', 'AU', 0), ('A\\\\B', 'AS', 0), "
                   "('AXB', 'AX', 0), ('A\\\\\\\\B', 'AD', 0)"));
  // Chosen to catch patterns at work: as a LIKE pattern, "A_B" would also match "AXB", and "A%B"
  // would match every other name here that starts with A and ends with B. The last name holds two
  // backslashes and the fourth one, so a lost level of escaping would make them meet.
  const std::vector<std::string> symbols = {"O'NEIL\"S", "A%B", "A_B", "A\\B", "AXB", "A\\\\B"};
  HTransDAO dao;
  UseClient();
  for (const std::string& symbol : symbols) {
    SCOPED_TRACE(symbol);
    TransRecord rec = Record(symbol);
    ASSERT_TRUE(dao.Insert(rec));
    TransRecord read;
    ASSERT_TRUE(dao.GetTransaction(rec.Get(TransColumnId), read));
    EXPECT_EQ(read.Get(TransColumnSymName), symbol);
    // A duplicate mark of the same symbol, for ClearDuplicates.
    ASSERT_TRUE(Exec("update trans_table set trans_dup = 1, trans_ref_id = 101 where trans_id = " +
                     rec.Get(TransColumnId)));
  }
  // The trades were just marked as duplicates, and the counts leave those out unless this flag is
  // on.
  g_bShowDuplicates = true;
  for (const std::string& symbol : symbols) {
    SCOPED_TRACE(symbol);
    // Each symbol has exactly one trade, so a count of 2 or more would mean that another symbol
    // matched, and 0 that the symbol did not find itself.
    EXPECT_EQ(dao.CountByAccount("1", symbol), 1);
    EXPECT_EQ(dao.CountByAccount("-1", symbol), 1);
    EXPECT_TRUE(dao.CountSince("2010-01-01 00:00:00", symbol));
    DBQueryResult rows;
    ASSERT_TRUE(dao.GetAccountSymbolRows("1", symbol, rows));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][14], symbol);
    DBQueryResult full;
    // This query takes a list of accounts, where the one before takes a single account.
    ASSERT_TRUE(dao.GetAccountSymbolFullRows("1,2", symbol, full));
    EXPECT_EQ(full.size(), 1);
    TransFilter oneSymbol;
    oneSymbol.m_strAccount = "-1";
    oneSymbol.m_nSecurityFilter = 11;
    oneSymbol.m_strSymbol = symbol;
    oneSymbol.m_strFromDate = "2010-01-01 00:00:00";
    oneSymbol.m_strToDate = "2010-12-31 00:00:00";
    DBQueryResult lots;
    ASSERT_TRUE(dao.GetTradeLots(lots, oneSymbol, false));
    ASSERT_EQ(lots.size(), 1);
    EXPECT_EQ(lots[0][2], symbol);
  }
  // Clearing the marks of one symbol clears that symbol's mark alone.
  for (const std::string& symbol : symbols) {
    SCOPED_TRACE(symbol);
    // Counted anew on each pass, because every pass removes one more mark.
    const int before = std::stoi(Count("trans_table where trans_dup = 1"));
    ASSERT_TRUE(dao.ClearDuplicates("1", symbol));
    EXPECT_EQ(std::stoi(Count("trans_table where trans_dup = 1")), before - 1);
    // The trade itself must still be there; clearing touches the mark and not the row.
    EXPECT_EQ(dao.CountByAccount("1", symbol), 1);
  }
  EXPECT_EQ(Count("trans_table where trans_dup = 1"), "1");  // the fixture's own
}

// ------------------------------------------------------------------ deletes

class TransStoreDeletes : public qmtest::TransStoreTest {
 protected:
  // Builds the web of rows around trade 101 that a deletion has to follow. Group 8 and a fund row
  // hang on trade 140 in account 2 instead, so they show whether a deletion takes more than it
  // should.
  void SetUp() override {
    qmtest::TransStoreTest::SetUp();
    // 101 opens a group closed by 104, with a wash-sale and a cost-basis
    // adjustment; an option event, a fund row and a corporate-action link
    // name 101 too.
    ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close) values (7, 10000000, 0, 0, 0, 0, 101, 104), "
                     "(8, 10000000, 0, 0, 0, 2, 140, NULL)"));
    // This row and the cost-basis row below name group 7 and not the trade, so a deletion reaches
    // them only by way of the group.
    ASSERT_TRUE(Exec("insert into ws_adj_table (ws_id, grp_id, ws_qty, ws_amt, ws_date) values "
                     "(1, 7, 1, 1, '2009-02-15 12:00:00')"));
    ASSERT_TRUE(Exec("insert into cb_adj_table (cb_id, grp_id, cb_qty, cb_amt, cb_cost, cb_date) values "
                     "(1, 7, 1, 1, 1, '2009-02-15 12:00:00')"));
    // Event 5 names 101 as its trade and 105 as the one generated from it. That event is one of
    // the things that hold 101.
    ASSERT_TRUE(Exec("insert into event_table (event_id, event_type, event_date, event_qty, trans_id, "
                     "gen_trans_id) values (5, 0, '2009-02-01 12:00:00', 1000000, 101, 105)"));
    ASSERT_TRUE(Exec("insert into mutual_fund_table (trans_id, fund_div_pay_type) values (101, 1), (140, 1)"));
    ASSERT_TRUE(Exec("insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, "
                     "event_date, sym_name, ca_record_date) values (9, 0, 2000000, 1000000, "
                     "'2009-03-01 12:00:00', 'ACME', '2009-03-01 12:00:00')"));
    // Here 101 is the origin, neither the closing nor the opening trade, and the link still has to
    // go with it.
    ASSERT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) "
                     "values (9, 104, 106, 101)"));
  }

  // Every row count the deletes touch.
  static std::string Counts() {
    // Seven counts in one text, so a single comparison before and after a call covers every table.
    // It notices rows added or lost, not changed values.
    std::string text;
    for (const char* table : {"trans_table", "grp_table", "ws_adj_table", "cb_adj_table", "event_table",
                              "mutual_fund_table", "ca_trans_table"})
      text += std::string(table) + "=" + Count(table) + " ";
    return text;
  }
};

// Trade 101 is held by events (a corporate action closed it, a Journal Out
// names it): only a work that may take it whole deletes it, as the archive.
TEST_F(TransStoreDeletes, DeletingATransactionFreesItsDuplicatesAndTakesItsLinks) {
  HTransDAO dao(TradeWriteRight::Archive());
  ASSERT_TRUE(dao.DeleteTransactions("101", true));
  EXPECT_EQ(Count("trans_table where trans_id = 101"), "0");
  // Both trades referred to 101. Even the ignored mark of 103 is reset here, since a mark must not
  // name a trade that is gone.
  for (const char* id : {"102", "103"}) {
    EXPECT_EQ(ScalarOf(std::string("select trans_dup from trans_table where trans_id = ") + id), "0");
    EXPECT_EQ(ScalarOf(std::string("select IFNULL(trans_ref_id, 'NULL') from trans_table where trans_id = ") + id),
              "NULL");
  }
  EXPECT_EQ(Count("grp_table where grp_id = 7"), "0");
  EXPECT_EQ(Count("ws_adj_table"), "0");
  EXPECT_EQ(Count("cb_adj_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(Count("ca_trans_table"), "0");
  EXPECT_EQ(Count("mutual_fund_table where trans_id = 101"), "0");
  // What does not name 101 stays.
  EXPECT_EQ(Count("grp_table where grp_id = 8"), "1");
  EXPECT_EQ(Count("trans_table where trans_id = 104"), "1");

  // The list starts with a good id, but it is refused as a whole and nothing is run.
  EXPECT_FALSE(dao.DeleteTransactions("104; delete from trans_table", true));
  EXPECT_FALSE(dao.DeleteTransactions("", false));
  EXPECT_EQ(Count("trans_table where trans_id = 104"), "1");
}

TEST_F(TransStoreDeletes, ADeletionInsideTheCallersTransactionLeavesItsOutcomeToTheCaller) {
  Database* db = Database::Instance();
  HTransDAO dao(TradeWriteRight::Archive());
  const std::string before = Counts();
  // The deletion has to notice this open transaction and join it: starting or committing one of
  // its own would put the caller's work beyond a rollback.
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'outer' where trans_id = 104"));
  ASSERT_TRUE(dao.DeleteTransactions("101", true));
  // Success must leave the transaction open, for the caller to end.
  EXPECT_TRUE(db->InTransaction());
  EXPECT_EQ(Count("trans_table where trans_id = 101"), "0");
  // 2 rolls back, where the restore tests below pass 1 to commit.
  ASSERT_TRUE(db->EndTransaction(2));
  // The caller's rollback takes the deletion back with its own work.
  EXPECT_EQ(Counts(), before);
  EXPECT_EQ(Count("trans_table where trans_id = 101"), "1");
  EXPECT_EQ(Count("trans_table where trans_note_user = 'outer'"), "0");
}

TEST_F(TransStoreDeletes, AccountTransactionsGoWithTheirRows) {
  // Events hold trade 101: without a right that takes them whole nothing
  // of the account goes, and the refusal names the trade.
  const std::string before = Counts();
  HTransDAO plain;
  EXPECT_FALSE(plain.DeleteAccountTransactions("1"));
  // After a refusal the store remembers the trade that stopped it, so the caller can say which one
  // it was.
  EXPECT_EQ(plain.RefusedTradeId(), "101");
  EXPECT_EQ(Counts(), before);
  HTransDAO dao(TradeWriteRight::Archive());
  ASSERT_TRUE(dao.DeleteAccountTransactions("1"));
  EXPECT_EQ(Count("trans_table where acct_id = 1"), "0");
  EXPECT_EQ(Count("grp_table where grp_id = 7"), "0");
  EXPECT_EQ(Count("ws_adj_table"), "0");
  EXPECT_EQ(Count("cb_adj_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
  // The fund row of 101 went with its trade; the one left belongs to 140 in account 2.
  EXPECT_EQ(Count("mutual_fund_table"), "1");
  // 140 in account 2 and 150 in account 3.
  EXPECT_EQ(Count("trans_table where acct_id in (2, 3)"), "2");
  EXPECT_EQ(Count("grp_table where grp_id = 8"), "1");
  EXPECT_FALSE(dao.DeleteAccountTransactions("2 or 1=1"));
}

TEST_F(TransStoreDeletes, AccountDeletionThatFailsPartWayLeavesEveryRow) {
  // A row of another table that refuses the deletion of trade 122, which the
  // account deletion reaches only after the fund rows, events and groups.
  ASSERT_TRUE(Exec("create table keeper (trans_id BIGINT UNSIGNED NOT NULL, FOREIGN KEY (trans_id) REFERENCES "
                   "trans_table (trans_id)) ENGINE=InnoDB"));
  ASSERT_TRUE(Exec("insert into keeper values (122)"));
  const std::string before = Counts();
  HTransDAO dao(TradeWriteRight::Archive());
  EXPECT_FALSE(dao.DeleteAccountTransactions("1"));
  // By the time 122 is refused, other rows have already been deleted, so equal counts mean that
  // those came back.
  EXPECT_EQ(Counts(), before);
  // The transaction was ended: other statements run.
  EXPECT_TRUE(Exec("delete from keeper"));
  // With the obstacle gone, the same call on the same store succeeds, so the failure left nothing
  // behind in the object.
  EXPECT_TRUE(dao.DeleteAccountTransactions("1"));
}

// Long lists of ids (1,200 here) are deleted or locked in statements of a
// few hundred ids, each looked up through the key: no table, nor a table
// the server would make of a long list, is read whole; and the statements
// are one transaction: a row refused in the last of them leaves every row.
TEST_F(TransStoreDeletes, LongIdListsAreWrittenByLookupsInOneTransaction) {
  std::string values;
  // Builds one insert of 3,000 trades, ids 10000 to 12999, which is much quicker than as many
  // single statements.
  for (int id = 10000; id < 13000; ++id)
    values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(id) + ", " +
              std::to_string(TransActionBuy) + ", 1, 0, 1000000, 1000000, '2009-05-01 12:00:00', 1000000, 1, "
              "'ACME', 0)";
  ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                   "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_dup) values " + values));
  // Brings the index statistics up to date after the large insert, so the server does not plan
  // with those of the small table.
  ASSERT_TRUE(Exec("analyze table trans_table, mutual_fund_table, ca_trans_table, grp_table, event_table, "
                   "m2m_trans_table"));
  // Every other id: 1,200 ids that make no range.
  std::string ids;
  // The even ids from 10000 to 12398. With gaps between them, the server cannot read them as one
  // stretch of the key.
  for (int id = 10000; id < 12400; id += 2) ids += std::string(ids.empty() ? "" : ",") + std::to_string(id);
  // The server counts here the rows this connection has read by scanning, as opposed to looking
  // them up through a key.
  const std::string scanned =
      "select variable_value from information_schema.session_status where variable_name = 'HANDLER_READ_RND_NEXT'";
  // Reading the counter moves it too, so the cost of one reading is measured first and taken off.
  // If a reading costs 60 and the counter then stands at 1120, a write that scans nothing leaves
  // it at 1180, and 1180 - 1120 - 60 gives 0.
  const auto scannedBy = [&](const std::function<bool()>& write) {
    const long long first = std::stoll(ScalarOf(scanned));
    const long long alone = std::stoll(ScalarOf(scanned)) - first;
    const long long before = std::stoll(ScalarOf(scanned));
    EXPECT_TRUE(write());
    return std::stoll(ScalarOf(scanned)) - before - alone;
  };
  HTransDAO dao;
  // A row the last ids' statement meets refuses: nothing is locked.
  ASSERT_TRUE(Exec("create trigger refuse_lock before update on trans_table for each row begin if new.trans_id = "
                   "12398 then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"));
  EXPECT_FALSE(dao.SetLock(ids, TransLockStatusArchive));
  EXPECT_EQ(Count("trans_table where lock_id = 1"), "0");
  ASSERT_TRUE(Exec("drop trigger refuse_lock"));
  // The same call now runs without the trigger, and none of its 1,200 rows may be found by a scan.
  EXPECT_EQ(scannedBy([&] { return dao.SetLock(ids, TransLockStatusArchive); }), 0);
  EXPECT_EQ(Count("trans_table where lock_id = 1"), "1200");
  EXPECT_EQ(scannedBy([&] { return dao.SetLock(ids, 0); }), 0);
  EXPECT_EQ(Count("trans_table where lock_id = 1"), "0");

  // A row of another table that refuses the deletion of the last id.
  ASSERT_TRUE(Exec("create table keeper (trans_id BIGINT UNSIGNED NOT NULL, FOREIGN KEY (trans_id) REFERENCES "
                   "trans_table (trans_id)) ENGINE=InnoDB"));
  // Again the last id, so that the deletion fails as late as possible.
  ASSERT_TRUE(Exec("insert into keeper values (12398)"));
  EXPECT_FALSE(dao.DeleteTransactions(ids, false));
  EXPECT_EQ(Count("trans_table where trans_id >= 10000"), "3000");
  ASSERT_TRUE(Exec("delete from keeper"));
  // The fund table's two rows may be read whole; no table of trades is.
  EXPECT_LT(scannedBy([&] { return dao.DeleteTransactions(ids, false); }), 50);
  // 3,000 less the 1,200 deleted.
  EXPECT_EQ(Count("trans_table where trans_id >= 10000"), "1800");
  // The count alone could hide wrong rows being deleted, so the even ids are also checked to be
  // gone.
  EXPECT_EQ(Count("trans_table where trans_id >= 10000 and trans_id < 12400 and trans_id % 2 = 0"), "0");
}

TEST_F(TransStoreDeletes, ExpiredJournalOutRemindersAreDeletedAndAnnounced) {
  UseClient();
  // The last line of this test reads the dirty symbols from the group manager, so one has to exist
  // before the deletion.
  CreateGroupManager();
  HTransDAO dao;
  // Nothing to delete: false, and nothing goes.
  const std::string before = Counts();
  EXPECT_FALSE(dao.DeleteExpiredJournalOutReminders(""));
  EXPECT_FALSE(dao.DeleteExpiredJournalOutReminders("1"));
  EXPECT_EQ(Counts(), before);
  // A selector that is no account gives the same false as a run with nothing to delete; the result
  // alone does not tell the two apart.
  EXPECT_FALSE(dao.DeleteExpiredJournalOutReminders("x"));

  // A reminder on the option's expiry and one before it.
  AddTrade(160, 1, "OPTC", TransActionJournalOutRemind, "2009-06-21", 0);
  AddTrade(161, 1, "OPTC", TransActionJournalOutRemind, "2009-06-01", 0);
  // On the expiry date like 160, but in account 3, which the call below does not name. So 160 goes
  // and the other two stay.
  AddTrade(162, 3, "OPTC", TransActionJournalOutRemind, "2009-06-21", 0);
  ASSERT_TRUE(dao.DeleteExpiredJournalOutReminders("1"));
  EXPECT_EQ(Count("trans_table where trans_id in (160, 161, 162)"), "2");
  EXPECT_EQ(Count("trans_table where trans_id = 160"), "0");
  // The deleted reminder's symbol from its date, then announced for its
  // pending actions.
  ASSERT_EQ(m_engine.m_queued.size(), 2u);
  EXPECT_EQ(m_engine.m_queued[0], std::make_pair(std::string("OPTC"), std::string("06/21/2009 12:00:00")));
  // The empty date sets the announcement apart from the first entry, which carries the date to
  // recalculate from.
  EXPECT_EQ(m_engine.m_queued[1], std::make_pair(std::string("OPTC"), std::string("")));
  EXPECT_EQ(GetGroupManager()->GetDirtySymbols(), std::set<std::string>{"OPTC"});
}

// ------------------------------------------------------------------ restore

class TransStoreRestore : public qmtest::TransStoreTest {
 protected:
  // Writes one trade as a backup tree holds it, with plain values and the old ids. The note
  // carries the old id, which is the only way to find the row again once it has a new one.
  static std::string Element(const std::string& id, const std::string& account, const std::string& symbol,
                             const std::string& total, const std::string& dup = "0", const std::string& ref = "") {
    return "<element trans_id=\"" + id + "\" trans_action=\"0\" trans_pos=\"1\" trans_type=\"1\" trans_qty=\"4\" "
           "trans_unitprice=\"25\" trans_commission=\"1\" trans_dttrade=\"2008-07-01 10:00:00\" trans_total=\"" +
           total + "\" acct_id=\"" + account + "\" sym_name=\"" + symbol + "\" trans_dup=\"" + dup +
           "\" trans_ref_id=\"" + ref + "\" trans_fx=\"1\" trans_note_user=\"restored " + id + "\"></element>";
  }
  // Finds the id a restored trade was given, by the note that Element wrote. It expects each old
  // id to be restored once in a test.
  static std::string NewId(const std::string& oldId) {
    return ScalarOf("select trans_id from trans_table where trans_note_user = 'restored " + oldId + "'");
  }
};

TEST_F(TransStoreRestore, TreeAndFundsComeInUnderNewIds) {
  // Four trades for four cases: the first is complete, 501 belongs to an account without a
  // mapping, 502 is a duplicate of the first, and 503 is a duplicate of 499, which is not in the
  // tree.
  std::unique_ptr<HTag> trades = qmtest::ReadTagText(
      "<table name=\"trans_table\">" + Element("3000000001", "10", "ACME", "999") +
      Element("501", "11", "ACME", "100") + Element("502", "10", "OPTC", "100", "1", "3000000001") +
      Element("503", "10", "ACME", "100", "1", "499") + "</table>");
  // The fund row for 103 is a trap: the database has a trade 103 of its own, so taking the old id
  // without the map would attach the row to the wrong trade.
  std::unique_ptr<HTag> funds = qmtest::ReadTagText(
      "<table name=\"mutual_fund_table\">"
      "<element trans_id=\"3000000001\" fund_div_pay_type=\"1\"></element>"
      "<element trans_id=\"501\" fund_div_pay_type=\"1\"></element>"
      "<element trans_id=\"103\" fund_div_pay_type=\"1\"></element>"
      "</table>");
  ASSERT_TRUE(trades && funds);
  // Maps old ids to new ones, one map for each table. It must hold the accounts beforehand and
  // gains the transactions during the restore.
  IdMaps maps;
  maps["accts_table"] = {{10, 1}};  // account 11 was not restored

  HTransDAO dao;
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  // The trades have to come first: this call fills the map of transactions that the fund rows are
  // then looked up in.
  ASSERT_TRUE(dao.InsertTree(trades.get(), maps));
  ASSERT_TRUE(dao.InsertTreeWithFunds(funds.get(), maps));
  ASSERT_TRUE(db->EndTransaction(1));

  const ImportIds& restored = maps["trans_table"];
  // 501 was skipped for want of an account, and this was not treated as a failure.
  ASSERT_EQ(restored.size(), 3u);
  EXPECT_EQ(restored.count(501), 0u);
  EXPECT_EQ(std::to_string(restored.at(3000000001)), NewId("3000000001"));
  EXPECT_EQ(std::to_string(restored.at(502)), NewId("502"));
  EXPECT_EQ(Count("trans_table where trans_note_user like 'restored%'"), "3");
  EXPECT_EQ(Count("trans_table where trans_note_user like 'restored%' and acct_id = 1"), "3");

  // The total follows the other values: 4 x 25 + 1 on the cost side.
  EXPECT_EQ(ScalarOf("select IFNULL(trans_total, 0) from trans_table where trans_id = " + NewId("3000000001")),
            "101000000");
  // The duplicate mark names the restored transaction; a mark of one that did
  // not come along is dropped.
  EXPECT_EQ(ScalarOf("select trans_ref_id from trans_table where trans_id = " + NewId("502")),
            NewId("3000000001"));
  // The trade itself comes in; just the mark goes back to 0, together with the reference.
  EXPECT_EQ(ScalarOf("select concat(trans_dup, '/', IFNULL(trans_ref_id, 'NULL')) from trans_table where "
                     "trans_id = " +
                     NewId("503")),
            "0/NULL");

  // Only the fund row of a restored transaction comes in.
  EXPECT_EQ(Count("mutual_fund_table"), "1");
  EXPECT_EQ(ScalarOf("select trans_id from mutual_fund_table"), NewId("3000000001"));
  // Still the last trade, 503: the fund rows inserted afterwards do not change the id the store
  // reports.
  EXPECT_EQ(std::to_string(dao.GetLastInsertId()), NewId("503"));

  ASSERT_EQ(m_engine.m_queued.size(), 3u);
  EXPECT_EQ(m_engine.m_queued[0], std::make_pair(std::string("ACME"), std::string("07/01/2008 10:00:00")));
  EXPECT_EQ(m_engine.m_queued[1].first, "OPTC");
}

TEST_F(TransStoreRestore, WithoutMapsNothingIsInserted) {
  std::unique_ptr<HTag> trades =
      qmtest::ReadTagText("<table name=\"trans_table\">" + Element("500", "10", "ACME", "1") + "</table>");
  std::unique_ptr<HTag> funds = qmtest::ReadTagText(
      "<table name=\"mutual_fund_table\"><element trans_id=\"500\" fund_div_pay_type=\"1\"></element></table>");
  IdMaps maps;
  HTransDAO dao;
  // Without a map of accounts every trade is skipped, and skipping counts as success. The same
  // goes for the funds, which have no restored trade to belong to.
  EXPECT_TRUE(dao.InsertTree(trades.get(), maps));
  EXPECT_TRUE(dao.InsertTreeWithFunds(funds.get(), maps));
  EXPECT_EQ(Count("trans_table where trans_note_user like 'restored%'"), "0");
  EXPECT_EQ(Count("mutual_fund_table"), "0");
  // Not even an empty entry for the trades may appear in the map, so a plain lookup with [] would
  // fail this check.
  EXPECT_EQ(maps.count("trans_table"), 0u);
}

TEST_F(TransStoreRestore, AFailingElementRollsTheRestoreBack) {
  // The first trade is good and the second names an unknown symbol, so one row is already in when
  // the failure comes.
  std::unique_ptr<HTag> trades = qmtest::ReadTagText("<table name=\"trans_table\">" +
                                                     Element("500", "10", "ACME", "1") +
                                                     Element("501", "10", "NOPE", "1") + "</table>");
  IdMaps maps;
  maps["accts_table"] = {{10, 1}};
  HTransDAO dao;
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  ASSERT_TRUE(Exec("delete from trans_table where trans_id = 150"));
  // A failed restore ends the caller's transaction itself, unlike a successful one, which leaves
  // the commit to the caller. That is why no EndTransaction follows.
  EXPECT_FALSE(dao.InsertTree(trades.get(), maps));
  // Nothing of the caller's transaction remains, its own change included.
  EXPECT_EQ(Count("trans_table where trans_note_user like 'restored%'"), "0");
  EXPECT_EQ(Count("trans_table where trans_id = 150"), "1");
}

// The data manager's importer restores trades through the store, and keeps
// ids beyond 32 bits for the rows that follow them.
TEST_F(TransStoreRestore, ImporterRestoresThroughTheStoreWithWideIds) {
  std::unique_ptr<HTag> trades = qmtest::ReadTagText("<table name=\"trans_table\">" +
                                                     Element("3000000001", "10", "ACME", "5") +
                                                     Element("3000000002", "10", "ACME", "5") + "</table>");
  // The event names two trades by old ids beyond a signed 32-bit number; cut short on the way,
  // they would no longer be found in the map.
  std::unique_ptr<HTag> events = qmtest::ReadTagText(
      "<table name=\"event_table\"><element event_id=\"4000000000\" event_type=\"0\" "
      "event_date=\"2008-07-02 10:00:00\" event_qty=\"1\" trans_id=\"3000000001\" "
      "gen_trans_id=\"3000000002\"></element></table>");
  ASSERT_TRUE(trades && events);
  ImportIdMap ids;
  ids["accts_table"] = {{10, 2}};
  HTradeTablesImport importer;
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  // Trades before events: the event's two references can be translated only after the trades have
  // their new ids.
  ASSERT_TRUE(importer.ImportTransactions(trades.get(), ids));
  ASSERT_TRUE(importer.ImportOptionEvents(events.get(), ids));
  ASSERT_TRUE(db->EndTransaction(1));

  // The tree gave 5, and the importer still gets 4 x 25 + 1, the same reckoning as when the store
  // is called directly.
  EXPECT_EQ(ScalarOf("select IFNULL(trans_total, 0) from trans_table where trans_id = " + NewId("3000000001")),
            "101000000");
  EXPECT_EQ(ScalarOf("select concat(trans_id, '/', gen_trans_id) from event_table"),
            NewId("3000000001") + "/" + NewId("3000000002"));
  EXPECT_EQ(m_engine.m_queued.size(), 2u);
}

// ------------------------------------------------------------------ counts and ids

TEST_F(TransStoreWrites, CountsFollowTheClientAndTheDuplicateFlag) {
  HTransDAO dao;
  UseClient();
  // Client 1 has 20 trades, one of them marked as a duplicate; client 2 has one.
  EXPECT_EQ(dao.CountByAccount("-1", "-1"), 19);
  EXPECT_EQ(dao.CountTransactions(), 19);
  EXPECT_EQ(dao.CountByAccount("1", ""), 18);
  // Account 3 is not the current client's, yet a count for an account named outright goes ahead;
  // the search refuses it.
  EXPECT_EQ(dao.CountByAccount("3", ""), 1);
  EXPECT_EQ(dao.CountByAccount("-1", "ACME"), 6);
  // A count has no way to report an error, so a refused selector looks like an account without
  // trades.
  EXPECT_EQ(dao.CountByAccount("1 or 1=1", ""), 0);
  g_bShowDuplicates = true;
  EXPECT_EQ(dao.CountByAccount("-1", "-1"), 20);

  HSession::Destroy();
  // Without a session there is no client whose accounts "-1" could stand for, and the count is 0.
  EXPECT_EQ(dao.CountByAccount("-1", "-1"), 0);
}

TEST_F(TransStoreWrites, CountSinceIsFalseForNoRowAndForAFailure) {
  HTransDAO dao;
  EXPECT_TRUE(dao.CountSince("2009-05-01 00:00:00", "ACME"));
  EXPECT_FALSE(dao.CountSince("2009-06-01 00:00:00", "ACME"));
  EXPECT_FALSE(dao.CountSince("", "ACME"));
  EXPECT_FALSE(dao.CountSince("2009-01-01 00:00:00", "NOPE"));
  // With the table renamed, the statements themselves fail. Both calls then answer as if no row
  // were there.
  ASSERT_TRUE(Exec("rename table trans_table to trans_gone"));
  EXPECT_FALSE(dao.CountSince("2009-05-01 00:00:00", "ACME"));
  EXPECT_EQ(dao.CountByAccount("1", ""), 0);
  // The table gets its name back so that later use of the database finds it.
  ASSERT_TRUE(Exec("rename table trans_gone to trans_table"));
}

TEST_F(TransStoreWrites, CountByActionsWithAndWithoutExpiryReminders) {
  int id = 170;
  // One trade for each action from 41 to 48 in account 1, then one each in accounts 2 and 3. The
  // last belongs to another client and must stay out of the counts.
  for (int action : {41, 42, 43, 44, 45, 46, 47, 48}) AddTrade(id++, 1, "OPTC", action, "2009-03-10", 0);
  AddTrade(id++, 2, "OPTC", 41, "2009-03-10", 0);
  AddTrade(id++, 3, "OPTC", 41, "2009-03-10", 0);
  HTransDAO dao;
  UseClient();
  int count = -1;
  ASSERT_TRUE(dao.CountByActions(count, "", true));
  // Eight in account 1 and one in account 2.
  EXPECT_EQ(count, 9);
  ASSERT_TRUE(dao.CountByActions(count, "", false));
  // Two of the eight actions are expiry reminders, so 6 are left in account 1, plus the one in
  // account 2.
  EXPECT_EQ(count, 7);
  ASSERT_TRUE(dao.CountByActions(count, "1", false));
  EXPECT_EQ(count, 6);
  ASSERT_TRUE(dao.CountByActions(count, "-1", true));
  // "-1" gives the same result as the empty selector.
  EXPECT_EQ(count, 9);
  EXPECT_FALSE(dao.CountByActions(count, "1)", true));
}

TEST_F(TransStoreWrites, AccountsAndIdsOfTransactions) {
  HTransDAO dao;
  std::set<std::string> accounts;
  // One trade from each of the three accounts; the lookup goes by trade and does not stop at the
  // current client.
  ASSERT_TRUE(dao.GetAccountsOfTransactions("101,140,150", accounts));
  EXPECT_EQ(accounts, (std::set<std::string>{"1", "2", "3"}));
  EXPECT_FALSE(dao.GetAccountsOfTransactions("101,(select 1)", accounts));

  DBQueryResult ids;
  dao.GetAccountTransIds("2", ids);
  EXPECT_EQ(Column(ids), std::vector<std::string>{"140"});

  ASSERT_TRUE(dao.GetMaxTransId());
  // No insert came before this, so the 150 can only be the highest id in the table.
  EXPECT_EQ(dao.GetLastInsertId(), 150u);
}

}  // namespace
