// The helpful-advice texts: stepping through a screen's list, the start-up
// prompts and the tip of the day.
#include <gtest/gtest.h>

#include <string>

#include "core/AppState.h"
#include "screens/framework/HAdviceMap.h"

namespace {

// Pins down how HAdviceMap walks a screen's list of texts and reports which directions remain
// open. GetAdvice with true opens a key at the given index, and with false moves the shown index
// by one. Step, called after it with the same key and direction, writes the button status without
// moving the index. Tests that step, seed or replace texts build their own map, so the shared
// instance keeps its state.
const std::string kNone = "No Helpful Advice available for this view";

TEST(Advice, OneTextDisablesBothDirections) {
  HAdviceMap map;
  EXPECT_EQ(map.GetAdvice(true, 128, 0).rfind("The Research Screen provides", 0), 0u);
  int status = 0;
  map.Step(128, status, HAdviceMap::kOpened);
  EXPECT_EQ(status, HAdviceMap::kSingle);
}

// Key 126 holds eleven texts, so ten moves lead from index 0 to index 10, where the status first
// becomes kAtLast.
TEST(Advice, NextReachesTheLastTextAndPreviousTheFirst) {
  HAdviceMap map;
  EXPECT_EQ(map.GetAdvice(true, 126, 0), map.GetAdviceAt(126, 0));
  int status = 0;
  map.Step(126, status, HAdviceMap::kOpened);
  // Opening on the first of several texts gives 0; kAtFirst is expected after a move back to it.
  EXPECT_EQ(status, 0);
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(map.GetAdvice(false, 126, HAdviceMap::kNext), map.GetAdviceAt(126, i));
    map.Step(126, status, HAdviceMap::kNext);
    EXPECT_EQ(status, i == 10 ? HAdviceMap::kAtLast : 0) << i;
  }
  // Past the end it stays on the last text.
  EXPECT_EQ(map.GetAdvice(false, 126, HAdviceMap::kNext), map.GetAdviceAt(126, 10));

  map.GetAdvice(true, 127, 0);
  map.GetAdvice(false, 127, HAdviceMap::kNext);
  // The loop left kAtLast here; clearing it lets the check below see what this Step writes.
  status = 0;
  EXPECT_EQ(map.GetAdvice(false, 127, HAdviceMap::kPrevious), map.GetAdviceAt(127, 0));
  map.Step(127, status, HAdviceMap::kPrevious);
  EXPECT_EQ(status, HAdviceMap::kAtFirst);
  // Before the start it stays on the first text.
  EXPECT_EQ(map.GetAdvice(false, 127, HAdviceMap::kPrevious), map.GetAdviceAt(127, 0));
}

TEST(Advice, UnknownKeyHasNoAdviceAndANewKeyStartsAgain) {
  HAdviceMap map;
  EXPECT_EQ(map.GetAdvice(true, 999, 0), kNone);
  int status = 0;
  map.Step(999, status, HAdviceMap::kOpened);
  EXPECT_EQ(status, HAdviceMap::kSingle);
  EXPECT_EQ(map.GetAdviceAt(999, 0), kNone);
  // Key 61345 has five texts, indexes 0 to 4, so 5 and -1 are the nearest indexes outside the
  // list.
  EXPECT_EQ(map.GetAdviceAt(61345, 5), kNone);
  EXPECT_EQ(map.GetAdviceAt(61345, -1), kNone);

  // Leaves the shown index at 2. Were it carried over to key 137, the next move would give text 3
  // instead of text 1.
  map.GetAdvice(true, 129, 0);
  map.GetAdvice(false, 129, HAdviceMap::kNext);
  map.GetAdvice(false, 129, HAdviceMap::kNext);
  // Another key: the shown index starts over, then moves by one.
  EXPECT_EQ(map.GetAdvice(false, 137, HAdviceMap::kNext), map.GetAdviceAt(137, 1));
}

