// The sequence-error and long/short discovery dialogs through their forms
// behind the real page host, over the embedded database: the lists as shown,
// a header box ticking a whole column, and each dialog worked by keyboard
// alone from Find to Close.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QTimer>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include "core/EnumTypes.h"
#include "platform/Process.h"
#include "model/transactions/BaselineModel.h"
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "tests/support/TestFolders.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDialog.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/maintenance/CSequenceErrorDiscoveryForm.h"
#include "ui/dialogs/maintenance/CShortDiscoveryForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Strings = std::vector<std::string>;

const char* const kLongShortShots = "QM_LONG_SHORT_SHOTS";

// Saves what the screen shows of the window once it has painted.
void Photograph(QWidget* window, const std::string& path) {
  QApplication::processEvents();
  QPixmap shot;
  qmtest::WaitUntil([&] {
    shot = window->screen()->grabWindow(window->winId());
    return !shot.isNull() && shot.toImage().pixel(shot.width() / 2, 2) != 0u;
  });
  EXPECT_TRUE(shot.save(QString::fromStdString(path))) << path;
}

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

// The keyboard reaches every box: Tab into the list lands on the first row's
// first box, which is framed and its row shown, and the arrows move the
// frame from box to box across the columns and down the rows.
TEST_F(DiscoveryFormTest, TheLongShortBoxesAreTickedByKeysWhereTheFrameShows) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 50);
  Trade(6021, "T3", TransActionBuyToCover, "2010-03-01 10:00:00", 10);
  Reconcile(4);
  CShortDiscoveryDlg model({"4"});
  model.OnInitDialog();
  CShortDiscoveryForm form(model);
  form.show();
  QApplication::setActiveWindow(&form);
  GXListCtrl* list = form.List();
  ASSERT_EQ(list->GetItemCount(), 2);
  // As after Find: the keyboard on the buttons, then back into the list.
  form.FindButton()->setFocus();
  ASSERT_TRUE(qmtest::WaitUntil([&] { return form.FindButton()->hasFocus(); }));
  Key(&form, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(list->hasFocus());
  const QModelIndex first = list->currentIndex();
  EXPECT_EQ(first.row(), 0);
  EXPECT_EQ(first.column(), CShortDiscoveryDlg::kIgnoreColumn);
  EXPECT_TRUE(list->selectionModel()->isRowSelected(0, QModelIndex()));
  // The framed cell looks otherwise than when the list has not the focus.
  const QRect cell = list->visualRect(first);
  const QImage focused = list->viewport()->grab(cell).toImage();
  form.FindButton()->setFocus();
  ASSERT_TRUE(qmtest::WaitUntil([&] { return !list->hasFocus(); }));
  EXPECT_NE(list->viewport()->grab(cell).toImage(), focused);
  list->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return list->hasFocus(); }));

  struct Step {
    Qt::Key key;
    int row, column;          // the framed cell after the key
    bool ignore[2], change[2];  // the boxes after it
  };
  const int I = CShortDiscoveryDlg::kIgnoreColumn, C = CShortDiscoveryDlg::kChangeColumn;
  const Step steps[] = {
      {Qt::Key_Space, 0, I, {true, false}, {false, false}},
      {Qt::Key_Right, 0, C, {true, false}, {false, false}},
      {Qt::Key_Space, 0, C, {false, false}, {true, false}},  // one box a row
      {Qt::Key_Down, 1, C, {false, false}, {true, false}},
      {Qt::Key_Space, 1, C, {false, false}, {true, true}},
      {Qt::Key_Left, 1, I, {false, false}, {true, true}},
      {Qt::Key_Space, 1, I, {false, true}, {true, false}},
  };
  for (const Step& s : steps) {
    Key(&form, s.key);
    SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
    EXPECT_EQ(list->currentIndex().row(), s.row);
    EXPECT_EQ(list->currentIndex().column(), s.column);
    for (int row = 0; row < 2; ++row) {
      EXPECT_EQ(model.IsChecked(row, I), s.ignore[row]) << row;
      EXPECT_EQ(model.IsChecked(row, C), s.change[row]) << row;
    }
  }
  form.CancelButton()->click();
}

