// "Reconcile Transactions" and its 1099 totals dialog through their forms
// behind the real page host, by keyboard alone: a trade ticked with Space and
// counted, the figures updated, a trade moved out and back, the question of
// Escape with moved trades, and the totals dialog opened from its link, a
// group ticked into the several-types figure and an amount typed through the
// key filter and stored by Update.
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "platform/TimeZone.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/dialogs/maintenance/CReconcileTransForm.h"
#include "ui/dialogs/maintenance/CTotalInput1099Form.h"
#include "ui/controls/ColumnFit.h"

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using importui::Shown;
using Dlg = CReconcileTransDlg;

class ReconcileFormsTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    platform::SetStandardBiasOverride(0);
    qmui::RegisterReconcileTransForms();
    qmui::RegisterTotalInput1099Form();
    qmtest::Messages().Clear();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('XYZ', 'XYZ', 0)"));
    for (const char* day : {"2010-03-01 10:00:00", "2010-03-02 10:00:00", "2010-03-03 10:00:00"}) {
      TransRecord rec = qmtest::TradeRecord("XYZ", TransActionSale, 10, 10, day, 1);
      qmtest::StoreTrade(rec);
    }
  }
  void TearDown() override {
    qmtest::ForgetProgramWide();
    platform::ClearStandardBiasOverride();
    importui::FormTest::TearDown();
  }
  // A mnemonic: a button clicks itself a moment later, as on screen; the
  // step goes on once it has.
  static void Alt(QWidget* form, Qt::Key key) { qmtest::PressMnemonic(form, key); }
  qmtest::PinnedClock m_clock{2010, 6, 15, 12, 0, 0};
};

