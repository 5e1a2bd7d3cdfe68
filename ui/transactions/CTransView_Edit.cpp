// Editing from the Transactions screen: the Add and Modify buttons, the
// list's double click, Enter and menu keys and its row menu with the repairs,
// and Adjust Trades # Sequence, all handed to the editing model
// (HTransEditor) with the values of the list's rows.
#include <QAbstractButton>
#include <QHeaderView>
#include <QKeyEvent>

#include "core/TextConv.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/MessageBox.h"
#include "screens/EditDialogs.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransViewRules.h"
#include "ui/controls/CHoverButton.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GPopupMenu.h"
#include "ui/controls/GViewListCtrl.h"
#include "ui/transactions/CTransView.h"

using namespace transedit;

namespace {
// Page message that MoveTransactionTime sends to the model with a pointer to a TimeUpdateRequest;
// a result of -1 counts as refused.
constexpr int kMsgUpdateTime = 40;
}  // namespace

// Needs the Add and Modify buttons and the list to exist already, since it connects to them
// directly.
void CTransView::InstallEditing() {
  connect(m_Buttons[kAdd], &QAbstractButton::clicked, this, [this] { OnAdd(); });
  connect(m_Buttons[kModify], &QAbstractButton::clicked, this, [this] { OnModify(); });
  connect(m_List, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    std::vector<int> selected;
    m_List->GetSelection(selected);
    // OnModify works on the marked row, not on the index clicked, so a double click opens a dialog
    // only while exactly one row is selected.
    if (index.isValid() && selected.size() == 1) OnModify();
  });
  m_List->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_List, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    // Below the last row indexAt gives an invalid index whose row is -1, which ShowRowMenu takes
    // as "no row".
    ShowRowMenu(m_List->indexAt(point).row(), m_List->viewport()->mapToGlobal(point));
  });
}

// Returns true when the key is used up. Enter is used up even when no row or several rows are
// selected and nothing opens.
bool CTransView::OnEditKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      std::vector<int> selected;
      m_List->GetSelection(selected);
      if (selected.size() == 1) OnModify();
      return true;
    }
    case Qt::Key_Menu: {
      // The menu of the marked row, shown under it.
      const int row = m_List->GetCurSel();
      QRect rect = row >= 0 ? m_List->visualRect(m_List->model()->index(row, 0)) : QRect();
      // The menu opens a quarter of the way across the list, at x = 200 in a viewport 800 wide: at
      // the bottom edge of the marked row, or at the top of the list when no row is marked.
      const QPoint point = row >= 0 ? QPoint(m_List->viewport()->width() / 4, rect.bottom())
                                    : QPoint(m_List->viewport()->width() / 4, 0);
      ShowRowMenu(row, m_List->viewport()->mapToGlobal(point));
      return true;
    }
    default:
      return false;
  }
}

void CTransView::OnAdd() { m_Editor.Add(); }

void CTransView::OnModify() {
  const int mark = m_List->GetCurSel();
  HRow row;
  // The first cell is handed on as the transaction id, so a row without one cannot be opened.
  if (mark < 0 || m_List->GetRow(mark, row) < 0 || row.empty() || row[0].empty()) return;
  // A row may have fewer cells than the constants expect; a missing cell reads as empty text.
  auto cell = [&row](int c) { return c < static_cast<int>(row.size()) ? row[c] : std::string(); };
  if (EditTransaction(row[0], cell(kTransCellAction), cell(kTransCellSymbol), StrToDouble(cell(kTransCellQuantity)),
                      ParseDateTime(cell(kTransCellDate))))
    OnAccountSelected();
}

bool CTransView::EditTransaction(const std::string& transId, const std::string& actionText,
                                 const std::string& symbol, double quantity, PackedTime tradeDate) {
  return m_Editor.EditTransaction(transId, actionText, symbol, quantity, tradeDate);
}

// Gathers what BuildRowMenu decides from: the selection count, the clicked row and its neighbours.
// A neighbour that does not exist stays empty: with 5 rows, row 4 has row 3 above and nothing
// below. A row outside the list becomes -1 and leaves all three empty.
std::vector<MenuItem> CTransView::RowMenuItems(int row) const {
  RowMenuFacts facts;
  facts.category = Category();
  std::vector<int> selected;
  m_List->GetSelection(selected);
  facts.selected = static_cast<int>(selected.size());
  facts.rowCount = m_List->GetCount();
  facts.row = row >= 0 && row < facts.rowCount ? row : -1;
  if (facts.row >= 0) {
    m_List->GetRow(facts.row, facts.clicked);
    if (facts.row > 0) m_List->GetRow(facts.row - 1, facts.above);
    if (facts.row + 1 < facts.rowCount) m_List->GetRow(facts.row + 1, facts.below);
    if (facts.clicked.size() > kTransCellSymbol)
      facts.securityType = HSymbolCache::Instance(true)->GetSymbolType(facts.clicked[kTransCellSymbol]);
  }
  return BuildRowMenu(facts);
}

