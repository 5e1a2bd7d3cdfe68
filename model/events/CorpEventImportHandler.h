#pragma once
#include <map>
#include <set>
#include <string>

#include "core/HDataSource.h"
#include "core/HTable.h"

// Reads a comma-separated corporate-action file for the corporate-action file
// import: the heading names map to corp_event_table columns, the data lines
// are collected as rows. The import then turns each row into a CorpActionRow,
// checks it with CorpEventTable::Validate and inserts it.
//
// The file's shape is checked line by line; a line the handler cannot use
// throws ITableParser::kInvalidHeading out of Init, and the rows collected so
// far go with the handler.
class CorpEventImportHandler : public HDataSource {
 public:
  // Takes ownership of the reader (the import's delimited-line reader with
  // the separator ",").
  explicit CorpEventImportHandler(HLineReader* reader);
  ~CorpEventImportHandler() override;

  // The heading names that a file must hold: "old_symbol", "ca_date",
  // "ca_seq" and "action".
  const std::set<std::string>& GetRequiredNames() const { return m_RequiredNames; }
  // True when the heading read mapped every column of the required names.
  bool HasRequiredColumns() const;

  // Column name -> index of its field in the file's lines, from the heading.
  const std::map<std::string, int>& GetHeaderMap() const { return m_HeaderMap; }
  // The heading's fields as the file wrote them, in its order.
  const HRow& GetHeading() const { return m_Heading; }
  // The data lines, each with at least as many fields as the heading.
  HTable& GetRows() { return m_Rows; }
  const HTable& GetRows() const { return m_Rows; }
  // The field of a data row for a column; empty when the file has no such
  // column or the row is shorter.
  std::string GetField(const HRow& row, const std::string& column) const;

 protected:
  // A line of one field throws kInvalidHeading before the heading and is
  // dropped after it when blank. The first line is the heading: each field
  // must equal a heading name of the alias map when both are lowered, and no
  // two fields may map the same column; an empty heading throws too. A data
  // line is padded with empty fields to the heading's count and kept.
  void OnRow(HRow& row) override;

 private:
  std::set<std::string> m_RequiredNames;
  std::map<std::string, int> m_HeaderMap;
  HRow m_Heading;
  HTable m_Rows;
};
