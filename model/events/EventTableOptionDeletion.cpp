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
constexpr unsigned kStrDeleteChildren = 61227;
constexpr unsigned kStrDeleteChild = 61228;

const char* const kAreYouSure = "Are you sure you want to delete the selected transaction(s)?";
const char* const kDeleteWithGenerated =
    "Delete the selected option event?\nThe Buy or Sell of the underlying that QM generated for it is deleted "
    "with it.";
const char* const kDeleteKeepingChosen =
    "Delete the selected option event?\nThe Buy or Sell of the underlying that you chose for it stays, without "
    "the option's premium.";
const char* const kManualGroups = "This Transaction effects the manual groups and cannot be deleted.";
const char* const kRefused =
    "A Transaction involved in this deletion process is Either Locked or is a part of a Manual Group, Mark to "
    "Market or Journal out Event.\nDeletion Cancelled.";

void RegisterTexts() {
  if (!platform::LoadStringById(kStrDeleteChild).empty()) return;
  platform::RegisterStrings(
      {{kStrRemoveCoverEvent,
        "The exercise/assign event is related with a cover event. Removing this event will remove the associated "
        "cover event; the covering lot stays as entered. Do you want to remove this exercise/assign event?"},
       {kStrDeleteChildren,
        "Delete all children associated with the Parent Option?\n\nChoose Yes if QM generated the Buy or Sell of "
        "the underlying stock (Child).\nQM will delete that Buy or Sell.\n\nChoose No if you selected an existing "
        "Buy or Sell during the Exercise or Assign Event.\nQM will remove any basis adjustment and retain that Buy "
        "or Sell.\n\nNote: A child is a Buy or Sell associated with an Exercise or Assign event.\nDeleting a Child "
        "will delete any other events associated with it."},
       {kStrDeleteChild,
        "Selected Transaction is a child of an Option Exercise/Assign Event\nDeleting a Child will delete any "
        "other events associated with it.\n\n\nDo you wish to delete the selected Transaction?"}});
}

// Whether the program generated the event's underlying trade (1), the user
// chose it (0), or the event does not say (-1: recorded before it was kept).
int UnderlyingMadeByProgram(const std::string& eventId) {
  std::string id;
  Database* db = Database::Instance();
  DBQueryResult rows;
  if (!db || !SqlWholeNumber(eventId, id) ||
      !db->Select("select gen_made from event_table where event_id = " + id + " and gen_trans_id is not null", rows,
                  false, false, false) ||
      rows.size() == 0 || rows[0].empty() || Trim(rows[0][0]).empty())
    return -1;
  return StrToInt(rows[0][0]) == 1 ? 1 : 0;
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
  HTransDAO store;
  TransRecord trade;
  if (!store.GetTransaction(generated, trade) || trade.Get(TransColumnId).empty()) return false;
  TakePremiumOut(trade, premium);
  return store.ModifyTransaction(trade);
}

