#pragma once
#include <cstddef>
#include <string>

#include "core/NumberText.h"

// The messages of a typed number, without windows: whether the text of a
// number field or cell is a number the field takes (by the one number rule,
// NumberText), and whether a text fits its field's length. A refusal is the
// message that tells the user, naming the field; nothing typed is changed or
// dropped here.
class NumberTextModel {
 public:
  // Empty when the text is a number of the field's form (NumberText); an
  // empty text is no refusal (the field is simply not filled). Else the
  // message.
  static std::string Check(const std::string& text, const std::string& field, const NumberText::Form& form);

  // The same for an amount (a price, a fee, a quantity): a "$" may stand
  // before the digits, a "%" after them makes it no number.
  static std::string Check(const std::string& text, const std::string& field, bool minusAllowed) {
    return Check(text, field, NumberText::Money(minusAllowed));
  }

  // The same for a count (contracts, shares): a whole number, not below
  // zero, digits grouped by "," at most.
  static std::string CheckWhole(const std::string& text, const std::string& field) {
    return Check(text, field, NumberText::Count());
  }

  // The number a text that Check took holds, written plainly (NumberText).
  static std::string Plain(const std::string& text) { return NumberText::Plain(text); }

  // Empty when the text has at most limit characters; else the message
  // naming the field, its limit and how many characters were typed.
  static std::string CheckLength(const std::string& text, const std::string& field, std::size_t limit);
};
