#pragma once
// The gain/loss report of every account over one year, as its CSV export
// writes it.
#include <initializer_list>
#include <string>

#include "core/HDateTime.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "tests/support/TestHelpers.h"

namespace qmtest {

// The header line of the CSV.
inline const char* const kGainLossHeader = "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n";

// One line of the CSV: description, dates acquired and sold, proceeds, cost
// and gain, each quoted.
inline std::string GainLossLine(std::initializer_list<const char*> fields) {
  std::string line;
  for (const char* field : fields) line += (line.empty() ? "\"" : ",\"") + std::string(field) + "\"";
  return line + "\r\n";
}

// The CSV written into the folder, header included; "<failed>" when the
// export fails, "<missing>" when it wrote no file.
inline std::string GainLossCsv(const std::string& folder, int year) {
  HExportRequest request;
  request.m_AcctId = "-1";
  request.m_AcctName = "All Accounts";
  request.m_FilePath = folder + "/report" + std::to_string(year) + ".csv";
  request.m_DateFrom = HDateTime(year, 1, 1, 0, 0, 0);
  request.m_DateTo = HDateTime(year, 12, 31, 23, 59, 59);
  request.m_Precision = 2;
  HExporter exporter;
  if (exporter.Export(30, &request) != 0) return "<failed>";
  return ReadBytes(request.m_FilePath, "<missing>");
}

}  // namespace qmtest
