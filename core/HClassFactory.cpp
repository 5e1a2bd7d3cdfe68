#include "core/HClassFactory.h"

#include <algorithm>
#include <map>

namespace {

// Guards the description map and the factory registry. Constant-initialised,
// so it is usable by descriptions built and destroyed as static objects in any
// order.
constinit std::mutex g_registryMutex;

// The program-wide map of descriptions by name and the count of living
// descriptions; the first description creates the map, the last one deletes it.
std::map<std::string, const HClassInfo*>* g_classInfoMap = nullptr;
int g_classInfoCount = 0;

struct FactoryRegistry {
  std::map<std::uint32_t, HClassFactoryFunc> factories;
  std::map<std::string, std::uint32_t> ids;
};
FactoryRegistry* g_factoryRegistry = nullptr;

// Deep enough for any real class hierarchy; stops a description that names
// itself (directly or not) as its base.
constexpr int kMaxClassDepth = 64;

}  // namespace

std::uint32_t HClassIdOfName(const std::string& name) {
  std::uint32_t h = 0;
  for (char ch : name) {
    h = h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(ch)));
  }
  return h;
}

// ---------------------------------------------------------------------------
// HClassInfo

HClassInfo::HClassInfo(const std::string& name, int version, HClassInfoGetter base)
    : m_name(name), m_version(version), m_classId(HClassIdOfName(name)), m_base(base) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!g_classInfoMap) g_classInfoMap = new std::map<std::string, const HClassInfo*>();
  ++g_classInfoCount;
  // The first description of a name stays the one found by name.
  g_classInfoMap->emplace(m_name, this);
}

HClassInfo::~HClassInfo() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (g_classInfoMap) {
    auto it = g_classInfoMap->find(m_name);
    if (it != g_classInfoMap->end() && it->second == this) g_classInfoMap->erase(it);
  }
  if (--g_classInfoCount <= 0) {
    delete g_classInfoMap;
    g_classInfoMap = nullptr;
    g_classInfoCount = 0;
  }
}

const std::vector<std::uint32_t>& HClassInfo::GetIdChain() const {
  std::call_once(m_idChainOnce, [this] {
    std::vector<std::uint32_t> chain;
    chain.push_back(m_classId);
    HClassInfoGetter base = m_base;
    for (int depth = 0; base && depth < kMaxClassDepth; ++depth) {
      const HClassInfo& info = base();
      chain.push_back(info.m_classId);
      base = info.m_base;
    }
    std::reverse(chain.begin(), chain.end());
    m_idChain = std::move(chain);
  });
  return m_idChain;
}

const HClassInfo* HClassInfo::Find(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!g_classInfoMap) return nullptr;
  auto it = g_classInfoMap->find(name);
  return it == g_classInfoMap->end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// ISerializable

const HClassInfo& ISerializable::ClassInfo() {
  static const HClassInfo info("ISerializable", -1, nullptr);
  return info;
}

const HClassInfo& ISerializable::GetClassInfo() const { return ClassInfo(); }

std::string ISerializable::GetClassName() const { return GetClassInfo().GetName(); }

std::uint32_t ISerializable::GetClassId() const { return GetClassInfo().GetClassId(); }

std::string ISerializable::GetTypeName() const { return GetClassInfo().GetName(); }

bool ISerializable::Write(HArchiveWriter&) const { return true; }

bool ISerializable::Read(HArchiveReader&) { return true; }

// ---------------------------------------------------------------------------
// HClassFactory

bool HClassFactory::Register(const std::string& name, HClassFactoryFunc factory) {
  if (!factory || name.empty()) return false;
  const std::uint32_t id = HClassIdOfName(name);
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!g_factoryRegistry) g_factoryRegistry = new FactoryRegistry();
  if (g_factoryRegistry->ids.count(name) || g_factoryRegistry->factories.count(id)) return false;
  g_factoryRegistry->ids.emplace(name, id);
  g_factoryRegistry->factories.emplace(id, factory);
  return true;
}

bool HClassFactory::Unregister(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!g_factoryRegistry) return false;
  auto it = g_factoryRegistry->ids.find(name);
  if (it == g_factoryRegistry->ids.end()) return false;
  g_factoryRegistry->factories.erase(it->second);
  g_factoryRegistry->ids.erase(it);
  return true;
}

ISerializable* HClassFactory::CreateById(std::uint32_t classId) {
  HClassFactoryFunc factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!g_factoryRegistry) return nullptr;
    auto it = g_factoryRegistry->factories.find(classId);
    if (it == g_factoryRegistry->factories.end()) return nullptr;
    factory = it->second;
  }
  // A factory that fails (for example out of memory) makes no object.
  try {
    return factory(nullptr);
  } catch (...) {
    return nullptr;
  }
}

ISerializable* HClassFactory::CreateByName(const std::string& name) {
  std::uint32_t id = 0;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!g_factoryRegistry) return nullptr;
    auto it = g_factoryRegistry->ids.find(name);
    if (it == g_factoryRegistry->ids.end()) return nullptr;
    id = it->second;
  }
  return CreateById(id);
}

bool HClassFactory::IsRegistered(std::uint32_t classId) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_factoryRegistry && g_factoryRegistry->factories.count(classId) != 0;
}

void HClassFactory::Destroy() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  delete g_factoryRegistry;
  g_factoryRegistry = nullptr;
}
