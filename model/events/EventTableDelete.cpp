/*
 * Deletes option events with the trades and pairs that depend on them, and restores exported
 * events under new ids. The deletion path has three steps: CanDeleteOptionEvent looks for pairs
 * and mark-to-market records that forbid it, EventsRemovedAlong lists other events whose premium
 * the caller must take out, and DeleteOptionEvent writes. All three get their trade set from
 * RemovedTrades, so the check, the premium step and the deletion agree on what goes. Both lookups
 * must run before the deletion, because they read the rows it removes. A cover event and its
 * option event are tied only by adjacent ids, which the queries rely on and ImportTag preserves.
 */
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/events/EventTableUnit.h"
#include "model/events/HM2MEventDAO.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kLockedEvent = "Cannot delete event.\nOne or more groups related to this event are Locked.";

// The first column of every row.
void FirstColumn(const DBQueryResult& rows, std::set<std::string>& out) {
  // Trimming before the insert makes padded and plain forms of an id one entry, and blank values
  // are dropped so that they cannot leave a gap in an IN list.
  for (const HRow& row : rows)
    if (!row.empty() && !Trim(row[0]).empty()) out.insert(Trim(row[0]));
}

// An empty set gives an empty string, which would make "IN ( )" invalid SQL, so callers make sure
// the set has an entry first. The ids come out in text order, "10" before "9", which does not
// matter to an IN list.
std::string Joined(const std::set<std::string>& ids, const char* separator) {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += separator;
    out += id;
  }
  return out;
}

// The event's option group, generated trade, event trade, symbol and
// underlying.
struct EventRow {
  // The order matters: DeleteOptionEvent fills this by position from the columns of its select.
  std::string group, generated, trade, symbol, underlying;
};

}  // namespace

// Adds to trades and never clears it, so callers can seed it with the event's own trades. The id g
// goes straight into the SQL and must not be empty; callers test that first. False means a query
// failed, and trades may then be only partly filled.
bool EventTable::RemovedTrades(const std::string& g, int coverEventId, bool withChildren, bool covered,
                               std::set<std::string>& trades) {
  DBQueryResult rows;
  // The second half of the union finds option events through their cover event. If cover event 57
  // names lot g, event 58 belongs to it when the trade 58 generated closes a pair that g opened.
  // Cover events themselves (types 2 and 3) are left out of both halves.
  if (withChildren) {
    // The event trades of the events that generated g, and of the events
    // whose cover lot is g.
    if (!Select("select e.trans_id from event_table e where e.gen_trans_id = " + g +
                " and e.event_type NOT IN ( 2, 3 )"
                " union select e2.trans_id from event_table e, event_table e2, grp_table g"
                " where e.gen_trans_id = " + g + " and e.event_type IN ( 2, 3 ) and g.trans_id_open = e.gen_trans_id"
                " and e2.gen_trans_id = g.trans_id_close and e2.event_id = e.event_id + 1"
                " and e2.event_type NOT IN ( 2, 3 )",
                rows, false, false, false))
      return false;
    FirstColumn(rows, trades);
    // The queries return only the closing trades of events, so the generated trade itself has to
    // be added here.
    trades.insert(g);
  }
  if (!covered || coverEventId == -1) return true;
  const std::string cover = std::to_string(coverEventId);
  // The covering lot L, the option closing trades (13, 16) of the events that
  // generated L when g closes a group L opened, and the option closing trades
  // (14, 15) of the events covered by L whose trades close groups L opened.
  rows.clear();
  // Several cover events can share one lot. Say events 57 and 61 both name lot 30, and option
  // events 58 and 62 generated trades 31 and 44 that close it. With cover 57 and g 31, the last
  // part of the union reaches both 31 and 44 through the pairs lot 30 opened, then steps back one
  // id to confirm each cover event, and so returns the option closing trades of 58 and 62. Trade
  // 44 itself is not added.
  if (!Select("select e.gen_trans_id from event_table e where e.event_id = " + cover +
              " and e.gen_trans_id IS NOT NULL"
              " union select t.trans_id from trans_table t, event_table e, event_table e3, grp_table g"
              " where e3.event_id = " + cover + " and g.trans_id_open = e3.gen_trans_id and g.trans_id_close = " + g +
              " and e.gen_trans_id = g.trans_id_open and t.trans_id = e.trans_id and t.trans_action IN (13, 16)"
              " union select t.trans_id from trans_table t, event_table e, event_table e2, event_table e3,"
              " grp_table g, grp_table g2 where e3.event_id = " + cover +
              " and g2.trans_id_open = e3.gen_trans_id and g2.trans_id_close = " + g +
              " and g.trans_id_open = g2.trans_id_open and e.gen_trans_id = g.trans_id_close"
              " and e2.gen_trans_id = e3.gen_trans_id and e2.event_id = e.event_id - 1"
              " and e2.event_type IN ( 2, 3 ) and t.trans_id = e.trans_id and t.trans_action IN (14, 15)",
              rows, false, false, false))
    return false;
  FirstColumn(rows, trades);
  return true;
}

