// "Lock/Unlock Groups" and "Smart Time" over the real store and group
// manager: what each mode shows, locking and unlocking pairs by the date
// beside the checked radio, a refused write that leaves every pair as
// stored, and smart time over one account's trades of a range.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <new>

#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/tax/HGroupManager.h"
#include "screens/maintenance/CLockToggleDialog.h"
#include "tests/screens/MaintenanceDialogFixture.h"

namespace {

using platform::COleDateTime;
using Dlg = CLockToggleDialog;
using Strings = std::vector<std::string>;
using qmtest::Exec;
using qmtest::Messages;
using qmtest::ScalarOf;

// SetDate leaves the time of day at midnight, so a Day value carries no hour. A pair closed at
// 10:00 on that very day must still count as closed on it, which the last step of the locking test
// checks.
COleDateTime Day(int y, int m, int d) {
  COleDateTime day;
  day.SetDate(y, m, d);
  return day;
}

// Each test works on trades written to the store and then grouped, so the trades must be in before
// LoadGroups and the pairs are read after it. Pairs lists one entry per grouping as "open-close",
// with " locked" behind a locked one and nothing after the dash while it is still open.
class LockToggleDialogTest : public qmtest::MaintenanceDialogTest {
 protected:
  // Two pairs of T1, closed 2009-03-31 and 2009-09-30.
  void AddTwoPairs() {
    Add({.id = 1001, .when = "2009-01-05 10:00:00"});
    Add({.id = 1002, .action = TransActionSale, .when = "2009-03-31 10:00:00"});
    Add({.id = 1003, .when = "2009-07-01 10:00:00"});
    Add({.id = 1004, .action = TransActionSale, .when = "2009-09-30 10:00:00"});
    LoadGroups();
    // The starting point that the tests count on: first in, first out gives the January buy to the
    // March sale and the July buy to the September sale. A different pairing would make the later
    // expectations meaningless.
    ASSERT_EQ(Pairs("T1"), (Strings{"1001-1002", "1003-1004"}));
  }

  // Runs the dialog in mode 0 with the radio and the date beside it.
  int Run(bool lock, const COleDateTime& day) {
    // The step is queued before DoModal because DoModal is what runs it. The lambda holds lock and
    // day by reference, which works because DoModal returns before Run does.
    m_pages.pages.Then([&](WizardPageModel& page) {
      Dlg& dlg = wizardtest::As<Dlg>(page);
      if (lock) {
        // The radio comes first, then the date next to it: locking reads the first date and
        // unlocking the second, so each branch fills just the one its radio uses.
        dlg.OnLockRadio();
        EXPECT_TRUE(dlg.SetFirstDate(day));
      } else {
        dlg.OnUnlockRadio();
        EXPECT_TRUE(dlg.SetSecondDate(day));
      }
      dlg.OnOK();
      EXPECT_TRUE(dlg.HasEnded());
      return dlg.EndResult();
    });
    Dlg dialog;
    return dialog.DoModal();
  }
};

TEST_F(LockToggleDialogTest, EachModeShowsItsTitleTextsAndControls) {
  struct Case {
    int mode;
    const char* title;
    const char* intro;
    bool radios;
    bool accounts;
  };
  // Mode 1 alone turns the dialog into Smart Time. The rows for 7 and -1 pin the fallback: a mode
  // the dialog does not know looks exactly like mode 0.
  const Case cases[] = {
      {0, "Lock/Unlock Groups", "This will lock or unlock your gain/loss results.", true, false},
      {1, "Smart Time", "Use this feature to group more trades by adjusting the time field.", false, true},
      {7, "Lock/Unlock Groups", "This will lock or unlock your gain/loss results.", true, false},
      {-1, "Lock/Unlock Groups", "This will lock or unlock your gain/loss results.", true, false},
  };
  UseClient();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Dlg dlg(c.mode);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.Caption(), c.title);
    EXPECT_EQ(dlg.Text(Dlg::kIntro), c.intro);
    for (int id : {Dlg::kRestrictText, Dlg::kLockRadio, Dlg::kUnlockRadio}) EXPECT_EQ(dlg.IsShown(id), c.radios) << id;
    for (int id : {Dlg::kAccountLabel, Dlg::kStartLabel, Dlg::kEndLabel, Dlg::kAccounts})
      EXPECT_EQ(dlg.IsShown(id), c.accounts) << id;
    // Lock is the radio checked at the start, and 0 stands for no radio checked, as in Smart Time,
    // which has none on show.
    EXPECT_EQ(dlg.CheckedRadio(), c.radios ? Dlg::kLockRadio : 0);
    EXPECT_TRUE(dlg.IsFirstDateEditable());
    // In lock mode the second date belongs to the unchecked Unlock radio and is therefore closed
    // for editing. Smart Time needs both dates, as the start and end of its range.
    EXPECT_EQ(dlg.IsSecondDateEditable(), c.accounts);
    // 1900-01-01 to today 23:59:59.
    EXPECT_EQ(dlg.RangeFirst().GetYear(), 1900);
    EXPECT_EQ(dlg.RangeLast().GetDay(), 15);
    EXPECT_EQ(dlg.RangeLast().GetHour(), 23);
    // The two refused days lie one day outside the range at either end, and the two days accepted
    // next are the ends themselves, so both limits are inclusive. The second date takes a value
    // even in lock mode, where it is not editable.
    EXPECT_FALSE(dlg.SetFirstDate(Day(2010, 1, 16)));
    EXPECT_FALSE(dlg.SetSecondDate(Day(1899, 12, 31)));
    EXPECT_TRUE(dlg.SetSecondDate(Day(1900, 1, 1)));
    EXPECT_TRUE(dlg.SetFirstDate(Day(2010, 1, 15)));
    EXPECT_TRUE(dlg.IsOkEnabled());
  }
  EXPECT_EQ(Dlg::ControlTooltip(Dlg::kFirstDate), "Select the Date On/Before which all the Groups will be Locked.");
  EXPECT_EQ(Dlg::ControlTooltip(Dlg::kOk), "Click to Apply the Operation.");
}

