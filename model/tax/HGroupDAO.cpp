#include "model/tax/HGroupDAO.h"

#include <algorithm>
#include "model/tax/SymbolsTradesSql.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/GroupRow.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransStoreSql.h"

using transsql::ClientIdOrNone;
using transsql::DupFilter;
using transsql::Number;
using transsql::NumberList;
using transsql::Text;
using transsql::UtcLiteral;
using transsql::WholeNumber;

namespace {

// The last group id; guarded by GroupIdLock.
std::int64_t g_lastGroupId = 0;

void SetLastGroupId(std::int64_t id) {
  HLockGuard guard(GroupIdLock);
  g_lastGroupId = id;
}

// The new id of an old one in a table's id map; false when it is not there.
bool Translate(const ImportIds& map, const std::string& oldText, std::int64_t& newId) {
  if (!IsSqlInteger(oldText)) return false;
  auto it = map.find(StrToInt64(oldText));
  if (it == map.end()) return false;
  newId = it->second;
  return true;
}

// An amount or quantity in the stored form (millionths) as SQL text; false
// for a value that is not finite or does not fit the column.
bool Scaled(double value, std::string& text) {
  const double scaled = std::round(value * 1000000.0);
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.0e18) return false;
  text = std::to_string(static_cast<long long>(scaled));
  return true;
}

// Runs the steps as one unit: a transaction of their own, or a nested level
// of the caller's open one, so a failure takes back only their own
// statements. The database lock is held throughout, so no other thread's
// statement comes between.
bool RunAsOneUnit(Database* db, const std::function<bool()>& steps) {
  if (!db->BeginTransaction()) return false;
  if (!steps()) {
    db->EndTransaction(2);
    return false;
  }
  return db->EndTransaction(1);
}

// Runs the three deletes of a checked id list.
bool DeleteGroupRows(Database* db, const std::string& list) {
  for (const char* table : {"ws_adj_table", "cb_adj_table", "grp_table"}) {
    if (!db->Execute(std::string("delete from ") + table + " where grp_id IN ( " + list + " )")) return false;
  }
  return true;
}

}  // namespace

HGroupDAO::HGroupDAO() : m_db(Database::Instance()) {}

HGroupDAO::~HGroupDAO() = default;

// ---------------------------------------------------------------------------
// Writes

bool HGroupDAO::insert(HTaxGroupPair* pair) {
  if (!pair || !pair->m_Open) return false;
  std::string openId, closeId;
  if (!WholeNumber(pair->m_Open->m_Id, openId)) return false;
  if (pair->m_Close && !WholeNumber(pair->m_Close->m_Id, closeId)) return false;
  std::string shortGain, longGain, veryLongGain, quantity, openQuantity;
  if (!Scaled(pair->m_Gains.m_dShort, shortGain) || !Scaled(pair->m_Gains.m_dLong, longGain) ||
      !Scaled(pair->m_Gains.m_dVeryLong, veryLongGain) || !Scaled(pair->m_Quantity, quantity) ||
      !Scaled(pair->m_Open->m_QuantityUsed, openQuantity))
    return false;

  std::string columns = "grp_id, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, trans_id_open";
  std::string values =
      "NULL, " + shortGain + ", " + longGain + ", " + veryLongGain + ", " + quantity + ", " + openQuantity + ", " + openId;
  if (!closeId.empty()) {
    columns += ", trans_id_close";
    values += ", " + closeId;
  }
  columns += ", grp_type, grp_locked";
  values += ", " + std::to_string(pair->m_GroupType) + ", " + std::to_string(pair->m_Locked);

  // The insert and the read of its key are one step, so the id is this
  // insert's own also while other threads insert.
  unsigned long long id = 0;
  if (!m_db->InsertAndGetId("insert into grp_table (" + columns + ") values ( " + values + " )", id) || id == 0)
    return false;
  SetLastGroupId(static_cast<std::int64_t>(id));
  pair->m_Id = static_cast<std::int64_t>(id);
  return true;
}

