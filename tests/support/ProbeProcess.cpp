/*
 * Spawns a program with its standard input and output joined to two pipes, so that a test can talk
 * with it line by line. Line collects bytes in m_buffer and cuts lines off its front, so one read
 * may serve several calls. Wait sets m_reaped, and Signal and the destructor check it, because the
 * system may give a reaped process id to another process.
 */
#include "tests/support/ProbeProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qmtest {

Probe::Probe(const std::vector<std::string>& args) : Probe(QM_DBPROBE, args) {}

Probe::Probe(const std::string& program, const std::vector<std::string>& args) {
  int in[2], out[2];
  // The child keeps only the copies made on 0 and 1; the pipe ends themselves close at exec.
  // Otherwise it would hold the write end of its own input and never see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of all, which must stay unchanged until the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The probe starts with every signal at its default, as from a terminal
  // (a test runner may have been started with some ignored).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t allSignals;
  sigfillset(&allSignals);
  posix_spawnattr_setsigdefault(&attr, &allSignals);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (posix_spawn(&m_pid, program.c_str(), &fa, &attr, argv.data(), environ) != 0) m_pid = -1;
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  // With this copy open, read would never report the end of the output.
  close(out[1]);
  m_in = in[1];
  m_out = out[0];
}

Probe::~Probe() {
  if (m_pid > 0 && !m_reaped) {
    kill(m_pid, SIGKILL);
    Wait();
  }
  if (m_in >= 0) close(m_in);
  if (m_out >= 0) close(m_out);
}

std::string Probe::Line(int waitMs) {
  for (;;) {
    size_t nl = m_buffer.find('\n');
    if (nl != std::string::npos) {
      std::string line = m_buffer.substr(0, nl);
      m_buffer.erase(0, nl + 1);
      return line;
    }
    pollfd p{m_out, POLLIN, 0};
    // The limit applies to each wait for more bytes, not to the whole line.
    if (poll(&p, 1, waitMs) <= 0) return "<none>";
    char buf[4096];
    ssize_t n = read(m_out, buf, sizeof buf);
    if (n <= 0) return "<none>";
    m_buffer.append(buf, static_cast<size_t>(n));
  }
}

void Probe::Say(const std::string& line) {
  std::string l = line + "\n";
  ssize_t w = write(m_in, l.data(), l.size());
  (void)w;
}

void Probe::EndInput() {
  if (m_in >= 0) close(m_in);
  m_in = -1;
}

void Probe::Signal(int sig) {
  if (m_pid > 0 && !m_reaped) kill(m_pid, sig);
}

int Probe::Wait() {
  int status = 0;
  if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid) return -1;
  m_reaped = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string RunProbe(const std::vector<std::string>& args) {
  Probe p(args);
  std::string line = p.Line();
  // Lets a probe that reads until its input ends finish before Wait blocks on it.
  p.EndInput();
  p.Wait();
  return line;
}

}  // namespace qmtest
