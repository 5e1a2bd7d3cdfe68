// "Find/Edit Duplicate Transactions" on the real database with the engine
// running, a buy typed twice and its sale: the find's marks and the
// regrouping that follows them with duplicates hidden, Ignore, Clear and
// Delete through Update, the choice that leaves ignored duplicates out, a
// cancelled account choice; the form over the model, opened by the
// preferences page's seam.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/TransEditRestriction.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/edit/CDuplicateTransDlg.h"
#include "screens/preferences/HPropDuplicatePage.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/dialogs/ColumnWidthCheck.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/edit/CDuplicateTransForm.h"
#include "ui/shell/frame/RecordsDialogs.h"

using Dlg = CDuplicateTransDlg;
using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

class DuplicatesDialogTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    clock = std::make_unique<qmtest::PinnedClock>(2010, 6, 15, 12, 0, 0);
    shownBefore = g_bShowDuplicates;
    // Duplicates hidden, stored so.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    HSession::Instance()->GetPreferences()->SetString(ClientPrefShowDupTrans, "false");
    ASSERT_TRUE(HSession::Instance()->GetPreferences()->Save());
    g_bShowDuplicates = false;
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('ABC', 'ABC', 0)"));
    first = Trade(TransActionBuy, 100, 10, "2009-03-02 10:00:00");
    second = Trade(TransActionBuy, 100, 10, "2009-03-02 10:00:00");
    sale = Trade(TransActionSale, 100, 12, "2009-06-01 10:00:00");
    ASSERT_TRUE(StartEngine());
  }
  void TearDown() override {
    g_bShowDuplicates = shownBefore;
    clock.reset();
    qmtest::ScreenEngineTest::TearDown();
    qmtest::Messages().Clear();
  }
  static std::string Trade(int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord("ABC", action, qty, price, when, 1);
    return qmtest::StoreTrade(rec);
  }
  static std::string Mark(const std::string& id) {
    return ScalarOf("select concat(trans_dup, ' ', ifnull(trans_ref_id, '-')) from trans_table where trans_id = " +
                    id);
  }
  // The pairs the sale closes, and the lots left open.
  static void Pairs(int& closing, int& open) {
    closing = open = 0;
    HGroupManager* manager = GetGroupManager();
    ASSERT_TRUE(manager && manager->GetGroups());
    for (const auto& entry : *manager->GetGroups()) {
      const HTaxGroupPair* pair = entry.second;
      if (!pair || pair->m_Equity != "ABC") continue;
      if (pair->m_Close && pair->m_Close->m_Id != "") ++closing;
      if (!pair->m_Close) ++open;
    }
  }
  // The account choice: Continue with all accounts, the second radio as
  // given.
  static wizardtest::ScriptedPages::Step Choose(bool exceptIgnored) {
    return [exceptIgnored](WizardPageModel& page) {
      auto& selection = wizardtest::As<HAccountSelection>(page);
      selection.SetSecondRadio(exceptIgnored);
      selection.OnContinue();
      return kAnswerOk;
    };
  }
  static std::vector<std::string> Kinds(const Dlg& dialog) {
    std::vector<std::string> out;
    for (const auto& row : dialog.Rows()) out.push_back(row.cells[Dlg::kColId] + " " + row.cells[Dlg::kColDescription]);
    return out;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }

  std::unique_ptr<qmtest::PinnedClock> clock;
  bool shownBefore = true;
  std::string first, second, sale;
};

