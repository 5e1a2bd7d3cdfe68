#pragma once
#include <cstddef>
#include <string>

// The rules of a typed number, without windows: whether the text of a number
// field is a number the field takes, and whether a text fits its field's
// length. A refusal is the message that tells the user, naming the field;
// nothing typed is changed or dropped here.
class NumberTextModel {
 public:
  // Empty when the text is a number: blanks around it, a leading minus
  // where the field takes one, a "$" before the digits, digits grouped by
  // "," with at most one decimal point, and a "%" after them. An empty text
  // is no refusal (the field is simply not filled). A comma stands only
  // between groups of three digits before the point ("1,5" and "5," are
  // refused, never read as 15 or 5), and a number has at most 15
  // significant digits. Else the message.
  static std::string Check(const std::string& text, const std::string& field, bool minusAllowed);

  // The same for an amount that is no share of anything (a price, a fee, a
  // quantity): as Check, but a "%" after the digits makes it no number.
  static std::string CheckAmount(const std::string& text, const std::string& field, bool minusAllowed);

  // The same for a count (contracts, shares): a whole number, not below
  // zero, digits grouped by "," at most.
  static std::string CheckWhole(const std::string& text, const std::string& field);

  // The number a text that Check took holds, written plainly: the blanks
  // around it, the "$" and the grouping commas left out, a minus kept in
  // front ("-$1,234.50" gives "-1234.50").
  static std::string Plain(const std::string& text);

  // Empty when the text has at most limit characters; else the message
  // naming the field, its limit and how many characters were typed.
  static std::string CheckLength(const std::string& text, const std::string& field, std::size_t limit);
};
