#include "platform/ProgressJob.h"

#include "core/HeapReuse.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <new>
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

// ----------------------------------------------------------------- nesting

// What the calling thread does for jobs: the depth of job work it runs (a
// worker), the depth of jobs it waits for (a starter), and the caption of
// the innermost of each.
thread_local int t_workDepth = 0;
thread_local int t_waitDepth = 0;
thread_local std::string t_workCaption;
thread_local std::string t_waitCaption;
// The job that RunWithProgress has checked and hands to its runner: the
// runner does not check the thread again for it.
thread_local const ProgressJob* t_checkedJob = nullptr;

// -1: not read from the environment yet; 0 or 1: whether nested starts are
// refused.
std::atomic<int> g_nestingCheck{-1};
std::atomic<int> g_nestingReports{0};

struct NestingObserver {
  std::mutex mutex;
  std::function<void(const std::string&)> observer;
};

NestingObserver& Observer() {
  static NestingObserver observer;
  return observer;
}

// The windows that running jobs show, with their jobs' captions.
struct WindowsInUse {
  std::mutex mutex;
  std::map<ProgressWindow*, std::string> captions;
};

WindowsInUse& Windows() {
  static WindowsInUse windows;
  return windows;
}

// Marks the calling thread for the life of the object: it runs the job's
// work, or it waits for the job.
class ThreadMark {
 public:
  ThreadMark(bool work, const std::string& caption)
      : m_work(work), m_saved(work ? t_workCaption : t_waitCaption) {
    (m_work ? t_workDepth : t_waitDepth) += 1;
    (m_work ? t_workCaption : t_waitCaption) = caption;
  }
  ~ThreadMark() {
    (m_work ? t_workDepth : t_waitDepth) -= 1;
    (m_work ? t_workCaption : t_waitCaption) = m_saved;
  }
  ThreadMark(const ThreadMark&) = delete;
  ThreadMark& operator=(const ThreadMark&) = delete;

 private:
  bool m_work;
  std::string m_saved;
};

std::string Quoted(const std::string& caption) { return "\"" + caption + "\""; }

// Why a job started on the calling thread would nest; empty when it would
// not.
std::string ThreadNesting(const std::string& caption) {
  if (t_workDepth > 0)
    return Quoted(caption) + " was started from the worker of the job " + Quoted(t_workCaption);
  if (t_waitDepth > 0)
    return Quoted(caption) + " was started on the thread that runs the loop of the job " + Quoted(t_waitCaption);
  return std::string();
}

// Takes the window for the job; why it cannot be taken (another job shows
// it, or it cannot run its loop here), empty when it was taken.
std::string ClaimWindow(ProgressWindow* window, const std::string& caption) {
  if (!window) return std::string();
  WindowsInUse& windows = Windows();
  {
    std::lock_guard<std::mutex> guard(windows.mutex);
    auto found = windows.captions.find(window);
    if (found != windows.captions.end())
      return Quoted(caption) + " was started with the window of the running job " + Quoted(found->second);
  }
  std::string why;
  try {
    why = window->WhyNotModalHere();
  } catch (...) {
    why = "the window could not tell";
  }
  if (!why.empty()) return Quoted(caption) + " cannot show its window here: " + why;
  std::lock_guard<std::mutex> guard(windows.mutex);
  if (!windows.captions.emplace(window, caption).second)
    return Quoted(caption) + " was started with the window of another running job";
  return std::string();
}

void ReleaseWindow(ProgressWindow* window) {
  if (!window) return;
  std::lock_guard<std::mutex> guard(Windows().mutex);
  Windows().captions.erase(window);
}

// A start that would nest: told, then refused or run at once on this thread
// without a window.
bool RunNested(const std::string& why, const ProgressJob& job) {
  const bool refused = IsJobNestingRefused();
  ReportJobNesting(why + (refused ? "; refused" : "; run at once on this thread"));
  if (refused || !job) return false;
  try {
    return job(ProgressReport());
  } catch (...) {
    return false;
  }
}

}  // namespace

bool IsJobNestingRefused() {
  int check = g_nestingCheck.load();
  if (check < 0) {
    const char* setting = std::getenv("QUILLMARK_CHECK_JOBS");
    check = setting && *setting && std::strcmp(setting, "0") != 0 ? 1 : 0;
    int unread = -1;
    if (!g_nestingCheck.compare_exchange_strong(unread, check)) check = g_nestingCheck.load();
  }
  return check == 1;
}

void SetJobNestingCheck(bool refuse) { g_nestingCheck = refuse ? 1 : 0; }

void ReportJobNesting(const std::string& what) {
  ++g_nestingReports;
  std::fprintf(stderr, "nested job: %s\n", what.c_str());
  std::fflush(stderr);
  std::function<void(const std::string&)> observer;
  {
    std::lock_guard<std::mutex> guard(Observer().mutex);
    observer = Observer().observer;
  }
  if (observer) observer(what);
}

void SetJobNestingObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> guard(Observer().mutex);
  Observer().observer = std::move(observer);
}

int JobNestingReports() { return g_nestingReports.load(); }

bool IsThreadInJob() { return t_workDepth > 0 || t_waitDepth > 0; }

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

namespace {

// What went wrong in a job that ran: what the job threw, what its window's
// loop caught from an event handler.
struct JobFailure {
  std::string job;
  std::string window;
};

// Tells the user what failed in the job, naming it; nothing when nothing did.
void TellJobFailure(const std::string& caption, const JobFailure& failure) {
  if (failure.job.empty() && failure.window.empty()) return;
  try {
    std::string text;
    if (!failure.job.empty()) text = Quoted(caption) + " did not finish: " + failure.job;
    if (!failure.window.empty())
      text += (text.empty() ? "" : "\n\n") + std::string("While ") + Quoted(caption) +
              " ran, the window failed: " + failure.window;
    std::fprintf(stderr, "job failed: %s\n", text.c_str());
    std::fflush(stderr);
    PresentMessage(text, ApplicationTitle(), kMbOk | kMbIconError);
  } catch (...) {
    // Nothing more can be told.
  }
}

std::string Described(std::exception_ptr thrown) {
  try {
    return DescribeThrown(thrown);
  } catch (...) {
    return "not enough memory";
  }
}

// Runs a job that was checked for nesting on a worker thread, its window
// (taken for it) shown meanwhile; what failed is put in failure. Whatever is
// thrown on the way, the window is ended, its loop left and the marks of the
// running job taken back before this returns.
bool RunClaimed(ProgressWindow* window, const std::string& caption, const ProgressJob& job, JobFailure& failure) {
  struct Release {
    ProgressWindow* window;
    ~Release() { ReleaseWindow(window); }
  } release{window};
  ThreadMark waiting(false, caption);
  if (window) {
    try {
      window->Begin(caption);
    } catch (...) {
      failure.window = Described(std::current_exception());
      return false;
    }
  }
  bool result = false;
  // Jobs do not nest (see above), but a window of a job started without
  // one stays the running one meanwhile.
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
  // Written by the worker, read once it has been joined.
  std::string thrown;
  auto work = [&]() {
    ThreadMark working(true, caption);
    bool ok = false;
    try {
      ProgressReport report(window);
      ok = job ? job(report) : false;
    } catch (...) {
      ok = false;
      thrown = Described(std::current_exception());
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
      failure.window = Described(std::current_exception());
    }
    try {
      if (std::string caught = window->TakeLoopFailure(); !caught.empty()) failure.window = std::move(caught);
    } catch (...) {
    }
  }
  worker.join();
  failure.job = std::move(thrown);
  return result;
}

}  // namespace

std::string DescribeThrown(std::exception_ptr thrown) {
  if (!thrown) return "an unknown error";
  try {
    std::rethrow_exception(thrown);
  } catch (const std::bad_alloc&) {
    return "not enough memory";
  } catch (const std::exception& e) {
    const char* what = e.what();
    return what && *what ? what : "an unknown error";
  } catch (...) {
    return "an error that tells nothing of itself";
  }
}

bool WorkerProgressRunner::Run(const std::string& caption, const ProgressJob& job) {
  ProgressWindow* window = m_window;
  // RunWithProgress has looked at this thread already for its own start.
  const bool threadChecked = t_checkedJob == &job;
  t_checkedJob = nullptr;
  if (!threadChecked) {
    const std::string why = ThreadNesting(caption);
    if (!why.empty()) return RunNested(why, job);
  }
  if (const std::string why = ClaimWindow(window, caption); !why.empty()) return RunNested(why, job);
  JobFailure failure;
  const bool result = RunClaimed(window, caption, job, failure);
  // Told once the window has closed and been given back.
  TellJobFailure(caption, failure);
  return result;
}

void SetProgressRunner(ProgressRunner* runner) { g_runner = runner; }

ProgressRunner* GetProgressRunner() {
  static WorkerProgressRunner fallback;
  if (ProgressRunner* r = g_runner.load()) return r;
  return &fallback;
}

bool RunWithProgress(const std::string& caption, const ProgressJob& job) {
  if (const std::string why = ThreadNesting(caption); !why.empty()) return RunNested(why, job);
  JobScope running;
  ThreadMark waiting(false, caption);
  // Whatever runner runs it, the job's thread is marked as running one.
  ProgressJob marked;
  if (job)
    marked = [&job, &caption](const ProgressReport& report) {
      ThreadMark working(true, caption);
      return job(report);
    };
  const ProgressJob* const outerChecked = t_checkedJob;
  t_checkedJob = &marked;
  bool ok = false;
  try {
    ok = GetProgressRunner()->Run(caption, marked);
  } catch (...) {
    ok = false;
  }
  t_checkedJob = outerChecked;
  // What the job let go of goes back before the next job takes its own.
  GiveBackFreedHeap();
  return ok;
}

}  // namespace platform
