// Histories of fractional shares, half-cent figures and wash sales across
// splits and mergers, entered through the program's entry points with wash
// sales on, and read back as a person reads them: the gain/loss report's
// rows (by wash event, summary and detail) and every tax file (the gain/loss
// CSV, TXF of both versions, UltraTax and TaxWise). Each sale's rows hold
// the shares it sold and no more, its own rounded sales price and cost (a
// lot an action made costs what its purchase cost, to the cent), and the
// loss it disallows: all of the loss its line shows when every share is
// bought back, a washed part's adjustment the loss its row shows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpLotModel.h"
#include "tests/model/events/CorpProgramFigures.h"
#include "tests/model/events/CorpWorldFixture.h"
#include "tests/model/tax/TaxFileRows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using corpdiff::ActionSpec;
using corpdiff::MakeAction;
using corpdiff::MakeTrade;
using corpdiff::TradeSpec;
using namespace qmtest::taxfiles;

// One sale as every view must show it: its rows' shares, rounded figures
// and adjustments added up, and the date acquired of every row ("" where
// not checked).
struct Sale {
  std::string sold;
  double shares;
  double proceeds, cost, wash;
  std::string acquired;
};

// One row the gain/loss CSV must hold: its description, figures and the
// adjustment on the row after it (0: none).
struct Row {
  std::string description, sold;
  double proceeds, cost, wash;
};

struct History {
  const char* name;
  std::vector<TradeSpec> trades;
  std::vector<ActionSpec> actions;
  int year;
  std::vector<Sale> sales;
  double yearGain;  // the gain/loss CSV's rows added up: as filed, the disallowed losses taken off
  std::map<std::pair<int, std::string>, std::pair<double, double>> open;  // quantity, cost to the cent
  std::vector<Row> rows;
};

TradeSpec WithCommission(TradeSpec trade, double commission) {
  trade.commission = commission;
  return trade;
}

bool Same(double a, double b) { return std::fabs(a - b) < 0.0005; }

// The shares a row's description starts with (0 for an adjustment).
double SharesOf(const std::string& description) {
  return description.empty() || !(description[0] >= '0' && description[0] <= '9') ? 0.0 : StrToDouble(description);
}

std::string Figures(double shares, double proceeds, double cost, double wash) {
  return FormatNumber(shares, false, 6, true) + " sh. " + FormatNumber(proceeds, false, 2, false) + " / " +
         FormatNumber(cost, false, 2, false) + " wash " + FormatNumber(wash, false, 2, false);
}

