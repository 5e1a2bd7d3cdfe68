// The list contract run on the fakes, and the chooser's enumeration rows.
#include <gtest/gtest.h>

#include "core/Enumerations.h"
#include "tests/support/FakeControls.h"
#include "tests/support/ListControlContract.h"

namespace qmtest {
namespace {

// Tells the shared contract how to build a fake list from a setup. The contract gets the list
// together with a function that sorts it, since the sort column is set on the fake's rows.
ListControlMaker FakeListMaker() {
  return {"FakeList", [](const ListSetup& setup) {
            auto list = std::make_unique<FakeListControl>();
            list->rows.SetColumns(setup.kinds);
            for (int column : setup.hidden) list->rows.SetHidden(column, true);
            list->rows.SetNumberColumn(setup.numberColumn);
            list->rows.SetCheckCell(setup.checkCell);
            // Moving the unique_ptr hands over ownership and leaves the list where it is, so the
            // sorter's pointer holds as long as the ContractList keeps the list.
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
  // The two rows given plus the "All" row put before them.
  ASSERT_EQ(chooser.GetCount(), 3);
  std::string key;
  chooser.GetItemText(0, key);
  EXPECT_EQ(key, "-1");
  chooser.GetItemText(2, key);
  EXPECT_EQ(key, "1");
  HRow row;
  chooser.GetRow(0, row);
  EXPECT_EQ(row[1], "All");
  // A text the enumeration does not know, and an unknown enumeration.
  rows.push_back(HRow{"Someday"});
  // The row keeps its place and gets the key -1, the same key as "All", so a key of -1 does not
  // tell the two apart.
  chooser.SetEnumData(rows, "NoSuchEnumeration");
  chooser.GetItemText(1, key);
  EXPECT_EQ(key, "-1");
  chooser.SetEnumData(rows, "RangeType");
  // Position 3 is "Someday", moved down one by the "All" row.
  chooser.GetItemText(3, key);
  EXPECT_EQ(key, "-1");
}

// Adapters that report their deletion.
struct CountedText : FakeTextControl {
  // Keeps a reference to the test's counter, which must therefore outlive the adapter.
  explicit CountedText(int& deleted) : m_deleted(deleted) {}
  ~CountedText() override { ++m_deleted; }
  int& m_deleted;
};
struct CountedButton : FakeButtonControl {
  explicit CountedButton(int& deleted) : m_deleted(deleted) {}
  ~CountedButton() override { ++m_deleted; }
  int& m_deleted;
};

TEST(ViewHost, DeletesItsAdaptersButNotTheViewsControls) {
  int deleted = 0;
  // Declared before the host's block, so both outlive the host and can be used after it is gone.
  FakeListControl list;
  FakeDateControl date;
  {
    ScriptedPageHost host;
    host.AddTextControl(1, new CountedText(deleted));
    host.AddTextControl(1, new CountedText(deleted));  // a second add under the id: not kept
    // The host takes ownership even of an adapter it does not keep, and deletes it at once.
    EXPECT_EQ(deleted, 1);
    host.AddButtonControl(2, new CountedButton(deleted));
    host.AddDataControl(3, &list);
    host.AddDateControl(4, &date);
  }
  // The rejected text, the kept text and the button, each deleted once.
  EXPECT_EQ(deleted, 3);
  // The view's own controls are still whole.
  list.AddRow(HRow{"k"});
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_TRUE(date.SetTime(COleDateTime(2009, 6, 7, 0, 0, 0)));
}

TEST(ViewHost, LookupsAreByKindAndTheFirstAddStays) {
  ScriptedPageHost host;
  auto* first = new FakeTextControl;
  first->text = "first";
  host.AddTextControl(7, first);
  host.AddTextControl(7, new FakeTextControl);
  auto* button = new FakeButtonControl;
  // The same id as the text control: an id is unique within its kind, not across kinds.
  host.AddButtonControl(7, button);
  FakeListControl list;
  host.AddDataControl(8, &list);
  EXPECT_EQ(host.GetTextControl(7), first);
  EXPECT_EQ(host.GetButtonControl(7), button);
  EXPECT_NE(static_cast<void*>(host.GetTextControl(7)), static_cast<void*>(host.GetButtonControl(7)));
  EXPECT_EQ(host.GetDataControl(7), nullptr);
  // A list added as a data control is found as a list control too.
  EXPECT_EQ(host.GetListControl(8), &list);
  EXPECT_EQ(host.GetDateControl(8), nullptr);
  EXPECT_EQ(host.GetDrawingControl(8), nullptr);
}

}  // namespace
}  // namespace qmtest
