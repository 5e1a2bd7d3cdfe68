/*
 * Books mark-to-market events for one account at a time and deletes them again, newest first.
 * OnInitDialog loads the accounts and events and passes the first account to OnAccountChange,
 * which reads the date of that account's last event. OnRefresh turns the open positions into
 * symbol rows and enables Apply; the prices then come from SetSymbolCell or OnImport. OnApply
 * sorts out the rows that cannot take part and hands the rest to the event processor, while
 * OnDelete undoes an event behind a progress dialog. The last event date ties these steps
 * together, as a new event must lie after it.
 */
#include "screens/edit/CMarkToMarketDlg.h"

#include <algorithm>
#include <set>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/ImportFollowUp.h"
#include "import/prices/HWebRequestManager.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/events/HM2MEventDAO.h"
#include "model/events/HM2MEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CMarkToMarketDlg::kAfterLastEventMessage =
    "To generate a M2M event, choose a date after the last event.";
const char* const CMarkToMarketDlg::kNoAccountMessage = "No account selected.";
const char* const CMarkToMarketDlg::kImportErrorMessage = "Error importing price.";
const char* const CMarkToMarketDlg::kImportedMessage = "Prices imported successfully";
const char* const CMarkToMarketDlg::kNotFoundMessage =
    "One or more symbols could not be found.\nPlease review the results and chose a solution.";
const char* const CMarkToMarketDlg::kIncompletePricesMessage =
    "One or more price fields are invalid or blank. Such price fields result in \nM2M Buys with a Price = $0.00. "
    "This is likely incorrect.";
// Both merged texts take the day first and the symbol list second, the order in which Fill
// replaces the placeholders. This one is used when other symbols can still be applied, the next
// one when none is left.
const char* const CMarkToMarketDlg::kMergedAskMessage =
    "QM can not accept transactions with the date '%s' and symbols '%s' because a subsequent Corporate Action "
    "exists that prevents this.\nFor example if a corporate action results in the removal of a Symbol then further "
    "transactions against that symbol are prohibited.\nDo you want to continue?";
const char* const CMarkToMarketDlg::kMergedMessage =
    "QM can not accept transactions with the date '%s' and symbols '%s' because a subsequent Corporate Action "
    "exists that prevents this.\nFor example if a corporate action results in the removal of a Symbol then further "
    "transactions against that symbol are prohibited.";
const char* const CMarkToMarketDlg::kExpiredLeftOutMessage =
    "One or more symbols have their expire date less than the selected date.\n Such symbols are not included in "
    "this event.";
const char* const CMarkToMarketDlg::kExpiredOnlyMessage =
    "Cannot define event. One or more symbols have their expire date less than the selected date.";
const char* const CMarkToMarketDlg::kOnlyLastEventMessage = "You can delete only last event in an account.";
const char* const CMarkToMarketDlg::kDeleteFailedMessage = "Unable to delete event.";

namespace {

// Whether the event's row is still stored (true when that cannot be read).
bool M2MEventStored(const std::string& eventId) {
  Database* db = Database::Instance();
  DBQueryResult rows;
  // The order of the tests matters: the id goes into the statement unquoted, so a non-integer id
  // must end here before the query is built. Answering true on failure makes OnDelete report a
  // failed delete rather than drop a row that may still exist.
  if (!db || !IsSqlInteger(eventId) ||
      !db->Select("select count(*) from m2m_event_table where event_id = " + eventId, rows, false, false, false) ||
      rows.size() != 1 || rows[0].empty())
    return true;
  return StrToInt(rows[0][0]) != 0;
}

constexpr unsigned kInfo = platform::kMbOk | platform::kMbIconInformation;
constexpr unsigned kWarn = platform::kMbOk | platform::kMbIconWarning;

// Keeps the calendar day and replaces the time: 31 December 2023 15:20 with 23, 59, 59 becomes 31
// December 2023 23:59:59.
PackedTime DayAt(PackedTime value, int hour, int minute, int second) {
  const HDateTime date(value);
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second).GetValue();
}

