// The rules of the Reports screen's window that need no window: spans and the
// status text, the preference states, the post-May-5 window and columns, the
// column fitting, the layout, the totals' places and the print choices.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "screens/reports/HReportsScreen.h"
#include "screens/reports/ReportsViewRules.h"

namespace {

using namespace reportsview;
using platform::COleDateTime;

// Midnight is filled in, so two of these dates lie a whole number of days apart; a case that needs
// a time of day builds its COleDateTime directly.
COleDateTime Day(int y, int m, int d) { return COleDateTime(y, m, d, 0, 0, 0); }

// The state is -1 for shorter than a year, 0 for exactly one and 1 for longer. 1 January to 31
// December 2003 is 364 days apart and gives 0, while 1 January 2004 is 365 days away and gives 1.
// The same 365 days inside 2004 still gives 0. The last case ends at 23:59:59, so a part of a day
// must not push the span over the limit.
TEST(ReportsViewRules, CalendarSpanCountsAYearAs364DaysOr365InLeapYears) {
  const struct {
    COleDateTime from, to;
    int state;
  } cases[] = {
      {Day(2003, 1, 1), Day(2003, 12, 31), 0},
      {Day(2004, 1, 1), Day(2004, 12, 31), 0},
      {Day(2003, 1, 1), Day(2004, 1, 1), 1},
      {Day(2003, 1, 1), Day(2003, 12, 30), -1},
      // Only one year divisible by 4: 365 days is longer than a year.
      {Day(2003, 2, 1), Day(2004, 2, 1), 1},
      {Day(2003, 1, 1), COleDateTime(2003, 12, 31, 23, 59, 59), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CalendarSpanState(c.from, c.to), c.state) << c.from.GetYear() << " " << c.to.GetYear();
}

// Year 0 gives -1 whatever the period is. With another year, periods 0 and 8 give 0 and the other
// periods tried give -1, so both arguments have to be right.
TEST(ReportsViewRules, TaxPeriodSpanIsWholeOnlyForOneYearAllOrFullYear) {
  const struct {
    int year, period, state;
  } cases[] = {{0, 0, -1}, {0, 8, -1}, {3, 0, 0}, {3, 8, 0}, {3, 1, -1}, {3, 5, -1}, {10, 7, -1}};
  for (const auto& c : cases) EXPECT_EQ(TaxPeriodSpanState(c.year, c.period), c.state) << c.year << "/" << c.period;
}

TEST(ReportsViewRules, StatusTextOfModeSpanAndWashState) {
  // The range type picks which span state counts: 0 reads calendar and 1 reads tax. The row {0, 1,
  // 1, 0, 1} is standard although calendar is 1, because only the tax state of 0 is looked at. A
  // state of 1 is reported as "Not 365 days" just as -1 is.
  const struct {
    int mode, rangeType, calendar, tax, wash;
    bool standard;
    std::string text;
  } cases[] = {
      // By Symbol over a whole year.
      {11, 0, 0, -1, 1, false, "Mode = By Symbol"},
      {11, 0, 0, -1, 0, false, "Mode = By Symbol & Wash Sale is Off"},
      // ... over a short range.
      {11, 0, -1, -1, 0, false, "Mode = By Symbol, Not 365 days & Wash Sale is Off"},
      {11, 0, -1, -1, 1, false, "Mode = By Symbol & Not 365 days"},
      // The standard report, and what stops it being one.
      {0, 0, 0, -1, 1, true, ""},
      {0, 1, 1, 0, 1, true, ""},
      {0, 0, 1, 0, 1, false, "Not 365 days"},
      {0, 1, 0, -1, 1, false, "Not 365 days"},
      {0, 0, 0, -1, 0, false, "Wash Sale is Off"},
      {0, 0, -1, -1, 0, false, "Not 365 days & Wash Sale is Off"},
      // Forms 4797 and 6781 (wash state -1) never add the wash text.
      {0, 0, -1, -1, -1, false, "Not 365 days"},
      {11, 0, -1, -1, -1, false, "Mode = By Symbol & Not 365 days"},
      {0, 0, 0, -1, -1, true, ""},
  };
  for (const auto& c : cases) {
    const StatusText status = StatusOf(c.mode, c.rangeType, c.calendar, c.tax, c.wash);
    EXPECT_TRUE(status.valid);
    // In these cases a report is standard exactly when its text is empty. The parts join with " &
    // " before the last one and a comma before that, so three parts read "A, B & C".
    EXPECT_EQ(status.standard, c.standard) << c.text;
    EXPECT_EQ(status.text, c.text);
  }
  // A range type of -1 makes the status invalid even though both span states are 0.
  EXPECT_FALSE(StatusOf(0, -1, 0, 0, 1).valid);
  // By Symbol names the symbol of the report; the other modes are of every
  // symbol and name none.
  EXPECT_EQ(StatusOf(11, 0, 0, -1, 1, "QTSAQ").text, "Mode = By Symbol (QTSAQ)");
  EXPECT_EQ(StatusOf(11, 0, -1, -1, 0, "QTSAQ").text, "Mode = By Symbol (QTSAQ), Not 365 days & Wash Sale is Off");
  EXPECT_TRUE(StatusOf(0, 0, 0, -1, 1, "QTSAQ").standard);
  EXPECT_EQ(StatusOf(0, 0, -1, -1, 1, "QTSAQ").text, "Not 365 days");
}

TEST(ReportsViewRules, PreferenceStatesAndPaneTextsByKind) {
  // The date state is the reverse of the acquired flag: kind 0 with wash on gives 0 when acquired
  // is true and 1 when it is false. With wash off, kind 0 gives -1, the value whose pane text is
  // empty. Kinds 3 and 4 give -1 for both states whatever the flags are.
  const struct {
    int kind;
    bool wash, acquired;
    int washState, dateState;
  } cases[] = {{0, true, true, 1, 0},   {0, true, false, 1, 1},  {0, false, true, 0, -1}, {2, true, false, 1, 1},
               {1, true, true, 1, -1},  {1, false, true, 0, -1}, {5, true, true, 1, -1},  {6, false, false, 0, -1},
               {3, true, true, -1, -1}, {4, false, true, -1, -1}};
  for (const auto& c : cases) {
    const PreferenceStates states = PreferenceStatesOf(c.kind, c.wash, c.acquired);
    EXPECT_EQ(states.wash, c.washState) << c.kind;
    EXPECT_EQ(states.date, c.dateState) << c.kind;
  }
  EXPECT_EQ(WashPaneText(-1), "");
  EXPECT_EQ(WashPaneText(0), "Wash Sale Adjust: OFF");
  EXPECT_EQ(WashPaneText(1), "Wash Sale Adjust: ON");
  EXPECT_EQ(DatePaneText(-1), "");
  EXPECT_EQ(DatePaneText(0), "Date Preferences: OFF");
  EXPECT_EQ(DatePaneText(1), "Date Preferences: ON");
}

TEST(ReportsViewRules, PanelsShowTheirKindsControlsOnly) {
  EXPECT_EQ(PanelOf(0).lists, (std::vector<int>{1075, 1076, 1077}));
  EXPECT_EQ(PanelOf(3).texts, (std::vector<int>{1099, 1094, 1089}));
  EXPECT_EQ(PanelOf(4).lists, std::vector<int>{1367});
  EXPECT_EQ(PanelOf(5).texts.size(), 12u);
  EXPECT_EQ(PanelOf(6).frames, (std::vector<int>{1481, 1078}));
  // Kinds on either side of the range, 7 and -1, must yield an empty panel, so a caller may pass
  // them.
  EXPECT_TRUE(PanelOf(7).lists.empty());
  EXPECT_TRUE(PanelOf(-1).lists.empty());
  // The post-May-5 totals belong to no panel: only the post-May-5 rule shows
  // them.
  for (int kind = 0; kind < kKindCount; ++kind)
    for (int id : PostMay5Texts(kind)) {
      const auto& texts = PanelOf(kind).texts;
      EXPECT_EQ(std::count(texts.begin(), texts.end(), id), 0) << id;
    }
  // A count of exactly 1 catches both a control left out of the combined list and one entered
  // twice.
  for (int id : {1075, 1082, 1367, 1347, 1187, 1079, 1101, 1050, 1411, 1353, 1030})
    EXPECT_EQ(std::count(AllPanelControls().begin(), AllPanelControls().end(), id), 1) << id;
}

TEST(ReportsViewRules, PostMay5WindowEndsAndColumns) {
  // Only the end date is passed in. The window runs from 6 May 2003 through the last second of 31
  // December 2003; one second before it starts and midnight after it ends are both outside.
  const struct {
    HDateTime end;
    bool shown;
  } cases[] = {{HDateTime(2003, 5, 6, 0, 0, 0), true},
               {HDateTime(2003, 12, 31, 0, 0, 0), true},
               {HDateTime(2003, 12, 31, 23, 59, 59), true},
               {HDateTime(2003, 5, 5, 23, 59, 59), false},
               {HDateTime(2004, 1, 1, 0, 0, 0), false}};
  for (const auto& c : cases) EXPECT_EQ(HReportsScreen::EndsPostMay5(c.end), c.shown);

  // Flattens each state to a pair so whole lists compare at once, order included. A fixed column
  // is coded as -width - 1, which keeps a fixed width of 0 (-1) apart from an unfixed 0.
  auto widths = [](const std::vector<ColumnState>& states) {
    std::vector<std::pair<int, int>> out;
    for (const ColumnState& s : states) out.emplace_back(s.column, s.fixed ? -s.width - 1 : s.width);
    return out;
  };
  using W = std::vector<std::pair<int, int>>;
  EXPECT_EQ(widths(PostMay5Columns(1075, true)), (W{{6, 80}, {7, 80}}));
  EXPECT_EQ(widths(PostMay5Columns(1082, false)), (W{{7, -1}}));
  EXPECT_EQ(widths(PostMay5Columns(1367, true)), (W{{1, 120}, {2, 140}, {3, 120}, {4, 140}, {5, 120}, {6, 140}}));
  EXPECT_EQ(widths(PostMay5Columns(1367, false)), (W{{2, -1}, {4, -1}, {6, -1}}));
  EXPECT_TRUE(PostMay5Columns(1347, true).empty());
  // The flag swaps the two columns: one is fixed at 0 and the other gets 80, with the fixed one
  // listed first.
  EXPECT_EQ(widths(AcquiredColumns(true)), (W{{2, -1}, {1, 80}}));
  EXPECT_EQ(widths(AcquiredColumns(false)), (W{{1, -1}, {2, 80}}));
}

TEST(ReportsViewRules, FittingScalesTheColumnsAndKeepsHiddenOnesAtZero) {
  const std::vector<int> widths = {200, 80, 0, 80, 100, 100, 80, 0};
  // With false, list 1075 leaves its eighth column out of the fitting; with true all eight count.
  // List 1347 keeps its 11 with false.
  const int count = FittedColumnCount(1075, 8, false);
  EXPECT_EQ(count, 7);
  // The seven counted widths add up to 640, so 960 scales them by 1.5: 200 becomes 300 and 80
  // becomes 120. The last counted column gets 119 instead of 120, which makes the sum 959.
  EXPECT_EQ(FitColumns(widths, count, 960), (std::vector<int>{300, 120, 0, 120, 150, 150, 119, 0}));
  // Again at another width: the hidden columns stay at 0.
  const std::vector<int> again = FitColumns(FitColumns(widths, count, 960), count, 500);
  EXPECT_EQ(again[2], 0);
  EXPECT_EQ(again[7], 0);
  EXPECT_EQ(FittedColumnCount(1075, 8, true), 8);
  EXPECT_EQ(FittedColumnCount(1347, 11, false), 11);
  // Nothing to scale, or nothing to scale to: the widths stay.
  EXPECT_EQ(FitColumns({0, 0, 0}, 3, 960), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(FitColumns(widths, count, 0), widths);
  EXPECT_EQ(FitColumns(widths, 0, 960), widths);
}

TEST(ReportsViewRules, ListsLieByTheLayoutFormulas) {
  const struct {
    int id, top, bottom;
  } cases[] = {{1075, 135, 299}, {1076, 345, 409}, {1077, 455, 519}, {1187, 121, 375}, {1079, 407, 518},
               {1082, 135, 519}, {1367, 135, 519}, {1347, 150, 519}};
  for (const auto& c : cases) {
    // In an 800 by 530 area the sides sit 11 in from each edge, giving 11 and 789. The lowest
    // lists end at 519, also 11 short, except 1079, which ends at 518.
    const Rect r = ListRect(c.id, 800, 530);
    EXPECT_EQ(r.top, c.top) << c.id;
    EXPECT_EQ(r.bottom, c.bottom) << c.id;
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.right, 789);
  }
  // Each totals row lies 14 above the top of its list: 135 - 14 = 121, 345 - 14 = 331 and 455 - 14
  // = 441.
  EXPECT_EQ(TotalsRowY(1075, 530), 121);
  EXPECT_EQ(TotalsRowY(1076, 530), 331);
  EXPECT_EQ(TotalsRowY(1077, 530), 441);
  EXPECT_EQ(TotalsRowY(1367, 530), 121);
}

TEST(ReportsViewRules, TotalsOfEachList) {
  EXPECT_EQ(TotalsOf(1075).front(), std::make_pair(4, 1096));
  EXPECT_EQ(TotalsOf(1367).size(), 6u);
}

TEST(ReportsViewRules, CriteriaDates) {
  const COleDateTime now(2011, 6, 15, 12, 0, 0);
  const COleDateTime last(2011, 6, 15, 23, 59, 59);
  COleDateTime invalid;
  // The status is set explicitly, so the case does not depend on what a default-constructed date
  // reports.
  invalid.SetStatus(COleDateTime::invalid);
  // An invalid date falls back to now, a date past last is cut to last, and an earlier valid date
  // comes back unchanged.
  EXPECT_EQ(CriteriaDate(invalid, now, last), now);
  EXPECT_EQ(CriteriaDate(Day(2012, 1, 1), now, last), last);
  EXPECT_EQ(CriteriaDate(Day(2010, 1, 1), now, last), Day(2010, 1, 1));

}

TEST(ReportsViewRules, PrintChoicesByKind) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    // Kinds up to 4 need a printable report and have no label restriction; from 5 on both answers
    // flip.
    EXPECT_EQ(NeedsPrintableReport(kind), kind <= 4) << kind;
    EXPECT_EQ(LabelRestriction(kind), kind >= 5 ? 1 : 0) << kind;
    // The flag matters only for kind 4, which turns landscape when it is true. Lower kinds stay
    // portrait and higher ones are landscape either way.
    EXPECT_EQ(NeedsLandscape(kind, false), kind >= 5) << kind;
    EXPECT_EQ(NeedsLandscape(kind, true), kind >= 4) << kind;
  }
}

}  // namespace
