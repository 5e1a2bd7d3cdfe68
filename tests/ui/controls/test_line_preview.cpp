// The line preview: character hit tests, drags reported as ranges and the
// highlighted characters, in a fixed-pitch font so that positions are exact.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GEditListCtrlBase.h"

namespace qmtest {
namespace {

using Range = std::tuple<int, int, int>;

// Base classes are constructed before members, so EnsureApplication has run by the time a fixture
// that inherits this builds its m_list. A QWidget cannot be constructed without a QApplication.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// The helpers turn a line and a character boundary into a viewport point, send mouse events there
// and collect what the list reports. Each test runs on a new fixture object, so m_ranges starts
// empty.
class LinePreviewTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(14);
    m_list.setFont(font);
    m_list.resize(320, 200);
    // The lines have 6, 16 and 203 characters. The last is far wider than the 320 pixel list,
    // which gives the scrolling test room to move.
    m_list.SetLines({"abcdef", "0123456789 hello", std::string(200, 'x') + "END"});
    m_list.SetRangeSelectedHandler([this](int line, int start, int end) { m_ranges.emplace_back(line, start, end); });
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list, qmtest::kStateGuardMs));
  }

  QWidget* Viewport() { return m_list.viewport(); }
  // Width of the first count characters in the list's own font. substr counts bytes, which matches
  // characters for the ASCII texts used here; a count past the end gives the whole line's width.
  int Advance(int line, int count) const {
    const std::string& text = m_list.Lines()[line].text;
    return m_list.fontMetrics().horizontalAdvance(QString::fromStdString(text.substr(0, count)));
  }
  // The vertical middle of the row. Adding whole row heights to the last line's value gives points
  // below all lines.
  int RowY(int line) const { return m_list.rowViewportPosition(line) + m_list.rowHeight(line) / 2; }
  // The point on the line at the boundary before the character, in viewport
  // coordinates.
  QPoint At(int line, int position) const {
    // ScrollX is subtracted because the text moves left as the list scrolls right. Unscrolled,
    // position 0 lies exactly at kTextInset.
    return QPoint(GEditListCtrlBase::kTextInset + Advance(line, position) - m_list.ScrollX(), RowY(line));
  }
  // sendEvent delivers before it returns, so a test can check the list straight after the call.
  // The viewport is the target because a scroll area receives its mouse events through it.
  void Send(QEvent::Type type, const QPoint& point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(point), QPointF(Viewport()->mapToGlobal(point)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &event);
  }
  void Press(const QPoint& p) { Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
  // A move has no changed button, so the held buttons are all that tells this drag from the free
  // move below.
  void DragMove(const QPoint& p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
  void FreeMove(const QPoint& p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
  void Release(const QPoint& p) { Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }

  // The colour of the row's background over the character.
  QColor BackOf(const QImage& image, int line, int character) const {
    // Samples the middle of the character's cell, one pixel below the row's top edge, to meet the
    // background rather than the strokes of the glyph.
    const int x = GEditListCtrlBase::kTextInset + (Advance(line, character) + Advance(line, character + 1)) / 2 -
                  m_list.ScrollX();
    const QPoint p(x, m_list.rowViewportPosition(line) + 1);
    // The grabbed image is in device pixels, the point in logical ones, hence the scaling.
    return QColor(image.pixel(p * image.devicePixelRatio()));
  }

  GEditListCtrlBase m_list;
  std::vector<Range> m_ranges;
};

TEST_F(LinePreviewTest, TheHitTestGivesTheBoundaryAtEachCharacterEdge) {
  // Six characters have seven boundaries, 0 to 6; the last is the end of the text.
  for (int boundary = 0; boundary <= 6; ++boundary) {
    SCOPED_TRACE(boundary);
    // -9 is no possible result, so a value the hit test failed to write would show.
    int item = -9;
    int position = -9;
    ASSERT_TRUE(m_list.HitTestChar(GEditListCtrlBase::kTextInset + Advance(0, boundary), RowY(0), &item, &position));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(position, boundary);
  }
  // Left of the text counts as its start; below the lines there is no line.
  int item = -9;
  int position = -9;
  ASSERT_TRUE(m_list.HitTestChar(0, RowY(1), &item, &position));
  EXPECT_EQ(std::make_pair(item, position), std::make_pair(1, 0));
  // A miss sets the item to -1 but leaves the position as it was; 42 makes that visible.
  position = 42;
  EXPECT_FALSE(m_list.HitTestChar(10, RowY(2) + 5 * m_list.rowHeight(2), &item, &position));
  EXPECT_EQ(item, -1);
  EXPECT_EQ(position, 42);
}

TEST_F(LinePreviewTest, AClickAtTheTextsLeftEdgeReportsPositionZero) {
  Press(At(1, 0));
  EXPECT_TRUE(m_list.IsDragging());
  // The press only sets the anchor. The first report comes with a move or, for a plain click, with
  // the release, as an empty range whose start equals its end.
  EXPECT_TRUE(m_ranges.empty());
  Release(At(1, 0));
  EXPECT_FALSE(m_list.IsDragging());
  EXPECT_EQ(m_ranges, (std::vector<Range>{{1, 0, 0}}));
}

TEST_F(LinePreviewTest, ADragFromRightToLeftReportsTheSmallerPositionFirst) {
  const QModelIndex current = m_list.currentIndex();
  Press(At(1, 7));
  DragMove(At(1, 5));
  DragMove(At(1, 2));
  Release(At(1, 2));
  // The anchor stays at 7 while the other end goes to 5 and then 2. The release reports again even
  // though the range is unchanged.
  EXPECT_EQ(m_ranges, (std::vector<Range>{{1, 5, 7}, {1, 2, 7}, {1, 2, 7}}));
  // The list's own selection did not move.
  EXPECT_EQ(m_list.currentIndex(), current);
}

TEST_F(LinePreviewTest, AMoveOverNoLineIsNotReported) {
  Press(At(0, 1));
  // The x is that of boundary 4, so only the height makes this move miss. The drag survives it,
  // and the next move still counts from the anchor at 1.
  DragMove(QPoint(At(0, 4).x(), RowY(2) + 5 * m_list.rowHeight(2)));
  DragMove(At(0, 4));
  EXPECT_EQ(m_ranges, (std::vector<Range>{{0, 1, 4}}));
}

TEST_F(LinePreviewTest, AClickBelowTheLastLineStartsNoDrag) {
  const QPoint below(20, RowY(2) + 3 * m_list.rowHeight(2));
  Press(below);
  EXPECT_FALSE(m_list.IsDragging());
  // With no anchor from the press, later events over a real line have nothing to extend.
  DragMove(At(0, 3));
  Release(At(0, 3));
  FreeMove(At(0, 4));
  EXPECT_TRUE(m_ranges.empty());
}

TEST_F(LinePreviewTest, AReleaseOutsideLeavesTheDragOpenUntilTheNextFreeMove) {
  Press(At(0, 1));
  DragMove(At(0, 4));
  Release(QPoint(-20, RowY(0)));
  EXPECT_TRUE(m_list.IsDragging());
  EXPECT_EQ(m_ranges, (std::vector<Range>{{0, 1, 4}}));
  // A move without a held button shows that the drag is over. It is closed with one last report up
  // to 3, and the next free move adds none.
  FreeMove(At(0, 3));
  EXPECT_FALSE(m_list.IsDragging());
  EXPECT_EQ(m_ranges, (std::vector<Range>{{0, 1, 4}, {0, 1, 3}}));
  FreeMove(At(0, 5));
  EXPECT_EQ(m_ranges.size(), 2u);
}

TEST_F(LinePreviewTest, ResetDragAndNewLinesEndTheDrag) {
  Press(At(2, 3));
  m_list.ResetDrag();
  // The button still counts as held here, yet without a drag in progress the move is ignored.
  DragMove(At(2, 5));
  EXPECT_TRUE(m_ranges.empty());
  // A drag whose line went away with new lines reports nothing.
  Press(At(2, 3));
  m_list.SetLines({"only"});
  DragMove(At(0, 2));
  Release(At(0, 2));
  EXPECT_TRUE(m_ranges.empty());
  EXPECT_FALSE(m_list.IsDragging());
}

TEST_F(LinePreviewTest, AfterScrollingRightAClickReportsTheCharacterUnderTheMouse) {
  m_list.horizontalScrollBar()->setValue(Advance(2, 150));
  // The scroll bar works in pixels. Equality also proves that the value was not cut off at the
  // maximum.
  ASSERT_EQ(m_list.ScrollX(), Advance(2, 150));
  const QPoint point = At(2, 160);
  // The point must be visible for the click to mean anything: it lies ten characters to the right
  // of the text inset.
  ASSERT_GT(point.x(), 0);
  ASSERT_LT(point.x(), Viewport()->width());
  Press(point);
  Release(point);
  EXPECT_EQ(m_ranges, (std::vector<Range>{{2, 160, 160}}));
  // The list scrolls far enough to reach the longest line's end.
  m_list.horizontalScrollBar()->setValue(m_list.horizontalScrollBar()->maximum());
  // 203 is the end of the line, 200 x and the three letters of END.
  const QPoint end = At(2, 203);
  ASSERT_LT(end.x(), Viewport()->width());
  Press(end);
  Release(end);
  EXPECT_EQ(m_ranges.back(), Range(2, 203, 203));
}

TEST_F(LinePreviewTest, TheHighlightedCharactersShowInTheLinesColours) {
  // Both lines have the same text, so the second serves as the comparison without a highlight.
  m_list.SetLines({"abcdefhiklmn", "abcdefhiklmn"});
  const QColor back(255, 255, 0);
  ASSERT_TRUE(m_list.SetHighlight(0, 3, 7, back, QColor(255, 0, 0)));
  const QImage image = Viewport()->grab().toImage();
  for (int character = 0; character < 12; ++character) {
    SCOPED_TRACE(character);
    // Characters 4 to 7 (from index 3, up to index 7) on the highlight colour.
    const bool marked = character >= 3 && character < 7;
    EXPECT_EQ(BackOf(image, 0, character), marked ? back : QColor(255, 255, 255));
    EXPECT_EQ(BackOf(image, 1, character), QColor(255, 255, 255));
  }
  // The highlighted characters are drawn in the line's text colour, the
  // others in the list's.
  const auto redPixels = [&](int line, int from, int to) {
    int count = 0;
    const int top = m_list.rowViewportPosition(line);
    for (int x = GEditListCtrlBase::kTextInset + Advance(line, from); x < GEditListCtrlBase::kTextInset + Advance(line, to); ++x)
      for (int y = top; y < top + m_list.rowHeight(line); ++y) {
        const QColor c(image.pixel(QPoint(x, y) * image.devicePixelRatio()));
        // Thresholds instead of an exact colour, since smoothed glyph edges blend with the
        // background. Pure yellow does not count because its green is 255.
        if (c.red() > 200 && c.green() < 90 && c.blue() < 90) ++count;
      }
    return count;
  };
  EXPECT_GT(redPixels(0, 3, 7), 0);
  EXPECT_EQ(redPixels(0, 0, 3), 0);
  EXPECT_EQ(redPixels(0, 7, 12), 0);
  const GEditListCtrlBase::Line& line = m_list.Lines()[1];
  EXPECT_EQ(std::make_pair(line.highlightStart, line.highlightEnd), std::make_pair(-1, -1));
  EXPECT_EQ(line.highlightTextColour, QColor(0, 0, 0));
  EXPECT_EQ(line.highlightBackColour, QColor(255, 255, 255));
}

TEST_F(LinePreviewTest, AStartWithoutAnEndRunsToTheLinesEnd) {
  struct Case {
    int start, end;
    int shownStart, shownEnd;
  };
  const Case cases[] = {{2, -1, 2, 6}, {-1, -1, -1, -1}, {1, 3, 1, 3}, {4, 99, 4, 6}, {-1, 3, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    ASSERT_TRUE(m_list.SetHighlight(0, c.start, c.end, QColor(0, 255, 0)));
    EXPECT_EQ(m_list.Lines()[0].highlightStart, c.shownStart);
    EXPECT_EQ(m_list.Lines()[0].highlightEnd, c.shownEnd);
  }
  EXPECT_FALSE(m_list.SetHighlight(3, 0, 1, QColor(0, 255, 0)));
  // New lines start with no highlight.
  m_list.SetLines({"abcdef"});
  EXPECT_EQ(m_list.Lines()[0].highlightStart, -1);
}

}  // namespace
}  // namespace qmtest
