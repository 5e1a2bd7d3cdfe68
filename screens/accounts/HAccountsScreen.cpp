/*
 * Shows the accounts with the figures of the selected one, deletes an account and prepares the
 * status summary for print. Messages arrive at HandleMessage, which passes them to the process
 * methods; these work on the account picked in the host's list, so little happens before attach
 * supplies a host. Deletion goes from the refusal checks through the confirmation to the database,
 * and only then to the groups and selection held in memory and the other pages.
 * RenameAccountInGroups carries a changed account name into those groups.
 */
#include "screens/accounts/HAccountsScreen.h"

#include <vector>

#include "core/HTable.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"
#include "screens/HViewDataModel.h"
#include "screens/framework/ControlIds.h"
#include "screens/printouts/HStatusSummaryPrinter.h"
#include "model/tax/HGroupDAO.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/TransRecord.h"
#include "platform/PrintDevice.h"
#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const kUnableToDeleteAccount = "Unable to delete Account.";

namespace {

// Finding the first text implies that both are present, since they are registered in one call.
void RegisterTexts() {
  if (!platform::LoadStringById(kStrAccountHasLockedGroups).empty()) return;
  platform::RegisterStrings(
      {{kStrAccountHasLockedGroups,
        "You cannot delete an account that has transactions locked in groups.\nUse the Groups Screen, View = "
        "Change Groups, select the locked transaction(s)\nfrom the Groups section (it has a lock symbol on its "
        "icon) then select Unlock."},
       {kStrAccountHasGroups,
        "This account contains manually or QM generated grouped transactions. Deleting this account will delete "
        "those groups.\nAre you sure you want to delete this account?"}});
}

// The refusal of an account whose trades applied corporate actions closed
// or made: each action by kind, symbol and date, and the way on.
std::string LinkedActionsRefusal(const DBQueryResult& actions) {
  std::string text = "This account cannot be deleted: it holds transactions that these corporate actions closed or "
                     "made:\n";
  // Columns 1 to 3 hold the kind, symbol and date, giving a line such as "Split of ABC on
  // 2024-03-05". Shorter rows are left out of the list.
  for (const HRow& row : actions)
    if (row.size() >= 4) text += "\n" + row[1] + " of " + row[2] + " on " + row[3];
  text += "\n\nNothing was deleted. Delete those corporate actions first (Edit > Symbol(s) - Corporate Actions), "
          "then delete the account; enter the actions again afterwards for the accounts that still hold the symbol.";
  return text;
}

// A precision outside 0 to 6 becomes 6 decimals, so -1 gives 6 and 2 stays 2. Amount also passes
// on whether the setting was negative.
int ScreenDecimals() { return g_nScreensPrecision >= 0 && g_nScreensPrecision <= 6 ? g_nScreensPrecision : 6; }
std::string Amount(double value) { return FormatAmount(value, ScreenDecimals(), g_nScreensPrecision < 0); }

// The text of the sync range: the method as stored may be its number or its
// display text.
std::string SyncRangeText(const AccountRow& row) {
  const std::string method = Trim(row.Get(AcctColSyncMthd));
  if (method == "0" || method == "Automatic") return "Automatic";
  if (method == "1" || method == "Manual") {
    const std::string start = row.Get(AcctColSyncDtStrt);
    const std::string end = row.Get(AcctColSyncDtEnd);
    // "0/0/0" counts as an unset date. Both ends are needed for a range; a start alone still reads
    // as no range selected.
    if (!start.empty() && !end.empty() && start != "0/0/0" && end != "0/0/0") return start + " - " + end;
    return "No sync range selected";
  }
  // An unknown or empty method gives an empty text, which clears the field of the previously
  // selected account.
  return "";
}

// The symbols with transactions in the account.
std::vector<std::string> AccountSymbols(const std::string& acctId) {
  std::vector<std::string> symbols;
  HTransDAO store;
  DBQueryResult rows;
  // A failed read looks the same as an account without transactions: the caller gets no symbols
  // and so notifies none.
  if (!store.GetSymbolsWithTransactions(acctId, rows)) return symbols;
  for (const HRow& row : rows)
    if (!row.empty()) symbols.push_back(row[0]);
  return symbols;
}

// A pair is matched by the account of its open leg alone; the close leg, if present, is renamed
// along with it. The mark-to-market state is set only on matching pairs, and pairs without an open
// leg are passed over.
void RenameIn(HTaxGroup* groups, const std::string& oldName, const std::string& newName, bool markToMarket) {
  if (!groups) return;
  for (auto& entry : *groups) {
    HTaxGroupPair* pair = entry.second;
    if (!pair || !pair->m_Open || pair->m_Open->m_Account != oldName) continue;
    pair->SetMarkToMarket(markToMarket);
    pair->m_Open->m_Account = newName;
    if (pair->m_Close) pair->m_Close->m_Account = newName;
  }
}

// "YYYY-MM-DD HH:MM:SS" of the date-time.
std::string FilterDate(const HDateTime& value) {
  // Zero padding makes the order of the texts the order of time: "2024-03-05 07:08:09" sorts
  // before "2024-11-01 00:00:00". That is 19 characters, well within the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", value.GetYear(), value.GetMonth(), value.GetDay(),
                value.GetHour(), value.GetMinute(), value.GetSecond());
  return text;
}