namespace {

// The values of a pair's new group in the column order of kGroupColumns;
// false for a pair that cannot be written.
const char* const kGroupColumns =
    "grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_qty, grp_open_qty, trans_id_open, trans_id_close, grp_type, grp_locked";

bool GroupValues(const HTaxGroupPair* pair, std::string& values) {
  if (!pair || !pair->m_Open) return false;
  std::string openId, closeId = "NULL";
  if (!WholeNumber(pair->m_Open->m_Id, openId)) return false;
  if (pair->m_Close && !WholeNumber(pair->m_Close->m_Id, closeId)) return false;
  std::string shortGain, longGain, veryLongGain, quantity, openQuantity;
  if (!Scaled(pair->m_Gains.m_dShort, shortGain) || !Scaled(pair->m_Gains.m_dLong, longGain) ||
      !Scaled(pair->m_Gains.m_dVeryLong, veryLongGain) || !Scaled(pair->m_Quantity, quantity) ||
      !Scaled(pair->m_Open->m_QuantityUsed, openQuantity))
    return false;
  values = "(" + shortGain + ", " + longGain + ", " + veryLongGain + ", " + quantity + ", " + openQuantity + ", " +
           openId + ", " + closeId + ", " + std::to_string(pair->m_GroupType) + ", " + std::to_string(pair->m_Locked) +
           ")";
  return true;
}

constexpr size_t kRowsPerStatement = 1000;

}  // namespace

bool HGroupDAO::InsertMany(const std::vector<HTaxGroupPair*>& pairs) {
  for (size_t first = 0; first < pairs.size(); first += kRowsPerStatement) {
    const size_t end = std::min(pairs.size(), first + kRowsPerStatement);
    std::string sql = std::string("insert into grp_table (") + kGroupColumns + ") values ";
    for (size_t i = first; i < end; ++i) {
      std::string values;
      if (!GroupValues(pairs[i], values)) return false;
      if (i > first) sql += ", ";
      sql += values;
    }
    // The server gives the first row's id; the rows of one statement are
    // numbered one after the other, which the count below confirms.
    unsigned long long id = 0;
    if (!m_db->InsertAndGetId(sql, id) || id == 0) return false;
    const unsigned long long last = id + (end - first) - 1;
    DBQueryResult count;
    if (!m_db->Select("select count(*) from grp_table where grp_id between " + std::to_string(id) + " and " +
                          std::to_string(last),
                      count, false, false, false) ||
        count.size() != 1 || count[0].empty() || StrToInt64(count[0][0]) != static_cast<std::int64_t>(end - first))
      return false;
    for (size_t i = first; i < end; ++i) pairs[i]->m_Id = static_cast<std::int64_t>(id + (i - first));
    SetLastGroupId(static_cast<std::int64_t>(last));
  }
  return true;
}

bool HGroupDAO::SetLockedMany(const std::vector<std::string>& grpIds, bool locked) {
  for (size_t first = 0; first < grpIds.size(); first += kRowsPerStatement) {
    const size_t end = std::min(grpIds.size(), first + kRowsPerStatement);
    std::string list;
    for (size_t i = first; i < end; ++i) {
      std::string id;
      if (!WholeNumber(grpIds[i], id)) return false;
      if (!list.empty()) list += ",";
      list += id;
    }
    if (!m_db->Execute(std::string("update grp_table set grp_locked = ") + (locked ? "1" : "0") +
                       " where grp_id IN ( " + list + " )"))
      return false;
  }
  return true;
}

bool HGroupDAO::DeleteGroups(const std::string& idList) {
  if (Trim(idList).empty()) return true;
  std::string list;
  if (!NumberList(idList, list)) return false;
  return RunAsOneUnit(m_db, [this, &list]() { return DeleteGroupRows(m_db, list); });
}

