/*
 * Stores journal-out and cash-returned events together with the closing trade and the gain/loss
 * group each one generates. An insert clones the source lot's trade into the generated one, folds
 * the prorated fees into its basis adjustment, stores a pair of the two and then writes the event
 * row that names the new trade. Changing and deleting an event go through the same three stored
 * things. Ids and numbers are checked before they enter a statement, and the steps of a change
 * share one write unit, so a failing step rolls back the earlier ones. The grouping in memory is
 * kept in line through the group manager.
 */
#include "model/events/EventTable.h"

#include <cmath>
#include <memory>

#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTableUnit.h"
#include "model/tax/GroupRow.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTermGroups.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kLockedEvent = "Cannot delete event.\nOne or more groups related to this event are Locked.";

std::string Six(double value) { return FormatNumber(value, false, 6, true); }
double Num(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }

// The action of the trade a journal event generates.
int JournalAction(int eventType) {
  if (eventType == EventTypeJournalOut) return TransActionJournalOut;
  if (eventType == EventTypeCashReturned) return TransActionCashReturned;
  // Any other event type serves as the action number unchanged.
  return eventType;
}

// The date text of a record as the store writes it.
std::string StoreDate(const std::string& text) { return DateTimeToString(ParseDateTime(text)); }

// Holds the part of a trade's fees and adjustments that falls to some of its shares.
struct Prorated {
  double commission = 0, secFee = 0, miscFee = 0, fedTax = 0, baseAdj = 0, exAssAdj = 0;
  double Sum() const { return commission + secFee + miscFee + fedTax + baseAdj + exAssAdj; }
};

// With a ratio of 0.25, a commission of 8, a miscellaneous fee of 0.4 and a basis adjustment of 2
// become 2, 0.1 and 0.5, and Sum gives 2.6 when the rest are zero.
Prorated ProrateSource(const TransRecord& source, double ratio) {
  Prorated p;
  p.commission = Num(source, TransColumnCommission) * ratio;
  p.secFee = Num(source, TransColumnSecFee) * ratio;
  p.miscFee = Num(source, TransColumnMiscFee) * ratio;
  p.fedTax = Num(source, TransColumnFedTax) * ratio;
  p.baseAdj = Num(source, TransColumnBaseAdj) * ratio;
  p.exAssAdj = Num(source, TransColumnExAssAdj) * ratio;
  return p;
}

// The generated quantity over the source's: 25 of 100 shares give 0.25. A source of zero quantity
// gives 0, so nothing is prorated to the generated trade.
double Ratio(const TransRecord& source, const TransRecord& generated) {
  const double whole = Num(source, TransColumnQty);
  return whole != 0.0 ? Num(generated, TransColumnQty) / whole : 0.0;
}

// The sales the grouping matched to one lot, read before an event takes
// shares of it.
struct LotSales {
  bool known = false;     // the lot's pairs are those of a current grouping
  double free = 0.0;      // what no pair holds
  PackedTime first = 0;   // the earliest sale matched to it first in, first out; 0 for none
};

// Finds one pair of the lot to learn its symbol, then walks that symbol's pairs. Each early return
// leaves known false, which FirstSaleMoved answers with the lot's own day.
LotSales SalesOfLot(HGroupManager* manager, const std::string& lotId) {
  LotSales sales;
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  // While a load or a full regroup is pending, the pairs in memory may not reflect the stored
  // trades, so they are not consulted.
  if (!groups || lotId.empty() || manager->IsLoadPending() || manager->IsRegroupAllPending()) return sales;
  const HTaxGroupPair* any = groups->FindByTransaction(lotId);
  // A symbol marked dirty still awaits regrouping, so its pairs are treated as unknown too.
  if (!any || manager->GetDirtySymbols().count(any->m_Equity)) return sales;
  sales.known = true;
  auto range = groups->SymbolRange(any->m_Equity);
  for (auto it = range.first; it != range.second; ++it) {
    const HTaxGroupPair* pair = it->second;
    if (!pair || !pair->m_Open || pair->m_Open->m_Id != lotId) continue;
    if (pair->m_GroupType == GroupTypeOpenOnly) {
      // A lot can have several open-only pairs; their quantities add up to what it still has free.
      sales.free += pair->m_Quantity;
      continue;
    }
    // A locked pair keeps its sale where it is.
    if (pair->m_GroupType != GroupTypeAuto || !pair->m_Close || pair->m_Locked == GroupLockStatusLocked) continue;
    const PackedTime sold = pair->m_Close->m_TradeDate;
    // Zero means no sale seen yet, so the first one is taken whatever its date.
    if (sales.first == 0 || sold < sales.first) sales.first = sold;
  }
  return sales;
}

