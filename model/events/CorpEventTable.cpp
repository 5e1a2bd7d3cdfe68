/*
 * Stores corporate events in the database and mirrors them in memory, as display rows filed by
 * symbol and typed records filed by id and day. Instance makes the accessor and loads the cache.
 * insert, modify and erase change the database first, touch the cache only once that has
 * succeeded, and then rebuild the symbol links; SetApplied just flips the cached flag.
 * InsertEvents and the link-row writers leave the cache alone, so events added that way show up
 * after a Reload. The lookups at the end answer from the cache.
 */
#include "model/events/CorpEventTable.h"

#include <algorithm>
#include <map>

#include "core/EnumTypes.h"
#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/TransactionScope.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventShared.h"
#include "model/tax/HGroupManager.h"
#include "screens/ChangeNotification.h"

namespace {

// Made by Instance and reset by DestroyInstance; these two and Reload use it under the cache lock.
CorpEventTable* g_corpEventTable = nullptr;

// The columns written by insert and modify, with the slot of the row that
// fills each.
struct EventColumn {
  int slot;
  const char* column;
};

// The id, type, change date, applied flag and applied date are left out, because insert and modify
// work out those values themselves instead of copying the caller's slots.
const EventColumn kWrittenColumns[] = {
    {CorpActionRow::kEventMultiple, "event_multiple"},   {CorpActionRow::kEventDivisor, "event_divisor"},
    {CorpActionRow::kEventPrice, "event_price"},         {CorpActionRow::kEventDate, "event_date"},
    {CorpActionRow::kSymName, "sym_name"},               {CorpActionRow::kSymNameTo, "sym_name_to"},
    {CorpActionRow::kEventRemPrice, "event_rem_price"},  {CorpActionRow::kEventDesc, "event_desc"},
    {CorpActionRow::kSymNameRoot, "sym_name_root"},      {CorpActionRow::kCaStartDate, "ca_start_date"},
    {CorpActionRow::kCaEndDate, "ca_end_date"},          {CorpActionRow::kOldBasis, "old_basis"},
    {CorpActionRow::kNewBasis, "new_basis"},             {CorpActionRow::kCaRange, "ca_range"},
    {CorpActionRow::kCaBranch, "ca_branch"},             {CorpActionRow::kFracMgmtType, "frac_mgmt_type"},
    {CorpActionRow::kTaxFamilyId, "tax_family_id"},      {CorpActionRow::kCaSeqNum, "ca_seq_num"},
    {CorpActionRow::kCaNum, "ca_num"},                   {CorpActionRow::kCaRecordDate, "ca_record_date"},
};

// The value that the record gets for a slot: "NULL" in a column that is not
// text becomes the empty value, which the database library writes as NULL
// (dates have no NULL form there and keep the text's date).
std::string ColumnValue(const DBSchemaDef* schema, const std::string& column, const std::string& text) {
  if (text != corpevent::kNullText || !schema) return text;
  int type = schema->fieldType(column);
  if (type == eText || type == eDateTime) return text;
  return std::string();
}

// The lock of InsertEvents, taken by nothing else.
HCriticalSection& InsertEventsLock() {
  static HCriticalSection lock;
  return lock;
}

}  // namespace

// ---------------------------------------------------------------------------
// Rows and records

CorpActionRow::CorpActionRow() {
  for (int id = 0; id < kFieldCount; ++id) AddField(id);
}

CorpActionRow* CorpActionRow::Clone() const { return new CorpActionRow(*this); }

CaTransRow::CaTransRow() {
  for (int id = 0; id < kFieldCount; ++id) AddField(id);
}

// The type slot must hold a number here, so a record is built from a row whose type has not yet
// been turned into display text. The date loses its time of day: 2024-03-15 14:30 is held as
// 2024-03-15 00:00:00, which lets the lookups compare whole days and settle ties by sequence
// number.
CorpActionRecord::CorpActionRecord(const CorpActionRow& row)
    : m_Id(StrToInt(row.Get(CorpActionRow::kEventId))),
      m_Type(StrToInt(row.Get(CorpActionRow::kEventType))),
      m_Price(StrToDouble(row.Get(CorpActionRow::kEventPrice))),
      m_Multiple(StrToDouble(row.Get(CorpActionRow::kEventMultiple))),
      m_Divisor(StrToDouble(row.Get(CorpActionRow::kEventDivisor))),
      m_Date(corpevent::DayOf(ParseDateTime(row.Get(CorpActionRow::kEventDate)))),
      m_SeqNum(StrToInt(row.Get(CorpActionRow::kCaSeqNum))),
      m_Symbol(row.Get(CorpActionRow::kSymName)),
      m_SymbolTo(row.Get(CorpActionRow::kSymNameTo)),
      m_RemPrice(StrToDouble(row.Get(CorpActionRow::kEventRemPrice))),
      m_Applied(StrToInt(row.Get(CorpActionRow::kCaApplied)) != 0) {}

