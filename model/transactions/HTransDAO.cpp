// The transaction store: its store-wide state, the writes, deletes, single
// reads, ids and counts. The select lists are in HTransDAOQueries.cpp.
#include "model/transactions/HTransDAO.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <utility>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "ledgerbase/SqlLiteral.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/StoreWithReapply.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TradeHolds.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "model/transactions/TransStoreSql.h"
#include "screens/ChangeNotification.h"

using namespace transsql;

namespace {

const char* const kTransTable = "trans_table";
const char* const kFundTable = "mutual_fund_table";
const char* const kAccountsMap = "accts_table";
const char* const kTransMap = "trans_table";
// The archive trade a restored trade came from (outside the field schema).
const char* const kRestoredFromColumn = "trans_restored_from";
// The database whose numbering that id is in, where it is not this one's.
const char* const kRestoredHomeColumn = "trans_restored_home";

// The id of the most recent insert through the store, or the highest
// trans_id after GetMaxTransId.
std::atomic<std::uint64_t> g_lastId{0};

struct SlotColumn {
  int slot;
  const char* column;
};

// The columns an insert writes from a record (trans_id and the change date
// are added; trans_recon only by InsertWithRecon).
const SlotColumn kInsertColumns[] = {
    {TransColumnAction, "trans_action"},     {TransColumnPos, "trans_pos"},
    {TransColumnType, "trans_type"},         {TransColumnQty, "trans_qty"},
    {TransColumnUnitPrice, "trans_unitprice"}, {TransColumnCommission, "trans_commission"},
    {TransColumnDtTrade, "trans_dttrade"},   {TransColumnDtSettle, "trans_dtsettle"},
    {TransColumnSecFee, "trans_sec_fee"},    {TransColumnMiscFee, "trans_misc_fee"},
    {TransColumnFedTax, "trans_fed_tax"},    {TransColumnTotal, "trans_total"},
    {TransColumnNoteUser, "trans_note_user"}, {TransColumnNoteId, "trans_note_id"},
    {TransColumnBaseAdj, "trans_baseadj"},   {TransColumnAcctId, "acct_id"},
    {TransColumnLockId, "lock_id"},          {TransColumnUndoId, "undo_id"},
    {TransColumnSymName, "sym_name"},        {TransColumnTradeNum, "trans_trade_num"},
    {TransColumnLotNum, "trans_lot_num"},    {TransColumnJrnlIn, "trans_jrnl_in"},
    {TransColumnExAssAdj, "trans_exassadj"}, {TransColumnDtJrnl, "trans_dtjrnl"},
    {TransColumnFx, "trans_fx"},
};

// The column names of the slots 0 to 29.
const char* const kSlotColumns[TransColumnCount] = {
    "trans_id",        "trans_action",   "trans_pos",      "trans_type",      "trans_qty",
    "trans_unitprice", "trans_commission", "trans_dttrade", "trans_dtsettle",  "trans_dtjrnl",
    "trans_sec_fee",   "trans_misc_fee", "trans_fed_tax",  "trans_total",     "trans_note_user",
    "trans_note_id",   "trans_recon",    "trans_baseadj",  "acct_id",         "lock_id",
    "undo_id",         "sym_name",       "trans_dup",      "trans_ref_id",    "trans_trade_num",
    "trans_lot_num",   "trans_jrnl_in",  "trans_exassadj", "trans_fx",        "trans_change_date"};

// The columns that must hold a value in every stored row.
const char* const kRequiredColumns[] = {"trans_action", "trans_pos", "trans_type", "trans_qty", "trans_unitprice",
                                        "trans_dttrade", "trans_total", "acct_id", "sym_name"};

const DBSchemaDef* TransSchema(Database* db) {
  DBSchemaMgr* schemas = db ? db->GetSchemaMgr() : nullptr;
  return schemas ? schemas->get("trans_schema") : nullptr;
}

// A number as the amount columns take it: ",", "$" and "%" are dropped, as
// the encoder drops them.
bool IsAmountText(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != ',' && c != '$' && c != '%') kept += c;
  return IsSqlNumber(Trim(kept));
}

// True when a value can be written to its column: numbers of the number
// columns, any text otherwise. The empty value is NULL.
bool IsValueOfColumn(const DBSchemaNode& column, const std::string& value) {
  if (value.empty()) return true;
  switch (column.m_type) {
    case eInteger:
    case eEnumeration:
    case eFlag:
      return IsSqlNumber(Trim(value));
    case eDecimal:
    case eDecimal2:
    case eAmount:
      return IsAmountText(value);
    default:
      return true;
  }
}

// Why a row to be written, given by column name, cannot be stored; empty
// when it can: every required column holds a value, the account is an id
// above 0, the symbol is not blank, the trade date reads as a date, every
// date lies in the years 1 to 9999 and every number column holds a number.
// Nothing is sent to the server for a row that fails.
template <typename Value>
std::string RowProblem(const DBSchemaDef& schema, Value valueOf) {
  for (const char* column : kRequiredColumns)
    if (Trim(valueOf(column)).empty()) return std::string(column) + " has no value";
  std::string account;
  if (!WholeNumber(valueOf("acct_id"), account) || std::strtoll(account.c_str(), nullptr, 10) <= 0)
    return "acct_id is no account: " + valueOf("acct_id");
  if (DateValue(valueOf("trans_dttrade")) == 0) return "trans_dttrade is not a date: " + valueOf("trans_dttrade");
  for (const auto& node : schema) {
    const std::string value = valueOf(node->m_name.c_str());
    if (!IsValueOfColumn(*node, value)) return node->m_name + " is not a number: " + value;
    if (node->m_type == eDateTime && !Trim(value).empty()) {
      const HDateTime date(Trim(value));
      if (!date.IsZero() && (date.GetYear() < 1 || date.GetYear() > 9999))
        return node->m_name + " lies outside the years 1 to 9999: " + value;
    }
  }
  return std::string();
}

template <typename Value>
bool IsWritableRow(const DBSchemaDef& schema, Value valueOf) {
  return RowProblem(schema, valueOf).empty();
}

bool IsWritableRecord(const DBSchemaDef& schema, const TransRecord& rec) {
  return IsWritableRow(schema, [&rec](const char* column) -> std::string {
    for (int slot = 0; slot < TransColumnCount; ++slot)
      if (std::string(kSlotColumns[slot]) == column) return rec.Get(slot);
    return std::string();
  });
}

// Appends one column and its literal (the empty value as NULL) to the lists
// of an insert, or its assignment to the list of an update.
bool AppendValue(const DBSchemaDef& schema, const std::string& column, const std::string& value, bool assignment,
                 std::string& columns, std::string& values) {
  const DBSchemaNode* node = schema.node(column);
  if (!node) return false;
  std::string literal = value;
  std::string unused;
  if (value.empty()) {
    literal = "NULL";
  } else if (!schema.translate(node, literal, unused, false)) {
    return false;
  }
  if (!columns.empty()) columns += ", ";
  columns += column;
  if (!values.empty()) values += ", ";
  values += assignment ? column + " = " + literal : literal;
  return true;
}

// The change date of a full insert: now (the encoder stores local time as UTC).
std::string ChangeDate() { return DateTimeToString(HDateTime::Now()); }

