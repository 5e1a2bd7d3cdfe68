/*
 * Shows a table of text rows as a report list with sorting, check boxes, images and a heading
 * menu. The store m_rows keeps the cells in storage order and a display order over them, so an
 * item number from the view goes through StorageIndex before a cell is read. The header holds the
 * sort column, its direction and the locked or excluded columns; SortRows and ApplyExclusions
 * carry these into the store. Changes to the set or order of rows run inside Reset, while
 * SetCellText changes one cell in place and signals the model.
 */
#include "ui/controls/GDataListCtrl.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include "core/CompareText.h"

const QColor GDataListCtrl::kDisabledColour(150, 150, 150);
const QColor GDataListCtrl::kNegativeColour(255, 0, 0);
const QColor GDataListCtrl::kPositiveColour(0, 64, 0);

namespace {

// CellAt returns a reference, so a missing cell needs an empty string that outlives the call.
const std::string kNoCell;

// The match is exact: "True" or "TRUE" is ordinary text and gets no check box.
bool IsCheckText(const std::string& text) { return text == "true" || text == "false"; }

// The cells of a report list: in highlight mode 0 only the first column's
// text is highlighted in a selected item, the other columns are drawn as if
// unselected.
class DataListDelegate : public QStyledItemDelegate {
 public:
  DataListDelegate(GDataListCtrl& list) : QStyledItemDelegate(&list), m_list(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (m_list.GetHighlightMode() != 0 || !(option.state & QStyle::State_Selected)) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // The view has filled the whole item as selected: the cell's own
    // background comes back first.
    painter->fillRect(option.rect, m_list.viewport()->palette().brush(QPalette::Base));
    // A copy without the selected state makes the base class draw the cell in its ordinary
    // colours, including the colour from ItemData.
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.column() != 0 || text.isEmpty()) return;
    const QFontMetrics metrics(option.font);
    const int blank = metrics.horizontalAdvance(' ');
    QRect label = option.rect;
    // The highlight covers the text and one blank on either side, but never more than the cell.
    // With a text 40 wide and a blank of 4 it is 48 wide; in a cell of 30 it is 30, and the text
    // is shortened to fit 22.
    label.setWidth(std::min(option.rect.width(), metrics.horizontalAdvance(text) + 2 * blank));
    painter->fillRect(label, option.palette.brush(QPalette::Highlight));
    painter->setPen(option.palette.color(QPalette::HighlightedText));
    painter->drawText(label.adjusted(blank, 0, -blank, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(text, Qt::ElideRight, label.width() - 2 * blank));
  }

 private:
  GDataListCtrl& m_list;
};

}  // namespace

GDataListCtrl::GDataListCtrl(QWidget* parent) : GListView(parent) {
  // The list sorts itself on a heading click: the view's own sorting is off.
  setSortingEnabled(false);
  m_header = new GFlatHeaderCtrl(this);
  setHorizontalHeader(m_header);
  m_header->setSectionsClickable(true);
  connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
  m_header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    // A point past the last heading gives -1, which MenuColumns never holds. Without the check
    // below, ShowHeaderMenu would take -1 as the request for the menu of all columns.
    const int column = m_header->logicalIndexAt(point);
    const std::vector<int> offered = MenuColumns();
    if (std::find(offered.begin(), offered.end(), column) == offered.end()) return;
    ShowHeaderMenu(m_header->mapToGlobal(point), column);
  });
  setItemDelegate(new DataListDelegate(*this));
  // The rows keep the check in cell 1 and their disabled set by storage row.
  m_rows.SetCheckCell(1);
  m_rows.SetDisabledByRow(true);
  // Selection changes made while m_showingSelection is set are not passed on to the owner.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!m_showingSelection) NotifySelection();
  });
  QScrollBar* scroll = horizontalScrollBar();
  auto scrolled = [this] {
    if (m_scrolledHandler) m_scrolledHandler();
  };
  // While the slider is dragged the value changes many times, so the handler waits for the
  // release; other scrolling reports at once.
  connect(scroll, &QScrollBar::valueChanged, this, [scroll, scrolled] {
    if (!scroll->isSliderDown()) scrolled();
  });
  connect(scroll, &QScrollBar::sliderReleased, this, scrolled);
}

