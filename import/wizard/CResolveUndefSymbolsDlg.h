#pragma once
#include <map>
#include <set>
#include <string>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// The import step "Import - Resolve": the user gives each symbol of the file
// that the symbol table lacks its security type. This is the step's model as
// the import wizard drives it; the page itself (lists, type choice, detail of
// the transactions) is built on it by the maintenance dialogs.
class CResolveUndefSymbolsDlg : public WizardPageModel {
 public:
  CResolveUndefSymbolsDlg() = default;

  // Inputs: the unrecognised symbols with the descriptions the file gave
  // them, and the parsed rows (not owned).
  std::map<std::string, std::string> m_Symbols;
  const HTable* m_Rows = nullptr;
  // The result after IDOK: security type -> the names the user gave it; the
  // names left undefined stand under 14.
  std::map<int, std::set<std::string>> m_Classification;

  // IDOK, or IDCANCEL when the step was abandoned.
  int DoModal() {
    ResetEnd();
    const int answer = RunPage();
    return answer == kAnswerOk ? kAnswerOk : kAnswerCancel;
  }
  // Gives a symbol a security type (from any type it had).
  void SetType(const std::string& symbol, int type) {
    for (auto& [t, names] : m_Classification) names.erase(symbol);
    m_Classification[type].insert(symbol);
  }
  void OnOk() { EndPage(kAnswerOk); }

  std::string Caption() const override { return "Import - Resolve"; }
};