// Serves as the picker's lower limit and also as the "no event yet" value of m_LastEventDate, so
// that an account without events accepts any later date.
PackedTime FirstDay() { return HDateTime(1900, 1, 1).GetValue(); }

// The text must hold two "%s": find would otherwise give npos and replace would throw. The second
// search starts from the beginning again, so the first value must not contain "%s" itself.
std::string Fill(std::string text, const std::string& first, const std::string& second) {
  text.replace(text.find("%s"), 2, first);
  text.replace(text.find("%s"), 2, second);
  return text;
}

// Looks at the characters alone. Empty text passes, so a price can be blanked, while a sign, a
// comma or a space is refused.
bool IsPriceText(const std::string& text) { return text.find_first_not_of("0123456789.") == std::string::npos; }

}  // namespace

CMarkToMarketDlg::CMarkToMarketDlg() : m_EventDate(GetNowValue()), m_LastEventDate(FirstDay()) {}

CMarkToMarketDlg::~CMarkToMarketDlg() = default;

const std::map<int, std::string>& CMarkToMarketDlg::ToolTips() {
  static const std::map<int, std::string> texts = {
      {kAccountCombo,
       "It presents a list of accounts on which the event can be applied.\nOnly the accounts marked as "
       "Mark-to-Market can appear in this list."},
      {kDatePicker, "Select a date on which the event will be applied."},
      {kRefreshButton, "Click to Refresh the Symbol/Account data."},
      {kUserRadio, "Select if the market price is to be entered by manually."},
      {kInternetRadio, "Select if the market price is to be updated from internet."},
      {kImportButton, "Click to Update Market Price from internet."},
      {kSymbolList, "Shows the symbols with open position on which the event can be applied."},
      {kEventList, "This list shows already applied Mark-to-Market Events."},
      {kDeleteButton, "Click to Delete a selected event.\nThe last applied event should be deleted first."},
      {kApplyButton, "Click to Apply Event.\nAn event must not be applied on a date before any existing event."},
      {kCloseButton, "Click to close the dialog without any operation."},
  };
  return texts;
}

int CMarkToMarketDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

PackedTime CMarkToMarketDlg::MinDate() const { return FirstDay(); }

// Reaches to the last second of today, so today can be chosen whatever the time of day.
PackedTime CMarkToMarketDlg::MaxDate() const { return DayAt(GetNowValue(), 23, 59, 59); }

// Reading the request clears it, so a second call returns false until OnApply or OnDelete asks for
// the focus again.
bool CMarkToMarketDlg::TakeAccountFocus() {
  const bool focus = m_FocusAccount;
  m_FocusAccount = false;
  return focus;
}

std::string CMarkToMarketDlg::AccountName() const {
  return m_AccountIndex >= 0 && m_AccountIndex < static_cast<int>(m_Accounts.size())
             ? m_Accounts[m_AccountIndex].second
             : std::string();
}

// -------------------------------------------------------------------- the page

