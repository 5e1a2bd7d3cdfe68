// The list contract run on the Qt list, and what the user does with it.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "tests/support/ListControlContract.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GListView.h"
#include "ui/controls/GViewListCtrl.h"

namespace qmtest {
namespace {

// Builds the name and the factory that the contract tests use. The factory turns a ListSetup into
// a configured list, paired with a function that sorts it as the user would.
ListControlMaker QtListMaker() {
  return {"QtList", [](const ListSetup& setup) {
            // Called inside the factory because the makers are created when the tests are
            // registered, while the widget is built only when a test runs.
            EnsureApplication();
            auto list = std::make_unique<GListView>();
            std::vector<GListView::Column> columns;
            for (std::size_t i = 0; i < setup.kinds.size(); ++i)
              columns.push_back({QString("Column %1").arg(i), setup.kinds[i]});
            // The columns come first, as the settings after it refer to them by index.
            list->SetColumns(columns);
            for (int column : setup.hidden) list->SetColumnHidden(column, true);
            list->SetNumberColumn(setup.numberColumn);
            list->SetCheckCell(setup.checkCell);
            // Taken before the list is moved into the result. Moving a unique_ptr leaves the
            // object where it is, so the sort function can use the pointer for as long as the
            // returned list lives.
            GListView* raw = list.get();
            // The user's click on a heading: the view sorts through its model.
            return ContractList{std::move(list), [raw](int column, bool ascending) {
                                  raw->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
                                }};
          }};
}

// The report lists: columns inserted with their kinds, hidden columns out of
// copies, the user's sort as the header's sort column.
template <typename List>
ListControlMaker ReportListMaker(const std::string& name) {
  // List may be any type with these column and sort calls. The name tells the instances apart in
  // the test output.
  return {name, [](const ListSetup& setup) {
            EnsureApplication();
            auto list = std::make_unique<List>();
            for (std::size_t i = 0; i < setup.kinds.size(); ++i)
              list->InsertColumn(static_cast<int>(i), QString("Column %1").arg(i), Qt::AlignLeft, 80, setup.kinds[i]);
            for (int column : setup.hidden) list->SetColumnHidden(column, true);
            list->SetNumberColumn(setup.numberColumn);
            // A negative value means there is no check cell, and it is not passed on.
            if (setup.checkCell >= 0) list->Rows().SetCheckCell(setup.checkCell);
            List* raw = list.get();
            return ContractList{std::move(list),
                                [raw](int column, bool ascending) { raw->SortByHeader(column, ascending); }};
          }};
}

// Runs every contract test once for each of the three lists. MakerName supplies the test name
// suffix, which googletest requires to be unique.
INSTANTIATE_TEST_SUITE_P(Qt, ListControlContract,
                         ::testing::Values(QtListMaker(), ReportListMaker<GDataListCtrl>("DataList"),
                                           ReportListMaker<GViewListCtrl>("ViewList")),
                         MakerName);

class ListViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // Cell 0 is the key and has no column, so view column 0 shows cell 1. The check cell 3 is
    // therefore the "Done" column, number 2 in the view.
    m_list.SetColumns({{"Symbol", kSortText}, {"Quantity", kSortInteger}, {"Done", kSortText}});
    m_list.SetCheckCell(3);
    HTable rows;
    // Sorted as texts, the quantities would already be in order: "1500", "200", "30". Sorted as
    // numbers they are exactly reversed, so the two kinds of sorting cannot be confused.
    rows.push_back(HRow{"k0", "MSFT", "1500", "false"});
    rows.push_back(HRow{"k1", "AAPL", "200", "true"});
    rows.push_back(HRow{"k2", "IBM", "30", "false"});
    m_list.SetData(rows);
    m_list.resize(500, 300);
    m_list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list, qmtest::kStateGuardMs));
  }
  QPoint CellCentre(int item, int column) {
    // visualRect is in viewport coordinates, so clicks at this point must go to the viewport and
    // not to the list itself.
    return m_list.visualRect(m_list.model()->index(item, column)).center();
  }
  // The keys in the list's current order, which shows how a sort arranged the rows.
  std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int item = 0; item < m_list.GetCount(); ++item) {
      std::string key;
      m_list.GetItemText(item, key);
      keys.push_back(key);
    }
    return keys;
  }
  GListView m_list;
};

TEST_F(ListViewTest, AHeadingClickSortsByTheColumnsKind) {
  QHeaderView* header = m_list.horizontalHeader();
  // The middle of the Quantity heading, in coordinates of the header's viewport.
  const QPoint quantity(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, quantity);
  // Read between the clicks, since the second one rearranges the rows.
  const std::vector<std::string> first = Keys();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, quantity);
  const std::vector<std::string> second = Keys();
  // Numbers, not texts: 30 < 200 < 1500; the second click turns the order.
  EXPECT_EQ(first, (std::vector<std::string>{"k2", "k1", "k0"}));
  EXPECT_EQ(second, (std::vector<std::string>{"k0", "k1", "k2"}));
  // The model the view paints from must follow the new order too, not only the list's own calls.
  EXPECT_EQ(m_list.model()->data(m_list.model()->index(0, 1)).toString().toStdString(), "1500");
}

TEST_F(ListViewTest, ClicksSelectEnabledRowsAndTurnChecks) {
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 0));
  EXPECT_EQ(m_list.GetCurSel(), 1);
  m_list.SetDisabledRows({2});
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, 0));
  // The click on disabled row 2 neither selects it nor clears the selection of row 1.
  EXPECT_EQ(m_list.GetCurSel(), 1);
  // The model's selection shows in the view.
  m_list.SetCurSel(0);
  // Exactly one row: the earlier selection of row 1 must be gone from the view.
  ASSERT_EQ(m_list.selectionModel()->selectedRows().size(), 1);
  EXPECT_EQ(m_list.selectionModel()->selectedRows().front().row(), 0);
  m_list.ClearSelection();
  EXPECT_TRUE(m_list.selectionModel()->selectedRows().isEmpty());

  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(0, 2));
  EXPECT_TRUE(m_list.GetCheck(0));
  HRow row;
  m_list.GetRow(0, row);
  // The check is held as text in the row itself, so turning it changes "false" in cell 3 to
  // "true".
  EXPECT_EQ(row[3], "true");
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(1, 2));
  // Row 1 started as "true", so the same click turns it off.
  EXPECT_FALSE(m_list.GetCheck(1));
  // A disabled row's check stays.
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(2, 2));
  EXPECT_FALSE(m_list.GetCheck(2));
}

}  // namespace
}  // namespace qmtest
