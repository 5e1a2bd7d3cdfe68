#include "screens/edit/CJournalOutDlg.h"

#include <algorithm>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/edit/LotSharesOpen.h"

const char* const CJournalOutDlg::kInvalidQuantityMessage = "The quantity that you entered is invalid.";
const char* const CJournalOutDlg::kTooLargeMessage = "The quantity is too large.";
const char* const CJournalOutDlg::kBeforeTradeMessage =
    "Journal out Event date must be after the original transaction date.";
const char* const CJournalOutDlg::kMergedMessage =
    "QM can not accept a transaction with the date '%s' and symbol '%s' because a subsequent Corporate Action "
    "exists that prevents this. For example if a corporate action results in the removal of a Symbol then further "
    "transactions against that symbol are prohibited.";
const char* const CJournalOutDlg::kDeleteFailedMessage = "The selected event could not be deleted.";

namespace {

// The quantity as the lists show it: at most 6 decimals, trailing zeros
// trimmed, no grouping.
std::string QuantityOf(double value) { return FormatNumber(value, false, 6, true); }

// The day of a date the store gave: "MM/DD/YYYY ..." in local time, or, where
// a union of selects leaves the column's kind unknown, the stored form
// "YYYY-MM-DD ..." in UTC; "MM/DD/YYYY".
std::string DayPart(const std::string& text) {
  if (const PackedTime stored = ParseSqlDateTime(text)) {
    HDateTime date(stored);
    date.UtcToLocal();
    return DateToText(date);
  }
  return text.substr(0, std::min<size_t>(text.size(), 10));
}

PackedTime DayAt(PackedTime value, int hour, int minute, int second) {
  const HDateTime date(value);
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second).GetValue();
}

// Brings the grouping up to date before the lots are measured against it.
// It follows the dialog's stored events too: a regroup that fails is told,
// and the grouping rebuilt on its next use.
void RegroupBeforeMeasuring() {
  FollowStoredChange("", [] {
    if (HGroupManager* manager = GetGroupManager()) manager->RegroupIfDirty();
  });
}

std::string EventTypeText(const std::string& stored) {
  // The store gives the type's display text already; a number is turned
  // into its text.
  if (stored.empty() || stored.find_first_not_of("0123456789") != std::string::npos) return stored;
  HEnum* types = HEnum::GetEnum("EventType");
  return types ? types->GetFriendlyString(StrToInt(stored)) : stored;
}

}  // namespace

CJournalOutDlg::CJournalOutDlg() : m_EventDate(GetNowValue()) {}

CJournalOutDlg::~CJournalOutDlg() = default;

const std::map<int, std::string>& CJournalOutDlg::ToolTips() {
  static const std::map<int, std::string> texts = {
      {kLotList, "This list shows Transaction on which the event can be applied."},
      {kEventList, "This list shows Events that are already applied\n An event can be selected and then deleted."},
      {kEventDatePicker, "Select a date on which the event will be applied."},
      {kTransIdEdit, "Displays the ID of selected Transaction."},
      {kQuantityEdit, "Displays the Quantity on which the event will be/is applied."},
      {kJournalButton, "Click to Apply the event on selected Transaction."},
      {kDeleteButton, "Click to Delete the selected Event."},
      {kCloseButton, "Click to close the dialog without any operation."},
  };
  return texts;
}

// ---------------------------------------------------------------- entry points

int CJournalOutDlg::Show() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

int CJournalOutDlg::DoModal() { return Show(); }

void CJournalOutDlg::PrepareForTrade(const std::string& transId, const std::string& symbol) {
  m_Mode = kModePlain;
  m_GivenTransId = transId;
  m_GivenSymbol = symbol;
}

void CJournalOutDlg::PrepareForEventTrade(const std::string& transId, int action, const std::string& symbol) {
  m_Mode = action == TransActionJournalOut ? kModeEventTrade : kModeTrade;
  m_GivenTransId = transId;
  m_GivenSymbol = symbol;
}

