// The editable list and its in-place editors, driven by clicks and keys on a
// shown window with real focus changes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QTest>

#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GEditListCtrl.h"

namespace qmtest {
namespace {

using EndRecord = std::tuple<int, int, std::optional<std::string>>;

// Columns: 0 key, 1 and 2 of 80 pixels, 3 of 4 pixels, 4 of 8 pixels, 5 of
// 200 pixels reaching past the list's right edge.
// The application object comes before any widget.
struct ApplicationFirst {
  // A base class is constructed before the members of the derived class. Inheriting from this puts
  // the call ahead of the m_window member of EditListWindow, since a QWidget cannot be built
  // without an application object.
  ApplicationFirst() { EnsureApplication(); }
};

// A 300 by 200 window filled by one list of the given type, with six rows whose cells read
// "r<row>c<column>", so a test can tell from a text where it came from. Each report of the
// edit-ended handler is appended to ends, and tests check both the reports and their number.
template <typename List>
class EditListWindow : private ApplicationFirst {
 public:
  // The number of widths sets the number of columns. With the default widths the columns start at
  // 0, 80, 160, 240, 244 and 252, so the last one runs to 452 and the list can scroll sideways.
  explicit EditListWindow(std::vector<int> widths = {80, 80, 80, 4, 8, 200}) {
    EnsureApplication();
    m_window.resize(300, 200);
    // The window owns the list as its parent. m_window is declared after ends and so is destroyed
    // first, which means the handler's target still exists while the list goes.
    list = new List(&m_window);
    list->setGeometry(0, 0, 300, 200);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
      list->InsertColumn(c, QString("C%1").arg(c), c == 1 ? Qt::AlignRight : Qt::AlignLeft, widths[c]);
    for (int r = 0; r < 6; ++r) {
      std::vector<std::string> cells;
      for (int c = 0; c < static_cast<int>(widths.size()); ++c) cells.push_back("r" + std::to_string(r) + "c" + std::to_string(c));
      list->AddRow(cells);
    }
    list->SetEditEndedHandler(
        [this](int row, int column, const std::optional<std::string>& text) { ends.emplace_back(row, column, text); });
    m_window.show();
    m_window.activateWindow();
    // A gtest ASSERT cannot be used in a constructor, so a window that fails to become active is
    // only recorded and the test goes on. Without an active window the focus changes the tests
    // depend on would not happen.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&m_window, qmtest::kStateGuardMs));
  }

  // Gives a point in viewport coordinates, so it moves with the scroll position and has to be
  // computed after any scrolling. A negative dx means the middle of the column; for default column
  // 5 that is 252 + 100 = 352, beyond the window, so a test can pass a dx near the left edge
  // instead.
  QPoint CellPoint(int row, int column, int dx = -1) const {
    const int x = list->columnViewportPosition(column) + (dx < 0 ? list->columnWidth(column) / 2 : dx);
    return QPoint(x, list->rowViewportPosition(row) + list->rowHeight(row) / 2);
  }
  void Click(const QPoint& point) { QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, point); }
  void ClickCell(int row, int column) { Click(CellPoint(row, column)); }
  // Null means either that no editor is open or that the open one is of the other kind. A test
  // that means "nothing is open" asks ActiveEditor() itself.
  GInPlaceEdit* Edit() const { return dynamic_cast<GInPlaceEdit*>(list->ActiveEditor()); }
  GInPlaceCombo* Combo() const { return dynamic_cast<GInPlaceCombo*>(list->ActiveEditor()); }
  int ViewRight() const { return list->viewport()->width(); }

  List* list;
  std::vector<EndRecord> ends;

