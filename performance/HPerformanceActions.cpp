/*
 * Carries out the commands of the Performance screen: adding, changing, deleting and closing
 * positions, keeping the option ROI entries, and updating prices. A command asks the displayView
 * hook which view is shown, takes that view's list, and reads the chosen row as plain texts by
 * cell index. Those texts become a sheet request, a dialog call, a database change or a page
 * message. The edit dialogs come from PerformanceEditDialogs and may be unset, so both the button
 * states and the commands test them before use. Where a dialog or a deletion here succeeds,
 * Refreshed tells the screen through the onAccountChange hook to load its data again.
 */
#include "performance/HPerformanceActions.h"

#include <cmath>
#include <map>

#include "core/EnumTypes.h"
#include "core/HFieldRecord.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/prices/PriceUpdateDlg.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransEditRestriction.h"
#include "performance/ChosenTransactionAdd.h"
#include "performance/COptionsROIEntryDlg.h"
#include "performance/PerfRealized.h"
#include "performance/PerformanceControlIds.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"
#include "screens/PageRegistry.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/framework/ControlInterfaces.h"
#include "screens/transactions/TransactionRemoval.h"

namespace {

const unsigned int kExclamation = platform::kMbOk | platform::kMbIconWarning;
const unsigned int kInformation = platform::kMbOk | platform::kMbIconInformation;
// A question whose Yes removes data: No is the default.
const unsigned int kRemovalQuestion = platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2;

// OnEditCommand maps the first id to adding a position (sheet mode 2) and the second to adding a
// watch list entry (mode 4), whatever view is shown.
constexpr int kEditPositionMonitor = 32821;
constexpr int kEditWatchList = 32819;

// The cells of the lists that the actions read.
namespace risk {
// These are zero-based indexes into the row texts a list returns. They must follow the list's
// column order: Cell gives an empty text past the end of a row, so an index that is too large
// raises no error.
constexpr size_t kKey = 0, kSymbol = 1, kTransId = 15;
}
namespace roi {
constexpr size_t kOption = 1, kUnderlying = 4;
}
namespace unrealized {
constexpr size_t kSymbol = 1, kQuantity = 3, kPrice = 4, kAccount = 11, kAction = 12, kDate = 13, kTransId = 14;
}
namespace options {
// The action is held here as text, whereas the unrealized list holds it as a number. Code that
// serves both lists has to convert one of them.
constexpr size_t kTransId = 0, kDate = 1, kSymbol = 2, kAction = 4, kQuantity = 5, kPrice = 6, kAccount = 14;
}

// A row shorter than expected reads as empty cells. Callers rely on this: an empty transaction id,
// for example, means that the position has no transaction to check or remove.
std::string Cell(const std::vector<std::string>& row, size_t index) {
  return index < row.size() ? row[index] : std::string();
}

// The second half of "Cannot delete the specified Position. Please ..." by
// the edit restriction of the position's transaction.
std::string RestrictionText(int restriction) {
  // Only restrictions that the user can lift in another dialog get their own wording.
  // DeleteRiskPosition answers the unread groups, restriction 8 and made-by-action cases before it
  // comes here; otherwise they would get the general event text of the default branch.
  switch (restriction) {
    case 1:
      return "unlock the associated open Transaction first using Change Groups View in the Groups Screen";
    case 2:
      return "ungroup the associated open Transaction first using Change Groups View in the Groups Screen";
    case 3:
      return "remove the Journal Out event on the associated open Transaction first using Journal Out Event Dialog";
    case 4:
      return "remove the Mark-toMarket event on the associated open Transaction first using Mark-toMarket Dialog";
    case 6:
      return "remove the Exercise/Assign/Expire event on the associated open Transaction first using "
             "Exercise/Assign/Expire Options Dialog";
    default:
      return "remove any type of event being applied on the associated open Transaction first";
  }
}

void RegisterActionStrings() {
  // The lookup makes repeated calls harmless: once the text is registered, nothing is added again.
  // Call this before showing kStrUnableToDelete by its id.
  if (!platform::LoadStringById(kStrUnableToDelete).empty()) return;
  platform::RegisterStrings({{kStrUnableToDelete, "Unable to Delete Transaction(s)."}});
}

}  // namespace

