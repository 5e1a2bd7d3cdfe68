#include "services/RowBatchWriter.h"

#include <algorithm>
#include <atomic>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "services/ImportProgress.h"

namespace {

std::atomic<long long> g_lostAfterRows{-1};
std::atomic<long long> g_rowsSinceSeam{0};

// Errors after which the connection, or the transaction on it, is gone.
bool MeansConnectionLost(int error) {
  switch (error) {
    case 1053:  // the server is shutting down
    case 1205:  // lock wait timeout
    case 1213:  // deadlock: the server rolled the transaction back
    case 1927:  // connection killed
    case 2006:  // server has gone away
    case 2013:  // lost connection during a statement
      return true;
    default:
      return false;
  }
}

}  // namespace

void RowBatchWriter::SetLostConnectionAfterRows(long long rows) {
  g_rowsSinceSeam = 0;
  g_lostAfterRows = rows;
}

RowBatchWriter::RowBatchWriter(std::string table, const std::string& schemaName,
                               std::function<void(const std::string&)> rowFailed, ImportProgress* progress)
    : m_Table(std::move(table)), m_RowFailed(std::move(rowFailed)), m_Progress(progress) {
  if (DBSchemaMgr* schemas = Database::Instance()->GetSchemaMgr()) m_Schema = schemas->get(schemaName);
}

bool RowBatchWriter::Open() {
  if (!m_Schema) return false;
  DBQueryResult columns;
  if (!Database::Instance()->Select("show columns from " + m_Table, columns, false, false, false)) return false;
  for (const auto& row : columns) {
    // Field, Type, Null, Key, Default, Extra
    if (row.size() < 6) continue;
    if (row[2] == "NO" && row[5].find("auto_increment") == std::string::npos) m_NotNull.insert(row[0]);
  }
  return true;
}

void RowBatchWriter::RowFailed(const std::string& key) {
  ++m_Failed;
  if (m_RowFailed) m_RowFailed(key);
}

void RowBatchWriter::Report() {
  if (m_Progress) m_Progress->Rows(m_Written + m_Failed);
}

bool RowBatchWriter::Send(const std::string& sql) {
  const long long limit = g_lostAfterRows;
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
    const DBSchemaNode* column = m_Schema->node(position);
    if (!column) continue;
    std::string literal = text, ignored;
    if (!m_Schema->translate(column, literal, ignored, false)) {
      // No statement can carry this row.
      if (!Flush()) return false;
      RowFailed(key);
      Report();
      return true;
    }
    if (literal == "NULL" && m_NotNull.count(name)) alone = true;
    row.literals.emplace_back(static_cast<unsigned>(position), std::move(literal));
  }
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
    if (MeansConnectionLost(Database::Instance()->GetErrorCode())) return false;
    RowFailed(row.key);
  }
  Report();
  return true;
}

bool RowBatchWriter::Flush() {
  if (m_Pending.empty()) return true;
  std::vector<PendingRow> batch;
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
  if (MeansConnectionLost(Database::Instance()->GetErrorCode())) return false;
  // The server refused the statement as a whole (and stored none of it): the
  // rows go again one by one, so the ones that fail are named.
  for (const PendingRow& row : batch)
    if (!SendAlone(row)) return false;
  return true;
}
