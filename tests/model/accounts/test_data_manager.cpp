#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/EventTable.h"
#include "platform/MessageBox.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "screens/HPageData.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kFullList = {
    "cur_table",        "accts_table",      "acct_1099_table", "acct_rpt_pref_table", "exch_table",
    "sym_table",        "trans_table",      "position_table",  "mutual_fund_table",   "event_table",
    "tax_family_table", "corp_event_table", "port_table",      "grp_table",           "cb_adj_table",
    "ws_adj_table",     "m2m_event_table",  "m2m_trans_table", "provider_table",      "ca_trans_table",
};

int Count(const std::string& sql) { return StrToInt(ScalarOf(sql)); }

// The dump text of the tables: two equal snapshots mean equal data.
std::string Snapshot(const std::vector<std::string>& tables) {
  std::ostringstream out;
  EXPECT_TRUE(Database::Instance()->dumpTables(out, tables));
  return out.str();
}

// A dump writes an empty date and no date alike, and the database library
// loads both back as the zero date: data that went through a dump once reads
// the same after every further dump and load. Brings the tables there.
void Normalize() {
  std::stringstream dump(Snapshot(DBCreator::CreationOrder()));
  ASSERT_TRUE(LoadDumpText(dump));
}

// Every table but the import profiles, whose built-in rows carry the date the
// database was created.
std::vector<std::string> AllDataTables() {
  std::vector<std::string> tables;
  for (const std::string& name : DBCreator::CreationOrder())
    if (name != "imp_profile_table") tables.push_back(name);
  return tables;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The text inside an encrypted data file; "<unreadable>" when it does not open.
std::string Decrypt(const std::string& path, const std::string& passphrase = GetDataPassphrase()) {
  std::string text;
  if (!ReadEncryptedTextFile(path, text, passphrase)) return "<unreadable>";
  return text;
}

// True when only the file's owner may read and write it.
bool OwnerOnly(const std::string& path) {
  return fs::status(path).permissions() == (fs::perms::owner_read | fs::perms::owner_write);
}

// Queues the same typed text for the next questions.
void TypeText(const std::string& text, int times) {
  for (int i = 0; i < times; ++i) qmtest::Messages().AnswerText(text);
}

// Every question asked so far was for a passphrase, hidden while typed.
void ExpectOnlyPassphraseQuestions() {
  for (const auto& asked : qmtest::Messages().Questions()) {
    EXPECT_TRUE(asked.secret) << asked.prompt;
    EXPECT_EQ(asked.caption, "Backup passphrase");
  }
}

// The user's passphrase of the backups with credentials in these tests.
const char* const kBackupPassphrase = "correct horse battery staple";

std::vector<std::string> SafetyDumps() {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(GetDataFolderPath(), error))
    if (entry.path().filename().string().rfind("Old_QM_Backup_", 0) == 0) files.push_back(entry.path().string());
  return files;
}

// The "element" children of the named table in a dump tree.
std::vector<HTag*> Elements(HTag* tree, const std::string& table) {
  for (HTag* t : tree->GetChildren("table"))
    if (t->GetAttribute("name") == table) return t->GetChildren("element");
  return {};
}

// Records what the data manager shows; RunModal waits like the dialog does.
class RecordingProgress : public HDataProgress {
 public:
  void SetCaption(const std::string& caption) override { m_caption = caption; }
  void SetPercent(int percent) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_percents.push_back(percent);
    if (std::this_thread::get_id() == m_uiThread) m_fromUiThread = true;
    m_changed.notify_all();
  }
  void RunModal() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_modalRuns;
    m_changed.wait(lock, [this] { return !m_percents.empty() && m_percents.back() == 100; });
  }

  std::string m_caption;
  std::vector<int> m_percents;
  int m_modalRuns = 0;
  bool m_fromUiThread = false;
  std::thread::id m_uiThread = std::this_thread::get_id();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
};

class DataManagerTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    for (const std::string& file : SafetyDumps()) fs::remove(file);
  }
  void TearDown() override {
    Database::Instance()->EndTransaction(2);
    HDataManager::Destroy();
    HSymbolCache::Destroy();
    HSession::Destroy();
    DestroyPageData();
  }

  HDataManager* Manager() { return HDataManager::Instance(); }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  // Starts the program over on a new, empty database (another installation).
  void NewDatabase() {
    HDataManager::Destroy();
    HSymbolCache::Destroy();
    HSession::Destroy();
    ASSERT_TRUE(qmtest::FreshDatabase());
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }

  // Client 1 ("default"): accounts 1 "Main" (broker None) and 2 "Ira" (broker
  // 2000) with credentials; trades 101 (buy), 102 (sell), 103 (a duplicate of
  // 101) in Main and 104 in Ira; a group, a fund row, an option event, a
  // mark-to-market event with its trade pair, a tracked position, a broker
  // position, a 1099 row and report methods. Client 2 ("second"): account 3
  // "Theirs" with trade 201. A symbol whose name holds an apostrophe, a user
  // import profile, and changed preferences of both clients.
  static void SeedData() {
    ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name, brok_order, brok_ofx_url, brok_org, brok_fid, "
                     "brok_bid, brok_ofx_ver, brok_appid, brok_appver) values (2000, 'Brk', 1, "
                     "'https://ofx.example', 'ORG', 'FID', 'BID', 2, 'APP', '0900')"));
    ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                     "values (2, 'second', 'second', 1)"));
    ASSERT_TRUE(Exec("insert into client_pref_table (client_id, pref_id, pref_value) "
                     "select 2, pref_id, pref_value from client_pref_table where client_id = 1"));
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'lifo' where client_id = 2 and pref_id = 1"));
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = '4' where client_id = 1 and pref_id = 8"));
    // A research page of its own (an empty one reads as the default page).
    ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'https://research.example/%s' "
                     "where pref_id = 6"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Ira", 2000));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Theirs", 1010, 2));
    ASSERT_TRUE(Exec("update accts_table set acct_num = 'N-1', acct_username = 'user1', acct_pass = 'secret1' "
                     "where acct_id = 1"));
    ASSERT_TRUE(Exec("update accts_table set acct_num = 'N-2', acct_username = 'user2', acct_pass = 'secret2' "
                     "where acct_id = 2"));
    ASSERT_TRUE(Exec("insert into acct_rpt_pref_table values (1, 1, 0, 1), (1, 1, 1, 1), (2, 2, 0, 2)"));
    ASSERT_TRUE(Exec("insert into acct_1099_table (acct_id, sec_type_grp, buys_total, sales_total) "
                     "values (1, 0, 5000000, 7000000)"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price) values "
                     "('ACME', 'ACME', 0, 15000000), ('O&apos;NEIL', 'ON', 0, 1000000)"));
    AddTrans(101, 1, "ACME", 0, 0, "first buy");
    AddTrans(102, 1, "ACME", 2, 0, "sold \"all\" & done");
    AddTrans(103, 1, "ACME", 0, 101, "");
    AddTrans(104, 2, "O&apos;NEIL", 0, 0, "");
    AddTrans(201, 3, "ACME", 0, 0, "theirs");
    ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close) values (7, 1000000, 2000000, 0, 0, 1, 101, 102)"));
    ASSERT_TRUE(Exec("insert into mutual_fund_table (trans_id, fund_div_pay_type, fund_div_tax) values (101, 1, 1)"));
    ASSERT_TRUE(Exec("insert into event_table (event_id, event_type, event_date, event_qty, trans_id) "
                     "values (3, 1, '2009-02-01', 1000000, 102)"));
    ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (4, '2009-12-31', 1)"));
    ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (4, 101, 102)"));
    ASSERT_TRUE(Exec("insert into position_table (pos_id, pos_date, sym_name, acct_id, pos_type, pos_ocm, "
                     "pos_entry_price, trans_id) values (9, '2009-01-15', 'ACME', 1, 1, 1, 12000000, 101)"));
    ASSERT_TRUE(Exec("insert into port_table (acct_id, sym_name, port_type, port_open_qty, port_last_qty, "
                     "port_value) values (1, 'ACME', 1, 1000000, 1000000, 15000000)"));
    ASSERT_TRUE(Exec("insert into imp_profile_table (imp_profile_name, imp_heading_row, imp_heading_col, "
                     "imp_data_row, imp_data_col, imp_brok_id) values ('Mine', 1, 0, 2, 0, 2000)"));
    ASSERT_TRUE(Exec("insert into imp_transtype_table (imp_profile_name, imp_file_type, imp_qm_type) "
                     "values ('Mine', 'BOUGHT', 0)"));
    Normalize();
  }

  static void AddTrans(int id, int account, const std::string& symbol, int action, int refId,
                       const std::string& note) {
    ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_note_user, "
                     "trans_dup, trans_ref_id) values (" +
                     std::to_string(id) + ", " + std::to_string(action) + ", 1, 1, 1000000, 12000000, " +
                     "'2009-01-15 10:30:00', 12000000, " + std::to_string(account) + ", '" + symbol + "', '" +
                     StoredNote(note) + "', " + (refId ? "1, " + std::to_string(refId) : "0, NULL") + ")"));
  }
  // The stored form of a note (double quotes as &quot;).
  static std::string StoredNote(std::string text) {
    std::string out;
    for (char c : text) out += c == '"' ? std::string("&quot;") : std::string(1, c);
    return out;
  }

  std::string m_folder;
};

