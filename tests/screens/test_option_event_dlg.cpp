// The option exercise/assign/expire dialog and its share designation over the
// embedded database with the engine running: the action, date and quantity
// refusals, the one-year warning, a bought call exercised naked, a bought put
// delivered from a held lot, the filters and the one-contract check, a failing
// event insert leaving nothing behind, expiries and index options, the
// default underlying fixed through the security dialog, and the entries on a
// trade, on an event and for a reminder; "Choose" offering the shares each
// lot has open on the event date; a covered assignment deleted or undone on
// every path, keeping the lot the user chose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <functional>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "ledgerbase/HEnum.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/TimeZone.h"
#include "platform/WizardPage.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/edit/CExerciseAssignExpire2Dlg.h"
#include "screens/edit/CExerciseAssignExpireDlg.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

using Dlg = CExerciseAssignExpireDlg;
using Dlg2 = CExerciseAssignExpire2Dlg;
using Sheet = CAddTransPropDlg;
using qmtest::Exec;
using qmtest::Messages;
using qmtest::ScalarOf;

// The database keeps amounts as whole millionths, so a strike of 50 is written as 50000000.
// Rounding rather than truncating keeps a product that lands just under a whole number from losing
// one unit.
std::string Scaled(double value) { return std::to_string(std::llround(value * 1000000.0)); }

// Plays the pages the dialogs open: the share designation, the transaction
// sheet (set up, then OK unless told otherwise) and the security dialog.
class PlayingHost : public WizardPageHost {
 public:
  // Finds the kind of page by cast and lets the test's callback act as the user while the page
  // exists. The caption is noted before anything else, so shown also lists pages that end in
  // Cancel.
  int ShowPage(WizardPageModel& page) override {
    shown.push_back(page.Caption());
    if (auto* second = dynamic_cast<Dlg2*>(&page)) {
      second->OnWindowShown();
      if (onSecond) onSecond(*second);
      // A callback that returns without ending the page counts as the user closing it, so a test
      // can look at the second page and leave nothing recorded. The same holds when no callback is
      // set.
      return second->HasEnded() ? second->EndResult() : kAnswerCancel;
    }
    if (auto* sheet = dynamic_cast<Sheet*>(&page)) {
      ++sheets;
      if (!sheet->OnInitDialog()) return kAnswerCancel;
      // The callback runs between set-up and OK, so what it types or recalculates is what OK then
      // tries to store.
      if (onSheet && !onSheet(*sheet)) return kAnswerCancel;
      sheet->OnOK();
      // OK may be refused and leave the sheet open; that comes back to the calling dialog as
      // Cancel.
      return sheet->HasEnded() ? sheet->EndResult() : kAnswerCancel;
    }
    if (auto* security = dynamic_cast<CAddSecurityDlg*>(&page)) {
      // Unlike the sheet, the security dialog is neither set up nor confirmed here. The callback
      // has to press its button, or the answer is Cancel.
      if (onSecurity) onSecurity(*security);
      return security->HasEnded() ? security->EndResult() : kAnswerCancel;
    }
    return kAnswerCancel;
  }
  // Tests hand in lambdas that capture their locals by reference. A callback stays set until it is
  // replaced, so it must not outlive those locals into another dialog's run.
  std::function<void(Dlg2&)> onSecond;
  // False cancels the sheet.
  std::function<bool(Sheet&)> onSheet;
  std::function<void(CAddSecurityDlg&)> onSecurity;
  std::vector<std::string> shown;
  // Counted before the sheet is set up, so a sheet that fails its set-up or is cancelled is
  // included.
  int sheets = 0;
};

// Gives each test one account, the stock XYZ, a call at 50 and a put at 45 on it, both with the
// limit 01/17/2009 12:00. The engine is not started here: a test first stores its symbols and
// trades, then calls Start, and reports anything it stores afterwards itself.
class OptionEventDlgTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    // A fixed bias of 0 takes the place of the machine's own, so the expected times do not depend
    // on where the test runs. TearDown clears it again.
    platform::SetStandardBiasOverride(0);
    Messages().Clear();
    // The host is registered by pointer and is a member of the fixture, so TearDown has to
    // unregister it before the fixture is destroyed.
    SetWizardPageHost(&host);
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    Symbol("XYZ", SecurityTypeStock);
    Symbol("XYZC", SecurityTypeCall, "XYZ", 50, "2009-01-17 12:00:00");
    Symbol("XYZP", SecurityTypePut, "XYZ", 45, "2009-01-17 12:00:00");
  }
  void TearDown() override {
    // A trigger left behind would go on refusing inserts in this database. "If exists" covers a
    // trigger whose creation failed.
    for (const std::string& name : m_triggers) Exec("drop trigger if exists " + name);
    SetWizardPageHost(nullptr);
    platform::ClearStandardBiasOverride();
    qmtest::ScreenEngineTest::TearDown();
  }

  // Writes the symbol row directly. A non-empty underlying is what makes it an option here:
  // without one, strike, expiry and contract size are stored as NULL whatever the type. An option
  // whose underlying is empty therefore needs an update afterwards.
  static void Symbol(const std::string& name, int type, const std::string& under = "", double strike = 0,
                     const std::string& expiry = "", bool leap = false) {
    const bool option = !under.empty();
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_under, sym_strike, sym_exp_date, "
                     "sym_cont_size, sym_leap, cur_name) values ('" +
                     name + "', '" + name + "', " + std::to_string(type) + ", " +
                     (option ? "'" + under + "'" : std::string("NULL")) + ", " +
                     (option ? Scaled(strike) : std::string("NULL")) + ", " +
                     (option ? "'" + expiry + "'" : std::string("NULL")) + ", " +
                     (option ? Scaled(100) : std::string("NULL")) + ", " + (leap ? "1" : "0") + ", 'USD')"));
  }
  // Stores a trade and gives its id. The total is passed in rather than worked out, so it has to
  // agree with the contract size: 2 contracts at 3 over 100 shares are 600.
  static std::string Trade(const std::string& symbol, int action, double qty, double price, double total,
                           const std::string& when) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when);
    rec.Set(TransColumnTotal, FormatNumber(total, false, 6, true));
    rec.Set(TransColumnFx, "1");
    return qmtest::StoreTrade(rec);
  }
  void Start() { ASSERT_TRUE(StartEngine()); }

  // Gives the number as text, so the tests compare it with strings; the argument may carry a where
  // clause.
  static std::string Count(const std::string& tableAndWhere) { return ScalarOf("select count(*) from " + tableAndWhere); }
  // For amounts, where the query itself divides the stored millionths by 1000000.
  static double Amount(const std::string& sql) { return StrToDouble(ScalarOf(sql)); }

  // The dialog opened plainly with the option's row selected.
  static int RowOf(const Dlg& dialog, const std::string& id) {
    // Searches afresh on each call, because a row number may no longer hold once the dialog has
    // reloaded its list. Column 0 carries the id of the opening trade.
    for (size_t i = 0; i < dialog.OptionRows().size(); ++i)
      if (dialog.OptionRows()[i][0] == id) return static_cast<int>(i);
    return -1;
  }
  // Picks an action as the user would, by its place in the list and not by its event type. The
  // dialog may refuse it, so tests read SelectedEventType afterwards; a type that is not listed
  // does nothing.
  static void Choose(Dlg& dialog, int type) {
    for (size_t i = 0; i < dialog.ActionItems().size(); ++i)
      if (dialog.ActionItems()[i].first == type) dialog.OnActionChanged(static_cast<int>(i));
  }
  // The messages and the questions shown since the last Clear, in order, without their captions.
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const auto& m : Messages().Messages()) out.push_back(m.text);
    return out;
  }
  // Makes each insert into the table fail inside the database, while updates and deletes still
  // work. The name is noted before the trigger is created, so TearDown drops it even if the
  // assertion below stops this helper.
  void Refuse(const std::string& name, const std::string& table) {
    m_triggers.push_back(name);
    ASSERT_TRUE(Exec("create trigger " + name + " before insert on " + table +
                     " for each row begin signal sqlstate '45000' set message_text = 'refused by test'; end"));
  }
  // The pair of the current grouping whose closing trade is the id.
  static HTaxGroupPair* PairClosedBy(const std::string& symbol, const std::string& closeId) {
    // Brings the grouping up to date first, then looks through the fixed groups and after them the
    // ordinary ones. A sale that closes several lots has several pairs and the first one found is
    // returned, so tests also check its lot or its quantity.
    HGroupManager* manager = GetGroupManager();
    manager->RegroupIfDirty();
    for (HTaxGroup* groups : {manager->GetFixedGroups(), manager->GetGroups()}) {
      // Either set of groups may be absent.
      if (!groups) continue;
      auto range = groups->SymbolRange(symbol);
      for (auto it = range.first; it != range.second; ++it)
        if (it->second->m_Close && it->second->m_Close->m_Id == closeId) return it->second;
    }
    return nullptr;
  }

  // Today is 06/01/2009, after the limit of both standard options, so the tests record events in
  // the past.
  qmtest::PinnedClock clock{2009, 6, 1};
  PlayingHost host;
  std::vector<std::string> m_triggers;
};

// ------------------------------------------------------------------ rules

