// The restore's step after its re-apply: an option or journal event that sat
// on a lot an action changed or deleted since had made is made again, by the
// program's own event processors, on the lot that holds those shares now.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/ArchiveEvents.h"
#include "model/tax/ArchiveMarks.h"
#include "model/tax/ArchiveRestoreEvents.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransStoreSql.h"

namespace {

// An id text as a number above 0; 0 for none.
std::int64_t IdNumber(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return 0;
  const std::int64_t id = StrToInt64(trimmed);
  return id > 0 ? id : 0;
}

bool MappedId(const ImportIdMap& maps, const char* table, const std::string& oldId, std::int64_t& newId) {
  auto map = maps.find(table);
  if (map == maps.end()) return false;
  auto found = map->second.find(IdNumber(oldId));
  if (found == map->second.end()) return false;
  newId = found->second;
  return true;
}

// A sum the server computed over stored quantities (millionths) as shares;
// a quantity column itself reads as shares.
double Shares(const std::string& stored) { return StrToDouble(Trim(stored)) / 1e6; }

std::string SharesText(double shares) { return FormatNumber(shares, false, 6, true); }

// The calendar day of a date text.
PackedTime DayOfText(const std::string& text) {
  const HDateTime date(transsql::DateValue(text));
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay()).GetValue();
}

bool SelectRows(const std::string& sql, DBQueryResult& rows) {
  return Database::Instance()->Select(sql, rows, false, false, false);
}

}  // namespace

void ArchiveEventRestore::NameLeftOut(const PlannedRemake& remake, const std::string& why) {
  m_EventsLeftOut.push_back(remake.names + " sat on " + remake.lotText + ", a lot the " + remake.actionName +
                            " made; that action was changed or deleted since, and " + why +
                            ". The event was left out whole:");
  m_EventsLeftOut.insert(m_EventsLeftOut.end(), remake.tradeLines.begin(), remake.tradeLines.end());
}

bool ArchiveEventRestore::TakeBackOption(const PlannedRemake& remake, ImportIdMap& maps) {
  std::int64_t option = 0;
  if (!remake.cover || !MappedId(maps, "trans_table", remake.option, option)) return true;
  // Only an option this restore stored that nothing else closes: one that
  // other trades close stays for them.
  DBQueryResult rows;
  if (!SelectRows("select count(*) from grp_table where trans_id_open = " + std::to_string(option) +
                      " or trans_id_close = " + std::to_string(option),
                  rows) ||
      rows.size() != 1 || rows[0].empty())
    return false;
  if (StrToInt64(rows[0][0]) != 0) return true;
  if (!HTransDAO(TradeWriteRight::Archive()).DeleteTransactions(std::to_string(option), false, false)) return false;
  ++m_OptionsTakenBack;
  if (!remake.optionLine.empty()) m_EventsLeftOut.push_back(remake.optionLine);
  return true;
}

bool ArchiveEventRestore::RemadeBefore(const PlannedRemake& remake, std::int64_t account, bool& held) {
  held = false;
  const std::int64_t mark = IdNumber(remake.closingMark);
  if (mark == 0) return true;
  std::string own;
  if (!ReadHomeIdentity(*Database::Instance(), own)) return false;
  DBQueryResult rows;
  if (!SelectRows("select count(*) from trans_table where acct_id = " + std::to_string(account) +
                      " and trans_restored_from = " + std::to_string(mark) + " and " +
                      MarkHomeCondition(remake.closingMarkHome, own),
                  rows) ||
      rows.size() != 1 || rows[0].empty())
    return false;
  held = StrToInt64(rows[0][0]) > 0;
  return true;
}

bool ArchiveEventRestore::LotNow(const PlannedRemake& remake, std::int64_t origin, std::int64_t& lot,
                                 std::string& lotSymbol, double& lotQuantity, std::string& lotText) {
  // From the restored lot, through each applied action that closed the lot
  // on or before the event's day, to the lot it reopened (the largest, not
  // a fraction sold at once).
  const PackedTime day = DayOfText(remake.closingDate);
  lot = origin;
  for (int step = 0; step < 64; ++step) {
    DBQueryResult rows;
    if (!SelectRows("select c.open_trans_id, e.event_date, t.trans_qty from ca_trans_table c, corp_event_table e, "
                    "trans_table t where c.orig_trans_id = " + std::to_string(lot) +
                        " and e.event_id = c.event_id and e.ca_applied = 1 and t.trans_id = c.open_trans_id and "
                        "t.trans_pos = " + std::to_string(TransPosOpen),
                    rows))
      return false;
    std::int64_t next = 0;
    double most = -1.0;
    for (const HRow& row : rows) {
      if (row.size() < 3 || IdNumber(row[0]) == 0 || DayOfText(row[1]) > day) continue;
      const double quantity = StrToDouble(row[2]);
      if (quantity > most || (quantity == most && IdNumber(row[0]) > next)) {
        most = quantity;
        next = IdNumber(row[0]);
      }
    }
    if (next == 0 || next == lot) break;
    lot = next;
  }
  DBQueryResult rows;
  if (!SelectRows("select sym_name, trans_qty, trans_dttrade from trans_table where trans_id = " + std::to_string(lot),
                  rows) ||
      rows.size() != 1 || rows[0].size() < 3)
    return false;
  lotSymbol = rows[0][0];
  lotQuantity = StrToDouble(rows[0][1]);
  lotText = SharesText(lotQuantity) + " " + ReadStoredText(lotSymbol) + " opened " +
            DateToText(transsql::DateValue(rows[0][2]));
  return true;
}

