#include "core/NumberText.h"

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

NumberText::Fault NumberText::Read(const std::string& text, const Form& form, std::size_t* significantOut) {
  if (significantOut) *significantOut = 0;
  const std::string value = Trimmed(text);
  if (value.empty()) return Fault::kNone;
  // A count is judged as any number first; what is no whole number is then
  // named so, a minus aside.
  const bool whole = form.whole;
  const bool dollarTaken = form.dollar && !whole;
  const bool percentTaken = form.percent && !whole;
  std::size_t at = 0;
  bool minus = false;
  if (value[at] == '-') {
    minus = true;
    ++at;
  }
  bool dollar = false;
  if (at < value.size() && value[at] == '$') {
    dollar = true;
    ++at;
  }
  if (dollar && !minus && at < value.size() && value[at] == '-') {
    minus = true;
    ++at;
  }
  std::size_t end = value.size();
  bool percent = false;
  if (end > at && value[end - 1] == '%') {
    percent = true;
    --end;
  }
  bool digit = false;
  bool point = false;
  bool readable = at < end && (!dollar || dollarTaken) && (!percent || percentTaken);
  // Digits since the last grouping comma (or the start), and whether a comma
  // was seen: a comma stands only between groups of three before the point.
  std::size_t groupDigits = 0;
  bool grouped = false;
  bool misgrouped = false;
  std::size_t significant = 0;
  // Zeros after the point not yet followed by another digit: trailing zeros
  // (a spreadsheet's "1.000000000000000") leave the value as it is, so they
  // are no significant digits and make no fraction of a whole number.
  std::size_t trailingZeros = 0;
  bool fraction = false;
  for (std::size_t i = at; i < end && readable; ++i) {
    const char c = value[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      if (!point) {
        ++groupDigits;
        if (significant > 0 || c != '0') ++significant;
      } else if (c == '0') {
        if (significant > 0) ++trailingZeros;
      } else {
        significant += trailingZeros + 1;
        trailingZeros = 0;
        fraction = true;
      }
    } else if (c == '.' && !point) {
      if (grouped && groupDigits != 3) misgrouped = true;
      point = true;
    } else if (c == ',' && !point && digit) {
      // Thousands are grouped before the decimal point only: one to three
      // digits before the first comma, three between and after the others.
      if (groupDigits == 0 || groupDigits > 3 || (grouped && groupDigits != 3)) misgrouped = true;
      grouped = true;
      groupDigits = 0;
    } else {
      readable = false;
    }
  }
  if (readable && grouped && !point && groupDigits != 3) misgrouped = true;
  if (significantOut) *significantOut = significant;
  // A whole number may end in a point followed by zeros only ("5.00").
  const bool wholeFraction = fraction || (point && value[end - 1] == '.');
  if (whole && (!readable || !digit || misgrouped || wholeFraction || significant > kMaxSignificantDigits))
    return Fault::kNotWhole;
  if (!readable || !digit) return Fault::kNotANumber;
  if (misgrouped) return Fault::kMisgrouped;
  if (significant > kMaxSignificantDigits) return Fault::kTooManyDigits;
  if (minus && !form.minus) return Fault::kNegative;
  return Fault::kNone;
}

std::string NumberText::Plain(const std::string& text) {
  std::string plain;
  bool minus = false;
  for (const char c : Trimmed(text)) {
    if (c == '-')
      minus = true;
    else if ((c >= '0' && c <= '9') || c == '.')
      plain += c;
  }
  return minus ? "-" + plain : plain;
}
