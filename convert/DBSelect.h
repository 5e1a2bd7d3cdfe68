#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DBQueryResult;

namespace qmconvert {

class Database;
class DBSchemaDef;
class DBTable;

// One "select" statement of the previous version's small query language,
// parsed and run over one table of a database:
//
//   select <columns> from <tables> [where <column> = <integer>]
//
// The keywords are found in lower case, anywhere in the text. The from list
// keeps only letters, "_", commas and one blank after each word (digits and
// other characters are dropped); each comma-separated item names a table
// (a second word is ignored). Only the first table found is read. The select
// list names columns ("*" for all) of the tables found; columns of other
// tables than the first are listed but stay empty. The condition is at most
// one integer equality on a column of the first table (a value in
// apostrophes may hold blanks); any other condition is dropped, and every
// record is kept.
class DBSelect {
 public:
  explicit DBSelect(const Database& database);
  // A statement over this one table, whatever its from list names: a
  // table's own export reads the table itself, also when its name cannot be
  // written in a from list (digits) or is not the name the database files it
  // under.
  explicit DBSelect(DBTable& table);
  ~DBSelect();
  DBSelect(const DBSelect&) = delete;
  DBSelect& operator=(const DBSelect&) = delete;

  // Parses the statement. False when the condition was dropped; what was
  // understood is kept either way.
  bool Parse(const std::string& statement);
  // Scans the first table under its lock and keeps the selected columns of
  // every record that passes the condition, in key order.
  void Execute();
  // Sets the result's field names to the selected names and appends one row
  // of texts per kept record. Without a first table the result stays as it
  // was.
  void FillResult(DBQueryResult& result) const;

  const std::string& GetStatement() const { return m_statement; }
  const DBTable* GetFirstTable() const { return m_firstTable; }
  const std::vector<std::string>& GetSelectedNames() const { return m_selectedNames; }
  std::size_t GetRowCount() const { return m_rows.size(); }

 private:
  struct Condition {
    int offset;
    std::int32_t value;
  };

  void ParseFromList(const std::string& text);
  void ParseSelectList(const std::string& text);
  bool ParseCondition(const std::string& text);
  void AddColumn(const DBTable& table, int columnNumber);

  const Database* m_database = nullptr;
  DBTable* m_boundTable = nullptr;
  std::string m_statement;
  DBTable* m_firstTable = nullptr;
  // The tables found, in the order the from list names them, each once.
  std::vector<DBTable*> m_tables;
  std::optional<Condition> m_condition;
  std::unique_ptr<DBSchemaDef> m_resultSchema;
  std::vector<std::string> m_selectedNames;
  // (source column number, result column number) of the first table.
  std::vector<std::pair<int, int>> m_firstTablePairs;
  // (running number, result column number) of the other tables.
  std::vector<std::pair<int, int>> m_otherPairs;
  std::vector<std::vector<std::uint8_t>> m_rows;
};

}  // namespace qmconvert
