// The Performance screen's chart views over trades stored and regrouped by
// the engine: the caption and data of every chart view, the bars by period,
// the pies, the no-data state after a failure, and the market-timing chart
// with its price history from a loopback price server.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "import/prices/HWebRequestManager.h"
#include "ledgerbase/HEnum.h"
#include "import/prices/ServiceUrls.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/performance/PerfListsFixture.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Labels = std::vector<std::string>;
using Values = std::vector<double>;

class PerfChartViews : public perftest::PerfListsTest {
 protected:
  void SetUp() override {
    PerfListsTest::SetUp();
    m_host.AddDrawingControl(ctl::kPerfChart, &m_chart);
    m_host.AddTextControl(ctl::kPerfChartCaption, m_caption = new qmtest::FakeTextControl);
    for (const char* symbol : {"ACME", "BETA", "CHAR"}) ASSERT_TRUE(Symbol(symbol, SecurityTypeStock, 10.0));
  }

  // The view over the days (month, day, year) in the mode; with a symbol the
  // securities list holds and selects it alone.
  void Chart(int view, const COleDateTime& from, const COleDateTime& to, int mode = ModeTypeAllSymbol,
             const std::string& symbol = "", int rangeType = RangeTypeCalendar) {
    m_view.SetCurSel(view);
    m_mode.SetCurSel(mode);
    m_rangeType.SetCurSel(rangeType);
    m_from.has = m_to.has = true;
    m_from.value = from;
    m_to.value = to;
    HTable rows;
    if (!symbol.empty()) rows.push_back({symbol, symbol});
    m_securities.SetData(rows);
    if (!symbol.empty()) m_securities.SetCurSel(0);
    qmtest::SendSelChange(m_host, &m_securities);
  }
  static COleDateTime Day(int year, int month, int day) { return COleDateTime(year, month, day, 0, 0, 0); }

  const HChartData& Data() const { return m_chart.data; }

  qmtest::FakeChartControl m_chart;
  qmtest::FakeTextControl* m_caption = nullptr;
};

TEST_F(PerfChartViews, EveryChartViewHasItsCaptionKindAndData) {
  Trade("ACME", TransActionBuy, 100, 10, "2009-02-02");
  Trade("ACME", TransActionSale, 100, 12.5, "2009-03-02");
  Start();
  struct Case {
    int view;
    std::string title;
    int kind;
    Labels labels;
    Values values;
  };
  const Labels months = {"Jan", "Feb", "Mar", "Apr", "May"};
  const std::vector<Case> cases = {
      {PerfViewTypeGLChartGrp, "Bar Chart (Realized Gain/Loss)", kChartBar, months, {0, 0, 250, 0, 0}},
      {PerfViewTypeGLChartBS, "Bar Chart (Sells - Buys)", kChartBar, months, {0, -1000, 1250, 0, 0}},
      {PerfViewTypeGLPieGrp, "Pie Chart (Realized Gain/Loss)", kChartPie, {"Gains : 250.00"}, {250}},
      {PerfViewTypeGLPieBS, "Pie Chart (Sells - Buys)", kChartPie, {"Gains : 1,250.00", "Losses : 1,000.00"},
       {1250, 1000}},
      {PerfViewTypeInvestedPieGrp, "Pie Chart ($ Invested Gain/Loss/Flat Returns)", kChartPie,
       {"Gains : 1,000.00"}, {1000}},
      {PerfViewTypeTradePieGrp, "Pie Chart (# Trades Gain/Loss/Flat Trades)", kChartPie, {"Gains : 1 Trades"}, {1}},
  };
  int redraws = m_chart.redraws;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Chart(c.view, Day(2009, 1, 1), Day(2009, 5, 15));
    EXPECT_EQ(m_caption->text, c.title + "\nAccount(s): All\n01/01/2009 - 05/15/2009\nGain/(Loss): 250.00");
    // The chart is titled by the name its view has in the view chooser.
    EXPECT_EQ(c.title, HEnum::GetEnum("PerfViewType")->GetFriendlyString(c.view));
    EXPECT_EQ(Data().m_ChartKind, c.kind);
    EXPECT_EQ(Data().m_Labels, c.labels);
    EXPECT_EQ(Data().m_Values, c.values);
    EXPECT_FALSE(Data().m_NoData);
    EXPECT_DOUBLE_EQ(Data().m_NetTotal, 250.0);
    EXPECT_GT(m_chart.redraws, redraws);
    redraws = m_chart.redraws;
  }

  // The market timing from the view chooser: its hint, and no request.
  Chart(PerfViewTypeMarketTiming, Day(2009, 1, 1), Day(2009, 5, 15), ModeTypeBySymbol, "ACME");
  EXPECT_EQ(m_caption->text, "Market Timing - Chart\nAccount(s): All\n01/01/2009 - 05/15/2009\n(End of Day Data)");
  EXPECT_EQ(Data().m_ChartKind, kChartMarketTiming);
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_TRUE(Data().m_XValues.empty());
  EXPECT_GT(m_chart.redraws, redraws);
}

