#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/ImportIdMap.h"

class Database;
class DBQueryResult;
class HTag;

// The accessor of acct_1099_table: per account and SecurityTypeGroup, the
// purchase and sales totals that the broker reported on Form 1099, and the
// flags that put a group into the combined gross-proceeds or total-purchases
// figure. Built on the caller's stack for one job; keeps no data, shows no
// messages and reports every failure as false. Amounts are passed in
// currency units and stored scaled by the schema.
//
// Each setter first learns whether the row (account, group) exists, then
// modifies it or inserts it; when that first statement fails nothing is
// written. An account id that is not a whole number fails the call without a
// statement.
class Acct1099Table {
 public:
  Acct1099Table();
  virtual ~Acct1099Table() = default;
  Acct1099Table(const Acct1099Table&) = delete;
  Acct1099Table& operator=(const Acct1099Table&) = delete;

  // The amount goes into buys_total for the TransActionRecon1099 kinds 1 to 3
  // and into sales_total for 4 to 6; other kinds write no amount (a missing
  // row is still created, with both totals 0).
  bool SetTotal(const int& acctId, const int& group, const int& kind, const double& amount);
  bool SetSalesTotal(const std::string& acctId, int group, double amount);
  bool SetBuysTotal(const std::string& acctId, int group, double amount);
  bool SetGrossProceeds(const std::string& acctId, int group, bool flag);
  bool SetTotalPurchases(const std::string& acctId, int group, bool flag);

  // The row's totals and flags; a group without a row leaves the outputs as
  // they were and still returns true.
  bool GetTotals(const std::string& acctId, int group, double& sales, double& buys, bool& grossProceeds,
                 bool& totalPurchases);
  // The account's summed totals in currency units (0 without rows); with
  // leaveOutFlagged the groups flagged for the combined figure are left out.
  bool SumSalesTotal(const std::string& acctId, bool leaveOutFlagged, double& total);
  bool SumBuysTotal(const std::string& acctId, bool leaveOutFlagged, double& total);
  // The display texts of the account's groups flagged for the combined
  // figure, one row each (appended to the result).
  bool GetGrossProceedsGroups(DBQueryResult& result, int acctId);
  bool GetTotalPurchaseGroups(DBQueryResult& result, int acctId);

  // Imports the "element" children of a backup's acct_1099_table within the
  // caller's transaction, account ids translated through the "accts_table"
  // map; an element whose account was not imported, or whose row already
  // exists, is skipped. Rolls the caller's transaction back when an insert
  // fails.
  bool ImportFromTag(HTag* table, ImportIdMap& ids);

 private:
  using Values = std::vector<std::pair<std::string, std::string>>;
  // Modifies the row (account, group) with the values, or inserts it with its
  // key, the values and a 0 in each of the new-row columns. An existing row
  // with no values to write is left alone.
  bool Write(const std::string& acctId, int group, const char* selectStart, const Values& values,
             const std::vector<std::string>& newRowZeros);
  bool Sum(const char* selectStart, const std::string& acctId, const char* flag, bool leaveOutFlagged,
           double& total);
  bool FlaggedGroups(DBQueryResult& result, int acctId, const char* flag);

  Database* m_db;
};