void GDataListCtrl::NotifySelection() {
  if (m_selectionHandler) m_selectionHandler();
}

void GDataListCtrl::LockColumn(int column) {
  m_header->LockColumn(column);
  ApplyExclusions();
}

void GDataListCtrl::UnlockColumn(int column) {
  m_header->UnlockColumn(column);
  ApplyExclusions();
}

void GDataListCtrl::ExcludeColumn(int column) {
  m_header->ExcludeColumn(column);
  ApplyExclusions();
}

void GDataListCtrl::IncludeColumn(int column) {
  m_header->IncludeColumn(column);
  ApplyExclusions();
}

// The store has one flag for both locked and excluded, so it is worked out anew from the header
// for every column. A column that is unlocked but still excluded therefore stays out.
void GDataListCtrl::ApplyExclusions() {
  for (int column = 0; column < m_rows.GetColumnCount(); ++column)
    m_rows.SetExcluded(column, m_header->IsColumnLocked(column) || m_header->IsColumnExcluded(column));
}

// In this mode ItemData reads cell 1 as the image number, which is why the store is told to begin
// at cell 2.
void GDataListCtrl::SetImageColumn() {
  Reset([&] {
    m_imageColumn = true;
    m_rows.SetFirstCell(2);
  });
}

void GDataListCtrl::SetImageList(const std::vector<QIcon>& images) {
  m_images = images;
  viewport()->update();
}

// From here on mouse presses go to the base class unchanged, instead of toggling items and passing
// over disabled ones.
void GDataListCtrl::SetStandardClick() { m_standardClick = true; }

// An item past the end counts as enabled, and the store is not asked about it.
bool GDataListCtrl::IsRowEnabled(int item) const { return item >= m_rows.GetCount() || !m_rows.IsDisabled(item); }

// The widths are read before SetColumns takes the new set and are put back afterwards with the new
// one in its place: widths 50 and 70 with a column of 30 inserted at 1 become 50, 30, 70. A
// position out of range is clamped, so a negative one inserts at the front and one too large
// appends.
void GDataListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width, int kind) {
  std::vector<int> widths;
  for (int c = 0; c < static_cast<int>(m_columns.size()); ++c) widths.push_back(columnWidth(c));
  const int at = std::clamp(column, 0, static_cast<int>(m_columns.size()));
  std::vector<Column> columns = m_columns;
  columns.insert(columns.begin() + at, Column{heading, kind, alignment});
  widths.insert(widths.begin() + at, width);
  SetColumns(columns);
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) setColumnWidth(c, widths[static_cast<size_t>(c)]);
  ApplyExclusions();
}

// A column of another kind gets 0, which makes no demand when WholeWidths takes the largest value.
// With a focus frame margin of 2 the date text gets 2 * (2 + 1) + 8 = 14 pixels of room.
std::vector<int> GDataListCtrl::WholeDateWidths() const {
  const int date = fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000"));
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 8;
  std::vector<int> widths;
  widths.reserve(m_columns.size());
  for (const Column& c : m_columns) widths.push_back(c.kind == kSortDate ? date + margins : 0);
  return widths;
}

// Works in two passes: the first finds the longest cell and whether there are check boxes, the
// second measures the texts near that length. The result is 0 for an unknown column or one with
// neither text nor check boxes.
int GDataListCtrl::WidestValueWidth(int column) const {
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return 0;
  // The long texts by their count of characters are measured, each text
  // once, with room for shorter ones since characters differ in width; a
  // list of a year of trades is read once without measuring every cell.
  const int count = m_rows.GetCount();
  size_t longest = 0;
  bool check = false;
  for (int item = 0; item < count; ++item) {
    const std::string& cell = CellAt(item, column);
    if (IsCheckText(cell)) check = true;
    longest = std::max(longest, cell.size());
  }
  const QFontMetrics metrics(font());
  int widest = 0;
  // With a longest cell of 20 the limit is 12, so cells of 11 or less are not measured.
  const size_t shortest = longest * 3 / 5;
  // The views point into the stored cells, which stay unchanged during this method. Repeated texts
  // are skipped, and measuring stops after 2000 different ones.
  std::unordered_set<std::string_view> measured;
  for (int item = 0; item < count && measured.size() < 2000; ++item) {
    const std::string& cell = CellAt(item, column);
    if (cell.empty() || cell.size() < shortest || IsCheckText(cell) || !measured.insert(cell).second) continue;
    widest = std::max(widest, metrics.horizontalAdvance(ShownText(cell, column)));
  }
  if (widest == 0 && !check) return 0;
  const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
  // With a widest text of 60 and a frame margin of 2 the margins are 6 and the width is 68; a
  // check box 13 wide raises it to 68 + 13 + 6 = 87.
  int width = widest + margins + 2;
  if (check) width += style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + margins;
  return width;
}

