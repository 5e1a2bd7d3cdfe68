// The prior-year archive: which trades go, the file, the deletion, and the
// restore into the same or a fresh database.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HSymbolCache.h"
#include "ledgerbase/HomeIdentity.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "platform/MessageBox.h"
#include "platform/ReplacingFile.h"
#include "platform/SettingsStore.h"
#include "tests/model/tax/GroupStoreFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

const char* const kUnableToArchive = "Unable to archive prior transaction(s)";
const char* const kUnableToDelete = "Archive file created successfully but unable to delete prior transaction(s)";
const char* const kCannotParse = "Error in File. Cannot parse data.";

using qmtest::ReadBytes;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The 27 columns of a trade that a restore keeps (all but its id and account).
const char* const kKeptColumns =
    "t.trans_action, t.trans_pos, t.trans_type, t.trans_qty, t.trans_unitprice, t.trans_commission, "
    "t.trans_dttrade, t.trans_dtsettle, t.trans_dtjrnl, t.trans_sec_fee, t.trans_misc_fee, t.trans_fed_tax, "
    "t.trans_total, t.trans_note_user, t.trans_note_id, t.trans_recon, t.trans_baseadj, t.lock_id, t.undo_id, "
    "t.sym_name, t.trans_dup, t.trans_ref_id, t.trans_trade_num, t.trans_lot_num, t.trans_jrnl_in, "
    "t.trans_exassadj, t.trans_fx";

// A client with trades over 2024 and 2025 in accounts 1 and 2, and a second
// client's trades in account 3; archived at the end of 2024.
class Archive : public qmtest::GroupStoreTest {
 protected:
  void SetUp() override {
    qmtest::GroupStoreTest::SetUp();
    qmtest::Messages().Clear();
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strDataPassphraseKey);
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(Exec("delete from trans_table"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                     "('BBB', 'BBB', 0), ('CCC', 'CCC', 0), ('DDD', 'DDD', 0), ('EEE', 'EEE', 0), "
                     "('FFF', 'FFF', 0), ('GGG', 'GGG', 0), ('HHH', 'HHH', 0)"));
    HSymbolCache::Destroy();
  }

  void TearDown() override {
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strDataPassphraseKey);
    qmtest::GroupStoreTest::TearDown();
  }

  // The trades, named for the checks.
  //  AAA  bought and sold in 2024: settled.
  //  BBB  bought in 2024, sold in 2025: stays.
  //  CCC  a loss sold 12/20/2024, replaced 01/05/2025 (within 30 days after
  //       the cut-off) and sold months later: the loss stays.
  //  HHH  a loss sold 12/10/2024, replaced 12/15/2024 and sold in May 2025:
  //       the replacement lot stays, so the loss carried into it stays.
  //  DDD  bought in 2024 and still held: stays.
  //  EEE  100 bought, 40 sold in 2024, 60 still held: both stay.
  //  FFF  account 2, settled in 2024.
  //  GGG  the second client's account 3, settled in 2024.
  void BuildTrades() {
    struct T {
      const char* name;
      const char* symbol;
      int action;
      double quantity;
      double price;
      const char* day;
      int account;
    };
    const T trades[] = {
        {"aaa buy", "AAA", TransActionBuy, 100, 10, "2024-01-10", 1},
        {"aaa sell", "AAA", TransActionSale, 100, 12, "2024-03-10", 1},
        {"bbb buy", "BBB", TransActionBuy, 100, 20, "2024-06-01", 1},
        {"bbb sell", "BBB", TransActionSale, 100, 22, "2025-02-01", 1},
        {"ccc buy", "CCC", TransActionBuy, 100, 50, "2024-11-01", 1},
        {"ccc loss", "CCC", TransActionSale, 100, 40, "2024-12-20", 1},
        {"ccc again", "CCC", TransActionBuy, 100, 42, "2025-01-05", 1},
        {"ccc later", "CCC", TransActionSale, 100, 55, "2025-06-01", 1},
        {"hhh buy", "HHH", TransActionBuy, 100, 50, "2024-10-01", 1},
        {"hhh loss", "HHH", TransActionSale, 100, 40, "2024-12-10", 1},
        {"hhh again", "HHH", TransActionBuy, 100, 41, "2024-12-15", 1},
        {"hhh later", "HHH", TransActionSale, 100, 45, "2025-05-01", 1},
        {"ddd buy", "DDD", TransActionBuy, 100, 30, "2024-05-01", 1},
        {"eee buy", "EEE", TransActionBuy, 100, 15, "2024-02-01", 1},
        {"eee part", "EEE", TransActionSale, 40, 16, "2024-04-01", 1},
        {"fff buy", "FFF", TransActionBuy, 10, 5, "2024-02-01", 2},
        {"fff sell", "FFF", TransActionSale, 10, 6, "2024-08-01", 2},
        {"ggg buy", "GGG", TransActionBuy, 10, 5, "2024-02-01", 3},
        {"ggg sell", "GGG", TransActionSale, 10, 6, "2024-08-01", 3},
    };
    for (const T& t : trades) {
      const std::string id = Trade(t.symbol, t.action, t.quantity, t.price, std::string(t.day) + " 12:00:00", 0.0,
                                   t.account);
      ASSERT_FALSE(id.empty()) << t.name;
      m_ids[t.name] = id;
    }
    m_manager = CreateGroupManager();
    m_manager->LoadGroups();
    ASSERT_NE(m_manager->GetGroups(), nullptr);
  }

  static HDateTime CutOff() { return HDateTime(2024, 12, 31, 23, 59, 59); }
  std::string Path(const std::string& name = "Tax_YR_Archive_2024.ar") const { return m_folder + "/" + name; }

  std::set<std::string> Ids(std::initializer_list<const char*> names) {
    std::set<std::string> ids;
    for (const char* name : names) ids.insert(m_ids.at(name));
    return ids;
  }
  static std::set<std::string> StoredIds() {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select("select trans_id from trans_table", rows, false, false, false));
    std::set<std::string> ids;
    for (const HRow& row : rows) ids.insert(row[0]);
    return ids;
  }
  static std::string Archived(int acctId) {
    return ScalarOf("select acct_archived from accts_table where acct_id = " + std::to_string(acctId));
  }
  // The kept columns of every trade of the accounts named, in a fixed order.
  static std::vector<HRow> TradeRows(const std::string& accountNames) {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(
        std::string("select a.acct_name, ") + kKeptColumns +
            " from trans_table t, accts_table a where t.acct_id = a.acct_id and a.acct_name IN (" + accountNames +
            ") order by t.sym_name, t.trans_dttrade, t.trans_action",
        rows, false, false, false));
    return std::vector<HRow>(rows.begin(), rows.end());
  }

  std::map<std::string, std::string> m_ids;
  HGroupManager* m_manager = nullptr;
  std::string m_folder;
};

