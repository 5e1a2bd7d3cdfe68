// A year restored from its archive is never restored a second time: not
// after a backup of the data is opened again, not from a second archive of
// the restored year, in either order. The history: 100 AAA bought at 40 on
// 01/10/2012, split 2:1 on 06/01/2012, the 200 shares sold at 25 on
// 10/01/2012 (four trades, a gain of 1,000 in 2012).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "core/EnumTypes.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "model/accounts/HDataManager.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HArchiveSettings.h"
#include "model/transactions/HTranItem.h"
#include "platform/MessageBox.h"
#include "tests/screens/GainLossReport.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

std::string Held();

class ArchiveRestoredOnce : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    if (HasFatalFailure()) return;
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0)"));
    NextStart();
    TransRecord buy = qmtest::TradeRecord("AAA", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
    qmtest::StoreTrade(buy);
    ApplyDataChanges();
    CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "2", "1");
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    ApplyDataChanges();
    TransRecord sale = qmtest::TradeRecord("AAA", TransActionSale, 200, 25, "2012-10-01 15:00:00");
    qmtest::StoreTrade(sale);
    ApplyDataChanges();
    ASSERT_EQ(Trades(), "4");
    m_report = Report();
    // One line: the 200 shares sold, proceeds 5,000, cost 4,000, gain 1,000.
    ASSERT_EQ(m_report,
              "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n"
              "\"200 AAA sh.\",\"01/10/2012\",\"10/01/2012\",\"5000.00\",\"4000.00\",\"1000.00\"\r\n");
  }

  static void NextStart() {
    qmtest::ForgetProgramWide();
    ASSERT_TRUE(StartEngine());
  }
  static std::string Trades() { return ScalarOf("select count(*) from trans_table"); }
  std::string Report() const { return qmtest::GainLossCsv(m_folder, 2012); }

  // Archives 2012 into the file; nothing of AAA is left stored.
  void ArchiveYear(const std::string& file) {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, file)) << archive.GetMessage();
    ApplyDataChanges();
    ASSERT_EQ(Trades(), "0");
  }
  // Restores the file, which brings the year back whole.
  void RestoreYear(const std::string& file) {
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(m_folder + "/" + file)) << restore.GetMessage();
    ApplyDataChanges();
    EXPECT_EQ(Trades(), "4");
    EXPECT_EQ(Report(), m_report);
  }
  // Restores the file again: nothing is stored and the user is told the
  // trades are here already; the year stays as it was.
  void RestoreAgain(const std::string& file) {
    qmtest::Messages().Clear();
    HArchiveSettings restore;
    EXPECT_FALSE(restore.Restore(m_folder + "/" + file));
    EXPECT_TRUE(restore.NothingWasLeft());
    bool told = false;
    for (const auto& shown : qmtest::Messages().Messages())
      told = told || shown.text.find("already in the account") != std::string::npos;
    EXPECT_TRUE(told);
    ApplyDataChanges();
    EXPECT_EQ(Trades(), "4");
    EXPECT_EQ(Report(), m_report);
    NextStart();
    EXPECT_EQ(Trades(), "4");
    EXPECT_EQ(Report(), m_report);
  }

  void RestoreBothFilesFirstFirst(const std::function<void()>& whileArchived,
                                  const std::function<void()>& afterFirstRestore);

  std::string m_folder;
  std::string m_report;
};

// The restored year goes into a backup, the backup is opened (as on a new
// computer), and the archive file is restored again.
TEST_F(ArchiveRestoredOnce, AfterABackupIsOpenedTheArchiveIsHereAlready) {
  ArchiveYear("2012.ar");
  RestoreYear("2012.ar");
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->Backup(m_folder, "home.bk", false));
  ASSERT_TRUE(data->ClearDatabase());
  ASSERT_TRUE(data->Restore(m_folder + "/home.bk"));
  // The opened backup's trades carry their marks before any start: the two
  // the split made, the four the restore brought back.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_made_by is not null"), "2");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_restored_from is not null"), "4");
  NextStart();
  ASSERT_EQ(Trades(), "4");
  ASSERT_EQ(Report(), m_report);
  RestoreAgain("2012.ar");
}

