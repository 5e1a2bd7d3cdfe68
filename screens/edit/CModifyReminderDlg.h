#pragma once
#include <map>
#include <string>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"

// "Apply Reminder": shown for a reminder trade (an option assigned, exercised
// or expired, or a Journal Out, still to be entered) when the user modifies
// it on the Transactions screen. The user adds the missing event for the
// reminder's quantity (OK; the Transactions screen then opens the event's
// dialog), looks at the symbol's position history (the dialog stays open),
// or, for an option that has expired, expires this contract (OK, applied) or
// every old contract at once (the dialog does it and ends with Cancel).
//
// The model holds the texts, the chosen radio and the applied flag; the form
// shows them. Show Position History writes the program's criteria and asks
// the form to show the history (TakeHistoryRequest).
class CModifyReminderDlg : public WizardPageModel {
 public:
  enum Control {
    kTitleText = 1547,
    kFirstRadio = 1778,
    kHistoryRadio = 1779,
    kExpireThisRadio = 1780,
    kNoteText = 1186,
    kOkButton = 1,
    kCancelButton = 2,
  };

  static const char* const kNote;
  // The note of the expired-option mode: expiring deletes the reminder.
  static const char* const kExpiredNote;
  static const char* const kExpiredQuestion;
  static const char* const kExpiredQuestionCaption;

  CModifyReminderDlg();
  ~CModifyReminderDlg() override;

  std::string Caption() const override { return "Apply Reminder"; }
  static const std::map<int, std::string>& ToolTips();

  // The reminder trade's symbol, date and action; decides the expired-option
  // mode (always for the expired-worthless reminders; for a Journal Out
  // reminder when its symbol expired before the date plus one second).
  void SetReminder(const std::string& symbol, PackedTime date, int action);
  int DoModal();
  void OnInitDialog();

  bool IsExpiredMode() const { return m_Expired; }
  bool WasApplied() const { return m_Applied; }
  const std::string& Symbol() const { return m_Symbol; }
  const std::string& TitleText() const { return m_Title; }
  const std::string& FirstChoiceText() const { return m_FirstChoice; }
  bool IsExpireThisShown() const { return m_Expired; }
  // The note under the choices: what becomes of the reminder trade.
  const char* NoteText() const { return m_Expired ? kExpiredNote : kNote; }
  // The checked radio (kFirstRadio, kHistoryRadio, kExpireThisRadio).
  int Choice() const { return m_Choice; }
  void SetChoice(int radio);

  // OK: the history shown (the dialog stays open), or the chosen way out.
  void OnOK();
  // Set once by Show Position History: the form then shows the
  // Transactions screen's position history of the criteria's symbol.
  bool TakeHistoryRequest();

 private:
  void ExpireAll();

  std::string m_Symbol;
  PackedTime m_Date = 0;
  int m_Action = 0;
  bool m_Expired = false;
  bool m_Applied = false;
  bool m_HistoryRequested = false;
  int m_Choice = kHistoryRadio;
  std::string m_Title = "This is a Journal Out Reminder Transaction.";
  std::string m_FirstChoice = "Add a Journal Out event for the same quantity.";
};
