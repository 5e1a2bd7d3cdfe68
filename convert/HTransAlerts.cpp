/*
 * Describes the alert text class and creates its objects: empty without a prototype, a copy of a
 * matching one, otherwise null.
 */
#include "convert/HTransAlerts.h"

namespace qmconvert {

const HClassInfo& HTransAlerts::ClassInfo() {
  static const HClassInfo info("HTransAlerts", 1, &ISerializable::ClassInfo);
  return info;
}

ISerializable* HTransAlerts::Create(const ISerializable* prototype) {
  if (prototype == nullptr) return new HTransAlerts();
  const auto* other = dynamic_cast<const HTransAlerts*>(prototype);
  return other != nullptr ? new HTransAlerts(*other) : nullptr;
}

}  // namespace qmconvert
