// The corporate-action engine applying events to the lots of the real group
// manager: splits with their fractions, mergers, spin-offs, returns of
// capital and liquidations, each undone again through the event store; the
// queue; and a failure in the middle of an event.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HDataSource.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "ledgerbase/TransactionScope.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventImportHandler.h"
#include "model/tax/HGroupDAO.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;

namespace {

class CorpActionEngineTest : public CorpEventTest {
 protected:
  void SetUp() override {
    CorpEventTest::SetUp();
    // The group manager reads the current client's trades.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    HGroupLocker::DestroyInstance();
    m_engine = CorpActionEngine::Create();
    ASSERT_EQ(CorpActionEngine::Instance(), m_engine);
    m_manager = CreateGroupManager();
  }

  void TearDown() override {
    CorpActionEngine::DestroyInstance();
    CorpEventTest::TearDown();
    HGroupLocker::DestroyInstance();
  }

  // Loads the stored groups and regroups, as the program does once the
  // client's trades are in.
  void LoadGroups() { m_manager->LoadGroups(); }

  // Reads one corporate-action line of a file through the import handler,
  // checks it and inserts it; the new event's id, or -1.
  static int ImportLine(const std::string& line) {
    auto handler = std::make_unique<CorpEventImportHandler>(new HLineReader(','));
    HChunkBuffer source;
    source.Append(
        "ca_date,ca_seq,action,old_qty,old_symbol,new_qty,new_symbol,fraction_mgmt.,price_close,action_note,"
        "record_date\r\n" +
        line + "\r\n");
    try {
      if (!handler->Load(source)) return -1;
    } catch (...) {
      return -1;
    }
    if (handler->GetRows().size() != 1) return -1;
    // The columns in the slot order of CorpActionRow.
    static const char* const kSlots[] = {
        "event_id",    "event_type",    "event_multiple", "event_divisor",  "event_price",     "event_date",
        "sym_name",    "sym_name_to",   "event_rem_price", "event_desc",    "sym_name_root",   "ca_start_date",
        "ca_end_date", "old_basis",     "new_basis",      "ca_range",       "ca_branch",       "frac_mgmt_type",
        "tax_family_id", "ca_seq_num",  "ca_num",         "ca_change_date", "ca_applied",      "ca_applied_date",
        "ca_record_date"};
    CorpActionRow row;
    for (int slot = 0; slot < CorpActionRow::kFieldCount; ++slot)
      row.Set(slot, handler->GetField(handler->GetRows()[0], kSlots[slot]));
    std::string message;
    EXPECT_TRUE(Table()->Validate(row, message)) << message;
    if (!message.empty()) return -1;
    return Insert(row);
  }

  // action symbol quantity@price total trade-date journal-date lock.
  static std::string TradeText(const std::string& id) {
    TransRecord r;
    HTransDAO store;
    if (!store.GetTransaction(id, r) || r.Get(TransColumnId).empty()) return "<none " + id + ">";
    auto date = [](const std::string& packed) {
      return Trim(packed).empty() ? std::string("-") : DateToText(StrToInt64(packed));
    };
    auto number = [](const std::string& text) { return FormatNumber(StrToDouble(text), false, 6, true); };
    return r.Get(TransColumnAction) + " " + r.Get(TransColumnSymName) + " " + number(r.Get(TransColumnQty)) + "@" +
           number(r.Get(TransColumnUnitPrice)) + " =" + number(r.Get(TransColumnTotal)) + " " +
           date(r.Get(TransColumnDtTrade)) +
           " j" + date(r.Get(TransColumnDtJrnl)) + " lock" + r.Get(TransColumnLockId);
  }

  // The link rows as "open/close/origin", by closing trade.
  static std::vector<std::vector<std::string>> Links() {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        "select open_trans_id, close_trans_id, orig_trans_id from ca_trans_table order by close_trans_id", rows,
        false, false, false));
    std::vector<std::vector<std::string>> out;
    for (const HRow& r : rows) out.push_back(r);
    return out;
  }

  // The symbol's pairs of the current grouping: "type:open trade:quantity"
  // (":close trade" when closed), sorted.
  std::string Lots(const std::string& symbol) const {
    std::vector<std::string> out;
    if (!m_manager->GetGroups()) return "";
    auto range = m_manager->GetGroups()->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it) {
      const HTaxGroupPair* p = it->second;
      std::string text = std::to_string(p->m_GroupType) + ":" + (p->m_Open ? p->m_Open->m_Id : "-") + ":" +
                         FormatNumber(p->m_Quantity, false, 6, true);
      if (p->m_Close) text += ":" + p->m_Close->m_Id;
      out.push_back(text);
    }
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const std::string& t : out) joined += (joined.empty() ? "" : " ") + t;
    return joined;
  }

  static std::string Count(const std::string& tableAndWhere) { return Scalar("select count(*) from " + tableAndWhere); }
  // A stored amount as a number.
  static double Amount(const std::string& sql) { return StrToDouble(Scalar(sql)); }

  bool IsPending(int id) {
    DBQueryResult pending;
    EXPECT_TRUE(Table()->SelectPendingEvents(pending, "IBM"));
    for (const HRow& r : pending)
      if (!r.empty() && StrToInt(r[0]) == id) return true;
    return false;
  }

  // What an event's failure or undo must leave as it was.
  std::string Snapshot() const {
    return Count("trans_table") + "/" + Count("grp_table") + "/" + Count("ca_trans_table") + "/" +
           Count("trans_table where lock_id = 2") + "/" +
           Scalar("select group_concat(ca_applied) from corp_event_table") + "/" + std::to_string(m_manager->GetFixedGroups() ? m_manager->GetFixedGroups()->size() : 0) + "/" +
           Lots("IBM");
  }

  CorpActionEngine* m_engine = nullptr;
  HGroupManager* m_manager = nullptr;
};

