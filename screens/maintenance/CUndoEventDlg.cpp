/*
 * Drives a dialog that takes option exercise, assignment and expiry events back and reports the
 * outcome in one message. Initialisation fills the account and event lists, each headed by an
 * "All" entry with id -1, and the change handlers keep only an index into them. OnOK turns those
 * indexes and the optional day range into arguments, runs the undo per event type inside the
 * progress job, and counts the matching events on both sides of it. The trades the undo reports
 * collect in one OptionUndoTrades, which the static text builders turn into the message's
 * paragraphs. Initialisation must come before OnOK, since both indexes start at -1 and OnOK then
 * does nothing.
 */
#include "screens/maintenance/CUndoEventDlg.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CUndoEventDlg::kCaption = "Undo Exercise/Assign/Expire Events";
const char* const CUndoEventDlg::kGroupText = "Undo selected Events";
const char* const CUndoEventDlg::kIntroText =
    "This dialog will undo the selected events in the selected account for the indicated date range";
const char* const CUndoEventDlg::kOrderMessage = "Please Verify that To Date is not before the From Date.";
const char* const CUndoEventDlg::kFailureMessage =
    "One or more event(s) could not be deleted.\nPlease verify that none of the event transaction or associated "
    "transaction should be involved in a Manual or Locked Group, Mark-to-Market or Journal Out event.";
// Serves both as the text handed to the progress runner and as the first status set inside the
// job.
const char* const CUndoEventDlg::kWorkingText = "QM is working...";
const char* const CUndoEventDlg::kFinishedText = "Process finished.";

namespace {

// Keeps the calendar day of the value and replaces its time, so 14:30 on a day becomes 00:00:00 or
// 23:59:59 of that same day. Range ends and limits are built with it to cover whole days.
PackedTime DayAt(PackedTime value, int hour, int minute, int second) {
  const HDateTime date(value);
  return HDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), hour, minute, second).GetValue();
}

}  // namespace

namespace {

// The trades named each on its line, at most a screenful, each once; the
// rest counted. Empty when none could be named.
std::string TradeLines(const std::vector<std::string>& ids, const std::function<std::string(const std::string&)>& line,
                       size_t& count) {
  std::string lines;
  // Holds every distinct id, including those that yield no text, so count can be higher than the
  // number of lines shown.
  std::set<std::string> listed;
  size_t named = 0, more = 0;
  for (const std::string& id : ids) {
    if (!listed.insert(id).second) continue;
    // Past the limit, ids are only counted and line is no longer called for them: 23 distinct ids
    // that all have a text give 20 lines and "and 3 more".
    if (named == CUndoEventDlg::kMostKeptNamed) {
      ++more;
      continue;
    }
    const std::string text = line(id);
    if (text.empty()) continue;
    ++named;
    lines += "\n" + text;
  }
  count = listed.size();
  // No line means nothing was left over either, because more only grows once the limit of named
  // trades is reached.
  if (lines.empty()) return "";
  if (more > 0) lines += "\nand " + std::to_string(more) + " more (on the Transactions screen)";
  return lines;
}

}  // namespace

// An empty result tells the caller to leave the paragraph out, heading included. The heading's
// singular or plural follows the distinct ids, not the length of the input.
std::string CUndoEventDlg::KeptTradesText(const std::vector<std::string>& ids) {
  size_t count = 0;
  const std::string lines = TradeLines(ids, OptionUndoTradeLine, count);
  if (lines.empty()) return "";
  return std::string(count == 1 ? "This trade of the underlying was" : "These trades of the underlying were") +
         " kept, without the option premium; delete on the Transactions screen any you did not make:" + lines;
}

