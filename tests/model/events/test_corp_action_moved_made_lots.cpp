// A home whose link rows of an applied split were lost after some of the
// lots the split made were moved to another account of the client: the
// start links every made lot again to the lot it came from, wherever it was
// moved, and never applies the split over it a second time. Each case runs
// the same steps on the home with its links intact and with them lost; the
// positions per account and per symbol agree, and agree with a count of the
// shares the user bought.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HDataManager.h"
#include "model/events/ActionChain.h"
#include "model/events/CorpActionEngine.h"
#include "model/transactions/HTranItem.h"
#include "tests/model/events/CorpEngineFixture.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using corpeventtest::CorpEngineTest;

namespace {

// What happens to the home after the made lots were moved.
enum class Steps {
  kStartThenDelete,  // a start, then the split deleted
  kBackupOpened,     // a full backup of the home opened, then a start
  kTransferAfter,    // a start, then a Transfer of an origin lot's chain to Main
};

struct Case {
  const char* name;
  Steps steps;
  int moveEvery;       // every n-th made lot is moved to Second
  const char* target;  // the symbol the split's lots are made of
};

class CorpActionMovedMadeLotsTest : public CorpEngineTest {
 protected:
  // IBM: lots bought on many days, some alike; a 2-for-1 split into the
  // target on 06/01/2012, applied; every n-th lot the split made moved to
  // Second (Transfer of the lot). Gives the shares bought.
  double History(int moveEvery, const std::string& target) {
    double bought = 0;
    for (int i = 0; i < 24; ++i) {
      const double quantity = 10 + (i % 5) * 10;
      const std::string day = "0" + std::to_string(1 + i % 5) + "/" + std::to_string(10 + i % 3) + "/2012";
      Trade("IBM", TransActionBuy, day, quantity, 40 + i % 4);
      bought += quantity;
    }
    m_event = Insert(Event(CorpEventTypeSplit, "IBM", target, "06/01/2012", 1));
    EXPECT_GT(m_event, 0);
    m_engine->QueueSymbol("IBM", "");
    FollowUp();
    EXPECT_TRUE(Table()->IsApplied(m_event));
    EXPECT_EQ(Scalar("select count(*) from ca_trans_table"), "24");
    const std::vector<std::string> made = Column(
        "select open_trans_id from ca_trans_table where event_id = " + std::to_string(m_event) +
        " order by open_trans_id");
    for (size_t i = 0; i < made.size(); ++i) {
      if (i % moveEvery != 0) continue;
      std::vector<std::string> chain;
      std::string whyNot;
      EXPECT_TRUE(CollectActionChain(made[i], chain, whyNot)) << whyNot;
      EXPECT_TRUE(HTransDAO().MoveToAccount(Join(chain), "2"));
    }
    FollowUp();
    m_engine->TakeNotices();
    return bought;
  }

  static std::vector<std::string> Column(const std::string& sql) {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(sql, rows, false, false, false));
    std::vector<std::string> values;
    for (const HRow& row : rows)
      if (!row.empty()) values.push_back(Trim(row[0]));
    return values;
  }
  static std::string Join(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
    return text;
  }

