// The Apply Reminder dialog's model on the real database: its mode and
// texts by the reminder's action and date, the ways out of OK and Cancel,
// the position history that leaves it open, and the expiry of every old
// contract answered either way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/EnumTypes.h"
#include "screens/edit/CModifyReminderDlg.h"
#include "screens/framework/ReportCriteria.h"
#include "tests/screens/EventDialogFixture.h"

namespace {

using eventdialogtest::Exec;
using eventdialogtest::ScalarOf;
using Dlg = CModifyReminderDlg;

// Builds the dates to the second because the expiry rule is tested at its edge: 11:59:59 and
// 12:00:00 on the same day must give different modes.
PackedTime At(int y, int mo, int d, int h, int mi, int s) { return HDateTime(y, mo, d, h, mi, s).GetValue(); }

// Adds a second option, XYZF, to the base fixture's data and keeps the application-wide report
// criteria from passing between tests.
class ModifyReminder : public eventdialogtest::EventDialogTest {
 protected:
  void SetUp() override {
    EventDialogTest::SetUp();
    // A fatal assertion in the base SetUp leaves just that function, so without this check the
    // insert would run against a database that was not set up.
    if (HasFatalFailure()) return;
    SetRefreshHooks(nullptr, [this] { ++refreshes; });
    // Amounts are stored in millionths: the strike 55000000 is 55 and the contract size 100000000
    // is 100. The expiry of 2010-07-17 lies after the reminder date the table test uses for XYZF,
    // so that option is still running there.
    ASSERT_TRUE(Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
        "sym_cont_size) values ('XYZF', 'XYZF', 1, 'XYZ', 55000000, '2010-07-17 12:00:00', 100000000)"));
    ApplyAppCriteria(HReportCriteria());
  }
  void TearDown() override {
    // The criteria belong to the application, not to the dialog, so the account and symbol applied
    // by one test are cleared before the base fixture goes down.
    ApplyAppCriteria(HReportCriteria());
    EventDialogTest::TearDown();
  }
  // Takes everything that follows "from", where clause included, and gives the number as text,
  // which is why callers compare with "1" rather than 1.
  static std::string Count(const std::string& tableAndWhere) {
    return ScalarOf("select count(*) from " + tableAndWhere);
  }
  int refreshes = 0;
};

