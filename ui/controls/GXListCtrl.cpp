/*
 * Shows a table of text and check cells whose rows live in the control: the model answers from
 * m_rows and m_columns, and the delegate reads the cells there directly. Rows and columns are
 * therefore added and removed between the model's begin and end calls, and a changed text or box
 * is announced through CellChanged. A cell's check is -1 for no box, 1 for ticked. Mouse and Space
 * toggle one box, a heading click a whole column; CheckBoxRect serves both painting and hit
 * testing, so the two agree on where a box is.
 */
#include "ui/controls/GXListCtrl.h"

#include <algorithm>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <qdrawutil.h>

#include "ui/controls/CheckBoxPainter.h"
#include "ui/controls/RowListLook.h"
#include "ui/controls/ModelBounds.h"

const char* const GXListCtrl::kNoItems = "There are no items";

namespace {

// True for an empty text as well. A cell set to "" through SetItemText holds two blanks and still
// counts as blank, so its box is centred.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// Takes off the blanks that SetItemText puts around a text: " 12 " gives "12", and a text of
// blanks alone gives an empty one.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\v\f\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\n\v\f\r");
  return text.substr(first, last - first + 1);
}

// The header's check images, 16 pixels square: 0 blank, 1 an empty box, 2 a
// ticked one.
std::vector<QPixmap> CheckImages() {
  std::vector<QPixmap> images;
  for (int image = 0; image < 3; ++image) {
    QPixmap picture(16, 16);
    // A new pixmap's contents are undefined; the transparent ground lets the header's face show
    // around the box.
    picture.fill(Qt::transparent);
    if (image > 0) {
      QPainter painter(&picture);
      DrawCheckBox(painter, QRect(-9, 0, 25, 17), image == 2, true, QColor(255, 255, 255), false);
    }
    images.push_back(picture);
  }
  return images;
}

}  // namespace

// Paints the cells of a GXListCtrl: text cells in their colours, check cells
// with their box beside the text or centred in a cell without text.
class GXCellDelegate : public QStyledItemDelegate {
 public:
  explicit GXCellDelegate(GXListCtrl& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row(), column = index.column();
    const GXListCtrl::Row& record = m_list.m_rows[row];
    const QPalette& palette = m_list.palette();
    QColor text = palette.color(QPalette::Text), background = palette.color(QPalette::Base);
    // A row can hold fewer cells than there are columns, for instance when a column was appended
    // after the row. Such a cell is painted empty in the palette's colours.
    const GXListCtrl::Cell* cell = column < static_cast<int>(record.cells.size()) ? &record.cells[column] : nullptr;
    if (cell) {
      text = cell->textColour;
      background = cell->background;
    }
    // The selection overrides the cell's own colours; without the focus it is shown in the button
    // colour, so that the row can still be told apart.
    if (option.state & QStyle::State_Selected) {
      if (m_list.hasFocus()) {
        text = palette.color(QPalette::Active, QPalette::HighlightedText);
        background = palette.color(QPalette::Active, QPalette::Highlight);
      } else {
        text = palette.color(QPalette::Text);
        background = palette.color(QPalette::Button);
      }
    }
    painter->save();
    const QRect rect = option.rect;
    painter->fillRect(rect, background);
    painter->setFont(option.font);
    painter->setPen(text);
    const QString shown = cell ? QString::fromStdString(cell->text) : QString();
    if (cell && cell->check != -1) {
      const QRect box = m_list.CheckBoxRect(row, column);
      painter->fillRect(box, palette.color(QPalette::Base));
      qDrawWinPanel(painter, box.adjusted(1, 0, 0, 0), palette, /*sunken=*/true, nullptr);
      if (cell->check == 1) {
        // Four strokes falling to the left, then three rising.
        int x = box.left() + 9, y = box.top() + 3;
        // Measured from the box's corner the strokes start at (9,3), (8,4), (7,5), (6,6), (5,5),
        // (4,4) and (3,3), each 3 pixels high.
        for (int stroke = 0; stroke < 7; ++stroke) {
          painter->fillRect(QRect(x, y, 1, 3), QColor(0, 0, 0));
          x -= 1;
          y += stroke < 3 ? 1 : -1;
        }
      }
      if (!IsBlank(cell->text)) {
        // The text starts 4 pixels past the box and runs to the cell's edge: with the box ending
        // at 25 and the cell at 99, it starts at 30 and is 70 wide. In a cell too narrow for that
        // the width stops at 0.
        const QRect room(box.right() + 1 + 4, rect.top(), std::max(rect.right() - box.right() - 4, 0), rect.height());
        painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(shown, Qt::ElideRight, room.width()));
      }
    } else if (!shown.isEmpty()) {
      // Only the horizontal part counts. A value with the right bit set is reduced to right, and
      // one without a horizontal part falls back to left.
      Qt::Alignment alignment = m_list.m_columns[column].alignment & Qt::AlignHorizontal_Mask;
      if (alignment & Qt::AlignRight) alignment = Qt::AlignRight;
      painter->drawText(rect, int(alignment ? alignment : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                        option.fontMetrics.elidedText(shown, Qt::ElideRight, rect.width()));
    }
    // The current cell, where Space toggles a box, is framed while the
    // list has the focus.
    if ((option.state & QStyle::State_HasFocus) && m_list.hasFocus()) DrawFocusFrame(*painter, rect, text);
    painter->restore();
  }