class CorpActionReportRowsTest : public corpdiff::WorldTest {
 protected:
  void SetUp() override {
    corpdiff::WorldTest::SetUp();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  void Enter(const History& h) {
    m_world.NewScenario();
    ASSERT_TRUE(m_world.Reset());
    WithWashSales();
    for (const TradeSpec& t : h.trades) {
      const corpdiff::Outcome outcome = m_world.Enter(corpdiff::AddTrade(t));
      ASSERT_FALSE(outcome.refused || outcome.skipped) << h.name << ": " << t.Describe() << "\n" << outcome.notices;
    }
    for (const ActionSpec& a : h.actions) {
      const corpdiff::Outcome outcome = m_world.Enter(corpdiff::AddAction(a));
      ASSERT_FALSE(outcome.refused || outcome.skipped) << h.name << ": " << a.Describe() << "\n" << outcome.notices;
    }
    WithWashSales();
  }

  std::string Write(int id, int year, int precision) {
    HExportRequest request;
    request.m_AcctId = "-1";
    request.m_AcctName = "All Accounts";
    request.m_FilePath = m_folder + "/export_" + std::to_string(id) + "_" + std::to_string(m_written++);
    request.m_DateFrom = HDateTime(year, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(year, 12, 31, 23, 59, 59);
    request.m_Precision = precision;
    request.m_ShowDateAcquired = false;  // the date acquired as adjusted
    EXPECT_EQ(HExporter().Export(id, &request), 0) << id;
    return qmtest::ReadBytes(request.m_FilePath, "<missing>");
  }

  // The report's rows of every pair that sold on the date, by the builder.
  static std::vector<HRow> ReportRows(const std::string& sold,
                                      const std::function<void(HReportTotals&, const HTaxGroupPair&)>& build) {
    std::vector<HRow> rows;
    for (const auto& [symbol, pair] : *GetGroupManager()->GetGroups()) {
      if (!pair || !pair->m_Close || !pair->m_Open ||
          (pair->m_GroupType != GroupTypeAuto && pair->m_GroupType != GroupTypeManual) ||
          DateToText(pair->m_Close->m_TradeDate) != sold)
        continue;
      HTable table;
      HReportTotals totals(&table);
      totals.m_bKeepFormatting = false;
      totals.m_nDecimals = 2;
      totals.m_nRoundPrecision = 2;
      build(totals, *pair);
      rows.insert(rows.end(), table.begin(), table.end());
    }
    return rows;
  }

  // Every view of the history against what it must show.
  void Check(const History& h) {
    SCOPED_TRACE(h.name);
    CheckRows(h);
    CheckYearAndLots(h);
  }

  // The report's and the tax files' rows of each of the history's sales.
  void CheckRows(const History& h) {
    struct Builder {
      const char* name;
      std::function<void(HReportTotals&, const HTaxGroupPair&)> build;
      bool oneRow;  // the whole sale on one row, held from its earliest date
    };
    const std::vector<Builder> builders = {{"by wash event", HGainLossLines::BuildByWashEvent, false},
                                           {"summary", HGainLossLines::BuildSummary, false},
                                           {"detail", HGainLossLines::BuildDetail, true}};
    for (const Sale& sale : h.sales) {
      for (const Builder& b : builders) {
        double shares = 0, proceeds = 0, cost = 0, wash = 0;
        for (const HRow& row : ReportRows(sale.sold, b.build)) {
          if (row[1] == "Wash Adj.") {
            wash += StrToDouble(row[7]);
            continue;
          }
          const double n = SharesOf(row[1]);
          EXPECT_LE(n, sale.shares + 5e-7) << b.name << ", sold " << sale.sold << ": " << row[1];
          shares += n;
          proceeds += StrToDouble(row[5]);
          cost += StrToDouble(row[6]);
          if (!sale.acquired.empty() && !b.oneRow)
            EXPECT_TRUE(row[2] == sale.acquired || row[3] == sale.acquired)
                << b.name << ", sold " << sale.sold << ": " << row[1] << " acquired " << row[2] << " / " << row[3];
        }
        EXPECT_EQ(Figures(shares, proceeds, cost, wash), Figures(sale.shares, sale.proceeds, sale.cost, sale.wash))
            << b.name << ", sold " << sale.sold;
      }
    }

    struct File {
      const char* name;
      std::function<std::vector<FileRow>()> rows;
      bool wholeDollars;
    };
    const std::vector<File> files = {
        {"gain/loss CSV", [&] { return CsvRows(Write(30, h.year, 2), true); }, false},
        {"IRS (TXF)", [&] { return TxfRows(Write(38, h.year, 2)); }, false},
        {"TurboTax (TXF)", [&] { return TxfRows(Write(34, h.year, 2)); }, false},
        {"UltraTax CSV", [&] { return CsvRows(Write(42, h.year, 2), false); }, false},
        {"TaxWise", [&] { return TaxWiseRows(Write(31, h.year, 2)); }, true},
    };
    for (const File& file : files) {
      SCOPED_TRACE(file.name);
      const std::vector<FileRow> rows = file.rows();
      for (const Sale& sale : h.sales) {
        double shares = 0, proceeds = 0, cost = 0, wash = 0;
        int saleRows = 0;
        bool ours = false;
        for (const FileRow& row : rows) {
          if (!row.wash) ours = row.sold == sale.sold;
          if (!ours) continue;
          if (row.wash) {
            wash += row.adjustment;
            continue;
          }
          ++saleRows;
          const double n = SharesOf(row.description);
          EXPECT_LE(n, sale.shares + 5e-7) << "sold " << sale.sold << ": " << row.description;
          shares += n;
          proceeds += row.proceeds;
          cost += row.cost;
          if (!sale.acquired.empty())
            EXPECT_EQ(row.acquired, sale.acquired) << "sold " << sale.sold << ": " << row.description;
        }
        ASSERT_GT(saleRows, 0) << "no row of the sale of " << sale.sold;
        if (file.wholeDollars) {
          // Each line in whole dollars, adding up as shown.
          EXPECT_LE(std::fabs(proceeds - sale.proceeds), 0.5 * saleRows + 1e-9) << "sold " << sale.sold;
          EXPECT_LE(std::fabs(cost - sale.cost), 0.5 * saleRows + 1e-9) << "sold " << sale.sold;
          // The adjustment of a sale on one row in whole dollars, never above
          // the loss it shows (one of several rows adjusts its own row).
          if (saleRows == 1)
            EXPECT_EQ(wash, std::min(RoundTo(sale.wash, 0), std::max(0.0, cost - proceeds))) << "sold " << sale.sold;
          continue;
        }
        if (SharesOf(rows.front().description) > 0 || shares > 0)
          EXPECT_TRUE(Same(shares, sale.shares)) << "sold " << sale.sold << ": " << shares << " shares";
        EXPECT_EQ(Figures(sale.shares, proceeds, cost, wash), Figures(sale.shares, sale.proceeds, sale.cost, sale.wash))
            << "sold " << sale.sold;
      }
    }
  }

  // The rows of the gain/loss CSV the history names (each with the
  // adjustment on the row after it), the year as filed and what stays open.
  void CheckYearAndLots(const History& h) {
    const std::vector<FileRow> csv = CsvRows(Write(30, h.year, 2), true);
    for (const Row& want : h.rows) {
      bool found = false;
      for (std::size_t i = 0; i < csv.size(); ++i) {
        if (csv[i].wash || csv[i].description != want.description || csv[i].sold != want.sold) continue;
        found = true;
        const double wash = i + 1 < csv.size() && csv[i + 1].wash ? csv[i + 1].adjustment : 0.0;
        EXPECT_EQ(Figures(SharesOf(want.description), csv[i].proceeds, csv[i].cost, wash),
                  Figures(SharesOf(want.description), want.proceeds, want.cost, want.wash))
            << want.description << " sold " << want.sold;
      }
      EXPECT_TRUE(found) << "no row \"" << want.description << "\" sold " << want.sold;
    }

    // The year as filed: the rows' gains less the adjustments.
    double year = 0.0;
    for (const FileRow& row : csv) year += row.wash ? row.adjustment : row.proceeds - row.cost;
    EXPECT_EQ(corpmodel::Money(RoundTo(year, 2) + 0.0), corpmodel::Money(h.yearGain)) << "the year as filed";
    const corpmodel::Figures figures = corpmodel::ProgramFigures();
    for (const auto& [key, want] : h.open) {
      auto held = figures.open.find(key);
      const std::pair<double, double> is = held == figures.open.end() ? std::make_pair(0.0, 0.0) : held->second;
      EXPECT_EQ(FormatNumber(is.first, false, 6, true) + " costing " + corpmodel::Money(RoundTo(is.second, 2)),
                FormatNumber(want.first, false, 6, true) + " costing " + corpmodel::Money(want.second))
          << "open " << key.second << " in account " << key.first;
    }
  }

  std::string m_folder;
  int m_written = 0;
};

ActionSpec Action(const std::string& key, int type, const std::string& symbol, const std::string& target,
                  const std::string& newQty, const std::string& oldQty) {
  return MakeAction(key, type, symbol, target, "06/01/2012", newQty, oldQty);
}

// A replacement of a millionth of a share, bought with a commission of
// 4.995, replaces so little of a loss of 220.20 that nothing is
// disallowed: it makes no wash at all, and a 3-for-1 split later makes it
// three millionths, two of them sold for 0.00 against 3.33 of its cost,
// held from their own purchase. The millionth still held keeps its 1.67.
const History kWashOfNothing = {
    "a millionth of a share bought back, split 3 for 1",
    {MakeTrade("t1", "AAA", TransActionBuy, 1, "06/26/2011", 10.000001, 62.77),
     WithCommission(MakeTrade("t2", "AAA", TransActionBuy, 1, "05/02/2012", 0.000001, 52.49), 4.995),
     MakeTrade("t3", "AAA", TransActionSale, 1, "05/09/2012", 10.000001, 40.75),
     MakeTrade("t4", "AAA", TransActionSale, 1, "09/25/2012", 0.000002, 10.26)},
    {Action("a1", CorpEventTypeSplit, "AAA", "AAA", "3", "1")},
    2012,
    {{"05/09/2012", 10.000001, 407.50, 627.70, 0.00, "06/26/2011"},
     {"09/25/2012", 0.000002, 0.00, 3.33, 0.00, "05/02/2012"}},
    -223.53,
    {{{1, "AAA"}, {0.000001, 1.67}}},
    {{"0.000002 AAA sh.", "09/25/2012", 0.00, 3.33, 0.00}}};

// 1.666667 shares bought back of a loss of 100.00 on 10 shares; a 2-for-1
// split makes them 3.333334, and 3.333333 are sold. The replacement's
// shares are counted as held: the sale's row is its 3.333333 shares (never
// 3.333334), carrying the 16.67 disallowed with the tacked date, and the
// millionth left carries nothing.
const History kReplacementSplitAfterTheLoss = {"a fractional replacement split 2 for 1",
                                               {MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 10, 30),
                                                MakeTrade("t2", "AAA", TransActionBuy, 1, "02/20/2012", 1.666667, 26),
                                                MakeTrade("t3", "AAA", TransActionSale, 1, "03/01/2012", 10, 20),
                                                MakeTrade("t4", "AAA", TransActionSale, 1, "07/10/2012", 3.333333, 12)},
                                               {Action("a1", CorpEventTypeSplit, "AAA", "AAA", "2", "1")},
                                               2012,
                                               {{"03/01/2012", 10, 200.00, 300.00, 16.67, "01/10/2012"},
                                                {"07/10/2012", 3.333333, 40.00, 60.00, 0.00, "12/31/2011"}},
                                               -103.33,
                                               {{{1, "AAA"}, {0.000001, 0.00}}},
                                               {{"3.333333 AAA sh.", "07/10/2012", 40.00, 60.00, 0.00}}};

// 25.5 shares bought at 47.35 cost 1,207.425, 1,207.43: sold as bought,
// after a 3-for-2 split or after a 3-for-2 merger they cost 1,207.43 and
// lose 613.41 against 594.02. The merged lot's loss is bought back whole
// within the month, so all of the 613.41 is disallowed and carried. A lot
// split and still held costs its 1,207.43 too.
const History kHalfACentOfCost = {
    "half a cent of cost through a split and a merger",
    {MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 25.5, 47.35),
     MakeTrade("t2", "AAA", TransActionSale, 1, "08/01/2012", 25.5, 23.295),
     MakeTrade("t3", "BBB", TransActionBuy, 1, "01/10/2012", 25.5, 47.35),
     MakeTrade("t4", "BBB", TransActionSale, 1, "08/02/2012", 38.25, 15.53),
     MakeTrade("t5", "CCC", TransActionBuy, 1, "01/10/2012", 25.5, 47.35),
     MakeTrade("t6", "DDD", TransActionSale, 1, "08/03/2012", 38.25, 15.53),
     MakeTrade("t7", "DDD", TransActionBuy, 1, "08/10/2012", 38.25, 16),
     MakeTrade("t8", "EEE", TransActionBuy, 1, "01/10/2012", 25.5, 47.35)},
    {Action("a1", CorpEventTypeSplit, "BBB", "BBB", "3", "2"), Action("a2", CorpEventTypeMerge, "CCC", "DDD", "3", "2"),
     Action("a3", CorpEventTypeSplit, "EEE", "EEE", "3", "2")},
    2012,
    {{"08/01/2012", 25.5, 594.02, 1207.43, 0.00, "01/10/2012"},
     {"08/02/2012", 38.25, 594.02, 1207.43, 0.00, "01/10/2012"},
     {"08/03/2012", 38.25, 594.02, 1207.43, 613.41, "01/10/2012"}},
    -1226.82,
    {{{1, "DDD"}, {38.25, 1225.41}}, {{1, "EEE"}, {38.25, 1207.43}}},
    {{"38.25 BBB sh.", "08/02/2012", 594.02, 1207.43, 0.00}, {"38.25 DDD sh.", "08/03/2012", 594.02, 1207.43, 613.41}}};

