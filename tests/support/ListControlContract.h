#pragma once
// The contract of the list controls that screen models fill: the same tests
// run on every implementation of HDataListControl. A test program includes
// this header once and instantiates the suite with its makers:
//
//   INSTANTIATE_TEST_SUITE_P(Fakes, ListControlContract,
//                            ::testing::Values(qmtest::FakeListMaker()), qmtest::MakerName);
//
// The Qt list controls instantiate it with makers of their own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "screens/framework/ControlInterfaces.h"

namespace qmtest {

// How the view sets a list up: the columns' sort kinds, the hidden columns,
// the number column and the check cell.
struct ListSetup {
  std::vector<int> kinds;
  std::set<int> hidden;
  int numberColumn = -1;
  int checkCell = -1;
};

// A list made for one test, and how its heading sorts it (the user's click).
struct ContractList {
  std::unique_ptr<HDataListControl> control;
  std::function<void(int column, bool ascending)> sortBy;
};

struct ListControlMaker {
  std::string name;
  std::function<ContractList(const ListSetup&)> make;
};

inline std::string MakerName(const ::testing::TestParamInfo<ListControlMaker>& info) { return info.param.name; }

class ListControlContract : public ::testing::TestWithParam<ListControlMaker> {
 protected:
  ContractList Make(const ListSetup& setup) { return GetParam().make(setup); }

  // The keys in display order.
  static std::vector<std::string> Keys(const HDataControl& list) {
    std::vector<std::string> keys;
    for (int item = 0; item < list.GetCount(); ++item) {
      std::string key;
      list.GetItemText(item, key);
      keys.push_back(key);
    }
    return keys;
  }
};

TEST_P(ListControlContract, FollowRowStaysUnderItsAnchorAfterEverySort) {
  ContractList list = Make({{kSortText}, {}, -1, -1});
  HTable rows;
  for (const char* text : {"d", "b", "a", "c"}) rows.push_back(HRow{std::string("k") + text, text});
  list.control->SetData(rows);
  // Row 0 ("d") follows row 2 ("a").
  list.control->SetFollowRows({{0, 2}});
  list.sortBy(0, true);
  EXPECT_EQ(Keys(*list.control), (std::vector<std::string>{"ka", "kd", "kb", "kc"}));
  list.sortBy(0, false);
  EXPECT_EQ(Keys(*list.control), (std::vector<std::string>{"kc", "kb", "ka", "kd"}));
  // A pair naming a row that is not there is passed over.
  list.control->SetFollowRows({{7, 0}, {1, 3}});
  list.sortBy(0, true);
  EXPECT_EQ(Keys(*list.control), (std::vector<std::string>{"ka", "kc", "kb", "kd"}));
}

TEST_P(ListControlContract, SortsStablyByThePreviousThenTheCurrentColumn) {
  ContractList list = Make({{kSortText, kSortInteger}, {}, -1, -1});
  HTable rows;
  rows.push_back(HRow{"r0", "B", "2"});
  rows.push_back(HRow{"r1", "A", "10"});
  rows.push_back(HRow{"r2", "B", "1"});
  rows.push_back(HRow{"r3", "A", "9"});
  list.control->SetData(rows);
  list.sortBy(1, true);
  list.sortBy(0, true);
  // By letter, and within a letter by number (not by text: 9 before 10).
  EXPECT_EQ(Keys(*list.control), (std::vector<std::string>{"r3", "r1", "r2", "r0"}));
}

TEST_P(ListControlContract, NumberColumnsSortByValueWithGroupingMarks) {
  for (int kind : {kSortInteger, kSortNumber}) {
    ContractList list = Make({{kind}, {}, -1, -1});
    HTable rows;
    rows.push_back(HRow{"thousands", "1,500"});
    rows.push_back(HRow{"hundreds", "200"});
    rows.push_back(HRow{"dollars", "$3.25"});
    list.control->SetData(rows);
    list.sortBy(0, true);
    EXPECT_EQ(Keys(*list.control), (std::vector<std::string>{"dollars", "hundreds", "thousands"})) << kind;
    list.sortBy(0, false);
    EXPECT_EQ(Keys(*list.control), (std::vector<std::string>{"thousands", "hundreds", "dollars"})) << kind;
  }
}

TEST_P(ListControlContract, NumberColumnIsRenumberedInDisplayOrder) {
  ContractList list = Make({{kSortInteger, kSortText}, {}, 0, -1});
  HTable rows;
  rows.push_back(HRow{"x", "", "c"});
  rows.push_back(HRow{"y", "", "a"});
  rows.push_back(HRow{"z", "", "b"});
  list.control->SetData(rows);
  list.sortBy(1, true);
  std::vector<std::string> numbers;
  for (int item = 0; item < list.control->GetCount(); ++item) {
    HRow row;
    list.control->GetRow(item, row);
    numbers.push_back(row[1] + row[2]);
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"1a", "2b", "3c"}));
}