// Find marks the second buy and the regrouping after Close leaves it out;
// Ignore and Update keep it (both rows leave the list, the lot is open
// again); a later Find with "except those previously ignored" does not list
// it, one without lists it ignored; Clear unmarks and keeps its row.
TEST_F(DuplicatesDialogTest, FindIgnoreAndClearChangeTheMarksAndTheGroups) {
  int closing = 0, open = 0;
  Pairs(closing, open);
  EXPECT_EQ(open, 1) << "before the find both buys count";

  wizardtest::ScopedPages pages;
  pages.pages.Then(Choose(false));
  pages.pages.Then([&](WizardPageModel& page) {
    auto& dialog = wizardtest::As<Dlg>(page);
    dialog.OnShowWindow();
    EXPECT_TRUE(dialog.DuplicatesFound());
    EXPECT_TRUE(dialog.DataChanged());
    EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate"}));
    EXPECT_EQ(Mark(second), "1 " + first);
    EXPECT_EQ(Mark(first), "0 -");
    EXPECT_EQ(dialog.GetCheck(0, Dlg::kColIgnore), Dlg::kNoBox);
    EXPECT_EQ(dialog.GetCheck(1, Dlg::kColIgnore), Dlg::kUnticked);
    dialog.OnClose();
    return kAnswerOk;
  });
  {
    Dlg dialog;
    EXPECT_EQ(dialog.DoModal(), kAnswerOk);
  }
  Pairs(closing, open);
  EXPECT_EQ(closing, 1) << "the sale pairs with one buy";
  EXPECT_EQ(open, 0) << "the hidden duplicate is no second lot";

  // Ignore + Update.
  pages.pages.Then(Choose(false));
  pages.pages.Then([&](WizardPageModel& page) {
    auto& dialog = wizardtest::As<Dlg>(page);
    dialog.OnShowWindow();
    EXPECT_FALSE(dialog.SetCheck(0, Dlg::kColIgnore, true)) << "a reference has no box";
    EXPECT_TRUE(dialog.SetCheck(1, Dlg::kColIgnore, true));
    qmtest::Messages().Clear();
    dialog.OnUpdate();
    // One message says what the update did.
    EXPECT_EQ(Texts(), std::vector<std::string>{"Update: 1 transaction changed (1 ignored)."});
    qmtest::Messages().Clear();
    EXPECT_TRUE(dialog.Rows().empty()) << "the duplicate and its lone reference leave";
    EXPECT_EQ(Mark(second), "2 " + first);
    dialog.OnClose();
    return kAnswerOk;
  });
  {
    Dlg dialog;
    EXPECT_EQ(dialog.DoModal(), kAnswerOk);
  }
  Pairs(closing, open);
  EXPECT_EQ(open, 1) << "the ignored buy is an open lot again";

  // Except those previously ignored: nothing; otherwise listed with Ignore
  // ticked, and Clear unmarks it.
  for (bool except : {true, false}) {
    pages.pages.Then(Choose(except));
    pages.pages.Then([&, except](WizardPageModel& page) {
      auto& dialog = wizardtest::As<Dlg>(page);
      dialog.OnShowWindow();
      if (except) {
        EXPECT_TRUE(dialog.Rows().empty());
        EXPECT_FALSE(dialog.DuplicatesFound());
        // An empty search says so, once.
        EXPECT_EQ(Texts(), std::vector<std::string>{Dlg::kNoneFoundMessage});
        qmtest::Messages().Clear();
      } else {
        EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate"}));
        EXPECT_EQ(dialog.GetCheck(1, Dlg::kColIgnore), Dlg::kTicked);
        EXPECT_EQ(Mark(second), "2 " + first) << "listing keeps the ignore";
        EXPECT_TRUE(dialog.SetCheck(1, Dlg::kColClear, true));
        dialog.OnUpdate();
        EXPECT_EQ(Texts(),
                  std::vector<std::string>{"Update: 1 transaction changed (1 no longer marked as duplicates)."});
        qmtest::Messages().Clear();
        EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate"}));
        EXPECT_EQ(dialog.GetCheck(1, Dlg::kColClear), Dlg::kUnticked);
        EXPECT_EQ(Mark(second), "0 -");
      }
      dialog.OnClose();
      return kAnswerOk;
    });
    Dlg dialog;
    EXPECT_EQ(dialog.DoModal(), kAnswerOk);
  }
  Pairs(closing, open);
  EXPECT_EQ(open, 1) << "a cleared buy counts";
  EXPECT_TRUE(Texts().empty());
}

