#include "ui/controls/CProgressDialog.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>
#include <QCloseEvent>
#include <QPointer>
#include <QKeyEvent>
#include <QLabel>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "platform/ProgressJob.h"

#include "ui/controls/DialogIds.h"
#include "ui/controls/GuardedApplication.h"
#include "ui/controls/UiThread.h"

namespace {
// How many progress loops run now on the user-interface thread, and whose.
int g_loopsRunning = 0;
std::vector<CProgressDialog*> g_runningDialogs;

// Input the window system's connection holds back (typed while a job ran
// with the input held) is looked at again only when the event loop is woken
// and its turn takes input; a turn that took none may have used the wake-up.
// Woken here, the turn that follows hands it on.
void TakeHeldInput() {
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  QCoreApplication::processEvents();
}

// Once no job runs, from the event loop: the input held back during the job
// reaches its windows, as typed, rather than waiting for the next event the
// display sends.
void TakeHeldInputSoon() {
  QMetaObject::invokeMethod(
      qApp,
      [] {
        if (g_loopsRunning == 0) TakeHeldInput();
      },
      Qt::QueuedConnection);
}
}  // namespace

CProgressDialog::CProgressDialog(QWidget* parent) : GDialog(parent) {
  setWindowTitle(tr("Please Wait"));
  // A title bar without a close box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);
  m_uiDispatcher = QAbstractEventDispatcher::instance(thread());
  // The hand-over through which the job's worker asks and tells.
  PrepareUiThreadPosts();

  m_status = new QLabel(this);
  m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  m_status->setTextFormat(Qt::PlainText);
  m_status->setMinimumWidth(m_status->fontMetrics().averageCharWidth() * 45);
  SetDialogId(m_status, kIdStatus);
  m_bar = new QProgressBar(this);
  m_bar->setTextVisible(false);
  m_bar->setVisible(false);
  SetDialogId(m_bar, kIdBar);
  m_percentText = new QLabel(tr("0% Complete"), this);
  m_percentText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_percentText->setVisible(false);
  SetDialogId(m_percentText, kIdPercent);

  m_cancel = new QPushButton(tr("Cancel"), this);
  m_cancel->setObjectName("progressCancel");
  m_cancel->setAutoDefault(false);
  m_cancel->setVisible(false);
  connect(m_cancel, &QPushButton::clicked, this, [this] { RequestCancel(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_status);
  layout->addWidget(m_bar);
  layout->addWidget(m_percentText);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);

  m_timer.setInterval(kTickMs);
  connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
  m_keysWait.setSingleShot(true);
  m_keysWait.setInterval(kKeysWaitMs);
  connect(&m_keysWait, &QTimer::timeout, this, [this] {
    if (m_keyPhase == KeyPhase::kWaiting) DropKeys();
  });
  // Once another window has the keyboard, nothing more is handed to this one.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] {
    if (m_keyPhase == KeyPhase::kWaiting && m_keptKeys.empty() && !StillHasKeyboard()) DropKeys();
  });
}

CProgressDialog::~CProgressDialog() {
  if (m_filtering) qApp->removeEventFilter(this);
}

bool CProgressDialog::OnInitDialog() {
  GDialog::OnInitDialog();
  m_bar->setRange(0, 100);
  return true;
}

std::string CProgressDialog::WhyNotModalHere() const {
  if (QThread::currentThread() != thread()) return "the progress window belongs to the user-interface thread";
  if (m_inLoop) return "the progress window's loop already runs";
  if (g_loopsRunning > 0) return "another progress window's loop runs on this thread";
  return std::string();
}

void CProgressDialog::Begin(const std::string& caption) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_percent = 0;
    m_ended = false;
    m_pendingText = caption;
    m_textChanged = true;
    m_cancelOffered = false;
  }
  m_cancelRequested = false;
  // Its widgets belong to their own thread, and a running loop keeps what
  // it shows.
  if (!WhyNotModalHere().empty()) return;
  m_cancel->setVisible(false);
  m_cancel->setEnabled(true);
  m_status->clear();
  m_bar->setValue(0);
  m_percentText->setText(tr("0% Complete"));
}

void CProgressDialog::SetStatusText(const std::string& text) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pendingText = text;
  m_textChanged = true;
}

