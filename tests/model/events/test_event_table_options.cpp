#include <gtest/gtest.h>

#include <functional>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/EventTable.h"
#include "model/events/EventTableOptionDeletion.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "tests/model/events/EventStoreFixture.h"

namespace {

using eventtest::Exec;
using eventtest::ScalarOf;
using qmtest::Messages;

const char* const kAreYouSure = "Are you sure you want to delete the selected transaction(s)?";

bool Asked(const std::string& start) {
  for (const auto& shown : Messages().Messages())
    if (shown.text.rfind(start, 0) == 0) return true;
  return false;
}

// The question about a trade whose event does not record whether the
// program generated it: it names the trade, offers Cancel and keeps the
// trade unless Yes is chosen.
bool AskedAbout(const std::string& trade) {
  for (const auto& shown : Messages().Messages())
    if (shown.text.find(trade + ": delete it too?") != std::string::npos &&
        (shown.flags & 0x0F) == platform::kMbYesNoCancel && (shown.flags & platform::kMbDefButton2) != 0)
      return true;
  return false;
}

class OptionEventTest : public eventtest::EventStoreTest {
 protected:
  // An exercise or assignment written by hand: the option trade (301), its
  // closing trade (302), the underlying trade the event generated (303,
  // carrying the premium of 200) and the option group; the event's id.
  std::string Exercise(int openAction, int closeAction, int underAction, double fx = 1, int base = 300) {
    const std::string option = (openAction == TransActionBuyCall || openAction == TransActionSaleCallToOpen)
                                   ? "XYZC" : "XYZP";
    const bool putSide = closeAction == TransActionExercisePut || closeAction == TransActionAssignPut;
    Add({.id = base + 1, .symbol = option, .action = openAction, .when = "2010-01-05 10:00:00", .qty = 1,
         .price = 2, .total = 200});
    Add({.id = base + 2, .symbol = option, .action = closeAction, .when = "2010-02-01 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = base + 3, .action = underAction, .when = "2010-02-01 10:00:00", .qty = 100, .price = 50,
         .total = 5200, .exAssAdj = putSide ? -200.0 : 200.0, .fx = fx});
    Group(base + 1, base + 2, GroupTypeQMManagedOption);
    return Event(closeAction == TransActionExerciseCall || closeAction == TransActionExercisePut ? 4 : 5,
                 base + 2, base + 3);
  }

  // In a store of nothing else: a sold call (301) assigned (302, event 21)
  // into the Sell 303, which carries its premium of 200, from the covering
  // lot 304 (cover event 20); each event records its trade as generated
  // ("1"), chosen ("0") or does not say ("NULL").
  void CoveredAssignment(const char* lotMade, const char* saleMade) {
    for (const char* table : {"event_table", "grp_table", "trans_table"})
      ASSERT_TRUE(Exec(std::string("delete from ") + table));
    Add({.id = 304, .when = "2009-12-01 10:00:00", .qty = 100, .price = 40, .total = 4010, .commission = 10});
    Add({.id = 301, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2, .total = 200});
    Add({.id = 302, .symbol = "XYZC", .action = TransActionAssignCall, .when = "2010-02-01 10:00:00", .qty = 1,
         .price = 0, .total = 0});
    Add({.id = 303, .action = TransActionSale, .when = "2010-02-01 10:00:00", .qty = 100, .price = 50,
         .total = 5200, .exAssAdj = 200});
    Group(301, 302, GroupTypeQMManagedOption);
    Group(304, 303, GroupTypeQMManagedCover, false, 100);
    Event(EventTypeCoveredCall, 301, 304, 100, 20);
    Event(EventTypeAssign, 302, 303, 1, 21);
    ASSERT_TRUE(Exec(std::string("update event_table set gen_made = ") + lotMade + " where event_id = 20"));
    ASSERT_TRUE(Exec(std::string("update event_table set gen_made = ") + saleMade + " where event_id = 21"));
  }
};

TEST_F(OptionEventTest, GeneratedBuyAsksOnceAndDeletesTheWholeEvent) {
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy);
  Messages().Answer(platform::kIdYes);
  EXPECT_EQ(DeleteOptionEventTrade("303", TransActionBuy, "XYZ"), 0);
  ASSERT_EQ(Messages().Messages().size(), 1u);
  EXPECT_TRUE(Asked("Selected Transaction is a child of an Option Exercise/Assign Event"));
  EXPECT_FALSE(Exists(302));
  EXPECT_FALSE(Exists(303));
  EXPECT_TRUE(Exists(301));
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
}

