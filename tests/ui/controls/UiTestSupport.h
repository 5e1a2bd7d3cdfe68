#pragma once
#include <functional>

#include <Qt>

class QWidget;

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

}  // namespace qmtest
