/*
 * Carries the progress of a sync run from worker threads to a page on the UI thread. BeginRun
 * stores the work rows, OnInitDialog turns them into lines and opens the queue, and from then on
 * the listener calls resolve a row index to its account and queue a notification. The wake-up hook
 * tells the UI side to call ProcessNotifications, which takes the whole queue and updates the
 * view. BeginRun must come before OnInitDialog for the lines to be there from the start.
 */
#include "import/sync/SyncProgressDlg.h"

#include <cstdlib>
#include <utility>

namespace {

// The number of characters of a UTF-8 text.
size_t CharCount(const std::string& text) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter such as
  // C3 A9 counts once.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

// The first characters of a UTF-8 text, cut on a character boundary.
std::string FirstChars(const std::string& text, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // This is the first byte of the character after the last one wanted, so the kept part ends
      // with a complete character.
      if (seen == chars) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

}  // namespace

SyncProgressDlg::SyncProgressDlg() = default;
SyncProgressDlg::~SyncProgressDlg() = default;

int SyncProgressDlg::DoModal() {
  ResetEnd();
  const int result = RunPage();
  // Covers a page that ended without OnClose; after OnClose it changes nothing.
  MarkClosed();
  return result;
}

// Shorter names get more tabs so that the texts line up: a name of 4 characters is followed by
// three tabs, one of 8 by two, and one of 17 is cut to 14 plus "..." and followed by one.
std::string SyncProgressDlg::MessagePrefix(const std::string& acctName) {
  std::string prefix = "  ";
  const size_t length = CharCount(acctName);
  if (length > 16) {
    prefix += FirstChars(acctName, 14) + "...";
  } else {
    prefix += acctName + "\t";
    if (length < 6) prefix += "\t";
  }
  prefix += "\t";
  return prefix;
}

// ---------------------------------------------------------------------------
// Listener operations: any thread

void SyncProgressDlg::BeginRun(const HTable& workTable) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_passwordAccounts.clear();
  m_workRows.clear();
  m_queue.clear();
  // Only each account's id and name: the work rows also carry the sign-on
  // password, which the dialog has no business holding.
  for (const HRow& row : workTable) {
    HRow kept;
    // A row too short for a column gets an empty text there, so each kept row has both columns and
    // its index still matches the work index the listener calls use.
    for (int column : {kWorkColAcctId, kWorkColAcctName})
      kept.push_back(static_cast<size_t>(column) < row.size() ? row[column] : std::string());
    m_workRows.push_back(std::move(kept));
  }
}

void SyncProgressDlg::SetAccountStatus(int workIndex, const std::string& status) {
  QueueWorkItem(Kind::Status, workIndex, status, 0);
}

void SyncProgressDlg::AddMessage(int workIndex, const std::string& text, int /*code*/) {
  QueueWorkItem(Kind::Message, workIndex, text, 0);
}

void SyncProgressDlg::SetAccountProgress(int workIndex, int percent) {
  QueueWorkItem(Kind::Progress, workIndex, std::string(), percent);
}

void SyncProgressDlg::RunFinished() {}

void SyncProgressDlg::RunEnded() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Leaving before the clear keeps the work rows, which OnInitDialog still needs to build its
    // lines.
    if (!m_windowReady) return;
    // With no rows left, a late call for a work item fails the range check in QueueWorkItem and is
    // dropped.
    m_workRows.clear();
  }
  Notification ended;
  ended.kind = Kind::Ended;
  Queue(std::move(ended));
}

// Recorded whether or not the window is ready, and kept after a close until the next BeginRun. A
// repeated account id only replaces the name.
void SyncProgressDlg::PasswordChangeRequired(int acctId, const std::string& acctName) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_passwordAccounts[acctId] = acctName;
}

void SyncProgressDlg::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_wakeUp = std::move(wakeUp);
}

void SyncProgressDlg::GetPasswordChangeAccounts(std::map<int, std::string>& out) const {
  std::lock_guard<std::mutex> guard(m_lock);
  out = m_passwordAccounts;
}

