#pragma once
#include <cstdint>
#include <atomic>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "model/events/CorpEventTable.h"

class CorpActionWork;
class HGroupManager;
class HTaxGroupPair;
class HTranItem;
class TransRecord;
class TransactionScope;

// The corporate-action engine: it turns the corporate events of the event
// store into bookkeeping. For each event it closes every lot of the symbol
// that is open on the event date with a generated closing trade, stores that
// lot as a fixed generated pair, and opens the new position with generated
// opening trades (split-adjusted, under a merger's target, at a reduced
// basis, or as a cash receipt), recording each generated trade in
// ca_trans_table. It re-applies a symbol's events whenever trades of that
// symbol change.
//
// At most one engine is installed at a time; the program installs it once at
// start-up (Create) and until then there is none: the callers that queue
// symbols skip it, and the group manager does not follow corporate-event
// links (an installed engine is the engine-active flag). The engine is used
// from the thread that changed the trades (the UI thread, or a worker while
// the UI thread waits); an application holds the database lock throughout,
// so applications of several threads run one after another, and the queue
// takes a lock of its own after it.
//
// Every event is applied in one database transaction: a failed event leaves
// none of its trades, pairs, locks or link rows, its pairs leave the
// groupings, and it stays pending to be tried again. Called inside the
// thread's open transaction, each event runs under a savepoint of it
// instead; a caller that then rolls back reloads the event cache and the
// groups.
class CorpActionEngine {
 public:
  virtual ~CorpActionEngine();

  // The installed engine; null while none is installed.
  static CorpActionEngine* Instance();
  // Installs the engine (null uninstalls); the caller keeps ownership and
  // uninstalls it before deleting it. Returns the engine installed before.
  static CorpActionEngine* Install(CorpActionEngine* engine);
  // Creates the program's engine and installs it when none is installed;
  // returns the installed engine.
  static CorpActionEngine* Create();
  // Uninstalls and deletes the engine that Create made (at exit).
  static void DestroyInstance();

  // Asks for the symbol's corporate events to be applied again from the date
  // ("MM/DD/YYYY HH:MM:SS" local time) or, for "All", from its first event;
  // an empty date asks only for its pending events. Nothing is applied until
  // the next ApplyPending; once the engine runs, a follow-up of the change is
  // asked for (RequestChangeFollowUp). "All" stays and replaces any date; a
  // date replaces an empty entry or a later date. A symbol whose re-apply was
  // refused before is taken up again from its earlier date with it. What the
  // engine's own application changes on its thread is not queued. Safe from
  // any thread.
  //
  // Queued inside the calling thread's open database transaction, the
  // symbol is the transaction's: the store's step at its outermost commit
  // applies it there (ReapplyAtCommit), and a rollback takes the entry back
  // with the change, leaving the queue and the waiting symbols as they were
  // before the transaction. A symbol whose application failed before is
  // queued again once the transaction has committed, for the follow-up,
  // never into the transaction's own re-apply.
  virtual void QueueSymbol(const std::string& symbol, const std::string& fromDate);
  // The trades a change deleted (id, action, quantity and the stored trade
  // time, "YYYY-MM-DD HH:MM:SS" UTC) for the notice of a refused re-apply of
  // their symbol, which names them as the change that met it: they are no
  // longer stored to be found by their day. Kept until that symbol's next
  // unit has run, or the change's transaction was rolled back.
  void NoteDeletedTrade(const std::string& symbol, const std::string& id, int action, double quantity,
                        const std::string& storedTime);
  // Whether the calling thread's open transaction queued a symbol that has
  // not been applied in it yet (the store's commit step asks).
  bool HasQueuedInTransaction() const;
  // The symbols of the units the last application refused or failed, each
  // with the symbols linked to it (an import leaves their rows out).
  std::set<std::string> LastUnitsNotLanded() const;

