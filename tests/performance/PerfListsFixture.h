// The Performance screen's model on a scripted view for the tests of its open
// position, realized summary and options lists: the embedded database in a
// temporary home with the seeded client's accounts, trades written through
// the store and regrouped by the engine, and fakes for every control the
// model reads or fills.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/transactions/TransRecord.h"
#include "performance/HPerformanceScreen.h"
#include "performance/PerformanceControlIds.h"
#include "screens/EngineStartup.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace perftest {

// A value as stored: millionths.
inline std::string Scaled(double value) { return std::to_string(static_cast<long long>(value * 1000000.0 + 0.5)); }

class PerfListsTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    m_precisions.Set(2, 2);
    qmtest::ClearAppSelection();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    for (int id : kTotals) m_host.AddTextControl(id, m_texts[id] = new qmtest::FakeTextControl);
    m_host.AddDataControl(ctl::kAccountChooser, &m_accounts);
    m_host.AddDataControl(ctl::kPerfSecurityTypeChooser, &m_types);
    m_host.AddDataControl(ctl::kPerfSecurityList, &m_securities);
    m_host.AddDataControl(ctl::kPerfUnrealizedList, &m_unrealized);
    m_host.AddDataControl(ctl::kPerfRiskList, &m_risk);
    m_host.AddDataControl(ctl::kPerfOptionsList, &m_options);
    m_host.AddDataControl(ctl::kPerfRoiList, &m_roi);
    m_host.AddDataControl(ctl::kPerfSummaryList, &m_summary);
    m_host.AddDataControl(ctl::kPerfDetailsList, &m_details);
    m_host.AddDataControl(ctl::kPerfModeChooser, &m_mode);
    m_host.AddDataControl(ctl::kPerfViewChooser, &m_view);
    m_host.AddDataControl(ctl::kPerfRangeTypeChooser, &m_rangeType);
    m_host.AddDataControl(ctl::kPerfYearChooser, &m_year);
    m_host.AddDataControl(ctl::kPerfPeriodChooser, &m_period);
    m_host.AddDataControl(ctl::kPerfPeriodValueChooser, &m_periodValue);
    m_host.AddDateControl(ctl::kPerfFromDate, &m_from);
    m_host.AddDateControl(ctl::kPerfToDate, &m_to);
    std::vector<std::string> items;
    for (int i = 0; i < 16; ++i) items.push_back(std::to_string(i));
    m_mode.SetItems(std::vector<std::string>(items.begin(), items.begin() + 12));
    m_view.SetItems(items);
    m_rangeType.SetItems({"From && To Dates", "Year && Tax Period", "From Date && Period"});
  }

  void TearDown() override {
    m_page.reset();
    m_precisions.Restore();
    qmtest::ScreenEngineTest::TearDown();
  }

  // A trade of the account on the day ("YYYY-MM-DD") at noon, with its
  // commission taken into the stored total (added to a purchase, taken from a
  // sale); its id.
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& day,
                           double commission = 0.0, int account = 1) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, day + " 12:00:00", account);
    rec.Set(TransColumnCommission, FormatNumber(commission, false, 6, true));
    // The total as the program books it: an option's contract size counts.
    const double size = StrToDouble(qmtest::ScalarOf(
        "select case when sym_type between 1 and 4 and IFNULL(sym_cont_size, 0) > 0 then sym_cont_size / 1000000 "
        "else 1 end from sym_table where sym_name = " +
        SqlText(symbol)));
    rec.Set(TransColumnTotal,
            FormatNumber(CalcTransAmount(action, qty, price, commission, 0.0, size > 0.0 ? size : 1.0), false, 6,
                         true));
    return qmtest::StoreTrade(rec);
  }

  // A symbol of the type with its price; an option names its underlying, a
  // contract size of 100 and its strike, and is shown in the return view.
  static bool Symbol(const std::string& name, int type, double price, const std::string& underlying = "",
                     double strike = 0.0, const std::string& description = "") {
    const bool option = type == SecurityTypeCall || type == SecurityTypePut ||
                        type == SecurityTypeCallIndexOption || type == SecurityTypePutIndexOption;
    return qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_under, sym_strike, "
        "sym_cont_size, sym_show_roi, sym_desc) values (" +
        SqlText(name) + ", " + SqlText(name) + ", " + std::to_string(type) + ", " + Scaled(price) + ", " +
        (underlying.empty() ? std::string("NULL") : SqlText(underlying)) + ", " + Scaled(strike) + ", " +
        Scaled(option ? 100.0 : 0.0) + ", 1, " + SqlText(description) + ")");
  }

  // The account's starting cash and risk per position (percent).
  static bool AccountRisk(int account, double cash, double riskPercent) {
    return qmtest::Exec("update accts_table set acct_start_cash = " + Scaled(cash) +
                        ", acct_risk_per_pos = " + Scaled(riskPercent) + " where acct_id = " +
                        std::to_string(account));
  }

  // Starts the engine (the stored trades are grouped), attaches the page and
  // chooses the accounts row of the key.
  void Start(const std::string& accountKey = "-1") {
    ASSERT_TRUE(StartEngine("default"));
    m_page = std::make_unique<HPerformanceScreen>();
    qmtest::AttachActive(m_host, *m_page);
    ChooseAccount(accountKey);
  }

  void ChooseAccount(const std::string& key) {
    qmtest::SelectKey(m_accounts, key);
    ASSERT_EQ(qmtest::SendSelChange(m_host, &m_accounts), 0);
  }

  // Builds the view in the mode over 2000 to today; with a symbol the
  // securities list holds and selects it alone.
  void Show(int view, int mode = ModeTypeAllSymbol, const std::string& symbol = "") {
    m_view.SetCurSel(view);
    m_mode.SetCurSel(mode);
    m_rangeType.SetCurSel(RangeTypeCalendar);
    m_from.has = m_to.has = true;
    m_from.value.SetDate(2000, 1, 1);
    m_to.value.SetDate(2030, 12, 31);
    HTable rows;
    if (!symbol.empty()) rows.push_back({symbol, symbol});
    m_securities.SetData(rows);
    if (!symbol.empty()) m_securities.SetCurSel(0);
    qmtest::SendSelChange(m_host, &m_securities);
  }

  // The list's rows in display order.
  static std::vector<HRow> Rows(const HDataControl& list) { return qmtest::ListedRows(list); }

  // The cells of the list's rows at the index, in display order.
  static std::vector<std::string> Column(const HDataControl& list, std::size_t cell) {
    std::vector<std::string> cells;
    for (const HRow& row : Rows(list)) cells.push_back(cell < row.size() ? row[cell] : "<none>");
    return cells;
  }

  std::string Total(int id) { return m_texts[id]->text; }

  static constexpr int kTotals[] = {ctl::kPerfQuantityTotal, ctl::kPerfCostTotal,      ctl::kPerfGainLossTotal,
                                    ctl::kPerfSalesTotal,    ctl::kPerfChangeTotal,    ctl::kPerfRiskGainTotal,
                                    ctl::kPerfRiskTotal,     ctl::kPerfRiskShare,      ctl::kPerfStockGainTotal,
                                    ctl::kPerfStockOptionGainTotal, ctl::kPerfUnpricedNote};

  qmtest::PrecisionsKept m_precisions;
  qmtest::FakeChooser m_accounts, m_types, m_securities, m_mode, m_view, m_rangeType, m_year, m_period,
      m_periodValue;
  qmtest::FakeListControl m_unrealized, m_risk, m_options, m_roi, m_summary, m_details;
  qmtest::FakeDateControl m_from, m_to;
  std::map<int, qmtest::FakeTextControl*> m_texts;
  qmtest::ScriptedPageHost m_host;
  std::unique_ptr<HPerformanceScreen> m_page;
};

}  // namespace perftest