TEST_F(OptionEventDlgTest, RefusalsShowTheirTextsAndChangeNothing) {
  // One bought and one sold option: the first can be exercised but not assigned, the second the
  // other way round, so each wrong action has a row to be refused on.
  const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  const std::string sold = Trade("XYZP", TransActionSalePutToOpen, 1, 2, 200, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.OptionRows().size(), 2u);
  const std::string trades = Count("trans_table");

  // act drives a fresh dialog up to the refusal, message is the last text it must show, and check
  // looks at what the dialog fell back to; it is null where the text alone matters.
  struct Case {
    const char* name;
    std::function<void(Dlg&)> act;
    std::string message;
    std::function<void(Dlg&)> check;
  };
  const Case cases[] = {
      {"assign on a bought option",
       [&](Dlg& d) {
         d.OnOptionSelected(RowOf(d, call));
         Choose(d, EventTypeAssign);
       },
       Dlg::kAssignInvalidMessage, [](Dlg& d) { EXPECT_EQ(d.SelectedEventType(), EventTypeExercise); }},
      {"exercise on one sold to open",
       [&](Dlg& d) {
         // Selecting an option sold to open already offers Assign, so the refused Exercise has to
         // fall back to that and not to the first action in the list.
         d.OnOptionSelected(RowOf(d, sold));
         EXPECT_EQ(d.SelectedEventType(), EventTypeAssign);
         Choose(d, EventTypeExercise);
       },
       Dlg::kExerciseInvalidMessage, [](Dlg& d) { EXPECT_EQ(d.SelectedEventType(), EventTypeAssign); }},
      {"a date before the opening",
       [&](Dlg& d) {
         d.OnOptionSelected(RowOf(d, call));
         // The day before the opening of 12/01/2008 10:00. The picker goes back to the opening
         // itself, its time included, not to midnight of that day.
         d.OnDateChanged(HDateTime(2008, 11, 30).GetValue());
       },
       Dlg::kBeforeOpeningMessage,
       [](Dlg& d) { EXPECT_EQ(d.PickerDate(), HDateTime(2008, 12, 1, 10, 0, 0).GetValue()); }},
      {"a date after the limit",
       [&](Dlg& d) {
         d.OnOptionSelected(RowOf(d, call));
         // One day past the limit; the picker returns to the limit, 01/17/2009 12:00.
         d.OnDateChanged(HDateTime(2009, 1, 18).GetValue());
       },
       Dlg::kAfterExpiryMessage,
       [](Dlg& d) { EXPECT_EQ(d.PickerDate(), HDateTime(2009, 1, 17, 12, 0, 0).GetValue()); }},
      {"quantity 0",
       [&](Dlg& d) {
         d.OnOptionSelected(RowOf(d, call));
         // An emptied field reads as 0 and disables Add. OnAdd is called all the same, to show
         // that the refusal does not rest on the button, and it sends the focus back to the
         // quantity.
         d.OnQuantityEdited("");
         EXPECT_EQ(d.QuantityText(), "0");
         EXPECT_FALSE(d.IsEnabled(Dlg::kAddButton));
         d.OnAdd();
       },
       Dlg::kQuantityZeroMessage, [](Dlg& d) { EXPECT_EQ(d.TakeFocusRequest(), Dlg::kQuantityEdit); }},
      {"more than the ungrouped contracts",
       [&](Dlg& d) {
         d.OnOptionSelected(RowOf(d, call));
         // The call was bought with 2 contracts, so 3 is one more than can still be closed.
         d.OnQuantityEdited("3");
         d.OnAdd();
       },
       Dlg::kQuantityTooLargeMessage, nullptr},
      {"an exercise on the limit day after the limit's time",
       [&](Dlg& d) {
         d.OnOptionSelected(RowOf(d, call));
         // The picker accepts the limit day, so this refusal comes from Add. Add gives the event a
         // time later than the limit's 12:00, which an exercise may not have; an assignment on the
         // same day is taken.
         d.OnDateChanged(HDateTime(2009, 1, 17).GetValue());
         d.OnAdd();
       },
       "An Exercise event can only be defined before the expiration date (01/17/2009) of the option.\nPlease use a "
       "different date.",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().Clear();
    Dlg d;
    d.OnInitDialog();
    c.act(d);
    ASSERT_FALSE(Messages().Messages().empty());
    // Compares the last text, since the steps leading up to the refusal may show messages of their
    // own.
    EXPECT_EQ(Messages().Messages().back().text, c.message);
    if (c.check) c.check(d);
    EXPECT_EQ(Count("trans_table"), trades);
    EXPECT_EQ(Count("event_table"), "0");
    // The host is shared by all cases, so an empty list also means that no earlier case opened a
    // page.
    EXPECT_TRUE(host.shown.empty());
  }
}

// A typed event date and a changed action: an assignment keeps the typed day,
// an expiry takes its expiration date and says so; untyped, both offer the
// limit.
TEST_F(OptionEventDlgTest, ATypedEventDateStaysWhenTheActionChanges) {
  const std::string sold = Trade("XYZP", TransActionSalePutToOpen, 1, 2, 200, "2008-12-01 10:00:00");
  Start();
  // The day is entered below without a time, and the expected value has 12:00, the same time of
  // day as the limit.
  const PackedTime typed = HDateTime(2009, 1, 9, 12, 0, 0).GetValue();
  const PackedTime limit = HDateTime(2009, 1, 17, 12, 0, 0).GetValue();
  const struct {
    const char* name;
    bool type;
    int action;
    PackedTime date;
    std::string message;
  } cases[] = {
      {"assign, typed", true, EventTypeAssign, typed, ""},
      {"expire, typed", true, EventTypeExpire, limit,
       "Event Date: an Expire event is recorded on the option's expiration date (01/17/2009), not on 01/09/2009 "
       "as typed."},
      {"assign, untyped", false, EventTypeAssign, limit, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, sold));
    if (c.type) dialog.OnDateChanged(HDateTime(2009, 1, 9).GetValue());
    // Cleared a second time, so that what typing the date may have shown is not taken for a
    // message of the action change.
    Messages().Clear();
    // The sold put already stands on Assign, so the two Assign cases choose the current action
    // again: that must neither move a typed date nor show a message.
    Choose(dialog, c.action);
    EXPECT_EQ(dialog.SelectedEventType(), c.action);
    EXPECT_EQ(DateTimeToString(dialog.PickerDate()), DateTimeToString(c.date));
    const std::vector<std::string> expected = c.message.empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{c.message};
    EXPECT_EQ(Texts(), expected);
  }
}

// The counterpart of the refused exercise: on the limit day an assignment goes through although
// Add times it after the limit's 12:00.
TEST_F(OptionEventDlgTest, AnAssignOnTheLimitDayAfterItsTimeIsTaken) {
  const std::string sold = Trade("XYZP", TransActionSalePutToOpen, 1, 2, 200, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, sold));
  // The picker is put on the limit: 01/17/2009 12:00, timed 15:00 by Add.
  EXPECT_EQ(dialog.PickerDate(), HDateTime(2009, 1, 17, 12, 0, 0).GetValue());
  // The callback does not press OK, so the host answers Cancel and the test sees no more than the
  // date handed to the second page.
  host.onSecond = [](Dlg2& second) { EXPECT_EQ(DateToText(second.EventDate()), "01/17/2009"); };
  dialog.OnAdd();
  EXPECT_TRUE(Messages().Messages().empty()) << testing::PrintToString(Texts());
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0], "Exercise/Assign/Expire Options - Part 2 (Designate & Associate the Stock Buys Event)");
}

// The table fixes the rule: the warning needs at least 365 days between trade and expiry and two
// different calendar years, and an option marked leap is exempt. From 01/18/2008 to 01/17/2009 is
// 365 days across a year's end and warns; 01/01/2008 to 12/31/2008 is also 365 days, as 2008 has a
// February 29, but does not.
TEST_F(OptionEventDlgTest, TheOneYearWarningInformsAndTheEventIsCreated) {
  // Expiry 01/17/2009 12:00 (12/31/2008 12:00 for Y8C); the trade's date
  // sets the distance.
  const struct {
    const char* traded;
    const char* symbol;
    bool warned;
  } cases[] = {
      {"2008-01-19 10:00:00", "XYZC", false},  // 364 days
      {"2008-01-18 10:00:00", "XYZC", true},   // 365 days, 2008 and 2009
      {"2008-01-01 10:00:00", "Y8C", false},   // 365 days, 2008 and 2008
      {"2008-01-17 10:00:00", "XYZC", true},   // 366 days
      {"2008-01-17 10:00:00", "LEAPC", false}, // 366 days, marked leap
  };
  // The two extra symbols are written before the trades on them and before the engine starts.
  Symbol("LEAPC", SecurityTypeCall, "XYZ", 50, "2009-01-17 12:00:00", true);
  Symbol("Y8C", SecurityTypeCall, "XYZ", 50, "2008-12-31 12:00:00");
  std::vector<std::string> ids;
  // The ids are kept in the order of the cases, so the loop below uses one index for both.
  for (const auto& c : cases) ids.push_back(Trade(c.symbol, TransActionBuyCall, 1, 1, 100, c.traded));
  Start();
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].traded + std::string(" ") + cases[i].symbol);
    Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, ids[i]));
    // An expiry needs no second page, so Add alone carries the event through, whether or not the
    // warning is shown.
    Choose(dialog, EventTypeExpire);
    dialog.OnAdd();
    const auto texts = Texts();
    // Counts this one text and allows others beside it.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(Dlg::kOneYearMessage)), cases[i].warned ? 1 : 0);
    // An expire event names the option's closing trade. The group table leads from there to the
    // opening trade, so "1" means exactly this option was closed by one event.
    EXPECT_EQ(Count("event_table e, grp_table g where g.trans_id_close = e.trans_id and g.trans_id_open = " + ids[i]),
              "1");
  }
}

// ------------------------------------------------------------------ Naked and Covered