  // Applies every queued symbol in ascending name order (ApplySymbol), marks
  // each dirty and regroups the dirty symbols. A symbol whose application
  // failed stays queued for the next call; one whose re-apply was refused
  // (another event uses a lot an action generated) leaves a notice and waits
  // for the next change of the symbol. True when nothing is queued or every
  // symbol applied.
  bool ApplyPending();
  // Reloads the event cache and queues every symbol that is the source of an
  // event for its pending events, and from the earliest date touched where a
  // trade dated on or before an applied event was stored after it (a lot that
  // action has not adjusted yet; the notice names those symbols once they
  // are brought up to date) or where a sale dated before an applied event
  // was left unmatched while the event closed a lot of its account that the
  // sale would take (a re-apply refused before is so found again), then
  // ApplyPending. A lot an action left as it was on purpose is no lot it
  // missed; an action's lock that no link row explains is taken off first.
  // False when the reload or the
  // select fails. Nothing while the engine already applies on this thread.
  bool ApplyAll();
  // Re-applies the symbol's events from the date (see QueueSymbol) as one
  // unit, together with the events of every symbol linked to it by a merger
  // or spin-off: every applied event of those symbols dated on or after the
  // date, or after the earliest pending event, is undone, the latest first,
  // and the pending ones applied in one date order, all in one database
  // transaction, which leaves the action's lock on exactly the trades of
  // those symbols that a link row closes. Linked symbols queued together run
  // as one unit, under the first one's name.
  // Where an undo is refused (another event uses a lot it generated), or any
  // step fails, nothing is undone: the transaction rolls back, the event cache
  // and the groupings are read again, and the refusal becomes a notice. With
  // nothing to undo, each pending event is applied in its own transaction.
  // True when every pending event was applied and marked applied.
  bool ApplySymbol(const std::string& symbol, const std::string& fromDate);

  // Whether the queue asks for an applied event to be undone and applied
  // again (the long kind of application, run behind a progress window).
  bool HasReapplyQueued();

  // What the user should be told of the engine's last applications (a
  // re-apply refused, symbols brought up to date), each a paragraph; taken
  // once. The job that stored the change puts them in its closing message;
  // the change follow-up shows what no job took.
  std::vector<std::string> TakeNotices();
  bool HasNotices() const;

  // The lots of the symbol open on the date after regrouping it up to that
  // date: unlocked, non-cash Open Only pairs, and Auto pairs closed after the
  // date, opened on or before it. The pairs stay the group manager's. False
  // when there is no group manager.
  bool CollectOpenLots(const std::string& symbol, const HDateTime& date, std::vector<HTaxGroupPair*>& lots);

  // The queued symbols and their from-dates.
  std::map<std::string, std::string> GetPending() const;
  // True while ApplyPending, ApplyAll or ApplySymbol runs: what the engine
  // changes on the way must not start another application.
  bool IsApplying() const { return m_Applying.load() > 0; }
  // True while an application runs on the calling thread: what that thread
  // changes is the application's own work.
  static bool IsApplyingHere();
  // The symbols whose re-apply was refused, with the date it waits to run
  // from.
  std::map<std::string, std::string> GetBlocked() const;
  // What waits for a change: the symbols whose re-apply was refused
  // (GetBlocked) and those whose application failed, each with its date.
  // A unit that stores a change with its re-apply (StoreWithReapply) sets
  // the failed ones aside while it runs, so that only its own symbols decide
  // it, and puts both back as they were when it rolls back.
  struct Waiting {
    std::map<std::string, std::string> blocked;
    std::map<std::string, std::string> failed;
  };
  Waiting GetWaiting() const;
  void SetWaiting(const Waiting& waiting);
  // ApplyPending without the regroup of the dirty symbols at its end (the
  // caller's follow-up regroups once its transaction has ended), for a
  // change whose re-apply lands with it: the notices of a refusal then say
  // that nothing of the change was stored.
  bool ApplyPendingWithChange();
  // After the caller rolled back a transaction the engine applied in: the
  // event cache and the groupings are read again from the store, without
  // applying anything.
  void ReloadAfterRollback();

  // The date ("YYYY-MM-DD HH:MM:SS") and id of the last event handled.
  const std::string& GetLastDate() const { return m_LastDate; }
  int GetLastEventId() const { return m_LastEventId; }

 protected:
  CorpActionEngine();
  // Commits the unit of a re-apply; false when the commit failed (the unit is
  // over either way).
  virtual bool CommitUnit(TransactionScope& unit);
  CorpActionEngine(const CorpActionEngine&) = delete;
  CorpActionEngine& operator=(const CorpActionEngine&) = delete;

 private:
  // Applies one pending event inside its own transaction and marks it
  // applied; on failure everything it generated is taken back.
  bool ApplyEvent(CorpActionWork& work);

