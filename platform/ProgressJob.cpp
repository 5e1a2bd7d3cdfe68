#include "platform/ProgressJob.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace platform {
namespace {
std::atomic<ProgressRunner*> g_runner{nullptr};
// The window of the job that runs now, and whether that job offered Cancel.
std::atomic<ProgressWindow*> g_runningWindow{nullptr};
std::atomic<int> g_runningJobs{0};
std::atomic<bool> g_cancelable{false};
}  // namespace

void ProgressReport::OfferCancel() const {
  if (!m_window) return;
  m_window->OfferCancel();
  if (g_runningWindow.load() == m_window) g_cancelable = true;
}

bool ProgressReport::Canceled() const { return m_window && m_window->CancelRequested(); }

bool IsJobRunning() { return g_runningJobs.load() > 0; }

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
  try {
    return GetProgressRunner()->Run(caption, job);
  } catch (...) {
    return false;
  }
}

}  // namespace platform
