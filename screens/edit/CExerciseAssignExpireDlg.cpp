/*
 * Lists open option lots with the events recorded on them, and lets the user add or delete an
 * exercise, assignment or expiry. Selecting a row in either list loads the shared state (limit
 * date, opening date, allowed event type, quantities), and the action rules then settle which
 * action and date are shown. Adding checks quantity, then dates. An expiry or an index option is
 * stored here through the event processor, while other exercises and assignments go on to the
 * second dialog. After an attempt to store or delete, everything is cleared, regrouped and
 * reloaded, so values needed afterwards are copied first.
 */
#include "screens/edit/CExerciseAssignExpireDlg.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"

namespace {

using Dlg = CExerciseAssignExpireDlg;

constexpr unsigned kWarning = platform::kMbOk | platform::kMbIconWarning;
const std::string kEmpty;

// A column beyond the end of a short row reads as empty text. The result is a reference into the
// row, so it must not be kept once the result set is reloaded.
const std::string& Cell(const HRow& row, size_t column) { return column < row.size() ? row[column] : kEmpty; }
double Number(const HRow& row, size_t column) { return StrToDouble(Cell(row, column)); }
PackedTime Packed(const HRow& row, size_t column) { return HDateTime(Trim(Cell(row, column))).GetValue(); }
std::string Id(const HRow& row, size_t column) { return Trim(Cell(row, column)); }

// Yields -1 when the enumeration is not registered, which EventTypeOfAction turns into "no allowed
// type".
int ActionValue(const std::string& text) {
  HEnum* actions = HEnum::GetEnum("TransAction");
  return actions ? actions->GetByFriendlyString(text) : -1;
}

std::string EventTypeText(int type) {
  HEnum* types = HEnum::GetEnum("EventType");
  std::string text = types ? types->GetFriendlyString(type) : std::string();
  // The fallback words keep the action list readable when the enumeration gives no text; a type
  // that is neither exercise nor assign reads as "Expire".
  if (text.empty()) text = type == EventTypeExercise ? "Exercise" : type == EventTypeAssign ? "Assign" : "Expire";
  return text;
}

// The event rows come from a union of selects, whose fields the database
// layer cannot trace to their stored columns: dates, amounts and enumerations
// may arrive as stored (UTC "YYYY-MM-DD HH:MM:SS", scaled whole numbers,
// numbers) or converted; both read alike here.
bool IsWhole(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  // One leading minus is skipped, so "-1500000" counts as whole while "1.5" does not; a lone "-"
  // passes the loop and is turned down by the last test.
  for (size_t i = (t[0] == '-' ? 1 : 0); i < t.size(); ++i)
    if (t[i] < '0' || t[i] > '9') return false;
  return t != "-";
}
PackedTime EventDate(const HRow& row, size_t column) {
  const std::string text = Trim(Cell(row, column));
  // Text with neither a dash nor a colon is taken as a packed number, which needs no time zone
  // shift; anything else is parsed as SQL text in UTC.
  if (text.find('-') == std::string::npos && text.find(':') == std::string::npos) return HDateTime(text).GetValue();
  HDateTime date(ParseSqlDateTime(text));
  // A date with a zero year, month or day is no real moment, so it is left as parsed and not
  // shifted to local time.
  if (date.GetYear() != 0 && date.GetMonth() != 0 && date.GetDay() != 0) date.UtcToLocal();
  return date.GetValue();
}
double EventAmount(const HRow& row, size_t column) {
  const std::string& text = Cell(row, column);
  // The absence of a decimal point is what marks a stored, scaled amount: "1500000" reads as 1.5,
  // and "1.5" reads as 1.5 too.
  return IsWhole(text) ? StrToDouble(text) / 1000000.0 : StrToDouble(text);
}
int EventEnum(const HRow& row, size_t column, const char* name) {
  const std::string& text = Cell(row, column);
  if (IsWhole(text)) return StrToInt(text);
  HEnum* values = HEnum::GetEnum(name);
  return values ? values->GetByFriendlyString(text) : -1;
}
std::string ActionText(int action) {
  HEnum* actions = HEnum::GetEnum("TransAction");
  return actions ? actions->GetFriendlyString(action) : std::to_string(action);
}

// The same day at the time of day.
PackedTime AtTime(PackedTime value, int hour, int minute, int second) {
  const HDateTime d(value);
  return HDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), hour, minute, second).GetValue();
}

std::string Shares(double shares) { return FormatNumber(shares, false, 6, true); }
// A fetched price or amount as the lists show it.
std::string Price(const std::string& text) { return FormatNumber(StrToDouble(text), false, 6, true); }
std::string Money(const std::string& text) { return FormatAmount(StrToDouble(text), 2, false); }

bool IsIndexType(int type) { return type == SecurityTypeCallIndexOption || type == SecurityTypePutIndexOption; }

}  // namespace

const char* const Dlg::kCaption = "Exercise/Assign/Expire Options - Part 1";
const char* const Dlg::kQueryFailedMessage = "Failed to retrieve data from database!";
const char* const Dlg::kAssignInvalidMessage = "\"Assign\" is not a valid action for the selected transaction";
const char* const Dlg::kExerciseInvalidMessage = "\"Exercise\" is not a valid action for the selected transaction";
const char* const Dlg::kBeforeOpeningMessage = "Event date cannot be less than transaction's opening date";
const char* const Dlg::kAfterExpiryMessage = "Event date cannot be greater than option's expiry date";
const char* const Dlg::kQuantityZeroMessage = "The quantity should be greater than 0.";
const char* const Dlg::kQuantityTooLargeMessage =
    "Quantity entered is greater than the quantity of selected transaction.";
const char* const Dlg::kNotAfterTradeMessage =
    "An Exercise/Assign/Expire event can only be defined after the traded date of the option transaction.\nPlease "
    "use a different date.";
const char* const Dlg::kExerciseLateFormat =
    "An Exercise event can only be defined before the expiration date (%s) of the option.\nPlease use a different "
    "date.";
const char* const Dlg::kAssignLateFormat =
    "An Assign event can only be defined maximum up to the seven days after expiration date (%s) of the "
    "option.\nPlease use a different date.";
