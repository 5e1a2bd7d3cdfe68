/*
 * Owns a collection of tax pairs, filed by symbol, and keeps for every transaction the pairs it is
 * in and its grouped and locked quantities, so lookups need no scan. Adding a pair numbers it,
 * files it and indexes it; the index records what each pair contributed, and removal takes back
 * just that. Prepare builds the same structures apart from the collection and AddPrepared moves
 * them in. Changes to the pairs' trades made from outside reach the quantities only through
 * Reindex. The archive methods store the last id, not the pairs.
 */
#include "model/tax/HTaxGroup.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HArchive.h"
#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"

namespace {

// A quantity that sums to less than this is what is left of adding and
// taking back the same amounts: the entry goes.
constexpr double kQuantityResidue = 1e-9;

// Takes the amount back from a quantity that is present; what sums to less
// than the residue is no quantity any more.
void TakeBack(double& quantity, bool& present, double amount) {
  // An amount that was never counted, or is already gone, must not push the quantity below zero.
  if (!present) return;
  quantity -= amount;
  // 0.3 less 0.1 three times leaves a tiny binary remainder, not 0; without this test the
  // transaction would still seem to have a quantity.
  if (std::fabs(quantity) < kQuantityResidue) {
    quantity = 0.0;
    present = false;
  }
}

bool ReadId(const std::string& text, std::int64_t& id) {
  // On failure id is left untouched, so callers must test the result first.
  if (!IsSqlInteger(text)) return false;
  id = StrToInt64(Trim(text));
  return true;
}

}  // namespace

// Clones every pair, so each collection deletes its own. The indexes are rebuilt rather than
// copied, because the other's entries point at its own pairs.
HTaxGroup::HTaxGroup(const HTaxGroup& other) : ISerializable(other), m_nLastId(other.m_nLastId) {
  for (const auto& entry : other.m_bySymbol) {
    InsertBySymbol(entry.second->Clone());
    if (entry.second->m_Id > m_nLastId) m_nLastId = entry.second->m_Id;
  }
  Reindex();
}

HTaxGroup::~HTaxGroup() {
  for (auto& entry : m_bySymbol) delete entry.second;
}

const HClassInfo& HTaxGroup::ClassInfo() {
  static const HClassInfo info("HTaxGroup", 1, &ISerializable::ClassInfo);
  return info;
}

const HClassInfo& HTaxGroup::GetClassInfo() const { return ClassInfo(); }

// Without a prototype the result is an empty collection, with one it is a deep copy; a prototype
// of another class gives null. The caller owns the result.
ISerializable* HTaxGroup::Create(const ISerializable* prototype) {
  if (!prototype) return new HTaxGroup();
  const auto* group = dynamic_cast<const HTaxGroup*>(prototype);
  return group ? new HTaxGroup(*group) : nullptr;
}

bool HTaxGroup::RegisterClass() {
  ClassInfo();
  HClassFactory::Register("HTaxGroup", &HTaxGroup::Create);
  return HClassFactory::IsRegistered(HClassIdOfName("HTaxGroup"));
}

bool HTaxGroup::Write(HArchiveWriter& archive) const {
  // The id is held in 64 bits but stored in 32: 2147483648 is refused here, before anything is
  // written, instead of being cut to another number.
  if (m_nLastId < std::numeric_limits<std::int32_t>::min() || m_nLastId > std::numeric_limits<std::int32_t>::max())
    return false;
  return archive.Write4ByteA(static_cast<std::int32_t>(m_nLastId));
}

bool HTaxGroup::Read(HArchiveReader& archive) {
  std::int32_t lastId = 0;
  // Reads into a local first, so a failed read leaves the last id as it was.
  if (!archive.Read4ByteA(lastId)) return false;
  m_nLastId = lastId;
  return true;
}

// ---------------------------------------------------------------------------
// Indexes

void HTaxGroup::TransEntry::AddPair(HTaxGroupPair* pair) {
  // A null first means the entry has no pairs at all; RemovePair keeps that true by moving a later
  // pair up. Most lookups can thus test first alone.
  if (!first)
    first = pair;
  else
    later.push_back(pair);
}

void HTaxGroup::TransEntry::RemovePair(const HTaxGroupPair* pair) {
  if (first == pair) {
    if (later.empty()) {
      first = nullptr;
    } else {
      // The oldest remaining pair moves up, so the order in which pairs were added is kept.
      first = later.front();
      later.erase(later.begin());
    }
    return;
  }
  for (auto it = later.begin(); it != later.end(); ++it) {
    if (*it == pair) {
      later.erase(it);
      return;
    }
  }
}

