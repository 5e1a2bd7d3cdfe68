#pragma once
#include <map>
#include <string>

#include "core/HClassFactory.h"

namespace qmconvert {

// The objects of the previous version's screens, saved beside its database
// as the ".bk2" page-data archive: archived objects of any class of the
// library by an integer key (owned).
//
// Archive form: 32-bit count n, then n times (32-bit key, object reference,
// owned). A key given twice is damage: a later reference in the archive may
// still name the object the second entry would replace.
class HPageData : public ISerializable {
 public:
  HPageData() = default;
  ~HPageData() override;
  // A deep copy, made through the library's registry; an object whose class
  // cannot be copied is left out of the copy.
  HPageData(const HPageData& other);
  HPageData& operator=(const HPageData&) = delete;

  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override { return ClassInfo(); }
  static ISerializable* Create(const ISerializable* prototype);
  bool Read(HArchiveReader& archive) override;

  const std::map<int, ISerializable*>& GetObjects() const { return m_Objects; }
  // The first object in key order whose type name is the given one; null
  // when there is none.
  ISerializable* Find(const std::string& typeName) const;

 private:
  void DeleteObjects();

  std::map<int, ISerializable*> m_Objects;
};

// Reads a ".bk2" page-data archive (plain or enciphered with the old-file
// passphrase) into the library's page data, replacing (and deleting) the
// page data loaded before:
//   - a file that cannot be opened gives empty page data and true (an old
//     data set without a grouping file);
//   - a damaged, cut or wrongly enciphered file, a null root or a root that
//     is no page data gives empty page data and false.
bool LoadPageData(const std::string& path);
// Deletes the library's page data; none is loaded afterwards.
void FreePageData();
// The library's page data; null when none is loaded.
HPageData* GetPageData();

}  // namespace qmconvert
