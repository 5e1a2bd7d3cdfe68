// The previous version's built-in schemas and how values are stored into and
// read from records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/convert/OldStoreTestSupport.h"
#include "convert/BuiltInSchemas.h"
#include "convert/DBMainIndex.h"
#include "core/HTagAttributes.h"

using namespace qmconvert;

namespace {

// The buffer is exactly one record long and all zero, so a column that a test has not written
// reads back as zero or as empty text.
std::vector<std::uint8_t> Record(const DBSchemaDef& schema) {
  return std::vector<std::uint8_t>(static_cast<std::size_t>(schema.GetRecordSize()), 0);
}

}  // namespace

// Compares each column of the five schemas with a layout written out by hand, then checks chosen
// offsets on their own. Values are found in a record by these offsets alone, so a moved or resized
// column would have them read from the wrong bytes.
TEST(OldSchema, BuiltInSchemasHaveTheOldLayout) {
  struct Case {
    const char* name;
    int recordSize;
    int capacity;
    oldstore::Schema expected;  // the old layout, written out column by column
  };
  // The capacities follow from the record sizes: 42 records of 192 bytes, 288 of 28 and 63 of 128
  // each take 8064 bytes. The other two stop lower, 16 x 494 = 7904 and 74 x 108 = 7992, because
  // one more record would need 8398 or 8100 bytes.
  const Case cases[] = {
      {"accts_schema", 192, 42, oldstore::AcctsSchema()},
      {"broker_schema", 494, 16, oldstore::BrokerSchema()},
      {"perf_data_schema", 28, 288, oldstore::PerfDataSchema()},
      {"portfolio_schema", 108, 74, oldstore::PortfolioSchema()},
      {"trans_schema", 128, 63, oldstore::TransSchema()},
  };
  for (const Case& c : cases) {
    std::unique_ptr<DBSchemaDef> schema = MakeBuiltInSchema(c.name);
    ASSERT_NE(schema, nullptr) << c.name;
    EXPECT_EQ(schema->GetName(), c.name);
    EXPECT_EQ(schema->GetTypeName(), "DBSchemaDef");
    EXPECT_EQ(schema->GetRecordSize(), c.recordSize) << c.name;
    // Checks the hand-written layout against the same number, so a slip in the expected side shows
    // up here and not as a puzzling column mismatch below.
    EXPECT_EQ(c.expected.recordSize, c.recordSize) << c.name;
    EXPECT_EQ(BlockCapacity(schema->GetRecordSize()), c.capacity) << c.name;
    EXPECT_TRUE(schema->IsSound());
    // Has to stop the test on a mismatch, because the loop below takes columns from the schema by
    // the expected layout's positions and uses the pointers unchecked.
    ASSERT_EQ(schema->GetColumnCount(), static_cast<int>(c.expected.columns.size())) << c.name;
    for (std::size_t i = 0; i < c.expected.columns.size(); ++i) {
      const oldstore::Column& want = c.expected.columns[i];
      const DBSchemaNode* got = schema->GetColumn(static_cast<int>(i));
      EXPECT_EQ(got->GetName(), want.name) << c.name;
      EXPECT_EQ(got->GetKind(), want.kind) << c.name << " " << want.name;
      EXPECT_EQ(got->GetSize(), want.size) << c.name << " " << want.name;
      EXPECT_EQ(got->GetOffset(), want.offset) << c.name << " " << want.name;
      EXPECT_EQ(got->GetIndexKind(), want.indexKind) << c.name << " " << want.name;
      EXPECT_EQ(got->GetEnumName(), want.enumName) << c.name << " " << want.name;
    }
  }
  // The offsets the old layout gives, spot by spot.
  const struct {
    const char* schema;
    const char* column;
    int offset;
    // The output name can differ from the column name: "change" goes out as "changed", and "date"
    // of the performance data as "perf_date".
    const char* output;
  } spots[] = {
      {"accts_schema", "acct_sync_sch", 164, "acct_sync_sch"}, {"accts_schema", "change", 176, "changed"},
      {"accts_schema", "acct_sync_dtend", 184, "acct_sync_dtend"}, {"broker_schema", "brok_appver", 478, "brok_appver"},
      {"broker_schema", "change", 486, "changed"},               {"perf_data_schema", "date", 8, "perf_date"},
      {"perf_data_schema", "value", 20, "value"},                {"portfolio_schema", "reserved", 100, "reserved"},
      {"trans_schema", "dttrade", 60, "dttrade"},                 {"trans_schema", "lot_id", 100, "lot_id"},
      {"trans_schema", "reserved", 120, "reserved"},              {"trans_schema", "change", 88, "changed"},
  };
  for (const auto& s : spots) {
    std::unique_ptr<DBSchemaDef> schema = MakeBuiltInSchema(s.schema);
    EXPECT_EQ(schema->GetColumnOffset(s.column), s.offset) << s.schema << " " << s.column;
    EXPECT_EQ(schema->GetColumn(s.column)->GetOutputName(), s.output) << s.column;
  }
  std::unique_ptr<DBSchemaDef> trans = MakeBuiltInSchema("trans_schema");
  // An unknown column name is answered with -1 or kKindNone and an unknown schema name with null,
  // so callers must test for these before using the result as an offset or a pointer.
  EXPECT_EQ(trans->GetColumnOffset("nothing"), -1);
  EXPECT_EQ(trans->GetColumnKind("nothing"), kKindNone);
  EXPECT_EQ(trans->GetColumnNumber("nothing"), -1);
  EXPECT_EQ(trans->GetColumnNumber("stock_sym"), 2);
  EXPECT_EQ(MakeBuiltInSchema("other_schema"), nullptr);
}

