// Editing from the Performance screen: the Add, Modify, Delete and Update
// Price buttons, the lists' double click, Delete key and context menus, and
// the Edit menu's position commands, all handed to HPerformanceActions.
#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <cmath>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "performance/HPerformanceActions.h"
#include "performance/PerformanceControlIds.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/controls/GPopupMenu.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/performance/CPerformanceView.h"

namespace {

// Sends the Delete key of a list to the actions; other keys go on.
class DeleteKeyFilter : public QObject {
 public:
  // The parent handed to QObject owns the filter, so one built with a table as parent is deleted
  // along with that table.
  DeleteKeyFilter(QObject* parent, int tableId, std::function<void(int)> onDelete)
      : QObject(parent), m_TableId(tableId), m_OnDelete(std::move(onDelete)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A press with any modifier held, such as Shift+Delete, doesn't match and goes on to the
    // table.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      m_OnDelete(m_TableId);
      // Returning true ends the event here, so the table itself never handles this key press.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  int m_TableId;
  std::function<void(int)> m_OnDelete;
};

}  // namespace

// Wires the edit controls to a new HPerformanceActions. The four buttons and the entries behind
// Control() must exist first, since connect needs the button pointers and a list that can't be
// found is skipped. The hooks capture this, which holds because the view owns the actions object.
void CPerformanceView::InstallEditing() {
  HPerformanceActions::ViewHooks hooks;
  hooks.displayView = [this] { return m_DisplayView; };
  hooks.onAccountChange = [this] { OnAccountChange(); };
  hooks.redrawTable = [this](int id) {
    // An item view paints its rows on the viewport, so that is the widget to update. An id without
    // a table casts to null and nothing is redrawn.
    if (auto* table = dynamic_cast<GDataListCtrl*>(Control(id))) table->viewport()->update();
  };
  hooks.redrawChartFrame = [this] {
    if (QWidget* frame = Control(1312)) frame->update();
    RedrawChartCaption();
  };
  hooks.marketTimingRange = [this](COleDateTime& from, COleDateTime& to) { return MarketTimingRange(from, to); };
  m_Actions = std::make_unique<HPerformanceActions>(*this, std::move(hooks));

  connect(m_Add, &QAbstractButton::clicked, this, [this] { m_Actions->OnAdd(); });
  connect(m_Modify, &QAbstractButton::clicked, this, [this] { m_Actions->OnModify(); });
  connect(m_Delete, &QAbstractButton::clicked, this, [this] { m_Actions->OnDelete(); });
  connect(m_UpdatePrice, &QAbstractButton::clicked, this, [this] { m_Actions->UpdatePrices(); });
  for (int id : {ctl::kPerfRiskList, ctl::kPerfRoiList, ctl::kPerfOptionsList, ctl::kPerfUnrealizedList}) {
    auto* table = dynamic_cast<GDataListCtrl*>(Control(id));
    if (!table) continue;
    connect(table, &QAbstractItemView::doubleClicked, this, [this, id](const QModelIndex& index) {
      if (index.isValid()) m_Actions->OnDoubleClick(id);
    });
    // The filter sits on the table rather than its viewport, because the table is what receives
    // the key presses.
    table->installEventFilter(
        new DeleteKeyFilter(table, id, [this](int tableId) { m_Actions->OnKeyDown(tableId, HPerformanceActions::kDeleteKey); }));
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, [this, id, table](const QPoint& point) {
      // The point arrives in viewport coordinates, which indexAt expects and mapToGlobal below
      // must start from. A right click below the last row opens no menu.
      if (!table->indexAt(point).isValid()) return;
      ShowEditMenu(id, table->viewport()->mapToGlobal(point));
    });
  }
}

void CPerformanceView::ShowEditMenu(int tableId, const QPoint& globalPoint) {
  const std::vector<HPerformanceActions::MenuItem> items = m_Actions->ContextMenu(tableId);
  if (items.empty()) return;
  GPopupMenu menu;
  menu.m_FrameColour = QColor(192, 192, 192);
  menu.m_BackColour = QColor(247, 247, 230);
  menu.m_TextColour = Qt::black;
  menu.m_HighlightColour = QColor(206, 207, 148);
  menu.m_HighlightTextColour = Qt::black;
  // This comes before the chooser is asked, so a menu that can't be created ends the call for a
  // test chooser too.
  if (!menu.Create(-1)) return;
  // The separator test comes first, so a separator's enabled flag has no effect. A disabled item
  // is both greyed and barred from selection.
  for (const HPerformanceActions::MenuItem& item : items)
    menu.AddItem(item.separator  ? GPopupMenu::kSeparator
                 : item.enabled ? 0
                                : GPopupMenu::kGrey | GPopupMenu::kNotSelectable,
                 item.text, item.command, -1);
  if (m_EditMenuChooser) {
    // A test chooses instead of the user.
    if (const int command = m_EditMenuChooser(items)) m_Actions->OnContextCommand(tableId, command);
    return;
  }
  if (const int command = menu.Track(globalPoint.x(), globalPoint.y())) m_Actions->OnContextCommand(tableId, command);
}

bool CPerformanceView::OnEditCommand(int id) {
  if (id != 32821 && id != 32819) return false;
  // Without the actions object the command does nothing, yet the id still counts as handled.
  if (m_Actions) m_Actions->OnEditCommand(id);
  return true;
}

void CPerformanceView::UpdateEditButtons() {
  // Lets the call pass harmlessly before InstallEditing has created the actions.
  if (!m_Actions) return;
  const HPerformanceActions::ButtonStates states = m_Actions->UpdateButtons();
  m_Add->setEnabled(states.add);
  m_Modify->setEnabled(states.modify);
  m_Delete->setEnabled(states.remove);
}

bool CPerformanceView::MarketTimingRange(COleDateTime& from, COleDateTime& to) {
  // Except for range type 1, the dates come straight from the two cells. If the From cell fails,
  // the To cell isn't read, so the caller may use the dates only when the result is true.
  if (m_DateRangeType != 1) return m_From->GetTime(from) && m_To->GetTime(to);
  const HReportCriteria& criteria = GetQuillmarkApp()->GetCriteria();
  const int year = YearOfLists(criteria.m_Year);
  PackedTime first = 0, last = 0;
  // A negative period index is taken as 0, so -1 gives the same range as the first entry.
  GetPeriodRange(year, criteria.m_PeriodIndex < 0 ? 0 : criteria.m_PeriodIndex, RangeEndDate(1), FirstYear(), first,
                 last);
  from = HDateTimeToOleDate(first);
  to = HDateTimeToOleDate(last);
  return from.GetStatus() == COleDateTime::valid && to.GetStatus() == COleDateTime::valid;
}

bool CPerformanceView::OnUpdateEditCommand(int id, CommandState& state) {
  if (id != 32821 && id != 32819) return false;
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  // The result is true for both ids even when the command ends up disabled, which tells the caller
  // the state has been set.
  state.enabled = m_Actions && dialogs.chooseTransactionType && dialogs.transactionSheet;
  return true;
}
