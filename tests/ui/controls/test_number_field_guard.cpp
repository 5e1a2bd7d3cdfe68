// Number fields and limited fields as the user types into them: every key
// reaches the field (Ctrl+A, Home, End and Shift+End select as anywhere),
// and what the field cannot take is refused with a message naming the field
// when the user leaves it, the text kept as typed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "core/NumberText.h"
#include "core/TextConv.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/CPropAddTransAdvPage.h"
#include "screens/edit/CPropAddTransBasicPage.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/NumberFieldGuard.h"
#include "ui/controls/NumberTextModel.h"

namespace qmtest {
namespace {

struct Step {
  QString text;  // typed as it stands when not empty
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};

Step Type(const QString& text) { return {text}; }
Step Press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {QString(), key, mods}; }

struct Case {
  const char* name;
  NumberFieldGuard::Rule rule;
  QString start;
  std::vector<Step> steps;
  QString shown;        // the field's text once the user tried to leave
  std::string refusal;  // the message; empty when the field was left
};

std::string Misgrouped(const std::string& text) {
  return "The Price field takes a number; in \"" + text +
         "\" a comma does not stand between groups of three digits before the decimal point (as in 1,234.50). "
         "Please correct it.";
}

class NumberFieldGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    Messages().Clear();
  }
};

TEST_F(NumberFieldGuardTest, FieldsTakeEveryKeyAndRefuseWhatTheyCannotHoldByName) {
  const NumberFieldGuard::Rule price{true, true, 0};
  const NumberFieldGuard::Rule positive{true, false, 0};
  const NumberFieldGuard::Rule symbol{false, false, 20};
  const QString longSymbol = QString("a").repeated(500);
  const std::vector<Case> cases = {
      {"a letter O for a zero", price, "", {Type("1O.5")}, "1O.5",
       "The Price field takes a number; \"1O.5\" is not one. Please correct it."},
      {"letters only", price, "", {Type("abc")}, "abc",
       "The Price field takes a number; \"abc\" is not one. Please correct it."},
      {"Ctrl+A then digits replace a percentage", price, "2%",
       {Press(Qt::Key_A, Qt::ControlModifier), Type("150")}, "150", ""},
      {"Home then Shift+End selects the whole text", price, "12.5",
       {Press(Qt::Key_Home), Press(Qt::Key_End, Qt::ShiftModifier), Type("7")}, "7", ""},
      {"End goes to the end", price, "12.5", {Press(Qt::Key_Home), Press(Qt::Key_End), Type("0")}, "12.50", ""},
      {"End then Shift+Home selects backwards", price, "99",
       {Press(Qt::Key_End), Press(Qt::Key_Home, Qt::ShiftModifier), Type("-3")}, "-3", ""},
      {"money with grouping and a dollar sign", price, "", {Type("$1,234.50")}, "$1,234.50", ""},
      {"grouping in the integer part", price, "", {Type("12,345,678.25")}, "12,345,678.25", ""},
      {"a comma as a decimal mark", price, "", {Type("1,5")}, "1,5", Misgrouped("1,5")},
      {"a comma between two and two digits", price, "", {Type("12,34")}, "12,34", Misgrouped("12,34")},
      {"a comma at the end", price, "", {Type("5,")}, "5,", Misgrouped("5,")},
      {"a group of four", price, "", {Type("1,2345.5")}, "1,2345.5", Misgrouped("1,2345.5")},
      {"four digits before the first comma", price, "", {Type("1234,567")}, "1234,567", Misgrouped("1234,567")},
      {"fifteen significant digits", price, "", {Type("0.000123456789012345")}, "0.000123456789012345", ""},
      {"sixteen significant digits", price, "", {Type("1234567890.123456")}, "1234567890.123456",
       "The Price field takes numbers of at most 15 significant digits; the number typed has 16. Please correct it."},
      {"four hundred digits", price, "", {Type(QString("9").repeated(400))}, QString("9").repeated(400),
       "The Price field takes numbers of at most 15 significant digits; the number typed has 400. Please correct it."},
      {"two decimal points", price, "", {Type("1.2.3")}, "1.2.3",
       "The Price field takes a number; \"1.2.3\" is not one. Please correct it."},
      {"a minus where none is taken", positive, "", {Type("-5")}, "-5",
       "The Price field takes no negative number; \"-5\" is below zero. Please correct it."},
      {"an over-long symbol is kept whole and refused", symbol, "", {Type(longSymbol)}, longSymbol,
       "The Price field takes at most 20 characters; the text typed has 500. Please shorten it."},
      {"a symbol at its limit", symbol, "", {Type(QString("b").repeated(20))}, QString("b").repeated(20), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().Clear();
    QDialog dialog;
    auto* layout = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* label = new QLabel("&Price:", &dialog);
    label->setBuddy(edit);
    layout->addRow(label, edit);
    auto* next = new QLineEdit(&dialog);
    layout->addRow(new QLabel("Next:", &dialog), next);
    NumberFieldGuard::Watch(edit, c.rule);
    edit->setText(c.start);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    edit->end(false);
    for (const Step& step : c.steps) {
      if (!step.text.isEmpty())
        QTest::keyClicks(edit, step.text);
      else
        QTest::keyClick(edit, step.key, step.mods);
    }
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(edit->text(), c.shown);
    if (c.refusal.empty()) {
      EXPECT_TRUE(Messages().Messages().empty());
      EXPECT_TRUE(next->hasFocus());
    } else {
      ASSERT_EQ(Messages().Messages().size(), 1u);
      EXPECT_EQ(Messages().Messages()[0].text, c.refusal);
      // The refused field keeps the focus, its text selected for retyping.
      EXPECT_TRUE(edit->hasFocus());
      EXPECT_EQ(edit->selectedText(), c.shown);
    }
  }
}

TEST_F(NumberFieldGuardTest, TheFieldIsNamedByTheLabelLeftOfItWithoutABuddy) {
  QDialog dialog;
  auto* layout = new QFormLayout(&dialog);
  auto* edit = new QLineEdit(&dialog);
  layout->addRow(new QLabel("Comm&ission:", &dialog), edit);
  layout->addRow(new QLabel("Note:", &dialog), new QLineEdit(&dialog));
  auto* guard = NumberFieldGuard::Watch(edit, {});
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qmtest::kStateGuardMs));
  edit->setText("x");
  EXPECT_EQ(guard->Refusal(), "The Commission field takes a number; \"x\" is not one. Please correct it.");
}