// ---------------------------------------------------------------------------
// Lifecycle

namespace {

// Making the accessor and reloading its cache are serialised between threads
// (a sync worker whose statement was rolled back reloads it). The database
// lock comes first, as everywhere: a thread in a transaction holds it
// already.
class CacheGuard {
 public:
  CacheGuard() : m_db(Database::Instance()) {
    m_db->GetLock().Lock();
    Lock().Lock();
  }
  ~CacheGuard() {
    Lock().Unlock();
    m_db->GetLock().Unlock();
  }
  CacheGuard(const CacheGuard&) = delete;
  CacheGuard& operator=(const CacheGuard&) = delete;
  // Static, so that DestroyInstance can take this lock on its own, without the database lock that
  // a CacheGuard takes first.
  static HCriticalSection& Lock() {
    static HCriticalSection lock;
    return lock;
  }

 private:
  Database* m_db;
};

}  // namespace

CorpEventTable* CorpEventTable::Instance() {
  CacheGuard guard;
  if (!g_corpEventTable) {
    g_corpEventTable = new CorpEventTable;
    // A failed read leaves the accessor in place with an empty cache, which a later Reload can
    // fill.
    g_corpEventTable->LoadCache();
  }
  return g_corpEventTable;
}

bool CorpEventTable::Reload() {
  CacheGuard guard;
  // With no accessor there is nothing to refresh; the first Instance call loads the events anyway.
  if (!g_corpEventTable) return false;
  // Read into a fresh cache first: a failed read keeps the events cached.
  CorpEventTable fresh;
  if (!fresh.LoadCache()) return false;
  // All six containers move together, because they refer to the same events. fresh then holds the
  // old rows and records, and its destructor frees them on return, while the guard is still held.
  // Record pointers handed out earlier by GetAllRecords or GetRecordsOfSymbol are dead after that.
  std::swap(g_corpEventTable->m_RowsBySymbol, fresh.m_RowsBySymbol);
  std::swap(g_corpEventTable->m_RecordsById, fresh.m_RecordsById);
  std::swap(g_corpEventTable->m_RecordsByDate, fresh.m_RecordsByDate);
  std::swap(g_corpEventTable->m_SymbolEvents, fresh.m_SymbolEvents);
  std::swap(g_corpEventTable->m_Targets, fresh.m_Targets);
  std::swap(g_corpEventTable->m_Sources, fresh.m_Sources);
  return true;
}

void CorpEventTable::DestroyInstance() {
  // The cache lock alone is enough, since freeing the cached events runs no statement. Pointers
  // obtained from Instance must not be used afterwards.
  std::lock_guard<HCriticalSection> guard(CacheGuard::Lock());
  delete g_corpEventTable;
  g_corpEventTable = nullptr;
}

// The cache stays empty here, so that Reload can build a second accessor and decide itself when to
// read. The enumeration is fetched once: an accessor made while it is null goes on showing types
// as numbers.
CorpEventTable::CorpEventTable() : m_EventTypes(HEnum::GetEnum("CorpEventType")), m_Db(Database::Instance()) {}

CorpEventTable::~CorpEventTable() { ClearCache(); }

// ---------------------------------------------------------------------------
// The cache

std::string CorpEventTable::TypeText(const std::string& typeNumber) const {
  // A text that is not a whole number, such as "NULL", comes back unchanged, and so does a number
  // for which the enumeration has no text. The cached row therefore shows something for every type
  // that was stored.
  if (!m_EventTypes || !IsSqlInteger(typeNumber)) return typeNumber;
  std::string text = m_EventTypes->GetFriendlyString(StrToInt(typeNumber));
  return text.empty() ? typeNumber : text;
}

