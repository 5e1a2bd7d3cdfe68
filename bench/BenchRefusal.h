#pragma once
// The refusals the smoke run provokes to see that a benchmark fails loudly:
// QM_BENCH_REFUSE names one ("edit", "one-pass-read" or "floor"), and the
// benchmark then makes the server refuse that step for real (a trigger that
// signals an error, a trade the one-pass read cannot place) before it runs
// it. Unset, nothing is changed.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ledgerbase/Database.h"

namespace qmbench {

inline bool RefusalAsked(const char* step) {
  const char* asked = std::getenv("QM_BENCH_REFUSE");
  return asked && std::strcmp(asked, step) == 0;
}

// A trigger that makes the server refuse every `event` ("insert", "update")
// of the table; false when it could not be made.
inline bool RefuseWrites(Database* db, const std::string& table, const std::string& event) {
  const std::string name = "qm_bench_refuse_" + event + "_" + table;
  return db->Execute("drop trigger if exists " + name) &&
         db->Execute("create trigger " + name + " before " + event + " on " + table +
                     " for each row signal sqlstate '45000' set message_text = 'refused for the smoke run'");
}

// The trigger of RefuseWrites removed.
inline bool AllowWrites(Database* db, const std::string& table, const std::string& event) {
  return db->Execute("drop trigger if exists qm_bench_refuse_" + event + "_" + table);
}

}  // namespace qmbench