// ---------------------------------------------------------------------------
// Table lists

TEST_F(DataManagerTest, TableListsKeepTheirOrderAndOnlyExistingTables) {
  std::vector<std::string> full, reduced;
  ASSERT_TRUE(Manager()->GetTableList(full, true));
  EXPECT_EQ(full, kFullList);
  ASSERT_TRUE(Manager()->GetTableList(reduced, false));
  EXPECT_EQ(reduced, (std::vector<std::string>{"accts_table", "acct_1099_table", "acct_rpt_pref_table",
                                               "sym_table", "tax_family_table", "corp_event_table", "trans_table",
                                               "mutual_fund_table", "position_table", "event_table", "grp_table",
                                               "m2m_event_table", "m2m_trans_table", "provider_table",
                                               "ca_trans_table"}));

  ASSERT_TRUE(Exec("drop table provider_table"));
  ASSERT_TRUE(Manager()->GetTableList(full, true));
  std::vector<std::string> expected = kFullList;
  expected.erase(std::find(expected.begin(), expected.end(), "provider_table"));
  EXPECT_EQ(full, expected);
}

// ---------------------------------------------------------------------------
// Backup and restore

TEST_F(DataManagerTest, BackupThenRestoreGivesTheSameData) {
  SeedData();
  const std::string before = Snapshot(kFullList);
  // The passphrase and its confirmation, then the restore's question.
  TypeText(kBackupPassphrase, 3);
  ASSERT_TRUE(Manager()->Backup(m_folder, "full.bk", true));
  EXPECT_EQ(Manager()->GetBackupFolder(), m_folder);
  ASSERT_TRUE(fs::exists(Path("full.bk")));
  EXPECT_TRUE(OwnerOnly(Path("full.bk")));

  // Changes after the backup: an account and its trades gone, a new trade, a
  // new price.
  ASSERT_TRUE(Exec("delete from accts_table where acct_id = 2"));
  AddTrans(150, 1, "ACME", 0, 0, "after the backup");
  ASSERT_TRUE(Exec("update sym_table set sym_cur_price = 99000000 where sym_name = 'ACME'"));
  ASSERT_NE(Snapshot(kFullList), before);

  RecordingProgress progress;
  Manager()->SetProgress(&progress);
  ASSERT_TRUE(Manager()->Restore(Path("full.bk")));
  EXPECT_EQ(Snapshot(kFullList), before);
  EXPECT_EQ(HSession::Instance()->GetClientName(), "default");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  // The credentials came back with the rest.
  EXPECT_EQ(ScalarOf("select concat(acct_num, '/', acct_username, '/', acct_pass) from accts_table "
                     "where acct_id = 2"),
            "N-2/user2/secret2");
  EXPECT_EQ(qmtest::Messages().Questions().size(), 3u);
  EXPECT_EQ(qmtest::Messages().PendingTexts(), 0u);
  ExpectOnlyPassphraseQuestions();

  // The worker reported through the progress, ending at 100.
  EXPECT_EQ(progress.m_caption, "Restoring data...");
  EXPECT_EQ(progress.m_modalRuns, 1);
  EXPECT_EQ(progress.m_percents, (std::vector<int>{15, 100}));
  EXPECT_FALSE(progress.m_fromUiThread);

  // What the restore replaced is in a safety dump: the trade added after the
  // backup.
  ASSERT_FALSE(Manager()->GetLastSafetyDump().empty());
  const std::string safety = Decrypt(Manager()->GetLastSafetyDump());
  EXPECT_NE(safety.find("after the backup"), std::string::npos);
}

// Cancel pressed as soon as the restore offers it: the load stops and rolls
// back, the data stays as it was, and the failure says it was cancelled.
TEST_F(DataManagerTest, ACancelledRestoreLeavesTheDataAsItWas) {
  class CancellingProgress : public RecordingProgress {
   public:
    void OfferCancel() override { m_cancel = true; }
    bool CancelRequested() const override { return m_cancel; }
    std::atomic<bool> m_cancel{false};
  };
  SeedData();
  TypeText(kBackupPassphrase, 3);
  ASSERT_TRUE(Manager()->Backup(m_folder, "full.bk", true));
  AddTrans(150, 1, "ACME", 0, 0, "after the backup");
  const std::string before = Snapshot(kFullList);

  CancellingProgress progress;
  Manager()->SetProgress(&progress);
  EXPECT_FALSE(Manager()->Restore(Path("full.bk")));
  EXPECT_TRUE(progress.m_cancel);
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::Canceled);
  EXPECT_EQ(Snapshot(kFullList), before);
  EXPECT_EQ(progress.m_percents.back(), 100);
}

TEST_F(DataManagerTest, BackupCarriesCredentialsOnlyWhenAsked) {
  SeedData();
  TypeText(kBackupPassphrase, 2);
  ASSERT_TRUE(Manager()->Backup(m_folder, "with.bk", true));
  ASSERT_EQ(qmtest::Messages().Questions().size(), 2u);
  // Without credentials nothing is asked, and the data passphrase opens it.
  ASSERT_TRUE(Manager()->Backup(m_folder, "without.bk", false));
  EXPECT_EQ(qmtest::Messages().Questions().size(), 2u);
  // With them, the program's own passphrase does not open the file.
  EXPECT_EQ(Decrypt(Path("with.bk")), "<unreadable>");

  for (const bool keep : {true, false}) {
    auto tree = qmtest::ReadTagText(keep ? Decrypt(Path("with.bk"), kBackupPassphrase) : Decrypt(Path("without.bk")));
    ASSERT_NE(tree, nullptr);
    std::vector<HTag*> accounts = Elements(tree.get(), "accts_table");
    ASSERT_EQ(accounts.size(), 3u);
    for (HTag* account : accounts) {
      const std::string id = account->GetAttribute("acct_id");
      EXPECT_FALSE(account->GetAttribute("acct_name").empty());
      for (const char* column : {"acct_pass", "acct_num", "acct_username"}) {
        const std::string stored = ScalarOf(std::string("select ifnull(") + column +
                                            ", '') from accts_table where acct_id = " + id);
        EXPECT_EQ(account->GetAttribute(column), keep ? stored : "") << column << " of " << id;
      }
    }
    // The rest of the data is there either way.
    EXPECT_EQ(Elements(tree.get(), "trans_table").size(), 5u);
  }

  // A backup without credentials restores with them empty, without a question.
  ASSERT_TRUE(Manager()->Restore(Path("without.bk")));
  EXPECT_EQ(Count("select count(*) from accts_table"), 3);
  EXPECT_EQ(Count("select count(*) from accts_table where ifnull(acct_pass, '') <> '' or "
                  "ifnull(acct_num, '') <> '' or ifnull(acct_username, '') <> ''"),
            0);
  EXPECT_EQ(qmtest::Messages().Questions().size(), 2u);
  ExpectOnlyPassphraseQuestions();
}

