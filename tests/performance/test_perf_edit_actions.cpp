// Editing from the Performance screen: the dispatch of Add, Modify and
// Delete by view kind, the buttons, the context menus, closing a position,
// deleting a monitored position with its trade (together or not at all),
// deleting selected open lots, the option ROI entries and the price update,
// over the embedded database with the other parts' dialogs faked.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "model/accounts/HTrackedPositions.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/transactions/RemovedTransFile.h"
#include "performance/ChosenTransactionAdd.h"
#include "performance/COptionsROIEntryDlg.h"
#include "performance/HPerformanceActions.h"
#include "performance/PerfEditDialogs.h"
#include "screens/ChangeNotification.h"
#include "screens/PageRegistry.h"
#include "screens/maintenance/TransTypeChooserDlg.h"
#include "tests/performance/PerfListsFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using perftest::PerfListsTest;
using qmtest::Exec;
using qmtest::ScalarOf;
using Strings = std::vector<std::string>;

// The view's host as the actions see it: the screen's controls, with every
// message recorded (the delete request is only recorded).
class RecordingHost : public IPageHost {
 public:
  // Keeps a reference only, so the wrapped host must outlive this one.
  explicit RecordingHost(IPageHost& inner) : m_inner(inner) {}
  int SendPageMessage(int code, std::intptr_t arg) override {
    // Noted before the branch below, so delete requests appear among the codes too.
    codes.push_back(code);
    if (code == PageMsgDelete) {
      // The argument carries a pointer to the selection. It is copied because the sender need not
      // keep the selection after the call, and 0 is returned without passing the request on, so no
      // trade is deleted.
      deleted.push_back(*reinterpret_cast<const TransactionSelection*>(arg));
      return 0;
    }
    return m_inner.SendPageMessage(code, arg);
  }
  // Controls come from the wrapped host, so the actions read the same lists and date fields that a
  // test fills.
  ITextControl* GetTextControl(int id) const override { return m_inner.GetTextControl(id); }
  HDataControl* GetDataControl(int id) const override { return m_inner.GetDataControl(id); }
  HDateControl* GetDateControl(int id) const override { return m_inner.GetDateControl(id); }
  IDrawingControl* GetDrawingControl(int id) const override { return m_inner.GetDrawingControl(id); }
  IButtonControl* GetButtonControl(int id) const override { return m_inner.GetButtonControl(id); }
  void SyncFromCriteria() override { m_inner.SyncFromCriteria(); }

  std::vector<int> codes;
  std::vector<TransactionSelection> deleted;

 private:
  IPageHost& m_inner;
};

// Plays the page models that the actions show.
class PlayingHost : public WizardPageHost {
 public:
  // The caption is noted before the page is played, so a page that is cancelled at once still
  // counts as shown.
  int ShowPage(WizardPageModel& page) override {
    shown.push_back(page.Caption());
    return play ? play(page) : kAnswerCancel;
  }
  // Takes the user's part: it works the page through its model and returns the answer. While it is
  // empty, every page is cancelled.
  std::function<int(WizardPageModel&)> play;
  Strings shown;
};

// Joins the list fixture with fakes for the dialogs that the actions open. A test sets the view
// kind and the answers, runs an action, and then reads what was opened, the messages, the counters
// and the database.
class PerfEditActions : public PerfListsTest {
 protected:
  void SetUp() override {
    PerfListsTest::SetUp();
    qmtest::Messages().Clear();
    // The hooks are reset to their defaults first, so a hook not replaced below has the same value
    // in every test.
    PerformanceEditDialogs() = PerfEditDialogs();
    SetWizardPageHost(&m_pages);
    // Every other part's dialog records how it was opened and answers as told.
    PerfEditDialogs& dialogs = PerformanceEditDialogs();
    // The chooser always returns true with a stock and the action that the test has set; only the
    // filter it was opened with is recorded.
    dialogs.chooseTransactionType = [this](int filter, int& type, int& action) {
      calls.push_back("chooser " + std::to_string(filter));
      type = SecurityTypeStock;
      action = m_chosenAction;
      return true;
    };
    dialogs.transactionSheet = [this](const TransSheetRequest& request) {
      sheets.push_back(request);
      return m_answer;
    };
    dialogs.optionEvent = [this](int action) {
      calls.push_back("option event " + std::to_string(action));
      return m_answer;
    };
    dialogs.journalOut = [this] {
      calls.push_back("journal out");
      return m_answer;
    };
    dialogs.modifyTransaction = [this](const std::string& id, const std::string& action, const std::string& symbol,
                                       double qty, PackedTime) {
      // The quantity is recorded as text with its sign, so a short lot shows as "-100". The date
      // is left unnamed and does not appear in the record.
      calls.push_back("modify " + id + " " + action + " " + symbol + " " + FormatNumber(qty, false, 2, true));
      // This hook answers with a bool where the others return a dialog result, so only OK counts
      // as a change.
      return m_answer == platform::kIdOk;
    };
    // Only the second hook is set; it counts the times the pages are told of a change.
    SetRefreshHooks(nullptr, [this] { ++m_pagesNotified; });
  }
  void TearDown() override {
    // The page host and the dialog hooks refer to this fixture object, so they are taken away
    // before it is destroyed.
    SetWizardPageHost(nullptr);
    PerformanceEditDialogs() = PerfEditDialogs();
    SetRemovalStepHook(nullptr);
    PerfListsTest::TearDown();
  }

