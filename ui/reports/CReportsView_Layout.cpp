// The geometry of the Reports screen: where the lists and their totals rows
// lie, how the list columns are scaled to the list width, how each total
// stays over the column it sums, and the painted panels. The numbers are the
// rules of screens/reports/ReportsViewRules.h.
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "core/EnumTypes.h"
#include "screens/framework/ColumnWidths.h"
#include "screens/framework/ControlIds.h"
#include "screens/reports/ReportsViewRules.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/reports/CReportsView.h"
#include "ui/reports/GroupsCheckList.h"
#include "ui/shell/frame/ListTotals.h"

using namespace reportsview;

namespace {

// The width a list's rows have for their columns.
int RowsWidth(const GDataListCtrl* list) { return std::max(0, list->viewport()->width()); }

// The wash-sale summary's caption and value pairs, in their two rows.
constexpr std::pair<int, int> kWashPairs[] = {{1352, 1353}, {1349, 1348}, {1493, 1357},
                                              {1351, 1350}, {1066, 1354}, {1494, 1356}};

}  // namespace

void CReportsView::SetColumnState(GDataListCtrl* list, int column, int width, bool fixed) {
  if (!list || column >= list->horizontalHeader()->count()) return;
  if (fixed)
    list->LockColumn(column);
  else
    list->UnlockColumn(column);
  list->setColumnWidth(column, width);
}

void CReportsView::FitColumns() {
  for (int id : ListsOfKind(m_Kind)) {
    GDataListCtrl* list = List(id);
    if (!list) continue;
    QHeaderView* header = list->horizontalHeader();
    std::vector<int> widths;
    for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
    const int count = FittedColumnCount(id, header->count(), m_PostMay5);
    std::vector<int> fitted = reportsview::FitColumns(widths, count, RowsWidth(list));
    // No heading, value, date or total is cut.
    std::vector<int> minimums = list->WholeWidths();
    minimums.resize(static_cast<size_t>(count), 0);
    KeepRoomForTotals(minimums, TotalsOfList(id));
    std::vector<int> shown(fitted.begin(), fitted.begin() + count);
    columnwidths::KeepMinimums(shown, minimums);
    std::copy(shown.begin(), shown.end(), fitted.begin());
    if (fitted == widths) continue;
    m_Fitting = true;
    list->setUpdatesEnabled(false);
    for (int c = 0; c < count; ++c) list->setColumnWidth(c, fitted[static_cast<size_t>(c)]);
    list->setUpdatesEnabled(true);
    m_Fitting = false;
  }
  AlignTotals();
}

void CReportsView::AlignTotals() {
  for (int id : TotalsListsOfKind(m_Kind)) AlignTotalsRow(id);
}

std::vector<std::pair<QWidget*, int>> CReportsView::TotalsOfList(int listId) {
  std::vector<std::pair<QWidget*, int>> totals;
  GDataListCtrl* list = List(listId);
  if (!list) return totals;
  for (const auto& [column, id] : TotalsOf(listId))
    if (column < list->horizontalHeader()->count()) totals.emplace_back(Control(id), column);
  return totals;
}

void CReportsView::AlignTotalsRow(int listId) {
  GDataListCtrl* list = List(listId);
  if (!list) return;
  // Each total over its column, by the column's own index wherever the user
  // dragged it; whole, or not shown while its column is mostly out of view.
  PlaceTotalsOverColumns(*this, *list, TotalsOfList(listId), TotalsRowY(listId, height()), kTotalHeight);
}

void CReportsView::OnValueTextChanged() {
  if (m_Fitting) return;
  for (int id : TotalsListsOfKind(m_Kind))
    if (GDataListCtrl* list = List(id); list && TotalsNeedWiderColumns(*list, TotalsOfList(id))) {
      FitColumns();
      return;
    }
  AlignTotals();
}