// Only reads. It returns false both for a refusal and for a failed or unexpected query, but fills
// why only for a refusal with a known reason. A caller that passes in an empty string can
// therefore tell the two apart. DeleteOptionEvent does not repeat these checks, so this must be
// called first with the same flags.
bool EventTable::CanDeleteOptionEvent(const std::string& eventId, int coverEventId, bool withChildren,
                                      bool covered, std::string* why) {
  std::string event;
  if (!SqlWholeNumber(eventId, event)) return false;
  // What holds the trade, and the way round; the refusal names the event.
  const auto refuse = [&](const std::string& trade, const std::string& holds) {
    // Callers that want only the answer skip the lookups that build the sentence.
    if (!why) return false;
    const std::string line = OptionUndoTradeLine(trade);
    DBQueryResult date;
    // The result is deliberately not needed: without a date the sentence just loses its " of
    // 05/01/2012" part.
    Select("select date_format(event_date, '%m/%d/%Y') from event_table where event_id = " + event, date, false,
           false, false);
    const std::string on = date.size() > 0 && !date[0].empty() ? " of " + date[0][0] : std::string();
    *why = "The option event" + on + " (Event ID " + event + ") cannot be deleted: " +
           (line.empty() ? "Trans. ID " + trade : line) + " " + holds + ".";
    return false;
  };
  DBQueryResult head;
  // Exactly one row is required, so an event whose closing trade closes no pair, or more than one,
  // is refused without a reason.
  if (!Select("select g.grp_id, e.gen_trans_id, e.trans_id, t.sym_name, s.sym_under, e.event_type "
              "from grp_table g, event_table e, trans_table t, sym_table s where e.event_id = " + event +
              " and g.trans_id_close = e.trans_id and t.trans_id = e.trans_id and s.sym_name = t.sym_name",
              head, false, false, false) ||
      head.size() != 1 || head[0].size() < 2)
    return false;
  const std::string g = Trim(head[0][1]);
  std::set<std::string> trades;
  DBQueryResult rows;
  // The trades named by the event and its cover event are checked whatever the flags say. A
  // generated trade or covering lot that would be kept can still block the deletion, since its
  // pair with a removed trade is affected.
  std::string sql = "select t.trans_id from trans_table t, event_table e where ( t.trans_id = e.trans_id or "
                    "t.trans_id = e.gen_trans_id ) and e.event_id = " + event;
  if (coverEventId != -1)
    sql += " union select t.trans_id from trans_table t, event_table e where ( t.trans_id = e.trans_id or "
           "t.trans_id = e.gen_trans_id ) and e.event_id = " + std::to_string(coverEventId);
  if (!Select(sql, rows, false, false, false)) return false;
  FirstColumn(rows, trades);
  if (!g.empty() && !RemovedTrades(g, coverEventId, withChildren, covered, trades)) return false;
  if (trades.empty()) return false;
  const std::string list = Joined(trades, ", ");
  rows.clear();
  // One blocking pair is enough, and ordering by grp_id makes the reported one stable. The IF
  // picks the side that belongs to this deletion: with list "7, 9", a pair opened by 3 and closed
  // by 9 reports 9. If both sides are in the list, the opening trade is named.
  if (!Select("select g.grp_id, IF(g.trans_id_open IN ( " + list + " ), g.trans_id_open, g.trans_id_close), "
                  "g.grp_type, g.grp_locked from grp_table g where ( g.trans_id_open IN ( " + list +
                  " ) or g.trans_id_close IN ( " + list + " ) ) and ( g.grp_type IN ( 4, 5, 0, 7 ) or "
                  "g.grp_locked = 1 ) order by g.grp_id limit 1",
              rows, false, false, false))
    return false;
  if (rows.size() > 0 && rows[0].size() >= 4) {
    const std::string trade = Trim(rows[0][1]);
    // The lock is tested before the pair type, so a pair that is both locked and matched by hand
    // asks for unlocking first.
    if (Trim(rows[0][3]) == "1")
      return refuse(trade, "is in a locked pair. Unlock that pair first");
    switch (StrToInt(rows[0][2])) {
      case GroupTypeManual: return refuse(trade, "is in a pair matched by hand. Undo that match first");
      case GroupTypeQMManagedJournalOut:
        return refuse(trade, "is in a Journal Out event's pair. Delete that Journal Out event first");
      case GroupTypeQMManagedM2M:
        return refuse(trade, "is in a mark-to-market event's pair. Delete that mark-to-market event first");
      default: return refuse(trade, "is in a corporate action's pair. Undo that corporate action first");
    }
  }
  // A row too short to explain still counts as a blocking pair.
  if (rows.size() > 0) return false;
  rows.clear();
  // Mark-to-market records live in their own table and may exist without a pair that the previous
  // query would catch, so they are looked up separately.
  if (!Select("select IF(open_trans_id IN ( " + list + " ), open_trans_id, close_trans_id) from m2m_trans_table "
                  "where open_trans_id IN ( " + list + " ) or close_trans_id IN ( " + list + " ) limit 1",
              rows, false, false, false))
    return false;
  if (rows.size() > 0 && !rows[0].empty())
    return refuse(Trim(rows[0][0]), "is in a mark-to-market event. Delete that mark-to-market event first");
  return rows.size() == 0;
}