// The copy prepared for mailing carries no account number, sign-on name,
// password or tax id, and is its owner's alone; the user's own backup
// without credentials keeps the tax ids.
TEST_F(DataManagerTest, TheMailedCopyCarriesNoTaxIdAndIsTheOwnersAlone) {
  SeedData();
  ASSERT_TRUE(Exec("update accts_table set acct_tax_id = '123-45-6789' where acct_id IN (1, 2)"));
  const std::string mailed = Path("mailed.bk");
  ASSERT_TRUE(Manager()->WriteBackupFile(mailed, kFullList, false));
  ASSERT_TRUE(Manager()->Backup(m_folder, "own.bk", false));
  for (const std::string& file : {mailed, Path("own.bk")}) {
    EXPECT_TRUE(OwnerOnly(file)) << file;
    const std::string text = Decrypt(file);
    ASSERT_NE(text, "<unreadable>") << file;
    for (const char* secret : {"N-1", "user1", "secret1"}) EXPECT_EQ(text.find(secret), std::string::npos) << file;
    EXPECT_EQ(text.find("123-45-6789") == std::string::npos, file == mailed) << file;
  }
  auto tree = qmtest::ReadTagText(Decrypt(mailed));
  ASSERT_NE(tree, nullptr);
  for (HTag* account : Elements(tree.get(), "accts_table")) EXPECT_EQ(account->GetAttribute("acct_tax_id"), "");
}

TEST_F(DataManagerTest, RestoreWithoutAClientToSelectAgainSaysSo) {
  SeedData();
  ASSERT_TRUE(Manager()->Backup(m_folder, "full.bk", false));
  ASSERT_TRUE(Exec("delete from trans_table where trans_id = 104"));
  HSession::Destroy();  // no client is current

  EXPECT_FALSE(Manager()->Restore(Path("full.bk")));
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::ClientNotSelected);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Cannot load new data.");
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, 0x10u);
  // The data itself is back.
  EXPECT_EQ(Count("select count(*) from trans_table where trans_id = 104"), 1);
}

TEST_F(DataManagerTest, GroupingsThatCannotBeOpenedAreReported) {
  ASSERT_TRUE(Manager()->OpenGroupings());
  EXPECT_EQ(GetPageDataName(), "qm_db");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());

  ASSERT_TRUE(Exec("set foreign_key_checks = 0"));
  const bool dropped = Exec("drop table sym_table");
  ASSERT_TRUE(Exec("set foreign_key_checks = 1"));
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(Manager()->OpenGroupings());
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::GroupingsFailed);
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Quillmark was unable to open your groupings. ");
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags, 0x30u);
}

TEST_F(DataManagerTest, BackupNamesNeverLeaveTheirFolder) {
  SeedData();
  for (const char* name : {"", ".", "..", "../escape.bk", "sub/x.bk", "..\\escape.bk"}) {
    EXPECT_FALSE(Manager()->Backup(m_folder, name, true)) << name;
    EXPECT_EQ(Manager()->GetLastError(), DataManagerError::BadName) << name;
    EXPECT_FALSE(Manager()->BackupClient(m_folder, name, true)) << name;
    EXPECT_EQ(Manager()->GetLastError(), DataManagerError::BadName) << name;
  }
  EXPECT_FALSE(fs::exists(fs::path(m_folder).parent_path() / "escape.bk"));
  EXPECT_TRUE(fs::is_empty(m_folder));
  EXPECT_FALSE(Manager()->Backup("", "x.bk", true));
  // A name that cannot be used is refused before any question.
  EXPECT_TRUE(qmtest::Messages().Questions().empty());
}

TEST_F(DataManagerTest, BrokenOrForeignBackupsChangeNothing) {
  SeedData();
  ASSERT_TRUE(Manager()->Backup(m_folder, "good.bk", false));
  const std::string good = ReadFile(Path("good.bk"));
  const std::string goodText = Decrypt(Path("good.bk"));
  ASSERT_GT(good.size(), 100u);

  // Files to restore, each broken in its own way.
  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
  WriteFile(Path("flipped.bk"), flipped);
  WriteFile(Path("truncated.bk"), good.substr(0, good.size() / 2));
  WriteFile(Path("empty.bk"), "");
  ASSERT_TRUE(WriteEncryptedTextFile(Path("otherkey.bk"), goodText, "not the passphrase"));
  ASSERT_TRUE(WriteEncryptedTextFile(Path("foreign.bk"), "<profile name=\"x\"></profile>", GetDataPassphrase()));
  ASSERT_TRUE(WriteEncryptedTextFile(Path("cut.bk"), goodText.substr(0, goodText.size() / 2), GetDataPassphrase()));
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk"));
  // A dump that parses but fails part way: the accounts are emptied, then a
  // trade names an account that does not exist.
  ASSERT_TRUE(WriteEncryptedTextFile(
      Path("failing.bk"),
      "<Database>\n<table name=\"accts_table\" schema=\"accts_schema\" clear=\"yes\"></table>\n"
      "<table name=\"trans_table\" schema=\"trans_schema\" clear=\"yes\"><element trans_id=\"5\" "
      "trans_action=\"0\" trans_pos=\"1\" trans_type=\"1\" trans_qty=\"1\" trans_unitprice=\"1\" "
      "trans_dttrade=\"01/15/2009\" trans_total=\"1\" acct_id=\"999\" sym_name=\"ACME\"></element></table>\n"
      "</Database>\n",
      GetDataPassphrase()));

  // Changed after the backup, so a restore that did anything would show.
  AddTrans(150, 1, "ACME", 0, 0, "after the backup");
  const std::string before = Snapshot(AllDataTables());

  // A file the data passphrase does not open asks for its own passphrase
  // (typed: the answer; null: the question is cancelled).
  const struct {
    const char* file;
    DataManagerError error;
    const char* typed = nullptr;
  } cases[] = {
      {"missing.bk", DataManagerError::FileUnreadable},
      {"flipped.bk", DataManagerError::FileDamaged},
      {"truncated.bk", DataManagerError::FileDamaged},
      {"empty.bk", DataManagerError::FileDamaged},
      {"otherkey.bk", DataManagerError::PassphraseNotGiven},
      {"otherkey.bk", DataManagerError::WrongBackupPassphrase, "a guess"},
      {"foreign.bk", DataManagerError::NotABackup},
      {"cut.bk", DataManagerError::NotABackup},
      {"client.bk", DataManagerError::NotABackup},
      {"failing.bk", DataManagerError::LoadFailed},
  };
  for (const auto& c : cases) {
    if (c.typed) qmtest::Messages().AnswerText(c.typed);
    EXPECT_FALSE(Manager()->Restore(Path(c.file))) << c.file;
    EXPECT_EQ(Manager()->GetLastError(), c.error) << c.file;
    EXPECT_EQ(Snapshot(AllDataTables()), before) << c.file;
    EXPECT_EQ(HSession::Instance()->GetClientName(), "default") << c.file;
  }
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(qmtest::Messages().Questions().size(), 2u);  // the two for otherkey.bk
  // Only the file that got as far as loading needed a safety dump.
  EXPECT_EQ(SafetyDumps().size(), 1u);
}

