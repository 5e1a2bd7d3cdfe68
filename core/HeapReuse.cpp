#include "core/HeapReuse.h"

#ifdef QM_JEMALLOC
#include <jemalloc/jemalloc.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>
#else
#include <malloc.h>

#include "core/WorkerThreads.h"
#endif

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#ifdef QM_JEMALLOC
namespace {

// How long memory freed stays with its arena for the next allocation before
// it decays back to the system on its own: long enough that a job's phases
// take again what the phase before them let go of, without each page costing
// a fault, short enough that an idle session gives it back anyway. The end of
// a job gives it all back at once (GiveBackFreedHeap).
constexpr ssize_t kKeepFreedMs = 1000;

void SetDecay(const std::string& prefix) {
  ssize_t dirty = kKeepFreedMs, muzzy = 0;
  mallctl((prefix + "dirty_decay_ms").c_str(), nullptr, nullptr, &dirty, sizeof dirty);
  mallctl((prefix + "muzzy_decay_ms").c_str(), nullptr, nullptr, &muzzy, sizeof muzzy);
}

// The bytes the arenas hold freed and not yet given back.
std::size_t HeldFreed() {
  std::uint64_t epoch = 1;
  std::size_t size = sizeof epoch;
  mallctl("epoch", &epoch, &size, &epoch, size);
  std::size_t pages = 0;
  size = sizeof pages;
  static const std::string dirty = "stats.arenas." + std::to_string(MALLCTL_ARENAS_ALL) + ".pdirty";
  if (mallctl(dirty.c_str(), &pages, &size, nullptr, 0) != 0)
    return static_cast<std::size_t>(-1);  // unknown: worth a give-back
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void GiveBackNow() {
  static const std::string purge = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
  mallctl(purge.c_str(), nullptr, nullptr, nullptr, 0);
}

}  // namespace

void KeepFreedHeapForReuse() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Arenas made from now on, and those made already.
    SetDecay("arenas.");
    unsigned arenas = 0;
    std::size_t size = sizeof arenas;
    if (mallctl("arenas.narenas", &arenas, &size, nullptr, 0) == 0)
      for (unsigned i = 0; i < arenas; ++i) SetDecay("arena." + std::to_string(i) + ".");
    // Decayed memory goes back on the allocator's own thread, not on the
    // thread that happens to allocate next.
    bool on = true;
    mallctl("background_thread", nullptr, nullptr, &on, sizeof on);
  });
}
#else
namespace {

std::size_t HeldFreed() { return mallinfo2().fordblks; }

void GiveBackNow() { malloc_trim(0); }

}  // namespace

void KeepFreedHeapForReuse() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Blocks from 1 MB stay mapped on their own and go back when freed; the
    // smaller ones come from the kept heap. The database's result and
    // statement buffers grow through blocks of a few hundred KB: mapped on
    // their own, every read and every statement faulted them in afresh
    // (a 100,000-row select took twice as long that way).
    // A job's workers share arenas two by two: on two arenas for all of
    // them they wait for each other's lock (a regroup on eight cores took
    // half as long again), while memory one arena holds freed serves no
    // other, so that with an arena per thread what the arenas keep between
    // the give-backs adds up to more than the largest job.
    constexpr int kKeep = 1 << 30;
    constexpr int kMapped = 1024 * 1024;
    const int arenas =
        std::max(2, static_cast<int>(WorkersFor(std::numeric_limits<std::size_t>::max()) / 2));
    mallopt(M_MMAP_THRESHOLD, kMapped);
    mallopt(M_TRIM_THRESHOLD, kKeep);
    mallopt(M_ARENA_MAX, arenas);
  });
}
#endif

namespace {

// The thread that gives freed memory back, started on the first request.
// Never destroyed: it waits for requests until the process ends. A thread
// that cannot be started (the system refuses one) costs only the give-back:
// the request is dropped and the next one tries to start it again; nothing
// is thrown to the job that asked.
class HeapGiver {
 public:
  static HeapGiver& Instance() {
    static HeapGiver* giver = new HeapGiver();
    return *giver;
  }

  void Ask() noexcept {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started) {
      try {
        if (m_starter)
          m_starter([this] { Run(); });
        else
          std::thread([this] { Run(); }).detach();
        m_started = true;
      } catch (...) {
        return;
      }
    }
    ++m_asked;
    m_changed.notify_all();
  }

  std::uint64_t Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_done == m_asked; });
    return m_given;
  }

  // Ends the running thread (after the give-backs asked for) and starts the
  // next one through the starter.
  void SetStarter(std::function<void(std::function<void()>)> starter) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_started) {
      m_changed.wait(lock, [this] { return m_done == m_asked; });
      m_stop = true;
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return !m_started; });
      m_stop = false;
    }
    m_starter = std::move(starter);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_changed.wait(lock, [this] { return m_done != m_asked || m_stop; });
      if (m_stop) {
        m_started = false;
        m_changed.notify_all();
        return;
      }
      const std::uint64_t asked = m_asked;
      lock.unlock();
      // Only worth the walk over the heap when a job let go of much.
      constexpr std::size_t kWorthIt = 16u << 20;
      const bool worthIt = HeldFreed() >= kWorthIt;
      if (worthIt) GiveBackNow();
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
  bool m_stop = false;
  std::function<void(std::function<void()>)> m_starter;
};

}  // namespace

void GiveBackFreedHeap() noexcept { HeapGiver::Instance().Ask(); }

void GiveBackFreedHeapNow() { GiveBackNow(); }

std::uint64_t WaitForFreedHeapGivenBack() { return HeapGiver::Instance().Wait(); }

void SetFreedHeapThreadStarter(std::function<void(std::function<void()>)> starter) {
  HeapGiver::Instance().SetStarter(std::move(starter));
}
