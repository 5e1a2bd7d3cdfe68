/*
 * Checks how HOptionEventProcessor turns the expiry, exercise or assignment of an option into a
 * closing trade, a pair and an event row, and what it leaves behind when a step is refused. A
 * typical test stores trades with Add, calls LoadManager so that the in-memory groupings know
 * them, names the stock trade and covering lot if there are any, and then runs SetEvent,
 * ProcessAutoEvents or AutoExpire. The outcome is read back from the tables, from the fixed
 * grouping and from the recorded messages, which the steps of one test share. Failures are
 * provoked by Refuse, which plants a database trigger that can be dropped again by its name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/TransactionScope.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/events/HOptionEventProcessor.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/events/OptionEventFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestHelpers.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;
using eventtest::Trade;
using qmtest::Messages;

// Compared as a whole with the recorded message, so the line break and the wording both count.
const char* const kLessThanOne =
    "Selected Quantities will result an event on less than 1 contract.\nOperation on less than one contract is not "
    "allowed.";

// A trade editor that stores the prepared trade as it was loaded, or is
// cancelled.
class ScriptedEditor : public OptionTradeEditor {
 public:
  // The answer is what ShowModal returns: the tests below use 1 for an editor whose trade is
  // stored and 2 for one that is cancelled.
  explicit ScriptedEditor(int answer) : m_answer(answer) {}
  // Records whether the processor asked for mode 0 with an empty text; a later call with other
  // arguments would turn the flag false again.
  void Prepare(int mode, const std::string& text) override { m_prepared = mode == 0 && text.empty(); }
  // Keeps a copy of the first record for Save and ignores the second.
  void Load(const TransRecord& trade, const TransRecord&) override { m_trade = trade; }
  // Counts the calls, so a test can tell an editor that was cancelled (1) from one that was never
  // reached (0).
  int ShowModal() override {
    ++m_shown;
    return m_answer;
  }
  // Stands in for the user pressing save: it works on a copy of the loaded trade, computes the
  // total without any commission and inserts the row itself. The id is read from the record after
  // the insert, and an empty string reports that the insert failed.
  std::string Save() override {
    TransRecord rec = m_trade;
    rec.Set(TransColumnType, "1");
    // The factor 100 is the shares per contract: a price of 3.5 on 1 contract gives a total of
    // 350.
    rec.Set(TransColumnTotal, FormatNumber(StrToDouble(rec.Get(TransColumnUnitPrice)) * 100 *
                                               StrToDouble(rec.Get(TransColumnQty)), false, 6, true));
    HTransDAO store;
    return store.Insert(rec) ? rec.Get(TransColumnId) : std::string();
  }
  bool m_prepared = false;
  int m_shown = 0;
  TransRecord m_trade;

 private:
  int m_answer;
};

class OptionEventProcessorTest : public eventtest::OptionEventFixture {};

// Expiry of equity options: a closing trade of the expired action with
// nothing but its quantity, dated the expiry; an option group that carries
// the premium as gain or loss; an Expire event without generated trade.
TEST_F(OptionEventProcessorTest, ExpiryWritesClosingTradePairAndEvent) {
  // The gain carries a sign: what was paid for a bought option is lost at expiry, what was
  // received for a sold one is kept.
  struct Case {
    int action;
    std::string symbol;
    double qty, price, commission, total;
    int closeAction;
    double gain;
  };
  // The totals include the commission: 2 contracts at 1.5 cost 300 plus 10, so 310 is lost; 1
  // contract at 2 brings 200 less 5, so 195 is gained.
  const Case cases[] = {
      {TransActionBuyCall, "QQC", 2, 1.5, 10, 310, TransActionExpireBuyCall, -310},
      {TransActionSalePutToOpen, "QQP", 1, 2, 5, 195, TransActionExpireSalePutOpen, 195},
  };
  // Raised by 10 before each use, so the cases get ids 101 and 111. The rows of the first case
  // stay stored during the second, which is why the queries below are tied to one closing trade.
  int id = 91;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    id += 10;
    Add({.id = id, .symbol = c.symbol, .action = c.action, .when = kOpened, .qty = c.qty, .price = c.price,
         .total = c.total, .commission = c.commission});
    LoadManager();
    HOptionEventProcessor processor;
    // A selected quantity of 0 closes the whole position: the closing trade is expected to carry
    // the full quantity of the case.
    ASSERT_TRUE(processor.SetEvent(EventTypeExpire, ExpiryDate(), nullptr, std::to_string(id), 0, 0));
    const int closing = ClosingOf(id);
    ASSERT_NE(closing, 0);
    EXPECT_EQ(Stored(closing, "trans_action"), std::to_string(c.closeAction));
    EXPECT_DOUBLE_EQ(Amount("select trans_qty from trans_table where trans_id = " + std::to_string(closing)), c.qty);
    for (const char* column : {"trans_unitprice", "trans_commission", "trans_total"})
      EXPECT_EQ(Stored(closing, column), "0") << column;
    EXPECT_EQ(StoredDate(closing), kExpiry);
    EXPECT_EQ(ScalarOf("select grp_type from grp_table where trans_id_close = " + std::to_string(closing)),
              std::to_string(GroupTypeQMManagedOption));
    EXPECT_DOUBLE_EQ(GroupGain(id, closing), c.gain);
    // IFNULL is needed because concat returns NULL as soon as one argument is NULL, which would
    // hide the event type and the date.
    EXPECT_EQ(ScalarOf("select concat(event_type, '/', IFNULL(gen_trans_id, 'NULL'), '/', event_date) from "
                       "event_table where trans_id = " + std::to_string(closing)),
              std::string("6/NULL/") + kExpiry);
    // The pair joined the fixed grouping.
    HTaxGroupPair* pair = FixedPairOf(std::to_string(closing));
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_GroupType, GroupTypeQMManagedOption);
    EXPECT_DOUBLE_EQ(pair->m_Quantity, c.qty);
  }
}

// A selected quantity below one contract is refused with the message (and
// silently in automatic processing); a fraction above one is cut to whole
// contracts.
TEST_F(OptionEventProcessorTest, SelectedQuantityBelowOneIsRefusedAndFractionsAreCut) {
  // Three contracts, so that a cut from 2.7 to 2 can be told from closing the whole position.
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 3, .price = 1, .total = 300});
  LoadManager();
  {
    HOptionEventProcessor processor;
    // The refusal is not reported as a failure: SetEvent returns true although nothing is written,
    // so the message and the unchanged tables are what prove it.
    EXPECT_TRUE(processor.SetEvent(EventTypeExpire, ExpiryDate(), nullptr, "101", 0.5, 0));
    ASSERT_EQ(Messages().Messages().size(), 1u);
    EXPECT_EQ(Messages().Messages()[0].text, kLessThanOne);
    EXPECT_EQ(Count("trans_table"), "1");
    EXPECT_EQ(Count("grp_table"), "0");
    EXPECT_EQ(Count("event_table"), "0");
  }
  {
    // Drops the message of the first block; otherwise the check for no messages below would see
    // it.
    Messages().Clear();
    HOptionEventProcessor processor;
    ASSERT_TRUE(processor.SetEvent(EventTypeExpire, ExpiryDate(), nullptr, "101", 2.7, 0));
    EXPECT_TRUE(Messages().Messages().empty());
    const int closing = ClosingOf(101);
    ASSERT_NE(closing, 0);
    EXPECT_DOUBLE_EQ(Amount("select trans_qty from trans_table where trans_id = " + std::to_string(closing)), 2);
    EXPECT_DOUBLE_EQ(Amount("select grp_qty from grp_table where trans_id_close = " + std::to_string(closing)), 2);
    // The loss covers the closed contracts alone: 2 of the 3 bought at 1, times 100, is 200.
    EXPECT_DOUBLE_EQ(GroupGain(101, closing), -200);
  }
}

// In automatic processing a quantity below one contract is skipped without
// a message.
TEST_F(OptionEventProcessorTest, AutomaticQuantityBelowOneIsSkippedSilently) {
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 1, .total = 100});
  LoadManager();
  HOptionEventProcessor processor;
  // The quantity arrives as text here; 0.5 is skipped and the call still returns true, so a
  // skipped row does not count as a failed one.
  EXPECT_TRUE(processor.ProcessAutoEvents({AutoOptionEvent(EventTypeExercise, "101", "0.5", "01/17/2004", 0)}));
  EXPECT_TRUE(Messages().Messages().empty());
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("event_table"), "0");
}

TEST_F(OptionEventProcessorTest, TradeListsHoldNumbersOnly) {
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 1, .total = 100});
  // Trade 101 exists, so a list read only as far as its first number would close it and change the
  // counts below. The last entry shows that an empty element between two commas is refused as
  // well.
  for (const char* list : {"101 or 1=1", "101; delete from trans_table", "abc", "101,,102"}) {
    HOptionEventProcessor processor;
    EXPECT_FALSE(processor.SetEvent(EventTypeExpire, ExpiryDate(), nullptr, list, 0, 0)) << list;
  }
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("event_table"), "0");
}

// An assignment of a written put onto the Buy that the dialog wrote with
// the premium in its exercise/assignment adjustment: the premium lowers the
// stock's basis; undoing the event without children takes it out again.
TEST_F(OptionEventProcessorTest, AssignmentKeepsThePremiumOnTheStockTrade) {
  // The premium is 1 contract at 2.5, which is 250, less the commission of 5, giving 245.
  Add({.id = 101, .symbol = "QQP", .action = TransActionSalePutToOpen, .when = kOpened, .qty = 1, .price = 2.5,
       .total = 245, .commission = 5});
  // The adjustment is already in the total: 100 shares at 50 make 5000, less the premium of 245 is
  // 4755.
  Add({.id = 102, .symbol = "QQ", .action = TransActionBuy, .when = kExpiry, .qty = 100, .price = 50,
       .total = 4755, .exAssAdj = -245});
  LoadManager();
  HOptionEventProcessor processor;
  // The stock trade has to be named before SetEvent, which records it as the generated trade of
  // the event; the query on gen_trans_id below expects 102.
  processor.SetStockTrade(100, "102");
  ASSERT_TRUE(processor.SetEvent(EventTypeAssign, ExpiryDate(), nullptr, "101", 1, 0));
  const int closing = ClosingOf(101);
  ASSERT_NE(closing, 0);
  EXPECT_EQ(Stored(closing, "trans_action"), std::to_string(TransActionAssignPut));
  EXPECT_EQ(Stored(closing, "trans_total"), "0");
  EXPECT_EQ(ScalarOf("select grp_type from grp_table where trans_id_close = " + std::to_string(closing)),
            std::to_string(GroupTypeQMManagedOption));
  const std::string event =
      ScalarOf("select event_id from event_table where event_type = 5 and trans_id = " + std::to_string(closing));
  EXPECT_EQ(ScalarOf("select gen_trans_id from event_table where event_id = " + event), "102");
  // Still 4755 after the event: the premium was in the stored total beforehand and must not be
  // applied a second time.
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 102"), 4755);

  // The undo takes the adjustment of -245 out of the total, 4755 + 245 = 5000, and deletes the
  // closing trade while the option's opening trade stays.
  ASSERT_TRUE(UndoOptionEvent(event, TransActionAssignPut, "QQP", true, true));
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 102"), 0);
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 102"), 5000);
  EXPECT_TRUE(Exists(101));
  EXPECT_FALSE(Exists(closing));
}

// A bought call exercised by hand closes with 13; automatically with 53, its
// event naming the option trade and no premium moved.
TEST_F(OptionEventProcessorTest, ManualAndAutomaticExerciseActions) {
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 2, .total = 200});
  // The Buy carries the premium of the exercised call: 100 shares at 50 plus 200 is 5200.
  Add({.id = 102, .symbol = "QQ", .action = TransActionBuy, .when = kExpiry, .qty = 100, .price = 50,
       .total = 5200, .exAssAdj = 200});
  Add({.id = 103, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 2,
       .total = 200});
  LoadManager();
  {
    HOptionEventProcessor processor;
    processor.SetStockTrade(100, "102");
    ASSERT_TRUE(processor.SetEvent(EventTypeExercise, ExpiryDate(), nullptr, "101", 1, 0));
    // The closing trade is found through its event, because its id is given out by the store and
    // not known here.
    EXPECT_EQ(ScalarOf("select t.trans_action from trans_table t, event_table e where e.trans_id = t.trans_id and "
                       "e.gen_trans_id = 102"),
              std::to_string(TransActionExerciseCall));
  }
  {
    qmtest::RecordingProgress progress;
    HOptionEventProcessor processor;
    ASSERT_TRUE(processor.ProcessAutoEvents({AutoOptionEvent(EventTypeExercise, "103", "1", "01/17/2004 16:00:00", 0)}));
    // The event is looked up by 103, the option trade itself, since no stock trade was named for
    // the automatic exercise.
    EXPECT_EQ(ScalarOf("select t.trans_action from trans_table t, event_table e where e.trans_id = t.trans_id and "
                       "e.gen_trans_id = 103"),
              std::to_string(TransActionAutoExerciseCall));
    EXPECT_EQ(progress.Window().Texts().back(), "Process finished.");
    EXPECT_EQ(progress.Window().Percents().back(), 100);
  }
  // Neither exercise may move the stored total, which held the premium of 200 from the start.
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 102"), 5200);
}

// A covered assignment writes the cover event and the assign event with
// consecutive ids, also when the server's counter was pushed ahead, and the
// cover group carries the lot's fees prorated to the shares.
TEST_F(OptionEventProcessorTest, CoveredAssignmentWritesConsecutiveEventsAndTheCoverGroup) {
  // The first round runs with the counter as it stands, the second after it was raised to 500; the
  // base of 100 or 110 keeps the trade ids of the rounds apart.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int base = 100 + round * 10;
    if (round == 1) ASSERT_TRUE(Exec("alter table event_table auto_increment = 500"));
    Add({.id = base + 1, .symbol = "QQC", .action = TransActionSaleCallToOpen, .when = kOpened, .qty = 2,
         .price = 1, .total = 200});
    // The lot is larger than the assignment needs, 500 shares against 200, so the commission of 10
    // has to be split.
    Add({.id = base + 2, .symbol = "QQ", .action = TransActionBuy, .when = "2003-06-02 10:00:00", .qty = 500,
         .price = 40, .total = 20010, .commission = 10});
    Add({.id = base + 3, .symbol = "QQ", .action = TransActionSale, .when = kExpiry, .qty = 200, .price = 55,
         .total = 11200, .exAssAdj = 200});
    LoadManager();
    HOptionEventProcessor processor;
    // Both the Sell and the covering lot are handed over before SetEvent; the cover pair below
    // joins exactly these two trades.
    processor.SetStockTrade(200, std::to_string(base + 3));
    processor.SetCoverLot(std::to_string(base + 2));
    ASSERT_TRUE(processor.SetEvent(EventTypeAssign, ExpiryDate(), nullptr, std::to_string(base + 1), 2, 0));
    const std::string cover = ScalarOf("select event_id from event_table where event_type = 2 and trans_id = " +
                                       std::to_string(base + 1));
    // Stops here if no cover event was written, since the conversions to a number below need a
    // real id.
    ASSERT_NE(cover, "<none>");
    if (round == 1) EXPECT_GE(std::stoll(cover), 500);
    // The assign event must sit exactly one id above the cover event, so the check goes by the id
    // and not by the trade.
    EXPECT_EQ(ScalarOf("select event_type from event_table where event_id = " + std::to_string(std::stoll(cover) + 1)),
              "5");
    EXPECT_EQ(ScalarOf("select gen_trans_id from event_table where event_id = " + cover), std::to_string(base + 2));
    EXPECT_EQ(ScalarOf("select grp_type from grp_table where trans_id_open = " + std::to_string(base + 2) +
                       " and trans_id_close = " + std::to_string(base + 3)),
              std::to_string(GroupTypeQMManagedCover));
    HTaxGroupPair* pair = FixedPairOf(std::to_string(base + 2));
    ASSERT_NE(pair, nullptr);
    ASSERT_NE(pair->m_Open, nullptr);
    // The pair's share of the fee is 10 * 200 / 500 = 4, while the stored lot keeps its own
    // commission of 10.
    EXPECT_DOUBLE_EQ(pair->m_Open->m_Commission, 4.0);
    EXPECT_DOUBLE_EQ(pair->m_Quantity, 200);
  }
}

// A failing row stops that trade only: nothing of it stays stored, its
// closing trade included (inserted inside the trade's transaction, never
// committing it early), and the next trade goes on.
TEST_F(OptionEventProcessorTest, RefusedEventRowTakesBackTheTradesRows) {
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 2, .total = 200});
  Add({.id = 102, .symbol = "QQ", .action = TransActionBuy, .when = kExpiry, .qty = 100, .price = 50,
       .total = 5200, .exAssAdj = 200});
  Add({.id = 103, .symbol = "QQP", .action = TransActionBuyPut, .when = kOpened, .qty = 1, .price = 2,
       .total = 200});
  LoadManager();
  // The condition goes by symbol because the id of the closing trade is not known in advance. It
  // hits the events of the QQC option and lets those of QQP through, which the automatic list at
  // the end relies on.
  Refuse("refuse_event", "before insert", "event_table", "new.trans_id in (select trans_id from trans_table "
                                                          "where sym_name = 'QQC')");
  {
    HOptionEventProcessor processor;
    EXPECT_FALSE(processor.SetEvent(EventTypeExpire, ExpiryDate(), nullptr, "101", 0, 0));
    EXPECT_EQ(processor.FailedTrades(), 1);
  }
  {
    HOptionEventProcessor processor;
    processor.SetStockTrade(100, "102");
    EXPECT_FALSE(processor.SetEvent(EventTypeExercise, ExpiryDate(), nullptr, "101", 1, 0));
  }
  // Just the three trades added above remain, after an expiry and an exercise that both failed.
  EXPECT_EQ(Count("trans_table"), "3");
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
  // The in-memory grouping has to match the store: a pair left there would show the option as
  // closed although its rows are gone.
  EXPECT_EQ(FixedPairOf("101"), nullptr);

  // An automatic list goes on after the failing row and reports it.
  HOptionEventProcessor processor;
  // The result is false as soon as one row failed, even though the second trade is closed
  // properly.
  EXPECT_FALSE(processor.ProcessAutoEvents({AutoOptionEvent(EventTypeExpire, "101", "1", "01/17/2004 16:00:00", 0),
                                            AutoOptionEvent(EventTypeExpire, "103", "1", "01/17/2004 16:00:00", 0)}));
  EXPECT_EQ(ClosingOf(101), 0);
  EXPECT_NE(ClosingOf(103), 0);
}

// Rows of options wholly grouped, other than against an expired-worthless
// reminder, leave an option list.
TEST_F(OptionEventProcessorTest, GroupedOptionRowsLeaveTheList) {
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 2, .price = 1,
       .total = 200});
  Add({.id = 102, .symbol = "QQC", .action = TransActionSaleCall, .when = "2003-12-10 10:00:00", .qty = 2,
       .price = 1, .total = 200});
  Add({.id = 103, .symbol = "QQP", .action = TransActionBuyPut, .when = kOpened, .qty = 2, .price = 1,
       .total = 200});
  Add({.id = 104, .symbol = "QQP", .action = TransActionPutExpireRemind, .when = "2003-12-10 10:00:00", .qty = 2,
       .price = 0, .total = 0});
  Add({.id = 105, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 3, .price = 1,
       .total = 300});
  // The pairs must exist before the rows are filtered: regrouping sets 101 against the sale 102
  // and 103 against the reminder 104, while 105 stays open.
  HGroupManager* manager = LoadManager();
  manager->RegroupSymbols({"QQC", "QQP"}, "");
  DBQueryResult rows;
  // The rows carry the trade id in the first column and the quantity in the last; the columns
  // between are left empty.
  for (const char* id : {"101", "103", "105"}) rows.addData({id, "", "", "", "", id == std::string("105") ? "3" : "2"});
  HOptionEventProcessor processor;
  // The result is the number of rows removed. Only 101 goes: 103 is fully grouped too, but against
  // a reminder.
  EXPECT_EQ(processor.RemoveGroupedOptionRows(rows), 1);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0][0], "103");
  EXPECT_EQ(rows[1][0], "105");
}

// Automatic expiry takes the contracts grouped against an expired-worthless
// reminder and deletes the reminder; a trade whose group cannot be stored
// stays open while the others expire, and the outcome is told.
TEST_F(OptionEventProcessorTest, AutomaticExpiryTakesRemindersAndTellsTheOutcome) {
  Add({.id = 101, .symbol = "QQC", .action = TransActionBuyCall, .when = kOpened, .qty = 10, .price = 1,
       .total = 1000});
  Add({.id = 102, .symbol = "QQC", .action = TransActionCallExpireRemind, .when = "2003-12-20 10:00:00", .qty = 4,
       .price = 0, .total = 0});
  Add({.id = 103, .symbol = "QQP", .action = TransActionBuyPut, .when = kOpened, .qty = 1, .price = 1,
       .total = 100});
  Add({.id = 104, .symbol = "QQP", .action = TransActionBuyPut, .when = kOpened, .qty = 2, .price = 1,
       .total = 200});
  HGroupManager* manager = LoadManager();
  manager->RegroupSymbols({"QQC", "QQP"}, "");
  // Makes sure the starting point is right: 4 of the 10 contracts are held by the reminder, so an
  // expiry of the open part alone would close 6.
  ASSERT_DOUBLE_EQ(manager->GetGroups()->GetGroupedQuantity("101"), 4);
  // Refuses the pair of 104 only; 103 has the same symbol and must still expire, which shows that
  // the failure is kept to one trade and not to one symbol.
  Refuse("refuse_group", "before insert", "grp_table", "new.trans_id_open = 104");
  {
    qmtest::RecordingProgress progress;
    HOptionEventProcessor processor;
    EXPECT_FALSE(processor.AutoExpire());
    EXPECT_EQ(progress.Window().Texts().back(), "Process finished.");
  }
  const int closing = ClosingOf(101);
  ASSERT_NE(closing, 0);
  EXPECT_EQ(Stored(closing, "trans_action"), std::to_string(TransActionExpireBuyCall));
  EXPECT_DOUBLE_EQ(Amount("select trans_qty from trans_table where trans_id = " + std::to_string(closing)), 10);
  EXPECT_FALSE(Exists(102));
  EXPECT_NE(ClosingOf(103), 0);
  EXPECT_EQ(ClosingOf(104), 0);
  // One event for QQP, that of 103: the closing trade of 104 must not leave an event behind when
  // its pair is refused.
  EXPECT_EQ(Count("event_table e, trans_table t where t.trans_id = e.trans_id and t.sym_name = 'QQP'"), "1");
  ASSERT_FALSE(Messages().Messages().empty());
  EXPECT_EQ(Messages().Messages().back().text,
            "Automatic expiration of Ungrouped option transactions did not complete: 1 option trade(s) failed.\n"
            "2 option trades expired (contracts):\nQQC (10)\nQQP (1)");

  // With nothing refused the rest expires and the job tells it is complete.
  Exec("drop trigger if exists refuse_group");
  Messages().Clear();
  // Trade 104 is the one position still open, so the message names a single trade with its 2
  // contracts.
  HOptionEventProcessor again;
  EXPECT_TRUE(again.AutoExpire());
  EXPECT_NE(ClosingOf(104), 0);
  ASSERT_FALSE(Messages().Messages().empty());
  EXPECT_EQ(Messages().Messages().back().text, std::string(kAutoExpireComplete) +
                                                   "\n1 option trade expired (contracts):\nQQP (2)");
  // Nothing left: it says so.
  Messages().Clear();
  // An empty run counts as a success and still leaves a message.
  EXPECT_TRUE(HOptionEventProcessor().AutoExpire());
  ASSERT_FALSE(Messages().Messages().empty());
  EXPECT_EQ(Messages().Messages().back().text,
            std::string(kAutoExpireComplete) + "\nNo expired option position was open: nothing was expired.");
}

TEST(ExpiredOptionsText, NamesAtMostTwentyAndCountsTheRest) {
  std::vector<std::string> expired;
  for (int i = 1; i <= 23; ++i) expired.push_back("OPT" + std::to_string(i) + " (1)");
  const std::string text = ExpiredText(expired);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the text. The count in the heading is the full 23, not the 20 that are named.
  EXPECT_EQ(text.rfind("\n23 option trades expired (contracts):\nOPT1 (1)\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nOPT20 (1)\nand 3 more"), std::string::npos) << text;
  EXPECT_EQ(text.find("OPT21"), std::string::npos) << text;
}

// Automatic expiry of a cash-settled index option, as of an equity option,
// takes the contracts grouped against an expired-worthless reminder and
// deletes the reminder with the rest of the trade's rows: a unit that does
// not stand leaves the reminder in place. (The index rules pair no reminder
// themselves; the pair here is a stored automatic one.)
TEST_F(OptionEventProcessorTest, AutomaticIndexExpiryDeletesItsReminders) {
  Add({.id = 101, .symbol = "QIX", .action = TransActionBuyCall, .when = kOpened, .qty = 10, .price = 1,
       .total = 1000});
  Add({.id = 102, .symbol = "QIX", .action = TransActionCallExpireRemind, .when = "2003-12-20 10:00:00", .qty = 4,
       .price = 0, .total = 0});
  HGroupManager* manager = LoadManager();
  {
    // Builds one side of a pair by hand; the quantity passed is the part held by the pair, 4, and
    // not the 10 contracts of the stored trade.
    auto item = [](const char* id, int action, int pos, double qty, PackedTime when) {
      return new HTranItem(id, SecurityTypeCallIndexOption, when, 0, action, pos, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           qty, 0, qty, "Main", "QIX", "1", 0, 0, 0, 0, 0, 100, 0, 1);
    };
    // The reminder is the closing side and goes in through the constructor; the opening side is
    // set separately.
    auto* pair = new HTaxGroupPair("QIX", 4,
                                   item("102", TransActionCallExpireRemind, TransPosClose, 4,
                                        qmtest::MakePacked(2003, 12, 20, 10)));
    pair->m_GroupType = GroupTypeAuto;
    pair->SetOpen(item("101", TransActionBuyCall, TransPosOpen, 4, qmtest::MakePacked(2003, 12, 1, 10)));
    manager->GetFixedGroups()->Add(pair);
    // The pair was added directly, so the index is rebuilt before the regrouping that makes
    // GetGroups count its 4 contracts for 101.
    manager->GetFixedGroups()->Reindex();
    manager->RegroupSymbols({"QIX"}, "");
  }
  ASSERT_DOUBLE_EQ(manager->GetGroups()->GetGroupedQuantity("101"), 4);

  // The refusal strikes at the pair, after which the reminder must still be there: deleting it
  // outside the trade's transaction would lose it although nothing expired.
  Refuse("refuse_group", "before insert", "grp_table", "new.trans_id_open = 101");
  {
    qmtest::RecordingProgress progress;
    HOptionEventProcessor processor;
    EXPECT_FALSE(processor.AutoExpire());
  }
  EXPECT_EQ(ClosingOf(101), 0);
  EXPECT_TRUE(Exists(102));
  EXPECT_EQ(Count("trans_table"), "2");

  Exec("drop trigger if exists refuse_group");
  {
    qmtest::RecordingProgress progress;
    HOptionEventProcessor processor;
    EXPECT_TRUE(processor.AutoExpire());
  }
  const int closing = ClosingOf(101);
  ASSERT_NE(closing, 0);
  EXPECT_EQ(Stored(closing, "trans_action"), std::to_string(TransActionExpireBuyCall));
  // All 10 contracts close: the 6 that were open and the 4 that the reminder held.
  EXPECT_DOUBLE_EQ(Amount("select trans_qty from trans_table where trans_id = " + std::to_string(closing)), 10);
  EXPECT_FALSE(Exists(102));
  EXPECT_EQ(ScalarOf("select IFNULL(gen_trans_id, 'NULL') from event_table where trans_id = " +
                     std::to_string(closing)),
            "NULL");
}

// An index option expires through the value question and the trade editor;
// a cancelled value or editor writes nothing.
TEST_F(OptionEventProcessorTest, IndexOptionExpiryAsksTheValue) {
  Add({.id = 101, .symbol = "QIX", .action = TransActionBuyCall, .when = kOpened, .qty = 1, .price = 2,
       .total = 200});
  LoadManager();
  {
    // Cancels the question for the value, which comes before the editor, so the editor must never
    // be shown.
    Messages().CancelText();
    ScriptedEditor editor(1);
    HOptionEventProcessor processor;
    processor.SetEvent(EventTypeExpire, ExpiryDate(), &editor, "101", 0, 0);
    EXPECT_EQ(editor.m_shown, 0);
  }
  {
    // Here the value is given and the editor is reached once, but it answers 2, so its Save must
    // not leave a trade.
    Messages().AnswerText("3.5");
    ScriptedEditor editor(2);
    HOptionEventProcessor processor;
    processor.SetEvent(EventTypeExpire, ExpiryDate(), &editor, "101", 0, 0);
    EXPECT_EQ(editor.m_shown, 1);
  }
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");

  // The value is supplied anew for this run, now with an editor that answers 1.
  Messages().AnswerText("3.5");
  ScriptedEditor editor(1);
  HOptionEventProcessor processor;
  ASSERT_TRUE(processor.SetEvent(EventTypeExpire, ExpiryDate(), &editor, "101", 0, 0));
  EXPECT_TRUE(editor.m_prepared);
  const int closing = ClosingOf(101);
  ASSERT_NE(closing, 0);
  EXPECT_EQ(Stored(closing, "trans_action"), std::to_string(TransActionExpireBuyCall));
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice from trans_table where trans_id = " + std::to_string(closing)), 3.5);
  // The option was bought at 2 and settles at 3.5, so the gain is 1.5 * 100 = 150.
  EXPECT_DOUBLE_EQ(GroupGain(101, closing), 150);
  EXPECT_EQ(ScalarOf("select IFNULL(gen_trans_id, 'NULL') from event_table where trans_id = " +
                     std::to_string(closing)),
            "NULL");
}


// An event recorded inside a caller's transaction is stored only when that
// transaction commits: the pairs the processor gave the groupings go again
// when the caller rolls it back (a designation closed unfinished), so the
// grouping that follows shows the written call open, as a fresh grouping of
// the store does; and they stay when it commits.
TEST_F(OptionEventProcessorTest, PairsOfAnEventRolledBackByItsCallerLeaveTheGroupings) {
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    // The rollback round uses ids 101 to 103 and the commit round 111 to 113.
    const int base = commit ? 110 : 100;
    Add({.id = base + 1, .symbol = "QQC", .action = TransActionSaleCallToOpen, .when = kOpened, .qty = 1,
         .price = 1, .total = 100});
    Add({.id = base + 2, .symbol = "QQ", .action = TransActionBuy, .when = "2003-06-02 10:00:00", .qty = 100,
         .price = 40, .total = 4000});
    Add({.id = base + 3, .symbol = "QQ", .action = TransActionSale, .when = kExpiry, .qty = 100, .price = 55,
         .total = 5600, .exAssAdj = 100});
    LoadManager();
    const std::string option = std::to_string(base + 1), lot = std::to_string(base + 2);
    {
      // Opened before the processor runs, so the event's own work falls inside this transaction
      // and its fate is decided by the caller below.
      TransactionScope caller(Database::Instance());
      ASSERT_TRUE(caller.IsOpen());
      HOptionEventProcessor processor;
      processor.SetStockTrade(100, std::to_string(base + 3));
      processor.SetCoverLot(lot);
      ASSERT_TRUE(processor.SetEvent(EventTypeAssign, ExpiryDate(), nullptr, option, 1, 0));
      // The pair is already in the groupings while the transaction is open, so the rollback has
      // something to take back.
      ASSERT_NE(FixedPairOf(option), nullptr);
      if (commit) {
        ASSERT_TRUE(caller.Commit());
      } else {
        caller.Rollback();
      }
    }
    HGroupManager* manager = GetGroupManager();
    ASSERT_NE(manager, nullptr);
    // Expects a pair after the commit and none after the rollback, for the option and for the
    // covering lot alike.
    EXPECT_EQ(FixedPairOf(option) != nullptr, commit);
    EXPECT_EQ(FixedPairOf(lot) != nullptr, commit);
    // The follow-up's grouping against a fresh one of the store.
    const auto grouping = [&] {
      // Applies any pending regrouping first, so the list shows the state after the caller's
      // commit or rollback. Each entry reads symbol, opening id, closing id or a dash, and
      // quantity.
      manager->RegroupIfDirty();
      std::vector<std::string> pairs;
      for (const char* symbol : {"QQC", "QQ"}) {
        auto range = manager->GetGroups()->SymbolRange(symbol);
        for (auto it = range.first; it != range.second; ++it)
          if (it->second && it->second->m_Open)
            pairs.push_back(std::string(symbol) + " " + it->second->m_Open->m_Id + ">" +
                            (it->second->m_Close ? it->second->m_Close->m_Id : "-") + " " +
                            FormatNumber(it->second->m_Quantity, false, 6, true));
      }
      // Sorted so that the two groupings compare by content and not by the order in which their
      // pairs are kept.
      std::sort(pairs.begin(), pairs.end());
      return pairs;
    };
    // Has to be taken before LoadGroups below, which replaces the state under test with one read
    // from the store.
    const std::vector<std::string> followed = grouping();
    // After the rollback the written call appears once as open, in the form "QQC 101>- 1"; after
    // the commit it has a closing trade and no such entry may exist.
    EXPECT_EQ(std::count(followed.begin(), followed.end(), "QQC " + option + ">- 1"), commit ? 0 : 1)
        << testing::PrintToString(followed);
    manager->LoadGroups();
    EXPECT_EQ(followed, grouping());
    // Empties the tables for the second round, whose groupings of the same two symbols would
    // otherwise take in the trades of the first.
    Exec("delete from grp_table");
    Exec("delete from event_table");
    Exec("delete from trans_table");
  }
}
}  // namespace