void CJournalOutDlg::PrepareForReminder(const std::string& symbol, double quantity, PackedTime date) {
  m_Mode = kModeReminder;
  m_GivenSymbol = symbol;
  m_GivenQuantity = quantity;
  m_GivenDate = date;
}

int CJournalOutDlg::DoModalForTrade(const std::string& transId, const std::string& symbol) {
  PrepareForTrade(transId, symbol);
  return Show();
}

int CJournalOutDlg::DoModalForEventTrade(const std::string& transId, int action, const std::string& symbol) {
  PrepareForEventTrade(transId, action, symbol);
  return Show();
}

int CJournalOutDlg::DoModalForReminder(const std::string& symbol, double quantity, PackedTime date) {
  PrepareForReminder(symbol, quantity, date);
  return Show();
}

// -------------------------------------------------------------------- the page

PackedTime CJournalOutDlg::MinDate() const { return HDateTime(1900, 1, 1).GetValue(); }

PackedTime CJournalOutDlg::MaxDate() const { return DayAt(GetNowValue(), 23, 59, 59); }

void CJournalOutDlg::OnInitDialog() {
  m_SelectedLot = m_SelectedEvent = -1;
  m_SelectedEvents.clear();
  m_EventDate = GetNowValue();
  m_DateTyped = false;
  m_QuantityText.clear();
  m_TransIdText.clear();
  m_FocusQuantity = false;
  const int lot = FillLots();
  const int event = FillEvents();
  SelectRows(event, lot);
  // A reminder's quantity and day, when nothing is preselected.
  if (m_SelectedLot < 0 && m_SelectedEvent < 0 && m_GivenQuantity > 0.0 && m_GivenDate != 0) {
    m_EventDate = ParseDateTime(DateToText(m_GivenDate));
    m_QuantityText = QuantityOf(m_GivenQuantity);
  }
}

int CJournalOutDlg::FillLots() {
  m_Lots.clear();
  // The groups as they stand after the last change, before their stored
  // quantities are read.
  RegroupBeforeMeasuring();
  DBQueryResult rows;
  EventTable().GetAvailableOpenLots(rows, m_GivenSymbol);
  const PackedTime dayEnd = DayAt(m_EventDate, 23, 59, 59);
  // The lots by symbol, then by the time they were bought (then by id):
  // the store gives the grouped lots and the others in two runs.
  std::vector<const HRow*> ordered;
  for (const HRow& row : rows) ordered.push_back(&row);
  std::stable_sort(ordered.begin(), ordered.end(), [](const HRow* a, const HRow* b) {
    if (a->size() < 6 || b->size() < 6) return a->size() > b->size();
    if ((*a)[2] != (*b)[2]) return (*a)[2] < (*b)[2];
    const auto bought = [](const std::string& text) {
      const PackedTime stored = ParseSqlDateTime(text);
      return stored != 0 ? stored : ParseDateTime(text);
    };
    const PackedTime first = bought((*a)[1]), second = bought((*b)[1]);
    if (first != second) return first < second;
    return StrToInt64((*a)[0]) < StrToInt64((*b)[0]);
  });
  int preselected = -1;
  for (const HRow* lotRow : ordered) {
    const HRow& row = *lotRow;
    if (row.size() < 6) continue;
    // A lot bought after the event day is not open on it.
    if (const PackedTime bought = ParseDateTime(DayPart(row[1])); bought != 0 && bought > dayEnd) continue;
    // What no stored group uses and the grouping has not closed by the
    // event date: shares sold before it are not there to journal out.
    double available = StrToDouble(row[4]);
    if (row.size() > 6)
      available =
          std::min(available, LotSharesOpenAfter(row[0], StrToDouble(row[6]), dayEnd));
    if (!(available > 0.0)) continue;
    HRow cells(kLotColumns);
    cells[kLotId] = row[0];
    cells[kLotSymbol] = row[2];
    cells[kLotDate] = DayPart(row[1]);
    cells[kLotTransId] = row[0];
    cells[kLotAccount] = row[5];
    cells[kLotAvailable] = QuantityOf(available);
    // A row whose date came in its stored form has its price stored too
    // (whole millionths).
    const bool stored = ParseSqlDateTime(row[1]) != 0;
    cells[kLotPrice] = FormatNumber(StrToDouble(row[3]) / (stored ? 1000000.0 : 1.0), true, 6, true);
    if (preselected < 0 && (m_Mode == kModePlain || m_Mode == kModeTrade) && !m_GivenTransId.empty() &&
        row[0] == m_GivenTransId)
      preselected = static_cast<int>(m_Lots.size());
    m_Lots.push_back(std::move(cells));
  }
  return preselected;
}

