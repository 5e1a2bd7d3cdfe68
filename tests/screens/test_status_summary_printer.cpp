// The Gain/Loss Status Summary printout: the seven checks and their texts,
// the user's 1099 figures, the note flow with its page breaks, the placed
// transaction histories and the drawn pages, over the embedded database and
// the recording print device.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "platform/OleDateTime.h"
#include "platform/PrintDevice.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/HPageData.h"
#include "screens/HViewDataModel.h"
#include "screens/printouts/HStatusSummaryPrinter.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using Strings = std::vector<std::string>;

// The engine runs without any trades; the tests supply the figures and rows by hand. Layout and
// drawing meet in m_model, which the printer reaches through the device, so pages laid out by one
// printer object can be drawn by another.
class StatusSummaryPrinterTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    m_clock = std::make_unique<qmtest::PinnedClock>(2010, 12, 16, 12, 0, 0);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(StartEngine());
    qmtest::SelectAccountIn2010(1);
    // 600 is the resolution, and true selects landscape. The positions and page breaks expected
    // below hold for this format; the portrait test sets its own.
    m_device.SetLetter(600, true);
    m_device.SetPrintModel(&m_model);
  }

  static void Select(int acctId) { qmtest::SelectAccountIn2010(acctId); }

  // Lays the report out from the summary; the texts of its notes in order.
  Strings Layout(const HStatusSummary& summary) {
    HStatusSummaryPrinter printer;
    printer.UseSummary(summary);
    EXPECT_EQ(printer.PreparePrint(&m_device), 0);
    Strings texts;
    for (const auto& note : m_model.notes) texts.push_back(note->text);
    return texts;
  }

  // The text of the note that follows the one with the label.
  static std::string After(const Strings& texts, const std::string& label) {
    auto it = std::find(texts.begin(), texts.end(), label);
    return it == texts.end() || it + 1 == texts.end() ? "<none>" : *(it + 1);
  }

  // A check's heading and its answer share one note, so the answer is what remains after the
  // heading. The heading must include its trailing spaces, or they would end up in the answer.
  static std::string Answer(const Strings& texts, const std::string& heading) {
    for (const std::string& text : texts)
      if (text.rfind(heading, 0) == 0) return text.substr(heading.size());
    return "<none>";
  }

  static bool Has(const Strings& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // A summary ready for Layout. The tax report sales are set equal to the sales, so check 7 passes
  // unless a test changes one of them.
  static HStatusSummary Sales(double sales, double adjustments = 0.0) {
    HStatusSummary s;
    s.notComputed = false;
    s.salesTotal = sales;
    s.salesAdjustments = adjustments;
    s.taxReportSales = sales;
    return s;
  }

  // Pages drawn: the calls of page n of the laid-out model.
  Strings Draw(int page) {
    // The device keeps adding to its list of calls, so it is emptied first to leave just those of
    // this page.
    m_device.ClearCalls();
    m_device.SetCurrentPage(page);
    HStatusSummaryPrinter printer;
    EXPECT_EQ(printer.PrintPage(&m_device), 0);
    return m_device.Calls();
  }

  static bool AnyContains(const Strings& calls, const std::string& part) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& call) { return call.find(part) != std::string::npos; });
  }

  // A history row of 14 cells in which only the id and the symbol vary. The id stands in the first
  // and the last cell, and the tests recognise drawn rows by it.
  static HRow Row(const std::string& id, const std::string& symbol) {
    return {id, "1", "01/02/2010", symbol, "Buy", "Open", "10", "10", "1.00", "0.00", "0.00", "-10.00", "Main", id};
  }

  std::unique_ptr<qmtest::PinnedClock> m_clock;
  qmtest::RecordingPrintDevice m_device;
  HStatusSummaryViewModel m_model;
};

const char* const kCheck1 = "1. 1099 Sales Total Matches :     ";
const char* const kCheck6 = "6. Ungrouped Sales Resolved:     ";
const char* const kCheck7 = "7. Gain/Loss Report Sales matches 1099:     ";
const char* const kProvide = "Please provide the 1099 Sales Total for this account.";
const char* const kUserLine =
    "The \"User Provided\" Brokerage 1099 Sales Total is incorrect or transactions are missing. Please";