TEST_F(ReconcileFormsTest, BothFormsWorkByKeyboardAlone) {
  QDialog* reconcile = nullptr;
  FormScript script;
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Reconcile Transactions");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    auto* trans = Control<GCheckListCtrl>(form, Dlg::kTransList);
    auto* removed = Control<GCheckListCtrl>(form, Dlg::kRemovedList);
    ASSERT_TRUE(trans && removed);
    EXPECT_EQ(Control<QComboBox>(form, Dlg::kAccountCombo)->currentText(), "Main");
    ASSERT_EQ(trans->GetRowCount(), 3);
    EXPECT_EQ(Control<QLabel>(form, Dlg::kReconciledStatic)->text(), "0.00");
    EXPECT_EQ(Control<QPushButton>(form, Dlg::kSecurityTypesButton)->text(), "(Security Types = All):");

    // Tick the first trade with Space, then Update.
    trans->setFocus();
    Key(form, Qt::Key_Home, Qt::ControlModifier);
    Key(form, Qt::Key_Space);
    EXPECT_EQ(trans->GetCheck(0, Dlg::kColReconciled), 2);
    EXPECT_EQ(trans->GetCellText(0, Dlg::kColClick), "1");
    EXPECT_EQ(Control<QLabel>(form, Dlg::kReconciledStatic)->text(), "0.00") << "until Update";
    Alt(form, Qt::Key_U);
    EXPECT_EQ(Control<QLabel>(form, Dlg::kReconciledStatic)->text(), "100.00");

    // Move the last trade out; Escape asks and Cancel stays.
    trans->setFocus();
    Key(form, Qt::Key_End, Qt::ControlModifier);
    Alt(form, Qt::Key_V);
    EXPECT_EQ(trans->GetRowCount(), 2);
    EXPECT_EQ(removed->GetRowCount(), 1);
    qmtest::Messages().Answer(platform::kIdCancel);
    Key(form, Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kCloseQuestion});
    // And back.
    Alt(form, Qt::Key_E);
    EXPECT_TRUE(removed->hasFocus());
    Key(form, Qt::Key_Space);
    Alt(form, Qt::Key_V);
    EXPECT_EQ(trans->GetRowCount(), 3);
    EXPECT_EQ(removed->GetRowCount(), 0);

    // The 1099 total's link opens the totals dialog (once this step ended,
    // so that the script sees the new form).
    reconcile = form;
    QTimer::singleShot(0, form, [form] { QTest::keyClick(form, Qt::Key_L, Qt::AltModifier); });
  });
  script.Then([&](QDialog* form) {
    using Totals = CTotalInput1099Dlg;
    EXPECT_EQ(form->windowTitle(), "User Provided 1099 Sale Totals");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    auto* checks = Control<GCheckListCtrl>(form, Totals::kCheckList);
    auto* amounts = Control<GEditListCtrl>(form, Totals::kAmountList);
    ASSERT_TRUE(checks && amounts);
    ASSERT_EQ(amounts->rowCount(), 8);
    // Headings and values whole in both lists.
    for (QTableView* list : std::initializer_list<QTableView*>{checks, amounts})
      for (int c = 0; c < list->model()->columnCount(); ++c)
        EXPECT_GE(list->columnWidth(c), columnfit::WholeWidth(*list, c)) << c;
    // Options (all) into the several-types figure.
    checks->setFocus();
    Key(form, Qt::Key_Home, Qt::ControlModifier);
    Key(form, Qt::Key_Down);
    Key(form, Qt::Key_Space);
    // The list is filled again once the tick has been handled.
    EXPECT_TRUE(qmtest::WaitUntil([amounts] { return amounts->CellText(7, 0) == "Gross Proceeds (several types)"; }));
    ASSERT_EQ(amounts->rowCount(), 8) << "Options out, the several-types row in";
    EXPECT_EQ(amounts->CellText(7, 0), "Gross Proceeds (several types)");
    // The Stocks amount typed: every key gets in; a letter or a minus is
    // refused by name with the editor kept open, a grouped amount taken.
    amounts->setFocus();
    amounts->setCurrentCell(0, 1);
    Key(form, Qt::Key_F2);
    EXPECT_TRUE(qmtest::WaitUntil([amounts] { return amounts->ActiveEditor() != nullptr; }));
    auto* editor = qobject_cast<QLineEdit*>(amounts->ActiveEditor());
    ASSERT_TRUE(editor);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"2,5a0", "The Total field takes a number; \"2,5a0\" is not one. Please correct it."},
        {"-5.00", "The Total field takes no negative number; \"-5.00\" is below zero. Please correct it."}};
    for (const auto& [typed, refusal] : refused) {
      QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(editor, QString::fromStdString(typed));
      const size_t shown = Shown().size();
      QTest::keyClick(editor, Qt::Key_Return);
      EXPECT_TRUE(qmtest::WaitUntil([shown] { return Shown().size() > shown; }));
      ASSERT_FALSE(Shown().empty());
      EXPECT_EQ(Shown().back(), refusal);
      ASSERT_EQ(amounts->ActiveEditor(), editor);
      EXPECT_EQ(editor->text().toStdString(), typed);
    }
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "2,500");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(qmtest::WaitUntil([amounts] { return amounts->CellText(0, 1) == "2,500.00"; }));
    EXPECT_EQ(amounts->CellText(0, 1), "2,500.00");
    Alt(form, Qt::Key_U);
    EXPECT_TRUE(Shown().size() == 3) << "only the earlier question and the two refusals";
    EXPECT_EQ(qmtest::ScalarOf("select sales_total from acct_1099_table where acct_id = 1 and sec_type_grp = 0"),
              "2500.000000");
    EXPECT_EQ(qmtest::ScalarOf("select is_grs_prcd from acct_1099_table where acct_id = 1 and sec_type_grp = 1"), "1");
    // Back in the reconcile dialog: the rows loaded again with the stored
    // totals (Options now in the several-types figure); Escape closes it.
    qmtest::WhenModal(
        [reconcile](QWidget*) {
          QApplication::setActiveWindow(reconcile);
          auto* total = Control<QLabel>(reconcile, Dlg::kTotalStatic);
          EXPECT_TRUE(qmtest::WaitUntil([total] { return total && total->text() == "2,500.00"; }));
          EXPECT_EQ(total->text(), "2,500.00");
          QTest::keyClick(reconcile, Qt::Key_Escape);
        },
        [reconcile](QWidget* modal) { return modal == reconcile; });
    Key(form, Qt::Key_Escape);
  });
  Dlg dialog;
  dialog.m_AcctId = 1;
  dialog.m_From = HDateTime(2010, 1, 1);
  dialog.m_To = HDateTime(2010, 6, 15, 23, 59, 59);
  dialog.m_Preset = true;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_TRUE(dialog.HasEnded());
}