// The day from which the actions of the lot's symbol are applied again when
// the event's pair takes its shares: the day of the first sale matched to
// shares it now takes (the lot's own day when the grouping was not current);
// "" when the lot has the shares free.
std::string FirstSaleMoved(const LotSales& sales, const HTaxGroupPair& pair) {
  PackedTime from = 0;
  if (!sales.known) {
    if (pair.m_Open) from = pair.m_Open->m_TradeDate;
  } else if (sales.first != 0 && RoundTo(pair.m_Quantity - sales.free, 6) > 0.0) {
    from = sales.first;
  }
  if (from == 0) return std::string();
  // The time of day is dropped, so that the re-apply starts with the whole day of the sale.
  const HDateTime day(from);
  return DateTimeToString(HDateTime(day.GetYear(), day.GetMonth(), day.GetDay()));
}

}  // namespace

EventTable::EventTable() : m_db(Database::Instance()) {}

EventTable::~EventTable() = default;

bool EventTable::Select(const std::string& sql, DBQueryResult& result, bool dates, bool enums, bool amounts) {
  return m_db && m_db->Select(sql, result, dates, enums, amounts);
}

bool EventTable::IsClientEvent(const std::string& eventId) {
  std::string event, client;
  if (!SqlWholeNumber(eventId, event)) return false;
  HSession* session = HSession::Instance();
  // Without a session or a numeric client id there is no client to compare with, and the event is
  // accepted.
  if (!session || !SqlWholeNumber(session->GetClientId(), client)) return true;
  DBQueryResult rows;
  // The joins go from event to trade to account, so an event whose trade or account row is gone
  // yields no row and counts as not the client's.
  return Select("select e.event_id from event_table e, trans_table t, accts_table a where t.trans_id = e.trans_id "
                "and a.acct_id = t.acct_id and e.event_id = " + event + " and a.client_id = " + client,
                rows, false, false, false) &&
         rows.size() > 0;
}

// ---------------------------------------------------------------------------
// Writes

bool EventTable::insert(HFieldRecord& record) {
  if (!m_db) return false;
  // Stays the SQL word NULL when the record names no generated trade; a name that is present must
  // be a whole number.
  std::string trade, type, generated = "NULL";
  if (!SqlWholeNumber(record.Get(EventRecord::kTransId), trade) ||
      !SqlWholeNumber(record.Get(EventRecord::kEventType), type))
    return false;
  const std::string& gen = record.Get(EventRecord::kGenTransId);
  if (!Trim(gen).empty() && !SqlWholeNumber(gen, generated)) return false;
  const PackedTime date = ParseDateTime(record.Get(EventRecord::kEventDate));
  const std::string qtyText = Trim(record.Get(EventRecord::kEventQty));
  // An unreadable date is refused, while an empty quantity skips the number check.
  if (date == 0 || (!qtyText.empty() && !IsSqlNumber(qtyText))) return false;
  // Quantities are stored as whole millionths: 12.5 becomes 12500000. Rounding, not truncating,
  // keeps a product just below a whole number from losing a unit.
  const long long qty = std::llround(StrToDouble(qtyText) * 1000000.0);
  unsigned long long id = 0;
  if (!m_db->InsertAndGetId("insert into event_table (event_id, trans_id, event_type, event_date, event_qty, "
                            "gen_trans_id) values (NULL, " + trade + ", " + type + ", " +
                                SqlText(HDateTimeToSqlUtc(HDateTime(date))) + ", " + std::to_string(qty) + ", " +
                                generated + ")",
                            id))
    return false;
  record.Set(EventRecord::kEventId, std::to_string(id));
  return true;
}