TEST_F(StatusSummaryPrinterTest, CheckOneComparesTheSalesWithTheUsers1099) {
  struct Case {
    double sales;
    double user;  // 0: no 1099 row
    std::string answer;
    std::string difference;
    bool userLines;
    bool provide;
  };
  // The difference is rounded to cents before it is judged: 1000.004 against 1000.00 gives 0.00
  // and "Yes", while 1000.006 gives 0.01 and "No". Without a 1099 figure the report asks for one,
  // but not when there are no sales either.
  const Case cases[] = {
      {1000.00, 1000.00, "Yes", "0.00", false, false}, {1000.00, 999.99, "No", "0.01", true, false},
      {1000.004, 1000.00, "Yes", "0.00", false, false}, {1000.006, 1000.00, "No", "0.01", true, false},
      {500.00, 0.0, "No", "500.00", false, true},        {0.0, 0.0, "Yes", "0.00", false, false},
  };
  for (const Case& c : cases) {
    // The row of the case before must go, because having no row at all is one of the cases.
    qmtest::Exec("delete from acct_1099_table");
    if (c.user != 0.0) ASSERT_TRUE(Acct1099Table().SetSalesTotal("1", SecurityTypeGroupStock, c.user));
    m_model.notes.clear();
    m_model.pages.clear();
    const Strings texts = Layout(Sales(c.sales));
    EXPECT_EQ(Answer(texts, kCheck1), c.answer) << c.sales << " " << c.user;
    EXPECT_EQ(After(texts, "e) Difference ( d \xE2\x80\x93 a ): "), c.difference) << c.sales << " " << c.user;
    EXPECT_EQ(Has(texts, kUserLine), c.userLines) << c.sales << " " << c.user;
    EXPECT_EQ(Has(texts, kProvide), c.provide) << c.sales << " " << c.user;
  }
}

TEST_F(StatusSummaryPrinterTest, Each1099LabelShowsItsOwnGroup) {
  const int groups[8] = {SecurityTypeGroupStock, SecurityTypeGroupOptions, SecurityTypeGroupMutualFund,
                         SecurityTypeGroupETF,   SecurityTypeGroupBond,    SecurityTypeGroupFutures,
                         SecurityTypeGroupFOREX, 10};
  // Each group gets a different amount, 1 to 8, so a label that shows another group's figure is
  // noticed. Together they make 36, the sales given below, which is why check 1 answers "Yes".
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(Acct1099Table().SetSalesTotal("1", groups[i], i + 1));
  const Strings labels = {"User Provided 1099 Stock Sales:   ",
                          "User Provided 1099 Option Sales:   ",
                          "User Provided 1099 Mutual Fund Sales:   ",
                          "User Provided 1099 Exchange Traded Fund Sales:   ",
                          "User Provided 1099 Bond Sales:   ",
                          "User Provided 1099 Futures Sales:   ",
                          "User Provided 1099 FOREX Sales:   ",
                          "User Provided \"Gross Proceeds\":"};
  Strings texts = Layout(Sales(36.0));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(After(texts, labels[i]), std::to_string(i + 1) + ".00") << labels[i];
  EXPECT_EQ(After(texts, "a) User Provided 1099 Sales Total:"), "36.00");
  EXPECT_EQ(Answer(texts, kCheck1), "Yes");

  // A selector has no 1099 figures.
  for (int selector : {-1, -2, -3}) {
    Select(selector);
    m_model.notes.clear();
    m_model.pages.clear();
    texts = Layout(Sales(36.0));
    for (const std::string& label : labels) EXPECT_EQ(After(texts, label), "0.00") << selector << label;
    EXPECT_TRUE(Has(texts, kProvide)) << selector;
  }
}

TEST_F(StatusSummaryPrinterTest, CheckSevenAllowsADollarOfDifference) {
  const struct {
    double difference;
    std::string answer;
  } cases[] = {{0.0, "Yes"}, {0.75, "Within +/- $1.00"}, {1.00, "Within +/- $1.00"}, {-1.00, "Within +/- $1.00"},
               {1.01, "No"}, {-1.01, "No"}};
  for (const auto& c : cases) {
    HStatusSummary s = Sales(200.0);
    // There is no 1099 row in this test, and a difference of zero still answers "Yes": the check
    // sets the report's sales against the summary's sales total. A dollar either way is still
    // within the limit; 1.01 is not.
    s.taxReportSales = 200.0 - c.difference;
    m_model.notes.clear();
    m_model.pages.clear();
    const Strings texts = Layout(s);
    EXPECT_EQ(Answer(texts, kCheck7), c.answer) << c.difference;
  }
}

