/*
 * Runs a table whose cells can carry check boxes, on two layers: m_rows holds the texts in the
 * order given, while m_items holds the shown order, each item pointing at its table row and
 * carrying its own check states. Sorting moves the items and leaves the rows where they are. Model
 * and delegate keep no cell data and read it from the list. The header holds the sort columns and
 * box images; Sort reads them back, and a ticked cell updates its column's image. Calls that take
 * an item mean a shown position, which a sort can give to another row.
 */
#include "ui/controls/GCheckListCtrl.h"

#include <algorithm>

#include <QFontMetrics>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "core/CompareText.h"
#include "ui/controls/CheckBoxPainter.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/RowListLook.h"
#include "ui/controls/TwoLevelSort.h"
#include "ui/controls/ModelBounds.h"

const QColor GCheckListCtrl::kSortedTint(245, 245, 245);

namespace {
// GetCellText returns a reference, so the empty answer must outlive the call.
const std::string kNoText;
// The room a check cell gives its box before its text.
constexpr int kCheckRoom = 20;
// The grid line and a pixel of rounding beside a cell's text room.
constexpr int kGridRoom = 2;
}  // namespace

// Paints the cells of a check-box list: the check box of a check cell, then
// the text inset by two blanks, in the highlight colours on a selected row
// and on the sorted column's tint otherwise.
class GCheckCellDelegate : public QStyledItemDelegate {
 public:
  explicit GCheckCellDelegate(GCheckListCtrl& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int item = index.row(), column = index.column();
    const QPalette& palette = m_list.palette();
    const bool highlighted = option.state & QStyle::State_Selected;
    QColor background = highlighted ? palette.color(QPalette::Active, QPalette::Highlight) : palette.color(QPalette::Base);
    const QColor text =
        highlighted ? palette.color(QPalette::Active, QPalette::HighlightedText) : palette.color(QPalette::Text);
    if (!highlighted && column == m_list.m_sortedColumn) background = GCheckListCtrl::kSortedTint;
    painter->save();
    QRect cell = option.rect;
    if (m_list.m_checkColumns.count(column) != 0) {
      const int state = m_list.GetCheck(item, column);
      // A cell without a box in a check column still gives up the box's room, so the texts of the
      // column line up.
      if (state == 0)
        painter->fillRect(QRect(cell.left(), cell.top(), kCheckRoom, cell.height()), background);
      else
        DrawCheckBox(*painter, cell, state == 2, true, background, true);
      cell.setLeft(cell.left() + kCheckRoom);
    }
    if (cell.width() > 0) {
      painter->fillRect(cell, background);
      // FitColumnsToContent adds the same padding and box room; a change here needs the same
      // change there, or fitted texts are cut short.
      const int pad = 2 * option.fontMetrics.horizontalAdvance(QLatin1Char(' '));
      const QRect room = cell.adjusted(pad, 0, -pad, 0);
      const QString shown = option.fontMetrics.elidedText(
          QString::fromStdString(m_list.GetCellText(item, column)), Qt::ElideRight, std::max(room.width(), 0));
      const Qt::Alignment alignment = m_list.m_columns[column].alignment & Qt::AlignHorizontal_Mask;
      painter->setPen(text);
      painter->setFont(option.font);
      painter->drawText(room, int(alignment ? alignment : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine,
                        shown);
    }
    // The current cell, where Space toggles a box, is framed while the list
    // has the focus.
    if ((option.state & QStyle::State_HasFocus) && m_list.hasFocus()) DrawFocusFrame(*painter, option.rect, text);
    painter->restore();
  }

 private:
  GCheckListCtrl& m_list;
};

GCheckListModel::GCheckListModel(GCheckListCtrl& list) : QAbstractTableModel(&list), m_list(list) {}

int GCheckListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_list.m_items.size());
}

int GCheckListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_list.m_columns.size());
}

QVariant GCheckListModel::data(const QModelIndex& index, int role) const {
  if (!IsCellOf(*this, index)) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(m_list.GetCellText(index.row(), index.column()));
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(m_list.m_columns[index.column()].alignment | Qt::AlignVCenter);
  return {};
}

QVariant GCheckListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return m_list.m_columns[section].title;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(m_list.m_columns[section].alignment | Qt::AlignVCenter);
  return {};
}