// ---------------------------------------------------------------------------
// Per-client backup and import

TEST_F(DataManagerTest, ClientBackupImportsIntoAnotherDatabaseWithNewIds) {
  SeedData();
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk"));
  EXPECT_EQ(Manager()->GetBackupFolder(), m_folder);

  // Only the current client's accounts and trades, without credentials.
  {
    auto tree = qmtest::ReadTagText(Decrypt(Path("client.bk")));
    ASSERT_NE(tree, nullptr);
    std::set<std::string> names, trades;
    for (HTag* account : Elements(tree.get(), "accts_table")) {
      names.insert(account->GetAttribute("acct_name"));
      EXPECT_EQ(account->GetAttribute("acct_pass"), "");
      EXPECT_EQ(account->GetAttribute("acct_num"), "");
    }
    for (HTag* trade : Elements(tree.get(), "trans_table")) trades.insert(trade->GetAttribute("trans_id"));
    EXPECT_EQ(names, (std::set<std::string>{"Main", "Ira"}));
    EXPECT_EQ(trades, (std::set<std::string>{"101", "102", "103", "104"}));
  }

  // Another installation: its own account "Ira" (reused by the import) and
  // trades that hold the ids of the backup's.
  NewDatabase();
  ASSERT_TRUE(qmtest::InsertAccount(1, "Other"));
  ASSERT_TRUE(qmtest::InsertAccount(5, "Ira"));
  for (int id : {101, 102, 103, 104}) AddTrans(id, 1, "$CASH$", 24, 0, "mine");
  ResetPageData("before");

  RecordingProgress progress;
  Manager()->SetProgress(&progress);
  ASSERT_TRUE(Manager()->ImportFile(Path("client.bk")));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(progress.m_caption, "Importing data");
  EXPECT_EQ(progress.m_percents, (std::vector<int>{5, 100}));
  EXPECT_FALSE(progress.m_fromUiThread);
  EXPECT_EQ(GetPageDataName(), "qm_db");  // the groupings were opened

  const int main = Count("select acct_id from accts_table where acct_name = 'Main'");
  EXPECT_GT(main, 5);
  EXPECT_EQ(Count("select count(*) from accts_table"), 3);  // Other, Ira (reused), Main
  EXPECT_EQ(Count("select client_id from accts_table where acct_id = " + std::to_string(main)), 1);
  EXPECT_EQ(Count("select count(*) from accts_table where acct_name = 'Theirs'"), 0);

  // The trades came in under new ids in the renumbered accounts; the target's
  // own trades are untouched.
  EXPECT_EQ(Count("select count(*) from trans_table where trans_note_user = 'mine' and acct_id = 1"), 4);
  const std::string mainTrades = " from trans_table where acct_id = " + std::to_string(main);
  EXPECT_EQ(Count("select count(*)" + mainTrades), 3);
  EXPECT_EQ(Count("select count(*) from trans_table where acct_id = 5 and sym_name = 'O&apos;NEIL'"), 1);
  const int buy = Count("select trans_id" + mainTrades + " and trans_note_user = 'first buy'");
  const int sell = Count("select trans_id" + mainTrades + " and trans_action = 2");
  EXPECT_GT(buy, 104);
  EXPECT_GT(sell, 104);
  EXPECT_EQ(ScalarOf("select trans_note_user from trans_table where trans_id = " + std::to_string(sell)),
            "sold \"all\" & done");
  // The duplicate refers to the renumbered original.
  EXPECT_EQ(Count("select trans_ref_id" + mainTrades + " and trans_dup = 1"), buy);

  // Dependent rows follow the new trade and account ids.
  const std::string pair = std::to_string(buy) + "/" + std::to_string(sell);
  EXPECT_EQ(ScalarOf("select concat(trans_id_open, '/', trans_id_close) from grp_table"), pair);
  EXPECT_EQ(Count("select trans_id from mutual_fund_table"), buy);
  EXPECT_EQ(Count("select trans_id from event_table"), sell);
  EXPECT_EQ(Count("select acct_id from m2m_event_table"), main);
  EXPECT_EQ(ScalarOf("select concat(open_trans_id, '/', close_trans_id) from m2m_trans_table"), pair);
  EXPECT_EQ(ScalarOf("select concat(acct_id, '/', trans_id) from position_table"),
            std::to_string(main) + "/" + std::to_string(buy));
  EXPECT_EQ(Count("select acct_id from port_table"), main);
  // A client backup carries no 1099 totals.
  EXPECT_EQ(Count("select count(*) from acct_1099_table"), 0);
  EXPECT_EQ(Count("select acct_report_mthd from acct_rpt_pref_table where acct_id = " + std::to_string(main) +
                  " and invest_type = 1 and sec_type = 1"),
            1);
  // The report-method cache holds the imported account's set.
  AcctRptPrefSet* set = nullptr;
  EXPECT_TRUE(AcctRptPrefTable::Instance()->Find(std::to_string(main), set));
  EXPECT_TRUE(HSymbolCache::Instance()->HasSymbol("O'NEIL"));
}

TEST_F(DataManagerTest, ACoverEventAndTheEventAfterItStayTiedThroughAnImport) {
  SeedData();
  // A covered call (10) and the exercise that follows it (11); events of the
  // other client's trade (12) and account (8) that a client backup carries
  // too, since it writes the event tables whole.
  ASSERT_TRUE(Exec("insert into event_table (event_id, event_type, event_date, event_qty, trans_id, gen_trans_id) "
                   "values (10, 2, '2009-03-01', 1000000, 101, 102), (11, 4, '2009-03-01', 1000000, 103, 104), "
                   "(12, 1, '2009-03-02', 1000000, 201, NULL)"));
  ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (8, '2009-12-31', 3)"));
  ASSERT_TRUE(Exec("insert into m2m_trans_table (event_id, open_trans_id, close_trans_id) values (8, 201, 201)"));
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk"));

  // The other installation's counter steps by more than one (as a server
  // set up for replication does), so rows inserted one after another get
  // ids with gaps; its own trade 201 and event are left alone.
  NewDatabase();
  ASSERT_TRUE(qmtest::InsertAccount(1, "Other"));
  ASSERT_TRUE(qmtest::InsertAccount(5, "Ira"));  // the backup's broker is not here
  AddTrans(201, 1, "$CASH$", 24, 0, "mine");
  ASSERT_TRUE(Exec("insert into event_table (event_type, event_date, event_qty, trans_id) "
                   "values (1, '2009-01-01', 1000000, 201)"));
  ASSERT_TRUE(Exec("set session auto_increment_increment = 3"));
  const bool imported = Manager()->ImportFile(Path("client.bk"));
  ASSERT_TRUE(Exec("set session auto_increment_increment = 1"));
  ASSERT_TRUE(imported);

  const int cover = Count("select event_id from event_table where event_type = 2");
  const int exercise = Count("select event_id from event_table where event_type = 4");
  ASSERT_GT(cover, 1);
  EXPECT_EQ(exercise, cover + 1);
  // What ties them: the event before the exercise is its cover event.
  EventTable events;
  DBQueryResult found;
  ASSERT_TRUE(events.FindCoverEvent(std::to_string(exercise), found));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(StrToInt(found[0][0]), cover);
  // Both point at the imported trades.
  const std::string main = ScalarOf("select acct_id from accts_table where acct_name = 'Main'");
  EXPECT_EQ(Count("select count(*) from event_table e, trans_table t where t.trans_id = e.trans_id and "
                  "e.event_type in (2, 4) and t.acct_id = " + main),
            2);
  // Nothing of the other client came in, nor attached to this one's trade.
  EXPECT_EQ(Count("select count(*) from event_table where trans_id = 201"), 1);
  EXPECT_EQ(Count("select count(*) from m2m_event_table"), 1);
  EXPECT_EQ(Count("select acct_id from m2m_event_table"), StrToInt(main));
  EXPECT_EQ(Count("select count(*) from m2m_trans_table"), 1);
}

