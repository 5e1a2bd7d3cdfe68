#pragma once
#include <QObject>

class QComboBox;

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

  // A list whose choice starts a long reload: the entry typed text finds is
  // shown at once, but the list tells of it (its index-changed and
  // activated signals) only once, when the typing ends: when it has paused
  // for the keyboard input interval or the list loses the keyboard, and
  // before another key typed into it (Tab, Return, an arrow) or a click in
  // its window acts; and only when the entry then shown differs from the
  // one before the typing. A choice made otherwise
  // (an arrow key, the list, the program) tells at once, as usual, and
  // forgets a typed choice still waiting. A notice that comes while a job's
  // window is up waits until the job has ended.
  static void TellTypedChoiceWhenTyped(QComboBox& combo);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using QObject::QObject;
};
