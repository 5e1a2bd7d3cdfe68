/*
 * Builds the SQL that reads option events together with the trades, groups and accounts they join,
 * and hands back rows or a plain yes or no. Ids pass through SqlWholeNumber and symbols through
 * SqlText before they are joined into a statement, and the client filter comes from the session
 * through the two helpers below. FindEventsOfTrade first asks FindEventsByTrade which join fits a
 * trade; the other queries stand alone and keep no state between calls. The two CSV writers at the
 * end work on finished results and do not touch the database.
 */
#include <fstream>
#include <sstream>

#include "core/EnumTypes.h"
#include "core/FileUtil.h"
#include "core/HFieldRecord.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/events/EventTable.h"

namespace {

// The current client's id as a checked number; empty when no client is
// selected.
std::string ClientNumber() {
  HSession* session = HSession::Instance();
  std::string client;
  if (session && SqlWholeNumber(session->GetClientId(), client)) return client;
  return std::string();
}

// A client id that matches no account, for statements that need one.
std::string ClientOrNone() {
  const std::string client = ClientNumber();
  // An empty string would leave "a.client_id = " without a right-hand side, so GetEventGroups and
  // GetOpenLotEventDates take this form. Queries that drop the filter when no client is selected
  // use ClientNumber instead.
  return client.empty() ? std::string("-1") : client;
}

}  // namespace

// True when the event's generated trade is the open or close side of a group whose type is not 3
// to 7; a group of type 5, for example, does not count. A malformed id or a failed query also
// gives false.
bool EventTable::IsGeneratedTradeGrouped(const std::string& eventId) {
  std::string event;
  if (!SqlWholeNumber(eventId, event)) return false;
  DBQueryResult rows;
  return Select("select g.grp_id from grp_table g, event_table e where (g.trans_id_close = e.gen_trans_id or "
                "g.trans_id_open = e.gen_trans_id) and e.event_id = " + event +
                " and g.grp_type NOT IN(3, 6, 5, 7, 4)",
                rows) &&
         rows.size() > 0;
}

// The cover event is expected directly before its event: for event 42 the query looks at 41 and
// accepts it only with type 2 or 3. This relies on the two being stored with consecutive ids, as
// the third select of GetEventGroups does. The return value tells only whether the query ran, so
// the caller must look at the row count.
bool EventTable::FindCoverEvent(const std::string& eventId, DBQueryResult& result) {
  std::string event;
  if (!SqlWholeNumber(eventId, event)) return false;
  return Select("select event_id from event_table where event_id = " + std::to_string(StrToInt64(event) - 1) +
                    " and event_type IN ( 2 , 3)",
                result);
}

// Lists events of types 0 and 1 only. Without a current client the list spans all clients, and an
// empty symbol means every symbol. The outcome of the query is not returned, so a failure looks to
// the caller like whatever the result then holds.
void EventTable::ListEvents(DBQueryResult& result, const std::string& symbol) {
  std::string sql =
      "select a.event_id, a.trans_id, a.event_type, a.event_date, a.event_qty, a.gen_trans_id, b.sym_name, "
      "c.acct_name, b.trans_dttrade from event_table a, trans_table b, accts_table c "
      "where a.trans_id = b.trans_id and b.acct_id = c.acct_id";
  const std::string client = ClientNumber();
  if (!client.empty()) sql += " and c.client_id = " + client;
  if (!symbol.empty()) sql += " and b.sym_name = " + SqlText(symbol);
  sql += " and a.event_type IN (0, 1) order by sym_name asc, event_date asc";
  Select(sql, result);
}

