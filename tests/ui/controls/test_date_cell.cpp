// The date cell as the user meets it: the calendar pop-up whose changes reach
// the owner only when it closes, typed changes one by one, the read-only and
// disabled covers, the local "now" and the bridges to the packed date-time.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "core/HDateTime.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/DateTextModel.h"
#include "ui/controls/GDateCell.h"

namespace qmtest {
namespace {

// Base classes are constructed before members, so listing this as a base of a fixture runs
// EnsureApplication before any widget member is built. Qt widgets cannot be created without a
// QApplication, so a plain call in SetUp would come too late.
struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// Holds one cell as a top-level window, set to 10 March 2024, 09:30. The two counters keep change
// notifications apart from calendar close-ups, so a test can show which of the two paths a user
// action took.
class DateCellTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    // Both callbacks are installed before the first SetTime, so a notification caused by a value
    // set from the program would be counted and would break the tests that expect zero changes.
    m_cell.SetOnChange([this] { ++m_changes; });
    m_cell.SetOnCloseUp([this] { ++m_closeUps; });
    ASSERT_TRUE(m_cell.SetTime(COleDateTime(2024, 3, 10, 9, 30, 0)));
    m_cell.resize(160, 28);
    m_cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_cell, qmtest::kStateGuardMs));
  }

  // Clicks the drop button; the calendar's day view once the calendar is open.
  QAbstractItemView* OpenCalendar() {
    // The calendar is fetched before the click because its window is what the wait below watches.
    // Null means no calendar or one that did not open in time, so callers assert on the result
    // before sending keys to it.
    QCalendarWidget* calendar = m_cell.calendarWidget();
    if (calendar == nullptr) return nullptr;
    // With the 160 by 28 size from SetUp this hits the point (152, 14), inside the drop button at
    // the right edge.
    QTest::mouseClick(&m_cell, Qt::LeftButton, Qt::NoModifier, QPoint(m_cell.width() - 8, m_cell.height() / 2));
    if (!WaitUntil([&] { return calendar->window()->isVisible(); })) return nullptr;
    return calendar->findChild<QAbstractItemView*>();
  }

  // Reads the value through GetTime rather than date(), so a cell that holds no value gives a null
  // QDate, which equals none of the dates the tests compare with.
  QDate Shown() const {
    COleDateTime value;
    if (!m_cell.GetTime(value)) return QDate();
    return QDate(value.GetYear(), value.GetMonth(), value.GetDay());
  }

  GDateCell m_cell;
  int m_changes = 0;
  int m_closeUps = 0;
};

TEST_F(DateCellTest, CalendarChangesReachTheOwnerOnlyAsOneCloseUp) {
  QAbstractItemView* view = OpenCalendar();
  ASSERT_NE(view, nullptr);
  QCalendarWidget* calendar = m_cell.calendarWidget();
  EXPECT_TRUE(m_cell.IsDroppedDown());
  // Each Right moves the calendar one day on, from the 10th to the 13th. Three steps are used so
  // that a notification per step would show up as a count of three.
  for (int step = 0; step < 3; ++step) QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(m_cell.date(), QDate(2024, 3, 13));  // the cell follows the calendar
  EXPECT_EQ(m_changes, 0);
  QTest::keyClick(view, Qt::Key_Return);
  // The calendar widget sits inside a pop-up, so it is the visibility of its window() that tells
  // whether the pop-up has closed. The counters are read after that wait.
  ASSERT_TRUE(WaitUntil([&] { return !calendar->window()->isVisible(); }));
  EXPECT_EQ(m_closeUps, 1);
  EXPECT_EQ(m_changes, 0);
  EXPECT_FALSE(m_cell.IsDroppedDown());
  EXPECT_EQ(Shown(), QDate(2024, 3, 13));
}