 private:
  QWidget m_window;
};

using Window = EditListWindow<GEditListCtrl>;

TEST(EditList, AClickOnColumnZeroSelectsTheRowAndOpensNothing) {
  Window w;
  w.ClickCell(2, 0);
  EXPECT_EQ(w.list->currentRow(), 2);
  EXPECT_EQ(w.list->ActiveEditor(), nullptr);
  EXPECT_TRUE(w.ends.empty());
}

TEST(EditList, ClicksBesideCellsOrOnNarrowColumnsOpenNothing) {
  struct Case {
    const char* what;
    bool choices;
    int column;  // -1: the point below the rows; -2: right of all columns
    bool opens;
  };
  // The widths bracket two different limits: a text editor is refused at 4 pixels and opens at 8,
  // while a choice list is still refused at 8 and opens at 80.
  const Case cases[] = {
      {"text editor, 4 pixels", false, 3, false}, {"text editor, 8 pixels", false, 4, true},
      {"choice list, 4 pixels", true, 3, false},  {"choice list, 8 pixels", true, 4, false},
      {"choice list, 80 pixels", true, 2, true},  {"below the rows", false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh window for each case, because AddChoice changes the list as a whole. Without the 200
    // pixel column the widths add up to 252, less than the window's 300.
    Window w({80, 80, 80, 4, 8});
    // Fewer rows leave empty space under them. The point used for column -1 is the top of row 2
    // plus three row heights, two full rows below the end of the last row.
    w.list->setRowCount(3);
    if (c.choices) w.list->AddChoice({"Long", "Short"});
    const QPoint point =
        c.column >= 0 ? w.CellPoint(1, c.column) : QPoint(40, w.list->rowViewportPosition(2) + 3 * w.list->rowHeight(2));
    w.Click(point);
    EXPECT_EQ(w.list->ActiveEditor() != nullptr, c.opens);
    if (c.opens) {
      EXPECT_EQ(c.choices, w.Combo() != nullptr);
    }
  }
  // Right of the last column, on a row: no cell.
  Window w({80, 80});
  // Two columns of 80 end at 160, so x = 200 lies on the height of row 1 but beside its cells.
  EXPECT_EQ(w.list->HitTestEx(QPoint(200, w.CellPoint(1, 1).y()), nullptr), -1);
  w.Click(QPoint(200, w.CellPoint(1, 1).y()));
  EXPECT_EQ(w.list->ActiveEditor(), nullptr);
  // The editor refuses columns and items that do not exist.
  EXPECT_EQ(w.list->EditText(1, 7), nullptr);
  EXPECT_EQ(w.list->EditText(9, 1), nullptr);
}

TEST(EditList, ACellLeftOfTheViewIsScrolledToTheLeftEdgeFirst) {
  Window w;
  // Column 1 starts at 80, so scrolling by 100 puts its left edge at -20 and leaves its pixels up
  // to 60 in view. The click at x = 30 therefore still hits it.
  w.list->horizontalScrollBar()->setValue(100);
  ASSERT_EQ(w.list->columnViewportPosition(1), -20);
  w.Click(QPoint(30, w.CellPoint(1, 1).y()));
  ASSERT_NE(w.Edit(), nullptr);
  // The view moves back only as far as needed to bring the column's left edge to 0, that is to the
  // column's own start of 80 and not to the beginning of the list.
  EXPECT_EQ(w.list->horizontalScrollBar()->value(), 80);
  EXPECT_EQ(w.list->columnViewportPosition(1), 0);
  // The editor begins 4 pixels into the cell and is 3 pixels narrower than the column: here it
  // covers 4 up to 81.
  EXPECT_EQ(w.Edit()->geometry(), QRect(4, w.list->rowViewportPosition(1), 80 - 3, w.list->rowHeight(1)));
  EXPECT_EQ(w.Edit()->text().toStdString(), "r1c1");
  // The editor opens with its whole text selected, so the first typed character replaces the old
  // text. Other tests rely on this when they type without clearing the field.
  EXPECT_EQ(w.Edit()->selectedText(), w.Edit()->text());
  EXPECT_TRUE(w.Edit()->alignment() & Qt::AlignRight);
  EXPECT_EQ(w.Edit()->font(), w.list->font());
}

TEST(EditList, AVisibleCellIsNotScrolledAndItsEditorEndsAtTheListsRightEdge) {
  Window w;
  const int left = w.list->columnViewportPosition(5);
  ASSERT_LT(left, w.ViewRight());
  ASSERT_GT(left + 200, w.ViewRight());
  w.ClickCell(2, 2);  // settle the current row first
  // Ten pixels into column 5 is x = 262. The column is visible there although most of it lies past
  // the right edge.
  w.Click(w.CellPoint(2, 5, 10));
  ASSERT_NE(w.Edit(), nullptr);
  EXPECT_EQ(w.list->horizontalScrollBar()->value(), 0);
  EXPECT_EQ(w.Edit()->x(), left + 4);
  // Uncut, the editor would run from 256 to 453 by the same 4 and 3 pixel rule. It is cut at the
  // viewport's width instead, and the list does not scroll to make room.
  EXPECT_EQ(w.Edit()->x() + w.Edit()->width(), w.ViewRight());
}

TEST(EditList, EscapeAndAnEmptyTextLeaveTheCellAsItWas) {
  Window w;
  w.ClickCell(1, 2);
  ASSERT_NE(w.Edit(), nullptr);
  QTest::keyClicks(w.Edit(), "changed");
  QTest::keyClick(w.Edit(), Qt::Key_Escape);
  EXPECT_EQ(w.list->ActiveEditor(), nullptr);
  EXPECT_EQ(w.list->CellText(1, 2), "r1c2");
  ASSERT_EQ(w.ends.size(), 1u);
  // A missing text stands for an abandoned edit. It differs from the empty string reported further
  // down, where the edit was ended normally with nothing in it.
  EXPECT_EQ(w.ends[0], EndRecord(1, 2, std::nullopt));
  EXPECT_TRUE(w.list->hasFocus());

  w.ClickCell(3, 1);
  ASSERT_NE(w.Edit(), nullptr);
  QTest::keyClick(w.Edit(), Qt::Key_Delete);  // the whole text is selected
  EXPECT_TRUE(w.Edit()->text().isEmpty());
  QTest::keyClick(w.Edit(), Qt::Key_Return);
  EXPECT_EQ(w.list->CellText(3, 1), "r3c1");
  ASSERT_EQ(w.ends.size(), 2u);
  // The handler receives the empty string even though the cell keeps "r3c1". A handler must not
  // take the reported text for the cell's content in this case.
  EXPECT_EQ(w.ends[1], EndRecord(3, 1, std::string()));
}

TEST(EditList, EnterOnTheCurrentCellOpensTheEditorAndReturnEndsItWithTheText) {
  Window w;
  w.list->setCurrentCell(4, 2);
  w.list->setFocus();
  // The key goes to the list, not to an editor: making a cell current and focusing the list opens
  // nothing by itself.
  QTest::keyClick(w.list, Qt::Key_Return);
  ASSERT_NE(w.Edit(), nullptr);
  EXPECT_EQ(w.Edit()->Row(), 4);
  EXPECT_EQ(w.Edit()->Column(), 2);
  QTest::keyClicks(w.Edit(), "12.5");
  QTest::keyClick(w.Edit(), Qt::Key_Return);
  EXPECT_EQ(w.list->CellText(4, 2), "12.5");
  ASSERT_EQ(w.ends.size(), 1u);
  EXPECT_EQ(w.ends[0], EndRecord(4, 2, std::string("12.5")));
  // F2 opens it too; on the key column neither does.
  QTest::keyClick(w.list, Qt::Key_F2);
  // No cell is chosen again before F2. This works because ending the edit gives the focus back to
  // the list and leaves (4, 2) current.
  EXPECT_NE(w.Edit(), nullptr);
  QTest::keyClick(w.Edit(), Qt::Key_Escape);
  w.list->setCurrentCell(4, 0);
  QTest::keyClick(w.list, Qt::Key_Return);
  EXPECT_EQ(w.list->ActiveEditor(), nullptr);
}

TEST(EditList, LosingTheFocusEndsTheEditWithTheText) {
  Window w;
  w.ClickCell(0, 1);
  ASSERT_NE(w.Edit(), nullptr);
  QTest::keyClicks(w.Edit(), "7");
  // Another cell's click: the first edit ends with its text, the next opens.
  w.ClickCell(2, 2);
  // One report only: the click ends the first edit through the loss of focus, and the editor it
  // opens at (2, 2) has not ended yet.
  ASSERT_EQ(w.ends.size(), 1u);
  EXPECT_EQ(w.ends[0], EndRecord(0, 1, std::string("7")));
  EXPECT_EQ(w.list->CellText(0, 1), "7");
  ASSERT_NE(w.Edit(), nullptr);
  EXPECT_EQ(w.Edit()->Row(), 2);
  // The user scrolls: the list takes the focus and the edit ends.
  QTest::keyClicks(w.Edit(), "x");
  // triggerAction emits actionTriggered as a step by the user does, whereas setValue would only
  // report a changed value.
  w.list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(w.ends.size(), 2u);
  EXPECT_EQ(w.ends[1], EndRecord(2, 2, std::string("x")));
  EXPECT_EQ(w.list->ActiveEditor(), nullptr);
}

TEST(EditList, TypingWidensTheEditorUpToTheListsRightEdge) {
  Window w;
  w.ClickCell(1, 2);
  GInPlaceEdit* edit = w.Edit();
  ASSERT_NE(edit, nullptr);
  // Column 2 starts at 160, so the editor starts at 164 and is 77 pixels wide before anything is
  // typed.
  const int start = edit->width();
  const int left = edit->x();
  QString typed;
  while (edit->fontMetrics().horizontalAdvance(typed) + 5 <= start) typed += 'w';
  // The loop stops at the first text that no longer fits with 5 pixels to spare, and two more
  // letters make the growth certain. If a letter were 10 pixels wide, it would stop at 8 letters
  // (80 + 5 > 77) and 10 would be typed, needing about 100 pixels and still ending short of the
  // right edge.
  typed += "ww";
  QTest::keyClicks(edit, typed);
  EXPECT_GT(edit->width(), start);
  EXPECT_EQ(edit->x(), left);
  EXPECT_LT(edit->x() + edit->width(), w.ViewRight());
  // Sixty more letters need far more than the room left, so from here on the width is held by the
  // viewport's edge while the text goes on growing.
  QTest::keyClicks(edit, QString(60, 'w'));
  EXPECT_EQ(edit->x() + edit->width(), w.ViewRight());
}

TEST(EditList, AfterAddChoiceEveryEditableCellOffersTheChoicesInOrder) {
  Window w;
  w.list->AddChoice({"Short"});
  w.list->AddChoice({"Long", "Short"});  // in front of the earlier ones
  w.list->SetCellText(2, 5, "Short");
  // Each call puts its block in front but keeps the order inside the block, and a repeated entry
  // is not merged: "Short" appears once from each call.
  const QStringList expected{"Long", "Short", "Short"};
  for (int column : {1, 2, 5}) {
    SCOPED_TRACE(column);
    w.ClickCell(2, column);
    GInPlaceCombo* combo = w.Combo();
    ASSERT_NE(combo, nullptr);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    EXPECT_EQ(items, expected);
    // The cell's text picks the entry, and the first match wins: "Short" in column 5 gives index
    // 1, not 2. Columns 1 and 2 hold "r2c1" and "r2c2", which match nothing, so the first entry is
    // shown.
    EXPECT_EQ(combo->currentIndex(), column == 5 ? 1 : 0);
    EXPECT_EQ(combo->maxVisibleItems(), 7);
    EXPECT_GE(combo->view()->minimumWidth(), w.list->columnWidth(column));
    EXPECT_EQ(combo->height(), w.list->rowHeight(2));
    QTest::keyClick(combo, Qt::Key_Escape);
    // The combo already shows "Long" over a cell that holds something else, so Escape has to
    // report no text, or merely opening the list would change the cell.
    EXPECT_EQ(w.ends.back(), EndRecord(2, column, std::nullopt));
  }
  EXPECT_EQ(w.list->CellText(2, 1), "r2c1");
  EXPECT_EQ(w.list->CellText(2, 5), "Short");
}

TEST(EditList, ChoosingAnEntryEndsTheEditWithIt) {
  Window w;
  w.list->AddChoice({"Long", "Short"});
  w.ClickCell(3, 2);
  GInPlaceCombo* combo = w.Combo();
  ASSERT_NE(combo, nullptr);
  // The popup is a window of its own. The edit has to outlast its opening and end only when an
  // entry is chosen.
  combo->showPopup();
  QAbstractItemView* popup = combo->view();
  ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }));
  QTest::mouseClick(popup->viewport(), Qt::LeftButton, Qt::NoModifier,
                    popup->visualRect(popup->model()->index(1, 0)).center());
  // The choice need not be reported before mouseClick returns, so the test waits for the report
  // rather than reading ends at once.
  ASSERT_TRUE(WaitUntil([&] { return !w.ends.empty(); }));
  EXPECT_EQ(w.ends[0], EndRecord(3, 2, std::string("Short")));
  EXPECT_EQ(w.list->CellText(3, 2), "Short");
  EXPECT_EQ(w.list->ActiveEditor(), nullptr);

  // Return in the closed combo ends with the entry shown. (The offscreen
  // platform leaves the window inactive after a popup; a desktop does not.)
  w.list->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.list->window(), qmtest::kStateGuardMs));
  w.ClickCell(4, 1);
  ASSERT_NE(w.Combo(), nullptr);
  QTest::keyClick(w.Combo(), Qt::Key_Return);
  ASSERT_EQ(w.ends.size(), 2u);
  // The cell held "r4c1", which is no choice, so the combo opened on its first entry. Return
  // stores that entry although the user picked nothing.
  EXPECT_EQ(w.ends[1], EndRecord(4, 1, std::string("Long")));
}