// The same through the client's own backup, imported into an emptied data
// set (its trades take new ids).
TEST_F(ArchiveRestoredOnce, AfterAClientBackupIsImportedTheArchiveIsHereAlready) {
  ArchiveYear("2012.ar");
  RestoreYear("2012.ar");
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->BackupClient(m_folder, "client.bk"));
  ASSERT_TRUE(data->ClearDatabase());
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(data->ImportFile(m_folder + "/client.bk"));
  NextStart();
  ASSERT_EQ(Trades(), "4");
  ASSERT_EQ(Report(), m_report);
  RestoreAgain("2012.ar");
}

// The restored year archived again into a second file: the two files hold
// the same trades, and whichever is restored first, the other finds them.
TEST_F(ArchiveRestoredOnce, ASecondArchiveOfTheRestoredYearHoldsTheSameTrades) {
  for (const bool secondFirst : {true, false}) {
    SCOPED_TRACE(secondFirst ? "the second file first" : "the first file first");
    const std::string first = secondFirst ? "first-a.ar" : "first-b.ar";
    const std::string second = secondFirst ? "second-a.ar" : "second-b.ar";
    ArchiveYear(first);
    RestoreYear(first);
    ArchiveYear(second);
    RestoreYear(secondFirst ? second : first);
    RestoreAgain(secondFirst ? first : second);
    RestoreAgain(secondFirst ? second : first);
    if (HasFailure()) return;
  }
}

// The split deleted while its trades are archived and entered again alike
// on another day (the entry form gives it that day's record date and range
// end, a number of its own and a note): it is the same split, so the
// restore brings the four trades back as they were and names no action as
// changed.
TEST_F(ArchiveRestoredOnce, ASplitEnteredAgainAlikeIsTheSameSplit) {
  ArchiveYear("2012.ar");
  const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
  ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
  ApplyDataChanges();
  CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "2", "1");
  split.Set(CorpActionRow::kCaRecordDate, "03/15/2014");
  split.Set(CorpActionRow::kCaEndDate, "03/15/2014");
  split.Set(CorpActionRow::kCaStartDate, "01/01/2014");
  split.Set(CorpActionRow::kCaRange, "1");
  split.Set(CorpActionRow::kCaBranch, "1");
  split.Set(CorpActionRow::kCaNum, "2");
  split.Set(CorpActionRow::kEventDesc, "entered again");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  ApplyDataChanges();
  NextStart();
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/2012.ar")) << restore.GetMessage();
  EXPECT_EQ(restore.RestoredMessage(), "Archived data restored successfully.\n4 trades were restored.");
  ApplyDataChanges();
  EXPECT_EQ(Trades(), "4");
  EXPECT_EQ(Report(), m_report);
}

// The split corrected to 3:1 while its trades are archived: the two trades
// the 2:1 split made are not restored, the split as it stands makes two in
// their place, and the message counts both. By hand: 300 shares at
// 13.333333 from the 100 at 40, 200 sold at 25: proceeds 5,000, cost
// 2,666.67, gain 2,333.33, 100 shares held.
TEST_F(ArchiveRestoredOnce, TheTradesACorrectedSplitMadeAgainAreCounted) {
  ArchiveYear("2012.ar");
  const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
  CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "3", "1");
  split.Set(CorpActionRow::kEventId, id);
  ASSERT_TRUE(CorpEventTable::Instance()->modify(split));
  ApplyDataChanges();
  NextStart();
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/2012.ar")) << restore.GetMessage();
  EXPECT_EQ(restore.RestoredMessage(),
            "Archived data restored successfully.\n2 trades were restored.\n2 trades of the archive, made by "
            "corporate actions changed or deleted since, were not restored; the corporate actions as they stand now "
            "made 2 trades in their place.\n\nThese corporate actions were changed or deleted since the archive was "
            "written; the restored trades were adjusted by the corporate actions as they stand now:\n  Split of AAA "
            "on 06/01/2012");
  ApplyDataChanges();
  EXPECT_EQ(Trades(), "4");
  EXPECT_EQ(Report(),
            "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n"
            "\"200 AAA sh.\",\"01/10/2012\",\"10/01/2012\",\"5000.00\",\"2666.67\",\"2333.33\"\r\n");
}

