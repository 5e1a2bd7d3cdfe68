// The report lists as the user meets them: heading clicks through the flat
// header, rows that follow their anchors, disabled rows, the colours and
// shown texts of the column kinds, type-ahead, and the two-level click cycle.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GDataListCtrl.h"
#include "ui/controls/GViewListCtrl.h"

namespace qmtest {
namespace {

using Keys = std::vector<std::string>;

// GetItemText without a column gives cell 0, the key, which no column shows. A list of keys thus
// tells the order of the rows, whatever the columns display.
Keys KeysOf(const HDataControl& list) {
  Keys keys;
  for (int item = 0; item < list.GetCount(); ++item) {
    std::string key;
    list.GetItemText(item, key);
    keys.push_back(key);
  }
  return keys;
}

// Asks the model as the view does, so the result is the shown form of a cell: a date without its
// time, a row number or a check state.
QVariant Data(const GDataListCtrl& list, int item, int column, int role = Qt::DisplayRole) {
  return list.model()->data(list.model()->index(item, column), role);
}

void ClickHeading(GDataListCtrl& list, int column) {
  QHeaderView* header = list.Header();
  // The middle of the section keeps the click off the resize handles at its edges, and the
  // viewport position takes scrolling into account.
  const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, point);
}

// Shows the list so that clicks and paints reach it.
void Show(QWidget& widget) {
  widget.resize(700, 300);
  widget.show();
  // ASSERT_TRUE leaves only this helper; the calling test goes on with the failure recorded.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, qmtest::kStateGuardMs));
}

// Columns: 0 name (text), 1 quantity (integer), 2 amount (number), 3 date.
template <typename List>
void SetUpColumns(List& list) {
  // The widths add up to 370, so in a window of 700 there is free space right of the last column.
  // The tests of the highlight and of the header's own face look there.
  list.InsertColumn(0, "Name", Qt::AlignLeft, 90, kSortText);
  list.InsertColumn(1, "Quantity", Qt::AlignRight, 80, kSortInteger);
  list.InsertColumn(2, "Amount", Qt::AlignRight, 80, kSortAmount);
  list.InsertColumn(3, "Date", Qt::AlignLeft, 120, kSortDate);
}

// Cell 0 is the key and column c shows cell c + 1. "k3" and "k4" end before the date, so every
// test with these rows also meets short ones. "1,500" tells the order by number from the order by
// text, in which it would come before "10".
HTable SixRows() {
  HTable rows;
  rows.push_back(HRow{"k0", "delta", "40", "-1.5", "05/06/2003 10:00:00"});
  rows.push_back(HRow{"k1", "alpha", "1,500", "2", "01/02/2004"});
  rows.push_back(HRow{"k2", "echo", "3", "0", "12/31/2002 23:00:00"});
  rows.push_back(HRow{"k3", "bravo", "200", "7"});
  rows.push_back(HRow{"k4", "foxtrot", "9", "1"});
  rows.push_back(HRow{"k5", "charlie", "10", "3", "06/01/2003"});
  return rows;
}

// Makes the application before the fixtures' widgets.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// Base classes are built before members, so the application exists when m_list, a widget, is
// constructed. SetUp runs too late for that.
class DataListTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    EnsureApplication();
    SetUpColumns(m_list);
    m_list.SetData(SixRows());
    Show(m_list);
  }
  // The point is in viewport coordinates, so clicks must go to viewport() and not to the list.
  QPoint ItemCentre(int item, int column = 0) {
    return m_list.visualRect(m_list.model()->index(item, column)).center();
  }
  GDataListCtrl m_list;
};

// The whole widths hold each column's heading and its widest value, also
// one far below the rows in view, and a whole date in a date column.
TEST_F(DataListTest, WholeWidthsHoldTheHeadingTheWidestValueAndADate) {
  HTable rows = SixRows();
  // Together with the first six rows these put the wide row at index 306, far outside a window 300
  // pixels high. A width taken from the visible rows alone would miss it.
  for (int i = 0; i < 300; ++i) rows.push_back(HRow{"n" + std::to_string(i), "x", "1", "1"});
  rows.push_back(HRow{"last", "a name far longer than the others", "123,456,789", "-98,765.432100", "12/31/2099"});
  m_list.SetData(rows);
  const std::vector<int> whole = m_list.WholeWidths();
  ASSERT_EQ(whole.size(), 4u);
  const QFontMetrics metrics(m_list.font());
  const char* widest[] = {"a name far longer than the others", "123,456,789", "-98,765.432100", "00/00/0000"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_GT(whole[c], metrics.horizontalAdvance(QString::fromLatin1(widest[c]))) << c;
    EXPECT_GE(whole[c], m_list.Header()->HeadingWidth(c, true)) << c;
  }
  EXPECT_GE(whole[3], m_list.WholeDateWidths()[3]);
  // A narrow value leaves the heading's width.
  HTable narrow;
  narrow.push_back(HRow{"k", "a", "1", "2"});
  m_list.SetData(narrow);
  // The whole width is the larger of the heading's and the widest value's. Taking the larger one
  // here keeps the test independent of the font.
  EXPECT_EQ(m_list.WholeWidths()[1], std::max(m_list.Header()->HeadingWidth(1, true), m_list.ValueWidth(1)));
}

