// The mark-to-market dialog's model on the real database with the engine
// running: the default date and the last-event rule, an event applied with
// its closing and reopening trades and undone again with the regrouping that
// follows, the price checks, expired options and merged symbols, prices
// imported from a loopback price server, and the deletion of an account's
// last event (by the account's id, also after a rename).
#include <gtest/gtest.h>

#include <new>

#include <map>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "import/prices/HWebRequestManager.h"
#include "import/prices/ServiceUrls.h"
#include "model/events/CorpEventTable.h"
#include "screens/edit/CMarkToMarketDlg.h"
#include "screens/framework/UiThread.h"
#include "tests/screens/EventDialogFixture.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/RecordingProgress.h"

namespace {

using eventdialogtest::Exec;
using eventdialogtest::ScalarOf;
using Dlg = CMarkToMarketDlg;

// Midnight of the given day in the packed form the dialog takes and returns. The time part
// matters: an event's own date carries 23:59:59, so it never equals the Day() of the same date.
PackedTime Day(int year, int month, int day) { return HDateTime(year, month, day).GetValue(); }

// Opens the dialog on account 2, the marked account, and reads back what its events leave in the
// database. Refreshed and Price bring a dialog to the point where OnApply can run; Linked, TradeOf
// and Question give the ids, stored values and message texts that the tests compare.
class MarkToMarketDialog : public eventdialogtest::EventDialogTest {
 protected:
  // Opens the dialog on the marked account with the event day, refreshed.
  static void Refreshed(Dlg& dialog, PackedTime day) {
    // The accounts are loaded first, then the day is set, then the symbols are listed, because
    // OnRefresh works on the chosen day. An ASSERT in here leaves just this helper, so callers
    // wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Accounts().size(), 1u) << "only the mark-to-market account";
    ASSERT_EQ(dialog.AccountId(), 2);
    dialog.OnDateChange(day);
    dialog.OnRefresh();
  }
  // Finds the row by symbol name, so tests need not rely on the order of the list; -1 when the
  // symbol is not listed.
  static int SymbolRow(const Dlg& dialog, const std::string& symbol) {
    for (size_t i = 0; i < dialog.Symbols().size(); ++i)
      if (dialog.Symbols()[i][Dlg::kColSymbol] == symbol) return static_cast<int>(i);
    return -1;
  }
  static void Price(Dlg& dialog, const std::string& symbol, const std::string& price) {
    ASSERT_TRUE(dialog.SetSymbolCell(SymbolRow(dialog, symbol), Dlg::kColPrice, price)) << symbol;
  }
  // The trade of the last event's link of the symbol ("open" or "close").
  static std::string Linked(const std::string& column, const std::string& symbol) {
    // The column word is spliced into the column name, so "close" reads close_trans_id. With
    // several events on a symbol, max picks the link with the highest trade id, which is the event
    // applied last.
    return ScalarOf("select max(m." + column + "_trans_id) from m2m_trans_table m, trans_table t where t.trans_id = m." +
                    column + "_trans_id and t.sym_name = '" + symbol + "'");
  }
  // The question asked before an event of the account on the day is deleted.
  static std::string Question(const std::string& account, const std::string& day) {
    // The account appears by its name at the time of asking, not by its id, and the day as
    // month/day/year, so a renamed account must show up here under its new name.
    return "Delete the Mark-to-Market event of account " + account + " on " + day +
           "?\nIts end-of-period sales and next-day buys are removed and the later sales are matched again.";
  }
  static std::string TradeOf(const std::string& id) {
    // Joins action, quantity, price and time into one string, so a single comparison covers the
    // whole trade. Quantity and price come out in millionths: 100 shares at 15.00 read "100000000
    // 15000000".
    return ScalarOf("select concat(trans_action, ' ', trans_qty, ' ', trans_unitprice, ' ', "
                    "date_format(trans_dttrade, '%Y-%m-%d %H:%i:%s')) from trans_table where trans_id = " + id);
  }
};

// Checks the default date first, then the rule that a new event must lie later than the last one,
// without any event and with one stored.
TEST_F(MarkToMarketDialog, TheDefaultDateAndTheLastEventDecideRefresh) {
  {
    Dlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.EventDate(), Day(2009, 12, 31)) << "the last day of last year";
    // 01/01/1900 stands for "no event yet". The rule is strictly later than, so 01/02/1900 may be
    // refreshed and 01/01/1900 may not.
    EXPECT_EQ(dialog.LastEventDate(), Day(1900, 1, 1));
    EXPECT_TRUE(dialog.IsRefreshEnabled());
    EXPECT_FALSE(dialog.IsApplyEnabled());
    EXPECT_FALSE(dialog.IsDeleteEnabled());
    EXPECT_FALSE(dialog.IsImportEnabled());
    // Without events any day after 01/01/1900 may be marked.
    dialog.OnDateChange(Day(1900, 1, 2));
    EXPECT_TRUE(dialog.IsRefreshEnabled());
    dialog.OnDateChange(Day(1900, 1, 1));
    EXPECT_FALSE(dialog.IsRefreshEnabled());
  }
  {
    // The clock has to be pinned before OnInitDialog, which derives the default from today. The
    // default is the latest 31 December not after today: 12/31/2009 for most of 2010, and
    // 12/31/2010 once that day is reached.
    qmtest::PinnedClock yearEnd(2010, 12, 31, 9, 0, 0);
    Dlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.EventDate(), Day(2010, 12, 31)) << "on 31 December, that day itself";
  }
  Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(2009, 12, 31)));
  Price(dialog, "ABC", "15");
  dialog.OnApply();
  ASSERT_EQ(Count("m2m_event_table"), "1");
  // Another event on the same day is refused; the next day is not.
  dialog.OnAccountChange(0);
  // The last event counts from the closing second of its day. Midnight of 12/31/2009 lies before
  // it and is refused; midnight of 01/01/2010 is one second after it and is accepted.
  EXPECT_EQ(dialog.LastEventDate(), HDateTime(2009, 12, 31, 23, 59, 59).GetValue());
  dialog.OnDateChange(Day(2009, 12, 31));
  EXPECT_FALSE(dialog.IsRefreshEnabled());
  qmtest::Messages().Clear();
  // The handler is called directly, as if the button were not in the way, to show that OnApply
  // checks the date itself and writes no second event.
  dialog.OnApply();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kAfterLastEventMessage});
  dialog.OnRefresh();
  // The messages were not cleared in between, so the second one is the refusal from OnRefresh.
  EXPECT_EQ(MessageTexts().size(), 2u);
  EXPECT_EQ(Count("m2m_event_table"), "1");
  dialog.OnDateChange(Day(2010, 1, 1));
  EXPECT_TRUE(dialog.IsRefreshEnabled());
}

