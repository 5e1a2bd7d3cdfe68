#include "model/events/StoreWithReapply.h"

#include <vector>

#include "ledgerbase/Database.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "platform/ProgressJob.h"

namespace {

std::string JoinedNotices(CorpActionEngine& engine) {
  std::string text;
  for (const std::string& notice : engine.TakeNotices()) text += (text.empty() ? "" : "\n\n") + notice;
  return text;
}

void RunUnit(const std::function<bool()>& write, StoredChange& result) {
  result = StoredChange();
  Database* db = Database::Instance();
  if (!db) return;
  CorpActionEngine* engine = CorpActionEngine::Instance();
  // What earlier changes left queued is theirs: applied on its own first.
  if (engine && !engine->GetPending().empty()) {
    // A regroup that fails there marks the grouping for its rebuild; the
    // change goes on.
    try {
      engine->ApplyPending();
    } catch (...) {
    }
  }
  CorpActionEngine::Waiting before;
  if (engine) {
    before = engine->GetWaiting();
    // Failures of other symbols would be queued again by any change: they
    // wait aside, so that only the change's own symbols decide the unit.
    engine->SetWaiting({before.blocked, {}});
  }
  auto rolledBack = [&](StoredChange::Outcome outcome, bool reload) {
    result.outcome = outcome;
    if (!engine) return;
    engine->SetWaiting(before);
    if (reload) engine->ReloadAfterRollback();
  };
  TransactionScope unit(db);
  if (!unit.IsOpen()) return rolledBack(StoredChange::kWriteFailed, false);
  bool written = false;
  try {
    written = write();
    if (written && engine && !engine->ApplyPendingWithChange()) {
      // The notices hold only while the refusal waits: taken before the
      // engine's waiting symbols are put back as they were.
      const bool failed = !engine->GetWaiting().failed.empty();
      result.notices = JoinedNotices(*engine);
      unit.Rollback();
      return rolledBack(failed ? StoredChange::kReapplyFailed : StoredChange::kRefused, true);
    }
  } catch (...) {
    // Whatever failed on the way (a regroup the re-apply needed, an
    // allocation), nothing of the change stays.
    unit.Rollback();
    return rolledBack(written ? StoredChange::kReapplyFailed : StoredChange::kWriteFailed, true);
  }
  if (!written) {
    unit.Rollback();
    return rolledBack(StoredChange::kWriteFailed, false);
  }
  if (!unit.Commit()) return rolledBack(StoredChange::kReapplyFailed, true);
  result.outcome = StoredChange::kStored;
  if (engine) {
    // The failures set aside wait again, beside what the unit left.
    CorpActionEngine::Waiting after = engine->GetWaiting();
    for (const auto& [symbol, date] : before.failed) after.failed.emplace(symbol, date);
    engine->SetWaiting(after);
  }
}

}  // namespace

std::string StoredChange::RefusalText() const {
  const char* const kNotStored = "The change was not stored: the transactions are as they were.";
  if (outcome == kStored) return std::string();
  if (notices.empty()) return kNotStored;
  return notices + "\n\n" + kNotStored;
}

StoredChange StoreWithReapply(const std::function<bool()>& write) {
  StoredChange result;
  // Only a data set with applied actions can meet a re-apply: only then
  // may the unit take long.
  bool actions = false;
  if (CorpActionEngine::Instance())
    if (CorpEventTable* table = CorpEventTable::Instance()) {
      std::vector<CorpActionRecord*> records;
      table->GetAllRecords(records);
      for (const CorpActionRecord* record : records)
        if (record && record->m_Applied) actions = true;
    }
  if (!actions || platform::IsThreadInJob() || platform::IsJobRunning()) {
    RunUnit(write, result);
    return result;
  }
  platform::RunWithProgress("Applying corporate actions...", [&](const platform::ProgressReport&) {
    RunUnit(write, result);
    return true;
  });
  return result;
}
