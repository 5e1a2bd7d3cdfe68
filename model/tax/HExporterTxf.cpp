// The TXF files of HExporter: Schedule D with separate adjustment records
// (version 36), Schedule D with washed lots in records of their own format
// (version 042) and Form 4797 (version 39).
#include <string>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HTaxFileWriter.h"

namespace {

// True when the row is a wash adjustment ("Wash Adj." at the end of cell 1).
bool IsWashAdjRow(const HRow& row) {
  static const std::string kWashAdj = "Wash Adj.";
  const std::string& text = row[1];
  return text.size() >= kWashAdj.size() && text.compare(text.size() - kWashAdj.size(), kWashAdj.size(), kWashAdj) == 0;
}

bool NextIsWashAdj(const HTable& rows, std::size_t i) { return i + 1 < rows.size() && IsWashAdjRow(rows[i + 1]); }

// "D" and the date; "D" alone for the zero date.
void WriteDateLine(HTaxFileWriter& out, const std::string& cell) {
  if (cell == "00/00/0000")
    out.Line("D");
  else
    out.Line("D", cell);
}

const char* TermCode(const HRow& row) { return row[9] == "1" ? "N323" : "N321"; }

// The head of a detail record of the row's term: copy 1, line 1.
void WriteRecordHead(HTaxFileWriter& out, const HRow& row) {
  out.Line("TD");
  out.Line(TermCode(row));
  out.Line("C1");
  out.Line("L1");
}

// The lines of a detail record from "P" to the two amounts (cost, then sales
// price). The date acquired is the one the row's term is measured from.
void WriteLotLines(HTaxFileWriter& out, const HRow& row) {
  out.Line("P", row[1]);
  WriteDateLine(out, DateAcquiredForTax(row));
  WriteDateLine(out, row[4]);
  out.Line("$", row[6]);
  out.Line("$", row[5]);
}

// How many leading rows of a batch a writer that looks at the row after each
// one can write now: all at the end, else all but the last.
std::size_t RowsReady(const HTable& rows, bool last) { return last || rows.empty() ? rows.size() : rows.size() - 1; }

}  // namespace

void HExporter::WriteTxfHeader(HTaxFileWriter& out, const char* version) {
  out.Line(version);
  out.Line("AQuillmark");
  out.Line("D", DateToText(HDateTime::Now()));
  out.Line("^");
}

int HExporter::WriteTxfScheduleD36(int precision, bool washAsProceeds) {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  WriteTxfHeader(out, "V36");
  if (!out.Flush()) return -1;
  const std::string zero = FormatAmount(0.0, precision, false);
  const auto write = [&](const HTable& rows, bool last) {
    const std::size_t ready = RowsReady(rows, last);
    for (std::size_t i = 0; i < ready; ++i) {
      const HRow& row = rows[i];
      if (IsWashAdjRow(row)) continue;
      WriteRecordHead(out, row);
      WriteLotLines(out, row);
      out.Line("^");
      if (!NextIsWashAdj(rows, i)) continue;
      const HRow& adj = rows[i + 1];
      WriteRecordHead(out, adj);
      out.Line("P", adj[1]);
      WriteDateLine(out, DateAcquiredForTax(row));
      WriteDateLine(out, row[4]);
      if (washAsProceeds) {
        out.Line("$", zero);
        out.Line("$", FormatNumber(-StrToDouble(adj[6]), false, precision, true));
      } else {
        out.Line("$", adj[6]);
        out.Line("$", zero);
      }
      out.Line("^");
    }
    return ready;
  };
  if (!BuildReportRows(ReportMethodScheduleD, precision, true, write)) return -1;
  return out.Close() ? 0 : -1;
}

// Version 042: a lot followed by its wash adjustment is one record of format
// 5 (code 321 or 323 by its own term) whose sixth line is the disallowed
// loss; other lots are records of format 4. The adjustment row itself is
// never written.
int HExporter::WriteTxfScheduleD42(int precision) {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  WriteTxfHeader(out, "V042");
  if (!out.Flush()) return -1;
  const auto write = [&](const HTable& rows, bool last) {
    const std::size_t ready = RowsReady(rows, last);
    for (std::size_t i = 0; i < ready; ++i) {
      const HRow& row = rows[i];
      if (IsWashAdjRow(row)) continue;
      WriteRecordHead(out, row);
      WriteLotLines(out, row);
      if (NextIsWashAdj(rows, i)) out.Line("$", rows[i + 1][7]);
      out.Line("^");
    }
    return ready;
  };
  if (!BuildReportRows(ReportMethodScheduleD, precision, false, write)) return -1;
  return out.Close() ? 0 : -1;
}

int HExporter::WriteTxfForm4797(int precision) {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  WriteTxfHeader(out, "V39");
  if (!out.Flush()) return -1;
  const auto write = [&](const HTable& rows, bool) {
    for (const HRow& row : rows) {
      out.Line("TD");
      out.Line("N421");
      WriteLotLines(out, row);
      out.Line("^");
    }
    return rows.size();
  };
  if (!BuildReportRows(ReportMethodMtoM, precision, false, write)) return -1;
  return out.Close() ? 0 : -1;
}