GCheckListCtrl::GCheckListCtrl(QWidget* parent)
    : QTableView(parent), m_header(new GCheckHeaderCtrl(this)), m_model(new GCheckListModel(*this)) {
  setHorizontalHeader(m_header);
  setModel(m_model);
  setItemDelegate(new GCheckCellDelegate(*this));
  SetUpRowList(*this);
  setSortingEnabled(false);
  m_header->setStretchLastSection(false);
  // The selection stays shown when the list loses the focus.
  QPalette shown = palette();
  shown.setColor(QPalette::Inactive, QPalette::Highlight, shown.color(QPalette::Active, QPalette::Highlight));
  shown.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 shown.color(QPalette::Active, QPalette::HighlightedText));
  setPalette(shown);
  m_header->SetClickHandler([this](int column, int offset) { OnHeaderItemClick(column, offset); });
  // No column is dragged narrower than the minimum, unless locked.
  connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // Resizing from here raises the same signal again; m_clamping stops that second round.
    // InsertColumn sets it too, to let a narrower width through.
    if (m_clamping || size >= kMinWidth || m_header->IsColumnLocked(section)) return;
    m_clamping = true;
    m_header->resizeSection(section, kMinWidth);
    m_clamping = false;
  });
}

namespace {
bool SameRows(const HTable& shown, const HTable* rows) {
  const std::size_t count = rows ? rows->size() : 0;
  if (shown.size() != count) return false;
  for (std::size_t row = 0; row < count; ++row)
    if (shown[row] != (*rows)[row]) return false;
  return true;
}
}  // namespace

void GCheckListCtrl::SetRows(const HTable* rows) {
  // The same rows again (a list filled anew after a tick, whose checks the
  // owner sets once more) keep the current cell and the selected rows: the
  // keyboard goes on from where it was.
  const bool same = SameRows(m_rows, rows) && selectionModel();
  // Read before the reset, which clears both the current index and the selection.
  const QModelIndex current = same ? currentIndex() : QModelIndex();
  const int currentItem = current.isValid() ? current.row() : -1, currentColumn = current.column();
  std::set<int> selected;
  if (same) GetSelectedItems(selected);
  m_model->beginResetModel();
  m_rows = rows ? *rows : HTable();
  m_items.clear();
  m_items.reserve(m_rows.size());
  // Every item starts at its own table row without checks; Sort below brings the header's order
  // back.
  for (std::size_t row = 0; row < m_rows.size(); ++row) m_items.push_back(Item{static_cast<int>(row), {}});
  m_checkColumns.clear();
  m_model->endResetModel();
  Sort();
  FitColumnsToContent();
  // The current cell goes first and with NoUpdate, so that it selects nothing; the rows are then
  // selected as whole ranges by position.
  if (currentItem >= 0 && currentItem < GetRowCount())
    selectionModel()->setCurrentIndex(m_model->index(currentItem, std::max(currentColumn, 0)),
                                      QItemSelectionModel::NoUpdate);
  QItemSelection keep;
  for (int item : selected)
    if (item < GetRowCount() && GetColumnCount() > 0) keep.select(m_model->index(item, 0), m_model->index(item, GetColumnCount() - 1));
  if (!keep.isEmpty()) selectionModel()->select(keep, QItemSelectionModel::ClearAndSelect);
  // The callback comes last, when rows, order, widths and selection are in place.
  if (m_rowsReset) m_rowsReset();
}

void GCheckListCtrl::FitColumnsToContent() {
  // A fit done now also settles one still waiting: the timer finds the flag cleared and does
  // nothing.
  m_fitPending = false;
  columnfit::WidenToContent(*this);
  // The cells draw their text with two blanks' room on either side, after
  // a check box's room where the column has boxes, inside the grid line:
  // each shown column is at least that wide for its widest text.
  const QFontMetrics metrics(font());
  const int pad = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
  for (int column = 0; column < GetColumnCount(); ++column) {
    if (isColumnHidden(column) || columnWidth(column) <= 0) continue;
    int widest = 0;
    for (int item = 0; item < GetRowCount(); ++item)
      widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(GetCellText(item, column))));
    if (widest == 0) continue;
    // With a widest text of 60 and blanks of 4, pad is 8 and the column needs 60 + 16 + 2 = 78, or
    // 98 with check boxes. Wider columns stay as they are.
    const int whole = widest + 2 * pad + kGridRoom + (m_checkColumns.count(column) != 0 ? kCheckRoom : 0);
    if (columnWidth(column) < whole) setColumnWidth(column, whole);
  }
}

void GCheckListCtrl::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  FitColumnsLater();
}

void GCheckListCtrl::FitColumnsLater() {
  if (m_fitPending) return;
  m_fitPending = true;
  // Runs once control is back in the event loop, so a loop of AddRow calls costs one fit instead
  // of one per row. The list as context object drops the call if the list is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (m_fitPending) FitColumnsToContent();
  });
}

