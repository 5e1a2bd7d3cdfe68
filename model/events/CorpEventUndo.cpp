// Undoing an applied corporate event: CorpEventTable::UndoEvent and what
// follows its transaction.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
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

// The rows the undo works through: each generated trade of the event's link
// rows, with every stored pair that holds the link's closing trade as its
// close or the link's opening trade as its open (none: empty pair columns).
// Columns grp_id, open_trans_id, close_trans_id, sym_name, grp_locked,
// grp_type; each row once, in the order of the links.
//
// Read as three selects that each follow an index (the links by their event,
// their trades by id, the pairs by their closing and by their opening trade)
// and joined here through hash maps, so the time grows with the event's links
// and not with the product of the tables.
bool SelectGenerated(Database* db, int eventId, DBQueryResult& out) {
  const std::string event = std::to_string(eventId);
  DBQueryResult links, trades, pairs;
  if (!db->Select("select open_trans_id, close_trans_id from ca_trans_table where event_id = " + event, links) ||
      !db->Select("select t.trans_id, t.sym_name from ca_trans_table e, trans_table t where e.event_id = " + event +
                      " and t.trans_id = e.open_trans_id union select t.trans_id, t.sym_name from ca_trans_table e, "
                      "trans_table t where e.event_id = " + event + " and t.trans_id = e.close_trans_id",
                  trades) ||
      !db->Select("select g.grp_id, g.trans_id_open, g.trans_id_close, g.grp_locked, g.grp_type from ca_trans_table e, "
                  "grp_table g where e.event_id = " + event + " and g.trans_id_close = e.close_trans_id union "
                  "select g.grp_id, g.trans_id_open, g.trans_id_close, g.grp_locked, g.grp_type from ca_trans_table e, "
                  "grp_table g where e.event_id = " + event + " and g.trans_id_open = e.open_trans_id",
                  pairs))
    return false;

  std::unordered_map<std::string, std::string> symbolOf;
  for (const HRow& row : trades) {
    if (row.size() < 2) return false;
    symbolOf.emplace(Trim(row[0]), row[1]);
  }
  std::unordered_multimap<std::string, int> byClose, byOpen;
  for (int i = 0; i < pairs.size(); ++i) {
    const HRow& row = pairs[i];
    if (row.size() < 5) return false;
    if (!Trim(row[2]).empty()) byClose.emplace(Trim(row[2]), i);
    if (!Trim(row[1]).empty()) byOpen.emplace(Trim(row[1]), i);
  }

  std::unordered_set<std::string> seen;
  std::vector<int> matched;
  for (const HRow& link : links) {
    if (link.size() < 2) return false;
    const std::string open = Trim(link[0]);
    const std::string close = Trim(link[1]);
    matched.clear();
    auto collect = [&](const std::unordered_multimap<std::string, int>& index, const std::string& id) {
      if (id.empty()) return;
      const auto range = index.equal_range(id);
      for (auto it = range.first; it != range.second; ++it)
        if (std::find(matched.begin(), matched.end(), it->second) == matched.end()) matched.push_back(it->second);
    };
    collect(byClose, close);
    collect(byOpen, open);
    for (const std::string& trade : {open, close}) {
      const auto symbol = trade.empty() ? symbolOf.end() : symbolOf.find(trade);
      if (symbol == symbolOf.end()) continue;
      auto add = [&](HRow row) {
        std::string key;
        for (const std::string& value : row) key += value + '\x1f';
        if (seen.insert(key).second) out.addData(std::move(row));
      };
      if (matched.empty()) add({"", link[0], link[1], symbol->second, "", ""});
      for (int i : matched) add({pairs[i][0], link[0], link[1], symbol->second, pairs[i][3], pairs[i][4]});
    }
  }
  return true;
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

  DBQueryResult rows;
  if (!SelectGenerated(m_Db, eventId, rows)) return false;

  std::vector<std::string> trades, groups;
  std::set<std::string> seenTrades, seenGroups, remembered;
  for (const HRow& row : rows) {
    if (row.size() < 6) return false;
    const std::string groupId = Trim(row[0]);
    if (Trim(row[4]) == "1") {
      // Nothing has been changed yet; the caller shows the refusal once it
      // has rolled back.
      undo.m_Groups.clear();
      undo.m_Refusal = kCorpEventLockedRefusal;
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
    HTransDAO tradeStore(TradeWriteRight::CorporateAction());
    if (!tradeStore.DeleteTransactions(Joined(trades), false, false)) return false;
  }
  return true;
}

void CorpEventTable::FinishUndo(const CorpEventUndo& undo) {
  HGroupManager* manager = GetGroupManager();
  if (!manager) return;
  // The pairs of each symbol leave its fixed grouping in one pass, and the
  // symbol is marked once, however many pairs the event generated.
  std::map<std::string, std::set<std::int64_t>> bySymbol;
  for (const auto& [groupId, symbol] : undo.m_Groups) {
    std::set<std::int64_t>& ids = bySymbol[symbol];
    const std::string id = Trim(groupId);
    if (!id.empty() && IsSqlInteger(id)) ids.insert(StrToInt64(id));
  }
  for (const auto& [symbol, ids] : bySymbol) {
    manager->RemoveFixedGroups(symbol, ids);
    manager->MarkSymbolDirty(symbol);
  }
}

void CorpEventTable::ShowRefusal(const CorpEventUndo& undo) {
  if (undo.m_Refusal.empty()) return;
  ShowMessage(undo.m_Refusal, platform::kMbOk | platform::kMbIconInformation);
}
