/*
 * Runs InvalidTransFinder against stored trades and checks what it lists and how it repairs it. A
 * closing is listed when it comes before the first opening of its symbol in the account, or when
 * there is no such opening. Each test stores its trades before Instance(true), which runs a pass
 * at once; later passes examine only the accounts that HSelectionManager marks as pending, so that
 * flag is state shared by finder and tests. FixWithProgress then repairs the listed trades, by
 * adding openings in mode 0 or by changing the action in mode 1, and IsChanged tells whether a
 * trade was touched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/HSession.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "tests/model/transactions/PositionRepairFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

class InvalidTransFinderTest : public qmtest::PositionRepairTest {
 protected:
  // The number is an account id or a negative selector: -1 stands for all accounts of the current
  // client, -2 for its taxable and -3 for its non-taxable ones.
  static std::vector<std::string> Ids(InvalidTransFinder* finder, int acctId) {
    std::vector<std::string> ids;
    finder->GetInvalidIds(acctId, ids);
    return ids;
  }
  // Joining with an empty string makes the database return the action as text, which the tests
  // compare with std::to_string of the expected action.
  static std::string Action(int id) {
    return qmtest::ScalarOf("select concat('', trans_action) from trans_table where trans_id = " + std::to_string(id));
  }
  // The condition is pasted into the statement as it stands, so text and dates in it must bring
  // their own quotes.
  static int CountOf(const std::string& where) {
    return StrToInt(qmtest::ScalarOf("select count(*) from trans_table where " + where));
  }
};

TEST_F(InvalidTransFinderTest, ClosingsBeforeTheFirstOpeningOfTheirSymbolAreListed) {
  // T1: a sale before the first buy is listed; the later sale is not examined.
  Trade(7001, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  Trade(7002, "T1", TransActionBuy, "2010-03-05 10:00:00", 100);
  // Sells 300 after a buy of only 100 and is still not listed: the check compares times with the
  // first opening and does not add up quantities.
  Trade(7003, "T1", TransActionSale, "2010-03-10 10:00:00", 300);
  // T2: a sale at the very second of the first buy is valid.
  Trade(7011, "T2", TransActionSale, "2010-03-01 10:00:00", 100);
  // The comparison is strict: a closing is listed only when it is earlier than the opening, not
  // when both carry the same time, whichever has the lower id.
  Trade(7012, "T2", TransActionBuy, "2010-03-01 10:00:00", 100);
  // T3: only closings: all are listed.
  Trade(7021, "T3", TransActionSale, "2010-03-01 10:00:00", 10);
  Trade(7022, "T3", TransActionBuyToCover, "2010-03-02 10:00:00", 10);
  // Cash is never examined.
  Trade(7031, "TCASH", TransActionSale, "2010-03-01 10:00:00", 10);
  // Account 5 has no trades; account 2 (the fixture's) only an opening.
  ASSERT_TRUE(qmtest::InsertAccount(5, "Empty"));

  // The recorder has to exist before Instance(true), because the pass runs inside that call and
  // its first text would otherwise be missed.
  qmtest::RecordingProgress progress;
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  EXPECT_EQ(progress.Window().Texts().front(), "Finding Invalid Transactions...");
  EXPECT_EQ(Ids(finder, 4), (std::vector<std::string>{"7001", "7021", "7022"}));
  EXPECT_TRUE(finder->Contains(4));
  HSelectionManager* selection = HSelectionManager::Instance();
  // A finished check clears the pending flag, which keeps the next pass from reading this account
  // again.
  EXPECT_FALSE(selection->IsInvalidCheckPending(4));
  // Only openings: no lists, the check is done.
  EXPECT_FALSE(finder->Contains(2));
  EXPECT_FALSE(selection->IsInvalidCheckPending(2));
  // No rows at all: no lists, still pending.
  EXPECT_FALSE(finder->Contains(5));
  EXPECT_TRUE(selection->IsInvalidCheckPending(5));

  TransRecord* record = nullptr;
  finder->GetRecord(7001, record);
  ASSERT_NE(record, nullptr);
  // A listed record holds its cells as text, with the date in screen form; the record that
  // AddUnconfirmed fills holds a packed number in the same cell.
  EXPECT_EQ(record->Get(TransColumnAction), "2");
  EXPECT_EQ(record->Get(TransColumnPos), "2");
  EXPECT_EQ(record->Get(TransColumnType), "1");
  EXPECT_EQ(record->Get(TransColumnQty), "100");
  EXPECT_EQ(record->Get(TransColumnDtTrade), "03/01/2010 10:00:00");
  EXPECT_EQ(record->Get(TransColumnAcctId), "4");
  EXPECT_EQ(record->Get(TransColumnSymName), "T1");
  // The pointer still refers to 7001 here, so the null below shows that an unlisted id resets it
  // instead of leaving the old record in place.
  finder->GetRecord(7003, record);
  EXPECT_EQ(record, nullptr);

  // A pass leaves the accounts that are not pending alone.
  Trade(7004, "T4", TransActionSale, "2010-03-01 10:00:00", 10);
  finder->FindInvalid();
  EXPECT_EQ(Ids(finder, 4).size(), 3u);
  // Trades stored behind the finder's back are noticed only once their account is pending again;
  // until then the list stays at three ids.
  selection->SetInvalidCheckPending(4, true);
  finder->FindInvalid();
  // The new pass replaces the account's list, so 7001 does not appear twice. 7004 comes last
  // although its id is lower than 7021: the list is not in id order.
  EXPECT_EQ(Ids(finder, 4), (std::vector<std::string>{"7001", "7021", "7022", "7004"}));

  // Taking ids off, and the account going away through the selection state.
  EXPECT_TRUE(finder->RemoveTransaction(7004));
  // The return value tells whether the id was listed, so taking it off a second time gives false.
  EXPECT_FALSE(finder->RemoveTransaction(7004));
  EXPECT_EQ(Ids(finder, 4), (std::vector<std::string>{"7001", "7021", "7022"}));
  selection->RemoveAccount("4");
  EXPECT_FALSE(finder->Contains(4));
  finder->GetRecord(7001, record);
  EXPECT_EQ(record, nullptr);
}

// The opening is derived from the listed closing: its action comes from the pairing rules, its
// quantity is copied, and its time is 09:00 on the previous calendar day whatever the hour of the
// closing.
TEST_F(InvalidTransFinderTest, TheUnconfirmedOpeningIsTheDayBeforeAtNineWithZeroAmounts) {
  Trade(7101, "T1", TransActionSale, "2010-03-01 15:30:00", 100);
  Trade(7102, "T2", TransActionSale, "2012-03-01 15:30:00", 25);
  Trade(7103, "TC", TransActionCallExerciseRemind, "2011-01-10 15:30:00", 2);
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);

  struct Case {
    int id;
    std::string action;
    PackedTime date;
    std::string qty;
  };
  // The dates cross a month end: the day before 2010-03-01 is February 28, but before 2012-03-01
  // it is February 29 because 2012 is a leap year. The call reminder shows that the opening
  // follows the kind of closing and is not always a plain buy.
  const Case cases[] = {
      {7101, "0", qmtest::MakePacked(2010, 2, 28, 9, 0, 0), "100"},
      {7102, "0", qmtest::MakePacked(2012, 2, 29, 9, 0, 0), "25"},
      {7103, std::to_string(TransActionBuyCall), qmtest::MakePacked(2011, 1, 9, 9, 0, 0), "2"},
  };
  for (const Case& c : cases) {
    TransRecord out;
    finder->AddUnconfirmed(out, c.id);
    EXPECT_EQ(out.Get(TransColumnAction), c.action) << c.id;
    EXPECT_EQ(out.Get(TransColumnPos), "1") << c.id;
    EXPECT_EQ(out.Get(TransColumnType), std::to_string(TransTypeOfAction(StrToInt(c.action)))) << c.id;
    // Both sides are turned into readable dates, so a failure shows two times instead of two
    // packed numbers.
    EXPECT_EQ(qmtest::ShowPacked(StrToInt64(out.Get(TransColumnDtTrade))), qmtest::ShowPacked(c.date)) << c.id;
    EXPECT_EQ(out.Get(TransColumnDtSettle), out.Get(TransColumnDtTrade)) << c.id;
    EXPECT_EQ(out.Get(TransColumnQty), c.qty) << c.id;
    EXPECT_EQ(out.Get(TransColumnAcctId), "4") << c.id;
    for (int slot : {TransColumnUnitPrice, TransColumnSecFee, TransColumnBaseAdj, TransColumnExAssAdj,
                     TransColumnCommission, TransColumnFedTax, TransColumnMiscFee, TransColumnTotal})
      EXPECT_EQ(out.Get(slot), "0.00") << c.id << " slot " << slot;
    EXPECT_EQ(out.Get(TransColumnNoteUser), "Unconfirmed.  Added during Baseline Review.");
    // The record describes a trade that has not been stored yet, so it carries no id.
    EXPECT_TRUE(out.Get(TransColumnId).empty());
  }
}

TEST_F(InvalidTransFinderTest, AddingOpeningsSkipsExpiredOptionsWithOneWarningAndListsThemAgain) {
  Trade(7201, "T1", TransActionSale, "2010-03-01 15:30:00", 100);
  // The call expired on 2011-06-20: openings the day before these sales
  // would come after its expiry.
  Trade(7202, "TC", TransActionSaleCall, "2011-07-01 10:00:00", 1);
  // A second skipped opening is needed to show that the warning comes once for the whole run and
  // not once for each trade. The two openings would fall on 2011-06-30 and 2011-07-01.
  Trade(7203, "TC", TransActionSaleCall, "2011-07-02 10:00:00", 1);
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  ASSERT_EQ(Ids(finder, 4), (std::vector<std::string>{"7201", "7202", "7203"}));

  // Drops whatever was shown while the trades were set up and listed, so the count below covers
  // the repair alone.
  qmtest::Messages().Clear();
  qmtest::RecordingProgress progress;
  // The result is true although two openings were skipped; what was left undone shows only in the
  // warning and in the next listing.
  EXPECT_TRUE(finder->FixWithProgress(4, 0));
  EXPECT_EQ(progress.Window().Texts().front(), "Fixing Invalid Transactions...");
  EXPECT_TRUE(finder->IsChanged());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "As a result of operation, Some newly created transaction(s) crossed the expiration date limit for the "
            "security.\nSuch transactions are skipped and may result into any remaining Invalid Transaction(s).");
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, 0x30u);

  EXPECT_EQ(CountOf("acct_id = 4 and sym_name = 'T1' and trans_action = 0 and trans_note_user = "
                    "'Unconfirmed.  Added during Baseline Review.' and trans_dttrade = '2010-02-28 09:00:00'"),
            1);
  EXPECT_EQ(CountOf("acct_id = 4 and sym_name = 'TC' and trans_action = 5"), 0);
  // The repaired account left the lists and is examined again.
  EXPECT_FALSE(finder->Contains(4));
  EXPECT_TRUE(HSelectionManager::Instance()->IsInvalidCheckPending(4));
  // The new pass no longer lists 7201, because the opening added on 2010-02-28 now precedes it.
  // The two option sales still have no opening and come back.
  finder = InvalidTransFinder::Instance(true);
  EXPECT_EQ(Ids(finder, 4), (std::vector<std::string>{"7202", "7203"}));
}

TEST_F(InvalidTransFinderTest, FlippingChangesTheListedTradesThatAreNotProtected) {
  Trade(7301, "T1", TransActionSale, "2010-03-01 10:00:00", 100);
  Trade(7302, "T2", TransActionSale, "2010-03-01 10:00:00", 100);
  Trade(7303, "T2", TransActionShortSale, "2010-03-02 10:00:00", 100);
  // This group is not locked, yet membership in it is enough to keep 7302 from being flipped.
  AddGroup(7303, 7302, GroupTypeManual, false);
  Trade(7304, "T3", TransActionSale, "2010-03-01 10:00:00", 100);
  Trade(7305, "T3", TransActionShortSale, "2010-03-02 10:00:00", 100);
  AddMarkToMarket(7305, 7304);
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  ASSERT_EQ(Ids(finder, 4), (std::vector<std::string>{"7301", "7302", "7304"}));

  // Protected trades are passed over without failing the run: the call returns true and the
  // unprotected 7301 is still changed.
  EXPECT_TRUE(finder->FixWithProgress(4, 1));
  EXPECT_TRUE(finder->IsChanged());
  EXPECT_EQ(Action(7301), std::to_string(TransActionShortSale));
  EXPECT_EQ(Action(7302), std::to_string(TransActionSale));
  EXPECT_EQ(Action(7304), std::to_string(TransActionSale));
  finder->Reset();
  // As a short sale 7301 is itself an opening, so it has left the list, while the two protected
  // sales are still closings with no earlier opening.
  EXPECT_EQ(Ids(finder, 4), (std::vector<std::string>{"7302", "7304"}));
}

TEST_F(InvalidTransFinderTest, ASelectorRepairsOnlyTheCurrentClientsAccountsOfItsKind) {
  Trade(7401, "T1", TransActionSale, "2010-03-01 10:00:00", 10, 3);  // the second client's
  Trade(7402, "T1", TransActionSale, "2010-03-01 10:00:00", 10, 2);  // non-taxable
  Trade(7403, "T1", TransActionSale, "2010-03-01 10:00:00", 10, 4);  // taxable

  // The second client's account is examined while that client is current.
  ASSERT_TRUE(HSession::Instance()->SelectClient("second"));
  // The selection state has to be reloaded after each change of client, before the finder runs,
  // since it decides which accounts are examined.
  HSelectionManager::Instance()->Reload();
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  ASSERT_TRUE(finder->Contains(3));
  // Back to the first client.
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  HSelectionManager::Instance()->Reload();
  // This pass adds accounts 2 and 4 and keeps the list of account 3 found earlier, so the finder
  // now holds lists of two clients at once.
  finder->FindInvalid();
  ASSERT_TRUE(finder->Contains(2));
  ASSERT_TRUE(finder->Contains(4));

  std::vector<std::string> all = Ids(finder, -1);
  EXPECT_EQ(std::count(all.begin(), all.end(), "7401"), 0) << "another client's list is not reported";
  EXPECT_EQ(Ids(finder, -3), std::vector<std::string>{"7402"});
  EXPECT_TRUE(finder->Contains(-3));

  // Selector -2 reaches account 4 only. Account 2 is of the other kind and account 3 belongs to
  // the other client, so 7402 and 7401 keep their action and their lists.
  EXPECT_TRUE(finder->FixWithProgress(-2, 1));
  EXPECT_EQ(Action(7403), std::to_string(TransActionShortSale));
  EXPECT_EQ(Action(7402), std::to_string(TransActionSale));
  EXPECT_EQ(Action(7401), std::to_string(TransActionSale));
  EXPECT_TRUE(finder->Contains(2));
  EXPECT_TRUE(finder->Contains(3));
  EXPECT_FALSE(finder->Contains(4));
  // Account 4 was the only taxable account with a list, so once it is repaired the selector finds
  // nothing.
  EXPECT_FALSE(finder->Contains(-2));
}

}  // namespace

namespace {

// A closing action that no rule pairs with an opening for a stock and that
// is no option reminder; -1 when every closing pairs.
int UnpairedStockClosing() {
  // The upper bound is written out by hand: an action numbered above 56 would not be tried.
  for (int action = 0; action <= 56; ++action) {
    if (TransPosOfAction(action) != TransPosClose) continue;
    // The range test relies on the reminder actions having consecutive numbers in the enumeration.
    if (action >= TransActionPutAssignRemind && action <= TransActionCallExpireRemind) continue;
    // Declared inside the loop so that each action starts with an empty set; openings left from an
    // earlier action would hide an unpaired one.
    std::set<int> openings;
    GetPairingActions(action, SecurityTypeStock, openings);
    if (openings.empty()) return action;
  }
  return -1;
}

TEST_F(InvalidTransFinderTest, AClosingThatNothingOpensStaysListedAndNothingIsAdded) {
  const int action = UnpairedStockClosing();
  // Skipping also leaves the test here, so a negative action is never stored as a trade.
  if (action < 0) GTEST_SKIP() << "every closing action pairs for stocks";
  Trade(7501, "T6", action, "2010-03-01 10:00:00", 10);
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  ASSERT_EQ(Ids(finder, 4), std::vector<std::string>{"7501"});
  TransRecord out;
  finder->AddUnconfirmed(out, 7501);
  // An empty action is the sign that no opening exists for this closing; the other cells, such as
  // the quantity, are filled all the same.
  EXPECT_TRUE(out.Get(TransColumnAction).empty());
  EXPECT_EQ(out.Get(TransColumnQty), "10");

  const int before = CountOf("acct_id = 4");
  // True means that the run went through, not that it repaired something; IsChanged gives the
  // second answer.
  EXPECT_TRUE(finder->FixWithProgress(4, 0));
  EXPECT_FALSE(finder->IsChanged());
  EXPECT_EQ(CountOf("acct_id = 4"), before);
  finder = InvalidTransFinder::Instance(true);
  EXPECT_EQ(Ids(finder, 4), std::vector<std::string>{"7501"});
}

}  // namespace

namespace {

TEST_F(InvalidTransFinderTest, AFailingSelectLeavesTheAccountPendingWithoutLists) {
  Trade(7601, "T1", TransActionSale, "2010-03-01 10:00:00", 10);
  HSelectionManager* selection = HSelectionManager::Instance();
  // The candidate select joins the symbols; without them it fails.
  ASSERT_TRUE(qmtest::Exec("rename table sym_table to sym_table_away"));
  InvalidTransFinder* finder = InvalidTransFinder::Instance(true);
  // The checks between the two renames are EXPECT, which carry on after a failure, so the table
  // gets its name back even when one of them does not hold.
  EXPECT_FALSE(finder->Contains(4));
  EXPECT_TRUE(selection->IsInvalidCheckPending(4));
  EXPECT_TRUE(finder->FixWithProgress(-1, 1));
  EXPECT_FALSE(finder->IsChanged());
  EXPECT_EQ(Action(7601), std::to_string(TransActionSale));
  ASSERT_TRUE(qmtest::Exec("rename table sym_table_away to sym_table"));
  // No flag has to be set by hand: the failed pass left the account pending, so this one takes it
  // up again.
  finder->FindInvalid();
  EXPECT_EQ(Ids(finder, 4), std::vector<std::string>{"7601"});
  EXPECT_FALSE(selection->IsInvalidCheckPending(4));
}

}  // namespace
