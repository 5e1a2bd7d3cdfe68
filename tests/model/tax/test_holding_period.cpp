#include <gtest/gtest.h>

#include <sstream>

#include "core/EnumTypes.h"
#include "model/tax/HTermGroups.h"
#include "tests/support/TestHelpers.h"

using qmtest::MakePacked;
using qmtest::ShowPacked;

namespace {

TEST(HoldingPeriod, ClassifiesByCalendarDates) {
  struct Case {
    PackedTime open;
    PackedTime close;
    int expected;
  };
  const Case cases[] = {
      // The time of day never decides: the whole anniversary day is short.
      {MakePacked(2003, 3, 15, 10, 0, 0), MakePacked(2004, 3, 15, 23, 59, 59), HeldTypeShortTerm},
      {MakePacked(2003, 3, 15, 10, 0, 0), MakePacked(2004, 3, 16, 0, 0, 0), HeldTypeLongTerm},
      {MakePacked(2003, 3, 15, 10, 0, 0), MakePacked(2004, 3, 16, 9, 59, 59), HeldTypeLongTerm},
      // Bought on 29 February: the holding starts 1 March.
      {MakePacked(2016, 2, 29, 9, 0, 0), MakePacked(2017, 2, 28, 23, 0, 0), HeldTypeShortTerm},
      {MakePacked(2016, 2, 29, 9, 0, 0), MakePacked(2017, 3, 1, 0, 0, 0), HeldTypeLongTerm},
      // Bought on 28 February before a leap day.
      {MakePacked(2023, 2, 28, 9, 0, 0), MakePacked(2024, 2, 29, 9, 0, 0), HeldTypeShortTerm},
      {MakePacked(2023, 2, 28, 9, 0, 0), MakePacked(2024, 3, 1, 0, 0, 0), HeldTypeLongTerm},
      // Bought on 28 February of a leap year: the start day is 29 February,
      // which a year later is 1 March.
      {MakePacked(2024, 2, 28), MakePacked(2025, 2, 28), HeldTypeShortTerm},
      {MakePacked(2024, 2, 28), MakePacked(2025, 3, 1), HeldTypeLongTerm},
      // The month's last day: the start day is the 1st of the next month.
      {MakePacked(2003, 3, 31), MakePacked(2004, 3, 31), HeldTypeShortTerm},
      {MakePacked(2003, 3, 31), MakePacked(2004, 4, 1), HeldTypeLongTerm},
      {MakePacked(2003, 12, 31, 12, 0, 0), MakePacked(2004, 12, 31, 23, 0, 0), HeldTypeShortTerm},
      {MakePacked(2003, 12, 31, 12, 0, 0), MakePacked(2005, 1, 1), HeldTypeLongTerm},
      // Five years.
      {MakePacked(2000, 1, 1, 9, 0, 0), MakePacked(2005, 1, 1, 23, 0, 0), HeldTypeLongTerm},
      {MakePacked(2000, 1, 1, 9, 0, 0), MakePacked(2005, 1, 2, 0, 0, 0), HeldTypeVeryLongTerm},
      {MakePacked(2016, 2, 29), MakePacked(2021, 2, 28), HeldTypeLongTerm},
      {MakePacked(2016, 2, 29), MakePacked(2021, 3, 1), HeldTypeVeryLongTerm},
      // Same day, and a close before the open.
      {MakePacked(2003, 3, 15, 10, 0, 0), MakePacked(2003, 3, 15, 10, 0, 0), HeldTypeShortTerm},
      {MakePacked(2005, 6, 1), MakePacked(2003, 6, 1), HeldTypeShortTerm},
      {MakePacked(2003, 3, 15, 10, 0, 0), kInvalidPackedTime, HeldTypeShortTerm},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldingPeriodClass(HDateTime(c.open), HDateTime(c.close)), c.expected)
        << ShowPacked(c.open) << " -> " << ShowPacked(c.close);
  }
}

TEST(HoldingPeriod, TermGroupsAddByClass) {
  HTermGroups terms;
  const HDateTime open(2003, 3, 15, 10, 0, 0);
  terms.Add(open, HDateTime(2004, 3, 15, 23, 59, 59), 10.0);
  terms.Add(open, HDateTime(2004, 3, 16), 20.0);
  terms.Add(open, HDateTime(2004, 3, 16), -5.0);
  terms.Add(open, HDateTime(2009, 1, 1), 40.0);
  EXPECT_DOUBLE_EQ(terms.m_dShort, 10.0);
  EXPECT_DOUBLE_EQ(terms.m_dLong, 15.0);
  EXPECT_DOUBLE_EQ(terms.m_dVeryLong, 40.0);
  EXPECT_DOUBLE_EQ(terms.Total(), 65.0);
}

TEST(HoldingPeriod, TermGroupsDump) {
  HTermGroups terms;
  terms.m_dShort = 1.5;
  terms.m_dLong = -200;
  std::ostringstream out;
  terms.dump(out, 1);
  EXPECT_EQ(out.str(),
            "\t<HTermGroups>\n"
            "\t\t<m_dShort type=\"double\">1.5</m_dShort>\n"
            "\t\t<m_dLong type=\"double\">-200</m_dLong>\n"
            "\t\t<m_dVeryLong type=\"double\">0</m_dVeryLong>\n"
            "\t</HTermGroups>\n");
}

}  // namespace