// On a real display of 1440 by 900 (this program runs itself again under
// Xvfb): at its default size the dialog shows every column of its findings
// whole, beside room for the list's scroll bar, and the account choice that
// Find opens is wide enough for its title. The pictures of both are left
// beside the test program.
TEST_F(DiscoveryFormTest, TheLongShortDialogShowsEveryColumnWholeAtItsDefaultSize) {
  const char* shots = std::getenv(kLongShortShots);
  if (!shots) GTEST_SKIP() << "runs under Xvfb only";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 41.50416);
  Trade(6021, "T3", TransActionBuyToCover, "2010-03-01 10:00:00", 1250.125);
  Reconcile(4);
  CShortDiscoveryDlg model({"4"});
  // The dialog once its search has listed the rows, then the account choice
  // its Find opens, then the dialog again.
  int stage = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal || !modal->isVisible()) return;
    auto* form = dynamic_cast<CShortDiscoveryForm*>(modal);
    if (stage == 0 && form && !model.Rows().empty()) {
      stage = 1;
      QApplication::setActiveWindow(form);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form, 120000));
      GXListCtrl* list = form->List();
      ASSERT_EQ(list->GetItemCount(), 2);
      int columns = 0;
      const QFontMetrics metrics(list->font());
      for (int c = 0; c < list->GetColumnCount(); ++c) {
        columns += list->columnWidth(c);
        for (int row = 0; row < list->GetItemCount(); ++row) {
          const QString text = QString::fromStdString(list->GetItemText(row, c));
          EXPECT_GE(list->columnWidth(c), metrics.horizontalAdvance(text)) << "column " << c << " row " << row;
        }
      }
      const int bar = form->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
      EXPECT_GE(list->viewport()->width(), columns + (list->verticalScrollBar()->isVisible() ? 0 : bar));
      EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
      EXPECT_TRUE(form->screen()->availableGeometry().contains(form->geometry()));
      EXPECT_GE(form->width(), form->WholeTitleWidth());
      // The keyboard in the list, on the first row's Change box, ticked.
      list->setFocus(Qt::TabFocusReason);
      qmtest::WaitUntil([&] { return list->hasFocus(); });
      Key(form, Qt::Key_Right);
      Key(form, Qt::Key_Space);
      Photograph(form, std::string(shots) + "/long-short.png");
      // Find's letter clicks at once and the account choice runs its loop
      // inside the key: pressed once this look has returned, so that the
      // looks go on from that loop.
      QTimer::singleShot(0, form, [form] { Key(form, Qt::Key_F, Qt::AltModifier); });
    } else if (stage == 1 && !form) {
      stage = 2;
      QApplication::setActiveWindow(modal);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(modal, 120000));
      EXPECT_EQ(modal->windowTitle().toStdString(), "Find Long/Short Transactions");
      auto* dialog = dynamic_cast<GDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_GE(modal->width(), dialog->WholeTitleWidth());
      Photograph(modal, std::string(shots) + "/long-short-find.png");
      Key(modal, Qt::Key_Escape);
    } else if (stage == 2 && form) {
      stage = 3;
      form->CancelButton()->click();
    }
  });
  timer.start();
  model.DoModal();
  EXPECT_EQ(stage, 3);
}

TEST(LongShortOnScreen, UnderXvfbColumnsAndTitlesAreWholeAtTheDefaultSize) {
  if (std::getenv(kLongShortShots)) GTEST_SKIP() << "the inner run";
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  const std::string folder = qmtest::MakeTempFolder("longshortshots");
  platform::ProcessOptions options;
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  options.extraEnvironment[kLongShortShots] = folder;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const int status = platform::RunProcess(
      {xvfb, "-a", "-s", "-screen 0 1440x900x24", self,
       "--gtest_filter=DiscoveryFormTest.TheLongShortDialogShowsEveryColumnWholeAtItsDefaultSize"},
      options);
  EXPECT_EQ(status, 0);
  // The pictures beside the program, each replaced whole.
  const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "ui" / "dialogs";
  for (const char* name : {"long-short.png", "long-short-find.png"}) {
    const std::string shot = folder + "/" + name;
    EXPECT_FALSE(QImage(QString::fromStdString(shot)).isNull()) << name;
    EXPECT_TRUE(qmtest::LeaveForLooking(shot, beside.string())) << name;
  }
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
