// The Groups screen's workbench (view 14) and the layout of both faces.
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "core/Messages.h"
#include "platform/MessageBox.h"
#include "screens/framework/ColumnWidths.h"
#include "screens/groups/GroupsViewRules.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/ColourStatics.h"
#include "ui/controls/GChoiceComboBox.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/groups/CTaxView.h"
#include "ui/groups/WorkbenchList.h"

using namespace groupsview;

namespace {

// The captions painted on the workbench: the desktop's sans, 8 point bold.
QFont CaptionFont() {
  // Starting from the application font keeps its family; the style hint only matters when that
  // family cannot be matched.
  QFont font = QApplication::font();
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8);
  font.setBold(true);
  return font;
}

}  // namespace

// ---------------------------------------------------------------- workbench

void CTaxView::ClearManualSelections() {
  // The raised flag makes the list handlers return early while the selections are cleared. It is
  // lowered at the end, not restored, so a caller that needs it afterwards must raise it again, as
  // OnClear does. The trades list is left alone.
  m_Coordinating = true;
  for (int id : {kGroupsList, kCloseList, kOpenList}) {
    GDataListCtrl* list = List(id);
    if (!list) continue;
    list->ClearSelection();
    m_SeenSelections[list].clear();
  }
  m_Coordinating = false;
}

// Compares the list's selection with the one last seen and stores the new one on every path, so
// each change is reported once. With 2 and 5 seen, a selection of 2 alone counts as a change but
// not as a gain; 2 and 7 counts as both, because 7 is new.
bool CTaxView::SelectionChanged(GDataListCtrl* list, bool onlyGained) {
  std::vector<int> now;
  list->GetSelection(now);
  // Both the comparison and the binary search below rely on ascending order.
  std::sort(now.begin(), now.end());
  std::vector<int>& seen = m_SeenSelections[list];
  // The model's refills are no choice of the user's.
  if (auto* workbench = dynamic_cast<WorkbenchList*>(list); workbench && workbench->IsRefilling()) {
    seen = now;
    return false;
  }
  if (now == seen) return false;
  bool gained = false;
  for (int item : now)
    if (!std::binary_search(seen.begin(), seen.end(), item)) gained = true;
  seen = now;
  return !onlyGained || gained;
}

// The model hears of a focus change only when the focus really moves, so repeated choices in one
// list send no further message. The cast to IControl comes before the one to an integer, because
// the address of that base can differ from the list's own.
void CTaxView::FocusList(GDataListCtrl* list) {
  if (list->hasFocus()) return;
  list->setFocus(Qt::OtherFocusReason);
  SendPageMessage(kMsgFocusChange, reinterpret_cast<std::intptr_t>(static_cast<IControl*>(list)));
}

// A selected group excludes a selected close or open. Here a lost item counts too, so deselecting
// a group also reaches the model.
void CTaxView::OnGroupsListChanged() {
  GDataListCtrl* groups = List(kGroupsList);
  // What the list selects is kept as seen, also during a refill.
  if (!SelectionChanged(groups, false) || m_Coordinating) return;
  m_Coordinating = true;
  // The other two lists are emptied before the model is told, so it never handles the choice of a
  // group with trades still selected beside it.
  for (int id : {kCloseList, kOpenList}) {
    List(id)->ClearSelection();
    m_SeenSelections[List(id)].clear();
  }
  SendSelChange(groups);
  FocusList(groups);
  m_Coordinating = false;
  FitColumns();
}

// Only a gained item starts the work; a mere deselection is recorded as seen and goes no further.
// Groups and opens are cleared first, since a new close starts a new match.
void CTaxView::OnCloseListChanged() {
  GDataListCtrl* close = List(kCloseList);
  if (!SelectionChanged(close, true) || m_Coordinating) return;
  m_Coordinating = true;
  for (int id : {kGroupsList, kOpenList}) {
    List(id)->ClearSelection();
    m_SeenSelections[List(id)].clear();
  }
  FocusList(close);
  // The model refills the opens with the trades that can cover the close.
  SendSelChange(close);
  SendSelChange(List(kOpenList));
  m_SeenSelections[List(kOpenList)].clear();
  List(kOpenList)->GetSelection(m_SeenSelections[List(kOpenList)]);
  m_Coordinating = false;
  FitColumns();
}

// Unlike the other two handlers this one clears the groups only, so a close and its opens can be
// selected together.
void CTaxView::OnOpenListChanged() {
  GDataListCtrl* open = List(kOpenList);
  if (!SelectionChanged(open, true) || m_Coordinating) return;
  m_Coordinating = true;
  List(kGroupsList)->ClearSelection();
  m_SeenSelections[List(kGroupsList)].clear();
  // The chosen close stays chosen and keeps the focus.
  FocusList(List(kCloseList));
  SendSelChange(open);
  m_Coordinating = false;
  FitColumns();
}