bool EventTable::InsertJournalEvent(HFieldRecord& record) {
  EventWriteUnit unit(m_db);
  if (!unit.Begin()) return false;
  HGroupManager* manager = GetGroupManager();
  // What the grouping matched to the lot before the event holds its shares.
  const LotSales sales = SalesOfLot(manager, Trim(record.Get(EventRecord::kTransId)));
  HTaxGroupPair* made = nullptr;
  // Has to run before insert, because it puts the generated trade's id into the record field that
  // insert writes as gen_trans_id.
  const bool created = CreateJournalTrade(record, made);
  // Takes the pair over at once, so it is freed when the event row cannot be inserted; it is null
  // when creation failed.
  std::unique_ptr<HTaxGroupPair> pair(made);
  bool stored = created && insert(record);
  // The event holds its shares of the lot from the lot's first day: a sale
  // the grouping matched to them takes a later lot instead, and the actions
  // after that sale apply to other lots than they did. They are applied
  // again at the commit, with the event's pair in the fixed grouping; the
  // pair leaves it again when the unit does not stand.
  std::string symbol, groupId;
  if (stored && pair && manager) {
    const std::string from = FirstSaleMoved(sales, *pair);
    if (!from.empty())
      if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->QueueSymbol(pair->m_Equity, from);
    // Symbol and id are copied while the pair is still held here, since the undo below needs them
    // after ownership has gone to the manager.
    symbol = pair->m_Equity;
    groupId = std::to_string(pair->m_Id);
    manager->AddFixedGroup(pair.release());
  }
  if (stored) stored = unit.Commit();
  if (!stored) {
    unit.Rollback();
    if (manager && !groupId.empty()) manager->RemoveFixedGroup(symbol, groupId);
    // The ids belong to rows that were rolled back, so the caller's record must not keep them.
    record.Set(EventRecord::kGenTransId, "");
    record.Set(EventRecord::kEventId, "");
    return false;
  }
  return true;
}

// Starts from a clone of the source trade, so symbol, account and unit price carry over, and then
// overrides what makes it a closing trade. It opens no unit of its own: the caller must hold one,
// or a failing group insert would leave the new trade stored.
bool EventTable::CreateJournalTrade(HFieldRecord& record, HTaxGroupPair*& pair) {
  pair = nullptr;
  HTransDAO store(TradeWriteRight::OptionEvent());
  TransRecord source;
  if (!store.GetTransaction(record.Get(EventRecord::kTransId), source) || source.Get(TransColumnId).empty())
    return false;
  const std::string date = StoreDate(record.Get(EventRecord::kEventDate));
  std::unique_ptr<TransRecord> generated(source.Clone());
  generated->Set(TransColumnPos, std::to_string(TransPosClose));
  generated->Set(TransColumnType, std::to_string(TransTypeLong));
  generated->Set(TransColumnDtSettle, date);
  generated->Set(TransColumnDtTrade, date);
  generated->Set(TransColumnNoteUser, "");
  generated->Set(TransColumnNoteId, "");
  generated->Set(TransColumnQty, Six(StrToDouble(record.Get(EventRecord::kEventQty))));
  generated->Set(TransColumnAction, std::to_string(JournalAction(StrToInt(record.Get(EventRecord::kEventType)))));
  // Reads the quantity and action of the generated trade, so both must be set first.
  ProrateJournalTrade(source, *generated);
  if (!store.Insert(*generated)) return false;
  record.Set(EventRecord::kGenTransId, generated->Get(TransColumnId));
  if (!AddJournalGroup(source, *generated, pair)) return false;
  if (HSelectionManager* selection = HSelectionManager::Get())
    selection->MarkAccountChanged(StrToInt(source.Get(TransColumnAcctId)));
  return true;
}