TEST(Advice, TheTipOfTheDayNeverRepeatsAndNeverStartsWithTextOne) {
  for (unsigned seed : {1u, 2u, 3u, 77u}) {
    HAdviceMap map;
    map.Seed(seed);
    std::string previous = map.GetCurrentAdvice();
    EXPECT_NE(previous, map.GetAdviceAt(131, 0)) << seed;
    // Only neighbouring tips are compared: 51 draws from eight texts must come back to earlier
    // ones.
    for (int i = 0; i < 50; ++i) {
      const std::string next = map.GetCurrentAdvice();
      EXPECT_NE(next, previous);
      EXPECT_NE(next, kNone);
      previous = next;
    }
  }
}

TEST(Advice, ShortWelcomeListsAreGuarded) {
  HAdviceMap map;
  // With one text there is no other to switch to, so the rule against repeats gives way and the
  // same text returns.
  map.SetTexts(131, {"only"});
  EXPECT_EQ(map.GetCurrentAdvice(), "only");
  EXPECT_EQ(map.GetCurrentAdvice(), "only");
  map.SetTexts(131, {});
  EXPECT_EQ(map.GetCurrentAdvice(), kNone);
  EXPECT_EQ(map.PickRandomIndex(), -1);
}

TEST(Advice, TextsAreUtf8AndTheWelcomeListTakesTheScreensTexts) {
  HAdviceMap& map = HAdviceMap::Instance();
  // Adding or removing a text changes these counts, and for key 126 also the last index used in
  // the stepping test.
  EXPECT_EQ(map.GetCount(61345), 5);
  EXPECT_EQ(map.GetCount(126), 11);
  EXPECT_EQ(map.GetCount(127), 9);
  EXPECT_EQ(map.GetCount(129), 8);
  EXPECT_EQ(map.GetCount(130), 2);
  EXPECT_EQ(map.GetCount(131), 8);
  EXPECT_EQ(map.GetCount(137), 5);
  // The literal is split before "All" because A is a hex digit and would otherwise be read as part
  // of the \x9C escape.
  EXPECT_NE(map.GetAdviceAt(126, 0).find("selecting \xE2\x80\x9C" "All\xE2\x80\x9D from"), std::string::npos);
  const std::string prompt = map.GetAdviceAt(61345, 3);
  EXPECT_NE(prompt.find("broker\xE2\x80\x99s"), std::string::npos);
  EXPECT_NE(prompt.find("Quicken\xC2\xAE/Money\xC2\xAE"), std::string::npos);
  EXPECT_NE(prompt.find(std::string("send the file to ") + kSupportMailAddress + ".  Include"), std::string::npos);
  EXPECT_NE(map.GetAdviceAt(126, 4).find(std::string("contact ") + kSupportMailAddress + " and"), std::string::npos);
  EXPECT_NE(map.GetAdviceAt(129, 2).find("Change Groups \xE2\x80\x93 Manual Groups"), std::string::npos);
  EXPECT_NE(map.GetAdviceAt(126, 0).find("transactions.\n\nYou can"), std::string::npos);
  // The welcome list must match the screens' texts exactly, so an edit to one copy alone fails
  // here.
  EXPECT_EQ(map.GetAdviceAt(131, 0), map.GetAdviceAt(126, 3));
  EXPECT_EQ(map.GetAdviceAt(131, 7), map.GetAdviceAt(137, 4));
}

}  // namespace

namespace {

TEST(Advice, TheMendedTextsReadAsSentences) {
  HAdviceMap advice;
  // Each row pairs a phrase the text must contain with one it must not; the search is
  // case-sensitive, so "Would you" and "Would You" differ.
  const struct {
    int key;
    int index;
    const char* holds;
    const char* never;
  } cases[] = {
      {HAdviceMap::kStartupKey, 0, "Welcome to Quillmark Pro, an essential tool", "Pro.,"},
      {HAdviceMap::kStartupKey, 2, "Would you like to Sync Now?", "Would You"},
      // The Accounts screen's own list has no "All": the advice points to the
      // screens whose lists have it.
      {126, 0, "from the Account drop down list of the Transactions or Reports screen", "list (upper left of screen)"},
  };
  for (const auto& c : cases) {
    const std::string text = advice.GetAdviceAt(c.key, c.index);
    EXPECT_NE(text.find(c.holds), std::string::npos) << text;
    EXPECT_EQ(text.find(c.never), std::string::npos) << text;
  }
}

}  // namespace
