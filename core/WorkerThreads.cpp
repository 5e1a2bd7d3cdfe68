#include "core/WorkerThreads.h"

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

std::size_t WorkersFor(std::size_t items) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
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
