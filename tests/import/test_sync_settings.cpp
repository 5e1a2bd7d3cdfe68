// The "Change Sync Date Range" dialog model over the embedded database:
// loading an account's schedule into the pickers, the request count, the
// slider, OK's writes and its failures.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "import/HTransImporter.h"
#include "import/sync/SyncSettingsDlg.h"
#include "model/accounts/HSession.h"
#include "platform/TimeZone.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::MakePacked;
using qmtest::ShowPacked;

// Runs the dialog over accounts stored in the test database, with the clock fixed at noon on
// 2020-06-15. The tests store a schedule, name the current account in the application's settings,
// open the dialog, and read the columns back after OK.
class SyncSettingsTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
    // With a bias of zero local time equals UTC, so "today" is 2020-06-15 on every machine.
    platform::SetStandardBiasOverride(0);
    HDateTime::PinNowUtc(MakePacked(2020, 6, 15, 12, 0, 0));
  }
  void TearDown() override {
    // The clock, the bias and the current account live outside the fixture. Without this reset the
    // next test would start with the values of this one.
    HDateTime::PinNowUtc(0);
    platform::ClearStandardBiasOverride();
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
  }

  // A syncable account with its stored schedule ("NULL" for no date).
  static void AddAccount(int id, const std::string& name, int method, const std::string& start,
                         const std::string& end, int daysPerRequest = 180, int brokerId = 1010) {
    ASSERT_TRUE(qmtest::InsertAccount(id, name, brokerId));
    // A date is quoted, but NULL must stand bare in the statement, or it would be stored as a
    // text.
    auto date = [](const std::string& text) { return text == "NULL" ? text : "'" + text + "'"; };
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 1, acct_sync_mthd = " + std::to_string(method) +
                             ", acct_sync_dtstrt = " + date(start) + ", acct_sync_dtend = " + date(end) +
                             ", acct_days_per_req = " + std::to_string(daysPerRequest) +
                             " where acct_id = " + std::to_string(id)));
  }
  // Reads the column as text whatever its type, so dates and numbers compare with plain strings. A
  // NULL comes back as an empty string.
  static std::string Column(int id, const std::string& column) {
    return qmtest::ScalarOf("select cast(" + column + " as char) from accts_table where acct_id = " +
                            std::to_string(id));
  }
  // The date part of a picker's value.
  static std::string DayOf(PackedTime value) {
    HDateTime t(value);
    return ShowPacked(MakePacked(t.GetYear(), t.GetMonth(), t.GetDay()));
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }
};

