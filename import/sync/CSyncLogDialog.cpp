/*
 * Turns the OFX log channel on or off from a dialog with two radio choices. OnInitDialog reads the
 * channel's state to preselect one, and OnOK acts on the choice then in force. Stopping a log that
 * has a file goes through OfferMail first, and the channel is closed only after that succeeds, so
 * a failed hand-off leaves both the log and the dialog open.
 */
#include "import/sync/CSyncLogDialog.h"

#include <filesystem>
#include <system_error>

#include "core/AppState.h"
#include "core/HLog.h"
#include "core/Messages.h"
#include "import/sync/SyncMailHandOff.h"
#include "platform/StringTable.h"

// One support address for the whole program.
const char* const CSyncLogDialog::kSupportAddress = kSupportMailAddress;
const char* const CSyncLogDialog::kMailSubject = "OFX download Log file";
const char* const CSyncLogDialog::kNoMail = kNoMailProgramText;
const char* const CSyncLogDialog::kLogonFailed = kMailLogonFailedText;
const char* const CSyncLogDialog::kSendFailed = kMailSendFailedText;

namespace {

void RegisterTexts() {
  // Registers the text only while the id still yields an empty string, so a text already in the
  // string table wins.
  if (!platform::LoadStringById(CSyncLogDialog::kStrNoMail).empty()) return;
  platform::RegisterStrings({{CSyncLogDialog::kStrNoMail, CSyncLogDialog::kNoMail}});
}

// The file name of a path: what follows the last separator.
std::string FileNameOf(const std::string& path) {
  // Either slash counts as a separator, so "logs\old/ofx.txt" gives "ofx.txt"; a path without one
  // is returned whole.
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

std::string CSyncLogDialog::MailQuestion() {
  return std::string("Would you like to email the log file to ") + kSupportAddress + " for assistance?";
}

CSyncLogDialog::CSyncLogDialog() { RegisterTexts(); }

int CSyncLogDialog::DoModal() {
  ResetEnd();
  return RunPage();
}

void CSyncLogDialog::OnInitDialog() {
  m_selected = HLog::Instance()->HasChannel(kLogOfx) ? kStopRadio : kStartRadio;
}

void CSyncLogDialog::OnOK() {
  HLog* log = HLog::Instance();
  if (m_selected == kStartRadio) {
    log->Open(kLogOfx, kLogDefaultLevel);
    EndPage(kAnswerOk);
    return;
  }
  std::string path;
  if (!log->GetChannelFileName(kLogOfx, path) || path.empty()) {
    EndPage(kAnswerOk);
    return;
  }
  // Nothing was logged yet, so there is no file to offer: logging just stops.
  std::error_code error;
  // The error_code overload does not throw: a check that fails returns false and is handled like a
  // missing file.
  if (!std::filesystem::exists(path, error)) {
    log->CloseChannel(kLogOfx);
    EndPage(kAnswerOk);
    return;
  }
  if (!OfferMail(path)) return;
  log->CloseChannel(kLogOfx);
  EndPage(kAnswerOk);
}

bool CSyncLogDialog::OfferMail(const std::string& logPath) {
  if (ShowMessage(MailQuestion(), platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes) return true;

  MapiMailMessage message;
  message.to.push_back(kSupportAddress);
  message.subject = kMailSubject;
  message.attachments.push_back(logPath);
  message.attachmentNames.push_back(FileNameOf(logPath));

  return HandOffMail(message);
}
