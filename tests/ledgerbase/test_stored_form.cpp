/*
 * Checks that texts and numbers written to the database come back as they were given, or are
 * refused without a trace. Values go in through a DBData record built from a schema, and come back
 * through a select whose first row is compared field by field. Quotes are kept as entities, and an
 * ampersand is escaped where it would begin one, so a stored text can be longer than the text it
 * stands for; the limits tested here count the text itself. The remaining tests cover joined and
 * renamed columns, and rows that hold unescaped ampersands.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// One character in three bytes, so a limit counted in bytes would give a different answer from one
// counted in characters.
const std::string kEuro = "\xE2\x82\xAC";  // three bytes

// False can come from the record, when SetField turns a value down, or from the insert itself.
// Callers that expect a refusal accept either.
bool Insert(const std::string& table, const std::string& schema, const Fields& fields) {
  DBData record(schema);
  for (const auto& [column, value] : fields)
    if (!record.SetField(column, value)) return false;
  return Database::Instance()->insert(record, table, false);
}

// The first row of a select, read as the program reads it.
HRow FirstRow(const std::string& sql) {
  DBQueryResult rows;
  // A failed select and an empty one both give this one-field row, so a comparison fails with a
  // readable value and rows[0] is never read when there is none.
  if (!Database::Instance()->Select(sql, rows) || rows.size() == 0) return {"<none>"};
  return rows[0];
}

// Gives the fields every symbol here starts from; the tests append further columns before
// inserting.
Fields Symbol(const std::string& name) { return {{"sym_name", name}, {"sym_research", name}, {"sym_type", "0"}}; }

class StoredFormTest : public qmtest::DatabaseTest {};

// ---------------------------------------------------------------------------
// Nothing is cut or clamped by the server

TEST_F(StoredFormTest, TextsOfOutsideColumnsAreStoredWholeUpToTheirLimit) {
  const std::string cusip = "O'Neil \"Q\"";  // ten characters, 25 bytes stored
  // These twenty characters are 22 bytes as written and 32 as stored: 17 for the x's, 6 for each
  // of the two quotes and 3 for the euro sign.
  const std::string source = std::string(17, 'x') + "\"'" + kEuro;  // twenty characters
  Fields symbol = Symbol("ONEIL");
  symbol.emplace_back("sym_cusid", cusip);
  symbol.emplace_back("sym_token", kEuro + "'" + kEuro);
  symbol.emplace_back("sym_source", source);
  ASSERT_TRUE(Insert("sym_table", "sym_schema", symbol));
  EXPECT_EQ(FirstRow("select sym_cusid, sym_token, sym_source from sym_table where sym_name = 'ONEIL'"),
            (HRow{cusip, kEuro + "'" + kEuro, source}));
  EXPECT_EQ(FirstRow("select sym_name from sym_table where sym_cusid = " + SqlText(cusip)), HRow{"ONEIL"});

  // A currency of four characters, with the symbols and exchanges that name it.
  const std::string currency = kEuro + "'\"" + kEuro;
  // The name is four characters but 18 bytes as stored: 3 + 6 + 6 + 3.
  ASSERT_TRUE(Insert("cur_table", "cur_schema",
                     {{"cur_name", currency},
                      {"cur_full_name", "Euro \"sign\" & Co's " + kEuro},
                      {"cur_per_dollar", "1"},
                      {"cur_sym", currency},
                      {"cur_pos_format", "+"},
                      {"cur_neg_format", "-"}}));
  ASSERT_TRUE(Insert("exch_table", "exch_schema", {{"exch_name", "X'" + kEuro + "\"9876"}, {"cur_name", currency}}));
  Fields pair = Symbol(kEuro + "/USD");
  pair.emplace_back("cur_name", currency);
  pair.emplace_back("cur_name2", currency);
  pair.emplace_back("exch_name", "X'" + kEuro + "\"9876");
  ASSERT_TRUE(Insert("sym_table", "sym_schema", pair));
  // Both are inner joins on the quoted keys, so a key stored differently in two of the tables
  // would give no row at all.
  EXPECT_EQ(FirstRow("select c.cur_name, c.cur_full_name, c.cur_sym, s.cur_name2, e.exch_name from sym_table s "
                     "JOIN cur_table c ON c.cur_name = s.cur_name JOIN exch_table e ON e.exch_name = s.exch_name"),
            (HRow{currency, "Euro \"sign\" & Co's " + kEuro, currency, currency, "X'" + kEuro + "\"9876"}));
}

TEST_F(StoredFormTest, OverLongKeysAndOutOfRangeNumbersAreRefusedAndNothingIsStored) {
  const struct {
    const char* what;
    const char* table;
    const char* schema;
    Fields fields;
  } cases[] = {
      {"a currency of five characters", "cur_table", "cur_schema",
       {{"cur_name", kEuro + kEuro + kEuro + kEuro + kEuro}, {"cur_full_name", "F"}, {"cur_per_dollar", "1"},
        {"cur_sym", "S"}, {"cur_pos_format", "+"}, {"cur_neg_format", "-"}}},
      {"an exchange of eleven characters", "exch_table", "exch_schema", {{"exch_name", "EXCHANGE'11"}}},
      {"a rate beyond its column", "cur_table", "cur_schema",
       {{"cur_name", "BIG"}, {"cur_full_name", "F"}, {"cur_per_dollar", "99999999999999999999"}, {"cur_sym", "S"},
        {"cur_pos_format", "+"}, {"cur_neg_format", "-"}}},
      {"a lot size beyond its column", "sym_table", "sym_schema",
       {{"sym_name", "BIG"}, {"sym_research", "BIG"}, {"sym_type", "0"}, {"sym_lot_size", "99999999999999999999"}}},
      {"a negative price in an unsigned column", "sym_table", "sym_schema",
       {{"sym_name", "NEG"}, {"sym_research", "NEG"}, {"sym_type", "0"}, {"sym_cur_price", "-1"}}},
      {"a small number beyond its column", "pref_table", "pref_schema", {{"pref_id", "300"}, {"pref_name", "p"}}},
      {"a preference name of 31 characters", "pref_table", "pref_schema",
       {{"pref_id", "200"}, {"pref_name", std::string(31, 'p')}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Counting before and after shows that a refused value was not cut or clamped and then stored
    // anyway, which a false result alone would not prove.
    const std::string before = ScalarOf(std::string("select count(*) from ") + c.table);
    EXPECT_FALSE(Insert(c.table, c.schema, c.fields));
    EXPECT_EQ(ScalarOf(std::string("select count(*) from ") + c.table), before);
  }
  // The limits hold: a preference name of 30 characters is stored whole.
  ASSERT_TRUE(Insert("pref_table", "pref_schema", {{"pref_id", "200"}, {"pref_name", std::string(30, '\'')}}));
  // Thirty apostrophes take 180 bytes as stored, yet they pass, while 31 plain letters were
  // refused above.
  EXPECT_EQ(FirstRow("select pref_name from pref_table where pref_id = 200"), HRow{std::string(30, '\'')});

  // Statements the program builds itself get the same answer.
  EXPECT_FALSE(Exec("update sym_table set sym_cur_price = 99999999999999999999 where sym_name = '$CASH$'"));
  // Gives the refused update a known value to leave in place; a name cut to fit would show up as a
  // run of L's instead of a single one.
  ASSERT_TRUE(Exec("insert into lock_table (lock_id, lock_name) values (200, 'L')"));
  EXPECT_FALSE(Exec("update lock_table set lock_name = '" + std::string(21, 'L') + "' where lock_id = 200"));
  EXPECT_EQ(ScalarOf("select lock_name from lock_table where lock_id = 200"), "L");
}

// ---------------------------------------------------------------------------
// One reader rule for every stored column

TEST_F(StoredFormTest, JoinedAliasedAndDerivedColumnsReadBackAsWritten) {
  const std::string desc = "O'Neil \"Q\" & Co";
  Fields under = Symbol("ONEIL");
  under.emplace_back("sym_desc", desc);
  under.emplace_back("sym_cusid", "O'Neil \"Q\"");
  ASSERT_TRUE(Insert("sym_table", "sym_schema", under));
  Fields option = Symbol("ONEIL 10C");
  option.emplace_back("sym_under", "ONEIL");
  // Symbol has already put "0" in the list, so SetField gets sym_type twice for this record, first
  // "0" and then "1".
  option.emplace_back("sym_type", "1");
  option.emplace_back("sym_strike", "10.5");
  ASSERT_TRUE(Insert("sym_table", "sym_schema", option));

  // Each select asks for the same three values through another form of join or naming, so one
  // expected row serves them all.
  const std::vector<std::string> selects = {
      "select u.sym_desc, u.sym_cusid, s.sym_strike from sym_table s LEFT OUTER JOIN sym_table u ON s.sym_under = "
      "u.sym_name where s.sym_name = 'ONEIL 10C'",
      "select u.sym_desc, u.sym_cusid, s.sym_strike from sym_table s JOIN sym_table u ON s.sym_under = u.sym_name "
      "where s.sym_name = 'ONEIL 10C'",
      // A subquery before the from-list.
      "select u.sym_desc, (select count(*) from cur_table c where c.cur_name = 'USD') as n, u.sym_cusid, "
      "s.sym_strike from sym_table s, sym_table u where s.sym_under = u.sym_name and s.sym_name = 'ONEIL 10C'",
      // Columns under names of their own.
      "select u.sym_desc as d, u.sym_cusid as c, s.sym_strike as k from sym_table s INNER JOIN sym_table u ON "
      "s.sym_under = u.sym_name where s.sym_name = 'ONEIL 10C'",
  };
  for (const std::string& sql : selects) {
    SCOPED_TRACE(sql);
    HRow row = FirstRow(sql);
    if (row.size() == 4) row.erase(row.begin() + 1);
    // The strike was written as "10.5" and reads back with six decimals.
    EXPECT_EQ(row, (HRow{desc, "O'Neil \"Q\"", "10.500000"}));
  }
  // A computed value stays as the server gives it.
  EXPECT_EQ(FirstRow("select concat(sym_name, '') from sym_table where sym_name = 'ONEIL'"), HRow{"ONEIL"});
}

// ---------------------------------------------------------------------------
// Ampersands

TEST(StoredText, AnAmpersandIsEscapedWhereItWouldBeginAnEntity) {
  // An ampersand is escaped only when an entity name and its semicolon follow. "&apos;" must
  // become "&amp;apos;" or it would read back as a bare apostrophe, while "&ap" and the one in
  // "AT&T" stay. Upper case counts too: "&AMP;amp;" gets its first ampersand escaped.
  const struct {
    std::string text;
    std::string stored;
  } cases[] = {
      {"AT&T & Co", "AT&T & Co"},
      {"O'Neil \"Q\"", "O&apos;Neil &quot;Q&quot;"},
      {"&apos;", "&amp;apos;"},
      {"&quot;&", "&amp;quot;&"},
      {"&AMP;amp;", "&amp;AMP;amp;"},
      {"&ap", "&ap"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoredText(c.text), c.stored) << c.text;
    EXPECT_EQ(ReadStoredText(c.stored), c.text) << c.stored;
    // The length is that of the original text, not of the stored one: the 25 stored bytes of the
    // O'Neil case count as 10. The texts here are plain ASCII, so size() is also their number of
    // characters.
    EXPECT_EQ(StoredTextLength(c.stored), c.text.size()) << c.stored;
  }
}

TEST_F(StoredFormTest, TextsThatHoldAnEntityNameReadBackAsWrittenAndOlderRowsStillRead) {
  const std::vector<std::string> texts = {"&apos;Load&apos;", "&quot;", "&amp;", "A &amp; B's", "x&"};
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    // The index keeps the names apart, AMP0 to AMP4, so each pass reads its own row.
    const std::string name = "AMP" + std::to_string(i);
    Fields symbol = Symbol(name);
    symbol.emplace_back("sym_desc", texts[i]);
    ASSERT_TRUE(Insert("sym_table", "sym_schema", symbol));
    EXPECT_EQ(FirstRow("select sym_desc from sym_table where sym_name = '" + name + "'"), HRow{texts[i]});
    // The opposite direction: a search by the text has to be escaped just as the insert was, or
    // the row is not found.
    EXPECT_EQ(FirstRow("select sym_name from sym_table where sym_desc = " + SqlText(texts[i])), HRow{name});
  }
  // Rows stored before ampersands were escaped.
  ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values "
                   "('OLD', 'OLD', 0, 'Smith &apos;n&apos; Co & Sons')"));
  // The row went in as raw SQL, without passing through a record. Its two &apos; entities read as
  // apostrophes, and the ampersand before "Sons" begins no entity, so it stays as it is.
  EXPECT_EQ(FirstRow("select sym_desc from sym_table where sym_name = 'OLD'"), HRow{"Smith 'n' Co & Sons"});
}

}  // namespace
