/*
 * Shows a list of rows as a Qt table: the rows, their order, checks and selection live in m_rows,
 * and the table model reads them through the view whenever Qt asks for a cell. Callers' changes go
 * into m_rows, are announced to Qt by a reset or a change signal, and where the selection may be
 * affected ShowSelection carries it to Qt. The user's selection travels the other way through
 * TakeSelection, and m_showingSelection keeps the two from answering each other.
 */
#include "ui/controls/GListView.h"

#include <algorithm>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPen>
#include <QPalette>
#include <QStyledItemDelegate>

#include "ui/controls/CheckBoxPainter.h"
#include "ui/controls/ListFocusMark.h"
#include "ui/controls/ModelBounds.h"

namespace {

// The check column: the sunken box of the lists, ticked from the row's check
// cell; a click on it turns the check.
class CheckCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The base class's painting is not used, so the highlight of a selected row has to be handed
  // over here as the box's background.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QColor background =
        option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const bool enabled = index.flags() & Qt::ItemIsEnabled;
    DrawCheckBox(*painter, option.rect, ticked, enabled, background, true);
  }

  // Press and release both come through here; answering the release alone turns the check once per
  // click. The position is not looked at, so the whole cell takes the click.
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                   const QModelIndex& index) override {
    if (event->type() != QEvent::MouseButtonRelease || !(index.flags() & Qt::ItemIsEnabled)) return false;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  }
};

}  // namespace

// The view is also the QObject parent, so the model is deleted with it.
GListRowsModel::GListRowsModel(GListView& view) : QAbstractTableModel(&view), m_view(view) {}

int GListRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_view.m_rows.GetCount();
}

int GListRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_view.m_columns.size());
}

// The view's virtual ItemData answers, so a derived list changes what its cells show without a
// model of its own.
QVariant GListRowsModel::data(const QModelIndex& index, int role) const {
  if (!IsCellOf(*this, index)) return {};
  return m_view.ItemData(index.row(), index.column(), role);
}

// Takes nothing but a check in the check column. Without one CheckColumn gives -1, which matches
// no valid index, so the call is refused.
bool GListRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!IsCellOf(*this, index) || role != Qt::CheckStateRole || index.column() != m_view.CheckColumn()) return false;
  m_view.m_rows.SetCheck(index.row(), value.toInt() == Qt::Checked);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant GListRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(m_view.m_columns.size())) return {};
  const GListView::Column& column = m_view.m_columns[static_cast<std::size_t>(section)];
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
  return role == Qt::DisplayRole ? QVariant(column.title) : QVariant();
}

// A disabled row has no flags at all: Qt does not let the user select it, and the check delegate,
// which looks for ItemIsEnabled, ignores clicks on it.
Qt::ItemFlags GListRowsModel::flags(const QModelIndex& index) const {
  if (!IsCellOf(*this, index) || m_view.m_rows.IsDisabled(index.row())) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == m_view.CheckColumn()) f |= Qt::ItemIsUserCheckable;
  return f;
}

// Column -1, the header's value for no sorting, is turned away here. After the sort Qt's selection
// still stands at the old row numbers, so ShowSelection sets it anew from m_rows.
void GListRowsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  emit layoutAboutToBeChanged();
  m_view.m_rows.SetSortColumn(column, order == Qt::AscendingOrder);
  emit layoutChanged();
  m_view.ShowSelection();
}

// For changes that keep the number of rows and columns. No roles are named, which tells Qt that
// all of them may have changed: texts, colours and checks.
void GListRowsModel::RowsChanged() {
  if (rowCount() == 0) return;
  emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(0, columnCount() - 1)));
}

void GListView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (!NeedsListFocusFrame(*this)) return;
  QPainter painter(viewport());
  DrawListFocusFrame(painter, viewport()->rect());
}

void GListView::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  // The focus frame runs along the viewport's edge, so the whole viewport is redrawn when the
  // focus comes or goes.
  viewport()->update();
}

void GListView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  viewport()->update();
}

GListView::GListView(QWidget* parent) : QTableView(parent) {
  m_model = new GListRowsModel(*this);
  setModel(m_model);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setWordWrap(false);
  // Tab and Shift+Tab leave the list; its cells are walked by the arrows.
  setTabKeyNavigation(false);
  verticalHeader()->hide();
  // Enabling sorting sorts at once by the indicator's section; with -1 set first, the model's sort
  // returns early and the rows keep their order.
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  horizontalHeader()->setSectionsClickable(true);
  setSortingEnabled(true);
  // Connected after setModel, which gives the view a new selection model; a connection made before
  // it would stay with the old one.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { TakeSelection(); });
}

QVariant GListView::ItemData(int item, int column, int role) const {
  const bool checkColumn = column == CheckColumn();
  if (role == Qt::CheckStateRole && checkColumn) return m_rows.GetCheck(item) ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::ForegroundRole && m_rows.IsDisabled(item)) return palette().brush(QPalette::Disabled, QPalette::Text);
  if (role == Qt::TextAlignmentRole && column < static_cast<int>(m_columns.size()))
    return QVariant::fromValue(m_columns[static_cast<std::size_t>(column)].alignment | Qt::AlignVCenter);
  // The check column gives no text, since its delegate draws the box alone.
  if (role != Qt::DisplayRole || checkColumn) return {};
  HRow row;
  if (m_rows.GetRow(item, row) < 0) return {};
  // For a row {"7", "Ann", "true"} column 0 shows "Ann", and column 2 asks for cell 3, which is
  // past the end and shows as empty text.
  const std::size_t cell = static_cast<std::size_t>(column) + 1;
  return cell < row.size() ? QString::fromStdString(row[cell]) : QString();
}

