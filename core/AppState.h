#pragma once
#include <map>
#include <string>

#include "core/HCriticalSection.h"
#include "core/HDateTime.h"

// A report's date range as the report screens select it: a year and tax
// period, or a calendar range from one date to another.
struct ReportRangeSelection {
  // Set when the range is a tax period (year and period), clear for a
  // calendar range (from and to dates).
  bool m_bTaxPeriod = false;
  // The selected year as a 1-based position in the year list that starts at
  // FirstYear(); 0 when no year is selected.
  int m_nYearIndex = 0;
  // The selected PeriodType value.
  int m_nPeriodType = 0;
  // The dates of a calendar range.
  COleDateTime m_From;
  COleDateTime m_To;
};

// The program's application state, owned by the user-interface shell: its
// named values and the current report range.
class CQuillmarkApp {
 public:
  CQuillmarkApp();
  virtual ~CQuillmarkApp();
  CQuillmarkApp(const CQuillmarkApp&) = delete;
  CQuillmarkApp& operator=(const CQuillmarkApp&) = delete;

  // The value under a key; empty when the key was never set.
  std::string GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value);
  bool HasValue(const std::string& key) const;

  // The report currency code (key "rpt_cur"); empty when never set.
  std::string GetReportCurrency() const;
  void SetReportCurrency(const std::string& code);

  // The current report range, read by the print labels.
  ReportRangeSelection m_ReportRange;

 private:
  mutable HCriticalSection m_lock;
  std::map<std::string, std::string> m_values;
};

// The program-wide application object: the one installed with
// SetQuillmarkApp, else a default instance that lives as long as the process.
CQuillmarkApp* GetQuillmarkApp();
// Installs the program-wide application object (not owned); null goes back to
// the default instance.
void SetQuillmarkApp(CQuillmarkApp* app);
