// The Performance screen's chart window and its painter, drawn into images
// on the offscreen platform: the bar, pie and market-timing layouts, the
// no-data texts, kinds without a chart, and the printed chart's layout and
// place on the page. The images of the window are left in the build folder.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QScatterSeries>

#include "performance/ChartBuilders.h"
#include "performance/ChartData.h"
#include "tests/support/TestFolders.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/performance/CGainLossChartWnd.h"
#include "ui/performance/GainLossChartRender.h"

namespace {

using perfui::GainLossChartScene;

const QRgb kBlank = qRgb(255, 0, 255);  // what the painter found before it drew

// The helpers paint into images that start out filled with kBlank, so a pixel the painter never
// touched can be told from one it painted white.
class GainLossChartTest : public ::testing::Test {
 protected:
  // Runs before each test, because drawing text and creating widgets need a Qt application object
  // to exist.
  void SetUp() override { qmtest::EnsureApplication(); }

  // Goes through DrawGainLossCharts, so the no-data texts and the kinds without a chart are
  // covered as well. A null options pointer draws as on the screen; the printing test passes
  // options to get the page layout.
  static QImage Draw(const HChartData& data, int width, int height, const perfui::ChartOptions* options = nullptr) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBlank);
    QPainter painter(&image);
    perfui::DrawGainLossCharts(data, painter, width, height, options);
    return image;
  }
  // Paints a scene the test has built itself, so the pixel positions the test then asks that scene
  // for belong to this very image.
  static QImage Render(GainLossChartScene& scene, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(kBlank);
    QPainter painter(&image);
    scene.Render(painter, QRectF(0, 0, width, height));
    return image;
  }
  // The point is rounded to the nearest pixel and must lie inside the image. The mask drops the
  // alpha byte, which an RGB32 image reports as 0xFF, so the result compares equal to plain
  // 0xRRGGBB colours.
  static QRgb At(const QImage& image, const QPointF& point) { return image.pixel(point.toPoint()) & 0xFFFFFF; }
  // Taken in the test's own folder, then left in the build folder.
  static void Save(const QImage& image, const char* name) {
    // The copy to the build folder is tried only if the image was saved, and a failure of either
    // step is reported under the image's name.
    const std::string shot = qmtest::MakeTempFolder("chart-shots") + "/" + name;
    EXPECT_TRUE(image.save(QString::fromStdString(shot)) && qmtest::LeaveForLooking(shot, QM_CHART_OUT)) << name;
  }
  // Pixels of the image that are not the colour, within the rectangle.
  static int CountOther(const QImage& image, const QRect& area, QRgb color) {
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=. The
    // rectangle must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != (color & 0xFFFFFF)) ++count;
    return count;
  }

  static HChartData Bars(const std::vector<double>& values) {
    HChartData data;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < values.size(); ++i) labels.push_back("P" + std::to_string(i));
    data.SetData(labels, values);
    data.SetChartKind(kChartBar);
    return data;
  }
};

TEST_F(GainLossChartTest, BarsAreGreenFromZeroUpRedBelowWithTheRunningTotal) {
  const HChartData data = Bars({100, -50, 30});
  GainLossChartScene scene(data, 800, 400);
  ASSERT_TRUE(scene.HasChart());
  // The margins are 80 on the left, 160 on the right (800 - 80 - 560), and 40 both above and
  // below.
  EXPECT_EQ(scene.PlotArea(), QRectF(80, 40, 560, 320));
  const QImage image = Render(scene, 800, 400);
  Save(image, "bars.png");

  // The bars are series 0 and the total's line is series 1. Position needs the series to turn a
  // value on the axes into a pixel.
  QAbstractSeries* bars = scene.Chart()->series().at(0);
  const double values[] = {100, -50, 30};
  const QRgb colors[] = {perfui::kGainColor, perfui::kLossColor, perfui::kGainColor};
  // Bar i is centred on x = i and runs from zero to its value, so half the value lies inside it:
  // for i = 1 the probe is at (1.25, -25).
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The middle of the bar, a little to the side of the total's line.
    const QPointF middle = scene.Position(i + 0.25, values[i] / 2, bars);
    EXPECT_EQ(At(image, middle), colors[i]);
  }
  // The total runs through 100, 50, 80, with its diamonds on the points.
  auto* total = qobject_cast<QLineSeries*>(scene.Chart()->series().at(1));
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->name(), "Total");
  EXPECT_EQ(total->points(), (QList<QPointF>{{0, 100}, {1, 50}, {2, 80}}));
  for (const QPointF& point : total->points())
    EXPECT_EQ(At(image, scene.Position(point.x(), point.y(), total)), perfui::kTotalColor);
  // The zone from zero up fills the plot beside the bars; below zero stays white.
  const QPointF zoneAt = scene.Position(-0.45, 5, bars);
  EXPECT_EQ(At(image, zoneAt), perfui::kZoneColor);
  EXPECT_EQ(At(image, scene.Position(-0.45, -5, bars)), 0xFFFFFFu);
}