  // The shares held, by account and symbol ("account symbol" -> shares).
  static std::map<std::string, double> Positions() {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        "select acct_id, sym_name, sum(case when trans_pos = " + std::to_string(TransPosOpen) +
            " then trans_qty else -trans_qty end) / 1e6 from trans_table group by acct_id, sym_name",
        rows, false, false, false));
    std::map<std::string, double> held;
    for (const HRow& row : rows)
      if (row.size() >= 3 && StrToDouble(row[2]) != 0) held[Trim(row[0]) + " " + Trim(row[1])] = StrToDouble(row[2]);
    return held;
  }
  static std::string Text(const std::map<std::string, double>& held) {
    std::string text;
    for (const auto& [key, shares] : held) text += key + ": " + FormatNumber(shares, false, 4, true) + "\n";
    return text;
  }

  // What each step leaves: the positions after each.
  std::vector<std::map<std::string, double>> Run(const Case& c, bool loseLinks, const std::string& folder) {
    std::vector<std::map<std::string, double>> after;
    if (loseLinks) EXPECT_TRUE(qmtest::Exec("delete from ca_trans_table where event_id = " + std::to_string(m_event)));
    switch (c.steps) {
      case Steps::kStartThenDelete:
        Start();
        after.push_back(Positions());
        EXPECT_TRUE(Table()->erase(m_event));
        m_manager->RegroupIfDirty();
        after.push_back(Positions());
        break;
      case Steps::kBackupOpened: {
        HDataManager* data = HDataManager::Instance();
        EXPECT_TRUE(data->Backup(folder, "full.bk", false));
        EXPECT_TRUE(data->ClearDatabase());
        EXPECT_TRUE(data->Restore(folder + "/full.bk"));
        CorpEventTable::Reload();
        Start();
        after.push_back(Positions());
        break;
      }
      case Steps::kTransferAfter: {
        Start();
        after.push_back(Positions());
        // The first lot of Second the split closed, moved back with all it
        // made (its chain) to Main.
        const std::vector<std::string> origins =
            Column("select c.orig_trans_id from ca_trans_table c, trans_table t where t.trans_id = c.open_trans_id "
                   "and t.acct_id = 2 order by c.orig_trans_id");
        EXPECT_FALSE(origins.empty());
        if (origins.empty()) break;
        std::vector<std::string> chain;
        std::string whyNot;
        EXPECT_TRUE(CollectActionChain(origins[0], chain, whyNot)) << whyNot;
        EXPECT_TRUE(HTransDAO().MoveToAccount(Join(chain), "1"));
        FollowUp();
        after.push_back(Positions());
        break;
      }
    }
    after.push_back(
        {{"made", StrToDouble(Scalar("select count(*) from trans_table where trans_made_by IS NOT NULL"))},
         {"links", StrToDouble(Scalar("select count(*) from ca_trans_table"))}});
    return after;
  }

  // The home emptied of its trades and actions, as fresh.
  void Empty() {
    for (const char* table : {"ca_trans_table", "grp_table", "trans_table", "corp_event_table"})
      ASSERT_TRUE(qmtest::Exec(std::string("delete from ") + table));
    CorpEventTable::Reload();
    Start();
  }

  int m_event = 0;
};

TEST_F(CorpActionMovedMadeLotsTest, MadeLotsMovedToAnotherAccountAreLinkedAgainNeverMadeTwice) {
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  const Case cases[] = {
      {"a start and the split's delete", Steps::kStartThenDelete, 2, "IBM"},
      {"every made lot moved, a start and the delete", Steps::kStartThenDelete, 1, "IBM"},
      {"a split into another symbol, a start and the delete", Steps::kStartThenDelete, 2, "NEWCO"},
      {"a full backup without the split's links opened", Steps::kBackupOpened, 3, "IBM"},
      {"a start and a Transfer back", Steps::kTransferAfter, 2, "NEWCO"},
  };
  const std::string folder = qmtest::MakeTempFolder("moved_made_lots");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Empty());
    const double bought = History(c.moveEvery, c.target);
    const auto intact = Run(c, false, folder);
    ASSERT_NO_FATAL_FAILURE(Empty());
    History(c.moveEvery, c.target);
    qmtest::Messages().Clear();
    const auto lost = Run(c, true, folder);
    ASSERT_EQ(lost.size(), intact.size());
    for (size_t step = 0; step < lost.size(); ++step)
      EXPECT_EQ(lost[step], intact[step]) << "step " << step << "\nlinks lost:\n"
                                          << Text(lost[step]) << "links intact:\n"
                                          << Text(intact[step]);
    // A count apart: the split doubles every share bought; deleted, it
    // leaves the shares bought, in Main.
    double held = 0;
    for (const auto& [key, shares] : lost[0]) held += shares;
    EXPECT_DOUBLE_EQ(held, 2 * bought) << Text(lost[0]);
    EXPECT_GT(lost[0].count(std::string("2 ") + c.target), 0u) << Text(lost[0]);
    if (c.steps == Steps::kStartThenDelete)
      EXPECT_EQ(lost[1], (std::map<std::string, double>{{"1 IBM", bought}})) << Text(lost[1]);
    // No notice that the split was applied again over lots it made.
    std::string notices;
    for (const std::string& notice : m_engine->TakeNotices()) notices += notice + "\n";
    for (const auto& shown : qmtest::Messages().Messages()) notices += shown.text + "\n";
    EXPECT_EQ(notices.find("cannot have made"), std::string::npos) << notices;
    EXPECT_EQ(notices.find("applied again"), std::string::npos) << notices;
    qmtest::Messages().Clear();
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace
