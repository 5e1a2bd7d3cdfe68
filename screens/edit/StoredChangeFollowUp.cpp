/*
 * Runs the steps that follow a stored change and turns a failure among them into text or a warning
 * box. FollowStoredSymbols and FollowStoredRefresh go through FollowStoredChange, and that through
 * FollowStoredChangeText, where the steps are run and judged. StoreChangeWithReapply does the
 * storing itself.
 */
#include "screens/edit/StoredChangeFollowUp.h"

#include "core/Messages.h"
#include "import/ImportFollowUp.h"
#include "model/events/StoreWithReapply.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"

bool FollowStoredChange(const std::string& stored, const std::function<void()>& steps) {
  bool failed = false;
  const std::string text = FollowStoredChangeText(stored, steps, &failed);
  if (!failed) return true;
  ShowMessage(text, platform::kMbOk | platform::kMbIconWarning);
  return false;
}

bool FollowStoredSymbols(const std::string& stored, const std::set<std::string>& symbols) {
  return FollowStoredChange(stored, [&symbols] { NotifyStoredChange(symbols); });
}

bool FollowStoredRefresh(const std::string& stored) {
  return FollowStoredChange(stored, [] { NotifyAllPages(); });
}

std::string FollowStoredChangeText(const std::string& stored, const std::function<void()>& steps, bool* failed) {
  const std::string failure = RunAfterStoring(steps);
  if (failed) *failed = !failure.empty();
  if (failure.empty()) return stored;
  return StoredThenFailedMessage(stored, failure, false);
}

bool StoreChangeWithReapply(const std::function<bool()>& write, bool* writeFailed) {
  const StoredChange change = StoreWithReapply(write);
  // Written on every outcome. True means that no message was shown here, so the caller has to
  // report the failure; after a refused or failed re-apply it is false.
  if (writeFailed) *writeFailed = change.outcome == StoredChange::kWriteFailed;
  if (change.outcome == StoredChange::kRefused || change.outcome == StoredChange::kReapplyFailed)
    ShowMessage(change.RefusalText(), platform::kMbOk | platform::kMbIconWarning);
  return change.Stored();
}