// Cancel dismisses the form whatever a field holds: no refusal stands in the
// way, by the button box's Cancel or by a plain button of that name.
TEST_F(NumberFieldGuardTest, LeavingTowardCancelRefusesNothing) {
  for (const bool inBox : {true, false}) {
    SCOPED_TRACE(inBox ? "button box" : "plain button");
    Messages().Clear();
    QDialog dialog;
    auto* layout = new QFormLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    layout->addRow(new QLabel("&Price:", &dialog), edit);
    QAbstractButton* cancel = nullptr;
    if (inBox) {
      auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
      QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
      layout->addRow(box);
      cancel = box->button(QDialogButtonBox::Cancel);
    } else {
      auto* button = new QPushButton("&Cancel", &dialog);
      QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
      layout->addRow(button);
      cancel = button;
    }
    NumberFieldGuard::Watch(edit, {});
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));
    edit->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return edit->hasFocus(); }));
    QTest::keyClicks(edit, "abc");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(Messages().Messages().empty());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
  }
}

// One number rule: the text the field controls take (NumberTextModel, the
// guard's and the list cells' check) is the text the dialog models take, form
// by form: an amount of money (the commission of the transaction entry page,
// the strike of the security dialog), a bare number (the quantity, the lot
// size) and a percentage (the margin of the diary and risk page). The texts
// lie within the fields' ranges (the margin's, 0% to 100%, is left out for
// larger ones), so only their writing decides.
TEST(NumberRule, TheControlsAndTheDialogModelsTakeTheSameTexts) {
  const struct {
    const char* text;
    bool money, bare, percent;  // whether each form takes it
  } cases[] = {
      {"", true, true, true},
      {"12", true, true, true},
      {" 12.5 ", true, true, true},
      {"1,234", true, true, true},
      {"5.", true, true, true},
      {"$1,250.5", true, false, false},
      {"$", false, false, false},
      {"x$5", false, false, false},
      {"5%", false, false, true},
      {"50 %", false, false, false},
      {"$5%", false, false, false},
      {"-5", false, false, false},
      {"-$5", false, false, false},
      {"1,5", false, false, false},
      {"12,34", false, false, false},
      {"5,", false, false, false},
      {"1,2345.5", false, false, false},
      {"1.2.3", false, false, false},
      {"1O.5", false, false, false},
      {"abc", false, false, false},
      {"1.23456789012345", true, true, true},
      {"1.234567890123456", false, false, false},
      // Zeros ending the decimals (a one as a spreadsheet copies it) leave
      // the value as it is: they count as no digits.
      {"1.000000000000000", true, true, true},
      {"$1.000000000000000", true, false, false},
      {"5.000000000000000%", false, false, true},
      {"1.23456789012345000000", true, true, true},
      {"1.000000000000001", false, false, false},
      {"1000000000000000.0", false, false, false},
  };
  // A count takes a point followed by zeros only.
  for (const auto& [text, whole] : {std::pair{"5.000", true}, std::pair{"1,000.00", true}, std::pair{"5.5", false},
                                    std::pair{"5.", false}, std::pair{"5.0001", false}}) {
    EXPECT_EQ(NumberTextModel::CheckWhole(text, "Contracts").empty(), whole) << text;
  }
  CPropAddTransAdvPage risk;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // The controls.
    EXPECT_EQ(NumberTextModel::Check(c.text, "Commission", false).empty(), c.money);
    EXPECT_EQ(NumberTextModel::Check(c.text, "Quantity", NumberText::Bare(false)).empty(), c.bare);
    EXPECT_EQ(NumberTextModel::Check(c.text, "Margin", NumberText::Percent(false)).empty(), c.percent);
    // The dialog models.
    EXPECT_EQ(CPropAddTransBasicPage::AmountRefusal(CPropAddTransBasicPage::kCommissionEdit, c.text).empty(),
              c.money);
    EXPECT_EQ(CPropAddTransBasicPage::AmountRefusal(CPropAddTransBasicPage::kQuantityEdit, c.text).empty(), c.bare);
    if (StrToDouble(NumberText::Plain(c.text)) <= 100.0) {
      EXPECT_EQ(risk.FieldRefusal(CPropAddTransAdvPage::kMarginEdit, c.text).empty(), c.percent);
    }
    if (*c.text) {
      EXPECT_EQ(CAddSecurityDlg::FieldRefusal(CAddSecurityDlg::kStrikeEdit, c.text).empty(), c.money);
      EXPECT_EQ(CAddSecurityDlg::FieldRefusal(CAddSecurityDlg::kLotSizeEdit, c.text).empty(), c.bare);
    }
  }
}

}  // namespace
}  // namespace qmtest
