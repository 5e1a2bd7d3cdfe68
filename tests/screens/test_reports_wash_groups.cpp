// The Reports screen's Gain/Loss Group Details (the lines of every pair and
// the trades behind a chosen line) and its Wash Sale Event Summary (washed
// slices, basis adjustments and the losses carried into and out of the
// period), over trades stored and regrouped with the wash-sale pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxSubGroup.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/HReportsScreen.h"
#include "tests/model/tax/ExporterFixture.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/FakeControls.h"
#include "tests/support/RecordingPrintDevice.h"

namespace qmtest {
namespace {

const int kWashTotalIds[] = {ctl::kWashBasisAdjInPeriod, ctl::kWashWashedInPeriod, ctl::kWashDeferredInPeriod,
                             ctl::kWashCarriedIn,        ctl::kWashCarriedOut,     ctl::kWashBasisCarriedIn};

std::vector<HRow> AllRows(const HTable& table) { return std::vector<HRow>(table.begin(), table.end()); }

double Number(const std::string& text) {
  const std::string plain = qmtest::PlainAmount(text);
  if (plain.size() > 1 && plain.front() == '(' && plain.back() == ')') return -StrToDouble(plain.substr(1, plain.size() - 2));
  return StrToDouble(plain);
}

struct StoredTrade {
  const char* symbol;
  int action;
  double quantity;
  double price;
  const char* when;
  int account;
};

class ReportsWashGroups : public ExporterTest {
 protected:
  void SetUp() override {
    ExporterTest::SetUp();
    m_precisions.Set(2, 2);
    ClearAppSelection();
  }

  void TearDown() override {
    m_page.reset();
    m_host.reset();
    GetQuillmarkApp()->selectedSymbol.clear();
    m_precisions.Restore();
    ExporterTest::TearDown();
  }

  // The trades, stored and regrouped (wash sales on); with the tax-files
  // trades first when asked.
  void Store(const std::vector<StoredTrade>& trades, bool taxFiles = false) {
    if (taxFiles) BuildFixture();
    else {
      AddReportChoices();
    }
    for (const StoredTrade& t : trades) {
      AddSymbolOnce(t.symbol);
      ASSERT_FALSE(Trade(t.symbol, t.action, t.quantity, t.price, t.when, 0.0, t.account).empty()) << t.symbol;
    }
    HSymbolCache::Destroy();
    if (!m_manager) {
      m_manager = CreateGroupManager();
      m_manager->LoadGroups();
    }
    m_manager->ReloadAndRegroup();
    ASSERT_NE(m_manager->GetGroups(), nullptr);
  }
  void AddSymbolOnce(const std::string& symbol) {
    if (ScalarOf("select count(*) from sym_table where sym_name = '" + symbol + "'") != "0") return;
    AddSymbol(symbol, symbol.rfind("FUT", 0) == 0 ? SecurityTypeNonStockFuture : SecurityTypeStock);
  }

  // The page over fakes, showing the report kind, for all accounts.
  void MakePage(int kind) {
    m_host = std::make_unique<ScriptedPageHost>();
    m_host->AddDataControl(ctl::kAccountChooser, &m_accounts);
    m_host->AddDataControl(ctl::kModeChooser, &m_mode);
    m_host->AddDataControl(ctl::kRangeTypeChooser, &m_rangeType);
    m_host->AddDataControl(ctl::kYearChooser, &m_year);
    m_host->AddDataControl(ctl::kPeriodChooser, &m_period);
    m_host->AddDataControl(ctl::kViewChooser, &m_view);
    m_host->AddDataControl(ctl::kGroupsList, &m_groups);
    m_host->AddDataControl(ctl::kGroupDetailsList, &m_details);
    m_host->AddDataControl(ctl::kWashSaleList, &m_wash);
    m_host->AddDataControl(ctl::kPartIList, &m_partI);
    m_host->AddDataControl(ctl::kPartIIList, &m_partII);
    m_host->AddDataControl(ctl::kPartIIIList, &m_partIII);
    m_host->AddDateControl(ctl::kFromDate, &m_from);
    m_host->AddDateControl(ctl::kToDate, &m_to);
    for (int id : kWashTotalIds) {
      auto* text = new FakeTextControl;  // the host owns it
      m_texts[id] = text;
      m_host->AddTextControl(id, text);
    }
    SetReportsChooserItems(m_mode, m_view, m_rangeType, m_period);
    m_year.SetItems({"2003", "2004", "2026"});
    m_page = std::make_unique<HReportsScreen>();
    m_host->SetPage(m_page.get());
    m_page->attach(m_host.get());
    m_view.SetCurSel(kind);
    m_mode.SetCurSel(0);
    Choose(m_rangeType, 0);
    SetDates(HDateTime(2003, 1, 1), HDateTime(2004, 12, 31));
    Send(20, 0);
    Choose(m_accounts, 0);  // "All"
    Choose(m_view, kind);
  }

  int Send(int code, std::intptr_t arg) { return m_host->SendPageMessage(code, arg); }
  int Choose(HDataControl& chooser, int item) { return ChooseOnPage(*m_host, chooser, item); }
  void SetDates(const HDateTime& from, const HDateTime& to) { SetPageDates(*m_host, m_from, m_to, from, to); }
  // The year and tax period chosen, the page refreshed.
  void ChooseYear(int yearItem, int periodItem = 0) {
    Choose(m_rangeType, 1);
    Choose(m_year, yearItem);
    Choose(m_period, periodItem);
    m_page->refresh();
  }
  std::string Text(int id) { return m_texts[id]->text; }

