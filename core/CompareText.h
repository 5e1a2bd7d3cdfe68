#pragma once
#include <string>
#include <vector>

// Strict orderings of cell texts used when sorting lists and tables. Each
// returns a < b when ascending and a > b otherwise; equal values give false
// in both directions.

// Both texts read as packed date-times; a text that is not a date is the
// value 0, which comes before every date.
bool CompareDateText(const std::string& a, const std::string& b, bool ascending);

// Both texts read as numbers with ",", "$" and "%" dropped; a text that is
// not a number reads as 0.0.
bool CompareNumberText(const std::string& a, const std::string& b, bool ascending);

// The ordering of one list column by its column kind (HSortKind): 0 dates
// (CompareDateText); 1, 3 and 4 numbers (CompareNumberText, so "1,500" is
// 1500 in every list); 2 byte-wise text. A kind above 4 orders nothing (false
// both ways), so a stable sort keeps the rows as they are.
bool CompareCellText(const std::string& a, const std::string& b, int kind, bool ascending);

// The kind of a column from the kinds a list recorded per column: a column
// with no recorded kind (its index lies beyond them, or is negative) is text.
int ColumnKindAt(const std::vector<int>& kinds, int column);