// 3 shares bought at 20.0017 and sold at 16.668 lose 10.0011 exactly but
// 10.01 on their line (60.01 against 50.00); all 3 are bought back, so the
// 10.01 the line shows is disallowed whole and carried by the shares bought
// back: they cost 51.00 + 10.01.
const History kLossBoughtBackWhole = {
    "a half-cent loss bought back whole",
    {MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 3, 20.0017),
     MakeTrade("t2", "AAA", TransActionSale, 1, "02/01/2012", 3, 16.668),
     MakeTrade("t3", "AAA", TransActionBuy, 1, "02/10/2012", 3, 17),
     MakeTrade("t4", "AAA", TransActionSale, 1, "05/01/2012", 3, 18)},
    {},
    2012,
    {{"02/01/2012", 3, 50.00, 60.01, 10.01, "01/10/2012"}, {"05/01/2012", 3, 54.00, 61.01, 0.00, "01/19/2012"}},
    -7.01,
    {},
    {{"3 AAA sh.", "02/01/2012", 50.00, 60.01, 10.01}}};

// A loss of 64.93 carried by 2.5 of the 4.5 shares account 2 buys and sells
// at a loss, all bought back by account 1: the portion's row shows 95.83
// against 184.24 (its own loss of 88.405 rounded once) and disallows those
// 88.41, the rest of the shares the rest of the sale's loss, 18.77; the year
// nets nothing and the 14 shares cost 639.94 + 107.18.
const History kCarriedPortion = {
    "a carried portion sold again in another account",
    {MakeTrade("t1", "AAA", TransActionBuy, 1, "01/09/2011", 2.5, 69.67),
     MakeTrade("t2", "AAA", TransActionSale, 1, "07/14/2012", 2.5, 43.70),
     MakeTrade("t3", "AAA", TransActionBuy, 2, "07/30/2012", 4.5, 47.72),
     MakeTrade("t4", "AAA", TransActionSale, 2, "08/16/2012", 4.5, 38.33),
     MakeTrade("t5", "AAA", TransActionBuy, 1, "08/25/2012", 14, 45.71)},
    {},
    2012,
    {{"07/14/2012", 2.5, 109.25, 174.18, 64.93, "01/09/2011"}, {"08/16/2012", 4.5, 172.49, 279.67, 107.18, ""}},
    0.00,
    {{{1, "AAA"}, {14, 747.12}}},
    {{"2.5 AAA sh.", "08/16/2012", 95.83, 184.24, 88.41}, {"2 AAA sh.", "08/16/2012", 76.66, 95.43, 18.77}}};

