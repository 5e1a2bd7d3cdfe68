#include "model/events/CorpEventUndoGuard.h"

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

const char* const kCorpEventTradesUsedRefusal =
    "Cannot delete event.\nA transaction it generated is part of an option Exercise/Assign/Expire, Journal Out, "
    "Mark to Market or later corporate action event.\nDelete that event first.";

const char* const kCorpEventLockedRefusal =
    "Cannot delete event.\nOne or more groups related to this event are Locked.\nUnlock those groups first, then "
    "delete the event.";

namespace {

// What a use found by the select below is called in a message.
std::string UseText(const std::string& kind, int code, const std::string& date) {
  std::string text;
  if (kind == "event") {
    switch (code) {
      case EventTypeJournalOut:
        text = "a Journal Out event";
        break;
      case EventTypeExercise:
        text = "an option Exercise event";
        break;
      case EventTypeAssign:
        text = "an option Assign event";
        break;
      case EventTypeExpire:
        text = "an option Expire event";
        break;
      case EventTypeCoveredCall:
      case EventTypeCoveredPut:
        text = "an option cover event";
        break;
      default:
        text = "an option event";
        break;
    }
  } else if (kind == "pair") {
    switch (code) {
      case GroupTypeQMManagedJournalOut:
        text = "a Journal Out event";
        break;
      case GroupTypeQMManagedM2M:
        text = "a Mark to Market event";
        break;
      case GroupTypeQMManagedCover:
        text = "the covering lot of an option Exercise/Assign event";
        break;
      case GroupTypeQMManagedCA:
        text = "a later corporate action";
        break;
      default:
        text = "an option Exercise/Assign/Expire event";
        break;
    }
  } else {
    text = "a later corporate action";
  }
  if (!Trim(date).empty()) {
    // Stored in UTC; shown as the local day.
    HDateTime day(ParseSqlDateTime(date));
    day.UtcToLocal();
    text += " of " + DateToText(day);
  }
  return text;
}

// Each part joins on one indexed trade column. The lot the event reopened is
// what others use: as the source of a Journal Out, the covering lot or chosen
// trade of an exercise or assignment, the lot a mark-to-market, option or
// later corporate-action pair opens, or the origin of a later action's link.
bool SelectUses(Database& db, int eventId, DBQueryResult& rows) {
  const std::string event = std::to_string(eventId);
  std::string types = std::to_string(GroupTypeQMManagedOption) + ", " +
                      std::to_string(GroupTypeQMManagedJournalOut) + ", " + std::to_string(GroupTypeQMManagedM2M) +
                      ", " + std::to_string(GroupTypeQMManagedCover) + ", " +
                      std::to_string(GroupTypeQMManagedCA);
  const std::string links = " from ca_trans_table c, ";
  const std::string own = " c.event_id = " + event + " and ";
  std::string sql = "select 'event', e.event_type, e.event_date" + links + "event_table e where" + own +
                    "e.trans_id = c.open_trans_id" + " union select 'event', e.event_type, e.event_date" + links +
                    "event_table e where" + own + "e.gen_trans_id = c.open_trans_id" +
                    " union select 'event', e.event_type, e.event_date" + links + "event_table e where" + own +
                    "e.gen_trans_id = c.close_trans_id" + " union select 'pair', g.grp_type, t.trans_dttrade" + links +
                    "grp_table g, trans_table t where" + own + "g.trans_id_open = c.open_trans_id and g.grp_type IN (" +
                    types + ") and t.trans_id = g.trans_id_close";
  // The later action's links are found from the event's reopened lots
  // through the origin's index: a join of the link table with itself could
  // walk the event's links once for each of them.
  sql += " union select 'action', o.event_id, x.event_date from ca_trans_table o, corp_event_table x where "
         "o.orig_trans_id IN (select c.open_trans_id from ca_trans_table c where c.event_id = " + event +
         ") and o.event_id <> " + event + " and x.event_id = o.event_id limit 1";
  return db.Select(sql, rows, false, false, false);
}

}  // namespace

bool CorpEventTradesUsedElsewhere(Database& db, int eventId, bool& used) {
  if (eventId < 1) return false;
  DBQueryResult rows;
  if (!SelectUses(db, eventId, rows)) return false;
  used = rows.size() > 0;
  return true;
}

bool DescribeEventTradesUse(Database& db, int eventId, std::string& use) {
  use.clear();
  if (eventId < 1) return false;
  DBQueryResult rows;
  if (!SelectUses(db, eventId, rows)) return false;
  if (rows.size() > 0 && rows[0].size() >= 3) use = UseText(Trim(rows[0][0]), StrToInt(rows[0][1]), rows[0][2]);
  return true;
}

