// The check-box lists of the dialogs as the user meets them: the check
// header (sort arrows, header boxes, the blue column, locked columns), the
// owner-data check list and its two-level form, and the check-box report
// list with its image header. Real widgets on the offscreen platform, clicked
// where they are drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GXListCtrl.h"

namespace qmtest {
namespace {

// A base class is constructed before the members of the class that derives from it. Fixtures that
// hold a widget by value inherit from this, so that the QApplication exists when the widget is
// built; calling EnsureApplication in SetUp would be too late.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

void Show(QWidget& widget) {
  widget.resize(600, 300);
  widget.show();
  // A failed ASSERT leaves this helper but not the test that called it, so the test runs on with a
  // widget that may not be exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, qmtest::kStateGuardMs));
}

// A click into a header section, offset pixels from its left edge (the
// middle when offset is -1).
void ClickHeader(QHeaderView* header, int column, int offset = -1) {
  // A section that starts at 100 and is 90 wide is clicked at 100 + 45 = 145 by default, and at
  // 115 with an offset of 15.
  const int x = header->sectionViewportPosition(column) + (offset < 0 ? header->sectionSize(column) / 2 : offset);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
}

// Drags the divider at the right of a column by some pixels.
void DragDivider(QHeaderView* header, int column, int by) {
  QWidget* target = header->viewport();
  // Grabs the last pixel of the section. A section of width 0 at the left end gives 0 + 0 - 1 =
  // -1, which is raised to 0 below, so the press still falls inside the viewport.
  const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
  const QPoint from(std::max(edge, 0), header->height() / 2), to(std::max(edge, 0) + by, header->height() / 2);
  QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
  // The move event is built by hand to carry the left button as held down, which makes it part of
  // a drag and not a mere hover between press and release.
  QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}

// The number of pixels of a colour inside an area of a picture.
int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
  int found = 0;
  // Clipped to the picture, so that pixel() is not asked for a point outside it when a section
  // reaches past the grabbed viewport.
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) found += QColor(image.pixel(x, y)) == colour ? 1 : 0;
  return found;
}

// The horizontal extent of the pixels darker than mid-grey inside an area.
QRect DarkBounds(const QImage& image, const QRect& area) {
  // Starts as a null rectangle, to which each dark pixel is united. It stays null when nothing
  // dark is found, and the callers use isNull() to mean "no ink here".
  QRect found;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (QColor(image.pixel(x, y)).lightness() < 100) found |= QRect(x, y, 1, 1);
  return found;
}

// ---------------------------------------------------------------------------
// The check list: columns 0 name (text), 1 quantity (integer), 2 a check
// column (text); five rows.

struct Toggle {
  // One call of the toggle handler. The members are filled by position, so {3, 2, 1, 2} reads as
  // item 3, column 2, now 1, before 2. In this list 0 means a cell without a box, 1 an empty box
  // and 2 a ticked one.
  int item, column, newState, oldState;
  bool operator==(const Toggle&) const = default;
};

class CheckListTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    m_list.InsertColumn(0, "Name", Qt::AlignLeft, 100, kSortText);
    m_list.InsertColumn(1, "Quantity", Qt::AlignRight, 90, kSortInteger);
    m_list.InsertColumn(2, "Pick", Qt::AlignLeft, 80, kSortText);
    m_list.SetRows(&Rows());
    // The handlers write down what they are told, and the tests compare the records afterwards,
    // including that a record stayed empty when no call was due.
    m_list.SetCellCheckToggledHandler([this](int item, int column, int now, int old, QPoint point) {
      m_toggles.push_back({item, column, now, old});
      m_lastPoint = point;
    });
    // Installed after the first SetRows, so filling the list here is not counted and m_resets is 0
    // when a test begins.
    m_list.SetRowsResetHandler([this] { ++m_resets; });
    m_list.SetHeaderClickedHandler([this](int column) { m_headerClicks.push_back(column); });
    Show(m_list);
  }
  // Built once and shared by the tests, hence const: a test that needs another row copies the
  // table first. The quantities are chosen so that integer order and text order differ, with
  // "1,500" the largest number but the first text.
  static const HTable& Rows() {
    static const HTable rows = [] {
      HTable table;
      table.push_back(HRow{"delta", "40", ""});
      table.push_back(HRow{"alpha", "1,500", ""});
      table.push_back(HRow{"echo", "3", ""});
      table.push_back(HRow{"bravo", "200", ""});
      table.push_back(HRow{"charlie", "10", ""});
      return table;
    }();
    return rows;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int item = 0; item < m_list.GetRowCount(); ++item) names.push_back(m_list.GetCellText(item, 0));
    return names;
  }
  std::set<int> Selected() const {
    std::set<int> items;
    m_list.GetSelectedItems(items);
    return items;
  }
  void ClickCell(int item, int column) {
    // Asks the view for the cell's present rectangle, so item is the position after sorting, not
    // the place in the table that was handed in.
    const QRect cell = m_list.visualRect(m_list.model()->index(item, column));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }

  GCheckListCtrl m_list;
  std::vector<Toggle> m_toggles;
  QPoint m_lastPoint;
  std::vector<int> m_headerClicks;
  int m_resets = 0;
};

TEST_F(CheckListTest, SetRowsReplacesTheRowsKeepsTheSortAndTellsTheOwner) {
  // A null table empties the list, and this counts as a reset like any other SetRows.
  m_list.SetRows(nullptr);
  EXPECT_EQ(m_list.GetRowCount(), 0);
  EXPECT_EQ(m_list.model()->rowCount(), 0);
  EXPECT_EQ(m_resets, 1);

  m_list.SetRows(&Rows());
  ClickHeader(m_list.Header(), 1);
  // The quantities in this order are 3, 10, 40, 200 and 1,500.
  const std::vector<std::string> sorted{"echo", "charlie", "delta", "bravo", "alpha"};
  EXPECT_EQ(Names(), sorted);
  // The table itself is unsorted, so finding the same names again shows that SetRows applied the
  // sort chosen by the earlier click.
  m_list.SetRows(&Rows());
  EXPECT_EQ(Names(), sorted);
  bool ascending = false;
  EXPECT_EQ(m_list.GetSortColumn(&ascending), 1);
  EXPECT_TRUE(ascending);
  // The three SetRows calls of this test; sorting by a header click in between did not add one.
  EXPECT_EQ(m_resets, 3);
  // The arrow is still drawn for the column.
  const QRect rect(0, 0, 90, 24);
  EXPECT_FALSE(m_list.Header()->LayoutSection(rect, 1).arrow.isNull());
}

