#pragma once
#include <utility>

// Parts the screen views share.

// The tool tips of the screen-switching buttons, by the buttons' ids.
inline constexpr std::pair<int, const char*> kScreenButtonTips[] = {
    {1290, "Switches the view to the Accounts screen."},     {1006, "Switches the view to the Transactions screen."},
    {1008, "Switches the view to the Performance screen."},  {1007, "Switches the view to the Groups screen."},
    {1100, "Switches the view to the Reports screen."},      {1002, "Switches the view to the Research screen."}};

// The control a view keeps under id in one of its tables; null when none.
template <class Map>
typename Map::mapped_type FindViewControl(const Map& controls, int id) {
  auto it = controls.find(id);
  return it == controls.end() ? nullptr : it->second;
}
