#pragma once
#include <vector>

// Keeps the shown columns of a fitted list (width above 0) at least as wide
// as their minimums (0: none), so that a date is never cut: a column below
// its minimum is raised to it, and the room it takes comes from the other
// shown columns in proportion to their widths, none of them below its own
// minimum or below kNarrowest. When the columns cannot give that much the
// list is wider than its room and scrolls. Hidden columns (0) stay hidden.
namespace columnwidths {

constexpr int kNarrowest = 24;

void KeepMinimums(std::vector<int>& widths, const std::vector<int>& minimums);

}  // namespace columnwidths