TEST_F(Archive, SettledTradesGoAndEverythingALotStillNeedsStays) {
  BuildTrades();
  const std::set<std::string> settled = Ids({"aaa buy", "aaa sell", "fff buy", "fff sell"});
  // Both replacements carry a disallowed loss.
  for (const char* replacement : {"ccc again", "hhh again"}) {
    const HTaxGroupPair* pair = m_manager->GetGroups()->FindByTransaction(m_ids.at(replacement));
    ASSERT_NE(pair, nullptr) << replacement;
    EXPECT_FALSE(pair->m_BasisSubGroups.empty()) << replacement;
  }
  HArchiveSettings settings;
  std::set<std::string> chosen;
  ASSERT_TRUE(settings.CollectArchivableTrades(CutOff(), chosen));
  EXPECT_EQ(chosen, settled);

  const std::set<std::string> before = StoredIds();
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar")) << settings.GetMessage();
  std::set<std::string> expected;
  for (const std::string& id : before)
    if (!settled.count(id)) expected.insert(id);
  EXPECT_EQ(StoredIds(), expected);
  // The current client's accounts are marked; the second client's is not.
  EXPECT_EQ(Archived(1), "1");
  EXPECT_EQ(Archived(2), "1");
  EXPECT_EQ(Archived(3), "0");

  // The file: enciphered under the data passphrase, the client's accounts,
  // the symbols of the trades and the trades; no temporary file is left.
  EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
  EXPECT_NE(ReadBytes(Path()).substr(0, 4), "ICWV");
  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(Path(), text, GetDataPassphrase()));
  // It names the database it was written in.
  std::string home;
  ASSERT_TRUE(ReadHomeIdentity(*Database::Instance(), home));
  EXPECT_EQ(home.size(), 32u);
  EXPECT_EQ(text.rfind("\t<Database home=\"" + home + "\">\n", 0), 0u);
  std::unique_ptr<HTag> tree = qmtest::ReadTagText(text);
  ASSERT_TRUE(tree);
  std::map<std::string, std::set<std::string>> tables;
  for (HTag* table : tree->GetChildren("table"))
    for (HTag* element : table->GetChildren("element")) {
      const std::string& name = table->GetAttribute("name");
      tables[name].insert(element->GetAttribute(name == "accts_table" ? "acct_id"
                                                : name == "sym_table" ? "sym_name"
                                                                      : "trans_id"));
    }
  EXPECT_EQ(tables["accts_table"], (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(tables["sym_table"], (std::set<std::string>{"AAA", "FFF"}));
  EXPECT_EQ(tables["trans_table"], settled);
}

// The archive is its owner's alone and carries no sign-on name, account
// number or password; a restore keeps the account's own.
TEST_F(Archive, NoSignOnDetailsTravelAndTheFileIsTheOwnersOnly) {
  BuildTrades();
  ASSERT_TRUE(Exec("update accts_table set acct_username = 'trader7', acct_num = 'X-991-204', "
                   "acct_pass = 'hunter2' where acct_id = 1"));
  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar")) << settings.GetMessage();
  EXPECT_EQ(std::filesystem::status(Path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(Path(), text, GetDataPassphrase()));
  for (const char* secret : {"trader7", "X-991-204", "hunter2"}) EXPECT_EQ(text.find(secret), std::string::npos);

  ASSERT_TRUE(settings.Restore(Path())) << settings.GetMessage();
  EXPECT_EQ(ScalarOf("select acct_username from accts_table where acct_id = 1"), "trader7");
  EXPECT_EQ(ScalarOf("select acct_num from accts_table where acct_id = 1"), "X-991-204");

  // Never written through a link.
  std::filesystem::create_symlink(Path(), Path("link.ar"));
  EXPECT_FALSE(settings.Archive(CutOff(), m_folder, "link.ar"));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ar")));
}

TEST_F(Archive, ChosenAccountOnlyAndACutOffBeforeTheFirstTrade) {
  BuildTrades();
  struct Case {
    const char* name;
    int account;
    HDateTime cutOff;
    std::vector<const char*> archived;
    const char* marks;  // accounts 1, 2, 3
  } cases[] = {
      {"account 1", 1, CutOff(), {"aaa buy", "aaa sell"}, "100"},
      {"before the first trade, all", -1, HDateTime(2023, 12, 31, 0, 0, 0), {}, "110"},
      {"before the first trade, one", 2, HDateTime(2023, 12, 31, 0, 0, 0), {}, "010"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Exec("update accts_table set acct_archived = 0"));
    const std::set<std::string> before = StoredIds();
    std::set<std::string> gone;
    for (const char* name : c.archived) gone.insert(m_ids.at(name));
    HArchiveSettings settings;
    settings.SetAccountId(c.account);
    const std::string file = std::string("archive ") + c.name + ".ar";
    ASSERT_TRUE(settings.Archive(c.cutOff, m_folder, file)) << c.name;
    std::set<std::string> expected;
    for (const std::string& id : before)
      if (!gone.count(id)) expected.insert(id);
    EXPECT_EQ(StoredIds(), expected) << c.name;
    EXPECT_EQ(Archived(1) + Archived(2) + Archived(3), c.marks) << c.name;
    std::string text;
    ASSERT_TRUE(ReadEncryptedTextFile(Path(file), text, GetDataPassphrase())) << c.name;
    EXPECT_EQ(text.find("\"trans_table\"") != std::string::npos, !gone.empty()) << c.name;
    EXPECT_NE(text.find("\"accts_table\""), std::string::npos) << c.name;
    // The archived trades' lots are gone from the database; regroup before
    // the next case.
    m_manager->ReloadAndRegroup();
  }
}

TEST_F(Archive, FailuresLeaveTheDatabaseAsItWas) {
  BuildTrades();
  const std::set<std::string> before = StoredIds();
  {
    // An archive folder that cannot be made: a file stands in its place.
    WriteBytes(m_folder + "/blocked", "x");
    HArchiveSettings settings;
    EXPECT_FALSE(settings.Archive(CutOff(), m_folder + "/blocked", "a.ar"));
    EXPECT_EQ(settings.GetMessage(), kUnableToArchive);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/blocked/a.ar"));
    EXPECT_FALSE(settings.Archive(CutOff(), m_folder, "../escape.ar"));
    EXPECT_EQ(StoredIds(), before);
    EXPECT_EQ(Archived(1) + Archived(2), "00");
  }
  {
    // A deletion that fails once the file is complete.
    ASSERT_TRUE(Exec("create trigger refuse_delete before delete on trans_table for each row "
                     "signal sqlstate '45000' set message_text = 'refused'"));
    HArchiveSettings settings;
    EXPECT_FALSE(settings.Archive(CutOff(), m_folder, "kept.ar"));
    ASSERT_TRUE(Exec("drop trigger refuse_delete"));
    EXPECT_EQ(settings.GetMessage(), kUnableToDelete);
    EXPECT_TRUE(std::filesystem::exists(Path("kept.ar")));
    EXPECT_EQ(StoredIds(), before);
    EXPECT_EQ(Archived(1) + Archived(2), "00");
  }
}

TEST_F(Archive, RestoreIntoAFreshDatabaseBringsBackEveryTrade) {
  BuildTrades();
  const std::vector<HRow> archivedRows = [&] {
    std::vector<HRow> rows;
    for (const HRow& row : TradeRows("'Main', 'Ira'"))
      if (row[20] == "AAA" || row[20] == "FFF") rows.push_back(row);
    return rows;
  }();
  ASSERT_EQ(archivedRows.size(), 4u);
  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar"));

  DestroyGroupManager();
  HSymbolCache::Destroy();
  ASSERT_TRUE(qmtest::FreshDatabase());
  UseClient();
  ASSERT_TRUE(qmtest::InsertAccount(5, "Other"));  // the file's accounts get new ids
  qmtest::RecordingProgress progress;
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(Path()));
  EXPECT_EQ(TradeRows("'Main', 'Ira'"), archivedRows);
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where acct_name IN ('Main', 'Ira') and acct_archived = 0 "
                     "and acct_id <> 5"),
            "2");
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name IN ('AAA', 'FFF')"), "2");
  ASSERT_FALSE(progress.Window().Percents().empty());
  EXPECT_EQ(progress.Window().Percents().front(), 5);
  EXPECT_EQ(progress.Window().Percents().back(), 100);
  EXPECT_EQ(progress.Window().Ends(), 1);
}

