#pragma once
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
  bool wait = true;                          // wait until the program ends
  std::string workingFolder;                 // empty: the caller's
  std::map<std::string, std::string> extraEnvironment;  // added to the caller's
  bool feedStdin = false;                    // write stdinText to the child's standard input
  std::string stdinText;
  bool discardOutput = false;                // standard output and error go to /dev/null
  // With wait: how long to wait at most, in milliseconds (0: until the
  // program ends). A program still running then is left to run, reaped when
  // it ends, and RunProcess answers kStillRunning.
  int waitLimitMs = 0;
};

// RunProcess's answer for a program still running when its wait limit ran out.
inline constexpr int kStillRunning = -2;

// Starts a program with an argument vector (argv[0] is the program, looked up
// on PATH when it holds no '/'); no shell is involved. Returns the exit status
// when waited for, 0 when started without waiting, -1 when it could not start
// (or ended by a signal), kStillRunning when the wait limit ran out first.
int RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// A program started with an argument vector whose standard output is read
// through a pipe, line by line (a helper that announces a port or an answer).
// Its standard input is stdinText when feedStdin is set (written whole before
// Start returns, so keep it within a pipe's 64 KiB for a child that writes
// while it reads), else empty; its standard error is the caller's (or
// /dev/null with discardOutput). It starts with no signal blocked, whatever
// the caller blocks. The options' wait is not used: the caller ends or waits
// for the child. One thread uses an object at a time.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Ends a child that still runs (as Terminate does).
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // False when the program cannot be started or a child already runs.
  bool Start(const std::vector<std::string>& argv, const ProcessOptions& options = {});
  // The next line of the child's output, without its line end (a last line
  // may lack one). False at the end of its output, when none was started, or
  // when no full line came within timeoutMs milliseconds (what came so far is
  // kept for the next call).
  bool ReadLine(std::string& line, int timeoutMs);
  // Waits for the child's end: its exit status, -1 when it ended by a signal
  // or none was started.
  int Wait();
  // Asks the child to end (SIGTERM), ends it outright (SIGKILL) when it has
  // not ended a few seconds later, and waits for it; as Wait.
  int Terminate();
  // As Wait, but a child still running after timeoutMs milliseconds is
  // ended as Terminate ends it.
  int WaitAtMost(int timeoutMs);
  bool Running() const { return m_pid > 0; }
  pid_t Id() const { return m_pid; }

 private:
  // Polls for the child's end for up to timeoutMs milliseconds: true with
  // its status (as Wait gives it) when it ended.
  bool EndedWithin(int timeoutMs, int& status);

  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_pending;
};

// Full path of a program found on PATH (or the text itself when it holds a '/'
// and is executable); empty when none.
std::string FindProgram(const std::string& name);

// The program that opens web addresses in the user's browser ("xdg-open"),
// and the one that hands a message to the user's mail program ("xdg-email").
std::string DefaultBrowserProgram();
std::string DefaultMailProgram();

// How long OpenUrl waits for the hand-off's answer, in milliseconds.
inline constexpr int kBrowserHandOffMs = 3000;

// Opens a web address in the user's browser; false when no browser hand-off
// exists or it reports that no browser could take the address. A hand-off
// still running after waitLimitMs counts as a browser shown.
bool OpenUrl(const std::string& url, int waitLimitMs = kBrowserHandOffMs);

// One address handed to the user's browser ("xdg-open"), watched without
// waiting for it: the hand-off answers at once on a desktop that has a
// browser, but on a busy machine, or one that tries browser after browser,
// its failure may come many seconds later. Start hands the address over; Poll
// tells, without blocking, what has become of it. One thread uses an object.
class BrowserHandOff {
 public:
  enum class State { kRunning, kOpened, kFailed };
  BrowserHandOff() = default;
  // A hand-off still running is left to run and reaped when it ends.
  ~BrowserHandOff();
  BrowserHandOff(const BrowserHandOff&) = delete;
  BrowserHandOff& operator=(const BrowserHandOff&) = delete;

  // False (and Poll then answers kFailed) when there is no hand-off program
  // or it could not be started.
  bool Start(const std::string& url);
  // kRunning while the hand-off runs (a hand-off that runs the browser
  // itself runs for as long as the browser is shown); kOpened once it ended
  // with success; kFailed once it ended otherwise, or when none started.
  State Poll();
  const std::string& Url() const { return m_url; }

 private:
  pid_t m_pid = -1;
  State m_state = State::kFailed;
  std::string m_url;
};

}  // namespace platform
