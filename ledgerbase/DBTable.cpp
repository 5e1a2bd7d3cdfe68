/*
 * Writes, reads and dumps the rows of database tables, turning tags, records and rows of text into
 * SQL by way of each table's schema. An insert is built as two matching lists, values and columns;
 * rows whose column lists agree are gathered into multi-row statements, and all inserts end in
 * RunInsert or RunInsertRows. When such a statement is refused, its rows are sent again one at a
 * time, so that a bad row can be told from its neighbours. The two loaders split this work into
 * Prepare, which converts rows without taking a lock, and Store, which sends them under the
 * database's lock and then the table's. Dumping goes the other way and writes rows as escaped
 * element tags. DBTableMgr owns the table objects and finds them by name.
 */
#include "ledgerbase/DBTable.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>

#include "core/HTable.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTagRowEncoder.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
std::string Tabs(int n) { return n > 0 ? std::string(static_cast<size_t>(n), '\t') : std::string(); }
}  // namespace

// Copies the stretches between special characters whole and puts an entity in place of each
// special one: a<b"c becomes a&lt;b&quot;c. It appends to out, so a caller can build a long row in
// one string.
void AppendEscapedTagValue(std::string& out, const std::string& text) {
  std::size_t from = 0;
  for (std::size_t at = text.find_first_of("&<>\"", from); at != std::string::npos;
       at = text.find_first_of("&<>\"", from)) {
    out.append(text, from, at - from);
    switch (text[at]) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Only the double quote gets here. A character added to the search sets above needs its own
      // case, or it would be written as a quote.
      default: out += "&quot;"; break;
    }
    from = at + 1;
  }
  // Appends what follows the last special character, or the whole text when there was none; from
  // may equal the size, which appends nothing.
  out.append(text, from, std::string::npos);
}

std::string EscapeTagValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedTagValue(out, text);
  return out;
}

// A new table has no schema. Until setSchema finds one, the inserts, modify and erase store or
// remove nothing, while clear needs only the name.
DBTableBase::DBTableBase(std::string name) : m_group(0), m_schema(nullptr), m_name(std::move(name)) {}

// A name the schema manager does not know leaves the earlier schema in place and gives no sign of
// it.
void DBTableBase::setSchema(const std::string& schemaName) {
  if (DBSchemaDef* s = Database::Instance()->GetSchemaMgr()->get(schemaName)) m_schema = s;
}

// Every operation takes the database's lock before its own, so a thread inside
// a transaction and a thread holding a table's lock can never wait on each other.
#define TABLE_LOCKS()                                 \
  HLockGuard dbGuard(Database::Instance()->GetLock()); \
  HLockGuard tableGuard(m_lock)
// For the nested loaders, which reach the lock through their table. Both macros declare two guards
// that last to the end of the enclosing block, so they must stand at its start and not as the body
// of an if without braces.
#define TABLE_LOCKS_OF(table)                         \
  HLockGuard dbGuard(Database::Instance()->GetLock()); \
  HLockGuard tableGuard((table).m_lock)

bool DBTableBase::clear() {
  TABLE_LOCKS();
  return Database::Instance()->Execute("delete from " + m_name);
}

// Pastes both lists in as they are, so they must already be SQL and name the same columns in the
// same order: "a, b" with "1, 'x'" gives "(a, b) values ( 1, 'x' )". It takes no lock; the callers
// hold both.
bool DBTableBase::RunInsert(const std::string& values, const std::string& columns, bool replace) {
  std::string sql = (replace ? "replace into " : "insert into ") + m_name + "(" + columns + ")" + " values ( " +
                    values + " )";
  return Database::Instance()->Execute(sql);
}

bool DBTableBase::RunUpdate(const std::string& assignments, const std::string& where) {
  std::string sql = "update " + m_name + " set " + assignments;
  // With an empty where the statement has no condition and changes every row of the table.
  if (!where.empty()) sql += " where " + where;
  return Database::Instance()->Execute(sql);
}

bool DBTableBase::insert(HTag* tag, bool replace) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  // A dump cannot tell NULL from an empty text: an empty value becomes NULL
  // where the column may hold it, and the column's default where it may not,
  // so dumped rows load back as they were.
  std::string values, columns;
  if (!m_schema->translate(tag, values, columns, false, &NotNullColumns())) return false;
  return RunInsert(values, columns, replace);
}