 private:
  GXListCtrl& m_list;
};

GXListModel::GXListModel(GXListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}

// A table's cells have no children, so a valid parent has no rows; columnCount keeps the same
// rule.
int GXListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_list.m_rows.size());
}

int GXListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_list.m_columns.size());
}

// Text is the only role answered, with its surrounding blanks; colours and boxes reach the screen
// through the delegate, which does not ask the model for them.
QVariant GXListModel::data(const QModelIndex& index, int role) const {
  if (!IsCellOf(*this, index)) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(m_list.GetItemText(index.row(), index.column()));
  return {};
}

QVariant GXListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return m_list.m_columns[section].title;
  return {};
}

GXListCtrl::GXListCtrl(QWidget* parent)
    : QTableView(parent), m_header(new GXHeaderCtrl(this)), m_model(new GXListModel(*this)) {
  setHorizontalHeader(m_header);
  setModel(m_model);
  setItemDelegate(new GXCellDelegate(*this));
  SetUpRowList(*this);
  m_header->setStretchLastSection(false);
  // Qt's own minimum is lifted so that kMinWidth is enforced by the handler below alone, which
  // InsertColumn can switch off.
  m_header->setMinimumSectionSize(0);
  m_header->SetImageList(CheckImages());
  connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
  connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // resizeSection signals a resize again, and m_clamping stops that second round. InsertColumn
    // sets the flag too, so a column can be created narrower than kMinWidth although a later
    // resize cannot make it so.
    if (m_clamping || size >= kMinWidth) return;
    m_clamping = true;
    m_header->resizeSection(section, kMinWidth);
    m_clamping = false;
  });
}

// A position past the end appends, and the position actually used is returned; a negative one is
// refused with -1.
int GXListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width, int tag) {
  if (column < 0) return -1;
  const int at = std::min(column, GetColumnCount());
  m_model->beginInsertColumns(QModelIndex(), at, at);
  m_columns.insert(m_columns.begin() + at, Column{heading, alignment});
  m_model->endInsertColumns();
  m_clamping = true;
  setColumnWidth(at, width);
  m_clamping = false;
  m_columnTags.push_back(tag);
  return at;
}

// The text goes into the first cell as given, without the blanks SetItemText adds, and is dropped
// when there are no columns yet. The cells take the palette's colours of this moment and keep
// them.
int GXListCtrl::InsertItem(int index, const std::string& text) {
  if (index < 0) return -1;
  const int at = std::min(index, GetItemCount());
  Row row;
  row.cells.resize(m_columns.size());
  for (Cell& cell : row.cells) {
    cell.textColour = palette().color(QPalette::Text);
    cell.background = palette().color(QPalette::Base);
  }
  if (!row.cells.empty()) row.cells[0].text = text;
  m_model->beginInsertRows(QModelIndex(), at, at);
  m_rows.insert(m_rows.begin() + at, std::move(row));
  m_model->endInsertRows();
  viewport()->update();
  return at;
}

