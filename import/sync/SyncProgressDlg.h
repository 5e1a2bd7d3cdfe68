#pragma once
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/sync/HSyncListener.h"
#include "import/wizard/WizardPage.h"

// The "Sync Transactions" dialog: one line per account with its status and
// progress, and a pane of messages. It is the sync engine's listener.
//
// The listener operations may be called from any thread (the download
// workers call them). They never touch the dialog's view: each notification
// is queued, in the order of the calls, and the UI thread applies the queue
// with ProcessNotifications (the form calls it when the wake-up hook tells it
// that something is queued). The view (Lines, Messages, CloseButtonText,
// IsRunEnded) belongs to the UI thread.
//
// A notification that arrives while the window is not ready (before
// OnInitDialog, or after the dialog was closed) is dropped, and closing the
// dialog also drops what is still queued, so after a close nothing of the
// run reaches the view.
class SyncProgressDlg : public WizardPageModel, public HSyncListener {
 public:
  // Columns of the work rows that the dialog reads.
  static constexpr int kWorkColAcctId = 0;
  static constexpr int kWorkColAcctName = 1;

  // One line of the progress list.
  struct Line {
    int acctId = 0;
    std::string name;
    std::string note;  // the last status
    int value = 0;     // the last percentage
  };
  // One entry of the messages pane: the prefix is set in bold, the text
  // (which ends with "\r\n\r\n") in regular type.
  struct MessageEntry {
    std::string prefix;
    std::string text;
    bool prefixBold = true;
  };

  SyncProgressDlg();
  ~SyncProgressDlg() override;
  SyncProgressDlg(const SyncProgressDlg&) = delete;
  SyncProgressDlg& operator=(const SyncProgressDlg&) = delete;

  std::string Caption() const override { return "Sync Transactions"; }

  // Shows the dialog through the page host; when it has been closed, however
  // that happened, the window counts as no longer ready.
  int DoModal();

  // ------------------------------------------------ listener (any thread)
  void BeginRun(const HTable& workTable) override;
  void SetAccountStatus(int workIndex, const std::string& status) override;
  void AddMessage(int workIndex, const std::string& text, int code) override;
  void SetAccountProgress(int workIndex, int percent) override;
  void RunFinished() override;
  void RunEnded() override;
  void PasswordChangeRequired(int acctId, const std::string& acctName) override;

  // Called (outside the dialog's lock, on the notifying thread) each time a
  // notification is queued; the form posts a call of ProcessNotifications to
  // the UI thread from it. Set it before the run starts.
  void SetWakeUp(std::function<void()> wakeUp);

  // A copy of the accounts whose servers asked for a new password.
  void GetPasswordChangeAccounts(std::map<int, std::string>& out) const;

  // ------------------------------------------------ the page (UI thread)
  // One line per account of the work rows (empty note, value 0), the pane
  // emptied, the button "Cancel"; then the window is ready.
  void OnInitDialog();
  // Applies the queued notifications in order; the number applied.
  int ProcessNotifications();
  // Button 1 or Escape: the dialog closes (IDOK for the button, IDCANCEL
  // for Escape); queued and later notifications are dropped.
  void OnClose(int result = kAnswerOk);

  bool IsWindowReady() const;
  const std::vector<Line>& Lines() const { return m_lines; }
  // The line of an account; null when it has none.
  const Line* FindLine(int acctId) const;
  const std::vector<MessageEntry>& Messages() const { return m_messages; }
  // The pane's whole text, prefixes and texts in order.
  std::string PaneText() const;
  const std::string& CloseButtonText() const { return m_closeText; }
  bool IsRunEnded() const { return m_runEnded; }

  // The bold prefix of a message of the account: two spaces, the name (cut
  // to 14 characters and "..." when it has more than 16), tabs to align.
  static std::string MessagePrefix(const std::string& acctName);

 private:
  enum class Kind { Status, Message, Progress, Ended };
  struct Notification {
    Kind kind = Kind::Status;
    int acctId = 0;
    std::string acctName;
    std::string text;
    int value = 0;
  };
  // Queues a notification of a work item (resolved to its account).
  void QueueWorkItem(Kind kind, int workIndex, const std::string& text, int value);
  void Queue(Notification notification);
  void MarkClosed();
  Line& LineFor(int acctId, const std::string& name);

  mutable std::mutex m_lock;
  // Guarded by m_lock.
  bool m_windowReady = false;
  HTable m_workRows;
  std::map<int, std::string> m_passwordAccounts;
  std::deque<Notification> m_queue;
  std::function<void()> m_wakeUp;

  // The view: UI thread only.
  std::vector<Line> m_lines;
  std::vector<MessageEntry> m_messages;
  std::string m_closeText = "Cancel";
  bool m_runEnded = false;
};
