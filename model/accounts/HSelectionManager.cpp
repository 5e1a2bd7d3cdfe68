/*
 * Keeps the list of accounts as read from the database and, per account id, a record of the checks
 * still to be run. Reload replaces the whole list and marks every account as changed, while
 * RefreshAccount, AddAccount and RemoveAccount touch a single row. The flag methods take either
 * one account id or a negative selector, which they spread over the listed rows. Apart from the
 * list, it holds the report criteria and the registered tool hooks, which outlive the manager, and
 * the current selection, which is derived from the criteria when none was set.
 */
#include "model/accounts/HSelectionManager.h"

#include <utility>

#include "core/HCriticalSection.h"
#include "core/TextConv.h"
#include "core/YearLists.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/HSecurityTypeRules.h"

namespace {

HSelectionManager* g_pSelectionManager = nullptr;

// Making the manager and replacing its list are serialised between threads
// (Sync Download's workers each reload it after storing their statement).
// The database lock is taken first, as everywhere: a thread that holds a
// transaction already holds it, so no thread waits here while holding the
// other lock. Taking the manager's pointer or deleting it reads nothing and
// takes the manager's lock alone (at exit the database may be gone).
class ListGuard {
 public:
  // Guards nest: Instance and RefreshAccount call Reload while holding one, so both locks must let
  // the owning thread lock again.
  explicit ListGuard(bool reads = true) : m_db(reads ? Database::Instance() : nullptr) {
    if (m_db) m_db->GetLock().Lock();
    Lock().Lock();
  }
  // Releases in the reverse order of the constructor, through the remembered database pointer,
  // which is null when only the list's lock was taken.
  ~ListGuard() {
    Lock().Unlock();
    if (m_db) m_db->GetLock().Unlock();
  }
  ListGuard(const ListGuard&) = delete;
  ListGuard& operator=(const ListGuard&) = delete;

 private:
  static HCriticalSection& Lock() {
    static HCriticalSection lock;
    return lock;
  }
  Database* m_db;
};

// The criteria handed over by the shell; none means a default HReportCriteria.
std::unique_ptr<HReportCriteria>& StoredCriteria() {
  static std::unique_ptr<HReportCriteria> criteria;
  return criteria;
}

// The registered per-account tools, in the order of their first registration.
std::vector<std::pair<std::string, HAccountCacheHooks>>& AccountCaches() {
  static std::vector<std::pair<std::string, HAccountCacheHooks>> caches;
  return caches;
}

// Rows may be shorter than the column asked for; such a cell reads as empty text. The result
// refers into the row itself, so it must not be used after that row changes.
const std::string& CellOf(const HRow& row, int column) {
  static const std::string empty;
  return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : empty;
}

bool IsSelectorText(const std::string& text) { return text == "-1" || text == "-2" || text == "-3"; }

// Negative ids stand for every listed account in the invalid-transaction and
// baseline checks.
bool IsAnySelector(int acctId) { return acctId < 0; }

// Only -1, -2 and -3 are selectors in the short-sale check.
bool IsShortSaleSelector(int acctId) { return acctId == -1 || acctId == -2 || acctId == -3; }

}  // namespace

HSelectionManager* HSelectionManager::Instance() {
  ListGuard guard;
  if (g_pSelectionManager == nullptr) {
    g_pSelectionManager = new HSelectionManager();
    // The guard is still held here, so another thread calling Instance or Get waits until the list
    // has been loaded.
    g_pSelectionManager->Reload();
  }
  return g_pSelectionManager;
}

HSelectionManager* HSelectionManager::Get() {
  ListGuard guard(false);
  return g_pSelectionManager;
}

// The inner block ends the guard before the hooks run, so the tools are not called under the lock
// taken here.
void HSelectionManager::Destroy() {
  {
    ListGuard guard(false);
    delete g_pSelectionManager;
    g_pSelectionManager = nullptr;
  }
  // The tools' findings are about the accounts the manager listed: they go
  // with it.
  for (auto& [name, hooks] : AccountCaches()) {
    if (hooks.m_Destroy) hooks.m_Destroy();
  }
}

void HSelectionManager::SetReportCriteria(const HReportCriteria& criteria) {
  StoredCriteria() = std::make_unique<HReportCriteria>(criteria);
}