// Files the row under both of its symbols, so that one search by symbol finds it from either side.
// An event from A to B gets two entries that share one object; an event from A to A, or without a
// target, gets one, so it is not counted twice. The cache owns the row from here on.
void CorpEventTable::AddRow(CorpActionRow* row) {
  const std::string& symbol = row->Get(CorpActionRow::kSymName);
  const std::string& target = row->Get(CorpActionRow::kSymNameTo);
  m_RowsBySymbol.emplace(symbol, row);
  if (!target.empty() && target != symbol) m_RowsBySymbol.emplace(target, row);
}

// Adds to the containers without clearing them, so it is run only on a newly made accessor. A
// second run on a filled one would file the events twice.
bool CorpEventTable::LoadCache() {
  DBQueryResult rows;
  if (!SelectEvents(rows, 0)) return false;
  for (const HRow& values : rows) {
    CorpActionRow* row = new CorpActionRow;
    // A result row with fewer values than slots leaves the remaining slots empty; extra values are
    // ignored.
    for (int slot = 0; slot < CorpActionRow::kFieldCount && static_cast<size_t>(slot) < values.size(); ++slot)
      row->Set(slot, values[slot]);
    // The query delivers the date as a packed number. It has to become text before the record is
    // made, because the record's constructor parses the slot as a date text.
    row->Set(CorpActionRow::kEventDate, DateToText(StrToInt64(row->Get(CorpActionRow::kEventDate))));
    AddRow(row);
    CorpActionRecord* record = new CorpActionRecord(*row);
    m_RecordsById[record->m_Id] = record;
    m_RecordsByDate.emplace(record->m_Date.GetValue(), record);
    // Done last: the record above reads the type as a number, which the display text would no
    // longer give.
    row->Set(CorpActionRow::kEventType, TypeText(row->Get(CorpActionRow::kEventType)));
  }
  RebuildLinks();
  return true;
}

void CorpEventTable::ClearCache() {
  // A row with two symbols is reachable through two entries, so the pointers are gathered in a set
  // first and each row is deleted once.
  std::set<CorpActionRow*> rows;
  for (const auto& entry : m_RowsBySymbol) rows.insert(entry.second);
  for (CorpActionRow* row : rows) delete row;
  // The date map holds one entry for each record, so deleting through it frees them all; the id
  // map points to the same objects and is merely cleared.
  for (const auto& entry : m_RecordsByDate) delete entry.second;
  m_RowsBySymbol.clear();
  m_RecordsById.clear();
  m_RecordsByDate.clear();
  m_SymbolEvents.clear();
  m_Targets.clear();
  m_Sources.clear();
}

// Derives the links afresh from the records, so it must run after any change to them. Event 7 from
// A to B puts 7 under both A and B, B among the targets of A, and A among the sources of B. The
// sets keep a pair once however many events make it, so removing one event cannot simply drop its
// link.
void CorpEventTable::RebuildLinks() {
  m_Sources.clear();
  m_Targets.clear();
  m_SymbolEvents.clear();
  for (const auto& [id, record] : m_RecordsById) {
    m_SymbolEvents[record->m_Symbol].insert(id);
    if (record->m_SymbolTo.empty()) continue;
    m_SymbolEvents[record->m_SymbolTo].insert(id);
    m_Targets[record->m_Symbol].insert(record->m_SymbolTo);
    m_Sources[record->m_SymbolTo].insert(record->m_Symbol);
  }
}

// Leaves the symbol links as they were, so the caller has to run RebuildLinks afterwards. An id
// that is not cached changes nothing.
void CorpEventTable::RemoveCached(int id) {
  // Rows are freed only after the loop. A row filed under two symbols is met twice, and deleting
  // it at the first entry would make the loop read a freed row at the second.
  std::set<CorpActionRow*> rows;
  for (auto it = m_RowsBySymbol.begin(); it != m_RowsBySymbol.end();) {
    if (StrToInt(it->second->Get(CorpActionRow::kEventId)) == id) {
      rows.insert(it->second);
      it = m_RowsBySymbol.erase(it);
    } else {
      ++it;
    }
  }
  for (CorpActionRow* row : rows) delete row;
  auto found = m_RecordsById.find(id);
  if (found == m_RecordsById.end()) return;
  CorpActionRecord* record = found->second;
  m_RecordsById.erase(found);
  // Several events can fall on one day, so the entry is found by its record pointer and not by its
  // date.
  for (auto it = m_RecordsByDate.begin(); it != m_RecordsByDate.end(); ++it) {
    if (it->second == record) {
      m_RecordsByDate.erase(it);
      break;
    }
  }
  delete record;
}

