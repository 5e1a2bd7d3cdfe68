/*
 * Tests the queries on broker_table and the reader that turns an update file or the encrypted
 * information file into a tag tree. The reader prefers the update file to brk.info in the program
 * folder, and turns to the folder named by QUILLMARK_SHARE when neither is there. An update that
 * parses is written back as an encrypted brk.info, so later reads work without it, and
 * loadBrokerData puts the tree's brokers into the database. Files, environment variable and
 * passphrase setting outlive a test, so the fixture clears or restores them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/EncryptedFile.h"
#include "core/HChunkBuffer.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HBrokers.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

namespace fs = std::filesystem;
using qmtest::Exec;
using qmtest::ScalarOf;

// Holds two brokers, one help entry and one service, which are the counts the tests expect. The
// escaped ampersand checks that a name survives parsing, writing back and parsing again.
const char kUpdateText[] =
    "<Database>\n"
    "<table name=\"broker_table\" clear=\"no\">\n"
    "<element brok_id=\"2001\" brok_name=\"First &amp; Main\" brok_order=\"2\" "
    "brok_ofx_url=\"https://ofx.example.com/first\" ></element>\n"
    "<element brok_id=\"2002\" brok_name=\"Second\" brok_order=\"1\" ></element>\n"
    "</table>\n"
    "<table name=\"help_table\"><element screen_name=\"Accounts\" help_url=\"http://example.com/a\" "
    "></element></table>\n"
    "<table name=\"qm_services\"><element qm_service=\"eod_price\" qm_service_url=\"http://example.com/p\" ></element>"
    "</table>\n"
    "</Database>\n";

// Replaces existing content. Binary mode keeps the bytes unchanged, which a damaged copy of an
// encrypted file depends on.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a caller that needs the file has to
// check for that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The elements of the named table in a tree.
int CountElements(HTag* tree, const std::string& table) {
  int count = 0;
  for (HTag* t : tree->GetChildren("table"))
    if (t->GetAttribute("name") == table) count += static_cast<int>(t->GetChildren("element").size());
  // A table that is absent and one without elements both give 0.
  return count;
}

// The brokers and the information file on a fresh database, in a program
// folder without broker files, with an empty folder of shipped files.
class BrokersTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // Leftover files would decide which source the reader picks, so both go before the test
    // starts.
    fs::remove(BrokerTable::GetBrokerInfoPath());
    fs::remove(BrokerTable::GetBrokerUpdatePath());
    m_shared = qmtest::MakeTempFolder("shipped");
    const char* old = std::getenv("QUILLMARK_SHARE");
    m_hadShared = old != nullptr;
    // The text is copied before setenv runs, because that call may invalidate the pointer getenv
    // returned.
    if (old) m_oldShared = old;
    // The folder is empty, so a shipped file is found only in tests that put one there.
    setenv("QUILLMARK_SHARE", m_shared.c_str(), 1);
  }
  void TearDown() override {
    // The flag tells a variable that was not set from one set to an empty text; the first must be
    // removed again, not set to nothing.
    if (m_hadShared)
      setenv("QUILLMARK_SHARE", m_oldShared.c_str(), 1);
    else
      unsetenv("QUILLMARK_SHARE");
    fs::remove(BrokerTable::GetBrokerInfoPath());
    fs::remove(BrokerTable::GetBrokerUpdatePath());
    // One test stores its own passphrase. Left in place, it would make files encrypted with the
    // default one unreadable in later tests.
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strDataPassphraseKey);
  }

  // Reads the information file; the tree is deleted with the test.
  bool Read(std::unique_ptr<HTag>& tree) {
    HTag* raw = nullptr;
    bool ok = BrokerTable::ReadBrokerInfoFile(raw);
    // After a failed read the raw pointer is still null, so this also drops a tree kept from an
    // earlier read.
    tree.reset(raw);
    return ok;
  }

  // The one message shown since the last call.
  std::string TakeMessage() {
    const auto& shown = qmtest::Messages().Messages();
    EXPECT_EQ(shown.size(), 1u);
    // The expectation above has recorded the failure but does not stop the function, and shown[0]
    // would be out of range for an empty list.
    if (shown.size() != 1) return "";
    EXPECT_EQ(shown[0].flags, 0x30u);
    // Copied before the messages are cleared, since shown refers to the list itself.
    std::string text = shown[0].text;
    qmtest::Messages().Clear();
    return text;
  }

  std::string m_shared;
  std::string m_oldShared;
  bool m_hadShared = false;
};

TEST_F(BrokersTest, BrokersComeInListOrder) {
  ASSERT_TRUE(
      Exec("insert into broker_table (brok_id, brok_name, brok_order, brok_help, brok_ofx_url) values "
           "(3001, 'Later', 900, 'h1', 'u1'), (3002, 'Earlier', 1, 'h2', 'u2')"));
  DBQueryResult result;
  ASSERT_TRUE(BrokerTable().GetBrokers(result));
  ASSERT_EQ(result.size(), 3);  // with the seeded "None"
  EXPECT_EQ(result.getFields(),
            (std::vector<std::string>{"brok_id", "brok_name", "brok_order", "brok_help", "brok_ofx_url"}));
  // The order follows brok_order and not the id: 1 comes first and 900 last, with the seeded
  // broker between them.
  EXPECT_EQ(result[0][1], "Earlier");
  EXPECT_EQ(result[0][4], "u2");
  EXPECT_EQ(result[1][1], "None");
  EXPECT_EQ(result[2][1], "Later");
}

TEST_F(BrokersTest, AccountBrokerUrl) {
  ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name, brok_ofx_url) values (3001, 'B', 'https://b')"));
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 3001));
  BrokerTable brokers;

  DBQueryResult result;
  ASSERT_TRUE(brokers.GetAccountBrokerUrl(result, "1"));
  ASSERT_EQ(result.size(), 1);
  EXPECT_EQ(result[0], (HRow{"3001", "https://b"}));

  DBQueryResult none;
  // This overload takes the account id first and the result second, the reverse of the call above.
  // An unknown account is a success without rows.
  EXPECT_TRUE(brokers.GetAccountBrokerUrl(std::string("99"), none));
  EXPECT_EQ(none.size(), 0);

  // An account whose broker id names no broker.
  ASSERT_TRUE(Exec("set foreign_key_checks = 0"));
  // The outcome is kept and checked only after the foreign key checks are on again; an ASSERT in
  // between would leave the test with them switched off.
  bool inserted = qmtest::InsertAccount(2, "Orphan", 4444);
  ASSERT_TRUE(Exec("set foreign_key_checks = 1"));
  ASSERT_TRUE(inserted);
  DBQueryResult orphan;
  EXPECT_TRUE(brokers.GetAccountBrokerUrl(orphan, "2"));
  EXPECT_EQ(orphan.size(), 0);
}

TEST_F(BrokersTest, FailuresLeaveTheResultUntouched) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 1010));
  BrokerTable brokers;
  DBQueryResult result;
  // A marker row, to show that a failed call neither clears the result nor adds to it.
  result.addData({"kept"});
  // An account id that is no number never reaches the statement.
  for (const char* id : {"1 or 1=1", "", "1; drop table accts_table", "x"}) {
    EXPECT_FALSE(brokers.GetAccountBrokerUrl(result, id)) << id;
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0][0], "kept");
  }
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "1");

  // With the table renamed the statements themselves fail, which is a different way to fail from
  // the id that was refused above.
  ASSERT_TRUE(Exec("rename table broker_table to broker_table_moved"));
  EXPECT_FALSE(brokers.GetBrokers(result));
  EXPECT_FALSE(brokers.GetAccountBrokerUrl(result, "1"));
  ASSERT_EQ(result.size(), 1);
  EXPECT_EQ(result[0][0], "kept");
}

TEST_F(BrokersTest, NoFileAnywhereIsReported) {
  // A value that is never dereferenced. It shows that a failed read leaves the pointer alone,
  // which a null pointer could not tell from one set to null.
  HTag* tree = reinterpret_cast<HTag*>(0x1);
  EXPECT_FALSE(BrokerTable::ReadBrokerInfoFile(tree));
  EXPECT_EQ(tree, reinterpret_cast<HTag*>(0x1));
  EXPECT_EQ(TakeMessage(), BrokerTable::GetBrokerInfoPath() + " cannot be found.");
}

TEST_F(BrokersTest, UpdateFileIsReadAndWrittenBackEncrypted) {
  WriteFile(BrokerTable::GetBrokerUpdatePath(), kUpdateText);
  std::unique_ptr<HTag> tree;
  ASSERT_TRUE(Read(tree));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(CountElements(tree.get(), "broker_table"), 2);
  EXPECT_EQ(CountElements(tree.get(), "help_table"), 1);
  EXPECT_EQ(CountElements(tree.get(), "qm_services"), 1);

  // "brk.info" now holds the same tag text, encrypted with the data passphrase.
  const std::string info = ReadFile(BrokerTable::GetBrokerInfoPath());
  ASSERT_FALSE(info.empty());
  // The table name would be visible in the bytes if the file had been written as plain text.
  EXPECT_EQ(info.find("broker_table"), std::string::npos);
  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), text, g_strDataPassphrase));
  std::unique_ptr<HTag> again = qmtest::ReadTagText(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(CountElements(again.get(), "broker_table"), 2);

  // Without the update file the rewritten information file is read.
  fs::remove(BrokerTable::GetBrokerUpdatePath());
  std::unique_ptr<HTag> fromInfo;
  ASSERT_TRUE(Read(fromInfo));
  EXPECT_EQ(CountElements(fromInfo.get(), "broker_table"), 2);
  for (HTag* t : fromInfo->GetChildren("table")) {
    if (t->GetAttribute("name") == "broker_table") {
      EXPECT_EQ(t->GetChildren("element")[0]->GetAttribute("brok_name"), "First & Main");
    }
  }

  // The tree loads the brokers.
  ASSERT_TRUE(Database::Instance()->loadBrokerData(fromInfo.get()));
  EXPECT_EQ(ScalarOf("select brok_name from broker_table where brok_id = 2001"), "First & Main");
  EXPECT_EQ(ScalarOf("select brok_ofx_url from broker_table where brok_id = 2001"), "https://ofx.example.com/first");
}

TEST_F(BrokersTest, UpdateFileWinsOverAnOlderInformationFile) {
  // This file is valid but lists no brokers, so the 2 counted below can come only from the update
  // file.
  ASSERT_TRUE(WriteEncryptedTextFile(BrokerTable::GetBrokerInfoPath(),
                                     "<Database><table name=\"broker_table\"></table></Database>",
                                     g_strDataPassphrase));
  WriteFile(BrokerTable::GetBrokerUpdatePath(), kUpdateText);
  std::unique_ptr<HTag> tree;
  ASSERT_TRUE(Read(tree));
  EXPECT_EQ(CountElements(tree.get(), "broker_table"), 2);
  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), text, g_strDataPassphrase));
  EXPECT_NE(text.find("brok_id=\"2002\""), std::string::npos);
}

TEST_F(BrokersTest, UnparsableTextNamesTheFileItCameFrom) {
  // An empty file can be opened but yields no tree, so the message is about parsing and no
  // brk.info is written.
  WriteFile(BrokerTable::GetBrokerUpdatePath(), "");
  std::unique_ptr<HTag> tree;
  EXPECT_FALSE(Read(tree));
  EXPECT_EQ(TakeMessage(), "There was an error parsing the file " + BrokerTable::GetBrokerUpdatePath());
  EXPECT_FALSE(fs::exists(BrokerTable::GetBrokerInfoPath()));

  fs::remove(BrokerTable::GetBrokerUpdatePath());
  // This text decrypts properly and fails only at parsing, so the message names the information
  // file this time.
  ASSERT_TRUE(WriteEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), "no tags at all", g_strDataPassphrase));
  EXPECT_FALSE(Read(tree));
  EXPECT_EQ(TakeMessage(), "There was an error parsing the file " + BrokerTable::GetBrokerInfoPath());
}

TEST_F(BrokersTest, DamagedOrForeignInformationFileIsReported) {
  ASSERT_TRUE(WriteEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), kUpdateText, g_strDataPassphrase));
  std::string bytes = ReadFile(BrokerTable::GetBrokerInfoPath());
  // Flips a single bit in the middle of the file. The reader has to notice it instead of parsing
  // altered text.
  bytes[bytes.size() / 2] ^= 0x10;
  WriteFile(BrokerTable::GetBrokerInfoPath(), bytes);
  std::unique_ptr<HTag> tree;
  EXPECT_FALSE(Read(tree));
  // A file that cannot be decrypted gets the same message as one that is missing, although it
  // exists. The wrong passphrase below ends the same way.
  EXPECT_EQ(TakeMessage(), BrokerTable::GetBrokerInfoPath() + " cannot be found.");

  ASSERT_TRUE(WriteEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), kUpdateText, "another passphrase"));
  EXPECT_FALSE(Read(tree));
  EXPECT_EQ(TakeMessage(), BrokerTable::GetBrokerInfoPath() + " cannot be found.");

  // A damaged information file is not replaced by a shipped one.
  WriteFile(m_shared + "/brk_update.xml", kUpdateText);
  EXPECT_FALSE(Read(tree));
  EXPECT_EQ(TakeMessage(), BrokerTable::GetBrokerInfoPath() + " cannot be found.");
}

TEST_F(BrokersTest, ThePassphraseSettingIsUsed) {
  // Set before the read, because the file is written back with the passphrase in force at that
  // time.
  platform::SettingsStore::Instance().SetString(g_strSettingsSection, g_strDataPassphraseKey, "installation phrase");
  WriteFile(BrokerTable::GetBrokerUpdatePath(), kUpdateText);
  std::unique_ptr<HTag> tree;
  ASSERT_TRUE(Read(tree));
  fs::remove(BrokerTable::GetBrokerUpdatePath());
  std::string text;
  EXPECT_FALSE(ReadEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), text, g_strDataPassphrase));
  EXPECT_TRUE(ReadEncryptedTextFile(BrokerTable::GetBrokerInfoPath(), text, "installation phrase"));
  // The reader itself uses the setting too, so it can open what it wrote.
  ASSERT_TRUE(Read(tree));
}

TEST_F(BrokersTest, UpdateWithoutBrokerTableLeavesTheBrokers) {
  WriteFile(BrokerTable::GetBrokerUpdatePath(), "<Database><table name=\"other\"></table></Database>");
  const std::string before = ScalarOf("select count(*) from broker_table");
  std::unique_ptr<HTag> tree;
  ASSERT_TRUE(Read(tree));
  // Loading a tree without a broker table succeeds and changes nothing; it must not be taken for
  // an empty list that clears the brokers.
  ASSERT_TRUE(Database::Instance()->loadBrokerData(tree.get()));
  EXPECT_EQ(ScalarOf("select count(*) from broker_table"), before);
  EXPECT_EQ(CountElements(tree.get(), "help_table"), 0);
  EXPECT_EQ(CountElements(tree.get(), "qm_services"), 0);
}

TEST_F(BrokersTest, ShippedFilesStandInWhenTheProgramFolderHasNone) {
  // A shipped update file is read and becomes the program folder's "brk.info".
  WriteFile(m_shared + "/brk_update.xml", kUpdateText);
  std::unique_ptr<HTag> tree;
  ASSERT_TRUE(Read(tree));
  EXPECT_EQ(CountElements(tree.get(), "broker_table"), 2);
  // The shipped update is read where it lies. Its encrypted form goes to the program folder, the
  // update file itself does not.
  EXPECT_TRUE(fs::exists(BrokerTable::GetBrokerInfoPath()));
  EXPECT_FALSE(fs::exists(BrokerTable::GetBrokerUpdatePath()));

  // A shipped "brk.info" is copied in.
  fs::remove(BrokerTable::GetBrokerInfoPath());
  fs::remove(m_shared + "/brk_update.xml");
  ASSERT_TRUE(WriteEncryptedTextFile(m_shared + "/brk.info", "<Database><table name=\"help_table\"></table></Database>",
                                     g_strDataPassphrase));
  ASSERT_TRUE(Read(tree));
  EXPECT_EQ(CountElements(tree.get(), "broker_table"), 0);
  // Compared byte for byte: the program folder has to receive the same encrypted content.
  EXPECT_EQ(ReadFile(BrokerTable::GetBrokerInfoPath()), ReadFile(m_shared + "/brk.info"));
}

TEST_F(BrokersTest, TheShippedBrokerListLoads) {
  const fs::path shipped = fs::path(QM_TESTS_DIR) / "../resources/brk_update.xml";
  ASSERT_TRUE(fs::exists(shipped)) << shipped;
  // copy_file fails when the target exists, so this relies on SetUp having removed the update
  // file.
  fs::copy_file(shipped, BrokerTable::GetBrokerUpdatePath());
  std::unique_ptr<HTag> tree;
  ASSERT_TRUE(Read(tree));
  ASSERT_TRUE(Database::Instance()->loadBrokerData(tree.get()));
  // The ids and counts below are tied to the resource file, so an edit there can require a change
  // here.
  EXPECT_EQ(ScalarOf("select count(*) from broker_table where brok_id in (1001, 1002, 1003)"), "3");
  EXPECT_EQ(ScalarOf("select brok_ofx_ver from broker_table where brok_id = 1002"), "2");
  EXPECT_GT(CountElements(tree.get(), "help_table"), 0);
  EXPECT_EQ(CountElements(tree.get(), "qm_services"), 4);
}

// Uses neither the database nor the program folder, so it runs without the fixture.
TEST(BrokerPlainFile, AppendsTheWholeFileOrNothing) {
  std::string folder = qmtest::MakeTempFolder("plain_file");
  std::string big;
  // The letters repeat every 26 characters, so a block of 1024, for example, that was read twice
  // or out of place would not match.
  for (int i = 0; i < 5000; ++i) big += static_cast<char>('a' + i % 26);
  WriteFile(folder + "/big.txt", big);
  HChunkBuffer buffer;
  buffer.Append("start:");
  ASSERT_TRUE(BrokerTable::ReadPlainFile(folder + "/big.txt", buffer));
  // What the buffer held before stays in front of the file's text.
  EXPECT_EQ(buffer.Substring(0, buffer.GetSize()), "start:" + big);

  EXPECT_FALSE(BrokerTable::ReadPlainFile(folder + "/missing.txt", buffer));
  EXPECT_FALSE(BrokerTable::ReadPlainFile(folder, buffer));  // a folder
  // 6 characters of the first text and 5000 letters make 5006, so neither failed read has added
  // anything.
  EXPECT_EQ(buffer.GetSize(), 6 + big.size());
}

}  // namespace
