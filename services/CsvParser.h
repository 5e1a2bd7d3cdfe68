#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/ServiceFields.h"
#include "services/ValueHelpers.h"

class ImportProgress;
class ServiceLogger;

// The base of every broker layout: the layout's identity (format name, header
// line, separator), the splitting of its lines into columns and the rows it
// accepted. What the columns mean is the layout's Decode.
class CsvParser {
 public:
  // The expected column count is the number of separators in the header plus
  // one (quotes are not considered).
  CsvParser(const std::string& formatName, const std::string& header, char separator);
  virtual ~CsvParser();
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;

  // True when the line equals the header line exactly.
  virtual bool IsHeader(const std::string& line);
  // Splits the line; a line of the expected column count is stored (true),
  // any other is logged as "CsvParser::Parse - Unexpected number of columns."
  // with the number of rows stored so far, and left out.
  virtual bool Parse(const std::string& line);
  // Turns the stored rows into symbol records (by name; a name already held
  // keeps its first record) and transaction records (by the layout's key).
  // Rows the layout rejects are logged with their row index.
  virtual bool Decode(std::map<std::string, SymbolFields>& symbols,
                      std::map<std::string, TransFields>& transactions) = 0;

  std::string GetFormatName() const { return m_FormatName; }
  unsigned GetColumnCount() const { return m_ColumnCount; }
  size_t GetRowCount() const { return m_Rows.size(); }

  // Makes row i the one in m_Fields; false when there is no such row. A row
  // is decoded once: it is handed over to m_Fields, not copied.
  bool GetRow(unsigned i);
  // Cleans the listed number columns of m_Fields and appends it to the rows.
  void StoreRow();

  // Where the decoding reports how far it got; null for nowhere.
  void SetProgress(ImportProgress* progress) { m_Progress = progress; }

 protected:
  // The pattern of every layout's Decode: row counts from 0 over the stored
  // rows, and decodeRow() decodes m_Fields. A row that holds no number where
  // it must (ValueReadError) is logged at "Error" with its record number and
  // the reader's error text, and left out; decoding goes on with the next.
  // A row's decoding therefore reads every number it needs before it adds
  // anything to the maps.
  template <typename DecodeRow>
  void DecodeRows(unsigned& row, DecodeRow decodeRow);
  void RowFailed(unsigned row, const std::string& error);
  void ReportRow(unsigned row);
  // The column, or the empty text when the row is shorter.
  const std::string& Column(size_t index) const;

  ServiceLogger* m_Log;
  std::vector<std::string> m_Fields;
  std::vector<unsigned> m_CleanColumns;
  char m_Separator;
  unsigned m_ColumnCount;
  std::string m_FormatName;
  std::string m_Header;
  std::vector<std::vector<std::string>> m_Rows;
  ImportProgress* m_Progress = nullptr;
};

template <typename DecodeRow>
void CsvParser::DecodeRows(unsigned& row, DecodeRow decodeRow) {
  for (row = 0; GetRow(row); ++row) {
    try {
      decodeRow();
    } catch (const ValueReadError& error) {
      RowFailed(row, error.what());
    }
    ReportRow(row + 1);
  }
}
