// The action words of an imported file: the keyword table, the confirmation
// page with its keywords, and how the wizard writes the words' actions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "import/wizard/CImportConfirmTransActionsDlg.h"
#include "import/wizard/CImportTransDialog.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"

namespace {

using wizardtest::As;
using wizardtest::ScopedPages;

// Near-identical words can end in different actions: "Bought to Cover" gives a plain "Buy" while
// "BUY TO COVER" gives "Buy to Cover", and "Sold Short" gives "Sell" while "Short Sale" gives
// "Short Sell". The pairs pin these results, so a rule that is moved or widened in
// GuessTransAction shows up here as a changed action.
TEST(GuessTransActionTest, TheFirstFittingRuleDecides) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Bought to Close", "Buy to Cover"},
      {"Bought to Cover", "Buy"},
      {"BUY TO COVER", "Buy to Cover"},
      {"Sold Short", "Sell"},
      {"Sell Short to Open", "Short Sell"},
      {"Exercised Call Buy", "Exercise"},
      {"Dividend Reinvestment", "Buy - Reinvest"},
      {"Buy Reinvest", "Buy - Reinvest"},
      {"Reinvest Dividend", "Buy - Reinvest"},
      {"Fee", "Fee"},
      {"Assigned", "Assign"},
      {"Option Expired", "Expire"},
      {"BOUGHT/CLOSE", "Buy to Cover"},
      {"Buy Call to Close", "Buy Call to Close"},
      {"Buy Call", "Buy Call"},
      {"Buy Put Close", "Buy Put to Close"},
      {"Bought Put", "Buy Put"},
      {"Bought", "Buy"},
      {"Short Sale", "Short Sell"},
      {"SOLD/OPEN", "Short Sell"},
      {"SOLD TO OPEN", "Short Sell"},
      {"Sell Call to Open", "Sell Call to Open"},
      {"Sold Call", "Sell Call"},
      {"Sell Put Open", "Sell Put to Open"},
      {"Sale of Put", "Sell Put"},
      {"SOLD", "Sell"},
      {"Journal Out", "Journal Out"},
      {"Journaled", "Journal In"},
      {"Income Dividend", "Income Dividend"},
      {"Other Income", "Income Misc."},
      {"Bond Interest", "Interest (Bond)"},
      {"Interest Other", "Interest (Other)"},
      {"Margin Interest", "Interest (Margin)"},
      {"Interest", "Interest (Other)"},
      {"Return of Capital", "Return of Cap - Reminder"},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports each failing pair, named by its
  // word.
  for (const auto& [word, action] : cases) EXPECT_EQ(action, GuessTransAction(word)) << word;
}

class ActionWordsPageTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
  }
  // Flattens the list to "word|keyword|action" texts, so one comparison checks row order, grouping
  // and mapping together. An ungrouped word has an empty keyword, as in "Fee||Buy"; a group shows
  // its keyword with a star in the word column, as in "buy*|buy|Buy".
  static std::vector<std::string> Words(const CImportConfirmTransActionsDlg& page) {
    std::vector<std::string> words;
    for (const auto& row : page.ListRows()) words.push_back(row.word + "|" + row.keyword + "|" + row.action);
    return words;
  }
};

TEST_F(ActionWordsPageTest, AKeywordGroupsEveryWordItBeginsAndMapsThemAsOne) {
  // The map sorts by byte value, capitals before small letters, so "buy reinvest" comes after
  // "Sell". The page's first list is expected in this order.
  const std::map<std::string, std::string> guesses = {
      {"BUY TO OPEN", GuessTransAction("BUY TO OPEN")}, {"Buy", GuessTransAction("Buy")},
      {"Fee", GuessTransAction("Fee")},                 {"Sell", GuessTransAction("Sell")},
      {"buy reinvest", GuessTransAction("buy reinvest")}};
  CImportConfirmTransActionsDlg page;
  // The page is given a pointer to the map, so the map has to outlive DoModal.
  page.m_Guesses = &guesses;
  ScopedPages scripted;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportConfirmTransActionsDlg>(shown);
    EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery) part 4 of 4", p.Caption());
    // Fee is no action: the page offers "Buy" for it.
    EXPECT_EQ((std::vector<std::string>{"BUY TO OPEN||Buy", "Buy||Buy", "Fee||Buy", "Sell||Sell",
                                        "buy reinvest||Buy - Reinvest"}),
              Words(p));
    // The arguments are row, column and text; column 1 is the keyword and column 2 the action.
    // Typing "buy" on row 1 folds three words into one row regardless of case, and that row moves
    // to the top.
    p.OnEndEdit(1, 1, "buy");
    EXPECT_EQ((std::vector<std::string>{"buy*|buy|Buy", "Fee||Buy", "Sell||Sell"}), Words(p));
    // Row numbers now refer to the regrouped list: 0 is the "buy" group and 1 is "Fee".
    p.OnEndEdit(0, 2, "Buy to Cover");
    p.OnEndEdit(1, 2, "Investment Expense");
    p.OnContinue();
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, page.DoModal());
  // The group yields one entry under its keyword instead of one for each of its three words, and
  // the ungrouped words appear in lower case.
  EXPECT_EQ((std::map<std::string, std::string>{
                {"buy", "Buy to Cover"}, {"fee", "Investment Expense"}, {"sell", "Sell"}}),
            page.m_ActionMap);
}