// Each width is the largest of four needs: the whole date, the heading, the widest value and
// ValueWidth. The loop stops at the smaller of the two column counts, so that the header is not
// asked for a section it lacks.
std::vector<int> GDataListCtrl::WholeWidths() const {
  std::vector<int> widths = WholeDateWidths();
  const int count = std::min(static_cast<int>(widths.size()), m_header->count());
  for (int c = 0; c < count; ++c) {
    int& width = widths[static_cast<size_t>(c)];
    width = std::max({width, m_header->HeadingWidth(c, true), WidestValueWidth(c), ValueWidth(c)});
  }
  return widths;
}

// The store takes the kinds as one list, so all of them are handed over again even though one
// changed. No sort is started here.
void GDataListCtrl::SetColumnKind(int column, int kind) {
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
  std::vector<int> kinds;
  m_columns[static_cast<size_t>(column)].kind = kind;
  for (const Column& c : m_columns) kinds.push_back(c.kind);
  m_rows.SetColumns(kinds);
  viewport()->update();
}

// The cell is an index into the stored row, not a column as in CellAt, which maps its column
// through SortCell. A short row grows with empty cells: writing cell 4 of a row of two makes it
// five long. The rows are not sorted again, so the item stays where it is even when its sort cell
// changes.
void GDataListCtrl::SetCellText(int item, int cell, const std::string& text) {
  const int row = m_rows.StorageIndex(item);
  if (row < 0 || cell < 0) return;
  HRow& cells = m_rows.GetTableForChange()[static_cast<size_t>(row)];
  if (cells.size() <= static_cast<size_t>(cell)) cells.resize(static_cast<size_t>(cell) + 1);
  cells[static_cast<size_t>(cell)] = text;
  m_model->RowsChanged();
}

void GDataListCtrl::SetNumberColumn(int column) {
  m_numberColumn = column;
  m_rows.SetNumberColumn(column);
}

bool GDataListCtrl::SetBackgroundImage(const QString& file) { return SetBackgroundImage(QPixmap(file)); }

bool GDataListCtrl::SetBackgroundImage(const QPixmap& picture) {
  // A picture that could not be loaded is null; the present background then stays as it is.
  if (picture.isNull()) return false;
  m_background = picture;
  QPalette tiled = viewport()->palette();
  // The picture becomes the Base brush, which the delegate also uses to restore a selected cell's
  // background in highlight mode 0, so the picture shows there too.
  tiled.setBrush(QPalette::Base, QBrush(m_background));
  viewport()->setPalette(tiled);
  viewport()->setAutoFillBackground(true);
  viewport()->update();
  return true;
}

void GDataListCtrl::ClearBackgroundImage() {
  m_background = QPixmap();
  viewport()->setPalette(palette());
  viewport()->update();
}

void GDataListCtrl::SetHighlightMode(int mode) {
  // Mode 0 is carried out by the delegate and mode 2 by paintEvent; mode 1 needs neither, being
  // the view's own full highlight. Values outside 0 to 2 go to the nearest end.
  m_highlightMode = std::clamp(mode, 0, 2);
  viewport()->update();
}

// The header decides the sort, and m_sortColumn and m_sortAscending are copies of its state.
// Without a sort column the store gets an empty key list. The view is told nothing here, so
// callers run this inside Reset.
void GDataListCtrl::SortRows() {
  bool ascending = false;
  const int column = m_header->GetSortColumn(&ascending);
  m_sortColumn = column;
  m_sortAscending = ascending;
  std::vector<std::pair<int, bool>> keys;
  if (column >= 0) keys.push_back({column, ascending});
  m_rows.SortDisplay(keys);
}