// The position history of the filter's view, with running positions.
void PositionHistory(TransFilter filter, int view, HTable& rows) {
  // The filter is a copy, so setting its view type here does not alter the caller's, which is
  // reused for other sections.
  filter.m_nViewType = view;
  HTransDAO store;
  HTable found;
  if (!store.GetPositionList(found, filter)) return;
  PositionTotals totals;
  // Totals start fresh on each call, so running positions cover just the rows found by this one
  // query.
  store.ComputeRunningPositions(found, totals, QuantityDecimals());
  // Rows are appended, not replaced; the baseline section depends on this, as it calls once per
  // symbol with the same table.
  for (HRow& row : found) rows.push_back(std::move(row));
}

}  // namespace

HAccountsScreen::HAccountsScreen() : HPage(PageIdAccounts, "Accounts Screen") { RegisterTexts(); }

void HAccountsScreen::attach(IPageHost* host) {
  // Must be set before the list is filled, because FillAccountList gets its control from the host.
  m_host = host;
  FillAccountList();
  requestRefreshAll();
}

bool HAccountsScreen::FillAccountList() {
  HDataControl* list = m_host ? m_host->GetDataControl(ctl::kAccountChooser) : nullptr;
  if (!list) return false;
  AccountsTable accounts;
  DBQueryResult found;
  // On a failed read the method leaves before SetData, so the list keeps its earlier rows.
  if (!accounts.GetAccounts(found, "")) return false;
  HTable rows;
  for (const HRow& row : found) rows.push_back(row);
  list->SetData(rows);
  return true;
}

void HAccountsScreen::refresh() {
  BeginRefresh();
  // The list is refilled before the details, because processSelChange reads the account from the
  // list's current row.
  FillAccountList();
  processSelChange();
  EndRefresh();
}

void HAccountsScreen::refreshAll() {
  BeginRefreshAll();
  refresh();
  EndRefreshAll();
  // Comes last, after the list has been refilled, so that selections are restored against the new
  // rows.
  if (m_host) m_host->RestoreSelections();
}

// The argument is a print device only for the two print messages; the others ignore it. Unknown
// codes return 0.
int HAccountsScreen::HandleMessage(int code, std::intptr_t arg) {
  switch (code) {
    case PageMsgSelChange:
      return processSelChange();
    case PageMsgDelete:
      return processDelete();
    case PageMsgPreparePrint:
      return processPreparePrint(reinterpret_cast<platform::PrintDevice*>(arg));
    case PageMsgPrint:
      return processPrint(reinterpret_cast<platform::PrintDevice*>(arg));
    default:
      return 0;
  }
}