bool HTaxGroup::CountsOpenAsGrouped(const HTaxGroupPair& pair) { return pair.m_GroupType != GroupTypeOpenOnly; }

void HTaxGroup::IndexPair(HTaxGroupPair* pair, bool withOpenOnly) {
  IndexPairIn(m_byTransaction, m_counted, pair, withOpenOnly);
}

// Sums a pair's trades into the given indexes, which may be the collection's own or those of a
// Prepared. The Counted record keeps the amounts added and links to the two entries, so
// UnindexPair can undo them even after the trades' quantities have changed.
void HTaxGroup::IndexPairIn(TransIndex& byTransaction, CountedIndex& countedIndex, HTaxGroupPair* pair,
                            bool withOpenOnly) {
  Counted counted;
  const bool openOnly = !CountsOpenAsGrouped(*pair);
  const bool locked = pair->m_Locked == GroupLockStatusLocked;

  if (const HTranItem* close = pair->m_Close) {
    TransEntry& entry = byTransaction[close->m_Id];
    counted.close = &entry;
    counted.groupedClose = close->m_QuantityUsed;
    // Quantities add up over pairs: a sale closing two lots with 60 and 40 used ends with 100
    // grouped.
    entry.grouped += close->m_QuantityUsed;
    entry.hasGrouped = true;
    if (locked) {
      counted.lockedClose = close->m_QuantityUsed;
      entry.locked += close->m_QuantityUsed;
      entry.hasLocked = true;
    }
    entry.AddPair(pair);
  }
  if (const HTranItem* open = pair->m_Open) {
    TransEntry& entry = byTransaction[open->m_Id];
    counted.open = &entry;
    // Add and Prepare pass false and Reindex passes true, so the opening trade of an open-only
    // pair counts as grouped only after a Reindex. The pair itself is linked to the entry in both
    // cases.
    if (!openOnly || withOpenOnly) {
      counted.groupedOpen = open->m_QuantityUsed;
      entry.grouped += open->m_QuantityUsed;
      entry.hasGrouped = true;
    }
    // The opening trade of an open-only pair is not counted as locked here, whatever withOpenOnly
    // says.
    if (locked && !openOnly) {
      counted.lockedOpen = open->m_QuantityUsed;
      entry.locked += open->m_QuantityUsed;
      entry.hasLocked = true;
    }
    entry.AddPair(pair);
  }
  countedIndex[pair] = counted;
}

// Works from the recorded amounts, not from the trades as they stand now. The transaction's entry
// stays in the index even when its last pair goes, which is why readers test first and the has
// flags as well as the entry. A pair not indexed is ignored.
void HTaxGroup::UnindexPair(HTaxGroupPair* pair) {
  auto it = m_counted.find(pair);
  if (it == m_counted.end()) return;
  const Counted& counted = it->second;
  if (TransEntry* entry = counted.close) {
    entry->RemovePair(pair);
    TakeBack(entry->grouped, entry->hasGrouped, counted.groupedClose);
    TakeBack(entry->locked, entry->hasLocked, counted.lockedClose);
  }
  if (TransEntry* entry = counted.open) {
    entry->RemovePair(pair);
    TakeBack(entry->grouped, entry->hasGrouped, counted.groupedOpen);
    TakeBack(entry->locked, entry->hasLocked, counted.lockedOpen);
  }
  m_counted.erase(it);
}

// Both go together: the counts hold pointers into the transaction entries.
void HTaxGroup::ClearIndexes() {
  m_byTransaction.clear();
  m_counted.clear();
}

void HTaxGroup::InsertBySymbol(HTaxGroupPair* pair) {
  // The pair filed last is the last of its symbol: one of the same symbol
  // goes right after it, where a search would put it.
  if (m_hasLastFiled && m_lastFiled->first == pair->m_Equity)
    m_lastFiled = m_bySymbol.emplace_hint(std::next(m_lastFiled), pair->m_Equity, pair);
  else
    m_lastFiled = m_bySymbol.emplace(pair->m_Equity, pair);
  // m_lastFiled may be read only while this is set; whatever removes or swaps out the pair it
  // points at must clear the flag.
  m_hasLastFiled = true;
}

