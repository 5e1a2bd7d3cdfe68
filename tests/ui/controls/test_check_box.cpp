/*
 * Draws a single check box into a small off-screen image and reads the pixels back, so its place,
 * size and colours are checked without a window. Paint returns the image, Bounds turns it into the
 * rectangle of the pixels that satisfy a test, and the expectations compare that rectangle with
 * fixed coordinates. Magenta stands for pixels nobody painted, white for the background handed to
 * DrawCheckBox.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CheckBoxPainter.h"

namespace {

const QColor kOutside(255, 0, 255);
const QColor kBackground(255, 255, 255);

// A cell 17 pixels high at (0, 0) in an image 40 by 20, painted once.
QImage Paint(bool ticked, bool dark, bool fillCell) {
  qmtest::EnsureApplication();
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(kOutside);
  QPainter painter(&image);
  DrawCheckBox(painter, QRect(0, 0, 34, 17), ticked, dark, kBackground, fillCell);
  // Ends painting before the return value is made from the image, since the painter itself is
  // destroyed later than that.
  painter.end();
  return image;
}

// The smallest rectangle holding the pixels for which pick holds inside area.
template <typename Pick>
QRect Bounds(const QImage& image, const QRect& area, Pick pick) {
  QRect found;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (pick(QColor(image.pixel(x, y)))) found |= QRect(x, y, 1, 1);
  return found;
}

TEST(CheckBox, TheBoxIsASquareOfTheCellHeightLessOneNinePixelsIn) {
  const QImage image = Paint(false, true, false);
  const QRect box = Bounds(image, image.rect(), [](const QColor& c) { return c != kOutside; });
  // The cell is 17 high, so the side is 17 - 1 = 16 and the box covers x 9 to 24.
  EXPECT_EQ(box, QRect(9, 0, 16, 16));
  // Inside the edge the box is the background.
  const QRect inner(12, 2, 11, 12);
  EXPECT_TRUE(Bounds(image, inner, [](const QColor& c) { return c != kBackground; }).isNull());
  // Filling the cell paints all of it.
  const QImage filled = Paint(false, true, true);
  EXPECT_EQ(QColor(filled.pixel(0, 0)), kBackground);
  EXPECT_EQ(QColor(filled.pixel(33, 16)), kBackground);
  EXPECT_EQ(QColor(filled.pixel(34, 16)), kOutside);
}

TEST(CheckBox, TheMarkIsSevenWideAndSixHighBlackWhenDark) {
  const QRect inner(12, 2, 11, 12);
  const QImage dark = Paint(true, true, false);
  EXPECT_EQ(Bounds(dark, inner, [](const QColor& c) { return c == QColor(Qt::black); }), QRect(13, 3, 7, 6));
  const QImage grey = Paint(true, false, false);
  EXPECT_TRUE(Bounds(grey, inner, [](const QColor& c) { return c == QColor(Qt::black); }).isNull());
  EXPECT_EQ(Bounds(grey, inner, [](const QColor& c) { return c != kBackground; }), QRect(13, 3, 7, 6));
}

}  // namespace