const char* const HPerformanceActions::kInvalidActionMessage = "Please Select a Valid Action";
const char* const HPerformanceActions::kFutureRangeMessage =
    "This feature is not supported for a date range greater then the current date.";
const char* const HPerformanceActions::kShortRangeMessage =
    "This feature is not supported for a range less than 1 week. \nIt is on our list of enhancement requests. "
    "When this \nbecomes available we will update our web site with an announcement.";

HPerformanceActions::HPerformanceActions(IPageHost& host, ViewHooks hooks) : m_Host(host), m_Hooks(std::move(hooks)) {}

// The default covers views 0 and 1 but also charts and the unknown view -1. A match with the risk
// list therefore does not prove that a risk view is shown, and callers must check the view as
// well.
int HPerformanceActions::TableOfView(int view) {
  switch (view) {
    case 2: return ctl::kPerfRoiList;
    case 3: return ctl::kPerfUnrealizedList;
    case 4: return ctl::kPerfOptionsList;
    default: return ctl::kPerfRiskList;
  }
}

// Without the hook the view is -1, which matches no branch of the dispatchers, so add, modify and
// delete do nothing.
int HPerformanceActions::View() const { return m_Hooks.displayView ? m_Hooks.displayView() : -1; }

HDataControl* HPerformanceActions::List(int tableId) const { return m_Host.GetDataControl(tableId); }

std::vector<std::vector<std::string>> HPerformanceActions::SelectedRows(int tableId) const {
  std::vector<std::vector<std::string>> rows;
  HDataControl* list = List(tableId);
  if (!list) return rows;
  std::vector<int> selection;
  list->GetSelection(selection);
  for (int index : selection) {
    HRow row;
    // GetRowAt reports success as true, unlike GetRow, which reports failure as a negative number.
    // A selected row that cannot be read is left out, so the result may be shorter than the
    // selection.
    if (list->GetRowAt(index, row)) rows.push_back(row);
  }
  return rows;
}

// Succeeds only when exactly one row is selected and the list also has a current row. The
// selection is used for its count, and the row is read at the current position. The caller's row
// is written only on success, because the text is first read into a local.
bool HPerformanceActions::SingleSelectedRow(int tableId, std::vector<std::string>& row) const {
  HDataControl* list = List(tableId);
  if (!list) return false;
  std::vector<int> selection;
  list->GetSelection(selection);
  if (selection.size() != 1) return false;
  const int mark = list->GetCurSel();
  if (mark < 0) return false;
  HRow shown;
  if (list->GetRow(mark, shown) < 0) return false;
  row = shown;
  return true;
}

void HPerformanceActions::Refreshed() {
  if (m_Hooks.onAccountChange) m_Hooks.onAccountChange();
}

int HPerformanceActions::OpenSheet(const TransSheetRequest& request) {
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  // An unset sheet counts as cancelled, so callers that compare with kIdOk skip their refresh
  // without a test of their own.
  if (!dialogs.transactionSheet) return platform::kIdCancel;
  return dialogs.transactionSheet(request);
}

// ------------------------------------------------------------------ dispatch

void HPerformanceActions::OnAdd() {
  const int view = View();
  // View 0 shows the open positions and view 1 the watch list, so view != 0 is the watchList
  // argument.
  if (view == 0 || view == 1) AddMonitoredTransaction(view != 0);
  else if (view == 2) AddRoiEntry();
  else if (view == 3 || view == 4) AddOpenTransaction();
}

void HPerformanceActions::OnModify() {
  const int view = View();
  if (view == 0 || view == 1) ModifyRiskPosition();
  else if (view == 2) ModifyRoiEntry();
  else if (view == 3 || view == 4) ModifyOpenPosition();
}

void HPerformanceActions::OnDelete() {
  const int view = View();
  if (view == 0 || view == 1) DeleteRiskPosition();
  else if (view == 2) RemoveRoiEntry();
  else if (view == 3 || view == 4) DeleteOpenPositions();
}

