// The line-numbered TaxWise file and the fixed-width record file of
// HExporter.
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HTaxFileWriter.h"

namespace {

constexpr std::size_t kSlotsPerPage = 50;

bool IsWashAdjRow(const HRow& row) {
  static const std::string kWashAdj = "Wash Adj.";
  const std::string& text = row[1];
  return text.size() >= kWashAdj.size() && text.compare(text.size() - kWashAdj.size(), kWashAdj.size(), kWashAdj) == 0;
}

// The entries of a TaxWise file: slot k of a page holds the fields
// k x 10 + 1 to k x 10 + 5.
class TaxWiseEntries {
 public:
  explicit TaxWiseEntries(HTaxFileWriter& out) : m_out(out) {}

  void Write(const std::string& description, const std::string& acquired, const std::string& sold,
             const std::string& sales, const std::string& cost) {
    const std::string values[5] = {Utf8Left(description, 11), acquired, sold, sales, cost};
    for (int f = 0; f < 5; ++f)
      m_out.Line("227 " + std::to_string(m_page) + " " + std::to_string(m_slot * 10 + f + 1) + " 0 0 " + values[f]);
    if (++m_slot == kSlotsPerPage) {
      m_slot = 0;
      ++m_page;
    }
  }

 private:
  HTaxFileWriter& m_out;
  int m_page = 1;
  std::size_t m_slot = 0;
};

// The text left-justified in a field of the width (in characters): cut when
// longer, padded with blanks when shorter.
std::string Field(const std::string& text, std::size_t width) {
  std::string out = Utf8Left(text, width);
  std::size_t length = Utf8Length(out);
  if (length < width) out.append(width - length, ' ');
  return out;
}

// "MMDDYYYY" of a "MM/DD/YYYY" cell.
std::string DateField(const std::string& cell) {
  std::string digits;
  for (char c : cell)
    if (c != '/') digits += c;
  return Field(digits, 8);
}

// An amount in its 8 characters; false when it does not fit (a cut amount
// would be a wrong figure).
bool AmountField(const std::string& cell, std::string& out) {
  if (cell.size() > 8) return false;
  out += Field(cell, 8);
  return true;
}

}  // namespace

int HExporter::WriteTaxWise() {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  HTable rows;
  // The file's amounts are whole dollars: each line's sales price and cost
  // rounded to the dollar, its gain the difference of those and its wash
  // adjustment never more than that loss, so every line adds up as written.
  // The disallowed loss carried between a pair's lines keeps the program's
  // precision (shares are always counted as held).
  if (!BuildRows(rows, ReportMethodScheduleD, 0, true, nullptr, g_nDefaultPrecision)) return -1;
  out.Line("36 1 0 0 0");
  int page = 0;
  for (std::size_t i = 0; i < rows.size(); i += kSlotsPerPage) out.Line("227 " + std::to_string(++page) + " 0 36 1");
  TaxWiseEntries entries(out);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HRow& row = rows[i];
    if (IsWashAdjRow(row)) continue;
    entries.Write(row[1], DateAcquiredForTax(row), row[4], row[5], row[6]);
    if (i + 1 < rows.size() && IsWashAdjRow(rows[i + 1])) {
      const HRow& adj = rows[i + 1];
      entries.Write(adj[1], DateAcquiredForTax(row), row[4], "0", adj[6]);
    }
  }
  rows.clear();
  return out.Close() ? 0 : -1;
}

int HExporter::WriteFixedWidth() {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  HTable rows;
  if (!BuildReportRows(rows, ReportMethodScheduleD, 2, false)) return -1;
  // Every line is made before any is written: an amount too wide for its
  // field fails the export before anything is written.
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  for (const HRow& row : rows) {
    std::string line = "T    " + Field(row[1], 15) + DateField(row[3]) + DateField(row[4]);
    if (!AmountField(row[5], line) || !AmountField(row[6], line)) return -1;
    line += "  ";
    lines.push_back(std::move(line));
  }
  rows.clear();
  for (const std::string& line : lines) out.Line(line);
  return out.Close() ? 0 : -1;
}
