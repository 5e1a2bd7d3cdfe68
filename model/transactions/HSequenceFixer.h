#pragma once
#include <string>
#include <vector>

#include "core/HTable.h"

class DBQueryResult;
class TransRecord;

// Finds and repairs sequence errors: single transactions that take a
// symbol's running position from long to short or from short to long in one
// step. A repair splits the transaction in two: the stored one keeps the part
// that brings the position to 0, with the action that closes the old side,
// and a new one carries the rest with the action that opens the new side.
//
// Cash symbols are never examined; duplicates only while duplicates are
// shown. Trades that are protected (edit restriction other than 0, or
// touched by a mark-to-market event) are listed but never split.
class HSequenceFixer {
 public:
  // The cells of an error row.
  enum Cell {
    CellId = 0,
    CellEmpty = 1,
    CellSymbol = 2,
    CellDate = 3,       // "MM/DD/YYYY"
    CellAction = 4,     // display text
    CellBefore = 5,     // position before the trade (grouped, trimmed)
    CellQty = 6,        // as read
    CellAfter = 7,      // position after the trade
    CellPrice = 8,
    CellCommission = 9,
    CellFees = 10,
    CellAmount = 11,
    CellCount = 12,
  };

  HSequenceFixer();
  virtual ~HSequenceFixer();
  HSequenceFixer(const HSequenceFixer&) = delete;
  HSequenceFixer& operator=(const HSequenceFixer&) = delete;

  // Finds and repairs as one job with progress ("Finding and Fixing Sequence
  // Errors..."), the calling thread waiting. An empty account means every
  // account of the current client. Returns whether a transaction changed.
  bool Run(std::string acctId);

  // The accounts of Run (empty: the current client's) through FindInAccounts.
  bool Find(std::string acctId);
  // Clears the error table and scans each account in order; false at once
  // when a select fails (the errors found so far stay listed), true
  // otherwise, also when nothing was found.
  bool FindInAccounts(const std::vector<std::string>& acctIds);
  // Appends the sequence errors of one account's rows (the rows of
  // HTransDAO::GetSequenceCheckRows) to the table.
  void ScanAccount(DBQueryResult& rows);

  // Applies every listed error; each success sets the changed flag.
  void FixAll();
  // Splits one transaction, in one database transaction, and announces the
  // symbol changed. False, changing nothing, for a protected transaction, a
  // position before of 0, a failed read or a failed write.
  bool Apply(const std::string& transId, const double& before, const double& after, const std::string& symbol);
  // Reads the transaction into existing and fills both records of its split
  // at the position before (after is not used). False when the transaction
  // cannot be read, has no quantity above the part that closes, or before is
  // 0.
  bool BuildCorrectedRecord(const std::string& transId, double before, double after, TransRecord& existing,
                            TransRecord& added);

  bool IsChanged() const { return m_bChanged; }
  // Whether the last Run's search went through (whatever it found).
  bool Searched() const { return m_bSearched; }
  const HTable& GetErrors() const { return m_errors; }

  // The action that opens or closes the short side for an action of the
  // long side (Buy and Buy - Reinvest give Buy to Cover, Sell gives Short
  // Sell, and the option trades their to-open or to-close forms); every
  // other action stays.
  static int ShortSideAction(int action);

 private:
  bool m_bChanged = false;
  bool m_bSearched = false;
  HTable m_errors;
};