// A statement the server refuses is sent again row by row, up to the row it
// refuses.
bool DBTableBase::InsertBatch(const std::vector<std::string>& valueLists, const std::string& columns, bool replace,
                              const std::function<void(size_t)>& stored) {
  if (valueLists.empty()) return true;
  // A single row skips the multi-row form, since a refusal would only send the same row twice.
  // stored, when given, hears of the whole count at once here and of one row at a time below, so
  // it can ask for the last key while that still belongs to those rows.
  if (valueLists.size() > 1 && RunInsertRows(valueLists, columns, replace)) {
    if (stored) stored(valueLists.size());
    return true;
  }
  for (const std::string& values : valueLists) {
    if (!RunInsert(values, columns, replace)) return false;
    if (stored) stored(1);
  }
  return true;
}

bool DBTableBase::insertAll(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids) {
  return insertAll(rows, replace, ids, ExtraColumn{});
}

bool DBTableBase::insertAll(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids,
                            const ExtraColumn& extra) {
  // An extra column without a name means no extra column, so the short overload can pass an empty
  // one.
  return InsertRows(rows, replace, ids, extra.name.empty() ? std::vector<ExtraColumn>{} : std::vector{extra}, false);
}

bool DBTableBase::insertAll(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids,
                            const std::vector<ExtraColumn>& extras) {
  return InsertRows(rows, replace, ids, extras, false);
}

// Unlike insertAll, this also writes the carried columns, when the table has any, and it reports
// no keys.
bool DBTableBase::loadAll(const std::vector<HTag*>& rows) {
  return InsertRows(rows, false, nullptr, {}, !m_carried.empty());
}

// Adds each carried column to both lists, so the two stay in step. A value that does not qualify
// becomes NULL and does not fail the row.
void DBTableBase::AppendCarried(const HTag& row, std::string& values, std::string& columns) const {
  for (const std::string& column : m_carried) {
    std::string number;
    if (m_carriedText.count(column)) {
      // Letters and digits only go into the statement.
      const std::string text = Trim(row.GetAttribute(column));
      // Text of 1 to 64 letters and digits can hold no quote or backslash, so plain quotes around
      // it are enough: AB12 is written as 'AB12', while A-1 becomes NULL. The cast to unsigned
      // char is needed because isalnum is undefined for negative values.
      const bool plain = !text.empty() && text.size() <= 64 &&
                         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
      number = plain ? "'" + text + "'" : "NULL";
    } else if (!SqlWholeNumber(row.GetAttribute(column), number)) {
      number = "NULL";
    }
    // Each list is tested on its own, because a row without any schema value arrives with both
    // empty and must not start with a comma.
    if (!columns.empty()) columns += ", ";
    columns += column;
    if (!values.empty()) values += ", ";
    values += number;
  }
}

bool DBTableBase::InsertRows(const std::vector<HTag*>& rows, bool replace, std::vector<std::uint64_t>* ids,
                             const std::vector<ExtraColumn>& extras, bool carry) {
  TABLE_LOCKS();
  // Each extra column needs one literal for each row, already in SQL form. A mismatch ends the
  // call before anything is sent.
  for (const ExtraColumn& extra : extras)
    if (extra.name.empty() || extra.literals.size() != rows.size()) return false;
  if (!m_schema) return false;
  constexpr size_t kRowsPerStatement = 500;
  constexpr size_t kBytesPerStatement = 256 * 1024;
  Database* db = Database::Instance();
  const std::set<std::string>& notNull = NotNullColumns();
  std::string pendingColumns;
  std::vector<std::string> pending;
  size_t pendingBytes = 0;
  // The keys of the rows a statement stored: the first is the one the server
  // reports, the others follow it at the session's key step.
  std::uint64_t step = 1;
  // The step is read before the first insert, so a failure here leaves the table unchanged.
  if (ids) {
    ids->clear();
    DBQueryResult increment;
    if (!db->Select("select @@session.auto_increment_increment", increment, false, false, false) ||
        increment.size() != 1 || increment[0].empty())
      return false;
    step = std::max<std::uint64_t>(1, std::strtoull(increment[0][0].c_str(), nullptr, 10));
  }
  // Runs right after a successful statement, while the server's last key is still that of its
  // first row. With first 101, step 2 and three rows, the keys are 101, 103 and 105.
  auto keep = [&](size_t count) {
    if (!ids) return;
    unsigned long first = 0;
    db->GetLastID(first);
    for (size_t i = 0; i < count; ++i) ids->push_back(static_cast<std::uint64_t>(first) + i * step);
  };
  // Sends the gathered rows and empties the batch even when sending fails. On an empty batch it
  // does nothing and succeeds, which covers the very first change of column list.
  auto flush = [&]() {
    const bool ok = InsertBatch(pending, pendingColumns, replace, keep);
    pending.clear();
    pendingBytes = 0;
    return ok;
  };
  DBTagRowEncoder encoder(*m_schema, &notNull);
  // Rows of a table are mostly alike: each row's text gets the room the row
  // before took, and the column list is made in the same text each time.
  std::string columns;
  size_t lastSize = 0;
  for (size_t at = 0; at < rows.size(); ++at) {
    std::string values;
    values.reserve(lastSize);
    columns.clear();
    // A row that cannot be encoded ends the load, but the rows before it are still sent, so false
    // does not mean that nothing was stored. A null row is not skipped: it brings only the extra
    // columns.
    if (rows[at] && !encoder.Encode(*rows[at], values, columns)) {
      flush();
      return false;
    }
    if (carry && rows[at]) AppendCarried(*rows[at], values, columns);
    // Extra columns come last and in the same order for each row; a varying order would make the
    // column lists differ and break up the batches.
    for (const ExtraColumn& extra : extras) {
      if (!columns.empty()) columns += ", ";
      columns += extra.name;
      if (!values.empty()) values += ", ";
      values += extra.literals[at];
    }
    // Must be read before values is moved into the batch below.
    lastSize = values.size();
    // One statement has one column list, so a row with another list first sends the gathered rows.
    // The lists are compared as text: the same columns in another order also start a new
    // statement.
    if (columns != pendingColumns) {
      if (!flush()) return false;
      pendingColumns = columns;
    }
    pendingBytes += values.size();
    pending.push_back(std::move(values));
    // The row is added before the sizes are tested, so a statement may exceed 256 KiB by part of
    // its last row. By count alone, 1200 like rows go out as 500, 500 and 200.
    if ((pending.size() >= kRowsPerStatement || pendingBytes >= kBytesPerStatement) && !flush()) return false;
  }
  return flush();
}

