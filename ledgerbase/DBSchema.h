#pragma once
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

class DBData;
class HTag;

// Kind of a column: how a value is written to and read from the database.
enum eDataType {
  eInteger = 0,      // integer, unquoted
  eDecimal = 1,      // number stored as millionths
  eDecimal2 = 2,     // same handling as eDecimal
  eText = 3,         // text, apostrophes and double quotes kept as &apos; / &quot;
  eNone = 4,         // no such column
  eAmount = 5,       // amount stored as millionths, read back as a formatted number
  eDateTime = 6,     // date-time stored in UTC
  eEnumeration = 7,  // enumeration value
  eFlag = 8,         // small integer flag
};

// Key kind of a column.
enum eIndexType {
  eNoKey = 0,
  ePrimaryKey = 1,
};

// What a write does with a text longer than its column's limit.
enum eTooLong {
  eCutTooLong = 0,     // cut to the limit on a whole character (descriptions, notes)
  eRefuseTooLong = 1,  // refuse the write (names that rows are looked up by)
};

// One column of a schema.
struct DBSchemaNode {
  std::string m_name;
  eDataType m_type = eNone;
  int m_size = 0;
  eIndexType m_index = eNoKey;
  std::string m_default;
  std::string m_enumName;
  // For a text that users or files supply: the most characters, counted as
  // typed, that the column takes; its table column is wide enough for that
  // many characters in their stored form (6 bytes for an entity). 0 for a
  // column of the program's own texts and codes, which the server keeps as
  // they come.
  int m_maxChars = 0;
  eTooLong m_tooLong = eCutTooLong;
};

// The message for a name over its column's limit.
std::string TooLongNameMessage(int maxChars);

// The columns of one table, in order, with their kinds.
class DBSchemaDef {
 public:
  using Nodes = std::vector<std::shared_ptr<DBSchemaNode>>;
  using iterator = Nodes::const_iterator;

  explicit DBSchemaDef(std::string name);
  DBSchemaDef(const DBSchemaDef& other);
  DBSchemaDef& operator=(const DBSchemaDef& other);
  virtual ~DBSchemaDef();

  // Each table's schema class adds its columns here.
  virtual void create() {}

  int add(const std::string& name, eDataType type, int size, eIndexType index,
          const std::string& defaultValue = "", const std::string& enumName = "");
  // Gives a text column its limit in characters and what a longer text does.
  void limitText(const std::string& name, int maxChars, eTooLong tooLong);

  iterator find(const std::string& name) const;
  iterator find(int position) const;
  int getNodeNum(const std::string& name) const;
  int fieldType(const std::string& name) const;
  int fieldSize(const std::string& name) const;
  int fieldType(int position) const;
  int fieldSize(int position) const;
  const DBSchemaNode* node(const std::string& name) const;
  const DBSchemaNode* node(int position) const;
  unsigned int getNumOfNodes() const { return static_cast<unsigned int>(m_nodes.size()); }
  int size() const { return m_totalSize; }
  std::string name() const { return m_name; }
  iterator begin() const { return m_nodes.begin(); }
  iterator end() const { return m_nodes.end(); }
  std::string getAllColumnString() const;
  void dump(std::ostream& out, int indent) const;

  // Value and column lists of a statement. With assignment on, values holds
  // "column = value" pairs. False when a value cannot be written as its
  // column's kind (a number column given a text that is not a number).
  bool translate(const DBData& record, std::string& values, std::string& columns, bool assignment) const;
  // With notNullColumns (loading dumped rows, where NULL and an empty text
  // look alike), an empty value is written as NULL in a column that may hold
  // NULL, as the empty text in a text column that may not, and left out,
  // taking the column's default, in any other column that may not.
  bool translate(const HTag* tag, std::string& values, std::string& columns, bool assignment,
                 const std::set<std::string>* notNullColumns = nullptr) const;
  bool translate(const std::vector<std::string>& row, std::string& values, std::string& columns,
                 bool assignment) const;
  // The attribute text of a row for the dump: name="value" pairs.
  bool translateRow(const std::vector<std::string>& row, std::string& text) const;

  // Converts one value to be written to its SQL literal in place; false when
  // it cannot be. A text of a limited column loses its trailing blanks (as a
  // CHAR column drops them) and is then cut to the limit or refused.
  bool translate(const DBSchemaNode* column, std::string& value, std::string& columns,
                 bool assignment) const;
  // The condition "column = literal" of a value that rows are searched by;
  // a text is never cut or refused here. False when the value cannot be one.
  bool condition(const DBSchemaNode* column, std::string& value) const;

  // True when the text, as written, has more characters than the column's
  // limit allows (never for a column without a limit).
  static bool IsTooLong(const DBSchemaNode& column, const std::string& text);
  // The stored form of a text for the column: trailing blanks removed and
  // cut to the limit where it has one. False when the column refuses a text
  // that long.
  static bool LimitedStoredText(const DBSchemaNode& column, const std::string& text, std::string& stored);

  static std::string FixDate(const std::string& text);
  static std::string FixNum(const std::string& text);

 private:
  DBSchemaDef();
  bool Append(const DBSchemaNode* column, std::string value, std::string& values,
              std::string& columns, bool assignment) const;
  static bool Literal(const DBSchemaNode* column, std::string& value, bool limited);

  std::map<std::string, int> m_index;
  Nodes m_nodes;
  int m_totalSize = 8;
  std::string m_name;
};

// The registry of schemas by name; owns them.
class DBSchemaMgr {
 public:
  DBSchemaMgr() = default;
  ~DBSchemaMgr();
  DBSchemaMgr(const DBSchemaMgr&) = delete;
  DBSchemaMgr& operator=(const DBSchemaMgr&) = delete;

  // Registers a schema (taking ownership). Without replace, a name already
  // registered keeps its first schema and the given one is deleted.
  void add(DBSchemaDef* schema, bool replace = false);

  using Map = std::map<std::string, DBSchemaDef*>;
  Map::const_iterator find(const std::string& name) const { return m_schemas.find(name); }
  Map::const_iterator begin() const { return m_schemas.begin(); }
  Map::const_iterator end() const { return m_schemas.end(); }
  DBSchemaDef* get(const std::string& name) const;

 private:
  Map m_schemas;
};
