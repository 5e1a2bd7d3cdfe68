/*
 * Switches gain/loss pairs between locked and unlocked, keeping the groupings in memory and the
 * stored groups in step. A pair is looked up in the current grouping and changed there first; the
 * store follows. Pairs that already have a stored group get only their flag changed, also in the
 * fixed grouping, while automatic pairs gain or lose a stored group and a clone in the kept
 * grouping. The stored group's id in m_LockedId ties pair, group and clone together, so it must be
 * set before cloning and read before it is reset.
 */
#include "model/tax/HGroupLocker.h"

#include <cstdint>
#include <iterator>
#include <set>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "screens/ChangeNotification.h"

namespace {

HGroupLocker* g_pLocker = nullptr;

// The current grouping's pair of the symbol numbered by the id text; null
// when there is none.
HTaxGroupPair* FindCurrentPair(const std::string& symbol, const std::string& idText) {
  // The id text is checked to be an integer before it is converted, so malformed text finds no
  // pair instead of being looked up as some number.
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  if (!current || !IsSqlInteger(idText)) return nullptr;
  auto position = current->FindBySymbolAndId(symbol, StrToInt64(Trim(idText)));
  return position == current->end() ? nullptr : position->second;
}

HTaxGroup* FixedGroups() {
  HGroupManager* manager = GetGroupManager();
  return manager ? manager->GetFixedGroups() : nullptr;
}

}  // namespace

HGroupLocker* HGroupLocker::Instance() {
  if (!g_pLocker) g_pLocker = new HGroupLocker();
  return g_pLocker;
}

void HGroupLocker::DestroyInstance() {
  delete g_pLocker;
  g_pLocker = nullptr;
}

// The kept grouping exists for the locker's whole life, which is why the methods use it without a
// null check.
HGroupLocker::HGroupLocker() : m_pKeptGroups(new HTaxGroup()) {}

HGroupLocker::~HGroupLocker() { delete m_pKeptGroups; }

bool HGroupLocker::LockGroup(const std::string& symbol, const std::string& idText) {
  HTaxGroupPair* pair = FindCurrentPair(symbol, idText);
  if (!pair) return false;
  // Locked already: storing it again would only make a second group.
  if (pair->m_Locked == GroupLockStatusLocked) return true;
  // The manager and its grouping need no check here: FindCurrentPair has just found a pair through
  // them.
  HTaxGroup* current = GetGroupManager()->GetGroups();
  if (!current->LockPair(symbol, idText)) return false;

  HGroupDAO store;
  if (pair->m_GroupType != GroupTypeAuto) {
    if (!store.SetLocked(idText)) return false;
    if (HTaxGroup* fixed = FixedGroups()) fixed->LockPair(symbol, idText);
    return true;
  }
  // The insert numbers the pair with its new grp_id; the pair keeps its
  // number in the current grouping and carries the stored id as its lock.
  if (!store.insert(pair)) return false;
  // The order matters, since m_Id holds the new group's id only until the next line. Pair 12
  // stored as group 57 ends with m_LockedId 57 and m_Id 12.
  pair->m_LockedId = pair->m_Id;
  pair->m_Id = StrToInt64(Trim(idText));
  // Cloned after the lock id is set, because UnlockGroup finds the clone by it. The number -1 asks
  // the kept grouping to assign one of its own.
  HTaxGroupPair* kept = pair->Clone();
  kept->m_Id = -1;
  m_pKeptGroups->Add(kept);
  return true;
}

bool HGroupLocker::UnlockGroup(const std::string& symbol, const std::string& idText) {
  HTaxGroupPair* pair = FindCurrentPair(symbol, idText);
  if (!pair) return false;
  if (pair->m_Locked != GroupLockStatusLocked) return true;
  // Read ahead because the field is reset to -1 below, while deleting the group and finding the
  // clone still need the old value.
  const std::int64_t lockedId = pair->m_LockedId;
  HTaxGroup* current = GetGroupManager()->GetGroups();
  if (!current->UnlockPair(symbol, idText)) return false;

  HGroupDAO store;
  if (pair->m_GroupType != GroupTypeAuto) {
    if (!store.SetUnlocked(idText)) return false;
    if (HTaxGroup* fixed = FixedGroups()) fixed->UnlockPair(symbol, idText);
    return true;
  }
  if (lockedId > 0 && !store.DeleteGroups(std::to_string(lockedId))) return false;
  pair->m_LockedId = -1;
  NotifyRecordChanged(symbol);
  auto range = m_pKeptGroups->SymbolRange(symbol);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second->m_LockedId == lockedId) {
      // Erasing ends the iterator's validity, so the loop must stop here.
      m_pKeptGroups->Erase(it);
      break;
    }
  }
  return true;
}

