#pragma once
#include <QWidget>

#include "performance/HChartControl.h"
#include "ui/performance/GainLossChartRender.h"

// The Performance screen's chart window: it holds what the screen model gave
// it (HChartData) and draws it on every paint with DrawGainLossCharts. The
// view registers it as the drawing control of the chart views and shows it
// only while one of them is chosen.
class CGainLossChartWnd : public QWidget, public HChartControl {
 public:
  explicit CGainLossChartWnd(QWidget* parent = nullptr);

  // Asks for a paint of the whole window.
  void Redraw() override { update(); }
  HChartData& GetChartData() override { return m_data; }
  const HChartData& GetChartData() const { return m_data; }

  // The window's setters, for the callers that hold the window itself.
  void SetChartKind(int kind) { m_data.SetChartKind(kind); }
  void SetData(const std::vector<std::string>& labels, const std::vector<double>& values) {
    m_data.SetData(labels, values);
  }

  // Draws the chart onto a printed page of width x height below the top
  // margin, as the print device does.
  void Print(QPainter& painter, int width, int height, int topMargin) const;

  // The window as it shows now, drawn into an image of its size.
  QImage Grab() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  HChartData m_data;
};