int CJournalOutDlg::FillEvents() {
  m_Events.clear();
  DBQueryResult rows;
  EventTable().ListEvents(rows, m_GivenSymbol);
  int preselected = -1;
  for (const HRow& row : rows) {
    if (row.size() < 9) continue;
    HRow cells(kEventColumns);
    cells[kEventId] = row[0];
    cells[kEventSymbol] = row[6];
    cells[kEventDate] = DayPart(row[3]);
    cells[kEventTransId] = row[1];
    cells[kEventAccount] = row[7];
    cells[kEventAction] = EventTypeText(row[2]);
    cells[kEventQty] = QuantityOf(StrToDouble(row[4]));
    cells[kEventGenTrans] = row[5];
    cells[kEventTransDate] = row[8];
    if (preselected < 0 && !m_GivenTransId.empty() &&
        ((m_Mode == kModeEventTrade && row[5] == m_GivenTransId) || (m_Mode == kModeTrade && row[1] == m_GivenTransId)))
      preselected = static_cast<int>(m_Events.size());
    m_Events.push_back(std::move(cells));
  }
  return preselected;
}

void CJournalOutDlg::SelectRows(int eventRow, int lotRow) {
  m_SelectedEvents.clear();
  if (eventRow >= 0 && eventRow < static_cast<int>(m_Events.size())) m_SelectedEvents.insert(eventRow);
  m_SelectedEvent = m_SelectedEvents.empty() ? -1 : eventRow;
  // The two selections exclude each other: an event selected last clears
  // the lot's.
  m_SelectedLot = m_SelectedEvent < 0 && lotRow >= 0 && lotRow < static_cast<int>(m_Lots.size()) ? lotRow : -1;
  // Both lists' own selection handlers run as the rows are selected.
  if (m_SelectedLot >= 0) {
    m_TransIdText = m_Lots[m_SelectedLot][kLotTransId];
    if (m_Mode != kModeReminder) m_QuantityText = m_Lots[m_SelectedLot][kLotAvailable];
  }
  if (m_SelectedEvent >= 0) {
    const HRow& event = m_Events[m_SelectedEvent];
    m_EventDate = ParseDateTime(event[kEventDate]);
    m_DateTyped = false;
    m_TransIdText = event[kEventTransId];
    m_QuantityText = event[kEventQty];
  }
  m_JournalEnabled = false;
  UpdateControls();
}

void CJournalOutDlg::UpdateControls() {
  if (m_SelectedEvent >= 0) {
    m_JournalEnabled = false;
    m_DeleteEnabled = !m_QuantityText.empty();
  } else if (m_SelectedLot >= 0) {
    // Today is offered until the user gives a day of their own.
    if (m_Mode != kModeReminder && !m_DateTyped) m_EventDate = GetNowValue();
    m_DeleteEnabled = false;
    m_JournalEnabled = !m_QuantityText.empty();
  } else {
    if (m_Mode != kModeReminder) {
      if (!m_DateTyped) m_EventDate = GetNowValue();
      m_QuantityText.clear();
    }
    m_TransIdText.clear();
    m_JournalEnabled = m_DeleteEnabled = false;
  }
}

