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
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProbeProcess.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Probe;
using qmtest::RunProbe;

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

// A first start killed at any moment of its first second and a half (while
// the server lays out its files, writes them out, or the tables are made)
// leaves a home whose next start opens with every table and seed row.
TEST(ProcessStart, AFirstStartKilledAtAnyMomentLeavesAHomeThatOpens) {
  ASSERT_EQ(CompleteCreation().substr(0, 13), "ok created=1 ");
  for (int afterMs : {0, 40, 120, 250, 400, 600, 800, 1000, 1300}) {
    SCOPED_TRACE(afterMs);
    std::string home = qmtest::MakeTempFolder("kill-first-" + std::to_string(afterMs));
    Probe first({home, "open"});
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    first.Signal(SIGKILL);
    first.Wait();
    std::string next = RunProbe({home, "open"});
    EXPECT_EQ(next.substr(0, 3), "ok ") << next;
    EXPECT_EQ(RowsOf(next), RowsOf(CompleteCreation())) << next;
    EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
  }
}

// A first start ended while the server laid out its files leaves its mark:
// whatever the files hold (here a system space cut short), the next start
// moves the folder aside and begins afresh. A home whose first start ended
// has no mark, and its files are kept whatever happens to them.
TEST(ProcessStart, AFirstStartCutShortWhileTheServerLaysOutItsFilesIsMadeAgain) {
  std::string home = qmtest::MakeTempFolder("cut-short-layout");
  ASSERT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=1 ");
  EXPECT_FALSE(std::filesystem::exists(home + "/mysql/first-start.pending"));
  std::string data = home + "/mysql/data";
  std::filesystem::resize_file(data + "/ibdata1", 16384 * 3);
  std::ofstream(home + "/mysql/first-start.pending");
  std::string next = RunProbe({home, "open"});
  EXPECT_EQ(next.substr(0, 13), "ok created=1 ") << next;
  EXPECT_EQ(RowsOf(next), RowsOf(CompleteCreation()));
  EXPECT_TRUE(std::filesystem::exists(data + ".unfinished/ibdata1"));
  EXPECT_FALSE(std::filesystem::exists(home + "/mysql/first-start.pending"));
  EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
}

// A first start ended before the server wrote its system space leaves a
// space of zeros: the next start moves that folder aside and begins afresh.
TEST(ProcessStart, AStoreNeverWrittenToTheDiskIsMovedAsideAndMadeAgain) {
  std::string home = qmtest::MakeTempFolder("unwritten-store");
  ASSERT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=1 ");
  std::string data = home + "/mysql/data";
  {
    std::fstream f(data + "/ibdata1", std::ios::in | std::ios::out | std::ios::binary);
    std::string zeros(16384, '\0');
    f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  std::string next = RunProbe({home, "open"});
  EXPECT_EQ(next.substr(0, 13), "ok created=1 ") << next;
  EXPECT_EQ(RowsOf(next), RowsOf(CompleteCreation()));
  EXPECT_TRUE(std::filesystem::exists(data + ".unfinished/ibdata1"));
  EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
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

namespace {

// The server's temporary files hold the user's data: they stay in the home,
// in a folder of the owner's alone, and what a killed run left there is gone
// at the next start.
TEST(ProcessStart, TheServersTemporaryFilesStayInTheHomeAndAreClearedAtStart) {
  const std::string home = qmtest::MakeTempFolder("server-tmpdir");
  ASSERT_EQ(RunProbe({home, "open"}).rfind("ok ", 0), 0u);
  const std::string folder = home + "/mysql/tmp";
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::ofstream(folder + "/#sql-left-by-a-kill.MAD") << "user data";
  ASSERT_EQ(RunProbe({home, "open"}).rfind("ok ", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(folder + "/#sql-left-by-a-kill.MAD"));
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// "keys TYPES trades=N pairs=N dump=HASH" without the types.
std::string KeptData(const std::string& keysLine) {
  const size_t p = keysLine.find(" trades=");
  return p == std::string::npos ? "<none>" : keysLine.substr(p);
}
}  // namespace

// A home made when symbol names were stored in fixed width is converted at
// its next start, once, with every row kept as it was.
TEST(ProcessStart, AHomeWithFixedWidthSymbolNamesIsConvertedOnceAtStart) {
  std::string home = qmtest::MakeTempFolder("fixed-keys");
  ASSERT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=1 ");
  ASSERT_EQ(RunProbe({home, "data", "Old keys", "250"}).substr(0, 5), "state");
  const std::string before = RunProbe({home, "fixedkeys"});
  ASSERT_EQ(before.substr(0, 10), "keys char ") << before;
  EXPECT_NE(before.find(" trades=250 "), std::string::npos) << before;
  EXPECT_EQ(RunProbe({home, "open"}).substr(0, 13), "ok created=0 ");
  const std::string after = RunProbe({home, "keys"});
  EXPECT_EQ(after.substr(0, 13), "keys varchar ") << after;
  EXPECT_EQ(KeptData(after), KeptData(before));
  // A new home has them in variable width from the start.
  std::string fresh = qmtest::MakeTempFolder("fresh-keys");
  ASSERT_EQ(RunProbe({fresh, "open"}).substr(0, 13), "ok created=1 ");
  EXPECT_EQ(RunProbe({fresh, "keys"}).substr(0, 13), "keys varchar ");
}
