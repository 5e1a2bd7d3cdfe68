#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"

// Finds the transactions whose stored amount does not follow from their
// quantity, price, fees, adjustments and multiplier, and repairs the ones the
// user picks by recomputing one chosen field from the others. One engine
// serves one recalculation dialog: Find runs the scan (Run), the dialog shows
// the found rows, GetAlternativeRow shows one transaction recomputed, and
// Update calls Apply.
//
// The engine keeps the scan row of every inconsistent transaction it found,
// by trans_id: the 14 columns of the scan select (cells below), money and
// quantity cells as plain numbers, the trade date as the packed value and
// the action as its number. Recomputations use these values, never the row as
// it is stored now.
class HRecalcEngine {
 public:
  // Cells of a scan row.
  enum ScanCell {
    CellId = 0,
    CellDtTrade = 1,
    CellSymbol = 2,
    CellAction = 3,
    CellQty = 4,
    CellPrice = 5,
    CellCommission = 6,
    CellSecFee = 7,
    CellMiscFee = 8,
    CellFedTax = 9,
    CellExAssAdj = 10,
    CellBaseAdj = 11,
    CellFx = 12,
    CellTotal = 13,
    ScanCellCount = 14,
  };

  // The field an alternative recomputes.
  enum Field {
    FieldAmount = 0,
    FieldQuantity = 1,
    FieldPrice = 2,
    FieldCommission = 3,
    FieldMiscFee = 4,
  };

  // The result of Apply, in the order of precedence the dialog reports.
  enum Status {
    StatusDone = 0,          // every listed transaction was changed
    StatusProtected = 1,     // one was protected (locked or grouped)
    StatusUpdateFailed = 2,  // an update statement failed
    StatusNotAcceptable = 3, // the recomputed value does not fit the field
    StatusNotFound = 4,      // an id that the scan did not find
  };

  HRecalcEngine();
  virtual ~HRecalcEngine();
  HRecalcEngine(const HRecalcEngine&) = delete;
  HRecalcEngine& operator=(const HRecalcEngine&) = delete;

  // Empties the table and the found rows, then runs Scan as a job with
  // progress ("QM is working..."), the calling thread waiting. An empty
  // account means every account of the current client. False when the scan
  // failed.
  bool Run(HTable* dataTable, std::string accountId);

  // Appends one display row per inconsistent transaction (14 texts: two
  // empty cells for the list's check box and marker, the id, trade date
  // "MM/DD/YYYY", symbol, action text, quantity, price, commission, rate,
  // SEC + misc fee + fed tax, exercise/assignment adjustment, basis
  // adjustment and amount) and keeps its scan row. Income and other entries
  // without a long or short nature are never examined; rows marked as
  // duplicates only while duplicates are shown. A transaction is
  // inconsistent when its amount, computed from the other fields with the
  // symbol's multiplier times the transaction's rate, differs from the stored
  // amount after rounding both to 6 decimals. False when the select failed.
  bool Scan(HTable* dataTable, std::string accountId);

  // The kept scan row of the transaction with the field's cell replaced by
  // the recomputed value (6 decimals, no grouping, trailing zeros trimmed).
  // False for an id the scan did not keep or an unknown field.
  bool ComputeAlternative(int transId, int field, std::vector<std::string>& out) const;
  // The recomputed value itself.
  bool ComputeValue(int transId, int field, double& value) const;
  // True when the recomputed value can be written: a quantity above 0; a
  // price, commission or miscellaneous fee of 0 or more, recomputed from a
  // price or quantity above 0 where it divides by one; any amount.
  bool IsAcceptable(int transId, int field) const;

  // Why the field's recomputed value, as stored (six decimals), would leave
  // the transaction inconsistent (no such value gives its amount); empty
  // when it agrees. The value is the one a millionth away from the formula's
  // when that one agrees and the formula's does not.
  std::string UnreachedText(int transId, int field) const;

  // The dialog's result line for the recomputed transaction (12 texts): id,
  // trade date, symbol, action text, quantity, price, commission, rate, SEC +
  // misc fee + fed tax, exercise/assignment adjustment, basis adjustment,
  // amount. False as ComputeAlternative.
  bool GetAlternativeRow(int transId, int field, HRow& row) const;

  // Writes the recomputed field into each listed transaction, in ascending
  // id order. Ids left unchanged go into failed; the changed ones leave the
  // found rows. The status is the code of the last failure, except that a
  // value that is not acceptable never replaces a protected transaction.
  // A protected transaction is left unchanged, except that a lot a corporate
  // action made takes a recomputed commission or fee, as the sheet lets its
  // fees change.
  int Apply(const std::set<int>& transIds, int field, std::set<int>& failed);

  // The dialog's words for a status; empty for StatusDone.
  static std::string StatusMessage(int status);
  // The transactions of the last Apply that were not changed for a reason
  // of their own, each named with it: what holds a protected one other than
  // a lock or a manual pair, which the status's sentence names (a generated
  // pair, or the event, a corporate action by its kind, symbol and date), a
  // recomputed value that would still leave it inconsistent, or the
  // refused re-apply of its corporate actions; empty when none was.
  const std::string& Refusals() const { return m_refusals; }

  // The kept scan rows.
  const std::map<int, HRow>& GetFoundRows() const { return m_rows; }

 private:
  const HRow* Find(int transId) const;
  // Adds "Trans. ID n was not changed: why" to the refusals.
  void Refused(const std::string& transId, const std::string& why);

  std::map<int, HRow> m_rows;
  std::string m_refusals;
};
