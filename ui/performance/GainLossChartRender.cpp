/*
 * Turns gain and loss figures into a picture: a pie, bars with a running total, or a price line
 * with trade markers and a score box. DrawGainLossCharts is the way in; it takes the printing or
 * the screen path, draws the no-data message itself, and otherwise builds a scene on the stack,
 * renders it once and drops it. The scene's constructor picks one builder by chart kind, and the
 * builder makes series and axes, fixes the plot area and calls LayOut. The hand-placed texts come
 * after that, because Position needs a finished layout. m_chart stays null when nothing was built,
 * which HasChart reports to the caller.
 */
#include "ui/performance/GainLossChartRender.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QPieSlice>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

#include "core/FileUtil.h"
#include "core/TextConv.h"
#include "performance/ChartBuilders.h"
#include "performance/ChartData.h"

namespace perfui {

const char* const kNoDataText = "No Data for this period.";
const char* const kMarketTimingHint =
    "While connected to the Internet, \nSelect \"Update Price\" to view \nMarket Timing Information. \nThe time "
    "span must be 1 week or more.";

namespace {

// fromRgb ignores the alpha byte of its argument, so colour constants written as plain 0xRRGGBB
// come out opaque.
QColor Rgb(unsigned rgb) { return QColor::fromRgb(static_cast<QRgb>(rgb)); }

// The bold Arial-metric face of the axis labels, bar values and score box.
QFont LabelFont(int pixelSize) {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(pixelSize);
  return font;
}

// "$1,234": dollars without cents, grouped; a loss as "-$50".
QString DollarText(double value) {
  // The sign is taken from the rounded value, so a loss that rounds to zero reads as "$0" rather
  // than "-$0". The digits come from the absolute value, which lets the minus stand before the
  // dollar sign.
  const double whole = RoundTo(value, 0);
  const std::string digits = FormatNumber(std::fabs(whole), true, 0, true);
  return QString::fromStdString((whole < 0 ? "-$" : "$") + digits);
}

// A marker picture: the one in the program folder when there is one, else
// the picture shipped with the program.
QImage MarkerPicture(const char* file) {
  const QString own = QString::fromStdString(GetProgramFolder()) + "/" + QString::fromLatin1(file);
  QImage picture;
  // A file that exists but can't be decoded falls through to the built-in picture. If that fails
  // too, the image returned is null, and the caller has to test for it.
  if (QFile::exists(own) && picture.load(own)) return picture;
  picture.load(QStringLiteral(":/chart_markers/") + QString::fromLatin1(file));
  return picture;
}

// The diamonds of the running-total line.
QImage Diamond(int size, const QColor& color) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so the corners around the diamond must be cleared before
  // painting.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // For size 9 the half is 4.5, giving the corners (4.5, 0), (9, 4.5), (4.5, 9) and (0, 4.5).
  const double half = size / 2.0;
  painter.drawPolygon(QPolygonF({QPointF(half, 0), QPointF(size, half), QPointF(half, size), QPointF(0, half)}));
  return image;
}

// The scene owns the item. It starts at (0, 0), and the caller moves it once the text's width and
// height are known.
QGraphicsSimpleTextItem* AddText(QGraphicsScene& scene, const QString& text, const QFont& font, const QColor& color) {
  auto* item = scene.addSimpleText(text, font);
  item->setBrush(color);
  item->setZValue(10);
  return item;
}

// A value axis over the values (0 always included) with round steps.
QValueAxis* ValueAxis(double low, double high) {
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  // Applies when all values are zero or nearly so: the range becomes 0 to 1 instead of an empty
  // one.
  if (high - low < 1e-9) high = low + 1.0;
  // Room for the value labels beyond the longest bars.
  const double room = (high - low) * 0.1;
  // Only a side that has values grows. Values from -200 to 800 give a room of 100 and a range of
  // -300 to 900; without losses the low end stays at 0, so the bars stand on the bottom edge.
  if (high > 0) high += room;
  if (low < 0) low -= room;
  auto* axis = new QValueAxis;
  axis->setRange(low, high);
  // May widen the range and change the tick count, so the range has to be set first. Ticks reads
  // the result back from the axis.
  axis->applyNiceNumbers();
  axis->setGridLineColor(Rgb(kGridColor));
  axis->setLinePenColor(Qt::black);
  return axis;
}

// The tick values of a value axis.
std::vector<double> Ticks(const QValueAxis* axis) {
  std::vector<double> ticks;
  const int count = axis->tickCount();
  // Evenly spaced, both ends included: -400 to 1200 with 5 ticks gives -400, 0, 400, 800, 1200.
  // The test for count > 1 keeps the division by count - 1 away from zero.
  for (int i = 0; i < count && count > 1; ++i) ticks.push_back(axis->min() + (axis->max() - axis->min()) * i / (count - 1));
  return ticks;
}

}  // namespace

