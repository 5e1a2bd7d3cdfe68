// The 1099 totals dialog's model on the real database: the lists of both
// modes, ticking groups into the several-types figure, Update storing all
// totals and flags in one transaction or nothing, and the typing filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/accounts/Acct1099.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using Dlg = CTotalInput1099Dlg;
using qmtest::Exec;
using qmtest::ScalarOf;

class TotalsDialog : public eventtest::EventStoreTest {
 protected:
  // Keeps the order of the rows, so the comparisons check the sequence of the list as well as its
  // content.
  static std::vector<int> Groups(const std::vector<Dlg::AmountRow>& rows) {
    std::vector<int> out;
    for (const auto& row : rows) out.push_back(row.group);
    return out;
  }
  static std::string Stored(const std::string& column, int group) {
    return ScalarOf("select " + column + " from acct_1099_table where acct_id = 1 and sec_type_grp = " +
                    std::to_string(group));
  }
  // Ticking changes which groups are listed, so a row's index must be looked up again after each
  // tick: group 10 is absent at first and sits at index 6 once groups 0 and 1 are ticked.
  static int AmountRowOf(const Dlg& dialog, int group) {
    for (size_t i = 0; i < dialog.AmountRows().size(); ++i)
      if (dialog.AmountRows()[i].group == group) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
};

// Seeds five groups, then follows the amounts as ticked groups leave the list and the
// several-types figure, group 10, takes their place.
TEST_F(TotalsDialog, ListsFollowTheTicksAndUpdateStoresTheMode) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", 0, 100));
  ASSERT_TRUE(table.SetSalesTotal("1", 1, 20));
  ASSERT_TRUE(table.SetSalesTotal("1", 2, 3));
  ASSERT_TRUE(table.SetSalesTotal("1", 7, 55));
  ASSERT_TRUE(table.SetSalesTotal("1", 10, 400));
  Dlg dialog;
  dialog.m_AcctIdText = "1";
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Caption(), "User Provided 1099 Sale Totals");
  EXPECT_EQ(Groups(dialog.AmountRows()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8})) << "nothing included";
  EXPECT_EQ(dialog.CheckRows().size(), 8u);
  // 100 + 20 + 3: the 55 of group 7 and the 400 of group 10 aren't listed, so they don't count.
  EXPECT_EQ(dialog.TotalText(), "$123.00");

  dialog.OnCheck(0, true);  // Stocks
  dialog.OnCheck(1, true);  // Options (all)
  EXPECT_EQ(Groups(dialog.AmountRows()), (std::vector<int>{2, 3, 4, 5, 6, 8, 10}));
  // The ticked 100 and 20 drop out and group 10 comes in: 3 + 400.
  EXPECT_EQ(dialog.TotalText(), "$403.00");
  dialog.SetAmountText(AmountRowOf(dialog, 10), "450.5");
  dialog.OnUpdate();
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(dialog.Updated());
  // A ticked group's own total is stored as zero, since its amount now belongs to the figure in
  // group 10; the earlier 100 is overwritten.
  EXPECT_EQ(Stored("sales_total", 0), "0.000000");
  EXPECT_EQ(Stored("sales_total", 1), "0.000000");
  EXPECT_EQ(Stored("is_grs_prcd", 0), "1");
  EXPECT_EQ(Stored("is_grs_prcd", 1), "1");
  EXPECT_EQ(Stored("is_grs_prcd", 2), "0");
  EXPECT_EQ(Stored("sales_total", 10), "450.500000");
  // Group 7 was seeded with 55, so the zero shows that Update overwrites it although the dialog
  // doesn't list it.
  EXPECT_EQ(Stored("sales_total", 7), "0.000000") << "Cash is always 0";
  EXPECT_EQ(Stored("sales_total", 9), "0.000000") << "so is Index";
  dialog.OnClose();
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);

  // None ticked: the several-types total becomes 0.
  Dlg again;
  again.m_AcctIdText = "1";
  again.OnInitDialog();
  // A new dialog takes its ticks from the flags the first one stored.
  EXPECT_TRUE(again.CheckRows()[0].ticked);
  again.OnHeaderCheck(false);
  again.OnUpdate();
  EXPECT_EQ(Stored("sales_total", 10), "0.000000");
  EXPECT_EQ(Stored("is_grs_prcd", 0), "0");
}