void HPerformanceActions::OnDoubleClick(int tableId) {
  // Asking for the button state keeps a double click from doing what the Modify button would not
  // allow, such as modifying when the needed dialog is unset.
  if (tableId == TableOfView(View()) && UpdateButtons().modify) OnModify();
}

int HPerformanceActions::OnKeyDown(int tableId, int key) {
  // The key counts only when it comes from the list of the view on screen. For a chart view the
  // risk list would match here, but OnDelete then finds no branch for the view.
  if (key == kDeleteKey && tableId == TableOfView(View())) OnDelete();
  return 0;
}

void HPerformanceActions::OnEditCommand(int command) {
  if (command == kEditPositionMonitor) AddMonitoredTransaction(false);
  else if (command == kEditWatchList) AddMonitoredTransaction(true);
}

HPerformanceActions::ButtonStates HPerformanceActions::UpdateButtons() const {
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  const int view = View();
  ButtonStates states;
  bool canModify = false, canDelete = true;
  switch (view) {
    case 0:
    case 1:
      // Adding asks for the transaction type first and opens the sheet second, so both dialogs
      // must be set. Modifying goes straight to the sheet and needs only that one.
      states.add = dialogs.chooseTransactionType && dialogs.transactionSheet;
      canModify = static_cast<bool>(dialogs.transactionSheet);
      break;
    case 2:
      // The ROI entries use COptionsROIEntryDlg, which is built here directly, so no dialog hook
      // has to be set.
      states.add = canModify = true;
      break;
    case 3:
    case 4:
      states.add = static_cast<bool>(dialogs.chooseTransactionType);
      canModify = static_cast<bool>(dialogs.modifyTransaction);
      break;
    default:
      canDelete = false;
      break;
  }
  HDataControl* list = List(TableOfView(view));
  std::vector<int> selection;
  if (list) list->GetSelection(selection);
  // Modifying takes one row, while removing needs at least one. With two rows selected in view 4,
  // modify is off and remove stays on.
  states.modify = canModify && selection.size() == 1;
  states.remove = canDelete && !selection.empty();
  return states;
}

// Command numbers have a meaning only together with their list: 1 closes a position in the
// unrealized and options lists but modifies one in the risk list, where closing or opening is 3.
// OnContextCommand must be changed along with these items.
std::vector<HPerformanceActions::MenuItem> HPerformanceActions::ContextMenu(int tableId) const {
  const int view = View();
  if (tableId == ctl::kPerfUnrealizedList || (tableId == ctl::kPerfOptionsList && view == 4)) {
    if (!PerformanceEditDialogs().transactionSheet) return {};
    return {{false, "Close this Position", 1}};
  }
  if (tableId == ctl::kPerfRiskList && (view == 0 || view == 1)) {
    const bool sheet = static_cast<bool>(PerformanceEditDialogs().transactionSheet);
    return {{false, "Modify Position", 1, sheet},
            {false, "Delete Position", 2},
            {true, "", 0},
            {false, view == 0 ? "Close this Position" : "Open this Position", 3, sheet}};
  }
  return {};
}

void HPerformanceActions::OnContextCommand(int tableId, int command) {
  // The menu is built again to find out whether the item is disabled at this moment, so a command
  // sent for a disabled item has no effect.
  for (const MenuItem& item : ContextMenu(tableId))
    if (item.command == command && !item.enabled) return;
  if (tableId == ctl::kPerfRiskList) {
    if (command == 1) {
      OnModify();
    } else if (command == 2) {
      OnDelete();
    } else if (command == 3) {
      std::vector<std::string> row;
      if (!SingleSelectedRow(tableId, row)) return;
      TransSheetRequest request;
      // The mode follows the caption of the item: 11 closes a position of view 0, and 10 opens one
      // from the watch list. The key is the position's id, not that of its transaction.
      request.mode = View() == 0 ? 11 : 10;
      request.key = Cell(row, risk::kKey);
      if (OpenSheet(request) == platform::kIdOk) Refreshed();
    }
    return;
  }
  if (command == 1) ClosePosition(tableId);
}

