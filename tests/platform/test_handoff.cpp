// The hand-over between a second start and the running program: a local
// socket in the home, taken only from the same user, for existing regular
// files named in at most 4096 bytes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <mutex>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <string>
#include <vector>

#include "platform/InstanceHandOff.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// How long a second start here waits for the answer: a guard against an
// answer that never comes, far beyond what a machine busy with other work
// takes to answer at once.
constexpr int kAnswerGuardMs = 600000;

class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home = qmtest::MakeTempFolder("handoff-home");
    std::string error;
    ASSERT_TRUE(server.Start(
        home,
        [this](const std::string& path) -> platform::HandOffServer::Take {
          {
            // A program held up while a second start gives up waiting.
            std::unique_lock<std::mutex> guard(mutex);
            asked.push_back(path);
            released.wait(guard, [this] { return !holding; });
          }
          if (busy) return nullptr;
          return [this, path] {
            {
              std::lock_guard<std::mutex> guard(mutex);
              received.push_back(path);
            }
            took.notify_all();
          };
        },
        error))
        << error;
  }
  // The server's thread ends before the members its handler uses go.
  void TearDown() override { server.Stop(); }
  void Release() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      holding = false;
    }
    released.notify_all();
  }
  // What was taken, once at least that many messages were (a confirmed
  // message is taken when the server reads its confirmation, which may be
  // after the second start has returned).
  std::vector<std::string> Received(size_t atLeast = 0) {
    std::unique_lock<std::mutex> guard(mutex);
    took.wait_for(guard, std::chrono::milliseconds(qmtest::kStateGuardMs),
                  [&] { return received.size() >= atLeast; });
    return received;
  }
  // Sends raw bytes as a peer would and gives what came back; with confirm,
  // a "done" is confirmed as a second start does.
  std::string SendRaw(const std::string& bytes, bool confirm = false) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = platform::HandOffSocketPath(home);
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return "<no connection>";
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (!confirm) ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[64];
    ssize_t n;
    while (reply.find('\n') == std::string::npos && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
      reply.append(buffer, static_cast<size_t>(n));
    if (confirm && reply == "done\n") {
      const char yes = 'y';
      if (::send(fd, &yes, 1, MSG_NOSIGNAL) != 1) reply += "<not confirmed>";
      ::shutdown(fd, SHUT_WR);
      // The server closes once it has taken the confirmation.
      while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
      }
    }
    ::close(fd);
    return reply;
  }

  std::string home;
  platform::HandOffServer server;
  std::mutex mutex;
  std::vector<std::string> received;
  std::vector<std::string> asked;
  std::condition_variable released;
  std::condition_variable took;
  bool holding = false;
  std::atomic<bool> busy{false};
};

using platform::HandOffResult;

TEST_F(HandOffTest, AnExistingFileIsHandedOverElseOnlyTheRequestToComeForward) {
  const std::string file = home + "/My Trades.qif";
  std::ofstream(file) << "!Type:Invst\n";
  struct Case {
    std::string sent;
    std::string handled;
  } cases[] = {
      {file, file},
      {"", ""},
      {home, ""},                        // a folder
      {home + "/missing.qif", ""},       // no such file
      {"relative/missing.qif", ""},
      {"/proc/self/status", ""},          // regular files of the system's folders
      {"/proc/self/root/proc/self/status", ""},
      {"/sys/kernel/mm/transparent_hugepage/enabled", ""},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      received.clear();
    }
    EXPECT_EQ(platform::HandOffToRunning(home, c.sent, kAnswerGuardMs), HandOffResult::kTaken) << c.sent;
    EXPECT_EQ(Received(1), std::vector<std::string>{c.handled}) << c.sent;
  }
}

