#pragma once
#include <string>

#include "core/HArchive.h"
#include "core/HClassFactory.h"

namespace qmconvert {

// Notes of an account in the previous version's page data: one text, empty
// in a new object.
//
// Archive form: one string.
class HAcctNotes : public ISerializable {
 public:
  HAcctNotes() = default;
  HAcctNotes(const HAcctNotes&) = default;
  HAcctNotes& operator=(const HAcctNotes&) = default;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override { return archive.ReadText(m_Text); }

  std::string m_Text;
};

}  // namespace qmconvert