// New rows widen the columns too narrow for their values or headings, so
// that a date, a symbol or a price shows whole on one line; a wide column
// keeps its width.
TEST_F(CheckListTest, NewRowsWidenTheColumnsTheyDoNotFit) {
  // A list of its own, as the widths matter here: 20 and 30 are too narrow for what follows, while
  // 400 has room to spare and must come out unchanged.
  GCheckListCtrl list;
  list.InsertColumn(0, "Transaction Date", Qt::AlignLeft, 20, kSortText);
  list.InsertColumn(1, "Symbol", Qt::AlignLeft, 30, kSortText);
  list.InsertColumn(2, "Price", Qt::AlignRight, 400, kSortNumber);
  Show(list);
  HTable rows;
  rows.push_back(HRow{"04/01/2024", "ACME LONG NAME", "3.000000"});
  list.SetRows(&rows);
  const QFontMetrics metrics(list.font());
  // Column 0 has to fit both its value and its heading, which are measured with the fonts of the
  // list and of the header, as these may differ.
  EXPECT_GT(list.columnWidth(0), metrics.horizontalAdvance("04/01/2024"));
  EXPECT_GT(list.columnWidth(0), list.horizontalHeader()->fontMetrics().horizontalAdvance("Transaction Date"));
  EXPECT_GT(list.columnWidth(1), metrics.horizontalAdvance("ACME LONG NAME"));
  EXPECT_EQ(list.columnWidth(2), 400);
  EXPECT_FALSE(list.wordWrap());
  // A row added later widens once the event loop runs.
  list.AddRow(HRow{"04/02/2024", "A SYMBOL LONGER STILL THAN THAT", "1"});
  // AddRow, unlike SetRows above, does not widen before it returns, so the test has to wait while
  // events are handled. The EXPECT_GT after it prints both widths if the wait runs out.
  EXPECT_TRUE(WaitUntil(
      [&] { return list.columnWidth(1) > metrics.horizontalAdvance("A SYMBOL LONGER STILL THAN THAT"); }));
  EXPECT_GT(list.columnWidth(1), metrics.horizontalAdvance("A SYMBOL LONGER STILL THAN THAT"));
}

TEST_F(CheckListTest, ANumericHeadingSortsUpThenDownAndTheSelectedPositionStays) {
  // Selection goes by position and not by row content. Item 1 is alpha here, charlie after the
  // first click and bravo after the second, and it is item 1 that stays selected throughout.
  m_list.SelectItem(1);
  ClickHeader(m_list.Header(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"echo", "charlie", "delta", "bravo", "alpha"}));
  EXPECT_EQ(Selected(), std::set<int>{1});
  EXPECT_EQ(m_list.GetSortedColumn(), 1);
  ClickHeader(m_list.Header(), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "bravo", "delta", "charlie", "echo"}));
  EXPECT_EQ(Selected(), std::set<int>{1});
  EXPECT_EQ(m_headerClicks, (std::vector<int>{1, 1}));
}

TEST_F(CheckListTest, SelectOnClickSelectsThenClearsTheBlueColumnAndNeverSorts) {
  m_list.EnableSelectOnHeaderClick(true);
  // Selecting and sorting on a header click exclude each other: turning one on turns the other
  // off, here and in the last two lines.
  EXPECT_FALSE(m_list.IsSortOnHeaderClick());
  const std::vector<std::string> before = Names();
  ClickHeader(m_list.Header(), 1);
  EXPECT_EQ(m_list.GetSelectedColumn(), 1);
  ClickHeader(m_list.Header(), 1);
  // A second click on the column already selected clears it, and -1 stands for no column.
  EXPECT_EQ(m_list.GetSelectedColumn(), -1);
  EXPECT_EQ(Names(), before);
  EXPECT_EQ(m_list.GetSortColumn(), -1);
  m_list.EnableSortOnHeaderClick(true);
  EXPECT_FALSE(m_list.IsSelectOnHeaderClick());
}

TEST_F(CheckListTest, TheHeaderBoxChecksEveryBoxOfItsColumnAndLeavesPlainCells) {
  // Items 2 and 4 get no state and so remain cells without a box, which the header box must pass
  // over.
  for (int item : {0, 1, 3}) m_list.SetCheck(item, 2, 1);
  m_list.SetColumnImage(2, 1);
  const std::vector<std::string> before = Names();
  // Outside the box's zone: nothing changes, and no sort either.
  ClickHeader(m_list.Header(), 2, 40);
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
  EXPECT_EQ(m_list.GetCheck(0, 2), 1);
  EXPECT_EQ(m_list.GetSortColumn(), -1);
  // The same heading reacts at 15 pixels from its left edge but not at 40: a hit inside the box's
  // zone turns it from 1 to 2 and carries the tick to the cells.
  ClickHeader(m_list.Header(), 2, 15);
  EXPECT_EQ(m_list.GetColumnImage(2), 2);
  // Items 0, 1 and 3 go from 1 to 2, while 2 and 4 stay at 0.
  for (int item = 0; item < 5; ++item) EXPECT_EQ(m_list.GetCheck(item, 2), item == 2 || item == 4 ? 0 : 2) << item;
  EXPECT_EQ(Names(), before);
  // Ticking a whole column from its header does not call the cell toggle handler, but both clicks
  // reach the header handler, even the one that missed the box.
  EXPECT_TRUE(m_toggles.empty());
  EXPECT_EQ(m_headerClicks, (std::vector<int>{2, 2}));
  EXPECT_EQ(m_resets, 0);
}