// Amounts typed right after a tick land in the rows of their own groups:
// the list shows what the tick left before the next key, and an amount still
// in its editor when Update is pressed by its key is stored with the rest.
// The table holds each total in its own group.
TEST_F(ReconcileFormsTest, TotalsTypedRightAfterATickAreStoredInTheirOwnGroups) {
  using Totals = CTotalInput1099Dlg;
  // The group's sales total and its Gross Proceeds flag, as "total|flag".
  const auto stored = [](int group) {
    const std::string where = " from acct_1099_table where acct_id = 1 and sec_type_grp = " + std::to_string(group);
    return qmtest::ScalarOf("select sales_total" + where) + "|" + qmtest::ScalarOf("select is_grs_prcd" + where);
  };
  FormScript script;
  script.Then([&](QDialog* form) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    auto* checks = Control<GCheckListCtrl>(form, Totals::kCheckList);
    auto* amounts = Control<GEditListCtrl>(form, Totals::kAmountList);
    ASSERT_TRUE(checks && amounts);
    // Stocks ticked with Space, then at once the amounts, each typed into its
    // group's row; the last one is still in its editor at Alt+U.
    checks->setFocus();
    Key(form, Qt::Key_Home, Qt::ControlModifier);
    Key(form, Qt::Key_Space);
    const std::pair<std::string, const char*> typed[] = {
        {"Mutual Funds", "333"}, {"Bonds", "55"}, {"Gross Proceeds (several types)", "1000"}};
    for (const auto& [type, digits] : typed) {
      SCOPED_TRACE(type);
      int row = -1;
      for (int r = 0; r < amounts->rowCount(); ++r)
        if (amounts->CellText(r, 0) == type) row = r;
      ASSERT_GE(row, 0);
      amounts->setFocus();
      amounts->setCurrentCell(row, 1);
      Key(form, Qt::Key_F2);
      auto* editor = qobject_cast<QLineEdit*>(amounts->ActiveEditor());
      ASSERT_TRUE(editor);
      QTest::keyClicks(editor, digits);
      if (type != typed[2].first) QTest::keyClick(editor, Qt::Key_Return);
    }
    Alt(form, Qt::Key_U);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return stored(10) == "1000.000000|0"; }));
    EXPECT_EQ(amounts->ActiveEditor(), nullptr);
    Key(form, Qt::Key_Escape);
  });
  Totals dialog;
  dialog.m_AcctIdText = "1";
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  EXPECT_TRUE(Shown().empty());
  const std::pair<int, std::string> expected[] = {{0, "0.000000|1"},   {1, "0.000000|0"},    {2, "0.000000|0"},
                                                  {3, "333.000000|0"}, {4, "55.000000|0"},   {5, "0.000000|0"},
                                                  {10, "1000.000000|0"}};
  for (const auto& [group, row] : expected) EXPECT_EQ(stored(group), row) << group;
}

