/*
 * Decides whether a stored transaction may be changed or deleted, and words the refusal.
 * GetTransEditRestriction gathers facts from the group manager, the event tables and
 * ca_trans_table, TransEditRestrictionCode turns them into one code, and the code maps to a
 * string-table id that CanDeleteTransaction and CanModifyTransaction hand back. While no usable
 * grouping exists the code comes from TransEditGuard's stored answer instead. The made-lot
 * functions ask ca_trans_table alone, apart from the codes. A text must be registered before its
 * id is loaded, so the functions that build a refusal call RegisterTransEditTexts first.
 */
#include "model/transactions/TransEditRestriction.h"

#include <cmath>
#include <map>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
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
// The refusal of a trade a corporate action holds.
constexpr unsigned kCorpActionMessage = 61233;

// Whether a standing corporate action made the trade; false when the read
// fails.
bool ReadMadeByAction(const std::string& id, bool& made) {
  // Cleared before anything can fail, so a caller that gets false back never sees a stale true.
  made = false;
  Database* db = Database::Instance();
  if (!db) return false;
  DBQueryResult rows;
  // The id goes into the statement unquoted, so callers must pass the text SqlWholeNumber gave
  // them, not the raw one. One row is enough to answer.
  if (!db->Select("select 1 from ca_trans_table where open_trans_id = " + id + " limit 1", rows, false, false, false))
    return false;
  // No row is an answer, not a failure: the read succeeded and no action opened this trade.
  made = rows.size() > 0;
  return true;
}
}  // namespace

void RegisterTransEditTexts() {
  // Text 61330 stands for the whole set: the texts are registered together, so when it is present
  // none of them is registered again.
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
  // Both tests are ranges over the enumeration's numbers, so an action inserted between the named
  // ends would count as an event result too.
  return (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) ||
         (action >= TransActionAutoExerciseCall && action <= TransActionAutoAssignPut);
}

}  // namespace

int TransEditRestrictionCode(const TransEditFacts& facts) {
  // The first fact that applies decides, whatever else is set: a locked trade that an action also
  // made gives 1, not 10.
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
    // These pairs end the test here, so the event facts are not looked at: an Auto pair with
    // generatedByEvent set still gives 0 unless an action made the trade.
    case GroupTypeAuto:
    case GroupTypeOpenOnly:
      return facts.madeByAction ? kTransEditMadeByAction : 0;
    // No fixed pair (-1) and types not named above go on to the event facts.
    default:
      break;
  }
  if (facts.generatedByEvent) return 6;
  if (facts.coverEvent) return 7;
  if (facts.madeByAction) return kTransEditMadeByAction;
  return 0;
}

unsigned TransEditChangeMessage(int code) {
  // Codes 4 and 5 share one text. A code without an entry gives 0, which the callers read as
  // permission, so a new code needs its entry here.
  static const std::map<int, unsigned> messages = {{1, 61330}, {2, 61264}, {3, 61312}, {4, 61217},
                                                   {5, 61217}, {6, 61327}, {7, 61232}, {8, 61233},
                                                   {kTransEditGroupsUnread, kGroupsUnreadMessage},
                                                   {kTransEditMadeByAction, kCorpActionMessage}};
  auto it = messages.find(code);
  return it == messages.end() ? 0 : it->second;
}

// Only the Journal Out pair has a deletion text of its own: code 3 gives 61312 for a change and
// 61346 for a deletion.
unsigned TransEditDeleteMessage(int code) { return code == 3 ? 61346 : TransEditChangeMessage(code); }

