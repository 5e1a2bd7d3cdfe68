#pragma once
#include <set>
#include <string>
#include <vector>

class DBSchemaDef;
struct DBSchemaNode;
class HTag;

// Encodes the attributes of many rows of one table, each as
// DBSchemaDef::translate(tag, values, columns, false, notNull) would, for a
// multi-row insert. Rows of a dump share their attribute names and repeat
// many of their values (flags, fees, empty fields): the columns of a row
// laid out like the one before are not looked up again, and a value equal to
// its column's last value takes that value's literal.
class DBTagRowEncoder {
 public:
  // notNull as DBSchemaDef::translate takes it; both must outlive the
  // encoder.
  DBTagRowEncoder(const DBSchemaDef& schema, const std::set<std::string>* notNull);

  // The row's value and column lists; false when a value cannot be written
  // as its column's kind.
  bool Encode(const HTag& row, std::string& values, std::string& columns);

 private:
  struct Slot {
    std::string name;
    const DBSchemaNode* column = nullptr;
    bool notNull = false;
    bool known = false;
    bool skipped = false;
    std::string value;
    std::string literal;
  };
  void Layout(const HTag& row);
  bool Literal(Slot& slot, const std::string& stored) const;

  const DBSchemaDef& m_schema;
  const std::set<std::string>* m_notNull;
  std::vector<Slot> m_slots;
  // Which slots the last row wrote, and its column list.
  std::vector<char> m_written;
  std::vector<char> m_lastWritten;
  std::string m_lastColumns;
};
