// The date cell as the user meets it: the calendar pop-up whose changes reach
// the owner only when it closes, typed changes one by one, the read-only and
// disabled covers, the local "now" and the bridges to the packed date-time.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTest>

#include "core/HDateTime.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/GDateCell.h"

namespace qmtest {
namespace {

struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

class DateCellTest : public ::testing::Test, private ApplicationFirst {
 protected:
  void SetUp() override {
    m_cell.SetOnChange([this] { ++m_changes; });
    m_cell.SetOnCloseUp([this] { ++m_closeUps; });
    ASSERT_TRUE(m_cell.SetTime(COleDateTime(2024, 3, 10, 9, 30, 0)));
    m_cell.resize(160, 28);
    m_cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_cell));
  }

  // Clicks the drop button; the calendar's day view once the calendar is open.
  QAbstractItemView* OpenCalendar() {
    QCalendarWidget* calendar = m_cell.calendarWidget();
    if (calendar == nullptr) return nullptr;
    QTest::mouseClick(&m_cell, Qt::LeftButton, Qt::NoModifier, QPoint(m_cell.width() - 8, m_cell.height() / 2));
    if (!WaitUntil([&] { return calendar->window()->isVisible(); })) return nullptr;
    return calendar->findChild<QAbstractItemView*>();
  }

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
  for (int step = 0; step < 3; ++step) QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(m_cell.date(), QDate(2024, 3, 13));  // the cell follows the calendar
  EXPECT_EQ(m_changes, 0);
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return !calendar->window()->isVisible(); }));
  EXPECT_EQ(m_closeUps, 1);
  EXPECT_EQ(m_changes, 0);
  EXPECT_FALSE(m_cell.IsDroppedDown());
  EXPECT_EQ(Shown(), QDate(2024, 3, 13));
}

TEST_F(DateCellTest, TypedChangesNotifyOneByOne) {
  int dateChanges = 0;
  QObject::connect(&m_cell, &QDateTimeEdit::dateChanged, [&dateChanges] { ++dateChanges; });
  m_cell.setFocus();
  m_cell.setSelectedSection(QDateTimeEdit::DaySection);
  QTest::keyClicks(&m_cell, "25");
  EXPECT_EQ(Shown(), QDate(2024, 3, 25));
  m_cell.setSelectedSection(QDateTimeEdit::DaySection);
  QTest::keyClick(&m_cell, Qt::Key_Up);
  QTest::keyClick(&m_cell, Qt::Key_Up);
  EXPECT_EQ(Shown(), QDate(2024, 3, 27));
  EXPECT_GE(dateChanges, 3);
  EXPECT_EQ(m_changes, dateChanges);  // one notification per change
  EXPECT_EQ(m_closeUps, 0);
}

TEST_F(DateCellTest, ReadOnlyCoverShowsTheDateCentredAndGoesWhenWritable) {
  m_cell.SetReadOnly(true);
  m_cell.repaint();
  QLineEdit* cover = m_cell.CoverBox();
  ASSERT_NE(cover, nullptr);
  EXPECT_TRUE(cover->isVisible());
  EXPECT_TRUE(cover->isReadOnly());
  EXPECT_TRUE(cover->isEnabled());  // its text can be selected and copied
  EXPECT_EQ(cover->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(cover->text().toStdString(), "3/10/2024");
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
  EXPECT_EQ(cover->text().toStdString(), "");
  EXPECT_FALSE(m_cell.isEnabled());
  m_cell.Enable(true);
  EXPECT_FALSE(cover->isVisible());
  EXPECT_TRUE(m_cell.isEnabled());
}

TEST_F(DateCellTest, ReadOnlyCoverShowsANewDateAtTheNextPaint) {
  m_cell.SetReadOnly(true);
  m_cell.repaint();
  ASSERT_TRUE(m_cell.SetTime(COleDateTime(2025, 12, 1, 0, 0, 0)));
  m_cell.repaint();
  EXPECT_EQ(m_cell.CoverBox()->text().toStdString(), "12/1/2025");
  EXPECT_EQ(m_changes, 0);  // a value set by the program is not a change
}

TEST_F(DateCellTest, BadValuesLeaveTheCellAsItWas) {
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
    EXPECT_EQ(held, COleDateTime(2024, 3, 10, 9, 30, 0)) << c.what;
  }
  // The range's own ends are taken.
  EXPECT_TRUE(m_cell.SetTime(COleDateTime(2024, 12, 31, 0, 0, 0)));
  // A range the wrong way round is refused.
  EXPECT_FALSE(m_cell.SetRange(COleDateTime(2024, 5, 1, 0, 0, 0), COleDateTime(2024, 4, 1, 0, 0, 0)));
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
  COleDateTime untouched(2000, 1, 1, 0, 0, 0);
  EXPECT_FALSE(m_cell.GetTime(untouched));
  EXPECT_EQ(untouched, COleDateTime(2000, 1, 1, 0, 0, 0));
  const HDateTime none(DateTimeCtrlToHDateTime(m_cell));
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
  EXPECT_EQ(m_closeUps, 1);
  EXPECT_EQ(m_changes, 0);
}

TEST(DateCellNow, IsTheLocalDateWestOfUtcLateInTheEvening) {
  ScopedTz zone("EST5");
  // 02:30 UTC on 11 March is 21:30 on 10 March five hours west.
  HDateTime::PinNowUtc(HDateTime(2024, 3, 11, 2, 30, 0).GetValue());
  const COleDateTime now = GDateCell::NowValue();
  HDateTime::PinNowUtc(0);
  EXPECT_TRUE(now.IsValid());
  EXPECT_EQ(now, COleDateTime(2024, 3, 10, 21, 30, 0));
}

}  // namespace
}  // namespace qmtest