TEST_F(DateCellTest, TypedChangesNotifyOneByOne) {
  // An independent count taken from Qt's own signal, to hold against the owner's count. The lambda
  // refers to this local while the cell belongs to the fixture, so the cell's date must not change
  // after the test body ends.
  int dateChanges = 0;
  QObject::connect(&m_cell, &QDateTimeEdit::dateChanged, [&dateChanges] { ++dateChanges; });
  m_cell.setFocus();
  m_cell.setSelectedSection(QDateTimeEdit::DaySection);
  QTest::keyClicks(&m_cell, "25");
  EXPECT_EQ(Shown(), QDate(2024, 3, 25));
  // The day is selected again because typing may have moved the caret on; Up steps whichever part
  // is current.
  m_cell.setSelectedSection(QDateTimeEdit::DaySection);
  QTest::keyClick(&m_cell, Qt::Key_Up);
  QTest::keyClick(&m_cell, Qt::Key_Up);
  EXPECT_EQ(Shown(), QDate(2024, 3, 27));
  // A lower bound, since "25" may pass through the 2nd on its way to the 25th and count as one
  // change or two. The two Up steps add one each, which makes at least three.
  EXPECT_GE(dateChanges, 3);
  EXPECT_EQ(m_changes, dateChanges);  // one notification per change
  EXPECT_EQ(m_closeUps, 0);
}