void HAccountsScreen::SetText(int id, const std::string& text) {
  if (ITextControl* control = m_host ? m_host->GetTextControl(id) : nullptr) control->SetText(text);
}

// The text of the selected row serves as the account id. Without a host, a list or a selection the
// result is empty, which callers take as nothing to do.
std::string HAccountsScreen::SelectedAccountId() const {
  HDataControl* list = m_host ? m_host->GetDataControl(ctl::kAccountChooser) : nullptr;
  if (!list) return "";
  const int item = list->GetCurSel();
  if (item < 0) return "";
  std::string key;
  list->GetItemText(item, key);
  return key;
}

int HAccountsScreen::processSelChange() {
  SetOp(kOpSelChange);
  // Cleared up front, so the count is blank when no account is selected or the account cannot be
  // read.
  SetText(ctl::kAcctTransactionCount, "");
  const std::string acctId = SelectedAccountId();
  if (acctId.empty()) return 0;
  AccountsTable accounts;
  AccountRow row;
  row.Set(AcctColId, acctId);
  if (!accounts.GetAccount(row)) return 0;

  const std::string broker = row.Get(AcctColBrokName);
  // The placeholder broker is shown as "None", the same replacement the account dialog makes when
  // saving.
  SetText(ctl::kAcctBroker, broker == "Choose A Broker" ? std::string("None") : broker);
  SetText(ctl::kAcctLastSync, row.Get(AcctColLastSync));
  SetText(ctl::kAcctSyncRange, SyncRangeText(row));
  SetText(ctl::kAcctLastReconciliation, row.Get(AcctColLastRec));
  HTransDAO store;
  SetText(ctl::kAcctTransactionCount, std::to_string(store.CountByAccount(acctId, "")));
  SetText(ctl::kAcctCashAvailable, Amount(StrToDouble(row.Get(AcctColCashAvail))));
  SetText(ctl::kAcctMarginBalance, Amount(StrToDouble(row.Get(AcctColMarginBalance))));
  SetText(ctl::kAcctShortBalance, Amount(StrToDouble(row.Get(AcctColShortBalance))));

  double risk = 0.0;
  HPositionDAO positions;
  // A failed read shows a risk of zero, whatever the call may have left in the variable.
  if (!positions.GetOpenRisk(acctId, risk)) risk = 0.0;
  SetText(ctl::kAcctCashAtRisk, Amount(risk));
  double startingCash = 0.0;
  // The test for zero guards the division. A risk of 500 on starting cash of 20000 gives 2.5
  // percent; with no starting cash the field reads "N/A".
  if (accounts.GetStartingCash(acctId, startingCash) && startingCash != 0.0)
    SetText(ctl::kAcctPercentAtRisk, FormatNumber(risk / startingCash * 100.0, true, ScreenDecimals(), true) + "%");
  else
    SetText(ctl::kAcctPercentAtRisk, "N/A");

  double cash = 0.0, margin = 0.0;
  // Both are reset on failure so that a half-filled pair is not shown.
  if (!store.GetAccountCashMargin(acctId, cash, margin)) cash = margin = 0.0;
  SetText(ctl::kAcctCashInUse, Amount(cash));
  SetText(ctl::kAcctMarginInUse, Amount(margin));
  return 0;
}

// Returns true when the account must stay, after telling the user why. It asks nothing and changes
// nothing; the question about ordinary groups is left to processDelete.
bool HAccountsScreen::RefuseDelete() {
  const std::string acctId = SelectedAccountId();
  if (acctId.empty()) return false;
  AccountsTable accounts;
  if (accounts.CountLockedGroups(acctId)) {
    ShowMessageId(kStrAccountHasLockedGroups, platform::kMbOk | platform::kMbIconWarning);
    return true;
  }
  // The trades an applied corporate action closed or made stay with their
  // action: the account is not deleted while one stands.
  DBQueryResult actions;
  // A failed lookup refuses the deletion too, since it is then unknown whether corporate actions
  // hold any of the trades.
  if (!accounts.GetLinkedCorporateActions(acctId, actions)) {
    ShowMessage(kUnableToDeleteAccount, platform::kMbOk | platform::kMbIconError);
    return true;
  }
  if (actions.size() > 0) {
    ShowMessage(LinkedActionsRefusal(actions), platform::kMbOk | platform::kMbIconWarning);
    return true;
  }
  return false;
}

