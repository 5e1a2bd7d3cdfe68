/*
 * Lets the user choose an account, a date range and the number of days each download request
 * covers, and shows how many requests that makes. FillAccounts picks the account, LoadAccount
 * fills both pairs of date pickers and the slider from its stored settings, and each later change
 * goes through Recount. The method, automatic or manual, decides which pair is editable, counted
 * and saved. Nothing is written until OnOK, which stores the range first and the days per request
 * second.
 */
#include "import/sync/SyncSettingsDlg.h"

#include <cmath>
#include <cstdlib>

#include "core/AppState.h"
#include "core/Messages.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "platform/StringTable.h"

const char* const SyncSettingsDlg::kFromAfterTo = "From date should not be greater than To date.";
const char* const SyncSettingsDlg::kDaysPerRequestFailed = "Unable to update the days per request.";
const char* const SyncSettingsDlg::kDefaultStart = "01/01/1995";

namespace {

struct SliderStop {
  int position;
  int days;
  const char* label;
};
// The one table behind the three lookups below. The days of -1 at the last stop stand for no
// limit, which RequestCountText counts as a single request.
constexpr SliderStop kSliderStops[] = {
    {1, 15, "15"}, {2, 30, "30"}, {3, 90, "90"}, {4, 180, "180"}, {5, 365, "365"}, {6, -1, "Max."},
};

void RegisterTexts() {
  // The constructor runs this for each dialog, so a text that is already registered is left as it
  // is.
  if (!platform::LoadStringById(SyncSettingsDlg::kStrFromAfterTo).empty()) return;
  platform::RegisterStrings({{SyncSettingsDlg::kStrFromAfterTo, SyncSettingsDlg::kFromAfterTo}});
}

// The same day at the given time of day.
PackedTime AtTime(PackedTime value, int hour, int minute, int second) {
  HDateTime t(value);
  return HDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), hour, minute, second).GetValue();
}

// A stored date read from its text; 0 when it is not set.
PackedTime StoredDate(const std::string& text) {
  if (text.empty()) return 0;
  HDateTime t(text);
  // A date with any part missing becomes 0 as well, so LoadAccount needs only one test for "not
  // set".
  if (t.GetValue() <= 0 || t.GetYear() == 0 || t.GetMonth() == 0 || t.GetDay() == 0) return 0;
  return t.GetValue();
}

}  // namespace

int SyncSettingsDlg::DaysForPosition(int position) {
  for (const SliderStop& stop : kSliderStops)
    if (stop.position == position) return stop.days;
  // An unknown position gets the days of stop 4.
  return 180;
}

int SyncSettingsDlg::PositionForDays(int days) {
  for (const SliderStop& stop : kSliderStops)
    if (stop.days == days) return stop.position;
  return kDefaultPosition;
}

std::string SyncSettingsDlg::TickLabel(int position) {
  for (const SliderStop& stop : kSliderStops)
    if (stop.position == position) return stop.label;
  return std::string();
}

// Divides the whole days between the two times by the request size and rounds up: 100 days at 30
// per request give 3.33, so "4". The limits of -1 and 0 return early, which also keeps 0 from
// being a divisor. An invalid date leaves the days at 0, and that counts as one request.
std::string SyncSettingsDlg::RequestCountText(PackedTime start, PackedTime end, int daysPerRequest) {
  if (daysPerRequest == -1) return "1";
  if (daysPerRequest == 0) return "1";
  const COleDateTime from = HDateTimeToOleDate(start);
  const COleDateTime to = HDateTimeToOleDate(end);
  long long days = 0;
  if (from.IsValid() && to.IsValid()) {
    // The difference is a fraction of days in floating point. Rounding to seconds first keeps 30
    // days held as 29.9999999999 from being cut to 29.
    const long long seconds = std::llround((to - from) * 86400.0);
    days = seconds / 86400;  // cut to whole days
  }
  const long long count =
      static_cast<long long>(std::ceil(static_cast<double>(days) / static_cast<double>(daysPerRequest)));
  if (count == 0) return "1";
  if (count < 0) return "0";
  return std::to_string(count);
}

SyncSettingsDlg::SyncSettingsDlg() {
  RegisterTexts();
  // Read once so that all four pickers start from the same moment.
  const PackedTime now = GetNowValue();
  m_autoStart.value = m_manualStart.value = m_manualEnd.value = m_autoEnd.value = now;
}

int SyncSettingsDlg::DoModal() {
  ResetEnd();
  return RunPage();
}

