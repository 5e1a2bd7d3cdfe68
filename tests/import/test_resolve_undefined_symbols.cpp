// The import step that resolves undefined symbols, on its model: the walk of
// Continue and Back over the twelve steps, the question on the last step,
// the step texts and markers, and the sample row of a symbol.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "import/wizard/CResolveUndefSymbolsDlg.h"
#include "model/transactions/TransRecord.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Names = std::set<std::string>;
using Dlg = CResolveUndefSymbolsDlg;

// Drives the page model without a window. Undefined names sit in m_Designations under kUndefined;
// ShowStep lists them, ticks are set on that list, and OnContinue or OnBack files the ticked names
// under the step's type, returns the others to undefined and shows the next list. Ticks therefore
// belong to the list on show and must be set again after each move. The page reads descriptions
// and parsed rows through pointers to the fixture's members, so changes to those members are
// visible to it. Questions go to a shared message recorder that holds the scripted answers.
class ResolveUndefinedSymbolsTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    qmtest::DatabaseTest::SetUp();
    // The recorder is shared between tests, so texts left by an earlier one would upset the checks
    // on count and on emptiness.
    qmtest::Messages().Clear();
    m_descriptions = {{"X", "Xylo Corp"}, {"Y", "Yarrow Call"}, {"Z", "Zeta Fund"}};
    page.m_Designations[Dlg::kUndefined] = {"X", "Y", "Z"};
    page.m_SymbolDescriptions = &m_descriptions;
    page.m_ImportRows = &m_rows;
    // The list is built from the designations, so this comes after they are filled.
    page.ShowStep();
  }
  void TearDown() override { qmtest::Messages().Clear(); }

  // Ticks the named symbols of the list and clears the others.
  void Tick(const Names& ticked) {
    // Each row is set, not just the named ones, because a list may open with rows already ticked
    // after going back. A name that is not on the list has no effect.
    for (size_t i = 0; i < page.SymbolRows().size(); ++i) page.SetTick(i, ticked.count(page.SymbolRows()[i].symbol) != 0);
  }
  // The list as "symbol+" (ticked) or "symbol-".
  std::vector<std::string> List() const {
    std::vector<std::string> shown;
    for (const auto& row : page.SymbolRows()) shown.push_back(row.symbol + (row.ticked ? "+" : "-"));
    return shown;
  }
  // Uses find, not operator[], so that looking does not add an empty entry to the page's map. A
  // type with no entry reads as an empty set.
  Names Under(int type) {
    auto it = page.m_Designations.find(type);
    return it == page.m_Designations.end() ? Names() : it->second;
  }

  Dlg page;
  std::map<std::string, std::string> m_descriptions;
  HTable m_rows;
};

