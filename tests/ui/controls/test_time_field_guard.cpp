// A time field stores the time it shows. A part typed last as one digit
// that a second could still complete ("5" of the second, which 59 would) is
// shown as that value once the field is left (10:30:05); the time stored is
// that one, never the part's value before the typing, in 24- and 12-hour
// fields alike, when the field is left or Enter ends the typing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/TimeFieldGuard.h"

namespace qmtest {
namespace {

class TimeFieldGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_time = new QTimeEdit(m_window.get());
    m_other = new QLineEdit(m_window.get());
    layout->addWidget(m_time);
    layout->addWidget(m_other);
    TimeFieldGuard::Watch(m_time, "Time");
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get(), qmtest::kStateGuardMs));
    Messages().Clear();
  }

  // Into the field from the hour, the keys typed as a keyboard sends them
  // (Shift before ":").
  void Type(const QString& format, const QTime& before, const std::string& keys) {
    m_time->setDisplayFormat(format);
    m_time->setTime(before);
    m_other->setFocus(Qt::TabFocusReason);
    m_time->setFocus(Qt::TabFocusReason);
    m_time->setSelectedSection(QDateTimeEdit::HourSection);
    for (char c : keys) {
      if (c == ':') QTest::keyClick(m_time, Qt::Key_Shift);
      QTest::keyClicks(m_time, QString(QChar(c)));
    }
  }
  std::string Shown() const { return m_time->findChild<QLineEdit*>()->text().toStdString(); }

  void TearDown() override { m_window.reset(); }

  std::unique_ptr<QWidget> m_window;
  QTimeEdit* m_time = nullptr;
  QLineEdit* m_other = nullptr;
};

TEST_F(TimeFieldGuardTest, TheTimeStoredIsTheTimeShownWhateverPartWasTypedLast) {
  const QString h24 = "HH:mm:ss", h12 = "hh:mm:ss AP";
  const struct {
    const char* name;
    QString format;
    QTime before;
    const char* keys;
    QTime time;  // stored once the field is left
  } cases[] = {
      {"the second last, 24 hours", h24, QTime(9, 12, 15), "10:30:5", QTime(10, 30, 5)},
      {"the second last, 1", h24, QTime(9, 12, 15), "10:30:1", QTime(10, 30, 1)},
      {"the second last, 0", h24, QTime(9, 12, 15), "12:0:0", QTime(12, 0, 0)},
      {"the second last, separator after", h24, QTime(9, 12, 15), "10:30:5:", QTime(10, 30, 5)},
      {"the minute last", h24, QTime(9, 12, 15), "10:3", QTime(10, 3, 15)},
      {"the minute last after one-digit hour", h24, QTime(9, 12, 15), "2:3", QTime(2, 3, 15)},
      {"the hour last", h24, QTime(9, 12, 15), "1", QTime(1, 12, 15)},
      {"the hour last, 0", h24, QTime(9, 12, 15), "0", QTime(0, 12, 15)},
      {"both digits of each", h24, QTime(9, 12, 15), "10:30:05", QTime(10, 30, 5)},
      {"digits that complete their parts", h24, QTime(9, 12, 15), "10:5:7", QTime(10, 5, 7)},
      {"the second last, 12 hours", h12, QTime(9, 12, 15), "10:30:5", QTime(10, 30, 5)},
      {"the second last over an afternoon", h12, QTime(14, 12, 15), "10:30:5", QTime(22, 30, 5)},
      {"the minute last, 12 hours", h12, QTime(9, 12, 15), "4:3", QTime(4, 3, 15)},
      {"the hour last, 12 hours", h12, QTime(9, 12, 15), "1", QTime(1, 12, 15)},
      {"an hour 0, 12 hours, is midnight", h12, QTime(14, 12, 15), "0", QTime(0, 12, 15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type(c.format, c.before, c.keys);
    // Left for the other field.
    m_other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_time->time(), c.time) << Shown();
    EXPECT_EQ(Shown(), c.time.toString(c.format).toStdString());
    EXPECT_TRUE(Messages().Messages().empty()) << Messages().Messages().front().text;
  }
}

TEST_F(TimeFieldGuardTest, EnterStoresTheTimeShownWhereTheFieldStays) {
  for (const QString format : {QString("HH:mm:ss"), QString("hh:mm:ss AP")}) {
    SCOPED_TRACE(format.toStdString());
    Type(format, QTime(9, 12, 15), "10:30:5");
    QTest::keyClick(m_time, Qt::Key_Return);
    EXPECT_TRUE(m_time->hasFocus());
    EXPECT_EQ(m_time->time(), QTime(10, 30, 5)) << Shown();
    EXPECT_EQ(Shown(), QTime(10, 30, 5).toString(format).toStdString());
  }
}

}  // namespace
}  // namespace qmtest
