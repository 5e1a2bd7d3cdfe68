// "Transfer Account/Transactions" over the embedded database with the engine
// running: the trades found and listed, the checks before the question and
// the question itself, a transfer with a refused locked trade and one where
// every trade is refused, duplicates listed only while shown, the list
// emptied when another source account is chosen, and the moved trades
// paired in their new account.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "screens/EngineStartup.h"
#include "model/accounts/CClientPreferences.h"
#include "screens/ChangeNotification.h"
#include "screens/maintenance/CTransferAcctDlg.h"
#include "tests/screens/MoveTradesFixture.h"

namespace {

using Dlg = CTransferAcctDlg;
using movetest::Exec;
using movetest::ScalarOf;

class TransferAcctDlgTest : public movetest::MoveTradesTest {
 protected:
  void SetUp() override {
    movetest::MoveTradesTest::SetUp();
    m_showDuplicates = g_bShowDuplicates;
  }
  void TearDown() override {
    g_bShowDuplicates = m_showDuplicates;
    movetest::MoveTradesTest::TearDown();
  }
  // The entry of the account in the combos.
  static int IndexOf(const Dlg& dialog, const std::string& name) {
    for (size_t i = 0; i < dialog.Accounts().size(); ++i)
      if (dialog.Accounts()[i].second == name) return static_cast<int>(i);
    return -1;
  }
  // Found in From, to go to To.
  static void Found(Dlg& dialog, const std::string& from, const std::string& to) {
    dialog.OnInitDialog();
    dialog.OnFromChange(IndexOf(dialog, from));
    dialog.OnToChange(IndexOf(dialog, to));
    dialog.OnFind();
  }
  static void Tick(Dlg& dialog, const std::string& id) {
    for (size_t row = 0; row < dialog.Rows().size(); ++row)
      if (dialog.Rows()[row][Dlg::kColId] == id) dialog.SetTick(static_cast<int>(row), true);
  }
  static std::vector<std::string> ListedIds(const Dlg& dialog) {
    std::vector<std::string> ids;
    for (const HRow& row : dialog.Rows()) ids.push_back(row[Dlg::kColId]);
    return ids;
  }
  static std::string AccountOf(const std::string& id) { return Stored(id, "acct_id"); }
  bool m_showDuplicates = false;
};

TEST_F(TransferAcctDlgTest, FindListsTheAccountsTradesByDate) {
  const std::string later = Trade("XYZ", TransActionBuy, 100, 10, "2010-03-05 10:00:00");
  const std::string earlier = Trade("AAA", TransActionBuy, 20, 12.5, "2010-01-05 10:00:00");
  Trade("AAA", TransActionBuy, 30, 10, "2010-02-05 10:00:00", 2);
  Start();
  Dlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.Accounts(), (std::vector<std::pair<int, std::string>>{{1, "Main"}, {2, "Second"}}));
  EXPECT_EQ(dialog.FromIndex(), 0);
  EXPECT_EQ(dialog.ToIndex(), 0);
  EXPECT_FALSE(dialog.IsUpdateEnabled());
  dialog.OnFind();
  ASSERT_EQ(ListedIds(dialog), (std::vector<std::string>{earlier, later}));
  const HRow& row = dialog.Rows()[0];
  ASSERT_EQ(row.size(), static_cast<size_t>(Dlg::kColumnCount));
  EXPECT_EQ(row[Dlg::kColSelect], "");
  EXPECT_EQ(row[Dlg::kColDate], "01/05/2010");
  EXPECT_EQ(row[Dlg::kColSymbol], "AAA");
  EXPECT_EQ(row[Dlg::kColType], "Stock");
  EXPECT_EQ(row[Dlg::kColAction], "Buy");
  EXPECT_EQ(StrToDouble(row[Dlg::kColPrice]), 12.5);
  EXPECT_EQ(dialog.Ticks(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(dialog.IsUpdateEnabled());
  dialog.SetAllTicks(true);
  EXPECT_EQ(dialog.Ticks(), (std::vector<bool>{true, true}));
}

TEST_F(TransferAcctDlgTest, TheChecksComeBeforeTheQuestionAndNoChangesNothing) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  Start();
  struct Case {
    const char* to;
    bool tick;
    int answer;  // 0: no question expected
    std::vector<std::string> messages;
  } cases[] = {
      {"Second", false, 0, {Dlg::kNoSelectionMessage}},
      {"Main", true, 0, {Dlg::kSameAccountMessage}},
      {"Second", true, platform::kIdNo, {Dlg::kQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    qmtest::Messages().Clear();
    if (c.answer) qmtest::Messages().Answer(c.answer);
    Dlg dialog;
    ASSERT_NO_FATAL_FAILURE(Found(dialog, "Main", c.to));
    if (c.tick) Tick(dialog, buy);
    dialog.OnUpdate();
    EXPECT_EQ(MessageTexts(), c.messages);
    EXPECT_FALSE(dialog.HasEnded());
    EXPECT_FALSE(dialog.Transferred());
    EXPECT_EQ(ListedIds(dialog), std::vector<std::string>{buy});
    EXPECT_EQ(AccountOf(buy), "1");
  }
}

TEST_F(TransferAcctDlgTest, ALockedTradeIsRefusedAndStaysWhileTheOthersMoveWithTheirPositions) {
  const std::string first = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  const std::string second = Trade("XYZ", TransActionBuy, 50, 10, "2010-01-06 10:00:00");
  const std::string locked = Trade("AAA", TransActionSale, 100, 12, "2010-02-05 10:00:00");
  const std::string lockedBuy = Trade("AAA", TransActionBuy, 100, 9, "2009-12-05 10:00:00");
  Group(lockedBuy, locked, GroupTypeAuto, true);
  Position(first, "AAA", 1);
  Position(second, "XYZ", 1);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Found(dialog, "Main", "Second"));
  for (const std::string& id : {first, second, locked}) Tick(dialog, id);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnUpdate();
  // One message after the question: what moved, then what was refused.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                Dlg::kQuestion, std::string("2 transactions transferred from Main to Second.\n\n") +
                                                    Dlg::kRefusedMessage}));
  EXPECT_EQ(AccountOf(first), "2");
  EXPECT_EQ(AccountOf(second), "2");
  EXPECT_EQ(AccountOf(locked), "1");
  EXPECT_EQ(Count("position_table where acct_id = 2"), "2");
  EXPECT_EQ(ListedIds(dialog), (std::vector<std::string>{lockedBuy, locked}));
  EXPECT_EQ(dialog.Ticks(), (std::vector<bool>{false, true}));
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_TRUE(dialog.Transferred());

  // Every ticked trade refused: nothing moves.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  Tick(dialog, lockedBuy);
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{Dlg::kQuestion, Dlg::kRefusedMessage}));
  EXPECT_EQ(AccountOf(lockedBuy), "1");
  EXPECT_EQ(AccountOf(locked), "1");
  EXPECT_EQ(ListedIds(dialog).size(), 2u);

  // A transfer without refusals ends the dialog with OK.
  Dlg clean;
  ASSERT_NO_FATAL_FAILURE(Found(clean, "Second", "Main"));
  clean.SetAllTicks(true);
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  clean.OnUpdate();
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{Dlg::kQuestion, "2 transactions transferred from Second to Main."}));
  EXPECT_TRUE(clean.HasEnded());
  EXPECT_EQ(clean.EndResult(), platform::kIdOk);
  EXPECT_TRUE(clean.Transferred());
  EXPECT_EQ(AccountOf(first), "1");

  // The emptied account: Find says it found nothing.
  qmtest::Messages().Clear();
  Dlg empty;
  ASSERT_NO_FATAL_FAILURE(Found(empty, "Second", "Main"));
  EXPECT_TRUE(empty.Rows().empty());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"No transactions to transfer were found in Second."});
}