TEST_F(DataListTest, HeadingClicksSortReverseAndKeepFollowRowsUnderTheirAnchors) {
  // Each pair is a follower and its anchor: row 5, "charlie", is kept directly below row 2,
  // "echo". There is no row 9, so the second pair must have no effect.
  m_list.SetFollowRows({{5, 2}, {9, 1}});
  ClickHeading(m_list, 0);
  // By name alone "charlie" would be third; it is taken out of the order and put back below
  // "echo".
  EXPECT_EQ(KeysOf(m_list), (Keys{"k1", "k3", "k0", "k2", "k5", "k4"}));
  ClickHeading(m_list, 0);
  EXPECT_EQ(KeysOf(m_list), (Keys{"k4", "k2", "k5", "k0", "k3", "k1"}));
  // Another column sorts ascending, by number: 3 9 10 40 200 1,500.
  ClickHeading(m_list, 1);
  // "charlie" has 10 and would come after the 9 of "foxtrot", but it stays below "echo", which has
  // 3.
  EXPECT_EQ(KeysOf(m_list), (Keys{"k2", "k5", "k4", "k0", "k3", "k1"}));
  bool ascending = false;
  EXPECT_EQ(m_list.Header()->GetSortColumn(&ascending), 1);
  EXPECT_TRUE(ascending);
  EXPECT_EQ(m_list.GetSortColumn(), 1);
}

// Types keys into the menus as they pop up: each group goes to the next
// menu that opens (a submenu opened by the group before, for example).
void PlayIntoMenus(std::vector<std::vector<Qt::Key>> groups) {
  // A menu run with exec() holds up its caller until it closes, so the keys come from a timer,
  // which also fires inside the menu's own event loop. Call this before the key that opens the
  // menu.
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  // The state must outlive this function and last from one tick to the next, so the lambda holds
  // shared pointers by value.
  auto last = std::make_shared<QWidget*>(nullptr);
  auto next = std::make_shared<size_t>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, groups, last, next] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Waits while no menu is open, while the new one is not yet visible, or while the open one has
    // had its keys. Each menu thus gets one group.
    if (!menu || menu == *last || !menu->isVisible()) return;
    *last = menu;
    for (Qt::Key key : groups[*next]) QTest::keyClick(menu, key);
    // After the last group the timer stops and deletes itself; another tick with a new menu would
    // read past the end of the groups.
    if (++*next == groups.size()) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// Without a mouse: the heading menu opens by Shift+F10 (the list has no menu
// of its own) or Ctrl+Menu, its "Sort" does what a heading click does and
// "Move Left" moves the column.
TEST_F(DataListTest, TheHeadingMenuSortsAndMovesColumnsByKeys) {
  m_list.Header()->setSectionsMovable(true);
  m_list.setFocus();
  // Columns in the menu: Name, Quantity, Amount, Date.
  PlayIntoMenus({{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}, {Qt::Key_S}});
  // Two steps down reach "Quantity", Right opens its submenu and S chooses "Sort". The first time
  // this sorts ascending, 3 9 10 40 200 1,500; the same keys again reverse it.
  QTest::keyClick(&m_list, Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(KeysOf(m_list), (Keys{"k2", "k4", "k5", "k0", "k3", "k1"}));
  PlayIntoMenus({{Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}, {Qt::Key_S}});
  QTest::keyClick(&m_list, Qt::Key_Menu, Qt::ControlModifier);
  EXPECT_EQ(KeysOf(m_list), (Keys{"k1", "k3", "k0", "k5", "k4", "k2"}));

  PlayIntoMenus({{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right}, {Qt::Key_L}});
  QTest::keyClick(&m_list, Qt::Key_Menu, Qt::ControlModifier);
  // visualIndex takes the column's own number and gives its place: "Amount", column 2, now stands
  // second. The column numbers do not change, so the lists below read 0 2 1 3.
  EXPECT_EQ(m_list.Header()->visualIndex(2), 1);
  EXPECT_EQ(m_list.Header()->visualIndex(1), 2);
  EXPECT_EQ(m_list.MenuColumns(), (std::vector<int>{0, 2, 1, 3}));
  EXPECT_EQ(m_list.CopiedColumnsInOrder(), (std::vector<int>{0, 2, 1, 3}));
  // The ends do not move further; a column of no width is passed over.
  EXPECT_FALSE(m_list.MoveColumn(0, -1));
  m_list.setColumnWidth(2, 0);
  // The order is "Name", the "Amount" of no width, "Quantity". One step to the left must carry
  // "Quantity" past both, as a swap with the unseen column would look like no move at all.
  EXPECT_TRUE(m_list.MoveColumn(1, -1));
  EXPECT_EQ(m_list.MenuColumns(), (std::vector<int>{1, 0, 3}));
}

TEST_F(DataListTest, ADateColumnShowsTheDateAloneAndSortsByIt) {
  // The cell was given as "05/06/2003 10:00:00"; the time is left out of the shown text.
  EXPECT_EQ(Data(m_list, 0, 3).toString(), "05/06/2003");
  EXPECT_EQ(Data(m_list, 1, 3).toString(), "01/02/2004");
  ClickHeading(m_list, 3);
  // The rows without a date first, then by date, not by text.
  EXPECT_EQ(KeysOf(m_list), (Keys{"k3", "k4", "k2", "k0", "k5", "k1"}));
}

TEST_F(DataListTest, NumberColumnsAreRedWithAMinusAndDarkGreenOtherwise) {
  struct Case {
    const char* text;
    QColor colour;
  };
  // Only a minus makes the text red, so zero and an empty cell are green like a positive number.
  const std::vector<Case> cases = {{"-1.5", QColor(255, 0, 0)},
                                   {"1.5", QColor(0, 64, 0)},
                                   {"0", QColor(0, 64, 0)},
                                   {"", QColor(0, 64, 0)}};
  HTable rows;
  for (const Case& c : cases) rows.push_back(HRow{"k", "name", "1", c.text});
  m_list.SetData(rows);
  for (std::size_t item = 0; item < cases.size(); ++item)
    EXPECT_EQ(Data(m_list, static_cast<int>(item), 2, Qt::ForegroundRole).value<QColor>(), cases[item].colour)
        << cases[item].text;
  // Other kinds keep the list's text colour.
  EXPECT_FALSE(Data(m_list, 0, 0, Qt::ForegroundRole).isValid());
}

TEST_F(DataListTest, DisabledRowsRefuseEverySelectionAndStayGreyThroughADeletion) {
  m_list.SetDisabledRows({2});
  // By click, by program and by the arrow keys.
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(2));
  EXPECT_EQ(m_list.GetCurSel(), -1);
  m_list.SetCurSel(2);
  EXPECT_EQ(m_list.GetCurSel(), -1);
  // By default a click only turns the selection of its item on or off. The standard click is set
  // so that the arrow key has a current row to start from.
  m_list.SetStandardClick();
  m_list.setFocus();
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(1));
  // Row 1 is the neighbour of the disabled row, so the Down key that follows heads straight for
  // row 2. Without this start the check after it would say nothing.
  ASSERT_EQ(m_list.GetCurSel(), 1);
  QTest::keyClick(m_list.viewport(), Qt::Key_Down);
  EXPECT_NE(m_list.GetCurSel(), 2);
  std::vector<int> selection;
  m_list.GetSelection(selection);
  EXPECT_EQ(std::count(selection.begin(), selection.end(), 2), 0);
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(Data(m_list, 2, column, Qt::ForegroundRole).value<QColor>(), QColor(150, 150, 150)) << column;
  EXPECT_FALSE(m_list.IsRowEnabled(2));
  // A row number outside the list counts as enabled.
  EXPECT_TRUE(m_list.IsRowEnabled(99));
  // The grey row is still "echo" after an earlier row goes.
  m_list.DeleteItem(0);
  std::string key;
  m_list.GetItemText(1, key);
  EXPECT_EQ(key, "k2");
  // "k2" moved from row 2 to row 1. A disabled row number that was not moved along would now grey
  // "k3" instead.
  EXPECT_FALSE(m_list.IsRowEnabled(1));
  EXPECT_TRUE(m_list.IsRowEnabled(0));
  EXPECT_TRUE(m_list.IsRowEnabled(2));
  // And after a sort it is still the same row.
  ClickHeading(m_list, 0);
  // Looked up by key, since the sort has given the rows new places.
  for (int item = 0; item < m_list.GetCount(); ++item) {
    m_list.GetItemText(item, key);
    EXPECT_EQ(m_list.IsRowEnabled(item), key != "k2") << key;
  }
}