TEST_F(CheckListTest, ACellClickTogglesItsBoxUpdatesTheHeaderBoxAndLeavesTheSelection) {
  // With all five boxes ticked, one click is enough to take the header box to 1, and undoing that
  // click brings it back to 2.
  for (int item = 0; item < 5; ++item) m_list.SetCheck(item, 2, 2);
  m_list.SelectItem(0);
  ClickCell(3, 2);
  EXPECT_EQ(m_list.GetCheck(3, 2), 1);
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
  ASSERT_EQ(m_toggles, (std::vector<Toggle>{{3, 2, 1, 2}}));
  // The handler gets the place of the click in viewport coordinates, here the centre of the cell
  // that was clicked.
  EXPECT_EQ(m_lastPoint, m_list.visualRect(m_list.model()->index(3, 2)).center());
  // Clicking a box moves neither the selection nor the current row; both are still on item 0
  // although item 3 was clicked.
  EXPECT_EQ(Selected(), std::set<int>{0});
  EXPECT_EQ(m_list.currentIndex().row(), 0);
  // The last unchecked cell, clicked, checks the header box.
  ClickCell(3, 2);
  EXPECT_EQ(m_list.GetColumnImage(2), 2);
  EXPECT_EQ(m_toggles.back(), (Toggle{3, 2, 2, 1}));
  // A plain cell selects its row as usual.
  ClickCell(4, 0);
  EXPECT_EQ(Selected(), std::set<int>{4});
  EXPECT_EQ(m_toggles.size(), 2u);
}

TEST_F(CheckListTest, SpaceTogglesTheCurrentCellsBoxAsAClickDoes) {
  m_list.SetCheck(2, 2, 1);
  m_list.setFocus();
  // Space acts on the current cell, so both the row and the column have to be set before the key
  // is sent.
  m_list.setCurrentIndex(m_list.model()->index(2, 2));
  QTest::keyClick(&m_list, Qt::Key_Space);
  EXPECT_EQ(m_list.GetCheck(2, 2), 2);
  EXPECT_EQ(m_toggles, (std::vector<Toggle>{{2, 2, 2, 1}}));
  // The column's one box is now ticked while its other four cells hold none, and the header box
  // reads 1, not 2.
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
}

TEST_F(CheckListTest, DeleteRowsKeepsTheOtherRowsInOrderWithTheirChecks) {
  for (int item = 0; item < 5; ++item) m_list.SetCheck(item, 2, item % 2 == 0 ? 2 : 1);
  // The states are now 2, 1, 2, 1, 1. Without items 1 and 3 that leaves 2, 2, 1, a pattern that
  // would differ if the checks stayed behind at their old positions.
  m_list.SetCheck(4, 2, 1);
  m_list.DeleteRows({1, 3});
  EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "echo", "charlie"}));
  EXPECT_EQ((std::vector<int>{m_list.GetCheck(0, 2), m_list.GetCheck(1, 2), m_list.GetCheck(2, 2)}),
            (std::vector<int>{2, 2, 1}));
  // Row indices are counted afresh after a deletion: the rows once at 0, 2 and 4 now answer 0, 1
  // and 2.
  EXPECT_EQ((std::vector<int>{m_list.GetRowIndex(0), m_list.GetRowIndex(1), m_list.GetRowIndex(2)}),
            (std::vector<int>{0, 1, 2}));
}

TEST_F(CheckListTest, ColumnsStopAtFortyPixelsUnlessLocked) {
  GCheckHeaderCtrl* header = m_list.Header();
  // Pulling 80 pixels off the 90 the column was inserted with would leave 10, so the limit of 40
  // applies.
  DragDivider(header, 1, -80);
  EXPECT_EQ(header->sectionSize(1), 40);
  // Inserted with width 0, below the limit of 40, and locked. The column is then expected to hold
  // that width against a drag to the right, so the limit does not widen it either.
  m_list.InsertColumn(3, "Key", Qt::AlignLeft, 0, kSortText);
  m_list.LockColumn(3);
  DragDivider(header, 3, 50);
  EXPECT_EQ(header->sectionSize(3), 0);
  // A locked column's heading gives no click at all.
  m_list.LockColumn(0);
  ClickHeader(header, 0);
  EXPECT_TRUE(m_headerClicks.empty());
  EXPECT_EQ(m_list.GetSortColumn(), -1);
  // Locking holds for a visible column too: at 160 it would be well above the limit, yet it stays
  // at 100.
  DragDivider(header, 0, 60);
  EXPECT_EQ(header->sectionSize(0), 100);
}

TEST_F(CheckListTest, OutOfRangeItemsAndShortRowsGiveEmptyAnswers) {
  // Five rows make 0 to 4 the valid items. Reading beyond them gives -1 for an index, empty text
  // for a cell and 0, the same as a cell without a box, for a check.
  EXPECT_EQ(m_list.GetRowIndex(5), -1);
  EXPECT_EQ(m_list.GetRowIndex(-1), -1);
  EXPECT_EQ(m_list.GetCellText(7, 0), "");
  EXPECT_EQ(m_list.GetCheck(-2, 2), 0);
  EXPECT_EQ(m_list.GetCheckedCount(9), 0);
  // Writing past the last row is dropped and does not add one, as the unchanged names show.
  m_list.SetCellText(5, 0, "nobody");
  m_list.SetCheck(5, 2, 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "alpha", "echo", "bravo", "charlie"}));
  // A row shorter than the columns reads, sorts and paints its missing cells as empty.
  HTable rows = Rows();
  // Added to a copy, since the table behind Rows() is shared with the other tests. This row has a
  // name and nothing for columns 1 and 2.
  rows.push_back(HRow{"zulu"});
  m_list.SetRows(&rows);
  EXPECT_EQ(m_list.GetCellText(5, 1), "");
  ClickHeader(m_list.Header(), 1);
  // The missing quantity sorts before 3 in ascending order, which brings zulu from item 5 to item
  // 0.
  EXPECT_EQ(m_list.GetCellText(0, 0), "zulu");
  EXPECT_FALSE(m_list.viewport()->grab().isNull());
  // A cell the row never had can still be written, and it reads back afterwards.
  m_list.SetCellText(0, 2, "now set");
  EXPECT_EQ(m_list.GetCellText(0, 2), "now set");
}

