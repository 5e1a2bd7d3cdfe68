#pragma once
#include <map>
#include <memory>
#include <string>

#include <QGraphicsScene>
#include <QPointF>
#include <QRectF>

class HChartData;
class QPainter;
class QChart;
class QAbstractSeries;

namespace perfui {

// The options of a printed chart: "TopYMargin", the y at which the chart's
// top edge is placed on the page (0 when absent).
using ChartOptions = std::map<std::string, int>;

// The colours the charts give a meaning.
constexpr unsigned kGainColor = 0x00FF00;
constexpr unsigned kLossColor = 0xFF0000;
constexpr unsigned kFlatColor = 0xC3C3E6;
constexpr unsigned kTotalColor = 0x0000FF;
constexpr unsigned kGridColor = 0xC0C0C0;
constexpr unsigned kZoneColor = 0xDEDFA5;
constexpr unsigned kPriceLineColor = 0x333366;

// The texts shown instead of a chart without data.
extern const char* const kNoDataText;
extern const char* const kMarketTimingHint;

// The chart of one drawing, laid out at a width and height in pixels on a
// scene of its own: a pie (kind 2), bars with a running total (kind 3) or the
// market-timing line with its markers and score (kind 4), built on Qt Charts
// from the chart data. Other kinds, and data without values, build no chart.
class GainLossChartScene {
 public:
  GainLossChartScene(const HChartData& data, int width, int height);
  ~GainLossChartScene();
  GainLossChartScene(const GainLossChartScene&) = delete;
  GainLossChartScene& operator=(const GainLossChartScene&) = delete;

  bool HasChart() const { return m_chart != nullptr; }
  QChart* Chart() const { return m_chart; }
  // Where a value of the series lies on the scene (the chart's pixels).
  QPointF Position(double x, double y, QAbstractSeries* series) const;
  // The plot area of the bars and the market-timing chart.
  QRectF PlotArea() const;
  // Draws the chart's width x height pixels into the target rectangle,
  // scaled as vectors.
  void Render(QPainter& painter, const QRectF& target);

 private:
  void BuildPie(const HChartData& data);
  void BuildBars(const HChartData& data);
  void BuildMarketTiming(const HChartData& data);
  void LayOut();

  QGraphicsScene m_scene;
  QChart* m_chart = nullptr;  // owned by the scene
  int m_width;
  int m_height;
};

// Draws the chart data into the painter's width x height area. On the screen
// (no options): a chart, or the no-data message on white ("No Data for this
// period.", or the update hint of the market-timing chart), or nothing for a
// kind without a chart. Printing (options given): the area is the part below
// "TopYMargin"; the chart is laid out with its longer side at about 600
// pixels and drawn scaled to fill the area's width or height from
// (0, TopYMargin); a chart without data prints nothing.
void DrawGainLossCharts(const HChartData& data, QPainter& painter, int width, int height,
                        const ChartOptions* options);

// The layout size of a printed chart and its scale to the page:
// width x height of the chart, and f such that the chart drawn f times larger
// fills the printable width or height below the top margin.
struct PrintLayout {
  int width = 0;
  int height = 0;
  int top = 0;
  float scale = 1.0f;
};
PrintLayout PrintedChartLayout(int width, int height, const ChartOptions& options);

}  // namespace perfui