// Joins two sets of lots. The first half takes trades that already open a group and subtracts the
// grouped quantity; the second takes trades that open none, found by the LEFT JOIN with a NULL
// group, and offers them in full. Quantities are stored times 1,000,000: a lot of 100000000 with
// groups of 40000000 comes out as 60. A lot that is grouped in full still appears, with 0.
void EventTable::GetAvailableOpenLots(DBQueryResult& result, const std::string& symbol) {
  const std::string client = ClientNumber();
  const std::string clientFilter = client.empty() ? std::string() : " and a.client_id = " + client;
  // Each filter starts with " and", so it can only follow an existing where condition, and an
  // empty one drops out cleanly.
  const std::string dupFilter = g_bShowDuplicates ? std::string() : " and t.trans_dup <> 1 ";
  const std::string symbolFilter = symbol.empty() ? std::string() : " and t.sym_name = " + SqlText(symbol);
  const std::string first = "select t.trans_id, t.trans_dttrade, t.sym_name, t.trans_unitprice, ";
  const std::string sql =
      first + "@avail_qty:=round((t.trans_qty-SUM(g.grp_qty))/1000000,6), a.acct_name, round(t.trans_qty/1000000,6) "
      "from trans_table t, grp_table g, accts_table a where t.trans_id = g.trans_id_open and t.acct_id = a.acct_id " +
      clientFilter + dupFilter + symbolFilter + " GROUP BY t.trans_id UNION " + first +
      "@avail_qty:= round(t.trans_qty/1000000,6), a.acct_name, round(t.trans_qty/1000000,6) from accts_table a "
      "LEFT JOIN trans_table t ON "
      "(t.acct_id = a.acct_id) LEFT JOIN grp_table g ON (t.trans_id = g.trans_id_open) where g.trans_id_open IS NULL "
      "and t.trans_pos IN (1,3) and t.trans_type <> 2" +
      dupFilter + clientFilter + symbolFilter;
  Select(sql, result);
}

// An empty openTransId is read as 0, which means the events of all lots. Four selects are stacked
// with UNION, so they must keep the same columns in the same order; a column added to one has to
// be added to all, and the shared middle part lives in common.
bool EventTable::GetEventGroups(DBQueryResult& result, const std::string& openTransId) {
  std::string open;
  if (!SqlWholeNumber(openTransId.empty() ? std::string("0") : openTransId, open)) return false;
  const std::string client = ClientOrNone();
  const bool oneTrade = StrToInt64(open) != 0;
  const std::string tail = "and e.event_type IN ( 4, 6, 5) and a.acct_id = t1.acct_id and a.client_id = " + client +
                           " ";
  const std::string tradeFilter = oneTrade ? "and g.trans_id_open = " + open + " " : std::string();
  const std::string tables =
      " from accts_table a, event_table e, trans_table t1, trans_table t2, trans_table t3, sym_table s, "
      "grp_table g ";
  const std::string common =
      "s.sym_cont_size, s.sym_under, s.sym_exp_date, e.event_type, g.trans_id_open, t1.trans_qty, "
      "t1.trans_action, g.grp_id, ";
  // The inner join to t3 keeps only events with a generated trade; the fourth select picks up the
  // others.
  const std::string generatedWhere =
      "where e.trans_id = g.trans_id_close and g.trans_id_close = t2.trans_id and t2.sym_name = s.sym_name "
      "and g.trans_id_open = t1.trans_id and t3.trans_id = e.gen_trans_id and e.gen_trans_id IS NOT NULL ";
  // The option side of an event: t2 is the closing trade, and the option quantity stands in the
  // seventh column with 0 in the sixth.
  const std::string select1 =
      "select e.event_id, e.event_date, t2.trans_action, t2.sym_name, t2.trans_exassadj, 0, "
      "round(e.event_qty/1000000,6), t2.trans_total, " + common +
      "g.trans_id_close, e.gen_trans_id, t1.trans_dttrade, t3.trans_misc_fee" + tables + generatedWhere + tail +
      tradeFilter;
  // The underlying side of the same event, read from the generated trade t3. The sixth column
  // holds contracts times contract size: an event_qty of 2000000 and a sym_cont_size of 100000000
  // give 2 * 100 = 200.
  const std::string select2 =
      "select e.event_id, e.event_date, t3.trans_action, t3.sym_name, t3.trans_exassadj, "
      "round(e.event_qty/1000000,6) * round(s.sym_cont_size/1000000,6), 0, t3.trans_total, " + common +
      "t3.trans_id, e.gen_trans_id, t1.trans_dttrade, t3.trans_misc_fee" + tables + generatedWhere + tail +
      tradeFilter;
  // Events reached through their cover event e2, whose id is one lower. The group's open lot is
  // here the trade that e2 generated, so a requested lot is matched against e2.trans_id instead of
  // g.trans_id_open. That is why this select spells out its conditions and does not use tail and
  // tradeFilter.
  const std::string select3 =
      "select distinct e.event_id, e.event_date, t3.trans_action, t3.sym_name, t3.trans_exassadj, "
      "round(e.event_qty/1000000,6) * round(s.sym_cont_size/1000000,6), 0, t3.trans_total, " + common +
      "t3.trans_id, e.gen_trans_id, t1.trans_dttrade, t3.trans_misc_fee" + tables + ", event_table e2 " +
      "where e2.gen_trans_id = g.trans_id_open and e2.trans_id = t2.trans_id and t2.sym_name = s.sym_name and "
      "g.trans_id_open = t1.trans_id and t3.trans_id = e2.gen_trans_id and e.gen_trans_id IS NOT NULL "
      "and e.event_type IN ( 4, 6, 5) and e2.event_type IN ( 2, 3) and e2.event_id = e.event_id - 1 "
      "and a.acct_id = t1.acct_id and a.client_id = " + client + " " +
      (oneTrade ? "and e2.trans_id = " + open + " " : std::string()) + " group by e.event_id";
  // Events without a generated trade have no t3 to join, so the fee column is a constant 0.
  const std::string select4 =
      "select e.event_id, e.event_date, t2.trans_action, t2.sym_name, t2.trans_exassadj, 0, "
      "round(e.event_qty/1000000,6), t2.trans_total, " + common +
      "g.trans_id_close, e.gen_trans_id, t1.trans_dttrade, 0 "
      "from accts_table a, event_table e, trans_table t1, trans_table t2, sym_table s, grp_table g "
      "where e.trans_id = g.trans_id_close and g.trans_id_close = t2.trans_id and t2.sym_name = s.sym_name "
      "and g.trans_id_open = t1.trans_id and e.gen_trans_id IS NULL " + tail + tradeFilter;
  return Select(select1 + " UNION " + select2 + " UNION " + select3 + " UNION " + select4, result, false, true,
                true);
}