// Unticking Ignore marks an ignored duplicate hidden again, and the
// regrouping follows it too.
TEST_F(DuplicatesDialogTest, UntickedIgnoreHidesAgainAndRegroups) {
  ASSERT_TRUE(Exec("update trans_table set trans_dup = 2, trans_ref_id = " + first + " where trans_id = " + second));
  NotifyStoredChange({"ABC"});
  int closing = 0, open = 0;
  Pairs(closing, open);
  ASSERT_EQ(open, 1);
  Dlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  dialog.OnShowWindow();
  ASSERT_EQ(dialog.Rows().size(), 2u);
  ASSERT_TRUE(dialog.SetCheck(1, Dlg::kColIgnore, false));
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(Mark(second), "1 " + first);
  EXPECT_EQ(dialog.Rows().size(), 2u);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Update: 1 transaction changed (1 marked as duplicates)."});
  // Again without a change: said so, nothing else.
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  EXPECT_EQ(Texts(), std::vector<std::string>{"Update: nothing was changed."});
  EXPECT_EQ(Mark(second), "1 " + first);
  EXPECT_EQ(dialog.Rows().size(), 2u);
  EXPECT_FALSE(g_bShowDuplicates);
  dialog.OnClose();
  Pairs(closing, open);
  EXPECT_EQ(open, 0);
}

// Delete: a duplicate in a manual group is refused once with 61284 while
// the other choices are done; a free one goes.
TEST_F(DuplicatesDialogTest, DeleteIsRefusedForAGroupedDuplicateAndTheRestIsDone) {
  const std::string third = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  const std::string fourth = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  const std::string fifth = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  NotifyStoredChange({"ABC"});
  Dlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  dialog.OnShowWindow();
  ASSERT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate", third + " Reference",
                                                     fourth + " Duplicate", fifth + " Duplicate"}));
  // Grouped by hand with the sale after the find.
  ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, "
                   "trans_id_close, grp_open_qty, grp_locked) values (100000000, 0, 0, 0, 0, " +
                   second + ", " + sale + ", 100000000, 0)"));
  StopEngine();
  ASSERT_TRUE(StartEngine());
  ASSERT_NE(GetTransEditRestriction(second), 0);
  ASSERT_TRUE(dialog.SetCheck(1, Dlg::kColDelete, true));
  ASSERT_TRUE(dialog.SetCheck(3, Dlg::kColDelete, true));
  ASSERT_TRUE(dialog.SetCheck(4, Dlg::kColIgnore, true));
  dialog.OnUpdate();
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Update: 2 transactions changed (1 deleted, 1 ignored).\n\n") +
                                              Dlg::kDeleteRefusedMessage});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconWarning);
  EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate"}));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + fourth), "0");
  EXPECT_EQ(Mark(fifth), "2 " + third);
  EXPECT_EQ(Mark(second), "1 " + first);
}

