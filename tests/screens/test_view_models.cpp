// The view data models of the print jobs.
#include <gtest/gtest.h>

#include "screens/HViewDataModel.h"

namespace {

TEST(ViewModels, EachJobStartsEmptyAndCountsItsPages) {
  HScheduleDViewModel first;
  first.rows.push_back(HRow{"k", "a"});
  first.rows.push_back(HRow{"k", "b"});
  first.Paginate(0, 10, 10);
  EXPECT_EQ(first.GetPageCount(), 1);
  // This model is made after the first was filled and must still be empty, so rows and page counts
  // are not shared between print jobs.
  HScheduleDViewModel second;
  EXPECT_EQ(second.GetPageCount(), 0);
  EXPECT_TRUE(second.shortTermRows.empty());

  HStatusSummaryViewModel summary;
  EXPECT_EQ(summary.GetPageCount(), 0);
  // The result is 1 for the first note and 2 for the second, even though that one is blank.
  EXPECT_EQ(summary.AddNote({10, 100, 20, "Title", 1, 4}), 1);
  EXPECT_EQ(summary.AddNote({}), 2);
  summary.pages.push_back({1, 2});
  EXPECT_EQ(summary.GetPageCount(), 1);
  for (const HStatusSummarySection& section : summary.sections) {
    EXPECT_EQ(section.first, -1);
    EXPECT_EQ(section.last, -1);
  }
}

}  // namespace