bool DBTableBase::insertAll(const std::vector<HTag*>& rows, std::vector<std::uint64_t>& ids,
                            const RowRefused& refused) {
  TABLE_LOCKS();
  // ids has one place for each row, unlike the other overloads, which list only stored rows. A row
  // that was refused keeps 0 there.
  ids.assign(rows.size(), 0);
  if (!m_schema) {
    // Without a schema each row is reported as refused, and the result is still true: false is
    // kept for a failure that ends the whole run.
    for (size_t i = 0; i < rows.size(); ++i)
      if (refused) refused(i, "a value does not fit its column");
    return true;
  }
  constexpr size_t kRowsPerStatement = 500;
  constexpr size_t kBytesPerStatement = 256 * 1024;
  Database* db = Database::Instance();
  const std::set<std::string>& notNull = NotNullColumns();
  const std::set<std::string>& refusesNull = NullRefusingColumns();
  DBQueryResult increment;
  if (!db->Select("select @@session.auto_increment_increment", increment, false, false, false) ||
      increment.size() != 1 || increment[0].empty())
    return false;
  const std::uint64_t step = std::max<std::uint64_t>(1, std::strtoull(increment[0][0].c_str(), nullptr, 10));
  // Set when an error ended the transaction. From then on no row is sent and the result is false;
  // keys already put in ids stay there, so they must not be used after a false result.
  bool lost = false;
  std::string pendingColumns;
  std::vector<std::string> pending;
  std::vector<size_t> pendingRows;
  size_t pendingBytes = 0;
  // One row on its own statement, as a single insert would store or refuse it.
  auto insertAlone = [&](size_t row, const std::string& values, const std::string& columns) {
    if (lost) return;
    // Clears the earlier code, so that a code found after a failed insert belongs to this row.
    db->SetErrorCode(0);
    if (RunInsert(values, columns, false)) {
      unsigned long id = 0;
      if (db->GetLastID(id) && id != 0) {
        ids[row] = id;
      } else if (refused) {
        refused(row, "the database gave the row no id");
      }
      return;
    }
    // Such an error is not about this row alone, so it stops the run and is not passed to refused.
    if (db->LastErrorEndsTransaction()) {
      lost = true;
    } else if (refused) {
      refused(row, db->GetErrorCode() == 0 ? std::string("a value does not fit its column") : db->LastErrorText());
    }
  };
  // A statement the server refuses is sent again row by row, so that exactly
  // the rows it refuses on their own are left out.
  auto flush = [&]() {
    if (!lost && !pending.empty()) {
      db->SetErrorCode(0);
      if (pending.size() > 1 && RunInsertRows(pending, pendingColumns, false)) {
        unsigned long first = 0;
        db->GetLastID(first);
        // pendingRows maps places in the statement back to places in rows: with pendingRows 4, 6,
        // 7, first 20 and step 1, ids[6] becomes 21.
        for (size_t i = 0; i < pendingRows.size(); ++i)
          ids[pendingRows[i]] = static_cast<std::uint64_t>(first) + i * step;
      } else {
        // Without this test the rows would be sent again one by one after the transaction they
        // belonged to had ended.
        if (pending.size() > 1 && db->LastErrorEndsTransaction()) lost = true;
        for (size_t i = 0; i < pending.size(); ++i) insertAlone(pendingRows[i], pending[i], pendingColumns);
      }
    }
    pending.clear();
    pendingRows.clear();
    pendingBytes = 0;
  };
  DBTagRowEncoder encoder(*m_schema, &notNull);
  for (size_t index = 0; index < rows.size() && !lost; ++index) {
    std::string values, columns;
    if (rows[index] && !encoder.Encode(*rows[index], values, columns)) {
      // The rows before it are settled first, so the refused rows are named
      // in their order.
      flush();
      if (refused && !lost) refused(index, "a value does not fit its column");
      continue;
    }
    if (columns != pendingColumns) {
      // The old column list is still in pendingColumns while this runs, so the flush must come
      // before the assignment.
      flush();
      pendingColumns = columns;
    }
    // A row that gives NULL to a column refusing it goes alone, so that it
    // alone is refused whatever rules the session runs under.
    bool alone = false;
    if (!refusesNull.empty()) {
      for (const auto& [name, value] : rows[index]->GetAttributes())
        if (refusesNull.count(name) && (value == "NULL" || value == "null")) alone = true;
    }
    if (alone) {
      flush();
      insertAlone(index, values, columns);
      continue;
    }
    pendingBytes += values.size();
    pending.push_back(std::move(values));
    pendingRows.push_back(index);
    if (pending.size() >= kRowsPerStatement || pendingBytes >= kBytesPerStatement) flush();
  }
  flush();
  return !lost;
}

