#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"
#include "model/tax/HArchiveSettings.h"

class IFileDialogs;

// "Archive Prior Tax Year(s)": the user picks an account and the first day
// of the earliest tax year to keep; the dialog shows the span kept and the
// span removed, refuses an account that is not reconciled, asks for the
// archive file and moves the older trades into it through the prior-year
// archive (behind the progress window).
//
// A picked 29 February that the year before or after does not have becomes
// 1 March of that year: picking 02/29/2008 keeps 02/29/2008 to 02/28/2009
// and removes 03/01/2007 to 02/28/2008.
class CArchiveDataDlg : public WizardPageModel {
 public:
  static const char* const kReadFailedMessage;
  static const char* const kNotReconciledMessage;  // 61342
  static const char* const kNotReconciledTitle;
  static const char* const kArchivedMessage;
  // What a finished archive says: kArchivedMessage, how many trades and
  // other entries it moved out of the data, the events that kept trades of
  // the chosen years (each a line), and the file they went into.
  static std::string ArchivedMessage(const ArchiveCounts& moved, const std::string& path,
                                     const std::vector<std::string>& keptByEvents = {});

  CArchiveDataDlg();
  ~CArchiveDataDlg() override;

  std::string Caption() const override { return "Archive Prior Tax Year(s)"; }
  static const std::map<std::string, std::string>& ToolTips();

  // The file dialogs asked for the archive file (not owned; null: the
  // installed ones) and the folder they open in (the "backup" setting).
  void SetFileDialogs(IFileDialogs* dialogs) { m_Dialogs = dialogs; }
  void SetStartFolder(std::string folder) { m_StartFolder = std::move(folder); }
  // The folder where tax archives are written and looked for: the chosen
  // one (the "backup" setting) when it is a folder that exists, else the data
  // folder of the home.
  // The archive's save dialog and the restore's open dialog both start here.
  static std::string ArchiveFolder(const std::string& chosen);

  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  // The accounts (id, name) in the order read; false when there are none or
  // they cannot be read (with "Unable to read accounts data.").
  bool FillAccounts();
  const std::vector<std::pair<int, std::string>>& Accounts() const { return m_Accounts; }
  int AccountIndex() const { return m_AccountIndex; }
  void SelectAccount(int index);
  int AccountId() const { return m_AcctId; }
  bool IsContinueEnabled() const { return m_ContinueEnabled; }

  // The picker: its day and its limits.
  PackedTime PickedDay() const { return m_Picked; }
  PackedTime EarliestDay() const { return m_MinDay; }
  PackedTime LatestDay() const { return m_MaxDay; }
  void OnDateChange(PackedTime day);
  // The four labels, "%m/%d/%Y".
  const std::string& RetainFrom() const { return m_RetainFrom; }
  const std::string& RetainTo() const { return m_RetainTo; }
  const std::string& RemoveFrom() const { return m_RemoveFrom; }
  const std::string& RemoveTo() const { return m_RemoveTo; }
  void UpdateSpanLabels();

  // The archive file's proposed name at the time: "Tax_YR_Archive_" with the
  // date and time stamp, "_" after the date.
  static std::string ProposedName(PackedTime now);

  // "Continue".
  void OnOK();

 private:
  std::vector<std::pair<int, std::string>> m_Accounts;
  int m_AccountIndex = -1;
  int m_AcctId = -1;
  bool m_ContinueEnabled = true;
  PackedTime m_Picked = 0, m_MinDay = 0, m_MaxDay = 0;
  std::string m_RetainFrom, m_RetainTo, m_RemoveFrom, m_RemoveTo;
  IFileDialogs* m_Dialogs = nullptr;
  std::string m_StartFolder;
};