// Each case writes one text into a fresh record and reads it back through the same column, so the
// expected text shows what the binary form keeps and what it loses.
TEST(OldSchema, ValuesGoInAsTextAndComeBackAsText) {
  std::unique_ptr<DBSchemaDef> portfolio = MakeBuiltInSchema("portfolio_schema");
  std::unique_ptr<DBSchemaDef> trans = MakeBuiltInSchema("trans_schema");
  struct Case {
    const DBSchemaDef* schema;
    const char* column;
    const char* text;
    const char* back;
  };
  // Amounts keep six decimals: 0.0000004 rounds to 0, and -0.0000015 is -1.5 millionths, which
  // rounds away from zero to -2 millionths. Dollar signs and commas are dropped, and infinity and
  // NaN become 0. Integers stop at the first character that is no digit and are held at 2147483647
  // when too large. A date is accepted both as written and as its packed number.
  const Case cases[] = {
      {trans.get(), "stock_sym", "ABCDEFGHIJ", "ABCDEFG"},  // ten characters keep seven
      {trans.get(), "unitprice", "$1,234.50", "1234.5"},
      {trans.get(), "quantity", "12.5", "12.5"},
      {trans.get(), "quantity", "0.0000004", "0"},
      {trans.get(), "total", "-3", "-3"},
      {trans.get(), "total", "1234.5", "1234.5"},
      {trans.get(), "total", "-0.0000015", "-0.000002"},
      {trans.get(), "total", "9300000000000.25", "9300000000000.25"},
      {trans.get(), "total", "inf", "0"},
      {trans.get(), "total", "nan", "0"},
      {trans.get(), "trans_type", "2", "2"},  // an enumeration stays its number
      {trans.get(), "acct_id", "-17abc", "-17"},
      {trans.get(), "acct_id", "99999999999", "2147483647"},
      {trans.get(), "acct_id", "none", "0"},
      {trans.get(), "dttrade", "12/31/2009 11:59 PM", "565496555884969984"},
      {trans.get(), "dttrade", "565496555884969984", "565496555884969984"},
      {trans.get(), "dttrade", "0", "0"},
      {portfolio.get(), "exch", "NYSE", "NYSE"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> record = Record(*c.schema);
    const DBSchemaNode* column = c.schema->GetColumn(c.column);
    ASSERT_NE(column, nullptr);
    c.schema->SetValueFromText(*column, c.text, record.data());
    EXPECT_EQ(c.schema->GetValueText(record.data(), *column), c.back) << c.column << " " << c.text;
  }
  // Far beyond the 64-bit range after scaling: the whole digits, no fraction.
  std::vector<std::uint8_t> record = Record(*trans);
  trans->SetValueFromText(*trans->GetColumn("total"), "-1e300", record.data());
  const std::string huge = trans->GetValueText(record.data(), *trans->GetColumn("total"));
  // 302 characters are the minus sign and the 301 digits of 1e300. Only the leading digit is
  // compared, since a double does not hold the lower digits of 1e300 exactly.
  EXPECT_EQ(huge.size(), 302u);
  EXPECT_EQ(huge.substr(0, 2), "-1");
  EXPECT_EQ(huge.find_first_not_of("0123456789", 1), std::string::npos);
}

// The two columns lie side by side, "exch" in bytes 92 to 99 and "reserved" from byte 100. A
// reader that looked only for a zero byte would return "ABCDEFGHXYZ" for the first.
TEST(OldSchema, ATextColumnReadsToItsZeroByteOrItsEnd) {
  std::unique_ptr<DBSchemaDef> portfolio = MakeBuiltInSchema("portfolio_schema");
  std::vector<std::uint8_t> record = Record(*portfolio);
  // "exch" filled to its last byte, "reserved" right after it.
  std::memcpy(&record[92], "ABCDEFGH", 8);
  std::memcpy(&record[100], "XYZ", 3);
  EXPECT_EQ(portfolio->GetValueText(record.data(), *portfolio->GetColumn("exch")), "ABCDEFGH");
  EXPECT_EQ(portfolio->GetValueText(record.data(), *portfolio->GetColumn("reserved")), "XYZ");
}

// RecordKey is given just the record's address and no schema, so storing a value into the key
// column must also leave the sortable key in the record.
TEST(OldSchema, KeysFollowTheKeyColumn) {
  std::unique_ptr<DBSchemaDef> trans = MakeBuiltInSchema("trans_schema");
  std::unique_ptr<DBSchemaDef> portfolio = MakeBuiltInSchema("portfolio_schema");
  std::unique_ptr<DBSchemaDef> perf = MakeBuiltInSchema("perf_data_schema");
  auto keyOf = [](const DBSchemaDef& schema, const char* text) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(schema.GetRecordSize()), 0);
    schema.SetValueFromText(*schema.GetKeyColumn(), text, record.data());
    return RecordKey(record.data());
  };
  EXPECT_EQ(keyOf(*trans, "42"), 42);
  // -1 is 0xFFFFFFFF in the low half and 0 above: after every other key.
  EXPECT_EQ(keyOf(*trans, "-1"), 0xFFFFFFFFLL);
  // Keys compare as signed 64-bit numbers: 0xFFFFFFFF is 4294967295, which is above both 0 and
  // 2147483647. Sign extension would turn -1 into the smallest key and change the record order.
  EXPECT_GT(keyOf(*trans, "-1"), keyOf(*trans, "0"));
  EXPECT_GT(keyOf(*trans, "-1"), keyOf(*trans, "2147483647"));
  // A text key: the first character most significant.
  EXPECT_EQ(keyOf(*portfolio, "IBM"), 0x49424D0000000000LL);
  // 'A' is 0x41 and 'I' is 0x49 in the top byte, so comparing the keys as numbers gives
  // alphabetical order.
  EXPECT_LT(keyOf(*portfolio, "AAPL"), keyOf(*portfolio, "IBM"));
  // A date key is the packed date itself.
  EXPECT_EQ(keyOf(*perf, "565496555884969984"), 565496555884969984LL);
}

