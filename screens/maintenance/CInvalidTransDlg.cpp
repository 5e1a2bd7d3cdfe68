/*
 * Takes the user through transactions that are impossible because no position is there for them,
 * one case at a time. ShowNextCase picks a case from the finder's lists, BuildTexts words the
 * choices and enables those the transaction allows, and OnOK carries out the selected one. Adding,
 * changing, modifying or removing leads to Resolved, which drops the case and loads the next,
 * while viewing the history leaves it open. The lists belong to the finder; the dialog remembers
 * the current id, account and symbol, and ends through Finish when no case is left.
 */
#include "screens/maintenance/CInvalidTransDlg.h"

#include <set>

#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSelectionManager.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EditDialogs.h"
#include "screens/edit/StoredChangeFollowUp.h"
#include "screens/maintenance/PositionHistory.h"

const char* const CInvalidTransDlg::kCaption = "Invalid Baseline Transaction";
const char* const CInvalidTransDlg::kFinished = "Finished!";
const char* const CInvalidTransDlg::kRemoveQuestion = "Are you sure you want to remove the current invalid transaction?";
const char* const CInvalidTransDlg::kUnableToDelete = "Unable to Delete the Transaction";
const char* const CInvalidTransDlg::kNotAllAdded =
    "Some of the opening transactions were not added; the cases they were for are still listed:";

namespace {

std::string ActionName(int action) {
  const HEnum* actions = HEnum::GetEnum("TransAction");
  // Without the enumeration the name is empty, and the texts built from it simply lack the action.
  return actions ? actions->GetFriendlyString(action) : std::string();
}

// The reminders that can only be added against or removed.
bool IsFixedReminder(int action) {
  // The range test relies on the order of the enumerators: an action inserted between these two
  // would count as a fixed reminder and lose the change and modify choices.
  return (action >= TransActionPutAssignRemind && action <= TransActionCallExpireRemind) ||
         action == TransActionJournalOutRemind;
}

// The file name of a path with either separator.
std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  // Both "a/b.csv" and "a\b.csv" give "b.csv"; a path without a separator comes back whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int CInvalidTransDlg::DoModal() {
  ResetEnd();
  m_Finder = InvalidTransFinder::Instance(true);
  OnInitDialog();
  // OnInitDialog may already have ended the page because there was no case to show. Running the
  // page then would open a dialog with nothing in it, so the result is returned at once.
  if (HasEnded()) return EndResult();
  return RunPage();
}

void CInvalidTransDlg::OnInitDialog() {
  if (!m_Finder) m_Finder = InvalidTransFinder::Instance(false);
  ShowNextCase(false);
}

int CInvalidTransDlg::NextAccount() const {
  InvalidTransFinder::AccountLists& lists = m_Finder->GetAccountLists();
  // An account can still have an entry whose symbols hold empty id lists, for instance after its
  // cases were resolved, so an entry alone does not count as a case.
  auto hasCases = [&](int acctId) {
    auto it = lists.find(acctId);
    if (it == lists.end()) return false;
    for (const auto& [symbol, ids] : it->second)
      if (!ids.empty()) return true;
    return false;
  };
  // A selector of 0 or more confines the dialog to that account: once its cases are gone the
  // answer is -1, even if other accounts still have some.
  if (m_AcctSelector >= 0) return hasCases(m_AcctSelector) ? m_AcctSelector : -1;
  std::set<int> client;
  for (const HRow& row : HSelectionManager::Instance()->GetAccountList())
    if (row.size() > HSelectionManager::ColAcctId) client.insert(StrToInt(row[HSelectionManager::ColAcctId]));
  // The finder's lists may hold accounts outside the client's account list; those are passed over.
  for (const auto& [acctId, symbols] : lists)
    if (client.count(acctId) && hasCases(acctId)) return acctId;
  return -1;
}

