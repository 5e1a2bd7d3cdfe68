// The broker's id of a trade (trans_note_id) is what a replayed statement is
// found by: it is stored whole up to its limit, whatever characters it holds,
// and refused beyond it, never cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SchemaTrades.h"
#include "ledgerbase/SqlLiteral.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// A text of n characters repeating the pieces.
std::string Repeat(const std::vector<std::string>& pieces, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += pieces[static_cast<size_t>(i) % pieces.size()];
  return out;
}

class TradeNoteIdTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('NOTE', 'NOTE', 0)"));
  }

  static bool Insert(const std::string& noteId) {
    DBData record("trans_schema");
    for (const auto& [column, value] : std::vector<std::pair<std::string, std::string>>{
             {"trans_action", "0"},
             {"trans_pos", "0"},
             {"trans_type", "0"},
             {"trans_qty", "1"},
             {"trans_unitprice", "1"},
             {"trans_dttrade", "2024-01-02 10:00:00"},
             {"trans_total", "1"},
             {"acct_id", "1"},
             {"sym_name", "NOTE"},
             {"trans_note_id", noteId}})
      if (!record.SetField(column, value)) return false;
    return Database::Instance()->insert(record, "trans_table", false);
  }

  // Every stored note id, read back as the program reads it.
  static std::vector<std::string> NoteIds() {
    DBQueryResult rows;
    std::vector<std::string> out;
    if (!Database::Instance()->Select("select trans_note_id from trans_table order by trans_id", rows))
      return {"<failed>"};
    for (const HRow& row : rows) out.push_back(row.empty() ? "<empty>" : row[0]);
    return out;
  }
};

TEST_F(TradeNoteIdTest, IdsOfTheFullLimitAreStoredWholeAndLongerOnesAreRefused) {
  // An OFX FITID has at most 255 characters; the income of a reinvestment
  // adds ":INC" to it.
  ASSERT_EQ(kTransNoteIdChars, 255 + 4);
  const std::vector<std::vector<std::string>> fills = {
      {"'"},                                                       // six stored bytes each: the widest
      {"\"", "\xF0\x9F\x98\x80"},                                  // quotes and 4-byte characters
      {"O", "'", "N", "e", "i", "l", "-", "\"", "Q", "\"", " ", "\xC3\xA9"},  // a bit of everything
      {"7"},
  };
  const DBSchemaNode* column = Database::Instance()->GetSchemaMgr()->get("trans_schema")->node("trans_note_id");
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->m_maxChars, kTransNoteIdChars);
  EXPECT_EQ(column->m_tooLong, eRefuseTooLong);

  std::vector<std::string> stored;
  for (const auto& fill : fills) {
    SCOPED_TRACE(fill[0]);
    const std::string whole = Repeat(fill, kTransNoteIdChars);
    ASSERT_EQ(Utf8Length(whole), static_cast<size_t>(kTransNoteIdChars));
    ASSERT_TRUE(Insert(whole));
    stored.push_back(whole);
    EXPECT_TRUE(NoteIds() == stored);
    // Found again by itself, as a replay looks it up.
    EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_note_id = " + SqlText(whole)), "1");

    // One character more: refused, nothing stored, nothing cut.
    const std::string tooLong = Repeat(fill, kTransNoteIdChars + 1);
    EXPECT_TRUE(DBSchemaDef::IsTooLong(*column, tooLong));
    EXPECT_FALSE(Insert(tooLong));
    EXPECT_TRUE(NoteIds() == stored);

    // A change to a longer id is refused and leaves the row as it was.
    DBData change("trans_schema");
    ASSERT_TRUE(change.SetField("trans_note_id", tooLong));
    EXPECT_FALSE(Database::Instance()->modify(change, "trans_table", "trans_note_id = " + SqlText(whole)));
    EXPECT_TRUE(NoteIds() == stored);
  }
}

}  // namespace
