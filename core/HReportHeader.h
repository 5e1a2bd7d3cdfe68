#pragma once
#include <string>

#include "core/HDateTime.h"

// The print labels that every printed report carries: edited by the
// print-labels dialog before printing and printed in each page's header and
// footer. All texts are empty and the date is 0 when made.
class HReportHeader {
 public:
  HReportHeader() = default;
  virtual ~HReportHeader() = default;
  HReportHeader(const HReportHeader&) = default;
  HReportHeader& operator=(const HReportHeader&) = default;

  std::string account;   // after "Account:"
  std::string broker;    // after "Broker:"
  std::string name;      // user or company, after "Name:"
  std::string taxId;     // tax reference id, after "ID:"
  std::string footNote;  // at the foot of every page
  std::string period;    // follows "Tax Year: " (or "Range:")
  HDateTime datePrinted; // printed as month/day/year
};