  static const HTable& Rows(const FakeListControl& list) { return list.rows.GetTable(); }
  // The groups list's lines of a symbol.
  std::vector<HRow> LinesOf(const std::string& symbol) const {
    std::vector<HRow> out;
    for (const HRow& row : Rows(m_groups))
      if (row.size() == 14 && row[10] == symbol) out.push_back(row);
    return out;
  }
  std::vector<HRow> WashLinesOf(const std::string& symbol) const {
    std::vector<HRow> out;
    for (const HRow& row : Rows(m_wash))
      if (row.size() == 13 && row[1] == symbol) out.push_back(row);
    return out;
  }
  // Chooses the groups list's line (storage index) and returns the details.
  const HTable& ChooseLine(const HRow& line) {
    const HTable& rows = Rows(m_groups);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
      if (rows[i] == line) {
        Choose(m_groups, i);
        break;
      }
    return Rows(m_details);
  }
  // The pair of the symbol whose closing trade (or, without one, opening
  // trade) is on the date.
  HTaxGroupPair* PairOf(const std::string& symbol, const std::string& date) {
    for (auto& entry : *m_manager->GetGroups()) {
      HTaxGroupPair* pair = entry.second;
      if (pair->m_Equity != symbol) continue;
      const HTranItem* item = pair->m_Close ? pair->m_Close : pair->m_Open;
      if (item && DateToText(item->m_TradeDate) == date) return pair;
    }
    return nullptr;
  }

  PrecisionsKept m_precisions;
  std::unique_ptr<ScriptedPageHost> m_host;
  std::unique_ptr<HReportsScreen> m_page;
  FakeChooser m_accounts, m_mode, m_rangeType, m_year, m_period, m_view;
  FakeListControl m_groups, m_details, m_wash, m_partI, m_partII, m_partIII;
  FakeDateControl m_from, m_to;
  std::map<int, FakeTextControl*> m_texts;
};

// IRS Pub. 550, Example 1: 100 shares bought for $1,000, sold for $750 ten
// days later, 100 bought again for $800 nine days after the sale (the $250
// loss is disallowed and the replacement held from 19 January 2003), then the
// replacement sold for $1,100 on the day given.
std::vector<StoredTrade> Pub550Example1(const char* symbol, const char* soldOn) {
  return {{symbol, TransActionBuy, 100, 10, "2003-01-10 12:00:00", 1},
          {symbol, TransActionSale, 100, 7.5, "2003-01-20 12:00:00", 1},
          {symbol, TransActionBuy, 100, 8, "2003-01-29 12:00:00", 1},
          {symbol, TransActionSale, 100, 11, soldOn, 1}};
}

// ---------------------------------------------------------------------------
// Group details lines

// A pair without parts gives one plain line; a loss sale of 100 washed for
// 40 gives plain 40, its "Wash Adj." line and plain 60; an open replacement
// gives a "Basis Adj." line with empty Closing and Term whose gain is minus
// the adjusted open amount; 1000 shares read "1000" on a plain line and
// "1,000" on the others; short stock ends " sh. SS.", a short future " SS.".
TEST_F(ReportsWashGroups, PairsAreCutIntoPlainBasisAndWashLines) {
  Store({{"PLN", TransActionBuy, 1000, 10, "2004-01-05 12:00:00", 1},
         {"PLN", TransActionSale, 1000, 12, "2004-02-05 12:00:00", 1},
         {"LOS", TransActionBuy, 100, 50, "2004-03-01 12:00:00", 1},
         {"LOS", TransActionSale, 100, 40, "2004-06-01 12:00:00", 1},
         {"LOS", TransActionBuy, 40, 42, "2004-06-15 12:00:00", 1},
         {"SHT", TransActionShortSale, 10, 30, "2003-01-10 12:00:00", 1},
         {"SHT", TransActionBuyToCover, 10, 25, "2004-03-10 12:00:00", 1},
         {"FUTS", TransActionShortSale, 1, 1000, "2004-03-01 12:00:00", 1},
         {"FUTS", TransActionBuyToCover, 1, 990, "2004-03-02 12:00:00", 1},
         {"ONLY", TransActionBuy, 5, 10, "2004-04-01 12:00:00", 1},
         {"BIG", TransActionBuy, 1000, 20, "2004-02-02 12:00:00", 1},
         {"BIG", TransActionSale, 1000, 15, "2004-02-10 12:00:00", 1},
         {"BIG", TransActionBuy, 1000, 16, "2004-02-20 12:00:00", 1}});
  MakePage(ReportsViewTypeGroups);

  const std::vector<HRow> plain = LinesOf("PLN");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0][1], "1000 PLN sh.");
  EXPECT_EQ(plain[0][2], "");
  EXPECT_EQ(plain[0][3], "01/05/2004");
  EXPECT_EQ(plain[0][5], "02/05/2004");
  EXPECT_EQ(plain[0][6], "2,000.00");
  EXPECT_EQ(plain[0][7], "ST");
  EXPECT_EQ(plain[0][9], "-1");
  EXPECT_EQ(plain[0][11], "1000");
  EXPECT_EQ(plain[0][12], "-1");
  EXPECT_EQ(plain[0][13], "-2,000.00");

  const HTaxGroupPair* loss = PairOf("LOS", "06/01/2004");
  ASSERT_NE(loss, nullptr);
  ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
  const std::string washEvent = std::to_string(loss->m_WashSubGroups[0].m_nWashEventNum);
  const std::vector<HRow> lines = LinesOf("LOS");
  ASSERT_EQ(lines.size(), 4u);
  struct Expected {
    const char* key;
    const char* description;
    const char* adjustment;
    const char* adjDate;
    const char* gain;
    std::string washEvent;
  };
  const std::string id = std::to_string(loss->m_Id);
  const Expected expected[] = {{id.c_str(), "40 LOS sh.", "", "", "-400.00", washEvent},
                               {"-1", "40 LOS sh.", "Wash Adj.", "06/15/2004", "400.00", "-1"},
                               {id.c_str(), "60 LOS sh.", "", "", "-600.00", "-1"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i][0], expected[i].key);
    EXPECT_EQ(lines[i][1], expected[i].description);
    EXPECT_EQ(lines[i][2], expected[i].adjustment);
    EXPECT_EQ(lines[i][4], expected[i].adjDate);
    EXPECT_EQ(lines[i][6], expected[i].gain);
    EXPECT_EQ(lines[i][8], i == 1 ? loss->m_WashSubGroups[0].ReplacementAccount() : loss->m_Open->m_Account);
    EXPECT_EQ(lines[i][12], expected[i].washEvent);
  }
  EXPECT_EQ(lines[1][8], loss->m_WashSubGroups[0].ReplacementAccount());
  EXPECT_EQ(lines[1][13], "");
  EXPECT_EQ(lines[0][13], "400.00");

  // The open replacement: 40 at 42 plus the 400 washed.
  const HRow& open = lines[3];
  EXPECT_EQ(open[2], "Basis Adj.");
  EXPECT_EQ(open[3], "06/15/2004");
  EXPECT_EQ(open[5], "");
  EXPECT_EQ(open[7], "");
  EXPECT_EQ(open[6], "-2,080.00");

  const std::vector<HRow> shortStock = LinesOf("SHT");
  ASSERT_EQ(shortStock.size(), 1u);
  EXPECT_EQ(shortStock[0][1], "10 SHT sh. SS.");
  EXPECT_EQ(shortStock[0][7], "ST");  // covered fourteen months later
  EXPECT_EQ(shortStock[0][6], "50.00");
  const std::vector<HRow> shortFuture = LinesOf("FUTS");
  ASSERT_EQ(shortFuture.size(), 1u);
  EXPECT_EQ(shortFuture[0][1], "1 FUTS SS.");
  EXPECT_TRUE(LinesOf("ONLY").empty());

  // A thousand shares washed whole: the plain line without separators, the
  // "Wash Adj." and "Basis Adj." lines with them.
  std::vector<std::string> big;
  for (const HRow& row : LinesOf("BIG")) big.push_back(row[2] + "|" + row[1] + "|" + row[11]);
  EXPECT_EQ(big, (std::vector<std::string>{"|1000 BIG sh.|1000", "Wash Adj.|1,000 BIG sh.|1000",
                                           "Basis Adj.|1,000 BIG sh.|1000"}));
}

