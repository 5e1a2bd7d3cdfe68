/*
 * Stores mark-to-market events: one row per event with its account and date, and link rows that
 * pair the opening and closing trades made for it. InsertEvent comes first, since it puts the new
 * id into the row that the links then refer to. UndoEvent runs its checks, deletes groups, trades
 * and event in one EventWriteUnit, and only then updates the grouping in memory. On import,
 * ImportEventTag must run before ImportTransTag, because the second reads the id map that the
 * first leaves behind.
 */
#include "model/events/HM2MEventDAO.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "core/HTag.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSession.h"
#include "model/events/EventTableUnit.h"
#include "model/events/HM2MEventRows.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kLockedGroups = "Cannot delete event.\nOne or more groups related to this event are Locked.";
const char* const kOtherGroups =
    "A few of the transactions have events or groups against them and can't be deleted. To delete this event, "
    "first remove the events or groups that are creating this restriction.";

std::string ClientId() {
  HSession* session = HSession::Instance();
  return session ? session->GetClientId() : std::string();
}

}  // namespace

HM2MEventDAO::HM2MEventDAO() : m_db(Database::Instance()) {}

bool HM2MEventDAO::ListEvents(DBQueryResult& result) {
  if (!m_db) return false;
  std::string sql =
      "select e.event_id, e.event_date, e.acct_id, a.acct_name from m2m_event_table e, accts_table a "
      "where a.acct_id = e.acct_id";
  std::string client;
  // Without a numeric client id the list covers all accounts.
  if (SqlWholeNumber(ClientId(), client)) sql += " and a.client_id = " + client;
  sql += " order by e.event_date desc";
  return m_db->Select(sql, result);
}

// Account and date are checked before anything is written; a date that parses to 0 is refused. On
// success the row carries the id the database assigned, ready for InsertTrans.
bool HM2MEventDAO::InsertEvent(M2MEventRow& row) {
  if (!m_db) return false;
  std::string account;
  if (!SqlWholeNumber(row.Get(M2MEventRow::kAcctId), account)) return false;
  const PackedTime date = ParseDateTime(row.Get(M2MEventRow::kEventDate));
  if (date == 0) return false;
  unsigned long long id = 0;
  if (!m_db->InsertAndGetId("insert into m2m_event_table (event_id, event_date, acct_id) values (NULL, " +
                                SqlText(HDateTimeToSqlUtc(HDateTime(date))) + ", " + account + ")",
                            id))
    return false;
  row.Set(M2MEventRow::kEventId, std::to_string(id));
  return true;
}

bool HM2MEventDAO::InsertTrans(const M2MTransRow& row) {
  if (!m_db) return false;
  std::string event, open, close;
  if (!SqlWholeNumber(row.Get(M2MTransRow::kEventId), event) ||
      !SqlWholeNumber(row.Get(M2MTransRow::kOpenTransId), open) ||
      !SqlWholeNumber(row.Get(M2MTransRow::kCloseTransId), close))
    return false;
  return m_db->Execute("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (" + event +
                       ", " + open + ", " + close + ")");
}

// One trade of the list on either side of a link is enough. An empty or malformed list and a
// failed query give false.
bool HM2MEventDAO::HasEventsForTrades(const std::string& idList) {
  if (!m_db) return false;
  std::vector<std::string> ids;
  SplitList(idList, ids);
  std::string list;
  if (ids.empty() || !SqlNumberList(ids, list)) return false;
  DBQueryResult rows;
  return m_db->Select("select event_id from m2m_trans_table where open_trans_id IN ( " + list +
                          " ) or close_trans_id IN ( " + list + " ) limit 1",
                      rows, false, false, false) &&
         rows.size() > 0;
}

bool HM2MEventDAO::HasEventsOfAccount(const std::string& acctId) {
  std::string account;
  if (!m_db || !SqlWholeNumber(acctId, account)) return false;
  DBQueryResult rows;
  return m_db->Select("select event_id from m2m_event_table where acct_id = " + account + " limit 1", rows, false,
                      false, false) &&
         rows.size() > 0;
}