// ------------------------------------------------------------------- adding

void HPerformanceActions::AddMonitoredTransaction(bool watchList) {
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  if (!dialogs.chooseTransactionType || !dialogs.transactionSheet) return;
  int securityType = -1, action = -1;
  // Cancelling the type choice ends the command before a sheet is opened or anything is refreshed.
  if (!dialogs.chooseTransactionType(2, securityType, action)) return;
  TransSheetRequest request;
  request.mode = watchList ? 4 : 2;
  request.securityType = securityType;
  request.action = action;
  if (OpenSheet(request) == platform::kIdOk) Refreshed();
}

void HPerformanceActions::AddOpenTransaction() {
  if (AddTransactionOfChosenType() == platform::kIdOk) Refreshed();
}

// --------------------------------------------------------------- ROI entries

bool HPerformanceActions::RunRoiDialog(const std::string& symbol) {
  // An empty symbol opens the dialog for a new entry, and any other symbol is set in it
  // beforehand. The screen is refreshed only after OK.
  COptionsROIEntryDlg dialog;
  if (!symbol.empty()) dialog.SetSymbol(symbol);
  if (dialog.DoModal() != platform::kIdOk) return false;
  Refreshed();
  return true;
}

void HPerformanceActions::AddRoiEntry() { RunRoiDialog(""); }

void HPerformanceActions::ModifyRoiEntry() {
  std::vector<std::string> row;
  // The empty symbol has to be refused here, since RunRoiDialog would take it as a request for a
  // new entry.
  if (!SingleSelectedRow(ctl::kPerfRoiList, row) || Cell(row, roi::kOption).empty()) return;
  RunRoiDialog(Cell(row, roi::kOption));
}

void HPerformanceActions::RemoveRoiEntry() {
  HDataControl* list = List(ctl::kPerfRoiList);
  if (!list || list->GetCurSel() < 0) return;
  HRow row;
  // The row is read before the question is asked, so the entry removed is the one that was current
  // at that time.
  if (list->GetRow(list->GetCurSel(), row) < 0) return;
  if (ShowMessage("Do you really want to remove selected option security from ROI list?", kRemovalQuestion) !=
      platform::kIdYes)
    return;
  HSymboDAO dao;
  // Removing an entry only switches off the ROI mark of the option's symbol; no transaction is
  // deleted by this call.
  if (dao.SetShowRoi(false, Cell(row, roi::kOption)))
    Refreshed();
  else
    ShowMessage("Error deleting entry.", kExclamation);
}

// ----------------------------------------------------------------- modifying

void HPerformanceActions::ModifyRiskPosition() {
  std::vector<std::string> row;
  if (!SingleSelectedRow(ctl::kPerfRiskList, row)) return;
  const std::string key = Cell(row, risk::kKey);
  const int view = View();
  // Only an open position is checked against its transaction. A watch list row skips this block
  // and opens the sheet directly in mode 5.
  if (view == 0) {
    TransRecord transaction;
    HFieldRecord position;
    HTransDAO store;
    // The lookup turns the position id into its transaction. If it fails, the command ends without
    // a message.
    if (!store.GetPositionTransaction(key, transaction, position, false)) return;
    const std::string transId = transaction.Get(TransColumnId);
    unsigned msgId = 0;
    // A lot a corporate action made opens in the sheet, which keeps what the
    // action gave it and lets its account, note and fees change.
    if (GetTransEditRestriction(transId) != kTransEditMadeByAction && !CanModifyTransaction(transId, msgId, true)) {
      // A refusal that leaves msgId at 0 ends the command. One that sets it opens the sheet in
      // mode 14, keyed by the transaction's id instead of the position's. The result of that sheet
      // is not used, so no refresh follows.
      if (msgId == 0) return;
      TransSheetRequest request;
      request.mode = 14;
      request.key = transId;
      OpenSheet(request);
      return;
    }
  }
  TransSheetRequest request;
  request.mode = view == 0 ? 3 : 5;
  request.key = key;
  if (OpenSheet(request) != platform::kIdOk) return;
  // The list is redrawn before Refreshed runs, and both happen only after OK.
  if (m_Hooks.redrawTable) m_Hooks.redrawTable(ctl::kPerfRiskList);
  Refreshed();
}