// What a killed archive left beside its file goes with the next archive
// there: the new file of a process that ended, and the "<file>.tmp" of an
// earlier version when it reads as an archive. A file of that name that is
// the user's, a link of that name, and the new file of a process still
// running stay.
TEST_F(Archive, TheNextArchiveRemovesWhatAKilledOneLeftAndNothingElse) {
  BuildTrades();
  HArchiveSettings first;
  ASSERT_TRUE(first.Archive(CutOff(), m_folder, "first.ar"));
  const std::string archiveText = ReadBytes(Path("first.ar"));
  // A process that has ended.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string deadTemp = ".years.ar.qmnew-" + std::to_string(ended) + "-3";
  const std::string liveTemp = ".years.ar.qmnew-" + std::to_string(::getpid()) + "-999999";
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;  // empty: a link to first.ar
    bool removed;
  };
  const Case cases[] = {
      {"an ended process's new file", deadTemp, "partial", true},
      {"a running process's new file", liveTemp, "partial", false},
      {"an earlier version's temporary archive", "years.ar.tmp", archiveText, true},
      {"the user's file of that name", "mine.ar.tmp", "the user's own notes", false},
      {"a link of that name", "link.ar.tmp", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Path("years.ar"));
    if (c.bytes.empty())
      std::filesystem::create_symlink(Path("first.ar"), Path(c.file));
    else
      WriteBytes(Path(c.file), c.bytes);
    const std::string target = std::string(c.file).find("mine") != std::string::npos ? "mine.ar"
                               : std::string(c.file).find("link") != std::string::npos ? "link.ar"
                                                                                        : "years.ar";
    HArchiveSettings settings;
    ASSERT_TRUE(settings.Archive(CutOff(), m_folder, target)) << settings.GetMessage();
    EXPECT_EQ(!std::filesystem::exists(std::filesystem::symlink_status(Path(c.file))), c.removed);
    EXPECT_EQ(ReadBytes(Path("first.ar")), archiveText);
    std::error_code error;
    std::filesystem::remove(Path(c.file), error);
    std::filesystem::remove(Path(target), error);
  }
  // Nothing else of ours is left in the folder.
  for (const auto& entry : std::filesystem::directory_iterator(m_folder))
    EXPECT_EQ(entry.path().filename().string().find(".qmnew-"), std::string::npos) << entry.path();
}