  // Every call builds new actions over the same recording host, so nothing is kept in the actions
  // from one call to the next; the results gather in the fixture.
  HPerformanceActions Actions() {
    HPerformanceActions::ViewHooks hooks;
    // The hook reads the member when it is called, so a test may change the view kind after the
    // actions were built.
    hooks.displayView = [this] { return m_viewKind; };
    hooks.onAccountChange = [this] { ++m_refreshes; };
    hooks.redrawChartFrame = [this] { ++m_frameRedraws; };
    return HPerformanceActions(m_recording, hooks);
  }

  // A list filled by hand: rows of the given cells.
  static void Fill(qmtest::FakeListControl& list, const std::vector<Strings>& rows) {
    HTable table;
    for (const Strings& row : rows) table.push_back(row);
    list.SetData(table);
  }
  // A risk monitor row: key, symbol and the transaction id in cell 15.
  static Strings RiskRow(const std::string& key, const std::string& symbol, const std::string& transId) {
    // Sixteen cells, because the transaction id sits in the last one, at index 15.
    Strings row(16);
    row[0] = key;
    row[1] = symbol;
    row[15] = transId;
    return row;
  }
  static void Select(qmtest::FakeListControl& list, const std::vector<int>& items) {
    // Clearing first means that an empty list of items leaves nothing selected.
    list.ClearSelection();
    for (size_t i = 0; i < items.size(); ++i) {
      // The first item becomes the current selection and the others are added to it.
      if (i == 0) list.SetCurSel(items[i]);
      else list.rows.AddToSelection(items[i]);
    }
  }
  // Stores a position of 100 tied to the given transaction and returns its id. The id is not set
  // here: InsertPosition puts it into the row, so it can be read only after the insert.
  static std::string OpenPosition(const std::string& symbol, const std::string& transId) {
    HPerfRow row;
    row.Set(HPerfRow::kPosDate, "01/15/2024 10:00:00");
    row.Set(HPerfRow::kSymName, symbol);
    row.Set(HPerfRow::kAcctId, "1");
    row.Set(HPerfRow::kPosType, "1");
    row.Set(HPerfRow::kPosOcm, "1");
    row.Set(HPerfRow::kPosEntryPrice, "10");
    row.Set(HPerfRow::kPosEntryLoss, "9");
    row.Set(HPerfRow::kPosCurrStop, "9");
    row.Set(HPerfRow::kPosPriceGoal, "12");
    row.Set(HPerfRow::kPosSize, "100");
    row.Set(HPerfRow::kTransId, transId);
    HPositionDAO positions;
    // EXPECT is used because the fatal ASSERT macros need a function that returns void.
    EXPECT_TRUE(positions.InsertPosition(row));
    return row.Get(HPerfRow::kPosId);
  }
  // Gives every message, confirmations included, so the count also shows whether the user was
  // asked at all.
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }

  RecordingHost m_recording{m_host};
  PlayingHost m_pages;
  int m_viewKind = 0;
  int m_refreshes = 0;
  int m_frameRedraws = 0;
  int m_pagesNotified = 0;
  int m_chosenAction = TransActionBuy;
  int m_answer = platform::kIdOk;
  Strings calls;
  std::vector<TransSheetRequest> sheets;
};

TEST_F(PerfEditActions, ClosingAShortLotPrefillsABuyToCoverOfItsSize) {
  ASSERT_TRUE(Symbol("SHT", SecurityTypeStock, 12.0));
  Trade("SHT", TransActionShortSale, 100, 10, "2024-01-06");
  Start();
  Show(PerfViewTypeUnreal);
  // Show fills the lists, but the actions ask the hook for the view kind, so both have to be set
  // to the same view.
  m_viewKind = PerfViewTypeUnreal;
  ASSERT_EQ(m_unrealized.GetCount(), 1);
  HRow shown;
  m_unrealized.GetRow(0, shown);
  // The list shows a short lot with a negative quantity, which the closing trade must not take
  // over as it is.
  ASSERT_EQ(shown[3], "-100");
  HPerformanceActions actions = Actions();
  const auto menu = actions.ContextMenu(ctl::kPerfUnrealizedList);
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].text, "Close this Position");
  // Nothing selected: nothing opens.
  actions.OnContextCommand(ctl::kPerfUnrealizedList, 1);
  EXPECT_TRUE(sheets.empty());

  m_unrealized.SetCurSel(0);
  // The trade date is the moment of the command. Taking the time before and after gives limits to
  // check it against without knowing the exact value.
  const PackedTime before = GetNowValue();
  actions.OnContextCommand(ctl::kPerfUnrealizedList, 1);
  const PackedTime after = GetNowValue();
  ASSERT_EQ(sheets.size(), 1u);
  const TransSheetRequest& sheet = sheets[0];
  // The sheet opens for a new trade: there is no key, and the values come in the prefilled row.
  EXPECT_EQ(sheet.mode, 9);
  EXPECT_EQ(sheet.key, "");
  ASSERT_TRUE(sheet.hasRow);
  // The sign is dropped: -100 in the list becomes a purchase of 100 that closes the lot.
  EXPECT_EQ(sheet.row.Get(TransColumnQty), "100");
  EXPECT_EQ(sheet.row.Get(TransColumnPos), "2");
  EXPECT_EQ(sheet.row.Get(TransColumnAction), std::to_string(TransActionBuyToCover));
  EXPECT_EQ(sheet.row.Get(TransColumnAcctId), "1");
  EXPECT_EQ(sheet.row.Get(TransColumnSymName), "SHT");
  // The price offered is the one in cell 4 of the list row, passed on as the same text.
  EXPECT_EQ(sheet.row.Get(TransColumnUnitPrice), shown[4]);
  const PackedTime tradeDate = StrToInt64(sheet.row.Get(TransColumnDtTrade));
  EXPECT_GE(tradeDate, before);
  EXPECT_LE(tradeDate, after);
  // The sheet answered OK once. The command without a selection adds no refresh.
  EXPECT_EQ(m_refreshes, 1);
}