bool CJournalOutDlg::TakeQuantityFocus() {
  const bool focus = m_FocusQuantity;
  m_FocusQuantity = false;
  return focus;
}

// -------------------------------------------------------------------- selection

void CJournalOutDlg::OnLotSelectionChanged(int row) {
  const int selected = row >= 0 && row < static_cast<int>(m_Lots.size()) ? row : -1;
  if (selected == m_SelectedLot) return;
  m_SelectedLot = selected;
  if (selected >= 0) {
    m_SelectedEvents.clear();
    m_SelectedEvent = -1;
    m_JournalEnabled = true;
    m_TransIdText = m_Lots[selected][kLotTransId];
    if (m_Mode != kModeReminder) m_QuantityText = m_Lots[selected][kLotAvailable];
  }
  UpdateControls();
}

void CJournalOutDlg::OnEventSelectionChanged(const std::set<int>& rows) {
  std::set<int> selected;
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(m_Events.size())) selected.insert(row);
  if (selected == m_SelectedEvents) return;
  m_SelectedEvents = selected;
  m_SelectedEvent = selected.empty() ? -1 : *selected.begin();
  if (m_SelectedEvent >= 0) {
    m_SelectedLot = -1;
    const HRow& event = m_Events[m_SelectedEvent];
    m_EventDate = ParseDateTime(event[kEventDate]);
    m_DateTyped = false;
    m_TransIdText = event[kEventTransId];
    m_QuantityText = event[kEventQty];
  }
  UpdateControls();
}

// ---------------------------------------------------------------------- Journal

void CJournalOutDlg::RefuseQuantity(const char* message) {
  ShowMessage(message, platform::kMbOk | platform::kMbIconWarning);
  m_FocusQuantity = true;
}

bool CJournalOutDlg::ReadQuantity(double& quantity) {
  if (m_QuantityText.empty() || m_QuantityText.find_first_not_of("0123456789.,") != std::string::npos) {
    RefuseQuantity(kInvalidQuantityMessage);
    return false;
  }
  std::string plain;
  for (char c : m_QuantityText)
    if (c != ',') plain += c;
  // More than one decimal point is no number.
  if (plain.find('.') != plain.rfind('.')) {
    RefuseQuantity(kInvalidQuantityMessage);
    return false;
  }
  quantity = StrToDouble(plain);
  const double available = m_SelectedLot >= 0 ? StrToDouble(m_Lots[m_SelectedLot][kLotAvailable]) : 0.0;
  if (quantity > available) {
    // Names the lot and what it still has, so the user knows what to type.
    std::string text = kTooLargeMessage;
    if (m_SelectedLot >= 0) {
      const HRow& lot = m_Lots[m_SelectedLot];
      text += "\nThe lot " + lot[kLotSymbol] + " bought " + lot[kLotDate] + " (Trans. ID " + lot[kLotTransId] +
              ") has " + lot[kLotAvailable] + " shares open to journal out.";
    }
    RefuseQuantity(text.c_str());
    return false;
  }
  quantity = RoundTo(quantity, 6);
  if (!(quantity > 0.0)) {
    RefuseQuantity(kInvalidQuantityMessage);
    return false;
  }
  m_QuantityText = QuantityOf(quantity);
  return true;
}