bool HGroupDAO::modify(GroupRow& row) {
  std::string id;
  if (!WholeNumber(row.Get(GroupRow::kGrpId), id)) return false;
  DBData record("grp_schema");
  const std::pair<const char*, int> fields[] = {
      {"grp_st_gl", GroupRow::kStGain},         {"grp_lt_gl", GroupRow::kLtGain},
      {"grp_vlt_gl", GroupRow::kVltGain},       {"grp_qty", GroupRow::kGrpQty},
      {"trans_id_open", GroupRow::kTransIdOpen}, {"trans_id_close", GroupRow::kTransIdClose},
      {"grp_type", GroupRow::kGrpType},         {"grp_open_qty", GroupRow::kOpenQty},
      {"grp_locked", GroupRow::kLocked}};
  for (const auto& [column, field] : fields)
    if (!record.SetField(column, row.Get(field))) return false;
  return m_db->modify(record, "grp_table", "grp_id = " + id);
}

bool HGroupDAO::SetLocked(const std::string& grpId) {
  std::string id;
  if (!WholeNumber(grpId, id)) return false;
  return m_db->Execute("update grp_table set grp_locked = 1 where grp_id = " + id);
}

bool HGroupDAO::SetUnlocked(const std::string& grpId) {
  std::string id;
  if (!WholeNumber(grpId, id)) return false;
  return m_db->Execute("update grp_table set grp_locked = 0 where grp_id = " + id);
}

bool HGroupDAO::SaveGroups(HTaxGroup* groups) {
  // What a failure must give back in memory.
  const std::int64_t lastId = GetLastGroupId();
  std::vector<std::pair<HTaxGroupPair*, std::int64_t>> ids;
  if (groups)
    for (const auto& entry : *groups) ids.emplace_back(entry.second, entry.second->m_Id);

  const bool saved = RunAsOneUnit(m_db, [this, groups]() {
    // The current client's groups: those whose opening trade is in one of
    // its accounts (every group has an opening trade).
    DBQueryResult stored;
    if (!m_db->Select("select g.grp_id from grp_table g, trans_table t, accts_table a where g.trans_id_open = "
                      "t.trans_id and t.acct_id = a.acct_id and a.client_id = " +
                          ClientIdOrNone(),
                      stored, false, false, false))
      return false;
    std::string list;
    for (const HRow& row : stored) {
      std::string id;
      if (row.empty() || !WholeNumber(row[0], id)) return false;
      if (!list.empty()) list += ",";
      list += id;
    }
    if (!list.empty() && !DeleteGroupRows(m_db, list)) return false;
    if (!groups) return true;
    for (const auto& entry : *groups)
      if (!insert(entry.second)) return false;
    return true;
  });
  if (!saved) {
    for (const auto& [pair, id] : ids) pair->m_Id = id;
    SetLastGroupId(lastId);
  }
  return saved;
}

bool HGroupDAO::ImportGroups(HTag* table, ImportIdMap& ids) {
  auto trades = ids.find("trans_table");
  if (trades == ids.end()) return true;
  if (!table) return false;
  // Copied, so that recording the group ids below cannot move the trade map.
  const ImportIds tradeMap = trades->second;
  ImportIds& groupMap = ids["grp_table"];

  // The groups are prepared first and then stored many at a time; each
  // learns its new id from the statement that stored it.
  std::vector<HTag*> rows;
  std::vector<std::string> oldIds;
  for (HTag* element : table->GetChildren("element")) {
    std::int64_t newOpen = 0;
    if (!Translate(tradeMap, element->GetAttribute("trans_id_open"), newOpen)) continue;
    // A closing trade that was not imported would otherwise leave the group
    // pointing at whatever trade now holds the old id.
    std::string closeText = element->GetAttribute("trans_id_close");
    bool hasClose = IsSqlInteger(closeText) && StrToInt64(closeText) > 0;
    std::int64_t newClose = 0;
    if (hasClose && !Translate(tradeMap, closeText, newClose)) continue;

    oldIds.push_back(element->GetAttribute("grp_id"));
    element->SetAttribute("trans_id_open", std::to_string(newOpen));
    if (hasClose) {
      element->SetAttribute("trans_id_close", std::to_string(newClose));
    } else if (element->HasAttribute("trans_id_close")) {
      element->SetAttribute("trans_id_close", "");
    }
    // An empty id is written as NULL, so the database numbers the group.
    element->SetAttribute("grp_id", "");
    rows.push_back(element);
  }
  if (rows.empty()) return true;
  DBTableBase* target = m_db->GetTableMgr() ? m_db->GetTableMgr()->get("grp_table") : nullptr;
  std::vector<std::uint64_t> newIds;
  if (!target || !target->insertAll(rows, false, &newIds) || newIds.size() != rows.size()) {
    m_db->EndTransaction(2);
    return false;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i]->SetAttribute("grp_id", std::to_string(newIds[i]));
    if (IsSqlInteger(oldIds[i])) groupMap[StrToInt64(oldIds[i])] = static_cast<std::int64_t>(newIds[i]);
  }
  SetLastGroupId(static_cast<std::int64_t>(newIds.back()));
  return true;
}