bool HGroupLocker::ToggleGroups(const std::vector<std::pair<std::string, std::int64_t>>& pairs, bool lock) {
  HGroupManager* manager = GetGroupManager();
  HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  // Without a current grouping only an empty list counts as done.
  if (!current) return pairs.empty();
  HTaxGroup* fixed = FixedGroups();
  std::vector<std::string> storedIds;       // stored pairs: their grp_table flag
  std::vector<HTaxGroupPair*> newGroups;    // automatic pairs to store locked
  std::vector<std::int64_t> numbers;        // their numbers in the current grouping
  std::string goneGroups;                   // unlocked automatic pairs' groups
  std::set<std::int64_t> goneKept;
  std::set<std::string> symbols;
  for (const auto& [symbol, number] : pairs) {
    auto position = current->FindBySymbolAndId(symbol, number);
    if (position == current->end()) return false;
    HTaxGroupPair* pair = position->second;
    const bool locked = pair->m_Locked == GroupLockStatusLocked;
    // Pairs already in the wanted state are left out, so no second group is stored for a locked
    // automatic pair.
    if (locked == lock) continue;
    const std::string idText = std::to_string(number);
    const std::int64_t lockedId = pair->m_LockedId;
    if (!(lock ? current->LockPair(symbol, idText) : current->UnlockPair(symbol, idText))) return false;
    if (pair->m_GroupType != GroupTypeAuto) {
      storedIds.push_back(idText);
      if (fixed) lock ? fixed->LockPair(symbol, idText) : fixed->UnlockPair(symbol, idText);
    } else if (lock) {
      newGroups.push_back(pair);
      // Filled in step with newGroups: the entry at i is the number to give back to the pair at i
      // once the insert has overwritten it.
      numbers.push_back(number);
    } else {
      if (lockedId > 0) {
        // Builds a comma separated list, such as 57,61, so that one call deletes all the groups.
        if (!goneGroups.empty()) goneGroups += ",";
        goneGroups += std::to_string(lockedId);
      }
      pair->m_LockedId = -1;
      goneKept.insert(lockedId);
      symbols.insert(symbol);
    }
  }

  HGroupDAO store;
  if (!store.SetLockedMany(storedIds, lock)) return false;
  if (lock) {
    // Each new group's id becomes its pair's lock; the pair keeps its number.
    if (!store.InsertMany(newGroups)) return false;
    for (size_t i = 0; i < newGroups.size(); ++i) {
      HTaxGroupPair* pair = newGroups[i];
      pair->m_LockedId = pair->m_Id;
      pair->m_Id = numbers[i];
      HTaxGroupPair* kept = pair->Clone();
      kept->m_Id = -1;
      m_pKeptGroups->Add(kept);
    }
    return true;
  }
  if (!store.DeleteGroups(goneGroups)) return false;
  for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
  for (auto it = m_pKeptGroups->begin(); it != m_pKeptGroups->end();) {
    if (goneKept.count(it->second->m_LockedId)) {
      // The next position is taken before the erase, which invalidates the current one.
      auto next = std::next(it);
      m_pKeptGroups->Erase(it);
      it = next;
    } else {
      ++it;
    }
  }
  return true;
}

// Stored pairs are flagged in both groupings and cancel out, so the difference comes from locked
// automatic pairs: 150 locked in the current grouping and 100 in the fixed one give 50.
double HGroupLocker::GetLockedQuantityChange(const std::string& transId) const {
  HGroupManager* manager = GetGroupManager();
  const HTaxGroup* current = manager ? manager->GetGroups() : nullptr;
  const HTaxGroup* fixed = manager ? manager->GetFixedGroups() : nullptr;
  return (current ? current->GetLockedQuantity(transId) : 0.0) - (fixed ? fixed->GetLockedQuantity(transId) : 0.0);
}