void HPerformanceActions::ModifyOpenPosition() {
  const PerfEditDialogs& dialogs = PerformanceEditDialogs();
  const int view = View();
  if (!dialogs.modifyTransaction || (view != 3 && view != 4)) return;
  std::vector<std::string> row;
  if (!SingleSelectedRow(TableOfView(view), row)) return;
  std::string id, actionText, symbol;
  double quantity = 0.0;
  PackedTime date = 0;
  // Both branches must deliver the same five values. The unrealized list's action number goes
  // through PerfActionText, because modifyTransaction takes the action as text, which the options
  // list already holds.
  if (view == 4) {
    id = Cell(row, options::kTransId);
    actionText = Cell(row, options::kAction);
    symbol = Cell(row, options::kSymbol);
    quantity = StrToDouble(Cell(row, options::kQuantity));
    date = ParseDateTime(Cell(row, options::kDate));
  } else {
    id = Cell(row, unrealized::kTransId);
    actionText = PerfActionText(StrToInt(Cell(row, unrealized::kAction)));
    symbol = Cell(row, unrealized::kSymbol);
    quantity = StrToDouble(Cell(row, unrealized::kQuantity));
    date = ParseDateTime(Cell(row, unrealized::kDate));
  }
  if (dialogs.modifyTransaction(id, actionText, symbol, quantity, date)) Refreshed();
}

// Builds the closing trade from the texts of the open position's row and offers it in the sheet.
// Nothing is stored here: the user can still cancel, and the screen is refreshed only after OK. A
// table other than the two position lists is ignored.
void HPerformanceActions::ClosePosition(int tableId) {
  std::vector<std::string> row;
  if (!SingleSelectedRow(tableId, row)) return;
  std::string symbol, account, quantity, price, date;
  int openAction = -1;
  if (tableId == ctl::kPerfUnrealizedList) {
    symbol = Cell(row, unrealized::kSymbol);
    account = Cell(row, unrealized::kAccount);
    quantity = Cell(row, unrealized::kQuantity);
    price = Cell(row, unrealized::kPrice);
    openAction = StrToInt(Cell(row, unrealized::kAction));
    date = Cell(row, unrealized::kDate);
  } else if (tableId == ctl::kPerfOptionsList) {
    symbol = Cell(row, options::kSymbol);
    account = Cell(row, options::kAccount);
    quantity = Cell(row, options::kQuantity);
    price = Cell(row, options::kPrice);
    // The closing action is looked up by number, so the options list's action text is turned back
    // into its enum value.
    openAction = GetEnumValue("TransAction", Cell(row, options::kAction));
    date = Cell(row, options::kDate);
  } else {
    return;
  }
  HSymbolCache* cache = HSymbolCache::Instance();
  // Without a symbol cache the security is treated as a stock, which also decides the closing
  // action chosen next.
  const int securityType = cache ? cache->GetSymbolType(symbol) : SecurityTypeStock;
  const int action = HSecurityTypeRules::GetFirstClosingAction(securityType, openAction);
  const double amount = StrToDouble(quantity);
  // The closing action carries the direction, so the quantity is passed without its sign: a short
  // position of -300 is closed with 300. A positive quantity keeps the text shown in the list.
  if (amount < 0) quantity = FormatNumber(std::fabs(amount), false, 6, true);
  const PackedTime now = GetNowValue();
  const PackedTime open = ParseDateTime(date);
  // The close is dated now, unless the position opened later than now but no later than
  // RangeEndDate(1). It then takes the opening time, so that it does not come before the open. At
  // 10:00, a position opened at 15:30 within that limit is closed at 15:30.
  const PackedTime tradeDate = (open > now && open <= RangeEndDate(1)) ? open : now;

  TransSheetRequest request;
  request.mode = 9;
  // This request hands over prepared field values instead of a key, and hasRow marks them as
  // present. The trade date goes in as the packed number in text form, not as the date text of the
  // list.
  request.hasRow = true;
  request.row.Set(TransColumnSymName, symbol);
  request.row.Set(TransColumnAcctId, account);
  request.row.Set(TransColumnDtTrade, std::to_string(tradeDate));
  request.row.Set(TransColumnPos, "2");
  request.row.Set(TransColumnAction, std::to_string(action));
  request.row.Set(TransColumnQty, quantity);
  request.row.Set(TransColumnUnitPrice, price);
  if (OpenSheet(request) == platform::kIdOk) Refreshed();
}

