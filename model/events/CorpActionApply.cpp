// The corporate-action engine's operations on lots: closing a lot, the
// operation of each event type, and the generated trades, pairs and link
// rows they write. Each runs inside the event's transaction; a false result
// makes the caller roll the whole event back.
#include <cmath>
#include <memory>
#include <set>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

const char* const kCashSymbol = "$CASH$";

std::string Number(double value) { return FormatNumber(RoundTo(value, 6), false, 6, true); }

// The value multiplier of the item's units (1 when none is set).
double Multiplier(const HTranItem& item) { return item.m_dMulitplyFactor > 0.0 ? item.m_dMulitplyFactor : 1.0; }

// The quantity of a lot: what an Open Only pair holds, or what an automatic
// pair left open.
double LotQuantity(const HTaxGroupPair& pair) {
  return pair.m_GroupType == GroupTypeOpenOnly ? pair.m_Open->m_QuantityUsed : pair.m_Open->m_QuantityAvail;
}

// The lowest closing action that pairs with the item's action; Journal Out
// when there is none.
int ClosingActionFor(const HTranItem& item) {
  std::set<int> actions;
  if (GetPairingActions(item.m_ActionType, item.m_SymType, actions) && !actions.empty()) return *actions.begin();
  return TransActionJournalOut;
}

// The amount of quantity x price x multiplier by the amount formula, without
// fees or adjustments.
double BaseAmount(const HTranItem& item, double quantity, double price) {
  return CalcTransAmount(item.m_ActionType, quantity, price, 0.0, 0.0, Multiplier(item));
}

// Makes the item one whole generated lot: its quantity, used quantity and
// prices, nothing left available. A generated trade's total is its amount by
// the formula, so no share of the source trade's stored total stays with it.
void SetLot(HTranItem& item, double quantity, double price) {
  item.m_Quantity = item.m_QuantityUsed = RoundTo(quantity, 6);
  item.m_QuantityAvail = 0.0;
  item.m_UnitPrice = item.m_CEUnitPrice = RoundTo(price, 6);
  item.m_TotalDiff = 0.0;
}

// The basis adjustment, to the millionth, by which a made lot whose units
// at its price come to `base` carries `amount` whole: the amount less the
// base, moved by a millionth or two where that rounding would put the lot's
// cost in another cent than the amount (a cost ending in half a cent keeps
// it). The lot's cost is then the amount to the cent, as every view rounds
// it, however the price was rounded.
double CarriedAdjustment(double amount, double base) {
  const double adjustment = RoundTo(amount - base, 6);
  const double cents = RoundTo(amount, 2);
  for (double nudge : {0.0, 1e-6, -1e-6, 2e-6, -2e-6}) {
    const double tried = RoundTo(adjustment + nudge, 6);
    const double cost = base + tried;
    if (RoundTo(cost, 2) == cents && RoundTo(RoundTo(cost, 6), 2) == cents) return tried;
  }
  return adjustment;
}