const HTaxGroup::TransEntry* HTaxGroup::FindEntry(const std::string& transId) const {
  auto it = m_byTransaction.find(transId);
  return it == m_byTransaction.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------
// Pairs

void HTaxGroup::Number(HTaxGroupPair* pair) {
  // An id of -1 means not numbered yet. With a last id of 7 such a pair gets 8; a pair that brings
  // 12 keeps it and raises the last id to 12, so the next new one gets 13.
  if (pair->m_Id == -1)
    pair->m_Id = ++m_nLastId;
  else if (pair->m_Id > m_nLastId)
    m_nLastId = pair->m_Id;
}

// The collection owns the pair from here on and deletes it; a null pair is ignored.
void HTaxGroup::Add(HTaxGroupPair* pair) {
  if (!pair) return;
  Number(pair);
  InsertBySymbol(pair);
  IndexPair(pair, false);
}

// Does the filing and indexing of one symbol's pairs without touching the collection. An empty
// list or a second symbol gives null. Ids are not given here, as they depend on the collection's
// last id; AddPrepared does that.
std::unique_ptr<HTaxGroup::Prepared> HTaxGroup::Prepare(const std::vector<HTaxGroupPair*>& pairs) {
  if (pairs.empty()) return nullptr;
  const std::string& symbol = pairs.front()->m_Equity;
  for (const HTaxGroupPair* pair : pairs)
    if (!pair || pair->m_Equity != symbol) return nullptr;
  auto prepared = std::make_unique<Prepared>();
  prepared->m_pairs = pairs;
  // Each pair touches at most two transactions, its opening and its closing one.
  prepared->m_byTransaction.reserve(2 * pairs.size());
  prepared->m_counted.reserve(pairs.size());
  for (HTaxGroupPair* pair : pairs) {
    // All keys are equal, so the hint at the end keeps the pairs in the order of the list.
    prepared->m_bySymbol.emplace_hint(prepared->m_bySymbol.end(), symbol, pair);
    IndexPairIn(prepared->m_byTransaction, prepared->m_counted, pair, false);
  }
  return prepared;
}

void HTaxGroup::AddPrepared(Prepared& prepared) {
  // Numbered in list order on either path below; where Add runs afterwards, it finds the id
  // already set.
  for (HTaxGroupPair* pair : prepared.m_pairs) Number(pair);
  // A transaction the collection knows already (or a pair it counts) sums
  // onto what it holds: those pairs are indexed one by one, as Add does.
  bool known = false;
  // merge moves only keys the target lacks, so a shared transaction would leave its new quantities
  // and pairs behind in prepared. An entry emptied by earlier removals counts as known too.
  for (const auto& entry : prepared.m_byTransaction)
    if (m_byTransaction.count(entry.first) != 0) {
      known = true;
      break;
    }
  if (!known)
    for (const auto& entry : prepared.m_counted)
      if (m_counted.count(entry.first) != 0) {
        known = true;
        break;
      }
  if (known) {
    // Add builds its own index entries, so those in prepared go unused on this path.
    for (HTaxGroupPair* pair : prepared.m_pairs) Add(pair);
    return;
  }
  // Filed one after another as InsertBySymbol files them, the entries moved
  // in (an entry keeps its place in memory, so the counts' links to the
  // transaction entries hold).
  while (!prepared.m_bySymbol.empty()) {
    // Taking the first node each time keeps the symbol's order, and moving nodes needs no new
    // allocation.
    auto node = prepared.m_bySymbol.extract(prepared.m_bySymbol.begin());
    if (m_hasLastFiled && m_lastFiled->first == node.key())
      m_lastFiled = m_bySymbol.insert(std::next(m_lastFiled), std::move(node));
    else
      m_lastFiled = m_bySymbol.insert(std::move(node));
    m_hasLastFiled = true;
  }
  // The entries move without being copied, so the pointers held in the counts merged next stay
  // valid.
  m_byTransaction.merge(prepared.m_byTransaction);
  m_counted.merge(prepared.m_counted);
}

void HTaxGroup::Erase(iterator position) {
  // The end iterator, which FindBySymbolAndId gives when nothing is found, is accepted and does
  // nothing.
  if (position == m_bySymbol.end()) return;
  HTaxGroupPair* pair = position->second;
  UnindexPair(pair);
  // Compared before the erase, since the iterator is no longer valid after it.
  if (m_hasLastFiled && m_lastFiled == position) m_hasLastFiled = false;
  m_bySymbol.erase(position);
  delete pair;
}

void HTaxGroup::RemoveSymbol(const std::string& symbol) {
  // The symbol is read here and not again, so it may refer to text held by one of the pairs about
  // to be deleted.
  auto range = m_bySymbol.equal_range(symbol);
  std::vector<HTaxGroupPair*> removed;
  for (auto it = range.first; it != range.second; ++it) removed.push_back(it->second);
  m_hasLastFiled = false;
  m_bySymbol.erase(range.first, range.second);
  for (HTaxGroupPair* pair : removed) {
    // Unindexed before the delete: other symbols' pairs may share the entry, which must not keep a
    // pointer to a dead pair.
    UnindexPair(pair);
    delete pair;
  }
}

// The last id is kept, so pairs added later do not reuse the ids of those deleted here.
void HTaxGroup::Clear() {
  for (auto& entry : m_bySymbol) delete entry.second;
  m_bySymbol.clear();
  m_hasLastFiled = false;
  ClearIndexes();
}

// Moves the pairs and their indexes out together and leaves this collection empty. Its last id
// stays here and is not passed to the new one.
std::unique_ptr<HTaxGroup> HTaxGroup::TakePairs() {
  auto taken = std::make_unique<HTaxGroup>();
  taken->m_bySymbol.swap(m_bySymbol);
  taken->m_byTransaction.swap(m_byTransaction);
  taken->m_counted.swap(m_counted);
  m_hasLastFiled = false;
  return taken;
}

// Swapping keeps every element in place, so the links between the indexes hold. The last ids are
// not swapped, and both filing hints are dropped because their iterators now belong to the other
// collection.
void HTaxGroup::SwapPairs(HTaxGroup& other) noexcept {
  m_bySymbol.swap(other.m_bySymbol);
  m_byTransaction.swap(other.m_byTransaction);
  m_counted.swap(other.m_counted);
  m_hasLastFiled = false;
  other.m_hasLastFiled = false;
}

void HTaxGroup::Reserve(std::size_t count) {
  m_byTransaction.reserve(count);
  m_counted.reserve(count);
}

// Counts every pair afresh from its trades' present quantities, including the opening trades of
// open-only pairs.
void HTaxGroup::Reindex() {
  ClearIndexes();
  for (auto& entry : m_bySymbol) IndexPair(entry.second, true);
}

// Walks the pairs of the symbol one by one; ids are not indexed.
HTaxGroup::iterator HTaxGroup::FindBySymbolAndId(const std::string& symbol, std::int64_t id) {
  auto range = m_bySymbol.equal_range(symbol);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_Id == id) return it;
  return m_bySymbol.end();
}

