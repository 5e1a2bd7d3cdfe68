// Which rows of an import a refused re-apply leaves out: the rows of a
// refused symbol dated up to the day of the latest action of it or of a
// symbol a merger links to it; a row dated after every such action stays,
// and a symbol refused again loses all its rows.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
