/*
 * Shows a table selected by whole rows whose cells are edited in place, by a text field or a
 * choice list laid over the cell. A left click, Enter, Return or F2 leads to EditCell, which opens
 * the editor through EditText or EditChoice where EditorRect finds room for it. The end of the
 * edit comes back through the callback made by EndOfEditOn to OnEndLabelEdit, which writes the
 * cell and then tells the owner. With a key column set, an edit finds its row by key instead of
 * number, so the rows can be refilled under an open editor if RowsRefilled is called afterwards.
 */
#include "ui/controls/GEditListCtrl.h"

#include <algorithm>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "ui/controls/NumberTextModel.h"

namespace {

// The rows of an owner-drawn editable list: each cell on the field colour or
// its recorded colour, the text inset by two blanks on either side in the
// column's alignment, cut with an ellipsis; no selection colours and no focus
// frame.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(GEditListCtrl& list) : QStyledItemDelegate(&list), m_list(list) {}

  // Reads nothing of the option's state, so a selected row looks like the others. The painter is
  // saved and restored so that this cell's font and pen do not reach the next one.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect cell = option.rect;
    const std::optional<QColor> colour = m_list.CellColour(index.row(), index.column());
    painter->save();
    painter->fillRect(cell, colour ? QBrush(*colour) : m_list.viewport()->palette().brush(QPalette::Base));
    const QFontMetrics metrics(option.font);
    const int pad = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect textRect = cell.adjusted(pad, 0, -pad, 0);
    // A cell narrower than its two insets gives a negative width, taken as 0: with blanks of 4
    // pixels the insets are 8 each, and a cell 10 wide would leave -6.
    const QString text = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                            std::max(0, textRect.width()));
    painter->setFont(option.font);
    painter->setPen(m_list.viewport()->palette().color(QPalette::Text));
    const Qt::Alignment horizontal = m_list.ColumnAlignment(index.column()) & Qt::AlignHorizontal_Mask;
    painter->drawText(textRect, static_cast<int>(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter->restore();
  }

 private:
  GEditListCtrl& m_list;
};

}  // namespace

GEditListCtrl::GEditListCtrl(QWidget* parent) : QTableWidget(parent) {
  // The table's own editing is off; editors are opened by EditCell alone, from the mouse and key
  // handlers.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab and Shift+Tab leave the list; its cells are walked by the arrows.
  setTabKeyNavigation(false);
  // EditorRect adds a pixel distance to the scroll bar's value, which holds only while the bar
  // counts pixels and not columns.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  // Columns keep the widths they are given, however narrow.
  horizontalHeader()->setMinimumSectionSize(0);
  setWordWrap(false);
  // Scrolling by the user takes the focus first: an open editor ends its edit.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int) { TakeFocusForScroll(); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int) { TakeFocusForScroll(); });
}

GEditListCtrl::~GEditListCtrl() {
  // The end-of-edit callback holds a pointer to this list, and the base class deletes the child
  // widgets only after this class's members are gone. An open editor is therefore detached here,
  // while they still exist.
  if (auto* edit = dynamic_cast<GInPlaceEdit*>(m_editor.data())) edit->Detach();
  if (auto* combo = dynamic_cast<GInPlaceCombo*>(m_editor.data())) combo->Detach();
}

void GEditListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width) {
  column = std::clamp(column, 0, columnCount());
  insertColumn(column);
  auto* header = new QTableWidgetItem(heading);
  // The heading item is also where the column's alignment is kept: ColumnAlignment reads it back
  // for the cells, the editors and the delegate.
  header->setTextAlignment(alignment | Qt::AlignVCenter);
  setHorizontalHeaderItem(column, header);
  setColumnWidth(column, width);
}

// Cells beyond the last column are dropped. Columns without a text get no item, which CellText
// reads as an empty string.
int GEditListCtrl::AddRow(const std::vector<std::string>& cells) {
  const int row = rowCount();
  insertRow(row);
  for (int column = 0; column < columnCount() && column < static_cast<int>(cells.size()); ++column)
    SetCellText(row, column, cells[column]);
  return row;
}

