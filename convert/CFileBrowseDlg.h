#pragma once
#include <string>

#include "convert/ConvertExport.h"
#include "platform/WizardPage.h"

namespace qmconvert {

// The import-location dialog: where the previous version's data lies (one
// ".bk" file, or a folder of several clients) and where its broker list file
// ("brk.xml") is. The caller sets the mode (the id of the Browse button to
// hide), shows it with DoModal and, on IDOK, reads the two paths.
//
// The model holds the two edit texts; the form shows them, writes what the
// user types through SetDatabaseLocation/SetBrokerFilePath and calls the
// button operations. Browsing asks the installed file dialogs
// (InstalledFileDialogs); without any, every Browse answers as cancelled.
// Exported, so that the program's form can show it.
class QM_CONVERT_API CFileBrowseDlg : public WizardPageModel {
 public:
  static constexpr int kTemplateId = 10000;
  // Control ids.
  static constexpr int kIdDatabaseEdit = 10000;
  static constexpr int kIdBrowseFolder = 10001;
  static constexpr int kIdBrokerEdit = 10002;
  static constexpr int kIdBrowseBroker = 10003;
  static constexpr int kIdBrowseDatabase = 10004;
  static constexpr int kIdImport = 1;
  static constexpr int kIdCancel = 2;
  // Modes: a single data set hides the folder button, a folder of several
  // clients hides the file button.
  static constexpr int kModeSingle = kIdBrowseFolder;
  static constexpr int kModeMulti = kIdBrowseDatabase;

  CFileBrowseDlg() = default;

  std::string Caption() const override { return "Select Import Location"; }

  void SetHiddenControlId(int id) { m_HiddenControlId = id; }
  int GetHiddenControlId() const { return m_HiddenControlId; }

  // Shows the dialog through the installed page host (unshown without one:
  // IDCANCEL) and returns IDOK (Import) or IDCANCEL.
  int DoModal();

  // The texts of the two edits: the database location (a ".bk" file or a
  // folder) and the broker file path.
  const std::string& GetDatabaseLocation() const { return m_DatabaseLocation; }
  const std::string& GetBrokerFilePath() const { return m_BrokerFilePath; }
  void SetDatabaseLocation(const std::string& text) { m_DatabaseLocation = text; }
  void SetBrokerFilePath(const std::string& text) { m_BrokerFilePath = text; }

  // The controls as the form lays them out: whether one shows, its caption
  // (empty for the edits) and its tooltip (empty when it has none).
  bool IsControlVisible(int id) const { return id != m_HiddenControlId; }
  static std::string ControlCaption(int id);
  static std::string ControlTooltip(int id);
  static constexpr const char* kDatabaseLabel = "Select the location of database files:";
  static constexpr const char* kBrokerLabel = "Select the location of \"brk.xml\" file:";

  // The buttons.
  void OnBrowseFolder();
  void OnBrowseDatabase();
  void OnBrowseBroker();
  void OnImport();

  static constexpr const char* kFolderTitle = "Please select the folder to import data from.";
  static constexpr const char* kMsgSelectLocation =
      "Please select proper location for database files and brk.xml file";

 private:
  int m_HiddenControlId = 0;
  std::string m_DatabaseLocation;
  std::string m_BrokerFilePath;
};

}  // namespace qmconvert
