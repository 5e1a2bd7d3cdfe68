#pragma once
#include <string>

// The rules the editing dialogs share for an amount typed into a field; the
// text itself is read by the one number rule (core/NumberText.h).

// The range a field takes, as its refusal ends: "It takes 0 to 200,000."
std::string AmountRangeText(double low, double high);

// A refusal that names the range after the message: a period is put after a
// message that has none ("Invalid Lot Size. It takes 1 to 1,000,000.").
std::string WithAmountRange(const std::string& message, double low, double high);