// Where several pairs share the transaction, this is the earliest indexed one still there.
HTaxGroupPair* HTaxGroup::FindByTransaction(const std::string& transId) const {
  const TransEntry* entry = FindEntry(transId);
  return entry ? entry->first : nullptr;
}

// ---------------------------------------------------------------------------
// Quantities

double HTaxGroup::GetGroupedQuantity(const std::string& transId) const {
  const TransEntry* entry = FindEntry(transId);
  return entry && entry->hasGrouped ? entry->grouped : 0.0;
}

double HTaxGroup::GetLockedQuantity(const std::string& transId) const {
  const TransEntry* entry = FindEntry(transId);
  return entry && entry->hasLocked ? entry->locked : 0.0;
}

double HTaxGroup::GetQuantityClosedAfter(const std::string& transId, const HDateTime& date) const {
  double quantity = 0.0;
  const TransEntry* entry = FindEntry(transId);
  // An entry can outlive its pairs, so an entry without a first pair is like none.
  if (!entry || !entry->first) return 0.0;
  auto closedAfter = [&](const HTaxGroupPair* pair) {
    if (pair->m_GroupType == GroupTypeOpenOnly || !pair->m_Open) return;
    if (pair->m_Open->m_TradeDate > date.GetValue()) return;
    const HTranItem* sell = pair->GetSellItem();
    // The opening must be on or before the date and the sale strictly after it: a pair opened and
    // sold on exactly that date adds nothing. The sale is the trade GetSellItem names, not m_Close
    // as such.
    if (!sell || sell->m_TradeDate <= date.GetValue()) return;
    quantity += pair->m_Quantity;
  };
  closedAfter(entry->first);
  for (const HTaxGroupPair* pair : entry->later) closedAfter(pair);
  return quantity;
}