const char* const Dlg::kOneYearMessage =
    "The Expiration date of this option is more than 1 year from the Transaction date.  \nTo suppress this warning "
    "change the Expiration Date or set the Leap checkbox in the Add/Modify Symbol dialog.";
const char* const Dlg::kDeleteFailedMessage = "The selected event could not be deleted; nothing was changed.";
const char* const Dlg::kUnderlyingFormat =
    "Cannot exercise/assign an option transaction with an underlying security of '%s'.  This underlying security "
    "symbol is a default used by QM to simplify the import of options.  Use Add/Modify Security Symbol and Choose "
    "the correct underlying security associated with this option.\nClick OK to modify the underlying.";
const char* const Dlg::kUnderlyingMissingFormat =
    "Cannot exercise/assign an option transaction with an underlying security of '%s'.  This symbol is not in the "
    "security table.  Use Add/Modify Security Symbol and Choose the correct underlying security associated with this "
    "option.\nClick OK to modify the underlying.";
const char* const Dlg::kUnderlyingEmptyMessage =
    "Cannot exercise/assign an option transaction that names no underlying security.  Use Add/Modify Security "
    "Symbol and Choose the correct underlying security associated with this option.\nClick OK to modify the "
    "underlying.";
const char* const Dlg::kAfterTodayFormat =
    "An %s event cannot be dated after today (%s): the stock trade it records would lie in the future.\nPlease use "
    "a different date.";
const char* const Dlg::kExpireOnLimitFormat =
    "%s is recorded on the option's expiration date (%s), not on %s as shown.\nRecord it on %s?";

CExerciseAssignExpireDlg::CExerciseAssignExpireDlg() {
  HSymbolCache::Instance(false);
  // With no row selected there is no expiry to go by, so the current time stands in as the limit,
  // as it does again after OnClear.
  m_LimitDate = GetNowValue();
  m_PickerDate = m_LimitDate;
}

CExerciseAssignExpireDlg::~CExerciseAssignExpireDlg() = default;

// ---------------------------------------------------------------- rules

int CExerciseAssignExpireDlg::EventTypeOfAction(int action) {
  // Bought options and journalled-in ones can be exercised, options sold to open can be assigned.
  // For any other action the result is -1, which makes OnOptionSelected choose Expire and gives
  // ApplyActionRules nothing to refuse.
  switch (action) {
    case TransActionBuyCall:
    case TransActionBuyPut:
    case TransActionJournalIn:
      return EventTypeExercise;
    case TransActionSaleCallToOpen:
    case TransActionSalePutToOpen:
      return EventTypeAssign;
    default:
      return -1;
  }
}

bool CExerciseAssignExpireDlg::IsWithinOneYear(PackedTime later, PackedTime earlier) {
  const COleDateTime a = HDateTimeToOleDate(later);
  const COleDateTime b = HDateTimeToOleDate(earlier);
  // Rounded to the nearest second, then whole days.
  const double seconds = std::round((a.m_dt - b.m_dt) * 86400.0);
  // The cast drops the part day, so 364 days and 23 hours count as 364.
  const long long days = static_cast<long long>(seconds / 86400.0);
  // The limit is 364 whole days, or 365 when both years divide by four. From 15 January 2023 to 15
  // January 2024 at the same time is 365 days, which is over the limit; from 1 January to 31
  // December 2024 is also 365 days, but within it.
  const bool leapYears = HDateTime(later).GetYear() % 4 == 0 && HDateTime(earlier).GetYear() % 4 == 0;
  return days <= (leapYears ? 365 : 364);
}

// ---------------------------------------------------------------- entries

void CExerciseAssignExpireDlg::SetOpenedOn(const std::string& id, bool eventRow) {
  // Only notes the request. The lists look the id up while they load, and OnWindowShown makes the
  // selection, so this has to run before DoModal.
  m_OpenedOnId = true;
  m_ShowId = Trim(id);
  m_SelectEventRow = eventRow;
}

void CExerciseAssignExpireDlg::PrepareSelectTransaction(const std::string& tradeId) { SetOpenedOn(tradeId, false); }

void CExerciseAssignExpireDlg::PrepareSelectEvent(const std::string& tradeId) { SetOpenedOn(tradeId, true); }

void CExerciseAssignExpireDlg::PrepareForReminder(const std::string& symbol, double quantity, PackedTime date,
                                                  int reminderAction) {
  // The symbol narrows the lots that LoadOptionList asks for, while the quantity and date are put
  // in place at the end of OnInitDialog. In reminder mode the quantity also survives row selection
  // and clearing.
  m_Reminder = true;
  m_SymbolFilter = symbol;
  m_ReminderQuantity = quantity;
  m_ReminderDate = date;
  // Any of the expiry presets would select Expire, but this particular value is also compared for
  // by OnOptionSelected and OnClear, which then leave the chosen action alone.
  if (reminderAction == TransActionPutExpireRemind || reminderAction == TransActionCallExpireRemind ||
      reminderAction == TransActionJournalOutRemind)
    presetAction = TransActionExpireBuyCall;
}

// The lists are loaded before the page runs. The inner block ends the hold before DataChanged is
// called, and DataChanged runs whatever the answer was.
int CExerciseAssignExpireDlg::DoModal() {
  ResetEnd();
  int answer = kAnswerCancel;
  {
    // What the events stored here ask to follow (the corporate-action
    // engine's notices among it) waits until the dialog has closed; the
    // dialog's own refresh keeps its lists and the screens up to date.
    ChangeFollowUpHold hold;
    OnInitDialog();
    answer = RunPage();
  }
  DataChanged();
  return answer;
}

int CExerciseAssignExpireDlg::DoModalSelectTransaction(const std::string& tradeId) {
  PrepareSelectTransaction(tradeId);
  return DoModal();
}

int CExerciseAssignExpireDlg::DoModalSelectEvent(const std::string& tradeId) {
  PrepareSelectEvent(tradeId);
  return DoModal();
}

