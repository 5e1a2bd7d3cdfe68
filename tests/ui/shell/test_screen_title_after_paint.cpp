// A screen is drawn whole before the window's title names it: when the
// title changes to a screen's name, that screen has been activated and
// painted, so a screen that takes a while to open (the first visit of
// Research) never shows the screen before it under its own title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QTest>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"

namespace {

// A screen that counts its paints and its activations.
class CountingScreen : public QWidget, public ScreenView {
 public:
  explicit CountingScreen(QWidget* parent) : QWidget(parent) {}
  void OnActivateView(bool active) override { activated += active; }
  int paints = 0;
  int activated = 0;

 protected:
  void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(ScreenTitleAfterPaint, TheTitleNamesAScreenOnlyOnceItIsActivatedAndDrawn) {
  AppSettings settings;
  CMainFrame frame(&settings);
  std::vector<CountingScreen*> screens;
  for (int id : {CMainFrame::kWelcome, CMainFrame::kResearch, CMainFrame::kTransactions})
    frame.RegisterScreen(id, [&screens](QWidget* parent) {
      auto* screen = new CountingScreen(parent);
      screens.push_back(screen);
      return screen;
    });
  frame.SetStarted(true);
  frame.SwitchView(CMainFrame::kWelcome);
  frame.resize(640, 480);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, qmtest::kStateGuardMs));
  struct Seen {
    std::string title;
    int paints;
    int activated;
  };
  std::vector<Seen> seen;
  QObject::connect(&frame, &QWidget::windowTitleChanged, &frame, [&](const QString& title) {
    CountingScreen* shown = screens.empty() ? nullptr : screens.back();
    seen.push_back({title.toStdString(), shown ? shown->paints : -1, shown ? shown->activated : -1});
  });
  for (int id : {CMainFrame::kResearch, CMainFrame::kTransactions}) {
    seen.clear();
    frame.SwitchView(id);
    ASSERT_EQ(seen.size(), 1u) << id;
    EXPECT_NE(seen[0].title.find(CMainFrame::CaptionOf(id)), std::string::npos) << seen[0].title;
    EXPECT_EQ(seen[0].activated, 1) << id << ": the title changed before the screen was activated";
    EXPECT_GT(seen[0].paints, 0) << id << ": the title changed before the screen was drawn";
  }
}

}  // namespace
