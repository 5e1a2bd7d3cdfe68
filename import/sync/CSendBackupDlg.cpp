/*
 * Checks the recipient's address, writes a support copy of the data tables and hands it to the
 * mail program as an attachment. OnOK drives the sequence: SendBackup gets a path from
 * ChooseBackupPath, writes the file under a progress display, then passes it to MailBackup. The
 * address and ticket kept by the two change handlers feed these steps: the address becomes the
 * recipient, the ticket goes into the file name and the subject. A step that fails shows its own
 * message or leaves that to the mail hand-off, and returns false or an empty path, which ends the
 * sequence.
 */
#include "import/sync/CSendBackupDlg.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/AppState.h"
#include "core/FileUtil.h"
#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/sync/SyncMailHandOff.h"
#include "model/accounts/HDataManager.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"

namespace {

constexpr const char* kEmailCharacters = "0123456789abcdefghijklmnopqrstuvwxyz_.-@";
constexpr const char* kTicketCharacters = "0123456789_-#abcdefghijklmnopqrstuvwxyz";

// The text less its first character outside the set (letters of either case
// pass).
std::string RemoveFirstOffending(const std::string& text, const char* allowed) {
  // The allowed sets list letters in lower case only, so each character is lowered for the test,
  // while the returned text keeps its original case.
  const std::string set(allowed);
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    // One character goes per call: "a b c" gives "ab c", and the change caused by writing that
    // back gives "abc".
    if (set.find(lower) == std::string::npos) return text.substr(0, i) + text.substr(i + 1);
  }
  return text;
}

// What follows the last folder separator.
std::string FileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string CSendBackupDlg::TicketHowTo() {
  return std::string("To obtain a ticket id, write to ") + kSupportMailAddress +
         " with a meaningful subject and a description of the problem.";
}

std::string CSendBackupDlg::ControlCaption(int id) {
  switch (id) {
    case kIdContinue:
      return "Continue";
    case kIdCancel:
      return "Cancel";
    default:
      return std::string();
  }
}

std::string CSendBackupDlg::ControlTooltip(int id) {
  switch (id) {
    case kIdEmail:
      return "Enter the Email Address.";
    case kIdTicket:
      return "Enter your name initials for distinct file name.";
    case kIdCancel:
      return "Press to close the dialog.";
    case kIdContinue:
      return "Click to proceed.";
    default:
      return std::string();
  }
}

int CSendBackupDlg::DoModal() {
  ResetEnd();
  return RunPage();
}

std::string CSendBackupDlg::OnEmailChanged(const std::string& text) {
  m_Address = RemoveFirstOffending(text, kEmailCharacters);
  return m_Address;
}

std::string CSendBackupDlg::OnTicketChanged(const std::string& text) {
  m_Ticket = RemoveFirstOffending(text, kTicketCharacters);
  return m_Ticket;
}

bool CSendBackupDlg::IsValidEmail(const std::string& address) {
  const size_t at = address.find('@');
  if (at == std::string::npos || at < 1) return false;
  const size_t dot = address.find('.', at);
  if (dot == std::string::npos) return false;
  return dot != at + 1 && dot != address.size() - 1;
}

std::string CSendBackupDlg::DefaultFileName() const {
  std::string stamp = DateTimeToStamp(HDateTime::Now());
  // Splits the date from the time after eight characters. The length test also keeps insert from
  // throwing on a shorter stamp.
  if (stamp.size() > 8) stamp.insert(8, "_");
  std::string name = m_Ticket.empty() ? std::string() : m_Ticket + "_";
  return name + kSupportCopyName + stamp;
}

std::string CSendBackupDlg::Subject() const {
  const std::string subject = "Quillmark Backup Data";
  return m_Ticket.empty() ? subject : "[" + m_Ticket + "]: " + subject;
}

std::string CSendBackupDlg::BackupFolder() {
  return GetProgramFolder() + "/" + kDataFolder + "/" + kSupportFolder;
}