HReportCriteria HSelectionManager::GetReportCriteria() {
  const auto& stored = StoredCriteria();
  return stored ? *stored : HReportCriteria();
}

void HSelectionManager::ResetReportCriteria() { StoredCriteria().reset(); }

void HSelectionManager::RegisterAccountCache(const std::string& name, HAccountCacheHooks hooks) {
  auto& caches = AccountCaches();
  for (auto& entry : caches) {
    if (entry.first == name) {
      // Replacing the hooks in place keeps the tool's position in the calling order.
      entry.second = std::move(hooks);
      return;
    }
  }
  caches.emplace_back(name, std::move(hooks));
}

void HSelectionManager::UnregisterAccountCache(const std::string& name) {
  auto& caches = AccountCaches();
  for (auto it = caches.begin(); it != caches.end(); ++it) {
    if (it->first == name) {
      caches.erase(it);
      return;
    }
  }
}

HSelectionManager::HSelectionManager() = default;

HSelectionManager::~HSelectionManager() = default;

void HSelectionManager::Reload() {
  ListGuard guard;
  m_Accounts.clear();
  // The flags go before the read, so a failed read leaves neither rows nor flags. The ignored
  // long/short transactions are kept.
  m_Flags.clear();

  AccountsTable accounts;
  if (!accounts.GetArchiveStates(m_Accounts, "")) {
    // An unreadable list is an empty one, never a part of one.
    m_Accounts.clear();
    return;
  }
  // The flags were just cleared; this makes a record for each listed account with all three checks
  // pending.
  MarkAccountChanged(-1);
}

bool HSelectionManager::ReadAccountRow(const std::string& acctId, HRow& row) {
  // An empty id would read the whole client's list.
  if (acctId.empty()) return false;
  DBQueryResult result;
  AccountsTable accounts;
  if (!accounts.GetArchiveStates(result, acctId) || result.size() == 0) return false;
  row = result[0];
  // Padding to ColCount lets the callers index the columns directly, even if the query returned a
  // shorter row.
  row.resize(ColCount);
  return true;
}

// Compares ids as text, so "07" does not find "7". The pointer leads into m_Accounts and is to be
// used only until the list next changes.
HRow* HSelectionManager::FindRow(const std::string& acctId) {
  for (HRow& row : m_Accounts) {
    if (CellOf(row, ColAcctId) == acctId) return &row;
  }
  return nullptr;
}

// Updates the name, tax and archived cells of a listed account and leaves its other cells and its
// check flags alone. A selector reloads everything, which also sets all checks pending. An account
// that cannot be read or is not listed changes nothing.
void HSelectionManager::RefreshAccount(const std::string& acctId) {
  ListGuard guard;
  if (IsSelectorText(acctId)) {
    Reload();
    return;
  }
  HRow fresh;
  if (!ReadAccountRow(acctId, fresh)) return;
  HRow* row = FindRow(fresh[ColAcctId]);
  if (row == nullptr) return;
  // The listed row comes straight from the query and may be short, so it is widened before cells
  // are written by index.
  row->resize(ColCount);
  (*row)[ColAcctName] = fresh[ColAcctName];
  (*row)[ColAcctTax] = fresh[ColAcctTax];
  (*row)[ColArchived] = fresh[ColArchived];
}

// Reads the account's row and appends it, or overwrites the row already listed under that id.
// Nothing is added when the row cannot be read, and the check flags are not touched.
void HSelectionManager::AddAccount(const std::string& acctId) {
  ListGuard guard;
  HRow fresh;
  if (!ReadAccountRow(acctId, fresh)) return;
  // An account that a reload has listed already is not listed twice.
  if (HRow* row = FindRow(fresh[ColAcctId])) {
    *row = fresh;
    return;
  }
  m_Accounts.addData(std::move(fresh));
}

void HSelectionManager::RemoveAccount(const std::string& acctId) {
  ListGuard guard;
  const int id = StrToInt(acctId);
  // The tools are told first, under the guard, and even when the account is not in the list.
  for (auto& [name, hooks] : AccountCaches()) {
    if (hooks.m_RemoveAccount) hooks.m_RemoveAccount(id);
  }

  for (auto it = m_Accounts.begin(); it != m_Accounts.end(); ++it) {
    if (CellOf(*it, ColAcctId) == acctId) {
      m_Accounts.erase(it);
      m_Flags.erase(id);
      // Erasing ends the use of the iterator, so the loop must stop here.
      return;
    }
  }
}

