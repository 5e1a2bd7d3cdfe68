#pragma once
#include <string>
#include <vector>

#include "core/HDateTime.h"

// The corporate event being applied, read from one row of the event store's
// pending events (the 25 columns of a CorpActionRow, dates as packed values,
// the type as a number, amounts as plain numbers).
class CorpActionWork {
 public:
  CorpActionWork() = default;
  virtual ~CorpActionWork() = default;

  // Fills the work from the row: id, type, date, prices, fraction handling,
  // symbols, the spin-off allocation and, for splits, reverse splits and
  // mergers, the ratio new over old, unrounded (1.0 for a liquidation). False for a row
  // that is too short, without an id above 0 or without a date.
  bool Fill(const std::vector<std::string>& row);

  // The distribution per unit of a Return of Capital: event_price, or the
  // remaining-shares price when event_price is empty (corporate-action files
  // carry only the closing price).
  double GetDistribution() const { return m_PriceGiven ? m_Price : m_RemPrice; }
  // A lot's quantity and unit price after a split, reverse split or merger:
  // quantity x new / old and price x old / new from the event's two numbers,
  // each rounded once to the stored places, so that 99 shares 1 for 3 are 33.
  double NewQuantity(double quantity) const;
  double NewPrice(double price) const;
  // The spin-off multiplier (event_multiple / event_divisor); 0 when the
  // divisor is 0.
  double GetSpinOffMultiple() const;

  // Whether a ratio of new for old (a split, reverse split or merger) keeps
  // every lot it closes: new / old at least 0.001 (both numbers above 0).
  // Quantities are stored to six places, so a lot of q shares becomes
  // q x new / old rounded there; below 0.001 a lot of under 0.0005 share,
  // and with ratios such as 0.000001 every ordinary lot, would round to no
  // shares and vanish with its basis. A ratio above 1 loses no lot (its
  // basis is carried whole, the price's rounding in the basis adjustment),
  // so above it the numbers' own range (each below 1000) is the only limit.
  // The numbers are compared in the stored six-place form, so the bound
  // itself passes.
  static bool RatioWithinBounds(double newQuantity, double oldQuantity);
  // The refusal of a ratio below that bound, naming it and why.
  static const char* RatioBoundsMessage();

  // Whether the date is one of the calendar: a year from 1, a month of 1 to
  // 12, a day the month has, and a time of day. A file's "00/00/0000" reads
  // as a date of month 0, day 0, which no action can be dated.
  static bool IsCalendarDate(const HDateTime& date);
  // Why an action as stored can never be applied, in words that follow
  // "it cannot be applied: " (its date is no calendar date, its two numbers
  // give no ratio, its fraction handling is unknown); empty when it can be.
  std::string UnappliableReason() const;

  int m_Id = -1;
  int m_Type = -1;
  HDateTime m_Date;
  double m_Ratio = 0.0;
  double m_Multiple = 0.0;
  double m_Divisor = 0.0;
  double m_Price = 0.0;
  bool m_PriceGiven = false;
  double m_RemPrice = 0.0;
  int m_FractMgmt = 0;
  std::string m_Symbol;
  std::string m_SymbolTo;
  double m_OldBasis = 0.0;
  double m_NewBasis = 0.0;
};
