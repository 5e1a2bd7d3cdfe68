// Loading the previous version's database files into the old database: whole
// files written by the test writer (plain, enciphered the older and the
// current way), a file worked out by hand from the archive and block layouts,
// and damaged files, which never change the database.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/convert/OldStoreFixtures.h"
#include "tests/convert/OldStoreTestSupport.h"
#include "convert/ConvertClasses.h"
#include "convert/DBMainIndex.h"
#include "core/HTag.h"

using namespace qmconvert;
using oldstore::Archive;
using oldstore::Bytes;
using oldstore::BlockCounts;
using oldstore::WalkKeys;
using oldstore::FromHex;
using oldstore::OneTradeFile;

namespace {

// Gives each test a folder of its own and a database that already holds the built-in tables, which
// is the state a load replaces or, on failure, must keep.
class OldDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = qmtest::MakeTempFolder(std::string("olddb_") + info->name());
    m_db.InitTables();
  }
  // Returns the path of the written file, ready to be passed to Load.
  std::string Write(const std::string& name, const Bytes& bytes) { return oldstore::WriteFile(m_folder, name, bytes); }

  // What a load must leave as it was: every table's keys and the cache's
  // slots, free slots and mappings.
  struct Snapshot {
    std::map<std::string, std::vector<std::int64_t>> keys;
    // The addresses are compared too, so a failed load that swapped a table for an equal copy
    // would still be noticed.
    std::map<std::string, const DBTable*> tables;
    int slots = 0;
    std::set<int> free;
    std::size_t mapped = 0;
    // The defaulted comparison covers every member, so a field added here is compared without
    // further code.
    bool operator==(const Snapshot&) const = default;
  };
  // Taken before a load and again after it; both must be equal when the load fails.
  Snapshot Take() const {
    Snapshot s;
    for (const auto& [name, table] : m_db.GetTables()) {
      s.keys[name] = oldstore::WalkKeys(*table);
      s.tables[name] = table.get();
    }
    s.slots = m_db.GetBlockCache()->GetSlotCount();
    s.free = m_db.GetBlockCache()->GetFreeSlots();
    s.mapped = m_db.GetBlockCache()->GetBlockMap().size();
    return s;
  }

  std::string m_folder;
  Database m_db;
};

}  // namespace

// The file is worked out by hand, so it checks the reader independently of the test writer. The
// end of the test then has the writer produce the same bytes, which supports the tests that rely
// on written files.
TEST_F(OldDatabase, TheHandWorkedOneTradeFileLoads) {
  ASSERT_TRUE(m_db.Load(Write("one.bk", OneTradeFile()))) << m_db.GetLoadError();
  DBTable& trans = *m_db.GetTable("trans_table");
  // The archived trans_schema has no columns of its own, so the table must end up on the schema
  // the database has registered under that name, with its 16 columns.
  EXPECT_EQ(trans.GetSchema(), m_db.GetSchema("trans_schema"));
  EXPECT_EQ(trans.GetSchema()->GetColumnCount(), 16);
  DBCursor cursor = trans.First();
  const std::uint8_t* r = trans.GetRecord(cursor);
  ASSERT_NE(r, nullptr);
  const DBSchemaDef& s = *trans.GetSchema();
  EXPECT_EQ(s.GetValueText(r, *s.GetColumn("trans_id")), "7");
  EXPECT_EQ(s.GetValueText(r, *s.GetColumn("trans_type")), "1");
  EXPECT_EQ(s.GetValueText(r, *s.GetColumn("stock_sym")), "IBM");
  EXPECT_EQ(s.GetValueText(r, *s.GetColumn("quantity")), "100");
  // This is the decimal form of 0x07D90C1F173B0000, the value given to TradeRecord below.
  EXPECT_EQ(s.GetValueText(r, *s.GetColumn("dttrade")), "565496555884969984");
  EXPECT_EQ(s.GetValueText(r, *s.GetColumn("change")), "0");
  // The file has one record, so the first step leaves the cursor at the end.
  EXPECT_FALSE(trans.Next(cursor));
  EXPECT_EQ(cursor, trans.End());

  // The test writer writes the same file.
  Archive a;
  // A schema with a name and a record size of 128 but no columns, as in the hand-worked file.
  oldstore::Schema bare{"trans_schema", {}, {}, 128};
  Bytes record = oldstore::TradeRecord(7, "IBM", 0x07D90C1F173B0000LL, 100);
  // TradeRecord's defaults differ from the hand-worked record, so the integers at 12 and 76 and
  // the eight bytes at 36 are set to match it.
  oldstore::PutInt32(&record[12], 1);
  oldstore::PutInt32(&record[76], 0);
  std::memset(&record[36], 0, 8);
  oldstore::AddTable(a, {"trans_table", "", 0, 0, bare, {}, {}}, {record});
  EXPECT_EQ(oldstore::WriteArchive(a), OneTradeFile());
}