// An account without events still gives true, with latest set to RangeStartDate(1). On false,
// latest is left untouched.
bool HM2MEventDAO::GetAccountSummary(int acctId, HDateTime& latest) {
  if (!m_db) return false;
  DBQueryResult rows;
  // MAX over no rows is NULL, which IFNULL turns into 0; the count, not the date, decides whether
  // an event exists.
  if (!m_db->Select("select COUNT(event_id), IFNULL(MAX(event_date), 0) from m2m_event_table where acct_id = " +
                        std::to_string(acctId),
                    rows, false, false, false) ||
      rows.size() == 0 || rows[0].size() < 2)
    return false;
  if (StrToInt64(rows[0][0]) > 0) {
    HDateTime date(ParseSqlDateTime(rows[0][1]));
    // Event dates are stored in UTC, as InsertEvent writes them.
    date.UtcToLocal();
    latest = date;
  } else {
    latest = HDateTime(RangeStartDate(1));
  }
  return true;
}

// All refusals come before the first write. The user sees a message when a lock, another group or
// another event stands in the way; the remaining failures return false silently, so the caller has
// to report them.
bool HM2MEventDAO::UndoEvent(const std::string& eventId) {
  std::string event;
  if (!m_db || !SqlWholeNumber(eventId, event)) return false;
  // Only an event of one of the current client's accounts.
  std::string client;
  if (SqlWholeNumber(ClientId(), client)) {
    DBQueryResult owner;
    if (!m_db->Select("select e.event_id from m2m_event_table e, accts_table a where e.acct_id = a.acct_id "
                      "and e.event_id = " + event + " and a.client_id = " + client,
                      owner, false, false, false) ||
        owner.size() == 0)
      return false;
  }
  // Matches groups on either side: those closed by the pair's closing trade and those opened by
  // its opening trade. The second condition also finds a group in which the generated opening lot
  // was later closed by some other trade.
  const std::string from =
      " from grp_table g, m2m_trans_table m, trans_table t where m.event_id = " + event +
      " and t.trans_id = m.open_trans_id and (g.trans_id_close = m.close_trans_id or "
      "g.trans_id_open = m.open_trans_id)";
  DBQueryResult states;
  if (!m_db->Select("select m.open_trans_id, m.close_trans_id, g.grp_locked, g.grp_type" + from, states, false,
                    false, false))
    return false;
  // Locks are looked for in all rows before the types are, so the lock message wins when both
  // reasons apply.
  for (const HRow& row : states)
    if (row.size() > 2 && Trim(row[2]) == "1") {
      ShowMessage(kLockedGroups, platform::kMbIconInformation);
      return false;
    }
  // Only groups of type 5 may go with the event. Any other type means that one of the trades is
  // used elsewhere, and deleting it would break that group.
  for (const HRow& row : states)
    if (row.size() > 3 && Trim(row[3]) != "5") {
      ShowMessage(kOtherGroups, platform::kMbIconInformation);
      return false;
    }
  // A generated trade that an option or Journal Out event names (a chosen
  // or covering lot, a Journal Out's source) stays until that event goes.
  DBQueryResult namedRows;
  std::string namedSql;
  // Two event columns times two link columns make four selects. They are joined by union, and
  // since one hit is enough to refuse, the limit applies to the joined result.
  for (const char* named : {"e.trans_id", "e.gen_trans_id"})
    for (const char* trade : {"m.open_trans_id", "m.close_trans_id"})
      namedSql += std::string(namedSql.empty() ? "" : " union ") +
                  "select e.event_id from event_table e, m2m_trans_table m where m.event_id = " + event + " and " +
                  named + " = " + trade;
  if (!m_db->Select(namedSql + " limit 1", namedRows, false, false, false)) return false;
  if (namedRows.size() > 0) {
    ShowMessage(kOtherGroups, platform::kMbIconInformation);
    return false;
  }
  DBQueryResult rows;
  if (!m_db->Select("select g.grp_id, m.open_trans_id, m.close_trans_id, t.sym_name" + from + " order by g.grp_id",
                    rows, false, false, false))
    return false;
  // Link rows whose trades no stored group names (none, normally) still go.
  DBQueryResult links;
  if (!m_db->Select("select open_trans_id, close_trans_id from m2m_trans_table where event_id = " + event, links,
                    false, false, false))
    return false;
  std::string trades, groups;
  std::map<std::string, std::string> symbolOfGroup;
  // Collects the group ids for the deletion and remembers the opening trade's symbol for each,
  // because neither can be read once the rows are gone.
  for (const HRow& row : rows) {
    if (row.size() < 4) continue;
    if (!groups.empty()) groups += ", ";
    groups += row[0];
    symbolOfGroup[row[0]] = row[3];
  }
  // The trade list comes from the link rows, not from the groups, so it also holds trades that no
  // group names. A link with open 4 and close 5 adds "5, 4".
  for (const HRow& row : links) {
    if (row.size() < 2) continue;
    if (!trades.empty()) trades += ", ";
    trades += row[1] + ", " + row[0];
  }

  EventWriteUnit unit(m_db);
  if (!unit.Begin()) return false;
  HGroupDAO groupStore;
  HTransDAO transStore(TradeWriteRight::MarkToMarket(StrToInt64(event)));
  // Groups are deleted before the trades they name, and the event row last. The first failure
  // skips the rest, and the rollback restores what was already deleted.
  if (!groupStore.DeleteGroups(groups) || (!trades.empty() && !transStore.DeleteTransactions(trades, false)) ||
      !m_db->Execute("delete from m2m_event_table where event_id = " + event)) {
    unit.Rollback();
    return false;
  }
  // Notifications and the group manager wait for the commit; otherwise a failed deletion would
  // leave memory without groups that the database still has.
  if (!unit.Commit()) return false;
  // Each symbol's pairs leave the fixed grouping in one pass, and the symbol
  // is announced once.
  std::map<std::string, std::set<std::int64_t>> groupsOfSymbol;
  // Turns the map round from group to symbol into symbol to groups: 11 and 12 of XYZ and 13 of ABC
  // become XYZ with {11, 12} and ABC with {13}.
  for (const auto& [group, symbol] : symbolOfGroup) {
    std::set<std::int64_t>& ids = groupsOfSymbol[symbol];
    if (IsSqlInteger(Trim(group))) ids.insert(StrToInt64(Trim(group)));
  }
  HGroupManager* manager = GetGroupManager();
  for (const auto& [symbol, ids] : groupsOfSymbol) {
    NotifyRecordChanged(symbol);
    if (manager) manager->RemoveFixedGroups(symbol, ids);
  }
  return true;
}

