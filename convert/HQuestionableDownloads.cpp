/*
 * Reads, copies and deletes lists of owned objects kept under text keys. Read files each object in
 * its list as soon as it arrives, and the destructor deletes them from there. Copying goes through
 * the class registry, since the objects may be of different classes.
 */
#include "convert/HQuestionableDownloads.h"

#include <cstdint>

#include "convert/ConvertClasses.h"
#include "core/HArchive.h"

namespace qmconvert {

HQuestionableDownloads::~HQuestionableDownloads() {
  for (auto& entry : m_Entries) {
    for (ISerializable* object : entry.second) delete object;
  }
}

HQuestionableDownloads::HQuestionableDownloads(const HQuestionableDownloads& other) : ISerializable(other) {
  for (const auto& entry : other.m_Entries) {
    std::vector<ISerializable*>& list = m_Entries[entry.first];
    for (const ISerializable* object : entry.second) {
      // No null check is needed here because Read puts no null into a list. A key whose objects
      // cannot be copied stays, with a shorter or empty list.
      HClassFactoryFunc factory = ClassRegistry().FindFactory(object->GetClassId());
      ISerializable* copy = factory != nullptr ? factory(object) : nullptr;
      if (copy != nullptr) list.push_back(copy);
    }
  }
}

const HClassInfo& HQuestionableDownloads::ClassInfo() {
  static const HClassInfo info("HQuestionableDownloads", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HQuestionableDownloads::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HQuestionableDownloads();
  const auto* downloads = dynamic_cast<const HQuestionableDownloads*>(prototype);
  return downloads != nullptr ? new HQuestionableDownloads(*downloads) : nullptr;
}

bool HQuestionableDownloads::Read(HArchiveReader& archive) {
  // A key is a text of 4 bytes at least, followed by a 4-byte count.
  std::uint32_t count = 0;
  if (!archive.ReadCount(count, 8)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string key;
    if (!archive.ReadText(key)) return false;
    if (m_Entries.count(key) != 0) return false;
    // The list enters the map before its objects are read, so a failure halfway leaves them owned
    // by this object. A key with a count of 0 keeps an empty list.
    std::vector<ISerializable*>& list = m_Entries[key];
    std::uint32_t objects = 0;
    if (!archive.ReadCount(objects, 4)) return false;
    for (std::uint32_t k = 0; k < objects; ++k) {
      ISerializable* object = nullptr;
      if (!archive.ReadOwnedObject(object)) return false;
      if (object != nullptr) list.push_back(object);
    }
  }
  return true;
}

}  // namespace qmconvert