// Follows one lot through its life. Bought at 10, marked at 15 and sold at 16, its 100 shares give
// 500 in 2009 and 100 in 2010; with the event undone, the same sale gives the whole 600 against
// the first buy.
TEST_F(MarkToMarketDialog, AnEventClosesAndReopensTheLotAndItsDeletionRestoresThePair) {
  const std::string buy = Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  // The same symbol in account 1 must stay out of the event: the list below shows 100 shares, not
  // 140.
  Trade("ABC", TransActionBuy, 40, 10, "2009-03-02 10:00:00", 1);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(2009, 12, 31)));
  ASSERT_EQ(dialog.Symbols().size(), 1u);
  // The cells are status, symbol, quantity and price. The price stays empty until it is typed or
  // imported, and the status is filled by an import that finds no price.
  EXPECT_EQ(dialog.Symbols()[0], (HRow{"", "ABC", "100", ""}));
  EXPECT_TRUE(dialog.IsApplyEnabled());
  Price(dialog, "ABC", "15.00");
  dialog.OnApply();
  EXPECT_TRUE(MessageTexts().empty()) << testing::PrintToString(MessageTexts());
  // A stored event uses up the list: the symbols are cleared and Apply is switched off, so a
  // second click cannot mark the same holdings again.
  EXPECT_FALSE(dialog.IsApplyEnabled());
  EXPECT_TRUE(dialog.TakeAccountFocus());
  EXPECT_TRUE(dialog.Symbols().empty());
  ASSERT_EQ(dialog.Events().size(), 1u);
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventAccount], "Marked");
  EXPECT_EQ(dialog.Events()[0][Dlg::kEventDay], "12/31/2009");

  // Both ids are kept now, because deleting the event removes the link rows they are read from,
  // and the check after the deletion still needs them.
  const std::string close = Linked("close", "ABC");
  const std::string reopen = Linked("open", "ABC");
  // The sale falls on the last second of the event day and the buy on the first second of the
  // next, both at the marked price. That puts the gain into 2009 and starts the new lot in 2010.
  EXPECT_EQ(TradeOf(close), "2 100000000 15000000 2009-12-31 23:59:59");
  EXPECT_EQ(TradeOf(reopen), "0 100000000 15000000 2010-01-01 00:00:00");
  const HTaxGroupPair* marked = PairClosedBy(close);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->m_GroupType, GroupTypeQMManagedM2M);
  EXPECT_EQ(marked->m_Open->m_Id, buy);
  // 100 shares times (15 - 10).
  EXPECT_NEAR(marked->GetTotalGain(), 500.0, 1e-6);
  EXPECT_EQ(HDateTime(marked->m_Close->m_TradeDate).GetYear(), 2009);

  // A later sale pairs with the reopened lot.
  const std::string sell = Trade("ABC", TransActionSale, 100, 16, "2010-02-01 10:00:00", 2);
  // Start grouped the trades stored before it. This sale is added while the engine runs, so the
  // change has to be announced before a pair can be found for it.
  Changed("ABC");
  const HTaxGroupPair* sold = PairClosedBy(sell);
  ASSERT_NE(sold, nullptr);
  EXPECT_EQ(sold->m_Open->m_Id, reopen);
  // The gain counts from the marked price: 100 times (16 - 15). The 500 already taken in 2009 is
  // not counted twice.
  EXPECT_NEAR(sold->GetTotalGain(), 100.0, 1e-6);
  EXPECT_EQ(DateToText(sold->m_Open->m_TradeDate), "01/01/2010");

  // Undoing the last event gives the one pair back.
  qmtest::Messages().Clear();
  dialog.OnEventSelectionChanged(0);
  EXPECT_TRUE(dialog.IsDeleteEnabled());
  // The answer is queued before OnDelete, since the question is asked and answered inside that
  // call.
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Question("Marked", "12/31/2009")});
  EXPECT_TRUE(dialog.Events().empty());
  EXPECT_FALSE(dialog.IsDeleteEnabled());
  EXPECT_EQ(dialog.LastEventDate(), Day(1900, 1, 1));
  EXPECT_EQ(Count("m2m_event_table"), "0");
  EXPECT_EQ(Count("m2m_trans_table"), "0");
  EXPECT_EQ(Count("trans_table where trans_id in (" + close + ", " + reopen + ")"), "0");
  // Looked up afresh, because the deletion matched the sale again and the pair found earlier
  // joined it to a lot that is gone.
  sold = PairClosedBy(sell);
  ASSERT_NE(sold, nullptr);
  EXPECT_EQ(sold->m_Open->m_Id, buy);
  // 100 times (16 - 10), which is the 500 and the 100 from before in one pair, dated from the
  // first buy.
  EXPECT_NEAR(sold->GetTotalGain(), 600.0, 1e-6);
  EXPECT_EQ(DateToText(sold->m_Open->m_TradeDate), "03/02/2009");
}