// Reads everything first, then writes, then updates the grouping in memory and notifies. With
// useTransaction false the caller owns the transaction and must roll back when this returns false,
// as some statements may already have run.
bool EventTable::DeleteOptionEvent(const std::string& eventId, int coverEventId, bool withChildren, bool covered,
                                   bool useTransaction) {
  std::string event;
  if (!m_db || !SqlWholeNumber(eventId, event) || !IsClientEvent(event)) return false;
  DBQueryResult head;
  if (!Select("select g.grp_id, e.gen_trans_id, e.trans_id, t.sym_name, s.sym_under, e.event_type "
              "from grp_table g, event_table e, trans_table t, sym_table s where e.event_id = " + event +
              " and g.trans_id_close = e.trans_id and t.trans_id = e.trans_id and s.sym_name = t.sym_name",
              head, false, false, false) ||
      head.size() != 1 || head[0].size() < 5)
    return false;
  EventRow ev{Trim(head[0][0]), Trim(head[0][1]), Trim(head[0][2]), head[0][3], head[0][4]};
  const bool hasCover = coverEventId != -1;
  const std::string cover = std::to_string(coverEventId);

  // The cover groups that pair the covering lot with g.
  std::set<std::string> coverGroups;
  // These pairs are collected even when the covering lot stays, because the generated trade's
  // cover pairing ends with the event either way.
  if (hasCover && !ev.generated.empty()) {
    DBQueryResult rows;
    if (!Select("select g.grp_id from grp_table g, event_table e where e.event_id = " + cover +
                    " and g.trans_id_close = " + ev.generated + " and g.trans_id_open = e.gen_trans_id"
                    " and g.grp_type = 6",
                rows, false, false, false))
      return false;
    FirstColumn(rows, coverGroups);
  }
  // The trades that go: the option's closing trade, and what the flags add.
  std::set<std::string> deleted = {ev.trade};
  std::vector<std::pair<std::string, std::string>> optionGroups;  // (symbol, grp_id)
  // Without a generated trade there is nothing for the flags to add, and only the option's closing
  // trade goes. EventsRemovedAlong stops early under the same conditions.
  const bool more = (withChildren || (covered && hasCover)) && !ev.generated.empty();
  if (more) {
    if (!RemovedTrades(ev.generated, coverEventId, withChildren, covered, deleted)) return false;
    // The option and cover pairs of the trades that go, for the fixed
    // grouping in memory.
    const std::string d = Joined(deleted, ",");
    DBQueryResult rows;
    // This has to run before the deletion: it joins to the closing trade for the symbol, and
    // afterwards that trade may be gone.
    if (!Select("select g.grp_id, t.trans_action, t.sym_name from grp_table g, trans_table t where "
                "(g.trans_id_close IN (" + d + ") or g.trans_id_open IN (" + d + ")) and g.grp_type IN (3, 6 )"
                " and t.trans_id = g.trans_id_close",
                rows, false, false, false))
      return false;
    for (const HRow& row : rows)
      if (row.size() > 2) optionGroups.emplace_back(row[2], row[0]);
  }
  // The events of the trades that go follow them by the schema's cascade.
  std::string eventCondition = "event_id = " + event;
  // The cover event goes with its option event even if its lot is kept, otherwise it would be left
  // without the event that follows it.
  if (hasCover) eventCondition += " or event_id = " + cover;

  EventWriteUnit unit(m_db);
  if (useTransaction && !unit.Begin()) return false;
  HGroupDAO groups;
  HTransDAO trades(TradeWriteRight::OptionEvent());
  // The && chain stops at the first failure, so no later statement runs after one that failed.
  bool ok = groups.DeleteGroups(ev.group) && trades.DeleteTransactions(Joined(deleted, ","), false) &&
            m_db->Execute("delete from event_table where " + eventCondition);
  for (const std::string& group : coverGroups) ok = ok && groups.DeleteGroups(group);
  if (useTransaction) {
    ok = ok && unit.Commit();
    if (!ok) unit.Rollback();
  }
  if (!ok) return false;

  // The fixed grouping is touched only once the statements have succeeded, so a refused write
  // leaves it unchanged. Each pair is removed under the symbol it is filed by: the option's own
  // symbol, the closing trade's symbol, or the underlying for cover pairs.
  if (HGroupManager* manager = GetGroupManager()) {
    manager->RemoveFixedGroup(ev.symbol, ev.group);
    for (const auto& [symbol, group] : optionGroups) manager->RemoveFixedGroup(symbol, group);
    for (const std::string& group : coverGroups) manager->RemoveFixedGroup(ev.underlying, group);
  }
  NotifyRecordChanged(ev.symbol);
  if (!ev.underlying.empty()) NotifyRecordChanged(ev.underlying);
  return true;
}

