/*
 * Searches accounts for trades whose action does not fit the position they meet, lists them with a
 * recommended action, and rewrites or ignores the rows the user ticks. Find serves both the
 * opening search and the button: it scans inside a progress job, asks about sequence errors and
 * leaves the rows in m_Results. OnUpdate works on those rows and removes each one it has dealt
 * with, and OnClose marks the accounts of the rewritten trades for a further check. m_ChangesMade
 * carries over from search to search and decides the dialog's answer.
 */
#include "screens/maintenance/CShortDiscoveryDlg.h"

#include <set>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RunningPosition.h"
#include "platform/ProgressJob.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/maintenance/CSequenceErrorDiscoveryDlg.h"

const char* const CShortDiscoveryDlg::kCaption = "Long/Short Transaction Discovery";
const char* const CShortDiscoveryDlg::kInstructionText =
    "Select \"Find\" to search for candidates.  For best results, first reconcile the account.\n\n"
    "This dialog discovers \"Sells\" that should be \"Short Sells\", \"Buys\" that should be \"Buys to Cover\" ,"
    "\"Short Sells\" that should be \"Sells\" and \"Buys to Cover\" that should be \"Buys\". Review the list and "
    "designate your change request.\n\n"
    "Note: Brokers deliver some trades out of time sequence.  This results in false Short Sell errors.  In this case "
    "the solution is to edit the transaction and change the time to restore the correct transaction order.";
const char* const CShortDiscoveryDlg::kSearchText = "Finding Transactions";
const char* const CShortDiscoveryDlg::kNotReconciled =
    "Warning: One or more Accounts are not reconciled.\n\nFor correct results, please reconcile your accounts\n"
    "before running the Short Sale Discovery process.\n\nPress OK to continue or Cancel to stop this process.";
const char* const CShortDiscoveryDlg::kNothingFound = "No transactions were found";
const char* const CShortDiscoveryDlg::kConfirmUpdate =
    "QM is about to apply changes to the transactions \n you have designated. Select \"OK\" to proceed.";
const char* const CShortDiscoveryDlg::kNotModified =
    "Some of the transactions were not modified as they were either Locked or were Manually Grouped. Please review "
    "the results and take appropriate actions.";
const char* const CShortDiscoveryDlg::kNothingTicked =
    "No change found. Please select the \"Change\" check box for the transactions to be updated";
const char* const CShortDiscoveryDlg::kFinished = "Short Sales Discovery has finished!";
const char* const CShortDiscoveryDlg::kFinishedUnreconciled =
    " However, because the account is not reconciled the results are subject to change and must be reviewed again "
    "after reconciliation.";

namespace {

using platform::kMbIconInformation;
using platform::kMbIconQuestion;
using platform::kMbIconWarning;
using platform::kMbOk;
using platform::kMbOkCancel;
using platform::kMbYesNo;

// One hook for the whole program, built on the first call, so SetSequenceDialog can run before any
// dialog exists. It is returned by reference because the setter assigns through it.
CShortDiscoveryDlg::SequenceDialog& SequenceDialogHook() {
  static CShortDiscoveryDlg::SequenceDialog hook;
  return hook;
}

int OpenSequenceDialog(const std::vector<std::string>& accounts) {
  // An empty std::function tests false, so without a replacement the real dialog runs. Either way
  // the caller gets an end code to compare with kIdOk.
  if (SequenceDialogHook()) return SequenceDialogHook()(accounts);
  CSequenceErrorDiscoveryDlg dialog(accounts);
  return dialog.DoModal();
}

bool IsCheckColumn(int column) {
  return column == CShortDiscoveryDlg::kIgnoreColumn || column == CShortDiscoveryDlg::kChangeColumn;
}

}  // namespace

void CShortDiscoveryDlg::SetSequenceDialog(SequenceDialog dialog) { SequenceDialogHook() = std::move(dialog); }

const std::vector<CShortDiscoveryDlg::Column>& CShortDiscoveryDlg::Columns() {
  static const std::vector<Column> columns = {
      {"ID", false, 40},      {"Ignore", false, 70},   {"Change", false, 75},  {"Recommended", false, 80},
      {"Date", false, 65},    {"Action", false, 70},   {"Quantity", true, 55}, {"Position", true, 65},
      {"Symbol", false, 65},  {"Amount", true, 80},
  };
  return columns;
}

const std::map<int, std::string>& CShortDiscoveryDlg::ToolTips() {
  static const std::map<int, std::string> tips = {
      {kList, "This list shows the transactions discovered to have incorrect Long/Short status."},
      {kFindButton, "Click to find the transaction with error."},
      {kUpdateButton, "Click to Update the selected transactions."},
      {kCloseButton, "Click to Close the Dialog."},
  };
  return tips;
}

CShortDiscoveryDlg::CShortDiscoveryDlg() = default;

CShortDiscoveryDlg::CShortDiscoveryDlg(const std::vector<std::string>& accounts)
    : m_Accounts(accounts), m_AutoStart(!accounts.empty()) {}