TEST_F(StatusSummaryPrinterTest, CheckFiveCountsTheCorporateActions) {
  EXPECT_EQ(CorporateActionsText(0), "There are no Corporate Actions.");
  EXPECT_EQ(CorporateActionsText(1), "There is 1 Corporate Action.");
  EXPECT_EQ(CorporateActionsText(2), "There are 2 Corporate Actions.");
  EXPECT_EQ(CorporateActionsText(1500), "There are 1,500 Corporate Actions.");
  EXPECT_TRUE(Has(Layout(Sales(0.0)), "There are no Corporate Actions."));
}

TEST_F(StatusSummaryPrinterTest, CheckSixAnswersNoForUngroupedShortSellsAlone) {
  HStatusSummary s = Sales(10.0);
  // The count of ungrouped sells stays zero, so both the "No" and the total of 2 come from the
  // short sells alone.
  s.ungroupedShortSellCount = 2;
  m_model.sections[2].rows.push_back(Row("7", "AAA"));
  const Strings texts = Layout(s);
  EXPECT_EQ(Answer(texts, kCheck6), "No");
  EXPECT_TRUE(Has(texts, "Total Ungrouped Sales: 2"));
  EXPECT_TRUE(Has(texts, "Ungrouped Sales - Summary: "));
  // Section 1 has no rows: no block.
  EXPECT_FALSE(Has(texts, "Ungrouped Sales - Position History: "));
  EXPECT_GE(m_model.sections[2].first, 1);
  // A section that isn't placed keeps -1 as its first note. Drawing needs this to tell it from a
  // placed one.
  EXPECT_EQ(m_model.sections[1].first, -1);
}

TEST_F(StatusSummaryPrinterTest, TheBaselineAnswerFollowsTheMarkedIds) {
  // A row without a matching id is an ordinary baseline trade. It neither changes the answer nor
  // brings up the history of invalid ones.
  m_model.sections[3].rows.push_back(Row("5", "AAA"));
  Strings texts = Layout(Sales(0.0));
  EXPECT_EQ(Answer(texts, "Baseline Transactions Valid:     "), "Yes");
  EXPECT_FALSE(Has(texts, "Invalid Transactions - Position History:"));

  m_model.notes.clear();
  m_model.pages.clear();
  m_model.sections[3].ids.push_back("5");
  texts = Layout(Sales(0.0));
  EXPECT_EQ(Answer(texts, "Baseline Transactions Valid:     "), "No");
  EXPECT_TRUE(Has(texts, "Invalid Transactions - Position History:"));
}

