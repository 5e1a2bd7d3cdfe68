// Which rows of an import a refused re-apply leaves out: the rows of a
// refused symbol dated up to the day of the latest action of it or of a
// symbol a merger links to it; a row dated after every such action stays,
// and a symbol refused again loses all its rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/events/RefusedReapplyRows.h"
#include "tests/model/events/CorpEventFixture.h"

namespace {

using corpeventtest::CorpEventTest;

class RefusedReapplyRowsTest : public CorpEventTest {};

TEST_F(RefusedReapplyRowsTest, OnlyRowsUpToTheLatestActionOfTheRefusedSymbolsUnitAreLeftOut) {
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1)), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "09/04/2012", 1, "1", "1")), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "NEWCO", "NEWCO", "10/15/2012", 1)), 0);

  RefusedReapplyRows rows;
  EXPECT_TRUE(rows.Empty());
  EXPECT_TRUE(rows.Take({"IBM", "HPQ", "NEWCO", "KIDS"}, "first refusal"));
  EXPECT_FALSE(rows.Empty());
  struct Case {
    const char* symbol;
    const char* traded;
    bool leftOut;
  };
  const Case cases[] = {
      {"IBM", "05/31/2012 10:00:00", true},
      {"IBM", "06/01/2012 15:00:00", true},  // the action's own day
      {"IBM", "06/02/2012 09:00:00", false},
      {"IBM", "", true},                     // no date to show it lies after
      {"HPQ", "10/01/2012 10:00:00", true},  // before the split of the merger's target
      {"HPQ", "10/16/2012 10:00:00", false},
      {"NEWCO", "09/01/2012 10:00:00", true},
      {"NEWCO", "10/16/2012 10:00:00", false},
      {"KIDS", "12/31/2030 10:00:00", true},   // refused without any action: all of it
      {"FUNDX", "01/01/2012 10:00:00", false},  // not refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + c.traded);
    EXPECT_EQ(rows.LeavesOut(c.symbol, HDateTime(std::string(c.traded))), c.leftOut);
  }
  EXPECT_EQ(rows.NoticeOf("IBM"), "first refusal");
  EXPECT_EQ(rows.NoticeOf("FUNDX"), "");

  // Refused again without those rows: every row of IBM goes; then nothing
  // more can be left out for it.
  EXPECT_TRUE(rows.Take({"IBM"}, "second refusal"));
  EXPECT_TRUE(rows.LeavesOut("IBM", HDateTime(std::string("06/02/2012 09:00:00"))));
  EXPECT_EQ(rows.NoticeOf("IBM"), "second refusal");
  EXPECT_FALSE(rows.Take({"IBM", "KIDS"}, "third refusal"));
  EXPECT_FALSE(rows.LeavesOut("HPQ", HDateTime(std::string("10/16/2012 10:00:00"))));
}

// The search by halves as imports first ran it, written apart: each block
// tried with what was kept, a refused one halved down to single rows.
std::vector<std::size_t> HalvesAsFirstWritten(const std::vector<std::size_t>& candidates,
                                              const RefusedReapplyRows::Takes& takes) {
  std::vector<std::size_t> kept, refused;
  std::vector<std::pair<std::vector<std::size_t>, bool>> todo{{candidates, true}};
  while (!todo.empty()) {
    auto [block, knownRefused] = todo.back();
    todo.pop_back();
    if (block.empty()) continue;
    if (!knownRefused) {
      std::vector<std::size_t> tried = kept;
      tried.insert(tried.end(), block.begin(), block.end());
      if (takes(tried)) {
        kept = tried;
        continue;
      }
    }
    if (block.size() == 1) {
      refused.push_back(block.front());
      continue;
    }
    const std::size_t half = block.size() / 2;
    todo.emplace_back(std::vector<std::size_t>(block.begin() + static_cast<std::ptrdiff_t>(half), block.end()), false);
    todo.emplace_back(std::vector<std::size_t>(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(half)),
                      false);
  }
  std::sort(refused.begin(), refused.end());
  return refused;
}