  // Closes the lot with a generated closing trade (Journal Out at the open
  // price; for a Liquidation the pairing action at the remaining-shares
  // price), stores the pair (type 7; for a Liquidation a locked Manual pair)
  // and locks the originating trade. The pair then refers to the stored
  // clone in the fixed grouping.
  bool CloseLot(const CorpActionWork& work, HTaxGroupPair*& pair, const HDateTime& date, double quantity);
  bool ApplySplitOrMerge(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots);
  // The fraction of a split or merger closed in a Manual pair (modes 1 and
  // 2); basisAdj is the fraction's share of the lot's basis adjustment.
  bool ApplyFractions(HTaxGroupPair* pair, double price, const CorpActionWork& work, double newQuantity,
                      double basisAdj, const std::string& originId);
  bool ApplySpinOff(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots);
  bool ApplyReturnOfCapital(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots);
  bool ApplyLiquidation(const CorpActionWork& work, std::vector<HTaxGroupPair*>& lots);

  // What a generated trade is to the lot it was made from: the closing trade
  // of the lot, the lot reopened (or the cash received), and the second lot
  // of the same origin with its closing trade (a closed fraction, a
  // spun-off lot, the gain of a return of capital beyond the basis).
  enum MadeRole { kMadeClose = 0, kMadeOpen, kMadeSecondOpen, kMadeSecondClose, kMadeRoles };

  // Inserts a "$CASH$" trade (action Cash, CA-locked) of quantity x price
  // received for the origin's lot, or keeps the one made before (see
  // InsertGeneratedTrade); its id, or -1 when the insert fails.
  std::int64_t InsertCashTrade(double quantity, double price, const HDateTime& tradeDate,
                               const HDateTime& journalDate, const std::string& account,
                               const std::string& originId);
  // Inserts a copy of the row of the item's trade with the item's action,
  // position, quantity, price, dates and symbol, fees and adjustments 0 but
  // the basis adjustment given, and the total by the amount formula; closing
  // items are CA-locked, opening ones journaled in. The new id goes into the
  // item. While the event is applied again, the trade it made before for the
  // same origin and role is kept under its id instead (KeepMadeTrade). False
  // when the row cannot be read or the write fails.
  bool InsertGeneratedTrade(HTranItem& item, const std::string& originId, MadeRole role, double basisAdj = 0.0);
  // A link row of the event; false when the insert fails. A row of whole
  // numbers waits for FlushDeferred, which stores the event's rows together.
  bool InsertCaTrans(const CorpActionWork& work, const std::string& openId, const std::string& closeId,
                     const std::string& originId);
  // Stores a clone of the pair and gives it to the fixed grouping; the clone,
  // or null when the insert failed.
  HTaxGroupPair* StoreFixedPair(const HTaxGroupPair& pair);
  // Gives a new Open Only pair of the item to the current grouping.
  void AddOpenLot(HTranItem* item, bool markToMarket);
  // Reads the rows of the lots' opening trades, which the generated trades
  // copy, in a few statements rather than one per lot.
  bool ReadSourceRows(const std::vector<HTaxGroupPair*>& lots);
  // Stores what the event's lots left for the end of the event: the locks
  // of the originating trades and the link rows, many to a statement.
  bool FlushDeferred();
  // The event's deferred work and read rows dropped.
  void ClearEventState();

