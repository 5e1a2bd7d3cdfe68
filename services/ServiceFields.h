#pragma once
// The services library's form of a sym_table or trans_table row: an ordered
// map from the column's index to its value as text (FieldMap). Only the
// columns present in the map are written.
#include <algorithm>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "model/transactions/TransRecord.h"

// The columns of sym_table in their schema order (the ids of HSymbolRecord).
enum SymColumn {
  SymColumnName = 0,
  SymColumnResearch = 1,
  SymColumnCusid = 2,
  SymColumnType = 3,
  SymColumnExpDate = 4,
  SymColumnStrike = 5,
  SymColumnContSize = 6,
  SymColumnUnder = 7,
  SymColumnCurPrice = 8,
  SymColumnHigh52 = 9,
  SymColumnLow52 = 10,
  SymColumnFee = 11,
  SymColumnDesc = 12,
  SymColumnLeap = 13,
  SymColumnToken = 14,
  SymColumnLotSize = 15,
  SymColumnMultiplier = 16,
  SymColumnContract = 17,
  SymColumnVerified = 18,
  SymColumnCurName = 19,
  SymColumnExchName = 20,
  SymColumnCurConvRate = 21,
  SymColumnSource = 22,
  SymColumnShowRoi = 23,
  SymColumnCurName2 = 24,
  SymColumnQmSym = 25,
  SymColumnSmRecordId = 26,
  SymColumnLastUpdate = 27,
  SymColumnCount = 28,
};

// An ordered map from a column index to its text, held as one vector sorted
// by index: a row of an import holds a few dozen short texts, and a file may
// hold a hundred thousand rows, so the one allocation per row (instead of one
// per column) matters. Iteration runs in ascending index order.
class FieldMap {
 public:
  using key_type = int;
  using mapped_type = std::string;
  using value_type = std::pair<int, std::string>;
  using container_type = std::vector<value_type>;
  using iterator = container_type::iterator;
  using const_iterator = container_type::const_iterator;
  using size_type = container_type::size_type;

  FieldMap() = default;
  FieldMap(std::initializer_list<value_type> values) {
    for (const value_type& v : values) (*this)[v.first] = v.second;
  }

  // The text of the column, added empty when missing.
  std::string& operator[](int key) {
    if (m_values.empty() || m_values.back().first < key) {
      m_values.emplace_back(key, std::string());
      return m_values.back().second;
    }
    iterator it = LowerBound(key);
    if (it == m_values.end() || it->first != key) it = m_values.emplace(it, key, std::string());
    return it->second;
  }
  // The text of a column that is present; std::out_of_range otherwise.
  const std::string& at(int key) const {
    const_iterator it = find(key);
    if (it == m_values.end()) throw std::out_of_range("FieldMap::at");
    return it->second;
  }
  iterator find(int key) {
    iterator it = LowerBound(key);
    return it != m_values.end() && it->first == key ? it : m_values.end();
  }
  const_iterator find(int key) const {
    const_iterator it = std::lower_bound(m_values.begin(), m_values.end(), key, KeyLess);
    return it != m_values.end() && it->first == key ? it : m_values.end();
  }
  size_type count(int key) const { return find(key) == m_values.end() ? 0 : 1; }
  size_type erase(int key) {
    iterator it = find(key);
    if (it == m_values.end()) return 0;
    m_values.erase(it);
    return 1;
  }
  size_type size() const { return m_values.size(); }
  bool empty() const { return m_values.empty(); }
  void clear() { m_values.clear(); }

  iterator begin() { return m_values.begin(); }
  iterator end() { return m_values.end(); }
  const_iterator begin() const { return m_values.begin(); }
  const_iterator end() const { return m_values.end(); }

  bool operator==(const FieldMap& other) const { return m_values == other.m_values; }
  bool operator!=(const FieldMap& other) const { return m_values != other.m_values; }

 private:
  static bool KeyLess(const value_type& value, int key) { return value.first < key; }
  iterator LowerBound(int key) { return std::lower_bound(m_values.begin(), m_values.end(), key, KeyLess); }

  container_type m_values;
};

// SymColumn -> text.
using SymbolFields = FieldMap;
// TransColumn (model/transactions/TransRecord.h) -> text.
using TransFields = FieldMap;