// Tells the grouping that the stored trade changed, within the symbols
// given: a stored pair that holds it is read again. The corporate-action
// engine makes its own pairs of the trades it changes (on the thread that
// applies; a change another thread stores meanwhile is told).
void StoredTradeChanged(const std::string& transId, const std::set<std::string>& symbols) {
  if (CorpActionEngine::IsApplyingHere()) return;
  if (HGroupManager* groups = GetGroupManager()) groups->StoredTradeChanged(transId, symbols);
}

// Asks the installed corporate-action engine to apply the symbol's events
// again from the trade date.
void QueueChange(const std::string& symbol, const std::string& tradeDate) {
  CorpActionEngine* engine = CorpActionEngine::Instance();
  if (!engine) return;
  engine->QueueSymbol(symbol, DateTimeToString(HDateTime(DateValue(tradeDate))));
}

// An id text of a backup; false for an empty text or one that is no whole number.
bool BackupId(const std::string& text, std::int64_t& id) {
  std::string number;
  if (!WholeNumber(text, number)) return false;
  id = std::strtoll(number.c_str(), nullptr, 10);
  return true;
}

// The new id of an old id text in a map; false when it holds none.
bool Translate(const ImportIds& map, const std::string& text, std::int64_t& newId) {
  std::int64_t oldId = 0;
  if (!BackupId(text, oldId)) return false;
  auto it = map.find(oldId);
  if (it == map.end()) return false;
  newId = it->second;
  return true;
}

// The ids of a checked list ("1,2,3").
std::vector<std::string> IdsOf(const std::string& list) {
  std::vector<std::string> ids;
  std::string::size_type start = 0;
  while (start <= list.size()) {
    const std::string::size_type comma = list.find(',', start);
    const std::string id = Trim(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!id.empty()) ids.push_back(id);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ids;
}

// The columns an event computes its trades from: a change of one of them is
// a change the holds refuse (TradeHolds.h).
const int kKeySlots[] = {TransColumnSymName, TransColumnDtTrade, TransColumnQty, TransColumnUnitPrice,
                         TransColumnAction};

bool IsKeySlot(int slot) {
  for (int key : kKeySlots)
    if (key == slot) return true;
  return false;
}

// Whether a set clause of UpdateWhere names a column a hold guards, or the
// account (which queues the symbol) or the lock.
bool NamesGuardedColumn(const std::string& setClause) {
  for (const char* column : {"trans_dttrade", "trans_qty", "trans_unitprice", "trans_action", "sym_name", "acct_id",
                             "lock_id"})
    if (setClause.find(column) != std::string::npos) return true;
  return false;
}

// Queues each symbol of the rows (symbol, date) from its earliest date.
void QueueEarliest(const DBQueryResult& rows, int symbolColumn, int dateColumn) {
  std::map<std::string, PackedTime> earliest;
  for (const HRow& row : rows) {
    if (static_cast<int>(row.size()) <= std::max(symbolColumn, dateColumn)) continue;
    const PackedTime date = DateValue(row[static_cast<size_t>(dateColumn)]);
    auto [it, added] = earliest.emplace(row[static_cast<size_t>(symbolColumn)], date);
    if (!added && date < it->second) it->second = date;
  }
  for (const auto& [symbol, date] : earliest) QueueChange(symbol, std::to_string(date));
}

}  // namespace

HTransDAO::HTransDAO() : m_db(Database::Instance()) {}

HTransDAO::HTransDAO(const TradeWriteRight& right) : m_db(Database::Instance()), m_Right(right) {}

HTransDAO::~HTransDAO() = default;

bool HTransDAO::Run(const std::string& sql) { return m_db->Execute(sql); }

bool HTransDAO::Select(const std::string& sql, DBQueryResult& out, bool dates, bool enums, bool amounts) {
  return m_db->Select(sql, out, dates, enums, amounts);
}

void HTransDAO::QueueWritten(const std::string& symbol, const std::string& tradeDate) {
  QueueChange(symbol, tradeDate);
}

bool HTransDAO::Written(const std::function<bool()>& write) {
  m_ReapplyRefusal.clear();
  if (Database::ThreadHoldsTransaction()) return write();
  TakeCommitOutcome();
  TransactionScope unit(m_db);
  if (!unit.IsOpen() || !write()) return false;
  if (unit.Commit()) return true;
  // The outcome stays for the writer's own message (CommitFailureText).
  const StoredChange& outcome = LastCommitOutcome();
  if (outcome.outcome != StoredChange::kStored) m_ReapplyRefusal = outcome.RefusalText();
  return false;
}

void HTransDAO::ClearRefusal() {
  m_RefusedId.clear();
  m_RefusedHolds = 0;
  m_RefusedUnread = false;
}

bool HTransDAO::MayWrite(const std::vector<std::string>& transIds, unsigned against) {
  ClearRefusal();
  std::string held;
  unsigned by = 0;
  if (!FindHeldTrade(transIds, against, m_Right, held, by)) {
    m_RefusedUnread = true;
    return false;
  }
  if (held.empty()) return true;
  m_RefusedId = held;
  m_RefusedHolds = by;
  return false;
}

void HTransDAO::MarkAccountsChanged(const std::set<std::string>& accounts) {
  HSelectionManager* selection = HSelectionManager::Get();
  if (!selection) return;
  for (const std::string& account : accounts) selection->MarkAccountChanged(StrToInt(account));
}

// ---------------------------------------------------------------------------
// Writes

bool HTransDAO::InsertRow(const TransRecord& rec, bool withRecon, std::uint64_t& id) {
  const DBSchemaDef* schema = TransSchema(m_db);
  if (!schema || !IsWritableRecord(*schema, rec)) return false;
  std::string columns = "trans_id", values = "NULL";
  for (const SlotColumn& c : kInsertColumns)
    if (!AppendValue(*schema, c.column, rec.Get(c.slot), false, columns, values)) return false;
  if (withRecon && !AppendValue(*schema, "trans_recon", rec.Get(TransColumnRecon), false, columns, values))
    return false;
  if (!AppendValue(*schema, "trans_change_date", ChangeDate(), false, columns, values)) return false;

  // The insert and the read of its key are one step, so the id is this
  // insert's own also while other threads insert.
  unsigned long long newId = 0;
  if (!m_db->InsertAndGetId("insert into trans_table (" + columns + ") values ( " + values + " )", newId) ||
      newId == 0)
    return false;
  id = newId;
  g_lastId = newId;
  return true;
}

bool HTransDAO::Insert(TransRecord& rec) {
  return Written([&] {
    std::uint64_t id = 0;
    if (!InsertRow(rec, false, id)) return false;
    rec.Set(TransColumnId, std::to_string(id));
    QueueChange(rec.Get(TransColumnSymName), rec.Get(TransColumnDtTrade));
    return true;
  });
}

bool HTransDAO::InsertWithRecon(TransRecord& rec) {
  return Written([&] {
    // Inside a transaction that the caller holds, a nested level of it.
    if (!m_db->BeginTransaction()) return false;
    std::uint64_t id = 0;
    if (!InsertRow(rec, true, id)) {
      m_db->EndTransaction(2);
      return false;
    }
    rec.Set(TransColumnId, std::to_string(id));
    if (!m_db->EndTransaction(1)) return false;
    QueueChange(rec.Get(TransColumnSymName), rec.Get(TransColumnDtTrade));
    return true;
  });
}

