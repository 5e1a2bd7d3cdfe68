/*
 * Owns the schemas, the tables and the block cache they share, and merges a database file into
 * them. InitTables supplies the built-in schemas and tables that are not there yet. Load reads the
 * file into a second Database and lets CheckLoaded examine it before this one's contents are
 * touched; only then do blocks, schemas and tables move over. The block map is keyed by table
 * address and block number, so a table object must stay at its address as long as it has blocks
 * there.
 */
#include "convert/Database.h"

#include <set>

#include "convert/BuiltInSchemas.h"
#include "convert/ConvertClasses.h"
#include "convert/DBBlockCache.h"
#include "convert/DBMainIndex.h"
#include "convert/DBSchemaDef.h"
#include "convert/DBTable.h"
#include "core/HArchive.h"

namespace qmconvert {

namespace {

struct BuiltInTable {
  const char* name;
  const char* schema;
  int kind;
};

// In the order they are registered.
const BuiltInTable kBuiltInTables[] = {
    {"accts_table", "accts_schema", DBTable::kPerClient},
    {"broker_table", "broker_schema", DBTable::kBroker},
    {"trans_table", "trans_schema", DBTable::kPerClient},
    {"portfolio_table", "portfolio_schema", DBTable::kPerClient},
    {"perf_data_table", "perf_data_schema", DBTable::kPerClient},
};

std::unique_ptr<Database>& GlobalHolder() {
  static std::unique_ptr<Database> holder = std::make_unique<Database>();
  return holder;
}

}  // namespace

Database& GlobalDatabase() { return *GlobalHolder(); }

// Replacing the holder's database destroys the old one, so a reference from GlobalDatabase must
// not be kept across a reset.
void ResetGlobalDatabase() { GlobalHolder() = std::make_unique<Database>(); }

Database::Database() : m_cache(std::make_unique<DBBlockCache>(this)) {}

Database::~Database() = default;

const HClassInfo& Database::ClassInfo() {
  static const HClassInfo info("Database", 1, &ISerializable::ClassInfo);
  return info;
}

bool Database::Read(HArchiveReader& archive) {
  m_tables.clear();
  std::uint32_t count = 0;
  // A table entry is at least a name's length and an object reference.
  if (!archive.ReadCount(count, 8)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    if (!archive.ReadText(name)) return false;
    DBTable* table = nullptr;
    if (!archive.ReadOwnedObject(table)) return false;
    if (!table) return false;
    std::unique_ptr<DBTable> owned(table);
    // A name given twice would leave one table without a place.
    if (!m_tables.emplace(name, std::move(owned)).second) return false;
  }
  DBBlockCache* cache = nullptr;
  if (!archive.ReadOwnedObject(cache)) return false;
  m_cache.reset(cache);
  return true;
}

void Database::InitTables() {
  // The schemas come first because Create looks up each table's schema by name. Names already
  // present are passed over, so loaded tables stay as they are.
  for (const std::string& name : BuiltInSchemaNames()) {
    if (!GetSchema(name)) RegisterSchema(MakeBuiltInSchema(name));
  }
  for (const BuiltInTable& t : kBuiltInTables) {
    if (GetTable(t.name)) continue;
    auto table = std::make_unique<DBTable>(t.name, t.kind);
    table->Create(*this, t.schema);
    m_tables.emplace(t.name, std::move(table));
  }
}

DBTable* Database::GetTable(const std::string& name) const {
  auto it = m_tables.find(name);
  return it == m_tables.end() ? nullptr : it->second.get();
}

DBSchemaDef* Database::GetSchema(const std::string& name) const {
  auto it = m_schemas.find(name);
  return it == m_schemas.end() ? nullptr : it->second.get();
}

bool Database::RegisterSchema(std::unique_ptr<DBSchemaDef> schema) {
  if (!schema) return false;
  // The name is copied first, since the schema may already have been moved from when the key is
  // needed. An earlier schema of the same name stays; the new one is then destroyed and the result
  // is false.
  const std::string name = schema->GetName();
  return m_schemas.emplace(name, std::move(schema)).second;
}

void Database::ClearTables(int kind) {
  for (auto& [name, table] : m_tables) {
    if (table->GetKind() == kind) table->Clear();
  }
}

bool Database::Fail(const std::string& why) {
  m_loadError = why;
  return false;
}

bool Database::CheckLoaded(const Database& loaded, std::string& why) const {
  const DBBlockCache* cache = loaded.GetBlockCache();
  if (!cache) {
    why = "the database has no block cache";
    return false;
  }
  // Every mapped slot holds a block and belongs to one block only.
  std::set<int> slots;
  for (const auto& [key, slot] : cache->GetBlockMap()) {
    if (!cache->GetSlotBuffer(slot)) {
      why = "a block is mapped to slot " + std::to_string(slot) + ", which is not stored";
      return false;
    }
    // Two blocks in one slot would overwrite each other's records.
    if (!slots.insert(slot).second) {
      why = "slot " + std::to_string(slot) + " is mapped twice";
      return false;
    }
  }

  // The schemas the tables will use: the one registered here under the
  // archived schema's name, else the first archived one of that name.
  std::map<std::string, const DBSchemaDef*> chosen;
  for (const auto& [name, table] : loaded.GetTables()) {
    const DBSchemaDef* archived = table->GetArchivedSchema();
    if (!archived) {
      why = "table " + name + " has no schema";
      return false;
    }
    // Load settles the schemas in the same way and order, so the sizes checked here are the ones
    // the tables will use.
    const DBSchemaDef* schema = GetSchema(archived->GetName());
    if (!schema) schema = chosen.emplace(archived->GetName(), archived).first->second;
    std::string reason;
    if (!schema->IsSound(&reason)) {
      why = "table " + name + ": " + reason;
      return false;
    }
    const int recordSize = schema->GetRecordSize();
    const int capacity = BlockCapacity(recordSize);
    const DBTable* t = table.get();

    // Every mapped block of the table: a header that agrees, room for the
    // next insert, and a number the block counter covers.
    int highest = -1;
    std::size_t mapped = 0;
    auto it = cache->GetBlockMap().lower_bound({t, INT32_MIN});
    for (; it != cache->GetBlockMap().end() && it->first.first == t; ++it) {
      const int number = it->first.second;
      const std::uint8_t* block = cache->GetSlotBuffer(it->second);
      const std::string where = "table " + name + ", block " + std::to_string(number) + ": ";
      if (number < 0) {
        why = where + "negative block number";
        return false;
      }
      if (GetInt16(block, kHdrRecordSize) != recordSize || GetInt16(block, kHdrCapacity) != capacity ||
          GetInt32(block, kHdrNumber) != number) {
        why = where + "header disagrees with its table or mapping";
        return false;
      }
      const int count = GetInt16(block, kHdrRecordCount);
      // A full block is refused as well: with a capacity of 5, a count of 4 passes and 5 does not,
      // because InsertRecord needs a free place and would turn down each insert there.
      if (count < 0 || count >= capacity) {
        why = where + "record count " + std::to_string(count) + " not below capacity " + std::to_string(capacity);
        return false;
      }
      highest = std::max(highest, number);
      ++mapped;
    }
    // A split takes the counter plus one as its new number. With a counter of 5 and a block 7, the
    // second split would ask for a number in use.
    if (highest > t->GetBlockCounter()) {
      why = "table " + name + ": block counter below its highest block";
      return false;
    }

    // The chain from block 0 reaches mapped blocks only, each once.
    const std::uint8_t* block = cache->FindBlock(t, 0);
    if (!block) {
      why = "table " + name + " has no block 0";
      return false;
    }
    // Block 0 counts as visited from the start, so a link back to it is caught too, and the loop
    // is sure to end.
    std::set<int> visited{0};
    for (int next = GetInt32(block, kHdrNext); next != -1; next = GetInt32(block, kHdrNext)) {
      block = cache->FindBlock(t, next);
      if (!block) {
        why = "table " + name + ": the chain reaches block " + std::to_string(next) + ", which is not there";
        return false;
      }
      if (!visited.insert(next).second) {
        why = "table " + name + ": the chain meets block " + std::to_string(next) + " twice";
        return false;
      }
    }
    // A block off the chain would take inserts that no walk finds.
    if (visited.size() != mapped) {
      why = "table " + name + " has blocks outside its chain";
      return false;
    }
  }
  return true;
}

bool Database::Load(const std::string& path) {
  m_loadError.clear();
  if (!path.empty()) m_path = path;
  if (m_path.empty()) return Fail("no database file was given");

  ISerializable* root = nullptr;
  std::string error;
  if (!ReadOldArchiveFile(m_path, GetOldFilePassphrase(), root, &error)) return Fail(error);
  // Two owners hold the same object for a moment: if it is not a Database, the cast gives null and
  // owned frees it; otherwise owned lets go and only loaded frees it.
  std::unique_ptr<ISerializable> owned(root);
  std::unique_ptr<Database> loaded(dynamic_cast<Database*>(root));
  if (!loaded) return Fail(root ? "the archive does not hold a database" : "the archive holds no database");
  owned.release();

  std::string why;
  if (!CheckLoaded(*loaded, why)) return Fail("the database is damaged: " + why);

  // Accepted: nothing below can fail.
  m_cache->Merge(*loaded->m_cache);
  for (auto& [name, table] : loaded->m_tables) {
    auto existing = m_tables.find(name);
    if (existing != m_tables.end()) {
      // The old table's blocks leave the cache while the table still exists; the block map must
      // not keep keys made of a destroyed table's address.
      m_cache->RemoveTable(existing->second.get());
      m_tables.erase(existing);
    }
    // The table uses the schema registered under its schema's name; an
    // archived schema of a new name becomes registered.
    std::unique_ptr<DBSchemaDef> archived = table->TakeArchivedSchema();
    DBSchemaDef* schema = GetSchema(archived->GetName());
    if (!schema) {
      // The pointer is taken before archived is moved from. RegisterSchema finds the name free, as
      // GetSchema has just shown.
      schema = archived.get();
      RegisterSchema(std::move(archived));
    }
    table->BindSchema(schema);
  }
  std::vector<DBTable*> opened;
  for (auto& [name, table] : loaded->m_tables) {
    opened.push_back(table.get());
    // Moving the pointer leaves the table where it is in memory, so the blocks merged earlier are
    // still found under it.
    m_tables[name] = std::move(table);
  }
  loaded->m_tables.clear();
  // Open runs last, as it needs the bound schema and the merged cache to find the end of each
  // chain.
  for (DBTable* table : opened) table->Open(*this);
  return true;
}

}  // namespace qmconvert