int CExerciseAssignExpireDlg::DoModalForReminder(const std::string& symbol, const double& quantity,
                                                 const PackedTime& date, int reminderAction) {
  PrepareForReminder(symbol, quantity, date, reminderAction);
  return DoModal();
}

// ---------------------------------------------------------------- the page

const std::map<int, std::string>& CExerciseAssignExpireDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kOptionList, "This list shows Option Transactions.\nSelect a transaction to view/apply event(s)."},
      {kEventList,
       "This list shows Events for transaction selected in above list.\nSelect an event or associated transactions "
       "to view details or delete event."},
      {kDatePicker, "Select a date to apply Event."},
      {kActionCombo, "Select an event type you want to apply."},
      {kQuantityEdit, "Enter number of contracts to apply event."},
      {kTransIdEdit, "Shows transaction id for selected option transaction."},
      {kSharesEdit, "Shows total number of shares for specified contracts."},
      {kAddButton, "Click to apply selected event."},
      {kDeleteButton, "Click to delete selected event."},
      {kClearButton, "Click to clear the selection."},
      {kCloseButton, "Click to close the dialog."},
  };
  return tips;
}

void CExerciseAssignExpireDlg::OnInitDialog() {
  m_ActionItems.clear();
  // The order matters: the index into this list is handed to the second dialog as its action
  // position, where 0 means Exercise and 1 means Assign.
  for (int type : {EventTypeExercise, EventTypeAssign, EventTypeExpire})
    m_ActionItems.emplace_back(type, EventTypeText(type));
  for (int id : {kAddButton, kModifyButton, kDeleteButton}) m_Enabled[id] = false;
  // The lots must load before the events. When the dialog was opened on an id, this call sets
  // m_OptionId if a lot matches, and LoadEventList falls back to searching the events only if it
  // is still empty.
  LoadOptionList();
  LoadEventList();
  SetPickerRange();
  m_ActionIndex = 0;
  // A value of -1 means that no action was preset, and the first entry, Exercise, stays selected.
  if (presetAction != -1) {
    if (presetAction == TransActionExerciseCall || presetAction == TransActionExercisePut)
      SelectAction(EventTypeExercise);
    else if (presetAction == TransActionAssignCall || presetAction == TransActionAssignPut)
      SelectAction(EventTypeAssign);
    else if (presetAction >= TransActionExpireBuyCall && presetAction <= TransActionExpireSalePutOpen)
      SelectAction(EventTypeExpire);
    ApplyActionRules();
  }
  // Comes after ApplyActionRules because that call offers its own date and would overwrite the
  // reminder's.
  if (m_ReminderQuantity > 0 && m_ReminderDate != 0) {
    m_PickerDate = m_ReminderDate;
    m_QuantityText = Shares(m_ReminderQuantity);
    m_Quantity = static_cast<int>(m_ReminderQuantity);
  }
}

void CExerciseAssignExpireDlg::OnWindowShown() {
  // Without an id to open on, nothing is preselected.
  if (!m_OpenedOnId) return;
  const int optionRow = m_OptionRowToSelect;
  // The option goes first because selecting it reloads the events and may set m_EventRowToSelect
  // anew. Selecting the event afterwards then clears the option's list row, so the event is what
  // ends up selected.
  if (optionRow >= 0 && optionRow < static_cast<int>(m_OptionRows.size())) OnOptionSelected(optionRow);
  if ((optionRow < 0 || m_SelectEventRow) && m_EventRowToSelect >= 0 &&
      m_EventRowToSelect < static_cast<int>(m_EventRows.size())) {
    OnEventSelected(m_EventRowToSelect);
    m_Focus = kEventList;
  }
}

// ---------------------------------------------------------------- lists

