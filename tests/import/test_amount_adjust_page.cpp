// The amount check of the import wizard with its adjustment page, played
// through a scripted page host.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "import/wizard/CImportTransAdjustDlg.h"
#include "import/wizard/CImportTransDialog.h"
#include "model/transactions/TransRecord.h"
#include "tests/import/TransImportTestSupport.h"
#include "tests/import/WizardTestSupport.h"

namespace {

using importtest::AddSymbol;
using wizardtest::As;
using wizardtest::ScopedPages;

// A checked row: action, position and type as numbers, the named cells set.
HRow CheckedRow(int action, const std::map<int, std::string>& cells) {
  // The row has its full width from the start, so any column index can be assigned below.
  HRow row(TransColumnCount);
  const bool sale = action == 2;
  row[TransColumnAction] = std::to_string(action);
  // Action 2 is the sale in these tests and gets position 2; any other action gets 1.
  row[TransColumnPos] = sale ? "2" : "1";
  row[TransColumnType] = "1";
  row[TransColumnSymName] = "IBM";
  row[TransColumnDtTrade] = "3/5/2009 09:00AM";
  // The caller's cells go in last, so they can also replace the defaults above.
  for (const auto& [cell, value] : cells) row[cell] = value;
  return row;
}

// Quantity times price is always 1000 here, so a commission of 5 agrees only with a total of 1005.
// Any other total makes the amount check ask.
HRow Purchase(const std::string& commission, const std::string& total) {
  return CheckedRow(0, {{TransColumnQty, "100"},
                        {TransColumnUnitPrice, "10.00"},
                        {TransColumnCommission, commission},
                        {TransColumnMiscFee, "0"},
                        {TransColumnTotal, total}});
}

class AmountAdjustTest : public importtest::ImportTest {
 protected:
  void SetUp() override {
    importtest::ImportTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(AddSymbol("IBM", 0));
  }
  // Takes the rows by value so that they can be moved into the importer. It appends, so a test
  // that loads more than once has to clear m_Rows first.
  void Load(std::vector<HRow> rows) {
    for (HRow& row : rows) wizard.m_Importer.m_Rows.push_back(std::move(row));
  }
  const HRow& Row(size_t i) const { return wizard.m_Importer.m_Rows[i]; }
  // A step that chooses the correction and the apply choice and confirms.
  static wizardtest::ScriptedPages::Step Choose(int correction, int apply = CImportTransAdjustDlg::kThisOnly) {
    // The step runs after Choose has returned, so it holds copies of both choices; references to
    // the parameters would dangle.
    return [=](WizardPageModel& shown) {
      auto& page = As<CImportTransAdjustDlg>(shown);
      page.CheckCorrection(correction);
      page.CheckApply(apply);
      page.OnOk();
      return kAnswerOk;
    };
  }

  // As a member, the wizard is constructed before SetUp registers the enumerations and adds the
  // symbol, and each test gets its own.
  CImportTransDialog wizard;
};

// With 100 at 10.00, a commission of 5 and a total of 1010, the commission becomes 1010 - 1000 =
// 10, the price (1010 - 5) / 100 = 10.05, or the amount 1000 + 5 = 1005. A sale subtracts its
// costs, so its fee is 1000 - 4 - 990 = 6. A total of 990 would need a commission of -10, so the
// commission stays 5 and the total becomes 1005.
TEST_F(AmountAdjustTest, TheChosenFieldIsRecomputedAndANegativeResultGivesWayToTheAmount) {
  struct Case {
    const char* name;
    HRow row;
    int correction;
    std::map<int, std::string> expected;
  };
  const std::vector<Case> cases = {
      {"commission", Purchase("5", "1,010.00"), CImportTransAdjustDlg::kCommission,
       {{TransColumnCommission, "10"}, {TransColumnUnitPrice, "10.00"}}},
      {"price", Purchase("5", "1,010.00"), CImportTransAdjustDlg::kPrice,
       {{TransColumnUnitPrice, "10.05"}, {TransColumnCommission, "5"}}},
      {"amount", Purchase("5", "1,010.00"), CImportTransAdjustDlg::kAmount,
       {{TransColumnTotal, "1005"}, {TransColumnCommission, "5"}}},
      {"misc. fee of a sale",
       CheckedRow(2, {{TransColumnQty, "100"},
                      {TransColumnUnitPrice, "10"},
                      {TransColumnCommission, "4"},
                      {TransColumnMiscFee, "0"},
                      {TransColumnTotal, "990"}}),
       CImportTransAdjustDlg::kMisc, {{TransColumnMiscFee, "6"}}},
      {"negative commission", Purchase("5", "990"), CImportTransAdjustDlg::kCommission,
       {{TransColumnCommission, "5"}, {TransColumnTotal, "1005"}}},
  };
  for (const Case& c : cases) {
    // The cases share one wizard, so the previous case's row has to go first.
    wizard.m_Importer.m_Rows.clear();
    Load({c.row});
    // A new host for each case keeps an unused step from answering the next case's page.
    ScopedPages scripted;
    scripted.pages.Then(Choose(c.correction));
    EXPECT_TRUE(wizard.CheckImportAmounts()) << c.name;
    EXPECT_EQ(0u, scripted.pages.PendingSteps()) << c.name;
    ASSERT_EQ(1u, wizard.m_Importer.m_Rows.size()) << c.name;
    // Compares numbers instead of text, so "10" and "10.00" count as equal.
    for (const auto& [cell, value] : c.expected)
      EXPECT_DOUBLE_EQ(StrToDouble(value), StrToDouble(Row(0)[cell])) << c.name << " cell " << cell;
  }
}

TEST_F(AmountAdjustTest, ThePageShowsBothPreviewsWithTheDefaultsSelected) {
  // The two taxes, 0.25 and 0.5, share one preview column as 0.75. The recalculated amount is then
  // 1000 + 5 + 0.75 = 1005.75 against the imported 1010.75.
  HRow row = Purchase("5", "1,010.00");
  row[TransColumnFedTax] = "0.25";
  row[TransColumnSecFee] = "0.5";
  row[TransColumnTotal] = "1010.75";
  Load({row, Purchase("5", "1,010.00")});
  ScopedPages scripted;
  std::vector<std::string> imported, recalculated;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& page = As<CImportTransAdjustDlg>(shown);
    EXPECT_EQ("Recalculate missing or inconsistent data fields", page.Caption());
    EXPECT_EQ(CImportTransAdjustDlg::kAmount, page.CorrectionChecked());
    EXPECT_EQ(CImportTransAdjustDlg::kThisOnly, page.ApplyChecked());
    EXPECT_EQ("Recalculate the Amount (using Qty, Price, Commission & Fees)",
              page.ButtonTexts().at(CImportTransAdjustDlg::kAmount));
    imported = page.ImportPreview();
    recalculated = page.RecalculatedPreview();
    page.OnOk();
    return kAnswerOk;
  });
  // The amount stays selected for the next row.
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& page = As<CImportTransAdjustDlg>(shown);
    EXPECT_EQ(CImportTransAdjustDlg::kAmount, page.CorrectionChecked());
    // Nothing is checked on this page before it is confirmed, so the second row's 1005 comes from
    // the selection alone.
    page.OnOk();
    return kAnswerOk;
  });
  EXPECT_TRUE(wizard.CheckImportAmounts());
  EXPECT_EQ(10u, CImportTransAdjustDlg::PreviewColumns().size());
  EXPECT_EQ((std::vector<std::string>{"3/5/2009 09:00AM", "IBM", "Buy", "100", "10.00", "5", "0.75", "", "",
                                      "1010.75"}),
            imported);
  // Stops the test before index 9 is read from a preview that is too short.
  ASSERT_EQ(10u, recalculated.size());
  EXPECT_EQ("1005.75", recalculated[9]);
  EXPECT_EQ("1005.75", Row(0)[TransColumnTotal]);
  EXPECT_EQ("1005", Row(1)[TransColumnTotal]);
}