// Deleting the option's closing trade and keeping the underlying trade takes
// the premium out of it: lowered for 13 and 15, raised for 14 and 16, the
// total recomputed with the trade's multiplier and currency rate. The events
// do not record whether the program generated that trade: after the event's
// question, the trade is named and No keeps it.
TEST_F(OptionEventTest, KeepingTheUnderlyingTakesThePremiumOut) {
  struct Case {
    int open, close, under;
    double fx, exAssAdj, total;
  };
  const Case cases[] = {
      {TransActionBuyCall, TransActionExerciseCall, TransActionBuy, 1, 0, 5000},
      {TransActionBuyCall, TransActionExerciseCall, TransActionBuy, 2, 0, 10000},
      {TransActionBuyPut, TransActionExercisePut, TransActionSale, 1, 0, 5000},
      {TransActionSaleCallToOpen, TransActionAssignCall, TransActionSale, 1, 0, 5000},
      {TransActionSalePutToOpen, TransActionAssignPut, TransActionBuy, 1, 0, 5000},
  };
  int base = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.close);
    Messages().Clear();
    base += 10;
    Exercise(c.open, c.close, c.under, c.fx, base);
    Messages().Answer(platform::kIdYes);
    Messages().Answer(platform::kIdNo);
    EXPECT_EQ(DeleteOptionEventTrade(std::to_string(base + 2), c.close, c.close == TransActionExerciseCall ||
                                                                            c.close == TransActionAssignCall
                                                                            ? "XYZC" : "XYZP"),
              0);
    EXPECT_TRUE(Asked("Delete the selected option event?"));
    EXPECT_TRUE(AskedAbout(std::string("The ") + (c.under == TransActionBuy ? "Buy" : "Sell") +
                           " of 100 XYZ on 02/01/2010, Trans. ID " + std::to_string(base + 3)))
        << Messages().Messages().back().text;
    EXPECT_EQ(Messages().Messages().size(), 2u);
    EXPECT_FALSE(Exists(base + 2));
    ASSERT_TRUE(Exists(base + 3));
    EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = " + std::to_string(base + 3)),
                     c.exAssAdj);
    EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = " + std::to_string(base + 3)),
                     c.total);
  }
  // Yes deletes the underlying trade too.
  Messages().Clear();
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy, 1, 400);
  Messages().Answer(platform::kIdYes);
  Messages().Answer(platform::kIdYes);
  EXPECT_EQ(DeleteOptionEventTrade("402", TransActionExerciseCall, "XYZC"), 0);
  EXPECT_TRUE(AskedAbout("The Buy of 100 XYZ on 02/01/2010, Trans. ID 403"));
  EXPECT_FALSE(Exists(402));
  EXPECT_FALSE(Exists(403));
  EXPECT_TRUE(Exists(401));
}

TEST_F(OptionEventTest, AFailedDeletionLeavesThePremiumInPlace) {
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy);
  ASSERT_NO_FATAL_FAILURE(Refuse("keep_302", "before delete", "trans_table", "old.trans_id = 302"));
  Messages().Answer(platform::kIdYes);
  Messages().Answer(platform::kIdNo);
  // The failure is reported to the caller, which says so.
  EXPECT_EQ(DeleteOptionEventTrade("302", TransActionExerciseCall, "XYZC"), -1);
  EXPECT_TRUE(Exists(302));
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 303"), 200.0);
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 303"), 5200.0);
  EXPECT_EQ(Count("event_table"), "1");
  EXPECT_EQ(Count("grp_table"), "1");
}