TEST_F(DataManagerTest, ClientBackupWithCredentialsOpensOnlyWithItsOwnPassphrase) {
  SeedData();
  // A file of the same name, written without credentials, is replaced.
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk", false));
  EXPECT_TRUE(qmtest::Messages().Questions().empty());
  TypeText(kBackupPassphrase, 2);
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk", true));
  EXPECT_TRUE(OwnerOnly(Path("client.bk")));
  ASSERT_EQ(qmtest::Messages().Questions().size(), 2u);
  ExpectOnlyPassphraseQuestions();

  // The program's own passphrase does not open it; the user's does, and the
  // passwords are in clear inside.
  EXPECT_EQ(Decrypt(Path("client.bk")), "<unreadable>");
  const std::string text = Decrypt(Path("client.bk"), kBackupPassphrase);
  auto tree = qmtest::ReadTagText(text);
  ASSERT_NE(tree, nullptr);
  std::set<std::string> passwords;
  for (HTag* account : Elements(tree.get(), "accts_table")) passwords.insert(account->GetAttribute("acct_pass"));
  EXPECT_EQ(passwords, (std::set<std::string>{"secret1", "secret2"}));
  // No question or message shows the passphrase or a password.
  for (const auto& asked : qmtest::Messages().Questions()) {
    EXPECT_EQ(asked.prompt.find(kBackupPassphrase), std::string::npos);
    EXPECT_EQ(asked.prompt.find("secret"), std::string::npos);
  }

  // Another installation (knowing the broker of "Ira") imports it with the
  // passphrase; the credentials come with the accounts.
  NewDatabase();
  ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name) values (2000, 'Brk')"));
  qmtest::Messages().Clear();
  TypeText(kBackupPassphrase, 1);
  ASSERT_TRUE(Manager()->ImportFile(Path("client.bk")));
  EXPECT_EQ(qmtest::Messages().Questions().size(), 1u);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(ScalarOf("select concat(acct_num, '/', acct_username) from accts_table where acct_name = 'Ira'"),
            "N-2/user2");
  std::string password;
  ASSERT_TRUE(platform::DecryptSecret(ScalarOf("select acct_pass from accts_table where acct_name = 'Ira'"), password));
  EXPECT_EQ(password, "secret2");
}

TEST_F(DataManagerTest, ABackupWithCredentialsNeedsTheRightPassphrase) {
  SeedData();
  TypeText(kBackupPassphrase, 2);
  ASSERT_TRUE(Manager()->Backup(m_folder, "full.bk", true));
  TypeText(kBackupPassphrase, 2);
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk", true));
  AddTrans(150, 1, "ACME", 0, 0, "after the backup");
  ASSERT_TRUE(Exec("update accts_table set acct_pass = 'changed' where acct_id = 1"));
  const std::string before = Snapshot(AllDataTables());

  // typed: the answer to the question; null: the question is cancelled.
  const struct {
    const char* typed;
    DataManagerError error;
  } cases[] = {
      {"correct horse battery stapler", DataManagerError::WrongBackupPassphrase},
      {"", DataManagerError::PassphraseNotGiven},
      {nullptr, DataManagerError::PassphraseNotGiven},
  };
  for (const auto& c : cases) {
    for (const char* file : {"full.bk", "client.bk"}) {
      qmtest::Messages().Clear();
      if (c.typed) qmtest::Messages().AnswerText(c.typed);
      else qmtest::Messages().CancelText();
      const bool full = std::string(file) == "full.bk";
      EXPECT_FALSE(full ? Manager()->Restore(Path(file)) : Manager()->ImportFile(Path(file))) << file;
      EXPECT_EQ(Manager()->GetLastError(), c.error) << file << " " << (c.typed ? c.typed : "(cancelled)");
      EXPECT_EQ(qmtest::Messages().Questions().size(), 1u) << file;
      EXPECT_TRUE(qmtest::Messages().Messages().empty()) << file;
      EXPECT_EQ(Snapshot(AllDataTables()), before) << file;
    }
  }
  EXPECT_TRUE(SafetyDumps().empty());
  EXPECT_FALSE(std::string(DataManagerErrorText(DataManagerError::WrongBackupPassphrase)).empty());

  // The right one restores the backup with its credentials.
  qmtest::Messages().Clear();
  TypeText(kBackupPassphrase, 1);
  ASSERT_TRUE(Manager()->Restore(Path("full.bk")));
  EXPECT_EQ(ScalarOf("select acct_pass from accts_table where acct_id = 1"), "secret1");
  EXPECT_EQ(Count("select count(*) from trans_table where trans_id = 150"), 0);
  // Its safety dump carries the accounts' credentials: for the owner alone.
  EXPECT_TRUE(OwnerOnly(Manager()->GetLastSafetyDump()));
}

TEST_F(DataManagerTest, NoUsablePassphraseWritesNoBackup) {
  SeedData();
  const std::string folder = Path("new folder");
  const std::string file = folder + "/backup.bk";
  const std::string data = GetDataPassphrase();
  // The answers to the passphrase and its confirmation (null: cancelled).
  const struct {
    const char* name;
    std::vector<const char*> typed;
    DataManagerError error;
  } cases[] = {
      {"cancelled", {nullptr}, DataManagerError::PassphraseNotGiven},
      {"empty", {""}, DataManagerError::PassphraseNotGiven},
      {"confirmation cancelled", {"pass one", nullptr}, DataManagerError::PassphraseNotGiven},
      {"confirmation differs", {"pass one", "pass two"}, DataManagerError::PassphraseMismatch},
      {"the program's own", {data.c_str(), data.c_str()}, DataManagerError::PassphraseRefused},
  };
  for (const auto& c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      qmtest::Messages().Clear();
      for (const char* typed : c.typed) {
        if (typed) qmtest::Messages().AnswerText(typed);
        else qmtest::Messages().CancelText();
      }
      const bool written = kind == 0   ? Manager()->Backup(folder, "backup.bk", true)
                           : kind == 1 ? Manager()->BackupClient(folder, "backup.bk", true)
                                       : Manager()->WriteBackupFile(file, kFullList, true);
      EXPECT_FALSE(written) << c.name << " " << kind;
      EXPECT_EQ(Manager()->GetLastError(), c.error) << c.name << " " << kind;
      EXPECT_EQ(qmtest::Messages().Questions().size(), c.typed.size()) << c.name << " " << kind;
      EXPECT_FALSE(fs::exists(folder)) << c.name << " " << kind;
      EXPECT_NE(Manager()->GetBackupFolder(), folder) << c.name << " " << kind;
    }
  }

  // Unattended (no presenter) nobody can answer: no backup either.
  struct PresenterBack {
    ~PresenterBack() { platform::SetMessagePresenter(&qmtest::Messages()); }
  } back;
  platform::SetMessagePresenter(nullptr);
  EXPECT_FALSE(Manager()->Backup(folder, "backup.bk", true));
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::PassphraseNotGiven);
  EXPECT_FALSE(fs::exists(folder));
  // A backup without credentials needs nobody.
  EXPECT_TRUE(Manager()->Backup(folder, "backup.bk", false));
  EXPECT_NE(Decrypt(file), "<unreadable>");
}

