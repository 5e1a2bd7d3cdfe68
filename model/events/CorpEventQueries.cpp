// The selects of CorpEventTable over corp_event_table and its link rows.
#include <cstdint>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpEventShared.h"
#include "model/events/CorpEventTable.h"

namespace {

// The 25 columns in the slot order of CorpActionRow.
const char* const kRowColumns =
    "event_id, event_type, event_multiple, event_divisor, event_price, event_date, sym_name, sym_name_to, "
    "event_rem_price, event_desc, sym_name_root, ca_start_date, ca_end_date, old_basis, new_basis, ca_range, "
    "ca_branch, frac_mgmt_type, tax_family_id, ca_seq_num, ca_num, ca_change_date, ca_applied, ca_applied_date, "
    "ca_record_date";

// Opens the where clause, so that the fragments below can each be appended starting with " and".
// Rows without a type are left out.
const char* const kRealEvents = " where event_type IS NOT NULL";

// The symbol as source or target.
std::string OfSymbol(const std::string& symbol) {
  // The parentheses around the two comparisons matter: without them the "or" would let target
  // matches past the conditions joined by "and".
  const std::string literal = SqlText(symbol);
  return " and (sym_name = " + literal + " or sym_name_to = " + literal + ")";
}

// The id text as a whole number; false when it is not one.
bool IdNumber(const std::string& text, std::string& number) {
  number = Trim(text);
  // The text goes into statements unquoted, so only a whole number may pass; callers use it only
  // after a true result.
  return !number.empty() && IsSqlInteger(number);
}

// " and event_id <> X" for an exclude argument that names an event.
std::string Excluding(const std::string& excludeId) {
  const int excluded = corpevent::ExcludedId(excludeId);
  // A negative id means there is nothing to exclude, and the statement stays as it was.
  return excluded < 0 ? std::string() : " and event_id <> " + std::to_string(excluded);
}

// The first value of a one-value result; empty when there is none.
std::string FirstValue(const DBQueryResult& result) {
  if (result.size() < 1 || result[0].empty()) return std::string();
  return result[0][0];
}

}  // namespace

bool CorpEventTable::SelectEvents(DBQueryResult& result, int id) {
  std::string sql = std::string("select ") + kRowColumns + " from corp_event_table" + kRealEvents;
  // An id of 0 or less adds no condition and selects every real event.
  if (id > 0) sql += " and event_id = " + std::to_string(id);
  return m_Db->Select(sql, result, false, false, true);
}

bool CorpEventTable::SelectEventSymbols(DBQueryResult& result) {
  return m_Db->Select(std::string("select distinct sym_name from corp_event_table") + kRealEvents, result, false,
                      false, false);
}

// The column order must stay that of the titles ExportCorporateActionsCsv writes, since it pairs
// values with titles by position alone. A column added or moved here has to be matched there and
// in the import's aliases.
bool CorpEventTable::SelectForExport(DBQueryResult& result) {
  return m_Db->Select(
      std::string("select event_date, ca_seq_num, ca_num, event_type, event_divisor, sym_name, old_basis, "
                  "event_multiple, sym_name_to, new_basis, frac_mgmt_type, event_rem_price, ca_record_date, "
                  "ca_change_date, event_desc from corp_event_table") +
          kRealEvents + " order by sym_name, event_date, ca_seq_num",
      result, true, true, true);
}

bool CorpEventTable::SelectForSymbol(DBQueryResult& result, const std::string& symbol) {
  return m_Db->Select(
      std::string("select event_id, event_date, ca_seq_num, ca_num, ca_applied, event_type, event_divisor, sym_name, "
                  "old_basis, event_multiple, sym_name_to, new_basis, frac_mgmt_type, event_rem_price, "
                  "ca_record_date, ca_change_date, event_desc from corp_event_table") +
          kRealEvents + OfSymbol(symbol) + " order by event_date, ca_seq_num",
      result, false, false, true);
}