TEST_F(OptionEventDlgTest, ABoughtCallExercisedNakedBuysAtTheStrikeWithThePremium) {
  // Two contracts at 3 cost 600 and stand for 200 shares at the strike of 50. The stock bought
  // should thus cost 200 x 50 + 600 = 10600.
  const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  EXPECT_EQ(dialog.QuantityText(), "2");
  EXPECT_EQ(dialog.SharesText(), "200");
  // The day before the limit, because an exercise on the limit day is refused.
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  bool closed = false;
  host.onSecond = [&](Dlg2& second) {
    EXPECT_TRUE(second.IsNaked());
    EXPECT_EQ(second.Text(Dlg2::kNeededLabel), "200 Shares are needed to finish this event.");
    EXPECT_EQ(second.Text(Dlg2::kEventLabel), "Exercise on 01/16/2009");
    // Asked for all 200 shares, the premium's share is the whole 600.
    EXPECT_DOUBLE_EQ(second.PremiumShare(200), 600);
    second.OnOK();
    // Whether the page ended is noted here, inside the callback, where the page is at hand.
    closed = second.HasEnded();
  };
  dialog.OnAdd();
  EXPECT_TRUE(closed);
  EXPECT_EQ(host.sheets, 1);
  // No stock trade was stored by the test, so the single row with this action is the buy the event
  // generated.
  ASSERT_EQ(Count("trans_table where trans_action = 0"), "1");
  const std::string buy = ScalarOf("select trans_id from trans_table where trans_action = 0");
  EXPECT_EQ(ScalarOf("select sym_name from trans_table where trans_id = " + buy), "XYZ");
  EXPECT_DOUBLE_EQ(Amount("select trans_qty/1000000 from trans_table where trans_id = " + buy), 200);
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice/1000000 from trans_table where trans_id = " + buy), 50);
  // The unit price stays at the strike and the premium goes into the adjustment, positive here as
  // it adds to the cost. For a bought put the sale carries it as a negative amount.
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj/1000000 from trans_table where trans_id = " + buy), 600);
  EXPECT_EQ(ScalarOf("select date(trans_dttrade) from trans_table where trans_id = " + buy), "2009-01-16");
  EXPECT_EQ(Count("event_table where event_type = 4 and gen_trans_id = " + buy), "1");
  // The option is closed: no contract left open.
  ASSERT_GE(RowOf(dialog, call), 0);
  // Column 6 shows the contracts still open out of those traded. The row stays in the list after
  // the last one is closed.
  EXPECT_EQ(dialog.OptionRows()[RowOf(dialog, call)][6], "0 of 2");

  // A later sale pairs with the buy's cost including the premium.
  const std::string sale = Trade("XYZ", TransActionSale, 200, 55, 11000, "2009-03-02 10:00:00");
  // The sale was stored behind the running engine's back, so the symbol has to be reported before
  // the grouping can pair it.
  NotifyRecordChanged("XYZ");
  HTaxGroupPair* pair = PairClosedBy("XYZ", sale);
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(pair->m_Open, nullptr);
  EXPECT_EQ(pair->m_Open->m_Id, buy);
  EXPECT_NEAR(pair->m_Open->m_Total, 10600, 0.005);
  // 200 shares sold at 55 bring 11000, less the cost of 10600.
  EXPECT_NEAR(pair->GetTotalGain(), 400, 0.005);
  EXPECT_EQ(DateToText(pair->m_Open->m_TradeDate), "01/16/2009");
}

// Follows a put through both stages of the one second page: first the shares to deliver are
// chosen, then the sale at the strike is generated. The sale brings 100 x 45 less the 200 premium,
// 4300; against the lot's 4000 the gain is 300.
TEST_F(OptionEventDlgTest, ABoughtPutDeliversAHeldLotAndTheSaleCarriesThePremium) {
  const std::string put = Trade("XYZP", TransActionBuyPut, 1, 2, 200, "2008-12-01 10:00:00");
  const std::string lot = Trade("XYZ", TransActionBuy, 100, 40, 4000, "2008-11-03 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, put));
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  std::vector<std::string> captions;
  host.onSecond = [&](Dlg2& second) {
    captions.push_back(second.Caption());
    second.OnCovered();
    ASSERT_EQ(second.EligibleRows().size(), 1u);
    EXPECT_EQ(second.EligibleTradeId(0), lot);
    // One put needs 100 shares, which is all of this lot.
    second.OnEligibleRowChanged(0);
    EXPECT_EQ(second.Text(Dlg2::kSelectedLabel), "100 Shares Selected.");
    // The first OK does not end the page: it moves the same object on to the sale stage, with
    // another caption and the choice back on generating the trade.
    second.OnOK();
    // The buy stage recorded nothing yet.
    EXPECT_EQ(Count("event_table"), "0");
    EXPECT_TRUE(second.IsSaleStage());
    EXPECT_TRUE(second.IsNaked());
    captions.push_back(second.Caption());
    // The second OK generates the sale and records the event.
    second.OnOK();
  };
  dialog.OnAdd();
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[1], "Exercise/Assign/Expire Options - Part 2 (Designate & Associate the Stock Sale Event)");
  ASSERT_EQ(Count("trans_table where trans_action = 2"), "1");
  const std::string sale = ScalarOf("select trans_id from trans_table where trans_action = 2");
  EXPECT_DOUBLE_EQ(Amount("select trans_qty/1000000 from trans_table where trans_id = " + sale), 100);
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice/1000000 from trans_table where trans_id = " + sale), 45);
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj/1000000 from trans_table where trans_id = " + sale), -200);
  EXPECT_EQ(Count("event_table where event_type = 4"), "1");
  HTaxGroupPair* pair = PairClosedBy("XYZ", sale);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->m_Open->m_Id, lot);
  EXPECT_NEAR(pair->m_Close->m_Total, 4300, 0.005);
  EXPECT_NEAR(pair->m_Open->m_Total, 4000, 0.005);
  EXPECT_NEAR(pair->GetTotalGain(), 300, 0.005);
}

// "Choose" offers each held lot with the shares it still has open on the
// event date: shares sold before it belong to a sale already matched, a lot
// sold out by then is not offered, and a sale after the event date takes
// nothing from what is offered.
TEST_F(OptionEventDlgTest, ChooseOffersTheSharesOfEachLotStillOpenOnTheEventDate) {
  const std::string put = Trade("XYZP", TransActionBuyPut, 1, 2, 200, "2008-12-01 10:00:00");
  // The older lot is used up first: the sale of 80 takes its 30 and then 50 of the next lot, which
  // leaves that one with 150 of 200.
  const std::string soldOut = Trade("XYZ", TransActionBuy, 30, 45, 1350, "2008-10-01 10:00:00");
  const std::string lot = Trade("XYZ", TransActionBuy, 200, 45, 9000, "2008-11-03 10:00:00");
  // 30 of the first lot and 50 of the second, before the event.
  Trade("XYZ", TransActionSale, 80, 44, 3520, "2008-12-15 10:00:00");
  // After the event.
  const std::string after = Trade("XYZ", TransActionSale, 100, 46, 4600, "2009-02-02 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, put));
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  bool shown = false;
  host.onSecond = [&](Dlg2& second) {
    shown = true;
    second.OnCovered();
    ASSERT_EQ(second.EligibleRows().size(), 1u) << testing::PrintToString(second.EligibleRows());
    EXPECT_EQ(second.EligibleTradeId(0), lot);
    // If the sale of February were counted as well, 50 of 200 would be shown, too few for the
    // contract.
    EXPECT_EQ(second.EligibleRows()[0][5], "150 of 200");
    second.OnEligibleRowChanged(0);
    // The lot has 150 open, but the selection stops at the 100 the contract needs.
    EXPECT_EQ(second.Text(Dlg2::kSelectedLabel), "100 Shares Selected.");
    second.OnOK();
    // The first OK takes the lot, the second lets the sale be generated.
    second.OnOK();
  };
  dialog.OnAdd();
  ASSERT_TRUE(shown);
  // Three sales of XYZ exist by now, so the generated one is found by its event date.
  const std::string delivered = ScalarOf(
      "select trans_id from trans_table where trans_action = " + std::to_string(TransActionSale) +
      " and date(trans_dttrade) = '2009-01-16'");
  HTaxGroupPair* pair = PairClosedBy("XYZ", delivered);
  ASSERT_NE(pair, nullptr) << testing::PrintToString(Texts());
  EXPECT_EQ(pair->m_Open->m_Id, lot);
  EXPECT_DOUBLE_EQ(pair->m_Quantity, 100);
  // The sale after the event takes the lot's last 50 and nothing else.
  HTaxGroupPair* last = PairClosedBy("XYZ", after);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->m_Open->m_Id, lot);
  // The lot's 200 are used as 50 before the event, 100 by the event and 50 here. The other 50
  // shares of this sale find no lot.
  EXPECT_DOUBLE_EQ(last->m_Quantity, 50);
}