// Match hook that makes the grouping of ABC fail as if memory had run out; other symbols are
// matched as usual.
void FailAbcMatching(const std::string& symbol) {
  if (symbol == "ABC") throw std::bad_alloc();
}

// The event is stored, and then deleted, each time with the regroup after
// the commit failing as an allocation failure would: each change stays, the
// message says what was stored and that the gains and losses are rebuilt,
// and nothing is thrown to the event loop. The next regroup catches up.
TEST_F(MarkToMarketDialog, ARegroupThatFailsAfterTheEventIsStoredOrDeletedKeepsItAndSaysSo) {
  const std::string buy = Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(2009, 12, 31)));
  Price(dialog, "ABC", "15.00");
  // The tail that both messages share. The words in brackets are how the std::bad_alloc thrown by
  // the hook is told to the user.
  const std::string rebuilt =
      "\n\nBringing the gains and losses up to date afterwards failed (there was not enough memory). They will be "
      "rebuilt the next time they are used.";

  // The hook is set after the refresh, so the failure strikes the regroup that follows OnApply.
  // EXPECT_NO_THROW catches an exception and goes on, so the hook is taken off again even when the
  // check fails.
  HGroupManager::SetMatchHook(&FailAbcMatching);
  EXPECT_NO_THROW(dialog.OnApply());
  // Calls posted to the UI thread run here, while the hook is still set, so a failure that
  // surfaces late is caught by the test too.
  EXPECT_NO_THROW(RunPendingUiCalls());
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The Mark-to-Market event was stored." + rebuilt});
  EXPECT_EQ(Count("m2m_event_table"), "1");
  ASSERT_EQ(dialog.Events().size(), 1u);
  // The failed regroup leaves this mark behind. It is what lets the next regroup, started by
  // Changed below, rebuild the pairs from the stored event.
  EXPECT_TRUE(GetGroupManager()->IsRegroupAllPending());
  Changed("ABC");
  const std::string close = Linked("close", "ABC");
  const HTaxGroupPair* marked = PairClosedBy(close);
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->m_Open->m_Id, buy);

  qmtest::Messages().Clear();
  dialog.OnEventSelectionChanged(0);
  qmtest::Messages().Answer(platform::kIdYes);
  HGroupManager::SetMatchHook(&FailAbcMatching);
  EXPECT_NO_THROW(dialog.OnDelete());
  EXPECT_NO_THROW(RunPendingUiCalls());
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{Question("Marked", "12/31/2009"),
                                                      "The Mark-to-Market event was deleted." + rebuilt}));
  EXPECT_EQ(Count("m2m_event_table"), "0");
  EXPECT_TRUE(dialog.Events().empty());
  Changed("ABC");
  // The closing sale went with the event, so once the regroup has caught up no pair may still be
  // closed by it.
  EXPECT_EQ(PairClosedBy(close), nullptr);
}