TEST_F(TotalsDialog, BuysModeHasItsOwnTexts) {
  Dlg dialog;
  dialog.m_BuyMode = true;
  dialog.m_AcctIdText = "1";
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Caption(), "User Provided 1099 Buy Totals");
  EXPECT_EQ(dialog.GroupBoxText(), "Select Total Purchases Security Types:");
  EXPECT_EQ(dialog.TotalLabelText(), "User Provided 1099 Buy Total:");
  EXPECT_EQ(dialog.CheckHeading(), "Included in Total Purchases");
  dialog.OnCheck(0, true);
  // In buys mode the several-types row is group 11 rather than 10, and it comes last.
  EXPECT_EQ(dialog.AmountRows().back().group, 11);
  dialog.SetAmountText(AmountRowOf(dialog, 2), "77");
  dialog.OnUpdate();
  EXPECT_EQ(Stored("buys_total", 2), "77.000000");
  EXPECT_EQ(Stored("is_tot_prch", 0), "1");
  // The 77 went only into the buys column; the sales column of the same row stays at zero.
  EXPECT_EQ(Stored("sales_total", 2), "0.000000");
  // Closing without an Update answers Cancel even with boxes ticked.
  Dlg untouched;
  untouched.m_AcctIdText = "1";
  untouched.OnInitDialog();
  untouched.OnCheck(3, true);
  untouched.OnClose();
  EXPECT_EQ(untouched.EndResult(), platform::kIdCancel);
}

// Each case types one amount for group 0 beside a valid 5 for group 2, so a refusal can be seen to
// hold back the good amount too.
TEST_F(TotalsDialog, AmountsAreCheckedBeforeAnythingIsStored) {
  struct Case {
    std::string typed;
    std::string message;  // empty: stored
    std::string stored;   // the Stocks total afterwards
  };
  // The limit itself is accepted and one more is refused. Empty text counts as zero, and the signs
  // in "$1,234.5%" are dropped, leaving 1234.5.
  const std::vector<Case> cases = {
      {"1000000000", "", "1000000000.000000"},
      {"-5.00", Dlg::kNegativeTotal, "<none>"},
      {"1000000001", Dlg::kLimitMessage, "<none>"},
      {"1.2.3", Dlg::kNotANumber, "<none>"},
      {"-", Dlg::kNotANumber, "<none>"},
      {"", "", "0.000000"},
      {"$1,234.5%", "", "1234.500000"},
  };
  for (const Case& c : cases) {
    Exec("delete from acct_1099_table");
    qmtest::Messages().Clear();
    Dlg dialog;
    dialog.m_AcctIdText = "1";
    dialog.OnInitDialog();
    dialog.SetAmountText(AmountRowOf(dialog, 0), c.typed);
    dialog.SetAmountText(AmountRowOf(dialog, 2), "5");
    dialog.OnUpdate();
    EXPECT_EQ(Shown(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
        << c.typed;
    EXPECT_EQ(Stored("sales_total", 0), c.stored) << c.typed;
    if (!c.message.empty()) {
      EXPECT_EQ(Stored("sales_total", 2), "<none>") << "nothing stored: " << c.typed;
      // A refused amount is left as typed, so the user can correct it instead of entering it
      // again.
      EXPECT_EQ(dialog.AmountRows()[AmountRowOf(dialog, 0)].amount, c.typed) << "the typed text stays";
      EXPECT_FALSE(dialog.Updated());
    }
  }
}

TEST_F(TotalsDialog, AFailedWriteRollsBackAndSaysSo) {
  Acct1099Table table;
  ASSERT_TRUE(table.SetSalesTotal("1", 0, 10));
  // Comes after the seed total of 10, which has to be stored before inserts start to fail.
  Refuse("no_insert", "before insert", "acct_1099_table");
  Dlg dialog;
  dialog.m_AcctIdText = "1";
  dialog.OnInitDialog();
  dialog.SetAmountText(AmountRowOf(dialog, 0), "99");
  dialog.OnUpdate();
  EXPECT_EQ(Shown(), std::vector<std::string>{Dlg::kStoreFailed});
  // The earlier 10 must survive: neither the new 99 nor a missing row is acceptable after the
  // failure.
  EXPECT_EQ(Stored("sales_total", 0), "10.000000") << "rolled back";
  EXPECT_FALSE(dialog.Updated());
}

// The filter is stricter than Update: "$", "," and "%" can't be typed, yet Update copes with them
// in text set by other means.
TEST(TotalsDialogTyping, OnlyDigitsPointAndMinus) {
  for (char c : std::string("0123456789.-")) EXPECT_TRUE(Dlg::IsCharAllowed(c)) << c;
  for (char c : std::string("a,$ Z%")) EXPECT_FALSE(Dlg::IsCharAllowed(c)) << c;
  // Backspace arrives as character code 8, so refusing it would keep the user from deleting.
  EXPECT_TRUE(Dlg::IsCharAllowed(8)) << "backspace";
}

}  // namespace
