#pragma once
#include <exception>
#include <functional>
#include <string>

namespace platform {

// The modal window that shows a job's progress: the shell implements it with
// its progress dialog, tests with one that records what it was shown.
//
// Begin and RunModal are called on the thread that starts the job, before and
// while the job runs; SetStatusText and SetPercent come from the job's worker
// thread, so an implementation guards what they change and shows it on its
// own thread. End comes from the worker once the job is over, whether it
// succeeded, failed or threw; it makes RunModal return (at once when End came
// before RunModal began).
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;
  virtual void Begin(const std::string& caption) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SetPercent(int percent) = 0;
  virtual void RunModal() = 0;
  virtual void End() = 0;
  // A job that can roll back offers Cancel (from its worker); the window then
  // shows a Cancel button. Whether the user (or the program's exit) asked
  // the job to stop; the job reads it between its steps.
  virtual void OfferCancel() {}
  virtual void RequestCancel() {}
  virtual bool CancelRequested() const { return false; }
  // Why the window cannot run its modal loop on the calling thread now (it
  // belongs to another thread, or its loop already runs); empty when it can.
  // The runner asks before it starts a job with the window.
  virtual std::string WhyNotModalHere() const { return std::string(); }
  // What an event handler threw while RunModal's loop ran (the loop caught
  // it and went on until the job ended); empty when nothing did. Taken once,
  // after RunModal, on its thread.
  virtual std::string TakeLoopFailure() { return std::string(); }
};

// What a job reports its progress through, from its worker thread. Without a
// window the reports go nowhere.
class ProgressReport {
 public:
  explicit ProgressReport(ProgressWindow* window = nullptr) : m_window(window) {}
  void SetStatusText(const std::string& text) const;
  // 0 to 100; a value outside is taken as the nearer end.
  void SetPercent(int percent) const;
  // The job can roll back from here on: the window offers Cancel.
  void OfferCancel() const;
  // Whether the job was asked to stop; false without a window.
  bool Canceled() const;

 private:
  ProgressWindow* m_window;
};

// A job: runs on a worker thread, reports through the report it is given and
// returns whether it succeeded.
using ProgressJob = std::function<bool(const ProgressReport&)>;

// Runs jobs on a worker thread while the calling thread waits.
class ProgressRunner {
 public:
  virtual ~ProgressRunner() = default;
  // Runs the job to its end and returns its result: false when it failed,
  // threw (nothing thrown by the job leaves Run) or could not be started.
  virtual bool Run(const std::string& caption, const ProgressJob& job) = 0;
};

// Runs the job on a worker thread. With a window, the window is shown modally
// on the calling thread meanwhile and always ended when the job is over;
// without one the calling thread just waits. When the job throws, or its
// window's loop caught what an event handler threw, the user is told in a
// message that names the job and what failed, once the window has closed;
// its guard is released all the same, so the next job starts. A job that
// threw returns false; a failure of the window alone leaves the job's own
// result (what it stored stays stored). The shell gives it its progress
// window; the window is not owned. A start inside another job is a nested
// start (see below).
class WorkerProgressRunner : public ProgressRunner {
 public:
  explicit WorkerProgressRunner(ProgressWindow* window = nullptr) : m_window(window) {}
  bool Run(const std::string& caption, const ProgressJob& job) override;

 private:
  ProgressWindow* m_window;
};

// Installs the runner that RunWithProgress uses (not owned); null goes back
// to the default, a WorkerProgressRunner without window. Install it before
// jobs start and take it away after they ended.
void SetProgressRunner(ProgressRunner* runner);
// The runner installed, or the default one; never null.
ProgressRunner* GetProgressRunner();

// Runs the job through the installed runner; as ProgressRunner::Run. While it
// runs, a job is running (JobScope). A start inside another job is a nested
// start (see below).
bool RunWithProgress(const std::string& caption, const ProgressJob& job);

// ---------------------------------------------------------------------------
// Jobs do not nest
//
// A job is never started inside another one: not from its worker (a worker
// has no event loop to run a window in, and a window made or run there
// hangs), not from the thread that waits for it while it runs (that thread
// only runs the job's modal loop), and not with a window that another job
// shows. Work that needs a job of its own runs after the job that wanted it
// has ended; work that is part of a job runs inline on its worker.
//
// Such a start is a fault of the program. It is told on standard error and
// to the observer. With the check on (QUILLMARK_CHECK_JOBS=1 in the
// environment, as the tests set it for themselves and for the programs they
// start) it is refused: the runner returns false and the job does not run.
// Without it the job runs at once on the calling thread, without a window,
// so that the program goes on.

// Whether nested starts are refused (the environment's setting, unless
// SetJobNestingCheck chose).
bool IsJobNestingRefused();
void SetJobNestingCheck(bool refuse);
// Tells a nested start: "nested job: " and the text on standard error, then
// the observer. Progress windows call it for a loop asked for where it
// cannot run.
void ReportJobNesting(const std::string& what);
// Whoever wants to hear of nested starts (a test fails); empty for nobody.
void SetJobNestingObserver(std::function<void(const std::string&)> observer);
// What a thrown exception says of itself: its text, or that memory ran out,
// or that it was not a standard exception.
std::string DescribeThrown(std::exception_ptr thrown);

// How many nested starts were told since the process began.
int JobNestingReports();
// True on a thread that runs a job's work or waits for a job it started.
bool IsThreadInJob();

// ---------------------------------------------------------------------------
// Work kept back while a job runs
//
// While a job runs, the thread that started it only runs the job's modal
// loop: the job may read what is otherwise used on that thread alone (the
// groupings, the screens' models), and nothing may change it meanwhile. Work
// that arrives at that thread's event loop during a job (a change follow-up,
// a refresh handed over by a worker, a file handed over by a second start)
// goes through RunWhenNoJob: it waits in a queue and runs, in the order it
// came, once the last running job has ended.

// Marks a job as running for its lifetime. RunWithProgress makes one; so does
// any other modal wait on worker threads that store data (a sync).
class JobScope {
 public:
  JobScope();
  ~JobScope();
  JobScope(const JobScope&) = delete;
  JobScope& operator=(const JobScope&) = delete;
};

// True while a job runs (a JobScope exists).
bool IsJobRunning();

// Runs the work at once while no job runs; else keeps it and runs it on the
// thread that handed it over, right after the last running job has ended
// there. Call it on the user-interface thread.
void RunWhenNoJob(std::function<void()> work);

// Runs the work kept back, when no job runs and the calling thread is the one
// that handed it over. Returns how many ran.
int RunKeptWork();

// How the end of the last job reaches the kept work: the shell posts
// RunKeptWork to its event loop, so the work runs once the code that started
// the job has returned to it. Without a poster (empty), the end of the last
// job runs it at once.
void SetKeptWorkPoster(std::function<void(std::function<void()>)> post);

// Whether the running job offered Cancel; asking it to stop (the program's
// exit does) is a request it reads between its steps.
bool IsRunningJobCancelable();
void RequestRunningJobCancel();

}  // namespace platform