int CShortDiscoveryDlg::DoModal() {
  // The end state is reset before OnInitDialog because the opening search can itself call EndPage;
  // a reset after it would lose that answer and show a finished dialog.
  ResetEnd();
  OnInitDialog();
  // An automatic search that found nothing has ended the dialog already.
  if (HasEnded()) return EndResult();
  return RunPage();
}

void CShortDiscoveryDlg::OnInitDialog() {
  m_UpdateEnabled = !m_Results.empty();
  if (m_AutoStart) {
    Find(true);
    m_AutoStart = false;
  }
}

void CShortDiscoveryDlg::OnFind() {
  // The flag is read and cleared before the search, so a waiting automatic search runs once and
  // the next Find asks for accounts.
  const bool automatic = m_AutoStart;
  m_AutoStart = false;
  Find(automatic);
}

bool CShortDiscoveryDlg::AnyUnreconciled() const {
  // Stops at the first account with baseline entries; an empty account list counts as reconciled.
  for (const std::string& account : m_Accounts)
    if (HasBaselineEntries(StrToInt(account))) return true;
  return false;
}

// Automatic means the accounts are already in m_Accounts: no choice is asked, and a search that
// finds nothing ends the page. Otherwise the chosen accounts replace the previous ones.
void CShortDiscoveryDlg::Find(bool automatic) {
  if (!automatic) {
    HAccountSelection choice(1);
    choice.Init();
    if (choice.DoModal() == platform::kIdOk)
      m_Accounts = choice.ChosenIds();
    else
      m_Accounts.clear();
  }
  if (m_Accounts.empty()) {
    // Nothing to search: the list stays as it was.
    m_UpdateEnabled = !m_Results.empty();
    return;
  }

  m_Results.clear();
  m_Messages.clear();
  const std::vector<std::string> accounts = m_Accounts;
  // The job writes to these locals, and the members take them over only once the user has accepted
  // the reconciliation warning.
  HTable found;
  std::vector<std::string> messages;
  bool unreconciled = false;
  platform::RunWithProgress(kSearchText, [&](const platform::ProgressReport& report) {
    report.SetStatusText(kSearchText);
    // A failed read keeps what was found before it.
    FindLongShortForAccounts(accounts, found, messages);
    // The broker positions against the trades: a refresh of the baseline.
    unreconciled = AnyUnreconciled();
    report.SetPercent(100);
    return true;
  });

  bool stopped = false;
  // Any answer but OK skips the whole block below: the rows found are dropped, no sequence
  // question is asked and the pending short-sale checks are left as they were.
  if (unreconciled && ShowMessage(kNotReconciled, kMbOkCancel | kMbIconWarning) != platform::kIdOk) stopped = true;

  if (!stopped) {
    m_Results = std::move(found);
    m_Messages = std::move(messages);
    // One question per message. A No, or a sequence dialog that ends without a correction, moves
    // on to the next message, and the rows already in m_Results stay.
    for (const std::string& message : m_Messages) {
      if (ShowMessage(message, kMbYesNo | kMbIconWarning) != platform::kIdYes) continue;
      if (OpenSequenceDialog(m_Accounts) != platform::kIdOk) continue;
      // The trades were split: the whole search again on the same accounts,
      // as an automatic one.
      m_ChangesMade = true;
      m_Messages.clear();
      // The nested call sets rows, messages and Update state anew. The list this loop walks has
      // just been cleared, so the return must follow directly. If the nested search finds nothing,
      // it ends the page with kAnswerOk, because m_ChangesMade is set.
      Find(true);
      return;
    }
    if (m_Results.empty()) {
      ShowMessage(kNothingFound, kMbOk | kMbIconInformation);
      // A declined sequence question still sits in m_Messages here, which is why that list is
      // cleared only further down: an open sequence error keeps the short-sale check from being
      // cleared.
      if (m_Messages.empty()) ClearShortSaleChecks();
      if (automatic) EndPage(m_ChangesMade ? kAnswerOk : kAnswerCancel);
    }
  }
  m_Messages.clear();
  m_UpdateEnabled = !m_Results.empty();
}

void CShortDiscoveryDlg::ClearShortSaleChecks() {
  // Each searched account alone: a selector would clear accounts that were
  // never searched.
  HSelectionManager* selection = HSelectionManager::Instance();
  if (!selection) return;
  for (const std::string& account : m_Accounts) selection->SetShortSaleCheckPending(StrToInt(account), 0);
}

bool CShortDiscoveryDlg::IsChecked(int row, int column) const {
  // The bounds are tested before the cell is read. A row too short for the column counts as
  // unticked, as does any text other than exactly "true".
  return IsCheckColumn(column) && row >= 0 && row < static_cast<int>(m_Results.size()) &&
         column < static_cast<int>(m_Results[row].size()) && m_Results[row][column] == "true";
}