// ---------------------------------------------------------------------------
// Splits

TEST_F(CorpActionEngineTest, ASplitFromAFileLineClosesReopensAndHandlesTheFraction) {
  const struct {
    const char* name;
    const char* mode;
    const char* price;
    const char* reopened;       // the reopened lot
    const char* fractionClose;  // the fraction's closing trade
    double fractionGain;
  } cases[] = {
      {"Close Fractions", "1", "", "0 IBM 151@20 =3020 03/10/2003 j06/01/2004 lock",
       "2 IBM 0.5@20 =10 06/01/2004 j06/01/2004 lock2", 0.0},
      {"Close Fractions @ Price", "2", "22", "0 IBM 151@20 =3020 03/10/2003 j06/01/2004 lock",
       "2 IBM 0.5@22 =11 06/01/2004 j06/01/2004 lock2", 1.0},
      {"Retain Fractions", "0", "", "0 IBM 151.5@20 =3030 03/10/2003 j06/01/2004 lock", "", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string origin = Trade("IBM", TransActionBuy, "03/10/2003", 101, 30);
    LoadGroups();
    ASSERT_EQ(Lots("IBM"), "2:" + origin + ":101");

    const int event =
        ImportLine(std::string("06/01/2004,1,0,2,IBM,3,,") + c.mode + "," + c.price + ",3-for-2 Split,06/01/2004");
    ASSERT_GT(event, 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    EXPECT_TRUE(Table()->IsApplied(event));
    EXPECT_FALSE(IsPending(event));

    const auto links = Links();
    const bool withFraction = *c.fractionClose != 0;
    ASSERT_EQ(links.size(), withFraction ? 2u : 1u);
    const std::string closeId = links[0][1];
    const std::string reopenedId = links[0][0];
    EXPECT_EQ(links[0][2], origin);
    // The Journal Out at the old price, CA-locked, with the origin locked, in
    // a generated pair.
    EXPECT_EQ(TradeText(closeId), "22 IBM 101@30 =3030 06/01/2004 j06/01/2004 lock2");
    EXPECT_EQ(Scalar("select lock_id from trans_table where trans_id = " + origin), "2");
    EXPECT_EQ(Scalar("select grp_type from grp_table where trans_id_open = " + origin + " and trans_id_close = " +
                     closeId),
              "7");
    EXPECT_EQ(TradeText(reopenedId), c.reopened);

    if (withFraction) {
      // The fraction opened with the lot's trade date and closed on the event
      // date in a Manual pair.
      const std::string fractionOpen = links[1][0];
      const std::string fractionClose = links[1][1];
      EXPECT_EQ(links[1][2], origin);
      EXPECT_EQ(TradeText(fractionOpen), "0 IBM 0.5@20 =10 03/10/2003 j06/01/2004 lock");
      EXPECT_EQ(TradeText(fractionClose), c.fractionClose);
      EXPECT_EQ(Scalar("select grp_type from grp_table where trans_id_open = " + fractionOpen +
                       " and trans_id_close = " + fractionClose),
                "0");
      EXPECT_DOUBLE_EQ(Amount("select grp_lt_gl from grp_table where grp_type = 0"), c.fractionGain);
    }
    // After the regrouping the reopened lot is the symbol's one open lot.
    EXPECT_NE(Lots("IBM").find("2:" + reopenedId + ":"), std::string::npos) << Lots("IBM");

    // Deleting the event restores the original grouping.
    ASSERT_TRUE(Table()->erase(event));
    m_manager->RegroupIfDirty();
    EXPECT_EQ(Count("trans_table"), "1");
    EXPECT_EQ(Count("trans_table where lock_id is not null"), "0");
    EXPECT_EQ(Count("grp_table") + "/" + Count("ca_trans_table"), "0/0");
    EXPECT_TRUE(m_manager->GetFixedGroups()->empty());
    EXPECT_EQ(Lots("IBM"), "2:" + origin + ":101");
  }
}

TEST_F(CorpActionEngineTest, ASplitCarriesTheLotsWholeBasisIncludingTheCommission) {
  const std::string origin = Trade("IBM", TransActionBuy, "03/10/2003", 101, 30);
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_commission = 10000000, trans_total = 3040000000 "
                           "where trans_id = " + origin));
  LoadGroups();
  CorpActionRow split = Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "3", "2");
  split.Set(CorpActionRow::kFracMgmtType, "1");
  ASSERT_GT(Insert(split), 0);
  ASSERT_TRUE(m_engine->ApplyAll());

  const auto links = Links();
  ASSERT_EQ(links.size(), 2u);
  const double reopened = Amount("select trans_total from trans_table where trans_id = " + links[0][0]);
  const double fraction = Amount("select trans_total from trans_table where trans_id = " + links[1][0]);
  EXPECT_NEAR(reopened + fraction, 3040.0, 1e-6);
  // The unit price stays the old price over the ratio; the commission went
  // into the basis adjustment, shared by quantity.
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice from trans_table where trans_id = " + links[0][0]), 20.0);
  EXPECT_NEAR(Amount("select trans_baseadj from trans_table where trans_id = " + links[0][0]), 10.0 * 151 / 151.5,
              1e-5);
}