TEST(EditList, AnEndForARowThatIsGoneIsIgnored) {
  Window w;
  w.ClickCell(5, 2);
  ASSERT_NE(w.Edit(), nullptr);
  QTest::keyClicks(w.Edit(), "late");
  // No key column is set, so the open editor stays and still stands for row number 5, which no
  // longer exists when Return arrives. The end is then dropped whole: no cell is written and the
  // handler is not called.
  w.list->setRowCount(3);
  QTest::keyClick(w.Edit(), Qt::Key_Return);
  EXPECT_TRUE(w.ends.empty());
  EXPECT_EQ(w.list->rowCount(), 3);
}

// With a key column an open edit belongs to the row of its key, not to a
// row number: when the rows are filled again the editor moves over that row
// and the typed text ends there; when the row is gone the edit is dropped
// without a word.
TEST(EditList, AKeyedEditFollowsItsRowWhenTheRowsAreFilledAgain) {
  // Each refill lists old row numbers by new position, and rowAfter is the position of 3 in it: in
  // {1, 2, 3, 4, 5} the old row 3 comes third, at row 2.
  const struct {
    const char* name;
    std::vector<int> refill;  // the old rows, in their new order
    int rowAfter;             // where the edited row r3 is then; -1 gone
  } cases[] = {
      {"a row above it gone", {1, 2, 3, 4, 5}, 2},
      {"it moved down", {0, 1, 2, 4, 5, 3}, 5},
      {"it moved up", {3, 0, 1, 2, 4, 5}, 0},
      {"it left", {0, 1, 2, 4, 5}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window w;
    // Column 0 identifies the rows, so the edit opened below belongs to "r3c0" wherever that key
    // turns up.
    w.list->SetKeyColumn(0);
    w.list->setCurrentCell(3, 2);
    w.list->setFocus();
    QTest::keyClick(w.list, Qt::Key_F2);
    GInPlaceEdit* edit = w.Edit();
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "333");
    // The texts are copied before the rows are cleared. The typed "333" is only in the editor at
    // this point, so the copy of row 3 still holds "r3c2".
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < w.list->rowCount(); ++r)
      rows.push_back({w.list->CellText(r, 0), w.list->CellText(r, 1), w.list->CellText(r, 2)});
    w.list->setRowCount(0);
    for (int old : c.refill) w.list->AddRow(rows[size_t(old)]);
    // This call comes after the last AddRow, since the list can find the edited key only among
    // rows that are already there. Emptying the list on the way must not end the edit.
    w.list->RowsRefilled();
    if (c.rowAfter < 0) {
      EXPECT_EQ(w.list->ActiveEditor(), nullptr);
      // Unlike Escape, an edit dropped because its row is gone does not even report a missing
      // text.
      EXPECT_TRUE(w.ends.empty());
      EXPECT_TRUE(w.list->hasFocus());
      continue;
    }
    // The very same editor object is moved, not a new one opened, so the typed text and the cursor
    // survive the refill. That is why the "4" typed next gives "3334" and does not replace "333".
    ASSERT_EQ(w.list->ActiveEditor(), edit);
    EXPECT_EQ(edit->y(), w.list->rowViewportPosition(c.rowAfter));
    QTest::keyClicks(edit, "4");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(w.ends.size(), 1u);
    EXPECT_EQ(w.ends[0], EndRecord(c.rowAfter, 2, std::string("3334")));
    // The other rows must show their old texts in the new order, which proves that the edit was
    // not written to row number 3 as well.
    for (int r = 0; r < w.list->rowCount(); ++r)
      EXPECT_EQ(w.list->CellText(r, 2), r == c.rowAfter ? "3334" : rows[size_t(c.refill[size_t(r)])][2]) << r;
  }
}