TEST_F(DataListTest, DeletionRenumbersTheFollowRows) {
  m_list.SetFollowRows({{5, 2}, {4, 0}});
  // Row 0 goes: the second pair goes with it, "charlie" (now row 4) still
  // follows "echo" (now row 1).
  const Keys keys = KeysOf(m_list);
  // Setting the follow rows may already have moved rows, so the place of "k0" is looked up and not
  // taken to be 0.
  m_list.DeleteItem(static_cast<int>(std::find(keys.begin(), keys.end(), "k0") - keys.begin()));
  ClickHeading(m_list, 0);
  // "charlie" would be third by name but stands below "echo", so its pair came through the
  // deletion with new row numbers.
  EXPECT_EQ(KeysOf(m_list), (Keys{"k1", "k3", "k2", "k5", "k4"}));
}

TEST_F(DataListTest, CheckCellsShowABoxAndNoText) {
  HTable rows;
  rows.push_back(HRow{"k0", "true", "1"});
  rows.push_back(HRow{"k1", "false", "2"});
  // Only the whole words make a box; "truth" begins like "true" and stays a text.
  rows.push_back(HRow{"k2", "truth", "3"});
  m_list.SetData(rows);
  EXPECT_EQ(Data(m_list, 0, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(Data(m_list, 0, 0).toString(), "");
  EXPECT_EQ(Data(m_list, 1, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_FALSE(Data(m_list, 2, 0, Qt::CheckStateRole).isValid());
  EXPECT_EQ(Data(m_list, 2, 0).toString(), "truth");
  // The check is cell 1.
  m_list.SetCheck(1, true);
  EXPECT_TRUE(m_list.GetCheck(1));
  EXPECT_EQ(Data(m_list, 1, 0, Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(DataListTest, ShortRowsAndMissingCellsShowAndSortAsEmpty) {
  HTable rows;
  rows.push_back(HRow{"k0", "b", "5", "1"});
  rows.push_back(HRow{"k1"});
  rows.push_back(HRow{});
  rows.push_back(HRow{"k3", "a"});
  m_list.SetData(rows);
  ClickHeading(m_list, 2);
  // The three rows without an amount count as equal and keep the order they were given in, the row
  // without a key among them; "k0" with 1 comes last.
  EXPECT_EQ(KeysOf(m_list), (Keys{"k1", "", "k3", "k0"}));
  EXPECT_EQ(Data(m_list, 0, 3).toString(), "");
  EXPECT_EQ(Data(m_list, 1, 9).toString(), "");
  // Starts with a text, to show that reading from a row without cells empties the string and does
  // not leave it as it was.
  std::string key = "x";
  m_list.GetItemText(1, key);
  EXPECT_EQ(key, "");
  EXPECT_EQ(m_list.GetCurSel(), -1);
  // A cell set past the row's end lengthens the row.
  m_list.SetCellText(0, 4, "06/01/2003 08:00:00");
  // Row 0 is "k1", which held nothing but its key. Cell 4 belongs to column 3, so the cells in
  // between had to be filled in.
  EXPECT_EQ(Data(m_list, 0, 3).toString(), "06/01/2003");
  m_list.SetCellText(9, 1, "nothing");
  // Setting a cell in a row that does not exist adds no row.
  EXPECT_EQ(m_list.GetCount(), 4);
}

TEST_F(DataListTest, AClickTurnsOnlyTheClickedItemsSelection) {
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(1));
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(3));
  std::vector<int> selection;
  m_list.GetSelection(selection);
  EXPECT_EQ(selection, (std::vector<int>{1, 3}));
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, ItemCentre(1));
  m_list.GetSelection(selection);
  // The vector still held both items from the call before, so GetSelection replaces its contents
  // and does not add to them.
  EXPECT_EQ(selection, (std::vector<int>{3}));
  // Beside the items nothing happens.
  QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, m_list.viewport()->height() - 3));
  m_list.GetSelection(selection);
  EXPECT_EQ(selection, (std::vector<int>{3}));
}

TEST_F(DataListTest, KeepSelectionKeepsThePositionAcrossAHeadingClick) {
  m_list.SetKeepSelection(true);
  m_list.SetCurSel(2);
  ClickHeading(m_list, 0);
  // The position is kept, not the row: it was "k2", and after the sort by name "k5" stands there.
  // Without the setting a sort leaves nothing selected.
  EXPECT_EQ(m_list.GetCurSel(), 2);
  m_list.SetKeepSelection(false);
  ClickHeading(m_list, 0);
  EXPECT_EQ(m_list.GetCurSel(), -1);
}

TEST_F(DataListTest, SortingDisabledOrTheNumberColumnIgnoreClicks) {
  m_list.DisableSorting();
  ClickHeading(m_list, 0);
  EXPECT_EQ(KeysOf(m_list), (Keys{"k0", "k1", "k2", "k3", "k4", "k5"}));
  // The click must not reach the header's state either, or it would show an arrow for a sort that
  // did not take place.
  EXPECT_EQ(m_list.Header()->GetSortColumn(), -1);
  m_list.EnableSorting();
  m_list.SetNumberColumn(1);
  ClickHeading(m_list, 1);
  EXPECT_EQ(m_list.Header()->GetSortColumn(), -1);
  ClickHeading(m_list, 0);
  // The number column shows the place of the row and not its cell, so it reads 1 to 6 in whatever
  // order the sort leaves the rows.
  for (int item = 0; item < m_list.GetCount(); ++item)
    EXPECT_EQ(Data(m_list, item, 1).toString(), QString::number(item + 1));
}

TEST_F(DataListTest, TypeAheadFollowsTheFirstCharacterRules) {
  HTable rows;
  for (const char* name : {"Apple", "banana", "apricot", "42 Street", "Cherry"}) rows.push_back(HRow{"k", name});
  m_list.SetData(rows);
  m_list.setFocus();
  struct Case {
    const char* typed;
    int expected;
  };
  // From no current item; then each search starts after the current one and
  // wraps.
  const std::vector<Case> cases = {{"a", 0}, {"a", 2}, {"a", 0}, {"A", 0}, {"c", 4}, {"C", 4}, {"b", 1}, {"B", 1}};
  // A small letter finds either case, a capital only capitals. From "Apple" the next "a" goes to
  // "apricot" in row 2 and the third wraps to row 0; "A" then passes "apricot" and comes back to
  // row 0. No name begins with "B", so the last step leaves the current row as it was.
  for (const Case& c : cases) {
    QTest::keyClicks(&m_list, c.typed);
    EXPECT_EQ(m_list.GetCurSel(), c.expected) << c.typed;
  }
  // "A" passes over "apricot" and finds "Apple".
  m_list.ClearSelection();
  m_list.SetCurSel(1);
  QTest::keyClicks(&m_list, "A");
  EXPECT_EQ(m_list.GetCurSel(), 0);
  // A digit finds nothing in a text column, a letter nothing in an integer one.
  m_list.SetCurSel(1);
  QTest::keyClicks(&m_list, "4");
  EXPECT_EQ(m_list.GetCurSel(), 1);
  // The kind of the column decides which characters search at all: now "4" finds "42 Street" and
  // letters are ignored.
  m_list.SetColumnKind(0, kSortInteger);
  m_list.SetCurSel(1);
  QTest::keyClicks(&m_list, "a");
  EXPECT_EQ(m_list.GetCurSel(), 1);
  QTest::keyClicks(&m_list, "4");
  EXPECT_EQ(m_list.GetCurSel(), 3);
}

TEST_F(DataListTest, SetDataSignalsTheSelectionOnceAndAScrollEndSignals) {
  int selectionCalls = 0, scrolls = 0;
  m_list.SetSelectionHandler([&] { ++selectionCalls; });
  m_list.SetScrolledHandler([&] { ++scrolls; });
  m_list.SetData(SixRows());
  // One call for the whole table, not one for each row.
  EXPECT_EQ(selectionCalls, 1);
  m_list.setColumnWidth(0, 1500);
  QScrollBar* scroll = m_list.horizontalScrollBar();
  // The range of the scroll bar may be brought up to date only by the event loop, hence the wait.
  // A column of 1500 pixels cannot fit into a window of 700.
  EXPECT_TRUE(WaitUntil([scroll] { return scroll->maximum() > 0; }));
  ASSERT_GT(scroll->maximum(), 0);
  // While the slider is held, a change of value is not reported; letting go ends the scroll and
  // gives one call. A single step without holding is a whole scroll in itself and gives the
  // second.
  scroll->setSliderDown(true);
  scroll->setValue(scroll->maximum() / 2);
  EXPECT_EQ(scrolls, 0);
  scroll->setSliderDown(false);
  EXPECT_EQ(scrolls, 1);
  scroll->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(scrolls, 2);
}

TEST_F(DataListTest, AHeaderDragStopsAtThirtyPixelsExceptOnALockedColumn) {
  QHeaderView* header = m_list.Header();
  auto drag = [&](int column, int by) {
    QWidget* target = header->viewport();
    // The last pixel of the section lies on its resize handle.
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint from(edge, header->height() / 2), to(edge + by, header->height() / 2);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    // The event says that the left button is still down; without it the header would not take the
    // move as part of a drag.
    QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
  };
  drag(1, -70);
  // 80 less 70 would be 10, so the drag stops at 30. The next one starts from there, and 30 plus
  // 40 makes 70.
  EXPECT_EQ(header->sectionSize(1), 30);
  drag(1, 40);
  EXPECT_EQ(header->sectionSize(1), 70);
  m_list.LockColumn(2);
  drag(2, -60);
  EXPECT_EQ(header->sectionSize(2), 80);
  // The program may set a locked column narrower.
  m_list.setColumnWidth(2, 20);
  EXPECT_EQ(header->sectionSize(2), 20);
  m_list.setColumnWidth(0, 10);
  // On an unlocked column the limit of 30 also holds for a width set by the program, so 10 becomes
  // 30.
  EXPECT_EQ(header->sectionSize(0), 30);
}

TEST_F(DataListTest, ALockedHeadingGivesNoSortNoResizeAndNoDoubleClick) {
  m_list.LockColumn(0);
  int doubleClicks = 0;
  QObject::connect(m_list.Header(), &QHeaderView::sectionDoubleClicked, [&] { ++doubleClicks; });
  // The header has one signal for a double click on a heading and another for one on the handle at
  // its edge. The two double clicks below aim at one place each.
  QObject::connect(m_list.Header(), &QHeaderView::sectionHandleDoubleClicked, [&] { ++doubleClicks; });
  ClickHeading(m_list, 0);
  EXPECT_EQ(m_list.Header()->GetSortColumn(), -1);
  EXPECT_EQ(KeysOf(m_list), (Keys{"k0", "k1", "k2", "k3", "k4", "k5"}));
  QHeaderView* header = m_list.Header();
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(header->sectionSize(0) / 2, 5));
  QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(header->sectionSize(0) - 2, 5));
  EXPECT_EQ(doubleClicks, 0);
  EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(header->sectionResizeMode(1), QHeaderView::Interactive);
  // Locked and excluded columns are left out of copies.
  m_list.ExcludeColumn(2);
  HTable copy;
  m_list.CopyRows(copy);
  // Column 0 is locked and column 2 excluded, so their cells drop out and the others close up. The
  // key stays in front, and the date is copied as shown, without its time.
  EXPECT_EQ(copy[0], (HRow{"k0", "40", "05/06/2003"}));
  m_list.UnlockColumn(0);
  m_list.IncludeColumn(2);
  // Emptied first, so that row 0 is surely the first row of the new copy.
  copy.clear();
  m_list.CopyRows(copy);
  EXPECT_EQ(copy[0], (HRow{"k0", "delta", "40", "-1.5", "05/06/2003"}));
}

