/*
 * Reads one stored event row into typed members, then works out what the action makes of a lot and
 * whether it can be applied at all. Fill comes first: NewQuantity, NewPrice, GetSpinOffMultiple
 * and UnappliableReason only read the members it sets. Fill refuses just rows without an id or
 * date, so a filled action may still have an impossible date or no ratio, which UnappliableReason
 * reports. The static checks need no filled object.
 */
#include "model/events/CorpActionWork.h"

#include <cmath>
#include <cstdint>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "model/events/CorpEventTable.h"

namespace {

bool IsBlank(const std::string& text) { return Trim(text).empty(); }

}  // namespace

bool CorpActionWork::Fill(const std::vector<std::string>& row) {
  if (row.size() < CorpActionRow::kFieldCount) return false;
  const std::string id = Trim(row[CorpActionRow::kEventId]);
  if (id.empty() || StrToInt(id) < 1) return false;
  m_Id = StrToInt(id);
  // A blank type becomes -1, as in an object never filled, instead of whatever number an empty
  // text reads as.
  m_Type = IsBlank(row[CorpActionRow::kEventType]) ? -1 : StrToInt(row[CorpActionRow::kEventType]);
  // The pending events come with packed dates; a typed date is read too.
  m_Date = HDateTime(ParseDateTime(Trim(row[CorpActionRow::kEventDate])));
  if (m_Date.IsZero()) return false;
  m_Multiple = StrToDouble(row[CorpActionRow::kEventMultiple]);
  m_Divisor = StrToDouble(row[CorpActionRow::kEventDivisor]);
  m_PriceGiven = !IsBlank(row[CorpActionRow::kEventPrice]);
  m_Price = StrToDouble(row[CorpActionRow::kEventPrice]);
  m_RemPrice = StrToDouble(row[CorpActionRow::kEventRemPrice]);
  m_FractMgmt = StrToInt(row[CorpActionRow::kFracMgmtType]);
  m_Symbol = row[CorpActionRow::kSymName];
  m_SymbolTo = row[CorpActionRow::kSymNameTo];
  // Without a target the action stays within its own symbol, so later code can use m_SymbolTo
  // without testing for blank.
  if (Trim(m_SymbolTo).empty()) m_SymbolTo = m_Symbol;
  // Cleared first, so that an object filled a second time keeps no ratio or basis of the earlier
  // event.
  m_Ratio = 0.0;
  m_OldBasis = m_NewBasis = 0.0;
  switch (m_Type) {
    case CorpEventTypeSplit:
    case CorpEventTypeRevSplit:
    case CorpEventTypeMerge:
      m_Ratio = m_Divisor != 0.0 ? m_Multiple / m_Divisor : 0.0;
      break;
    case CorpEventTypeSpinOff:
      m_OldBasis = StrToDouble(row[CorpActionRow::kOldBasis]);
      m_NewBasis = StrToDouble(row[CorpActionRow::kNewBasis]);
      break;
    case CorpEventTypeLiquidation:
      m_Ratio = 1.0;
      break;
    default:
      break;
  }
  return true;
}

double CorpActionWork::NewQuantity(double quantity) const {
  return m_Divisor != 0.0 ? RoundTo(quantity * m_Multiple / m_Divisor, 6) : 0.0;
}

double CorpActionWork::NewPrice(double price) const {
  // The inverse of NewQuantity, which keeps the basis: 100 shares at 30, 3 for 2, become 150 at
  // 20, both 3000. The multiple divides here, so it is the one tested for 0.
  return m_Multiple != 0.0 ? RoundTo(price * m_Divisor / m_Multiple, 6) : 0.0;
}

double CorpActionWork::GetSpinOffMultiple() const { return m_Divisor != 0.0 ? m_Multiple / m_Divisor : 0.0; }

bool CorpActionWork::RatioWithinBounds(double newQuantity, double oldQuantity) {
  // The six-place integers the table stores; both numbers are below 1000
  // where they are entered, so the products stay far inside 64 bits.
  if (!std::isfinite(newQuantity) || !std::isfinite(oldQuantity)) return false;
  // At this limit the scaled value is 1e15 and the product below 1e18, still within 64 bits.
  if (std::fabs(newQuantity) > 1e9 || std::fabs(oldQuantity) > 1e9) return false;
  const std::int64_t numerator = std::llround(newQuantity * 1e6);
  const std::int64_t denominator = std::llround(oldQuantity * 1e6);
  if (numerator <= 0 || denominator <= 0) return false;
  // The quotient is compared without dividing: 0.001 for 1 gives 1000 x 1000 against 1000000,
  // which passes.
  return numerator * 1000 >= denominator;
}

const char* CorpActionWork::RatioBoundsMessage() {
  return "New Quantity divided by Old Quantity should be at least 0.001, so that every lot of a thousandth of a share "
         "or more keeps shares after it.";
}

bool CorpActionWork::IsCalendarDate(const HDateTime& date) {
  if (date.IsZero()) return false;
  const int month = date.GetMonth();
  if (date.GetYear() < 1 || month < 1 || month > 12) return false;
  // DaysInMonth is asked only once the month is known to be 1 to 12.
  if (date.GetDay() < 1 || date.GetDay() > HDateTime::DaysInMonth(month, date.GetYear())) return false;
  return date.GetHour() < 24 && date.GetMinute() < 60 && date.GetSecond() < 60;
}

std::string CorpActionWork::UnappliableReason() const {
  if (!IsCalendarDate(m_Date)) return "its date is not a date of the calendar";
  switch (m_Type) {
    case CorpEventTypeSplit:
    case CorpEventTypeRevSplit:
    case CorpEventTypeMerge:
      // Written as a negated comparison so that a NaN is refused too.
      if (!(m_Multiple > 0.0) || !(m_Divisor > 0.0)) return "its new and old quantities give no ratio";
      if (m_FractMgmt < FractMgmtRetainFractions || m_FractMgmt > FractMgmtCloseAtPrice)
        return "its fraction handling is not one of Retain, Close or Close @ Price";
      break;
    default:
      break;
  }
  return {};
}