  // --- Applying an event again over the lots it made (CorpActionKeep.cpp)
  //
  // Before a symbol's applied events are applied again, each is held: its
  // generated trades stay stored under their ids but are hidden from the
  // matching, and its own pairs leave the fixed grouping (kept aside). The
  // event is then applied as if new, and every trade, pair and link row it
  // would make again for the same origin and role is the one it made before:
  // kept as it is when what the action computes is unchanged, rewritten in
  // place (quantity, price, dates, symbol; the account, notes, fees and other
  // events' adjustments stay) when the change altered it. What it no longer
  // makes goes at the end of the event. A trade that another event uses is
  // never rewritten or deleted: the event is refused (m_Refusal).
  struct HeldLot {
    std::string m_Trades[kMadeRoles];
  };
  struct HeldPair {
    std::string m_GroupId;
    std::string m_Symbol;
    std::unique_ptr<HTaxGroupPair> m_Pair;
    // The stored row's quantity, kind and lock, for a pair the grouping does
    // not hold (one a restore stored in the same change).
    double m_Quantity = 0;
    int m_GroupType = 0;
    int m_Locked = 0;
  };
  struct HeldLink {
    std::string m_Open;
    std::string m_Origin;
  };
  struct HeldEvent {
    // By origin, in the order the lots were made.
    std::map<std::string, std::vector<HeldLot>> m_Lots;
    // By "open/close" trade ids (looked up once a lot; walked only to list
    // what is left, in no order).
    std::unordered_map<std::string, HeldPair> m_Pairs;
    // By closing trade id (the same).
    std::unordered_map<std::string, HeldLink> m_Links;
  };
  // Holds the applied event; false when a statement fails, with m_Refusal
  // set when one of its pairs is locked.
  bool HoldEvent(int eventId);
  // The trade made before for the origin and role, taken from the held
  // event ("" when there is none). Taking the closing trade starts the
  // origin's next held lot.
  std::string TakeHeldTrade(const std::string& originId, MadeRole role);
  // Whether the held trade has what the action computes now: the symbol,
  // action, position, trade and journal dates, quantity, price and basis
  // adjustment.
  bool SameAsHeld(const std::string& heldId, const std::string& symbol, int action, int position,
                  PackedTime traded, PackedTime journal, double quantity, double price, double basisAdj) const;
  // Keeps the stored trade heldId as the generated trade: as it is when
  // SameAsHeld, else rewritten in place from the computed row `made`.
  bool KeepMadeTrade(const std::string& heldId, bool same, const TransRecord& made, HTranItem& item);
  // Removes what the held event made before and no longer makes: its pairs,
  // link rows and trades, and the lock of origins it no longer closes.
  bool DropUnmade(int eventId);
  // Whether the trades (a list of ids) are used by another event than the
  // ones applied again in this unit; the use is described in `use`.
  bool UsedElsewhere(const std::string& ids, std::string& use);
  // A held trade as a refusal names it: the lot, its symbol and id.
  std::string MadeTradeText(const std::string& id) const;
  // Everything held for the unit let go of.
  void ReleaseHeld();

  std::string m_Symbol;
  // The date the unit being applied runs from, as queued.
  std::string m_UnitFrom;
  // The symbols of the unit being applied (m_Symbol and those linked to it).
  std::set<std::string> m_UnitSymbols;
  std::string m_LastDate;
  int m_LastEventId = 0;
  // The queue, the refused symbols and the notices, shared with the threads
  // that store trades.
  mutable std::mutex m_QueueMutex;
  std::map<std::string, std::string> m_Pending;
  std::map<std::string, std::string> m_Blocked;
  // Symbols whose application failed, taken up again with the next change.
  std::map<std::string, std::string> m_Failed;
  struct Notice {
    std::string m_Text;
    // The symbol a refused or failed re-apply left waiting; empty for a
    // notice that always holds.
    std::string m_Symbol;
  };
  std::vector<Notice> m_Notices;
  // Whether the notice still tells what is; under m_QueueMutex.
  bool NoticeHolds(const Notice& notice) const;
  CorpEventTable* m_EventTable = nullptr;
  std::atomic<int> m_Applying{0};

  // ApplyPending's work; a symbol of onlyIfChanged is marked dirty only when
  // its unit undid or applied an event (ApplyAll's own queueing of a symbol
  // whose grouping stands as it is asks for no regroup).
  bool ApplyQueued(const std::set<std::string>& onlyIfChanged, bool regroup = true);

  enum class UnitResult { kApplied, kFailed, kRefused };
  // ApplySymbol's work; a refusal's notice goes to notice.
  UnitResult ApplySymbolUnit(const std::string& symbol, const std::string& fromDate, std::string& notice);
  // Applies the pending events of the symbols, and the held events of
  // `redo`, in one date order, each in its own transaction (a savepoint
  // inside an open one); with stopAtFailure the first failure ends the run.
  // Equivalent Symbols events are passed over: they are never applied and
  // never fail the run.
  bool ApplyPendingEvents(const std::set<std::string>& symbols, bool stopAtFailure, const std::set<int>& redo = {});
  // The symbol and every symbol linked to it, directly or through others,
  // by a merger or spin-off: their actions are held and applied again
  // together, in date order, as one unit.
  std::set<std::string> LinkedSymbols(const std::string& symbol);
  // The cached event of the id among the unit's symbols; null when none.
  const CorpActionRecord* UnitRecord(int eventId);
  // The notice for an event whose re-apply was refused: the event, the
  // trades of the symbol it has not adjusted, and why.
  std::string RefusalNotice(int eventId, const std::string& why);
  // The notice of a unit that did not land at the event: refused for the
  // reason given, or failed (an empty reason). Without an event (a read
  // before any action failed) it names the unit's symbols and what could
  // not be read (the reason; the list of their actions when empty).
  std::string UnitNotice(int eventId, const std::string& refusal);
  // The user's trades of the symbol whose change the unit applied (those on
  // the day it runs from), as a sentence of a notice; empty when none is
  // found.
  std::string ChangedTradesText();
  // The lots of the current grouping held on an applied action's date that
  // it did not adjust, by symbol with the earliest one's date (local
  // "MM/DD/YYYY HH:MM:SS"); false when the link rows cannot be read.
  bool FindUnadjustedLots(std::map<std::string, std::string>& mend);
  void AddNotice(const std::string& text, const std::string& symbol = std::string());