// Expired mode follows from the two expire actions whatever the symbol or date, and from a Journal
// Out once its date reaches the option's expiry. XYZC expires on 2009-06-20 at 12:00, so 11:59:59
// is an ordinary journal out and 12:00:00 is expired; XYZ has no expiry and stays ordinary.
TEST_F(ModifyReminder, TheModeAndTextsFollowTheActionAndTheExpiry) {
  Start();
  const std::string journal = "This is a Journal Out Reminder Transaction.";
  const std::string expired = "This is an Expired Option Reminder Transaction.";
  const std::string expireAll = "Expire all Old Options Contracts.";
  const struct {
    const char* name;
    std::string symbol;
    PackedTime date;
    int action;
    bool expiredMode;
    std::string title, first;
  } cases[] = {
      {"put exercised", "XYZC", At(2009, 5, 1, 12, 0, 0), TransActionPutExerciseRemind, false,
       "This is an Exercise Reminder Transaction.", "Add an Exercise event for the same quantity."},
      {"call assigned", "XYZC", At(2009, 5, 1, 12, 0, 0), TransActionCallAssignRemind, false,
       "This is an Assign Reminder Transaction.", "Add an Assign event for the same quantity."},
      {"journal out, no expiry", "XYZ", At(2009, 5, 1, 12, 0, 0), TransActionJournalOutRemind, false, journal,
       "Add a Journal Out event for the same quantity."},
      {"journal out, a second before the expiry", "XYZC", At(2009, 6, 20, 11, 59, 59), TransActionJournalOutRemind,
       false, journal, "Add a Journal Out event for the same quantity."},
      {"journal out at the expiry", "XYZC", At(2009, 6, 20, 12, 0, 0), TransActionJournalOutRemind, true, expired,
       expireAll},
      {"journal out after the expiry", "XYZC", At(2009, 7, 1, 12, 0, 0), TransActionJournalOutRemind, true, expired,
       expireAll},
      {"put expired, running option", "XYZF", At(2010, 5, 1, 12, 0, 0), TransActionPutExpireRemind, true, expired,
       expireAll},
      {"call expired, unknown symbol", "NOSUCH", At(2010, 5, 1, 12, 0, 0), TransActionCallExpireRemind, true,
       expired, expireAll},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dlg dialog;
    dialog.SetReminder(c.symbol, c.date, c.action);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.IsExpiredMode(), c.expiredMode);
    EXPECT_EQ(dialog.IsExpireThisShown(), c.expiredMode);
    EXPECT_EQ(dialog.TitleText(), c.title);
    EXPECT_EQ(dialog.FirstChoiceText(), c.first);
    // Only an expiry from here deletes the reminder; the other events leave
    // it to the user.
    EXPECT_STREQ(dialog.NoteText(), c.expiredMode ? Dlg::kExpiredNote : Dlg::kNote);
    EXPECT_EQ(dialog.Choice(), Dlg::kHistoryRadio);
    if (!c.expiredMode) {
      // The first choice: OK, not applied; the caller opens the event's
      // dialog.
      dialog.SetChoice(Dlg::kFirstRadio);
      dialog.OnOK();
      EXPECT_TRUE(dialog.HasEnded());
      EXPECT_EQ(dialog.EndResult(), kAnswerOk);
      EXPECT_FALSE(dialog.WasApplied());
    } else {
      // Expiring this one contract ends with OK and counts as applied even for the symbol the
      // database does not know.
      dialog.SetChoice(Dlg::kExpireThisRadio);
      dialog.OnOK();
      EXPECT_EQ(dialog.EndResult(), kAnswerOk);
      EXPECT_TRUE(dialog.WasApplied());
    }
  }
  // The choice to expire this contract is not there outside expired mode.
  Dlg dialog;
  dialog.SetReminder("XYZC", At(2009, 5, 1, 12, 0, 0), TransActionPutExerciseRemind);
  dialog.OnInitDialog();
  // A choice that is not shown is ignored, so the selection stays on the history that OnInitDialog
  // set.
  dialog.SetChoice(Dlg::kExpireThisRadio);
  EXPECT_EQ(dialog.Choice(), Dlg::kHistoryRadio);
  // Cancel: not applied.
  dialog.OnCancel();
  EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
  EXPECT_FALSE(dialog.WasApplied());
}

TEST_F(ModifyReminder, ThePositionHistoryLeavesTheDialogOpen) {
  Start();
  // The account is set beforehand so that the checks below can tell the fields the dialog replaces
  // (symbol and security type) from those it must leave alone.
  HReportCriteria criteria;
  criteria.m_AccountId = "2";
  criteria.m_AccountName = "Marked";
  ApplyAppCriteria(criteria);
  Dlg dialog;
  dialog.SetReminder("XYZC", At(2009, 5, 1, 12, 0, 0), TransActionCallExerciseRemind);
  dialog.OnInitDialog();
  // Two rounds show that OK on the history can be repeated on one open dialog. Taking the request
  // also clears it, so the second call in each round gives false.
  for (int time = 0; time < 2; ++time) {
    dialog.OnOK();
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_TRUE(dialog.TakeHistoryRequest());
    EXPECT_FALSE(dialog.TakeHistoryRequest()) << "asked once per OK";
  }
  const HReportCriteria& now = GetQuillmarkApp()->GetCriteria();
  EXPECT_EQ(now.m_Symbol, "XYZC");
  EXPECT_EQ(now.m_SecurityType, "All");
  EXPECT_EQ(now.m_AccountId, "2");
  EXPECT_EQ(now.m_AccountName, "Marked");
  dialog.SetChoice(Dlg::kFirstRadio);
  dialog.OnOK();
  EXPECT_EQ(dialog.EndResult(), kAnswerOk);
  EXPECT_FALSE(dialog.WasApplied());
  EXPECT_FALSE(dialog.TakeHistoryRequest());
}

