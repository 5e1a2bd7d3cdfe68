#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ReplacingFile.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t EntriesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

}  // namespace

TEST(ReplacingFile, ReplacesOnlyWhenCompleteAndOnlyARegularFile) {
  const std::string folder = qmtest::MakeTempFolder("replacing");
  const std::string path = folder + "/export.csv";
  EXPECT_TRUE(platform::WriteFileReplacing(path, "first\r\n"));
  EXPECT_TRUE(platform::WriteFileReplacing(path, "second\r\n"));
  EXPECT_EQ(Slurp(path), "second\r\n");

  // Discarded without Commit: the earlier file stays, nothing else is left.
  {
    platform::ReplacingFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_TRUE(file.Write("third"));
  }
  EXPECT_EQ(Slurp(path), "second\r\n");
  EXPECT_EQ(EntriesIn(folder), 1u);

  // Never a device, a folder or a link, whatever it points to.
  const std::string link = folder + "/link.csv";
  std::filesystem::create_symlink(path, link);
  std::filesystem::create_directory(folder + "/sub");
  for (const std::string& target : {std::string("/dev/null"), link, folder + "/sub", std::string()}) {
    EXPECT_FALSE(platform::IsReplaceablePath(target)) << target;
    EXPECT_FALSE(platform::WriteFileReplacing(target, "x")) << target;
  }
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(Slurp(path), "second\r\n");
  // A folder that does not exist takes nothing.
  EXPECT_FALSE(platform::WriteFileReplacing(folder + "/none/file.csv", "x"));

  // The permission bits asked for.
  const std::string secret = folder + "/secret.ar";
  ASSERT_TRUE(platform::WriteFileReplacing(secret, "s", 0600));
  struct stat info {};
  ASSERT_EQ(::stat(secret.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A disk that fills up during the write (a file size limit in a child
// process stands in for it): the write fails, told by the system's error,
// and the earlier file is whole.
TEST(ReplacingFile, AFullDiskLeavesTheEarlierFileWhole) {
  const std::string folder = qmtest::MakeTempFolder("replacing-full");
  const std::string path = folder + "/report.txf";
  const std::string earlier(200, 'e');
  ASSERT_TRUE(platform::WriteFileReplacing(path, earlier));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int result = 2;
    {
      platform::ReplacingFile file;
      const bool written = file.Open(path) && file.Write(std::string(5000, 'n')) && file.Commit();
      result = written ? 1 : file.Error() == EFBIG ? 0 : 2;
    }
    ::_exit(result);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << (WEXITSTATUS(status) == 1 ? "the write reported success"
                                                                  : "the failure was not told by its system error");
  EXPECT_EQ(Slurp(path), earlier);
  EXPECT_EQ(EntriesIn(folder), 1u);
}

TEST(ReplacingFile, AReplacedFileKeepsItsModeWithinTheModeAskedFor) {
  const std::string folder = qmtest::MakeTempFolder("replacing_modes");
  const std::string path = folder + "/export.csv";
  auto mode = [&] {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
  };
  struct Case {
    int before;  // the mode of the file replaced
    int asked;   // the mode asked for
    int after;
  };
  const Case cases[] = {
      {0600, 0666, 0600},  // made private by the user: stays private
      {0640, 0666, 0640},
      {0644, 0600, 0600},  // an owner-only file never opens up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "first\r\n"));
    ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.before)), 0);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "again\r\n", static_cast<mode_t>(c.asked)));
    EXPECT_EQ(mode(), c.after);
    EXPECT_EQ(Slurp(path), "again\r\n");
  }
}

