// The skinned list boxes of the screen views: the plain list box with its
// caption, scroll arrows, hover marker, clicks and keys, and the data list box
// through which the screen models fill it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GDataListBox.h"
#include "ui/controls/GListBox.h"

namespace qmtest {
namespace {

// Constructed as a base ahead of the fixtures' list members, which are widgets and need the
// application to exist.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// Five rows fit: 28 above the rows, 16 below.
constexpr int kFiveRowsHigh = GListBox::kCaptionHeight + 5 * GListBox::kRowHeight + GListBox::kBarHeight;

// The default height leaves room for exactly five rows. A failed ASSERT returns from this function
// only, so the calling test carries on after it.
void Show(QWidget& widget, int width = 220, int height = kFiveRowsHigh) {
  widget.resize(width, height);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget, qmtest::kStateGuardMs));
}

// How many pixels of the area have the colour.
int CountColour(const QImage& image, const QRect& area, const QColor& colour) {
  int count = 0;
  // QRect's bottom and right are the last pixels inside the area, hence the inclusive comparisons.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // rgb() drops the alpha value, so only red, green and blue are compared.
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
    }
  }
  return count;
}

QRect BottomBar(const QWidget& widget) {
  return QRect(0, widget.height() - GListBox::kBarHeight, widget.width(), GListBox::kBarHeight);
}

// A data list box that remembers the texts it drew.
class RecordingDataListBox : public GDataListBox {
 public:
  // The texts in the order they were painted. It grows with every paint, so tests clear it just
  // before the repaint they look at.
  std::vector<std::string> drawn;

 protected:
  void PaintText(QPainter& painter, const QRect& box, const QString& text, int flags) override {
    // Empty texts are left out of the record but still passed on, so the list paints as it would
    // without the recording.
    if (!text.isEmpty()) drawn.push_back(text.toStdString());
    GDataListBox::PaintText(painter, box, text, flags);
  }
};

std::vector<std::string> Keys(const HDataControl& list) {
  std::vector<std::string> keys;
  for (int item = 0; item < list.GetCount(); ++item) {
    // The "?" stays in the result if GetItemText leaves the key unwritten.
    std::string key = "?";
    list.GetItemText(item, key);
    keys.push_back(key);
  }
  return keys;
}

// Reads the texts from the list box side, while Keys reads through the data control. Comparing
// both shows whether entries and table rows are still in step.
std::vector<std::string> Entries(const GListBox& list) {
  std::vector<std::string> entries;
  for (int item = 0; item < list.GetCount(); ++item) entries.push_back(list.GetText(item));
  return entries;
}

// Cell 0 of a row is its key, cell 1 the text shown for it.
HTable Rows(const std::vector<std::pair<std::string, std::string>>& pairs) {
  HTable rows;
  for (const auto& [key, text] : pairs) rows.push_back(HRow{key, text});
  return rows;
}

class ListBoxTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void Fill(int count) {
    // Numbering from 100 keeps three digits, so the sorted order of the entries is also the order
    // in which they were added.
    for (int i = 0; i < count; ++i) m_list.AddString("entry " + std::to_string(100 + i));
  }
  GListBox m_list;
};

TEST_F(ListBoxTest, ArrowsShowOnlyWhenTheRowsExceedWhatFits) {
  Show(m_list);
  ASSERT_EQ(m_list.RowsThatFit(), 5);
  Fill(5);
  QImage image = m_list.grab().toImage();
  EXPECT_FALSE(m_list.ArrowsShown());
  EXPECT_EQ(CountColour(image, BottomBar(m_list), GListBox::kArrowColour), 0);
  // This adds "entry 100" a second time. The duplicate is kept as a sixth row, one more than fits.
  Fill(1);
  image = m_list.grab().toImage();
  EXPECT_TRUE(m_list.ArrowsShown());
  const int w = m_list.width();
  const int barTop = m_list.height() - GListBox::kBarHeight;
  // Inside the up arrow and inside the down arrow.
  EXPECT_EQ(image.pixelColor(w - 27, barTop + 7).rgb(), GListBox::kArrowColour.rgb());
  EXPECT_EQ(image.pixelColor(w - 17, barTop + 5).rgb(), GListBox::kArrowColour.rgb());
}

