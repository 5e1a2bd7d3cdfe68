#pragma once
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"
#include "platform/OleDateTime.h"

// One dialog for two Tools commands:
//   mode 0 "Lock/Unlock Groups": locks (or unlocks) in one step every
//     gain/loss pair closed on or before a date, so later changes cannot
//     alter those results;
//   mode 1 "Smart Time": for one account and a date range, moves trade times
//     so that more opening and closing trades pair up.
// Any other mode is taken as 0. The caller refreshes every screen when
// DoModal returns IDOK.
//
// The form shows the controls the model says for the mode, hands the dates,
// the radios and the account choice in, and closes once the model ended.
class CLockToggleDialog : public WizardPageModel {
 public:
  enum Control {
    kIntro = 1910,
    kRestrictText = 1909,
    kLockRadio = 1650,
    kUnlockRadio = 1651,
    kFirstDate = 1653,   // the lock date; the start date in mode 1
    kSecondDate = 1655,  // the unlock date; the end date in mode 1
    kAccountLabel = 1913,
    kStartLabel = 1912,
    kEndLabel = 1911,
    kAccounts = 1153,
    kOk = 1,
    kCancel = 2,
  };

  static const char* const kFailedMessage;
  static const char* const kSmartTimeFailed;

  explicit CLockToggleDialog(int mode = 0);
  void SetMode(int mode);
  int Mode() const { return m_mode; }

  // Sets the dialog up for its mode and shows it.
  int DoModal();
  void OnInitDialog();

  std::string Caption() const override;
  // The text of a static, label or radio of the mode; empty for none.
  std::string Text(int id) const;
  // Whether a control is shown in the mode.
  bool IsShown(int id) const;
  static std::string ControlTooltip(int id);

  // The pickers' range: 1900-01-01 to today 23:59:59.
  const platform::COleDateTime& RangeFirst() const { return m_rangeFirst; }
  const platform::COleDateTime& RangeLast() const { return m_rangeLast; }
  const platform::COleDateTime& FirstDate() const { return m_first; }
  const platform::COleDateTime& SecondDate() const { return m_second; }
  // A chosen day; false (kept) for one outside the range.
  bool SetFirstDate(const platform::COleDateTime& day);
  bool SetSecondDate(const platform::COleDateTime& day);
  // Mode 0: the date beside the checked radio is editable, the other read-only.
  bool IsFirstDateEditable() const { return m_mode == 1 || m_checked == kLockRadio; }
  bool IsSecondDateEditable() const { return m_mode == 1 || m_checked == kUnlockRadio; }

  // The checked radio (kLockRadio, kUnlockRadio, or 0 for neither).
  int CheckedRadio() const { return m_checked; }
  void OnLockRadio() { m_checked = kLockRadio; }
  void OnUnlockRadio() { m_checked = kUnlockRadio; }
  void ClearRadios() { m_checked = 0; }

  // Mode 1: the accounts (id, name) and the chosen one; -1 for none.
  const std::vector<std::pair<std::string, std::string>>& Accounts() const { return m_accounts; }
  int AccountIndex() const { return m_accountIndex; }
  void SelectAccount(int index);
  bool IsOkEnabled() const { return m_okEnabled; }

  // Mode 0: locks or unlocks up to the date beside the checked radio; IDOK
  // when a pair changed, else IDCANCEL; a failed step is reported and ends
  // with IDCANCEL. Mode 1: smart time over the chosen account's trades of
  // the range that are not yet fully grouped; IDOK. Without an account
  // nothing happens.
  void OnOK();

 private:
  void OkLock();
  void OkSmartTime();

  int m_mode = 0;
  platform::COleDateTime m_rangeFirst, m_rangeLast;
  platform::COleDateTime m_first, m_second;
  int m_checked = kLockRadio;
  std::vector<std::pair<std::string, std::string>> m_accounts;
  int m_accountIndex = -1;
  bool m_okEnabled = true;
};