// The model first gets a selection change from each emptied list and then the clear message. The
// flag is raised again because ClearManualSelections lowered it, and the second clearing drops
// whatever the model's handling left selected.
void CTaxView::OnClear() {
  ClearManualSelections();
  m_Coordinating = true;
  for (int id : {kGroupsList, kCloseList, kOpenList}) SendSelChange(List(id));
  SendPageMessage(kMsgClear, reinterpret_cast<std::intptr_t>(static_cast<IControl*>(List(kOpenList))));
  m_Coordinating = false;
  ClearManualSelections();
  FitColumns();
}

// Shared by Group, Ungroup, Lock and Unlock. The flag keeps selection notifications raised during
// the message from being sent back as new choices. Only a result of -1 is reported, and the box
// comes after the seen selections are renewed.
void CTaxView::RunGroupAction(int message, const char* failure) {
  m_Coordinating = true;
  const int result = SendPageMessage(message, 0);
  m_Coordinating = false;
  // The model's refill leaves what the lists now select as seen.
  for (int id : {kGroupsList, kCloseList, kOpenList}) {
    std::vector<int>& seen = m_SeenSelections[List(id)];
    seen.clear();
    List(id)->GetSelection(seen);
    std::sort(seen.begin(), seen.end());
  }
  if (result == -1) ShowMessage(failure, platform::kMbOk | platform::kMbIconError);
  FitColumns();
}

void CTaxView::OnGroup() { RunGroupAction(kMsgGroup, kGroupFailed); }
void CTaxView::OnUngroup() { RunGroupAction(kMsgUngroup, kUngroupFailed); }
void CTaxView::OnLock() { RunGroupAction(kMsgLock, kLockFailed); }
void CTaxView::OnUnlock() { RunGroupAction(kMsgUnlock, kUnlockFailed); }

void CTaxView::SetManualWidths() {
  const bool one = IsOneAccount(m_Accounts->currentText().toStdString());
  // The unqualified names are the control ids of the class, which hide the ManualList values of
  // the same names; hence the qualifiers on the second of each pair.
  const std::pair<int, ManualList> lists[] = {
      {kOpenList, groupsview::kOpenList}, {kCloseList, groupsview::kCloseList},
      {kGroupsList, groupsview::kGroupsList}, {kTradesList, groupsview::kTradesList}};
  for (const auto& [id, which] : lists) {
    GDataListCtrl* list = List(id);
    const std::vector<int> widths = ManualWidths(which, one);
    const int account = ManualAccountColumn(which);
    if (one)
      list->LockColumn(account);
    else
      list->UnlockColumn(account);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) list->setColumnWidth(c, widths[static_cast<size_t>(c)]);
  }
}

// Starts from the present column widths, so widths the user has dragged feed into the fit. An
// empty result leaves the list as it is.
void CTaxView::FitManualColumns() {
  const bool one = IsOneAccountNoCase(m_Accounts->currentText().toStdString());
  for (int id : {kCloseList, kOpenList, kGroupsList, kTradesList}) {
    GDataListCtrl* list = List(id);
    QHeaderView* header = list->horizontalHeader();
    std::vector<int> widths;
    for (int c = 0; c < header->count(); ++c) widths.push_back(header->sectionSize(c));
    // The ungrouped lists' Account column stays hidden for one account.
    const bool leaveOut = one && (id == kCloseList || id == kOpenList);
    // The qualifier is needed: the member function of the same name would hide the free one.
    std::vector<int> fitted = groupsview::FitManualColumns(widths, list->viewport()->width(), leaveOut);
    if (fitted.empty()) continue;
    columnwidths::KeepMinimums(fitted, list->WholeWidths());
    // Updates are held back so that the list repaints once, not after each changed column.
    list->setUpdatesEnabled(false);
    for (int c = 0; c < static_cast<int>(fitted.size()); ++c)
      if (widths[static_cast<size_t>(c)] != fitted[static_cast<size_t>(c)])
        list->setColumnWidth(c, fitted[static_cast<size_t>(c)]);
    list->setUpdatesEnabled(true);
  }
}

// ---------------------------------------------------------------- layout

