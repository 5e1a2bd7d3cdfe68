/*
 * Collects the accepted lines of a broker file and hands them back one by one for decoding. Parse
 * splits a line into m_Fields and stores it only at the expected column count. DecodeRows later
 * brings each row back through GetRow, so both phases share m_Fields as their one working row.
 */
#include "services/CsvParser.h"

#include <algorithm>

#include "services/CsvDecoding.h"
#include "services/ImportProgress.h"
#include "services/ServiceLogger.h"

CsvParser::CsvParser(const std::string& formatName, const std::string& header, char separator)
    : m_Log(ServiceLogger::Instance()),
      m_Separator(separator),
      m_ColumnCount(static_cast<unsigned>(std::count(header.begin(), header.end(), separator)) + 1),
      m_FormatName(formatName),
      m_Header(header) {}

CsvParser::~CsvParser() = default;

bool CsvParser::IsHeader(const std::string& line) { return line == m_Header; }

bool CsvParser::Parse(const std::string& line) {
  SplitLine(m_Fields, line, m_Separator);
  if (m_Fields.size() == m_ColumnCount) {
    StoreRow();
    return true;
  }
  m_Log->Error("CsvParser::Parse - Unexpected number of columns.", static_cast<int>(m_Rows.size()));
  return false;
}

bool CsvParser::GetRow(unsigned i) {
  if (i >= m_Rows.size()) return false;
  m_Fields.swap(m_Rows[i]);
  // The swap above left the previous row's columns in this slot. They are freed but the slot
  // stays, so row indexes and GetRowCount do not change.
  std::vector<std::string>().swap(m_Rows[i]);
  return true;
}

void CsvParser::StoreRow() {
  for (unsigned index : m_CleanColumns)
    if (index < m_Fields.size()) CleanNumber(m_Fields[index]);
  m_Rows.push_back(m_Fields);
}

void CsvParser::RowFailed(unsigned row, const std::string& error) {
  m_Log->Error("Discarding record - " + error, static_cast<int>(row));
}

void CsvParser::ReportRow(unsigned row) {
  if (m_Progress) m_Progress->Rows(row);
}

const std::string& CsvParser::Column(size_t index) const {
  static const std::string s_empty;
  return index < m_Fields.size() ? m_Fields[index] : s_empty;
}
