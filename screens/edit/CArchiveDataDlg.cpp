/*
 * Drives the page that moves trades from before a chosen day into an archive file. DoModal fills
 * the accounts, day limits and labels, then hands over to RunPage; the user's choices only change
 * m_AcctId, m_Picked and the values derived from them. OnOK reads those two, stops on an account
 * with baseline entries, asks for a file and runs HArchiveSettings behind the progress window.
 * After a successful archive it clears the exclusions, then announces the stored change, then
 * refreshes the account selection.
 */
#include "screens/edit/CArchiveDataDlg.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSelectionManager.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/LongShortDiscovery.h"
#include "core/AppState.h"
#include "platform/FileChooser.h"
#include "platform/ProgramFolder.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CArchiveDataDlg::kReadFailedMessage = "Unable to read accounts data.";
const char* const CArchiveDataDlg::kNotReconciledMessage =
    "This account has not been reconciled and the process can not continue.\nYou must first reconcile the account "
    "otherwise this process risks removing transactions that are needed to finish reconciliation.";
const char* const CArchiveDataDlg::kNotReconciledTitle = "Quillmark: Reconcile Process Stopped";
const char* const CArchiveDataDlg::kArchivedMessage = "Data Archived successfully.";

namespace {

// The day of the year: a 29 February the year has not becomes 1 March.
HDateTime InYear(const HDateTime& day, int year) {
  // Month and day change together so that the date built below exists: 02/29/2008 asked for 2009
  // becomes 03/01/2009, while for 2012 it stays 02/29.
  int month = day.GetMonth();
  int d = day.GetDay();
  if (month == 2 && d == 29 && !HDateTime::IsLeapYear(year)) {
    month = 3;
    d = 1;
  }
  return HDateTime(year, month, d);
}

HDateTime DayBefore(const HDateTime& day) {
  // Subtract changes its object in place, so it works on a copy and the caller's day stays as it
  // was.
  HDateTime out(day);
  out.Subtract(0, 0, 1, 0, 0, 0);
  return out;
}

std::string Label(const HDateTime& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", day.GetMonth(), day.GetDay(), day.GetYear());
  return text;
}

// Rebuilds the current moment from year, month and day alone, which drops the time, so the
// picker's latest day and its default are whole days.
PackedTime Today() {
  const HDateTime now(GetNowValue());
  return HDateTime(now.GetYear(), now.GetMonth(), now.GetDay()).GetValue();
}

}  // namespace

CArchiveDataDlg::CArchiveDataDlg() = default;
CArchiveDataDlg::~CArchiveDataDlg() = default;

const std::map<std::string, std::string>& CArchiveDataDlg::ToolTips() {
  static const std::map<std::string, std::string> tips = {
      {"account", "Select account for which QM will archive data."},
      {"date", "Select first day of tax year that QM will retain."},
      {"retainFrom", "Start date of tax year that QM will retain."},
      {"retainTo", "End date of tax year that QM will retain.\nQM will also retain data after this date."},
      {"removeFrom", "Start date of tax year that QM will remove.\nQM will also remove data before this date."},
      {"removeTo", "End date of tax year that QM will remove."},
      {"continue", "Click to continue to next step of archive data."},
      {"close", "Click to close the dialog."},
  };
  return tips;
}

std::string CArchiveDataDlg::ArchiveFolder(const std::string& chosen) {
  // A folder that is not there (the default "Backup" beside the program
  // before any backup was made, a removed or unplugged folder) would leave
  // the chooser in whatever folder the program was started from.
  if (!chosen.empty()) {
    // With an error_code argument is_directory returns false on a failed lookup instead of
    // throwing, so an unreadable path also falls through to the data folder.
    std::error_code error;
    if (std::filesystem::is_directory(platform::NativePath(chosen), error)) return chosen;
  }
  return GetDataFolder();
}

int CArchiveDataDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

// The order matters: m_MaxDay must be known before it can serve as the default for m_Picked, and
// the labels are derived from m_Picked last. A day that is already picked is kept.
void CArchiveDataDlg::OnInitDialog() {
  m_MinDay = HDateTime(1900, 1, 1).GetValue();
  m_MaxDay = Today();
  // The picker shows today until a day is picked.
  if (m_Picked == 0) m_Picked = m_MaxDay;
  m_ContinueEnabled = FillAccounts();
  UpdateSpanLabels();
}