TEST_F(PerfEditActions, AMonitoredPositionWithARestrictedTradeIsNotDeleted) {
  struct Case {
    bool locked;
    int type;
    const char* text;
  };
  // Two separate reasons to refuse: a locked group, even an automatic one, and a manual group that
  // is not locked. Each has its own text, telling the user to unlock or to ungroup.
  const Case cases[] = {
      {true, GroupTypeAuto,
       "Cannot delete the specified Position. Please unlock the associated open Transaction first using Change "
       "Groups View in the Groups Screen"},
      {false, GroupTypeManual,
       "Cannot delete the specified Position. Please ungroup the associated open Transaction first using Change "
       "Groups View in the Groups Screen"},
  };
  ASSERT_TRUE(Symbol("LCK", SecurityTypeStock, 12.0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    qmtest::Messages().Clear();
    const std::string buy = Trade("LCK", TransActionBuy, 100, 10, "2024-01-05");
    const std::string sale = Trade("LCK", TransActionSale, 100, 11, "2024-02-05");
    // Ties the purchase to its sale. Quantities are in millionths, so 100000000 is the whole lot
    // of 100.
    ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close, grp_locked) values (100000000, 100000000, 0, 0, 0, " +
                     std::to_string(c.type) + ", " + buy + ", " + sale + ", " + (c.locked ? "1" : "0") + ")"));
    const std::string position = OpenPosition("LCK", buy);
    // Delete works from the list row, so it needs both ids there: the position to remove and the
    // trade to check.
    Fill(m_risk, {RiskRow(position, "LCK", buy)});
    m_risk.SetCurSel(0);
    Actions().OnDelete();
    // The refusal is the only message, so the check comes before the user is asked to confirm.
    EXPECT_EQ(Shown(), Strings{c.text});
    EXPECT_EQ(ScalarOf("select count(*) from position_table where pos_id = " + position), "1");
    EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + buy), "1");
  }
}

// A monitored position whose trade is a lot a split made: Delete Position
// refuses with the corporate-action message, naming the split and the way,
// and asks nothing; the position and the lot stay.
TEST_F(PerfEditActions, AMonitoredPositionOfALotASplitMadeIsNotDeleted) {
  ASSERT_TRUE(Symbol("SPL", SecurityTypeStock, 12.0));
  // The split of 2 for 1 in trades: 100 at 20 are closed on the split date and 200 at 10 opened in
  // their place, both worth 2000.
  const std::string origin = Trade("SPL", TransActionBuy, 100, 20, "2024-01-05");
  const std::string closing = Trade("SPL", TransActionSale, 100, 20, "2024-03-01");
  const std::string made = Trade("SPL", TransActionBuy, 200, 10, "2024-03-01");
  // The ratio is the multiple over the divisor, both in millionths: 2000000 over 1000000 is 2 for
  // 1.
  ASSERT_TRUE(Exec("insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, sym_name, "
                   "sym_name_to, ca_record_date, ca_seq_num, ca_applied) values (0, 2000000, 1000000, "
                   "'2024-03-01 00:00:00', 'SPL', 'SPL', '2024-03-01 00:00:00', 1, 1)"));
  // Links the split with the trade that closed the old lot, the one that opened the new lot and
  // the original purchase. The highest event id is the row just inserted.
  ASSERT_TRUE(Exec("insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values "
                   "((select max(event_id) from corp_event_table), " + closing + ", " + made + ", " + origin + ")"));
  const std::string position = OpenPosition("SPL", made);
  Fill(m_risk, {RiskRow(position, "SPL", made)});
  m_risk.SetCurSel(0);
  // A Yes is waiting in case a confirmation appears; the deletion would then go ahead and the
  // checks below would fail.
  qmtest::Messages().Answer(platform::kIdYes);
  Actions().OnDelete();
  ASSERT_EQ(Shown().size(), 1u);
  // rfind with position 0 matches only at the start, so this checks how the message begins and
  // leaves its ending open.
  EXPECT_EQ(Shown()[0].rfind("Cannot modify or delete this Transaction.\nPlease use the Corporate Action dialog for "
                             "this purpose.\nThe Split of SPL on 03/01/2024 made this lot. To change or delete it, "
                             "delete that action in Edit/Symbol(s) - Corporate Actions",
                             0),
            0u)
      << Shown()[0];
  EXPECT_EQ(ScalarOf("select count(*) from position_table where pos_id = " + position), "1");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + made), "1");
}

