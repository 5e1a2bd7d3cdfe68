#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/DBSchemaNode.h"
#include "core/HClassFactory.h"
#include "core/HTagAttributes.h"

namespace qmconvert {

// An old table schema: its columns in definition order and the record layout
// they give. Bytes 0 to 7 of a record hold its key; each column occupies its
// size at its offset, the first at offset 8, one after the other.
//
// Archive form: 32-bit count, then per entry string column name and 32-bit
// column number (the column map); 32-bit count, then per column an object
// reference to its DBSchemaNode (owned); 32-bit record size; string name.
class DBSchemaDef : public ISerializable {
 public:
  // An empty schema, as read from an archive: record size 8, no name.
  DBSchemaDef();
  explicit DBSchemaDef(const std::string& name);
  ~DBSchemaDef() override;
  DBSchemaDef(const DBSchemaDef&) = delete;
  DBSchemaDef& operator=(const DBSchemaDef&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  // Adds the columns of a built-in schema; nothing in the base.
  virtual void DefineColumns() {}

  // Appends a column at the current record size and grows the record by its
  // size; the name maps to the new column number (an earlier column of that
  // name is no longer found by name). The output name is the name, or the
  // given one. Returns the column number.
  int AddColumn(const std::string& name, int kind, int size, int indexKind, const std::string& defaultText,
                const std::string& enumName);
  int AddColumn(const std::string& name, int kind, int size, int indexKind, const std::string& defaultText,
                const std::string& enumName, const std::string& outputName);

  const std::string& GetName() const { return m_name; }
  int GetRecordSize() const { return m_recordSize; }
  int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
  // The column of that number or name; null when there is none.
  const DBSchemaNode* GetColumn(int number) const;
  const DBSchemaNode* GetColumn(const std::string& name) const;
  // -1 when there is no such column.
  int GetColumnOffset(const std::string& name) const;
  // kKindNone when there is no such column.
  int GetColumnKind(const std::string& name) const;
  // -1 when there is no such column.
  int GetColumnNumber(const std::string& name) const;
  // The key column (index kind 1); null when the schema has none.
  const DBSchemaNode* GetKeyColumn() const;

  // True when records of this schema can be stored: record size 8..2048 and
  // every column inside the record (see DBSchemaNode::FitsRecord). A reason
  // goes to why when it is not.
  bool IsSound(std::string* why = nullptr) const;

  // Zeroes the record's first record-size bytes, then stores every attribute
  // whose name is a column's name (not its output name), in name order.
  // False, with the record untouched, when the buffer is smaller than the
  // record or the schema is not sound.
  bool BuildRecord(const HTagAttributes& attributes, std::uint8_t* record,
                   std::size_t bufferSize) const;
  // Stores a value given as text into the column of the record (see the
  // data kinds); a key column also sets the record's key. The record holds at
  // least the record size; nothing is stored for a column outside it.
  void SetValueFromText(const DBSchemaNode& column, const std::string& text, std::uint8_t* record) const;
  // The column's value as text; empty for an unknown kind or a column outside
  // the record.
  std::string GetValueText(const std::uint8_t* record, const DBSchemaNode& column) const;

 protected:
  void SetRecordSize(int size) { m_recordSize = size; }

 private:
  std::map<std::string, int> m_columnMap;
  std::vector<std::unique_ptr<DBSchemaNode>> m_columns;
  int m_recordSize = 8;
  std::string m_name;
};

// Reads a number the way the previous version stored it: the text's leading
// integer (saturated to 32 bits), or the text without "," and "$" as a
// floating-point number. Texts that are no number give 0.
std::int32_t OldTextToInt(const std::string& text);
double OldTextToDouble(const std::string& text);
// A double as the previous version's export shows it: six decimals, trailing
// zeros and point removed, "0" below one millionth, no grouping. Values of
// any size (and non-finite ones, "0") get a defined text.
std::string OldDoubleText(double value);

}  // namespace qmconvert
