/*
 * Holds one column of an old table schema, filled by the constructor or from an archive, and
 * checks that its place and size suit a record before code reads the bytes there.
 */
#include "convert/DBSchemaNode.h"

#include "core/HArchive.h"

namespace qmconvert {

DBSchemaNode::DBSchemaNode(const std::string& name, int kind, int size, int offset, int indexKind,
                           const std::string& defaultText, const std::string& enumName,
                           const std::string& outputName)
    : m_name(name),
      m_kind(kind),
      m_size(size),
      m_offset(offset),
      m_indexKind(indexKind),
      m_default(defaultText),
      m_enumName(enumName),
      m_outputName(outputName) {}

const HClassInfo& DBSchemaNode::ClassInfo() {
  static const HClassInfo info("DBSchemaNode", 1, &ISerializable::ClassInfo);
  return info;
}

bool DBSchemaNode::Read(HArchiveReader& archive) {
  // The numbers go through locals, so a failed read leaves the old ones in place, though the texts
  // may already have changed.
  std::int32_t kind = 0, size = 0, offset = 0, indexKind = 0;
  if (!archive.ReadText(m_name) || !archive.Read4ByteA(kind) || !archive.Read4ByteA(size) ||
      !archive.Read4ByteA(offset) || !archive.Read4ByteA(indexKind) || !archive.ReadText(m_default) ||
      !archive.ReadText(m_enumName)) {
    return false;
  }
  m_kind = kind;
  m_size = size;
  m_offset = offset;
  m_indexKind = indexKind;
  m_outputName.clear();
  return true;
}

bool DBSchemaNode::FitsRecord(int recordSize) const {
  // Comparing with recordSize - m_size keeps the sum of offset and size from overflowing. In a
  // 20-byte record an 8-byte column may start at 8 to 12.
  if (m_offset < 8 || m_size <= 0 || m_size > recordSize || m_offset > recordSize - m_size) return false;
  switch (m_kind) {
    case kKindInteger:
    case kKindSingle:
    case kKindEnum:
      return m_size == 4;
    case kKindDecimal:
    case kKindAmount:
    case kKindDateTime:
      return m_size == 8;
    default:
      // Text, and kinds whose values are neither stored nor shown.
      return true;
  }
}

}  // namespace qmconvert
