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
const char* const CSyncLogDialog::kNoMail =
    "QM can not send this file because it appears your computer does not have E-mail installed.\nPlease notify "
    "your system administrator to add this feature.";
const char* const CSyncLogDialog::kLogonFailed = "Unable to login to email client.";
const char* const CSyncLogDialog::kSendFailed = "Unable to send data by Email.";

namespace {

void RegisterTexts() {
  if (!platform::LoadStringById(CSyncLogDialog::kStrNoMail).empty()) return;
  platform::RegisterStrings({{CSyncLogDialog::kStrNoMail, CSyncLogDialog::kNoMail}});
}

// The file name of a path: what follows the last separator.
std::string FileNameOf(const std::string& path) {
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

  std::shared_ptr<CMapiMailer> mailer = AcquireMailer();
  if (!mailer->Load()) {
    ShowMessageId(kStrNoMail, platform::kMbOk | platform::kMbIconWarning);
    return false;
  }
  bool sent = false;
  if (!mailer->Logon()) {
    ShowMessage(kLogonFailed, platform::kMbOk | platform::kMbIconError);
  } else if (!mailer->Send(message)) {
    ShowMessage(kSendFailed, platform::kMbOk | platform::kMbIconError);
  } else {
    sent = true;
  }
  mailer->Unload();
  return sent;
}
