// The previous version's table storage: blocks in one cache, sorted inserts,
// splits, clears and merges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "tests/convert/OldStoreTestSupport.h"
#include "convert/DBMainIndex.h"
#include "core/HTag.h"

using namespace qmconvert;
using oldstore::Bytes;
using oldstore::BlockCounts;
using oldstore::WalkKeys;

namespace {

// Gives each test a new database with its own block cache and the built-in tables, so slot numbers
// and block counts start from the same state.
class OldTables : public ::testing::Test {
 protected:
  void SetUp() override { m_db.InitTables(); }
  DBTable& Trans() { return *m_db.GetTable("trans_table"); }
  // The trade id is the sort key. The marker is written straight into the record at offset 24,
  // where it has no part in the ordering and so shows in which order equal keys were stored.
  bool InsertTrade(int id, int marker = 0) {
    Bytes r = oldstore::TradeRecord(id, "IBM");
    oldstore::PutInt32(&r[24], marker);  // acct_id tells equal keys apart
    return Trans().InsertRecord(r.data());
  }
  // Returns the block's address inside the cache, not a copy, so it can be compared with the block
  // pointer in a cursor.
  const std::uint8_t* Block(int number) { return m_db.GetBlockCache()->FindBlock(&Trans(), number); }

  Database m_db;
};

}  // namespace

TEST_F(OldTables, InitTablesMakesFiveEmptyTablesOnce) {
  ASSERT_EQ(m_db.GetTables().size(), 5u);
  const struct {
    const char* table;
    const char* schema;
    int kind;
  } expected[] = {{"accts_table", "accts_schema", 0},
                  {"broker_table", "broker_schema", 1},
                  {"perf_data_table", "perf_data_schema", 0},
                  {"portfolio_table", "portfolio_schema", 0},
                  {"trans_table", "trans_schema", 0}};
  for (const auto& e : expected) {
    DBTable* table = m_db.GetTable(e.table);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetKind(), e.kind);
    EXPECT_EQ(table->GetSchema(), m_db.GetSchema(e.schema));
    EXPECT_TRUE(WalkKeys(*table).empty());
    // In an empty table First already equals End, so a walk has to allow for a first position that
    // holds no record.
    EXPECT_EQ(table->First(), table->End());
  }
  // Block 0 of the trade table as a new table writes it.
  const Bytes header = oldstore::FromHex("80 00 00 00 3F 00 A0 1F FF FF FF FF FF FF FF FF 00 00 00 00 80 0F 00 00");
  EXPECT_TRUE(std::equal(header.begin(), header.end(), Block(0)));
  const int slots = m_db.GetBlockCache()->GetSlotCount();
  DBTable* trans = &Trans();
  // A second call must neither take new slots nor replace the table objects, as pointers to them
  // are already held.
  m_db.InitTables();
  EXPECT_EQ(m_db.GetBlockCache()->GetSlotCount(), slots);
  EXPECT_EQ(&Trans(), trans);
}

