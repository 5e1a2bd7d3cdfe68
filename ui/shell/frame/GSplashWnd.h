#pragma once
#include <QSplashScreen>

// The start-up picture: shown centred while the program starts, gone when the
// start-up hides it or after ten seconds at the latest. At most one at a time.
class GSplashWnd : public QSplashScreen {
  Q_OBJECT

 public:
  static constexpr int kTimeoutMs = 10000;

  // Without Enable(true), Show does nothing.
  static void Enable(bool enable);
  // Shows the picture when enabled and none is shown.
  static void Show(QWidget* parent = nullptr);
  // The picture shown, or null.
  static GSplashWnd* GetInstance();
  // Takes the picture away.
  static void Hide();

  ~GSplashWnd() override;

 private:
  explicit GSplashWnd(const QPixmap& picture);
};
