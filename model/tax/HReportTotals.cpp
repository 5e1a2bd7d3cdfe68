/*
 * Holds the totals and settings of one report run and applies the shared rounding to its amounts.
 * The constructor reads the preferences once, so a later change of them does not reach an existing
 * object. A line goes through RoundLine first, and WashAdjustment then takes its rounded gain;
 * RoundAmount works at a separate precision of its own.
 */
#include "model/tax/HReportTotals.h"

#include <algorithm>

#include "core/EnumTypes.h"
#include "core/HTable.h"
#include "core/TextConv.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"

HReportTotals::HReportTotals(HTable* shortRows, HTable* longRows, HTable* veryLongRows)
    : m_PostMay5Gain(4, 0.0),
      m_PostMay5Cost(4, 0.0),
      m_PostMay5Sales(4, 0.0),
      m_Gain(4, 0.0),
      m_Cost(4, 0.0),
      m_Sales(4, 0.0),
      m_pShortRows(shortRows),
      m_pLongRows(longRows),
      m_pVeryLongRows(veryLongRows) {
  ReadPreferences();
}

HReportTotals::HReportTotals(HTable* rows) : HReportTotals(rows, rows, rows) {}

HReportTotals::~HReportTotals() = default;

// Without a session or preferences the date settings keep their defaults; the precision is set
// either way.
void HReportTotals::ReadPreferences() {
  m_nRoundPrecision = g_nDefaultPrecision;
  HSession* session = HSession::Instance();
  const CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  if (!prefs) return;
  m_nAcquiredDateMode = prefs->GetInt(ClientPrefAcquiredDatePref);
  m_bShowDateAcquired = prefs->GetBool(ClientPrefDateAcquire);
}

int HReportTotals::LineDecimalsFor(int shownDecimals) {
  // 4 shown decimals give 2, 0 gives 0, and -1 gives 2.
  return shownDecimals >= 0 && shownDecimals < kLineDecimals ? shownDecimals : kLineDecimals;
}

// Sales 10.004 and cost 5.006 give 10.00 - 5.01 = 4.99, though the exact difference would round to
// 5.00.
HReportTotals::LineFigures HReportTotals::RoundLine(double sales, double cost, int lineDecimals) {
  LineFigures line;
  line.sales = RoundTo(sales, lineDecimals);
  line.cost = RoundTo(cost, lineDecimals);
  // The difference of two rounded figures, rid of the binary remainder.
  line.gain = RoundTo(line.sales - line.cost, lineDecimals);
  return line;
}

double HReportTotals::WashAdjustment(double gain, double disallowed, int lineDecimals) {
  // Written as negated tests so that a NaN also gives 0.
  if (!(gain < 0.0) || !(disallowed > 0.0)) return 0.0;
  const double loss = RoundTo(-gain, lineDecimals);
  // A gain of -12.30 with 20.00 disallowed gives 12.30; with 5.004 disallowed it gives 5.00.
  return std::clamp(RoundTo(disallowed, lineDecimals), 0.0, loss);
}

double HReportTotals::RoundAmount(double value) const { return RoundTo(value, m_nRoundPrecision); }

std::string HReportTotals::FormatCell(double value) const {
  // The amount text holds no "$"; without formatting it loses its commas.
  return m_bKeepFormatting ? FormatAmount(value, m_nDecimals, false) : FormatAmountUngrouped(value, m_nDecimals, false);
}

HTable* HReportTotals::GetTable(int heldClass) const {
  switch (heldClass) {
    case 1: return m_pShortRows;
    case 2: return m_pLongRows;
    case 3: return m_pVeryLongRows;
    default: return nullptr;
  }
}