// An event is pending only when it has no link row and its applied flag is 0; either one alone
// marks it as dealt with. Actions of one day follow their sequence number, and the id settles
// equal ones, so that the order is the same on each run.
bool CorpEventTable::SelectPendingEvents(DBQueryResult& result, const std::string& symbol) {
  return m_Db->Select(std::string("select ") + kRowColumns + " from corp_event_table" + kRealEvents +
                          OfSymbol(symbol) +
                          " and event_id NOT IN (select event_id from ca_trans_table) and ca_applied = 0"
                          " order by event_date, ca_seq_num, event_id",
                      result, false, false, false);
}

// Selects the pending events of the symbol together with those named in `also`, even if these are
// applied or linked already. The named ones must still have the symbol as source or target; an id
// of another symbol's event adds nothing.
bool CorpEventTable::SelectEventsToApply(DBQueryResult& result, const std::string& symbol,
                                         const std::set<int>& also) {
  // With nothing to add the plain pending select serves, and no empty IN list is built.
  if (also.empty()) return SelectPendingEvents(result, symbol);
  std::string ids;
  for (int id : also) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  return m_Db->Select(std::string("select ") + kRowColumns + " from corp_event_table" + kRealEvents +
                          OfSymbol(symbol) + " and ((event_id NOT IN (select event_id from ca_trans_table) and "
                          "ca_applied = 0) or event_id IN (" + ids + ")) order by event_date, ca_seq_num, event_id",
                      result, false, false, false);
}

// Does the same for several symbols in one select. An event leading from one listed symbol to
// another comes back once, where a select for each symbol would give it twice, and the events of
// all the symbols are in one common date order.
bool CorpEventTable::SelectEventsToApply(DBQueryResult& result, const std::set<std::string>& symbols,
                                         const std::set<int>& also) {
  // No symbols is a success that selects nothing; the result is left as the caller passed it.
  if (symbols.empty()) return true;
  if (symbols.size() == 1) return SelectEventsToApply(result, *symbols.begin(), also);
  std::string list;
  for (const std::string& symbol : symbols) list += (list.empty() ? "" : ", ") + SqlText(symbol);
  std::string ids;
  for (int id : also) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  return m_Db->Select(std::string("select ") + kRowColumns + " from corp_event_table" + kRealEvents +
                          " and (sym_name IN (" + list + ") or sym_name_to IN (" + list +
                          ")) and ((event_id NOT IN (select event_id from ca_trans_table) and ca_applied = 0)" +
                          (ids.empty() ? std::string() : " or event_id IN (" + ids + ")") +
                          ") order by event_date, ca_seq_num, event_id",
                      result, false, false, false);
}

// Finds the events whose link rows name the trade as the opened or the closed one. A trade in two
// link rows of one event yields that event twice. False for an id that is no whole number.
bool CorpEventTable::GetEventsOfTrade(const std::string& transId, DBQueryResult& result) {
  std::string id;
  if (!IdNumber(transId, id)) return false;
  return m_Db->Select("select c.event_id, c.ca_seq_num, c.ca_num from ca_trans_table e, corp_event_table c"
                      " where (e.open_trans_id = " + id + " or e.close_trans_id = " + id +
                          ") and e.event_id = c.event_id",
                      result);
}

// Goes from a trade an action opened or closed back to the original trade recorded in the same
// link row, with its trade date. Link rows without an original find no partner in trans_table and
// drop out.
bool CorpEventTable::GetOriginalTrades(const std::string& transId, DBQueryResult& result) {
  std::string id;
  if (!IdNumber(transId, id)) return false;
  return m_Db->Select("select t.trans_id, t.trans_dttrade from ca_trans_table e, trans_table t"
                      " where (e.close_trans_id = " + id + " or e.open_trans_id = " + id +
                          ") and e.orig_trans_id = t.trans_id",
                      result);
}

// Compares source, target and type but not the date, so the same kind of action between the same
// symbols matches on whatever day it falls. When an event is being edited, excludeId keeps it from
// matching itself.
bool CorpEventTable::FindDuplicate(const std::string& symbol, const std::string& target, int type,
                                   const std::string& excludeId) {
  DBQueryResult result;
  if (!m_Db->Select("select event_id from corp_event_table where sym_name = " + SqlText(symbol) +
                        " and sym_name_to = " + SqlText(target) + " and event_type = " + std::to_string(type) +
                        Excluding(excludeId),
                    result))
    return false;
  return result.size() > 0;
}