bool GXListCtrl::Valid(int row, int column) const {
  return row >= 0 && row < GetItemCount() && column >= 0 && column < GetColumnCount();
}

// Tells the model's listeners and repaints the cell; called after the cell has been changed, since
// they read the new value back.
void GXListCtrl::CellChanged(int row, int column) {
  const QModelIndex index = m_model->index(row, column);
  emit m_model->dataChanged(index, index);
  RedrawCell(row, column);
}

bool GXListCtrl::SetItemText(int row, int column, const std::string& text) {
  if (!Valid(row, column)) return false;
  std::vector<Cell>& cells = m_rows[row].cells;
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  // The blanks keep the text off the cell's edges. GetItemText returns them too, so compare values
  // through GetItemTextTrimmed.
  cells[column].text = " " + text + " ";
  CellChanged(row, column);
  return true;
}

std::string GXListCtrl::GetItemText(int row, int column) const {
  if (!Valid(row, column)) return {};
  const std::vector<Cell>& cells = m_rows[row].cells;
  return column < static_cast<int>(cells.size()) ? cells[column].text : std::string();
}

std::string GXListCtrl::GetItemTextTrimmed(int row, int column) const { return Trimmed(GetItemText(row, column)); }

// A position outside the table and a cell without a box give the same -1, so callers can probe
// without checking the range first.
int GXListCtrl::GetCellCheck(int row, int column) const {
  if (!Valid(row, column)) return -1;
  const std::vector<Cell>& cells = m_rows[row].cells;
  return column < static_cast<int>(cells.size()) ? cells[column].check : -1;
}

bool GXListCtrl::SetCellCheck(int row, int column, int state) {
  if (!Valid(row, column)) return false;
  std::vector<Cell>& cells = m_rows[row].cells;
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column].check = state;
  CellChanged(row, column);
  UpdateHeaderBox(column);
  return true;
}

int GXListCtrl::GetCheckedCount(int column) const {
  if (column < 0 || column >= GetColumnCount()) return 0;
  int checked = 0;
  for (int row = 0; row < GetItemCount(); ++row) checked += GetCellCheck(row, column) == 1 ? 1 : 0;
  return checked;
}

int GXListCtrl::GetColumnImage(int column) const {
  if (column < 0 || column >= GetColumnCount()) return -1;
  return m_header->GetItemImage(column);
}

bool GXListCtrl::SetColumnImage(int column, int image) {
  if (column < 0 || column >= GetColumnCount()) return false;
  m_header->SetItemImage(column, image);
  return true;
}

// Leaves a heading without a box alone (image 0, or -1 for no such column). Otherwise 3 ticked
// cells in 3 rows give image 2, and 2 in 3 give 1; a cell without a box counts as not ticked.
void GXListCtrl::UpdateHeaderBox(int column) {
  if (GetColumnImage(column) <= 0) return;
  m_header->SetItemImage(column, GetCheckedCount(column) == GetItemCount() ? 2 : 1);
}

void GXListCtrl::UpdateHeaderBoxes() {
  for (int column = 0; column < GetColumnCount(); ++column) UpdateHeaderBox(column);
}

std::uint32_t GXListCtrl::GetItemValue(int row) const {
  return row >= 0 && row < GetItemCount() ? m_rows[row].value : 0;
}

bool GXListCtrl::SetItemValue(int row, std::uint32_t value) {
  if (row < 0 || row >= GetItemCount()) return false;
  m_rows[row].value = value;
  return true;
}

bool GXListCtrl::SetCellColours(int row, int column, const QColor& text, const QColor& background) {
  if (!Valid(row, column)) return false;
  std::vector<Cell>& cells = m_rows[row].cells;
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column].textColour = text;
  cells[column].background = background;
  RedrawCell(row, column);
  return true;
}

