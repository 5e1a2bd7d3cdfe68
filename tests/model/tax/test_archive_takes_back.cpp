// What Archive takes out, Restore takes back: a year with a spin-off, or
// with a lot the user journaled in on a split's day, is archived and
// restored whole (the restore's check takes every shape the archive
// writes); a file the restore's check would refuse is refused by the
// archive before anything is deleted; and a second restore of a year whose
// split changed while it was archived asks nothing about the trades that
// split had made, which no restore brings back. Figures worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/EnumTypes.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::GainLossLine;
using qmtest::kGainLossHeader;
using qmtest::ScalarOf;

namespace {

class ArchiveTakesBack : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                     "('BBB', 'BBB', 0)"));
    NextStart();
  }
  void TearDown() override {
    qmtest::ScreenEngineTest::TearDown();
    qmtest::Messages().Clear();
  }

  static void NextStart() {
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }
  static std::string Trade(const std::string& symbol, int action, double qty, double price, const std::string& when,
                           bool journalIn = false) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, qty, price, when);
    if (journalIn) {
      rec.Set(TransColumnJrnlIn, "1");
      rec.Set(TransColumnDtJrnl, when);
    }
    const std::string id = qmtest::StoreTrade(rec);
    ApplyDataChanges();
    return id;
  }
  static void Action(int type, const std::string& target, const std::string& multiple, const std::string& divisor,
                     const std::function<void(CorpActionRow&)>& more = nullptr) {
    CorpActionRow row = qmtest::SplitRow("AAA", target, "06/01/2012", multiple, divisor);
    row.Set(CorpActionRow::kEventType, std::to_string(type));
    if (more) more(row);
    ASSERT_TRUE(CorpEventTable::Instance()->insert(row));
    ApplyDataChanges();
  }
  // The lots held ("SYMBOL quantity @ price"), sorted.
  static std::vector<std::string> Held() {
    std::vector<std::string> lots;
    HGroupManager* manager = GetGroupManager();
    manager->RegroupIfDirty();
    if (HTaxGroup* groups = manager->GetGroups())
      for (const auto& [symbol, pair] : *groups)
        if (pair && pair->m_Open && pair->m_GroupType == GroupTypeOpenOnly)
          lots.push_back(symbol + " " + FormatNumber(pair->m_Quantity, false, 6, true) + " @ " +
                         FormatNumber(pair->m_Open->m_UnitPrice, false, 6, true));
    std::sort(lots.begin(), lots.end());
    return lots;
  }
  std::string Report() const { return qmtest::GainLossCsv(m_folder, 2012); }
  static std::string Trades() { return ScalarOf("select count(*) from trans_table"); }

  std::string m_folder;
};

