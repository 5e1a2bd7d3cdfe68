// The prior-year archive over seeded random histories of lots, sales,
// splits, reverse splits, spin-offs, returns of capital and mergers, with the engine running: while the
// archive holds its trades, the years after the cut-off report as they did
// and the same lots are held; after the restore (and a start), every year
// reports as before the archive and the same lots are held; and every
// corporate action left the database whole or stayed whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// One dated step of a history.
struct Step {
  int day = 0;  // days after 01/01/2011
  enum Kind { kBuy, kSale, kSplit, kReverse, kMerge, kSpinOff, kReturnOfCapital } kind = kBuy;
  std::string symbol;
  double quantity = 0.0;
  double price = 0.0;
};

// The calendar date of a count of days after 01/01/2011.
void DateOf(int day, int& year, int& month, int& dayOfMonth) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  year = 2011;
  month = 1;
  dayOfMonth = 1 + day;
  while (true) {
    const bool leap = year % 4 == 0;
    const int length = kLengths[month - 1] + (month == 2 && leap ? 1 : 0);
    if (dayOfMonth <= length) return;
    dayOfMonth -= length;
    if (++month > 12) month = 1, ++year;
  }
}

std::string DayText(int day, const char* time) {
  int year = 0, month = 0, dayOfMonth = 0;
  DateOf(day, year, month, dayOfMonth);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %s", year, month, dayOfMonth, time);
  return text;
}

std::string UsDay(int day) {
  int year = 0, month = 0, dayOfMonth = 0;
  DateOf(day, year, month, dayOfMonth);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", month, dayOfMonth, year);
  return text;
}

// A history of account 1 in AAA (and BBB, which AAA may merge into): lots
// bought, up to two actions on AAA (a split 2 for 1 or 3 for 2, a reverse
// split 1 for 2, a spin-off of BBB, a return of capital, a merger into BBB
// last), and sales of whole shares never
// above the position, which a small model of the positions follows.
std::vector<Step> History(unsigned seed) {
  std::mt19937 random(seed);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::vector<Step> steps;
  const int span = 3 * 365;  // 2011 to 2013
  std::set<int> actionDays;
  const int actions = pick(1, 2);
  for (int i = 0; i < actions; ++i) actionDays.insert(pick(120, span - 30));
  for (int day : actionDays) {
    Step step;
    step.day = day;
    step.symbol = "AAA";
    const int kind = pick(0, 5);
    const Step::Kind kinds[] = {Step::kSplit,   Step::kSplit,   Step::kReverse,
                                Step::kMerge,   Step::kSpinOff, Step::kReturnOfCapital};
    const double ratios[] = {2.0, 1.5, 0.5, 1.0, 0.25, 1.0};
    step.kind = kinds[kind];
    step.quantity = ratios[kind];
    if (step.kind == Step::kMerge && day != *actionDays.rbegin()) step.kind = Step::kSplit, step.quantity = 2.0;
    steps.push_back(step);
  }
  // No trade on an action's day: which of the two comes first is the
  // engine's to say, not the model's.
  std::set<int> taken = actionDays;
  auto tradeDay = [&](int low, int high) {
    int day = pick(low, high);
    while (taken.count(day)) ++day;
    taken.insert(day);
    return day;
  };
  // The first lot early, so that the actions find lots.
  for (int i = pick(1, 3); i > 0; --i)
    steps.push_back({tradeDay(0, i == 1 ? 100 : span - 1), Step::kBuy, "AAA", 20.0 * pick(1, 10),
                     static_cast<double>(pick(10, 50))});
  if (pick(0, 1)) steps.push_back({tradeDay(0, span - 1), Step::kBuy, "BBB", 20.0 * pick(1, 5), 30.0});
  // Sales: dated among the rest, in 2011 to 2014.
  std::vector<int> saleDays;
  for (int i = pick(1, 4); i > 0; --i) saleDays.push_back(tradeDay(1, span + 300));
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.day < b.day; });

  // The positions model: the same days, in order; an action on a day comes
  // before the sales of that day and after its purchases.
  std::map<std::string, double> held;
  std::vector<Step> out;
  size_t next = 0;
  std::sort(saleDays.begin(), saleDays.end());
  for (int saleDay : saleDays) {
    while (next < steps.size() && steps[next].day <= saleDay) {
      const Step& step = steps[next++];
      if (step.kind == Step::kBuy) held[step.symbol] += step.quantity;
      if (step.kind == Step::kSplit || step.kind == Step::kReverse) held["AAA"] *= step.quantity;
      if (step.kind == Step::kMerge) held["BBB"] += held["AAA"], held["AAA"] = 0;
      if (step.kind == Step::kSpinOff) held["BBB"] += held["AAA"] * step.quantity;
      out.push_back(step);
    }
    const std::string symbol = held["AAA"] >= 1 ? "AAA" : "BBB";
    const double whole = std::floor(held[symbol] + 1e-9);
    if (whole < 1) continue;
    const double quantity = pick(0, 1) ? whole : std::max(1.0, std::floor(whole * pick(1, 9) / 10.0));
    held[symbol] -= quantity;
    out.push_back({saleDay, Step::kSale, symbol, quantity, static_cast<double>(pick(10, 60))});
  }
  while (next < steps.size()) out.push_back(steps[next++]);
  return out;
}

