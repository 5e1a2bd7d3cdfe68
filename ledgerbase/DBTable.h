#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/HCriticalSection.h"

class DBData;
class DBQueryResult;
class DBSchemaDef;
class HTable;
class HTag;

// The object of one table: its statements, dump and load through its schema.
class DBTableBase {
 public:
  explicit DBTableBase(std::string name);
  virtual ~DBTableBase() = default;
  DBTableBase(const DBTableBase&) = delete;
  DBTableBase& operator=(const DBTableBase&) = delete;

  // Binds the schema registered under that name; nothing changes when absent.
  void setSchema(const std::string& schemaName);
  const DBSchemaDef* getSchema() const { return m_schema; }
  const std::string& getName() const { return m_name; }
  int getGroup() const { return m_group; }
  void setGroup(int group) { m_group = group; }

  bool clear();
  virtual bool insert(HTag* tag, bool replace);
  bool insert(const DBData& record, bool replace);
  bool modify(HTag* tag, const std::string& where);
  bool modify(const DBData& record, const std::string& where);
  bool erase(const DBData& record);
  bool load(HTable& rows, bool replace);
  // The same, row by row: a row that cannot be written or that the server
  // refuses is handed to refused (its position in rows, the reason) and the
  // others are stored. False only when a failure took the open transaction
  // with it (the rest is then not stored).
  using RowRefused = std::function<void(size_t row, const std::string& reason)>;
  bool load(HTable& rows, bool replace, const RowRefused& refused);

  // The same load in parts, each turned into the value lists of its insert
  // statements (Prepare) before it is stored (Store). Made on the database's
  // thread (it reads which columns refuse NULL); Prepare reads nothing that
  // changes afterwards, so the next part can be prepared on another thread
  // while this thread stores a part.
  class Loader {
   public:
    struct Row {
      std::string values;   // the row's value list, when it can be written
      std::string problem;  // otherwise why not
      std::size_t width = 0;
      bool written = false;
      bool alone = false;  // gives NULL to a column that refuses it: stored on its own
    };
    using Part = std::vector<Row>;

    explicit Loader(DBTableBase& table);
    // The rows rows[first, end) as load turns them.
    Part Prepare(const std::vector<std::vector<std::string>>& rows, std::size_t first, std::size_t end) const;
    // Stores a prepared part as load stores its rows; refused gets a row's
    // position within the part. False only when a failure took the open
    // transaction with it.
    bool Store(Part&& part, bool replace, const RowRefused& refused);

   private:
    DBTableBase& m_table;
    std::vector<char> m_columnRefusesNull;  // per column
    std::vector<std::string> m_columnLists;  // per row width
  };
  // The rows of a dump (tags as insert takes them), consecutive rows in
  // multi-row statements. Stops at the first row the server refuses (the rows
  // before it are stored, as one insert after another would leave them) and
  // returns false then. With `ids`, it receives the key the server generated
  // for each row stored, in the rows' order (the server numbers the rows of
  // one statement one after another).
  bool insertAll(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids = nullptr);
  // A column of the table outside the schema, written with each row: its
  // name and one literal a row (already an SQL literal: a number or NULL).
  struct ExtraColumn {
    std::string name;
    std::vector<std::string> literals;
  };
  bool insertAll(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids,
                 const ExtraColumn& extra);
  // The same with several such columns, written in their order.
  bool insertAll(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids,
                 const std::vector<ExtraColumn>& extras);
  // The rows of a dump whose rows keep their keys (a backup opened, the
  // data of an upgrade): as insertAll stores them, each with the carried
  // columns' values it holds.
  bool loadAll(const std::vector<HTag*>& rows);
  // Whole-number columns of the table outside its schema that a dump holds
  // and a load of rows that keep their keys writes back: marks that name
  // rows by their keys (and the few text columns among them that say whose
  // keys, letters and digits only). Every other writer leaves them to the
  // code that sets them.
  const std::vector<std::string>& carriedColumns() const { return m_carried; }
  // The same, each row as if inserted alone: a row that cannot be written
  // ("a value does not fit its column") or that the server refuses (its
  // error text) is handed to refused and left out, the others are stored.
  // `ids` receives each row's generated key, 0 for a row left out. False
  // only when a failure took the open transaction with it.
  bool insertAll(const std::vector<HTag*>& rows, std::vector<std::uint64_t>& ids, const RowRefused& refused);
  bool dump(std::ostream& out, DBQueryResult& result, int indent);
  // The table element of the whole table. A table keyed by one whole number
  // is read rowsPerSelect rows at a time in key order; the text is the same
  // as that of one select of the whole table (rowsPerSelect 0), whatever the
  // number. False when a read is refused or the stream fails.
  static constexpr std::size_t kDumpRowsPerSelect = 20000;
  bool dump(std::ostream& out, int indent, std::string clear);
  bool dump(std::ostream& out, int indent, std::string clear, std::size_t rowsPerSelect);