// Asks the server once and then answers from the stored set. If the query fails, the flag stays
// unset and the next call asks again. It takes no lock, so callers must hold both.
const std::set<std::string>& DBTableBase::NotNullColumns() {
  if (m_notNullKnown) return m_notNull;
  Database* db = Database::Instance();
  int id = -1;
  if (!db->Query(id, "show columns from " + m_name, true, true, true)) return m_notNull;
  DBQueryResult result;
  db->GetQueryResult(id, result);
  db->DeleteQuery(id);
  for (const HRow& row : result)
    if (row.size() > 2 && row[2] == "NO") m_notNull.insert(row[0]);
  m_notNullKnown = true;
  return m_notNull;
}

// Takes the same path as the tag insert, but hands translate no set of NOT NULL columns.
bool DBTableBase::insert(const DBData& record, bool replace) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  std::string values, columns;
  if (!m_schema->translate(record, values, columns, false)) return false;
  return RunInsert(values, columns, replace);
}

bool DBTableBase::modify(HTag* tag, const std::string& where) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  std::string values, columns;
  // With true as the last argument the schema puts assignments into values, the form RunUpdate
  // places after "set"; columns is not used afterwards.
  if (!m_schema->translate(tag, values, columns, true)) return false;
  return RunUpdate(values, where);
}

bool DBTableBase::modify(const DBData& record, const std::string& where) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  std::string values, columns;
  if (!m_schema->translate(record, values, columns, true)) return false;
  return RunUpdate(values, where);
}

bool DBTableBase::erase(const DBData& record) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  // Every field of the record must match (callers give the key column alone).
  std::string conditions;
  for (auto it = record.begin(); it != record.end(); ++it) {
    const DBSchemaNode* column = m_schema->node(it->first);
    if (!column) continue;
    std::string value = it->second;
    // value goes in as the record's text and comes back as a complete condition, ready to be
    // joined with "and".
    if (!m_schema->condition(column, value)) return false;
    if (!conditions.empty()) conditions += " and ";
    conditions += value;
  }
  std::string sql = "delete from " + m_name;
  if (!conditions.empty()) sql += " where " + conditions;
  return Database::Instance()->Execute(sql);
}

// Differs from NotNullColumns in leaving out auto_increment columns: there NULL is a request for
// the next key and is not refused. The answer is kept after the first successful query.
const std::set<std::string>& DBTableBase::NullRefusingColumns() {
  if (m_refusesNullKnown) return m_refusesNull;
  DBQueryResult result;
  if (!Database::Instance()->Select("show columns from " + m_name, result, false, false, false)) return m_refusesNull;
  // Field, Type, Null, Key, Default, Extra
  for (const HRow& row : result)
    if (row.size() > 5 && row[2] == "NO" && row[5].find("auto_increment") == std::string::npos)
      m_refusesNull.insert(row[0]);
  m_refusesNullKnown = true;
  return m_refusesNull;
}