void GCheckListCtrl::AddRow(const HRow& row) {
  const int item = GetRowCount();
  m_model->beginInsertRows(QModelIndex(), item, item);
  m_rows.push_back(row);
  m_items.push_back(Item{static_cast<int>(m_rows.size()) - 1, {}});
  m_model->endInsertRows();
  // The new row may move away from the end here when header clicks sort; otherwise it stays last.
  if (m_sortOnHeaderClick)
    Sort();
  else
    RedrawCell(item, -1);
  FitColumnsLater();
}

void GCheckListCtrl::DeleteAllRows() {
  m_model->beginResetModel();
  m_rows.clear();
  m_items.clear();
  m_model->endResetModel();
}

void GCheckListCtrl::DeleteRows(const std::set<int>& items) {
  m_model->beginResetModel();
  int removed = 0;
  for (int item : items) {
    // The set runs upwards, so each row already removed shifts the later ones down by one: for
    // items 1 and 3 of four, the second is found at 2. An item out of range is skipped and not
    // counted.
    const int at = item - removed;
    if (at < 0 || at >= GetRowCount()) continue;
    const int row = m_items[at].row;
    m_rows.RemoveRow(static_cast<std::size_t>(row));
    m_items.erase(m_items.begin() + at);
    // The items still point into the table, so those beyond the removed row move down with it:
    // after row 2 goes, 5 becomes 4.
    for (Item& record : m_items)
      if (record.row > row) --record.row;
    ++removed;
  }
  m_model->endResetModel();
}

int GCheckListCtrl::GetRowIndex(int item) const {
  return item >= 0 && item < GetRowCount() ? m_items[item].row : -1;
}

const std::string& GCheckListCtrl::GetCellText(int item, int column) const {
  const int row = GetRowIndex(item);
  if (row < 0 || column < 0) return kNoText;
  const HRow& cells = m_rows[static_cast<std::size_t>(row)];
  // Rows may be shorter than the column list; the missing cells read as empty text.
  return column < static_cast<int>(cells.size()) ? cells[column] : kNoText;
}

void GCheckListCtrl::SetCellText(int item, int column, const std::string& text) {
  const int row = GetRowIndex(item);
  if (row < 0 || column < 0) return;
  HRow& cells = m_rows[static_cast<std::size_t>(row)];
  // A short row is filled with empty cells up to the column, so writing column 4 of a row of 2
  // makes it 5 long.
  if (column >= static_cast<int>(cells.size())) cells.resize(column + 1);
  cells[column] = text;
  // A sort here can move the row, so the item number given may stand for another row afterwards.
  if (column == m_sortedColumn && m_sortOnHeaderClick)
    Sort();
  else
    RedrawCell(item, column);
  FitColumnsLater();
}

void GCheckListCtrl::GetSelectedItems(std::set<int>& items) const {
  items.clear();
  if (!selectionModel()) return;
  // selectedRows counts a row when all its cells are selected, as row selection leaves them.
  for (const QModelIndex& index : selectionModel()->selectedRows()) items.insert(index.row());
}

void GCheckListCtrl::RedrawCell(int item, int column) {
  if (item < 0 || item >= GetRowCount()) return;
  if (column < 0) {
    viewport()->update(QRect(0, rowViewportPosition(item), viewport()->width(), rowHeight(item)));
    return;
  }
  if (column >= GetColumnCount()) return;
  viewport()->update(visualRect(m_model->index(item, column)));
}

void GCheckListCtrl::RepaintAll() { viewport()->update(); }

void GCheckListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width, int kind) {
  // Positions out of range go to the nearest end: with three columns, -1 becomes 0 and 10 becomes
  // 3.
  const int at = std::clamp(column, 0, GetColumnCount());
  m_model->beginInsertColumns(QModelIndex(), at, at);
  m_columns.insert(m_columns.begin() + at, Column{heading, alignment});
  m_model->endInsertColumns();
  // The caller's width stands, even below the minimum (a hidden key column).
  m_clamping = true;
  setColumnWidth(at, width);
  m_clamping = false;
  m_columnKinds.push_back(kind);
}

void GCheckListCtrl::DeleteAllColumns() {
  m_model->beginResetModel();
  m_columns.clear();
  m_model->endResetModel();
}

std::string* GCheckListCtrl::GetColumnText(std::string* text, int column) const {
  m_header->GetItemText(text, column);
  return text;
}

void GCheckListCtrl::SetCheck(int item, int column, int state) {
  if (item < 0 || item >= GetRowCount()) return;
  m_items[item].checks[column] = state;
  // State 0 marks the column as well, so a list can reserve the box's room in rows that have none.
  m_checkColumns.insert(column);
  RedrawCell(item, column);
}