TEST_F(HandOffTest, OverLongCutOrUnterminatedMessagesAreNotTaken) {
  const std::string file = home + "/a.qif";
  std::ofstream(file) << "x";
  const std::string longName = std::string(5000, 'a');
  const std::string cases[] = {
      longName + std::string(1, '\0'),
      std::string(platform::kHandOffMaxPath + 1, '/') + std::string(1, '\0'),
      file,                                   // no terminating zero
      file + std::string(1, '\0') + "more",   // bytes after the zero
  };
  for (const std::string& bytes : cases) {
    EXPECT_EQ(SendRaw(bytes), "") << bytes.size();
  }
  EXPECT_TRUE(Received().empty());
  // A path of exactly the limit is read (and, naming no file, only brings
  // the program forward) once confirmed.
  EXPECT_EQ(SendRaw(std::string(platform::kHandOffMaxPath, '/') + std::string(1, '\0'), true), "done\n");
  EXPECT_EQ(Received(1), std::vector<std::string>{""});
  // The sender itself never sends an over-long path.
  {
    std::lock_guard<std::mutex> guard(mutex);
    received.clear();
  }
  EXPECT_EQ(platform::HandOffToRunning(home, home + "/" + longName, kAnswerGuardMs), HandOffResult::kTaken);
  EXPECT_EQ(Received(1), std::vector<std::string>{""});
}

