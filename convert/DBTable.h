#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "convert/BlockLayout.h"
#include "convert/DBCursor.h"
#include "core/HClassFactory.h"

class HTag;

namespace qmconvert {

class Database;
class DBBlockCache;
class DBMainIndex;
class DBSchemaDef;

// One table of an old database: fixed-size records sorted by key in a chain
// of blocks of the database's block cache, block 0 first; the index names the
// block for a key. Table kind 0 marks per-client data, 1 the broker list.
//
// Archive form: string name; 32-bit block counter; object reference to its
// DBSchemaDef; object reference to its DBMainIndex; 32-bit table kind. The
// table owns the schema it was read with until Database::Load decides which
// schema it uses (the registered one of that name, else the one read); its
// cache and positions come from Open.
class DBTable : public ISerializable {
 public:
  // Table kinds.
  static constexpr int kPerClient = 0;
  static constexpr int kBroker = 1;

  DBTable();
  DBTable(const std::string& name, int kind);
  ~DBTable() override;
  DBTable(const DBTable&) = delete;
  DBTable& operator=(const DBTable&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  // Binds the schema of that name registered in the database, the database's
  // block cache and a new empty index, and makes the empty block 0. False, and
  // the table stays unbound, when no such schema is registered or its records
  // cannot be stored, or block 0 exists already.
  bool Create(Database& database, const std::string& schemaName);
  // Binds the database's block cache and finds the first and last positions
  // along the chain from block 0. Used after a load has checked the blocks;
  // false when block 0 is missing.
  bool Open(Database& database);

  // Builds a record from the element's attributes (named by column) and
  // inserts it. False when the table is unbound or the record not inserted.
  bool Insert(const HTag& element);
  // Inserts a record of the schema's record size in key order, after the
  // records of an equal key; a block that becomes full splits in two. False,
  // with nothing changed, when the table is unbound, the block the index names
  // is not there, or a full block cannot split.
  bool InsertRecord(const std::uint8_t* record);
  // Appends to tables a "table" tag (attributes "name" and "schema") with one
  // "element" per record in key order, each column an attribute under its
  // output name; with validOnly and a "valid" column, only records whose
  // valid is 1. Runs "select *[ where valid = 1]" over this table under its
  // lock.
  virtual void ExportTable(HTag* tables, bool validOnly);
  // The output name of the schema's column of that name; empty when the
  // schema has no such column.
  std::string GetOutputName(const std::string& column) const;

  // Empties the table: block 0 stays (with its slot), the other blocks are
  // freed, the index is emptied and the block counter is 0.
  bool Clear();

  // The first position (block 0, record 0) and the end position.
  DBCursor First() const;
  DBCursor End() const { return m_last; }
  // Moves to the next record; false at the end (the cursor is then End()).
  bool Next(DBCursor& cursor) const;
  // The record at a position; null at the end or for a foreign cursor.
  const std::uint8_t* GetRecord(const DBCursor& cursor) const;

  const std::string& GetName() const { return m_name; }
  int GetKind() const { return m_kind; }
  int GetBlockCounter() const { return m_blockCounter; }
  bool IsModified() const { return m_modified; }
  DBSchemaDef* GetSchema() const { return m_schema; }
  DBMainIndex* GetIndex() const { return m_index.get(); }
  DBBlockCache* GetBlockCache() const { return m_cache; }
  // The table's lock, re-entrant: inserts, clears, scans and exports of one
  // table take it.
  std::recursive_mutex& GetLock() const { return m_lock; }

  // The schema this table was read with (owned until taken), for the load.
  DBSchemaDef* GetArchivedSchema() const { return m_archivedSchema.get(); }
  std::unique_ptr<DBSchemaDef> TakeArchivedSchema();
  // Uses the schema (not owned), e.g. the registered one of its name.
  void BindSchema(DBSchemaDef* schema) { m_schema = schema; }

 private:
  bool Split(std::uint8_t* block, std::uint8_t* newBlock, int newNumber);

  int m_kind = kPerClient;
  bool m_modified = true;
  mutable std::recursive_mutex m_lock;
  std::array<std::uint8_t, kMaxRecordSize> m_recordBuffer{};
  std::unique_ptr<DBMainIndex> m_index;
  std::unique_ptr<DBSchemaDef> m_archivedSchema;
  DBSchemaDef* m_schema = nullptr;
  DBBlockCache* m_cache = nullptr;
  Database* m_database = nullptr;
  DBCursor m_last;
  int m_blockCounter = 0;
  std::string m_name;
};

}  // namespace qmconvert
