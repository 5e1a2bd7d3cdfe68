// The removed-transactions file: the month's CSV record of removed trades,
// written before the deletion commits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransHistoryCsv.h"
#include "tests/model/transactions/TransStoreFixture.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

std::string ReadBytes(const std::string& path) { return qmtest::ReadBytes(path, "<missing>"); }

std::vector<HRow> ReadCsv(const std::string& path) {
  HChunkBuffer buffer;
  buffer.Append(ReadBytes(path));
  HLineReader reader(',');
  reader.Parse(buffer);
  return std::vector<HRow>(reader.GetRows().begin(), reader.GetRows().end());
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class RemovedTransFile : public qmtest::TransStoreTest {
 protected:
  void SetUp() override {
    qmtest::TransStoreTest::SetUp();
    UseClient();  // duplicates hidden
    std::error_code error;
    std::filesystem::remove_all(GetDataFolderPath(), error);
    Pin(2026, 3, 10);
  }
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    std::error_code error;
    std::filesystem::permissions(GetDataFolderPath(), std::filesystem::perms::owner_all, error);
    std::filesystem::remove_all(GetDataFolderPath(), error);
    qmtest::TransStoreTest::TearDown();
  }
  static void Pin(int year, int month, int day) {
    HDateTime::PinNowUtc(HDateTime(year, month, day, 12, 0, 0).GetValue());
  }
  static std::string MonthFile(const std::string& stamp) {
    return GetDataFolderPath() + "/Removed_" + stamp + ".csv";
  }
  static std::string Present(const std::string& ids) {
    return ScalarOf("select count(*) from trans_table where trans_id IN (" + ids + ")");
  }
};

TEST_F(RemovedTransFile, RemovalsOfAMonthShareOneFileAndANewMonthStartsAnother) {
  const std::string header = std::string(kTransHistoryHeader) + "\r\n";
  ASSERT_TRUE(RemoveTransactionsToFile({"104"}));
  EXPECT_EQ(GetRemovedTransFilePath(), MonthFile("202603"));
  ASSERT_TRUE(RemoveTransactionsToFile({"105", "106"}));
  const std::string march = ReadBytes(MonthFile("202603"));
  EXPECT_EQ(march.rfind(header, 0), 0u);
  EXPECT_EQ(Occurrences(march, "Date Transacted"), 1u);
  EXPECT_EQ(Occurrences(march, "\r\n"), 4u);
  EXPECT_EQ(Present("104,105,106"), "0");

  Pin(2026, 4, 2);
  ASSERT_TRUE(RemoveTransactionsToFile({"110"}));
  EXPECT_EQ(ReadBytes(MonthFile("202603")), march);
  const std::string april = ReadBytes(MonthFile("202604"));
  EXPECT_EQ(april.rfind(header, 0), 0u);
  EXPECT_EQ(Occurrences(april, "\r\n"), 2u);
  EXPECT_FALSE(std::filesystem::exists(MonthFile("202604") + ".tmp"));
}

TEST_F(RemovedTransFile, EveryRemovedRowReadsBackWholeHiddenDuplicatesToo) {
  // 102 is marked as a duplicate of 101 and hidden from the lists.
  ASSERT_TRUE(Exec("update trans_table set trans_note_user = 'sold, \"early\"' where trans_id = 104"));
  DBQueryResult expected;
  ASSERT_TRUE(HTransDAO().GetTransactionsForExport("102,104", expected, true));
  ASSERT_EQ(expected.size(), 2);
  DBQueryResult shown;
  ASSERT_TRUE(HTransDAO().GetTransactionsForExport("102,104", shown));
  ASSERT_EQ(shown.size(), 1);

  ASSERT_TRUE(RemoveTransactionsToFile({"102", "104"}));
  EXPECT_EQ(Present("102,104"), "0");
  const std::vector<HRow> rows = ReadCsv(MonthFile("202603"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], expected[0]);
  EXPECT_EQ(rows[2], expected[1]);
  bool noteSeen = false;
  for (const HRow& row : rows) noteSeen = noteSeen || row[16] == "sold, \"early\"";
  EXPECT_TRUE(noteSeen);
}