TEST_F(DataListTest, ABackgroundPictureTilesBehindTheRows) {
  QPixmap tile(16, 16);
  tile.fill(QColor(10, 120, 200));
  ASSERT_TRUE(m_list.SetBackgroundImage(tile));
  // A file that cannot be loaded is refused and leaves the present picture in place, as the next
  // grab shows.
  EXPECT_FALSE(m_list.SetBackgroundImage(QString("/nonexistent/picture.png")));
  const QImage shot = m_list.viewport()->grab().toImage();
  // Below the last row.
  EXPECT_EQ(QColor(shot.pixel(shot.width() - 5, shot.height() - 5)), QColor(10, 120, 200));
  m_list.ClearBackgroundImage();
  EXPECT_NE(QColor(m_list.viewport()->grab().toImage().pixel(shot.width() - 5, shot.height() - 5)),
            QColor(10, 120, 200));
}

TEST_F(DataListTest, HighlightModesCoverTheLabelTheColumnsOrTheWholeWidth) {
  m_list.SetCurSel(1);
  auto highlighted = [&](QPoint point) {
    const QImage shot = m_list.viewport()->grab().toImage();
    // The highlight colour depends on whether the window is active, which a test cannot rely on,
    // so either one counts.
    return QColor(shot.pixel(point)) == m_list.palette().color(QPalette::Active, QPalette::Highlight) ||
           QColor(shot.pixel(point)) == m_list.palette().color(QPalette::Inactive, QPalette::Highlight);
  };
  const QRect last = m_list.visualRect(m_list.model()->index(1, 3));
  // Right of the last column, where there is no cell and only the mode for the whole width paints
  // a highlight.
  const QPoint beyond(last.right() + 20, last.center().y());
  const QPoint amount = m_list.visualRect(m_list.model()->index(1, 2)).topLeft() + QPoint(3, 3);
  // Near the corner of the cell, so that the point does not fall on a letter.
  const QPoint label = m_list.visualRect(m_list.model()->index(1, 0)).topLeft() + QPoint(2, 3);
  // The points are read from a picture of the viewport, so this one has to lie inside it.
  ASSERT_LT(beyond.x(), m_list.viewport()->width());
  m_list.SetHighlightMode(0);
  EXPECT_TRUE(highlighted(label));
  EXPECT_FALSE(highlighted(amount));
  m_list.SetHighlightMode(1);
  EXPECT_TRUE(highlighted(amount));
  EXPECT_FALSE(highlighted(beyond));
  m_list.SetHighlightMode(2);
  EXPECT_TRUE(highlighted(beyond));
}