// Builds up to three paragraphs in a fixed order: deleted trades, kept ones the user chose, kept
// ones without such a record. The shared count is overwritten by each TradeLines call, so each
// heading has to be made before the next call.
std::string CUndoEventDlg::UndoTradesText(const OptionUndoTrades& trades) {
  std::vector<std::string> parts;
  size_t count = 0;
  const std::string removed = TradeLines(
      trades.removed,
      [&trades](const std::string& id) {
        // The wording of a deleted trade comes from the texts delivered with the undo result
        // instead of from OptionUndoTradeLine; an id without a text is passed over by TradeLines.
        const auto text = trades.removedText.find(id);
        return text == trades.removedText.end() ? std::string() : text->second;
      },
      count);
  if (!removed.empty())
    parts.push_back(std::string(count == 1 ? "This trade, which QM generated for its event, was deleted with it:"
                                           : "These trades, which QM generated for their events, were deleted with "
                                             "them:") +
                    removed);
  std::vector<std::string> chosen, unrecorded;
  // Each kept id lands in exactly one of the two lists, so no trade is named under both headings.
  for (const std::string& id : trades.kept) (trades.chosen.count(id) ? chosen : unrecorded).push_back(id);
  const std::string kept = TradeLines(chosen, OptionUndoTradeLine, count);
  if (!kept.empty())
    parts.push_back(std::string(count == 1 ? "This trade of the underlying, which you chose for its event, was"
                                           : "These trades of the underlying, which you chose for their events, were") +
                    " kept, without the option premium:" + kept);
  const std::string unknown = KeptTradesText(unrecorded);
  if (!unknown.empty()) parts.push_back(unknown);
  std::string text;
  // The blank line goes in front of every part but the first, so the text neither starts nor ends
  // with one.
  for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
  return text;
}

int CUndoEventDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

const std::map<int, std::string>& CUndoEventDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kAccountCombo, "Select an Account."},
      {kEventCombo, "Select an Event."},
      {kAllRadio, "Select to delete all events of selected type for selected account."},
      {kRangeRadio, "Select to delete the events between a particular date range."},
      {kFromDate, "Select the From date."},
      {kToDate, "Select the To date."},
      {kOkButton, "Click to perform the Operation."},
      {kCancelButton, "Click to Close the Dialog."},
  };
  return tips;
}

PackedTime CUndoEventDlg::MinDate() const { return HDateTime(1900, 1, 1).GetValue(); }

// Worked out from the clock on each call, so the limit moves on when the dialog stays open past
// midnight.
PackedTime CUndoEventDlg::MaxDate() const { return DayAt(GetNowValue(), 23, 59, 59); }

void CUndoEventDlg::OnInitDialog() {
  m_Range = false;
  m_From = m_To = DayAt(GetNowValue(), 0, 0, 0);
  // Assigning replaces what an earlier showing left behind, and puts "All" at index 0, the entry
  // chosen at the start.
  m_Accounts.assign(1, {-1, "All"});
  DBQueryResult rows;
  AccountsTable accounts;
  accounts.GetAccounts(rows, "");
  // Rows lacking a name cell or with a blank id are skipped, as the id is needed as a number.
  for (const HRow& row : rows)
    if (row.size() >= 2 && !Trim(row[0]).empty()) m_Accounts.emplace_back(StrToInt(row[0]), row[1]);
  m_AccountIndex = m_Accounts.empty() ? -1 : 0;
  m_Events.assign(1, {-1, "All"});
  // Relies on the wanted event types being numbered from EventTypeExercise upwards; lower values
  // stay out of the list. Without the enum only "All" is offered.
  if (const HEnum* types = HEnum::GetEnum("EventType"))
    for (const auto& [value, text] : *types)
      if (value >= EventTypeExercise) m_Events.emplace_back(value, text);
  m_EventIndex = 0;
}

// An index outside the list becomes -1, which OnOK takes as no choice and returns without running.
void CUndoEventDlg::OnAccountChange(int index) {
  m_AccountIndex = index >= 0 && index < static_cast<int>(m_Accounts.size()) ? index : -1;
}

void CUndoEventDlg::OnEventChange(int index) {
  m_EventIndex = index >= 0 && index < static_cast<int>(m_Events.size()) ? index : -1;
}

bool CUndoEventDlg::ValidDay(PackedTime day) const {
  if (day == 0) return false;
  const HDateTime date(day);
  if (date.GetYear() == 0 || date.GetMonth() == 0 || date.GetDay() == 0) return false;
  // Compares the start of the day, so the time within the value doesn't matter: today at any hour
  // passes, tomorrow at 00:00:00 does not.
  const PackedTime start = DayAt(day, 0, 0, 0);
  return start >= MinDate() && start <= MaxDate();
}

