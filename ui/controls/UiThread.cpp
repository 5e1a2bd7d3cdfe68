#include "ui/controls/UiThread.h"

#include "platform/ProgressJob.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>

#include <QCoreApplication>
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
    const bool queued = QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&fn, marker]() {
          std::exception_ptr thrown;
          try {
            fn();
          } catch (...) {
            thrown = std::current_exception();
          }
          std::lock_guard<std::mutex> guard(marker->handover->lock);
          marker->handover->ran = true;
          marker->handover->thrown = thrown;
        },
        Qt::QueuedConnection);
    if (!queued) return;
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

void PostToUiThread(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !fn) return;
  QMetaObject::invokeMethod(
      app,
      [fn = std::move(fn)]() {
        try {
          fn();
        } catch (...) {
          // A posted function has nobody to report to.
        }
      },
      Qt::QueuedConnection);
}

void PostWhenNoJob(std::function<void()> fn) {
  PostToUiThread([fn = std::move(fn)]() mutable { platform::RunWhenNoJob(std::move(fn)); });
}