// A lot whose broker booked 22.50 for 0.911 shares at 24.7055 (22.5067 by
// quantity and price) keeps 22.50 through a 1-for-10 reverse split: the
// reopened trade's total and the reopened lot's amount.
TEST_F(CorpActionEngineTest, AReverseSplitCarriesTheBookedBasisToTheCent) {
  const std::string origin = Trade("IBM", TransActionBuy, "09/01/2012", 0.911, 24.7055);
  ASSERT_TRUE(qmtest::Exec("update trans_table set trans_total = 22500000 where trans_id = " + origin));
  LoadGroups();
  CorpActionRow split = Event(CorpEventTypeSplit, "IBM", "IBM", "06/03/2013", 1, "1", "10");
  ASSERT_GT(Insert(split), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  m_manager->RegroupIfDirty();

  const auto links = Links();
  ASSERT_EQ(links.size(), 1u);
  const std::string reopened = links[0][0];
  EXPECT_DOUBLE_EQ(Amount("select trans_qty from trans_table where trans_id = " + reopened), 0.0911);
  EXPECT_DOUBLE_EQ(Amount("select trans_unitprice from trans_table where trans_id = " + reopened), 247.055);
  EXPECT_NEAR(Amount("select trans_total from trans_table where trans_id = " + reopened), 22.50, 1e-5);
  const HTaxGroupPair* lot = nullptr;
  auto range = m_manager->GetGroups()->SymbolRange("IBM");
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_Open && it->second->m_Open->m_Id == reopened) lot = it->second;
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(lot->m_GroupType, GroupTypeOpenOnly);
  EXPECT_NEAR(lot->m_Open->m_Total, 22.50, 1e-5);
  EXPECT_NEAR(CalcTranItemAmount(lot->m_Open, false), 22.50, 1e-5);
}

// ---------------------------------------------------------------------------
// Mergers

TEST_F(CorpActionEngineTest, AMergeReopensUnderTheTargetAndLeavesOtherLotsAlone) {
  const std::string lot = Trade("IBM", TransActionBuy, "01/15/2003", 100, 30);
  // Bought after the event, and a lot closed before it.
  const std::string later = Trade("IBM", TransActionBuy, "07/01/2004", 5, 40);
  const std::string early = Trade("IBM", TransActionBuy, "01/02/2003", 10, 20);
  const std::string earlySale = Trade("IBM", TransActionSale, "02/03/2003", 10, 25);
  // A lot sold after the event whose pair is locked.
  const std::string held = Trade("IBM", TransActionBuy, "01/05/2003", 20, 28);
  const std::string heldSale = Trade("IBM", TransActionSale, "09/01/2004", 20, 35);
  LoadGroups();
  // Locking the pair of the sale after the event keeps its lot out of reach.
  std::string heldPair;
  auto range = m_manager->GetGroups()->SymbolRange("IBM");
  for (auto it = range.first; it != range.second; ++it)
    if (it->second->m_Close && it->second->m_Close->m_Id == heldSale) heldPair = std::to_string(it->second->m_Id);
  ASSERT_FALSE(heldPair.empty()) << Lots("IBM");
  ASSERT_TRUE(HGroupLocker::Instance()->LockGroup("IBM", heldPair));

  // The later buy would make the event's check refuse; the event comes from
  // the dialog here.
  const int event = Insert(Event(CorpEventTypeMerge, "IBM", "NEWCO", "06/01/2004", 1, "1", "2"));
  ASSERT_GT(event, 0);
  ASSERT_TRUE(m_engine->ApplySymbol("IBM", "All"));
  EXPECT_TRUE(Table()->IsApplied(event));
  EXPECT_TRUE(m_manager->GetDirtySymbols().count("NEWCO"));

  const auto links = Links();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0][2], lot);
  EXPECT_EQ(TradeText(links[0][0]), "0 NEWCO 50@60 =3000 01/15/2003 j06/01/2004 lock");
  EXPECT_EQ(Lots("NEWCO"), "2:" + links[0][0] + ":50");
  for (const std::string& id : {later, early, earlySale, held, heldSale})
    EXPECT_EQ(Scalar("select IFNULL(lock_id, 0) from trans_table where trans_id = " + id), "0") << id;

  m_manager->ReloadAndRegroup();
  EXPECT_EQ(Lots("NEWCO"), "2:" + links[0][0] + ":50");
  EXPECT_EQ(Lots("IBM").find("2:" + lot), std::string::npos) << Lots("IBM");
}

