/*
 * Drives Qt widgets for tests from inside the event loop, so that windows running their own modal
 * loops can still be typed at, clicked and closed. Timers carry the work: each handler stops its
 * timer, or sets the next one, before it acts, because the action may start a nested loop in which
 * further handlers run. KeyboardWindow picks the target of simulated keys for both Typist and
 * AnswerWindow, and WaitUntil is the shared bounded wait. The objects that poll or type hold a
 * context QObject whose destruction cancels their pending timers.
 */
#include "tests/ui/controls/UiTestSupport.h"

#include "ui/controls/ButtonLetters.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/ComboTypeAhead.h"
#include "ui/controls/GuardedApplication.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace qmtest {

void EnsureApplication() {
  static QApplication* app = nullptr;
  if (app || QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Static because QApplication keeps references to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "test_ui_controls";
  static char* argv[] = {name, nullptr};
  app = new GuardedApplication(argc, argv);
  // As the program does at its start.
  ComboTypeAhead::Install();
  ButtonLetters::Install();
}

void WhenModal(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> match) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act), match = std::move(match)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || (match && !match(modal))) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

bool WaitUntil(const std::function<bool()>& condition) {
  // A guard against a state that never comes, not a measure of speed: a
  // machine busy with other work may take long.
  QDeadlineTimer deadline(120000);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QTest::qWait(5);
  }
  return true;
}

void PressMnemonic(QWidget* widget, Qt::Key key) {
  auto buttonsDown = [] {
    std::vector<QPointer<QAbstractButton>> down;
    for (QWidget* w : QApplication::allWidgets())
      if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isDown()) down.emplace_back(button);
    return down;
  };
  // Buttons already down are left out below, so one that is being held does not stall the wait.
  const std::vector<QPointer<QAbstractButton>> before = buttonsDown();
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : widget, key, Qt::AltModifier);
  std::vector<QPointer<QAbstractButton>> pressed;
  for (const QPointer<QAbstractButton>& button : buttonsDown())
    if (std::find(before.begin(), before.end(), button) == before.end()) pressed.push_back(button);
  WaitUntil([&pressed] {
    // A button deleted by its own click reads as null and counts as released.
    for (const QPointer<QAbstractButton>& button : pressed)
      if (button && button->isDown()) return false;
    return true;
  });
}

QWindow* KeyboardWindow(QWidget* pointed) {
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal->windowHandle();
  if (QWindow* focus = QGuiApplication::focusWindow()) return focus;
  return pointed->window()->windowHandle();
}

Typist::Typist(QWidget* pointed, int paceMs) : m_pointed(pointed), m_paceMs(paceMs), m_timers(new QObject) {}

Typist::~Typist() = default;

// The first key is sent within this call, the later ones by timers. Empty text makes Done true at
// once.
void Typist::Type(const QString& keys) {
  m_keys = keys;
  m_typed = 0;
  m_keysTyped = keys.isEmpty();
  TypeNext();
}

void Typist::TypeNext() {
  const int index = m_typed.load();
  if (index >= m_keys.size()) return;
  // The next key's timer is set before this key is handled: a modal loop
  // this key starts runs it.
  if (index + 1 < m_keys.size()) QTimer::singleShot(m_paceMs, m_timers.get(), [this] { TypeNext(); });
  QWindow* window = KeyboardWindow(m_pointed);
  const QChar key = m_keys.at(index);
  // Advanced before the key is sent, so that a TypeNext run in a nested loop takes the following
  // key. With "ab", 'a' leaves 1 here and the nested call types index 1, 'b'.
  m_typed = index + 1;
  if (key == QLatin1Char('\t'))
    QTest::keyClick(window, Qt::Key_Tab);
  else
    QTest::keyClick(window, key.toLatin1());
  // Tests the local index, since nested calls may have moved m_typed on. Done thus waits until the
  // last key has been handled, not merely sent.
  if (index + 1 == m_keys.size()) m_keysTyped = true;
  if (afterKey) afterKey();
}

bool AnswerWindow(QWidget* window, const QString& typed, Qt::Key key, const QString& button) {
  QPointer<QWidget> shown(window);
  WaitUntil([&] { return !shown || QApplication::activeWindow() == shown; });
  for (const QChar c : typed) QTest::keyClick(KeyboardWindow(window), c.toLatin1());
  // The typed text alone may have closed and destroyed the window, which is then not touched
  // again.
  if (!shown) return true;
  if (button.isEmpty()) {
    QTest::keyClick(KeyboardWindow(window), key);
  } else {
    QAbstractButton* target = nullptr;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->isVisible() && b->text().remove(QLatin1Char('&')) == button) target = b;
    // The window is left open here, unlike after a timeout below.
    if (!target) return false;
    QTest::mouseClick(target, Qt::LeftButton);
  }
  if (WaitUntil([&] { return !shown || !shown->isVisible(); })) return true;
  if (auto* dialog = qobject_cast<QDialog*>(shown.data())) dialog->reject();
  return false;
}

ModalSteps::ModalSteps() : m_context(new QObject) { Arm(); }

void ModalSteps::Arm() {
  QTimer::singleShot(5, m_context.get(), [this] { Poll(); });
}

ModalSteps::~ModalSteps() = default;

void ModalSteps::Then(Step step) { m_steps.push_back(std::move(step)); }

int ModalSteps::Left() const { return static_cast<int>(m_steps.size() - m_next); }

void ModalSteps::Poll() {
  // The next look is set before this one acts: a timer is not run again
  // while its own handler runs, and a step may run a loop of its own (a wait,
  // a window it opens) in which the next window opens.
  Arm();
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || !modal->isVisible() || dynamic_cast<CProgressDialog*>(modal)) return;
  // A destroyed window's entry turns null, so a new window at the same address still counts as
  // unseen.
  for (const QPointer<QWidget>& seen : m_seen)
    if (seen == modal) return;
  m_seen.emplace_back(modal);
  if (m_next >= m_steps.size()) {
    ++m_unexpected;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    return;
  }
  // Copied, with m_next already advanced: the step may call Then, which can reallocate m_steps, or
  // run a loop in which Poll takes the next step.
  Step step = m_steps[m_next++];
  step(modal);
}

}  // namespace qmtest
