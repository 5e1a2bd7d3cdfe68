/*
 * Builds a command line for the desktop's mail program, runs it, and tells the user when that
 * fails. HandOffMail takes a mailer from AcquireMailer, drives it through Load, Logon, Send and
 * Unload, and shows one message for the first step that fails. The installed mailer and the wait
 * limit are process-wide atomics, read afresh for each send, so a change takes effect from the
 * next one.
 */
#include "import/sync/SyncMailHandOff.h"

#include <atomic>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/StringTable.h"

const char* const kNoMailProgramText =
    "QM can not send this file because it appears your computer does not have E-mail installed.\nPlease notify "
    "your system administrator to add this feature.";
const char* const kMailLogonFailedText = "Unable to login to email client.";
const char* const kMailSendFailedText = "Unable to send data by Email.";

namespace {
// The pointer is only borrowed: whoever installs a mailer must keep it alive until the pointers
// AcquireMailer made from it are gone.
std::atomic<CMapiMailer*> g_mailer{nullptr};
std::atomic<int> g_waitLimitMs{DesktopMailer::kDefaultWaitMs};

// A recipient the hand-off could read as one of its options goes as an address.
std::string RecipientArgument(const std::string& address) {
  return !address.empty() && address[0] == '-' ? "mailto:" + address : address;
}
}  // namespace

// Zero or a negative limit restores the default of 5000 ms.
void DesktopMailer::SetWaitLimit(int milliseconds) { g_waitLimitMs.store(milliseconds > 0 ? milliseconds : kDefaultWaitMs); }

bool DesktopMailer::Load() {
  m_program = platform::DefaultMailProgram();
  return !m_program.empty();
}

std::vector<std::string> DesktopMailer::BuildArguments(const std::string& program, const MapiMailMessage& message) {
  std::vector<std::string> argv{program, "--utf8"};
  for (const std::string& cc : message.cc) {
    argv.push_back("--cc");
    argv.push_back(RecipientArgument(cc));
  }
  for (const std::string& bcc : message.bcc) {
    argv.push_back("--bcc");
    argv.push_back(RecipientArgument(bcc));
  }
  if (!message.subject.empty()) {
    argv.push_back("--subject");
    argv.push_back(message.subject);
  }
  if (!message.body.empty()) {
    argv.push_back("--body");
    argv.push_back(message.body);
  }
  for (const std::string& path : message.attachments) {
    argv.push_back("--attach");
    argv.push_back(path);
  }
  for (const std::string& to : message.to) argv.push_back(RecipientArgument(to));
  return argv;
}

bool DesktopMailer::Send(const MapiMailMessage& message) {
  if (!IsLoaded()) {
    m_lastResult = -1;
    return false;
  }
  platform::ProcessOptions options;
  options.discardOutput = true;
  options.waitLimitMs = g_waitLimitMs.load();
  const int status = platform::RunProcess(BuildArguments(m_program, message), options);
  // Still running after the wait: the mail program has the message.
  m_lastResult = status == platform::kStillRunning ? 0 : status;
  return m_lastResult == 0;
}

void SetMailer(CMapiMailer* mailer) { g_mailer.store(mailer); }

std::shared_ptr<CMapiMailer> AcquireMailer() {
  // The empty deleter leaves the installed mailer alone when the result is released, while the
  // DesktopMailer below is destroyed with its last reference.
  if (CMapiMailer* installed = g_mailer.load()) return std::shared_ptr<CMapiMailer>(installed, [](CMapiMailer*) {});
  return std::make_shared<DesktopMailer>();
}

bool HandOffMail(const MapiMailMessage& message, const std::string& failureNote) {
  // Registered only while the id has no text, so a text already in the table is kept. This has to
  // precede the lookups by id below.
  if (platform::LoadStringById(kStrNoMailProgram).empty())
    platform::RegisterStrings({{kStrNoMailProgram, kNoMailProgramText}});
  const auto withNote = [&failureNote](const std::string& text) {
    return failureNote.empty() ? text : text + "\n\n" + failureNote;
  };
  std::shared_ptr<CMapiMailer> mailer = AcquireMailer();
  bool sent = false;
  if (!mailer->Load() || !mailer->IsLoaded()) {
    if (failureNote.empty())
      ShowMessageId(kStrNoMailProgram, platform::kMbOk | platform::kMbIconWarning);
    else
      ShowMessage(withNote(platform::LoadStringById(kStrNoMailProgram)), platform::kMbOk | platform::kMbIconWarning);
  } else if (!mailer->Logon()) {
    ShowMessage(withNote(kMailLogonFailedText), platform::kMbOk | platform::kMbIconError);
  } else if (!mailer->Send(message)) {
    ShowMessage(withNote(kMailSendFailedText), platform::kMbOk | platform::kMbIconError);
  } else {
    sent = true;
  }
  // Also reached after a failed Load, so a mailer's Unload must cope with not being loaded.
  mailer->Unload();
  return sent;
}