// A block has room for 63 trades but splits as soon as the 63rd goes in, so it never stays full.
// Keys 1 to 31 remain in block 0 and 32 to 63 are found in block 1.
TEST_F(OldTables, TheSixtyThirdTradeSplitsTheBlock) {
  for (int id = 1; id <= 62; ++id) ASSERT_TRUE(InsertTrade(id));
  EXPECT_EQ(BlockCounts(Trans()), std::vector<int>{62});
  ASSERT_TRUE(InsertTrade(63));
  EXPECT_EQ(BlockCounts(Trans()), (std::vector<int>{31, 32}));
  // The counter is the highest block number in use, not the number of blocks: two blocks give 1.
  EXPECT_EQ(Trans().GetBlockCounter(), 1);
  // The index lists block 1 under its first key, 32, and has no entry for block 0. A key below all
  // listed ones therefore belongs to block 0.
  EXPECT_EQ(Trans().GetIndex()->GetFirstKeys(), (std::map<std::int64_t, int>{{32, 1}}));
  EXPECT_EQ(Trans().GetIndex()->GetBlocks(), (std::map<int, std::int64_t>{{1, 32}}));
  EXPECT_EQ(Trans().End().block, Block(1));
  // End stands one past the last record of the last block, so its record number equals that
  // block's count.
  EXPECT_EQ(Trans().End().record, 32);
  // The new block's header.
  EXPECT_EQ(GetInt32(Block(1), kHdrNumber), 1);
  EXPECT_EQ(GetInt32(Block(1), kHdrSplitFrom), 0);
  EXPECT_EQ(GetInt32(Block(1), kHdrNext), -1);
  EXPECT_EQ(GetInt32(Block(0), kHdrNext), 1);
  EXPECT_EQ(GetInt16(Block(1), kHdrSplitOffset), 31 * 128);
  for (int id = 64; id <= 70; ++id) ASSERT_TRUE(InsertTrade(id));
  // Rising keys all land in the last block, 32 + 7 = 39, while block 0 stays at 31 records.
  EXPECT_EQ(BlockCounts(Trans()), (std::vector<int>{31, 39}));
  EXPECT_EQ(Trans().End().record, 39);
  std::vector<std::int64_t> keys = WalkKeys(Trans());
  ASSERT_EQ(keys.size(), 70u);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(keys[static_cast<std::size_t>(i)], i + 1);
  EXPECT_TRUE(m_db.IsModified());
  EXPECT_TRUE(Trans().IsModified());
}

// Keys 100 to 162 split into 100 to 130 and 131 to 162. Key 5 is below 131, the only key in the
// index, so it goes to block 0, and key 140 goes to block 1. The total is 63 + 1 + 3 = 67.
TEST_F(OldTables, SmallKeysGoToBlockZeroAndEqualKeysGoAfter) {
  for (int id = 100; id < 163; ++id) ASSERT_TRUE(InsertTrade(id));
  ASSERT_EQ(BlockCounts(Trans()), (std::vector<int>{31, 32}));
  ASSERT_TRUE(InsertTrade(5));
  EXPECT_EQ(BlockCounts(Trans()), (std::vector<int>{32, 32}));
  for (int marker = 1; marker <= 3; ++marker) ASSERT_TRUE(InsertTrade(140, marker));
  // Walk the records of key 140: the first inserted one, then 1, 2, 3.
  std::vector<int> markers;
  DBCursor cursor = Trans().First();
  // First already stands on a record and Next moves on before it answers, so the body has to run
  // before the first call of Next.
  do {
    const std::uint8_t* r = Trans().GetRecord(cursor);
    if (r && RecordKey(r) == 140) markers.push_back(GetInt32(r, 24));
  } while (Trans().Next(cursor));
  EXPECT_EQ(markers, (std::vector<int>{0, 1, 2, 3}));
  std::vector<std::int64_t> keys = WalkKeys(Trans());
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(keys.size(), 67u);
}

// The attributes go through the schema's text conversion, so 23:59 gives the same packed date as
// 11:59 PM does in the schema tests.
TEST_F(OldTables, InsertBuildsTheRecordFromAnElement) {
  HTag element("element");
  element.SetAttribute("trans_id", "12");
  element.SetAttribute("stock_sym", "MSFT");
  element.SetAttribute("dttrade", "12/31/2009 23:59");
  ASSERT_TRUE(Trans().Insert(element));
  DBCursor cursor = Trans().First();
  const std::uint8_t* r = Trans().GetRecord(cursor);
  ASSERT_NE(r, nullptr);
  const DBSchemaDef& schema = *Trans().GetSchema();
  EXPECT_EQ(RecordKey(r), 12);
  EXPECT_EQ(schema.GetValueText(r, *schema.GetColumn("stock_sym")), "MSFT");
  EXPECT_EQ(schema.GetValueText(r, *schema.GetColumn("dttrade")), "565496555884969984");
  EXPECT_FALSE(Trans().Next(cursor));
  // A table without a schema has no columns to build a record from, so Insert fails.
  DBTable unbound("loose", 0);
  EXPECT_FALSE(unbound.Insert(element));
}

