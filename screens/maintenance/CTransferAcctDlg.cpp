#include "screens/maintenance/CTransferAcctDlg.h"

#include <algorithm>
#include <set>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "import/ImportFollowUp.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/ActionChain.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TradeNames.h"
#include "model/transactions/TransEditRestriction.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"

const char* const CTransferAcctDlg::kCaption = "Transfer Account/Transactions";
const char* const CTransferAcctDlg::kIntroText =
    "Use this dialog to transfer some or all Transactions from one QM account to another. Use the Account selection "
    "controls to designate from and to accounts. Select the transactions to transfer and then choose Update to "
    "finish.";
const char* const CTransferAcctDlg::kNoSelectionMessage =
    "No selection found. Please select the \"Select\" check box for the transactions to be transferred.";
const char* const CTransferAcctDlg::kSameAccountMessage = "Source and destination accounts cannot be the same.";
const char* const CTransferAcctDlg::kQuestion =
    "QM is about to apply changes to the transactions you have designated.\nSelect \"Yes\" to proceed or \"No\" to "
    "cancel.";
const char* const CTransferAcctDlg::kRefusedMessage =
    "One or more of Selected Transactions are locked or part of a Manual/QM Managed Group or Corporate Action\nThese "
    "transactions cannot be transferred.";
const char* const CTransferAcctDlg::kFailedMessage = "Unable to transfer transactions.";

namespace {

// The day of a listed date ("MM/DD/YYYY HH:MM:SS" becomes "MM/DD/YYYY").
std::string DayOf(const std::string& date) { return date.size() > 10 ? date.substr(0, 10) : date; }

}  // namespace

int CTransferAcctDlg::DoModal() {
  ResetEnd();
  OnInitDialog();
  return RunPage();
}

const std::map<int, std::string>& CTransferAcctDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kFromCombo, "Select Account from which transactions will be transfered."},
      {kToCombo, "Select Account to which transactions will be transfered."},
      {kFindButton, "Find the transactions to transfer from Selected source Account."},
      {kTransactionList, "Shows the list of Transactions in Source Account to transfer."},
      {kUpdateButton, "Click to Transfer the transactions."},
      {kCancelButton, "Click to close the dialog without any operation."},
  };
  return tips;
}

const std::vector<std::pair<std::string, int>>& CTransferAcctDlg::Columns() {
  static const std::vector<std::pair<std::string, int>> columns = {
      {"ID", 47},     {"Select", 70},   {"Date", 65},       {"Symbol", 55},  {"Type", 55},        {"Action", 70},
      {"Quantity", 55}, {"Price", 70}, {"Commission", 70}, {"Amount", 80}, {"Reconciled", 80},
  };
  return columns;
}