std::string GEditListCtrl::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text().toStdString() : std::string();
}

void GEditListCtrl::SetCellText(int row, int column, const std::string& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  QTableWidgetItem* cell = item(row, column);
  if (!cell) {
    cell = new QTableWidgetItem;
    setItem(row, column, cell);
  }
  cell->setText(QString::fromStdString(text));
  cell->setTextAlignment(ColumnAlignment(column) | Qt::AlignVCenter);
}

Qt::Alignment GEditListCtrl::ColumnAlignment(int column) const {
  const QTableWidgetItem* header = horizontalHeaderItem(column);
  const Qt::Alignment alignment = header ? Qt::Alignment(header->textAlignment()) : Qt::AlignLeft;
  const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
  // A heading aligned only vertically, or no heading at all, counts as left aligned.
  return horizontal ? horizontal : Qt::AlignLeft;
}

void GEditListCtrl::AddChoice(const std::vector<std::string>& choices) {
  // Each batch goes in front of the earlier ones: A, B followed by C, D gives C, D, A, B.
  m_Choices.insert(m_Choices.begin(), choices.begin(), choices.end());
  m_EditAsText = false;
}

void GEditListCtrl::SetCellColor(int item, int column, const QColor& colour) {
  // A row keeps one colour, for one column, and the first call wins: once row 2 has a colour in
  // column 1, a call for row 2 and column 3 changes nothing.
  if (m_CellColours.count(item)) return;
  m_CellColours.emplace(item, std::make_pair(colour, column));
  if (m_ownerDraw) viewport()->update();
}

std::optional<QColor> GEditListCtrl::CellColour(int item, int column) const {
  auto found = m_CellColours.find(item);
  if (found == m_CellColours.end() || found->second.second != column) return std::nullopt;
  return found->second.first;
}

void GEditListCtrl::SetOwnerDraw(bool ownerDraw) {
  if (ownerDraw == m_ownerDraw) return;
  m_ownerDraw = ownerDraw;
  QAbstractItemDelegate* old = itemDelegate();
  setItemDelegate(ownerDraw ? static_cast<QAbstractItemDelegate*>(new OwnerDrawDelegate(*this))
                            : new QStyledItemDelegate(this));
  // setItemDelegate does not delete the delegate it replaces. Only one that belongs to this list
  // is deleted, and later, since it may still be in use; a delegate owned elsewhere is left alone.
  if (old && old->parent() == this) old->deleteLater();
  viewport()->update();
}

void GEditListCtrl::EditCell(int item, int column) {
  if (m_EditAsText)
    EditText(item, column);
  else
    EditChoice(item, column, m_Choices, CellText(item, column));
}

// Gives the editor's place in viewport coordinates, scrolling the cell into view if needed. An
// empty rectangle means no editor can be opened: the row is gone or hidden, or the column is
// missing, hidden from reach or narrower than minWidth.
QRect GEditListCtrl::EditorRect(int item, int column, int minWidth) {
  if (item < 0 || item >= rowCount() || isRowHidden(item)) return {};
  // The item into view; a partly visible one is taken as it is.
  const auto rowVisible = [this, item] {
    const int top = rowViewportPosition(item);
    return top + rowHeight(item) > 0 && top < viewport()->height();
  };
  if (!rowVisible()) {
    const int horizontal = horizontalScrollBar()->value();
    scrollTo(model()->index(item, 0), QAbstractItemView::EnsureVisible);
    // scrollTo aims at column 0 and may move the list sideways, so the horizontal position is put
    // back.
    horizontalScrollBar()->setValue(horizontal);
    if (!rowVisible()) return {};
  }
  if (column < 0 || column >= columnCount() || columnWidth(column) < minWidth) return {};

  int offset = 0;
  for (int c = 0; c < column; ++c)
    if (!isColumnHidden(c)) offset += columnWidth(c);
  int cellLeft = -horizontalOffset() + offset;
  // Only a column whose left edge is out of view is scrolled to; one cut off on the right stays
  // put and its editor is shortened. The bar stops at its maximum, so the position is worked out
  // again instead of being taken as 0.
  if (cellLeft < 0 || cellLeft > viewport()->width()) {
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cellLeft);
    cellLeft = -horizontalOffset() + offset;
  }
  const int left = cellLeft + 4;
  // A column 80 wide starting at 50 gives an editor from 54 to 131, 77 wide, unless the viewport
  // ends sooner.
  const int right = std::min(left + columnWidth(column) - 3, viewport()->width());
  if (right <= left) return {};
  return QRect(left, rowViewportPosition(item), right - left, rowHeight(item));
}