// Sizes below 1 are raised to 1, since BuildPie divides by the height and by the shorter side.
GainLossChartScene::GainLossChartScene(const HChartData& data, int width, int height)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)) {
  m_scene.setSceneRect(0, 0, m_width, m_height);
  m_scene.setBackgroundBrush(Qt::white);
  // Leaves m_chart null. BuildMarketTiming reads the first value without a test and depends on
  // this return.
  if (data.m_NoData || data.m_Values.empty()) return;
  switch (data.m_ChartKind) {
    case kChartPie:
      BuildPie(data);
      break;
    case kChartBar:
      BuildBars(data);
      break;
    case kChartMarketTiming:
      BuildMarketTiming(data);
      break;
    default:
      break;
  }
}

// The scene deletes the items it holds, and the chart is one of them from the moment LayOut adds
// it.
GainLossChartScene::~GainLossChartScene() = default;

// Builders call this after setting the plot area and before the first call of Position. Sending
// the posted events makes the layout happen now instead of at the next turn of the event loop; it
// also delivers events waiting for other objects of this thread.
void GainLossChartScene::LayOut() {
  if (!m_chart->scene()) m_scene.addItem(m_chart);
  m_chart->setGeometry(0, 0, m_width, m_height);
  // The chart lays itself out on the requests its geometry and plot area
  // posted.
  QCoreApplication::sendPostedEvents();
}

// The series decides which axes turn the value into a point. mapToPosition answers in the chart's
// own coordinates, and mapToScene carries that over to the scene, where the texts are placed.
QPointF GainLossChartScene::Position(double x, double y, QAbstractSeries* series) const {
  if (!m_chart) return QPointF();
  return m_chart->mapToScene(m_chart->mapToPosition(QPointF(x, y), series));
}

QRectF GainLossChartScene::PlotArea() const { return m_chart ? m_chart->plotArea() : QRectF(); }

void GainLossChartScene::Render(QPainter& painter, const QRectF& target) {
  // The aspect ratio is ignored, so a target of other proportions stretches the picture;
  // DrawGainLossCharts passes targets that match the layout.
  m_scene.render(&painter, target, QRectF(0, 0, m_width, m_height), Qt::IgnoreAspectRatio);
}