double HTaxGroup::GetQuantityClosedBy(const std::string& transId, const HDateTime& date) const {
  double quantity = 0.0;
  const TransEntry* entry = FindEntry(transId);
  if (!entry || !entry->first) return 0.0;
  auto closedBy = [&](const HTaxGroupPair* pair) {
    if (pair->m_GroupType == GroupTypeOpenOnly || !pair->m_Open || !pair->m_Close) return;
    // The entry also lists pairs that this transaction closes; they are passed over. If it opened
    // two pairs, 60 closed on or before the date and 40 after it, the result is 60.
    if (pair->m_Open->m_Id != transId) return;
    if (pair->m_Close->m_TradeDate > date.GetValue()) return;
    quantity += pair->m_Quantity;
  };
  closedBy(entry->first);
  for (const HTaxGroupPair* pair : entry->later) closedBy(pair);
  return quantity;
}

// Appends to parts without clearing it, so a caller can gather several transactions in one list.
void HTaxGroup::GetHeldParts(const std::string& transId, std::vector<HeldPart>& parts) const {
  const TransEntry* entry = FindEntry(transId);
  if (!entry || !entry->first) return;
  auto add = [&](const HTaxGroupPair* pair) {
    HeldPart part;
    // A missing closing trade gives the greatest possible time and a missing opening trade gives
    // 0, so neither needs a special case when dates are compared.
    part.closeDate = pair->m_Close ? pair->m_Close->m_TradeDate : std::numeric_limits<PackedTime>::max();
    part.openDate = pair->m_Open ? pair->m_Open->m_TradeDate : 0;
    if (pair->m_Close && pair->m_Close->m_Id == transId) {
      part.quantity = pair->m_Close->m_QuantityUsed;
      parts.push_back(part);
    }
    // Opening trades of open-only pairs are left out, as in the grouped quantity that Add counts.
    if (pair->m_Open && pair->m_Open->m_Id == transId && CountsOpenAsGrouped(*pair)) {
      part.quantity = pair->m_Open->m_QuantityUsed;
      parts.push_back(part);
    }
  };
  add(entry->first);
  for (const HTaxGroupPair* pair : entry->later) add(pair);
}

bool HTaxGroup::LockPair(const std::string& symbol, const std::string& idText) {
  std::int64_t id = 0;
  if (!ReadId(idText, id)) return false;
  auto position = FindBySymbolAndId(symbol, id);
  if (position == m_bySymbol.end()) return false;
  HTaxGroupPair* pair = position->second;
  // Already locked counts as success, and returning here keeps the quantity from being added
  // twice.
  if (pair->m_Locked == GroupLockStatusLocked) return true;
  pair->m_Locked = GroupLockStatusLocked;
  // What is added to the entries is also recorded for the pair, so that UnlockPair or UnindexPair
  // can take back the same amount.
  Counted& counted = m_counted[pair];
  if (TransEntry* entry = counted.close) {
    counted.lockedClose += pair->m_Quantity;
    entry->locked += pair->m_Quantity;
    entry->hasLocked = true;
  }
  if (TransEntry* entry = counted.open) {
    counted.lockedOpen += pair->m_Quantity;
    entry->locked += pair->m_Quantity;
    entry->hasLocked = true;
  }
  pair->m_LockedId = pair->m_Id;
  return true;
}

bool HTaxGroup::UnlockPair(const std::string& symbol, const std::string& idText) {
  std::int64_t id = 0;
  if (!ReadId(idText, id)) return false;
  auto position = FindBySymbolAndId(symbol, id);
  if (position == m_bySymbol.end()) return false;
  HTaxGroupPair* pair = position->second;
  // A pair that is not locked is a success with nothing to take back.
  if (pair->m_Locked != GroupLockStatusLocked) return true;
  pair->m_Locked = GroupLockStatusNotLocked;
  Counted& counted = m_counted[pair];
  if (TransEntry* entry = counted.close) TakeBack(entry->locked, entry->hasLocked, counted.lockedClose);
  if (TransEntry* entry = counted.open) TakeBack(entry->locked, entry->hasLocked, counted.lockedOpen);
  // If two locked pairs of 60 and 40 share a transaction, unlocking the first leaves 40. Were its
  // 60 still recorded, removing the pair later would take them off a second time.
  counted.lockedClose = counted.lockedOpen = 0.0;
  pair->m_LockedId = -1;
  return true;
}