TEST_F(PerfEditActions, AMonitoredPositionAndItsTradeAreDeletedTogetherOrNotAtAll) {
  ASSERT_TRUE(Symbol("FRE", SecurityTypeStock, 12.0));
  const std::string buy = Trade("FRE", TransActionBuy, 100, 10, "2024-01-05");
  const std::string position = OpenPosition("FRE", buy);
  Fill(m_risk, {RiskRow(position, "FRE", buy)});
  m_risk.SetCurSel(0);
  const std::string file = GetRemovedTransFilePath();
  // Any file from earlier is removed, so that its existence below depends on this test alone.
  std::filesystem::remove(file);

  // A removal that fails: both stay, and the user is told.
  ASSERT_TRUE(Exec("create trigger keep_trades before delete on trans_table for each row signal sqlstate '45000' "
                   "set message_text = 'kept'"));
  qmtest::Messages().Answer(platform::kIdYes);
  Actions().OnDelete();
  // The user confirms first and then hears of the failure. The trigger blocks the trade only, so
  // the position staying as well shows that the two deletions stand or fall together.
  EXPECT_EQ(Shown(), (Strings{"Are you sure you want to delete the selected position?",
                              "Unable to Delete Transaction(s)."}));
  EXPECT_EQ(ScalarOf("select count(*) from position_table where pos_id = " + position), "1");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + buy), "1");
  // A failed removal must not leave a record of a trade that is still in the database.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(m_refreshes, 0);
  // Dropped before the next attempts, since the later Yes could not succeed with the trigger in
  // place.
  ASSERT_TRUE(Exec("drop trigger keep_trades"));

  // No keeps both.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdNo);
  Actions().OnDelete();
  EXPECT_EQ(ScalarOf("select count(*) from position_table where pos_id = " + position), "1");

  // Yes removes both, the trade recorded in the month's file first.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  // The Delete key in the list has to take the same way as the Delete button, confirmation
  // included.
  Actions().OnKeyDown(ctl::kPerfRiskList, HPerformanceActions::kDeleteKey);
  EXPECT_EQ(Shown(), Strings{"Are you sure you want to delete the selected position?"});
  EXPECT_EQ(ScalarOf("select count(*) from position_table where pos_id = " + position), "0");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + buy), "0");
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("FRE"), std::string::npos);
  // Only the last attempt notified the other pages and refreshed the view; the failed one and the
  // one answered No did neither.
  EXPECT_EQ(m_pagesNotified, 1);
  EXPECT_EQ(m_refreshes, 1);
}

TEST_F(PerfEditActions, SelectedOpenLotsGoToTheScreenAsOneDeleteRequest) {
  m_viewKind = PerfViewTypeUnreal;
  std::vector<Strings> rows;
  for (int i = 0; i < 4; ++i) {
    // Cell 1 holds the symbol, cell 12 the action as a number and cell 14 the transaction id. Row
    // 2 alone is a short sale, and the ids run from 100 to 103.
    Strings row(15);
    row[1] = "S" + std::to_string(i);
    row[12] = std::to_string(i == 2 ? TransActionShortSale : TransActionBuy);
    row[14] = std::to_string(100 + i);
    rows.push_back(row);
  }
  Fill(m_unrealized, rows);
  // Leaves out row 1, so the request must hold 100, 102 and 103 but not 101.
  Select(m_unrealized, {0, 2, 3});
  Actions().OnDelete();
  ASSERT_EQ(m_recording.deleted.size(), 1u);
  const TransactionSelection& sent = m_recording.deleted[0];
  ASSERT_EQ(sent.size(), 3u);
  std::string action;
  // The request carries the action as its display text, while the list cell holds the number.
  GetEnumFriendlyString(action, "TransAction", TransActionShortSale);
  EXPECT_EQ(sent.at("102").symbol, "S2");
  EXPECT_EQ(sent.at("102").action, action);
  EXPECT_EQ(sent.count("101"), 0u);
  std::vector<int> selection;
  // The selection is cleared once the request has gone out, so a second Delete does not send the
  // same lots again.
  m_unrealized.GetSelection(selection);
  EXPECT_TRUE(selection.empty());
}