// ---------------------------------------------------------------------------
// Writes

bool CorpEventTable::InsertWithId(const DBData& record, const std::string& table, unsigned long& id) {
  id = 0;
  // The database lock is recursive: holding it across the insert keeps every
  // other thread's statement (and its generated key) out until the key is read.
  HLockGuard guard(m_Db->GetLock());
  if (!m_Db->insert(record, table, false)) return false;
  // A key of 0 counts as a failure too, so a true result comes with an id that the caller can
  // store and file the event under.
  return m_Db->GetLastID(id) && id != 0;
}

bool CorpEventTable::InsertWithId(HTag* element, const std::string& table, unsigned long& id) {
  id = 0;
  HLockGuard guard(m_Db->GetLock());
  if (!m_Db->insert(element, table, false)) return false;
  return m_Db->GetLastID(id) && id != 0;
}

bool CorpEventTable::InsertTaxFamily(TaxFamilyRow& row) {
  DBData record("tax_family_schema");
  // The empty id leaves the numbering to the server; the number it gives is read back as the
  // generated key.
  record.SetField("tax_family_id", std::string());
  record.SetField("tf_entry_num", row.Get(TaxFamilyRow::kEntryNum));
  record.SetField("corp_action_date", row.Get(TaxFamilyRow::kCorpActionDate));
  record.SetField("sym_name", row.Get(TaxFamilyRow::kSymName));
  unsigned long id = 0;
  if (!InsertWithId(record, "tax_family_table", id)) return false;
  row.Set(TaxFamilyRow::kTaxFamilyId, UIntToStr(id));
  return true;
}

bool CorpEventTable::insert(CorpActionRow& row) {
  DBData record("corp_event_schema");
  const DBSchemaDef* schema = record.GetSchema();
  record.SetField("event_id", std::string());
  record.SetField("event_type", ColumnValue(schema, "event_type", row.Get(CorpActionRow::kEventType)));
  for (const EventColumn& c : kWrittenColumns) record.SetField(c.column, ColumnValue(schema, c.column, row.Get(c.slot)));
  // Local now: the database library stores date-times in UTC.
  record.SetField("ca_change_date", HDateTimeToSql(HDateTime::Now()));
  record.SetField("ca_applied", 0);
  record.SetField("ca_applied_date", corpevent::kNotAppliedDate);
  unsigned long id = 0;
  if (!InsertWithId(record, "corp_event_table", id)) return false;
  // A root event ends here: it is stored, but slot 0 gets no id, the cache gets no copy and no
  // change is notified.
  if (row.Get(CorpActionRow::kEventType) == corpevent::kNullText) return true;

  const std::string idText = UIntToStr(id);
  row.Set(CorpActionRow::kEventId, idText);
  CorpActionRow* cached = row.Clone();
  cached->Set(CorpActionRow::kEventType, TypeText(row.Get(CorpActionRow::kEventType)));
  cached->Set(CorpActionRow::kEventDate, DateToText(ParseDateTime(row.Get(CorpActionRow::kEventDate))));
  cached->Set(CorpActionRow::kCaApplied, "0");
  AddRow(cached);
  // Built from row and not from cached, because only row still holds the type as a number. The
  // applied flag is then cleared in the record as in the cached row, to match the 0 just stored,
  // whatever the caller's slot held.
  CorpActionRecord* record2 = new CorpActionRecord(row);
  record2->m_Applied = false;
  m_RecordsById[record2->m_Id] = record2;
  m_RecordsByDate.emplace(record2->m_Date.GetValue(), record2);
  RebuildLinks();
  NotifyStoredChange({row.Get(CorpActionRow::kSymName), row.Get(CorpActionRow::kSymNameTo)});
  return true;
}