class ArchiveRoundTrip : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                     "('BBB', 'BBB', 0)"));
  }

  static void Store(const Step& step) {
    if (step.kind == Step::kBuy || step.kind == Step::kSale) {
      TransRecord rec = qmtest::TradeRecord(step.symbol, step.kind == Step::kBuy ? TransActionBuy : TransActionSale,
                                            step.quantity, step.price,
                                            DayText(step.day, step.kind == Step::kBuy ? "10:00:00" : "15:00:00"));
      qmtest::StoreTrade(rec);
    } else {
      struct Action {
        int type;
        const char *target, *multiple, *divisor;
      };
      const Action action = step.kind == Step::kMerge             ? Action{CorpEventTypeMerge, "BBB", "1", "1"}
                            : step.kind == Step::kReverse         ? Action{CorpEventTypeRevSplit, "AAA", "1", "2"}
                            : step.kind == Step::kSpinOff         ? Action{CorpEventTypeSpinOff, "BBB", "1", "4"}
                            : step.kind == Step::kReturnOfCapital ? Action{CorpEventTypeReturnCapital, "AAA", "1", "1"}
                            : step.quantity == 1.5                ? Action{CorpEventTypeSplit, "AAA", "3", "2"}
                                                                  : Action{CorpEventTypeSplit, "AAA", "2", "1"};
      CorpActionRow row = qmtest::SplitRow("AAA", action.target, UsDay(step.day), action.multiple, action.divisor);
      row.Set(CorpActionRow::kEventType, std::to_string(action.type));
      if (step.kind == Step::kSpinOff) {
        row.Set(CorpActionRow::kOldBasis, "80");
        row.Set(CorpActionRow::kNewBasis, "20");
      }
      if (step.kind == Step::kReturnOfCapital) {
        row.Set(CorpActionRow::kEventPrice, "2");
        row.Set(CorpActionRow::kEventRemPrice, "2");
      }
      EXPECT_TRUE(CorpEventTable::Instance()->insert(row));
    }
    ApplyDataChanges();
  }

  std::string Report(int year) const { return qmtest::GainLossCsv(folder, year); }

  // The lots held, and the report of each year from the first on.
  std::vector<std::string> Take(int fromYear) const {
    std::vector<std::string> view;
    if (HGroupManager* manager = GetGroupManager()) {
      manager->RegroupIfDirty();
      if (HTaxGroup* groups = manager->GetGroups())
        for (const auto& [symbol, pair] : *groups)
          if (pair && pair->m_Open && pair->m_GroupType == GroupTypeOpenOnly)
            view.push_back("held " + symbol + " " + FormatNumber(pair->m_Quantity, false, 6, true) + " @ " +
                           FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true));
    }
    std::sort(view.begin(), view.end());
    for (int year = fromYear; year <= 2014; ++year) view.push_back(Report(year));
    return view;
  }

  // Each applied action's trades, from its links.
  static std::map<std::string, std::set<std::string>> ActionTrades() {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        "select event_id, open_trans_id, close_trans_id, orig_trans_id from ca_trans_table", rows, false, false,
        false));
    std::map<std::string, std::set<std::string>> trades;
    for (const HRow& row : rows)
      for (size_t column = 1; column < row.size(); ++column)
        if (!Trim(row[column]).empty()) trades[row[0]].insert(Trim(row[column]));
    return trades;
  }

  static void NextStart() {
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }

  std::string folder;
};

TEST_F(ArchiveRoundTrip, ArchivedYearsComeBackAsTheyWereAndLaterYearsNeverChange) {
  // What the histories covered: actions archived whole, actions kept whole,
  // and trades archived.
  int actionsArchived = 0, actionsKept = 0, tradesArchived = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_TRUE(Exec("delete from corp_event_table where event_type is not null"));
    ASSERT_TRUE(Exec("delete from trans_table"));
    ASSERT_TRUE(Exec("update accts_table set acct_archived = 0"));
    NextStart();
    for (const Step& step : History(seed)) Store(step);
    const int cutYear = 2011 + static_cast<int>(seed % 3);
    const std::vector<std::string> before = Take(2011);
    const std::vector<std::string> laterBefore = Take(cutYear + 1);
    const std::map<std::string, std::set<std::string>> actions = ActionTrades();
    const std::string trades = ScalarOf("select count(*) from trans_table");

    const std::string path = folder + "/seed" + std::to_string(seed) + ".ar";
    {
      HArchiveSettings archive;
      ASSERT_TRUE(archive.Archive(HDateTime(cutYear, 12, 31, 23, 59, 59), folder, "seed" + std::to_string(seed) + ".ar"))
          << archive.GetMessage();
    }
    ApplyDataChanges();
    // Every action left whole or stayed whole.
    for (const auto& [event, ids] : actions) {
      std::string list;
      for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
      const std::string left = ScalarOf("select count(*) from trans_table where trans_id in (" + list + ")");
      EXPECT_TRUE(left == "0" || left == std::to_string(ids.size())) << "action " << event << ": " << left << " of "
                                                                     << ids.size();
      ++(left == "0" ? actionsArchived : actionsKept);
    }
    tradesArchived += StrToInt(trades) - StrToInt(ScalarOf("select count(*) from trans_table"));
    EXPECT_EQ(Take(cutYear + 1), laterBefore) << "while archived";
    NextStart();
    EXPECT_EQ(Take(cutYear + 1), laterBefore) << "while archived, after a start";

    {
      HArchiveSettings restore;
      ASSERT_TRUE(restore.Restore(path));
    }
    ApplyDataChanges();
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
    EXPECT_EQ(Take(2011), before) << "after the restore";
    NextStart();
    EXPECT_EQ(Take(2011), before) << "after the restore and a start";
    if (HasFailure()) return;
  }
  EXPECT_GT(actionsArchived, 0);
  EXPECT_GT(actionsKept, 0);
  EXPECT_GT(tradesArchived, 0);
}

}  // namespace
