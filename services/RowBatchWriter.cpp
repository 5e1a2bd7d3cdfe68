/*
 * Collects rows as SQL literals and sends them as multi-row inserts, falling back to single
 * inserts when a statement is refused. Open must succeed before the first Add, since it confirms
 * the schema that Add uses unchecked and loads the NULL rules and integer ranges. Add checks each
 * field, then queues the row, sends it alone or reports it as failed. The caller must end with
 * Flush, because rows still queued are otherwise dropped with the object. A false from Add or
 * Flush means the transaction is gone, not that a row was refused.
 */
#include "services/RowBatchWriter.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "services/CsvDecoding.h"
#include "services/ImportProgress.h"

namespace {

// Shared by all writers, so the count of rows runs on from one table's writer to the next.
std::atomic<long long> g_lostAfterRows{-1};
std::atomic<long long> g_rowsSinceSeam{0};

// The integer types of the server: the word its column type starts with,
// the largest signed value, the size of the smallest, the largest unsigned.
struct IntegerType {
  const char* word;
  const char* max;
  const char* minAbs;
  const char* unsignedMax;
};
const IntegerType kIntegerTypes[] = {
    {"bigint", "9223372036854775807", "9223372036854775808", "18446744073709551615"},
    {"mediumint", "8388607", "8388608", "16777215"},
    {"smallint", "32767", "32768", "65535"},
    {"tinyint", "127", "128", "255"},
    {"int", "2147483647", "2147483648", "4294967295"},
};

bool IsScaled(const DBSchemaNode& column) {
  return column.m_type == eDecimal || column.m_type == eDecimal2 || column.m_type == eAmount;
}

// -1, 0 or 1 as the first run of decimal digits (no sign, no leading zeros)
// is below, equal to or above the second.
int CompareDigits(const std::string& a, const std::string& b) {
  // Without leading zeros the longer run is the larger number: "99" is below "127" by length
  // alone. Comparing text also avoids overflow for limits such as 18446744073709551615.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Zero comes back as an empty string, which callers test for.
std::string WithoutLeadingZeros(const std::string& digits) {
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// A stored integer as the column's kind shows it: millionths with their point.
std::string ShownValue(const std::string& digits, bool negative, bool scaled) {
  std::string text = digits.empty() ? "0" : digits;
  if (scaled) {
    // Pads to seven digits so that one digit stays before the point: "5" becomes "0000005" and
    // then "0.000005".
    if (text.size() <= 6) text = std::string(7 - text.size(), '0') + text;
    text.insert(text.size() - 6, ".");
  }
  return negative && digits != "0" && !digits.empty() ? "-" + text : text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

void RowBatchWriter::SetLostConnectionAfterRows(long long rows) {
  g_rowsSinceSeam = 0;
  g_lostAfterRows = rows;
}

RowBatchWriter::RowBatchWriter(std::string table, const std::string& schemaName, RowFailedCall rowFailed,
                               ImportProgress* progress)
    : m_Table(std::move(table)), m_RowFailed(std::move(rowFailed)), m_Progress(progress) {
  // Without a schema manager the pointer stays null, and Open reports that as false.
  if (DBSchemaMgr* schemas = Database::Instance()->GetSchemaMgr()) m_Schema = schemas->get(schemaName);
}

bool RowBatchWriter::Open() {
  if (!m_Schema) return false;
  DBQueryResult columns;
  if (!Database::Instance()->Select("show columns from " + m_Table, columns, false, false, false)) return false;
  for (const auto& row : columns) {
    // Field, Type, Null, Key, Default, Extra
    if (row.size() < 6) continue;
    // An auto_increment column is left out because NULL there asks the server for the next number
    // and is not refused.
    if (row[2] == "NO" && row[5].find("auto_increment") == std::string::npos) m_NotNull.insert(row[0]);
    std::string type = row[1];
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The word is matched at the start of the type, so "bigint" is not taken for "int" and the
    // order of the table does not matter. A type that matches no word gets no range, and
    // FieldProblem then skips the range check.
    for (const IntegerType& integer : kIntegerTypes) {
      if (type.rfind(integer.word, 0) != 0) continue;
      if (type.find("unsigned") != std::string::npos)
        m_Ranges[row[0]] = {integer.unsignedMax, std::string()};
      else
        m_Ranges[row[0]] = {integer.max, integer.minAbs};
      break;
    }
  }
  return true;
}

void RowBatchWriter::RowFailed(const std::string& key, const std::string& reason) {
  ++m_Failed;
  if (m_RowFailed) m_RowFailed(key, reason);
}

std::string RowBatchWriter::FieldProblem(const std::string& name, const std::string& text,
                                         const std::string& literal) const {
  const DBSchemaNode* column = m_Schema->node(name);
  if (!column) return std::string();
  // Dates are examined before the NULL test below, so a non-empty date text is checked even when
  // its literal came out as NULL.
  if (column->m_type == eDateTime && !text.empty()) {
    const std::string problem = DateTextProblem(text);
    return problem.empty() ? problem : name + " " + problem + ": " + text;
  }
  if (literal.empty() || literal == "NULL") return std::string();
  const bool scaled = IsScaled(*column);
  if (scaled) {
    // The store reads a scaled number without its grouping, currency and
    // percent signs, and anything else that is no number as 0 (or as the
    // number it starts with): such a text is refused rather than changed.
    std::string plain;
    // "$1,234.50" is tested as "1234.50". Only the test uses this stripped text; the literal is
    // left as translated.
    for (char c : text)
      if (c != ',' && c != '$' && c != '%') plain += c;
    plain = Trimmed(plain);
    if (!IsSqlNumber(plain)) return name + " is not a number: " + text;
    if (!std::isfinite(std::strtod(plain.c_str(), nullptr))) return name + " is not a number: " + text;
  }
  const auto range = m_Ranges.find(name);
  if (range == m_Ranges.end()) return std::string();
  const std::string outside = name + " " + text + " lies outside the range of the column (" +
                              (range->second.minAbs.empty() ? "0" : ShownValue(range->second.minAbs, true, scaled)) +
                              " to " + ShownValue(range->second.max, false, scaled) + ")";
  // The range is checked on the literal, not the text, because a scaled column's limits count in
  // millionths like the stored integer.
  const std::string number = Trimmed(literal);
  if (IsSqlInteger(number)) {
    const bool negative = number[0] == '-';
    const std::string digits = WithoutLeadingZeros(number.substr(number[0] == '-' || number[0] == '+' ? 1 : 0));
    // Zero in any spelling, "-0" included, fits every column, unsigned ones too.
    if (digits.empty()) return std::string();
    if (negative) {
      // In a signed tinyint -128 passes, since 128 equals minAbs, and -129 is refused. An empty
      // minAbs marks an unsigned column, where any negative number is refused.
      if (range->second.minAbs.empty() || CompareDigits(digits, range->second.minAbs) > 0) return outside;
    } else if (CompareDigits(digits, range->second.max) > 0) {
      return outside;
    }
    return std::string();
  }
  // A fraction or an exponent, which the server rounds to a whole number.
  char* end = nullptr;
  const long double value = std::strtold(number.c_str(), &end);
  if (!std::isfinite(value) || end == number.c_str()) return name + " is not a number: " + text;
  // Halves round away from zero, so for a tinyint 127.4 becomes 127 and fits, while 127.5 becomes
  // 128 and is refused. On x86-64 a long double holds even the largest unsigned bigint exactly.
  const long double rounded = std::round(value);
  const long double max = std::strtold(range->second.max.c_str(), nullptr);
  const long double min = range->second.minAbs.empty() ? 0.0L : -std::strtold(range->second.minAbs.c_str(), nullptr);
  if (rounded > max || rounded < min) return outside;
  return std::string();
}

void RowBatchWriter::Report() {
  // Counts rows that are settled either way; queued rows are not included.
  if (m_Progress) m_Progress->Rows(m_Written + m_Failed);
}

bool RowBatchWriter::Send(const std::string& sql) {
  const long long limit = g_lostAfterRows;
  // Tested before a statement, not within it: with a limit of 600 and full batches, two batches
  // (1000 rows) are written and the third fails. 2013 is MySQL's client code for a lost
  // connection, so callers take their lost-connection path.
  if (limit >= 0 && g_rowsSinceSeam >= limit) {
    Database::Instance()->SetErrorCode(2013);
    return false;
  }
  return Database::Instance()->Execute(sql);
}

bool RowBatchWriter::Add(const std::string& key, const std::vector<std::pair<std::string, std::string>>& fields) {
  PendingRow row;
  row.key = key;
  bool alone = false;
  for (const auto& [name, text] : fields) {
    const int position = m_Schema->getNodeNum(name);
    // A name the schema does not know is skipped without failing the row.
    const DBSchemaNode* column = m_Schema->node(position);
    if (!column) continue;
    std::string literal = text, ignored, problem;
    if (!m_Schema->translate(column, literal, ignored, false)) {
      if (column->m_type == eText && DBSchemaDef::IsTooLong(*column, text))
        problem = name + " longer than " + std::to_string(column->m_maxChars) + " characters: " + text;
      else if (column->m_type == eInteger || column->m_type == eEnumeration || column->m_type == eFlag)
        problem = name + " is not a number: " + text;
      else
        problem = name + " cannot be written: " + text;
    } else {
      problem = FieldProblem(name, text, literal);
    }
    // The queued rows go first, so failures are reported in the order the rows were added. The
    // refused row still returns true, as the import can go on.
    if (!problem.empty()) {
      // No statement can carry this row as it is.
      if (!Flush()) return false;
      RowFailed(key, problem);
      Report();
      return true;
    }
    // In a multi-row insert a non-strict MySQL server turns such a NULL into the type's implicit
    // default, whereas a single-row insert is refused; sending the row alone keeps the refusal.
    if (literal == "NULL" && m_NotNull.count(name)) alone = true;
    row.literals.emplace_back(static_cast<unsigned>(position), std::move(literal));
  }
  // Flush walks these in step with its sorted column list, so they must be in position order.
  std::sort(row.literals.begin(), row.literals.end());
  if (alone) {
    if (!Flush()) return false;
    return SendAlone(row);
  }
  m_Pending.push_back(std::move(row));
  if (m_Pending.size() >= kBatchRows) return Flush();
  return true;
}

bool RowBatchWriter::SendAlone(const PendingRow& row) {
  std::string columns, values;
  for (const auto& [position, literal] : row.literals) {
    if (!columns.empty()) {
      columns += ", ";
      values += ", ";
    }
    columns += m_Schema->node(static_cast<int>(position))->m_name;
    values += literal;
  }
  const bool ok = Send("insert into " + m_Table + "(" + columns + ") values ( " + values + " )");
  if (ok) {
    ++m_Written;
    ++g_rowsSinceSeam;
  } else {
    // The row is not counted as failed here: the whole transaction is lost, and the caller has to
    // stop.
    if (Database::Instance()->LastErrorEndsTransaction()) return false;
    const DBConnection* connection = Database::m_pConn;
    const std::string reason = connection && !connection->GetErrorText().empty()
                                   ? connection->GetErrorText()
                                   : "the database refused it (error " +
                                         std::to_string(Database::Instance()->GetErrorCode()) + ")";
    RowFailed(row.key, reason);
  }
  Report();
  return true;
}

bool RowBatchWriter::Flush() {
  if (m_Pending.empty()) return true;
  std::vector<PendingRow> batch;
  // The queue is emptied before anything is sent, so no later Flush sends these rows a second
  // time.
  batch.swap(m_Pending);
  if (batch.size() == 1) return SendAlone(batch.front());

  // The columns any row names, in schema order; a row that does not name one
  // gives it its default.
  std::vector<unsigned> used;
  for (const PendingRow& row : batch)
    for (const auto& entry : row.literals) used.push_back(entry.first);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());

  std::string sql = "insert into " + m_Table + "(";
  for (size_t i = 0; i < used.size(); ++i) {
    if (i) sql += ", ";
    sql += m_Schema->node(static_cast<int>(used[i]))->m_name;
  }
  sql += ") values ";
  for (size_t r = 0; r < batch.size(); ++r) {
    sql += r ? ", (" : "(";
    // Each row is merged against the shared column list. With one row naming columns 1 and 3 and
    // another 1 and 2, the list is 1, 2, 3, and the first row gives its value, DEFAULT, its value.
    // This relies on a row naming a column at most once, since the walk takes one entry per
    // column.
    auto literal = batch[r].literals.begin();
    const auto end = batch[r].literals.end();
    for (size_t i = 0; i < used.size(); ++i) {
      if (i) sql += ", ";
      if (literal != end && literal->first == used[i]) {
        sql += literal->second;
        ++literal;
      } else {
        sql += "DEFAULT";
      }
    }
    sql += ")";
  }
  if (Send(sql)) {
    m_Written += static_cast<unsigned>(batch.size());
    g_rowsSinceSeam += static_cast<long long>(batch.size());
    Report();
    return true;
  }
  // After a lost transaction the single inserts must not run, as they would no longer belong to
  // the caller's transaction.
  if (Database::Instance()->LastErrorEndsTransaction()) return false;
  // The server refused the statement as a whole (and stored none of it): the
  // rows go again one by one, so the ones that fail are named.
  for (const PendingRow& row : batch)
    if (!SendAlone(row)) return false;
  return true;
}