// Returns rows of event id and trade action. An empty result with true means no other event is
// affected; false means the id was not a whole number or a query failed.
bool EventTable::EventsRemovedAlong(const std::string& eventId, int coverEventId, bool withChildren, bool covered,
                                    DBQueryResult& result) {
  result.clear();
  std::string event;
  if (!withChildren && !(covered && coverEventId != -1)) return true;
  if (!SqlWholeNumber(eventId, event)) return false;
  DBQueryResult head;
  if (!Select("select e.gen_trans_id from event_table e where e.event_id = " + event, head, false, false, false))
    return false;
  const std::string g = head.size() > 0 && !head[0].empty() ? Trim(head[0][0]) : std::string();
  if (g.empty()) return true;
  // The trades the deletion removes, as DeleteOptionEvent collects them.
  std::set<std::string> trades;
  if (!RemovedTrades(g, coverEventId, withChildren, covered, trades)) return false;
  if (trades.empty()) return true;
  // An event whose own underlying trade goes needs no premium taken out (the
  // set holds g when it goes); the event's own premium is the caller's.
  const std::set<std::string>& gone = trades;
  // Suppose trade 12 goes and is the closing trade of event 60, which generated trade 30. If 30
  // stays, event 60 is listed, because its premium is still in 30. If 30 is in the removed set
  // too, the event is skipped.
  return Select("select e.event_id, t.trans_action from event_table e, trans_table t where e.trans_id IN ( " +
                    Joined(trades, ", ") + " ) and e.event_type IN ( 4, 5 ) and e.event_id <> " + event +
                    " and t.trans_id = e.trans_id and e.gen_trans_id IS NOT NULL and e.gen_trans_id NOT IN ( " +
                    Joined(gone, ", ") + " )",
                result, false, false, false);
}