bool ArchiveEventRestore::SharesFree(const PlannedRemake& remake, std::int64_t lot, std::int64_t account,
                                     double lotQuantity, double& free) {
  // What the lot's fixed pairs take (events, journals, and an action that
  // closed it by the event's day), and what the account held of the
  // symbol on the event's date: the event takes no more than either leaves.
  const std::string date = transsql::UtcLiteral(HDateTime(remake.date));
  DBQueryResult taken;
  if (!SelectRows("select coalesce(sum(g.grp_qty), 0) from grp_table g, trans_table c where g.trans_id_open = " +
                      std::to_string(lot) + " and c.trans_id = g.trans_id_close and (g.grp_type IN (" +
                      std::to_string(GroupTypeManual) + ", " + std::to_string(GroupTypeQMManagedOption) + ", " +
                      std::to_string(GroupTypeQMManagedJournalOut) + ", " + std::to_string(GroupTypeQMManagedCover) +
                      ") or (g.grp_type = " + std::to_string(GroupTypeQMManagedCA) + " and c.trans_dttrade <= " +
                      date + "))",
                  taken) ||
      taken.size() != 1 || taken[0].empty())
    return false;
  DBQueryResult held;
  if (!SelectRows("select coalesce(sum(case trans_pos when " + std::to_string(TransPosOpen) +
                      " then trans_qty when " + std::to_string(TransPosClose) +
                      " then -trans_qty else 0 end), 0) from trans_table where acct_id = " + std::to_string(account) +
                      " and sym_name = " + SqlText(remake.symbol) + " and trans_dttrade <= " + date,
                  held) ||
      held.size() != 1 || held[0].empty())
    return false;
  free = std::max(0.0, std::min(lotQuantity - Shares(taken[0][0]), Shares(held[0][0])));
  return true;
}

bool ArchiveEventRestore::HeldAfter(const PlannedRemake& remake, std::int64_t account, double& least,
                                     PackedTime& when) {
  // The account's long shares of the symbol at the end of each trade time,
  // in order; the least of those after the event's time. The event stored
  // would take its shares from each of them: where a later sale already
  // takes more than is held, the event and that sale together would sell
  // the same shares twice.
  least = 0.0;
  when = 0;
  DBQueryResult rows;
  if (!SelectRows("select trans_dttrade, coalesce(sum(case trans_pos when " + std::to_string(TransPosOpen) +
                      " then trans_qty when " + std::to_string(TransPosClose) +
                      " then -trans_qty else 0 end), 0) from trans_table where acct_id = " + std::to_string(account) +
                      " and sym_name = " + SqlText(remake.symbol) + " and trans_type = " +
                      std::to_string(TransTypeLong) + " group by trans_dttrade order by trans_dttrade",
                  rows))
    return false;
  double running = 0.0;
  for (const HRow& row : rows) {
    if (row.size() < 2) return false;
    running += Shares(row[1]);
    const PackedTime at = transsql::DateValue(row[0]);
    if (at <= remake.date) continue;
    if (when == 0 || running < least) {
      least = running;
      when = at;
    }
  }
  return true;
}

