// The Reports screen over the tax-files database: the Schedule D-1, Form
// 4797 and Form 6781 tables per accounts row, period and display mode, the
// report-method map, and the prepare-print passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxSubGroup.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ControlIds.h"
#include "screens/preferences/HPropReportsPage.h"
#include "screens/preferences/PreferenceFollowUp.h"
#include "screens/reports/HReportsScreen.h"
#include "tests/model/tax/ExporterFixture.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/RecordingProgress.h"

namespace qmtest {
namespace {

const int kTotalIds[] = {ctl::kShortTermGainTotal,      ctl::kLongTermGainTotal,      ctl::kVeryLongTermGainTotal,
                         ctl::kShortTermCostTotal,      ctl::kLongTermCostTotal,      ctl::kVeryLongTermCostTotal,
                         ctl::kShortTermSalesTotal,     ctl::kLongTermSalesTotal,     ctl::kVeryLongTermSalesTotal,
                         ctl::kShortTermPostMay5Total,  ctl::kLongTermPostMay5Total,  ctl::kVeryLongTermPostMay5Total,
                         ctl::kMtoMCostTotal,           ctl::kMtoMSalesTotal,         ctl::kMtoMGainTotal,
                         ctl::kMtoMPostMay5Total,       ctl::kContractsGainTotal,     ctl::kContractsShortTotal,
                         ctl::kContractsLongTotal,      ctl::kContractsGainPostMay5,  ctl::kContractsShortPostMay5,
                         ctl::kContractsLongPostMay5};

// The sort kinds of the Schedule D and Form 4797 lists' columns.
const std::vector<int> kScheduleDColumns = {kSortText, kSortDate, kSortDate, kSortDate,
                                            kSortAmount, kSortAmount, kSortAmount, kSortAmount};

class ReportsScreen : public ExporterTest {
 protected:
  void SetUp() override {
    ExporterTest::SetUp();
    m_precisions.Set(4, 4);
    ClearAppSelection();
  }

  void TearDown() override {
    m_page.reset();
    m_host.reset();
    ClearAppSelection();
    m_precisions.Restore();
    ExporterTest::TearDown();
  }

  // The tax-files trades, and besides them:
  //  VLT   account 1: 10 bought at 20 on 03/03/1997, sold at 30 on 06/02/2003
  //        (very long term, after May 5 2003);
  //  SSS   account 1: 10 sold short at 30 on 01/10/2003, covered at 25 on
  //        03/10/2004;
  //  CALLM account 2 (options on Form 4797): 1 call bought at 2 on 03/01/2004,
  //        sold at 3 on 04/01/2004;
  //  DDD, ESF account 4 "Main" (no report choices, not taxable): 10 bought at
  //        20 on 02/02/2004, sold at 25 on 03/03/2004; a future bought at 1000
  //        on 06/01/2004, sold at 1005 on 06/02/2004;
  //  ZF    account 5 "Zeta": a future bought at 100, sold at 100.01 in 2004;
  //  AF1-3 account 6 "alpha": futures closed on 05/06/2003 00:00:00 (+1),
  //        05/05/2003 23:59:59 (+2), and a short sale at 50 covered at 45 in
  //        2004 (+5).
  void BuildReportsFixture() {
    BuildFixture();
    ASSERT_TRUE(InsertAccount(4, "Main"));
    ASSERT_TRUE(InsertAccount(5, "Zeta"));
    ASSERT_TRUE(InsertAccount(6, "alpha"));
    ASSERT_TRUE(Exec("update accts_table set acct_tax = 0 where acct_id = 4"));
    for (const char* symbol : {"VLT", "SSS", "DDD"}) AddSymbol(symbol, SecurityTypeStock);
    AddSymbol("CALLM", SecurityTypeCall, "100000000");
    for (const char* symbol : {"ZF", "AF1", "AF2", "AF3"}) AddSymbol(symbol, SecurityTypeNonStockFuture);
    struct More {
      const char* symbol;
      int action;
      double quantity;
      double price;
      const char* when;
      int account;
    };
    const More trades[] = {
        {"VLT", TransActionBuy, 10, 20, "1997-03-03 12:00:00", 1},
        {"VLT", TransActionSale, 10, 30, "2003-06-02 12:00:00", 1},
        {"SSS", TransActionShortSale, 10, 30, "2003-01-10 12:00:00", 1},
        {"SSS", TransActionBuyToCover, 10, 25, "2004-03-10 12:00:00", 1},
        {"CALLM", TransActionBuyCall, 1, 2, "2004-03-01 12:00:00", 2},
        {"CALLM", TransActionSaleCall, 1, 3, "2004-04-01 12:00:00", 2},
        {"DDD", TransActionBuy, 10, 20, "2004-02-02 12:00:00", 4},
        {"DDD", TransActionSale, 10, 25, "2004-03-03 12:00:00", 4},
        {"ESF", TransActionBuy, 1, 1000, "2004-06-01 12:00:00", 4},
        {"ESF", TransActionSale, 1, 1005, "2004-06-02 12:00:00", 4},
        {"ZF", TransActionBuy, 1, 100, "2004-03-01 12:00:00", 5},
        {"ZF", TransActionSale, 1, 100.01, "2004-03-02 12:00:00", 5},
        {"AF1", TransActionBuy, 1, 100, "2003-04-01 12:00:00", 6},
        {"AF1", TransActionSale, 1, 101, "2003-05-06 00:00:00", 6},
        {"AF2", TransActionBuy, 1, 100, "2003-04-01 12:00:00", 6},
        {"AF2", TransActionSale, 1, 102, "2003-05-05 23:59:59", 6},
        {"AF3", TransActionShortSale, 1, 50, "2004-01-05 12:00:00", 6},
        {"AF3", TransActionBuyToCover, 1, 45, "2004-02-05 12:00:00", 6},
    };
    for (const More& t : trades)
      ASSERT_FALSE(Trade(t.symbol, t.action, t.quantity, t.price, t.when, 0.0, t.account).empty()) << t.symbol;
    HSymbolCache::Destroy();
    m_manager->ReloadAndRegroup();
    ASSERT_NE(m_manager->GetGroups(), nullptr);
  }