bool DescribeTradesUse(Database& db, const std::string& ids, const std::set<int>& ignored, std::string& use,
                       bool* byUser) {
  use.clear();
  if (byUser) *byUser = false;
  std::string list;
  for (std::size_t at = 0; at <= ids.size();) {
    std::size_t end = ids.find(',', at);
    if (end == std::string::npos) end = ids.size();
    const std::string id = Trim(ids.substr(at, end - at));
    if (!IsSqlInteger(id)) return false;
    list += (list.empty() ? "" : ",") + id;
    at = end + 1;
  }
  if (list.empty()) return true;
  std::string skipped;
  for (int id : ignored) skipped += (skipped.empty() ? "" : ",") + std::to_string(id);
  const std::string types = std::to_string(GroupTypeQMManagedOption) + ", " +
                            std::to_string(GroupTypeQMManagedJournalOut) + ", " +
                            std::to_string(GroupTypeQMManagedM2M) + ", " + std::to_string(GroupTypeQMManagedCover) +
                            ", " + std::to_string(GroupTypeQMManagedCA);
  std::string sql = "select 'event', e.event_type, e.event_date from event_table e where e.trans_id IN (" + list +
                    ") union select 'event', e.event_type, e.event_date from event_table e where e.gen_trans_id IN (" +
                    list + ") union select 'pair', g.grp_type, t.trans_dttrade from grp_table g, trans_table t where "
                    "g.trans_id_open IN (" + list + ") and g.grp_type IN (" + types +
                    ") and t.trans_id = g.trans_id_close";
  if (!skipped.empty())
    sql += " and not exists (select 1 from ca_trans_table c where c.close_trans_id = g.trans_id_close and "
           "c.event_id IN (" + skipped + "))";
  sql += " union select 'action', o.event_id, x.event_date from ca_trans_table o, corp_event_table x where "
         "o.orig_trans_id IN (" + list + ") and x.event_id = o.event_id";
  if (!skipped.empty()) sql += " and o.event_id NOT IN (" + skipped + ")";
  sql += " limit 1";
  DBQueryResult rows;
  if (!db.Select(sql, rows, false, false, false)) return false;
  if (rows.size() > 0 && rows[0].size() >= 3) {
    use = UseText(Trim(rows[0][0]), StrToInt(rows[0][1]), rows[0][2]);
    return true;
  }
  // The user's own use: a sale designated against the trade (a Manual pair
  // the user made) or a group the user locked. A corporate action's own
  // Manual and locked pairs (a closed fraction, a gain beyond the basis, a
  // liquidation) close on a trade the action made, which carries its lock
  // for as long as it is stored; the user's sale never does. (Their link
  // rows are no mark: an earlier action that no longer makes the lot they
  // came from takes those rows with it before their action is applied
  // again.)
  DBQueryResult mine;
  if (!db.Select("select g.grp_locked, t.trans_id, cast(t.trans_dttrade as char), g.grp_type from grp_table g, "
                 "trans_table t where g.trans_id_open IN (" + list + ") and (g.grp_type = " +
                     std::to_string(GroupTypeManual) +
                     " or g.grp_locked = 1) and t.trans_id = g.trans_id_close and ifnull(t.lock_id, 0) <> " +
                     std::to_string(TransLockStatusCA) + " order by g.grp_locked desc limit 1",
                 mine, false, false, false))
    return false;
  if (mine.size() == 0 || mine[0].size() < 4) return true;
  std::string sale = "the sale";
  if (!Trim(mine[0][2]).empty()) {
    HDateTime day(ParseSqlDateTime(mine[0][2]));
    day.UtcToLocal();
    sale += " of " + DateToText(day);
  }
  sale += " (Trans. ID " + Trim(mine[0][1]) + ")";
  use = Trim(mine[0][0]) == "1" ? "a locked group with " + sale : sale + " designated against it";
  if (byUser) *byUser = true;
  return true;
}

bool EventGroupsLocked(Database& db, int eventId, bool& locked) {
  locked = false;
  if (eventId < 1) return false;
  const std::string event = std::to_string(eventId);
  DBQueryResult rows;
  // The pairs the undo would meet: by the links' closing and opening trades.
  if (!db.Select("select 1 from ca_trans_table e, grp_table g where e.event_id = " + event +
                     " and g.trans_id_close = e.close_trans_id and g.grp_locked = 1 union select 1 from "
                     "ca_trans_table e, grp_table g where e.event_id = " + event +
                     " and g.trans_id_open = e.open_trans_id and g.grp_locked = 1 limit 1",
                 rows, false, false, false))
    return false;
  locked = rows.size() > 0;
  return true;
}

bool DescribeDesignatedSales(Database& db, int eventId, std::vector<std::string>& sales) {
  sales.clear();
  if (eventId < 1) return false;
  DBQueryResult rows;
  // A Manual pair opened by a lot the event made whose closing trade no
  // corporate action made: a sale the user designated against the lot.
  if (!db.Select("select distinct t.trans_id, cast(t.trans_dttrade as char) from ca_trans_table e, grp_table g, "
                 "trans_table t where e.event_id = " + std::to_string(eventId) +
                     " and g.trans_id_open = e.open_trans_id and g.grp_type = " + std::to_string(GroupTypeManual) +
                     " and t.trans_id = g.trans_id_close and not exists (select 1 from ca_trans_table c where "
                     "c.close_trans_id = g.trans_id_close) order by t.trans_dttrade, t.trans_id limit 5",
                 rows, false, false, false))
    return false;
  for (const HRow& row : rows) {
    if (row.size() < 2) continue;
    HDateTime day(ParseSqlDateTime(row[1]));
    day.UtcToLocal();
    sales.push_back("the sale of " + DateToText(day) + " (Trans. ID " + Trim(row[0]) + ")");
  }
  return true;
}

bool EventHoldsTrades(Database& db, int eventId, bool& holds) {
  holds = false;
  if (eventId < 1) return false;
  DBQueryResult rows;
  if (!db.Select("select 1 from ca_trans_table where event_id = " + std::to_string(eventId) + " limit 1", rows, false,
                 false, false))
    return false;
  holds = rows.size() > 0;
  return true;
}
