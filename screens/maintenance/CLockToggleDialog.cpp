/*
 * Runs a date form in one of two modes and passes the user's choice to the group manager.
 * OnInitDialog comes first, since it resets the page result, dates, radio and account list for the
 * current mode; DoModal calls it before RunPage. The setters then store the picks, and OnOK
 * branches on m_mode to OkLock or OkSmartTime. Both have a pending regroup finished before the
 * manager does the work, then tell the outcome in a message and end the page.
 */
#include "screens/maintenance/CLockToggleDialog.h"

#include <cstdint>
#include <set>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TradeNames.h"
#include "model/transactions/TransRecord.h"

using platform::COleDateTime;

const char* const CLockToggleDialog::kFailedMessage = "Unable to lock or unlock the groups.";
const char* const CLockToggleDialog::kSmartTimeFailed =
    "Smart Time could not store the new trade times; nothing was changed.";

namespace {

// Both ends count as inside. The status is tested first, so a null or invalid date is refused
// before it is compared.
bool InRange(const COleDateTime& day, const COleDateTime& first, const COleDateTime& last) {
  return day.GetStatus() == COleDateTime::valid && !(day < first) && !(last < day);
}

// Keeps only the calendar day of its argument and sets the clock time anew, so the time of day a
// picked date carries does not shift a limit.
HDateTime At(const COleDateTime& day, int hour, int minute, int second) {
  return HDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), hour, minute, second);
}

// A day in a message, as every date of the program is written: MM/DD/YYYY.
std::string DayText(const COleDateTime& day) { return DateToText(At(day, 0, 0, 0)); }

}  // namespace

CLockToggleDialog::CLockToggleDialog(int mode) { SetMode(mode); }

// Anything but 1 becomes 0, so the other methods can test for just these two values. The radio and
// the account list are not touched here; they follow the mode at the next OnInitDialog.
void CLockToggleDialog::SetMode(int mode) { m_mode = mode == 1 ? 1 : 0; }

int CLockToggleDialog::DoModal() {
  OnInitDialog();
  return RunPage();
}

std::string CLockToggleDialog::Caption() const { return m_mode == 1 ? "Smart Time" : "Lock/Unlock Groups"; }

std::string CLockToggleDialog::Text(int id) const {
  switch (id) {
    case kIntro:
      return m_mode == 1 ? "Use this feature to group more trades by adjusting the time field."
                         : "This will lock or unlock your gain/loss results.";
    case kRestrictText:
      return "Use this to restrict changes that could affect gain/loss totals.";
    case kLockRadio:
      return "Lock Results (on and before):";
    case kUnlockRadio:
      return "Unlock Results (on and before):";
    case kAccountLabel:
      return "For Account:";
    case kStartLabel:
      return "Start Date:";
    case kEndLabel:
      return "End Date:";
    default:
      return "";
  }
}

bool CLockToggleDialog::IsShown(int id) const {
  switch (id) {
    case kRestrictText:
    case kLockRadio:
    case kUnlockRadio:
      return m_mode == 0;
    case kAccountLabel:
    case kStartLabel:
    case kEndLabel:
    case kAccounts:
      return m_mode == 1;
    // The two date pickers and the buttons fall through to here, as both modes use them.
    default:
      return true;
  }
}

std::string CLockToggleDialog::ControlTooltip(int id) {
  switch (id) {
    case kLockRadio:
      return "Select to Lock the Groups.";
    case kUnlockRadio:
      return "Select to Unlock the Groups.";
    case kFirstDate:
      return "Select the Date On/Before which all the Groups will be Locked.";
    case kSecondDate:
      return "Select the Date On/Before which all the Groups will be Unlocked.";
    case kAccounts:
      return "List of accounts having sync support.";
    case kOk:
      return "Click to Apply the Operation.";
    case kCancel:
      return "Click to close the dialog.";
    default:
      return "";
  }
}

