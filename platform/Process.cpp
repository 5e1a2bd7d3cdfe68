#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <poll.h>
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

namespace {

// Writes the whole text into the pipe and closes it. A child that does not
// read its input must not kill us with SIGPIPE.
void FeedAndClose(int fd, const std::string& text) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  sigaction(SIGPIPE, &previous, nullptr);
  close(fd);
}

// Starts the program. outFd, when not -1, becomes the child's standard
// output; nullInput gives it an empty standard input when none is fed.
bool Spawn(const std::vector<std::string>& argv, const ProcessOptions& options, int outFd, bool nullInput,
           pid_t& pid) {
  if (argv.empty()) return false;
  std::string program = FindProgram(argv[0]);
  if (program.empty()) return false;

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
      return false;
    }
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  } else if (nullInput) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  else if (options.discardOutput) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (options.discardOutput) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!options.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());

  // The child starts with no signal blocked (the caller may block the stop
  // signals to watch them on a thread of its own) and with SIGPIPE at its
  // default action; other signals ignored on purpose (nohup) stay ignored.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t noSignals, defaults;
  sigemptyset(&noSignals);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &noSignals);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (options.feedStdin) {
    close(pipeFds[0]);
    if (rc == 0) FeedAndClose(pipeFds[1], options.stdinText);
    else close(pipeFds[1]);
  }
  return rc == 0;
}

// The exit status of a child, -1 when it ended by a signal or cannot be waited for.
int WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  pid_t pid = 0;
  if (!Spawn(argv, options, -1, false, pid)) return -1;
  if (!options.wait) return 0;
  if (options.waitLimitMs <= 0) return WaitFor(pid);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.waitLimitMs);
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Still running: a thread of its own reaps it whenever it ends.
  std::thread([pid] { WaitFor(pid); }).detach();
  return kStillRunning;
}

ChildProcess::~ChildProcess() { Terminate(); }

bool ChildProcess::Start(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (m_pid > 0) return false;
  int outFds[2] = {-1, -1};
  if (pipe2(outFds, O_CLOEXEC) != 0) return false;
  pid_t pid = 0;
  bool started = Spawn(argv, options, outFds[1], true, pid);
  close(outFds[1]);
  if (!started) {
    close(outFds[0]);
    return false;
  }
  m_pid = pid;
  m_out = outFds[0];
  m_pending.clear();
  return true;
}

bool ChildProcess::ReadLine(std::string& line, int timeoutMs) {
  auto takeLine = [&]() {
    size_t eol = m_pending.find('\n');
    if (eol == std::string::npos) return false;
    line = m_pending.substr(0, eol);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    m_pending.erase(0, eol + 1);
    return true;
  };
  // At the end of the output a last line without line end still counts.
  auto takeRest = [&]() {
    if (m_pending.empty()) return false;
    line.swap(m_pending);
    m_pending.clear();
    return true;
  };
  if (takeLine()) return true;
  if (m_out < 0) return takeRest();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd pfd{m_out, POLLIN, 0};
    int ready = poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t n = read(m_out, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(m_out);
      m_out = -1;
      return takeRest();
    }
    m_pending.append(buffer, static_cast<size_t>(n));
    if (takeLine()) return true;
  }
}

int ChildProcess::Wait() {
  if (m_out >= 0) {
    close(m_out);
    m_out = -1;
  }
  if (m_pid <= 0) return -1;
  int status = WaitFor(m_pid);
  m_pid = -1;
  return status;
}

int ChildProcess::Terminate() {
  if (m_pid > 0 && kill(m_pid, SIGTERM) == 0) {
    // A child that does not end on the request within a few seconds is
    // ended outright.
    int status = -1;
    if (EndedWithin(5000, status)) return status;
    kill(m_pid, SIGKILL);
  }
  return Wait();
}

bool ChildProcess::EndedWithin(int timeoutMs, int& status) {
  for (int waited = 0; m_pid > 0 && waited < timeoutMs; waited += 50) {
    int raw = 0;
    const pid_t done = waitpid(m_pid, &raw, WNOHANG);
    if (done == m_pid) {
      m_pid = -1;
      Wait();  // closes the pipe
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      return true;
    }
    if (done < 0 && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

int ChildProcess::WaitAtMost(int timeoutMs) {
  int status = -1;
  if (EndedWithin(timeoutMs, status)) return status;
  return m_pid > 0 ? Terminate() : Wait();
}

std::string DefaultBrowserProgram() { return FindProgram("xdg-open"); }
std::string DefaultMailProgram() { return FindProgram("xdg-email"); }

bool OpenUrl(const std::string& url, int waitLimitMs) {
  std::string browser = DefaultBrowserProgram();
  if (browser.empty()) return false;
  // The hand-off ends at once, with its status: 0 when a browser took the
  // address, another when none could be found or started. Where it runs the
  // browser itself it keeps running: that is a browser shown, and the child
  // is reaped when it ends. Every ending child is waited for, so none is left
  // behind defunct.
  ProcessOptions options;
  options.waitLimitMs = waitLimitMs;
  const int status = RunProcess({browser, url}, options);
  return status == 0 || status == kStillRunning;
}

BrowserHandOff::~BrowserHandOff() {
  if (m_state != State::kRunning || m_pid <= 0) return;
  const pid_t pid = m_pid;
  std::thread([pid] { WaitFor(pid); }).detach();
}

bool BrowserHandOff::Start(const std::string& url) {
  if (m_state == State::kRunning) return false;
  m_url = url;
  m_state = State::kFailed;
  const std::string browser = DefaultBrowserProgram();
  if (browser.empty()) return false;
  ProcessOptions options;
  options.wait = false;
  pid_t pid = -1;
  if (!Spawn({browser, url}, options, -1, true, pid)) return false;
  m_pid = pid;
  m_state = State::kRunning;
  return true;
}

BrowserHandOff::State BrowserHandOff::Poll() {
  if (m_state != State::kRunning) return m_state;
  int status = 0;
  const pid_t done = waitpid(m_pid, &status, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return m_state;
  m_state = done == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? State::kOpened : State::kFailed;
  m_pid = -1;
  return m_state;
}

}  // namespace platform
