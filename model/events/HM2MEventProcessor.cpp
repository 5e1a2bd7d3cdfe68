/*
 * Turns the open mark-to-market lots of an account into generated trades, one closing and one
 * reopening each lot at a given price. CollectOpenPositions must run first: it fills m_lots from
 * the current grouping, and ApplyMarkToMarketEvent works through those lots symbol by symbol.
 * Trades, stored pairs, the event row and its link rows share one database unit, so a failure
 * takes them back together. The in-memory grouping lies outside that unit, which is why m_added
 * and m_touched record what has to be repaired there.
 */
#include "model/events/HM2MEventProcessor.h"

#include <memory>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/EventTableUnit.h"
#include "model/events/HM2MEventDAO.h"
#include "model/events/HM2MEventRows.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"

namespace {

std::string Six(double value) { return FormatNumber(value, false, 6, true); }

}  // namespace

HM2MEventProcessor::~HM2MEventProcessor() { m_lots.clear(); }

bool HM2MEventProcessor::CollectOpenPositions(std::map<std::string, double>& openShares, const std::string& acctId,
                                              const HDateTime& date) {
  // Both results are emptied before the first return, so a call without a grouping answers true
  // with nothing open and leaves no lots of an earlier call behind.
  openShares.clear();
  m_lots.clear();
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
  if (!groups) return true;
  const std::string account = Trim(acctId);
  for (auto& [symbol, pair] : *groups) {
    const HTranItem* open = pair->m_Open;
    if (!open || !pair->m_MarkToMarket || open->m_SymType == SecurityTypeCash) continue;
    // The comparison is strict: a lot opened exactly at the event's moment is left out.
    if (open->m_strAcctId != account || !(open->m_TradeDate < date.GetValue())) continue;
    if (pair->m_Locked == GroupLockStatusLocked) continue;
    const bool stillOpen = pair->m_GroupType == GroupTypeOpenOnly;
    // A lot opened on 20 December and sold on 10 January was still open on 31 December, so its
    // automatic pair counts for that date. Pairs that are neither open nor automatic are left
    // alone.
    const bool closedAfter = pair->m_GroupType == GroupTypeAuto && pair->m_Close &&
                             pair->m_Close->m_TradeDate > date.GetValue();
    if (!stillOpen && !closedAfter) continue;
    openShares[pair->m_Equity] += pair->m_Quantity;
    m_lots.emplace(pair->m_Equity, pair);
  }
  return true;
}

bool HM2MEventProcessor::ApplyMarkToMarketEvent(const std::map<std::string, double>& prices, int acctId,
                                                const HDateTime& date, int& eventId) {
  if (prices.empty()) return false;
  Database* db = Database::Instance();
  EventWriteUnit unit(db);
  if (!unit.Begin()) return false;
  m_added.clear();
  m_touched.clear();
  HM2MEventDAO store;
  M2MEventRow row;
  row.Set(M2MEventRow::kEventDate, std::to_string(date.GetValue()));
  row.Set(M2MEventRow::kAcctId, std::to_string(acctId));
  if (!store.InsertEvent(row)) {
    unit.Rollback();
    m_lots.clear();
    return false;
  }
  eventId = StrToInt(row.Get(M2MEventRow::kEventId));
  bool ok = true;
  for (const auto& [symbol, price] : prices) {
    // Noted before the marking, so a symbol that fails halfway is regrouped too.
    m_touched.insert(symbol);
    if (!MarkSymbolToMarket(symbol, price, date, eventId)) {
      ok = false;
      break;
    }
    NotifyRecordChanged(symbol);
  }
  ok = ok && unit.Commit();
  if (!ok) unit.Rollback();
  // The lots now point at pairs that the next regroup replaces.
  m_lots.clear();
  if (!ok) {
    // The groupings follow the store again: the pairs the store did not keep
    // leave the fixed grouping and the symbols are rebuilt.
    if (HGroupManager* manager = GetGroupManager()) {
      for (const auto& [symbol, group] : m_added) manager->RemoveFixedGroup(symbol, group);
      // SetClose and the new quantity changed the lots in memory, which a database rollback does
      // not undo; the rebuild brings the grouping back in line.
      for (const std::string& symbol : m_touched) manager->MarkSymbolDirty(symbol);
      manager->RegroupIfDirty();
    }
    m_added.clear();
    return false;
  }
  m_added.clear();
  if (HSelectionManager* selection = HSelectionManager::Instance()) selection->MarkAccountChanged(acctId);
  return true;
}

