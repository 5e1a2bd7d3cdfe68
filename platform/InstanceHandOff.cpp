#include "platform/InstanceHandOff.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

constexpr const char* kFolder = "run";
constexpr const char* kSocketName = "handoff.sock";
// How long the running side waits for a peer's message to arrive.
constexpr int kReadTimeoutMs = 5000;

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

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string HandOffSocketPath(const std::string& home) { return home + "/" + kFolder + "/" + kSocketName; }

bool HandOffToRunning(const std::string& home, const std::string& path) {
  const std::string socketPath = HandOffSocketPath(home);
  sockaddr_un addr{};
  int folderFd = -1;
  if (!MakeAddress(socketPath, addr, folderFd)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool connected = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (folderFd >= 0) ::close(folderFd);
  if (!connected) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  // Only an existing file's path goes over; anything else asks only for the
  // window to come forward.
  std::string message = (path.size() <= kHandOffMaxPath && IsRegularFile(path)) ? path : std::string();
  message.push_back('\0');
  bool answered = false;
  if (WriteAll(fd, message.data(), message.size())) {
    ::shutdown(fd, SHUT_WR);
    char reply[16];
    std::string text;
    for (;;) {
      ssize_t n = ::recv(fd, reply, sizeof reply, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(reply, static_cast<size_t>(n));
      if (text.size() > 64) break;
    }
    answered = text == "done\n";
  }
  ::close(fd);
  return answered;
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
  bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0;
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

void HandOffServer::Serve() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    TakeOne(fd);
    ::close(fd);
  }
}

void HandOffServer::TakeOne(int fd) {
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::geteuid()) return;
  std::string message;
  bool whole = false;
  char buffer[1024];
  while (message.size() <= kHandOffMaxPath) {
    pollfd p{fd, POLLIN, 0};
    pollfd stop{m_stopPipe[0], POLLIN, 0};
    pollfd both[2] = {p, stop};
    int r = ::poll(both, 2, kReadTimeoutMs);
    if (r <= 0 || both[1].revents) return;
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, static_cast<size_t>(n));
    size_t zero = message.find('\0');
    if (zero != std::string::npos) {
      whole = zero == message.size() - 1;
      message.resize(zero);
      break;
    }
  }
  // An over-long, cut or unterminated message is not taken.
  if (!whole || message.size() > kHandOffMaxPath) return;
  const std::string path = IsRegularFile(message) ? message : std::string();
  m_busy = true;
  if (m_handler) m_handler(path);
  m_busy = false;
  static const char kDone[] = "done\n";
  WriteAll(fd, kDone, sizeof kDone - 1);
}

}  // namespace platform
