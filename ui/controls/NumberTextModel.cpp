#include "ui/controls/NumberTextModel.h"

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A double holds this many decimal digits exactly: a longer number would be
// stored as another one (or, past the range of a double, as nothing).
constexpr std::size_t kMaxSignificantDigits = 15;

std::string Named(const std::string& field) { return field.empty() ? "This field" : "The " + field + " field"; }

}  // namespace

std::string NumberTextModel::Check(const std::string& text, const std::string& field, bool minusAllowed) {
  const std::string value = Trimmed(text);
  if (value.empty()) return {};
  std::size_t at = 0;
  bool minus = false;
  if (value[at] == '-') {
    minus = true;
    ++at;
  }
  if (at < value.size() && value[at] == '$') ++at;
  if (!minus && at < value.size() && value[at] == '-') {
    minus = true;
    ++at;
  }
  std::size_t end = value.size();
  if (end > at && value[end - 1] == '%') --end;
  bool digit = false;
  bool point = false;
  bool readable = at < end;
  // Digits since the last grouping comma (or the start), and whether a comma
  // was seen: a comma stands only between groups of three before the point.
  std::size_t groupDigits = 0;
  bool grouped = false;
  bool misgrouped = false;
  std::size_t significant = 0;
  for (std::size_t i = at; i < end && readable; ++i) {
    const char c = value[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      if (!point) ++groupDigits;
      if (significant > 0 || c != '0') ++significant;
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
  if (!readable || !digit)
    return Named(field) + " takes a number; \"" + text + "\" is not one. Please correct it.";
  if (misgrouped)
    return Named(field) + " takes a number; in \"" + text +
           "\" a comma does not stand between groups of three digits before the decimal point (as in "
           "1,234.50). Please correct it.";
  if (significant > kMaxSignificantDigits)
    return Named(field) + " takes numbers of at most " + std::to_string(kMaxSignificantDigits) +
           " significant digits; the number typed has " + std::to_string(significant) + ". Please correct it.";
  if (minus && !minusAllowed)
    return Named(field) + " takes no negative number; \"" + text + "\" is below zero. Please correct it.";
  return {};
}

std::string NumberTextModel::CheckAmount(const std::string& text, const std::string& field, bool minusAllowed) {
  const std::string value = Trimmed(text);
  if (!value.empty() && value.back() == '%')
    return Named(field) + " takes a number; \"" + text + "\" is not one. Please correct it.";
  return Check(text, field, minusAllowed);
}

std::string NumberTextModel::CheckWhole(const std::string& text, const std::string& field) {
  const std::string value = Trimmed(text);
  if (value.empty()) return {};
  if (!CheckAmount(text, field, true).empty() || value.find_first_of(".$") != std::string::npos)
    return Named(field) + " takes a whole number; \"" + text + "\" is not one. Please correct it.";
  return CheckAmount(text, field, false);
}

std::string NumberTextModel::Plain(const std::string& text) {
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

std::string NumberTextModel::CheckLength(const std::string& text, const std::string& field, std::size_t limit) {
  // Characters, not bytes, of the UTF-8 text.
  std::size_t count = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  if (count <= limit) return {};
  return Named(field) + " takes at most " + std::to_string(limit) + " characters; the text typed has " +
         std::to_string(count) + ". Please shorten it.";
}
