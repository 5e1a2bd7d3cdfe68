#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"

// The choice "Import Options" that the import entry offers for a file of a
// broker layout: the account to import into ("Select Account To Import
// Into:") and the way ("Select Import Type:" "Automatic Import" or "Manual
// Import"). The current client's accounts are listed, the first selected,
// and "Automatic Import" is chosen when the page opens.
class HImportOptionsPage : public WizardPageModel {
 public:
  HImportOptionsPage();
  std::string Caption() const override { return "Import Options"; }

  const std::vector<std::pair<std::string, std::string>>& Accounts() const { return m_Accounts; }
  // Selects the account of that name (letter case ignored); false when none.
  bool SelectAccountName(const std::string& name);
  void SetAutomaticImport(bool automatic) { m_Automatic = automatic; }
  // True unless "Manual Import" was chosen.
  bool IsAutomaticImport() const { return m_Automatic; }
  // The chosen account's id and name (the first entries of the chosen lists);
  // empty when no account is chosen.
  std::vector<std::string> ChosenIds() const;
  std::vector<std::string> ChosenNames() const;
  // OK closes the page with IDOK when an account is chosen.
  void OnOk();
  int DoModal() { return RunPage(); }

 private:
  std::vector<std::pair<std::string, std::string>> m_Accounts;  // id, name
  int m_Selection = -1;
  bool m_Automatic = true;
};

// The import wizard for files that neither a broker layout nor the OFX
// import takes: the shell installs the runner (the wizard's Run with the
// file's path, true when it ended with OK). Without one the wizard is not
// available and the import ends with false.
using ImportWizardRunner = std::function<bool(const std::string& path)>;
void SetImportWizardRunner(ImportWizardRunner runner);
bool RunImportWizard(const std::string& path);

// The extension by which the import entry decides a file's kind: the text
// from the last "." of the path to its end (the whole path without a dot),
// lowered, then trimmed of surrounding blanks.
std::string ImportFileExtension(const std::string& path);
// True for ".qfx", ".ofx", ".qmqfx" and ".qmofx".
bool IsOfxExtension(const std::string& extension);