void CProgressDialog::SetPercent(int percent) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_percent = percent;
}

void CProgressDialog::End() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ended = true;
  }
  m_endedSignal.notify_all();
  // A wait with the input held ends at once.
  if (m_uiDispatcher) m_uiDispatcher->wakeUp();
}

bool CProgressDialog::JobEnded() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_ended;
}

bool CProgressDialog::WaitWithInputHeld(int ms, const std::function<bool()>& until) {
  QElapsedTimer waited;
  waited.start();
  QTimer limit;
  limit.setSingleShot(true);
  limit.start(ms);
  while (!JobEnded() && !until() && waited.elapsed() < ms) {
    try {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    } catch (...) {
      KeepLoopFailure(platform::DescribeThrown(std::current_exception()));
    }
  }
  // The input held back waits with the window system's connection, which
  // looks at it again only once woken: the next turn of the event loop that
  // takes input delivers it, rather than the next event the display sends.
  if (m_uiDispatcher) m_uiDispatcher->wakeUp();
  return JobEnded();
}

void CProgressDialog::OfferCancel() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_cancelOffered = true;
}

void CProgressDialog::RequestCancel() {
  m_cancelRequested = true;
  std::lock_guard<std::mutex> guard(m_lock);
  m_pendingText = "Cancelling...";
  m_textChanged = true;
}

std::string CProgressDialog::TakePendingText() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_textChanged = false;
  return m_pendingText;
}

void CProgressDialog::RunModal() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ended) return;
  }
  // A loop asked for where it cannot run is told as a nested job. Off its
  // thread, or inside its own loop, it would hang: the job's end is waited
  // for without the window. Inside another progress window's loop it runs.
  if (const std::string why = WhyNotModalHere(); !why.empty()) {
    platform::ReportJobNesting("a progress loop was asked for where it cannot run: " + why);
    if (QThread::currentThread() != thread() || m_inLoop) {
      std::unique_lock<std::mutex> lock(m_lock);
      m_endedSignal.wait(lock, [this] { return m_ended; });
      return;
    }
  }
  m_loopFailure.clear();
  // The marks of a running loop are taken back however the loop ends.
  struct LoopMark {
    CProgressDialog& dialog;
    explicit LoopMark(CProgressDialog& d) : dialog(d) {
      dialog.m_inLoop = true;
      ++g_loopsRunning;
      g_runningDialogs.push_back(&dialog);
    }
    ~LoopMark() {
      dialog.m_timer.stop();
      if (dialog.isVisible()) {
        try {
          dialog.QDialog::done(QDialog::Rejected);
        } catch (...) {
        }
      }
      dialog.m_draining = false;
      dialog.m_loop = nullptr;
      dialog.m_overJob.clear();
      g_runningDialogs.erase(std::remove(g_runningDialogs.begin(), g_runningDialogs.end(), &dialog),
                             g_runningDialogs.end());
      --g_loopsRunning;
      dialog.m_inLoop = false;
      TakeHeldInputSoon();
    }
  } mark(*this);
  // What an event handler throws while the loop runs is kept for the message
  // that names the job; the loop goes on until the job has ended.
  HandlerFailureCatch catcher([this](const std::string& what) { KeepLoopFailure(what); });
  StartKeepingKeys();
  // A job that ends soon shows no window: what is typed meanwhile stays with
  // the window system and reaches its window, as typed, once it has ended.
  // Input that reaches a window all the same (sent by the program, not typed)
  // reaches only what it would have reached had the window shown at once.
  m_draining = true;
  const bool endedSoon = WaitWithInputHeld(kShowAfterMs, [] { return false; });
  m_draining = false;
  if (!endedSoon) {
    // What was typed since the job began (and just before it, on its way to
    // the window below) is taken as keys typed before the window showed:
    // once this window shows, the toolkit drops every key sent to a window
    // it blocks.
    m_draining = true;
    try {
      TakeHeldInput();
    } catch (...) {
      KeepLoopFailure(platform::DescribeThrown(std::current_exception()));
    }
    m_draining = false;
    // The end of the job is looked for once the window is about to show (a
    // job that ended meanwhile closes it at its first tick).
    m_timer.start();
    RunLoop();
    m_timer.stop();
  }
  if (m_loopFailure.empty())
    AfterLoopKeys();
  else
    DropKeys();
}

