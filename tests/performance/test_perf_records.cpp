#include <gtest/gtest.h>

#include "performance/HPerfListRecord.h"

TEST(PerfListRecord, StartsWithSixEmptyFields) {
  HPerfListRecord record;
  for (int id = 0; id < HPerfListRecord::kFieldCount; ++id) EXPECT_EQ(record.Get(id), "") << id;
}