// ---------------------------------------------------------------------------
// Ids

bool HGroupDAO::LoadNextId() {
  DBQueryResult rows;
  if (!m_db->Select("select IFNULL(MAX(grp_id), 0) from grp_table", rows, false, false, false)) return false;
  if (rows.size() == 0 || rows[0].empty() || !IsSqlInteger(rows[0][0])) return false;
  SetLastGroupId(StrToInt64(Trim(rows[0][0])));
  return true;
}

std::int64_t HGroupDAO::GetLastGroupId() {
  HLockGuard guard(GroupIdLock);
  return g_lastGroupId;
}

// ---------------------------------------------------------------------------
// Reads

bool HGroupDAO::GetGroupsOfTrade(GroupRow& row, const std::string& transId) {
  std::string id;
  if (!WholeNumber(transId, id)) return false;
  DBQueryResult rows;
  if (!m_db->Select("select grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                    "trans_id_close, grp_open_qty, grp_locked from grp_table where trans_id_open = " +
                        id + " or trans_id_close = " + id,
                    rows, false, false, false))
    return false;
  if (rows.size() == 0) return true;
  const HRow& first = rows[0];
  const int fields[] = {GroupRow::kGrpId,   GroupRow::kGrpQty,      GroupRow::kStGain,
                        GroupRow::kLtGain,  GroupRow::kVltGain,     GroupRow::kGrpType,
                        GroupRow::kTransIdOpen, GroupRow::kTransIdClose, GroupRow::kOpenQty,
                        GroupRow::kLocked};
  for (size_t column = 0; column < std::size(fields) && column < first.size(); ++column)
    row.Set(fields[column], first[column]);
  return true;
}

namespace {

// The client's pairs through their closing trades and those trades'
// accounts: the columns of each pair, and the tables and join that reach it.
constexpr const char* kClientPairColumns =
    "g.grp_id, g.grp_type, g.grp_qty, g.grp_st_gl, g.grp_lt_gl, g.grp_vlt_gl, g.trans_id_open, g.trans_id_close, "
    "g.grp_open_qty, g.grp_locked, t.sym_name, a.acct_mtom";
constexpr const char* kClientPairTables = "grp_table g, trans_table t, accts_table a";
constexpr const char* kClientPairJoin = "g.trans_id_close = t.trans_id and t.acct_id = a.acct_id and a.client_id = ";
// Whether the trade `a` is one a corporate action made (its stored mark,
// set with the action's link rows): the matching lets such a lot serve only
// closing trades dated after the action (MatchTrade::madeOn). Read from the
// trade's own row, it costs the list nothing per trade. The same expression
// ends the columns of every trade list the matching reads.
constexpr const char* kMadeByAction = "a.trans_made_by is not null";

}  // namespace