void CMarkToMarketDlg::OnInitDialog() {
  m_UserSource = true;
  m_ApplyEnabled = m_DeleteEnabled = m_RefreshEnabled = false;
  m_LastEventDate = FirstDay();
  m_SelectedEvent = -1;
  m_Symbols.clear();
  m_Accounts.clear();
  m_AccountIndex = -1;
  m_AcctId = -1;
  // The last day of the previous year, or today on 31 December.
  const PackedTime now = GetNowValue();
  const HDateTime today(now);
  m_EventDate = HDateTime(today.GetYear(), 12, 31).GetValue();
  // On 15 March 2024 the date 31 December 2024 lies ahead, so the year before is taken: 31
  // December 2023. On 31 December 2024 the date is no longer ahead of now and stays.
  if (m_EventDate > now) m_EventDate = HDateTime(today.GetYear() - 1, 12, 31).GetValue();

  DBQueryResult accounts;
  // When the accounts cannot be read, the page stays without an account and with Refresh, Apply
  // and Delete off.
  if (!AccountsTable().GetMarkToMarketAccounts(accounts)) return;
  for (const HRow& row : accounts) {
    // Both cells are needed later: the id for the event calls, the name for the combo and the
    // event rows.
    if (row.size() < 2 || row[0].empty() || row[1].empty()) continue;
    m_Accounts.emplace_back(StrToInt(row[0]), row[1]);
  }
  // m_AccountIndex points into this sorted order, so the sort must be done before an account is
  // selected. Accounts with equal names keep the order of the query.
  std::stable_sort(m_Accounts.begin(), m_Accounts.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  FillEvents();
  // Uses the same handler as a choice by the user, so the last event date and the Refresh state
  // are set in one place; -1 stands for no account.
  OnAccountChange(m_Accounts.empty() ? -1 : 0);
}

void CMarkToMarketDlg::FillEvents() {
  m_Events.clear();
  m_SelectedEvent = -1;
  DBQueryResult rows;
  HM2MEventDAO().ListEvents(rows);
  for (const HRow& row : rows) {
    if (row.size() < 4) continue;
    const PackedTime date = ParseDateTime(row[1]);
    // The packed date is kept as text beside the displayed day, because OnDelete compares the
    // exact value with the account's latest event. OnApply appends its new row with the same cell
    // order.
    m_Events.push_back(HRow{row[0], row[3], DateToText(date), UIntToStr(date), row[2]});
  }
}

// The comparison is strict and events are applied at 23:59:59. After an event on 31 December 2023,
// any time on that day is refused and 1 January 2024 00:00 is the first moment accepted.
void CMarkToMarketDlg::UpdateRefresh() { m_RefreshEnabled = m_AccountIndex >= 0 && m_EventDate > m_LastEventDate; }

void CMarkToMarketDlg::OnAccountChange(int index) {
  m_AccountIndex = index >= 0 && index < static_cast<int>(m_Accounts.size()) ? index : -1;
  // The symbol rows belong to the account and date they were collected for, so a change of either
  // requires a new Refresh before Apply.
  m_ApplyEnabled = false;
  if (m_AccountIndex < 0) {
    m_AcctId = -1;
    m_RefreshEnabled = false;
    return;
  }
  m_AcctId = m_Accounts[m_AccountIndex].first;
  // Reset before the query, so an account without events, or a failed read, does not inherit the
  // date of the account chosen before.
  m_LastEventDate = FirstDay();
  HDateTime latest;
  if (HM2MEventDAO().GetAccountSummary(m_AcctId, latest) && !latest.IsZero()) m_LastEventDate = latest.GetValue();
  UpdateRefresh();
}

void CMarkToMarketDlg::OnDateChange(PackedTime date) {
  m_EventDate = date;
  UpdateRefresh();
  m_ApplyEnabled = false;
}

// Tests the same date condition as UpdateRefresh, but tells the user why the action is refused.
// OnRefresh and OnApply both call it first, so they do not depend on the button states.
bool CMarkToMarketDlg::CheckDate() {
  if (m_EventDate > m_LastEventDate) return true;
  ShowMessage(kAfterLastEventMessage, kInfo);
  return false;
}

// ---------------------------------------------------------------------- Refresh

void CMarkToMarketDlg::OnRefresh() {
  if (!CheckDate()) return;
  if (m_AccountIndex < 0) {
    ShowMessage(kNoAccountMessage, kInfo);
    return;
  }
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  // The positions are asked for as of the end of the chosen day, the same moment that OnApply
  // gives to the event.
  if (processor.CollectOpenPositions(open, std::to_string(m_AcctId), HDateTime(DayAt(m_EventDate, 23, 59, 59)))) {
    // The rows are built anew with blank prices, so prices typed or imported earlier are lost. If
    // no position is open, the list is empty and Apply stays off.
    m_Symbols.clear();
    for (const auto& [symbol, shares] : open)
      m_Symbols.push_back(HRow{"", symbol, FormatNumber(shares, false, 6, true), ""});
    m_ApplyEnabled = m_Symbols.size() > 0;
  }
  // Dropping the event selection here is the counterpart of OnEventSelectionChanged, which turns
  // Apply off: the user is either applying or deleting.
  m_SelectedEvent = -1;
  m_DeleteEnabled = false;
}

// A refused edit returns false and leaves the cell as it was. Both editable columns accept price
// characters only; OnImport writes "Not Found" straight into the row.
bool CMarkToMarketDlg::SetSymbolCell(int row, int column, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(m_Symbols.size())) return false;
  if ((column != kColNotFound && column != kColPrice) || !IsPriceText(text)) return false;
  m_Symbols[row][column] = text;
  return true;
}