TEST_F(RemovedTransFile, NothingIsDeletedWithoutARecord) {
  // No ids, or ids that are no numbers.
  EXPECT_FALSE(RemoveTransactionsToFile({}));
  EXPECT_FALSE(RemoveTransactionsToFile({"104", "1 or 1=1"}));
  EXPECT_EQ(Present("104"), "1");

  // A data folder that cannot be written: a file in its place, or (for a
  // user the permissions bind) a read-only folder.
  {
    std::ofstream blocker(GetDataFolderPath());
    blocker << "not a folder";
  }
  EXPECT_FALSE(RemoveTransactionsToFile({"104", "105"}));
  EXPECT_EQ(Present("104,105"), "2");
  std::filesystem::remove(GetDataFolderPath());
  if (geteuid() != 0) {
    std::filesystem::create_directory(GetDataFolderPath());
    std::filesystem::permissions(GetDataFolderPath(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    EXPECT_FALSE(RemoveTransactionsToFile({"104", "105"}));
    EXPECT_EQ(Present("104,105"), "2");
    std::filesystem::permissions(GetDataFolderPath(), std::filesystem::perms::owner_all);
  }
}

TEST_F(RemovedTransFile, AFailingDeletionLeavesTheMonthFileAsItWas) {
  ASSERT_TRUE(RemoveTransactionsToFile({"104"}));
  const std::string before = ReadBytes(MonthFile("202603"));
  ASSERT_TRUE(Exec("create trigger refuse_delete before delete on trans_table for each row "
                   "signal sqlstate '45000' set message_text = 'refused'"));
  EXPECT_FALSE(RemoveTransactionsToFile({"105", "106"}));
  ASSERT_TRUE(Exec("drop trigger refuse_delete"));
  EXPECT_EQ(Present("105,106"), "2");
  EXPECT_EQ(ReadBytes(MonthFile("202603")), before);
  EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + ".tmp"));
  EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + ".prev"));
}

// The step that the hook makes fail, for the next removal.
std::string g_failingStep;
bool FailStep(const std::string& step) { return step != g_failingStep; }

class RemovedTransFileSteps : public RemovedTransFile {
 protected:
  void SetUp() override {
    RemovedTransFile::SetUp();
    SetRemovalStepHook(&FailStep);
  }
  void TearDown() override {
    SetRemovalStepHook(nullptr);
    g_failingStep.clear();
    RemovedTransFile::TearDown();
  }
};

// A failure after the record was written, before the deletion committed (the
// rename that puts it in place, the deletion, the commit): nothing is
// deleted, the result is false and the month's file is as it was (absent
// when there was none), with nothing left beside it.
TEST_F(RemovedTransFileSteps, AFailureBeforeTheCommitLeavesRowsAndTheMonthFileAsTheyWere) {
  for (const char* step : {"place", "delete", "commit"}) {
    for (bool withFile : {false, true}) {
      SCOPED_TRACE(std::string(step) + (withFile ? ", month file present" : ", no month file"));
      std::error_code error;
      std::filesystem::remove(MonthFile("202603"), error);
      const std::string before = std::string(kTransHistoryHeader) + "\r\nan earlier removal\r\n";
      if (withFile) {
        std::filesystem::create_directories(GetDataFolderPath());
        std::ofstream(MonthFile("202603"), std::ios::binary) << before;
      }

      g_failingStep = step;
      EXPECT_FALSE(RemoveTransactionsToFile({"105", "106"}));
      EXPECT_EQ(Present("105,106"), "2");
      EXPECT_EQ(std::filesystem::exists(MonthFile("202603")), withFile);
      if (withFile) EXPECT_EQ(ReadBytes(MonthFile("202603")), before);
      for (const char* left : {".tmp", ".prev", ".pending"})
        EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + left));
    }
  }

  // Without a failing step the same removal goes through and is recorded.
  g_failingStep.clear();
  ASSERT_TRUE(RemoveTransactionsToFile({"105", "106"}));
  EXPECT_EQ(Present("105,106"), "0");
  const std::string after = ReadBytes(MonthFile("202603"));
  EXPECT_EQ(after.rfind(std::string(kTransHistoryHeader) + "\r\nan earlier removal\r\n", 0), 0u);
  EXPECT_EQ(Occurrences(after, "\r\n"), 4u);
  EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + ".prev"));
}

