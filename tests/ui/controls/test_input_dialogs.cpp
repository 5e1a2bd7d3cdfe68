/*
 * Tests two dialogs that ask for a number, one for a settlement price and one for a general value,
 * by typing into them as a user would. TypeAndEnter is the common path: it replaces the field's
 * text, presses Enter and reports whether the dialog was accepted. Refusals land in the shared
 * recorder behind Messages(), which is cleared before each table row so that one row's message is
 * not counted for the next. One test swaps in a real presenter and has to put the recorder back
 * before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CGenericInputDialog.h"
#include "ui/controls/CNumericInputDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDialog.h"
#include "ui/controls/InputModels.h"
#include "ui/controls/QtMessagePresenter.h"

namespace {

using qmtest::Messages;

// The settlement dialog gives this one text for every refusal, while the value dialog tells text
// that is no number from a number out of range.
constexpr const char* kInvalid = "Please enter a valid number.";
constexpr const char* kNotANumber = "Please enter a number. It takes -1,000,000,000 to 1,000,000,000.";
constexpr const char* kTooLarge =
    "Value exceeds the maximum limit, Please modify. It takes -1,000,000,000 to 1,000,000,000.";

class InputDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::EnsureApplication(); }

  // Deletes the field's first text, types the text and presses Enter;
  // whether the dialog closed accepted, and the text left in the field.
  static std::pair<bool, std::string> TypeAndEnter(GDialog& dialog, QLineEdit* edit, const std::string& text) {
    // show() returns at once, unlike a modal call, so the test itself can go on typing.
    dialog.show();
    edit->setFocus();
    edit->selectAll();
    // Needed for the rows that type nothing: without it an empty text would leave the preset in
    // the field. For the others, typing over the selection would be enough.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
    // Both conditions count, since a cancelled dialog is hidden too. The text is still readable
    // because the caller owns the dialog and keeps it alive.
    return {!dialog.isVisible() && dialog.result() == QDialog::Accepted, edit->text().toStdString()};
  }
};

TEST_F(InputDialogTest, TextsAreCheckedAndRefusalsSayWhy) {
  enum Dialog { Settlement, Value };
  // The settlement field takes ".5" but refuses "12.", "00", "0.0" and a minus. The value field
  // allows blanks around the number and includes its limits: 1000000000 passes and 1000000000.01
  // does not. "1e300" does read as a number, so it is refused as too large. The result column is
  // compared in accepted rows alone.
  struct Case {
    Dialog dialog;
    double value;  // what the dialog is opened with
    std::string typed;
    bool accepted;
    std::string message;  // the refusal, "" when taken
    double result;
  } cases[] = {
      {Settlement, 12.5, "12.5", true, "", 12.5},
      {Settlement, 12.5, ".5", true, "", 0.5},
      {Settlement, 12.5, "0", true, "", 0},
      {Settlement, 0, "7", true, "", 7},
      {Settlement, 12.5, "12.", false, kInvalid, 0},
      {Settlement, 12.5, "1,2", false, kInvalid, 0},
      {Settlement, 12.5, "-1", false, kInvalid, 0},
      {Settlement, 12.5, "1 2", false, kInvalid, 0},
      {Settlement, 12.5, "00", false, kInvalid, 0},
      {Settlement, 12.5, "0.0", false, kInvalid, 0},
      {Settlement, 12.5, "", false, kInvalid, 0},
      {Settlement, 12.5, "1.2.3", false, kInvalid, 0},
      {Settlement, 0, "abc", false, kInvalid, 0},
      {Value, 0, "1000000000", true, "", 1e9},
      {Value, 0, "-1000000000", true, "", -1e9},
      {Value, 0, " 12.25 ", true, "", 12.25},
      {Value, 0, "1000000000.01", false, kTooLarge, 0},
      {Value, 0, "-1000000000.01", false, kTooLarge, 0},
      {Value, 0, "1e300", false, kTooLarge, 0},
      {Value, 0, "abc", false, kNotANumber, 0},
      {Value, 0, "12abc", false, kNotANumber, 0},
      {Value, 0, "", false, kNotANumber, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.dialog == Settlement ? "settlement " : "value ") + c.typed);
    Messages().Clear();
    std::pair<bool, std::string> outcome;
    double result = 0;
    if (c.dialog == Settlement) {
      CGenericInputDialog dialog(c.value);
      outcome = TypeAndEnter(dialog, dialog.Edit(), c.typed);
      // The dialog lives only in this branch, so its value is fetched here, and only after it was
      // accepted.
      if (outcome.first) result = dialog.Value();
    } else {
      CNumericInputDlg dialog;
      dialog.SetValue(c.value);
      outcome = TypeAndEnter(dialog, dialog.Edit(), c.typed);
      result = dialog.GetValue();
    }
    EXPECT_EQ(outcome.first, c.accepted);
    // A refused text stays as typed.
    EXPECT_EQ(outcome.second, c.typed);
    if (c.message.empty()) {
      EXPECT_TRUE(Messages().Messages().empty());
      EXPECT_DOUBLE_EQ(result, c.result);
    } else {
      // An assertion, because the lines after it index the first message.
      ASSERT_EQ(Messages().Messages().size(), 1u);
      EXPECT_EQ(Messages().Messages()[0].text, c.message);
      EXPECT_EQ(Messages().Messages()[0].flags, platform::kMbOk | platform::kMbIconWarning);
    }
  }
}

TEST_F(InputDialogTest, ATotalThatCannotBeNegativeRefusesAMinusWithAMessage) {
  struct Case {
    std::string typed;
    bool accepted;
    std::string message;
  } cases[] = {
      {"-5.00", false, "A total cannot be negative. Please enter 0 or more. It takes 0 to 1,000,000,000."},
      {"-0.01", false, "A total cannot be negative. Please enter 0 or more. It takes 0 to 1,000,000,000."},
      {"1e10", false, "Value exceeds the maximum limit, Please modify. It takes 0 to 1,000,000,000."},
      {"0", true, ""},
      {"5.00", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Messages().Clear();
    CNumericInputDlg dialog;
    dialog.SetNonNegative(true);
    // A starting value that no row types, so a refusal can be seen to leave it untouched.
    dialog.SetValue(12);
    const std::pair<bool, std::string> outcome = TypeAndEnter(dialog, dialog.Edit(), c.typed);
    EXPECT_EQ(outcome.first, c.accepted);
    EXPECT_EQ(outcome.second, c.typed);
    if (c.message.empty()) {
      EXPECT_TRUE(Messages().Messages().empty());
    } else {
      ASSERT_EQ(Messages().Messages().size(), 1u);
      // The quoted range now starts at 0. "-0.01" gets the message about negative totals, while
      // "1e10" gets the one about the upper limit.
      EXPECT_EQ(Messages().Messages()[0].text, c.message);
      EXPECT_DOUBLE_EQ(dialog.GetValue(), 12);
    }
  }
}

TEST_F(InputDialogTest, TheDialogsShowTheirValuesTextsAndHelp) {
  struct Case {
    double value;
    std::string shown;
  } settlement[] = {{0, "0"}, {12.5, "12.500000"}, {2, "2.000000"}};
  // A price of 0 is preset as a plain "0", while others get six decimals, so 2 becomes "2.000000".
  for (const Case& c : settlement) {
    CGenericInputDialog dialog(c.value);
    dialog.show();
    EXPECT_EQ(dialog.Edit()->text().toStdString(), c.shown);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Settlement Price");
    EXPECT_EQ(static_cast<QLabel*>(FindDialogControl(&dialog, CGenericInputDialog::kIdPrompt))->text().toStdString(),
              GenericInputModel::kPrompt);
    // Tooltips are read after show(), because a dialog registers them at its first showing.
    EXPECT_EQ(dialog.m_ToolTips.GetToolTip(1596), "Enter the value here.");
    EXPECT_EQ(dialog.m_ToolTips.GetToolTip(1), "Proceed with entered value.");
    EXPECT_EQ(dialog.m_ToolTips.GetToolTip(2), "Close the dialog without any operation.");
  }

  CNumericInputDlg plain;
  plain.show();
  EXPECT_EQ(plain.windowTitle().toStdString(), "Enter Value");
  EXPECT_EQ(plain.Label()->text().toStdString(), "Enter Value: ");
  EXPECT_EQ(plain.Edit()->text().toStdString(), "0");
  EXPECT_EQ(plain.m_ToolTips.GetToolTip(1663), "Enter some real value.");
  EXPECT_EQ(plain.m_ToolTips.GetToolTip(1), "Click to Continue.");
  EXPECT_EQ(static_cast<QPushButton*>(FindDialogControl(&plain, 1))->text().toStdString(), "&Continue");

  CNumericInputDlg labelled;
  // Set before the dialog is shown; the text is then read back from the label widget itself.
  labelled.m_Label = "Stocks 1099 Total:";
  labelled.SetValue(1234.5);
  labelled.show();
  EXPECT_EQ(labelled.Label()->text().toStdString(), "Stocks 1099 Total:");
  // The value dialog pads no decimals, unlike the settlement dialog, which would show 1234.500000.
  EXPECT_EQ(labelled.Edit()->text().toStdString(), "1234.5");
  // A 21st character cannot be typed.
  labelled.Edit()->clear();
  QTest::keyClicks(labelled.Edit(), "123456789012345678901");
  EXPECT_EQ(labelled.Edit()->text().toStdString(), "12345678901234567890");
}

// The focusable widgets from the field on, in tab order, until the chain
// comes back to it.
std::vector<QWidget*> TabOrderFrom(QWidget* first) {
  std::vector<QWidget*> order{first};
  // Qt's focus chain is a ring that also holds widgets Tab passes over, such as labels and hidden
  // ones, hence the filter. The first widget is taken without being tested, and the walk ends when
  // the ring returns to it.
  for (QWidget* w = first->nextInFocusChain(); w && w != first; w = w->nextInFocusChain())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == first->window())
      order.push_back(w);
  return order;
}

TEST_F(InputDialogTest, TabFollowsTheLayoutAndEscapeCancels) {
  CGenericInputDialog settlement(12.5);
  settlement.show();
  auto* buttons = settlement.findChild<QDialogButtonBox*>();
  QWidget* ok = FindDialogControl(&settlement, 1);
  QWidget* cancel = FindDialogControl(&settlement, 2);
  // The platform's style decides which button stands on the left, so the expected order is taken
  // from the positions after showing. With OK at x = 10 and Cancel at x = 90, Tab goes to OK
  // first.
  const bool okFirst = ok->x() < cancel->x();
  EXPECT_EQ(TabOrderFrom(settlement.Edit()),
            (std::vector<QWidget*>{settlement.Edit(), okFirst ? ok : cancel, okFirst ? cancel : ok}));
  EXPECT_NE(buttons, nullptr);
  EXPECT_TRUE(static_cast<QPushButton*>(ok)->isDefault());

  CNumericInputDlg value;
  value.show();
  EXPECT_EQ(TabOrderFrom(value.Edit()), (std::vector<QWidget*>{value.Edit(), FindDialogControl(&value, 1)}));

  // Escape closes both as cancelled; the caller keeps its value.
  for (GDialog* dialog : std::vector<GDialog*>{&settlement, &value}) {
    dialog->show();
    // The key goes to the focused widget as real typing would, or to the dialog itself when
    // nothing has the focus.
    QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
  }
  // Escape leaves what was there before: the value dialog its initial 0, the settlement dialog its
  // preset text.
  EXPECT_DOUBLE_EQ(value.GetValue(), 0);
  EXPECT_EQ(settlement.Text(), "12.500000");
}

// The number question of the platform interface, answered in the dialog.
TEST_F(InputDialogTest, TheNumberQuestionIsAskedInTheSettlementDialog) {
  QtMessagePresenter presenter;
  platform::SetMessagePresenter(&presenter);
  struct Step {
    std::string typed;
    bool confirm;
  };
  std::string preset, caption, prompt;
  // The answer is arranged beforehand because AskNumber does not return until its modal dialog
  // closes. The second function picks the window to answer, and the cast in the first relies on
  // that choice.
  qmtest::WhenModal(
      [&](QWidget* modal) {
        auto* dialog = static_cast<CGenericInputDialog*>(modal);
        preset = dialog->Edit()->text().toStdString();
        caption = dialog->windowTitle().toStdString();
        prompt = static_cast<QLabel*>(FindDialogControl(dialog, CGenericInputDialog::kIdPrompt))->text().toStdString();
        dialog->Edit()->selectAll();
        QTest::keyClicks(dialog->Edit(), "8.25");
        QTest::keyClick(dialog->Edit(), Qt::Key_Return);
      },
      [](QWidget* w) { return dynamic_cast<CGenericInputDialog*>(w) != nullptr; });
  // The variable carries the preset in and the answer out: 3 appears as "3.000000", and after
  // Enter it holds 8.25.
  double value = 3;
  EXPECT_TRUE(platform::AskNumber("Price of the option:", "Option price", value));
  EXPECT_DOUBLE_EQ(value, 8.25);
  EXPECT_EQ(preset, "3.000000");
  EXPECT_EQ(caption, "Option price");
  EXPECT_EQ(prompt, "Price of the option:");

  qmtest::WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); },
                    [](QWidget* w) { return dynamic_cast<CGenericInputDialog*>(w) != nullptr; });
  EXPECT_FALSE(platform::AskNumber("", "", value));
  // A cancelled question returns false and leaves the variable at the earlier answer.
  EXPECT_DOUBLE_EQ(value, 8.25);
  // The local presenter was installed by address, so the shared one must be back before it goes
  // out of scope. The checks above are all EXPECT, so a failed one still reaches this line.
  platform::SetMessagePresenter(&Messages());
}

}  // namespace

namespace {

// A small dialog with a long title opens wide enough for the title as a
// window manager draws it: bold and larger than the dialog's own text.
TEST(DialogTitle, ASmallDialogOpensWideEnoughForItsBoldTitle) {
  qmtest::EnsureApplication();
  GDialog dialog;
  dialog.setWindowTitle("Undo Exercise/Assign/Expire Events");
  auto* label = new QLabel("OK?", &dialog);
  // Placed by hand, with no layout set here that could widen the dialog on account of its
  // contents.
  label->move(5, 5);
  dialog.resize(60, 40);
  dialog.show();
  QFont bold = QApplication::font("QMdiSubWindowTitleBar");
  bold.setBold(true);
  // A font sized in pixels reports -1 points and is then left unscaled. Otherwise a 10 point title
  // is measured at 12 points.
  if (bold.pointSizeF() > 0) bold.setPointSizeF(bold.pointSizeF() * 1.2);
  // The dialog was asked to be 60 pixels wide, so a width that passes must have come from showing
  // it.
  EXPECT_GT(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 100);
  dialog.hide();
}

}  // namespace
