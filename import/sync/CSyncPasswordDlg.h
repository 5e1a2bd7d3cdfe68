#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// The "Sync Password Change Request" dialog: collects a new password for
// each account whose server asked for one. Accounts of the same name share
// one password.
//
// Passwords are never shown: both entries are password fields, selecting an
// account leaves the new-password entry empty, and the list shows one "*"
// per character of a password set.
class CSyncPasswordDlg : public WizardPageModel {
 public:
  static const char* const kMismatch;         // "Both passwords should match"
  static const char* const kMismatchCaption;  // "Password mismatch"
  static const char* const kStillRequired;    // "Some accounts still require new password"
  static const char* const kCancelQuestion;   // the question of Cancel
  static const char* const kCancelCaption;    // "Terminate Sync Process"
  // The most characters an entry takes.
  static constexpr size_t kMaxEntry = 30;

  struct Line {
    int acctId = 0;
    std::string name;
    std::string newPassword;  // the column's text: one "*" per character
  };

  CSyncPasswordDlg();
  std::string Caption() const override { return "Sync Password Change Request"; }

  // Before the dialog is shown: the accounts (acct_id to acct_name); every
  // name gets an empty password.
  void SetAccounts(const std::map<int, std::string>& accounts);
  int DoModal();

  // ------------------------------------------------ the page (UI thread)
  // One line per account in ascending acct_id order, the first selected,
  // OK disabled, the focus in the new-password entry.
  void OnInitDialog();
  // Typing: each entry keeps at most kMaxEntry characters.
  void SetNewPasswordText(const std::string& text);
  void SetConfirmText(const std::string& text);
  // Selecting a line other than the selected one; false for a line outside
  // the list.
  bool SelectLine(int line);
  void OnSetPassword();
  void OnOK();
  // Cancel (button 2 or Escape): asks first; Yes closes with IDCANCEL.
  void OnCancelButton();
  // After IDOK: acct_id to the password stored for the account's name.
  void GetNewPasswords(std::map<int, std::string>& out) const;

  const std::vector<Line>& Lines() const { return m_lines; }
  int GetSelectedLine() const { return m_selected; }
  // The caption of the "Account:" group: the selected account's name.
  const std::string& AccountCaption() const { return m_current; }
  const std::string& NewPasswordText() const { return m_newText; }
  const std::string& ConfirmText() const { return m_confirmText; }
  bool IsSetPasswordEnabled() const { return m_setEnabled; }
  bool IsOkEnabled() const { return m_okEnabled; }
  bool IsFocusInNewPassword() const { return m_focusNew; }
  // Both entries are password fields (their text is never shown).
  static constexpr bool EntriesArePasswordFields() { return true; }

 private:
  void UpdateSetEnabled();

  std::string m_newText;
  std::string m_confirmText;
  std::string m_current;
  mutable std::mutex m_lock;
  std::map<std::string, std::string> m_passwords;  // guarded by m_lock
  std::map<int, std::string> m_accounts;           // guarded by m_lock
  std::vector<Line> m_lines;
  int m_selected = -1;
  bool m_setEnabled = false;
  bool m_okEnabled = false;
  bool m_focusNew = false;
};
