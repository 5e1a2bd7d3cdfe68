/*
 * Checks how text columns keep to their limits, which count characters as they read back and not
 * the bytes stored. Names that rows are looked up by must be refused when too long, while
 * descriptions are cut on a whole character. The first tests work on the stored form alone; the
 * later ones write through Database and read back with Stored or a select, so the limit, the
 * conversion to entities and the column width are tested together. NamedTables gives the looked-up
 * names, their limits and the other fields a row is inserted with.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// "é" (2 bytes), "✓" (3 bytes) and "😀" (4 bytes).
const std::string kE = "\xC3\xA9";
const std::string kCheck = "\xE2\x9C\x93";
const std::string kSmile = "\xF0\x9F\x98\x80";

using Fields = std::vector<std::pair<std::string, std::string>>;

// The text column's values of the rows where it equals the text, read back
// as the program reads them (entities turned back into characters).
std::vector<std::string> Stored(const std::string& table, const std::string& column, const std::string& text) {
  DBQueryResult rows;
  std::vector<std::string> out;
  // A failed select gives a marker text instead of an empty list, so a refused query cannot pass
  // for "no such row".
  if (!Database::Instance()->Select("select " + column + " from " + table + " where " + column + " = " + SqlText(text),
                                    rows))
    return {"<refused>"};
  for (const HRow& row : rows) out.push_back(row.empty() ? "<empty>" : row[0]);
  return out;
}

// std::stoi throws when the answer is not a number, so a failed count is not taken for zero.
int Count(const std::string& table) { return std::stoi(ScalarOf("select count(*) from " + table)); }

// False means either that the record did not take a field or that the database refused the row.
bool Insert(const std::string& table, const std::string& schema, const Fields& fields) {
  DBData record(schema);
  for (const auto& [column, value] : fields)
    if (!record.SetField(column, value)) return false;
  return Database::Instance()->insert(record, table, false);
}

// A text of n characters repeating the pieces.
std::string Repeat(const std::vector<std::string>& pieces, int n) {
  std::string out;
  // Each piece has to be a single character for n to be the length in characters. Three pieces of
  // 1, 1 and 4 bytes with n = 31 give ten rounds and one more piece: 31 characters in 61 bytes.
  for (int i = 0; i < n; ++i) out += pieces[static_cast<size_t>(i) % pieces.size()];
  return out;
}

// A row of each table whose name rows are looked up by; the name column is
// filled in by the test.
struct NamedTable {
  const char* table;
  const char* schema;
  const char* column;
  // In characters; the tests compare it with the schema's m_maxChars and build names of exactly
  // this length and one more.
  int limit;
  Fields others;
};

// Built on the first call and kept until the program ends, so the reference stays valid for
// callers.
const std::vector<NamedTable>& NamedTables() {
  static const std::vector<NamedTable> tables = {
      {"accts_table",
       "accts_schema",
       "acct_name",
       30,
       {{"acct_sync_sch", "0"},
        {"acct_sync_mthd", "0"},
        {"acct_tax", "1"},
        {"brok_id", "1010"},
        {"client_id", "1"},
        {"acct_start_cash", "0"}}},
      {"sym_table", "sym_schema", "sym_name", 30, {{"sym_research", "R"}, {"sym_type", "0"}}},
      {"client_table", "client_schema", "client_name", 40, {{"client_first", "F"}, {"user_id", "1"}}},
      {"user_table", "user_schema", "user_name", 20, {{"user_full_name", "U"}, {"user_type", "0"}}},
      {"imp_profile_table",
       "imp_profile_schema",
       "imp_profile_name",
       50,
       {{"imp_heading_row", "0"},
        {"imp_heading_col", "0"},
        {"imp_data_row", "1"},
        {"imp_data_col", "0"},
        {"imp_brok_id", "1010"}}},
      {"broker_table", "broker_schema", "brok_name", 100, {{"brok_id", "2000"}}},
  };
  return tables;
}

class TextLimitsTest : public qmtest::DatabaseTest {};

// ---------------------------------------------------------------------------
// The stored form counted and cut as it reads back

TEST(StoredTextLimits, EntitiesAndUtf8CharactersCountAsOneAndAreNeverSplit) {
  // length and cutTo count characters. "Joe&apos;s &quot;Fun&quot; Account" reads back as 19: the
  // first 12 reach the blank after the closing quote, so a cut to 15 keeps "Acc" as well. &AMP;
  // and &Apos; count as one each, so the case of an entity's letters does not matter, but without
  // its semicolon it is plain bytes.
  const struct {
    std::string stored;
    size_t length;
    size_t cutTo;
    std::string cut;
  } cases[] = {
      {"Joe&apos;s &quot;Fun&quot; Account", 19, 15, "Joe&apos;s &quot;Fun&quot; Acc"},
      {"Joe&apos;s &quot;Fun&quot; Account", 19, 4, "Joe&apos;"},
      {"Joe&apos;s &quot;Fun&quot; Account", 19, 3, "Joe"},
      {"&quot;&quot;&apos;", 3, 2, "&quot;&quot;"},
      {"AT&amp;T &AMP; &Apos;", 8, 4, "AT&amp;T"},
      {"&apo&quot", 9, 5, "&apo&"},  // not entities: each byte counts
      {"a&b", 3, 2, "a&"},
      {kE + kCheck + kSmile + "x", 4, 3, kE + kCheck + kSmile},
      {kE + kCheck + kSmile + "x", 4, 1, kE},
      {"&apos;" + kSmile + "&quot;", 3, 2, "&apos;" + kSmile},
      {"short", 5, 30, "short"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredTextLength(c.stored), c.length) << c.stored;
    EXPECT_EQ(CutStoredText(c.stored, c.cutTo), c.cut) << c.stored << " / " << c.cutTo;
  }
}

TEST(StoredTextLimits, TooLongNameMessage) {
  EXPECT_EQ(TooLongNameMessage(30), "The name is too long: at most 30 characters.");
}

// ---------------------------------------------------------------------------
// The tables

TEST_F(TextLimitsTest, EveryLimitedColumnHoldsSixBytesForEachCharacter) {
  Database* db = Database::Instance();
  int limited = 0;
  for (const auto& [name, table] : *db->GetTableMgr()) {
    const DBSchemaDef* schema = table ? table->getSchema() : nullptr;
    if (!schema) continue;
    for (const auto& node : *schema) {
      // Zero or less means the column has no limit of its own.
      if (node->m_maxChars <= 0) continue;
      ++limited;
      EXPECT_EQ(node->m_type, eText) << name << "." << node->m_name;
      const std::string width =
          ScalarOf("select character_maximum_length from information_schema.columns where table_schema = "
                   "database() and table_name = '" +
                   name + "' and column_name = '" + node->m_name + "'");
      // The widest stored character is an apostrophe or quote, six bytes as &apos; or &quot;, so a
      // limit of 30 needs a width of 180. Changing a limit in the schema without changing the
      // table's width fails here.
      EXPECT_EQ(width, std::to_string(6 * node->m_maxChars)) << name << "." << node->m_name;
    }
  }
  // Guards against a walk that finds few or no limited columns and so would pass without checking
  // much.
  EXPECT_GT(limited, 40);

  // The names rows are looked up by refuse a longer text.
  for (const NamedTable& t : NamedTables()) {
    const DBSchemaNode* node = db->GetSchemaMgr()->get(t.schema)->node(t.column);
    ASSERT_NE(node, nullptr) << t.column;
    EXPECT_EQ(node->m_maxChars, t.limit) << t.column;
    EXPECT_EQ(node->m_tooLong, eRefuseTooLong) << t.column;
  }
}

TEST_F(TextLimitsTest, NamesOfTheFullLimitStoreWholeAndLongerOnesAreRefused) {
  // The last fill has ten pieces and every limit in NamedTables is a multiple of ten, so a full
  // name ends in a quote and one character more ends in "J". Ending on the blank would spoil the
  // test, because trailing blanks are dropped and not counted.
  const std::vector<std::vector<std::string>> fills = {
      {"'"},                                   // six stored bytes each: the widest a name can be
      {"'", "\"", kSmile},                     // quotes and 4-byte characters
      {"J", "o", "e", "'", "s", " ", "\"", kE, kCheck, "\""},  // a bit of everything
  };
  for (const NamedTable& t : NamedTables()) {
    for (const auto& fill : fills) {
      SCOPED_TRACE(std::string(t.column) + " filled with " + fill[0]);
      const int before = Count(t.table);

      // One character too many: refused, nothing stored.
      const std::string tooLong = Repeat(fill, t.limit + 1);
      const DBSchemaNode* node = Database::Instance()->GetSchemaMgr()->get(t.schema)->node(t.column);
      EXPECT_TRUE(DBSchemaDef::IsTooLong(*node, tooLong));
      // Blanks at the end do not count: the full limit plus two blanks is still accepted.
      EXPECT_FALSE(DBSchemaDef::IsTooLong(*node, Repeat(fill, t.limit) + "  "));
      Fields fields = t.others;
      // The name goes in last, so that fields.back() can later swap it for the accepted one and
      // leave the other fields alone.
      fields.emplace_back(t.column, tooLong);
      EXPECT_FALSE(Insert(t.table, t.schema, fields));
      EXPECT_EQ(Count(t.table), before);

      // Exactly the limit: stored whole, found by itself.
      const std::string name = Repeat(fill, t.limit);
      // Checks the test's own text: the plain name holds no entities, so its UTF-8 length is its
      // length in characters.
      ASSERT_EQ(Utf8Length(name), static_cast<size_t>(t.limit));
      fields.back().second = name;
      ASSERT_TRUE(Insert(t.table, t.schema, fields));
      EXPECT_EQ(Count(t.table), before + 1);
      // Exactly one row, equal to the name, shows that nothing was cut and that the lookup uses
      // the same form as the insert.
      EXPECT_EQ(Stored(t.table, t.column, name), std::vector<std::string>{name});

      // A change to a longer name is refused and leaves the row as it was.
      DBData change(t.schema);
      // The record itself takes the long text; the refusal has to come from modify.
      ASSERT_TRUE(change.SetField(t.column, tooLong));
      EXPECT_FALSE(Database::Instance()->modify(change, t.table, std::string(t.column) + " = " + SqlText(name)));
      EXPECT_EQ(Stored(t.table, t.column, name), std::vector<std::string>{name});
      // The row must go before the next fill, which inserts the same other fields again, such as
      // brok_id 2000 for the broker.
      ASSERT_TRUE(Exec("delete from " + std::string(t.table) + " where " + t.column + " = " + SqlText(name)));
    }
  }
}

TEST_F(TextLimitsTest, LongDescriptionsAreCutOnAWholeCharacter) {
  // Every cut point falls somewhere else in the pieces: before, after or in
  // the middle of an apostrophe, a quote, an "é" or a "✓".
  const std::vector<std::string> pieces = {"I", "t", "'", "s", " ", kE, " ", kCheck, " ", "\"", "q", "\"", " "};
  const struct {
    const char* table;
    const char* schema;
    const char* column;
    int limit;
    Fields others;
  } columns[] = {
      {"sym_table", "sym_schema", "sym_desc", 100, {{"sym_research", "R"}, {"sym_type", "0"}}},
      {"client_table", "client_schema", "client_desc", 100, {{"client_first", "F"}, {"user_id", "1"}}},
      {"accts_table",
       "accts_schema",
       "acct_num",
       30,
       {{"acct_sync_sch", "0"},
        {"acct_sync_mthd", "0"},
        {"acct_tax", "1"},
        {"brok_id", "1010"},
        {"client_id", "1"},
        {"acct_start_cash", "0"}}},
  };
  // Matched to columns by position, so both lists must stay in the same order. Rows are looked up
  // by this name because the description is cut and no longer equals the text inserted.
  const char* keys[] = {"sym_name", "client_name", "acct_name"};
  for (size_t c = 0; c < std::size(columns); ++c) {
    const auto& column = columns[c];
    // Each shift moves the cut back by one piece. With a limit of 100, character 100 is the blank
    // after "✓" at shift 0 and the "✓" itself at shift 1; 13 shifts bring every piece to the cut.
    for (int shift = 0; shift < static_cast<int>(pieces.size()); ++shift) {
      SCOPED_TRACE(std::string(column.column) + " shifted by " + std::to_string(shift));
      std::string text = std::string(static_cast<size_t>(shift), 'x') + Repeat(pieces, column.limit + 20);
      const std::string key = "K" + std::to_string(shift);
      Fields fields = column.others;
      fields.emplace_back(keys[c], key);
      fields.emplace_back(column.column, text);
      ASSERT_TRUE(Insert(column.table, column.schema, fields));

      DBQueryResult rows;
      ASSERT_TRUE(Database::Instance()->Select(std::string("select ") + column.column + " from " + column.table +
                                                   " where " + keys[c] + " = " + SqlText(key),
                                               rows));
      ASSERT_EQ(rows.size(), 1u);
      const std::string stored = rows[0][0];
      std::string expected = Utf8Left(text, static_cast<size_t>(column.limit));
      // The cut may leave a blank at the end, which storing drops: with a limit of 100 and shift
      // 0, 99 characters remain.
      expected.erase(expected.find_last_not_of(' ') + 1);
      EXPECT_EQ(stored, expected);
      EXPECT_TRUE(IsValidUtf8(stored));
      // The pieces contain no "&", so one found here could only come from an entity that was split
      // or not turned back.
      EXPECT_EQ(stored.find('&'), std::string::npos);  // no piece of an entity is left
    }
  }
}

TEST_F(TextLimitsTest, TrailingBlanksAreDroppedAsAFixedWidthColumnDropsThem) {
  const Fields profile = {{"imp_heading_row", "0"}, {"imp_heading_col", "0"}, {"imp_data_row", "1"},
                          {"imp_data_col", "0"},    {"imp_brok_id", "1010"},  {"imp_end_kword", "End   "}};
  Fields fields = profile;
  fields.emplace_back("imp_profile_name", "Mine   ");
  ASSERT_TRUE(Insert("imp_profile_table", "imp_profile_schema", fields));
  // The brackets and the bar are joined on in the query, so a blank left at the end of either
  // column would show.
  EXPECT_EQ(ScalarOf("select concat('[', imp_profile_name, '|', imp_end_kword, ']') from imp_profile_table "
                     "where imp_profile_name like 'Mine%'"),
            "[Mine|End]");
  // A name with trailing blanks counts without them.
  fields = profile;
  // 54 characters against a limit of 50, accepted because the four blanks are not counted.
  fields.emplace_back("imp_profile_name", std::string(50, 'p') + "    ");
  EXPECT_TRUE(Insert("imp_profile_table", "imp_profile_schema", fields));
  // A name of blanks alone is the empty text, as before.
  fields = profile;
  fields.emplace_back("imp_profile_name", "   ");
  ASSERT_TRUE(Insert("imp_profile_table", "imp_profile_schema", fields));
  EXPECT_EQ(ScalarOf("select count(*) from imp_profile_table where imp_profile_name = ''"), "1");
}

TEST_F(TextLimitsTest, DumpedRowsInTheStoredFormCountEachEntityAsOneCharacter) {
  // A dump holds texts in their stored form; an account name of 30
  // apostrophes loads back.
  const std::string name(30, '\'');
  auto tag = std::make_unique<HTag>("element");
  // Thirty apostrophes take 180 bytes in this form, so a count of bytes would refuse a name that
  // is exactly at its limit of 30.
  tag->SetAttribute("acct_name", StoredText(name));
  tag->SetAttribute("acct_sync_sch", "0");
  tag->SetAttribute("acct_sync_mthd", "0");
  tag->SetAttribute("acct_tax", "1");
  tag->SetAttribute("brok_id", "1010");
  tag->SetAttribute("client_id", "1");
  tag->SetAttribute("acct_start_cash", "0");
  ASSERT_TRUE(Database::Instance()->insert(tag.get(), "accts_table", false));
  EXPECT_EQ(Stored("accts_table", "acct_name", name), std::vector<std::string>{name});
}

TEST_F(TextLimitsTest, SearchesByATooLongNameFindNothingAndAreNotRefused) {
  DBData key("sym_schema");
  // Ten characters over the limit of sym_name. Cutting the key instead could make it match a
  // different, shorter name.
  ASSERT_TRUE(key.SetField("sym_name", std::string(40, 'S')));
  const int before = Count("sym_table");
  // Erasing by a key that matches no row still reports success; the unchanged count shows that
  // nothing was removed.
  EXPECT_TRUE(Database::Instance()->GetTableMgr()->get("sym_table")->erase(key));
  EXPECT_EQ(Count("sym_table"), before);
}

}  // namespace
