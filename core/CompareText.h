#pragma once
#include <string>

// Strict orderings of cell texts used when sorting lists and tables. Each
// returns a < b when ascending and a > b otherwise; equal values give false
// in both directions.

// Both texts read as packed date-times; a text that is not a date is the
// value 0, which comes before every date.
bool CompareDateText(const std::string& a, const std::string& b, bool ascending);

// Both texts read as numbers with ",", "$" and "%" dropped; a text that is
// not a number reads as 0.0.
bool CompareNumberText(const std::string& a, const std::string& b, bool ascending);
