// A button's letter followed at once by Enter, as keys typed ahead arrive on
// a busy machine: the letter's click has happened before Enter closes the
// dialog, so the choice it made is kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"

namespace qmtest {
namespace {

// A dialog with a pair of radio buttons (Off chosen), a check box, a button
// that counts its clicks, two buttons that share a letter, and OK as the
// default button. What each button's state was when the dialog was accepted
// is recorded then.
// The application, with the program's handling of the buttons' letters,
// as the tests' application installs it.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};
class LetterForm : private ApplicationFirst, public QDialog {
 public:
  LetterForm() {
    on = new QRadioButton(QStringLiteral("O&n"), this);
    off = new QRadioButton(QStringLiteral("O&ff"), this);
    off->setChecked(true);
    keep = new QCheckBox(QStringLiteral("&Keep"), this);
    count = new QPushButton(QStringLiteral("&Count"), this);
    count->setAutoDefault(false);
    connect(count, &QPushButton::clicked, this, [this] { ++counted; });
    first = new QPushButton(QStringLiteral("&Same"), this);
    second = new QPushButton(QStringLiteral("&Same too"), this);
    for (QPushButton* b : {first, second}) {
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [this] { ++shared; });
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      onWhenAccepted = on->isChecked();
      keepWhenAccepted = keep->isChecked();
      countedWhenAccepted = counted;
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{on, off, keep, count, first, second, buttons})
      layout->addWidget(w);
  }

  QRadioButton* on;
  QRadioButton* off;
  QCheckBox* keep;
  QPushButton* count;
  QPushButton* first;
  QPushButton* second;
  int counted = 0, shared = 0;
  bool onWhenAccepted = false, keepWhenAccepted = false;
  int countedWhenAccepted = -1;
};

TEST(ButtonLetters, ALetterTypedAheadOfEnterHasClickedItsButtonBeforeTheDialogCloses) {
  struct Case {
    const char* what;
    Qt::Key letter;
    bool on, keep;
    int counted;
  } cases[] = {
      {"a radio button", Qt::Key_N, true, false, 0},
      {"a check box", Qt::Key_K, false, true, 0},
      {"a push button", Qt::Key_C, false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LetterForm form;
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, qmtest::kStateGuardMs));
    // Both keys handed over together: nothing runs between them.
    QTest::keyClick(&form, c.letter, Qt::AltModifier);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &form, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.onWhenAccepted, c.on);
    EXPECT_EQ(form.keepWhenAccepted, c.keep);
    EXPECT_EQ(form.countedWhenAccepted, c.counted);
    // Nothing clicks later on.
    QApplication::processEvents();
    EXPECT_EQ(form.counted, c.counted);
  }
}

TEST(ButtonLetters, ALetterTwoButtonsShareMovesTheFocusAndClicksNeither) {
  LetterForm form;
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, qmtest::kStateGuardMs));
  QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), form.first);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), form.second);
  EXPECT_EQ(form.shared, 0);
  EXPECT_TRUE(form.isVisible());
}

TEST(ButtonLetters, ADisabledButtonsLetterDoesNothing) {
  LetterForm form;
  form.count->setEnabled(false);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, qmtest::kStateGuardMs));
  QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
  EXPECT_EQ(form.counted, 0);
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
}  // namespace qmtest
