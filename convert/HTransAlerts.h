#pragma once
#include <string>

#include "core/HArchive.h"
#include "core/HClassFactory.h"

namespace qmconvert {

// Alerts the previous version kept about transactions, as one text. Read only
// so that a page-data archive can be walked.
//
// Archive form: one string.
class HTransAlerts : public ISerializable {
 public:
  HTransAlerts() = default;
  HTransAlerts(const HTransAlerts&) = default;
  HTransAlerts& operator=(const HTransAlerts&) = default;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override { return archive.ReadText(m_Text); }

  std::string m_Text;
};

}  // namespace qmconvert
