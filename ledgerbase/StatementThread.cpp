#include "ledgerbase/StatementThread.h"

#include <mysql.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace statementthread {
namespace {

bool OnInitialThread() {
  static const pid_t process = ::getpid();
  thread_local const bool initial = static_cast<pid_t>(::syscall(SYS_gettid)) == process;
  return initial;
}

// A short wait is spent spinning before sleeping: most statements take a
// few microseconds, far less than waking a sleeping thread.
constexpr int kSpins = 4000;

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

struct Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::atomic<const std::function<void()>*> work{nullptr};
  std::atomic<bool> stop{false};
  // What the last job threw, thrown again on the thread that sent it: an
  // exception must never leave this thread, which would end the process.
  std::exception_ptr failure;
  // Never destroyed while running: a thread still joinable at the end of
  // the process would end it abnormally, so it is made on the heap and
  // joined only by Stop.
  std::thread* thread = nullptr;

  void Loop() {
    mysql_thread_init();
    for (;;) {
      const std::function<void()>* job = nullptr;
      for (int i = 0; i < kSpins && !(job = work.load(std::memory_order_acquire)) && !stop.load(); ++i) Pause();
      if (!job) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return work.load() != nullptr || stop.load(); });
        job = work.load(std::memory_order_acquire);
      }
      if (!job) break;  // stopped
      try {
        (*job)();
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        work.store(nullptr, std::memory_order_release);
      }
      done.notify_all();
    }
    mysql_thread_end();
  }
};

Worker& TheWorker() {
  static Worker* worker = new Worker;
  return *worker;
}

}  // namespace

void Run(const std::function<void()>& work) {
  if (!OnInitialThread()) {
    work();
    return;
  }
  Worker& w = TheWorker();
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.thread) {
      w.stop.store(false);
      w.thread = new std::thread([&w] { w.Loop(); });
    }
    w.work.store(&work, std::memory_order_release);
  }
  w.wake.notify_all();
  for (int i = 0; i < kSpins && w.work.load(std::memory_order_acquire); ++i) Pause();
  if (w.work.load(std::memory_order_acquire)) {
    std::unique_lock<std::mutex> lock(w.mutex);
    w.done.wait(lock, [&] { return w.work.load() == nullptr; });
  }
  // The job's end was published with the release of work (under the mutex
  // or seen by the acquire above): its failure, if any, is visible here.
  if (w.failure) {
    std::exception_ptr failure = std::move(w.failure);
    w.failure = nullptr;
    std::rethrow_exception(failure);
  }
}

void Stop() {
  Worker& w = TheWorker();
  std::thread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.thread) return;
    w.stop.store(true);
    thread = w.thread;
    w.thread = nullptr;
  }
  w.wake.notify_all();
  if (thread->get_id() != std::this_thread::get_id()) thread->join();
  else thread->detach();
  delete thread;
}

}  // namespace statementthread
