#pragma once
#include <QWidget>

#include "ui/shell/frame/CMainFrame.h"

// The Welcome screen: the program's greeting in the main window.
class CWelcomeView : public QWidget, public ScreenView {
  Q_OBJECT

 public:
  explicit CWelcomeView(QWidget* parent = nullptr);
};
