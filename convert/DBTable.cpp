/*
 * Keeps records sorted by key in linked blocks of the database's cache. Create makes a table's
 * empty block 0, while a table read from an archive needs BindSchema and then Open before it can
 * be used. An insert asks the index for the block, puts the record in its place and splits the
 * block when that fills it, and the cursor methods walk the links from block 0 to m_last. The
 * chain, the index, the block counter and m_last describe the same blocks, so code that changes
 * one must keep the others in step.
 */
#include "convert/DBTable.h"

#include <climits>
#include <cstring>

#include "convert/DBBlockCache.h"
#include "convert/DBMainIndex.h"
#include "convert/DBSchemaDef.h"
#include "convert/Database.h"
#include "core/HArchive.h"
#include "core/HTag.h"

namespace qmconvert {

namespace {

// Writes the header of an empty block of a table of that record size.
void WriteHeader(std::uint8_t* block, int recordSize, int number, int next, int splitFrom, int count) {
  const int capacity = BlockCapacity(recordSize);
  SetInt16(block, kHdrRecordSize, recordSize);
  SetInt16(block, kHdrRecordCount, count);
  SetInt16(block, kHdrCapacity, capacity);
  SetInt16(block, kHdrBlockSize, kBlockSize);
  SetInt32(block, kHdrNext, next);
  SetInt32(block, kHdrSplitFrom, splitFrom);
  SetInt32(block, kHdrNumber, number);
  SetInt16(block, kHdrSplitOffset, (capacity / 2) * recordSize);
  SetInt16(block, kHdrReserved, 0);
}

}  // namespace

DBTable::DBTable() = default;

DBTable::DBTable(const std::string& name, int kind) : m_kind(kind), m_name(name) {}

DBTable::~DBTable() = default;

const HClassInfo& DBTable::ClassInfo() {
  static const HClassInfo info("DBTable", 1, &ISerializable::ClassInfo);
  return info;
}

bool DBTable::Read(HArchiveReader& archive) {
  std::int32_t counter = 0;
  if (!archive.ReadText(m_name) || !archive.Read4ByteA(counter)) return false;
  m_blockCounter = counter;
  // The schema read here stays with the table; which schema the table uses
  // is decided by the load once the whole archive is accepted.
  DBSchemaDef* schema = nullptr;
  if (!archive.ReadOwnedObject(schema)) return false;
  // A null schema or index passes here: CheckLoaded turns down a table without a schema, and Open
  // makes a missing index.
  m_archivedSchema.reset(schema);
  DBMainIndex* index = nullptr;
  if (!archive.ReadOwnedObject(index)) return false;
  m_index.reset(index);
  std::int32_t kind = 0;
  if (!archive.Read4ByteA(kind)) return false;
  m_kind = kind;
  return true;
}

std::unique_ptr<DBSchemaDef> DBTable::TakeArchivedSchema() {
  // The binding goes with the schema it points to, so that the table keeps no pointer to one it no
  // longer owns.
  if (m_schema == m_archivedSchema.get()) m_schema = nullptr;
  return std::move(m_archivedSchema);
}

bool DBTable::Create(Database& database, const std::string& schemaName) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  DBSchemaDef* schema = database.GetSchema(schemaName);
  DBBlockCache* cache = database.GetBlockCache();
  if (!schema || !schema->IsSound() || !cache) return false;
  std::uint8_t* block = nullptr;
  if (!cache->NewBlock(this, 0, block)) return false;
  m_schema = schema;
  m_cache = cache;
  m_database = &database;
  m_index = std::make_unique<DBMainIndex>();
  m_blockCounter = 0;
  std::memset(block, 0, kBlockSize);
  WriteHeader(block, schema->GetRecordSize(), 0, -1, -1, 0);
  cache->PutBlock(this, block);
  // An empty table's end is record 0 of block 0, which is also its first position, so a scan stops
  // at once.
  m_last = {this, block, 0};
  return true;
}