// Both moves save the ticks of the step being left, so Back loses nothing: names ticked there stay
// designated while the earlier step is shown.
TEST_F(ResolveUndefinedSymbolsTest, ContinueAndBackWalkTheSteps) {
  // One walk per case: the user's moves, then what the page holds.
  struct Move {
    enum Kind { kContinue, kBack } kind;
    Names ticked;  // ticked before the move
  };
  struct Case {
    const char* name;
    std::vector<Move> moves;
    int step;                        // the step shown at the end (-1: ended)
    std::vector<std::string> list;   // the list then (when not ended)
    // Type number to names; 14 is the undefined set. It is checked whether or not the page has
    // ended.
    std::map<int, Names> designations;
  };
  // In the third case X is ticked on step 0, then Y on step 1 before Back. Step 0 now shows X+ and
  // Z-, without Y, which belongs to step 1. Continue with nothing ticked sends X back to 14, and
  // step 1 shows Y+, X-, Z-: names designated there come first, then the undefined ones.
  const Case cases[] = {
      {"all stocks at once", {{Move::kContinue, {"X", "Y", "Z"}}}, -1, {}, {{0, {"X", "Y", "Z"}}, {14, {}}}},
      {"back from step 1 lists the stock ticked and the undefined unticked",
       {{Move::kContinue, {"X"}}, {Move::kBack, {"Y"}}},
       0,
       {"X+", "Z-"},
       {{0, {"X"}}, {1, {"Y"}}, {14, {"Z"}}}},
      {"unticking on the step gone back to returns the symbol to undefined",
       {{Move::kContinue, {"X"}}, {Move::kBack, {"Y"}}, {Move::kContinue, {}}},
       1,
       {"Y+", "X-", "Z-"},
       {{0, {}}, {1, {"Y"}}, {14, {"X", "Z"}}}},
      {"a symbol designated earlier is not listed later",
       {{Move::kContinue, {"Y"}}, {Move::kContinue, {"X"}}},
       2,
       {"Z-"},
       {{0, {"Y"}}, {1, {"X"}}, {14, {"Z"}}}},
      {"the last symbol designated on a later step ends the page",
       {{Move::kContinue, {"X"}}, {Move::kContinue, {}}, {Move::kContinue, {"Y", "Z"}}},
       -1,
       {},
       {{0, {"X"}}, {1, {}}, {2, {"Y", "Z"}}, {14, {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A page of its own per case, since designations and the current step carry over from move to
    // move.
    Dlg walk;
    walk.m_Designations[Dlg::kUndefined] = {"X", "Y", "Z"};
    walk.m_SymbolDescriptions = &m_descriptions;
    walk.ShowStep();
    for (const Move& move : c.moves) {
      // The rows are read afresh for each move because the previous one rebuilt the list.
      for (size_t i = 0; i < walk.SymbolRows().size(); ++i)
        walk.SetTick(i, move.ticked.count(walk.SymbolRows()[i].symbol) != 0);
      if (move.kind == Move::kContinue) walk.OnContinue();
      else walk.OnBack();
    }
    // The page ends as soon as no name is left undefined, whatever the step: the first case ends
    // on step 0 and the last on step 2.
    if (c.step < 0) {
      EXPECT_TRUE(walk.HasEnded());
      EXPECT_EQ(walk.EndResult(), kAnswerOk);
    } else {
      EXPECT_FALSE(walk.HasEnded());
      EXPECT_EQ(walk.m_CurrentStep, c.step);
      std::vector<std::string> list;
      for (const auto& row : walk.SymbolRows()) list.push_back(row.symbol + (row.ticked ? "+" : "-"));
      EXPECT_EQ(list, c.list);
    }
    // operator[] adds an empty set for a type without an entry, so an expected empty set matches
    // both an absent type and an emptied one.
    for (const auto& [type, names] : c.designations) EXPECT_EQ(walk.m_Designations[type], names) << type;
    // No question may appear: it belongs to leaving the last step with names still undefined, and
    // no case goes that far.
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
  }
}

// X and Y are designated on the first two steps and Z on none, so Z is carried as undefined to the
// end and triggers the question.
TEST_F(ResolveUndefinedSymbolsTest, SymbolsLeftOnTheLastStepAreAskedAbout) {
  Tick({"X"});
  page.OnContinue();
  Tick({"Y"});
  page.OnContinue();
  // Two moves have been made, so the count starts at 2. Z is left unticked each time and stays
  // undefined, which keeps the page from ending early.
  for (int step = 2; step < Dlg::kLastStep; ++step) page.OnContinue();
  ASSERT_EQ(page.m_CurrentStep, Dlg::kLastStep);
  EXPECT_EQ(List(), (std::vector<std::string>{"Z-"}));
  // OK: the last step again, to review.
  qmtest::Messages().Answer(platform::kIdOk);
  page.OnContinue();
  EXPECT_FALSE(page.HasEnded());
  EXPECT_EQ(page.m_CurrentStep, Dlg::kLastStep);
  EXPECT_EQ(List(), (std::vector<std::string>{"Z-"}));
  // Exactly one question so far: the steps before the last pass undefined names on without asking.
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, Dlg::kUndefinedQuestion);
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, platform::kMbOkCancel | platform::kMbIconQuestion);
  // Cancel: the page ends with OK, Z left undefined.
  qmtest::Messages().Answer(platform::kIdCancel);
  page.OnContinue();
  EXPECT_TRUE(page.HasEnded());
  // The Cancel given to the question accepts the leftovers and is not the page's own Cancel, so
  // the caller still receives OK with the designations made.
  EXPECT_EQ(page.EndResult(), kAnswerOk);
  EXPECT_EQ(Under(0), Names{"X"});
  EXPECT_EQ(Under(1), Names{"Y"});
  EXPECT_EQ(Under(Dlg::kUndefined), Names{"Z"});
}

TEST_F(ResolveUndefinedSymbolsTest, BackIsOffOnTheFirstStepAndCancelAbandons) {
  EXPECT_FALSE(page.IsBackEnabled());
  EXPECT_TRUE(page.IsContinueEnabled());
  Tick({"X"});
  page.OnBack();  // not on step 0
  EXPECT_EQ(page.m_CurrentStep, 0);
  // Back on the first step does nothing at all: the step stays at 0 and the tick on X is not filed
  // under type 0.
  EXPECT_EQ(Under(0), Names{});
  // X is still ticked, so Continue files it and moves to step 1, where Back becomes available.
  page.OnContinue();
  EXPECT_TRUE(page.IsBackEnabled());
  // Cancel through the page host: the step answers Cancel whatever was designated.
  wizardtest::ScopedPages scripted;
  // Runs inside DoModal in place of the user. The tick before OnCancel shows that a choice made on
  // the page does not turn the answer into OK.
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& step = wizardtest::As<Dlg>(shown);
    EXPECT_EQ(step.m_CurrentStep, 0);  // DoModal shows the first step
    step.SetTick(0, true);
    step.OnCancel();
    return kAnswerCancel;
  });
  // ShowStep is not called for this page; DoModal has to build the list itself, or SetTick(0) in
  // the script would have no row to tick.
  Dlg fresh;
  fresh.m_Designations[Dlg::kUndefined] = {"X"};
  EXPECT_EQ(fresh.DoModal(), kAnswerCancel);
  EXPECT_EQ(scripted.pages.Captions(), (std::vector<std::string>{"Import - Resolve Undefined Symbols 2a of 3"}));
}