bool CExerciseAssignExpireDlg::LoadOptionList() {
  // Fills three parallel structures: m_Options holds the fetched rows, m_OptionRows the text
  // shown, and m_OptionIndex leads from a shown row back to its fetched row.
  m_OptionRows.clear();
  m_OptionIndex.clear();
  m_Options.clear();
  EventTable events;
  DBQueryResult expiries;
  events.GetOpenLotEventDates(expiries);
  std::map<std::string, std::string> expireDates;
  for (const HRow& row : expiries)
    if (row.size() >= 2) expireDates[Id(row, 0)] = UIntToStr(static_cast<std::uint64_t>(EventDate(row, 1)));

  HTransDAO store;
  if (!store.GetOpenOptionLots(m_SymbolFilter, m_Options)) {
    m_Options.clear();
    ShowMessage(kQueryFailedMessage, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  // An opening trade found through one of its events takes precedence over the id the dialog was
  // opened on; when both are empty, each lot fetched is a candidate for the list.
  const std::string show = !m_FoundOpeningId.empty() ? m_FoundOpeningId : m_ShowId;
  int index = -1;
  for (HRow& row : m_Options) {
    // Counted before the skips below so that it stays the position in m_Options. If fetched rows 0
    // and 2 are shown, m_OptionIndex holds 0 and 2.
    ++index;
    if (row.size() <= kOptLeap) continue;
    const std::string id = Id(row, kOptId);
    if (!show.empty() && id != show) continue;
    char text[96];
    // Overwrites the quantity cell with text such as "2 of 5", rounding a part contract down (2.5
    // open shows as 2). OnOptionSelected reads the open contracts back from the part before " of
    // ", so the two must change together.
    std::snprintf(text, sizeof text, "%0.f of %0.f", std::floor(Number(row, kOptOpen)), Number(row, kOptQty));
    row[kOptQty] = text;
    const auto expired = expireDates.find(id);
    // The date of an event on the open lot replaces the expiry. It is written as packed-number
    // text, the form that OnOptionSelected reads when it sets m_LimitDate.
    if (expired != expireDates.end()) row[kOptExpiry] = expired->second;
    m_OptionRows.push_back({id, DateToText(Packed(row, kOptDate)), row[kOptAction], row[kOptSymbol],
                            Price(row[kOptStrike]), Price(row[6]), row[kOptQty]});
    m_OptionIndex.push_back(index);
    // Takes the first matching lot and leaves an earlier match in place. Setting m_OptionId here
    // is what makes the following LoadEventList show that lot's events.
    if (m_OpenedOnId && m_OptionRowToSelect < 0 && id == show) {
      m_OptionRowToSelect = static_cast<int>(m_OptionRows.size()) - 1;
      m_OptionId = id;
    }
  }
  return true;
}

void CExerciseAssignExpireDlg::LoadEventList() {
  // The id may belong to an event's trade and not to an open lot. FindEventById then reloads the
  // lots around the opening trade, which sets m_OptionId if that trade is still listed.
  if (m_OptionId.empty() && m_OpenedOnId) FindEventById();
  m_EventRows.clear();
  m_Events.clear();
  m_EventListRow = -1;
  if (m_OptionId.empty()) return;
  EventTable events;
  // A failed query is shown as an empty list, without a message.
  if (!events.GetEventGroups(m_Events, m_OptionId)) m_Events.clear();
  for (const HRow& row : m_Events) {
    if (row.size() <= kEvOpenDate) {
      // The blank entry keeps m_EventRows in step with m_Events, since OnEventSelected uses the
      // list row directly as an index into m_Events.
      m_EventRows.push_back({});
      continue;
    }
    const int action = EventEnum(row, kEvAction, "TransAction");
    // Only buy and sale rows show an adjustment amount; the option's own rows show "n/a".
    const bool stock = action == TransActionBuy || action == TransActionSale;
    const auto orNa = [&](size_t column) {
      return Number(row, column) != 0 ? Shares(Number(row, column)) : std::string("n/a");
    };
    m_EventRows.push_back({Id(row, kEvTradeId), DateToText(EventDate(row, kEvDate)), ActionText(action),
                           row[kEvSymbol], stock ? FormatAmount(EventAmount(row, kEvAdj), 2, false) : std::string("n/a"),
                           orNa(kEvShares), orNa(kEvContracts)});
  }
  if (m_OpenedOnId) {
    for (int i = 0; i < static_cast<int>(m_Events.size()); ++i) {
      const HRow& row = m_Events[i];
      // The id can name the opening trade, the row's own trade or the generated trade. The first
      // row that matches is the one to select.
      if (Id(row, kEvOpenId) == m_ShowId || Id(row, kEvTradeId) == m_ShowId || Id(row, kEvGenId) == m_ShowId) {
        m_EventRowToSelect = i;
        break;
      }
    }
  }
}

void CExerciseAssignExpireDlg::FindEventById() {
  EventTable events;
  DBQueryResult all;
  if (!events.GetEventGroups(all, "0")) return;
  for (const HRow& row : all) {
    if (Id(row, kEvOpenId) == m_ShowId || Id(row, kEvTradeId) == m_ShowId || Id(row, kEvGenId) == m_ShowId) {
      // Remembering the opening trade makes LoadOptionList filter on it instead of the id asked
      // for, which matches no lot by itself.
      m_FoundOpeningId = Id(row, kEvOpenId);
      LoadOptionList();
      return;
    }
  }
}

const HRow* CExerciseAssignExpireDlg::OptionRow() const {
  // The pointer leads into m_Options and stops being valid when LoadOptionList fills that set
  // again.
  if (m_OptionResultRow < 0 || m_OptionResultRow >= static_cast<int>(m_Options.size())) return nullptr;
  return &m_Options[m_OptionResultRow];
}

bool CExerciseAssignExpireDlg::IsIndexOption() const { return IsIndexType(m_SecurityType); }

// ---------------------------------------------------------------- what shows

bool CExerciseAssignExpireDlg::IsEnabled(int id) const {
  const auto it = m_Enabled.find(id);
  // A control without an entry counts as enabled, so only those that get switched off need one.
  return it == m_Enabled.end() ? true : it->second;
}

int CExerciseAssignExpireDlg::TakeFocusRequest() {
  // Reading the request also clears it, so one failed check moves the focus once.
  const int id = m_Focus;
  m_Focus = 0;
  return id;
}

int CExerciseAssignExpireDlg::SelectedEventType() const {
  if (m_ActionIndex < 0 || m_ActionIndex >= static_cast<int>(m_ActionItems.size())) return -1;
  return m_ActionItems[m_ActionIndex].first;
}

void CExerciseAssignExpireDlg::SelectAction(int eventType) {
  // Changes the index without applying the rules, which lets ApplyActionRules call it without
  // calling itself. A type that is not in the list leaves the selection as it was.
  for (int i = 0; i < static_cast<int>(m_ActionItems.size()); ++i)
    if (m_ActionItems[i].first == eventType) m_ActionIndex = i;
}

// ---------------------------------------------------------------- selections

void CExerciseAssignExpireDlg::OnOptionSelected(int row) {
  if (row < 0 || row >= static_cast<int>(m_OptionRows.size())) {
    // An invalid row drops the list selection and turns Add off; the values loaded from the
    // previous option stay until another selection or OnClear.
    m_OptionListRow = -1;
    m_Enabled[kAddButton] = false;
    return;
  }
  // The two lists exclude each other. ApplyActionRules looks at m_EventListRow to tell an existing
  // event from a new one, so it has to be reset before the rules run.
  m_EventListRow = -1;
  m_Enabled[kModifyButton] = m_Enabled[kDeleteButton] = false;
  m_OptionListRow = row;
  m_OptionResultRow = m_OptionIndex[row];
  const HRow& option = m_Options[m_OptionResultRow];
  m_OptionId = Id(option, kOptId);
  m_TransIdText = m_OptionId;
  m_OptionAction = ActionValue(option[kOptAction]);
  m_SecurityType = HSymbolCache::Instance()->GetSymbolType(option[kOptSymbol]);
  m_AllowedType = EventTypeOfAction(m_OptionAction);
  m_SavedAllowedType = -1;
  m_Leap = StrToInt(Cell(option, kOptLeap)) != 0;
  m_OpeningDate = Packed(option, kOptDate);
  m_LimitDate = Packed(option, kOptExpiry);
  // Needs the new limit date, because a distant expiry widens the range the picker accepts.
  SetPickerRange();
  m_PickerDate = m_LimitDate;
  m_DateTyped = false;
  m_ContractSize = Number(option, kOptContSize);
  // A dialog opened for an expiry reminder stays on Expire, whatever the trade itself would
  // suggest.
  if (!(m_Reminder && presetAction == TransActionExpireBuyCall))
    SelectAction(m_AllowedType == EventTypeExercise ? EventTypeExercise
                 : m_AllowedType == EventTypeAssign ? EventTypeAssign
                                                     : EventTypeExpire);
  // Reads 2 out of "2 of 5", the text that LoadOptionList wrote into this cell.
  const int ungrouped = StrToInt(option[kOptQty].substr(0, option[kOptQty].find(" of ")));
  // A reminder's quantity is kept even if it is larger than what is open; CheckQuantity compares
  // it with m_MaxQuantity when Add is pressed.
  if (!m_Reminder) {
    m_Quantity = ungrouped;
    m_QuantityText = std::to_string(ungrouped);
  }
  m_MaxQuantity = ungrouped;
  m_Shares = m_Quantity * m_ContractSize;
  m_Enabled[kAddButton] = true;
  // A trade opened at or after its limit date is switched to Expire. The type it would otherwise
  // allow is saved, and ApplyActionRules still accepts that type if the user picks it.
  if (m_OpeningDate >= m_LimitDate) {
    m_SavedAllowedType = m_AllowedType;
    m_AllowedType = EventTypeExpire;
    SelectAction(EventTypeExpire);
  }
  m_Underlying = option[kOptUnder];
  // Uses the m_OptionId set above and resets the event selection, so the rules applied below treat
  // this as a new event.
  LoadEventList();
  m_SharesText = IsIndexOption() ? std::string() : Shares(m_Shares);
  ApplyActionRules();
}

void CExerciseAssignExpireDlg::OnEventSelected(int row) {
  if (row < 0 || row >= static_cast<int>(m_Events.size()) || m_Events[row].size() <= kEvOpenDate) {
    m_EventListRow = -1;
    m_Enabled[kModifyButton] = m_Enabled[kDeleteButton] = false;
    return;
  }
  // Add works on an option row and Delete on an event row, so selecting an event swaps which of
  // the buttons are enabled.
  m_OptionListRow = -1;
  m_Enabled[kAddButton] = false;
  m_EventListRow = row;
  const HRow& event = m_Events[row];
  m_EventId = Id(event, kEvId);
  m_ContractSize = EventAmount(event, kEvContSize);
  const double rowShares = Number(event, kEvShares);
  m_Quantity = static_cast<int>(rowShares);
  m_MaxQuantity = static_cast<int>(EventAmount(event, kEvOpenQty));
  m_LimitDate = EventDate(event, kEvExpiry);
  m_OpeningDate = EventDate(event, kEvOpenDate);
  m_Underlying = event[kEvUnder];
  m_AllowedType = EventEnum(event, kEvType, "EventType");
  m_OptionAction = EventEnum(event, kEvOpenAction, "TransAction");
  m_SecurityType = HSymbolCache::Instance()->GetSymbolType(event[kEvSymbol]);
  const PackedTime eventDate = EventDate(event, kEvDate);
  if (m_AllowedType == EventTypeExpire) {
    // An expiry is recorded on the limit date, so its own date serves as the limit for this row.
    m_LimitDate = eventDate;
    m_SavedAllowedType = EventTypeOfAction(m_OptionAction);
  }
  SetPickerRange();
  m_TransIdText = Id(event, kEvTradeId);
  m_PickerDate = eventDate;
  m_DateTyped = false;
  double grouped = 0;
  if (HGroupManager* manager = GetGroupManager())
    if (HTaxGroup* fixed = manager->GetFixedGroups()) grouped = fixed->GetGroupedQuantity(Id(event, kEvOpenId));
  // Adds the event's own quantity back to what is open and takes off what fixed groups already
  // hold. With 5 open, 2 in the row and 3 grouped, the maximum becomes 4. Without a group manager,
  // nothing is taken off.
  m_MaxQuantity += static_cast<int>(rowShares - grouped);
  SelectAction(m_AllowedType);
  m_Enabled[kModifyButton] = m_Enabled[kDeleteButton] = true;
  // The row's quantity was needed only for the maximum; the edit box starts from zero.
  m_QuantityText = "0";
  m_Quantity = 0;
  ApplyActionRules();
}

void CExerciseAssignExpireDlg::OnActionChanged(int index) {
  if (index < 0 || index >= static_cast<int>(m_ActionItems.size())) return;
  m_ActionIndex = index;
  ApplyActionRules();
}

void CExerciseAssignExpireDlg::ApplyActionRules() {
  // Works in two steps: first an action the trade does not allow is put back with a message, then
  // the date that goes with the resulting action is set. Expire is accepted for each allowed type,
  // and an allowed type of -1 refuses nothing.
  const int chosen = SelectedEventType();
  if (m_AllowedType == EventTypeExercise && chosen == EventTypeAssign) {
    ShowMessage(kAssignInvalidMessage, kWarning);
    SelectAction(EventTypeExercise);
  } else if (m_AllowedType == EventTypeAssign && chosen == EventTypeExercise) {
    ShowMessage(kExerciseInvalidMessage, kWarning);
    SelectAction(EventTypeAssign);
  } else if (m_AllowedType == EventTypeExpire) {
    // The action the trade allowed before its limit passed stays allowed
    // (an assignment up to seven days after the expiry); an expiry already
    // recorded allows nothing else.
    const bool expireRow = m_EventListRow >= 0;
    const char* message = nullptr;
    if (chosen == EventTypeExercise && (expireRow || m_SavedAllowedType != EventTypeExercise))
      message = kExerciseInvalidMessage;
    else if (chosen == EventTypeAssign && (expireRow || m_SavedAllowedType != EventTypeAssign))
      message = kAssignInvalidMessage;
    if (message) {
      ShowMessage(message, kWarning);
      SelectAction(EventTypeExpire);
    }
  }
  // Read again because the step above may have changed the selection, and the date must follow the
  // corrected action.
  const int now = SelectedEventType();
  if (now < 0) return;
  // An event row shows its own event (an Exercise its date, the others
  // their limit).
  const bool eventRow = m_EventListRow >= 0;
  if (eventRow && now != EventTypeExpire && now != EventTypeAssign) return;
  // An event date the user typed stays for an exercise or an assignment:
  // the action's own date is only offered when none was typed. An expiry is
  // recorded on the limit date, so a typed day other than it is replaced,
  // and the user told so.
  if (!m_DateTyped) {
    m_PickerDate = eventRow ? m_LimitDate : OfferedDate(now);
  } else if (now == EventTypeExpire) {
    // Compared as shown text, so a different time on the same day does not count as another day
    // and brings up no message.
    const bool otherDay = DateToText(m_PickerDate) != DateToText(m_LimitDate);
    const std::string typed = DateToText(m_PickerDate);
    m_PickerDate = m_LimitDate;
    m_DateTyped = false;
    if (otherDay)
      ShowMessage("Event Date: an Expire event is recorded on the option's expiration date (" +
                      DateToText(m_LimitDate) + "), not on " + typed + " as typed.",
                  platform::kMbOk | platform::kMbIconInformation);
  }
}

// ---------------------------------------------------------------- dates

// An expiry, and any event on an index option, is recorded on the limit
// date, which is offered. An exercise or an assignment records a stock trade
// on its day, and no trade is dated after today: it is offered today, or
// the last day it may have when that came earlier (an assignment the limit
// date; an exercise, timed 15:00, the limit date when the limit lies at or
// after that time of its day, else the day before).
PackedTime CExerciseAssignExpireDlg::OfferedDate(int eventType) const {
  // An assignment may be recorded up to seven days after the limit, but the date offered does not
  // go beyond the limit itself.
  if (eventType == EventTypeExpire || IsIndexOption()) return m_LimitDate;
  PackedTime last = m_LimitDate;
  // With a limit of 19 January 00:00, 15:00 on that day lies past it, so 18 January is the last
  // day offered. With a limit of 19 January 23:59:59, the 19th stays.
  if (eventType == EventTypeExercise && AtTime(m_LimitDate, 15, 0, 0) > m_LimitDate) {
    HDateTime before(m_LimitDate);
    before.Add(0, 0, -1, 0, 0, 0);
    last = before.GetValue();
  }
  const PackedTime now = GetNowValue();
  // Compares days only. The value returned may carry the current time of day, which does no harm
  // because OnAdd sets the time again for each event type.
  return AtTime(now, 0, 0, 0) < AtTime(last, 0, 0, 0) ? now : last;
}

void CExerciseAssignExpireDlg::SetPickerRange() {
  m_PickerMin = OleDateToHDateTime(DayStart(1));
  m_PickerMax = OleDateToHDateTime(DayEnd(1));
  const PackedTime limitEnd = AtTime(m_LimitDate, 23, 59, 59);
  // An expiry beyond the usual range must still be selectable, so the maximum is moved to the last
  // second of that day. A zero limit leaves the range alone.
  if (m_LimitDate != 0 && limitEnd > m_PickerMax) m_PickerMax = limitEnd;
}

bool CExerciseAssignExpireDlg::ConfirmExpiryDay() {
  const std::string limit = DateToText(m_LimitDate);
  const std::string shown = DateToText(m_PickerDate);
  // No question is asked when both fall on the same day, whatever their times.
  if (shown == limit) return true;
  const std::string event =
      SelectedEventType() == EventTypeExpire ? std::string("An Expire event")
                                             : "An " + EventTypeText(SelectedEventType()) + " event on an index option";
  char text[1024];
  std::snprintf(text, sizeof text, kExpireOnLimitFormat, event.c_str(), limit.c_str(), shown.c_str(), limit.c_str());
  // Cancel leaves the picked date as it was and makes OnAdd stop before anything is stored; OK
  // moves the picker to the date that will be recorded.
  if (ShowMessage(text, platform::kMbOkCancel | platform::kMbIconQuestion) != platform::kIdOk) return false;
  m_PickerDate = m_LimitDate;
  m_DateTyped = false;
  return true;
}

void CExerciseAssignExpireDlg::OnDateChanged(PackedTime date) {
  // Marks the date as the user's, so ApplyActionRules keeps it for an exercise or assignment
  // instead of offering its own.
  m_DateTyped = true;
  const HDateTime day(date), kept(m_PickerDate);
  // Only the day is taken from the new value; the time of day the picker already had is carried
  // over.
  m_PickerDate =
      HDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), kept.GetHour(), kept.GetMinute(), kept.GetSecond())
          .GetValue();
  // A zero opening date means that no trade is loaded, so there are no bounds to check against.
  if (m_OpeningDate != 0) CheckDate(m_OpeningDate);
}