// Gives each imported event a new id and records old to new in maps. Without a tag or an account
// map there is nothing to do, and that counts as success.
bool HM2MEventDAO::ImportEventTag(HTag* tag, ImportIdMap& maps) {
  auto accounts = maps.find("accts_table");
  if (!tag || accounts == maps.end()) return true;
  ImportIds events;
  for (HTag* element : tag->GetChildren("element")) {
    // The old id must be read before the attribute is overwritten; the NULL makes the database
    // assign a fresh one.
    const std::int64_t oldId = StrToInt64(element->GetAttribute("event_id"));
    element->SetAttribute("event_id", "NULL");
    auto account = accounts->second.find(StrToInt64(element->GetAttribute("acct_id")));
    if (account != accounts->second.end()) element->SetAttribute("acct_id", std::to_string(account->second));
    // Held over the insert and GetLastID, so that no other thread's insert can come between and
    // supply the wrong id.
    HLockGuard guard(m_db->GetLock());
    if (!m_db->insert(element, "m2m_event_table", false)) {
      m_db->EndTransaction(2);
      return false;
    }
    unsigned long id = 0;
    if (!m_db->GetLastID(id) || id == 0) return false;
    // If event 7 of the import is stored as 52, this entry lets ImportTransTag change event_id 7
    // to 52 in the link rows.
    events[oldId] = static_cast<std::int64_t>(id);
  }
  maps["m2m_event_table"] = events;
  return true;
}

// Needs the maps of both trades and events; if either is absent, no link is imported and the
// result is still true.
bool HM2MEventDAO::ImportTransTag(HTag* tag, ImportIdMap& maps) {
  auto trades = maps.find("trans_table");
  auto events = maps.find("m2m_event_table");
  if (!tag || trades == maps.end() || events == maps.end()) return true;
  auto mapped = [](HTag* element, const char* attribute, const ImportIds& ids) {
    // An id that is not in the map stays as it was in the tag.
    auto it = ids.find(StrToInt64(element->GetAttribute(attribute)));
    if (it != ids.end()) element->SetAttribute(attribute, std::to_string(it->second));
  };
  for (HTag* element : tag->GetChildren("element")) {
    mapped(element, "event_id", events->second);
    mapped(element, "open_trans_id", trades->second);
    mapped(element, "close_trans_id", trades->second);
    if (!m_db->insert(element, "m2m_trans_table", false)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  return true;
}