TEST_F(DateCellTest, ReadOnlyCoverShowsTheDateCentredAndGoesWhenWritable) {
  m_cell.SetReadOnly(true);
  // repaint() paints at once instead of waiting for the event loop. The cover is brought up to
  // date at a paint, so the checks below depend on this call.
  m_cell.repaint();
  QLineEdit* cover = m_cell.CoverBox();
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(cover->isVisible());
  EXPECT_TRUE(cover->isReadOnly());
  EXPECT_TRUE(cover->isEnabled());  // its text can be selected and copied
  // The alignment can carry a vertical flag as well, so the horizontal bit is masked out before
  // comparing.
  EXPECT_EQ(cover->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(cover->text().toStdString(), "03/10/2024") << "as the editable cell writes it";
  // The drop button stays uncovered.
  EXPECT_LT(cover->geometry().right(), m_cell.width() - 10);
  // A read-only cell takes no typed change.
  m_cell.setFocus();
  QTest::keyClick(&m_cell, Qt::Key_Up);
  EXPECT_EQ(Shown(), QDate(2024, 3, 10));
  EXPECT_EQ(m_changes, 0);
  m_cell.SetReadOnly(false);
  EXPECT_FALSE(cover->isVisible());
  EXPECT_EQ(m_cell.GetState(), GDateCell::kNormal);
}

TEST_F(DateCellTest, DisabledCellShowsAnEmptyBox) {
  m_cell.Enable(false);
  m_cell.repaint();
  QLineEdit* cover = m_cell.CoverBox();
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(cover->isVisible());
  // The box is empty even though SetUp gave the cell a date: a disabled cell hides its value,
  // where a read-only one shows it.
  EXPECT_EQ(cover->text().toStdString(), "");
  EXPECT_FALSE(m_cell.isEnabled());
  m_cell.Enable(true);
  EXPECT_FALSE(cover->isVisible());
  EXPECT_TRUE(m_cell.isEnabled());
}

TEST_F(DateCellTest, ReadOnlyCoverShowsANewDateAtTheNextPaint) {
  m_cell.SetReadOnly(true);
  m_cell.repaint();
  // Read-only stops the user, not the program: SetTime still succeeds here, and the cover picks
  // the new date up at the repaint that follows.
  ASSERT_TRUE(m_cell.SetTime(COleDateTime(2025, 12, 1, 0, 0, 0)));
  m_cell.repaint();
  EXPECT_EQ(m_cell.CoverBox()->text().toStdString(), "12/01/2025");
  EXPECT_EQ(m_changes, 0);  // a value set by the program is not a change
}

TEST_F(DateCellTest, BadValuesLeaveTheCellAsItWas) {
  // The range includes the 10 March that the cell already holds, so setting it leaves the value
  // alone. The two out-of-range cases below lie just outside it: one second before the first day,
  // and the day after the last.
  ASSERT_TRUE(m_cell.SetRange(COleDateTime(2024, 1, 1, 0, 0, 0), COleDateTime(2024, 12, 31, 0, 0, 0)));
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  struct Case {
    const char* what;
    COleDateTime value;
  } cases[] = {
      {"not valid", invalid},
      {"before the range", COleDateTime(2023, 12, 31, 23, 59, 59)},
      {"after the range", COleDateTime(2025, 1, 1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(m_cell.SetTime(c.value)) << c.what;
    COleDateTime held;
    ASSERT_TRUE(m_cell.GetTime(held)) << c.what;
    // The comparison includes the time of day, so a refused value must not disturb the 09:30
    // either.
    EXPECT_EQ(held, COleDateTime(2024, 3, 10, 9, 30, 0)) << c.what;
  }
  // The range's own ends are taken.
  EXPECT_TRUE(m_cell.SetTime(COleDateTime(2024, 12, 31, 0, 0, 0)));
  // A range the wrong way round is refused.
  EXPECT_FALSE(m_cell.SetRange(COleDateTime(2024, 5, 1, 0, 0, 0), COleDateTime(2024, 4, 1, 0, 0, 0)));
  // The refused range began on 1 May; the first day is still 1 January, so the earlier range
  // stayed in force.
  EXPECT_EQ(m_cell.RangeFirst(), QDate(2024, 1, 1));
  EXPECT_EQ(m_changes, 0);
}

TEST_F(DateCellTest, BridgesRoundTripAndACellWithoutADateGivesTheInvalidMarker) {
  const PackedTime value = HDateTime(2023, 7, 4, 13, 45, 10).GetValue();
  ASSERT_TRUE(HDateTimeToDateTimeCtrl(m_cell, value));
  EXPECT_EQ(ShowPacked(DateTimeCtrlToHDateTime(m_cell)), ShowPacked(value));
  EXPECT_EQ(m_cell.date(), QDate(2023, 7, 4));
  // No date: neither 0 nor a real date is taken from the bridge.
  EXPECT_FALSE(HDateTimeToDateTimeCtrl(m_cell, 0));
  m_cell.ClearTime();
  // A recognisable value for the out parameter: when GetTime fails it must leave its argument as
  // it was, not write a blank or a default into it.
  COleDateTime untouched(2000, 1, 1, 0, 0, 0);
  EXPECT_FALSE(m_cell.GetTime(untouched));
  EXPECT_EQ(untouched, COleDateTime(2000, 1, 1, 0, 0, 0));
  const HDateTime none(DateTimeCtrlToHDateTime(m_cell));
  // The marker is 0xFFFF for the year and 0xFF for each of the other five fields. As 255 is no
  // possible month, day, hour, minute or second, the result cannot be mistaken for a real date.
  EXPECT_EQ(none.GetYear(), 0xFFFF);
  for (int field : {none.GetMonth(), none.GetDay(), none.GetHour(), none.GetMinute(), none.GetSecond()}) {
    EXPECT_EQ(field, 0xFF);
  }
  // Choosing a date in the calendar gives the cell a value again.
  QAbstractItemView* view = OpenCalendar();
  ASSERT_NE(view, nullptr);
  QTest::keyClick(view, Qt::Key_Right);
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !m_cell.IsDroppedDown(); }));
  EXPECT_TRUE(m_cell.HasTime());
  EXPECT_NE(HDateTime(DateTimeCtrlToHDateTime(m_cell)).GetYear(), 0xFFFF);
  // One close-up and no change for the whole test: setting through the bridge, clearing and
  // picking in the calendar all leave the change callback silent.
  EXPECT_EQ(m_closeUps, 1);
  EXPECT_EQ(m_changes, 0);
}