bool HTransDAO::ModifyTransaction(TransRecord& rec) {
  return Written([&] {
    ClearRefusal();
    std::string id;
    const DBSchemaDef* schema = TransSchema(m_db);
    if (!schema || !WholeNumber(rec.Get(TransColumnId), id) || !IsWritableRecord(*schema, rec)) return false;
    // Whether the record keeps what events compute their trades from, as the
    // server compares the stored values.
    std::string sameKey;
    for (int slot : kKeySlots) {
      std::string column, literal;
      if (!AppendValue(*schema, kSlotColumns[slot], rec.Get(slot), false, column, literal)) return false;
      sameKey += std::string(sameKey.empty() ? "" : " and ") + kSlotColumns[slot] + " <=> " + literal;
    }
    // The check and the write see the same rows.
    HLockGuard database(m_db->GetLock());
    // The trade's former symbol and date: a trade moved later leaves the
    // events between its dates to be applied again too.
    DBQueryResult before;
    if (!Select("select sym_name, trans_dttrade, IFNULL(lock_id, 0), (" + sameKey +
                    ") from trans_table where trans_id = " + id,
                before, false, false, false))
      return false;
    const bool stored = before.size() > 0 && before[0].size() > 3;
    if (stored && StrToInt(before[0][3]) != 1 && !MayWrite({id}, kHoldsAgainstKeyChange)) return false;
    // A corporate action's lock stays the action's.
    std::string lock = rec.Get(TransColumnLockId);
    if (!MayWriteActionLock(m_Right)) {
      const int storedLock = stored ? StrToInt(before[0][2]) : 0;
      if (storedLock == TransLockStatusCA) {
        lock = std::to_string(TransLockStatusCA);
      } else if (StrToInt(Trim(lock)) == TransLockStatusCA) {
        m_RefusedId = id;
        return false;
      }
    }
    std::string columns, assignments;
    for (int slot = TransColumnAction; slot <= TransColumnFx; ++slot) {
      if (slot == TransColumnDup || slot == TransColumnRefId) continue;
      const std::string& value = slot == TransColumnLockId ? lock : rec.Get(slot);
      if (!AppendValue(*schema, kSlotColumns[slot], value, true, columns, assignments)) return false;
    }
    if (!AppendValue(*schema, "trans_change_date", ChangeDate(), true, columns, assignments)) return false;
    if (!Run("update trans_table set " + assignments + " where trans_id = " + id)) return false;
    std::set<std::string> touched{rec.Get(TransColumnSymName)};
    if (stored && !before[0].empty()) touched.insert(before[0][0]);
    StoredTradeChanged(id, touched);
    if (stored) QueueChange(before[0][0], before[0][1]);
    QueueChange(rec.Get(TransColumnSymName), rec.Get(TransColumnDtTrade));
    return true;
  });
}

bool HTransDAO::ModifyTransactions(const std::vector<TransRecord>& recs, const std::vector<int>& slots) {
  return Written([&] {
    if (recs.empty()) return true;
    const DBSchemaDef* schema = TransSchema(m_db);
    if (!schema || slots.empty()) return false;
    for (int slot : slots)
      if (slot <= TransColumnId || slot > TransColumnFx || slot == TransColumnSymName || slot == TransColumnDtTrade)
        return false;
    // Per slot, one CASE over the rows' ids.
    std::vector<std::string> cases(slots.size());
    std::string ids;
    std::set<std::string> seen;
    // The lock each record writes, by id, when the slots hold it.
    std::map<std::string, int> newLocks;
    const bool writesLock = std::find(slots.begin(), slots.end(), TransColumnLockId) != slots.end();
    for (const TransRecord& rec : recs) {
      std::string id;
      if (!WholeNumber(rec.Get(TransColumnId), id) || !seen.insert(id).second || !IsWritableRecord(*schema, rec))
        return false;
      ids += (ids.empty() ? "" : ", ") + id;
      if (writesLock) newLocks[std::to_string(std::strtoll(id.c_str(), nullptr, 10))] = StrToInt(Trim(rec.Get(TransColumnLockId)));
      for (std::size_t i = 0; i < slots.size(); ++i) {
        std::string column, literal;
        if (!AppendValue(*schema, kSlotColumns[slots[i]], rec.Get(slots[i]), false, column, literal)) return false;
        cases[i] += " WHEN " + id + " THEN " + literal;
      }
    }
    // Whether each row keeps what events compute it from.
    std::string sameKey;
    for (std::size_t i = 0; i < slots.size(); ++i)
      if (IsKeySlot(slots[i]))
        sameKey += std::string(sameKey.empty() ? "" : " and ") + kSlotColumns[slots[i]] + " <=> CASE trans_id" +
                   cases[i] + " END";
    ClearRefusal();
    HLockGuard database(m_db->GetLock());
    DBQueryResult before;
    if (!Select("select sym_name, trans_dttrade, trans_id, " + (sameKey.empty() ? std::string("1") : "(" + sameKey + ")") +
                    ", IFNULL(lock_id, 0) from trans_table where trans_id IN ( " + ids + " )",
                before, false, false, false) ||
        before.size() != static_cast<int>(seen.size()))
      return false;
    std::vector<std::string> keyChanged;
    for (const HRow& row : before) {
      if (row.size() < 5) return false;
      if (StrToInt(row[3]) != 1) keyChanged.push_back(row[2]);
      // A corporate action's lock is set and cleared by the action's work.
      auto lock = newLocks.find(Trim(row[2]));
      if (lock != newLocks.end() && !MayWriteActionLock(m_Right) && lock->second != StrToInt(row[4]) &&
          (lock->second == TransLockStatusCA || StrToInt(row[4]) == TransLockStatusCA)) {
        m_RefusedId = row[2];
        return false;
      }
    }
    if (!keyChanged.empty() && !MayWrite(keyChanged, kHoldsAgainstKeyChange)) return false;
    std::string assignments;
    for (std::size_t i = 0; i < slots.size(); ++i)
      assignments += std::string(i ? ", " : "") + kSlotColumns[slots[i]] + " = CASE trans_id" + cases[i] + " END";
    std::string changed, unused;
    if (!AppendValue(*schema, "trans_change_date", ChangeDate(), true, unused, changed)) return false;
    assignments += ", " + changed;
    if (!Run("update trans_table set " + assignments + " where trans_id IN ( " + ids + " )")) return false;
    // A stored pair that holds a changed trade is read again (an event's
    // batch undo changes the lots it keeps this way).
    for (const HRow& row : before) StoredTradeChanged(row[2], {row[0]});
    for (const HRow& row : before)
      if (row.size() > 1) QueueChange(row[0], row[1]);
    return true;
  });
}