// A write that the system refuses names the system's reason: nothing is
// archived. (A name too long for the folder's new file stands in for a full
// disk, whose reason reaches the message the same way.)
TEST_F(Archive, AFileThatCannotBeWrittenSaysWhy) {
  BuildTrades();
  const std::set<std::string> before = StoredIds();
  const std::string name = std::string(240, 'n') + ".ar";
  HArchiveSettings settings;
  EXPECT_FALSE(settings.Archive(CutOff(), m_folder, name));
  EXPECT_EQ(settings.GetMessage(), std::string(kUnableToArchive) + ".\nThe archive file " + Path(name) +
                                       " could not be written: File name too long. Nothing was archived.");
  EXPECT_EQ(StoredIds(), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder), std::filesystem::directory_iterator()), 0);
}

// A database that cannot be read while an archive file is checked is told
// as that, not as a fault of the file.
TEST_F(Archive, ARestoreThatCannotReadTheDatabaseSaysSoNotThatTheFileIsBad) {
  BuildTrades();
  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "years.ar"));
  ASSERT_TRUE(Exec("rename table trans_table to trans_table_away"));
  HArchiveSettings restore;
  const bool restored = restore.Restore(Path("years.ar"));
  ASSERT_TRUE(Exec("rename table trans_table_away to trans_table"));
  EXPECT_FALSE(restored);
  EXPECT_EQ(restore.GetMessage(),
            "Unable to restore archived data.\nThe database could not be read to check the file against it (the "
            "database's table \"trans_table\" could not be read). Nothing was restored.");
}