// Returns 1 when the deletion was refused, declined or failed, and 0 when it was done or no
// account was selected.
int HAccountsScreen::processDelete() {
  SetOp(kOpDelete);
  const std::string acctId = SelectedAccountId();
  if (acctId.empty()) return 0;
  if (RefuseDelete()) return 1;
  AccountsTable accounts;
  // Asked only when the account has groups. The second button is the default, so pressing Enter
  // answers No, and anything but Yes keeps the account.
  if (accounts.CountGroups(acctId) &&
      ShowMessageId(kStrAccountHasGroups, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) != platform::kIdYes)
    return 1;

  // The symbols are read first: once the account is gone its trades are too.
  const std::vector<std::string> symbols = AccountSymbols(acctId);
  if (!accounts.DeleteAccount(acctId)) {
    // Nothing was removed: the groupings and the selection state stay.
    ShowMessage(kUnableToDeleteAccount, platform::kMbOk | platform::kMbIconError);
    return 1;
  }
  // The groups and selection in memory follow only after the database deletion has succeeded,
  // which keeps them in step with what is stored.
  if (HGroupManager* manager = GetGroupManager()) manager->RemoveAccountGroups(acctId);
  if (HSelectionManager* selection = HSelectionManager::Get()) selection->RemoveAccount(acctId);
  // The lambda refers to the local symbols, so it has to run before this method returns. Each
  // symbol is announced first, then all pages.
  FollowStoredChange("The account was deleted.", [&symbols] {
    for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
    NotifyAllPages();
  });
  return 0;
}

