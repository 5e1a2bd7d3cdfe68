/*
 * Writes a result as tagged text or as delimited lines, walking the field names for each row, so a
 * short row still fills its columns and values beyond the last field name are left out.
 */
#include "ledgerbase/DBQueryResult.h"

#include "core/TextConv.h"

namespace {
std::string Tabs(int n) { return n > 0 ? std::string(static_cast<size_t>(n), '\t') : std::string(); }
}  // namespace

void DBQueryResult::dump(std::ostream& out, int indent) const {
  out << Tabs(indent) << "<table_results>" << std::endl;
  for (const auto& row : m_rows) {
    out << Tabs(indent + 1) << "<element>" << std::endl;
    for (size_t i = 0; i < m_fields.size(); ++i) {
      // A missing value becomes an empty string; the const reference keeps that temporary alive
      // through the loop body.
      const std::string& value = i < row.size() ? row[i] : std::string();
      out << Tabs(indent + 2) << "<" << m_fields[i] << ">" << value << "</" << m_fields[i] << ">" << std::endl;
    }
    out << Tabs(indent + 1) << "</element>" << std::endl;
  }
  out << Tabs(indent) << "</table_results>" << std::endl;
}

void DBQueryResult::dump_del(std::ostream& out, char delimiter, const char* lineEnd) const {
  for (const auto& row : m_rows) {
    for (size_t i = 0; i < m_fields.size(); ++i) {
      if (i) out << delimiter;
      WriteCsvField(out, i < row.size() ? row[i] : std::string(), delimiter);
    }
    out << lineEnd;
  }
  // Lines end with the caller's string, not std::endl, so the stream is flushed once here.
  out.flush();
}
