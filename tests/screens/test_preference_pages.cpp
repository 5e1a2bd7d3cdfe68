// The preferences sheet's page models over the client's stored preferences
// (read back from client_pref_table), and what the program does after the
// sheet, recorded and passed on to the real engine.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "platform/FileChooser.h"
#include "screens/EngineStartup.h"
#include "screens/preferences/HPropAutoOptionsPage.h"
#include "screens/preferences/HPropColumnOrderPage.h"
#include "screens/preferences/HPropDatePage.h"
#include "screens/preferences/HPropDuplicatePage.h"
#include "screens/preferences/HPropPrecisionPage.h"
#include "screens/preferences/HPropUrlPage.h"
#include "screens/preferences/HPropWashPage.h"
#include "screens/preferences/PreferenceFollowUp.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace qmtest {
namespace {

// The stored value of a preference of client 1, or "<none>".
std::string Stored(int key) {
  // Reads the table directly and not the preferences in memory, so a check made with it proves
  // that the value reached the store.
  return ScalarOf("select pref_value from client_pref_table where client_id = 1 and pref_id = " + std::to_string(key));
}

// Answers the file dialog with the paths queued.
class ChosenFiles : public IFileDialogs {
 public:
  // The object installs itself as the program's file dialogs and its destructor leaves none
  // installed, so it has to live through the OnBrowse calls it answers, and two of them must not
  // overlap.
  ChosenFiles() { InstallFileDialogs(this); }
  ~ChosenFiles() override { InstallFileDialogs(nullptr); }
  // An empty queue and a queued nullopt both count as a cancelled dialog: the result is false and
  // the path stays untouched. The request is recorded first, so cancelled dialogs are seen too.
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    requests.push_back(request);
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.erase(answers.begin());
      return false;
    }
    path = *answers.front();
    answers.erase(answers.begin());
    return true;
  }
  // Used up from the front, one answer for each dialog.
  std::vector<std::optional<std::string>> answers;
  std::vector<FileDialogRequest> requests;
};

// Common ground of the preference tests: two accounts, a running engine and client 1's
// preferences. The helpers change a stored value behind the pages, make the store refuse a key, or
// restart the engine with a new symbol. A test usually stores values first and builds its page
// afterwards, because the page takes its state from the preferences.
class PreferencePages : public ScreenEngineTest {
 protected:
  void SetUp() override {
    ScreenEngineTest::SetUp();
    ASSERT_TRUE(InsertAccount(1, "Main"));
    ASSERT_TRUE(InsertAccount(2, "Second"));
    ASSERT_TRUE(StartEngine("default"));
    // Messages from the setup are dropped, so that tests can compare the whole list with what
    // their page reported.
    Messages().Clear();
  }
  void TearDown() override {
    // The finder is shared by the program, and the one DuplicatePages installs holds a pointer to
    // its fixture, so it must not outlive the test.
    DuplicateFinder() = nullptr;
    // The trigger is part of the database and would go on refusing writes in later tests. Most
    // tests never create it, hence "if exists".
    Exec("drop trigger if exists qm_test_refuse_pref");
    ScreenEngineTest::TearDown();
  }

  // Fetched from the session on each call, so a test that restarts the engine in between does not
  // hold on to an earlier reference.
  static CClientPreferences& Prefs() { return *HSession::Instance()->GetPreferences(); }

  // Stores the value and reads the client's preferences again, as a start
  // with that stored value would.
  static void StoreAndReload(int key, const std::string& value) {
    // This is an update, so the client's row for the key has to exist already. A failed ASSERT in
    // this helper ends the helper only, and the test goes on with its next line.
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = '" + value + "' where client_id = 1 and pref_id = " +
                     std::to_string(key)));
    // The load replaces what is held in memory, so unsaved changes made through Prefs() are lost
    // here.
    ASSERT_TRUE(Prefs().Load("1"));
  }

  // The store refuses every write of the preference.
  static void RefuseWritesOf(int key) {
    // The trigger raises an error before the update of a row with this key, which makes the whole
    // statement fail. Other keys can still be written. The trigger has one fixed name, so one key
    // at a time can be refused, and inserts are not touched.
    ASSERT_TRUE(Exec("create trigger qm_test_refuse_pref before update on client_pref_table for each row begin "
                     "if new.pref_id = " +
                     std::to_string(key) + " then signal sqlstate '45000' set message_text = 'refused'; end if; end"));
  }

  // A stock symbol the engine knows from its start.
  static void AddSymbol(const std::string& symbol) {
    // The engine is stopped before the row is added, and started again afterwards so that it reads
    // the table with the new symbol in it. Pointers into the engine should be fetched after this
    // call.
    StopEngine();
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('" + symbol + "', '" + symbol +
                     "', 0)"));
    // The cache is dropped between the two engine runs, since symbols cached earlier would lack
    // the new row.
    HSymbolCache::Destroy();
    ASSERT_TRUE(StartEngine("default"));
  }

  static std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& m : Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
};

