#pragma once
#include <string>

#include "core/HDateTime.h"

// What one tax or CSV export is asked to write: filled by the caller, read by
// HExporter and its file writers.
class HExportRequest {
 public:
  HExportRequest() = default;
  virtual ~HExportRequest() = default;
  HExportRequest(const HExportRequest&) = default;
  HExportRequest& operator=(const HExportRequest&) = default;

  std::string m_AcctId;    // account id as text; "-1" for all accounts
  std::string m_AcctName;  // the account chosen; "All Accounts" or empty means all accounts
  std::string m_FilePath;  // output file
  HDateTime m_DateTo;      // last closing-trade date, inclusive
  HDateTime m_DateFrom;    // first closing-trade date, inclusive
  int m_Precision = 0;     // decimals of amounts
  // The "date_acq" preference: true writes the date acquired, false the date
  // adjusted, in the CSV files.
  bool m_ShowDateAcquired = false;
  bool m_ByIdList = false;  // transaction history: the transactions of m_IdList
  std::string m_IdList;     // transaction ids joined by commas
};
