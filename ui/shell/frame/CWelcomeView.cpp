/*
 * Provides the Welcome screen and the picture widget on it. The frame calls the registered factory
 * to create the page, which places one picture on a white background. Sizes and margins are given
 * in dialog units and converted to pixels for the widget concerned.
 */
#include "ui/shell/frame/CWelcomeView.h"

#include <QGridLayout>
#include <QPainter>

#include "ui/controls/DialogIds.h"

QIcon WelcomePicture() { return QIcon(QStringLiteral(":/pictures/welcome_banner.svg")); }
QIcon AboutPicture() { return QIcon(QStringLiteral(":/pictures/about_banner.svg")); }

GPictureFrame::GPictureFrame(const QIcon& picture, QSize dialogUnits, QWidget* parent)
    : QWidget(parent), m_Picture(picture), m_DialogUnits(dialogUnits) {
  // Fixed both ways, so a layout gives the widget exactly its sizeHint and neither stretches nor
  // squeezes the picture.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Converted anew on each call, so no pixel size is stored that could go stale.
QSize GPictureFrame::sizeHint() const { return DialogUnitsToPixels(this, m_DialogUnits); }

void GPictureFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  m_Picture.paint(&painter, rect(), Qt::AlignCenter);
}

CWelcomeView::CWelcomeView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("WelcomeView"));
  // White at any size; the page has nothing to scroll.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  white.setColor(QPalette::WindowText, Qt::black);
  setPalette(white);
  // A plain child widget does not paint its own background; without this the white of the palette
  // would not show.
  setAutoFillBackground(true);

  m_Picture = new GPictureFrame(WelcomePicture(), QSize(337, 60), this);
  SetDialogId(m_Picture, 1052);
  // The picture keeps the form's distance from the top left corner; the
  // rest of the page stays empty.
  const QSize margin = DialogUnitsToPixels(this, QSize(82, 81));
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(margin.width(), margin.height(), 0, 0);
  layout->addWidget(m_Picture, 0, 0, Qt::AlignLeft | Qt::AlignTop);
  // The empty second row and column take all the spare space, which keeps the picture in its
  // corner as the window grows.
  layout->setRowStretch(1, 1);
  layout->setColumnStretch(1, 1);
}

void CWelcomeView::Register(CMainFrame& frame) {
  frame.RegisterScreen(CMainFrame::kWelcome, [](QWidget* parent) { return new CWelcomeView(parent); });
}
