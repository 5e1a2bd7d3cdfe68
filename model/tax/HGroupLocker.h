#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class HTaxGroup;

// Locks and unlocks gain/loss pairs of the group manager's current grouping
// so that regrouping leaves them alone. A stored pair (manual or generated)
// is locked by the flag of its grp_table row, in the current and the fixed
// grouping alike. An automatic pair, which exists only in memory, is locked
// by storing it as a locked "Auto" group and keeping a clone of it in the
// kept grouping, which the manager copies into the current grouping before
// every matching pass.
//
// One process-wide locker; it owns the kept grouping, made with it and
// deleted with it. It finds the group manager anew on every call, so it
// never holds on to a manager that has gone. Used on the thread that
// regroups, one call at a time.
class HGroupLocker {
 public:
  // The locker, made with an empty kept grouping on the first call.
  static HGroupLocker* Instance();
  // Deletes the kept grouping and the locker (at exit); a later Instance
  // makes new ones.
  static void DestroyInstance();

  virtual ~HGroupLocker();
  HGroupLocker(const HGroupLocker&) = delete;
  HGroupLocker& operator=(const HGroupLocker&) = delete;

  // Locks the symbol's pair of the current grouping numbered by the id text.
  // False, with nothing changed, when there is no group manager, no current
  // grouping or no such pair. Otherwise the pair is locked in the current
  // grouping; a stored pair is then marked locked in the store and in the
  // fixed grouping, an automatic pair stored as a locked group (its m_LockedId
  // the new grp_id) and cloned into the kept grouping. A failing statement
  // gives false and leaves the lock in the current grouping in place; the
  // next reload rebuilds the groupings from what is stored and kept.
  bool LockGroup(const std::string& symbol, const std::string& idText);
  // The reverse: the pair is unlocked in the current grouping; a stored pair
  // is marked unlocked in the store and in the fixed grouping, an automatic
  // pair's group is deleted from the store, its symbol announced changed and
  // its clone taken out of the kept grouping. False as for LockGroup.
  bool UnlockGroup(const std::string& symbol, const std::string& idText);
  // Locks (lock) or unlocks the current grouping's listed pairs (symbol and
  // pair number) as LockGroup and UnlockGroup do one at a time, with the
  // store written many rows to a statement and each symbol whose automatic
  // pair was unlocked announced once. False at the first pair not found or
  // statement refused; what was done by then stays in memory (the caller's
  // transaction and reload take it back).
  bool ToggleGroups(const std::vector<std::pair<std::string, std::int64_t>>& pairs, bool lock);
  // The locked quantity of the transaction in the current grouping minus
  // that in the fixed grouping: what locking changed (0 for a grouping that
  // does not exist).
  double GetLockedQuantityChange(const std::string& transId) const;

  // The kept grouping: clones of the locked automatic pairs, each numbered by
  // this collection with its grp_id in m_LockedId.
  HTaxGroup* GetKeptGroups() const { return m_pKeptGroups; }

 private:
  HGroupLocker();

  HTaxGroup* m_pKeptGroups;  // owned
};
