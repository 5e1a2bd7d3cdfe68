#pragma once
#include <cstdint>
#include <string>

#include "core/HTable.h"
#include "model/transactions/TransRecord.h"

class HGroupManager;
#include "screens/framework/HPage.h"
#include "screens/transactions/TransactionRemoval.h"

class DBQueryResult;
namespace platform {
class PrintDevice;
}

// The request of the view's "Earlier (Decrement Time)" and "Later (Increment
// Time)" commands (message 40): the display index of the transaction in the
// list, and whether it exchanges its time of day with the row above (earlier)
// or below. The view sends it only when that neighbour exists.
struct TimeUpdateRequest {
  int row = 0;
  bool earlier = false;
};

// The sums and texts under the transaction list, as the positions pass
// leaves them.
struct TransListTotals {
  std::string quantity = "0";
  std::string commission;
  std::string fees;
  std::string basisAdjustment;
  std::string amount;
  std::string position = "0";
};

// The cells of a transaction-list row (cell 0 the id, cell n the column of
// TransListCol n - 1).
enum TransListCell {
  kTransCellId = 0,
  kTransCellNumber = 1,
  kTransCellSymbol = 2,
  kTransCellDate = 3,
  kTransCellJournalDate = 4,
  kTransCellAction = 5,
  kTransCellOpenClose = 6,
  kTransCellQuantity = 7,
  kTransCellPosition = 8,
  kTransCellAlert = 9,
  kTransCellPrice = 10,
  kTransCellCurrency = 11,
  kTransCellExchangeRate = 12,
  kTransCellCommission = 13,
  kTransCellFees = 14,
  kTransCellBasisAdj = 15,
  kTransCellAmount = 16,
  kTransCellAccount = 17,
  kTransCellBrokerId = 18,
  kTransCellTransType = 19,
  kTransCellTransId = 20,
  kTransCellCount = 21,
};

// The alert texts of the reconciliation view.
extern const char* const kAlertZeroCrossing;
extern const char* const kAlertActionError;
extern const char* const kAlertNotGrouped;

// The running positions and totals of a transaction list, written into the
// rows: rows are visited by trade date-time (in the positions views a trade a
// corporate action made or closed by the action's day, its journal date;
// equal times in table order), each
// symbol's position starting at 0; cell 8 becomes the position after the row
// and, with alerts on, cell 9 the reconciliation alert. The table keeps its
// order. view 0 nets the quantities in the total, every other view sums them.
TransListTotals RunPositionsPass(HTable& rows, int view, bool alerts);

// The page behind the Transactions screen (page 1): the account, security
// type and symbol selections, the criteria built from the view's filter
// controls, the list of transactions with running positions, alerts and
// totals, the exchange of two trades' times and the removal of trades.
class HTransactionScreen : public HPage {
 public:
  HTransactionScreen();
  ~HTransactionScreen() override = default;

  void attach(IPageHost* host) override;
  void refresh() override;
  void refreshAll() override;

  int refreshAccounts();
  // A filter control's notice rebuilds the list, unless the active list was
  // last built for the very criteria they give now (no refresh pending):
  // the choosers tell of every selection, also of one that changed nothing.
  int processSelChange(std::intptr_t control);
  // Whether the list was last built for the grouping as it is, with nothing
  // pending (the criteria are compared by the caller).
  bool ListAsBuilt();
  int processSelChangeAccounts();
  int processSelChangeSecurityType();
  // Rebuilds the list for the filter controls: 0, or -1 when the open
  // positions view finds no grouping (the list is left as it was).
  int processSelChangeFilters();
  int processDelete(const TransactionSelection* selection);
  int processUpdateTime(const TimeUpdateRequest* request);
  // Message 15: the list's rows as shown into the device's print model, then
  // the prepare pass. Message 6: the device's current page. 1 without a
  // device.
  int processPreparePrint(platform::PrintDevice* device);
  int processPrint(platform::PrintDevice* device);

  // The criteria of the controls; sqlDates gives "Y-M-D 00:00:00" and
  // "Y-M-D 23:59:59", otherwise "M/D/Y" (numbers without leading zeros). The
  // end is never later than today 23:59:59.
  void FillTransFilter(TransFilter& criteria, bool sqlDates);

  const std::string& GetAccountKey() const { return m_accountKey; }
  const std::string& GetSecurityTypeKey() const { return m_securityTypeKey; }
  const std::string& GetSymbolKey() const { return m_symbolKey; }
  // The totals of the last fill.
  const TransListTotals& GetTotals() const { return m_totals; }

  static const std::string kOpRefreshAccounts;
  static const std::string kOpSelChangeSecurityType;
  static const std::string kOpSelChangeAccounts;
  static const std::string kOpSelChangeFilters;
  static const std::string kOpUpdateTime;

 protected:
  int HandleMessage(int code, std::intptr_t arg) override;
  void ReloadForNewData() override;

 private:
  // The row table of the criteria and its totals; false when no grouping
  // exists for the open positions view.
  bool BuildRows(const TransFilter& criteria, HTable& table, TransListTotals& totals);
  void ShowTotals(const TransListTotals& totals);
  bool ExchangeTimes(HRow& a, HRow& b);

  std::string m_accountKey;
  std::string m_securityTypeKey;
  std::string m_symbolKey;
  HDataControl* m_accountSelector = nullptr;
  HDataControl* m_securityTypeSelector = nullptr;
  HDataControl* m_symbolList = nullptr;
  HDataControl* m_transactionList = nullptr;
  HDataControl* m_modeChooser = nullptr;
  HDataControl* m_viewChooser = nullptr;
  HDataControl* m_rangeTypeChooser = nullptr;
  HDataControl* m_yearChooser = nullptr;
  HDataControl* m_periodChooser = nullptr;
  HDateControl* m_fromDate = nullptr;
  HDateControl* m_toDate = nullptr;
  HDataControl* m_searchFieldSelector = nullptr;
  TransListTotals m_totals;
  // The criteria and the grouping (and its regroups) the list was last
  // built for, while it shows them.
  TransFilter m_builtFor;
  bool m_builtForKept = false;
  const HGroupManager* m_builtGrouping = nullptr;
  int m_builtRegroups = -1;
};