void GainLossChartScene::BuildPie(const HChartData& data) {
  m_chart = new QChart;
  m_chart->setBackgroundVisible(false);
  m_chart->legend()->hide();
  m_chart->setMargins(QMargins(0, 0, 0, 0));
  m_chart->setAnimationOptions(QChart::NoAnimation);

  auto* series = new QPieSeries;
  // Stopping at the shorter list keeps the label lookup by slice index below in range.
  const std::size_t count = std::min(data.m_Values.size(), data.m_Labels.size());
  for (std::size_t i = 0; i < count; ++i)
    series->append(QString::fromStdString(data.m_Labels[i]), data.m_Values[i]);
  // Centre at half the width and (height - 35) / 2. The flat pie keeps the
  // room above and below that a tilted one left for the labels: its radius
  // is three quarters of (min - 35) / 2.
  const double side = std::min(m_width, m_height);
  // Position and size are fractions of the plot area, which is set to the whole picture below. At
  // 400 x 300 the centre lies at (300 - 35) / 2 = 132.5 pixels, a fraction of about 0.44, and the
  // size is 0.75 * 265 / 300 = 0.6625. The lower bound of 1 keeps the size positive on pictures
  // with a side under 36 pixels.
  series->setHorizontalPosition(0.5);
  series->setVerticalPosition(((m_height - 35) / 2.0) / m_height);
  series->setPieSize(0.75 * std::max(side - 35.0, 1.0) / side);
  m_chart->addSeries(series);
  // The colours are set after the chart's theme has given its own.
  const QList<QPieSlice*> slices = series->slices();
  for (int i = 0; i < slices.size(); ++i) {
    // Slices come back in the order they were appended, so slice i belongs to label i.
    const std::string& label = data.m_Labels[static_cast<std::size_t>(i)];
    // The colour follows the label's word, not the slice's place.
    QColor color = Rgb(kGainColor);
    // rfind with position 0 tests for a prefix, so text after the word doesn't matter. A label
    // that matches none of the words keeps the gain colour.
    if (label.rfind("Flat", 0) == 0)
      color = Rgb(kFlatColor);
    else if (label.rfind("Gains", 0) == 0)
      color = Rgb(kGainColor);
    else if (label.rfind("Loss", 0) == 0 || label.rfind("Loses", 0) == 0)
      color = Rgb(kLossColor);
    QPieSlice* slice = slices.at(i);
    slice->setColor(color);
    slice->setBorderColor(color);
    slice->setLabelVisible(true);
    slice->setLabelPosition(QPieSlice::LabelOutside);
    slice->setLabelColor(Qt::black);
    slice->setLabelBrush(Qt::black);
    slice->setLabelFont(LabelFont(12));
    slice->setLabelArmLengthFactor(0.15);
  }
  m_chart->setPlotArea(QRectF(0, 0, m_width, m_height));
  LayOut();
}