// The replacement of the tax files' CCC loss carries its basis part on one
// "Basis Adj." line (its own date, the tacked date, the gain less the basis
// dollars), and the washed CCC pair's lines add up, to the cent, to its gain
// less the disallowed loss in the gain/loss CSV file. Pairs left out of every
// form and pairs not included still appear.
TEST_F(ReportsWashGroups, WashedPairLinesAgreeWithTheTaxFile) {
  Store({}, true);
  MakePage(ReportsViewTypeGroups);
  const HTaxGroupPair* replacement = PairOf("CCC", "09/01/2004");
  const HTaxGroupPair* loss = PairOf("CCC", "06/01/2004");
  ASSERT_NE(replacement, nullptr);
  ASSERT_NE(loss, nullptr);
  ASSERT_EQ(replacement->m_BasisSubGroups.size(), 1u);
  const HTaxSubGroupOpen basis = replacement->m_BasisSubGroups[0];

  double lossLines = 0.0;
  std::vector<HRow> basisLines;
  bool inLoss = false;
  for (const HRow& row : Rows(m_groups)) {
    if (row[10] != "CCC") continue;
    if (row[0] != "-1") inLoss = row[0] == std::to_string(loss->m_Id);
    if (inLoss) lossLines += Number(row[6]);
    if (row[0] == std::to_string(replacement->m_Id)) basisLines.push_back(row);
  }
  ASSERT_EQ(basisLines.size(), 1u);
  EXPECT_EQ(basisLines[0][2], "Basis Adj.");
  EXPECT_EQ(basisLines[0][3], "06/15/2004");
  EXPECT_EQ(basisLines[0][4], DateToText(basis.m_AcquiredDate));
  EXPECT_NE(basisLines[0][4], basisLines[0][3]);
  EXPECT_EQ(basisLines[0][1], "100 CCC sh.");
  EXPECT_NEAR(Number(basisLines[0][6]), 100 * 55 - 100 * 42 - basis.m_fBasisAdjDollars, 0.005);
  EXPECT_EQ(basisLines[0][9], std::to_string(basis.m_nBasisEventNum));

  HExportRequest request = Request("gl.csv");
  ASSERT_EQ(HExporter().Export(30, &request), 0);
  std::istringstream csv(ReadFile(request.m_FilePath));
  std::string text;
  std::getline(csv, text);
  double fromFile = 0.0;
  bool inSale = false;
  while (std::getline(csv, text)) {
    const std::vector<std::string> cells = CsvCells(text);
    ASSERT_EQ(cells.size(), 6u);
    if (cells[0] != "Wash Adj.") inSale = cells[0].find("CCC") != std::string::npos && cells[2] == "06/01/2004";
    if (inSale) fromFile += Number(cells[5]);
  }
  EXPECT_NEAR(lossLines, fromFile, 0.005);

  // Left out of forms or not: the lines do not depend on m_Included.
  const std::size_t before = Rows(m_groups).size();
  for (auto& entry : *m_manager->GetGroups()) entry.second->m_Included = false;
  m_page->refreshGrouping();
  EXPECT_EQ(Rows(m_groups).size(), before);
  EXPECT_FALSE(LinesOf("MTM").empty());  // the trader account's pair, on Form 4797 only
}

// The Term column gives the class the tax files give the slice: a "Basis
// Adj." line is held from the tacked date.
TEST_F(ReportsWashGroups, BasisLinesAreHeldFromTheTackedDate) {
  struct Case {
    const char* symbol;
    const char* soldOn;
    const char* term;
  };
  const Case cases[] = {{"XJ19", "2004-01-19 12:00:00", "ST"}, {"XJ20", "2004-01-20 12:00:00", "LT"}};
  std::vector<StoredTrade> trades;
  for (const Case& c : cases)
    for (const StoredTrade& t : Pub550Example1(c.symbol, c.soldOn)) trades.push_back(t);
  Store(trades);
  MakePage(ReportsViewTypeGroups);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    std::vector<HRow> basis;
    for (const HRow& row : LinesOf(c.symbol))
      if (row[2] == "Basis Adj.") basis.push_back(row);
    ASSERT_EQ(basis.size(), 1u);
    EXPECT_EQ(basis[0][3], "01/29/2003");
    EXPECT_EQ(basis[0][4], "01/19/2003");
    EXPECT_EQ(basis[0][7], c.term);
    EXPECT_EQ(basis[0][6], "50.00");
  }
}

// ---------------------------------------------------------------------------
// Details list