void CTaxView::LayoutList() {
  const int w = std::max(width(), 600);
  const int h = std::max(height(), 340);
  const bool bySymbol = m_Mode == kModeBySymbol;
  Place(m_List, bySymbol ? 160 : 11, 145, w - 11, h - 51);
  const int ids[] = {kAdd, kModify, kDelete};
  for (int i = 0; i < 3; ++i) {
    const int left = bySymbol ? 160 + 100 * i : w / 2 - 140 + 100 * i;
    Place(m_Buttons[ids[i]], left, h - 41, left + 80, h - 11);
  }
}

// The guides split the face: x parts opens from closes, y1 and y2 start the rows above the trades
// and the groups. Each list stops 30 short of the next guide to leave room for the label under it.
void CTaxView::LayoutManual() {
  const int w = std::max(width(), 600);
  const int h = std::max(height(), 340);
  const Guides g = ManualGuides(w, h);
  Place(Control(kTransactionsLabel), 160, 104, 315, 125);
  Place(List(kOpenList), 160, g.top, g.x - 1, g.y1 - 30);
  Place(List(kCloseList), g.x, g.top, w - 11, g.y1 - 30);
  Place(Control(kOpenQuantityLabel), 160, g.y1 - 30, g.x - 1, g.y1 - 15);
  Place(Control(kCloseQuantityLabel), g.x, g.y1 - 30, w - 20, g.y1 - 15);
  Place(Control(kDetailsLabel), 160, g.y1, 315, g.y1 + 21);
  const int buttons[] = {kLock, kUnlock, kGroup, kUngroup, kClear};
  for (int i = 0; i < 5; ++i) {
    // At a width of 1000 the buttons start at 520, 615, 710, 805 and 900, and the last ends at
    // 980.
    const int left = w - 480 + 95 * i;
    Place(m_Buttons[buttons[i]], left, g.y1 + 2, left + 80, g.y1 + 22);
  }
  Place(List(kTradesList), 160, g.y1 + 30, w - 11, g.y2 - 30);
  Place(Control(kTermsLabel), 160, g.y2 - 30, w - 20, g.y2 - 15);
  Place(Control(kGroupsLabel), 160, g.y2, 315, g.y2 + 21);
  PlaceLabel(Control(kGroupsViewLabel), 330, g.y2 + 4, 365, g.y2 + 20);
  Place(Chooser(kGroupsChooser), 370, g.y2 + 4, 470, g.y2 + 20);
  Place(List(kGroupsList), 160, g.y2 + 30, w - 11, h - 11);
}

// The account box is null at first, so a resize that arrives before the controls exist does
// nothing.
void CTaxView::LayoutAll() {
  if (!m_Accounts) return;
  const int w = std::max(width(), 600);
  const int h = std::max(height(), 340);
  PlaceListScreenButtons([this](int id) { return Control(id); });
  PlaceAccountPanel(Control(kAccountsLabel), m_Accounts, 62);
  Place(Control(kSecurityTypeLabel), 15, 105, 125, 126);
  Place(m_SecurityTypes, 20, 132, 130, 150);
  Place(m_Securities, 10, 160, 145, h - 10);
  Place(m_DescriptionLabel, 15, 105, 400, 126);
  PlaceSelectorPanel(w,
                     {1377, kModeChooser, 1373, kViewChooser, 1386, kRangeChooser, 1389, kFromDate, 1390, kToDate,
                      1392, kYearChooser, 1394, kPeriodChooser},
                     [this](int id) { return Control(id); });
  if (IsManualFace()) {
    // The title stands above the painted captions.
    Place(m_Title, 330, 100, w - 15, 128);
    LayoutManual();
  } else {
    Place(m_Title, 160, 100, w - 15, 130);
    LayoutList();
  }
  // Fitting comes last because it measures the lists' viewports, which the placing above has just
  // changed.
  FitColumns();
}

void CTaxView::resizeEvent(QResizeEvent* event) {
  GScreenView::resizeEvent(event);
  LayoutAll();
}

// Uses the same size floor and guides as the layout, so that the painted frames and captions line
// up with the placed controls.
void CTaxView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = std::max(width(), 600);
  const int h = std::max(height(), 340);
  const bool bySymbol = m_Mode == kModeBySymbol;
  if (!IsManualFace()) {
    PaintListScreen(painter, w, h, bySymbol, true);
    return;
  }
  PaintScreenTop(painter, w, h, true);
  PaintFramedBox(painter, 10, 100, 145, 160);
  if (!bySymbol) return;
  const Guides g = ManualGuides(w, h);
  painter.setFont(CaptionFont());
  painter.setPen(Qt::black);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.drawText(QRect(160, 130, g.x - 161, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromLatin1(kOpenCaption));
  painter.drawText(QRect(g.x, 130, w - 11 - g.x, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QString::fromLatin1(kCloseCaption));
}
