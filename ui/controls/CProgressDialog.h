#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "platform/ProgressJob.h"
#include "ui/controls/GDialog.h"

class QAbstractEventDispatcher;
class QLabel;
class QProgressBar;
class QPushButton;

// The modal "Please Wait" window shown while a job runs on its worker. The
// worker hands in a status line and a percentage under the dialog's lock;
// every 100 ms the dialog shows what it was handed (only the status line is
// visible: the bar and the "n% Complete" text are kept up to date hidden).
// End closes it at the next tick, and at once when End came before RunModal.
//
// A job that ends within kShowAfterMs shows no window: until then the user's
// input is left with the window system, which keeps it in the order it was
// typed, and reaches the window it was typed at once the job has ended (a
// date's digits and the Tab after them go on where they were typed, as if
// no job had run). A longer job's window shows then; the input held so far
// is taken as below, and what is typed before the window has the keyboard
// is held back again until it has it, so that it reaches the window rather
// than the window below (which the toolkit would drop). As the window closes,
// what it has been handed by then reaches it first.
//
// Keys typed while the window shows (other than those for its Cancel button)
// were meant for the field that had the focus before the job began (a Tab
// pressed just after a typed date, say). Once the job has ended and its
// starter has done what follows it, that field gets them, in the order they
// were typed, and only while it is still shown and enabled, has the focus,
// and its window has the keyboard with no other window in front of it (a
// message, a dialog, a pop-up list). A Tab among them moves on as typed keys
// do, and the keys after it go where it moved. The window that had the
// keyboard is given it back when nobody has it after the job; keys typed
// before it has it wait behind the kept ones. A job that starts before any
// window has the keyboard back (one started at once after the other) keeps
// the keys still waiting from the one before, and its own after them, for
// the same field. Anything else (the field gone, hidden or disabled, the
// focus moved by the job, another window shown or given the keyboard, a
// click) drops the keys. Return, Enter, Space, Escape typed once the job's
// window shows, and keys with Ctrl, Alt or Meta, are never replayed, so a
// replay never presses a button or runs a command the user did not type for
// the field; the keys typed after Return, Enter, Space or such a command key
// were typed for what it would have done, and are dropped too (those after
// an Escape, which the window refuses, are kept). Return, Enter, Space and
// Escape typed before the job's window showed were typed at the field with
// nothing in front of it: they are replayed with the rest. Keys typed at the
// field's window once the job's window has closed, while the kept keys still
// wait, were typed for the window as it shows: they follow the kept ones,
// each once, whatever they are (a Return among them presses what it presses).
// Nothing the user does closes it: it has no close box, and Enter, Escape and
// a close request are ignored. A job that can roll back offers Cancel: the
// dialog then shows a Cancel button, whose click asks the job to stop (the
// job says what it undid once it has).
//
// What an event handler throws while its loop runs (the window's own or any
// other window's, a paint of the window below) is caught there and kept: the
// loop goes on until the job ends, the window closes as it would have, and
// the runner tells the user what failed, naming the job (TakeLoopFailure).
// However the loop ends, the marks of a running loop are taken back, so the
// next job's window shows.
//
// A message or a question the job shows while it runs (its worker asks
// through the message presenter) is a window over the job: from just
// before it shows until it closes, it and the windows it opens get every key
// and click, whatever the job's window holds back, and none of them is kept
// for after the job. What was typed before it showed (on its way to the
// window below, or at the job's window) is kept first, as keys typed while
// the job's window shows are, and still follows the job.
//
// One dialog serves one job at a time; Begin and RunModal are called on the
// user-interface thread, the rest from the job's worker. Its loop never runs
// inside another progress loop nor off the user-interface thread: the runner
// asks WhyNotModalHere first, and a RunModal called there all the same is
// told as a nested job and shows nothing (it only waits for the end).
class CProgressDialog : public GDialog, public platform::ProgressWindow {
 public:
  static constexpr int kIdStatus = 1299;
  static constexpr int kIdBar = 1336;
  static constexpr int kIdPercent = 1337;
  static constexpr int kTickMs = 100;

  // How long kept keys wait for their window to get the keyboard back.
  static constexpr int kKeysWaitMs = 3000;
  // A job that ends within this time shows no window at all.
  static constexpr int kShowAfterMs = 500;
  // How long, at most, the shown window waits for the keyboard with the
  // keys typed meanwhile held back for it.
  static constexpr int kKeyboardWaitMs = 1500;

  explicit CProgressDialog(QWidget* parent = nullptr);
  ~CProgressDialog() override;

  void Begin(const std::string& caption) override;
  void SetStatusText(const std::string& text) override;
  void SetPercent(int percent) override;
  void RunModal() override;
  void End() override;
  void OfferCancel() override;
  void RequestCancel() override;
  bool CancelRequested() const override { return m_cancelRequested.load(); }
  std::string WhyNotModalHere() const override;
  std::string TakeLoopFailure() override;