TEST_F(ReportsWashGroups, DetailsShowTheTradesBehindTheChosenLine) {
  Store({{"PLN", TransActionBuy, 1000, 10, "2004-01-05 12:00:00", 1},
         {"PLN", TransActionSale, 1000, 12, "2004-02-05 12:00:00", 1},
         {"LOS", TransActionBuy, 100, 50, "2004-03-01 12:00:00", 1},
         {"LOS", TransActionSale, 100, 40, "2004-06-01 12:00:00", 1},
         {"LOS", TransActionBuy, 40, 42, "2004-06-15 12:00:00", 1}});
  MakePage(ReportsViewTypeGroups);

  const HTable& plain = ChooseLine(LinesOf("PLN")[0]);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0][2], "Opening");
  EXPECT_EQ(plain[0][4], "1,000");
  EXPECT_EQ(plain[0][6], "1000");
  EXPECT_EQ(plain[0][5], "-10,000.00");
  EXPECT_EQ(plain[0][7], "-10,000.00");
  EXPECT_EQ(plain[1][2], "Closing");
  EXPECT_EQ(plain[1][5], "12,000.00");
  EXPECT_EQ(plain[1][6], "1000");

  const HTaxGroupPair* loss = PairOf("LOS", "06/01/2004");
  ASSERT_NE(loss, nullptr);
  const std::vector<HRow> lines = LinesOf("LOS");
  ASSERT_EQ(lines.size(), 4u);
  // The washed slice: its trades add up to its loss of 400; the wash
  // adjustment that cancels the loss is the detail of its "Wash Adj." line.
  const HTable washed = ChooseLine(lines[0]);
  EXPECT_EQ(m_page->GetSelectedPair(), loss);
  ASSERT_EQ(washed.size(), 2u);
  EXPECT_EQ(washed[0][7], "-2,000.00");
  EXPECT_EQ(washed[1][7], "1,600.00");
  EXPECT_EQ(lines[0][6], "-400.00");

  const HTable washLine = ChooseLine(lines[1]);
  EXPECT_EQ(m_page->GetSelectedPair(), loss);
  EXPECT_TRUE(m_page->IsWashLineSelected());
  ASSERT_EQ(washLine.size(), 1u);
  EXPECT_EQ(washLine[0][0], "-1");
  EXPECT_EQ(washLine[0][1], "WA-" + std::to_string(loss->m_WashSubGroups[0].m_nWashEventNum));
  EXPECT_EQ(washLine[0][2], "Wash Adj.");
  EXPECT_EQ(washLine[0][3], "06/15/2004");
  EXPECT_EQ(washLine[0][6], "40");
  EXPECT_EQ(washLine[0][7], "400.00");
  EXPECT_EQ(washLine[0][7], lines[1][6]);
  EXPECT_EQ(washLine[0][7], lines[0][13]);

  // The open replacement: 40 at 42 plus the 400 washed, a line of -2,080.00;
  // the basis adjustment adds to the cost, so it counts against the line.
  const HTable basis = ChooseLine(lines[3]);
  EXPECT_FALSE(m_page->IsWashLineSelected());
  ASSERT_EQ(basis.size(), 2u);
  EXPECT_EQ(basis[0][2], "Opening");
  EXPECT_EQ(basis[0][7], "-1,680.00");
  EXPECT_EQ(basis[1][1], "BA-" + lines[3][9]);
  EXPECT_EQ(basis[1][2], "Basis Adj.");
  EXPECT_EQ(basis[1][3], "06/01/2004");
  EXPECT_EQ(basis[1][4], "40");
  EXPECT_EQ(basis[1][5], "400.00");
  EXPECT_EQ(basis[1][6], "40");
  EXPECT_EQ(basis[1][7], "-400.00");
  EXPECT_EQ(lines[3][6], "-2,080.00");

  // After a regroup the chosen pair is gone: the details empty.
  m_manager->ReloadAndRegroup();
  Choose(m_groups, 0);
  m_page->refresh();
  EXPECT_TRUE(Rows(m_details).empty());
}

// Fractional shares keep the places they are stored with (screen precision
// 2, standard rounding): 66.01722 shares sold at a loss, 8.2 of them bought back, read
// "66.01722" and "8.2 of 66.01722" on the lines, the details and the wash
// summary, never 66.02.
TEST_F(ReportsWashGroups, FractionalSharesKeepTheirStoredPlaces) {
  g_nDefaultPrecision = 6;  // standard rounding, as a new client has it
  Store({{"FRC", TransActionBuy, 66.01722, 50, "2004-03-01 12:00:00", 1},
         {"FRC", TransActionSale, 66.01722, 40, "2004-06-01 12:00:00", 1},
         {"FRC", TransActionBuy, 8.2, 42, "2004-06-15 12:00:00", 1}});
  MakePage(ReportsViewTypeGroups);
  std::vector<std::string> lines;
  for (const HRow& row : LinesOf("FRC")) lines.push_back(row[2] + "|" + row[1]);
  EXPECT_EQ(lines, (std::vector<std::string>{"|8.2 FRC sh.", "Wash Adj.|8.2 FRC sh.", "|57.81722 FRC sh.",
                                             "Basis Adj.|8.2 FRC sh."}));
  const HTable& details = ChooseLine(LinesOf("FRC")[2]);
  ASSERT_EQ(details.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(details[i][4], "66.01722");
    EXPECT_EQ(details[i][6], "57.81722");
  }

  Choose(m_view, ReportsViewTypeWashSales);
  m_page->refresh();
  std::vector<std::string> summary;
  for (const HRow& row : WashLinesOf("FRC")) summary.push_back(row[2]);
  std::sort(summary.begin(), summary.end());
  EXPECT_EQ(summary, (std::vector<std::string>{"8.2", "8.2 of 66.01722"}));
}

// ---------------------------------------------------------------------------
// Wash summary

