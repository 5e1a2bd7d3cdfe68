/*
 * Loads one loose record from an archive: the schema name, resolved at once in the global
 * database, then the value texts, with nothing checked against the schema's columns.
 */
#include "convert/DBData.h"

#include "convert/Database.h"
#include "core/HArchive.h"

namespace qmconvert {

const HClassInfo& DBData::ClassInfo() {
  static const HClassInfo info("DBData", 1, &ISerializable::ClassInfo);
  return info;
}

bool DBData::Read(HArchiveReader& archive) {
  if (!archive.ReadText(m_schemaName)) return false;
  m_schema = GlobalDatabase().GetSchema(m_schemaName);
  std::uint32_t count = 0;
  // A value is at least two lengths.
  if (!archive.ReadCount(count, 8)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string column, value;
    if (!archive.ReadText(column) || !archive.ReadText(value)) return false;
    // A column name that occurs twice keeps its last value.
    m_values[column] = std::move(value);
  }
  return true;
}

}  // namespace qmconvert
