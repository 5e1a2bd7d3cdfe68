// The wash-sale pass over a seeded history of a trader who builds positions
// (a few thousand trades of 5 symbols in 2 accounts over two years), regrouped
// from the database as the program does, held against the report rows written
// down in a golden file: every row of the gain/loss report by wash event
// (sales price, cost, gain, the "Wash Adj." rows, the tacked acquisition
// date, the term by the table it lands in), each pair's gain and disallowed
// loss by term, and the totals of that report and of its summary. Whatever the engine keeps in memory, what it
// reports stays as it is.
//
// QM_WRITE_GOLDEN=1 writes the golden file from the code under test instead
// of comparing with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGainLossLines.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HReportTotals.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/model/tax/PositionBuildingHistory.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;

namespace {

constexpr int kTrades = 1500;
constexpr int kSymbols = 5;
constexpr int kAccounts = 2;
constexpr int kFirstAccount = 21;
const char* const kGoldenFile = "wash_building_history.txt";

std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

class WashSaleHistory : public qmtest::GroupStoreTest {
 protected:
  // The history written and grouped with wash sales on.
  HGroupManager* WrittenAndRegrouped() {
    WriteHistory();
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    HGroupManager* manager = CreateGroupManager();
    manager->SetWashSale(true);
    manager->LoadGroups();
    manager->ReloadAndRegroup();
    return manager;
  }
  // The history of that many trades written into the current client's two
  // new accounts.
  static void WriteHistory(int count = kTrades, int symbolCount = kSymbols) {
    std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ";
    for (int s = 0; s < symbolCount; ++s)
      symbols += std::string(s ? ", " : "") + "('WP" + std::to_string(s) + "', 'WP" + std::to_string(s) +
                 "', 0, 'Builder')";
    ASSERT_TRUE(Exec(symbols));
    for (int a = 0; a < kAccounts; ++a)
      ASSERT_TRUE(qmtest::InsertAccount(kFirstAccount + a, "Build " + std::to_string(a)));
    const std::vector<qmtest::BuiltTrade> trades =
        qmtest::PositionBuildingHistory(count, 79u, kAccounts, symbolCount);
    std::string sql;
    for (std::size_t i = 0; i < trades.size(); ++i) {
      const qmtest::BuiltTrade& t = trades[i];
      if (sql.empty())
        sql = "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
              "trans_commission, trans_dttrade, trans_total, acct_id, sym_name) values ";
      else
        sql += ", ";
      const double total = t.buy ? t.quantity * t.price + 1 : t.quantity * t.price - 1;
      sql += "(" + std::to_string(50001 + i) + ", " + (t.buy ? "0, 1" : "2, 2") + ", 1, " + Scaled(t.quantity) +
             ", " + Scaled(t.price) + ", 1000000, '" + t.when + "', " + Scaled(total) + ", " +
             std::to_string(kFirstAccount + t.account) + ", 'WP" + std::to_string(t.symbol) + "')";
      if (i % 500 == 499 || i + 1 == trades.size()) {
        ASSERT_TRUE(Exec(sql));
        sql.clear();
      }
    }
  }