TEST_F(ActionWordsPageTest, AWordThatBeginsAGroupedWordStaysUngrouped) {
  const std::map<std::string, std::string> guesses = {
      {"buy", "Buy"}, {"buy to open", "Buy"}, {"Sell", "Sell"}};
  CImportConfirmTransActionsDlg page;
  page.m_Guesses = &guesses;
  ScopedPages scripted;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportConfirmTransActionsDlg>(shown);
    EXPECT_EQ((std::vector<std::string>{"Sell||Sell", "buy||Buy", "buy to open||Buy"}), Words(p));
    // Row 2 is "buy to open" here. Its new group takes the top row and pushes "buy" down to row 2,
    // so the next edit of row 2 meets a different word.
    p.OnEndEdit(2, 1, "buy to");
    EXPECT_EQ((std::vector<std::string>{"buy to*|buy to|Buy", "Sell||Sell", "buy||Buy"}), Words(p));
    // "buy" begins "buy to open", grouped under "buy to" before: the
    // shorter keyword "b" passes it over.
    p.OnEndEdit(2, 1, "b");
    EXPECT_EQ((std::vector<std::string>{"b*|b|Buy", "buy to*|buy to|Buy", "Sell||Sell", "buy||Buy"}), Words(p));
    p.OnCancel();
    return kAnswerCancel;
  });
  EXPECT_EQ(kAnswerCancel, page.DoModal());
}

TEST_F(ActionWordsPageTest, TheWizardWritesGuessesThenTheLongestFittingKeyword) {
  CImportTransDialog wizard;
  // "Buy To Close" begins with both keywords and takes the longer one's "Buy to Cover"; "BUY" fits
  // only the shorter. "Reinvest Dividend" and "Fee" fit neither and keep their guesses.
  wizard.m_ProfileStore.Profile().action_words = {{"buy", "Buy"}, {"buy to", "Buy to Cover"}};
  std::vector<std::string> cells = {"Buy To Close", "BUY", "Reinvest Dividend", "Fee", "Buy To Close"};
  // Maps each word to the cell it came from. It is a multimap because "Buy To Close" occurs twice
  // and both cells must be rewritten. The pointers lead into the vector, so it must not grow
  // afterwards.
  std::multimap<std::string, std::string*> index;
  for (std::string& cell : cells) index.emplace(cell, &cell);
  // A stored profile used unchanged shows no page.
  ScopedPages scripted;
  EXPECT_EQ(kAnswerOk, wizard.RunActionWordsPage(index, false));
  EXPECT_TRUE(scripted.pages.Captions().empty());
  EXPECT_EQ((std::vector<std::string>{"Buy to Cover", "Buy", "Buy - Reinvest", "Fee", "Buy to Cover"}), cells);

  // Without action words the wizard goes back with its message.
  std::multimap<std::string, std::string*> none;
  EXPECT_EQ(kAnswerBack, wizard.RunActionWordsPage(none, true));
  EXPECT_EQ("No action type found in file. Please select correct data format.", wizard.m_Message);
  EXPECT_EQ(kAnswerBack, wizard.RunActionWordsPage(none, false));
  EXPECT_EQ("No action type found in file. Please select correct profile or make a new one.", wizard.m_Message);
}

TEST_F(ActionWordsPageTest, CancelOnThePageEndsTheStepAndTheQifCaptionCountsThreeParts) {
  CImportTransDialog wizard;
  wizard.m_FileKind = Qif;
  std::string cell = "Div";
  std::multimap<std::string, std::string*> index = {{"Div", &cell}};
  ScopedPages scripted;
  scripted.pages.Then([](WizardPageModel& shown) {
    EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery) part 3 of 3", shown.Caption());
    shown.OnCancel();
    return kAnswerCancel;
  });
  // A cancelled page leaves the cell with the word from the file.
  EXPECT_EQ(kAnswerCancel, wizard.RunActionWordsPage(index, true));
  EXPECT_EQ("Div", cell);
}

}  // namespace