GInPlaceEdit* GEditListCtrl::EditText(int item, int column) {
  const QRect rect = EditorRect(item, column, kMinTextWidth);
  if (rect.isEmpty()) return nullptr;
  auto* edit = new GInPlaceEdit(item, column, QString::fromStdString(CellText(item, column)), this, viewport(),
                                EndOfEditOn(item));
  edit->setGeometry(rect);
  edit->setAlignment(ColumnAlignment(column) | Qt::AlignVCenter);
  if (m_charFilter)
    edit->SetCharFilter([filter = m_charFilter, item, column](int code) { return filter(item, column, code); });
  if (auto number = m_numberColumns.find(column); number != m_numberColumns.end())
    edit->SetRefusal([field = number->second.first, minus = number->second.second](const QString& text) {
      return NumberTextModel::Check(text.toStdString(), field, minus);
    });
  edit->Start();
  // Recorded after Start: if starting makes an earlier editor end, OnEndLabelEdit clears m_editor
  // and would otherwise drop the new one.
  m_editor = edit;
  return edit;
}

GInPlaceCombo* GEditListCtrl::EditChoice(int item, int column, const std::vector<std::string>& choices,
                                         const std::string& current) {
  const QRect rect = EditorRect(item, column, kMinChoiceWidth);
  if (rect.isEmpty()) return nullptr;
  auto exact = std::find(choices.begin(), choices.end(), current);
  // The match is exact, case included; a text that is not among the choices starts on the first
  // one.
  const int selection = exact == choices.end() ? 0 : static_cast<int>(exact - choices.begin());
  auto* combo = new GInPlaceCombo(item, column, choices, selection, this, viewport(), EndOfEditOn(item));
  // The field is one row high; the open list shows seven rows and is as
  // wide as the column.
  combo->setGeometry(rect);
  combo->setMaxVisibleItems(kChoiceRows);
  combo->view()->setMinimumWidth(columnWidth(column));
  combo->Start();
  m_editor = combo;
  return combo;
}

// Tries the rows from the top visible one down, about a viewport's worth. Returns -1, with column
// untouched, when the point is on no cell. Widths are summed in index order, so the columns must
// stay in that order on screen.
int GEditListCtrl::HitTestEx(const QPoint& point, int* column) const {
  const int top = rowAt(0);
  if (top < 0) return -1;
  const int perPage = std::max(1, viewport()->height() / std::max(1, rowHeight(top)));
  const int last = std::min(top + perPage, rowCount() - 1);
  for (int item = top; item <= last; ++item) {
    if (isRowHidden(item)) continue;
    const int y = rowViewportPosition(item);
    if (point.y() < y || point.y() >= y + rowHeight(item)) continue;
    const int itemLeft = -horizontalOffset();
    int total = 0;
    for (int c = 0; c < columnCount(); ++c)
      if (!isColumnHidden(c)) total += columnWidth(c);
    if (point.x() < itemLeft || point.x() >= itemLeft + total) continue;
    int left = itemLeft;
    for (int c = 0; c < columnCount(); ++c) {
      if (isColumnHidden(c)) continue;
      const int width = columnWidth(c);
      // Both edges count, so a point on a border belongs to the column on its left: with columns
      // 50 and 70 wide, x = 50 is column 0.
      if (left <= point.x() && point.x() <= left + width) {
        if (column) *column = c;
        return item;
      }
      left += width;
    }
  }
  return -1;
}