bool ArchiveEventRestore::RemakeEvents(ImportIdMap& maps, const std::function<void(int action)>& restored) {
  for (const PlannedRemake& remake : m_Remakes) {
    std::int64_t account = 0, origin = 0;
    if (!MappedId(maps, "accts_table", remake.account, account)) {
      NameLeftOut(remake, "its account was not restored");
      continue;
    }
    // Made again by an earlier restore of the same archive: not twice.
    bool held = false;
    if (!RemadeBefore(remake, account, held)) return false;
    if (held) {
      m_RemadeHeld += 1 + (remake.aside ? remake.aside->GetChildren("element").size() : 0);
      continue;
    }
    if (!MappedId(maps, "trans_table", remake.origin, origin)) {
      NameLeftOut(remake, "the lot it was made of was not restored");
      if (!TakeBackOption(remake, maps)) return false;
      continue;
    }
    std::int64_t lot = 0;
    std::string lotSymbol, lotText;
    double lotQuantity = 0.0;
    if (!LotNow(remake, origin, lot, lotSymbol, lotQuantity, lotText)) return false;
    if (Trim(lotSymbol) != Trim(remake.symbol)) {
      NameLeftOut(remake, "the lot that holds those shares now, " + lotText + ", is of another security");
      if (!TakeBackOption(remake, maps)) return false;
      continue;
    }
    double free = 0.0;
    if (!SharesFree(remake, lot, account, lotQuantity, free)) return false;
    if (free + 5e-7 < remake.quantity) {
      NameLeftOut(remake, "the lot that holds those shares now, " + lotText + ", has " + SharesText(free) +
                              " shares on " + DateToText(remake.date) + " where the event needs " +
                              SharesText(remake.quantity));
      if (!TakeBackOption(remake, maps)) return false;
      continue;
    }
    // Nor more than the account's later sales leave of them.
    double later = 0.0;
    PackedTime laterTime = 0;
    if (!HeldAfter(remake, account, later, laterTime)) return false;
    if (laterTime != 0 && later + 5e-7 < remake.quantity) {
      NameLeftOut(remake, "the lot that holds those shares now, " + lotText + ", has " + SharesText(free) +
                              " shares on " + DateToText(remake.date) + ", but the account's later trades of " +
                              ReadStoredText(remake.symbol) + " leave " + SharesText(std::max(0.0, later)) +
                              " of them free (the account holds " + SharesText(later) + " " +
                              ReadStoredText(remake.symbol) + " on " + DateToText(laterTime) +
                              " without the event) where the event needs " + SharesText(remake.quantity));
      if (!TakeBackOption(remake, maps)) return false;
      continue;
    }
    std::int64_t made = 0;  // the trade the event makes in place of the archived one
    if (!remake.cover) {
      // As the Journal Out command stores it.
      JournalEventRecord record;
      record.Set(EventRecord::kTransId, std::to_string(lot));
      record.Set(EventRecord::kEventType, std::to_string(remake.type));
      record.Set(EventRecord::kEventDate, DateTimeToString(remake.date));
      record.Set(EventRecord::kEventQty, SharesText(remake.quantity));
      record.Set(EventRecord::kSymbol, remake.symbol);
      if (!EventTable().InsertJournalEvent(record)) return false;
      made = IdNumber(record.Get(EventRecord::kGenTransId));
    } else {
      std::int64_t option = 0;
      if (!MappedId(maps, "trans_table", remake.option, option)) {
        NameLeftOut(remake, "the option it covered was not restored");
        continue;
      }
      // The option must still be open for the contracts, as the processor
      // reads it.
      DBQueryResult options;
      if (!HTransDAO().GetExpiringOptionLots(false, HDateTime(remake.date), std::to_string(option), options))
        return false;
      double open = 0.0;
      for (const HRow& row : options)
        if (row.size() >= 12 && IdNumber(row[0]) == option) open = StrToDouble(row[11]);
      if (open + 5e-7 < remake.contracts) {
        NameLeftOut(remake, "the option it covered is no longer open for it");
        continue;
      }
      // The stock trade comes back with its event.
      for (HTag* element : remake.aside->GetChildren("element"))
        if (element) restored(StrToInt(element->GetAttribute("trans_action")));
      HTransDAO store(TradeWriteRight::Archive());
      store.SetKeepFreeIds(true);
      if (!store.InsertTreeAsStored(remake.aside.get(), maps, "trans_restored_from")) return false;
      std::int64_t stock = 0;
      if (!MappedId(maps, "trans_table", remake.stock, stock)) return false;
      // As the exercise and assignment command stores a covered one.
      HOptionEventProcessor processor;
      processor.SetStockTrade(remake.quantity, std::to_string(stock));
      if (remake.stockMade >= 0) processor.SetStockTradeMade(remake.stockMade == 1);
      processor.SetCoverLot(std::to_string(lot));
      if (remake.coverMade >= 0) processor.SetCoverLotMade(remake.coverMade == 1);
      if (!processor.SetEvent(remake.type, HDateTime(remake.date), nullptr, std::to_string(option), remake.contracts,
                              remake.price) ||
          processor.FailedTrades() > 0)
        return false;
      DBQueryResult rows;
      if (!SelectRows("select trans_id from event_table where event_type = " + std::to_string(remake.type) +
                          " and gen_trans_id = " + std::to_string(stock) + " order by event_id desc",
                      rows))
        return false;
      if (rows.size() > 0 && !rows[0].empty()) made = IdNumber(rows[0][0]);
    }
    if (made == 0) return false;
    // The made trade stands for the archived one: a later restore of the
    // same archive knows it.
    if (IdNumber(remake.closingMark) != 0 &&
        !Database::Instance()->Execute(
            "update trans_table set trans_restored_from = " + std::to_string(IdNumber(remake.closingMark)) +
            ", trans_restored_home = " +
            (IsHomeIdentity(remake.closingMarkHome) ? SqlText(remake.closingMarkHome) : std::string("NULL")) +
            " where trans_id = " + std::to_string(made)))
      return false;
    m_EventsRemade.push_back(remake.names + " sat on " + remake.lotText + ", a lot the " + remake.actionName +
                             " made; that action was changed or deleted since. " +
                             (remake.cover ? "The events were" : "The event was") + " made again on " + lotText +
                             ", the lot that holds those shares now: " + SharesText(remake.quantity) + " " +
                             ReadStoredText(remake.symbol) + (remake.cover ? " delivered" : " taken out") + " on " +
                             DateToText(remake.date) + ".");
  }
  return true;
}