// Seeded oracles of three kinds: rows bad on their own; pairs of rows bad
// together; and a row rescued by a good row kept before it (a buy that a
// sale takes instead of the held lot). The search by halves gives the same
// rows as first written, in no more tries, whatever the oracle.
TEST(RefusedReapplyRowsSearch, TheSearchByHalvesLeavesOutWhatItFirstDidInNoMoreTries) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    const std::size_t rows = 1 + random() % 40;
    std::vector<std::size_t> candidates(rows);
    for (std::size_t i = 0; i < rows; ++i) candidates[i] = i;
    std::set<std::size_t> bad;
    std::vector<std::pair<std::size_t, std::size_t>> badPairs, rescues;
    for (std::size_t i = 0; i < rows; ++i)
      if (random() % 4 == 0) bad.insert(i);
    for (int k = 0; k < 3; ++k) {
      badPairs.emplace_back(random() % rows, random() % rows);
      rescues.emplace_back(random() % rows, random() % rows);  // rescuer, rescued
    }
    const int kind = static_cast<int>(seed % 3);
    const RefusedReapplyRows::Takes takes = [&](const std::vector<std::size_t>& tried) {
      const std::set<std::size_t> in(tried.begin(), tried.end());
      for (std::size_t row : in) {
        if (!bad.count(row)) continue;
        bool rescued = false;
        if (kind == 2)
          for (const auto& [rescuer, who] : rescues)
            if (who == row && rescuer != row && in.count(rescuer) && !bad.count(rescuer)) rescued = true;
        if (!rescued) return false;
      }
      if (kind == 1)
        for (const auto& [a, b] : badPairs)
          if (a != b && in.count(a) && in.count(b)) return false;
      return true;
    };
    // The whole list is known refused before the search.
    bad.insert(random() % rows);
    int firstTries = 0, tries = 0;
    const auto first = HalvesAsFirstWritten(candidates, [&](const std::vector<std::size_t>& t) {
      ++firstTries;
      return takes(t);
    });
    const auto now = RefusedReapplyRows::Refused(candidates, [&](const std::vector<std::size_t>& t) {
      ++tries;
      return takes(t);
    });
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(now, first);
    EXPECT_LE(tries, firstTries);
  }
}

// The search says how far it got after each try, and stops at Cancel before
// the next try: nothing more is tried and nothing is returned.
TEST(RefusedReapplyRowsSearch, TheSearchReportsItsStepsAndStopsAtCancel) {
  std::vector<std::size_t> candidates(64);
  for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i] = i;
  const auto takes = [](const std::vector<std::size_t>& tried) {
    return std::none_of(tried.begin(), tried.end(), [](std::size_t row) { return row % 9 == 4; });
  };
  int tried = 0;
  std::vector<std::size_t> decided;
  RefusedReapplyRows::Steps steps;
  steps.decided = [&decided](std::size_t done, std::size_t of) {
    EXPECT_EQ(of, 64u);
    decided.push_back(done);
  };
  bool cancel = false;
  steps.canceled = [&cancel] { return cancel; };
  const auto counted = [&](const std::vector<std::size_t>& t) {
    // Cancel is pressed during the fifth try.
    if (++tried == 5) cancel = true;
    return takes(t);
  };
  bool canceled = false;
  EXPECT_TRUE(RefusedReapplyRows::Refused(candidates, counted, steps, canceled).empty());
  EXPECT_TRUE(canceled);
  EXPECT_EQ(tried, 5);
  ASSERT_FALSE(decided.empty());
  EXPECT_TRUE(std::is_sorted(decided.begin(), decided.end()));

  // Not canceled: every row decided in the end.
  cancel = false;
  tried = -1000;
  decided.clear();
  const auto refused = RefusedReapplyRows::Refused(candidates, counted, steps, canceled);
  EXPECT_FALSE(canceled);
  EXPECT_EQ(refused, (std::vector<std::size_t>{4, 13, 22, 31, 40, 49, 58}));
  ASSERT_FALSE(decided.empty());
  EXPECT_EQ(decided.back(), 64u);
}

