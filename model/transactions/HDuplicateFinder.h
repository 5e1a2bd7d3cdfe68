#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"

class DBQueryResult;

// Finds, per account and symbol, transactions that repeat an earlier one
// (same trade date and hour, action, position, type, quantity and price;
// minutes and seconds, commission and amount are not compared, as the
// duplicates dialog tells the user; a repeat an import moved on by seconds
// past the hour, in a run of trades one second apart, counts as of its
// original's hour), marks each repeat in the
// store as a duplicate of the earlier one (trans_dup 1, trans_ref_id the
// earlier id) and lists both for the duplicates dialog.
//
// Duplicate states (trans_dup): 0 an ordinary transaction, 1 a duplicate of
// trans_ref_id, 2 a duplicate the user keeps (Ignore; trans_ref_id stays).
//
// A result row has 12 texts: ID, Ignore, Delete, Clear, Description, Date,
// Action, Quantity, Symbol, Price, Commission, Amount. A reference row reads
// "2" in its three check cells (no choice) and "Reference"; a duplicate row
// reads "1" in Ignore when it was kept before ("0" otherwise), "0" in Delete
// and Clear, and "Duplicate". Each reference is listed once, directly above
// its duplicates. Price, commission and amount are shown at the screens
// precision. A repeat that a corporate action holds is listed too, with "2"
// in its check cells (no choice), "Duplicate", and a 13th cell naming the
// action; it is not marked.
class HDuplicateFinder {
 public:
  // Apply's choices.
  enum Choice {
    ChoiceIgnore = 0,  // keep it: state 2
    ChoiceDelete = 1,  // delete it, unless it is protected
    ChoiceClear = 2,   // not a duplicate: state 0, no reference
    ChoiceMark = 3,    // nothing ticked: state 1
  };

  // Cells of a result row.
  enum ResultCell {
    ResultId = 0,
    ResultIgnore = 1,
    ResultDelete = 2,
    ResultClear = 3,
    ResultDescription = 4,
    ResultDate = 5,
    ResultAction = 6,
    ResultQuantity = 7,
    ResultSymbol = 8,
    ResultPrice = 9,
    ResultCommission = 10,
    ResultAmount = 11,
    ResultCellCount = 12,
    // Only in the row of a repeat a corporate action holds (one cell more):
    // the action, in words ("the Split of CS on 03/01/2010").
    ResultHeldBy = 12,
  };

  HDuplicateFinder();
  virtual ~HDuplicateFinder();
  HDuplicateFinder(const HDuplicateFinder&) = delete;
  HDuplicateFinder& operator=(const HDuplicateFinder&) = delete;

  // Scans every symbol of every listed account, in list order, appending the
  // result rows to table. found and changed give their start values and come
  // back set when a pair was recorded. With ignoreFlag, duplicates kept
  // earlier (state 2) are not read at all; without it they are found again,
  // listed with Ignore "1", and keep their state. False when a select or an
  // update failed (the other symbols are still scanned). The marks of one
  // account are written in one database transaction.
  bool Scan(HTable& table, const std::vector<std::string>& acctIds, bool ignoreFlag, bool& found, bool& changed);

  // One symbol of one account: forgets the symbol's earlier marks of state 1,
  // reads its transactions, leaves out the protected ones (edit restrictions)
  // and records every pair.
  bool ScanSymbol(HTable& table, const std::string& acctId, const std::string& symbol, const bool& ignoreFlag);

  // Lists the pair (the reference once) and marks the duplicate. Rows are
  // candidate rows as the store gives them (id, action, position, type,
  // quantity, price, trade date, commission, amount, state).
  bool RecordPair(HTable& table, const HRow& reference, const HRow& duplicate, const std::string& acctId,
                  const std::string& symbol);

  // The user's choice for one listed duplicate (the dialog runs its choices
  // inside one database transaction). False for a deletion that the edit
  // restrictions refuse (nothing changes), a failed statement, or an id that
  // is no number.
  bool Apply(int choice, const std::string& transId, const std::string& symbol);
  // The same, telling a deletion the edit restrictions refuse (kProtected,
  // nothing written) from a statement the database failed (kFailed: the
  // database's last error says why; an id that is no number fails with no
  // error).
  enum class Outcome { kApplied, kProtected, kFailed };
  Outcome ApplyChoice(int choice, const std::string& transId, const std::string& symbol);

  bool Found() const { return m_bFound; }
  bool Changed() const { return m_bChanged; }

 private:
  bool m_bFound = false;
  bool m_bChanged = false;
  // The reference ids listed by this scan, with their row in the table.
  std::map<long long, size_t> m_referenceRows;
  // The duplicates recorded by this scan.
  std::set<long long> m_recorded;
  // While Scan examines an account: the codes of its protected transactions,
  // read once for the account (null: they are asked per symbol).
  const std::map<std::string, int>* m_accountCodes = nullptr;
  // While Scan examines an account, RecordPair collects the marks (duplicate
  // id, reference id) and Scan writes what changed at the account's end.
  bool m_batchMarks = false;
  std::vector<std::pair<std::string, std::string>> m_pendingMarks;

  // Lists a repeat that a corporate action holds (a lot it closed) below
  // its reference, without choices and with
  // the action that holds it, and leaves its stored state as it is: it
  // cannot be hidden or deleted while the action stands.
  bool RecordHeldPair(HTable& table, const HRow& reference, const HRow& duplicate, const std::string& symbol);
  // Pairs the candidate rows of one symbol (ordered by trade date and id).
  bool PairRows(HTable& table, const std::string& acctId, const std::string& symbol,
                const std::vector<const HRow*>& rows);
  // Brings the stored marks of an account's rows (as read, with their
  // references) in line with the collected marks: a duplicate already marked
  // so is left alone, other recorded duplicates are marked, and marks of
  // state 1 that this scan did not record are cleared, as if the account's
  // marks had been cleared before the scan. False when a statement failed.
  bool WriteAccountMarks(const DBQueryResult& rows);
};
