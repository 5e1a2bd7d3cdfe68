#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/HDateTime.h"
#include "model/tax/HPairExclusions.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HWashOrigins.h"
#include "model/tax/HWashSaleEngine.h"

class ClientTradeRows;
struct MatchTrade;

// The note that records a trade's old time when Smart Time moves it: an
// empty note becomes that time; a note the user wrote stays as written.
std::string SmartTimeNote(const std::string& note, const std::string& oldTime);

class DBQueryResult;
class HTaxGroup;
class HTaxGroupPair;

// The one program-wide keeper of the current client's gain/loss pairs. It
// holds three groupings: the fixed grouping (stored pairs that matching must
// respect), the current grouping (what screens, reports and exports read) and
// the kept grouping (locked automatic pairs, which belong to the group
// locker). It also carries the matching settings of the current client's
// preferences.
//
// The engine's start-up (StartEngine) creates the one instance
// (CreateGroupManager) before the first client is selected and destroys it at
// exit; everything else reaches it through GetGroupManager and skips it while
// it does not exist. It is used on the user-interface thread (or by a job
// while the user-interface thread waits for it); only StoredTradeChanged is
// called from any thread that stores a trade.
class HGroupManager {
 public:
  // No groupings, wash sales on, matching method "fifo".
  HGroupManager();
  virtual ~HGroupManager();
  HGroupManager(const HGroupManager&) = delete;
  HGroupManager& operator=(const HGroupManager&) = delete;

  // The matching-method text (the "group_method" preference). Matching is
  // first-in-first-out whatever the text; storing it has no other effect.
  void SetGroupMethod(const std::string& method) { m_strGroupMethod = method; }
  const std::string& GetGroupMethod() const { return m_strGroupMethod; }

  // The wash-sale switch (the "wash_sale" preference); setting it does not
  // regroup by itself.
  void SetWashSale(bool on) { m_bWashSale = on; }
  bool GetWashSale() const { return m_bWashSale; }

  // The wash lot interval of the wash-sale engine (hour, minute and second).
  void SetWashLotInterval(const HDateTime& interval) { m_WashSaleEngine.SetWashLotInterval(interval); }
  HDateTime GetWashLotInterval() const { return m_WashSaleEngine.GetWashLotInterval(); }

  // The current grouping; null until a grouping exists.
  HTaxGroup* GetGroups() const { return m_pGroups; }
  // The fixed grouping; null until the stored groups are loaded.
  HTaxGroup* GetFixedGroups() const { return m_pFixedGroups; }
  // The kept grouping (not owned); null while there is none.
  HTaxGroup* GetKeptGroups() const { return m_pKeptGroups; }

  // Replaces the fixed and the current grouping by the given ones (the
  // manager takes both; either may be null) and deletes those it held. The
  // groupings are used as they are: nothing is reindexed or regrouped.
  void SetGroupings(HTaxGroup* fixed, HTaxGroup* current);

  // Takes the symbol's fixed pair numbered by the id text out of the fixed
  // grouping (deleting it) and announces the symbol changed
  // (NotifyRecordChanged); nothing when there is no such pair.
  void RemoveFixedGroup(const std::string& symbol, const std::string& idText);
  // Takes the symbol's fixed pairs numbered by the ids out of the fixed
  // grouping in one pass over the symbol's pairs (deleting them) and, when
  // one was there, announces the symbol changed once.
  void RemoveFixedGroups(const std::string& symbol, const std::set<std::int64_t>& ids);

  // Adds the pair to the fixed grouping (which takes it) and announces its
  // symbol changed (NotifyRecordChanged). Without a fixed grouping one is made.
  void AddFixedGroup(HTaxGroupPair* pair);
  // Adds the pair to the current grouping (which takes it) and marks its
  // symbol dirty; the next regroup rebuilds the symbol's automatic pairs.
  void AddGroup(HTaxGroupPair* pair);
  // The store renamed a symbol's trades (the security-master service's move
  // of a symbol it knows under another name): the pairs of the old symbol in
  // the fixed, kept and current groupings go under the new one, numbered and
  // locked as they were, their items' symbol with them, and both symbols are
  // marked dirty. Without this the groupings would count the renamed trades
  // as held by pairs of a symbol that has none left.
  void MoveSymbol(const std::string& from, const std::string& to);