// A loss sale of 100, 40 of them washed: "40 of 100" deferred while the
// replacement is open, with the replacement's open-lot basis line; once the
// replacement is sold in the period the deferred loss is 0. "All Stocks"
// lists what "All Symbols" lists.
TEST_F(ReportsWashGroups, WashSummaryDefersWhileTheReplacementIsOpen) {
  Store({{"LOS", TransActionBuy, 100, 50, "2004-03-01 12:00:00", 1},
         {"LOS", TransActionSale, 100, 40, "2004-06-01 12:00:00", 1},
         {"LOS", TransActionBuy, 40, 42, "2004-06-15 12:00:00", 1}});
  MakePage(ReportsViewTypeWashSales);
  std::vector<HRow> lines = WashLinesOf("LOS");
  ASSERT_EQ(lines.size(), 2u);
  const HRow* sale = lines[0][2] == "40 of 100" ? &lines[0] : &lines[1];
  const HRow* open = sale == &lines[0] ? &lines[1] : &lines[0];
  EXPECT_EQ((*sale)[2], "40 of 100");
  EXPECT_EQ((*sale)[4], "0.00");
  EXPECT_EQ((*sale)[10], "400.00");
  EXPECT_EQ((*sale)[11], "400.00");
  EXPECT_EQ((*sale)[8], "06/15/2004");
  EXPECT_EQ((*sale)[12], "N");
  EXPECT_EQ((*open)[2], "40");
  EXPECT_EQ((*open)[4], "400.00");
  for (int c : {6, 7, 8, 9, 10, 11}) EXPECT_EQ((*open)[c], "") << c;
  EXPECT_EQ(Text(ctl::kWashWashedInPeriod), "400.00");
  EXPECT_EQ(Text(ctl::kWashDeferredInPeriod), "400.00");
  EXPECT_EQ(Text(ctl::kWashBasisAdjInPeriod), "400.00");

  const std::vector<HRow> allSymbols = AllRows(Rows(m_wash));
  Choose(m_mode, ModeTypeAllStocks);
  m_page->refresh();
  EXPECT_EQ(AllRows(Rows(m_wash)), allSymbols);

  ASSERT_FALSE(Trade("LOS", TransActionSale, 40, 45, "2004-08-02 12:00:00").empty());
  m_manager->ReloadAndRegroup();
  m_page->refresh();
  lines = WashLinesOf("LOS");
  bool found = false;
  for (const HRow& row : lines)
    if (row[2] == "40 of 100") {
      found = true;
      EXPECT_EQ(row[11], "0.00");
    }
  EXPECT_TRUE(found);
  EXPECT_EQ(Text(ctl::kWashDeferredInPeriod), "0.00");
}

// Pub. 550 Example 1 with the replacement sold 19 January 2004 for $1,100,
// year by year; the washed amounts are the tax files' disallowed amounts.
TEST_F(ReportsWashGroups, Pub550ExampleCarriesTheLossAcrossTheYearEnd) {
  Store(Pub550Example1("XPUB", "2004-01-19 12:00:00"));
  MakePage(ReportsViewTypeWashSales);
  const HTaxGroupPair* loss = PairOf("XPUB", "01/20/2003");
  const HTaxGroupPair* replacement = PairOf("XPUB", "01/19/2004");
  ASSERT_NE(loss, nullptr);
  ASSERT_NE(replacement, nullptr);
  ASSERT_EQ(loss->m_WashSubGroups.size(), 1u);
  EXPECT_NEAR(loss->m_WashSubGroups[0].m_fWashDollars, 250.0, 1e-9);
  EXPECT_NEAR(loss->m_WashAdj.Total(), 250.0, 1e-9);
  // The disallowed amount of the gain/loss CSV file for 2003.
  HExportRequest request = Request("gl2003.csv");
  request.m_DateFrom = HDateTime(2003, 1, 1, 0, 0, 0);
  request.m_DateTo = HDateTime(2003, 12, 31, 23, 59, 59);
  ASSERT_EQ(HExporter().Export(30, &request), 0);
  std::istringstream csv(ReadFile(request.m_FilePath));
  std::string text;
  std::vector<std::string> disallowed;
  while (std::getline(csv, text)) {
    const std::vector<std::string> cells = CsvCells(text);
    if (cells.size() == 6 && cells[0] == "Wash Adj.") disallowed.push_back(cells[5]);
  }
  ASSERT_EQ(disallowed.size(), 1u);
  EXPECT_NEAR(Number(disallowed[0]), 250.0, 0.005);

  struct Year {
    int item;
    const char* washed;
    const char* deferred;
    const char* beginning;
    const char* basisCarriedIn;
    const char* ending;
    const char* lossFlag;
    const char* replacementFlag;
  };
  const Year years[] = {{0, "250.00", "250.00", "0.00", "0.00", "250.00", "N", "Y"},
                        {1, "0.00", "0.00", "250.00", "250.00", "0.00", "Y", "N"}};
  for (const Year& y : years) {
    SCOPED_TRACE(y.item);
    ChooseYear(y.item);
    const std::vector<HRow> lines = WashLinesOf("XPUB");
    ASSERT_EQ(lines.size(), 2u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const HRow& row = lines[i];
      const bool isLoss = row[0] == std::to_string(loss->m_Id);
      EXPECT_EQ(row[12], isLoss ? y.lossFlag : y.replacementFlag);
      EXPECT_EQ(m_wash.rows.IsDisabled(static_cast<int>(i)), row[12] == "Y");
      if (isLoss) {
        EXPECT_NEAR(Number(row[10]), Number(disallowed[0]), 0.005);
      } else {
        EXPECT_EQ(row[4], "250.00");
        EXPECT_EQ(row[7], "50.00");  // one unwashed basis line
        EXPECT_EQ(row[10], "");
      }
    }
    EXPECT_EQ(Text(ctl::kWashWashedInPeriod), y.washed);
    EXPECT_EQ(Text(ctl::kWashDeferredInPeriod), y.deferred);
    EXPECT_EQ(Text(ctl::kWashCarriedIn), y.beginning);
    EXPECT_EQ(Text(ctl::kWashBasisCarriedIn), y.basisCarriedIn);
    EXPECT_EQ(Text(ctl::kWashCarriedOut), y.ending);
  }
}