// 100 AAA @ 40 bought 01/10/2012. A spin-off of 1 BBB for every 4 AAA on
// 06/01/2012 (basis shared 80 : 20): 100 AAA at 3,200 and 25 BBB at 800;
// sold 10/01/2012, AAA @ 35 (3,500, a gain of 300) and BBB @ 36 (900, a
// gain of 100). Or a split 2 for 1 on 06/01/2012 (200 @ 20) and 10 AAA
// bought @ 21 that day with Journal In ticked; all sold 10/01/2012 @ 25:
// the split's 200 give 5,000 - 4,000 = 1,000, the 10 give 250 - 210 = 40.
// Archived at the end of 2012 (nothing stays) and restored: every trade and
// line back, also after the next start.
TEST_F(ArchiveTakesBack, AYearWithASpinOffOrALotJournaledInOnASplitsDayComesBackWhole) {
  struct Case {
    const char* name;
    std::function<void()> build;
    std::string report;
  };
  const Case cases[] = {
      {"a spin-off",
       [] {
         Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         Action(CorpEventTypeSpinOff, "BBB", "1", "4", [](CorpActionRow& row) {
           row.Set(CorpActionRow::kOldBasis, "80");
           row.Set(CorpActionRow::kNewBasis, "20");
         });
         Trade("AAA", TransActionSale, 100, 35, "2012-10-01 10:00:00");
         Trade("BBB", TransActionSale, 25, 36, "2012-10-01 10:00:00");
       },
       GainLossLine({"100 AAA sh.", "01/10/2012", "10/01/2012", "3500.00", "3200.00", "300.00"}) +
           GainLossLine({"25 BBB sh.", "01/10/2012", "10/01/2012", "900.00", "800.00", "100.00"})},
      {"a lot journaled in on a split's day",
       [] {
         Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
         Action(CorpEventTypeSplit, "AAA", "2", "1");
         Trade("AAA", TransActionBuy, 10, 21, "2012-06-01 10:00:00", true);
         Trade("AAA", TransActionSale, 210, 25, "2012-10-01 10:00:00");
       },
       GainLossLine({"200 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "4000.00", "1000.00"}) +
           GainLossLine({"10 AAA sh.", "06/01/2012", "10/01/2012", "250.00", "210.00", "40.00"})},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    c.build();
    ASSERT_EQ(Held(), std::vector<std::string>{});
    ASSERT_EQ(Report(), kGainLossHeader + c.report);
    const std::string trades = Trades();
    {
      HArchiveSettings archive;
      ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, "year.ar")) << archive.GetMessage();
      ApplyDataChanges();
    }
    ASSERT_EQ(Trades(), "0");
    {
      HArchiveSettings restore;
      EXPECT_TRUE(restore.Restore(m_folder + "/year.ar")) << restore.GetMessage();
      ApplyDataChanges();
    }
    EXPECT_EQ(Trades(), trades);
    EXPECT_EQ(Report(), kGainLossHeader + c.report);
    EXPECT_EQ(Held(), std::vector<std::string>{});
    NextStart();
    EXPECT_EQ(Report(), kGainLossHeader + c.report) << "after the next start";
    EXPECT_EQ(Trades(), trades);
  }
}

// 100 AAA bought @ 10 and sold @ 12 in 2012, the sale's quantity set to 0
// behind the program's back: no restore takes a trade of no quantity. The
// archive reads back the file it wrote and runs the restore's check on it:
// it refuses with the reason, deletes nothing, marks no account archived
// and leaves no file.
TEST_F(ArchiveTakesBack, AnArchiveTheRestoreWouldRefuseTakesNothingOut) {
  Trade("AAA", TransActionBuy, 100, 10, "2012-01-10 10:00:00");
  const std::string sale = Trade("AAA", TransActionSale, 100, 12, "2012-03-10 10:00:00");
  ASSERT_TRUE(Exec("update trans_table set trans_qty = 0 where trans_id = " + sale));
  NextStart();
  HArchiveSettings archive;
  EXPECT_FALSE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, "year.ar"));
  EXPECT_EQ(archive.GetMessage(),
            "Unable to archive prior transaction(s).\nThe archive file written for them would not restore: the row "
            "of its table \"trans_table\" with trans_id \"" + sale +
                "\" holds the trans_qty \"0.000000\", which is no quantity of a trade (it is not above 0). Nothing "
                "was archived.");
  EXPECT_EQ(Trades(), "2");
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where acct_archived <> 0"), "0");
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/year.ar"));
  EXPECT_FALSE(std::filesystem::exists(m_folder + "/year.ar.tmp"));
}

// A file whose trades are of a security neither it nor the database holds
// (their symbol rewritten) is refused, naming that security.
TEST_F(ArchiveTakesBack, ARestoreNamesASecurityNeitherTheFileNorTheDatabaseHolds) {
  Trade("AAA", TransActionBuy, 100, 10, "2012-01-10 10:00:00");
  Trade("AAA", TransActionSale, 100, 12, "2012-03-10 10:00:00");
  {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, "year.ar")) << archive.GetMessage();
    ApplyDataChanges();
  }
  std::string text;
  bool plain = false;
  ASSERT_TRUE(ReadArchiveText(m_folder + "/year.ar", text, plain));
  // The trades' symbol only: the file's symbol table still holds AAA.
  for (size_t at = text.find("\"AAA\"", text.find("<table name=\"trans_table\"")); at != std::string::npos;
       at = text.find("\"AAA\"", at))
    text.replace(at, 5, "\"ZZZ\"");
  std::ostringstream bytes(std::ios::out | std::ios::binary);
  EncryptedFileWriter writer(bytes, GetDataPassphrase());
  ASSERT_TRUE(writer.WriteString(text) && writer.Finish());
  std::ofstream(m_folder + "/zzz.ar", std::ios::binary | std::ios::trunc) << bytes.str();
  qmtest::Messages().Clear();
  HArchiveSettings restore;
  EXPECT_FALSE(restore.Restore(m_folder + "/zzz.ar"));
  EXPECT_NE(restore.GetMessage().find("is of the security \"ZZZ\", which neither the file nor this database holds"),
            std::string::npos)
      << restore.GetMessage();
  EXPECT_EQ(Trades(), "0");
}