  // The page over fakes, active, with the period 2003-2004 as dates.
  void MakePage() {
    m_host = std::make_unique<ScriptedPageHost>();
    for (auto* chooser : {&m_accounts, &m_mode, &m_rangeType, &m_year, &m_period, &m_view}) (void)chooser;
    m_host->AddDataControl(ctl::kAccountChooser, &m_accounts);
    m_host->AddDataControl(ctl::kModeChooser, &m_mode);
    m_host->AddDataControl(ctl::kRangeTypeChooser, &m_rangeType);
    m_host->AddDataControl(ctl::kYearChooser, &m_year);
    m_host->AddDataControl(ctl::kPeriodChooser, &m_period);
    m_host->AddDataControl(ctl::kViewChooser, &m_view);
    m_host->AddDataControl(ctl::kPartIList, &m_partI);
    m_host->AddDataControl(ctl::kPartIIList, &m_partII);
    m_host->AddDataControl(ctl::kPartIIIList, &m_partIII);
    m_host->AddDataControl(ctl::kForm4797List, &m_form4797);
    m_host->AddDataControl(ctl::kForm6781List, &m_form6781);
    m_host->AddDataControl(ctl::kGroupsList, &m_groups);
    m_host->AddDataControl(ctl::kGroupDetailsList, &m_details);
    m_host->AddDataControl(ctl::kWashSaleList, &m_wash);
    m_host->AddDateControl(ctl::kFromDate, &m_from);
    m_host->AddDateControl(ctl::kToDate, &m_to);
    for (int id : kTotalIds) {
      auto* text = new FakeTextControl;
      m_texts[id] = text;
      m_host->AddTextControl(id, text);
    }
    SetReportsChooserItems(m_mode, m_view, m_rangeType, m_period);
    m_year.SetItems({"2003", "2004"});
    m_page = std::make_unique<HReportsScreen>();
    m_host->SetPage(m_page.get());
    m_page->attach(m_host.get());
    m_view.SetCurSel(ReportsViewTypeTaxSchD);
    m_mode.SetCurSel(0);
    SetDates(HDateTime(2003, 1, 1), HDateTime(2004, 12, 31));
    Choose(m_rangeType, 0);
    Send(20, 0);
    Choose(m_accounts, 0);  // "All"
  }

  int Send(int code, std::intptr_t arg) { return m_host->SendPageMessage(code, arg); }
  int Choose(HDataControl& chooser, int item) { return ChooseOnPage(*m_host, chooser, item); }
  void SetDates(const HDateTime& from, const HDateTime& to) { SetPageDates(*m_host, m_from, m_to, from, to); }
  // The item of the accounts chooser keyed by the text.
  int AccountItem(const std::string& key) {
    for (int i = 0; i < m_accounts.GetCount(); ++i) {
      std::string text;
      m_accounts.GetItemText(i, text);
      if (text == key) return i;
    }
    return -1;
  }
  std::string Text(int id) { return m_texts[id]->text; }
  double Value(int id) { return StrToDouble(Text(id)); }
  static const HTable& Rows(const FakeListControl& list) { return list.rows.GetTable(); }
  // The descriptions of a list's rows, in storage order.
  static std::vector<std::string> Descriptions(const FakeListControl& list) {
    std::vector<std::string> out;
    for (const HRow& row : Rows(list)) out.push_back(row[1]);
    return out;
  }
  static bool HasSymbol(const FakeListControl& list, const std::string& symbol) {
    for (const HRow& row : Rows(list))
      if (row.size() > 11 && row[11] == symbol) return true;
    return false;
  }
  std::vector<const FakeListControl*> ScheduleDLists() const { return {&m_partI, &m_partII, &m_partIII}; }
  bool OnScheduleD(const std::string& symbol) const {
    for (const FakeListControl* list : ScheduleDLists())
      if (HasSymbol(*list, symbol)) return true;
    return false;
  }

  // The first pair of the symbol in the current grouping.
  HTaxGroupPair* PairOf(const std::string& symbol, const std::string& soldOn = "") {
    for (auto& entry : *m_manager->GetGroups()) {
      HTaxGroupPair* pair = entry.second;
      if (pair->m_Equity != symbol || !pair->m_Close) continue;
      if (soldOn.empty() || DateToText(pair->m_Close->m_TradeDate) == soldOn) return pair;
    }
    return nullptr;
  }