void GainLossChartScene::BuildBars(const HChartData& data) {
  m_chart = new QChart;
  // With both backgrounds off, the zone rectangle placed under the chart further down shows
  // through.
  m_chart->setBackgroundVisible(false);
  m_chart->setPlotAreaBackgroundVisible(false);
  m_chart->setAnimationOptions(QChart::NoAnimation);
  const std::size_t count = data.m_Values.size();

  // Green from zero up, red below: two sets stacked on one category each.
  auto* gains = new QBarSet(QStringLiteral("Gain"));
  auto* losses = new QBarSet(QStringLiteral("Loss"));
  gains->setColor(Rgb(kGainColor));
  losses->setColor(Rgb(kLossColor));
  gains->setPen(Qt::NoPen);
  losses->setPen(Qt::NoPen);
  auto* running = new QLineSeries;
  running->setName(QStringLiteral("Total"));
  QPen line(Rgb(kTotalColor));
  line.setWidth(1);
  running->setPen(line);
  running->setLightMarker(Diamond(9, Rgb(kTotalColor)));
  running->setMarkerSize(9);
  running->setPointsVisible(true);

  double total = 0.0, low = 0.0, high = 0.0;
  QStringList categories;
  // The values 100, -40, 60 give gains 100, 0, 60, losses 0, -40, 0 and a running total of 100,
  // 60, 120. The range covers bars and line together, here -40 to 120.
  for (std::size_t i = 0; i < count; ++i) {
    const double value = data.m_Values[i];
    total += value;
    gains->append(value >= 0 ? value : 0.0);
    losses->append(value < 0 ? value : 0.0);
    running->append(static_cast<double>(i), total);
    low = std::min({low, value, total});
    high = std::max({high, value, total});
    // The index makes every category name distinct, as a category axis needs. The period labels
    // could repeat or be blank; they are placed by hand after the layout.
    categories << QString::number(i);
  }
  auto* bars = new QStackedBarSeries;
  bars->append(gains);
  bars->append(losses);
  bars->setBarWidth(0.8);
  m_chart->addSeries(bars);
  m_chart->addSeries(running);

  auto* xAxis = new QBarCategoryAxis;
  xAxis->append(categories);
  xAxis->setLabelsVisible(false);
  xAxis->setGridLineVisible(false);
  xAxis->setLinePenColor(Qt::black);
  QValueAxis* yAxis = ValueAxis(low, high);
  // The dollar texts are drawn as scene items from Ticks instead.
  yAxis->setLabelsVisible(false);
  m_chart->addAxis(xAxis, Qt::AlignBottom);
  m_chart->addAxis(yAxis, Qt::AlignLeft);
  // Series and axes must already belong to the chart before they can be attached. Sharing both
  // axes puts point i of the line over the middle of bar i.
  for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(bars), static_cast<QAbstractSeries*>(running)}) {
    series->attachAxis(xAxis);
    series->attachAxis(yAxis);
  }

  // Legend at the right: the running total and the two bar colours.
  QLegend* legend = m_chart->legend();
  legend->setAlignment(Qt::AlignRight);
  // A detached legend keeps the geometry given below; an attached one would be placed by the
  // chart's layout.
  legend->detachFromChart();
  legend->setBackgroundVisible(false);
  QFont legendFont = legend->font();
  legendFont.setPixelSize(13);
  legend->setFont(legendFont);
  legend->setGeometry(QRectF(m_width - 145, m_height / 2.0, 90, 90));
  legend->setZValue(10);

  // Leaves 80 pixels on the left for dollar texts, 160 on the right for the legend, and 40 above
  // and below. At 600 x 400 the plot is 360 x 320 and ends at x = 440, while the legend starts at
  // 455.
  const QRectF plot(80, 40, std::max(m_width - 240, 1), std::max(m_height - 80, 1));
  m_chart->setPlotArea(plot);
  LayOut();

  // The zone from zero up, behind the bars and the grid.
  const double zero = std::clamp(Position(0, 0, bars).y(), plot.top(), plot.bottom());
  // The zone reaches from the top of the plot down to the zero line. With losses alone, zero is
  // the top of the axis and the zone has no height.
  auto* zone = m_scene.addRect(QRectF(plot.left(), plot.top(), plot.width(), zero - plot.top()), Qt::NoPen,
                               Rgb(kZoneColor));
  zone->setZValue(-1);

  // Axis labels: dollars at the ticks, the period labels under the bars.
  const QFont font = LabelFont(11);
  const QFontMetricsF metrics(font);
  for (double tick : Ticks(yAxis)) {
    const QString text = DollarText(tick);
    // Just the y of this point is used; the x comes from the plot's left edge, with the text
    // ending 6 pixels before it.
    const QPointF at = Position(0, tick, bars);
    auto* item = AddText(m_scene, text, font, Qt::black);
    item->setPos(plot.left() - 6 - metrics.horizontalAdvance(text), at.y() - metrics.height() / 2);
  }
  for (std::size_t i = 0; i < count && i < data.m_Labels.size(); ++i) {
    const QString text = QString::fromStdString(data.m_Labels[i]);
    // A blank label leaves a gap on the axis, but its bar still gets a value text.
    if (text.trimmed().isEmpty()) continue;
    const double x = Position(static_cast<double>(i), 0, bars).x();
    auto* item = AddText(m_scene, text, font, Qt::black);
    item->setPos(x - metrics.horizontalAdvance(text) / 2, plot.bottom() + 4);
  }
  // The bar values, above a gain and below a loss.
  const QFont valueFont = LabelFont(11);
  const QFontMetricsF valueMetrics(valueFont);
  for (std::size_t i = 0; i < count; ++i) {
    const double value = data.m_Values[i];
    const QString text = DollarText(value);
    const QPointF end = Position(static_cast<double>(i), value, bars);
    auto* item = AddText(m_scene, text, valueFont, Qt::black);
    // An item's position is its top left corner, so a text above a bar is lifted by its own height
    // plus 1. Zero counts as a gain, as it does for the bar colours.
    const double y = value >= 0 ? end.y() - valueMetrics.height() - 1 : end.y() + 1;
    item->setPos(end.x() - valueMetrics.horizontalAdvance(text) / 2, y);
  }
}

