#pragma once
#include <string>

#include "import/wizard/WizardPage.h"

// "Action Required: Add/Review Transactions": for one symbol whose positions
// differ, the two ways on: add the missing transactions in the transaction
// sheet, or show the symbol's position history. Continue ends with IDOK and
// the chosen option; Cancel with IDCANCEL.
class CBaselineDiscActReqDlg : public WizardPageModel {
 public:
  enum Control { kAddRadio = 1669, kHistoryRadio = 1670, kGroup = 1671, kContinue = 1, kCancel = 2 };
  enum Option { kAddTransactions = 0, kPositionHistory = 1 };

  static const char* const kCaption;

  // The wording of the add choice: 0 missing Buys/Sales, 1 missing Buys, 2
  // missing Sales; other values are 0.
  void SetMode(int mode) { m_Mode = mode >= 0 && mode <= 2 ? mode : 0; }
  int DoModal();

  void OnInitDialog() { m_Option = kPositionHistory; }
  void OnOption(int option) {
    if (option == kAddTransactions || option == kPositionHistory) m_Option = option;
  }
  void OnContinue() { EndPage(kAnswerOk); }

  int GetOption() const { return m_Option; }
  std::string AddText() const;
  static std::string HistoryText() { return "Show \"Position History\" (review, delete or edit)"; }
  static std::string ControlTooltip(int id);
  std::string Caption() const override { return kCaption; }

 private:
  int m_Mode = 0;
  int m_Option = kPositionHistory;
};
