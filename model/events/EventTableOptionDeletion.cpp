#include "model/events/EventTableOptionDeletion.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSession.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableUnit.h"
#include "model/events/OptionEventBatchUndo.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "platform/StringTable.h"

namespace {

constexpr unsigned kStrRemoveCoverEvent = 61224;
constexpr unsigned kStrDeleteChild = 61228;

const char* const kAreYouSure = "Are you sure you want to delete the selected transaction(s)?";
const char* const kDeleteEvent = "Delete the selected option event?";
const char* const kManualGroups = "This Transaction effects the manual groups and cannot be deleted.";
const char* const kRefused =
    "A Transaction involved in this deletion process is Either Locked or is a part of a Manual Group, Mark to "
    "Market or Journal out Event.\nDeletion Cancelled.";

void RegisterTexts() {
  if (!platform::LoadStringById(kStrDeleteChild).empty()) return;
  platform::RegisterStrings(
      {{kStrRemoveCoverEvent,
        "The exercise/assign event is related with a cover event. Removing this event will remove the associated "
        "cover event. Do you want to remove this exercise/assign event?"},
       {kStrDeleteChild,
        "Selected Transaction is a child of an Option Exercise/Assign Event\nDeleting a Child will delete any "
        "other events associated with it.\n\n\nDo you wish to delete the selected Transaction?"}});
}

// What an event's row records of the trade it names (gen_trans_id): the
// program generated it (kGenerated), the user chose it (kChosen), or the row
// does not say (kUnknown: recorded before that was kept). A cover event
// names its covering lot; an exercise or assignment its underlying trade.
enum Made { kUnknown = -1, kChosen = 0, kGenerated = 1 };

// The trade the event names and what its row records of it; false when the
// row could not be read.
bool NamedTrade(const std::string& eventId, std::string& trade, Made& made) {
  trade.clear();
  made = kUnknown;
  std::string id;
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !SqlWholeNumber(eventId, id) ||
      !db->Select("select gen_trans_id, gen_made from event_table where event_id = " + id, rows, false, false,
                  false))
    return false;
  if (rows.size() == 0 || rows[0].size() < 2) return true;
  trade = Trim(rows[0][0]);
  const std::string flag = Trim(rows[0][1]);
  if (!trade.empty() && !flag.empty()) made = StrToInt(flag) == 1 ? kGenerated : kChosen;
  return true;
}

// "the Sell of 100 XYZ on 05/01/2012, Trans. ID 7".
std::string TradeText(const std::string& id) {
  HTransDAO store;
  TransRecord trade;
  if (!store.GetTransaction(id, trade, true) || Trim(trade.Get(TransColumnId)).empty())
    return "the trade of Trans. ID " + id;
  return "the " + Trim(trade.Get(TransColumnAction)) + " of " +
         FormatNumber(StrToDouble(trade.Get(TransColumnQty)), false, 6, true) + " " + trade.Get(TransColumnSymName) +
         " on " + DateToText(static_cast<PackedTime>(StrToInt64(trade.Get(TransColumnDtTrade)))) + ", Trans. ID " +
         id;
}