TEST(CheckListLocked, ALockedFirstColumnOfWidthZeroStaysZeroGivesNoClickAndTheArrowPointer) {
  EnsureApplication();
  GCheckListCtrl list;
  list.InsertColumn(0, "", Qt::AlignLeft, 0, kSortInteger);
  list.LockColumn(0);
  list.InsertColumn(1, "Name", Qt::AlignLeft, 100, kSortText);
  list.InsertColumn(2, "Amount", Qt::AlignRight, 100, kSortAmount);
  HTable rows;
  rows.push_back(HRow{"1", "b", "2"});
  rows.push_back(HRow{"2", "a", "1"});
  list.SetRows(&rows);
  std::vector<int> clicks;
  list.SetHeaderClickedHandler([&](int column) { clicks.push_back(column); });
  Show(list);
  GCheckHeaderCtrl* header = list.Header();
  // The divider of a column without width lies at -1, so DragDivider presses at 0, which is
  // already the first pixel of column 1. Neither column may change its width from that.
  DragDivider(header, 0, 50);
  EXPECT_EQ(header->sectionSize(0), 0);
  EXPECT_EQ(header->sectionSize(1), 100);
  // A wider locked column: no click, no sort, the arrow pointer.
  list.LockColumn(2);
  ClickHeader(header, 2);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(list.GetSortColumn(), -1);
  QTest::mouseMove(header->viewport(), QPoint(header->sectionViewportPosition(2) + 50, header->height() / 2));
  EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
  // An unlocked heading in the same header still reports its click and sorts, so the silence of
  // column 2 comes from the lock and not from a missed click.
  ClickHeader(header, 1);
  EXPECT_EQ(clicks, std::vector<int>{1});
  EXPECT_EQ(list.GetCellText(0, 1), "a");
}

// ---------------------------------------------------------------------------
// The check header.

TEST(CheckHeader, TwoLevelSortPushesThePrimaryDownOnlyWithTheFlag) {
  EnsureApplication();
  struct Case {
    bool twoLevel;
    int primary;
    bool primaryAscending;
    int secondary;
    bool secondaryAscending;
  };
  // Both cases set column 3 and then column 5. With the flag, 3 moves down to secondary and keeps
  // its direction; without it, the secondary is -1. Setting 5 once more changes its direction
  // alone: it does not push itself down, so 3 remains secondary.
  for (const Case& c : {Case{true, 5, true, 3, true}, Case{false, 5, true, -1, false}}) {
    GCheckHeaderCtrl header;
    header.SetTwoLevelSort(c.twoLevel);
    header.SetSortColumn(3, true);
    header.SetSortColumn(5, false);
    int primary = 0, secondary = 0;
    bool primaryAscending = true, secondaryAscending = true;
    header.GetSortColumns(&primary, &primaryAscending, &secondary, &secondaryAscending);
    EXPECT_EQ(primary, 5);
    EXPECT_FALSE(primaryAscending);
    EXPECT_EQ(secondary, c.twoLevel ? 3 : -1);
    EXPECT_EQ(secondaryAscending, c.twoLevel);
    header.SetSortColumn(5, true);
    header.GetSortColumns(&primary, &primaryAscending, &secondary, &secondaryAscending);
    EXPECT_EQ(primary, c.primary);
    EXPECT_EQ(primaryAscending, c.primaryAscending);
    EXPECT_EQ(secondary, c.secondary);
    EXPECT_EQ(secondaryAscending, c.secondaryAscending);
  }
}

TEST_F(CheckListTest, TheHeaderDrawsTheBlueTitleTheArrowAndTheBox) {
  GCheckHeaderCtrl* header = m_list.Header();
  const QRect section0(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
  auto blue = [&] {
    // Takes a new picture at every call, so the count reflects the header as it is at that moment.
    return CountColour(header->viewport()->grab().toImage(), section0, GCheckHeaderCtrl::kSelectedTitle);
  };
  m_list.SetSelectedColumn(0);
  EXPECT_GT(blue(), 0);
  m_list.SetSelectedColumn(-1);
  EXPECT_EQ(blue(), 0);

  // A check column shows its box on white; as the sort column, its arrow instead.
  m_list.SetCheck(0, 2, 1);
  m_list.SetColumnImage(2, 1);
  const QRect section2(header->sectionViewportPosition(2), 0, header->sectionSize(2), header->height());
  const GCheckHeaderCtrl::Pieces boxed = header->LayoutSection(section2, 2);
  EXPECT_FALSE(boxed.checkCell.isNull());
  EXPECT_TRUE(boxed.arrow.isNull());
  EXPECT_GT(CountColour(header->viewport()->grab().toImage(), section2, QColor(255, 255, 255)), 20);
  // The arrow and the box exclude each other in a heading: once column 2 is the sort column, its
  // checkCell is null although its column image is still set.
  m_list.SetSortColumn(2, true);
  const GCheckHeaderCtrl::Pieces sorted = header->LayoutSection(section2, 2);
  EXPECT_TRUE(sorted.checkCell.isNull());
  EXPECT_FALSE(sorted.arrow.isNull());
  // The arrow takes three quarters of the height from the right end.
  const int q = section2.height() / 4;
  EXPECT_EQ(sorted.arrow.right(), section2.right() + 1 - q);
  EXPECT_EQ(sorted.title.right(), section2.right() - 4 * q);
}

// ---------------------------------------------------------------------------
// The two-level check list, over the click cycle of the view lists.

class CheckListExTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    // Seven columns of 60 pixels take 420 of the 600 that Show gives the list, so the headings
    // that are clicked lie in view.
    for (int column = 0; column < 7; ++column)
      m_list.InsertColumn(column, QString("C%1").arg(column), Qt::AlignLeft, 60, kSortText);
    HTable rows;
    // Column 0 names the rows, and columns 2 and 5 both hold equal values, so the order of the
    // ties reveals what the secondary column does.
    rows.push_back(HRow{"r0", "", "b", "", "", "y", ""});
    rows.push_back(HRow{"r1", "", "a", "", "", "y", ""});
    rows.push_back(HRow{"r2", "", "b", "", "", "x", ""});
    rows.push_back(HRow{"r3", "", "a", "", "", "z", ""});
    m_list.SetRows(&rows);
    Show(m_list);
  }
  struct State {
    int primary;
    bool primaryAscending;
    int secondary;
    bool secondaryAscending;
    bool operator==(const State&) const = default;
  };
  State Sorted() const {
    State s{};
    m_list.Header()->GetSortColumns(&s.primary, &s.primaryAscending, &s.secondary, &s.secondaryAscending);
    return s;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int item = 0; item < m_list.GetRowCount(); ++item) keys.push_back(m_list.GetCellText(item, 0));
    return keys;
  }
  GCheckListCtrlEx m_list;
};