bool DBTableBase::RunInsertRows(const std::vector<std::string>& valueLists, const std::string& columns,
                                bool replace) {
  std::string sql = (replace ? "replace into " : "insert into ") + m_name + "(" + columns + ") values ";
  size_t length = sql.size();
  // Six characters for each row cover "( ", " )" and the ", " between rows, so the text is
  // allocated once.
  for (const std::string& values : valueLists) length += values.size() + 6;
  sql.reserve(length);
  for (size_t i = 0; i < valueLists.size(); ++i) {
    if (i) sql += ", ";
    sql += "( ";
    sql += valueLists[i];
    sql += " )";
  }
  return Database::Instance()->Execute(sql);
}

// False may mean only that some rows were refused; the others are stored all the same.
bool DBTableBase::load(HTable& rows, bool replace) {
  bool refusedAny = false;
  const bool kept = load(rows, replace, [&refusedAny](size_t, const std::string&) { refusedAny = true; });
  return kept && !refusedAny;
}

// Returns false when there is no schema or the transaction is lost. Refused rows go to the
// callback and leave the result true.
bool DBTableBase::load(HTable& rows, bool replace, const RowRefused& refused) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  // In parts, so that the value lists of a few statements are held at once.
  constexpr size_t kRowsPerPart = 1000;
  Loader loader(*this);
  for (size_t first = 0; first < rows.size(); first += kRowsPerPart) {
    const size_t end = std::min(rows.size(), first + kRowsPerPart);
    // Store takes the same two locks again on this thread, so they must allow a thread to enter
    // twice. It numbers rows within the part, hence the added first: row 5 of the part starting at
    // 1000 is reported as 1005.
    const bool kept = loader.Store(loader.Prepare(rows.m_Rows, first, end), replace,
                                   [&](size_t row, const std::string& reason) {
                                     if (refused) refused(first + row, reason);
                                   });
    if (!kept) return false;
  }
  return true;
}

// Works out once what depends only on the columns. It takes no lock although NullRefusingColumns
// may fill the table's shared set; load creates the loader with both locks held.
DBTableBase::Loader::Loader(DBTableBase& table) : m_table(table) {
  const DBSchemaDef* schema = table.m_schema;
  const size_t columnCount = schema ? schema->getNumOfNodes() : 0;
  const std::set<std::string>& refusesNull = table.NullRefusingColumns();
  m_columnRefusesNull.assign(columnCount, 0);
  m_columnLists.assign(columnCount + 1, std::string());
  for (size_t i = 0; i < columnCount; ++i) {
    const DBSchemaNode* column = schema->node(static_cast<int>(i));
    if (!column) continue;
    m_columnRefusesNull[i] = refusesNull.count(column->m_name) ? 1 : 0;
  }
  // A row's fields are matched to columns by position, and a short row fills only the first ones.
  // For columns a, b, c the lists are "a", "a, b" and "a, b, c" at widths 1 to 3; entry 0 stays
  // empty.
  for (size_t width = 1; width <= columnCount; ++width) {
    std::string& columns = m_columnLists[width];
    for (size_t i = 0; i < width; ++i) {
      const DBSchemaNode* column = schema->node(static_cast<int>(i));
      if (i) columns += ", ";
      if (column) columns += column->m_name;
    }
  }
}

// Converts rows first up to but not including end, and leaves one entry for each, including those
// that fail, so places in the part match places in the range. It changes no member and sends
// nothing.
DBTableBase::Loader::Part DBTableBase::Loader::Prepare(const std::vector<std::vector<std::string>>& rows,
                                                         size_t first, size_t end) const {
  // What stays the same from row to row is worked out once: each column's
  // last value with its literal (a file's rows repeat many values, such as
  // dates and fees, in a column).
  const DBSchemaDef* schema = m_table.m_schema;
  const size_t columnCount = m_columnRefusesNull.size();
  Part part;
  // A range that is empty or runs past the rows gives an empty part, for which Store sends nothing
  // and returns true.
  if (!schema || first >= end || end > rows.size()) return part;
  part.resize(end - first);
  std::vector<std::string> lastValue(columnCount), lastLiteral(columnCount);
  std::vector<char> lastKnown(columnCount, 0);
  size_t valuesRoom = 0;
  std::string columnName;
  for (size_t index = first; index < end; ++index) {
    const std::vector<std::string>& row = rows[index];
    Row& out = part[index - first];
    out.width = row.size();
    if (row.size() > columnCount) {
      out.problem = "the row has more fields than " + m_table.m_name + " has columns";
      continue;
    }
    std::string& values = out.values;
    values.reserve(valuesRoom);
    bool translated = true;
    for (size_t i = 0; i < row.size() && translated; ++i) {
      const DBSchemaNode* column = schema->node(static_cast<int>(i));
      if (i) values += ", ";
      // Only the value just before is remembered: A, A, B, A is converted three times.
      if (column && lastKnown[i] && lastValue[i] == row[i]) {
        values += lastLiteral[i];
        // The reused literal skips the test further down, so the mark must be set here too;
        // otherwise only the first of several such rows would be sent alone.
        if (m_columnRefusesNull[i] && lastLiteral[i] == "NULL") out.alone = true;
        continue;
      }
      // translate replaces the text with its SQL literal, so it works on a copy; row[i] is still
      // needed for the message and for the comparison with the next row.
      std::string literal = row[i];
      columnName.clear();
      translated = column && schema->translate(column, literal, columnName, false);
      if (!translated) {
        if (column && DBSchemaDef::IsTooLong(*column, row[i]))
          out.problem = column->m_name + " is longer than " + std::to_string(column->m_maxChars) +
                        " characters: " + row[i];
        else
          out.problem = (column ? column->m_name : "a field") + " cannot be written: " + row[i];
        break;
      }
      if (literal == "NULL" && m_columnRefusesNull[i]) out.alone = true;
      values += literal;
      // Stored only after a successful conversion, so a value that fails is tried again in each
      // row and each such row gets its own message.
      lastValue[i] = row[i];
      lastLiteral[i] = std::move(literal);
      lastKnown[i] = 1;
    }
    valuesRoom = std::max(valuesRoom, values.size());
    if (!translated) {
      // Frees the half-built list at once, since the part keeps an entry for this row until it is
      // stored.
      std::string().swap(values);
      continue;
    }
    out.written = true;
  }
  return part;
}

