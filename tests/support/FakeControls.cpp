/*
 * Fills the fake chooser's shared rows and guards the fake date control, which gives out a time
 * only while it holds a valid one.
 */
#include "tests/support/FakeControls.h"

namespace qmtest {

void FakeChooser::SetEnumData(const HTable& table, const std::string& enumName) {
  rows.SetData(EnumChoiceRows(table, enumName));
}

void FakeChooser::SetItems(const std::vector<std::string>& texts) {
  HTable items;
  for (size_t i = 0; i < texts.size(); ++i) items.push_back(HRow{std::to_string(i), texts[i]});
  rows.SetData(items);
}

std::set<int> FakeChooser::Blocked() const {
  std::set<int> blocked;
  for (int item = 0; item < rows.GetCount(); ++item)
    if (rows.IsDisabled(item)) blocked.insert(item);
  return blocked;
}

bool FakeDateControl::GetTime(COleDateTime& out) const {
  // Tests can set both fields directly, so has alone does not prove the value valid.
  if (!has || !value.IsValid()) return false;
  out = value;
  return true;
}

bool FakeDateControl::SetTime(const COleDateTime& time) {
  // A refused time leaves the earlier one in place.
  if (!time.IsValid()) return false;
  value = time;
  has = true;
  return true;
}

}  // namespace qmtest