// The split deleted while the year is archived; the data then moves to a
// new computer by a backup opened there (a home that never wrote an
// archive): the archive is still known as this data's own, so its split is
// the one deleted since, not an action this data never held, and is not
// stored again.
TEST_F(ArchiveRestoredOnce, AnOpenedBackupKeepsTheDatasIdentityForItsArchives) {
  ArchiveYear("2012.ar");
  const std::string home = ScalarOf("select pref_desc from pref_table where pref_id = 255");
  ASSERT_FALSE(home.empty());
  const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
  ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
  ApplyDataChanges();
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->Backup(m_folder, "home.bk", false));
  // The new computer's home: its own database, which never wrote a file.
  ASSERT_TRUE(Exec("delete from pref_table where pref_id = 255"));
  ASSERT_TRUE(data->ClearDatabase());
  ASSERT_TRUE(data->Restore(m_folder + "/home.bk"));
  EXPECT_EQ(ScalarOf("select pref_desc from pref_table where pref_id = 255"), home);
  NextStart();
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/2012.ar")) << restore.GetMessage();
  EXPECT_NE(restore.RestoredMessage().find("changed or deleted since the archive was written"), std::string::npos)
      << restore.RestoredMessage();
  ApplyDataChanges();
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_type is not null"), "0");
  // The year without the split: the 100 shares bought, 200 sold.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_made_by is not null"), "0");
}

// The split deleted, or corrected to 3:1, while the year is archived; the
// data then moves to a new computer by the client's own backup appended
// there, into a home that never wrote a file or one that has data of its
// own: the backup carries the data's identity and the home takes it, so the
// archive is known as this data's own. Its split is the one changed or
// deleted since, not an action this data never held: it is not stored
// again, and the year reads as the split stands (by hand, corrected: 300
// shares at 13.333333 of the 100 at 40, 200 sold at 25, a gain of 2,333.33).
TEST_F(ArchiveRestoredOnce, AClientBackupKeepsTheDatasIdentityForItsArchives) {
  struct Case {
    const char* name;
    bool corrected;    // the split corrected to 3:1, else deleted
    bool homeHasOwn;   // the new home knows data of its own
    const char* actions;
    const char* report;
  };
  const std::string corrected =
      "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n"
      "\"200 AAA sh.\",\"01/10/2012\",\"10/01/2012\",\"5000.00\",\"2666.67\",\"2333.33\"\r\n";
  const Case cases[] = {
      {"deleted, a home that never wrote a file", false, false, "0", nullptr},
      {"deleted, a home with data of its own", false, true, "0", nullptr},
      {"corrected, a home that never wrote a file", true, false, "1", corrected.c_str()},
      {"corrected, a home with data of its own", true, true, "1", corrected.c_str()},
  };
  HDataManager* data = HDataManager::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      // The history again, in a first home of its own.
      TearDown();
      SetUp();
      if (HasFatalFailure()) return;
    }
    const std::string file = std::to_string(&c - cases) + ".ar";
    ArchiveYear(file);
    const std::string home = ScalarOf("select pref_desc from pref_table where pref_id = 255");
    ASSERT_TRUE(IsHomeIdentity(home)) << home;
    const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
    if (c.corrected) {
      CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "3", "1");
      split.Set(CorpActionRow::kEventId, id);
      ASSERT_TRUE(CorpEventTable::Instance()->modify(split));
    } else {
      ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
    }
    ApplyDataChanges();
    ASSERT_TRUE(data->BackupClient(m_folder, "client.bk"));
    // The new computer's home.
    ASSERT_TRUE(Exec("delete from pref_table where pref_id between 224 and 255"));
    ASSERT_TRUE(data->ClearDatabase());
    if (c.homeHasOwn) ASSERT_TRUE(AdoptHomeIdentity(*Database::Instance(), "00ff"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(data->ImportFile(m_folder + "/client.bk"));
    // The home knows the data's identity beside its own: one that had none
    // makes its own, so that what it numbers is never taken for the data's.
    EXPECT_EQ(ScalarOf("select count(*) from pref_table where pref_desc = '" + home + "'"), "1");
    const std::string own = ScalarOf("select pref_desc from pref_table where pref_id = 255");
    if (c.homeHasOwn) EXPECT_EQ(own, "00ff");
    EXPECT_TRUE(IsHomeIdentity(own)) << own;
    EXPECT_NE(own, home);
    NextStart();
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(m_folder + "/" + file)) << restore.GetMessage();
    const std::string told = restore.RestoredMessage();
    EXPECT_NE(told.find("changed or deleted since the archive was written"), std::string::npos) << told;
    EXPECT_EQ(told.find("another database"), std::string::npos) << told;
    ApplyDataChanges();
    EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where event_type is not null"), c.actions);
    if (c.report) {
      EXPECT_EQ(Report(), c.report);
    } else {
      // The year without the split: the 100 shares bought, 200 sold.
      EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_made_by is not null"), "0");
      EXPECT_EQ(Trades(), "2");
    }
    NextStart();
    if (c.report) EXPECT_EQ(Report(), c.report);
  }
}