// ------------------------------------------------------------------ URLs

TEST_F(PreferencePages, UrlPageOpensOnItsLinksAndStoresTheChosenPage) {
  const std::string ours = Prefs().GetDefault(ClientPrefURLResearchPage);
  ASSERT_EQ(ours.rfind("res://", 0), 0u);
  {
    StoreAndReload(ClientPrefURLResearchPage, "res://elsewhere/left.htm");
    HPropUrlPage page(Prefs());
    page.Open();
    EXPECT_FALSE(page.UserLinks());
    EXPECT_EQ(page.UserPage(), "");
    EXPECT_TRUE(page.BrowseEnabled());
    // A page typed, then Default Links: the typed text stays on show, our
    // page is stored.
    page.OnUserPageEdited("/home/me/mine.htm");
    // Typing a page is enough to switch to the user's links; no separate choice is needed.
    EXPECT_TRUE(page.UserLinks());
    page.OnDefaultLinks();
    EXPECT_EQ(page.UserPage(), "/home/me/mine.htm");
    EXPECT_FALSE(page.BrowseEnabled());
    EXPECT_TRUE(page.IsModified());
    ASSERT_TRUE(page.OnApply());
    EXPECT_FALSE(page.IsModified());
    EXPECT_EQ(Stored(ClientPrefURLResearchPage), ours);
  }
  {
    StoreAndReload(ClientPrefURLResearchPage, "/home/me/mine.htm");
    HPropUrlPage page(Prefs());
    page.Open();
    EXPECT_TRUE(page.UserLinks());
    EXPECT_EQ(page.UserPage(), "/home/me/mine.htm");
    // Browse stores the file as chosen, letter case and all.
    ChosenFiles files;
    files.answers = {std::string("Research/Left.HTM")};
    page.OnBrowse();
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].title, "Open HTML File...");
    ASSERT_EQ(files.requests[0].filters.size(), 1u);
    EXPECT_EQ(files.requests[0].filters[0].label, "Browser Files");
    EXPECT_EQ(files.requests[0].filters[0].pattern, "*.htm");
    EXPECT_EQ(files.requests[0].defaultExtension, "htm");
    EXPECT_EQ(page.UserPage(), "Research/Left.HTM");
    // A cancelled dialog changes nothing.
    files.answers = {std::nullopt};
    // The cancelled dialog must leave the earlier choice alone. The stored value checked after
    // OnApply is still Research/Left.HTM.
    page.OnBrowse();
    // Patterns are stored as typed, "%s" or not.
    page.OnResearchEdited("http://quotes.example/research");
    page.OnChartEdited("http://quotes.example/chart?s=%s");
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(Stored(ClientPrefURLResearchPage), "Research/Left.HTM");
    EXPECT_EQ(Stored(ClientPrefURLTransResearch), "http://quotes.example/research");
    EXPECT_EQ(Stored(ClientPrefURLTransChart), "http://quotes.example/chart?s=%s");

    // Unlike Default Links, which leaves the typed page on show, this clears the text and also
    // resets the research and chart patterns. Nothing is stored until OnApply.
    page.OnUseDefaults();
    EXPECT_FALSE(page.UserLinks());
    EXPECT_EQ(page.UserPage(), "");
    ASSERT_TRUE(page.OnApply());
    EXPECT_EQ(Stored(ClientPrefURLResearchPage), ours);
    EXPECT_EQ(Stored(ClientPrefURLTransResearch), Prefs().GetDefault(ClientPrefURLTransResearch));
    EXPECT_EQ(Stored(ClientPrefURLTransChart), Prefs().GetDefault(ClientPrefURLTransChart));
    EXPECT_NE(Stored(ClientPrefURLTransChart).find("/q?s=%s&d=c"), std::string::npos);
  }
}

// ------------------------------------------------------ Wash Sales, Dates

TEST_F(PreferencePages, WashOffStoresBothSwitchesOffAndKeepsTheIntervalAsStored) {
  StoreAndReload(ClientPrefWashSale, "true");
  StoreAndReload(ClientPrefWashOptions, "true");
  // The text cannot be read as a time. It is there to show that saving the switches does not
  // rewrite an interval the user did not touch.
  StoreAndReload(ClientPrefWashLotInterval, "not a time");
  HPropWashPage page(Prefs());
  EXPECT_TRUE(page.WashOn());
  EXPECT_TRUE(page.OptionsOn());
  EXPECT_TRUE(page.HiddenControlsEnabled());
  // The button already checked marks nothing.
  page.OnWashOn();
  EXPECT_FALSE(page.IsModified());
  // Switching wash sales off also turns the options switch off, so one click changes two stored
  // keys.
  page.OnWashOff();
  EXPECT_TRUE(page.IsModified());
  EXPECT_FALSE(page.HiddenControlsEnabled());
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Stored(ClientPrefWashSale), "false");
  EXPECT_EQ(Stored(ClientPrefWashOptions), "false");
  EXPECT_EQ(Stored(ClientPrefWashLotInterval), "not a time");
  // Text that cannot be read counts as an interval of zero, while the text itself stays in the
  // store.
  EXPECT_EQ(ParseWashLotInterval(page.IntervalText()), HDateTime(0, 0, 0, 0, 0, 0));

  // On again takes the options switch from the store: off.
  page.OnWashOn();
  // The options switch was on when the page was built, but the save above stored it as off.
  // Switching wash sales on reads the store again and does not bring back the earlier state.
  EXPECT_TRUE(page.IsModified());
  EXPECT_FALSE(page.OptionsOn());
}