// Index options take a shorter path: one closing trade, its pair and the event, with no generated
// trade or cover event followed. It always opens its own transaction, so it should not be called
// inside another unit.
bool EventTable::DeleteIndexOptionEvent(const std::string& eventId, bool showMessage) {
  std::string event;
  if (!m_db || !SqlWholeNumber(eventId, event) || !IsClientEvent(event)) return false;
  DBQueryResult rows;
  if (!Select("select e.trans_id, t.sym_name, g.grp_id from event_table e, trans_table t, grp_table g"
              " where e.trans_id = t.trans_id and g.trans_id_close = e.trans_id and e.event_id = " + event,
              rows, false, false, false) ||
      rows.size() != 1 || rows[0].size() < 3)
    return false;
  const std::string trade = Trim(rows[0][0]);
  const std::string symbol = rows[0][1];
  const std::string group = Trim(rows[0][2]);
  // The lock is tested before the transaction opens. The caller sees the same false as for a
  // failed write, so it must test the lock itself to tell them apart.
  if (IsTransactionLocked(trade)) {
    if (showMessage) ShowMessage(kLockedEvent, platform::kMbIconInformation);
    return false;
  }
  EventWriteUnit unit(m_db);
  if (!unit.Begin()) return false;
  HGroupDAO groups;
  HTransDAO trades(TradeWriteRight::OptionEvent(StrToInt64(event)));
  if (!groups.DeleteGroups(group) || !m_db->Execute("delete from event_table where event_id = " + event) ||
      !trades.DeleteTransactions(trade, false) || !unit.Commit()) {
    unit.Rollback();
    return false;
  }
  if (HGroupManager* manager = GetGroupManager()) manager->RemoveFixedGroup(symbol, group);
  NotifyRecordChanged(symbol);
  return true;
}

// Expects trans_table to have been imported already, since its map from old to new trade ids is
// used to rewrite the events. With no such map there is nothing to attach events to, and it
// returns true without inserting.
bool EventTable::ImportTag(HTag* element, ImportIdMap& maps) {
  auto trades = maps.find("trans_table");
  if (!m_db || !element || trades == maps.end()) return true;
  const ImportIds& tradeIds = trades->second;
  const HTag::ChildList& children = element->GetChildren("element");
  auto isCover = [](const HTag* child) {
    const int type = StrToInt(child->GetAttribute("event_type"));
    return type == EventTypeCoveredCall || type == EventTypeCoveredPut;
  };
  // The event that follows a cover event (old id one above it) is restored
  // right after it, under the id one above the cover's new id, so that the
  // pair stays adjacent whatever gaps the server's counter leaves.
  std::map<std::int64_t, HTag*> byOldId;
  for (HTag* child : children) byOldId[StrToInt64(child->GetAttribute("event_id"))] = child;
  std::set<const HTag*> done;
  // Inserts one event under newId, after translating its trade ids, and hands back the id the
  // database reports. An id with no mapping is left as read. A zero id counts as failure, because
  // the follower's id is computed from it.
  auto restore = [&](HTag* child, const std::string& newId, unsigned long& id) {
    child->SetAttribute("event_id", newId);
    const std::int64_t trade = child->HasAttribute("trans_id") ? StrToInt64(child->GetAttribute("trans_id")) : -1;
    auto mapped = tradeIds.find(trade);
    if (mapped != tradeIds.end()) child->SetAttribute("trans_id", std::to_string(mapped->second));
    if (child->HasAttribute("gen_trans_id")) {
      const std::int64_t gen = StrToInt64(child->GetAttribute("gen_trans_id"));
      auto mappedGen = gen > 0 ? tradeIds.find(gen) : tradeIds.end();
      if (mappedGen != tradeIds.end()) child->SetAttribute("gen_trans_id", std::to_string(mappedGen->second));
    }
    // The lock covers both the insert and the id lookup, so another insert under the same lock
    // cannot change the last id in between.
    HLockGuard guard(m_db->GetLock());
    if (!m_db->insert(child, "event_table", false)) return false;
    id = 0;
    return m_db->GetLastID(id) && id != 0;
  };
  // The done set matters because a follower is restored early, out of list order, and would
  // otherwise be inserted again on its own turn.
  for (HTag* child : children) {
    if (done.count(child)) continue;
    done.insert(child);
    const std::int64_t oldId = StrToInt64(child->GetAttribute("event_id"));
    unsigned long id = 0;
    // "NULL" lets the server assign the id. A failure ends the transaction here, although it was
    // begun by the caller.
    if (!restore(child, "NULL", id)) {
      m_db->EndTransaction(2);
      return false;
    }
    if (!isCover(child)) continue;
    auto next = byOldId.find(oldId + 1);
    // A follower that was already restored keeps its id, so a pair is kept adjacent only when the
    // cover comes first in the list. A following cover event waits for its own turn, where it can
    // bring its own follower.
    if (next == byOldId.end() || done.count(next->second) || isCover(next->second)) continue;
    done.insert(next->second);
    unsigned long nextId = 0;
    // For example, old cover 40 restored as 112 makes old event 41 become 113, even if the
    // server's counter would have skipped ahead.
    if (!restore(next->second, std::to_string(id + 1), nextId)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  return true;
}