void CLockToggleDialog::OnInitDialog() {
  ResetEnd();
  m_rangeFirst = DayStart(1);
  m_rangeLast = DayEnd(1);
  m_first = m_second = HReportCriteria::Today();
  // Mode 1 hides the radios, so none is checked there; 0 is also what ClearRadios sets.
  m_checked = m_mode == 0 ? kLockRadio : 0;
  m_accounts.clear();
  m_accountIndex = -1;
  m_okEnabled = true;
  // Mode 0 needs no account, so its list stays empty and OK stays enabled.
  if (m_mode != 1) return;

  DBQueryResult rows;
  // A row counts only with an id and a name cell; one with an empty id is dropped, because the id
  // is what later filters the trades.
  if (AccountsTable().GetAccountNames(rows))
    for (const HRow& row : rows)
      if (row.size() >= 2 && !row[0].empty()) m_accounts.emplace_back(row[0], row[1]);
  if (m_accounts.empty()) {
    m_okEnabled = false;
    return;
  }
  // The current account of the screens, found by the start of its name.
  m_accountIndex = 0;
  const CQuillmarkApp* app = GetQuillmarkApp();
  const std::string current = app ? app->GetCriteria().m_AccountName : std::string();
  // The first name that begins with the current one wins: with "IRA" current and "IRA Roth" listed
  // before "IRA", "IRA Roth" is chosen. Without a match the first account stays selected.
  if (!current.empty())
    for (size_t i = 0; i < m_accounts.size(); ++i)
      if (m_accounts[i].second.compare(0, current.size(), current) == 0) {
        m_accountIndex = static_cast<int>(i);
        break;
      }
}

bool CLockToggleDialog::SetFirstDate(const COleDateTime& day) {
  // Only the picker range is checked, not the order of the two dates; OkSmartTime copes with a
  // start after the end.
  if (!InRange(day, m_rangeFirst, m_rangeLast)) return false;
  m_first = day;
  return true;
}

bool CLockToggleDialog::SetSecondDate(const COleDateTime& day) {
  if (!InRange(day, m_rangeFirst, m_rangeLast)) return false;
  m_second = day;
  return true;
}

void CLockToggleDialog::SelectAccount(int index) {
  // An index outside the list becomes -1, on which OkSmartTime does nothing.
  m_accountIndex = index >= 0 && index < static_cast<int>(m_accounts.size()) ? index : -1;
}

void CLockToggleDialog::OnOK() {
  if (m_mode == 1)
    OkSmartTime();
  else
    OkLock();
}

namespace {

// A grouping that waits for its rebuild (after a failed regroup or read of
// the stored groups) lacks pairs: it is rebuilt before pairs are counted or
// changed. False when that fails; the grouping then stays marked.
bool GroupingReady() {
  HGroupManager* manager = GetGroupManager();
  // Without a manager there is no grouping to rebuild, which is not a failure; the callers test
  // for the manager again before they use it.
  if (!manager) return true;
  try {
    return manager->RegroupIfPending();
  } catch (...) {
    // An exception from the rebuild counts as a failed one, so the caller can show its message and
    // end the page.
    return false;
  }
}

}  // namespace