// The result becomes m_ContinueEnabled. A failed read shows a message, while an empty list returns
// false silently. On success the first account is selected.
bool CArchiveDataDlg::FillAccounts() {
  m_Accounts.clear();
  m_AccountIndex = -1;
  AccountsTable table;
  DBQueryResult rows;
  if (!table.GetAccountNames(rows)) {
    ShowMessage(kReadFailedMessage, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  for (int i = 0; i < rows.size(); ++i) {
    const HRow& row = rows[i];
    // Both the id and the name cell are needed; a shorter row is passed over rather than read
    // beyond its end.
    if (row.size() < 2) continue;
    m_Accounts.emplace_back(std::atoi(row[0].c_str()), row[1]);
  }
  if (m_Accounts.empty()) return false;
  SelectAccount(0);
  return true;
}

void CArchiveDataDlg::SelectAccount(int index) {
  // An index outside the list leaves the earlier selection and m_AcctId untouched.
  if (index < 0 || index >= static_cast<int>(m_Accounts.size())) return;
  m_AccountIndex = index;
  m_AcctId = m_Accounts[static_cast<size_t>(index)].first;
}

void CArchiveDataDlg::OnDateChange(PackedTime day) {
  const HDateTime d(day);
  // The time of day is dropped so that the cut-off later given to the archive is the start of the
  // picked day.
  m_Picked = HDateTime(d.GetYear(), d.GetMonth(), d.GetDay()).GetValue();
  UpdateSpanLabels();
}

void CArchiveDataDlg::UpdateSpanLabels() {
  // Picking 04/06/2023 shows 04/06/2023 to 04/05/2024 as kept and 04/06/2022 to 04/05/2023 as
  // removed. The year is shifted before the day is taken off: 03/01/2008 gives 03/01/2009 and then
  // 02/28/2009, whereas the other order would turn 02/29/2008 into 03/01/2009, a day too late.
  const HDateTime d(m_Picked);
  m_RetainFrom = Label(d);
  m_RetainTo = Label(DayBefore(InYear(d, d.GetYear() + 1)));
  m_RemoveFrom = Label(InYear(d, d.GetYear() - 1));
  m_RemoveTo = Label(DayBefore(d));
}

std::string CArchiveDataDlg::ProposedName(PackedTime now) {
  std::string stamp = DateTimeToStamp(now);
  // The first eight characters are the date, so a stamp of 20240315101500 becomes 20240315_101500.
  // A stamp without a time part gets no separator.
  if (stamp.size() > 8) stamp.insert(8, "_");
  return "Tax_YR_Archive_" + stamp;
}

std::string CArchiveDataDlg::ArchivedMessage(const ArchiveCounts& moved, const std::string& path,
                                             const std::vector<std::string>& keptByEvents) {
  std::string text = std::string(kArchivedMessage) + "\n";
  // The reason "none is settled" is given only when no event kept a trade back; otherwise the
  // lines added below tell why trades stayed.
  if (moved.Total() == 0 && keptByEvents.empty())
    text += "No trade was moved (none before the day chosen is settled): the archive file holds the accounts only";
  else if (moved.Total() == 0)
    text += "No trade was moved: the archive file holds the accounts only";
  else
    text += moved.Text() + (moved.Total() == 1 ? " was" : " were") + " moved into the archive file";
  for (const std::string& kept : keptByEvents) text += "\n" + kept + ".";
  return text + "\n" + path;
}

void CArchiveDataDlg::OnOK() {
  const HDateTime cutOff(m_Picked);
  // Checked before the file dialog, so that no file is asked for when the archive can't go ahead.
  if (HasBaselineEntries(m_AcctId)) {
    ShowMessageCaption(kNotReconciledMessage, kNotReconciledTitle, platform::kMbOk);
    EndPage(kAnswerCancel);
    return;
  }
  FileDialogRequest request;
  request.save = true;
  request.title = "Archive Prior Year(s) Data As...";
  request.filters = {{"Tax Archive File (*.ar)", "*.ar"}};
  request.defaultExtension = "ar";
  request.proposedName = ProposedName(GetNowValue());
  request.startFolder = ArchiveFolder(m_StartFolder);
  request.overwritePrompt = true;
  IFileDialogs* dialogs = m_Dialogs ? m_Dialogs : InstalledFileDialogs();
  std::string path;
  if (!dialogs || !dialogs->Choose(request, path) || path.empty()) {
    EndPage(kAnswerCancel);
    return;
  }
  // Both kinds of separator are accepted. "/data/tax/a.ar" splits into "/data/tax" and "a.ar", and
  // a bare "a.ar" goes to the current folder.
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  HArchiveSettings archive;
  archive.SetAccountId(m_AcctId);
  // Set inside the job through a captured reference and read once RunWithProgress has returned;
  // the job also returns it as its own result.
  bool archived = false;
  platform::RunWithProgress(Caption(), [&](const platform::ProgressReport&) {
    archived = archive.Archive(cutOff, folder, name);
    return archived;
  });
  if (archived) {
    // The archived years' trades are gone: the data set is another one, and
    // the pairs left off the forms in it are forgotten.
    if (HGroupManager* groups = GetGroupManager()) groups->Exclusions().Clear();
    FollowStoredRefresh("");
    if (HSelectionManager* selection = HSelectionManager::Get()) {
      // An m_AcctId of -1 stands for no single account, so the whole selection is reloaded.
      if (m_AcctId == -1)
        selection->Reload();
      else
        selection->RefreshAccount(GetQuillmarkApp()->GetCriteria().m_AccountId);
    }
    ShowMessage(ArchivedMessage(archive.Archived(), path, archive.KeptByEvents()), platform::kMbOk | platform::kMbIconInformation);
  } else {
    ShowMessage(archive.GetMessage(), platform::kMbOk | platform::kMbIconError);
  }
  EndPage(kAnswerOk);
}
