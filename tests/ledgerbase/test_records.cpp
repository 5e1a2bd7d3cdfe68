/*
 * Exercises how records travel to the database and back: field values set on a DBData are written
 * through Database into rec_table, then read through queries whose columns are converted by the
 * schema's type for each. RecSchema and RecTable describe that table, and the fixture registers
 * both and creates the real table by hand before each test. Tests read back either through Read,
 * which picks the conversion flags, or through one-value selects, often wrapped in an expression
 * so that the stored form shows. Some call the conversion functions directly, without storing
 * anything. The later tests cover dumps loaded back from their own text and many rows stored in
 * one call. The column order of the schema and of the create statement must agree, because rows
 * are checked by position.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/HTable.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQuery.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "platform/TimeZone.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ReadTagText;
using qmtest::ScalarOf;

namespace {

// A small table of every column kind.
class RecSchema : public DBSchemaDef {
 public:
  RecSchema() : DBSchemaDef("rec_schema") { create(); }
  // The order here fixes the positions the tests index by: 0 is rec_id, 2 is rec_amt, 4 is
  // rec_date and 6 is rec_flag. A column added or moved must change the create statement in SetUp,
  // the expected size and the expected column list as well.
  void create() override {
    add("rec_id", eInteger, 4, ePrimaryKey);
    add("rec_text", eText, 60, eNoKey);
    add("rec_amt", eAmount, 8, eNoKey);
    add("rec_num", eDecimal, 8, eNoKey);
    add("rec_date", eDateTime, 8, eNoKey);
    // The last argument names the enumeration that turns the stored number into display text, so 2
    // reads as "Weekly" when enumeration text is asked for.
    add("rec_enum", eEnumeration, 4, eNoKey, "", "SyncType");
    add("rec_flag", eFlag, 1, eNoKey);
  }
};

// Finds its columns through the schema's name, not through a pointer, so the two registrations
// belong together.
class RecTable : public DBTableBase {
 public:
  RecTable() : DBTableBase("rec_table") {
    setGroup(0);
    setSchema("rec_schema");
  }
};

class RecordsTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    db = Database::Instance();
    // The schema goes in before the table that refers to it by name. Both objects are handed over
    // to their managers; the fixture keeps no pointer to them and does not delete them.
    db->GetSchemaMgr()->add(new RecSchema, true);
    db->GetTableMgr()->add(new RecTable, true);
    // Amounts and decimals are both bigint columns because they hold whole millionths. Every
    // column but the key may be NULL, so a test can insert a record with only a few fields set.
    ASSERT_TRUE(Exec(
        "create table rec_table (rec_id int not null, rec_text varchar(60), rec_amt bigint, rec_num bigint, "
        "rec_date datetime, rec_enum int, rec_flag tinyint, primary key (rec_id)) ENGINE=InnoDB"));
    // Fixes local time at 300 minutes behind UTC whatever the machine's zone, so 09:30 local is
    // expected in the table as 14:30.
    platform::SetStandardBiasOverride(300);
  }
  // Lifts the fixed offset so that it does not carry over into tests run later in the same
  // process.
  void TearDown() override { platform::ClearStandardBiasOverride(); }

  // Sets the key alone. That is enough for an erase, and an insert adds whichever other fields the
  // test needs.
  DBData Record(int id) {
    DBData r("rec_schema");
    r.SetField("rec_id", id);
    return r;
  }

  // The row of a select of one record under the given flags.
  HRow Read(int id, bool fmtDate, bool enumText, bool fmtAmount, std::vector<std::string>* fields = nullptr) {
    int h = -1;
    EXPECT_TRUE(db->Query(h, "select * from rec_table where rec_id = " + std::to_string(id), fmtDate, enumText,
                          fmtAmount));
    // The rows are fetched into a result of their own before the query is deleted, and only that
    // result is used afterwards.
    DBQueryResult r;
    db->GetQueryResult(h, r);
    if (fields) *fields = r.getFields();
    db->DeleteQuery(h);
    // A record that is not there gives a row without columns. Callers that index the row directly
    // therefore rely on the record existing.
    return r.size() ? r[0] : HRow();
  }

  // Taken from Database::Instance() in SetUp and never deleted here.
  Database* db = nullptr;
};

TEST_F(RecordsTest, AwkwardTextsRoundTripUnderEveryFlagCombination) {
  const std::vector<std::string> texts = {
      "O'Brien & Sons",  "say \"hi\"", "back\\slash",  "trailing\\", "100% _match_",
      "AT&T stays",     "'",          "\"\"",         "a\\'b",      "tab\tand\nline",
  };
  for (size_t i = 0; i < texts.size(); ++i) {
    DBData r = Record(static_cast<int>(i + 1));
    ASSERT_TRUE(r.SetField("rec_text", texts[i]));
    ASSERT_TRUE(db->insert(r, "rec_table", false)) << texts[i];
  }
  // The three low bits stand for date, enumeration and amount formatting. With flags 5, for
  // example, dates and amounts are formatted and enumerations stay numbers; a text must come back
  // the same in all eight cases.
  for (int flags = 0; flags < 8; ++flags) {
    for (size_t i = 0; i < texts.size(); ++i) {
      HRow row = Read(static_cast<int>(i + 1), flags & 1, flags & 2, flags & 4);
      // Stops the test before row[1] is read, since a missing record would give a row of size 0.
      ASSERT_EQ(row.size(), 7u);
      EXPECT_EQ(row[1], texts[i]) << "flags " << flags;
    }
  }
  // Apostrophes and double quotes are stored in their marked-up form.
  EXPECT_EQ(ScalarOf("select rec_text from rec_table where rec_id = 1"), "O'Brien & Sons");
  int h = -1;
  // The concat makes the result an expression instead of a schema column, so no conversion applies
  // and the marked-up text is seen as stored. The plain select of rec_text above comes back
  // converted.
  ASSERT_TRUE(db->Query(h, "select concat('', rec_text) from rec_table where rec_id = 2"));
  DBQueryResult raw;
  db->GetQueryResult(h, raw);
  db->DeleteQuery(h);
  EXPECT_EQ(raw[0][0], "say &quot;hi&quot;");
  // A "%" or "_" in a name matches only itself when looked up with "=".
  EXPECT_EQ(ScalarOf("select count(*) from rec_table where rec_text = '100% _match_'"), "1");
}

// Writes the same text to an amount and a decimal column and checks the stored number and the read
// forms. Storage is in millionths: "1,234.5" loses its comma and becomes 1234500000, while
// "0.0000004" is 0.4 of a millionth and becomes 0. Text that is no number, such as "abc", is
// stored as 0.
TEST_F(RecordsTest, ScaledNumbersConvertBothWays) {
  struct Case {
    const char* written;
    const char* stored;
    const char* withFormat;
    const char* plain;
  } cases[] = {
      {"1,234.5", "1234500000", "1,234.500000", "1234.5"},
      {"$12%", "12000000", "12.000000", "12"},
      {"0.0000004", "0", "0.000000", "0"},
      {"12.5", "12500000", "12.500000", "12.5"},
      {"-7.25", "-7250000", "-7.250000", "-7.25"},
      {"abc", "0", "0.000000", "0"},
      {"123456789.123456", "123456789123456", "123,456,789.123456", "123456789.123456"},
  };
  int id = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    DBData r = Record(id);
    r.SetField("rec_amt", c.written);
    r.SetField("rec_num", c.written);
    ASSERT_TRUE(db->insert(r, "rec_table", false));
    // Adding 0 turns the column into an expression, so the whole number of millionths comes back
    // without a decimal point being put in.
    EXPECT_EQ(ScalarOf("select rec_amt + 0 from rec_table where rec_id = " + std::to_string(id)), c.stored);
    // With the amount flag the value has grouped thousands and six decimals; without it, on the
    // next line, it has neither grouping nor trailing zeros.
    EXPECT_EQ(Read(id, true, true, true)[2], c.withFormat);
    EXPECT_EQ(Read(id, true, true, false)[2], c.plain);
    ++id;
  }
  // Decimal columns come back with the point before the last six digits.
  EXPECT_EQ(Read(4, true, true, true)[3], "12.500000");
  // Records are numbered from 1 in the order of the cases, so 4 is the one written as "12.5" and 5
  // the one written as "-7.25".
  EXPECT_EQ(Read(5, true, true, true)[3], "-7.250000");
  // An empty value is NULL and reads as the empty text.
  DBData empty = Record(99);
  // Here the field is set, but to an empty text. That differs from "abc" above, which is stored as
  // zero and not as NULL.
  empty.SetField("rec_amt", "");
  ASSERT_TRUE(db->insert(empty, "rec_table", false));
  EXPECT_EQ(Read(99, true, true, true)[2], "");
}

// Short values are padded with zeros up to the point: 5 becomes 0.000005. A negative value with
// exactly six digits gets no zero before the point, so -123456 reads as -.123456, and the
// expectation holds that form fixed.
TEST_F(RecordsTest, StoredMillionthsReadWithThePointInserted) {
  struct Case {
    const char* stored;
    const char* read;
  } cases[] = {{"1500000", "1.500000"}, {"5", "0.000005"}, {"-5", "-0.000005"}, {"-123456", "-.123456"},
               {"", "0.000000"},        {"0", "0.000000"}};
  DBSchemaNode decimal;
  decimal.m_type = eDecimal;
  for (const auto& c : cases) EXPECT_EQ(DBQuery::ConvertValue(c.stored, &decimal, true, true, true), c.read);
  DBSchemaNode text;
  text.m_type = eText;
  // One pass: a text that held an entity's name reads back as written.
  EXPECT_EQ(DBQuery::ConvertValue("&AMP;amp;", &text, true, true, true), "&amp;");
  EXPECT_EQ(DBQuery::ConvertValue("&amp;quot;", &text, true, true, true), "&quot;");
  // Entity names are recognised in any mix of these cases, so &Apos; and &QUOT; are turned back
  // like their lower-case forms.
  EXPECT_EQ(DBQuery::ConvertValue("O&Apos;Neil &QUOT;Q&quot; &amp; Co", &text, true, true, true),
            "O'Neil \"Q\" & Co");
  // Stored before ampersands were escaped: an ampersand alone stays.
  EXPECT_EQ(DBQuery::ConvertValue("AT&T & &ap", &text, true, true, true), "AT&T & &ap");
  // A null pointer reads as empty text, and a value without a column description passes through
  // unchanged.
  EXPECT_EQ(DBQuery::ConvertValue(nullptr, &text, true, true, true), "");
  EXPECT_EQ(DBQuery::ConvertValue("raw", nullptr, true, true, true), "raw");
}

// The values lie past the 32-bit limits: 3000000000 is above the largest signed int,
// 18446744073709551615 is the largest unsigned 64-bit number, and 4294967296 is 2 to the 32nd,
// which would turn into 0 if cut to 32 bits.
TEST_F(RecordsTest, WholeNumbersReadInSixtyFourBits) {
  struct Case {
    eDataType kind;
    const char* stored;
    const char* read;
  } cases[] = {{eInteger, "3000000000", "3000000000"},
               {eInteger, "18446744073709551615", "18446744073709551615"},
               {eInteger, "-5000000000", "-5000000000"},
               {eInteger, "42", "42"},
               {eFlag, "1", "1"},
               {eEnumeration, "4294967296", "4294967296"}};
  for (const auto& c : cases) {
    DBSchemaNode column;
    column.m_type = c.kind;
    // The enumeration flag is off, so an enumeration column gives its number and not a display
    // text.
    EXPECT_EQ(DBQuery::ConvertValue(c.stored, &column, true, false, true), c.read) << c.stored;
  }
}

// The numbers read straight from the server's values are the very numbers
// the converted texts give: bit for bit, zeros with their sign, dates as
// their packed local values, blank texts as blank.
TEST_F(RecordsTest, NumbersReadWithoutTheTextAreTheTextsNumbers) {
  // The samples include numbers of fifteen and of sixteen digits, one beyond the signed 64-bit
  // range, signs without digits, stray spaces and dates with all parts zero.
  const char* stored[] = {"0",       "-0",        "5",          "-5",       "123456",          "-123456",
                          "1234567", "-1234567",  "1500000",    "000120",   "999999999999999", "-999999999999999",
                          "1000000000000000",       "-1000000000000000",    "12345678901234567890",
                          "",        "-",         "1.5",        " 7",       "7 ",              "abc",
                          "2009-01-15 14:30:00",    "0000-00-00 00:00:00",  "2024-07-01 03:00:00"};
  std::vector<std::string> values(std::begin(stored), std::end(stored));
  // The fixed seed gives the same values on every run, so a mismatch can be reproduced.
  std::mt19937_64 random(20261214u);
  for (int i = 0; i < 2000; ++i) {
    // Months run from 0 to 12 and days from 0 to 31, so the list also holds zero parts and dates
    // no calendar has, such as February 31. Both ways of reading must agree on those too.
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(1900 + random() % 200),
                  static_cast<int>(random() % 13), static_cast<int>(random() % 32), static_cast<int>(random() % 24),
                  static_cast<int>(random() % 60), static_cast<int>(random() % 60));
    values.push_back(date);
  }
  for (const char* odd : {"2009-1-15 14:30:00", "2009-01-15", "2009-01-15 14:30", "2009-01-15T14:30:00"})
    values.push_back(odd);
  for (int i = 0; i < 20000; ++i) {
    // A number below 10 to the 15th is shifted right by 0 to 49 bits, which spreads the lengths
    // from fifteen digits down to a single one. Without the shift nearly all would be long.
    const long long magnitude = static_cast<long long>(random() % 1000000000000000ull) >> (random() % 50);
    values.push_back(std::to_string(random() % 2 ? -magnitude : magnitude));
  }
  // Compares bytes because == takes 0.0 and -0.0 as equal, and the sign of a zero matters here.
  auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // Each column kind is tried with each value, including pairs that make no sense together, such
  // as a date in a flag column.
  for (eDataType kind : {eDecimal, eDecimal2, eAmount, eInteger, eFlag, eEnumeration, eText, eDateTime, eNone}) {
    DBSchemaNode column;
    column.m_type = kind;
    for (const std::string& value : values) {
      // The converted text is the reference: the direct number, the whole number and the blank
      // test must each match what is parsed from it.
      const std::string text = DBQuery::ConvertValue(value.c_str(), &column, false, false, false);
      EXPECT_TRUE(sameBits(DBQuery::ConvertNumber(value.c_str(), &column), StrToDouble(text)))
          << kind << " " << value;
      EXPECT_EQ(DBQuery::ConvertWhole(value.c_str(), &column), StrToInt64(text)) << kind << " " << value;
      EXPECT_EQ(DBQuery::ConvertsBlank(value.c_str(), &column), Trim(text).empty()) << kind << " " << value;
    }
    // A null value counts as zero and as blank for every column kind.
    EXPECT_TRUE(sameBits(DBQuery::ConvertNumber(nullptr, &column), 0.0));
    EXPECT_EQ(DBQuery::ConvertWhole(nullptr, &column), 0);
    EXPECT_TRUE(DBQuery::ConvertsBlank(nullptr, &column));
  }
  // Without a column description the raw text itself is the reference.
  for (const std::string& value : values) {
    EXPECT_TRUE(sameBits(DBQuery::ConvertNumber(value.c_str(), nullptr), StrToDouble(value))) << value;
    EXPECT_EQ(DBQuery::ConvertWhole(value.c_str(), nullptr), StrToInt64(value)) << value;
  }
}

TEST_F(RecordsTest, DatesAreStoredInUtcAndShownInLocalTime) {
  DBData r = Record(1);
  r.SetField("rec_date", "01/15/2009 09:30:00");
  ASSERT_TRUE(db->insert(r, "rec_table", false));
  // The cast keeps the date conversion away and shows the stored UTC value: 09:30 plus 300 minutes
  // is 14:30.
  EXPECT_EQ(ScalarOf("select cast(rec_date as char) from rec_table where rec_id = 1"), "2009-01-15 14:30:00");
  EXPECT_EQ(Read(1, true, true, true)[4], "01/15/2009 09:30:00");
  // Without the date flag the packed local value comes back as a number.
  std::string packed = Read(1, false, true, true)[4];
  HDateTime d(static_cast<PackedTime>(std::stoull(packed)));
  EXPECT_EQ(d.GetHour(), 9);
  EXPECT_EQ(d.GetDay(), 15);

  // The result carries its own quotes, ready to stand in a statement. An empty text and one that
  // is no date both give the zero date.
  EXPECT_EQ(DBSchemaDef::FixDate(""), "'0000-00-00 00:00:00'");
  EXPECT_EQ(DBSchemaDef::FixDate("not a date"), "'0000-00-00 00:00:00'");
  DBData zero = Record(2);
  zero.SetField("rec_date", "");
  ASSERT_TRUE(db->insert(zero, "rec_table", false));
  // The zero date is shown as zeros and is not moved by the five hours' offset.
  EXPECT_EQ(Read(2, true, true, true)[4], "00/00/0000 00:00:00");
}

TEST_F(RecordsTest, EnumerationsReadAsDisplayTextOrNumber) {
  DBData r = Record(1);
  r.SetField("rec_enum", 2);
  r.SetField("rec_flag", 1);
  ASSERT_TRUE(db->insert(r, "rec_table", false));
  EXPECT_EQ(Read(1, true, true, true)[5], "Weekly");
  EXPECT_EQ(Read(1, true, false, true)[5], "2");
  EXPECT_EQ(Read(1, true, true, true)[6], "1");
  // Numbers only: a text in a number column is refused before anything is sent.
  DBData bad = Record(2);
  bad.SetField("rec_enum", "2; drop table rec_table");
  EXPECT_FALSE(db->insert(bad, "rec_table", false));
  // Put into a statement as it stands, this key would match every row. The erase must fail, and
  // the count of 1 below shows that the first record is still there and the bad one was not added.
  DBData badId("rec_schema");
  badId.SetField("rec_id", "1 or 1=1");
  EXPECT_FALSE(db->erase(badId, "rec_table"));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "1");
}

TEST_F(RecordsTest, TableAliasesDecideTheColumnConversion) {
  DBData r = Record(1);
  r.SetField("rec_amt", "12.5");
  ASSERT_TRUE(db->insert(r, "rec_table", false));
  int h = -1;
  // No flags are passed here, and the amount still comes back formatted with six decimals.
  ASSERT_TRUE(db->Query(h, "select a.rec_amt, count(*) from rec_table a where a.rec_id = 1"));
  DBQueryResult res;
  db->GetQueryResult(h, res);
  db->DeleteQuery(h);
  ASSERT_EQ(res.size(), 1);
  EXPECT_EQ(res[0][0], "12.500000");  // converted by rec_table's schema through the alias
  EXPECT_EQ(res[0][1], "1");          // a count comes back as the server wrote it
}

TEST_F(RecordsTest, RecordOperations) {
  DBData r = Record(1);
  r.SetField("rec_text", "first");
  ASSERT_TRUE(db->insert(r, "rec_table", false));
  EXPECT_FALSE(db->insert(r, "rec_table", false));  // duplicate key
  r.SetField("rec_text", "replaced");
  // With the last argument true, a record with an existing key takes the place of the stored one,
  // where false made the same insert fail.
  ASSERT_TRUE(db->insert(r, "rec_table", true));
  EXPECT_EQ(ScalarOf("select rec_text from rec_table"), "replaced");

  // Carries only the column to change; the condition passed to modify picks the row, so no key is
  // set.
  DBData change("rec_schema");
  change.SetField("rec_text", "it's changed");
  ASSERT_TRUE(db->modify(change, "rec_table", "rec_id = 1"));
  EXPECT_EQ(Read(1, true, true, true)[1], "it's changed");

  EXPECT_FALSE(db->insert(r, "no_such_table", false));
  ASSERT_TRUE(db->erase(Record(1), "rec_table"));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "0");

  HTable rows;
  // Values are matched to columns by position: key, text, amount. The second row stops early and
  // is still stored.
  rows.push_back({"5", "row five", "1.5"});
  rows.push_back({"6", "row six"});
  ASSERT_TRUE(db->load(rows, "rec_table"));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "2");
  EXPECT_EQ(Read(5, true, true, false)[2], "1.5");

  // An unknown name in the list neither fails the call nor keeps rec_table from being emptied.
  ASSERT_TRUE(db->clear(std::vector<std::string>{"rec_table", "no_such_table"}));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "0");
}

TEST_F(RecordsTest, SetFieldOnlyTakesColumnsOfTheSchema) {
  DBData r("rec_schema");
  EXPECT_TRUE(r.SetField("rec_id", 7));
  EXPECT_EQ(r.GetField("rec_id"), "7");
  EXPECT_FALSE(r.SetField("no_column", 1));
  // Doubles are rounded to six decimals and lose their trailing zeros: 0.1234567 becomes 0.123457
  // and 3.0 becomes 3. A negative value that rounds to nothing becomes 0 without a minus sign.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{1.0000004, "1"}, {0.1234567, "0.123457"}, {-0.0000001, "0"}, {2.5, "2.5"},
               {3.0, "3"},       {-1234.125, "-1234.125"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(r.SetField("rec_amt", c.value));
    EXPECT_EQ(r.GetField("rec_amt"), c.text);
  }
  long long big = 5000000000LL;  // ids past 32 bits keep their value
  ASSERT_TRUE(r.SetField("rec_id", big));
  EXPECT_EQ(r.GetField("rec_id"), "5000000000");

  // A record of an unknown schema can be made, but it takes no field: setting and the two-argument
  // read return false, and the one-argument read gives an empty text.
  DBData none("no_such_schema");
  EXPECT_FALSE(none.SetField("rec_id", 1));
  std::string v;
  EXPECT_FALSE(none.GetField("rec_id", v));
  EXPECT_EQ(none.GetField("rec_id"), "");
}

TEST_F(RecordsTest, SchemaQueries) {
  RecSchema s;
  EXPECT_EQ(s.fieldType("missing"), eNone);
  EXPECT_EQ(s.getNodeNum("missing"), -1);
  EXPECT_EQ(s.fieldSize("missing"), -1);
  // Positions count from 0, and -1 means that there is no such column.
  EXPECT_EQ(s.getNodeNum("rec_amt"), 2);
  // The size is the sum of the column sizes plus 8 for the record as a whole, here 101. The
  // one-column schema below gives 8 + 4 = 12.
  EXPECT_EQ(s.size(), 8 + 4 + 60 + 8 + 8 + 8 + 4 + 1);
  EXPECT_EQ(s.getAllColumnString(), "rec_id, rec_text, rec_amt, rec_num, rec_date, rec_enum, rec_flag");
  // The point moves six places to the right: -12.25 becomes -12250000. Zero comes out as seven
  // zeros, which is still the number 0.
  EXPECT_EQ(DBSchemaDef::FixNum("7"), "7000000");
  EXPECT_EQ(DBSchemaDef::FixNum("-12.25"), "-12250000");
  EXPECT_EQ(DBSchemaDef::FixNum("0"), "0000000");
  std::ostringstream out;
  DBSchemaDef two("two_schema");
  two.add("a", eInteger, 4, ePrimaryKey);
  EXPECT_EQ(two.size(), 12);
  // The second argument is the depth of indentation. Type and key kind are written as numbers,
  // eInteger as 0 and ePrimaryKey as 1, so renumbering either enumeration would change the dump.
  two.dump(out, 1);
  EXPECT_EQ(out.str(),
            "\t<schema name=\"two_schema\">\n"
            "\t\t<schema_node name=\"a\" type=\"0\" size=\"4\" index=\"1\" default=\"\"></schema_node>\n"
            "\t</schema>\n");
}

TEST_F(RecordsTest, TableDumpsAndLoadsBackIntoAnEmptyTable) {
  // Quotes, angle brackets, ampersands and an empty text are the values that a dump must mark up,
  // or keep apart from nothing, to be read back unchanged.
  const std::vector<std::string> notes = {"plain", "quote \" and > and <", "amp & 'apos'", ""};
  for (size_t i = 0; i < notes.size(); ++i) {
    DBData r = Record(static_cast<int>(i + 1));
    r.SetField("rec_text", notes[i]);
    r.SetField("rec_amt", "-1234.5");
    r.SetField("rec_date", "03/04/2010 05:06:07");
    r.SetField("rec_enum", 3);
    ASSERT_TRUE(db->insert(r, "rec_table", false));
  }
  std::ostringstream dump;
  db->dumpTable(dump, "rec_table");
  std::string before = dump.str();
  ASSERT_NE(before.find("<table name=\"rec_table\" schema=\"rec_schema\" clear=\"yes\">"), std::string::npos);

  std::unique_ptr<HTag> tree = ReadTagText(before);
  ASSERT_TRUE(tree);
  // The table is emptied first, so whatever is found after the load can only have come from the
  // dump.
  ASSERT_TRUE(Exec("delete from rec_table"));
  ASSERT_TRUE(db->load(tree.get()));
  std::ostringstream again;
  db->dumpTable(again, "rec_table");
  // Comparing a second dump with the first covers every dumped column at once; the reads below
  // check that texts and the local date also come back as they were written.
  EXPECT_EQ(again.str(), before);
  for (size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(Read(static_cast<int>(i + 1), true, true, true)[1], notes[i]);
  EXPECT_EQ(Read(1, true, true, true)[4], "03/04/2010 05:06:07");
}

TEST_F(RecordsTest, DumpOfAnEmptyTableAndOfSeveralTables) {
  std::ostringstream out;
  db->dumpTable(out, "rec_table");
  EXPECT_EQ(out.str(),
            "<Database>\n\t<table name=\"rec_table\" schema=\"rec_schema\" clear=\"yes\">\n\t</table>\n</Database>\n");
  std::ostringstream many;
  // The unknown name is passed over and the call still succeeds.
  EXPECT_TRUE(db->dumpTables(many, std::vector<std::string>{"rec_table", "no_such_table", "rec_table"}));
  EXPECT_EQ(many.str().find("no_such_table"), std::string::npos);
}

TEST_F(RecordsTest, ADumpNamingAnUnknownTableChangesNothing) {
  DBData r = Record(1);
  r.SetField("rec_text", "keep me");
  ASSERT_TRUE(db->insert(r, "rec_table", false));
  // The bad name comes second on purpose. The first entry is valid and asks for the table to be
  // cleared, so loading entry by entry would already have lost the stored row when the bad name
  // was met.
  std::unique_ptr<HTag> tree = ReadTagText(
      "<Database>\n"
      "\t<table name=\"rec_table\" schema=\"rec_schema\" clear=\"yes\">\n"
      "\t\t<element rec_id=\"9\" rec_text=\"new\" ></element>\n"
      "\t</table>\n"
      "\t<table name=\"rec_table; drop table rec_table\" clear=\"yes\">\n"
      "\t</table>\n"
      "</Database>\n");
  ASSERT_TRUE(tree);
  EXPECT_FALSE(db->load(tree.get()));
  // Listing the texts catches both kinds of damage: a cleared table would lose "keep me", and a
  // loaded element would add "new".
  EXPECT_EQ(ScalarOf("select group_concat(rec_text) from rec_table"), "keep me");

  // Attributes that name no column are passed over, never sent.
  std::unique_ptr<HTag> extra = ReadTagText(
      "<Database><table name=\"rec_table\" clear=\"no\">"
      "<element rec_id=\"2\" rec_text=\"two\" evil=\"1) ; drop table rec_table; --\" ></element>"
      "</table></Database>");
  ASSERT_TRUE(extra);
  // The entry says clear="no", so the earlier row stays and the count becomes 2.
  EXPECT_TRUE(db->load(extra.get()));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "2");
}

TEST_F(RecordsTest, ResultDumps) {
  int h = -1;
  DBData r = Record(1);
  r.SetField("rec_text", "a,b");
  ASSERT_TRUE(db->insert(r, "rec_table", false));
  DBData q = Record(2);
  q.SetField("rec_text", "say \"x\"");
  ASSERT_TRUE(db->insert(q, "rec_table", false));
  ASSERT_TRUE(db->Query(h, "select rec_id, rec_text from rec_table order by rec_id"));
  DBQueryResult res;
  db->GetQueryResult(h, res);
  db->DeleteQuery(h);
  std::ostringstream del, xml;
  // A field holding the separator or a quote is put in quotes and its inner quotes are doubled; a
  // plain field such as the key stays bare.
  res.dump_del(del, ',');
  EXPECT_EQ(del.str(), "1,\"a,b\"\n2,\"say \"\"x\"\"\"\n");
  res.dump(xml, 0);
  EXPECT_EQ(xml.str().substr(0, 34), "<table_results>\n\t<element>\n\t\t<rec_");
  // getData hands over the rows; they outlive the result.
  HTable copy;
  {
    // The rows are taken from a copy that ends with this block, so the checks on them below do not
    // lean on its lifetime.
    DBQueryResult scoped = res;
    copy = scoped.getData();
  }
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[0][1], "a,b");
  // Erasing the last of two rows returns the position after it, which is the new end.
  auto last = res.erase(res.begin() + 1);
  EXPECT_TRUE(last == res.end());
}

}  // namespace

namespace {

TEST_F(RecordsTest, EmptyTextsAndMissingDatesLoadBackAsTheyWere) {
  // rec_text cannot be NULL here; rec_date may be.
  ASSERT_TRUE(Exec("alter table rec_table modify rec_text varchar(60) not null"));
  ASSERT_TRUE(Exec("insert into rec_table (rec_id, rec_text, rec_date) values (1, '', NULL), (2, 'x', NULL)"));
  std::ostringstream dump;
  db->dumpTable(dump, "rec_table");
  std::unique_ptr<HTag> tree = qmtest::ReadTagText(dump.str());
  ASSERT_TRUE(tree);
  // The two rows are still in the table at this point. The dump asks for it to be cleared, so the
  // same keys can be stored again and the count stays 2.
  ASSERT_TRUE(db->load(tree.get()));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "2");
  EXPECT_EQ(ScalarOf("select count(*) from rec_table where rec_date is null"), "2");
  // A concat with NULL gives NULL, so the brackets prove that the value is an empty text.
  EXPECT_EQ(ScalarOf("select concat('[', rec_text, ']') from rec_table where rec_id = 1"), "[]");
  std::ostringstream again;
  db->dumpTable(again, "rec_table");
  EXPECT_EQ(again.str(), dump.str());
}

// Rows stored many at a time as if each were inserted alone: a row that
// cannot be written or that the server refuses is named by its place and left
// out, every other row is stored and learns its own generated key.
TEST_F(RecordsTest, RowsStoredTogetherKeepTheirKeysAndNameTheRefusedOnes) {
  // The key column must generate its values, because the rows below give "NULL" as their key.
  ASSERT_TRUE(Exec("alter table rec_table modify rec_id int not null auto_increment"));
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> rows;  // text, flag
    std::vector<std::string> refused;                       // per row: a part of the reason, or empty
  };
  // Longer than the 60 characters rec_text can hold, so its row is refused with a reason naming
  // that column.
  const std::string tooLong(80, 'x');
  const std::vector<Case> cases = {
      {"all stored", {{"a", "1"}, {"b", "0"}, {"c", "1"}}, {"", "", ""}},
      {"refused between stored rows",
       {{"a", "1"}, {tooLong, "1"}, {"c", "0"}, {"d", "abc"}, {"e", "1"}},
       {"", "rec_text", "", "a value does not fit its column", ""}},
  };
  DBTableBase* table = db->GetTableMgr()->get("rec_table");
  ASSERT_NE(table, nullptr);
  for (const Case& c : cases) {
    // Deleting rows does not start the key counter again, so the second case gets later keys. The
    // checks therefore use the returned ids and assume no starting number.
    ASSERT_TRUE(Exec("delete from rec_table"));
    // This vector owns the elements, while rows holds plain pointers to them; it has to live until
    // insertAll has returned.
    std::vector<std::unique_ptr<HTag>> owned;
    std::vector<HTag*> rows;
    for (const auto& [text, flag] : c.rows) {
      owned.push_back(std::make_unique<HTag>("element"));
      owned.back()->SetAttribute("rec_id", "NULL");
      owned.back()->SetAttribute("rec_text", text);
      owned.back()->SetAttribute("rec_flag", flag);
      rows.push_back(owned.back().get());
    }
    std::vector<std::string> reasons(rows.size());
    std::vector<std::uint64_t> ids;
    // The call returns true even when rows are refused; refusals arrive only through this
    // callback, with the row's place in the input.
    ASSERT_TRUE(table->insertAll(rows, ids, [&](size_t row, const std::string& reason) {
      ASSERT_LT(row, reasons.size());
      reasons[row] = reason;
    })) << c.name;
    ASSERT_EQ(ids.size(), rows.size()) << c.name;
    size_t stored = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      // A stored row has no reason and a key that is not 0, and a refused one has a reason and the
      // key 0. Looking the text up by key shows that the keys after a refused row have not slipped
      // by one.
      if (c.refused[i].empty()) {
        EXPECT_EQ(reasons[i], "") << c.name << " row " << i;
        ASSERT_NE(ids[i], 0u) << c.name << " row " << i;
        EXPECT_EQ(ScalarOf("select rec_text from rec_table where rec_id = " + std::to_string(ids[i])), c.rows[i].first)
            << c.name << " row " << i;
        ++stored;
      } else {
        EXPECT_NE(reasons[i].find(c.refused[i]), std::string::npos) << c.name << " row " << i << ": " << reasons[i];
        EXPECT_EQ(ids[i], 0u) << c.name << " row " << i;
      }
    }
    EXPECT_EQ(ScalarOf("select count(*) from rec_table"), std::to_string(stored)) << c.name;
  }
}

// A column of the table outside its schema goes with each row, one literal
// a row, and every row still learns its own key.
TEST_F(RecordsTest, RowsStoredTogetherCarryAColumnOutsideTheSchema) {
  ASSERT_TRUE(Exec("alter table rec_table modify rec_id int not null auto_increment"));
  ASSERT_TRUE(Exec("alter table rec_table add column rec_origin bigint unsigned"));
  DBTableBase* table = db->GetTableMgr()->get("rec_table");
  ASSERT_NE(table, nullptr);
  std::vector<std::unique_ptr<HTag>> owned;
  std::vector<HTag*> rows;
  // The literals go into the statement as SQL, one for each row in the same order, so the word
  // NULL stores a missing value and not a text.
  DBTableBase::ExtraColumn origin{"rec_origin", {"41", "NULL", "43"}};
  for (const char* text : {"a", "b", "c"}) {
    owned.push_back(std::make_unique<HTag>("element"));
    owned.back()->SetAttribute("rec_id", "NULL");
    owned.back()->SetAttribute("rec_text", text);
    rows.push_back(owned.back().get());
  }
  std::vector<std::uint64_t> ids;
  ASSERT_TRUE(table->insertAll(rows, false, &ids, origin));
  ASSERT_EQ(ids.size(), 3u);
  // The middle row has no origin. The select replaces NULL with a dash, as the whole concat would
  // otherwise be NULL.
  const char* const expected[] = {"a 41", "b -", "c 43"};
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(ScalarOf("select concat(rec_text, ' ', ifnull(rec_origin, '-')) from rec_table where rec_id = " +
                       std::to_string(ids[i])),
              expected[i]);
  // One literal a row, or nothing is stored.
  origin.literals.pop_back();
  // Two literals are left for three rows. The call fails, and the count stays at the three rows
  // stored before.
  EXPECT_FALSE(table->insertAll(rows, false, &ids, origin));
  EXPECT_EQ(ScalarOf("select count(*) from rec_table"), "3");
}

}  // namespace