bool CJournalOutDlg::CheckDates(const HRow& lot, const HDateTime& eventDate) {
  const std::string& symbol = lot[kLotSymbol];
  // a. Not before the day of the opening trade.
  const PackedTime tradeDay = ParseDateTime(lot[kLotDate]);
  if (eventDate.GetValue() < tradeDay) {
    ShowMessage(kBeforeTradeMessage, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  // b. Not on or after a merger of the symbol.
  if (CorpEventTable* actions = CorpEventTable::Instance();
      actions && actions->IsMergedBefore(symbol, eventDate, "-1")) {
    const std::string day = DateToText(eventDate);
    std::string text = kMergedMessage;
    text.replace(text.find("%s"), 2, day);
    text.replace(text.find("%s"), 2, symbol);
    ShowMessage(text, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  // c. A symbol without a known type takes no event.
  const HSymbolCache* cache = HSymbolCache::Instance(false);
  const int type = cache ? cache->GetSymbolType(symbol) : -1;
  if (type < 0) return false;
  // d. An option lot not after its expiry.
  if (type >= SecurityTypeCall && type <= SecurityTypePutIndexOption) {
    const int expired = EventTable().GetOpenLotEventDate(lot[kLotTransId], UIntToStr(eventDate.GetValue()));
    PackedTime expiry = 0;
    const bool afterExpiry = HSymboDAO().IsExpiredBefore(symbol, eventDate.GetValue(), expiry);
    if (expired == 1 || (expired == -1 && afterExpiry)) {
      // A refusal, with the icon of every other refusal here.
      ShowMessage("Event date cannot be greater than the expire date (" + DateToText(expiry) + ") of the symbol.",
                  platform::kMbOk | platform::kMbIconWarning);
      return false;
    }
  }
  return true;
}

bool CJournalOutDlg::CheckOpenOn(const HRow& lot, double quantity, const HDateTime& eventDate) {
  RegroupBeforeMeasuring();
  DBQueryResult rows;
  EventTable().GetAvailableOpenLots(rows, lot[kLotSymbol]);
  double open = 0.0;
  for (const HRow& row : rows)
    if (row.size() > 6 && row[0] == lot[kLotTransId])
      open = std::min(StrToDouble(row[4]),
                      LotSharesOpenAfter(row[0], StrToDouble(row[6]), DayAt(eventDate.GetValue(), 23, 59, 59)));
  if (RoundTo(quantity, 6) <= RoundTo(open, 6)) return true;
  std::string text = "Only " + QuantityOf(open) + " shares of the lot " + lot[kLotSymbol] + " bought " +
                     lot[kLotDate] + " (Trans. ID " + lot[kLotTransId] + ") are still open on " +
                     DateToText(eventDate) + ": no more can be journaled out.";
  if (open <= 0.0)
    text = "The lot " + lot[kLotSymbol] + " bought " + lot[kLotDate] + " (Trans. ID " + lot[kLotTransId] +
           ") has no shares open on " + DateToText(eventDate) + ": they were sold or closed before that day.";
  RefuseQuantity(text.c_str());
  return false;
}

void CJournalOutDlg::OnEventDateChanged(PackedTime date) {
  m_EventDate = date;
  m_DateTyped = true;
  // The lots as they stand on the new day; the chosen lot stays chosen while
  // it has shares open then.
  const std::string chosen = m_SelectedLot >= 0 ? m_Lots[m_SelectedLot][kLotTransId] : std::string();
  FillLots();
  m_SelectedLot = -1;
  for (size_t i = 0; i < m_Lots.size(); ++i)
    if (!chosen.empty() && m_Lots[i][kLotTransId] == chosen) m_SelectedLot = static_cast<int>(i);
  if (!chosen.empty() && m_SelectedLot < 0) {
    m_TransIdText.clear();
    if (m_Mode != kModeReminder) m_QuantityText.clear();
    m_JournalEnabled = false;
  }
}

void CJournalOutDlg::OnJournal() {
  if (m_SelectedLot < 0 || m_SelectedLot >= static_cast<int>(m_Lots.size())) return;
  double quantity = 0.0;
  if (!ReadQuantity(quantity)) return;
  if (m_TransIdText.empty()) return;
  const HRow lot = m_Lots[m_SelectedLot];
  const HDateTime eventDate(DayAt(m_EventDate, 23, 59, 59));
  if (!CheckDates(lot, eventDate)) return;
  // The shares must still be open on the event date: shares sold before it
  // belong to a sale already matched (and reported).
  if (!CheckOpenOn(lot, quantity, eventDate)) return;

  JournalEventRecord record;
  record.Set(EventRecord::kTransId, m_TransIdText);
  record.Set(EventRecord::kEventType, std::to_string(EventTypeJournalOut));
  record.Set(EventRecord::kEventDate, DateTimeToString(eventDate));
  record.Set(EventRecord::kEventQty, m_QuantityText);
  record.Set(EventRecord::kSymbol, lot[kLotSymbol]);
  if (!EventTable().InsertJournalEvent(record)) return;
  // The groupings follow the new event before the lists are read again.
  FollowStoredSymbols("The Journal Out event was stored.", {lot[kLotSymbol]});
  // The next event starts from today again, and the lots are listed as
  // they are open on it.
  m_DateTyped = false;
  m_EventDate = GetNowValue();
  const int lotRow = FillLots();
  const int eventRow = FillEvents();
  SelectRows(eventRow, lotRow);
  m_Mode = kModePlain;
}

// ----------------------------------------------------------------------- Delete

std::string CJournalOutDlg::DeleteQuestion() const {
  std::vector<int> rows;
  for (int row : m_SelectedEvents)
    if (row >= 0 && row < static_cast<int>(m_Events.size())) rows.push_back(row);
  if (rows.empty()) return {};
  if (rows.size() == 1) {
    const HRow& event = m_Events[rows.front()];
    return "Delete the Journal Out event of " + event[kEventQty] + " shares of " + event[kEventSymbol] + " on " +
           event[kEventDate] + " (Trans. ID " + event[kEventTransId] +
           ")?\nThe shares return to their lot and its later sales are matched again.";
  }
  return "Delete the " + std::to_string(rows.size()) +
         " selected Journal Out events?\nTheir shares return to their lots and the lots' later sales are matched "
         "again.";
}

void CJournalOutDlg::OnDelete() {
  if (m_SelectedEvents.empty()) return;
  if (ShowMessage(DeleteQuestion(), platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
      platform::kIdYes)
    return;
  std::set<int> deleted;
  std::set<std::string> symbols;
  bool failed = false;
  // Many selected events take a while: they are deleted behind the progress
  // dialog, each on its own as before. The job reads the list, which nothing
  // changes meanwhile; a refusal reaches the user through the message
  // interface.
  const std::vector<int> rows(m_SelectedEvents.begin(), m_SelectedEvents.end());
  const HTable& events = m_Events;
  const bool ran = platform::RunWithProgress("Deleting Journal Out Events", [&](const platform::ProgressReport& report) {
    report.SetStatusText("Deleting the Journal Out events...");
    for (size_t i = 0; i < rows.size(); ++i) {
      const HRow& event = events[static_cast<size_t>(rows[i])];
      if (EventTable().DeleteEvent(event[kEventId], event[kEventGenTrans], event[kEventSymbol])) {
        deleted.insert(rows[i]);
        symbols.insert(event[kEventSymbol]);
      } else {
        failed = true;
      }
      report.SetPercent(static_cast<int>((i + 1) * 100 / rows.size()));
    }
    return !failed;
  });
  // A job that threw part-way, or whose worker could not start, failed too:
  // the events it did not reach stay.
  if (!ran) failed = true;
  if (!deleted.empty()) {
    HTable kept;
    for (size_t i = 0; i < m_Events.size(); ++i)
      if (!deleted.count(static_cast<int>(i))) kept.push_back(m_Events[i]);
    m_Events = kept;
    m_SelectedEvents.clear();
    m_SelectedEvent = -1;
    FollowStoredChange(std::to_string(deleted.size()) +
                           (deleted.size() == 1 ? " Journal Out event was deleted." : " Journal Out events were deleted."),
                       [&symbols] { NotifyStoredChange(symbols); });
    const int lotRow = FillLots();
    SelectRows(-1, lotRow);
  }
  if (failed) ShowMessage(kDeleteFailedMessage, platform::kMbOk | platform::kMbIconWarning);
}