TEST_F(PreferencePages, DatePageKeepsAStoredNumberThatIsNoChoiceUntilOneIsPicked) {
  // The 7 matches neither entry, 0 or 1. The list has to show something and shows entry 0, but
  // that is no choice of the user's, so OnApply must leave the 7 in place.
  StoreAndReload(ClientPrefAcquiredDatePref, "7");
  HPropDatePage page(Prefs());
  page.Open();
  ASSERT_EQ(page.Entries().size(), 2u);
  EXPECT_EQ(page.Entries()[0], std::make_pair(std::string("Buy/Sell"), 0));
  EXPECT_EQ(page.Entries()[1], std::make_pair(std::string("Open/Close"), 1));
  EXPECT_EQ(page.SelectedEntry(), 0);
  // date_acq is stored true: the original dates; choosing them marks nothing.
  EXPECT_TRUE(page.OriginalDates());
  page.OnAdjustedDatesOff();
  EXPECT_FALSE(page.IsModified());
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Stored(ClientPrefAcquiredDatePref), "7");

  page.OnAdjustedDatesOn();
  EXPECT_TRUE(page.IsModified());
  // Entry 0 was already on show, yet picking it counts as a choice, and now the 7 is replaced by
  // 0.
  page.OnChoice(0);
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Stored(ClientPrefAcquiredDatePref), "0");
  EXPECT_EQ(Stored(ClientPrefDateAcquire), "false");

  // A stored number that does match an entry selects it on opening.
  StoreAndReload(ClientPrefAcquiredDatePref, "1");
  HPropDatePage open(Prefs());
  open.Open();
  EXPECT_EQ(open.SelectedEntry(), 1);
}

// ------------------------------------------------------- Decimal Precision

TEST_F(PreferencePages, PrecisionExamplesAndLabels) {
  // The examples are 5/9 rounded to the given digits: 0.5555... becomes 0.56 with two digits,
  // 0.555556 with six and 1 with none.
  struct Case {
    int digits;
    const char* example;
  } cases[] = {{0, "1"}, {1, "0.6"}, {2, "0.56"}, {3, "0.556"}, {6, "0.555556"}};
  for (const Case& c : cases) EXPECT_EQ(HPropPrecisionPage::Example(c.digits), c.example) << c.digits;
  EXPECT_EQ(HPropPrecisionPage::DigitsLabel(3), "Display 3 digits after the decimal point.");
  EXPECT_EQ(HPropPrecisionPage::ExampleLabel(2), "Example: 0.56");
}

TEST_F(PreferencePages, OpeningThePrecisionPageMarksNothing) {
  // Stored digits other than the standard ones (an older client's zeros)
  // are shown, not taken for a change.
  struct Case {
    const char* custom;
    const char* screens;
    const char* exports;
  } cases[] = {{"false", "0", "0"}, {"false", "4", "3"}, {"false", "2", "6"}, {"true", "0", "0"}, {"true", "4", "3"}};
  // The cases pair both precision types with digits that do and do not equal the standard 2 and 6.
  // With "false" and 4 and 3, the stored digits contradict the standard type, and opening the page
  // must still not count as an edit.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.custom) + " " + c.screens + " " + c.exports);
    StoreAndReload(ClientPrefPrecisionType, c.custom);
    StoreAndReload(ClientPrefScreensPrecision, c.screens);
    StoreAndReload(ClientPrefExportsPrecision, c.exports);
    HPropPrecisionPage page(Prefs());
    std::vector<bool> marks;
    // Hooked up before Open, so that marks set while the page fills its controls are caught as
    // well.
    page.onModified = [&](bool modified) { marks.push_back(modified); };
    page.Open();
    EXPECT_FALSE(page.IsModified());
    // Filling the controls may set the mark for a moment; what counts is that the last report, if
    // there is one, says unmodified.
    EXPECT_TRUE(marks.empty() || !marks.back());
    // A choice of the user's still marks it.
    if (page.Custom())
      page.OnStandard();
    else
      page.OnCustom();
    // Shows that the mark still works after opening, so the checks above do not pass merely
    // because the page never reports a change.
    EXPECT_TRUE(page.IsModified());
  }
}