TEST_F(ListBoxTest, HeldArrowsScrollTwoRowsDownOrOneRowUpEachTick) {
  Show(m_list);
  Fill(20);
  std::vector<int> tops;
  // The observer holds a reference to the local vector, so the repeat has to be stopped before the
  // test ends.
  m_list.SetRepeatObserver([&tops](int top) { tops.push_back(top); });
  QTest::mousePress(&m_list, Qt::LeftButton, Qt::NoModifier, m_list.DownArrowRect().center());
  // At least four ticks; more may arrive before the release. The checks therefore compare each top
  // with the one before instead of a fixed list.
  ASSERT_TRUE(WaitUntil([&] { return tops.size() >= 4; }));
  QTest::mouseRelease(&m_list, Qt::LeftButton, Qt::NoModifier, m_list.DownArrowRect().center());
  EXPECT_FALSE(m_list.IsRepeating());
  ASSERT_GE(tops.size(), 4u);
  EXPECT_EQ(tops[0], 2);
  // The tops run 2, 4, 6, 8 and so on, and stop at 15: with 20 entries and 5 rows that fit, that
  // is the last top that still fills the list.
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], std::min(tops[i - 1] + 2, 15)) << i;
  const int bottom = tops.back();

  tops.clear();
  QTest::mousePress(&m_list, Qt::LeftButton, Qt::NoModifier, m_list.UpArrowRect().center());
  ASSERT_TRUE(WaitUntil([&] { return tops.size() >= 3; }));
  QTest::mouseRelease(&m_list, Qt::LeftButton, Qt::NoModifier, m_list.UpArrowRect().center());
  // Upwards it is one row a tick, ending at 0. From a bottom of 8 the tops would be 7, 6, 5.
  EXPECT_EQ(tops[0], bottom - 1);
  for (size_t i = 1; i < tops.size(); ++i) EXPECT_EQ(tops[i], std::max(tops[i - 1] - 1, 0)) << i;
  // Released, the list stays where it is: the repeat has stopped, and
  // nothing queued moves it.
  const int stopped = m_list.GetTopIndex();
  EXPECT_FALSE(m_list.IsRepeating());
  QApplication::processEvents();
  EXPECT_EQ(m_list.GetTopIndex(), stopped);
}

