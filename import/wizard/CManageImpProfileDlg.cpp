/*
 * Runs the page on which stored import profiles are ticked and then deleted or exported, and on
 * which a profile file is read in. Names come from the store into m_Rows through Refresh,
 * SetChecked marks them there, and CheckedNames hands the ticked ones to a short-lived store
 * object. Refresh builds the rows anew, so ticks do not survive it. For an export, CanExport is
 * asked before the save dialog and OnExport is called with its result.
 */
#include "import/wizard/CManageImpProfileDlg.h"

#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "ledgerbase/DBQueryResult.h"

int CManageImpProfileDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  RunPage();
  // The answer is the same however the page was closed, as each action has already gone to the
  // store.
  return kAnswerCancel;
}

void CManageImpProfileDlg::Refresh() {
  HImportProfileStore store;
  // Cleared before the query, so a failed one leaves an empty list and not outdated rows.
  m_Rows.clear();
  DBQueryResult result;
  if (!store.GetProfileList(result)) return;
  for (const HRow& row : result) {
    // Built-in profiles are not listed, so they cannot be ticked for deletion or export.
    if (row.empty() || CImportSelectProfileDlg::IsBuiltInProfile(row[0])) continue;
    ListRow listed;
    listed.name = row[0];
    listed.created = row.size() > 1 ? row[1] : "";
    listed.lastUsed = row.size() > 2 ? row[2] : "";
    listed.broker = row.size() > 3 ? row[3] : "";
    m_Rows.push_back(listed);
  }
}

void CManageImpProfileDlg::SetChecked(int row, bool checked) {
  // The sign is tested before the cast, since -1 would turn into a huge index.
  if (row >= 0 && static_cast<size_t>(row) < m_Rows.size()) m_Rows[static_cast<size_t>(row)].checked = checked;
}

std::vector<std::string> CManageImpProfileDlg::CheckedNames() const {
  std::vector<std::string> names;
  for (const ListRow& row : m_Rows)
    if (row.checked) names.push_back(Trim(row.name));
  return names;
}

void CManageImpProfileDlg::OnImport(const std::string& path) {
  if (!path.empty()) {
    // The path stays as chosen: this system's file names tell letter case apart.
    HImportProfileStore store;
    // The refused rows are named with their reasons, one line each.
    auto withReasons = [&store](std::string text) {
      // The store is captured by reference because its reasons exist only after ImportFile has
      // run.
      for (const std::string& reason : store.RefusedReasons()) text += "\n" + reason;
      return text;
    };
    if (!store.ImportFile(path))
      ShowMessage(withReasons("Unable to import profile."), platform::kMbIconInformation);
    else if (store.RefusedRows() > 0)
      ShowMessage(withReasons(std::to_string(store.RefusedRows()) +
                              " row(s) of the profile file could not be stored; the rest was imported."),
                  platform::kMbIconWarning);
  }
  Refresh();
}

void CManageImpProfileDlg::OnDelete() {
  if (m_Rows.empty()) {
    ShowMessage("There is no item to delete.", platform::kMbIconWarning);
    return;
  }
  const std::vector<std::string> names = CheckedNames();
  if (names.empty()) {
    ShowMessage("Please select a profile first.", platform::kMbIconWarning);
    return;
  }
  HImportProfileStore store;
  for (const std::string& name : names) store.Delete(name);
  Refresh();
}

bool CManageImpProfileDlg::CanExport() {
  if (m_Rows.empty()) {
    ShowMessage("There is no item to export.", platform::kMbIconWarning);
    return false;
  }
  if (CheckedNames().empty()) {
    ShowMessage("Please select a profile first.", platform::kMbIconWarning);
    return false;
  }
  return true;
}

void CManageImpProfileDlg::OnExport(const std::string& path) {
  const std::vector<std::string> names = CheckedNames();
  if (names.empty()) return;
  if (!path.empty()) {
    // Splits at the last separator of either kind: "out/rules.ip" gives "out" and "rules.ip",
    // while a bare "rules.ip" goes to the current folder.
    const size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string(".") : path.substr(0, cut);
    const std::string fileName = cut == std::string::npos ? path : path.substr(cut + 1);
    HImportProfileStore store;
    if (!store.ExportFile(folder, fileName, names))
      ShowMessage("Error in exporting profile(s).", platform::kMbIconError);
  }
  Refresh();
}
