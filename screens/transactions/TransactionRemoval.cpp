#include "screens/transactions/TransactionRemoval.h"

#include <set>
#include <vector>

#include "core/HDateTime.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TradeNames.h"
#include "model/transactions/TransEditRestriction.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/StoredChangeFollowUp.h"

namespace {

void RegisterTexts() {
  if (!platform::LoadStringById(kStrUnableToDelete).empty()) return;
  platform::RegisterStrings({{kStrUnableToDelete, "Unable to Delete Transaction(s)."}});
}

// The action value of its display text (or of a number text); -1 when unknown.
int ActionValue(const std::string& text) {
  if (const HEnum* actions = HEnum::GetEnum("TransAction")) {
    const int value = actions->GetByFriendlyString(text);
    if (value >= 0) return value;
  }
  const std::string trimmed = Trim(text);
  if (!trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string::npos) return StrToInt(trimmed);
  return -1;
}

}  // namespace

std::string RemovalQuestion(const std::vector<std::string>& ids) {
  const std::string file = "Removed_" + MonthToStamp(HDateTime::Now()) + ".csv";
  const std::string what = ids.size() == 1 ? "this transaction" : "these " + std::to_string(ids.size()) + " transactions";
  return "Quillmark will remove " + what + " from the database\nand append " + (ids.size() == 1 ? "it" : "them") +
         " to: \"" + file + "\".\n\n" + TradeNamesText(ids) + "\n\nAre you sure you want to remove " +
         (ids.size() == 1 ? "it?" : "them?");
}

unsigned RemoveSelectedTransactions(const TransactionSelection& selection, bool skipChecks, bool confirm,
                                    std::string* refusedId) {
  RegisterTexts();
  if (selection.size() == 1) {
    const auto& only = *selection.begin();
    const int result = DeleteEventManagedTrade(only.first, only.second.symbol, ActionValue(only.second.action));
    if (result == 1) {
      FollowStoredRefresh("The transaction was deleted.");
      // What the corporate actions of the symbol could not be applied to
      // after the deletion.
      ShowCorporateActionNotices();
      return 0;
    }
    if (result == 2) return kStrUnableToDelete;
    // Declined, or refused with its reason shown: nothing more to say.
    if (result == 3) return 0;
  }
  std::set<std::string> symbols;
  std::vector<std::string> ids;
  for (const auto& [id, entry] : selection) {
    unsigned messageId = 0;
    if (!skipChecks && !CanDeleteTransaction(id, messageId)) {
      if (refusedId) *refusedId = id;
      return messageId ? messageId : kStrUnableToDelete;
    }
    symbols.insert(entry.symbol);
    ids.push_back(id);
  }
  if (ids.empty()) return kStrUnableToDelete;
  if (confirm &&
      ShowMessage(RemovalQuestion(ids), platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2) !=
          platform::kIdYes)
    return 0;
  // The rows are recorded in the month's file before the deletion commits;
  // a failure leaves both the database and the file as they were. The
  // deletion and the corporate actions applied again after it land together:
  // a refused re-apply is told, and nothing is deleted.
  bool writeFailed = false;
  if (!StoreChangeWithReapply([&ids] { return RemoveTransactionsToFile(ids); }, &writeFailed))
    return writeFailed ? kStrUnableToDelete : 0;
  FollowStoredChange(ids.size() == 1 ? "The transaction was deleted."
                                     : std::to_string(ids.size()) + " transactions were deleted.",
                     [&symbols] {
                       for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
                       NotifyAllPages();
                     });
  ShowCorporateActionNotices();
  return 0;
}

int ProcessDeleteSelection(const TransactionSelection* selection) {
  const TransactionSelection copy = selection ? *selection : TransactionSelection();
  std::string refused;
  const unsigned result = RemoveSelectedTransactions(copy, false, true, &refused);
  if (result == 0) return 0;
  if (!refused.empty())
    ShowTransEditRefusal(refused, result);
  else
    ShowMessageId(result, platform::kMbOk | platform::kMbIconWarning);
  return -1;
}