void GDataListCtrl::Sort() {
  Reset([&] { SortRows(); });
}

void GDataListCtrl::SortByHeader(int column, bool ascending) {
  m_header->SetSortColumn(column, ascending);
  Sort();
}

void GDataListCtrl::OnColumnClick(int column) {
  // The number column cannot be sorted by, and with sorting switched off the click changes
  // nothing.
  if (column == m_numberColumn || !m_sortingEnabled) return;
  bool ascending = false;
  const bool again = m_header->GetSortColumn(&ascending) == column;
  // A first click on column 3 sorts ascending, a second one descending, and a click on column 5
  // starts ascending again.
  ascending = again ? !ascending : true;
  m_header->SetSortColumn(column, ascending);
  m_sortColumn = column;
  m_sortAscending = ascending;
  // The item number is read before the sort resets the list and set again after it, so a position
  // in the list is kept.
  const int kept = m_keepSelection ? GetCurSel() : -1;
  Sort();
  if (kept >= 0) SetCurSel(kept);
}

// Filling and sorting share one Reset, so the view goes straight to the sorted rows. The selection
// handler is called whether or not the selection model sent a signal, and the filled handler comes
// last, when rows and order are final.
void GDataListCtrl::SetData(const HTable& table) {
  Reset([&] {
    m_rows.SetData(table);
    SortRows();
  });
  NotifySelection();
  if (m_filledHandler) m_filledHandler();
}

// An empty row is ignored. The rows are sorted again after every call, and the filled handler is
// not called, unlike in SetData and SetRow.
void GDataListCtrl::AddRow(const HRow& row) {
  if (row.empty()) return;
  Reset([&] {
    m_rows.AddRow(row);
    SortRows();
  });
}

void GDataListCtrl::SetRow(int item, const HRow& row) {
  Reset([&] {
    m_rows.SetRow(item, row);
    SortRows();
  });
  if (m_filledHandler) m_filledHandler();
}

void GDataListCtrl::SetFollowRows(const std::vector<std::pair<int, int>>& pairs) {
  Reset([&] {
    m_rows.SetFollowRows(pairs);
    SortRows();
  });
}

// The reference points into the store and must not be kept across a change of the rows. An unknown
// item, a negative column or a row too short for the column gives the empty text.
const std::string& GDataListCtrl::CellAt(int item, int column) const {
  const int row = m_rows.StorageIndex(item);
  if (row < 0 || column < 0) return kNoCell;
  const HRow& cells = m_rows.GetTable()[static_cast<size_t>(row)];
  const size_t cell = static_cast<size_t>(SortCell(column));
  return cell < cells.size() ? cells[cell] : kNoCell;
}

QString GDataListCtrl::ShownText(const std::string& cell, int column) const {
  // The check box stands for the value, so the words themselves are not shown.
  if (IsCheckText(cell)) return {};
  const int kind = column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].kind : kSortText;
  if (kind == kSortDate) {
    // A date is cut at its first blank, so "00/00/0000 10:30" shows "00/00/0000". A cell that
    // begins with a blank is shown whole.
    const size_t blank = cell.find(' ');
    if (blank != std::string::npos && blank > 0) return QString::fromStdString(cell.substr(0, blank));
  }
  return QString::fromStdString(cell);
}

QVariant GDataListCtrl::ItemData(int item, int column, int role) const {
  const std::string& cell = CellAt(item, column);
  switch (role) {
    case Qt::DisplayRole:
      return ShownText(cell, column);
    case Qt::CheckStateRole:
      if (cell == "true") return Qt::Checked;
      if (cell == "false") return Qt::Unchecked;
      return {};
    case Qt::DecorationRole: {
      if (!m_imageColumn || column != 0) return {};
      const int row = m_rows.StorageIndex(item);
      if (row < 0) return {};
      const HRow& cells = m_rows.GetTable()[static_cast<size_t>(row)];
      // A row without cell 1 has no image. A text that is not a number reads as 0 and so gives the
      // first image.
      const int image = cells.size() > 1 ? std::atoi(cells[1].c_str()) : -1;
      if (image < 0 || image >= static_cast<int>(m_images.size())) return {};
      return m_images[static_cast<size_t>(image)];
    }
    case Qt::ForegroundRole: {
      // The disabled colour comes before the colour by sign, so a disabled row looks the same in
      // every column.
      if (m_rows.IsDisabled(item)) return kDisabledColour;
      const int kind = column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].kind : kSortText;
      // The sign is judged by a minus anywhere in the shown text: "-5.00" is red, while "12.50"
      // and "0" are both in the positive colour.
      if (kind == kSortNumber || kind == kSortAmount)
        return ShownText(cell, column).contains('-') ? kNegativeColour : kPositiveColour;
      return {};
    }
    default:
      // Of the remaining roles the base class answers the alignment alone; the others give no
      // value, which leaves them to the view's defaults.
      return role == Qt::TextAlignmentRole ? GListView::ItemData(item, column, role) : QVariant();
  }
}

