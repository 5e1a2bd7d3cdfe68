#include "model/transactions/TransEditRestriction.h"

#include <cmath>
#include <map>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/events/HM2MEventDAO.h"
#include "model/tax/FixedGroupTypeSource.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransRecord.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"
#include "screens/PageRegistry.h"

namespace {
// The refusal of a transaction whose groups could not be read.
constexpr unsigned kGroupsUnreadMessage = 61399;
}  // namespace

void RegisterTransEditTexts() {
  if (!platform::LoadStringById(61330).empty()) return;
  platform::RegisterStrings({
      {61330,
       "You can not modify or delete a transaction that is involved in a locked group.\nUse the Groups Screen, "
       "View = Change Groups, select the locked transaction(s)\nfrom the Groups section (it has a lock symbol on "
       "its icon) then select Unlock."},
      {61264,
       "You can not modify or delete a locked transaction.  This transaction is\nlocked by QM because of a Manual "
       "Group.  Use the Groups Screen, View =\nChange Groups, select the affected manually grouped "
       "transaction(s),\nindicated by an M icon, then select Ungroup to remove the restriction."},
      {61312, "To modify a Journal Out transaction use Edit/Add, Modify Journal Out Event."},
      {61346, "To delete a Journal Out grouped transaction use Edit/Add, Modify Journal Out Event."},
      {61217,
       "To avoid creating an error, you can not modify or delete a transaction associated with a Mark to Market "
       "event. First use Edit/Mark to Market to change the Mark to Market event that is creating this "
       "restriction"},
      {61327,
       "You can not modify a transaction that is QM managed.\nThis transaction is managed by an exercise/assign "
       "event.\nUse \"Edit/Exercise, Assign, Expire Option\" to change this."},
      {61232,
       "You can not modify/delete a covered transaction.\nUse \"Exercise/Assign/Expire Options Dialog\" to "
       "change this."},
      {61233, "Cannot modify or delete this Transaction.\nPlease use the Corporate Action dialog for this purpose."},
      {kGroupsUnreadMessage,
       "The groups could not be read from the database, so it cannot be told whether this transaction is in a "
       "locked group.\nThe transaction was not changed or deleted. Please try again later."},
  });
}

namespace {

// The fixed pair's type from the manual lots screen, or from the group
// manager's fixed grouping while no such screen is registered.
bool FixedGroupType(const std::string& transId, int& type) {
  if (FindPageHandler(kManualLotsPageId)) return HGroupDAO::GetFixedGroupType(transId, type);
  HFixedGroupTypeSource groupings;
  return groupings.GetFixedGroupType(transId, type);
}

bool IsEventResult(int action) {
  return (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) ||
         (action >= TransActionAutoExerciseCall && action <= TransActionAutoAssignPut);
}

}  // namespace

int TransEditRestrictionCode(const TransEditFacts& facts) {
  if (facts.locked) return 1;
  if (facts.markToMarket) return 5;
  switch (facts.fixedGroupType) {
    case GroupTypeManual:
      return 2;
    case GroupTypeQMManagedOption:
    case GroupTypeQMManagedCover:
      return 6;
    case GroupTypeQMManagedM2M:
      return 4;
    case GroupTypeQMManagedJournalOut:
      return 3;
    case GroupTypeQMManagedCA:
      return 8;
    case GroupTypeAuto:
    case GroupTypeOpenOnly:
      return 0;
    default:
      break;
  }
  if (facts.generatedByEvent) return 6;
  if (facts.coverEvent) return 7;
  return 0;
}

unsigned TransEditChangeMessage(int code) {
  static const std::map<int, unsigned> messages = {{1, 61330}, {2, 61264}, {3, 61312}, {4, 61217},
                                                   {5, 61217}, {6, 61327}, {7, 61232}, {8, 61233},
                                                   {kTransEditGroupsUnread, kGroupsUnreadMessage}};
  auto it = messages.find(code);
  return it == messages.end() ? 0 : it->second;
}

unsigned TransEditDeleteMessage(int code) { return code == 3 ? 61346 : TransEditChangeMessage(code); }