// Deleting the covering lot asks about the sale its event does not say of;
// Cancel there deletes nothing.
TEST_F(OptionEventTest, CoveredBuyCancelledAtTheSaleChangesNothing) {
  // The covering lot 304 delivers the shares of an assigned call: a cover
  // event (one id below the assignment) and a cover group.
  Add({.id = 304, .when = "2009-12-01 10:00:00", .qty = 100, .price = 40, .total = 4000});
  Add({.id = 301, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 2, .total = 200});
  Add({.id = 302, .symbol = "XYZC", .action = TransActionAssignCall, .when = "2010-02-01 10:00:00", .qty = 1,
       .price = 0, .total = 0});
  Add({.id = 303, .action = TransActionSale, .when = "2010-02-01 10:00:00", .qty = 100, .price = 50, .total = 5200,
       .exAssAdj = 200});
  Group(301, 302, GroupTypeQMManagedOption);
  Group(304, 303, GroupTypeQMManagedCover, false, 100);
  Event(EventTypeCoveredCall, 301, 304, 100, 20);
  Event(EventTypeAssign, 302, 303, 1, 21);
  Messages().Answer(platform::kIdYes);
  Messages().Answer(platform::kIdCancel);
  EXPECT_EQ(DeleteOptionEventTrade("304", TransActionBuy, "XYZ"), kOptionEventDeclined);
  EXPECT_TRUE(AskedAbout("The Sell of 100 XYZ on 02/01/2010, Trans. ID 303"));
  for (int id : {301, 302, 303, 304}) EXPECT_TRUE(Exists(id)) << id;
  EXPECT_EQ(Count("event_table"), "2");
  EXPECT_EQ(Count("grp_table"), "2");
}