void GDataListCtrl::mousePressEvent(QMouseEvent* event) {
  if (m_standardClick || event->button() != Qt::LeftButton) {
    GListView::mousePressEvent(event);
    return;
  }
  event->accept();
  const QModelIndex index = indexAt(event->position().toPoint());
  // A left press on a disabled row or beside the rows is swallowed, so the selection stays as it
  // is.
  if (!index.isValid() || m_rows.IsDisabled(index.row())) return;
  if (selectionMode() == QAbstractItemView::SingleSelection) {
    GListView::mousePressEvent(event);
    return;
  }
  // The clicked item's selection turns; the others and the focus stay.
  m_toggling = true;
  // The selection model is changed directly and the base class never sees this press. That is why
  // m_toggling holds back the moves and the release that follow it.
  selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void GDataListCtrl::mouseMoveEvent(QMouseEvent* event) {
  // Passed on, a move with the button held could extend a selection from a press that the view did
  // not handle.
  if (m_toggling && (event->buttons() & Qt::LeftButton)) return;
  GListView::mouseMoveEvent(event);
}

void GDataListCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (m_toggling && event->button() == Qt::LeftButton) {
    m_toggling = false;
    return;
  }
  GListView::mouseReleaseEvent(event);
}

// Finds the next item whose cell 1 begins with the typed character and selects it; characters
// after the first are not used. The kind of the first column decides what may be typed: no digits
// for a text column, no letters for an integer one.
void GDataListCtrl::keyboardSearch(const QString& search) {
  if (search.isEmpty()) return;
  const QChar first = search.at(0);
  const bool digit = first >= '0' && first <= '9';
  const bool letter = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z');
  if (!digit && !letter) return;
  const int kind = m_columns.empty() ? kSortText : m_columns.front().kind;
  if ((digit && kind == kSortText) || (letter && kind == kSortInteger)) return;
  const char ch = first.toLatin1();
  // A typed small letter finds both cases, while a typed capital finds capitals only.
  const char upper = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  const int count = m_rows.GetCount();
  if (count == 0) return;
  const QModelIndex current = currentIndex();
  // The search starts after the current item and wraps, so pressing a key again goes to the next
  // match. With five items and item 3 current the order is 4, 0, 1, 2, 3; the current item comes
  // last and is kept when it is the sole match.
  int start = current.isValid() ? current.row() + 1 : 0;
  if (start >= count) start = 0;
  for (int step = 0; step < count; ++step) {
    const int item = (start + step) % count;
    const HRow& cells = m_rows.GetTable()[static_cast<size_t>(m_rows.StorageIndex(item))];
    if (cells.size() < 2 || cells[1].empty()) continue;
    const char begins = cells[1][0];
    if (begins != ch && begins != upper) continue;
    SetCurSel(item);
    return;
  }
}

void GDataListCtrl::paintEvent(QPaintEvent* event) {
  GListView::paintEvent(event);
  if (m_highlightMode != 2 || m_columns.empty()) return;
  // Mode 2: a selected item's highlight goes on to the list's right edge.
  int last = static_cast<int>(m_columns.size()) - 1;
  while (last > 0 && isColumnHidden(last)) --last;
  // With the last shown column at 200 and 60 wide, in a viewport of 400, the strip runs from 260
  // for 140 pixels.
  const int from = columnViewportPosition(last) + columnWidth(last);
  if (from >= viewport()->width()) return;
  QPainter painter(viewport());
  // rowAt gives -1 where there is no row. For the top this means nothing to paint; for the bottom
  // it means the rows end above the lower edge, so the last item is the end.
  const int top = rowAt(0), bottom = rowAt(viewport()->height() - 1);
  const int end = bottom < 0 ? m_rows.GetCount() - 1 : bottom;
  for (int item = std::max(0, top); top >= 0 && item <= end; ++item) {
    if (!selectionModel()->isRowSelected(item, QModelIndex())) continue;
    painter.fillRect(QRect(from, rowViewportPosition(item), viewport()->width() - from, rowHeight(item)),
                     palette().brush(QPalette::Highlight));
  }
}