// Fills five sections: 0 unconfirmed, 1 the history beside the ungrouped sales, 2 those sales, 3
// invalid transactions and 4 unreconciled symbols. Rows and ids are mostly appended, so the model
// should arrive with empty sections.
void HAccountsScreen::FillStatusSummarySections(HStatusSummaryViewModel& model) {
  HSelectionManager* selectionState = HSelectionManager::Instance();
  const HSelectionRecord selection = selectionState ? selectionState->GetCurrentSelection() : HSelectionRecord();
  const std::string acctId = IntToStr(selection.m_AcctId, false);
  TransFilter filter;
  filter.m_strAccount = acctId;
  filter.m_strSymbol = "";
  filter.m_strFromDate = FilterDate(HDateTime(RangeStartDate(1)));
  const HDateTime now(RangeEndDate(1));
  // The end is moved to the last second of the day, so that a trade at 15:30 on the last day falls
  // inside the range.
  filter.m_strToDate = FilterDate(HDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59));

  HStatusSummarySection& unconfirmed = model.sections[0];
  PositionHistory(filter, TransViewTypeUnConfirmed, unconfirmed.rows);
  for (const HRow& row : unconfirmed.rows)
    if (!row.empty()) unconfirmed.ids.push_back(row[0]);

  // The history that goes with the ungrouped sales covers the selection's own
  // dates, as the sales (section 2) and the summary's counts and totals do;
  // the unconfirmed, baseline and reconciliation histories cover every date,
  // as their checks do.
  const HDateTime from(OleDateToHDateTime(selection.m_From));
  const HDateTime to(OleDateToHDateTime(selection.m_To));
  TransFilter period = filter;
  // Whole days again: a selection from March 1 to March 31 runs from 00:00:00 on the first to
  // 23:59:59 on the last.
  period.m_strFromDate = FilterDate(HDateTime(from.GetYear(), from.GetMonth(), from.GetDay(), 0, 0, 0));
  period.m_strToDate = FilterDate(HDateTime(to.GetYear(), to.GetMonth(), to.GetDay(), 23, 59, 59));
  PositionHistory(period, TransViewTypePositionsOpen, model.sections[1].rows);

  HStatusSummarySection& invalid = model.sections[3];
  PositionHistory(filter, TransViewTypePositions, invalid.rows);
  // The accounts changed since the last pass are examined first, so that a
  // sale without its buy is never reported as valid.
  if (InvalidTransFinder* finder = InvalidTransFinder::Instance(false)) {
    finder->FindInvalid();
    finder->GetInvalidIds(selection.m_AcctId, invalid.ids);
  }

  std::vector<std::string> symbols;
  if (BaselineModel* baseline = BaselineModel::Instance(false))
    baseline->GetUnreconciledSymbols(selection.m_AcctId, symbols);
  for (const std::string& symbol : symbols) {
    // Each symbol gets its own copy, leaving the shared filter without a symbol restriction.
    TransFilter one = filter;
    one.m_nSecurityFilter = 11;
    one.m_strSymbol = symbol;
    PositionHistory(one, TransViewTypePositions, model.sections[4].rows);
  }

  period.m_nViewType = 2;
  DBQueryResult lots;
  double quantity = 0.0, commission = 0.0, fees = 0.0, amount = 0.0;
  HGroupDAO groups;
  groups.CollectTradeLots(lots, period, quantity, commission, fees, amount);
  int number = 0;
  for (const HRow& lot : lots) {
    HRow row = lot;
    // Column 1 is overwritten with a running number from 1 in the order the lots arrive; the id in
    // column 0 stays.
    if (row.size() > 1) row[1] = std::to_string(++number);
    model.sections[2].rows.push_back(row);
    // The sale ids go to section 1, not 2, because that is where the matching history rows are.
    if (!row.empty()) model.sections[1].ids.push_back(row[0]);
  }
}

int HAccountsScreen::processPreparePrint(platform::PrintDevice* device) {
  SetOp(kOpPreparePrint);
  if (!device) return 1;
  // The cast gives null for a print model of another type as well as for none, and either case
  // ends with 1.
  auto* model = dynamic_cast<HStatusSummaryViewModel*>(device->GetPrintModel());
  if (!model) return 1;
  device->SetPrintModel(model);
  // Stays 1 unless the job runs and PreparePrint replaces it. The lambda's own true does not say
  // whether the preparation succeeded.
  int result = 1;
  RunJob("Preparing the Gain/Loss Status Summary", [&] {
    FillStatusSummarySections(*model);
    HStatusSummaryPrinter printer;
    result = printer.PreparePrint(device);
    return true;
  });
  return result;
}

int HAccountsScreen::processPrint(platform::PrintDevice* device) {
  SetOp(kOpPrint);
  // A new printer serves each page, so nothing kept in the one that prepared the print is
  // available here; what pages need has to come through the device.
  HStatusSummaryPrinter printer;
  return printer.PrintPage(device);
}

void HAccountsScreen::NotifyAccountSymbols(const std::string& acctId) {
  for (const std::string& symbol : AccountSymbols(acctId)) NotifyRecordChanged(symbol);
}

// Covers the fixed, current and kept groups. A pair found in more than one of them is changed
// once, because after the first pass it no longer bears the old name. Without a group manager
// there is nothing to rename.
void RenameAccountInGroups(const std::string& oldName, const std::string& newName, bool markToMarket) {
  if (oldName == newName) return;
  HGroupManager* manager = GetGroupManager();
  if (!manager) return;
  RenameIn(manager->GetFixedGroups(), oldName, newName, markToMarket);
  RenameIn(manager->GetGroups(), oldName, newName, markToMarket);
  RenameIn(manager->GetKeptGroups(), oldName, newName, markToMarket);
}
