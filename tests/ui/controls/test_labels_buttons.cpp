// The coloured labels, the read-out panel, the text link and the picture
// button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontDatabase>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/LinkButtons.h"

namespace qmtest {
namespace {

// A colour that none of the labels is given, so a pixel of it means that the child left that spot
// unpainted.
const QColor kParentColour(200, 40, 40);

// A form painted in its own colour, so what a child leaves unpainted shows.
class ColouredForm : public QWidget {
 public:
  ColouredForm() {
    EnsureApplication();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kParentColour);
    setPalette(colours);
    // Without the fill the form would not paint its palette colour, and gaps in a child could not
    // be told apart.
    setAutoFillBackground(true);
    resize(300, 80);
  }
  // Grabs the form rather than the child, so the parent's background is in the picture. The
  // rectangle is in the form's coordinates, so the child must be a direct one; pixel (0, 0) is
  // then its own top left corner.
  QImage Of(const QWidget& child) { return grab(child.geometry()).toImage(); }
};

int CountColour(const QImage& image, const QColor& colour, const QRect& area = QRect()) {
  // A null rectangle stands for the whole image. Any other is used unclipped, so it must lie
  // within the image.
  const QRect box = area.isNull() ? image.rect() : area;
  int count = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
  return count;
}

int DarkPixels(const QImage& image, const QRect& area = QRect()) {
  const QRect box = area.isNull() ? image.rect() : area;
  int dark = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (image.pixelColor(x, y).lightness() < 90) ++dark;
  return dark;
}

void Enter(QWidget& widget) {
  const QPointF at(3, 3);
  // Delivered directly, so hovering is tested without moving the real pointer.
  QEnterEvent event(at, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &event);
}

void Leave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&widget, &event);
}

TEST(FontStaticTest, UnsetItLooksPlainColouredItIsColouredAllOver) {
  ColouredForm form;
  auto* label = new GFontStatic(&form);
  label->setGeometry(10, 10, 200, 30);
  label->SetText("Total");
  EXPECT_FALSE(label->HasColors());
  QImage picture = form.Of(*label);
  // The parent's colour everywhere but under the text.
  EXPECT_GT(CountColour(picture, kParentColour), picture.width() * picture.height() / 2);
  EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), kParentColour);

  const QColor field(222, 223, 165);
  label->SetColors(field, Qt::black);
  picture = form.Of(*label);
  for (const QPoint corner : {QPoint(0, 0), QPoint(picture.width() - 1, 0), QPoint(0, picture.height() - 1),
                              QPoint(picture.width() - 1, picture.height() - 1)})
    EXPECT_EQ(picture.pixelColor(corner), field);
  // The corners could be right with gaps in between; a count of zero shows that the field colour
  // or the text covers everything.
  EXPECT_EQ(CountColour(picture, kParentColour), 0);
  EXPECT_GT(DarkPixels(picture), 0);
}

TEST(FontStaticTest, ALongerThenAShorterTextLeavesNoTrace) {
  ColouredForm form;
  auto* label = new GFontStatic(&form);
  label->setGeometry(10, 10, 260, 30);
  label->SetColors(QColor(222, 223, 165), Qt::black);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  // Each text painted before the next comes.
  label->SetText("WWWWWWWWWWWWWWWWWW");
  // Runs the pending repaint. Without it the two texts would merge into one update, and the long
  // one would never reach the screen.
  QApplication::processEvents();
  label->SetText("i");
  QApplication::processEvents();
  const QImage picture = form.Of(*label);
  // The single "i" fits in the leftmost 20 pixels, so anything dark to the right of them would be
  // left over from the long text.
  EXPECT_EQ(DarkPixels(picture, QRect(20, 0, picture.width() - 20, picture.height())), 0);
}

