#pragma once
#include <string>
#include <vector>

#include "import/wizard/WizardPage.h"

// "Manage Import Rules": lists the user's stored import profiles, deletes the
// checked ones and carries them between installations as exchange files. The
// dialog keeps no profile data of its own; every action refills the list.
// The file dialogs belong to the form: the model receives the chosen path
// (empty when the user cancelled).
class CManageImpProfileDlg : public WizardPageModel {
 public:
  struct ListRow {
    bool checked = false;
    std::string name;
    std::string created;
    std::string lastUsed;
    std::string broker;
  };

  // The "Import" file dialog and the "Export" save dialog.
  static constexpr const char* kImportTitle = "Import Rule/Profile...";
  static constexpr const char* kExportTitle = "Save Import Profile As...";
  static constexpr const char* kFileFilter = "Import Profile File (*.ip)";
  static constexpr const char* kDefaultExportName = "QMO_Import_Profile";
  static constexpr const char* kDefaultExtension = "ip";

  CManageImpProfileDlg() = default;

  // IDCANCEL once closed.
  int DoModal();

  std::string Caption() const override { return "Manage Import Rules"; }
  void OnInitDialog() { Refresh(); }
  void Refresh();
  void SetChecked(int row, bool checked);
  // "Import" with the file the user chose (empty: cancelled).
  void OnImport(const std::string& path);
  void OnDelete();
  // "Export": true when the save dialog is to be shown (rows are checked).
  bool CanExport();
  // "Export" with the path the user chose in the save dialog (empty: cancelled).
  void OnExport(const std::string& path);

  const std::vector<ListRow>& Rows() const { return m_Rows; }

 private:
  std::vector<std::string> CheckedNames() const;
  std::vector<ListRow> m_Rows;
};
