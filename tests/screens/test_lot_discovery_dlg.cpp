// "Original Lot(s) From Fills Discovery" over the real store: the lots Find
// shows for a time span, the buttons, hints and page text after each step,
// ticks kept across navigation, the preview, merging the current lot or all
// lots, a locked fill refused, and the dialog's end code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/maintenance/CLotDiscoveryDlg.h"
#include "tests/screens/MaintenanceDialogFixture.h"
#include "tests/support/RecordingProgress.h"

namespace {

using Dlg = CLotDiscoveryDlg;
using Strings = std::vector<std::string>;
using qmtest::Messages;

// The tests drive one dialog through Find, ticks, navigation and update, and read the result from
// the dialog and from the store. Fills have to be added before Find, since the lots come from that
// search.
class LotDiscoveryDialogTest : public qmtest::MaintenanceDialogTest {
 protected:
  void SetUp() override {
    MaintenanceDialogTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterEnumerations();
    UseClient();
  }

  // A buy of 10.00 with a commission of 1.00.
  static void Fill(int id, const std::string& symbol, const std::string& time, double qty, double price = 10) {
    // The total includes the commission: 30 at 10.00 gives 301. Merged totals can therefore be
    // checked as a plain sum of the totals of the fills.
    Add({.id = id, .symbol = symbol, .when = "2010-01-04 " + time, .qty = qty, .price = price,
         .total = qty * price + 1, .commission = 1});
  }

  // Find for the tools account with the time span; false when the account
  // page was not shown.
  void Find(Dlg& dlg, int hours, int minutes, int seconds) {
    // OnFind opens the account page, so the step that answers it has to be queued first. The time
    // span is captured by value, and the page's end code is handed back as the step's result.
    m_pages.pages.Then([=](WizardPageModel& page) {
      auto& selection = wizardtest::As<HAccountSelection>(page);
      EXPECT_EQ(selection.Mode(), 4);
      for (size_t i = 0; i < selection.Items().size(); ++i)
        if (selection.Items()[i] == "Tools") selection.Select(static_cast<int>(i));
      selection.SetTimeSpan(hours, minutes, seconds);
      selection.OnContinue();
      return selection.EndResult();
    });
    dlg.OnFind();
  }

  static std::vector<Strings> LotIds(Dlg& dlg) {
    std::vector<Strings> ids;
    for (const HTable& lot : dlg.Lots().GetGroups()) {
      ids.emplace_back();
      for (const HRow& row : lot) ids.back().push_back(row[HLotDiscovery::FillId]);
    }
    return ids;
  }
  // FillRows holds the fills of the current lot only, so this ticks one lot; the others need a
  // move to them or Select All.
  static void TickAll(Dlg& dlg, bool on = true) {
    for (size_t r = 0; r < dlg.FillRows().size(); ++r) dlg.OnTick(static_cast<int>(r), on);
  }
  // A cell is empty until its fill has been touched, then "1" when ticked and "0" when unticked
  // again, so the tests can tell a fresh lot from a cleared one.
  static Strings Ticks(const Dlg& dlg) {
    Strings ticks;
    for (const HRow& row : dlg.FillRows()) ticks.push_back(row[HLotDiscovery::FillSelected]);
    return ticks;
  }