// Creates the record on first use, so merely asking about an unknown id adds one with the default
// values. The reference holds until Reload or RemoveAccount drops the record.
HAccountChecks& HSelectionManager::Checks(int acctId) {
  auto& record = m_Flags[acctId];
  if (!record) record = std::make_unique<HAccountChecks>();
  return *record;
}

// Tests by exclusion: a row whose tax cell is neither "0" nor "1", such as an empty one, belongs
// to both -2 and -3. IsAccountInSelector compares for equality and puts such a row in neither.
bool HSelectionManager::InShortSaleSelector(int selector, const HRow& row) const {
  const std::string& tax = CellOf(row, ColAcctTax);
  switch (selector) {
    case -1:
      return true;
    case -2:
      return tax != "0";
    case -3:
      return tax != "1";
    default:
      return false;
  }
}

// The selectors reach differently far: -2 sets the invalid and baseline checks of every listed
// account, but the short-sale check only of rows matching -2.
void HSelectionManager::MarkAccountChanged(int acctId) {
  SetInvalidCheckPending(acctId, true);
  SetBaselineCheckPending(acctId, true);
  SetShortSaleCheckPending(acctId, 1);
}

void HSelectionManager::SetShortSaleCheckPending(int acctId, std::uint32_t value) {
  // Another negative id, such as -4, is an ordinary key here, though the invalid and baseline
  // methods take it for all accounts.
  if (!IsShortSaleSelector(acctId)) {
    Checks(acctId).m_ShortSaleCheck = value;
    return;
  }
  for (const HRow& row : m_Accounts) {
    if (InShortSaleSelector(acctId, row)) Checks(StrToInt(CellOf(row, ColAcctId))).m_ShortSaleCheck = value;
  }
}

// A single account returns its stored value as it is, while a selector returns 1 only if some
// matching account holds exactly 1. An account holding 2 gives 2 by its own id but counts as not
// pending under -1.
std::uint32_t HSelectionManager::IsShortSaleCheckPending(int acctId) {
  if (!IsShortSaleSelector(acctId)) return Checks(acctId).m_ShortSaleCheck;
  for (const HRow& row : m_Accounts) {
    if (!InShortSaleSelector(acctId, row)) continue;
    if (Checks(StrToInt(CellOf(row, ColAcctId))).m_ShortSaleCheck == 1) return 1;
  }
  return 0;
}

void HSelectionManager::SetLongShortIgnored(const std::string& transId) {
  // Empty ids are never stored, so a transaction without an id is never reported as ignored.
  if (!transId.empty()) m_LongShortIgnored.insert(transId);
}

bool HSelectionManager::IsLongShortIgnored(const std::string& transId) const {
  return m_LongShortIgnored.count(transId) != 0;
}

void HSelectionManager::SetInvalidCheckPending(int acctId, bool pending) {
  if (!IsAnySelector(acctId)) {
    Checks(acctId).m_bInvalidCheck = pending;
    return;
  }
  for (const HRow& row : m_Accounts) Checks(StrToInt(CellOf(row, ColAcctId))).m_bInvalidCheck = pending;
}

// For a negative id, one pending account is enough; an empty list gives false.
bool HSelectionManager::IsInvalidCheckPending(int acctId) {
  if (!IsAnySelector(acctId)) return Checks(acctId).m_bInvalidCheck;
  for (const HRow& row : m_Accounts) {
    if (Checks(StrToInt(CellOf(row, ColAcctId))).m_bInvalidCheck) return true;
  }
  return false;
}

void HSelectionManager::SetBaselineCheckPending(int acctId, bool pending) {
  if (!IsAnySelector(acctId)) {
    Checks(acctId).m_bBaselineCheck = pending;
    return;
  }
  for (const HRow& row : m_Accounts) Checks(StrToInt(CellOf(row, ColAcctId))).m_bBaselineCheck = pending;
}

bool HSelectionManager::IsBaselineCheckPending(int acctId) {
  if (!IsAnySelector(acctId)) return Checks(acctId).m_bBaselineCheck;
  for (const HRow& row : m_Accounts) {
    if (Checks(StrToInt(CellOf(row, ColAcctId))).m_bBaselineCheck) return true;
  }
  return false;
}

