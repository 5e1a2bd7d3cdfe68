#include "tests/ui/controls/UiTestSupport.h"

#include "ui/controls/ButtonLetters.h"
#include "ui/controls/ComboTypeAhead.h"
#include "ui/controls/GuardedApplication.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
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
  const std::vector<QPointer<QAbstractButton>> before = buttonsDown();
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : widget, key, Qt::AltModifier);
  std::vector<QPointer<QAbstractButton>> pressed;
  for (const QPointer<QAbstractButton>& button : buttonsDown())
    if (std::find(before.begin(), before.end(), button) == before.end()) pressed.push_back(button);
  WaitUntil([&pressed] {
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
  m_typed = index + 1;
  if (key == QLatin1Char('\t'))
    QTest::keyClick(window, Qt::Key_Tab);
  else
    QTest::keyClick(window, key.toLatin1());
  if (index + 1 == m_keys.size()) m_keysTyped = true;
  if (afterKey) afterKey();
}

}  // namespace qmtest