void EventTable::ProrateJournalTrade(const TransRecord& source, TransRecord& generated) {
  // All six source amounts end up in one figure: with 25 of 100 shares, a commission of 8 and a
  // basis adjustment of 2 give 2.5.
  const double adjustment = ProrateSource(source, Ratio(source, generated)).Sum();
  for (int slot : {TransColumnCommission, TransColumnSecFee, TransColumnMiscFee, TransColumnFedTax,
                   TransColumnExAssAdj})
    generated.Set(slot, "0");
  generated.Set(TransColumnBaseAdj, Six(adjustment));
  const double multiplier = TransAmountMultiplier(source.Get(TransColumnSymName), source.Get(TransColumnFx));
  // The fee argument is 0 because the fees are already inside the adjustment; passing them again
  // would count them twice.
  const double total = CalcTransAmount(StrToInt(generated.Get(TransColumnAction)), Num(generated, TransColumnQty),
                                       Num(source, TransColumnUnitPrice), 0.0, adjustment, multiplier);
  generated.Set(TransColumnTotal, Six(total));
}

bool EventTable::AddJournalGroup(const TransRecord& source, const TransRecord& generated, HTaxGroupPair*& pair) {
  pair = nullptr;
  const std::string symbol = source.Get(TransColumnSymName);
  // The source comes from the store with its date as a packed number, while the generated trade
  // carries the date text set by CreateJournalTrade, hence the two ways of reading.
  const PackedTime openDate = StrToInt64(source.Get(TransColumnDtTrade));
  const PackedTime closeDate = ParseDateTime(generated.Get(TransColumnDtTrade));
  const int openAction = StrToInt(source.Get(TransColumnAction));
  // Both items get this one holding class, worked out from the lot's date to the event's date.
  const int held = LotHoldingClass(HDateTime(openDate), HDateTime(closeDate),
                                   IsShortSaleLot(openAction, StrToInt(generated.Get(TransColumnAction))));
  const double ratio = Ratio(source, generated);
  const Prorated p = ProrateSource(source, ratio);
  HSymbolCache* symbols = HSymbolCache::Instance();
  const int symType = symbols->GetSymbolType(symbol);
  const double multiplier = symbols->GetMultiplier(symbol);
  const int acctId = StrToInt(source.Get(TransColumnAcctId));
  AccountsTable accounts;
  std::string accountName;
  accounts.GetAccountName(acctId, accountName);
  const std::string acctText = std::to_string(acctId);
  const double sourceQty = Num(source, TransColumnQty);
  const double genQty = Num(generated, TransColumnQty);
  const double genPrice = Num(generated, TransColumnUnitPrice);
  const double genBase = Num(generated, TransColumnBaseAdj);

  // The opening item carries the prorated amounts as its own and the source's amounts as the full
  // ones. For 25 of 100 shares its quantities are 100 whole, 75 available and 25 used.
  auto* open = new HTranItem(
      source.Get(TransColumnId), symType, openDate, StrToInt64(source.Get(TransColumnDtJrnl)),
      StrToInt(source.Get(TransColumnAction)), StrToInt(source.Get(TransColumnPos)), held, genPrice, genPrice,
      Num(source, TransColumnCommission), p.commission, p.secFee, p.miscFee, p.fedTax, p.baseAdj, p.exAssAdj,
      Num(generated, TransColumnTotal), sourceQty, sourceQty - genQty, genQty, accountName, symbol, acctText,
      Num(source, TransColumnMiscFee), Num(source, TransColumnSecFee), Num(source, TransColumnFedTax),
      Num(source, TransColumnBaseAdj), Num(source, TransColumnExAssAdj), multiplier, 0.0, 1.0);
  // Replaces the generated trade's total passed above by an amount computed from the opening
  // item's own values.
  open->m_Total = CalcTranItemAmount(open, false);
  // The closing item has zero fees and the combined basis adjustment, matching the stored trade;
  // its quantity is wholly used.
  auto* close = new HTranItem(
      generated.Get(TransColumnId), symType, closeDate, closeDate, StrToInt(generated.Get(TransColumnAction)),
      TransPosClose, held, genPrice, genPrice, 0.0, 0.0, 0.0, 0.0, 0.0, genBase, 0.0,
      Num(generated, TransColumnTotal), genQty, 0.0, genQty, accountName, symbol, acctText, p.miscFee, p.secFee,
      p.fedTax, genBase, p.exAssAdj, multiplier, 0.0, 1.0);
  auto made = std::make_unique<HTaxGroupPair>(symbol, close->m_Quantity, close);
  made->SetOpen(open);
  made->SetMarkToMarket(accounts.IsMarkToMarket(acctId));
  made->m_GroupType = GroupTypeQMManagedJournalOut;
  HGroupDAO groups;
  // On failure the caller's pointer stays null and the new pair is freed here; it is handed over
  // once stored.
  if (!groups.insert(made.get())) return false;
  pair = made.release();
  return true;
}

