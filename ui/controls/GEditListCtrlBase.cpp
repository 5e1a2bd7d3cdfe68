#include "ui/controls/GEditListCtrlBase.h"
#include "ui/controls/ModelBounds.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>

// The native side of the list: the line texts, one column, whatever column
// is asked for.
class GEditListCtrlBase::LinesModel : public QAbstractTableModel {
 public:
  explicit LinesModel(GEditListCtrlBase& list) : QAbstractTableModel(&list), m_list(list) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : m_list.LineCount();
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !IsCellOf(*this, index) || index.row() >= m_list.LineCount()) return {};
    return QString::fromStdString(m_list.Lines()[index.row()].text);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return IsCellOf(*this, index) ? Qt::ItemIsEnabled : Qt::NoItemFlags;
  }

  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void LineChanged(int row) { emit dataChanged(index(row, 0), index(row, 0)); }

 private:
  GEditListCtrlBase& m_list;
};

namespace {

int PadOf(const QFontMetrics& metrics) { return 2 * metrics.horizontalAdvance(QLatin1Char(' ')); }

QString Prefix(const std::string& text, int count) {
  count = std::clamp(count, 0, static_cast<int>(text.size()));
  return QString::fromUtf8(text.data(), count);
}

// A line on white, drawn in the list's colours, then its highlighted
// characters filled and drawn in the line's own colours. Selected rows look
// like the others; the current row has a focus frame while the list has the
// focus.
class LineDelegate : public QStyledItemDelegate {
 public:
  explicit LineDelegate(GEditListCtrlBase& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (index.row() >= m_list.LineCount()) return;
    const GEditListCtrlBase::Line& line = m_list.Lines()[index.row()];
    const QRect cell = option.rect;
    const QFontMetrics metrics(option.font);
    const QRect textRect = cell.adjusted(GEditListCtrlBase::kTextInset, 0, -PadOf(metrics), 0);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->save();
    painter->setFont(option.font);
    painter->fillRect(cell, QColor(255, 255, 255));
    painter->setPen(m_list.palette().color(QPalette::Text));
    painter->drawText(textRect, flags, QString::fromStdString(line.text));

    const int size = static_cast<int>(line.text.size());
    const int start = std::clamp(line.highlightStart, 0, size);
    const int end = std::clamp(line.highlightEnd, 0, size);
    if (line.highlightEnd > line.highlightStart && end > start) {
      const int left = metrics.horizontalAdvance(Prefix(line.text, start));
      const int right = metrics.horizontalAdvance(Prefix(line.text, end));
      const QRect part(textRect.left() + left, cell.top(), right - left, cell.height());
      painter->fillRect(part, line.highlightBackColour);
      painter->setPen(line.highlightTextColour);
      painter->drawText(part, flags, QString::fromUtf8(line.text.data() + start, end - start));
    }
    if ((option.state & QStyle::State_HasFocus) && m_list.hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(&m_list);
      focus.rect = cell;
      focus.backgroundColor = QColor(255, 255, 255);
      m_list.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, &m_list);
    }
    painter->restore();
  }

 private:
  GEditListCtrlBase& m_list;
};

}  // namespace

GEditListCtrlBase::GEditListCtrlBase(QWidget* parent) : QTableView(parent), m_model(new LinesModel(*this)) {
  setModel(m_model);
  setItemDelegate(new LineDelegate(*this));
  // Tab and Shift+Tab leave the list; its cells are walked by the arrows.
  setTabKeyNavigation(false);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setShowGrid(false);
  setWordWrap(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::NoSelection);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Moves without a button reach the list: they end a drag whose button
  // went up outside.
  viewport()->setMouseTracking(true);
  UpdateWidth();
}

GEditListCtrlBase::~GEditListCtrlBase() = default;

void GEditListCtrlBase::SetLines(std::vector<std::string> lines) {
  m_model->BeginReset();
  m_Lines.clear();
  m_Lines.reserve(lines.size());
  for (std::string& text : lines) {
    Line line;
    line.text = std::move(text);
    m_Lines.push_back(std::move(line));
  }
  m_model->EndReset();
  UpdateWidth();
  viewport()->update();
}

