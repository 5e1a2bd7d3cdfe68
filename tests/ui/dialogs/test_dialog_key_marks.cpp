// What the keyboard finds in three maintenance dialogs: Long/Short's heading
// boxes ticked by keys and its amounts in dollars and cents; in Reconcile
// Transactions every Tab stop (the "edit 1099 Total" link among them) shows
// that it has the keyboard and every labelled chooser (the year and the
// period too) has its own Alt letter; in Reconcile an Account no two fields
// share a letter and the reset radio buttons follow the arrow keys.
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/transactions/BaselineModel.h"
#include "platform/TimeZone.h"
#include "screens/maintenance/CBaselineDiscoveryDlg.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/maintenance/CBaselineDiscoveryForm.h"
#include "ui/dialogs/maintenance/CReconcileTransForm.h"
#include "ui/dialogs/maintenance/CShortDiscoveryForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;

// The Alt letter of a text ("&Year:" gives y); 0 for none.
QChar LetterOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text[i + 1].toLower();
  }
  return QChar();
}

// The shown labels, buttons and group boxes of the form by their letter;
// the letters that more than one of them has.
std::map<QChar, std::vector<std::string>> SharedLetters(QWidget* form) {
  std::map<QChar, std::vector<std::string>> byLetter;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(form)) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w)) text = box->title();
    const QChar letter = LetterOf(text);
    if (!letter.isNull()) byLetter[letter].push_back(text.toStdString());
  }
  for (auto it = byLetter.begin(); it != byLetter.end();) it = it->second.size() > 1 ? std::next(it) : byLetter.erase(it);
  return byLetter;
}

std::string Names(const std::map<QChar, std::vector<std::string>>& shared) {
  std::string out;
  for (const auto& [letter, texts] : shared)
    for (const std::string& text : texts) out += text + "; ";
  return out;
}

// ------------------------------------------------------------ Long/Short

class LongShortKeys : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::EnsureApplication();
    qmtest::Messages().Clear();
    qmui::RegisterAccountForms();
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
  qmui::QtPageHost m_Host{nullptr};
};

// Ctrl+Space in a box column does what a click on its heading's box does:
// every row of the column ticked (and the other column's ticks of those
// rows cleared), and again cleared; the model takes each. The amounts show
// dollars and cents.
TEST_F(LongShortKeys, CtrlSpaceTicksTheWholeColumnAndAmountsShowCents) {
  Trade(6011, "T2", TransActionSale, "2010-03-01 10:00:00", 108.93);
  Trade(6021, "T3", TransActionBuyToCover, "2010-03-01 10:00:00", 10);
  Reconcile(4);
  CShortDiscoveryDlg model({"4"});
  model.OnInitDialog();
  CShortDiscoveryForm form(model);
  form.show();
  QApplication::setActiveWindow(&form);
  GXListCtrl* list = form.List();
  ASSERT_EQ(list->GetItemCount(), 2);
  std::vector<std::string> amounts;
  for (int row = 0; row < 2; ++row) amounts.push_back(list->GetItemTextTrimmed(row, 9));
  EXPECT_EQ(amounts, (std::vector<std::string>{"1,089.30", "100.00"}));

  const int I = CShortDiscoveryDlg::kIgnoreColumn, C = CShortDiscoveryDlg::kChangeColumn;
  list->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return list->hasFocus(); }));
  // The first row's Ignore box is current: one tick by Space, then the
  // Change column whole by Ctrl+Space.
  ASSERT_EQ(list->currentIndex().column(), I);
  Key(&form, Qt::Key_Space);
  EXPECT_TRUE(model.IsChecked(0, I));
  Key(&form, Qt::Key_Right);
  ASSERT_EQ(list->currentIndex().column(), C);
  Key(&form, Qt::Key_Space, Qt::ControlModifier);
  for (int row = 0; row < 2; ++row) {
    EXPECT_TRUE(model.IsChecked(row, C)) << row;
    EXPECT_FALSE(model.IsChecked(row, I)) << row;
  }
  EXPECT_EQ(list->GetColumnImage(C), 2);
  // Again: the column cleared; the current cell stays where it was.
  Key(&form, Qt::Key_Space, Qt::ControlModifier);
  for (int row = 0; row < 2; ++row) EXPECT_FALSE(model.IsChecked(row, C)) << row;
  EXPECT_EQ(list->GetColumnImage(C), 1);
  EXPECT_EQ(list->currentIndex().column(), C);
  form.CancelButton()->click();
}

// ------------------------------------------------ Reconcile Transactions

class ReconcileKeys : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    platform::SetStandardBiasOverride(0);
    qmui::RegisterReconcileTransForms();
    qmtest::Messages().Clear();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('XYZ', 'XYZ', 0)"));
    TransRecord rec = qmtest::TradeRecord("XYZ", TransActionSale, 10, 10, "2010-03-01 10:00:00", 1);
    qmtest::StoreTrade(rec);
  }
  void TearDown() override {
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }
  qmtest::PinnedClock m_clock{2010, 6, 15, 12, 0, 0};
};