bool EventTable::ModifyEvent(HFieldRecord& record) {
  std::string event, trade, type, generated = "NULL";
  if (!m_db || !SqlWholeNumber(record.Get(EventRecord::kEventId), event) ||
      !SqlWholeNumber(record.Get(EventRecord::kTransId), trade) ||
      !SqlWholeNumber(record.Get(EventRecord::kEventType), type))
    return false;
  const std::string& gen = record.Get(EventRecord::kGenTransId);
  if (!Trim(gen).empty() && !SqlWholeNumber(gen, generated)) return false;
  const PackedTime date = ParseDateTime(record.Get(EventRecord::kEventDate));
  const std::string qtyText = Trim(record.Get(EventRecord::kEventQty));
  // No empty-quantity exception as in insert: the text itself must pass the number check.
  if (date == 0 || !IsSqlNumber(qtyText)) return false;
  const double qty = StrToDouble(qtyText);

  EventWriteUnit unit(m_db);
  if (!unit.Begin()) return false;
  // The chain stops at the first step that fails, so the commit is reached with both the event row
  // and the generated trade updated.
  if (!m_db->Execute("update event_table set trans_id = " + trade + ", event_type = " + type +
                     ", event_date = " + SqlText(HDateTimeToSqlUtc(HDateTime(date))) +
                     ", event_qty = " + std::to_string(std::llround(qty * 1000000.0)) +
                     ", gen_trans_id = " + generated + " where event_id = " + event) ||
      !UpdateJournalTrade(record) || !unit.Commit()) {
    unit.Rollback();
    return false;
  }

  // The pair of the fixed grouping follows the stored one.
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* fixed = manager ? manager->GetFixedGroups() : nullptr;
  HTaxGroupPair* pair = fixed ? fixed->FindByTransaction(generated) : nullptr;
  if (pair && pair->m_Close && pair->m_Open) {
    // The edits go into a clone, which then takes the old pair's place in the fixed grouping.
    HTaxGroupPair* changed = pair->Clone();
    const double oldQty = pair->m_Quantity;
    changed->m_Close->m_TradeDate = date;
    changed->m_Close->m_JournalDate = date;
    changed->m_Close->m_Quantity = qty;
    changed->m_Close->m_QuantityUsed = qty;
    changed->m_Close->m_QuantityAvail = 0.0;
    // The difference goes back to the lot: cutting an event from 40 to 30 adds 10 to the available
    // shares and takes 10 from the used ones. A larger event gives a negative difference and moves
    // shares the other way.
    changed->m_Open->m_QuantityAvail += oldQty - qty;
    changed->m_Open->m_QuantityUsed -= oldQty - qty;
    changed->m_Quantity = qty;
    changed->Recompute();
    auto found = fixed->FindBySymbolAndId(pair->m_Equity, pair->m_Id);
    if (found != fixed->end()) fixed->Erase(found);
    manager->AddFixedGroup(changed);
  }
  // Sent after the commit, so listeners that read again find the new values. The symbol is field
  // 6, which the journal-out dialog's record has and a plain EventRecord does not.
  NotifyRecordChanged(record.Get(EventRecord::kSymbol));
  return true;
}

