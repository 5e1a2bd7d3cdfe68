/*
 * Checks that field records hold text by numeric id, turn numbers into text and write themselves
 * as one CSV line. Records are filled by id, then read back with Get or through the Csv helper,
 * which captures the stream output as a string. Derived rows come with their fields already
 * declared, so they can be set without AddField.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>

#include "core/HFieldRecord.h"

namespace {

std::string Csv(const HFieldRecord& r, char sep = ',') {
  std::ostringstream out;
  r.WriteCsv(out, sep);
  return out.str();
}

TEST(FieldRecord, CsvQuotesOnlyWhatNeedsIt) {
  struct Case {
    std::vector<std::string> values;
    char sep;
    const char* line;
  } cases[] = {
      {{"a", "b,c", "d"}, ',', "a,\"b,c\",d\n"},
      {{"5\" pipe", "x"}, ',', "\"5\"\" pipe\",x\n"},  // an inner quote is doubled
      {{"two\nlines", ""}, ',', "two lines,\n"},  // a line end is written as a blank
      {{"a\r\nb \"c\"", "d"}, ',', "\"a  b \"\"c\"\"\",d\n"},
      {{"a,b", "c;d"}, ';', "a,b;\"c;d\"\n"},
      {{"", "", ""}, ',', ",,\n"},
  };
  for (const auto& c : cases) {
    HFieldRecord r;
    for (size_t i = 0; i < c.values.size(); ++i) r.AddField(static_cast<int>(i), c.values[i]);
    EXPECT_EQ(Csv(r, c.sep), c.line);
  }
}

TEST(FieldRecord, UnknownIdsReadEmptyAndChangeNothing) {
  HPriceRow r;
  r.Set(2, "12.5");
  EXPECT_EQ(r.Get(2), "12.5");
  // The row has six fields, ids 0 to 5, so 6 is the first id past the end.
  EXPECT_EQ(r.Get(6), "");
  r.Set(6, "ignored");
  EXPECT_EQ(r.Get(6), "");
  EXPECT_EQ(r.FieldCount(), 6u);
  r.SetInt(0, -42);
  EXPECT_EQ(r.Get(0), "-42");
  r.SetUInt(1, std::numeric_limits<std::uint32_t>::max());
  EXPECT_EQ(r.Get(1), "4294967295");
  r.ClearValues();
  EXPECT_EQ(r.Get(2), "");
  // A cleared row writes nothing, not even separators or a line end.
  EXPECT_EQ(Csv(r), "");
}

TEST(FieldRecord, DerivedRowsDeclareTheirFields) {
  EXPECT_EQ(TransEntryRecord().FieldCount(), 21u);
  TaxFamilyRow row;
  row.Set(TaxFamilyRow::kTaxFamilyId, "7");
  row.Set(TaxFamilyRow::kSymName, "IBM");
  // The caller owns the clone, hence the unique_ptr.
  std::unique_ptr<TaxFamilyRow> copy(row.Clone());
  EXPECT_EQ(copy->Get(TaxFamilyRow::kTaxFamilyId), "7");
  EXPECT_EQ(copy->Get(TaxFamilyRow::kSymName), "IBM");
  EXPECT_EQ(copy->FieldCount(), 4u);
}

}  // namespace