// Gives each of four holdings a different price case, then applies twice: first cancelled, then
// confirmed with a merger added in between.
TEST_F(MarkToMarketDialog, IncompletePricesAreAskedAboutAndExpiredOptionsLeftOut) {
  Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  Trade("XYZ", TransActionBuy, 50, 20, "2009-03-02 10:00:00", 2);
  Trade("OLDCO", TransActionBuy, 10, 5, "2009-03-02 10:00:00", 2);
  Trade("XYZC", TransActionBuyCall, 2, 1, "2009-03-02 10:00:00", 2);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(2009, 12, 31)));
  ASSERT_EQ(dialog.Symbols().size(), 4u);
  Price(dialog, "ABC", "0");
  // The cell takes 250000, but it does not count as a usable price: after OK, XYZ is marked at 0
  // just like ABC.
  Price(dialog, "XYZ", "250000");
  Price(dialog, "OLDCO", "5");
  // XYZC's price stays empty.
  EXPECT_FALSE(dialog.SetSymbolCell(SymbolRow(dialog, "ABC"), Dlg::kColPrice, "1a")) << "a letter is refused";
  // The symbol column cannot be edited, and a refused edit leaves the price typed before it as it
  // was.
  EXPECT_FALSE(dialog.SetSymbolCell(SymbolRow(dialog, "ABC"), Dlg::kColSymbol, "1"));
  EXPECT_EQ(dialog.Symbols()[SymbolRow(dialog, "ABC")][Dlg::kColPrice], "0");

  // Cancelled: nothing written, the list as it was.
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnApply();
  // Cancel at the first question ends the apply, so no later message follows and the typed prices
  // stay for correction.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kIncompletePricesMessage});
  EXPECT_EQ(Count("m2m_event_table"), "0");
  EXPECT_EQ(dialog.Symbols().size(), 4u);
  EXPECT_TRUE(dialog.IsApplyEnabled());

  // A merger of OLDCO on 12/01/2009 is asked about as well.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('NEWCO', 'NEWCO', 0)"));
  // OLDCO becomes NEWCO one for one, some weeks before the event day, so trades of OLDCO on
  // 12/31/2009 would come after the merger. It is inserted after the cancelled run to keep that
  // run to a single message.
  CorpActionRow merge;
  merge.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  merge.Set(CorpActionRow::kSymName, "OLDCO");
  merge.Set(CorpActionRow::kSymNameTo, "NEWCO");
  merge.Set(CorpActionRow::kEventDate, "12/01/2009");
  merge.Set(CorpActionRow::kCaRecordDate, "12/01/2009");
  merge.Set(CorpActionRow::kCaSeqNum, "1");
  merge.Set(CorpActionRow::kEventMultiple, "1");
  merge.Set(CorpActionRow::kEventDivisor, "1");
  merge.Set(CorpActionRow::kFracMgmtType, "0");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(merge));

  qmtest::Messages().Clear();
  // One OK for the incomplete prices and one for the merged symbol, used in that order. The third
  // message just tells that expired options were left out.
  qmtest::Messages().Answer(platform::kIdOk);
  qmtest::Messages().Answer(platform::kIdOk);
  dialog.OnApply();
  ASSERT_EQ(MessageTexts().size(), 3u) << testing::PrintToString(MessageTexts());
  EXPECT_EQ(MessageTexts()[0], Dlg::kIncompletePricesMessage);
  // rfind with position 0 finds the text at the very start or not at all, so this checks how the
  // message begins without fixing the reason that follows.
  EXPECT_EQ(MessageTexts()[1].rfind("QM can not accept transactions with the date '12/31/2009' and symbols 'OLDCO' "
                                    "because",
                                    0),
            0u);
  EXPECT_NE(MessageTexts()[1].find("Do you want to continue?"), std::string::npos);
  EXPECT_EQ(MessageTexts()[2], Dlg::kExpiredLeftOutMessage);
  EXPECT_EQ(Count("m2m_event_table"), "1");
  // Marked at 0.0: the two priced stocks, not the option or the merged one.
  EXPECT_EQ(ScalarOf("select group_concat(t.sym_name, ' ', t.trans_unitprice order by t.sym_name) from "
                     "m2m_trans_table m, trans_table t where t.trans_id = m.close_trans_id"),
            "ABC 0,XYZ 0");
}