TEST_F(OldTables, ClearLeavesAnEmptyBlockZeroAndFreedSlotsAreReusedSmallestFirst) {
  for (int id = 1; id <= 200; ++id) ASSERT_TRUE(InsertTrade(id));
  const int blocks = static_cast<int>(BlockCounts(Trans()).size());
  // Each further split takes 31 more rising keys: after the 63rd they come at 94, 125, 156 and
  // 187, so 200 trades fill six blocks.
  ASSERT_GT(blocks, 3);
  const int slot0 = m_db.GetBlockCache()->GetSlot(&Trans(), 0);
  std::set<int> used;
  // Block 0 is left out because Clear empties it in place and it keeps its slot. The slots of the
  // other blocks are expected back as free ones.
  for (int n = 1; n < blocks; ++n) used.insert(m_db.GetBlockCache()->GetSlot(&Trans(), n));
  ASSERT_TRUE(Trans().Clear());
  EXPECT_EQ(BlockCounts(Trans()), std::vector<int>{0});
  EXPECT_EQ(m_db.GetBlockCache()->GetSlot(&Trans(), 0), slot0);
  EXPECT_EQ(Trans().GetBlockCounter(), 0);
  EXPECT_TRUE(Trans().GetIndex()->GetFirstKeys().empty());
  EXPECT_EQ(Trans().First(), Trans().End());
  EXPECT_EQ(m_db.GetBlockCache()->GetFreeSlots(), used);
  // The next split takes the smallest free slot.
  for (int id = 1; id <= 63; ++id) ASSERT_TRUE(InsertTrade(id));
  EXPECT_EQ(m_db.GetBlockCache()->GetSlot(&Trans(), 1), *used.begin());
  EXPECT_EQ(WalkKeys(Trans()).size(), 63u);
}

// The trade table is of kind 0 and the broker table of kind 1. Clearing the kPerClient tables
// empties the first and must leave the broker record alone.
TEST_F(OldTables, ClearTablesOfAKindKeepsTheOthers) {
  HTag broker("element");
  broker.SetAttribute("brok_id", "1010");
  ASSERT_TRUE(m_db.GetTable("broker_table")->Insert(broker));
  ASSERT_TRUE(InsertTrade(1));
  m_db.ClearTables(DBTable::kPerClient);
  EXPECT_TRUE(WalkKeys(Trans()).empty());
  EXPECT_EQ(WalkKeys(*m_db.GetTable("broker_table")), std::vector<std::int64_t>{1010});
}

TEST(OldBlockCache, MergeFillsFreeSlotsFirstThenAppends) {
  Database db;
  DBBlockCache& cache = *db.GetBlockCache();
  DBTable a("a", 0), b("b", 0);
  std::uint8_t* block = nullptr;
  for (int n = 0; n < 9; ++n) {
    ASSERT_TRUE(cache.NewBlock(&a, n, block));
    // The number is also written into the header, because FreeBlock and PutBlock get just a table
    // and a block address and no number.
    SetInt32(block, kHdrNumber, n);
  }
  // A block number that the table already has is refused, so an existing block cannot lose its
  // slot to a second one.
  EXPECT_FALSE(cache.NewBlock(&a, 4, block));
  ASSERT_TRUE(cache.FreeBlock(&a, cache.FindBlock(&a, 7)));
  ASSERT_TRUE(cache.FreeBlock(&a, cache.FindBlock(&a, 3)));
  EXPECT_EQ(cache.GetFreeSlots(), (std::set<int>{3, 7}));

  DBBlockCache other;
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(other.NewBlock(&b, n, block));
    SetInt32(block, kHdrNumber, n);
    // Byte 100 lies behind the 24-byte header. A different value in each block shows later that
    // Merge carried over the contents and not just the slot numbers.
    block[100] = static_cast<std::uint8_t>(0xB0 + n);
  }
  ASSERT_TRUE(cache.Merge(other));
  // The cache held slots 0 to 8 with 3 and 7 free. The three merged blocks take 3, then 7, then a
  // new slot 9, and the source cache ends up empty.
  EXPECT_EQ(cache.GetSlot(&b, 0), 3);
  EXPECT_EQ(cache.GetSlot(&b, 1), 7);
  EXPECT_EQ(cache.GetSlot(&b, 2), 9);
  EXPECT_EQ(cache.GetSlotCount(), 10);
  EXPECT_TRUE(cache.GetFreeSlots().empty());
  for (int n = 0; n < 3; ++n) EXPECT_EQ(cache.FindBlock(&b, n)[100], 0xB0 + n);
  EXPECT_EQ(other.GetSlotCount(), 0);
  // Blocks that are not mapped are neither handed out nor freed.
  EXPECT_FALSE(cache.GetBlock(&b, 5, block));
  std::uint8_t stray[kBlockSize] = {};
  // The table does have a block 1, so the number in this header is valid. The block is refused
  // because its memory is not the mapped one.
  SetInt32(stray, kHdrNumber, 1);
  EXPECT_FALSE(cache.PutBlock(&b, stray));
  EXPECT_FALSE(cache.FreeBlock(&b, stray));
  ASSERT_TRUE(cache.RemoveTable(&b));
  EXPECT_EQ(cache.GetFreeSlots(), (std::set<int>{3, 7, 9}));
}

