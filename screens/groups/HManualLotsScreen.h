#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

#include "core/HCriticalSection.h"

#include "core/EnumTypes.h"
#include "core/HClassFactory.h"
#include "model/tax/FixedGroupTypeSource.h"
#include "model/transactions/TransRecord.h"
#include "screens/framework/HPage.h"
#include "screens/framework/PeriodFilter.h"
#include "screens/transactions/TransactionRemoval.h"

class DBQueryResult;
class HGroupLocker;
class HTaxGroup;
class HTaxGroupPair;
class IButtonControl;
namespace platform {
class PrintDevice;
}

// The sums under the lot list, as numbers.
struct LotListTotals {
  double quantity = 0.0;
  double commission = 0.0;
  double fees = 0.0;
  double amount = 0.0;
};

// The account test of the accounts chooser's chosen row, read once from the
// chooser (on the user-interface thread) so that a fill behind the progress
// window asks no control: every account for no row or "All"; for "All
// Taxable" ("-2") and "All Non-Taxable" ("-3") an account among the
// chooser's rows whose taxable flag is 1 or 0; otherwise the same id.
class LotAccountTest {
 public:
  explicit LotAccountTest(const HDataControl* accounts);
  bool operator()(const std::string& acctId) const;

 private:
  std::string m_key;
  std::unordered_map<std::string, int> m_taxable;
};

// What the Groups screen keeps in the page data of a data set: the record
// that the data set's stored groups have been loaded. The groupings
// themselves belong to the group manager alone. Archived under the class
// name "HGroupsLoaded" with the data set's name.
class HGroupsLoaded : public ISerializable {
 public:
  HGroupsLoaded() = default;
  explicit HGroupsLoaded(std::string dataSet) : m_dataSet(std::move(dataSet)) {}

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override;
  static ISerializable* Create(const ISerializable* prototype);
  static bool RegisterClass();
  bool Write(HArchiveWriter& archive) const override;
  bool Read(HArchiveReader& archive) override;

  const std::string& GetDataSet() const { return m_dataSet; }

 private:
  std::string m_dataSet;
};

// The page behind the Groups screen (page 2): the lots of one account
// selection that are not grouped (views 0 to 4) and the trades of the pairs
// of the current grouping (views 5 to 13), filtered by account, security
// type, security, display mode and period, with the four totals under the
// list, printing and the removal of trades. It answers the edit restrictions'
// question about fixed pairs (HFixedGroupTypeSource).
//
// View 14 changes the grouping by hand: the closing lots of the period and
// the opening lots that could meet them, with their free quantity, the pairs
// that exist, and the work pair assembled from one close and one open, stored
// as a manual group; existing pairs are ungrouped, locked and unlocked there.
class HManualLotsScreen : public HPage, public HFixedGroupTypeSource {
 public:
  HManualLotsScreen();
  // Leaves the program-wide group locker to the engine, which ends it after
  // the group manager.
  ~HManualLotsScreen() override;

  void attach(IPageHost* host) override;
  void refresh() override;
  void refreshAll() override;

  // The fixed grouping's answer (the base's).
  bool GetFixedGroupType(const std::string& transId, int& groupType) override;
  // True as soon as one trade of the account is held by a fixed pair.
  virtual bool AccountHasFixedGroups(const std::string& acctId);
  // True as soon as one trade of the account is locked.
  virtual bool AccountHasLockedTransactions(const std::string& acctId);

  bool IsLotListFilled() const { return m_lotListFilled; }
  // The account test of the chosen account row (LotAccountTest).
  bool MatchesAccount(const std::string& acctId) const;
  // Writes the criteria's from and to texts ("Y-M-D 00:00:00" and
  // "Y-M-D 23:59:59") from the range controls; the end is the earlier of
  // the chosen end and today.
  void UpdateDateRange();

  // The rows of views 0 to 4 (CollectTradeLots) with the totals written.
  // -1 (no row, totals kept) without a current grouping.
  int FillNotGroupedRows(DBQueryResult& rows, int view);
  // The rows of views 5 to 13 with the totals written; -1 (no row, totals
  // kept) without a current grouping.
  int FillGroupedRows(DBQueryResult& rows, int view);
  // The grouped rows and their sums alone, touching no control; false
  // without a current grouping.
  bool BuildGroupedRows(DBQueryResult& rows, int view, const LotAccountTest& matchesAccount,
                        LotListTotals& totals) const;

  int refreshAccounts();
  int processSelChange(std::intptr_t control);
  int processSelChangeAccounts();
  int processSelChangeSecurityType();
  int processSelChangeSecurities();
  int processSelChangeMode();
  int processSelChangeView();
  int processSelChangeRangeType();
  int processDateTimeChange();
  int processSelChangeYear();
  int processSelChangePeriod();
  int refreshOtherGrpingViews();
  int processPreparePrint(platform::PrintDevice* device);
  int processPrint(platform::PrintDevice* device);
  int processDelete(const TransactionSelection* selection);