// Pinned 15 June, the period 4/1 - 5/31 of the current year: a replacement
// bought 20 May is in the period.
TEST_F(ReportsWashGroups, ReplacementBoughtInTheClosedTaxPeriodCountsInIt) {
  HDateTime::PinNowUtc(HDateTime(2026, 6, 15, 12, 0, 0).GetValue());
  Store({{"MAY", TransActionBuy, 100, 50, "2026-04-01 12:00:00", 1},
         {"MAY", TransActionSale, 100, 40, "2026-05-10 12:00:00", 1},
         {"MAY", TransActionBuy, 100, 42, "2026-05-20 12:00:00", 1}});
  MakePage(ReportsViewTypeWashSales);
  ChooseYear(2, 2);
  const std::vector<HRow> lines = WashLinesOf("MAY");
  ASSERT_EQ(lines.size(), 2u);
  for (const HRow& row : lines) EXPECT_EQ(row[12], "N") << row[2];
  EXPECT_EQ(Text(ctl::kWashBasisAdjInPeriod), "1,000.00");
  EXPECT_EQ(Text(ctl::kWashDeferredInPeriod), "1,000.00");
  EXPECT_EQ(Text(ctl::kWashCarriedOut), "1,000.00");
}

// The print model holds the lines as shown and the six totals in the
// printer's order; the printout shows them under "Subtotal:" and after the
// three carried labels.
TEST_F(ReportsWashGroups, WashPrintModelHoldsTheTotalsInThePrintersOrder) {
  Store(Pub550Example1("XPUB", "2004-01-19 12:00:00"));
  MakePage(ReportsViewTypeWashSales);
  ChooseYear(0);
  RecordingPrintDevice device;
  device.SetLetter(100, true);
  HWashSaleViewModel model;
  device.SetPrintModel(&model);
  ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "preparePrintWashSales");
  EXPECT_EQ(model.rows.size(), Rows(m_wash).size());
  std::vector<std::string> expected;
  for (int id : kWashTotalIds) expected.push_back(Text(id));
  EXPECT_EQ(model.totalsTexts, expected);
  EXPECT_EQ(model.totalsTexts[4], "250.00");
  ASSERT_GE(model.GetPageCount(), 1);
  device.SetCurrentPage(model.GetPageCount());
  device.ClearCalls();
  ASSERT_EQ(Send(6, reinterpret_cast<std::intptr_t>(&device)), 0);
  std::string drawn;
  for (const std::string& call : device.Calls()) drawn += call + "\n";
  const std::size_t subtotal = drawn.find("\"Subtotal:\"");
  const std::size_t ending = drawn.find("\"Ending Loss Carried: \"");
  ASSERT_NE(subtotal, std::string::npos);
  ASSERT_NE(ending, std::string::npos);
  EXPECT_NE(drawn.find("\"" + model.totalsTexts[1] + "\"", subtotal), std::string::npos);
  EXPECT_NE(drawn.find("\"250.00\"", ending), std::string::npos);

  EXPECT_EQ(Send(15, 0), 1);
}

// Without a grouping the lists and fields keep what they showed.
TEST_F(ReportsWashGroups, WithoutGroupingListsKeepTheirRows) {
  Store({{"LOS", TransActionBuy, 100, 50, "2004-03-01 12:00:00", 1},
         {"LOS", TransActionSale, 100, 40, "2004-06-01 12:00:00", 1},
         {"LOS", TransActionBuy, 40, 42, "2004-06-15 12:00:00", 1}});
  MakePage(ReportsViewTypeWashSales);
  m_page->refreshGrouping();
  const std::vector<HRow> wash = AllRows(Rows(m_wash));
  const std::vector<HRow> groups = AllRows(Rows(m_groups));
  const std::string washed = Text(ctl::kWashWashedInPeriod);
  ASSERT_FALSE(wash.empty());
  ASSERT_FALSE(groups.empty());
  DestroyGroupManager();
  m_manager = nullptr;
  m_page->refreshWashSales();
  m_page->refreshGrouping();
  EXPECT_EQ(AllRows(Rows(m_wash)), wash);
  EXPECT_EQ(AllRows(Rows(m_groups)), groups);
  EXPECT_EQ(Text(ctl::kWashWashedInPeriod), washed);
}

// Kind 6 prints the groups list as shown through the groups report printer,
// in landscape: its first eight cells, one per column.
TEST_F(ReportsWashGroups, GroupsReportPrintsTheShownLines) {
  Store({{"PLN", TransActionBuy, 1000, 10, "2004-01-05 12:00:00", 1},
         {"PLN", TransActionSale, 1000, 12, "2004-02-05 12:00:00", 1}});
  MakePage(ReportsViewTypeGroups);
  RecordingPrintDevice device;
  device.SetLetter(600, true);
  HViewDataModel model;
  device.SetPrintModel(&model);
  ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "preparePrintGroupsReport");
  ASSERT_EQ(model.rows.size(), Rows(m_groups).size());
  ASSERT_FALSE(model.rows.empty());
  EXPECT_EQ(model.pageStarts, (std::vector<int>{0}));
  ASSERT_EQ(Send(6, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_EQ(*m_page->GetCurrentOp(), "processPrintGroupsReport");
  std::vector<std::string> texts;
  for (const std::string& call : device.CallsStartingWith("DrawText(150, 870,")) texts.push_back(call);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].substr(texts[0].find('"')), "\"" + model.rows[0][1] + "\")");
  bool title = false;
  for (const std::string& call : device.Calls()) title = title || call == "TextOut(2370, 192, \"Gain/Loss Groups Report\")";
  EXPECT_TRUE(title);
}

// ---------------------------------------------------------------------------
// The washed part of a lot of fractional shares

