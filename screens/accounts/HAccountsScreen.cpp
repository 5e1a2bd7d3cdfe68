#include "screens/accounts/HAccountsScreen.h"

#include <vector>

#include "core/HTable.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/CClientPreferences.h"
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
#include "screens/framework/ControlIds.h"

const char* const kUnableToDeleteAccount = "Unable to delete Account.";

namespace {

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
    if (!start.empty() && !end.empty() && start != "0/0/0" && end != "0/0/0") return start + " - " + end;
    return "No sync range selected";
  }
  return "";
}

// The symbols with transactions in the account.
std::vector<std::string> AccountSymbols(const std::string& acctId) {
  std::vector<std::string> symbols;
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetSymbolsWithTransactions(acctId, rows)) return symbols;
  for (const HRow& row : rows)
    if (!row.empty()) symbols.push_back(row[0]);
  return symbols;
}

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

}  // namespace

HAccountsScreen::HAccountsScreen() : HPage(PageIdAccounts, "Accounts Screen") { RegisterTexts(); }

void HAccountsScreen::attach(IPageHost* host) {
  m_host = host;
  FillAccountList();
  requestRefreshAll();
}

bool HAccountsScreen::FillAccountList() {
  HDataControl* list = m_host ? m_host->GetDataControl(ctl::kAccountChooser) : nullptr;
  if (!list) return false;
  AccountsTable accounts;
  DBQueryResult found;
  if (!accounts.GetAccounts(found, "")) return false;
  HTable rows;
  for (const HRow& row : found) rows.push_back(row);
  list->SetData(rows);
  return true;
}

void HAccountsScreen::refresh() {
  BeginRefresh();
  FillAccountList();
  processSelChange();
  EndRefresh();
}

void HAccountsScreen::refreshAll() {
  BeginRefreshAll();
  refresh();
  EndRefreshAll();
  if (m_host) m_host->RestoreSelections();
}

int HAccountsScreen::HandleMessage(int code, std::intptr_t) {
  switch (code) {
    case PageMsgSelChange:
      return processSelChange();
    case PageMsgDelete:
      return processDelete();
    default:
      return 0;
  }
}

void HAccountsScreen::SetText(int id, const std::string& text) {
  if (ITextControl* control = m_host ? m_host->GetTextControl(id) : nullptr) control->SetText(text);
}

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
  SetText(ctl::kAcctTransactionCount, "");
  const std::string acctId = SelectedAccountId();
  if (acctId.empty()) return 0;
  AccountsTable accounts;
  AccountRow row;
  row.Set(AcctColId, acctId);
  if (!accounts.GetAccount(row)) return 0;

  const std::string broker = row.Get(AcctColBrokName);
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
  if (!positions.GetOpenRisk(acctId, risk)) risk = 0.0;
  SetText(ctl::kAcctCashAtRisk, Amount(risk));
  double startingCash = 0.0;
  if (accounts.GetStartingCash(acctId, startingCash) && startingCash != 0.0)
    SetText(ctl::kAcctPercentAtRisk, FormatNumber(risk / startingCash, true, ScreenDecimals(), true) + "%");
  else
    SetText(ctl::kAcctPercentAtRisk, "N/A");

  double cash = 0.0, margin = 0.0;
  if (!store.GetAccountCashMargin(acctId, cash, margin)) cash = margin = 0.0;
  SetText(ctl::kAcctCashInUse, Amount(cash));
  SetText(ctl::kAcctMarginInUse, Amount(margin));
  return 0;
}

int HAccountsScreen::processDelete() {
  SetOp(kOpDelete);
  const std::string acctId = SelectedAccountId();
  if (acctId.empty()) return 0;
  AccountsTable accounts;
  if (accounts.CountLockedGroups(acctId)) {
    ShowMessageId(kStrAccountHasLockedGroups, platform::kMbOk | platform::kMbIconWarning);
    return 1;
  }
  if (accounts.CountGroups(acctId) &&
      ShowMessageId(kStrAccountHasGroups, platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes)
    return 1;

  // The symbols are read first: once the account is gone its trades are too.
  const std::vector<std::string> symbols = AccountSymbols(acctId);
  if (!accounts.DeleteAccount(acctId)) {
    // Nothing was removed: the groupings and the selection state stay.
    ShowMessage(kUnableToDeleteAccount, platform::kMbOk | platform::kMbIconError);
    return 1;
  }
  if (HGroupManager* manager = GetGroupManager()) manager->RemoveAccountGroups(acctId);
  for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
  if (HSelectionManager* selection = HSelectionManager::Get()) selection->RemoveAccount(acctId);
  NotifyAllPages();
  return 0;
}

void HAccountsScreen::NotifyAccountSymbols(const std::string& acctId) {
  for (const std::string& symbol : AccountSymbols(acctId)) NotifyRecordChanged(symbol);
}

void RenameAccountInGroups(const std::string& oldName, const std::string& newName, bool markToMarket) {
  if (oldName == newName) return;
  HGroupManager* manager = GetGroupManager();
  if (!manager) return;
  RenameIn(manager->GetFixedGroups(), oldName, newName, markToMarket);
  RenameIn(manager->GetGroups(), oldName, newName, markToMarket);
  RenameIn(manager->GetKeptGroups(), oldName, newName, markToMarket);
}