void GEditListCtrl::mousePressEvent(QMouseEvent* event) {
  // The base class goes first, so the clicked row is selected before an editor is laid over it.
  QTableWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  int column = -1;
  const int item = HitTestEx(event->position().toPoint(), &column);
  if (item < 0 || IsReadOnlyColumn(column)) return;
  EditCell(item, column);
}

void GEditListCtrl::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && !IsReadOnlyColumn(current.column())) {
      event->accept();
      EditCell(current.row(), current.column());
      return;
    }
  }
  QTableWidget::keyPressEvent(event);
}

void GEditListCtrl::OnEndLabelEdit(int row, int column, const std::optional<std::string>& text) {
  // Cleared before the owner is called, so that an editor opened from its callback stays recorded.
  m_editor = nullptr;
  // The rows may have changed under the editor: an end for a cell that is
  // gone is dropped.
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  std::optional<std::string> taken = text;
  if (taken && m_numberColumns.count(column)) taken = NumberTextModel::Plain(*taken);
  // A cell is never emptied by editing.
  if (taken && !taken->empty()) SetCellText(row, column, *taken);
  // The owner is told even when the cell was left alone, and gets the text as taken: none or an
  // empty one included.
  if (m_editEnded) m_editEnded(row, column, taken);
}

InPlaceEditEnd GEditListCtrl::EndOfEditOn(int item) {
  if (m_keyColumn < 0)
    return [this](int row, int column, const std::optional<std::string>& text) { OnEndLabelEdit(row, column, text); };
  m_editorKey = CellText(item, m_keyColumn);
  // The callback keeps its own copy of the key, because m_editorKey is overwritten when the next
  // editor opens. If the row moved from 3 to 1 meanwhile, the text goes to row 1; if it is gone,
  // RowOfKey gives -1 and OnEndLabelEdit drops it.
  return [this, key = m_editorKey](int, int column, const std::optional<std::string>& text) {
    OnEndLabelEdit(RowOfKey(key), column, text);
  };
}

// The first match wins, so the keys must be unique for an edit to reach its own row.
int GEditListCtrl::RowOfKey(const std::string& key) const {
  for (int row = 0; row < rowCount(); ++row)
    if (CellText(row, m_keyColumn) == key) return row;
  return -1;
}

void GEditListCtrl::RowsRefilled() {
  if (!m_editor || m_keyColumn < 0) return;
  const int row = RowOfKey(m_editorKey);
  if (row < 0) {
    // Its row has gone: nothing is left to take the text.
    if (auto* edit = dynamic_cast<GInPlaceEdit*>(m_editor.data())) edit->Cancel();
    if (auto* combo = dynamic_cast<GInPlaceCombo*>(m_editor.data())) combo->Cancel();
    return;
  }
  // Only the height on screen follows the row; the horizontal place is kept.
  m_editor->move(m_editor->x(), rowViewportPosition(row));
}

// Kept by column index, which InsertColumn does not shift, so the columns before this one must be
// in place first.
void GEditListCtrl::SetNumberColumn(int column, std::string field, bool minusAllowed) {
  m_numberColumns[column] = {std::move(field), minusAllowed};
}

void GEditListCtrl::TakeFocusForScroll() {
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

// Columns other than the text and the choice column open no editor. Here the column decides the
// kind of editor, not whether choices were added.
void GDateEditListCtrl::EditCell(int item, int column) {
  if (column == m_TextColumn)
    EditText(item, column);
  else if (column == m_ChoiceColumn)
    EditChoice(item, column, Choices(), CellText(item, column));
}
