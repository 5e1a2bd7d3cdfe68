// The Tab stops of "Recalculate Missing or Inconsistent Data Fields" (Tools >
// Confirm Amount Calculations) and "Original Lot(s) From Fills Discovery",
// opened over their real models before any search, so that both lists of
// each are empty: Tab reaches the lists, and every stop shows that it has
// the keyboard. Each list's stop is saved as a picture in the working folder
// for a person to look at.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "screens/maintenance/CConfirmCalcDlg.h"
#include "screens/maintenance/CLotDiscoveryDlg.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/ListFocusMark.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/maintenance/CConfirmCalcForm.h"
#include "ui/dialogs/maintenance/CLotDiscoveryForm.h"

namespace {

using importui::Control;
using importui::FormScript;

class MaintenanceTabStops : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmui::RegisterAccountForms();
    qmui::RegisterConfirmCalcForm();
    qmui::RegisterLotDiscoveryForm();
  }
};

// The widgets Tab stops at in turn, from the one with the focus, pressed
// where the focus is, until it comes back to the first.
std::vector<QWidget*> TabStops(QDialog* form) {
  QApplication::setActiveWindow(form);
  qmtest::WaitUntil([&] { return QApplication::focusWidget() && form->isAncestorOf(QApplication::focusWidget()); });
  std::vector<QWidget*> stops{QApplication::focusWidget()};
  for (int press = 0; press < 40; ++press) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* at = QApplication::focusWidget();
    if (!at || at == stops.front() || at == stops.back()) break;
    stops.push_back(at);
  }
  return stops;
}

// Gives the widget the focus as Tab does and waits until it has it.
void TabTo(QWidget* widget) {
  widget->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(qmtest::WaitUntil([&] { return widget->hasFocus(); }));
}

TEST_F(MaintenanceTabStops, TabReachesTheEmptyListsAndEveryStopShowsItsFocus) {
  struct Case {
    const char* title;
    const char* shot;
    std::vector<int> lists;
    std::function<int()> open;
  };
  const std::vector<Case> cases = {
      {"Recalculate Missing or Inconsistent Data Fields", "confirm-amount-calculations",
       {CConfirmCalcDlg::kCandidates, CConfirmCalcDlg::kPreview},
       [] {
         CConfirmCalcDlg dialog;
         return dialog.DoModal();
       }},
      {"Original Lot(s) From Fills Discovery", "lots-from-fills", {CLotDiscoveryDlg::kFills, CLotDiscoveryDlg::kPreview},
       [] {
         CLotDiscoveryDlg dialog;
         return dialog.DoModal();
       }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FormScript script;
    script.Then([&](QDialog* form) {
      ASSERT_EQ(form->windowTitle().toStdString(), c.title);
      const std::vector<QWidget*> stops = TabStops(form);
      ASSERT_GE(stops.size(), 4u);
      for (int id : c.lists) {
        auto* list = Control<QTableView>(form, id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->model()->rowCount(), 0) << id;
        EXPECT_NE(std::find(stops.begin(), stops.end(), list), stops.end()) << "Tab does not reach list " << id;
      }
      for (size_t i = 0; i < stops.size(); ++i) {
        QWidget* stop = stops[i];
        const std::string name = std::string(stop->metaObject()->className()) + " " + std::to_string(DialogId(stop));
        ASSERT_NO_FATAL_FAILURE(TabTo(stops[(i + 1) % stops.size()]));
        const QImage without = stop->grab().toImage();
        ASSERT_NO_FATAL_FAILURE(TabTo(stop));
        // Drawn with the focus it differs from itself drawn without.
        // (The style draws the default button with the focus's outline all
        // the time; its focus shows as no other stop's.)
        auto* button = qobject_cast<QPushButton*>(stop);
        if (!button || !button->isDefault()) EXPECT_NE(stop->grab().toImage(), without) << name;
        auto* list = qobject_cast<QTableView*>(stop);
        if (!list) continue;
        // An empty list has no current row: its frame marks the focus, and
        // goes when the focus does.
        EXPECT_FALSE(list->currentIndex().isValid()) << name;
        EXPECT_TRUE(ListFocusFrameShown(*list)) << name;
        form->grab().save(QString::fromLatin1("%1-tab-%2.png").arg(QLatin1String(c.shot)).arg(i));
        ASSERT_NO_FATAL_FAILURE(TabTo(stops[(i + 1) % stops.size()]));
        EXPECT_FALSE(ListFocusFrameShown(*list)) << name;
      }
      form->reject();
    });
    c.open();
  }
}

}  // namespace