TEST_F(HandOffTest, TheFolderIsTheOwnersAloneAndTheSocketGoesAtStop) {
  struct stat st {};
  ASSERT_EQ(::stat((home + "/run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::exists(platform::HandOffSocketPath(home)));
  server.Stop();
  EXPECT_FALSE(fs::exists(platform::HandOffSocketPath(home)));
  EXPECT_EQ(platform::HandOffToRunning(home, ""), HandOffResult::kNobody);
  // A folder left open to others is closed again at the next start, and a
  // socket left by an ended program is replaced.
  ::chmod((home + "/run").c_str(), 0755);
  std::ofstream(platform::HandOffSocketPath(home)) << "left over";
  std::string error;
  ASSERT_TRUE(server.Start(home, [](const std::string&) { return platform::HandOffServer::Take([] {}); }, error))
      << error;
  ASSERT_EQ(::stat((home + "/run").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(platform::HandOffToRunning(home, "", kAnswerGuardMs), HandOffResult::kTaken);
}

TEST_F(HandOffTest, NoAnswerWithoutARunningProgram) {
  const std::string other = qmtest::MakeTempFolder("handoff-nobody");
  EXPECT_EQ(platform::HandOffToRunning(other, ""), HandOffResult::kNobody);
}

// A connection to the hand-off socket that sends what it is given, slowly.
class Peer {
 public:
  explicit Peer(const std::string& home) {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = platform::HandOffSocketPath(home);
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Peer() { ::close(fd); }
  bool Send(const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  int fd = -1;
  bool connected = false;
};

double SecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(HandOffTest, IdleAndSlowPeersDoNotHoldUpASecondStart) {
  const std::string file = home + "/c.qif";
  std::ofstream(file) << "x";
  // Eight peers connected and silent, and one sending a byte now and then.
  std::vector<std::unique_ptr<Peer>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<Peer>(home));
    ASSERT_TRUE(idle.back()->connected);
  }
  Peer slow(home);
  ASSERT_TRUE(slow.connected);
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (char c : file) {
      if (stop || !slow.Send(std::string(1, c))) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  });
  HandOffResult result = HandOffResult::kNobody;
  const double seconds = SecondsOf([&] { result = platform::HandOffToRunning(home, file, kAnswerGuardMs); });
  stop = true;
  trickle.join();
  EXPECT_EQ(result, HandOffResult::kTaken);
  EXPECT_EQ(Received(1), std::vector<std::string>{file});
  // A server taking one peer at a time would reach this one only after each
  // of the nine before it had run out of its time, nine times the read
  // limit; answered at once beside them, it takes a small part of one.
  EXPECT_LT(seconds, 8.0 * platform::kHandOffReadLimitMs / 1000);
  EXPECT_EQ(Received(), std::vector<std::string>{file});
  // The silent and the slow peers were dropped once their time was up: the
  // slow one's bytes never became a message.
  char byte;
  EXPECT_EQ(::recv(idle.front()->fd, &byte, 1, 0), 0);
  EXPECT_EQ(::recv(slow.fd, &byte, 1, 0), 0);
  EXPECT_EQ(Received().size(), 1u);
}

TEST_F(HandOffTest, ARunningProgramThatCannotTakeItSaysBusyAndOneThatNeverAnswersTimesOut) {
  const std::string file = home + "/d.qif";
  std::ofstream(file) << "x";
  busy = true;
  EXPECT_EQ(platform::HandOffToRunning(home, file, kAnswerGuardMs), HandOffResult::kBusy);
  EXPECT_EQ(SendRaw(file + std::string(1, '\0')), "busy\n");
  server.Stop();

  // A socket whose program takes no one: the second start gives up within
  // its limit.
  const std::string other = qmtest::MakeTempFolder("handoff-stuck");
  fs::create_directories(other + "/run");
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = platform::HandOffSocketPath(other);
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  HandOffResult result = HandOffResult::kNobody;
  const double seconds = SecondsOf([&] { result = platform::HandOffToRunning(other, file, 500); });
  EXPECT_EQ(result, HandOffResult::kBusy);
  // It waited for the answer, and gave up rather than waiting on (the bound
  // only tells a wait without end from one a busy machine stretched).
  EXPECT_GE(seconds, 0.4);
  EXPECT_LT(seconds, 120.0);
  ::close(listener);
}

// Only a message its second start confirmed is taken: one whose second start
// gave up waiting for the answer (and told its user the program was busy),
// or that was answered "done" and never confirmed, leaves nothing to open.
TEST_F(HandOffTest, OnlyAConfirmedMessageIsTaken) {
  const std::string file = home + "/e.qif";
  std::ofstream(file) << "x";
  {
    std::lock_guard<std::mutex> guard(mutex);
    holding = true;
  }
  // The program answers only after this second start's limit has passed.
  EXPECT_EQ(platform::HandOffToRunning(home, file, 300), HandOffResult::kBusy);
  Release();
  // Answered "done" and not confirmed.
  EXPECT_EQ(SendRaw(file + std::string(1, '\0')), "done\n");
  // The server serves its peers in turn: a third, confirmed, is taken alone.
  const std::string next = home + "/f.qif";
  std::ofstream(next) << "x";
  EXPECT_EQ(platform::HandOffToRunning(home, next, kAnswerGuardMs), HandOffResult::kTaken);
  EXPECT_EQ(Received(1), std::vector<std::string>{next});
  std::lock_guard<std::mutex> guard(mutex);
  EXPECT_EQ(asked, (std::vector<std::string>{file, file, next}));
}

TEST_F(HandOffTest, AnotherUserIsNotAnswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string file = home + "/b.qif";
  std::ofstream(file) << "x";
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(3);
    _exit(platform::HandOffToRunning(home, file, 1000) == HandOffResult::kTaken ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Received().empty());
}

}  // namespace

namespace {
TEST(HandOffLongHome, AHomeTooDeepForASocketAddressStillWorks) {
  std::string home = qmtest::MakeTempFolder("handoff-deep");
  while (home.size() < 200) home += "/a-rather-long-folder-name";
  fs::create_directories(home);
  platform::HandOffServer server;
  std::string error;
  std::atomic<int> taken{0};
  ASSERT_TRUE(server.Start(
      home, [&taken](const std::string&) { return platform::HandOffServer::Take([&taken] { ++taken; }); }, error))
      << error;
  EXPECT_EQ(platform::HandOffToRunning(home, "", kAnswerGuardMs), HandOffResult::kTaken);
  // Taken once the server has read the confirmation.
  const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(qmtest::kStateGuardMs);
  while (taken == 0 && std::chrono::steady_clock::now() < guard) std::this_thread::yield();
  server.Stop();
  EXPECT_EQ(taken, 1);
}
}  // namespace