// Dates typed as a person types them: the field takes the text as it stands
// and checks it as a whole date once the date is whole, or on Enter or Tab.
class TypedDateTest : public ::testing::Test, private ApplicationFirst {
 protected:
  // Puts the cell in a window with a label and a second field, so focus can leave it and come
  // back. The widgets are children of m_window, which deletes them; the raw pointers own nothing.
  void SetUp() override {
    Messages().Clear();
    auto* layout = new QVBoxLayout(&m_window);
    auto* label = new QLabel("&Lock up to:", &m_window);
    m_cell = new GDateCell(&m_window);
    // The buddy link ties the label to the cell. The refusal messages name the field "Lock up to",
    // which is this label without its ampersand and colon.
    label->setBuddy(m_cell);
    m_other = new QLineEdit(&m_window);
    layout->addWidget(label);
    layout->addWidget(m_cell);
    layout->addWidget(m_other);
    ASSERT_TRUE(m_cell->SetRange(COleDateTime(1900, 1, 1, 0, 0, 0), COleDateTime(2026, 6, 30, 23, 59, 59)));
    ASSERT_TRUE(m_cell->SetTime(COleDateTime(2024, 3, 10, 0, 0, 0)));
    // Installed after the starting value is set, so m_changes counts from the state a test begins
    // with.
    m_cell->SetOnChange([this] { ++m_changes; });
    m_window.resize(240, 120);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window, qmtest::kStateGuardMs));
    m_window.activateWindow();
    // Tab focus selects the whole date, so the first key a test types replaces it instead of being
    // inserted into it.
    m_cell->setFocus(Qt::TabFocusReason);
  }

  // The editor inside the cell. It shows the raw text, caret and selection, which date() cannot
  // tell while a date is half typed.
  QLineEdit* Edit() const { return m_cell->findChild<QLineEdit*>(); }

  QWidget m_window;
  GDateCell* m_cell = nullptr;
  QLineEdit* m_other = nullptr;
  int m_changes = 0;
};

using KeyStep = std::variant<const char*, Qt::Key, QKeyCombination>;

// Sends the steps in order to one widget: a string is typed character by character, a Qt::Key is
// one press, a QKeyCombination is a press with its modifiers. A bare Qt::Key could also convert to
// a QKeyCombination, but the variant picks the exact match.
void Press(QWidget* target, const std::vector<KeyStep>& steps) {
  for (const KeyStep& step : steps) {
    if (std::holds_alternative<const char*>(step))
      QTest::keyClicks(target, std::get<const char*>(step));
    else if (std::holds_alternative<Qt::Key>(step))
      QTest::keyClick(target, std::get<Qt::Key>(step));
    else {
      const QKeyCombination chord = std::get<QKeyCombination>(step);
      QTest::keyClick(target, chord.key(), chord.keyboardModifiers());
    }
  }
}