TEST_F(PerfEditActions, ModifyIsForOneRowAndDeleteForAny) {
  m_viewKind = 0;
  Fill(m_risk, {RiskRow("1", "A", ""), RiskRow("2", "B", "")});
  struct Case {
    std::vector<int> selected;
    bool modify;
    bool remove;
  };
  // Two rows allow only Delete, one row allows both, and no row allows neither.
  for (const Case& c : {Case{{0, 1}, false, true}, Case{{1}, true, true}, Case{{}, false, false}}) {
    Select(m_risk, c.selected);
    const auto states = Actions().UpdateButtons();
    EXPECT_EQ(states.modify, c.modify) << c.selected.size();
    EXPECT_EQ(states.remove, c.remove) << c.selected.size();
  }
  // Without the transaction sheet Add and Modify are off, and so are the
  // row menu's Modify and Close; Delete stays.
  PerformanceEditDialogs().transactionSheet = nullptr;
  Select(m_risk, {1});
  EXPECT_FALSE(Actions().UpdateButtons().add);
  EXPECT_FALSE(Actions().UpdateButtons().modify);
  std::vector<std::pair<std::string, bool>> items;
  // Separators have no text or state of interest here, so only the real entries are compared.
  for (const auto& item : Actions().ContextMenu(ctl::kPerfRiskList))
    if (!item.separator) items.emplace_back(item.text, item.enabled);
  EXPECT_EQ(items, (std::vector<std::pair<std::string, bool>>{
                       {"Modify Position", false}, {"Delete Position", true}, {"Close this Position", false}}));
}

TEST_F(PerfEditActions, MarketTimingNeedsAWeekThatEndsByToday) {
  m_viewKind = 15;
  // The whole part of an OLE date is the day and the fraction the time, so taking the floor below
  // gives midnight of today.
  const COleDateTime today = HDateTimeToOleDate(GetNowValue());
  struct Case {
    double fromDaysAgo;
    double toDaysAgo;
    const char* message;  // null: accepted
  };
  // Both ends count: from 30 to 25 days ago is 30 - 25 + 1 = 6 days, one short of a week. The
  // range from 5 days ago to 3 days ahead is long enough, so only its end in the future is at
  // fault.
  const Case cases[] = {
      {30, 25, HPerformanceActions::kShortRangeMessage},  // 6 days inclusive
      {30, 24, nullptr},                                  // 7 days
      {5, -3, HPerformanceActions::kFutureRangeMessage},
      {6, 0, nullptr},                                    // ending today
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fromDaysAgo);
    qmtest::Messages().Clear();
    m_recording.codes.clear();
    m_from.has = m_to.has = true;
    m_from.value = COleDateTime(std::floor(today.m_dt) - c.fromDaysAgo);
    m_to.value = COleDateTime(std::floor(today.m_dt) - c.toDaysAgo);
    Actions().UpdatePrices();
    if (c.message) {
      EXPECT_EQ(Shown(), Strings{c.message});
      // A refused range must not reach the screen at all.
      EXPECT_TRUE(m_recording.codes.empty());
    } else {
      EXPECT_TRUE(Shown().empty());
      // An accepted range sends exactly one message, and the screen does the rest.
      EXPECT_EQ(m_recording.codes, std::vector<int>{PageMsgPricesUpdated});
    }
  }
}

TEST_F(PerfEditActions, OtherActionsOpenTheirDialogs) {
  // The price update of view 2 names the option and its underlying per row.
  m_viewKind = 2;
  // Nine cells are enough for the two that matter: cell 1 is the option and cell 4 its underlying.
  Strings first(9), second(9);
  first[1] = "IBM 100C";
  first[4] = "IBM";
  second[1] = "IBM 90C";
  second[4] = "IBM";
  Fill(m_roi, {first, second});
  // The symbols come row by row, option before underlying, and repeats are kept: IBM appears once
  // for each of its options.
  EXPECT_EQ(Actions().PriceUpdateSymbols(), (Strings{"IBM 100C", "IBM", "IBM 90C", "IBM"}));
  Actions().UpdatePrices();
  // No play function is set, so the page is shown and cancelled at once.
  EXPECT_EQ(m_pages.shown, Strings{"Update Market Prices"});
  EXPECT_TRUE(m_recording.codes.empty());  // cancelled: nothing more

  // Add in view 3 by the chosen action.
  m_viewKind = PerfViewTypeUnreal;
  struct Case {
    int action;
    const char* call;     // the dialog opened; null: refused
  };
  // The first two actions have no dialog here and are refused after the choice; the other two have
  // dialogs of their own and do not use the transaction sheet.
  for (const Case& c : {Case{TransActionCashReturned, nullptr}, Case{TransActionCurConv, nullptr},
                        Case{TransActionExerciseCall, "option event 13"}, Case{TransActionJournalOut, "journal out"}}) {
    SCOPED_TRACE(c.action);
    qmtest::Messages().Clear();
    calls.clear();
    m_chosenAction = c.action;
    Actions().OnAdd();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "chooser 0");
    if (c.call) {
      EXPECT_EQ(calls, (Strings{"chooser 0", c.call}));
      EXPECT_TRUE(Shown().empty());
    } else {
      // Only the chooser was recorded, so a refused action opens nothing after it.
      EXPECT_EQ(calls.size(), 1u);
      EXPECT_EQ(Shown(), Strings{HPerformanceActions::kInvalidActionMessage});
    }
  }
  m_chosenAction = TransActionBuy;
  Actions().OnAdd();
  ASSERT_EQ(sheets.size(), 1u);
  // Mode -1 is the plain add, with no list row behind it.
  EXPECT_EQ(sheets[0].mode, -1);
  EXPECT_EQ(sheets[0].action, TransActionBuy);

  // The Edit menu's watch list entry: opening actions only, mode 4.
  sheets.clear();
  calls.clear();
  Actions().OnEditCommand(32819);
  // The chooser gets filter 2 here instead of the 0 used by Add in the open lots view.
  EXPECT_EQ(calls, Strings{"chooser 2"});
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].mode, 4);
}