// The premium step and the deletion as one unit of the database. The other
// events the deletion takes along (their covering lot or generated trade
// goes) leave their own underlying trade without their premium.
bool DeleteWithPremium(EventTable& events, const std::string& eventId, int coverEventId, bool withChildren,
                       bool covered, bool removePremium, int optionAction) {
  EventWriteUnit unit(Database::Instance());
  if (!unit.Begin()) return false;
  DBQueryResult along;
  bool ok = events.EventsRemovedAlong(eventId, coverEventId, withChildren, covered, along);
  for (const HRow& row : along) {
    if (!ok || row.size() < 2) break;
    const int action = StrToInt(row[1]);
    if (!IsAutomaticOptionEvent(action)) ok = RemovePremium(events, Trim(row[0]), action);
  }
  if (!ok || (removePremium && !RemovePremium(events, eventId, optionAction))) {
    unit.Rollback();
    return false;
  }
  if (!events.DeleteOptionEvent(eventId, coverEventId, withChildren, covered, true)) {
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
  // The trade is the covering lot of a cover event: the user deletes that lot
  // itself, so it goes with the event. Any other deletion keeps the covering
  // lot, which the user chose or entered.
  const bool coveringLot = buyOrSell && events.FindEventsByTrade(tradeId);
  const bool child = buyOrSell && !coveringLot;
  bool withChildren = child;
  int cover = -1;

  DBQueryResult coverRows;
  if (events.FindCoverEvent(eventId, coverRows) && coverRows.size() > 0 && !coverRows[0].empty()) {
    if (!buyOrSell) {
      if (ShowMessageId(kStrRemoveCoverEvent, platform::kMbYesNo) != platform::kIdYes) return kOptionEventDeclined;
    } else if (ShowMessageId(kStrDeleteChild, platform::kMbYesNo | platform::kMbIconQuestion) == platform::kIdNo) {
      return kOptionEventDeclined;
    }
    cover = StrToInt(coverRows[0][0]);
  }

  if (buyOrSell && events.IsGeneratedTradeGrouped(eventId)) {
    ShowMessage(kManualGroups, platform::kMbIconWarning);
    return kOptionEventDeclined;
  }

  if (child) {
    if (cover == -1 &&
        ShowMessageId(kStrDeleteChild, platform::kMbYesNo | platform::kMbIconQuestion) == platform::kIdNo)
      return kOptionEventDeclined;
  } else if (IsOptionExpiry(action) || automatic) {
    // An expiry, or an automatic exercise or assignment: nothing was carried
    // into an underlying trade and no child goes.
    if (cover == -1 &&
        ShowMessage(kAreYouSure, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
            platform::kIdYes)
      return kOptionEventDeclined;
    withChildren = false;
  } else {
    // What the program recorded decides whether the underlying Buy or Sell
    // goes: only one it generated. The question is asked only of events
    // recorded before that was kept.
    const int made = buyOrSell ? -1 : UnderlyingMadeByProgram(eventId);
    if (made >= 0) {
      if (cover == -1 &&
          ShowMessage(made == 1 ? kDeleteWithGenerated : kDeleteKeepingChosen,
                      platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) != platform::kIdYes)
        return kOptionEventDeclined;
      withChildren = made == 1;
    } else {
      const int answer = ShowMessageId(kStrDeleteChildren, platform::kMbYesNo | platform::kMbIconQuestion);
      if (answer == platform::kIdYes) {
        withChildren = true;
      } else {
        if (buyOrSell) return kOptionEventDeclined;
        withChildren = false;
      }
    }
  }
  const bool covered = coveringLot && cover != -1;

  if (!events.CanDeleteOptionEvent(eventId, cover, withChildren, covered)) {
    ShowMessage(kRefused, platform::kMbIconWarning);
    return kOptionEventDeclined;
  }
  // A kept underlying trade loses the premium the event carried into it; a
  // deleted one needs no change.
  const bool removePremium = !IsOptionExpiry(action) && !automatic && !withChildren;
  // The caller refreshes its screens; a failed deletion was rolled back whole.
  return DeleteWithPremium(events, eventId, cover, withChildren, covered, removePremium, optionAction) ? 0 : -1;
}

bool UndoOptionEvent(const std::string& eventId, int action, std::string symbol, bool removeAdjustment,
                     bool useTransaction, std::string* keptTrade) {
  if (keptTrade) keptTrade->clear();
  if (Trim(eventId).empty()) return true;
  EventTable events;
  if (IsIndexOptionSymbol(symbol)) return events.DeleteIndexOptionEvent(eventId, false);
  DBQueryResult coverRows;
  int cover = -1;
  if (events.FindCoverEvent(eventId, coverRows) && coverRows.size() > 0 && !coverRows[0].empty())
    cover = StrToInt(coverRows[0][0]);
  if (!events.CanDeleteOptionEvent(eventId, cover, false, false)) return false;
  // The underlying trade the event was carried into stays. An automatic
  // exercise or assignment names the option trade itself and carried no
  // premium; an expiry has no underlying trade.
  const bool underlying = !IsAutomaticOptionEvent(action) && !IsOptionExpiry(action);
  std::string kept;
  if (underlying) {
    DBQueryResult rows;
    if (events.GetEventAdjustment(eventId, rows) && rows.size() > 0 && !rows[0].empty()) kept = Trim(rows[0][0]);
  }
  const bool removePremium = removeAdjustment && underlying;
  bool done;
  if (!useTransaction) {
    done = (!removePremium || RemovePremium(events, eventId, action)) &&
           events.DeleteOptionEvent(eventId, cover, false, false, false);
  } else {
    done = DeleteWithPremium(events, eventId, cover, false, false, removePremium, action);
  }
  if (done && keptTrade) *keptTrade = kept;
  return done;
}

bool UndoOptionEvents(const std::string& accountSelector, int eventType, const HDateTime& from,
                      const HDateTime& to, std::vector<std::string>* keptTrades) {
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
        if (keptTrades) keptTrades->insert(keptTrades->end(), batch.KeptTrades().begin(), batch.KeptTrades().end());
        continue;
      }
      unit.Rollback();
    }
    for (int i = first; i < end; ++i) {
      const HRow& row = rows[i];
      if (row.size() < 4 || Trim(row[0]).empty()) continue;
      std::string kept;
      if (!UndoOptionEvent(row[0], StrToInt(row[2]), row[3], true, true, &kept)) {
        all = false;
        continue;
      }
      if (keptTrades && !kept.empty()) keptTrades->push_back(kept);
    }
  }
  return all;
}
