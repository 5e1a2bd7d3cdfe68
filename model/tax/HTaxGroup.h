#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/HClassFactory.h"
#include "core/HDateTime.h"
#include "core/SlabHeap.h"

class HArchiveReader;
class HArchiveWriter;
class HTaxGroupPair;

// A collection of gain/loss pairs, archived under the class name "HTaxGroup".
// It owns its pairs, keeps them by symbol (in the order of insertion within a
// symbol) and indexes them by transaction, with the quantity of every
// transaction that its pairs use (grouped) and that its locked pairs use
// (locked).
//
// A new collection is empty; the collection numbers the pairs it is given
// without a number of their own, counting up from its last id, which stays
// at or above the number of every pair it was given: a pair it numbers never
// shares its number with a pair added before it, stored ones (which keep
// their grp_id) included. The group manager adds a symbol's stored pairs
// before the pairs matching makes of it, so a symbol's pairs are told apart
// by number.
//
// Counting: Add counts the closing item of every pair and the opening item
// unless the pair is "Open Only" (so an open remainder stays free for
// matching); Reindex counts both items of every pair. The locked quantity
// counts both items of a locked pair, the opening item only when the pair is
// not "Open Only". Erase, RemoveSymbol and UnlockPair take back exactly what
// the pair was counted with, so a quantity never drifts below what the
// remaining pairs use.
class HTaxGroup : public ISerializable {
 public:
  // Its indexes' nodes come from the slab heap, as its pairs do.
  using PairMap = std::multimap<std::string, HTaxGroupPair*, std::less<std::string>,
                                SlabAllocator<std::pair<const std::string, HTaxGroupPair*>>>;
  using iterator = PairMap::iterator;
  using const_iterator = PairMap::const_iterator;

  HTaxGroup() = default;
  // A clone of every pair of the other collection (ids kept), indexed anew
  // (Reindex). The copy keeps the last id (raised to the highest number of
  // the pairs, should one be above it), so that pairs added to the copy get
  // the numbers the source collection would have given.
  HTaxGroup(const HTaxGroup& other);
  HTaxGroup& operator=(const HTaxGroup&) = delete;
  // Deletes every pair.
  ~HTaxGroup() override;

  // The description of "HTaxGroup": version 1, base ISerializable.
  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override;

  // The class factory: a copy of the prototype, or a new empty collection
  // when it is null; null when the prototype is of another class.
  static ISerializable* Create(const ISerializable* prototype);
  // Registers "HTaxGroup" with its factory; true when the name has a factory
  // afterwards (a registration made before stays).
  static bool RegisterClass();

  // Archive form: the last id (4 bytes). A last id beyond the 4-byte range is
  // not written (false) rather than cut.
  bool Write(HArchiveWriter& archive) const override;
  bool Read(HArchiveReader& archive) override;

  // The highest number given to a pair or carried by a pair added with its
  // own; 0 in a new collection.
  std::int64_t GetLastId() const { return m_nLastId; }
  // Pairs added later without a number get numbers above this one. A caller
  // that sets it below a number the collection holds lets a new pair share
  // that number.
  void SetLastId(std::int64_t id) { m_nLastId = id; }

  // ------------------------------------------------------------ pairs

  // Takes the pair. A pair numbered -1 gets the next number (the last id
  // counts up); any other number is kept, and the last id rises to it when
  // it is higher. The pair is indexed and counted as described above. A null
  // pair is ignored.
  void Add(HTaxGroupPair* pair);
  // Pairs made for the collection elsewhere, with their index entries made
  // beside them (see Prepare).
  class Prepared;
  // Makes the index entries of the pairs, in their order, on any thread and
  // without reading any collection: adding them with AddPrepared then moves
  // those entries in instead of making them one by one. Null when the pairs
  // are not all of one symbol; such pairs are added with Add.
  static std::unique_ptr<Prepared> Prepare(const std::vector<HTaxGroupPair*>& pairs);
  // Takes the prepared pairs, the same as Add taking each in its order:
  // numbered, filed and counted alike, to the last bit of every quantity.
  // The prepared pairs are the collection's afterwards; what is left of
  // `prepared` is of no more use.
  void AddPrepared(Prepared& prepared);
  // Removes the pair at the position from every index, takes back its
  // quantities and deletes it. The end position is ignored.
  void Erase(iterator position);
  // Deletes every pair of the symbol, removes them from every index and takes
  // back their quantities: the symbol's trades keep no quantity of them.
  // Pairs of other symbols that use the same trades keep their entries and
  // quantities.
  void RemoveSymbol(const std::string& symbol);
  // Deletes every pair and empties every index; the last id stays.
  void Clear();
  // Empties the collection as Clear does, the last id staying, but gives its
  // pairs and indexes to a new collection instead of deleting them: deleting
  // that one (on another thread, say) lets go of them.
  std::unique_ptr<HTaxGroup> TakePairs();
  // Exchanges the pairs and indexes of the two collections; each keeps its
  // own last id. Allocates nothing and cannot fail, so a collection made
  // aside can replace another's pairs whole.
  void SwapPairs(HTaxGroup& other) noexcept;
  // Rebuilds the indexes and quantities from the pairs; no pair is renumbered.
  void Reindex();
  // Makes room in the indexes for that many pairs and trades in all, so that
  // adding them does not regrow the indexes on the way.
  void Reserve(std::size_t count);
  // Whether Add counts the pair's opening item in what GetGroupedQuantity
  // gives for its trade: not for an "Open Only" pair. (A closing item is
  // always counted, its m_QuantityUsed, like the opening item's.)
  static bool CountsOpenAsGrouped(const HTaxGroupPair& pair);