// No answer means that the key lies below all first keys, which is how block 0 gets its records: 9
// finds nothing, 10 to 19 find block 1, and 20 upwards finds block 2.
TEST(OldMainIndex, FindsTheBlockOfTheGreatestFirstKeyNotAbove) {
  DBMainIndex index;
  EXPECT_FALSE(index.FindBlock(5).has_value());
  index.Insert(10, 1);
  index.Insert(20, 2);
  index.Insert(10, 9);  // a key already there stays
  EXPECT_FALSE(index.FindBlock(9).has_value());
  EXPECT_EQ(index.FindBlock(10), 1);
  EXPECT_EQ(index.FindBlock(19), 1);
  EXPECT_EQ(index.FindBlock(INT64_MAX), 2);
  // The repeated key 10 does not replace block 1 in the search, yet block 9 is still noted with
  // its first key. The two maps need not mirror each other.
  EXPECT_EQ(index.GetBlocks().at(9), 10);
  index.Clear();
  EXPECT_TRUE(index.GetFirstKeys().empty());
}

// Runs the same records through the real tables and through a separately written packer, then
// compares the index and the blocks. The fixed seed makes a failure repeatable, and the counts 50,
// 170, 290 and 410 cover a table that never splits and tables that split often.
TEST(OldPacker, ProductInsertsAndTheTestPackerGiveIdenticalBlocks) {
  std::mt19937 random(20091231);
  for (int round = 0; round < 4; ++round) {
    std::vector<Bytes> records;
    const int count = 50 + round * 120;
    for (int i = 0; i < count; ++i) {
      const int id = static_cast<int>(random() % 400) - 20;  // negative ids and repeats too
      Bytes r = oldstore::TradeRecord(id, "S" + std::to_string(i % 97));
      // The running number makes records with equal ids differ, so a wrong order among equal keys
      // shows up in the byte comparison.
      oldstore::PutInt32(&r[24], i);
      records.push_back(r);
    }
    Database db;
    db.InitTables();
    DBTable& trans = *db.GetTable("trans_table");
    for (const Bytes& r : records) ASSERT_TRUE(trans.InsertRecord(r.data()));

    // PackBlocks fills in the block counter and the first keys of this table, so it must run
    // before they are compared.
    oldstore::Table packed{"trans_table", "", 0, 0, oldstore::TransSchema(), {}, {}};
    const std::map<int, oldstore::BlockBytes> blocks = oldstore::PackBlocks(packed, records);
    EXPECT_EQ(trans.GetBlockCounter(), packed.blockCounter);
    EXPECT_EQ(trans.GetIndex()->GetFirstKeys(), packed.firstKeys);
    ASSERT_EQ(static_cast<int>(blocks.size()), trans.GetBlockCounter() + 1);
    for (const auto& [number, bytes] : blocks) {
      const std::uint8_t* block = db.GetBlockCache()->FindBlock(&trans, number);
      ASSERT_NE(block, nullptr);
      // Compares the 24-byte header and the records that count, with 128 bytes for each trade.
      // What lies behind the last record is left out.
      const int used = 24 + GetInt16(block, kHdrRecordCount) * 128;
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + used, block)) << "round " << round << " block " << number;
    }
  }
}