bool CMarkToMarketDlg::IsKeyAllowed(int code, bool inDatePicker) {
  // Codes outside 32 to 127, such as Backspace (8), pass, as does every key in the date picker.
  // Elsewhere '7' and '.' are accepted and 'a' or '-' is not.
  if (code < 32 || code > 127 || inDatePicker) return true;
  return (code >= '0' && code <= '9') || code == '.';
}

// ----------------------------------------------------------------------- Import

void CMarkToMarketDlg::OnImport() {
  std::vector<std::string> symbols;
  for (const HRow& row : m_Symbols)
    if (!row[kColSymbol].empty()) symbols.push_back(row[kColSymbol]);
  HTable prices;
  std::string day = DateToText(m_EventDate);
  HWebRequestManager* manager = HWebRequestManager::Instance();
  // Prices of a past day are not the symbols' current prices: nothing is
  // stored in the symbol table.
  manager->SetSaveResults(false);
  // With no symbols the manager says "No symbols selected." itself.
  if (!manager->DownloadEodPrices(&prices, &symbols, &day, nullptr)) {
    // Cancel on the data provider's notice asked for nothing: no error.
    if (!manager->NoticeCancelled()) ShowMessage(kImportErrorMessage, kWarn);
    return;
  }
  ShowMessage(kImportedMessage, kInfo);
  bool notFound = false;
  // Results are matched by symbol, not by position. A row for which no result came back keeps its
  // price and its mark.
  for (const HRow& got : prices) {
    if (got.size() < 2) continue;
    for (HRow& row : m_Symbols) {
      if (row[kColSymbol] != got[0]) continue;
      double price = StrToDouble(got[1]);
      // Written as a negated test so that NaN is caught along with zero and negative prices. Such
      // a row gets the price 0, which OnApply later counts as incomplete.
      if (!(price > 0.0)) {
        row[kColNotFound] = "Not Found";
        price = 0.0;
        notFound = true;
      } else {
        // Removes the mark that an earlier import may have left on this symbol.
        row[kColNotFound].clear();
      }
      row[kColPrice] = FormatAmount(price, 4, false);
      // The rows come from a map keyed by symbol, so there is no second row to look for.
      break;
    }
  }
  if (notFound) ShowMessage(kNotFoundMessage, kWarn);
}

// ------------------------------------------------------------------------ Apply