// ------------------------------------------------------------------ deleting

void HPerformanceActions::DeleteRiskPosition() {
  std::vector<std::string> row;
  if (!SingleSelectedRow(ctl::kPerfRiskList, row)) return;
  const std::string positionId = Cell(row, risk::kKey);
  const std::string transId = Cell(row, risk::kTransId);
  // All restriction checks come before the question, so the user is not asked to confirm a
  // deletion that would be refused. A position without a transaction id has nothing to check.
  if (!transId.empty()) {
    const int restriction = GetTransEditRestriction(transId);
    // The special codes must be tested before the general nonzero test below, which would accept
    // them too and show advice that does not fit.
    if (restriction == kTransEditGroupsUnread) {
      RegisterTransEditTexts();
      ShowMessageId(TransEditDeleteMessage(restriction), kExclamation);
      return;
    }
    if (restriction == 8 || restriction == kTransEditMadeByAction) {
      ShowMessage(TransEditRefusalText(transId, TransEditDeleteMessage(restriction)), kExclamation);
      return;
    }
    if (restriction != 0) {
      ShowMessage("Cannot delete the specified Position. Please " + RestrictionText(restriction), kExclamation);
      return;
    }
  }
  if (ShowMessage("Are you sure you want to delete the selected position?", kRemovalQuestion) != platform::kIdYes) return;
  // The position and its transaction go together or not at all; the
  // transaction's removal records it in the month's file before deleting it.
  // Its commit applies the corporate actions again: refused, nothing is
  // deleted and the refusal is told.
  Database* db = Database::Instance();
  bool done = db && db->BeginTransaction();
  bool written = false;
  if (done) {
    HPositionDAO positions;
    // Written keeps whether both removals succeeded, while done goes on to include the commit. The
    // difference later separates a refused commit from a failed removal. A failed DeletePosition
    // leaves the transaction's removal untried.
    done = written = positions.DeletePosition(positionId) && (transId.empty() || RemoveTransactionsToFile({transId}));
    // EndTransaction stands first so that it runs even when a removal failed, with 2 to undo the
    // work. With the operands swapped, the && would skip it and leave the database transaction
    // open.
    done = db->EndTransaction(done ? 1 : 2) && done;
  }
  if (!done) {
    // The commit's reason is asked for only if both removals had succeeded. If, say, the removal
    // to the file fails, written is false, the refusal stays empty and the general message is
    // shown.
    const std::string refusal = written ? CommitFailureText("") : std::string();
    if (!refusal.empty()) {
      ShowMessage(refusal, kExclamation);
      return;
    }
    RegisterActionStrings();
    ShowMessageId(kStrUnableToDelete, kExclamation);
    return;
  }
  // The follow-up is needed only when a stored transaction was removed; a position on its own just
  // needs the screen refreshed.
  if (!transId.empty()) FollowStoredRefresh("The position and its transaction were deleted.");
  Refreshed();
}