TEST_F(PerfEditActions, ATradeThatMayNotChangeOpensTheSheetInItsRestrictedMode) {
  ASSERT_TRUE(Symbol("LCK", SecurityTypeStock, 12.0));
  ASSERT_TRUE(Symbol("FRE", SecurityTypeStock, 12.0));
  const std::string buy = Trade("LCK", TransActionBuy, 100, 10, "2024-01-05");
  const std::string sale = Trade("LCK", TransActionSale, 100, 11, "2024-02-05");
  ASSERT_TRUE(Exec("insert into grp_table (grp_qty, grp_open_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                   "trans_id_open, trans_id_close, grp_locked) values (100000000, 100000000, 0, 0, 0, " +
                   std::to_string(GroupTypeAuto) + ", " + buy + ", " + sale + ", 1)"));
  const std::string position = OpenPosition("LCK", buy);
  // This lot is in no group. Its list row below leaves the transaction id empty, so the sheet can
  // be opened only by the position.
  const std::string free = OpenPosition("FRE", Trade("FRE", TransActionBuy, 10, 10, "2024-01-05"));
  Fill(m_risk, {RiskRow(position, "LCK", buy), RiskRow(free, "FRE", "")});
  m_viewKind = 0;
  m_risk.SetCurSel(0);
  Actions().OnDoubleClick(ctl::kPerfRiskList);
  ASSERT_EQ(sheets.size(), 1u);
  // With a locked trade the sheet opens in mode 14 and its key is the transaction.
  EXPECT_EQ(sheets[0].mode, 14);
  EXPECT_EQ(sheets[0].key, buy);
  EXPECT_EQ(Shown().size(), 1u);  // the restriction's own message
  m_risk.SetCurSel(1);
  Actions().OnModify();
  ASSERT_EQ(sheets.size(), 2u);
  // Without a restriction the mode is 3 and the key is the id of the position, not of a trade.
  EXPECT_EQ(sheets[1].mode, 3);
  EXPECT_EQ(sheets[1].key, free);
}

TEST_F(PerfEditActions, TheWatchListMenuOpensAPosition) {
  m_viewKind = 1;
  // A watched position has no trade yet, so its transaction cell is empty.
  Fill(m_risk, {RiskRow("42", "WAT", "")});
  const auto menu = Actions().ContextMenu(ctl::kPerfRiskList);
  ASSERT_EQ(menu.size(), 4u);
  EXPECT_EQ(menu[0].text, "Modify Position");
  EXPECT_EQ(menu[1].text, "Delete Position");
  EXPECT_TRUE(menu[2].separator);
  EXPECT_EQ(menu[3].text, "Open this Position");
  // The command number is fixed by meaning, not by place: opening is 3 although it is the fourth
  // entry, after the separator.
  EXPECT_EQ(menu[3].command, 3);
  m_risk.SetCurSel(0);
  Actions().OnContextCommand(ctl::kPerfRiskList, 3);
  ASSERT_EQ(sheets.size(), 1u);
  // Opening hands the sheet the id of the watched position as its key.
  EXPECT_EQ(sheets[0].mode, 10);
  EXPECT_EQ(sheets[0].key, "42");
  EXPECT_EQ(m_refreshes, 1);
}

TEST_F(PerfEditActions, AnOptionAddedThroughTheRoiDialogIsListed) {
  ASSERT_TRUE(Symbol("IBM", SecurityTypeStock, 150.0));
  ASSERT_TRUE(Symbol("IBM 100C", SecurityTypeCall, 4.5, "IBM", 100.0));
  // Takes both symbols off the ROI list, so that the option can get there only through the dialog.
  ASSERT_TRUE(Exec("update sym_table set sym_show_roi = 0"));
  Start();
  Show(PerfViewTypeOptionsROI);
  EXPECT_EQ(m_roi.GetCount(), 0);
  m_viewKind = PerfViewTypeOptionsROI;
  // Plays the user in the ROI dialog: checks the symbol offered, switches to own prices, types
  // both and presses Add. Any other page is cancelled.
  m_pages.play = [](WizardPageModel& page) {
    auto* dialog = dynamic_cast<COptionsROIEntryDlg*>(&page);
    if (!dialog) return kAnswerCancel;
    EXPECT_EQ(dialog->SymbolText(), "IBM 100C");
    dialog->OnUserSource();
    dialog->SetOptionPriceText("5");
    dialog->SetStockPriceText("151");
    dialog->OnAddModify();
    // The host answers Cancel although the dialog has stored the prices. The refresh expected
    // below must therefore not be skipped because of that answer.
    return kAnswerCancel;
  };
  Actions().OnAdd();
  EXPECT_EQ(m_refreshes, 1);
  Show(PerfViewTypeOptionsROI);
  EXPECT_EQ(Column(m_roi, 1), Strings{"IBM 100C"});

  // Removed again from the list.
  m_roi.SetCurSel(0);
  qmtest::Messages().Answer(platform::kIdYes);
  Actions().OnDelete();
  // Deleting here only clears the flag; the query still finds the symbol's row.
  EXPECT_EQ(ScalarOf("select sym_show_roi from sym_table where sym_name = 'IBM 100C'"), "0");
  EXPECT_EQ(m_refreshes, 2);
}

}  // namespace