std::string Capitalized(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// What a deletion does with a trade the event names that is not the trade
// being deleted.
enum class Fate { kNone, kGoes, kStays, kAsk };

Fate FateOf(const std::string& trade, Made made, bool deletedItself) {
  if (trade.empty()) return Fate::kNone;
  if (deletedItself || made == kGenerated) return Fate::kGoes;
  return made == kChosen ? Fate::kStays : Fate::kAsk;
}

// The lines of the first question that say what goes and what stays.
std::string FateLines(const std::string& underlying, Fate underlyingFate, const std::string& lot, Fate lotFate) {
  std::string lines;
  if (underlyingFate == Fate::kGoes)
    lines += "\n\n" + Capitalized(TradeText(underlying)) + ", which QM generated for the event, is deleted with it.";
  else if (underlyingFate == Fate::kStays)
    lines += "\n\n" + Capitalized(TradeText(underlying)) +
             ", which you chose for the event, stays, without the option's premium.";
  if (lotFate == Fate::kGoes)
    lines += "\n\nThe covering lot, " + TradeText(lot) + ", which QM generated for the event, is deleted with it.";
  else if (lotFate == Fate::kStays)
    lines += "\n\nThe covering lot, " + TradeText(lot) + ", which you chose, stays as it was before the event.";
  return lines;
}

// Asks about a trade whose event does not record whether the program
// generated it: Yes deletes it with the event, No keeps it, Cancel deletes
// nothing (false). No is the default.
bool AskAbout(const std::string& trade, bool coveringLot, Fate& fate) {
  const std::string what = TradeText(trade);
  const std::string text =
      std::string("QM did not record whether it generated ") + (coveringLot ? "the covering lot, " : "") + what +
      ", for this event or you chose it.\n\n" + Capitalized(what) + ": delete it too?\n\nYes deletes it with the "
      "event. No keeps it" + (coveringLot ? " as it was before the event" : ", without the option's premium") +
      ". Cancel deletes nothing.";
  const int answer =
      ShowMessage(text, platform::kMbYesNoCancel | platform::kMbIconQuestion | platform::kMbDefButton2);
  if (answer == platform::kIdYes) {
    fate = Fate::kGoes;
    return true;
  }
  if (answer == platform::kIdNo) {
    fate = Fate::kStays;
    return true;
  }
  return false;
}

// Takes the event's premium out of the underlying trade it was carried into
// (the caller holds the transaction). False only when the trade could not be
// written.
bool RemovePremium(EventTable& events, const std::string& eventId, int optionAction) {
  DBQueryResult rows;
  if (!events.GetEventAdjustment(eventId, rows) || rows.size() == 0 || rows[0].size() < 2) return true;
  const std::string generated = Trim(rows[0][0]);
  double premium = StrToDouble(rows[0][1]);
  if (optionAction == TransActionAssignPut || optionAction == TransActionExercisePut) premium = -premium;
  if (generated.empty()) return true;
  HTransDAO store(TradeWriteRight::OptionEvent());
  TransRecord trade;
  if (!store.GetTransaction(generated, trade) || Trim(trade.Get(TransColumnId)).empty()) return false;
  TakePremiumOut(trade, premium);
  return store.ModifyTransaction(trade);
}

// The premium steps and the deletion, inside the caller's transaction. The
// other events the deletion takes along (their covering lot or generated
// trade goes) leave their own underlying trade without their premium.
bool WriteDeletion(EventTable& events, const std::string& eventId, int coverEventId, bool withChildren, bool covered,
                   bool removePremium, int optionAction) {
  DBQueryResult along;
  bool ok = events.EventsRemovedAlong(eventId, coverEventId, withChildren, covered, along);
  for (const HRow& row : along) {
    if (!ok || row.size() < 2) break;
    const int action = StrToInt(row[1]);
    if (!IsAutomaticOptionEvent(action)) ok = RemovePremium(events, Trim(row[0]), action);
  }
  return ok && (!removePremium || RemovePremium(events, eventId, optionAction)) &&
         events.DeleteOptionEvent(eventId, coverEventId, withChildren, covered, false);
}

// The same as one unit of the database.
bool DeleteWithPremium(EventTable& events, const std::string& eventId, int coverEventId, bool withChildren,
                       bool covered, bool removePremium, int optionAction) {
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  if (!WriteDeletion(events, eventId, coverEventId, withChildren, covered, removePremium, optionAction)) {
    unit.Rollback();
    return false;
  }
  return unit.Commit();
}

}  // namespace

