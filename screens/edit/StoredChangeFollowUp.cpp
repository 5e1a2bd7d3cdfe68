#include "screens/edit/StoredChangeFollowUp.h"

#include "core/Messages.h"
#include "import/ImportFollowUp.h"
#include "platform/MessageBox.h"

bool FollowStoredChange(const std::string& stored, const std::function<void()>& steps) {
  const std::string failure = RunAfterStoring(steps);
  if (failure.empty()) return true;
  ShowMessage(StoredThenFailedMessage(stored, failure, false), platform::kMbOk | platform::kMbIconWarning);
  return false;
}