// Uses up the part: the value lists are moved out as they are gathered. False means the
// transaction ended and the remaining rows were not sent.
bool DBTableBase::Loader::Store(Part&& part, bool replace, const RowRefused& refused) {
  DBTableBase& table = m_table;
  HLockGuard dbGuard(Database::Instance()->GetLock());
  HLockGuard tableGuard(table.m_lock);
  // Consecutive rows go in multi-row statements. A statement the server
  // refuses is sent again row by row, so that exactly the rows it refuses on
  // their own fail and every other row is stored. A row that gives NULL to a
  // column refusing it is sent on its own, in its place, so that it alone is
  // refused whatever rules the session runs under.
  constexpr size_t kRowsPerStatement = 500;
  constexpr size_t kBytesPerStatement = 256 * 1024;
  Database* db = Database::Instance();
  bool lost = false;
  // Points into m_columnLists, which Store does not change, so the pointer stays valid for the
  // whole call.
  const std::string* pendingColumns = nullptr;
  std::vector<std::string> pending;
  std::vector<size_t> pendingRows;
  size_t pendingBytes = 0;
  auto insertAlone = [&](size_t row, const std::string& values, const std::string& columns) {
    if (lost || table.RunInsert(values, columns, replace)) return;
    if (db->LastErrorEndsTransaction()) lost = true;
    else if (refused) refused(row, db->LastErrorText());
  };
  auto flush = [&]() {
    if (!lost && !pending.empty()) {
      if (pending.size() == 1 || !table.RunInsertRows(pending, *pendingColumns, replace)) {
        // A lone row is left to insertAlone, which sends it and judges the error itself. For a
        // larger batch the test comes first, because a lost transaction must keep its rows from
        // being sent again.
        if (pending.size() > 1 && db->LastErrorEndsTransaction()) lost = true;
        for (size_t i = 0; i < pending.size(); ++i) insertAlone(pendingRows[i], pending[i], *pendingColumns);
      }
    }
    pending.clear();
    pendingRows.clear();
    pendingBytes = 0;
  };
  for (size_t index = 0; index < part.size() && !lost; ++index) {
    Row& row = part[index];
    // Reported at once, without sending the gathered rows first, so the callback may get row 5
    // before a refusal of row 2 that is still waiting.
    if (!row.written) {
      if (refused) refused(index, row.problem);
      continue;
    }
    const std::string& columns = m_columnLists[row.width];
    if (!pendingColumns || columns != *pendingColumns) {
      flush();
      pendingColumns = &columns;
    }
    if (row.alone) {
      // Earlier rows go first to keep the order of the input. That matters with replace, where the
      // later of two rows with the same key must win.
      flush();
      insertAlone(index, row.values, columns);
      continue;
    }
    pendingBytes += row.values.size();
    pending.push_back(std::move(row.values));
    pendingRows.push_back(index);
    if (pending.size() >= kRowsPerStatement || pendingBytes >= kBytesPerStatement) flush();
  }
  flush();
  return !lost;
}

