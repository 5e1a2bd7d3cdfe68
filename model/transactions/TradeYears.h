#pragma once

// The years of the current client's earliest and latest trades (dates
// before 1900, the unset ones, left out): 0 each when it has none; false
// when the query failed (both then 0).
bool ReadTradeYears(int& first, int& last);