TEST(EditList, AnOwnerDrawnListPaintsTheFirstColouredCellOfAnItem) {
  Window w;
  w.list->SetOwnerDraw(true);
  // An item takes only the first colour it is given. Row 3 therefore stays yellow in column 0, and
  // column 2 stays white in spite of the next call.
  w.list->SetCellColor(3, 0, QColor(255, 255, 0));
  w.list->SetCellColor(3, 2, QColor(255, 0, 0));  // a second call for item 3: no effect
  w.list->SetCellColor(1, 2, QColor(0, 0, 255));
  const QImage image = w.list->viewport()->grab().toImage();
  const auto at = [&](int row, int column) {
    // The cell's top left corner, clear of its text.
    const QPoint p(w.list->columnViewportPosition(column) + 1, w.list->rowViewportPosition(row) + 1);
    // The grabbed image is measured in device pixels and the point in logical ones: at a ratio of
    // 2 the point (1, 91) is found at (2, 182).
    return QColor(image.pixel(p * image.devicePixelRatio()));
  };
  EXPECT_EQ(at(3, 0), QColor(255, 255, 0));
  EXPECT_EQ(at(3, 2), QColor(255, 255, 255));
  EXPECT_EQ(at(1, 2), QColor(0, 0, 255));
  EXPECT_EQ(at(1, 0), QColor(255, 255, 255));
  // The selected row keeps the cells' own colours.
  w.list->selectRow(3);
  const QImage selected = w.list->viewport()->grab().toImage();
  const QPoint p(w.list->columnViewportPosition(1) + 1, w.list->rowViewportPosition(3) + 1);
  // Column 1 of the selected row has no colour of its own, so white here means that the selection
  // highlight is not painted over it.
  EXPECT_EQ(QColor(selected.pixel(p * selected.devicePixelRatio())), QColor(255, 255, 255));
}

