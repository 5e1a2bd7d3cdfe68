// The sequence-error and long/short discovery dialogs through their forms
// behind the real page host, over the embedded database: the lists as shown,
// a header box ticking a whole column, and each dialog worked by keyboard
// alone from Find to Close.
#include <string>
#include <vector>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QTest>

#include "core/EnumTypes.h"
#include "model/transactions/BaselineModel.h"
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/maintenance/CSequenceErrorDiscoveryForm.h"
#include "ui/dialogs/maintenance/CShortDiscoveryForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Strings = std::vector<std::string>;

class DiscoveryFormTest : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::EnsureApplication();
    qmtest::Messages().Clear();
    qmui::RegisterAccountForms();
    qmui::RegisterSequenceErrorDiscoveryForm();
    qmui::RegisterShortDiscoveryForm();
    SetWizardPageHost(&m_Host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    qmtest::PositionRepairTest::TearDown();
  }

  static void Reconcile(int account) {
    BaselineModel* model = BaselineModel::Instance(true);
    std::vector<std::string> symbols;
    model->GetSymbols(account, symbols);
    for (const std::string& symbol : symbols)
      model->SaveCurrentPosition(account, symbol, model->GetCalculatedQty(account, symbol));
  }

  // A left click on the header section at that offset from its left edge
  // (its middle without one).
  static void ClickHeader(QHeaderView* header, int section, int offset = -1) {
    const int x = header->sectionViewportPosition(section) + (offset < 0 ? header->sectionSize(section) / 2 : offset);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
  }

  qmui::QtPageHost m_Host{nullptr};
};

TEST_F(DiscoveryFormTest, TheSequenceFormListsPreviewsAndTicksAColumnByItsHeaderBox) {
  Trade(6501, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6502, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  Trade(6511, "T2", TransActionShortSale, "2010-03-01 10:00:00", 100);
  Trade(6512, "T2", TransActionBuy, "2010-03-02 10:00:00", 120);
  CSequenceErrorDiscoveryDlg model({"4"});
  model.OnInitDialog();
  CSequenceErrorDiscoveryForm form(model);
  form.show();
  GCheckListCtrl* list = form.ErrorList();
  ASSERT_EQ(list->GetRowCount(), 2);
  EXPECT_TRUE(list->isColumnHidden(5)) << "Pos Before";
  std::string title;
  list->GetColumnText(&title, 11);
  EXPECT_EQ(title, "Amount");
  EXPECT_TRUE(form.UpdateButton()->isEnabled());

  ClickHeader(list->Header(), CSequenceErrorDiscoveryDlg::kChangeColumn, 12);
  EXPECT_TRUE(model.IsChecked(0));
  EXPECT_TRUE(model.IsChecked(1));
  ClickHeader(list->Header(), CSequenceErrorDiscoveryDlg::kChangeColumn, 12);
  EXPECT_FALSE(model.IsChecked(0));
  EXPECT_FALSE(model.IsChecked(1));

  list->SelectItem(1);
  EXPECT_EQ(model.SelectedRow(), list->GetRowIndex(1));
  ASSERT_EQ(form.PreviewList()->GetItemCount(), 2);
  EXPECT_EQ(form.PreviewList()->GetItemTextTrimmed(1, 0), "N/A");
  form.close();
  EXPECT_EQ(model.EndResult(), platform::kIdCancel);
}

TEST_F(DiscoveryFormTest, TheSequenceDialogWorksByKeyboardAlone) {
  Trade(6601, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  Trade(6602, "T1", TransActionSale, "2010-03-02 10:00:00", 150);
  FormScript script;
  script.Then([](QDialog* form) {
    Key(form, Qt::Key_F, Qt::AltModifier);  // Find: the account choice opens
  });
  script.Then([](QDialog* choice) {
    EXPECT_EQ(choice->windowTitle().toStdString(), "Find Sequence Errors");
    Key(choice, Qt::Key_Return);  // "All"
  });
  CSequenceErrorDiscoveryDlg model;
  // Once the choice is over, the rest on the dialog itself.
  bool done = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<CSequenceErrorDiscoveryForm*>(QApplication::activeModalWidget());
    if (done || !form || model.Rows().empty()) return;
    done = true;
    QApplication::setActiveWindow(form);
    form->ErrorList()->setFocus();
    Key(form, Qt::Key_Down);
    Key(form, Qt::Key_Space);
    EXPECT_TRUE(model.IsChecked(0));
    EXPECT_EQ(form->PreviewList()->GetItemCount(), 2);
    Key(form, Qt::Key_U, Qt::AltModifier);  // Update, confirmed
    EXPECT_TRUE(qmtest::WaitUntil([&] { return model.Rows().empty(); }));
    Key(form, Qt::Key_C, Qt::AltModifier);  // Close
  });
  timer.start();
  EXPECT_EQ(model.DoModal(), platform::kIdOk);
  EXPECT_TRUE(done);
  EXPECT_EQ(importui::Shown(), (Strings{CSequenceErrorDiscoveryDlg::kConfirmUpdate,
                                        CSequenceErrorDiscoveryDlg::kFinished}));
  EXPECT_EQ(Stored(6602, "concat('', trans_action)"), "2");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 4"), "3");
}