TEST_F(Archive, AFailingTableLeavesNothingOfTheFile) {
  BuildTrades();
  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar"));
  DestroyGroupManager();
  HSymbolCache::Destroy();
  ASSERT_TRUE(qmtest::FreshDatabase());
  UseClient();
  const std::string accounts = ScalarOf("select count(*) from accts_table");
  ASSERT_TRUE(Exec("create trigger refuse_insert before insert on trans_table for each row "
                   "signal sqlstate '45000' set message_text = 'refused'"));
  qmtest::RecordingProgress progress;
  HArchiveSettings restore;
  EXPECT_FALSE(restore.Restore(Path()));
  ASSERT_TRUE(Exec("drop trigger refuse_insert"));
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), accounts);
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name IN ('AAA', 'FFF')"), "0");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  EXPECT_EQ(progress.Window().Ends(), 1);
}

// Restoring an archive whose trades the accounts hold already (restored
// before, or archived by a run whose deletion never committed) stores none
// of them again; the user is told and asked first, No being the default.
TEST_F(Archive, TradesTheAccountsHoldAlreadyAreNotRestoredAgain) {
  BuildTrades();
  const std::set<std::string> all = StoredIds();
  {
    // A deletion that fails once the file is complete: the file stays and
    // every trade with it.
    ASSERT_TRUE(Exec("create trigger refuse_delete before delete on trans_table for each row "
                     "signal sqlstate '45000' set message_text = 'refused'"));
    HArchiveSettings settings;
    EXPECT_FALSE(settings.Archive(CutOff(), m_folder, "unfinished.ar"));
    ASSERT_TRUE(Exec("drop trigger refuse_delete"));
    ASSERT_EQ(StoredIds(), all);
  }
  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar")) << settings.GetMessage();
  const std::string everything = std::to_string(all.size());
  qmtest::RecordingProgress progress;

  // The first restore brings the four trades back without a question.
  qmtest::Messages().Clear();
  HArchiveSettings first;
  ASSERT_TRUE(first.Restore(Path()));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), everything);
  const std::vector<HRow> restored = TradeRows("'Main', 'Ira'");

  struct Case {
    const char* file;
    int answer;
  } cases[] = {
      {"Tax_YR_Archive_2024.ar", platform::kIdNo},
      {"Tax_YR_Archive_2024.ar", platform::kIdYes},
      {"unfinished.ar", platform::kIdNo},
      {"unfinished.ar", platform::kIdYes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.answer == platform::kIdYes ? " yes" : " no"));
    ASSERT_TRUE(Exec("update accts_table set acct_archived = 1 where acct_id IN (1, 2)"));
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(c.answer);
    HArchiveSettings again;
    EXPECT_EQ(again.Restore(Path(c.file)), c.answer == platform::kIdYes);
    EXPECT_EQ(again.WasCancelled(), c.answer == platform::kIdNo);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    const auto& asked = qmtest::Messages().Messages()[0];
    EXPECT_EQ(asked.text.rfind("4 of the 4 transaction(s) in this archive are already in the account(s) \"Main\", "
                               "\"Ira\"",
                               0),
              0u)
        << asked.text;
    EXPECT_NE(asked.flags & platform::kMbYesNo, 0u);
    EXPECT_NE(asked.flags & platform::kMbDefButton2, 0u);
    // Never a trade twice; Yes restores the rest (here the accounts'
    // archive marks).
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), everything);
    EXPECT_EQ(TradeRows("'Main', 'Ira'"), restored);
    EXPECT_EQ(Archived(1) + Archived(2), c.answer == platform::kIdYes ? "00" : "11");
    // The question names what is left: here the accounts' archive marks.
    EXPECT_NE(asked.text.find("Left to restore: the archived mark of the account(s) \"Main\", \"Ira\""),
              std::string::npos)
        << asked.text;
    EXPECT_NE(asked.text.find("Restore the rest of the archive?"), std::string::npos) << asked.text;
  }

  // Nothing is left once the accounts hold every trade and are not marked:
  // the user is told so, nothing is asked and nothing runs.
  for (const char* file : {"Tax_YR_Archive_2024.ar", "unfinished.ar"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Archived(1) + Archived(2), "00");
    qmtest::Messages().Clear();
    const int jobs = progress.Window().Ends();
    HArchiveSettings again;
    EXPECT_FALSE(again.Restore(Path(file)));
    EXPECT_FALSE(again.WasCancelled());
    EXPECT_TRUE(again.WasReported());
    EXPECT_TRUE(again.NothingWasLeft());
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    const auto& told = qmtest::Messages().Messages()[0];
    EXPECT_EQ(told.text.rfind("All 4 transaction(s) in this archive are already in the account(s) \"Main\", \"Ira\"",
                              0),
              0u)
        << told.text;
    EXPECT_NE(told.text.find("Nothing else of the archive is left to restore"), std::string::npos) << told.text;
    EXPECT_EQ(told.flags & platform::kMbYesNo, 0u);
    EXPECT_EQ(progress.Window().Ends(), jobs);
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), everything);
    EXPECT_EQ(TradeRows("'Main', 'Ira'"), restored);
  }
}