bool DBTable::Open(Database& database) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  DBBlockCache* cache = database.GetBlockCache();
  if (!cache || !m_schema) return false;
  std::uint8_t* block = cache->FindBlock(this, 0);
  if (!block) return false;
  if (!m_index) m_index = std::make_unique<DBMainIndex>();
  m_cache = cache;
  m_database = &database;
  // The chain was checked by the load: it ends, and every block is there.
  // The walk is bounded all the same.
  std::size_t steps = cache->GetBlockMap().size();
  for (int next = GetInt32(block, kHdrNext); next != -1 && steps > 0; --steps) {
    std::uint8_t* following = cache->FindBlock(this, next);
    if (!following) break;
    block = following;
    next = GetInt32(block, kHdrNext);
  }
  // The end is one past the last record: a last block with 3 records gives record 3, the place
  // where Next stops.
  m_last = {this, block, GetInt16(block, kHdrRecordCount)};
  return true;
}

bool DBTable::Insert(const HTag& element) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_schema) return false;
  // The buffer belongs to the table, so the lock is held until InsertRecord has copied it;
  // InsertRecord takes the same lock again, which the recursive mutex allows.
  if (!m_schema->BuildRecord(element.GetAttributes(), m_recordBuffer.data(), m_recordBuffer.size())) return false;
  return InsertRecord(m_recordBuffer.data());
}

bool DBTable::InsertRecord(const std::uint8_t* record) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!record || !m_schema || !m_cache || !m_index) return false;
  const int recordSize = m_schema->GetRecordSize();
  const int capacity = BlockCapacity(recordSize);
  // A split leaves capacity / 2 records in the old block, so with a capacity of 1 it would leave
  // none.
  if (capacity < 2) return false;

  const std::int64_t key = RecordKey(record);
  // Split puts only new blocks into the index, so a key it names no block for goes to block 0.
  const int number = m_index->FindBlock(key).value_or(0);
  std::uint8_t* block = nullptr;
  if (!m_cache->GetBlock(this, number, block)) return false;
  const int count = GetInt16(block, kHdrRecordCount);
  // A block is split as soon as it is full, so between inserts its count stays below its capacity.
  // Each block got from the cache here is given back with PutBlock, on the failure paths as well.
  if (count < 0 || count >= capacity) {
    m_cache->PutBlock(this, block);
    return false;
  }

  // A block that becomes full splits: its new block is made first, so that a
  // split that cannot happen leaves everything as it was.
  std::uint8_t* newBlock = nullptr;
  int newNumber = 0;
  if (count + 1 == capacity) {
    if (m_blockCounter == INT_MAX) {
      m_cache->PutBlock(this, block);
      return false;
    }
    newNumber = m_blockCounter + 1;
    if (!m_cache->NewBlock(this, newNumber, newBlock)) {
      m_cache->PutBlock(this, block);
      return false;
    }
  }

  m_modified = true;
  if (m_database) m_database->SetModified();

  // The first record whose key is above the new one: equal keys stay in the
  // order they came.
  int low = 0, high = count;
  // With keys 10, 20, 20, 30 and a new key 20, mid 2 moves low to 3 and mid 3 moves high to 3, so
  // the record goes after both 20s.
  while (low < high) {
    const int mid = low + (high - low) / 2;
    if (RecordKey(BlockRecord(block, recordSize, mid)) <= key)
      low = mid + 1;
    else
      high = mid;
  }
  std::uint8_t* at = BlockRecord(block, recordSize, low);
  std::memmove(at + recordSize, at, static_cast<std::size_t>(count - low) * static_cast<std::size_t>(recordSize));
  std::memcpy(at, record, static_cast<std::size_t>(recordSize));
  SetInt16(block, kHdrRecordCount, count + 1);

  if (newBlock) {
    Split(block, newBlock, newNumber);
    m_cache->PutBlock(this, newBlock);
  } else if (m_last.block == block) {
    m_last.record = count + 1;
  }
  return m_cache->PutBlock(this, block);
}