void CLockToggleDialog::OkLock() {
  // With neither radio checked there is no direction to apply, so the page ends as if cancelled.
  if (m_checked != kLockRadio && m_checked != kUnlockRadio) {
    EndPage(kAnswerCancel);
    return;
  }
  const bool lock = m_checked == kLockRadio;
  // "On and before" the chosen day: up to its last second.
  const COleDateTime& day = lock ? m_first : m_second;
  // A pair closed at 16:00 on the chosen day is included, one closed at 00:00:00 on the next day
  // is not.
  const HDateTime upTo = At(day, 23, 59, 59);
  if (!GroupingReady()) {
    ShowMessage(kFailedMessage, platform::kMbOk | platform::kMbIconError);
    EndPage(kAnswerCancel);
    return;
  }
  HGroupManager* manager = GetGroupManager();
  // The closed pairs up to the day whose state the toggle changes.
  std::set<std::int64_t> toggled;
  // Counted before ApplyLockToggles runs, because afterwards the pairs would already be in the
  // wanted state and none would differ. The set holds pair ids, so a pair reached through several
  // map entries counts once.
  if (manager && manager->GetGroups())
    for (const auto& entry : *manager->GetGroups()) {
      const HTaxGroupPair* pair = entry.second;
      // Open-only pairs and pairs without a closing trade have no close date to compare. When
      // locking, pairs whose m_Locked is already 1 are passed over; when unlocking, those at 0.
      if (pair && pair->m_GroupType != GroupTypeOpenOnly && pair->m_Locked != (lock ? 1 : 0) && pair->m_Close &&
          !(HDateTime(pair->m_Close->m_TradeDate) > upTo))
        toggled.insert(pair->m_Id);
    }
  const int count = static_cast<int>(toggled.size());
  bool failed = false;
  // The count above serves the message only; whether anything changed is the manager's answer.
  // Without a manager this is false, which leads to the "No ... groups" message.
  const bool changed = manager && manager->ApplyLockToggles(upTo, lock ? 1 : 0, &failed);
  const std::string shownDay = DayText(day);
  // Failure is tested first, so a success text is not shown for a run that reported one.
  if (failed)
    ShowMessage(kFailedMessage, platform::kMbOk | platform::kMbIconError);
  else if (changed)
    ShowMessage(std::to_string(count) + (count == 1 ? " group" : " groups") + " closed on or before " + shownDay +
                    (lock ? " locked." : " unlocked."),
                platform::kMbOk | platform::kMbIconInformation);
  else
    ShowMessage(std::string("No ") + (lock ? "unlocked" : "locked") + " groups closed on or before " + shownDay +
                    " were found; nothing was changed.",
                platform::kMbOk | platform::kMbIconInformation);
  EndPage(changed ? kAnswerOk : kAnswerCancel);
}

void CLockToggleDialog::OkSmartTime() {
  // Returns without ending the page, so the form stays open until an account is chosen or the user
  // cancels.
  if (!m_okEnabled || m_accountIndex < 0) return;
  if (!GroupingReady()) {
    ShowMessage(kSmartTimeFailed, platform::kMbOk | platform::kMbIconError);
    EndPage(kAnswerCancel);
    return;
  }
  TransFilter filter;
  filter.m_strAccount = m_accounts[static_cast<size_t>(m_accountIndex)].first;
  // The range covers whole days, from 00:00:00 on the first to 23:59:59 on the last, so equal
  // dates still cover one full day.
  filter.m_strFromDate = HDateTimeToSql(At(m_first, 0, 0, 0));
  filter.m_strToDate = HDateTimeToSql(At(m_second, 23, 59, 59));
  // A range that starts after it ends lists nothing.
  DBQueryResult trades;
  if (!(m_second < m_first)) {
    double quantity = 0, commission = 0, fees = 0, amount = 0;
    HGroupDAO groups;
    // Called for the trade rows; the four totals are required by the call and not used afterwards.
    groups.GroupTotalsFor(trades, filter, quantity, commission, fees, amount);
  }
  int moved = 0;
  bool failed = false;
  std::vector<std::string> movedIds;
  // With no trades listed the pass is skipped and moved stays 0, so the user is told that nothing
  // needed a new time.
  if (HGroupManager* manager = GetGroupManager(); manager && trades.size() > 0)
    manager->RunSmartTimePass(trades, &moved, &failed, &movedIds);
  // Built once for both the success and the nothing-moved message, with the same dates that went
  // into the filter.
  const std::string range = DayText(m_first) + " to " + DayText(m_second);
  if (failed)
    ShowMessage(kSmartTimeFailed, platform::kMbOk | platform::kMbIconError);
  else if (moved > 0)
    ShowMessage("Smart Time moved the trade time of " + std::to_string(moved) +
                    (moved == 1 ? " transaction" : " transactions") + " of " +
                    m_accounts[static_cast<size_t>(m_accountIndex)].second + " from " + range +
                    "; the old time is written in the note of each one that had none.\n\n" +
                    TradeNamesText(movedIds, true),
                platform::kMbOk | platform::kMbIconInformation);
  else
    ShowMessage("No transactions of " + m_accounts[static_cast<size_t>(m_accountIndex)].second + " from " + range +
                    " needed a new trade time; nothing was changed.",
                platform::kMbOk | platform::kMbIconInformation);
  EndPage(kAnswerOk);
}
