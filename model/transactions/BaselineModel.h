#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HTable.h"

class TransRecord;

// Per account and symbol, whether the position the account's transactions
// add up to (the calculated quantity) equals the position the broker reports
// in port_table (the current quantity), and the transactions that would
// close the gap. One process-wide model, built lazily: Refresh rebuilds only
// the accounts whose baseline check is pending in the selection state.
//
// Quantities are signed (negative: short) and compared after rounding to 6
// decimals. Transactions the model adds are placeholders with zero price and
// amounts, the note "Unconfirmed - Date/Price/Quantity", dated 2000-01-01
// 09:00:00 (openings) or today at 15:00:00 (closings).
//
// The model takes no lock: it is used on the user-interface thread and from
// one worker while that thread waits.
class BaselineModel {
 public:
  struct Entry {
    double calculated = 0.0;
    double current = 0.0;
  };
  using SymbolMap = std::map<std::string, Entry>;
  // TransAction value to a positive quantity.
  using Proposals = std::map<int, double>;

  // The outcome of the last AddMissingTransactions run.
  enum Status {
    StatusUnset = -1,
    StatusAllAdded = 0,
    StatusSomeAdded = 1,
    StatusNoneAdded = 2,  // also while a run is under way
    StatusNothingToAdd = 3,
  };

  // The cells of a position-list row.
  enum ListCell {
    ListAction = 0,
    ListSymbol = 1,
    ListCalculatedQty = 2,
    ListCalculatedPosition = 3,
    ListCurrentQty = 4,
    ListCurrentPosition = 5,
    ListCellCount = 6,
  };

  // The model, created on the first call; refreshed first with refresh on.
  // The model registers with the selection state, so that removing an
  // account drops its entries.
  static BaselineModel* Instance(bool refresh);
  // The model, or null; creates nothing.
  static BaselineModel* Get();
  // Deletes the model (at exit).
  static void Destroy();

  virtual ~BaselineModel();
  BaselineModel(const BaselineModel&) = delete;
  BaselineModel& operator=(const BaselineModel&) = delete;

  // Rebuilds the entries of the current client's accounts whose baseline
  // check is pending and clears their flags.
  void Refresh();

  bool RemoveAccount(int acctId);
  void RemoveAccounts(std::vector<int> ids);
  bool HasAccount(int acctId) const { return m_accounts.count(acctId) != 0; }

  double GetCalculatedQty(int acctId, std::string symbol) const;
  double GetCurrentQty(int acctId, std::string symbol) const;
  bool GetEntry(int acctId, std::string symbol, Entry& out) const;
  Entry* FindEntry(int acctId, std::string symbol);
  // False, storing nothing, when the entry is absent.
  bool SetCurrentQty(int acctId, std::string symbol, double qty);

  void GetSymbols(int acctId, std::vector<std::string>& out) const;
  void GetUnreconciledSymbols(int acctId, std::vector<std::string>& out) const;
  int CountUnreconciledSymbols(int acctId) const;

  // "Short" for a negative quantity, otherwise "Long".
  static std::string PositionText(double qty);
  // The proposed action for a signed difference (current minus calculated).
  static std::string ActionText(double diff);
  std::string GetActionText(int acctId, std::string symbol) const;
  std::string GetQtyDifference(int acctId, std::string symbol, double qty) const;

  // The transactions that would bring the calculated position to the current
  // one, by security type; with buysOnly only the buys of stocks and other
  // securities that are not options.
  void ProposeTransactions(int acctId, std::string symbol, Proposals& out, bool buysOnly) const;
  // Appends one new record per proposal; the caller owns and deletes them.
  void AddMissingTransaction(std::vector<TransRecord*>& out, std::string symbol, int acctId, bool buysOnly) const;
  // Empties out (without deleting what it held) and appends the buys-only
  // records of every symbol of the account.
  void BuildMissingTransactions(int acctId, std::vector<TransRecord*>& out) const;
  // Builds and inserts the records; sets the status and, when any went in,
  // the account's baseline check pending. What was stored and what the
  // store refused are kept for GetLastAdded and GetLastRefused.
  void InsertMissingTransactions(int acctId);
  // InsertMissingTransactions as a job with progress; the status afterwards.
  int AddMissingTransactions(int acctId);
  int GetStatus() const { return m_nStatus; }

  // One transaction of a gap: its symbol, TransAction value and quantity.
  struct Gap {
    std::string symbol;
    int action = 0;
    double qty = 0.0;
    // Why the store refused it (empty for one stored or not tried): the
    // refused re-apply of the corporate actions with the action and the lot,
    // or the database's reason; read on the thread that wrote.
    std::string reason;
  };
  // The transactions the last InsertMissingTransactions stored, and those
  // the store refused, in the order they were built.
  const std::vector<Gap>& GetLastAdded() const { return m_lastAdded; }
  const std::vector<Gap>& GetLastRefused() const { return m_lastRefused; }
  // The transactions the account's gaps need that Add Missing does not add
  // (sales, short sales, every option trade): per symbol in map order, the
  // proposals without buysOnly that buysOnly drops.
  void GetGapsNotAdded(int acctId, std::vector<Gap>& out) const;
  // "Buy 50 AAA", with the action's name ("Sell Call to Open") and the
  // quantity text.
  static std::string GapText(const Gap& gap);

  // Replaces the account's port_table position of the symbol by qty in one
  // database transaction, then updates the entry (when there is one). False,
  // with the database and the model as they were, when a step fails.
  bool SaveCurrentPosition(int acctId, std::string symbol, double qty);

  void FillPositionList(HTable& out, int acctId) const;
  void FillSymbolRows(HTable& out, int acctId, std::map<std::string, double> reported) const;

  // The account's entries (nothing when absent).
  const SymbolMap* GetAccount(int acctId) const;

 private:
  BaselineModel();
  void BuildAccount(int acctId, SymbolMap& out) const;
  HRow ListRow(int acctId, const std::string& symbol, double calculated, double current) const;

  std::map<int, SymbolMap> m_accounts;
  int m_nStatus = StatusUnset;
  std::vector<Gap> m_lastAdded;
  std::vector<Gap> m_lastRefused;
};