bool DBTable::Split(std::uint8_t* block, std::uint8_t* newBlock, int newNumber) {
  const int recordSize = m_schema->GetRecordSize();
  const int capacity = BlockCapacity(recordSize);
  // The block is full here, so with a capacity of 5 it keeps 2 records and 3 move to the new
  // block.
  const int keep = capacity / 2;
  const int moved = capacity - keep;
  m_blockCounter = newNumber;

  std::memcpy(newBlock, block, kBlockHeaderSize);
  std::memcpy(BlockRecord(newBlock, recordSize, 0), BlockRecord(block, recordSize, keep),
              static_cast<std::size_t>(moved) * static_cast<std::size_t>(recordSize));
  SetInt16(newBlock, kHdrRecordSize, recordSize);
  SetInt16(newBlock, kHdrSplitOffset, keep * recordSize);
  SetInt16(newBlock, kHdrRecordCount, moved);
  SetInt32(newBlock, kHdrNumber, newNumber);
  SetInt32(newBlock, kHdrSplitFrom, GetInt32(block, kHdrNumber));
  // The new block takes over the old link before the old block is pointed at it; the other way
  // round the rest of the chain would be lost.
  SetInt32(newBlock, kHdrNext, GetInt32(block, kHdrNext));
  SetInt16(newBlock, kHdrReserved, 0);

  SetInt16(block, kHdrRecordCount, keep);
  SetInt32(block, kHdrNext, newNumber);

  m_index->Insert(RecordKey(BlockRecord(newBlock, recordSize, 0)), newNumber);
  if (m_last.block == block) m_last = {this, newBlock, moved};
  return true;
}

bool DBTable::Clear() {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  if (!m_cache || !m_schema) return false;
  std::uint8_t* first = nullptr;
  if (!m_cache->GetBlock(this, 0, first)) return false;
  m_last = {this, first, 0};
  // Every block after block 0 is freed; the walk ends at the chain's end or
  // at a block met before.
  std::size_t steps = m_cache->GetBlockMap().size();
  for (int next = GetInt32(first, kHdrNext); next != -1 && next != 0 && steps > 0; --steps) {
    std::uint8_t* block = nullptr;
    if (!m_cache->GetBlock(this, next, block)) break;
    next = GetInt32(block, kHdrNext);
    m_cache->FreeBlock(this, block);
  }
  SetInt32(first, kHdrNext, -1);
  SetInt16(first, kHdrRecordCount, 0);
  m_blockCounter = 0;
  if (m_index) m_index->Clear();
  m_cache->PutBlock(this, first);
  return true;
}

DBCursor DBTable::First() const {
  std::uint8_t* block = m_cache ? m_cache->FindBlock(this, 0) : nullptr;
  DBCursor cursor{this, block, 0};
  // Block 0 may be empty while later blocks are not (an old file's chain).
  if (block && GetInt16(block, kHdrRecordCount) <= 0 && !(cursor == m_last)) Next(cursor);
  return block ? cursor : m_last;
}

bool DBTable::Next(DBCursor& cursor) const {
  if (cursor.table != this || !cursor.block || !m_cache || cursor == m_last) return false;
  ++cursor.record;
  // Blocks without records are passed over; the walk is bounded by the
  // number of blocks.
  std::size_t steps = m_cache->GetBlockMap().size() + 1;
  // With 3 records in block 0 and 2 in the next and last block, the step from record 2 reaches 3
  // and goes on to record 0 of the next block. There, a step from record 1 reaches 2, which is
  // m_last, and the walk ends.
  while (cursor.record >= GetInt16(cursor.block, kHdrRecordCount) && !(cursor == m_last) && steps-- > 0) {
    const int next = GetInt32(cursor.block, kHdrNext);
    std::uint8_t* block = next == -1 ? nullptr : m_cache->FindBlock(this, next);
    if (!block) {
      cursor = m_last;
      return false;
    }
    cursor = {this, block, 0};
  }
  // A step count that ran out has wrapped round to the largest value; the cursor is then set to
  // the end so that the caller stops.
  if (steps == static_cast<std::size_t>(-1)) cursor = m_last;
  return !(cursor == m_last);
}

const std::uint8_t* DBTable::GetRecord(const DBCursor& cursor) const {
  if (cursor.table != this || !cursor.block || !m_schema) return nullptr;
  if (cursor.record < 0 || cursor.record >= GetInt16(cursor.block, kHdrRecordCount)) return nullptr;
  return BlockRecord(cursor.block, m_schema->GetRecordSize(), cursor.record);
}

}  // namespace qmconvert