// A sold call assigned from a covering lot (304) into a sale (303). Whichever
// trade of the event is deleted, a trade the event names goes only when it
// is the trade deleted or the event recorded that the program generated it;
// one the user chose stays (the lot exactly as it was, the sale without the
// premium), and one the event does not say of is named in a question whose
// default keeps it. The first question says what goes and what stays.
TEST_F(OptionEventTest, ATradeTheEventNamesGoesOnlyWhenGeneratedOrDeletedItself) {
  const char* const kNull = "NULL";
  const std::string sale = "The Sell of 100 XYZ on 02/01/2010, Trans. ID 303";
  const std::string lotText = "the Buy of 100 XYZ on 12/01/2009, Trans. ID 304";
  struct Case {
    const char* name;
    int trade, action;
    const char* saleMade;  // gen_made of the assignment
    const char* lotMade;   // gen_made of the cover event
    std::vector<int> answers;
    int result;
    std::set<int> gone;
    std::vector<std::string> askedAbout;  // the trades named in a question
    std::vector<std::string> says;        // in the first question
  };
  const int kYes = platform::kIdYes, kNo = platform::kIdNo, kCancel = platform::kIdCancel;
  const std::string lotGoes = "The covering lot, " + lotText + ", which QM generated for the event, is deleted with it.";
  const std::string lotStays = "The covering lot, " + lotText + ", which you chose, stays as it was before the event.";
  const std::string saleGoes = sale + ", which QM generated for the event, is deleted with it.";
  const std::string saleStays = sale + ", which you chose for the event, stays, without the option's premium.";
  const Case cases[] = {
      // Recorded before generated/chosen was kept: each trade is asked about.
      {"closing trade, sale Yes", 302, TransActionAssignCall, kNull, kNull, {kYes, kYes, kNo}, 0, {302, 303},
       {sale, "The Buy of 100 XYZ on 12/01/2009, Trans. ID 304"}, {}},
      {"closing trade, both kept", 302, TransActionAssignCall, kNull, kNull, {kYes, kNo, kNo}, 0, {302}, {}, {}},
      {"closing trade, lot Yes", 302, TransActionAssignCall, kNull, kNull, {kYes, kNo, kYes}, 0, {302, 304}, {},
       {}},
      {"closing trade, cancelled", 302, TransActionAssignCall, kNull, kNull, {kYes, kCancel}, kOptionEventDeclined,
       {}, {}, {}},
      {"the sale itself", 303, TransActionSale, kNull, kNull, {kYes, kNo}, 0, {302, 303}, {}, {}},
      {"the sale itself, declined", 303, TransActionSale, kNull, kNull, {kNo}, kOptionEventDeclined, {}, {}, {}},
      {"the lot itself, sale Yes", 304, TransActionBuy, kNull, kNull, {kYes, kYes}, 0, {302, 303, 304}, {sale}, {}},
      {"the lot itself, sale kept", 304, TransActionBuy, kNull, kNull, {kYes, kNo}, 0, {302, 304}, {sale}, {}},
      {"the lot itself, cancelled", 304, TransActionBuy, kNull, kNull, {kYes, kCancel}, kOptionEventDeclined, {},
       {}, {}},
      // Recorded: nothing more is asked.
      {"closing trade, sale chosen, lot generated", 302, TransActionAssignCall, "0", "1", {kYes}, 0, {302, 304}, {},
       {saleStays, lotGoes}},
      {"closing trade, both generated", 302, TransActionAssignCall, "1", "1", {kYes}, 0, {302, 303, 304}, {},
       {saleGoes, lotGoes}},
      {"closing trade, sale generated, lot chosen", 302, TransActionAssignCall, "1", "0", {kYes}, 0, {302, 303}, {},
       {saleGoes, lotStays}},
      {"closing trade, declined", 302, TransActionAssignCall, "1", "1", {kNo}, kOptionEventDeclined, {}, {}, {}},
      {"the lot itself, sale chosen", 304, TransActionBuy, "0", "0", {kYes}, 0, {302, 304}, {}, {saleStays}},
      {"the lot itself, sale generated", 304, TransActionBuy, "1", "0", {kYes}, 0, {302, 303, 304}, {}, {saleGoes}},
      {"the sale itself, lot generated", 303, TransActionSale, "0", "1", {kYes}, 0, {302, 303, 304}, {}, {lotGoes}},
      {"the sale itself, lot chosen", 303, TransActionSale, "1", "0", {kYes}, 0, {302, 303}, {}, {lotStays}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Messages().Clear();
    ASSERT_NO_FATAL_FAILURE(CoveredAssignment(c.lotMade, c.saleMade));
    const std::string lot = ScalarOf("select concat_ws('|', trans_qty, trans_unitprice, trans_total, "
                                     "trans_commission, trans_exassadj, trans_baseadj) from trans_table "
                                     "where trans_id = 304");
    for (int answer : c.answers) Messages().Answer(answer);
    EXPECT_EQ(DeleteOptionEventTrade(std::to_string(c.trade), c.action, c.trade == 302 ? "XYZC" : "XYZ"), c.result);
    ASSERT_EQ(Messages().Messages().size(), c.answers.size());
    for (const std::string& trade : c.askedAbout) EXPECT_TRUE(AskedAbout(trade)) << trade;
    for (const std::string& line : c.says)
      EXPECT_NE(Messages().Messages()[0].text.find(line), std::string::npos)
          << line << "\n" << Messages().Messages()[0].text;
    // The first question is never about the trade to keep "as entered".
    EXPECT_EQ(Messages().Messages()[0].text.find("as entered"), std::string::npos);
    for (int id : {301, 302, 303, 304}) EXPECT_EQ(Exists(id), !c.gone.count(id)) << id;
    EXPECT_EQ(Count("event_table"), c.gone.empty() ? "2" : "0");
    EXPECT_EQ(Count("grp_table"), c.gone.empty() ? "2" : "0");
    if (!c.gone.count(304)) {
      EXPECT_EQ(ScalarOf("select concat_ws('|', trans_qty, trans_unitprice, trans_total, trans_commission, "
                         "trans_exassadj, trans_baseadj) from trans_table where trans_id = 304"),
                lot);
    }
    if (!c.gone.empty() && !c.gone.count(303)) {
      EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 303"), 0.0);
      EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 303"), 5000.0);
    }
  }
}

// Undoing a covered assignment, alone or in a batch: the covering lot goes
// when its cover event recorded that the program generated it, and stays as
// it was when the user chose it or the event does not say; the sale stays,
// without the premium.
// The undo takes what the program generated for the event, as the deletion
// of the option's closing trade does: the Sell (303) and the covering lot
// (304) each go when the event recorded that the program generated it, and
// stay when the user chose it (the Sell without the premium, the lot as it
// was) or the event does not say; the undo tells which is which.
TEST_F(OptionEventTest, UndoTakesWhatTheProgramGeneratedOnly) {
  for (const char* lotMade : {"1", "0", "NULL"}) {
    for (const char* saleMade : {"1", "0", "NULL"}) {
      for (bool batch : {false, true}) {
        SCOPED_TRACE(std::string("lot ") + lotMade + ", sale " + saleMade + (batch ? ", batch" : ", alone"));
        ASSERT_NO_FATAL_FAILURE(CoveredAssignment(lotMade, saleMade));
        const std::string event = "21";
        const std::string lot = ScalarOf("select concat_ws('|', trans_qty, trans_unitprice, trans_total, "
                                         "trans_exassadj) from trans_table where trans_id = 304");
        OptionUndoTrades trades;
        if (batch)
          EXPECT_TRUE(UndoOptionEvents("-1", EventTypeAssign, HDateTime(), HDateTime(), &trades));
        else
          EXPECT_TRUE(UndoOptionEvent(event, TransActionAssignCall, "XYZC", true, true, &trades));
        const bool saleGoes = std::string(saleMade) == "1", lotGoes = std::string(lotMade) == "1";
        OptionUndoTrades expected;
        if (saleGoes) {
          expected.removed.push_back("303");
          expected.removedText["303"] = "Sell 100 XYZ on 02/01/2010 (Trans. ID 303)";
        } else {
          expected.kept.push_back("303");
          if (std::string(saleMade) == "0") expected.chosen.insert("303");
        }
        if (lotGoes) {
          expected.removed.push_back("304");
          expected.removedText["304"] = "Buy 100 XYZ on 12/01/2009 (Trans. ID 304)";
        }
        EXPECT_EQ(trades.kept, expected.kept);
        EXPECT_EQ(trades.chosen, expected.chosen);
        EXPECT_EQ(trades.removed, expected.removed);
        EXPECT_EQ(trades.removedText, expected.removedText);
        EXPECT_TRUE(Messages().Messages().empty());
        EXPECT_FALSE(Exists(302));
        EXPECT_TRUE(Exists(301));
        EXPECT_EQ(Exists(303), !saleGoes);
        if (!saleGoes) {
          EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 303"), 5000.0);
        }
        EXPECT_EQ(Exists(304), !lotGoes);
        if (!lotGoes) {
          EXPECT_EQ(ScalarOf("select concat_ws('|', trans_qty, trans_unitprice, trans_total, trans_exassadj) from "
                             "trans_table where trans_id = 304"),
                    lot);
        }
        EXPECT_EQ(Count("event_table"), "0");
        EXPECT_EQ(Count("grp_table"), "0");
      }
    }
  }
}

// A Buy the program generated for a call exercise (303) later covered the
// assignment of a sold call, whose sale (313) received that premium. Deleting
// the exercise with its Buy takes the assignment along; the sale stays as it
// was before the assignment, without its premium.
TEST_F(OptionEventTest, AnEventTakenAlongLeavesItsSaleWithoutThePremium) {
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy);
  Add({.id = 311, .symbol = "XYZC", .action = TransActionSaleCallToOpen, .qty = 1, .price = 3, .total = 300});
  Add({.id = 312, .symbol = "XYZC", .action = TransActionAssignCall, .when = "2010-03-01 10:00:00", .qty = 1,
       .price = 0, .total = 0});
  Add({.id = 313, .action = TransActionSale, .when = "2010-03-01 10:00:00", .qty = 100, .price = 50, .total = 5300,
       .exAssAdj = 300});
  Group(311, 312, GroupTypeQMManagedOption);
  Group(303, 313, GroupTypeQMManagedCover, false, 100);
  Event(EventTypeCoveredCall, 311, 303, 100, 40);
  Event(EventTypeAssign, 312, 313, 1, 41);
  Messages().Answer(platform::kIdYes);
  EXPECT_EQ(DeleteOptionEventTrade("302", TransActionExerciseCall, "XYZC"), 0);
  for (int id : {302, 303, 312}) EXPECT_FALSE(Exists(id)) << id;
  for (int id : {301, 311, 313}) EXPECT_TRUE(Exists(id)) << id;
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 313"), 0.0);
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 313"), 5000.0);
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(Count("grp_table"), "0");
}