TEST_F(DataManagerTest, AFailingTableLeavesTheDatabaseAsBeforeTheImport) {
  SeedData();
  const char* const kAccount =
      "<table name=\"accts_table\"><element acct_id=\"1\" acct_name=\"Brand new\" acct_sync_sch=\"0\" "
      "acct_sync_mthd=\"0\" acct_tax=\"1\" brok_id=\"1010\" client_id=\"1\" acct_start_cash=\"0\"></element></table>";
  const char* const kSymbol =
      "<table name=\"sym_table\"><element sym_name=\"NEWSYM\" sym_research=\"NEWSYM\" sym_type=\"0\"></element>"
      "</table>";
  const char* const kBadSymbol =
      "<table name=\"sym_table\"><element sym_name=\"BADSYM\" sym_research=\"B\" sym_type=\"0\" "
      "cur_name=\"ZZZ\"></element></table>";
  const char* const kBadTrade =
      "<table name=\"trans_table\"><element trans_id=\"1\" trans_action=\"0\" trans_pos=\"1\" trans_type=\"1\" "
      "trans_qty=\"1\" trans_unitprice=\"1\" trans_dttrade=\"01/15/2009\" trans_total=\"1\" acct_id=\"1\" "
      "sym_name=\"NOSUCH\"></element></table>";
  const struct {
    const char* name;
    std::string tree;
  } cases[] = {
      {"first table fails", std::string("<Database>") + kBadSymbol + kAccount + "</Database>"},
      {"later table fails", std::string("<Database>") + kAccount + kSymbol + kBadTrade + "</Database>"},
  };
  const std::string before = Snapshot(AllDataTables());
  for (const auto& c : cases) {
    ResetPageData("before");
    auto tree = qmtest::ReadTagText(c.tree);
    ASSERT_NE(tree, nullptr) << c.name;
    EXPECT_FALSE(Manager()->ImportTree(tree.release(), "1")) << c.name;
    EXPECT_EQ(Snapshot(AllDataTables()), before) << c.name;
    EXPECT_EQ(GetPageDataName(), "before") << c.name;  // the groupings were not opened
    EXPECT_FALSE(HSymbolCache::Instance()->HasSymbol("NEWSYM")) << c.name;
  }
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(DataManagerTest, ImportFileRefusesWhatItCannotUse) {
  SeedData();
  ASSERT_TRUE(WriteEncryptedTextFile(Path("garbage.bk"), "<Database><table name=", GetDataPassphrase()));
  ASSERT_TRUE(WriteEncryptedTextFile(Path("notdata.bk"), "<profile></profile>", GetDataPassphrase()));
  ASSERT_TRUE(Manager()->BackupClient(m_folder, "client.bk"));
  ASSERT_TRUE(WriteEncryptedTextFile(Path("otherkey.bk"), Decrypt(Path("client.bk")), "not the passphrase"));
  const std::string before = Snapshot(AllDataTables());

  // A file the data passphrase does not open asks for its own passphrase
  // (typed: the answer; null: the question is cancelled).
  const struct {
    const char* file;
    bool message;  // "Error in File. Cannot parse data."
    DataManagerError error;
    const char* typed = nullptr;
  } cases[] = {{"garbage.bk", true, DataManagerError::NotABackup},
               {"notdata.bk", true, DataManagerError::NotABackup},
               {"otherkey.bk", false, DataManagerError::PassphraseNotGiven},
               {"otherkey.bk", false, DataManagerError::WrongBackupPassphrase, "a guess"},
               {"missing.bk", false, DataManagerError::FileUnreadable}};
  for (const auto& c : cases) {
    qmtest::Messages().Clear();
    if (c.typed) qmtest::Messages().AnswerText(c.typed);
    EXPECT_FALSE(Manager()->ImportFile(Path(c.file))) << c.file;
    EXPECT_EQ(Manager()->GetLastError(), c.error) << c.file;
    ASSERT_EQ(qmtest::Messages().Messages().size(), c.message ? 1u : 0u) << c.file;
    if (c.message) {
      EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Error in File. Cannot parse data.");
      EXPECT_EQ(qmtest::Messages().Messages()[0].flags, 0x10u);
    }
    EXPECT_EQ(Snapshot(AllDataTables()), before) << c.file;
  }

  // Without a current client there is nowhere to put the rows.
  HSession::Destroy();
  EXPECT_FALSE(Manager()->ImportFile(Path("client.bk")));
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::NoClient);
  EXPECT_EQ(Snapshot(AllDataTables()), before);
}

TEST_F(DataManagerTest, OldDataImportWhoseLocationIsNotGivenChangesNothing) {
  // No form answers the location question: the conversion ends unanswered.
  SeedData();
  const std::string before = Snapshot(AllDataTables());
  EXPECT_FALSE(Manager()->ImportOldData());
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::NoConversion);
  EXPECT_EQ(Snapshot(AllDataTables()), before);
  EXPECT_FALSE(Manager()->ImportTree(nullptr, "1"));
}

// ---------------------------------------------------------------------------
// Upgrade, recreate, clear and their safety dumps

TEST_F(DataManagerTest, UpgradeKeepsEveryClientsData) {
  SeedData();
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strSettingCurrentVersion,
                                                            "3.6.00"));
  const std::string before = Snapshot(AllDataTables());

  ASSERT_TRUE(Manager()->UpgradeDatabase());
  EXPECT_EQ(Snapshot(AllDataTables()), before);
  // The user's own import profile came back beside the built-in ones.
  EXPECT_EQ(Count("select count(*) from imp_profile_table where imp_profile_name = 'Mine' and imp_brok_id = 2000"),
            1);
  EXPECT_EQ(Count("select count(*) from imp_profile_table"), 3);
  EXPECT_EQ(Count("select count(*) from imp_transtype_table where imp_profile_name = 'Mine'"), 1);

  // The safety dump holds the data as it was.
  const std::vector<std::string> dumps = SafetyDumps();
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(fs::path(dumps[0]).string(), Manager()->GetLastSafetyDump());
  const std::string name = fs::path(dumps[0]).filename().string();
  EXPECT_EQ(name.size(), std::string("Old_QM_Backup_20240101120000.bk").size()) << name;
  EXPECT_NE(Decrypt(dumps[0]).find("sold &quot;all&quot; &amp; done"), std::string::npos);
}

TEST_F(DataManagerTest, OwnDumpParsedInPartsGivesTheTreeOfTheWholeText) {
  SeedData();
  std::set<std::string> present;
  ASSERT_TRUE(Database::Instance()->GetTables(present));
  std::vector<std::string> tables;
  for (const std::string& name : DBCreator::CreationOrder())
    if (present.count(name) != 0) tables.push_back(name);
  std::ostringstream dump;
  ASSERT_TRUE(Database::Instance()->dumpTables(dump, tables));
  const std::string text = dump.str();
  auto xml = [](const HTag& tag) {
    std::ostringstream out;
    tag.WriteXml(out, 0, 0);
    return out.str();
  };
  std::unique_ptr<HTag> whole = qmtest::ReadTagText(text);
  ASSERT_NE(whole, nullptr);
  // Parts of one element each, of a few elements, and the whole tables.
  for (size_t partSize : {size_t{1}, size_t{300}, size_t{2000}, size_t{1} << 30}) {
    std::unique_ptr<HTag> parsed = ParseOwnDump(text, partSize);
    ASSERT_NE(parsed, nullptr) << partSize;
    EXPECT_EQ(xml(*parsed), xml(*whole)) << partSize;
  }
  // A cut text gives no tree, wherever the cut falls; text of another shape
  // is read whole.
  for (size_t cut : {text.size() / 3, text.size() / 2, text.size() - 20})
    EXPECT_EQ(ParseOwnDump(text.substr(0, cut), 300), nullptr) << cut;
  std::unique_ptr<HTag> indented = ParseOwnDump("  " + text, 300);
  ASSERT_NE(indented, nullptr);
  EXPECT_EQ(xml(*indented), xml(*whole));
}