  // The rows of a dump loaded part by part, each part stored as insertAll
  // stores its rows: Prepare turns a part's tags into their value lists and
  // may run on any thread (it reads nothing that changes, the columns that
  // refuse NULL being read when the loader is made, on the database's
  // thread); Store writes a prepared part on the database's thread.
  class DumpLoader {
   public:
    struct Part {
      std::vector<std::string> values;   // per row, its value list
      std::vector<std::string> columns;  // per row, its column list
      bool complete = true;              // false: a row after these cannot be written
    };
    explicit DumpLoader(DBTableBase& table);
    Part Prepare(const std::vector<HTag*>& rows) const;
    // False when the server refuses a row (the rows before it are stored)
    // or the part is not complete (its rows are stored).
    bool Store(Part&& part, bool replace);

   private:
    DBTableBase& m_table;
    std::set<std::string> m_notNull;
  };

 protected:
  // Stores value lists of the same columns in one statement; one the server
  // refuses is sent again row by row, up to the row it refuses (false then).
  // stored is told how many rows each statement stored.
  bool InsertBatch(const std::vector<std::string>& valueLists, const std::string& columns, bool replace,
                   const std::function<void(size_t)>& stored);
  bool RunInsert(const std::string& values, const std::string& columns, bool replace);
  bool RunUpdate(const std::string& assignments, const std::string& where);
  // The columns the server keeps from holding NULL, read once.
  const std::set<std::string>& NotNullColumns();
  // The columns that refuse an explicit NULL (NOT NULL and not numbered by
  // the server), read once.
  const std::set<std::string>& NullRefusingColumns();
  // insertAll, the carried columns appended to each row when carry is set.
  bool InsertRows(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids,
                  const std::vector<ExtraColumn>& extras, bool carry);
  // Appends the carried columns and the row's values of them (NULL where it
  // holds none that is a whole number).
  void AppendCarried(const HTag& row, std::string& values, std::string& columns) const;
  // One insert statement of several value lists.
  bool RunInsertRows(const std::vector<std::string>& valueLists, const std::string& columns, bool replace);

  int m_group;
  HCriticalSection m_lock;
  const DBSchemaDef* m_schema;
  std::string m_name;
  std::vector<std::string> m_carried;
  std::set<std::string> m_carriedText;  // the carried columns that hold text
  std::set<std::string> m_notNull;
  bool m_notNullKnown = false;
  std::set<std::string> m_refusesNull;
  bool m_refusesNullKnown = false;
};

// The registry of table objects by table name; owns them.
class DBTableMgr {
 public:
  DBTableMgr() = default;
  ~DBTableMgr();
  DBTableMgr(const DBTableMgr&) = delete;
  DBTableMgr& operator=(const DBTableMgr&) = delete;

  // Registers a table object (taking ownership); without replace a name
  // already registered keeps its first object and the given one is deleted.
  void add(DBTableBase* table, bool replace = false);
  DBTableBase* get(const std::string& name) const;

  using Map = std::map<std::string, DBTableBase*>;
  Map::const_iterator begin() const { return m_tables.begin(); }
  Map::const_iterator end() const { return m_tables.end(); }

 private:
  Map m_tables;
};

// Writes a text for a double-quoted attribute value or element text of tag
// text: "&", "<", ">" and '"' become entities.
std::string EscapeTagValue(const std::string& text);
// The same, appended to the text out.
void AppendEscapedTagValue(std::string& out, const std::string& text);
