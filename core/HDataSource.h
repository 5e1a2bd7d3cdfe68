#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HTable.h"

// A reader of a delimited text file with a heading line, as the file imports
// drive it: it parses a text source and collects the data lines.
//
// A file whose shape it cannot use is reported by throwing an ErrorCode out of
// Init (and Load); nothing else is thrown. The import that runs the source
// catches the code and reports the file as invalid.
class ITableParser {
 public:
  enum ErrorCode {
    // A one-field line before the heading, or a heading the source cannot use.
    kInvalidHeading = 1,
    // A data line with fewer fields than the source requires.
    kTooFewFields = 2,
  };

  virtual ~ITableParser() = default;

  // Reads the whole source, handing every line to the source's row handling;
  // rows that the handling keeps go to the destination (which may be null).
  // True when the source was read; an ErrorCode thrown by the row handling
  // ends the reading and passes out to the caller.
  virtual bool Init(HTextSource& source, HTable* destination) = 0;
  // The second counter: 0 after Init, changed by no row handling of the base.
  virtual int GetCount2() const = 0;
  // The number of lines handled so far, the heading line included.
  virtual int GetRowCount() const = 0;
};

// The base of the data sources: it owns the line reader that cuts the text
// into fields and receives each line from it (as the reader's row sink).
//
// The default row handling maps a heading onto the columns of a database
// schema through the captions and moves each data field to its column's
// position in the schema. A source with its own file layout overrides OnRow.
class HDataSource : public ITableParser, public HRowSink {
 public:
  // Takes ownership of the reader (which may be null: such a source reads
  // nothing).
  explicit HDataSource(HLineReader* reader);
  ~HDataSource() override;
  HDataSource(const HDataSource&) = delete;
  HDataSource& operator=(const HDataSource&) = delete;

  // Sets both counters to 0, keeps the destination and lets the reader hand
  // every line of the source to OnRow. Always true when the reader exists;
  // an ErrorCode thrown by OnRow passes out.
  bool Init(HTextSource& source, HTable* destination) override;
  // Init without a destination table.
  bool Load(HTextSource& source);
  int GetCount2() const override { return m_Count2; }
  int GetRowCount() const override { return m_RowCount; }

  // The reader's call for each line (whose fields are not all empty).
  void AddRow(HRow&& row) final;

  HLineReader* GetReader() const { return m_Reader.get(); }
  // Heading caption -> column name.
  const std::map<std::string, std::string>& GetCaptions() const { return m_Captions; }
  const std::set<std::string>& GetRequiredColumns() const { return m_RequiredColumns; }
  // The schema position of each file column found by the default heading.
  const std::vector<int>& GetFileColumns() const { return m_FileColumns; }
  // Every column of the schema -> its position in the schema, from 0.
  const std::map<std::string, int>& GetSchemaColumns() const { return m_SchemaColumns; }
  const std::string& GetSchemaName() const { return m_SchemaName; }
  HTable* GetDestination() const { return m_Destination; }

 protected:
  // One line of the file; the source may move the fields away. The default
  // handling: a line of exactly one field before the heading throws
  // kInvalidHeading, and after it a field that is blank is a dropped line.
  // The first line is the heading: every field must begin, ignoring case,
  // with a caption whose column is in the schema, else kInvalidHeading is
  // thrown; a data line with fewer fields than there are required columns
  // throws kTooFewFields; any other data line becomes a row with one field
  // per schema column (each file field at its column's position, the other
  // positions empty) appended to the destination. Each handled line counts.
  virtual void OnRow(HRow& row);

  // True when the row is a line of exactly one field that the common rule
  // drops (blank, after the heading); throws kInvalidHeading for such a line
  // before the heading.
  bool IsDroppedSingleField(const HRow& row) const;

  // Sets the schema name and fills the schema columns from the database's
  // schema registry (left empty when the registry does not know the name).
  void SetSchema(const std::string& schemaName);

  std::unique_ptr<HLineReader> m_Reader;
  std::map<std::string, std::string> m_Captions;
  std::set<std::string> m_RequiredColumns;
  std::vector<int> m_FileColumns;
  std::map<std::string, int> m_SchemaColumns;
  HTable* m_Destination = nullptr;
  std::string m_SchemaName;
  int m_RowCount = 0;
  int m_Count2 = 0;
};
