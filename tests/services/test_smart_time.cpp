// Smart time on a fresh database: same-day opening trades stored at or
// after a closing trade of the opposite direction move to one second before
// it, noting their old time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "platform/TimeZone.h"
#include "services/QmServices.h"
#include "services/ServicesTransDAO.h"
#include "services/SmartTime.h"
#include "tests/services/StoreFields.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

namespace {

// One stored trade and what the run must leave of it. An empty newNote means the note stays as
// stored, so a row whose note is to change must spell out the new text.
struct Trade {
  int account;
  const char* symbol;
  int action;
  const char* time;      // "MM/DD/YYYY HH:MM:SS", local
  // Must not be null: Add and the first test read its first character to see whether there is a
  // note.
  const char* note;      // stored before the run
  const char* newTime;   // after the run
  std::string newNote;   // after the run
};

// Pins the standard bias to 0 while a test runs, so the expected local times do not hang on the
// machine's own zone. The override is set after the base set-up and cleared in TearDown, or later
// tests in the same program would inherit it.
class SmartTimeTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    platform::SetStandardBiasOverride(0);
  }
  void TearDown() override { platform::ClearStandardBiasOverride(); }

  // Called once for each case, so that no trade of an earlier case can pair with those of the
  // next. It returns void because the ASSERT macros need that.
  static void Prepare() {
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Ira"));
    ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values "
                             "('ACME', 'ACME', 0), ('BETA', 'BETA', 0)"));
  }

  // Stores the trade and returns its id as text, read back as the highest trans_id, so the trades
  // must be added one at a time. Settlement starts equal to the trade time, which lets the test
  // check later that both moved together. The total fits the rest: 10 at 12.5 is 125.
  static std::string Add(const Trade& t) {
    TransFields fields = {
        {TransColumnAction, std::to_string(t.action)},
        {TransColumnPos, "1"},
        {TransColumnType, "1"},
        {TransColumnQty, "10"},
        {TransColumnUnitPrice, "12.5"},
        {TransColumnDtTrade, t.time},
        {TransColumnDtSettle, t.time},
        {TransColumnTotal, "125"},
        {TransColumnAcctId, std::to_string(t.account)},
        {TransColumnSymName, t.symbol},
    };
    // An empty note is not passed at all; the queries below use ifnull, so a null column reads as
    // empty text.
    if (*t.note) fields[TransColumnNoteUser] = t.note;
    EXPECT_TRUE(qmtest::StoreFields(fields));
    return qmtest::ScalarOf("select max(trans_id) from trans_table");
  }
};

}  // namespace

