/*
 * Pins down the two plain data holders that the transaction store works with: a row of 30 text
 * slots, and the filter that a search starts from. The record tests cover reads and writes outside
 * the row and what a copy keeps. The filter tests cover the defaults, above all the end date,
 * which depends on the clock, and the independence of copies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/transactions/TransRecord.h"

namespace {

TEST(TransRecord, ANewRecordIsEmptyInEverySlot) {
  TransRecord record;
  EXPECT_EQ(record.FieldCount(), 30u);
  // The loop starts below slot 0 and runs past slot 29, so it also shows that a read outside the
  // row gives an empty text.
  for (int slot = -2; slot <= 32; ++slot) EXPECT_EQ(record.Get(slot), "") << "slot " << slot;
  EXPECT_EQ(TransColumnSymName, 21);
  EXPECT_EQ(TransColumnFx, 28);
  EXPECT_EQ(TransColumnCount, 30);
}

TEST(TransRecord, SlotsOutsideTheRowAreIgnoredOnWrite) {
  TransRecord record;
  record.Set(TransColumnSymName, "ACME");
  record.SetInt(TransColumnAction, 2);
  // 30 is the first slot past the end. Neither setter may write there or make the row longer.
  for (int slot : {-1, 30, 31, 1000}) {
    record.Set(slot, "x");
    record.SetInt(slot, 5);
    EXPECT_EQ(record.Get(slot), "") << "slot " << slot;
  }
  EXPECT_EQ(record.FieldCount(), 30u);
  EXPECT_EQ(record.Get(TransColumnSymName), "ACME");
  EXPECT_EQ(record.Get(TransColumnAction), "2");
}

TEST(TransRecord, CloneLeavesTheIdEmptyAndCopiesTheRest) {
  TransRecord record;
  // Each slot gets a text of its own, so a value copied into the wrong slot would show.
  for (int slot = 0; slot < TransColumnCount; ++slot) record.Set(slot, "value " + std::to_string(slot));
  std::unique_ptr<TransRecord> copy(record.Clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->FieldCount(), 30u);
  EXPECT_EQ(copy->Get(TransColumnId), "");
  for (int slot = 1; slot < TransColumnCount; ++slot) EXPECT_EQ(copy->Get(slot), record.Get(slot)) << slot;

  // The copy stands on its own.
  record.Set(TransColumnNoteUser, "changed");
  EXPECT_EQ(copy->Get(TransColumnNoteUser), "value 14");
  EXPECT_EQ(record.Get(TransColumnId), "value 0");
}

TEST(TransFilter, DefaultsSelectEverythingUpToItsConstruction) {
  // The clock is read on both sides of the construction, because the second may change in between
  // and a comparison with a single reading could then fail.
  const std::string before = HDateTimeToSql(HDateTime::Now());
  TransFilter filter;
  const std::string after = HDateTimeToSql(HDateTime::Now());

  EXPECT_EQ(filter.m_strSymbol, "");
  EXPECT_EQ(filter.m_strAccount, "-1");
  EXPECT_EQ(filter.m_nSecurityFilter, 0);
  EXPECT_EQ(filter.m_nViewType, 0);
  EXPECT_EQ(filter.m_strFromDate, "0000-00-00 00:00:00");
  EXPECT_EQ(filter.m_strSearchField, "");
  EXPECT_EQ(filter.m_strSearchText, "");
  EXPECT_FALSE(filter.m_bUnlockedOnly);

  // The range ends at the local date and time of construction, in the form
  // the queries compare.
  ASSERT_EQ(filter.m_strToDate.size(), 19u);
  // Comparing these texts compares the times, since the form runs from year to second with leading
  // zeros.
  EXPECT_LE(before, filter.m_strToDate);
  EXPECT_LE(filter.m_strToDate, after);
  HDateTime end(ParseSqlDateTime(filter.m_strToDate));
  EXPECT_EQ(HDateTimeToSql(end), filter.m_strToDate);

  // A trade a second later falls outside the range, one at its end inside.
  HDateTime later = end;
  // The last argument is the seconds.
  later.Add(0, 0, 0, 0, 0, 1);
  EXPECT_GT(HDateTimeToSql(later), filter.m_strToDate);
  EXPECT_GE(HDateTimeToSql(end), filter.m_strFromDate);
}

TEST(TransFilter, CopiesMemberByMember) {
  TransFilter filter;
  filter.m_strSymbol = "ACME";
  filter.m_strAccount = "-3";
  filter.m_nSecurityFilter = 11;
  filter.m_nViewType = 4;
  filter.m_strFromDate = "2023-01-01 00:00:00";
  filter.m_strToDate = "2023-12-31 23:59:59";
  filter.m_strSearchField = "Note";
  filter.m_strSearchText = "O'Brien";
  filter.m_bUnlockedOnly = true;

  TransFilter copy(filter);
  // Changing the source after the copy shows that the two share no text.
  filter.m_strSymbol = "OTHER";
  EXPECT_EQ(copy.m_strSymbol, "ACME");
  EXPECT_EQ(copy.m_strAccount, "-3");
  EXPECT_EQ(copy.m_nSecurityFilter, 11);
  EXPECT_EQ(copy.m_nViewType, 4);
  EXPECT_EQ(copy.m_strFromDate, "2023-01-01 00:00:00");
  EXPECT_EQ(copy.m_strToDate, "2023-12-31 23:59:59");
  EXPECT_EQ(copy.m_strSearchField, "Note");
  EXPECT_EQ(copy.m_strSearchText, "O'Brien");
  EXPECT_TRUE(copy.m_bUnlockedOnly);
}

}  // namespace
