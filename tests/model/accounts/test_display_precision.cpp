// How quantities and prices are shown: with the rounding precision of the
// preferences, never fewer decimals than the screen precision, trailing zeros
// dropped; amounts are not their business.
#include <gtest/gtest.h>

#include <string>

#include "model/accounts/CClientPreferences.h"
#include "model/accounts/DisplayPrecision.h"

namespace {

class DisplayPrecisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_screens = g_nScreensPrecision;
    m_default = g_nDefaultPrecision;
  }
  void TearDown() override {
    g_nScreensPrecision = m_screens;
    g_nDefaultPrecision = m_default;
  }
  int m_screens = 0, m_default = 0;
};

TEST_F(DisplayPrecisionTest, QuantitiesAndPricesKeepTheirDecimalsUpToTheRoundingPrecision) {
  struct Case {
    int screens, rounding;  // screens_precision, default_precision
    double value;
    const char* quantity;
    const char* price;
  } cases[] = {
      // Standard rounding: screens 2, rounding 6.
      {2, 6, 0.035, "0.035", "0.035"},
      {2, 6, 0.911, "0.911", "0.911"},
      {2, 6, 8.19521, "8.19521", "8.19521"},
      {2, 6, 137.16, "137.16", "137.16"},
      {2, 6, 10.0, "10", "10.00"},
      {2, 6, 1234.5, "1,234.5", "1,234.50"},
      {2, 6, -0.25, "-0.25", "-0.25"},
      {2, 6, 0.0, "0", "0.00"},
      {2, 6, 1.23456789, "1.234568", "1.234568"},
      // Custom rounding to 3: the screen precision is the rounding precision.
      {3, 3, 0.0355, "0.036", "0.036"},
      {3, 3, 5.0, "5", "5.000"},
      // Custom rounding to 2 cuts as the user chose; to 0 shows whole units.
      {2, 2, 0.035, "0.04", "0.04"},
      {0, 0, 12.6, "13", "13"},
      // Unset preferences: six decimals at most, two at least for a price.
      {-1, -1, 0.035, "0.035", "0.035"},
      {-1, -1, 2.0, "2", "2.00"},
  };
  for (const Case& c : cases) {
    g_nScreensPrecision = c.screens;
    g_nDefaultPrecision = c.rounding;
    EXPECT_EQ(QuantityText(c.value), c.quantity) << c.screens << "/" << c.rounding << " " << c.value;
    EXPECT_EQ(PriceText(c.value), c.price) << c.screens << "/" << c.rounding << " " << c.value;
  }
}

TEST_F(DisplayPrecisionTest, AQuantityWithoutGroupingHasNoCommas) {
  g_nScreensPrecision = 2;
  g_nDefaultPrecision = 6;
  EXPECT_EQ(QuantityText(12345.125, false), "12345.125");
}

}  // namespace
