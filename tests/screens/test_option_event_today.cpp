// The option event dialog on options that expire after today, with the real
// clock: the date the dialog offers is one the event may have, lies in the
// date field's range (the field shows it as the dialog holds it) and is the
// date stored, for an exercise, an assignment with the sale it generates,
// and an expiry; an exercise after today is refused, and an expiry shown on
// another day than the option's expiration is asked about before it is
// recorded there.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "tests/screens/DesignationHost.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CExerciseAssignExpireDlg;
using Dlg2 = CExerciseAssignExpire2Dlg;
using qmtest::Exec;
using qmtest::Messages;
using qmtest::ScalarOf;

// Today's day shifted by whole days, at the time of day.
HDateTime FromToday(int days, int hour, int minute, int second) {
  const HDateTime now = HDateTime::Now();
  HDateTime day(now.GetYear(), now.GetMonth(), now.GetDay(), hour, minute, second);
  day.Add(0, 0, days, 0, 0, 0);
  return day;
}
std::string SqlText(const HDateTime& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(), d.GetDay(),
                d.GetHour(), d.GetMinute(), d.GetSecond());
  return text;
}
std::string SqlDay(const HDateTime& d) { return SqlText(d).substr(0, 10); }

class OptionEventTodayTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    platform::SetStandardBiasOverride(0);
    Messages().Clear();
    SetWizardPageHost(&host);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, cur_name) values "
                     "('XYZ', 'XYZ', 0, 'USD')"));
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    platform::ClearStandardBiasOverride();
    qmtest::ScreenEngineTest::TearDown();
  }

  // A call on XYZ at 50 that expires a month from today at the time of day.
  static void Call(const std::string& name, const std::string& expiryTime) {
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
                     "sym_cont_size, cur_name) values ('" + name + "', '" + name + "', " +
                     std::to_string(SecurityTypeCall) + ", 'XYZ', 50000000, '" + SqlDay(Expiry()) + " " +
                     expiryTime + "', 100000000, 'USD')"));
  }
  static HDateTime Expiry() { return FromToday(30, 0, 0, 0); }
  static std::string Trade(const std::string& symbol, int action, double qty, double price, int daysFromToday) {
    TransRecord rec =
        qmtest::TradeRecord(symbol, action, qty, price, SqlText(FromToday(daysFromToday, 10, 0, 0)));
    rec.Set(TransColumnFx, "1");
    return qmtest::StoreTrade(rec);
  }
  static int RowOf(const Dlg& dialog, const std::string& id) {
    for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
      if (dialog.OptionRows()[i][0] == id) return static_cast<int>(i);
    return -1;
  }
  static void Choose(Dlg& dialog, int type) {
    for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
      if (dialog.ActionItems()[i].first == type) dialog.OnActionChanged(static_cast<int>(i));
  }
  // The date field shows the dialog's date only when it lies in its range.
  static void ExpectShownAsHeld(const Dlg& dialog) {
    EXPECT_LE(dialog.PickerMin(), dialog.PickerDate());
    EXPECT_LE(dialog.PickerDate(), dialog.PickerMax())
        << DateTimeToString(dialog.PickerDate()) << " lies after the field's last day "
        << DateTimeToString(dialog.PickerMax());
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& m : Messages().Messages()) out.push_back(m.text);
    return out;
  }

  qmtest::DesignationHost host;
};

TEST_F(OptionEventTodayTest, AnExerciseOnTheOfferedDateIsStoredOnThatDate) {
  // The expiry's time of day decides whether an exercise (timed 15:00) may
  // lie on its day; a month ahead, today is offered either way.
  const char* const times[] = {"00:00:00", "23:59:59"};
  for (const char* time : times) {
    SCOPED_TRACE(time);
    if (time != times[0]) {
      TearDown();
      SetUp();
    }
    Call("XYZC", time);
    const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, -60);
    ASSERT_TRUE(StartEngine());
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, call));
    ASSERT_EQ(dialog.SelectedEventType(), EventTypeExercise);
    const std::string offered = DateToText(dialog.PickerDate());
    EXPECT_EQ(offered, DateToText(HDateTime::Now().GetValue()));
    ExpectShownAsHeld(dialog);
    std::string label;
    host.onSecond = [&](Dlg2& second) {
      label = second.Text(Dlg2::kEventLabel);
      second.OnOK();
    };
    dialog.OnAdd();
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(label, "Exercise on " + offered);
    const std::string buy = ScalarOf("select trans_id from trans_table where trans_action = 0");
    ASSERT_FALSE(buy.empty());
    EXPECT_EQ(DateToText(HDateTime(ScalarOf("select trans_dttrade from trans_table where trans_id = " + buy))
                             .GetValue()),
              offered);
    EXPECT_EQ(ScalarOf("select count(*) from event_table where event_type = 4 and gen_trans_id = " + buy), "1");
    EXPECT_EQ(ScalarOf("select date(event_date) from event_table where event_type = 4"),
              SqlDay(FromToday(0, 0, 0, 0)));
    ASSERT_GE(RowOf(dialog, call), 0);
    EXPECT_EQ(dialog.OptionRows()[RowOf(dialog, call)][6], "0 of 2");
    host.onSecond = nullptr;
  }
}