void SyncProgressDlg::QueueWorkItem(Kind kind, int workIndex, const std::string& text, int value) {
  Notification notification;
  notification.kind = kind;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_windowReady) return;
    if (workIndex < 0 || static_cast<size_t>(workIndex) >= m_workRows.size()) return;
    const HRow& row = m_workRows[static_cast<size_t>(workIndex)];
    if (row.size() <= static_cast<size_t>(kWorkColAcctName)) return;
    // The id and name are copied while the lock is held, so the notification stays valid when the
    // rows are cleared later.
    notification.acctId = std::atoi(row[kWorkColAcctId].c_str());
    notification.acctName = row[kWorkColAcctName];
  }
  notification.text = text;
  notification.value = value;
  // Called after the lock is released, because Queue takes the same non-recursive mutex.
  Queue(std::move(notification));
}

void SyncProgressDlg::Queue(Notification notification) {
  std::function<void()> wakeUp;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked again because the dialog may have closed since the caller looked.
    if (!m_windowReady) return;
    m_queue.push_back(std::move(notification));
    wakeUp = m_wakeUp;
  }
  // The hook is copied under the lock and called outside it, so it may call back into the dialog
  // without deadlock.
  if (wakeUp) wakeUp();
}

// ---------------------------------------------------------------------------
// The page: UI thread

void SyncProgressDlg::OnInitDialog() {
  m_lines.clear();
  m_messages.clear();
  m_closeText = "Cancel";
  m_runEnded = false;
  std::lock_guard<std::mutex> guard(m_lock);
  m_queue.clear();
  for (const HRow& row : m_workRows) {
    if (row.size() <= static_cast<size_t>(kWorkColAcctName)) continue;
    Line& line = LineFor(std::atoi(row[kWorkColAcctId].c_str()), row[kWorkColAcctName]);
    line.note.clear();
    line.value = 0;
  }
  // Set last and under the lock, so no notification is queued before the lines are complete.
  m_windowReady = true;
}

int SyncProgressDlg::ProcessNotifications() {
  std::deque<Notification> pending;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_windowReady) {
      m_queue.clear();
      return 0;
    }
    // Swapping empties the shared queue in one step, so workers can go on queueing while the view
    // is updated without the lock.
    pending.swap(m_queue);
  }
  for (const Notification& n : pending) {
    switch (n.kind) {
      case Kind::Status:
        LineFor(n.acctId, n.acctName).note = n.text;
        break;
      case Kind::Progress:
        LineFor(n.acctId, n.acctName).value = n.value;
        break;
      case Kind::Message:
        m_messages.push_back(MessageEntry{MessagePrefix(n.acctName), n.text + "\r\n\r\n", true});
        break;
      case Kind::Ended:
        m_closeText = "Close";
        m_runEnded = true;
        break;
    }
  }
  return static_cast<int>(pending.size());
}

void SyncProgressDlg::OnClose(int result) {
  MarkClosed();
  EndPage(result);
}

void SyncProgressDlg::MarkClosed() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_windowReady = false;
  m_queue.clear();
}

bool SyncProgressDlg::IsWindowReady() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_windowReady;
}

// Finds the account's line or appends one, so rows with the same account id share a line. The
// reference is good only until the next append, which may move the vector's elements.
SyncProgressDlg::Line& SyncProgressDlg::LineFor(int acctId, const std::string& name) {
  for (Line& line : m_lines)
    if (line.acctId == acctId) return line;
  m_lines.push_back(Line{acctId, name, std::string(), 0});
  return m_lines.back();
}

const SyncProgressDlg::Line* SyncProgressDlg::FindLine(int acctId) const {
  for (const Line& line : m_lines)
    if (line.acctId == acctId) return &line;
  return nullptr;
}

std::string SyncProgressDlg::PaneText() const {
  std::string text;
  for (const MessageEntry& entry : m_messages) text += entry.prefix + entry.text;
  return text;
}
