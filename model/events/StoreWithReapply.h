#pragma once
#include <functional>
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

  bool Stored() const { return outcome == kStored; }
  // The text a caller shows when the change was not stored because of its
  // re-apply: the notices and the sentence that nothing was stored.
  std::string RefusalText() const;
};

StoredChange StoreWithReapply(const std::function<bool()>& write);