void CInvalidTransDlg::ShowNextCase(bool rescan) {
  if (!m_Finder) return;
  if (rescan && m_CurrentAcct >= 0) {
    // Only the case's account is examined again; the lists of the others
    // stay as they are.
    HSelectionManager::Instance()->SetInvalidCheckPending(m_CurrentAcct, true);
    m_Finder->FindInvalid();
  }
  const int acctId = NextAccount();
  if (acctId < 0) {
    // Working through the cases one by one thus ends with the cancel answer, the same as starting
    // with none. The OK answer comes from applying the add choice to the remaining cases.
    Finish(kAnswerCancel);
    return;
  }
  const InvalidTransFinder::SymbolLists& symbols = m_Finder->GetSymbolLists(acctId);
  for (const auto& [symbol, ids] : symbols) {
    if (ids.empty()) continue;
    TransRecord* record = nullptr;
    m_Finder->GetRecord(ids.front(), record);
    if (!record) return;  // keeps what it shows
    // The id must be set before BuildTexts, which uses it to look up the opening trade and the
    // edit restriction.
    m_CurrentId = ids.front();
    m_CurrentAcct = acctId;
    m_Symbol = symbol;
    BuildTexts(*record);
    return;
  }
}

void CInvalidTransDlg::BuildTexts(const TransRecord& record) {
  const int action = StrToInt(record.Get(TransColumnAction));
  const std::string& qty = record.Get(TransColumnQty);
  const std::string& symbol = record.Get(TransColumnSymName);

  // The opening trade that the add choice would enter.
  TransRecord opening;
  // OnOK fills the sheet's row with the same call, so the action named in the text is the one the
  // sheet starts with.
  m_Finder->AddUnconfirmed(opening, m_CurrentId);
  const std::string& openingAction = opening.Get(TransColumnAction);
  const std::string openingName = openingAction.empty() ? std::string() : ActionName(StrToInt(openingAction));

  const int restriction = GetTransEditRestriction(std::to_string(m_CurrentId));

  m_Description = ActionName(action) + ", Qty: " + qty + " of " + symbol + " on " + record.Get(TransColumnDtTrade) +
                  " is not possible because the position quantity is \"0.00\". Select one of the following:";
  m_AddText = "Add Qty: " + qty + " of " + symbol + " (or add the missing position),\n(QM will use Action = " +
              openingName + ", Note = Unconfirmed)";
  m_ChangeText = "Change into Action =  " + ActionName(FlipActionDirection(action));
  m_RemoveText = "Remove the Transaction (append to: \u201c" + FileNameOf(GetRemovedTransFilePath()) + "\u201d)";

  // Each new case starts on the history choice, which changes nothing, so pressing OK without
  // choosing cannot alter a transaction. The apply-all mark is dropped too and has to be set
  // again.
  m_Choice = kHistory;
  m_ApplyAll = false;
  m_ApplyAllEnabled = false;
  // Adding and viewing the history are open for each case; the three choices that touch the
  // transaction itself wait for the restriction test below.
  m_Enabled = {true, false, false, false, true};
  if (restriction == 0) {
    // A fixed reminder without a restriction can still be removed, but not changed or modified.
    const bool changeable = !IsFixedReminder(action);
    m_Enabled[kChange] = changeable;
    m_Enabled[kModify] = changeable;
    m_Enabled[kRemove] = true;
  }
}

std::string CInvalidTransDlg::ChoiceText(int choice) const {
  switch (choice) {
    case kAdd:
      return m_AddText.empty() ? "Add nnn of XYZ, Action = Buy to Open /n fdfdfd" : m_AddText;
    case kChange:
      return m_ChangeText.empty() ? "Change into Action = Short Sell to Open" : m_ChangeText;
    case kModify:
      return "Modify the Transaction (long/short, Qty, date/time etc.)";
    case kRemove:
      return m_RemoveText.empty() ? "Remove the Transaction (append to: Removed_YYYYMM.csv)" : m_RemoveText;
    case kHistory:
      return "Show Position History";
    default:
      return std::string();
  }
}

void CInvalidTransDlg::OnChoice(int choice) {
  if (!IsChoiceEnabled(choice)) return;
  m_Choice = choice;
  // Applying to the remaining cases exists for the add choice alone. Moving to another choice also
  // clears the mark, so it does not come back by itself when the user returns to add.
  m_ApplyAllEnabled = choice == kAdd;
  if (!m_ApplyAllEnabled) m_ApplyAll = false;
}

void CInvalidTransDlg::SetApplyAll(bool on) {
  if (m_ApplyAllEnabled) m_ApplyAll = on;
}

