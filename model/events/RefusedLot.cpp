/*
 * Remembers one refused lot per thread and words it for a notice. The note is taken first; the
 * text is built later from the database, by walking the origin links back to the earliest trade
 * and reading that trade's row. A failed read gives an empty text, and asking for it does not
 * clear the note.
 */
#include "model/events/RefusedLot.h"

#include <set>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
thread_local RefusedLot t_lot;
}  // namespace

void NoteRefusedLot(const std::string& heldId, const std::string& use) {
  // The first lot stays until ForgetRefusedLot, which must run between units or the old lot is
  // told again.
  if (!t_lot.heldId.empty() || heldId.empty()) return;
  t_lot = RefusedLot{heldId, use};
}

void ForgetRefusedLot() { t_lot = RefusedLot(); }

std::string RefusedLotText() {
  const RefusedLot lot = t_lot;
  Database* db = Database::Instance();
  // The ids are joined into the SQL as text, so each must be an integer.
  if (!db || lot.heldId.empty() || lot.use.empty() || !IsSqlInteger(lot.heldId)) return {};
  // Back from the made trade through the lots each action made it from.
  std::string id = lot.heldId;
  std::set<std::string> seen{id};
  for (;;) {
    DBQueryResult from;
    if (!db->Select("select orig_trans_id from ca_trans_table where (open_trans_id = " + id +
                        " or close_trans_id = " + id + ") and orig_trans_id is not null limit 1",
                    from, false, false, false))
      return {};
    if (from.size() == 0 || from[0].empty()) break;
    const std::string origin = Trim(from[0][0]);
    // An origin already seen would loop for ever; the walk stops at the last new id.
    if (!IsSqlInteger(origin) || !seen.insert(origin).second) break;
    id = origin;
  }
  // No origin was found, so there is no earlier lot to tell of.
  if (id == lot.heldId) return {};
  DBQueryResult rows;
  // Quantities are stored in millionths: 100000000 reads as 100.
  if (!db->Select("select sym_name, trans_action, round(trans_qty / 1000000, 6), cast(trans_dttrade as char) from "
                  "trans_table where trans_id = " + id,
                  rows, false, false, false) ||
      rows.size() != 1 || rows[0].size() < 4)
    return {};
  HDateTime traded(ParseSqlDateTime(Trim(rows[0][3])));
  traded.UtcToLocal();
  const int action = StrToInt(rows[0][1]);
  const char* how = action == TransActionBuy ? " bought" : action == TransActionShortSale ? " sold short" : "";
  return "the lot of " + FormatNumber(StrToDouble(rows[0][2]), false, 6, true) + " " + Trim(rows[0][0]) + how +
         " on " + DateToText(traded) + ", held by " + lot.use;
}