bool CSendBackupDlg::IsSupportCopy(const std::string& path) {
  auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  // The name test finds a copy that was moved elsewhere; the folder test below finds one that was
  // renamed but left in place.
  if (lower(FileNameOf(path)).find(lower(kSupportCopyName)) != std::string::npos) return true;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::path(platform::NativePath(path)).parent_path();
  const fs::path support(platform::NativePath(BackupFolder()));
  // A bare file name has no parent folder and gives false here. The comparison asks the file
  // system, so different spellings of one folder match, and the error code turns a failed lookup
  // into false instead of an exception.
  return !folder.empty() && fs::exists(support, error) && fs::equivalent(folder, support, error);
}

void CSendBackupDlg::OnOK() {
  if (!IsValidEmail(m_Address)) {
    ShowMessage(kInvalidEmail, platform::kMbOk | platform::kMbIconError);
    return;
  }
  // The mail program shows the message before it goes, so the success says
  // which file should be attached.
  if (SendBackup())
    ShowMessage(std::string(kSent) + "\n" + m_BackupPath, platform::kMbOk | platform::kMbIconInformation);
  // Reached after a failed or unsent backup too; only an invalid address returns earlier and keeps
  // the dialog open.
  EndPage(kAnswerOk);
}

bool CSendBackupDlg::SendBackup() {
  const std::string path = ChooseBackupPath();
  if (path.empty()) return false;
  HDataManager* manager = HDataManager::Instance();
  std::vector<std::string> tables;
  const bool written = platform::RunWithProgress("Backing up data...", [&](const platform::ProgressReport&) {
    // The order matters: GetTableList fills the list that WriteBackupFile receives, and an empty
    // list counts as a failure, so no file is written for it.
    return manager->GetTableList(tables, false) && !tables.empty() &&
           manager->WriteBackupFile(path, tables, false);
  });
  if (!written) {
    std::string text = "The support copy could not be written to:\n" + path;
    const DataManagerError error = manager->GetLastError();
    if (error != DataManagerError::None) text += "\n" + std::string(DataManagerErrorText(error));
    text += "\n\nNothing was sent.";
    ShowMessage(text, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  // Set only after a successful write and before mailing, so a failed write keeps the earlier
  // path, and OnOK can name the new file in its success message.
  m_BackupPath = path;
  return MailBackup(path);
}

std::string CSendBackupDlg::ChooseBackupPath() {
  // Reports the folder and returns an empty path, which SendBackup takes as the signal to stop
  // without a second message.
  const auto refuse = [](const std::string& folder) {
    ShowMessage("The folder for the support copy could not be made:\n" + folder + "\n\nNothing was sent.",
                platform::kMbOk | platform::kMbIconError);
    return std::string();
  };
  const std::string data = GetProgramFolder() + "/" + kDataFolder;
  // The data folder comes first because the support folder lies inside it.
  if (!DirectoryExists(data) && !MakeDirectory(data)) return refuse(data);
  const std::string folder = BackupFolder();
  if (!DirectoryExists(folder) && !MakeDirectory(folder)) return refuse(folder);
  const std::string name = DefaultFileName();
  FileDialogRequest request;
  request.save = true;
  request.title = kSaveTitle;
  request.filters = {{"Backup File (*.bk)", "*.bk"}};
  request.defaultExtension = "bk";
  request.proposedName = name;
  request.startFolder = folder;
  request.overwritePrompt = true;
  std::string path;
  IFileDialogs* dialogs = InstalledFileDialogs();
  // Without installed file dialogs this falls through to the proposed name as well, so past the
  // folder checks the result is never empty.
  if (dialogs && dialogs->Choose(request, path) && !path.empty()) return path;
  // Cancelled: the user chose to send with Continue, so the backup goes under
  // its proposed name.
  return folder + "/" + name;
}

bool CSendBackupDlg::MailBackup(const std::string& path) {
  MapiMailMessage message;
  message.to.push_back(m_Address);
  message.subject = Subject();
  message.attachments.push_back(path);
  // Pairs by position with the attachment path above, and carries the bare file name without the
  // local folders.
  message.attachmentNames.push_back(FileNameOf(path));
  // Not sent: the copy stays, and the user is told where to find it to
  // attach it by hand.
  return HandOffMail(message, "The support copy was written to:\n" + path + "\nAttach it to a mail to " + m_Address +
                                  ".");
}