TEST_F(ReconcileKeys, EveryStopShowsItsFocusAndEveryChooserHasItsOwnLetter) {
  using Dlg = CReconcileTransDlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    // The edit link, when it is a stop, shows the keyboard on it.
    auto* link = Control<QPushButton>(form, Dlg::kEditTotalLink);
    ASSERT_NE(link, nullptr);
    if (link->isVisible() && link->isEnabled()) {
      auto* other = Control<QPushButton>(form, Dlg::kSaveButton);
      other->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(qmtest::WaitUntil([&] { return other->hasFocus(); }));
      const QImage without = link->grab().toImage();
      link->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(qmtest::WaitUntil([&] { return link->hasFocus(); }));
      EXPECT_NE(link->grab().toImage(), without) << "the edit 1099 Total link shows no focus";
    } else {
      ADD_FAILURE() << "the edit link is not a Tab stop here";
    }
    // Both ranges: dates, then year and period.
    auto* rangeType = Control<QComboBox>(form, Dlg::kRangeTypeCombo);
    ASSERT_NE(rangeType, nullptr);
    ASSERT_GE(rangeType->count(), 2);
    const struct {
      int range;
      Qt::Key from, to;
      int fromId, toId;
    } cases[] = {{0, Qt::Key_F, Qt::Key_O, Dlg::kFromPicker, Dlg::kToPicker},
                 {1, Qt::Key_Y, Qt::Key_P, Dlg::kYearCombo, Dlg::kPeriodCombo}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.range);
      rangeType->setCurrentIndex(c.range);
      emit rangeType->activated(c.range);
      QApplication::processEvents();
      // A year of its own, so that its period can be chosen too.
      if (auto* year = Control<QComboBox>(form, Dlg::kYearCombo); c.range == 1 && year->count() > 1) {
        year->setCurrentIndex(1);
        emit year->activated(1);
        QApplication::processEvents();
      }
      EXPECT_EQ(SharedLetters(form), (std::map<QChar, std::vector<std::string>>{})) << Names(SharedLetters(form));
      for (const auto& [key, id] : {std::pair{c.from, c.fromId}, std::pair{c.to, c.toId}}) {
        QWidget* field = Control<QWidget>(form, id);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->isVisible()) << id;
        if (!field->isEnabled()) continue;  // the period of the year "All"
        rangeType->setFocus();
        qmtest::PressMnemonic(form, key);
        EXPECT_TRUE(qmtest::WaitUntil([&] {
          QWidget* focus = QApplication::focusWidget();
          return focus && (focus == field || field->isAncestorOf(focus));
        })) << id << " not reached by its letter; the keyboard is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << " "
            << (QApplication::focusWidget() ? DialogId(QApplication::focusWidget()) : -1);
      }
    }
    QTest::keyClick(form, Qt::Key_Escape);
  });
  Dlg dialog;
  dialog.m_AcctId = 1;
  dialog.m_From = HDateTime(2010, 1, 1);
  dialog.m_To = HDateTime(2010, 6, 15, 23, 59, 59);
  dialog.m_Preset = true;
  dialog.DoModal();
}

// ------------------------------------------------ Reconcile an Account

class BaselineKeys : public qmtest::PositionRepairTest {
 protected:
  void SetUp() override {
    qmtest::PositionRepairTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::EnsureApplication();
    qmtest::Messages().Clear();
    qmui::RegisterAccountForms();
    qmui::RegisterBaselineDiscoveryForms();
    SetWizardPageHost(&m_Host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    BaselineModel::Destroy();
    qmtest::PositionRepairTest::TearDown();
  }
  qmui::QtPageHost m_Host{nullptr};
};

TEST_F(BaselineKeys, NoTwoFieldsShareALetterAndTheRadiosFollowTheArrows) {
  Trade(9001, "T1", TransActionBuy, "2010-03-01 10:00:00", 100);
  FormScript script;
  script.Then([](QDialog* form) {
    auto* f = dynamic_cast<CBaselineDiscoveryForm*>(form);
    ASSERT_NE(f, nullptr);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    ASSERT_TRUE(f->Steps()->isVisible());
    EXPECT_EQ(SharedLetters(form), (std::map<QChar, std::vector<std::string>>{})) << Names(SharedLetters(form));
    std::vector<QRadioButton*> radios;
    for (int id : {CBaselineDiscoveryDlg::kZeroRadio, CBaselineDiscoveryDlg::kCalculatedRadio,
                   CBaselineDiscoveryDlg::kBrokerRadio})
      radios.push_back(Control<QRadioButton>(form, id));
    for (QRadioButton* radio : radios) ASSERT_NE(radio, nullptr);
    // The letter of "QM Calculated" chooses it.
    qmtest::PressMnemonic(form, Qt::Key_Q);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return radios[1]->isChecked(); }));
    EXPECT_TRUE(radios[1]->hasFocus());
    // Right and Left move the choice between the radios the account has
    // (Broker only for an account that syncs), Left back to the first.
    std::vector<QRadioButton*> offered;
    for (QRadioButton* radio : radios)
      if (radio->isEnabled()) offered.push_back(radio);
    Key(form, Qt::Key_Left);
    EXPECT_TRUE(radios[0]->hasFocus());
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_FALSE(radios[1]->isChecked());
    Key(form, Qt::Key_Right);
    EXPECT_TRUE(radios[1]->hasFocus());
    EXPECT_TRUE(radios[1]->isChecked());
    EXPECT_FALSE(radios[0]->isChecked());
    QTest::keyClick(form, Qt::Key_Escape);
  });
  qmtest::Messages().Answer(platform::kIdNo);
  CBaselineDiscoveryDlg dialog;
  dialog.SetAccountMode(1, 4);
  dialog.DoModal();
}

}  // namespace
