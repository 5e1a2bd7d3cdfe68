/*
 * Shows and stores, for one account at a time, a report method for each listed security type under
 * one investor type. Open loads the lists from the account table and the enums and then selects an
 * account. Choosing an account or an investor type ends in Refresh, which turns method values into
 * the display texts the rows hold. OnApply goes the other way through MethodValue and saves a
 * newly built set when it finds a change. The lists must be filled before an account is chosen,
 * because Refresh looks the methods up in them.
 */
#include "screens/preferences/HPropReportsPage.h"

#include <memory>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "core/Messages.h"
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/AcctRptPref.h"
#include "platform/MessageBox.h"

namespace {

// The pairs hold the text first and the value second, the reverse of the enum's own entries. An
// enum that is not found gives an empty list.
HPropReportsPage::Entries EnumEntries(const char* type) {
  HPropReportsPage::Entries entries;
  if (const HEnum* e = HEnum::GetEnum(type))
    for (const auto& [value, text] : *e) entries.emplace_back(text, value);
  return entries;
}

}  // namespace

HPropReportsPage::HPropReportsPage(CClientPreferences& prefs, PreferenceSheetFlags& flags)
    : HPreferencePage(prefs), m_flags(flags) {}

void HPropReportsPage::Open() {
  m_accounts.clear();
  DBQueryResult names;
  AccountsTable accounts;
  if (accounts.GetAccountNames(names))
    for (const HRow& row : names)
      if (row.size() >= 2) m_accounts.emplace_back(row[1], StrToInt(row[0]));
  m_investors = EnumEntries("InvestorTypes");
  m_investorIndex = -1;
  for (size_t i = 0; i < m_investors.size(); ++i)
    if (m_investors[i].second == m_investor) m_investorIndex = static_cast<int>(i);
  m_methods = EnumEntries("ReportMethod");
  m_methodChoices.clear();
  for (auto it = m_methods.rbegin(); it != m_methods.rend(); ++it) m_methodChoices.push_back(it->first);
  m_rows.clear();
  if (const HEnum* types = HEnum::GetEnum("SecurityType"))
    for (const auto& [value, text] : *types) {
      // The listing ends at the first value above the limit, so it counts on the enum being walked
      // in rising order.
      if (value > kLastSecurityType) break;
      m_rows.push_back({value, text, std::string()});
    }
  // Ids are compared as text with the shared selection. Without a match the first account is
  // taken; with no accounts index stays -1 and none is chosen.
  const std::string chosen = GetQuillmarkApp()->GetCriteria().m_AccountId;
  int index = m_accounts.empty() ? -1 : 0;
  for (size_t i = 0; i < m_accounts.size(); ++i)
    if (std::to_string(m_accounts[i].second) == chosen) {
      index = static_cast<int>(i);
      break;
    }
  if (index >= 0) OnAccountChange(index);
}

void HPropReportsPage::OnAccountChange(int index) {
  if (index < 0 || index >= static_cast<int>(m_accounts.size())) return;
  m_accountIndex = index;
  m_accountId = m_accounts[static_cast<size_t>(index)].second;
  AcctRptPrefSet* set = nullptr;
  // The result of Find is not looked at; set starts as null and is tested below instead.
  AcctRptPrefTable::Instance()->Find(std::to_string(m_accountId), set);
  // An account without choices of its own has those of a new account.
  m_investor = set && !set->GetPrefs().empty() ? set->GetPrefs().begin()->first : InvestorTypesInvestor;
  // Stays -1 when the account's investor type is not in the list, and OnApply then returns false.
  m_investorIndex = -1;
  for (size_t i = 0; i < m_investors.size(); ++i)
    if (m_investors[i].second == m_investor) m_investorIndex = static_cast<int>(i);
  Refresh();
}

void HPropReportsPage::OnInvestorChange(int index) {
  if (index < 0 || index >= static_cast<int>(m_investors.size())) return;
  m_investorIndex = index;
  m_investor = m_investors[static_cast<size_t>(index)].second;
  Refresh();
  SetModified();
}

void HPropReportsPage::SetMethod(int row, const std::string& text) {
  if (row < 0 || row >= static_cast<int>(m_rows.size()) || MethodValue(text) < 0) return;
  m_rows[static_cast<size_t>(row)].method = text;
}

// Looks in the account's own set first and, when that has no map for the investor type, in the
// default set. An account with choices for type 0 only therefore shows the defaults once type 1 is
// picked.
void HPropReportsPage::Refresh() {
  if (m_accountId < 0 || m_investor < 0) return;
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  AcctRptPrefSet::MethodMap methods;
  AcctRptPrefSet* set = nullptr;
  bool found = table->Find(std::to_string(m_accountId), set) && set->GetInvestorPrefs(m_investor, methods);
  if (!found) {
    AcctRptPrefSet* defaults = nullptr;
    found = table->GetDefaultSet(defaults) && defaults && defaults->GetInvestorPrefs(m_investor, methods);
  }
  if (!found) return;
  for (Row& row : m_rows) {
    auto it = methods.find(row.securityType);
    if (it == methods.end()) continue;
    // The rows hold display texts, so the stored number is translated here; OnApply translates it
    // back.
    for (const auto& [text, value] : m_methods)
      if (value == it->second) row.method = text;
  }
}

// The -1 marks a text that is no known method: SetMethod refuses it, and OnApply leaves such a row
// out of the map.
int HPropReportsPage::MethodValue(const std::string& text) const {
  for (const auto& [name, value] : m_methods)
    if (name == text) return value;
  return -1;
}

bool HPropReportsPage::OnApply() {
  // No account has been chosen, so there is nothing to store and this counts as success.
  if (m_accountId <= 0) return true;
  if (m_investorIndex < 0 || m_investorIndex >= static_cast<int>(m_investors.size())) return false;
  const int investor = m_investors[static_cast<size_t>(m_investorIndex)].second;
  const std::string acctId = std::to_string(m_accountId);
  AcctRptPrefTable* table = AcctRptPrefTable::Instance();
  AcctRptPrefSet* stored = nullptr;
  table->Find(acctId, stored);

  AcctRptPrefSet::MethodMap methods;
  for (const Row& row : m_rows) {
    const int method = MethodValue(row.method);
    if (method >= 0) methods[row.securityType] = method;
  }
  AcctRptPrefSet::MethodMap before;
  // The account keeps only the investor type shown: choices of other types
  // are a change too, and so is an account without choices of its own.
  bool changed = !stored || !stored->GetInvestorPrefs(investor, before) || stored->GetPrefs().size() > 1;
  // Types present in both maps are compared by value: if type 3 was stored with method 2 and its
  // row now gives 1, changed becomes true.
  for (const auto& [type, method] : methods) {
    auto it = before.find(type);
    if (it != before.end() && it->second != method) changed = true;
  }
  if (!changed) {
    SetModified(false);
    return true;
  }
  // The cache takes the new choices only with the store.
  auto set = std::make_unique<AcctRptPrefSet>();
  set->SetInvestorPrefs(investor, methods);
  m_flags.reportPrefsChanged = true;
  // On failure the unique_ptr still owns the set and frees it on return. Releasing it only after
  // success keeps the set from being deleted twice.
  if (!table->Save(acctId, set.get())) {
    ShowMessage(kSaveFailedMessage, platform::kMbOk | platform::kMbIconError);
    return false;
  }
  set.release();  // the store owns it now
  SetModified(false);
  return true;
}
