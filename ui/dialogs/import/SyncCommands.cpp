#include "ui/dialogs/import/SyncCommands.h"

#include <map>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "core/Messages.h"
#include "import/prices/HWebRequestManager.h"
#include "import/prices/PriceUpdateDlg.h"
#include "import/sync/CSyncLogDialog.h"
#include "import/sync/CSyncPasswordDlg.h"
#include "import/sync/OfxSyncEngine.h"
#include "import/sync/SyncProgressDlg.h"
#include "import/sync/SyncSettingsDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HSymboDAO.h"
#include "platform/MessageBox.h"

namespace qmui {

bool RunSyncDownload() {
  OfxSyncEngine* engine = OfxSyncEngine::Instance();
  SyncProgressDlg progress;
  if (!engine->Start(&progress, true)) {
    engine->Cancel();
    engine->SetListener(nullptr);
    return false;
  }
  progress.DoModal();
  engine->Cancel();
  engine->SetListener(nullptr);
  engine->PostProcess();

  bool passwordsChanged = false;
  while (engine->IsPasswordChangeRequired()) {
    std::map<int, std::string> accounts;
    progress.GetPasswordChangeAccounts(accounts);
    CSyncPasswordDlg passwords;
    passwords.SetAccounts(accounts);
    if (passwords.DoModal() != kAnswerOk) break;
    std::map<int, std::string> entered;
    passwords.GetNewPasswords(entered);
    passwordsChanged = true;
    engine->StartWithNewPasswords(entered, &progress, true);
    // The entered passwords leave memory as soon as the engine has them.
    for (auto& [id, password] : entered) password.assign(password.size(), '\0');
    progress.DoModal();
    engine->Cancel();
    engine->SetListener(nullptr);
  }
  engine->SetListener(nullptr);
  if (passwordsChanged) {
    std::map<int, std::string> accepted;
    engine->GetChangedPasswords(accepted);
    if (!accepted.empty()) AccountsTable().SetAccountPasswords(accepted);
    for (auto& [id, password] : accepted) password.assign(password.size(), '\0');
  }
  return true;
}

bool RunChangeSyncDateRange() {
  SyncSettingsDlg settings;
  return settings.DoModal() == kAnswerOk;
}

void RunSyncLogging() {
  CSyncLogDialog logging;
  logging.DoModal();
}

bool RunPriceUpdate(int mode) {
  PriceUpdateDlg prices(mode);
  return prices.DoModal() == kAnswerOk;
}

void UpdatePricesFromWeb() {
  std::vector<std::string> symbols;
  DBQueryResult types;
  if (HSymboDAO().GetSymbolTypes(types))
    for (const HRow& row : types)
      if (!row.empty()) symbols.push_back(row[0]);
  HWebRequestManager* manager = HWebRequestManager::Instance();
  if (!manager->IsIdle()) return;
  manager->SetSaveResults(true);
  HTable result;
  std::string refDate;
  if (manager->DownloadEodPrices(&result, &symbols, &refDate, nullptr))
    ShowMessage("Prices imported successfully", platform::kMbIconInformation);
  else
    ShowMessage("Error in importing price.", platform::kMbIconWarning);
}

void UpdateRatesFromWeb() {
  std::map<std::string, std::string> pairs;
  DBQueryResult currencies;
  if (HSymboDAO().GetCurrencies(currencies))
    for (const HRow& row : currencies)
      if (!row.empty()) pairs[row[0]] = "USD";
  HWebRequestManager* manager = HWebRequestManager::Instance();
  if (!manager->IsIdle()) return;
  manager->SetSaveResults(true);
  HTable result;
  if (manager->DownloadCurrencyRates(&result, &pairs, nullptr))
    ShowMessage("Currency Rates imported successfully", platform::kMbIconInformation);
  else
    ShowMessage("Error in importing currency rates.", platform::kMbIconWarning);
}

}  // namespace qmui