TEST_F(PreferencePages, StandardStoresTwoSixSixAndCustomComesBackToTheOpeningSliders) {
  StoreAndReload(ClientPrefPrecisionType, "true");
  StoreAndReload(ClientPrefScreensPrecision, "4");
  StoreAndReload(ClientPrefExportsPrecision, "3");
  HPropPrecisionPage page(Prefs());
  page.Open();
  EXPECT_TRUE(page.Custom());
  EXPECT_EQ(page.ScreensSlider(), 4);
  EXPECT_EQ(page.ExportsSlider(), 3);
  EXPECT_FALSE(page.IsModified());
  // These moves to 5 and 1 are given up by the switch to standard. Going back to custom brings the
  // opening 4 and 3, not the last positions.
  page.OnScreensSlider(5);
  page.OnExportsSlider(1);
  EXPECT_TRUE(page.IsModified());
  page.OnStandard();
  EXPECT_FALSE(page.SlidersEnabled());
  EXPECT_EQ(page.ScreensSlider(), 2);
  EXPECT_EQ(page.ExportsSlider(), 6);
  page.OnCustom();
  EXPECT_EQ(page.ScreensSlider(), 4);
  EXPECT_EQ(page.ExportsSlider(), 3);
  // A slider position left behind by switching to standard must not be saved: the store receives 2
  // for the screens, not this 0.
  page.OnScreensSlider(0);
  page.OnStandard();
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Stored(ClientPrefScreensPrecision), "2");
  EXPECT_EQ(Stored(ClientPrefExportsPrecision), "6");
  // With the standard type the default precision is 6 and does not follow the screens' 2. With the
  // custom type, further down, it equals the screens' digits, 3.
  EXPECT_EQ(Stored(ClientPrefDefaultPrecision), "6");
  EXPECT_EQ(Stored(ClientPrefPrecisionType), "false");

  // Custom rounds at the screen precision.
  page.OnCustom();
  // The save moved the point that custom returns to: it is now the stored 2 and no longer the 4
  // the page opened with.
  EXPECT_EQ(page.ScreensSlider(), 2);
  page.OnScreensSlider(3);
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Stored(ClientPrefScreensPrecision), "3");
  EXPECT_EQ(Stored(ClientPrefDefaultPrecision), "3");
  EXPECT_EQ(Stored(ClientPrefPrecisionType), "true");
}

// --------------------------------------------------------- Column Controls

TEST_F(PreferencePages, ColumnListsOfEachScreen) {
  PreferenceSheetFlags flags;
  HPropColumnOrderPage page(Prefs(), flags);
  // Both helpers read the page's list anew on each call, because each Open fills it for another
  // screen.
  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& e : page.ColumnEntries()) out.push_back(e.first);
    return out;
  };
  auto has = [&](const std::string& text) {
    for (const auto& t : texts())
      if (t == text) return true;
    return false;
  };
  // The screen's view id selects which columns are offered. The groups list lacks Commission,
  // which the transactions list has.
  page.Open(HPropColumnOrderPage::kGroups);
  EXPECT_EQ(page.ScreenIndex(), 2);
  EXPECT_FALSE(has("No."));
  EXPECT_FALSE(has("Commission"));
  EXPECT_TRUE(has("Fees"));
  // Stored 1 and 2: Date and Symbol.
  EXPECT_EQ(page.ColumnEntries()[page.FirstColumnIndex()].first, "Date");
  EXPECT_EQ(page.ColumnEntries()[page.SecondColumnIndex()].first, "Symbol");

  page.Open(HPropColumnOrderPage::kPerformance);
  EXPECT_EQ(page.ScreenIndex(), 1);
  EXPECT_EQ(texts().size(), 10u);
  EXPECT_EQ(texts().front(), "Date");

  // Any other screen opens on Transactions.
  page.Open(137);
  EXPECT_EQ(page.ScreenIndex(), 0);
  EXPECT_EQ(page.CurrentViewId(), HPropColumnOrderPage::kTransactions);
  EXPECT_FALSE(has("No."));
  EXPECT_FALSE(has("Position"));
  EXPECT_TRUE(has("Commission"));
  EXPECT_EQ(page.ColumnEntries()[page.FirstColumnIndex()].first, "Symbol");
  ASSERT_EQ(page.SortEntries().size(), 2u);
  EXPECT_EQ(page.SortEntries()[1].first, "Descending");
}