// Writes rows that were already read, and needs the schema to name their values. A value's
// position decides its name: first the schema's columns, then the carried ones.
bool DBTableBase::dump(std::ostream& out, DBQueryResult& result, int indent) {
  TABLE_LOCKS();
  if (!m_schema) return false;
  out << Tabs(indent) << "<table name=\"" << m_name << "\" schema=\"" << m_schema->name() << "\" clear=\"no\">"
      << std::endl;
  for (const HRow& row : result) {
    HRow escaped;
    // Escaping comes before the names and quotes are added, since it would otherwise change the
    // quotes of the tag itself.
    for (const auto& v : row) escaped.push_back(EscapeTagValue(v));
    std::string text;
    m_schema->translateRow(escaped, text);
    // Values after the schema's columns are the carried columns', in order.
    for (size_t i = m_schema->getNumOfNodes(); i < escaped.size() && i - m_schema->getNumOfNodes() < m_carried.size();
         ++i)
      text += ' ' + m_carried[i - m_schema->getNumOfNodes()] + "=\"" + escaped[i] + "\"";
    out << Tabs(indent + 1) << "<element " << text << "></element>" << std::endl;
  }
  out << Tabs(indent) << "</table>" << std::endl;
  return true;
}

bool DBTableBase::dump(std::ostream& out, int indent, std::string clear) {
  return dump(out, indent, std::move(clear), kDumpRowsPerSelect);
}

namespace {
// The column of the table's primary key when that key is one whole-number
// column (by which the rows can be read a stretch at a time); empty when it
// is of another kind or cannot be read.
std::string WholeNumberKey(const std::string& table, const DBSchemaDef* schema) {
  if (!schema) return {};
  DBQueryResult rows;
  if (!Database::Instance()->Select("show index from " + table + " where Key_name = 'PRIMARY'", rows, false, false,
                                    false))
    return {};
  const std::vector<std::string>& fields = rows.getFields();
  const auto column = std::find(fields.begin(), fields.end(), "Column_name");
  // The server lists one line for each column of the key, so two lines mean a key of several
  // columns and none means there is no primary key. In both cases the table is read whole.
  if (rows.size() != 1 || column == fields.end()) return {};
  const size_t at = static_cast<size_t>(column - fields.begin());
  if (at >= rows[0].size()) return {};
  const DBSchemaNode* node = schema->node(rows[0][at]);
  return node && node->m_type == eInteger ? node->m_name : std::string();
}
}  // namespace

// Takes the column names from the server, so it also works without a schema and then writes an
// empty schema name. False can come after part of the table was written, so the output is complete
// only when the result is true.
bool DBTableBase::dump(std::ostream& out, int indent, std::string clear, std::size_t rowsPerSelect) {
  TABLE_LOCKS();
  Database* db = Database::Instance();
  // The column names, in the table's order.
  DBQueryResult head;
  if (!db->Select("select * from " + m_name + " limit 0", head, false, false, false)) return false;
  const std::vector<std::string> fields = head.getFields();
  // A table keyed by one whole number is read in stretches of rows in key
  // order (the order in which the server keeps them, and so the order of a
  // select of the whole table), each stretch converted on several threads
  // and written before the next is read. Other tables are read whole.
  std::string key = rowsPerSelect > 0 ? WholeNumberKey(m_name, m_schema) : std::string();
  const auto keyAt = std::find(fields.begin(), fields.end(), key);
  // An empty key matches no column name and ends here as well. keyColumn is then past the last
  // field and is not used.
  if (keyAt == fields.end()) key.clear();
  const size_t keyColumn = static_cast<size_t>(keyAt - fields.begin());

  out << Tabs(indent) << "<table name=\"" << m_name << "\" schema=\"" << (m_schema ? m_schema->name() : "")
      << "\" clear=\"" << clear << "\">" << std::endl;
  const std::string rowStart = Tabs(indent + 1) + "<element ";
  std::vector<std::string> names;
  for (const std::string& field : fields) names.push_back(field + "=\"");
  // Runs of rows converted side by side; more runs than threads keeps every
  // thread busy to the end of a stretch.
  constexpr size_t kRuns = 16;
  std::string last;  // the key of the last row written
  for (bool more = true, first = true; more; first = false) {
    std::string sql = "select * from " + m_name;
    if (!key.empty()) {
      if (!first) {
        // The key goes into the next statement as bare text, so it must read as a whole number.
        if (!IsSqlInteger(last)) return false;
        sql += " where " + key + " > " + last;
      }
      // Each stretch continues after the last key and does not count rows to skip. With 1000 rows
      // per select, 2500 rows take three selects; exactly 2000 also take three, the last one
      // empty.
      sql += " order by " + key + " limit " + std::to_string(rowsPerSelect);
    }
    std::vector<std::string> texts(kRuns), lastKeys(kRuns);
    std::vector<size_t> counts(kRuns, 0);
    // Each run writes only to its own text, count and last key, so the runs share no data that
    // changes.
    const bool read = db->SelectEachInParts(
        sql, kRuns,
        [&](size_t run, const HRow& row) {
          std::string& text = texts[run];
          text += rowStart;
          for (size_t i = 0; i < names.size() && i < row.size(); ++i) {
            text += names[i];
            AppendEscapedTagValue(text, row[i]);
            text += "\" ";
          }
          text += "></element>\n";
          if (!key.empty() && keyColumn < row.size()) lastKeys[run] = row[keyColumn];
          ++counts[run];
        },
        false, false, false);
    if (!read) return false;
    size_t rows = 0;
    // Joining the runs by number restores the order of the select. The last run that held rows
    // supplies the key from which the next stretch goes on; empty runs must not overwrite it.
    for (size_t run = 0; run < kRuns; ++run) {
      out << texts[run];
      std::string().swap(texts[run]);
      rows += counts[run];
      if (counts[run] > 0) last = lastKeys[run];
    }
    more = !key.empty() && rows == rowsPerSelect;
  }
  out << Tabs(indent) << "</table>" << std::endl;
  // Write errors are looked at only here, after the whole table.
  return !out.fail();
}

