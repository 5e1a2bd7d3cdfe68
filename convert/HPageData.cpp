/*
 * Holds keyed, owned objects in one process-wide slot. LoadPageData fills a separate object from
 * an archive and then moves it into the slot, where GetPageData finds it until FreePageData
 * empties the slot. Pointers taken from the page data die with the next load or free.
 */
#include "convert/HPageData.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <set>

#include "convert/ConvertClasses.h"
#include "core/HArchive.h"

namespace qmconvert {

namespace {

// The page data of the conversion that runs; one conversion at a time.
std::unique_ptr<HPageData>& PageDataSlot() {
  static std::unique_ptr<HPageData> pageData;
  return pageData;
}

}  // namespace

HPageData::~HPageData() { DeleteObjects(); }

void HPageData::DeleteObjects() {
  for (auto& entry : m_Objects) delete entry.second;
  m_Objects.clear();
}

HPageData::HPageData(const HPageData& other) : ISerializable(other) {
  for (const auto& entry : other.m_Objects) {
    if (entry.second == nullptr) continue;
    HClassFactoryFunc factory = ClassRegistry().FindFactory(entry.second->GetClassId());
    ISerializable* copy = factory != nullptr ? factory(entry.second) : nullptr;
    if (copy != nullptr) m_Objects.emplace(entry.first, copy);
  }
}

const HClassInfo& HPageData::ClassInfo() {
  static const HClassInfo info("HPageData", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HPageData::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HPageData();
  const auto* pageData = dynamic_cast<const HPageData*>(prototype);
  return pageData != nullptr ? new HPageData(*pageData) : nullptr;
}

bool HPageData::Read(HArchiveReader& archive) {
  DeleteObjects();
  // Each entry is a 4-byte key and an object reference of 4 bytes at least.
  std::uint32_t count = 0;
  if (!archive.ReadCount(count, 8)) return false;
  std::set<std::int32_t> keys;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t key = 0;
    if (!archive.Read4ByteA(key)) return false;
    // Keys are tracked apart from m_Objects because a null reference files nothing there: key 5
    // with null, then key 5 with an object, is still refused.
    if (!keys.insert(key).second) return false;
    ISerializable* object = nullptr;
    if (!archive.ReadOwnedObject(object)) return false;
    // Filed at once, so when a later entry fails, the destructor deletes what was read so far.
    if (object != nullptr) m_Objects.emplace(key, object);
  }
  return true;
}

ISerializable* HPageData::Find(const std::string& typeName) const {
  for (const auto& entry : m_Objects) {
    if (entry.second != nullptr && entry.second->GetTypeName() == typeName) return entry.second;
  }
  return nullptr;
}

bool LoadPageData(const std::string& path) {
  auto loaded = std::make_unique<HPageData>();
  bool ok = true;
  std::ifstream in(path, std::ios::binary);
  if (in.is_open()) {
    ISerializable* root = nullptr;
    ok = ReadOldArchive(in, GetOldFilePassphrase(), root);
    // Takes over the root before its class is known, so a root that is not page data is deleted on
    // leaving this block.
    std::unique_ptr<ISerializable> owned(root);
    auto* pageData = dynamic_cast<HPageData*>(root);
    if (ok && pageData != nullptr) {
      owned.release();
      loaded.reset(pageData);
    } else {
      ok = false;
    }
  }
  // The previous page data lives until reading is over. It is replaced after a failure too, by the
  // empty object made at the top.
  PageDataSlot() = std::move(loaded);
  return ok;
}

void FreePageData() { PageDataSlot().reset(); }

HPageData* GetPageData() { return PageDataSlot().get(); }

}  // namespace qmconvert