TEST_F(TypedDateTest, WholeDatesAreTakenAndWhatIsNoDateIsRefusedWithTheFieldAndRange) {
  struct Case {
    const char* what;
    std::vector<KeyStep> keys;
    QDate held;             // the date the cell holds afterwards
    const char* message;    // a piece of the one message shown, or null for none
    int changes = 1;        // the owner's notifications when a date is taken
  };
  const QDate before(2024, 3, 10);
  // In the Backspace case "12/31/2015" is taken, two Backspaces leave "12/31/20", and "16"
  // completes 2016, hence two changes. In the Delete case the text becomes "/10/2024"; the first
  // "1" gives "1/10/2024", which is not taken because the month is not yet at full width, and the
  // second finishes 11/10/2024, hence one change.
  const Case cases[] = {
      {"left to right, not bounded by the range's last day while typed", {"12/31/2015"}, QDate(2015, 12, 31), nullptr},
      {"short parts", {"2/3/2024"}, QDate(2024, 2, 3), nullptr},
      {"dashes", {"7-4-1999"}, QDate(1999, 7, 4), nullptr},
      {"eight digits", {"01022003"}, QDate(2003, 1, 2), nullptr},
      {"the range's own ends", {"06/30/2026"}, QDate(2026, 6, 30), nullptr},
      // Taken once whole, then again once mended.
      {"Backspace mends the year", {"12/31/2015", Qt::Key_Backspace, Qt::Key_Backspace, "16"}, QDate(2016, 12, 31),
       nullptr, 2},
      {"Delete in place of the month", {Qt::Key_Home, Qt::Key_Delete, Qt::Key_Delete, "11"}, QDate(2024, 11, 10),
       nullptr},
      {"a day the month lacks", {"02/30/2024"}, before,
       "\"02/30/2024\" in Lock up to is not a date. Please type a date from 01/01/1900 to 06/30/2026 as MM/DD/YYYY."},
      {"before the range", {"01/01/1850"}, before,
       "01/01/1850 in Lock up to is outside the dates it takes. Please type a date from 01/01/1900 to 06/30/2026."},
      {"after the range", {"1/1/2200"}, before, "01/01/2200 in Lock up to is outside the dates it takes."},
      {"after the range by a day", {"07/01/2026"}, before, "outside the dates it takes"},
      {"a year left short on Enter", {"1/5/20", Qt::Key_Return}, before, "\"1/5/20\" in Lock up to is not a date."},
      {"letters on Tab", {"abc", Qt::Key_Tab}, before, "\"abc\" in Lock up to is not a date."},
      {"nothing left on Enter", {Qt::Key_Delete, Qt::Key_Return}, before, "\"\" in Lock up to is not a date."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(m_cell->SetTime(COleDateTime(2024, 3, 10, 0, 0, 0)));
    // Focus goes away and returns by Tab so that each case starts with the whole date selected.
    // Messages and the count are cleared after this, so nothing left by the previous case or by
    // the reset is counted.
    m_other->setFocus(Qt::TabFocusReason);
    m_cell->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(m_cell->hasFocus());
    EXPECT_EQ(Edit()->selectedText(), "03/10/2024");  // Tab selects the whole date
    Messages().Clear();
    m_changes = 0;
    Press(m_cell, c.keys);
    EXPECT_EQ(m_cell->date(), c.held);
    if (c.message == nullptr) {
      EXPECT_TRUE(Messages().Messages().empty()) << Messages().Messages().front().text;
      EXPECT_EQ(m_changes, c.changes);
      // The text is rewritten in the full form once a date is taken: "2/3/2024" ends up as
      // "02/03/2024".
      EXPECT_EQ(Edit()->text(), c.held.toString("MM/dd/yyyy"));
    } else {
      // An ASSERT, because the next line reads the first message and there must be one. Exactly
      // one is required, so a refusal must not be reported a second time when focus moves.
      ASSERT_EQ(Messages().Messages().size(), 1u);
      EXPECT_NE(Messages().Messages()[0].text.find(c.message), std::string::npos) << Messages().Messages()[0].text;
      EXPECT_EQ(m_changes, 0);
      // The field shows the date it kept, selected for typing again.
      EXPECT_EQ(Edit()->text(), "03/10/2024");
      // This holds for the Tab case too: a refused date keeps the user in the field.
      EXPECT_TRUE(m_cell->hasFocus());
    }
  }
}

TEST_F(TypedDateTest, TextIsKeptAsTypedUntilTheDateIsWhole) {
  QTest::keyClicks(m_cell, "12/3");
  EXPECT_EQ(Edit()->text(), "12/3");
  QTest::keyClicks(m_cell, "1/20");
  EXPECT_EQ(Edit()->text(), "12/31/20");
  // The text already differs from the held date, but a year of two digits is not whole, so the
  // cell still holds its old value and nobody has been told.
  EXPECT_EQ(m_cell->date(), QDate(2024, 3, 10));
  // Letters are shown as typed, not dropped, and refused with the rest.
  QTest::keyClicks(m_cell, "x");
  EXPECT_EQ(Edit()->text(), "12/31/20x");
  EXPECT_TRUE(Messages().Messages().empty());
  QTest::keyClick(m_cell, Qt::Key_Backspace);
  QTest::keyClicks(m_cell, "15");
  EXPECT_EQ(m_cell->date(), QDate(2015, 12, 31));
  EXPECT_EQ(m_changes, 1);
  EXPECT_TRUE(Messages().Messages().empty());
  // Escape puts back the date before the typing.
  QTest::keyClick(m_cell, Qt::Key_A, Qt::ControlModifier);
  // Ctrl+A selected the whole text, so this replaces it and leaves an unfinished date for Escape
  // to discard.
  QTest::keyClicks(m_cell, "4/4/");
  QTest::keyClick(m_cell, Qt::Key_Escape);
  EXPECT_EQ(Edit()->text(), "12/31/2015");
  EXPECT_EQ(m_cell->date(), QDate(2015, 12, 31));
}

// Another window taking the keyboard (a message, a job's progress window)
// while a date is half typed does not leave the field: nothing is refused,
// and once the window has the keyboard back the typing goes on where it
// stopped, with its caret or its selection.
TEST_F(TypedDateTest, ADateHalfTypedStaysAsTypedWhileAnotherWindowHasTheKeyboard) {
  struct Case {
    const char* what;
    std::vector<KeyStep> before, after;  // typed before the other window takes the keyboard, and after
    QDate held;
  };
  // In the second case the caret starts at 8, three Lefts bring it to 5, and two Shift+Lefts
  // select "15" with the caret at 3. Afterwards "30" replaces the selection, giving "08/30/20",
  // which is still not whole; End and "25" then finish 08/30/2025.
  const Case cases[] = {
      {"caret after the month", {"08/"}, {"31/2025"}, QDate(2025, 8, 31)},
      {"the day selected towards the start",
       {"08/15/20", Qt::Key_Left, Qt::Key_Left, Qt::Key_Left, QKeyCombination(Qt::ShiftModifier, Qt::Key_Left),
        QKeyCombination(Qt::ShiftModifier, Qt::Key_Left)},
       {"30", Qt::Key_End, "25"},
       QDate(2025, 8, 30)},
  };
  QWidget elsewhere;
  elsewhere.resize(100, 60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(m_cell->SetTime(COleDateTime(2024, 3, 10, 0, 0, 0)));
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window, qmtest::kStateGuardMs));
    m_other->setFocus(Qt::TabFocusReason);
    m_cell->setFocus(Qt::TabFocusReason);
    Messages().Clear();
    m_changes = 0;
    Press(m_cell, c.before);
    const std::string typed = Edit()->text().toStdString();
    // Caret and selected text are both recorded, since the text alone does not give the direction.
    // "15" selected towards the start has its caret at 3; restored the other way round it would be
    // at 5.
    const int caret = Edit()->cursorPosition();
    const std::string selected = Edit()->selectedText().toStdString();
    elsewhere.show();
    elsewhere.activateWindow();
    // The wait makes sure the keyboard has really moved to the other window; without it the checks
    // below could pass before the cell had lost anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, qmtest::kStateGuardMs));
    EXPECT_EQ(Edit()->text().toStdString(), typed);
    EXPECT_TRUE(Messages().Messages().empty()) << Messages().Messages().front().text;
    elsewhere.hide();
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window, qmtest::kStateGuardMs));
    ASSERT_TRUE(m_cell->hasFocus());
    EXPECT_EQ(Edit()->text().toStdString(), typed);
    EXPECT_EQ(Edit()->cursorPosition(), caret);
    EXPECT_EQ(Edit()->selectedText().toStdString(), selected);
    Press(m_cell, c.after);
    EXPECT_EQ(m_cell->date(), c.held);
    EXPECT_EQ(Edit()->text(), c.held.toString("MM/dd/yyyy"));
    EXPECT_EQ(m_changes, 1);
    EXPECT_TRUE(Messages().Messages().empty()) << Messages().Messages().front().text;
  }
}

