#include "platform/Process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

std::string FindProgram(const std::string& name) {
  if (name.empty()) return "";
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      struct stat st {};
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return "";
}

int RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty()) return -1;
  std::string program = FindProgram(argv[0]);
  if (program.empty()) return -1;

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  std::vector<std::string> envText;
  for (char** e = environ; e && *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    if (!options.extraEnvironment.count(key)) envText.push_back(entry);
  }
  for (const auto& [k, v] : options.extraEnvironment) envText.push_back(k + "=" + v);
  std::vector<char*> env;
  for (auto& e : envText) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (options.feedStdin) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      return -1;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  }
  if (!options.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());

  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (options.feedStdin) {
    close(pipeFds[0]);
    if (rc == 0) {
      // A child that does not read its input must not kill us with SIGPIPE.
      struct sigaction ignore {}, previous {};
      ignore.sa_handler = SIG_IGN;
      sigaction(SIGPIPE, &ignore, &previous);
      const char* p = options.stdinText.data();
      size_t left = options.stdinText.size();
      while (left > 0) {
        ssize_t n = write(pipeFds[1], p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<size_t>(n);
      }
      sigaction(SIGPIPE, &previous, nullptr);
    }
    close(pipeFds[1]);
  }
  if (rc != 0) return -1;
  if (!options.wait) return 0;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DefaultBrowserProgram() { return FindProgram("xdg-open"); }
std::string DefaultMailProgram() { return FindProgram("xdg-email"); }

bool OpenUrl(const std::string& url) {
  std::string browser = DefaultBrowserProgram();
  if (browser.empty()) return false;
  ProcessOptions options;
  options.wait = false;
  return RunProcess({browser, url}, options) == 0;
}

}  // namespace platform