TEST_F(MarkToMarketDialog, AnExpiredOptionAloneDefinesNoEvent) {
  Trade("XYZC", TransActionBuyCall, 2, 1, "2009-03-02 10:00:00", 2);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(2009, 12, 31)));
  ASSERT_EQ(dialog.Symbols().size(), 1u);
  // With a price set there is nothing incomplete to ask about, so the notice on expired options is
  // the single message.
  Price(dialog, "XYZC", "1");
  const std::string trades = Count("trans_table");
  dialog.OnApply();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kExpiredOnlyMessage});
  EXPECT_EQ(Count("m2m_event_table"), "0");
  EXPECT_EQ(Count("trans_table"), trades);
  EXPECT_FALSE(dialog.IsApplyEnabled());
  EXPECT_TRUE(dialog.Events().empty());
}

TEST_F(MarkToMarketDialog, OnlyAnAccountsLastEventIsDeletedAlsoAfterARename) {
  Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  Start();
  Dlg dialog;
  // The events are 12/31/2009 at 15 and 03/31/2010 at 17. They must be applied in this order, as a
  // day is accepted only when it is later than the last event.
  for (int year : {2009, 2010}) {
    ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(year, year == 2009 ? 12 : 3, 31)));
    Price(dialog, "ABC", year == 2009 ? "15" : "17");
    dialog.OnApply();
  }
  ASSERT_EQ(Count("m2m_event_table"), "2");
  // The account is renamed: its events are still its own.
  ASSERT_TRUE(Exec("update accts_table set acct_name = 'Renamed' where acct_id = 2"));
  // Reloads the accounts and events after the rename, which went straight to the database. Both
  // events must still be listed, as they belong to account id 2 and not to its name.
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Events().size(), 2u);
  ASSERT_EQ(dialog.Events()[1][Dlg::kEventDay], "12/31/2009") << "latest first";

  qmtest::Messages().Clear();
  // Row 1 is the older event. The 2010 event closed the lot that this one reopened, so it cannot
  // be undone first; the refusal comes without asking the question.
  dialog.OnEventSelectionChanged(1);
  dialog.OnDelete();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kOnlyLastEventMessage});
  EXPECT_FALSE(dialog.IsDeleteEnabled());
  EXPECT_EQ(Count("m2m_event_table"), "2");

  qmtest::Messages().Clear();
  dialog.OnEventSelectionChanged(0);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Question("Renamed", "03/31/2010")});
  EXPECT_EQ(Count("m2m_event_table"), "1");
  ASSERT_EQ(dialog.Events().size(), 1u);
  // With the 2010 event gone, the 2009 one is the last again and may now be deleted itself.
  EXPECT_EQ(dialog.LastEventDate(), HDateTime(2009, 12, 31, 23, 59, 59).GetValue());

  // A locked group: the store's message, then the dialog's.
  ASSERT_TRUE(Exec("update grp_table set grp_locked = 1 where grp_type = 5"));
  qmtest::Messages().Clear();
  dialog.OnEventSelectionChanged(0);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnDelete();
  // The lock is found after the Yes, while the event is being undone, so the question comes first.
  // The event and its row in the list stay.
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{Question("Renamed", "12/31/2009"),
                                      "Cannot delete event.\nOne or more groups related to this event are Locked.",
                                      Dlg::kDeleteFailedMessage}));
  EXPECT_EQ(Count("m2m_event_table"), "1");
  EXPECT_EQ(dialog.Events().size(), 1u);
}