// Replaces all rows under a single model reset, which spares the view one update per row but drops
// its selection and current cell. Texts and checks beyond the columns are ignored, and cells the
// data does not reach keep their defaults.
void GXListCtrl::SetAllRows(const std::vector<RowData>& rows) {
  const QColor text = palette().color(QPalette::Text), base = palette().color(QPalette::Base);
  m_model->beginResetModel();
  m_rows.clear();
  m_rows.reserve(rows.size());
  for (const RowData& data : rows) {
    Row row;
    row.value = data.value;
    row.cells.resize(m_columns.size());
    for (size_t column = 0; column < row.cells.size(); ++column) {
      Cell& cell = row.cells[column];
      cell.textColour = text;
      cell.background = base;
      if (column < data.texts.size()) cell.text = " " + data.texts[column] + " ";
      if (column < data.checks.size()) cell.check = data.checks[column];
    }
    m_rows.push_back(std::move(row));
  }
  m_model->endResetModel();
  // Has to follow the filling, because the heading boxes are worked out by counting the new rows'
  // ticks.
  UpdateHeaderBoxes();
  viewport()->update();
}

bool GXListCtrl::DeleteItem(int row) {
  if (row < 0 || row >= GetItemCount()) return false;
  // The begin and end calls let Qt move the selection and the current index along with the rows
  // below the removed one.
  m_model->beginRemoveRows(QModelIndex(), row, row);
  m_rows.erase(m_rows.begin() + row);
  m_model->endRemoveRows();
  viewport()->update();
  return true;
}

bool GXListCtrl::DeleteAllItems() {
  m_model->beginResetModel();
  m_rows.clear();
  m_model->endResetModel();
  viewport()->update();
  return true;
}

// Selects the whole row but makes its first column the current cell, which is where Space then
// looks for a box.
void GXListCtrl::SelectItem(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool GXListCtrl::GetCellRect(int row, int column, QRect* rect) const {
  if (!Valid(row, column) || !rect) return false;
  *rect = visualRect(m_model->index(row, column));
  return true;
}

// In viewport coordinates, and null for a cell without a box, so that a hit test there fails. A
// cell at 100, 60 wide and 17 high, has a box of 16 pixels: at 109 beside a text, at 30 - 8 + 100
// - 1 = 121 without one.
QRect GXListCtrl::CheckBoxRect(int row, int column) const {
  QRect cell;
  if (GetCellCheck(row, column) == -1 || !GetCellRect(row, column, &cell)) return {};
  const int h = cell.height() - 1;
  int left = cell.left() + 9;
  // A box without text is centred in its cell.
  if (IsBlank(m_rows[row].cells[column].text)) left = cell.width() / 2 - h / 2 + cell.left() - 1;
  return QRect(left, cell.top(), h, h);
}

void GXListCtrl::RedrawCell(int row, int column) {
  if (row < 0 || row >= GetItemCount()) return;
  // Column -1 stands for the whole row, across the full width of the viewport.
  if (column == -1) {
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
    return;
  }
  QRect rect;
  if (GetCellRect(row, column, &rect)) viewport()->update(rect);
}

// Stops at the first other tick, relying on a row having at most one. Ticks set through
// SetCellCheck or SetAllRows are not checked against that, so their callers have to keep to it.
void GXListCtrl::ClearOtherTicked(int row, int except) {
  std::vector<Cell>& cells = m_rows[row].cells;
  for (int column = 0; column < static_cast<int>(cells.size()); ++column)
    if (column != except && cells[column].check == 1) {
      cells[column].check = 0;
      CellChanged(row, column);
      return;
    }
}

// The cell must exist and have a box: the position is not checked here, and a check of -1 would
// become 0. Both callers make sure of it through CheckBoxRect or GetCellCheck.
void GXListCtrl::ToggleCell(int row, int column) {
  Cell& cell = m_rows[row].cells[column];
  cell.check = cell.check == 0 ? 1 : 0;
  if (cell.check == 1 && m_exclusiveChecks) ClearOtherTicked(row, column);
  CellChanged(row, column);
  // The handler sees the row in its final state, with a rival tick already cleared, but the
  // heading boxes not yet updated. The cell reference is not used after it, as the handler may
  // change the rows.
  if (m_checkboxClicked) m_checkboxClicked(row, column);
  // All headings are refreshed, since with exclusive checks another column may have lost its tick.
  UpdateHeaderBoxes();
}

// The heading's image before the click decides: 1 ticks every box of the column, 2 clears them. A
// column with 2 of 3 boxes ticked shows 1, so a click ticks the third. The click handler of single
// boxes is not called.
void GXListCtrl::OnColumnClick(int column) {
  const int image = GetColumnImage(column);
  if (image <= 0) return;
  // Ticking this column takes the ticks of the others away row by row, so a heading that showed a
  // full column goes back to the empty box.
  if (m_exclusiveChecks)
    for (int other = 0; other < GetColumnCount(); ++other)
      if (other != column && GetColumnImage(other) == 2) m_header->SetItemImage(other, 1);
  m_header->SetItemImage(column, image == 1 ? 2 : 1);
  m_header->repaint();
  for (int row = 0; row < GetItemCount(); ++row) {
    std::vector<Cell>& cells = m_rows[row].cells;
    // Rows without a box in this column are passed over, so a heading click does not give them
    // one.
    if (column >= static_cast<int>(cells.size()) || cells[column].check == -1) continue;
    cells[column].check = image == 1 ? 1 : 0;
    if (cells[column].check == 1 && m_exclusiveChecks) ClearOtherTicked(row, column);
    CellChanged(row, column);
  }
}

void GXListCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int row = rowAt(point.y());
  if (event->button() != Qt::LeftButton || row < 0) {
    QTableView::mousePressEvent(event);
    return;
  }
  // A row without cells has nothing to toggle; the press is used up here and does not select it.
  if (m_rows[row].cells.empty()) {
    event->accept();
    return;
  }
  // At most one box is toggled per press, and presses of other buttons or below the last row have
  // already gone to the base class.
  for (int column = 0; column < GetColumnCount(); ++column) {
    if (CheckBoxRect(row, column).contains(point)) {
      ToggleCell(row, column);
      break;
    }
  }
  // The click also selects the row.
  QTableView::mousePressEvent(event);
}