TEST_F(DataManagerTest, OwnDumpLoadedInPartsStoresWhatWasDumped) {
  SeedData();
  // Enough trades that a table of one element a part is many parts more
  // than are read ahead of the one stored.
  for (int id = 300; id < 360; ++id) AddTrans(id, 1, "ACME", 0, 0, "lot " + std::to_string(id));
  Normalize();
  const std::string before = Snapshot(AllDataTables());
  std::string text;
  {
    std::ostringstream dump;
    ASSERT_TRUE(Database::Instance()->dumpTables(dump, DBCreator::CreationOrder()));
    text = dump.str();
  }
  // A dump of an earlier version: trades without a conversion rate, which
  // every part of the table gets again.
  std::string older = text;
  for (size_t at = older.find(" trans_fx=\"1\" "); at != std::string::npos; at = older.find(" trans_fx=\"1\" ", at))
    older.replace(at, 14, " trans_fx=\"\" ");
  ASSERT_NE(older, text);
  struct Case {
    const std::string* text;
    size_t partSize;
  };
  for (const Case& c : {Case{&text, 1}, Case{&text, 300}, Case{&text, size_t{1} << 30}, Case{&older, 300}}) {
    ASSERT_TRUE(Database::Instance()->ReCreateDB([&] { return LoadOwnDump(*c.text, c.partSize); })) << c.partSize;
    EXPECT_EQ(Snapshot(AllDataTables()), before) << c.partSize;
  }
  // The user's own import profile came back beside the built-in ones.
  EXPECT_EQ(Count("select count(*) from imp_profile_table"), 3);
}

TEST_F(DataManagerTest, TablesDumpedAStretchOfRowsAtATimeGiveTheTextOfOneWholeRead) {
  SeedData();
  // Trades and groups written out of key order, with gaps in the keys.
  for (int id = 900; id >= 300; id -= 7) AddTrans(id, 1 + id % 2, "ACME", id % 3 == 0 ? 2 : 0, 0, "lot & \"" +
                                                  std::to_string(id) + "\"");
  for (int id = 60; id > 8; id -= 3)
    ASSERT_TRUE(Exec("insert into grp_table (grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, "
                     "trans_id_open, trans_id_close) values (" + std::to_string(id) + ", 1000000, -2500000, 0, 0, 1, "
                     "101, 102)"));
  Normalize();
  Database* db = Database::Instance();
  size_t tables = 0;
  for (const std::string& name : DBCreator::CreationOrder()) {
    DBTableBase* table = db->GetTableMgr()->get(name);
    if (!table) continue;  // a table the program keeps no object for
    std::ostringstream whole;
    ASSERT_TRUE(table->dump(whole, 1, "yes", 0)) << name;
    // Stretches of one row, of a few rows, of exactly the rows there are,
    // and the ordinary stretch.
    const size_t rows = static_cast<size_t>(Count("select count(*) from " + name));
    for (const size_t stretch : {size_t{1}, size_t{2}, size_t{7}, std::max<size_t>(rows, 1), size_t{20000}}) {
      std::ostringstream parts;
      ASSERT_TRUE(table->dump(parts, 1, "yes", stretch)) << name << " " << stretch;
      EXPECT_EQ(parts.str(), whole.str()) << name << " " << stretch;
    }
    ++tables;
  }
  EXPECT_GE(tables, DBCreator::CreationOrder().size() - 2);
  // The ordinary dump is the same text.
  std::ostringstream ordinary;
  ASSERT_TRUE(db->dumpTables(ordinary, {"trans_table", "grp_table"}));
  std::ostringstream expected;
  expected << "<Database>\n";
  for (const char* name : {"trans_table", "grp_table"}) db->GetTableMgr()->get(name)->dump(expected, 1, "yes", 0);
  expected << "</Database>\n";
  EXPECT_EQ(ordinary.str(), expected.str());
  EXPECT_NE(ordinary.str().find("trans_note_user=\"lot &amp; &quot;445&quot;\""), std::string::npos);
}

TEST_F(DataManagerTest, OwnDumpThatFailsInALaterPartChangesNothing) {
  SeedData();
  for (int id = 300; id < 340; ++id) AddTrans(id, 1, "ACME", 0, 0, "lot " + std::to_string(id));
  Normalize();
  std::string text;
  {
    std::ostringstream dump;
    ASSERT_TRUE(Database::Instance()->dumpTables(dump, DBCreator::CreationOrder()));
    text = dump.str();
  }
  // The last trade written twice: the server refuses the second one.
  const size_t last = text.find("<element trans_id=\"339\"");
  ASSERT_NE(last, std::string::npos);
  const size_t lineEnd = text.find('\n', last);
  std::string twice = text;
  twice.insert(lineEnd + 1, "\t\t" + text.substr(last, lineEnd + 1 - last));
  // A trade in the middle of the table that does not read.
  std::string broken = text;
  const size_t middle = broken.find("<element trans_id=\"320\"");
  ASSERT_NE(middle, std::string::npos);
  broken.insert(middle + 9, "<");
  std::string unknown = text;
  unknown.insert(unknown.rfind("</Database>"), "\t<table name=\"no_such_table\" schema=\"\" clear=\"yes\">\n\t</table>\n");

  // The database as it stands, and data of a later load that must not stay.
  ASSERT_TRUE(Exec("delete from trans_table where trans_id >= 330"));
  const std::string kept = Snapshot(AllDataTables());
  for (const std::string& bad : {text.substr(0, text.size() / 2), text.substr(0, text.size() - 20), twice, broken, unknown}) {
    EXPECT_FALSE(LoadOwnDump(bad, 300));
    EXPECT_EQ(Snapshot(AllDataTables()), kept);
  }
}

