#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "ledgerbase/DBQueryResult.h"
#include "screens/HReportCriteria.h"

// The checks that one account still owes. A record made for an account that
// has none yet starts with every check pending.
struct HAccountChecks {
  // 1 while the account's short sales and sequence errors still need review,
  // 0 once reviewed; any other value set is kept and returned as it is.
  std::uint32_t m_ShortSaleCheck = 1;
  // True while the account still needs the invalid-transaction search.
  bool m_bInvalidCheck = true;
  // True while the account still needs baseline (missing-position) discovery.
  bool m_bBaselineCheck = true;
};

// The range and account that the report and discovery tools work on.
struct HSelectionRecord {
  COleDateTime m_From;
  COleDateTime m_To;
  // An account id, or a negative selector when there is no account to choose.
  std::int32_t m_AcctId = -1;
};

// How a tool that keeps findings per account (the invalid-transaction finder,
// the baseline model) drops one account's findings and deletes its singleton.
// Either function may be empty.
struct HAccountCacheHooks {
  std::function<void(int)> m_RemoveAccount;
  std::function<void()> m_Destroy;
};

// The program-wide record of the current client's accounts, of the checks
// each of them still owes, and of the current report selection.
//
// Account selectors: -1 every listed account, -2 the taxable ones, -3 the
// non-taxable ones ("-1", "-2", "-3" where a text is taken). The account list
// holds four text columns per account: acct_id, acct_name, acct_tax ("1"
// taxable, "0" non-taxable) and acct_archived.
//
// Making the manager and replacing or changing its account list (Reload,
// RefreshAccount, AddAccount, RemoveAccount) are serialised under the
// database lock and a lock of its own, so workers that run side by side
// (Sync Download's) may reload it. Its other operations are used from the UI
// thread, or from a job's worker while the UI thread waits for it. It keeps
// nothing in the database.
class HSelectionManager {
 public:
  // The columns of the account list.
  enum Column { ColAcctId = 0, ColAcctName = 1, ColAcctTax = 2, ColArchived = 3, ColCount = 4 };

  // The one manager, created and loaded with the current client's accounts on
  // the first call.
  static HSelectionManager* Instance();
  // The manager, or null when none exists; creates nothing.
  static HSelectionManager* Get();
  // Deletes the manager with its selection and check records, and deletes the
  // singletons of the registered per-account tools.
  static void Destroy();

  // The report criteria read when no selection is set. The application shell
  // hands over its current criteria whenever they change; they outlive the
  // manager. Until then the criteria of a default HReportCriteria apply.
  static void SetReportCriteria(const HReportCriteria& criteria);
  static HReportCriteria GetReportCriteria();
  // Back to the default criteria.
  static void ResetReportCriteria();

  // Registers (or, under the same name, replaces) a tool that keeps findings
  // per account; tools are told in the order of their first registration.
  static void RegisterAccountCache(const std::string& name, HAccountCacheHooks hooks);
  static void UnregisterAccountCache(const std::string& name);

  ~HSelectionManager();
  HSelectionManager(const HSelectionManager&) = delete;
  HSelectionManager& operator=(const HSelectionManager&) = delete;

  // Reads the current client's accounts again and sets every account's three
  // checks pending. The current selection stays.
  void Reload();
  // Reads one account's row again (name, tax flag, archived flag); a selector
  // text reloads everything. The checks stay as they are.
  void RefreshAccount(const std::string& acctId);
  // Adds a newly created account's row to the list; an account that is listed
  // already has its row read again instead of being listed twice.
  void AddAccount(const std::string& acctId);
  // Drops a deleted account from the registered tools, the list and the
  // checks.
  void RemoveAccount(const std::string& acctId);

  // Sets all three checks of the account, or of a selector's accounts, pending.
  void MarkAccountChanged(int acctId);

  // Short-sale check: -1 every listed account, -2 those whose tax text is not
  // "0", -3 those whose tax text is not "1"; any other id is one account.
  void SetShortSaleCheckPending(int acctId, std::uint32_t value);
  // For one account its stored value; for a selector 1 when any of its
  // accounts holds exactly 1, else 0.
  std::uint32_t IsShortSaleCheckPending(int acctId);

  // Trades the user marked "Ignore" in the long/short discovery: the search
  // lists them no more, and the reconciliation's short-sale step does not
  // count them.
  void SetLongShortIgnored(const std::string& transId);
  bool IsLongShortIgnored(const std::string& transId) const;

  // Invalid-transaction and baseline checks: a negative id means every listed
  // account, when setting and (any of them) when asking.
  void SetInvalidCheckPending(int acctId, bool pending);
  bool IsInvalidCheckPending(int acctId);
  void SetBaselineCheckPending(int acctId, bool pending);
  bool IsBaselineCheckPending(int acctId);

  // Appends, in list order, the accounts whose check is pending.
  void GetInvalidCheckPendingAccounts(std::vector<std::string>& acctIds);
  void GetBaselinePendingAccountIds(std::vector<int>& acctIds);

  // Replaces the current selection (null: none).
  void SetCurrentSelection(std::unique_ptr<HSelectionRecord> selection);
  // A copy of the current selection, or, without one, a selection made from
  // the report criteria (not stored).
  HSelectionRecord GetCurrentSelection();
  bool HasCurrentSelection() const { return m_pSelection != nullptr; }

  // Whether the account (id text) belongs to the selector text.
  bool IsAccountInSelector(std::string selector, std::string acctId);

  // The account list, for reading.
  const DBQueryResult& GetAccountList() const { return m_Accounts; }

 private:
  HSelectionManager();

  // The record of the account, made with every check pending when it has none.
  HAccountChecks& Checks(int acctId);
  // The list rows of a short-sale selector (-1, -2, -3).
  bool InShortSaleSelector(int selector, const HRow& row) const;
  // The first row with that acct_id text; null when none.
  HRow* FindRow(const std::string& acctId);
  // Reads one account's row; false when it cannot be read or does not exist.
  bool ReadAccountRow(const std::string& acctId, HRow& row);

  std::map<int, std::unique_ptr<HAccountChecks>> m_Flags;
  std::set<std::string> m_LongShortIgnored;
  DBQueryResult m_Accounts;
  std::unique_ptr<HSelectionRecord> m_pSelection;
};

// Adds to the set the security types of every group whose broker 1099 totals
// are gross proceeds for the account.
void GetGrossProceedsSecurityTypes(int acctId, std::set<int>& securityTypes);
