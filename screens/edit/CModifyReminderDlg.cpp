/*
 * Turns a reminder trade into the choices its user can take and carries out the one that needs no
 * further dialog. SetReminder must run before DoModal, since OnInitDialog derives the texts from
 * the mode and action stored there. OnOK then acts on the checked radio. The caller reads the
 * outcome from two things together: Ok without the applied flag leaves the event to be added, Ok
 * with it means this contract is to be expired, and Cancel with it means ExpireAll has run.
 */
#include "screens/edit/CModifyReminderDlg.h"

#include <cstdio>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "model/accounts/HSymboDAO.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HSequenceFixer.h"
#include "model/transactions/HTransDAO.h"
#include "screens/ChangeNotification.h"
#include "screens/framework/ReportCriteria.h"
#include "screens/edit/StoredChangeFollowUp.h"

using Dlg = CModifyReminderDlg;

const char* const Dlg::kNote = "(Note: Please delete the Reminder Transaction after adding an event manually.)";
// An expiry stored from here replaces the reminder itself.
const char* const Dlg::kExpiredNote = "(Note: Expiring the contract deletes this Reminder Transaction.)";
const char* const Dlg::kExpiredQuestion =
    "Quillmark will automatically resolve Expired Options.  There are Expired Options that must be resolved before "
    "the Gain/Loss results are accurate.";
const char* const Dlg::kExpiredQuestionCaption = "Quillmark: Expired Options";

CModifyReminderDlg::CModifyReminderDlg() = default;
CModifyReminderDlg::~CModifyReminderDlg() = default;

const std::map<int, std::string>& Dlg::ToolTips() {
  static const std::map<int, std::string> texts = {
      {kFirstRadio, "Select to handle the event."},
      {kHistoryRadio, "Select to view the Position History."},
      {kExpireThisRadio, "Select to add an Expire Event."},
      {kOkButton, "Click to proceed with selected option."},
      {kCancelButton, "Click to close the dialog."},
  };
  return texts;
}

void Dlg::SetReminder(const std::string& symbol, PackedTime date, int action) {
  m_Symbol = symbol;
  m_Date = date;
  m_Action = action;
  m_Expired = false;
  if (action == TransActionPutExpireRemind || action == TransActionCallExpireRemind) {
    // The two expire reminders say by their action that the contract is over, so no symbol lookup
    // is made.
    m_Expired = true;
  } else if (action == TransActionJournalOutRemind) {
    // Dated at the expiry moment or later; a failed lookup counts as not
    // expired.
    HDateTime reference(date);
    // The lookup asks for an expiry before the reference. With one second added, a reminder dated
    // 16:00:00 is compared as 16:00:01, so an expiry at exactly 16:00:00 still counts.
    reference.Add(0, 0, 0, 0, 0, 1);
    PackedTime expiry = 0;
    m_Expired = HSymboDAO().IsExpiredBefore(symbol, reference.GetValue(), expiry);
  }
}

int Dlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

void Dlg::OnInitDialog() {
  m_HistoryRequested = false;
  if (m_Expired) {
    m_Title = "This is an Expired Option Reminder Transaction.";
    m_FirstChoice = "Expire all Old Options Contracts.";
  } else {
    // Journal Out is the fallback phrase for any action other than the four assign and exercise
    // reminders.
    const char* phrase = "a Journal Out";
    if (m_Action == TransActionPutAssignRemind || m_Action == TransActionCallAssignRemind)
      phrase = "an Assign";
    else if (m_Action == TransActionPutExerciseRemind || m_Action == TransActionCallExerciseRemind)
      phrase = "an Exercise";
    m_Title = std::string("This is ") + phrase + " Reminder Transaction.";
    m_FirstChoice = std::string("Add ") + phrase + " event for the same quantity.";
  }
  m_Choice = kHistoryRadio;
}

void Dlg::SetChoice(int radio) {
  // An id that is not on offer leaves the earlier choice in place, so OnOK can't meet "expire
  // this" outside the expired mode.
  if (radio == kFirstRadio || radio == kHistoryRadio || (radio == kExpireThisRadio && m_Expired)) m_Choice = radio;
}

bool Dlg::TakeHistoryRequest() {
  const bool requested = m_HistoryRequested;
  m_HistoryRequested = false;
  return requested;
}

void Dlg::OnOK() {
  if (m_Choice == kHistoryRadio) {
    // The criteria of the Transactions screen's position history; the
    // account stays as it is.
    HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
    criteria.m_SecurityType = "All";
    criteria.m_Symbol = m_Symbol;
    // The changed copy has to be applied before the request flag is raised, because the form shows
    // the history from the program's criteria.
    ApplyAppCriteria(criteria);
    m_HistoryRequested = true;
    return;
  }
  if (!m_Expired) {
    EndPage(kAnswerOk);
    return;
  }
  // Set before ExpireAll, so the flag stands whichever of its early returns is taken.
  m_Applied = true;
  if (m_Choice == kFirstRadio) {
    ExpireAll();
    EndPage(kAnswerCancel);
    return;
  }
  EndPage(kAnswerOk);
}

void Dlg::ExpireAll() {
  if (HTransDAO().DeleteExpiredJournalOutReminders(""))
    FollowStoredRefresh("The expired Journal Out reminders were deleted.");
  HSequenceFixer fixer;
  fixer.Run("");
  // Without a completed search the question about expired options is not asked.
  if (!fixer.Searched()) return;
  FollowStoredRefresh("");
  // Declining stops the automatic expiry alone; the reminders deleted and the sequence run above
  // stay done.
  if (ShowMessageCaption(kExpiredQuestion, kExpiredQuestionCaption,
                         platform::kMbOkCancel | platform::kMbIconWarning) != platform::kIdOk)
    return;
  // The expiry refreshes the screens itself, before its closing message; a
  // failure of that refresh leaves the expiries stored.
  FollowStoredChange("", [] { HOptionEventProcessor().AutoExpire(); });
}