TEST_F(PreferencePages, TheSameColumnTwiceIsRefusedAndThePendingChangeOutlivesAScreenSwitch) {
  PreferenceSheetFlags flags;
  HPropColumnOrderPage page(Prefs(), flags);
  page.Open(HPropColumnOrderPage::kTransactions);
  // Finds a column's position by its text, so the test does not depend on the order of the list.
  // It gives -1 if the text is missing.
  auto indexOf = [&](const std::string& text) {
    for (std::size_t i = 0; i < page.ColumnEntries().size(); ++i)
      if (page.ColumnEntries()[i].first == text) return static_cast<int>(i);
    return -1;
  };
  // The first choice is accepted, as the second column is still Date. The second choice makes both
  // Amount and is refused, and then both columns go back to Symbol and Date, so the accepted first
  // choice is undone too.
  page.OnFirstColumn(indexOf("Amount"));
  page.OnSecondColumn(indexOf("Amount"));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please select a different Col. 1st & 2nd Col can not be the same."});
  EXPECT_EQ(page.ColumnEntries()[page.FirstColumnIndex()].first, "Symbol");
  EXPECT_EQ(page.ColumnEntries()[page.SecondColumnIndex()].first, "Date");
  // The pending values must have gone back as well; otherwise the lists would look right and
  // OnApply would still store Amount.
  EXPECT_EQ(page.Value(ClientPrefTrans1stCol), TransListColSymbol);
  EXPECT_EQ(page.Value(ClientPrefTrans2ndCol), TransListColDate);

  page.OnFirstColumn(indexOf("Account"));
  page.OnSecondSort(1);
  EXPECT_TRUE(page.IsModified());
  // Leaving the screen and returning refills its lists from the store, while the edits made before
  // wait in the page's pending values until OnApply.
  page.OnScreenChange(1);
  EXPECT_EQ(page.CurrentViewId(), HPropColumnOrderPage::kPerformance);
  page.OnScreenChange(0);
  // The lists show what is stored; the pending change is kept.
  EXPECT_EQ(page.ColumnEntries()[page.FirstColumnIndex()].first, "Symbol");
  EXPECT_EQ(page.SecondSortIndex(), 0);
  ASSERT_TRUE(page.OnApply());
  EXPECT_EQ(Stored(ClientPrefTrans1stCol), std::to_string(TransListColAccount));
  EXPECT_EQ(Stored(ClientPrefTrans2ndCol), std::to_string(TransListColDate));
  EXPECT_EQ(Stored(ClientPrefTrans2ndSort), "1");
  // The performance screen was visited but not edited, and its keys are left as they were.
  EXPECT_EQ(Stored(ClientPrefPerf1stCol), "0");
  EXPECT_TRUE(flags.columnOrderChanged);
}

// The flag asks for the screens' column settings to be synchronised after the sheet, and OnApply
// sets it whether or not the save succeeds. The refused value stays out of the store and out of
// the preferences in memory.
TEST_F(PreferencePages, TheColumnFlagIsSetOnEveryApplyEvenARefusedOne) {
  RefuseWritesOf(ClientPrefGroup2ndSort);
  PreferenceSheetFlags flags;
  HPropColumnOrderPage page(Prefs(), flags);
  page.Open(HPropColumnOrderPage::kGroups);
  page.OnSecondSort(1);
  EXPECT_FALSE(page.OnApply());
  EXPECT_TRUE(flags.columnOrderChanged);
  EXPECT_EQ(Prefs().GetString(ClientPrefGroup2ndSort), "0");
  EXPECT_EQ(Stored(ClientPrefGroup2ndSort), "0");
}

// ------------------------------------------------------ Refused writes

TEST_F(PreferencePages, ARefusedWriteIsReportedAndThePageKeysStayAsTheyWere) {
  // The trigger is tied to the options key, so the store of the wash sale key in the next line
  // still goes through.
  RefuseWritesOf(ClientPrefWashOptions);
  StoreAndReload(ClientPrefWashSale, "true");
  HPropWashPage page(Prefs());
  // This changes two keys, of which one is refused. The save has to work as a whole: the wash sale
  // switch, which could be written on its own, must not stay switched off.
  page.OnWashOff();
  EXPECT_FALSE(page.OnApply());
  // The page stays modified, so the user's choice is not lost and can be applied again.
  EXPECT_TRUE(page.IsModified());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{HPreferencePage::kSaveFailedMessage});
  // The icon occupies the bits 0xF0 of a message box's flags; masking them leaves the buttons out
  // of the comparison.
  EXPECT_EQ(Messages().Messages()[0].flags & 0xF0u, static_cast<unsigned>(platform::kMbIconError));
  // In memory and in the store: as before.
  EXPECT_EQ(Prefs().GetString(ClientPrefWashSale), "true");
  EXPECT_EQ(Stored(ClientPrefWashSale), "true");
  EXPECT_EQ(Stored(ClientPrefWashOptions), "false");
  // A later save of another page does not carry the refused values along.
  ASSERT_TRUE(Exec("drop trigger qm_test_refuse_pref"));
  // Had the refused values stayed in the preferences in memory, the save of this other page could
  // write them now that the trigger is gone.
  HPropAutoOptionsPage options(Prefs());
  options.OnManual();
  ASSERT_TRUE(options.OnApply());
  EXPECT_EQ(Stored(41), "false");
  EXPECT_EQ(Stored(ClientPrefWashSale), "true");
}