  PrecisionsKept m_precisions;
  std::unique_ptr<ScriptedPageHost> m_host;
  std::unique_ptr<HReportsScreen> m_page;
  FakeChooser m_accounts, m_mode, m_rangeType, m_year, m_period, m_view;
  FakeListControl m_partI, m_partII, m_partIII, m_form4797, m_form6781, m_groups, m_details, m_wash;
  FakeDateControl m_from, m_to;
  std::map<int, FakeTextControl*> m_texts;
};

// Detailed Schedule D-1 rows carry, row for row, the dates, sales, cost and
// gain of the gain/loss CSV file written from the same pairs (the file
// showing the adjusted date acquired); the totals fields are
// their sums by term, and the printed long-term totals the long and very long
// term values added once.
TEST_F(ReportsScreen, DetailedRowsAgreeWithTheTaxFileAndTheTotalsWithTheRows) {
  BuildReportsFixture();
  MakePage();
  ASSERT_EQ(m_page->GetAccountSelection(), "All");

  HExportRequest request = Request("gl.csv");
  request.m_DateFrom = HDateTime(2003, 1, 1, 0, 0, 0);
  request.m_DateTo = HDateTime(2004, 12, 31, 23, 59, 59);
  ASSERT_EQ(HExporter().Export(30, &request), 0);
  std::istringstream csv(ReadFile(request.m_FilePath));
  std::string line;
  std::getline(csv, line);
  std::vector<std::string> fromFile;
  while (std::getline(csv, line)) {
    const std::vector<std::string> cells = CsvCells(line);
    ASSERT_EQ(cells.size(), 6u) << line;
    fromFile.push_back(cells[0] + "|" + cells[1] + "|" + cells[2] + "|" + cells[3] + "|" + cells[4] + "|" + cells[5]);
  }
  std::vector<std::string> shown;
  for (const FakeListControl* list : ScheduleDLists())
    for (const HRow& row : Rows(*list))
      shown.push_back(row[1] + "|" + row[3] + "|" + row[4] + "|" + qmtest::PlainAmount(row[5]) + "|" +
                      qmtest::PlainAmount(row[6]) + "|" + qmtest::PlainAmount(row[7]));
  std::sort(fromFile.begin(), fromFile.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, fromFile);
  EXPECT_GE(shown.size(), 8u);

  // The totals fields by term.
  const int fields[3][4] = {
      {ctl::kShortTermSalesTotal, ctl::kShortTermCostTotal, ctl::kShortTermGainTotal, ctl::kShortTermPostMay5Total},
      {ctl::kLongTermSalesTotal, ctl::kLongTermCostTotal, ctl::kLongTermGainTotal, ctl::kLongTermPostMay5Total},
      {ctl::kVeryLongTermSalesTotal, ctl::kVeryLongTermCostTotal, ctl::kVeryLongTermGainTotal,
       ctl::kVeryLongTermPostMay5Total}};
  double sums[3][4] = {};
  int term = 0;
  for (const FakeListControl* list : ScheduleDLists()) {
    for (const HRow& row : Rows(*list))
      for (int k = 0; k < 4; ++k) sums[term][k] += StrToDouble(row[5 + k]);
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(Value(fields[term][k]), RoundTo(sums[term][k], 4), 1e-9) << term << " " << k;
    ++term;
  }
  EXPECT_TRUE(HasSymbol(m_partIII, "VLT"));
  EXPECT_NEAR(Value(ctl::kVeryLongTermPostMay5Total), 100.0, 1e-9);
  EXPECT_NEAR(Value(ctl::kVeryLongTermGainTotal), 100.0, 1e-9);

  // The printed totals.
  m_page->SetShowPostMay5(true);
  RecordingPrintDevice device;
  HScheduleDViewModel model;
  device.SetPrintModel(&model);
  ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "preparePrintSchD");
  EXPECT_EQ(model.shortTermRows.size(), Rows(m_partI).size());
  EXPECT_EQ(model.longTermRows.size(), Rows(m_partII).size() + Rows(m_partIII).size());
  ASSERT_EQ(model.shortTermTotals.size(), 4u);
  ASSERT_EQ(model.longTermTotals.size(), 4u);
  EXPECT_EQ(model.shortTermTotals[0], Text(ctl::kShortTermSalesTotal));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(model.longTermTotals[k == 3 ? 3 : k],
              FormatAmount(RoundTo(sums[1][k], 4) + RoundTo(sums[2][k], 4), 4, false))
        << k;
}

// The three Schedule D kinds differ only by their builder: each keeps every
// "Wash Adj." row under its sale after a sort, and the short sale covered
// fourteen months later is short term.
TEST_F(ReportsScreen, ScheduleDKindsKeepWashAdjustmentsUnderTheirSale) {
  BuildReportsFixture();
  MakePage();
  for (int kind : {ReportsViewTypeIRSSchD, ReportsViewTypeSchD, ReportsViewTypeTaxSchD}) {
    Choose(m_view, kind);
    EXPECT_TRUE(HasSymbol(m_partI, "SSS")) << kind;
    EXPECT_FALSE(HasSymbol(m_partII, "SSS") || HasSymbol(m_partIII, "SSS")) << kind;
    bool sawWash = false;
    for (FakeListControl* list : {&m_partI, &m_partII, &m_partIII}) {
      list->rows.SetColumns(kScheduleDColumns);
      list->rows.SetSortColumn(5, false);  // by gain, descending
      HRow row, above;
      for (int item = 0; item < list->GetCount(); ++item) {
        list->GetRow(item, row);
        if (row[1] != "Wash Adj.") continue;
        sawWash = true;
        ASSERT_GT(item, 0) << kind;
        list->GetRow(item - 1, above);
        EXPECT_EQ(above[0], row[0]) << kind;
        EXPECT_NE(above[1], "Wash Adj.") << kind;
      }
    }
    EXPECT_TRUE(sawWash) << kind;
  }
}

// The washed CCC replacement shows its tacked date in the shown acquisition
// column, whichever column the preference shows, in every kind and in the
// print model.
TEST_F(ReportsScreen, TheWashedReplacementShowsItsTackedDate) {
  BuildReportsFixture();
  HTaxGroupPair* replacement = PairOf("CCC", "09/01/2004");
  ASSERT_NE(replacement, nullptr);
  ASSERT_FALSE(replacement->m_BasisSubGroups.empty());
  const std::string tacked = DateToText(replacement->m_BasisSubGroups.front().m_AcquiredDate);
  ASSERT_NE(tacked, "06/15/2004");
  MakePage();
  for (bool showAcquired : {true, false}) {
    HSession::Instance()->GetPreferences()->SetBool(ClientPrefDateAcquire, showAcquired);
    for (int kind : {ReportsViewTypeIRSSchD, ReportsViewTypeSchD, ReportsViewTypeTaxSchD}) {
      Choose(m_view, kind);
      m_partI.rows.SetColumns(kScheduleDColumns);
      m_partI.rows.SetHidden(showAcquired ? 2 : 1, true);
      m_partI.rows.SetHidden(showAcquired ? 1 : 2, false);
      bool found = false;
      for (const HRow& row : Rows(m_partI)) {
        if (row[11] != "CCC" || row[4] != "09/01/2004" || row[1] == "Wash Adj.") continue;
        found = true;
        EXPECT_EQ(row[showAcquired ? 2 : 3], tacked) << kind;
      }
      EXPECT_TRUE(found) << kind;
      RecordingPrintDevice device;
      HScheduleDViewModel model;
      device.SetPrintModel(&model);
      ASSERT_EQ(m_page->preparePrintSchD(&device), 0);
      found = false;
      for (const HRow& row : model.shortTermRows)
        if (row[1].find("CCC") != std::string::npos && row[3] == "09/01/2004") {
          found = true;
          EXPECT_EQ(row[2], tacked) << kind;
        }
      EXPECT_TRUE(found) << kind;
    }
  }
}

// Form 4797 holds the mark-to-market pairs whatever the display mode, while
// Schedule D drops option pairs in "All Stocks".
TEST_F(ReportsScreen, Form4797IgnoresTheDisplayModeScheduleDDoesNot) {
  BuildReportsFixture();
  MakePage();
  Choose(m_view, ReportsViewTypeMtoM);
  EXPECT_TRUE(HasSymbol(m_form4797, "MTM"));
  EXPECT_TRUE(HasSymbol(m_form4797, "CALLM"));
  EXPECT_FALSE(OnScheduleD("MTM"));
  EXPECT_NEAR(Value(ctl::kMtoMGainTotal), 100.0 + 100.0, 1e-9);
  Choose(m_mode, ModeTypeAllStocks);
  Choose(m_view, ReportsViewTypeMtoM);
  EXPECT_TRUE(HasSymbol(m_form4797, "CALLM"));
  EXPECT_TRUE(HasSymbol(m_form4797, "MTM"));
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_FALSE(OnScheduleD("CALLX"));
  EXPECT_TRUE(OnScheduleD("AAA"));
  Choose(m_mode, ModeTypeAllSymbol);
  EXPECT_TRUE(OnScheduleD("CALLX"));

  // The prepare pass of kind 3 copies the shown columns and the totals.
  Choose(m_view, ReportsViewTypeMtoM);
  m_form4797.rows.SetColumns(kScheduleDColumns);
  m_form4797.rows.SetHidden(1, true);
  m_form4797.rows.SetHidden(6, true);
  RecordingPrintDevice device;
  HScheduleDViewModel model;
  device.SetPrintModel(&model);
  ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "preparePrintM2M");
  ASSERT_EQ(model.shortTermRows.size(), 2u);
  EXPECT_EQ(model.shortTermTotals,
            (std::vector<std::string>{Text(ctl::kMtoMSalesTotal), Text(ctl::kMtoMCostTotal), Text(ctl::kMtoMGainTotal)}));
}