  // The status line waiting to be shown; clears the waiting mark.
  std::string TakePendingText();

  // Whether keys typed during the last job still wait for their field (its
  // window has not had the keyboard back yet, or its starter has not
  // returned to the event loop).
  bool HoldsTypedKeys() const { return !m_inLoop && m_keyPhase != KeyPhase::kIdle; }

  // Marks a window shown over the job whose loop runs now, for its life
  // (made on the user-interface thread around the window's own loop, before
  // it shows); does nothing while no job's loop runs.
  class WindowOverJob {
   public:
    explicit WindowOverJob(QWidget* window);
    ~WindowOverJob();
    WindowOverJob(const WindowOverJob&) = delete;
    WindowOverJob& operator=(const WindowOverJob&) = delete;

   private:
    std::vector<QPointer<CProgressDialog>> m_dialogs;
    QPointer<QWidget> m_window;
  };

  bool OnInitDialog() override;
  void reject() override {}
  void accept() override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Tick();
  // Shows the window and runs its loop until the job's end closed it; what
  // comes through the loop from an event handler is kept, and the loop goes
  // on while the window shows.
  void RunLoop();
  // Runs what comes other than the user's input, which the window system
  // holds back in the order it was typed, until the job has ended, `until`
  // holds or `ms` have passed; true when the job has ended.
  bool WaitWithInputHeld(int ms, const std::function<bool()>& until);
  bool JobEnded();
  // The window closes and its loop ends.
  void CloseWindow();
  // Keeps the first failure caught in the loop.
  void KeepLoopFailure(const std::string& what);

  // Where the keys typed during a job stand: kept while its loop runs,
  // waiting for their window after it, being handed to their field.
  enum class KeyPhase { kIdle, kInLoop, kWaiting, kReplaying };
  void SetKeyPhase(KeyPhase phase);
  // This window, closed or not, is still the one the keys go to: no other
  // window has the keyboard.
  bool StillHasKeyboard() const;
  // After the kept keys have been handed on: waits on while this closed
  // window still has the keyboard, else lets typed keys go as typed.
  void EndReplay();
  // At the loop's start: the field that has the focus is the one the keys
  // are for (keys still waiting from a job before stay first, when they were
  // for it or no window has had the keyboard since that job).
  void StartKeepingKeys();
  // At the loop's end: the kept keys wait for their starter to return and
  // their window to have the keyboard.
  void AfterLoopKeys();
  // Hands the kept keys to their field when it can take them now; drops them
  // when it never will.
  void TryReplayKeys();
  void DropKeys();
  // Keeps a key for later (or notes one that ends what is kept); true when
  // it was taken from its receiver.
  bool HoldKey(QWidget* receiver, QKeyEvent* key);
  // Whether the kept keys' field can take the next one now.
  bool FieldTakesKeys() const;
  // A window over the job is about to show: what was typed before it is
  // kept, and its input passes from now on. Closed, it no longer does.
  void OpenOverJob(QWidget* window);
  void CloseOverJob(QWidget* window);
  // Whether the input event's receiver is a window over the job or one it
  // opened.
  bool ForWindowOverJob(QObject* receiver) const;

  QLabel* m_status;
  QProgressBar* m_bar;
  QLabel* m_percentText;
  QPushButton* m_cancel;
  QTimer m_timer;
  std::atomic<bool> m_cancelRequested{false};

  // Whether this dialog's loop runs now (user-interface thread only).
  bool m_inLoop = false;
  // The loop that runs while the window shows, and the first failure an
  // event handler threw there (user-interface thread only).
  QEventLoop* m_loop = nullptr;
  std::string m_loopFailure;
  // The keys typed during the loop, for the field that had the focus (all
  // on the user-interface thread).
  KeyPhase m_keyPhase = KeyPhase::kIdle;
  std::deque<std::unique_ptr<QKeyEvent>> m_keptKeys;
  // A key that is never replayed was typed: nothing after it is kept.
  bool m_keysStopped = false;
  // The window that had the keyboard before the job, and the field the next
  // kept key is for.
  QPointer<QWidget> m_keysWindow;
  QPointer<QWidget> m_keysField;
  // The kept key being handed to its field now.
  const QKeyEvent* m_sendingKey = nullptr;
  bool m_filtering = false;
  // The loop is about to run: what is on its way to the window below is
  // being taken, before this window shows.
  bool m_draining = false;
  QTimer m_keysWait;
  // The windows shown over the job now (user-interface thread only).
  std::vector<QPointer<QWidget>> m_overJob;

  std::mutex m_lock;  // guards the fields below
  int m_percent = 0;
  bool m_textChanged = false;
  std::string m_pendingText;
  bool m_ended = false;
  bool m_cancelOffered = false;
  // Signalled by End, for a RunModal that may not show the dialog.
  std::condition_variable m_endedSignal;
  // The user-interface thread's event dispatcher, woken by End.
  QAbstractEventDispatcher* m_uiDispatcher = nullptr;
};
