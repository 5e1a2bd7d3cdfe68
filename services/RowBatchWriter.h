#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class DBSchemaDef;
class ImportProgress;

// Writes the rows of one import into one table, inside the transaction that
// the caller holds, several rows per INSERT statement. Each row names only
// its own columns; the others take the table's defaults, as a single-row
// insert of the row would. A statement the server refuses is sent again row
// by row, so that every row that fails is named by its key and every other
// row is stored. A row whose values cannot be written (a text in a number
// column) or that gives NULL to a column that refuses it is sent on its own,
// in its place in the order, so it fails exactly as a single insert fails.
//
// Nothing is stored differently from what the row holds: a row is refused,
// before any statement, when a number does not fit its column as the server
// would keep it (a whole number, or a scaled amount of millionths, beyond
// the column's integer type, or a negative one in an unsigned column), when
// an amount is no number (the store would read it as 0), when a date's year
// lies outside 1..9999 or a date number is too long to read, or when a
// limited text is over its limit; the server would otherwise clamp, wrap or
// zero them.
class RowBatchWriter {
 public:
  // rowFailed is called with the key of every row that was not stored and
  // the reason: the field and what is wrong with it, or the server's message.
  using RowFailedCall = std::function<void(const std::string& key, const std::string& reason)>;
  RowBatchWriter(std::string table, const std::string& schemaName, RowFailedCall rowFailed,
                 ImportProgress* progress = nullptr);
  RowBatchWriter(const RowBatchWriter&) = delete;
  RowBatchWriter& operator=(const RowBatchWriter&) = delete;

  // Reads what the table refuses NULL in and the range of its integer
  // columns; false when the schema is unknown or the table cannot be read.
  bool Open();

  // Adds a row (column name, text) under its key. False when the connection
  // to the database was lost: the import cannot go on and must roll back.
  bool Add(const std::string& key, const std::vector<std::pair<std::string, std::string>>& fields);
  // Sends what is still waiting; false when the connection was lost.
  bool Flush();

  unsigned Written() const { return m_Written; }
  unsigned Failed() const { return m_Failed; }

  // Rows per statement.
  static constexpr size_t kBatchRows = 500;

  // Test seam: once this many rows have been written (by any writer, counted
  // from this call), every further statement fails as if the connection had
  // been lost. A negative count turns it off (the default).
  static void SetLostConnectionAfterRows(long long rows);

 private:
  struct PendingRow {
    std::string key;
    // Schema position -> SQL literal, in schema order.
    std::vector<std::pair<unsigned, std::string>> literals;
  };
  // The range of an integer column, as decimal digits without sign.
  struct IntegerRange {
    std::string max;       // the largest value
    std::string minAbs;    // the size of the smallest (negative) value; empty when unsigned
  };
  bool Send(const std::string& sql);
  bool SendAlone(const PendingRow& row);
  void RowFailed(const std::string& key, const std::string& reason);
  // Why the field cannot be stored as it is; empty when it can. literal is
  // its SQL form (empty when it has none).
  std::string FieldProblem(const std::string& name, const std::string& text, const std::string& literal) const;
  void Report();

  std::string m_Table;
  const DBSchemaDef* m_Schema = nullptr;
  RowFailedCall m_RowFailed;
  ImportProgress* m_Progress;
  std::set<std::string> m_NotNull;
  std::map<std::string, IntegerRange> m_Ranges;
  std::vector<PendingRow> m_Pending;
  unsigned m_Written = 0;
  unsigned m_Failed = 0;
};
