/*
 * Carries the state and button actions of the dialog that asks for the old data location and the
 * broker file. The Browse operations put the answers of the installed file dialogs into the two
 * path texts, which the user may also type. OnImport trims and checks both and alone ends the page
 * with IDOK, after which the caller reads the paths.
 */
#include "convert/CFileBrowseDlg.h"

#include <filesystem>
#include <system_error>

#include "platform/FileChooser.h"
#include "platform/MessageBox.h"

namespace qmconvert {

namespace {

// White space at both ends removed.
std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n\v\f";
  // For "  a b " first is 2 and last is 4, so three characters are kept: "a b". Text of blanks
  // alone has no first position and must return before the length is computed.
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Asks the installed dialogs for a file; the answer is the chosen path, or
// the offered name when the dialog was cancelled (or none is installed).
std::string ChooseFile(const FileDialogRequest& request) {
  std::string path;
  IFileDialogs* dialogs = InstalledFileDialogs();
  // The path counts only when Choose reports success; anything it wrote before a cancel is
  // dropped.
  if (dialogs && dialogs->Choose(request, path)) return path;
  return request.proposedName;
}

}  // namespace

// ResetEnd comes before RunPage because the same dialog object may be shown more than once.
int CFileBrowseDlg::DoModal() {
  ResetEnd();
  return RunPage();
}

std::string CFileBrowseDlg::ControlCaption(int id) {
  switch (id) {
    case kIdBrowseFolder:
    case kIdBrowseDatabase:
    case kIdBrowseBroker:
      return "Browse";
    case kIdImport:
      return "&Import";
    case kIdCancel:
      return "&Cancel";
    default:
      return std::string();
  }
}

std::string CFileBrowseDlg::ControlTooltip(int id) {
  switch (id) {
    case kIdDatabaseEdit:
      return "Select Location of QM 2.x DB file.";
    case kIdBrowseFolder:
    case kIdBrowseDatabase:
      return "Click to Browse for QM 2.x DB file.";
    case kIdBrokerEdit:
      return "Select Location of QM 2.x Brk file.";
    case kIdBrowseBroker:
      return "Click to Browse for QM 2.x BRK file.";
    case kIdImport:
      return "Click to continue the process.";
    case kIdCancel:
      return "Click to close the Dialog.";
    default:
      return std::string();
  }
}

// An empty location is first filled with the current directory, which stays in the field even if
// the user cancels. The error_code form keeps a failing lookup from throwing; the field then stays
// empty.
void CFileBrowseDlg::OnBrowseFolder() {
  if (m_DatabaseLocation.empty()) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    if (!error) m_DatabaseLocation = current.string();
  }
  FolderRequest request;
  request.title = kFolderTitle;
  request.startFolder = m_DatabaseLocation;
  std::string chosen;
  IFileDialogs* dialogs = InstalledFileDialogs();
  if (dialogs && dialogs->ChooseFolder(request, chosen) && !chosen.empty()) m_DatabaseLocation = chosen;
}

// Unlike OnBrowseFolder, this assigns the result in every case, so a cancelled choice also
// replaces the earlier text.
void CFileBrowseDlg::OnBrowseDatabase() {
  FileDialogRequest request;
  request.filters = {{"Database File (*.bk)", "*.bk"}};
  request.defaultExtension = "bk";
  m_DatabaseLocation = ChooseFile(request);
}

void CFileBrowseDlg::OnBrowseBroker() {
  FileDialogRequest request;
  request.filters = {{"Broker Help File", "brk.xml"}};
  request.defaultExtension = "xml";
  request.proposedName = "brk.xml";
  m_BrokerFilePath = ChooseFile(request);
}

// The trimmed texts are stored back, so the caller reads them without outer blanks. If either is
// empty, the warning is shown and the page stays open. Whether the paths exist is not checked
// here.
void CFileBrowseDlg::OnImport() {
  m_DatabaseLocation = TrimBlanks(m_DatabaseLocation);
  m_BrokerFilePath = TrimBlanks(m_BrokerFilePath);
  if (m_DatabaseLocation.empty() || m_BrokerFilePath.empty()) {
    platform::PresentMessage(kMsgSelectLocation, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  EndPage(platform::kIdOk);
}

}  // namespace qmconvert