TEST_F(DataListTest, TheImageColumnTakesTheImageFromCellOne) {
  // Cell 1 now holds the number of the image, so the texts move on by one: column 0 shows cell 2
  // and column 1 shows cell 3.
  m_list.SetImageColumn();
  QPixmap red(8, 8), blue(8, 8);
  red.fill(Qt::red);
  blue.fill(Qt::blue);
  m_list.SetImageList({QIcon(red), QIcon(blue)});
  HTable rows;
  rows.push_back(HRow{"k0", "1", "second", "7"});
  rows.push_back(HRow{"k1", "0", "first", "8"});
  m_list.SetData(rows);
  ClickHeading(m_list, 0);
  EXPECT_EQ(KeysOf(m_list), (Keys{"k1", "k0"}));
  EXPECT_EQ(Data(m_list, 0, 0).toString(), "first");
  EXPECT_EQ(Data(m_list, 1, 1).toString(), "7");
  const QIcon icon = Data(m_list, 1, 0, Qt::DecorationRole).value<QIcon>();
  // "k0" has image number 1, the second in the list, and after the sort it stands in row 1.
  EXPECT_EQ(QColor(icon.pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::blue));
}

// A list that counts what its model is asked for.
class CountingList : public GDataListCtrl {
 public:
  // The counters are mutable because ItemData, which updates them, is const.
  mutable int asked = 0;
  mutable int highestItem = -1;