int GetTransEditRestriction(const std::string& transId) {
  std::string id;
  if (!SqlWholeNumber(transId, id)) return 0;
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  // A grouping that waits to be rebuilt whole may lack the trade's locked
  // pair: the store tells (kTransEditGroupsUnread when it cannot be read).
  if (!current || manager->IsRegroupAllPending()) {
    std::map<std::string, int> codes;
    TransEditGuard::StoredRestrictions({id}, codes);
    return codes[id];
  }
  TransEditFacts facts;
  facts.locked = current->GetLockedQuantity(id) != 0.0;
  if (facts.locked) return TransEditRestrictionCode(facts);
  HM2MEventDAO m2m;
  facts.markToMarket = m2m.HasEventsForTrades(id);
  if (facts.markToMarket) return TransEditRestrictionCode(facts);
  int type = -1;
  if (FixedGroupType(id, type)) facts.fixedGroupType = type;
  if (facts.fixedGroupType >= 0) return TransEditRestrictionCode(facts);
  EventTable events;
  facts.generatedByEvent = events.FindEventsByGeneratedTrade(id);
  facts.coverEvent = !facts.generatedByEvent && events.FindEventsByTrade(id);
  return TransEditRestrictionCode(facts);
}

bool CanDeleteTransaction(const std::string& transId, unsigned& msgId) {
  msgId = 0;
  msgId = TransEditDeleteMessage(GetTransEditRestriction(transId));
  if (msgId == 0) msgId = MadeLotMessage(transId);
  return msgId == 0;
}

bool CanModifyTransaction(const std::string& transId, unsigned& msgId, bool showMessage) {
  msgId = 0;
  msgId = TransEditChangeMessage(GetTransEditRestriction(transId));
  if (msgId == 0) return true;
  if (showMessage) {
    RegisterTransEditTexts();
    ShowMessageId(msgId, platform::kMbIconWarning);
  }
  return false;
}

int DeleteEventManagedTrade(std::string transId, std::string symbol, int action) {
  if (action != TransActionBuy && action != TransActionSale && !IsEventResult(action)) return 0;
  const int code = GetTransEditRestriction(transId);
  if (code != 6 && code != 7) return 0;
  const int result = DeleteOptionEventTrade(transId, action, symbol, 0);
  if (result == kOptionEventDeclined) return 3;
  if (result != 0) return 2;
  NotifyRecordChanged(symbol);
  return 1;
}

void InstallTransEditRestriction() { TransEditGuard::Install(&GetTransEditRestriction); }

namespace {

constexpr unsigned kCorpActionMessage = 61233;
// A read of the corporate actions' links that failed: what the trade is
// cannot be told, so nothing is let through, and the message says why.
constexpr unsigned kMadeLotUnreadMessage = 61398;

unsigned MadeLotUnread() {
  if (platform::LoadStringById(kMadeLotUnreadMessage).empty())
    platform::RegisterStrings(
        {{kMadeLotUnreadMessage,
          "The corporate actions could not be read from the database, so it cannot be told whether one of them "
          "made this transaction.\nThe transaction was not changed or deleted. Please try again later."}});
  return kMadeLotUnreadMessage;
}

// Whether a standing corporate action made the trade; false when the read
// fails.
bool ReadMadeByAction(const std::string& id, bool& made) {
  made = false;
  Database* db = Database::Instance();
  if (!db) return false;
  DBQueryResult rows;
  if (!db->Select("select 1 from ca_trans_table where open_trans_id = " + id + " limit 1", rows, false, false, false))
    return false;
  made = rows.size() > 0;
  return true;
}

}  // namespace

unsigned MadeLotMessage(const std::string& transId) {
  std::string id;
  if (!SqlWholeNumber(transId, id)) return 0;
  bool made = false;
  if (!ReadMadeByAction(id, made)) return MadeLotUnread();
  if (made) {
    RegisterTransEditTexts();
    return kCorpActionMessage;
  }
  return 0;
}

unsigned MadeLotChangeMessage(const TransRecord& after) {
  std::string id;
  if (!SqlWholeNumber(after.Get(TransColumnId), id)) return 0;
  bool made = false;
  TransRecord before;
  if (!ReadMadeByAction(id, made) || (made && !HTransDAO().GetTransaction(id, before))) return MadeLotUnread();
  if (!made) return 0;
  const auto number = [](const TransRecord& r, int slot) { return StrToDouble(r.Get(slot)); };
  const bool same =
      Trim(before.Get(TransColumnSymName)) == Trim(after.Get(TransColumnSymName)) &&
      StrToInt(before.Get(TransColumnAction)) == StrToInt(after.Get(TransColumnAction)) &&
      ParseDateTime(Trim(before.Get(TransColumnDtTrade))) == ParseDateTime(Trim(after.Get(TransColumnDtTrade))) &&
      std::fabs(number(before, TransColumnQty) - number(after, TransColumnQty)) < 5e-7 &&
      std::fabs(number(before, TransColumnUnitPrice) - number(after, TransColumnUnitPrice)) < 5e-7;
  if (same) return 0;
  RegisterTransEditTexts();
  return kCorpActionMessage;
}
