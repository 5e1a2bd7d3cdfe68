#pragma once
#include <functional>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QTableView>

// The preview of a file's raw lines, one line per row, in which the user
// points at a character or drags across a run of characters of a line: the
// import wizard's range pages pick the heading line, a keyword, the first
// data line or an end keyword with it. The list reports the line and the
// character range to its owner and shows one highlighted range per line in
// colours the owner chooses. Character positions count the bytes of the
// line's text, as the pages do. The pages keep their own selection mode and
// call ResetDrag when it changes.
class GEditListCtrlBase : public QTableView {
 public:
  // One line: its text, the highlight's colours and range (start, end
  // exclusive; -1 to -1 is no highlight).
  struct Line {
    std::string text;
    QColor highlightTextColour = QColor(0, 0, 0);
    QColor highlightBackColour = QColor(255, 255, 255);
    int highlightStart = -1;
    int highlightEnd = -1;
  };

  // The line, the smaller and the larger character position of the range
  // the user marks; sent on every move of a drag and on its end.
  using RangeSelected = std::function<void(int line, int start, int end)>;

  // The text starts this many pixels into its cell; the hit test counts from
  // there.
  static constexpr int kTextInset = 3;

  explicit GEditListCtrlBase(QWidget* parent = nullptr);
  ~GEditListCtrlBase() override;

  // Replaces the lines; each new line is black on white with no highlight.
  void SetLines(std::vector<std::string> lines);
  const std::vector<Line>& Lines() const { return m_Lines; }
  int LineCount() const { return static_cast<int>(m_Lines.size()); }
  // The owner changes a line's highlight; the line is repainted. A start
  // with an end of -1 runs to the end of the line; -1 to -1 clears it. False
  // for a line that does not exist.
  bool SetHighlight(int line, int start, int end, const QColor& back, const QColor& text = QColor(0, 0, 0));
  // Ends a drag without a notification (the pages change mode).
  void ResetDrag() { m_Dragging = false; }
  bool IsDragging() const { return m_Dragging; }

  // The line under (x, y) and the character position nearest to x. x counts
  // from the lines' left edge, the horizontal scroll included (the text
  // starts kTextInset further right); y is a viewport coordinate. False, with the line -1 and the position untouched, when no
  // line is there.
  bool HitTestChar(int x, int y, int* item, int* position) const;

  void SetRangeSelectedHandler(RangeSelected handler) { m_rangeSelected = std::move(handler); }

  // The horizontal scroll in pixels.
  int ScrollX() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  class LinesModel;
  // A move of the drag to a point: the range from the anchor to the
  // character there, unless no line is there.
  void DragTo(const QPoint& point);
  // The pixel width of the line's first count characters.
  int PrefixWidth(const std::string& text, int count) const;
  void UpdateWidth();

  std::vector<Line> m_Lines;
  int m_AnchorItem = -1;
  int m_AnchorChar = -1;
  bool m_Dragging = false;
  LinesModel* m_model;
  RangeSelected m_rangeSelected;
};
