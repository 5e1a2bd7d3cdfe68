// The choice combo box of the screens: its row table beside its entries.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include "core/Enumerations.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GChoiceComboBox.h"

namespace qmtest {
namespace {

// Fills the choice combo box from row tables and checks that its keyed rows and its visible
// entries stay in step. The tests load it through SetData, SetEnumData or AddRow, then read it
// back by two routes: Values asks for each row's key with GetItemText, Texts reads the entries Qt
// shows. The enumerations must be registered before SetEnumData can key a text.
HTable Table(const std::vector<HRow>& rows) {
  HTable table;
  for (const HRow& row : rows) table.push_back(row);
  return table;
}

std::vector<std::string> Values(const GChoiceComboBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.GetCount(); ++i) {
    // Set afresh for each entry, so one whose key cannot be read shows up as "?" instead of
    // repeating its neighbour's.
    std::string value = "?";
    box.GetItemText(i, value);
    out.push_back(value);
  }
  return out;
}

std::vector<std::string> Texts(const GChoiceComboBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.count(); ++i) out.push_back(box.itemText(i).toStdString());
  return out;
}

class ChoiceComboTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, because the box is a widget and needs the
  // application to exist.
  static void SetUpTestSuite() {
    EnsureApplication();
    RegisterEnumerations();
  }
  GChoiceComboBox box;
};

TEST_F(ChoiceComboTest, FillWithAllKeysEachKnownTextByItsEnumerationValueBehindAll) {
  struct Case {
    HTable rows;
    std::vector<std::string> texts;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {HTable(), {"All"}, {"-1"}},
      {Table({{"Stock"}, {"Index"}}), {"All", "Stock", "Index"}, {"-1", "0", "12"}},
      // A text the enumeration does not know would be keyed like "All".
      {Table({{"Stock"}, {"Gold bars"}, {}}), {"All", "Stock"}, {"-1", "0"}},
  };
  // One box serves all cases, so each fill must replace the last: the third expects two entries
  // where the second left three.
  for (const Case& c : cases) {
    box.SetEnumData(c.rows, "SecurityType");
    EXPECT_EQ(Texts(box), c.texts);
    EXPECT_EQ(Values(box), c.values);
    EXPECT_EQ(box.GetRows().size(), c.values.size());
  }
}

TEST_F(ChoiceComboTest, BadIndexesAndShortRowsLeaveEverythingAsItWas) {
  box.SetData(Table({{"-1", "All Accounts"}, {"7", "Margin"}}));
  // Two rows make 0 and 1 the valid indexes; 2 is the first past the end.
  for (int index : {2, 5, -1}) {
    std::string value = "untouched";
    HRow row{"untouched"};
    box.GetItemText(index, value);
    EXPECT_EQ(value, "untouched") << index;
    EXPECT_EQ(box.GetRow(index, row), -1);
    EXPECT_FALSE(box.GetRowAt(index, row));
    EXPECT_EQ(row, HRow{"untouched"});
    // Checked after the loop: a bad index must neither change a row nor append one.
    box.SetRow(index, HRow{"9", "Nine"});
  }
  // A key without a text is refused like an empty row, so the next full row lands at index 2.
  box.AddRow(HRow{"8"});
  box.AddRow(HRow{});
  EXPECT_EQ(Texts(box), (std::vector<std::string>{"All Accounts", "Margin"}));
  EXPECT_EQ(Values(box), (std::vector<std::string>{"-1", "7"}));
  box.AddRow(HRow{"8", "Cash"});
  EXPECT_EQ(Values(box), (std::vector<std::string>{"-1", "7", "8"}));
  HRow row;
  EXPECT_EQ(box.GetRow(2, row), 2);
  EXPECT_EQ(row, (HRow{"8", "Cash"}));
  // SetRow changes the row, not the shown text.
  box.SetRow(1, HRow{"70", "Margin II"});
  EXPECT_EQ(Values(box), (std::vector<std::string>{"-1", "70", "8"}));
  EXPECT_EQ(box.itemText(1).toStdString(), "Margin");
}

TEST_F(ChoiceComboTest, ResetContentEmptiesTheListAndKeepsTheRows) {
  box.SetData(Table({{"-1", "All"}, {"3", "IRA"}}));
  box.Clear();
  EXPECT_EQ(box.GetCount(), 0);
  ASSERT_NE(box.GetTable(), nullptr);
  EXPECT_EQ(box.GetTable()->size(), 2u);
  std::string value;
  // GetCount is already 0 here, so the lookup is bounded by the kept rows, not by the entries.
  box.GetItemText(1, value);
  EXPECT_EQ(value, "3");
}

TEST_F(ChoiceComboTest, OnlyTheUsersChoiceNotifiesTheOwner) {
  std::vector<int> chosen;
  box.SetSelChangeHandler([&](int item) { chosen.push_back(item); });
  QSignalSpy changes(&box, &QComboBox::currentIndexChanged);
  box.SetData(Table({{"-1", "All"}, {"3", "IRA"}, {"4", "Joint"}}));
  box.SetCurSel(2);
  EXPECT_EQ(box.GetCurSel(), 2);
  // An index past the three entries clears the selection rather than keeping 2.
  box.SetCurSel(9);
  EXPECT_EQ(box.GetCurSel(), -1);
  EXPECT_TRUE(chosen.empty());
  EXPECT_EQ(changes.count(), 0);
  std::vector<int> selection;
  // Also the starting point for the Down key below, which moves from 1 to 2.
  box.SetCurSel(1);
  box.GetSelection(selection);
  EXPECT_EQ(selection, std::vector<int>{1});
  // The user picks the last entry with the keyboard.
  box.show();
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Down);
  EXPECT_EQ(chosen, std::vector<int>{2});
}

TEST_F(ChoiceComboTest, TheDropDownIsTwoPixelsWiderThanTheWidestText) {
  box.SetData(Table({{"-1", "All"}, {"3", "A rather long account name"}, {"4", "Joint"}}));
  const QFontMetrics metrics(box.view()->font());
  const int widest = metrics.horizontalAdvance(QStringLiteral("A rather long account name"));
  EXPECT_EQ(box.GetDroppedWidth(), widest + 2);
  EXPECT_EQ(box.view()->minimumWidth(), widest + 2);
  // Adding a row keeps the width.
  box.AddRow(HRow{"5", "An account whose name is longer than all the others"});
  EXPECT_EQ(box.GetDroppedWidth(), widest + 2);
  // A new fill measures again and may shrink the list; "All" counts although the table passed in
  // lacks it.
  box.SetEnumData(Table({{"Stock"}}), "SecurityType");
  EXPECT_EQ(box.GetDroppedWidth(), std::max(metrics.horizontalAdvance(QStringLiteral("Stock")),
                                            metrics.horizontalAdvance(QStringLiteral("All"))) + 2);
}

}  // namespace
}  // namespace qmtest