// Only one step is scripted, so a second page would fail the test. The prices are (1010 - 5) / 100
// = 10.05, then 10.15 and 10.25 in the same way; the third row already agrees at 1005 and keeps
// 10.00.
TEST_F(AmountAdjustTest, RecalculateAllCorrectsLaterRowsWithoutThePage) {
  Load({Purchase("5", "1,010.00"), Purchase("5", "1,020.00"), Purchase("5", "1,005.00"), Purchase("5", "1,030.00")});
  ScopedPages scripted;
  scripted.pages.Then(Choose(CImportTransAdjustDlg::kPrice, CImportTransAdjustDlg::kAll));
  EXPECT_TRUE(wizard.CheckImportAmounts());
  EXPECT_EQ(1u, scripted.pages.Captions().size());
  const std::vector<std::string> prices = {"10.05", "10.15", "10.00", "10.25"};
  for (size_t i = 0; i < prices.size(); ++i)
    EXPECT_DOUBLE_EQ(StrToDouble(prices[i]), StrToDouble(Row(i)[TransColumnUnitPrice])) << i;
}

TEST_F(AmountAdjustTest, CancellingAtTheThirdRowKeepsTheFirstTwoAndMarksTheStepRed) {
  Load({Purchase("5", "1,010.00"), Purchase("5", "1,020.00"), Purchase("5", "1,030.00")});
  ScopedPages scripted;
  scripted.pages.Then(Choose(CImportTransAdjustDlg::kCommission));
  scripted.pages.Then(Choose(CImportTransAdjustDlg::kCommission));
  scripted.pages.Then([](WizardPageModel& shown) {
    shown.OnCancel();
    return kAnswerCancel;
  });
  // Puts the wizard at the step whose timer tick runs the amount check. The cancelled page then
  // stops the timer, disables Continue and turns marker 3 red, while markers 1 and 2 stay green.
  wizard.m_Step = 2;
  wizard.m_NotReady = 0;
  wizard.OnTimer();
  EXPECT_EQ(1, wizard.m_NotReady);
  EXPECT_FALSE(wizard.TimerRunning());
  EXPECT_FALSE(wizard.ContinueEnabled());
  EXPECT_EQ(CImportTransDialog::kGreenMarker, wizard.MarkerColour(1));
  EXPECT_EQ(CImportTransDialog::kGreenMarker, wizard.MarkerColour(2));
  EXPECT_EQ(CImportTransDialog::kRedMarker, wizard.MarkerColour(3));
  // The corrections already confirmed survive the cancel: 1010 - 1000 = 10 and 1020 - 1000 = 20.
  // The third row keeps its imported 5.
  EXPECT_EQ("10", Row(0)[TransColumnCommission]);
  EXPECT_EQ("20", Row(1)[TransColumnCommission]);
  EXPECT_EQ("5", Row(2)[TransColumnCommission]);
}

}  // namespace