void CReportsView::LayoutAll() {
  if (!m_Accounts) return;
  const int w = width();
  const int h = height();
  auto control = [this](int id) { return Control(id); };
  PlaceListScreenButtons(control);
  // The account panel and the criteria panel, the status texts between its
  // choosers and its range.
  PlaceAccountPanel(Control(1103), m_Accounts, 58);
  // The choosers narrow on a small window to leave the status texts room.
  const int chooserRight = ChoosersRight(w);
  PlaceSelectorPanel(w,
                     {1267, ctl::kModeChooser, 1114, ctl::kViewChooser, 1261, ctl::kRangeTypeChooser, 1259,
                      ctl::kFromDate, 1260, ctl::kToDate, 1106, ctl::kYearChooser, 1109, ctl::kPeriodChooser},
                     control, chooserRight);
  const int statusLeft = chooserRight + PanelShift() + 10;
  const int statusRight = std::max(statusLeft + 20, w - 255);
  Place(Control(1116), statusLeft, 35, statusRight, 51);
  Place(Control(1482), statusLeft, 35, statusRight, 85);

  // The report lists, each with its caption frame above it.
  for (int id : {1075, 1076, 1077, 1082, 1367, 1347, 1187, 1079}) {
    const Rect r = ListRect(id, w, h);
    Place(List(id), r.left, r.top, r.right, r.bottom);
  }
  // A caption frame is as tall as its caption needs, at least as tall as
  // laid out; it grows upwards from its list, which keeps its place.
  auto captionSize = [this](int frameId, int height) {
    auto* frame = dynamic_cast<GBitmapFrame*>(Control(frameId));
    return frame ? frame->WholeCaptionSize().expandedTo(QSize(300, height)) : QSize(300, height);
  };
  auto frameAbove = [&](int frameId, int listId, int height) {
    const Rect r = ListRect(listId, w, h);
    const QSize size = captionSize(frameId, height);
    Place(Control(frameId), r.left, r.top - size.height(), r.left + size.width(), r.top);
  };
  frameAbove(1022, 1075, 16);
  frameAbove(1025, 1076, 16);
  frameAbove(1027, 1077, 16);
  frameAbove(1030, 1082, 16);
  // Form 6781's totals begin at its second column: its caption sits a row
  // higher, growing down to the totals row, then upwards.
  const QSize size6781 = captionSize(1366, 20);
  const int bottom6781 = std::max(117, std::min(97 + size6781.height(), TotalsRowY(1367, h)));
  Place(Control(1366), kListLeft, bottom6781 - size6781.height(), kListLeft + size6781.width(), bottom6781);
  frameAbove(1355, 1347, 20);
  frameAbove(1481, 1187, 20);
  frameAbove(1078, 1079, 20);
  // The wash-sale summary in two rows of three pairs; a caption is never
  // narrower than its text, and the pairs move apart for it.
  const int caption = WashCaptionWidth();
  const int pitch = caption + 110;
  for (int i = 0; i < 6; ++i) {
    const int left = 11 + (i % 3) * pitch;
    const int top = i < 3 ? 94 : 111;
    Place(Control(kWashPairs[i].first), left, top, left + caption, top + kTotalHeight + 1);
    Place(Control(kWashPairs[i].second), left + caption + 2, top, left + caption + 102, top + kTotalHeight + 1);
  }
  FitColumns();
}

namespace {
// Where the Display Mode and Display View choosers begin, and the least
// width of the status texts beside them.
constexpr int kChoosersLeft = 240;
constexpr int kStatusLeast = 160;
}  // namespace

int CReportsView::WashCaptionWidth() const {
  int caption = 160;
  for (const auto& [label, value] : kWashPairs)
    if (QWidget* c = Control(label)) caption = std::max(caption, c->sizeHint().width());
  return caption;
}

int CReportsView::ChoosersRight(int w) const {
  int widest = 0;
  for (int id : {ctl::kModeChooser, ctl::kViewChooser})
    if (const GChooserButton* chooser = Chooser(id)) widest = std::max(widest, chooser->sizeHint().width());
  return std::max(std::clamp(w - 400, 390, 490), kChoosersLeft + widest);
}

QSize CReportsView::minimumSizeHint() const {
  const QSize least = GScreenView::minimumSizeHint();
  // The choosers, 10 pixels, the status texts and the range panel's 255.
  const int choosers = ChoosersRight(0) + PanelShift();
  // The wash-sale summary's three pairs side by side.
  const int wash = 11 + 3 * (WashCaptionWidth() + 110);
  return QSize(std::max({least.width(), choosers + 10 + kStatusLeast + 255, wash}), least.height());
}

bool CReportsView::eventFilter(QObject* watched, QEvent* event) {
  // Only a change of width: a sideways scroll bar that comes with columns
  // the user widened takes height alone.
  const auto* resized = event->type() == QEvent::Resize ? static_cast<QResizeEvent*>(event) : nullptr;
  if (resized && !m_Fitting && resized->oldSize().width() != resized->size().width())
    for (int id : ListsOfKind(m_Kind))
      if (GDataListCtrl* list = List(id); list && list->viewport() == watched) {
        FitColumns();
        break;
      }
  return GScreenView::eventFilter(watched, event);
}

void CReportsView::resizeEvent(QResizeEvent* event) {
  GScreenView::resizeEvent(event);
  LayoutAll();
}

void CReportsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = width();
  const int h = height();
  PaintScreenTop(painter, w, h, true);
  // Behind the report area: the totals rows' band of the kind.
  int top = 97;
  switch (m_Kind) {
    case ReportsViewTypeIRSSchD:
    case ReportsViewTypeSchD:
    case ReportsViewTypeTaxSchD:
    case ReportsViewTypeMtoM:
      top = 115;
      break;
    case ReportsViewType1256:
    case ReportsViewTypeWashSales:
      top = 92;
      break;
    default:
      break;
  }
  // The band reaches above every caption frame shown on it, also one that
  // grew for its caption.
  for (int id : PanelOf(m_Kind).frames)
    if (QWidget* frame = Control(id); frame && frame->isVisibleTo(this)) top = std::min(top, frame->y() - 4);
  PaintFramedBox(painter, 5, top, w - 5, h - 5);
}
