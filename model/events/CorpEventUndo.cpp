// Undoing an applied corporate event: CorpEventTable::UndoEvent and what
// follows its transaction.
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpEventTable.h"
#include "model/events/CorpEventUndoGuard.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"

namespace {

const char* const kLockedRefusal = "Cannot delete event.\nOne or more groups related to this event are Locked.";

// Appends the id to the list once; ids that are not whole numbers are refused.
bool AddOnce(const std::string& text, std::vector<std::string>& list, std::set<std::string>& seen) {
  const std::string id = Trim(text);
  if (id.empty()) return true;
  if (!IsSqlInteger(id)) return false;
  if (seen.insert(id).second) list.push_back(id);
  return true;
}

std::string Joined(const std::vector<std::string>& ids) {
  std::string list;
  JoinStrings(ids, list);
  return list;
}

}  // namespace

bool CorpEventTable::UndoEvent(const int& eventId, CorpEventUndo& undo) {
  undo = CorpEventUndo();
  if (eventId < 1) return false;
  // A lot it generated that another event uses stays until that event goes.
  bool used = false;
  if (!CorpEventTradesUsedElsewhere(*m_Db, eventId, used)) return false;
  if (used) {
    undo.m_Refusal = kCorpEventTradesUsedRefusal;
    return false;
  }

  // Each generated trade of the event's link rows, with every stored pair
  // that holds the link's closing trade as its close or the link's opening
  // trade as its open (none: empty pair columns).
  DBQueryResult rows;
  if (!m_Db->Select("select DISTINCT g.grp_id, e.open_trans_id, e.close_trans_id, t.sym_name, g.grp_locked, "
                    "g.grp_type from grp_table g RIGHT JOIN (trans_table t LEFT JOIN ca_trans_table e "
                    "ON (t.trans_id = e.open_trans_id or t.trans_id = e.close_trans_id) ) "
                    "ON (g.trans_id_close = e.close_trans_id or g.trans_id_open = e.open_trans_id) "
                    "where e.event_id = " + std::to_string(eventId),
                    rows))
    return false;

  std::vector<std::string> trades, groups;
  std::set<std::string> seenTrades, seenGroups, remembered;
  for (const HRow& row : rows) {
    if (row.size() < 6) return false;
    const std::string groupId = Trim(row[0]);
    if (Trim(row[4]) == "1") {
      // Nothing has been changed yet; the caller shows the refusal once it
      // has rolled back.
      undo.m_Groups.clear();
      undo.m_Refusal = kLockedRefusal;
      return false;
    }
    const std::string type = Trim(row[5]);
    // A pair of any other type (an automatic pair that has matched a
    // reopened lot since) stays; regrouping rebuilds it.
    if (!type.empty() && type != std::to_string(GroupTypeQMManagedCA) && type != std::to_string(GroupTypeManual))
      continue;
    if (!AddOnce(row[2], trades, seenTrades) || !AddOnce(row[1], trades, seenTrades) ||
        !AddOnce(groupId, groups, seenGroups))
      return false;
    // A pair is met once for each of its link's trades, and a lot reopened
    // under another symbol (a merger's or spin-off's target) brings that
    // symbol: each symbol is remembered, so the pair is found under its own.
    if (remembered.insert(groupId + '\n' + row[3]).second) undo.m_Groups.emplace_back(groupId, row[3]);
  }

  if (!groups.empty()) {
    const std::string list = Joined(groups);
    // The lock the event's type-7 pairs set on the trades whose lots they
    // closed.
    if (!m_Db->Execute("update trans_table t, grp_table g set t.lock_id = NULL where g.grp_id IN (" + list +
                       ") and g.grp_type = " + std::to_string(GroupTypeQMManagedCA) +
                       " and t.trans_id = g.trans_id_open and t.lock_id = " + std::to_string(TransLockStatusCA)))
      return false;
    HGroupDAO groupStore;
    if (!groupStore.DeleteGroups(list)) return false;
  }
  if (!trades.empty()) {
    // Their link rows go with them (the foreign keys cascade).
    HTransDAO tradeStore;
    if (!tradeStore.DeleteTransactions(Joined(trades), false)) return false;
  }
  return true;
}

void CorpEventTable::FinishUndo(const CorpEventUndo& undo) {
  HGroupManager* manager = GetGroupManager();
  if (!manager) return;
  for (const auto& [groupId, symbol] : undo.m_Groups) {
    manager->RemoveFixedGroup(symbol, groupId);
    manager->MarkSymbolDirty(symbol);
  }
}

void CorpEventTable::ShowRefusal(const CorpEventUndo& undo) {
  if (undo.m_Refusal.empty()) return;
  ShowMessage(undo.m_Refusal, platform::kMbOk | platform::kMbIconInformation);
}