TEST_F(OptionEventTest, ExpiredOptionAsksThePlainQuestion) {
  Add({.id = 301, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200});
  Add({.id = 302, .symbol = "XYZC", .action = TransActionExpireBuyCall, .when = "2010-06-19 12:00:00", .qty = 1,
       .price = 0, .total = 0});
  Group(301, 302, GroupTypeQMManagedOption);
  Event(EventTypeExpire, 302, 0);
  Messages().Answer(platform::kIdYes);
  EXPECT_EQ(DeleteOptionEventTrade("302", TransActionExpireBuyCall, "XYZC"), 0);
  ASSERT_EQ(Messages().Messages().size(), 1u);
  EXPECT_EQ(Messages().Messages()[0].text, kAreYouSure);
  EXPECT_FALSE(Exists(302));
  EXPECT_TRUE(Exists(301));
  EXPECT_EQ(Count("event_table"), "0");
  // A trade without an event asks nothing.
  Messages().Clear();
  EXPECT_EQ(DeleteOptionEventTrade("301", TransActionBuyCall, "XYZC"), -1);
  EXPECT_TRUE(Messages().Messages().empty());
}

TEST_F(OptionEventTest, UndoingAnAutomaticAssignmentKeepsTheOptionTrade) {
  Add({.id = 301, .symbol = "XYZP", .action = TransActionSalePutToOpen, .qty = 1, .price = 3, .total = 300});
  Add({.id = 302, .symbol = "XYZP", .action = TransActionAutoAssignPut, .when = "2010-06-19 12:00:00", .qty = 1,
       .price = 0, .total = 0});
  Group(301, 302, GroupTypeQMManagedOption);
  const std::string event = Event(EventTypeAssign, 302, 301);
  OptionUndoTrades trades;
  ASSERT_TRUE(UndoOptionEvent(event, TransActionAutoAssignPut, "XYZP", true, true, &trades));
  // The option trade the automatic event names is no underlying trade kept.
  EXPECT_EQ(trades, OptionUndoTrades());
  EXPECT_FALSE(Exists(302));
  ASSERT_TRUE(Exists(301));
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = 301"), 300.0);
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 301"), 0.0);
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_TRUE(UndoOptionEvent("", TransActionExerciseCall, "XYZC", true, true));
}