bool HGroupDAO::GetClientGroups(DBQueryResult& out) {
  return m_db->Select(std::string("select ") + kClientPairColumns + " from " + kClientPairTables + " where " +
                          kClientPairJoin + ClientIdOrNone() + " order by g.grp_id",
                      out, false, false, false);
}

namespace {

// The statement of HGroupDAO::GetSymbolTrades.
std::string SymbolTradesStatement(const std::string& symbol, const std::string& upToDate) {
  std::string sql =
      // The symbol's own trades first (its index), then their accounts: read
      // the other way round every trade of each account would be visited.
      "select straight_join a.sym_name, a.trans_type, a.trans_qty, a.trans_unitprice, a.trans_dttrade, a.trans_id, "
      "b.acct_name, a.trans_commission, a.trans_total, a.trans_action, a.trans_pos, a.trans_sec_fee, a.trans_misc_fee, "
      "a.trans_fed_tax, round(IFNULL(a.trans_baseadj,0)/1000000,6), round(IFNULL(a.trans_exassadj,0)/1000000,6), "
      "a.acct_id, b.acct_mtom, s.sym_cont_size, a.trans_fx, a.trans_dtjrnl, " + std::string(kMadeByAction) +
      " from trans_table a, accts_table b, "
      "sym_table s where a.acct_id = b.acct_id and a.sym_name = s.sym_name and a.sym_name = " +
      Text(symbol) + " and a.trans_pos <> 0 and a.trans_action not IN (42, 44, 41, 43, 47, 40) and b.client_id = " +
      ClientIdOrNone();
  if (!Trim(upToDate).empty()) sql += " and a.trans_dttrade <= " + UtcLiteral(upToDate);
  sql += DupFilter("a.") + " order by a.trans_dttrade, a.trans_id";
  return sql;
}

// The trade id's column in the rows of GetSymbolTrades.
constexpr std::size_t kSymbolTradeIdColumn = 5;

}  // namespace

bool HGroupDAO::GetSymbolTrades(DBQueryResult& out, const std::string& symbol, const std::string& upToDate) {
  return m_db->Select(SymbolTradesStatement(symbol, upToDate), out, false, false, false);
}

bool HGroupDAO::GetSymbolTrades(std::vector<HRow>& out, const std::string& symbol, const std::string& upToDate,
                                const std::unordered_set<std::string>& skip) {
  // Each row's id is read first: a row passed over is never converted.
  return m_db->SelectCellsInParts(
      SymbolTradesStatement(symbol, upToDate), 1,
      [&out](std::size_t, std::size_t rows) { out.reserve(out.size() + rows); },
      [&out, &skip](std::size_t, const char* const* cells, const std::vector<const DBSchemaNode*>& columns) {
        if (columns.size() > kSymbolTradeIdColumn &&
            skip.count(Trim(DBQuery::ConvertValue(cells[kSymbolTradeIdColumn], columns[kSymbolTradeIdColumn], false,
                                                  false, false))))
          return;
        HRow row;
        row.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i)
          row.push_back(DBQuery::ConvertValue(cells[i], columns[i], false, false, false));
        out.push_back(std::move(row));
      });
}

bool HGroupDAO::GetSymbolsTrades(const std::vector<std::string>& symbols, const std::string& upToDate,
                                  bool byAccount, const std::function<void(const HRow&)>& onRow) {
  if (symbols.empty()) return true;
  return m_db->SelectEach(SymbolsTradesStatement(symbols, upToDate, byAccount), onRow, false, false, false);
}

namespace {
// The columns the matching reads of each trade (those of GetSymbolTrades,
// kMadeByAction last; the symbol, type and contract size are not used and
// come back empty), and
// the trades it reads, but for the client's number.
constexpr const char* kMatchedColumns =
    "'', '', a.trans_qty, a.trans_unitprice, a.trans_dttrade, a.trans_id, b.acct_name, a.trans_commission, "
    "a.trans_total, "
    "a.trans_action, a.trans_pos, a.trans_sec_fee, a.trans_misc_fee, a.trans_fed_tax, "
    "round(IFNULL(a.trans_baseadj,0)/1000000,6), round(IFNULL(a.trans_exassadj,0)/1000000,6), a.acct_id, "
    "b.acct_mtom, '', a.trans_fx, a.trans_dtjrnl, a.trans_made_by is not null";
constexpr const char* kMatchedTrades =
    "a.trans_pos <> 0 and a.trans_action not IN (42, 44, 41, 43, 47, 40) and b.client_id = ";
}  // namespace

