#pragma once
#include <map>
#include <string>

// One named enumeration: every value has a program name ("SyncTypeWeekly"),
// the number stored in the database and a display text ("Weekly").
//
// The static registry keyed by the enumeration's type name makes each
// enumeration reachable from everything that links against the database
// library. Enumerations are registered once at start-up and only read
// afterwards, so neither the registry nor the enumerations are locked.
class HEnum {
 public:
  using const_iterator = std::map<int, std::string>::const_iterator;

  HEnum();
  HEnum(const HEnum& other);
  HEnum& operator=(const HEnum& other);
  // Virtual so that the registry can delete the derived builder objects it
  // owns through a base pointer.
  virtual ~HEnum();

  // The value of a name; 0 when the enumeration has no such name.
  int GetValue(std::string name) const;
  // The first name, in name order, whose value equals the given one; the
  // empty text when none does.
  std::string GetEnumString(int value) const;
  // The display text of a value; the empty text when it has none.
  std::string GetFriendlyString(int value) const;
  // The value of a display text: an exact match first, then a match with the
  // letters A-Z lowered on both sides; -1 when none matches.
  int GetByFriendlyString(const std::string& text) const;

  // (value, display text) pairs in ascending value order.
  const_iterator begin() const;
  const_iterator end() const;

  // Registers an enumeration under its type name; the registry owns it from
  // now on. When the name is registered already, the first registration
  // stays and the given enumeration is deleted at once.
  static void AddEnum(const std::string& typeName, HEnum* enumeration);
  // The registered enumeration, or null.
  static HEnum* GetEnum(const std::string& typeName);
  static bool IsEnum(const std::string& typeName);
  // Deletes every registered enumeration and the registry; a second call
  // does nothing.
  static void Destruct();

  // Type name -> enumeration; null until the first registration.
  static std::map<std::string, HEnum*>* m_EnumTrader;

 protected:
  // Filled directly by the builder of each enumeration.
  std::map<std::string, int> m_mapNames;        // name -> value
  std::map<int, std::string> m_mapFriendly;     // value -> display text
  std::map<std::string, int> m_mapFriendlyRev;  // display text -> value
};