TEST_F(CorpActionEngineTest, AMergeIntoASymbolComesBeforeThatSymbolsLaterSplit) {
  // HPQ is applied first (by name), and its own events include the merger
  // into it, dated before its split: the split finds the merged lot.
  const std::string lot = Trade("NEWCO", TransActionBuy, "01/15/2003", 100, 30);
  LoadGroups();
  const int merge = Insert(Event(CorpEventTypeMerge, "NEWCO", "HPQ", "03/01/2004", 1, "1", "1"));
  const int split = Insert(Event(CorpEventTypeSplit, "HPQ", "HPQ", "06/01/2004", 1, "2", "1"));
  ASSERT_GT(merge, 0);
  ASSERT_GT(split, 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_TRUE(Table()->IsApplied(merge));
  EXPECT_TRUE(Table()->IsApplied(split));
  const std::string reopened = Scalar(
      "select e.open_trans_id from ca_trans_table e, corp_event_table c where e.event_id = c.event_id and "
      "c.event_type = 0");
  EXPECT_EQ(TradeText(reopened), "0 HPQ 200@15 =3000 01/15/2003 j06/01/2004 lock");
  EXPECT_NE(Lots("HPQ").find("2:" + reopened + ":200"), std::string::npos) << Lots("HPQ");
  EXPECT_EQ(Scalar("select e.orig_trans_id = " + lot + " from ca_trans_table e, corp_event_table c "
                   "where e.event_id = c.event_id and c.event_type = 2"),
            "1");
}

// ---------------------------------------------------------------------------
// Spin-offs

TEST_F(CorpActionEngineTest, ASpinOffSharesTheBasisKeepsTheDatesAndUndoes) {
  const std::string origin = Trade("IBM", TransActionBuy, "01/15/2003", 100, 30);
  LoadGroups();
  CorpActionRow spin = Event(CorpEventTypeSpinOff, "IBM", "KIDS", "07/01/2004", 1, "1", "4");
  spin.Set(CorpActionRow::kOldBasis, "80");
  spin.Set(CorpActionRow::kNewBasis, "20");
  const int event = Insert(spin);
  ASSERT_GT(event, 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_TRUE(Table()->IsApplied(event));

  const auto links = Links();
  ASSERT_EQ(links.size(), 2u);
  std::string kept, spun;
  for (const auto& link : links) {
    EXPECT_EQ(link[2], origin);
    (link[0] == link[1] ? spun : kept) = link[0];
  }
  EXPECT_EQ(TradeText(kept), "0 IBM 100@24 =2400 01/15/2003 j07/01/2004 lock");
  EXPECT_EQ(TradeText(spun), "0 KIDS 25@24 =600 01/15/2003 j07/01/2004 lock");
  EXPECT_EQ(Lots("KIDS"), "2:" + spun + ":25");
  // The spun-off lot is found as generated by the event and from the origin.
  DBQueryResult events, origins;
  ASSERT_TRUE(Table()->GetEventsOfTrade(spun, events));
  ASSERT_EQ(events.size(), 1);
  EXPECT_EQ(StrToInt(events[0][0]), event);
  ASSERT_TRUE(Table()->GetOriginalTrades(spun, origins));
  ASSERT_EQ(origins.size(), 1);
  EXPECT_EQ(origins[0][0], origin);

  ASSERT_TRUE(Table()->erase(event));
  m_manager->RegroupIfDirty();
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("grp_table"), "0");
  EXPECT_EQ(Scalar("select IFNULL(lock_id, 0) from trans_table where trans_id = " + origin), "0");
  EXPECT_TRUE(m_manager->GetFixedGroups()->empty());
  EXPECT_EQ(Lots("IBM"), "2:" + origin + ":100");
  EXPECT_EQ(Lots("KIDS"), "");
  EXPECT_EQ(Count("ca_trans_table"), "0");
}

// ---------------------------------------------------------------------------
// Returns of capital and liquidations

TEST_F(CorpActionEngineTest, AReturnOfCapitalLowersTheBasisAndReportsWhatExceedsIt) {
  const struct {
    const char* name;
    const char* price;     // event_price
    const char* remPrice;  // event_rem_price (the file's closing price)
    const char* reopened;
    const char* gainPairs;
  } cases[] = {
      {"below the basis", "3", "", "0 IBM 100@7 =700 01/15/2003 j05/01/2004 lock", "0"},
      {"from a file", "", "3", "0 IBM 100@7 =700 01/15/2003 j05/01/2004 lock", "0"},
      {"above the basis", "12", "", "0 IBM 100@0 =0 01/15/2003 j05/01/2004 lock", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string origin = Trade("IBM", TransActionBuy, "01/15/2003", 100, 10);
    LoadGroups();
    CorpActionRow roc = Event(CorpEventTypeReturnCapital, "IBM", "IBM", "05/01/2004", 1);
    roc.Set(CorpActionRow::kEventPrice, c.price);
    roc.Set(CorpActionRow::kEventRemPrice, c.remPrice);
    const int event = Insert(roc);
    ASSERT_GT(event, 0);
    ASSERT_TRUE(m_engine->ApplyAll());
    EXPECT_TRUE(Table()->IsApplied(event));

    const auto links = Links();
    ASSERT_GE(links.size(), 1u);
    // The reopened lot is linked to the closing trade of the generated pair.
    const std::string reopened = Scalar(
        "select e.open_trans_id from ca_trans_table e, grp_table g where g.grp_type = 7 and "
        "e.close_trans_id = g.trans_id_close");
    EXPECT_EQ(TradeText(reopened), c.reopened);
    EXPECT_EQ(Scalar("select lock_id from trans_table where trans_id = " + origin), "2");
    EXPECT_EQ(Count("grp_table where grp_type = 0"), c.gainPairs);
    if (std::string(c.gainPairs) == "1") {
      EXPECT_DOUBLE_EQ(Amount("select grp_lt_gl from grp_table where grp_type = 0"), 200.0);
      EXPECT_DOUBLE_EQ(Amount("select grp_st_gl from grp_table where grp_type = 0"), 0.0);
      EXPECT_EQ(Scalar("select date_format(t.trans_dttrade, '%m/%d/%Y') from grp_table g, trans_table t "
                       "where g.grp_type = 0 and t.trans_id = g.trans_id_close"),
                "05/01/2004");
    }
    ASSERT_TRUE(Table()->erase(event));
    EXPECT_EQ(Count("trans_table"), "1");
    EXPECT_EQ(Count("grp_table"), "0");
  }
}

TEST_F(CorpActionEngineTest, ALiquidationReportsProceedsLessBasisAndIsLockedAgainstDeletion) {
  const std::string origin = Trade("IBM", TransActionBuy, "01/15/2003", 100, 10);
  LoadGroups();
  CorpActionRow liquidation = Event(CorpEventTypeLiquidation, "IBM", "IBM", "05/01/2004", 1);
  liquidation.Set(CorpActionRow::kEventRemPrice, "4");
  const int event = Insert(liquidation);
  ASSERT_GT(event, 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_TRUE(Table()->IsApplied(event));

  EXPECT_EQ(Count("grp_table"), "1");
  EXPECT_EQ(Scalar("select concat(grp_type, '/', grp_locked) from grp_table"), "0/1");
  EXPECT_DOUBLE_EQ(Amount("select grp_lt_gl from grp_table"), -600.0);
  const std::string closeId = Scalar("select trans_id_close from grp_table");
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = " + closeId), 400.0);
  EXPECT_DOUBLE_EQ(Amount("select trans_total from trans_table where trans_id = " + origin), 1000.0);
  EXPECT_EQ(Scalar("select concat(trans_action, '/', trans_total, '/', lock_id) from trans_table where sym_name = "
                   "'$CASH$'"),
            "34/400000000/2");

  // The locked pair refuses the deletion until it is unlocked.
  ASSERT_FALSE(Table()->erase(event));
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text,
            "Cannot delete event.\nOne or more groups related to this event are Locked.\nUnlock those groups "
            "first, then delete the event.");
  EXPECT_EQ(Count("trans_table"), "3");
  m_manager->RegroupIfDirty();
  const std::string pairId = Scalar("select grp_id from grp_table");
  ASSERT_TRUE(HGroupLocker::Instance()->UnlockGroup("IBM", pairId));
  ASSERT_TRUE(Table()->erase(event));
  EXPECT_EQ(Count("trans_table"), "1");
  EXPECT_EQ(Count("grp_table"), "0");
}

// ---------------------------------------------------------------------------
// The queue and bad input

TEST_F(CorpActionEngineTest, TheQueueKeepsAllAndTheEarliestDate) {
  const struct {
    const char* name;
    std::vector<const char*> dates;
    const char* kept;
  } cases[] = {
      {"All, then a date", {"All", "06/01/2004 00:00:00"}, "All"},
      {"a date, then All", {"06/01/2004 00:00:00", "All"}, "All"},
      {"a later date", {"03/05/2004 00:00:00", "06/01/2004 00:00:00"}, "03/05/2004 00:00:00"},
      {"an earlier date", {"06/01/2004 00:00:00", "03/05/2004 00:00:00"}, "03/05/2004 00:00:00"},
      {"an empty date", {""}, ""},
      {"an empty date, then a date", {"", "06/01/2004 00:00:00"}, "06/01/2004 00:00:00"},
  };
  for (const auto& c : cases) {
    CorpActionEngine::DestroyInstance();
    m_engine = CorpActionEngine::Create();
    for (const char* date : c.dates) m_engine->QueueSymbol("IBM", date);
    ASSERT_EQ(m_engine->GetPending().count("IBM"), 1u) << c.name;
    EXPECT_EQ(m_engine->GetPending().at("IBM"), c.kept) << c.name;
  }
  // The transaction store queues what it writes, from the trade date.
  TransRecord rec;
  rec.Set(TransColumnAction, "0");
  rec.Set(TransColumnPos, "1");
  rec.Set(TransColumnType, "1");
  rec.Set(TransColumnQty, "10");
  rec.Set(TransColumnUnitPrice, "5");
  rec.Set(TransColumnTotal, "50");
  rec.Set(TransColumnDtTrade, "02/03/2004");
  rec.Set(TransColumnAcctId, "1");
  rec.Set(TransColumnSymName, "HPQ");
  // Inside the writer's transaction it waits for the commit, which applies
  // it and empties the queue.
  LoadGroups();
  HTransDAO store;
  {
    TransactionScope unit(Database::Instance());
    ASSERT_TRUE(store.InsertWithRecon(rec));
    EXPECT_EQ(m_engine->GetPending().at("HPQ"), "02/03/2004 00:00:00");
    EXPECT_TRUE(m_engine->HasQueuedInTransaction());
    ASSERT_TRUE(unit.Commit());
  }
  EXPECT_TRUE(m_engine->GetPending().empty());
  EXPECT_FALSE(m_engine->HasQueuedInTransaction());
  // Rolled back, what the change queued goes with it.
  {
    TransactionScope unit(Database::Instance());
    ASSERT_TRUE(store.InsertWithRecon(rec));
    ASSERT_TRUE(unit.Rollback());
  }
  EXPECT_TRUE(m_engine->GetPending().empty());
}

TEST_F(CorpActionEngineTest, AllReappliesEveryAppliedEventAndAnEmptyDateOnlyThePendingOnes) {
  Trade("IBM", TransActionBuy, "03/10/2003", 100, 30);
  LoadGroups();
  const int event = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "2", "1"));
  ASSERT_TRUE(m_engine->ApplyAll());
  const auto first = Links();
  ASSERT_EQ(first.size(), 1u);

  // Nothing pending: an empty date leaves the applied event as it is.
  m_engine->QueueSymbol("IBM", "");
  ASSERT_TRUE(m_engine->ApplyPending());
  EXPECT_EQ(Links(), first);

  m_engine->QueueSymbol("IBM", "All");
  ASSERT_TRUE(m_engine->ApplyPending());
  const auto again = Links();
  ASSERT_EQ(again.size(), 1u);
  // The lot the split made is applied again under its id.
  EXPECT_EQ(again[0][0], first[0][0]);
  EXPECT_EQ(TradeText(again[0][0]), "0 IBM 200@15 =3000 03/10/2003 j06/01/2004 lock");
  EXPECT_EQ(Count("trans_table"), "3");
  EXPECT_TRUE(Table()->IsApplied(event));

  // A later date leaves the event as it was applied.
  m_engine->QueueSymbol("IBM", "07/01/2004 00:00:00");
  ASSERT_TRUE(m_engine->ApplyPending());
  EXPECT_EQ(Links(), again);
}