// Facts are gathered in the order TransEditRestrictionCode tests them, and the function returns as
// soon as one settles the code, which spares the later reads. Changing the order of the tests
// there means changing the order here.
int GetTransEditRestriction(const std::string& transId) {
  std::string id;
  if (!SqlWholeNumber(transId, id)) return 0;
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  // A grouping that waits to be rebuilt whole may lack the trade's locked
  // pair: the store tells (kTransEditGroupsUnread when it cannot be read).
  if (!current || manager->IsRegroupAllPending()) {
    // The guard fills the map by id; if it leaves no entry for this one, the subscript makes one
    // holding 0, which is not protected.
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
  // The type is taken over only on success; otherwise fixedGroupType stays -1 and the trade counts
  // as having no fixed pair.
  if (FixedGroupType(id, type)) facts.fixedGroupType = type;
  // Auto and Open Only do not return here, because a made lot in such a pair must still get code
  // 10 from the read below.
  if (facts.fixedGroupType >= 0 && facts.fixedGroupType != GroupTypeAuto && facts.fixedGroupType != GroupTypeOpenOnly)
    return TransEditRestrictionCode(facts);
  if (facts.fixedGroupType < 0) {
    EventTable events;
    facts.generatedByEvent = events.FindEventsByGeneratedTrade(id);
    // The cover event is looked up only when no event generated the trade, since code 6 goes
    // before code 7 anyway.
    facts.coverEvent = !facts.generatedByEvent && events.FindEventsByTrade(id);
    if (facts.generatedByEvent || facts.coverEvent) return TransEditRestrictionCode(facts);
  }
  // A lot an action made, whatever pair a sale matched it in; what cannot be
  // read may be such a lot.
  bool made = false;
  // A failed read must not come out as code 0, which would let the edit through.
  if (!ReadMadeByAction(id, made)) return kTransEditGroupsUnread;
  facts.madeByAction = made;
  return TransEditRestrictionCode(facts);
}

bool CanDeleteTransaction(const std::string& transId, unsigned& msgId) {
  msgId = 0;
  msgId = TransEditDeleteMessage(GetTransEditRestriction(transId));
  // Code 0 is not enough for a deletion: ca_trans_table is asked directly as well, so a made lot
  // is refused whichever source gave the code, and so is a trade for which that read fails.
  if (msgId == 0) msgId = MadeLotMessage(transId);
  return msgId == 0;
}

bool CanModifyTransaction(const std::string& transId, unsigned& msgId, bool showMessage) {
  msgId = 0;
  msgId = TransEditChangeMessage(GetTransEditRestriction(transId));
  if (msgId == 0) return true;
  // msgId is set with or without the box, so a caller that passes false can show the refusal
  // itself.
  if (showMessage) ShowTransEditRefusal(transId, msgId);
  return false;
}

int DeleteEventManagedTrade(std::string transId, std::string symbol, int action) {
  // The action is tested first because it needs no read; the restriction code is worked out only
  // for actions an option event can manage.
  if (action != TransActionBuy && action != TransActionSale && !IsEventResult(action)) return 0;
  const int code = GetTransEditRestriction(transId);
  if (code != 6 && code != 7) return 0;
  const int result = DeleteOptionEventTrade(transId, action, symbol, 0);
  // Declined is told apart from the other non-zero results so that the caller does not report a
  // failure the user already knows of.
  if (result == kOptionEventDeclined) return 3;
  if (result != 0) return 2;
  // Reached only after a successful deletion, so a declined or failed one announces no change.
  NotifyRecordChanged(symbol);
  return 1;
}

void InstallTransEditRestriction() { TransEditGuard::Install(&GetTransEditRestriction); }

namespace {

// The way out of a refusal of a trade a corporate action holds.
const char* const kDeleteTheAction =
    "To change or delete it, delete that action in Edit/Symbol(s) - Corporate Actions: the lots it made go with it, "
    "with what was done to them (their moves to other accounts, their notes, the sales matched against them).";
const char* const kMadeLotKeeps = "Its account, note and fees can be changed.";

// A read of the corporate actions' links that failed: what the trade is
// cannot be told, so nothing is let through, and the message says why.
constexpr unsigned kMadeLotUnreadMessage = 61398;

unsigned MadeLotUnread() {
  // This text is not part of the set RegisterTransEditTexts puts in, so it is registered here on
  // first use, before its id is handed out.
  if (platform::LoadStringById(kMadeLotUnreadMessage).empty())
    platform::RegisterStrings(
        {{kMadeLotUnreadMessage,
          "The corporate actions could not be read from the database, so it cannot be told whether one of them "
          "made this transaction.\nThe transaction was not changed or deleted. Please try again later."}});
  return kMadeLotUnreadMessage;
}

// The action that holds the trade, in words ("the Split of CS on
// 03/01/2020"), and how it holds it: 0 the trade is the lot it closed, 1 the
// trade it closed the lot with, 2 the lot it made. A trade that one action
// made and a later one closed is named with the later one, which goes first.
// False when there is none or it cannot be read.
bool HoldingAction(const std::string& id, std::string& action, int& role) {
  Database* db = Database::Instance();
  if (!db) return false;
  DBQueryResult rows;
  // The case tests the closed lot, then the closing trade, so what remains must be the made lot.
  // Ordering by role first makes closing win: a trade that is open_trans_id in one row and
  // orig_trans_id in another has roles 2 and 0, and the row with 0 is kept. Within a role the
  // latest date wins, then the highest event_id.
  const std::string sql =
      "select x.event_type, x.sym_name, x.sym_name_to, x.event_date, case when c.orig_trans_id = " + id +
      " then 0 when c.close_trans_id = " + id +
      " then 1 else 2 end as role from ca_trans_table c, corp_event_table x where x.event_id = c.event_id and "
      "(c.orig_trans_id = " + id + " or c.close_trans_id = " + id + " or c.open_trans_id = " + id +
      ") order by role, x.event_date desc, x.event_id desc limit 1";
  // A failed read and an empty result look the same to the caller. The size test covers the reads
  // up to row[4] below.
  if (!db->Select(sql, rows, false, false, false) || rows.size() == 0 || rows[0].size() < 5) return false;
  const HRow& row = rows[0];
  std::string kind;
  if (const HEnum* types = HEnum::GetEnum("CorpEventType")) kind = types->GetFriendlyString(StrToInt(row[0]));
  // Without the enumeration, or with a blank name in it, the sentence still reads: "the corporate
  // action of CS on ...".
  if (Trim(kind).empty()) kind = "corporate action";
  std::string symbols = Trim(row[1]);
  const std::string to = Trim(row[2]);
  // The target is named only when it differs: CS and XY give "CS into XY", CS and CS give just
  // "CS".
  if (!to.empty() && to != symbols) symbols += " into " + to;
  const std::string dateText = Trim(row[3]);
  // The date may arrive as SQL text or as a packed number; a dash marks the SQL text.
  const PackedTime date =
      dateText.find('-') != std::string::npos ? ParseSqlDateTime(dateText) : StrToInt64(dateText);
  action = "the " + kind + " of " + symbols + " on " + DateToText(date);
  role = StrToInt(row[4]);
  return true;
}

}  // namespace

std::string TransEditRefusalText(const std::string& transId, unsigned msgId) {
  RegisterTransEditTexts();
  std::string text = platform::LoadStringById(msgId);
  std::string id, action;
  int role = 0;
  // Only the corporate-action refusal is worth the lookup. When no holding action can be named the
  // plain text is returned, so the refusal never depends on this read.
  if (msgId != kCorpActionMessage || !SqlWholeNumber(transId, id) || !HoldingAction(id, action, role)) return text;
  // HoldingAction's words begin with "the", and here they open a sentence. The text cannot be
  // empty after it returned true.
  action[0] = 'T';
  static const char* const how[] = {" closed this lot.", " generated this trade to close a lot.", " made this lot."};
  // The phrases are indexed by role, so their order must match the case in HoldingAction's query.
  // A role outside 0 to 2 falls back to the first.
  text += "\n" + action + how[role < 0 || role > 2 ? 0 : role] + " " + kDeleteTheAction;
  if (role == 2) text += std::string(" ") + kMadeLotKeeps;
  return text;
}

std::string HoldingActionName(const std::string& transId) {
  std::string id, action;
  int role = 0;
  if (!SqlWholeNumber(transId, id) || !HoldingAction(id, action, role)) return std::string();
  return action;
}

int ShowTransEditRefusal(const std::string& transId, unsigned msgId) {
  return ShowMessage(TransEditRefusalText(transId, msgId), platform::kMbOk | platform::kMbIconWarning);
}

std::string MadeLotsLeftText(int count) {
  if (count <= 0) return {};
  RegisterTransEditTexts();
  // Both wordings stop at "lot" or "lots", so the shared ending that follows fits either number.
  const std::string what = count == 1 ? "1 transaction was left as it is: it is a lot"
                                      : std::to_string(count) + " transactions were left as they are: they are lots";
  return what + " that a corporate action made, which that action keeps (" +
         "delete the action in Edit/Symbol(s) - Corporate Actions to change or delete them).\n" +
         platform::LoadStringById(kCorpActionMessage);
}

bool IsMadeByAction(const std::string& transId, bool& made) {
  made = false;
  std::string id;
  if (!SqlWholeNumber(transId, id)) return true;
  return ReadMadeByAction(id, made);
}

unsigned MadeLotMessage(const std::string& transId) {
  std::string id;
  if (!SqlWholeNumber(transId, id)) return 0;
  bool made = false;
  if (!ReadMadeByAction(id, made)) return MadeLotUnread();
  if (made) {
    // Registered before the id is returned, so the caller can load the text at once.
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
  // The stored record is read only for a made lot. If either read fails the change is refused,
  // because the two versions cannot be compared.
  if (!ReadMadeByAction(id, made) || (made && !HTransDAO().GetTransaction(id, before))) return MadeLotUnread();
  if (!made) return 0;
  const auto number = [](const TransRecord& r, int slot) { return StrToDouble(r.Get(slot)); };
  // Only the fields the action owns are compared; a new account, note or fee leaves same true.
  // Actions, dates and numbers are compared as parsed values, so another spelling of one value is
  // no change. The tolerance is half a unit of the sixth decimal: 100 against 100.0000004 is the
  // same, 100 against 100.000001 is not.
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