bool HTransDAO::SetTradeDate(const std::string& transId, const std::string& dateText) {
  return Written([&] {
    std::string id;
    const DBSchemaDef* schema = TransSchema(m_db);
    if (!schema || !WholeNumber(transId, id) || DateValue(dateText) == 0) return false;
    std::string columns, assignment;
    if (!AppendValue(*schema, "trans_dttrade", dateText, true, columns, assignment) ||
        !AppendValue(*schema, "trans_change_date", ChangeDate(), true, columns, assignment))
      return false;
    std::string unused, literal;
    if (!AppendValue(*schema, "trans_dttrade", dateText, false, unused, literal)) return false;
    ClearRefusal();
    HLockGuard database(m_db->GetLock());
    DBQueryResult before;
    if (!Select("select sym_name, trans_dttrade, (trans_dttrade <=> " + literal + ") from trans_table where trans_id = " +
                    id,
                before, false, false, false))
      return false;
    if (before.size() > 0 && before[0].size() > 2 && StrToInt(before[0][2]) != 1 &&
        !MayWrite({id}, kHoldsAgainstKeyChange))
      return false;
    if (!Run("update trans_table set " + assignment + " where trans_id = " + id)) return false;
    StoredTradeChanged(id, before.size() > 0 && !before[0].empty() ? std::set<std::string>{before[0][0]}
                                                                   : std::set<std::string>{});
    if (before.size() > 0 && before[0].size() > 1) {
      QueueChange(before[0][0], before[0][1]);
      QueueChange(before[0][0], dateText);
    }
    return true;
  });
}

bool HTransDAO::SetTradeTimes(const std::vector<TradeTime>& times) {
  return Written([&] {
    ClearRefusal();
    if (times.empty()) return true;
    const DBSchemaDef* schema = TransSchema(m_db);
    if (!schema) return false;
    // Each trade's assignments and the test that its date stays.
    std::vector<std::pair<std::string, std::string>> updates;
    std::string ids, sameDate;
    for (const TradeTime& time : times) {
      std::string id, columns, assignments, unused, literal;
      if (!WholeNumber(time.transId, id) || DateValue(time.tradeDate) == 0) return false;
      if (!AppendValue(*schema, "trans_dttrade", time.tradeDate, true, columns, assignments) ||
          !AppendValue(*schema, "trans_dttrade", time.tradeDate, false, unused, literal) ||
          (!Trim(time.settleDate).empty() &&
           !AppendValue(*schema, "trans_dtsettle", time.settleDate, true, columns, assignments)) ||
          (time.setNote && !AppendValue(*schema, "trans_note_user", time.note, true, columns, assignments)) ||
          !AppendValue(*schema, "trans_change_date", ChangeDate(), true, columns, assignments))
        return false;
      updates.emplace_back(id, assignments);
      ids += (ids.empty() ? "" : ", ") + id;
      sameDate += " WHEN " + id + " THEN " + literal;
    }
    HLockGuard database(m_db->GetLock());
    DBQueryResult before;
    if (!Select("select trans_id, sym_name, trans_dttrade, (trans_dttrade <=> CASE trans_id" + sameDate +
                    " END) from trans_table where trans_id IN ( " + ids + " )",
                before, false, false, false))
      return false;
    std::vector<std::string> moved;
    for (const HRow& row : before)
      if (row.size() > 3 && StrToInt(row[3]) != 1) moved.push_back(row[0]);
    if (!MayWrite(moved, kHoldsAgainstKeyChange)) return false;
    TransactionScope unit(m_db);
    if (!unit.IsOpen()) return false;
    for (const auto& [id, assignments] : updates)
      if (!Run("update trans_table set " + assignments + " where trans_id = " + id)) return false;
    if (!unit.Commit()) return false;
    for (const HRow& row : before)
      if (row.size() > 1) StoredTradeChanged(row[0], {row[1]});
    QueueEarliest(before, 1, 2);
    for (const TradeTime& time : times)
      for (const HRow& row : before)
        if (row.size() > 1 && Trim(row[0]) == Trim(time.transId)) QueueChange(row[1], time.tradeDate);
    return true;
  });
}

bool HTransDAO::MoveToAccount(const std::string& idList, const std::string& acctId) {
  return Written([&] {
    ClearRefusal();
    std::string ids, account;
    if (!NumberList(idList, ids) || !WholeNumber(acctId, account) || std::strtoll(account.c_str(), nullptr, 10) <= 0)
      return false;
    HLockGuard database(m_db->GetLock());
    DBQueryResult before;
    if (!Select("select sym_name, trans_dttrade, acct_id, trans_id from trans_table where trans_id IN ( " + ids + " )",
                before, false, false, false))
      return false;
    if (!Run("update trans_table set acct_id = " + account + " where trans_id IN ( " + ids + " )")) return false;
    std::set<std::string> accounts{account};
    for (const HRow& row : before) {
      if (row.size() < 4) continue;
      accounts.insert(row[2]);
      StoredTradeChanged(row[3], {row[0]});
    }
    MarkAccountsChanged(accounts);
    // The lots an account holds on an action's date are its lots: the
    // actions are applied again from the earliest trade moved.
    QueueEarliest(before, 0, 1);
    return true;
  });
}

bool HTransDAO::MoveWholeSymbol(const std::string& from, const std::string& to) {
  return Written([&] {
    ClearRefusal();
    if (Trim(from).empty() || Trim(to).empty()) return false;
    HLockGuard database(m_db->GetLock());
    DBQueryResult first;
    if (!Select("select trans_dttrade from trans_table where sym_name = " + Text(from) +
                    " order by trans_dttrade limit 1",
                first, false, false, false))
      return false;
    if (!Run("update trans_table set sym_name = " + Text(to) + " where sym_name = " + Text(from))) return false;
    if (first.size() > 0 && !first[0].empty() && DateValue(first[0][0]) != 0) {
      QueueChange(from, first[0][0]);
      QueueChange(to, first[0][0]);
    }
    return true;
  });
}

bool HTransDAO::UpdateWhere(const std::string& setClause, const std::string& whereClause) {
  return Written([&] {
    ClearRefusal();
    if (Trim(setClause).empty() || Trim(whereClause).empty()) return false;
    if (!NamesGuardedColumn(setClause)) return Run("update trans_table set " + setClause + " where " + whereClause);
    // A recomputed quantity or price is a change the holds guard, and one the
    // corporate actions are applied again over.
    if (setClause.find("lock_id") != std::string::npos && !MayWriteActionLock(m_Right)) return false;
    HLockGuard database(m_db->GetLock());
    DBQueryResult before;
    if (!Select("select trans_id, sym_name, trans_dttrade from trans_table where " + whereClause, before, false, false,
                false))
      return false;
    std::vector<std::string> ids;
    for (const HRow& row : before)
      if (!row.empty()) ids.push_back(row[0]);
    if (!MayWrite(ids, kHoldsAgainstKeyChange)) return false;
    if (!Run("update trans_table set " + setClause + " where " + whereClause)) return false;
    QueueEarliest(before, 1, 2);
    if (setClause.find("trans_dttrade") != std::string::npos || setClause.find("sym_name") != std::string::npos) {
      std::string list;
      if (!ids.empty() && NumberList(JoinStringsCopy(ids), list)) {
        DBQueryResult after;
        if (Select("select sym_name, trans_dttrade from trans_table where trans_id IN ( " + list + " )", after, false,
                   false, false))
          QueueEarliest(after, 0, 1);
      }
    }
    return true;
  });
}