int GXListCtrl::FirstCheckColumn(int row) const {
  for (int c = 0; c < GetColumnCount(); ++c)
    if (GetCellCheck(row, c) != -1) return c;
  return -1;
}

void GXListCtrl::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // A click places the current cell itself; the keyboard coming in with no
  // row chosen starts at the first row's first box, its row shown.
  if (event->reason() == Qt::MouseFocusReason || m_rows.empty() || !selectionModel() ||
      selectionModel()->hasSelection())
    return;
  // Keeps to the current row if there is one. A row without a box gives -1 for its column, which
  // is raised to 0.
  const int row = currentIndex().isValid() ? currentIndex().row() : 0;
  const int column = std::max(FirstCheckColumn(row), 0);
  selectionModel()->setCurrentIndex(m_model->index(row, column),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GXListCtrl::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  // Ctrl+Space: the heading's box of the current cell's column, as a click on
  // it ticks or clears the whole column.
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::ControlModifier && current.isValid() &&
      GetColumnImage(current.column()) > 0) {
    // Goes through the header's signal rather than calling OnColumnClick, so that whatever else is
    // connected to it hears of the key as of a click.
    emit m_header->sectionClicked(current.column());
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && current.isValid()) {
    // On a cell without a box, the nearest box to its left; left of every
    // box, the row's first.
    int column = current.column();
    while (column >= 0 && GetCellCheck(current.row(), column) == -1) --column;
    // With boxes in columns 1 and 4, Space on column 3 toggles 1; on column 0 the search runs down
    // to -1 and the row's first box, again 1, is taken. In a row without boxes the key goes on to
    // the base class.
    if (column < 0) column = FirstCheckColumn(current.row());
    if (column >= 0) {
      ToggleCell(current.row(), column);
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void GXListCtrl::paintEvent(QPaintEvent* event) {
  // The base class paints first, as the message for an empty list is laid over its result.
  QTableView::paintEvent(event);
  if (!m_rows.empty()) return;
  QPainter painter(viewport());
  const QRect room = viewport()->rect().adjusted(0, 10, 0, 0);
  painter.fillRect(room, palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  QRect said;
  // The last argument receives the area the wrapped text really took, which the focus frame is
  // then drawn around.
  painter.drawText(room, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, QString::fromLatin1(kNoItems), &said);
  // An empty list with the focus frames what it says, so that the keyboard
  // is seen to be there.
  if (hasFocus()) DrawFocusFrame(painter, said.adjusted(-6, -3, 6, 3), palette().color(QPalette::Text));
}