TEST_F(DiscoveryFormTest, TheLongShortFormTicksAColumnByItsHeaderAndShowsTheInstruction) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  Trade(6021, "T3", TransActionBuyToCover, "2010-03-01 10:00:00", 10);
  Reconcile(4);
  CShortDiscoveryDlg model({"4"});
  model.OnInitDialog();
  CShortDiscoveryForm form(model);
  form.show();
  GXListCtrl* list = form.List();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemTextTrimmed(0, 3), "Short Sell");
  EXPECT_EQ(list->GetCellCheck(0, CShortDiscoveryDlg::kIgnoreColumn), 0);
  EXPECT_EQ(list->GetColumnImage(CShortDiscoveryDlg::kChangeColumn), 1);
  auto* instruction = Control<QLabel>(&form, CShortDiscoveryDlg::kInstruction);
  ASSERT_NE(instruction, nullptr);
  EXPECT_EQ(instruction->text().toStdString(), CShortDiscoveryDlg::kInstructionText);

  ClickHeader(list->Header(), CShortDiscoveryDlg::kChangeColumn);
  EXPECT_TRUE(model.IsChecked(0, CShortDiscoveryDlg::kChangeColumn));
  EXPECT_TRUE(model.IsChecked(1, CShortDiscoveryDlg::kChangeColumn));
  EXPECT_EQ(list->GetColumnImage(CShortDiscoveryDlg::kChangeColumn), 2);
  // The other column: its boxes ticked, the Change boxes cleared (one box
  // per row).
  ClickHeader(list->Header(), CShortDiscoveryDlg::kIgnoreColumn);
  EXPECT_TRUE(model.IsChecked(0, CShortDiscoveryDlg::kIgnoreColumn));
  EXPECT_FALSE(model.IsChecked(0, CShortDiscoveryDlg::kChangeColumn));
  form.CancelButton()->click();
  EXPECT_EQ(model.EndResult(), platform::kIdCancel);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(DiscoveryFormTest, TheLongShortDialogWorksByKeyboardAlone) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  Reconcile(4);
  FormScript script;
  script.Then([](QDialog* form) {
    auto* update = Control<QPushButton>(form, CShortDiscoveryDlg::kUpdateButton);
    EXPECT_FALSE(update->isEnabled());
    Key(form, Qt::Key_F, Qt::AltModifier);
  });
  script.Then([](QDialog* choice) {
    EXPECT_EQ(choice->windowTitle().toStdString(), "Find Long/Short Transactions");
    Key(choice, Qt::Key_End);  // the last account, "Tools"
    Key(choice, Qt::Key_Return);
  });
  CShortDiscoveryDlg model;
  bool done = false;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<CShortDiscoveryForm*>(QApplication::activeModalWidget());
    if (done || !form || model.Rows().empty()) return;
    done = true;
    QApplication::setActiveWindow(form);
    form->List()->setFocus();
    Key(form, Qt::Key_Down);
    Key(form, Qt::Key_Right);
    Key(form, Qt::Key_Right);  // the Change cell
    Key(form, Qt::Key_Space);
    EXPECT_TRUE(model.IsChecked(0, CShortDiscoveryDlg::kChangeColumn));
    Key(form, Qt::Key_U, Qt::AltModifier);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return model.Rows().empty(); }));
    Key(form, Qt::Key_C, Qt::AltModifier);
  });
  timer.start();
  EXPECT_EQ(model.DoModal(), platform::kIdOk);
  EXPECT_TRUE(done);
  EXPECT_EQ(Stored(6011, "concat(trans_action, '/', trans_pos, '/', trans_type)"), "3/1/2");
  EXPECT_EQ(importui::Shown(), (Strings{CShortDiscoveryDlg::kConfirmUpdate, CShortDiscoveryDlg::kFinished}));
}

}  // namespace