// "changed" is the output name of the column "change", so this attribute finds no column and the
// date stays 0. The attribute "other" matches nothing either, and neither of them makes the call
// fail.
TEST(OldSchema, BuildRecordMatchesColumnNamesNotOutputNames) {
  std::unique_ptr<DBSchemaDef> trans = MakeBuiltInSchema("trans_schema");
  // The 0xAA filling tells bytes that BuildRecord cleared apart from bytes it left alone.
  std::vector<std::uint8_t> record(kMaxRecordSize, 0xAA);
  const HTagAttributes attributes = {
      {"trans_id", "9"}, {"changed", "565496555884969984"}, {"stock_sym", "IBM"}, {"other", "1"}};
  ASSERT_TRUE(trans->BuildRecord(attributes, record.data(), record.size()));
  EXPECT_EQ(trans->GetValueText(record.data(), *trans->GetColumn("change")), "0");
  EXPECT_EQ(trans->GetValueText(record.data(), *trans->GetColumn("stock_sym")), "IBM");
  EXPECT_EQ(RecordKey(record.data()), 9);
  // The record is cleared to its size; the rest of the buffer is not touched.
  EXPECT_EQ(record[127], 0);
  EXPECT_EQ(record[128], 0xAA);
  // The record needs 128 bytes, so a buffer of 127 is refused.
  EXPECT_FALSE(trans->BuildRecord(attributes, record.data(), 127));
}