TEST(DisplayStaticTest, ShowsNothingUntilRefreshTextOrANewText) {
  EnsureApplication();
  GDisplayStatic panel;
  panel.resize(240, 40);
  // Attaching only hands the text over; the panel keeps drawing and reporting nothing until
  // RefreshText.
  panel.AttachToItem("Gain 125.00");
  EXPECT_EQ(DarkPixels(panel.grab().toImage()), 0);
  // Filled beforehand, so the empty string checked below must have been written by the call.
  char buffer[64] = "x";
  EXPECT_EQ(panel.GetWindowText(buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "");

  panel.RefreshText();
  EXPECT_EQ(panel.Text(), "Gain 125.00");
  EXPECT_GT(DarkPixels(panel.grab().toImage()), 0);

  panel.SetText("Loss");
  EXPECT_EQ(panel.Text(), "Loss");
  // A buffer smaller than the text gets a cut, terminated copy.
  char small[4];
  // The count leaves out the terminator: four bytes hold three characters of "Loss" and the
  // closing zero.
  EXPECT_EQ(panel.GetWindowText(small, sizeof small), 3);
  EXPECT_STREQ(small, "Los");
}

TEST(DisplayStaticTest, PaintsInItsColoursAndAFixedBoldFace) {
  EnsureApplication();
  GDisplayStatic panel;
  panel.resize(240, 40);
  QFont face = panel.PaintFont();
  EXPECT_EQ(face.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  EXPECT_EQ(face.weight(), QFont::Bold);
  EXPECT_DOUBLE_EQ(face.pointSizeF(), 16.0);
  // The height is given in tenths of a point, so 100 makes a 10 point font.
  panel.SetFontHeight(100);
  EXPECT_DOUBLE_EQ(panel.PaintFont().pointSizeF(), 10.0);

  QImage picture = panel.grab().toImage();
  EXPECT_EQ(picture.pixelColor(0, 0), GDisplayStatic::kField);
  panel.SetColors(Qt::white, QColor(107, 97, 99));
  panel.SetText("Positions");
  picture = panel.grab().toImage();
  // (239, 39) is the last pixel of the 240 by 40 panel, so the new field colour reaches the far
  // corner.
  EXPECT_EQ(picture.pixelColor(239, 39), QColor(Qt::white));
  EXPECT_GT(CountColour(picture, QColor(107, 97, 99)), 0);
  // Centred across: the text lies in the middle, not at the left.
  panel.m_Format = GDisplayStatic::kCenter | GDisplayStatic::kVCenter | GDisplayStatic::kSingleLine;
  // The new text is set after the format, so the picture grabbed next is drawn with both.
  panel.SetText("ab");
  picture = panel.grab().toImage();
  // A third of the panel's width. The left third must be white in all its 80 * 40 = 3200 pixels,
  // while the middle third falls short of that by the pixels of the text.
  const int area = 80 * 40;
  EXPECT_EQ(CountColour(picture, Qt::white, QRect(0, 0, 80, 40)), area);
  EXPECT_LT(CountColour(picture, Qt::white, QRect(80, 0, 80, 40)), area);
}

// ---------------------------------------------------------------- link

TEST(FontButtonTest, HoverUnderlinesLeavingOrAClickRemovesItAndADisabledLinkNever) {
  ColouredForm form;
  auto* link = new GFontButton(80, &form);
  link->setText("Online help");
  link->setGeometry(10, 10, 150, 24);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_FALSE(link->CurrentFont().underline());
  Enter(*link);
  EXPECT_TRUE(link->CurrentFont().underline());
  Leave(*link);
  EXPECT_FALSE(link->CurrentFont().underline());
  // Brings the underline back, so the next check shows that the press removes it, before any
  // release.
  Enter(*link);
  QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_FALSE(link->CurrentFont().underline());
  QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

  link->setEnabled(false);
  Enter(*link);
  EXPECT_FALSE(link->CurrentFont().underline());
  link->setEnabled(true);

  // Drawn in the link colour over the parent's own background.
  const QImage picture = form.Of(*link);
  EXPECT_EQ(picture.pixelColor(picture.width() - 1, picture.height() - 1), kParentColour);
  // Together with the corner above, this shows that the link paints its text but no background.
  EXPECT_GT(CountColour(picture, GFontButton::kLinkColour), 0);
}

TEST(FontButtonTest, SpaceClicksAFocusedLink) {
  ColouredForm form;
  auto* link = new GFontButton(80, &form);
  link->setText("Details");
  link->setGeometry(10, 10, 150, 24);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  int clicks = 0;
  QObject::connect(link, &QAbstractButton::clicked, link, [&] { ++clicks; });
  link->setFocus();
  // keyClick sends a press and a release, which must add up to a single click.
  QTest::keyClick(link, Qt::Key_Space);
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- picture button

QPixmap Filled(const QColor& colour) {
  QPixmap picture(80, 24);
  picture.fill(colour);
  return picture;
}

TEST(BitmapButtonTest, OnlyANormalPictureShowsInEveryState) {
  EnsureApplication();
  QWidget form;
  auto* button = new GBitmapButton(&form);
  const QColor green(30, 120, 30);
  ASSERT_TRUE(button->SetBitmaps(Filled(green)));
  // Setting the picture gives the button the picture's size, which is why the test never resizes
  // it.
  EXPECT_EQ(button->size(), QSize(80, 24));
  button->move(10, 10);
  form.resize(120, 50);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  std::vector<GBitmapButton::State> states;
  // Records the state next to the pixel. The picture is the same throughout, so the colour alone
  // could not show that the state had changed at all.
  auto shown = [&] {
    states.push_back(button->DrawState());
    return button->grab().toImage().pixelColor(2, 20);
  };
  EXPECT_EQ(shown(), green);
  Enter(*button);
  EXPECT_EQ(shown(), green);
  button->setDown(true);
  EXPECT_EQ(shown(), green);
  // Raised and left before disabling, so the last state does not come on top of an earlier one.
  // While it was down under the pointer, pushed won over hot.
  button->setDown(false);
  Leave(*button);
  button->setEnabled(false);
  EXPECT_EQ(shown(), green);
  EXPECT_EQ(states, (std::vector<GBitmapButton::State>{GBitmapButton::kNormal, GBitmapButton::kHot,
                                                       GBitmapButton::kPushed, GBitmapButton::kDisabled}));
  // A picture per state, where given.
  button->setEnabled(true);
  // Of the three pictures it is the last that appears under the pointer, as the yellow pixel below
  // shows.
  ASSERT_TRUE(button->SetBitmaps(Filled(green), Filled(Qt::blue), Filled(Qt::yellow)));
  Enter(*button);
  EXPECT_EQ(button->grab().toImage().pixelColor(2, 20), QColor(Qt::yellow));
  // A picture that does not load is refused.
  EXPECT_FALSE(button->SetBitmaps(QString("/nonexistent/picture.svg")));
}

TEST(BitmapButtonTest, TheCaptionIsWhiteFromItsOffsetAndAReleaseOutsideSendsNothing) {
  EnsureApplication();
  QWidget form;
  auto* button = new GBitmapButton(&form);
  button->SetBitmaps(Filled(QColor(30, 120, 30)));
  button->setText("Go");
  button->move(10, 10);
  form.resize(200, 80);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  const QImage picture = button->grab().toImage();
  // The caption starts at x = 34, which splits the 80 pixel picture into 34 and 46. The green
  // filling holds no white, so white can come only from the text.
  EXPECT_EQ(CountColour(picture, Qt::white, QRect(0, 0, 34, 24)), 0);
  EXPECT_GT(CountColour(picture, Qt::white, QRect(34, 0, 46, 24)), 0);

  int clicks = 0;
  QObject::connect(button, &QAbstractButton::clicked, button, [&] { ++clicks; });
  QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // (150, 60) lies outside the 80 by 24 button. Press and release are sent apart because
  // mouseClick uses one point for both.
  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace qmtest