std::string SymbolsTradesStatement(const std::vector<std::string>& symbols, const std::string& upToDate,
                                   bool byAccount) {
  if (symbols.empty()) return {};
  // The listed texts as a small table of (position, text); each trade comes
  // once for every listed text it matches, as one query per text would give.
  std::string listed;
  for (size_t i = 0; i < symbols.size(); ++i) {
    listed += i == 0 ? "select " : " union all select ";
    listed += std::to_string(i) + (i == 0 ? " as k, " : ", ") + Text(symbols[i]) + (i == 0 ? " as q" : "");
  }
  // Few symbols are read through the symbol index; many through the
  // client's accounts, so each trade page is visited once and in order.
  const std::string tables = byAccount ? "accts_table b, trans_table a, sym_table s, (" + listed + ") d"
                                       : "(" + listed + ") d, trans_table a, accts_table b, sym_table s";
  std::string sql = std::string("select straight_join ") + kMatchedColumns + ", d.k from " + tables +
                    " where a.sym_name = d.q and a.acct_id = b.acct_id and a.sym_name = s.sym_name and " +
                    kMatchedTrades + ClientIdOrNone();
  if (!Trim(upToDate).empty()) sql += " and a.trans_dttrade <= " + UtcLiteral(upToDate);
  sql += DupFilter("a.") + " order by d.k, a.trans_dttrade, a.trans_id";
  return sql;
}

bool HGroupDAO::GetClientTrades(
    std::size_t parts, const std::function<void(std::size_t, std::size_t)>& onPart,
    const std::function<void(std::size_t, const char* const*, const std::vector<const DBSchemaNode*>&)>& onRow) {
  return m_db->SelectCellsInParts(ClientTradesStatement(), parts, onPart, onRow);
}

std::string ClientTradesStatement() {
  // The trades in the order they are stored, each with its account; the
  // symbol and time are expressions, so they come back as the server holds
  // them.
  return std::string("select straight_join ") + kMatchedColumns +
         ", concat('', a.sym_name), a.trans_dttrade + 0 from trans_table a, accts_table b "
         "where a.acct_id = b.acct_id and " +
         kMatchedTrades + ClientIdOrNone() + DupFilter("a.");
}

namespace {

// The columns of one trade that an item is built from, the trade under
// `trade`, its account under `account` and its symbol under `symbol`.
std::string TradeItemColumns(const std::string& trade, const std::string& account, const std::string& symbol) {
  const std::string& t = trade;
  return t + ".sym_name, " + t + ".trans_type, " + t + ".trans_qty, " + t + ".trans_unitprice, " + t +
         ".trans_dttrade, " + t + ".trans_id, " + account + ".acct_name, " + t + ".trans_commission, " + t +
         ".trans_total, " + t + ".trans_pos, " + t + ".trans_action, " + symbol + ".sym_type, round(IFNULL(" + t +
         ".trans_sec_fee,0)/1000000,6), round(IFNULL(" + t + ".trans_misc_fee,0)/1000000,6), round(IFNULL(" + t +
         ".trans_fed_tax,0)/1000000,6), round(IFNULL(" + t + ".trans_baseadj,0)/1000000,6), round(IFNULL(" + t +
         ".trans_exassadj,0)/1000000,6), " + account + ".acct_id, " + t + ".trans_fx, " + t + ".trans_dtjrnl";
}

}  // namespace

bool HGroupDAO::GetClientGroupsWithTrades(DBQueryResult& out) { return SelectGroupsWithTrades(out, nullptr); }

