#pragma once
#include <map>
#include <string>

#include "core/HDataSource.h"
#include "core/HTable.h"

// The source of a delimited transaction file (CSV or TXT) read through an
// import profile. The first row is the heading row: each heading is matched
// to a transaction column by a fixed table of heading prefixes, and a heading
// that names no column (or a column an earlier heading took) is kept as
// "extra " followed by its text, so that its data stays addressable. Every
// later row is kept, padded with empty cells to the number of columns found,
// as a data row. The import wizard and the column designation page read the
// columns found and the data rows; the importer turns the data rows into
// transaction rows.
class HTransFileSource : public HDataSource {
 public:
  // The reader that cuts the file into fields at the profile's separator;
  // the source owns it.
  explicit HTransFileSource(HLineReader* reader);
  ~HTransFileSource() override;

  // Sets both counters to 0 and reads the whole text. False when the file
  // cannot be used (a first row of a single field); then GetErrorKind tells
  // why. Columns and rows of an earlier load stay.
  bool Load(HTextSource& source);
  // The ErrorCode of the last failed load; 0 after a load that succeeded.
  int GetErrorKind() const { return m_ErrorKind; }

  // Column name (or "extra " and the heading) -> field index in the rows.
  const std::map<std::string, int>& GetColumns() const { return m_Columns; }
  // The data rows, in file order.
  const HTable& GetDataRows() const { return m_DataRows; }
  HTable& GetDataRows() { return m_DataRows; }

 protected:
  void OnRow(HRow& row) override;

 private:
  void ReadHeadings(HRow& row);

  std::map<std::string, int> m_Columns;
  HTable m_DataRows;
  int m_ErrorKind = 0;
};
