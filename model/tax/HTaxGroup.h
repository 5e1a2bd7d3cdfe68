#pragma once
#include "core/HClassFactory.h"

class HArchiveReader;
class HArchiveWriter;

// A collection of gain/loss pairs, archived under the class name "HTaxGroup".
// A new collection is empty; the collection numbers the pairs it is given
// without a number of their own, counting up from its last id.
class HTaxGroup : public ISerializable {
 public:
  HTaxGroup() = default;
  // A copy keeps the last id, so that pairs added to the copy get the numbers
  // the source collection would have given.
  HTaxGroup(const HTaxGroup& other);
  HTaxGroup& operator=(const HTaxGroup&) = delete;
  ~HTaxGroup() override;

  // The description of "HTaxGroup": version 1, base ISerializable.
  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override;

  // The class factory: a copy of the prototype, or a new empty collection
  // when it is null; null when the prototype is of another class.
  static ISerializable* Create(const ISerializable* prototype);
  // Registers "HTaxGroup" with its factory; true when the name has a factory
  // afterwards (a registration made before stays).
  static bool RegisterClass();

  // Archive form: the last id (4 bytes).
  bool Write(HArchiveWriter& archive) const override;
  bool Read(HArchiveReader& archive) override;

  // The last number given to an unnumbered pair; 0 in a new collection.
  int GetLastId() const { return m_nLastId; }

 private:
  int m_nLastId = 0;
};