// 100 AAA @ 40 bought 01/10/2012, split 2 for 1 on 06/01/2012 and the 200
// sold 10/01/2012 @ 25; 2012 archived, the split corrected to 3 for 1, and
// the file restored: the split as it stands makes 300 @ 13.333333, and the
// archive's two trades the 2 for 1 split made are not restored. Restored a
// second time, the file holds nothing else to restore: the user is told so
// (without a question about those two trades, which no restore brings
// back) and nothing changes.
TEST_F(ArchiveTakesBack, ASecondRestoreAsksNothingAboutTradesAChangedActionHadMade) {
  Trade("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  Action(CorpEventTypeSplit, "AAA", "2", "1");
  Trade("AAA", TransActionSale, 200, 25, "2012-10-01 10:00:00");
  {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, "year.ar")) << archive.GetMessage();
    ApplyDataChanges();
  }
  CorpActionRow row = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "3", "1");
  row.Set(CorpActionRow::kEventId, ScalarOf("select event_id from corp_event_table where event_type is not null"));
  ASSERT_TRUE(CorpEventTable::Instance()->modify(row));
  ApplyDataChanges();
  {
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(m_folder + "/year.ar")) << restore.GetMessage();
    ApplyDataChanges();
  }
  const std::string report =
      kGainLossHeader + GainLossLine({"200 AAA sh.", "01/10/2012", "10/01/2012", "5000.00", "2666.67", "2333.33"});
  ASSERT_EQ(Report(), report);
  ASSERT_EQ(Held(), std::vector<std::string>{"AAA 100 @ 13.333333"});
  const std::string trades = Trades();

  qmtest::Messages().Clear();
  HArchiveSettings again;
  EXPECT_FALSE(again.Restore(m_folder + "/year.ar"));
  EXPECT_TRUE(again.NothingWasLeft());
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  const qmtest::ScriptedMessages::Shown& shown = qmtest::Messages().Messages()[0];
  EXPECT_EQ(shown.flags & platform::kMbYesNo, 0u) << shown.text;
  EXPECT_EQ(shown.text,
            "2 of the 4 transaction(s) in this archive are already in the account(s) \"Main\": they were restored "
            "before, or their archiving did not finish. 2 other transaction(s) of it were made by corporate actions "
            "changed or deleted since (or by events over the lots they made) and are not restored: the actions as "
            "they stand make their own. Nothing else of the archive is left to restore, so nothing was restored.");
  ApplyDataChanges();
  EXPECT_EQ(Trades(), trades);
  EXPECT_EQ(Report(), report);
  EXPECT_EQ(Held(), std::vector<std::string>{"AAA 100 @ 13.333333"});
}

