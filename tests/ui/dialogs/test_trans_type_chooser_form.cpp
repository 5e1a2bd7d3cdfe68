// "Select Transaction Type" through its form over the real model and the
// real security-type rules: the tree as shown, OK with the selection, the
// keyboard alone, a double click, and the dialog opened through the editing
// seam behind the real page host.
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "core/EnumTypes.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "performance/PerfEditDialogs.h"
#include "screens/maintenance/TransTypeChooserDlg.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/dialogs/maintenance/TransTypeChooserForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Dlg = TransTypeChooserDlg;

// Every test here starts from an empty set of editing dialogs with only the chooser installed, and
// leaves the set empty again, so no test depends on what another one put there.
class TransTypeChooserFormTest : public importui::FormTest {
 protected:
  // The base fixture comes first. The rules check is fatal, so if it fails SetUp returns before
  // the chooser is installed; GoogleTest still runs TearDown then.
  void SetUp() override {
    importui::FormTest::SetUp();
    RegisterEnumerations();
    ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
    // Emptied before the install, not after: the reset replaces the whole set and would wipe out
    // the entry the last test calls.
    PerformanceEditDialogs() = PerfEditDialogs();
    qmui::InstallTransTypeChooser();
  }
  // Undoes SetUp in reverse, with the base fixture torn down last.
  void TearDown() override {
    qmui::RemoveTransTypeChooser();
    PerformanceEditDialogs() = PerfEditDialogs();
    importui::FormTest::TearDown();
  }

  // The index of the item of that text under the parent (the top level
  // without one).
  static QModelIndex Item(QTreeView* tree, const QString& text, const QModelIndex& parent = {}) {
    // Looks at the direct children only, so an action is found only when its type's index is
    // passed as the parent.
    for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
      const QModelIndex index = tree->model()->index(r, 0, parent);
      if (index.data().toString() == text) return index;
    }
    // A non-fatal failure: the test runs on with an invalid index, which Qt models take as the
    // root. A type that is missing would thus make the next nested search look through the top
    // level.
    ADD_FAILURE() << "no item " << text.toStdString();
    return {};
  }
};

TEST_F(TransTypeChooserFormTest, TheTreeShowsTheModelsTypesBoldAndCollapsed) {
  Dlg model;
  model.OnInitDialog();
  TransTypeChooserForm form(model);
  form.show();
  EXPECT_EQ(form.windowTitle(), "Select Transaction Type");
  EXPECT_EQ(form.findChild<QGroupBox*>()->title(), "Select a Transaction Type:");
  QTreeView* tree = Control<QTreeView>(&form, Dlg::kTree);
  ASSERT_NE(tree, nullptr);
  // Fatal, because the loop below indexes these rows by number.
  ASSERT_EQ(tree->model()->rowCount(), 12);
  for (int r = 0; r < 12; ++r) {
    const QModelIndex type = tree->model()->index(r, 0);
    EXPECT_EQ(type.data().toString().toStdString(), model.Tree()[r].text);
    EXPECT_TRUE(type.data(Qt::FontRole).value<QFont>().bold()) << r;
    EXPECT_FALSE(tree->isExpanded(type)) << r;
    ASSERT_EQ(tree->model()->rowCount(type), static_cast<int>(model.Tree()[r].actions.size()));
  }
  const QModelIndex stock = Item(tree, "Stock");
  EXPECT_EQ(tree->model()->index(0, 0, stock).data().toString(), "Buy... (Long Open)");
  EXPECT_TRUE(Item(tree, "Income Dividend...", stock).isValid());
  // No action has been selected yet, so there is nothing to confirm.
  EXPECT_FALSE(Control<QPushButton>(&form, Dlg::kOk)->isEnabled());
  form.OnInitDialog();
  EXPECT_EQ(form.m_ToolTips.GetToolTipLine(Dlg::kOk), "Proceed to add Transaction(s).");
}