bool HTransDAO::ClearDuplicates(const std::string& acctId, const std::string& symbol) {
  std::string account;
  if (!WholeNumber(acctId, account)) return false;
  return Run("update trans_table set trans_dup = 0, trans_ref_id = NULL where acct_id = " + account +
             " and sym_name = " + Text(symbol) + " and trans_dup = 1");
}

bool HTransDAO::SetActionTypePos(const std::string& transId, int action) {
  return Written([&] {
    std::string id;
    if (!WholeNumber(transId, id) || action < TransActionBuy || action > TransActionAutoAssignPut) return false;
    ClearRefusal();
    HLockGuard database(m_db->GetLock());
    DBQueryResult before;
    if (!Select("select acct_id, sym_name, trans_dttrade, trans_action from trans_table where trans_id = " + id, before,
                false, false, false))
      return false;
    const bool stored = before.size() > 0 && before[0].size() > 3;
    if (stored && StrToInt(before[0][3]) != action && !MayWrite({id}, kHoldsAgainstKeyChange)) return false;
    std::set<std::string> accounts;
    if (stored) accounts.insert(before[0][0]);
    // Actions without a position or type (-1) store 0, as the unsigned columns
    // would keep it.
    const int pos = TransPosOfAction(action) < 0 ? 0 : TransPosOfAction(action);
    const int type = TransTypeOfAction(action) < 0 ? 0 : TransTypeOfAction(action);
    if (!Run("update trans_table set trans_action = " + std::to_string(action) +
             ", trans_pos = " + std::to_string(pos) + ", trans_type = " + std::to_string(type) +
             " where trans_id = " + id))
      return false;
    MarkAccountsChanged(accounts);
    if (stored) {
      StoredTradeChanged(id, {before[0][1]});
      QueueChange(before[0][1], before[0][2]);
    }
    return true;
  });
}

bool HTransDAO::SetLock(const std::string& idList, int lockId) {
  std::string ids;
  if (!NumberList(idList, ids)) return false;
  ClearRefusal();
  // A corporate action's lock is set and cleared by the action's work.
  if (!MayWriteActionLock(m_Right) && lockId == TransLockStatusCA) return false;
  const std::vector<std::string> parts = IdParts(ids);
  // The parts land together: in the caller's transaction or one of their own.
  return Written([&] {
    HLockGuard database(m_db->GetLock());
    if (!MayWriteActionLock(m_Right)) {
      for (const std::string& part : parts) {
        DBQueryResult locked;
        if (!Select("select trans_id from trans_table force index (PRIMARY) where trans_id IN ( " + part +
                        ") and lock_id = " +
                        std::to_string(TransLockStatusCA) + " limit 1",
                    locked, false, false, false))
          return false;
        if (locked.size() > 0 && !locked[0].empty()) {
          m_RefusedId = locked[0][0];
          return false;
        }
      }
    }
    HLockGuard store(StoreLock());
    for (const std::string& part : parts)
      if (!Run("update trans_table force index (PRIMARY) set lock_id = " +
               (lockId == 0 ? std::string("NULL") : std::to_string(lockId)) + " where trans_id IN ( " + part + ")"))
        return false;
    return true;
  });
}

bool HTransDAO::SetReconciled(const std::string& transId, bool reconciled, const std::string& note) {
  std::string id;
  const DBSchemaDef* schema = TransSchema(m_db);
  if (!schema || !WholeNumber(transId, id)) return false;
  std::string columns, assignments;
  if (!AppendValue(*schema, "trans_recon", reconciled ? "1" : "0", true, columns, assignments) ||
      !AppendValue(*schema, "trans_note_user", note, true, columns, assignments))
    return false;
  return Run("update trans_table set " + assignments + " where trans_id = " + id);
}

bool HTransDAO::InsertRecords(std::vector<DBData*>& records) {
  bool refusedAny = false;
  const bool kept = InsertRecords(records, [&refusedAny](const DBData&, const std::string&) { refusedAny = true; });
  return kept && !refusedAny;
}

bool HTransDAO::InsertRecords(std::vector<DBData*>& records, const RefusedRecord& refused) {
  return Written([&] {
    const DBSchemaDef* schema = TransSchema(m_db);
    if (!schema) return false;
    HLockGuard database(m_db->GetLock());
    HLockGuard store(StoreLock());
    std::uint64_t lastId = 0;
    bool lost = false;
    for (auto it = records.begin(); it != records.end();) {
      DBData* record = *it;
      if (!record) {
        ++it;
        continue;
      }
      record->SetField("trans_id", "NULL");
      record->SetField("trans_change_date", ChangeDate());
      std::string problem = RowProblem(*schema, [record](const char* column) {
        return column == std::string("trans_id") ? std::string() : record->GetField(column);
      });
      std::string columns, values;
      for (auto field = record->begin(); problem.empty() && field != record->end(); ++field)
        if (!AppendValue(*schema, field->first, field->first == "trans_id" ? "" : field->second, false, columns,
                         values))
          problem = field->first + " cannot be written: " + field->second;
      unsigned long long id = 0;
      if (problem.empty()) {
        if (!m_db->InsertAndGetId("insert into trans_table (" + columns + ") values ( " + values + " )", id)) {
          // A row refused for what it holds is named and the rest stored; any
          // other failure of the server (the transaction lost, a full disk or
          // table, a storage-engine error) ends the insert and fails it whole.
          if (m_db->LastErrorEndsTransaction()) {
            lost = true;
            break;
          }
          problem = m_db->LastErrorText();
        } else if (id == 0) {
          problem = "the database gave the row no id";
        }
      }
      if (!problem.empty()) {
        if (refused) refused(*record, problem);
        ++it;
        continue;
      }
      lastId = id;
      QueueChange(record->GetField("sym_name"), record->GetField("trans_dttrade"));
      delete record;
      it = records.erase(it);
    }
    if (lastId != 0) g_lastId = lastId;
    return !lost;
  });
}

bool HTransDAO::InsertElement(HTag* element, const std::string& table, std::uint64_t& id) {
  id = 0;
  bool ok;
  {
    // The insert and the read of its key run with no other statement between.
    HLockGuard guard(m_db->GetLock());
    unsigned long last = 0;
    ok = m_db->insert(element, table, false) && m_db->GetLastID(last) && last != 0;
    id = last;
  }
  if (!ok) m_db->EndTransaction(2);
  return ok;
}

bool HTransDAO::InsertTree(HTag* tableTag, IdMaps& maps) { return InsertTreeRows(tableTag, maps, {}, false); }

bool HTransDAO::InsertTree(HTag* tableTag, IdMaps& maps, const RefusedElement& refused) {
  return InsertTreeRows(tableTag, maps, refused, false);
}

bool HTransDAO::InsertTreeAsStored(HTag* tableTag, IdMaps& maps) { return InsertTreeRows(tableTag, maps, {}, true); }

bool HTransDAO::InsertTreeAsStored(HTag* tableTag, IdMaps& maps, const std::string& oldIdColumn) {
  return InsertTreeRows(tableTag, maps, {}, true, oldIdColumn);
}

