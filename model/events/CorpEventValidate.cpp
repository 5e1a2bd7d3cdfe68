// The check of a new event row of a corporate-action file:
// CorpEventTable::Validate.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionWork.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/HTransDAO.h"

namespace {

// The right single quotation mark (U+2019) in UTF-8.
#define QM_RSQUO "\xE2\x80\x99"

// No event of the row's new id exists yet.
const char* const kNoEvent = "-1";
const int kHighestSequence = 999;

// A quantity as it is stored: to six places.
double Stored(double value) { return std::round(value * 1e6) / 1e6; }

// The check of a split's or reverse split's two quantities as stored; the
// message says which bound fails ("" when both hold).
std::string QuantityProblem(double multiple, double divisor) {
  for (const double value : {multiple, divisor})
    if (!(value > 0.0)) return "Quantity should be greater than 0.";
  for (const double value : {multiple, divisor})
    if (!(value < 1000.0)) return "Quantity should be less than 1000.";
  return std::string();
}

// The quantity of the slot rounded as it will be stored, written back.
double RoundQuantity(CorpActionRow& row, int slot) {
  const std::string text = Trim(row.Get(slot));
  const double value = StrToDouble(text);
  if (text.empty() || !std::isfinite(value)) return text.empty() ? 0.0 : value;
  const double rounded = Stored(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", rounded);
  row.Set(slot, buffer);
  return rounded;
}

bool Fail(std::string& message, const std::string& text) {
  message = text;
  return false;
}

}  // namespace

bool CorpEventTable::Validate(CorpActionRow& row, std::string& message) {
  HSymbolCache* symbols = HSymbolCache::Instance(false);

  // 1. The type: a whole number of the enumeration.
  const std::string typeText = Trim(row.Get(CorpActionRow::kEventType));
  const int type = IsSqlInteger(typeText) ? StrToInt(typeText) : -1;
  if (type < CorpEventTypeSplit || type > CorpEventTypeLiquidation)
    return Fail(message, "Invalid Corporate Action Type.");

  // 2. The date: one of the calendar ("00/00/0000" reads as month 0, day 0).
  const PackedTime parsed = ParseDateTime(row.Get(CorpActionRow::kEventDate));
  if (parsed == 0) return Fail(message, "Invalid Date format.");
  const HDateTime date(parsed);
  if (!CorpActionWork::IsCalendarDate(date))
    return Fail(message, "Invalid Date: \"" + Trim(row.Get(CorpActionRow::kEventDate)) +
                             "\" is not a date of the calendar.");
  // The years the program's own date fields take.
  if (date.GetYear() < FirstCalendarYear())
    return Fail(message, "Invalid Date: \"" + Trim(row.Get(CorpActionRow::kEventDate)) + "\" is before " +
                             std::to_string(FirstCalendarYear()) + ".");
  if (date.GetYear() > LastCalendarYear())
    return Fail(message, "Invalid Date: \"" + Trim(row.Get(CorpActionRow::kEventDate)) + "\" is after " +
                             std::to_string(LastCalendarYear()) + ".");

  // 3. Both symbols known; an empty target is the source itself.
  const std::string source = row.Get(CorpActionRow::kSymName);
  std::string target = row.Get(CorpActionRow::kSymNameTo);
  if (!symbols || !symbols->HasSymbol(source) ||
      (!target.empty() && target != source && !symbols->HasSymbol(target)))
    return Fail(message, "Error: One or more symbol missing in QM, can" QM_RSQUO "t apply CAs without symbols.");
  if (target.empty()) {
    target = source;
    row.Set(CorpActionRow::kSymNameTo, target);
  }

  // 4. Nothing after a Merge or Return of Capital removed the symbol.
  if (IsSymbolRemoved(source, kNoEvent))
    return Fail(message, "The Symbol " + source +
                             " has already been removed due to a \"Merge\" or \"Return Capital\" action");

  // 5. The sequence number.
  int seq = StrToInt(row.Get(CorpActionRow::kCaSeqNum));
  if (seq < 1 || seq > kHighestSequence) return Fail(message, "Sequence number should be less than 1000.");

  // 6. No applied event of the symbol after this one.
  if (HasConflictingEvent(source, date, seq, kNoEvent))
    return Fail(message,
                "Error: CA" QM_RSQUO "s already applied after this CA for this symbol, can" QM_RSQUO
                "t insert this Action.");

  // 7. A number taken on that day is replaced by the day's next free one.
  if (IsSequenceTaken(source, date, seq, kNoEvent)) {
    if (!GetNextSequence(source, date, seq))
      return Fail(message, "The sequence number must be unique for the symbol and date.");
    // The next free number may itself be out of range.
    if (seq > kHighestSequence) return Fail(message, "Sequence number should be less than 1000.");
    row.Set(CorpActionRow::kCaSeqNum, std::to_string(seq));
  }

  // 8. The fraction handling of the ratio types.
  if (type == CorpEventTypeSplit || type == CorpEventTypeRevSplit || type == CorpEventTypeMerge) {
    const std::string fractions = Trim(row.Get(CorpActionRow::kFracMgmtType));
    if (fractions.empty()) return Fail(message, "Invalid Fraction Management Type.");
    if (type != CorpEventTypeSplit && StrToInt(fractions) == FractMgmtCloseAtPrice &&
        !(StrToDouble(row.Get(CorpActionRow::kEventRemPrice)) > 0.0))
      return Fail(message, "Price of the Remaining Shares should be greater than 0.");
  }

  // 9. By type.
  // Checked as they will be stored (to six places): 999.9999999 is 1000.
  const double multiple = RoundQuantity(row, CorpActionRow::kEventMultiple);
  const double divisor = RoundQuantity(row, CorpActionRow::kEventDivisor);
  switch (type) {
    case CorpEventTypeSplit:
      if (const std::string problem = QuantityProblem(multiple, divisor); !problem.empty())
        return Fail(message, problem);
      if (!(multiple > divisor)) return Fail(message, "New Quantity should be greater than Old Quantity.");
      if (!CorpActionWork::RatioWithinBounds(multiple, divisor))
        return Fail(message, CorpActionWork::RatioBoundsMessage());
      break;
    case CorpEventTypeRevSplit:
      if (const std::string problem = QuantityProblem(multiple, divisor); !problem.empty())
        return Fail(message, problem);
      if (!(multiple < divisor)) return Fail(message, "New Quantity should be less than Old Quantity.");
      if (!CorpActionWork::RatioWithinBounds(multiple, divisor))
        return Fail(message, CorpActionWork::RatioBoundsMessage());
      break;
    case CorpEventTypeMerge: {
      if (source == target) return Fail(message, "It is not possible to Merge a Symbol into itself");
      HTransDAO trades;
      if (trades.CountSince(HDateTimeToSql(date), source))
        return Fail(message, "QM can not define corporate action because subsequent transactions exist.");
      if (HasLaterEventAsTarget(source, date))
        return Fail(message,
                    "Cannot define this action as another symbol is either Merging or Spining into " + source +
                        " after this date");
      if (symbols->GetSymbolType(source) != symbols->GetSymbolType(target))
        return Fail(message, "Cannot Merge Different Type of Symbols");
      // A merger's lots are reopened at new for old like a split's.
      if (!CorpActionWork::RatioWithinBounds(multiple, divisor))
        return Fail(message, CorpActionWork::RatioBoundsMessage());
      break;
    }
    case CorpEventTypeSpinOff: {
      if (source == target) return Fail(message, "A symbol cannot Spin off into itself");
      if (symbols->GetSymbolType(source) != symbols->GetSymbolType(target))
        return Fail(message, "Cannot Spin Off into a symbol of different Security Type");
      const double oldBasis = StrToDouble(row.Get(CorpActionRow::kOldBasis));
      const double newBasis = StrToDouble(row.Get(CorpActionRow::kNewBasis));
      if (oldBasis < 1.0 || oldBasis > 100.0)
        return Fail(message, "Old Cost Basis should be greater than 1 and less than 100.");
      if (newBasis < 1.0 || newBasis > 100.0)
        return Fail(message, "New Cost Basis should be greater than 1 and less than 100.");
      if (FindBySymbolsAndType(source, target))
        return Fail(message, "An action to SpinOff " + source + " into " + target + " is already defined.");
      break;
    }
    case CorpEventTypeReturnCapital:
      if (HasLaterEventAsTarget(source, date))
        return Fail(message,
                    "Cannot define this action as another symbol is either\n\"Merging\" or \"Spining\" into " +
                        source + " in a later date.");
      if (symbols->GetSymbolType(source) == SecurityTypeCash)
        return Fail(message, "QM cannot define a Return Capital action on a symbol of type Cash");
      break;
    default:
      // Equivalent Symbols and Liquidation: nothing further.
      break;
  }
  return true;
}