int DeleteOptionEventTrade(const std::string& tradeId, int action, std::string symbol, int /*unused*/) {
  RegisterTexts();
  EventTable events;
  DBQueryResult found;
  if (!events.FindEventsOfTrade(tradeId, action, found) || found.size() == 0 || found[0].size() < 3) return -1;
  const std::string eventId = Trim(found[0][0]);
  const int optionAction = StrToInt(found[0][2]);
  const bool automatic = IsAutomaticOptionEvent(optionAction);

  if (IsIndexOptionSymbol(symbol)) {
    if (ShowMessage(kAreYouSure, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
        platform::kIdYes)
      return kOptionEventDeclined;
    // A locked trade was refused with the store's own message.
    if (events.DeleteIndexOptionEvent(eventId, true)) return 0;
    return IsTransactionLocked(tradeId) ? kOptionEventDeclined : -1;
  }

  const bool buyOrSell = action == TransActionBuy || action == TransActionSale;
  // The trade is the covering lot of a cover event, or the underlying trade
  // the event names (its child); else the option's closing trade.
  const bool coveringLot = buyOrSell && events.FindEventsByTrade(tradeId);
  const bool child = buyOrSell && !coveringLot;
  // An expiry, or an automatic exercise or assignment: nothing was carried
  // into an underlying trade and no underlying trade goes.
  const bool noUnderlying = IsOptionExpiry(action) || automatic;

  int cover = -1;
  DBQueryResult coverRows;
  if (events.FindCoverEvent(eventId, coverRows) && coverRows.size() > 0 && !coverRows[0].empty())
    cover = StrToInt(coverRows[0][0]);

  if (buyOrSell && events.IsGeneratedTradeGrouped(eventId)) {
    ShowMessage(kManualGroups, platform::kMbIconWarning);
    return kOptionEventDeclined;
  }

  // The two trades the event names besides its closing trade, and what
  // happens to each: the trade the user deletes goes; any other goes only
  // when the event recorded that the program generated it, stays when it
  // recorded that the user chose it, and is asked about when it does not
  // say.
  std::string underlying, lot;
  Made underlyingMade = kUnknown, lotMade = kUnknown;
  if (!noUnderlying && !NamedTrade(eventId, underlying, underlyingMade)) return -1;
  if (cover != -1 && !NamedTrade(std::to_string(cover), lot, lotMade)) return -1;
  if (child) underlying = tradeId;
  Fate underlyingFate = FateOf(underlying, underlyingMade, child);
  Fate lotFate = FateOf(lot, lotMade, coveringLot);

  // What the event's own trades refuse is told before any question: the
  // trades the answers may add only add to them.
  std::string why;
  if (!events.CanDeleteOptionEvent(eventId, cover, false, false, &why) && !why.empty()) {
    ShowMessage(why + "\nDeletion Cancelled.", platform::kMbIconWarning);
    return kOptionEventDeclined;
  }
  why.clear();
  const std::string lines = FateLines(underlying, child ? Fate::kNone : underlyingFate, lot,
                                      coveringLot ? Fate::kNone : lotFate);
  if (buyOrSell) {
    if (ShowMessage(platform::LoadStringById(kStrDeleteChild) + lines,
                    platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes)
      return kOptionEventDeclined;
  } else if (cover != -1) {
    if (ShowMessage(platform::LoadStringById(kStrRemoveCoverEvent) + lines,
                    platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) != platform::kIdYes)
      return kOptionEventDeclined;
  } else if (noUnderlying) {
    if (ShowMessage(kAreYouSure, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
        platform::kIdYes)
      return kOptionEventDeclined;
  } else if (ShowMessage(kDeleteEvent + lines, platform::kMbYesNo | platform::kMbIconQuestion |
                                                   platform::kMbDefButton2) != platform::kIdYes) {
    return kOptionEventDeclined;
  }
  if (underlyingFate == Fate::kAsk && !AskAbout(underlying, false, underlyingFate)) return kOptionEventDeclined;
  if (lotFate == Fate::kAsk && !AskAbout(lot, true, lotFate)) return kOptionEventDeclined;

  const bool withChildren = underlyingFate == Fate::kGoes;
  const bool covered = lotFate == Fate::kGoes;
  if (!events.CanDeleteOptionEvent(eventId, cover, withChildren, covered, &why)) {
    ShowMessage(why.empty() ? std::string(kRefused) : why + "\nDeletion Cancelled.", platform::kMbIconWarning);
    return kOptionEventDeclined;
  }
  // A kept underlying trade loses the premium the event carried into it; a
  // deleted one needs no change.
  const bool removePremium = !noUnderlying && !withChildren;
  // The caller refreshes its screens; a failed deletion was rolled back whole.
  return DeleteWithPremium(events, eventId, cover, withChildren, covered, removePremium, optionAction) ? 0 : -1;
}

void OptionUndoTrades::Append(const OptionUndoTrades& other) {
  kept.insert(kept.end(), other.kept.begin(), other.kept.end());
  chosen.insert(other.chosen.begin(), other.chosen.end());
  for (const std::string& id : other.removed) {
    removed.push_back(id);
    const auto text = other.removedText.find(id);
    if (text != other.removedText.end() && removedText.size() < kMostDescribed) removedText.insert(*text);
  }
}

std::string OptionUndoTradeLine(const std::string& tradeId) {
  HTransDAO store;
  TransRecord trade;
  if (!store.GetTransaction(tradeId, trade, true) || Trim(trade.Get(TransColumnId)).empty()) return "";
  return trade.Get(TransColumnAction) + " " + FormatNumber(StrToDouble(trade.Get(TransColumnQty)), false, 6, true) +
         " " + trade.Get(TransColumnSymName) + " on " +
         DateToText(static_cast<PackedTime>(StrToInt64(trade.Get(TransColumnDtTrade)))) + " (Trans. ID " +
         Trim(trade.Get(TransColumnId)) + ")";
}

bool UndoOptionEvent(const std::string& eventId, int action, std::string symbol, bool removeAdjustment,
                     bool useTransaction, OptionUndoTrades* trades) {
  if (Trim(eventId).empty()) return true;
  EventTable events;
  if (IsIndexOptionSymbol(symbol)) return events.DeleteIndexOptionEvent(eventId, false);
  DBQueryResult coverRows;
  int cover = -1;
  if (events.FindCoverEvent(eventId, coverRows) && coverRows.size() > 0 && !coverRows[0].empty())
    cover = StrToInt(coverRows[0][0]);
  // What the program generated for the event goes with it, as when the
  // option's closing trade is deleted; what the user chose, or what the
  // event does not say of, stays. An automatic exercise or assignment names
  // the option trade itself and carried no premium; an expiry has no
  // underlying trade.
  const bool hasUnderlying = !IsAutomaticOptionEvent(action) && !IsOptionExpiry(action);
  std::string underlying, lot;
  Made underlyingMade = kUnknown, lotMade = kUnknown;
  if (hasUnderlying && !NamedTrade(eventId, underlying, underlyingMade)) return false;
  if (cover != -1 && !NamedTrade(std::to_string(cover), lot, lotMade)) return false;
  const bool withChildren = hasUnderlying && !underlying.empty() && underlyingMade == kGenerated;
  const bool covered = !lot.empty() && lotMade == kGenerated;
  if (!events.CanDeleteOptionEvent(eventId, cover, withChildren, covered)) return false;
  OptionUndoTrades done;
  if (withChildren) done.removed.push_back(underlying);
  if (covered) done.removed.push_back(lot);
  for (const std::string& id : done.removed)
    if (done.removedText.size() < OptionUndoTrades::kMostDescribed) done.removedText[id] = OptionUndoTradeLine(id);
  if (hasUnderlying && !withChildren && !underlying.empty()) {
    done.kept.push_back(underlying);
    if (underlyingMade == kChosen) done.chosen.insert(underlying);
  }
  const bool removePremium = removeAdjustment && hasUnderlying && !withChildren;
  const bool ok = useTransaction
                      ? DeleteWithPremium(events, eventId, cover, withChildren, covered, removePremium, action)
                      : WriteDeletion(events, eventId, cover, withChildren, covered, removePremium, action);
  if (ok && trades) trades->Append(done);
  return ok;
}

bool UndoOptionEvents(const std::string& accountSelector, int eventType, const HDateTime& from,
                      const HDateTime& to, OptionUndoTrades* trades) {
  std::string selector;
  if (!SqlWholeNumber(accountSelector, selector)) return false;
  if (selector != "-1" && selector != "-2" && selector != "-3") {
    // One account: it must be one of the current client's.
    HSession* session = HSession::Instance();
    std::string client;
    if (!session || !SqlWholeNumber(session->GetClientId(), client)) return false;
    DBQueryResult owner;
    Database* db = Database::Instance();
    if (!db || !db->Select("select acct_id from accts_table where acct_id = " + selector + " and client_id = " +
                               client,
                           owner, false, false, false) ||
        owner.size() == 0)
      return false;
  }
  EventTable events;
  DBQueryResult rows;
  if (!events.SelectEventsOfType(rows, selector, eventType, from, to)) return false;
  // The events are undone in batches, each in one transaction that lands
  // whole or not at all, with a few set-wide statements per batch: a commit
  // or a dozen statements per event would cost far more than the undo
  // itself. A batch that cannot land whole (an event of it refused, a
  // statement that failed) leaves the store and memory as they were and is
  // then undone one event at a time, each in its own transaction: a refused
  // event stays as it is and the others of the batch are still undone.
  constexpr int kBatch = 2000;
  Database* db = Database::Instance();
  bool all = true;
  for (int first = 0; first < rows.size(); first += kBatch) {
    const int end = std::min(rows.size(), first + kBatch);
    EventWriteUnit unit(db);
    if (unit.Begin()) {
      OptionEventBatchUndo batch;
      if (batch.Write(rows, first, end) && unit.Commit()) {
        batch.Apply();
        if (trades) trades->Append(batch.Trades());
        continue;
      }
      unit.Rollback();
    }
    for (int i = first; i < end; ++i) {
      const HRow& row = rows[i];
      if (row.size() < 4 || Trim(row[0]).empty()) continue;
      if (!UndoOptionEvent(row[0], StrToInt(row[2]), row[3], true, true, trades)) all = false;
    }
  }
  return all;
}