TEST_F(SyncSettingsTest, AnAutomaticAccountNeverSynchronisedStartsIn1995) {
  AddAccount(1, "Main", SyncSettingsDlg::kAutomatic, "NULL", "NULL");
  SyncSettingsDlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Caption(), "Change Sync Date Range ");
  ASSERT_EQ(dialog.Accounts().size(), 1u);
  EXPECT_EQ(dialog.GetMethod(), SyncSettingsDlg::kAutomatic);
  const std::string day1995 = ShowPacked(MakePacked(1995, 1, 1));
  EXPECT_EQ(DayOf(dialog.GetPicker(SyncSettingsDlg::kAutoStart).value), day1995);
  EXPECT_EQ(DayOf(dialog.GetPicker(SyncSettingsDlg::kManualStart).value), day1995);
  // An automatic account has no end of its own to show, so the end picker holds the pinned today.
  EXPECT_EQ(DayOf(dialog.GetPicker(SyncSettingsDlg::kAutoEnd).value), ShowPacked(MakePacked(2020, 6, 15)));
  // Read-only states of automatic, and the pickers' limits.
  EXPECT_FALSE(dialog.GetPicker(SyncSettingsDlg::kAutoStart).readOnly);
  EXPECT_TRUE(dialog.GetPicker(SyncSettingsDlg::kManualStart).readOnly);
  EXPECT_TRUE(dialog.GetPicker(SyncSettingsDlg::kManualEnd).readOnly);
  EXPECT_TRUE(dialog.GetPicker(SyncSettingsDlg::kAutoEnd).readOnly);
  for (int start : {SyncSettingsDlg::kAutoStart, SyncSettingsDlg::kManualStart}) {
    EXPECT_EQ(ShowPacked(dialog.GetPicker(start).minimum), ShowPacked(MakePacked(1900, 1, 1)));
    // A start can be picked up to the last second of today, so no range can begin in the future.
    EXPECT_EQ(ShowPacked(dialog.GetPicker(start).maximum), ShowPacked(MakePacked(2020, 6, 15, 23, 59, 59)));
  }
  for (int end : {SyncSettingsDlg::kAutoEnd, SyncSettingsDlg::kManualEnd}) {
    EXPECT_EQ(ShowPacked(dialog.GetPicker(end).minimum), ShowPacked(MakePacked(1900, 1, 1)));
    // The end pickers carry 0 here where the start pickers carry a date.
    EXPECT_EQ(dialog.GetPicker(end).maximum, 0);
  }
  // 1995-01-01 to the pinned noon of 2020-06-15 in requests of 180 days.
  using namespace std::chrono;
  // Worked out from the calendar and not from the dialog's own date code: 9297 days, rounded up in
  // steps of 180, make 52 requests.
  const long long days = (sys_days{2020y / June / 15} - sys_days{1995y / January / 1}).count();
  // Position 4 stands for 180 days, the value AddAccount stores by default.
  EXPECT_EQ(dialog.GetSliderPosition(), 4);
  EXPECT_EQ(dialog.GetRequestCount(), std::to_string((days + 179) / 180));
  EXPECT_TRUE(dialog.IsOkEnabled());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(SyncSettingsTest, StoredSchedulesFillThePickers) {
  struct Case {
    int method;
    std::string start, end, lastSync;
    int expectMethod;
    // The expected starts follow from what is stored, as the rows below show. A manual range
    // ending 2007-06-30 puts the automatic start on the day after, 2007-07-01. An automatic
    // account uses its stored start, unless it has a last sync, whose day then wins: 2019-11-20
    // over 2010-03-04.
    PackedTime autoStart;
    PackedTime manualStart;
  };
  const std::vector<Case> cases = {
      {1, "2007-01-01 00:00:00", "2007-06-30 23:59:59", "NULL", SyncSettingsDlg::kManual, MakePacked(2007, 7, 1),
       MakePacked(2007, 1, 1)},
      {0, "2010-03-04 00:00:00", "2010-05-01 23:59:59", "NULL", SyncSettingsDlg::kAutomatic,
       MakePacked(2010, 3, 4), MakePacked(2010, 3, 4)},
      {0, "2010-03-04 00:00:00", "NULL", "2019-11-20 08:30:00", SyncSettingsDlg::kAutomatic,
       MakePacked(2019, 11, 20), MakePacked(2019, 11, 20)},
  };
  int id = 1;
  for (const Case& c : cases) {
    AddAccount(id, "Acct" + std::to_string(id), c.method, c.start, c.end);
    // AddAccount does not touch the last sync, so it is added here for the row that needs one.
    if (c.lastSync != "NULL") {
      ASSERT_TRUE(qmtest::Exec("update accts_table set acct_last_sync = '" + c.lastSync +
                               "' where acct_id = " + std::to_string(id)));
    }
    // The dialog opens on the account whose name is stored under this key. Accounts of earlier
    // rows are still in the table, so without it the selection could be another one.
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Acct" + std::to_string(id));
    SyncSettingsDlg dialog;
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Accounts()[static_cast<size_t>(dialog.GetSelection())].first, id);
    EXPECT_EQ(dialog.GetMethod(), c.expectMethod) << c.start;
    EXPECT_EQ(DayOf(dialog.GetPicker(SyncSettingsDlg::kAutoStart).value), ShowPacked(c.autoStart)) << c.start;
    EXPECT_EQ(DayOf(dialog.GetPicker(SyncSettingsDlg::kManualStart).value), ShowPacked(c.manualStart)) << c.start;
    // The two methods lock opposite pickers: manual frees the manual start and end and locks the
    // automatic start, automatic does the reverse.
    const bool manual = c.expectMethod == SyncSettingsDlg::kManual;
    EXPECT_EQ(dialog.GetPicker(SyncSettingsDlg::kAutoStart).readOnly, manual);
    EXPECT_EQ(dialog.GetPicker(SyncSettingsDlg::kManualStart).readOnly, !manual);
    EXPECT_EQ(dialog.GetPicker(SyncSettingsDlg::kManualEnd).readOnly, !manual);
    ++id;
  }
}

