// The position repair dialogs through their forms over the real models on a
// real database, driven by the keyboard alone: the invalid-baseline walk,
// the recalculation of inconsistent amounts, and the missing-position list
// with its Current editor, light and steps.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "core/EnumTypes.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/TransActionRules.h"
#include "platform/ProgressJob.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "screens/maintenance/CConfirmCalcDlg.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/maintenance/CBaselineDiscoveryForm.h"
#include "ui/dialogs/maintenance/CConfirmCalcForm.h"
#include "ui/dialogs/maintenance/CInvalidTransForm.h"

namespace {

using importui::Click;
using importui::FormScript;
using importui::Key;
using importui::Shown;
using importui::Type;

// A mnemonic: the button clicks itself a moment after the key; the step
// goes on once it has.
void Alt(QWidget* form, Qt::Key key) { qmtest::PressMnemonic(form, key); }

class PositionRepairForms : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    RegisterEnumerations();
    Forget();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(4, "Tools"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('T1', 'T1', 0), "
                             "('T2', 'T2', 0)"));
    HSymbolCache::Destroy();
    qmui::RegisterAccountForms();
    qmui::RegisterInvalidTransForm();
    qmui::RegisterConfirmCalcForm();
    qmui::RegisterBaselineDiscoveryForms();
    qmtest::Messages().Clear();
  }
  void TearDown() override {
    Forget();
    importui::FormTest::TearDown();
  }
  static void Forget() {
    InvalidTransFinder::Destroy();
    BaselineModel::Destroy();
    HSelectionManager::Destroy();
    HSymbolCache::Destroy();
  }
  // A trade of account 4: qty at 100.00 each, with the total given.
  static void Trade(int id, const std::string& symbol, int action, const std::string& when, int qty, int total) {
    ASSERT_TRUE(qmtest::Exec(
        "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_dttrade, trans_total, acct_id, sym_name, trans_fx) values (" +
        std::to_string(id) + ", " + std::to_string(action) + ", " + std::to_string(TransPosOfAction(action)) +
        ", 1, " + std::to_string(qty) + "000000, 100000000, '" + when + "', " + std::to_string(total) +
        "000000, 4, '" + symbol + "', 1000000)"));
  }
  // Runs the recalculation's Find with "All" accounts chosen on its account
  // page, then hands the pages back to the fixture's host.
  void FindWithAllAccounts(CConfirmCalcDlg& dialog) {
    struct ContinueHost : WizardPageHost {
      int ShowPage(WizardPageModel& page) override {
        auto* selection = dynamic_cast<HAccountSelection*>(&page);
        if (!selection) return kAnswerCancel;
        selection->OnContinue();
        return selection->EndResult();
      }
    } continueHost;
    SetWizardPageHost(&continueHost);
    dialog.OnFind();
    SetWizardPageHost(&m_Host);
  }
  static std::string Action(int id) {
    return qmtest::ScalarOf("select concat('', trans_action) from trans_table where trans_id = " + std::to_string(id));
  }
};

TEST_F(PositionRepairForms, TheInvalidBaselineWalkByKeyboard) {
  Trade(9001, "T1", TransActionSale, "2010-03-01 10:00:00", 100, 10000);
  FormScript script;
  script.Then([](QDialog* form) {
    auto* f = dynamic_cast<CInvalidTransForm*>(form);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Description()->text().toStdString().rfind("Sell, Qty: 100 of T1 on ", 0), 0u);
    EXPECT_TRUE(f->Radio(CInvalidTransDlg::kHistory)->isChecked());
    EXPECT_FALSE(f->ApplyAll()->isEnabled());
    // The add choice by its mnemonic offers applying to all; the change
    // choice takes that away again.
    Alt(form, Qt::Key_A);
    EXPECT_TRUE(f->Radio(CInvalidTransDlg::kAdd)->isChecked());
    EXPECT_TRUE(f->ApplyAll()->isEnabled());
    Alt(form, Qt::Key_P);
    EXPECT_TRUE(f->ApplyAll()->isChecked());
    Alt(form, Qt::Key_C);
    EXPECT_TRUE(f->Radio(CInvalidTransDlg::kChange)->isChecked());
    EXPECT_FALSE(f->ApplyAll()->isChecked());
    EXPECT_FALSE(f->ApplyAll()->isEnabled());
    // Enter: the trade flipped, the walk finished.
    Key(form, Qt::Key_Return);
    EXPECT_FALSE(form->isVisible());
  });
  CInvalidTransDlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_EQ(Action(9001), std::to_string(TransActionShortSale));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Finished!"});
}