TEST_F(GainLossChartTest, PieSlicesKeepTheLabelOrderAndTakeTheirColourFromTheWord) {
  HChartData data;
  // Flat comes first and the gains second, so the expected colours can only be met by reading the
  // label's word, not by slice position or size.
  data.SetData({"Flat : 2 Trades", "Gains : 3 Trades", "Losses : 1 Trades"}, {2, 3, 1});
  data.SetChartKind(kChartPie);
  GainLossChartScene scene(data, 600, 300);
  auto* pie = qobject_cast<QPieSeries*>(scene.Chart()->series().at(0));
  ASSERT_NE(pie, nullptr);
  ASSERT_EQ(pie->count(), 3);
  const QRgb expected[] = {perfui::kFlatColor, perfui::kGainColor, perfui::kLossColor};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pie->slices().at(i)->label().toStdString(), data.m_Labels[i]);
    EXPECT_EQ(pie->slices().at(i)->color().rgb() & 0xFFFFFF, expected[i]);
    EXPECT_EQ(pie->slices().at(i)->labelColor(), QColor(Qt::black));
  }
  Save(Render(scene, 600, 300), "pie.png");

  // A pie of the losses alone is red all round.
  HChartData losses;
  losses.SetData({"Losses : 1,250.00"}, {1250});
  losses.SetChartKind(kChartPie);
  const QImage image = Draw(losses, 600, 300);
  // The pie is centred in what is left after 35 pixels are taken off the height: (300 - 35) / 2 =
  // 132.5, so the centre is (300, 132.5). The probes sit at 0.6 of that half height, 79.5 pixels
  // out.
  const QPointF centre(300, (300 - 35) / 2.0);
  const double radius = (300 - 35) / 2.0 * 0.6;
  for (int step = 0; step < 8; ++step) {
    // The half step gives 22.5, 67.5, 112.5 degrees and so on, which keeps the eight probes off
    // the horizontal and vertical axes.
    const double angle = (step + 0.5) * 3.14159265 / 4;
    const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    EXPECT_EQ(At(image, point), perfui::kLossColor) << step;
  }
}