// The store of the trades fails as an allocation failure would: the load (alone, or the upgrade's with its safety dump written
// beside it) fails, rolls back and leaves its transaction, and the upgrade
// tells the start why; the data stay as they were and a load without the
// failure goes through afterwards.
TEST_F(DataManagerTest, ALoadThatThrowsPartWayFailsAndLeavesTheDataAsTheyWere) {
  SeedData();
  for (int id = 300; id < 340; ++id) AddTrans(id, 1, "ACME", 0, 0, "lot " + std::to_string(id));
  ASSERT_TRUE(platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strSettingCurrentVersion,
                                                            "3.6.00"));
  Normalize();
  const std::string before = Snapshot(AllDataTables());
  std::string text;
  {
    std::ostringstream dump;
    ASSERT_TRUE(Database::Instance()->dumpTables(dump, DBCreator::CreationOrder()));
    text = dump.str();
  }
  static std::atomic<int> tradeParts{0};
  // The first part of the trades fails, after the tables before them were
  // stored in the same transaction.
  const DumpStoreHook failing = [](const std::string& table) {
    if (table == "trans_table" && ++tradeParts == 1) throw std::bad_alloc();
  };
  struct Case {
    const char* title;
    std::function<bool()> load;
  };
  const std::vector<Case> cases = {
      {"the load", [&] { return LoadOwnDump(text, 300); }},
      {"the load into a new database", [&] {
         return Database::Instance()->ReCreateDB([&] { return LoadOwnDump(text, 300); });
       }},
      {"the upgrade", [&] { return Manager()->UpgradeDatabase(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    tradeParts = 0;
    SetDumpStoreHook(failing);
    EXPECT_FALSE(c.load());
    SetDumpStoreHook(nullptr);
    EXPECT_EQ(tradeParts.load(), 1);
    EXPECT_FALSE(Database::Instance()->InTransaction());
    EXPECT_EQ(Snapshot(AllDataTables()), before);
    EXPECT_EQ(Count("select count(*) from information_schema.schemata where schema_name in ('qm_db_next', "
                    "'qm_db_prev')"),
              0);
    EXPECT_TRUE(c.load());
    EXPECT_EQ(Snapshot(AllDataTables()), before);
  }
  // The upgrade failed with its reason for the start, after its safety dump.
  tradeParts = 0;
  SetDumpStoreHook(failing);
  EXPECT_FALSE(Manager()->UpgradeDatabase());
  SetDumpStoreHook(nullptr);
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::LoadFailed);
  EXPECT_STREQ(DataManagerErrorText(Manager()->GetLastError()), "The data could not be loaded; nothing was changed.");
  EXPECT_FALSE(Manager()->GetLastSafetyDump().empty());
  EXPECT_NE(Decrypt(Manager()->GetLastSafetyDump()).find("lot 339"), std::string::npos);
}

TEST_F(DataManagerTest, LoadedOldDumpsAreAdaptedToTheCurrentTables) {
  SeedData();
  const std::string dump =
      "<Database>\n"
      "<table name=\"sym_table\" schema=\"sym_schema\" clear=\"no\">"
      "<element sym_name=\"OLD\" sym_research=\"OLD\" sym_type=\"0\" sym_broker=\"x\" sym_qm_use=\"1\"></element>"
      "<element sym_name=\"EUROS\" sym_research=\"E\" sym_type=\"0\" cur_name=\"EUR\"></element></table>\n"
      "<table name=\"trans_table\" schema=\"trans_schema\" clear=\"no\">"
      "<element trans_id=\"300\" trans_action=\"0\" trans_pos=\"1\" trans_type=\"1\" trans_qty=\"1\" "
      "trans_unitprice=\"1\" trans_dttrade=\"01/15/2009\" trans_total=\"1\" acct_id=\"1\" sym_name=\"OLD\" "
      "trans_fx=\"\"></element></table>\n"
      "</Database>\n";
  std::istringstream in(dump);
  ASSERT_TRUE(LoadDumpText(in));
  EXPECT_EQ(ScalarOf("select cur_name from sym_table where sym_name = 'OLD'"), "USD");
  EXPECT_EQ(ScalarOf("select cur_name from sym_table where sym_name = 'EUROS'"), "EUR");
  EXPECT_EQ(ScalarOf("select trans_fx from trans_table where trans_id = 300"), "1");

  auto tree = qmtest::ReadTagText(dump);
  ASSERT_TRUE(FixUpLoadedTree(tree.get()));
  HTag* symbol = Elements(tree.get(), "sym_table")[0];
  EXPECT_FALSE(symbol->HasAttribute("sym_broker"));
  EXPECT_FALSE(symbol->HasAttribute("sym_qm_use"));
  EXPECT_FALSE(FixUpLoadedTree(nullptr));

  std::istringstream broken("<Database><table name=\"sym_table\">");
  EXPECT_FALSE(LoadDumpText(broken));
  std::istringstream unknown("<Database><table name=\"no_such_table\" clear=\"yes\"></table></Database>");
  EXPECT_FALSE(LoadDumpText(unknown));
}

TEST_F(DataManagerTest, ClearDatabaseEmptiesTheDataTablesAfterItsSafetyDump) {
  SeedData();
  const std::string before = Snapshot(AllDataTables());
  ASSERT_TRUE(Manager()->ClearDatabase());

  for (const char* table : {"accts_table", "trans_table", "grp_table", "position_table", "port_table",
                            "event_table", "m2m_event_table", "m2m_trans_table", "mutual_fund_table",
                            "acct_1099_table", "acct_rpt_pref_table"})
    EXPECT_EQ(Count(std::string("select count(*) from ") + table), 0) << table;
  // Symbols, clients, brokers and preferences stay.
  EXPECT_EQ(Count("select count(*) from sym_table where sym_name = 'ACME'"), 1);
  EXPECT_EQ(Count("select count(*) from client_table"), 2);
  EXPECT_EQ(Count("select count(*) from broker_table where brok_id = 2000"), 1);
  EXPECT_EQ(GetPageDataName(), "qm_db");

  // The safety dump restores everything that was removed.
  ASSERT_EQ(SafetyDumps().size(), 1u);
  ASSERT_TRUE(Manager()->Restore(Manager()->GetLastSafetyDump()));
  EXPECT_EQ(Snapshot(AllDataTables()), before);
}

TEST_F(DataManagerTest, CreateEmptyDatabaseCanBeUndoneFromItsSafetyDump) {
  SeedData();
  const std::string before = Snapshot(AllDataTables());
  ASSERT_TRUE(Manager()->CreateEmptyDatabase());
  EXPECT_EQ(Count("select count(*) from accts_table"), 0);
  EXPECT_EQ(Count("select count(*) from client_table"), 1);
  const std::string dump = Manager()->GetLastSafetyDump();
  ASSERT_TRUE(fs::exists(dump));

  ASSERT_TRUE(Manager()->Restore(dump));
  EXPECT_EQ(Snapshot(AllDataTables()), before);
  EXPECT_EQ(Count("select count(*) from imp_profile_table where imp_profile_name = 'Mine'"), 1);
  // The restored preferences are the ones the session holds now.
  EXPECT_EQ(ScalarOf("select pref_value from client_pref_table where client_id = 1 and pref_id = 8"), "4");
}

TEST_F(DataManagerTest, DestructiveOperationsStopWhenTheSafetyDumpCannotBeWritten) {
  SeedData();
  const std::string before = Snapshot(AllDataTables());
  // A file where the data folder should be: nothing can be written there.
  const std::string folder = GetDataFolderPath();
  const std::string away = folder + ".away";
  fs::rename(folder, away);
  WriteFile(folder, "not a folder");

  EXPECT_FALSE(Manager()->ClearDatabase());
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::SafetyDumpFailed);
  EXPECT_FALSE(Manager()->CreateEmptyDatabase());
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::SafetyDumpFailed);
  EXPECT_FALSE(Manager()->UpgradeDatabase());
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::SafetyDumpFailed);
  ASSERT_TRUE(Manager()->Backup(m_folder, "full.bk", false));
  AddTrans(150, 1, "ACME", 0, 0, "after the backup");
  const std::string changed = Snapshot(AllDataTables());
  EXPECT_FALSE(Manager()->Restore(Path("full.bk")));
  EXPECT_EQ(Manager()->GetLastError(), DataManagerError::SafetyDumpFailed);
  EXPECT_EQ(Snapshot(AllDataTables()), changed);

  fs::remove(folder);
  fs::rename(away, folder);
  EXPECT_NE(changed, before);
  EXPECT_EQ(Count("select count(*) from trans_table"), 6);
  EXPECT_EQ(Count("select count(*) from client_table"), 2);
}

TEST_F(DataManagerTest, SafetyDumpsNeverOverwriteAnEarlierOne) {
  SeedData();
  // Dumps named for this second and the next few exist already.
  const PackedTime now = HDateTime::Now().GetValue();
  std::vector<std::string> earlier;
  for (int second = 0; second < 5; ++second) {
    HDateTime stamp(now);
    stamp.Add(0, 0, 0, 0, 0, second);
    const std::string path = GetDataFolderPath() + "/Old_QM_Backup_" + DateTimeToStamp(stamp) + ".bk";
    WriteFile(path, "earlier dump " + std::to_string(second));
    earlier.push_back(path);
  }
  ASSERT_TRUE(Manager()->ClearDatabase());
  ASSERT_TRUE(Manager()->ClearDatabase());

  for (size_t i = 0; i < earlier.size(); ++i) EXPECT_EQ(ReadFile(earlier[i]), "earlier dump " + std::to_string(i));
  EXPECT_EQ(SafetyDumps().size(), earlier.size() + 2);
  EXPECT_NE(Decrypt(Manager()->GetLastSafetyDump()), "<unreadable>");
  // A safety dump carries the accounts' sign-on names: for the owner alone.
  EXPECT_TRUE(OwnerOnly(Manager()->GetLastSafetyDump()));
}

}  // namespace