// Looks only at the generated side of events of types 4, 5 and 6. FindEventsByTrade is the
// counterpart for types 2 and 3 and accepts either side. Both give false for a malformed id or a
// failed query as well as for no match.
bool EventTable::FindEventsByGeneratedTrade(const std::string& transId) {
  std::string trade;
  if (!SqlWholeNumber(transId, trade)) return false;
  DBQueryResult rows;
  return Select("select event_id from event_table where event_type IN (4,5,6) and gen_trans_id = " + trade, rows,
                false, false, false) &&
         rows.size() > 0;
}

// The amount is the event's contracts times the opening trade's total per stored unit of quantity.
// A stored total of 1500000000 on a stored quantity of 5000000, with an event_qty of 2000000,
// yields 2 * 1500000000 / 5000000 = 600. One row comes back for each group that the event's trade
// closes.
bool EventTable::GetEventAdjustment(const std::string& eventId, DBQueryResult& result) {
  std::string event;
  if (!SqlWholeNumber(eventId, event)) return false;
  return Select("SELECT e.gen_trans_id, (round(e.event_qty/1000000,6))*t2.trans_total/t2.trans_qty"
                " FROM event_table e, trans_table t1, trans_table t2, sym_table s, grp_table g"
                " where t1.trans_id = e.trans_id and s.sym_name = t1.sym_name and g.trans_id_close = t1.trans_id"
                " and t2.trans_id = g.trans_id_open and e.event_id = " + event,
                result, false, false, false);
}

bool EventTable::FindEventsByTrade(const std::string& transId) {
  std::string trade;
  if (!SqlWholeNumber(transId, trade)) return false;
  DBQueryResult rows;
  return Select("select event_id from event_table where event_type IN (2,3) and (gen_trans_id = " + trade +
                    " OR trans_id = " + trade + ")",
                rows, false, false, false) &&
         rows.size() > 0;
}

void EventTable::GetOpenLotEventDates(DBQueryResult& result) {
  // Only lots of the current client's accounts: the account is the open
  // lot's own.
  Select("select g.trans_id_open, e.event_date from event_table e, grp_table g, accts_table a, trans_table t "
         "where e.event_type IN (6) and g.trans_id_close = e.trans_id and t.trans_id = g.trans_id_open "
         "and a.acct_id = t.acct_id and a.client_id = " + ClientOrNone() + " group by g.trans_id_open",
         result, false, true, true);
}

