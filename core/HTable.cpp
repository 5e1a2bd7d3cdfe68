/*
 * Removes rows from a table of text cells and sorts them by one column. Sort turns the cells of
 * that column into keys of the wanted kind, one per row, and SortByKeys orders row indexes by
 * those keys before it moves any row. The number readers return a usable value for any text, so
 * every row gets a place in the order.
 */
#include "core/HTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/HDateTime.h"
#include "core/TextConv.h"

namespace {

// Reads a C decimal integer: leading blanks, an optional sign, then digits up
// to the first other character. Values beyond 64 bits are held at the limit.
std::int64_t ReadLeadingInteger(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t value = 0;
  const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Checks before multiplying, so value never passes the limit. With the limit
    // 9223372036854775807 and value 922337203685477580, digit 7 still fits, while digit 8 makes
    // the right side 922337203685477579 and the result is held at the limit.
    if (value > (limit - digit) / 10) {
      value = limit;
      // Skip the remaining digits.
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      break;
    }
    value = value * 10 + digit;
  }
  // Negating as unsigned also covers the lowest 64-bit value, whose magnitude does not fit the
  // signed type.
  if (negative) return value == 0 ? 0 : static_cast<std::int64_t>(0 - value);
  return static_cast<std::int64_t>(value);
}

double ReadNumber(const std::string& text) {
  double value = StrToDouble(text);
  // NaN compares false with everything, which would break the ordering that stable_sort requires.
  return std::isnan(value) ? 0.0 : value;
}

template <typename Key>
void SortByKeys(std::vector<HRow>& rows, std::vector<Key>& keys, bool ascending) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Descending swaps the operands instead of reversing the result, so ties keep their order: keys
  // 2, 1, 2 give indexes 1, 0, 2 ascending and 0, 2, 1 descending.
  if (ascending)
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  else
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[b] < keys[a]; });
  std::vector<HRow> sorted;
  sorted.reserve(rows.size());
  // Each index occurs once, so no row is moved from twice. The keys, which may be views into the
  // cells, are not read after this point.
  for (std::size_t index : order) sorted.push_back(std::move(rows[index]));
  rows.swap(sorted);
}

}  // namespace

void HTable::eraseRow(std::size_t row) {
  if (row >= m_Rows.size()) return;
  // Swapping with an empty row gives back the row's memory; clear() would keep its capacity.
  HRow().swap(m_Rows[row]);
}

void HTable::RemoveRow(std::size_t row) {
  if (row >= m_Rows.size()) return;
  m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(row));
}

void HTable::Sort(int column, bool ascending, int kind) {
  if (m_Rows.empty() || column < 0 || kind < kSortDate || kind > kSortAmount) return;
  const std::size_t col = static_cast<std::size_t>(column);
  if (col >= m_Rows.front().size()) return;

  // Each cell is read once; a row without the cell counts as an empty cell.
  static const std::string kEmpty;
  // Returns a reference because the text keys are views into the cells; a returned copy would be
  // gone before the sort.
  auto cell = [&](std::size_t row) -> const std::string& {
    const HRow& r = m_Rows[row];
    return col < r.size() ? r[col] : kEmpty;
  };
  const std::size_t count = m_Rows.size();
  switch (kind) {
    case kSortDate: {
      std::vector<PackedTime> keys(count);
      for (std::size_t i = 0; i < count; ++i) keys[i] = HDateTime(cell(i)).GetValue();
      SortByKeys(m_Rows, keys, ascending);
      break;
    }
    case kSortInteger: {
      std::vector<std::int64_t> keys(count);
      for (std::size_t i = 0; i < count; ++i) keys[i] = ReadLeadingInteger(cell(i));
      SortByKeys(m_Rows, keys, ascending);
      break;
    }
    case kSortText: {
      // Byte-wise: the character traits compare as unsigned bytes.
      std::vector<std::string_view> keys(count);
      for (std::size_t i = 0; i < count; ++i) keys[i] = cell(i);
      SortByKeys(m_Rows, keys, ascending);
      break;
    }
    default: {
      std::vector<double> keys(count);
      for (std::size_t i = 0; i < count; ++i) keys[i] = ReadNumber(cell(i));
      SortByKeys(m_Rows, keys, ascending);
      break;
    }
  }
}