// The trades of an archive whose deletion never committed are found
// however their ids lie: close together, or far apart; a stored trade whose
// id lies among theirs but that the archive does not hold is not one of them.
TEST_F(Archive, HeldTradesAreFoundWhereverTheirIdsLie) {
  for (const bool farApart : {false, true}) {
    SCOPED_TRACE(farApart ? "far apart" : "close together");
    ASSERT_TRUE(Exec("delete from trans_table"));
    ASSERT_TRUE(Exec("update accts_table set acct_archived = 0"));
    ASSERT_FALSE(Trade("AAA", TransActionBuy, 100, 10, "2024-01-10 12:00:00").empty());
    // Kept: bought in 2025, its id between the archived trades' ids.
    ASSERT_FALSE(Trade("CCC", TransActionBuy, 100, 10, "2025-01-10 12:00:00").empty());
    if (farApart) ASSERT_TRUE(Exec("alter table trans_table auto_increment = 5000000"));
    ASSERT_FALSE(Trade("AAA", TransActionSale, 100, 12, "2024-03-10 12:00:00").empty());
    ASSERT_FALSE(Trade("BBB", TransActionBuy, 100, 10, "2024-02-10 12:00:00").empty());
    ASSERT_FALSE(Trade("BBB", TransActionSale, 100, 12, "2024-04-10 12:00:00").empty());
    EXPECT_EQ(ScalarOf("select max(trans_id) - min(trans_id) > 100000 from trans_table"), farApart ? "1" : "0");
    m_manager = CreateGroupManager();
    m_manager->LoadGroups();
    ASSERT_TRUE(Exec("create trigger refuse_delete before delete on trans_table for each row "
                     "signal sqlstate '45000' set message_text = 'refused'"));
    HArchiveSettings settings;
    settings.SetAccountId(1);
    EXPECT_FALSE(settings.Archive(CutOff(), m_folder, "unfinished.ar"));
    ASSERT_TRUE(Exec("drop trigger refuse_delete"));
    DestroyGroupManager();
    m_manager = nullptr;

    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdNo);
    HArchiveSettings restore;
    EXPECT_FALSE(restore.Restore(Path("unfinished.ar")));
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    const std::string& told = qmtest::Messages().Messages()[0].text;
    EXPECT_EQ(told.rfind("All 4 transaction(s) in this archive are already in the account(s) \"Main\"", 0), 0u)
        << told;
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "5");
  }
}

// A trade entered by hand that looks like an archived one (the same
// symbol, date, action, quantity and price) is a different trade: nothing
// is asked and every archived trade comes back beside it.
TEST_F(Archive, ATradeAlikeEnteredByHandIsNoArchivedTrade) {
  ASSERT_FALSE(Trade("AAA", TransActionBuy, 100, 10, "2024-01-10 12:00:00").empty());
  ASSERT_FALSE(Trade("AAA", TransActionBuy, 100, 10, "2024-01-10 12:00:00").empty());
  ASSERT_FALSE(Trade("AAA", TransActionSale, 200, 12, "2024-03-10 12:00:00").empty());
  m_manager = CreateGroupManager();
  m_manager->LoadGroups();
  HArchiveSettings settings;
  settings.SetAccountId(1);
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar")) << settings.GetMessage();
  ASSERT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  // A buy alike entered by hand.
  ASSERT_FALSE(Trade("AAA", TransActionBuy, 100, 10, "2024-01-10 12:00:00").empty());
  qmtest::RecordingProgress progress;
  qmtest::Messages().Clear();
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(Path()));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_action = " + std::to_string(TransActionBuy)), "3");
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "4");
  // Each restored trade records the archive trade it is; restored again,
  // nothing is left to restore.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_restored_from IS NOT NULL"), "3");
  HArchiveSettings again;
  EXPECT_FALSE(again.Restore(Path()));
  EXPECT_TRUE(again.NothingWasLeft());
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "4");
}

