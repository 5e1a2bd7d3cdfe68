#include "ui/shell/frame/BesideWindowLoad.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "platform/ProgressJob.h"

namespace {
// How often the user-interface thread looks whether the load has ended (and
// whether a popup menu or a modal window that held its finish has closed).
constexpr int kPollMs = 20;
// How long a finish leaves a popup menu open for the user to close; then it
// closes the menu itself. A menu that the user keeps open, or opens again
// and again, must not hold the start for good.
constexpr qint64 kPopupPatienceMs = 1000;
// At most this many popups (a menu and its open sub-menus) are closed.
constexpr int kMostPopups = 16;

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}
}  // namespace

BesideWindowLoad::BesideWindowLoad(QWidget* screens, std::string caption, std::function<bool()> load,
                                   std::function<void(bool)> finished)
    : m_screens(screens), m_caption(std::move(caption)), m_load(std::move(load)), m_finished(std::move(finished)) {}

BesideWindowLoad::~BesideWindowLoad() {
  // The follow-up no longer runs, also not from the loop below.
  m_closing = true;
  if (m_poll) m_poll->stop();
  if (m_thread.joinable()) {
    // The load may be handing a call to this thread: it keeps answering.
    while (!m_done.load()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
    m_thread.join();
  }
  if (qApp && m_started && !m_ended) qApp->removeEventFilter(this);
  if (m_screens && m_started && !m_ended) m_screens->unsetCursor();
  m_ended = true;
  m_job.reset();
}

void BesideWindowLoad::Start() {
  if (m_started) return;
  m_started = true;
  m_job = std::make_unique<platform::JobScope>();
  if (qApp) qApp->installEventFilter(this);
  if (m_screens) m_screens->setCursor(Qt::BusyCursor);
  m_thread = std::thread([this] {
    bool ok = false;
    try {
      ok = m_load && m_load();
    } catch (...) {
      ok = false;
    }
    m_ok = ok;
    m_done = true;
  });
  // The end of the load is found from this thread's event loop: the load's
  // thread hands nothing over to it.
  m_poll = new QTimer(this);
  m_poll->setInterval(kPollMs);
  connect(m_poll, &QTimer::timeout, this, [this] { Finish(false); });
  m_poll->start();
}

bool BesideWindowLoad::Wait() {
  if (!m_started) return false;
  if (!m_ended) {
    if (!m_done.load()) {
      m_waiting = true;
      platform::RunWithProgress(m_caption, [this](const platform::ProgressReport&) {
        while (!m_done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
      });
      m_waiting = false;
    }
    Finish(true);
  }
  return m_ok.load();
}

void BesideWindowLoad::Finish(bool fromWait) {
  if (m_ended || m_closing || !m_done.load()) return;
  // Wait finishes once its progress window has closed.
  if (m_waiting) return;
  // Not while a popup menu is open nor inside a question's loop: the
  // follow-up switches screens and may open the greeting. A popup menu is
  // given a moment, then closed here and the follow-up runs at once (keys
  // that keep opening menus would otherwise hold it for good); a question
  // waits for its answer.
  if (!fromWait && QApplication::activePopupWidget()) {
    if (!m_popupWait.isValid()) m_popupWait.start();
    if (!m_popupWait.hasExpired(kPopupPatienceMs)) return;
    for (int i = 0; i < kMostPopups && QApplication::activePopupWidget(); ++i)
      QApplication::activePopupWidget()->close();
  }
  m_popupWait.invalidate();
  if (!fromWait && QApplication::activeModalWidget()) return;
  if (m_poll) m_poll->stop();
  if (m_thread.joinable()) m_thread.join();
  m_ended = true;
  if (qApp) qApp->removeEventFilter(this);
  if (m_screens) m_screens->unsetCursor();
  // The job ends: the work kept back meanwhile runs from the event loop.
  m_job.reset();
  if (m_finished) m_finished(m_ok.load());
}

bool BesideWindowLoad::eventFilter(QObject* watched, QEvent* event) {
  if (m_ended || !m_screens || !IsInput(event->type()) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  return widget == m_screens || m_screens->isAncestorOf(widget);
}