// The symbols matched since the counter was reset.
std::atomic<int> g_ibmMatchings{0};
void CountIbmMatching(const std::string& symbol) {
  if (symbol == "IBM") ++g_ibmMatchings;
}

TEST_F(CorpActionEngineTest, AllRegroupsOnlyTheSymbolsItChangedOrAChangeQueued) {
  Trade("IBM", TransActionBuy, "03/10/2003", 100, 30);
  LoadGroups();
  Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "2", "1"));
  HGroupManager::SetMatchHook(&CountIbmMatching);
  struct Unhook {
    ~Unhook() { HGroupManager::SetMatchHook(nullptr); }
  } unhook;
  // Applying the split regroups IBM.
  g_ibmMatchings = 0;
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_GT(g_ibmMatchings.load(), 0);
  const std::string lots = Lots("IBM");

  // Every event applied and nothing changed: the grouping stands as it is.
  g_ibmMatchings = 0;
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_EQ(g_ibmMatchings.load(), 0);
  EXPECT_EQ(Lots("IBM"), lots);

  // A symbol a change queued before is regrouped, its events as they were.
  m_engine->QueueSymbol("IBM", "");
  g_ibmMatchings = 0;
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_GT(g_ibmMatchings.load(), 0);
  EXPECT_EQ(Lots("IBM"), lots);
}

