#include "ui/performance/CGainLossChartWnd.h"

#include <QImage>
#include <QPainter>

CGainLossChartWnd::CGainLossChartWnd(QWidget* parent) : QWidget(parent) {
  // The chart covers the whole window whenever it draws; the window's own
  // background shows only while there is nothing to draw.
  setAutoFillBackground(true);
  setMinimumSize(200, 150);
}

void CGainLossChartWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  perfui::DrawGainLossCharts(m_data, painter, width(), height(), nullptr);
}

void CGainLossChartWnd::Print(QPainter& painter, int width, int height, int topMargin) const {
  const perfui::ChartOptions options = {{"TopYMargin", topMargin}};
  perfui::DrawGainLossCharts(m_data, painter, width, height, &options);
}

QImage CGainLossChartWnd::Grab() const {
  QImage image(size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(palette().color(backgroundRole()));
  QPainter painter(&image);
  perfui::DrawGainLossCharts(m_data, painter, width(), height(), nullptr);
  return image;
}
