// The gain/loss CSV and the two UltraTax CSV files of HExporter.
#include <string>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HTaxFileWriter.h"

namespace {

const char* const kWashAdj = "Wash Adj.";

// The date cell written in the second column: the date acquired (cell 2)
// when the acquired date is shown, else the date adjusted (cell 3).
int DateColumn(const HExportRequest& request) { return request.m_ShowDateAcquired ? 2 : 3; }

}  // namespace

int HExporter::WriteGainLossCsv() {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  bool header = false;
  const int dateColumn = DateColumn(*m_pRequest);
  std::string line;
  const auto write = [&](const HTable& rows, bool) {
    // The header goes before the first row, once the rows could be built.
    if (!header) out.Line("Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss");
    header = true;
    for (const HRow& row : rows) {
      line.clear();
      for (int cell : {1, dateColumn, 4, 5, 6, 7}) {
        if (cell != 1) line += ',';
        line += '"';
        line += row[cell];
        line += '"';
      }
      out.Line(line);
    }
    return rows.size();
  };
  if (!BuildReportRows(ReportMethodScheduleD, m_pRequest->m_Precision, false, write)) return -1;
  return out.Close() ? 0 : -1;
}

int HExporter::WriteUltraTaxScheduleD() {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  std::string lastDescription;
  std::string line;
  const auto write = [&](const HTable& rows, bool) {
    for (const HRow& row : rows) {
      if (row[1] == kWashAdj) {
        line = lastDescription + " " + kWashAdj;
      } else {
        line = row[1];
        lastDescription = row[1];
      }
      line += ',';
      line += DateAcquiredForTax(row);
      for (int cell : {4, 5, 6}) {
        line += ',';
        line += row[cell];
      }
      line += ", ";
      out.Line(line);
    }
    return rows.size();
  };
  if (!BuildReportRows(ReportMethodScheduleD, m_pRequest->m_Precision, false, write)) return -1;
  return out.Close() ? 0 : -1;
}

// Form 4797 rows have no adjusted date, so the date acquired is written
// whatever the request shows elsewhere.
int HExporter::WriteUltraTaxForm4797() {
  HTaxFileWriter out;
  if (!out.Open(m_pRequest->m_FilePath)) return -1;
  std::string line;
  const auto write = [&](const HTable& rows, bool) {
    for (const HRow& row : rows) {
      line = row[1];
      for (int cell : {2, 4, 5, 6}) {
        line += ',';
        line += row[cell];
      }
      line += ", ";
      out.Line(line);
    }
    return rows.size();
  };
  if (!BuildReportRows(ReportMethodMtoM, m_pRequest->m_Precision, false, write)) return -1;
  return out.Close() ? 0 : -1;
}