TEST_F(PreferencePages, AnUnchangedOptionsChoiceWritesNothing) {
  // A write of key 41 would fail here, so the successful OnApply below proves that none was tried.
  // The later switch to manual shows that the trigger does refuse.
  RefuseWritesOf(41);
  HPropAutoOptionsPage page(Prefs());
  EXPECT_TRUE(page.Automatic());
  page.OnAutomatic();
  EXPECT_TRUE(page.OnApply());
  EXPECT_TRUE(Messages().Messages().empty());
  page.OnManual();
  EXPECT_FALSE(page.OnApply());
  EXPECT_EQ(Stored(41), "true");
}

// ------------------------------------------------------------ Duplicates

class DuplicatePages : public PreferencePages {
 protected:
  // The finder answers with the code and the found flag, counting its runs.
  void Finder(int code, bool found) {
    // The lambda keeps a pointer to the fixture in order to count, which is why TearDown removes
    // the finder. The code and the flag are copied, so each call of this helper sets a new fixed
    // answer.
    DuplicateFinder() = [this, code, found](bool& f) {
      ++m_runs;
      f = found;
      return code;
    };
  }
  // Takes back the checks that are already pending, so that a mark seen afterwards comes from the
  // page under test.
  static void ClearChecks() {
    HSelectionManager::Instance()->SetInvalidCheckPending(-1, false);
    HSelectionManager::Instance()->SetBaselineCheckPending(-1, false);
    HSelectionManager::Instance()->SetShortSaleCheckPending(-1, 0);
  }
  int m_runs = 0;
};

// Code 1 without the found flag is a run that found nothing; code 2 is a cancelled run. The third
// case shows that the found flag does not count once the run was cancelled.
TEST_F(DuplicatePages, HideWithNothingFoundOrTheFinderCancelledShowsAgain) {
  struct Case {
    int code;
    bool found;
  } cases[] = {{1, false}, {2, false}, {2, true}};
  for (const Case& c : cases) {
    Messages().Clear();
    m_runs = 0;
    Finder(c.code, c.found);
    HPropDuplicatePage page(Prefs());
    ASSERT_TRUE(page.ShowDuplicates());
    page.OnHide();
    EXPECT_TRUE(page.IsModified());
    // OnApply succeeds even though the choice is taken back: giving up Hide is a normal outcome
    // told by one message, not a failed save. The page returns to Show and the store keeps "true".
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(m_runs, 1);
    EXPECT_TRUE(page.ShowDuplicates()) << c.code;
    EXPECT_EQ(Stored(ClientPrefShowDupTrans), "true");
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "No duplicates were found, the Hide selection has been canceled because it does "
                                  "not apply"});
  }
}

TEST_F(DuplicatePages, HideWithDuplicatesStoresItAndMarksTheirAccounts) {
  // The symbol comes first because adding it restarts the engine, and the trades need it to be
  // known.
  AddSymbol("DUP");
  TransRecord original = TradeRecord("DUP", TransActionBuy, 10, 5.0, "2010-03-01 10:00:00", 1);
  const std::string first = StoreTrade(original);
  TransRecord again = TradeRecord("DUP", TransActionBuy, 10, 5.0, "2010-03-01 10:00:00", 1);
  const std::string second = StoreTrade(again);
  // The same trade in account 2 is a control: it looks like a duplicate but is not flagged as one.
  TransRecord other = TradeRecord("DUP", TransActionBuy, 10, 5.0, "2010-03-01 10:00:00", 2);
  StoreTrade(other);
  // The finder of this test only returns an answer, so the second trade is flagged by hand, with a
  // reference to the first.
  ASSERT_TRUE(Exec("update trans_table set trans_dup = 1, trans_ref_id = " + first + " where trans_id = " + second));
  Finder(1, true);
  // Placed after the trades are stored, so that a check left pending by storing them is not taken
  // for the page's work.
  ClearChecks();
  HPropDuplicatePage page(Prefs());
  page.OnHide();
  EXPECT_TRUE(page.OnApply());
  EXPECT_FALSE(page.ShowDuplicates());
  EXPECT_EQ(Stored(ClientPrefShowDupTrans), "false");
  EXPECT_TRUE(Messages().Messages().empty());
  // Hiding the flagged trade changes what account 1 holds, so that account is marked for a check.
  // Account 2 has no flagged trade and stays unmarked.
  EXPECT_TRUE(HSelectionManager::Instance()->IsInvalidCheckPending(1));
  EXPECT_FALSE(HSelectionManager::Instance()->IsInvalidCheckPending(2));

  // Update runs the finder and marks nothing; an unchanged choice does nothing.
  m_runs = 0;
  HPropDuplicatePage update(Prefs());
  // Update runs the finder at once and does not wait for OnApply. The count is still 1 after
  // OnApply, since without a changed choice there is nothing to run or store.
  update.OnUpdate();
  EXPECT_EQ(m_runs, 1);
  EXPECT_FALSE(update.IsModified());
  EXPECT_TRUE(update.OnApply());
  EXPECT_EQ(m_runs, 1);
}

