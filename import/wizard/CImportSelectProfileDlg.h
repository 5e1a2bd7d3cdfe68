#pragma once
#include <set>
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

class HImportProfileStore;
class HTextSource;

// Page 1a of the import wizard: apply a stored profile unchanged, apply it for
// editing, or start a new profile under a new name. Applying a profile cuts
// the transaction data out of the file text into the working text. The same
// model applies a profile the wizard names without showing the page.
class CImportSelectProfileDlg : public WizardPageModel {
 public:
  // One row of the profile list.
  struct ListRow {
    std::string name;
    std::string created;
    std::string lastUsed;
  };

  static constexpr size_t kMaxNameChars = 48;

  CImportSelectProfileDlg();

  // Inputs the wizard sets before DoModal (not owned).
  HImportProfileStore* m_Store = nullptr;
  const HTextSource* m_FileText = nullptr;
  HTextSource* m_WorkingText = nullptr;
  // The name field; a name given before DoModal is applied without showing the page.
  std::string m_ProfileName;
  int m_NewProfile = 0;
  int m_Edit = 0;
  // 1 for a QIF file, 0 for delimited files.
  int m_Mode = 0;
  // Mode 0: the names the profile list may show.
  std::set<std::string> m_ShownProfiles;

  // The loaded range; -1 is "not set".
  std::string m_PrecKeyword;
  int m_HeadingRow = -1;
  int m_HeadingCol = -1;
  int m_DataRow = -1;
  int m_DataCol = -1;
  std::string m_EndKeyword;

  // IDOK or IDCANCEL.
  int DoModal();
  // Appends the loaded profile's data range of the file text to the working
  // text; false (nothing written) when the preceding keyword is in no line or
  // the heading line lies beyond the text.
  bool ApplyProfile();
  // Loads the profile into the store's record (whatever the outcome) and
  // copies its range into the page.
  void LoadProfile(const std::string& name);

  // The page's controls and handlers.
  std::string Caption() const override { return m_Caption; }
  void OnInitDialog();
  void UpdateControls();
  void OnUseProfile();
  void OnNewProfile();
  void OnEditCheck(bool checked);
  // A list row that became selected and focused.
  void OnSelectRow(int row);
  // Characters typed into the name field, through the name filter ('\b' erases one).
  void TypeName(const std::string& typed);
  // "Continue": true when the page closed with IDOK.
  bool OnContinue();

  const std::vector<std::string>& PreviewLines() const { return m_Lines; }
  const std::vector<ListRow>& ListRows() const { return m_ListRows; }
  const std::string& HelpText() const { return m_HelpText; }
  bool UseChecked() const { return m_UseChecked; }
  bool NewChecked() const { return m_NewChecked; }
  bool UseEnabled() const { return m_UseEnabled; }
  bool EditChecked() const { return m_EditChecked; }
  bool EditEnabled() const { return m_EditEnabled; }
  bool NameEnabled() const { return m_NameEnabled; }
  bool ListEnabled() const { return m_ListEnabled; }
  const std::string& NameText() const { return m_NameText; }
  int SelectedRow() const { return m_SelectedRow; }

  // True for the names of the two built-in profiles.
  static bool IsBuiltInProfile(const std::string& name);

 private:
  std::vector<std::string> m_Lines;
  std::vector<ListRow> m_ListRows;
  std::string m_Caption;
  std::string m_HelpText;
  std::string m_NameText;
  int m_SelectedRow = -1;
  int m_SelectionMark = -1;
  bool m_UseChecked = false;
  bool m_NewChecked = false;
  bool m_UseEnabled = true;
  bool m_EditChecked = false;
  bool m_EditEnabled = true;
  bool m_NameEnabled = true;
  bool m_ListEnabled = true;
};
