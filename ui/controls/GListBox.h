#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QBasicTimer>
#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QPainter;

// The skinned list box of the screen views and of the sync dialog: a pale
// field of 16-pixel rows drawn by the control itself, a caption box above the
// rows and a bottom bar whose two small arrows scroll the list while they are
// held down (down two rows, up one row every 50 ms). The row under the pointer
// carries a triangle marker; a click below the last row selects nothing; Up,
// Down, Page Up, Page Down, Home and End move the selection. With the
// keyboard focus, a dotted frame marks the current entry (the first row while
// none is current).
//
// The entries are texts. A sorted list (the default) keeps them in
// case-sensitive byte order ("B" before "a"); an unsorted one keeps them in
// the order they were added. Only the rows on screen are drawn, so the list
// holds any number of entries. UI thread only.
class GListBox : public QWidget {
 public:
  static constexpr int kRowHeight = 16;
  static constexpr int kCaptionHeight = 28;
  static constexpr int kBarHeight = 16;
  static constexpr int kBorder = 2;
  static constexpr int kRepeatMilliseconds = 50;

  static const QColor kFieldColour;     // RGB(222, 223, 165)
  static const QColor kFrameColour;     // RGB(192, 192, 192)
  static const QColor kSelectedColour;  // RGB(156, 158, 115), white text
  static const QColor kHoverColour;     // RGB(143, 136, 112)
  static const QColor kArrowColour;     // RGB(156, 158, 115)

  explicit GListBox(QWidget* parent = nullptr);
  ~GListBox() override;

  // The text of the caption box.
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return m_caption; }

  // Whether added entries are placed in case-sensitive order (true, the
  // default) or appended.
  void SetSorted(bool sorted) { m_sorted = sorted; }
  bool IsSorted() const { return m_sorted; }

  // Adds an entry in its place (sorted) or at the end; its index.
  int AddString(const std::string& text);
  // Inserts an entry at the index (at the end for -1 or past the end); its
  // index.
  int InsertString(int index, const std::string& text);
  // Removes the entry; false (nothing changes) for an index out of range.
  bool DeleteString(int index);
  // Removes every entry.
  void ResetContent();
  int GetCount() const { return static_cast<int>(m_items.size()); }
  // The entry's text; "" for an index out of range.
  std::string GetText(int index) const { return ItemText(index); }
  const std::string& ItemText(int index) const;
  // The index of the first entry whose text is exactly the text; -1 when none.
  int FindStringExact(const std::string& text) const;

  // The selected entry; -1 when none.
  int GetCurSel() const { return m_curSel; }
  // Selects the entry (and scrolls it into view); -1 clears the selection.
  // False (the selection stays) for another index out of range.
  bool SetCurSel(int index);
  // Called after the user changed the selection (click or key).
  void SetOnSelChange(std::function<void()> onSelChange) { m_onSelChange = std::move(onSelChange); }

  // The entry shown in the first row.
  int GetTopIndex() const { return m_top; }
  // Scrolls so the entry is in the first row, as far as the entries reach
  // (the last page stays full).
  void SetTopIndex(int index);
  // The entry under the pointer; -1 when none.
  int HotRow() const { return m_hot; }

  // The rows' area inside the frame.
  QRect ClientArea() const;
  // The entry's row in widget coordinates (empty when it is not on screen).
  QRect ItemRect(int index) const;
  // The entry whose row holds the point; -1 when the point is on no row.
  int ItemAt(const QPoint& point) const;
  // How many whole rows the rows' area holds.
  int RowsThatFit() const;
  // The bottom bar shows its arrows when the entries exceed the rows that fit.
  bool ArrowsShown() const { return GetCount() > RowsThatFit(); }
  // The arrows' press areas in widget coordinates.
  QRect UpArrowRect() const;
  QRect DownArrowRect() const;
  // True while an arrow is held down.
  bool IsRepeating() const { return m_repeat.isActive(); }
  // Called with the top index after every repeat tick of a held arrow.
  void SetRepeatObserver(std::function<void(int top)> observer) { m_repeatObserver = std::move(observer); }

  QSize sizeHint() const override;

 protected:
  // The frame around the rows: the heights above and below the rows' area.
  virtual int TopInset() const { return kCaptionHeight; }
  virtual int BottomInset() const { return kBarHeight; }
  // The colour of the area below the last row.
  virtual QColor EmptyColour() const { return kFieldColour; }
  // Draws the caption strip, the borders and the bottom bar.
  virtual void DrawFrame(QPainter& painter);
  // Draws one entry into its row; the painter's origin is the row's top left
  // corner and the row is width by kRowHeight.
  virtual void DrawItem(QPainter& painter, int index, int width, bool selected, bool hot);
  // Every text of the control is drawn through here (the box in the row's
  // or the frame's coordinates, Qt alignment flags).
  virtual void PaintText(QPainter& painter, const QRect& box, const QString& text, int flags);
  // The bottom bar's arrows, as the frame draws them, with the bar's top at y.
  void DrawArrows(QPainter& painter, int barTop);
  // Repaints the entry's row.
  void InvalidateItem(int index);
  // The triangle marker of the hot row.
  static void DrawHoverMarker(QPainter& painter);

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void SetHot(int index);
  void UserSelect(int index);
  void EnsureVisible(int index);
  void StopRepeat();
  int MaxTop() const;

  std::string m_caption;
  std::vector<std::string> m_items;
  bool m_sorted = true;
  int m_curSel = -1;
  int m_top = 0;
  int m_hot = -1;
  bool m_repeatDown = false;
  QBasicTimer m_repeat;
  std::function<void()> m_onSelChange;
  std::function<void(int)> m_repeatObserver;
  QPixmap m_tileTop, m_tileBottom, m_tileLeft, m_tileRight;
};

// Frame helpers of the skinned controls.
namespace GWndUtil {
// Makes the window lay out and repaint its frame at once and raises it above
// its siblings, as the views do after attaching a list box.
void RefreshFrame(QWidget* window);
}  // namespace GWndUtil
