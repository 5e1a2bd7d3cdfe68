/*
 * Reads a typed date in one splitter, which looks at the shape alone, and builds the other answers
 * on it. IsComplete stops at the shape, FinishesPart adds the caret's place, and Check goes on to
 * the calendar and the range before it hands the day out. The functions keep no state between
 * calls, so they may be called in any order.
 */
#include "ui/controls/DateTextModel.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '-' || c == '.'; }

// isdigit is undefined for negative values, which a plain char holds for bytes above 127 where
// char is signed; the cast prevents that.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])) != 0) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0) --end;
  return text.substr(begin, end - begin);
}

// The digit groups of a whole date (month, day, year), or false.
bool Split(const std::string& typed, int& month, int& day, int& year) {
  const std::string text = Trimmed(typed);
  // Eight characters need not be MMDDYYYY: "1/2/2024" has eight too, fails the digit test and goes
  // on to the separator reading.
  if (text.size() == 8) {
    bool digits = true;
    for (char c : text) digits = digits && IsDigit(c);
    if (digits) {
      month = std::stoi(text.substr(0, 2));
      day = std::stoi(text.substr(2, 2));
      year = std::stoi(text.substr(4, 4));
      return true;
    }
  }
  std::vector<std::string> parts(1);
  char separator = 0;
  for (char c : text) {
    if (IsDigit(c)) {
      parts.back() += c;
    } else if (IsSeparator(c)) {
      // One kind of separator in a date.
      if (separator != 0 && c != separator) return false;
      separator = c;
      parts.emplace_back();
    } else {
      return false;
    }
  }
  if (parts.size() != 3) return false;
  // An empty part comes from doubled or leading separators, as in "1//2024". The length limits
  // also keep stoi from throwing on empty or overlong digits.
  if (parts[0].empty() || parts[0].size() > 2 || parts[1].empty() || parts[1].size() > 2 || parts[2].size() != 4)
    return false;
  month = std::stoi(parts[0]);
  day = std::stoi(parts[1]);
  year = std::stoi(parts[2]);
  return true;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysIn(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table; Check tests that before it calls here.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Year, month and day as one number whose order is the calendar's: 5 March 2024 gives 20240305.
long Key(const CalendarDay& d) { return (static_cast<long>(d.year) * 100 + d.month) * 100 + d.day; }

}  // namespace

bool DateTextModel::IsComplete(const std::string& text) {
  int month = 0;
  int day = 0;
  int year = 0;
  return Split(text, month, day, year);
}

bool DateTextModel::FinishesPart(const std::string& text, int caret) {
  if (!IsComplete(text) || caret <= 0 || caret > static_cast<int>(text.size())) return false;
  const std::size_t at = static_cast<std::size_t>(caret);
  // The caret ends a run of digits.
  if (!IsDigit(text[at - 1]) || (at < text.size() && IsDigit(text[at]))) return false;
  std::size_t begin = at;
  while (begin > 0 && IsDigit(text[begin - 1])) --begin;
  const std::size_t run = at - begin;
  if (run == 8) return true;
  int separators = 0;
  for (std::size_t i = 0; i < begin; ++i) separators += IsSeparator(text[i]) ? 1 : 0;
  // In "03/15/2024" a caret at 5 gives a run of 2 after one separator, which is full width; in
  // "3/15/2024" a caret at 1 gives a run of 1, which is not.
  return run == (separators == 2 ? 4u : 2u);
}

std::string DateTextModel::Show(const CalendarDay& day) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", day.month, day.day, day.year);
  return buffer;
}

std::string DateTextModel::Check(const std::string& text, const std::string& field, const CalendarDay& first,
                                 const CalendarDay& last, CalendarDay& out) {
  const std::string range = "from " + Show(first) + " to " + Show(last);
  const std::string name = field.empty() ? std::string("the date field") : field;
  CalendarDay typed;
  if (!Split(text, typed.month, typed.day, typed.year) || typed.year < 1 || typed.month < 1 || typed.month > 12 ||
      typed.day < 1 || typed.day > DaysIn(typed.year, typed.month)) {
    return "\"" + Trimmed(text) + "\" in " + name + " is not a date. Please type a date " + range +
           " as MM/DD/YYYY.";
  }
  if (Key(typed) < Key(first) || Key(typed) > Key(last)) {
    return Show(typed) + " in " + name + " is outside the dates it takes. Please type a date " + range + ".";
  }
  out = typed;
  return std::string();
}

std::string DateTextModel::FieldName(const std::string& label) {
  std::string name;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&') {
      // "&&" stands for one ampersand.
      if (i + 1 < label.size() && label[i + 1] == '&') {
        name += '&';
        ++i;
      }
      continue;
    }
    // A label set over two lines is one name in a message: its line break
    // and the spaces around it become one space.
    const char c = (label[i] == '\n' || label[i] == '\r' || label[i] == '\t') ? ' ' : label[i];
    if (c == ' ' && !name.empty() && name.back() == ' ') continue;
    name += c;
  }
  name = Trimmed(name);
  while (!name.empty() && (name.back() == ':' || name.back() == '.')) name.pop_back();
  // Trimmed again because "From :" leaves "From " once the colon is gone.
  return Trimmed(name);
}