void CProgressDialog::RunLoop() {
  QEventLoop loop;
  m_loop = &loop;
  setResult(0);
  setAttribute(Qt::WA_ShowModal, true);
  try {
    show();
  } catch (...) {
    KeepLoopFailure(platform::DescribeThrown(std::current_exception()));
  }
  // Until the window system has given this window the keyboard, keys still
  // go to the window below, which the toolkit drops now that this one blocks
  // it: they are held back until this window has it, and then reach it.
  if (isVisible())
    WaitWithInputHeld(kKeyboardWaitMs, [this] {
      return !isVisible() || QGuiApplication::focusWindow() == windowHandle();
    });
  // The toolkit's own loop leaves itself whole when an exception passes
  // through it (only a handler that was not guarded lets one through): the
  // loop is run again while the window shows, so that the job's end still
  // closes it.
  while (isVisible()) {
    try {
      loop.exec(QEventLoop::DialogExec);
    } catch (...) {
      KeepLoopFailure(platform::DescribeThrown(std::current_exception()));
    }
  }
  m_loop = nullptr;
}

void CProgressDialog::CloseWindow() {
  m_timer.stop();
  // What the window system has handed to this window and the toolkit has not
  // delivered yet was typed here: it reaches the window (and is kept) before
  // the window closes, after which its keys may find no window.
  if (isVisible() && QGuiApplication::focusWindow() == windowHandle()) {
    try {
      TakeHeldInput();
    } catch (...) {
      KeepLoopFailure(platform::DescribeThrown(std::current_exception()));
    }
  }
  QDialog::done(QDialog::Rejected);
  if (m_loop) m_loop->exit();
}

CProgressDialog::WindowOverJob::WindowOverJob(QWidget* window) : m_window(window) {
  if (!window || !qApp || QThread::currentThread() != qApp->thread()) return;
  for (CProgressDialog* dialog : g_runningDialogs) m_dialogs.emplace_back(dialog);
  for (const QPointer<CProgressDialog>& dialog : m_dialogs)
    if (dialog) dialog->OpenOverJob(window);
}

CProgressDialog::WindowOverJob::~WindowOverJob() {
  for (const QPointer<CProgressDialog>& dialog : m_dialogs)
    if (dialog) dialog->CloseOverJob(m_window);
}

void CProgressDialog::OpenOverJob(QWidget* window) {
  if (!m_inLoop) return;
  // What was typed before the window shows was typed for what stood in
  // front then; handed on once it shows, it would reach it (a Return would
  // answer it) or be dropped. It is taken now and kept as keys typed during
  // the job are: at the job's window once that has the keyboard, at the
  // window below while the job's window has yet to show.
  if (isVisible() && QGuiApplication::focusWindow() != windowHandle())
    WaitWithInputHeld(kKeyboardWaitMs, [this] {
      return !isVisible() || QGuiApplication::focusWindow() == windowHandle();
    });
  const bool draining = m_draining;
  m_draining = !isVisible();
  try {
    TakeHeldInput();
  } catch (...) {
    KeepLoopFailure(platform::DescribeThrown(std::current_exception()));
  }
  m_draining = draining;
  m_overJob.emplace_back(window);
}

void CProgressDialog::CloseOverJob(QWidget* window) {
  m_overJob.erase(std::remove_if(m_overJob.begin(), m_overJob.end(),
                                 [window](const QPointer<QWidget>& w) { return !w || w.data() == window; }),
                  m_overJob.end());
}

bool CProgressDialog::ForWindowOverJob(QObject* receiver) const {
  if (m_overJob.empty() || !receiver) return false;
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget) {
    // The window system's window of a widget window.
    auto* window = qobject_cast<QWindow*>(receiver);
    if (!window) return false;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->windowHandle() == window) {
        widget = top;
        break;
      }
    if (!widget) return false;
  }
  // The window itself, or one it opened (a list's pop-up, a menu).
  for (QWidget* window = widget->window(); window;
       window = window->parentWidget() ? window->parentWidget()->window() : nullptr)
    for (const QPointer<QWidget>& over : m_overJob)
      if (over == window) return true;
  return false;
}

void CProgressDialog::KeepLoopFailure(const std::string& what) {
  if (m_loopFailure.empty()) m_loopFailure = what.empty() ? std::string("an unknown error") : what;
}

