#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/HClassFactory.h"

class DBQueryResult;
class HTag;

namespace qmconvert {

class DBBlockCache;
class DBSchemaDef;
class DBSelect;
class DBTable;

// The previous version's database while a conversion runs: its tables, their
// schemas and the block cache that holds every table's records. One global
// instance (GlobalDatabase) is created when the library is loaded.
//
// Archive form: 32-bit count of tables, then per table string name and an
// object reference to its DBTable (owned; a name given twice is damage); then
// an object reference to the DBBlockCache (owned), which replaces the cache
// the object was made with. Schemas are not archived: each table brings its
// own, and Load decides which one it uses.
class Database : public ISerializable {
 public:
  Database();
  ~Database() override;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  // Registers the built-in schemas and then the built-in tables (each new
  // table made with its empty block 0); names registered before stay.
  void InitTables();
  // Loads a ".bk" database archive: the archive is read and every table and
  // block of it checked before anything of this database changes; then its
  // blocks are merged into this cache, its tables replace those of the same
  // names and are opened. An empty path means the path of the last call that
  // gave one. False, with this database as it was, when there is no path, the
  // file cannot be opened or deciphered, or the archive is damaged (see
  // GetLoadError).
  bool Load(const std::string& path);
  // Empties every table of that kind.
  void ClearTables(int kind);
  void SetModified() { m_modified = true; }
  bool IsModified() const { return m_modified; }

  // The table or registered schema of that name; null when there is none.
  DBTable* GetTable(const std::string& name) const;
  DBSchemaDef* GetSchema(const std::string& name) const;
  // Registers a schema under its name; false (and the schema is dropped)
  // when one of that name is registered.
  bool RegisterSchema(std::unique_ptr<DBSchemaDef> schema);
  const std::map<std::string, std::unique_ptr<DBTable>>& GetTables() const { return m_tables; }
  const std::map<std::string, std::unique_ptr<DBSchemaDef>>& GetSchemas() const { return m_schemas; }
  DBBlockCache* GetBlockCache() const { return m_cache.get(); }

  // Why the last Load failed (no secret and no file content in it).
  const std::string& GetLoadError() const { return m_loadError; }
  // The path Load reads when given an empty one.
  const std::string& GetDatabasePath() const { return m_path; }

  // The lock of the query handles.
  std::recursive_mutex& GetLock() const { return m_lock; }

  // Runs a "select" statement (DBSelect) and keeps it under a new handle,
  // 1 for the first one of this database and never given again. False, with
  // *id -1, when the text does not begin with "select" (any case). The
  // statement runs with what of it could be parsed.
  bool Query(int* id, const std::string& sql);
  // Fills the result from the query kept under the handle, as often as
  // asked; false when the handle names no kept query.
  bool GetQueryResult(int id, DBQueryResult& result) const;
  // Forgets the query kept under the handle; false when there is none.
  bool DeleteQuery(int id);
  // A new "tables" tag (the caller owns it) holding each table's export
  // (DBTable::ExportTable), tables in name order.
  HTag* ExportTables(bool validOnly);

  // Reads the broker list file (tag text with "table" tags) into the
  // broker_table: each "table" named "broker_table", in document order,
  // empties the table first unless its "clear" attribute is exactly "no",
  // then inserts its "element" children. False, with a message shown and
  // the table unchanged, when the file cannot be opened or parsed; true
  // otherwise (also when the file holds no broker table).
  bool ImportBrokerFile(const std::string& path);

  // Checks a database read from an archive as this database would take it
  // over: the root's cache is there; every table has a sound schema (the one
  // registered here under its schema's name, else its own), a block 0 and a
  // chain of mapped blocks that meets no block twice; every block's header
  // agrees with its table and mapping and holds fewer records than its
  // capacity; no slot is mapped twice or missing; no table's block counter is
  // below its highest block. False with a reason.
  bool CheckLoaded(const Database& loaded, std::string& why) const;

 private:
  bool Fail(const std::string& why);

  std::unique_ptr<DBBlockCache> m_cache;
  std::map<std::string, std::unique_ptr<DBTable>> m_tables;
  std::map<std::string, std::unique_ptr<DBSchemaDef>> m_schemas;
  bool m_modified = false;
  mutable std::recursive_mutex m_lock;
  // Kept queries by handle (DatabaseQuery.cpp).
  std::map<int, std::shared_ptr<DBSelect>> m_queries;
  int m_lastQueryId = 0;
  std::string m_path;
  std::string m_loadError;
};

// The library's global old database, created empty when the library is
// loaded and deleted when it is unloaded. Never null.
Database& GlobalDatabase();
// Replaces the global database by a new, empty one (the start and end of a
// conversion).
void ResetGlobalDatabase();

}  // namespace qmconvert
