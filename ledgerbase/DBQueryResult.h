#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/HTable.h"

// The column names and rows of text values of one statement.
class DBQueryResult {
 public:
  using iterator = std::vector<HRow>::iterator;
  using const_iterator = std::vector<HRow>::const_iterator;
  using reverse_iterator = std::vector<HRow>::reverse_iterator;

  DBQueryResult() = default;

  int size() const { return static_cast<int>(m_rows.size()); }
  iterator begin() { return m_rows.begin(); }
  iterator end() { return m_rows.end(); }
  const_iterator begin() const { return m_rows.begin(); }
  const_iterator end() const { return m_rows.end(); }
  reverse_iterator rbegin() { return m_rows.m_Rows.rbegin(); }
  reverse_iterator rend() { return m_rows.m_Rows.rend(); }
  const HRow& operator[](int row) const { return m_rows[static_cast<size_t>(row)]; }

  const std::vector<std::string>& getFields() const { return m_fields; }
  // The rows; the caller keeps its own copy.
  const HTable& getData() const { return m_rows; }
  // Rows are values here, so the flag only records the caller's wish.
  void setAutoDelete(bool on) { m_autoDelete = on; }

  void addField(const std::string& name) { m_fields.push_back(name); }
  void addFields(const std::vector<std::string>& names) {
    m_fields.insert(m_fields.end(), names.begin(), names.end());
  }
  // Replaces the field names.
  void setFields(std::vector<std::string> names) { m_fields = std::move(names); }
  void addData(HRow row) { m_rows.push_back(std::move(row)); }
  void reserve(int rows) { m_rows.m_Rows.reserve(rows > 0 ? static_cast<size_t>(rows) : 0); }
  iterator erase(iterator row) { return m_rows.m_Rows.erase(row); }
  void clear() { m_rows.clear(); }

  // "<table_results>" text: one "<element>" per row, one child per field.
  void dump(std::ostream& out, int indent) const;
  // One line per row, values separated by the delimiter and written through
  // the shared CSV field writer (WriteCsvField, core/TextConv.h), each line
  // ended by the line end.
  void dump_del(std::ostream& out, char delimiter, const char* lineEnd = "\n") const;

 private:
  std::vector<std::string> m_fields;
  HTable m_rows;
  bool m_autoDelete = true;
};