bool HGroupDAO::GetClientGroupsWithTrades(DBQueryResult& out, const std::set<std::string>& symbols) {
  if (symbols.empty()) return true;
  return SelectGroupsWithTrades(out, &symbols);
}

bool HGroupDAO::SelectGroupsWithTrades(DBQueryResult& out, const std::set<std::string>* symbols) {
  std::string ofSymbols;
  if (symbols) {
    const std::string listed = SqlTextList(std::vector<std::string>(symbols->begin(), symbols->end()));
    ofSymbols = " and (o.sym_name in (" + listed + ") or t.sym_name in (" + listed + "))";
  }
  // The pairs through the client's accounts and their closing trades, as
  // GetClientGroups reads them; each pair's two trades by their keys. All of
  // them are read from the pairs on, each trade, account and symbol by its
  // key: from statistics older than the pairs a change has just written
  // (inside its transaction), the server would join them through a buffer,
  // reading every pair again for each block of trades.
  return m_db->Select(std::string(symbols ? "select " : "select straight_join ") + kClientPairColumns + ", " +
                          TradeItemColumns("o", "oa", "os") + ", " + TradeItemColumns("t", "a", "cs") + " from " +
                          kClientPairTables +
                          ", trans_table o, accts_table oa, sym_table os, sym_table cs where " + kClientPairJoin +
                          ClientIdOrNone() +
                          " and o.trans_id = g.trans_id_open and oa.acct_id = o.acct_id and os.sym_name = "
                          "o.sym_name and cs.sym_name = t.sym_name" + ofSymbols + " order by g.grp_id",
                      out, false, false, false);
}

HTranItem* HGroupDAO::TransItemFromRow(const HRow& r, std::size_t first, bool withMultiplier) {
  if (r.size() < first + kTransItemColumns) return nullptr;
  auto at = [&](std::size_t column) -> const std::string& { return r[first + column]; };
  const std::string& symbol = at(0);
  const double quantity = Number(at(2));
  const double price = Number(at(3));
  const double commission = Number(at(7));
  const double total = Number(at(8));
  const double secFee = Number(at(12));
  const double miscFee = Number(at(13));
  const double fedTax = Number(at(14));
  const double basisAdj = Number(at(15));
  const double exAdjust = Number(at(16));
  // The account's own currency: an empty or zero rate is 1, as the matching
  // pass reads it, so the multiplier keeps its contract size.
  double fx = Number(at(18));
  if (Trim(at(18)).empty() || fx == 0.0) fx = 1.0;
  double multiplier = 1.0;
  if (withMultiplier) {
    if (HSymbolCache* cache = HSymbolCache::Instance()) multiplier = cache->GetMultiplier(symbol);
  }
  return new HTranItem(at(5), StrToInt(at(11)), StrToInt64(at(4)), StrToInt64(at(19)), StrToInt(at(10)),
                       StrToInt(at(9)), HeldTypeNA, price, price, commission, commission, secFee, miscFee, fedTax,
                       basisAdj, exAdjust, total, quantity, quantity, 0.0, at(6), symbol, at(17), miscFee, secFee,
                       fedTax, basisAdj, exAdjust, multiplier, 0.0, fx);
}

bool HGroupDAO::LoadTransItem(const std::string& transId, HTranItem*& item, bool withMultiplier, bool* readFailed) {
  item = nullptr;
  std::string id;
  if (!WholeNumber(transId, id)) return false;
  DBQueryResult rows;
  if (!m_db->Select("select " + TradeItemColumns("a", "b", "c") +
                        " from trans_table a, accts_table b, sym_table c where a.acct_id = b.acct_id and "
                        "a.trans_id = " +
                        id + " and c.sym_name = a.sym_name",
                    rows, false, false, false)) {
    if (readFailed) *readFailed = true;
    return false;
  }
  if (rows.size() == 0) return false;
  item = TransItemFromRow(rows[0], 0, withMultiplier);
  return item != nullptr;
}