bool CorpEventTable::modify(CorpActionRow& row) {
  const std::string idText = Trim(row.Get(CorpActionRow::kEventId));
  // The id becomes part of the SQL condition as text, so it has to be a whole number; one below 1
  // names no event.
  if (!IsSqlInteger(idText) || StrToInt64(idText) < 1) return false;
  std::string type = Trim(row.Get(CorpActionRow::kEventType));
  // Rows from the cache carry the type as friendly text while others carry its number, so both are
  // accepted. A text the enumeration does not know fails before anything is written.
  if (!IsSqlInteger(type)) {
    const int value = m_EventTypes ? m_EventTypes->GetByFriendlyString(type) : -1;
    if (value < 0) return false;
    type = std::to_string(value);
  }

  DBData record("corp_event_schema");
  const DBSchemaDef* schema = record.GetSchema();
  record.SetField("event_id", idText);
  record.SetField("event_type", type);
  for (const EventColumn& c : kWrittenColumns) record.SetField(c.column, ColumnValue(schema, c.column, row.Get(c.slot)));
  record.SetField("ca_change_date", HDateTimeToSql(HDateTime::Now()));
  record.SetField("ca_applied", 0);
  record.SetField("ca_applied_date", corpevent::kNotAppliedDate);
  if (!m_Db->modify(record, "corp_event_table", "event_id = " + idText)) return false;

  const int id = StrToInt(idText);
  CorpActionRow* cached = row.Clone();
  cached->Set(CorpActionRow::kEventId, idText);
  cached->Set(CorpActionRow::kEventDate, DateToText(ParseDateTime(row.Get(CorpActionRow::kEventDate))));
  cached->Set(CorpActionRow::kEventType, TypeText(type));
  RemoveCached(id);
  // The record's constructor needs a numeric type, but row may hold the friendly text. This copy
  // carries the resolved number and the trimmed id, and leaves the caller's row untouched.
  CorpActionRow typed(row);
  typed.Set(CorpActionRow::kEventId, idText);
  typed.Set(CorpActionRow::kEventType, type);
  CorpActionRecord* record2 = new CorpActionRecord(typed);
  m_RecordsById[id] = record2;
  m_RecordsByDate.emplace(record2->m_Date.GetValue(), record2);
  AddRow(cached);
  RebuildLinks();
  NotifyStoredChange({row.Get(CorpActionRow::kSymName), row.Get(CorpActionRow::kSymNameTo)});
  return true;
}

// With no text to fill, a refusal goes to ShowRefusal instead of back to the caller.
bool CorpEventTable::erase(const int& eventId) { return erase(eventId, nullptr); }

bool CorpEventTable::erase(const int& eventId, std::string* refusal) {
  if (refusal) refusal->clear();
  if (eventId < 1) return false;
  const std::string idText = std::to_string(eventId);
  // The symbols to mark afterwards, read before the row goes.
  DBQueryResult symbols;
  if (!m_Db->Select("select sym_name, sym_name_to from corp_event_table where event_id = " + idText, symbols, true,
                    true, true))
    return false;

  CorpEventUndo undo;
  {
    TransactionScope transaction(m_Db);
    if (!transaction.IsOpen()) return false;
    // The undo of the event's effects and the delete share one transaction, so neither is kept
    // without the other. The undo comes first, while the event's row still exists.
    if (!UndoEvent(eventId, undo) || !m_Db->Execute("delete from corp_event_table where event_id = " + idText)) {
      transaction.Rollback();
      if (refusal)
        *refusal = undo.m_Refusal;
      else
        ShowRefusal(undo);
      return false;
    }
    if (!transaction.Commit()) return false;
  }

  // The cache changes only after the commit; done earlier, a failed commit would leave an event in
  // the table that the cache no longer knows.
  RemoveCached(eventId);
  FinishUndo(undo);
  if (HGroupManager* manager = GetGroupManager()) {
    // row[0] is the event's symbol and row[1] its target, in the order of the select above. An
    // event without a target marks just its own symbol.
    for (const HRow& row : symbols) {
      if (row.size() > 1 && !row[1].empty()) manager->MarkSymbolDirty(row[1]);
      if (!row.empty()) manager->MarkSymbolDirty(row[0]);
    }
  }
  RebuildLinks();
  std::set<std::string> changed;
  for (const HRow& row : symbols)
    for (const std::string& symbol : row) changed.insert(symbol);
  NotifyStoredChange(changed);
  return true;
}

bool CorpEventTable::SetApplied(const std::string& eventId, bool applied) {
  return SetApplied(eventId, applied, nullptr);
}