// A generated trade has to fit the event's filters even after the user has edited it. At 51
// instead of the strike of 50 it is refused, the page stays open for another try, and the sheet's
// trade must not remain in the database.
TEST_F(OptionEventDlgTest, AGeneratedTradeOutsideTheFiltersLeavesNothing) {
  const std::string call = Trade("XYZC", TransActionBuyCall, 1, 3, 300, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  // The user types another price into the sheet.
  host.onSheet = [](Sheet& sheet) {
    sheet.BasicPage().OnTextChange(CPropAddTransBasicPage::kPriceEdit, "51");
    // The price is entered as a user would do it: the text, then leaving the field, then
    // Recalculate, so the sheet is consistent and the price alone is wrong.
    sheet.BasicPage().OnPriceKillFocus();
    sheet.OnRecalculateButton();
    return true;
  };
  bool open = false;
  host.onSecond = [&](Dlg2& second) {
    second.OnOK();
    // The page must still be open after OK, for the user to try again.
    open = !second.HasEnded();
  };
  const std::string trades = Count("trans_table");
  dialog.OnAdd();
  EXPECT_TRUE(open);
  EXPECT_EQ(Texts(), std::vector<std::string>{Dlg2::kFilterMessage});
  EXPECT_EQ(Count("trans_table"), trades);
  EXPECT_EQ(Count("event_table"), "0");
}

// Two ways to stop halfway through an assignment, one in each stage, neither of which may leave an
// event or touch the sale that was to carry the premium.
TEST_F(OptionEventDlgTest, LessThanOneContractAndACancelledCoverQuestionChangeNothing) {
  const std::string call = Trade("XYZC", TransActionSaleCallToOpen, 1, 3, 300, "2008-12-01 10:00:00");
  const std::string lot = Trade("XYZ", TransActionBuy, 100, 40, 4000, "2008-11-03 10:00:00");
  const std::string small = Trade("XYZ", TransActionBuy, 50, 40, 2000, "2008-11-04 10:00:00");
  // A sale at the strike after the event, smaller than the delivered lot.
  const std::string sale = Trade("XYZ", TransActionSale, 60, 50, 3000, "2009-01-16 16:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  std::vector<std::string> asked;
  host.onSecond = [&](Dlg2& second) {
    // 50 shares of a 100-share contract.
    second.OnCovered();
    // The test relies on the two lots being the only rows offered, so if one is not row 0 it is
    // row 1.
    second.OnEligibleRowChanged(second.EligibleTradeId(0) == small ? 0 : 1);
    EXPECT_EQ(second.Text(Dlg2::kSelectedLabel), "50 Shares Selected.");
    second.OnOK();
    asked.push_back(Messages().Messages().back().text);
    // The refusal comes before any sheet is opened, so nothing could have been stored.
    EXPECT_EQ(host.sheets, 0);
    // The whole lot, then a sale of 60: the cover question, cancelled.
    second.OnEligibleRowChanged(second.EligibleTradeId(0) == lot ? 0 : 1);
    second.OnOK();
    ASSERT_TRUE(second.IsSaleStage());
    second.OnCovered();
    ASSERT_EQ(second.EligibleRows().size(), 1u);
    EXPECT_EQ(second.EligibleTradeId(0), sale);
    second.OnEligibleRowChanged(0);
    // Queued before OK, as the question is asked while OK runs.
    Messages().Answer(platform::kIdCancel);
    // Taken here because the buy stage may have opened sheets already. An unchanged count shows
    // that the question comes before the sale's own sheet.
    const int sheetsBefore = host.sheets;
    second.OnOK();
    asked.push_back(Messages().Messages().back().text);
    EXPECT_EQ(host.sheets, sheetsBefore);
    EXPECT_TRUE(second.IsSaleStage());
  };
  dialog.OnAdd();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], Dlg2::kLessThanOneContractMessage);
  // 60 shares are less than one contract of 100, hence the 0 contracts in the text.
  EXPECT_EQ(asked[1],
            "The Assigned quantity of 60 (0 Contracts) is smaller than the selected Covering quantity of 100.  QM will "
            "change this into a Cover quantity of 60 to complete this transaction.  Use this process again for any "
            "remainder Contracts.");
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj/1000000 from trans_table where trans_id = " + sale), 0);
}

// The stock trade and the event have to be stored together. The event's insert is made to fail for
// a generated trade and for a chosen one, then both are repeated without the obstacle to show that
// the failed attempts left nothing that would count twice.
TEST_F(OptionEventDlgTest, AFailedEventLeavesNoTradeAndNoAdjustmentAndARetryWritesOnce) {
  const std::string call = Trade("XYZC", TransActionBuyCall, 1, 3, 300, "2008-12-01 10:00:00");
  const std::string sold = Trade("XYZP", TransActionSalePutToOpen, 1, 2, 200, "2008-12-01 10:00:00");
  // A buy at the strike that covers the assignment of the put.
  const std::string cover = Trade("XYZ", TransActionBuy, 100, 45, 4500, "2009-01-16 10:00:00");
  Start();
  // Set after the engine has started, so the trigger meets nothing but the dialog's own inserts.
  Refuse("refuse_events", "event_table");
  const std::string trades = Count("trans_table");
  // The covering trade's sheet shows the new adjustment beside the old
  // total: the user recalculates before OK.
  host.onSheet = [](Sheet& sheet) {
    if (sheet.GetMode() == 7) sheet.OnRecalculateButton();
    return true;
  };

  // With true, the bought call is exercised and its buy generated; with false, the sold put is
  // assigned and the existing buy chosen to cover it. The page's callback refers to this
  // parameter, which lives until OnAdd returns.
  const auto exercise = [&](bool naked) {
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, naked ? call : sold));
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    host.onSecond = [&](Dlg2& second) {
      if (!naked) {
        second.OnCovered();
        ASSERT_EQ(second.EligibleRows().size(), 1u);
        second.OnEligibleRowChanged(0);
      }
      second.OnOK();
    };
    dialog.OnAdd();
  };
  exercise(true);
  exercise(false);
  // The generated buy must be gone again, not merely left without its event.
  EXPECT_EQ(Count("trans_table"), trades);
  EXPECT_EQ(Count("event_table"), "0");
  // The chosen buy existed before, so here it is the changed amount that must be taken back.
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj/1000000 from trans_table where trans_id = " + cover), 0);

  Exec("drop trigger refuse_events");
  // Already dropped by hand, so TearDown has nothing left to do for it.
  m_triggers.clear();
  exercise(true);
  exercise(false);
  // The covering buy the test stored and the one generated by the successful retry; a buy left by
  // the failed attempt would make it 3.
  EXPECT_EQ(Count("trans_table where trans_action = 0 and sym_name = 'XYZ'"), "2");
  EXPECT_EQ(Count("event_table where event_type IN (4, 5)"), "2") << testing::PrintToString(Texts());
  // The sold put's premium once, taken off the covering buy.
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj/1000000 from trans_table where trans_id = " + cover), -200);
}

// ------------------------------------------------------------------ expiries and index options

TEST_F(OptionEventDlgTest, AnExpiryIsRecordedAtTheLimitWhateverThePickerShows) {
  const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  Choose(dialog, EventTypeExpire);
  // The date is moved after Expire was chosen, and the event must still be stored at the limit,
  // 01/17/2009 12:00, not on 12/20/2008.
  dialog.OnDateChanged(HDateTime(2008, 12, 20).GetValue());
  dialog.OnAdd();
  // An expiry trades no shares, so neither the second page nor a sheet is opened.
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(ScalarOf("select cast(event_date as char) from event_table where event_type = 6"),
            "2009-01-17 12:00:00");
}

// Stands in for running out of memory while the gains of one symbol are matched; the other symbols
// go through.
void FailXyzcMatching(const std::string& symbol) {
  if (symbol == "XYZC") throw std::bad_alloc();
}

// The expiry is stored, and then deleted, each time with the regroup after
// it failing as an allocation failure would: the change stays, the message
// says so and that the gains and losses are rebuilt, and nothing is thrown
// to the event loop.
TEST_F(OptionEventDlgTest, ARegroupThatFailsAfterTheEventIsStoredOrDeletedKeepsItAndSaysSo) {
  const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  Choose(dialog, EventTypeExpire);
  Messages().Clear();
  const std::string rebuilt =
      "\n\nBringing the gains and losses up to date afterwards failed (there was not enough memory). They will be "
      "rebuilt the next time they are used.";
  // The hook is a static setting of the group manager and outlasts the dialog, so it is set around
  // the one call and removed at once. Left in place, it would make later regroupings throw as
  // well.
  HGroupManager::SetMatchHook(&FailXyzcMatching);
  EXPECT_NO_THROW(dialog.OnAdd());
  HGroupManager::SetMatchHook(nullptr);
  // The single message shows that the event was stored first and the regrouping attempted after
  // it, so the failure does not undo the event.
  EXPECT_EQ(Texts(), std::vector<std::string>{"The option event was stored." + rebuilt});
  EXPECT_EQ(Count("event_table where event_type = 6"), "1");
  ASSERT_FALSE(dialog.EventRows().empty());

  Messages().Clear();
  // Answers the question that Delete asks before it removes the event.
  Messages().Answer(platform::kIdYes);
  dialog.OnEventSelected(0);
  HGroupManager::SetMatchHook(&FailXyzcMatching);
  EXPECT_NO_THROW(dialog.OnDelete());
  HGroupManager::SetMatchHook(nullptr);
  ASSERT_FALSE(Texts().empty());
  // The question comes before this text, so the last message is compared, not the whole list.
  EXPECT_EQ(Texts().back(), "The option event was deleted." + rebuilt);
  EXPECT_EQ(Count("event_table where event_type = 6"), "0");
}

// Applies an expiry from its reminder. The reminder must be removed with the event; left in place
// beside the real closing trade, it would still ask for something already done.
TEST_F(OptionEventDlgTest, AnExpiryAppliedForItsReminderReplacesTheReminder) {
  const std::string put = Trade("XYZP", TransActionBuyPut, 1, 2, 200, "2008-12-01 10:00:00");
  const std::string reminder = Trade("XYZP", TransActionPutExpireRemind, 1, 0, 0, "2009-01-17 12:00:00");
  Start();
  Dlg dialog;
  // The preparation comes before OnInitDialog, which then lists the reminder's option alone and
  // starts on Expire, not on the Exercise a bought option otherwise offers.
  dialog.PrepareForReminder("XYZP", 1, HDateTime(2009, 1, 17, 12, 0, 0).GetValue(), TransActionPutExpireRemind);
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.OptionRows().size(), 1u);
  dialog.OnOptionSelected(0);
  ASSERT_EQ(dialog.SelectedEventType(), EventTypeExpire);
  dialog.OnAdd();
  EXPECT_EQ(Count("event_table where event_type = 6"), "1");
  // The reminder is gone and the position is flat: the expiry closes the put.
  EXPECT_EQ(Count("trans_table where trans_id = " + reminder), "0");
  // Adds the quantities of opening trades and subtracts the others: one put bought less one
  // expired is 0. The four decimals come from the division in the query.
  EXPECT_EQ(ScalarOf("select sum(case when trans_pos = 1 then trans_qty else -trans_qty end) / 1000000 from "
                     "trans_table where sym_name = 'XYZP'"),
            "0.0000");
  EXPECT_EQ(Count("trans_table where trans_id = " + put), "1");
}