int GCheckListCtrl::GetCheck(int item, int column) const {
  if (item < 0 || item >= GetRowCount()) return 0;
  const auto found = m_items[item].checks.find(column);
  return found == m_items[item].checks.end() ? 0 : found->second;
}

int GCheckListCtrl::GetCheckedCount(int column) const {
  if (column < 0 || column >= GetColumnCount()) return 0;
  return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [column](const Item& record) {
    const auto found = record.checks.find(column);
    return found != record.checks.end() && found->second == 2;
  }));
}

void GCheckListCtrl::SetColumnImage(int column, int image) {
  m_header->SetItemImage(column, image);
  // The image is passed on to the boxes the column has; 0 takes the header's box away and leaves
  // the cells alone.
  if (image != 0) SetColumnCheck(column, image, false);
}

void GCheckListCtrl::SetColumnCheck(int column, int state, bool allRows) {
  if (allRows) {
    if (state != 0)
      m_checkColumns.insert(column);
    else
      m_checkColumns.erase(column);
  }
  for (Item& record : m_items) {
    const auto found = record.checks.find(column);
    // With states 0, 1 and 2 in three rows, a new state of 2 gives 0, 2, 2; with allRows it gives
    // 2, 2, 2.
    if (allRows || (found != record.checks.end() && found->second != 0)) record.checks[column] = state;
  }
  RepaintAll();
}

bool GCheckListCtrl::EnableSortOnHeaderClick(bool on) {
  m_sortOnHeaderClick = on;
  // The two click modes exclude each other: turning one on turns the other off, while turning one
  // off leaves the other as it was.
  if (on) m_selectOnHeaderClick = false;
  return on;
}

bool GCheckListCtrl::EnableSelectOnHeaderClick(bool on) {
  m_selectOnHeaderClick = on;
  if (on) m_sortOnHeaderClick = false;
  return on;
}

void GCheckListCtrl::ItemsReordered(const std::function<void()>& reorder) {
  // The selection stays at its positions, not with the rows.
  emit m_model->layoutAboutToBeChanged();
  reorder();
  emit m_model->layoutChanged();
}

void GCheckListCtrl::SortItemsBy(int column, bool ascending) {
  // -1 stands for no sort column and leaves the order as it is, as does a kind outside 0 to 4.
  if (column < 0) return;
  const int kind = ColumnKindAt(m_columnKinds, column);
  if (kind < 0 || kind > 4) return;
  ItemsReordered([&] {
    // Stability matters: rows that compare equal keep their earlier order, and
    // GCheckListCtrlEx::Sort builds its second level on that.
    std::stable_sort(m_items.begin(), m_items.end(), [&](const Item& a, const Item& b) {
      const HRow& rowA = m_rows[static_cast<std::size_t>(a.row)];
      const HRow& rowB = m_rows[static_cast<std::size_t>(b.row)];
      const std::string& textA = column < static_cast<int>(rowA.size()) ? rowA[column] : kNoText;
      const std::string& textB = column < static_cast<int>(rowB.size()) ? rowB[column] : kNoText;
      return CompareCellText(textA, textB, kind, ascending);
    });
  });
}

void GCheckListCtrl::Sort() {
  bool ascending = false;
  // The column kept here also decides which cells are tinted and helps decide whether SetCellText
  // sorts again.
  m_sortedColumn = m_header->GetSortColumn(&ascending);
  SortItemsBy(m_sortedColumn, ascending);
  RepaintAll();
}

