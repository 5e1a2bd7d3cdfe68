/*
 * Provides the account choice of an import, the hand-over to an installed wizard runner, and the
 * test of a file's kind by its extension. The page loads its accounts once, on construction, and
 * its selection is an index into that list, or -1 while the list is empty. The runner is shared by
 * the whole process and guarded by a mutex.
 */
#include "import/ImportEntry.h"

#include <mutex>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/accounts/AccountsTable.h"

namespace {

std::mutex g_runnerMutex;
ImportWizardRunner g_runner;

}  // namespace

HImportOptionsPage::HImportOptionsPage() {
  DBQueryResult rows;
  AccountsTable accounts;
  if (accounts.GetAccountNames(rows))
    for (const HRow& row : rows)
      if (row.size() >= 2) m_Accounts.emplace_back(row[0], row[1]);
  if (!m_Accounts.empty()) m_Selection = 0;
}

bool HImportOptionsPage::SelectAccountName(const std::string& name) {
  const std::string wanted = ToLower(name);
  // Of accounts whose names differ only in case, the first is selected; without a match the
  // earlier selection stays.
  for (std::size_t i = 0; i < m_Accounts.size(); ++i) {
    if (ToLower(m_Accounts[i].second) == wanted) {
      m_Selection = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

std::vector<std::string> HImportOptionsPage::ChosenIds() const {
  if (m_Selection < 0) return {};
  return {m_Accounts[m_Selection].first};
}

std::vector<std::string> HImportOptionsPage::ChosenNames() const {
  if (m_Selection < 0) return {};
  return {m_Accounts[m_Selection].second};
}

void HImportOptionsPage::OnOk() {
  if (m_Selection >= 0) EndPage(kAnswerOk);
}

void SetImportWizardRunner(ImportWizardRunner runner) {
  std::lock_guard<std::mutex> guard(g_runnerMutex);
  g_runner = std::move(runner);
}

bool RunImportWizard(const std::string& path) {
  ImportWizardRunner runner;
  {
    // The runner is copied under the lock and called after its release, so a runner that installs
    // another one does not deadlock.
    std::lock_guard<std::mutex> guard(g_runnerMutex);
    runner = g_runner;
  }
  return runner ? runner(path) : false;
}

std::string ImportFileExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  // "Trades.QFX " yields ".qfx" once lowered and trimmed.
  const std::string extension = dot == std::string::npos ? path : path.substr(dot);
  return Trim(ToLower(extension));
}

bool IsOfxExtension(const std::string& extension) {
  return extension == ".qfx" || extension == ".ofx" || extension == ".qmqfx" || extension == ".qmofx";
}
