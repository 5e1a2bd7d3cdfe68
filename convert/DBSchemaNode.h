#pragma once
#include <string>

#include "core/HClassFactory.h"

namespace qmconvert {

// The data kinds of the previous version's columns, as its archives store them.
enum DataKind : int {
  kKindInteger = 0,   // 4-byte signed integer
  kKindDecimal = 1,   // 8-byte double (quantities)
  kKindSingle = 2,    // 4-byte float
  kKindText = 3,      // size bytes: the characters, then zero bytes
  kKindNone = 4,      // what a lookup of an unknown column gives
  kKindAmount = 5,    // 8-byte double
  kKindDateTime = 6,  // 8-byte packed date-time, 0 for no date
  kKindEnum = 7,      // 4-byte signed integer of the named enumeration
};

// Index kinds: the key column, and every other column.
inline constexpr int kIndexNone = 0;
inline constexpr int kIndexKey = 1;

// One column of an old table schema: where its value sits in a record and how
// it is stored.
//
// Archive form: string name; 32-bit data kind; 32-bit size; 32-bit offset;
// 32-bit index kind; string default; string enumeration name. The output name
// is not archived: a column read from an archive has an empty one.
class DBSchemaNode : public ISerializable {
 public:
  DBSchemaNode() = default;
  DBSchemaNode(const std::string& name, int kind, int size, int offset, int indexKind,
               const std::string& defaultText, const std::string& enumName, const std::string& outputName);

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  bool Read(HArchiveReader& archive) override;

  const std::string& GetName() const { return m_name; }
  int GetKind() const { return m_kind; }
  int GetSize() const { return m_size; }
  int GetOffset() const { return m_offset; }
  int GetIndexKind() const { return m_indexKind; }
  bool IsKey() const { return m_indexKind == kIndexKey; }
  const std::string& GetDefault() const { return m_default; }
  const std::string& GetEnumName() const { return m_enumName; }
  // The name the column is exported under; normally the name itself.
  const std::string& GetOutputName() const { return m_outputName; }

  // True when the column lies inside a record of that size, after the key,
  // with a size that fits its kind (4 for kinds 0, 2 and 7; 8 for 1, 5 and 6;
  // at least 1 for text).
  bool FitsRecord(int recordSize) const;

 private:
  std::string m_name;
  int m_kind = 0;
  int m_size = 0;
  int m_offset = 0;
  int m_indexKind = 0;
  std::string m_default;
  std::string m_enumName;
  std::string m_outputName;
};

}  // namespace qmconvert
