#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// Gives the keyboard back when one of the program's windows closes while it
// has it (a dialog, a message box, a job's window): to the modal window
// still open above the others, else to the window that had the keyboard
// before it (on an X display, as the server tells it: also a window the
// program asked to have it a moment before the closing window opened), else
// to the main window, as a window manager gives it back.
// Without one (a bare X display) or with one that gives the keyboard to no
// window of the program, the keys typed next would otherwise go nowhere until
// the user clicked into a window. A window the user closed from outside the
// program (the window manager hiding or minimising it) is left to the window
// manager; a window that closes while another program has the keyboard
// gives nothing back, so the keyboard is never taken from that program. A
// window the window system says has the keyboard only after it has closed
// gives it back as if it had closed then.
class KeyboardReturn : public QObject {
 public:
  // Watches every window of the application; main is the last resort.
  explicit KeyboardReturn(QWidget* main);
  ~KeyboardReturn() override;

  // The window that gets the keyboard after closed closed: the active modal
  // window, else the latest window before closed that had the keyboard and
  // is still shown, else the main window when shown; null when there is none.
  QWidget* Successor(const QWidget* closed) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Once the close has been handled: when no shown window of the program has
  // the keyboard, the successor gets it.
  void GiveBack(QPointer<QWidget> closed);
  // The window goes first in the order of those that had the keyboard.
  void Remember(QWidget* window);

  QPointer<QWidget> m_main;
  // The window last given the keyboard here, until it has taken it.
  QPointer<QWidget> m_handedTo;
  // The windows in the order they last had the keyboard, the latest first.
  std::vector<QPointer<QWidget>> m_history;
};