// Choices the database refuses for the row itself (a trigger): each such row
// stays listed with its ticks and the server's reason, said once; the other
// choices are applied and kept.
TEST_F(DuplicatesDialogTest, RefusedChoicesStayListedWithTheirReason) {
  const std::string third = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  const std::string fourth = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  const std::string fifth = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  const std::string sixth = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  NotifyStoredChange({"ABC"});
  Dlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  dialog.OnShowWindow();
  ASSERT_EQ(Kinds(dialog),
            (std::vector<std::string>{first + " Reference", second + " Duplicate", third + " Reference",
                                      fourth + " Duplicate", fifth + " Duplicate", sixth + " Duplicate"}));
  ASSERT_TRUE(Exec("create trigger qm_test_keep_marks before update on trans_table for each row "
                   "if old.trans_id in (" + second + ", " + fifth +
                   ") then signal sqlstate '45000' set message_text = 'refused by test'; end if"));
  ASSERT_TRUE(Exec("create trigger qm_test_keep_rows before delete on trans_table for each row "
                   "if old.trans_id = " + fourth + " then signal sqlstate '45000' set message_text = 'kept by test'; "
                   "end if"));
  ASSERT_TRUE(dialog.SetCheck(1, Dlg::kColIgnore, true));  // second: Ignore, refused
  ASSERT_TRUE(dialog.SetCheck(3, Dlg::kColDelete, true));  // fourth: Delete, refused
  ASSERT_TRUE(dialog.SetCheck(4, Dlg::kColClear, true));   // fifth: Clear, refused
  ASSERT_TRUE(dialog.SetCheck(5, Dlg::kColIgnore, true));  // sixth: Ignore, done
  const bool updated = dialog.OnUpdate();
  ASSERT_TRUE(Exec("drop trigger qm_test_keep_marks"));
  ASSERT_TRUE(Exec("drop trigger qm_test_keep_rows"));
  EXPECT_FALSE(updated);
  EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate", third + " Reference",
                                                     fourth + " Duplicate", fifth + " Duplicate"}));
  EXPECT_EQ(dialog.GetCheck(1, Dlg::kColIgnore), Dlg::kTicked);
  EXPECT_EQ(dialog.GetCheck(3, Dlg::kColDelete), Dlg::kTicked);
  EXPECT_EQ(dialog.GetCheck(4, Dlg::kColClear), Dlg::kTicked);
  EXPECT_EQ(dialog.Rows()[1].failure, "refused by test");
  EXPECT_EQ(dialog.Rows()[3].failure, "kept by test");
  EXPECT_EQ(dialog.Rows()[4].failure, "refused by test");
  EXPECT_EQ(Mark(second), "1 " + first);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + fourth), "1");
  EXPECT_EQ(Mark(fifth), "1 " + third);
  EXPECT_EQ(Mark(sixth), "2 " + third);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Update: 1 transaction changed (1 ignored).\n\n" +
                                              std::string(Dlg::kRowsNotUpdatedMessage) + "\n" + second +
                                              " ABC: refused by test\n" + fourth + " ABC: kept by test\n" + fifth +
                                              " ABC: refused by test"});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconWarning);

  // Without the triggers the same choices go through.
  qmtest::Messages().Clear();
  EXPECT_TRUE(dialog.OnUpdate());
  EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{third + " Reference", fifth + " Duplicate"}));
  EXPECT_EQ(dialog.Rows()[1].failure, "");
  EXPECT_EQ(Mark(second), "2 " + first);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + fourth), "0");
  EXPECT_EQ(Mark(fifth), "0 -");
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "Update: 3 transactions changed (1 deleted, 1 ignored, 1 no longer marked as duplicates)."});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconInformation);
}

// A failure of the server that is no fault of a row (a full disk or table,
// a storage-engine error, an interrupted statement) keeps nothing of the
// update: the list and the marks stay as they were and the server's words
// are told.
TEST_F(DuplicatesDialogTest, AServerFailureKeepsNothingOfTheUpdate) {
  const std::string third = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  const std::string fourth = Trade(TransActionBuy, 50, 11, "2009-04-02 10:00:00");
  NotifyStoredChange({"ABC"});
  struct Case {
    int code;
    const char* text;
  };
  for (const Case& c : {Case{1021, "disk full"}, Case{1114, "table full"}, Case{1030, "engine error"},
                        Case{1317, "interrupted"}}) {
    SCOPED_TRACE(c.code);
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.SetChosenAccounts({"1"}, false);
    dialog.OnShowWindow();
    ASSERT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate",
                                                       third + " Reference", fourth + " Duplicate"}));
    ASSERT_TRUE(Exec("create trigger qm_test_fail before update on trans_table for each row "
                     "if old.trans_id = " + fourth + " then signal sqlstate 'HY000' set mysql_errno = " +
                     std::to_string(c.code) + ", message_text = '" + c.text + "'; end if"));
    ASSERT_TRUE(dialog.SetCheck(1, Dlg::kColIgnore, true));
    ASSERT_TRUE(dialog.SetCheck(3, Dlg::kColIgnore, true));
    const bool updated = dialog.OnUpdate();
    ASSERT_TRUE(Exec("drop trigger qm_test_fail"));
    EXPECT_FALSE(updated);
    EXPECT_EQ(Kinds(dialog), (std::vector<std::string>{first + " Reference", second + " Duplicate",
                                                       third + " Reference", fourth + " Duplicate"}));
    EXPECT_EQ(dialog.GetCheck(1, Dlg::kColIgnore), Dlg::kTicked);
    EXPECT_EQ(Mark(second), "1 " + first);
    EXPECT_EQ(Mark(fourth), "1 " + third);
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(Dlg::kUpdateFailedMessage) + "\n" + c.text});
  }
}

