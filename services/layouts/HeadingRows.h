#pragma once
// The header test and the row splitting of the layouts whose files may carry
// further columns after the known ones and whose short rows are padded
// rather than rejected.
#include <string>
#include <vector>

// True when each heading of the header equals the line's column at the same
// place exactly; the line may hold further columns. A line of fewer columns
// than the header has headings is no header.
bool StartsWithHeadings(const std::string& header, const std::string& line, char separator);

// The number of separator characters in the line plus one.
unsigned SeparatorColumns(const std::string& line, char separator);

// Splits the line into columns; a line of fewer than count columns is split
// again with the missing separators appended, so that it gets empty columns
// at its end. A line that ends inside an unclosed quote may still hold fewer.
void SplitPadded(std::vector<std::string>& columns, const std::string& line, char separator, unsigned count);