TEST_F(CorpActionEngineTest, EquivalentSymbolsStayPendingAndAnEventWithoutLotsIsApplied) {
  Trade("IBM", TransActionBuy, "03/10/2003", 100, 30);
  LoadGroups();
  const int equivalent = Insert(Event(CorpEventTypeEquivalentSymbols, "IBM", "HPQ", "06/01/2004", 1));
  const int noLots = Insert(Event(CorpEventTypeSplit, "KIDS", "KIDS", "06/01/2004", 1));
  ASSERT_GT(equivalent, 0);
  ASSERT_GT(noLots, 0);
  for (int round = 0; round < 2; ++round) {
    // Never applied, and never a failure of its symbol's application.
    EXPECT_TRUE(m_engine->ApplyAll()) << round;
    EXPECT_FALSE(Table()->IsApplied(equivalent));
    EXPECT_TRUE(IsPending(equivalent));
    EXPECT_TRUE(Table()->IsApplied(noLots));
    EXPECT_EQ(Count("trans_table"), "1");
    EXPECT_EQ(Count("ca_trans_table"), "0");
  }
}

// ---------------------------------------------------------------------------
// Failure and restore

TEST_F(CorpActionEngineTest, AFailureInMidEventLeavesEverythingAsBeforeAndPending) {
  const std::string first = Trade("IBM", TransActionBuy, "01/15/2003", 100, 30);
  const std::string second = Trade("IBM", TransActionBuy, "02/15/2003", 50, 32);
  LoadGroups();
  // Both lots stand in the fixed grouping, as stored open lots do, the
  // second after the first; the second's trade row then goes behind the
  // grouping's back, so the event fails after the first lot was handled.
  std::vector<std::int64_t> fixedIds;
  for (const std::string& id : {first, second}) {
    HTaxGroupPair* lot = nullptr;
    auto range = m_manager->GetGroups()->SymbolRange("IBM");
    for (auto it = range.first; it != range.second; ++it)
      if (it->second->m_Open && it->second->m_Open->m_Id == id) lot = it->second;
    ASSERT_NE(lot, nullptr);
    fixedIds.push_back(lot->m_Id);
    m_manager->GetFixedGroups()->Add(lot->Clone());
  }
  ASSERT_TRUE(qmtest::Exec("delete from trans_table where trans_id = " + second));
  m_manager->MarkSymbolDirty("IBM");
  m_manager->RegroupIfDirty();

  CorpActionRow split = Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "3", "2");
  split.Set(CorpActionRow::kFracMgmtType, "1");
  const int event = Insert(split);
  ASSERT_GT(event, 0);
  const std::string before = Snapshot();
  const std::string lastTrade = Scalar("select max(trans_id) from trans_table");

  EXPECT_FALSE(m_engine->ApplyAll());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Count("trans_table where trans_id > " + lastTrade), "0");
  EXPECT_EQ(Scalar("select IFNULL(lock_id, 0) from trans_table where trans_id = " + first), "0");
  EXPECT_FALSE(Table()->IsApplied(event));
  EXPECT_TRUE(IsPending(event));

  // Once the lot is gone from the groupings the event applies.
  for (std::int64_t id : fixedIds) m_manager->RemoveFixedGroup("IBM", std::to_string(id));
  EXPECT_TRUE(m_engine->ApplyAll());
  EXPECT_TRUE(Table()->IsApplied(event));
}