TEST_F(DuplicatePages, WithoutTheFinderHideAndUpdateDoNothing) {
  HPropDuplicatePage page(Prefs());
  // No finder is installed here, because the test does not call Finder and TearDown clears the one
  // of any earlier test. Hide then has nothing to rely on, so the page stays on Show and
  // unmodified.
  EXPECT_FALSE(HPropDuplicatePage::HasFinder());
  page.OnHide();
  page.OnUpdate();
  EXPECT_TRUE(page.ShowDuplicates());
  EXPECT_FALSE(page.IsModified());
}

// ---------------------------------------------------------- Follow-ups

// Records what the program does after the sheet and passes the engine's
// steps on to the real engine.
class RecordingFollowUp : public IPreferenceFollowUp {
 public:
  // Recorded only and not passed on, like the research home, report preferences and criteria
  // steps: the test needs their order, not their effect.
  void ApplyAcquiredDateColumn() override { calls.push_back("AcquiredColumn"); }
  void NavigateResearchHome() override { calls.push_back("ResearchHome"); }
  // Recorded before it is passed on, so a step that leads to another one still stands first in the
  // list.
  void ApplyAllCorporateActions() override {
    calls.push_back("ApplyAll");
    IPreferenceFollowUp::ApplyAllCorporateActions();
  }
  void ReloadAndRegroup() override {
    calls.push_back("Regroup");
    IPreferenceFollowUp::ReloadAndRegroup();
  }
  void NotifyAllPages() override {
    calls.push_back("Notify");
    IPreferenceFollowUp::NotifyAllPages();
  }
  void UpdateReportPreferences() override { calls.push_back("ReportPrefs"); }
  // The view id becomes part of the entry, so the tests also check which screens are synchronised
  // and in what order.
  void SyncFromCriteria(int viewId) override { calls.push_back("Sync" + std::to_string(viewId)); }
  std::vector<std::string> calls;
};

TEST_F(PreferencePages, WhatFollowsTheSheet) {
  using Calls = std::vector<std::string>;
  // These two steps come first whatever was changed; each case lists what has to follow them.
  const Calls always = {"AcquiredColumn", "ResearchHome"};
  struct Case {
    const char* what;
    // Changes the preferences in memory or the sheet's flags, in place of a user working in the
    // pages.
    std::function<void(CClientPreferences&, PreferenceSheetFlags&)> change;
    Calls then;
  } cases[] = {
      {"nothing", [](CClientPreferences&, PreferenceSheetFlags&) {}, {"Notify"}},
      {"screen precision", [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetInt(ClientPrefScreensPrecision, 4); },
       {"Notify", "Notify"}},
      {"rounding", [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetBool(ClientPrefPrecisionType, true); },
       {"Notify", "Notify"}},
      {"acquired dates", [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetInt(ClientPrefAcquiredDatePref, 0); },
       {"Notify", "Notify"}},
      {"the interval's date part",
       [](CClientPreferences& p, PreferenceSheetFlags&) {
         // Only the time part of the interval counts. A date with midnight leaves the interval as
         // it was, so the costly regrouping is not run; the next case, five minutes, does start
         // it.
         p.SetString(ClientPrefWashLotInterval, "01/02/2003 00:00:00");
       },
       {"Notify"}},
      {"the interval's time",
       [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetString(ClientPrefWashLotInterval, "00:05:00"); },
       {"ApplyAll", "Regroup", "Notify"}},
      {"wash sales", [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetBool(ClientPrefWashSale, true); },
       {"ApplyAll", "Regroup", "Notify"}},
      {"duplicates hidden", [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetBool(ClientPrefShowDupTrans, false); },
       {"ApplyAll", "Regroup", "Notify"}},
      {"matching method", [](CClientPreferences& p, PreferenceSheetFlags&) { p.SetString(ClientPrefGroupMethod, "lifo"); },
       {"ApplyAll", "Regroup", "Notify"}},
      {"report preferences", [](CClientPreferences&, PreferenceSheetFlags& f) { f.reportPrefsChanged = true; },
       {"ReportPrefs", "Notify"}},
      {"columns", [](CClientPreferences&, PreferenceSheetFlags& f) { f.columnOrderChanged = true; },
       {"Sync127", "Sync130", "Sync129", "Notify"}},
      {"wash sales and columns",
       [](CClientPreferences& p, PreferenceSheetFlags& f) {
         // The regrouping takes precedence: with both changes made, the three Sync steps that a
         // column change brings on its own do not run.
         p.SetBool(ClientPrefWashSale, true);
         f.columnOrderChanged = true;
       },
       {"ApplyAll", "Regroup", "Notify"}},
  };
  for (const Case& c : cases) {
    // Reads the stored values again, which drops the changes the case before made in memory, so
    // the cases do not depend on their order.
    ASSERT_TRUE(Prefs().Load("1"));
    // The follow-up is decided by comparing this snapshot with the preferences afterwards, so it
    // has to be taken before the change.
    const PreferenceSnapshot before = PreferenceSnapshot::Take(Prefs());
    PreferenceSheetFlags flags;
    c.change(Prefs(), flags);
    RecordingFollowUp followUp;
    CarryPreferencesOver(Prefs(), before, flags, followUp);
    Calls expected = always;
    expected.insert(expected.end(), c.then.begin(), c.then.end());
    EXPECT_EQ(followUp.calls, expected) << c.what;
  }
  // The program-wide values follow the last case's preferences.
  EXPECT_TRUE(GetGroupManager()->GetWashSale());
}

