/*
 * Checks and formats the text of two number fields, keeping the rules apart from any window.
 * GenericInputModel takes only plain digits with a point and checks separately from reading, so
 * Read is meant for text that Check took. NumericInputModel scans the syntax by hand, then
 * converts and tests the range in the same call, returning an empty string or a refusal that names
 * the allowed range. Neither model keeps state between checks.
 */
#include "ui/controls/InputModels.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "core/TextConv.h"

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string GenericInputModel::InitialText() const {
  // Six decimals would give "0.000000", which Check refuses, so zero is written as the one form it
  // takes.
  if (m_value == 0.0) return "0";
  // Six decimals with a point whatever the locale.
  char buf[400];
  // The largest double has 309 digits before the point, so 400 characters always suffice. 12.5
  // becomes "12.500000".
  const auto result = std::to_chars(buf, buf + sizeof buf, m_value, std::chars_format::fixed, 6);
  return std::string(buf, result.ptr);
}

std::string GenericInputModel::Check(const std::string& text) {
  if (text.empty()) return kRefused;
  int points = 0;
  for (char c : text) {
    if (c == '.')
      ++points;
    else if (!IsDigit(c))
      return kRefused;
  }
  // A leading point passes: ".5" is taken, "5." is not.
  if (points > 1 || text.back() == '.') return kRefused;
  // Only "0" itself stands for zero: "00" and "0.0" are refused.
  // (The text holds digits and points only, so it reads as 0 exactly when no
  // digit is other than 0.)
  if (text.find_first_of("123456789") == std::string::npos && text != "0") return kRefused;
  return {};
}

double GenericInputModel::Read(const std::string& text) { return StrToDouble(text); }

const std::vector<std::pair<unsigned int, std::string>>& GenericInputModel::HelpTexts() {
  static const std::vector<std::pair<unsigned int, std::string>> texts = {
      {1596, "Enter the value here."},
      {2, "Close the dialog without any operation."},
      {1, "Proceed with entered value."},
  };
  return texts;
}

std::string NumericInputModel::Prompt(const std::string& label) { return label.empty() ? kDefaultLabel : label; }

std::string NumericInputModel::Format(double value) {
  char buf[64];
  // Fifteen digits hide binary rounding: 0.1 + 0.2 shows as "0.3".
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, result.ptr);
}

std::string NumericInputModel::Refusal(const char* reason, bool negative) {
  // The reason must not be empty, since back() needs a character. A reason already ending in a
  // full stop gets only a blank, others get ". ".
  return std::string(reason) + (std::string(reason).back() == '.' ? " " : ". ") + "It takes " +
         FormatNumber(negative ? -kLimit : 0.0, true, 0, true) + " to " + FormatNumber(kLimit, true, 0, true) + ".";
}

std::string NumericInputModel::Check(const std::string& text, double& value, bool negative) {
  // Blanks around; a sign; digits with an optional fraction (or a fraction
  // alone); an optional exponent.
  std::size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  while (n > i && IsBlank(text[n - 1])) --n;
  const std::string number = text.substr(i, n - i);
  std::size_t p = 0;
  if (p < number.size() && (number[p] == '+' || number[p] == '-')) ++p;
  std::size_t digits = 0;
  while (p < number.size() && IsDigit(number[p])) ++p, ++digits;
  if (p < number.size() && number[p] == '.') {
    ++p;
    while (p < number.size() && IsDigit(number[p])) ++p, ++digits;
  }
  // Digits on either side of the point count together, so ".5" and "5." pass while "." and "+"
  // fail.
  if (digits == 0) return Refusal(kNotANumber, negative);
  if (p < number.size() && (number[p] == 'e' || number[p] == 'E')) {
    ++p;
    if (p < number.size() && (number[p] == '+' || number[p] == '-')) ++p;
    std::size_t expDigits = 0;
    while (p < number.size() && IsDigit(number[p])) ++p, ++expDigits;
    if (expDigits == 0) return Refusal(kNotANumber, negative);
  }
  if (p != number.size()) return Refusal(kNotANumber, negative);
  // Read without the locale: the point is the decimal point everywhere.
  const std::size_t from = (number[0] == '+') ? 1 : 0;
  double read = 0.0;
  // from_chars accepts a leading minus but no plus, which is why from skips a '+'. " -1.5e3 "
  // arrives here as "-1.5e3" and reads as -1500.
  const auto [end, error] = std::from_chars(number.data() + from, number.data() + number.size(), read);
  if (error == std::errc::result_out_of_range) return Refusal(kTooLarge, negative);
  if (error != std::errc() || end != number.data() + number.size()) return Refusal(kNotANumber, negative);
  // Both limits are included: 1000000000 is taken, 1000000000.5 is not.
  if (!std::isfinite(read) || read < -kLimit || read > kLimit) return Refusal(kTooLarge, negative);
  if (!negative && read < 0) return Refusal(kNegative, negative);
  // Written only after the last test, so a refusal leaves the caller's value as it was.
  value = read;
  return {};
}

const std::vector<std::pair<unsigned int, std::string>>& NumericInputModel::HelpTexts() {
  static const std::vector<std::pair<unsigned int, std::string>> texts = {
      {1663, "Enter some real value."},
      {1, "Click to Continue."},
  };
  return texts;
}