// Nothing is ticked during the walk, so X, Y and Z remain undefined and each of the twelve steps
// is reached in turn.
TEST_F(ResolveUndefinedSymbolsTest, EveryStepShowsItsTextsAndTheMarkers) {
  struct Texts {
    const char* caption;
    const char* label;
    const char* instructions;
  };
  // The index in this table is the step number. Labels count from 1 and captions run from 2a to
  // 2l, so step 5 is "6." and "2f". Texts are compared exactly, including the trailing blank in
  // "8. Bond ".
  const Texts steps[] = {
      {"Import - Resolve Undefined Symbols 2a of 3", "1. Stocks",
       "Designate each Stock Symbol by selecting the corresponding check boxes, and then select Continue. QM will "
       "add each undefined symbol.\n\nSelect only Stocks. Next QM will ask you to select Calls (Equity), then Puts "
       "(Equity) etc. After this it will ask for other types that QM supports, one type at a time until none are "
       "left or can be identified."},
      {"Import - Resolve Undefined Call Option (Equity) Symbols 2b of 3", "2. Calls (Equity)",
       "Designate each Call Option (Equity) Symbols by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !STOCK! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "the Underlying Stock symbol. Otherwise Exercise/Assign will not work for this option."},
      {"Import - Resolve Undefined Put Option (Equity) Symbols 2c of 3", "3. Puts (Equity)",
       "Designate each Put Option (Equity) Symbols by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !STOCK! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "the Underlying Stock symbol. Otherwise Exercise/Assign will not work for this option."},
      {"Import - Resolve Undefined Call Index Option Symbols 2d of 3", "4. Calls (Index)",
       "Designate each Call Index Option Symbol by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !INDEX! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "this."},
      {"Import - Resolve Undefined Put Index Option Symbols 2e of 3", "5. Puts (Index)",
       "Designate each Put Index Option Symbol by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use !INDEX! as a default Underlying symbol and 100 as "
       "the default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct "
       "this."},
      {"Import - Resolve Undefined Exchange Traded Fund Symbols 2f of 3", "6. Exchange Traded Fund",
       "Designate each Exchange Traded Fund Symbol by selecting the corresponding check boxes, and then select "
       "Continue."},
      {"Import - Resolve Undefined Mutual Fund Symbols 2g of 3", "7. Mutual Fund",
       "Designate each Mutual Fund Symbol by selecting the corresponding check boxes, and then select Continue."},
      {"Import - Resolve Undefined Bond Symbols 2h of 3", "8. Bond ",
       "Designate each Bond Symbol by selecting the corresponding check boxes, and then select Continue."},
      {"Import - Resolve Stock Future Symbols 2i of 3", "9. Futures (Stock)",
       "Designate each Stock Future Symbol by selecting the corresponding check boxes, and then select Continue. "
       "QM will add each undefined symbol. QM will use 100 as the default quantity per contract. When the import is "
       "finished, use Edit/Add/Modify Securities to correct this."},
      {"Import - Resolve Non-Stock Future Symbols 2j of 3", "10. Futures (Non Stock)",
       "Designate each Non-Stock Future Symbol by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use 100 as the default quantity per contract. When the "
       "import is finished, use Edit/Add/Modify Securities to correct this."},
      {"Import - Resolve Foreign Currency Contract Symbols 2k of 3", "11. FOREX",
       "Designate each Foreign Currency Symbol by selecting the corresponding check boxes, and then select "
       "Continue. QM will add each undefined symbol. QM will use 100 as the default quantity per contract. When the "
       "import is finished, use Edit/Add/Modify Securities to correct this."},
      {"Import - Resolve Cash Symbols 2l of 3", "12. Cash",
       "Designate each Cash Symbol by selecting the corresponding check boxes, and then select Continue. QM will "
       "use $CASH$ as the symbol."},
  };
  ASSERT_EQ(page.m_Steps.size(), 12u);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(k);
    // Fatal on purpose: if the page is on another step, the text comparisons that follow would all
    // be against the wrong entry.
    ASSERT_EQ(page.m_CurrentStep, k);
    EXPECT_EQ(page.Caption(), steps[k].caption);
    EXPECT_EQ(page.Instructions(), steps[k].instructions);
    EXPECT_EQ(page.m_Steps.at(k).label, steps[k].label);
    // Three columns of four.
    const Dlg::LabelRect& rect = page.m_Steps.at(k).rect;
    // The labels fill a column downwards before starting the next. Step 6 is in column 6 / 4 = 1
    // and row 6 % 4 = 2, so left is 30 + 160 = 190 and top is 170 + 32 = 202.
    EXPECT_EQ(rect.left, 30 + 160 * (k / 4));
    EXPECT_EQ(rect.top, 170 + 16 * (k % 4));
    EXPECT_EQ(rect.width, 140);
    EXPECT_EQ(rect.height, 14);
    // Checked in the middle of the walk so that the three states occur together: steps 0 to 4 are
    // behind and green, step 5 is current and blue, and 6 to 11 have no marker yet.
    if (k == 5) {
      for (int step = 0; step < 12; ++step)
        EXPECT_EQ(page.MarkerColour(step),
                  step < 5 ? Dlg::kGreenMarker : step == 5 ? Dlg::kBlueMarker : Dlg::kNoMarker)
            << step;
    }
    // There is no Continue after step 11, because with names still undefined it would raise the
    // question instead of showing a step.
    if (k < 11) page.OnContinue();
  }
  // The values are fixed here as numbers because the check above compares the constants by name
  // and would pass if a colour changed.
  EXPECT_EQ(Dlg::kGreenMarker, 0x00FF00u);
  EXPECT_EQ(Dlg::kBlueMarker, 0x0000FFu);
}

// Covers the choice of row, the turning of action codes into names, the summing of fees, and the
// ways in which there is no row to show.
TEST_F(ResolveUndefinedSymbolsTest, TheSampleRowIsTheSymbolsFirstParsedRow) {
  auto row = [](const std::string& symbol, const std::string& action, const std::string& qty) {
    // Thirty blank cells, enough for the column numbers used below to be indexed.
    HRow cells(30);
    cells[TransColumnSymName] = symbol;
    cells[TransColumnAction] = action;
    cells[TransColumnQty] = qty;
    cells[TransColumnDtTrade] = "03/02/2026";
    // The charges are split over several columns so that the sum is tested: 1.00 + 0.02 + 0.48 + 0
    // + 0 = 1.5. The detail row shows the commission as its own cell and this total in another.
    cells[TransColumnCommission] = "1.00";
    cells[TransColumnSecFee] = "0.02";
    cells[TransColumnMiscFee] = "0.48";
    cells[TransColumnFedTax] = "0";
    cells[TransColumnBaseAdj] = "0";
    cells[TransColumnTotal] = "-1001.5";
    return cells;
  };
  // Y comes before X in the rows but after it in the list, so a list index used directly as a row
  // number would show the wrong symbol. X has two rows, and the one with 100 is expected because
  // it comes first.
  m_rows.push_back(row("Y", "5", "2"));
  m_rows.push_back(row("X", "0", "100"));
  m_rows.push_back(row("X", "2", "50"));
  // A row too short to hold a symbol, and one of Z cut before its symbol.
  m_rows.push_back(HRow{"Z"});
  // Cutting at the symbol's column number keeps the cells before it and drops the symbol itself.
  // The search must check a row's length before reading that cell.
  HRow cut = row("Z", "0", "1");
  cut.resize(TransColumnSymName);
  m_rows.push_back(cut);
  page.ShowStep();
  // The list is sorted by name, which fixes the indexes selected below: 0 is X, 1 is Y and 2 is Z.
  ASSERT_EQ(List(), (std::vector<std::string>{"X-", "Y-", "Z-"}));
  page.OnSymbolSelected(0);
  ASSERT_EQ(page.DetailRows().size(), 1u);
  // Action code 0 is shown as "Buy". "Xylo Corp" comes from the description map, as the parsed row
  // carries no description.
  EXPECT_EQ(page.DetailRows()[0],
            (std::vector<std::string>{"03/02/2026", "Buy", "100", "Xylo Corp", "1.00", "1.5", "-1001.5"}));
  page.OnSymbolSelected(1);
  // Still one row: a new selection replaces the previous sample and does not add to it.
  ASSERT_EQ(page.DetailRows().size(), 1u);
  EXPECT_EQ(page.DetailRows()[0][1], "Buy Call");
  EXPECT_EQ(page.DetailRows()[0][3], "Yarrow Call");
  // No parsed row of the symbol, the selection gone, or no rows at all.
  page.OnSymbolSelected(2);
  // Z has two rows in the data, but neither is long enough to hold a symbol, so neither counts as
  // a match.
  EXPECT_TRUE(page.DetailRows().empty());
  // X is selected again to fill the detail list; otherwise the check after -1 would pass on a list
  // that was already empty.
  page.OnSymbolSelected(0);
  page.OnSymbolSelected(-1);
  EXPECT_TRUE(page.DetailRows().empty());
  page.m_ImportRows = nullptr;
  page.OnSymbolSelected(0);
  EXPECT_TRUE(page.DetailRows().empty());
  // Each step starts with an empty detail list.
  page.m_ImportRows = &m_rows;
  // Fills the list again so that Continue has a sample to clear.
  page.OnSymbolSelected(0);
  page.OnContinue();
  EXPECT_TRUE(page.DetailRows().empty());
}

TEST_F(ResolveUndefinedSymbolsTest, TheTooltipsNameEachControl) {
  const std::pair<int, const char*> tips[] = {
      {Dlg::kSymbolList,
       "List of undefined symbols in the file. Click select column to associate with current security."},
      {Dlg::kDetailList, "Sample transaction of the selected symbol."},
      {Dlg::kBackButton, "Click to go back to previous step of resolve undefined symbol(s) process."},
      {Dlg::kContinueButton, "Click to continue to next step of resolve undefined symbol(s) process."},
      {Dlg::kCancelButton, "Click to close the dialog."},
  };
  // The lookup is called on the class, so the tooltip depends on the control's id alone and not on
  // the step shown.
  for (const auto& [id, text] : tips) EXPECT_EQ(Dlg::ControlTooltip(id), text) << id;
}

}  // namespace
