// The import profiles of the current account's broker.
#include "core/AppState.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HBrokers.h"

// Resolves a chain of lookups: the application's current account name gives an account id, that id
// gives a broker id, and the broker id selects the profile names. An unresolved account or broker
// does not stop the chain but falls back to "1010". Only a refused profile query is reported as
// failure.
const char* const HTransImporter::kCurrentAccountKey = "acct_name";

std::string HTransImporter::CurrentAccountId() {
  const std::string name = ToLower(Trim(GetQuillmarkApp()->GetValue(kCurrentAccountKey)));
  if (name.empty()) return std::string();
  AccountsTable accounts;
  DBQueryResult result;
  if (!accounts.GetAccountCurrencies(result)) return std::string();
  // Both sides are trimmed and lowered, so " Main " matches "main"; the first matching row wins.
  for (const HRow& row : result)
    if (row.size() > 1 && ToLower(Trim(row[0])) == name) return Trim(row[1]);
  return std::string();
}

std::string HTransImporter::CurrentBrokerId() {
  const std::string account = CurrentAccountId();
  if (account.empty()) return "1010";
  BrokerTable brokers;
  DBQueryResult result;
  if (!brokers.GetAccountBrokerUrl(result, account)) return "1010";
  for (const HRow& row : result)
    if (!row.empty() && !Trim(row[0]).empty()) return Trim(row[0]);
  return "1010";
}

// Adds to what the set already holds; a false return leaves it untouched.
bool HTransImporter::GetBrokerProfileNames(std::set<std::string>& names) {
  HImportProfileStore store;
  DBQueryResult result;
  if (!store.GetNamesForBroker(result, CurrentBrokerId())) return false;
  for (const HRow& row : result)
    if (!row.empty() && !CImportSelectProfileDlg::IsBuiltInProfile(row[0])) names.insert(row[0]);
  return true;
}