  qmtest::RecordingProgress m_progress;
};

TEST_F(LotDiscoveryDialogTest, FindGroupsTheFillsOfTheSpanWithTheSamePrice) {
  Fill(3001, "T1", "10:00:00", 30);
  Fill(3002, "T1", "10:04:00", 30);
  Fill(3003, "T1", "10:10:00", 40);
  Fill(3004, "T1", "10:10:01", 10);  // a second past the first's window
  Fill(3011, "T2", "10:00:00", 10);
  Fill(3012, "T2", "10:01:00", 10, 11);  // another price
  Fill(3021, "T3", "10:00:00", 10);      // alone
  Fill(3031, "T4", "10:00:00", 10);
  Fill(3032, "T4", "10:00:00", 20);  // the same second
  struct Case {
    int h, m, s;
    std::vector<Strings> lots;
  };
  // The span counts from the first fill of a lot, not from the one before: at ten minutes 3003 at
  // 10:10:00 is in, while 3004, only a second later, is out and too alone to be a lot. A span of
  // zero joins fills of the same second only. T2 never appears, as its prices differ, nor does T3
  // with its single fill.
  const Case cases[] = {
      {0, 10, 0, {{"3001", "3002", "3003"}, {"3031", "3032"}}},
      {0, 0, 0, {{"3031", "3032"}}},
      {1, 0, 0, {{"3001", "3002", "3003", "3004"}, {"3031", "3032"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    Dlg dlg;
    dlg.OnInitDialog();
    Find(dlg, c.h, c.m, c.s);
    EXPECT_EQ(LotIds(dlg), c.lots);
    EXPECT_EQ(dlg.CurrentLot(), 0);
    EXPECT_EQ(Ticks(dlg), Strings(c.lots[0].size(), ""));
  }
  EXPECT_TRUE(Messages().Messages().empty());
}

TEST_F(LotDiscoveryDialogTest, OneLotIsViewedAndMergedWholeIntoItsFirstFill) {
  Fill(3001, "T1", "10:00:00", 30);
  Fill(3002, "T1", "10:04:00", 30);
  Fill(3003, "T1", "10:10:00", 40);
  Dlg dlg;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Hint(Dlg::kHintCurrent), "");
  Find(dlg, 0, 10, 0);
  ASSERT_EQ(LotIds(dlg), (std::vector<Strings>{{"3001", "3002", "3003"}}));
  // One lot: no page, nothing to select across lots.
  EXPECT_FALSE(dlg.IsPageShown());
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kSelectAll));
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kNext));
  EXPECT_TRUE(dlg.IsHeaderEmpty());
  EXPECT_EQ(dlg.Hint(Dlg::kHintCurrent),
            "Select one or more Fills from the list above or choose \"Select All Lots\" to choose all Fills for all "
            "Lots");

  // One tick is not a lot.
  dlg.OnTick(0, true);
  // A merge needs at least two ticked fills, so a single tick enables neither the preview nor the
  // update.
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kViewResult));
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kUpdateCurrent));
  EXPECT_FALSE(dlg.IsHeaderEmpty());
  TickAll(dlg);
  EXPECT_TRUE(dlg.IsEnabled(Dlg::kViewResult));
  EXPECT_TRUE(dlg.IsEnabled(Dlg::kUpdateCurrent));
  // Every fill is ticked, but there is only one lot, and Update All needs two that are ready.
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kUpdateAll));
  EXPECT_EQ(dlg.Hint(Dlg::kHintCurrent), "Choose \"Update Current\" to create one Lot from the selected Fills");
  dlg.OnViewResult();
  ASSERT_EQ(dlg.PreviewRows().size(), 1u);
  // The preview keeps the id of the first fill and adds up the rest: 30 + 30 + 40 = 100 shares,
  // three commissions of 1.00, and 301 + 301 + 401 = 1,003.00.
  EXPECT_EQ(dlg.PreviewRows()[0],
            (HRow{"3001", "T1", "01/04/2010", "Buy", "100", "10.00", "3.00", "0.00", "1,003.00"}));

  dlg.OnUpdateCurrent();
  // The first fill takes on the whole quantity, commission and total, and the other two rows are
  // deleted. The stored figures have to match the preview.
  EXPECT_EQ(Stored(3001, "trans_qty"), "100.000000");
  EXPECT_EQ(Stored(3001, "trans_commission"), "3");
  EXPECT_EQ(Stored(3001, "trans_total"), "1003");
  EXPECT_FALSE(Exists(3002));
  EXPECT_FALSE(Exists(3003));
  EXPECT_EQ(dlg.LotCount(), 0);
  EXPECT_EQ(dlg.PageText(), "0");
  EXPECT_TRUE(dlg.FillRows().empty());
  EXPECT_TRUE(dlg.PreviewRows().empty());
  dlg.OnClose();
  EXPECT_EQ(dlg.EndResult(), platform::kIdOk);
}

TEST_F(LotDiscoveryDialogTest, ALockedFillKeepsTheLotAsItWas) {
  Fill(3001, "T1", "10:00:00", 30);
  Fill(3002, "T1", "10:04:00", 30);
  // Only 3002 is in a locked group. 3001 could be changed on its own, which makes it the one to
  // watch for a merge done in part.
  AddGroup(3002, 0, 1, true);
  Dlg dlg;
  dlg.OnInitDialog();
  Find(dlg, 0, 10, 0);
  TickAll(dlg);
  dlg.OnUpdateCurrent();
  // A merge that went halfway would show 60 here. One locked fill stops the whole lot, which stays
  // in the list, and since nothing was merged the dialog ends with Cancel.
  EXPECT_EQ(Stored(3001, "trans_qty"), "30.000000");
  EXPECT_TRUE(Exists(3002));
  ASSERT_EQ(Messages().Messages().size(), 1u);
  EXPECT_EQ(Messages().Messages()[0].text,
            "Some of the transactions were not modified as they were either Locked or Manually Grouped. Please review "
            "the results and take appropriate actions.\n\nTrans. ID 3002: You can not modify or delete a transaction "
            "that is involved in a locked group.\nUse the Groups Screen, View = Change Groups, select the locked "
            "transaction(s)\nfrom the Groups section (it has a lock symbol on its icon) then select Unlock.");
  EXPECT_EQ(LotIds(dlg), (std::vector<Strings>{{"3001", "3002"}}));
  dlg.OnClose();
  EXPECT_EQ(dlg.EndResult(), platform::kIdCancel);
}

