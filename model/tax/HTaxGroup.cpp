#include "model/tax/HTaxGroup.h"

#include <cstdint>

#include "core/HArchive.h"

HTaxGroup::HTaxGroup(const HTaxGroup& other) : ISerializable(other), m_nLastId(other.m_nLastId) {}

HTaxGroup::~HTaxGroup() = default;

const HClassInfo& HTaxGroup::ClassInfo() {
  static const HClassInfo info("HTaxGroup", 1, &ISerializable::ClassInfo);
  return info;
}

const HClassInfo& HTaxGroup::GetClassInfo() const { return ClassInfo(); }

ISerializable* HTaxGroup::Create(const ISerializable* prototype) {
  if (!prototype) return new HTaxGroup();
  const auto* group = dynamic_cast<const HTaxGroup*>(prototype);
  return group ? new HTaxGroup(*group) : nullptr;
}

bool HTaxGroup::RegisterClass() {
  ClassInfo();
  HClassFactory::Register("HTaxGroup", &HTaxGroup::Create);
  return HClassFactory::IsRegistered(HClassIdOfName("HTaxGroup"));
}

bool HTaxGroup::Write(HArchiveWriter& archive) const { return archive.Write4ByteA(m_nLastId); }

bool HTaxGroup::Read(HArchiveReader& archive) {
  std::int32_t lastId = 0;
  if (!archive.Read4ByteA(lastId)) return false;
  m_nLastId = lastId;
  return true;
}
