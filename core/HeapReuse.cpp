#include "core/HeapReuse.h"

#include <malloc.h>

#include <condition_variable>
#include <mutex>
#include <thread>

void KeepFreedHeapForReuse() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Blocks from 1 MB stay mapped on their own and go back when freed; the
    // smaller ones come from the kept heap. The database's result and
    // statement buffers grow through blocks of a few hundred KB: mapped on
    // their own, every read and every statement faulted them in afresh
    // (a 100,000-row select took twice as long that way).
    constexpr int kKeep = 1 << 30;
    constexpr int kMapped = 1024 * 1024;
    constexpr int kArenas = 2;
    mallopt(M_MMAP_THRESHOLD, kMapped);
    mallopt(M_TRIM_THRESHOLD, kKeep);
    mallopt(M_ARENA_MAX, kArenas);
  });
}

namespace {

// The thread that gives freed memory back, started on the first request.
// Never destroyed: it waits for requests until the process ends.
class HeapGiver {
 public:
  static HeapGiver& Instance() {
    static HeapGiver* giver = new HeapGiver();
    return *giver;
  }

  void Ask() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_asked;
    if (!m_started) {
      m_started = true;
      std::thread([this] { Run(); }).detach();
    }
    m_changed.notify_all();
  }

  std::uint64_t Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done == m_asked; });
    return m_given;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return m_done != m_asked; });
      const std::uint64_t asked = m_asked;
      lock.unlock();
      // Only worth the walk over the heap when a job let go of much.
      constexpr std::size_t kWorthIt = 16u << 20;
      const bool worthIt = mallinfo2().fordblks >= kWorthIt;
      if (worthIt) malloc_trim(0);
      lock.lock();
      if (worthIt) ++m_given;
      m_done = asked;
      m_changed.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_asked = 0, m_done = 0, m_given = 0;
  bool m_started = false;
};

}  // namespace

void GiveBackFreedHeap() { HeapGiver::Instance().Ask(); }

std::uint64_t WaitForFreedHeapGivenBack() { return HeapGiver::Instance().Wait(); }