TEST_F(LotDiscoveryDialogTest, TicksSurviveNavigationAndUpdateAllNeedsTwoReadyLots) {
  Fill(3001, "T1", "10:00:00", 10);
  Fill(3002, "T1", "10:01:00", 10);
  Fill(3003, "T1", "10:02:00", 10);
  Fill(3011, "T2", "10:00:00", 10);
  Fill(3012, "T2", "10:01:00", 10);
  Dlg dlg;
  dlg.OnInitDialog();
  Find(dlg, 0, 10, 0);
  ASSERT_EQ(dlg.LotCount(), 2);
  EXPECT_TRUE(dlg.IsPageShown());
  EXPECT_EQ(dlg.PageText(), "1 of 2");
  EXPECT_TRUE(dlg.IsEnabled(Dlg::kSelectAll));
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kPrevious));
  EXPECT_TRUE(dlg.IsEnabled(Dlg::kLast));

  TickAll(dlg);
  // Two of the three fills stay ticked, so this lot is ready. Update All remains off, because the
  // second lot has no ticks yet.
  dlg.OnTick(2, false);
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kUpdateAll));
  EXPECT_EQ(dlg.Hint(Dlg::kHintAll), "");
  dlg.OnNext();
  EXPECT_EQ(dlg.PageText(), "2 of 2");
  EXPECT_TRUE(dlg.PreviewRows().empty());
  TickAll(dlg);
  EXPECT_TRUE(dlg.IsEnabled(Dlg::kUpdateAll));
  EXPECT_EQ(dlg.Hint(Dlg::kHintAll), "Or choose \"Update All\" to create one Lot for each set of selected Fills");
  dlg.OnFirst();
  // The third fill reads "0", not empty: the ticks are kept with the lot, including the one taken
  // back, and return with it.
  EXPECT_EQ(Ticks(dlg), (Strings{"1", "1", "0"}));
  EXPECT_EQ(dlg.PreviewRows().size(), 1u);  // shown with the lot
  dlg.OnLast();
  EXPECT_EQ(Ticks(dlg), (Strings{"1", "1"}));

  // The button turns round with each press: the first ticks all fills of both lots, the second
  // clears them, which also switches Update All off, and the third ticks them again before the
  // update.
  dlg.OnSelectAll();
  EXPECT_EQ(dlg.SelectAllText(), "Deselect All Lots");
  EXPECT_EQ(Ticks(dlg), (Strings{"1", "1"}));
  dlg.OnSelectAll();
  EXPECT_EQ(dlg.SelectAllText(), "Select All Lots");
  EXPECT_EQ(Ticks(dlg), (Strings{"0", "0"}));
  EXPECT_FALSE(dlg.IsEnabled(Dlg::kUpdateAll));
  dlg.OnSelectAll();

  dlg.OnUpdateAll();
  EXPECT_EQ(m_progress.Window().Captions(), (Strings{"QM is Finding Similar Transaction", "QM is working..."}));
  // The quantity is 30, not 20, because Select All also ticked 3003, which had been unticked by
  // hand. The second lot gives 10 + 10 = 20.
  EXPECT_EQ(Stored(3001, "trans_qty"), "30.000000");
  EXPECT_EQ(Stored(3011, "trans_qty"), "20.000000");
  EXPECT_EQ(dlg.LotCount(), 0);
  // With no lots left there is no current one, and the index goes to -1, not 0.
  EXPECT_EQ(dlg.CurrentLot(), -1);
  dlg.OnClose();
  EXPECT_EQ(dlg.EndResult(), platform::kIdOk);
}

TEST_F(LotDiscoveryDialogTest, ASearchAloneEndsWithCancel) {
  Fill(3001, "T1", "10:00:00", 10);
  // The outer step drives the dialog that DoModal shows. The account page steps are queued from
  // inside it, each just before the OnFind that uses it up.
  m_pages.pages.Then([&](WizardPageModel& page) {
    auto& dlg = wizardtest::As<Dlg>(page);
    // The account page cancelled: nothing is searched.
    m_pages.pages.Then([](WizardPageModel& selection) {
      selection.OnCancel();
      return selection.EndResult();
    });
    dlg.OnFind();
    EXPECT_TRUE(Messages().Messages().empty());
    Find(dlg, 0, 10, 0);
    // A fill alone is not a lot, so this search finds none and says so. The cancelled one before
    // it gave no message, which is why exactly one is expected at the end.
    EXPECT_EQ(dlg.LotCount(), 0);
    EXPECT_FALSE(dlg.IsPageShown());
    dlg.OnClose();
    return dlg.EndResult();
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  ASSERT_EQ(Messages().Messages().size(), 1u);
  EXPECT_EQ(Messages().Messages()[0].text, "No transactions were found.");
  // No step is left over, so the account page did open for both searches.
  EXPECT_EQ(m_pages.pages.PendingSteps(), 0u);
}

}  // namespace