TEST_P(ListControlContract, CopyRowsInDisplayOrderWithoutHiddenColumnsAndWithDatesCut) {
  ContractList list = Make({{kSortDate, kSortText, kSortNumber}, {1}, -1, -1});
  HTable rows;
  rows.push_back(HRow{"k2", "05/06/2003 10:00:00", "hidden", "2.5", "beyond"});
  rows.push_back(HRow{"k1", " 01/02/2003 09:00:00", "gone"});
  list.control->SetData(rows);
  list.sortBy(2, true);
  HTable copy;
  copy.push_back(HRow{"kept"});
  list.control->CopyRows(copy);
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_EQ(copy[0], (HRow{"kept"}));
  // The missing cell sorts as empty, first; a date with a leading blank stays whole.
  EXPECT_EQ(copy[1], (HRow{"k1", " 01/02/2003 09:00:00", ""}));
  EXPECT_EQ(copy[2], (HRow{"k2", "05/06/2003", "2.5", "beyond"}));
}

TEST_P(ListControlContract, CheckLivesInTheRowsOwnCheckCellNeverCellOne) {
  ContractList list = Make({{kSortText, kSortText, kSortText}, {}, -1, 3});
  HTable rows;
  rows.push_back(HRow{"k0", "true", "x", "false"});
  rows.push_back(HRow{"k1", "name", "y", "false"});
  list.control->SetData(rows);
  list.control->SetCheck(1, true);
  list.control->SetCheck(0, false);
  EXPECT_TRUE(list.control->GetCheck(1));
  EXPECT_FALSE(list.control->GetCheck(0));
  HRow row;
  list.control->GetRow(1, row);
  EXPECT_EQ(row, (HRow{"k1", "name", "y", "true"}));
  list.control->GetRow(0, row);
  EXPECT_EQ(row[1], "true");
  EXPECT_FALSE(list.control->GetCheck(5));
}

TEST_P(ListControlContract, RowsAreTakenOverAndBadIndexesChangeNothing) {
  ContractList list = Make({{kSortText}, {}, -1, -1});
  HTable rows;
  rows.push_back(HRow{"k0", "a"});
  list.control->SetData(rows);
  rows[0][1] = "changed";
  HRow row{"untouched"};
  EXPECT_EQ(list.control->GetRow(0, row), 0);
  EXPECT_EQ(row[1], "a");
  std::string key = "x";
  list.control->GetItemText(1, key);
  EXPECT_EQ(key, "");
  EXPECT_EQ(list.control->GetCurSel(), -1);
  row = HRow{"untouched"};
  EXPECT_EQ(list.control->GetRow(3, row), -1);
  EXPECT_FALSE(list.control->GetRowAt(3, row));
  EXPECT_EQ(row, (HRow{"untouched"}));
  // A list has no use for an enumeration.
  list.control->SetEnumData(HTable(), "PeriodType");
  EXPECT_EQ(list.control->GetCount(), 1);
  // A disabled item cannot be selected.
  list.control->SetDisabledRows({0});
  list.control->SetCurSel(0);
  EXPECT_EQ(list.control->GetCurSel(), -1);
}

}  // namespace qmtest
