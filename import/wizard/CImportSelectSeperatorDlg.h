#pragma once
#include <map>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// Page 2 of the import wizard: the field separator of the delimited file,
// one of five named separators or any other character.
class CImportSelectSeperatorDlg : public WizardPageModel {
 public:
  CImportSelectSeperatorDlg();

  // In and out: the separator; 0 when none is chosen.
  char m_Separator = 0;
  // The file text shown unchanged.
  std::string m_PreviewText;
  // The five named separators by their list text.
  std::map<std::string, char> m_SeparatorNames;

  // IDOK, IDCANCEL or kAnswerBack.
  int DoModal();

  std::string Caption() const override { return "Import"; }
  void OnInitDialog();
  void OnFieldSeparator();
  void OnOther();
  // The list's entry chosen by its text; an unknown text chooses nothing.
  void ChooseListEntry(const std::string& name);
  // The other-separator field's text (at most one character is kept).
  void SetOtherText(const std::string& text);
  // "Continue": true when the page closed with IDOK.
  bool OnContinue();
  void OnBack() { EndPage(kAnswerBack); }

  // The list's entries in the order shown.
  std::vector<std::string> ListEntries() const;
  const std::string& ListChoice() const { return m_ListChoice; }
  const std::string& OtherText() const { return m_OtherText; }
  bool FieldChecked() const { return m_FieldChecked; }
  bool OtherChecked() const { return m_OtherChecked; }
  bool ListEnabled() const { return m_ListEnabled; }
  bool OtherEnabled() const { return m_OtherEnabled; }

 private:
  std::string m_ListChoice;
  std::string m_OtherText;
  bool m_FieldChecked = false;
  bool m_OtherChecked = false;
  bool m_ListEnabled = true;
  bool m_OtherEnabled = true;
};