TEST_F(CheckListExTest, ClicksWalkTheCycleAndTheRecordedColumnIsTinted) {
  // One click and what must hold after it. The steps build on each other: a new column becomes the
  // ascending primary and pushes the old one down, a second click turns it descending, a third
  // swaps it with the secondary. A click on an ascending secondary turns it descending, and on a
  // descending secondary makes it primary again.
  struct Step {
    int click;
    State after;
    int recorded;
    std::vector<std::string> keys;
  };
  // Column 2 holds b a b a, column 5 holds y y x z.
  const std::vector<Step> steps = {
      {2, {2, true, -1, false}, 2, {"r1", "r3", "r0", "r2"}},
      {5, {5, true, 2, true}, 5, {"r2", "r1", "r0", "r3"}},
      {5, {5, false, 2, true}, 5, {"r3", "r1", "r0", "r2"}},
      {5, {2, true, 5, true}, 2, {"r1", "r3", "r2", "r0"}},
      {5, {2, true, 5, false}, 5, {"r3", "r1", "r0", "r2"}},
      {5, {5, true, 2, true}, 5, {"r2", "r1", "r0", "r3"}},
      // The ascending secondary turns descending under the same primary.
      {2, {5, true, 2, false}, 2, {"r2", "r0", "r1", "r3"}},
  };
  for (const Step& step : steps) {
    ClickHeader(m_list.Header(), step.click);
    EXPECT_EQ(Sorted(), step.after) << step.click;
    EXPECT_EQ(m_list.GetSortedColumn(), step.recorded) << step.click;
    // In the second step x puts r2 first, the two y rows follow by column 2 with r1 (a) before r0
    // (b), and z puts r3 last.
    EXPECT_EQ(Keys(), step.keys) << step.click;
  }
  const QImage shot = m_list.viewport()->grab().toImage();
  // The last step recorded column 2, though column 5 is the primary. The tint follows the recorded
  // column, and column 3 serves for comparison.
  const QRect tinted = m_list.visualRect(m_list.model()->index(1, 2));
  const QRect plain = m_list.visualRect(m_list.model()->index(1, 3));
  // Sampled near the right edge at mid-height, away from the short left-aligned text, so that the
  // cell's own colour is read.
  EXPECT_EQ(QColor(shot.pixel(tinted.right() - 2, tinted.center().y())), GCheckListCtrl::kSortedTint);
  EXPECT_NE(QColor(shot.pixel(plain.right() - 2, plain.center().y())), GCheckListCtrl::kSortedTint);
}

TEST_F(CheckListExTest, ADescendingPrimaryWithoutSecondaryLeavesNoPrimary) {
  // Ascending, descending, then down to secondary. No other column is there to take the first
  // place, so the primary becomes -1, while the rows are still ordered by column 5: x, y, y, z.
  for (int click = 0; click < 3; ++click) ClickHeader(m_list.Header(), 5);
  EXPECT_EQ(Sorted(), (State{-1, true, 5, true}));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"r2", "r0", "r1", "r3"}));
}

// ---------------------------------------------------------------------------
// The check-box report list: 0 a name, 1 and 2 check columns without text.

class XListTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    m_list.InsertColumn(0, "Symbol", Qt::AlignLeft, 120, 7);
    m_list.InsertColumn(1, "Long", Qt::AlignCenter, 70, 8);
    m_list.InsertColumn(2, "Short", Qt::AlignCenter, 70, 9);
    // Gives columns 1 and 2 an empty header box before there are rows. Column 0 gets none, so its
    // heading has nothing to tick.
    m_list.SetColumnImage(1, 1);
    m_list.SetColumnImage(2, 1);
    m_list.SetCheckboxClickedHandler([this](int row, int column) { m_clicks.emplace_back(row, column); });
    Show(m_list);
  }
  // An inserted row has no boxes of its own: a state of 0 creates an empty one in columns 1 and 2,
  // and column 0 stays at -1.
  void Fill(int rows) {
    for (int row = 0; row < rows; ++row) {
      m_list.InsertItem(row, "S" + std::to_string(row));
      m_list.SetCellCheck(row, 1, 0);
      m_list.SetCellCheck(row, 2, 0);
    }
  }
  void ClickBox(int row, int column) {
    // Aims at the box and not at the middle of the cell, because beside a text the two are
    // different places and a click next to the box does not tick it.
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, m_list.CheckBoxRect(row, column).center());
  }
  // Cell states in this list are -1 without a box, 0 empty and 1 ticked. The header box counts
  // differently, with 1 for empty and 2 for ticked.
  std::vector<int> Checks(int column) const {
    std::vector<int> checks;
    for (int row = 0; row < m_list.GetItemCount(); ++row) checks.push_back(m_list.GetCellCheck(row, column));
    return checks;
  }
  GXListCtrl m_list;
  std::vector<std::pair<int, int>> m_clicks;
};