// The unit price at which quantity units carry the amount; 0 for no units.
double PriceFor(double amount, double quantity, const HTranItem& item) {
  const double units = quantity * Multiplier(item);
  return units != 0.0 ? RoundTo(amount / units, 6) : 0.0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Generated trades, pairs and links

bool CorpActionEngine::InsertGeneratedTrade(HTranItem& item, const std::string& originId, MadeRole role,
                                            double basisAdj) {
  // The generated trade carries no fees; the basis adjustment is the part of
  // the lot's amount that its quantity and price do not.
  item.m_FullCommission = item.m_Commission = 0.0;
  item.m_FullSecFee = item.m_SecFee = 0.0;
  item.m_FullMiscFee = item.m_MiscFee = 0.0;
  item.m_FullFedTax = item.m_FedTax = 0.0;
  item.m_FullExAdjust = item.m_ExAdjust = 0.0;
  item.m_FullBasisAdj = item.m_BasisAdj = RoundTo(basisAdj, 6);
  item.m_Total = RoundTo(CalcTranItemAmount(&item, true), 6);

  m_LastKept = false;
  const std::string held = TakeHeldTrade(originId, role);
  if (!held.empty() && SameAsHeld(held, item.m_strEquity, item.m_ActionType, item.m_TransPos, item.m_TradeDate,
                                  item.m_JournalDate, item.m_Quantity, item.m_UnitPrice, item.m_FullBasisAdj)) {
    // Made again as it was: the stored trade stays as it is, and no record
    // of it is built (one shared empty record stands for it).
    static const TransRecord kUnchanged;
    return KeepMadeTrade(held, true, kUnchanged, item);
  }
  HTransDAO store(TradeWriteRight::CorporateAction());
  auto read = m_SourceRows.find(item.m_Id);
  if (read != m_SourceRows.end()) {
    m_CopiedId = item.m_Id;
    m_CopiedRow.reset(read->second->Clone());
  } else if (!m_CopiedRow || m_CopiedId != item.m_Id) {
    auto row = std::make_unique<TransRecord>();
    m_CopiedId.clear();
    m_CopiedRow.reset();
    if (!store.GetTransaction(item.m_Id, *row) || Trim(row->Get(TransColumnId)).empty()) return false;
    m_CopiedId = item.m_Id;
    m_CopiedRow = std::move(row);
  }
  std::unique_ptr<TransRecord> copy(m_CopiedRow->Clone());


  const bool closing = item.m_TransPos != TransPosOpen;
  copy->Set(TransColumnAction, std::to_string(item.m_ActionType));
  copy->Set(TransColumnPos, std::to_string(item.m_TransPos));
  copy->Set(TransColumnQty, Number(item.m_Quantity));
  copy->Set(TransColumnUnitPrice, Number(item.m_UnitPrice));
  for (int slot : {TransColumnCommission, TransColumnSecFee, TransColumnMiscFee, TransColumnFedTax,
                   TransColumnExAssAdj})
    copy->Set(slot, "0");
  copy->Set(TransColumnBaseAdj, Number(item.m_FullBasisAdj));
  copy->Set(TransColumnTotal, Number(item.m_Total));
  copy->Set(TransColumnDtTrade, DateTimeToString(item.m_TradeDate));
  copy->Set(TransColumnDtSettle, DateTimeToString(item.m_TradeDate));
  copy->Set(TransColumnDtJrnl, DateTimeToString(item.m_JournalDate));
  copy->Set(TransColumnNoteUser, "");
  copy->Set(TransColumnNoteId, "");
  // A lot reopened under a merger's or spin-off's target is stored under the
  // target, where the grouping sees it.
  copy->Set(TransColumnSymName, item.m_strEquity);
  copy->Set(TransColumnJrnlIn, closing ? "0" : "1");
  copy->Set(TransColumnLockId, closing ? std::to_string(TransLockStatusCA) : std::string());
  if (!held.empty()) return KeepMadeTrade(held, false, *copy, item);
  if (!store.Insert(*copy)) return false;
  item.m_Id = copy->Get(TransColumnId);
  return true;
}

std::int64_t CorpActionEngine::InsertCashTrade(double quantity, double price, const HDateTime& tradeDate,
                                               const HDateTime& journalDate, const std::string& account,
                                               const std::string& originId) {
  TransRecord row;
  row.Set(TransColumnAcctId, account);
  row.Set(TransColumnDtTrade, DateTimeToString(tradeDate));
  row.Set(TransColumnDtSettle, DateTimeToString(tradeDate));
  row.Set(TransColumnDtJrnl, DateTimeToString(journalDate));
  row.Set(TransColumnPos, std::to_string(TransPosNull));
  row.Set(TransColumnAction, std::to_string(TransActionCash));
  row.Set(TransColumnType, "0");
  row.Set(TransColumnSymName, kCashSymbol);
  row.Set(TransColumnUnitPrice, Number(price));
  row.Set(TransColumnQty, Number(quantity));
  row.Set(TransColumnTotal, Number(quantity * price));
  for (int slot : {TransColumnFedTax, TransColumnSecFee, TransColumnMiscFee, TransColumnCommission,
                   TransColumnExAssAdj, TransColumnBaseAdj})
    row.Set(slot, "0");
  row.Set(TransColumnLockId, std::to_string(TransLockStatusCA));
  m_LastKept = false;
  const std::string held = TakeHeldTrade(originId, kMadeOpen);
  if (!held.empty()) {
    // The cash is no lot of the matching: the item only carries the id.
    HTranItem cash;
    const bool same = SameAsHeld(held, kCashSymbol, TransActionCash, TransPosNull, tradeDate.GetValue(),
                                 journalDate.GetValue(), RoundTo(quantity, 6), RoundTo(price, 6), 0.0);
    return KeepMadeTrade(held, same, row, cash) ? StrToInt64(held) : -1;
  }
  HTransDAO store(TradeWriteRight::CorporateAction());
  if (!store.Insert(row)) return -1;
  return StrToInt64(row.Get(TransColumnId));
}

bool CorpActionEngine::InsertCaTrans(const CorpActionWork& work, const std::string& openId,
                                     const std::string& closeId, const std::string& originId) {
  if (!m_EventTable) return false;
  if (m_Redo) {
    // The link the event stored before for the same trades stays.
    auto held = m_Redo->m_Links.find(closeId);
    if (held != m_Redo->m_Links.end()) {
      const bool same = held->second.m_Open == openId && held->second.m_Origin == originId;
      m_Redo->m_Links.erase(held);
      if (same) return true;
      Database* db = Database::Instance();
      if (!db || !IsSqlInteger(closeId) ||
          !db->Execute("delete from ca_trans_table where event_id = " + std::to_string(work.m_Id) +
                       " and close_trans_id = " + closeId))
        return false;
    }
  }
  CaTransRow link;
  link.Set(CaTransRow::kEventId, std::to_string(work.m_Id));
  link.Set(CaTransRow::kOpenTransId, openId);
  link.Set(CaTransRow::kCloseTransId, closeId);
  link.Set(CaTransRow::kOrigTransId, originId);
  if (IsSqlInteger(openId) && IsSqlInteger(closeId) && IsSqlInteger(originId)) {
    m_DeferredLinks.push_back(link);
    return true;
  }
  return m_EventTable->InsertCaTrans(link);
}

HTaxGroupPair* CorpActionEngine::StoreFixedPair(const HTaxGroupPair& pair) {
  HGroupManager* manager = GetGroupManager();
  if (!manager) return nullptr;
  HGroupDAO groups;
  if (m_Redo && pair.m_Open && pair.m_Close) {
    // The pair the event stored before for the same trades: kept when it
    // holds the same quantity the same way, else replaced.
    auto held = m_Redo->m_Pairs.find(pair.m_Open->m_Id + "/" + pair.m_Close->m_Id);
    if (held != m_Redo->m_Pairs.end()) {
      const HTaxGroupPair* before = held->second.m_Pair.get();
      // A stored pair the grouping does not hold (a restore stored it in the
      // same change) is told by its stored row.
      const bool same = before ? std::fabs(before->m_Quantity - pair.m_Quantity) < 5e-7 &&
                                     before->m_GroupType == pair.m_GroupType && before->m_Locked == pair.m_Locked
                               : std::fabs(held->second.m_Quantity - pair.m_Quantity) < 5e-7 &&
                                     held->second.m_GroupType == pair.m_GroupType &&
                                     held->second.m_Locked == pair.m_Locked;
      if (same) {
        // The stored row stays; what the grouping holds of it is made of the
        // trades as they are now, never the copies taken when the event was
        // held (a trade of the pair may have changed since it was loaded).
        HTaxGroupPair* kept = pair.Clone();
        if (before) {
          kept->m_Id = before->m_Id;
          kept->m_LockedId = before->m_LockedId;
          kept->m_Included = before->m_Included;
        } else {
          kept->m_Id = StrToInt64(held->second.m_GroupId);
          if (kept->m_Locked == GroupLockStatusLocked) kept->m_LockedId = kept->m_Id;
        }
        m_Redo->m_Pairs.erase(held);
        m_AddedFixed.emplace_back(kept->m_Equity, kept);
        m_Touched.insert(kept->m_Equity);
        manager->AddFixedGroup(kept);
        return kept;
      }
      if (!groups.DeleteGroups(held->second.m_GroupId)) return nullptr;
      m_Redo->m_Pairs.erase(held);
    }
  }
  std::unique_ptr<HTaxGroupPair> stored(pair.Clone());
  if (!groups.insert(stored.get())) return nullptr;
  if (stored->m_Locked == GroupLockStatusLocked) stored->m_LockedId = stored->m_Id;
  HTaxGroupPair* kept = stored.release();
  m_AddedFixed.emplace_back(kept->m_Equity, kept);
  m_Touched.insert(kept->m_Equity);
  manager->AddFixedGroup(kept);
  return kept;
}

void CorpActionEngine::AddOpenLot(HTranItem* item, bool markToMarket) {
  HGroupManager* manager = GetGroupManager();
  if (!item || !manager) {
    delete item;
    return;
  }
  auto* pair = new HTaxGroupPair(item->m_strEquity);
  pair->m_Quantity = item->m_QuantityUsed;
  pair->SetMarkToMarket(markToMarket);
  pair->m_GroupType = GroupTypeOpenOnly;
  pair->SetOpen(item);
  m_Touched.insert(item->m_strEquity);
  manager->AddGroup(pair);
}

bool CorpActionEngine::ReadSourceRows(const std::vector<HTaxGroupPair*>& lots) {
  std::vector<std::string> ids;
  ids.reserve(lots.size());
  // A lot the event made before is most often made again as it was, with
  // no row to copy; one that is not reads its row when it is made.
  for (const HTaxGroupPair* pair : lots)
    if (pair && pair->m_Open && !(m_Redo && m_Redo->m_Lots.count(pair->m_Open->m_Id)))
      ids.push_back(pair->m_Open->m_Id);
  HTransDAO store;
  return store.GetTransactions(ids, m_SourceRows);
}

bool CorpActionEngine::FlushDeferred() {
  // Many to a statement, but not so many that a statement grows past what
  // the server takes.
  constexpr std::size_t kPerStatement = 1000;
  HTransDAO trades(TradeWriteRight::CorporateAction());
  Database* db = Database::Instance();
  if (!m_DeferredLocks.empty() && !db) return false;
  // An applied action found most of its lots locked already (a re-apply
  // keeps the lots it closed): those are read, which takes no row lock, and
  // only the others are written.
  constexpr std::size_t kPerRead = 500;
  const std::string ca = std::to_string(TransLockStatusCA);
  std::vector<std::string> unlocked;
  for (std::size_t first = 0; first < m_DeferredLocks.size(); first += kPerRead) {
    std::string ids;
    for (std::size_t i = first; i < m_DeferredLocks.size() && i < first + kPerRead; ++i) {
      if (!IsSqlInteger(m_DeferredLocks[i])) return false;
      ids += (ids.empty() ? "" : ",") + Trim(m_DeferredLocks[i]);
    }
    DBQueryResult rows;
    if (!db->Select("select trans_id from trans_table force index (PRIMARY) where trans_id IN (" + ids +
                        ") and (lock_id IS NULL or lock_id <> " + ca + ")",
                    rows, false, false, false))
      return false;
    for (const HRow& row : rows)
      if (!row.empty()) unlocked.push_back(Trim(row[0]));
  }
  for (std::size_t first = 0; first < unlocked.size(); first += kPerStatement) {
    std::string ids;
    for (std::size_t i = first; i < unlocked.size() && i < first + kPerStatement; ++i)
      ids += (ids.empty() ? "" : ",") + unlocked[i];
    if (!trades.SetLock(ids, TransLockStatusCA)) return false;
  }
  m_DeferredLocks.clear();
  if (!m_EventTable) return m_DeferredLinks.empty();
  if (!m_EventTable->InsertCaTransRows(m_DeferredLinks, kPerStatement)) return false;
  m_DeferredLinks.clear();
  return true;
}

void CorpActionEngine::ClearEventState() {
  m_CopiedId.clear();
  m_CopiedRow.reset();
  m_SourceRows.clear();
  m_DeferredLocks.clear();
  m_DeferredLinks.clear();
}

// ---------------------------------------------------------------------------
// Closing a lot

bool CorpActionEngine::CloseLot(const CorpActionWork& work, HTaxGroupPair*& pair, const HDateTime& date,
                                double quantity) {
  if (!pair || !pair->m_Open) return false;
  const bool liquidation = work.m_Type == CorpEventTypeLiquidation;
  std::unique_ptr<HTranItem> close(pair->m_Open->Clone());
  close->m_TradeDate = close->m_JournalDate = date.GetValue();
  close->m_TransPos = TransPosClose;
  SetLot(*close, quantity, pair->m_Open->m_UnitPrice);
  close->m_ActionType = TransActionJournalOut;
  if (liquidation) {
    close->m_ActionType = ClosingActionFor(*pair->m_Open);
    // The pair reports what the holder received for the lot.
    close->m_UnitPrice = close->m_CEUnitPrice = RoundTo(work.m_RemPrice, 6);
  }
  const std::string originId = pair->m_Open->m_Id;
  if (!InsertGeneratedTrade(*close, originId, kMadeClose)) return false;

  pair->SetClose(close.release());
  pair->m_Quantity = RoundTo(quantity, 6);
  pair->m_GroupType = liquidation ? GroupTypeManual : GroupTypeQMManagedCA;
  if (liquidation) pair->m_Locked = GroupLockStatusLocked;
  pair->Recompute();
  HTaxGroupPair* stored = StoreFixedPair(*pair);
  if (!stored) return false;
  pair = stored;
  // Locked again also under a closing trade kept as it was: an origin that
  // lost the lock gets it back.
  m_DeferredLocks.push_back(originId);
  return true;
}

// ---------------------------------------------------------------------------
// Splits, reverse splits and mergers

bool CorpActionEngine::ApplySplitOrMerge(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots) {
  if (work.m_Ratio <= 0.0) return false;
  const bool closeFraction =
      work.m_FractMgmt == FractMgmtSellFractions || work.m_FractMgmt == FractMgmtCloseAtPrice;
  for (HTaxGroupPair* pair : lots) {
    if (!pair || !pair->m_Open) return false;
    const double quantity = LotQuantity(*pair);
    const HTranItem& open = *pair->m_Open;
    const std::string originId = open.m_Id;
    const double lotAmount = open.m_Total;
    const double price = work.NewPrice(open.m_UnitPrice);
    const double newQuantity = work.NewQuantity(quantity);
    if (quantity != 0.0 && newQuantity == 0.0) {
      // So small a lot would come out of the ratio with no share at all,
      // nothing reopened and nothing paid: it is left as it was, and said so.
      const char* name = work.m_Type == CorpEventTypeMerge     ? "merger"
                         : work.m_Type == CorpEventTypeRevSplit ? "reverse split"
                                                                : "split";
      AddNotice("The " + std::string(name) + " of " + work.m_Symbol + " on " + DateToText(work.m_Date) +
                " left the lot of " + FormatNumber(quantity, false, 6, true) + " " + open.m_strEquity + " of " +
                DateToText(open.m_TradeDate) + " (Trans. ID " + originId +
                ") as it was: at its ratio the lot would hold no share.");
      continue;
    }
    std::unique_ptr<HTranItem> reopened(open.Clone());

    if (!CloseLot(work, pair, work.m_Date, quantity)) return false;

    const double fraction = RoundTo(newQuantity - std::floor(newQuantity), 6);
    const double reopenQuantity = closeFraction ? RoundTo(newQuantity - fraction, 6) : newQuantity;
    // The reopened lot and the fraction carry the lot's whole amount: what
    // their quantity at the new price does not carry (fees, adjustments,
    // rounding) becomes their basis adjustment, shared by quantity.
    const double adjustment = CarriedAdjustment(lotAmount, BaseAmount(open, newQuantity, price));
    const double reopenAdjustment =
        newQuantity != 0.0 ? RoundTo(adjustment * reopenQuantity / newQuantity, 6) : adjustment;

    // A lot whose whole new quantity is a closed fraction is reopened as
    // that fraction only: no lot of 0 shares.
    std::string reopenedId;
    const std::string closeId = pair->m_Close ? pair->m_Close->m_Id : std::string();
    if (reopenQuantity > 0.0) {
      reopened->m_JournalDate = work.m_Date.GetValue();
      SetLot(*reopened, reopenQuantity, price);
      reopened->m_strEquity = work.m_SymbolTo;
      if (!InsertGeneratedTrade(*reopened, originId, kMadeOpen, reopenAdjustment)) return false;
      reopenedId = reopened->m_Id;
      AddOpenLot(reopened.release(), pair->IsMarkToMarket());
    }
    if (!InsertCaTrans(work, reopenedId, closeId, originId)) return false;
    if (!ApplyFractions(pair, price, work, newQuantity, RoundTo(adjustment - reopenAdjustment, 6), originId))
      return false;
  }
  return true;
}

bool CorpActionEngine::ApplyFractions(HTaxGroupPair* pair, double price, const CorpActionWork& work,
                                      double newQuantity, double basisAdj, const std::string& originId) {
  const double fraction = RoundTo(newQuantity - std::floor(newQuantity), 6);
  if (fraction == 0.0 || work.m_FractMgmt == FractMgmtRetainFractions) return true;
  if (work.m_FractMgmt != FractMgmtSellFractions && work.m_FractMgmt != FractMgmtCloseAtPrice) return false;
  if (!pair || !pair->m_Open) return false;

  std::unique_ptr<HTranItem> fractionOpen(pair->m_Open->Clone());
  fractionOpen->m_JournalDate = work.m_Date.GetValue();
  SetLot(*fractionOpen, fraction, price);
  fractionOpen->m_strEquity = work.m_SymbolTo;

  std::unique_ptr<HTranItem> fractionClose(fractionOpen->Clone());
  fractionClose->m_TransPos = TransPosClose;
  fractionClose->m_TradeDate = fractionClose->m_JournalDate = work.m_Date.GetValue();
  fractionClose->m_ActionType = ClosingActionFor(*fractionOpen);
  if (work.m_FractMgmt == FractMgmtCloseAtPrice)
    fractionClose->m_UnitPrice = fractionClose->m_CEUnitPrice = RoundTo(work.m_RemPrice, 6);

  if (!InsertGeneratedTrade(*fractionClose, originId, kMadeSecondClose) ||
      !InsertGeneratedTrade(*fractionOpen, originId, kMadeSecondOpen, basisAdj))
    return false;
  const std::string openId = fractionOpen->m_Id;
  const std::string closeId = fractionClose->m_Id;
  const double quantity = fractionClose->m_Quantity;
  HTaxGroupPair manual(fractionOpen->m_strEquity, quantity, fractionClose.release());
  manual.SetMarkToMarket(pair->IsMarkToMarket());
  manual.m_GroupType = GroupTypeManual;
  manual.SetOpen(fractionOpen.release());
  manual.Recompute();
  if (!StoreFixedPair(manual)) return false;
  return InsertCaTrans(work, openId, closeId, originId);
}

// ---------------------------------------------------------------------------
// Spin-offs

bool CorpActionEngine::ApplySpinOff(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots) {
  const double shares = work.m_OldBasis + work.m_NewBasis;
  const double multiple = work.GetSpinOffMultiple();
  if (shares <= 0.0 || work.m_OldBasis < 0.0 || work.m_NewBasis < 0.0 || multiple <= 0.0) return false;
  for (HTaxGroupPair* pair : lots) {
    if (!pair || !pair->m_Open) return false;
    const double quantity = LotQuantity(*pair);
    const HTranItem& open = *pair->m_Open;
    const std::string originId = open.m_Id;
    const double lotAmount = open.m_Total;
    std::unique_ptr<HTranItem> kept(open.Clone());
    std::unique_ptr<HTranItem> spun(open.Clone());

    if (!CloseLot(work, pair, work.m_Date, quantity)) return false;
    const std::string closeId = pair->m_Close ? pair->m_Close->m_Id : std::string();

    // The two lots share the lot's amount by the allocation and keep its
    // trade date, so the holding period carries over.
    const double keptAmount = RoundTo(lotAmount * work.m_OldBasis / shares, 6);
    const double spunAmount = RoundTo(lotAmount - keptAmount, 6);
    const double spunQuantity = RoundTo(quantity * multiple, 6);

    kept->m_JournalDate = work.m_Date.GetValue();
    SetLot(*kept, quantity, PriceFor(keptAmount, quantity, open));
    kept->m_strEquity = work.m_Symbol;
    const double keptAdjustment = CarriedAdjustment(keptAmount, BaseAmount(*kept, quantity, kept->m_UnitPrice));
    if (!InsertGeneratedTrade(*kept, originId, kMadeOpen, keptAdjustment)) return false;
    const std::string keptId = kept->m_Id;
    AddOpenLot(kept.release(), pair->IsMarkToMarket());
    if (!InsertCaTrans(work, keptId, closeId, originId)) return false;

    spun->m_JournalDate = work.m_Date.GetValue();
    SetLot(*spun, spunQuantity, PriceFor(spunAmount, spunQuantity, open));
    spun->m_strEquity = work.m_SymbolTo;
    const double spunAdjustment =
        CarriedAdjustment(spunAmount, BaseAmount(*spun, spunQuantity, spun->m_UnitPrice));
    if (!InsertGeneratedTrade(*spun, originId, kMadeSecondOpen, spunAdjustment)) return false;
    const std::string spunId = spun->m_Id;
    AddOpenLot(spun.release(), pair->IsMarkToMarket());
    // The spun-off lot has no closing trade of its own: it is its own closing
    // id, which the link table requires and the undo's join finds.
    if (!InsertCaTrans(work, spunId, spunId, originId)) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Returns of capital

bool CorpActionEngine::ApplyReturnOfCapital(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots) {
  const double perUnit = work.GetDistribution();
  for (HTaxGroupPair* pair : lots) {
    if (!pair || !pair->m_Open) return false;
    if (pair->IsShort()) continue;
    const double quantity = LotQuantity(*pair);
    const HTranItem& open = *pair->m_Open;
    const std::string originId = open.m_Id;
    const double lotAmount = open.m_Total;
    const double distribution = RoundTo(perUnit * quantity * Multiplier(open), 6);
    // The distribution lowers the basis; what exceeds the basis is a gain.
    const double remaining = distribution > lotAmount ? 0.0 : RoundTo(lotAmount - distribution, 6);
    const double excess = distribution > lotAmount ? RoundTo(distribution - lotAmount, 6) : 0.0;
    const double price = PriceFor(remaining, quantity, open);

    std::unique_ptr<HTranItem> close(open.Clone());
    close->m_TradeDate = close->m_JournalDate = work.m_Date.GetValue();
    close->m_TransPos = TransPosClose;
    close->m_ActionType = TransActionJournalOut;
    SetLot(*close, quantity, price);
    if (!InsertGeneratedTrade(*close, originId, kMadeClose)) return false;
    const std::string closeId = close->m_Id;

    std::unique_ptr<HTranItem> reopened(open.Clone());
    reopened->m_JournalDate = work.m_Date.GetValue();
    SetLot(*reopened, quantity, price);
    reopened->m_strEquity = work.m_Symbol;
    if (!InsertGeneratedTrade(*reopened, originId, kMadeOpen,
                              CarriedAdjustment(remaining, BaseAmount(*reopened, quantity, price))))
      return false;
    const std::string reopenedId = reopened->m_Id;

    std::unique_ptr<HTranItem> gainOpen;
    if (excess > 0.0) {
      gainOpen.reset(open.Clone());
      gainOpen->m_JournalDate = work.m_Date.GetValue();
      SetLot(*gainOpen, quantity, 0.0);
      gainOpen->m_strEquity = work.m_Symbol;
    }

    pair->SetClose(close.release());
    pair->m_Quantity = RoundTo(quantity, 6);
    pair->m_GroupType = GroupTypeQMManagedCA;
    pair->Recompute();
    HTaxGroupPair* stored = StoreFixedPair(*pair);
    if (!stored) return false;
    AddOpenLot(reopened.release(), stored->IsMarkToMarket());
    if (!InsertCaTrans(work, reopenedId, closeId, originId)) return false;
    m_DeferredLocks.push_back(originId);

    if (gainOpen) {
      // The excess is reported as a gain on the event date, held since the
      // lot was bought: a unit cost of 0 against the excess per unit.
      std::unique_ptr<HTranItem> gainClose(gainOpen->Clone());
      gainClose->m_TransPos = TransPosClose;
      gainClose->m_TradeDate = gainClose->m_JournalDate = work.m_Date.GetValue();
      gainClose->m_ActionType = ClosingActionFor(*gainOpen);
      SetLot(*gainClose, quantity, PriceFor(excess, quantity, *gainOpen));
      const double closeAdjustment = RoundTo(excess - BaseAmount(*gainClose, quantity, gainClose->m_UnitPrice), 6);
      if (!InsertGeneratedTrade(*gainClose, originId, kMadeSecondClose, closeAdjustment) ||
          !InsertGeneratedTrade(*gainOpen, originId, kMadeSecondOpen))
        return false;
      const std::string gainOpenId = gainOpen->m_Id;
      const std::string gainCloseId = gainClose->m_Id;
      HTaxGroupPair gain(gainOpen->m_strEquity, quantity, gainClose.release());
      gain.SetMarkToMarket(stored->IsMarkToMarket());
      gain.m_GroupType = GroupTypeManual;
      gain.SetOpen(gainOpen.release());
      gain.Recompute();
      if (!StoreFixedPair(gain)) return false;
      if (!InsertCaTrans(work, gainOpenId, gainCloseId, originId)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Liquidations

bool CorpActionEngine::ApplyLiquidation(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots) {
  for (HTaxGroupPair* pair : lots) {
    if (!pair || !pair->m_Open) return false;
    const double quantity = LotQuantity(*pair);
    const HDateTime bought(pair->m_Open->m_TradeDate);
    const std::string account = pair->m_Open->m_strAcctId;
    const std::string originId = pair->m_Open->m_Id;
    if (!CloseLot(work, pair, work.m_Date, quantity)) return false;
    const std::int64_t cashId = InsertCashTrade(quantity, work.m_RemPrice, bought, work.m_Date, account, originId);
    if (cashId < 0) return false;
    const std::string closeId = pair->m_Close ? pair->m_Close->m_Id : std::string();
    if (!InsertCaTrans(work, std::to_string(cashId), closeId, originId)) return false;
  }
  return true;
}
