#include "model/tax/HGroupManager.h"

#include "model/tax/HTaxGroup.h"

namespace {
HGroupManager* g_pGroupManager = nullptr;
}  // namespace

HGroupManager::HGroupManager() = default;

HGroupManager::~HGroupManager() {
  delete m_pFixedGroups;
  delete m_pGroups;
}

void HGroupManager::MarkSymbolDirty(const std::string& symbol) { m_dirtySymbols.insert(symbol); }

HGroupManager* GetGroupManager() { return g_pGroupManager; }

HGroupManager* CreateGroupManager() {
  if (!g_pGroupManager) g_pGroupManager = new HGroupManager();
  return g_pGroupManager;
}

void DestroyGroupManager() {
  delete g_pGroupManager;
  g_pGroupManager = nullptr;
}