TEST_F(PositionRepairForms, TheRecalculationByKeyboard) {
  Trade(9001, "T1", TransActionBuy, "2010-03-01 10:00:00", 10, 1005);
  Trade(9002, "T2", TransActionBuy, "2010-03-02 10:00:00", 10, 1007);
  // Find ran first with "All" accounts chosen (its selection is the account
  // forms' own test); the form then shows what it found.
  CConfirmCalcDlg dialog;
  FindWithAllAccounts(dialog);
  FormScript script;
  script.Then([](QDialog* form) {
    auto* f = dynamic_cast<CConfirmCalcForm*>(form);
    ASSERT_NE(f, nullptr);
    QTableView* list = f->Candidates();
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, CConfirmCalcDlg::kColSelect).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(f->Hint()->text().toStdString(), CConfirmCalcDlg::kHintUpdate);
    // The first row chosen: its preview; the price alternative changes it.
    list->setFocus();
    Key(form, Qt::Key_Down);
    list->setCurrentIndex(list->model()->index(0, CConfirmCalcDlg::kColId));
    ASSERT_EQ(f->PreviewList()->model()->rowCount(), 1);
    EXPECT_EQ(f->PreviewList()->model()->index(0, 11).data().toString().toStdString(), "1,000.00");
    Alt(form, Qt::Key_P);
    EXPECT_TRUE(f->Radio(2)->isChecked());
    EXPECT_EQ(f->PreviewList()->model()->index(0, 5).data().toString().toStdString(), "100.500000");
    // Update by its mnemonic, confirmed: both rewritten by price.
    qmtest::Messages().Answer(platform::kIdOk);
    Alt(form, Qt::Key_U);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(f->Hint()->text().toStdString(), CConfirmCalcDlg::kHintFind);
    Key(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_EQ(qmtest::ScalarOf("select trans_unitprice from trans_table where trans_id = 9001"), "100.5");
  EXPECT_EQ(qmtest::ScalarOf("select trans_unitprice from trans_table where trans_id = 9002"), "100.7");
}

// Update that rewrites every row: the list is told at once, so while the
// follow-up refreshes the screens behind its own job's window (as the
// Transactions screen reloads), the list and its header repaint over no row
// that has gone and read no heading it does not have.
TEST_F(PositionRepairForms, AfterUpdateOfEveryRowTheListRepaintsInsideTheFollowUpsJob) {
  Trade(9001, "T1", TransActionBuy, "2010-03-01 10:00:00", 10, 1005);
  Trade(9002, "T2", TransActionBuy, "2010-03-02 10:00:00", 10, 1007);
  ASSERT_TRUE(StartEngine());
  CProgressDialog progressDialog;
  platform::WorkerProgressRunner runner(&progressDialog);
  platform::SetProgressRunner(&runner);
  struct Cleanup {
    ~Cleanup() {
      SetRefreshHooks(nullptr, nullptr);
      platform::SetProgressRunner(nullptr);
      qmtest::ForgetProgramWide();
    }
  } cleanup;
  CConfirmCalcDlg dialog;
  FindWithAllAccounts(dialog);
  ASSERT_EQ(dialog.Rows().size(), 2u);

  QPointer<CConfirmCalcForm> shownForm;
  int jobs = 0, viewRows = -1, sourceRows = -1, modelRows = -1;
  std::vector<bool> headingsOutsideEmpty;
  // The screens' refresh after the change, behind a job's window; inside
  // its loop the list and its header repaint.
  SetRefreshHooks({}, [&] {
    std::atomic<bool> looked{false};
    qmtest::WhenModal(
        [&](QWidget*) {
          // The first refresh is the one that follows Update.
          CConfirmCalcForm* f = shownForm;
          if (f && viewRows < 0) {
            QTableView* list = f->Candidates();
            list->viewport()->repaint();
            list->horizontalHeader()->viewport()->repaint();
            f->PreviewList()->viewport()->repaint();
            viewRows = list->model()->rowCount();
            auto* sorted = qobject_cast<QSortFilterProxyModel*>(list->model());
            if (sorted && sorted->sourceModel()) {
              sourceRows = sorted->sourceModel()->rowCount();
              for (QAbstractItemModel* model : {sorted->sourceModel(), f->PreviewList()->model()})
                for (int section : {-1, model->columnCount(), model->columnCount() + 7})
                  headingsOutsideEmpty.push_back(!model->headerData(section, Qt::Horizontal).isValid());
            }
            modelRows = static_cast<int>(dialog.Rows().size());
          }
          looked = true;
        },
        [&](QWidget* w) { return w == &progressDialog; });
    ++jobs;
    platform::RunWithProgress("Loading transactions", [&](const platform::ProgressReport&) {
      while (!looked) std::this_thread::yield();
      return true;
    });
  });

  FormScript script;
  script.Then([&](QDialog* form) {
    auto* f = dynamic_cast<CConfirmCalcForm*>(form);
    ASSERT_NE(f, nullptr);
    shownForm = f;
    QTableView* list = f->Candidates();
    ASSERT_EQ(list->model()->rowCount(), 2);
    // A row chosen (its preview shows), the quantity alternative, Update.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, CConfirmCalcDlg::kColId));
    ASSERT_EQ(f->PreviewList()->model()->rowCount(), 1);
    Alt(form, Qt::Key_Q);
    qmtest::Messages().Answer(platform::kIdOk);
    Alt(form, Qt::Key_U);
    EXPECT_EQ(list->model()->rowCount(), 0);
    Key(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
  });
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_GE(jobs, 1);
  EXPECT_EQ(modelRows, 0);
  EXPECT_EQ(sourceRows, 0);
  EXPECT_EQ(viewRows, 0);
  EXPECT_EQ(headingsOutsideEmpty, std::vector<bool>(6, true));
  EXPECT_FALSE(progressDialog.isVisible());
}

TEST_F(PositionRepairForms, TheMissingPositionListByKeyboard) {
  static const std::string kRefusal = "The Current field takes a number; \"1x00\" is not one. Please correct it.";
  Trade(9001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100, 10000);
  FormScript script;
  script.Then([](QDialog* form) {
    auto* f = dynamic_cast<CBaselineDiscoveryForm*>(form);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->AccountBox()->isEnabled());
    EXPECT_EQ(f->StatusText()->text().toStdString(), "Reconciliation Required!");
    EXPECT_TRUE(f->Steps()->isVisible());
    const QImage red = f->Light()->grab().toImage();
    EXPECT_EQ(red.pixel(red.width() / 2, red.height() / 2), qRgb(255, 0, 0));
    // Typed into Current: every key gets in, and what is no quantity is
    // refused by name before Recalculate reads it.
    QTableView* list = f->List();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, BaselineModel::ListCurrentQty));
    // The first key opens the editor, the others go into it.
    for (char c : std::string("1x00")) QTest::keyClick(QApplication::focusWidget(), c);
    Alt(form, Qt::Key_R);
    EXPECT_EQ(Shown(), std::vector<std::string>{kRefusal});
    EXPECT_EQ(f->StatusText()->text().toStdString(), "Reconciliation Required!");
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "1x00");
    // Mended, Recalculate by its mnemonic takes the open editor's value.
    Key(form, Qt::Key_A, Qt::ControlModifier);
    Type(form, "100");
    Alt(form, Qt::Key_R);
    EXPECT_EQ(list->model()->index(0, BaselineModel::ListCurrentQty).data().toString().toStdString(), "100");
    EXPECT_EQ(f->StatusText()->text().toStdString(), "No Action Required");
    EXPECT_FALSE(f->Steps()->isVisible());
    const QImage green = f->Light()->grab().toImage();
    EXPECT_EQ(green.pixel(green.width() / 2, green.height() / 2), qRgb(0, 255, 0));
    // Escape asks to save the typed value; Yes stores it.
    qmtest::Messages().Answer(platform::kIdYes);
    Key(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
  });
  CBaselineDiscoveryDlg dialog;
  dialog.SetAccountMode(1, 4);
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_EQ(Shown(), (std::vector<std::string>{kRefusal, CBaselineDiscoveryDlg::kCongratulations,
                                                CBaselineDiscoveryDlg::kSaveQuestion}));
  EXPECT_EQ(qmtest::ScalarOf("select port_open_qty from port_table where acct_id = 4 and sym_name = 'T1'"), "100.000000");
}

