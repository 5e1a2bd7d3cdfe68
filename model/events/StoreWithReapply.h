#pragma once
#include <functional>
#include <set>
#include <string>

// A user's change of trades and the re-apply of the corporate actions it
// queues land together or not at all.
//
// The write runs inside one database transaction; the symbols it queued are
// then applied again inside the same transaction (each unit of the engine
// under a savepoint of it), and the whole commits only when every one of
// them applied. When one is refused (another event uses a lot an action
// made) or fails, the transaction rolls back: nothing of the change is
// stored, the event cache and the groupings are read again, the engine's
// refusals and failures are as they were before, and the engine's notices
// (what refused it, and why) are handed back for the caller's message.
//
// What other changes left queued is applied first, on its own. Refusals and
// failures of other symbols that wait for a change stay aside while the unit
// runs: only the change's own symbols decide it.
//
// Called on a thread that runs no job, the unit runs as a job behind the
// progress window (a re-apply can take long), so the write must only store
// (no window, no question); inside a job it runs on the calling thread.
// Without an installed engine the write alone runs in its transaction.
struct StoredChange {
  enum Outcome {
    kStored,         // the change and its re-apply were committed
    kWriteFailed,    // the write returned false: nothing was stored
    kRefused,        // a re-apply was refused: nothing was stored
    kReapplyFailed,  // a re-apply or the commit failed: nothing was stored
  };
  Outcome outcome = kWriteFailed;
  // The engine's notices of the unit, as one text ("" when none).
  std::string notices;
  // The symbols whose re-apply was refused or failed, with those linked to
  // them (empty when stored).
  std::set<std::string> symbols;

  bool Stored() const { return outcome == kStored; }
  // The text a caller shows when the change was not stored because of its
  // re-apply: the notices and the sentence that nothing was stored.
  std::string RefusalText() const;
};

StoredChange StoreWithReapply(const std::function<bool()>& write);
// The same with a step that runs after the re-apply of what the write
// queued, inside the same transaction: the write, then the re-apply, then
// afterReapply, and what that step queues is applied again at the commit.
// A refused or failed re-apply stores nothing and afterReapply does not
// run; an afterReapply that returns false or throws stores nothing either
// (kWriteFailed), and the event cache and groupings are read again.
StoredChange StoreWithReapply(const std::function<bool()>& write, const std::function<bool()>& afterReapply);

// The door every change of stored trades passes: the database's step at
// the outermost commit of every transaction (installed with the engine).
// When the transaction queued symbols (CorpActionEngine::QueueSymbol), their
// actions are applied again inside it, before it commits; a refused or
// failed re-apply returns false, and the database then rolls the whole
// transaction back: the change, whoever wrote it (a dialog, a tool, an
// import, a service), is not stored, the queue and the waiting symbols are
// as they were, and the event cache and groupings are read again. The
// outcome waits for the writer on its thread (TakeCommitOutcome).
bool ReapplyAtCommit();
// Makes ReapplyAtCommit the database's commit step (false: none).
void InstallReapplyAtCommit(bool install);

// The outcome of the calling thread's last commit that re-applied or was
// refused (kStored with no notices when none did since the last take), with
// the engine's notices of a refusal; taken once. A writer whose commit
// returned false asks it for what to tell the user.
StoredChange TakeCommitOutcome();
// The same without taking it.
const StoredChange& LastCommitOutcome();

// What a writer whose commit failed tells the user: the refusal of the
// re-apply at its commit, with the engine's notice and the sentence that
// nothing was stored (TakeCommitOutcome, taken here), or fallback when the
// commit failed for another reason.
std::string CommitFailureText(const std::string& fallback);