namespace {

TEST_F(PerfEditActions, ModifyingAnOpenLotGoesToTheTransactionsView) {
  m_viewKind = PerfViewTypeUnreal;
  // Fifteen cells, the last being the transaction id; 12 holds the action as a number and 13 the
  // trade date.
  Strings lot(15);
  lot[1] = "SHT";
  lot[3] = "-100";
  lot[12] = std::to_string(TransActionShortSale);
  lot[13] = "01/06/2024";
  lot[14] = "77";
  Fill(m_unrealized, {lot, lot});
  Select(m_unrealized, {0, 1});
  Actions().OnModify();  // two rows: nothing
  EXPECT_TRUE(calls.empty());
  Select(m_unrealized, {1});
  Actions().OnModify();
  std::string action;
  GetEnumFriendlyString(action, "TransAction", TransActionShortSale);
  // The lot is passed on as the list shows it, with the sign of its quantity kept, unlike closing
  // it, which sends 100. The action goes as its display text.
  EXPECT_EQ(calls, Strings{"modify 77 " + action + " SHT -100"});
  EXPECT_EQ(m_refreshes, 1);
  // The Transactions view changed nothing: no refresh.
  m_answer = platform::kIdCancel;
  Actions().OnDoubleClick(ctl::kPerfUnrealizedList);
  // The double click did open the Transactions view again; just the refresh is left out.
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(m_refreshes, 1);
}

}  // namespace

namespace {

TEST_F(PerfEditActions, ClosingAnOptionLotReadsTheOptionsListsCells) {
  ASSERT_TRUE(Symbol("XYZ", SecurityTypeStock, 50.0));
  ASSERT_TRUE(Symbol("XYZ 50C", SecurityTypeCall, 2.5, "XYZ", 50.0));
  m_viewKind = PerfViewTypeOptionRisk;
  std::string bought;
  // This list shows the action as text, so closing has to turn it back into a number before the
  // rules can be asked.
  GetEnumFriendlyString(bought, "TransAction", TransActionBuyCall);
  // The layout differs from the open lots list: symbol in cell 2, quantity in 5 and price in 6.
  // Cell 14 is the account here, where the open lots list has the transaction id.
  Strings lot(15);
  lot[0] = "55";
  lot[1] = "01/06/2024 10:00:00";
  lot[2] = "XYZ 50C";
  lot[4] = bought;
  lot[5] = "3";
  lot[6] = "2.50";
  lot[14] = "1";
  Fill(m_options, {lot});
  // In view 4 the options list offers to close; in view 7 it shows closed pairs.
  m_viewKind = PerfViewTypeOptionGLSummary;
  EXPECT_TRUE(Actions().ContextMenu(ctl::kPerfOptionsList).empty());
  m_viewKind = PerfViewTypeOptionRisk;
  ASSERT_EQ(Actions().ContextMenu(ctl::kPerfOptionsList).size(), 1u);
  m_options.SetCurSel(0);
  Actions().OnContextCommand(ctl::kPerfOptionsList, 1);
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].mode, 9);
  // The closing action is taken from the rules for the security type and the opening action, so it
  // follows any change to them.
  EXPECT_EQ(sheets[0].row.Get(TransColumnAction),
            std::to_string(HSecurityTypeRules::GetFirstClosingAction(SecurityTypeCall, TransActionBuyCall)));
  // Guards against rules that give back the opening action, which the comparison above would
  // accept.
  EXPECT_NE(sheets[0].row.Get(TransColumnAction), std::to_string(TransActionBuyCall));
  EXPECT_EQ(sheets[0].row.Get(TransColumnQty), "3");
  EXPECT_EQ(sheets[0].row.Get(TransColumnUnitPrice), "2.50");
  EXPECT_EQ(sheets[0].row.Get(TransColumnAcctId), "1");
  EXPECT_EQ(sheets[0].row.Get(TransColumnSymName), "XYZ 50C");
}

