#include "model/events/CorpActionRelink.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/CorpEventTable.h"

namespace {

struct Made {
  std::string id, account, symbol, traded;
  int position = 0, action = -1;
  std::string quantity, price;
  bool used = false;
};

}  // namespace

bool RelinkMadeTrades(Database& db) {
  // The made trades no link row names, by the action that made them (an
  // applied split, reverse split or merger).
  const std::string types = std::to_string(CorpEventTypeSplit) + ", " + std::to_string(CorpEventTypeRevSplit) +
                            ", " + std::to_string(CorpEventTypeMerge);
  std::map<std::string, std::vector<Made>> orphans;
  std::map<std::string, std::pair<std::string, std::string>> actions;  // symbol, date
  if (!db.SelectEach(
          "select t.trans_id, t.trans_made_by, t.acct_id, t.sym_name, t.trans_pos, t.trans_action, t.trans_qty, "
          "t.trans_unitprice, cast(t.trans_dttrade as char), e.sym_name, cast(e.event_date as char) from trans_table "
          "t, corp_event_table e where t.trans_made_by IS NOT NULL and e.event_id = t.trans_made_by and "
          "e.ca_applied = 1 and e.event_type IN (" + types + ") and not exists (select 1 from ca_trans_table o "
          "where o.open_trans_id = t.trans_id) and not exists (select 1 from ca_trans_table c where "
          "c.close_trans_id = t.trans_id) order by t.trans_id",
          [&](const HRow& row) {
            if (row.size() < 11) return;
            Made made;
            made.id = Trim(row[0]);
            made.account = Trim(row[2]);
            made.symbol = row[3];
            made.position = StrToInt(row[4]);
            made.action = StrToInt(row[5]);
            made.quantity = Trim(row[6]);
            made.price = Trim(row[7]);
            made.traded = Trim(row[8]);
            orphans[Trim(row[1])].push_back(made);
            actions[Trim(row[1])] = {row[9], Trim(row[10])};
          },
          false, false, false))
    return false;
  if (orphans.empty()) return true;

  TransactionScope unit(&db);
  if (!unit.IsOpen()) return false;
  CorpEventTable* table = CorpEventTable::Instance();
  bool changed = false;
  for (auto& [event, made] : orphans) {
    const auto& [symbol, date] = actions[event];
    if (!IsSqlInteger(event)) continue;
    // The lots of the action's symbol it may have closed, not yet the
    // origin of one of its links.
    std::vector<Made> origins;
    if (!db.SelectEach(
            "select t.trans_id, t.acct_id, t.trans_qty, t.trans_unitprice, cast(t.trans_dttrade as char) from "
            "trans_table t where t.sym_name = " + SqlText(symbol) + " and t.trans_pos = " +
                std::to_string(TransPosOpen) + " and t.trans_dttrade <= " + SqlText(date) +
                " and (t.trans_made_by IS NULL or t.trans_made_by <> " + event +
                ") and not exists (select 1 from ca_trans_table c where c.event_id = " + event +
                " and c.orig_trans_id = t.trans_id) order by t.trans_id",
            [&](const HRow& row) {
              if (row.size() < 5) return;
              Made lot;
              lot.id = Trim(row[0]);
              lot.account = Trim(row[1]);
              lot.quantity = Trim(row[2]);
              lot.price = Trim(row[3]);
              lot.traded = Trim(row[4]);
              origins.push_back(lot);
            },
            false, false, false)) {
      unit.Rollback();
      return false;
    }
    for (Made& close : made) {
      if (close.used || close.position != TransPosClose || close.action != TransActionJournalOut) continue;
      Made* origin = nullptr;
      for (Made& lot : origins)
        if (!lot.used && lot.account == close.account && lot.quantity == close.quantity && lot.price == close.price) {
          origin = &lot;
          break;
        }
      if (!origin) continue;
      // The lot made for it: the one of the account dated as the origin was
      // bought; told only when there is exactly one.
      Made* open = nullptr;
      int found = 0;
      for (Made& lot : made)
        if (!lot.used && lot.position == TransPosOpen && lot.account == close.account && lot.traded == origin->traded) {
          open = &lot;
          ++found;
        }
      if (found != 1) continue;
      CaTransRow link;
      link.Set(CaTransRow::kEventId, event);
      link.Set(CaTransRow::kCloseTransId, close.id);
      link.Set(CaTransRow::kOpenTransId, open->id);
      link.Set(CaTransRow::kOrigTransId, origin->id);
      if (!table || !table->InsertCaTrans(link) ||
          !db.Execute("update trans_table set lock_id = " + std::to_string(TransLockStatusCA) +
                      " where trans_id = " + origin->id)) {
        unit.Rollback();
        return false;
      }
      close.used = open->used = origin->used = true;
      changed = true;
    }
  }
  if (!unit.Commit()) return false;
  if (changed) return CorpEventTable::Reload();
  return true;
}
