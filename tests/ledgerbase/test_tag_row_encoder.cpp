/*
 * Checks DBTagRowEncoder against the schema's translate, which serves as the reference. Seeded
 * random rows pass through both, and the result, the value text and the column text must agree.
 * One encoder serves 300 rows, so anything it keeps from one row to the next is tested too, and a
 * failure names the seed and row that repeat it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/HTag.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/DBTagRowEncoder.h"
#include "platform/TimeZone.h"

namespace {

// Every column kind, and a text that refuses what is too long beside one
// that is cut.
class EncoderSchema : public DBSchemaDef {
 public:
  // The base constructor could not reach this override of create(), so it is called here.
  EncoderSchema() : DBSchemaDef("encoder_schema") { create(); }
  void create() override {
    add("e_id", eInteger, 8, ePrimaryKey);
    add("e_name", eText, 12, eNoKey);
    add("e_note", eText, 40, eNoKey);
    add("e_amt", eAmount, 8, eNoKey);
    add("e_num", eDecimal, 8, eNoKey);
    add("e_num2", eDecimal2, 8, eNoKey);
    add("e_date", eDateTime, 8, eNoKey);
    add("e_enum", eEnumeration, 4, eNoKey);
    add("e_flag", eFlag, 1, eNoKey);
    limitText("e_name", 6, eRefuseTooLong);
    limitText("e_note", 8, eCutTooLong);
  }
};

const std::vector<std::string> kNames = {"aa_unknown", "e_amt",  "e_date", "e_enum", "e_flag", "e_id",
                                         "e_name",     "e_note", "e_num",  "e_num2", "zz_unknown"};
// The first eight are repeated over stretches of rows; random picks use the whole list. "far too
// long a text" has 19 characters, above both limits (6 and 8).
const std::vector<std::string> kValues = {"",        "NULL",         "null",      "0",         "7",
                                          "-3",      "12.5",         "100.000000", "1e",        "abc",
                                          "ab  ",    "x&apos;y",     "a&quot;b",  "far too long a text",
                                          "é✓",      "2024-03-01 10:15:00", "564358432279232512", " 4 "};

// Rows laid out alike for stretches, with values repeating, as a dump's
// rows are: each row the encoder writes must read exactly as the schema's
// own translation of that row, refusals included.
TEST(TagRowEncoder, WritesEachRowAsTheSchemaTranslatesIt) {
  platform::SetStandardBiasOverride(300);
  EncoderSchema schema;
  const std::set<std::string> notNull = {"e_flag", "e_name", "e_amt"};
  // Without the cast the two entries would have different types and the list would not compile.
  for (const std::set<std::string>* refusing : {static_cast<const std::set<std::string>*>(nullptr), &notNull}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      std::mt19937 random(seed);
      DBTagRowEncoder encoder(schema, refusing);
      std::vector<std::string> layout;
      for (int row = 0; row < 300; ++row) {
        if (row % 40 == 0 || random() % 25 == 0) {
          layout.clear();
          for (const std::string& name : kNames)
            if (random() % 4 != 0) layout.push_back(name);
        }
        HTag tag("element");
        // About two values in three are shared by five rows running: rows 0 to 4 take "", rows 5
        // to 9 "NULL", and row 40 starts again at "".
        for (const std::string& name : layout)
          tag.SetAttribute(name, random() % 3 == 0 ? kValues[random() % kValues.size()] : kValues[(row / 5) % 8]);
        std::string expectedValues, expectedColumns, values, columns;
        const bool expected = schema.translate(&tag, expectedValues, expectedColumns, false, refusing);
        const bool encoded = encoder.Encode(tag, values, columns);
        ASSERT_EQ(encoded, expected) << "seed " << seed << " row " << row;
        // The texts of a refused row are not compared, but the same encoder goes on to the next
        // row.
        if (!expected) continue;
        ASSERT_EQ(values, expectedValues) << "seed " << seed << " row " << row;
        ASSERT_EQ(columns, expectedColumns) << "seed " << seed << " row " << row;
      }
    }
  }
  platform::ClearStandardBiasOverride();
}

}  // namespace