// An index option is settled in money, so there are no shares to designate: the dialog shows no
// share count, asks for the settlement value and goes straight to the transaction sheet.
TEST_F(OptionEventDlgTest, AnIndexOptionExercisesThroughTheSheetAtTheSettlementValue) {
  Symbol("SPXC", SecurityTypeCallIndexOption, "!INDEX!", 900, "2009-01-17 12:00:00");
  const std::string call = Trade("SPXC", TransActionBuyCall, 1, 3, 300, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  EXPECT_EQ(dialog.SharesText(), "");
  EXPECT_EQ(dialog.SelectedEventType(), EventTypeExercise);
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  // Typed into the question that Add asks; it becomes the unit price of the option's closing
  // trade, checked below.
  Messages().AnswerText("7.5");
  int mode = -1;
  host.onSheet = [&](Sheet& sheet) {
    mode = sheet.GetMode();
    return true;
  };
  dialog.OnAdd();
  EXPECT_EQ(mode, 8);
  EXPECT_EQ(Messages().Questions().size(), 1u);
  // One page in all, the sheet; the share designation is not opened.
  EXPECT_EQ(host.shown, std::vector<std::string>{"Add Transactions"});
  // The option has one opening trade, so the row in the other position is the closing one made by
  // the event.
  const std::string closing = ScalarOf("select trans_id from trans_table where sym_name = 'SPXC' and trans_pos = 2");
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice/1000000 from trans_table where trans_id = " + closing), 7.5);
  EXPECT_EQ(Count("event_table where trans_id = " + closing), "1");
}

// ------------------------------------------------------------------ the default underlying

// The refusal of an exercise names the reason that holds: a default
// underlying, one the security table lacks, or none at all. Cancel stores
// nothing and opens no security dialog.
TEST_F(OptionEventDlgTest, AnUnusableUnderlyingIsRefusedWithItsOwnReason) {
  // Each option differs from the others in its underlying alone, so a different message can come
  // from nothing else.
  const struct {
    const char* option;
    const char* underlying;
    std::string message;
  } cases[] = {
      {"DEFC", "!STOCK!", [] {
         char text[1024];
         // The expected text is filled in from the dialog's own format, so the test follows a
         // change of wording and checks which of the formats is used, and with which symbol.
         std::snprintf(text, sizeof text, Dlg::kUnderlyingFormat, "!STOCK!");
         return std::string(text);
       }()},
      {"GONEC", "GONE", [] {
         char text[1024];
         std::snprintf(text, sizeof text, Dlg::kUnderlyingMissingFormat, "GONE");
         return std::string(text);
       }()},
      {"NONEC", "", Dlg::kUnderlyingEmptyMessage},
  };
  std::vector<std::string> ids;
  for (const auto& c : cases) {
    // An empty underlying would make the helper write a plain symbol without strike and expiry.
    // NONEC is therefore created with a placeholder, which the update below removes.
    Symbol(c.option, SecurityTypeCall, *c.underlying ? c.underlying : "ANY", 50, "2009-01-17 12:00:00");
    ids.push_back(Trade(c.option, TransActionBuyCall, 1, 3, 300, "2008-12-01 10:00:00"));
  }
  // The empty underlying: a symbol written with none.
  ASSERT_TRUE(Exec("update sym_table set sym_under = '' where sym_name = 'NONEC'"));
  Start();
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(cases[i].option);
    Messages().Clear();
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, ids[i]));
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    // Queued after the Clear above and before Add, which asks whether to go on to the security
    // dialog.
    Messages().Answer(platform::kIdCancel);
    dialog.OnAdd();
    // Exactly one text, so no second reason is shown beside the right one.
    EXPECT_EQ(Texts(), std::vector<std::string>{cases[i].message});
  }
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(Count("event_table"), "0");
}

// The first Add does not create an event: it leads through the question into the security dialog,
// stores the new underlying and returns to the option as the user had left it. A second Add then
// goes on to the share designation.
TEST_F(OptionEventDlgTest, TheDefaultUnderlyingIsFixedThroughTheSecurityDialogFirst) {
  Symbol("IMPC", SecurityTypeCall, "!STOCK!", 50, "2009-01-17 12:00:00");
  const std::string call = Trade("IMPC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  // One of two contracts, so that the restored quantity can be told from the full 2 that selecting
  // the row puts in.
  dialog.OnQuantityEdited("1");
  Messages().Answer(platform::kIdOk);
  int securityMode = -1;
  host.onSecurity = [&](CAddSecurityDlg& security) {
    securityMode = security.GetMode();
    // Stands for the user picking the underlying and saving, which also ends the dialog.
    security.OnUnderlyingSelected("XYZ");
    security.OnAddOrSave();
  };
  dialog.OnAdd();
  ASSERT_FALSE(Messages().Messages().empty());
  // Searching backwards from position 0 matches at the start of the text or not at all, so this
  // compares the beginning of the message and leaves its rest open.
  EXPECT_EQ(Messages().Messages()[0].text.rfind("Cannot exercise/assign an option transaction with an underlying "
                                                "security of '!STOCK!'.",
                                                0),
            0u);
  EXPECT_EQ(securityMode, CAddSecurityDlg::kModeOneSymbol);
  EXPECT_EQ(ScalarOf("select sym_under from sym_table where sym_name = 'IMPC'"), "XYZ");
  // Restored, and not gone on yet.
  EXPECT_EQ(dialog.QuantityText(), "1");
  EXPECT_EQ(DateToText(dialog.PickerDate()), "01/16/2009");
  EXPECT_EQ(dialog.SelectedEventType(), EventTypeExercise);
  EXPECT_EQ(dialog.SelectedOptionId(), call);
  // The security dialog is the one page so far; the share designation has not been opened.
  EXPECT_EQ(host.shown.size(), 1u);
  bool reached = false;
  host.onSecond = [&](Dlg2&) { reached = true; };
  dialog.OnAdd();
  EXPECT_TRUE(reached);
}

// ------------------------------------------------------------------ entries

TEST_F(OptionEventDlgTest, OpenedOnAGeneratedTradeTheReminderAndDelete) {
  const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  const std::string other = Trade("XYZP", TransActionBuyPut, 1, 2, 200, "2008-12-01 10:00:00");
  Start();
  {
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, call));
    // Half of the position, so that the option still has an open contract when it is opened again
    // below.
    dialog.OnQuantityEdited("1");
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    host.onSecond = [](Dlg2& second) { second.OnOK(); };
    dialog.OnAdd();
  }
  const std::string buy = ScalarOf("select trans_id from trans_table where trans_action = 0");
  ASSERT_NE(buy, "<none>");

  Dlg onEvent;
  // Opened with the id of the generated stock buy, not of the option. The dialog has to find its
  // way from there through the event to the call, and list that option alone.
  onEvent.PrepareSelectEvent(buy);
  onEvent.OnInitDialog();
  onEvent.OnWindowShown();
  ASSERT_EQ(onEvent.OptionRows().size(), 1u);
  EXPECT_EQ(onEvent.OptionRows()[0][0], call);
  EXPECT_EQ(onEvent.OptionRows()[0][6], "1 of 2");
  ASSERT_GE(onEvent.SelectedEventRow(), 0);
  // The buy's row shows no contracts.
  bool stockSide = false;
  // In an event row, column 0 is the trade's id, column 5 the shares and column 6 the contracts.
  // The stock side has 100 shares and no contracts.
  for (const auto& r : onEvent.EventRows()) stockSide = stockSide || (r[0] == buy && r[6] == "n/a" && r[5] == "100");
  EXPECT_TRUE(stockSide) << testing::PrintToString(onEvent.EventRows());
  EXPECT_TRUE(onEvent.IsEnabled(Dlg::kDeleteButton));
  // A selected event can be deleted but not added again, hence the quantity of 0 and the disabled
  // Add although one contract is still open.
  EXPECT_EQ(onEvent.QuantityText(), "0");
  EXPECT_FALSE(onEvent.IsEnabled(Dlg::kAddButton));
  // The option side of the event: no shares.
  bool optionSide = false;
  for (const auto& r : onEvent.EventRows()) optionSide = optionSide || (r[5] == "n/a" && r[4] == "n/a");
  EXPECT_TRUE(optionSide);

  // Delete asks through the event's deletion and refreshes.
  Messages().Clear();
  Messages().Answer(platform::kIdYes);
  onEvent.OnDelete();
  EXPECT_FALSE(Messages().Messages().empty());
  EXPECT_EQ(Count("event_table"), "0");
  // The row that was selected no longer exists, so the selection must be given up with it.
  EXPECT_EQ(onEvent.SelectedEventRow(), -1);

  // A reminder keeps Expire and its quantity.
  Dlg reminder;
  reminder.PrepareForReminder("XYZP", 1, HDateTime(2009, 1, 17, 12, 0, 0).GetValue(), TransActionPutExpireRemind);
  reminder.OnInitDialog();
  ASSERT_EQ(reminder.OptionRows().size(), 1u);
  EXPECT_EQ(reminder.OptionRows()[0][0], other);
  EXPECT_EQ(reminder.SelectedEventType(), EventTypeExpire);
  reminder.OnOptionSelected(0);
  // Selecting a bought option otherwise starts on Exercise; the reminder's Expire has to survive
  // that selection.
  EXPECT_EQ(reminder.SelectedEventType(), EventTypeExpire);
  EXPECT_EQ(reminder.QuantityText(), "1");
}