SyncSettingsDlg::Picker& SyncSettingsDlg::PickerOf(int control) {
  switch (control) {
    case kManualStart:
      return m_manualStart;
    case kManualEnd:
      return m_manualEnd;
    case kAutoEnd:
      return m_autoEnd;
    default:
      // Any other control number also ends up at the automatic start.
      return m_autoStart;
  }
}

const SyncSettingsDlg::Picker& SyncSettingsDlg::GetPicker(int control) const {
  // The cast only reuses the switch: PickerOf changes nothing, and the result is const again.
  return const_cast<SyncSettingsDlg*>(this)->PickerOf(control);
}

void SyncSettingsDlg::OnInitDialog() {
  m_method = kAutomatic;
  m_autoStart.readOnly = false;
  m_manualStart.readOnly = m_manualEnd.readOnly = m_autoEnd.readOnly = true;
  const PackedTime first = HDateTime(1900, 1, 1, 0, 0, 0).GetValue();
  const PackedTime lastStart = AtTime(RangeEndDate(1), 23, 59, 59);
  for (Picker* start : {&m_autoStart, &m_manualStart}) {
    start->minimum = first;
    start->maximum = lastStart;
  }
  for (Picker* end : {&m_manualEnd, &m_autoEnd}) {
    end->minimum = first;
    end->maximum = 0;
  }
  m_okEnabled = true;
  // Without an account there is nothing to load or save, so OK is disabled and the pickers keep
  // the values they had.
  if (!FillAccounts()) {
    m_okEnabled = false;
    return;
  }
  LoadAccount();
}

bool SyncSettingsDlg::FillAccounts() {
  m_accounts.clear();
  m_selection = -1;
  AccountsTable accounts;
  DBQueryResult rows;
  if (!accounts.GetSyncableAccounts(rows)) return false;
  for (int i = 0; i < rows.size(); ++i) {
    const HRow& row = rows[i];
    if (row.size() < 2) continue;
    m_accounts.emplace_back(std::atoi(row[0].c_str()), row[1]);
  }
  if (m_accounts.empty()) return false;
  const std::string current = GetQuillmarkApp()->GetValue(HTransImporter::kCurrentAccountKey);
  // The first account stays selected when no name equals the remembered one.
  m_selection = 0;
  for (size_t i = 0; i < m_accounts.size(); ++i) {
    if (m_accounts[i].second == current) {
      m_selection = static_cast<int>(i);
      break;
    }
  }
  return true;
}

bool SyncSettingsDlg::SelectAccount(int index) {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return false;
  m_selection = index;
  LoadAccount();
  return true;
}

// Fills the pickers, method and slider from the selected account. The dates and the slider must be
// set before the closing OnManual or OnAutomatic call, because that call counts the requests from
// them.
void SyncSettingsDlg::LoadAccount() {
  if (m_selection < 0) return;
  const int acctId = m_accounts[static_cast<size_t>(m_selection)].first;
  AccountsTable accounts;
  AccountRow schedule;
  schedule.Set(AcctColId, std::to_string(acctId));
  accounts.GetSyncSchedule(schedule);
  const PackedTime lastSync = StoredDate(schedule.Get(AcctColLastSync));
  const PackedTime storedStart = StoredDate(schedule.Get(AcctColSyncDtStrt));
  const PackedTime storedEnd = StoredDate(schedule.Get(AcctColSyncDtEnd));
  // An empty or unknown method reads as automatic.
  m_method = std::atoi(schedule.Get(AcctColSyncMthd).c_str()) == kManual ? kManual : kAutomatic;

  const PackedTime now = GetNowValue();
  if (m_method == kAutomatic) {
    m_manualEnd.value = now;
    // The start falls back in order: the last sync, then the stored start, then kDefaultStart.
    PackedTime start = lastSync;
    if (start == 0) start = storedStart;
    if (start == 0) start = HDateTime(kDefaultStart).GetValue();
    m_autoStart.value = m_manualStart.value = start;
    m_autoEnd.value = now;
  } else {
    m_autoEnd.value = now;
    m_manualStart.value = storedStart;
    HDateTime dayAfter(storedEnd);
    // The automatic range continues where the manual one stopped: a stored end of 31 March gives a
    // start of 1 April. An unset end is not moved, as 0 is not a real date.
    if (storedEnd != 0) dayAfter.Add(0, 0, 1, 0, 0, 0);
    m_autoStart.value = dayAfter.GetValue();
    m_manualEnd.value = storedEnd;
  }

  AccountRow account;
  account.Set(AcctColId, std::to_string(acctId));
  if (accounts.GetAccount(account)) {
    m_sliderPos = PositionForDays(std::atoi(account.Get(AcctColDaysPerReq).c_str()));
  } else {
    ShowMessage(kDaysPerRequestFailed, platform::kMbOk | platform::kMbIconWarning);
    m_sliderPos = kDefaultPosition;
  }
  if (m_method == kManual)
    OnManual();
  else
    OnAutomatic();
}

