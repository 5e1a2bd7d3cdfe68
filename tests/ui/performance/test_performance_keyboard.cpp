// The Performance screen's window in the main window, driven by keys as a
// person uses it: Tab and Shift+Tab leave the table of every view kind, every
// Tab stop shows its focus, and the securities list marks it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerformanceControlIds.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/shell/ScreenWindowTestSupport.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/performance/CPerformanceView.h"
#include "ui/shell/frame/CMainFrame.h"

namespace {

class PerformanceViewTest : public shelltest::ScreenWindowTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartWindowTest(true));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(2, "Second"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                             "('AAA', 'AAA', 0, 'alpha'), ('BBB', 'BBB', 0, 'beta'), ('CCC', 'CCC', 0, 'gamma')"));
    ApplyDateRange(COleDateTime(2009, 1, 1, 0, 0, 0), COleDateTime(2009, 12, 31, 0, 0, 0));
  }
  // Two realized pairs in account 1 and an open position in account 2.
  static void AddTrades() {
    Trade("AAA", TransActionBuy, 100, 10, "2009-01-05 10:00:00", 1);
    Trade("AAA", TransActionSale, 100, 12.5, "2009-03-03 10:00:00", 1);
    Trade("BBB", TransActionShortSale, 100, 20, "2009-02-02 10:00:00", 1);
    Trade("BBB", TransActionBuyToCover, 100, 15, "2009-04-01 10:00:00", 1);
    Trade("CCC", TransActionBuy, 10, 30, "2009-05-05 10:00:00", 2);
  }
  static void Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                    int account) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when, account);
    qmtest::StoreTrade(rec);
  }
  void Open() {
    ASSERT_TRUE(StartEngine());
    m_view = OpenWindow<CPerformanceView>(CMainFrame::kPerformance, QSize(1100, 760), [](CPerformanceView&) {});
    ASSERT_NE(m_view, nullptr);
    Settle();
  }
  GChooserButton* Chooser(int id) { return dynamic_cast<GChooserButton*>(m_view->Control(id)); }
  GChoiceComboBox* Combo(int id) { return dynamic_cast<GChoiceComboBox*>(m_view->Control(id)); }
  GDataListBox* Securities() { return dynamic_cast<GDataListBox*>(m_view->Control(ctl::kPerfSecurityList)); }
  void Choose(int chooser, int choice) {
    Chooser(chooser)->SetCurSel(choice);
    Settle();
  }
  void ChooseAccount(const std::string& name) {
    GChoiceComboBox* accounts = Combo(ctl::kAccountChooser);
    const int item = accounts->findText(QString::fromStdString(name));
    ASSERT_GE(item, 0) << name;
    accounts->SetCurSel(item);
    m_view->OnAccountChange();
    Settle();
  }

  CPerformanceView* m_view = nullptr;
};

}  // namespace

namespace {

// Tab walks the screen in every view kind without sticking in a list: the
// walk from the first screen button comes round through the view's table,
// and Tab and Shift+Tab pressed in the table both take the keyboard out of
// it (the arrows walk its rows and cells).
TEST_F(PerformanceViewTest, TabAndShiftTabLeaveTheTableOfEveryViewKind) {
  AddTrades();
  Open();
  ChooseAccount("Main");
  GChooserButton* views = Chooser(ctl::kPerfViewChooser);
  ASSERT_GE(views->GetCount(), 9);
  int tables = 0;
  for (int kind = 0; kind < views->GetCount(); ++kind) {
    Choose(ctl::kPerfViewChooser, kind);
    const std::string name = CPerformanceView::TitleOf(kind) + " (" + std::to_string(kind) + ")";
    GDataListCtrl* table = m_view->CurrentTable();
    const std::vector<QWidget*> walked = shelltest::TabWalk(m_view, m_view->Control(1290));
    ASSERT_GE(walked.size(), 3u) << name;
    EXPECT_NE(walked.back(), walked[walked.size() - 2]) << name << ": " << shelltest::ControlNames(walked);
    if (!table || table->isHidden()) continue;
    ++tables;
    EXPECT_NE(std::find(walked.begin(), walked.end(), table), walked.end())
        << name << ": " << shelltest::ControlNames(walked);
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
      table->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(qmtest::WaitUntil([&] { return table->hasFocus(); })) << name;
      if (table->GetCount() > 0) table->SetCurSel(0);
      QTest::keyClick(table, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      EXPECT_FALSE(table->hasFocus()) << name << (key == Qt::Key_Tab ? " Tab" : " Shift+Tab");
    }
  }
  EXPECT_GE(tables, 5);
}

}  // namespace

namespace {

// The securities list shows its focus mark while it has the keyboard, around
// the chosen security, and loses it with the keyboard.
TEST_F(PerformanceViewTest, TheSecuritiesListShowsItsFocus) {
  AddTrades();
  Open();
  ChooseAccount("Main");
  // By Symbol shows the securities.
  Choose(ctl::kPerfModeChooser, CPerformanceView::kBySymbolMode);
  GDataListBox* securities = Securities();
  ASSERT_TRUE(securities->isVisible());
  ASSERT_GT(securities->GetCount(), 0);
  QApplication::setActiveWindow(m_view->window());
  Combo(ctl::kAccountChooser)->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return !securities->hasFocus(); }));
  const QImage without = securities->grab().toImage();
  securities->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return securities->hasFocus(); }));
  const QImage with = securities->grab().toImage();
  EXPECT_NE(with, without);
  Combo(ctl::kAccountChooser)->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return !securities->hasFocus(); }));
  EXPECT_EQ(securities->grab().toImage(), without);
}

}  // namespace

namespace {

// Every control Tab stops at shows that it has the keyboard: drawn with the
// focus it differs from itself drawn without. The screen's own button, which
// does nothing here, is no Tab stop.
TEST_F(PerformanceViewTest, EveryTabStopShowsItsFocus) {
  AddTrades();
  Open();
  ChooseAccount("Main");
  for (int kind : {5, 6, 3}) {
    Choose(ctl::kPerfViewChooser, kind);
    // By Symbol on the Details, so that the securities list is walked too.
    Choose(ctl::kPerfModeChooser, kind == 6 ? CPerformanceView::kBySymbolMode : 0);
    const std::string name = CPerformanceView::TitleOf(kind);
    const std::vector<QWidget*> walked = shelltest::TabWalk(m_view, m_view->Control(1290));
    ASSERT_GE(walked.size(), 5u) << name;
    EXPECT_EQ(std::find(walked.begin(), walked.end(), m_view->Control(1008)), walked.end()) << name;
    // Round from the last stop to the first, with no stop between them.
    EXPECT_EQ(shelltest::ControlOf(m_view, QApplication::focusWidget()), m_view->Control(1290))
        << name << ": " << shelltest::ControlName(QApplication::focusWidget());
    for (size_t i = 0; i < walked.size(); ++i) {
      QWidget* control = walked[i];
      QWidget* other = walked[(i + 1) % walked.size()];
      other->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(qmtest::WaitUntil([&] { return !control->hasFocus() || control == other; }));
      const QImage without = control->grab().toImage();
      control->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(qmtest::WaitUntil([&] { return shelltest::ControlOf(m_view, QApplication::focusWidget()) == control; }));
      EXPECT_NE(control->grab().toImage(), without) << name << ": " << shelltest::ControlName(control);
      // QM_FOCUS_SHOTS=FOLDER keeps the screen as each stop has the focus.
      if (const char* shots = std::getenv("QM_FOCUS_SHOTS"))
        m_view->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/performance-%1-%2.png").arg(kind).arg(i));
    }
  }
}

}  // namespace