// A full backup whose trades the user entered carry the split's mark (a
// file edited by hand): a buy of 50 AAA @ 30 on 02/01/2013, after the
// split, and one of 20 @ 35 on 03/01/2012, before it, neither journaled in
// on its date, and one of 10 @ 20 journaled in on the split's day, one lot
// more than the split makes of the lots it closed. The split cannot have
// made them: the start after the backup is opened takes the mark off, keeps
// the three and says so; the split then adjusts the 03/01/2012 buy like any
// lot held on its date (40 @ 17.50), and the year's line stays as it was. A
// start after that finds all as it is.
TEST_F(ArchiveRestoredOnce, AMarkNoActionCanHaveMadeComesOffAndTheTradesStay) {
  TransRecord later = qmtest::TradeRecord("AAA", TransActionBuy, 50, 30, "2013-02-01 10:00:00");
  const std::string laterId = qmtest::StoreTrade(later);
  TransRecord before = qmtest::TradeRecord("AAA", TransActionBuy, 20, 35, "2012-03-01 10:00:00");
  const std::string beforeId = qmtest::StoreTrade(before);
  // And 10 @ 20 journaled in on the split's day, as a lot the split makes
  // is: but the split made its one lot of the one lot it closed already.
  TransRecord journaled = qmtest::TradeRecord("AAA", TransActionBuy, 10, 20, "2012-06-01 10:00:00");
  journaled.Set(TransColumnJrnlIn, "1");
  journaled.Set(TransColumnDtJrnl, "2012-06-01 10:00:00");
  const std::string journaledId = qmtest::StoreTrade(journaled);
  ApplyDataChanges();
  const std::string split = ScalarOf("select event_id from corp_event_table where event_type is not null");
  // What the split makes of the 2012 buy, as the program enters it.
  const std::string expected = Held();
  const std::string report = Report();
  const std::string marked = laterId + ", " + beforeId + ", " + journaledId;
  ASSERT_TRUE(Exec("update trans_table set trans_made_by = " + split + " where trans_id IN (" + marked + ")"));
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->Backup(m_folder, "marked.bk", false));
  ASSERT_TRUE(data->ClearDatabase());
  qmtest::Messages().Clear();
  ASSERT_TRUE(data->Restore(m_folder + "/marked.bk"));
  // What the opening and the start after it told, shown or still held.
  std::string told;
  for (const std::string& notice : CorpActionEngine::Instance()->TakeNotices()) told += notice + "\n";
  qmtest::ForgetProgramWide();
  ASSERT_TRUE(StartEngine());
  ApplyDataChanges();
  for (const std::string& notice : CorpActionEngine::Instance()->TakeNotices()) told += notice + "\n";
  for (const auto& shown : qmtest::Messages().Messages()) told += shown.text + "\n";
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id IN (" + marked + ") and trans_made_by is null"),
            "3");
  EXPECT_NE(told.find("carried the mark of the split of AAA on 06/01/2012, which cannot have made them: the mark "
                      "was taken off and the trades were kept as entered."),
            std::string::npos)
      << told;
  EXPECT_EQ(told.find("anew"), std::string::npos) << told;
  EXPECT_EQ(Held(), expected);
  EXPECT_EQ(Report(), report);
  NextStart();
  EXPECT_EQ(Held(), expected);
  EXPECT_EQ(Report(), report);
}

