#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QTimer;
class QWidget;
namespace platform {
class JobScope;
}  // namespace platform

// A long piece of the start (the engine's first grouping of the data) run on
// a thread of its own while the main window already shows, so that the
// window answers (its menus open) from the moment it shows.
//
// While the load runs it counts as a running job (platform::JobScope): work
// handed to the user-interface thread meanwhile (a chooser's notice, a change
// follow-up, a file from a second start) waits until it has ended, and the
// work may read what is otherwise used on that thread alone. The screens
// under `screens` take no mouse or key input meanwhile (they show the busy
// cursor): nothing there reads or changes what the load builds. A caller that
// needs the loaded data (a menu command) calls Wait, which shows the progress
// window until the load has ended.
//
// When the load has ended, `finished` runs once on the user-interface thread
// with the load's outcome, after the job has ended: from the event loop (not
// inside another modal loop or a question, which it waits for, nor while a
// popup menu is open, which it closes when the user has not closed it within
// a second), or from Wait. So a start always ends, however the menus are
// used meanwhile.
class BesideWindowLoad : public QObject {
 public:
  BesideWindowLoad(QWidget* screens, std::string caption, std::function<bool()> load,
                   std::function<void(bool)> finished);
  // Waits for the load's thread (answering calls it hands to the
  // user-interface thread meanwhile); `finished` does not run then.
  ~BesideWindowLoad() override;
  BesideWindowLoad(const BesideWindowLoad&) = delete;
  BesideWindowLoad& operator=(const BesideWindowLoad&) = delete;

  // Starts the load's thread; on the user-interface thread, once.
  void Start();
  // True from Start until `finished` has run.
  bool Loading() const { return m_started && !m_ended; }
  // Waits behind the progress window until the load has ended, then runs
  // `finished` (when it has not run yet). The load's outcome.
  bool Wait();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs `finished` once the load's thread is done; from the event loop
  // (fromWait false, the poll) it waits for a modal window to close and for
  // a popup menu to close, closing the menu itself after a second.
  void Finish(bool fromWait);

  QPointer<QWidget> m_screens;
  std::string m_caption;
  std::function<bool()> m_load;
  std::function<void(bool)> m_finished;
  std::unique_ptr<platform::JobScope> m_job;
  std::thread m_thread;
  std::atomic<bool> m_done{false};
  std::atomic<bool> m_ok{false};
  bool m_started = false;
  bool m_ended = false;
  bool m_waiting = false;
  bool m_closing = false;
  // Since when the finish has found a popup menu open; invalid when none.
  QElapsedTimer m_popupWait;
  // Looks for the load's end from the event loop until `finished` has run.
  QTimer* m_poll = nullptr;
};