// 1.666667 shares split 3 for 2 are 2.5000005 shares, 2.500001 to the
// millionth (never 2.5): all of them are sold, and nothing stays open.
const History kHalfAMillionth = {"half a millionth of a share made by a split",
                                 {MakeTrade("t1", "AAA", TransActionBuy, 1, "01/10/2012", 1.666667, 30),
                                  MakeTrade("t2", "AAA", TransActionSale, 1, "08/01/2012", 2.500001, 20)},
                                 {Action("a1", CorpEventTypeSplit, "AAA", "AAA", "3", "2")},
                                 2012,
                                 {{"08/01/2012", 2.500001, 50.00, 50.00, 0.00, "01/10/2012"}},
                                 0.00,
                                 {{{1, "AAA"}, {0, 0.00}}},
                                 {{"2.500001 AAA sh.", "08/01/2012", 50.00, 50.00, 0.00}}};

// Each history through the report and every tax file.
TEST_F(CorpActionReportRowsTest, EachHistoryReadsAsItsSalesWereMade) {
  for (const History* h : {&kWashOfNothing, &kReplacementSplitAfterTheLoss, &kHalfACentOfCost, &kLossBoughtBackWhole,
                           &kCarriedPortion, &kHalfAMillionth}) {
    ASSERT_NO_FATAL_FAILURE(Enter(*h));
    Check(*h);
  }
}

