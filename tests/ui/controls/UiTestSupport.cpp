#include "tests/ui/controls/UiTestSupport.h"

#include <cstdlib>

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

namespace qmtest {

void EnsureApplication() {
  static QApplication* app = nullptr;
  if (app) return;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "test_ui_controls";
  static char* argv[] = {name, nullptr};
  app = new QApplication(argc, argv);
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
  QDeadlineTimer deadline(20000);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QTest::qWait(5);
  }
  return true;
}

}  // namespace qmtest