// An amount still in its editor when a box is clicked is kept for its group
// while the group is listed (the total counts it at once); one whose group
// the click includes in the several-types figure is not dropped silently:
// the form says it no longer counts. A double click selects a whole amount,
// so that what is typed replaces it.
TEST_F(ReconcileFormsTest, AnOpenAmountSurvivesAClickedBoxAndADoubleClickSelectsItAll) {
  using Totals = CTotalInput1099Dlg;
  FormScript script;
  script.Then([&](QDialog* form) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    auto* checks = Control<GCheckListCtrl>(form, Totals::kCheckList);
    auto* amounts = Control<GEditListCtrl>(form, Totals::kAmountList);
    auto* total = Control<QLabel>(form, Totals::kTotalStatic);
    ASSERT_TRUE(checks && amounts && total);
    const auto rowOf = [amounts](const std::string& type) {
      for (int r = 0; r < amounts->rowCount(); ++r)
        if (amounts->CellText(r, 0) == type) return r;
      return -1;
    };
    const auto openEditor = [&](const std::string& type) -> QLineEdit* {
      const int row = rowOf(type);
      if (row < 0) return nullptr;
      amounts->setFocus();
      amounts->setCurrentCell(row, 1);
      Key(form, Qt::Key_F2);
      return qobject_cast<QLineEdit*>(amounts->ActiveEditor());
    };
    const auto clickBox = [checks](int item) {
      QTest::mouseClick(checks->viewport(), Qt::LeftButton, Qt::NoModifier,
                        checks->visualRect(checks->model()->index(item, 0)).center());
    };
    // "99" for Options still in its editor; the Stocks box clicked.
    QLineEdit* editor = openEditor("Options (all)");
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "99");
    clickBox(0);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return rowOf("Gross Proceeds (several types)") >= 0; }));
    EXPECT_TRUE(qmtest::WaitUntil([&] { return amounts->ActiveEditor() == nullptr; }));
    ASSERT_GE(rowOf("Options (all)"), 0);
    EXPECT_EQ(amounts->CellText(rowOf("Options (all)"), 1), "99.00");
    EXPECT_EQ(total->text(), "$99.00");
    EXPECT_TRUE(Shown().empty());

    // A double click on the Bonds amount selects "0.00" whole.
    const QRect bonds = amounts->visualRect(amounts->model()->index(rowOf("Bonds"), 1));
    QTest::mouseClick(amounts->viewport(), Qt::LeftButton, Qt::NoModifier, bonds.center());
    editor = qobject_cast<QLineEdit*>(amounts->ActiveEditor());
    ASSERT_TRUE(editor);
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, editor->rect().center());
    EXPECT_EQ(editor->selectedText(), editor->text());
    QTest::keyClicks(editor, "2564.10");
    EXPECT_EQ(editor->text(), "2564.10");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return total->text() == "$2,663.10"; })) << total->text().toStdString();

    // "77" for Mutual Funds in its editor and its own box clicked: the row
    // goes and the form says the amount no longer counts.
    editor = openEditor("Mutual Funds");
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "77");
    int funds = -1;
    for (int r = 0; r < checks->GetRowCount(); ++r)
      if (checks->GetCellText(r, 1) == "Mutual Funds") funds = r;
    ASSERT_GE(funds, 0);
    clickBox(funds);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return rowOf("Mutual Funds") < 0; }));
    EXPECT_TRUE(qmtest::WaitUntil([] { return !Shown().empty(); }));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("Mutual Funds: 77.00"), std::string::npos) << Shown()[0];
    EXPECT_EQ(total->text(), "$2,663.10");
    // The check heading whole beside its box: wider than its text alone.
    const QFontMetrics heading(checks->horizontalHeader()->font());
    EXPECT_GT(checks->columnWidth(0), heading.horizontalAdvance("Included in Gross Proceeds") + 16);
    if (const char* out = std::getenv("QM_1099_PICTURE")) {
      QApplication::processEvents();
      form->grab().save(QString::fromUtf8(out) + ".png");
      form->resize(800, 420);
      QApplication::processEvents();
      form->grab().save(QString::fromUtf8(out) + ".800x420.png");
    }
    Alt(form, Qt::Key_U);
    Key(form, Qt::Key_Escape);
  });
  Totals dialog;
  dialog.m_AcctIdText = "1";
  EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
  const auto stored = [](int group) {
    return qmtest::ScalarOf("select sales_total from acct_1099_table where acct_id = 1 and sec_type_grp = " +
                            std::to_string(group));
  };
  EXPECT_EQ(stored(1), "99.000000");
  EXPECT_EQ(stored(4), "2564.100000");
  EXPECT_EQ(stored(3), "0.000000");
}

