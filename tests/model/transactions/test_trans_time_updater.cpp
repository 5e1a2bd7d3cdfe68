/*
 * Tests how the transaction time updater gives trades of one account, symbol, position and day
 * distinct seconds when their times collide. Records start as plain texts, are turned into rows,
 * tags or database records, go through the updater, and come back as texts to compare. Stored
 * trades are written first, since the updater counts them as well as the earlier records of its
 * own list. The later tests cover progress reports, a stored trade that is itself in the list, the
 * moment the database is read and how much is read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/transactions/TransTimeUpdater.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/RecordingProgress.h"

namespace {

// One record handed to the updater and what it should hold afterwards.
struct Rec {
  // Trade and settle are both input and result: Run overwrites them with what the updater left.
  // The texts are month first, as in 03/01/2010 10:00:00, while stored trades are written year
  // first.
  std::string account, symbol, position, trade, settle;
  std::string id = "";
};

// The updater over stored trades of account 1 (and 2) written through the
// store, with records of each of the three kinds.
class TransTimeUpdaterTest : public qmtest::GroupStoreTest {
 protected:
  // Runs the updater over the records as the kind gives them (3: plain rows
  // through the pass in steps, two rows a step); the records come back with
  // their final trade and settle texts.
  static void Run(int kind, std::vector<Rec>& recs) {
    const int tradeCol = TransTimeUpdater::GetTransColumnIndex("trans_dttrade");
    const int settleCol = TransTimeUpdater::GetTransColumnIndex("trans_dtsettle");
    ASSERT_GE(tradeCol, 0);
    ASSERT_GE(settleCol, 0);
    // Only a starting width for the rows. The setter below widens a row when a column's index lies
    // beyond it.
    const int columns = TransTimeUpdater::GetTransColumnIndex("trans_note_user") + 1;
    DBQueryResult rows;
    std::vector<std::unique_ptr<HTag>> tags;
    std::vector<HTag*> tagList;
    std::vector<std::unique_ptr<DBData>> data;
    std::vector<DBData*> dataList;
    for (const Rec& r : recs) {
      // The field list is written once and each kind passes its own way of storing a value, so the
      // kinds get the same input. The id is set only when the record has one; without it the
      // record stands for a trade not yet stored.
      auto set = [&](auto&& put) {
        put("acct_id", r.account);
        put("sym_name", r.symbol);
        put("trans_pos", r.position);
        put("trans_dttrade", r.trade);
        put("trans_dtsettle", r.settle);
        if (!r.id.empty()) put("trans_id", r.id);
      };
      if (kind == 0 || kind == 3) {
        HRow row(columns);
        set([&](const std::string& c, const std::string& v) {
          const int at = TransTimeUpdater::GetTransColumnIndex(c.c_str());
          ASSERT_GE(at, 0) << c;
          if (static_cast<size_t>(at) >= row.size()) row.resize(at + 1);
          row[at] = v;
        });
        rows.addData(row);
      } else if (kind == 1) {
        // The updater is handed raw pointers, while this vector owns the objects. Holding them by
        // unique_ptr keeps their addresses fixed when the vector grows, so the pointers already
        // listed stay valid.
        tags.push_back(std::make_unique<HTag>("trans"));
        set([&](const std::string& c, const std::string& v) { tags.back()->SetAttribute(c, v); });
        tagList.push_back(tags.back().get());
      } else {
        data.push_back(std::make_unique<DBData>("trans_schema"));
        set([&](const std::string& c, const std::string& v) { data.back()->SetField(c, v); });
        dataList.push_back(data.back().get());
      }
    }
    if (kind == 3) {
      // The pass in steps works on a vector of rows and changes it in place, so the results are
      // read from this copy and not from the query result.
      std::vector<HRow> plain(rows.begin(), rows.end());
      TransTimeUpdater updater;
      updater.ReadStored(plain);
      // One updater serves the whole list, because times given in one step must count in the next.
      // With three equal times the third record falls in the second step and still has to become
      // 10:00:02. The end of a step may pass the end of the list: three rows give the ranges 0 to
      // 2 and 2 to 4.
      for (size_t first = 0; first < plain.size(); first += 2) updater.MoveTimes(first, first + 2);
      for (size_t i = 0; i < recs.size(); ++i) {
        recs[i].trade = plain[i][tradeCol];
        recs[i].settle = plain[i][settleCol];
      }
      return;
    }
    TransTimeUpdater updater;
    // The kind tells which one of the three list pointers is set; it, the count and that pointer
    // must be in place before Run.
    updater.m_Kind = kind;
    updater.m_Count = static_cast<int>(recs.size());
    if (kind == 0) updater.m_Rows = &rows;
    if (kind == 1) updater.m_Tags = &tagList;
    if (kind == 2) updater.m_Records = &dataList;
    updater.Run();
    // The updater changes the records where they are and keeps their order, so index i is the same
    // record before and after.
    for (size_t i = 0; i < recs.size(); ++i) {
      if (kind == 0) {
        recs[i].trade = rows[static_cast<int>(i)][tradeCol];
        recs[i].settle = rows[static_cast<int>(i)][settleCol];
      } else if (kind == 1) {
        recs[i].trade = tagList[i]->GetAttribute("trans_dttrade");
        recs[i].settle = tagList[i]->GetAttribute("trans_dtsettle");
      } else {
        recs[i].trade = dataList[i]->GetField("trans_dttrade");
        recs[i].settle = dataList[i]->GetField("trans_dtsettle");
      }
    }
  }
};

// One row of the table below. The expected trades and settles go by the index of the record, and
// the order of the records matters, since an earlier one keeps or takes a time before a later one
// is looked at.
struct UpdaterCase {
  const char* title;
  std::vector<std::pair<int, const char*>> stored;  // action, local time on 03/01/2010 of ACME, account 1
  std::vector<Rec> records;
  std::vector<std::string> trades;   // expected trade texts
  std::vector<std::string> settles;  // expected settle texts
};

TEST_F(TransTimeUpdaterTest, GivesCollidingTradesDistinctTimes) {
  const std::string day = "03/01/2010 ";
  // A colliding trade goes one second past the latest time taken that day, not into the first gap:
  // against 10:00:00 and 10:00:05 it becomes 10:00:06, not 10:00:01. A settle text equal to the
  // trade text moves with it; an empty one or one of another day is kept. At 23:59:59 the trade
  // stays, as one more second would change its day. Texts that do not read as dates come back
  // unchanged.
  const std::vector<UpdaterCase> cases = {
      {"three equal times", {},
       {{"1", "ACME", "1", day + "10:00:00", day + "10:00:00"},
        {"1", "ACME", "1", day + "10:00:00", day + "10:00:00"},
        {"1", "ACME", "1", day + "10:00:00", ""}},
       {day + "10:00:00", day + "10:00:01", day + "10:00:02"},
       {day + "10:00:00", day + "10:00:01", ""}},
      {"stored opens at 10:00:00 and 10:00:05", {{TransActionBuy, "10:00:00"}, {TransActionBuy, "10:00:05"}},
       {{"1", "ACME", "1", day + "10:00:00", "03/04/2010 00:00:00"}},
       {day + "10:00:06"},
       {"03/04/2010 00:00:00"}},
      {"a stored close leaves an open alone", {{TransActionSale, "10:00:00"}},
       {{"1", "ACME", "1", day + "10:00:00", day + "10:00:00"}},
       {day + "10:00:00"},
       {day + "10:00:00"}},
      {"23:59:59 stays", {{TransActionBuy, "23:59:59"}},
       {{"1", "ACME", "1", day + "23:59:59", day + "23:59:59"}},
       {day + "23:59:59"},
       {day + "23:59:59"}},
      {"10:59:59 gives 11:00:00", {{TransActionBuy, "10:59:59"}},
       {{"1", "ACME", "1", day + "10:59:59", day + "10:59:59"}},
       {day + "11:00:00"},
       {day + "11:00:00"}},
      {"several account and symbol pairs", {{TransActionBuy, "10:00:00"}},
       {{"1", "ACME", "1", day + "10:00:00", ""},
        {"2", "ACME", "1", day + "10:00:00", ""},
        {"1", "SPY", "1", day + "10:00:00", ""},
        {"1", "ACME", "1", day + "10:00:00", ""},
        {"2", "ACME", "1", day + "10:00:00", ""}},
       {day + "10:00:01", day + "10:00:00", day + "10:00:00", day + "10:00:02", day + "10:00:01"},
       {"", "", "", "", ""}},
      {"a later day's time is not taken", {{TransActionBuy, "10:00:00"}},
       {{"1", "ACME", "1", "03/02/2010 09:00:00", ""},
        {"1", "SPY", "1", day + "10:00:00", ""},
        {"1", "ACME", "2", day + "10:00:03", ""},
        {"1", "ACME", "1", day + "10:00:00", ""},
        {"1", "ACME", "1", "03/02/2010 09:00:00", ""}},
       {"03/02/2010 09:00:00", day + "10:00:00", day + "10:00:03", day + "10:00:01", "03/02/2010 09:00:01"},
       {"", "", "", "", ""}},
      // The stored trades of a symbol are those the server finds by its
      // name: letter case and trailing blanks do not tell two apart.
      {"the symbol in other letters and with trailing blanks", {{TransActionBuy, "10:00:00"}},
       {{"1", "acme", "1", day + "10:00:00", ""}, {"1", "Acme  ", "1", day + "10:00:01", ""}},
       {day + "10:00:01", day + "10:00:01"},
       {"", ""}},
      {"a symbol only like a stored one", {{TransActionBuy, "10:00:00"}},
       {{"1", "ACM", "1", day + "10:00:00", ""}, {"1", "ACME.", "1", day + "10:00:00", ""}},
       {day + "10:00:00", day + "10:00:00"},
       {"", ""}},
      {"a date that does not read", {{TransActionBuy, "10:00:00"}},
       {{"1", "ACME", "1", "soon", "later"}, {"1", "ACME", "1", day + "10:00:00", ""}},
       {"soon", day + "10:00:01"},
       {"later", ""}},
  };
  // The same table runs for the four ways of handing over records, so they must agree: 0 rows, 1
  // tags, 2 database records, 3 plain rows in steps.
  for (int kind = 0; kind < 4; ++kind) {
    for (const UpdaterCase& c : cases) {
      SCOPED_TRACE(std::string(c.title) + ", kind " + std::to_string(kind));
      // Clears the trades stored by the case before, which would otherwise count as taken times;
      // all cases use days in March 2010.
      ASSERT_TRUE(qmtest::Exec("delete from trans_table where trans_dttrade >= '2010-01-01'"));
      for (const auto& [action, time] : c.stored)
        ASSERT_FALSE(Trade("ACME", action, 10, 1.0, "2010-03-01 " + std::string(time)).empty());
      // A copy, because Run overwrites the texts and the case is used again for the next kind.
      std::vector<Rec> recs = c.records;
      Run(kind, recs);
      std::vector<std::string> trades, settles;
      for (const Rec& r : recs) {
        trades.push_back(r.trade);
        settles.push_back(r.settle);
      }
      EXPECT_EQ(trades, c.trades);
      EXPECT_EQ(settles, c.settles);
    }
  }
}

TEST_F(TransTimeUpdaterTest, ReportsThroughTheProgressWindow) {
  // Set up before the run so that the updater's reports reach it.
  qmtest::RecordingProgress progress;
  std::vector<Rec> recs = {{"1", "ACME", "1", "03/01/2010 10:00:00", ""}, {"1", "ACME", "1", "03/01/2010 10:00:00", ""}};
  Run(1, recs);
  EXPECT_EQ(progress.Window().Captions(), std::vector<std::string>{"Updating Transactions Time"});
  // The opening 0, then one report for each of the two records: 1 of 2 is 50 and 2 of 2 is 100.
  EXPECT_EQ(progress.Window().Percents(), (std::vector<int>{0, 50, 100}));
  EXPECT_EQ(progress.Window().Ends(), 1);
  EXPECT_EQ(recs[1].trade, "03/01/2010 10:00:01");
}

TEST_F(TransTimeUpdaterTest, AStoredTradeInTheListCountsOnlyAtItsNewTime) {
  const std::string id = Trade("ACME", TransActionBuy, 10, 1.0, "2010-03-01 10:00:00");
  ASSERT_FALSE(id.empty());
  // The stored trade itself, moved to 10:00:00 of the same day: no collision
  // with its own stored time.
  for (int kind : {1, 3}) {
    // The id is what ties the record to its stored row. The same record without an id would be
    // moved to 10:00:01, as the table above shows.
    std::vector<Rec> recs = {{"1", "ACME", "1", "03/01/2010 10:00:00", "", id}};
    Run(kind, recs);
    EXPECT_EQ(recs[0].trade, "03/01/2010 10:00:00") << "kind " << kind;
  }
}

// The pass in steps reads the database only in its first step, so that the
// later ones may run beside a transaction of the caller's: a trade stored
// after that step does not count.
TEST_F(TransTimeUpdaterTest, ThePassInStepsReadsOnlyInItsFirstStep) {
  const int tradeCol = TransTimeUpdater::GetTransColumnIndex("trans_dttrade");
  ASSERT_GE(tradeCol, 0);
  HRow row;
  for (const auto& [column, value] : std::vector<std::pair<const char*, const char*>>{
           {"acct_id", "1"}, {"sym_name", "ACME"}, {"trans_pos", "1"}, {"trans_dttrade", "03/01/2010 10:00:00"}}) {
    const int at = TransTimeUpdater::GetTransColumnIndex(column);
    ASSERT_GE(at, 0) << column;
    // The row starts empty and grows to the highest column that is set.
    if (static_cast<size_t>(at) >= row.size()) row.resize(at + 1);
    row[at] = value;
  }
  std::vector<HRow> rows = {row};
  TransTimeUpdater updater;
  updater.ReadStored(rows);
  // Stored between the two steps at the very second of the row. If MoveTimes read the database,
  // the row would become 10:00:01.
  ASSERT_FALSE(Trade("ACME", TransActionBuy, 10, 1.0, "2010-03-01 10:00:00").empty());
  updater.MoveTimes(0, rows.size());
  EXPECT_EQ(rows[0][tradeCol], "03/01/2010 10:00:00");

  // Read afterwards, the same row moves.
  std::vector<HRow> again = {row};
  // A new updater and a fresh copy of the row, so that the only difference from the first pass is
  // that the trade is now stored before the read.
  TransTimeUpdater later;
  later.ReadStored(again);
  later.MoveTimes(0, again.size());
  EXPECT_EQ(again[0][tradeCol], "03/01/2010 10:00:01");
}

// The pass reads what is stored of the list's own symbols only: an account
// of many trades of other symbols costs it nothing, and the times still move
// as before.
TEST_F(TransTimeUpdaterTest, ReadsOnlyTheStoredTradesOfTheListsSymbols) {
  constexpr int kOthers = 400;
  std::string symbols, trades;
  for (int i = 0; i < kOthers; ++i) {
    const std::string name = "'OTH" + std::to_string(i) + "'";
    symbols += std::string(i ? ", " : "") + "(" + name + ", " + name + ", 0)";
    // These trades share account 1 and position 1 with the records below, so the account and
    // position alone would not keep them out of the read; the symbol has to.
    trades += std::string(i ? ", " : "") + "(0, 1, 1, 1000000, 1000000, 0, '2009-06-01 10:00:00', 1000000, 1, " +
              name + ")";
  }
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values " + symbols));
  ASSERT_TRUE(qmtest::Exec("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, "
                           "trans_unitprice, trans_commission, trans_dttrade, trans_total, acct_id, sym_name) "
                           "values " + trades));
  ASSERT_FALSE(Trade("ACME", TransActionBuy, 10, 1.0, "2010-03-01 10:00:00").empty());
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE("kind " + std::to_string(kind));
    // ACME collides with its stored trade. NEWX has nothing stored, so its first record keeps its
    // time and the second collides with the first alone.
    std::vector<Rec> recs = {{"1", "ACME", "1", "03/01/2010 10:00:00", ""},
                             {"1", "NEWX", "1", "03/01/2010 10:00:00", ""},
                             {"1", "NEWX", "1", "03/01/2010 10:00:00", ""}};
    // Only the run is measured, not the inserts above.
    const long long read = qmtest::RowsTouchedBy([&] { Run(kind, recs); });
    EXPECT_EQ(recs[0].trade, "03/01/2010 10:00:01");
    EXPECT_EQ(recs[1].trade, "03/01/2010 10:00:00");
    EXPECT_EQ(recs[2].trade, "03/01/2010 10:00:01");
    // Reading the other symbols' trades would touch at least 400 rows. The limit of 100 leaves
    // room for the few rows needed without fixing their exact number.
    EXPECT_LT(read, kOthers / 4) << "rows read and sent";
  }
}

}  // namespace