// Form 6781 at two decimals: each row's 40 % and 60 % parts add up to its
// gain, and each total is the sum of its column as shown, however the
// accounts' cents fall (two accounts of 0.01 give 40 % parts of 0.00 each).
TEST_F(ReportsScreen, Form6781TotalsAddTheRowsAsShown) {
  BuildReportsFixture();
  ASSERT_TRUE(InsertAccount(7, "Yota"));
  AddSymbol("ZF2", SecurityTypeNonStockFuture);
  ASSERT_FALSE(Trade("ZF2", TransActionBuy, 1, 200, "2004-03-01 12:00:00", 0.0, 7).empty());
  ASSERT_FALSE(Trade("ZF2", TransActionSale, 1, 200.01, "2004-03-02 12:00:00", 0.0, 7).empty());
  HSymbolCache::Destroy();
  m_manager->ReloadAndRegroup();
  g_nScreensPrecision = 2;
  g_nDefaultPrecision = 6;
  MakePage();
  Choose(m_view, ReportsViewType1256);
  const HTable& rows = Rows(m_form6781);
  ASSERT_EQ(rows.size(), 4u);
  // Cells 2 to 7: gain, post-May-5 gain, their 40 % parts, their 60 % parts.
  const int totals[6] = {ctl::kContractsGainTotal,     ctl::kContractsGainPostMay5, ctl::kContractsShortTotal,
                         ctl::kContractsShortPostMay5, ctl::kContractsLongTotal,    ctl::kContractsLongPostMay5};
  double sums[6] = {};
  for (const HRow& row : rows) {
    for (int k = 0; k < 6; ++k) sums[k] += StrToDouble(row[2 + k]);
    EXPECT_NEAR(StrToDouble(row[4]) + StrToDouble(row[6]), StrToDouble(row[2]), 1e-9) << row[0];
    EXPECT_NEAR(StrToDouble(row[5]) + StrToDouble(row[7]), StrToDouble(row[3]), 1e-9) << row[0];
  }
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Text(totals[k]), FormatAmount(sums[k], 2, false)) << k;
  EXPECT_EQ(Text(ctl::kContractsGainTotal), "23.02");
  EXPECT_EQ(Text(ctl::kContractsShortTotal), "9.20");
  EXPECT_EQ(Text(ctl::kContractsLongTotal), "13.82");
}

// Form 6781: one row per account name in byte order, two accounts of one
// name merged, the post-May-5 window's bounds, a short pair's gain, and the
// 40/60 split of individually rounded parts.
TEST_F(ReportsScreen, Form6781RowsPerAccountName) {
  BuildReportsFixture();
  MakePage();
  Choose(m_view, ReportsViewType1256);
  std::vector<std::string> names;
  for (const HRow& row : Rows(m_form6781)) names.push_back(row[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"Main", "Zeta", "alpha"}));
  const HTable& rows = Rows(m_form6781);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][2], FormatAmount(15.0, 4, false));  // 10 + 5, accounts 1 and 4
  EXPECT_EQ(rows[2][2], FormatAmount(8.0, 4, false));   // 1 + 2 + 5 (short: 50 - 45)
  EXPECT_EQ(rows[2][3], FormatAmount(1.0, 4, false));   // closed 05/06/2003 00:00:00 only
  EXPECT_NEAR(Value(ctl::kContractsGainTotal), 23.01, 1e-9);
  EXPECT_NEAR(Value(ctl::kContractsGainPostMay5), 1.0, 1e-9);
  EXPECT_FALSE(OnScheduleD("ESF"));
  EXPECT_FALSE(OnScheduleD("AF3"));

  // At default precision 2, Zeta's 0.01 splits into 0.00 and 0.01.
  g_nDefaultPrecision = 2;
  g_nScreensPrecision = 2;
  Choose(m_accounts, AccountItem("5"));
  ASSERT_EQ(Rows(m_form6781).size(), 1u);
  EXPECT_EQ(Text(ctl::kContractsGainTotal), "0.01");
  EXPECT_EQ(Text(ctl::kContractsShortTotal), "0.00");
  EXPECT_EQ(Text(ctl::kContractsLongTotal), "0.01");

  // The prepare pass hands three totals, six with the post-May-5 flag.
  for (bool flag : {false, true}) {
    m_page->SetShowPostMay5(flag);
    RecordingPrintDevice device;
    HViewDataModel model;
    device.SetPrintModel(&model);
    ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
    EXPECT_EQ(*m_page->GetCurrentOp(), "preparePrintContracts");
    EXPECT_EQ(model.texts.size(), flag ? 6u : 3u);
    EXPECT_EQ(model.rows.size(), 1u);
    EXPECT_EQ(model.GetPageCount(), 1);
  }
  EXPECT_EQ(Send(15, 0), 1);
}