bool GEditListCtrlBase::SetHighlight(int line, int start, int end, const QColor& back, const QColor& text) {
  if (line < 0 || line >= LineCount()) return false;
  Line& record = m_Lines[line];
  const int size = static_cast<int>(record.text.size());
  if (start < 0) {
    start = -1;
    end = -1;
  } else {
    if (end == -1) end = size;
    start = std::min(start, size);
    end = std::clamp(end, start, size);
  }
  record.highlightStart = start;
  record.highlightEnd = end;
  record.highlightBackColour = back;
  record.highlightTextColour = text;
  m_model->LineChanged(line);
  return true;
}

int GEditListCtrlBase::ScrollX() const { return horizontalScrollBar()->value(); }

int GEditListCtrlBase::PrefixWidth(const std::string& text, int count) const {
  return fontMetrics().horizontalAdvance(Prefix(text, count));
}

bool GEditListCtrlBase::HitTestChar(int x, int y, int* item, int* position) const {
  const int xText = std::max(0, x - kTextInset);
  const int row = rowAt(y);
  if (row < 0 || row >= LineCount()) {
    if (item) *item = -1;
    return false;
  }
  if (item) *item = row;
  // Halving over the widths of the line's beginnings, until a width comes
  // back as near to x as the nearest one so far.
  const std::string& text = m_Lines[row].text;
  const int length = static_cast<int>(text.size());
  int width = PrefixWidth(text, length);
  int pos = length;
  int low = 0;
  unsigned best = UINT_MAX;
  for (int step = 0; step < 100; ++step) {
    if (width > xText) {
      pos = (pos + low) / 2;
    } else {
      low = pos;
      pos = (pos + length) / 2;
      if ((pos + length) % 2 != 0) ++pos;
    }
    width = PrefixWidth(text, pos);
    const unsigned distance = static_cast<unsigned>(std::abs(width - xText));
    if (distance < best)
      best = distance;
    else if (distance == best)
      break;
  }
  if (position) *position = pos;
  return true;
}

void GEditListCtrlBase::mousePressEvent(QMouseEvent* event) {
  // The list's own selection stays as it is.
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  int item = -1;
  int position = m_AnchorChar;
  if (HitTestChar(point.x() + ScrollX(), point.y(), &item, &position)) {
    m_AnchorItem = item;
    m_AnchorChar = position;
    m_Dragging = true;
  } else {
    m_AnchorItem = item;
  }
}

void GEditListCtrlBase::mouseMoveEvent(QMouseEvent* event) {
  event->accept();
  if (!m_Dragging) return;
  const QPoint point = event->position().toPoint();
  const bool released =
      event->buttons() == Qt::NoButton && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
  DragTo(point);
  // The button went up outside the list: this move ends the drag.
  if (released) m_Dragging = false;
}

void GEditListCtrlBase::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!m_Dragging || event->button() != Qt::LeftButton) return;
  const QPoint point = event->position().toPoint();
  // A release outside the list leaves the drag open until the mouse moves
  // over the list again with no button down.
  if (!viewport()->rect().contains(point)) return;
  DragTo(point);
  m_Dragging = false;
}

void GEditListCtrlBase::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void GEditListCtrlBase::DragTo(const QPoint& point) {
  if (m_AnchorItem < 0 || m_AnchorItem >= LineCount()) {
    // The lines changed under the drag.
    m_Dragging = false;
    return;
  }
  int item = -1;
  int position = 0;
  // Over no line there is no character to mark to.
  if (!HitTestChar(point.x() + ScrollX(), point.y(), &item, &position)) return;
  if (m_rangeSelected)
    m_rangeSelected(m_AnchorItem, std::min(m_AnchorChar, position), std::max(m_AnchorChar, position));
}

void GEditListCtrlBase::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateWidth();
}

void GEditListCtrlBase::UpdateWidth() {
  const QFontMetrics metrics(font());
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(metrics.height() + 4);
  // The column is as wide as the widest line. A long file has many lines:
  // only the longest ones are measured.
  constexpr std::size_t kMeasured = 256;
  std::vector<const Line*> longest;
  longest.reserve(m_Lines.size());
  for (const Line& line : m_Lines) longest.push_back(&line);
  if (longest.size() > kMeasured) {
    std::nth_element(longest.begin(), longest.begin() + kMeasured, longest.end(),
                     [](const Line* a, const Line* b) { return a->text.size() > b->text.size(); });
    longest.resize(kMeasured);
  }
  int widest = 0;
  for (const Line* line : longest) widest = std::max(widest, PrefixWidth(line->text, static_cast<int>(line->text.size())));
  setColumnWidth(0, std::max(1, kTextInset + widest + PadOf(metrics)));
}
