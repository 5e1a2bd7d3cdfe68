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
bool AddOnce(const std::string& text, std::vector<std::string>& list, std::unordered_set<std::string>& seen) {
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
// grp_type and the pair's own opening trade; each row once, in the order of
// the links. The account of each generated trade that is stored goes into
// `accounts`, by trade id.
//
// Read as two selects that each follow an index named (the links by their
// event, with their trades by id; the pairs by their closing and by their
// opening trade) and joined here through hash maps, so the time grows with
// the event's links and not with the product of the tables, whatever the
// server's statistics say of tables the event has just written to.
bool SelectGenerated(Database* db, int eventId, DBQueryResult& out,
                     std::unordered_map<std::string, std::string>& accounts) {
  const std::string event = std::to_string(eventId);
  const std::string links = " from ca_trans_table e force index (ca_trans_index1) ";
  const std::string pairs = "select straight_join g.grp_id, g.trans_id_open, g.trans_id_close, g.grp_locked, "
                            "g.grp_type" + links;
  DBQueryResult trades, found;
  if (!db->Select("select straight_join e.open_trans_id, e.close_trans_id, o.sym_name, o.acct_id, c.sym_name, "
                  "c.acct_id" + links + "left join trans_table o force index (PRIMARY) on o.trans_id = "
                  "e.open_trans_id left join trans_table c force index (PRIMARY) on c.trans_id = e.close_trans_id "
                  "where e.event_id = " + event,
                  trades) ||
      // A pair met from both its trades comes twice; the rows are made once
      // below.
      !db->Select(pairs + "join grp_table g force index (grp_index2) on g.trans_id_close = e.close_trans_id where "
                  "e.event_id = " + event + " union all " + pairs + "join grp_table g force index (grp_index1) on "
                  "g.trans_id_open = e.open_trans_id where e.event_id = " + event,
                  found))
    return false;
  // The trades it made whose links are lost (a home an earlier version left,
  // a damaged restore): still its own by their marks, so they go with it as
  // if linked, each alone. The trades its mark names are read from the
  // mark's index alone and those its links name are passed over here; only
  // the few left are looked at, among its symbols' trades.
  DBQueryResult marked, unlinked;
  if (!db->Select("select trans_id from trans_table force index (trans_index6) where trans_made_by = " + event,
                  marked))
    return false;
  std::vector<std::string> unlinkedIds;
  if (marked.size() > 0) {
    std::unordered_set<std::string> linked;
    linked.reserve(2 * static_cast<std::size_t>(trades.size()));
    for (const HRow& row : trades)
      for (std::size_t side = 0; side < 2 && side < row.size(); ++side)
        if (!Trim(row[side]).empty()) linked.insert(Trim(row[side]));
    for (const HRow& row : marked) {
      if (row.empty() || !IsSqlInteger(Trim(row[0]))) return false;
      if (!linked.count(Trim(row[0]))) unlinkedIds.push_back(Trim(row[0]));
    }
  }
  if (!unlinkedIds.empty() &&
      !db->Select("select t.trans_id, t.trans_pos, t.sym_name, t.acct_id from corp_event_table x, trans_table t "
                  "where x.event_id = " + event + " and t.trans_id IN (" + Joined(unlinkedIds) +
                  ") and t.sym_name IN (x.sym_name, IFNULL(x.sym_name_to, x.sym_name), '$CASH$') and "
                  "t.trans_made_by = " + event +
                  " and not exists (select 1 from ca_trans_table o where o.open_trans_id = t.trans_id) and not "
                  "exists (select 1 from ca_trans_table c where c.close_trans_id = t.trans_id) order by t.sym_name, "
                  "t.trans_id",
                  unlinked))
    return false;
  if (unlinked.size() > 0) {
    std::vector<std::string> ids;
    for (const HRow& row : unlinked) {
      if (row.size() < 4 || !IsSqlInteger(Trim(row[0]))) return false;
      const std::string id = Trim(row[0]);
      ids.push_back(id);
      const bool opening = StrToInt(row[1]) == TransPosOpen;
      trades.addData(HRow{opening ? id : std::string(), opening ? std::string() : id, row[2], row[3], row[2], row[3]});
    }
    DBQueryResult more;
    const std::string list = Joined(ids);
    const std::string columns = "select g.grp_id, g.trans_id_open, g.trans_id_close, g.grp_locked, g.grp_type from ";
    if (!db->Select(columns + "grp_table g force index (grp_index2) where g.trans_id_close IN (" + list +
                        ") union all " + columns + "grp_table g force index (grp_index1) where g.trans_id_open IN (" +
                        list + ")",
                    more))
      return false;
    for (const HRow& row : more) found.addData(HRow(row));
  }

  // A stored trade has its symbol (the column is not null).
  std::unordered_map<std::string, std::string> symbolOf;
  symbolOf.reserve(2 * static_cast<std::size_t>(trades.size()));
  accounts.reserve(2 * static_cast<std::size_t>(trades.size()));
  for (const HRow& row : trades) {
    if (row.size() < 6) return false;
    for (int side : {0, 1}) {
      const std::string id = Trim(row[side]);
      if (id.empty() || row[2 + 2 * side].empty()) continue;
      symbolOf.emplace(id, row[2 + 2 * side]);
      accounts.emplace(id, row[3 + 2 * side]);
    }
  }
  std::unordered_multimap<std::string, int> byClose, byOpen;
  byClose.reserve(static_cast<std::size_t>(found.size()));
  byOpen.reserve(static_cast<std::size_t>(found.size()));
  for (int i = 0; i < found.size(); ++i) {
    const HRow& row = found[i];
    if (row.size() < 5) return false;
    if (!Trim(row[2]).empty()) byClose.emplace(Trim(row[2]), i);
    if (!Trim(row[1]).empty()) byOpen.emplace(Trim(row[1]), i);
  }

  std::unordered_set<std::string> seen;
  seen.reserve(2 * static_cast<std::size_t>(trades.size() + found.size()));
  std::vector<int> matched;
  for (const HRow& link : trades) {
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
      if (matched.empty()) add({"", link[0], link[1], symbol->second, "", "", ""});
      for (int i : matched)
        add({found[i][0], link[0], link[1], symbol->second, found[i][3], found[i][4], found[i][1]});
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
  std::unordered_map<std::string, std::string> accountOf;
  if (!SelectGenerated(m_Db, eventId, rows, accountOf)) return false;

  std::vector<std::string> trades, groups, origins;
  std::unordered_set<std::string> seenTrades, seenGroups, seenOrigins, remembered;
  for (auto* seen : {&seenTrades, &seenGroups, &seenOrigins, &remembered})
    seen->reserve(2 * static_cast<std::size_t>(rows.size()));
  for (const HRow& row : rows) {
    if (row.size() < 7) return false;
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
    // The lot an event's own pair closed carries the event's lock.
    if (type == std::to_string(GroupTypeQMManagedCA) && !AddOnce(row[6], origins, seenOrigins)) return false;
    // A pair is met once for each of its link's trades, and a lot reopened
    // under another symbol (a merger's or spin-off's target) brings that
    // symbol: each symbol is remembered, so the pair is found under its own.
    if (remembered.insert(groupId + '\n' + row[3]).second) undo.m_Groups.emplace_back(groupId, row[3]);
  }

  if (!groups.empty()) {
    // The lock the event's type-7 pairs set on the trades whose lots they
    // closed.
    if (!origins.empty() &&
        !m_Db->Execute("update trans_table force index (PRIMARY) set lock_id = NULL where trans_id IN (" +
                       Joined(origins) + ") and lock_id = " + std::to_string(TransLockStatusCA)))
      return false;
    HGroupDAO groupStore;
    if (!groupStore.DeleteGroups(Joined(groups))) return false;
  }
  if (!trades.empty()) {
    // Their link rows go with them (the foreign keys cascade).
    std::set<std::string> accounts;
    for (const std::string& trade : trades) {
      const auto account = accountOf.find(trade);
      if (account != accountOf.end()) accounts.insert(account->second);
    }
    HTransDAO tradeStore(TradeWriteRight::CorporateAction());
    if (!tradeStore.DeleteTransactions(Joined(trades), false, false, &accounts)) return false;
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
