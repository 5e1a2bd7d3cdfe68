/*
 * Builds old database archives in memory from plain descriptions. AddTable packs records into
 * fixed-size blocks through PackBlocks, fills the table's index and appends blocks and map entries
 * to an Archive. WriteArchive then wraps that Archive in small serializable objects, one per old
 * class, and writes them from the database root down to the block cache. The schema functions
 * supply the column layouts that the record builders' fixed offsets depend on, and the cipher
 * functions turn finished bytes into an enciphered file's content.
 */
#include "tests/convert/OldStoreWriter.h"

#include <cryptopp/default.h>
#include <cryptopp/filters.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/HArchive.h"
#include "core/HClassFactory.h"

namespace oldstore {

namespace {

// The old classes as the archive writer sees them: each writes the fields of
// its class, under the old class's name.
#define OLD_CLASS_INFO(Name)                                                 \
  const HClassInfo& GetClassInfo() const override {                          \
    static const HClassInfo info(Name, 1, &ISerializable::ClassInfo);       \
    return info;                                                             \
  }

// Holds a copy of one column. Kind, size, offset and index kind go out as four 4-byte values
// between the name and the two texts.
struct WNode : ISerializable {
  OLD_CLASS_INFO("DBSchemaNode")
  Column column;
  bool Write(HArchiveWriter& a) const override {
    return a.WriteText(column.name) && a.Write4ByteA(column.kind) && a.Write4ByteA(column.size) &&
           a.Write4ByteA(column.offset) && a.Write4ByteA(column.indexKind) && a.WriteText(column.defaultText) &&
           a.WriteText(column.enumName);
  }
};

// Needs its nodes filled beforehand, one for each column, as WriteArchive does. Only the nodes
// reach the archive, not schema->columns directly.
struct WSchema : ISerializable {
  OLD_CLASS_INFO("DBSchemaDef")
  const Schema* schema = nullptr;
  std::vector<std::unique_ptr<WNode>> nodes;
  // The name map goes out in the sorted order of std::map, while the nodes keep column order. For
  // the trade schema "acct_id" comes first in the map, with number 3.
  bool Write(HArchiveWriter& a) const override {
    if (!a.Write4ByteA(static_cast<std::int32_t>(schema->columnMap.size()))) return false;
    for (const auto& [name, number] : schema->columnMap) {
      if (!a.WriteText(name) || !a.Write4ByteA(number)) return false;
    }
    if (!a.Write4ByteA(static_cast<std::int32_t>(nodes.size()))) return false;
    for (const auto& n : nodes) {
      if (!a.WriteObjectPointer(n.get())) return false;
    }
    return a.Write4ByteA(schema->recordSize) && a.WriteText(schema->name);
  }
};

// Writes both directions of the index, key to block and then block to key. Block 0 of a packed
// table is in neither, so a table with a single block writes two zero counts.
struct WIndex : ISerializable {
  OLD_CLASS_INFO("DBMainIndex")
  const Table* table = nullptr;
  bool Write(HArchiveWriter& a) const override {
    if (!a.Write4ByteA(static_cast<std::int32_t>(table->firstKeys.size()))) return false;
    for (const auto& [key, block] : table->firstKeys) {
      if (!a.Write8ByteB(key) || !a.Write4ByteA(block)) return false;
    }
    if (!a.Write4ByteA(static_cast<std::int32_t>(table->blockKeys.size()))) return false;
    for (const auto& [block, key] : table->blockKeys) {
      if (!a.Write4ByteA(block) || !a.Write8ByteB(key)) return false;
    }
    return true;
  }
};

// Owns its schema and index by value, so their addresses hold as long as the WTable stays in
// place.
struct WTable : ISerializable {
  OLD_CLASS_INFO("DBTable")
  const Table* table = nullptr;
  WSchema schema;
  WIndex index;
  // The table's own name falls back to the name it is mapped under. Setting ownName lets a test
  // make the two differ, since WDatabase writes table->name as the key.
  bool Write(HArchiveWriter& a) const override {
    return a.WriteText(table->ownName.empty() ? table->name : table->ownName) &&
           a.Write4ByteA(table->blockCounter) && a.WriteObjectPointer(&schema) && a.WriteObjectPointer(&index) &&
           a.Write4ByteA(table->kind);
  }
};

// The cache points back to the database that contains it, so the type has to be named before
// WCache.
struct WDatabase;

struct WCache : ISerializable {
  OLD_CLASS_INFO("DBBlockCache")
  const Archive* archive = nullptr;
  const WDatabase* owner = nullptr;
  bool Write(HArchiveWriter& a) const override;
};

// Tables are written before the cache. Each WTable sits behind a unique_ptr, so growing the vector
// does not move it.
struct WDatabase : ISerializable {
  OLD_CLASS_INFO("Database")
  const Archive* archive = nullptr;
  std::vector<std::unique_ptr<WTable>> tables;
  WCache cache;
  bool Write(HArchiveWriter& a) const override {
    if (!a.Write4ByteA(static_cast<std::int32_t>(tables.size()))) return false;
    for (const auto& t : tables) {
      if (!a.WriteText(t->table->name) || !a.WriteObjectPointer(t.get())) return false;
    }
    return a.WriteObjectPointer(&cache);
  }
};

// Defined down here because turning the owner into an ISerializable pointer needs the complete
// WDatabase. When the owner is the root, already being written, the archive holds a reference to
// object 1, as in OneTradeFile; a null owner is for tests of that case.
bool WCache::Write(HArchiveWriter& a) const {
  if (!a.WriteObjectPointer(owner)) return false;
  if (!a.Write4ByteA(static_cast<std::int32_t>(archive->map.size()))) return false;
  for (const MapEntry& e : archive->map) {
    if (!a.WriteText(e.table) || !a.Write4ByteA(e.number) || !a.Write4ByteA(e.slot)) return false;
  }
  if (!a.Write4ByteA(static_cast<std::int32_t>(archive->blocks.size()))) return false;
  // Blocks follow one another raw, 8096 bytes each and without a length, so a block's place here
  // is the slot that the map entries name.
  for (const BlockBytes& b : archive->blocks) {
    if (!a.WriteBytes(b.data(), b.size())) return false;
  }
  // A negative nextSlot means the number of blocks; 0 or more is written as given, even if it does
  // not fit the blocks.
  const int next = archive->nextSlot < 0 ? static_cast<int>(archive->blocks.size()) : archive->nextSlot;
  return a.Write4ByteA(next);
}

// Lays the columns out back to back after the 8-byte key at the start of each record, so the first
// column sits at offset 8. Offsets and record size passed in are overwritten. Sizes 4, 4, 8, 4
// give offsets 8, 12, 16, 24.
Schema Complete(Schema s) {
  int offset = 8;
  for (Column& c : s.columns) {
    c.offset = offset;
    offset += c.size;
  }
  s.recordSize = offset;
  for (std::size_t i = 0; i < s.columns.size(); ++i) s.columnMap[s.columns[i].name] = static_cast<int>(i);
  return s;
}

// The constructor pumps all the input, so out is full when it returns; the source owns the
// encryptor and the sink. The passphrase is passed as a C string and so ends at its first zero
// byte.
template <class Encryptor>
Bytes Encipher(const Bytes& plain, const std::string& passphrase) {
  std::string out;
  CryptoPP::StringSource source(plain.data(), plain.size(), true,
                                new Encryptor(passphrase.c_str(), new CryptoPP::StringSink(out)));
  return Bytes(out.begin(), out.end());
}

}  // namespace

// Low byte first, and only the low 16 bits are kept: 8096 becomes A0 1F.
void PutInt16(std::uint8_t* p, int value) {
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
}

// Shifting the unsigned value keeps negative numbers well defined: -1 becomes four FF bytes, the
// mark for no block in a block header.
void PutInt32(std::uint8_t* p, std::int32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

void PutInt64(std::uint8_t* p, std::int64_t value) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

// Starts at the highest byte, so each shift makes room for the next lower one. It reads byte by
// byte and needs no alignment.
std::int64_t GetInt64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<std::int64_t>(v);
}

// Each row gives name, kind, size, offset, index kind, default and enumeration. The offset 0, the
// empty map and the last 0 are filled by Complete. The columns add up to 120 bytes, so a record
// has 128. TradeRecord writes at fixed offsets (quantity 28, dttrade 60, valid 76), so a change of
// column order or size must be made there too.
Schema TransSchema() {
  return Complete({"trans_schema",
                   {{"trans_id", 0, 4, 0, 1, "", ""},
                    {"trans_type", 7, 4, 0, 0, "", "TransType"},
                    {"stock_sym", 3, 8, 0, 0, "", ""},
                    {"acct_id", 0, 4, 0, 0, "", ""},
                    {"quantity", 1, 8, 0, 0, "", ""},
                    {"unitprice", 5, 8, 0, 0, "", ""},
                    {"commision", 5, 8, 0, 0, "", ""},
                    {"total", 5, 8, 0, 0, "", ""},
                    {"dttrade", 6, 8, 0, 0, "", ""},
                    {"dtsettle", 6, 8, 0, 0, "", ""},
                    {"valid", 0, 4, 0, 0, "", ""},
                    {"strike_price", 5, 8, 0, 0, "", ""},
                    {"change", 6, 8, 0, 0, "", ""},
                    {"currency", 7, 4, 0, 0, "", "CurrencyType"},
                    {"lot_id", 3, 20, 0, 0, "", ""},
                    {"reserved", 6, 8, 0, 0, "", ""}},
                   {},
                   0});
}

// Gives records of 192 bytes with acct_num at 12 and acct_name at 42, the numbers FiveTables uses
// for its account.
Schema AcctsSchema() {
  return Complete({"accts_schema",
                   {{"acct_id", 0, 4, 0, 1, "", ""},
                    {"acct_num", 3, 30, 0, 0, "", ""},
                    {"acct_name", 3, 30, 0, 0, "", ""},
                    {"acct_username", 3, 30, 0, 0, "", ""},
                    {"acct_pass", 3, 30, 0, 0, "", ""},
                    {"acct_value", 5, 8, 0, 0, "", ""},
                    {"acct_cash_avail", 5, 8, 0, 0, "", ""},
                    {"acct_cash_margin", 5, 8, 0, 0, "", ""},
                    {"acct_last_sync", 6, 8, 0, 0, "", ""},
                    {"acct_sync_sch", 7, 4, 0, 0, "", "SyncType"},
                    {"valid", 0, 4, 0, 0, "", ""},
                    {"brok_id", 0, 4, 0, 0, "", ""},
                    {"change", 6, 8, 0, 0, "", ""},
                    {"acct_sync_dtend", 6, 8, 0, 0, "", ""}},
                   {},
                   0});
}

// Gives records of 494 bytes with brok_name at 12, which FiveTables relies on; a block has room
// for 16 of them.
Schema BrokerSchema() {
  return Complete({"broker_schema",
                   {{"brok_id", 0, 4, 0, 1, "", ""},
                    {"brok_name", 3, 30, 0, 0, "", ""},
                    {"brok_ofx_url", 3, 120, 0, 0, "", ""},
                    {"brok_org", 3, 100, 0, 0, "", ""},
                    {"brok_fid", 3, 100, 0, 0, "", ""},
                    {"brok_bid", 3, 100, 0, 0, "", ""},
                    {"brok_order", 0, 4, 0, 0, "", ""},
                    {"brok_appid", 3, 12, 0, 0, "", ""},
                    {"brok_appver", 3, 8, 0, 0, "", ""},
                    {"change", 6, 8, 0, 0, "", ""}},
                   {},
                   0});
}

// The indexed column is the symbol, not a number. Its 8 bytes have the width of the record key,
// and a record comes to 108 bytes.
Schema PortfolioSchema() {
  return Complete({"portfolio_schema",
                   {{"stock_sym", 3, 8, 0, 1, "", ""},
                    {"quantity", 1, 8, 0, 0, "", ""},
                    {"price", 5, 8, 0, 0, "", ""},
                    {"change_today", 1, 8, 0, 0, "", ""},
                    {"real_gain", 5, 8, 0, 0, "", ""},
                    {"unreal_gain", 5, 8, 0, 0, "", ""},
                    {"high_52", 5, 8, 0, 0, "", ""},
                    {"low_52", 5, 8, 0, 0, "", ""},
                    {"cost_basis", 5, 8, 0, 0, "", ""},
                    {"valid", 0, 4, 0, 0, "", ""},
                    {"change", 6, 8, 0, 0, "", ""},
                    {"exch", 3, 8, 0, 0, "", ""},
                    {"reserved", 3, 8, 0, 0, "", ""}},
                   {},
                   0});
}

// The smallest record of the five tables: 20 bytes of columns and the key make 28.
Schema PerfDataSchema() {
  return Complete({"perf_data_schema",
                   {{"date", 6, 8, 0, 1, "", ""}, {"acct_id", 0, 4, 0, 0, "", ""}, {"value", 5, 8, 0, 0, "", ""}},
                   {},
                   0});
}

// The wrappers point into the given archive instead of copying its tables and blocks, which works
// because they live only during this call. The root must not be moved once the cache holds its
// address.
Bytes WriteArchive(const Archive& archive) {
  WDatabase root;
  root.archive = &archive;
  root.cache.archive = &archive;
  root.cache.owner = archive.ownerIsRoot ? &root : nullptr;
  for (const Table& t : archive.tables) {
    auto w = std::make_unique<WTable>();
    w->table = &t;
    w->schema.schema = &t.schema;
    for (const Column& c : t.schema.columns) {
      auto n = std::make_unique<WNode>();
      n->column = c;
      w->schema.nodes.push_back(std::move(n));
    }
    w->index.table = &t;
    root.tables.push_back(std::move(w));
  }
  HMemoryArchiveWriter writer;
  writer.WriteArchive(&root, 0);
  return writer.GetBytes();
}

// Works like a tree with one level: find the block for the key, insert in order, split when full.
// Any index and counter already in the table are reset first. The record size must be above 0 and
// no more than 8072, and each record must have exactly that many bytes.
std::map<int, BlockBytes> PackBlocks(Table& table, const std::vector<Bytes>& records) {
  const int size = table.schema.recordSize;
  // A block is 8096 bytes with a 24-byte header, which leaves 8072. Trade records of 128 bytes
  // give 63.
  const int capacity = 8072 / size;
  struct Packed {
    std::vector<Bytes> records;
    int next = -1;
    int from = -1;
  };
  std::map<int, Packed> blocks;
  // Block 0 exists even without records, so an empty table still gets one block with a count of 0.
  blocks[0] = Packed{};
  table.firstKeys.clear();
  table.blockKeys.clear();
  table.blockCounter = 0;
  for (const Bytes& record : records) {
    const std::int64_t key = GetInt64(record.data());
    int number = 0;
    // Picks the last block whose first key is not above the key. Smaller keys match none and stay
    // in block 0, which is why that block needs no index entry.
    for (const auto& [first, n] : table.firstKeys) {
      if (first <= key) number = n;
    }
    Packed& b = blocks[number];
    // Inserts before the first larger key, so records with equal keys keep their insertion order.
    auto at = std::find_if(b.records.begin(), b.records.end(),
                           [&](const Bytes& r) { return GetInt64(r.data()) > key; });
    b.records.insert(at, record);
    // Splits as soon as the block is full, so no finished block holds the full capacity. With 63
    // trades of ids 1 to 63, block 0 keeps ids 1 to 31 and block 1 gets 32 to 63, indexed under
    // 32. Id 94 then fills block 1, which splits at id 63.
    if (static_cast<int>(b.records.size()) == capacity) {
      const int n = ++table.blockCounter;
      Packed upper;
      upper.records.assign(b.records.begin() + capacity / 2, b.records.end());
      b.records.resize(capacity / 2);
      // The new block takes over the old successor before the old block points to it; the other
      // way round, the rest of the chain would be lost.
      upper.next = b.next;
      upper.from = number;
      b.next = n;
      const std::int64_t first = GetInt64(upper.records.front().data());
      table.firstKeys.emplace(first, n);
      table.blockKeys.emplace(n, first);
      blocks[n] = std::move(upper);
    }
  }
  // Header layout: record size at 0, count at 2, capacity at 4, block size at 6, next block at 8,
  // the block it was split from at 12, its own number at 16, and at 20 the byte length of half the
  // capacity (31 * 128 = 3968 for trades). Records start at 24 and the unused rest stays zero.
  std::map<int, BlockBytes> out;
  for (const auto& [number, b] : blocks) {
    BlockBytes bytes{};
    PutInt16(&bytes[0], size);
    PutInt16(&bytes[2], static_cast<int>(b.records.size()));
    PutInt16(&bytes[4], capacity);
    PutInt16(&bytes[6], kBlock);
    PutInt32(&bytes[8], b.next);
    PutInt32(&bytes[12], b.from);
    PutInt32(&bytes[16], number);
    PutInt16(&bytes[20], (capacity / 2) * size);
    for (std::size_t i = 0; i < b.records.size(); ++i) {
      std::memcpy(&bytes[24 + i * static_cast<std::size_t>(size)], b.records[i].data(), static_cast<std::size_t>(size));
    }
    out[number] = bytes;
  }
  return out;
}

// The table is taken by value, so packing fills the index of this copy, which is then moved into
// the archive. Packing has to come before that move.
void AddTable(Archive& archive, Table table, const std::vector<Bytes>& records) {
  const std::map<int, BlockBytes> blocks = PackBlocks(table, records);
  for (const auto& [number, bytes] : blocks) {
    // The slot is the length of the block list before the push, so slots run on across tables
    // while block numbers start again at 0 for each one.
    archive.map.push_back({table.name, number, static_cast<int>(archive.blocks.size())});
    archive.blocks.push_back(bytes);
  }
  archive.tables.push_back(std::move(table));
}

// Fields not set here, such as trans_type, commission and total, stay zero.
Bytes TradeRecord(int transId, const std::string& symbol, std::int64_t dttrade, double quantity, double unitPrice,
                  int acctId) {
  Bytes r(128, 0);
  PutInt32(&r[0], transId);  // the key: the id in the low half
  PutInt32(&r[8], transId);
  // At most 7 characters are copied, so the 8-byte field keeps a closing zero.
  std::memcpy(&r[16], symbol.data(), std::min<std::size_t>(symbol.size(), 7));
  PutInt32(&r[24], acctId);
  // The doubles are copied in the machine's own byte order, which matches the archive on
  // little-endian machines.
  std::memcpy(&r[28], &quantity, 8);
  std::memcpy(&r[36], &unitPrice, 8);
  PutInt64(&r[60], dttrade);
  PutInt32(&r[76], 1);  // valid
  return r;
}

// Besides the trades there is one account (id 7) and one broker (id 1010); the portfolio and
// performance tables each get a single empty block. The literal record sizes 192 and 494 must
// equal those of the schemas, because PackBlocks copies that many bytes from each record.
Archive FiveTables(int trades) {
  Archive a;
  // Tables in the order the previous version kept them (by name).
  {
    Table t{"accts_table", "", 0, 0, AcctsSchema(), {}, {}};
    Bytes r(192, 0);
    PutInt32(&r[0], 7);
    PutInt32(&r[8], 7);
    std::memcpy(&r[12], "A-7", 3);
    std::memcpy(&r[42], "Main", 4);
    AddTable(a, std::move(t), {r});
  }
  {
    Table t{"broker_table", "", 1, 0, BrokerSchema(), {}, {}};
    Bytes r(494, 0);
    PutInt32(&r[0], 1010);
    PutInt32(&r[8], 1010);
    std::memcpy(&r[12], "Broker", 6);
    AddTable(a, std::move(t), {r});
  }
  {
    Table t{"perf_data_table", "", 0, 0, PerfDataSchema(), {}, {}};
    AddTable(a, std::move(t), {});
  }
  {
    Table t{"portfolio_table", "", 0, 0, PortfolioSchema(), {}, {}};
    AddTable(a, std::move(t), {});
  }
  {
    Table t{"trans_table", "", 0, 0, TransSchema(), {}, {}};
    std::vector<Bytes> records;
    for (int i = 1; i <= trades; ++i) {
      // The quantity equals the id, so a trade can be told by either. The date constant is
      // 2009-12-31 23:59, with year, month, day, hour and minute from the top bytes down.
      records.push_back(TradeRecord(i, "IBM", 0x07D90C1F173B0000LL, i, 10.5));
    }
    AddTable(a, std::move(t), records);
  }
  return a;
}

// Differs from CurrentEncipher only in the Crypto++ class; a file has to be deciphered with the
// form it was made with.
Bytes LegacyEncipher(const Bytes& plain, const std::string& passphrase) {
  return Encipher<CryptoPP::LegacyEncryptorWithMAC>(plain, passphrase);
}

Bytes CurrentEncipher(const Bytes& plain, const std::string& passphrase) {
  return Encipher<CryptoPP::DefaultEncryptorWithMAC>(plain, passphrase);
}

// Skips every character that is not a hex digit and pairs digits across the gaps, so "4 9" gives
// 0x49. A lone digit at the end is dropped. The letters a to f count wherever they stand, so words
// or a "0x" prefix in the text would add digits.
Bytes FromHex(const std::string& hex) {
  Bytes out;
  int nibbles = 0;
  unsigned value = 0;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    value = (value << 4) | static_cast<unsigned>(v);
    if (++nibbles == 2) {
      out.push_back(static_cast<std::uint8_t>(value));
      nibbles = 0;
      value = 0;
    }
  }
  return out;
}

}  // namespace oldstore