TEST_F(OptionEventTest, UndoOptionEventsUndoesTheOthersAfterARefusal) {
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy, 1, 300);
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy, 1, 310);
  Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy, 1, 320);
  // The second event's underlying trade is in a Manual pair.
  Add({.id = 399, .action = TransActionSale, .when = "2010-03-01 10:00:00", .qty = 100, .price = 55,
       .total = 5500});
  Group(313, 399, GroupTypeManual, false, 100);
  // The grouping holds the stored pairs; each undone event takes its pair
  // out of the fixed grouping.
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  auto fixedIds = [manager] {
    std::set<std::int64_t> ids;
    for (const auto& [symbol, pair] : *manager->GetFixedGroups()) ids.insert(pair->m_Id);
    return ids;
  };
  ASSERT_EQ(fixedIds().size(), 4u);
  const std::string refusedPair = ScalarOf("select grp_id from grp_table where trans_id_close = 312");
  const std::string manualPair = ScalarOf("select grp_id from grp_table where trans_id_close = 399");
  OptionUndoTrades trades;
  trades.kept = {"before"};
  // The refusal is told as a failure; the refused event, its pair and the
  // premium carried into its underlying trade stay, and the others go.
  EXPECT_FALSE(UndoOptionEvents("-1", EventTypeExercise, HDateTime(), HDateTime(), &trades));
  EXPECT_EQ(trades.kept, (std::vector<std::string>{"before", "303", "323"}));
  EXPECT_EQ(Count("event_table"), "1");
  EXPECT_TRUE(Exists(312));
  for (int id : {302, 322}) EXPECT_FALSE(Exists(id)) << id;
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 313"), 200.0);
  for (int id : {303, 323})
    EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = " + std::to_string(id)), 0.0)
        << id;
  EXPECT_EQ(fixedIds(), (std::set<std::int64_t>{std::stoll(refusedPair), std::stoll(manualPair)}));
  // Without the refusal all of them go.
  ASSERT_TRUE(qmtest::Exec("delete from grp_table where trans_id_close = 399"));
  trades = OptionUndoTrades();
  EXPECT_TRUE(UndoOptionEvents("-1", EventTypeExercise, HDateTime(), HDateTime(), &trades));
  EXPECT_EQ(trades.kept, (std::vector<std::string>{"313"}));
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_FALSE(Exists(312));
  EXPECT_DOUBLE_EQ(Amount("select trans_exassadj from trans_table where trans_id = 313"), 0.0);
  // An account of another client is no selection.
  EXPECT_FALSE(UndoOptionEvents("3", EventTypeExercise, HDateTime(), HDateTime()));
  EXPECT_TRUE(UndoOptionEvents("2", EventTypeExercise, HDateTime(), HDateTime()));
}