void GainLossChartScene::BuildMarketTiming(const HChartData& data) {
  m_chart = new QChart;
  m_chart->setBackgroundVisible(false);
  m_chart->setPlotAreaBackgroundVisible(false);
  m_chart->setAnimationOptions(QChart::NoAnimation);
  m_chart->legend()->hide();

  const std::size_t count = data.m_Values.size();
  // Points beyond the end of the x values take their index as x.
  auto xOf = [&](std::size_t i) { return i < data.m_XValues.size() ? data.m_XValues[i] : static_cast<double>(i); };
  auto* prices = new QLineSeries;
  QPen line(Rgb(kPriceLineColor));
  line.setWidth(1);
  prices->setPen(line);
  double low = data.m_Values[0], high = data.m_Values[0], lastX = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    prices->append(xOf(i), data.m_Values[i]);
    low = std::min(low, data.m_Values[i]);
    high = std::max(high, data.m_Values[i]);
    lastX = std::max(lastX, xOf(i));
  }
  m_chart->addSeries(prices);

  auto* xAxis = new QValueAxis;
  // A single point at x = 0 would give an empty range, so the axis runs to at least 1.
  xAxis->setRange(0, std::max(lastX, 1.0));
  // A tick under every day of a short series; a long one only at its ends.
  if (lastX >= 1 && lastX <= 31) {
    xAxis->setTickType(QValueAxis::TicksDynamic);
    xAxis->setTickAnchor(0);
    xAxis->setTickInterval(1);
  } else {
    xAxis->setTickCount(2);
  }
  xAxis->setLabelsVisible(false);
  xAxis->setGridLineVisible(false);
  xAxis->setMinorGridLineVisible(false);
  xAxis->setLinePenColor(Qt::black);
  auto* yAxis = new QValueAxis;
  // A flat line needs a range of its own: a constant 50 pads by 2.5 to 47.5 and 52.5, a constant
  // 10 by the minimum of 1 to 9 and 11.
  const double pad = high > low ? 0.0 : std::max(std::fabs(high) * 0.05, 1.0);
  yAxis->setRange(low - pad, high + pad);
  yAxis->applyNiceNumbers();
  yAxis->setGridLineColor(Rgb(kGridColor));
  yAxis->setLabelsFont(LabelFont(11));
  yAxis->setLinePenColor(Qt::black);
  m_chart->addAxis(xAxis, Qt::AlignBottom);
  m_chart->addAxis(yAxis, Qt::AlignLeft);
  prices->attachAxis(xAxis);
  prices->attachAxis(yAxis);

  // The trade markers sit on the price line at their x position.
  struct Markers {
    const std::vector<double>* xs;
    const char* picture;
  };
  // The entries point into the chart data and are used within this call only.
  const Markers markers[] = {{&data.m_BuyX, "buy.png"},
                             {&data.m_SaleX, "sale.png"},
                             {&data.m_BuyCoverX, "buycover.png"},
                             {&data.m_SellShortX, "saleshort.png"}};
  for (const Markers& set : markers) {
    auto* scatter = new QScatterSeries;
    const QImage picture = MarkerPicture(set.picture);
    // A null picture means that neither source could be loaded; a small square then marks the
    // trades.
    if (!picture.isNull()) {
      scatter->setLightMarker(picture);
      scatter->setMarkerSize(std::max(picture.width(), picture.height()));
    } else {
      scatter->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
      scatter->setMarkerSize(5);
    }
    for (double x : *set.xs) {
      for (std::size_t j = 0; j < count; ++j) {
        // Compared exactly, so a marker appears where the trade's x equals the x of a point. With
        // repeated x values the first point gives the height.
        if (xOf(j) == x) {
          scatter->append(x, data.m_Values[j]);
          break;
        }
      }
    }
    m_chart->addSeries(scatter);
    scatter->attachAxis(xAxis);
    scatter->attachAxis(yAxis);
  }

  // The 160 pixels on the left hold the score box and the price labels.
  const QRectF plot(160, 40, std::max(m_width - 200, 1), std::max(m_height - 80, 1));
  m_chart->setPlotArea(plot);
  LayOut();
  auto* background = m_scene.addRect(plot, Qt::NoPen, Rgb(kZoneColor));
  background->setZValue(-1);

  // Label i under point i.
  const QFont font = LabelFont(11);
  const QFontMetricsF metrics(font);
  for (std::size_t i = 0; i < count && i < data.m_Labels.size(); ++i) {
    const QString text = QString::fromStdString(data.m_Labels[i]);
    if (text.trimmed().isEmpty()) continue;
    // Only x matters here; the axis minimum merely supplies a valid y.
    const double x = Position(xOf(i), yAxis->min(), prices).x();
    auto* item = AddText(m_scene, text, font, Qt::black);
    item->setPos(x - metrics.horizontalAdvance(text) / 2, plot.bottom() + 4);
  }

  // The score box: captions on the left, values on the right.
  const QFont scoreFont = LabelFont(13);
  const QString score = QString::fromStdString(chart::ScoreText(data.m_Winners, data.m_Losers, data.m_Flat));
  // Captions and values are two texts in one font with the same line breaks, including the blank
  // second line, which keeps their rows level. A change to the lines of one needs the same change
  // in the other.
  auto* captions = AddText(m_scene, QStringLiteral("Score: \n\nWinners: \nLosers: \nFlat: "), scoreFont, Qt::black);
  captions->setPos(22, m_height / 2 - 40);
  // arg works on the literal alone before it is joined to the score, so the score text isn't
  // searched for place markers.
  auto* values = AddText(m_scene,
                         score + QStringLiteral("%\n\n %1 \n %2 \n %3 ").arg(data.m_Winners).arg(data.m_Losers).arg(data.m_Flat),
                         scoreFont, Qt::black);
  values->setPos(22 + captions->boundingRect().width(), m_height / 2 - 40);
}