TEST_F(PerfChartViews, SalesMinusBuysBarsSumEveryRowOfTheirPeriod) {
  Trade("ACME", TransActionBuy, 100, 10, "2008-03-05");
  Trade("ACME", TransActionSale, 100, 15, "2008-03-20");
  Start();
  Chart(PerfViewTypeGLChartBS, Day(2008, 3, 1), Day(2008, 5, 31));
  EXPECT_EQ(Data().m_Labels, (Labels{"Mar", "Apr", "May"}));
  EXPECT_EQ(Data().m_Values, (Values{500, 0, 0}));
  EXPECT_DOUBLE_EQ(Data().m_NetTotal, 500);

  // A row neither a buy nor a sale moves its bar with its own sign, not the
  // net; trades of one date-time all count.
  const std::string both = Trade("BETA", TransActionBuy, 1, 7, "2008-04-10");
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_type = 3 where trans_id = " + both));
  Trade("CHAR", TransActionBuy, 1, 100, "2008-05-06");
  Trade("CHAR", TransActionBuy, 1, 100, "2008-05-06");
  Chart(PerfViewTypeGLChartBS, Day(2008, 3, 1), Day(2008, 5, 31));
  EXPECT_EQ(Data().m_Values, (Values{500, 7, -200}));
  EXPECT_DOUBLE_EQ(Data().m_NetTotal, 300);
}

TEST_F(PerfChartViews, RealizedBarsShowOnlyPairsClosedInTheRangeAndTheMode) {
  Trade("ACME", TransActionBuy, 100, 10, "2009-01-05");
  Trade("ACME", TransActionSale, 100, 11, "2009-07-01");
  Trade("BETA", TransActionBuy, 10, 10, "2008-12-01");
  Trade("BETA", TransActionSale, 10, 9, "2009-02-10");
  Start();
  Chart(PerfViewTypeGLChartGrp, Day(2009, 1, 1), Day(2009, 5, 15));
  EXPECT_EQ(Data().m_Values, (Values{0, -10, 0, 0, 0}));
  EXPECT_DOUBLE_EQ(Data().m_NetTotal, -10);
  // Mode "All Cash" takes no pair: no data.
  Chart(PerfViewTypeGLChartGrp, Day(2009, 1, 1), Day(2009, 5, 15), ModeTypeAllCash);
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_EQ(Data().m_ChartKind, kChartBar);
  EXPECT_EQ(m_caption->text.substr(m_caption->text.rfind('\n')), "\nGain/(Loss): 0.00");
  // A range holding only the opening: nothing realized in it.
  Chart(PerfViewTypeGLChartGrp, Day(2009, 1, 1), Day(2009, 1, 31));
  EXPECT_TRUE(Data().m_NoData);
}