 protected:
  QVariant ItemData(int item, int column, int role) const override {
    ++asked;
    highestItem = std::max(highestItem, item);
    return GDataListCtrl::ItemData(item, column, role);
  }
};

TEST(DataListPaint, PaintingAsksOnlyForTheVisibleRows) {
  EnsureApplication();
  CountingList list;
  SetUpColumns(list);
  HTable rows;
  for (int row = 0; row < 100000; ++row)
    rows.push_back(HRow{std::to_string(row), "name", std::to_string(row), "-1", "05/06/2003"});
  list.SetData(rows);
  Show(list);
  // Showing the list has already asked for cells, so the counting starts again just before the
  // grab.
  list.asked = 0;
  list.highestItem = -1;
  list.viewport()->grab();
  // The row at the lowest pixel, plus one, is the number of rows in view. rowAt gives -1 when the
  // rows end above that point, which makes the count 0 and stops the test.
  const int visible = list.rowAt(list.viewport()->height() - 1) + 1;
  ASSERT_GT(visible, 0);
  EXPECT_GT(list.asked, 0);
  // The last row in view has the number visible - 1, so one row beyond it is still allowed.
  EXPECT_LE(list.highestItem, visible);
  // A few roles per cell of the visible rows, nowhere near the whole list.
  EXPECT_LT(list.asked, (visible + 1) * 4 * 20);
}

// The flat header on its own.
class FlatHeaderTest : public DataListTest {};

TEST_F(FlatHeaderTest, TwoLevelSortPushesTheOldColumnDownToTwo) {
  GFlatHeaderCtrl* header = m_list.Header();
  header->SetTwoLevelSort(true);
  header->SetSortColumn(1, true);
  header->SetSortColumn(3, false);
  int column, previous;
  bool ascending, previousAscending;
  header->GetSortColumns(&column, &ascending, &previous, &previousAscending);
  // Column 1 moves to second place and keeps its own direction, ascending.
  EXPECT_EQ(std::make_tuple(column, ascending, previous, previousAscending), std::make_tuple(3, false, 1, true));
  header->SetSortColumn(3, true);
  header->GetSortColumns(&column, &ascending, &previous, &previousAscending);
  // Setting the current column again only changes its direction. If it were pushed down as well,
  // column 3 would stand in both places.
  EXPECT_EQ(std::make_tuple(column, ascending, previous, previousAscending), std::make_tuple(3, true, 1, true));
  // Both show an arrow and a label; without the flag only the current one.
  const QRect rect(0, 0, 120, 24);
  // A null rectangle stands for a piece that is not shown.
  EXPECT_FALSE(header->LayoutSection(rect, 3).label.isNull());
  EXPECT_FALSE(header->LayoutSection(rect, 1).arrow.isNull());
  header->SetTwoLevelSort(false);
  EXPECT_TRUE(header->LayoutSection(rect, 3).label.isNull());
  EXPECT_TRUE(header->LayoutSection(rect, 1).arrow.isNull());
}

