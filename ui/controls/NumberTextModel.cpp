/*
 * Turns the outcome of NumberText::Read, or of a character count, into a full sentence for the
 * user. An empty string means the text is accepted, so callers test the result with empty().
 */
#include "ui/controls/NumberTextModel.h"

namespace {

std::string Named(const std::string& field) { return field.empty() ? "This field" : "The " + field + " field"; }

}  // namespace

std::string NumberTextModel::Check(const std::string& text, const std::string& field, const NumberText::Form& form) {
  std::size_t significant = 0;
  switch (NumberText::Read(text, form, &significant)) {
    case NumberText::Fault::kNone:
      return {};
    case NumberText::Fault::kNotANumber:
      return Named(field) + " takes a number; \"" + text + "\" is not one. Please correct it.";
    case NumberText::Fault::kMisgrouped:
      return Named(field) + " takes a number; in \"" + text +
             "\" a comma does not stand between groups of three digits before the decimal point (as in "
             "1,234.50). Please correct it.";
    case NumberText::Fault::kTooManyDigits:
      return Named(field) + " takes numbers of at most " + std::to_string(NumberText::kMaxSignificantDigits) +
             " significant digits; the number typed has " + std::to_string(significant) + ". Please correct it.";
    case NumberText::Fault::kNegative:
      return Named(field) + " takes no negative number; \"" + text + "\" is below zero. Please correct it.";
    case NumberText::Fault::kNotWhole:
      return Named(field) + " takes a whole number; \"" + text + "\" is not one. Please correct it.";
  }
  return {};
}

std::string NumberTextModel::CheckLength(const std::string& text, const std::string& field, std::size_t limit) {
  // Characters, not bytes, of the UTF-8 text.
  std::size_t count = 0;
  // Bytes of the form 10xxxxxx continue a character and are skipped: é is C3 A9, of which only C3
  // counts, so né gives 2 from 3 bytes.
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  // A limit of 0 would refuse all but an empty text here; NumberFieldGuard, where 0 stands for no
  // limit, skips the call then.
  if (count <= limit) return {};
  return Named(field) + " takes at most " + std::to_string(limit) + " characters; the text typed has " +
         std::to_string(count) + ". Please shorten it.";
}