TEST_F(PreferencePages, TheProgramWideValuesFollowTheSheet) {
  const PreferenceSnapshot before = PreferenceSnapshot::Take(Prefs());
  Prefs().SetInt(ClientPrefScreensPrecision, 5);
  Prefs().SetInt(ClientPrefExportsPrecision, 4);
  Prefs().SetInt(ClientPrefDefaultPrecision, 5);
  Prefs().SetString(27, "sequence");
  Prefs().SetBool(ClientPrefShowDupTrans, false);
  Prefs().SetString(ClientPrefWashLotInterval, "00:00:07");
  // The precisions are program-wide and read by other tests. This object looks after the screens'
  // and the default one; the exports' one is saved separately below.
  PrecisionsKept kept;
  kept.Set(g_nScreensPrecision, g_nDefaultPrecision);
  const int exports = g_nExportsPrecision;
  RecordingFollowUp followUp;
  EXPECT_TRUE(CarryPreferencesOver(Prefs(), before, {}, followUp));
  EXPECT_EQ(g_nScreensPrecision, 5);
  EXPECT_EQ(g_nExportsPrecision, 4);
  EXPECT_EQ(g_nDefaultPrecision, 5);
  EXPECT_TRUE(g_bTradeSequenceNotByTime);
  EXPECT_FALSE(g_bShowDuplicates);
  // The text 00:00:07 reaches the group manager as seven seconds.
  EXPECT_EQ(GetGroupManager()->GetWashLotInterval().GetSecond(), 7);
  // Put back by hand at the end, together with the two switches. The EXPECT checks above do not
  // leave the test, so this is reached even when one of them fails.
  kept.Restore();
  g_nExportsPrecision = exports;
  g_bTradeSequenceNotByTime = false;
  g_bShowDuplicates = true;
}

// Wash sales switched off on the page: after the sheet the loss of a sale
// followed by a purchase within 30 days is no longer disallowed.
TEST_F(PreferencePages, WashSalesOffLeavesThePairsWithoutWashAdjustment) {
  AddSymbol("WASH");
  // The sale loses 100 x (10 - 5) = 500. The purchase of 100 shares five days later lies within
  // the 30 days, so the whole loss is disallowed.
  for (TransRecord rec : {TradeRecord("WASH", TransActionBuy, 100, 10.0, "2010-03-01 10:00:00"),
                          TradeRecord("WASH", TransActionSale, 100, 5.0, "2010-03-10 10:00:00"),
                          TradeRecord("WASH", TransActionBuy, 100, 6.0, "2010-03-15 10:00:00")})
    StoreTrade(rec);
  StoreAndReload(ClientPrefWashSale, "true");
  // Fetched after AddSymbol, because that call stops the engine and starts it again.
  HGroupManager* groups = GetGroupManager();
  ASSERT_TRUE(groups->GetWashSale());
  // The pairs are built anew with the switch on, so that the amount checked next reflects it.
  groups->ReloadAndRegroup();
  // Adds up the wash adjustments of the symbol's pairs. The groups are fetched on each call, so
  // the sum after a regrouping is taken from the current pairs.
  auto washed = [&] {
    double total = 0;
    auto range = groups->GetGroups()->SymbolRange("WASH");
    for (auto it = range.first; it != range.second; ++it) total += it->second->m_WashAdj.Total();
    return total;
  };
  ASSERT_DOUBLE_EQ(washed(), 500.0);

  // Taken before the page saves. A snapshot taken after OnApply would already hold the new value,
  // and no difference would be found to regroup for.
  const PreferenceSnapshot before = PreferenceSnapshot::Take(Prefs());
  HPropWashPage page(Prefs());
  page.OnWashOff();
  ASSERT_TRUE(page.OnApply());
  // The recorder hands the regrouping on to the real engine, so the pairs do change and the
  // adjustment falls from 500 to 0.
  RecordingFollowUp followUp;
  EXPECT_TRUE(CarryPreferencesOver(Prefs(), before, {}, followUp));
  EXPECT_FALSE(groups->GetWashSale());
  EXPECT_DOUBLE_EQ(washed(), 0.0);
}

}  // namespace
}  // namespace qmtest