// The Current quantity takes every key; what is no quantity, or is below
// zero (the sign is the Long/Short beside it), is refused naming the column
// when the cell is left, the editor kept open as typed. Close lets a refused
// quantity go without a word.
TEST_F(PositionRepairForms, TheCurrentQuantityIsTakenOrRefusedByNameWhenTheCellIsLeft) {
  Trade(9001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100, 10000);
  struct Case {
    const char* typed;
    Qt::Key leave;
    const char* shown;    // the cell once left; the editor's text when refused
    std::string refusal;  // the message; empty when the cell was left
  };
  static const std::vector<Case> cases = {
      {"1O0", Qt::Key_Tab, "1O0", "The Current field takes a number; \"1O0\" is not one. Please correct it."},
      {"-100", Qt::Key_Return, "-100",
       "The Current field takes no negative number; \"-100\" is below zero. Please correct it."},
      {"abc", Qt::Key_Down, "abc", "The Current field takes a number; \"abc\" is not one. Please correct it."},
      {"50%", Qt::Key_Return, "50%", "The Current field takes a number; \"50%\" is not one. Please correct it."},
      {"1,000", Qt::Key_Return, "1000", ""},
      {"2.5", Qt::Key_Return, "2.5", ""},
  };
  FormScript script;
  script.Then([](QDialog* form) {
    auto* f = dynamic_cast<CBaselineDiscoveryForm*>(form);
    ASSERT_NE(f, nullptr);
    QTableView* list = f->List();
    const QModelIndex current = list->model()->index(0, BaselineModel::ListCurrentQty);
    auto openEdit = [list]() -> QLineEdit* {
      auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      return edit && list->isAncestorOf(edit) ? edit : nullptr;
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.typed);
      qmtest::Messages().Clear();
      list->setFocus();
      list->setCurrentIndex(current);
      Key(form, Qt::Key_F2);
      ASSERT_NE(openEdit(), nullptr);
      Key(form, Qt::Key_A, Qt::ControlModifier);
      Type(form, c.typed);
      Key(form, c.leave);
      if (c.refusal.empty()) {
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(current.data().toString().toStdString(), c.shown);
        EXPECT_EQ(openEdit(), nullptr);
        EXPECT_TRUE(form->isVisible());
      } else {
        EXPECT_EQ(Shown(), std::vector<std::string>{c.refusal});
        QLineEdit* edit = openEdit();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        EXPECT_EQ(edit->selectedText().toStdString(), c.shown);
        Key(form, Qt::Key_Escape);
        EXPECT_EQ(openEdit(), nullptr);
        EXPECT_TRUE(form->isVisible());
      }
    }
    // Letters left in the editor for Close: no refusal, only the question
    // about the quantity taken before.
    qmtest::Messages().Clear();
    list->setFocus();
    list->setCurrentIndex(current);
    Key(form, Qt::Key_F2);
    Type(form, "zz");
    qmtest::Messages().Answer(platform::kIdNo);
    Click(form, CBaselineDiscoveryDlg::kClose);
    EXPECT_FALSE(form->isVisible());
  });
  CBaselineDiscoveryDlg dialog;
  dialog.SetAccountMode(1, 4);
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_EQ(Shown(), std::vector<std::string>{CBaselineDiscoveryDlg::kSaveQuestion});
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from port_table where acct_id = 4"), "0");
}