  // The pairs the user left off the tax forms. Every regroup and every
  // grouping set here marks them again (m_Included false); the data set's
  // change (DataSetLoaded, an archive) clears them.
  HPairExclusions& Exclusions() { return m_exclusions; }

  // True when the current grouping's pair that holds the transaction is a
  // short sale; false when no pair holds it.
  bool IsShortTransaction(const std::string& transId) const;

  // Regroups the dirty symbols when there are any (true); false when none
  // is dirty. After a regroup that failed (see RegroupDirty) every symbol
  // is regrouped, as ReloadAndRegroup does.
  //
  // A regroup that fails part-way (an exception of its own or of one of its
  // workers, an allocation failure) throws that failure on, and leaves the
  // current grouping empty with every symbol to be regrouped: no pair that
  // was freed is reachable from it, and the next regroup rebuilds it whole.
  // The fixed and kept groupings stay as they were.
  bool RegroupIfDirty();
  // Rebuilds the automatic pairs of each symbol from its trades up to the
  // date text (empty for all), without a wash-sale pass; the dirty symbols
  // stay as they are. True, or false when a symbol's trades could not be
  // read: that symbol is then marked dirty and the whole grouping marked to
  // be rebuilt (IsRegroupAllPending), never left as if it had no trades.
  bool RegroupSymbols(const std::set<std::string>& symbols, const std::string& upToDate);
  // Marks every symbol of the symbol table dirty, keeps the locked automatic
  // pairs (the kept grouping), clears the current grouping and regroups.
  // After a failed regroup the current grouping is empty: the kept grouping
  // then stays as it is. The kept grouping is made anew aside and replaces
  // the old one whole, so a failure at any step leaves it whole and the
  // current grouping to be rebuilt from it (IsRegroupAllPending).
  void ReloadAndRegroup();
  // Marks the current grouping to be rebuilt whole, from the fixed and kept
  // groupings and the stored trades, by the next regroup (RegroupIfDirty or
  // ReloadAndRegroup): for a change that was stored but whose regroup did
  // not run. Allocates nothing.
  void MarkRegroupAll() {
    m_bRegroupAll = true;
    NoteAllTouched();
  }
  // The symbols marked dirty since the last call (MarkSymbolDirty, with the
  // symbols linked to them), for what keeps figures of its own symbol by
  // symbol (the year lists); `all` when any symbol may have changed since
  // (the manager is new, or the groupings were loaded or rebuilt whole).
  // Both start again empty.
  void TakeTouchedSymbols(std::set<std::string>& symbols, bool& all);
  // True while the current grouping waits for that rebuild (after a failed
  // regroup, or MarkRegroupAll): it may lack pairs, locked ones included,
  // which the fixed and kept groupings and the store still hold.
  bool IsRegroupAllPending() const { return m_bRegroupAll; }
  // Loads the current client's stored groups: the locked automatic ones into
  // the kept grouping, the others into a new fixed grouping; then
  // SetFixedGroups. Stored gains are kept as stored. A read of the stored
  // groups that fails keeps every grouping as it was and marks the load
  // pending (IsLoadPending): the next regroup loads them again; false then.
  bool LoadGroups();
  // True while the stored groups wait to be read again after a failed read
  // (LoadGroups, or ReloadAndRegroup's list of symbols).
  bool IsLoadPending() const { return m_bLoadPending; }
  // How many reads of trades, symbols or stored groups were refused so far
  // (each leaves its rebuild pending, as above): a caller that compares the
  // count before and after its steps knows whether one was, and says so.
  std::size_t ReadFailures() const { return m_readFailures.load(); }
  // For a tool that counts or changes pairs: loads the stored groups when
  // their load is pending, and rebuilds the current grouping when it waits
  // for that (IsRegroupAllPending). True when the current grouping is then
  // whole; a regroup that fails throws on, as RegroupIfDirty does.
  bool RegroupIfPending();
  // The fixed grouping becomes the given one (taken, reindexed); the current
  // grouping is rebuilt from it and the kept pairs (not taken), every symbol
  // is regrouped, and the installed corporate-action engine applies every
  // symbol's events again (ApplyAll).
  void SetFixedGroups(HTaxGroup* fixed, HTaxGroup* kept);
  // Takes every fixed pair of the account out of the fixed grouping and
  // announces its symbol changed.
  void RemoveAccountGroups(const std::string& acctId);
  // Locks (1) or unlocks (0) every pair of the current grouping, other than
  // "Open Only" ones, closed on or before the date whose lock state differs,
  // through the group locker, in one database transaction; marks their
  // symbols dirty. True when at least one pair changed. When a step fails
  // the transaction is rolled back, the groupings are loaded again from the
  // store (LoadGroups), *failed is set and the result is false.
  bool ApplyLockToggles(const HDateTime& upTo, int lock, bool* failed = nullptr);
  // Collects the ids of the loss pairs whose disallowed losses went into the
  // basis of pairs dated within 30 days from the date, following the chain
  // of losses carried into those loss pairs.
  void CollectWashSources(const HDateTime& from, std::set<std::int64_t>& ids);
  // Smart Time: gives each listed trade (column 0 its trans_id) the time
  // 09:00:00 when it opens a position and 15:00:00 when it closes one,
  // spreads trades of equal times with the trade-time updater and stores the
  // new trade time, the settlement date (moved only when it equalled the old
  // trade time) and a note with the old time, in one database transaction;
  // each changed symbol is then announced changed. True when it wrote; false
  // when nothing needed to change or the write failed (then every trade
  // stays as it was). With moved, the number of trades whose time was
  // written; with failed, whether the write failed; with movedIds, the ids
  // of those trades in the order listed.
  bool RunSmartTimePass(DBQueryResult& trades, int* moved = nullptr, bool* failed = nullptr,
                        std::vector<std::string>* movedIds = nullptr);

