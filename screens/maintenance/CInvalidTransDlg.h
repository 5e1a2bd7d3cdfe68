#pragma once
#include <array>
#include <string>

#include "import/wizard/WizardPage.h"

class InvalidTransFinder;
class TransRecord;

// "Invalid Baseline Transaction": walks through the closing trades that the
// invalid-transaction finder lists (nothing open before them) one case at a
// time. Each case is resolved by one choice: add the missing opening trade
// (through the transaction sheet), flip the trade to its other side, modify
// it in the sheet, remove it to the month's removed-transactions file, or
// show its position history. The add choice can be applied to every
// remaining case at once. Every resolution is stored when it is made.
//
// DoModal: IDOK only after the run over all cases; IDCANCEL on Cancel and
// after "Finished!" at the end of the walk (at once when there is no case).
class CInvalidTransDlg : public WizardPageModel {
 public:
  enum Control {
    kDescription = 1731,
    kAddRadio = 1734,
    kChangeRadio = 1735,
    kModifyRadio = 1738,
    kRemoveRadio = 1739,
    kHistoryRadio = 1736,
    kApplyAll = 1737,
    kOk = 1,
    kCancel = 2,
  };
  // The choices, in the order of their values.
  enum Choice { kAdd = 0, kChange = 1, kModify = 2, kRemove = 3, kHistory = 4, kChoiceCount = 5 };

  static const char* const kCaption;
  static const char* const kFinished;
  static const char* const kRemoveQuestion;
  static const char* const kUnableToDelete;
  // Heads the refusals of an "Apply to all" run that could not store every
  // opening trade.
  static const char* const kNotAllAdded;

  CInvalidTransDlg() = default;

  // The account whose cases are walked; -1 all accounts of the client.
  int m_AcctSelector = -1;

  // Takes the finder (a search with progress), shows the first case and runs
  // the page; "Finished!" without a page when there is none.
  int DoModal();

  // The first case (rescan off), as DoModal does before showing the page.
  void OnInitDialog();
  // The next case of the selected account: with rescan the case's account is
  // examined again (the other accounts' lists stay); none left: "Finished!"
  // and the end with IDCANCEL.
  void ShowNextCase(bool rescan);

  // A click on one of the five choices.
  void OnChoice(int choice);
  // The apply-to-all check box (only while it is enabled).
  void SetApplyAll(bool on);
  // OK: the chosen resolution.
  void OnOK();

  // What the form shows.
  const std::string& Description() const { return m_Description; }
  // The caption of a choice (the template's for those without a case text).
  std::string ChoiceText(int choice) const;
  bool IsChoiceEnabled(int choice) const { return choice >= 0 && choice < kChoiceCount && m_Enabled[choice]; }
  int GetChoice() const { return m_Choice; }
  bool IsApplyAll() const { return m_ApplyAll; }
  bool IsApplyAllEnabled() const { return m_ApplyAllEnabled; }
  // The transaction shown; 0 when none.
  int CurrentId() const { return m_CurrentId; }

  static std::string ControlTooltip(int id);
  std::string Caption() const override { return kCaption; }

 private:
  // The account whose cases come next: the selector's, or the lowest id of
  // the client's accounts with cases; -1 when none has any.
  int NextAccount() const;
  void BuildTexts(const TransRecord& record);
  // The case is done: off the finder's lists, the next one shown.
  void Resolved(bool rescan);
  void Finish(int result);

  InvalidTransFinder* m_Finder = nullptr;
  int m_CurrentId = 0;
  int m_CurrentAcct = -1;
  std::string m_Symbol;
  std::string m_Description;
  std::string m_AddText;
  std::string m_ChangeText;
  std::string m_RemoveText;
  std::array<bool, kChoiceCount> m_Enabled{true, false, false, false, true};
  int m_Choice = kHistory;
  bool m_ApplyAll = false;
  bool m_ApplyAllEnabled = false;
};
