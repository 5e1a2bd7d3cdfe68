#pragma once
#include <mutex>

// The program's one lock type. The thread that holds it may take it again and
// must then release it as often.
class HCriticalSection {
 public:
  HCriticalSection() = default;
  ~HCriticalSection() = default;
  HCriticalSection(const HCriticalSection&) = delete;
  HCriticalSection& operator=(const HCriticalSection&) = delete;

  void Lock() { m_mutex.lock(); }
  void Unlock() { m_mutex.unlock(); }
  bool TryLock() { return m_mutex.try_lock(); }

  // For std::lock_guard / std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Holds a lock for the life of a scope.
class HLockGuard {
 public:
  explicit HLockGuard(HCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
  ~HLockGuard() { m_cs.Unlock(); }
  HLockGuard(const HLockGuard&) = delete;
  HLockGuard& operator=(const HLockGuard&) = delete;

 private:
  HCriticalSection& m_cs;
};
