#include "core/WorkerThreads.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void RunOnWorkers(std::size_t items, std::size_t workers,
                  const std::function<void(std::size_t worker, std::size_t item)>& work) {
  if (items == 0) return;
  workers = std::max<std::size_t>(1, std::min(workers, items));
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&](std::size_t worker) {
    try {
      for (std::size_t item = next++; item < items && !failed; item = next++) work(worker, item);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (std::size_t worker = 1; worker < workers; ++worker) {
    try {
      threads.emplace_back(run, worker);
    } catch (...) {
      break;  // the threads made so far and this one share the items
    }
  }
  run(0);
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

namespace {

// The processors this process may run on (fewer than the machine has when it
// is bound to some of them); the machine's count where that is not known.
std::size_t UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t WorkersFor(std::size_t items) {
  const std::size_t cores = UsableCores();
  return std::max<std::size_t>(1, std::min({cores, std::size_t{8}, items}));
}

SideWork::SideWork(std::function<void()> work) {
  try {
    m_thread = std::thread(work);
  } catch (const std::system_error&) {
    work();
  }
}

void SideWork::Wait() {
  if (m_thread.joinable()) m_thread.join();
}