bool HTransDAO::InsertTreeAsStored(HTag* tableTag, IdMaps& maps, const std::string& oldIdColumn,
                                   const MadeByOf& madeBy) {
  return InsertTreeRows(tableTag, maps, {}, true, oldIdColumn, madeBy);
}

bool HTransDAO::InsertTreeRows(HTag* tableTag, IdMaps& maps, const RefusedElement& refused, bool asStored,
                               const std::string& oldIdColumn, const MadeByOf& madeBy) {
  auto accountMap = maps.find(kAccountsMap);
  if (accountMap == maps.end()) return true;
  if (!tableTag) return false;
  const ImportIds accounts = accountMap->second;
  const std::string now = ChangeDate();

  struct Reference {
    std::uint64_t transId;  // the new id of the transaction that holds the mark
    std::int64_t oldRef;    // the old id it refers to
  };
  ImportIds recorded;
  std::vector<Reference> references;

  // The rows are prepared first and then stored many at a time; each learns
  // its new id from the statement that stored it.
  struct Prepared {
    HTag* element;
    bool hasOldId;
    std::int64_t oldId;
    bool hasRef;
    std::int64_t oldRef;
  };
  std::vector<Prepared> prepared;
  std::vector<HTag*> rows;
  for (HTag* element : tableTag->GetChildren("element")) {
    if (!element) continue;
    std::int64_t newAccount = 0;
    if (!Translate(accounts, element->GetAttribute("acct_id"), newAccount)) continue;
    std::int64_t oldId = 0, oldRef = 0;
    const bool hasOldId = BackupId(element->GetAttribute("trans_id"), oldId);
    const bool hasRef = BackupId(element->GetAttribute("trans_ref_id"), oldRef) && oldRef > 0;

    if (!asStored) RecalcRecordTotal(element);
    element->SetAttribute("acct_id", std::to_string(newAccount));
    element->SetAttribute("trans_id", "NULL");
    if (!asStored || Trim(element->GetAttribute("trans_change_date")).empty())
      element->SetAttribute("trans_change_date", now);
    // The reference is written once the transaction it names has its new id.
    if (element->HasAttribute("trans_ref_id")) element->SetAttribute("trans_ref_id", "");
    prepared.push_back({element, hasOldId, oldId, hasRef, oldRef});
    rows.push_back(element);
  }
  std::vector<std::uint64_t> newIds;
  DBTableBase* table = m_db->GetTableMgr() ? m_db->GetTableMgr()->get(kTransTable) : nullptr;
  if (refused) {
    // Each row as if inserted alone: a row the database refuses is named and
    // left out (no id).
    const bool kept = table && table->insertAll(rows, newIds, [&](size_t row, const std::string& reason) {
      refused(*rows[row], reason);
    });
    if (!kept || newIds.size() != prepared.size()) {
      m_db->EndTransaction(2);
      return false;
    }
  } else {
    // The archive trade a trade was restored from travels with it: a row
    // that carries the mark keeps it, whatever backups and archives it came
    // through since; a row without it records, when asked, the id it had in
    // the tree.
    DBTableBase::ExtraColumn oldIds;
    oldIds.name = oldIdColumn.empty() ? std::string(kRestoredFromColumn) : oldIdColumn;
    for (const Prepared& row : prepared) {
      std::int64_t carried = 0;
      if (BackupId(row.element->GetAttribute(oldIds.name), carried) && carried > 0)
        oldIds.literals.push_back(std::to_string(carried));
      else if (!oldIdColumn.empty() && row.hasOldId && row.oldId > 0)
        oldIds.literals.push_back(std::to_string(row.oldId));
      else
        oldIds.literals.push_back("NULL");
    }
    // With the identity of the database whose numbering the mark is in,
    // where it is not this one's (letters and digits only go into the
    // statement).
    DBTableBase::ExtraColumn homes;
    homes.name = kRestoredHomeColumn;
    for (const Prepared& row : prepared) {
      const std::string home = Trim(row.element->GetAttribute(kRestoredHomeColumn));
      homes.literals.push_back(IsHomeIdentity(home) && oldIds.literals[homes.literals.size()] != "NULL"
                                   ? "'" + home + "'"
                                   : std::string("NULL"));
    }
    std::vector<DBTableBase::ExtraColumn> extras{oldIds, homes};
    if (madeBy) {
      // The marks of the rows stored with an id of the tree.
      std::set<std::int64_t> stored;
      for (const Prepared& row : prepared)
        if (row.hasOldId) stored.insert(row.oldId);
      std::map<std::int64_t, std::int64_t> marks;
      madeBy(stored, marks);
      DBTableBase::ExtraColumn& made = extras.emplace_back();
      made.name = "trans_made_by";
      made.literals.reserve(prepared.size());
      for (const Prepared& row : prepared) {
        const auto mark = row.hasOldId ? marks.find(row.oldId) : marks.end();
        made.literals.push_back(mark == marks.end() ? std::string("NULL") : std::to_string(mark->second));
      }
    }
    // A prior-year archive's trade comes back under the id it had, when no
    // trade holds it (every row that names a trade does so through a key that
    // goes with it, so a free id is named by nothing): trades alike in all
    // else then keep the order they were entered in. An id taken, or given
    // already to an earlier row of the tree, gives way to a new one.
    std::vector<char> keepsId(prepared.size(), 0);
    if (m_KeepFreeIds && asStored) {
      std::string wanted;
      for (const Prepared& row : prepared)
        if (row.hasOldId && row.oldId > 0) wanted += (wanted.empty() ? "" : ",") + std::to_string(row.oldId);
      std::set<std::int64_t> taken;
      for (const std::string& part : IdParts(wanted)) {
        DBQueryResult held;
        if (!Select("select trans_id from trans_table where trans_id IN ( " + part + " )", held, false, false,
                    false)) {
          m_db->EndTransaction(2);
          return false;
        }
        for (const HRow& row : held)
          if (!row.empty()) taken.insert(StrToInt64(row[0]));
      }
      for (size_t i = 0; i < prepared.size(); ++i)
        if (prepared[i].hasOldId && prepared[i].oldId > 0 && taken.insert(prepared[i].oldId).second) keepsId[i] = 1;
    }
    // The rows that keep their ids are stored first, each under its id; the
    // others then take new ones.
    std::vector<HTag*> keeping, fresh;
    std::vector<DBTableBase::ExtraColumn> keptExtras(extras), freshExtras(extras);
    for (auto& extra : keptExtras) extra.literals.clear();
    for (auto& extra : freshExtras) extra.literals.clear();
    for (size_t i = 0; i < prepared.size(); ++i) {
      if (keepsId[i]) prepared[i].element->SetAttribute("trans_id", std::to_string(prepared[i].oldId));
      (keepsId[i] ? keeping : fresh).push_back(rows[i]);
      for (size_t e = 0; e < extras.size(); ++e)
        (keepsId[i] ? keptExtras : freshExtras)[e].literals.push_back(extras[e].literals[i]);
    }
    std::vector<std::uint64_t> freshIds;
    bool stored = table != nullptr;
    if (stored && !keeping.empty()) stored = table->insertAll(keeping, false, nullptr, keptExtras);
    if (stored && !fresh.empty())
      stored = table->insertAll(fresh, false, &freshIds, freshExtras) && freshIds.size() == fresh.size();
    if (!stored) {
      m_db->EndTransaction(2);
      return false;
    }
    newIds.reserve(prepared.size());
    for (size_t i = 0, next = 0; i < prepared.size(); ++i)
      newIds.push_back(keepsId[i] ? static_cast<std::uint64_t>(prepared[i].oldId) : freshIds[next++]);
  }
  // Without a corporate-action engine there is nothing to queue.
  const bool queueChanges = CorpActionEngine::Instance() != nullptr && (!asStored || m_QueueRestored);
  for (size_t i = 0; i < prepared.size(); ++i) {
    const Prepared& row = prepared[i];
    const std::uint64_t newId = newIds[i];
    if (newId == 0) continue;
    g_lastId = newId;
    row.element->SetAttribute("trans_id", std::to_string(newId));
    // Old ids mostly come in ascending order: the end is where they go.
    if (row.hasOldId) recorded.insert_or_assign(recorded.end(), row.oldId, static_cast<std::int64_t>(newId));
    if (row.hasRef) references.push_back({newId, row.oldRef});
    if (queueChanges) QueueChange(row.element->GetAttribute("sym_name"), row.element->GetAttribute("trans_dttrade"));
  }

  for (const Reference& reference : references) {
    auto target = recorded.find(reference.oldRef);
    const std::string sql =
        target != recorded.end()
            ? "update trans_table set trans_ref_id = " + std::to_string(target->second) +
                  " where trans_id = " + std::to_string(reference.transId)
            // The transaction it repeats did not come along: no longer a duplicate.
            : "update trans_table set trans_dup = 0, trans_ref_id = NULL where trans_id = " +
                  std::to_string(reference.transId);
    if (!Run(sql)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  ImportIds& stored = maps[kTransMap];
  for (const auto& [oldId, newId] : recorded) stored.insert_or_assign(stored.end(), oldId, newId);
  return true;
}

bool HTransDAO::InsertTreeWithFunds(HTag* fundTag, IdMaps& maps) {
  auto transMap = maps.find(kTransMap);
  if (transMap == maps.end()) return true;
  if (!fundTag) return false;
  const ImportIds& trades = transMap->second;
  for (HTag* element : fundTag->GetChildren("element")) {
    if (!element) continue;
    // A fund row of a transaction that was not restored would attach to
    // whichever transaction now has its old id: it is left out.
    std::int64_t newTrans = 0;
    if (!Translate(trades, element->GetAttribute("trans_id"), newTrans)) continue;
    element->SetAttribute("trans_id", std::to_string(newTrans));
    if (!m_db->insert(element, kFundTable, false)) {
      m_db->EndTransaction(2);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Deletes

bool HTransDAO::DeleteTransactions(const std::string& idList, bool useTransaction, bool queueChange,
                                   const std::set<std::string>* knownAccounts) {
  return Written([&] {
    ClearRefusal();
    std::string ids;
    if (!NumberList(idList, ids)) return false;
    // The check and the deletion see the same rows.
    HLockGuard database(m_db->GetLock());
    if (!MayWrite(IdsOf(ids), kHoldsAgainstDeletion)) return false;
    std::set<std::string> accounts;
    if (knownAccounts)
      accounts = *knownAccounts;
    else
      GetAccountsOfTransactions(ids, accounts);
    const std::vector<std::string> parts = IdParts(ids);
    DBQueryResult dates;
    if (queueChange && CorpActionEngine::Instance())
      for (const std::string& part : parts)
        if (!Select("select sym_name, trans_dttrade, trans_id, trans_action, round(trans_qty / 1000000, 6), "
                    "cast(trans_dttrade as char) from trans_table force index (PRIMARY) where trans_id IN ( " +
                        part + " )",
                    dates, false, false, false))
          return false;
    // Each symbol's earliest date, as the store reads it.
    std::map<std::string, PackedTime> earliest;
    for (const HRow& row : dates) {
      if (row.size() < 2) continue;
      const PackedTime date = DateValue(row[1]);
      auto [it, added] = earliest.emplace(row[0], date);
      if (!added && date < it->second) it->second = date;
    }
    if (useTransaction && !m_db->BeginTransaction()) return false;
    // Each part is looked up through the key, named: the server's statistics
    // may predate the rows just written, and from those it would read the
    // whole table for a long part.
    for (const std::string& part : parts) {
      const std::string statements[] = {
          "delete f from mutual_fund_table f force index (PRIMARY) where f.trans_id IN ( " + part + " )",
          "delete t from trans_table t force index (PRIMARY) where t.trans_id IN ( " + part + " )",
          // Rows marked as duplicates of a deleted transaction, ignored ones
          // included, become ordinary transactions. Found through their index
          // for a list of any length: the server's estimate for a mostly
          // empty column would read the whole table.
          "update trans_table force index (trans_index4) set trans_dup = 0, trans_ref_id = NULL where "
          "trans_ref_id IN ( " + part + " )",
      };
      for (const std::string& sql : statements) {
        if (!Run(sql)) {
          if (useTransaction) m_db->EndTransaction(2);
          return false;
        }
      }
    }
    if (useTransaction && !m_db->EndTransaction(1)) return false;
    MarkAccountsChanged(accounts);
    if (CorpActionEngine* engine = CorpActionEngine::Instance())
      for (const HRow& row : dates)
        if (row.size() >= 6) engine->NoteDeletedTrade(row[0], row[2], StrToInt(row[3]), StrToDouble(row[4]), row[5]);
    for (const auto& [symbol, date] : earliest) QueueChange(symbol, std::to_string(date));
    return true;
  });
}

bool HTransDAO::DeleteAccountTransactions(const std::string& acctId) {
  return Written([&] {
    std::string account;
    if (!WholeNumber(acctId, account)) return false;
    if (!m_db->BeginTransaction()) return false;
    auto fail = [this]() {
      m_db->EndTransaction(2);
      return false;
    };

    DBQueryResult trades;
    if (!Select("select trans_id, sym_name, trans_dttrade from trans_table where acct_id = " + account, trades,
                false, false, false))
      return fail();
    // A trade an event made or closed goes only with the event's work.
    std::vector<std::string> ids;
    for (const HRow& row : trades)
      if (!row.empty()) ids.push_back(row[0]);
    if (!MayWrite(ids, kHoldsAgainstDeletion)) return fail();
    for (const HRow& row : trades) {
      std::string id;
      if (row.empty() || !WholeNumber(row[0], id)) return fail();
      if (!Run("delete from mutual_fund_table where trans_id = " + id) ||
          !Run("delete from event_table where trans_id = " + id))
        return fail();
      DBQueryResult groups;
      if (!Select("select grp_id from grp_table where trans_id_open = " + id + " or trans_id_close = " + id, groups,
                  true, true, true))
        return fail();
      std::string list;
      for (const HRow& group : groups) {
        std::string groupId;
        if (group.empty() || !WholeNumber(group[0], groupId)) return fail();
        if (!list.empty()) list += ",";
        list += groupId;
      }
      if (list.empty()) continue;
      if (!Run("delete from ws_adj_table where grp_id IN ( " + list + " )") ||
          !Run("delete from cb_adj_table where grp_id IN ( " + list + " )") ||
          !Run("delete from grp_table where grp_id IN ( " + list + " )"))
        return fail();
    }
    if (!Run("delete from trans_table where acct_id = " + account)) return fail();
    if (!m_db->EndTransaction(1)) return false;
    QueueEarliest(trades, 1, 2);
    return true;
  });
}

bool HTransDAO::DeleteExpiredJournalOutReminders(const std::string& acctId) {
  std::string account;
  if (!Trim(acctId).empty() && !WholeNumber(acctId, account)) return false;
  std::string sql =
      "select t.trans_id, t.sym_name from trans_table t, accts_table a, sym_table s where t.acct_id = a.acct_id "
      "and t.sym_name = s.sym_name and a.client_id = " +
      ClientIdOrNone() + " and s.sym_type IN ( 3, 4, 2, 1 ) and t.trans_dttrade >= s.sym_exp_date and t.trans_action = " +
      std::to_string(TransActionJournalOutRemind);
  if (!account.empty() && std::strtoll(account.c_str(), nullptr, 10) > 0) sql += " and a.acct_id = " + account;
  DBQueryResult rows;
  if (!Select(sql, rows, true, true, true) || rows.size() == 0) return false;

  std::string ids;
  std::set<std::string> symbols;
  for (const HRow& row : rows) {
    if (row.size() < 2) continue;
    if (!ids.empty()) ids += ",";
    ids += row[0];
    symbols.insert(row[1]);
  }
  if (!DeleteTransactions(ids, true)) return false;
  for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
  return true;
}

// ---------------------------------------------------------------------------
// Reads and ids

bool HTransDAO::GetTransaction(const std::string& transId, TransRecord& rec, bool enumsAsText) {
  std::string id;
  if (!WholeNumber(transId, id)) return false;
  DBQueryResult rows;
  if (!Select("Select " + TransColumns("") + " from trans_table where trans_id = " + id, rows, false, enumsAsText,
              false))
    return false;
  if (rows.size() == 0) return true;
  RecordFromRow(rows[0], rec);
  return true;
}

void HTransDAO::RecordFromRow(const std::vector<std::string>& row, TransRecord& rec) {
  for (int slot = TransColumnId; slot <= TransColumnFx && slot < static_cast<int>(row.size()); ++slot)
    rec.Set(slot, row[static_cast<size_t>(slot)]);
}

bool HTransDAO::GetTransactions(const std::vector<std::string>& transIds,
                                std::unordered_map<std::string, std::unique_ptr<TransRecord>>& rows) {
  constexpr std::size_t kPerStatement = 1000;
  std::vector<std::string> wanted;
  wanted.reserve(transIds.size());
  for (const std::string& transId : transIds) {
    std::string id;
    if (!WholeNumber(transId, id)) return false;
    wanted.push_back(std::move(id));
  }
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  for (std::size_t first = 0; first < wanted.size(); first += kPerStatement) {
    std::string ids;
    for (std::size_t i = first; i < wanted.size() && i < first + kPerStatement; ++i)
      ids += (ids.empty() ? "" : ",") + wanted[i];
    DBQueryResult found;
    if (!Select("Select " + TransColumns("") + " from trans_table where trans_id IN (" + ids + ")", found, false,
                false, false))
      return false;
    for (const HRow& row : found) {
      if (row.empty()) continue;
      auto rec = std::make_unique<TransRecord>();
      RecordFromRow(row, *rec);
      rows[Trim(row[0])] = std::move(rec);
    }
  }
  return true;
}

void HTransDAO::GetAccountTransIds(const std::string& acctId, DBQueryResult& out) {
  std::string account;
  if (!WholeNumber(acctId, account)) return;
  Select("select trans_id from trans_table where acct_id = " + account, out, true, true, true);
}

bool HTransDAO::GetAccountsOfTransactions(const std::string& idList, std::set<std::string>& accounts) {
  std::string ids;
  if (!NumberList(idList, ids)) return false;
  DBQueryResult rows;
  for (const std::string& part : IdParts(ids))
    if (!Select("select acct_id from trans_table force index (PRIMARY) where trans_id IN ( " + part + " )", rows,
                true, true, true))
      return false;
  for (const HRow& row : rows)
    if (!row.empty()) accounts.insert(row[0]);
  return true;
}

bool HTransDAO::GetMaxTransId() {
  HLockGuard database(m_db->GetLock());
  HLockGuard store(StoreLock());
  DBQueryResult rows;
  if (!Select("select IFNULL(MAX(trans_id), 0) from trans_table", rows, true, true, true)) return false;
  if (rows.size() == 0 || rows[0].empty()) return false;
  g_lastId = std::strtoull(rows[0][0].c_str(), nullptr, 10);
  return true;
}

std::uint64_t HTransDAO::GetLastInsertId() { return g_lastId.load(); }

// ---------------------------------------------------------------------------
// Counts

bool HTransDAO::CountSince(const std::string& fromDate, const std::string& symbol) {
  const PackedTime from = DateValue(fromDate);
  if (from == 0) return false;
  DBQueryResult rows;
  if (!Select("select IFNULL(count(trans_id),0) from trans_table where trans_dttrade >= " +
                  UtcLiteral(HDateTime(from)) + " and sym_name = " + Text(symbol) + DupFilter(""),
              rows, true, true, true))
    return false;
  return rows.size() > 0 && !rows[0].empty() && std::strtoll(rows[0][0].c_str(), nullptr, 10) > 0;
}

int HTransDAO::CountByAccount(const std::string& acctId, const std::string& symbol) {
  std::string sql = "select IFNULL(count(t.trans_id),0) from trans_table t";
  const std::string trimmed = Trim(acctId);
  std::string account;
  if (!trimmed.empty() && trimmed != "-1") {
    if (!WholeNumber(trimmed, account)) return 0;
    sql += " where t.acct_id = " + account;
  } else {
    sql += ", accts_table a where a.acct_id = t.acct_id and a.client_id = " + ClientIdOrNone();
  }
  if (!symbol.empty() && symbol != "-1") sql += " and t.sym_name = " + Text(symbol);
  sql += DupFilter("t.");
  DBQueryResult rows;
  if (!Select(sql, rows, true, true, true) || rows.size() == 0 || rows[0].empty()) return 0;
  return StrToInt(rows[0][0]);
}

int HTransDAO::CountTransactions() { return CountByAccount("", ""); }

bool HTransDAO::CountByActions(int& count, const std::string& acctId, bool withExpiryReminders) {
  std::string account;
  if (!Trim(acctId).empty() && !WholeNumber(acctId, account)) return false;
  std::string sql =
      "select IFNULL(count(t.trans_id),0) from trans_table t, accts_table a where t.acct_id = a.acct_id  and "
      "a.client_id = " +
      ClientIdOrNone() + " and t.trans_action IN (41, 42, 43, 44";
  if (withExpiryReminders) sql += ", 45, 46";
  sql += ", 48, 47)";
  if (!account.empty() && std::strtoll(account.c_str(), nullptr, 10) > 0) sql += " and a.acct_id = " + account;
  DBQueryResult rows;
  if (!Select(sql, rows, true, true, true) || rows.size() == 0 || rows[0].empty()) return false;
  count = StrToInt(rows[0][0]);
  return true;
}
