#include "ui/controls/GuardedApplication.h"

#include <QThread>

#include <cstdio>
#include <exception>
#include <utility>

#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "ui/controls/UiThread.h"

namespace {

// The innermost catcher alive (user-interface thread only).
HandlerFailureCatch* g_innermost = nullptr;
// A message of an uncaught failure waits to be shown or shows: failures
// meanwhile are only written (a paint that throws each time would otherwise
// stack messages without end).
bool g_messageWaiting = false;

void WriteFailure(const std::string& what) {
  std::fprintf(stderr, "event handler failed: %s\n", what.c_str());
  std::fflush(stderr);
}

// What an event handler threw: to its catcher, else written and told.
void HandlerFailed(const std::string& what) {
  const bool uiThread = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
  if (uiThread && HandlerFailureCatch::Tell(what)) return;
  WriteFailure(what);
  if (!uiThread || g_messageWaiting) return;
  g_messageWaiting = true;
  PostWhenNoJob([what] {
    const std::string text = "The window could not finish what it was doing: " + what;
    try {
      platform::PresentMessage(text, platform::ApplicationTitle(), platform::kMbOk | platform::kMbIconError);
    } catch (...) {
    }
    g_messageWaiting = false;
  });
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    std::string what;
    try {
      what = platform::DescribeThrown(std::current_exception());
      HandlerFailed(what);
    } catch (...) {
      WriteFailure("not enough memory");
    }
    return false;
  }
}

HandlerFailureCatch::HandlerFailureCatch(std::function<void(const std::string&)> caught)
    : m_caught(std::move(caught)), m_outer(g_innermost) {
  g_innermost = this;
}

HandlerFailureCatch::~HandlerFailureCatch() { g_innermost = m_outer; }

bool HandlerFailureCatch::Tell(const std::string& what) {
  HandlerFailureCatch* catcher = g_innermost;
  if (!catcher) return false;
  if (catcher->m_caught) catcher->m_caught(what);
  return true;
}
