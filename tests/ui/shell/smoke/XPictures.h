// Pictures of the X display for the drivers of qmpro: the screen as it shows
// now, saved so that a picture is always whole (copies of the tests may run
// at once and save the same picture).
// Qt before Xlib, whose macros (Status, Bool) clash with Qt's names.
#pragma once

#include <QImage>
#include <QString>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qmx {

// The screen as it shows now; a null picture when it cannot be read.
inline QImage ScreenImage(Display* d) {
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, root, &a)) return {};
  XImage* image = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return {};
  QImage out(a.width, a.height, QImage::Format_RGB32);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) out.setPixel(x, y, XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

// Saves the picture as PATH (PNG), replacing what was there whole: written
// beside it under a name of this process's own, then renamed over it.
inline bool SavePicture(const QImage& image, const std::string& path) {
  if (image.isNull()) return false;
  const std::string part = path + "." + std::to_string(getpid()) + ".part";
  if (!image.save(QString::fromStdString(part), "PNG")) return false;
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace qmx
