/*
 * Answers lookups between names, numbers and display texts from three maps that a derived builder
 * fills, and keeps the registry of such objects. AddEnum creates the registry on first use, and
 * GetEnum and IsEnum read it. Destruct empties it, after which pointers that GetEnum handed out
 * earlier are dangling.
 */
#include "ledgerbase/HEnum.h"

#include "core/TextConv.h"

std::map<std::string, HEnum*>* HEnum::m_EnumTrader = nullptr;

HEnum::HEnum() = default;
HEnum::HEnum(const HEnum& other) = default;
HEnum& HEnum::operator=(const HEnum& other) = default;
HEnum::~HEnum() = default;

int HEnum::GetValue(std::string name) const {
  auto it = m_mapNames.find(name);
  // A name stored with the value 0 gives the same answer as an unknown name.
  return it == m_mapNames.end() ? 0 : it->second;
}

std::string HEnum::GetEnumString(int value) const {
  for (const auto& [name, v] : m_mapNames) {
    if (v == value) return name;
  }
  return std::string();
}

std::string HEnum::GetFriendlyString(int value) const {
  auto it = m_mapFriendly.find(value);
  return it == m_mapFriendly.end() ? std::string() : it->second;
}

int HEnum::GetByFriendlyString(const std::string& text) const {
  auto exact = m_mapFriendlyRev.find(text);
  if (exact != m_mapFriendlyRev.end()) return exact->second;
  const std::string lowered = ToLower(text);
  for (const auto& [friendly, value] : m_mapFriendlyRev) {
    if (ToLower(friendly) == lowered) return value;
  }
  return -1;
}

// The walk meets only values that have a display text; one present in m_mapNames alone is left
// out.
HEnum::const_iterator HEnum::begin() const { return m_mapFriendly.begin(); }
HEnum::const_iterator HEnum::end() const { return m_mapFriendly.end(); }

void HEnum::AddEnum(const std::string& typeName, HEnum* enumeration) {
  if (enumeration == nullptr) return;
  if (m_EnumTrader == nullptr) m_EnumTrader = new std::map<std::string, HEnum*>();
  // Registering the same pointer again under its name changes nothing. Under a second name it
  // would get a second entry, and Destruct would delete it twice.
  auto [it, inserted] = m_EnumTrader->emplace(typeName, enumeration);
  // The first registration of a type name wins.
  if (!inserted && it->second != enumeration) delete enumeration;
}

HEnum* HEnum::GetEnum(const std::string& typeName) {
  if (m_EnumTrader == nullptr) return nullptr;
  auto it = m_EnumTrader->find(typeName);
  return it == m_EnumTrader->end() ? nullptr : it->second;
}

bool HEnum::IsEnum(const std::string& typeName) { return GetEnum(typeName) != nullptr; }

void HEnum::Destruct() {
  if (m_EnumTrader == nullptr) return;
  for (auto& entry : *m_EnumTrader) delete entry.second;
  delete m_EnumTrader;
  m_EnumTrader = nullptr;
}