DBTableBase::DumpLoader::DumpLoader(DBTableBase& table) : m_table(table) {
  TABLE_LOCKS_OF(table);
  // The loader keeps its own copy of the set, so Prepare can read it without the table's lock.
  m_notNull = table.NotNullColumns();
}

// Stops at the first row that is null or cannot be translated and marks the part incomplete; the
// rows before it stay in the part.
DBTableBase::DumpLoader::Part DBTableBase::DumpLoader::Prepare(const std::vector<HTag*>& rows) const {
  Part part;
  if (!m_table.m_schema) {
    part.complete = false;
    return part;
  }
  part.values.reserve(rows.size());
  part.columns.reserve(rows.size());
  for (HTag* row : rows) {
    std::string values, columns;
    if (!row || !m_table.m_schema->translate(row, values, columns, false, &m_notNull)) {
      part.complete = false;
      break;
    }
    // Carried columns are added in the table's order for each row, so like rows keep equal column
    // lists and can share a statement.
    m_table.AppendCarried(*row, values, columns);
    part.values.push_back(std::move(values));
    part.columns.push_back(std::move(columns));
  }
  return part;
}

// Stores the rows up to a refusal. An incomplete part still has its good rows stored, but the
// result is false.
bool DBTableBase::DumpLoader::Store(Part&& part, bool replace) {
  DBTableBase& table = m_table;
  TABLE_LOCKS_OF(table);
  constexpr size_t kRowsPerStatement = 500;
  constexpr size_t kBytesPerStatement = 256 * 1024;
  std::vector<std::string> pending;
  const std::string* pendingColumns = nullptr;
  size_t pendingBytes = 0;
  auto flush = [&]() {
    const bool ok = pendingColumns ? table.InsertBatch(pending, *pendingColumns, replace, {}) : true;
    pending.clear();
    pendingBytes = 0;
    return ok;
  };
  for (size_t i = 0; i < part.values.size(); ++i) {
    // The pointer refers to the part's own column lists, which are not moved, unlike the values;
    // it stays valid until the call ends.
    if (!pendingColumns || part.columns[i] != *pendingColumns) {
      if (!flush()) return false;
      pendingColumns = &part.columns[i];
    }
    pendingBytes += part.values[i].size();
    pending.push_back(std::move(part.values[i]));
    if ((pending.size() >= kRowsPerStatement || pendingBytes >= kBytesPerStatement) && !flush()) return false;
  }
  return flush() && part.complete;
}

DBTableMgr::~DBTableMgr() {
  for (auto& [name, table] : m_tables) delete table;
}

// Takes ownership of the table in every case. Without replace, a second table of the same name is
// deleted at once, so the caller must not use its pointer after this call. With replace, the
// earlier table is deleted, and pointers to it from get become invalid.
void DBTableMgr::add(DBTableBase* table, bool replace) {
  if (!table) return;
  auto it = m_tables.find(table->getName());
  if (it != m_tables.end()) {
    if (!replace) {
      // Adding the same object again must not delete it, hence the comparison here and below.
      if (it->second != table) delete table;
      return;
    }
    if (it->second != table) delete it->second;
    m_tables.erase(it);
  }
  m_tables[table->getName()] = table;
}

// Returns null for an unknown name. The manager keeps ownership, so the caller must not delete the
// table.
DBTableBase* DBTableMgr::get(const std::string& name) const {
  auto it = m_tables.find(name);
  return it == m_tables.end() ? nullptr : it->second;
}
