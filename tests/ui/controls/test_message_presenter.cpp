/*
 * Checks the windows that stand behind the platform's messages and questions: the icon, buttons,
 * title and width of a built box, the width of a dialog under a long title, and the answers that
 * come back to the caller. Some tests build a box and read its properties without a modal loop.
 * The others call PresentMessage or AskText, which return once their window is closed, so the code
 * that plays the user is handed to WhenModal beforehand. Its second function picks the window to
 * act on by type, and what the user saw is carried out in captured variables and checked after the
 * call returns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "platform/MessageBox.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GDialog.h"
#include "ui/controls/QtMessagePresenter.h"

namespace {

using namespace platform;

// Installs the window presenter for one test; the scripted one comes back after.
class PresenterTest : public ::testing::Test {
 protected:
  // The application comes first, before a test builds a widget. The presenter is handed over by
  // address, so it has to outlive each message of the test.
  void SetUp() override {
    qmtest::EnsureApplication();
    SetMessagePresenter(&m_presenter);
  }
  // Runs before the fixture and its m_presenter are destroyed, so no pointer to a dead presenter
  // stays installed for later tests.
  void TearDown() override { SetMessagePresenter(&qmtest::Messages()); }
  QtMessagePresenter m_presenter;
};

// Without an icon flag the icon follows the button set: the OK and Yes/No sets give Warning, the
// two Retry sets give none. An icon flag overrides that, as Retry/Cancel with the information flag
// shows. kMbDefButton2 moves the default to the second button, so Yes/No then defaults to No.
TEST_F(PresenterTest, FlagsGiveIconButtonsDefaultAndCaption) {
  using B = QMessageBox;
  struct Case {
    unsigned int flags;
    std::string caption;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    std::string title;
  } cases[] = {
      {kMbOk, "Quillmark", B::Warning, {B::Ok}, B::Ok, "Quillmark"},
      {kMbOkCancel, "Import", B::Warning, {B::Ok, B::Cancel}, B::Ok, "Import"},
      {kMbYesNoCancel, "Quillmark", B::Warning, {B::Yes, B::No, B::Cancel}, B::Yes, "Quillmark"},
      {kMbYesNo | kMbDefButton2, "Quillmark", B::Warning, {B::Yes, B::No}, B::No, "Quillmark"},
      {kMbAbortRetryIgnore, "Quillmark", B::NoIcon, {B::Abort, B::Retry, B::Ignore}, B::Abort, "Quillmark"},
      {kMbRetryCancel | kMbDefButton2, "Quillmark", B::NoIcon, {B::Retry, B::Cancel}, B::Cancel, "Quillmark"},
      {kMbOk | kMbIconError, "Quillmark", B::Critical, {B::Ok}, B::Ok, "Quillmark"},
      {kMbYesNo | kMbIconQuestion, "Quillmark", B::Question, {B::Yes, B::No}, B::Yes, "Quillmark"},
      {kMbOkCancel | kMbIconWarning, "Quillmark", B::Warning, {B::Ok, B::Cancel}, B::Ok, "Quillmark"},
      {kMbOk | kMbIconInformation, "Quillmark", B::Information, {B::Ok}, B::Ok, "Quillmark"},
      {kMbRetryCancel | kMbIconInformation, "Quillmark", B::Information, {B::Retry, B::Cancel}, B::Retry,
       "Quillmark"},
      // The default button flag of a box of one button keeps that button.
      {kMbOk | kMbDefButton2, "Quillmark", B::Warning, {B::Ok}, B::Ok, "Quillmark"},
      // No caption: the application's title.
      {kMbOk, "", B::Warning, {B::Ok}, B::Ok, "Quillmark"},
  };
  for (const Case& c : cases) {
    // The box is only built, never shown: the properties below can be read without a modal loop.
    auto box = BuildMessageBox("Text", c.caption, c.flags);
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(box->icon(), c.icon);
    QMessageBox::StandardButtons expected;
    // The buttons are merged into a set, so a missing or an extra button fails the comparison,
    // while their order is not compared.
    for (auto b : c.buttons) expected |= b;
    EXPECT_EQ(box->standardButtons(), expected);
    // Compares the button objects themselves; the set check before it has established that the
    // expected button exists in the box.
    EXPECT_EQ(box->defaultButton(), box->button(c.defaultButton));
    EXPECT_EQ(box->windowTitle().toStdString(), c.title);
    EXPECT_EQ(box->text().toStdString(), "Text");
  }
}

// A box with a short text is never narrower than its title.
TEST_F(PresenterTest, TheTitleIsNeverCutByAShortText) {
  // In the first two cases the title is the longer text and has to set the width; in the last the
  // message does, and the same lower bound must still hold.
  const struct {
    std::string text;
    std::string caption;
  } cases[] = {
      {"Finished!", "Invalid Baseline Transaction"},
      {"OK", "Undo Exercise/Assign/Expire Events"},
      {"A text far longer than its title, which sets the width of the box on its own.", "Quillmark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    auto box = BuildMessageBox(c.text, c.caption, kMbOk | kMbIconInformation);
    box->show();
    // The width is read only once the window is exposed, when its layout has been applied.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get(), qmtest::kStateGuardMs));
    // Measures with the font Qt keeps for the title bar class, not the box's own font, since the
    // title is what must fit.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    // The box needs 100 pixels beyond the title's text: a title measuring 220 pixels asks for a
    // width of at least 320.
    EXPECT_GE(box->width(), metrics.horizontalAdvance(QString::fromStdString(c.caption)) + 100);
    box->hide();
  }
}

// A dialog whose controls need less room than its title is widened to it;
// one that is wider already keeps its width.
TEST(DialogTitle, ADialogIsNeverNarrowerThanItsTitle) {
  // This test has no fixture, so it makes sure of the application itself before the first widget.
  qmtest::EnsureApplication();
  const struct {
    QString title;
    int contentWidth;  // the fixed width of its only control
  } cases[] = {
      {"Undo Exercise/Assign/Expire Events", 40},
      {"Reconcile an Account (Missing Position Discovery)", 60},
      {"Short", 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    GDialog dialog;
    dialog.setWindowTitle(c.title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* content = new QLabel("x", &dialog);
    // A fixed width takes the label's text out of the question: at 40 pixels the title has to
    // widen the dialog, at 500 the control already exceeds the short title.
    content->setFixedWidth(c.contentWidth);
    layout->addWidget(content);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qmtest::kStateGuardMs));
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GE(dialog.width(), metrics.horizontalAdvance(c.title) + 100);
    EXPECT_GE(dialog.width(), c.contentWidth);
    // Guards against a widening that sets the size as a whole and squeezes the controls in height.
    EXPECT_GE(dialog.height(), content->height()) << "the height still fits the controls";
    dialog.hide();
  }
}

// Each button of a box answers its id; Enter takes the default button.
TEST_F(PresenterTest, TheClickedButtonIsTheAnswer) {
  struct Case {
    unsigned int flags;
    QMessageBox::StandardButton click;  // NoButton: Enter
    int answer;
  } cases[] = {
      {kMbYesNo, QMessageBox::No, kIdNo},
      {kMbYesNoCancel, QMessageBox::Cancel, kIdCancel},
      {kMbAbortRetryIgnore, QMessageBox::Ignore, kIdIgnore},
      {kMbRetryCancel, QMessageBox::Retry, kIdRetry},
      {kMbYesNo | kMbDefButton2, QMessageBox::NoButton, kIdNo},
      {kMbOkCancel, QMessageBox::NoButton, kIdOk},
  };
  for (const Case& c : cases) {
    // Registered before PresentMessage, which blocks until the box is answered. The case is
    // captured by reference, which holds because the box is answered within the same round of the
    // loop.
    qmtest::WhenModal(
        [&c](QWidget* modal) {
          // The cast relies on the filter below, which lets through nothing but a QMessageBox.
          auto* box = static_cast<QMessageBox*>(modal);
          // The key goes to the box and not to a button, so the box itself must find its default:
          // Yes/No with kMbDefButton2 answers kIdNo.
          if (c.click == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Return);
          else
            box->button(c.click)->click();
        },
        [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; });
    EXPECT_EQ(PresentMessage("Go on?", "Quillmark", c.flags), c.answer) << c.flags;
  }
}

// The text dialog of a question, once it shows.
QLineEdit* FieldOf(QWidget* modal) { return modal->findChild<QLineEdit*>(); }

// Asks twice with the same answer variable: the first question is cancelled and must leave it
// alone, the second is confirmed and must replace it.
TEST_F(PresenterTest, ASecretAnswerIsNeverShownAndCancelLeavesTheAnswer) {
  std::string shown;
  // Starts as Normal, so the later check for Password fails if the callback never ran.
  QLineEdit::EchoMode mode = QLineEdit::Normal;
  qmtest::WhenModal(
      [&](QWidget* modal) {
        QLineEdit* field = FieldOf(modal);
        QTest::keyClicks(field, "hunter2");
        // displayText is what the field draws, with the mask applied; text would return the typed
        // characters and prove nothing.
        shown = field->displayText().toStdString();
        mode = field->echoMode();
        static_cast<QDialog*>(modal)->reject();
      },
      [](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; });
  std::string answer = "untouched";
  EXPECT_FALSE(AskText("Passphrase", "Backup", true, answer));
  EXPECT_EQ(answer, "untouched");
  EXPECT_EQ(mode, QLineEdit::Password);
  // The string is UTF-8, where one mask character may take several bytes, so seven typed
  // characters give seven bytes or more.
  EXPECT_EQ(shown.size() >= 7, true);
  for (char c : std::string("hunter2")) EXPECT_EQ(shown.find(c), std::string::npos) << c;

  // Confirmed, the typed text is the answer.
  qmtest::WhenModal(
      [&](QWidget* modal) {
        QLineEdit* field = FieldOf(modal);
        // Empties the field first, so the answer is the typed text alone whatever the field
        // started with.
        field->clear();
        QTest::keyClicks(field, "hunter2");
        QTest::keyClick(field, Qt::Key_Return);
      },
      [](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; });
  EXPECT_TRUE(AskText("Passphrase", "Backup", true, answer));
  EXPECT_EQ(answer, "hunter2");
}

// The answer argument works both ways: its old value fills the field, and the confirmed text is
// written back to it. The empty caption must fall back to the application's title.
TEST_F(PresenterTest, APlainQuestionShowsTheAnswerItWasGiven) {
  std::string preset, prompt, caption;
  qmtest::WhenModal(
      [&](QWidget* modal) {
        auto* dialog = static_cast<QInputDialog*>(modal);
        // Read before setText below replaces the preset.
        preset = FieldOf(modal)->text().toStdString();
        prompt = dialog->labelText().toStdString();
        caption = dialog->windowTitle().toStdString();
        FieldOf(modal)->setText("Main account");
        dialog->accept();
      },
      [](QWidget* w) { return qobject_cast<QInputDialog*>(w) != nullptr; });
  std::string answer = "Old name";
  EXPECT_TRUE(AskText("Account name", "", false, answer));
  EXPECT_EQ(preset, "Old name");
  EXPECT_EQ(prompt, "Account name");
  EXPECT_EQ(caption, "Quillmark");
  EXPECT_EQ(answer, "Main account");
}

}  // namespace