// Pairs of the counts asked for, installed as the current grouping.
void InstallPairs(int winners, int losers, int flat) {
  auto* groups = new HTaxGroup();
  int id = 1;
  auto add = [&](double open, double close) {
    auto item = [&](int action, double total, int day) {
      auto* it = new HTranItem();
      it->m_Id = std::to_string(id++);
      it->m_ActionType = action;
      it->m_Type = TransTypeLong;
      it->m_TransPos = action == TransActionBuy ? TransPosOpen : TransPosClose;
      it->m_Total = total;
      it->m_TradeDate = HDateTime(2009, 3, day, 12, 0, 0).GetValue();
      it->m_strAcctId = "1";
      it->m_SymType = SecurityTypeStock;
      return it;
    };
    auto* pair = new HTaxGroupPair("ACME");
    pair->m_Open = item(TransActionBuy, open, 2);
    pair->m_Close = item(TransActionSale, close, 20);
    pair->m_GroupType = GroupTypeAuto;
    groups->Add(pair);
  };
  for (int i = 0; i < winners; ++i) add(100, 150);
  for (int i = 0; i < losers; ++i) add(100, 60);
  for (int i = 0; i < flat; ++i) add(100, 100);
  GetGroupManager()->SetGroupings(nullptr, groups);
}

TEST_F(PerfChartViews, PieSlicesFollowTheirWordsAndEmptyPiesShowNoData) {
  Start();
  InstallPairs(3, 0, 2);
  Chart(PerfViewTypeTradePieGrp, Day(2009, 1, 1), Day(2009, 5, 15));
  EXPECT_EQ(Data().m_Labels, (Labels{"Flat : 2 Trades", "Gains : 3 Trades"}));
  EXPECT_EQ(Data().m_Values, (Values{2, 3}));
  EXPECT_DOUBLE_EQ(Data().m_NetTotal, 150);

  InstallPairs(2, 0, 0);
  Chart(PerfViewTypeGLPieGrp, Day(2009, 1, 1), Day(2009, 5, 15));
  EXPECT_EQ(Data().m_Labels, (Labels{"Gains : 100.00"}));

  InstallPairs(0, 0, 0);
  Chart(PerfViewTypeGLPieGrp, Day(2009, 1, 1), Day(2009, 5, 15));
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_EQ(Data().m_ChartKind, kChartPie);
  EXPECT_EQ(m_caption->text,
            "Pie Chart (Realized Gain/Loss)\nAccount(s): All\n01/01/2009 - 05/15/2009\nGain/(Loss): 0.00");
}

// A failure after a chart leaves no stale chart behind: the view's kind
// without data and a net of 0 under the new caption.
TEST_F(PerfChartViews, AFailureAfterAChartShowsNoData) {
  Trade("ACME", TransActionBuy, 100, 10, "2009-02-02");
  Trade("ACME", TransActionSale, 100, 12.5, "2009-03-02");
  Start();
  struct Case {
    const char* name;
    int view;
    int kind;
  };
  Chart(PerfViewTypeGLChartGrp, Day(2009, 1, 1), Day(2009, 5, 15));
  ASSERT_FALSE(Data().m_NoData);
  GetGroupManager()->SetGroupings(nullptr, nullptr);
  const Case withoutGrouping[] = {{"realized bars", PerfViewTypeGLChartGrp, kChartBar},
                                  {"realized pie", PerfViewTypeGLPieGrp, kChartPie},
                                  {"invested pie", PerfViewTypeInvestedPieGrp, kChartPie}};
  for (const Case& c : withoutGrouping) {
    SCOPED_TRACE(c.name);
    Chart(c.view, Day(2009, 1, 1), Day(2009, 5, 15));
    EXPECT_TRUE(Data().m_NoData);
    EXPECT_EQ(Data().m_ChartKind, c.kind);
    EXPECT_DOUBLE_EQ(Data().m_NetTotal, 0.0);
    EXPECT_EQ(m_caption->text.substr(m_caption->text.rfind('\n')), "\nGain/(Loss): 0.00");
  }

  // A selection query that fails (an account key that is no account) after
  // the sales - buys bars.
  Chart(PerfViewTypeGLChartBS, Day(2009, 1, 1), Day(2009, 5, 15));
  ASSERT_FALSE(Data().m_NoData);
  HTable rows;
  rows.push_back({"1 or 1=1", "Broken", "1"});
  m_accounts.SetData(rows);
  m_accounts.SetCurSel(0);
  Chart(PerfViewTypeGLChartBS, Day(2009, 1, 1), Day(2009, 5, 15));
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_EQ(Data().m_ChartKind, kChartBar);
  EXPECT_DOUBLE_EQ(Data().m_NetTotal, 0.0);
  EXPECT_EQ(m_caption->text, "Bar Chart (Sells - Buys)\nAccount(s): Broken\n01/01/2009 - 05/15/2009\nGain/(Loss): 0.00");
  // The pie of sales - buys fails the same way.
  Chart(PerfViewTypeGLPieBS, Day(2009, 1, 1), Day(2009, 5, 15));
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_EQ(Data().m_ChartKind, kChartPie);
}

