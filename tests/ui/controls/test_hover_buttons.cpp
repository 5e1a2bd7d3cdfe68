// The flat hover buttons of the screens, checked on the pixels they draw.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CHoverButton.h"

namespace qmtest {
namespace {

const QRgb kDarkBorder = qRgb(107, 97, 99);
const QRgb kLightBorder = qRgb(222, 223, 165);
const QRgb kBack = qRgb(156, 158, 115);
const QRgb kPale = qRgb(192, 192, 160);
const QRgb kWhite = qRgb(255, 255, 255);

// RGB32 pixels read back with full alpha, as qRgb builds them, so they can be compared directly
// with the colours above.
QImage Grab(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The event is sent straight to the widget, so the result does not depend on where the real
// pointer is.
void Enter(QWidget& w) {
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
  QCoreApplication::sendEvent(&w, &enter);
}

void Leave(QWidget& w) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &leave);
}

// The border's outer and inner ring, at the top left corner and the middle
// of the left edge.
std::vector<QRgb> BorderPixels(const QImage& image) {
  // For the 32 pixel high button the last two samples lie at y = 16. Rings 0 and 1 are both read,
  // so a border one pixel thick fails the check.
  return {image.pixel(0, 0), image.pixel(1, 1), image.pixel(0, image.height() / 2), image.pixel(1, image.height() / 2)};
}

bool AllAre(const std::vector<QRgb>& pixels, QRgb colour) {
  for (QRgb p : pixels)
    if (p != colour) return false;
  return true;
}

// Whether some pixel of the rectangle has the colour.
bool Holds(const QImage& image, const QRect& area, QRgb colour) {
  // Clipping keeps the loops within the image, where pixel() is valid. A rectangle wholly outside
  // becomes empty and gives false.
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (image.pixel(x, y) == colour) return true;
  return false;
}

class HoverButtonTest : public ::testing::Test {
 protected:
  // The button is a member of the fixture and is built before SetUp runs. A QWidget needs the
  // application object first, so it is created once for the suite.
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    button.setText(QStringLiteral("Delete"));
    button.resize(120, 32);
    button.show();
  }
  CHoverButton button;
};

TEST_F(HoverButtonTest, ThePointerOverTheButtonLightsItsBorderAndLeavingRestoresIt) {
  EXPECT_TRUE(AllAre(BorderPixels(Grab(button)), kDarkBorder));
  Enter(button);
  EXPECT_EQ(button.GetState(), CHoverButton::kHover);
  EXPECT_TRUE(AllAre(BorderPixels(Grab(button)), kLightBorder));
  const QImage lit = Grab(button);
  // (4, 4) lies just inside the two border rings and shows that the lit button keeps its ordinary
  // background.
  EXPECT_EQ(lit.pixel(4, 4), kBack);
  Leave(button);
  EXPECT_TRUE(AllAre(BorderPixels(Grab(button)), kDarkBorder));
}

TEST_F(HoverButtonTest, OnlyAReleaseInsideOrSpaceClicksAndEachClicksOnce) {
  QSignalSpy clicks(&button, &QAbstractButton::clicked);
  Enter(button);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(button.GetState(), CHoverButton::kPressed);
  // x = 300 is beyond the button's width of 120, so the press is abandoned. The state falls back
  // to normal, not hover, though no leave event was sent.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(300, 10));
  EXPECT_EQ(clicks.count(), 0);
  EXPECT_EQ(button.GetState(), CHoverButton::kNormal);

  Enter(button);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(12, 12));
  EXPECT_EQ(clicks.count(), 1);

  // Tested as a bit, so a policy that also takes focus by clicking passes.
  EXPECT_EQ(button.focusPolicy() & Qt::TabFocus, Qt::TabFocus);
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  // One click from the mouse and one from the key; the abandoned press added none.
  EXPECT_EQ(clicks.count(), 2);
}