// Pairs left off every form: one the user unchecked, an automatic pair
// closed by a journal-out reminder, an option group closed by exercise.
TEST_F(ReportsScreen, PairsOnNoForm) {
  BuildReportsFixture();
  auto add = [&](const std::string& symbol, int type, int closeAction) {
    auto* pair = new HTaxGroupPair(symbol);
    pair->m_Quantity = 1;
    pair->m_GroupType = type;
    pair->SetClose(MakeItem("9101", closeAction, 1, 5.0, MakePacked(2004, 8, 23, 12), symbol));
    pair->SetOpen(MakeItem("9100", TransActionBuy, 1, 1.0, MakePacked(2004, 7, 1, 12), symbol));
    m_manager->GetGroups()->Add(pair);
  };
  add("AAA", GroupTypeAuto, TransActionJournalOutRemind);
  add("CALLX", GroupTypeQMManagedOption, TransActionExerciseCall);
  add("ESF", GroupTypeQMManagedOption, TransActionAssignPut);
  PairOf("BBB")->m_Included = false;
  MakePage();
  for (int kind : {ReportsViewTypeTaxSchD, ReportsViewTypeMtoM, ReportsViewType1256}) {
    Choose(m_view, kind);
    for (const FakeListControl* list : {&m_partI, &m_partII, &m_partIII, &m_form4797})
      for (const HRow& row : Rows(*list)) {
        EXPECT_NE(row[4], "08/23/2004") << row[1];
        EXPECT_NE(row[11], "BBB");
      }
  }
  EXPECT_NEAR(Value(ctl::kContractsGainTotal), 23.01, 1e-9);
  EXPECT_TRUE(HasSymbol(m_partI, "AAA"));
}

// The method map: "Investor" wins over "Trader"; an account without choices
// has the defaults; message 41 moves the pairs at once and rebuilds only the
// map and the three form tables.
TEST_F(ReportsScreen, TheReportMethodMap) {
  BuildReportsFixture();
  MakePage();
  const auto& map = m_page->GetReportsMap();
  ASSERT_EQ(map.count("4"), 1u);
  EXPECT_EQ(map.at("4").at(ReportMethodContracts), (std::set<int>{8, 9, 10}));
  EXPECT_TRUE(HasSymbol(m_partI, "DDD"));
  EXPECT_TRUE(m_page->IsReportedWithMethod(ReportMethodScheduleD, "DDD", "4"));
  EXPECT_FALSE(m_page->IsReportedWithMethod(ReportMethodScheduleD, "NOSUCH", "4"));

  auto* both = new AcctRptPrefSet;
  both->Set(InvestorTypesTrader, SecurityTypeStock, ReportMethodScheduleD);
  both->Set(InvestorTypesInvestor, SecurityTypeStock, ReportMethodMtoM);
  ASSERT_TRUE(AcctRptPrefTable::Instance()->Save("1", both));
  const int mapBuilds = m_page->GetMapBuildCount();
  int builds[3];
  for (int t = 0; t < 3; ++t) builds[t] = m_page->GetBuildCount(static_cast<HReportsScreen::FormTable>(t));
  ASSERT_EQ(Send(41, 0), 0);
  EXPECT_EQ(m_page->GetMapBuildCount(), mapBuilds + 1);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableScheduleD), builds[0] + 1);
  for (auto t : {HReportsScreen::TableForm4797, HReportsScreen::TableForm6781}) EXPECT_TRUE(m_page->IsStale(t));
  EXPECT_FALSE(HasSymbol(m_partI, "AAA"));
  EXPECT_TRUE(HasSymbol(m_partI, "DDD"));
  Choose(m_view, ReportsViewTypeMtoM);
  EXPECT_TRUE(HasSymbol(m_form4797, "AAA"));
  // The account's calls are on no form now.
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_FALSE(OnScheduleD("CALLX"));

  // The all-accounts export of the same data succeeds.
  HExportRequest request = Request("all.csv");
  EXPECT_EQ(HExporter().Export(30, &request), 0);
}

// The view chooser tells of every selection, also of one that changed
// nothing: the report is built again only for a view it was not last built
// for, or when a refresh or a build is outstanding; a hidden page with a
// refresh pending leaves the build to its activation.
TEST_F(ReportsScreen, AViewNoticeRebuildsOnlyForAChoiceTheReportWasNotBuiltFor) {
  BuildReportsFixture();
  MakePage();
  const auto builds = [this] { return m_page->GetBuildCount(HReportsScreen::TableScheduleD); };
  const int built = builds();
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_EQ(builds(), built);
  Choose(m_view, ReportsViewTypeSchD);
  EXPECT_EQ(builds(), built + 1);
  Choose(m_view, ReportsViewTypeSchD);
  EXPECT_EQ(builds(), built + 1);
  // The report preferences rebuild the shown report; the same choice after
  // that builds nothing more.
  ASSERT_EQ(Send(41, 0), 0);
  EXPECT_EQ(builds(), built + 2);
  Choose(m_view, ReportsViewTypeSchD);
  EXPECT_EQ(builds(), built + 2);
  // Another view and back: its report is built for each choice.
  Choose(m_view, ReportsViewTypeMtoM);
  Choose(m_view, ReportsViewTypeSchD);
  EXPECT_EQ(builds(), built + 3);

  // Hidden with a refresh pending: nothing is built until the page shows,
  // then once, for the view chosen meanwhile.
  Send(21, 0);
  m_page->requestRefresh();
  Choose(m_view, ReportsViewTypeIRSSchD);
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_EQ(builds(), built + 3);
  Send(20, 0);
  EXPECT_EQ(builds(), built + 4);
  EXPECT_TRUE(OnScheduleD("DDD"));
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_EQ(builds(), built + 4);
}