// ---------------------------------------------------------------- heading menu

std::vector<int> GDataListCtrl::CopiedColumnsInOrder() const {
  std::vector<int> columns;
  for (int visual = 0; visual < m_header->count(); ++visual) {
    const int column = m_header->logicalIndex(visual);
    if (column < 0 || column >= m_rows.GetColumnCount()) continue;
    // Locked columns are left out as well, since ApplyExclusions puts them under the same flag as
    // the excluded ones.
    if (m_rows.IsHidden(column) || m_rows.IsExcluded(column)) continue;
    columns.push_back(column);
  }
  return columns;
}

// Lists the columns the user can see, from left to right; one of width 0 counts as not shown.
// MoveColumn and the Move actions take their neighbours and ends from this order.
std::vector<int> GDataListCtrl::MenuColumns() const {
  std::vector<int> columns;
  for (int visual = 0; visual < m_header->count(); ++visual) {
    const int column = m_header->logicalIndex(visual);
    if (column < 0 || m_header->isSectionHidden(column) || m_header->sectionSize(column) <= 0) continue;
    columns.push_back(column);
  }
  return columns;
}

bool GDataListCtrl::MoveColumn(int column, int step) {
  if (!m_header->sectionsMovable() || (step != -1 && step != 1)) return false;
  const std::vector<int> shown = MenuColumns();
  const auto at = std::find(shown.begin(), shown.end(), column);
  if (at == shown.end()) return false;
  const auto index = at - shown.begin();
  if (index + step < 0 || index + step >= static_cast<std::ptrdiff_t>(shown.size())) return false;
  // The neighbour is the next shown column, so a move passes over hidden ones: with A, a hidden B
  // and C, moving A right gives B, C, A.
  const int neighbour = shown[static_cast<size_t>(index + step)];
  m_header->moveSection(m_header->visualIndex(column), m_header->visualIndex(neighbour));
  return true;
}

void GDataListCtrl::AddColumnActions(QMenu& menu, int column) {
  QAction* sort = menu.addAction(tr("&Sort"));
  // What a click on the heading does, for whoever listens to the clicks.
  sort->setEnabled(m_sortingEnabled && column != m_numberColumn && !m_header->IsColumnLocked(column) &&
                   m_header->sectionsClickable());
  // The column is captured by value because the action runs after this method has returned.
  connect(sort, &QAction::triggered, this, [this, column] { emit m_header->sectionClicked(column); });
  if (!m_header->sectionsMovable()) return;
  const std::vector<int> shown = MenuColumns();
  const bool first = !shown.empty() && shown.front() == column;
  const bool last = !shown.empty() && shown.back() == column;
  QAction* left = menu.addAction(tr("Move &Left"));
  left->setEnabled(!first);
  connect(left, &QAction::triggered, this, [this, column] { MoveColumn(column, -1); });
  QAction* right = menu.addAction(tr("Move &Right"));
  right->setEnabled(!last);
  connect(right, &QAction::triggered, this, [this, column] { MoveColumn(column, 1); });
}

// A column of 0 or more gets its actions directly in the menu; a negative one gives a submenu for
// every shown column. The menu can live on the stack because exec returns only once it has closed.
void GDataListCtrl::ShowHeaderMenu(const QPoint& globalPoint, int column) {
  QMenu menu(this);
  if (column >= 0) {
    AddColumnActions(menu, column);
  } else {
    for (int c : MenuColumns()) {
      // A heading's own ampersands are shown, not taken as a letter.
      QString title = model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      title.replace(QLatin1Char('&'), QLatin1String("&&"));
      AddColumnActions(*menu.addMenu(title.isEmpty() ? tr("(column %1)").arg(c + 1) : title), c);
    }
  }
  if (menu.isEmpty()) return;
  menu.exec(globalPoint);
}