  // Rebuilds the symbol's automatic pairs in the current grouping: fixed and
  // kept pairs copied in by PrepareFIFO are respected; the trades of each
  // account (up to the date text when it is not empty) are matched first in,
  // first out.
  // False when the trades could not be read (nothing is matched then).
  bool GroupSymbol(const std::string& symbol, const std::string& upToDate);
  // Replaces the symbol's pairs of the current grouping by clones of its
  // fixed and kept pairs.
  void PrepareFIFO(const std::string& symbol);

  // Marks the symbol's pairs out of date: it joins the dirty symbols, which
  // stay marked until they are regrouped. An empty symbol is marked like any
  // other text. While a corporate-action engine is installed, every symbol
  // linked to it through corporate events (CorpEventTable::GetLinkedSymbols),
  // and every symbol linked to those in turn, is marked with it.
  void MarkSymbolDirty(const std::string& symbol);
  // A trade was changed in the store (symbols: the symbols the change
  // touched, its former and its new one). When a stored (fixed or kept)
  // pair holds it, the pairs hold copies of it as it was: the next regroup
  // reads the stored pairs of its symbols again (of those symbols only; all
  // of them, as a start reads them, only for a pair that joins a trade of
  // those symbols with a trade of another) and regroups those symbols. Any
  // thread may call it: it only notes the trade, under the grouping's own
  // lock; the thread that owns the groupings reads them at the regroup.
  void StoredTradeChanged(const std::string& transId, const std::set<std::string>& symbols = {});
  // The symbols marked out of date, in ascending text order (the order in
  // which they are regrouped).
  const std::set<std::string>& GetDirtySymbols() const { return m_dirtySymbols; }
  // How many regroups of dirty symbols have run since the manager was made
  // (RegroupIfDirty and ReloadAndRegroup count one each), read from any
  // thread.
  int RegroupsRun() const { return m_regroupsRun.load(); }
  // How many of those regroups read the client's trades in one pass, and
  // how many read them symbol by symbol (in batches of listed symbols), read
  // from any thread.
  int OnePassReads() const { return m_onePassReads.load(); }
  int PerSymbolReads() const { return m_perSymbolReads.load(); }