void CShortDiscoveryDlg::SetChecked(int row, int column, bool checked) {
  if (!IsCheckColumn(column) || row < 0 || row >= static_cast<int>(m_Results.size())) return;
  HRow& cells = m_Results[row];
  // A short row is widened to the full cell count before the write, so the cell exists when it is
  // assigned.
  if (column >= static_cast<int>(cells.size())) cells.resize(LongShortCellCount);
  cells[column] = checked ? "true" : "false";
}

void CShortDiscoveryDlg::SetColumnChecked(int column, bool checked) {
  for (int row = 0; row < static_cast<int>(m_Results.size()); ++row) SetChecked(row, column, checked);
}

int CShortDiscoveryDlg::HeaderImage(int column) const {
  // An empty list needs its own test: the loop alone would meet no cleared box and report 2.
  if (!IsCheckColumn(column) || m_Results.empty()) return 1;
  for (int row = 0; row < static_cast<int>(m_Results.size()); ++row)
    if (!IsChecked(row, column)) return 1;
  return 2;
}

void CShortDiscoveryDlg::OnUpdate() {
  if (ShowMessage(kConfirmUpdate, kMbOkCancel | kMbIconQuestion) != platform::kIdOk) {
    m_UpdateEnabled = !m_Results.empty();
    return;
  }
  bool anyTicked = false, failed = false;
  std::string refusals;
  ActionTextCache actions;
  std::size_t row = 0;
  // The index moves on only past rows that stay. With rows 0, 1 and 2, removing row 1 brings the
  // old row 2 to index 1, so advancing there would skip it.
  while (row < m_Results.size()) {
    const HRow& cells = m_Results[row];
    const bool change = IsChecked(static_cast<int>(row), kChangeColumn);
    // Change wins when both boxes are ticked: the trade is rewritten and not put on the ignored
    // list, and if the rewrite is refused the row stays with both ticks.
    const bool ignore = IsChecked(static_cast<int>(row), kIgnoreColumn);
    if (!change && !ignore) {
      ++row;
      continue;
    }
    anyTicked = true;
    if (change) {
      // Each rewrite is stored on its own; a refused one keeps its row.
      const std::string id = cells[LongShortCellId];
      if (!ChangeTransactionAction(id, actions.ValueOf(cells[LongShortCellRecommended]),
                                   cells[LongShortCellSymbol])) {
        failed = true;
        // Each left is named with why: what holds it (a lock, a pair, an
        // event such as a split), or the refused re-apply of its corporate
        // actions.
        std::string refusal = CommitFailureText("");
        // The reason from the failed commit comes first, and the trade's protection is looked up
        // only when there is none. If both are empty, the row still counts as failed and is
        // covered by the general text.
        if (refusal.empty()) refusal = RepairProtectionText(id);
        if (!refusal.empty())
          refusals += (refusals.empty() ? "" : "\n\n") + std::string("Trans. ID ") + id + " was not changed: " + refusal;
        ++row;
        continue;
      }
      m_ChangesMade = true;
      // Collected over all updates of this dialog, for OnClose to look up the accounts. Splits
      // made in the sequence dialog set only m_ChangesMade.
      m_ChangedTrades.push_back(id);
    } else if (HSelectionManager* selection = HSelectionManager::Instance()) {
      // Ignored: kept, so that the next search does not list the trade again.
      selection->SetLongShortIgnored(cells[LongShortCellId]);
    }
    // The reference cells points into this row, so nothing after the removal may read it.
    m_Results.RemoveRow(row);
  }
  // One message covers all refused rows: the general text, then a paragraph for each refusal that
  // gave a reason.
  if (failed) ShowMessage(refusals.empty() ? std::string(kNotModified) : kNotModified + std::string("\n\n") + refusals,
                         kMbOk | kMbIconWarning);
  if (!anyTicked) ShowMessage(kNothingTicked, kMbOk | kMbIconWarning);
  // Refused and unticked rows keep the discovery open: the closing message and the clearing of the
  // short-sale checks wait until the last row is gone.
  if (m_Results.empty()) {
    std::string text = kFinished;
    if (AnyUnreconciled()) text += kFinishedUnreconciled;
    ShowMessage(text, kMbOk | kMbIconInformation);
    ClearShortSaleChecks();
  }
  m_UpdateEnabled = !m_Results.empty();
}

void CShortDiscoveryDlg::OnClose() {
  if (!m_ChangesMade) {
    EndPage(kAnswerCancel);
    return;
  }
  // The list can be empty although changes were made, namely when only the sequence dialog changed
  // trades; then there are no accounts to look up here.
  if (!m_ChangedTrades.empty()) {
    std::string ids;
    JoinStrings(m_ChangedTrades, ids);
    // A set, so an account with many changed trades is marked once.
    std::set<std::string> accounts;
    HTransDAO store;
    store.GetAccountsOfTransactions(ids, accounts);
    if (HSelectionManager* selection = HSelectionManager::Instance())
      for (const std::string& account : accounts) selection->SetInvalidCheckPending(StrToInt(account), true);
  }
  EndPage(kAnswerOk);
}