std::string CProgressDialog::TakeLoopFailure() {
  std::string failure = std::move(m_loopFailure);
  m_loopFailure.clear();
  return failure;
}

namespace {

// Keys that press a button or run a command: never handed to a field after
// a job, nor anything typed after them (it was typed for what they would
// have done).
bool EndsKeptKeys(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      return true;
    default:
      break;
  }
  return (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
}

// Return, Enter, Space or Escape with no command modifier: a key that acts
// on the field or the window it is typed at.
bool TypedForTheField(const QKeyEvent& key) {
  if ((key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0) return false;
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

// A key kept to be handed on later.
std::unique_ptr<QKeyEvent> CopyOfKey(const QKeyEvent& key) {
  auto copy = std::make_unique<QKeyEvent>(key.type(), key.key(), key.modifiers(), key.nativeScanCode(),
                                          key.nativeVirtualKey(), key.nativeModifiers(), key.text(),
                                          key.isAutoRepeat(), key.count());
  // When it was typed, not when it is handed on: a list's typed search joins
  // keys typed close together into one text.
  copy->setTimestamp(key.timestamp());
  return copy;
}

// Whether a window other than this one stands in front of it for the keys:
// a modal window that is not it, or an open pop-up.
bool BlockedByAnother(const QWidget* window) {
  if (QApplication::activePopupWidget()) return true;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->window() != window;
}

// The widget a Tab (forward) or Shift+Tab from the widget gives the focus
// to in its window; null when there is none.
QWidget* NextTabStop(QWidget* from, bool forward) {
  QWidget* w = from;
  for (;;) {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (!w || w == from) return nullptr;
    if (w->window() == from->window() && !w->isWindow() && w->isVisible() && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy())
      return w;
  }
}

}  // namespace

void CProgressDialog::SetKeyPhase(KeyPhase phase) {
  m_keyPhase = phase;
  const bool filter = phase != KeyPhase::kIdle;
  if (filter == m_filtering) return;
  m_filtering = filter;
  if (filter)
    qApp->installEventFilter(this);
  else
    qApp->removeEventFilter(this);
}

void CProgressDialog::StartKeepingKeys() {
  QWidget* active = QApplication::activeWindow();
  QWidget* focus = QApplication::focusWidget();
  if (active == this) active = nullptr;
  if (focus && focus->window() != active) focus = nullptr;
  // Keys of a job before that still wait (a job started by one of them, or
  // while they wait for their window) were typed before this job began: they
  // stay first when they were for the field that has the focus now.
  std::deque<std::unique_ptr<QKeyEvent>> earlier;
  if (m_keyPhase != KeyPhase::kIdle && m_keysWindow && m_keysField) {
    if (!active && !m_keptKeys.empty() && m_keysWindow->isVisible()) {
      // No window has had the keyboard since the job before closed (its
      // starter went on to this one at once) and keys kept then still wait:
      // they, and those typed during this job, are for the window and field
      // they were typed into, which get them once that window has the
      // keyboard back.
      active = m_keysWindow;
      focus = m_keysField;
    }
    if (focus && focus == m_keysField) earlier = std::move(m_keptKeys);
  }
  m_keptKeys = std::move(earlier);
  m_keysStopped = false;
  m_keysWindow = active;
  m_keysField = focus;
  m_keysWait.stop();
  SetKeyPhase(KeyPhase::kInLoop);
}

bool CProgressDialog::StillHasKeyboard() const {
  // Hidden, it is still the window the window system hands the keys to
  // until another window has been given the keyboard (told later).
  QWindow* focus = QGuiApplication::focusWindow();
  return !focus || focus == windowHandle();
}

void CProgressDialog::AfterLoopKeys() {
  // With nothing kept, only keys the window system still hands to this
  // closed window are the window below's; once that window has the
  // keyboard, its keys reach it as they are typed.
  if (!m_keysWindow || !m_keysField || (m_keptKeys.empty() && !StillHasKeyboard())) {
    DropKeys();
    return;
  }
  // The keys go after what the job's end has queued and what its starter does
  // on its return (it may close the window, move the focus or show its
  // result), once their window has the keyboard again. Until then the
  // window system may still hand keys to this window, which has closed:
  // they were typed for the window below and wait with the others.
  SetKeyPhase(KeyPhase::kWaiting);
  m_keysWait.start();
  QMetaObject::invokeMethod(this, [this] { TryReplayKeys(); }, Qt::QueuedConnection);
}

bool CProgressDialog::FieldTakesKeys() const {
  QWidget* window = m_keysWindow;
  QWidget* field = m_keysField;
  return window && field && field->window() == window && window->isVisible() && field->isVisible() &&
         field->isEnabled() && QApplication::activeWindow() == window && !BlockedByAnother(window) &&
         QApplication::focusWidget() == field;
}

void CProgressDialog::TryReplayKeys() {
  if (m_keyPhase != KeyPhase::kWaiting) return;
  QWidget* window = m_keysWindow;
  if (!window || !m_keysField || !window->isVisible() || BlockedByAnother(window)) {
    DropKeys();
    return;
  }
  // The key being handled as the job began may have moved the focus on
  // after it (a Tab that leaves a field whose change started the job): the
  // keys typed after that Tab are for where it went. Any other move (the
  // field left disabled or hidden, the focus put elsewhere by the program)
  // leaves the keys without their field.
  if (QWidget* focus = window->focusWidget(); focus != m_keysField) {
    QWidget* left = m_keysField;
    if (!focus || !left->isVisible() || !left->isEnabled() ||
        (focus != NextTabStop(left, true) && focus != NextTabStop(left, false))) {
      DropKeys();
      return;
    }
    m_keysField = focus;
  }
  if (QWidget* active = QApplication::activeWindow(); active != window) {
    // Another window has the keyboard now: the keys were not typed for it.
    if (active && active != this) {
      DropKeys();
      return;
    }
    // Nobody has it since the job's window closed: their window gets it
    // back, as a window manager would give it, and they wait for that.
    window->activateWindow();
    return;
  }
  m_keysWait.stop();
  SetKeyPhase(KeyPhase::kReplaying);
  while (!m_keptKeys.empty()) {
    if (!FieldTakesKeys()) {
      DropKeys();
      return;
    }
    std::unique_ptr<QKeyEvent> key = std::move(m_keptKeys.front());
    m_keptKeys.pop_front();
    m_sendingKey = key.get();
    QCoreApplication::sendEvent(m_keysField.data(), key.get());
    m_sendingKey = nullptr;
    // A job the key started has taken the rest, or they were dropped.
    if (m_keyPhase != KeyPhase::kReplaying) return;
    // A Tab among them moves on, as typed keys do: the next keys go where
    // the focus went.
    if (key->type() == QEvent::KeyPress) m_keysField = QApplication::focusWidget();
  }
  EndReplay();
}

void CProgressDialog::EndReplay() {
  // The window system may go on handing keys to this closed window until the
  // window below has the keyboard: they are the field's still, so they wait
  // and follow as the others did.
  if (m_keysWindow && m_keysField && StillHasKeyboard()) {
    SetKeyPhase(KeyPhase::kWaiting);
    if (!m_keysWait.isActive()) m_keysWait.start();
    return;
  }
  DropKeys();
}

void CProgressDialog::DropKeys() {
  m_keptKeys.clear();
  m_keysStopped = false;
  m_keysWindow = nullptr;
  m_keysField = nullptr;
  m_keysWait.stop();
  SetKeyPhase(KeyPhase::kIdle);
}

bool CProgressDialog::HoldKey(QWidget* receiver, QKeyEvent* key) {
  if (key == m_sendingKey) return false;
  if (m_keyPhase == KeyPhase::kInLoop) {
    if (receiver->window() != this) {
      // The job's window is not shown (it has yet to show, or it has closed
      // and its loop is ending) and the job's starter has not returned: a key
      // typed at the window the keys are for was typed after the key that
      // started the job (and, once the loop ends, after the kept ones), so it
      // is kept with them, as a key typed at the job's window is. Handed on
      // now it would reach the field in the middle of the key that started
      // the job, before the kept keys.
      if (isVisible() || !m_keysWindow || !m_keysField || receiver->window() != m_keysWindow) return false;
      // Before the window shows, the keys are kept as typed at it.
      if (!m_draining) {
        m_keptKeys.push_back(CopyOfKey(*key));
        return true;
      }
    } else {
      // The Cancel button, once offered, takes its own keys.
      if (m_cancel->isVisible() && m_cancel->hasFocus()) return false;
    }
  } else {
    if (m_keyPhase != KeyPhase::kWaiting) return false;
    // Typed at another window after the job: the kept keys are not wanted.
    if (receiver->window() != m_keysWindow && receiver->window() != this) {
      DropKeys();
      return false;
    }
    // Their window has the keyboard again and nothing waits: the key is
    // its own, as typed.
    if (receiver->window() == m_keysWindow && m_keptKeys.empty()) {
      DropKeys();
      return false;
    }
    // Typed at their window after the job's window closed, or handed to the
    // closed job's window before theirs had the keyboard again, before the
    // kept keys were handed on: typed for the window as it shows, so each
    // goes to it behind the kept ones, once and whatever it is (a Return
    // presses what it presses then, and the keys after it follow it).
    m_keptKeys.push_back(CopyOfKey(*key));
    QMetaObject::invokeMethod(this, [this] { TryReplayKeys(); }, Qt::QueuedConnection);
    return true;
  }
  // Typed before the job's window showed, a Return, Enter, Space or Escape
  // was typed for the field as the user saw it, with no window of the job in
  // front of it: it is handed on with the others, and presses there what it
  // presses (a command key still is not).
  if (m_draining && TypedForTheField(*key)) {
    if (!m_keysStopped) m_keptKeys.push_back(CopyOfKey(*key));
    return true;
  }
  // Escape, which the job's window refuses, is not handed on either; the
  // keys after it are.
  if (key->type() == QEvent::KeyPress && EndsKeptKeys(*key)) m_keysStopped = true;
  if (!m_keysStopped && !EndsKeptKeys(*key) && key->key() != Qt::Key_Escape)
    m_keptKeys.push_back(CopyOfKey(*key));
  return true;
}

bool CProgressDialog::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      // A message or question of the job takes its own keys and clicks.
      if (ForWindowOverJob(watched)) return false;
      break;
    default:
      break;
  }
  if (m_draining) {
    // Before the job's window shows, input reaches only what it would have
    // reached had the window shown at once: the keys for the window below
    // are kept, every other key and the pointer reach nothing, and no key
    // runs a command (an open menu's letter among them).
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == m_keysWindow && HoldKey(widget, static_cast<QKeyEvent*>(event)))
          return true;
        return widget != nullptr;
      }
      case QEvent::ShortcutOverride:
        event->accept();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        return true;
      default:
        return false;
    }
  }
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* widget = qobject_cast<QWidget*>(watched);
      return widget && HoldKey(widget, static_cast<QKeyEvent*>(event));
    }
    case QEvent::WindowActivate: {
      if (m_keyPhase != KeyPhase::kWaiting) break;
      auto* widget = qobject_cast<QWidget*>(watched);
      if (!widget || !widget->isWindow() || widget == this) break;
      if (widget == m_keysWindow)
        // Once the window has handed the focus back to its field.
        QMetaObject::invokeMethod(this, [this] { TryReplayKeys(); }, Qt::QueuedConnection);
      else
        DropKeys();
      break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // A click decides anew where things go.
      if (m_keyPhase == KeyPhase::kWaiting) DropKeys();
      break;
    default:
      break;
  }
  return false;
}

void CProgressDialog::Tick() {
  int percent = 0;
  bool ended = false, textChanged = false, cancelOffered = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    percent = m_percent;
    ended = m_ended;
    textChanged = m_textChanged;
    cancelOffered = m_cancelOffered;
  }
  if (ended) {
    CloseWindow();
    return;
  }
  const int shown = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  m_bar->setValue(shown);
  m_percentText->setText(tr("%1% Complete").arg(shown));
  if (textChanged) m_status->setText(QString::fromStdString(TakePendingText()));
  if (cancelOffered && !m_cancel->isVisible()) m_cancel->setVisible(true);
  if (m_cancelRequested && m_cancel->isEnabled()) m_cancel->setEnabled(false);
}

void CProgressDialog::keyPressEvent(QKeyEvent* event) {
  // Enter and Escape do nothing here.
  event->accept();
}

void CProgressDialog::closeEvent(QCloseEvent* event) {
  // Only the end of the job closes the dialog.
  if (isVisible() && m_timer.isActive()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
