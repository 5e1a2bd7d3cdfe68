/*
 * Keeps two processes from working in one data folder by holding a file lock there. Acquire stores
 * the descriptor and the home once the lock is won; Release, which the destructor also calls,
 * clears both. A descriptor of -1 stands for no lock held.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

const char* InstanceLockFileName() { return "quillmark.lock"; }

InstanceLock::~InstanceLock() { Release(); }

bool InstanceLock::Acquire(const std::string& home, std::string& error) {
  error.clear();
  // The same home succeeds at once; another home gives up the old lock first, so a failed switch
  // leaves none held.
  if (m_fd >= 0) {
    if (home == m_home) return true;
    Release();
  }
  std::string path = home + "/" + InstanceLockFileName();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "The data folder " + home + " cannot be used: " + std::strerror(errno) + ".";
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept before close, which may change errno.
    int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      error = "Quillmark is already running with the data folder " + home +
              ". Close the other Quillmark window first, or start with another data folder (--home).";
    } else {
      error = "The data folder " + home + " cannot be locked: " + std::strerror(e) + ".";
    }
    return false;
  }
  // The holder's process number, for whoever looks at the file.
  std::string pid = std::to_string(::getpid()) + "\n";
  // Written after the lock is won, so a refused process leaves the holder's number intact.
  if (::ftruncate(fd, 0) == 0) {
    ssize_t w = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)w;
  }
  m_fd = fd;
  m_home = home;
  return true;
}

void InstanceLock::Release() {
  if (m_fd < 0) return;
  ::flock(m_fd, LOCK_UN);
  ::close(m_fd);
  m_fd = -1;
  m_home.clear();
}

}  // namespace platform
