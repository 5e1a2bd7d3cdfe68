#pragma once
#include <QIcon>
#include <QWidget>

#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/DialogUnits.h"

// A picture drawn to fill its place, at any screen scale; it asks for the
// size of the form's template (in dialog units of the form's font).
class GPictureFrame : public QWidget {
 public:
  // The picture, and its size in dialog units.
  GPictureFrame(const QIcon& picture, QSize dialogUnits, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QIcon m_Picture;
  QSize m_DialogUnits;
};

// The Welcome screen: a white page with the product picture at the form's
// margins; it never scrolls.
class CWelcomeView : public QWidget, public ScreenView {
 public:
  explicit CWelcomeView(QWidget* parent = nullptr);
  // Makes the Welcome screen the frame's screen 131.
  static void Register(CMainFrame& frame);
  QWidget* Picture() const { return m_Picture; }

 private:
  QWidget* m_Picture;
};

// The product pictures of the Welcome screen and the About box.
QIcon WelcomePicture();
QIcon AboutPicture();