void CUndoEventDlg::OnOK() {
  if (m_AccountIndex < 0 || m_EventIndex < 0) return;
  const std::string account = std::to_string(m_Accounts[static_cast<size_t>(m_AccountIndex)].first);
  // Both stay default-constructed when no range is chosen, and go in that form to the count and
  // the undo alike.
  HDateTime from, to;
  if (m_Range) {
    if (!ValidDay(m_From) || !ValidDay(m_To)) return;
    from = HDateTime(DayAt(m_From, 0, 0, 0));
    to = HDateTime(DayAt(m_To, 23, 59, 59));
    // The same day in both cells passes, since it spans 00:00:00 to 23:59:59. On refusal the page
    // stays open for a correction.
    if (from.GetValue() > to.GetValue()) {
      ShowMessage(kOrderMessage, platform::kMbOk | platform::kMbIconWarning);
      return;
    }
  }
  const int type = m_Events[static_cast<size_t>(m_EventIndex)].first;

  std::string failure, keptText;
  // The events of the choice counted before and after the run: the message
  // says how many were taken back.
  long long before = 0, after = 0;
  const std::vector<int> types =
      type == -1 ? std::vector<int>{EventTypeExercise, EventTypeAssign, EventTypeExpire} : std::vector<int>{type};
  // Uses the same account, types and bounds as the undo, so that the two counts can be compared. A
  // query that fails adds nothing to the sum.
  auto countEvents = [&] {
    long long count = 0;
    EventTable events;
    for (int each : types) {
      DBQueryResult rows;
      if (events.SelectEventsOfType(rows, account, each, from, to)) count += static_cast<long long>(rows.size());
    }
    return count;
  };
  bool anySucceeded = false;
  OptionUndoTrades trades;
  // The job hands its results over through the captured locals, which the code below reads once
  // the call has returned.
  platform::RunWithProgress(kWorkingText, [&](const platform::ProgressReport& report) {
    report.SetStatusText(kWorkingText);
    bool anyFailed = false;
    before = countEvents();
    for (int each : types) {
      // A type that fails does not stop the remaining ones, so one run can both succeed and fail.
      // The same trades object goes to each call, letting one message cover all types.
      if (UndoOptionEvents(account, each, from, to, &trades))
        anySucceeded = true;
      else
        anyFailed = true;
    }
    after = countEvents();
    keptText = UndoTradesText(trades);
    if (anyFailed) failure = kFailureMessage;
    report.SetStatusText(kFinishedText);
    report.SetPercent(100);
    return !anyFailed;
  });
  // The screens show what was taken back before the message comes up; a
  // regroup that fails on the way leaves what was taken back as it is.
  if (anySucceeded)
    FollowStoredChange("The option events were taken back.", [] { NotifyAllPages(); });
  // With 5 events before and 2 after, 3 were undone; a count that did not drop gives 0 instead of
  // a negative number.
  const long long undone = before > after ? before - after : 0;
  const std::string what = type == EventTypeExercise ? "exercise"
                           : type == EventTypeAssign ? "assignment"
                           : type == EventTypeExpire ? "expiry"
                                                     : "exercise, assignment or expiry";
  // Stays empty when nothing was undone and something failed, so that the failure text then stands
  // without a claim that no events were found.
  std::string done;
  if (undone > 0)
    done = std::to_string(undone) + " option " + what + (undone == 1 ? " event" : " events") +
           " undone; their trades and groups were taken back.";
  else if (failure.empty())
    done = "No option " + what + " events were found; nothing was changed.";
  if (!keptText.empty()) done += (done.empty() ? "" : "\n\n") + keptText;
  if (!failure.empty())
    ShowMessage(done.empty() ? failure : done + "\n\n" + failure, platform::kMbOk | platform::kMbIconWarning);
  else
    ShowMessage(done, platform::kMbOk | platform::kMbIconInformation);
  // Reached after every run, failed or not; only the early returns above leave the dialog open.
  EndPage(kAnswerOk);
}