bool CorpEventTable::FindBySymbolsAndType(const std::string& symbol, const std::string& target) {
  DBQueryResult result;
  if (!m_Db->Select("select event_id from corp_event_table where sym_name = " + SqlText(symbol) +
                        " and sym_name_to = " + SqlText(target) + " and event_type = 3",
                    result))
    return false;
  return result.size() > 0;
}

bool CorpEventTable::IsSequenceTaken(const std::string& symbol, const HDateTime& date, int seq,
                                     const std::string& excludeId) {
  DBQueryResult result;
  if (!m_Db->Select("select event_id from corp_event_table where sym_name = " + SqlText(symbol) +
                        corpevent::DayRange(date) + " and ca_seq_num = " + std::to_string(seq) +
                        " and event_type IS NOT NULL" + Excluding(excludeId),
                    result))
    return true;
  return result.size() > 0;
}

// Only events with the symbol as source count, the same rows IsSequenceTaken looks at, so the
// number given here is one it reports as free.
bool CorpEventTable::GetNextSequence(const std::string& symbol, const HDateTime& date, int& seq) {
  DBQueryResult result;
  if (!m_Db->Select("select max(ca_seq_num) from corp_event_table where sym_name = " + SqlText(symbol) +
                        corpevent::DayRange(date) + " and event_type IS NOT NULL",
                    result, false, false, false))
    return false;
  const std::string highest = Trim(FirstValue(result));
  // A day without events has no maximum and starts at 1; a highest number of 4 gives 5. Gaps below
  // the highest are not filled.
  seq = highest.empty() ? 1 : StrToInt(highest) + 1;
  return true;
}

bool CorpEventTable::GetLatestEvent(const std::string& symbol, HDateTime& date, int& nextSeq) {
  DBQueryResult result;
  if (!m_Db->Select("select event_date, max(ca_seq_num) from corp_event_table where event_date = "
                    "(select max(event_date) from corp_event_table where event_type IS NOT NULL" +
                        OfSymbol(symbol) + ") group by event_date",
                    result, false, false, false))
    return false;
  // Because of the group by, a symbol without events yields no row at all, not a row of NULLs.
  // That is no failure: the caller gets a zero date and sequence 1.
  if (result.size() < 1 || result[0].size() < 2) {
    date = HDateTime();
    nextSeq = 1;
    return true;
  }
  // The date arrives as a packed integer, not as text, and is converted as such.
  date = HDateTime(static_cast<PackedTime>(StrToInt64(result[0][0])));
  nextSeq = StrToInt(result[0][1]) + 1;
  return true;
}

// Both ends of the range count. The bounds are turned into SQL text in UTC before the comparison.
int CorpEventTable::CountInRange(const HDateTime& from, const HDateTime& to) {
  DBQueryResult result;
  if (!m_Db->Select("select IFNULL(count(event_id),0) from corp_event_table where event_date >= " +
                        SqlText(HDateTimeToSqlUtc(from)) + " and event_date <= " + SqlText(HDateTimeToSqlUtc(to)),
                    result))
    return 0;
  return StrToInt(FirstValue(result));
}

bool CorpEventTable::GetEventRecord(const int& id, CorpActionRow& row) {
  // This test must come before the select: SelectEvents takes an id below 1 as a request for all
  // events, and the first of them would be returned as the record.
  if (id < 1) return false;
  DBQueryResult result;
  if (!SelectEvents(result, id) || result.size() < 1) return false;
  const HRow& values = result[0];
  // Values are copied by position, which works because kRowColumns lists the columns in slot
  // order. The loop stops at the shorter of the two, so a short result leaves the remaining slots
  // as they were.
  for (int slot = 0; slot < CorpActionRow::kFieldCount && static_cast<size_t>(slot) < values.size(); ++slot)
    row.Set(slot, values[slot]);
  // The event date and the record date are changed from packed numbers to text for the caller. The
  // other date columns keep the form they were selected in.
  row.Set(CorpActionRow::kEventDate, DateToText(StrToInt64(row.Get(CorpActionRow::kEventDate))));
  row.Set(CorpActionRow::kCaRecordDate, DateToText(StrToInt64(row.Get(CorpActionRow::kCaRecordDate))));
  return true;
}
