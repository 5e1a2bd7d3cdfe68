// "Original Lot(s) From Fills Discovery" through its form behind the real
// page host, by the keyboard alone: Find through the account selection,
// ticks with the space bar, the preview, Update Current merging the lot,
// and the dialog ending with IDOK after a merge.
#include <string>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "core/Enumerations.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/TimeZone.h"
#include "screens/maintenance/CLotDiscoveryDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/maintenance/CLotDiscoveryForm.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Dlg = CLotDiscoveryDlg;

class LotDiscoveryFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    platform::SetStandardBiasOverride(0);
    qmui::RegisterAccountForms();
    qmui::RegisterLotDiscoveryForm();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
    for (const char* time : {"10:00:00", "10:04:00"}) {
      TransRecord rec = qmtest::TradeRecord("AAA", TransActionBuy, 30, 10, std::string("2010-01-04 ") + time);
      ids.push_back(qmtest::StoreTrade(rec));
    }
  }
  void TearDown() override {
    HSymbolCache::Destroy();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }
  std::vector<std::string> ids;
};

TEST_F(LotDiscoveryFormTest, FindTickAndMergeByTheKeyboard) {
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Original Lot(s) From Fills Discovery");
    auto* fills = Control<QTableView>(form, Dlg::kFills);
    EXPECT_TRUE(fills->isColumnHidden(0));
    EXPECT_EQ(fills->model()->headerData(1, Qt::Horizontal).toString(), "Fill");
    EXPECT_FALSE(Control<QPushButton>(form, Dlg::kUpdateCurrent)->isEnabled());
    Key(form, Qt::Key_F, Qt::AltModifier);  // Find: the account selection comes next
  });
  script.Then([&](QDialog* selection) {
    EXPECT_EQ(selection->windowTitle(), "Find Original Lots");
    Key(selection, Qt::Key_Return);
  });
  Dlg dialog;
  // After the search, the ticks and the merge run on the lot form again.
  QTimer check;
  bool merged = false;
  check.setInterval(20);
  QObject::connect(&check, &QTimer::timeout, [&] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!form || form->windowTitle() != "Original Lot(s) From Fills Discovery" || merged) return;
    auto* fills = Control<QTableView>(form, Dlg::kFills);
    if (fills->model()->rowCount() != 2) return;
    merged = true;
    QApplication::setActiveWindow(form);
    fills->setFocus();
    QTest::keyClick(fills, Qt::Key_Space);
    EXPECT_FALSE(Control<QPushButton>(form, Dlg::kUpdateCurrent)->isEnabled());
    QTest::keyClick(fills, Qt::Key_Down);
    QTest::keyClick(fills, Qt::Key_Space);
    EXPECT_TRUE(Control<QPushButton>(form, Dlg::kUpdateCurrent)->isEnabled());
    auto* preview = Control<QTableView>(form, Dlg::kPreview);
    ASSERT_EQ(preview->model()->rowCount(), 0);
    QTest::mouseClick(Control<QPushButton>(form, Dlg::kViewResult), Qt::LeftButton);
    ASSERT_EQ(preview->model()->rowCount(), 1);
    EXPECT_EQ(preview->model()->index(0, 4).data().toString(), "60");
    // Alt+C is shared by "Update &Current" and "&Close": it moves the focus
    // between them, and the space bar presses the one that has it.
    auto* update = Control<QPushButton>(form, Dlg::kUpdateCurrent);
    for (int i = 0; i < 2 && !update->hasFocus(); ++i) QTest::keyClick(form, Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(update->hasFocus());
    QTest::keyClick(update, Qt::Key_Space);
    EXPECT_EQ(fills->model()->rowCount(), 0);
    EXPECT_EQ(Control<QLabel>(form, Dlg::kPage)->text(), "0");
    Key(form, Qt::Key_Escape);
  });
  check.start();
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_TRUE(merged);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_EQ(qmtest::ScalarOf("select trans_qty from trans_table where trans_id = " + ids[0]), "60.000000");
}

}  // namespace