// WSHX: 10.5 bought 11/01/2018 at 50 and sold 12/20/2018 at 40, 4.25 bought
// back 01/08/2019 at 38 and sold 03/15/2019 at 45, 4.95 commission on each.
// The lot loses 114.90; the 4.25 shares bought back wash 114.90 x 4.25 / 10.5
// = 46.507, 46.51, which the replacement's cost carries (166.45 + 46.51 =
// 212.96).
class WashedPartOfALot : public ReportsWashGroups {
 protected:
  void StoreHistory() {
    Store({});
    AddSymbolOnce("WSHX");
    const struct {
      int action;
      double quantity, price;
      const char* when;
    } trades[] = {{TransActionBuy, 10.5, 50, "2018-11-01 12:00:00"},
                  {TransActionSale, 10.5, 40, "2018-12-20 12:00:00"},
                  {TransActionBuy, 4.25, 38, "2019-01-08 12:00:00"},
                  {TransActionSale, 4.25, 45, "2019-03-15 12:00:00"}};
    for (const auto& t : trades) ASSERT_FALSE(Trade("WSHX", t.action, t.quantity, t.price, t.when, 4.95).empty());
    HSymbolCache::Destroy();
    m_manager->ReloadAndRegroup();
  }
  // The report kind over the dates.
  void Show(int kind, const HDateTime& from, const HDateTime& to) {
    if (!m_page) MakePage(kind);
    SetDates(from, to);
    Choose(m_view, kind);
    m_page->refresh();
  }
  // The sum of a figure over the gain/loss CSV file's rows for the year, at
  // the precision, and the file's text.
  std::string GainLossCsv(int year, int precision, double* gainTotal) {
    HExportRequest request = Request("gl" + std::to_string(year) + "_" + std::to_string(precision) + ".csv");
    request.m_DateFrom = HDateTime(year, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(year, 12, 31, 23, 59, 59);
    request.m_Precision = precision;
    EXPECT_EQ(HExporter().Export(30, &request), 0);
    const std::string text = ReadFile(request.m_FilePath);
    std::istringstream csv(text);
    std::string line;
    std::getline(csv, line);
    *gainTotal = 0.0;
    while (std::getline(csv, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::vector<std::string> cells = CsvCells(line);
      EXPECT_EQ(cells.size(), 6u) << line;
      if (cells.size() == 6) *gainTotal += Number(cells[5]);
    }
    return text;
  }
};

// Group Details: the washed 4.25 lose 46.51, their "Wash Adj." line and its
// detail give 46.51 back, the other 6.25 lose 68.39; each line's opening and
// closing trades add up to it and the two parts to the lot (529.95 against
// 415.05). The replacement's line carries the 46.51: 186.30 - 212.96.
TEST_F(WashedPartOfALot, GroupDetailsGiveTheWashedPartItsOneFigure) {
  ASSERT_NO_FATAL_FAILURE(StoreHistory());
  Show(ReportsViewTypeGroups, HDateTime(2018, 1, 1), HDateTime(2019, 12, 31));
  const std::vector<HRow> lines = LinesOf("WSHX");
  ASSERT_EQ(lines.size(), 4u);
  std::vector<std::string> shown;
  for (const HRow& row : lines) shown.push_back(row[1] + "|" + row[2] + "|" + row[6]);
  EXPECT_EQ(shown, (std::vector<std::string>{"4.25 WSHX sh.||-46.51", "4.25 WSHX sh.|Wash Adj.|46.51",
                                             "6.25 WSHX sh.||-68.39", "4.25 WSHX sh.|Basis Adj.|-26.66"}));
  struct Expected {
    int line;
    const char* opening;
    const char* closing;
  };
  for (const Expected& e : {Expected{0, "-214.51", "168.00"}, Expected{2, "-315.44", "247.05"}}) {
    SCOPED_TRACE(e.line);
    const HTable details = ChooseLine(lines[e.line]);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0][2], "Opening");
    EXPECT_EQ(details[0][7], e.opening);
    EXPECT_EQ(details[1][2], "Closing");
    EXPECT_EQ(details[1][7], e.closing);
  }
  const HTable wash = ChooseLine(lines[1]);
  ASSERT_EQ(wash.size(), 1u);
  EXPECT_EQ(wash[0][7], "46.51");
  const HTable basis = ChooseLine(lines[3]);
  ASSERT_EQ(basis.size(), 3u);
  EXPECT_EQ(basis[0][7], "-166.45");
  EXPECT_EQ(basis[1][2], "Basis Adj.");
  EXPECT_EQ(basis[1][7], "-46.51");
  EXPECT_EQ(basis[2][7], "186.30");
}

// The Wash Sale Event Summary of 2018: the slice "4.25 of 10.5" loses 46.51,
// the amount washed and deferred; its printout gives the same amounts.
TEST_F(WashedPartOfALot, WashSummaryGivesTheSliceTheWashedLoss) {
  ASSERT_NO_FATAL_FAILURE(StoreHistory());
  Show(ReportsViewTypeWashSales, HDateTime(2018, 1, 1), HDateTime(2018, 12, 31));
  std::vector<HRow> lines;
  for (const HRow& row : WashLinesOf("WSHX"))
    if (row[2] == "4.25 of 10.5") lines.push_back(row);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][6], "12/20/2018");
  EXPECT_EQ(lines[0][7], "-46.51");
  EXPECT_EQ(lines[0][10], "46.51");
  EXPECT_EQ(lines[0][11], "46.51");
  EXPECT_EQ(Text(ctl::kWashWashedInPeriod), "46.51");
  EXPECT_EQ(Text(ctl::kWashDeferredInPeriod), "46.51");

  RecordingPrintDevice device;
  device.SetLetter(100, true);
  HWashSaleViewModel model;
  device.SetPrintModel(&model);
  ASSERT_EQ(Send(15, reinterpret_cast<std::intptr_t>(&device)), 0);
  EXPECT_NE(std::find(model.rows.begin(), model.rows.end(), lines[0]), model.rows.end());
  ASSERT_GE(model.GetPageCount(), 1);
  device.SetCurrentPage(1);
  device.ClearCalls();
  ASSERT_EQ(Send(6, reinterpret_cast<std::intptr_t>(&device)), 0);
  std::string drawn;
  for (const std::string& call : device.Calls()) drawn += call + "\n";
  EXPECT_NE(drawn.find("\"46.51\""), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("46.50"), std::string::npos) << drawn;
}