void HPerformanceActions::DeleteOpenPositions() {
  const int view = View();
  if (view != 3 && view != 4) return;
  const int tableId = TableOfView(view);
  // Entries are keyed by transaction id, so two selected rows with the same id become one entry
  // holding the later row's symbol and action.
  TransactionSelection selection;
  for (const std::vector<std::string>& row : SelectedRows(tableId)) {
    if (view == 4)
      selection[Cell(row, options::kTransId)] = {Cell(row, options::kSymbol), Cell(row, options::kAction)};
    else
      selection[Cell(row, unrealized::kTransId)] = {Cell(row, unrealized::kSymbol),
                                                    PerfActionText(StrToInt(Cell(row, unrealized::kAction)))};
  }
  // The page that handles the message does the deleting. It receives the address of a local
  // variable, so it must finish with the selection before the call returns and must not keep the
  // pointer.
  if (!selection.empty()) m_Host.SendPageMessage(PageMsgDelete, reinterpret_cast<std::intptr_t>(&selection));
  // The selection is cleared even if nothing was sent. The list is fetched only now, after the
  // message has been handled.
  if (HDataControl* list = List(tableId)) list->ClearSelection();
}

// -------------------------------------------------------------------- prices

void HPerformanceActions::UpdatePrices() {
  const int view = View();
  // The market timing chart has no list to take symbols from, so its date range is checked instead
  // and no price dialog is opened. The hook supplies the range if it is set; otherwise both date
  // pickers must exist and give a date.
  if (view == 15) {
    COleDateTime from, to;
    bool ok = false;
    if (m_Hooks.marketTimingRange) {
      ok = m_Hooks.marketTimingRange(from, to);
    } else {
      HDateControl* fromPicker = m_Host.GetDateControl(ctl::kPerfFromDate);
      HDateControl* toPicker = m_Host.GetDateControl(ctl::kPerfToDate);
      ok = fromPicker && toPicker && fromPicker->GetTime(from) && toPicker->GetTime(to);
    }
    if (!ok) return;
    // Whole days: a range ending today is not in the future.
    const double firstDay = std::floor(from.m_dt);
    const double lastDay = std::floor(to.m_dt);
    const double today = std::floor(HDateTimeToOleDate(GetNowValue()).m_dt);
    if (lastDay > today) {
      ShowMessage(kFutureRangeMessage, kInformation);
      return;
    }
    // Both end days count. From the 1st to the 7th is 6 + 1 = 7 days and passes; to the 6th it is
    // 6 and is refused. A range whose end lies before its start gives 0 or less and is refused as
    // well.
    if (lastDay - firstDay + 1 < 7) {
      ShowMessage(kShortRangeMessage, kInformation);
      return;
    }
    m_Host.SendPageMessage(PageMsgPricesUpdated, 0);
    if (m_Hooks.redrawChartFrame) m_Hooks.redrawChartFrame();
    return;
  }
  // Of the views above 4 only the market timing chart updates prices; the others end here.
  if (view < 0 || view > 4) return;
  const std::vector<std::string> symbols = PriceUpdateSymbols();
  PriceUpdateDlg dialog(0);
  dialog.AddSymbols(symbols);
  if (dialog.DoModal() != platform::kIdOk) return;
  m_Host.SendPageMessage(PageMsgPricesUpdated, 0);
  if (m_Hooks.redrawChartFrame) m_Hooks.redrawChartFrame();
}

std::vector<std::string> HPerformanceActions::PriceUpdateSymbols() const {
  std::vector<std::string> symbols;
  const int view = View();
  if (view < 0 || view > 4) return symbols;
  HDataControl* list = List(TableOfView(view));
  if (!list) return symbols;
  // Takes every readable row of the list, selected or not, and does not drop repeats. Two options
  // on one underlying in the ROI list give four symbols, with the underlying twice.
  for (int item = 0; item < list->GetCount(); ++item) {
    HRow row;
    if (list->GetRow(item, row) < 0) continue;
    if (view == 2) {
      symbols.push_back(Cell(row, roi::kOption));
      symbols.push_back(Cell(row, roi::kUnderlying));
    } else if (view == 4) {
      symbols.push_back(Cell(row, options::kSymbol));
    } else if (view == 3) {
      symbols.push_back(Cell(row, unrealized::kSymbol));
    } else {
      symbols.push_back(Cell(row, risk::kSymbol));
    }
  }
  return symbols;
}
