#pragma once
#include <QObject>

// Typed text in every closed drop-down list (a combo box without an editable
// field) of the program, as one search: the keys typed within the keyboard
// input interval of each other (timed by when they were pressed, so that a
// busy form does not split them) make one text, a blank among them too, and
// the first entry that begins with the whole text is chosen and activated.
// A blank that starts a text still opens the list; Space, F4 and Alt+Down
// keep their usual meaning otherwise. Installed once on the application.
class ComboTypeAhead : public QObject {
 public:
  // Watches the application's key presses (once; later calls do nothing).
  static void Install();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};