TEST_F(XListTest, AnEmptyListSaysSoUntilARowIsInserted) {
  // The message's line, centred, 10 pixels below the header.
  const int line = m_list.fontMetrics().height();
  const QRect band(m_list.viewport()->width() / 2 - 60, 10, 120, line);
  EXPECT_FALSE(DarkBounds(m_list.viewport()->grab().toImage(), band).isNull());
  // The row has no text and no boxes, so dark pixels left in the band could come from the message
  // alone.
  m_list.InsertItem(0, "");
  EXPECT_TRUE(DarkBounds(m_list.viewport()->grab().toImage(), band.translated(0, line)).isNull());
  EXPECT_TRUE(DarkBounds(m_list.viewport()->grab().toImage(), band).isNull());
}

TEST_F(XListTest, ARowHoldsAtMostOneTickAfterAClickAndTheHeaderBoxFollows) {
  Fill(2);
  m_list.SelectItem(1);
  ClickBox(0, 1);
  EXPECT_EQ(Checks(1), (std::vector<int>{1, 0}));
  // Ticking column 2 takes the tick of column 1 in the same row away. The header box stays at 1,
  // since row 1 is still empty, and turns to 2 with the click on that row.
  ClickBox(0, 2);
  EXPECT_EQ(Checks(1), (std::vector<int>{0, 0}));
  EXPECT_EQ(Checks(2), (std::vector<int>{1, 0}));
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
  ClickBox(1, 2);
  EXPECT_EQ(m_list.GetColumnImage(2), 2);
  EXPECT_EQ(m_list.GetColumnImage(1), 1);
  EXPECT_EQ(m_clicks, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
  // The click also selects the row.
  EXPECT_EQ(m_list.currentIndex().row(), 1);
  ClickBox(1, 2);
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
}

TEST_F(XListTest, RowsGivenWholeReplaceTheListAndWorkAsInsertedOnes) {
  Fill(3);
  // A row is given as its texts, its check states and its value. The second has one text for three
  // columns and no box in column 2.
  m_list.SetAllRows({{{"AAA", "", ""}, {-1, 1, 0}, 7}, {{"BBB"}, {-1, 1, -1}, 9}});
  ASSERT_EQ(m_list.GetItemCount(), 2);
  EXPECT_EQ(m_list.GetItemText(0, 0), " AAA ");
  EXPECT_EQ(m_list.GetItemTextTrimmed(1, 0), "BBB");
  EXPECT_EQ(Checks(1), (std::vector<int>{1, 1}));
  EXPECT_EQ(Checks(2), (std::vector<int>{0, -1}));
  EXPECT_EQ(m_list.GetItemValue(1), 9u);
  // Every row ticked in column 1: its header box is ticked.
  EXPECT_EQ(m_list.GetColumnImage(1), 2);
  // Column 2 holds 0 and -1, so there is no tick that could turn its header box to 2.
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
  ClickBox(0, 2);
  // The click clears the tick beside it in row 0 and leaves row 1 alone, so the rule of one tick
  // works row by row.
  EXPECT_EQ(Checks(1), (std::vector<int>{0, 1}));
  EXPECT_EQ(Checks(2), (std::vector<int>{1, -1}));
  EXPECT_EQ(m_clicks, (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(XListTest, TheHeaderBoxClearsOrTicksItsWholeColumn) {
  Fill(3);
  m_list.SetCellCheck(0, 1, 1);
  m_list.SetCellCheck(2, 1, 1);
  // An empty box ticks its column and clears the other ticks of every row.
  ClickHeader(m_list.Header(), 2);
  EXPECT_EQ(Checks(2), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(Checks(1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(m_list.GetColumnImage(2), 2);
  // A ticked one clears it.
  ClickHeader(m_list.Header(), 2);
  EXPECT_EQ(Checks(2), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(m_list.GetColumnImage(2), 1);
  // A column without a box: nothing.
  ClickHeader(m_list.Header(), 0);
  EXPECT_EQ(Checks(0), (std::vector<int>{-1, -1, -1}));
  // Ticking or clearing through the header does not call the box handler, although it changes the
  // cells of several rows.
  EXPECT_TRUE(m_clicks.empty());
}

TEST_F(XListTest, SetCellCheckKeepsOtherTicksButUpdatesTheHeaderBox) {
  Fill(2);
  m_list.SetCellCheck(0, 1, 1);
  // The rule of one tick per row belongs to clicks. Set from code, both ticks of row 0 stand, and
  // the owner has to keep them apart if it wants that.
  m_list.SetCellCheck(0, 2, 1);
  EXPECT_EQ(m_list.GetCellCheck(0, 1), 1);
  EXPECT_EQ(m_list.GetColumnImage(1), 1);
  m_list.SetCellCheck(1, 1, 1);
  EXPECT_EQ(m_list.GetColumnImage(1), 2);
  EXPECT_EQ(m_list.GetCheckedCount(1), 2);
  EXPECT_EQ(m_list.GetCheckedCount(2), 1);
}

TEST_F(XListTest, ABoxBesideTextIsAtTheLeftAndWithoutTextCentredAndClickedWhereDrawn) {
  Fill(1);
  m_list.SetItemText(0, 2, "half");
  QRect centredCell, leftCell;
  ASSERT_TRUE(m_list.GetCellRect(0, 1, &centredCell));
  ASSERT_TRUE(m_list.GetCellRect(0, 2, &leftCell));
  const QRect centred = m_list.CheckBoxRect(0, 1), left = m_list.CheckBoxRect(0, 2);
  // Beside a text the box begins 9 pixels into the cell and is one pixel lower than the cell.
  EXPECT_EQ(left.left(), leftCell.left() + 9);
  EXPECT_EQ(left.height(), leftCell.height() - 1);
  // Two pixels of play, because halving whole-pixel widths can move the centres a little apart.
  EXPECT_LE(std::abs(centred.center().x() - centredCell.center().x()), 2);
  // The drawn ticks lie inside the boxes.
  m_list.SetCellCheck(0, 1, 1);
  m_list.SetCellCheck(0, 2, 1);
  const QImage shot = m_list.viewport()->grab().toImage();
  EXPECT_GT(CountColour(shot, centred, QColor(0, 0, 0)), 10);
  EXPECT_GT(CountColour(shot, left, QColor(0, 0, 0)), 10);
  // Cleared again so that the next two clicks begin from an empty box and a change in state can be
  // seen.
  m_list.SetCellCheck(0, 1, 0);
  m_list.SetCellCheck(0, 2, 0);
  // The centre of the texted cell is no box.
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, leftCell.center() + QPoint(20, 0));
  EXPECT_EQ(m_list.GetCellCheck(0, 2), 0);
  ClickBox(0, 2);
  EXPECT_EQ(m_list.GetCellCheck(0, 2), 1);
}

TEST_F(XListTest, TextsAreHeldWithBlanksAndSpaceTicksTheCurrentCell) {
  Fill(1);
  EXPECT_TRUE(m_list.SetItemText(0, 0, "abc"));
  // SetItemText puts a blank on either side, and both GetItemText and the model give the text with
  // them. Comparisons with the bare text need GetItemTextTrimmed.
  EXPECT_EQ(m_list.GetItemText(0, 0), " abc ");
  EXPECT_EQ(m_list.GetItemTextTrimmed(0, 0), "abc");
  EXPECT_EQ(m_list.model()->data(m_list.model()->index(0, 0)).toString(), " abc ");
  m_list.setFocus();
  m_list.setCurrentIndex(m_list.model()->index(0, 2));
  QTest::keyClick(&m_list, Qt::Key_Space);
  EXPECT_EQ(m_list.GetCellCheck(0, 2), 1);
  // With a single row, one tick fills the column, so the header box goes straight to 2.
  EXPECT_EQ(m_list.GetColumnImage(2), 2);
  EXPECT_EQ(m_clicks, (std::vector<std::pair<int, int>>{{0, 2}}));
  EXPECT_TRUE(m_list.SetItemValue(0, 77));
  EXPECT_EQ(m_list.GetItemValue(0), 77u);
  // The last argument of InsertColumn, in column order.
  EXPECT_EQ(m_list.ColumnTags(), (std::vector<int>{7, 8, 9}));
}

TEST_F(XListTest, OutOfRangeCallsGiveTheirFailureAnswersAndChangeNothing) {
  Fill(1);
  // Failures are answered by kind: -1 for an insert, a check or a column image, false for a
  // setter, empty text, and 0 for a value or a count. A value of 0 therefore does not tell a
  // missing row from one that holds 0.
  EXPECT_EQ(m_list.InsertItem(-1, "x"), -1);
  EXPECT_EQ(m_list.GetCellCheck(1, 1), -1);
  EXPECT_EQ(m_list.GetCellCheck(0, 3), -1);
  EXPECT_FALSE(m_list.SetCellCheck(0, -1, 1));
  EXPECT_FALSE(m_list.SetItemText(3, 0, "x"));
  EXPECT_EQ(m_list.GetItemTextTrimmed(3, 0), "");
  EXPECT_EQ(m_list.GetItemValue(4), 0u);
  EXPECT_FALSE(m_list.SetItemValue(4, 1));
  EXPECT_EQ(m_list.GetColumnImage(3), -1);
  EXPECT_FALSE(m_list.SetColumnImage(3, 1));
  EXPECT_EQ(m_list.GetCheckedCount(5), 0);
  EXPECT_FALSE(m_list.DeleteItem(1));
  QRect rect;
  EXPECT_FALSE(m_list.GetCellRect(0, 4, &rect));
  // After all the refused calls the one row is still there with its text, and it can still be
  // deleted.
  EXPECT_EQ(m_list.GetItemCount(), 1);
  EXPECT_EQ(m_list.GetItemText(0, 0), "S0");
  EXPECT_TRUE(m_list.DeleteItem(0));
  EXPECT_EQ(m_list.GetItemCount(), 0);
}

TEST_F(XListTest, AColumnDragStopsAtFortyPixels) {
  // 120 less 100 would be 20, so the column stops at 40.
  DragDivider(m_list.Header(), 0, -100);
  EXPECT_EQ(m_list.Header()->sectionSize(0), 40);
}

// ---------------------------------------------------------------------------
// The image header.

TEST_F(XListTest, TheImageHeaderLaysOutImageTitleAndEllipsis) {
  GXHeaderCtrl* header = m_list.Header();
  const QRect rect(0, 0, 120, header->height());
  const GXHeaderCtrl::Pieces plain = header->LayoutSection(rect, 0);
  EXPECT_TRUE(plain.image.isNull());
  EXPECT_EQ(plain.text, rect.adjusted(GXHeaderCtrl::kSpace, 0, -GXHeaderCtrl::kSpace, 0));
  const GXHeaderCtrl::Pieces boxed = header->LayoutSection(rect, 1);
  EXPECT_EQ(boxed.image.left(), GXHeaderCtrl::kSpace);
  // The text begins after a space, the 16 pixels of the image and another space; without an image
  // it begins after one space.
  EXPECT_EQ(boxed.text.left(), GXHeaderCtrl::kSpace + 16 + GXHeaderCtrl::kSpace);

  // A title too wide for its section ends in an ellipsis, centred.
  m_list.InsertColumn(3, "A heading far too long for its narrow column", Qt::AlignLeft, 90, 0);
  const QRect section(header->sectionViewportPosition(3), 0, header->sectionSize(3), header->height());
  const GXHeaderCtrl::Pieces elided = header->LayoutSection(section, 3);
  EXPECT_TRUE(elided.title.endsWith(QChar(0x2026)));
  // The section is cut by a few pixels on each side first, so that the dark lines of its frame are
  // not taken for the title's ink.
  const QRect ink = DarkBounds(header->viewport()->grab().toImage(), section.adjusted(2, 3, -3, -3));
  ASSERT_FALSE(ink.isNull());
  // Compares the free space left and right of the ink; up to 4 pixels of difference still count as
  // centred.
  EXPECT_LE(std::abs((ink.left() - section.left()) - (section.right() - ink.right())), 4);
  // With items, the raised frame runs around them.
  EXPECT_NE(QColor(header->viewport()->grab().toImage().pixel(0, 0)), header->FaceColor());
}

TEST(ImageHeader, WithoutItemsOnlyTheFaceShows) {
  EnsureApplication();
  GXHeaderCtrl header;
  header.resize(200, 24);
  header.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&header, qmtest::kStateGuardMs));
  const QImage shot = header.viewport()->grab().toImage();
  ASSERT_GT(shot.width(), 0);
  // The pixels in the face colour must number width times height, so a single frame or text pixel
  // would fail this.
  EXPECT_EQ(CountColour(shot, shot.rect(), header.FaceColor()), shot.width() * shot.height());
}

}  // namespace
}  // namespace qmtest

namespace qmtest {
namespace {

// Each list owns the model it shows: it goes with the list.
TEST(CheckListOwnership, EachListOwnsItsModel) {
  EnsureApplication();
  // A QPointer turns null when its object is destroyed, so it can be asked after the block has
  // ended, where a plain pointer would dangle.
  QPointer<QAbstractItemModel> checkModel, xModel;
  {
    GCheckListCtrl checks;
    GXListCtrl cells;
    checkModel = checks.model();
    xModel = cells.model();
    ASSERT_FALSE(checkModel.isNull());
    ASSERT_FALSE(xModel.isNull());
    EXPECT_EQ(checkModel->parent(), &checks);
    EXPECT_EQ(xModel->parent(), &cells);
  }
  EXPECT_TRUE(checkModel.isNull());
  EXPECT_TRUE(xModel.isNull());
}

// The keyboard reaches every box of a check list: Tab from the button
// beside it lands on the first row's first box, the arrows walk the cells
// (past the plain ones between two box columns) and Space ticks the box the
// frame is on.
TEST(CheckListKeys, TabAndTheArrowsReachEveryBoxColumn) {
  EnsureApplication();
  QWidget window;
  auto* button = new QPushButton("Before", &window);
  auto* list = new GCheckListCtrl(&window);
  button->setGeometry(0, 0, 80, 24);
  list->setGeometry(0, 30, 500, 200);
  list->InsertColumn(0, "Name", Qt::AlignLeft, 100, kSortText);
  list->InsertColumn(1, "Keep", Qt::AlignLeft, 80, kSortText);
  list->InsertColumn(2, "Quantity", Qt::AlignRight, 90, kSortInteger);
  list->InsertColumn(3, "Drop", Qt::AlignLeft, 80, kSortText);
  HTable rows;
  rows.push_back(HRow{"alpha", "", "1", ""});
  rows.push_back(HRow{"bravo", "", "2", ""});
  list->SetRows(&rows);
  // Gives both rows an empty box in columns 1 and 3. Columns 0 and 2 stay plain, one before the
  // first box and one between the two.
  for (int column : {1, 3}) list->SetColumnCheck(column, 1, true);
  window.resize(520, 240);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::kStateGuardMs));
  // Keyboard focus needs an active window, and the wait below lets the focus arrive before Tab is
  // sent.
  QApplication::setActiveWindow(&window);
  button->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return button->hasFocus(); }));
  QTest::keyClick(button, Qt::Key_Tab);
  ASSERT_TRUE(list->hasFocus());
  // The cell the frame must be on after the key, and the boxes of both rows in each box column.
  struct Step {
    Qt::Key key;
    int item, column;
    int keep[2], drop[2];  // 1 unticked, 2 ticked
  };
  // The steps run in order on the same list, so ticks add up. Tab lands on column 1 because column
  // 0 has no box, Right stops on plain column 2 on its way to 3, and Down keeps the column.
  const Step steps[] = {
      {Qt::Key_unknown, 0, 1, {1, 1}, {1, 1}},  // where Tab lands
      {Qt::Key_Space, 0, 1, {2, 1}, {1, 1}},
      {Qt::Key_Right, 0, 2, {2, 1}, {1, 1}},
      {Qt::Key_Right, 0, 3, {2, 1}, {1, 1}},
      {Qt::Key_Space, 0, 3, {2, 1}, {2, 1}},
      {Qt::Key_Down, 1, 3, {2, 1}, {2, 1}},
      {Qt::Key_Space, 1, 3, {2, 1}, {2, 2}},
  };
  for (const Step& s : steps) {
    // The first step sends no key and only looks at where Tab has left the frame.
    if (s.key != Qt::Key_unknown) QTest::keyClick(list, s.key);
    SCOPED_TRACE(static_cast<int>(s.key));
    EXPECT_EQ(list->currentIndex().row(), s.item);
    EXPECT_EQ(list->currentIndex().column(), s.column);
    for (int item = 0; item < 2; ++item) {
      EXPECT_EQ(list->GetCheck(item, 1), s.keep[item]) << item;
      EXPECT_EQ(list->GetCheck(item, 3), s.drop[item]) << item;
    }
  }
}