TEST_F(LockToggleDialogTest, LocksAndUnlocksThePairsClosedUpToTheDate) {
  AddTwoPairs();
  struct Step {
    const char* title;
    bool lock;
    COleDateTime day;
    int result;
    Strings pairs;
    const char* said;  // the one message that ends the run (the tools account's ACME pairs count too)
  };
  // The steps run in order on one store, so each starts from what the one before left. A count
  // covers only groups whose state changes: locking to 06/30 gives 3, one pair of T1 and two of
  // the tools account, and unlocking the whole year then gives 3 again, as 1003-1004 was never
  // locked. With both pairs of T1 locked the count is 4.
  const Step steps[] = {
      {"lock the first half", true, Day(2009, 6, 30), platform::kIdOk, {"1001-1002 locked", "1003-1004"},
       "3 groups closed on or before 06/30/2009 locked."},
      {"again", true, Day(2009, 6, 30), platform::kIdCancel, {"1001-1002 locked", "1003-1004"},
       "No unlocked groups closed on or before 06/30/2009 were found; nothing was changed."},
      {"before every close", true, Day(2009, 1, 1), platform::kIdCancel, {"1001-1002 locked", "1003-1004"},
       "No unlocked groups closed on or before 01/01/2009 were found; nothing was changed."},
      {"unlock the year", false, Day(2009, 12, 31), platform::kIdOk, {"1001-1002", "1003-1004"},
       "3 groups closed on or before 12/31/2009 unlocked."},
      {"lock the year", true, Day(2009, 12, 31), platform::kIdOk, {"1001-1002 locked", "1003-1004 locked"},
       "4 groups closed on or before 12/31/2009 locked."},
      {"unlock the year again", false, Day(2009, 12, 31), platform::kIdOk, {"1001-1002", "1003-1004"},
       "4 groups closed on or before 12/31/2009 unlocked."},
      {"the close's own day is on or before", true, Day(2009, 3, 31), platform::kIdOk,
       {"1001-1002 locked", "1003-1004"}, "3 groups closed on or before 03/31/2009 locked."},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.title);
    // Shown is compared with a list of exactly one message, so anything left from the step before
    // would fail the comparison.
    Messages().Clear();
    EXPECT_EQ(Run(step.lock, step.day), step.result);
    EXPECT_EQ(Pairs("T1"), step.pairs);
    EXPECT_EQ(Shown(), Strings{step.said});
  }
  // Pairs shows the grouping in memory; this reads the table, so the lock is known to be stored as
  // well.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_locked = 1 and trans_id_close = 1002"), "1");
  Messages().Clear();

  // An earlier buy arrives and the symbol regroups: the locked pair keeps
  // its trades; the others match first in, first out around it.
  Add({.id = 1000, .when = "2008-12-01 10:00:00"});
  GetGroupManager()->MarkSymbolDirty("T1");
  GetGroupManager()->RegroupIfDirty();
  // Without the lock, sale 1002 would take the oldest buy, 1000. As 1001-1002 is fixed, 1000 goes
  // to the next sale, 1004, and buy 1003 is left open with no close.
  EXPECT_THAT(Pairs("T1"), ::testing::UnorderedElementsAre("1001-1002 locked", "1000-1004", "1003-"));
}

