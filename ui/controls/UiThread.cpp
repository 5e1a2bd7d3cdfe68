#include "ui/controls/UiThread.h"

#include <exception>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void CallOnUiThread(const std::function<void()>& fn) {
  if (!fn) return;
  if (IsUiThread()) {
    fn();
    return;
  }
  std::exception_ptr thrown;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&fn, &thrown]() {
        try {
          fn();
        } catch (...) {
          thrown = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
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
