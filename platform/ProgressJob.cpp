#include "platform/ProgressJob.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {
std::atomic<ProgressRunner*> g_runner{nullptr};

// The window of the job that runs now, and whether that job offered Cancel.
std::atomic<ProgressWindow*> g_runningWindow{nullptr};
std::atomic<int> g_runningJobs{0};
std::atomic<bool> g_cancelable{false};

// The jobs running and the work kept back meanwhile.
struct KeptWork {
  std::mutex mutex;
  int jobs = 0;
  std::deque<std::function<void()>> queue;
  // The thread that handed the kept work over; it alone runs it.
  std::thread::id owner;
  bool running = false;
  std::function<void(std::function<void()>)> post;
};

KeptWork& Kept() {
  static KeptWork kept;
  return kept;
}

}  // namespace

JobScope::JobScope() {
  std::lock_guard<std::mutex> guard(Kept().mutex);
  ++Kept().jobs;
}

JobScope::~JobScope() {
  std::function<void(std::function<void()>)> post;
  {
    std::lock_guard<std::mutex> guard(Kept().mutex);
    if (--Kept().jobs > 0 || Kept().queue.empty()) return;
    post = Kept().post;
  }
  if (post)
    post([] { RunKeptWork(); });
  else
    RunKeptWork();
}

void SetKeptWorkPoster(std::function<void(std::function<void()>)> post) {
  std::lock_guard<std::mutex> guard(Kept().mutex);
  Kept().post = std::move(post);
}

bool IsJobRunning() {
  if (g_runningJobs.load() > 0) return true;
  std::lock_guard<std::mutex> guard(Kept().mutex);
  return Kept().jobs > 0;
}

void RunWhenNoJob(std::function<void()> work) {
  if (!work) return;
  {
    std::lock_guard<std::mutex> guard(Kept().mutex);
    KeptWork& kept = Kept();
    // Work already waiting goes first, so the order stays as it came.
    if (kept.jobs > 0 || !kept.queue.empty()) {
      if (kept.queue.empty()) kept.owner = std::this_thread::get_id();
      kept.queue.push_back(std::move(work));
      if (kept.jobs > 0) return;
      work = nullptr;
    }
  }
  if (work) {
    work();
    return;
  }
  RunKeptWork();
}

int RunKeptWork() {
  KeptWork& kept = Kept();
  int ran = 0;
  {
    std::lock_guard<std::mutex> guard(kept.mutex);
    // A piece of kept work that itself runs a job ends up here at that job's
    // end: the loop already running takes the rest.
    if (kept.running || kept.queue.empty() || kept.owner != std::this_thread::get_id()) return 0;
    kept.running = true;
  }
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> guard(kept.mutex);
      if (kept.jobs > 0 || kept.queue.empty()) {
        kept.running = false;
        return ran;
      }
      work = std::move(kept.queue.front());
      kept.queue.pop_front();
    }
    try {
      work();
    } catch (...) {
      // Kept work has nobody to report to.
    }
    ++ran;
  }
}

void ProgressReport::OfferCancel() const {
  if (!m_window) return;
  m_window->OfferCancel();
  if (g_runningWindow.load() == m_window) g_cancelable = true;
}

bool ProgressReport::Canceled() const { return m_window && m_window->CancelRequested(); }

bool IsRunningJobCancelable() { return IsJobRunning() && g_cancelable.load(); }

void RequestRunningJobCancel() {
  if (ProgressWindow* window = g_runningWindow.load()) window->RequestCancel();
}

void ProgressReport::SetStatusText(const std::string& text) const {
  if (m_window) m_window->SetStatusText(text);
}

void ProgressReport::SetPercent(int percent) const {
  if (m_window) m_window->SetPercent(std::clamp(percent, 0, 100));
}

bool WorkerProgressRunner::Run(const std::string& caption, const ProgressJob& job) {
  ProgressWindow* window = m_window;
  if (window) {
    try {
      window->Begin(caption);
    } catch (...) {
      return false;
    }
  }
  bool result = false;
  // Jobs may nest (a job's step may run one of its own): the innermost is the
  // running one while it lasts.
  ProgressWindow* const outerWindow = g_runningWindow.exchange(window);
  const bool outerCancelable = g_cancelable.exchange(false);
  ++g_runningJobs;
  struct Restore {
    ProgressWindow* window;
    bool cancelable;
    ~Restore() {
      --g_runningJobs;
      g_runningWindow = window;
      g_cancelable = cancelable;
    }
  } restore{outerWindow, outerCancelable};
  auto work = [&]() {
    bool ok = false;
    try {
      ProgressReport report(window);
      ok = job ? job(report) : false;
    } catch (...) {
      ok = false;
    }
    result = ok;
    if (window) {
      try {
        window->End();
      } catch (...) {
      }
    }
  };
  std::thread worker;
  try {
    worker = std::thread(work);
  } catch (...) {
    // No worker: the job never ran, and the window has nothing to wait for.
    if (window) {
      try {
        window->End();
      } catch (...) {
      }
    }
    return false;
  }
  if (window) {
    try {
      window->RunModal();
    } catch (...) {
      // The worker is waited for below all the same.
    }
  }
  worker.join();
  return result;
}

void SetProgressRunner(ProgressRunner* runner) { g_runner = runner; }

ProgressRunner* GetProgressRunner() {
  static WorkerProgressRunner fallback;
  if (ProgressRunner* r = g_runner.load()) return r;
  return &fallback;
}

bool RunWithProgress(const std::string& caption, const ProgressJob& job) {
  JobScope running;
  try {
    return GetProgressRunner()->Run(caption, job);
  } catch (...) {
    return false;
  }
}

}  // namespace platform