// Two fills of 100 AAA @ 40 bought in the same second of 03/01/2011, the
// first sold 10/01/2012 @ 45 (4,500 - 4,000 = 500) and the other 10/01/2014
// @ 50 (5,000 - 4,000 = 1,000). 2012 is archived and restored, then 2013 is
// archived (the restored year goes into the second file), and the first
// file is restored alone: its sale takes its own fill back, never the one
// still held, so the 2014 line stays and every trade is back as it was, id
// and all; the second file then finds everything here. Restored into a
// database whose trades hold the file's ids, the file's trades take new
// ones and those trades stay as they were.
TEST_F(ArchiveTakesBack, TwinFillsKeepTheirSalesThroughASecondArchive) {
  Trade("AAA", TransActionBuy, 100, 40, "2011-03-01 10:00:00");
  Trade("AAA", TransActionBuy, 100, 40, "2011-03-01 10:00:00");
  Trade("AAA", TransActionSale, 100, 45, "2012-10-01 10:00:00");
  Trade("AAA", TransActionSale, 100, 50, "2014-10-01 10:00:00");
  const auto rows = [] {
    DBQueryResult result;
    EXPECT_TRUE(Database::Instance()->Select("select trans_id, trans_action, cast(trans_dttrade as char), "
                                             "trans_qty, trans_unitprice from trans_table order by trans_id",
                                             result, false, false, false));
    std::vector<std::vector<std::string>> out;
    for (const HRow& row : result) out.push_back(row);
    return out;
  };
  const std::string line2012 =
      kGainLossHeader + GainLossLine({"100 AAA sh.", "03/01/2011", "10/01/2012", "4500.00", "4000.00", "500.00"});
  const std::string line2014 =
      kGainLossHeader + GainLossLine({"100 AAA sh.", "03/01/2011", "10/01/2014", "5000.00", "4000.00", "1000.00"});
  const auto same = [&](const char* when, const std::vector<std::vector<std::string>>& home) {
    SCOPED_TRACE(when);
    EXPECT_EQ(rows(), home);
    EXPECT_EQ(qmtest::GainLossCsv(m_folder, 2012), line2012);
    EXPECT_EQ(qmtest::GainLossCsv(m_folder, 2014), line2014);
    EXPECT_EQ(Held(), std::vector<std::string>{});
  };
  const auto before = rows();
  ASSERT_EQ(before.size(), 4u);
  same("before any archive", before);
  const auto archive = [&](int year, const std::string& name) {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(year, 12, 31, 23, 59, 59), m_folder, name)) << archive.GetMessage();
    ApplyDataChanges();
  };
  const auto restore = [&](const std::string& name, bool stores) {
    HArchiveSettings restore;
    EXPECT_EQ(restore.Restore(m_folder + "/" + name), stores) << restore.GetMessage();
    ApplyDataChanges();
  };
  archive(2012, "2012.ar");
  ASSERT_EQ(Trades(), "2");
  restore("2012.ar", true);
  same("the first file restored", before);
  archive(2013, "2013.ar");
  ASSERT_EQ(Trades(), "2");
  EXPECT_EQ(qmtest::GainLossCsv(m_folder, 2014), line2014);
  restore("2012.ar", true);
  same("the first file restored again, alone", before);
  restore("2013.ar", false);
  same("the second file restored too", before);
  NextStart();
  same("after the next start", before);

  // Another database, whose trades hold the ids the file's trades had.
  std::string file;
  {
    std::ifstream in(m_folder + "/2012.ar", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(file.empty());
  TearDown();
  SetUp();
  std::set<std::string> archived;
  for (const auto& row : before)
    if (row[2] < "2013") archived.insert(row[0]);
  std::set<std::string> holding;
  for (int i = 0; i < 4; ++i) holding.insert(Trade("BBB", TransActionBuy, 10, 20 + i, "2013-05-01 10:00:00"));
  for (const std::string& id : archived) ASSERT_TRUE(holding.count(id)) << "the set-up holds id " << id;
  const auto others = rows();
  std::ofstream(m_folder + "/2012.ar", std::ios::binary | std::ios::trunc) << file;
  restore("2012.ar", true);
  EXPECT_EQ(Trades(), "6");
  const auto now = rows();
  for (const auto& row : others) EXPECT_NE(std::find(now.begin(), now.end(), row), now.end()) << row[0];
  EXPECT_EQ(qmtest::GainLossCsv(m_folder, 2012), line2012);
  EXPECT_EQ(Held(), (std::vector<std::string>{"BBB 10 @ 20", "BBB 10 @ 21", "BBB 10 @ 22", "BBB 10 @ 23"}));
}

}  // namespace
