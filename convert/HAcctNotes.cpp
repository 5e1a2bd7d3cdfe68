/*
 * Gives the account notes their class record and factory: a null prototype yields an empty object,
 * a matching one a copy, another class null.
 */
#include "convert/HAcctNotes.h"

namespace qmconvert {

const HClassInfo& HAcctNotes::ClassInfo() {
  static const HClassInfo info("HAcctNotes", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HAcctNotes::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HAcctNotes();
  const auto* other = dynamic_cast<const HAcctNotes*>(prototype);
  return other != nullptr ? new HAcctNotes(*other) : nullptr;
}

}  // namespace qmconvert