// Inside the caller's transaction the removal's record follows the
// outermost end: a rollback takes the record back with the deletion, a
// commit keeps both; until then the record is marked pending.
TEST_F(RemovedTransFile, ARemovalInsideATransactionSettlesItsRecordWithTheOutermostEnd) {
  ASSERT_TRUE(RemoveTransactionsToFile({"104"}));
  const std::string before = ReadBytes(MonthFile("202603"));
  Database* db = Database::Instance();
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "rolled back");
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(RemoveTransactionsToFile({"105", "106"}));
    EXPECT_TRUE(std::filesystem::exists(MonthFile("202603") + ".pending"));
    ASSERT_TRUE(db->EndTransaction(commit ? 1 : 2));
    EXPECT_EQ(Present("105,106"), commit ? "0" : "2");
    const std::string after = ReadBytes(MonthFile("202603"));
    if (commit) {
      EXPECT_EQ(after.rfind(before, 0), 0u);
      EXPECT_EQ(Occurrences(after, "\r\n"), Occurrences(before, "\r\n") + 2);
    } else {
      EXPECT_EQ(after, before);
    }
    for (const char* left : {".tmp", ".prev", ".pending"})
      EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + left)) << left;
  }
}

// A record left pending by an end of the process is settled at the next
// start by what the database holds.
TEST_F(RemovedTransFile, APendingRecordIsKeptOrTakenBackByWhatTheDatabaseHolds) {
  std::filesystem::create_directories(GetDataFolderPath());
  const std::string earlier = std::string(kTransHistoryHeader) + "\r\nan earlier removal\r\n";
  struct Case {
    const char* ids;  // the removal's ids; stored: the deletion did not commit
    bool stored;
  };
  for (const Case& c : {Case{"105\n106\n", true}, Case{"900001\n900002\n", false}}) {
    SCOPED_TRACE(c.ids);
    // The month's file with the removal's rows in place, the previous one
    // kept aside, and the mark.
    std::ofstream(MonthFile("202603"), std::ios::binary) << earlier << "removed row\r\nremoved row\r\n";
    std::ofstream(MonthFile("202603") + ".prev", std::ios::binary) << earlier;
    std::ofstream(MonthFile("202603") + ".pending", std::ios::binary) << "previous\n" << c.ids << "end\n";
    EXPECT_EQ(ReconcileRemovalRecords(), 1);
    EXPECT_EQ(ReadBytes(MonthFile("202603")),
              c.stored ? earlier : earlier + "removed row\r\nremoved row\r\n");
    for (const char* left : {".tmp", ".prev", ".pending"})
      EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + left)) << left;
    EXPECT_EQ(ReconcileRemovalRecords(), 0);
  }
  // A mark cut short while it was written: the month's file is as it was.
  std::ofstream(MonthFile("202603"), std::ios::binary) << earlier;
  std::ofstream(MonthFile("202603") + ".pending", std::ios::binary) << "previous\n105\n";
  EXPECT_EQ(ReconcileRemovalRecords(), 1);
  EXPECT_EQ(ReadBytes(MonthFile("202603")), earlier);
  EXPECT_FALSE(std::filesystem::exists(MonthFile("202603") + ".pending"));
}

}  // namespace
