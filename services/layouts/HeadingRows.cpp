/*
 * Compares and pads separated lines by way of SplitLine; SeparatorColumns counts raw characters
 * instead and pays no heed to quotes.
 */
#include "services/layouts/HeadingRows.h"

#include <algorithm>

#include "services/CsvDecoding.h"

bool StartsWithHeadings(const std::string& header, const std::string& line, char separator) {
  std::vector<std::string> headings, columns;
  SplitLine(headings, header, separator);
  SplitLine(columns, line, separator);
  // This must come first: the three-iterator std::equal reads as many columns as there are
  // headings and would run past a shorter line.
  if (columns.size() < headings.size()) return false;
  return std::equal(headings.begin(), headings.end(), columns.begin());
}

unsigned SeparatorColumns(const std::string& line, char separator) {
  return static_cast<unsigned>(std::count(line.begin(), line.end(), separator)) + 1;
}

void SplitPadded(std::vector<std::string>& columns, const std::string& line, char separator, unsigned count) {
  SplitLine(columns, line, separator);
  if (columns.size() >= count) return;
  std::string padded = line;
  padded.append(count - columns.size(), separator);
  SplitLine(columns, padded, separator);
}