  // What the event being applied gave the groupings, taken back when it
  // fails: its fixed pairs as (symbol, pair), and the symbols it touched.
  std::vector<std::pair<std::string, const HTaxGroupPair*>> m_AddedFixed;
  std::set<std::string> m_Touched;
  // The event whose application failed last in the unit (0 for none).
  int m_FailedEventId = 0;
  // Whether the last ApplySymbolUnit undid or applied an event.
  bool m_UnitChanged = false;
  // The trade row last copied for a generated trade (lots copy their
  // originating row more than once); valid within one event.
  std::string m_CopiedId;
  std::unique_ptr<TransRecord> m_CopiedRow;
  // The rows of the lots' opening trades read before the lots are closed,
  // by trans_id; valid within one event.
  std::unordered_map<std::string, std::unique_ptr<TransRecord>> m_SourceRows;
  // The originating trades to lock and the link rows to store once the
  // event's lots are done.
  std::vector<std::string> m_DeferredLocks;
  std::vector<CaTransRow> m_DeferredLinks;

  // The unit's held events by id, the event being applied again (null for
  // a new one), the origin whose held lot is being made again, and the held
  // trades hidden from the matching with their stored rows.
  std::map<int, HeldEvent> m_Held;
  HeldEvent* m_Redo = nullptr;
  std::string m_RedoOrigin;
  HeldLot m_RedoLot;
  // Held trades the origin's earlier lots did not make again.
  std::vector<std::string> m_RedoLeft;
  std::unordered_set<std::string> m_Hidden;
  struct HeldTrade {
    std::string m_Symbol;
    int m_Action = -1;
    int m_Position = -1;
    PackedTime m_Traded = 0;
    PackedTime m_Journal = 0;
    double m_Quantity = 0.0;
    double m_Price = 0.0;
    double m_BasisAdj = 0.0;
    std::string m_Account;  // the user's: kept when the trade is made again
  };
  std::unordered_map<std::string, HeldTrade> m_HeldTrades;
  // The trades each action made whose link the start could not rebuild, by
  // the action's id: held with the action when it is applied again, so that
  // they are never taken for lots it missed and go with what it no longer
  // makes.
  std::map<int, std::vector<std::string>> m_Untold;
  // Whether the last generated trade was the one made before, unchanged.
  bool m_LastKept = false;
  // Why the event being applied was refused; empty when it was not. The
  // remedy the notice gives when it is not deleting the other event.
  std::string m_Refusal;
  std::string m_RefusalRemedy;
  // What the open transaction queued: whether it queued anything, the
  // symbols, and the queue and waiting symbols as they were before it.
  // Under m_QueueMutex; only the thread that holds the transaction changes it.
  std::set<std::string> m_LastNotLanded;
  bool m_InTransaction = false;
  std::set<std::string> m_QueuedInTransaction;
  // NoteDeletedTrade's trades by symbol: the sentence's part without the id,
  // and the id. Under m_QueueMutex.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> m_DeletedTrades;
  std::map<std::string, std::string> m_PendingBefore;
  Waiting m_WaitingBefore;
  // At the outermost end of the transaction that queued: committed, what
  // failed before waits for the follow-up; rolled back, the queue is put
  // back as it was.
  void EndOfQueuingTransaction(bool committed);
  // While ApplyPendingWithChange runs: a refused unit's change is taken back
  // with it, and its notice says so.
  bool m_ChangeTakenBack = false;
};