  // Called at the end of the matching of each symbol (of each account's part
  // where a large symbol's accounts are matched side by side), on the thread
  // that matches it, with the symbol. A hook that throws makes that matching
  // fail as an allocation failure would, so that the failure paths can be
  // followed. Null for none.
  typedef void (*MatchHook)(const std::string& symbol);
  static void SetMatchHook(MatchHook hook);
  // Asked before each read of one symbol's trades for the matching, on the
  // thread that reads; a hook that answers false makes the read fail as a
  // refused statement would, so that the failure paths can be followed.
  // Null for none.
  typedef bool (*ReadHook)(const std::string& symbol);
  static void SetReadHook(ReadHook hook);
  // The trades the matching of symbols on this thread leaves out (by id):
  // the corporate-action engine's generated trades that it holds aside while
  // it applies a symbol's actions again. Null for none.
  static void SetHiddenTrades(const std::unordered_set<std::string>* hidden);
  // Whether the read hook lets the read of the symbol's trades go ahead.
  static bool ReadAllowed(const std::string& symbol);
  // Called by ReloadAndRegroup on the calling thread: with "kept" and the
  // number of pairs made so far after each pair of the new kept grouping is
  // made, and with "cleared" and 0 once the current grouping is let go of,
  // before the regroup. A hook that throws makes that step fail as an
  // allocation failure would. Null for none.
  typedef void (*ReloadHook)(const char* step, std::size_t count);
  static void SetReloadHook(ReloadHook hook);

  // What the matching of one symbol reads and fills: the quantity of a
  // trade that pairs hold, and the pairs it makes, in the order made.
  class MatchTarget {
   public:
    virtual ~MatchTarget() = default;
    // The quantity of the trade that the pairs held when the matching began
    // (asked before the matching adds a pair of the trade). The matching
    // counts the pairs it adds onto it itself, as the grouping's index
    // counts them and in the same order, so the sums are the same to the
    // last bit.
    virtual double Grouped(const std::string& transId) = 0;
    virtual void Add(HTaxGroupPair* pair) = 0;
    // The parts of a trade that the pairs held when the matching began
    // (HTaxGroup::GetHeldParts), none of the pairs added since.
    virtual void HeldParts(const std::string& transId, std::vector<HTaxGroup::HeldPart>& parts) = 0;
  };

 private:
  // Marks the symbol and, first, every symbol linked to it not yet visited.
  void MarkLinkedDirty(const std::string& symbol, std::set<std::string>& visited);
  // PrepareFIFO, matching and (with the switch on) the wash pass of every
  // dirty symbol; the dirty set is emptied. storedNamesOnly: every dirty
  // symbol is a name of the symbol table, as it reads back from there. On a
  // failure the current grouping is emptied, the dirty set kept, and every
  // symbol is to be regrouped (m_bRegroupAll); the failure is thrown on.
  void RegroupDirty(bool storedNamesOnly);
  // The work of RegroupDirty, which clears up after its failure.
  void RegroupDirtyWork(bool storedNamesOnly);
  // The matching of GroupSymbol over trade rows already read (the columns of
  // HGroupDAO::GetSymbolTrades, in its order).
  void MatchTrades(const std::string& symbol, const std::vector<const std::vector<std::string>*>& rows);
  // The same into another target; reads nothing else of the manager, so
  // that symbols can be matched on several threads at once.
  static void MatchTrades(const std::string& symbol, const std::vector<const std::vector<std::string>*>& rows,
                          MatchTarget& target);
  // The same over the rows read already, in the same order.
  static void MatchTrades(const std::string& symbol, const std::vector<const MatchTrade*>& trades,
                          MatchTarget& target);
  // The pairs the symbol's trades make against the grouping (which only
  // gives the quantities its pairs hold), in the order MatchTrades makes
  // them; a large symbol's accounts are matched side by side, each into
  // pairs of its own. The caller owns the pairs.
  static std::vector<HTaxGroupPair*> MatchHeld(const std::string& symbol, const std::vector<const MatchTrade*>& trades,
                                               const HTaxGroup& groups);
  // Matches each listed symbol's rows (after ClientTradeRows::Sort) on
  // several threads, each symbol into pairs of its own, then adds them to
  // the current grouping in the order of the list, so they are numbered as
  // matching the symbols one by one numbers them: the same grouping. With
  // wash, the listed symbols' wash pass runs too; true when it ran. The
  // rows are let go of once matched.
  bool MatchSideBySide(const std::vector<std::string>& listed, ClientTradeRows& trades, bool wash);
  // The same without the wash pass over the first `count` listed symbols,
  // each with its rows as read (rows[i] of listed[i]), which are let go of.
  void MatchRowsSideBySide(const std::vector<std::string>& listed,
                           std::vector<std::vector<std::vector<std::string>>>& rows, std::size_t count);
  // The same with the wash pass: each symbol is washed as soon as it is
  // matched, and the pairs are added while the last symbols are washed.
  bool MatchAndWashSideBySide(const std::vector<std::string>& listed, ClientTradeRows& trades);
  // The wash pass over each of the symbols' pairs in the current grouping;
  // symbols tied by a made lot (m_WashOrigins) are washed as one, with every
  // symbol tied to them.
  void WashSymbols(const std::vector<std::string>& symbols);
  // The wash pass over each list of one symbol's pairs (or of tied
  // symbols'), in the order the grouping holds them, on several threads.
  void WashPairLists(const std::vector<std::vector<HTaxGroupPair*>>& lists);
  // The wash pass over one list with the engine (made, set to the interval,
  // when there is none), reading the made lots' origins.
  static void WashList(std::unique_ptr<HWashSaleEngine>& engine, const HDateTime& interval,
                       const HWashOrigins* origins, const std::vector<HTaxGroupPair*>& pairs);
  // Builds the current grouping when there is none.
  HTaxGroup* CurrentGroups();