void CExerciseAssignExpireDlg::OnDateCloseUp() {
  if (m_OptionListRow < 0) return;
  // The bound is the start of the opening day, so that day itself passes here at any time. OnAdd
  // makes the stricter test with the event's actual time.
  CheckDate(AtTime(m_OpeningDate, 0, 0, 0));
}

// A date outside the bounds is reported and moved to the opening or the limit date, so the picker
// is left with a usable value even when the result is false.
bool CExerciseAssignExpireDlg::CheckDate(PackedTime lowerBound) {
  if (m_PickerDate < lowerBound) {
    ShowMessage(kBeforeOpeningMessage, kWarning);
    m_PickerDate = m_OpeningDate;
    return false;
  }
  if (m_PickerDate > m_LimitDate) {
    ShowMessage(kAfterExpiryMessage, kWarning);
    m_PickerDate = m_LimitDate;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- quantity

void CExerciseAssignExpireDlg::OnQuantityEdited(const std::string& text) {
  m_Quantity = StrToInt(text);
  // Text that gives less than one contract is shown as "0". Too large a number is accepted while
  // typing and reported by CheckQuantity on Add.
  m_QuantityText = m_Quantity < 1 ? std::string("0") : text;
  if (m_Quantity < 1) m_Quantity = 0;
  // Without a loaded option there is no contract size to work with, and Add must stay off.
  if (m_OptionResultRow < 0) return;
  RefreshQuantity();
  m_Enabled[kAddButton] = m_Quantity >= 1;
}

void CExerciseAssignExpireDlg::OnQuantityFocusLost() { OnQuantityEdited(m_QuantityText); }

void CExerciseAssignExpireDlg::RefreshQuantity() {
  // An index option delivers no shares, so the share box stays blank. Otherwise 3 contracts of
  // size 100 give 300 shares.
  if (IsIndexOption()) {
    m_Shares = 0;
    m_SharesText.clear();
    return;
  }
  m_Shares = m_Quantity * m_ContractSize;
  m_SharesText = Shares(m_Shares);
}

bool CExerciseAssignExpireDlg::CheckQuantity() {
  const char* message = nullptr;
  // Accepts 1 up to and including m_MaxQuantity. On failure it asks for the focus to go to the
  // quantity box, which the window fetches through TakeFocusRequest.
  if (m_Quantity < 1)
    message = kQuantityZeroMessage;
  else if (m_Quantity > m_MaxQuantity)
    message = kQuantityTooLargeMessage;
  if (message) {
    ShowMessage(message, kWarning);
    m_Focus = kQuantityEdit;
    return false;
  }
  RefreshQuantity();
  return true;
}

// ---------------------------------------------------------------- Add

void CExerciseAssignExpireDlg::OnAdd() {
  // Read again from the text shown, because the same text is converted once more for the second
  // dialog and the two must agree.
  m_Quantity = StrToInt(m_QuantityText);
  RefreshQuantity();
  if (!CheckQuantity()) return;
  const int type = SelectedEventType();
  if (type < 0) return;
  // Copied now because RefreshAll clears the picker state, and ReselectOption needs the user's
  // choice afterwards.
  const PackedTime picked = m_PickerDate;
  const bool typed = m_DateTyped;
  // An expiry counts at the last second of its day, the other events at 15:00. An option bought at
  // 15:30 can therefore expire that same day but not be exercised on it.
  const PackedTime eventDate = type == EventTypeExpire ? AtTime(picked, 23, 59, 59) : AtTime(picked, 15, 0, 0);
  if (m_OpeningDate >= eventDate) {
    ShowMessage(kNotAfterTradeMessage, kWarning);
    return;
  }
  HDateTime end(m_LimitDate);
  // The seven days are added to the limit with its time. A limit of 19 January 00:00 gives 26
  // January 00:00, so an assignment at 15:00 is accepted up to the 25th.
  if (type == EventTypeAssign) end.Add(0, 0, 7, 0, 0, 0);
  if ((type == EventTypeExercise || type == EventTypeAssign) && end.GetValue() < eventDate) {
    char text[512];
    std::snprintf(text, sizeof text, type == EventTypeAssign ? kAssignLateFormat : kExerciseLateFormat,
                  DateToText(m_LimitDate).c_str());
    ShowMessage(text, kWarning);
    return;
  }
  // An index option takes the expiry route whichever action was chosen: it is recorded on the
  // limit date, and no second dialog opens to designate stock.
  const bool atLimit = type == EventTypeExpire || IsIndexOption();
  // The stock trade of an exercise or an assignment is dated on the event's
  // day, and no trade lies after today.
  if (!atLimit && AtTime(eventDate, 0, 0, 0) > AtTime(GetNowValue(), 0, 0, 0)) {
    char text[512];
    std::snprintf(text, sizeof text, kAfterTodayFormat, EventTypeText(type).c_str(),
                  DateToText(GetNowValue()).c_str());
    ShowMessage(text, kWarning);
    return;
  }
  // Recorded on the limit date: a day shown other than it is asked about.
  if (atLimit && !ConfirmExpiryDay()) return;
  // This is a warning only; the event is recorded all the same.
  if (!IsWithinOneYear(m_LimitDate, m_OpeningDate) && !m_Leap) ShowMessage(kOneYearMessage, kWarning);

  // RefreshAll clears m_OptionId, so the id is copied to find the same option again.
  const std::string optionId = m_OptionId;
  bool stored = false;
  if (atLimit) {
    HOptionEventProcessor processor;
    // Opened for a reminder: the expiry takes the reminder's place.
    processor.SetReplaceReminders(m_Reminder);
    CAddTransPropDlg sheet;
    // Passes the limit date and not the picked one; ConfirmExpiryDay has already brought the two
    // to the same day.
    stored = processor.SetEvent(EventTypeExpire, HDateTime(m_LimitDate), &sheet, optionId, m_Quantity, 0.0);
  } else {
    // Returns without a refresh, since a declined question changes nothing and a modified symbol
    // has already been followed by a reload inside the call.
    if (!EnsureUnderlyingDefined()) return;
    CExerciseAssignExpire2Dlg second;
    const PackedTime allowedEnd = end.GetValue();
    // The picked date is passed as the user chose it, without the 15:00 time used in the checks
    // above. The action index works as the action position because of the order set up in
    // OnInitDialog.
    second.Init(optionId, &picked, StrToInt(m_QuantityText), m_Underlying, m_OptionAction, m_ActionIndex,
                &allowedEnd);
    stored = second.DoModal() == kAnswerOk;
  }
  // Runs after a failure too, with an empty text, so that the lists are rebuilt from the database
  // in either case.
  RefreshAll(stored ? "The option event was stored." : "");
  ReselectOption(optionId, picked, typed);
}

bool CExerciseAssignExpireDlg::EnsureUnderlyingDefined() {
  // True means that the shares can be traded and OnAdd may go on. Each other path returns false,
  // even when the user has just corrected the symbol.
  const HRow* option = OptionRow();
  if (m_Options.size() == 0 || !option) return false;
  // The default underlyings ("!STOCK!", "!INDEX!") stand in the symbol
  // table too, but name no security the shares could be traded in.
  HSymbolCache* cache = HSymbolCache::Instance();
  std::set<std::string> defaults;
  cache->GetPseudoSymbols(defaults);
  const std::string underlying = Trim(m_Underlying);
  const bool isDefault = defaults.count(m_Underlying) > 0;
  // The default symbols need their own test because the cache lookup alone would accept them.
  if (!underlying.empty() && cache->HasSymbol(m_Underlying) && !isDefault) return true;
  // The reason told is the one that holds: a default symbol, a symbol the
  // security table lacks, or none.
  char text[1024];
  if (underlying.empty())
    std::snprintf(text, sizeof text, "%s", kUnderlyingEmptyMessage);
  else
    std::snprintf(text, sizeof text, isDefault ? kUnderlyingFormat : kUnderlyingMissingFormat, m_Underlying.c_str());
  if (ShowMessage(text, platform::kMbOkCancel | platform::kMbIconQuestion) != platform::kIdOk) return false;
  const std::string symbol = Cell(*option, kOptSymbol);
  const std::string optionId = m_OptionId;
  CAddSecurityDlg security;
  if (security.DoModalModifySymbol(symbol) != kAnswerOk) return false;
  // Saves what the user had entered, because RefreshAll resets it. The option pointer must not be
  // used after that call either, as the rows behind it are loaded again.
  const PackedTime date = m_PickerDate;
  const bool typed = m_DateTyped;
  const int action = m_ActionIndex;
  const std::string quantity = m_QuantityText;
  RefreshAll("The symbol was stored.");
  ReselectOption(optionId, date, typed);
  // Selecting the option again picks the trade's default action and full open quantity, so the
  // user's own values are put back afterwards.
  m_ActionIndex = action;
  m_QuantityText = quantity;
  m_Quantity = StrToInt(quantity);
  RefreshQuantity();
  // Add stops here. Pressing it again repeats the check with the same entries and the underlying
  // read from the reloaded row.
  return false;
}

// ---------------------------------------------------------------- Delete, Clear

void CExerciseAssignExpireDlg::OnDelete() {
  if (m_EventListRow < 0 || m_EventListRow >= static_cast<int>(m_Events.size())) return;
  const HRow* event = &m_Events[m_EventListRow];
  // Delete removes the selected event. The row of a covering lot (its trade
  // is not the event's generated trade) stands for the event of that lot:
  // the event is deleted from its option row, and the lot, which the user
  // chose, stays.
  const auto isStock = [](const HRow& row) {
    const int action = EventEnum(row, kEvAction, "TransAction");
    return action == TransActionBuy || action == TransActionSale;
  };
  if (isStock(*event) && Id(*event, kEvTradeId) != Id(*event, kEvGenId)) {
    // Looks for the option row that shares the event id. If there is none, the selected row itself
    // is used.
    for (const HRow& row : m_Events)
      if (Id(row, kEvId) == Id(*event, kEvId) && !isStock(row)) {
        event = &row;
        break;
      }
  }
  const bool deleted = DeleteOptionEventTrade(Id(*event, kEvTradeId), EventEnum(*event, kEvAction, "TransAction"),
                                              Cell(*event, kEvSymbol), 1) != -1;
  if (!deleted) ShowMessage(kDeleteFailedMessage, platform::kMbOk | platform::kMbIconWarning);
  // Reloads after a failed delete as well. The event pointer leads into m_Events and must not be
  // used after this.
  RefreshAll(deleted ? "The option event was deleted." : "");
}

// Resets what the two selection handlers loaded. The lists stay filled; RefreshAll empties them
// itself.
void CExerciseAssignExpireDlg::OnClear() {
  m_LimitDate = GetNowValue();
  SetPickerRange();
  m_OptionListRow = m_EventListRow = -1;
  // With this at -1, OnQuantityEdited stops before it can turn Add back on.
  m_OptionResultRow = -1;
  m_OptionId.clear();
  m_AllowedType = m_SavedAllowedType = -1;
  m_SecurityType = -1;
  m_OpeningDate = 0;
  m_MaxQuantity = 0;
  for (int id : {kAddButton, kModifyButton, kDeleteButton}) m_Enabled[id] = false;
  m_Underlying.clear();
  m_Shares = 0;
  m_EventId.clear();
  m_SharesText.clear();
  m_TransIdText.clear();
  // An expiry preset outlives the clear, so a dialog opened for a reminder stays on Expire.
  if (presetAction != TransActionExpireBuyCall) m_ActionIndex = 0;
  // In reminder mode the quantity and date are kept, so they are still there when the next lot is
  // selected.
  if (!m_Reminder) {
    m_Quantity = 0;
    m_PickerDate = GetNowValue();
    m_DateTyped = false;
    m_QuantityText = "0";
  }
}

void CExerciseAssignExpireDlg::RefreshAll(const std::string& stored) {
  // Must come first, because it drops the row numbers that point into the lists emptied below.
  OnClear();
  m_OptionRows.clear();
  m_EventRows.clear();
  m_OptionIndex.clear();
  // What the event stored stays when the regroup after it fails.
  FollowStoredChange(stored, [] {
    // Regrouping comes before the notice and before the reload below, so that the other pages and
    // these lists read the new groups.
    if (HGroupManager* manager = GetGroupManager()) manager->RegroupIfDirty();
    NotifyAllPages();
  });
  // The same order as in OnInitDialog, for the same reason: the events depend on the option id
  // that loading the lots may set.
  LoadOptionList();
  LoadEventList();
}

void CExerciseAssignExpireDlg::ReselectOption(const std::string& id, PackedTime picked, bool typed) {
  SelectOptionById(id);
  // The id the dialog was opened on has done its work; from here on LoadEventList neither searches
  // for it nor marks a row for it.
  m_OpenedOnId = false;
  // The event date the user chose stays for the next Add on the same
  // option, whatever became of the last one.
  if (!typed || m_OptionId != id || m_OptionListRow < 0) return;
  m_PickerDate = picked;
  m_DateTyped = true;
  // Run after the date is marked as typed, so an exercise or assignment keeps it while an expiry
  // replaces it with the limit date.
  ApplyActionRules();
}

void CExerciseAssignExpireDlg::SelectOptionById(const std::string& id) {
  // The first cell of a shown row is the trade id. If the id is not listed, nothing is selected
  // and the cleared state stays.
  for (int i = 0; i < static_cast<int>(m_OptionRows.size()); ++i)
    if (!m_OptionRows[i].empty() && m_OptionRows[i][0] == id) {
      OnOptionSelected(i);
      return;
    }
}