TEST(EditList, TheDateListEditsOnlyItsTextAndChoiceColumns) {
  for (bool withChoices : {false, true}) {
    SCOPED_TRACE(withChoices);
    // Six columns of 40 take 240 pixels and fit into the window, so every column can be clicked
    // without scrolling.
    EditListWindow<GDateEditListCtrl> w({40, 40, 40, 40, 40, 40});
    w.list->SetTextColumn(4);
    w.list->SetChoiceColumn(5);
    if (withChoices) w.list->AddChoice({"Long", "Short"});
    w.list->SetCellText(1, 5, "Short");
    w.list->horizontalScrollBar()->setValue(0);
    for (int column = 0; column < 6; ++column) {
      SCOPED_TRACE(column);
      w.ClickCell(1, column);
      QWidget* editor = w.list->ActiveEditor();
      if (column == 4) {
        ASSERT_NE(w.Edit(), nullptr);
      } else if (column == 5) {
        ASSERT_NE(w.Combo(), nullptr);
        // The choice column opens a combo even when no choices were added; it is then empty. The
        // text column keeps its plain editor whether or not there are choices.
        EXPECT_EQ(w.Combo()->count(), withChoices ? 2 : 0);
        if (withChoices) EXPECT_EQ(w.Combo()->currentText().toStdString(), "Short");
      } else {
        EXPECT_EQ(editor, nullptr);
      }
      // Closing the editor here lets the next column start with none open, so a null result there
      // cannot be confused with a leftover editor.
      if (editor) QTest::keyClick(editor, Qt::Key_Escape);
    }
  }
}

