#include "platform/InstanceHandOff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr const char* kFolder = "run";
constexpr const char* kSocketName = "handoff.sock";
// Peers served at once; more wait in the socket's queue meanwhile.
constexpr size_t kMaxPeers = 16;
constexpr const char* kTaken = "done\n";
constexpr const char* kBusy = "busy\n";
// The second start's confirmation of a message answered "done".
constexpr char kConfirm = 'y';

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// Waits until the socket is ready for the events or the deadline has passed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, MsUntil(deadline));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool UnderSystemFolder(const std::string& path) {
  for (const char* folder : {"/proc", "/sys", "/dev"}) {
    const size_t n = std::strlen(folder);
    if (path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/')) return true;
  }
  return false;
}

// The address of a socket path. A path too long for the address is reached
// through the open folder (/proc/self/fd/N/name); folderFd then holds that
// folder, closed by the caller.
bool MakeAddress(const std::string& path, sockaddr_un& addr, int& folderFd) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  folderFd = -1;
  std::string target = path;
  if (target.size() >= sizeof addr.sun_path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    folderFd = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    target = "/proc/self/fd/" + std::to_string(folderFd) + path.substr(slash);
    if (target.size() >= sizeof addr.sun_path) return false;
  }
  std::memcpy(addr.sun_path, target.c_str(), target.size() + 1);
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

const char* const kHandOffBusyMessage =
    "Quillmark is already running on this home but cannot take this request now "
    "(it is still starting, asking for the password, or not answering).\n"
    "Please try again in a moment.";

std::string HandOffSocketPath(const std::string& home) { return home + "/" + kFolder + "/" + kSocketName; }

bool IsHandOffFile(const std::string& path) {
  if (path.empty() || path.size() > kHandOffMaxPath || UnderSystemFolder(path)) return false;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  const std::string real = resolved;
  std::free(resolved);
  struct stat st {};
  return !UnderSystemFolder(real) && ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int SecondStartWaitMs() {
  const char* setting = std::getenv("QUILLMARK_HANDOFF_WAIT_MS");
  const long ms = setting ? std::strtol(setting, nullptr, 10) : 0;
  return ms > 0 && ms <= 3600000 ? static_cast<int>(ms) : kHandOffWaitLimitMs;
}

HandOffResult HandOffToRunning(const std::string& home, const std::string& path, int waitLimitMs) {
  const std::string socketPath = HandOffSocketPath(home);
  sockaddr_un addr{};
  int folderFd = -1;
  if (!MakeAddress(socketPath, addr, folderFd)) return HandOffResult::kNobody;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitLimitMs);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  int connected = fd >= 0 ? ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) : -1;
  const int connectError = errno;
  if (folderFd >= 0) ::close(folderFd);
  if (connected != 0) {
    if (fd >= 0) ::close(fd);
    // A full queue: a program listens there but takes no one now.
    return connectError == EAGAIN ? HandOffResult::kBusy : HandOffResult::kNobody;
  }
  // Only a file that may be handed over goes over; anything else asks only
  // for the window to come forward.
  std::string message = IsHandOffFile(path) ? path : std::string();
  message.push_back('\0');
  size_t sent = 0;
  while (sent < message.size()) {
    if (!WaitFor(fd, POLLOUT, deadline)) break;
    const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string text;
  if (sent == message.size()) {
    char reply[16];
    while (text.size() <= 64 && text.find('\n') == std::string::npos && WaitFor(fd, POLLIN, deadline)) {
      const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      text.append(reply, static_cast<size_t>(n));
    }
  }
  // Only a message answered "done" in time is confirmed, and only a
  // confirmation sent whole is taken: anything else (no answer in time,
  // "busy", the connection dropped) leaves the running program without it.
  bool confirmed = false;
  if (text == kTaken) {
    for (;;) {
      const ssize_t n = ::send(fd, &kConfirm, 1, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && WaitFor(fd, POLLOUT, deadline)) continue;
      confirmed = n == 1;
      break;
    }
  }
  ::close(fd);
  return confirmed ? HandOffResult::kTaken : HandOffResult::kBusy;
}