// The rows the tax files are written from (by wash event, here the gain/loss
// CSV file at 2 and 4 decimals): the washed 4.25 at 168.00 against 214.51
// with 46.51 adjusted, the other 6.25 at 247.05 against 315.44; 2018 adds up
// to -68.39, as Schedule D's lot (-114.90 with 46.51 adjusted), and 2019 to
// -26.66 (212.96 the cost), the trades' -95.05 over both years.
TEST_F(WashedPartOfALot, TaxFileRowsShareTheLotAndAddUpToScheduleD) {
  ASSERT_NO_FATAL_FAILURE(StoreHistory());
  for (int precision : {2, 4}) {
    SCOPED_TRACE(precision);
    const std::string zeros = precision == 4 ? "00" : "";
    double total2018 = 0.0, total2019 = 0.0;
    const std::string file2018 = GainLossCsv(2018, precision, &total2018);
    const std::string file2019 = GainLossCsv(2019, precision, &total2019);
    EXPECT_NEAR(total2018, -68.39, 0.0005) << file2018;
    EXPECT_NEAR(total2019, -26.66, 0.0005) << file2019;
    EXPECT_NEAR(total2018 + total2019, -95.05, 0.0005);
    for (const std::string& figures : {"\"168.00" + zeros + "\",\"214.51" + zeros + "\",\"-46.51" + zeros + "\"",
                                      "\"\",\"-46.51" + zeros + "\",\"46.51" + zeros + "\"",
                                      "\"247.05" + zeros + "\",\"315.44" + zeros + "\",\"-68.39" + zeros + "\""})
      EXPECT_NE(file2018.find(figures), std::string::npos) << figures << "\n" << file2018;
    EXPECT_NE(file2019.find("\"186.30" + zeros + "\",\"212.96" + zeros + "\",\"-26.66" + zeros + "\""),
              std::string::npos)
        << file2019;
  }
}

// ---------------------------------------------------------------------------
// A replacement a split turned into twice its shares

// WSPL: 100 bought 03/01/2012 at 40 and sold 05/15/2012 at 30 (a loss of
// 1,000), 100 bought back 05/25/2012 at 42, a 2-for-1 split on 06/01/2012
// applied as the Corporate Actions dialog applies its symbol, then 100 of the 200 sold 09/04/2012 and
// 100 on 03/03/2014, both at 30. The whole loss is disallowed and every one
// of the 200 shares carries 5 of it: each sale costs 2,100 + 500 against
// 3,000, a gain of 400 in 2012 and in 2014.
class WashAcrossASplit : public WashedPartOfALot {
 protected:
  void TearDown() override {
    CorpActionEngine::DestroyInstance();
    CorpEventTable::DestroyInstance();
    WashedPartOfALot::TearDown();
  }
  void StoreSplitHistory() {
    Store({});
    AddSymbolOnce("WSPL");
    const struct {
      int action;
      double quantity, price;
      const char* when;
    } trades[] = {{TransActionBuy, 100, 40, "2012-03-01 12:00:00"},
                  {TransActionSale, 100, 30, "2012-05-15 12:00:00"},
                  {TransActionBuy, 100, 42, "2012-05-25 12:00:00"},
                  {TransActionSale, 100, 30, "2012-09-04 12:00:00"},
                  {TransActionSale, 100, 30, "2014-03-03 12:00:00"}};
    for (const auto& t : trades) ASSERT_FALSE(Trade("WSPL", t.action, t.quantity, t.price, t.when, 0.0).empty());
    HSymbolCache::Destroy();
    m_manager->ReloadAndRegroup();
    CorpActionEngine* engine = CorpActionEngine::Create();
    ASSERT_NE(engine, nullptr);
    CorpActionRow split = SplitRow("WSPL", "WSPL", "06/01/2012", "2", "1");
    split.Set(CorpActionRow::kCaNum, "1");
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    ASSERT_TRUE(engine->ApplySymbol("WSPL", ""));
    ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
    m_manager->ReloadAndRegroup();
  }
  static double Sum(const std::vector<HRow>& rows, std::size_t cell) {
    double total = 0.0;
    for (const HRow& row : rows) total += Number(row[cell]);
    return total;
  }
  // Schedule D's rows of the symbol in its three parts.
  std::vector<HRow> ScheduleDOf(const std::string& symbol) const {
    std::vector<HRow> out;
    for (const FakeListControl* list : {&m_partI, &m_partII, &m_partIII})
      for (const HRow& row : Rows(*list))
        if (row.size() > 11 && row[11] == symbol) out.push_back(row);
    return out;
  }
};

// Each year's figure, to the cent, on Schedule D, Group Details, the Wash
// Sale Event Summary and the gain/loss tax file.
TEST_F(WashAcrossASplit, EveryShareTheReplacementBecameCarriesItsPartOnEveryReport) {
  ASSERT_NO_FATAL_FAILURE(StoreSplitHistory());
  for (int year : {2012, 2014}) {
    SCOPED_TRACE(year);
    const HDateTime from(year, 1, 1), to(year, 12, 31);
    Show(ReportsViewTypeGroups, from, to);
    const std::vector<HRow> lines = LinesOf("WSPL");
    EXPECT_NEAR(Sum(lines, 6), 400.00, 0.005);
    std::size_t basisLines = 0;
    for (const HRow& row : lines)
      if (row[2] == "Basis Adj.") {
        ++basisLines;
        EXPECT_EQ(row[1], "100 WSPL sh.");
        EXPECT_EQ(row[4], "03/11/2012");
        EXPECT_NEAR(Number(row[6]), 400.00, 0.005);
      }
    EXPECT_EQ(basisLines, 1u);

    Show(ReportsViewTypeSchD, from, to);
    const std::vector<HRow> rows = ScheduleDOf("WSPL");
    EXPECT_NEAR(Sum(rows, 7), 400.00, 0.005);
    // The replacement's sale at the cost its shares carry: 2,100 + 500.
    for (const HRow& row : rows)
      if (row[4] == (year == 2012 ? "09/04/2012" : "03/03/2014")) EXPECT_EQ(row[6], "2,600.00");
    // The 2014 sale is held from the tacked date: long term.
    bool longTerm = false;
    for (const HRow& row : Rows(m_partII))
      if (row.size() > 11 && row[11] == "WSPL") longTerm = true;
    EXPECT_EQ(longTerm, year == 2014);

    double fromFile = 0.0;
    const std::string file = GainLossCsv(year, 2, &fromFile);
    EXPECT_NEAR(fromFile, 400.00, 0.005) << file;
  }
  Show(ReportsViewTypeWashSales, HDateTime(2012, 1, 1), HDateTime(2012, 12, 31));
  EXPECT_NEAR(Number(Text(ctl::kWashWashedInPeriod)), 1000.00, 0.005);
}

}  // namespace
}  // namespace qmtest