TEST(EditList, ACharacterFilterDropsRefusedTypedCharacters) {
  Window w;
  // Digits and the point in column 2, anything elsewhere.
  w.list->SetCharFilter([](int, int column, int code) {
    // True lets the character through. Codes outside 32 to 127 pass as well, so that control
    // characters such as Backspace are not refused along with the letters.
    return column != 2 || code < 32 || code > 127 || std::string("0123456789.").find(char(code)) != std::string::npos;
  });
  w.ClickCell(1, 2);
  ASSERT_NE(w.Edit(), nullptr);
  QTest::keyClicks(w.Edit(), "1a2.b5");
  // Refused characters are dropped one at a time while the rest go in: of "1a2.b5" the "a" and the
  // "b" are lost and "12.5" remains.
  EXPECT_EQ(w.Edit()->text().toStdString(), "12.5");
  QTest::keyClick(w.Edit(), Qt::Key_Return);
  w.ClickCell(1, 1);
  QTest::keyClicks(w.Edit(), "1a");
  EXPECT_EQ(w.Edit()->text().toStdString(), "1a");
}

// A number column: every key reaches the editor; leaving it (by Return or the
// focus) with what is no number tells the user by the column's name and
// keeps the edit open as typed; a number reaches the cell written plainly;
// leaving toward Close drops a refused edit without a word.
TEST(EditList, ANumberColumnRefusesWhatIsNoNumberByNameAndKeepsTheEditOpen) {
  EnsureApplication();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new GEditListCtrl(&dialog);
  layout->addWidget(list);
  auto* elsewhere = new QLineEdit(&dialog);
  layout->addWidget(elsewhere);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  layout->addWidget(buttons);
  // The Close button has the reject role, so pressing it emits rejected and closes the dialog.
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  list->InsertColumn(0, "Symbol", Qt::AlignLeft, 80);
  list->InsertColumn(1, "Price", Qt::AlignRight, 120);
  list->AddRow({"XYZ", "1.00"});
  // The name given here is the one the refusal messages quote. With false as the last argument a
  // number below zero is refused too, as the "-2" case shows.
  list->SetNumberColumn(1, "Price", false);
  std::vector<EndRecord> ends;
  list->SetEditEndedHandler(
      [&ends](int row, int column, const std::optional<std::string>& text) { ends.emplace_back(row, column, text); });
  dialog.resize(300, 240);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));
  struct Case {
    const char* typed;
    bool byReturn;  // else by a click elsewhere
    const char* cell;
    std::string refusal;
  };
  // All cases run on one list, so their order matters: the two refused ones leave "1.00" in the
  // cell, the third makes it "1234.50" and the last "7", which the Close step after the loop
  // expects. The first text has a capital letter O where a zero would be.
  const std::vector<Case> cases = {
      {"1O.5", true, "1.00", "The Price field takes a number; \"1O.5\" is not one. Please correct it."},
      {"-2", false, "1.00", "The Price field takes no negative number; \"-2\" is below zero. Please correct it."},
      {"$1,234.50", true, "1234.50", ""},
      {"7", false, "7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Messages().Clear();
    ends.clear();
    list->EditCell(0, 1);
    auto* edit = dynamic_cast<GInPlaceEdit*>(list->ActiveEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, c.typed);
    if (c.byReturn)
      QTest::keyClick(edit, Qt::Key_Return);
    else
      QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(list->CellText(0, 1), c.cell);
    if (c.refusal.empty()) {
      EXPECT_TRUE(Messages().Messages().empty());
      EXPECT_EQ(list->ActiveEditor(), nullptr);
      // The handler gets the text as stored, not as typed: "$1,234.50" is reported as "1234.50".
      // The decimals are kept as entered, so "7" does not become "7.00".
      EXPECT_EQ(ends, (std::vector<EndRecord>{{0, 1, std::string(c.cell)}}));
    } else {
      ASSERT_EQ(Messages().Messages().size(), 1u);
      EXPECT_EQ(Messages().Messages()[0].text, c.refusal);
      ASSERT_EQ(list->ActiveEditor(), edit);
      EXPECT_TRUE(edit->hasFocus());
      EXPECT_EQ(edit->text().toStdString(), c.typed);
      // The refused text is selected again, so the user can type a replacement straight away.
      EXPECT_EQ(edit->selectedText().toStdString(), c.typed);
      EXPECT_TRUE(ends.empty());
      // Escape skips the number check, which gives the user a way out of a field that would
      // otherwise refuse to be left.
      QTest::keyClick(edit, Qt::Key_Escape);
      EXPECT_EQ(list->ActiveEditor(), nullptr);
    }
  }
  // Letters left for Close: the form goes, nothing is said or stored.
  Messages().Clear();
  ends.clear();
  list->EditCell(0, 1);
  ASSERT_NE(list->ActiveEditor(), nullptr);
  QTest::keyClicks(list->ActiveEditor(), "abc");
  QTest::mouseClick(buttons->button(QDialogButtonBox::Close), Qt::LeftButton);
  EXPECT_TRUE(Messages().Messages().empty());
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(list->CellText(0, 1), "7");
  // Dropping the edit on the way to Close is reported like Escape, as an end without a text, and
  // the cell keeps the "7" of the last case.
  EXPECT_EQ(ends, (std::vector<EndRecord>{{0, 1, std::nullopt}}));
}

