// The store's date writer: the dates texts from outside give, two-digit
// years included, and what is no date.
#include <gtest/gtest.h>

#include <string>

#include "ledgerbase/DBSchema.h"
#include "tests/support/TestHelpers.h"

namespace {

class FixDateTest : public qmtest::PinnedBiasTest {};

TEST_F(FixDateTest, TwoDigitYearsAreReadAsTheDateReaderReadsThem) {
  Bias(300);
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"03/14/08", "'2008-03-14 05:00:00'"},
      {"03/14/08 09:30:00", "'2008-03-14 14:30:00'"},
      {"3/14/29", "'2029-03-14 05:00:00'"},
      {"3/14/30", "'1930-03-14 05:00:00'"},
      {"12/31/99 23:00:00", "'2000-01-01 04:00:00'"},
      {"03/14/2008", "'2008-03-14 05:00:00'"},
      {"2008-03-14 09:30:00", "'2008-03-14 14:30:00'"},
      // No full date: written as it reads, unshifted.
      {"0/0/0", "'0000-00-00 00:00:00'"},
      {"", "'0000-00-00 00:00:00'"},
      {"3/14", "'0000-03-14 00:00:00'"},
  };
  for (const Case& c : cases) EXPECT_EQ(DBSchemaDef::FixDate(c.text), c.expected) << c.text;
}

}  // namespace
