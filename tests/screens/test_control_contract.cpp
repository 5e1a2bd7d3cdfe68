// The list contract run on the fakes, and the chooser's enumeration rows.
#include <gtest/gtest.h>

#include "core/Enumerations.h"
#include "tests/support/FakeControls.h"
#include "tests/support/ListControlContract.h"

namespace qmtest {
namespace {

ListControlMaker FakeListMaker() {
  return {"FakeList", [](const ListSetup& setup) {
            auto list = std::make_unique<FakeListControl>();
            list->rows.SetColumns(setup.kinds);
            for (int column : setup.hidden) list->rows.SetHidden(column, true);
            list->rows.SetNumberColumn(setup.numberColumn);
            list->rows.SetCheckCell(setup.checkCell);
            FakeListControl* raw = list.get();
            return ContractList{std::move(list),
                                [raw](int column, bool ascending) { raw->rows.SetSortColumn(column, ascending); }};
          }};
}

INSTANTIATE_TEST_SUITE_P(Fakes, ListControlContract, ::testing::Values(FakeListMaker()), MakerName);

TEST(FakeChooser, EnumRowsStartWithAllKeyedMinusOneAndKeyEachTextByItsValue) {
  RegisterEnumerations();
  FakeChooser chooser;
  HTable rows;
  rows.push_back(HRow{"From && To Dates"});
  rows.push_back(HRow{"Year && Tax Period"});
  chooser.SetEnumData(rows, "RangeType");
  ASSERT_EQ(chooser.GetCount(), 3);
  std::string key;
  chooser.GetItemText(0, key);
  EXPECT_EQ(key, "-1");
  chooser.GetItemText(2, key);
  EXPECT_EQ(key, "1");
  HRow row;
  chooser.GetRow(0, row);
  EXPECT_EQ(row[1], "All");
}

TEST(ViewHost, LookupsAreByKindAndTheFirstAddStays) {
  ScriptedPageHost host;
  auto* first = new FakeTextControl;
  first->text = "first";
  host.AddTextControl(7, first);
  host.AddTextControl(7, new FakeTextControl);
  auto* button = new FakeButtonControl;
  host.AddButtonControl(7, button);
  FakeListControl list;
  host.AddDataControl(8, &list);
  EXPECT_EQ(host.GetTextControl(7), first);
  EXPECT_EQ(host.GetButtonControl(7), button);
  EXPECT_NE(static_cast<void*>(host.GetTextControl(7)), static_cast<void*>(host.GetButtonControl(7)));
  EXPECT_EQ(host.GetDataControl(7), nullptr);
  EXPECT_EQ(host.GetListControl(8), &list);
  EXPECT_EQ(host.GetDateControl(8), nullptr);
  EXPECT_EQ(host.GetDrawingControl(8), nullptr);
}

}  // namespace
}  // namespace qmtest