// The market-timing chart against a loopback price server.
class PerfMarketTiming : public PerfChartViews {
 protected:
  void SetUp() override {
    PerfChartViews::SetUp();
    qmtest::Messages().Clear();
    HWebRequestManager::DestroyInstance();
    HWebRequestManager* manager = HWebRequestManager::Instance();
    manager->SetStartDelay(0);
    manager->SetPageOpener([](const std::string&) { return true; });
  }
  void TearDown() override {
    SetServiceUrlLookup(nullptr);
    HWebRequestManager::DestroyInstance();
    PerfChartViews::TearDown();
  }
  void Serve(const std::string& body, int status = 200) {
    qmtest::PeerReply reply;
    reply.status = status;
    reply.body = body;
    m_peer.SetReply("POST", "/history", reply);
    ASSERT_TRUE(m_peer.Start(qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name())));
    const std::string url = m_peer.Url("/history");
    SetServiceUrlLookup([url](const std::string& key, std::string* out) {
      if (key != "historical_price") return false;
      *out = url;
      return true;
    });
  }
  void PriceUpdate() { m_page->processMessage(PageMsgPricesUpdated, 0); }
  // The x position of the day in a history starting on the first day.
  static double X(const COleDateTime& first, const COleDateTime& day) { return std::round(day - first); }

  qmtest::LoopbackPeer m_peer{"price_peer.py"};
  qmtest::RecordingProgress m_progress;
};

