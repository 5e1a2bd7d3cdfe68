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

// The outcome of this thread's last commit step that had work.
thread_local StoredChange t_commitOutcome{StoredChange::kStored, {}};

void RunUnit(const std::function<bool()>& write, const std::function<bool()>& afterReapply, StoredChange& result) {
  result = StoredChange();
  Database* db = Database::Instance();
  if (!db) return;
  CorpActionEngine* engine = CorpActionEngine::Instance();
  // What earlier changes left queued is theirs: applied on its own first.
  if (engine && !engine->GetPending().empty() && !Database::ThreadHoldsTransaction()) {
    // A regroup that fails there marks the grouping for its rebuild; the
    // change goes on.
    try {
      engine->ApplyPending();
    } catch (...) {
    }
  }
  TakeCommitOutcome();
  TransactionScope unit(db);
  if (!unit.IsOpen()) return;
  bool written = false;
  try {
    written = write();
  } catch (...) {
    // Whatever failed on the way, nothing of the change stays.
    unit.Rollback();
    if (engine) engine->ReloadAfterRollback();
    return;
  }
  if (!written) {
    unit.Rollback();
    return;
  }
  if (afterReapply) {
    // What the write queued is applied now, as the commit would apply it,
    // so that the step sees the lots the actions make today.
    if (!ReapplyAtCommit()) {
      unit.Rollback();
      result = TakeCommitOutcome();
      if (result.outcome == StoredChange::kStored) result.outcome = StoredChange::kReapplyFailed;
      return;
    }
    bool stepped = false;
    try {
      stepped = afterReapply();
    } catch (...) {
      stepped = false;
    }
    if (!stepped) {
      unit.Rollback();
      // The step may have put pairs into the groupings that the rollback
      // took back from the store.
      if (engine) engine->ReloadAfterRollback();
      return;
    }
  }
  // The commit applies what the change queued (ReapplyAtCommit).
  if (unit.Commit()) {
    result.outcome = StoredChange::kStored;
    TakeCommitOutcome();
    return;
  }
  result = TakeCommitOutcome();
  if (result.outcome == StoredChange::kStored) result.outcome = StoredChange::kReapplyFailed;
  // The rollback took back from the store what the step put into the
  // groupings too.
  if (afterReapply && engine) engine->ReloadAfterRollback();
}

}  // namespace

bool ReapplyAtCommit() {
  // The outcome tells of this commit, whatever an earlier one left.
  t_commitOutcome = StoredChange{StoredChange::kStored, {}};
  CorpActionEngine* engine = CorpActionEngine::Instance();
  if (!engine || CorpActionEngine::IsApplyingHere() || !engine->HasQueuedInTransaction()) return true;
  // Failures of other symbols wait aside, so that only what is queued
  // decides the change.
  const CorpActionEngine::Waiting before = engine->GetWaiting();
  engine->SetWaiting({before.blocked, {}});
  bool applied = false, threw = false;
  try {
    applied = engine->ApplyPendingWithChange();
  } catch (...) {
    threw = true;
  }
  CorpActionEngine::Waiting after = engine->GetWaiting();
  if (applied) {
    for (const auto& [symbol, date] : before.failed) after.failed.emplace(symbol, date);
    engine->SetWaiting(after);
    return true;
  }
  // The notices hold only while the refusal waits: taken before the
  // waiting symbols are put back as they were.
  const bool failed = threw || !after.failed.empty();
  t_commitOutcome.outcome = failed ? StoredChange::kReapplyFailed : StoredChange::kRefused;
  t_commitOutcome.notices = JoinedNotices(*engine);
  t_commitOutcome.symbols = engine->LastUnitsNotLanded();
  engine->SetWaiting(before);
  // Once the transaction has rolled back, the events and groupings are read
  // again as it left them.
  if (Database* db = Database::Instance()) db->AtOutermostEnd([engine](bool) { engine->ReloadAfterRollback(); });
  return false;
}

void InstallReapplyAtCommit(bool install) {
  Database* db = Database::Instance();
  if (!db) return;
  db->SetCommitStep(install ? std::function<bool()>(ReapplyAtCommit) : std::function<bool()>());
}

const StoredChange& LastCommitOutcome() { return t_commitOutcome; }

StoredChange TakeCommitOutcome() {
  StoredChange outcome = t_commitOutcome;
  t_commitOutcome = StoredChange{StoredChange::kStored, {}};
  return outcome;
}

std::string CommitFailureText(const std::string& fallback) {
  const StoredChange outcome = TakeCommitOutcome();
  return outcome.Stored() ? fallback : outcome.RefusalText();
}

std::string StoredChange::RefusalText() const {
  const char* const kNotStored = "The change was not stored: the transactions are as they were.";
  if (outcome == kStored) return std::string();
  if (notices.empty()) return kNotStored;
  return notices + "\n\n" + kNotStored;
}

StoredChange StoreWithReapply(const std::function<bool()>& write) { return StoreWithReapply(write, {}); }

StoredChange StoreWithReapply(const std::function<bool()>& write, const std::function<bool()>& afterReapply) {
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
    RunUnit(write, afterReapply, result);
    return result;
  }
  platform::RunWithProgress("Applying corporate actions...", [&](const platform::ProgressReport&) {
    RunUnit(write, afterReapply, result);
    return true;
  });
  return result;
}