TEST_F(TransferAcctDlgTest, ADuplicateIsListedOnlyWhileDuplicatesAreShown) {
  const std::string kept = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  const std::string duplicate = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00");
  ASSERT_TRUE(Exec("update trans_table set trans_dup = 1, trans_ref_id = " + kept + " where trans_id = " + duplicate));
  Start();
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    g_bShowDuplicates = shown;
    Dlg dialog;
    ASSERT_NO_FATAL_FAILURE(Found(dialog, "Main", "Second"));
    EXPECT_EQ(ListedIds(dialog).size(), shown ? 2u : 1u);
    EXPECT_EQ(ListedIds(dialog)[0], kept);
  }
}

TEST_F(TransferAcctDlgTest, AnotherSourceEmptiesTheListAndTheFoundAccountIsMovedFrom) {
  const std::string main = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00", 1);
  const std::string second = Trade("XYZ", TransActionBuy, 10, 10, "2010-01-05 10:00:00", 2);
  Start();
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Found(dialog, "Main", "Second"));
  Tick(dialog, main);
  EXPECT_EQ(dialog.FoundAccountId(), 1);
  dialog.OnFromChange(IndexOf(dialog, "Second"));
  EXPECT_TRUE(dialog.Rows().empty());
  EXPECT_FALSE(dialog.IsUpdateEnabled());
  dialog.OnUpdate();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Dlg::kNoSelectionMessage});
  dialog.OnFind();
  EXPECT_EQ(ListedIds(dialog), std::vector<std::string>{second});
  EXPECT_EQ(AccountOf(main), "1");
}

TEST_F(TransferAcctDlgTest, MovedTradesPairInTheirNewAccount) {
  const std::string buy = Trade("AAA", TransActionBuy, 100, 10, "2010-01-05 10:00:00", 1);
  const std::string sell = Trade("AAA", TransActionSale, 100, 12, "2010-02-05 10:00:00", 2);
  const std::string stay = Trade("AAA", TransActionSale, 100, 11, "2010-03-05 10:00:00", 1);
  Start();
  ASSERT_TRUE(Paired(buy, stay));
  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Found(dialog, "Main", "Second"));
  Tick(dialog, buy);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnUpdate();
  ASSERT_TRUE(dialog.HasEnded());
  // What the frame runs after the dialog.
  ApplyDataChanges();
  EXPECT_TRUE(Paired(buy, sell));
  EXPECT_FALSE(Paired(buy, stay));
}