TEST_F(OptionEventTodayTest, AnExerciseAfterTodayIsRefusedAndStoresNothing) {
  Call("XYZC", "23:59:59");
  const std::string call = Trade("XYZC", TransActionBuyCall, 1, 3, -60);
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  dialog.OnDateChanged(FromToday(5, 0, 0, 0).GetValue());
  ExpectShownAsHeld(dialog);
  dialog.OnAdd();
  char text[512];
  std::snprintf(text, sizeof text, Dlg::kAfterTodayFormat, "Exercise", DateToText(HDateTime::Now().GetValue()).c_str());
  EXPECT_EQ(Texts(), std::vector<std::string>{text});
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_EQ(ScalarOf("select count(*) from event_table"), "0");
}

// A covered call assigned: the held lot delivered, the sale generated on the
// date shown, which the sale stage's filters take.
TEST_F(OptionEventTodayTest, AnAssignAndItsGeneratedSaleLieOnTheShownDate) {
  Call("XYZC", "23:59:59");
  const std::string lot = Trade("XYZ", TransActionBuy, 100, 40, -90);
  const std::string sold = Trade("XYZC", TransActionSaleCallToOpen, 1, 2, -60);
  ASSERT_TRUE(StartEngine());
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, sold));
  ASSERT_EQ(dialog.SelectedEventType(), EventTypeAssign);
  const std::string shown = DateToText(dialog.PickerDate());
  EXPECT_EQ(shown, DateToText(HDateTime::Now().GetValue()));
  ExpectShownAsHeld(dialog);
  std::vector<std::string> labels;
  host.onSecond = [&](Dlg2& second) {
    labels.push_back(second.Text(Dlg2::kEventLabel));
    second.OnCovered();
    ASSERT_EQ(second.EligibleRows().size(), 1u);
    EXPECT_EQ(second.EligibleTradeId(0), lot);
    second.OnEligibleRowChanged(0);
    second.OnOK();
    ASSERT_TRUE(second.IsSaleStage());
    labels.push_back(second.Text(Dlg2::kEventLabel));
    second.OnOK();
  };
  dialog.OnAdd();
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_EQ(labels, (std::vector<std::string>{"Assign on " + shown, "Assign on " + shown}));
  const std::string sale = ScalarOf("select trans_id from trans_table where trans_action = 2");
  ASSERT_FALSE(sale.empty());
  EXPECT_EQ(DateToText(HDateTime(ScalarOf("select trans_dttrade from trans_table where trans_id = " + sale))
                           .GetValue()),
            shown);
  EXPECT_EQ(ScalarOf("select round(trans_unitprice / 1000000) from trans_table where trans_id = " + sale), "50");
  EXPECT_EQ(ScalarOf("select count(*) from event_table where event_type = 5"), "1");
  EXPECT_EQ(ScalarOf("select date(event_date) from event_table where event_type = 5"), SqlDay(FromToday(0, 0, 0, 0)));
}

// An expiry is offered and recorded on the option's expiration date; a day
// entered before it is asked about: Cancel stores nothing, OK records the
// expiry on the expiration date, which the field then shows.
TEST_F(OptionEventTodayTest, AnExpiryLiesOnTheExpirationDateAndAnEarlierDayIsAskedAbout) {
  Call("XYZC", "23:59:59");
  const std::string first = Trade("XYZC", TransActionBuyCall, 1, 3, -60);
  const std::string second = Trade("XYZC", TransActionBuyCall, 1, 3, -59);
  ASSERT_TRUE(StartEngine());
  const std::string expiry = DateToText(Expiry().GetValue());
  const std::string today = DateToText(HDateTime::Now().GetValue());
  const auto expiries = [] {
    return ScalarOf("select ifnull(group_concat(date(event_date)), '') from event_table where event_type = 6");
  };

  // Offered on the expiration date.
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, first));
  Choose(dialog, EventTypeExpire);
  EXPECT_EQ(DateToText(dialog.PickerDate()), expiry);
  ExpectShownAsHeld(dialog);
  dialog.OnAdd();
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_EQ(expiries(), SqlDay(Expiry()));

  // Entered on today.
  dialog.OnOptionSelected(RowOf(dialog, second));
  Choose(dialog, EventTypeExpire);
  dialog.OnDateChanged(HDateTime::Now().GetValue());
  EXPECT_EQ(DateToText(dialog.PickerDate()), today);
  char question[1024];
  std::snprintf(question, sizeof question, Dlg::kExpireOnLimitFormat, "An Expire event", expiry.c_str(),
                today.c_str(), expiry.c_str());
  for (const int answer : {platform::kIdCancel, platform::kIdOk}) {
    SCOPED_TRACE(answer);
    Messages().Clear();
    Messages().Answer(answer);
    dialog.OnAdd();
    EXPECT_EQ(Texts(), std::vector<std::string>{question});
    if (answer == platform::kIdCancel) {
      EXPECT_EQ(expiries(), SqlDay(Expiry()));
      EXPECT_EQ(DateToText(dialog.PickerDate()), today);
    }
  }
  EXPECT_EQ(expiries(), SqlDay(Expiry()) + "," + SqlDay(Expiry()));
  ExpectShownAsHeld(dialog);
}

}  // namespace