// ---------------------------------------------------------------------------
// A seeded table: a fractional lot sold at a loss, a fractional replacement
// (some with a commission ending in half a cent) bought within the month
// before or after, a split, reverse split or merger of the replacement, its
// shares sold in part, whole or not at all, and some of that sale bought
// back again.

struct Seeded {
  std::vector<TradeSpec> trades;
  ActionSpec action;
  std::string described;
};

std::string Date(long days) {
  const int ymd = corpmodel::DateOf(days);
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", ymd / 100 % 100, ymd % 100, ymd / 10000);
  return text;
}

Seeded MakeSeeded(std::mt19937& random) {
  auto between = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  auto price = [&](double from, double to) {
    return std::round(std::uniform_real_distribution<double>(from, to)(random) * 1e4) / 1e4;
  };
  auto shares = [&](int whole) { return whole + between(0, 999999) / 1e6; };
  struct Ratio {
    int type;
    const char *newQty, *oldQty;
  };
  static const Ratio kRatios[] = {{CorpEventTypeSplit, "3", "2"},    {CorpEventTypeSplit, "2", "1"},
                                  {CorpEventTypeSplit, "3", "1"},    {CorpEventTypeRevSplit, "1", "3"},
                                  {CorpEventTypeRevSplit, "2", "3"}, {CorpEventTypeMerge, "3", "2"},
                                  {CorpEventTypeMerge, "2", "3"}};
  Seeded s;
  const std::string a = "AAA", b = "BBB";  // a world of its own for each history
  const long start = corpmodel::CivilDays(2011, 1, 3) + between(0, 60);
  const double bought = shares(between(1, 40));
  const double cost = price(20, 90);
  s.trades.push_back(MakeTrade("t1", a, TransActionBuy, 1, Date(start), bought, cost));
  const long sold = start + between(40, 400);
  s.trades.push_back(MakeTrade("t2", a, TransActionSale, 1, Date(sold), bought, price(cost * 0.4, cost * 0.95)));
  long rebuy = sold + between(-30, 30);
  if (rebuy == sold) ++rebuy;
  if (rebuy <= start) rebuy = sold + 1;
  const int kind = between(0, 3);
  const double replaced = kind == 0   ? between(1, 3) / 1e6                                       // a few millionths
                          : kind == 1 ? bought                                                    // every share
                          : kind == 2 ? std::round(bought * between(20, 90) / 100.0 * 1e6) / 1e6  // some
                                      : shares(between(1, 20));
  TradeSpec replacement = MakeTrade("t3", a, TransActionBuy, between(1, 2), Date(rebuy), replaced, price(10, 90));
  const double commissions[] = {0.0, 4.995, 1.25, 7.005};
  replacement.commission = commissions[between(0, 3)];
  s.trades.push_back(replacement);
  const Ratio ratio = kRatios[between(0, 6)];
  const long acted = std::max(sold, rebuy) + between(5, 40);
  const std::string target = ratio.type == CorpEventTypeMerge ? b : a;
  s.action = MakeAction("a1", ratio.type, a, target, Date(acted), ratio.newQty, ratio.oldQty);
  const double held = corpmodel::Round6(replaced * StrToDouble(ratio.newQty) / StrToDouble(ratio.oldQty));
  const int sale = between(0, 2);  // none, some, all
  if (sale > 0 && held > 0) {
    const double resold = sale == 2 ? held : std::max(1e-6, std::round(held * between(10, 90) / 100.0 * 1e6) / 1e6);
    const long resoldOn = acted + between(10, 200);
    const double at = price(5, 60) * StrToDouble(ratio.oldQty) / StrToDouble(ratio.newQty);
    s.trades.push_back(MakeTrade("t4", target, TransActionSale, replacement.account, Date(resoldOn), resold,
                                 std::round(at * 1e4) / 1e4));
    if (between(0, 1))
      s.trades.push_back(MakeTrade("t5", target, TransActionBuy, 1, Date(resoldOn + between(1, 20)),
                                   shares(between(0, 10)), price(5, 60)));
  }
  std::ostringstream out;
  for (const TradeSpec& t : s.trades) out << "  " << t.Describe() << "\n";
  out << "  " << s.action.Describe() << "\n";
  s.described = out.str();
  return s;
}

