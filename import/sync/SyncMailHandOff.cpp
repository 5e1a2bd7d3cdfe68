#include "import/sync/SyncMailHandOff.h"

#include <atomic>

#include "platform/Process.h"

namespace {
std::atomic<CMapiMailer*> g_mailer{nullptr};
}  // namespace

bool DesktopMailer::Load() {
  m_program = platform::DefaultMailProgram();
  return !m_program.empty();
}

std::vector<std::string> DesktopMailer::BuildArguments(const std::string& program, const MapiMailMessage& message) {
  std::vector<std::string> argv{program, "--utf8"};
  for (const std::string& cc : message.cc) {
    argv.push_back("--cc");
    argv.push_back(cc);
  }
  for (const std::string& bcc : message.bcc) {
    argv.push_back("--bcc");
    argv.push_back(bcc);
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
  for (const std::string& to : message.to) argv.push_back(to);
  return argv;
}

bool DesktopMailer::Send(const MapiMailMessage& message) {
  if (!IsLoaded()) {
    m_lastResult = -1;
    return false;
  }
  platform::ProcessOptions options;
  options.discardOutput = true;
  m_lastResult = platform::RunProcess(BuildArguments(m_program, message), options);
  return m_lastResult == 0;
}

void SetMailer(CMapiMailer* mailer) { g_mailer.store(mailer); }

std::shared_ptr<CMapiMailer> AcquireMailer() {
  if (CMapiMailer* installed = g_mailer.load()) return std::shared_ptr<CMapiMailer>(installed, [](CMapiMailer*) {});
  return std::make_shared<DesktopMailer>();
}
