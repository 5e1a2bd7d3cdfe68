#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QHeaderView>

// The header of the check-box lists. Per column it may show a check box (the
// column's image: 0 none, 1 unchecked, 2 checked), the sort arrow of the
// primary sort column (and, with the two-level flag, of the secondary one,
// the two labelled "1" and "2" in grey), and the title of one selected
// column in blue. Locked columns can neither be resized nor clicked, and
// show the arrow pointer. The header keeps the sort state the list reads
// back when it sorts.
class GCheckHeaderCtrl : public QHeaderView {
 public:
  static const QColor kSelectedTitle;  // RGB(0, 0, 255)
  static const QColor kLabel;          // RGB(125, 125, 125)
  // The header's check box lies this far into its section, in pixels.
  static constexpr int kBoxZoneLeft = 8;
  static constexpr int kBoxZoneRight = 22;

  explicit GCheckHeaderCtrl(QWidget* parent = nullptr);

  int GetItemImage(int column) const;
  void SetItemImage(int column, int image);

  void LockColumn(int column);
  void UnlockColumn(int column);
  bool IsColumnLocked(int column) const { return m_locked.count(column) != 0; }

  int GetSortColumn(bool* ascending = nullptr) const;
  void GetSortColumns(int* column1, bool* ascending1, int* column2, bool* ascending2) const;
  // With the two-level flag a column other than the current primary pushes
  // the primary down to secondary.
  void SetSortColumn(int column, bool ascending);
  void SetTwoLevelSort(bool on);
  bool IsTwoLevelSort() const { return m_twoLevel; }

  void GetItemText(std::string* text, int column) const;
  void SetSelectedColumn(int column);
  int GetSelectedColumn() const { return m_selected; }

  // Called for a click on a section's body (never for a locked column) with
  // the column and the horizontal offset of the press into the section.
  void SetClickHandler(std::function<void(int column, int offsetInSection)> handler) {
    m_clickHandler = std::move(handler);
  }

  // Where a section's pieces go: the title, the sort arrow's box (width and
  // height 2q at the section's right), the "1"/"2" label and the check box
  // cell; null when not drawn.
  struct Pieces {
    QRect title, arrow, label, checkCell;
  };
  Pieces LayoutSection(const QRect& rect, int column, bool pressed = false) const;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void ApplyLocks();
  bool OverLocked(const QPoint& point) const;

  std::map<int, int> m_images;
  std::set<int> m_locked;
  int m_selected = -1;
  int m_sortColumn = -1;
  bool m_sortAscending = false;
  int m_sortColumn2 = -1;
  bool m_sortAscending2 = false;
  bool m_twoLevel = false;
  int m_pressedSection = -1;
  int m_pressOffset = 0;
  std::function<void(int, int)> m_clickHandler;
};
