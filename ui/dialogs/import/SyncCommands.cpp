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
#include "platform/ProgressJob.h"

namespace qmui {
namespace {

// The web updates of the Sync menu store what they download; the manager
// stores nothing again once they are over (the price and rate dialogs store
// only on their own Apply).
class SavingResults {
 public:
  explicit SavingResults(HWebRequestManager& manager) : m_manager(manager) { m_manager.SetSaveResults(true); }
  ~SavingResults() { m_manager.SetSaveResults(false); }
  SavingResults(const SavingResults&) = delete;
  SavingResults& operator=(const SavingResults&) = delete;

 private:
  HWebRequestManager& m_manager;
};

}  // namespace

bool RunSyncDownload() {
  OfxSyncEngine* engine = OfxSyncEngine::Instance();
  SyncProgressDlg progress;
  if (!engine->Start(&progress, true)) {
    engine->Cancel();
    engine->SetListener(nullptr);
    return false;
  }
  {
    // The sync's workers store statements while its dialog is open: that is
    // a job, and work handed to the window waits for its end.
    platform::JobScope syncing;
    progress.DoModal();
    engine->Cancel();
  }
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
    {
      platform::JobScope syncing;
      engine->StartWithNewPasswords(entered, &progress, true);
      // The entered passwords leave memory as soon as the engine has them.
      for (auto& [id, password] : entered) password.assign(password.size(), '\0');
      progress.DoModal();
      engine->Cancel();
    }
    engine->SetListener(nullptr);
    // The statements stored by the retry are followed up as a first sync's
    // are: cancelled trades, the regroup and every screen.
    engine->PostProcess();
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
  SavingResults saving(*manager);
  HTable result;
  std::string refDate;
  if (manager->DownloadEodPrices(&result, &symbols, &refDate, nullptr))
    ShowMessage("Prices imported successfully", platform::kMbIconInformation);
  else if (!manager->NoticeCancelled())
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
  SavingResults saving(*manager);
  HTable result;
  if (manager->DownloadCurrencyRates(&result, &pairs, nullptr))
    ShowMessage("Currency Rates imported successfully", platform::kMbIconInformation);
  else if (!manager->NoticeCancelled())
    ShowMessage("Error in importing currency rates.", platform::kMbIconWarning);
}

}  // namespace qmui
