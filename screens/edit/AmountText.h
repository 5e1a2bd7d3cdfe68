#pragma once
#include <string>

// The rules the editing dialogs share for an amount typed into a field.

// Whether the digits of an amount (its "$" taken out) read as the number
// they show: a minus only in front, one decimal point at most, commas only
// between groups of three digits before the point ("1,5" is no 15), at least
// one digit in a text that is not empty, and no more significant digits than
// a double holds exactly. Other characters are no part of an amount.
bool AmountReadsAsShown(const std::string& text);

// The range a field takes, as its refusal ends: "It takes 0 to 200,000."
std::string AmountRangeText(double low, double high);

// A refusal that names the range after the message: a period is put after a
// message that has none ("Invalid Lot Size. It takes 1 to 1,000,000.").
std::string WithAmountRange(const std::string& message, double low, double high);
