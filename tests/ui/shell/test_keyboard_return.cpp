// The keyboard after one of the program's windows closes: back to the
// window below it (a dialog under a message box, the main window under the
// dialog), whether the box or dialog was closed by its own button or by the
// program, and to no window while another program has it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/frame/KeyboardReturn.h"

namespace {

// A main window with a field that has the keyboard, watched as the program
// watches its windows.
class KeyboardReturnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shelltest::EnsureWidgetsApplication();
    m_main = std::make_unique<QMainWindow>();
    m_field = new QLineEdit(m_main.get());
    m_main->setCentralWidget(m_field);
    m_main->show();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get(), qmtest::kStateGuardMs));
    m_field->setFocus();
    m_return = std::make_unique<KeyboardReturn>(m_main.get());
  }
  void TearDown() override {
    m_return.reset();
    m_main.reset();
  }

  // Lets what the close queued run: a few turns of the event loop.
  static void Settle() {
    for (int i = 0; i < 6; ++i) QApplication::processEvents();
  }

  std::unique_ptr<QMainWindow> m_main;
  QLineEdit* m_field = nullptr;
  std::unique_ptr<KeyboardReturn> m_return;
};

// A dialog closed by Escape, by its program (accept()) and a message box
// over the main window: the main window has the keyboard again, in the field
// that had it.
TEST_F(KeyboardReturnTest, TheMainWindowTakesTheKeyboardBackAfterADialogCloses) {
  const struct {
    const char* name;
    std::function<void(QWidget*)> close;
    bool messageBox;
  } cases[] = {
      {"dialog closed by Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
      {"dialog closed by the program", [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }, false},
      {"message box answered by Return", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool shownActive = false;
    qmtest::WhenModal([&](QWidget* modal) {
      // The window system makes the shown window the active one after it
      // shows: wait for it.
      shownActive = qmtest::WaitUntil([&] { return QApplication::activeWindow() == modal; });
      c.close(modal);
    });
    if (c.messageBox) {
      QMessageBox box(QMessageBox::Information, "Quillmark", "Data Archived successfully.", QMessageBox::Ok,
                      m_main.get());
      box.exec();
    } else {
      QDialog dialog(m_main.get());
      new QLineEdit(&dialog);
      dialog.exec();
    }
    EXPECT_TRUE(shownActive);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return QApplication::activeWindow() == m_main.get(); }))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no window");
    EXPECT_TRUE(qmtest::WaitUntil([&] { return QApplication::focusWidget() == m_field; }));
  }
}

// A message box shown over a dialog, parented to the main window as the
// program's messages are: the dialog gets the keyboard back when the box
// closes, and the main window when the dialog closes after it.
TEST_F(KeyboardReturnTest, AMessageBoxGivesItBackToTheDialogItWasShownOver) {
  QDialog dialog(m_main.get());
  auto* dialogField = new QLineEdit(&dialog);
  QPointer<QWidget> afterBox;
  QPointer<QWidget> focusAfterBox;
  qmtest::WhenModal(
      [&](QWidget*) {
        qmtest::WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); },
                          [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
        QMessageBox box(QMessageBox::Warning, "Quillmark", "Reconcile Process Stopped", QMessageBox::Ok,
                        m_main.get());
        box.exec();
        qmtest::WaitUntil([&] { return QApplication::activeWindow() == &dialog; });
        afterBox = QApplication::activeWindow();
        focusAfterBox = QApplication::focusWidget();
        dialog.reject();
      },
      [&](QWidget* w) { return w == &dialog; });
  dialog.exec();
  EXPECT_EQ(afterBox, &dialog);
  EXPECT_EQ(focusAfterBox, dialogField);
  EXPECT_TRUE(qmtest::WaitUntil([&] { return QApplication::activeWindow() == m_main.get(); }));
}

// A message box that closes before the window system has handed it the
// keyboard, which says so only afterwards (a loaded machine, a box answered
// at once): the dialog below gets the keyboard, as after any close, rather
// than the keys going to the closed box.
TEST_F(KeyboardReturnTest, AWindowToldItHasTheKeyboardOnlyAfterItClosedHandsItOn) {
  QDialog dialog(m_main.get());
  auto* dialogField = new QLineEdit(&dialog);
  QPointer<QWidget> afterBox;
  QPointer<QWidget> focusAfterBox;
  qmtest::WhenModal(
      [&](QWidget*) {
        qmtest::WaitUntil([&] { return QApplication::activeWindow() == &dialog; });
        QMessageBox box(QMessageBox::Warning, "Quillmark", "Reconcile Process Stopped", QMessageBox::Ok,
                        m_main.get());
        box.show();
        box.hide();
        // The window system's late word.
        QApplication::setActiveWindow(&box);
        qmtest::WaitUntil([&] { return QApplication::activeWindow() == &dialog; });
        afterBox = QApplication::activeWindow();
        focusAfterBox = QApplication::focusWidget();
        dialog.reject();
      },
      [&](QWidget* w) { return w == &dialog; });
  dialog.exec();
  EXPECT_EQ(afterBox, &dialog);
  EXPECT_EQ(focusAfterBox, dialogField);
}

// While another program has the keyboard (no window of this one is active),
// a dialog the program closes takes nothing from it.
TEST_F(KeyboardReturnTest, NothingIsTakenFromAnotherProgram) {
  QDialog dialog(m_main.get());
  qmtest::WhenModal([&](QWidget*) {
    QApplication::setActiveWindow(nullptr);
    dialog.accept();
  });
  dialog.exec();
  Settle();
  EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

}  // namespace
