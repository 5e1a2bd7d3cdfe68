#pragma once
// The least work of a read: the rows of a select as the server sends them,
// with no conversion of dates, amounts or enumerations (the floor of every
// figure that rests on reading rows).
#include <mysql.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/HCriticalSection.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/Database.h"

namespace qmbench {

// Calls onRow with each row's values (null for NULL) and their count; false
// when the server refuses the statement.
inline bool RawSelectEach(const std::string& sql, const std::function<void(char** row, unsigned count)>& onRow) {
  Database* db = Database::Instance();
  HLockGuard guard(db->GetLock());
  if (!Database::m_pConn) return false;
  DBQuery query;
  int error = 0;
  if (!query.Execute(*Database::m_pConn, sql, error)) return false;
  MYSQL_RES* res = query.TakeResult();
  if (!res) return false;
  const unsigned count = mysql_num_fields(res);
  while (MYSQL_ROW row = mysql_fetch_row(res)) onRow(row, count);
  mysql_free_result(res);
  return true;
}

// The rows copied into texts ("NULL" stays apart: `nulls` marks them).
inline bool RawSelect(const std::string& sql, std::vector<std::vector<std::string>>& rows, std::size_t* cells = nullptr) {
  rows.clear();
  std::size_t n = 0;
  const bool ok = RawSelectEach(sql, [&](char** row, unsigned count) {
    std::vector<std::string> values;
    values.reserve(count);
    for (unsigned i = 0; i < count; ++i) values.emplace_back(row[i] ? row[i] : "");
    n += count;
    rows.push_back(std::move(values));
  });
  if (cells) *cells = n;
  return ok;
}

// Seconds of one raw select as the server answers it: every row fetched,
// no cell copied or converted (the least work of reading the rows); -1 when
// the server refuses it. `rows` is the number of rows it gave.
inline double RawFetchSeconds(const std::string& sql, long long* rows = nullptr) {
  long long n = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (!RawSelectEach(sql, [&](char**, unsigned) { ++n; })) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (rows) *rows = n;
  return seconds;
}

// Seconds of the raw select with its rows copied (the least work of reading
// them); -1 when the server refuses it. The best of three runs.
inline double RawReadSeconds(const std::string& sql) {
  double best = -1;
  for (int run = 0; run < 3; ++run) {
    std::vector<std::vector<std::string>> rows;
    const auto t0 = std::chrono::steady_clock::now();
    if (!RawSelect(sql, rows)) return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (best < 0 || seconds < best) best = seconds;
  }
  return best;
}

}  // namespace qmbench