TEST_F(MarkToMarketDialog, DeletingAsksFirstAndANoKeepsTheEvent) {
  Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Refreshed(dialog, Day(2009, 12, 31)));
  Price(dialog, "ABC", "15");
  // Counted before and after the apply, which adds the closing sale and the reopening buy. The two
  // counts must differ, or the cases below could not tell a kept event from a deleted one.
  const std::string before = Count("trans_table");
  dialog.OnApply();
  ASSERT_EQ(dialog.Events().size(), 1u);
  const std::string trades = Count("trans_table");
  ASSERT_NE(trades, before);
  const struct {
    const char* name;
    int answer;
    size_t eventsLeft;
    std::string trades;  // the count of stored trades after the answer
  } cases[] = {
      {"answered No", platform::kIdNo, 1, trades},
      {"answered Yes", platform::kIdYes, 0, before},
  };
  // The No case has to come first, since it leaves the event in place for the Yes case to delete.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    dialog.OnEventSelectionChanged(0);
    qmtest::Messages().Answer(c.answer);
    // A new recorder for each case, in place before OnDelete, so that captions from one case
    // cannot show up in the next.
    qmtest::RecordingProgress progress;
    dialog.OnDelete();
    // A Yes undoes the event behind the progress window; a No starts no job.
    const bool undone = c.eventsLeft == 0;
    EXPECT_EQ(progress.Window().Captions(),
              undone ? std::vector<std::string>{"Deleting Mark-to-Market Event"} : std::vector<std::string>{});
    EXPECT_EQ(progress.Window().Texts(),
              undone ? std::vector<std::string>{"Deleting the mark-to-market event..."} : std::vector<std::string>{});
    const auto& shown = qmtest::Messages().Messages();
    ASSERT_EQ(shown.size(), 1u) << testing::PrintToString(MessageTexts());
    EXPECT_EQ(shown[0].text, Question("Marked", "12/31/2009"));
    // The flags hold the button set and the default button in one number, so each part is masked
    // out before it is compared.
    EXPECT_EQ(shown[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
    EXPECT_EQ(shown[0].flags & platform::kMbDefButton2, platform::kMbDefButton2) << "No is the default";
    EXPECT_EQ(dialog.Events().size(), c.eventsLeft);
    EXPECT_EQ(Count("m2m_event_table"), std::to_string(c.eventsLeft));
    // One link row holds both the closing and the reopening trade of a symbol, so the single
    // holding leaves one row.
    EXPECT_EQ(Count("m2m_trans_table"), c.eventsLeft ? "1" : "0");
    EXPECT_EQ(Count("trans_table"), c.trades);
  }
}

