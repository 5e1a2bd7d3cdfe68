#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// The hand-off between a second start of the program and the one already
// running on the same home: a local socket "handoff.sock" in the home's
// folder "run" (mode 0700, owned by the user). The second start sends the
// path of a file to open (or nothing, to bring the window forward); the
// running one answers at once whether it can take the message ("done") or
// cannot take it now ("busy": it is still starting, or its user is signing
// in). After "done" the second start confirms with one byte "y", and only a
// confirmed message is taken: a second start that gave up waiting (and told
// its user the program was busy) leaves nothing behind. What the running
// program takes it carries out later, on its own thread.
//
// A message is the path's bytes followed by one zero byte; a path longer than
// kHandOffMaxPath bytes is never sent and never taken. Only a regular file
// outside /proc, /sys and /dev is sent and taken as a file. The running side
// answers only peers of its own user id, serves several at once, and drops a
// peer whose message has not arrived whole within kHandOffReadLimitMs.

inline constexpr size_t kHandOffMaxPath = 4096;
// How long the running side waits for a whole message after a connection.
inline constexpr int kHandOffReadLimitMs = 2000;
// How long a second start waits, from its connection to the answer.
inline constexpr int kHandOffWaitLimitMs = 5000;
// How long the running side keeps a message it answered "done" waiting for
// its confirmation (a second start confirms at once; a stopped one is let
// go after this).
inline constexpr int kHandOffConfirmLimitMs = 600000;

// How long a second start waits for the answer: kHandOffWaitLimitMs, or the
// milliseconds QUILLMARK_HANDOFF_WAIT_MS gives (the tests' setting, for a
// machine so busy with other work that the running program's answer may come
// late).
int SecondStartWaitMs();

// The socket's path in a home.
std::string HandOffSocketPath(const std::string& home);

// True when the path names a regular file that may be handed over: not under
// /proc, /sys or /dev (resolved through links), and at most kHandOffMaxPath
// bytes long.
bool IsHandOffFile(const std::string& path);

enum class HandOffResult {
  kTaken,   // the running program took the message
  kBusy,    // a program runs on the home but did not take it in time
  kNobody,  // nothing answers on the home's socket
};

// Sent by a second start: the path when it names a file that may be handed
// over, else only the request to come forward. Waits at most waitLimitMs for
// the answer.
HandOffResult HandOffToRunning(const std::string& home, const std::string& path,
                               int waitLimitMs = kHandOffWaitLimitMs);

// What a second start tells its user when the running program was busy.
extern const char* const kHandOffBusyMessage;

// The running program's side: a thread that serves the socket's peers.
class HandOffServer {
 public:
  // What takes a confirmed message; empty when the program cannot take it
  // now.
  using Take = std::function<void()>;
  // Called on the server's thread for each whole message: path is empty for
  // "come forward", else a file that may be handed over (as the message named
  // it). Returns at once what takes it (answered "done", run once the second
  // start has confirmed, never without) or nothing (answered "busy"); neither
  // may wait for the user-interface thread.
  using Handler = std::function<Take(const std::string& path)>;

  HandOffServer() = default;
  ~HandOffServer();
  HandOffServer(const HandOffServer&) = delete;
  HandOffServer& operator=(const HandOffServer&) = delete;

  // Makes the folder and the socket (a socket left by an ended process is
  // replaced; the caller holds the home's lock) and starts taking messages.
  // False with the reason when it cannot.
  bool Start(const std::string& home, Handler handler, std::string& error);
  // Stops taking messages and removes the socket; waits for a handler call
  // in progress.
  void Stop();
  bool Running() const { return m_listenFd >= 0; }

 private:
  void Serve();
  // The answer to a whole message: "done" (take then holds what takes it) or
  // "busy"; empty drops the peer.
  std::string Answer(const std::string& message, Take& take);

  Handler m_handler;
  std::string m_socketPath;
  int m_listenFd = -1;
  int m_stopPipe[2] = {-1, -1};
  std::thread m_thread;
};

}  // namespace platform