// Appends the ids to the caller's list, in list order and as the text held in the row.
void HSelectionManager::GetInvalidCheckPendingAccounts(std::vector<std::string>& acctIds) {
  for (const HRow& row : m_Accounts) {
    const std::string& id = CellOf(row, ColAcctId);
    if (IsInvalidCheckPending(StrToInt(id))) acctIds.push_back(id);
  }
}

void HSelectionManager::GetBaselinePendingAccountIds(std::vector<int>& acctIds) {
  for (const HRow& row : m_Accounts) {
    const int id = StrToInt(CellOf(row, ColAcctId));
    if (IsBaselineCheckPending(id)) acctIds.push_back(id);
  }
}

// Takes ownership; passing null makes GetCurrentSelection derive the selection from the report
// criteria again.
void HSelectionManager::SetCurrentSelection(std::unique_ptr<HSelectionRecord> selection) {
  m_pSelection = std::move(selection);
}

HSelectionRecord HSelectionManager::GetCurrentSelection() {
  // A selection that was set is returned unchanged; the day limits and the account fallback below
  // apply only to a derived one.
  if (m_pSelection) return *m_pSelection;

  const HReportCriteria criteria = GetReportCriteria();
  HSelectionRecord selection;
  // Range type 1 works out the dates from a year and a period; any other type uses the explicit
  // dates of the criteria.
  if (criteria.m_RangeType != 1) {
    selection.m_From = criteria.m_From;
    selection.m_To = criteria.m_To;
  } else {
    const int year = YearOfLists(criteria.m_Year);
    PackedTime from = 0;
    PackedTime to = 0;
    GetPeriodRange(year, criteria.m_PeriodIndex, RangeEndDate(2), FirstYear(), from, to);
    selection.m_From = HDateTimeToOleDate(from);
    selection.m_To = HDateTimeToOleDate(to);
  }
  // Widens the range to whole days: a range from 14:30 on one day to 09:00 on another runs from
  // 00:00:00 of the first to 23:59:59 of the second.
  selection.m_From.SetDateTime(selection.m_From.GetYear(), selection.m_From.GetMonth(), selection.m_From.GetDay(), 0,
                               0, 0);
  selection.m_To.SetDateTime(selection.m_To.GetYear(), selection.m_To.GetMonth(), selection.m_To.GetDay(), 23, 59,
                             59);

  selection.m_AcctId = StrToInt(criteria.m_AccountId);
  // A negative id is a selector, but a selection names one account, so the first one the table
  // returns is taken. If there is none, the negative id stays.
  if (selection.m_AcctId < 0) {
    DBQueryResult accounts;
    AccountsTable table;
    if (table.GetAccounts(accounts, "") && accounts.size() > 0)
      selection.m_AcctId = StrToInt(CellOf(accounts[0], ColAcctId));
  }
  return selection;
}

// Only -2 and -3 consult the list, so an unlisted account is in neither. "-1" accepts any id, and
// any other selector must equal the id as text.
bool HSelectionManager::IsAccountInSelector(std::string selector, std::string acctId) {
  if (selector == "-1") return true;
  if (selector == "-2" || selector == "-3") {
    const HRow* row = FindRow(acctId);
    if (row == nullptr) return false;
    return CellOf(*row, ColAcctTax) == (selector == "-2" ? "1" : "0");
  }
  return selector == acctId;
}

void GetGrossProceedsSecurityTypes(int acctId, std::set<int>& securityTypes) {
  DBQueryResult groups;
  Acct1099Table totals;
  if (!totals.GetGrossProceedsGroups(groups, acctId)) return;
  const HEnum* groupEnum = HEnum::GetEnum("SecurityTypeGroup");
  if (groupEnum == nullptr) return;
  // The group table is filled when the rules are built.
  HSecurityTypeRules::Instance();
  for (const HRow& row : groups) {
    const int group = groupEnum->GetByFriendlyString(CellOf(row, 0));
    // Types are added to what the set already holds. A group text that the enumeration maps to a
    // negative value is skipped.
    if (group >= 0) GetSecurityTypesOfGroup(group, securityTypes);
  }
}
