#pragma once
#include <map>
#include <set>

#include <QColor>
#include <QHeaderView>
#include <QPixmap>
#include <QRect>

// The column header of the report lists: a flat header in its own colours
// that paints every section itself, marks the sort column with an etched
// triangle (and, with the two-level flag, the previous sort column too, the
// two labelled "1" and "2"), and keeps the list's locked columns (no resizing,
// no click, no double-click) and the columns left out of its copies.
class GFlatHeaderCtrl : public QHeaderView {
 public:
  static constexpr int kSpacing = 6;    // between the pieces of a section and at both ends of its text
  static constexpr int kArrowSize = 8;  // the sort triangle, square
  static constexpr int kMinWidth = 30;  // no section is dragged narrower, unless locked

  explicit GFlatHeaderCtrl(QWidget* parent = nullptr);

  // The sort state. With the two-level flag a column other than the current
  // one pushes the current column and direction down to the previous ones.
  void SetSortColumn(int column, bool ascending);
  int GetSortColumn(bool* ascending = nullptr) const;
  void GetSortColumns(int* column, bool* ascending, int* previousColumn, bool* previousAscending) const;
  void SetTwoLevelSort(bool on);
  bool IsTwoLevelSort() const { return m_twoLevel; }

  void LockColumn(int column);
  void UnlockColumn(int column);
  bool IsColumnLocked(int column) const { return m_locked.count(column) != 0; }
  void ExcludeColumn(int column) { m_excluded.insert(column); }
  void IncludeColumn(int column) { m_excluded.erase(column); }
  bool IsColumnExcluded(int column) const { return m_excluded.count(column) != 0; }
  const std::set<int>& LockedColumns() const { return m_locked; }
  const std::set<int>& ExcludedColumns() const { return m_excluded; }
  int GetItemCount() const { return count(); }

  // The pieces a section may show beside its title: an image at its left
  // end, and a bitmap at one end (the right one when onRight is set).
  void SetSectionImage(int section, const QPixmap& image);
  void SetSectionBitmap(int section, const QPixmap& bitmap, bool onRight);

  // The colours in force: the header's own until the desktop's palette
  // changes, the palette's afterwards.
  QColor FaceColor() const { return m_face; }
  QColor TextColor() const { return m_text; }
  QColor HighlightColor() const { return m_highlight; }
  QColor ShadowColor() const { return m_shadow; }

  // Where the pieces of a section go inside its rectangle; a piece that is
  // not drawn has a null rectangle.
  struct Pieces {
    QRect image, text, bitmap, arrow, label;
  };
  Pieces LayoutSection(const QRect& rect, int section) const;
  // The width a section needs to show its heading whole, with room for the
  // sort triangle where it is sorted, or always with sortRoom.
  int HeadingWidth(int section, bool sortRoom = false) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ApplyLocks();
  void TakeSystemColours();
  int SectionAtPoint(const QPoint& point) const;
  bool OnDivider(const QPoint& point) const;

  std::set<int> m_locked;
  std::set<int> m_excluded;
  std::map<int, QPixmap> m_images;
  std::map<int, std::pair<QPixmap, bool>> m_bitmaps;
  int m_sortColumn = -1;
  bool m_ascending = false;
  int m_prevColumn = -1;
  bool m_prevAscending = false;
  bool m_twoLevel = false;
  int m_pressed = -1;  // the section pressed on its body, painted pressed
  bool m_resizing = false;
  bool m_clamping = false;
  QColor m_highlight, m_shadow, m_face, m_text;
};
