/*
 * Closes option trades that expire, are exercised or are assigned, and records each closing as a
 * trade, a gain/loss pair and an event row. SetEvent collects the trades into m_Trades, and
 * ProcessEvents takes them one at a time through m_Current to the step for their kind.
 * SetStockTrade and SetCoverLot supply the share side and must be called before SetEvent. Each
 * step writes its rows in one database unit and hands its pairs to the group manager after the
 * commit. AutoExpire and ProcessAutoEvents drive the same path in automatic mode; between batch
 * rows, ResetRow clears the state.
 */
#include "model/events/HOptionEventProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableUnit.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTermGroups.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"

const char* const kAutoExpireComplete = "Automatic expiration of Ungrouped option transactions is complete!";
const char* const kAutoExpireIncompleteFormat =
    "Automatic expiration of Ungrouped option transactions did not complete: %d option trade(s) failed.";

namespace {

const char* const kLessThanOneContract =
    "Selected Quantities will result an event on less than 1 contract.\nOperation on less than one contract is not "
    "allowed.";
const char* const kWorking = "QM is working...";
const char* const kFinished = "Process finished.";

std::string Six(double value) { return FormatNumber(value, false, 6, true); }
double Num(const TransRecord& rec, int slot) { return StrToDouble(rec.Get(slot)); }
PackedTime DateOf(const TransRecord& rec, int slot) { return ParseDateTime(Trim(rec.Get(slot))); }

bool IsIndexOption(int securityType) {
  return securityType == SecurityTypeCallIndexOption || securityType == SecurityTypePutIndexOption;
}

// A comma-separated list of whole numbers; empty is a list too.
bool IsIdList(const std::string& list) {
  const std::string text = Trim(list);
  if (text.empty()) return true;
  size_t start = 0;
  // The bound includes the end of the text, so the empty item after a trailing comma is tested
  // too: in "12," the second pass starts at 3, the text's length.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string item = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    std::string number;
    if (!SqlWholeNumber(item, number)) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// The allocated and whole values of one side of a generated pair.
struct Side {
  double unitPrice = 0, commission = 0, secFee = 0, miscFee = 0, fedTax = 0, baseAdj = 0, exAdj = 0, total = 0;
};

}  // namespace

HOptionEventProcessor::HOptionEventProcessor() = default;

HOptionEventProcessor::~HOptionEventProcessor() = default;

// The share count becomes the quantity of a pair closed by a sale and the quantity of a cover
// event; the trade id names the trade WriteExerciseAssign reads back as the underlying.
void HOptionEventProcessor::SetStockTrade(double shares, std::string tradeId) {
  m_dShareQuantity = shares;
  m_strUnderlyingTradeId = std::move(tradeId);
}

// Setting a lot also switches ProcessEvents to the covered path. The flag stays on after the
// event; ResetRow turns it off.
void HOptionEventProcessor::SetCoverLot(std::string lotId) {
  m_strCoverLotId = std::move(lotId);
  m_bCovered = true;
}

// ---------------------------------------------------------------------------
// The event

bool HOptionEventProcessor::SetEvent(int type, HDateTime date, OptionTradeEditor* editor, std::string tradeList,
                                     double quantity, double price) {
  if (!IsIdList(tradeList)) return false;
  m_nEventType = type;
  m_EventDate = date;
  if (!Trim(tradeList).empty()) {
    m_nCurrentTradeId = StrToInt(Trim(tradeList));
    // Zero stands for everything available. A given quantity serves the first trade processed,
    // since ProcessEvents sets it back to zero after each one.
    m_dSelectedQuantity = quantity > 0 ? quantity : 0;
  } else if (m_bAutomatic) {
    tradeList = m_strAutoTradeList;
  }
  if (!CollectEventTrades(tradeList, price)) return false;
  return ProcessEvents(editor);
}

bool HOptionEventProcessor::CollectEventTrades(const std::string& tradeList, double price) {
  EventTable events;
  DBQueryResult lotDates;
  events.GetOpenLotEventDates(lotDates);
  std::map<std::string, PackedTime> expireDates;
  for (const HRow& row : lotDates) {
    if (row.size() < 2) continue;
    HDateTime when(ParseSqlDateTime(Trim(row[1])));
    when.UtcToLocal();
    expireDates[Trim(row[0])] = when.GetValue();
  }

  HTransDAO store;
  DBQueryResult rows;
  // Without a list the store is asked by date instead, which is how AutoExpire finds its trades
  // when no automatic list is set.
  const bool byDate = Trim(tradeList).empty();
  if (!store.GetExpiringOptionLots(byDate, m_EventDate, tradeList, rows)) return false;
  if (rows.size() > 1) m_bSeveralTrades = true;

  HGroupManager* manager = GetGroupManager();
  // Automatic runs also subtract what the grouping holds. For a trade of 10 with 7 available in
  // the store and 4 grouped, the smaller of 7 and 10 - 4 gives 6; without a grouping the 7 stands.
  HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  for (const HRow& row : rows) {
    if (row.size() < 12) continue;
    EventParams params;
    const std::string id = Trim(row[0]);
    params.m_Action = StrToInt(row[1]);
    params.m_Symbol = row[2];
    params.m_Strike = StrToDouble(row[3]);
    params.m_TradeQuantity = StrToDouble(row[4]);
    params.m_ContractSize = StrToDouble(row[5]);
    params.m_SecurityType = StrToInt(row[6]);
    params.m_Underlying = row[7];
    params.m_AcctId = Trim(row[10]);
    params.m_AvailableQuantity = StrToDouble(row[11]);
    params.m_Price = price;
    const auto found = expireDates.find(id);
    params.m_ExpiryDate = found != expireDates.end() ? HDateTime(found->second) : HDateTime(ParseDateTime(row[8]));
    // Automatic processing also leaves out what the current grouping has
    // matched; never more than what no stored group holds, so a grouping
    // that has not caught up with earlier events cannot close a trade twice.
    if (m_bAutomatic)
      params.m_AvailableQuantity =
          std::min(params.m_AvailableQuantity,
                   params.m_TradeQuantity - (current ? current->GetGroupedQuantity(id) : 0.0));
    // A trade met again replaces its entry. The map is added to here and emptied in ResetRow, so
    // trades stay in it until then.
    m_Trades[StrToInt(id)] = params;
  }
  return true;
}

// Runs the collected trades one after another. A failed trade is counted and makes the result
// false, but the ones after it are still tried; a skipped or cancelled trade counts as no failure.
bool HOptionEventProcessor::ProcessEvents(OptionTradeEditor* editor) {
  bool allStored = true;
  for (const auto& [id, params] : m_Trades) {
    m_nCurrentTradeId = id;
    m_Current = params;
    std::set<std::string> reminders;
    // An automatic expiry that finds part of the trade taken looks for expiry reminders holding
    // it, since those may be replaced. The other branch gathers reminders without changing the
    // quantity.
    if (m_bAutomatic && m_nEventType == EventTypeExpire &&
        m_Current.m_TradeQuantity > m_Current.m_AvailableQuantity)
      CollectExpiredReminders(reminders);
    else if (m_bReplaceReminders && m_nEventType == EventTypeExpire)
      CollectPairedReminders(reminders);

    bool stored = true;
    bool applied = false;
    if (m_Current.m_AvailableQuantity < 1.0) {
      // Nothing left to process: skipped silently.
    } else {
      // Runs after the reminders were collected, so the quantity they give back is included: for a
      // trade of 5, 2 available and a reminder of 3 expire as 5.
      if (m_dSelectedQuantity <= 0) m_dSelectedQuantity = m_Current.m_AvailableQuantity;
      if (m_dSelectedQuantity < 1.0) {
        if (!m_bAutomatic) ShowMessage(kLessThanOneContract, platform::kMbOk | platform::kMbIconWarning);
      } else if (m_nEventType == EventTypeExpire) {
        // The lot's own expiry date replaces the date given to SetEvent; MakeOptionCloseTrade and
        // ExpireIndexOption date the closing trade by it.
        m_EventDate = m_Current.m_ExpiryDate;
        m_RemindersToDelete = reminders;
        stored = IsIndexOption(m_Current.m_SecurityType) ? ExpireIndexOption(editor) : ExpireOption();
        applied = true;
      } else if (m_nEventType == EventTypeExercise || m_nEventType == EventTypeAssign) {
        stored = m_bCovered ? ApplyCoveredExerciseAssign() : ApplyExerciseAssign();
        applied = true;
      }
    }
    // A cancelled dialog also returns false from its step; the flag keeps it from being counted as
    // a failure.
    if (applied && !stored && !m_bCancelled) {
      ++m_failed;
      allStored = false;
    }
    if (applied && stored && !m_bCancelled && m_nEventType == EventTypeExpire)
      m_expired.push_back(m_Current.m_Symbol + " (" + FormatNumber(m_dSelectedQuantity, true, 6, true) + ")");
    // The state of one trade must not reach the next. A quantity left at 5, for instance, would be
    // used for the next trade in place of what that one has available.
    m_bCancelled = false;
    m_dSelectedQuantity = 0;
    m_bNoGeneratedTrade = false;
    m_EventDate = HDateTime();
    m_nCurrentTradeId = 0;
    m_RemindersToDelete.clear();
  }
  return allStored;
}

// Walks the grouping for pairs that m_nCurrentTradeId opened and an expiry reminder closed, so
// that id must be set first. Reminders that may not be deleted are passed over, and a visitor
// stops the walk by returning false.
void HOptionEventProcessor::VisitStoredReminders(bool autoOnly,
                                                 const std::function<bool(const HTaxGroupPair&)>& visit) {
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  if (!current) return;
  const std::string trade = std::to_string(m_nCurrentTradeId);
  HTransDAO store;
  for (auto it = current->begin(); it != current->end(); ++it) {
    const HTaxGroupPair* pair = it->second;
    if (!pair || !pair->m_Open || !pair->m_Close || pair->m_Open->m_Id != trade) continue;
    if (autoOnly && pair->m_GroupType != GroupTypeAuto) continue;
    const int closeAction = pair->m_Close->m_ActionType;
    if (closeAction != TransActionCallExpireRemind && closeAction != TransActionPutExpireRemind) continue;
    unsigned msgId = 0;
    if (!CanDeleteTransaction(pair->m_Close->m_Id, msgId)) continue;
    // A reminder deleted by an earlier expiry is gone from the store even
    // while the grouping still shows it.
    TransRecord reminder;
    if (!store.GetTransaction(pair->m_Close->m_Id, reminder) || Trim(reminder.Get(TransColumnId)).empty()) continue;
    if (!visit(*pair)) return;
  }
}

// Gives the quantity held by reminders back to the trade until it is whole. With a trade of 10, 4
// available and reminders of 4 and 2, the sum goes 4, 8, 10 and the walk stops.
void HOptionEventProcessor::CollectExpiredReminders(std::set<std::string>& reminders) {
  if (m_Current.m_AvailableQuantity >= m_Current.m_TradeQuantity) return;
  VisitStoredReminders(true, [&](const HTaxGroupPair& pair) {
    // The set's answer keeps a reminder that closes two pairs from being added twice.
    if (reminders.insert(pair.m_Close->m_Id).second) m_Current.m_AvailableQuantity += pair.m_Close->m_Quantity;
    return m_Current.m_AvailableQuantity < m_Current.m_TradeQuantity;
  });
}

void HOptionEventProcessor::CollectPairedReminders(std::set<std::string>& reminders) {
  VisitStoredReminders(false, [&](const HTaxGroupPair& pair) {
    reminders.insert(pair.m_Close->m_Id);
    return true;
  });
}

// ---------------------------------------------------------------------------
// Closing trades

int HOptionEventProcessor::OptionCloseAction(int eventType) const {
  const bool expire = eventType == EventTypeExpire;
  const bool call =
      m_Current.m_SecurityType == SecurityTypeCall || m_Current.m_SecurityType == SecurityTypeCallIndexOption;
  // The opening action decides whether the close is an exercise or an assignment, whichever of the
  // two the event type names. A trade journaled in does not tell call from put, so the security
  // type does, and it is closed like a bought option.
  switch (m_Current.m_Action) {
    case TransActionBuyCall:
      return expire ? TransActionExpireBuyCall
                    : (m_bAutomatic ? TransActionAutoExerciseCall : TransActionExerciseCall);
    case TransActionBuyPut:
      return expire ? TransActionExpireBuyPut : (m_bAutomatic ? TransActionAutoExercisePut : TransActionExercisePut);
    case TransActionSaleCallToOpen:
      return expire ? TransActionExpireSaleCallOpen
                    : (m_bAutomatic ? TransActionAutoAssignCall : TransActionAssignCall);
    case TransActionSalePutToOpen:
      return expire ? TransActionExpireSalePutOpen : (m_bAutomatic ? TransActionAutoAssignPut : TransActionAssignPut);
    case TransActionJournalIn:
      if (expire) return call ? TransActionExpireBuyCall : TransActionExpireBuyPut;
      return call ? TransActionExerciseCall : TransActionExercisePut;
    default:
      return eventType;
  }
}

TransRecord* HOptionEventProcessor::MakeOptionCloseTrade(const TransRecord& option, double price) {
  TransRecord* closing = option.Clone();
  closing->Set(TransColumnId, "");
  if (m_nEventType == EventTypeExpire) {
    for (int slot : {TransColumnUnitPrice, TransColumnCommission, TransColumnSecFee, TransColumnMiscFee,
                     TransColumnFedTax, TransColumnBaseAdj, TransColumnTotal})
      closing->Set(slot, "0");
  } else {
    // The share of the trade being closed: 4 of 10 contracts give 0.4. A trade with quantity 0
    // gives 0 instead of a division by zero.
    const double whole = Num(option, TransColumnQty);
    const double r = whole != 0.0 ? m_dSelectedQuantity / whole : 0.0;
    const bool shortOption = StrToInt(option.Get(TransColumnType)) == TransTypeShort;
    double accumulated = Num(option, TransColumnBaseAdj) * r;
    // The charges are folded into one adjustment, added for a long option and subtracted for a
    // short one. A commission of 10 at a share of 0.4 adds 4 or takes 4 away; the single slots are
    // then zeroed so it is not counted again.
    for (int slot : {TransColumnSecFee, TransColumnFedTax, TransColumnCommission, TransColumnMiscFee}) {
      const double part = Num(option, slot) * r;
      accumulated += shortOption ? -part : part;
      closing->Set(slot, "0");
    }
    closing->Set(TransColumnBaseAdj, Six(accumulated));
    closing->Set(TransColumnUnitPrice, Six(price));
    // For 4 contracts of 100 at 2.00 the amount is 800. A manual event adds the folded charges,
    // here 4, for 804; a price of 0 gives a total of 0 whatever the charges were.
    double total = price * m_Current.m_ContractSize * m_dSelectedQuantity;
    if (!m_bAutomatic) total += accumulated;
    if (price == 0.0) total = 0.0;
    closing->Set(TransColumnTotal, Six(total));
  }
  const std::string date = DateTimeToString(m_EventDate);
  closing->Set(TransColumnNoteUser, "");
  closing->Set(TransColumnPos, std::to_string(TransPosClose));
  closing->Set(TransColumnDtTrade, date);
  closing->Set(TransColumnDtSettle, date);
  closing->Set(TransColumnQty, Six(std::trunc(m_dSelectedQuantity)));
  closing->Set(TransColumnAction, std::to_string(OptionCloseAction(m_nEventType)));
  return closing;
}

// ---------------------------------------------------------------------------
// Pairs and event rows

bool HOptionEventProcessor::CreateEventPair(const TransRecord& opening, const TransRecord& closing,
                                            HTaxGroupPair*& pair) {
  // Stays null until the pair is stored, so callers can tell whether there is one to free. On
  // success the caller owns it.
  pair = nullptr;
  const int acctId = StrToInt(opening.Get(TransColumnAcctId));
  AccountsTable accounts;
  std::string accountName;
  accounts.GetAccountName(acctId, accountName);
  const int a1 = StrToInt(opening.Get(TransColumnAction));
  const int a2 = StrToInt(closing.Get(TransColumnAction));
  // A stock sale may cover more than this event, so its pair takes the share count from
  // SetStockTrade; an option close uses its own quantity.
  const double q = std::trunc(a2 == TransActionSale ? m_dShareQuantity : Num(closing, TransColumnQty));

  Side open;
  open.unitPrice = Num(opening, TransColumnUnitPrice);
  double r1 = 1.0, m = 1.0;
  // An opening that is not a stock purchase is the option itself: closing 4 of 10 contracts with a
  // commission of 20 allocates 8, and amounts are multiplied by the contract size. A purchase is
  // the cover lot, which ProrateCoverLot has already cut down, so its factor stays 1.
  if (a1 != TransActionBuy) {
    r1 = m_Current.m_TradeQuantity != 0.0 ? q / m_Current.m_TradeQuantity : 0.0;
    m = std::trunc(m_Current.m_ContractSize);
  }
  open.commission = Num(opening, TransColumnCommission) * r1;
  open.secFee = Num(opening, TransColumnSecFee) * r1;
  open.miscFee = Num(opening, TransColumnMiscFee) * r1;
  open.fedTax = Num(opening, TransColumnFedTax) * r1;
  open.baseAdj = Num(opening, TransColumnBaseAdj) * r1;
  open.exAdj = Num(opening, TransColumnExAssAdj) * r1;
  open.total = CalcTransAmount(a1, q, open.unitPrice, open.commission + open.secFee + open.miscFee + open.fedTax,
                               open.baseAdj + open.exAdj, m);

  const PackedTime openDate = DateOf(opening, TransColumnDtTrade);
  const PackedTime closeDate = DateOf(closing, TransColumnDtTrade);
  const int held = LotHoldingClass(HDateTime(openDate), HDateTime(closeDate), IsShortSaleLot(a1, a2));

  Side close;
  // A plain option expires at nothing, so its closing side stays zero. An index option is settled
  // at a price, and its closing trade was made for this quantity alone, so its values are taken
  // whole.
  if (m_nEventType == EventTypeExpire) {
    if (IsIndexOption(m_Current.m_SecurityType)) {
      close.unitPrice = Num(closing, TransColumnUnitPrice);
      close.commission = Num(closing, TransColumnCommission);
      close.secFee = Num(closing, TransColumnSecFee);
      close.miscFee = Num(closing, TransColumnMiscFee);
      close.fedTax = Num(closing, TransColumnFedTax);
      close.baseAdj = Num(closing, TransColumnBaseAdj);
      close.exAdj = Num(closing, TransColumnExAssAdj);
    }
  } else {
    const double closeQty = Num(closing, TransColumnQty);
    double r2 = 0.0;
    // A sale is shared out by its own quantity: 100 of 300 shares carry a third of its charges. An
    // option close is measured against the whole option trade instead.
    if (a2 == TransActionSale)
      r2 = closeQty != 0.0 ? q / closeQty : 0.0;
    else
      r2 = m_Current.m_TradeQuantity != 0.0 ? q / m_Current.m_TradeQuantity : 0.0;
    close.unitPrice = Num(closing, TransColumnUnitPrice);
    close.commission = Num(closing, TransColumnCommission) * r2;
    close.secFee = Num(closing, TransColumnSecFee) * r2;
    close.miscFee = Num(closing, TransColumnMiscFee) * r2;
    close.fedTax = Num(closing, TransColumnFedTax) * r2;
    close.exAdj = Num(closing, TransColumnExAssAdj) * r2;
    // MakeOptionCloseTrade already scaled the adjustment of an option close; scaling it here would
    // cut it twice.
    close.baseAdj = Num(closing, TransColumnBaseAdj) * (a2 == TransActionSale ? r2 : 1.0);
  }
  close.total = CalcTransAmount(a2, q, close.unitPrice, close.commission + close.secFee + close.miscFee + close.fedTax,
                                close.baseAdj + close.exAdj, m);

  HSymbolCache* symbols = HSymbolCache::Instance();
  const std::string acctText = std::to_string(acctId);
  const std::string openSymbol = opening.Get(TransColumnSymName);
  const std::string closeSymbol = closing.Get(TransColumnSymName);
  auto* openItem = new HTranItem(
      Trim(opening.Get(TransColumnId)), symbols->GetSymbolType(openSymbol), openDate,
      DateOf(opening, TransColumnDtJrnl), a1, StrToInt(opening.Get(TransColumnPos)), held, open.unitPrice,
      open.unitPrice, open.commission, open.commission, open.secFee, open.miscFee, open.fedTax, open.baseAdj,
      open.exAdj, open.total, q, 0.0, q, accountName, openSymbol, acctText, Num(opening, TransColumnMiscFee),
      Num(opening, TransColumnSecFee), Num(opening, TransColumnFedTax), Num(opening, TransColumnBaseAdj),
      Num(opening, TransColumnExAssAdj), m, 0.0, 1.0);
  auto* closeItem = new HTranItem(
      Trim(closing.Get(TransColumnId)), symbols->GetSymbolType(closeSymbol), closeDate,
      DateOf(closing, TransColumnDtJrnl), a2, StrToInt(closing.Get(TransColumnPos)), held, close.unitPrice,
      close.unitPrice, close.commission, close.commission, close.secFee, close.miscFee, close.fedTax, close.baseAdj,
      close.exAdj, close.total, q, 0.0, q, accountName, closeSymbol, acctText, Num(closing, TransColumnMiscFee),
      Num(closing, TransColumnSecFee), Num(closing, TransColumnFedTax), Num(closing, TransColumnBaseAdj),
      Num(closing, TransColumnExAssAdj), m, 0.0, 1.0);
  auto made = std::make_unique<HTaxGroupPair>(openSymbol, q, closeItem);
  made->SetOpen(openItem);
  made->SetMarkToMarket(accounts.IsMarkToMarket(acctId));
  // Needs both sides in place and comes before the insert, so the stored pair holds the computed
  // result.
  made->Recompute();
  made->m_GroupType = a1 != TransActionBuy ? GroupTypeQMManagedOption : GroupTypeQMManagedCover;
  HGroupDAO groups;
  // If the insert fails, the unique_ptr frees the pair; release() passes it on only once it is
  // stored.
  if (!groups.insert(made.get())) return false;
  pair = made.release();
  return true;
}

// With an explicit id of 0 or less the store assigns the id; otherwise the row is written with
// that id. eventId may be null when the caller does not need it.
bool HOptionEventProcessor::InsertEventRow(const TransRecord* underlying, const TransRecord& closing,
                                           long long explicitId, long long* eventId) {
  std::string generated;
  if (m_nEventType != EventTypeExpire && !m_bNoGeneratedTrade && underlying)
    generated = Trim(underlying->Get(TransColumnId));
  const std::string date = DateTimeToString(DateOf(closing, TransColumnDtTrade));
  const std::string qty = Six(Num(closing, TransColumnQty));
  if (explicitId <= 0) {
    EventRecord record;
    record.Set(EventRecord::kEventType, std::to_string(m_nEventType));
    record.Set(EventRecord::kEventDate, date);
    record.Set(EventRecord::kEventQty, qty);
    record.Set(EventRecord::kTransId, closing.Get(TransColumnId));
    record.Set(EventRecord::kGenTransId, generated);
    EventTable events;
    if (!events.insert(record)) return false;
    if (!generated.empty() && m_nStockTradeMade >= 0) {
      Database* db = Database::Instance();
      std::string id;
      if (!db || !SqlWholeNumber(record.Get(EventRecord::kEventId), id) ||
          !db->Execute("update event_table set gen_made = " + std::to_string(m_nStockTradeMade) +
                       " where event_id = " + id))
        return false;
    }
    if (eventId) *eventId = StrToInt64(record.Get(EventRecord::kEventId));
    return true;
  }
  // The event that follows its cover event takes the next id itself, so the
  // pair of rows never rests on the server's counter.
  Database* db = Database::Instance();
  std::string trade, gen = "NULL";
  if (!db || !SqlWholeNumber(closing.Get(TransColumnId), trade)) return false;
  if (!generated.empty() && !SqlWholeNumber(generated, gen)) return false;
  const PackedTime when = ParseDateTime(date);
  if (when == 0) return false;
  const std::string made = gen != "NULL" && m_nStockTradeMade >= 0 ? std::to_string(m_nStockTradeMade) : "NULL";
  // The date is written in UTC and the quantity in millionths, rounded: 2.5 becomes 2500000.
  if (!db->Execute("insert into event_table (event_id, trans_id, event_type, event_date, event_qty, gen_trans_id, "
                   "gen_made) values (" + std::to_string(explicitId) + ", " + trade + ", " +
                   std::to_string(m_nEventType) + ", " + SqlText(HDateTimeToSqlUtc(HDateTime(when))) + ", " +
                   std::to_string(std::llround(StrToDouble(qty) * 1000000.0)) + ", " + gen + ", " + made + ")"))
    return false;
  if (eventId) *eventId = explicitId;
  return true;
}

// Writes the event that ties the option trade to the shares covering it; the quantity is in
// shares, not contracts.
bool HOptionEventProcessor::InsertCoverEvent(long long& eventId) {
  const int type = (m_Current.m_SecurityType == SecurityTypeCall ||
                    m_Current.m_SecurityType == SecurityTypeCallIndexOption)
                       ? EventTypeCoveredCall
                       : EventTypeCoveredPut;
  EventRecord record;
  record.Set(EventRecord::kEventType, std::to_string(type));
  record.Set(EventRecord::kEventDate, std::to_string(m_EventDate.GetValue()));
  record.Set(EventRecord::kEventQty, Six(m_dShareQuantity));
  record.Set(EventRecord::kTransId, std::to_string(m_nCurrentTradeId));
  record.Set(EventRecord::kGenTransId, m_strCoverLotId);
  EventTable events;
  if (!events.insert(record)) return false;
  eventId = StrToInt64(record.Get(EventRecord::kEventId));
  // The caller builds the next event id from this one, and WriteExerciseAssign reads 0 or less as
  // no cover event.
  if (eventId <= 0) return false;
  if (Trim(m_strCoverLotId).empty() || m_nCoverLotMade < 0) return true;
  Database* db = Database::Instance();
  return db && db->Execute("update event_table set gen_made = " + std::to_string(m_nCoverLotMade) +
                           " where event_id = " + std::to_string(eventId));
}

// Cuts a bought lot down to the shares delivered, in the record alone; the stored trade and the
// quantity slot keep their values. For 100 of 300 shares at 50 with a commission of 9, the
// commission becomes 3 and the total 5003. Lots with another opening action are left as they are.
void HOptionEventProcessor::ProrateCoverLot(TransRecord& lot, double shares) {
  if (StrToInt(lot.Get(TransColumnAction)) != TransActionBuy) return;
  const double whole = Num(lot, TransColumnQty);
  const double r = whole != 0.0 ? shares / whole : 0.0;
  double sum = 0.0;
  for (int slot : {TransColumnCommission, TransColumnBaseAdj, TransColumnExAssAdj, TransColumnMiscFee,
                   TransColumnSecFee, TransColumnFedTax}) {
    const double part = Num(lot, slot) * r;
    lot.Set(slot, Six(part));
    sum += part;
  }
  lot.Set(TransColumnTotal, Six(Num(lot, TransColumnUnitPrice) * shares + sum));
}

// Passes the pairs to the group manager, or frees them when there is none, and empties the list
// either way. To be called after the unit's commit, since the grouping must not show pairs the
// store lacks.
void HOptionEventProcessor::AddPairs(std::vector<HTaxGroupPair*>& pairs) {
  HGroupManager* manager = GetGroupManager();
  std::map<std::string, std::set<std::int64_t>> handed;
  for (HTaxGroupPair* pair : pairs) {
    if (manager) {
      // The id is read before the pair is handed over, because the rollback hook below must not
      // rely on the pointer.
      handed[pair->m_Equity].insert(pair->m_Id);
      manager->AddFixedGroup(pair);
    } else {
      delete pair;
    }
  }
  pairs.clear();
  // Written inside a caller's transaction, the event stands only once that
  // transaction commits: should the caller roll it back (a designation left
  // unfinished), its pairs leave the fixed grouping again and their symbols
  // are grouped anew, as the store then holds them.
  Database* db = Database::Instance();
  if (handed.empty() || !db || !db->InTransaction()) return;
  // The hook runs after this method has returned, so it captures a copy of the ids rather than the
  // processor, and asks for the manager again.
  db->AtOutermostEnd([handed](bool committed) {
    if (committed) return;
    HGroupManager* groups = GetGroupManager();
    if (!groups) return;
    for (const auto& [symbol, ids] : handed) {
      groups->RemoveFixedGroups(symbol, ids);
      groups->MarkSymbolDirty(symbol);
    }
  });
}

void HOptionEventProcessor::DeletePairs(std::vector<HTaxGroupPair*>& pairs) {
  for (HTaxGroupPair* pair : pairs) delete pair;
  pairs.clear();
}

// ---------------------------------------------------------------------------
// The steps of one trade; each writes its rows as one unit.

bool HOptionEventProcessor::DeleteReminders(HTransDAO& store) {
  // Having no reminders is success. The delete runs in the caller's unit, so a rollback brings the
  // reminders back.
  if (m_RemindersToDelete.empty()) return true;
  std::string list;
  for (const std::string& id : m_RemindersToDelete) list += (list.empty() ? "" : ", ") + id;
  return store.DeleteTransactions(list, false);
}

// Closes an option at zero. The closing trade is inserted first, because the pair and the event
// row both need its id, and the reminders go last.
bool HOptionEventProcessor::ExpireOption() {
  HTransDAO store(TradeWriteRight::OptionEvent());
  TransRecord option;
  if (!store.GetTransaction(std::to_string(m_nCurrentTradeId), option) || Trim(option.Get(TransColumnId)).empty())
    return false;
  std::unique_ptr<TransRecord> closing(MakeOptionCloseTrade(option, 0));
  std::vector<HTaxGroupPair*> pairs;
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  HTaxGroupPair* pair = nullptr;
  bool ok = store.Insert(*closing) && CreateEventPair(option, *closing, pair);
  if (pair) pairs.push_back(pair);
  ok = ok && InsertEventRow(nullptr, *closing, 0, nullptr) && DeleteReminders(store);
  if (!ok || !unit.Commit()) {
    unit.Rollback();
    DeletePairs(pairs);
    return false;
  }
  AddPairs(pairs);
  if (HSelectionManager* selection = HSelectionManager::Get())
    selection->MarkAccountChanged(StrToInt(option.Get(TransColumnAcctId)));
  NotifyRecordChanged(closing->Get(TransColumnSymName));
  return true;
}

// Settles an index option at a price instead of closing it at zero. The price comes from the event
// in an automatic run and from the user otherwise, and no stock trade is recorded with the event.
bool HOptionEventProcessor::ExpireIndexOption(OptionTradeEditor* editor) {
  HTransDAO store(TradeWriteRight::OptionEvent());
  TransRecord option;
  if (!store.GetTransaction(std::to_string(m_nCurrentTradeId), option) || Trim(option.Get(TransColumnId)).empty())
    return false;
  m_bNoGeneratedTrade = true;
  double value = m_Current.m_Price;
  if (!m_bAutomatic) {
    // The settlement price, preset with the option's unit price; asked before
    // any write, so no transaction waits on the user. Only a plain number is
    // taken.
    double asked = Num(option, TransColumnUnitPrice);
    if (!platform::AskNumber("Enter the Settlement Price then select OK. The Add Transaction dialog will open with "
                             "the amount calculated.",
                             "Settlement Price", asked)) {
      // Tells ProcessEvents that the false below is a choice of the user, not a failure.
      m_bCancelled = true;
      return false;
    }
    value = asked;
  }
  if (value < 0) value = 0;

  int action = -1;
  switch (m_Current.m_Action) {
    case TransActionBuyCall: action = TransActionExpireBuyCall; break;
    case TransActionBuyPut: action = TransActionExpireBuyPut; break;
    case TransActionSaleCallToOpen: action = TransActionExpireSaleCallOpen; break;
    case TransActionSalePutToOpen: action = TransActionExpireSalePutOpen; break;
    default: break;
  }
  TransRecord closing;
  closing.Set(TransColumnSymName, m_Current.m_Symbol);
  closing.Set(TransColumnAcctId, m_Current.m_AcctId);
  closing.Set(TransColumnDtTrade, std::to_string(m_EventDate.GetValue()));
  closing.Set(TransColumnPos, std::to_string(TransPosClose));
  closing.Set(TransColumnAction, std::to_string(action));
  closing.Set(TransColumnQty, Six(m_dSelectedQuantity));
  closing.Set(TransColumnUnitPrice, Six(value));

  // The dialog runs before the unit begins, and any result but 1 counts as a cancel. Without an
  // editor a manual run ends as cancelled too.
  if (!m_bAutomatic && editor) {
    editor->Prepare(0, "");
    TransRecord extra;
    editor->Load(closing, extra);
    if (editor->ShowModal() != 1) {
      m_bCancelled = true;
      return false;
    }
  } else if (!m_bAutomatic) {
    m_bCancelled = true;
    return false;
  }

  std::vector<HTaxGroupPair*> pairs;
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  std::string newId;
  bool ok = true;
  if (m_bAutomatic) {
    for (int slot : {TransColumnSecFee, TransColumnFedTax, TransColumnBaseAdj, TransColumnCommission,
                     TransColumnMiscFee})
      closing.Set(slot, "0");
    closing.Set(TransColumnDtSettle, std::to_string(m_EventDate.GetValue()));
    closing.Set(TransColumnFx, option.Get(TransColumnFx));
    closing.Set(TransColumnType, option.Get(TransColumnType));
    // With a contract size of 100, 2 contracts and a price of 3.50 this is 700.
    closing.Set(TransColumnTotal, Six(m_Current.m_ContractSize * m_dSelectedQuantity * value));
    ok = store.Insert(closing);
    newId = closing.Get(TransColumnId);
  } else {
    // The editor stores the trade inside this unit.
    newId = Trim(editor->Save());
    ok = !newId.empty();
  }
  TransRecord saved;
  // Read back from the store, because the user may have changed the trade in the editor and the
  // pair and event row must match what was saved.
  ok = ok && store.GetTransaction(newId, saved) && !Trim(saved.Get(TransColumnId)).empty();
  HTaxGroupPair* pair = nullptr;
  ok = ok && CreateEventPair(option, saved, pair);
  if (pair) pairs.push_back(pair);
  ok = ok && InsertEventRow(nullptr, saved, 0, nullptr) && DeleteReminders(store);
  if (!ok || !unit.Commit()) {
    unit.Rollback();
    DeletePairs(pairs);
    return false;
  }
  AddPairs(pairs);
  if (HSelectionManager* selection = HSelectionManager::Get())
    selection->MarkAccountChanged(StrToInt(option.Get(TransColumnAcctId)));
  NotifyRecordChanged(m_Current.m_Symbol);
  return true;
}

// Writes the rows of one exercise or assignment inside the unit its caller opened; it neither
// commits nor rolls back. Pairs go into the list as soon as they exist, so the caller can free
// them after a failure.
bool HOptionEventProcessor::WriteExerciseAssign(long long coverEventId, std::vector<HTaxGroupPair*>& pairs) {
  HTransDAO store(TradeWriteRight::OptionEvent());
  TransRecord option;
  if (!store.GetTransaction(std::to_string(m_nCurrentTradeId), option) || Trim(option.Get(TransColumnId)).empty())
    return false;
  std::unique_ptr<TransRecord> closing(MakeOptionCloseTrade(option, m_Current.m_Price));
  TransRecord underlying;
  if (!store.GetTransaction(m_strUnderlyingTradeId, underlying) || Trim(underlying.Get(TransColumnId)).empty())
    return false;
  // The option's charges are already allocated to the opening side of the pair; left in this slot,
  // they would weigh on the closing side as well.
  closing->Set(TransColumnBaseAdj, "0");
  if (!store.InsertWithRecon(*closing)) return false;
  HTaxGroupPair* pair = nullptr;
  if (!CreateEventPair(option, *closing, pair)) return false;
  pairs.push_back(pair);
  // The event takes the id after its cover event, so 41 is followed by 42; 0 lets the store
  // choose.
  if (!InsertEventRow(&underlying, *closing, coverEventId > 0 ? coverEventId + 1 : 0, nullptr)) return false;
  // A manual covered event gets a second pair, from the cover lot to the stock trade. The lot is
  // prorated first because CreateEventPair takes a purchase's charges whole.
  if (m_bCovered && !m_bAutomatic) {
    TransRecord lot;
    if (!store.GetTransaction(m_strCoverLotId, lot) || Trim(lot.Get(TransColumnId)).empty()) return false;
    ProrateCoverLot(lot, m_dShareQuantity);
    HTaxGroupPair* cover = nullptr;
    if (!CreateEventPair(lot, underlying, cover)) return false;
    pairs.push_back(cover);
  }
  return true;
}

bool HOptionEventProcessor::ApplyExerciseAssign() {
  std::vector<HTaxGroupPair*> pairs;
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  if (!WriteExerciseAssign(0, pairs) || !unit.Commit()) {
    unit.Rollback();
    DeletePairs(pairs);
    return false;
  }
  AddPairs(pairs);
  NotifyRecordChanged(m_Current.m_Underlying);
  NotifyRecordChanged(m_Current.m_Symbol);
  return true;
}

bool HOptionEventProcessor::ApplyCoveredExerciseAssign() {
  std::vector<HTaxGroupPair*> pairs;
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  long long coverId = 0;
  // The cover event comes first since its id fixes the id of the event that follows.
  if (!InsertCoverEvent(coverId) || !WriteExerciseAssign(coverId, pairs) || !unit.Commit()) {
    unit.Rollback();
    DeletePairs(pairs);
    return false;
  }
  AddPairs(pairs);
  NotifyRecordChanged(m_Current.m_Symbol);
  NotifyRecordChanged(m_Current.m_Underlying);
  return true;
}

// ---------------------------------------------------------------------------
// Automatic processing

std::string ExpiredText(const std::vector<std::string>& expired) {
  if (expired.empty()) return "\nNo expired option position was open: nothing was expired.";
  // At most a screenful of names; the rest counted.
  constexpr size_t kMostNamed = 20;
  const size_t count = expired.size();
  std::string text = "\n" + std::to_string(count) + (count == 1 ? " option trade" : " option trades") +
                     " expired (contracts):";
  for (size_t i = 0; i < count && i < kMostNamed; ++i) text += "\n" + expired[i];
  if (count > kMostNamed) text += "\nand " + std::to_string(count - kMostNamed) + " more";
  return text;
}

bool HOptionEventProcessor::AutoExpire() {
  m_bAutomatic = true;
  // ProcessEvents only adds to these two, so a second run must start from zero.
  m_failed = 0;
  m_expired.clear();
  const bool done = platform::RunWithProgress(kWorking, [this](const platform::ProgressReport& report) {
    report.SetPercent(0);
    report.SetStatusText(kWorking);
    // An empty list with the current time selects by date, and a quantity of 0 expires all that is
    // available in each trade.
    const bool ok = SetEvent(EventTypeExpire, HDateTime::Now(), nullptr, "", 0, 0);
    report.SetStatusText(kFinished);
    report.SetPercent(100);
    return ok;
  });
  // Told on the calling thread, once the job is over: the screens show the
  // expiries before the message comes up.
  NotifyAllPages();
  const std::string expired = ExpiredText(m_expired);
  if (done) {
    ShowMessage(kAutoExpireComplete + expired, platform::kMbOk | platform::kMbIconInformation);
  } else {
    char text[256];
    std::snprintf(text, sizeof text, kAutoExpireIncompleteFormat, m_failed);
    ShowMessage(text + expired, platform::kMbOk | platform::kMbIconWarning);
  }
  return done;
}

// Brings the processor to the starting state of the next batch row. The automatic and
// several-trades flags are therefore set, not cleared, and the failure count and the list of
// expired options are kept.
void HOptionEventProcessor::ResetRow() {
  m_dSelectedQuantity = 0;
  m_bAutomatic = true;
  m_bSeveralTrades = true;
  m_dShareQuantity = 0;
  m_nCurrentTradeId = 0;
  m_bNoGeneratedTrade = false;
  m_bCovered = false;
  m_strCoverLotId.clear();
  m_nCoverLotMade = -1;
  m_strUnderlyingTradeId.clear();
  m_strAutoTradeList.clear();
  m_Trades.clear();
  m_RemindersToDelete.clear();
}

bool HOptionEventProcessor::ProcessAutoEvents(const std::vector<AutoOptionEvent>& rows) {
  m_applied.assign(rows.size(), false);
  return platform::RunWithProgress(kWorking, [this, &rows](const platform::ProgressReport& report) {
    return ApplyAutoEvents(rows, report);
  });
}

bool HOptionEventProcessor::ApplyAutoEvents(const std::vector<AutoOptionEvent>& rows,
                                            const platform::ProgressReport& report) {
  m_bAutomatic = true;
  m_bSeveralTrades = true;
  m_applied.assign(rows.size(), false);
  report.SetPercent(0);
  report.SetStatusText(kWorking);
  bool all = true;
  HTransDAO store(TradeWriteRight::OptionEvent());
  for (size_t i = 0; i < rows.size(); ++i) {
    const AutoOptionEvent& row = rows[i];
    TransRecord option;
    std::string id;
    if (!SqlWholeNumber(row.m_TradeId, id) || !store.GetTransaction(id, option) ||
        Trim(option.Get(TransColumnId)).empty()) {
      // A trade that cannot be read counts as a failure only for the three kinds handled below;
      // the range test relies on assignment lying between exercise and expiry.
      if (row.m_Kind >= EventTypeExercise && row.m_Kind <= EventTypeExpire) all = false;
      ResetRow();
      continue;
    }
    const int action = StrToInt(option.Get(TransColumnAction));
    const double qty = StrToDouble(row.m_Quantity);
    if (row.m_Kind != EventTypeExpire) {
      // Exercising a put or being assigned on a call gives shares away, which needs cover; the
      // other two bring shares in. No cover lot is named here, and WriteExerciseAssign leaves out
      // the cover pair in automatic runs.
      if (action == TransActionBuyPut || action == TransActionSaleCallToOpen) m_bCovered = true;
      if (action == TransActionBuyCall || action == TransActionSalePutToOpen) SetStockTrade(qty, id);
    }
    const HDateTime date(ParseDateTime(row.m_Date));
    bool applied = false;
    if (row.m_Kind == EventTypeExercise || row.m_Kind == EventTypeAssign) {
      m_strUnderlyingTradeId = id;
      applied = SetEvent(row.m_Kind, date, nullptr, id, qty, row.m_Price);
      if (!applied) all = false;
    } else if (row.m_Kind == EventTypeExpire) {
      // The row's quantity is not used for an expiry: 0 takes all that is available.
      applied = SetEvent(EventTypeExpire, date, nullptr, id, 0, row.m_Price);
      if (!applied) all = false;
    }
    m_applied[i] = applied;
    // Also empties m_Trades; otherwise the next SetEvent would process this row's trade again.
    ResetRow();
  }
  report.SetStatusText(kFinished);
  report.SetPercent(100);
  return all;
}

// ---------------------------------------------------------------------------
// Option lists

int HOptionEventProcessor::RemoveGroupedOptionRows(DBQueryResult& rows) {
  // Drops rows whose option is fully taken by real groups and returns how many went. Without a
  // grouping nothing is dropped.
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  if (!current) return 0;
  std::set<std::string> marked;
  for (const HRow& row : rows) {
    if (row.size() < 6) continue;
    const std::string id = Trim(row[0]);
    // A trade of 10 with 6 grouped has 4 left and stays in the list.
    if (StrToDouble(row[5]) - current->GetGroupedQuantity(id) != 0.0) continue;
    for (auto it = current->begin(); it != current->end(); ++it) {
      const HTaxGroupPair* pair = it->second;
      if (!pair || !pair->m_Open || pair->m_Open->m_Id != id) continue;
      if (pair->m_GroupType != GroupTypeAuto) {
        marked.insert(id);
        continue;
      }
      const int closeAction = pair->m_Close ? pair->m_Close->m_ActionType : -1;
      // A fully grouped trade stays listed when its pairs are all automatic matches with expiry
      // reminders, since a reminder is no real close. An automatic pair without a closing trade
      // gives -1 and marks the trade.
      if (closeAction != TransActionCallExpireRemind && closeAction != TransActionPutExpireRemind) {
        marked.insert(id);
        break;
      }
    }
  }
  int erased = 0;
  for (auto it = rows.begin(); it != rows.end();) {
    if (!it->empty() && marked.count(Trim((*it)[0]))) {
      it = rows.erase(it);
      ++erased;
    } else {
      ++it;
    }
  }
  return erased;
}