TEST_F(PerfMarketTiming, ShortRangesAndNoSymbolAskForNothing) {
  Serve("Date,Price\n03/02/2009,10\n");
  Trade("ACME", TransActionBuy, 100, 10, "2009-03-02");
  Start();
  struct Case {
    const char* name;
    COleDateTime from, to;
    std::string symbol;
  };
  const Case cases[] = {{"five days", Day(2009, 3, 2), Day(2009, 3, 6), "ACME"},
                        {"no symbol", Day(2009, 1, 1), Day(2009, 5, 15), ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chart(PerfViewTypeMarketTiming, c.from, c.to, ModeTypeBySymbol, c.symbol);
    PriceUpdate();
    EXPECT_TRUE(Data().m_NoData);
    EXPECT_EQ(Data().m_ChartKind, kChartMarketTiming);
  }
  EXPECT_TRUE(m_peer.Requests().empty());
}

TEST_F(PerfMarketTiming, ADeclinedNoticeOrAFailedDownloadLeavesTheHint) {
  Serve("not a price table", 500);
  Trade("ACME", TransActionBuy, 100, 10, "2009-03-02");
  Start();
  Chart(PerfViewTypeMarketTiming, Day(2009, 1, 1), Day(2009, 5, 15), ModeTypeBySymbol, "ACME");
  qmtest::Messages().Answer(platform::kIdCancel);
  PriceUpdate();
  EXPECT_TRUE(m_peer.Requests().empty());
  EXPECT_TRUE(Data().m_NoData);

  PriceUpdate();
  EXPECT_EQ(m_peer.Requests().size(), 1u);
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_EQ(Data().m_ChartKind, kChartMarketTiming);
}

TEST_F(PerfMarketTiming, ThreeYearsDownloadTheLast730DaysWithTheTradesMarkersOnThem) {
  Serve("Date,Price\n01/02/2008,10\n12/30/2009,20\n");
  Trade("ACME", TransActionBuy, 100, 10, "2007-06-01");     // before the history: no marker
  Trade("ACME", TransActionSale, 100, 11, "2008-06-02");
  Trade("ACME", TransActionBuy, 100, 10, "2009-03-02");     // two buys on one day
  Trade("ACME", TransActionBuy, 200, 10, "2009-03-02");
  Trade("ACME", TransActionSale, 100, 12, "2009-04-01");
  Trade("ACME", TransActionSale, 200, 9, "2009-04-02");
  Trade("ACME", TransActionShortSale, 50, 20, "2009-05-04");
  Trade("ACME", TransActionBuyToCover, 50, 20, "2009-06-01");
  Start();
  Chart(PerfViewTypeMarketTiming, Day(2007, 1, 1), Day(2009, 12, 31), ModeTypeBySymbol, "ACME");
  PriceUpdate();

  const auto requests = m_peer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("ACME,01/01/2008,12/31/2009,d"), std::string::npos) << requests[0].body;

  const COleDateTime first = Day(2008, 1, 1);
  ASSERT_EQ(Data().m_Values.size(), 731u);
  EXPECT_FALSE(Data().m_NoData);
  EXPECT_EQ(Data().m_ChartKind, kChartMarketTiming);
  ASSERT_EQ(Data().m_XValues.size(), 731u);
  EXPECT_EQ(Data().m_XValues[5], 5.0);
  // Point i is the day first + i: the replied prices sit on their own days.
  EXPECT_DOUBLE_EQ(Data().m_Values[static_cast<std::size_t>(X(first, Day(2008, 1, 2)))], 10.0);
  EXPECT_DOUBLE_EQ(Data().m_Values[static_cast<std::size_t>(X(first, Day(2009, 12, 30)))], 20.0);
  // And so does every label: a month is named at its first day.
  ASSERT_EQ(Data().m_Labels.size(), 731u);
  EXPECT_EQ(Data().m_Labels[0], "Jan");
  EXPECT_EQ(Data().m_Labels[static_cast<std::size_t>(X(first, Day(2008, 2, 1)))], "Feb");
  EXPECT_EQ(Data().m_Labels[static_cast<std::size_t>(X(first, Day(2009, 6, 1)))], "Jun");
  EXPECT_EQ(Data().m_Labels[static_cast<std::size_t>(X(first, Day(2009, 6, 2)))], "");

  // One buy marker for the day of the two buys, with the amount of the first
  // pair walked; the 2007 buy is before the history.
  double firstBuyAmount = 0;
  for (const auto& [symbol, pair] : *GetGroupManager()->GetGroups()) {
    if (pair->m_Open && pair->m_Close && HDateTime(pair->m_Open->m_TradeDate).GetYear() == 2009 &&
        pair->m_Open->m_ActionType == TransActionBuy) {
      firstBuyAmount = pair->m_Open->m_Total;
      break;
    }
  }
  EXPECT_EQ(Data().m_BuyX, (Values{X(first, Day(2009, 3, 2))}));
  EXPECT_EQ(Data().m_BuyY, (Values{firstBuyAmount}));
  EXPECT_EQ(Data().m_SaleX, (Values{X(first, Day(2008, 6, 2)), X(first, Day(2009, 4, 1)), X(first, Day(2009, 4, 2))}));
  EXPECT_EQ(Data().m_SellShortX, (Values{X(first, Day(2009, 5, 4))}));
  EXPECT_EQ(Data().m_SellShortY, (Values{1000}));
  EXPECT_EQ(Data().m_BuyCoverX, (Values{X(first, Day(2009, 6, 1))}));
  // Winners: the 2008 sale and the April 1 sale; the April 2 sale loses; the
  // short pair is flat.
  EXPECT_EQ(Data().m_Winners, 2);
  EXPECT_EQ(Data().m_Losers, 1);
  EXPECT_EQ(Data().m_Flat, 1);

  // Any later choice rebuilds the chart without a download.
  Chart(PerfViewTypeMarketTiming, Day(2007, 1, 1), Day(2009, 12, 31), ModeTypeBySymbol, "ACME");
  EXPECT_TRUE(Data().m_NoData);
  EXPECT_EQ(m_peer.Requests().size(), 1u);
}

}  // namespace