HandOffServer::~HandOffServer() { Stop(); }
bool HandOffServer::Start(const std::string& home, Handler handler, std::string& error) {
  Stop();
  const std::string folder = home + "/" + kFolder;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = "Cannot make " + folder + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    error = folder + " is not a folder of this user.";
    return false;
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    error = "Cannot limit " + folder + " to its owner.";
    return false;
  }
  m_socketPath = HandOffSocketPath(home);
  ::unlink(m_socketPath.c_str());
  sockaddr_un addr{};
  int folderFd = -1;
  if (!MakeAddress(m_socketPath, addr, folderFd)) {
    error = "The hand-off socket's path cannot be used.";
    return false;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, SOMAXCONN) == 0 &&
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
  int saved = errno;
  if (folderFd >= 0) ::close(folderFd);
  if (!ok || ::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
    error = std::string("Cannot open the hand-off socket: ") + std::strerror(ok ? errno : saved);
    if (fd >= 0) ::close(fd);
    ::unlink(m_socketPath.c_str());
    return false;
  }
  ::chmod(m_socketPath.c_str(), 0600);
  m_listenFd = fd;
  m_handler = std::move(handler);
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void HandOffServer::Stop() {
  if (m_listenFd < 0) return;
  char stop = 1;
  [[maybe_unused]] ssize_t n = ::write(m_stopPipe[1], &stop, 1);
  if (m_thread.joinable()) m_thread.join();
  ::close(m_listenFd);
  ::close(m_stopPipe[0]);
  ::close(m_stopPipe[1]);
  m_listenFd = -1;
  m_stopPipe[0] = m_stopPipe[1] = -1;
  ::unlink(m_socketPath.c_str());
}

namespace {

// A connected peer and what it has sent so far; once its message is
// answered "done", what takes it on its confirmation.
struct Peer {
  int fd = -1;
  std::string message;
  Clock::time_point deadline;
  bool answered = false;
  HandOffServer::Take take;
};

// True when the answered peer's confirmation has arrived (read without
// waiting).
bool Confirmed(int fd) {
  char byte = 0;
  ssize_t n;
  do n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
  while (n < 0 && errno == EINTR);
  return n == 1 && byte == kConfirm;
}

// True for a peer of this user; others are closed unanswered.
bool SameUser(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::geteuid();
}

}  // namespace

void HandOffServer::Serve() {
  std::vector<Peer> peers;
  auto drop = [&peers](size_t i) {
    ::close(peers[i].fd);
    peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (;;) {
    // Peers whose message (or confirmation) is late are dropped, a
    // confirmation that has arrived meanwhile taken first; the next deadline
    // bounds the wait.
    const Clock::time_point now = Clock::now();
    for (size_t i = peers.size(); i-- > 0;) {
      if (peers[i].deadline > now) continue;
      if (peers[i].answered && Confirmed(peers[i].fd)) peers[i].take();
      drop(i);
    }
    int timeout = -1;
    for (const Peer& p : peers) timeout = timeout < 0 ? MsUntil(p.deadline) : std::min(timeout, MsUntil(p.deadline));
    std::vector<pollfd> fds;
    fds.push_back({m_stopPipe[0], POLLIN, 0});
    // While every place is taken, new peers wait in the socket's queue.
    fds.push_back({peers.size() < kMaxPeers ? m_listenFd : -1, POLLIN, 0});
    for (const Peer& p : peers) fds.push_back({p.fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    // Read what arrived before taking new peers (fds and peers stay aligned).
    for (size_t i = peers.size(); i-- > 0;) {
      if (!fds[i + 2].revents) continue;
      Peer& p = peers[i];
      if (p.answered) {
        // The confirmation, or the end of a second start that gave up.
        if (Confirmed(p.fd)) p.take();
        drop(i);
        continue;
      }
      char buffer[1024];
      const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        drop(i);  // ended without a whole message
        continue;
      }
      p.message.append(buffer, static_cast<size_t>(n));
      const size_t zero = p.message.find('\0');
      if (zero == std::string::npos) {
        // An over-long message is not taken.
        if (p.message.size() > kHandOffMaxPath) drop(i);
        continue;
      }
      // Bytes after the zero: not a message of ours.
      if (zero != p.message.size() - 1) {
        drop(i);
        continue;
      }
      p.message.resize(zero);
      HandOffServer::Take take;
      const std::string reply = Answer(p.message, take);
      // A few bytes into a fresh connection: they fit its buffer.
      const bool told = !reply.empty() && ::send(p.fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
                                              static_cast<ssize_t>(reply.size());
      if (!told || !take) {
        drop(i);
        continue;
      }
      // Answered "done": kept until its second start confirms or goes.
      p.answered = true;
      p.take = std::move(take);
      p.deadline = Clock::now() + std::chrono::milliseconds(kHandOffConfirmLimitMs);
    }
    if (fds[1].revents & POLLIN) {
      for (;;) {
        if (peers.size() >= kMaxPeers) break;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) break;
        if (!SameUser(fd)) {
          ::close(fd);
          continue;
        }
        peers.push_back({fd, std::string(), Clock::now() + std::chrono::milliseconds(kHandOffReadLimitMs)});
      }
    }
  }
  for (Peer& p : peers) ::close(p.fd);
}

std::string HandOffServer::Answer(const std::string& message, Take& take) {
  take = nullptr;
  if (message.size() > kHandOffMaxPath) return std::string();
  const std::string path = IsHandOffFile(message) ? message : std::string();
  if (!m_handler) {
    take = [] {};
    return kTaken;
  }
  take = m_handler(path);
  return take ? kTaken : kBusy;
}

}  // namespace platform
