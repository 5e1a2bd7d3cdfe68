#pragma once
#include <string>

namespace platform {

// One running program per home. The lock is an exclusive advisory lock on
// "quillmark.lock" in the home, held for the life of the process; the system
// drops it when the process ends in any way (a kill included), so a lock left
// by a dead process never blocks the next start.
class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock of the home without waiting. False when another process
  // holds it or the lock file cannot be made; error then says why.
  bool Acquire(const std::string& home, std::string& error);
  void Release();
  bool Held() const { return m_fd >= 0; }
  const std::string& Home() const { return m_home; }

 private:
  int m_fd = -1;
  std::string m_home;
};

// The name of the lock file in a home.
const char* InstanceLockFileName();

}  // namespace platform