bool CorpEventTable::SetApplied(const std::string& eventId, bool applied, std::string* refusal) {
  if (refusal) refusal->clear();
  const std::string idText = Trim(eventId);
  if (!IsSqlInteger(idText) || StrToInt64(idText) < 1) return false;
  const int id = StrToInt(idText);

  // Inside the caller's transaction the change is a nested level of it, and
  // a refusal is left to the caller to show.
  const bool joined = m_Db->InTransaction();
  CorpEventUndo undo;
  {
    // joined has to be read before this scope opens. Afterwards the connection is in a transaction
    // in either case, and a call standing on its own would no longer show its refusal.
    TransactionScope transaction(m_Db);
    if (!transaction.IsOpen()) return false;
    // Only taking back an applied event has effects to undo; applying goes straight to the flag.
    if (!applied && !UndoEvent(id, undo)) {
      transaction.Rollback();
      if (refusal) *refusal = undo.m_Refusal;
      else if (!joined) ShowRefusal(undo);
      return false;
    }
    DBData record("corp_event_schema");
    record.SetField("ca_applied", applied ? 1 : 0);
    if (applied) record.SetField("ca_applied_date", HDateTimeToSql(HDateTime::Now()));
    if (!m_Db->modify(record, "corp_event_table", "event_id = " + idText)) return false;
    if (!transaction.Commit()) return false;
  }

  // In a joined call the commit above ends just the nested level. If the caller's outer
  // transaction is rolled back later, the cache needs a Reload to match the table again.
  SetCachedApplied(id, applied);
  if (!applied) FinishUndo(undo);
  return true;
}

// Keeps both cached forms in step. The rows are not keyed by id, so every entry is checked; a row
// filed under two symbols is set twice to the same value. The symbol links do not depend on the
// flag and need no rebuild.
void CorpEventTable::SetCachedApplied(int id, bool applied) {
  auto found = m_RecordsById.find(id);
  if (found != m_RecordsById.end()) found->second->m_Applied = applied;
  for (auto& entry : m_RowsBySymbol)
    if (StrToInt(entry.second->Get(CorpActionRow::kEventId)) == id)
      entry.second->Set(CorpActionRow::kCaApplied, applied ? "1" : "0");
}

// Takes over the records it manages to store: they are deleted and leave the vector. Those that
// fail stay in it and still belong to the caller, so the result is true exactly when the vector
// ends up empty. If the second of three fails, the other two remain stored and the vector keeps
// one. Null entries are dropped without counting as failures.
bool CorpEventTable::InsertEvents(std::vector<DBData*>& events) {
  // The database lock first, as every thread takes it before a lock of its own.
  HLockGuard database(m_Db->GetLock());
  HLockGuard guard(InsertEventsLock());
  bool ok = true;
  for (auto it = events.begin(); it != events.end();) {
    DBData* record = *it;
    if (!record) {
      it = events.erase(it);
      continue;
    }
    record->SetField("event_id", std::string());
    record->SetField("ca_change_date", HDateTimeToSql(HDateTime::Now()));
    record->SetField("ca_applied_date", corpevent::kNotAppliedDate);
    // An event without a record date (one a statement reported) keeps the
    // empty date.
    if (record->GetField("ca_record_date").empty()) record->SetField("ca_record_date", "");
    // An event that is neither applied nor linked is pending only with a 0.
    if (record->GetField("ca_applied").empty()) record->SetField("ca_applied", 0);
    if (m_Db->insert(*record, "corp_event_table", false)) {
      delete record;
      it = events.erase(it);
    } else {
      ok = false;
      ++it;
    }
  }
  return ok;
}

namespace {

// Marks the trades the link rows name as made by their events, perStatement
// trades to a statement.
bool MarkMadeTrades(Database& db, const std::vector<CaTransRow>& rows, std::size_t perStatement) {
  // Grouped by event, because one update can set just one event id. Link rows whose event id is
  // not a whole number are passed over.
  std::map<std::string, std::vector<std::string>> made;
  for (const CaTransRow& row : rows) {
    std::string event, origin;
    if (!SqlWholeNumber(row.Get(CaTransRow::kEventId), event)) continue;
    SqlWholeNumber(row.Get(CaTransRow::kOrigTransId), origin);
    for (int slot : {CaTransRow::kOpenTransId, CaTransRow::kCloseTransId}) {
      std::string id;
      // The original trade existed before the event and is not marked: open 10, close 12 and
      // original 10 mark only 12.
      if (SqlWholeNumber(row.Get(slot), id) && id != origin) made[event].push_back(id);
    }
  }
  // Five ids with perStatement 2 give updates of 2, 2 and 1 trades. perStatement must be at least
  // 1, or the step would never advance; both callers see to that.
  for (const auto& [event, ids] : made)
    for (std::size_t first = 0; first < ids.size(); first += perStatement) {
      std::string list;
      for (std::size_t i = first; i < ids.size() && i < first + perStatement; ++i)
        list += (list.empty() ? "" : ",") + ids[i];
      if (!db.Execute("update trans_table set trans_made_by = " + event + " where trans_id IN (" + list + ")"))
        return false;
    }
  return true;
}

}  // namespace