bool EventTable::SelectEventsOfType(DBQueryResult& result, const std::string& accountSelector, int eventType,
                                    const HDateTime& from, const HDateTime& to) {
  std::string selector;
  if (!SqlWholeNumber(accountSelector, selector)) return false;
  std::string sql =
      "select e.event_id, e.trans_id, t.trans_action, t.sym_name from event_table e, trans_table t, accts_table a"
      " where t.trans_id = e.trans_id and t.acct_id = a.acct_id and e.event_type = " + std::to_string(eventType);
  // One date alone does not limit anything. Both ends of the range are included and are compared
  // in the UTC form.
  if (!from.IsZero() && !to.IsZero())
    sql += " and e.event_date >= " + SqlText(HDateTimeToSqlUtc(from)) + " and e.event_date <= " +
           SqlText(HDateTimeToSqlUtc(to));
  const std::string client = ClientNumber();
  // "-1" takes the client's accounts, "-2" those with acct_tax 1 and "-3" those with acct_tax 0.
  // These meanings need a current client; otherwise, as for any other number, the selector itself
  // is compared with acct_id.
  if (selector == "-1" && !client.empty())
    sql += " and a.client_id = " + client;
  else if (selector == "-2" && !client.empty())
    sql += " and a.acct_tax = 1 and a.client_id = " + client;
  else if (selector == "-3" && !client.empty())
    sql += " and a.acct_tax = 0 and a.client_id = " + client;
  else
    sql += " and a.acct_id = " + selector;
  return Select(sql + " order by e.event_id", result, false, false, false);
}

// Which join applies depends on the part the trade plays, so the caller must pass the trade's own
// action. True means that at least one event was found.
bool EventTable::FindEventsOfTrade(const std::string& transId, int action, DBQueryResult& result) {
  std::string trade;
  if (!SqlWholeNumber(transId, trade)) return false;
  const std::string first = "select e.event_id, e.event_type, t.trans_action";
  std::string sql;
  const bool eventResult = (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) ||
                           (action >= TransActionAutoExerciseCall && action <= TransActionAutoAssignPut);
  // A trade whose action is itself an event result is the event's trans_id. A trade named by an
  // event of type 2 or 3 is followed through the group it opens to the event whose generated trade
  // closes it. Any other trade is looked up as the generated one. The first and last case leave
  // out types 2 and 3, so a cover event is not returned in place of the main one.
  if (eventResult)
    sql = first + " from event_table e, trans_table t where t.trans_id = e.trans_id and e.trans_id = " + trade +
          " and e.event_type NOT IN ( 2, 3 )";
  else if (FindEventsByTrade(trade))
    sql = first + " from event_table e, grp_table g, trans_table t where g.trans_id_open = " + trade +
          " and e.gen_trans_id = g.trans_id_close and t.trans_id = e.trans_id";
  else
    sql = first + " from event_table e, trans_table t where t.trans_id = e.trans_id and e.gen_trans_id = " + trade +
          " and e.event_type NOT IN ( 2, 3 )";
  return Select(sql + " order by e.event_id", result, false, false, false) && result.size() > 0;
}

// Gives -1 when the lot has no event of type 6, 1 when the date is strictly later than that event,
// and 0 otherwise. A malformed id or a failed query also ends in 0, so 0 does not prove that an
// event exists.
int EventTable::GetOpenLotEventDate(const std::string& openTransId, const std::string& date) {
  std::string open;
  if (!SqlWholeNumber(openTransId, open)) return 0;
  DBQueryResult rows;
  if (!Select("select e.event_date from event_table e, grp_table g where g.trans_id_open = " + open +
                  " and e.trans_id = g.trans_id_close and e.event_type = 6 group by g.trans_id_open",
              rows, false, false, false))
    return 0;
  if (rows.size() == 0 || rows[0].empty()) return -1;
  const PackedTime eventDate = StrToInt64(rows[0][0]);
  return eventDate > 0 && ParseDateTime(date) > eventDate ? 1 : 0;
}

// ---------------------------------------------------------------------------
// CSV writers

bool WriteResultToCsvFile(const DBQueryResult& result, const std::string& header, const std::string& path,
                          bool append) {
  // The whole text is built before the file is opened, because opening for append creates a
  // missing file and the existence test would then suppress the header.
  std::ostringstream text;
  if (!append || !FindFileExists(path)) text << header;
  for (const HRow& row : result) {
    HFieldRecord line;
    for (size_t i = 0; i < row.size(); ++i) line.AddField(static_cast<int>(i), row[i]);
    line.WriteCsv(text, ',');
  }
  // Binary mode keeps the line ends as WriteCsv made them. Without append an earlier file is
  // replaced.
  std::ofstream out(path, append ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text.str();
  // Closing flushes the buffer, so a write error that shows up only then still turns the result
  // false.
  out.close();
  return static_cast<bool>(out);
}

// Always appends: two calls on a new path leave one header followed by two records.
bool WriteRecordsToCsvFile(const HFieldRecord& record, const std::string& header, const std::string& path) {
  std::ostringstream text;
  if (!FindFileExists(path)) text << header;
  record.WriteCsv(text, ',');
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out << text.str();
  out.close();
  return static_cast<bool>(out);
}