TEST_F(SyncSettingsTest, TheSliderAndTheRequestCount) {
  struct Case {
    // Days that match a slider position keep it, and -1 means no limit. The others, 45 and 0, fall
    // back to position 4 with 180 days. Counts round up: 364 days make 5 requests of 90 (4 would
    // cover 360), 25 of 15, and 3 of 180.
    int storedDays;
    int position;
    const char* count;
  };
  // 2007-01-01 to 2007-12-31: 364 days.
  const std::vector<Case> cases = {
      {90, 3, "5"}, {-1, 6, "1"}, {15, 1, "25"}, {365, 5, "1"}, {45, 4, "3"}, {0, 4, "3"},
  };
  int id = 1;
  for (const Case& c : cases) {
    AddAccount(id, "Acct" + std::to_string(id), SyncSettingsDlg::kManual, "2007-01-01 00:00:00",
               "2007-12-31 23:59:59", c.storedDays);
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Acct" + std::to_string(id));
    SyncSettingsDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetSliderPosition(), c.position) << c.storedDays;
    EXPECT_EQ(dialog.GetRequestCount(), c.count) << c.storedDays;
    ++id;
  }
  // Moving the slider of the last one recounts.
  SyncSettingsDlg dialog;
  // The key still names the last account of the loop, whose stored 0 days opened at position 4.
  dialog.OnInitDialog();
  dialog.SetSliderPosition(6);
  EXPECT_EQ(dialog.GetRequestCount(), "1");
  dialog.SetSliderPosition(3);
  EXPECT_EQ(dialog.GetRequestCount(), "5");
  EXPECT_EQ(SyncSettingsDlg::TickLabel(6), "Max.");
  // A position without a tick gives the default of 180 days and no error.
  EXPECT_EQ(SyncSettingsDlg::DaysForPosition(9), 180);
}

TEST_F(SyncSettingsTest, RequestCountEdges) {
  struct Case {
    PackedTime start, end;
    // Whole days between the dates are divided by this and rounded up: January 1 to 31 is 30 days
    // and one request, to February 1 it is 31 days and two. A range of less than a day still shows
    // 1, a reversed one shows 0, and -1 gives 1 without regard to the dates.
    int days;
    const char* count;
  };
  const std::vector<Case> cases = {
      {MakePacked(2007, 1, 1), MakePacked(2007, 12, 31), 90, "5"},
      {MakePacked(2007, 1, 1), MakePacked(2007, 1, 1, 23, 59, 59), 30, "1"},    // 0 requests show 1
      {MakePacked(2007, 12, 31), MakePacked(2007, 1, 1), 90, "0"},              // negative
      {MakePacked(2007, 1, 1), MakePacked(2007, 1, 31), 30, "1"},
      {MakePacked(2007, 1, 1), MakePacked(2007, 2, 1), 30, "2"},
      {MakePacked(2007, 12, 31), MakePacked(2007, 1, 1), -1, "1"},              // "Max."
  };
  // The count is a static function of its three arguments, so no dialog or stored account is
  // needed.
  for (const Case& c : cases)
    EXPECT_EQ(SyncSettingsDlg::RequestCountText(c.start, c.end, c.days), c.count)
        << ShowPacked(c.start) << " " << ShowPacked(c.end) << " " << c.days;
}