TEST_F(ListBoxTest, EmptyListShowsOnlyTheField) {
  m_list.SetCaption("Securities");
  Show(m_list);
  // Without the keyboard (with it, its focus mark is drawn in the field).
  m_list.clearFocus();
  const QImage image = m_list.grab().toImage();
  const QRect client = m_list.ClientArea();
  // Every pixel of the client area has to match, so a single stray mark would fail this.
  EXPECT_EQ(CountColour(image, client, GListBox::kFieldColour), client.width() * client.height());
  EXPECT_EQ(CountColour(image, BottomBar(m_list), GListBox::kArrowColour), 0);
  // The caption box is white behind its text, inside its frame of tiles.
  EXPECT_EQ(image.pixelColor(111, 8).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(image.pixelColor(20, 3).rgb(), QColor(143, 136, 112).rgb());
  EXPECT_EQ(image.pixelColor(20, 5).rgb(), QColor(Qt::white).rgb());
}

TEST_F(ListBoxTest, ClicksBelowTheRowsSelectNothingAndKeysMoveTheSelection) {
  Show(m_list);
  Fill(3);
  int changes = 0;
  m_list.SetOnSelChange([&changes] { ++changes; });
  const QRect client = m_list.ClientArea();
  // The point is 72 pixels below the top of the client area, inside it but past the three entries.
  QTest::mouseClick(&m_list, Qt::LeftButton, Qt::NoModifier, QPoint(client.center().x(), client.top() + 4 * 16 + 8));
  EXPECT_EQ(m_list.GetCurSel(), -1);
  EXPECT_EQ(changes, 0);
  QTest::mouseClick(&m_list, Qt::LeftButton, Qt::NoModifier, m_list.ItemRect(0).center());
  EXPECT_EQ(m_list.GetCurSel(), 0);
  QTest::keyClick(&m_list, Qt::Key_Down);
  EXPECT_EQ(m_list.GetCurSel(), 1);
  QTest::keyClick(&m_list, Qt::Key_Up);
  EXPECT_EQ(m_list.GetCurSel(), 0);
  QTest::keyClick(&m_list, Qt::Key_Up);  // stays on the first
  EXPECT_EQ(m_list.GetCurSel(), 0);
  // One change each for the click, the down key and the first up key. The click below the rows and
  // the up key on the first row add nothing.
  EXPECT_EQ(changes, 3);
  // A selected row is filled with the selection colour.
  const QImage image = m_list.grab().toImage();
  EXPECT_GT(CountColour(image, m_list.ItemRect(0), GListBox::kSelectedColour), 0);
  // Row 1 was selected for a moment, so this also shows that its marking is gone.
  EXPECT_EQ(CountColour(image, m_list.ItemRect(1), GListBox::kSelectedColour), 0);
}

TEST_F(ListBoxTest, HoverMarksTheRowUnderThePointerUntilItLeaves) {
  Show(m_list);
  Fill(3);
  QTest::mouseMove(&m_list, m_list.ItemRect(1).center());
  ASSERT_TRUE(WaitUntil([&] { return m_list.HotRow() == 1; }));
  const QImage image = m_list.grab().toImage();
  const QRect row = m_list.ItemRect(1);
  // Six pixels from the row's left edge, the same spot that is compared on row 0 below.
  EXPECT_EQ(image.pixelColor(row.left() + 6, row.top() + 8).rgb(), GListBox::kHoverColour.rgb());
  EXPECT_NE(image.pixelColor(m_list.ItemRect(0).left() + 6, m_list.ItemRect(0).top() + 8).rgb(),
            GListBox::kHoverColour.rgb());
  // sendEvent handles the leave at once, so no waiting is needed before the check.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&m_list, &leave);
  EXPECT_EQ(m_list.HotRow(), -1);
}

TEST_F(ListBoxTest, EntriesAreSortedCaseSensitively) {
  for (const char* text : {"a", "c", "B", "A", "b"}) m_list.AddString(text);
  // Capitals sort before small letters, as in ASCII, so "B" comes ahead of "a".
  EXPECT_EQ(Entries(m_list), (std::vector<std::string>{"A", "B", "a", "b", "c"}));
  EXPECT_EQ(m_list.FindStringExact("b"), 3);
  // The search also respects case: "c" is in the list, "C" is not found.
  EXPECT_EQ(m_list.FindStringExact("C"), -1);
}

TEST_F(ListBoxTest, RefreshFrameRaisesAndRepaints) {
  QWidget parent;
  // The parent owns both widgets and deletes them.
  auto* list = new GListBox(&parent);
  auto* other = new QWidget(&parent);
  Show(parent);
  // Qt keeps child widgets in stacking order, the topmost last. The list starts at the bottom, and
  // raising it moves it behind the other in this order.
  ASSERT_EQ(parent.children().indexOf(list), 0);
  GWndUtil::RefreshFrame(list);
  EXPECT_GT(parent.children().indexOf(list), parent.children().indexOf(other));
  GWndUtil::RefreshFrame(nullptr);  // nothing happens
}

class DataListBoxTest : public ::testing::Test, private ApplicationFirst {
 protected:
  // The recording variant, so that tests can check which texts were painted and not only pixels.
  RecordingDataListBox m_list;
};

TEST_F(DataListBoxTest, RowsShowTheirDisplayTextsAndHandOutTheirKeys) {
  m_list.SetData(Rows({{"k1", "Alpha"}, {"k2", "Beta"}}));
  Show(m_list);
  // Before a column width is set no column text is drawn.
  m_list.drawn.clear();
  // repaint paints before it returns, so the record can be read on the next line. update would
  // only queue the painting.
  m_list.repaint();
  EXPECT_TRUE(m_list.drawn.empty());
  const QImage bare = m_list.grab().toImage();
  EXPECT_EQ(CountColour(bare, m_list.ItemRect(0), Qt::black), 0);
  // Column 1 is the display text, as cell 0 holds the key.
  m_list.SetColumnWidth(1, 80);
  m_list.drawn.clear();
  m_list.repaint();
  EXPECT_EQ(m_list.drawn, (std::vector<std::string>{"Alpha", "Beta"}));
  // The one-argument call gives the key too, not the text "Beta". Indexes outside the rows give an
  // empty string.
  EXPECT_EQ(m_list.GetItemText(1), "k2");
  EXPECT_EQ(Keys(m_list), (std::vector<std::string>{"k1", "k2"}));
  EXPECT_EQ(m_list.GetItemText(2), "");
  EXPECT_EQ(m_list.GetItemText(-1), "");
}

TEST_F(DataListBoxTest, FurtherColumnsFollowTheirWidths) {
  m_list.SetData(HTable{});
  HTable rows;
  rows.push_back(HRow{"k1", "IBM", "", "100"});
  m_list.SetData(rows);
  m_list.SetColumnWidth(1, 80);
  m_list.SetColumnWidth(3, 40);
  // The widths are stored from column 1 on: column 1 is at index 0 and column 3 at index 2.
  // Columns without a width stay 0.
  EXPECT_EQ(m_list.ColumnWidths(), (std::vector<int>{80, 0, 40, 0}));
  Show(m_list);
  m_list.drawn.clear();
  m_list.repaint();
  // The empty cell 2 is passed over.
  EXPECT_EQ(m_list.drawn, (std::vector<std::string>{"IBM", "100"}));
}

TEST_F(DataListBoxTest, SetDataKeepsTheSelectedIndexNotTheKey) {
  m_list.SetData(Rows({{"k1", "Alpha"}, {"k2", "Beta"}, {"k3", "Gamma"}}));
  m_list.SetCurSel(1);
  m_list.SetData(Rows({{"k3", "Gamma"}, {"k1", "Alpha"}, {"k2", "Beta"}}));
  // Index 1 was k2 before the new rows came in and is k1 afterwards.
  EXPECT_EQ(m_list.GetCurSel(), 1);
  std::string key;
  m_list.GetItemText(m_list.GetCurSel(), key);
  EXPECT_EQ(key, "k1");
  // Rows that no longer reach the index leave nothing selected.
  m_list.SetData(Rows({{"k9", "Omega"}}));
  EXPECT_EQ(m_list.GetCurSel(), -1);
}

TEST_F(DataListBoxTest, DeletingAndAddingKeepEveryEntryOnItsOwnRow) {
  m_list.SetData(Rows({{"k0", "Zero"}, {"k1", "One"}, {"k2", "Two"}}));
  m_list.DeleteItem(0);
  m_list.AddRow(HRow{"k3", "Three"});
  EXPECT_EQ(Keys(m_list), (std::vector<std::string>{"k1", "k2", "k3"}));
  // Added rows go to the end. Unlike the plain list's AddString, nothing is sorted here, or
  // "Three" would stand before "Two".
  EXPECT_EQ(Entries(m_list), (std::vector<std::string>{"One", "Two", "Three"}));
  ASSERT_NE(m_list.GetTable(), nullptr);
  EXPECT_EQ(m_list.GetTable()->size(), 3u);
  // Bad indexes change nothing.
  m_list.DeleteItem(3);
  m_list.DeleteItem(-1);
  m_list.SetRow(5, HRow{"k5", "Five"});
  EXPECT_EQ(Keys(m_list), (std::vector<std::string>{"k1", "k2", "k3"}));
  // A replaced row shows its new text in its place.
  m_list.SetRow(1, HRow{"k7", "Seven"});
  EXPECT_EQ(Keys(m_list), (std::vector<std::string>{"k1", "k7", "k3"}));
  EXPECT_EQ(Entries(m_list), (std::vector<std::string>{"One", "Seven", "Three"}));
}

// The framework's contract as far as it concerns a list box: rows are copied
// in, bad indexes change nothing, the selection and copies.
TEST_F(DataListBoxTest, KeepsTheDataControlContract) {
  HTable rows = Rows({{"k0", "a"}});
  // The calls go through the base interface, the way code that knows only the data control would
  // make them.
  HDataControl& control = m_list;
  control.SetData(rows);
  // Changes the caller's table after SetData; the list must still return "a".
  rows[0][1] = "changed";
  HRow row{"untouched"};
  EXPECT_EQ(control.GetRow(0, row), 0);
  EXPECT_EQ(row[1], "a");
  std::string key = "x";
  control.GetItemText(1, key);
  // A bad index empties the key, whereas GetRow and GetRowAt below leave the caller's row as it
  // was.
  EXPECT_EQ(key, "");
  EXPECT_EQ(control.GetCurSel(), -1);
  row = HRow{"untouched"};
  EXPECT_EQ(control.GetRow(3, row), -1);
  EXPECT_FALSE(control.GetRowAt(3, row));
  EXPECT_EQ(row, (HRow{"untouched"}));
  control.SetEnumData(HTable(), "PeriodType");
  // The enum data, here an empty table, does not replace the list's rows.
  EXPECT_EQ(control.GetCount(), 1);

  // Old contents show that GetSelection replaces the vector instead of adding to it.
  std::vector<int> selection{7, 8};
  control.GetSelection(selection);
  EXPECT_TRUE(selection.empty());
  control.SetCurSel(0);
  control.GetSelection(selection);
  EXPECT_EQ(selection, (std::vector<int>{0}));
  control.SetCurSel(4);  // out of range: the selection stays
  EXPECT_EQ(control.GetCurSel(), 0);

  HTable copy = Rows({{"before", "x"}});
  control.CopyRows(copy);
  // CopyRows appends: the row already in the table stays at 0 and the list's row follows it.
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[1], (HRow{"k0", "a"}));

  control.Clear();
  EXPECT_EQ(control.GetCount(), 0);
  EXPECT_EQ(control.GetCurSel(), -1);
  // After Clear the table still exists, only without rows, so the pointer can be followed.
  EXPECT_TRUE(control.GetTable()->empty());
}

}  // namespace
}  // namespace qmtest