void CTransView::ShowRowMenu(int row, const QPoint& globalPoint) {
  const std::vector<MenuItem> items = RowMenuItems(row);
  if (items.empty()) return;
  int command = 0;
  if (m_RowMenuChooser) {
    // A test chooses instead of the user.
    command = m_RowMenuChooser(items);
  } else {
    GPopupMenu menu;
    if (!menu.Create(-1)) return;
    for (const MenuItem& item : items)
      menu.AddItem(item.separator ? GPopupMenu::kSeparator
                   : item.enabled ? 0
                                  : GPopupMenu::kGrey | GPopupMenu::kNotSelectable,
                   item.text, item.id, -1);
    command = menu.Track(globalPoint.x(), globalPoint.y());
  }
  // The choice runs only if it matches an enabled item that is no separator, so a chooser's 0 or a
  // greyed id does nothing.
  for (const MenuItem& item : items)
    if (item.id == command && !item.separator && item.enabled) {
      OnContextCommand(command, row);
      return;
    }
}

// Add, Modify and Delete return before the row is checked, so they also work from a menu opened
// below the rows. The other commands need a row that can be read.
void CTransView::OnContextCommand(int item, int row) {
  switch (item) {
    case kItemAdd:
      OnAdd();
      return;
    case kItemModify:
      OnModify();
      return;
    case kItemDelete:
      OnDelete();
      return;
    default:
      break;
  }
  HRow clicked, above, below;
  if (row < 0 || m_List->GetRow(row, clicked) < 0) return;
  // Both commands also need a marked row with a transaction id. Only the option events rebuild the
  // lists, and only when the editor returns true.
  if (item == kItemJournalOut || item == kItemOptionEvent) {
    const int mark = m_List->GetCurSel();
    HRow marked;
    if (mark < 0 || m_List->GetRow(mark, marked) < 0 || marked.empty() || marked[0].empty()) return;
    if (item == kItemJournalOut) {
      m_Editor.OpenJournalOutEvents(marked[0],
                                    clicked.size() > kTransCellSymbol ? clicked[kTransCellSymbol] : std::string());
    } else if (m_Editor.OpenOptionEvents(marked[0])) {
      OnAccountSelected();
    }
    return;
  }
  // The repairs are recognised by range, so their ids must stay contiguous from kItemEarlier to
  // kItemSplit.
  if (item < kItemEarlier || item > kItemSplit) return;
  if (row > 0) m_List->GetRow(row - 1, above);
  if (row + 1 < m_List->GetCount()) m_List->GetRow(row + 1, below);
  // Taken before the repair, because the trade may stand in another row once the list is rebuilt.
  const std::string transId = clicked.size() > kTransCellTransId ? clicked[kTransCellTransId] : std::string();
  // When the repair returns false the list and its selection stay as they are.
  if (!m_Editor.Repair(item, clicked, above, below)) return;
  // The list as now stored, and the trade selected again.
  SendSelChange(Chooser(kViewChooser));
  ReselectTransaction(row, transId);
}

void CTransView::ReselectTransaction(int row, const std::string& transId) {
  std::vector<std::string> ids;
  const int count = m_List->GetCount();
  for (int i = 0; i < count; ++i) {
    HRow r;
    m_List->GetRow(i, r);
    // Short rows add an empty id instead of being skipped, so an index in ids is always the row
    // number.
    ids.push_back(r.size() > kTransCellTransId ? r[kTransCellTransId] : std::string());
  }
  int found = FindTransactionRow(ids, row, transId);
  // The rebuilt list has lost its selection: a trade still in its place is
  // selected there again.
  if (found < 0 && row >= 0 && row < count && !transId.empty() && ids[row] == transId) found = row;
  if (found < 0) return;
  m_List->SetCurSel(found);
  m_List->scrollTo(m_List->model()->index(found, 0));
  m_List->setFocus();
}

bool CTransView::AdjustSequenceEnabled() const {
  // May be asked before the list is built, and stays disabled while no sequence dialog is
  // installed.
  if (!m_List || !EditDialogs().adjustSequence) return false;
  std::vector<int> selected;
  m_List->GetSelection(selected);
  // The namespace must be spelled out: the member of the same name would hide the rule function.
  return transedit::AdjustSequenceEnabled(Category(), m_Mode == transview::kModeBySymbol,
                                          static_cast<int>(selected.size()));
}

void CTransView::OnAdjustSequence() {
  if (!AdjustSequenceEnabled()) return;
  const int mark = m_List->GetCurSel();
  if (mark < 0) return;
  // The dialog gets -1 for the last row and the row index otherwise: with 5 rows, mark 4 gives -1
  // and mark 3 gives 3.
  const int position = mark == m_List->GetCount() - 1 ? -1 : mark;
  bool up = true;
  if (EditDialogs().adjustSequence(position, up) != platform::kIdOk) return;
  MoveTransactionTime(mark, up);
}

bool CTransView::MoveTransactionTime(int row, bool up) {
  // The first row cannot move up nor the last one down: with 3 rows, row 0 moves only down and row
  // 2 only up.
  if ((up && row <= 0) || (!up && row >= m_List->GetCount() - 1) || row < 0) return false;
  TimeUpdateRequest request;
  request.row = row;
  request.earlier = up;
  // The request lives on this stack frame, so the pointer is valid only during the call.
  if (SendPageMessage(kMsgUpdateTime, reinterpret_cast<std::intptr_t>(&request)) == -1) return false;
  // The selection follows the trade by one row, so row 2 moved up leaves row 1 selected.
  m_List->SetCurSel(up ? row - 1 : row + 1);
  return true;
}