// Each history of the table against the lot model of the rules: the gains,
// disallowed losses and open lots agree; every sale's report rows and CSV
// rows hold its shares and no more, its rounded proceeds and cost (with what
// its shares carry) as the model has them, and adjust by what it disallows;
// and a lot an action made and that is still held costs, to the cent, what
// the lot it came from cost with what it carried.
TEST_F(CorpActionReportRowsTest, ASeededTableOfFractionalSharesAcrossActionsAgreesWithTheModel) {
  std::mt19937 random(20261218u);
  constexpr int kHistories = 40;
  int washed = 0, fractional = 0;
  for (int index = 0; index < kHistories; ++index) {
    const Seeded seeded = MakeSeeded(random);
    SCOPED_TRACE("history " + std::to_string(index) + ":\n" + seeded.described);
    corpdiff::Description description;
    description.trades = seeded.trades;
    description.actions = {seeded.action};
    History h{"seeded", seeded.trades, {seeded.action}, 0, {}, 0.0, {}, {}};
    ASSERT_NO_FATAL_FAILURE(Enter(h));

    const corpmodel::Figures model = corpmodel::LotModel::Run(description);
    const corpmodel::Figures program = corpmodel::ProgramFigures();
    EXPECT_EQ(corpmodel::Compare(program, model), "") << corpmodel::ProgramPairs();
    for (const auto& [year, value] : model.disallowed)
      if (value > 0) ++washed;
    // Held lots to the cent.
    for (const auto& [key, lot] : model.open) {
      auto held = program.open.find(key);
      const double cost = held == program.open.end() ? 0.0 : held->second.second;
      EXPECT_EQ(corpmodel::Money(RoundTo(cost, 2)), corpmodel::Money(corpmodel::Round2(lot.second)))
          << "open " << key.second << " in account " << key.first;
    }
    // Every sale's rows, in the report and the CSV.
    for (const TradeSpec& t : seeded.trades) {
      if (t.action != TransActionSale) continue;
      auto it = model.sales.find(t.key);
      ASSERT_NE(it, model.sales.end()) << t.key;
      const std::array<double, 3>& sale = it->second;
      if (std::fabs(sale[0] - std::floor(sale[0] + 5e-7)) > 5e-7) ++fractional;
      double disallowed = 0.0;
      for (const auto& [key, pair] : *GetGroupManager()->GetGroups())
        if (pair && pair->m_Close && DateToText(pair->m_Close->m_TradeDate) == t.date &&
            (pair->m_GroupType == GroupTypeAuto || pair->m_GroupType == GroupTypeManual))
          for (const HTaxSubGroupClose& wash : pair->m_WashSubGroups) disallowed += wash.m_fWashDollars;
      h.sales.push_back(
          {t.date, corpmodel::Round6(sale[0]), corpmodel::Round2(sale[1]), corpmodel::Round2(sale[2]), disallowed, ""});
    }
    h.year = 0;
    for (const Sale& sale : h.sales) {
      History one = h;
      one.year = StrToInt(sale.sold.substr(6));
      one.sales = {sale};
      // Only what the rows of the sale show: the year and what stays open
      // are the model's, compared above.
      one.open.clear();
      CheckRows(one);
    }
  }
  EXPECT_GE(washed, kHistories / 3);
  EXPECT_GE(fractional, kHistories / 2);
}

}  // namespace