// The sale stage's "Choose": the user's own sale becomes the event's trade.
// Deleting the event takes the premium back out of that sale and keeps it,
// whatever the answer: the program recorded that it did not generate it.
TEST_F(OptionEventDlgTest, DeletingAnEventKeepsTheSaleTheUserChoseAsItWasBefore) {
  const std::string put = Trade("XYZP", TransActionBuyPut, 1, 2, 200, "2008-12-01 10:00:00");
  const std::string lot = Trade("XYZ", TransActionBuy, 100, 40, 4000, "2008-11-03 10:00:00");
  const std::string own = Trade("XYZ", TransActionSale, 100, 45, 4500, "2009-01-16 15:00:00");
  // The sale is remembered as one text before the event. An adjustment that was never set reads as
  // 0, so it makes no difference whether the deletion puts back 0 or nothing.
  const std::string before = ScalarOf("select concat(trans_qty, ' ', trans_unitprice, ' ', trans_total, ' ', "
                                      "ifnull(trans_exassadj, 0)) from trans_table where trans_id = " + own);
  Start();
  {
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, put));
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    // The chosen sale takes the premium: its amount follows on Recalculate.
    host.onSheet = [](Sheet& sheet) {
      sheet.OnRecalculateButton();
      return true;
    };
    host.onSecond = [&](Dlg2& second) {
      // The buy stage: the held lot is chosen, and OK moves on to the sale stage.
      second.OnCovered();
      second.OnEligibleRowChanged(0);
      second.OnOK();
      ASSERT_TRUE(second.IsSaleStage());
      second.OnCovered();
      // The row is looked up by its id, so the order of the offered sales does not matter.
      int row = -1;
      for (size_t i = 0; i < second.EligibleRows().size(); ++i)
        if (second.EligibleTradeId(static_cast<int>(i)) == own) row = static_cast<int>(i);
      ASSERT_GE(row, 0) << testing::PrintToString(second.EligibleRows());
      second.OnEligibleRowChanged(row);
      second.OnOK();
    };
    dialog.OnAdd();
  }
  ASSERT_EQ(Count("event_table where event_type = 4 and gen_trans_id = " + own), "1")
      << ScalarOf("select group_concat(concat(event_type, ':', trans_id, '/', ifnull(gen_trans_id, '-'))) from "
                  "event_table")
      << testing::PrintToString(Texts());
  EXPECT_EQ(ScalarOf("select gen_made from event_table where event_type = 4"), "0");
  // Makes sure that the event did change the sale. Without this, the comparison after the deletion
  // would also hold if the premium had never been applied.
  EXPECT_NE(ScalarOf("select ifnull(trans_exassadj, 0) from trans_table where trans_id = " + own), "0");

  Dlg onEvent;
  // This time the dialog is opened with the option's id; the event is found from that side too.
  onEvent.PrepareSelectEvent(put);
  onEvent.OnInitDialog();
  onEvent.OnWindowShown();
  ASSERT_GE(onEvent.SelectedEventRow(), 0);
  Messages().Clear();
  // Yes to whatever may be asked, more often than one question needs: the sale has to survive even
  // when every question is agreed to.
  for (int i = 0; i < 3; ++i) Messages().Answer(platform::kIdYes);
  onEvent.OnDelete();
  EXPECT_EQ(Count("event_table where event_type = 4"), "0");
  EXPECT_EQ(ScalarOf("select concat(trans_qty, ' ', trans_unitprice, ' ', trans_total, ' ', "
                     "ifnull(trans_exassadj, 0)) from trans_table where trans_id = " + own),
            before);
  EXPECT_EQ(Count("trans_table where trans_id = " + lot), "1");
  for (const auto& shown : Messages().Messages())
    EXPECT_EQ(shown.text.find("Delete all children"), std::string::npos) << shown.text;
}

// Once an event row is selected, its own kind decides which actions are possible. For an expiry
// both others are refused, each with one message, and the selection stays on Expire.
TEST_F(OptionEventDlgTest, AnExpireEventRowAllowsOnlyExpire) {
  const std::string call = Trade("XYZC", TransActionBuyCall, 2, 3, 600, "2008-12-01 10:00:00");
  Start();
  {
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, call));
    // One contract is left open, so the refusals below come from the selected event and not from a
    // position already closed.
    dialog.OnQuantityEdited("1");
    Choose(dialog, EventTypeExpire);
    dialog.OnAdd();
  }
  Dlg dialog;
  // Opened with the option's trade, which selects the option's row but leaves the event to be
  // picked by hand.
  dialog.PrepareSelectTransaction(call);
  dialog.OnInitDialog();
  dialog.OnWindowShown();
  ASSERT_EQ(dialog.OptionRows().size(), 1u);
  EXPECT_EQ(dialog.SelectedOptionRow(), 0);
  ASSERT_FALSE(dialog.EventRows().empty());
  dialog.OnEventSelected(0);
  EXPECT_EQ(dialog.SelectedEventType(), EventTypeExpire);
  for (int type : {EventTypeExercise, EventTypeAssign}) {
    Messages().Clear();
    Choose(dialog, type);
    ASSERT_EQ(Messages().Messages().size(), 1u);
    EXPECT_EQ(Messages().Messages()[0].text,
              type == EventTypeExercise ? Dlg::kExerciseInvalidMessage : Dlg::kAssignInvalidMessage);
    EXPECT_EQ(dialog.SelectedEventType(), EventTypeExpire);
  }
}

}  // namespace

// ------------------------------------------------------------------ deleting a covered assignment

// A sold call assigned with an existing sale at the strike chosen for the
// premium; the shares delivered by a held lot chosen in the buy stage, or by
// a Buy the program generated there. The chosen sale's sheet opens with its
// total already following the premium. Each path that deletes or undoes the
// event removes the event, the option's closing trade and what the program
// generated (the generated covering Buy with it), and keeps the lot the user
// chose exactly as it was before the event; the sale stays as it was before
// the event unless it is the trade deleted. The first question says which
// goes and which stays; for an event recorded before that was kept, the
// trade is named in a question of its own.
enum class DeletePath { WindowOption, WindowLot, WindowSale, ScreenSale, ScreenClosing, ScreenLot, Undo };

// One way to delete or undo the event and what must be left. The answers are queued in order and
// their number must equal the number of questions shown, so a question too many or too few fails
// the case.
struct CoveredDeleteCase {
  const char* name;
  DeletePath path;
  std::vector<int> answers;
  bool saleKept;
  // A question was declined: the event and the three trades stay as the event left them, and what
  // the other fields say of sale and lot is not used.
  bool cancelled;
  // The deletion fails in the database: the failure is reported.
  const char* failure = nullptr;
  // The buy stage generated the covering lot.
  bool lotGenerated = false;
  // Says what becomes of the covering lot, chosen or generated, when the deletion goes through.
  bool lotKept = true;
  // The events' rows say nothing of generated or chosen.
  bool unrecorded = false;
  // In the first question, and in any question after it ({lot} and {sale}
  // stand for the trades' ids).
  std::vector<std::string> says = {};
  std::vector<std::string> asksAbout = {};
};

