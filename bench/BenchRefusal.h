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

// A trade of the account that the regroup's one-pass read cannot place: its
// symbol (`otherCase`) is a stored symbol's name in other letters' case, so
// the regroup falls back to reading symbol by symbol. Written under `tradeId`
// (a trade of that id goes first); false when it could not be written.
inline bool RefuseOnePassRead(Database* db, long long tradeId, int account, const std::string& otherCase) {
  const std::string id = std::to_string(tradeId);
  return db->Execute("delete from trans_table where trans_id = " + id) &&
         db->Execute("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values (" +
                     id + ", 0, 1, 1, 1000000, 1000000, 0, '2005-01-03 10:00:00', 1000000, " +
                     std::to_string(account) + ", '" + otherCase + "')");
}

// The trigger of RefuseWrites removed.
inline bool AllowWrites(Database* db, const std::string& table, const std::string& event) {
  return db->Execute("drop trigger if exists qm_bench_refuse_" + event + "_" + table);
}

}  // namespace qmbench