TEST_F(TransTypeChooserFormTest, TheKeyboardAloneChoosesAndConfirms) {
  Dlg model;
  model.OnInitDialog();
  TransTypeChooserForm form(model);
  form.show();
  // Qt gives keyboard focus only within the active window, so the form is activated before the
  // tree asks for focus.
  QApplication::setActiveWindow(&form);
  QTreeView* tree = form.Tree();
  auto* ok = Control<QPushButton>(&form, Dlg::kOk);
  tree->setFocus();
  tree->setCurrentIndex(tree->model()->index(0, 0));
  EXPECT_FALSE(ok->isEnabled());
  // Right on a collapsed row opens it and leaves the current row where it is; it takes the
  // following Down to reach the first action.
  QTest::keyClick(tree, Qt::Key_Right);  // Stock opens
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
  QTest::keyClick(tree, Qt::Key_Down);  // Buy
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(model.m_ChosenAction, TransActionBuy);
  QTest::keyClick(tree, Qt::Key_Down);  // Buy - Reinvest
  QTest::keyClick(tree, Qt::Key_Up);
  QTest::keyClick(tree, Qt::Key_Up);  // Stock again: OK off, the choice kept
  EXPECT_FALSE(ok->isEnabled());
  // The model still holds Buy with a type row current, so the chosen action alone doesn't tell
  // whether OK is allowed.
  EXPECT_EQ(model.m_ChosenAction, TransActionBuy);
  QTest::keyClick(tree, Qt::Key_Return);  // nothing while OK is off
  EXPECT_FALSE(model.HasEnded());
  EXPECT_TRUE(form.isVisible());
  // From Stock the three steps pass Buy and Buy - Reinvest and stop on Sell.
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Down);
  QTest::keyClick(tree, Qt::Key_Down);  // Sell
  EXPECT_TRUE(ok->isEnabled());
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(model.HasEnded());
  EXPECT_EQ(model.EndResult(), kAnswerOk);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(model.m_ChosenSecurityType, SecurityTypeStock);
  EXPECT_EQ(model.m_ChosenAction, TransActionSale);
}

TEST_F(TransTypeChooserFormTest, ADoubleClickOnAnActionConfirmsIt) {
  Dlg model;
  model.m_ActionListMode = 2;
  model.OnInitDialog();
  TransTypeChooserForm form(model);
  form.show();
  QTreeView* tree = form.Tree();
  const QModelIndex put = Item(tree, "Put Option (Equity)");
  // A row under a collapsed parent has an empty visualRect, so without this the click point below
  // would miss the action.
  tree->expand(put);
  const QModelIndex open = Item(tree, "Sell Put to Open...", put);
  ASSERT_TRUE(open.isValid());
  tree->setCurrentIndex(open);
  // A person's double click: a press and release, then the second press.
  const QPoint at = tree->visualRect(open).center();
  // visualRect gives viewport coordinates, so the clicks go to the viewport and not to the tree
  // itself.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_TRUE(model.HasEnded());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(model.m_ChosenSecurityType, SecurityTypePut);
  EXPECT_EQ(model.m_ChosenAction, TransActionSalePutToOpen);
}

TEST_F(TransTypeChooserFormTest, TheEditingSeamOpensTheDialogThroughThePageHost) {
  ASSERT_TRUE(static_cast<bool>(PerformanceEditDialogs().chooseTransactionType));
  // The steps are queued before the dialog opens, one for each opening in order: the first answers
  // the mode 2 call, the second the mode 0 call.
  FormScript script;
  // Mode 2 with the keys: Call Option (Equity), its first opening action.
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Select Transaction Type");
    auto* tree = Control<QTreeView>(form, Dlg::kTree);
    tree->setFocus();
    tree->setCurrentIndex(tree->model()->index(1, 0));
    Key(form, Qt::Key_Right);
    Key(form, Qt::Key_Down);
    Key(form, Qt::Key_Return);
  });
  // Escape cancels.
  script.Then([](QDialog* form) { Key(form, Qt::Key_Escape); });
  // Neither value is a real answer, so the checks after the first call prove that it wrote both.
  int type = -1, action = -1;
  EXPECT_TRUE(PerformanceEditDialogs().chooseTransactionType(2, type, action));
  EXPECT_EQ(type, SecurityTypeCall);
  EXPECT_EQ(action, TransActionBuyCall);
  EXPECT_FALSE(PerformanceEditDialogs().chooseTransactionType(0, type, action));
}

}  // namespace
