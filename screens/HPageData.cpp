#include "screens/HPageData.h"

#include <cstdint>
#include <iterator>
#include <utility>

#include "core/HArchive.h"
#include "screens/ChangeNotification.h"
#include "screens/PageRegistry.h"

HPageData::~HPageData() { Clear(); }

const HClassInfo& HPageData::ClassInfo() {
  static const HClassInfo info("HPageData", 1, &ISerializable::ClassInfo);
  return info;
}

const HClassInfo& HPageData::GetClassInfo() const { return ClassInfo(); }

ISerializable* HPageData::Create(const ISerializable* prototype) {
  return prototype ? nullptr : new HPageData();
}

bool HPageData::RegisterClass() {
  ClassInfo();
  HClassFactory::Register("HPageData", &HPageData::Create);
  return HClassFactory::IsRegistered(HClassIdOfName("HPageData"));
}

bool HPageData::Write(HArchiveWriter& archive) const {
  if (!archive.Write4ByteB(static_cast<std::uint32_t>(m_objects.size()))) return false;
  for (const auto& [key, object] : m_objects) {
    if (!archive.Write4ByteA(key) || !archive.WriteObjectPointer(object)) return false;
  }
  return true;
}

bool HPageData::Read(HArchiveReader& archive) {
  Clear();
  std::uint32_t count = 0;
  // Each entry takes at least its key and a 4-byte object reference.
  if (!archive.ReadCount(count, 8)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t key = 0;
    if (!archive.Read4ByteA(key)) return false;
    // Another object of the archive may refer to the one stored first, so a
    // repeated key cannot simply replace it.
    if (m_objects.count(key)) return false;
    ISerializable* object = nullptr;
    if (!archive.ReadOwnedObject(object)) return false;
    m_objects.emplace(key, object);
  }
  return true;
}

ISerializable* HPageData::GetObject(int key) const {
  auto it = m_objects.find(key);
  return it == m_objects.end() ? nullptr : it->second;
}

void HPageData::SetObject(int key, ISerializable* object) {
  // One object has one entry: storing it under a new key moves it.
  if (object) {
    for (auto it = m_objects.begin(); it != m_objects.end();) {
      it = (it->second == object && it->first != key) ? m_objects.erase(it) : std::next(it);
    }
  }
  ISerializable*& slot = m_objects[key];
  if (slot != object) delete slot;
  slot = object;
}

ISerializable* HPageData::DetachObject(int key) {
  auto it = m_objects.find(key);
  if (it == m_objects.end()) return nullptr;
  ISerializable* object = it->second;
  m_objects.erase(it);
  return object;
}

void HPageData::Clear() {
  ObjectMap objects;
  objects.swap(m_objects);
  for (auto& [key, object] : objects) delete object;
}

namespace {
HPageData* g_pPageData = nullptr;
std::string g_strPageDataName;
}  // namespace

HPageData* GetPageData() {
  if (!g_pPageData) g_pPageData = new HPageData();
  return g_pPageData;
}

const std::string& GetPageDataName() { return g_strPageDataName; }

bool ResetPageData(std::string name) {
  g_strPageDataName = std::move(name);
  delete g_pPageData;
  g_pPageData = new HPageData();
  // The groupings of the new data come first, so the screens read them.
  DataSetLoaded();
  BroadcastPageMessage(PageMsgFileLoaded, 0);
  return true;
}

bool ExchangePageDataName(std::string name) {
  if (!name.empty()) g_strPageDataName = std::move(name);
  return !g_strPageDataName.empty();
}

void DestroyPageData() {
  delete g_pPageData;
  g_pPageData = nullptr;
}