TEST_F(TypedDateTest, TheFirstClickTakesTypingAndTheFramesLeftEdgeStepsNothing) {
  m_other->setFocus(Qt::TabFocusReason);
  // A click places a caret where Tab would select everything. The date typed next must still come
  // out as exactly 12/31/2015, so the first click has to leave the field ready for its text to be
  // replaced.
  QTest::mouseClick(Edit(), Qt::LeftButton, Qt::NoModifier, QPoint(Edit()->width() / 2, Edit()->height() / 2));
  ASSERT_TRUE(m_cell->hasFocus());
  QTest::keyClicks(m_cell, "12/31/2015");
  EXPECT_EQ(m_cell->date(), QDate(2015, 12, 31));
  EXPECT_TRUE(Messages().Messages().empty());

  m_other->setFocus(Qt::TabFocusReason);
  // These clicks go to the cell itself, at the three leftmost pixels, not to its editor. They must
  // give it focus without being taken for a press on a step button; the date and the count below
  // show that nothing moved.
  for (int x : {0, 1, 2}) QTest::mouseClick(m_cell, Qt::LeftButton, Qt::NoModifier, QPoint(x, m_cell->height() / 2));
  EXPECT_TRUE(m_cell->hasFocus());
  EXPECT_EQ(m_cell->date(), QDate(2015, 12, 31));
  EXPECT_EQ(m_changes, 1);
  QTest::keyClicks(m_cell, "1/2/2003");
  EXPECT_EQ(m_cell->date(), QDate(2003, 1, 2));
}