TEST_F(GainLossChartTest, WithoutDataTheMessageIsDrawnOnWhiteAndKindsWithoutAChartDrawNothing) {
  struct Case {
    const char* name;
    int kind;
    bool withValues;
    int textLines;  // 0: nothing drawn
  };
  const Case cases[] = {
      {"bars without values", kChartBar, false, 1},
      {"pie without values", kChartPie, false, 1},
      {"market timing without prices", kChartMarketTiming, false, 4},
      {"kind 0 with values", kChartNone, true, 0},
      {"kind 7 with values", 7, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HChartData data;
    // Labels are given in every case, so it is the missing values alone that make a chart count as
    // having no data.
    data.SetData({"a", "b"}, c.withValues ? std::vector<double>{1, 2} : std::vector<double>{});
    data.SetChartKind(c.kind);
    const QImage image = Draw(data, 600, 300);
    // A kind without a chart must not even paint a white background, so the whole image has to
    // keep kBlank.
    if (c.textLines == 0) {
      EXPECT_EQ(CountOther(image, image.rect(), kBlank), 0);
      continue;
    }
    Save(image, c.kind == kChartMarketTiming ? "hint.png" : "nodata.png");
    // White all round, the text from half height down, centred.
    EXPECT_EQ(CountOther(image, QRect(0, 0, 600, 130), qRgb(255, 255, 255)), 0);
    // Finds the box around the dark pixels. The start values are beyond the image on the far side,
    // so the first dark pixel replaces them all; a top of -1 means none was found yet.
    int top = -1, bottom = -1, left = 600, right = -1;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 600; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          if (top < 0) top = y;
          bottom = y;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // With no dark pixel at all top is still -1, and the measurements below would mean nothing, so
    // the case stops here.
    ASSERT_GE(top, 0);
    EXPECT_GE(top, 140);
    EXPECT_NEAR((left + right) / 2.0, 300, 12);
    // From the first to the last dark row, n lines of text span about n - 1 line steps, so the
    // four-line hint is divided by 3. A single line is measured by its own height.
    const int lineHeight = c.textLines == 1 ? bottom - top : (bottom - top) / (c.textLines - 1);
    EXPECT_GT(lineHeight, 8);
    if (c.textLines > 1) EXPECT_GT(bottom - top, 3 * 16);
    else EXPECT_LT(bottom - top, 2 * 20 + 10);
  }
}

TEST_F(GainLossChartTest, APrintedChartIsLaidOutAt600PixelsAndFillsThePageBelowTheMargin) {
  const perfui::ChartOptions options = {{"TopYMargin", 300}};
  // The scale is the page width over 600, 1200 / 600 = 2. The height is what the margin leaves,
  // divided by that scale: (900 - 300) / 2 = 300.
  const perfui::PrintLayout layout = perfui::PrintedChartLayout(1200, 900, options);
  EXPECT_EQ(layout.top, 300);
  EXPECT_EQ(layout.width, 600);
  EXPECT_EQ(layout.height, 300);
  EXPECT_FLOAT_EQ(layout.scale, 2.0f);
  // Without the key the chart starts at the top.
  EXPECT_EQ(perfui::PrintedChartLayout(1200, 900, {}).top, 0);

  const QImage image = Draw(Bars({100, -50, 30}), 1200, 900, &options);
  Save(image, "printed.png");
  EXPECT_EQ(CountOther(image, QRect(0, 0, 1200, 300), kBlank), 0);
  // This pixel and the next lie just inside opposite corners of the area below the margin, so
  // white in both shows that the scaled chart reaches its edges.
  EXPECT_EQ(At(image, QPointF(1, 301)), 0xFFFFFFu);
  EXPECT_EQ(At(image, QPointF(1198, 898)), 0xFFFFFFu);
  // The plot area, (80, 40) of the 600 x 300 chart, lands twice as far out.
  EXPECT_EQ(At(image, QPointF(2 * 80 + 3, 300 + 2 * 40 + 3)), perfui::kZoneColor);

  // Without data a printed chart leaves the page as it was.
  HChartData empty;
  // Unlike on the screen, where missing data gives a text on white, nothing at all may be painted
  // here.
  empty.SetChartKind(kChartBar);
  EXPECT_EQ(CountOther(Draw(empty, 1200, 900, &options), QRect(0, 0, 1200, 900), kBlank), 0);
}

TEST_F(GainLossChartTest, MarketTimingMarkersSitOnThePriceLine) {
  HChartData data;
  // After the x values come pairs of positions and prices for buys, sales, covers and short sales.
  // The prices 999, -5 and 0 are far off the line on purpose: a marker must take its height from
  // the price series at its x.
  data.SetMarketTimingData({0, 1, 2, 3, 4, 5}, {1}, {999}, {4}, {-5}, {}, {}, {2}, {0});
  std::vector<std::string> labels = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
  data.SetData(labels, {10, 20, 15, 30, 25, 40});
  data.m_Winners = 3;
  data.m_Losers = 1;
  data.SetChartKind(kChartMarketTiming);
  GainLossChartScene scene(data, 800, 400);
  ASSERT_TRUE(scene.HasChart());
  // The wide margin is on the left here, the other way round from the bars: 160 on the left and 40
  // on the right.
  EXPECT_EQ(scene.PlotArea(), QRectF(160, 40, 600, 320));
  const QList<QAbstractSeries*> series = scene.Chart()->series();
  // The covers keep their series even when empty, so the indexes below stay fixed. The check also
  // guards the at() calls.
  ASSERT_EQ(series.size(), 5);
  // QXYSeries is the common base of line and scatter series, so one cast serves for both.
  auto points = [&](int index) { return qobject_cast<QXYSeries*>(series.at(index))->points(); };
  EXPECT_EQ(points(1), (QList<QPointF>{{1, 20}}));   // buys: on the line, not at 999
  EXPECT_EQ(points(2), (QList<QPointF>{{4, 25}}));   // sales
  EXPECT_TRUE(points(3).isEmpty());                   // covers
  EXPECT_EQ(points(4), (QList<QPointF>{{2, 15}}));   // short sales
  auto* line = qobject_cast<QLineSeries*>(series.at(0));
  EXPECT_EQ(line->pen().color().rgb() & 0xFFFFFF, perfui::kPriceLineColor);
  const QImage image = Render(scene, 800, 400);
  Save(image, "timing.png");
  // The plot's own colour lies under the line.
  EXPECT_EQ(At(image, QPointF(165, 45)), perfui::kZoneColor);
}

// Two years of daily prices labelled by month, as a download gives them.
TEST_F(GainLossChartTest, ALongPriceHistoryIsLabelledAtItsMonths) {
  HChartData data;
  std::vector<double> xs, prices;
  // 2008 is a leap year, so the two years have 366 + 365 = 731 days, and x 366 is the first day of
  // 2009.
  for (int i = 0; i < 731; ++i) {
    xs.push_back(i);
    prices.push_back(50 + 20 * std::sin(i / 40.0) + (i % 7));
  }
  std::vector<std::string> labels;
  chart::BuildMarketTimingLabels(labels, xs.size(), platform::COleDateTime(2008, 1, 1, 0, 0, 0),
                                 platform::COleDateTime(2009, 12, 31, 0, 0, 0));
  // The marker prices are all 0; the buys are expected at prices[100] and prices[400] instead.
  data.SetMarketTimingData(xs, {100, 400}, {0, 0}, {200, 600}, {0, 0}, {300}, {0}, {250}, {0});
  data.SetData(labels, prices);
  data.m_Winners = 2;
  data.m_Losers = 1;
  data.m_Flat = 1;
  data.SetChartKind(kChartMarketTiming);
  GainLossChartScene scene(data, 900, 420);
  const QImage image = Render(scene, 900, 420);
  Save(image, "timing_long.png");
  auto* buys = qobject_cast<QXYSeries*>(scene.Chart()->series().at(1));
  EXPECT_EQ(buys->points(), (QList<QPointF>{{100, prices[100]}, {400, prices[400]}}));
  // The month of x 366 (1 January 2009) is written under its point.
  EXPECT_EQ(labels[366], "Jan");
  // Only the x of the position is used, so the price of 50 is arbitrary.
  const double x = scene.Position(366, 50, scene.Chart()->series().at(0)).x();
  EXPECT_GT(CountOther(image, QRect(static_cast<int>(x) - 8, 385, 16, 14), qRgb(255, 255, 255)), 5);
}

TEST_F(GainLossChartTest, TheScoreIsTheWinnersShareRoundedToOneDecimal) {
  struct Case {
    int winners, losers, flat;
    const char* text;
  };
  // The cases show that a trailing ".0" is dropped (75, not 75.0), that 2 of 3 rounds up to 66.7
  // and 1 of 3 down to 33.3, and that no trades at all give 0 instead of a division by zero.
  const Case cases[] = {{3, 1, 0, "75"}, {2, 1, 0, "66.7"}, {1, 1, 0, "50"}, {0, 0, 0, "0"}, {1, 0, 0, "100"},
                        {1, 2, 0, "33.3"}};
  for (const Case& c : cases) EXPECT_EQ(chart::ScoreText(c.winners, c.losers, c.flat), c.text);
}

TEST_F(GainLossChartTest, TheWindowDrawsWhatTheModelGaveItWhenAskedToRedraw) {
  CGainLossChartWnd window;
  window.resize(720, 360);
  // The rest of the test fills and redraws the window through this base class, as the model does.
  HChartControl& control = window;
  EXPECT_EQ(control.GetChartData().m_ChartKind, kChartNone);
  EXPECT_TRUE(control.GetChartData().m_NoData);
  EXPECT_EQ(control.processMessage(1, 0), 0);

  // A reference to the window's own data: what is changed through it shows at the next Redraw, and
  // it is used again for the second picture.
  HChartData& data = control.GetChartData();
  data.m_NetTotal = 80;
  data.SetChartKind(kChartBar);
  // The kind is set before the data here, the reverse of Bars(); either order has to work.
  data.SetData({"Jan", "Feb", "Mar"}, {1234, -567, 890});
  control.Redraw();
  const QImage bars = window.grab().toImage();
  Save(bars, "window_bars.png");
  EXPECT_GT(CountOther(bars, bars.rect(), qRgb(255, 255, 255)), 1000);

  // The kind is still the bar chart, but the values are gone, so the bars drawn before must give
  // way to the text.
  data.SetData({"x"}, {});
  control.Redraw();
  const QImage empty = window.Grab();
  Save(empty, "window_nodata.png");
  // The text starts at about half of the 360 pixels, so the top 150 rows must be white, with
  // nothing left of the earlier bars.
  EXPECT_EQ(CountOther(empty, QRect(0, 0, 720, 150), qRgb(255, 255, 255)), 0);
}

}  // namespace
