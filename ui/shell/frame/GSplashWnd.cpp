/*
 * Keeps at most one start-up window, held in g_instance and reached through static calls. Show
 * draws the picture and creates the window; Hide, the window's own timer and its destructor each
 * clear g_instance, after which Show can create another. The window deletes itself on close, so
 * callers must not delete it.
 */
#include "ui/shell/frame/GSplashWnd.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {
bool g_enabled = false;
GSplashWnd* g_instance = nullptr;

// The picture: the program's mark and name on a plain card, drawn at the
// screen's scale.
QPixmap Picture() {
  const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
  // At a scale of 2 this is 840 by 440 device pixels; the ratio set next lets the drawing below
  // keep to 420 by 220.
  QPixmap pixmap(QSize(420, 220) * scale);
  pixmap.setDevicePixelRatio(scale);
  pixmap.fill(QColor(0xf4, 0xf6, 0xf9));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x2f, 0x6d, 0xb3));
  p.drawRect(QRectF(0.5, 0.5, 419, 219));
  QIcon(QStringLiteral(":/icons/quillmark.svg")).paint(&p, QRect(30, 70, 80, 80));
  QFont title = p.font();
  title.setPointSize(26);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0x1c, 0x2a, 0x3a));
  p.drawText(QRect(130, 70, 280, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Quillmark"));
  QFont small = p.font();
  small.setPointSize(10);
  small.setBold(false);
  p.setFont(small);
  p.drawText(QRect(130, 120, 280, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Starting..."));
  return pixmap;
}
}  // namespace

void GSplashWnd::Enable(bool enable) { g_enabled = enable; }

GSplashWnd* GSplashWnd::GetInstance() { return g_instance; }

void GSplashWnd::Show(QWidget*) {
  if (!g_enabled || g_instance) return;
  g_instance = new GSplashWnd(Picture());
  g_instance->show();
  // Paints at once, without waiting for the event loop.
  g_instance->repaint();
}

void GSplashWnd::Hide() {
  GSplashWnd* shown = g_instance;
  g_instance = nullptr;
  if (shown) shown->close();
}

GSplashWnd::GSplashWnd(const QPixmap& picture) : QSplashScreen(picture) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(QStringLiteral("StartupPicture"));
  QTimer::singleShot(kTimeoutMs, this, [this] {
    if (g_instance == this) g_instance = nullptr;
    close();
  });
}

GSplashWnd::~GSplashWnd() {
  // Another window may already be the current one by now, and its pointer must stay.
  if (g_instance == this) g_instance = nullptr;
}
