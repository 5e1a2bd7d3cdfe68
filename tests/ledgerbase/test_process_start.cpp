// Start-up as separate processes see it: a process killed in the middle of a
// write or of the first creation, a second process on a running home, a
// damaged table file, a data folder that cannot be written, and the stop
// signals. Each start runs in a probe process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

extern char** environ;

namespace {

// One probe process with a pipe to its input and one from its output.
class Probe {
 public:
  explicit Probe(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> all = {QM_DBPROBE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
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
    if (posix_spawn(&m_pid, QM_DBPROBE, &fa, &attr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~Probe() {
    if (m_pid > 0 && !m_reaped) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
  }

  // The next line of output; "<none>" when the probe ends or says nothing
  // for a long while (a guard against a hanging run, not a measure of speed).
  std::string Line(int waitMs = 60000) {
    for (;;) {
      size_t nl = m_buffer.find('\n');
      if (nl != std::string::npos) {
        std::string line = m_buffer.substr(0, nl);
        m_buffer.erase(0, nl + 1);
        return line;
      }
      pollfd p{m_out, POLLIN, 0};
      if (poll(&p, 1, waitMs) <= 0) return "<none>";
      char buf[4096];
      ssize_t n = read(m_out, buf, sizeof buf);
      if (n <= 0) return "<none>";
      m_buffer.append(buf, static_cast<size_t>(n));
    }
  }
  void Say(const std::string& line) {
    std::string l = line + "\n";
    ssize_t w = write(m_in, l.data(), l.size());
    (void)w;
  }
  void EndInput() {
    close(m_in);
    m_in = -1;
  }
  void Signal(int sig) { kill(m_pid, sig); }
  // The exit status as a shell shows it (128 + signal for a killed probe).
  int Wait() {
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  bool m_reaped = false;
  std::string m_buffer;
};

std::string RunProbe(const std::vector<std::string>& args) {
  Probe p(args);
  std::string line = p.Line();
  p.EndInput();
  p.Wait();
  return line;
}

// A probe opening a fresh home creates and seeds the database; the rows it
// counts are what a complete creation gives.
std::string CompleteCreation() {
  static std::string seeded;
  if (seeded.empty()) {
    std::string home = qmtest::MakeTempFolder("reference-home");
    seeded = RunProbe({home, "open"});
  }
  return seeded;
}

std::string RowsOf(const std::string& openLine) {
  size_t p = openLine.find("rows=");
  return p == std::string::npos ? "<none>" : openLine.substr(p, openLine.find(' ', p) - p);
}

TEST(ProcessStart, KillsInTheMiddleOfAWriteKeepCommittedRowsOnly) {
  std::string home = qmtest::MakeTempFolder("kill-write");
  std::string expected;
  for (int k = 1; k <= 5; ++k) {
    Probe writer({home, "write", std::to_string(k)});
    ASSERT_EQ(writer.Line(), "committed " + std::to_string(k));
    ASSERT_EQ(writer.Line(), "open");
    writer.Signal(SIGKILL);
    EXPECT_EQ(writer.Wait(), 128 + SIGKILL);
    expected += (expected.empty() ? "" : ",") + std::to_string(k);
  }
  EXPECT_EQ(RunProbe({home, "rows"}), "rows " + expected);
  EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
}

TEST(ProcessStart, AKillDuringTheFirstCreationIsFollowedByACompleteOne) {
  ASSERT_EQ(CompleteCreation().substr(0, 13), "ok created=1 ");
  for (std::string step : {"database", "user_table", "trans_table", "provider_table", "seeds"}) {
    SCOPED_TRACE(step);
    std::string home = qmtest::MakeTempFolder("kill-create-" + step);
    Probe creator({home, "stop-at", step});
    ASSERT_EQ(creator.Line(), "at " + step);
    creator.Signal(SIGKILL);
    creator.Wait();
    std::string next = RunProbe({home, "open"});
    EXPECT_EQ(next.substr(0, 3), "ok ") << next;
    EXPECT_EQ(RowsOf(next), RowsOf(CompleteCreation()));
    // The creation was whole when the process ended after its last step.
    EXPECT_EQ(next.find("created=1") != std::string::npos, step != "seeds") << next;
  }
}

TEST(ProcessStart, ASecondProcessOnARunningHomeIsRefusedAtOnce) {
  std::string home = qmtest::MakeTempFolder("second");
  Probe first({home, "hold"});
  ASSERT_EQ(first.Line(), "ready");
  std::string second = RunProbe({home, "open"});
  EXPECT_NE(second.find("error: Quillmark is already running with the data folder"), std::string::npos) << second;
  first.Say("ping");
  EXPECT_EQ(first.Line(), "pong");
  first.Signal(SIGKILL);
  first.Wait();
  EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
}

TEST(ProcessStart, TheStopSignalsCloseTheDatabaseCleanly) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    std::string home = qmtest::MakeTempFolder("signal-" + std::to_string(sig));
    Probe p({home, "hold"});
    ASSERT_EQ(p.Line(), "ready");
    std::filesystem::path pool = std::filesystem::path(home) / "mysql/data/ib_buffer_pool";
    std::filesystem::remove(pool);
    p.Signal(sig);
    EXPECT_EQ(p.Wait(), 128 + sig);
    // The server writes this file when it is shut down, never when killed.
    EXPECT_TRUE(std::filesystem::exists(pool));
    EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
  }
}

TEST(ProcessStart, AnOrdinaryEndClosesTheDatabaseAndTheFileModeMaskIsKept) {
  std::string home = qmtest::MakeTempFolder("umask");
  EXPECT_NE(RunProbe({home, "open"}).find("umask=kept"), std::string::npos);
  // Written by the server's shutdown at the end of main.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(home) / "mysql/data/ib_buffer_pool"));
}

TEST(ProcessStart, ADamagedTableFileGivesAnErrorNamingTheTable) {
  std::string home = qmtest::MakeTempFolder("damaged");
  ASSERT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=1 ");
  std::string frm = home + "/mysql/data/qm_db/accts_table.frm";
  ASSERT_TRUE(std::filesystem::exists(frm));
  {
    std::fstream f(frm, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(0);
    f.write("garbage!garbage!garbage!", 24);
  }
  std::string line = RunProbe({home, "open"});
  EXPECT_EQ(line.rfind("error: The table accts_table of the database cannot be read", 0), 0u) << line;
}

TEST(ProcessStart, AnUnwritableDataFolderGivesAnErrorNamingIt) {
  std::string home = qmtest::MakeTempFolder("unwritable");
  ASSERT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=1 ");
  // Run as an unprivileged user where the tests run as root; the folders
  // then belong to another user and cannot be written.
  std::filesystem::path data = std::filesystem::path(home) / "mysql/data";
  for (auto p = std::filesystem::path(home); !p.empty() && p != p.parent_path(); p = p.parent_path())
    if (p.string().rfind(std::filesystem::temp_directory_path().string(), 0) == 0 &&
        p != std::filesystem::temp_directory_path())
      chmod(p.c_str(), 0755);
  chmod((home + "/quillmark.lock").c_str(), 0666);
  chmod(data.c_str(), 0555);
  std::string line = RunProbe({"--as-nobody", home, "open"});
  chmod(data.c_str(), 0755);
  EXPECT_NE(line.find("error: The data folder " + data.string() + " cannot be written"), std::string::npos)
      << line;
}

}  // namespace