bool CorpEventTable::InsertCaTrans(const CaTransRow& row) {
  DBData record("ca_trans_schema");
  record.SetField("event_id", Trim(row.Get(CaTransRow::kEventId)));
  record.SetField("open_trans_id", Trim(row.Get(CaTransRow::kOpenTransId)));
  record.SetField("close_trans_id", Trim(row.Get(CaTransRow::kCloseTransId)));
  record.SetField("orig_trans_id", Trim(row.Get(CaTransRow::kOrigTransId)));
  // The result is also false when the link was stored but its trades could not be marked. No
  // transaction is opened here, so taking the link back then is up to the caller.
  return m_Db->insert(record, "ca_trans_table", false) && MarkMadeTrades(*m_Db, {row}, 1);
}

bool CorpEventTable::InsertCaTransRows(const std::vector<CaTransRow>& rows, std::size_t perStatement) {
  return InsertCaTransRows(rows, perStatement, true);
}

bool CorpEventTable::InsertCaTransRows(const std::vector<CaTransRow>& rows, std::size_t perStatement, bool markMade) {
  // A batch size of 0 would never match the count below, putting all rows into one statement, and
  // would keep MarkMadeTrades looping without end.
  if (perStatement == 0) perStatement = 1;
  std::string values;
  std::size_t inStatement = 0;
  auto send = [&] {
    // An empty batch counts as success, so the closing call is harmless when there are no rows or
    // the last batch was just full. Five rows with a size of 2 send 2, 2 and then 1; four rows
    // leave that last call nothing to send.
    if (inStatement == 0) return true;
    const bool ok = m_Db->Execute(
        "insert into ca_trans_table (event_id, open_trans_id, close_trans_id, orig_trans_id) values " + values);
    values.clear();
    inStatement = 0;
    return ok;
  };
  for (const CaTransRow& row : rows) {
    std::string tuple;
    for (int slot :
         {CaTransRow::kEventId, CaTransRow::kOpenTransId, CaTransRow::kCloseTransId, CaTransRow::kOrigTransId}) {
      std::string id;
      // A link may lack its opening or original trade, which is written as NULL. An event or
      // closing id that is not a whole number ends the call with false; batches sent before that
      // row have already been executed.
      const bool optional = slot == CaTransRow::kOpenTransId || slot == CaTransRow::kOrigTransId;
      if (optional && Trim(row.Get(slot)).empty())
        id = "NULL";
      else if (!SqlWholeNumber(row.Get(slot), id))
        return false;
      // Event 7, open 10, close 12 and no original build up to "(7, 10, 12, NULL"; the bracket is
      // closed when the tuple joins the batch.
      tuple += (tuple.empty() ? "(" : ", ") + id;
    }
    values += (inStatement == 0 ? "" : ", ") + tuple + ")";
    if (++inStatement == perStatement && !send()) return false;
  }
  return send() && (!markMade || MarkMadeTrades(*m_Db, rows, perStatement));
}

// ---------------------------------------------------------------------------
// Reads of the cache

int CorpEventTable::CountEventsOfSymbol(const std::string& symbol) {
  HSymbolCache::Instance(false);
  if (symbol.empty()) return 0;
  int count = 0;
  auto range = m_RowsBySymbol.equal_range(symbol);
  for (auto it = range.first; it != range.second; ++it) {
    const CorpActionRow* row = it->second;
    if (row->Get(CorpActionRow::kSymName) == symbol || row->Get(CorpActionRow::kSymNameTo) == symbol) ++count;
  }
  return count;
}

