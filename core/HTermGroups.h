#pragma once
#include <ostream>

#include "core/HDateTime.h"

// The holding-period class of a lot opened on one date and closed on
// another: 1 "ST", 2 "LT" or 3 "VLT" (HeldType). This is the one rule for
// every holding term in the program and in the conversion of old data.
//
// Only the calendar dates count, never the time of day. The holding period
// starts on the day after the opening date; the lot is long term when the
// closing date is on or after that start day one year later, and very long
// term when it is on or after the start day five years later. A start day of
// 29 February counts in a year without one as 1 March. A close before the
// open is short term.
//
// Bought 15 March 2003 and sold on 15 March 2004 is short, on 16 March 2004
// long; bought 28 February 2023 (start 1 March 2023) and sold on 29 February
// 2024 is short, on 1 March 2024 long.
int HoldingPeriodClass(const HDateTime& open, const HDateTime& close);
// The same for the packed values of the two dates.
int HoldingPeriodClass(PackedTime open, PackedTime close);

// The class of a matched lot: a short sale closed by a purchase is short
// term whatever the dates (the shares delivered were held a day or less);
// any other lot by HoldingPeriodClass.
int LotHoldingClass(const HDateTime& open, const HDateTime& close, bool shortSale);

// Amounts by holding term: a plain value of three doubles.
struct HTermGroups {
  double m_dShort = 0.0;     // holding period class 1
  double m_dLong = 0.0;      // holding period class 2
  double m_dVeryLong = 0.0;  // holding period class 3

  // Adds the amount to the member chosen by HoldingPeriodClass(open, close).
  void Add(const HDateTime& open, const HDateTime& close, double amount);
  // The same for a lot of the given kind (LotHoldingClass).
  void Add(const HDateTime& open, const HDateTime& close, double amount, bool shortSale);
  // Adds the amount to the member of the holding-period class (HeldType 3
  // very long, 2 long, any other short).
  void AddToClass(int heldType, double amount) {
    if (heldType == 3)
      m_dVeryLong += amount;
    else if (heldType == 2)
      m_dLong += amount;
    else
      m_dShort += amount;
  }
  // The sum of the three members.
  double Total() const { return m_dShort + m_dLong + m_dVeryLong; }
  // All three members 0.
  void Reset() { m_dShort = m_dLong = m_dVeryLong = 0.0; }

  // Writes the value as an element "HTermGroups" at the given depth (tabs),
  // with the three members one level deeper, one line each. Part of the pair
  // model's dumps: defined with them in the model library.
  void dump(std::ostream& out, int depth) const;
};