TEST_F(FlatHeaderTest, PiecesAreLaidOutByTheSectionsAlignment) {
  GFlatHeaderCtrl* header = m_list.Header();
  // Column 0 is left-aligned, column 1 right-aligned.
  header->SetSortColumn(0, true);
  GFlatHeaderCtrl::Pieces left = header->LayoutSection(QRect(0, 0, 150, 24), 0);
  ASSERT_FALSE(left.arrow.isNull());
  EXPECT_EQ(left.text.left(), 6);
  // There are 6 pixels at the ends and between the pieces. The 1 is needed because QRect::right()
  // is the last pixel inside the rectangle, not the first one after it.
  EXPECT_EQ(left.arrow.left(), left.text.right() + 1 + 6);
  header->SetSortColumn(1, true);
  GFlatHeaderCtrl::Pieces right = header->LayoutSection(QRect(0, 0, 150, 24), 1);
  ASSERT_FALSE(right.arrow.isNull());
  EXPECT_LT(right.text.right(), right.arrow.left());
  EXPECT_EQ(right.arrow.right() + 1, 150 - 6);
  // A bitmap goes to the right end of a left-aligned section, to the left
  // end of a right-aligned one unless it asks for the right.
  QPixmap bitmap(10, 10);
  bitmap.fill(Qt::darkRed);
  header->SetSectionBitmap(0, bitmap, false);
  EXPECT_EQ(header->LayoutSection(QRect(0, 0, 150, 24), 0).bitmap.right() + 1, 150 - 6);
  header->SetSectionBitmap(1, bitmap, false);
  EXPECT_EQ(header->LayoutSection(QRect(0, 0, 150, 24), 1).bitmap.left(), 6);
  header->SetSectionBitmap(1, bitmap, true);
  GFlatHeaderCtrl::Pieces both = header->LayoutSection(QRect(0, 0, 150, 24), 1);
  EXPECT_EQ(both.bitmap.right() + 1, 150 - 6);
  // The bitmap takes the end that the arrow had, and the arrow moves to the left of it.
  EXPECT_LT(both.arrow.right(), both.bitmap.left());
  // An empty pixmap removes the bitmap, so that it takes no room in the checks that follow.
  header->SetSectionBitmap(1, QPixmap(), false);
  // Under 8 pixels of room: no arrow.
  EXPECT_TRUE(header->LayoutSection(QRect(0, 0, 6 + 7 + 6, 24), 1).arrow.isNull());
  // With a margin of 6 on each side, a width of 19 leaves 7 pixels and one of 20 leaves 8, which
  // is just enough for the arrow.
  EXPECT_FALSE(header->LayoutSection(QRect(0, 0, 6 + 8 + 6, 24), 1).arrow.isNull());
  // An image too wide for the room is cut; with no room at all nothing shows.
  QPixmap image(40, 16);
  image.fill(Qt::darkGray);
  header->SetSectionImage(1, image);
  GFlatHeaderCtrl::Pieces cut = header->LayoutSection(QRect(0, 0, 30, 24), 1);
  // 30 less the two margins of 6 leaves 18 of the image's 40 pixels. A width of 12 is used up by
  // the margins alone.
  EXPECT_EQ(cut.image.width(), 18);
  GFlatHeaderCtrl::Pieces none = header->LayoutSection(QRect(0, 0, 12, 24), 1);
  EXPECT_TRUE(none.image.isNull() && none.text.isNull() && none.arrow.isNull());
}

TEST_F(FlatHeaderTest, APressedSectionIsShownInvertedUntilTheRelease) {
  GFlatHeaderCtrl* header = m_list.Header();
  // An empty spot of the "Date" section.
  const QPoint spot(header->sectionViewportPosition(3) + header->sectionSize(3) - 20, header->height() / 2);
  auto colour = [&] { return QColor(header->viewport()->grab().toImage().pixel(spot)); };
  EXPECT_EQ(colour(), QColor(222, 223, 165));
  QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, spot);
  // Each colour channel is turned round, 222 into 33 for example.
  EXPECT_EQ(colour(), QColor(255 - 222, 255 - 223, 255 - 165));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, spot);
  EXPECT_EQ(colour(), QColor(222, 223, 165));
  // A press and release in the same section is a heading click, so the list is now sorted by the
  // date.
  EXPECT_EQ(header->GetSortColumn(), 3);
  // Over a locked column the pointer is the arrow.
  m_list.LockColumn(1);
  // On the edge, where an unlocked column would show the pointer for resizing.
  const QPoint locked(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
  QTest::mouseMove(header->viewport(), locked);
  EXPECT_EQ(header->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(FlatHeaderTest, PaintsItsOwnFaceUntilThePaletteChanges) {
  GFlatHeaderCtrl* header = m_list.Header();
  const QImage shot = header->viewport()->grab().toImage();
  // Right of the last section.
  EXPECT_EQ(QColor(shot.pixel(shot.width() - 10, header->height() / 2)), QColor(222, 223, 165));
  // The palette belongs to the whole application, so it is kept here and put back at the end for
  // the tests that follow.
  const QPalette before = QApplication::palette();
  QPalette changed = before;
  changed.setColor(QPalette::Button, QColor(90, 10, 10));
  QApplication::setPalette(changed);
  // The change may reach the header only through the event loop, hence the wait. The check after
  // it repeats the comparison so that a failure shows the colour.
  EXPECT_TRUE(WaitUntil([header] { return header->FaceColor() == QColor(90, 10, 10); }));
  EXPECT_EQ(header->FaceColor(), QColor(90, 10, 10));
  QApplication::setPalette(before);
}

// The two-level click cycle of the view lists.
class ViewListTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    EnsureApplication();
    // Column c shows cell c + 1 here too, so only columns 2 and 5 have texts, from cells 3 and 6
    // of the rows below. The others are empty and would sort as ties.
    for (int column = 0; column < 7; ++column)
      m_list.InsertColumn(column, QString("C%1").arg(column), Qt::AlignLeft, 60, column == 0 ? kSortInteger : kSortText);
    HTable rows;
    rows.push_back(HRow{"r0", "", "", "b", "", "", "y", ""});
    rows.push_back(HRow{"r1", "", "", "a", "", "", "y", ""});
    rows.push_back(HRow{"r2", "", "", "b", "", "", "x", ""});
    rows.push_back(HRow{"r3", "", "", "a", "", "", "z", ""});
    m_list.SetData(rows);
    Show(m_list);
  }
  struct State {
    int primary;
    bool primaryAscending;
    int secondary;
    bool secondaryAscending;
    // Compares all four members, so one EXPECT_EQ checks the whole state.
    bool operator==(const State&) const = default;
  };
  State Sorted() {
    State s{};
    m_list.Header()->GetSortColumns(&s.primary, &s.primaryAscending, &s.secondary, &s.secondaryAscending);
    return s;
  }
  GViewListCtrl m_list;
};