void CMarkToMarketDlg::OnApply() {
  if (!CheckDate()) return;
  if (m_AcctId < 1) return;
  const HDateTime moment(DayAt(m_EventDate, 23, 59, 59));

  // The loop only gathers what is wrong; the messages follow after it, so the user gets one
  // question per kind of problem instead of one per symbol.
  bool incomplete = false;
  bool expired = false;
  std::string merged;
  std::map<std::string, double> prices;
  const HSymbolCache* cache = HSymbolCache::Instance(false);
  CorpEventTable* actions = CorpEventTable::Instance();
  for (const HRow& row : m_Symbols) {
    const std::string& symbol = row[kColSymbol];
    const std::string& text = row[kColPrice];
    if (text.empty()) incomplete = true;
    if (actions && actions->IsMergedBefore(symbol, moment, "-1")) {
      if (!merged.empty()) {
        merged += ", ";
        if (merged.size() % 100 == 0) merged += "\n";
      }
      merged += symbol;
      continue;
    }
    // Without the symbol cache each type is -1 and no row reaches the price map, in which case
    // nothing is applied.
    const int type = cache ? cache->GetSymbolType(symbol) : -1;
    if (type < 0) continue;
    // Only option types go through the expiry checks. The range test relies on their enumeration
    // values being adjacent.
    if (type >= SecurityTypeCall && type <= SecurityTypePutIndexOption) {
      PackedTime expiry = 0;
      // IsExpiredBefore must run first, as it also supplies the expiry tested in the second half.
      // An option expiring on the event day counts as gone, because its expiry is not later than
      // 23:59:59; 0 means that no expiry is known.
      bool gone = HSymboDAO().IsExpiredBefore(symbol, moment.GetValue(), expiry) ||
                  (expiry != 0 && expiry <= moment.GetValue());
      // Even without a past expiry, the option is left out when its first trade with one of the
      // listed codes falls on or before the event moment.
      if (!gone) {
        HDateTime first;
        gone = HTransDAO().GetFirstTradeDate(symbol, "17,19,18,20", first) && !first.IsZero() &&
               first.GetValue() <= moment.GetValue();
      }
      if (gone) {
        expired = true;
        continue;
      }
    }
    double price = StrToDouble(text);
    // A price that is blank, zero or above kMaxPrice does not drop the symbol: it goes on with
    // 0.00, and the user is asked to confirm that below.
    if (price > kMaxPrice || !(price > 0.0)) {
      incomplete = true;
      price = 0.0;
    }
    prices.emplace(symbol, price);
  }

  // Cancel returns before anything is stored and leaves Apply enabled, so the prices can be
  // corrected and applied without a new Refresh.
  if (incomplete && ShowMessage(kIncompletePricesMessage, platform::kMbOkCancel | platform::kMbIconQuestion) !=
                        platform::kIdOk)
    return;
  if (!merged.empty()) {
    const std::string day = DateToText(moment);
    if (prices.empty()) {
      ShowMessage(Fill(kMergedMessage, day, merged), kInfo);
      return;
    }
    if (ShowMessage(Fill(kMergedAskMessage, day, merged), platform::kMbOkCancel | platform::kMbIconQuestion) !=
        platform::kIdOk)
      return;
  }
  // This message does not end the method. With no prices left, the apply below is skipped and
  // Apply is turned off.
  if (expired) ShowMessage(prices.empty() ? kExpiredOnlyMessage : kExpiredLeftOutMessage, kInfo);

  // The processor's lots point into the current grouping, which may have been
  // rebuilt since Refresh: they are collected again right before the apply.
  HM2MEventProcessor processor;
  std::map<std::string, double> open;
  int eventId = 0;
  bool applied = false;
  if (!prices.empty()) {
    processor.CollectOpenPositions(open, std::to_string(m_AcctId), moment);
    applied = processor.ApplyMarkToMarketEvent(prices, m_AcctId, moment, eventId);
  }
  if (applied) {
    std::set<std::string> symbols;
    for (const auto& entry : prices) symbols.insert(entry.first);
    FollowStoredChange("The Mark-to-Market event was stored.", [&symbols] { NotifyStoredChange(symbols); });
    // Moves the limit forward without reading it back. UpdateRefresh then turns Refresh off, since
    // the chosen day is no longer after the last event.
    m_LastEventDate = moment.GetValue();
    m_Events.push_back(HRow{std::to_string(eventId), AccountName(), DateToText(moment), UIntToStr(moment.GetValue()),
                            std::to_string(m_AcctId)});
    m_Symbols.clear();
    UpdateRefresh();
  }
  // Reached whether or not the event was stored, so another attempt has to start with a Refresh.
  m_FocusAccount = true;
  m_ApplyEnabled = false;
}

// ----------------------------------------------------------------------- Events

void CMarkToMarketDlg::OnEventSelectionChanged(int row) {
  if (row >= 0 && row < static_cast<int>(m_Events.size())) {
    m_SelectedEvent = row;
    m_DeleteEnabled = true;
    m_ApplyEnabled = false;
  } else {
    m_SelectedEvent = -1;
    m_DeleteEnabled = false;
  }
}