// The mode, range and period choosers tell of every selection too: the
// shown report is built again only when the display mode or the period it
// was built for changed.
TEST_F(ReportsScreen, ASelectionNoticeRebuildsOnlyWhenTheModeOrPeriodChanged) {
  BuildReportsFixture();
  MakePage();
  const auto builds = [this] { return m_page->GetBuildCount(HReportsScreen::TableScheduleD); };
  for (HDataControl* chooser : std::vector<HDataControl*>{&m_mode, &m_rangeType, &m_year, &m_period}) {
    const int first = std::max(0, chooser->GetCurSel());
    const int other = first == 0 ? 1 : 0;
    Choose(*chooser, first);
    const int built = builds();
    Choose(*chooser, first);
    EXPECT_EQ(builds(), built) << chooser;
    Choose(*chooser, other);
    EXPECT_EQ(builds(), built + 1) << chooser;
    Choose(*chooser, other);
    EXPECT_EQ(builds(), built + 1) << chooser;
    Choose(*chooser, first);
    EXPECT_EQ(builds(), built + 2) << chooser;
  }
}

// The Tax Reports page moves an account's stock to Form 4797; after the
// sheet the frame has the Reports screen rebuild its report tables, and the
// account's stock pairs are listed on Form 4797, no longer on Schedule D.
TEST_F(ReportsScreen, StockMovedToForm4797OnTheTaxReportsPage) {
  BuildReportsFixture();
  MakePage();
  ASSERT_TRUE(OnScheduleD("AAA"));
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountId = "1";
  GetQuillmarkApp()->SetCriteria(criteria);
  struct ToTheScreen : IPreferenceFollowUp {
    explicit ToTheScreen(std::function<void()> update) : rebuild(std::move(update)) {}
    void ApplyAcquiredDateColumn() override {}
    void NavigateResearchHome() override {}
    void ApplyAllCorporateActions() override {}
    void ReloadAndRegroup() override {}
    void NotifyAllPages() override {}
    void UpdateReportPreferences() override { rebuild(); }
    void SyncFromCriteria(int) override {}
    std::function<void()> rebuild;
  } followUp([this] { Send(41, 0); });
  CClientPreferences& prefs = *HSession::Instance()->GetPreferences();
  // The engine set as the stored preferences have it, as after the start.
  PreferenceSheetFlags flags;
  CarryPreferencesOver(prefs, PreferenceSnapshot::Take(prefs), flags, followUp);
  const PreferenceSnapshot before = PreferenceSnapshot::Take(prefs);
  HPropReportsPage tax(prefs, flags);
  tax.Open();
  ASSERT_EQ(tax.AccountId(), 1);
  ASSERT_EQ(tax.Rows()[SecurityTypeStock].text, "Stock");
  tax.SetMethod(SecurityTypeStock, "Form 4797");
  ASSERT_TRUE(tax.OnApply());
  ASSERT_TRUE(flags.reportPrefsChanged);

  EXPECT_FALSE(CarryPreferencesOver(prefs, before, flags, followUp));
  EXPECT_FALSE(OnScheduleD("AAA"));
  Choose(m_view, ReportsViewTypeMtoM);
  EXPECT_TRUE(HasSymbol(m_form4797, "AAA"));
}

// The accounts rows: the same row twice rebuilds nothing, refresh everything;
// "All Taxable" and "All Non-Taxable" by acct_tax; two report currencies
// leave out the selector rows; no row chosen gives -1.
TEST_F(ReportsScreen, AccountRows) {
  BuildReportsFixture();
  MakePage();
  const int mapBuilds = m_page->GetMapBuildCount();
  const int shown = m_page->GetBuildCount(HReportsScreen::TableScheduleD);
  Choose(m_accounts, 0);
  EXPECT_EQ(m_page->GetMapBuildCount(), mapBuilds);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableScheduleD), shown);
  m_page->refresh();
  EXPECT_EQ(m_page->GetMapBuildCount(), mapBuilds + 1);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableScheduleD), shown + 1);
  EXPECT_TRUE(m_page->IsStale(HReportsScreen::TableForm4797));
  EXPECT_TRUE(m_page->IsStale(HReportsScreen::TableForm6781));

  Choose(m_accounts, AccountItem("-2"));
  EXPECT_TRUE(m_page->IsAccountSelected("1"));
  EXPECT_TRUE(m_page->IsAccountSelected("2"));
  EXPECT_FALSE(m_page->IsAccountSelected("4"));
  EXPECT_FALSE(m_page->IsAccountSelected("99"));
  EXPECT_FALSE(HasSymbol(m_partI, "DDD"));
  EXPECT_TRUE(HasSymbol(m_partI, "AAA"));
  Choose(m_accounts, AccountItem("-3"));
  EXPECT_TRUE(m_page->IsAccountSelected("4"));
  EXPECT_FALSE(m_page->IsAccountSelected("1"));
  EXPECT_TRUE(HasSymbol(m_partI, "DDD"));
  EXPECT_FALSE(HasSymbol(m_partI, "AAA"));

  m_accounts.ClearSelection();
  const int builds = m_page->GetBuildCount(HReportsScreen::TableScheduleD);
  m_page->refresh();
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableScheduleD), builds);

  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'EUR' where acct_id = 4"));
  m_page->refreshAccounts();
  EXPECT_EQ(AccountItem("-1"), -1);
  EXPECT_EQ(AccountItem("-2"), -1);
  const int four = AccountItem("4");
  ASSERT_GE(four, 0);
  Choose(m_accounts, four);
  EXPECT_TRUE(m_page->IsAccountSelected("4"));
  EXPECT_FALSE(m_page->IsAccountSelected("1"));
  EXPECT_TRUE(HasSymbol(m_partI, "DDD"));
  EXPECT_FALSE(HasSymbol(m_partI, "AAA"));
}