// Assign builds the covered assignment and remembers both stock trades as they were before it; the
// test then runs one path and compares the trades with those texts.
class CoveredAssignmentDeletion : public OptionEventDlgTest,
                                  public testing::WithParamInterface<CoveredDeleteCase> {
 protected:
  // Everything of a trade that the deletion may touch (an empty amount reads
  // as 0).
  static std::string Snapshot(const std::string& id) {
    std::string columns = "trans_action, trans_dttrade, acct_id, sym_name, ifnull(lock_id, 0)";
    for (const char* amount : {"trans_qty", "trans_unitprice", "trans_total", "trans_exassadj", "trans_baseadj",
                               "trans_commission", "trans_sec_fee", "trans_misc_fee", "trans_fed_tax"})
      columns += std::string(", ifnull(") + amount + ", 0)";
    return ScalarOf("select concat_ws('|', " + columns + ") from trans_table where trans_id = " + id);
  }
  // The Transactions screen identifies an action by its displayed text, so the selection built for
  // it needs that text and not the number.
  static std::string ActionText(int action) { return HEnum::GetEnum("TransAction")->GetFriendlyString(action); }

  // Assigns one of the two contracts; the lot, the sale, the option trade.
  void Assign(std::string& lot, std::string& sale, std::string& call, bool generateLot) {
    // Two contracts sold at 3 brought 600, and one of them is assigned, so half, 300, belongs to
    // the event. The sale of 100 at the strike of 50 then rises from 5000 to 5300.
    call = Trade("XYZC", TransActionSaleCallToOpen, 2, 3, 600, "2008-12-01 10:00:00");
    lot = Trade("XYZ", TransActionBuy, 100, 45, 4500, "2008-11-03 10:00:00");
    sale = Trade("XYZ", TransActionSale, 100, 50, 5000, "2009-01-16 16:00:00");
    Start();
    // Taken once the engine is running and before the dialog opens, so a later difference comes
    // from the event or its deletion.
    m_lotBefore = Snapshot(lot);
    m_saleBefore = Snapshot(sale);
    // The sale's sheet opens with the premium in its adjustment and its total
    // following it: OK stores it as shown, without Recalculate.
    std::vector<std::string> totals;
    host.onSheet = [&totals](Sheet& sheet) {
      // The lot's sheet carries no premium, so a sheet with an adjustment is the sale's. Its total
      // is read before the host presses OK.
      if (sheet.GetMode() == 7 && sheet.GetExerciseAssignAdjustment() != 0)
        totals.push_back(sheet.BasicPage().Text(CPropAddTransBasicPage::kTotalEdit));
      return true;
    };
    Dlg dialog;
    dialog.OnInitDialog();
    dialog.OnOptionSelected(RowOf(dialog, call));
    dialog.OnQuantityEdited("1");
    dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
    // Selects a trade by its id among those offered and confirms. The same steps serve both
    // stages, since the page keeps its buttons when it moves on.
    auto choose = [](Dlg2& second, const std::string& id) {
      second.OnCovered();
      for (int i = 0; i < static_cast<int>(second.EligibleRows().size()); ++i)
        if (second.EligibleTradeId(i) == id) second.OnEligibleRowChanged(i);
      second.OnOK();
    };
    host.onSecond = [&](Dlg2& second) {
      // Just the buy stage differs between the cases; the sale is the user's own in all of them.
      if (generateLot) {
        second.OnNaked();
        second.OnOK();
      } else {
        choose(second, lot);
      }
      ASSERT_TRUE(second.IsSaleStage());
      choose(second, sale);
    };
    dialog.OnAdd();
    // A covered assignment makes two events, one for the option and one for the cover.
    ASSERT_EQ(Count("event_table"), "2") << testing::PrintToString(Texts());
    EXPECT_EQ(totals, std::vector<std::string>{FormatAmount(5300, 6, true)});
    ASSERT_DOUBLE_EQ(Amount("select trans_exassadj/1000000 from trans_table where trans_id = " + sale), 300);
    ASSERT_DOUBLE_EQ(Amount("select trans_total/1000000 from trans_table where trans_id = " + sale), 5300);
    // The cover event records whether its lot was generated or chosen.
    EXPECT_EQ(ScalarOf("select gen_made from event_table where event_type = 2"), generateLot ? "1" : "0");
    if (generateLot) {
      // The held lot has the same action, so the generated buy is taken as the one with the
      // highest id. The next line confirms it against the cover event.
      lot = ScalarOf("select max(trans_id) from trans_table where trans_action = 0");
      ASSERT_EQ(ScalarOf("select gen_trans_id from event_table where event_type = 2"), lot);
      // A generated lot did not exist before the event, so its reference is the state right after
      // it; the cancelled cases compare with this.
      m_lotBefore = Snapshot(lot);
    }
    // The premium goes to the sale, so a chosen lot must come through the event unchanged.
    ASSERT_EQ(Snapshot(lot), m_lotBefore);
  }

  std::string m_lotBefore, m_saleBefore;
};

// A lot a split made, chosen as the covering lot of an assignment: the
// premium its sheet stores applies the split again over the lot, which keeps
// its id, so the sale step still offers the sale and the event is made.
TEST_F(OptionEventDlgTest, ALotASplitMadeChosenAsTheCoverKeepsItsIdAndTheEventIsMade) {
  const std::string call = Trade("XYZC", TransActionSaleCallToOpen, 1, 3, 300, "2008-12-01 10:00:00");
  const std::string bought = Trade("XYZ", TransActionBuy, 50, 90, 4500, "2008-10-01 10:00:00");
  const std::string sale = Trade("XYZ", TransActionSale, 100, 50, 5000, "2009-01-16 16:00:00");
  Start();
  // Two for one turns 50 shares at 90 into 100 at 45. The cost stays 4500, and the new lot is just
  // large enough for the contract.
  CorpActionRow split = qmtest::SplitRow("XYZ", "XYZ", "11/03/2008", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  // The split was inserted directly into its table, so the change has to be reported before the
  // adjusted lot exists.
  NotifyStoredChange({"XYZ"});
  // This table links the trade as entered with the trade the split made from it; the made one is
  // what the dialog offers.
  const std::string made = ScalarOf("select open_trans_id from ca_trans_table where orig_trans_id = " + bought);
  ASSERT_NE(made, "<none>");
  ASSERT_EQ(ScalarOf("select concat(round(trans_qty / 1000000), '@', round(trans_unitprice / 1000000)) from "
                     "trans_table where trans_id = " + made),
            "100@45");

  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnOptionSelected(RowOf(dialog, call));
  dialog.OnQuantityEdited("1");
  dialog.OnDateChanged(HDateTime(2009, 1, 16).GetValue());
  bool saleOffered = false;
  // Returns whether the trade was offered at all, because a missing row would otherwise pass
  // unnoticed until the event failed to appear.
  auto choose = [](Dlg2& second, const std::string& id) {
    bool found = false;
    second.OnCovered();
    for (int i = 0; i < static_cast<int>(second.EligibleRows().size()); ++i)
      if (second.EligibleTradeId(i) == id) {
        second.OnEligibleRowChanged(i);
        found = true;
      }
    second.OnOK();
    return found;
  };
  host.onSecond = [&](Dlg2& second) {
    // The stage check after this matters: if the lot had been replaced under a new id here, the
    // sale stage would refer to a trade that is gone.
    ASSERT_TRUE(choose(second, made));
    ASSERT_TRUE(second.IsSaleStage());
    saleOffered = choose(second, sale);
  };
  dialog.OnAdd();
  EXPECT_TRUE(saleOffered);
  EXPECT_EQ(Count("event_table"), "2") << testing::PrintToString(Texts());
  EXPECT_EQ(ScalarOf("select gen_trans_id from event_table where event_type = 2"), made);
  EXPECT_EQ(ScalarOf("select open_trans_id from ca_trans_table where orig_trans_id = " + bought), made);
  // The sale belongs to one event and is not entered a second time on either side.
  EXPECT_EQ(ScalarOf("select count(*) from event_table where trans_id = " + sale + " or gen_trans_id = " + sale), "1");
}

// Builds the assignment, runs the case's path with its queued answers, then checks in this order:
// the number and wording of the questions, the lot, and either that nothing changed (declined or
// failed) or that the event and its closing trade are gone.
TEST_P(CoveredAssignmentDeletion, TakesOnlyWhatTheProgramGenerated) {
  const CoveredDeleteCase& c = GetParam();
  std::string lot, sale, call;
  // A fatal failure inside the helper ends just the helper; the wrapper ends the test as well,
  // before it works with empty ids.
  ASSERT_NO_FATAL_FAILURE(Assign(lot, sale, call, c.lotGenerated));
  const std::string closing =
      ScalarOf("select trans_id from trans_table where trans_action = " + std::to_string(TransActionAssignCall));
  // The reference for cases that change nothing: the sale must keep its premium there, unlike
  // after a completed deletion.
  const std::string saleAfterEvent = Snapshot(sale);
  if (c.unrecorded) {
    // Imitates events stored without this mark. It is removed after Assign, which checks that it
    // was written.
    ASSERT_TRUE(Exec("update event_table set gen_made = NULL"));
  }
  // The ids are not known when the cases are listed, so the marks in their texts are replaced
  // here. An id holds no mark, so the loop comes to an end.
  const auto fill = [&](std::string text) {
    for (const auto& [mark, id] : {std::pair<std::string, std::string>{"{lot}", lot}, {"{sale}", sale}})
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), id);
    return text;
  };
  if (c.failure) {
    // Refuses the removal of the option's closing trade alone. Other deletions in the same
    // operation may succeed first, so the checks below show whether they are all taken back.
    m_triggers.push_back("keep_closing");
    ASSERT_TRUE(Exec("create trigger keep_closing before delete on trans_table for each row begin if "
                     "old.trans_id = " + closing + " then signal sqlstate '45000' set message_text = "
                     "'refused by test'; end if; end"));
  }
  Messages().Clear();
  // Queued after the Clear and before the path runs, in the order the questions are expected.
  for (int answer : c.answers) Messages().Answer(answer);

  // Deletes from the dialog, starting on the event row of the given trade. The option, the lot and
  // the sale each have a row, and the deletion must work from any of the three.
  const auto inWindow = [&](const std::string& rowTrade) {
    Dlg window;
    window.OnInitDialog();
    window.OnOptionSelected(RowOf(window, call));
    int row = -1;
    for (int i = 0; i < static_cast<int>(window.EventRows().size()); ++i)
      if (window.EventRows()[i][0] == rowTrade) row = i;
    ASSERT_GE(row, 0) << rowTrade << testing::PrintToString(window.EventRows()) << testing::PrintToString(window.OptionRows());
    window.OnEventSelected(row);
    window.OnDelete();
  };
  const auto onScreen = [&](const std::string& id, const std::string& symbol, int action) {
    // Builds what the Transactions screen would pass for one selected row: the id with its symbol
    // and action text. A declined question also returns 0; -1 stands for a failure.
    TransactionSelection selection;
    selection[id] = {symbol, ActionText(action)};
    // As the screen's Delete runs it: a failure is shown.
    EXPECT_EQ(ProcessDeleteSelection(&selection), c.failure ? -1 : 0);
  };
  OptionUndoTrades undone;
  switch (c.path) {
    case DeletePath::WindowOption: ASSERT_NO_FATAL_FAILURE(inWindow(closing)); break;
    case DeletePath::WindowLot: ASSERT_NO_FATAL_FAILURE(inWindow(lot)); break;
    case DeletePath::WindowSale: ASSERT_NO_FATAL_FAILURE(inWindow(sale)); break;
    case DeletePath::ScreenSale: onScreen(sale, "XYZ", TransActionSale); break;
    case DeletePath::ScreenClosing: onScreen(closing, "XYZC", TransActionAssignCall); break;
    case DeletePath::ScreenLot: onScreen(lot, "XYZ", TransActionBuy); break;
    case DeletePath::Undo:
      // The undo asks nothing, so its result has to tell the caller which trades remain: the sale
      // is reported as kept and as chosen by the user.
      EXPECT_TRUE(UndoOptionEvents("-1", EventTypeAssign, HDateTime(), HDateTime(), &undone));
      EXPECT_EQ(undone.kept, std::vector<std::string>{sale});
      EXPECT_EQ(undone.chosen, std::set<std::string>{sale});
      break;
  }
  // Only the questions were shown, and the failure when there was one.
  std::vector<std::string> shown = Texts();
  if (c.failure) {
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), c.failure);
    // The failure text is taken off, so what remains are the questions and can be counted against
    // the answers.
    shown.pop_back();
  }
  EXPECT_EQ(shown.size(), c.answers.size()) << testing::PrintToString(Texts());
  for (const std::string& line : c.says) {
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown[0].find(fill(line)), std::string::npos) << fill(line) << "\n---\n" << shown[0];
  }
  for (const std::string& trade : c.asksAbout) {
    bool asked = false;
    // Starts at the second text, since the first is the general question about the deletion.
    for (size_t i = 1; i < shown.size(); ++i) asked = asked || shown[i].find(fill(trade) + ": delete it too?") != std::string::npos;
    EXPECT_TRUE(asked) << fill(trade) << testing::PrintToString(shown);
  }
  for (const std::string& text : shown) EXPECT_EQ(text.find("as entered"), std::string::npos) << text;

  // The condition groups as "kept, cancelled or failed": in each of these the lot must equal its
  // earlier state, otherwise it must be gone.
  EXPECT_EQ(Snapshot(lot), c.lotKept || c.cancelled || c.failure ? m_lotBefore : std::string("<none>"));
  // The option's opening trade is the user's own and stays on every path.
  EXPECT_NE(Snapshot(call), "<none>");
  if (c.cancelled || c.failure) {
    EXPECT_EQ(Count("event_table"), "2");
    EXPECT_EQ(Snapshot(sale), saleAfterEvent);
    EXPECT_NE(Snapshot(closing), "<none>");
    // The checks that follow describe a completed deletion and do not apply here.
    return;
  }
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(Snapshot(closing), "<none>");
  // The option's closing trade was the one entry here, so its link to the opening trade has to go
  // with it.
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Snapshot(sale), c.saleKept ? m_saleBefore : std::string("<none>"));
  // The grouping pairs the kept sale again with a held lot, where one is left
  // (the chosen lot, or the lot a generated one left unused).
  GetGroupManager()->RegroupIfDirty();
  // With a generated lot deleted, the buy of 11/03/2008 is still held and closes with the sale.
  // When the chosen lot itself was deleted, no buy is left and the sale stays without a pair.
  EXPECT_EQ(PairClosedBy("XYZ", sale) != nullptr, c.saleKept && (c.lotKept || c.lotGenerated));
}