// The model reads m_columns live, so the columns and the rows' sort kinds change together inside
// one reset.
void GListView::SetColumns(const std::vector<Column>& columns) {
  Reset([&] {
    m_columns = columns;
    std::vector<int> kinds;
    for (const Column& c : columns) kinds.push_back(c.kind);
    m_rows.SetColumns(kinds);
  });
}

void GListView::SetColumnHidden(int column, bool hidden) {
  m_rows.SetHidden(column, hidden);
  setColumnHidden(column, hidden);
}

void GListView::SetNumberColumn(int column) {
  Reset([&] {
    m_rows.SetNumberColumn(column);
    m_rows.Resort();
  });
}

// The old column's delegate is taken off before m_checkCell changes, because CheckColumn is worked
// out from it: cell 3 gives column 2, while cell 0 or -1 gives none. The new delegate is a child
// of the view, as Qt takes no ownership of it here.
void GListView::SetCheckCell(int cell) {
  if (const int old = CheckColumn(); old >= 0) setItemDelegateForColumn(old, nullptr);
  m_checkCell = cell;
  m_rows.SetCheckCell(cell);
  if (const int column = CheckColumn(); column >= 0) setItemDelegateForColumn(column, new CheckCellDelegate(this));
  m_model->RowsChanged();
}

void GListView::SetMultiSelect(bool multi) {
  setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void GListView::SetData(const HTable& table) {
  Reset([&] { m_rows.SetData(table); });
}

void GListView::Clear() {
  Reset([&] { m_rows.Clear(); });
}

void GListView::SetRow(int item, const HRow& row) {
  Reset([&] { m_rows.SetRow(item, row); });
}

void GListView::DeleteItem(int item) {
  Reset([&] { m_rows.DeleteItem(item); });
}

void GListView::AddRow(const HRow& row) {
  Reset([&] { m_rows.AddRow(row); });
}

// The row to scroll to is read back from m_rows, so the view follows what the rows hold rather
// than the number passed in; with no current row it stays where it is.
void GListView::SetCurSel(int item) {
  m_rows.SetCurSel(item);
  ShowSelection();
  if (m_rows.GetCurSel() >= 0) scrollTo(m_model->index(m_rows.GetCurSel(), 0));
}

void GListView::SetDisabledRows(const std::set<int>& items) {
  m_rows.SetDisabledRows(items);
  m_model->RowsChanged();
  ShowSelection();
}

void GListView::ClearSelection() {
  m_rows.ClearSelection();
  ShowSelection();
}

void GListView::SetCheck(int item, bool checked) {
  m_rows.SetCheck(item, checked);
  m_model->RowsChanged();
}

void GListView::SetFollowRows(const std::vector<std::pair<int, int>>& pairs) {
  Reset([&] { m_rows.SetFollowRows(pairs); });
}

// The rows give their selection as storage indexes, while Qt wants display rows. If storage rows
// 2, 0, 1 are shown as items 0, 1, 2, a selection of storage row 0 marks item 1.
void GListView::ShowSelection() {
  QItemSelectionModel* model = selectionModel();
  if (!model) return;
  // The select call below emits selectionChanged at once; without this flag TakeSelection would
  // clear and refill m_rows in the middle of showing it.
  m_showingSelection = true;
  QItemSelection selection;
  std::vector<int> storage;
  m_rows.GetSelection(storage);
  for (int item = 0; item < m_rows.GetCount(); ++item) {
    const int index = m_rows.StorageIndex(item);
    if (std::find(storage.begin(), storage.end(), index) != storage.end())
      selection.select(m_model->index(item, 0), m_model->index(item, std::max(0, m_model->columnCount() - 1)));
  }
  // One call replaces the old selection, so an empty one also clears the view.
  model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const int current = m_rows.GetCurSel();
  // NoUpdate moves the current row without touching the selection just made.
  if (current >= 0) model->setCurrentIndex(m_model->index(current, 0), QItemSelectionModel::NoUpdate);
  m_showingSelection = false;
}

// Rebuilds the rows' selection from Qt's, passing display rows. With 2, 5 and 7 selected and 5
// current, the calls are 5, then 2, 5, 7. A current row that is not selected, as after a
// Ctrl+click that takes it out, is not put in front.
void GListView::TakeSelection() {
  if (m_showingSelection) return;
  const QModelIndex current = selectionModel()->currentIndex();
  std::vector<int> items;
  for (const QModelIndex& index : selectionModel()->selectedRows()) items.push_back(index.row());
  std::sort(items.begin(), items.end());
  m_rows.ClearSelection();
  // The current item comes first: it is the one GetCurSel gives.
  if (current.isValid() && std::find(items.begin(), items.end(), current.row()) != items.end())
    m_rows.AddToSelection(current.row());
  for (int item : items) m_rows.AddToSelection(item);
}
