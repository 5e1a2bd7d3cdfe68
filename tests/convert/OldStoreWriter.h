#pragma once
// A writer of the previous version's database archives (".bk") for the tests,
// built from the archive and block layouts alone: the old classes' fields are
// written through the archive writer's tags and class ids under the old class
// names, and blocks are packed by a packer of its own (inserts in key order,
// splits a full block at half its capacity). It shares no code with the
// reader under test beyond the archive's typed values.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace oldstore {

constexpr int kBlock = 8096;
using BlockBytes = std::array<std::uint8_t, kBlock>;
using Bytes = std::vector<std::uint8_t>;

struct Column {
  std::string name;
  int kind = 0;
  int size = 0;
  int offset = 0;
  int indexKind = 0;
  std::string defaultText;
  std::string enumName;
};

struct Schema {
  std::string name;
  std::vector<Column> columns;
  std::map<std::string, int> columnMap;  // filled from the columns when empty
  int recordSize = 8;                    // from the columns when 0
};

// The schemas of the previous version's five tables, column by column as
// the old version laid them out (names, kinds, sizes; offsets follow).
Schema TransSchema();
Schema AcctsSchema();
Schema BrokerSchema();
Schema PortfolioSchema();
Schema PerfDataSchema();

struct Table {
  std::string name;  // the name the database maps it under
  std::string ownName;  // the table's own name field; the name when empty
  int kind = 0;
  int blockCounter = 0;
  Schema schema;
  std::map<std::int64_t, int> firstKeys;
  std::map<int, std::int64_t> blockKeys;
};

struct MapEntry {
  std::string table;
  int number = 0;
  int slot = 0;
};

struct Archive {
  std::vector<Table> tables;
  std::vector<MapEntry> map;
  std::vector<BlockBytes> blocks;
  int nextSlot = -1;  // the number of blocks when -1
  bool ownerIsRoot = true;  // the cache's owner reference: the root, or null
};

// The archive's bytes: "ICWV", "0.1", 255, then the root Database.
Bytes WriteArchive(const Archive& archive);

// Packs records (each of the record size, key in the first 8 bytes) into
// blocks in the given insertion order; the table's block counter and index
// are filled. Returns the blocks by block number.
std::map<int, BlockBytes> PackBlocks(Table& table, const std::vector<Bytes>& records);

// Adds a table and its packed blocks (appended as slots in block-number
// order) to the archive.
void AddTable(Archive& archive, Table table, const std::vector<Bytes>& records);

// A trade record of the old trans_schema (record size 128): the key is the
// trade id; the symbol, account, quantity, price and trade date sit at their
// offsets.
Bytes TradeRecord(int transId, const std::string& symbol, std::int64_t dttrade = 0, double quantity = 0,
                  double unitPrice = 0, int acctId = 1);

// An archive with the five tables: accounts, brokers, portfolio, performance
// and the given number of trades (ids 1..n, ascending).
Archive FiveTables(int trades);

// The bytes enciphered with the older cipher form (DES-EDE2 / SHA-1) or the
// current one, as the previous version and the program write them.
Bytes LegacyEncipher(const Bytes& plain, const std::string& passphrase);
Bytes CurrentEncipher(const Bytes& plain, const std::string& passphrase);

// Bytes from a hex text ("49 43 57 56 ..."), spaces ignored.
Bytes FromHex(const std::string& hex);
void PutInt16(std::uint8_t* p, int value);
void PutInt32(std::uint8_t* p, std::int32_t value);
void PutInt64(std::uint8_t* p, std::int64_t value);
std::int64_t GetInt64(const std::uint8_t* p);

}  // namespace oldstore