void SyncSettingsDlg::SetReadOnlyStates() {
  m_autoStart.readOnly = m_method != kAutomatic;
  m_manualStart.readOnly = m_manualEnd.readOnly = m_method != kManual;
  // The automatic end is never editable; LoadAccount sets it to the current time.
  m_autoEnd.readOnly = true;
}

void SyncSettingsDlg::OnAutomatic() {
  m_method = kAutomatic;
  SetReadOnlyStates();
  Recount(m_autoStart.value, m_autoEnd.value);
}

void SyncSettingsDlg::OnManual() {
  m_method = kManual;
  SetReadOnlyStates();
  Recount(m_manualStart.value, m_manualEnd.value);
}

void SyncSettingsDlg::SetAutoStart(PackedTime value) {
  m_autoStart.value = value;
  Recount(m_autoStart.value, m_autoEnd.value);
}

void SyncSettingsDlg::SetManualStart(PackedTime value) {
  m_manualStart.value = value;
  Recount(m_manualStart.value, m_manualEnd.value);
}

void SyncSettingsDlg::SetManualEnd(PackedTime value) {
  // Moved to the last second of the day, the same time OnOK gives the end it saves.
  m_manualEnd.value = AtTime(value, 23, 59, 59);
  Recount(m_manualStart.value, m_manualEnd.value);
}

void SyncSettingsDlg::OnCloseUp(int control) {
  // The automatic end has no branch, since it is read-only.
  if (control == kAutoStart)
    Recount(m_autoStart.value, m_autoEnd.value);
  else if (control == kManualStart || control == kManualEnd)
    Recount(m_manualStart.value, m_manualEnd.value);
}

void SyncSettingsDlg::SetSliderPosition(int position) {
  // Clamped so that the stored position stays within the slider's range.
  if (position < kSliderMin) position = kSliderMin;
  if (position > kSliderMax) position = kSliderMax;
  m_sliderPos = position;
  if (m_method == kManual)
    Recount(m_manualStart.value, m_manualEnd.value);
  else
    Recount(m_autoStart.value, m_autoEnd.value);
}

void SyncSettingsDlg::Recount(PackedTime start, PackedTime end) {
  m_requestCount = RequestCountText(start, end, DaysForPosition(m_sliderPos));
}

// Saves the range of the active method and closes the page. A reversed range shows a message and
// returns early, so the dialog stays open with nothing written.
void SyncSettingsDlg::OnOK() {
  const Picker& startPicker = m_method == kManual ? m_manualStart : m_autoStart;
  const Picker& endPicker = m_method == kManual ? m_manualEnd : m_autoEnd;
  // Whole days are compared and stored: the same day in both pickers runs from 00:00:00 to
  // 23:59:59 and passes the check, whatever times the pickers hold.
  const PackedTime start = AtTime(startPicker.value, 0, 0, 0);
  const PackedTime end = AtTime(endPicker.value, 23, 59, 59);
  if (start > end) {
    ShowMessageId(kStrFromAfterTo, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  if (m_selection < 0) return;
  const int acctId = m_accounts[static_cast<size_t>(m_selection)].first;
  AccountsTable accounts;
  accounts.SetSyncRange(acctId, m_method, std::to_string(start), std::to_string(end));

  AccountRow account;
  account.Set(AcctColId, std::to_string(acctId));
  bool written = false;
  // The account is read first so that ModifyAccount gets the row as loaded, with just the days per
  // request changed.
  if (accounts.GetAccount(account)) {
    account.Set(AcctColDaysPerReq, std::to_string(DaysForPosition(m_sliderPos)));
    written = accounts.ModifyAccount(account);
  }
  // Reached when either the read or the write failed. The range has already been passed to
  // SetSyncRange by then, and the page still closes with kAnswerOk after the warning.
  if (!written) ShowMessage(kDaysPerRequestFailed, platform::kMbOk | platform::kMbIconWarning);
  EndPage(kAnswerOk);
}
