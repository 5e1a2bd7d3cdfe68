#pragma once
#include <string>
#include <utility>
#include <vector>

class HTable;

// The running totals of one report or export run over gain/loss report rows,
// by holding-period class (index 1 short term, 2 long term, 3 very long term;
// index 0 is never written), with the row tables the rows go to, the links
// from each "Wash Adj." row to the row it adjusts, and the number form of the
// amount cells. The builders of HGainLossLines fill it; the caller reads the
// tables, links and totals afterwards. The tables and their rows belong to the
// caller.
class HReportTotals {
 public:
  // Rows of class c go to table c (short, long, very long term).
  HReportTotals(HTable* shortRows, HTable* longRows, HTable* veryLongRows);
  // One table for all three classes.
  explicit HReportTotals(HTable* rows);
  virtual ~HReportTotals();
  HReportTotals(const HReportTotals&) = delete;
  HReportTotals& operator=(const HReportTotals&) = delete;

  // The value rounded at the rounding precision.
  double RoundAmount(double value) const;
  // The amount text at the decimals (grouped, fixed decimals); without any
  // "$" or "," when the keep-formatting flag is off.
  std::string FormatCell(double value) const;
  // The row table of a class (1 to 3); null for any other class.
  HTable* GetTable(int heldClass) const;

  // Totals by class.
  std::vector<double> m_PostMay5Gain;
  std::vector<double> m_PostMay5Cost;
  std::vector<double> m_PostMay5Sales;
  std::vector<double> m_Gain;
  std::vector<double> m_Cost;
  std::vector<double> m_Sales;

  HTable* m_pShortRows = nullptr;
  HTable* m_pLongRows = nullptr;
  HTable* m_pVeryLongRows = nullptr;

  // Per class: (index of a "Wash Adj." row, index of the row it adjusts),
  // both in that class's table.
  std::vector<std::pair<int, int>> m_Links[4];

  bool m_bKeepFormatting = true;  // false: amount cells lose "$" and ","
  int m_nDecimals = 4;            // decimals of amount cells and description quantities
  int m_nRoundPrecision = 6;      // decimals of RoundAmount
  int m_nAcquiredDateMode = 0;    // DateAcquiredPref: 0 "Buy/Sell", 1 "Open/Close"
  bool m_bShowDateAcquired = false;  // the "date_acq" preference

 private:
  void ReadPreferences();
};