TEST_F(ViewListTest, ClicksWalkTheCycleOfPrimaryAndSecondaryColumns) {
  // Each step starts from the state the one before has left, so their order matters. In the
  // second, column 5 becomes primary: "r2" with x comes first, then the two rows with y, where
  // column 2 puts "r1" with a before "r0" with b, and "r3" with z comes last.
  struct Step {
    int click;
    State after;
    Keys keys;
  };
  // Column 2 holds b a b a, column 5 holds y y x z.
  const std::vector<Step> steps = {
      {2, {2, true, -1, false}, {"r1", "r3", "r0", "r2"}},
      {5, {5, true, 2, true}, {"r2", "r1", "r0", "r3"}},
      {5, {5, false, 2, true}, {"r3", "r1", "r0", "r2"}},
      {5, {2, true, 5, true}, {"r1", "r3", "r2", "r0"}},
      // The ascending secondary turns descending, the primary stays.
      {5, {2, true, 5, false}, {"r3", "r1", "r0", "r2"}},
      // The descending secondary: both ascending, the clicked one primary.
      {5, {5, true, 2, true}, {"r2", "r1", "r0", "r3"}},
  };
  for (const Step& step : steps) {
    ClickHeading(m_list, step.click);
    EXPECT_EQ(Sorted(), step.after) << step.click;
    EXPECT_EQ(KeysOf(m_list), step.keys) << step.click;
  }
  // The labels follow the header's state.
  const QRect rect(0, 0, 100, 24);
  EXPECT_FALSE(m_list.Header()->LayoutSection(rect, 5).label.isNull());
  EXPECT_FALSE(m_list.Header()->LayoutSection(rect, 2).label.isNull());
}

TEST_F(ViewListTest, ADescendingPrimaryWithoutSecondaryLeavesNoPrimary) {
  ClickHeading(m_list, 5);
  ClickHeading(m_list, 5);
  EXPECT_EQ(Sorted(), (State{5, false, -1, false}));
  ClickHeading(m_list, 5);
  // The third click finds a descending primary and no secondary to take its place, so the clicked
  // column becomes the secondary and the primary is -1.
  EXPECT_EQ(Sorted(), (State{-1, true, 5, true}));
  // The rows are still sorted by the secondary alone, x y y z, and the two equal ones keep the
  // order of the data.
  EXPECT_EQ(KeysOf(m_list), (Keys{"r2", "r0", "r1", "r3"}));
  EXPECT_EQ(m_list.GetSortColumn(), -1);
}

TEST_F(ViewListTest, TheNumberingColumnReadsOneTwoThreeAndDoesNotSort) {
  m_list.SetNumberColumn(0);
  // "r0" is tied to "r3", so the numbers must follow the final places, after the follow rows have
  // been moved.
  m_list.SetFollowRows({{0, 3}});
  // The clicks include column 0 itself, which must be ignored.
  for (int column : {2, 5, 5, 0, 2}) {
    ClickHeading(m_list, column);
    for (int item = 0; item < m_list.GetCount(); ++item)
      EXPECT_EQ(Data(m_list, item, 0).toString(), QString::number(item + 1)) << column;
    const Keys keys = KeysOf(m_list);
    // A distance of 1 means directly below its anchor.
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "r0") - std::find(keys.begin(), keys.end(), "r3"), 1) << column;
  }
  EXPECT_NE(Sorted().primary, 0);
}

TEST_F(ViewListTest, WithSortingDisabledAClickChangesNothing) {
  ClickHeading(m_list, 2);
  const Keys before = KeysOf(m_list);
  const State sorted = Sorted();
  m_list.DisableSorting();
  ClickHeading(m_list, 5);
  ClickHeading(m_list, 2);
  EXPECT_EQ(KeysOf(m_list), before);
  EXPECT_EQ(Sorted(), sorted);
  // New data is not sorted either, but follow rows still apply.
  HTable rows;
  // The key is also the text of column 2, by which the list was last sorted. Sorted again, the
  // rows would read x z y with "z" below its anchor; unsorted, "z" only moves from the top to
  // below "x".
  for (const char* key : {"z", "y", "x"}) rows.push_back(HRow{key, "", "", key});
  m_list.SetData(rows);
  m_list.SetFollowRows({{0, 2}});
  EXPECT_EQ(KeysOf(m_list), (Keys{"y", "x", "z"}));
}

}  // namespace
}  // namespace qmtest
