#pragma once
#include "performance/ChartData.h"
#include "screens/framework/ControlInterfaces.h"

// The Performance screen's chart window as its model reaches it: the host
// hands it out as a drawing control (IPageHost::GetDrawingControl) under
// ctl::kPerfChart. The chart builders give it what to draw, then ask it to
// draw itself again.
class HChartControl : public IDrawingControl {
 public:
  ~HChartControl() override = default;
  // Draws the chart again from what it was last given.
  void Redraw() override = 0;
  // What the window draws: the builders write it, then call Redraw.
  virtual HChartData& GetChartData() = 0;
};