TEST(EditList, InADialogTheEditorKeepsReturnEscapeAndDeleteFromTheWindow) {
  EnsureApplication();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new GEditListCtrl(&dialog);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  int deletes = 0;
  auto* remove = new QAction(&dialog);
  // By default an action's shortcut applies to the whole window, so Delete would trigger it from
  // inside the editor too unless the editor claims the key first.
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  dialog.addAction(remove);
  QObject::connect(remove, &QAction::triggered, &dialog, [&deletes] { ++deletes; });
  std::vector<EndRecord> ends;
  list->SetEditEndedHandler(
      [&ends](int row, int column, const std::optional<std::string>& text) { ends.emplace_back(row, column, text); });
  list->InsertColumn(0, "Word", Qt::AlignLeft, 80);
  list->InsertColumn(1, "Keyword", Qt::AlignLeft, 80);
  list->AddRow({"BOUGHT", "bou"});
  dialog.resize(300, 200);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));

  list->setCurrentCell(0, 1);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Return);
  auto* edit = dynamic_cast<GInPlaceEdit*>(list->ActiveEditor());
  ASSERT_NE(edit, nullptr);
  // End clears the selection the editor opened with, so each key removes a single character: "bou"
  // becomes "bo" by Backspace at the end and "o" by Delete at the start.
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text().toStdString(), "o");
  EXPECT_EQ(deletes, 0);
  QTest::keyClick(edit, Qt::Key_Escape);
  // Escape reaches only the editor. Had it gone on to the dialog, the dialog would have been
  // rejected and hidden.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  QTest::keyClick(list, Qt::Key_F2);
  edit = dynamic_cast<GInPlaceEdit*>(list->ActiveEditor());
  ASSERT_NE(edit, nullptr);
  QTest::keyClicks(edit, "bought");
  QTest::keyClick(edit, Qt::Key_Return);
  // Return has to stop at the editor in the same way, because in a dialog it would otherwise press
  // the OK button.
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(list->CellText(0, 1), "bought");
  EXPECT_EQ(ends, (std::vector<EndRecord>{{0, 1, std::nullopt}, {0, 1, std::string("bought")}}));

  // The dialog closes with an edit open: nothing more is reported.
  QTest::keyClick(list, Qt::Key_F2);
  ASSERT_NE(list->ActiveEditor(), nullptr);
  // The list is deleted by hand while ends still exists, so a report made during its destruction
  // would show up in the count instead of being lost.
  delete list;
  EXPECT_EQ(ends.size(), 2u);
}

}  // namespace
}  // namespace qmtest
