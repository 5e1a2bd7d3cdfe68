/*
 * Turns value texts into the bytes of a fixed-layout record and back again. Columns come from
 * AddColumn, which lays them end to end, or from an archive, where Read does not compare them with
 * the record size. BuildRecord therefore asks IsSound first, clears the record and passes each
 * known attribute to SetValueFromText, which also keeps the key in bytes 0 to 7 in step with its
 * column. GetValueText reads a single field back, and like SetValueFromText it checks the column
 * against the record size itself.
 */
#include "convert/DBSchemaDef.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "convert/BlockLayout.h"
#include "core/HArchive.h"
#include "core/TextConv.h"

namespace qmconvert {

std::int32_t OldTextToInt(const std::string& text) {
  // The leading integer as the C library reads it, saturated to 32 bits.
  errno = 0;
  // Reading stops at the first character that is no digit, so "12abc" gives 12 and "1,234" gives
  // 1: commas are not dropped here as they are for doubles. The wider type leaves room to see an
  // overflow, so "99999999999" ends as INT32_MAX.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double OldTextToDouble(const std::string& text) {
  std::string plain;
  plain.reserve(text.size());
  // "$1,234.50" is read as 1234.50. Dropping the characters first matters because strtod would
  // stop at the "$" and give 0.
  for (char c : text) {
    if (c != ',' && c != '$') plain += c;
  }
  return std::strtod(plain.c_str(), nullptr);
}

std::string OldDoubleText(double value) {
  // Six decimals, rounded half away from zero, trailing zeros dropped, "0"
  // below one unit of the last decimal; beyond the 64-bit range after scaling
  // the digits are still exact, and non-finite values read "0".
  return FormatNumber(value, false, 6, true);
}

DBSchemaDef::DBSchemaDef() = default;

DBSchemaDef::DBSchemaDef(const std::string& name) : m_name(name) {}

DBSchemaDef::~DBSchemaDef() = default;

const HClassInfo& DBSchemaDef::ClassInfo() {
  static const HClassInfo info("DBSchemaDef", 1, &ISerializable::ClassInfo);
  return info;
}

bool DBSchemaDef::Read(HArchiveReader& archive) {
  std::uint32_t count = 0;
  // A map entry is at least a name's length and a column number.
  if (!archive.ReadCount(count, 8)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string name;
    std::int32_t number = 0;
    if (!archive.ReadText(name) || !archive.Read4ByteA(number)) return false;
    // The number can't be checked yet, as the columns follow later in the archive. GetColumn turns
    // a number outside them into null.
    m_columnMap[name] = number;
  }
  // A column is at least its object reference.
  if (!archive.ReadCount(count, 4)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    DBSchemaNode* node = nullptr;
    if (!archive.ReadOwnedObject(node)) return false;
    if (!node) return false;  // a schema's column is never missing
    m_columns.emplace_back(node);
  }
  std::int32_t recordSize = 0;
  if (!archive.Read4ByteA(recordSize) || !archive.ReadText(m_name)) return false;
  // Replaces the initial 8 with the archived size, which may be any 32-bit value until IsSound has
  // looked at it.
  m_recordSize = recordSize;
  return true;
}

int DBSchemaDef::AddColumn(const std::string& name, int kind, int size, int indexKind,
                           const std::string& defaultText, const std::string& enumName) {
  return AddColumn(name, kind, size, indexKind, defaultText, enumName, name);
}

int DBSchemaDef::AddColumn(const std::string& name, int kind, int size, int indexKind,
                           const std::string& defaultText, const std::string& enumName,
                           const std::string& outputName) {
  const int number = static_cast<int>(m_columns.size());
  // The node takes the record size as its offset, so it must be made before the size grows. In a
  // fresh schema, columns of 4 and 8 bytes land at offsets 8 and 12, and the record size becomes
  // 20.
  m_columns.push_back(
      std::make_unique<DBSchemaNode>(name, kind, size, m_recordSize, indexKind, defaultText, enumName, outputName));
  m_recordSize += size;
  m_columnMap[name] = number;
  return number;
}

const DBSchemaNode* DBSchemaDef::GetColumn(int number) const {
  if (number < 0 || number >= static_cast<int>(m_columns.size())) return nullptr;
  return m_columns[static_cast<std::size_t>(number)].get();
}

const DBSchemaNode* DBSchemaDef::GetColumn(const std::string& name) const {
  auto it = m_columnMap.find(name);
  return it == m_columnMap.end() ? nullptr : GetColumn(it->second);
}

int DBSchemaDef::GetColumnOffset(const std::string& name) const {
  const DBSchemaNode* column = GetColumn(name);
  return column ? column->GetOffset() : -1;
}

int DBSchemaDef::GetColumnKind(const std::string& name) const {
  const DBSchemaNode* column = GetColumn(name);
  return column ? column->GetKind() : kKindNone;
}

int DBSchemaDef::GetColumnNumber(const std::string& name) const {
  auto it = m_columnMap.find(name);
  // A mapped number without a column behind it counts as not found, so a result other than -1 can
  // be passed to GetColumn.
  if (it == m_columnMap.end() || !GetColumn(it->second)) return -1;
  return it->second;
}

const DBSchemaNode* DBSchemaDef::GetKeyColumn() const {
  // If several columns are keys, the first in definition order is returned.
  for (const auto& column : m_columns) {
    if (column->IsKey()) return column.get();
  }
  return nullptr;
}

bool DBSchemaDef::IsSound(std::string* why) const {
  if (m_recordSize < kMinRecordSize || m_recordSize > kMaxRecordSize) {
    if (why) *why = "schema " + m_name + ": record size " + std::to_string(m_recordSize) + " outside 8 to 2048";
    return false;
  }
  for (const auto& column : m_columns) {
    if (!column->FitsRecord(m_recordSize)) {
      if (why) *why = "schema " + m_name + ": column " + column->GetName() + " lies outside its record";
      return false;
    }
  }
  return true;
}

bool DBSchemaDef::BuildRecord(const HTagAttributes& attributes, std::uint8_t* record,
                              std::size_t bufferSize) const {
  // IsSound has to come before the size comparison: it rules out a negative record size, which the
  // cast would turn into a huge number.
  if (!record || !IsSound() || bufferSize < static_cast<std::size_t>(m_recordSize)) return false;
  // Columns without an attribute thus read back as 0 or empty text, and text fields get the zero
  // byte that SetValueFromText does not write.
  std::memset(record, 0, static_cast<std::size_t>(m_recordSize));
  for (const auto& [name, text] : attributes) {
    if (const DBSchemaNode* column = GetColumn(name)) SetValueFromText(*column, text, record);
  }
  return true;
}

void DBSchemaDef::SetValueFromText(const DBSchemaNode& column, const std::string& text, std::uint8_t* record) const {
  if (!record || !column.FitsRecord(m_recordSize)) return;
  std::uint8_t* field = record + column.GetOffset();
  const int size = column.GetSize();
  switch (column.GetKind()) {
    case kKindInteger:
    case kKindEnum:
      SetInt32(field, 0, OldTextToInt(text));
      break;
    case kKindDecimal:
    case kKindAmount: {
      const double value = OldTextToDouble(text);
      std::memcpy(field, &value, sizeof value);
      break;
    }
    case kKindSingle: {
      double value = OldTextToDouble(text);
      // Beyond the float range the value becomes an infinity, never an
      // undefined conversion.
      float stored;
      if (std::isnan(value))
        stored = NAN;
      else if (value > FLT_MAX)
        stored = INFINITY;
      else if (value < -FLT_MAX)
        stored = -INFINITY;
      else
        stored = static_cast<float>(value);
      std::memcpy(field, &stored, sizeof stored);
      break;
    }
    case kKindText: {
      // At most size - 1 characters are kept, nine in a column of 10 bytes. No terminator is
      // written, so the field must already be zeroed, as BuildRecord leaves it.
      const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
      std::memcpy(field, text.data(), n);
      break;
    }
    case kKindDateTime:
      SetInt64(field, 0, ParseDateTime(text));
      break;
    default:
      // Returns instead of breaking out, so an unknown kind leaves the record's key untouched as
      // well.
      return;
  }
  if (column.IsKey()) {
    // Clears the whole key first because a 4-byte column fills just bytes 0 to 3. A longer text
    // gives its first eight bytes, so texts that differ only after those share a key. "AB" ends up
    // with "A" in byte 7 and "B" in byte 6, the rest zero.
    std::memset(record, 0, 8);
    std::memcpy(record, field, static_cast<std::size_t>(std::min(size, 8)));
    // A text key: the first character becomes the key's most significant byte.
    if (column.GetKind() == kKindText) std::reverse(record, record + 8);
  }
}

// Not an exact inverse of SetValueFromText: a date comes back as its stored 64-bit number, not as
// the text that was parsed.
std::string DBSchemaDef::GetValueText(const std::uint8_t* record, const DBSchemaNode& column) const {
  if (!record || !column.FitsRecord(m_recordSize)) return std::string();
  const std::uint8_t* field = record + column.GetOffset();
  switch (column.GetKind()) {
    case kKindInteger:
    case kKindEnum:
      return std::to_string(GetInt32(field, 0));
    case kKindDecimal:
    case kKindAmount: {
      double value;
      // Copied rather than read through a pointer, since columns are packed without padding and a
      // double may start at an offset such as 12.
      std::memcpy(&value, field, sizeof value);
      return OldDoubleText(value);
    }
    case kKindSingle: {
      float value;
      std::memcpy(&value, field, sizeof value);
      // Widening shows the float's own rounding: a stored 1234.56 reads back as "1234.560059".
      return OldDoubleText(value);
    }
    case kKindText: {
      // Up to the first zero byte, and never past the column.
      const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, static_cast<std::size_t>(column.GetSize())));
      const std::size_t n = end ? static_cast<std::size_t>(end - field) : static_cast<std::size_t>(column.GetSize());
      return std::string(reinterpret_cast<const char*>(field), n);
    }
    case kKindDateTime:
      return std::to_string(GetInt64(field, 0));
    default:
      return std::string();
  }
}

}  // namespace qmconvert