// The period handlers and the post-May-5 flag.
TEST_F(ReportsScreen, PeriodsAndThePostMay5Flag) {
  BuildReportsFixture();
  MakePage();
  Choose(m_rangeType, 1);
  EXPECT_FALSE(m_page->GetPeriodFilter().dateRangeMode);
  Choose(m_rangeType, 0);
  EXPECT_TRUE(m_page->GetPeriodFilter().dateRangeMode);
  struct Case {
    HDateTime end;
    bool flag;
  };
  for (const Case& c : {Case{HDateTime(2003, 12, 31), true}, Case{HDateTime(2003, 5, 5), false},
                        Case{HDateTime(2004, 1, 1), false}, Case{HDateTime(2003, 5, 6), true}}) {
    SetDates(HDateTime(2003, 1, 1), c.end);
    EXPECT_EQ(m_page->GetShowPostMay5(), c.flag) << c.end.GetMonth() << "/" << c.end.GetDay();
  }
  // Year 2003, period "1/1 - 12/31".
  Choose(m_rangeType, 1);
  Choose(m_year, 0);
  Choose(m_period, 8);
  EXPECT_EQ(m_page->GetPeriodFilter().year, 2003);
  EXPECT_TRUE(m_page->GetShowPostMay5());
  EXPECT_TRUE(HasSymbol(m_partIII, "VLT"));
  EXPECT_FALSE(HasSymbol(m_partI, "AAA"));
  Choose(m_year, 1);
  EXPECT_FALSE(m_page->GetShowPostMay5());
  EXPECT_TRUE(HasSymbol(m_partI, "AAA"));
}

// By Symbol with a symbol its account does not report: zero totals, empty
// lists. The checks of the groups list; the dispatch of the prepare passes;
// a prepare with a refresh pending rebuilds only its own table.
TEST_F(ReportsScreen, BySymbolChecksAndPrepareDispatch) {
  BuildReportsFixture();
  MakePage();
  GetQuillmarkApp()->selectedSymbol = "ESF";
  GetQuillmarkApp()->selectedAccountId = "1";
  Choose(m_mode, ModeTypeBySymbol);
  EXPECT_EQ(Rows(m_partI).size(), 0u);
  EXPECT_EQ(Text(ctl::kShortTermGainTotal), FormatAmount(0.0, 4, false));
  Choose(m_view, ReportsViewType1256);
  // The symbol's pairs of the accounts row ("All": accounts 1 and 4, one name).
  ASSERT_EQ(Rows(m_form6781).size(), 1u);
  EXPECT_NEAR(Value(ctl::kContractsGainTotal), 15.0, 1e-9);
  GetQuillmarkApp()->selectedSymbol = "AAA";
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_TRUE(HasSymbol(m_partI, "AAA"));
  EXPECT_FALSE(HasSymbol(m_partI, "CCC"));
  Choose(m_mode, ModeTypeAllSymbol);

  // The check of a groups line: its key and symbol find the pair.
  HTaxGroupPair* aaa = PairOf("AAA");
  m_groups.rows.SetCheckCell(12);
  HTable lines;
  HRow pairLine(13, "");
  pairLine[0] = std::to_string(aaa->m_Id);
  pairLine[1] = "100 AAA sh.";
  pairLine[10] = "AAA";
  pairLine[12] = "true";
  HRow washLine = pairLine;
  washLine[0] = "-1";
  washLine[1] = "Wash Adj.";
  lines.push_back(pairLine);
  lines.push_back(washLine);
  m_groups.SetData(lines);
  m_groups.SetCheck(0, false);
  EXPECT_EQ(Send(12, 0), 0);
  EXPECT_FALSE(aaa->m_Included);
  EXPECT_FALSE(HasSymbol(m_partI, "AAA"));
  HRow after;
  m_groups.GetRow(0, after);
  EXPECT_EQ(after[1], "100 AAA sh.");
  m_groups.SetCheck(0, true);
  EXPECT_EQ(Send(12, 0), 0);
  EXPECT_TRUE(HasSymbol(m_partI, "AAA"));
  const int builds = m_page->GetBuildCount(HReportsScreen::TableScheduleD);
  EXPECT_EQ(Send(12, 1), -1);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableScheduleD), builds);

  // Prepare dispatch.
  struct Case {
    int kind;
    const char* op;
  };
  for (const Case& c : {Case{-1, "preparePrintSchD"}, Case{0, "preparePrintSchD"}, Case{1, "preparePrintSchD"},
                        Case{2, "preparePrintSchD"}, Case{3, "preparePrintM2M"}, Case{4, "preparePrintContracts"}}) {
    if (c.kind < 0)
      m_view.ClearSelection();
    else
      m_view.SetCurSel(c.kind);
    RecordingPrintDevice device;
    HScheduleDViewModel model;
    device.SetPrintModel(&model);
    EXPECT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0) << c.kind;
    EXPECT_EQ(*m_page->GetCurrentOp(), c.op) << c.kind;
  }

  // A prepare with a refresh pending.
  m_view.SetCurSel(ReportsViewTypeTaxSchD);
  Send(21, 0);
  m_page->requestRefresh();
  int counts[3];
  for (int t = 0; t < 3; ++t) counts[t] = m_page->GetBuildCount(static_cast<HReportsScreen::FormTable>(t));
  RecordingPrintDevice device;
  HScheduleDViewModel model;
  device.SetPrintModel(&model);
  EXPECT_EQ(m_page->preparePrintSchD(&device), 0);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableScheduleD), counts[0] + 1);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableForm4797), counts[1]);
  EXPECT_EQ(m_page->GetBuildCount(HReportsScreen::TableForm6781), counts[2]);
  EXPECT_TRUE(m_page->IsRefreshPending());
  EXPECT_FALSE(model.shortTermRows.empty());
}

// Without a grouping every builder leaves its list and fields as they are.
TEST_F(ReportsScreen, NoGroupingLeavesTheTables) {
  BuildReportsFixture();
  MakePage();
  const std::size_t rows = Rows(m_partI).size();
  const std::string total = Text(ctl::kShortTermGainTotal);
  ASSERT_GT(rows, 0u);
  DestroyGroupManager();
  m_manager = CreateGroupManager();
  ASSERT_EQ(m_manager->GetGroups(), nullptr);
  for (int kind : {ReportsViewTypeTaxSchD, ReportsViewTypeMtoM, ReportsViewType1256}) Choose(m_view, kind);
  Choose(m_view, ReportsViewTypeTaxSchD);
  EXPECT_EQ(Rows(m_partI).size(), rows);
  EXPECT_EQ(Text(ctl::kShortTermGainTotal), total);
  EXPECT_EQ(Send(12, 0), -1);
}