TEST_F(TypedDateTest, UpAndDownStepThePartUnderTheCaretWithinTheRange) {
  // Home puts the caret in the month, so Up goes from March to April. Three Rights then reach the
  // day, where Down goes from 10 to 9, and End reaches the year.
  QTest::keyClick(m_cell, Qt::Key_Home);
  QTest::keyClick(m_cell, Qt::Key_Up);
  EXPECT_EQ(m_cell->date(), QDate(2024, 4, 10));
  QTest::keyClick(m_cell, Qt::Key_Right);
  QTest::keyClick(m_cell, Qt::Key_Right);
  QTest::keyClick(m_cell, Qt::Key_Right);
  QTest::keyClick(m_cell, Qt::Key_Down);
  EXPECT_EQ(m_cell->date(), QDate(2024, 4, 9));
  QTest::keyClick(m_cell, Qt::Key_End);
  QTest::keyClick(m_cell, Qt::Key_Up);
  QTest::keyClick(m_cell, Qt::Key_Up);
  EXPECT_EQ(m_cell->date(), QDate(2026, 4, 9));
  // A further step would give 9 April 2027, beyond the last day, 30 June 2026. The step is dropped
  // rather than cut back to the range's end, and it sends no notification: the four changes are
  // one month, one day and two years.
  QTest::keyClick(m_cell, Qt::Key_Up);  // past the range's end: stays
  EXPECT_EQ(m_cell->date(), QDate(2026, 4, 9));
  EXPECT_EQ(m_changes, 4);
}

// FinishesPart needs both a whole date and a caret at the end of a part at full width. "03/2/2009"
// with the caret at 4 is not finished, as a second day digit may follow; "03/25/2009" at 5 is.
// Whether the day exists is not judged here: "02-30-2024" counts as finished.
TEST(DateTextModel, APartTypedToItsFullWidthFinishesAWholeDate) {
  struct Case {
    const char* text;
    int caret;
    bool finishes;
  } cases[] = {
      {"12/31/2015", 10, true},  {"12/31/201", 9, false}, {"03/2/2009", 4, false}, {"03/25/2009", 5, true},
      {"0/10/2026", 1, false},   {"01/10/2026", 2, true}, {"01022003", 8, true},   {"0102200", 7, false},
      {"2/3/2024", 8, true},     {"12/31/2015", 9, false}, {"1/5/20", 6, false},   {"02-30-2024", 10, true},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTextModel::FinishesPart(c.text, c.caret), c.finishes) << c.text;
  // FieldName turns a label into the name used in messages: a single ampersand goes, a doubled one
  // becomes a plain one, a closing colon goes together with a full stop before it, and line breaks
  // with the spaces around them shrink to one space.
  EXPECT_EQ(DateTextModel::FieldName("&From:"), "From");
  EXPECT_EQ(DateTextModel::FieldName("P&&L date"), "P&L date");
  // A label over two lines names one field on one line.
  EXPECT_EQ(DateTextModel::FieldName("Manual \nBasis Adj.:"), "Manual Basis Adj");
  EXPECT_EQ(DateTextModel::FieldName("Exercise/Assign\r\n  &Adj.:"), "Exercise/Assign Adj");
}

TEST(DateCellNow, IsTheLocalDateWestOfUtcLateInTheEvening) {
  // EST5 names a zone five hours behind UTC with no daylight-saving rule, so the offset is the
  // same on any date and the expected time does not depend on when clocks change.
  ScopedTz zone("EST5");
  // 02:30 UTC on 11 March is 21:30 on 10 March five hours west.
  HDateTime::PinNowUtc(HDateTime(2024, 3, 11, 2, 30, 0).GetValue());
  const COleDateTime now = GDateCell::NowValue();
  // The pinned time is static state shared with other tests, so it is reset as soon as the value
  // has been read, before the checks.
  HDateTime::PinNowUtc(0);
  EXPECT_TRUE(now.IsValid());
  EXPECT_EQ(now, COleDateTime(2024, 3, 10, 21, 30, 0));
}

}  // namespace
}  // namespace qmtest
