#pragma once
#include "services/ServiceFields.h"
#include "services/ServicesTransDAO.h"

class SecurityMasterReply;

// Recomputes the stored totals of the transactions whose symbols a
// security-master reply described: a changed contract size, lot size or
// multiplier changes them.
class SymbolTotalsRecalc {
 public:
  SymbolTotalsRecalc() = default;
  virtual ~SymbolTotalsRecalc() = default;

  // 0 when every changed total was written; 2 when a total was locked or a
  // write failed (every other changed total is still written).
  int Run(const SecurityMasterReply& reply);
  // True when the last run had a write refused by the server (as opposed to
  // locked totals only).
  bool WriteFailed() const { return m_writeFailed; }

  // The value multiplier of a master record: the contract size of options,
  // lot size times multiplier of futures and FOREX, 1 otherwise; a size or
  // multiplier at or below 0 counts as 1.
  static double GetMultiplier(const SymbolFields& master);
  // Writes the row's total (column 13, decimal text) in millionths; 1 for a
  // locked row (nothing written), 2 when the write fails, else 0.
  int UpdateTotal(const std::vector<std::string>& row);

 private:
  ServicesTransDAO m_trans;
  bool m_writeFailed = false;
};