// Finds events in which the symbol is the source or the target. The pointers still belong to the
// cache and last until the event is modified or erased, or the cache is reloaded. The set is
// ordered by address, not by date.
void CorpEventTable::GetRecordsOfSymbol(const std::string& symbol, std::set<CorpActionRecord*>& out) {
  out.clear();
  auto events = m_SymbolEvents.find(symbol);
  if (events == m_SymbolEvents.end()) return;
  for (int id : events->second) {
    auto record = m_RecordsById.find(id);
    if (record != m_RecordsById.end()) out.insert(record->second);
  }
}

// Follows the day order of the date map. Sequence numbers play no part, so a caller that needs the
// order within a day has to sort by them. The pointers remain the property of the cache.
void CorpEventTable::GetAllRecords(std::vector<CorpActionRecord*>& out) {
  out.clear();
  for (const auto& [date, record] : m_RecordsByDate) out.push_back(record);
}

// The day itself counts: with a merge on 10 March, any time on 10 March gives true and 9 March
// gives false. Events that are not yet applied count as well. excludeId leaves one event out, so
// that it is not held against itself.
bool CorpEventTable::IsMergedBefore(const std::string& symbol, const HDateTime& date, const std::string& excludeId) {
  const int excluded = corpevent::ExcludedId(excludeId);
  const HDateTime day = corpevent::DayOf(date.GetValue());
  for (const auto& [id, record] : m_RecordsById)
    if (id != excluded && record->m_Symbol == symbol && record->m_Type == CorpEventTypeMerge && record->m_Date <= day)
      return true;
  return false;
}

// Unlike IsMergedBefore this looks at no date, so a merge or return of capital still to come
// counts too, applied or not.
bool CorpEventTable::IsSymbolRemoved(const std::string& symbol, const std::string& excludeId) {
  const int excluded = corpevent::ExcludedId(excludeId);
  for (const auto& [id, record] : m_RecordsById)
    if (id != excluded && record->m_Symbol == symbol &&
        (record->m_Type == CorpEventTypeMerge || record->m_Type == CorpEventTypeReturnCapital))
      return true;
  return false;
}

// An event on the same day counts as later, whatever its type and whether or not it is applied.
bool CorpEventTable::HasLaterEventAsTarget(const std::string& symbol, const HDateTime& date) {
  const HDateTime day = corpevent::DayOf(date.GetValue());
  for (const auto& [id, record] : m_RecordsById)
    if (record->m_SymbolTo == symbol && record->m_Date >= day) return true;
  return false;
}

// Looks only at applied events whose source is the symbol; being a target does not count. For 10
// March and seq 3, an event that day with number 3 or 4 conflicts and one with number 2 does not,
// while any event from 11 March on conflicts.
bool CorpEventTable::HasConflictingEvent(const std::string& symbol, const HDateTime& date, int seq,
                                         const std::string& excludeId) {
  const int excluded = corpevent::ExcludedId(excludeId);
  const HDateTime day = corpevent::DayOf(date.GetValue());
  for (const auto& [id, record] : m_RecordsById) {
    if (id == excluded || !record->m_Applied || record->m_Symbol != symbol) continue;
    if (record->m_Date > day || (record->m_Date == day && record->m_SeqNum >= seq)) return true;
  }
  return false;
}

// An id that is not in the cache gives false, the same as an event that is not applied.
bool CorpEventTable::IsApplied(const int& id) {
  auto found = m_RecordsById.find(id);
  return found != m_RecordsById.end() && found->second->m_Applied;
}

// True for a symbol without events. Events that have the symbol as their target count too, since
// rows are filed under both symbols.
bool CorpEventTable::AllOfSymbolApplied(const std::string& symbol) {
  auto range = m_RowsBySymbol.equal_range(symbol);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->Get(CorpActionRow::kCaApplied) != "1") return false;
  return true;
}

// Goes one step only: with events from A to B and from B to C, B gets source A and target C, while
// A gets just target B. Both sets are emptied first, so a symbol without links returns them empty.
void CorpEventTable::GetLinkedSymbols(const std::string& symbol, std::set<std::string>& sources,
                                      std::set<std::string>& targets) {
  sources.clear();
  targets.clear();
  auto from = m_Sources.find(symbol);
  if (from != m_Sources.end()) sources = from->second;
  auto to = m_Targets.find(symbol);
  if (to != m_Targets.end()) targets = to->second;
}