  // Marks the excluded pairs of the current grouping.
  void MarkExclusions();
  // Reads the stored pairs of the symbols of the trades noted by
  // StoredTradeChanged again, when a stored pair holds one of them, and
  // marks those symbols dirty; after a failed read the whole load is
  // pending (m_bLoadPending). True when it read or left the load pending.
  bool ReloadChangedPairs();
  // Replaces the stored pairs of the symbols in the fixed and kept
  // groupings by those read from the store, as LoadGroups reads them, and
  // marks the symbols dirty. A failed read, or a stored pair that joins a
  // trade of the symbols with one of another symbol, leaves the whole load
  // pending instead; false then.
  bool LoadSymbolGroups(const std::set<std::string>& symbols);

  HWashSaleEngine m_WashSaleEngine;
  // The origins of the lots corporate actions made, read at the start of
  // each regroup that washes.
  HWashOrigins m_WashOrigins;
  HPairExclusions m_exclusions;

  HTaxGroup* m_pFixedGroups = nullptr;  // owned
  HTaxGroup* m_pGroups = nullptr;       // owned
  HTaxGroup* m_pKeptGroups = nullptr;   // belongs to the group locker
  std::set<std::string> m_dirtySymbols;
  // A regroup failed and emptied the current grouping: the next regroup
  // rebuilds every symbol.
  bool m_bRegroupAll = false;
  // A read of the stored groups failed: the next regroup reads them again
  // (LoadGroups) before anything else.
  bool m_bLoadPending = false;
  std::atomic<std::size_t> m_readFailures{0};
  // The trades changed in the store since their stored pairs were read, with
  // the symbols each change touched (StoredTradeChanged), guarded by
  // m_changedLock, which is held for nothing else.
  std::mutex m_changedLock;
  std::map<std::string, std::set<std::string>> m_changedTrades;
  // What TakeTouchedSymbols gives, guarded by m_touchedLock alone.
  void NoteTouched(const std::string& symbol);
  void NoteAllTouched();
  std::mutex m_touchedLock;
  std::set<std::string> m_touchedSymbols;
  bool m_touchedAll = true;
  bool m_bWashSale = true;
  std::string m_strGroupMethod = "fifo";
  std::atomic<int> m_regroupsRun{0};
  std::atomic<int> m_onePassReads{0};
  std::atomic<int> m_perSymbolReads{0};
};

// True when the current grouping holds a locked quantity of the transaction;
// while it waits to be rebuilt whole (IsRegroupAllPending), when the fixed or
// the kept grouping does (the locked pairs the rebuild takes over).
bool IsTransactionLocked(const std::string& transId);

// The program-wide group manager; null while none exists.
HGroupManager* GetGroupManager();
// Creates the program-wide group manager when none exists; returns it.
HGroupManager* CreateGroupManager();
// Deletes the program-wide group manager (at exit); a later
// CreateGroupManager makes a new one.
void DestroyGroupManager();