TEST_F(PerfEditActions, TheChosenActionOpensItsDialog) {
  // Every value the chooser may give, by the dialog it opens.
  for (int action = -1; action <= TransActionAutoAssignPut; ++action) {
    SCOPED_TRACE(action);
    qmtest::Messages().Clear();
    calls.clear();
    sheets.clear();
    // A bond is passed whatever the action, to show that the security type reaches the sheet
    // unchanged and does not decide which dialog opens.
    const int answer = OpenAddDialogForAction(SecurityTypeBond, action);
    // The option events form one unbroken range of values, so the first and last are enough to
    // recognise them.
    if (action >= TransActionExerciseCall && action <= TransActionExpireSalePutOpen) {
      EXPECT_EQ(calls, Strings{"option event " + std::to_string(action)});
    } else if (action == TransActionJournalOut) {
      EXPECT_EQ(calls, Strings{"journal out"});
    } else if (action < 0 || action == TransActionCashReturned || action == TransActionCurConv ||
               action > TransActionRetOfCapRemind) {
      EXPECT_EQ(Shown(), Strings{HPerformanceActions::kInvalidActionMessage});
      EXPECT_EQ(answer, platform::kIdCancel);
      EXPECT_TRUE(calls.empty());
      EXPECT_TRUE(sheets.empty());
      // A refusal answers Cancel, so the common checks below, which expect the dialog's own answer
      // and no message, do not apply.
      continue;
    } else {
      ASSERT_EQ(sheets.size(), 1u);
      EXPECT_EQ(sheets[0].mode, -1);
      EXPECT_EQ(sheets[0].securityType, SecurityTypeBond);
      EXPECT_EQ(sheets[0].action, action);
    }
    EXPECT_EQ(answer, m_answer);
    EXPECT_TRUE(Shown().empty());
  }
}

TEST_F(PerfEditActions, AddRunsTheRealChooserBeforeItsDialog) {
  ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
  // The real chooser replaces the fake, so calls no longer holds a "chooser" entry and the choice
  // is made through the page host instead.
  PerformanceEditDialogs().chooseTransactionType = &TransTypeChooserDlg::Choose;
  // The user picks the action of that text under the security type.
  auto pick = [this](int type, std::string text) {
    // Type and text are captured by value because the page is played after pick has returned and
    // its parameters are gone.
    m_pages.play = [type, text](WizardPageModel& shown) {
      auto* dialog = dynamic_cast<TransTypeChooserDlg*>(&shown);
      if (!dialog) return kAnswerCancel;
      // Looks for the text only under the wanted security type, since different types may use the
      // same wording, and picks it by a double click on its two indices.
      for (size_t t = 0; t < dialog->Tree().size(); ++t) {
        if (dialog->Tree()[t].securityType != type) continue;
        for (size_t a = 0; a < dialog->Tree()[t].actions.size(); ++a)
          if (dialog->Tree()[t].actions[a].text == text) dialog->OnDblClk(static_cast<int>(t), static_cast<int>(a));
      }
      // If the text was not found the dialog has not ended, and the page is left as with Cancel.
      // That is how an entry that is not offered shows up below.
      return dialog->HasEnded() ? dialog->EndResult() : kAnswerCancel;
    };
  };
  m_viewKind = PerfViewTypeUnreal;
  pick(SecurityTypeStock, "Buy... (Long Open)");
  Actions().OnAdd();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].mode, -1);
  EXPECT_EQ(sheets[0].securityType, SecurityTypeStock);
  EXPECT_EQ(sheets[0].action, TransActionBuy);
  EXPECT_EQ(m_refreshes, 1);
  // The stock's Journal Out opens its own dialog; the option's expiry
  // reminder, which no dialog enters, is not there to pick.
  pick(SecurityTypeStock, "Journal Out...");
  Actions().OnAdd();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(sheets.size(), 1u);
  // The choice went straight to the journal's own dialog, and the count of sheets above did not
  // grow.
  EXPECT_EQ(calls, Strings{"journal out"});
  calls.clear();
  pick(SecurityTypeCall, "Call Expired Worthless - Reminder...");
  Actions().OnAdd();
  EXPECT_EQ(Shown(), Strings{});
  EXPECT_EQ(sheets.size(), 1u);
  // Nothing was picked, so the add stopped at the chooser without a message.
  EXPECT_TRUE(calls.empty());
  // The position monitor's Add: opening actions only, the sheet in mode 2.
  m_viewKind = 0;
  pick(SecurityTypeCall, "Sell Call to Open...");
  Actions().OnAdd();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[1].mode, 2);
  EXPECT_EQ(sheets[1].securityType, SecurityTypeCall);
  EXPECT_EQ(sheets[1].action, TransActionSaleCallToOpen);
  // A closing action is not there to pick in that mode: the chooser is left
  // with Cancel and nothing opens.
  pick(SecurityTypeCall, "Sell Call...");
  Actions().OnAdd();
  EXPECT_EQ(sheets.size(), 2u);
  // One title for each of the five adds, including the two in which nothing could be picked. The
  // parentheses make five copies of the text; braces would not.
  EXPECT_EQ(m_pages.shown, (Strings(5, "Select Transaction Type")));
}

}  // namespace