void CInvalidTransDlg::OnOK() {
  if (!m_Finder) return;
  if (m_ApplyAll && m_Choice == kAdd) {
    // Covers the same accounts as the dialog: the selector is passed on, not the current case's
    // account.
    m_Finder->FixWithProgress(m_AcctSelector, 0);
    const std::vector<std::string>& refusals = m_Finder->LastRefusals();
    if (!refusals.empty()) {
      // Each refusal is told, and the dialog stays with the cases still
      // open: it does not close as if every one had been stored.
      std::string text = kNotAllAdded;
      for (const std::string& refusal : refusals) text += "\n\n" + refusal;
      ShowMessageCaption(text, kCaption, platform::kMbIconWarning);
      ShowNextCase(true);
      return;
    }
    Finish(kAnswerOk);
    return;
  }
  // Zero means that no case has been loaded, so there is nothing to act on.
  if (m_CurrentId == 0) return;
  const std::string id = std::to_string(m_CurrentId);
  const auto& sheet = EditDialogs().transactionSheet;
  switch (m_Choice) {
    case kAdd: {
      if (!sheet) return;
      TransSheetRequest request;
      request.mode = 13;
      request.hasRow = true;
      m_Finder->AddUnconfirmed(request.row, m_CurrentId);
      // Leaving the sheet without OK keeps the case and its choices on screen. After OK the
      // account is examined again, because the added trade may have settled other cases as well.
      if (sheet(request) == platform::kIdOk) Resolved(true);
      return;
    }
    case kChange:
      // On failure the case stays current, and a message appears when there is a refusal text to
      // show.
      if (!m_Finder->FlipTransaction(m_CurrentId)) {
        const std::string refusal = CommitFailureText("");
        if (!refusal.empty()) ShowMessage(refusal, platform::kMbIconWarning);
        return;
      }
      // The follow-up has to come before Resolved, which loads the next case and overwrites
      // m_Symbol.
      FollowStoredSymbols("The transaction's action was changed.", {m_Symbol});
      Resolved(true);
      return;
    case kModify: {
      if (!sheet) return;
      TransSheetRequest request;
      request.mode = 1;
      request.key = id;
      if (sheet(request) == platform::kIdOk) Resolved(true);
      return;
    }
    case kRemove:
      // No is the default button, so pressing Enter does not remove the transaction.
      if (ShowMessage(kRemoveQuestion, platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
          platform::kIdYes)
        return;
      if (!RemoveTransactionsToFile({id})) {
        // Refused at its commit by the re-apply of the corporate actions:
        // the refusal is told.
        ShowMessage(CommitFailureText(kUnableToDelete), platform::kMbIconWarning);
        return;
      }
      FollowStoredSymbols("The transaction was removed.", {m_Symbol});
      // No new scan here: the next case comes from the lists as they stand, less the removed
      // transaction.
      Resolved(false);
      return;
    case kHistory: {
      std::string name;
      AccountsTable().GetAccountName(m_CurrentAcct, name);
      // The case is not resolved by looking at its history, so the dialog stays on it for another
      // choice.
      ShowPositionHistory(std::to_string(m_CurrentAcct), name, "", m_Symbol);
      return;
    }
    default:
      return;
  }
}

void CInvalidTransDlg::Resolved(bool rescan) {
  // Taken out before the next case is sought; otherwise, without a rescan, the same id would still
  // head its symbol's list and be shown again.
  m_Finder->RemoveTransaction(m_CurrentId);
  ShowNextCase(rescan);
}

void CInvalidTransDlg::Finish(int result) {
  // Under the dialog's own title, so that the box says what has finished.
  ShowMessageCaption(kFinished, kCaption, platform::kMbIconInformation);
  // Ends the page after the message is closed; during DoModal's start this is what HasEnded then
  // reports.
  EndPage(result);
}

std::string CInvalidTransDlg::ControlTooltip(int id) {
  switch (id) {
    case kAddRadio:
      return "Select this to add a new opening transaction against current invalid transaction.";
    case kChangeRadio:
      return "Select this to modify action of current invalid transaction to Short(Long) if action of current invalid "
             "transaction is Long(Short).";
    case kModifyRadio:
      return "Select this to modify current transaction, if option is available.";
    case kRemoveRadio:
      return "Select this to Delete current transaction, if option is available.";
    case kHistoryRadio:
      return "Select this to view the position history of symbol, used in current invalid transaction, in transaction "
             "screen.";
    case kApplyAll:
      return "Select to apply the above decision to all subsequent cases.";
    case kOk:
      return "Click to perform selected action.";
    case kCancel:
      return "Click to skip the process.";
    default:
      return std::string();
  }
}
