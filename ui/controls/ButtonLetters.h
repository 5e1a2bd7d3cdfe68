#pragma once
#include <QObject>

// A button's letter (Alt and its underlined letter) clicks it at once, as
// the letter is handled: the keys typed after it act after its click. Qt
// shows the button pressed for a moment first and clicks it only then, so
// a key typed ahead (the letter, then Enter, on a machine busy enough to
// hand both over together) went before the click: Enter closed the dialog
// and the choice the letter made was lost. A letter that several buttons
// share still only moves the focus among them. Installed once on the
// application.
class ButtonLetters : public QObject {
 public:
  using QObject::QObject;
  // Watches the application's shortcut events (once; later calls do
  // nothing).
  static void Install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