  // Iteration by symbol, then order of insertion.
  iterator begin() { return m_bySymbol.begin(); }
  iterator end() { return m_bySymbol.end(); }
  const_iterator begin() const { return m_bySymbol.begin(); }
  const_iterator end() const { return m_bySymbol.end(); }
  std::size_t size() const { return m_bySymbol.size(); }
  bool empty() const { return m_bySymbol.empty(); }
  // The pairs of one symbol.
  std::pair<iterator, iterator> SymbolRange(const std::string& symbol) { return m_bySymbol.equal_range(symbol); }

  // The position of the symbol's pair numbered id; end() when there is none.
  iterator FindBySymbolAndId(const std::string& symbol, std::int64_t id);
  // The first pair that uses the transaction; null when none does.
  HTaxGroupPair* FindByTransaction(const std::string& transId) const;

  // ------------------------------------------------------------ quantities

  // The quantity of the transaction used by the pairs, and by the locked
  // pairs; 0.0 when none.
  double GetGroupedQuantity(const std::string& transId) const;
  double GetLockedQuantity(const std::string& transId) const;
  // The quantity of the transaction's pairs, other than "Open Only" ones,
  // opened on or before the date and sold after it.
  double GetQuantityClosedAfter(const std::string& transId, const HDateTime& date) const;
  // The quantity of the pairs that open with the transaction and close on or
  // before the date (sales, and the closing side of corporate actions and
  // events); "Open Only" pairs close nothing.
  double GetQuantityClosedBy(const std::string& transId, const HDateTime& date) const;

  // One part of a trade that the collection's pairs hold: the quantity the
  // trade's item in the pair uses, and when that part was taken, by the
  // pair's closing date and then its opening date (a pair without a closing
  // item counts as taken last).
  struct HeldPart {
    PackedTime closeDate = 0;
    PackedTime openDate = 0;
    double quantity = 0.0;
  };
  // Appends the parts of the transaction that count in its grouped quantity
  // ("Open Only" pairs hold none of it), in the order they were indexed.
  void GetHeldParts(const std::string& transId, std::vector<HeldPart>& parts) const;

  // Locks the symbol's pair numbered by the id text: m_Locked 1, m_LockedId
  // its m_Id, and its quantity added to the locked quantity of each of its
  // transactions. False, with nothing changed, when the text is no number or
  // the symbol has no such pair. A pair that is locked already stays as it
  // is (true).
  bool LockPair(const std::string& symbol, const std::string& idText);
  // The reverse: m_Locked 0, m_LockedId -1, the locked quantities taken
  // back. False, with nothing changed, when there is no such pair; a pair
  // that is not locked stays as it is (true).
  bool UnlockPair(const std::string& symbol, const std::string& idText);

 private:
  // What the collection knows of one transaction: the quantities its pairs
  // and its locked pairs use (each present or not, as an entry of a table
  // would be), and its pairs in the order they were indexed.
  struct TransEntry {
    double grouped = 0.0;
    double locked = 0.0;
    bool hasGrouped = false;
    bool hasLocked = false;
    HTaxGroupPair* first = nullptr;     // the first pair that uses it
    std::vector<HTaxGroupPair*> later;  // the others, in order
    void AddPair(HTaxGroupPair* pair);
    void RemovePair(const HTaxGroupPair* pair);
  };

  // Where one pair is indexed and what it is counted with, so that taking
  // it back is exact even when its items were changed since. The entries
  // stay where they are until the indexes are cleared.
  struct Counted {
    TransEntry* open = nullptr;
    TransEntry* close = nullptr;
    double groupedOpen = 0.0;
    double groupedClose = 0.0;
    double lockedOpen = 0.0;
    double lockedClose = 0.0;
  };

  using TransIndex = std::unordered_map<std::string, TransEntry, std::hash<std::string>, std::equal_to<std::string>,
                                        SlabAllocator<std::pair<const std::string, TransEntry>>>;
  using CountedIndex =
      std::unordered_map<const HTaxGroupPair*, Counted, std::hash<const HTaxGroupPair*>,
                         std::equal_to<const HTaxGroupPair*>, SlabAllocator<std::pair<const HTaxGroupPair* const, Counted>>>;

  // Gives an unnumbered pair the next number, or raises the last id to the
  // pair's own number.
  void Number(HTaxGroupPair* pair);
  // Indexes the pair and counts it; withOpenOnly counts the opening item of
  // an "Open Only" pair in the grouped quantity too (Reindex).
  void IndexPair(HTaxGroupPair* pair, bool withOpenOnly);
  static void IndexPairIn(TransIndex& byTransaction, CountedIndex& countedIndex, HTaxGroupPair* pair,
                          bool withOpenOnly);
  // Removes the pair from the by-transaction index and takes back its
  // quantities.
  void UnindexPair(HTaxGroupPair* pair);
  void ClearIndexes();
  // Files the pair under its symbol, after the symbol's other pairs.
  void InsertBySymbol(HTaxGroupPair* pair);
  const TransEntry* FindEntry(const std::string& transId) const;

  PairMap m_bySymbol;  // owns the pairs
  // The pair filed last and its position: pairs of one symbol are mostly
  // added one after another, and each goes right after it.
  iterator m_lastFiled;
  bool m_hasLastFiled = false;
  std::int64_t m_nLastId = 0;
  TransIndex m_byTransaction;  // transaction id -> entry
  CountedIndex m_counted;
};

// The pairs given to HTaxGroup::Prepare with their entries of the three
// indexes, made as adding them to an empty collection makes them. It does
// not own the pairs.
class HTaxGroup::Prepared {
 public:
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() = default;

 private:
  friend class HTaxGroup;
  std::vector<HTaxGroupPair*> m_pairs;
  PairMap m_bySymbol;  // the pairs in their order, under their one symbol
  TransIndex m_byTransaction;
  CountedIndex m_counted;
};
