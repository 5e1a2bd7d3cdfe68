#pragma once
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// The attributes of one tag node: name/value pairs kept sorted by name in one
// contiguous block, so that a row of attributes costs one allocation (plus
// its long texts) and a walk over it stays in the cache. Names are unique.
// Iteration runs in name order, as it would over a std::map.
class HTagAttributes {
 public:
  using Entry = std::pair<std::string, std::string>;
  using value_type = Entry;
  using const_iterator = std::vector<Entry>::const_iterator;
  using iterator = const_iterator;

  HTagAttributes() = default;
  // Later duplicates of a name are dropped, as a map's initializer does.
  HTagAttributes(std::initializer_list<Entry> entries) {
    m_Entries.reserve(entries.size());
    for (const Entry& entry : entries) Insert(entry.first, entry.second);
  }

  const_iterator begin() const { return m_Entries.begin(); }
  const_iterator end() const { return m_Entries.end(); }
  std::size_t size() const { return m_Entries.size(); }
  bool empty() const { return m_Entries.empty(); }
  void reserve(std::size_t count) { m_Entries.reserve(count); }

  const_iterator find(const std::string& name) const {
    auto it = LowerBound(name);
    return it != m_Entries.end() && it->first == name ? it : m_Entries.end();
  }
  std::size_t count(const std::string& name) const { return find(name) != end() ? 1 : 0; }

  // Sets or replaces the value; true when the name is new.
  template <typename Name, typename Value>
  bool Set(Name&& name, Value&& value) {
    auto it = LowerBound(name);
    if (it != m_Entries.end() && it->first == name) {
      it->second = std::forward<Value>(value);
      return false;
    }
    m_Entries.emplace(it, std::forward<Name>(name), std::forward<Value>(value));
    return true;
  }
  // Adds the value unless the name is there; true when it was added.
  bool Insert(const std::string& name, const std::string& value) {
    auto it = LowerBound(name);
    if (it != m_Entries.end() && it->first == name) return false;
    m_Entries.emplace(it, name, value);
    return true;
  }
  // True when the name was there.
  bool Erase(const std::string& name) {
    auto it = LowerBound(name);
    if (it == m_Entries.end() || it->first != name) return false;
    m_Entries.erase(it);
    return true;
  }

 private:
  // Rows mostly arrive in name order: a name after the last one is placed at
  // the end without a search.
  std::vector<Entry>::const_iterator LowerBound(const std::string& name) const {
    if (m_Entries.empty() || m_Entries.back().first < name) return m_Entries.end();
    return std::lower_bound(m_Entries.begin(), m_Entries.end(), name,
                            [](const Entry& entry, const std::string& key) { return entry.first < key; });
  }
  std::vector<Entry>::iterator LowerBound(const std::string& name) {
    return m_Entries.begin() + (std::as_const(*this).LowerBound(name) - m_Entries.cbegin());
  }

  std::vector<Entry> m_Entries;
};
