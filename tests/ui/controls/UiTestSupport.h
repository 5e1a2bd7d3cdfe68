#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QPointer>

#include <QString>
#include <Qt>

class QObject;
class QWidget;
class QWindow;

namespace qmtest {

// The one application object of the test process, on the offscreen platform
// unless another was asked for.
void EnsureApplication();

// Once a modal window for which match holds (any, without match) is the
// active modal widget, runs act on it from the user-interface thread's event
// loop, once. Polls from a timer, so it acts inside a modal loop started
// after the call.
void WhenModal(std::function<void(QWidget*)> act, std::function<bool(QWidget*)> match = {});

// Runs the event loop until the condition holds or a generous time passed;
// the condition's last value.
bool WaitUntil(const std::function<bool()>& condition);

// Presses Alt with the key where the keyboard focus is (at the widget when
// nothing has it), as a person types a mnemonic. A button clicks itself a
// moment after its letter: when the key set off such a click, waits until
// the button has clicked, however busy the machine.
void PressMnemonic(QWidget* widget, Qt::Key key);

// The window a key typed now goes to, as the display sends it: the modal
// window shown, else the window that has the keyboard, else the window under
// the pointer (pointed), which gets the keys while no window has the
// keyboard.
QWindow* KeyboardWindow(QWidget* pointed);

// Types keys one after another at a typist's pace, paceMs apart, each to
// where the keyboard is as it comes (KeyboardWindow). Each key comes from a
// timer of its own, so a key whose handling runs a modal loop (a job's
// progress window) does not hold back the next one, which then goes to that
// loop's window. Type returns at once; the event loop types. '\t' in the
// text is Tab.
class Typist {
 public:
  Typist(QWidget* pointed, int paceMs);
  ~Typist();
  void Type(const QString& keys);
  // How many keys were handed to a window so far; read from any thread.
  int Typed() const { return m_typed.load(); }
  bool Done() const { return m_typed.load() >= m_keys.size() && m_keysTyped; }
  // Runs after each key was handled.
  std::function<void()> afterKey;

 private:
  void TypeNext();

  QWidget* m_pointed;
  int m_paceMs;
  QString m_keys;
  std::atomic<int> m_typed{0};
  bool m_keysTyped = false;
  std::unique_ptr<QObject> m_timers;
};

// Answers a window the way a person does once it has the keyboard: types
// the text where the keyboard is (as the display sends keys), then presses
// the key, or, with a button's text given, clicks that button (its mnemonic
// mark left out). Then waits until the window has closed; that wait is a
// guard of minutes only: a window still shown then is rejected, so that
// nothing hangs, and the answer is false.
bool AnswerWindow(QWidget* window, const QString& typed, Qt::Key key, const QString& button = QString());

// Acts on each modal window that opens, in order, once it is the active
// modal window (a job's progress window excepted: a job's messages and
// questions come over it), each window once. A window with no step left is
// rejected and counted.
class ModalSteps {
 public:
  using Step = std::function<void(QWidget*)>;
  ModalSteps();
  ~ModalSteps();
  void Then(Step step);
  // Steps whose window never came, windows that came without a step.
  int Left() const;
  int Unexpected() const { return m_unexpected; }

 private:
  void Arm();
  void Poll();

  std::unique_ptr<QObject> m_context;
  std::vector<QPointer<QWidget>> m_seen;
  std::vector<Step> m_steps;
  std::size_t m_next = 0;
  int m_unexpected = 0;
};

}  // namespace qmtest
