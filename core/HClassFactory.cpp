/*
 * Gives a class name a 32-bit id and uses it to find class descriptions and to make objects.
 * Descriptions enter themselves in a map by name while they live, and factories sit in a registry
 * keyed by id, with a second table from name to id. One global mutex guards the description map
 * and the pointer to the program-wide registry, and each registry has a mutex of its own, taken
 * after the global one when both are needed. Creating an object takes two steps: the factory is
 * looked up under lock, then called with the lock released.
 */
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
// Counts descriptions whose name was already taken too, so it can exceed the map's size, and the
// size can't stand in for it.
int g_classInfoCount = 0;

// Null before the first registration and again after Destroy, so each use tests it under
// g_registryMutex. A plain pointer is null before dynamic initialisers run, which lets static
// objects register factories in any order.
HClassRegistry* g_factoryRegistry = nullptr;

// Deep enough for any real class hierarchy; stops a description that names
// itself (directly or not) as its base.
constexpr int kMaxClassDepth = 64;

}  // namespace

std::uint32_t HClassIdOfName(const std::string& name) {
  std::uint32_t h = 0;
  for (char ch : name) {
    // The step through signed char gives the same id whether plain char is signed or not. Byte
    // 0xE9 counts as -23, so it lowers h by 23 modulo 2^32.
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
    // A description that came second under its name is not in the map, and must leave the first
    // one's entry alone.
    if (it != g_classInfoMap->end() && it->second == this) g_classInfoMap->erase(it);
  }
  if (--g_classInfoCount <= 0) {
    delete g_classInfoMap;
    g_classInfoMap = nullptr;
    g_classInfoCount = 0;
  }
}

// Follows the base getters from this class up to the root, then reverses the ids. For C derived
// from B derived from ISerializable it collects C, B, ISerializable and stores ISerializable, B,
// C. It reads each base's m_base rather than its GetIdChain, so a description that names itself as
// base does not re-enter its own call_once.
const std::vector<std::uint32_t>& HClassInfo::GetIdChain() const {
  std::call_once(m_idChainOnce, [this] {
    std::vector<std::uint32_t> chain;
    chain.push_back(m_classId);
    HClassInfoGetter base = m_base;
    for (int depth = 0; base && depth < kMaxClassDepth; ++depth) {
      // The getter may build a static description, whose constructor locks g_registryMutex, so
      // this function must not be called with that mutex held.
      const HClassInfo& info = base();
      chain.push_back(info.m_classId);
      base = info.m_base;
    }
    std::reverse(chain.begin(), chain.end());
    // Stored only when complete: if a getter throws, m_idChain is unchanged and the next call
    // tries again.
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
// HClassRegistry

struct HClassRegistry::Impl {
  mutable std::mutex mutex;
  // Both maps change together under the mutex: each id in ids has its factory here.
  std::map<std::uint32_t, HClassFactoryFunc> factories;
  std::map<std::string, std::uint32_t> ids;
};

HClassRegistry::HClassRegistry() : m_impl(new Impl) {}

HClassRegistry::~HClassRegistry() { delete m_impl; }

bool HClassRegistry::Register(const std::string& name, HClassFactoryFunc factory) {
  if (!factory || name.empty()) return false;
  const std::uint32_t id = HClassIdOfName(name);
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  // Different names can share an id: "ab" gives 97 * 33 + 98 = 3299 and "bA" gives 98 * 33 + 65 =
  // 3299. The second is refused, since an id must lead to one factory.
  if (m_impl->ids.count(name) || m_impl->factories.count(id)) return false;
  m_impl->ids.emplace(name, id);
  m_impl->factories.emplace(id, factory);
  return true;
}

bool HClassRegistry::Unregister(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  auto it = m_impl->ids.find(name);
  if (it == m_impl->ids.end()) return false;
  m_impl->factories.erase(it->second);
  m_impl->ids.erase(it);
  return true;
}

HClassFactoryFunc HClassRegistry::FindFactory(std::uint32_t classId) const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  auto it = m_impl->factories.find(classId);
  return it == m_impl->factories.end() ? nullptr : it->second;
}

HClassFactoryFunc HClassRegistry::FindFactory(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  auto it = m_impl->ids.find(name);
  if (it == m_impl->ids.end()) return nullptr;
  auto f = m_impl->factories.find(it->second);
  return f == m_impl->factories.end() ? nullptr : f->second;
}

namespace {

// A factory that fails (for example out of memory) makes no object. Called
// with no lock held: a factory may build class descriptions.
ISerializable* CallFactory(HClassFactoryFunc factory) {
  if (!factory) return nullptr;
  try {
    return factory(nullptr);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

ISerializable* HClassRegistry::CreateById(std::uint32_t classId) const {
  return CallFactory(FindFactory(classId));
}

ISerializable* HClassRegistry::CreateByName(const std::string& name) const {
  return CallFactory(FindFactory(name));
}

bool HClassRegistry::IsRegistered(std::uint32_t classId) const {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  return m_impl->factories.count(classId) != 0;
}

void HClassRegistry::Clear() {
  std::lock_guard<std::mutex> lock(m_impl->mutex);
  m_impl->factories.clear();
  m_impl->ids.clear();
}

// ---------------------------------------------------------------------------
// HClassFactory: the program-wide registry

bool HClassFactory::Register(const std::string& name, HClassFactoryFunc factory) {
  // Checked here as well, so that a refused call does not create the registry.
  if (!factory || name.empty()) return false;
  std::lock_guard<std::mutex> lock(g_registryMutex);
  if (!g_factoryRegistry) g_factoryRegistry = new HClassRegistry();
  return g_factoryRegistry->Register(name, factory);
}

bool HClassFactory::Unregister(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_factoryRegistry && g_factoryRegistry->Unregister(name);
}

ISerializable* HClassFactory::CreateById(std::uint32_t classId) {
  HClassFactoryFunc factory = nullptr;
  {
    // The lock keeps Destroy from deleting the registry during the lookup. The block ends before
    // the call because a factory that builds a description locks this same non-recursive mutex;
    // the registry's own CreateById would run the factory inside it.
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!g_factoryRegistry) return nullptr;
    factory = g_factoryRegistry->FindFactory(classId);
  }
  return CallFactory(factory);
}

ISerializable* HClassFactory::CreateByName(const std::string& name) {
  HClassFactoryFunc factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    if (!g_factoryRegistry) return nullptr;
    factory = g_factoryRegistry->FindFactory(name);
  }
  return CallFactory(factory);
}

bool HClassFactory::IsRegistered(std::uint32_t classId) {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  return g_factoryRegistry && g_factoryRegistry->IsRegistered(classId);
}

void HClassFactory::Destroy() {
  std::lock_guard<std::mutex> lock(g_registryMutex);
  delete g_factoryRegistry;
  g_factoryRegistry = nullptr;
}
