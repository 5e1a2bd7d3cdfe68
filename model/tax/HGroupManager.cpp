#include "model/tax/HGroupManager.h"

#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HTaxGroup.h"
#include "screens/ChangeNotification.h"

namespace {
HGroupManager* g_pGroupManager = nullptr;
}  // namespace

HGroupManager::HGroupManager() = default;

HGroupManager::~HGroupManager() {
  delete m_pFixedGroups;
  delete m_pGroups;
}

void HGroupManager::SetGroupings(HTaxGroup* fixed, HTaxGroup* current) {
  if (fixed != m_pFixedGroups) delete m_pFixedGroups;
  if (current != m_pGroups) delete m_pGroups;
  m_pFixedGroups = fixed;
  m_pGroups = current;
}

void HGroupManager::RemoveFixedGroup(const std::string& symbol, const std::string& idText) {
  const std::string id = Trim(idText);
  if (!m_pFixedGroups || id.empty() || !IsSqlInteger(id)) return;
  HTaxGroup::iterator found = m_pFixedGroups->FindBySymbolAndId(symbol, StrToInt64(id));
  if (found == m_pFixedGroups->end()) return;
  m_pFixedGroups->Erase(found);
  NotifyRecordChanged(symbol);
}

void HGroupManager::MarkSymbolDirty(const std::string& symbol) {
  if (!CorpActionEngine::Instance()) {
    m_dirtySymbols.insert(symbol);
    return;
  }
  std::set<std::string> visited;
  MarkLinkedDirty(symbol, visited);
}

void HGroupManager::MarkLinkedDirty(const std::string& symbol, std::set<std::string>& visited) {
  if (!visited.insert(symbol).second) return;
  std::set<std::string> sources, targets;
  CorpEventTable::Instance()->GetLinkedSymbols(symbol, sources, targets);
  for (const std::string& linked : sources) MarkLinkedDirty(linked, visited);
  for (const std::string& linked : targets) MarkLinkedDirty(linked, visited);
  m_dirtySymbols.insert(symbol);
}

HGroupManager* GetGroupManager() { return g_pGroupManager; }

HGroupManager* CreateGroupManager() {
  if (!g_pGroupManager) g_pGroupManager = new HGroupManager();
  return g_pGroupManager;
}

void DestroyGroupManager() {
  delete g_pGroupManager;
  g_pGroupManager = nullptr;
}
