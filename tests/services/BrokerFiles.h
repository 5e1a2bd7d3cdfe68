#pragma once
// Helpers of the broker-file import tests: fixture paths, files written for a
// test, the import logs of a folder and stored rows.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"

namespace brokerfiles {

using Rows = std::vector<std::vector<std::string>>;

// A file written for the tests, under tests/services/fixtures.
inline std::string Fixture(const std::string& name) { return std::string(QM_SERVICES_FIXTURES) + "/" + name; }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// The lines joined, each ended by the given line end.
inline std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// Every regular file below the folder, as paths relative to it, sorted.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// The log's lines without their time stamps (the second tab-separated
// field), the import's path replaced by "{file}".
inline std::vector<std::string> LogLines(const std::string& logPath, const std::string& importedFile = "") {
  std::istringstream in(ReadBytes(logPath));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    const size_t first = line.find('\t');
    if (first != std::string::npos) {
      const size_t second = line.find('\t', first + 1);
      if (second != std::string::npos) line.erase(first, second - first);
    }
    if (!importedFile.empty()) {
      const size_t at = line.find(importedFile);
      if (at != std::string::npos) line.replace(at, importedFile.size(), "{file}");
    }
    lines.push_back(line);
  }
  return lines;
}

// The lines of a golden log of the fixtures.
inline std::vector<std::string> GoldenLines(const std::string& name) {
  std::istringstream in(ReadBytes(Fixture(name)));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The one log file of the folder; empty when there is none or more than one.
inline std::string OnlyLog(const std::string& folder) {
  std::vector<std::string> files = FilesBelow(folder);
  return files.size() == 1 ? folder + "/" + files.front() : std::string();
}

// The rows of a select: dates as "MM/DD/YYYY HH:MM:SS", enumerations as
// numbers, amounts as six-decimal texts with grouping.
inline Rows Select(const std::string& sql) {
  DBQueryResult result;
  Rows rows;
  if (!Database::Instance()->Select(sql, result, true, false, true)) return {{"<select failed>"}};
  for (const auto& row : result) rows.emplace_back(row.begin(), row.end());
  return rows;
}

// The stored trades: action, position, type, quantity, price, commission,
// fees, total, trade and settlement dates, symbol and account, by id.
inline Rows StoredTrades() {
  return Select(
      "select trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, trans_sec_fee, "
      "trans_total, trans_dttrade, trans_dtsettle, sym_name, acct_id from trans_table order by trans_id");
}

// The symbols that are not seeded: name, research name, CUSIP, type,
// expiration, strike, contract size, underlying and description.
inline Rows StoredSymbols() {
  return Select(
      "select sym_name, sym_research, sym_cusid, sym_type, sym_exp_date, sym_strike, sym_cont_size, sym_under, "
      "sym_desc from sym_table where sym_desc not like 'Default %' and sym_type <> 10 order by sym_name");
}

}  // namespace brokerfiles