TEST_F(LockToggleDialogTest, TheDateBesideTheCheckedRadioIsUsed) {
  AddTwoPairs();
  ASSERT_EQ(Run(true, Day(2009, 12, 31)), platform::kIdOk);
  ASSERT_EQ(Pairs("T1"), (Strings{"1001-1002 locked", "1003-1004 locked"}));

  Dlg dlg;
  dlg.OnInitDialog();
  dlg.OnUnlockRadio();
  EXPECT_FALSE(dlg.IsFirstDateEditable());
  EXPECT_TRUE(dlg.IsSecondDateEditable());
  dlg.OnLockRadio();
  EXPECT_TRUE(dlg.IsFirstDateEditable());
  EXPECT_FALSE(dlg.IsSecondDateEditable());
  dlg.OnUnlockRadio();
  // The two dates are set apart on purpose. Unlocking up to 12/31 would free both pairs, while up
  // to 06/30 it frees only the one closed on 03/31, so the result shows which date was read.
  ASSERT_TRUE(dlg.SetFirstDate(Day(2009, 12, 31)));
  ASSERT_TRUE(dlg.SetSecondDate(Day(2009, 6, 30)));
  dlg.OnOK();
  EXPECT_EQ(dlg.EndResult(), platform::kIdOk);
  EXPECT_EQ(Pairs("T1"), (Strings{"1001-1002", "1003-1004 locked"}));

  // Neither radio: nothing is applied.
  Dlg none;
  none.OnInitDialog();
  none.ClearRadios();
  none.OnOK();
  EXPECT_TRUE(none.HasEnded());
  // OK still closes the dialog when no radio is checked, but the end code is Cancel, the same code
  // as for a run that found nothing to change.
  EXPECT_EQ(none.EndResult(), platform::kIdCancel);
  EXPECT_EQ(Pairs("T1"), (Strings{"1001-1002", "1003-1004 locked"}));
}