TEST_F(SyncSettingsTest, OkWritesTheRangeMethodAndDaysPerRequest) {
  struct Case {
    bool manual;
    std::string start, end;
    // The slider position is written as days: position 3 as 90 and position 6 as -1.
    int position;
    std::string days;
  };
  const std::vector<Case> cases = {
      {true, "2007-01-01 00:00:00", "2007-12-31 23:59:59", 3, "90"},
      {false, "2011-02-03 00:00:00", "2020-06-15 23:59:59", 6, "-1"},
  };
  int id = 1;
  for (const Case& c : cases) {
    AddAccount(id, "Acct" + std::to_string(id), SyncSettingsDlg::kAutomatic, "NULL", "NULL");
    // Sets a column the dialog has no control for, so that the check after OK can tell whether
    // saving the account changed it.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_tax = 0 where acct_id = " + std::to_string(id)));
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Acct" + std::to_string(id));
    const std::string taxBefore = Column(id, "acct_tax");
    SyncSettingsDlg dialog;
    dialog.OnInitDialog();
    if (c.manual) {
      // The account is stored as automatic, which keeps the manual pickers read-only, so the
      // method is switched before they are set.
      dialog.OnManual();
      // The times of day picked here must not survive. A start is stored as 00:00:00 and an end as
      // 23:59:59 of its day.
      dialog.SetManualStart(MakePacked(2007, 1, 1, 10, 30, 0));
      dialog.SetManualEnd(MakePacked(2007, 12, 31, 8, 0, 0));
    } else {
      // Just the start is chosen. The end that gets stored is the last second of the pinned today,
      // 2020-06-15 23:59:59.
      dialog.SetAutoStart(MakePacked(2011, 2, 3, 17, 45, 0));
    }
    dialog.SetSliderPosition(c.position);
    dialog.OnOK();
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_EQ(dialog.EndResult(), kAnswerOk);
    EXPECT_EQ(Column(id, "acct_sync_dtstrt"), c.start);
    EXPECT_EQ(Column(id, "acct_sync_dtend"), c.end);
    EXPECT_EQ(Column(id, "acct_sync_mthd"), c.manual ? "1" : "0");
    EXPECT_EQ(Column(id, "acct_days_per_req"), c.days);
    // Saving days per request writes the account back, and this must leave its other columns, such
    // as the tax flag and the name, as they were.
    EXPECT_EQ(Column(id, "acct_tax"), taxBefore);
    EXPECT_EQ(Column(id, "acct_name"), "Acct" + std::to_string(id));
    EXPECT_TRUE(Shown().empty());
    ++id;
  }
}

TEST_F(SyncSettingsTest, AStartAfterTheEndWritesNothing) {
  AddAccount(1, "Main", SyncSettingsDlg::kManual, "2007-01-01 00:00:00", "2007-06-30 23:59:59", 90);
  SyncSettingsDlg dialog;
  dialog.OnInitDialog();
  // One day after the stored end of 2007-06-30, the smallest range that is refused.
  dialog.SetManualStart(MakePacked(2007, 7, 1));
  // Moved as well, so that the 90 days found below prove that a refused OK writes neither the
  // dates nor the slider.
  dialog.SetSliderPosition(1);
  dialog.OnOK();
  EXPECT_FALSE(dialog.HasEnded());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "From date should not be greater than To date.");
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags & platform::kMbIconWarning, platform::kMbIconWarning);
  EXPECT_EQ(Column(1, "acct_sync_dtstrt"), "2007-01-01 00:00:00");
  EXPECT_EQ(Column(1, "acct_days_per_req"), "90");
  // The same day is no error: start at 00:00:00, end at 23:59:59.
  dialog.SetManualStart(MakePacked(2007, 6, 30, 18, 0, 0));
  // The dialog stayed open after the refusal, so the same one can be corrected and confirmed.
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(Column(1, "acct_sync_dtstrt"), "2007-06-30 00:00:00");
}