// No duplicates: an empty list and nothing found; a cancelled account choice
// ends with Cancel before anything is searched.
TEST_F(DuplicatesDialogTest, NothingFoundAndCancelledChoice) {
  ASSERT_TRUE(Exec("delete from trans_table where trans_id = " + second));
  wizardtest::ScopedPages pages;
  pages.pages.Then([](WizardPageModel&) { return kAnswerCancel; });
  {
    Dlg dialog;
    EXPECT_EQ(dialog.DoModal(), kAnswerCancel);
    EXPECT_EQ(pages.pages.Captions(), std::vector<std::string>{"Find Duplicate Transactions"});
  }
  Dlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  qmtest::Messages().Clear();
  dialog.OnShowWindow();
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_FALSE(dialog.DuplicatesFound());
  EXPECT_EQ(Texts(), std::vector<std::string>{Dlg::kNoneFoundMessage});
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & 0xF0u, platform::kMbIconInformation);
}

// The form through the preferences page's seam: the list filled after the
// window shows, Ignore ticked in the list and Update, Close; Tab goes
// from the list to Find, Update and Close.
TEST_F(DuplicatesDialogTest, TheFormOpensFromTheDuplicatesPageSeam) {
  recordsdialogs::InstallRecordsDialogs();
  qmui::RegisterAccountForms();
  qmui::QtPageHost host(nullptr);
  SetWizardPageHost(&host);
  std::vector<QWidget*> order;
  std::vector<QWidget*> expected;
  int listed = -1, after = -1;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (w->windowTitle() == "Find Duplicate Transactions" ||
                             w->windowTitle() == "Find/Edit Duplicate Transactions"))
        modal = w;
    if (!modal) return;
    if (modal->windowTitle() == "Find Duplicate Transactions") {
      if (auto* go = modal->findChild<QPushButton*>()) {
        for (QPushButton* b : modal->findChildren<QPushButton*>())
          if (b->text() == "C&ontinue") go = b;
        go->click();
      }
      return;
    }
    auto* form = dynamic_cast<CDuplicateTransForm*>(modal);
    if (!form || form->List()->GetRowCount() == 0) return;
    poll.stop();
    listed = form->List()->GetRowCount();
    // Filled: the dates, amounts and the check columns' headings whole.
    importui::ExpectColumnsWhole(*form->List(), {Dlg::kColDate, Dlg::kColAction, Dlg::kColQuantity, Dlg::kColSymbol, Dlg::kColAmount});
    importui::ExpectHeadingsWhole(*form->List(), {Dlg::kColIgnore, Dlg::kColDelete, Dlg::kColClear});
    expected = {form->List(), form->FindButton(), form->UpdateButton(), form->CloseButton()};
    order.push_back(form->List());
    for (QWidget* w = form->List()->nextInFocusChain(); w && w != form->List() && order.size() < 4;
         w = w->nextInFocusChain())
      if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && form->isAncestorOf(w))
        order.push_back(w);
    int item = -1;
    for (int i = 0; i < form->List()->GetRowCount(); ++i)
      if (form->List()->GetCheck(i, Dlg::kColIgnore) == 1) item = i;
    if (item >= 0) {
      const QRect cell = form->List()->visualRect(form->List()->model()->index(item, Dlg::kColIgnore));
      QTest::mouseClick(form->List()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    form->UpdateButton()->click();
    after = form->List()->GetRowCount();
    form->CloseButton()->click();
  });
  poll.start();
  bool found = false;
  ASSERT_TRUE(DuplicateFinder());
  EXPECT_EQ(DuplicateFinder()(found), kAnswerOk);
  poll.stop();
  SetWizardPageHost(nullptr);
  recordsdialogs::RemoveRecordsDialogs();
  EXPECT_TRUE(found);
  EXPECT_EQ(listed, 2);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(after, 0) << "Ignore ticked in the list and Update";
  EXPECT_EQ(Mark(second), "2 " + first);
}

}  // namespace
