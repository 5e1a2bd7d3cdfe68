#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// The hand-off between a second start of the program and the one already
// running on the same home: a local socket "handoff.sock" in the home's
// folder "run" (mode 0700, owned by the user). The second start sends the
// path of a file to open (or nothing, to bring the window forward) and waits
// until the running one has handled it.
//
// A message is the path's bytes followed by one zero byte; a path longer than
// kHandOffMaxPath bytes is never sent and never taken. The running side
// answers only peers of its own user id.

inline constexpr size_t kHandOffMaxPath = 4096;

// The socket's path in a home.
std::string HandOffSocketPath(const std::string& home);

// Sent by a second start. Returns true once the running program has handled
// the message (the path when it names an existing regular file, else only
// the request to come forward); false when nothing answers on the home's
// socket (no program runs there, or it does not take hand-offs).
bool HandOffToRunning(const std::string& home, const std::string& path);

// The running program's side: a thread that takes one message at a time.
class HandOffServer {
 public:
  // Called on the server's thread, which waits for it to return before it
  // answers: path is empty for "come forward", else an existing regular file
  // (as the message named it).
  using Handler = std::function<void(const std::string& path)>;

  HandOffServer() = default;
  ~HandOffServer();
  HandOffServer(const HandOffServer&) = delete;
  HandOffServer& operator=(const HandOffServer&) = delete;

  // Makes the folder and the socket (a socket left by an ended process is
  // replaced; the caller holds the home's lock) and starts taking messages.
  // False with the reason when it cannot.
  bool Start(const std::string& home, Handler handler, std::string& error);
  // Stops taking messages and removes the socket; waits for a message being
  // handled.
  void Stop();
  bool Running() const { return m_listenFd >= 0; }
  // True while the handler runs for a message.
  bool Busy() const { return m_busy; }

 private:
  void Serve();
  void TakeOne(int fd);

  Handler m_handler;
  std::atomic<bool> m_busy{false};
  std::string m_socketPath;
  int m_listenFd = -1;
  int m_stopPipe[2] = {-1, -1};
  std::thread m_thread;
};

}  // namespace platform
