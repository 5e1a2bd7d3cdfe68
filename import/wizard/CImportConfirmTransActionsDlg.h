#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"

// The program's action (a "TransAction" display text) that a broker's action
// word most likely stands for, by a fixed table of keywords; the word itself
// when no keyword fits.
std::string GuessTransAction(const std::string& word);

// The last discovery page of the import wizard, "Confirm Action Types": the
// user confirms or changes the action each action word of the file stands
// for, and may group several words under one keyword (every word beginning
// with the keyword, letter case ignored). The page's result is the action
// map, keyword (lower case) -> action display text, which the profile keeps
// as its action words.
class CImportConfirmTransActionsDlg : public WizardPageModel {
 public:
  // One list row: the word found (or a keyword followed by "*"), the keyword
  // typed for it, the action chosen.
  struct ListRow {
    std::string word;
    std::string keyword;
    std::string action;
  };

  CImportConfirmTransActionsDlg();

  // The actions offered in the third column, in their order.
  static const std::vector<std::string>& ActionChoices();
  static bool IsChoice(const std::string& action);

  // Inputs the wizard sets before DoModal: 1 for a QIF file; the guess map
  // (each word of the file -> its guess; not owned).
  int m_FileKind = 0;
  const std::map<std::string, std::string>* m_Guesses = nullptr;
  // The result: keyword -> action display text.
  std::map<std::string, std::string> m_ActionMap;

  // IDOK, IDCANCEL or kAnswerBack.
  int DoModal();

  std::string Caption() const override { return m_Caption; }
  void OnInitDialog();
  // Rebuilds the list and the action map from the list's rows.
  void RebuildActionList();
  // The end of an in-place edit: column 1 the keyword, column 2 the action.
  void OnEndEdit(int row, int column, const std::string& text);
  // "Continue": every row without keyword takes its own word as keyword.
  void OnContinue();
  void OnBack() { EndPage(kAnswerBack); }
  // The support link.
  bool OnSupportLink();

  const std::vector<ListRow>& ListRows() const { return m_Rows; }
  // The list's columns (heading, width in pixels) and the controls' tooltips by id.
  static const std::vector<std::pair<std::string, int>>& ListColumns();
  static const std::map<int, std::string>& ToolTips();
  const std::vector<std::string>& Instructions() const { return m_Instructions; }

 private:
  std::vector<ListRow> m_Rows;
  std::vector<std::string> m_Instructions;
  std::string m_Caption;
};