void CTransferAcctDlg::OnInitDialog() {
  m_Accounts.clear();
  DBQueryResult rows;
  AccountsTable accounts;
  accounts.GetAccountNames(rows);
  for (const HRow& row : rows) {
    if (row.size() < 2 || Trim(row[0]).empty() || row[1].empty()) continue;
    m_Accounts.emplace_back(StrToInt(row[0]), row[1]);
  }
  std::stable_sort(m_Accounts.begin(), m_Accounts.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  m_FromIndex = m_ToIndex = m_Accounts.empty() ? -1 : 0;
  m_Rows.clear();
  m_Ticks.clear();
  m_FoundAcctId = 0;
}

void CTransferAcctDlg::OnFromChange(int index) {
  const int chosen = index >= 0 && index < static_cast<int>(m_Accounts.size()) ? index : -1;
  if (chosen == m_FromIndex) return;
  m_FromIndex = chosen;
  // The list holds the last Find's account alone: another source empties it.
  m_Rows.clear();
  m_Ticks.clear();
  m_FoundAcctId = 0;
}

void CTransferAcctDlg::OnToChange(int index) {
  m_ToIndex = index >= 0 && index < static_cast<int>(m_Accounts.size()) ? index : -1;
}

void CTransferAcctDlg::OnFind() {
  if (m_FromIndex < 0) return;
  const int from = m_Accounts[static_cast<size_t>(m_FromIndex)].first;
  if (from <= 0) return;
  m_Rows.clear();
  m_Ticks.clear();
  m_FoundAcctId = from;
  HTransDAO store;
  DBQueryResult rows;
  if (!store.GetAccountReconRows(std::to_string(from), rows)) return;
  for (const HRow& row : rows) {
    if (row.size() < 11) continue;
    m_Rows.push_back(HRow{row[0], "", DayOf(row[2]), row[3], row[4], row[5], row[6], row[7], row[8], row[9], row[10]});
  }
  m_Ticks.assign(m_Rows.size(), false);
  if (m_Rows.empty())
    ShowMessage("No transactions to transfer were found in " + m_Accounts[static_cast<size_t>(m_FromIndex)].second +
                    ".",
                platform::kMbOk | platform::kMbIconInformation);
}

void CTransferAcctDlg::SetTick(int row, bool ticked) {
  if (row >= 0 && row < static_cast<int>(m_Ticks.size())) m_Ticks[static_cast<size_t>(row)] = ticked;
}

void CTransferAcctDlg::SetAllTicks(bool ticked) { std::fill(m_Ticks.begin(), m_Ticks.end(), ticked); }

void CTransferAcctDlg::OnUpdate() {
  if (std::find(m_Ticks.begin(), m_Ticks.end(), true) == m_Ticks.end()) {
    ShowMessage(kNoSelectionMessage, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  // The trades move from the account they were found in.
  if (m_FoundAcctId <= 0 || m_ToIndex < 0) return;
  const int from = m_FoundAcctId;
  const int to = m_Accounts[static_cast<size_t>(m_ToIndex)].first;
  if (from == to) {
    ShowMessage(kSameAccountMessage, platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  if (ShowMessage(kQuestion, platform::kMbYesNo | platform::kMbIconQuestion) != platform::kIdYes) return;

  // 0 nothing moved or refused, 1 moved, 2 something refused, 3 the move failed, 4 its
  // re-apply was refused (nothing moved).
  int status = 0;
  std::vector<size_t> collected;
  std::set<std::string> symbols, moving, ticked;
  std::vector<std::string> followers;  // trades that move with a ticked one, in order
  std::string ids, refusals;
  for (size_t row = 0; row < m_Rows.size(); ++row) {
    if (!m_Ticks[row]) continue;
    const std::string& id = m_Rows[row][kColId];
    // A lot a corporate action made may move to another account: the
    // action keeps it under its id wherever it is held. A lot an action
    // closed moves with what the actions made of it, and the actions are
    // applied again over the move.
    std::vector<std::string> chain{id};
    const int restriction = GetTransEditRestriction(id);
    if (restriction != 0 && restriction != kTransEditMadeByAction) {
      std::string whyNot;
      if (restriction == 2 || !CollectActionChain(id, chain, whyNot) || chain.size() < 2) {
        status = 2;
        // A lot an action closed is named with what keeps it.
        if (!whyNot.empty()) refusals += "\n\n" + whyNot;
        continue;
      }
    }
    collected.push_back(row);
    ticked.insert(id);
    symbols.insert(m_Rows[row][kColSymbol]);
    for (const std::string& member : chain) {
      if (!moving.insert(member).second) continue;
      if (member != id) followers.push_back(member);
      if (!ids.empty()) ids += ",";
      ids += member;
    }
  }
  // A trade ticked itself is not one that followed another.
  followers.erase(std::remove_if(followers.begin(), followers.end(),
                                 [&ticked](const std::string& member) { return ticked.count(member) > 0; }),
                  followers.end());
  // The symbols of the chains' made lots move with them.
  if (!moving.empty()) {
    DBQueryResult names;
    if (Database::Instance()->Select("select distinct sym_name from trans_table where trans_id IN ( " + ids + " )",
                                     names, false, false, false))
      for (const HRow& name : names)
        if (!name.empty()) symbols.insert(name[0]);
  }
  bool moved = false;
  if (!collected.empty()) {
    // The move and the corporate actions applied again over it land
    // together; a refused re-apply is told, and nothing moves.
    bool writeFailed = false;
    if (!StoreChangeWithReapply([&] { return AccountsTable().MoveTransactions(from, to, ids); }, &writeFailed)) {
      status = writeFailed ? 3 : 4;
    } else {
      // The ticked rows go from the list, and the chains' trades with them.
      for (size_t row = m_Rows.size(); row-- > 0;) {
        if (!moving.count(m_Rows[row][kColId])) continue;
        m_Rows.RemoveRow(row);
        m_Ticks.erase(m_Ticks.begin() + static_cast<std::ptrdiff_t>(row));
      }
      m_Transferred = moved = true;
      if (status != 2) status = 1;
    }
  }
  if (status == 1 || status == 2) {
    if (HSelectionManager* selection = HSelectionManager::Instance()) {
      selection->MarkAccountChanged(to);
      selection->MarkAccountChanged(from);
    }
  }
  // One message says what the update did, what failed after it was stored,
  // and what the corporate actions could not do after it.
  const size_t count = moved ? moving.size() : 0;
  auto nameOf = [this](int id) {
    for (const auto& account : m_Accounts)
      if (account.first == id) return account.second;
    return std::to_string(id);
  };
  std::string done = count == 0 ? std::string()
                                : std::to_string(count) + (count == 1 ? " transaction" : " transactions") +
                                      " transferred from " + nameOf(from) + " to " + nameOf(to) + ".";
  // The trades that were not ticked but went with a ticked lot: what the
  // corporate actions made of it and the trades they closed it with.
  if (count > 0 && !followers.empty())
    done += "\nWith the " + std::string(ticked.size() == 1 ? "trade" : "trades") + " ticked went " +
            (followers.size() == 1 ? "this trade" : "these " + std::to_string(followers.size()) + " trades") +
            " that corporate actions made of " + (ticked.size() == 1 ? "it" : "them") + " or closed " +
            (ticked.size() == 1 ? "it" : "them") + " with:\n" + TradeNamesText(followers, false, followers.size());
  bool followUpFailed = false, noticed = false;
  std::string told = done;
  if (moved) {
    CorporateActionNoticesHold notices;
    told = FollowStoredChangeText(done, [&symbols] { NotifyStoredChange(symbols); }, &followUpFailed);
  }
  switch (status) {
    case 2: {
      const std::string refused = kRefusedMessage + refusals;
      ShowMessage(WithCorporateActionNotices(told.empty() ? refused : told + "\n\n" + refused),
                  platform::kMbOk | platform::kMbIconWarning);
      break;
    }
    case 3:
      ShowMessage(kFailedMessage, platform::kMbOk | platform::kMbIconWarning);
      break;
    case 4:
      // Told already: what refused the re-apply, and that nothing moved.
      break;
    default: {
      const std::string closing =
          WithCorporateActionNotices(told.empty() ? std::string("No transactions were transferred.") : told, &noticed);
      ShowMessage(closing, platform::kMbOk | (followUpFailed || noticed ? platform::kMbIconWarning
                                                                        : platform::kMbIconInformation));
      EndPage(kAnswerOk);
      break;
    }
  }
}