// With rows enough to scroll, nothing of the form lies over the list of
// inconsistent trades or its scroll bars: not at the size it opens with and
// not at its narrowest, where the wrapped texts take more lines and the form
// grows for them.
TEST_F(PositionRepairForms, NothingLiesOverTheInconsistentTradesList) {
  for (int i = 0; i < 30; ++i)
    Trade(9100 + i, i % 2 ? "T1" : "T2", TransActionBuy, "2010-03-01 10:00:00", 10, 1005 + i);
  CConfirmCalcDlg dialog;
  FindWithAllAccounts(dialog);
  FormScript script;
  script.Then([](QDialog* form) {
    auto* f = dynamic_cast<CConfirmCalcForm*>(form);
    ASSERT_NE(f, nullptr);
    QTableView* list = f->Candidates();
    ASSERT_EQ(list->model()->rowCount(), 30);
    auto rectIn = [form](QWidget* w) { return QRect(w->mapTo(form, QPoint(0, 0)), w->size()); };
    // The layout has come to rest as the checks below want it.
    auto laidOut = [&] {
      if (!list->verticalScrollBar()->isVisible()) return false;
      for (QWidget* w : form->findChildren<QWidget*>())
        if (w->isVisible() && w != list && !list->isAncestorOf(w) && !w->isAncestorOf(list) &&
            rectIn(w).intersects(rectIn(list)))
          return false;
      for (QLabel* label : form->findChildren<QLabel*>())
        if (label->isVisible() && label->wordWrap() && label->height() < label->heightForWidth(label->width()))
          return false;
      return true;
    };
    for (const bool narrowest : {false, true}) {
      SCOPED_TRACE(narrowest ? "narrowest" : "as opened");
      if (narrowest) form->resize(1, form->height());
      QApplication::processEvents();
      qmtest::WaitUntil(laidOut);
      ASSERT_TRUE(list->verticalScrollBar()->isVisible());
      const QRect listRect = rectIn(list);
      // Every other control of the form lies beside the list, none over it.
      for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isVisible() || w == list || list->isAncestorOf(w) || w->isAncestorOf(list)) continue;
        EXPECT_FALSE(rectIn(w).intersects(listRect))
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " at "
            << rectIn(w).y() << ".." << rectIn(w).bottom() << ", the list " << listRect.y() << ".."
            << listRect.bottom();
      }
      // The wrapped texts have the lines they need.
      for (QLabel* label : form->findChildren<QLabel*>())
        if (label->isVisible() && label->wordWrap())
          EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    form->reject();
  });
  dialog.DoModal();
}

}  // namespace
