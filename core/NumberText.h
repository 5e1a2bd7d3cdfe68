#pragma once
#include <cstddef>
#include <string>

// The one rule for a number typed into a field or a list cell, without
// windows: the field and cell controls and the dialog models read a typed
// number through it, so a text one of them takes every other takes too.
//
// A number is written with blanks around it or none, digits grouped by ","
// with at most one decimal point, and, where the field's form allows, a
// leading minus, a "$" before the digits (a money field; the minus may stand
// before or after it) and a "%" after them (a percentage field). A comma
// stands only between groups of three digits before the point ("1,5" and
// "5," are no number, never read as 15 or 5), and a number has at most 15
// significant digits, as many as a double holds exactly. Zeros that end the
// digits after the point are not counted: "1.000000000000000", as a
// spreadsheet copies a one, is 1 (and a whole number). An empty text is no
// fault: the field is simply not filled.
class NumberText {
 public:
  // How a field's number may be written.
  struct Form {
    bool minus = true;     // a leading minus
    bool dollar = false;   // a "$" before the digits: an amount of money
    bool percent = false;  // a "%" after the digits: a percentage
    bool whole = false;    // a count: digits (and grouping commas; zeros after a point) only
  };

  // What is wrong with a text; kNone when it is a number of the form. A
  // text of a whole form that is no whole number at all is kNotWhole.
  enum class Fault { kNone, kNotANumber, kMisgrouped, kTooManyDigits, kNegative, kNotWhole };

  static constexpr std::size_t kMaxSignificantDigits = 15;

  // The fault of the text under the form; significant, when given, receives
  // the number of significant digits read.
  static Fault Read(const std::string& text, const Form& form, std::size_t* significant = nullptr);

  // The number a text that Read took holds, written plainly: the blanks
  // around it, the "$", the "%" and the grouping commas left out, a minus
  // kept in front ("-$1,234.50" gives "-1234.50").
  static std::string Plain(const std::string& text);

  // The forms of the fields: an amount of money (or a plain amount) that
  // may be written with a "$", a percentage with a "%", a count, and a
  // number written with neither (a quantity or a price).
  static Form Money(bool minus) { return {minus, true, false, false}; }
  static Form Percent(bool minus) { return {minus, false, true, false}; }
  static Form Count() { return {false, false, false, true}; }
  static Form Bare(bool minus) { return {minus, false, false, false}; }
};