// One probe that names the rows closing the lots it would refuse settles
// the search: those rows are left out without a try of the halves, and a
// refusal of the same symbol after it is searched again, not taken as all
// of the symbol's rows. A probe that cannot tell, or the halves asked for,
// searches by halves.
TEST_F(RefusedReapplyRowsTest, AProbeThatNamesTheRowsLeavesThemOutAndASecondRefusalIsSearchedAgain) {
  ASSERT_GT(Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2012", 1)), 0);
  const std::vector<std::size_t> candidates{3, 5, 8, 13};
  const auto takes = [](const std::vector<std::size_t>& tried) {
    return std::find(tried.begin(), tried.end(), 2u) == tried.end() &&
           std::find(tried.begin(), tried.end(), 3u) == tried.end();
  };
  struct Case {
    const char* name;
    bool ran, refused, explained;
    std::vector<std::size_t> culprits;  // places in the list probed
    bool halves;
    std::vector<std::size_t> expected;
    bool probedAgain;  // a refusal of IBM after it is searched again
    bool byHalves;     // the halves were tried
  };
  const Case cases[] = {
      {"named by the probe", true, true, true, {1, 3}, false, {5, 13}, true, false},
      {"taken by the probe", true, false, true, {}, false, {}, false, false},
      {"a refusal the probe cannot tell", true, true, false, {1}, false, {3}, false, true},
      {"a probe that failed", false, false, false, {}, false, {3}, false, true},
      {"the halves asked for", true, true, true, {1, 3}, true, {3}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusedReapplyRows rows;
    ASSERT_TRUE(rows.Take({"IBM"}, "refused"));
    RefusedReapplyRows::SearchByHalvesOnly(c.halves);
    int probes = 0, tries = 0;
    bool canceled = true;
    const auto found = rows.Find(
        {"IBM"}, candidates,
        [&](const std::vector<std::size_t>& tried) {
          ++probes;
          EXPECT_EQ(tried, candidates);
          RefusedReapplyRows::Probe probe;
          probe.ran = c.ran;
          probe.refused = c.refused;
          probe.explained = c.explained;
          probe.culprits = c.culprits;
          return probe;
        },
        [&](const std::vector<std::size_t>& added) {
          ++tries;
          return takes(added);
        },
        RefusedReapplyRows::Steps(), canceled);
    RefusedReapplyRows::SearchByHalvesOnly(false);
    EXPECT_FALSE(canceled);
    EXPECT_EQ(found, c.expected);
    EXPECT_EQ(probes, c.halves ? 0 : 1);
    EXPECT_EQ(tries > 0, c.byHalves);
    // Refused again: searched again after a probe, else all of it goes.
    EXPECT_TRUE(rows.Take({"IBM"}, "refused again"));
    EXPECT_EQ(rows.LeavesOut("IBM", HDateTime(std::string("06/02/2012 09:00:00"))), !c.probedAgain);
  }

  // A probe named rows, and refused again with none left to search: the
  // next refusal takes all of the symbol's rows (no endless search).
  RefusedReapplyRows rows;
  ASSERT_TRUE(rows.Take({"IBM"}, "refused"));
  bool canceled = false;
  const auto named = [](const std::vector<std::size_t>&) {
    RefusedReapplyRows::Probe probe;
    probe.ran = probe.refused = probe.explained = true;
    probe.culprits = {0};
    return probe;
  };
  const auto never = [](const std::vector<std::size_t>&) { return false; };
  EXPECT_EQ(rows.Find({"IBM"}, {7}, named, never, RefusedReapplyRows::Steps(), canceled),
            std::vector<std::size_t>{7});
  ASSERT_TRUE(rows.Take({"IBM"}, "refused again"));
  EXPECT_FALSE(rows.LeavesOut("IBM", HDateTime(std::string("06/02/2012 09:00:00"))));
  EXPECT_TRUE(rows.Find({"IBM"}, {}, named, never, RefusedReapplyRows::Steps(), canceled).empty());
  ASSERT_TRUE(rows.Take({"IBM"}, "and again"));
  EXPECT_TRUE(rows.LeavesOut("IBM", HDateTime(std::string("06/02/2012 09:00:00"))));
}

}  // namespace