// A schema without columns already has size 8, the room for the key. From there "a" lies at 8, "b"
// at 8 + 4 = 12 and the second "a" at 12 + 10 = 22, which ends the record at 30. AddColumn returns
// the new column's number, counted from 0.
TEST(OldSchema, AddColumnLaysColumnsOneAfterAnother) {
  DBSchemaDef schema("s");
  EXPECT_EQ(schema.GetRecordSize(), 8);
  EXPECT_EQ(schema.AddColumn("a", kKindInteger, 4, kIndexKey, "", ""), 0);
  EXPECT_EQ(schema.AddColumn("b", kKindText, 10, kIndexNone, "", "", "bee"), 1);
  EXPECT_EQ(schema.AddColumn("a", kKindAmount, 8, kIndexNone, "", ""), 2);
  EXPECT_EQ(schema.GetRecordSize(), 30);
  EXPECT_EQ(schema.GetColumnOffset("b"), 12);
  EXPECT_EQ(schema.GetColumn("b")->GetOutputName(), "bee");
  // The later column of a name is the one found by name.
  EXPECT_EQ(schema.GetColumnNumber("a"), 2);
  EXPECT_EQ(schema.GetColumnOffset("a"), 22);
}

TEST(OldSchema, ColumnsOutsideTheirRecordAreNeverTouched) {
  DBSchemaDef schema("s");
  schema.AddColumn("a", kKindInteger, 4, kIndexKey, "", "");
  // The record would be 8 + 4 + 4000 = 4012 bytes long. AddColumn still takes the column; it is
  // IsSound that reports the size.
  schema.AddColumn("t", kKindText, 4000, kIndexNone, "", "");
  std::string why;
  EXPECT_FALSE(schema.IsSound(&why));
  EXPECT_NE(why.find("record size"), std::string::npos);
  std::vector<std::uint8_t> record(64, 0);
  EXPECT_FALSE(schema.BuildRecord({{"a", "1"}}, record.data(), record.size()));
  // Size 8 at offset 60 would end at byte 68, beyond both the 64-byte buffer and the 12-byte
  // record of "small". Writing must do nothing and reading must give empty text.
  DBSchemaNode outside("x", kKindAmount, 8, 60, kIndexNone, "", "", "x");
  DBSchemaDef small("small");
  small.AddColumn("a", kKindInteger, 4, kIndexKey, "", "");
  small.SetValueFromText(outside, "5", record.data());
  EXPECT_EQ(small.GetValueText(record.data(), outside), "");
  EXPECT_EQ(std::count(record.begin(), record.end(), 0), 64);
  // Offset 8 plus size 4 ends exactly at 12, so the position would fit. The column is refused
  // because an amount takes 8 bytes.
  DBSchemaNode wrongSize("w", kKindAmount, 4, 8, kIndexNone, "", "", "w");
  EXPECT_FALSE(wrongSize.FitsRecord(12));
}
