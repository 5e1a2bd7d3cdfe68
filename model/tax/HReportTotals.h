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
//
// Every figure of a line follows one rounding rule, here, which the screens,
// the printouts and every tax file share: the sales price and the cost are
// rounded to the cent (to the shown decimals when fewer are shown), the gain
// is the sales price less the cost of those rounded figures, and a wash
// adjustment is the loss disallowed, never more than the loss so shown (the
// same figure the replacement's basis carries). Each line thus adds up as
// shown, and every view shows the same cents.
class HReportTotals {
 public:
  // The rounded figures of one line.
  struct LineFigures {
    double sales = 0.0;
    double cost = 0.0;
    double gain = 0.0;
  };
  // Line figures are rounded to the cent.
  static constexpr int kLineDecimals = 2;
  // The decimals line figures are rounded to where the view shows the given
  // decimals: the cent, or fewer when fewer are shown (a negative count
  // stands for the cent).
  static int LineDecimalsFor(int shownDecimals);
  // The line of a sales price and a cost at full precision.
  static LineFigures RoundLine(double sales, double cost, int lineDecimals);
  // The wash adjustment of a line of the (rounded) gain for a disallowed
  // loss at full precision: 0 for a gain or when nothing is disallowed; else
  // the disallowed loss rounded, at most the loss.
  static double WashAdjustment(double gain, double disallowed, int lineDecimals);

  // Rows of class c go to table c (short, long, very long term).
  HReportTotals(HTable* shortRows, HTable* longRows, HTable* veryLongRows);
  // One table for all three classes.
  explicit HReportTotals(HTable* rows);
  virtual ~HReportTotals();
  HReportTotals(const HReportTotals&) = delete;
  HReportTotals& operator=(const HReportTotals&) = delete;

  // The value rounded at the rounding precision.
  double RoundAmount(double value) const;
  // The rule above at this run's decimals.
  int LineDecimals() const { return LineDecimalsFor(m_nDecimals); }
  LineFigures RoundLine(double sales, double cost) const { return RoundLine(sales, cost, LineDecimals()); }
  double WashAdjustment(double gain, double disallowed) const {
    return WashAdjustment(gain, disallowed, LineDecimals());
  }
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