TEST_F(ModifyReminder, ExpireAllAnsweredCancelOrOk) {
  // An expired call held, with its expired-worthless reminder; a Journal Out
  // reminder dated after its option's expiry; a sale that takes XYZ from
  // long to short in one step.
  TransRecord held = qmtest::TradeRecord("XYZC", TransActionBuyCall, 2, 1.5, "2009-03-02 10:00:00");
  held.Set(TransColumnTotal, "300");
  const std::string call = qmtest::StoreTrade(held);
  const std::string reminder = Trade("XYZC", TransActionCallExpireRemind, 2, 0, "2009-06-22 10:00:00");
  Trade("XYZC", TransActionJournalOutRemind, 1, 0, "2009-06-25 10:00:00");
  Trade("XYZ", TransActionBuy, 10, 20, "2009-02-02 10:00:00");
  // Selling 15 with 10 held crosses zero: 10 close the long position and 5 open a short one, so
  // the two XYZ rows become three.
  Trade("XYZ", TransActionSale, 15, 21, "2009-02-03 10:00:00");
  Start();
  const std::string journalReminders =
      "trans_table where trans_action = " + std::to_string(TransActionJournalOutRemind);
  ASSERT_EQ(Count(journalReminders), "1");
  ASSERT_EQ(Count("trans_table where sym_name = 'XYZ'"), "2");

  // Both cases run on the same database, and their order matters. Cancel comes first and must
  // leave no expire event, though the journal reminder is gone and the sale split; OK then finds
  // three XYZ trades, splits nothing more and records the one expiry.
  const struct {
    const char* name;
    int answer;
    const char* xyzTrades;
    const char* expireEvents;
  } cases[] = {
      {"cancel", platform::kIdCancel, "3", "0"},
      {"ok", platform::kIdOk, "3", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    // The answer is queued before OnOK, which asks the question while it runs.
    qmtest::Messages().Answer(c.answer);
    Dlg dialog;
    dialog.SetReminder("XYZC", At(2009, 6, 22, 10, 0, 0), TransActionCallExpireRemind);
    dialog.OnInitDialog();
    dialog.SetChoice(Dlg::kFirstRadio);
    dialog.OnOK();
    EXPECT_TRUE(dialog.HasEnded());
    // Expire all ends the dialog with Cancel whichever way the question is answered, so a caller
    // has to read WasApplied to learn that data changed.
    EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
    EXPECT_TRUE(dialog.WasApplied());
    EXPECT_EQ(Count(journalReminders), "0");
    // The sale was split into a sale to 0 and a short sale.
    EXPECT_EQ(Count("trans_table where sym_name = 'XYZ'"), c.xyzTrades);
    EXPECT_EQ(Count("event_table where event_type = " + std::to_string(EventTypeExpire)), c.expireEvents);
    const auto& shown = qmtest::Messages().Messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].text, Dlg::kExpiredQuestion);
    EXPECT_EQ(shown[0].caption, Dlg::kExpiredQuestionCaption);
  }
  // The expired call is closed at a loss of its premium; its reminder gone.
  EXPECT_EQ(Count("trans_table where trans_id = " + reminder), "0");
  // With both reminders gone, the one XYZC trade that is not the bought call is the closing trade
  // the expiry made.
  const std::string close =
      ScalarOf("select trans_id from trans_table where sym_name = 'XYZC' and trans_action <> " +
               std::to_string(TransActionBuyCall));
  ASSERT_FALSE(close.empty());
  const HTaxGroupPair* pair = PairClosedBy(close);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->m_Open->m_Id, call);
  EXPECT_NEAR(pair->GetTotalGain(), -300.0, 0.005);
}

}  // namespace