// A plain archive file written by hand from the year's archive, its trades
// marked as restored from other trades: restored first (the user confirms
// the plain file), its trades stand for the trades they are in it, so the
// year's own archive restored after it finds them here already and stores
// nothing a second time.
TEST_F(ArchiveRestoredOnce, APlainFilesRestoredFromMarksNeverHideTheArchivesTrades) {
  ArchiveYear("2012.ar");
  std::string text;
  bool plain = true;
  ASSERT_TRUE(ReadArchiveText(m_folder + "/2012.ar", text, plain));
  ASSERT_FALSE(plain);
  const std::size_t table = text.find("name=\"trans_table\"");
  ASSERT_NE(table, std::string::npos);
  const std::size_t end = text.find("</table>", table);
  int forged = 9000000;
  for (std::size_t at = text.find("<element trans_id=", table); at != std::string::npos && at < end;
       at = text.find("<element trans_id=", at + 1)) {
    const std::string mark = "<element trans_restored_from=\"" + std::to_string(forged++) + "\"";
    text.replace(at, std::strlen("<element"), mark);
  }
  ASSERT_EQ(forged, 9000004);
  std::string bytes = "ICWV";
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
  bytes += text;
  {
    std::ofstream out(m_folder + "/forged.ar", std::ios::binary);
    out << bytes;
  }
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  {
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(m_folder + "/forged.ar")) << restore.GetMessage();
    ApplyDataChanges();
  }
  EXPECT_EQ(Trades(), "4");
  EXPECT_EQ(Report(), m_report);
  RestoreAgain("2012.ar");
}

// A home that wrote an archive carries its identity through the data's
// dump and reload of an upgrade, like every other row the program keeps.
TEST_F(ArchiveRestoredOnce, AnUpgradeKeepsTheIdentityAnArchiveMade) {
  ArchiveYear("2012.ar");
  const std::string home = ScalarOf("select pref_desc from pref_table where pref_id = 255");
  ASSERT_TRUE(IsHomeIdentity(home)) << home;
  ASSERT_TRUE(HDataManager::Instance()->UpgradeDatabase());
  EXPECT_EQ(ScalarOf("select pref_desc from pref_table where pref_id = 255"), home);
}

// A backup names its data only by an identity as the program makes them:
// any other text in its place leaves the home's own as it is.
TEST_F(ArchiveRestoredOnce, ABackupsIdentityIsTakenOnlyWhenItIsOne) {
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->Backup(m_folder, "home.bk", false));
  const std::string home = ScalarOf("select pref_desc from pref_table where pref_id = 255");
  EXPECT_TRUE(IsHomeIdentity(home)) << home;
  for (const char* text : {"", "ABC", "12' or '1'='1", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0"})
    EXPECT_FALSE(IsHomeIdentity(text)) << text;
  EXPECT_FALSE(AdoptHomeIdentity(*Database::Instance(), "12' or '1'='1"));
  EXPECT_EQ(ScalarOf("select pref_desc from pref_table where pref_id = 255"), home);
  EXPECT_TRUE(AdoptHomeIdentity(*Database::Instance(), "00ff"));
  EXPECT_EQ(ScalarOf("select pref_desc from pref_table where pref_id = 255"), "00ff");
}

// Every stored trade as a line without its id: symbol, action, day,
// quantity and price, in order.
std::string Held() {
  DBQueryResult rows;
  EXPECT_TRUE(Database::Instance()->Select(
      "select sym_name, trans_action, date(trans_dttrade), trans_qty / 1e6, trans_unitprice / 1e6 from trans_table "
      "order by 1, 3, 2, 4, 5",
      rows, false, false, false));
  std::string text;
  for (const HRow& row : rows)
    text += row[0] + " " + row[1] + " " + row[2] + " " + row[3] + " @ " + row[4] + "\n";
  return text;
}

// The year restored under an action changed while it was archived, archived
// again, then restored from the first file and from the second: the second
// finds every trade here already, the lots the re-apply made in place of the
// changed action's among them (the action here made them of the same lots),
// and the year is as the first restore left it, after a start too.
void ArchiveRestoredOnce::RestoreBothFilesFirstFirst(const std::function<void()>& whileArchived,
                                                     const std::function<void()>& afterFirstRestore) {
  ArchiveYear("first.ar");
  whileArchived();
  ApplyDataChanges();
  NextStart();
  {
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(m_folder + "/first.ar")) << restore.GetMessage();
    ApplyDataChanges();
  }
  afterFirstRestore();
  ApplyDataChanges();
  const std::string trades = Trades(), report = Report(), held = Held();
  {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2012, 12, 31, 23, 59, 59), m_folder, "second.ar")) << archive.GetMessage();
    ApplyDataChanges();
    ASSERT_GT(archive.ArchivedCount(), 0u);
  }
  NextStart();
  {
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(m_folder + "/first.ar")) << restore.GetMessage();
    ApplyDataChanges();
    EXPECT_EQ(Trades(), trades);
    EXPECT_EQ(Report(), report);
    EXPECT_EQ(Held(), held);
  }
  qmtest::Messages().Clear();
  {
    HArchiveSettings restore;
    EXPECT_FALSE(restore.Restore(m_folder + "/second.ar")) << restore.RestoredMessage();
    EXPECT_TRUE(restore.NothingWasLeft());
    ApplyDataChanges();
  }
  EXPECT_EQ(Trades(), trades);
  EXPECT_EQ(Report(), report);
  EXPECT_EQ(Held(), held);
  NextStart();
  EXPECT_EQ(Trades(), trades);
  EXPECT_EQ(Report(), report);
  EXPECT_EQ(Held(), held);
}

