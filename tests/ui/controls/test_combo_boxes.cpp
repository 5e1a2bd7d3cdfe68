// The enumeration combo box, the combo cell that stays readable while
// disabled, and the type-ahead combo box, driven by typed keys.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/Enumerations.h"
#include "ledgerbase/HEnum.h"
#include "platform/SettingsStore.h"
#include "platform/StringTable.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/ComboBoxes.h"
#include "ui/controls/DialogIds.h"

// GoogleTest finds PrintTo through the namespace of its argument, so this stands outside qmtest,
// beside the global QString. A failed comparison then shows the text in quotes.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace qmtest {
namespace {

// Each type-ahead test runs over every entry, so a rule tested here holds for both classes. The
// table is a static object and exists before the application, so it keeps functions that make a
// combo box on demand and no widgets.
struct ComboMaker {
  const char* name;
  std::function<std::unique_ptr<QComboBox>()> make;
};

const ComboMaker kTypeAheadCombos[] = {
    {"enumeration combo",
     [] {
       // The shared tests type into the line edit, which this class gets only when it is made
       // editable; the other entry is used as constructed.
       auto combo = std::make_unique<CEnumComboBox>();
       combo->SetEditable(true);
       return std::unique_ptr<QComboBox>(std::move(combo));
     }},
    {"type-ahead combo", [] { return std::unique_ptr<QComboBox>(std::make_unique<GAutoComboBox>()); }},
};

std::unique_ptr<QComboBox> Shown(const ComboMaker& maker) {
  EnsureApplication();
  std::unique_ptr<QComboBox> combo = maker.make();
  combo->addItems({"Apple", "Apricot", "Banana", "Blueberry"});
  // QComboBox makes the first item current when items go into an empty list, which would leave
  // "Apple" in the field. Cleared, the field holds only what a test types.
  combo->setEditText("");
  combo->resize(200, 26);
  combo->show();
  // ASSERT_TRUE cannot stand in a function that returns a value, so a window that does not appear
  // in time is recorded as a failure and the combo box is returned all the same.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(combo.get(), qmtest::kStateGuardMs));
  return combo;
}

struct Field {
  QString text;
  QString selected;
};

// Only for editable combo boxes: lineEdit() is null on the others.
Field Read(const QComboBox& combo) { return {combo.lineEdit()->text(), combo.lineEdit()->selectedText()}; }

TEST(TypeAheadTest, TheFirstLettersShowTheWholeItemWithTheRestSelected) {
  for (const ComboMaker& maker : kTypeAheadCombos) {
    auto combo = Shown(maker);
    QLineEdit* edit = combo->lineEdit();
    // Two items begin with "a"; the first in list order is suggested.
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(Read(*combo).text, "Apple") << maker.name;
    QTest::keyClicks(edit, "p");
    EXPECT_EQ(Read(*combo).text, "Apple") << maker.name;
    // The suggested rest is selected, so the next key overwrites it: "r" turns "ap" plus the
    // selected "ple" into "apr", and "Apricot" is the one item that begins so.
    EXPECT_EQ(Read(*combo).selected, "ple") << maker.name;
    // Typing on replaces the suggestion and completes again.
    QTest::keyClicks(edit, "r");
    EXPECT_EQ(Read(*combo).text, "Apricot") << maker.name;
    EXPECT_EQ(Read(*combo).selected, "icot") << maker.name;
    // Case is ignored; the list's own spelling fills the field.
    edit->clear();
    QTest::keyClicks(edit, "BL");
    EXPECT_EQ(Read(*combo).text, "Blueberry") << maker.name;
    EXPECT_EQ(Read(*combo).selected, "ueberry") << maker.name;
  }
}

TEST(TypeAheadTest, BackspaceRemovesTheCompletionAndDoesNotCompleteAgain) {
  for (const ComboMaker& maker : kTypeAheadCombos) {
    auto combo = Shown(maker);
    QLineEdit* edit = combo->lineEdit();
    QTest::keyClicks(edit, "ba");
    ASSERT_EQ(Read(*combo).text, "Banana") << maker.name;
    // The field reads "Banana" with "nana" selected, so the first Backspace deletes only that part
    // and the second one the "a". If "Ba" were completed again at once, the user could not shorten
    // the text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Read(*combo).text, "Ba") << maker.name;
    EXPECT_EQ(Read(*combo).selected, "") << maker.name;
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(Read(*combo).text, "B") << maker.name;
    // Typing again completes.
    QTest::keyClicks(edit, "l");
    EXPECT_EQ(Read(*combo).text, "Blueberry") << maker.name;
  }
}

TEST(TypeAheadTest, TypingInTheMiddleOrOverAPartDoesNotComplete) {
  for (const ComboMaker& maker : kTypeAheadCombos) {
    auto combo = Shown(maker);
    QLineEdit* edit = combo->lineEdit();
    QTest::keyClicks(edit, "zz");
    // The caret in the middle.
    edit->setCursorPosition(1);
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(Read(*combo).text, "zaz") << maker.name;
    // A part in the middle selected and typed over.
    edit->setText("Bxyz");
    // The selection is "xy". The "a" replaces it and leaves the caret before "z", so nothing is
    // suggested, although "Ba" in front of the caret begins "Banana".
    edit->setSelection(1, 2);
    QTest::keyClicks(edit, "a");
    EXPECT_EQ(Read(*combo).text, "Baz") << maker.name;
    EXPECT_EQ(Read(*combo).selected, "") << maker.name;
    // No item begins with the text: it stays as typed.
    edit->setText("q");
    edit->end(false);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(Read(*combo).text, "qx") << maker.name;
  }
}

// ---------------------------------------------------------------- enumeration combo

class EnumComboTest : public ::testing::Test {
 protected:
  // Runs before every test of the fixture: a widget needs the application, and the tests fill
  // their lists from the registered enumerations. Both calls must therefore bear being repeated in
  // one process.
  EnumComboTest() {
    EnsureApplication();
    RegisterEnumerations();
  }
};

TEST_F(EnumComboTest, FillFromEnumShowsTheTextsWithTheValuesAndSelects) {
  const HEnum* ranges = HEnum::GetEnum("RangeType");
  ASSERT_NE(ranges, nullptr);
  std::vector<std::pair<int, std::string>> entries(ranges->begin(), ranges->end());
  ASSERT_GE(entries.size(), 2u);
  CEnumComboBox combo;
  // The number stands for a value outside the enumeration, for which the first item becomes
  // current instead of none.
  combo.FillFromEnum("RangeType", -12345);
  ASSERT_EQ(combo.count(), static_cast<int>(entries.size()));
  EXPECT_EQ(combo.currentIndex(), 0);
  int widest = 0;
  // Shows that at least one text with a doubled ampersand was met; without it the check of the
  // replacement could pass without having run.
  bool sawAmpersand = false;
  for (int i = 0; i < combo.count(); ++i) {
    EXPECT_EQ(combo.itemData(i).toInt(), entries[i].first);
    const QString text = combo.itemText(i);
    // Menus and labels write "&&" for one visible ampersand, but a combo box item shows its text
    // as it stands, so the pair has to be reduced to "&".
    EXPECT_FALSE(text.contains("&&")) << text.toStdString();
    if (QString::fromStdString(entries[i].second).contains("&&")) {
      sawAmpersand = true;
      EXPECT_EQ(text, QString::fromStdString(entries[i].second).replace("&&", "&"));
    }
    widest = std::max(widest, combo.fontMetrics().horizontalAdvance(text));
  }
  EXPECT_TRUE(sawAmpersand);
  // The popup list is at least as wide as the widest text plus 10 pixels, whatever the width of
  // the combo box itself.
  EXPECT_EQ(combo.view()->minimumWidth(), widest + 10);
  // The value's item is selected; a refill starts afresh.
  combo.FillFromEnum("RangeType", entries.back().first);
  EXPECT_EQ(combo.count(), static_cast<int>(entries.size()));
  EXPECT_EQ(combo.currentIndex(), combo.count() - 1);
  // An enumeration that does not exist leaves the list empty.
  combo.FillFromEnum("NoSuchEnumeration", 0);
  EXPECT_EQ(combo.count(), 0);
  EXPECT_EQ(combo.currentIndex(), -1);
}

class PickyCombo : public CEnumComboBox {
 public:
  // AddToHistory asks this hook, so a text such as "#x" is turned down and the call returns false.
  bool IsAcceptable(const QString& text) const override { return !text.startsWith('#'); }
};

TEST_F(EnumComboTest, AddToHistoryRefusesEmptyAndRefusedTextsAndKeepsNoDoubles) {
  struct Case {
    bool sorted;
    std::vector<QString> added;
    std::vector<bool> results;
    QStringList items;
  };
  // A text that is already there gives true but no second item: after the second "MSFT" the list
  // still has two. "AAPL" and "aapl" count as different texts, yet the sorted list puts them side
  // by side, as its order ignores case.
  const Case cases[] = {
      {false, {"MSFT", "", "#x", "AAPL", "MSFT"}, {true, false, false, true, true}, {"AAPL", "MSFT"}},
      {true, {"MSFT", "AAPL", "IBM", "aapl"}, {true, true, true, true}, {"AAPL", "aapl", "IBM", "MSFT"}},
  };
  for (const Case& c : cases) {
    PickyCombo combo;
    combo.SetSorted(c.sorted);
    std::vector<bool> results;
    for (const QString& text : c.added) results.push_back(combo.AddToHistory(text));
    EXPECT_EQ(results, c.results);
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    EXPECT_EQ(items, c.items);
  }
}

TEST_F(EnumComboTest, AutoAddRemembersTheTextWhenSetOrWhenTheFocusLeaves) {
  QWidget form;
  auto* combo = new CEnumComboBox(&form);
  // A second field in the same form, so that the focus has somewhere to go. The form owns both
  // widgets and deletes them.
  auto* other = new QLineEdit(&form);
  combo->SetEditable(true);
  combo->m_AutoAdd = true;
  combo->setGeometry(0, 0, 150, 26);
  other->setGeometry(0, 40, 150, 26);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  combo->SetText("IBM");
  EXPECT_EQ(combo->itemText(0), "IBM");
  // The focus moves only within the active window. Without this line the combo box might never get
  // the focus, and so could not lose it.
  QApplication::setActiveWindow(&form);
  combo->setFocus();
  // The field still shows "IBM", which the typed letters would otherwise join.
  combo->lineEdit()->clear();
  QTest::keyClicks(combo->lineEdit(), "ORCL");
  other->setFocus();
  // "IBM" and "ORCL" make two items. The text is added when the loss of focus is handled, so the
  // test waits for the count; the newest text stands on top.
  ASSERT_TRUE(WaitUntil([&] { return combo->count() == 2; }));
  EXPECT_EQ(combo->itemText(0), "ORCL");
}

// Reads the file itself and not the store, so the tests see what has reached the disk. A file that
// cannot be opened gives an empty string.
std::string IniText() {
  std::ifstream in(platform::SettingsStore::Instance().FilePath());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(EnumComboTest, SaveHistoryWritesTheItemsUnderTheNamedSection) {
  platform::RegisterStrings({{61200, "Recent Symbols"}});
  platform::SettingsStore& settings = platform::SettingsStore::Instance();
  // Entries left by an earlier run would spoil the checks for absent keys. A key is made of "gcb",
  // the dialog id and the item's index.
  for (int i = 0; i < 10; ++i) settings.Remove("Recent Symbols", "gcb 1200 " + std::to_string(i));
  {
    // The combo box lives in a block of its own, because the last two checks need its destructor
    // to have run.
    CEnumComboBox combo;
    SetDialogId(&combo, 1200);
    for (const char* text : {"AAPL", "MSFT", "IBM"}) combo.AddString(text);
    // The count limits what is written: of the three items only those with index 0 and 1 get an
    // entry.
    combo.SaveHistory(61200, 2);
    EXPECT_EQ(settings.GetString("Recent Symbols", "gcb 1200 0"), "AAPL");
    EXPECT_EQ(settings.GetString("Recent Symbols", "gcb 1200 1"), "MSFT");
    EXPECT_FALSE(settings.Has("Recent Symbols", "gcb 1200 2"));
    EXPECT_NE(IniText().find("[Recent Symbols]"), std::string::npos);
    // A section id without a text writes nothing.
    combo.SaveHistory(61299, 3);
    EXPECT_EQ(IniText().find("gcb 1200 2"), std::string::npos);
    // When it goes, the combo box saves itself under its section.
    combo.insertItem(0, "ORCL");
    combo.m_SaveHistory = true;
    combo.m_HistorySection = 61200;
  }
  // "ORCL" at the top moved the others down by one, so "IBM" has index 3. Its entry shows that the
  // destructor wrote all four items and not just the two of the earlier call.
  EXPECT_EQ(settings.GetString("Recent Symbols", "gcb 1200 0"), "ORCL");
  EXPECT_EQ(settings.GetString("Recent Symbols", "gcb 1200 3"), "IBM");
}

// ---------------------------------------------------------------- combo cell

int DarkPixels(const QImage& image) {
  // Lightness runs from 0 to 255; a limit of 60 takes in black letters but not a middle grey.
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() < 60) ++dark;
  return dark;
}

TEST(ComboCellTest, DisabledItShowsItsSelectionInBlackAndFollowsAtTheNextRepaint) {
  EnsureApplication();
  QWidget form;
  auto* cell = new GComboCell(&form);
  SetDialogId(cell, 2105);
  cell->addItems({"Long", "Short", "Cover"});
  cell->setCurrentIndex(1);
  cell->setGeometry(5, 5, 180, 28);
  form.resize(200, 40);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, qmtest::kStateGuardMs));
  // The cover does not exist yet while the cell is enabled; it is made once the cell is painted
  // disabled.
  EXPECT_EQ(cell->Cover(), nullptr);

  cell->setEnabled(false);
  // repaint() paints at once, without the event loop, so the cover can be checked in the next
  // lines.
  cell->repaint();
  QLineEdit* cover = cell->Cover();
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(cover->isVisible());
  EXPECT_TRUE(cover->isReadOnly());
  // The cover has an id of its own, derived from the cell's: 105 from 2105.
  EXPECT_EQ(DialogId(cover), 105);
  EXPECT_EQ(cover->text(), "Short");
  // Keeps the cover off the right end of the cell, where a combo box has its arrow: with a width
  // of 180 it ends at 165 or before.
  EXPECT_LE(cover->geometry().right(), cell->width() - 15);
  EXPECT_GT(DarkPixels(cover->grab().toImage()), 0);

  // A change while disabled shows at the next repaint.
  cell->setCurrentIndex(2);
  cell->repaint();
  // The cover made before is used again with a new text, so the pointer stays good.
  EXPECT_EQ(cover->text(), "Cover");

  cell->setEnabled(true);
  // Enabling hides the cover but does not delete it.
  EXPECT_FALSE(cover->isVisible());
}

}  // namespace
}  // namespace qmtest
