#pragma once
#include <string>
#include <vector>

// The kinds of chart the Performance screen's chart window draws.
enum ChartKind {
  kChartNone = 0,           // nothing: a new window, or a list view chosen
  kChartPie = 2,            // pie of gains, losses and flat trades (views 11 to 14)
  kChartBar = 3,            // bars per period with a running total (views 9 and 10)
  kChartMarketTiming = 4,   // daily price line with trade markers (view 15)
};

// What the chart window draws, kept apart from the window so that the screen
// model fills it and the painter reads it without a display. The window owns
// one; the model reaches it through HChartControl::GetChartData, writes it
// and then asks the window to draw itself again.
//
// A chart update replaces the labels and values whole. The market-timing
// series and the three trade counts change only with a market-timing update;
// no other kind reads them.
class HChartData {
 public:
  // The trades of the market-timing score box.
  int m_Winners = 0;
  int m_Losers = 0;
  int m_Flat = 0;
  // A ChartKind value; any other value draws nothing.
  int m_ChartKind = kChartNone;
  // One label per value: the slice labels of a pie, the period labels of the
  // bars, the axis labels of the market-timing chart.
  std::vector<std::string> m_Labels;
  // The slice values, bar values or daily prices.
  std::vector<double> m_Values;
  // The chart's net amount (realized gain/loss, or sales minus buys), written
  // by the data builders and read back for the caption; never drawn.
  double m_NetTotal = 0.0;
  // The x position of every price of the market-timing chart (0, 1, 2, ...).
  std::vector<double> m_XValues;
  // The trade markers of the market-timing chart: the x positions (values of
  // m_XValues) and, of the same length, the trades' amounts. The painter puts
  // each marker on the price line at its x position.
  std::vector<double> m_BuyX, m_BuyY;
  std::vector<double> m_SaleX, m_SaleY;
  std::vector<double> m_BuyCoverX, m_BuyCoverY;
  std::vector<double> m_SellShortX, m_SellShortY;
  // Set while there are no values: the painter shows its message instead.
  bool m_NoData = true;

  void SetChartKind(int kind) { m_ChartKind = kind; }
  // Copies both; no data when the values are empty, whatever the labels.
  void SetData(const std::vector<std::string>& labels, const std::vector<double>& values) {
    m_Labels = labels;
    m_Values = values;
    m_NoData = values.empty();
  }
  void SetMarketTimingData(const std::vector<double>& xValues, const std::vector<double>& buyX,
                           const std::vector<double>& buyY, const std::vector<double>& saleX,
                           const std::vector<double>& saleY, const std::vector<double>& buyCoverX,
                           const std::vector<double>& buyCoverY, const std::vector<double>& sellShortX,
                           const std::vector<double>& sellShortY) {
    m_XValues = xValues;
    m_BuyX = buyX;
    m_BuyY = buyY;
    m_SaleX = saleX;
    m_SaleY = saleY;
    m_BuyCoverX = buyCoverX;
    m_BuyCoverY = buyCoverY;
    m_SellShortX = sellShortX;
    m_SellShortY = sellShortY;
  }
};