TEST_F(OptionEventTest, IndexOptionEventGoesWithItsTradeInOneUnit) {
  Add({.id = 301, .symbol = "SPXC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200});
  Add({.id = 302, .symbol = "SPXC", .action = TransActionExerciseCall, .when = "2010-02-01 10:00:00", .qty = 1,
       .price = 3, .total = 300});
  const std::string group = Group(301, 302, GroupTypeQMManagedOption);
  const std::string event = Event(EventTypeExercise, 302, 0);
  HGroupManager* manager = LoadManager();
  ASSERT_NE(manager->GetFixedGroups()->FindByTransaction("302"), nullptr);

  ASSERT_NO_FATAL_FAILURE(Refuse("keep_302", "before delete", "trans_table", "old.trans_id = 302"));
  EventTable events;
  EXPECT_FALSE(events.DeleteIndexOptionEvent(event, true));
  EXPECT_TRUE(Exists(302));
  EXPECT_EQ(Count("grp_table"), "1");
  EXPECT_NE(manager->GetFixedGroups()->FindByTransaction("302"), nullptr);

  ASSERT_TRUE(Exec("drop trigger keep_302"));
  Messages().Answer(platform::kIdYes);
  EXPECT_EQ(DeleteOptionEventTrade("302", TransActionExerciseCall, "SPXC"), 0);
  EXPECT_FALSE(Exists(302));
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Count("event_table"), "0");
  EXPECT_EQ(manager->GetFixedGroups()->FindByTransaction("302"), nullptr);
}

// A trade of the event that something else holds refuses the deletion
// before any question, and the refusal names the event, the trade, what
// holds it and the way round; nothing is deleted.
TEST_F(OptionEventTest, AHeldTradeRefusesTheDeletionNamingTheEventAndTheTrade) {
  struct Case {
    const char* name;
    std::function<void()> hold;
    const char* holds;
  };
  const std::vector<Case> cases = {
      {"matched by hand", [] { Group(303, 305, GroupTypeManual); }, "is in a pair matched by hand. Undo that match first"},
      {"a locked pair", [] { Group(303, 305, GroupTypeAuto, true); }, "is in a locked pair. Unlock that pair first"},
      {"a mark-to-market event",
       [] {
         ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (7, "
                          "'2010-12-31 12:00:00', 1)"));
         ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (7, 305, 303)"));
       },
       "is in a mark-to-market event. Delete that mark-to-market event first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* table : {"m2m_trans_table", "m2m_event_table", "event_table", "grp_table", "trans_table"})
      ASSERT_TRUE(Exec(std::string("delete from ") + table));
    const std::string event = Exercise(TransActionBuyCall, TransActionExerciseCall, TransActionBuy);
    Add({.id = 305, .action = TransActionSale, .when = "2010-03-01 10:00:00", .qty = 100, .price = 55,
         .total = 5500});
    c.hold();
    Messages().Clear();
    EXPECT_EQ(DeleteOptionEventTrade("302", TransActionExerciseCall, "XYZC"), kOptionEventDeclined);
    ASSERT_EQ(Messages().Messages().size(), 1u);
    EXPECT_EQ(Messages().Messages()[0].text,
              "The option event of 02/01/2010 (Event ID " + event +
                  ") cannot be deleted: Buy 100 XYZ on 02/01/2010 (Trans. ID 303) " + c.holds +
                  ".\nDeletion Cancelled.");
    for (int id : {301, 302, 303, 305}) EXPECT_TRUE(Exists(id)) << id;
    EXPECT_EQ(Count("event_table"), "1");
  }
}

TEST_F(OptionEventTest, OtherClientsEventsAndBadIdsAreRefused) {
  Add({.id = 301, .symbol = "XYZC", .action = TransActionBuyCall, .qty = 1, .price = 2, .total = 200,
       .account = 3});
  Add({.id = 302, .symbol = "XYZC", .action = TransActionExpireBuyCall, .when = "2010-06-19 12:00:00", .qty = 1,
       .price = 0, .total = 0, .account = 3});
  Group(301, 302, GroupTypeQMManagedOption);
  const std::string event = Event(EventTypeExpire, 302, 0);
  EventTable events;
  EXPECT_FALSE(events.DeleteOptionEvent(event, -1, false, false, true));
  EXPECT_FALSE(events.DeleteIndexOptionEvent(event, false));
  EXPECT_FALSE(events.DeleteOptionEvent("999", -1, false, false, true));
  EXPECT_FALSE(events.DeleteOptionEvent(event + " or 1=1", -1, false, false, true));
  EXPECT_TRUE(Exists(302));
  EXPECT_EQ(Count("event_table"), "1");
  DBQueryResult dates;
  events.GetOpenLotEventDates(dates);
  EXPECT_EQ(dates.size(), 0);
}

}  // namespace
