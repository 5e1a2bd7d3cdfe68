/*
 * Raises the columns that are too narrow, adding up the room this takes, then collects that room
 * from the other shown columns in proportion to what each has above its floor.
 */
#include "screens/framework/ColumnWidths.h"

#include <algorithm>

namespace columnwidths {

// Widths 40, 100, 200 with minimums 70, 0, 0: 30 is taken, the others can spare 76 and 176, and
// give 9 and 20. The 1 lost to rounding down comes from the last, leaving 70, 91, 179.
void KeepMinimums(std::vector<int>& widths, const std::vector<int>& minimums) {
  const size_t n = std::min(widths.size(), minimums.size());
  auto minimumOf = [&](size_t c) { return c < n ? minimums[c] : 0; };
  long long taken = 0;
  std::vector<bool> raised(widths.size(), false);
  for (size_t c = 0; c < n; ++c) {
    if (widths[c] <= 0 || widths[c] >= minimums[c]) continue;
    taken += minimums[c] - widths[c];
    widths[c] = minimums[c];
    raised[c] = true;
  }
  if (taken == 0) return;
  // What each other column can give, and the share it gives.
  long long spare = 0;
  std::vector<int> floors(widths.size(), 0);
  for (size_t c = 0; c < widths.size(); ++c) {
    if (widths[c] <= 0 || raised[c]) continue;
    // A column already narrower than kNarrowest is its own floor, so it gives nothing.
    floors[c] = std::max(minimumOf(c), std::min(widths[c], kNarrowest));
    spare += widths[c] - floors[c];
  }
  if (spare <= 0) return;
  const long long asked = std::min(taken, spare);
  long long given = 0;
  size_t lastGiver = widths.size();
  for (size_t c = 0; c < widths.size(); ++c) {
    if (widths[c] <= 0 || raised[c] || widths[c] <= floors[c]) continue;
    const long long give = (widths[c] - floors[c]) * asked / spare;
    widths[c] -= static_cast<int>(give);
    given += give;
    lastGiver = c;
  }
  // What the rounding left goes to the last column that gave.
  if (lastGiver < widths.size() && given < asked) {
    const long long more = std::min<long long>(asked - given, widths[lastGiver] - floors[lastGiver]);
    widths[lastGiver] -= static_cast<int>(more);
  }
}

}  // namespace columnwidths