const int kYes = platform::kIdYes;
const int kNo = platform::kIdNo;
const int kCancel = platform::kIdCancel;

const char* const kSaleStays =
    "The Sell of 100 XYZ on 01/16/2009, Trans. ID {sale}, which you chose for the event, stays, without the "
    "option's premium.";
const char* const kChosenLotStays =
    "The covering lot, the Buy of 100 XYZ on 11/03/2008, Trans. ID {lot}, which you chose, stays as it was before "
    "the event.";
// The generated buy is dated on the event, 01/16/2009, while the chosen lot keeps its own date of
// 11/03/2008; the texts can therefore not be mistaken for each other.
const char* const kGeneratedLotGoes =
    "The covering lot, the Buy of 100 XYZ on 01/16/2009, Trans. ID {lot}, which QM generated for the event, is "
    "deleted with it.";

// Simple cases are listed by position, while those that set later fields name them. Each name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. In the two failure cases the value for the sale is not read, because the test
// returns before that check.
INSTANTIATE_TEST_SUITE_P(
    Paths, CoveredAssignmentDeletion,
    testing::Values(
        // The sale was chosen, and the event recorded so: only the cover
        // question is asked, and the sale stays whatever path deletes.
        CoveredDeleteCase{.name = "WindowOptionRowYes", .path = DeletePath::WindowOption, .answers = {kYes},
                          .saleKept = true, .cancelled = false, .says = {kSaleStays, kChosenLotStays}},
        CoveredDeleteCase{"WindowOptionRowDeclined", DeletePath::WindowOption, {kNo}, true, true},
        CoveredDeleteCase{"WindowLotRowYes", DeletePath::WindowLot, {kYes}, true, false},
        CoveredDeleteCase{.name = "WindowSaleRow", .path = DeletePath::WindowSale, .answers = {kYes},
                          .saleKept = false, .cancelled = false, .says = {kChosenLotStays}},
        CoveredDeleteCase{"ScreenGeneratedChild", DeletePath::ScreenSale, {kYes}, false, false},
        CoveredDeleteCase{"ScreenGeneratedChildDeclined", DeletePath::ScreenSale, {kNo}, true, true},
        CoveredDeleteCase{"ScreenClosingTradeYes", DeletePath::ScreenClosing, {kYes}, true, false},
        CoveredDeleteCase{"ScreenClosingTradeDeclined", DeletePath::ScreenClosing, {kNo}, true, true},
        CoveredDeleteCase{"UndoWindow", DeletePath::Undo, {}, true, false},
        CoveredDeleteCase{"WindowFailure", DeletePath::WindowOption, {kYes}, false, false,
                          Dlg::kDeleteFailedMessage},
        CoveredDeleteCase{"ScreenFailure", DeletePath::ScreenClosing, {kYes}, false, false,
                          "Unable to Delete Transaction(s)."},
        // The covering lot deleted from the Transactions screen: the lot
        // goes, the chosen sale stays.
        CoveredDeleteCase{.name = "ScreenLotYesKeepsTheChosenSale", .path = DeletePath::ScreenLot,
                          .answers = {kYes}, .saleKept = true, .cancelled = false, .lotKept = false,
                          .says = {kSaleStays}},
        CoveredDeleteCase{"ScreenLotDeclined", DeletePath::ScreenLot, {kNo}, true, true},
        // The buy stage's Generate: the covering Buy goes with the event on
        // every path.
        CoveredDeleteCase{.name = "GeneratedLotWindowOptionRow", .path = DeletePath::WindowOption,
                          .answers = {kYes}, .saleKept = true, .cancelled = false, .lotGenerated = true,
                          .lotKept = false, .says = {kSaleStays, kGeneratedLotGoes}},
        CoveredDeleteCase{.name = "GeneratedLotWindowLotRow", .path = DeletePath::WindowLot, .answers = {kYes},
                          .saleKept = true, .cancelled = false, .lotGenerated = true, .lotKept = false},
        CoveredDeleteCase{.name = "GeneratedLotDeclined", .path = DeletePath::WindowOption, .answers = {kNo},
                          .saleKept = true, .cancelled = true, .lotGenerated = true},
        CoveredDeleteCase{.name = "GeneratedLotScreenSale", .path = DeletePath::ScreenSale, .answers = {kYes},
                          .saleKept = false, .cancelled = false, .lotGenerated = true, .lotKept = false,
                          .says = {kGeneratedLotGoes}},
        CoveredDeleteCase{.name = "GeneratedLotScreenClosingTrade", .path = DeletePath::ScreenClosing,
                          .answers = {kYes}, .saleKept = true, .cancelled = false, .lotGenerated = true,
                          .lotKept = false},
        CoveredDeleteCase{.name = "GeneratedLotScreenLot", .path = DeletePath::ScreenLot, .answers = {kYes},
                          .saleKept = true, .cancelled = false, .lotGenerated = true, .lotKept = false},
        CoveredDeleteCase{.name = "GeneratedLotUndo", .path = DeletePath::Undo, .answers = {}, .saleKept = true,
                          .cancelled = false, .lotGenerated = true, .lotKept = false},
        // Events recorded before generated/chosen was kept: each trade the
        // event names is asked about by name, and No keeps it.
        CoveredDeleteCase{.name = "UnrecordedScreenLotNoKeepsTheSale", .path = DeletePath::ScreenLot,
                          .answers = {kYes, kNo}, .saleKept = true, .cancelled = false, .lotKept = false,
                          .unrecorded = true,
                          .asksAbout = {"The Sell of 100 XYZ on 01/16/2009, Trans. ID {sale}"}},
        CoveredDeleteCase{.name = "UnrecordedScreenLotYesDeletesTheSale", .path = DeletePath::ScreenLot,
                          .answers = {kYes, kYes}, .saleKept = false, .cancelled = false, .lotKept = false,
                          .unrecorded = true},
        CoveredDeleteCase{.name = "UnrecordedWindowOptionRowKeepsBoth", .path = DeletePath::WindowOption,
                          .answers = {kYes, kNo, kNo}, .saleKept = true, .cancelled = false, .unrecorded = true,
                          .asksAbout = {"The Sell of 100 XYZ on 01/16/2009, Trans. ID {sale}",
                                        "The Buy of 100 XYZ on 11/03/2008, Trans. ID {lot}"}},
        CoveredDeleteCase{.name = "UnrecordedScreenSaleCancelled", .path = DeletePath::ScreenSale,
                          .answers = {kYes, kCancel}, .saleKept = true, .cancelled = true, .unrecorded = true}),
    [](const testing::TestParamInfo<CoveredDeleteCase>& info) { return std::string(info.param.name); });
