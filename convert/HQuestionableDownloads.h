#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/HClassFactory.h"

namespace qmconvert {

// Downloaded records the previous version held back for the user to look at,
// by a text key. Read only so that a page-data archive can be walked.
//
// Archive form: 32-bit count n, then n times (string key, 32-bit count m,
// then m object references, owned). A key given twice is damage.
class HQuestionableDownloads : public ISerializable {
 public:
  HQuestionableDownloads() = default;
  ~HQuestionableDownloads() override;
  // A deep copy, made through the library's registry; an object whose class
  // cannot be copied is left out of the copy.
  HQuestionableDownloads(const HQuestionableDownloads& other);
  HQuestionableDownloads& operator=(const HQuestionableDownloads&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override;

  const std::map<std::string, std::vector<ISerializable*>>& GetEntries() const { return m_Entries; }

 private:
  std::map<std::string, std::vector<ISerializable*>> m_Entries;
};

}  // namespace qmconvert
