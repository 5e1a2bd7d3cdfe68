#pragma once
#include <map>
#include <string>

#include "core/HClassFactory.h"

class HArchiveReader;
class HArchiveWriter;

// The screens' page data: the objects that screen models keep for the current
// data set, by page id. It owns its objects and deletes each non-null one when
// it is destroyed. Archived under the class name "HPageData".
class HPageData : public ISerializable {
 public:
  using ObjectMap = std::map<int, ISerializable*>;

  // Empty.
  HPageData() = default;
  ~HPageData() override;
  HPageData(const HPageData&) = delete;
  HPageData& operator=(const HPageData&) = delete;

  // The description of "HPageData": version 1, base ISerializable.
  static const HClassInfo& ClassInfo();
  const HClassInfo& GetClassInfo() const override;

  // The class factory: a new empty page data for a null prototype. The page
  // data owns its objects, so it cannot be copied: any other prototype gives
  // null.
  static ISerializable* Create(const ISerializable* prototype);
  // Registers "HPageData" with its factory; true when the name has a factory
  // afterwards (a registration made before stays).
  static bool RegisterClass();

  // Archive form: a 4-byte count, then per entry a 4-byte key and the object
  // reference (objects of every registered class, null allowed). Reading
  // replaces the whole map; an archive that repeats a key is refused.
  bool Write(HArchiveWriter& archive) const override;
  bool Read(HArchiveReader& archive) override;

  // The object under a key; null when there is none.
  ISerializable* GetObject(int key) const;
  // True when the key has an entry (its object may be null).
  bool HasObject(int key) const { return m_objects.count(key) != 0; }
  // Stores the object under the key and takes ownership of it; an object
  // stored before under the key is deleted (unless it is the same one). An
  // object stored under another key moves to this one.
  void SetObject(int key, ISerializable* object);
  // Takes the object out of the page data without deleting it; the caller
  // owns it. Null when the key has no entry.
  ISerializable* DetachObject(int key);
  // Deletes every object and empties the map.
  void Clear();

  const ObjectMap& GetObjects() const { return m_objects; }

 private:
  ObjectMap m_objects;
};

// The program-wide page data of the current data set: an empty one is made on
// first use. The screen layer's functions below run on the user-interface
// thread only.
HPageData* GetPageData();
// The name of the data set whose page data is loaded (the current client's
// id); empty at start.
const std::string& GetPageDataName();

// Stores the name as the data-set name, replaces the page data by a new empty
// one (deleting the old one with its objects), lets the engine open the new
// data's groupings when it runs (DataSetLoaded) and tells every registered
// screen model that new data is loaded (PageMsgFileLoaded, argument 0).
// Returns true.
bool ResetPageData(std::string name);
// Stores a non-empty name as the data-set name; an empty name leaves the
// name as it is. True when the data-set name is non-empty afterwards (the
// given one, or the earlier one for an empty name).
bool ExchangePageDataName(std::string name);
// Deletes the program-wide page data (at exit).
void DestroyPageData();