// The point lies a quarter of the way across the list, at the lower edge of the selected row, or
// at the top when nothing is selected. In a viewport 400 wide that is x 100.
QPoint GDataListCtrl::KeyMenuPoint() const {
  const int row = GetCurSel();
  const QRect rect = row >= 0 ? visualRect(model()->index(row, 0)) : QRect();
  return viewport()->mapToGlobal(QPoint(viewport()->width() / 4, row >= 0 ? rect.bottom() : 0));
}

void GDataListCtrl::keyPressEvent(QKeyEvent* event) {
  // Other modifiers, such as the keypad's, are masked out so that the exact comparisons below
  // still hold.
  const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool menuKey = event->key() == Qt::Key_Menu && (mods == Qt::ControlModifier || mods == Qt::NoModifier);
  const bool f10 = event->key() == Qt::Key_F10 &&
                   (mods == (Qt::ShiftModifier | Qt::ControlModifier) || mods == Qt::ShiftModifier);
  const bool withControl = mods.testFlag(Qt::ControlModifier);
  // The plain keys open the heading menu only where the list has no menu
  // of its own.
  if ((menuKey || f10) && (withControl || contextMenuPolicy() == Qt::DefaultContextMenu)) {
    ShowHeaderMenu(KeyMenuPoint());
    event->accept();
    return;
  }
  // Tabbed into with nothing chosen, the list's current row is only marked:
  // the first Down or Up chooses that row (the first one that can be chosen
  // when none is current) rather than the one past it.
  const int rows = model() ? model()->rowCount() : 0;
  if ((event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) && mods == Qt::NoModifier && rows > 0 &&
      selectionModel() && !selectionModel()->hasSelection()) {
    // The search for an enabled row goes downwards for Up as well as Down. When no enabled row is
    // left from here on, the key goes to the base class.
    int row = currentIndex().isValid() ? currentIndex().row() : 0;
    while (row < rows && !IsRowEnabled(row)) ++row;
    if (row < rows) {
      const QModelIndex index = model()->index(row, std::max(0, currentIndex().column()));
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      scrollTo(index);
      event->accept();
      return;
    }
  }
  GListView::keyPressEvent(event);
}

// Corrects sideways moves that end on a column of no width, where the current cell could not be
// seen. With a column 1 of width 0, Right from column 0 goes on to column 2, and Home landing on a
// column without width goes on to the first one shown.
QModelIndex GDataListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex moved = GListView::moveCursor(action, modifiers);
  const bool sideways =
      action == MoveLeft || action == MoveRight || action == MoveHome || action == MoveEnd;
  if (!sideways || !moved.isValid() || !model()) return moved;
  const auto shown = [this](int logical) { return !isColumnHidden(logical) && columnWidth(logical) > 0; };
  if (shown(moved.column())) return moved;
  // On from the column reached, the way the key goes (Home onwards, End
  // back), to the next one shown; none there: the other way.
  QHeaderView* header = horizontalHeader();
  const int from = header->visualIndex(moved.column());
  const int step = action == MoveLeft || action == MoveEnd ? -1 : 1;
  // The key's own direction is tried first. A column found the other way serves Home and End,
  // while Left and Right then stay on the starting cell.
  for (int way : {step, -step})
    for (int visual = from + way; visual >= 0 && visual < header->count(); visual += way) {
      const int logical = header->logicalIndex(visual);
      if (!shown(logical)) continue;
      // Left and Right never pass the cell they started from.
      const QModelIndex start = currentIndex();
      if ((action == MoveLeft || action == MoveRight) && start.isValid() && way != step) return start;
      return model()->index(moved.row(), logical, moved.parent());
    }
  // Reached when no column is shown at all: the current cell stays, if there is one.
  return currentIndex().isValid() ? currentIndex() : moved;
}

void GDataListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // A request from the keyboard has no useful mouse position, so the menu of all columns opens at
  // the selected row; other requests go to the base class.
  if (event->reason() == QContextMenuEvent::Keyboard) {
    ShowHeaderMenu(KeyMenuPoint());
    event->accept();
    return;
  }
  GListView::contextMenuEvent(event);
}