// The names of both lists stay in view whatever is ticked: the columns fit
// the lists' width, so no sideways scroll bar comes and pushes them off, not
// even with an amount's editor open. An amount taken from its editor by a
// click on a box shows at once as the amount it counts for ("95.00", as
// Update would show it), and so does one ended by Return.
TEST_F(ReconcileFormsTest, ATickKeepsTheNamesInViewAndATakenAmountShowsAtOnce) {
  using Totals = CTotalInput1099Dlg;
  // What keeps the name column of the list from being seen whole; empty
  // when nothing does.
  const auto namesHidden = [](QTableView* list, int names) -> std::string {
    std::string problems;
    if (list->horizontalScrollBar()->isVisible()) problems += "a sideways scroll bar; ";
    if (list->horizontalScrollBar()->value() != 0) problems += "scrolled sideways; ";
    const int left = list->columnViewportPosition(names);
    if (left < 0 || left + list->columnWidth(names) > list->viewport()->width())
      problems += "the names at " + std::to_string(left) + " wide " + std::to_string(list->columnWidth(names)) +
                  " in " + std::to_string(list->viewport()->width()) + "; ";
    for (int c = 0; c < list->model()->columnCount(); ++c)
      if (list->columnWidth(c) < columnfit::WholeWidth(*list, c)) problems += "column " + std::to_string(c) + " cut; ";
    return problems;
  };
  FormScript script;
  script.Then([&](QDialog* form) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
    auto* checks = Control<GCheckListCtrl>(form, Totals::kCheckList);
    auto* amounts = Control<GEditListCtrl>(form, Totals::kAmountList);
    auto* total = Control<QLabel>(form, Totals::kTotalStatic);
    ASSERT_TRUE(checks && amounts && total);
    const auto rowOf = [amounts](const std::string& type) {
      for (int r = 0; r < amounts->rowCount(); ++r)
        if (amounts->CellText(r, 0) == type) return r;
      return -1;
    };
    const auto check = [&](const char* when) {
      SCOPED_TRACE(when);
      QApplication::processEvents();
      EXPECT_EQ(namesHidden(checks, 1), "") << "the check list";
      EXPECT_EQ(namesHidden(amounts, 0), "") << "the amounts list";
    };
    check("at first");
    // "95" for Options in its editor, and the Stocks box clicked.
    amounts->setFocus();
    amounts->setCurrentCell(rowOf("Options (all)"), 1);
    Key(form, Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(amounts->ActiveEditor());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "95");
    check("with the editor open");
    QTest::mouseClick(checks->viewport(), Qt::LeftButton, Qt::NoModifier,
                      checks->visualRect(checks->model()->index(0, 0)).center());
    EXPECT_TRUE(qmtest::WaitUntil([&] { return rowOf("Gross Proceeds (several types)") >= 0; }));
    EXPECT_TRUE(qmtest::WaitUntil([&] { return amounts->ActiveEditor() == nullptr; }));
    ASSERT_GE(rowOf("Options (all)"), 0);
    EXPECT_EQ(amounts->CellText(rowOf("Options (all)"), 1), "95.00");
    EXPECT_EQ(total->text(), "$95.00");
    check("after the tick");
    if (const char* out = std::getenv("QM_1099_TICK_PICTURE")) form->grab().save(QString::fromUtf8(out));
    // The several-types amount typed and ended by Return, with the editor
    // open over the widest name.
    amounts->setFocus();
    amounts->setCurrentCell(rowOf("Gross Proceeds (several types)"), 1);
    Key(form, Qt::Key_F2);
    editor = qobject_cast<QLineEdit*>(amounts->ActiveEditor());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "1234.5");
    check("with the several-types editor open");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(qmtest::WaitUntil([&] { return amounts->ActiveEditor() == nullptr; }));
    EXPECT_EQ(amounts->CellText(rowOf("Gross Proceeds (several types)"), 1), "1,234.50");
    EXPECT_EQ(total->text(), "$1,329.50");
    // Every box ticked by the header's box, then cleared again.
    for (int pass = 0; pass < 2; ++pass) {
      QTest::mouseClick(checks->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(checks->horizontalHeader()->sectionViewportPosition(0) + 10,
                               checks->horizontalHeader()->height() / 2));
      EXPECT_TRUE(qmtest::WaitUntil([&] { return (rowOf("Options (all)") < 0) == (pass == 0); })) << pass;
      check(pass == 0 ? "all ticked" : "all cleared");
    }
    Key(form, Qt::Key_Escape);
  });
  Totals dialog;
  dialog.m_AcctIdText = "1";
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
}

}  // namespace