// A lot a merger closed moves with what the merger and a later split made
// of it, on one tick, through the store with the actions applied again in
// the same transaction: at once (no follow-up) the whole chain is in the
// other account, the made lots as a fresh application of both symbols'
// actions over the final history makes them, and so after a start.
TEST_F(TransferAcctDlgTest, AMergedLotMovesWithWhatTheActionsMadeOfIt) {
  const std::string origin = Trade("AAA", TransActionBuy, 100, 20, "2008-01-07 10:00:00");
  const std::string stays = Trade("XYZ", TransActionBuy, 10, 5, "2008-01-08 10:00:00");
  Start();
  CorpActionRow merger = qmtest::SplitRow("AAA", "AAB", "01/05/2009", "1", "1");
  merger.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeMerge));
  ASSERT_TRUE(CorpEventTable::Instance()->insert(merger));
  CorpActionRow split = qmtest::SplitRow("AAB", "AAB", "06/01/2009", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"AAA", "AAB"});
  ASSERT_EQ(Count("corp_event_table where event_type is not null and ca_applied = 1"), "2");
  // The origin, the trades the actions closed lots with, the lots they made.
  const std::string chain = "trans_table where trans_id = " + origin +
                            " or trans_id in (select close_trans_id from ca_trans_table) or trans_id in (select "
                            "open_trans_id from ca_trans_table)";
  const std::string members = Count(chain);
  ASSERT_GE(std::stoi(members), 5);
  // Every trade of the chain: symbol, account, quantity @ price, in order.
  const auto lots = [] {
    return ScalarOf("select group_concat(concat(t.sym_name, ' ', t.acct_id, ' ', t.trans_action, ' ', "
                    "round(t.trans_qty / 1000000), '@', round(t.trans_unitprice / 1000000, 2) + 0e0) order by "
                    "t.trans_dttrade, t.sym_name, t.trans_action, t.trans_qty) from trans_table t where t.sym_name "
                    "<> 'XYZ'");
  };
  ASSERT_EQ(lots().find(" 2 "), std::string::npos) << lots();

  Dlg dialog;
  ASSERT_NO_FATAL_FAILURE(Found(dialog, "Main", "Second"));
  Tick(dialog, origin);
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnUpdate();
  ASSERT_EQ(MessageTexts().size(), 2u);
  // The closing message says which trades followed the one ticked: each of
  // the chain's other trades by its id, quantity, symbol and date.
  const std::string closing = MessageTexts()[1];
  const int followers = std::stoi(members) - 1;
  EXPECT_EQ(closing.rfind(members + " transactions transferred from Main to Second.\nWith the trade ticked went these " +
                              std::to_string(followers) +
                              " trades that corporate actions made of it or closed it with:\n",
                          0),
            0u)
      << closing;
  const std::string others = ScalarOf("select group_concat(x.trans_id) from (select trans_id from " + chain + ") x where x.trans_id <> " + origin);
  std::size_t named = 0;
  for (std::size_t at = 0; at <= others.size();) {
    const std::size_t end = std::min(others.find(',', at), others.size());
    const std::string id = others.substr(at, end - at);
    EXPECT_NE(closing.find("Trans. ID " + id + ": "), std::string::npos) << id << "\n" << closing;
    ++named;
    at = end + 1;
  }
  EXPECT_EQ(static_cast<int>(named), followers);
  EXPECT_EQ(closing.find("Trans. ID " + origin + ":"), std::string::npos) << closing;
  EXPECT_NE(closing.find("AAB on 06/01/2009"), std::string::npos) << closing;
  EXPECT_TRUE(dialog.HasEnded());
  // At once: the whole chain in Second, nothing of it left in Main, nothing
  // left for a follow-up to do.
  EXPECT_EQ(Count(chain + " and acct_id = 2"), members);
  EXPECT_EQ(AccountOf(stays), "1");
  EXPECT_FALSE(CorpActionEngine::Instance()->HasReapplyQueued());
  const std::string atOnce = lots();
  EXPECT_EQ(atOnce.find(" 1 "), std::string::npos) << atOnce;
  EXPECT_NE(atOnce.find("AAB 2 "), std::string::npos) << atOnce;
  EXPECT_EQ(Count("corp_event_table where event_type is not null and ca_applied = 1"), "2");

  // Both symbols' actions applied afresh over the final history.
  CorpActionEngine::Instance()->QueueSymbol("AAA", "All");
  CorpActionEngine::Instance()->QueueSymbol("AAB", "All");
  ASSERT_TRUE(CorpActionEngine::Instance()->ApplyPending());
  EXPECT_EQ(lots(), atOnce);
  StopEngine();
  Start();
  EXPECT_EQ(lots(), atOnce);
  EXPECT_EQ(Count(chain + " and acct_id = 2"), members);
}

}  // namespace