TEST_F(MarkToMarketDialog, ImportFillsPricesFromThePriceServer) {
  Trade("ABC", TransActionBuy, 100, 10, "2009-03-02 10:00:00", 2);
  Trade("XYZ", TransActionBuy, 50, 20, "2009-03-02 10:00:00", 2);
  Start();
  const std::string folder = qmtest::MakeTempFolder("m2m_prices");
  qmtest::LoopbackPeer peer("price_peer.py");
  qmtest::PeerReply reply;
  reply.status = 200;
  // ABC comes with a price and XYZ with 0, which the dialog treats as no price found.
  reply.body = "Symbol,Date,Price,Description\nABC,12/31/2009,15.5,Abc Corp\nXYZ,12/31/2009,0,Xyz Corp\n";
  peer.SetReply("POST", "/eod", reply);
  ASSERT_TRUE(peer.Start(folder));
  const std::string url = peer.Url("/eod");
  // Sends the price request to the loopback server; other service keys stay unresolved. The
  // address is captured by value, so the lookup does not depend on the local string.
  SetServiceUrlLookup([url](const std::string& key, std::string* out) {
    if (key != "eod_price") return false;
    *out = url;
    return true;
  });
  // Drops an instance left from earlier use, so the settings below go to a new one. The page
  // opener is replaced by one that reports success without opening a page.
  HWebRequestManager::DestroyInstance();
  HWebRequestManager::Instance()->SetStartDelay(0);
  HWebRequestManager::Instance()->SetPageOpener([](const std::string&) { return true; });

  Dlg dialog;
  dialog.OnInitDialog();
  dialog.OnInternetSource();
  EXPECT_TRUE(dialog.IsImportEnabled());
  // Nothing refreshed: no symbols to ask for.
  dialog.OnImport();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No symbols selected.", Dlg::kImportErrorMessage}));
  // The missing symbols are noticed before the network is used, so the server has seen no request.
  EXPECT_TRUE(peer.Requests().empty());

  dialog.OnRefresh();
  ASSERT_EQ(dialog.Symbols().size(), 2u);
  // Cancel on the data provider's notice asks for nothing and is no error.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdCancel);
  dialog.OnImport();
  ASSERT_EQ(MessageTexts().size(), 1u) << testing::PrintToString(MessageTexts());
  EXPECT_EQ(MessageTexts()[0].rfind("QM uses Yahoo finance to obtain data.", 0), 0u) << MessageTexts()[0];
  EXPECT_TRUE(peer.Requests().empty());
  qmtest::Messages().Clear();
  dialog.OnImport();
  const std::vector<std::string> texts = MessageTexts();
  // Only the last two messages are fixed: the import is reported first, then that some symbols
  // were not found. The data provider's notice comes before them.
  ASSERT_GE(texts.size(), 2u) << testing::PrintToString(texts);
  EXPECT_EQ(texts[texts.size() - 2], Dlg::kImportedMessage);
  EXPECT_EQ(texts.back(), Dlg::kNotFoundMessage);
  // One request asks for both symbols, each with the event day next to it.
  ASSERT_EQ(peer.Requests().size(), 1u);
  EXPECT_NE(peer.Requests()[0].body.find("12/31/2009,ABC"), std::string::npos) << peer.Requests()[0].body;
  // Imported prices are written with four decimals, so 15.5 becomes "15.5000". XYZ keeps its row,
  // with 0.0000 and the status "Not Found".
  EXPECT_EQ(dialog.Symbols()[SymbolRow(dialog, "ABC")], (HRow{"", "ABC", "100", "15.5000"}));
  EXPECT_EQ(dialog.Symbols()[SymbolRow(dialog, "XYZ")], (HRow{"Not Found", "XYZ", "50", "0.0000"}));
  // Nothing was stored as the symbols' current prices.
  EXPECT_EQ(ScalarOf("select ifnull(sym_cur_price, 'none') from sym_table where sym_name = 'ABC'"), "none");

  // The lookup and the request manager outlive the test, so both are put back to keep later tests
  // away from the loopback server.
  SetServiceUrlLookup(nullptr);
  HWebRequestManager::DestroyInstance();
}

TEST_F(MarkToMarketDialog, TheKeyFilterTakesDigitsAndPointsOutsideThePicker) {
  for (char c : std::string("0123456789.")) EXPECT_TRUE(Dlg::IsKeyAllowed(c, false)) << c;
  // These are six single characters, not a range from a to e. The minus sign is among them, so a
  // negative price cannot be typed.
  for (char c : std::string("a-e ,Z")) EXPECT_FALSE(Dlg::IsKeyAllowed(c, false)) << c;
  // The second argument tells that the key goes to the picker, where letters pass. Enter passes
  // outside it too, although it is neither a digit nor a point.
  EXPECT_TRUE(Dlg::IsKeyAllowed('a', true));
  EXPECT_TRUE(Dlg::IsKeyAllowed('\r', false));
}

}  // namespace
