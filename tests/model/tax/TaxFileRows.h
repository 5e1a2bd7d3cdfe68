#pragma once
// The rows of the tax files read back: each sale row with its description,
// dates and figures, and each adjustment of the sale row before it, from
// the TXF, gain/loss CSV, UltraTax, TaxWise and fixed-width files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "core/TextConv.h"

namespace qmtest::taxfiles {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> out(1);
  for (char c : text) {
    if (c == separator)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

inline std::string Unquoted(const std::string& cell) {
  return cell.size() >= 2 && cell.front() == '"' && cell.back() == '"' ? cell.substr(1, cell.size() - 2) : cell;
}

inline bool EndsWithWashAdj(const std::string& text) {
  return text.size() >= 9 && text.compare(text.size() - 9, 9, "Wash Adj.") == 0;
}

// One row of a file: a sale row or an adjustment of the sale row before it.
struct FileRow {
  bool wash = false;
  std::string description;
  std::string acquired;
  std::string sold;
  double proceeds = 0.0, cost = 0.0, adjustment = 0.0;
};

// TXF: detail records of "P", "D" acquired, "D" sold, "$" cost, "$" sales
// and, in a washed lot's record of version 042, "$" the adjustment; an
// adjustment record of version 36 has the negative adjustment as cost, or a
// zero cost and the adjustment as proceeds.
inline std::vector<FileRow> TxfRows(const std::string& text) {
  std::vector<FileRow> rows;
  std::string description;
  std::vector<std::string> dates, amounts;
  bool detail = false;
  for (const std::string& l : Lines(text)) {
    if (l == "TD") {
      detail = true;
      description.clear();
      dates.clear();
      amounts.clear();
    } else if (l == "^") {
      if (!detail) continue;
      detail = false;
      EXPECT_EQ(amounts.size() >= 2 && dates.size() == 2, true) << description;
      if (amounts.size() < 2 || dates.size() != 2) continue;
      FileRow row;
      row.description = description;
      row.acquired = dates[0];
      row.sold = dates[1];
      if (description == "Wash Adj.") {
        row.wash = true;
        row.adjustment = StrToDouble(amounts[0]) != 0.0 ? -StrToDouble(amounts[0]) : StrToDouble(amounts[1]);
        rows.push_back(row);
        continue;
      }
      row.cost = StrToDouble(amounts[0]);
      row.proceeds = StrToDouble(amounts[1]);
      rows.push_back(row);
      if (amounts.size() == 3) {
        FileRow wash;
        wash.wash = true;
        wash.sold = row.sold;
        wash.adjustment = StrToDouble(amounts[2]);
        rows.push_back(wash);
      }
    } else if (detail && !l.empty()) {
      if (l[0] == 'P') description = l.substr(1);
      if (l[0] == 'D') dates.push_back(l.substr(1));
      if (l[0] == '$') amounts.push_back(l.substr(1));
    }
  }
  return rows;
}

// The gain/loss CSV (quoted description, acquired, sold, sales, cost, gain)
// and the UltraTax file (description, acquired, sold, sales, cost, ", ").
inline std::vector<FileRow> CsvRows(const std::string& text, bool header) {
  std::vector<FileRow> rows;
  const std::vector<std::string> lines = Lines(text);
  for (std::size_t i = header ? 1 : 0; i < lines.size(); ++i) {
    const std::vector<std::string> cells = Split(lines[i], ',');
    if (cells.size() < 5) continue;
    FileRow row;
    row.description = Unquoted(cells[0]);
    row.wash = EndsWithWashAdj(row.description);
    row.acquired = Unquoted(cells[1]);
    row.sold = Unquoted(cells[2]);
    row.proceeds = StrToDouble(Unquoted(cells[3]));
    row.cost = StrToDouble(Unquoted(cells[4]));
    row.adjustment = -row.cost;
    rows.push_back(row);
  }
  return rows;
}

// TaxWise entries: fields k x 10 + 1 to 5 of a page (description,
// acquired, sold, sales, cost); an adjustment has the negative adjustment
// as cost.
inline std::vector<FileRow> TaxWiseRows(const std::string& text) {
  std::map<std::pair<int, int>, std::vector<std::string>> entries;
  for (const std::string& l : Lines(text)) {
    const std::vector<std::string> words = Split(l, ' ');
    if (words.size() < 6 || words[0] != "227" || words[3] != "0" || words[4] != "0") continue;
    const int field = std::atoi(words[2].c_str());
    std::vector<std::string>& fields = entries[{std::atoi(words[1].c_str()), (field - 1) / 10}];
    fields.resize(5);
    fields[(field - 1) % 10] = l.substr(words[0].size() + words[1].size() + words[2].size() + 7);
  }
  std::vector<FileRow> rows;
  for (const auto& [slot, fields] : entries) {
    FileRow row;
    row.description = fields[0];
    row.wash = fields[0] == "Wash Adj.";
    row.acquired = fields[1];
    row.sold = fields[2];
    row.proceeds = StrToDouble(fields[3]);
    row.cost = StrToDouble(fields[4]);
    row.adjustment = -row.cost;
    rows.push_back(row);
  }
  return rows;
}

// The fixed-width file: "T", the description in 15, two dates of 8, the
// sales price and the cost in 8 characters each.
inline std::vector<FileRow> FixedWidthRows(const std::string& text) {
  std::vector<FileRow> rows;
  for (const std::string& l : Lines(text)) {
    if (l.size() < 52) continue;
    FileRow row;
    row.wash = l.compare(5, 9, "Wash Adj.") == 0;
    const std::string sold = l.substr(28, 8);
    row.sold = sold.substr(0, 2) + "/" + sold.substr(2, 2) + "/" + sold.substr(4, 4);
    row.proceeds = StrToDouble(l.substr(36, 8));
    row.cost = StrToDouble(l.substr(44, 8));
    row.adjustment = -row.cost;
    rows.push_back(row);
  }
  return rows;
}

}  // namespace qmtest::taxfiles