TEST_F(CorpActionEngineTest, ALinkRowRefusedAfterTheLotsLeavesEverythingAsBeforeAndPending) {
  // The lots' locks and link rows are stored together once the lots are
  // done: a refusal there takes back the trades and pairs already stored.
  Trade("IBM", TransActionBuy, "01/15/2003", 100, 30);
  const std::string second = Trade("IBM", TransActionBuy, "02/15/2003", 50, 32);
  LoadGroups();
  ASSERT_TRUE(qmtest::Exec("create trigger refuse_link before insert on ca_trans_table for each row begin if "
                           "new.orig_trans_id = " +
                           second + " then signal sqlstate '45000' set message_text = 'refused by test'; end if; end"));
  const int event = Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "2", "1"));
  ASSERT_GT(event, 0);
  const std::string before = Snapshot();

  EXPECT_FALSE(m_engine->ApplyAll());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Count("trans_table where lock_id is not null"), "0");
  EXPECT_FALSE(Table()->IsApplied(event));
  EXPECT_TRUE(IsPending(event));

  ASSERT_TRUE(qmtest::Exec("drop trigger refuse_link"));
  EXPECT_TRUE(m_engine->ApplyAll());
  EXPECT_TRUE(Table()->IsApplied(event));
  EXPECT_EQ(Count("ca_trans_table") + "/" + Count("trans_table where lock_id = 2"), "2/4");
}

