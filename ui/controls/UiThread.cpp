#include "ui/controls/UiThread.h"

#include "platform/ProgressJob.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
#include <QTimer>
#include <QMetaObject>
#include <QThread>

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

namespace {

// The hand-over of one call: the caller waits until the user-interface
// thread has run it, or has dropped it unrun (the application went away).
struct Handover {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  bool ran = false;
  std::exception_ptr thrown;
};

// Marks the hand-over done when the queued function is destroyed, whether it
// ran or not.
struct DoneOnDestroy {
  std::shared_ptr<Handover> handover;
  ~DoneOnDestroy() {
    {
      std::lock_guard<std::mutex> guard(handover->lock);
      handover->done = true;
    }
    handover->finished.notify_all();
  }
};

}  // namespace

void CallOnUiThread(const std::function<void()>& fn) {
  if (!fn) return;
  if (IsUiThread()) {
    fn();
    return;
  }
  auto handover = std::make_shared<Handover>();
  {
    auto marker = std::make_shared<DoneOnDestroy>();
    marker->handover = handover;
    // Handed over through the queue of posted calls, whose lock orders what
    // this thread wrote before (the function's texts and answers) before
    // what the function reads there.
    PostToUiThread([&fn, marker]() {
      std::exception_ptr thrown;
      try {
        fn();
      } catch (...) {
        thrown = std::current_exception();
      }
      std::lock_guard<std::mutex> guard(marker->handover->lock);
      marker->handover->ran = true;
      marker->handover->thrown = thrown;
    });
  }
  std::exception_ptr thrown;
  {
    std::unique_lock<std::mutex> guard(handover->lock);
    handover->finished.wait(guard, [&] { return handover->done; });
    // Taken over here, so the exception lives on this thread alone.
    thrown = std::move(handover->thrown);
    handover->thrown = nullptr;
  }
  if (thrown) std::rethrow_exception(thrown);
}

namespace {

// Functions posted to the user-interface thread wait in this queue, under a
// lock of its own, and a timer of that thread runs them: what a function
// holds reaches that thread through the lock, and the call that starts the
// timer is made by Qt itself (the thread sanitizer sees through neither Qt's
// own event queue nor what it allocates; objects that another thread made
// and that thread deletes or reads would show as races).
struct PostedCalls {
  std::mutex lock;
  std::deque<std::function<void()>> queue;
};

PostedCalls& Posted() {
  static PostedCalls posted;
  return posted;
}

std::atomic<QTimer*> g_runTimer{nullptr};

void RunPostedCalls() {
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> guard(Posted().lock);
      if (Posted().queue.empty()) return;
      fn = std::move(Posted().queue.front());
      Posted().queue.pop_front();
    }
    try {
      fn();
    } catch (...) {
      // A posted function has nobody to report to.
    }
  }
}

}  // namespace

void PrepareUiThreadPosts() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !IsUiThread() || g_runTimer.load()) return;
  auto* timer = new QTimer(app);
  timer->setSingleShot(true);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [] { RunPostedCalls(); });
  // With the application gone, nothing runs what waits: it is dropped, and
  // a caller that waits for its function goes on.
  QObject::connect(timer, &QObject::destroyed, [] {
    g_runTimer = nullptr;
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> guard(Posted().lock);
    dropped.swap(Posted().queue);
  });
  g_runTimer = timer;
}

void PostToUiThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  PrepareUiThreadPosts();
  QTimer* timer = g_runTimer.load();
  if (!timer) {
    // Not prepared yet, and called from another thread: the event loop
    // takes the function itself.
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)]() {
          try {
            fn();
          } catch (...) {
          }
        },
        Qt::QueuedConnection);
    return;
  }
  bool first = false;
  {
    std::lock_guard<std::mutex> guard(Posted().lock);
    first = Posted().queue.empty();
    Posted().queue.push_back(std::move(fn));
  }
  // One run takes every function waiting by then.
  if (first) QMetaObject::invokeMethod(timer, "start", Qt::QueuedConnection);
}

void PostWhenNoJob(std::function<void()> fn) {
  PostToUiThread([fn = std::move(fn)]() mutable { platform::RunWhenNoJob(std::move(fn)); });
}
