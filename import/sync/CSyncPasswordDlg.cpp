/*
 * Collects one new password per account name and hands them out by account id. SetAccounts must
 * run before the page opens, because OnInitDialog builds the visible lines from its map.
 * OnSetPassword then stores each confirmed entry and moves on to the next open line, and
 * GetNewPasswords maps the stored values back to ids. The lock covers the two maps; the lines and
 * entry texts are used without it and belong to the UI thread.
 */
#include "import/sync/CSyncPasswordDlg.h"

#include "core/Messages.h"

const char* const CSyncPasswordDlg::kMismatch = "Both passwords should match";
const char* const CSyncPasswordDlg::kMismatchCaption = "Password mismatch";
const char* const CSyncPasswordDlg::kStillRequired = "Some accounts still require new password";
const char* const CSyncPasswordDlg::kCancelQuestion =
    "These accounts require change of password for Sync to continue. Are you sure you want to cancel Sync for "
    "these accounts";
const char* const CSyncPasswordDlg::kCancelCaption = "Terminate Sync Process";

namespace {

// The text cut to at most the given number of UTF-8 characters.
std::string CutChars(const std::string& text, size_t chars) {
  // A byte of the form 10xxxxxx continues a UTF-8 character, so only other bytes count as a new
  // one. The cut falls just before the character after the limit, never inside one: with a limit
  // of 2, "aéb" (4 bytes) becomes "aé" (3 bytes).
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == chars) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

size_t CharCount(const std::string& text) {
  size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

CSyncPasswordDlg::CSyncPasswordDlg() = default;

void CSyncPasswordDlg::SetAccounts(const std::map<int, std::string>& accounts) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_passwords.clear();
  m_accounts = accounts;
  // Indexing creates an empty entry for each name. OnOK depends on these entries, since it finds a
  // missing password by looking for an empty value.
  for (const auto& [id, name] : m_accounts) m_passwords[name];
}

int CSyncPasswordDlg::DoModal() {
  ResetEnd();
  return RunPage();
}

void CSyncPasswordDlg::OnInitDialog() {
  m_lines.clear();
  m_selected = -1;
  m_current.clear();
  m_newText.clear();
  m_confirmText.clear();
  m_setEnabled = false;
  m_okEnabled = false;
  m_focusNew = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [id, name] : m_accounts) m_lines.push_back(Line{id, name, std::string()});
  }
  if (m_lines.empty()) return;
  m_selected = 0;
  m_current = m_lines[0].name;
  m_focusNew = true;
}

void CSyncPasswordDlg::SetNewPasswordText(const std::string& text) {
  m_newText = CutChars(text, kMaxEntry);
  UpdateSetEnabled();
}

void CSyncPasswordDlg::SetConfirmText(const std::string& text) {
  m_confirmText = CutChars(text, kMaxEntry);
  UpdateSetEnabled();
}

void CSyncPasswordDlg::UpdateSetEnabled() { m_setEnabled = !m_newText.empty() && !m_confirmText.empty(); }

bool CSyncPasswordDlg::SelectLine(int line) {
  if (line < 0 || line >= static_cast<int>(m_lines.size())) return false;
  // Selecting the current line again keeps what has been typed so far.
  if (line == m_selected) return true;
  m_selected = line;
  m_current = m_lines[static_cast<size_t>(line)].name;
  // The stored password is not put back into the entry.
  m_newText.clear();
  m_confirmText.clear();
  m_setEnabled = false;
  return true;
}

void CSyncPasswordDlg::OnSetPassword() {
  if (m_newText == m_confirmText) {
    const std::string stars(CharCount(m_newText), '*');
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (!m_current.empty()) m_passwords[m_current] = m_newText;
    }
    if (!m_current.empty() && m_selected >= 0) m_lines[static_cast<size_t>(m_selected)].newPassword = stars;
  } else {
    ShowMessageCaption(kMismatch, kMismatchCaption, platform::kMbOk | platform::kMbIconWarning);
  }
  // Cleared here as well as in SelectLine, which leaves the entries alone when the line it is
  // given is already selected.
  m_newText.clear();
  m_confirmText.clear();
  m_setEnabled = false;

  const int count = static_cast<int>(m_lines.size());
  for (int step = 1; step <= count; ++step) {
    const int line = ((m_selected < 0 ? -1 : m_selected) + step) % count;
    if (m_lines[static_cast<size_t>(line)].newPassword.empty()) {
      SelectLine(line);
      m_focusNew = true;
      return;
    }
  }
  if (count > 0) m_okEnabled = true;
}

void CSyncPasswordDlg::OnOK() {
  bool complete = true;
  {
    // Checks the stored passwords and not the stars in the list.
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [name, password] : m_passwords)
      if (password.empty()) complete = false;
  }
  if (complete) {
    EndPage(kAnswerOk);
    return;
  }
  ShowMessage(kStillRequired, platform::kMbOk | platform::kMbIconWarning);
}

void CSyncPasswordDlg::OnCancelButton() {
  if (ShowMessageCaption(kCancelQuestion, kCancelCaption, platform::kMbYesNo | platform::kMbIconQuestion) ==
      platform::kIdYes)
    EndPage(kAnswerCancel);
}

void CSyncPasswordDlg::GetNewPasswords(std::map<int, std::string>& out) const {
  out.clear();
  std::lock_guard<std::mutex> guard(m_lock);
  for (const auto& [id, name] : m_accounts) {
    auto found = m_passwords.find(name);
    out[id] = found == m_passwords.end() ? std::string() : found->second;
  }
}