TEST_F(CorpActionEngineTest, InsideTheCallersTransactionTheEventsJoinIt) {
  Trade("IBM", TransActionBuy, "03/10/2003", 101, 30);
  LoadGroups();
  CorpActionRow split = Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "3", "2");
  split.Set(CorpActionRow::kFracMgmtType, "1");
  const int event = Insert(split);
  ASSERT_GT(event, 0);

  // An import's transaction that writes a trade and applies everything: no
  // BEGIN of the engine or the event store commits it, so its rollback takes
  // back the trade and the applied event alike.
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  Trade("HPQ", TransActionBuy, "03/10/2003", 10, 30);
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_EQ(Count("trans_table"), "6");
  EXPECT_EQ(Count("corp_event_table where ca_applied = 1"), "1");
  ASSERT_TRUE(db->EndTransaction(2));
  EXPECT_EQ(Count("trans_table") + "/" + Count("grp_table") + "/" + Count("ca_trans_table"), "1/0/0");
  EXPECT_EQ(Count("corp_event_table where ca_applied = 1"), "0");

  // After the caller reloads, the event applies on its own.
  ASSERT_TRUE(CorpEventTable::Reload());
  LoadGroups();
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_EQ(Count("trans_table") + "/" + Count("grp_table") + "/" + Count("ca_trans_table"), "5/2/2");
  EXPECT_TRUE(Table()->IsApplied(event));
}

TEST_F(CorpActionEngineTest, ARestoredDatabaseWithAppliedEventsGainsNoTradeFromApplyAll) {
  Trade("IBM", TransActionBuy, "03/10/2003", 101, 30);
  Trade("HPQ", TransActionBuy, "03/10/2003", 10, 30);
  LoadGroups();
  CorpActionRow split = Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1, "3", "2");
  split.Set(CorpActionRow::kFracMgmtType, "1");
  ASSERT_GT(Insert(split), 0);
  ASSERT_GT(Insert(Event(CorpEventTypeMerge, "HPQ", "NEWCO", "06/01/2004", 1, "1", "1")), 0);
  ASSERT_TRUE(m_engine->ApplyAll());
  auto state = [] {
    return Count("trans_table") + "/" + Count("grp_table") + "/" + Count("ca_trans_table") + "/" +
           Count("corp_event_table where ca_applied = 1");
  };
  const std::string applied = state();
  ASSERT_EQ(applied, "8/3/3/2");

  // The client's tables dumped as a backup holds them, restored into a new
  // installation that then loads its groups and applies everything.
  std::ostringstream dump;
  dump << "<Database>\n";
  for (const char* table : {"accts_table", "sym_table", "corp_event_table", "trans_table", "grp_table",
                            "ca_trans_table"})
    ASSERT_TRUE(Database::Instance()->dump(dump, table)) << table;
  dump << "</Database>\n";
  CorpActionEngine::DestroyInstance();
  CorpEventTable::DestroyInstance();
  DestroyGroupManager();
  HGroupLocker::DestroyInstance();
  HSymbolCache::Destroy();
  ASSERT_TRUE(qmtest::FreshDatabase());
  auto tree = qmtest::ReadTagText(dump.str());
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(HDataManager::Instance()->ImportTree(tree.release(), "1"));
  HSymbolCache::Instance(false)->LoadAll();
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  ASSERT_EQ(state(), applied);

  m_engine = CorpActionEngine::Create();
  m_manager = CreateGroupManager();
  LoadGroups();
  ASSERT_TRUE(m_engine->ApplyAll());
  EXPECT_EQ(state(), applied);
  EXPECT_NE(Lots("NEWCO"), "");
}

}  // namespace