bool HM2MEventProcessor::MarkSymbolToMarket(const std::string& symbol, double price, const HDateTime& date,
                                            int eventId) {
  // Midnight of the event's day plus one day: an event at 16:00 on 31 December reopens at 00:00 on
  // 1 January.
  HDateTime next(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
  next.Add(0, 0, 1, 0, 0, 0);
  HGroupManager* manager = GetGroupManager();
  HSecurityTypeRules::Instance();
  auto range = m_lots.equal_range(symbol);
  for (auto it = range.first; it != range.second; ++it) {
    HTaxGroupPair* lot = it->second;
    const HTranItem* open = lot->m_Open;
    if (!open) continue;
    const double quantity = open->m_QuantityUsed;
    // The clones keep the lot's own id until CreateM2MTrades has used it to read the stored trade
    // and replaced it with the id of the new row.
    std::unique_ptr<HTranItem> close(open->Clone());
    close->m_TradeDate = date.GetValue();
    close->m_JournalDate = date.GetValue();
    close->m_UnitPrice = close->m_CEUnitPrice = price;
    close->m_Quantity = quantity;
    close->m_TransPos = TransPosClose;
    close->m_ActionType = HSecurityTypeRules::GetFirstClosingAction(open->m_SymType, open->m_ActionType);
    std::unique_ptr<HTranItem> reopen(open->Clone());
    reopen->m_TradeDate = next.GetValue();
    reopen->m_JournalDate = next.GetValue();
    reopen->m_UnitPrice = reopen->m_CEUnitPrice = price;
    reopen->m_Quantity = quantity;
    if (!CreateM2MTrades(reopen.get(), close.get())) return false;
    // Copied now because both items are released to their pairs below, while the link row still
    // needs the ids.
    const std::string reopenId = reopen->m_Id;
    const std::string closeId = close->m_Id;

    lot->SetClose(close.release());
    lot->m_Quantity = lot->m_Close->m_Quantity;
    lot->Recompute();

    // The lot belongs to the current grouping, so a clone is stored and fixed. It is freed here if
    // the insert fails; after AddFixedGroup the manager has it.
    HTaxGroupPair* stored = lot->Clone();
    stored->m_GroupType = GroupTypeQMManagedM2M;
    HGroupDAO groupStore;
    if (!groupStore.insert(stored)) {
      delete stored;
      return false;
    }
    m_added.emplace_back(stored->m_Equity, std::to_string(stored->m_Id));
    if (manager)
      manager->AddFixedGroup(stored);
    else
      delete stored;

    // An open-only, mark-to-market pair is what CollectOpenPositions looks for, so a later event
    // can mark the reopened lot again.
    auto* reopened = new HTaxGroupPair(symbol);
    reopened->SetMarkToMarket(true);
    reopened->m_GroupType = GroupTypeOpenOnly;
    reopened->SetOpen(reopen.release());
    if (manager)
      manager->AddGroup(reopened);
    else
      delete reopened;

    M2MTransRow link;
    link.Set(M2MTransRow::kEventId, std::to_string(eventId));
    link.Set(M2MTransRow::kOpenTransId, reopenId);
    link.Set(M2MTransRow::kCloseTransId, closeId);
    HM2MEventDAO store;
    if (!store.InsertTrans(link)) return false;
  }
  return true;
}

bool HM2MEventProcessor::CreateM2MTrades(HTranItem* reopen, HTranItem* close) {
  if (!reopen || !close) return false;
  HTransDAO store(TradeWriteRight::MarkToMarket());
  TransRecord lot;
  // reopen still carries the original lot's id here. An empty id in the record read back counts as
  // not found.
  if (!store.GetTransaction(reopen->m_Id, lot) || lot.Get(TransColumnId).empty()) return false;
  std::unique_ptr<TransRecord> reopenRow(lot.Clone());
  std::unique_ptr<TransRecord> closeRow(lot.Clone());
  for (int slot : {TransColumnDtTrade, TransColumnDtSettle, TransColumnDtJrnl}) {
    reopenRow->Set(slot, DateTimeToString(reopen->m_TradeDate));
    closeRow->Set(slot, DateTimeToString(close->m_TradeDate));
  }
  for (TransRecord* row : {reopenRow.get(), closeRow.get()}) {
    row->Set(TransColumnNoteUser, "");
    row->Set(TransColumnNoteId, "");
  }
  // The reopening row keeps the position and action cloned from the lot; the closing row needs its
  // own.
  closeRow->Set(TransColumnPos, std::to_string(close->m_TransPos));
  closeRow->Set(TransColumnAction, std::to_string(close->m_ActionType));
  FillGeneratedTrade(reopen, *reopenRow);
  FillGeneratedTrade(close, *closeRow);
  // Each insert leaves the new id in its record. If the second one fails, the closing row is
  // already written and the caller's rollback has to remove it.
  if (!store.Insert(*closeRow)) return false;
  close->m_Id = closeRow->Get(TransColumnId);
  if (!store.Insert(*reopenRow)) return false;
  reopen->m_Id = reopenRow->Get(TransColumnId);
  return true;
}

bool HM2MEventProcessor::FillGeneratedTrade(HTranItem* item, TransRecord& record) {
  item->m_FullCommission = item->m_FullMiscFee = item->m_FullSecFee = item->m_FullFedTax = 0.0;
  item->m_FullBasisAdj = item->m_FullExAdjust = 0.0;
  item->m_Commission = item->m_MiscFee = item->m_SecFee = item->m_FedTax = 0.0;
  item->m_BasisAdj = item->m_ExAdjust = 0.0;
  if (item->m_TransPos == TransPosOpen || item->m_TransPos == TransPosClose || item->m_TransPos == TransPosBoth) {
    item->m_QuantityAvail = 0.0;
    item->m_QuantityUsed = item->m_Quantity;
  }
  // The generated trade's total is its amount at the market price.
  item->m_TotalDiff = 0.0;
  // Computed after the charges above are zeroed, so none of them enters the total.
  item->m_Total = CalcTranItemAmount(item, false);
  record.Set(TransColumnUnitPrice, Six(item->m_UnitPrice));
  record.Set(TransColumnQty, Six(item->m_Quantity));
  record.Set(TransColumnTotal, Six(item->m_Total));
  for (int slot : {TransColumnCommission, TransColumnSecFee, TransColumnMiscFee, TransColumnFedTax,
                   TransColumnBaseAdj, TransColumnExAssAdj})
    record.Set(slot, "0");
  return true;
}