// A list with boxes shows that it has the keyboard also while it is empty:
// its inside (or its "There are no items") is framed, and the frame goes
// when the focus does.
TEST(CheckListKeys, AnEmptyListShowsItHasTheFocus) {
  EnsureApplication();
  for (bool x : {false, true}) {
    SCOPED_TRACE(x ? "GXListCtrl" : "GCheckListCtrl");
    QWidget window;
    auto* button = new QPushButton("Before", &window);
    QTableView* list = nullptr;
    if (x) {
      auto* cells = new GXListCtrl(&window);
      cells->InsertColumn(0, "Symbol", Qt::AlignLeft, 80, 0);
      cells->InsertColumn(1, "Long", Qt::AlignCenter, 70, 1);
      list = cells;
    } else {
      auto* checks = new GCheckListCtrl(&window);
      checks->InsertColumn(0, "Name", Qt::AlignLeft, 100, kSortText);
      list = checks;
    }
    button->setGeometry(0, 0, 80, 24);
    list->setGeometry(0, 30, 400, 160);
    window.resize(420, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, qmtest::kStateGuardMs));
    QApplication::setActiveWindow(&window);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return list->hasFocus(); }));
    // The picture is taken while the list has the focus and compared with one of the same empty
    // list after the button took it. Nothing else is changed in between, so a difference comes
    // from the focus.
    const QImage focused = list->viewport()->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return button->hasFocus(); }));
    EXPECT_NE(list->viewport()->grab().toImage(), focused);
  }
}

}  // namespace
}  // namespace qmtest