  // ------------------------------------------------ the change-grouping view
  // The three lists of view 14; -1 (lists emptied) without a chosen security.
  int refreshChangeGrpingView();
  // The grouped list, under the list lock.
  int refreshGrouped();
  int processSelChangeShowUngroupOpen();
  int processSelChangeShowUngroupClose();
  int processSelChangeShowGroupedType();
  int processSelChangeClose();
  int processSelChangeOpen();
  int processSelChangeGrouped();
  int processFocusChange(std::intptr_t control);
  int processClear();
  // Stores the complete work pair as a manual group; -1, nothing stored, for
  // a pair that is not complete, shares no quantity, or fails to store.
  int processGroup();
  int processUngroup();
  int processLock();
  int processUnlock();
  // The work pair's completeness and the eligibility cell (22) of every
  // open-lots row, ineligible rows greyed.
  int disableTrans();
  // Every open-lots row ineligible; their indexes go into the set.
  void DisableAllOpens(std::set<int>& rows);
  int refreshGroupDetails();
  int refreshStatus();
  int refreshButtons();
  void RefreshSelectionButtons();

  const HTaxGroupPair* GetWorkPair() const { return m_workPair; }
  const HTaxGroupPair* GetShownPair() const { return m_shownPair; }
  bool IsPairFilled() const { return m_pairFilled; }
  bool GetOpenSideMode() const { return m_openSideMode; }
  bool GetCloseSideMode() const { return m_closeSideMode; }
  int GetGroupedType() const { return m_groupedType; }

  const TransFilter& GetCriteria() const { return m_criteria; }
  const HPeriodFilter& GetPeriodFilter() const { return m_periodFilter; }
  const std::string& GetAccountKey() const { return m_accountKey; }
  const std::string& GetSymbol() const { return m_symbol; }

  static const std::string kOpRefreshAccounts;
  static const std::string kOpSelChangeAccounts;
  static const std::string kOpSelChangeSecurityType;
  static const std::string kOpSelChangeSecurities;
  static const std::string kOpSelChangeMode;
  static const std::string kOpSelChangeView;
  static const std::string kOpSelChangeRangeType;
  static const std::string kOpDateTimeChangeFrom;
  static const std::string kOpDateTimeChangeTo;
  static const std::string kOpSelChangeYear;
  static const std::string kOpSelChangePeriod;
  static const std::string kOpRefreshOtherViews;
  static const std::string kOpRefreshChangeGrouping;
  static const std::string kOpRefreshGrouped;
  static const std::string kOpShowUngroupOpen;
  static const std::string kOpShowUngroupClose;
  static const std::string kOpShowGroupedType;
  static const std::string kOpSelChangeClose;
  static const std::string kOpSelChangeOpen;
  static const std::string kOpSelChangeGrouped;
  static const std::string kOpFocusChange;
  static const std::string kOpClear;
  static const std::string kOpGroup;
  static const std::string kOpUngroup;
  static const std::string kOpLock;
  static const std::string kOpUnlock;
  static const std::string kOpDisableTrans;
  static const std::string kOpCheckFilled;

 protected:
  int HandleMessage(int code, std::intptr_t arg) override;
  // Message 23: the next group id read, the security choice forgotten and,
  // once per data set, the stored groups loaded (unless the running engine
  // has opened them for this data set already); the page data records it.
  void ReloadForNewData() override;

 private:
  void WriteTotals(const LotListTotals& totals);
  void PeriodChanged();
  // The chosen account row becomes the account key and the security types
  // in use are offered; false when no row is chosen.
  bool TakeAccountChoice();
  // The work pair for the page's symbol: made when missing, replaced when
  // its symbol differs.
  void EnsureWorkPair();
  // The pair of the current grouping named by a grouped-list row (its own
  // symbol and group id); null when gone.
  HTaxGroupPair* FindGroupedPair(const HRow& row) const;
  // Lock or unlock of the selected grouped rows whose locked cell is the text.
  int LockSelected(bool lock);
  void AddLinkedSymbols(std::set<std::string>& opens, std::set<std::string>& closes) const;
  IButtonControl* Button(int id) const;
  void SetText(int id, const std::string& text) const;
  // After a group is stored: the choosers follow the close's year.
  void FollowCloseYear(int year);

  HGroupLocker* m_groupLocker = nullptr;
  HPeriodFilter m_periodFilter;
  std::string m_symbol;
  std::string m_accountKey = "-1";
  std::string m_securityTypeKey;
  bool m_lotListFilled = false;
  TransFilter m_criteria;

  HDataControl* m_accounts = nullptr;
  HDataControl* m_securityTypes = nullptr;
  HDataControl* m_securities = nullptr;
  HDataControl* m_modeChooser = nullptr;
  HDataControl* m_viewChooser = nullptr;
  HDataControl* m_rangeTypeChooser = nullptr;
  HDataControl* m_yearChooser = nullptr;
  HDataControl* m_periodChooser = nullptr;
  HDateControl* m_fromDate = nullptr;
  HDateControl* m_toDate = nullptr;
  HDataControl* m_lotList = nullptr;

  HTaxGroupPair* m_workPair = nullptr;   // owned
  HTaxGroupPair* m_shownPair = nullptr;  // the work pair, a pair of the current grouping, or null
  bool m_pairFilled = false;
  bool m_openSideMode = true;
  bool m_closeSideMode = true;
  int m_groupedType = 0;
  std::set<std::string> m_openSymbols;
  std::set<std::string> m_closeSymbols;
  HCriticalSection m_listLock;
  HDataControl* m_closeLots = nullptr;
  HDataControl* m_openLots = nullptr;
  HDataControl* m_groupedList = nullptr;
  HDataControl* m_pairDetails = nullptr;
  HDataControl* m_openSideChooser = nullptr;
  HDataControl* m_closeSideChooser = nullptr;
};