// A process killed in the middle of a replacing write leaves its new file;
// the next start removes it, and nothing else: not a running process's new
// file, not the files of the folder that only look alike.
TEST(ReplacingFile, TheNewFilesOfAKilledWriterAreRemovedAndNothingElse) {
  const std::string folder = qmtest::MakeTempFolder("replacing-left");
  const std::string path = folder + "/quillmark.ini";
  ASSERT_TRUE(platform::WriteFileReplacing(path, "kept\n"));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::ReplacingFile file;
    if (file.Open(path) && file.Write("half")) ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(EntriesIn(folder), 2u);  // the file and the killed writer's new file

  platform::ReplacingFile mine;
  ASSERT_TRUE(mine.Open(path));
  ASSERT_TRUE(mine.Write("running"));
  // The killed writer's process id, for names of its own below.
  const std::string dead = std::to_string(child);
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      // What a replacing write of a killed process leaves.
      {".budget.qmnew-" + dead + "-0", true},
      {".quillmark.ini.qmnew-" + dead + "-17", true},
      {".a.qmnew-1-2.qmnew-" + dead + "-3", true},
      // A user's files whose names only look alike.
      {".budget.new-2024-12", false},
      {".budget.new-" + dead + "-0", false},
      {".notes.new-abc-1", false},
      {"quillmark.ini.new-1-1", false},
      {".quillmark.ini.new-", false},
      {"budget.qmnew-" + dead + "-0", false},
      {".qmnew-" + dead + "-0", false},
      {".budget.qmnew-" + dead + "-", false},
      {".budget.qmnew--0", false},
      {".budget.qmnew-0" + dead + "-0", false},
      {".budget.qmnew-" + dead + "-00", false},
      {".budget.qmnew-" + dead + "-1x", false},
      {".budget.qmnew-" + dead + "-1-2", false},
      {".budget.qmnew-+" + dead + "-1", false},
      {".budget.qmnew-0-1", false},
      {".budget.qmnew-99999999-1", false},
      {".budget.qmnew-" + dead + "-99999999999", false},
      {".budget.QMNEW-" + dead + "-0", false},
      {"report.csv", false},
      // A running process's new file (the first process of the system).
      {".budget.qmnew-1-0", false},
  };
  for (const Case& c : cases) std::ofstream(folder + "/" + c.name) << "x";
  // A folder of that form is not a file: it stays.
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/.folder.qmnew-" + dead + "-1"));

  EXPECT_EQ(platform::RemoveUnfinishedReplacements(folder), 4);  // the killed writer's and the three above
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(folder + "/" + c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(folder + "/.folder.qmnew-" + dead + "-1"));
  EXPECT_EQ(Slurp(path), "kept\n");
  // The file, this process's new file, the names kept and the folder.
  EXPECT_EQ(EntriesIn(folder), 2u + std::size(cases) - 3u + 1u);
  EXPECT_TRUE(mine.Commit());
  EXPECT_EQ(Slurp(path), "running");
  EXPECT_EQ(platform::RemoveUnfinishedReplacements(folder + "/none"), 0);
}

// A file written under the name UnfinishedPathFor gives, by a process killed
// before it renamed it, goes at the folder's clean-up; the name lies beside
// the target, and a full disk's failure is told by its system error.
TEST(ReplacingFile, AKilledWritersOwnTemporaryNameGoesAtTheCleanUp) {
  const std::string folder = qmtest::MakeTempFolder("replacing-own-temp");
  const std::string target = folder + "/years.ar";
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string temp = platform::UnfinishedPathFor(target);
    std::ofstream(temp) << "written, not renamed";
    const char done = temp.rfind(folder + "/.years.ar.qmnew-", 0) == 0 ? 'y' : 'n';
    (void)!::write(pipeEnds[1], &done, 1);
    ::pause();
    ::_exit(0);
  }
  char done = 0;
  ASSERT_EQ(::read(pipeEnds[0], &done, 1), 1);
  EXPECT_EQ(done, 'y');
  // Still running: its file stays.
  EXPECT_EQ(platform::RemoveUnfinishedReplacements(folder), 0);
  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  EXPECT_EQ(platform::RemoveUnfinishedReplacements(folder), 1);
  EXPECT_EQ(EntriesIn(folder), 0u);
}

// Something other than a regular file at the path is told as such.
TEST(ReplacingFile, AFolderAtThePathIsToldAsSomethingElseStandingThere) {
  const std::string folder = qmtest::MakeTempFolder("replacing-not-a-file");
  platform::ReplacingFile blocked;
  ASSERT_TRUE(std::filesystem::create_directory(folder + "/a folder"));
  EXPECT_FALSE(blocked.Open(folder + "/a folder"));
  EXPECT_EQ(blocked.Error(), EEXIST);
}
