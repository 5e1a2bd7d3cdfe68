#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

class Database;
class TransRecord;

// Lists, per account and symbol, the closing transactions that come before
// the first opening transaction of their symbol (invalid baseline
// transactions), and repairs them on request: by adding an unconfirmed
// opening transaction one day earlier, or by flipping the closing
// transaction to its other side.
//
// One process-wide finder. A pass examines only the current client's
// accounts whose invalid-transaction check is pending in the selection state;
// the lists of the other accounts stay as they are. The finder registers with
// the selection state, so that removing an account drops its lists.
//
// Account selectors (negative ids): -2 the current client's taxable
// accounts, -3 its non-taxable ones, any other negative id all of its
// accounts. Lists kept for accounts of another client are neither reported
// for a selector nor repaired.
//
// The finder takes no lock: a pass or a repair runs on one worker while the
// user-interface thread waits.
class InvalidTransFinder {
 public:
  // Symbol to the listed ids, in the order found.
  using SymbolLists = std::map<std::string, std::vector<int>>;
  using AccountLists = std::map<int, SymbolLists>;

  // The finder, created on the first call; with run on, a pass with progress
  // follows.
  static InvalidTransFinder* Instance(bool run);
  // The finder, or null; creates nothing.
  static InvalidTransFinder* Get();
  // Deletes the finder with its records.
  static void Destroy();

  virtual ~InvalidTransFinder();
  InvalidTransFinder(const InvalidTransFinder&) = delete;
  InvalidTransFinder& operator=(const InvalidTransFinder&) = delete;

  // FindInvalid as a job with progress ("Finding Invalid Transactions...").
  void RunWithProgress();
  // The pass over the pending accounts.
  void FindInvalid();

  // For an id of 0 or more: whether the account has lists; for a selector:
  // whether any of its accounts has.
  bool Contains(int acctId);
  // Appends the listed ids of the account, or of the selector's accounts in
  // account, symbol and list order.
  void GetInvalidIds(int acctId, std::vector<std::string>& out);
  void CollectIds(int acctId, std::vector<int>& out);
  // The kept record of a listed transaction; null when it is not listed.
  void GetRecord(int transId, TransRecord*& out);

  // Takes a listed transaction off its list (and the symbol and account when
  // their lists become empty); false, changing nothing, when it is not
  // listed.
  bool RemoveTransaction(int transId);
  void RemoveAccount(int acctId);
  void RemoveAccounts(const std::vector<std::string>& acctIds);
  // Erases every list and record, then runs a pass (over the pending
  // accounts only).
  void Reset();

  // Stores the flipped action of a listed transaction (with its position and
  // type). False when the id is not listed, the transaction is protected
  // (edit restriction other than 0, or a mark-to-market event), or the store
  // fails. The lists stay as they are.
  bool FlipTransaction(int transId);
  // Fills out with the unconfirmed opening transaction that would make the
  // listed transaction valid. When no opening action pairs with the
  // transaction's action, the action, position and type stay empty (the
  // repair then adds nothing). Nothing for an id that is not listed.
  void AddUnconfirmed(TransRecord& out, int transId);

  // The repair run as a job with progress ("Fixing Invalid Transactions..."):
  // action 0 adds unconfirmed openings, 1 flips the listed transactions.
  // Each repaired account leaves the lists and becomes pending. Options that
  // would get an opening after their expiry are skipped and reported once,
  // after the job. Always true.
  bool FixWithProgress(int acctSelector, int action);

  // The repairs the last repair run could not store, each naming the
  // opening trade (or the change), the case it was for and why: the refused
  // re-apply of the corporate actions with the action and the lot, what holds
  // the trade, or the database's reason. Empty when every repair was stored.
  const std::vector<std::string>& LastRefusals() const { return m_lastRefusals; }

  // Whether the last repair run changed or added any transaction.
  bool IsChanged() const { return m_bChanged; }

  // The lists, for the dialog: read and erased directly.
  AccountLists& GetAccountLists() { return m_accounts; }
  // The symbol lists of an account, created empty when absent.
  SymbolLists& GetSymbolLists(int acctId) { return m_accounts[acctId]; }

  // The warning shown after a repair run that skipped expired options.
  static std::string ExpiredWarning();

 private:
  InvalidTransFinder();

  // The accounts a selector or id stands for, among those with lists, in
  // account order.
  std::vector<int> AccountsOf(int acctSelector);
  // The repair of the listed accounts; the number of skipped options.
  int Fix(const std::vector<int>& accounts, int action, std::vector<std::string>& refusals);
  // FlipTransaction, with why it was not stored.
  bool Flip(int transId, std::string& why);

  Database* m_db = nullptr;
  AccountLists m_accounts;
  std::map<int, std::unique_ptr<TransRecord>> m_records;
  bool m_bChanged = false;
  std::vector<std::string> m_lastRefusals;
};