// A large grouping is built as a job behind the progress window, with the
// same rows and totals as a build on the spot.
TEST_F(ReportsScreen, ALargeGroupingIsBuiltAsAJob) {
  BuildReportsFixture();
  MakePage();
  const std::size_t threshold = HReportsScreen::GetJobThreshold();
  for (int kind : {ReportsViewTypeTaxSchD, ReportsViewTypeMtoM, ReportsViewType1256}) {
    Choose(m_view, kind);
    const HTable direct[] = {Rows(m_partI), Rows(m_partII), Rows(m_partIII), Rows(m_form4797), Rows(m_form6781)};
    std::map<int, std::string> texts;
    for (int id : kTotalIds) texts[id] = Text(id);
    // Away and back: the report is built again only for a choice it was not
    // last built for.
    Choose(m_view, ReportsViewTypeGroups);
    RecordingProgress progress;
    HReportsScreen::SetJobThreshold(0);
    Choose(m_view, kind);
    HReportsScreen::SetJobThreshold(threshold);
    EXPECT_EQ(progress.Window().Captions(), (std::vector<std::string>{"Building the report..."})) << kind;
    EXPECT_EQ(progress.Window().Ends(), 1) << kind;
    const HTable* job[] = {&Rows(m_partI), &Rows(m_partII), &Rows(m_partIII), &Rows(m_form4797), &Rows(m_form6781)};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(job[i]->m_Rows, direct[i].m_Rows) << kind << " " << i;
    for (int id : kTotalIds) EXPECT_EQ(Text(id), texts[id]) << kind << " " << id;
  }
}

// A full refresh fills the accounts chooser and asks the view to restore its
// selections.
TEST_F(ReportsScreen, RefreshAllRestoresTheSelections) {
  BuildReportsFixture();
  MakePage();
  const int restores = m_host->restores;
  m_page->refreshAll();
  EXPECT_EQ(m_host->restores, restores + 1);
  EXPECT_EQ(AccountItem("-1"), 0);
  EXPECT_GE(AccountItem("6"), 0);
  EXPECT_FALSE(m_page->IsRefreshAllPending());
}

std::vector<std::string> DrawnTexts(const RecordingPrintDevice& device) {
  std::vector<std::string> out;
  for (const std::string& call : device.Calls()) {
    const size_t a = call.find('"');
    const size_t b = call.rfind('"');
    if (a != std::string::npos && b > a) out.push_back(call.substr(a + 1, b - a - 1));
  }
  return out;
}

bool Drawn(const RecordingPrintDevice& device, const std::string& text) {
  const auto texts = DrawnTexts(device);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

std::string InParens(std::string text) {
  FormatNegativeParens(text);
  return text;
}


// Kinds 0 and 3 print their shown rows and totals through the Schedule D
// printer; kind 4 hands its split-year totals in the order of the printed
// columns.
TEST_F(ReportsScreen, PrintMessagesDrawTheShownRowsAndTotals) {
  BuildReportsFixture();
  MakePage();
  m_page->SetShowPostMay5(true);
  Choose(m_view, ReportsViewTypeIRSSchD);
  for (FakeListControl* list : {&m_partI, &m_partII, &m_partIII}) {
    list->rows.SetColumns(kScheduleDColumns);
    list->rows.SetHidden(1, true);
  }
  {
    RecordingPrintDevice device;
    device.SetLetter(600, true);
    HScheduleDViewModel model;
    device.SetPrintModel(&model);
    ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
    ASSERT_FALSE(model.shortTermRows.empty());
    ASSERT_GE(model.shortTermRows[0].size(), 8u);  // the key, the seven shown columns, hidden values
    ASSERT_GE(model.GetPageCount(), 1);
    const HRow first = model.shortTermRows[0];
    device.SetCurrentPage(1);
    ASSERT_EQ(Send(6, reinterpret_cast<std::intptr_t>(&device)), 0);
    EXPECT_EQ(*m_page->GetCurrentOp(), "processPrintSchD");
    EXPECT_TRUE(Drawn(device, "Schedule D-1"));
    EXPECT_TRUE(Drawn(device, first[1]));
    EXPECT_TRUE(Drawn(device, "(g)gain/(loss)"));
    device.SetCurrentPage(model.GetPageCount());
    device.ClearCalls();
    ASSERT_EQ(Send(6, reinterpret_cast<std::intptr_t>(&device)), 0);
    EXPECT_TRUE(Drawn(device, "Long-Term Subtotal:"));
    EXPECT_TRUE(Drawn(device, InParens(model.longTermTotals[2])));
  }
  {
    Choose(m_view, ReportsViewTypeMtoM);
    RecordingPrintDevice device;
    HScheduleDViewModel model;
    device.SetPrintModel(&model);
    ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
    ASSERT_EQ(model.GetPageCount(), 1);
    ASSERT_EQ(Send(6, reinterpret_cast<std::intptr_t>(&device)), 0);
    EXPECT_TRUE(Drawn(device, "  Form 4797"));
    EXPECT_TRUE(Drawn(device, "Part II Ordinary Gains/(Losses)"));
    EXPECT_TRUE(Drawn(device, "Subtotal:"));
    EXPECT_TRUE(Drawn(device, InParens(Text(ctl::kMtoMGainTotal))));
    EXPECT_FALSE(Drawn(device, "Short-Term Subtotal:"));
  }
  {
    Choose(m_view, ReportsViewType1256);
    RecordingPrintDevice device;
    HViewDataModel model;
    device.SetPrintModel(&model);
    ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
    std::vector<std::string> expected;
    for (int id : {ctl::kContractsGainTotal, ctl::kContractsGainPostMay5, ctl::kContractsShortTotal,
                   ctl::kContractsShortPostMay5, ctl::kContractsLongTotal, ctl::kContractsLongPostMay5})
      expected.push_back(Text(id));
    EXPECT_EQ(model.texts, expected);
  }
  EXPECT_EQ(Send(6, 0), 1);
}

}  // namespace
}  // namespace qmtest