void GCheckListCtrl::SelectItem(int item) {
  if (item < 0 || item >= GetRowCount()) return;
  const QModelIndex index = m_model->index(item, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void GCheckListCtrl::SortOnClick(int column) {
  bool ascending = false;
  const int current = m_header->GetSortColumn(&ascending);
  // The first click on a column sorts ascending, and a further click on the same column turns the
  // direction.
  m_header->SetSortColumn(column, column == current ? !ascending : true);
  Sort();
}

void GCheckListCtrl::OnHeaderItemClick(int column, int offsetInSection) {
  const int image = GetColumnImage(column);
  bool handled = false;
  if (image != 0) {
    // Outside the box zone of 8 to 21 pixels a column with a box does not sort, but it can still
    // be selected and the click is still reported.
    if (offsetInSection >= GCheckHeaderCtrl::kBoxZoneLeft && offsetInSection < GCheckHeaderCtrl::kBoxZoneRight) {
      if (image == 1)
        SetColumnImage(column, 2);
      else if (image == 2)
        SetColumnImage(column, 1);
      handled = true;
    }
  } else if (m_sortOnHeaderClick) {
    std::set<int> selected;
    GetSelectedItems(selected);
    SortOnClick(column);
    // The selection stays at positions through the sort, so the topmost selected position is kept
    // and now shows whatever row landed there.
    if (!selected.empty()) SelectItem(*selected.begin());
  }
  if (m_selectOnHeaderClick && !handled)
    m_header->SetSelectedColumn(column == m_header->GetSelectedColumn() ? -1 : column);
  if (m_headerClicked) m_headerClicked(column);
}

void GCheckListCtrl::ToggleCell(int item, int column, const QPoint& point) {
  const int old = GetCheck(item, column);
  const int state = old == 2 ? 1 : 2;
  SetCheck(item, column, state);
  // Goes to the header directly, since SetColumnImage would give the state to every box in the
  // column. Four checked of five rows give 1, five of five give 2.
  m_header->SetItemImage(column, GetCheckedCount(column) == GetRowCount() ? 2 : 1);
  if (m_cellCheckToggled) m_cellCheckToggled(item, column, state, old, point);
}

void GCheckListCtrl::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const QModelIndex index = indexAt(point);
  if (event->button() != Qt::LeftButton || !index.isValid() || GetCheck(index.row(), index.column()) == 0) {
    QTableView::mousePressEvent(event);
    return;
  }
  // Toggling a box neither selects nor focuses the row.
  ToggleCell(index.row(), index.column(), point);
  event->accept();
}

void GCheckListCtrl::keyPressEvent(QKeyEvent* event) {
  const QModelIndex current = currentIndex();
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && current.isValid()) {
    // The current cell, or on a row-wise current index the row's first check cell.
    int column = current.column();
    if (GetCheck(current.row(), column) == 0) {
      column = -1;
      // The map is ordered by column, so this finds the box with the lowest column number; cells
      // set to 0 are passed over.
      for (const auto& [c, state] : m_items[current.row()].checks)
        if (state != 0) {
          column = c;
          break;
        }
    }
    if (column >= 0) {
      // The keyboard gives no pointer position, so the callback gets the cell's centre.
      ToggleCell(current.row(), column, visualRect(m_model->index(current.row(), column)).center());
      event->accept();
      return;
    }
  }
  QTableView::keyPressEvent(event);
}

void GCheckListCtrl::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // A click places the current cell itself; the keyboard coming in with no
  // row chosen starts at the first box of the current (or first) row.
  if (event->reason() == Qt::MouseFocusReason || m_items.empty() || !selectionModel() ||
      selectionModel()->hasSelection())
    return;
  const int item = currentIndex().isValid() ? currentIndex().row() : 0;
  int column = currentIndex().isValid() ? currentIndex().column() : 0;
  for (const auto& [c, state] : m_items[item].checks)
    if (state != 0) {
      column = c;
      break;
    }
  // NoUpdate moves the current cell without selecting its row.
  selectionModel()->setCurrentIndex(m_model->index(item, column), QItemSelectionModel::NoUpdate);
}

void GCheckListCtrl::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (!m_items.empty() || !hasFocus()) return;
  // An empty list with the focus frames its inside, so that the keyboard is
  // seen to be there.
  QPainter painter(viewport());
  DrawFocusFrame(painter, viewport()->rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Text));
}

GCheckListCtrlEx::GCheckListCtrlEx(QWidget* parent) : GCheckListCtrl(parent) { m_header->SetTwoLevelSort(true); }

void GCheckListCtrlEx::Sort() {
  int primary = -1, secondary = -1;
  bool primaryAscending = false, secondaryAscending = false;
  m_header->GetSortColumns(&primary, &primaryAscending, &secondary, &secondaryAscending);
  // The secondary sort goes first and the stable primary sort second, so ties in the primary keep
  // the secondary's order. Ascending on both, rows (2,b), (1,b), (2,a) become (2,a), (2,b), (1,b)
  // and then (1,b), (2,a), (2,b).
  SortByColumn(secondary, secondaryAscending);
  SortByColumn(primary, primaryAscending);
  RepaintAll();
}

void GCheckListCtrlEx::SortByColumn(int column, bool ascending) { SortItemsBy(column, ascending); }

void GCheckListCtrlEx::SortOnClick(int column) {
  // This class's Sort does not set m_sortedColumn, so the column to tint is taken from the click's
  // result here; the sort columns are read from the header again.
  m_sortedColumn = RunTwoLevelClick(*m_header, column).column;
  Sort();
}