TEST_F(LockToggleDialogTest, ARefusedWriteLeavesBothPairsUnlockedStoredAndGrouped) {
  AddTwoPairs();
  // The trigger lets the first row into the empty table and refuses the second, so the write
  // breaks off halfway. A trigger that refused every row could not show whether the first one is
  // taken back.
  ASSERT_TRUE(Exec("CREATE TRIGGER grp_second BEFORE INSERT ON grp_table FOR EACH ROW BEGIN "
                   "IF (SELECT COUNT(*) FROM grp_table) >= 1 THEN "
                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'second'; END IF; END"));
  EXPECT_EQ(Run(true, Day(2009, 12, 31)), platform::kIdCancel);
  // The trigger has to go before the last run of this test, which stores several rows and would be
  // refused again.
  ASSERT_TRUE(Exec("DROP TRIGGER grp_second"));
  EXPECT_EQ(Shown(), Strings{"Unable to lock or unlock the groups."});
  EXPECT_EQ(Messages().Messages()[0].flags & platform::kMbIconError, platform::kMbIconError);
  // The first insert was accepted, so an empty table means that it was rolled back with the
  // refused one.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table"), "0");
  EXPECT_EQ(Pairs("T1"), (Strings{"1001-1002", "1003-1004"}));
  EXPECT_FALSE(IsTransactionLocked("1002"));
  EXPECT_FALSE(IsTransactionLocked("1004"));
  // The store and the groupings agree: locking again works whole.
  EXPECT_EQ(Run(true, Day(2009, 12, 31)), platform::kIdOk);
  // The count is narrowed to the two closing trades of T1 because the run also locks pairs of the
  // tools account, which have rows of their own here.
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_locked = 1 and trans_id_close in (1002, 1004)"), "2");
}

// A regroup fails (as an allocation failure would) and leaves the current
// grouping waiting for its rebuild: Lock/Unlock rebuilds it first, so it
// finds and locks the pairs the date names instead of finding none.
void FailT1(const std::string& symbol) {
  // Only T1 throws; the hook lets the other symbols through, so the regroup breaks off at one
  // symbol.
  if (symbol == "T1") throw std::bad_alloc();
}

TEST_F(LockToggleDialogTest, AfterAFailedRegroupTheToolRegroupsFirstAndLocksThePairsItNames) {
  AddTwoPairs();
  HGroupManager* manager = GetGroupManager();
  manager->MarkSymbolDirty("T1");
  HGroupManager::SetMatchHook(&FailT1);
  EXPECT_THROW(manager->RegroupIfDirty(), std::bad_alloc);
  // The hook is set on the class, not on one manager, and stays until it is cleared. It must be
  // off before Run, or the rebuild inside the tool would fail as well.
  HGroupManager::SetMatchHook(nullptr);
  // One dirty symbol was asked for, but after the failure the whole grouping is marked for a
  // rebuild. Locking against it as it stands could miss pairs.
  ASSERT_TRUE(manager->IsRegroupAllPending());
  Messages().Clear();
  EXPECT_EQ(Run(true, Day(2009, 12, 31)), platform::kIdOk);
  EXPECT_EQ(Shown(), Strings{"4 groups closed on or before 12/31/2009 locked."});
  EXPECT_EQ(Pairs("T1"), (Strings{"1001-1002 locked", "1003-1004 locked"}));
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_locked = 1 and trans_id_close in (1002, 1004)"), "2");
  EXPECT_FALSE(manager->IsRegroupAllPending());

  // A rebuild that fails again is told as the tool's failure; nothing is
  // changed, and the next run locks.
  Messages().Clear();
  manager->MarkSymbolDirty("T1");
  HGroupManager::SetMatchHook(&FailT1);
  EXPECT_THROW(manager->RegroupIfDirty(), std::bad_alloc);
  // This time the hook is still set while the tool runs, so its own rebuild throws. The tool has
  // to turn that into its error message and a Cancel, not let the exception out, and both stored
  // locks stay.
  EXPECT_EQ(Run(false, Day(2009, 12, 31)), platform::kIdCancel);
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_EQ(Shown(), Strings{"Unable to lock or unlock the groups."});
  EXPECT_EQ(ScalarOf("select count(*) from grp_table where grp_locked = 1 and trans_id_close in (1002, 1004)"), "2");
  Messages().Clear();
  EXPECT_EQ(Run(false, Day(2009, 12, 31)), platform::kIdOk);
  EXPECT_EQ(Pairs("T1"), (Strings{"1001-1002", "1003-1004"}));
}

// ------------------------------------------------------------------ Smart Time

class SmartTimeDialogTest : public LockToggleDialogTest {
 protected:
  void SetUp() override {
    LockToggleDialogTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function only, so without this check the
    // trades below would be added to a fixture that is half set up.
    if (HasFatalFailure()) return;
    // The sale comes an hour before the buy, so first in, first out finds nothing for it to close.
    // Smart Time is there to repair this order.
    Add({.id = 2001, .symbol = "T2", .action = TransActionSale, .when = "2009-05-04 10:00:00"});
    Add({.id = 2002, .symbol = "T2", .when = "2009-05-04 11:00:00"});
    LoadGroups();
  }
  // Runs Smart Time for the tools account over the range.
  int RunSmartTime(const COleDateTime& from, const COleDateTime& to) {
    m_pages.pages.Then([&](WizardPageModel& page) {
      Dlg& dlg = wizardtest::As<Dlg>(page);
      int tools = -1;
      // The account is looked up by name, so the step does not depend on where it stands in the
      // list.
      for (size_t i = 0; i < dlg.Accounts().size(); ++i)
        if (dlg.Accounts()[i].second == "Tools") tools = static_cast<int>(i);
      EXPECT_GE(tools, 0);
      dlg.SelectAccount(tools);
      EXPECT_TRUE(dlg.SetFirstDate(from));
      EXPECT_TRUE(dlg.SetSecondDate(to));
      dlg.OnOK();
      return dlg.EndResult();
    });
    Dlg dialog(1);
    return dialog.DoModal();
  }
  // The trade's stored time and note as the store shows them.
  static std::string Trade(int id) {
    DBQueryResult rows;
    // A failed select or a missing trade gives a text that no real row has, so the caller's
    // comparison fails and rows[0] is never read from an empty result.
    if (!Database::Instance()->Select(
            "select trans_dttrade, trans_note_user from trans_table where trans_id = " + std::to_string(id), rows) ||
        rows.size() != 1)
      return "<none>";
    return rows[0][0] + " | " + rows[0][1];
  }
};

TEST_F(SmartTimeDialogTest, MovesTheAccountsTradesOfTheRangeSoThatTheyPair) {
  ASSERT_EQ(Pairs("T2"), (Strings{"2002-"}));
  Messages().Clear();
  EXPECT_EQ(RunSmartTime(Day(2009, 5, 1), Day(2009, 5, 31)), platform::kIdOk);
  // One message says what moved, naming each trade at its new time.
  EXPECT_EQ(Shown(), Strings{"Smart Time moved the trade time of 2 transactions of Tools from 05/01/2009 to "
                             "05/31/2009; the old time is written in the note of each one that had none.\n\n"
                             "Trans. ID 2001: Sell 10 T2 on 05/04/2009 15:00:00\n"
                             "Trans. ID 2002: Buy 10 T2 on 05/04/2009 09:00:00"});
  // The buy moves to 09:00 and the sale to 15:00 of the same day, which puts the buy first. The
  // times they had, 11:00 and 10:00, are kept in the notes.
  EXPECT_EQ(Trade(2002), "05/04/2009 09:00:00 | 05/04/2009 11:00:00");
  EXPECT_EQ(Trade(2001), "05/04/2009 15:00:00 | 05/04/2009 10:00:00");
  GetGroupManager()->RegroupIfDirty();
  EXPECT_EQ(Pairs("T2"), (Strings{"2002-2001"}));
}

TEST_F(SmartTimeDialogTest, ARangeOutsideTheTradesOrBackwardsChangesNothing) {
  const std::string sell = Trade(2001), buy = Trade(2002);
  struct Case {
    const char* title;
    COleDateTime from, to;
  };
  // The second range ends on 05/03, one day before both trades, so it tests the end of the range
  // and not just a range far away.
  const Case cases[] = {
      {"start after end", Day(2009, 5, 31), Day(2009, 5, 1)},
      {"before the trades", Day(2009, 4, 1), Day(2009, 5, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Messages().Clear();
    // Finding nothing to move still ends with OK here, unlike Lock/Unlock, which ends with Cancel
    // when nothing was changed.
    EXPECT_EQ(RunSmartTime(c.from, c.to), platform::kIdOk);
    EXPECT_EQ(Trade(2001), sell);
    EXPECT_EQ(Trade(2002), buy);
    // Both days written MM/DD/YYYY.
    const auto shown = [](const COleDateTime& d) {
      char text[16];
      std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.GetMonth(), d.GetDay(), d.GetYear());
      return std::string(text);
    };
    EXPECT_EQ(Shown(), Strings{"No transactions of Tools from " + shown(c.from) + " to " + shown(c.to) +
                               " needed a new trade time; nothing was changed."});
  }
  // The same range again: the trades already have their times.
  Messages().Clear();
  // The cases above moved nothing, so this run makes the move. Its message is cleared, and the
  // second run must find the trades already at 09:00 and 15:00 and leave them there.
  EXPECT_EQ(RunSmartTime(Day(2009, 5, 1), Day(2009, 5, 31)), platform::kIdOk);
  Messages().Clear();
  EXPECT_EQ(RunSmartTime(Day(2009, 5, 1), Day(2009, 5, 31)), platform::kIdOk);
  EXPECT_EQ(Shown(), Strings{"No transactions of Tools from 05/01/2009 to 05/31/2009 needed a new trade time; nothing "
                             "was changed."});
}

TEST_F(SmartTimeDialogTest, WithoutAccountsOkIsOffAndDoesNothing) {
  ASSERT_TRUE(Exec("delete from accts_table where client_id = 1"));
  Dlg dlg(1);
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.Accounts().empty());
  EXPECT_FALSE(dlg.IsOkEnabled());
  // OnOK is called directly, past the disabled button, so the handler itself has to refuse to run
  // without an account; the dialog stays open.
  dlg.OnOK();
  EXPECT_FALSE(dlg.HasEnded());
}

}  // namespace