// The split corrected to 4:2 (the same shares, other numbers).
TEST_F(ArchiveRestoredOnce, ASplitCorrectedWhileArchivedComesBackOnceFromTwoFiles) {
  RestoreBothFilesFirstFirst(
      [] {
        const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
        CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "4", "2");
        split.Set(CorpActionRow::kEventId, id);
        ASSERT_TRUE(CorpEventTable::Instance()->modify(split));
      },
      [] {});
}

// The split deleted while archived and entered again alike after the
// restore (the restore brought the year back without it; the split entered
// makes its lots anew).
TEST_F(ArchiveRestoredOnce, ASplitEnteredAgainAfterTheRestoreComesBackOnceFromTwoFiles) {
  RestoreBothFilesFirstFirst(
      [] {
        const std::string id = ScalarOf("select event_id from corp_event_table where event_type is not null");
        ASSERT_TRUE(CorpEventTable::Instance()->erase(StrToInt(id)));
      },
      [] {
        CorpActionRow split = qmtest::SplitRow("AAA", "AAA", "06/01/2012", "2", "1");
        ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
      });
}

// A return of capital of 10 a share entered while archived: by hand, the
// 200 shares at 10 sold at 25, a gain of 3,000.
TEST_F(ArchiveRestoredOnce, AReturnOfCapitalEnteredWhileArchivedComesBackOnceFromTwoFiles) {
  RestoreBothFilesFirstFirst(
      [] {
        CorpActionRow roc = qmtest::SplitRow("AAA", "AAA", "06/15/2012", "0", "0");
        roc.Set(CorpActionRow::kEventType, std::to_string(CorpEventTypeReturnCapital));
        roc.Set(CorpActionRow::kEventPrice, "10");
        roc.Set(CorpActionRow::kEventRemPrice, "10");
        ASSERT_TRUE(CorpEventTable::Instance()->insert(roc));
      },
      [] {});
  EXPECT_EQ(Report(),
            "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n"
            "\"200 AAA sh.\",\"01/10/2012\",\"10/01/2012\",\"5000.00\",\"2000.00\",\"3000.00\"\r\n");
}

// The next id the pair table gives.
std::int64_t NextPairId() {
  DBQueryResult rows;
  EXPECT_TRUE(Database::Instance()->Select(
      "select auto_increment from information_schema.tables where table_schema = database() and "
      "table_name = 'grp_table'",
      rows, false, false, false));
  return rows.size() == 1 && !rows[0].empty() ? StrToInt64(rows[0][0]) : -1;
}

// The re-apply that follows a restore leaves the split's pairs the restore
// stored where they are: each is stored once, under the id the restore gave
// it, and no id is taken for a pair deleted and stored again.
TEST_F(ArchiveRestoredOnce, TheRestoredPairsTheSplitMakesAlikeStay) {
  ArchiveYear("2012.ar");
  ApplyDataChanges();
  ASSERT_EQ(ScalarOf("select count(*) from grp_table"), "0");
  const std::int64_t before = NextPairId();
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/2012.ar")) << restore.GetMessage();
  const std::string stored = ScalarOf("select count(*) from grp_table");
  EXPECT_NE(stored, "0");
  EXPECT_EQ(NextPairId() - before, StrToInt64(stored));
  ApplyDataChanges();
  EXPECT_EQ(Report(), m_report);
}

}  // namespace