TEST_F(StatusSummaryPrinterTest, ANoteReachingTheBottomBandOpensTheNextPage) {
  HStatusSummaryPrinter printer;
  ASSERT_TRUE(printer.BeginLayout(&m_device));
  // The first argument of AddNote is the step down from the current position. 4229 + 120 = 4349
  // still fits; one more reaches 4350, and the note moves to 1000 on the next page. The page pairs
  // name the first and last note of each page, counted from 1.
  printer.MoveTo(175, 4229);
  printer.AddNote(120, "fits", 6400, 1, 0);
  printer.AddNote(1, "moves", 6400, 1, 0);  // reaches 4350
  printer.EndLayout();
  ASSERT_EQ(m_model.notes.size(), 2u);
  EXPECT_EQ(m_model.notes[0]->y, 4349);
  EXPECT_EQ(m_model.notes[1]->y, 1000);
  EXPECT_EQ(m_model.pages, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
}

TEST_F(StatusSummaryPrinterTest, FortyRowsOfOneSymbolSplitTwentyFiveAndFifteen) {
  HStatusSummarySection& section = m_model.sections[1];
  for (int i = 0; i < 40; ++i) section.rows.push_back(Row(std::to_string(100 + i), "AAA"));
  section.ids.push_back("100");
  HStatusSummaryPrinter printer;
  ASSERT_TRUE(printer.BeginLayout(&m_device));
  printer.PlaceSection(section);
  printer.EndLayout();
  EXPECT_EQ(section.last, 0);
  EXPECT_EQ(section.first, 1);
  // Each mark is the range of rows on one page, counted from zero with both ends included: 0 to 24
  // is 25 rows, 25 to 39 the other 15. As the ids start at 100, the second page opens with row
  // 125.
  EXPECT_EQ(section.marks, (std::vector<std::pair<int, int>>{{0, 24}, {25, 39}}));
  ASSERT_EQ(m_model.pages.size(), 2u);
  // The anchor opens the second page too.
  EXPECT_EQ(m_model.pages[1].first, 1);

  const Strings first = Draw(1);
  const Strings second = Draw(2);
  for (const Strings* page : {&first, &second}) {
    EXPECT_TRUE(AnyContains(*page, "\"Quantity\")"));
    EXPECT_TRUE(AnyContains(*page, "\"Position\")"));
    EXPECT_TRUE(AnyContains(*page, ", \"AAA\")"));  // the symbol heading
  }
  EXPECT_TRUE(AnyContains(first, "\"100\")"));
  EXPECT_FALSE(AnyContains(first, "\"125\")"));
  EXPECT_TRUE(AnyContains(second, "\"125\")"));
  EXPECT_TRUE(AnyContains(second, "\"139\")"));
  EXPECT_FALSE(AnyContains(second, "\"124\")"));

  // The marked row draws in 10-point bold, the others in 10-point.
  auto fontBefore = [&](const Strings& calls, const std::string& cell) {
    std::string font = "<none>";
    for (const std::string& call : calls) {
      if (call.rfind("SelectFont(", 0) == 0) font = call;
      if (call.find(cell) != std::string::npos) return font;
    }
    return std::string("<none>");
  };
  EXPECT_EQ(fontBefore(first, "\"100\")"), "SelectFont(2)");
  EXPECT_EQ(fontBefore(first, "\"101\")"), "SelectFont(3)");
}

TEST_F(StatusSummaryPrinterTest, ASectionWhoseFirstRowDoesNotFitBeginsOnTheNextPage) {
  HStatusSummarySection& section = m_model.sections[2];
  section.rows.push_back(Row("1", "AAA"));
  section.rows.push_back(Row("2", "AAA"));
  HStatusSummaryPrinter printer;
  ASSERT_TRUE(printer.BeginLayout(&m_device));
  // Too far down for even the first row. The section then moves as a whole: one range holds both
  // rows, and the first page gets no column headings either.
  printer.MoveTo(175, 3600);
  printer.PlaceSection(section);
  printer.EndLayout();
  EXPECT_EQ(section.last, 1);
  EXPECT_EQ(section.marks, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_FALSE(AnyContains(Draw(1), "\"Quantity\")"));
  const Strings second = Draw(2);
  EXPECT_TRUE(AnyContains(second, "\"Quantity\")"));
  // Kind 3: no position column.
  EXPECT_FALSE(AnyContains(second, "\"Position\")"));
}

TEST_F(StatusSummaryPrinterTest, TitlesHeaderAndFooterOfALaterPage) {
  m_model.header.name = "A Twenty-One Char Nam";
  ASSERT_EQ(m_model.header.name.size(), 21u);
  m_model.header.footNote = "foot";
  // The page list below refers to note 1, so the model needs one note for it, even an empty one.
  m_model.notes.push_back(std::make_unique<HStatusSummaryNote>());
  m_model.pages = {{1, 1}, {1, 1}, {1, 1}};
  const Strings first = Draw(1);
  EXPECT_TRUE(AnyContains(first, "\"Gain/Loss Status Summary Report\")"));
  const Strings calls = Draw(2);
  EXPECT_TRUE(AnyContains(calls, "\"Gain/Loss Status Summary Report (cont.)\")"));
  EXPECT_TRUE(AnyContains(calls, "\"Page 2 of 3\")"));
  EXPECT_TRUE(AnyContains(calls, "\"A Twenty-One Char...\")"));
  // Names longer than 20 characters are cut to 17 plus three dots. The shortened name is written
  // back to the model, so later pages find 20 characters and leave them as they are.
  EXPECT_EQ(m_model.header.name, "A Twenty-One Char...");
}

TEST_F(StatusSummaryPrinterTest, PortraitNotesAreClippedAtThePagesOwnFoot) {
  m_device.SetLetter(600, false);
  HStatusSummaryPrinter printer;
  ASSERT_TRUE(printer.BeginLayout(&m_device));
  // 5900 + 120 = 6020 is far below the landscape limit of 4350 and still on the first page. The
  // bottom of the text box, 6600, is the height of a portrait letter page: 11 inches at 600 dots.
  printer.MoveTo(850, 5900);
  printer.AddNote(120, "near the foot", 6400, 1, 0);
  printer.EndLayout();
  ASSERT_EQ(m_model.pages.size(), 1u);
  EXPECT_EQ(m_model.notes[0]->y, 6020);
  const Strings calls = Draw(1);
  EXPECT_TRUE(AnyContains(calls, "DrawText(850, 6020, 6400, 6600, \"near the foot\")"));
}

TEST_F(StatusSummaryPrinterTest, TheReportComputesItsSummaryWhenNoneIsGiven) {
  // UseSummary is left out on purpose, so that PreparePrint has to compute the figures itself.
  HStatusSummaryPrinter printer;
  ASSERT_EQ(printer.PreparePrint(&m_device), 0);
  EXPECT_FALSE(printer.GetSummary().notComputed);
  EXPECT_GE(m_model.pages.size(), 1u);
  Strings texts;
  for (const auto& note : m_model.notes) texts.push_back(note->text);
  for (const char* heading : {"1. 1099 Sales Total Matches :     ", "2. Account Reconciled:     ",
                              "3. Short Sales Corrected:     ", "4. Unconfirmed Transactions Resolved:     ",
                              "6. Ungrouped Sales Resolved:     ", "7. Gain/Loss Report Sales matches 1099:     "})
    EXPECT_NE(Answer(texts, heading), "<none>") << heading;
  EXPECT_TRUE(Has(texts, "5. Corporate Actions:"));
  // Without a device both calls return 1; success is 0.
  EXPECT_EQ(HStatusSummaryPrinter().PreparePrint(nullptr), 1);
  EXPECT_EQ(HStatusSummaryPrinter().PrintPage(nullptr), 1);
}

// A two-section report of fixed figures, every page's drawing calls against
// the golden list.
TEST_F(StatusSummaryPrinterTest, DrawListsOfALandscapeReportMatchTheGoldenList) {
  m_model.header.account = "Main Brokerage";
  m_model.header.broker = "Harbor Securities";
  m_model.header.name = "Dana Whitfield";
  m_model.header.taxId = "12-3456789";
  m_model.header.footNote = "Prepared for the tax return";
  m_model.header.period = "01/01/2010 - 12/31/2010";
  // A fixed print date keeps the header from changing with the day of the run, which the golden
  // list could not match.
  m_model.header.datePrinted = HDateTime(2011, 3, 14);
  ASSERT_TRUE(Acct1099Table().SetSalesTotal("1", SecurityTypeGroupStock, 1500.0));
  // The figures fit together: the sales exceed the 1099's 1500 by exactly the adjustment of 20.25,
  // and 1520.25 less the ungrouped 310.50 leaves the 1209.75 of the tax report.
  HStatusSummary s = Sales(1520.25, 20.25);
  s.buyCount = 3;
  s.buyTotal = 1200.0;
  s.sellCount = 2;
  s.sellTotal = 1520.25;
  s.ungroupedSellCount = 1;
  s.ungroupedSellAmount = 310.5;
  s.taxReportSales = 1209.75;
  s.taxReportCost = 1000.0;
  s.closedLongSales = 1209.75;
  // Two rows for each of two symbols, so the histories contain a change of symbol. Sections 1 and
  // 2 get the same rows, but only section 1 has a marked one.
  for (int i = 0; i < 4; ++i) {
    m_model.sections[1].rows.push_back(Row(std::to_string(10 + i), i < 2 ? "AAA" : "BBB"));
    m_model.sections[2].rows.push_back(Row(std::to_string(10 + i), i < 2 ? "AAA" : "BBB"));
  }
  m_model.sections[1].ids.push_back("11");
  Layout(s);
  std::vector<std::vector<std::string>> pages;
  for (int page = 1; page <= m_device.GetPageCount(); ++page) pages.push_back(Draw(page));
  const std::string path =
      ((std::filesystem::path(QM_TESTS_DIR) / "screens") / "golden" / "status_summary_landscape.txt").string();
  const auto golden = qmtest::ReadDrawListPages(path);
  ASSERT_FALSE(golden.empty());
  // Has to be fatal, because the loop below uses the same index for both lists.
  ASSERT_EQ(pages.size(), golden.size());
  for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p], golden[p]) << "page " << p + 1;
}

}  // namespace
