#pragma once
// The bare database work an insert-bound figure rests on: prebuilt multi-row
// INSERT statements run in one transaction, commit included.
//
// The first rows written into a new home grow the server's shared
// tablespace file, which costs several times the insert itself. So the same
// statements go once into a scratch copy of the table, which is then dropped
// (its pages stay in the file, free for reuse), and only then into the table
// itself, timed: the figure is the insert, not the growth of the file.
//
// Set-up data that is not measured goes in by InsertRows: the rows as
// multi-row statements, outside any transaction of its own.
#include <chrono>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"

namespace qmbench {

// Runs the statements (each "insert into <table> ...") in one transaction and
// gives their time in seconds; false when any is refused.
inline bool TimedBareInsert(Database* db, const std::string& table, const std::vector<std::string>& statements,
                            double& seconds) {
  seconds = 0;
  const std::string prefix = "insert into " + table + " ";
  const std::string scratch = "qm_bench_scratch";
  if (!db->Execute("drop table if exists " + scratch) ||
      !db->Execute("create table " + scratch + " like " + table))
    return false;
  auto run = [&](const std::string& target) {
    if (!db->BeginTransaction()) return false;
    for (const std::string& s : statements) {
      const std::string sql =
          s.compare(0, prefix.size(), prefix) == 0 ? "insert into " + target + " " + s.substr(prefix.size()) : s;
      if (!db->Execute(sql)) {
        db->EndTransaction(2);
        return false;
      }
    }
    return db->EndTransaction(1);
  };
  if (!run(scratch) || !db->Execute("drop table " + scratch)) return false;
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = run(table);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

// Runs "<head> row, row, ..." with `perStatement` rows a statement; false
// when any is refused.
inline bool InsertRows(Database* db, const std::string& head, const std::vector<std::string>& rows,
                       size_t perStatement = 500) {
  for (size_t i = 0; i < rows.size(); i += perStatement) {
    std::string sql = head;
    for (size_t r = i; r < rows.size() && r < i + perStatement; ++r) sql += (r > i ? ", " : "") + rows[r];
    if (!db->Execute(sql)) return false;
  }
  return true;
}

}  // namespace qmbench