TEST_F(HoverButtonTest, ACheckedButtonKeepsTheLatchedLookUnderThePointer) {
  struct Case {
    int check;
    int drawn;
    QRgb border;
  };
  for (const Case& c : {Case{1, CHoverButton::kLatched, kDarkBorder}, Case{0, CHoverButton::kHover, kLightBorder}}) {
    // Takes the second round out of the hover state that the first one ended in.
    Leave(button);
    button.SetCheck(c.check);
    EXPECT_EQ(button.DrawnState(), c.check ? CHoverButton::kLatched : CHoverButton::kNormal);
    Enter(button);
    // Under the pointer the check wins over hover: 1 stays latched with the dark border, 0 turns
    // to hover with the light one.
    EXPECT_EQ(button.DrawnState(), c.drawn) << c.check;
    EXPECT_TRUE(AllAre(BorderPixels(Grab(button)), c.border)) << c.check;
  }
  // Back to 0 from latched: normal.
  button.SetCheck(1);
  // The last round left the pointer over the button, and unchecking it there would draw hover
  // instead of normal.
  Leave(button);
  button.SetCheck(0);
  EXPECT_EQ(button.DrawnState(), CHoverButton::kNormal);
  EXPECT_TRUE(AllAre(BorderPixels(Grab(button)), kDarkBorder));
}

TEST_F(HoverButtonTest, ADisabledButtonDrawsPaleTextOnWhiteAndNeverTheHoverLook) {
  button.setEnabled(false);
  Enter(button);
  EXPECT_EQ(button.DrawnState(), CHoverButton::kDisabled);
  const QImage image = Grab(button);
  EXPECT_TRUE(AllAre(BorderPixels(image), kPale));
  EXPECT_EQ(image.pixel(4, 4), kWhite);
  // The area is inset by two pixels because the border is pale as well; a hit inside it must come
  // from the text.
  EXPECT_TRUE(Holds(image, image.rect().adjusted(2, 2, -2, -2), kPale));
  EXPECT_FALSE(Holds(image, image.rect(), kLightBorder));
  button.setEnabled(true);
  // The enter event received while disabled is not kept as a hover for later.
  EXPECT_EQ(button.DrawnState(), CHoverButton::kNormal);
}

TEST(HoverButton2, ACaptionOfOneWordDrawsOneLineAndTwoWordsTwo) {
  EnsureApplication();
  struct Case {
    const char* caption;
    bool secondLine;
  };
  // Both alignments run with both captions, because the arrow changes sides with the alignment
  // while the line rule stays the same.
  for (Qt::Alignment align : {Qt::AlignLeft, Qt::AlignRight}) {
    for (const Case& c : {Case{"Previous", false}, Case{"Previous Year", true}}) {
      CHoverButton2 button(QString::fromLatin1(c.caption), nullptr);
      button.SetTextAlign(align);
      button.resize(140, 44);
      button.show();
      const QImage image = Grab(button);
      const QRect first = button.LineRect(0);
      const QRect second = button.LineRect(1);
      EXPECT_FALSE(first.intersects(second));
      EXPECT_TRUE(Holds(image, first, kWhite)) << c.caption;
      // White is the colour of the caption, so a second line without white means that nothing was
      // written there.
      EXPECT_EQ(Holds(image, second, kWhite), c.secondLine) << c.caption;
      // The arrow on the side away from the caption.
      const QRect arrow = button.ArrowPolygon().boundingRect();
      if (align == Qt::AlignRight)
        EXPECT_LT(arrow.right(), first.left());
      else
        EXPECT_GT(arrow.left(), first.right());
      // Grown by one pixel on each side, so an arrow drawn slightly off its bounding rectangle is
      // still found.
      EXPECT_TRUE(Holds(image, arrow.adjusted(-1, -1, 1, 1), kWhite));
    }
  }
}

TEST(HoverButtonFonts, TheClassesShareBoldSansSerifOfElevenAndTenPoints) {
  EnsureApplication();
  // The using declaration makes ButtonFont public in the probe, which works for a protected member
  // but not for a private one.
  struct Probe : CHoverButton {
    using CHoverButton::ButtonFont;
  };
  struct Probe2 : CHoverButton2 {
    using CHoverButton2::ButtonFont;
  };
  Probe one;
  Probe two;
  Probe2 three;
  // Addresses are compared, not values: two buttons of one class must return the same font object,
  // and equal copies would fail.
  EXPECT_EQ(&one.ButtonFont(), &two.ButtonFont());
  EXPECT_EQ(one.ButtonFont().pointSize(), 11);
  EXPECT_EQ(three.ButtonFont().pointSize(), 10);
  EXPECT_TRUE(one.ButtonFont().bold());
  EXPECT_EQ(one.ButtonFont().family().toStdString(), "Sans Serif");
}

}  // namespace
}  // namespace qmtest