// The factor is about 1/600. An area of 2400 x 3100 with a top margin of 100 leaves 2400 x 3000, a
// scale of 5 and a layout of 480 x 600.
PrintLayout PrintedChartLayout(int width, int height, const ChartOptions& options) {
  PrintLayout layout;
  const auto found = options.find("TopYMargin");
  layout.top = found == options.end() ? 0 : found->second;
  height -= layout.top;
  const int longer = std::max(width, height);
  layout.scale = static_cast<float>(longer * 0.0016666667f);
  // Reached when neither side is positive; width and height are still 0, which the caller rejects
  // before building a scene.
  if (layout.scale <= 0) return layout;
  const float shrink = 1.0f / layout.scale;
  layout.width = static_cast<int>(width * shrink);
  layout.height = static_cast<int>(height * shrink);
  return layout;
}

void DrawGainLossCharts(const HChartData& data, QPainter& painter, int width, int height,
                        const ChartOptions* options) {
  // Having options at all, even an empty map, selects the printing path.
  if (options) {
    if (data.m_NoData) return;
    const PrintLayout layout = PrintedChartLayout(width, height, *options);
    if (layout.width <= 0 || layout.height <= 0) return;
    GainLossChartScene scene(data, layout.width, layout.height);
    if (!scene.HasChart()) return;
    // Scaling the layout size back up keeps the proportions: 480 x 600 at scale 5 fills 2400 x
    // 3000. Truncation keeps the target to whole units.
    const QRectF target(0, layout.top, std::trunc(layout.width * layout.scale), std::trunc(layout.height * layout.scale));
    scene.Render(painter, target);
    return;
  }
  if (width <= 0 || height <= 0) return;
  if (data.m_NoData) {
    const bool timing = data.m_ChartKind == kChartMarketTiming;
    const int points = timing ? 16 : 20;
    QFont font(QStringLiteral("Terminal"));
    font.setStyleHint(QFont::TypeWriter);
    font.setWeight(QFont::Bold);
    font.setPointSize(points);
    // The caller's font and pen are put back by the matching restore.
    painter.save();
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text starts about half way down: a height of 200 with 16 points puts its top at 92 and
    // leaves 108 for the lines.
    const QRect area(2, (height - points) / 2, std::max(width - 4, 0), height - (height - points) / 2);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(timing ? kMarketTimingHint : kNoDataText));
    painter.restore();
    return;
  }
  GainLossChartScene scene(data, width, height);
  // A kind without a chart leaves the painter's area untouched, without even the white background.
  if (!scene.HasChart()) return;
  scene.Render(painter, QRectF(0, 0, width, height));
}

}  // namespace perfui