// Reads the archive without Load, to see the objects as they are before Load ties them into a
// database.
TEST_F(OldDatabase, TheCacheOwnerIsTheRootBeingRead) {
  ISerializable* root = nullptr;
  std::string error;
  ASSERT_TRUE(ReadOldArchiveFile(Write("one.bk", OneTradeFile()), GetOldFilePassphrase(), root, &error)) << error;
  // The reader hands over the root object; the smart pointer frees it even when an assertion below
  // ends the test.
  std::unique_ptr<ISerializable> owned(root);
  auto* db = dynamic_cast<Database*>(root);
  ASSERT_NE(db, nullptr);
  ASSERT_NE(db->GetBlockCache(), nullptr);
  EXPECT_EQ(db->GetBlockCache()->GetOwner(), db);
  // Reading registers nothing: the archived schema stays with its table.
  EXPECT_TRUE(db->GetSchemas().empty());
  // Load is what gives a table its registered schema, so after a bare read only the archived one
  // is set.
  EXPECT_EQ(db->GetTable("trans_table")->GetSchema(), nullptr);
  EXPECT_NE(db->GetTable("trans_table")->GetArchivedSchema(), nullptr);
}

// The same 70 trades must load alike from plain bytes and from both ways of enciphering, each into
// a new database.
TEST_F(OldDatabase, AWrittenFileLoadsPlainAndEnciphered) {
  const Bytes plain = oldstore::WriteArchive(oldstore::FiveTables(70));
  const std::string pass = GetOldFilePassphrase();
  EXPECT_EQ(pass, "Green Tea Cup");
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {{"plain.bk", plain},
               {"legacy.bk", oldstore::LegacyEncipher(plain, pass)},
               {"current.bk", oldstore::CurrentEncipher(plain, pass)}};
  for (const auto& f : files) {
    Database db;
    db.InitTables();
    ASSERT_TRUE(db.Load(Write(f.name, f.bytes))) << f.name << ": " << db.GetLoadError();
    const DBTable& trans = *db.GetTable("trans_table");
    // The 70 trades lie in two blocks, 31 + 39. Checking the counts and not just the keys shows
    // that the block layout survives the load.
    EXPECT_EQ(BlockCounts(trans), (std::vector<int>{31, 39})) << f.name;
    std::vector<std::int64_t> keys = oldstore::WalkKeys(trans);
    ASSERT_EQ(keys.size(), 70u);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(keys[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(oldstore::WalkKeys(*db.GetTable("accts_table")), std::vector<std::int64_t>{7});
    EXPECT_EQ(oldstore::WalkKeys(*db.GetTable("broker_table")), std::vector<std::int64_t>{1010});
    EXPECT_TRUE(oldstore::WalkKeys(*db.GetTable("portfolio_table")).empty());
    EXPECT_EQ(db.GetTables().size(), 5u);
    EXPECT_EQ(db.GetTable("broker_table")->GetKind(), DBTable::kBroker);
    // The loaded tables keep inserting where the archive left them.
    Bytes r = oldstore::TradeRecord(71, "X");
    // Key 71 sorts after all the others, so it goes into the last block, which grows from 39 to 40
    // without a new block.
    ASSERT_TRUE(db.GetTable("trans_table")->InsertRecord(r.data()));
    EXPECT_EQ(BlockCounts(*db.GetTable("trans_table")), (std::vector<int>{31, 40}));
  }
}

TEST_F(OldDatabase, LoadReplacesTablesAndRemembersThePath) {
  Database fresh;
  fresh.InitTables();
  // An empty path means the remembered one, and this database has not loaded anything yet.
  EXPECT_FALSE(fresh.Load(""));  // no path yet

  Archive a = oldstore::FiveTables(3);
  // A sixth table with a schema name the database does not know, to show that a load can add both.
  oldstore::AddTable(a, {"extra_table", "", 0, 0, oldstore::PortfolioSchema(), {}, {}}, {});
  a.tables.back().schema.name = "extra_schema";
  const std::string path = Write("a.bk", oldstore::WriteArchive(a));
  // The load replaces this table, so the old address is only compared afterwards and not read
  // through.
  const DBTable* builtIn = m_db.GetTable("trans_table");
  const int slotsBefore = m_db.GetBlockCache()->GetSlotCount();
  ASSERT_TRUE(m_db.Load(path)) << m_db.GetLoadError();
  EXPECT_NE(m_db.GetTable("trans_table"), builtIn);
  EXPECT_EQ(m_db.GetTables().size(), 6u);
  ASSERT_NE(m_db.GetSchema("extra_schema"), nullptr);  // a new schema name is registered
  EXPECT_EQ(m_db.GetTable("extra_table")->GetSchema(), m_db.GetSchema("extra_schema"));
  // The built-in tables' blocks became free; the loaded blocks were appended.
  EXPECT_EQ(m_db.GetBlockCache()->GetFreeSlots().size(), 5u);
  // Each of the six loaded tables needs one block. They are appended while the five built-in
  // blocks are still in use, and those five become free afterwards.
  EXPECT_EQ(m_db.GetBlockCache()->GetSlotCount(), slotsBefore + 6);

  // A second load of the remembered path takes the freed slots first.
  ASSERT_TRUE(m_db.Load(""));
  EXPECT_EQ(m_db.GetDatabasePath(), path);
  // The second load needs six slots again: five come from the free ones and one is appended, which
  // gives 6 + 1 = 7. The six blocks of the first load are then free.
  EXPECT_EQ(m_db.GetBlockCache()->GetSlotCount(), slotsBefore + 7);
  EXPECT_EQ(m_db.GetBlockCache()->GetFreeSlots().size(), 6u);
  EXPECT_EQ(oldstore::WalkKeys(*m_db.GetTable("trans_table")), (std::vector<std::int64_t>{1, 2, 3}));
}

// Each archive case spoils one thing in an otherwise loadable file. All of them run against the
// same database and are compared with the same snapshot, so damage done by one case shows at that
// case.
TEST_F(OldDatabase, DamagedFilesFailAndChangeNothing) {
  const Snapshot before = Take();
  // With 70 trades the trade table has two blocks, 0 and 1, which the chain and mapping cases
  // need; few trades do where only a schema or a name is spoiled.
  auto plain = [](int trades) { return oldstore::FiveTables(trades); };
  auto trans = [](Archive& a) -> oldstore::Table& { return a.tables.back(); };
  // The trade table's blocks are the last two of the archive.
  auto lastBlock = [](Archive& a) -> oldstore::BlockBytes& { return a.blocks.back(); };
  struct Case {
    const char* what;
    // The bytes are built when the loop reaches the case, not when the list is set up.
    std::function<Bytes()> file;
  };
  const Case cases[] = {
      {"null root", [] { return FromHex("49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 00 00 00 00"); }},
      {"root not a database",
       [] {
         return FromHex(
             "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 FE FF FF FF 03 9C 5A 9E 00 00"
             " 00 00 00 00 00 00 00 00");
       }},
      {"null cache",
       [] {
         return FromHex(
             "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 FE FF FF FF B5 AB F6 01 00 00"
             " 00 00 00 00 00 00 00 00");
       }},
      {"cache without owner",
       [&] {
         Archive a = plain(5);
         a.ownerIsRoot = false;
         return oldstore::WriteArchive(a);
       }},
      {"no block 0",
       [&] {
         Archive a = plain(70);
         // The last two mappings belong to the trade table, so this removes its block 0 and keeps
         // block 1.
         a.map.erase(a.map.end() - 2);
         return oldstore::WriteArchive(a);
       }},
      {"record size too small",
       [&] {
         Archive a = plain(1);
         // The unknown name makes the archived schema itself count. Under a known name the table
         // would get the registered schema, as the hand-worked file shows.
         a.tables[2].schema = {"odd_schema", {}, {}, 4};
         return oldstore::WriteArchive(a);
       }},
      {"record size too large",
       [&] {
         Archive a = plain(1);
         a.tables[2].schema = {"odd_schema", {}, {}, 4000};
         return oldstore::WriteArchive(a);
       }},
      {"column past its record",
       [&] {
         Archive a = plain(1);
         a.tables[2].schema = oldstore::PerfDataSchema();
         a.tables[2].schema.name = "odd_schema";
         // Moves the last column so far along that it ends beyond the record.
         a.tables[2].schema.columns.back().offset = 24;
         return oldstore::WriteArchive(a);
       }},
      {"header record size",
       [&] {
         Archive a = plain(70);
         // A block header starts with the record size, the count and the capacity as 16-bit
         // numbers at 0, 2 and 4. The next block's number follows at 8 and the block's own number
         // at 16. The cases below spoil these one at a time.
         oldstore::PutInt16(&lastBlock(a)[0], 64);
         return oldstore::WriteArchive(a);
       }},
      {"header capacity",
       [&] {
         Archive a = plain(70);
         oldstore::PutInt16(&lastBlock(a)[4], 64);
         return oldstore::WriteArchive(a);
       }},
      {"header block number",
       [&] {
         Archive a = plain(70);
         // The last block is number 1, so a header that says 0 contradicts its mapping.
         oldstore::PutInt32(&lastBlock(a)[16], 0);
         return oldstore::WriteArchive(a);
       }},
      {"count at capacity",
       [&] {
         Archive a = plain(70);
         // The capacity here is 63, and a count must stay below it, so 62 is the most a block may
         // hold.
         oldstore::PutInt16(&lastBlock(a)[2], 63);
         return oldstore::WriteArchive(a);
       }},
      {"negative count",
       [&] {
         Archive a = plain(70);
         oldstore::PutInt16(&lastBlock(a)[2], -1);
         return oldstore::WriteArchive(a);
       }},
      {"slot mapped twice",
       [&] {
         Archive a = plain(70);
         // Both trade blocks now point to one slot, so two blocks would share the same bytes.
         a.map.back().slot = a.map[a.map.size() - 2].slot;
         return oldstore::WriteArchive(a);
       }},
      {"slot not stored",
       [&] {
         Archive a = plain(70);
         a.map.back().slot = 99;
         return oldstore::WriteArchive(a);
       }},
      {"chain to an unmapped block",
       [&] {
         Archive a = plain(70);
         oldstore::PutInt32(&lastBlock(a)[8], 5);
         // The counter is raised along with the link, so that the missing block 5 is the fault and
         // not a counter that is too low.
         trans(a).blockCounter = 5;
         return oldstore::WriteArchive(a);
       }},
      {"chain meets a block twice",
       [&] {
         Archive a = plain(70);
         // Block 1 leads back to block 0, so a walk that did not notice would never end.
         oldstore::PutInt32(&lastBlock(a)[8], 0);
         return oldstore::WriteArchive(a);
       }},
      {"block off the chain",
       [&] {
         Archive a = plain(70);
         // Block 0 now ends the chain, which leaves block 1 mapped but out of reach.
         oldstore::PutInt32(&a.blocks[a.blocks.size() - 2][8], -1);
         return oldstore::WriteArchive(a);
       }},
      {"block counter below the highest block",
       [&] {
         Archive a = plain(70);
         // Block 1 exists, so a counter of 0 is below the highest block in use.
         trans(a).blockCounter = 0;
         return oldstore::WriteArchive(a);
       }},
      {"table named twice",
       [&] {
         Archive a = plain(1);
         a.tables[3].name = a.tables[2].name;
         return oldstore::WriteArchive(a);
       }},
      {"wrong passphrase",
       [&] { return oldstore::LegacyEncipher(oldstore::WriteArchive(plain(3)), "Green Tea Mug"); }},
      {"changed byte",
       [&] {
         Bytes b = oldstore::LegacyEncipher(oldstore::WriteArchive(plain(3)), GetOldFilePassphrase());
         // Flips a single bit in the middle of the enciphered bytes.
         b[b.size() / 2] ^= 0x20;
         return b;
       }},
      {"cut enciphered",
       [&] {
         Bytes b = oldstore::LegacyEncipher(oldstore::WriteArchive(plain(3)), GetOldFilePassphrase());
         b.resize(b.size() - 9);
         return b;
       }},
      {"cut plain",
       [&] {
         Bytes b = oldstore::WriteArchive(plain(3));
         b.resize(b.size() - 1);
         return b;
       }},
      {"hostile table count",
       [] { return FromHex("49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 FE FF FF FF B5 AB F6 01 00 00 FF FF FF 7F"); }},
      {"hostile block count",
       [] {
         // The last four bytes are a little-endian 0x7FFFFFFF, a count of 2147483647 with nothing
         // behind it. The load has to refuse such a file.
         return FromHex(
             "49 43 57 56 03 00 00 00 30 2E 31 FF 00 00 00 FE FF FF FF B5 AB F6 01 00 00 00 00 00 00"
             " FE FF FF FF 65 B4 A0 C5 01 00 01 00 00 00 00 00 00 00 FF FF FF 7F");
       }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(m_db.Load(Write("bad.bk", c.file()))) << c.what;
    // A failed load must also say why, not just return false.
    EXPECT_FALSE(m_db.GetLoadError().empty()) << c.what;
    EXPECT_TRUE(Take() == before) << c.what;
  }
  EXPECT_FALSE(m_db.Load(m_folder + "/missing.bk"));
  EXPECT_TRUE(Take() == before);
}

// A cut file must fail at whatever length it ends, the empty file included. The lengths below 400
// are all tried, then mostly every 97th, to keep the number of loads down.
TEST_F(OldDatabase, EveryTruncationOfASmallFileFails) {
  const Bytes whole = OneTradeFile();
  const Snapshot before = Take();
  // Every cut inside the archive's fields, and a sample of cuts inside the
  // block bytes.
  for (std::size_t n = 0; n < whole.size(); n += (n < 400 || n > whole.size() - 16) ? 1 : 97) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_FALSE(m_db.Load(Write("cut.bk", cut))) << n;
  }
  // One comparison after all the cuts is enough, since any change left by one of them would still
  // be there.
  EXPECT_TRUE(Take() == before);
}

TEST_F(OldDatabase, AnEncipheredArchiveMayCarryAnyMark) {
  Bytes plain = oldstore::WriteArchive(oldstore::FiveTables(4));
  // Overwrites the four-byte mark at the start and leaves the rest of the archive as it was. The
  // same bytes then fail when plain but load once enciphered, because the mark only decides how a
  // file is read.
  std::memcpy(plain.data(), "QMv1", 4);
  // Plain, only "ICWV" marks an archive: these bytes are taken as enciphered.
  EXPECT_FALSE(m_db.Load(Write("plain_mark.bk", plain)));
  ASSERT_TRUE(m_db.Load(Write("legacy_mark.bk", oldstore::LegacyEncipher(plain, GetOldFilePassphrase()))))
      << m_db.GetLoadError();
  EXPECT_EQ(oldstore::WalkKeys(*m_db.GetTable("trans_table")), (std::vector<std::int64_t>{1, 2, 3, 4}));
}