  // The report of the current grouping as text: per pair its gain and
  // disallowed loss by term, then its rows by wash event, each with the term
  // of the table it went to; the totals of both reports at the end.
  static std::string Report(const HTaxGroup& groups) {
    std::ostringstream out;
    HTable byEvent[3], summary[3];
    HReportTotals eventTotals(&byEvent[0], &byEvent[1], &byEvent[2]);
    HReportTotals summaryTotals(&summary[0], &summary[1], &summary[2]);
    auto amount = [](double v) { return FormatNumber(v, false, 4, true); };
    // A row's term, description, dates acquired, adjusted and sold, sales
    // price, cost and gain (the pair's id, quantity and symbol are on the
    // pair's line).
    auto rows = [&out](HTable* tables, std::size_t* seen) {
      static const char* const kTerm[] = {"ST", "LT", "VLT"};
      for (int c = 0; c < 3; ++c) {
        for (; seen[c] < tables[c].size(); ++seen[c]) {
          const HRow& row = tables[c][seen[c]];
          out << ' ' << kTerm[c];
          for (std::size_t cell = 1; cell <= 7 && cell < row.size(); ++cell) out << '|' << row[cell];
          out << '\n';
        }
      }
    };
    std::size_t eventSeen[3] = {0, 0, 0};
    for (const auto& entry : groups) {
      const HTaxGroupPair& pair = *entry.second;
      out << pair.m_Equity << ' ' << pair.m_Id << " qty " << amount(pair.m_Quantity) << " gain "
          << amount(pair.m_Gains.m_dShort) << '/' << amount(pair.m_Gains.m_dLong) << '/'
          << amount(pair.m_Gains.m_dVeryLong) << " wash " << amount(pair.m_WashAdj.m_dShort) << '/'
          << amount(pair.m_WashAdj.m_dLong) << '/' << amount(pair.m_WashAdj.m_dVeryLong) << '\n';
      HGainLossLines::BuildByWashEvent(eventTotals, pair);
      rows(byEvent, eventSeen);
      // The summary's rows are the same portions with the disallowed loss
      // in one row: their totals are held.
      HGainLossLines::BuildSummary(summaryTotals, pair);
    }
    for (int c = 1; c <= 3; ++c)
      out << "total " << c << " sales " << amount(eventTotals.m_Sales[c]) << " cost " << amount(eventTotals.m_Cost[c])
          << " gain " << amount(eventTotals.m_Gain[c]) << " / summary sales " << amount(summaryTotals.m_Sales[c])
          << " cost " << amount(summaryTotals.m_Cost[c]) << " gain " << amount(summaryTotals.m_Gain[c]) << '\n';
    return out.str();
  }
};

TEST_F(WashSaleHistory, RegroupReportsTheRowsWrittenDown) {
  HGroupManager* manager = WrittenAndRegrouped();
  ASSERT_NE(manager->GetGroups(), nullptr);

  // The history washes losses into lots that carry washed losses already.
  std::size_t washes = 0, chained = 0;
  for (const auto& entry : *manager->GetGroups()) {
    washes += entry.second->m_WashSubGroups.size();
    if (!entry.second->m_WashSubGroups.empty() && !entry.second->m_BasisSubGroups.empty()) ++chained;
  }
  EXPECT_GT(washes, 1000u);
  EXPECT_GT(chained, 100u);

  const std::string report = Report(*manager->GetGroups());
  const std::string path = std::string(QM_TAX_GOLDEN) + "/" + kGoldenFile;
  if (const char* write = std::getenv("QM_WRITE_GOLDEN"); write && std::string(write) == "1") {
    std::ofstream(path, std::ios::binary) << report;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << path;
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (report == expected) return;
  // The first line that differs, with its neighbours.
  std::istringstream a(expected), b(report);
  std::string x, y;
  int line = 1;
  while (std::getline(a, x) && std::getline(b, y) && x == y) ++line;
  ADD_FAILURE() << "the report differs from " << kGoldenFile << " at line " << line << ":\n  expected: " << x
                << "\n  actual:   " << y;
}

TEST_F(WashSaleHistory, ALargeGroupingLetGoOfBesideTheNextRegroupLeavesTheSamePairs) {
  // Enough trades for a grouping that the next regroup lets go of on a
  // thread of its own while it builds the new one.
  WriteHistory(12000);
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HGroupManager* manager = CreateGroupManager();
  manager->SetWashSale(true);
  manager->LoadGroups();
  ASSERT_GE(manager->GetGroups()->size(), 10000u);
  // Every pair's figures, without its number.
  auto pairs = [manager]() {
    std::string text;
    std::size_t washes = 0;
    for (const auto& [symbol, pair] : *manager->GetGroups()) {
      text += symbol + ' ' + (pair->m_Open ? pair->m_Open->m_Id : "-") + ' ' +
              (pair->m_Close ? pair->m_Close->m_Id : "-") + ' ' + Scaled(pair->m_Quantity) + ' ' +
              Scaled(pair->m_Gains.Total()) + ' ' + Scaled(pair->m_WashAdj.Total()) + ' ' +
              std::to_string(pair->m_WashSubGroups.size()) + ' ' + std::to_string(pair->m_BasisSubGroups.size()) +
              '\n';
      washes += pair->m_WashSubGroups.size();
    }
    EXPECT_GT(washes, 10000u);
    return text;
  };
  const std::string first = pairs();
  const std::int64_t lastId = manager->GetGroups()->GetLastId();
  manager->ReloadAndRegroup();
  // The new pairs are numbered on from the last grouping's numbers.
  EXPECT_EQ(manager->GetGroups()->GetLastId(), lastId + static_cast<std::int64_t>(manager->GetGroups()->size()));
  EXPECT_EQ(pairs(), first);
  manager->SetWashSale(false);
  manager->ReloadAndRegroup();
  manager->SetWashSale(true);
  manager->ReloadAndRegroup();
  EXPECT_EQ(pairs(), first);
}

TEST_F(WashSaleHistory, ALargeSymbolsTradesAreCountedAsItsPairsUseThem) {
  // One symbol of more than 10,000 pairs: its pairs are filed into the
  // grouping while it is washed, with or without the wash pass.
  WriteHistory(12000, 1);
  HSymbolCache::Invalidate(SymbolReloadAll, {});
  HGroupManager* manager = CreateGroupManager();
  for (bool wash : {true, false}) {
    manager->SetWashSale(wash);
    manager->LoadGroups();
    manager->ReloadAndRegroup();
    const HTaxGroup& groups = *manager->GetGroups();
    ASSERT_GE(groups.size(), 10000u) << wash;
    // Each trade's quantity summed over the pairs that use it, in the order
    // the grouping holds them (the order they were added in), and the
    // first of them.
    std::map<std::string, double> grouped;
    std::map<std::string, const HTaxGroupPair*> first;
    for (const auto& [symbol, pair] : groups) {
      if (pair->m_Close) {
        grouped[pair->m_Close->m_Id] += pair->m_Close->m_QuantityUsed;
        first.emplace(pair->m_Close->m_Id, pair);
      }
      if (pair->m_Open) {
        if (HTaxGroup::CountsOpenAsGrouped(*pair)) grouped[pair->m_Open->m_Id] += pair->m_Open->m_QuantityUsed;
        first.emplace(pair->m_Open->m_Id, pair);
      }
    }
    ASSERT_GE(first.size(), 12000u) << wash;
    std::size_t differ = 0;
    for (const auto& [trade, pair] : first) {
      const double quantity = grouped.count(trade) ? grouped[trade] : 0.0;
      if (groups.GetGroupedQuantity(trade) != quantity || groups.FindByTransaction(trade) != pair ||
          groups.GetLockedQuantity(trade) != 0.0)
        ++differ;
    }
    EXPECT_EQ(differ, 0u) << wash;
  }
}

}  // namespace

namespace {

// An amount rounded half away from zero at the decimals, on its own.
double RoundedAt(long double amount, int decimals) {
  const long double scale = std::pow(10.0L, decimals);
  const long double whole = std::floor(std::fabs(amount) * scale + 0.5L + 1e-6L);
  return static_cast<double>((amount < 0 ? -whole : whole) / scale);
}

}  // namespace

// Over the history, whose losses are washed into lots that carry washed
// losses already: every sale's rows in the report by wash event, the
// summary and the detail hold the shares sold, add up to the sale's sales
// price and cost (each read from its trades' figures for the shares and
// rounded once) and adjust by the loss the sale disallows, the detail's one
// row too where the sale's parts lose less together than their washes
// disallowed (a part at a gain beside a washed part).
TEST_F(WashSaleHistory, EverySalesRowsAddUpToTheSale) {
  HGroupManager* manager = WrittenAndRegrouped();
  ASSERT_NE(manager->GetGroups(), nullptr);
  using Build = void (*)(HReportTotals&, const HTaxGroupPair&);
  const std::pair<const char*, Build> builders[] = {{"by wash event", &HGainLossLines::BuildByWashEvent},
                                                    {"summary", &HGainLossLines::BuildSummary},
                                                    {"detail", &HGainLossLines::BuildDetail}};
  int sales = 0, carried = 0, wrong = 0, lessOnTheDetail = 0;
  for (const auto& entry : *manager->GetGroups()) {
    const HTaxGroupPair& pair = *entry.second;
    const HTranItem* bought = pair.GetBuyItem();
    const HTranItem* sold = pair.GetSellItem();
    if (!bought || !sold || !pair.m_Open || !pair.m_Close || pair.m_Quantity <= 0.0) continue;
    ++sales;
    const long double q = pair.m_Quantity;
    const auto fees = [](const HTranItem& item) {
      return static_cast<long double>(item.m_Commission) + item.m_MiscFee + item.m_SecFee + item.m_FedTax;
    };
    const auto adjustments = [](const HTranItem& item) {
      return static_cast<long double>(item.m_BasisAdj) + item.m_ExAdjust;
    };
    long double basis = 0.0L;
    for (const HTaxSubGroupOpen& part : pair.m_BasisSubGroups) basis += part.m_fBasisAdjDollars;
    if (!pair.m_BasisSubGroups.empty()) ++carried;
    double disallowed = 0.0;
    for (const HTaxSubGroupClose& wash : pair.m_WashSubGroups) disallowed += wash.m_fWashDollars;
    const long double proceeds = q * sold->m_dMulitplyFactor * sold->m_CEUnitPrice - fees(*sold) + adjustments(*sold);
    const long double cost = q * bought->m_dMulitplyFactor * bought->m_CEUnitPrice + fees(*bought) +
                             adjustments(*bought) + basis;
    if (disallowed > RoundedAt(cost, 2) - RoundedAt(proceeds, 2) + 0.0005) ++lessOnTheDetail;
    for (const auto& [name, build] : builders) {
      for (const auto& [decimals, roundPrecision] : {std::pair{2, 2}, std::pair{4, 6}}) {
        HTable rows;
        HReportTotals totals(&rows);
        totals.m_bKeepFormatting = false;
        totals.m_nDecimals = decimals;
        totals.m_nRoundPrecision = roundPrecision;
        build(totals, pair);
        double shares = 0.0, sales = 0.0, costs = 0.0, wash = 0.0;
        for (const HRow& row : rows) {
          if (row[1] == "Wash Adj.") {
            wash += StrToDouble(row[7]);
            continue;
          }
          shares += StrToDouble(row[1].substr(0, row[1].find(' ')));
          sales += StrToDouble(row[5]);
          costs += StrToDouble(row[6]);
        }
        // The detail's one row stands for the whole sale and carries its
        // whole disallowed loss, as the parts' rows do together.
        const double adjusted = disallowed;
        const bool same = std::fabs(shares - pair.m_Quantity) < 1e-6 &&
                          std::fabs(sales - RoundedAt(proceeds, 2)) < 0.0005 &&
                          std::fabs(costs - RoundedAt(cost, 2)) < 0.0005 && std::fabs(wash - adjusted) < 0.0005;
        if (!same && ++wrong <= 10)
          ADD_FAILURE() << pair.m_Equity << " " << pair.m_Id << " " << name << " at " << decimals << ": shares "
                        << shares << ", sales " << sales << ", cost " << costs << ", wash " << wash
                        << "; the sale: shares " << pair.m_Quantity << ", sales " << RoundedAt(proceeds, 2)
                        << ", cost " << RoundedAt(cost, 2) << ", disallowed " << disallowed;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(sales, 1000);
  EXPECT_GT(lessOnTheDetail, 0);
  EXPECT_GT(carried, 100);
}