// Every stored field of every trade of the account, the trade id left out
// (a restore gives new ids), one line per trade in a fixed order.
std::vector<std::string> StoredTradeDump(int acctId) {
  DBQueryResult rows;
  EXPECT_TRUE(Database::Instance()->Select("select * from trans_table where acct_id = " + std::to_string(acctId),
                                           rows, false, false, false));
  const std::vector<std::string>& fields = rows.getFields();
  std::vector<std::string> lines;
  for (const HRow& row : rows) {
    std::string line;
    for (size_t i = 0; i < fields.size() && i < row.size(); ++i)
      // The id, and the archive id a restore records, are the store's own.
      if (fields[i] != "trans_id" && fields[i] != "trans_restored_from") line += fields[i] + "=" + row[i] + "|";
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A trade booked at the broker's figure rather than quantity x price less
// fees, and stored values a recomputation would not give back (the change
// date of an old edit), come back from an archive exactly as they were.
TEST_F(Archive, ARestoreGivesBackEveryStoredFieldAsItWas) {
  BuildTrades();
  struct Booked {
    const char* trade;
    const char* total;  // stored, in millionths
  } booked[] = {
      {"aaa sell", "1199970000"},  // 100 x 12 = 1,200.00 by the fields
      {"aaa buy", "1000040000"},   // 100 x 10 = 1,000.00 by the fields
      {"fff sell", "59990000"},    // account 2: 10 x 6 = 60.00 by the fields
  };
  for (const Booked& b : booked)
    ASSERT_TRUE(Exec(std::string("update trans_table set trans_total = ") + b.total +
                     ", trans_commission = 30000, trans_sec_fee = 20000, trans_change_date = '2024-04-02 09:15:00' "
                     "where trans_id = " + m_ids.at(b.trade)));
  const std::vector<std::string> main = StoredTradeDump(1), ira = StoredTradeDump(2);
  ASSERT_FALSE(main.empty());

  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar")) << settings.GetMessage();
  ASSERT_EQ(ScalarOf("select count(*) from trans_table where trans_id = " + m_ids.at("aaa sell")), "0");
  qmtest::RecordingProgress progress;
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(Path())) << restore.GetMessage();
  EXPECT_EQ(StoredTradeDump(1), main);
  EXPECT_EQ(StoredTradeDump(2), ira);
}

// The file is checked against the text it was written from, not read into
// a tree again: every value the text carries must read back from the file
// exactly as stored, whatever characters it holds (the escaped ones, blanks
// at either end, line breaks, texts that look like escapes, letters beyond
// ASCII), in the trades as in the accounts.
TEST_F(Archive, EveryValueOfTheFileReadsBackAsStored) {
  BuildTrades();
  const struct {
    const char* trade;
    const char* note;
  } notes[] = {
      {"aaa buy", "say \"hi\" & <b>bye</b>"},
      {"aaa sell", "  blanks at both ends\t "},
      {"fff buy", "&amp; &lt; &quot; stay as written; a=\"b\" c=\""},
      {"fff sell", "line one\nline two\r\n\u00e9t\u00e9 \u20ac \"/>"},
  };
  for (const auto& n : notes)
    ASSERT_TRUE(Exec("update trans_table set trans_note_user = " + SqlText(n.note) +
                     " where trans_id = " + m_ids.at(n.trade)))
        << n.trade;
  ASSERT_TRUE(Exec("update accts_table set acct_name = " + SqlText("Main \"<joint>\" & co") +
                   " where acct_id = 1"));
  auto rowsById = [](const std::string& sql) {
    DBQueryResult rows;
    EXPECT_TRUE(Database::Instance()->Select(sql, rows, false, false, false));
    std::map<std::string, std::map<std::string, std::string>> byId;
    for (const HRow& row : rows)
      for (size_t i = 0; i < rows.getFields().size() && i < row.size(); ++i) byId[row[0]][rows.getFields()[i]] = row[i];
    return byId;
  };
  const auto trades = rowsById("select * from trans_table where trans_id IN (" + m_ids.at("aaa buy") + ", " +
                               m_ids.at("aaa sell") + ", " + m_ids.at("fff buy") + ", " + m_ids.at("fff sell") + ")");
  const auto accounts = rowsById("select acct_id, acct_name, client_id from accts_table where acct_id IN (1, 2)");
  ASSERT_EQ(trades.size(), 4u);

  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "Tax_YR_Archive_2024.ar")) << settings.GetMessage();
  std::string text;
  bool plain = true;
  ASSERT_TRUE(ReadArchiveText(Path(), text, plain));
  EXPECT_FALSE(plain);
  std::unique_ptr<HTag> tree = qmtest::ReadTagText(text);
  ASSERT_TRUE(tree);
  std::map<std::string, std::map<std::string, std::string>> fileTrades, fileAccounts;
  for (HTag* table : tree->GetChildren("table")) {
    const std::string& name = table->GetAttribute("name");
    for (HTag* element : table->GetChildren("element")) {
      if (name == "trans_table")
        for (const auto& [column, value] : trades.begin()->second)
          fileTrades[element->GetAttribute("trans_id")][column] = element->GetAttribute(column);
      if (name == "accts_table")
        for (const auto& [column, value] : accounts.begin()->second)
          fileAccounts[element->GetAttribute("acct_id")][column] = element->GetAttribute(column);
    }
  }
  EXPECT_EQ(fileTrades, trades);
  EXPECT_EQ(fileAccounts, accounts);
  for (const auto& n : notes) EXPECT_EQ(fileTrades[m_ids.at(n.trade)]["trans_note_user"], n.note) << n.trade;
}