TEST_F(SmartTimeTest, OpeningTradesMoveBeforeTheClosingTradeOfTheirDay) {
  const int B = TransActionBuy, S = TransActionSale, SS = TransActionShortSale, BC = TransActionBuyToCover;
  // Must outlive the cases, whose trades keep only the pointer from c_str().
  const std::string longNote(246, 'n');
  struct Case {
    const char* name;
    std::vector<Trade> trades;
    bool changed;
  };
  // The new time is counted from the closing trade, not from the opening one: with a sell at
  // 09:30:00, buys at 11:00:00 and 15:00:00 both land on 09:29:59. With sells at 09:00:00 and
  // 10:00:00 the later one counts, giving 09:59:59. A sell at midnight sends the buy to 23:59:59
  // of the day before, so the date may change too.
  const Case cases[] = {
      {"sell then buy at the same time",
       {{1, "ACME", S, "01/05/2009 10:00:00", "", "01/05/2009 10:00:00", ""},
        {1, "ACME", B, "01/05/2009 10:00:00", "", "01/05/2009 09:59:59", "01/05/2009 10:00:00"}},
       true},
      {"two buys after one sell, with notes",
       {{1, "ACME", S, "01/05/2009 09:30:00", "", "01/05/2009 09:30:00", ""},
        {1, "ACME", B, "01/05/2009 11:00:00", "Added by hand", "01/05/2009 09:29:59", "Added by hand"},
        {1, "ACME", B, "01/05/2009 15:00:00", longNote.c_str(), "01/05/2009 09:29:59", longNote}},
       true},
      {"sell at midnight",
       {{1, "ACME", S, "01/05/2009 00:00:00", "", "01/05/2009 00:00:00", ""},
        {1, "ACME", B, "01/05/2009 08:00:00", "", "01/04/2009 23:59:59", "01/05/2009 08:00:00"}},
       true},
      {"buy to cover then short sell",
       {{1, "ACME", BC, "03/02/2010 10:00:00", "", "03/02/2010 10:00:00", ""},
        {1, "ACME", SS, "03/02/2010 12:00:00", "", "03/02/2010 09:59:59", "03/02/2010 12:00:00"}},
       true},
      {"sell, sell, buy anchors on the second sell",
       {{1, "ACME", S, "01/05/2009 09:00:00", "", "01/05/2009 09:00:00", ""},
        {1, "ACME", S, "01/05/2009 10:00:00", "", "01/05/2009 10:00:00", ""},
        {1, "ACME", B, "01/05/2009 11:00:00", "", "01/05/2009 09:59:59", "01/05/2009 11:00:00"}},
       true},
      {"buy before the sell, and buys of another day, account or symbol",
       {{1, "ACME", B, "01/05/2009 09:00:00", "", "01/05/2009 09:00:00", ""},
        {1, "ACME", S, "01/05/2009 10:00:00", "", "01/05/2009 10:00:00", ""},
        {1, "ACME", B, "01/06/2009 09:00:00", "", "01/06/2009 09:00:00", ""},
        {2, "ACME", B, "01/05/2009 11:00:00", "", "01/05/2009 11:00:00", ""},
        {1, "BETA", B, "01/05/2009 11:00:00", "", "01/05/2009 11:00:00", ""}},
       false},
      {"short sell after a sell does not pair",
       {{1, "ACME", S, "01/05/2009 10:00:00", "", "01/05/2009 10:00:00", ""},
        {1, "ACME", SS, "01/05/2009 11:00:00", "", "01/05/2009 11:00:00", ""}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    std::vector<std::string> ids;
    for (const Trade& t : c.trades) ids.push_back(Add(t));
    EXPECT_EQ(QmServices::ApplySmartTime(ids, nullptr), c.changed);
    ServicesTransDAO dao;
    // Each row is fetched by its own id, so the comparison with trade i does not depend on the
    // order in which a query returns rows.
    for (size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE(i);
      DBQueryResult rows;
      ASSERT_TRUE(dao.GetRowsByIds(rows, {ids[i]}));
      ASSERT_EQ(rows.size(), 1);
      EXPECT_EQ(rows[0][1], c.trades[i].newTime);
      const std::string stored = *c.trades[i].note ? c.trades[i].note : "";
      const std::string expectedNote = c.trades[i].newNote.empty() ? stored : c.trades[i].newNote;
      EXPECT_EQ(qmtest::ScalarOf("select ifnull(trans_note_user, '') from trans_table where trans_id = " + ids[i]),
                expectedNote);
      // Settlement was stored equal to the trade time, so a run that moved only one of the two
      // would give 0 here.
      EXPECT_EQ(qmtest::ScalarOf("select trans_dtsettle = trans_dttrade from trans_table where trans_id = " + ids[i]),
                "1");
    }
  }
}

TEST_F(SmartTimeTest, NoIdsOrUnknownIdsWriteNothing) {
  Prepare();
  const std::string id = Add({1, "ACME", TransActionBuy, "01/05/2009 10:00:00", "", "", ""});
  // A null note reads as '-', so a run that turned it into empty text would show up as well. The
  // query needs no condition because the table holds this single trade.
  const std::string before = qmtest::ScalarOf("select concat_ws(',', trans_dttrade, ifnull(trans_note_user, '-')) "
                                              "from trans_table");
  EXPECT_FALSE(QmServices::ApplySmartTime({}, nullptr));
  EXPECT_FALSE(QmServices::ApplySmartTime({"999998", "999999"}, nullptr));
  // A known id alone is not enough: the buy has no closing trade to move before.
  EXPECT_FALSE(QmServices::ApplySmartTime({id}, nullptr));
  EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', trans_dttrade, ifnull(trans_note_user, '-')) from trans_table"),
            before);
}

// The old time fills an empty note only: the user's own note is left as
// written, short or long.
TEST(SmartTimeNotes, OldTimeFillsOnlyAnEmptyNote) {
  EXPECT_EQ(SmartTimeNote("", "01/05/2009 10:00:00"), "01/05/2009 10:00:00");
  // The quote must come back unescaped, and the long notes neither cut nor extended by the time.
  for (const std::string& note : {std::string("O'Hare"), std::string(228, 'x'), std::string(250, 'x')})
    EXPECT_EQ(SmartTimeNote(note, "01/05/2009 10:00:00"), note);
}
