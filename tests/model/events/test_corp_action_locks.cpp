// The action's lock mended over a symbol's trades: it follows the link rows
// of the applied actions, whatever trades and links the symbol holds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ledgerbase/Database.h"
#include "model/events/CorpActionLocks.h"
#include "tests/model/events/CorpEventFixture.h"

using corpeventtest::CorpEventTest;

namespace {

class CorpActionLocksTest : public CorpEventTest {
 protected:
  // A trade of the symbol stored as it stands (position and lock as given);
  // its id.
  static std::string Row(const std::string& symbol, int position, bool locked) {
    const int action = position == TransPosClose ? TransActionSale : TransActionBuy;
    EXPECT_TRUE(qmtest::Exec(
        "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
        "trans_commission, trans_dttrade, trans_dtsettle, trans_total, acct_id, sym_name, lock_id) values (" +
        std::to_string(action) + ", " + std::to_string(position) + ", 1, 10000000, 20000000, 0, "
        "'2004-03-10 10:00:00', '2004-03-10 10:00:00', 200000000, 1, '" + symbol + "', " +
        (locked ? std::to_string(TransLockStatusCA) : std::string("NULL")) + ")"));
    return Scalar("select max(trans_id) from trans_table");
  }
  static std::string Lock(const std::string& id) {
    return Scalar("select ifnull(lock_id, 'none') from trans_table where trans_id = " + id);
  }
};

// A link row: which of the two actions (0 or 1) it is of, and its trades
// named by their places in the case's trades (-1 for none).
struct LinkRow {
  int event, open, close, origin;
};

struct LockCase {
  const char* name;
  // Each trade: its symbol, position and lock before the mend.
  struct TradeRow {
    const char* symbol;
    int position;
    bool locked;
  };
  std::vector<TradeRow> trades;
  std::vector<LinkRow> links;
  // Each trade's lock after the mend of IBM: "2" or "none".
  std::vector<const char*> after;
};

TEST_F(CorpActionLocksTest, TheLockFollowsTheLinksOfTheMendedSymbolsOnly) {
  const std::string ca = std::to_string(TransLockStatusCA);
  const std::vector<LockCase> cases = {
      {"a locked lot an action closed keeps its lock",
       {{"IBM", TransPosOpen, true}, {"IBM", TransPosClose, true}, {"IBM", TransPosOpen, false}},
       {{0, 2, 1, 0}},
       {"2", "2", "none"}},
      {"a locked lot no link explains loses it",
       {{"IBM", TransPosOpen, true}, {"IBM", TransPosClose, true}},
       {},
       {"none", "none"}},
      {"an unlocked lot a link closes gets it",
       {{"IBM", TransPosOpen, false}, {"IBM", TransPosClose, false}, {"IBM", TransPosOpen, false}},
       {{0, 2, 1, 0}},
       {"2", "none", "none"}},
      {"a closing trade is explained by its link unless the link opens it too",
       {{"IBM", TransPosOpen, true}, {"IBM", TransPosClose, true}, {"IBM", TransPosClose, true},
        {"IBM", TransPosClose, true}},
       {{0, -1, 1, 0}, {0, 2, 2, -1}, {0, -1, 3, -1}},
       {"2", "2", "none", "2"}},
      {"the cash an action paid stays as it was made",
       {{"IBM", TransPosNull, true}, {"IBM", TransPosNull, false}},
       {},
       {"2", "none"}},
      {"a lot closed by several links is locked once and kept",
       {{"IBM", TransPosOpen, false}, {"IBM", TransPosClose, true}, {"IBM", TransPosClose, true},
        {"IBM", TransPosOpen, true}},
       {{0, -1, 1, 0}, {0, -1, 2, 0}, {1, -1, 1, 3}, {1, -1, 2, 3}},
       {"2", "2", "2", "2"}},
      {"another symbol's trades are left as they are",
       {{"HPQ", TransPosOpen, true}, {"HPQ", TransPosOpen, false}, {"HPQ", TransPosClose, false},
        {"IBM", TransPosOpen, true}},
       {{0, -1, 2, 1}},
       {"2", "none", "none", "none"}},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from ca_trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    ASSERT_TRUE(qmtest::Exec("delete from corp_event_table"));
    const int events[] = {Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "06/01/2004", 1)),
                          Insert(Event(CorpEventTypeSplit, "IBM", "IBM", "09/01/2004", 1))};
    ASSERT_GT(events[0], 0);
    ASSERT_GT(events[1], 0);
    std::vector<std::string> ids;
    for (const auto& trade : c.trades) ids.push_back(Row(trade.symbol, trade.position, trade.locked));
    auto id = [&](int at) { return at < 0 ? std::string("NULL") : ids[static_cast<size_t>(at)]; };
    for (const LinkRow& link : c.links)
      ASSERT_TRUE(qmtest::Exec("insert into ca_trans_table (event_id, open_trans_id, close_trans_id, orig_trans_id) "
                               "values (" + std::to_string(events[link.event]) + ", " + id(link.open) + ", " + id(link.close) +
                               ", " + id(link.origin) + ")"));
    ASSERT_TRUE(MendActionLocks(*Database::Instance(), {"IBM"}));
    std::vector<std::string> after;
    for (const std::string& trade : ids) after.push_back(Lock(trade));
    EXPECT_EQ(after, std::vector<std::string>(c.after.begin(), c.after.end()));
    // Mended once, the locks stand: a second mend finds nothing to change.
    ASSERT_TRUE(MendActionLocks(*Database::Instance(), {"IBM"}));
    std::vector<std::string> again;
    for (const std::string& trade : ids) again.push_back(Lock(trade));
    EXPECT_EQ(again, after);
  }
}

}  // namespace
