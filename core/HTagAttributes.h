#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// The attributes of one tag node: name/value pairs in one contiguous block in
// the order their names were first set (their places), with a small index
// that keeps them sorted by name, so that a row of attributes costs one
// allocation (plus its long texts and the index) and a walk over it stays in
// the cache. Names are unique. Iteration runs in name order, as it would over
// a std::map.
//
// A removed name keeps its place, empty and out of the index: set again, it
// comes back at that place (what a node's document order needs).
class HTagAttributes {
 public:
  using Entry = std::pair<std::string, std::string>;
  using value_type = Entry;

  // Walks the attributes present in name order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator() = default;
    reference operator*() const { return (*m_entries)[*m_at]; }
    pointer operator->() const { return &(*m_entries)[*m_at]; }
    const_iterator& operator++() {
      ++m_at;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++m_at;
      return before;
    }
    bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
    bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

   private:
    friend class HTagAttributes;
    const_iterator(const std::vector<Entry>* entries, std::vector<std::uint32_t>::const_iterator at)
        : m_entries(entries), m_at(at) {}
    const std::vector<Entry>* m_entries = nullptr;
    std::vector<std::uint32_t>::const_iterator m_at;
  };
  using iterator = const_iterator;

  HTagAttributes() = default;
  // Later duplicates of a name are dropped, as a map's initializer does.
  HTagAttributes(std::initializer_list<Entry> entries) {
    reserve(entries.size());
    for (const Entry& entry : entries) Insert(entry.first, entry.second);
  }

  const_iterator begin() const { return const_iterator(&m_Entries, m_Sorted.cbegin()); }
  const_iterator end() const { return const_iterator(&m_Entries, m_Sorted.cend()); }
  std::size_t size() const { return m_Sorted.size(); }
  bool empty() const { return m_Sorted.empty(); }
  void reserve(std::size_t count) {
    m_Entries.reserve(count);
    m_Sorted.reserve(count);
  }

  const_iterator find(const std::string& name) const {
    auto it = LowerBound(name);
    return it != m_Sorted.cend() && m_Entries[*it].first == name ? const_iterator(&m_Entries, it) : end();
  }
  std::size_t count(const std::string& name) const { return find(name) != end() ? 1 : 0; }

  // Sets or replaces the value; true when the name took a new place (it was
  // never set before; a removed name set again is back at its own place).
  template <typename Name, typename Value>
  bool Set(Name&& name, Value&& value) {
    auto it = LowerBound(name);
    if (it != m_Sorted.cend() && m_Entries[*it].first == name) {
      m_Entries[*it].second = std::forward<Value>(value);
      return false;
    }
    if (Revive(it, name)) {
      m_Entries[*it].second = std::forward<Value>(value);
      return false;
    }
    m_Sorted.insert(it, static_cast<std::uint32_t>(m_Entries.size()));
    m_Entries.emplace_back(std::forward<Name>(name), std::forward<Value>(value));
    return true;
  }
  // Adds the value unless the name is there; true when it was added.
  bool Insert(const std::string& name, const std::string& value) {
    if (count(name)) return false;
    Set(name, value);
    return true;
  }
  // True when the name was there.
  bool Erase(const std::string& name) {
    auto it = LowerBound(name);
    if (it == m_Sorted.cend() || m_Entries[*it].first != name) return false;
    const std::uint32_t place = *it;
    m_Entries[place].second.clear();
    m_Removed.push_back(place);
    m_Sorted.erase(it);
    return true;
  }

  // Every place, removed names' included: the entry first set there, and
  // whether its name is present.
  std::size_t Places() const { return m_Entries.size(); }
  const Entry& AtPlace(std::size_t place) const { return m_Entries[place]; }
  bool PresentAt(std::size_t place) const {
    return m_Removed.empty() || std::find(m_Removed.begin(), m_Removed.end(), place) == m_Removed.end();
  }

 private:
  // Rows mostly arrive in name order: a name after the last one is placed at
  // the end without a search.
  std::vector<std::uint32_t>::const_iterator LowerBound(const std::string& name) const {
    if (m_Sorted.empty() || m_Entries[m_Sorted.back()].first < name) return m_Sorted.cend();
    return std::lower_bound(m_Sorted.cbegin(), m_Sorted.cend(), name,
                            [this](std::uint32_t place, const std::string& key) { return m_Entries[place].first < key; });
  }
  // A removed name set again: its place goes back into the index where the
  // name sorts (it, which is left pointing at it).
  bool Revive(std::vector<std::uint32_t>::const_iterator& it, const std::string& name) {
    for (auto removed = m_Removed.begin(); removed != m_Removed.end(); ++removed) {
      if (m_Entries[*removed].first != name) continue;
      const std::uint32_t place = *removed;
      m_Removed.erase(removed);
      it = m_Sorted.insert(it, place);
      return true;
    }
    return false;
  }

  std::vector<Entry> m_Entries;
  // The places of the names present, sorted by name.
  std::vector<std::uint32_t> m_Sorted;
  // The places of removed names (few; mostly none).
  std::vector<std::uint32_t> m_Removed;
};