// Runs inside the unit ModifyEvent has begun and fails unless both the source and the generated
// trade exist.
bool EventTable::UpdateJournalTrade(HFieldRecord& record) {
  HTransDAO store(TradeWriteRight::OptionEvent());
  TransRecord source, generated;
  if (!store.GetTransaction(record.Get(EventRecord::kTransId), source) || source.Get(TransColumnId).empty() ||
      !store.GetTransaction(record.Get(EventRecord::kGenTransId), generated) ||
      generated.Get(TransColumnId).empty())
    return false;
  const std::string qty = Six(StrToDouble(record.Get(EventRecord::kEventQty)));
  const std::string date = StoreDate(record.Get(EventRecord::kEventDate));
  generated.Set(TransColumnDtSettle, date);
  generated.Set(TransColumnDtTrade, date);
  generated.Set(TransColumnQty, qty);
  generated.Set(TransColumnAction, std::to_string(JournalAction(StrToInt(record.Get(EventRecord::kEventType)))));
  // Prorates from the source trade again, not from the generated trade's old adjustment, so
  // repeated edits do not compound.
  ProrateJournalTrade(source, generated);
  if (!store.ModifyTransaction(generated)) return false;
  HGroupDAO groups;
  GroupRow group;
  if (!groups.GetGroupsOfTrade(group, generated.Get(TransColumnId))) return false;
  // A generated trade without a stored group is complete once the trade itself is changed.
  if (group.Get(GroupRow::kGrpId).empty()) return true;
  group.Set(GroupRow::kGrpQty, qty);
  // The group's quantity and its opening quantity are kept equal to the event's.
  group.Set(GroupRow::kOpenQty, qty);
  return groups.modify(group);
}

bool EventTable::DeleteEvent(const std::string& eventId, const std::string& genTransId, const std::string& symbol) {
  std::string event;
  if (!m_db || !SqlWholeNumber(eventId, event) || !IsClientEvent(event)) return false;
  HGroupDAO groups;
  GroupRow group;
  // The group is found through the generated trade, and its lock is checked before the unit
  // begins, so a refusal has nothing to undo.
  if (!groups.GetGroupsOfTrade(group, genTransId)) return false;
  if (Trim(group.Get(GroupRow::kLocked)) == "1") {
    ShowMessage(kLockedEvent, platform::kMbIconInformation);
    return false;
  }
  const std::string groupId = group.Get(GroupRow::kGrpId);
  EventWriteUnit unit(m_db);
  if (!unit.Begin()) return false;
  // The write right names this event, unlike the one used when creating or changing the trade.
  HTransDAO store(TradeWriteRight::OptionEvent(StrToInt64(event)));
  if (!groups.DeleteGroups(groupId) || !m_db->Execute("delete from event_table where event_id = " + event) ||
      !store.DeleteTransactions(genTransId, false) || !unit.Commit()) {
    unit.Rollback();
    return false;
  }
  // Waits for the commit, because a rollback would leave the group stored but gone from memory.
  if (HGroupManager* manager = GetGroupManager()) manager->RemoveFixedGroup(symbol, groupId);
  return true;
}
