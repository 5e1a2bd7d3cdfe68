#include "convert/ImpSingleUData.h"

ImpSingleUData::ImpSingleUData() = default;

ImpSingleUData::~ImpSingleUData() = default;

HTag* ImpSingleUData::getOldAsNewDB() {
  // No reader of the previous version's files exists yet: nothing can be
  // converted, which the caller sees as a failed conversion.
  return nullptr;
}