TEST_F(SyncSettingsTest, AnAccountThatCannotBeLoadedOrWrittenKeepsTheRangeAndTellsOnce) {
  struct Case {
    const char* what;
    std::string name;
    int brokerId;
    // Tells whether the account itself can be read. If not, the dialog reports it on opening and
    // the slider stands at its default, position 4, instead of the 3 that belongs to the stored 90
    // days.
    bool loads;
  };
  const std::vector<Case> cases = {
      // Its broker is missing: the schedule reads, the account does not.
      {"not loaded", "Orphan", 4242, false},
      // A reserved name: the account reads, its write-back is refused.
      {"not written", "All", 1010, true},
  };
  int id = 1;
  for (const Case& c : cases) {
    qmtest::Messages().Clear();
    // Broker 4242 does not exist, and the foreign key would refuse the account. The check is off
    // for the insert and is turned on again right after it.
    ASSERT_TRUE(qmtest::Exec("set foreign_key_checks = 0"));
    AddAccount(id, c.name, SyncSettingsDlg::kManual, "2007-01-01 00:00:00", "2007-06-30 23:59:59", 90, c.brokerId);
    ASSERT_TRUE(qmtest::Exec("set foreign_key_checks = 1"));
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, c.name);
    SyncSettingsDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(Shown().size(), c.loads ? 0u : 1u) << c.what;
    EXPECT_EQ(dialog.GetSliderPosition(), c.loads ? 3 : 4) << c.what;
    // Drops the message that opening may have shown, so that the count below covers OK alone.
    qmtest::Messages().Clear();
    dialog.SetManualEnd(MakePacked(2007, 9, 30));
    dialog.SetSliderPosition(1);
    dialog.OnOK();
    EXPECT_TRUE(dialog.HasEnded()) << c.what;
    EXPECT_EQ(Shown(), std::vector<std::string>{"Unable to update the days per request."}) << c.what;
    // The range is saved apart from the days per request. When the second write fails, the new end
    // stays stored, the old 90 days remain, and the dialog still closes after one message.
    EXPECT_EQ(Column(id, "acct_sync_dtend"), "2007-09-30 23:59:59") << c.what;
    EXPECT_EQ(Column(id, "acct_days_per_req"), "90") << c.what;
    ++id;
  }
}

TEST_F(SyncSettingsTest, TheAccountListHoldsSyncableAccountsOnly) {
  AddAccount(1, "Main", SyncSettingsDlg::kAutomatic, "NULL", "NULL");
  AddAccount(2, "Second", SyncSettingsDlg::kAutomatic, "NULL", "NULL");
  // Inserted without the update that AddAccount makes, so it is not syncable and must be missing
  // from the list.
  ASSERT_TRUE(qmtest::InsertAccount(3, "NoSync"));
  GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Second");
  SyncSettingsDlg dialog;
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Accounts().size(), 2u);
  EXPECT_EQ(dialog.Accounts()[static_cast<size_t>(dialog.GetSelection())].second, "Second");
  EXPECT_TRUE(dialog.SelectAccount(0));
  // The list has the indexes 0 and 1. The third account exists in the table but cannot be reached
  // through index 2.
  EXPECT_FALSE(dialog.SelectAccount(2));

  // Without syncable accounts OK is disabled and does nothing.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_syncable = 0"));
  SyncSettingsDlg empty;
  // The key still names "Second", which is no longer syncable; opening on it must cope with an
  // empty list.
  empty.OnInitDialog();
  EXPECT_TRUE(empty.Accounts().empty());
  EXPECT_FALSE(empty.IsOkEnabled());
}

TEST_F(SyncSettingsTest, ShownThroughThePageHostCancelWritesNothing) {
  AddAccount(1, "Main", SyncSettingsDlg::kAutomatic, "NULL", "NULL");
  wizardtest::ScopedPages host;
  // The function plays the user while DoModal shows the page. It returns OK on purpose, to show
  // that the result set by OnCancel is the one DoModal gives back.
  host.pages.Then([](WizardPageModel& page) {
    auto& settings = wizardtest::As<SyncSettingsDlg>(page);
    settings.OnInitDialog();
    settings.SetSliderPosition(1);
    settings.OnCancel();
    return kAnswerOk;
  });
  SyncSettingsDlg dialog;
  EXPECT_EQ(dialog.DoModal(), kAnswerCancel);
  // The slider was moved to position 1 before Cancel, so the unchanged 180 shows that the move was
  // dropped.
  EXPECT_EQ(Column(1, "acct_days_per_req"), "180");
  // Empty because the start is still NULL, although the picker showed 1995-01-01 for it.
  EXPECT_EQ(Column(1, "acct_sync_dtstrt"), "");
}

}  // namespace