std::string CMarkToMarketDlg::DeleteQuestion() const {
  if (m_SelectedEvent < 0 || m_SelectedEvent >= static_cast<int>(m_Events.size())) return {};
  const HRow& event = m_Events[static_cast<size_t>(m_SelectedEvent)];
  return "Delete the Mark-to-Market event of account " + event[kEventAccount] + " on " + event[kEventDay] +
         "?\nIts end-of-period sales and next-day buys are removed and the later sales are matched again.";
}

void CMarkToMarketDlg::OnDelete() {
  if (m_SelectedEvent < 0 || m_SelectedEvent >= static_cast<int>(m_Events.size())) return;
  const HRow event = m_Events[m_SelectedEvent];
  // The event's own account, by id: a renamed account's events are still its
  // own, and an event whose account is gone is not undone.
  const int acctId = StrToInt(event[kEventAcctId]);
  std::string name;
  // The name itself is not used; the lookup shows whether the account still exists.
  if (!AccountsTable().GetAccountName(acctId, name)) {
    ShowMessage(kDeleteFailedMessage, platform::kMbOk | platform::kMbIconError);
    return;
  }
  // Events are undone from the newest back. With events at the ends of 2022 and 2023, the one of
  // 2022 is refused until the one of 2023 is deleted.
  HDateTime latest;
  if (!HM2MEventDAO().GetAccountSummary(acctId, latest) ||
      ParseDateTime(event[kEventPacked]) != latest.GetValue()) {
    ShowMessage(kOnlyLastEventMessage, kInfo);
    m_DeleteEnabled = false;
    return;
  }
  if (ShowMessage(DeleteQuestion(), platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
      platform::kIdYes)
    return;
  // An event over many lots takes its generated trades and pairs with it:
  // the undo runs behind the progress dialog, and a refusal reaches the user
  // from the worker through the message interface.
  const std::string eventId = event[kEventId];
  // What fails after the delete was committed does not undo it: the event
  // is gone when its row is.
  std::string followUp;
  // The worker writes followUp through a reference, so it must stay alive until the call has
  // returned the job's result.
  const bool undone = platform::RunWithProgress(
      "Deleting Mark-to-Market Event", [eventId, &followUp](const platform::ProgressReport& report) {
        report.SetStatusText("Deleting the mark-to-market event...");
        bool done = false;
        followUp = RunAfterStoring([&eventId, &done] { done = HM2MEventDAO().UndoEvent(eventId); });
        // When something failed, the flag set by UndoEvent is not relied on and the stored row
        // decides. If it is gone, the delete counts as done and a warning follows; if it is still
        // there or cannot be read, the delete is reported as failed.
        if (!followUp.empty()) done = !M2MEventStored(eventId);
        return done;
      });
  if (!undone) {
    ShowMessage(kDeleteFailedMessage, platform::kMbOk | platform::kMbIconError);
    return;
  }
  // Has to come before the selection is reset: -1 cast to size_t would be a huge row number.
  m_Events.RemoveRow(static_cast<size_t>(m_SelectedEvent));
  m_DeleteEnabled = false;
  m_SelectedEvent = -1;
  // The store announced the event's symbols; the change is followed up.
  const char* const deletedText = "The Mark-to-Market event was deleted.";
  // A follow-up that has already failed is only reported, not started a second time.
  if (!followUp.empty())
    ShowMessage(StoredThenFailedMessage(deletedText, followUp, false), platform::kMbOk | platform::kMbIconWarning);
  else
    FollowStoredChange(deletedText, [] { NotifyStoredChange({}); });
  // The listed positions date from before the undo, so they are dropped and must be collected
  // again.
  m_Symbols.clear();
  m_FocusAccount = true;
  // Reads the last event date again, because it may have moved back. Once the event of 31 December
  // 2023 is deleted, that day can be chosen again for its account.
  OnAccountChange(m_AccountIndex);
}