TEST_F(Archive, PassphrasesPlainFilesAndDamagedFiles) {
  BuildTrades();
  // Written under the built-in passphrase, restored after the setting changed.
  HArchiveSettings settings;
  ASSERT_TRUE(settings.Archive(CutOff(), m_folder, "builtin.ar"));
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strDataPassphraseKey,
                                                            "a passphrase of our own"));
  ASSERT_TRUE(Exec("delete from accts_table where acct_id = 2"));  // comes back with its trades
  qmtest::RecordingProgress progress;
  {
    HArchiveSettings restore;
    ASSERT_TRUE(restore.Restore(Path("builtin.ar")));
    EXPECT_EQ(ScalarOf("select count(*) from trans_table t, accts_table a where t.acct_id = a.acct_id and "
                       "a.acct_name = 'Ira'"),
              "2");
  }
  // New archives use the setting.
  m_manager->ReloadAndRegroup();
  HArchiveSettings again;
  ASSERT_TRUE(again.Archive(CutOff(), m_folder, "own.ar"));
  std::string text;
  EXPECT_FALSE(ReadEncryptedTextFile(Path("own.ar"), text, g_strDataPassphrase));
  EXPECT_TRUE(ReadEncryptedTextFile(Path("own.ar"), text, "a passphrase of our own"));

  // Files that do not open, each told for what is wrong with it: another
  // passphrase, cut short, a changed byte, none, empty, a text, a plain
  // archive cut short or one with bytes after its data.
  const std::string good = ReadBytes(Path("own.ar"));
  std::string changed = good;
  changed[changed.size() / 2] ^= 0x20;
  ASSERT_TRUE(WriteEncryptedTextFile(Path("foreign.ar"), text, "somebody else's"));
  WriteBytes(Path("cut.ar"), good.substr(0, good.size() - 7));
  WriteBytes(Path("changed.ar"), changed);
  WriteBytes(Path("empty.ar"), "");
  WriteBytes(Path("text.ar"), "<Database><table name=\"accts_table\">");
  std::string plainText = "ICWV";
  for (int i = 0; i < 4; ++i) plainText.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
  plainText += text;
  WriteBytes(Path("plaincut.ar"), plainText.substr(0, plainText.size() - 10));
  WriteBytes(Path("plainlong.ar"), plainText + "more");
  const struct {
    const char* name;
    const char* fault;
  } cases[] = {
      {"foreign.ar", "The file is not a tax archive of this program, or it was written under another passphrase."},
      {"cut.ar", "The file is cut short: it ends before its data does."},
      {"changed.ar", "The file is damaged: its contents changed since it was written."},
      {"missing.ar", "The file cannot be read."},
      {"empty.ar", "The file is empty."},
      {"text.ar", "The file is not a tax archive: it holds plain text."},
      {"plaincut.ar", "The file is cut short: it ends before its data does."},
      {"plainlong.ar", "The file is damaged: it holds more than its data."},
  };
  const std::string trades = ScalarOf("select count(*) from trans_table");
  for (const auto& c : cases) {
    const std::string name = c.name;
    qmtest::Messages().Clear();
    HArchiveSettings restore;
    EXPECT_FALSE(restore.Restore(Path(name))) << name;
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << name;
    EXPECT_EQ(qmtest::Messages().Messages()[0].text,
              std::string(kCannotParse) + "\n" + c.fault + "\n\n" + Path(name))
        << name;
    EXPECT_TRUE(restore.WasReported()) << name;
    EXPECT_NE(qmtest::Messages().Messages()[0].flags & platform::kMbIconError, 0u) << name;
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades) << name;
  }

  // A plain archive: refused on No, restored on Yes.
  std::string plain = "ICWV";
  for (int i = 0; i < 4; ++i) plain.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
  plain += text;
  WriteBytes(Path("plain.ar"), plain);
  for (int answer : {platform::kIdNo, platform::kIdYes}) {
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(answer);
    HArchiveSettings restore;
    EXPECT_EQ(restore.Restore(Path("plain.ar")), answer == platform::kIdYes);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_NE(qmtest::Messages().Messages()[0].text.find("neither encrypted nor authenticated"), std::string::npos);
    EXPECT_EQ(ScalarOf("select count(*) from trans_table"),
              answer == platform::kIdYes ? std::to_string(std::stoi(trades) + 4) : trades);
  }
}

}  // namespace
