/*
 * Keeps non-owning page pointers in one map ordered by id and delivers broadcasts through it, so a
 * page must unregister before it is destroyed.
 */
#include "screens/PageRegistry.h"

#include <map>
#include <vector>

namespace {

std::map<int, IPageMessageHandler*>& Registry() {
  static std::map<int, IPageMessageHandler*> registry;
  return registry;
}

}  // namespace

bool RegisterPage(int id, IPageMessageHandler* page) {
  if (!page) return false;
  return Registry().emplace(id, page).second;
}

void UnregisterPage(int id, IPageMessageHandler* page) {
  auto it = Registry().find(id);
  // The pointer check keeps a page whose registration was refused from removing the entry of the
  // page that holds the id.
  if (it != Registry().end() && it->second == page) Registry().erase(it);
}

std::vector<int> RegisteredPageIds() {
  std::vector<int> ids;
  for (const auto& entry : Registry()) ids.push_back(entry.first);
  return ids;
}

IPageMessageHandler* FindPageHandler(int id) {
  auto it = Registry().find(id);
  return it == Registry().end() ? nullptr : it->second;
}

void BroadcastPageMessage(int code, std::intptr_t arg) {
  // The ids are copied first because a handler that erases its own entry would invalidate a map
  // iterator standing on it.
  std::vector<int> ids;
  for (const auto& entry : Registry()) ids.push_back(entry.first);
  for (int id : ids) {
    // Looked up again: an earlier page's handler may have unregistered it.
    IPageMessageHandler* page = FindPageHandler(id);
    if (page) page->processMessage(code, arg);
  }
}
