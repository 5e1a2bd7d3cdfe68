#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/transactions/HDuplicateFinder.h"
#include "tests/model/transactions/MaintenanceFixture.h"

using qmtest::ToolRow;

namespace {

class DuplicateFinderTest : public qmtest::MaintenanceTest {
 protected:
  // Scans account 4; the listed rows as "id description ignore" texts.
  std::vector<std::string> ScanTools(HDuplicateFinder& finder, bool ignoreFlag, HTable* out = nullptr) {
    HTable table;
    bool found = false, changed = false;
    EXPECT_TRUE(finder.Scan(table, {"4"}, ignoreFlag, found, changed));
    EXPECT_EQ(found, !table.empty());
    EXPECT_EQ(changed, !table.empty());
    std::vector<std::string> listed;
    for (const HRow& row : table) {
      EXPECT_EQ(row.size(), 12u);
      listed.push_back(row[0] + " " + row[4] + " " + row[1]);
    }
    if (out) *out = table;
    return listed;
  }
  // "state/reference" of a stored trade.
  static std::string Mark(int id) { return Stored(id, "trans_dup") + "/" + Stored(id, "trans_ref_id"); }
};

TEST_F(DuplicateFinderTest, IdenticalTradesAtOneSecondListTheirReferenceOnceAboveThem) {
  Add({.id = 2001});
  Add({.id = 2002});
  Add({.id = 2003, .total = 1007, .commission = 7});  // commission and amount are not compared
  Add({.id = 2004, .when = "2010-03-01 11:00:00"});  // the next hour
  Add({.id = 2005, .price = 101, .total = 1010});    // another price
  UseClient();

  HDuplicateFinder finder;
  HTable table;
  EXPECT_EQ(ScanTools(finder, false, &table),
            (std::vector<std::string>{"2001 Reference 2", "2002 Duplicate 0", "2003 Duplicate 0"}));
  const std::string money = ReformatAmountText("100", g_nScreensPrecision, false);
  const HRow reference = {"2001", "2", "2", "2", "Reference", "03/01/2010", "Buy", "10.000000", "T1", money,
                          ReformatAmountText("0", g_nScreensPrecision, false),
                          ReformatAmountText("1000", g_nScreensPrecision, false)};
  EXPECT_EQ(table[0], reference);
  EXPECT_EQ(table[2][10], ReformatAmountText("7", g_nScreensPrecision, false));
  EXPECT_EQ(Mark(2002), "1/2001");
  EXPECT_EQ(Mark(2003), "1/2001");
  EXPECT_EQ(Mark(2004), "0/");
  EXPECT_EQ(Mark(2005), "0/");
  EXPECT_EQ(Mark(2001), "0/");
}

TEST_F(DuplicateFinderTest, OneSymbolAloneListsAndMarksAsTheWholeScanDoes) {
  Add({.id = 2101});
  Add({.id = 2102});
  Add({.id = 2103, .dup = 2, .ref = 2101});
  Add({.id = 2104, .when = "2010-03-01 11:00:00", .dup = 1, .ref = 2101});  // a stale mark
  Add({.id = 2105, .symbol = "T2"});
  Add({.id = 2106, .symbol = "T2"});
  UseClient();

  HDuplicateFinder finder;
  HTable table;
  ASSERT_TRUE(finder.ScanSymbol(table, "4", "T1", false));
  std::vector<std::string> listed;
  for (const HRow& row : table) listed.push_back(row[0] + " " + row[4] + " " + row[1]);
  EXPECT_EQ(listed, (std::vector<std::string>{"2101 Reference 2", "2102 Duplicate 0", "2103 Duplicate 1"}));
  EXPECT_TRUE(finder.Found());
  EXPECT_EQ(Mark(2102), "1/2101");
  EXPECT_EQ(Mark(2103), "2/2101");
  EXPECT_EQ(Mark(2104), "0/");
  EXPECT_EQ(Mark(2106), "0/");  // another symbol: not scanned

  // The whole scan gives the same for T1, and T2 besides; a second scan
  // changes nothing.
  for (int run = 0; run < 2; ++run) {
    HDuplicateFinder whole;
    EXPECT_EQ(ScanTools(whole, false), (std::vector<std::string>{"2101 Reference 2", "2102 Duplicate 0",
                                                                 "2103 Duplicate 1", "2105 Reference 2",
                                                                 "2106 Duplicate 0"}))
        << "run " << run;
    EXPECT_EQ(Mark(2102), "1/2101");
    EXPECT_EQ(Mark(2103), "2/2101");
    EXPECT_EQ(Mark(2104), "0/");
    EXPECT_EQ(Mark(2106), "1/2105");
  }
}

TEST_F(DuplicateFinderTest, TradesOfOneHourAreComparedWhateverTheirMinutesAndSeconds) {
  // A statement's repeated sale, stored a second after the first (an import
  // moves a trade that meets another at the same second on by one), and
  // repeats the sequencing moved by minutes: all within the hour.
  const int sale = TransActionSale;
  Add({.id = 2201, .action = sale, .when = "2010-03-01 10:00:00"});
  Add({.id = 2202, .action = sale, .when = "2010-03-01 10:00:01"});
  Add({.id = 2203, .action = sale, .when = "2010-03-01 10:59:59"});
  // The next hour, and the same time a day later: not the same trade.
  Add({.id = 2204, .action = sale, .when = "2010-03-01 11:00:00"});
  Add({.id = 2205, .action = sale, .when = "2010-03-02 10:00:00"});
  // The same hour, another quantity: not the same trade.
  Add({.id = 2206, .action = sale, .when = "2010-03-01 10:30:00", .qty = 11, .total = 1100});
  UseClient();

  HDuplicateFinder finder;
  EXPECT_EQ(ScanTools(finder, false),
            (std::vector<std::string>{"2201 Reference 2", "2202 Duplicate 0", "2203 Duplicate 0"}));
  EXPECT_EQ(Mark(2202), "1/2201");
  EXPECT_EQ(Mark(2203), "1/2201");
  for (int id : {2201, 2204, 2205, 2206}) EXPECT_EQ(Mark(id), "0/") << id;

  // One symbol alone finds the same.
  HDuplicateFinder alone;
  HTable table;
  ASSERT_TRUE(alone.ScanSymbol(table, "4", "T1", false));
  ASSERT_EQ(table.size(), 3);
  EXPECT_EQ(table[1][0], "2202");
  EXPECT_EQ(table[2][0], "2203");
}

// An import moves a trade that meets a stored one of its account, symbol and
// position at the same second to one second after the latest of that
// position from then on that day: a repeat of a trade at 10:59:59 lands at
// 11:00:00 or later in a run of seconds, and is still the same trade.
TEST_F(DuplicateFinderTest, ARepeatMovedOnBySecondsPastTheHourIsFound) {
  const int buy = TransActionBuy, sale = TransActionSale;
  struct Case {
    const char* name;
    std::vector<qmtest::ToolRow> rows;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"moved one second into the next hour",
       {{.id = 2501, .action = buy, .when = "2010-03-01 10:59:59"},
        {.id = 2502, .action = buy, .when = "2010-03-01 11:00:00"}},
       {"2501 Reference 2", "2502 Duplicate 0"}},
      {"moved past another buy of the run",
       {{.id = 2511, .action = buy, .when = "2010-03-01 10:59:58"},
        {.id = 2512, .action = buy, .when = "2010-03-01 10:59:59", .qty = 5, .total = 500},
        {.id = 2513, .action = buy, .when = "2010-03-01 11:00:00"}},
       {"2511 Reference 2", "2513 Duplicate 0"}},
      {"a sale at the same second belongs to the other position",
       {{.id = 2521, .action = buy, .when = "2010-03-01 10:59:59"},
        {.id = 2522, .action = sale, .when = "2010-03-01 11:00:00"},
        {.id = 2523, .action = buy, .when = "2010-03-01 11:00:00"}},
       {"2521 Reference 2", "2523 Duplicate 0"}},
      {"a second missing ends the run",
       {{.id = 2531, .action = buy, .when = "2010-03-01 10:59:58"},
        {.id = 2532, .action = buy, .when = "2010-03-01 11:00:00"}},
       {}},
      {"a sale does not carry a buy's run",
       {{.id = 2541, .action = buy, .when = "2010-03-01 10:59:59"},
        {.id = 2542, .action = sale, .when = "2010-03-01 11:00:00"},
        {.id = 2543, .action = buy, .when = "2010-03-01 11:00:01"}},
       {}},
      {"the next day at the same time",
       {{.id = 2551, .action = buy, .when = "2010-03-01 23:59:59"},
        {.id = 2552, .action = buy, .when = "2010-03-02 00:00:00"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    for (const qmtest::ToolRow& row : c.rows) Add(row);
    UseClient();
    HDuplicateFinder finder;
    EXPECT_EQ(ScanTools(finder, false), c.listed);
    // One symbol alone finds the same.
    HDuplicateFinder alone;
    HTable table;
    ASSERT_TRUE(alone.ScanSymbol(table, "4", "T1", false));
    std::vector<std::string> listed;
    for (const HRow& row : table) listed.push_back(row[0] + " " + row[4] + " " + row[1]);
    EXPECT_EQ(listed, c.listed);
  }
}

TEST_F(DuplicateFinderTest, ProtectedTradesAreNeitherReferenceNorDuplicate) {
  Add({.id = 2011});
  Add({.id = 2012});
  Add({.id = 2013});
  AddGroup(2011, 0, 0, false);  // manual
  Add({.id = 2014, .when = "2010-03-02 10:00:00"});
  Add({.id = 2015, .when = "2010-03-02 10:00:00"});
  AddGroup(2015, 0, 1, true);  // locked
  UseClient();

  HDuplicateFinder finder;
  EXPECT_EQ(ScanTools(finder, false), (std::vector<std::string>{"2012 Reference 2", "2013 Duplicate 0"}));
  EXPECT_EQ(Mark(2011), "0/");
  EXPECT_EQ(Mark(2013), "1/2012");
  EXPECT_EQ(Mark(2014), "0/");
  EXPECT_EQ(Mark(2015), "0/");
}

TEST_F(DuplicateFinderTest, KeptDuplicatesAreSkippedWithTheIgnoreFlagAndFoundAgainWithout) {
  Add({.id = 2021});
  Add({.id = 2022, .dup = 2, .ref = 2021});
  // A mark of an earlier scan that no longer holds is forgotten.
  Add({.id = 2023, .when = "2010-03-05 10:00:00"});
  Add({.id = 2024, .when = "2010-03-05 10:00:00", .price = 99, .total = 990, .dup = 1, .ref = 2023});
  UseClient();

  HDuplicateFinder withFlag;
  EXPECT_TRUE(ScanTools(withFlag, true).empty());
  EXPECT_EQ(Mark(2022), "2/2021");
  EXPECT_EQ(Mark(2024), "0/");

  HDuplicateFinder withoutFlag;
  EXPECT_EQ(ScanTools(withoutFlag, false), (std::vector<std::string>{"2021 Reference 2", "2022 Duplicate 1"}));
  EXPECT_EQ(Mark(2022), "2/2021");
}

TEST_F(DuplicateFinderTest, ApplySetsTheStatesOfTheChoices) {
  for (int id = 2041; id <= 2045; ++id) Add({.id = id});
  UseClient();
  HDuplicateFinder finder;
  ASSERT_EQ(ScanTools(finder, false).size(), 5u);

  struct ApplyCase {
    int choice;
    int id;
    bool result;
    std::string mark;  // "<none>/<none>" once deleted
    size_t announced;
  };
  const ApplyCase cases[] = {
      {HDuplicateFinder::ChoiceIgnore, 2042, true, "2/2041", 0},
      // The delete queues the symbol from the trade's date, then announces it.
      {HDuplicateFinder::ChoiceDelete, 2043, true, "<none>/<none>", 2},
      {HDuplicateFinder::ChoiceClear, 2044, true, "0/", 1},
      {HDuplicateFinder::ChoiceMark, 2042, true, "1/2041", 0},
  };
  for (const ApplyCase& c : cases) {
    m_engine.m_queued.clear();
    EXPECT_EQ(finder.Apply(c.choice, std::to_string(c.id), "T1"), c.result) << c.choice;
    EXPECT_EQ(Mark(c.id), c.mark) << c.choice;
    EXPECT_EQ(m_engine.m_queued.size(), c.announced) << c.choice;
  }

  // Grouped by hand after the scan: the deletion is refused and the trade stays.
  AddGroup(2045, 0, 0, false);
  EXPECT_FALSE(finder.Apply(HDuplicateFinder::ChoiceDelete, "2045", "T1"));
  EXPECT_EQ(Mark(2045), "1/2041");
  EXPECT_FALSE(finder.Apply(HDuplicateFinder::ChoiceIgnore, "2045 or 1=1", "T1"));
}

}  // namespace
