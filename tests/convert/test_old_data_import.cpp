/*
 * Runs the single-client and multi-client importers from files on disk to the finished HTag tree.
 * A typical test writes an enciphered database, its grouping file and a broker list into a
 * temporary folder, queues a step that fills in the browse dialog, and then calls getOldAsNewDB,
 * which shows that dialog, reads the files and hands back the tree or null. The files and the
 * dialog step must be in place before that call. The message recorder, the settings store and the
 * importers' last failure are shared state that outlasts a single converter.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "convert/CFileBrowseDlg.h"
#include "convert/ConvertClasses.h"
#include "convert/ImpMultiUData.h"
#include "convert/ImpSingleUData.h"
#include "core/HTag.h"
#include "platform/SettingsStore.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/convert/OldDataSetWriter.h"
#include "tests/support/TestEnvironment.h"

namespace fs = std::filesystem;
using convtest::ScriptedPageHost;
using qmconvert::CFileBrowseDlg;

namespace {

// SetUp stores it in the settings for the multi-client importer; a client list enciphered with
// other words cannot be read.
constexpr const char* kClientListPassphrase = "7 test words 7";

std::vector<std::string> TableNames(HTag* tree) {
  std::vector<std::string> names;
  for (HTag* t : tree->GetChildren("table")) names.push_back(t->GetAttribute("name"));
  return names;
}

// Gives the first table of that name, or null if there is none. The tree keeps ownership, so the
// pointer is good only while the tree lives.
HTag* Table(HTag* tree, const std::string& name) {
  for (HTag* t : tree->GetChildren("table"))
    if (t->GetAttribute("name") == name) return t;
  return nullptr;
}

// One value per row, in row order. A missing table gives an empty list just as a table without
// rows does, so an empty result alone does not show that the table exists.
std::vector<std::string> Column(HTag* tree, const std::string& table, const std::string& column) {
  std::vector<std::string> values;
  HTag* t = Table(tree, table);
  if (t == nullptr) return values;
  for (HTag* row : t->GetChildren("element")) values.push_back(row->GetAttribute(column));
  return values;
}

std::string Text(const HTag& tree) {
  std::ostringstream out;
  tree.WriteXml(out, 0, 0);
  return out.str();
}

// The tree of SmallSet, checked column by column against the current
// tables: the expected column values, the trade codes 0, 1, 4 and 12, the
// call's option columns, the untraded symbol trimmed and Undefined, the group
// on the old trade ids. Attributes are written in name order.
const char* const kGolden = R"(<tables>
	<table name="broker_table">
		<element brok_bid="" brok_fid="" brok_id="1010" brok_name="Old Broker" brok_ofx_url="" brok_ofx_ver="1" brok_order="1" brok_org="">
		</element>
		<element brok_bid="" brok_fid="" brok_id="2000" brok_name="Other" brok_ofx_url="" brok_ofx_ver="1" brok_order="1" brok_org="">
		</element>
	</table>
	<table name="accts_table">
		<element acct_cash_avail="0" acct_days_per_req="" acct_id="7" acct_last_sync="0" acct_mtom="0" acct_name="Main" acct_num="A-7" acct_pass="secret" acct_start_cash="0" acct_sync_mthd="0" acct_sync_sch="0" acct_syncable="0" acct_tax="1" acct_username="jo" acct_value="0" brok_id="1010" client_id="1" rpt_cur_name="USD" trans_cur_name="USD" undo_id="0">
		</element>
	</table>
	<table name="sym_table">
		<element sym_cur_price="101.5" sym_high_52="0" sym_leap="0" sym_low_52="0" sym_name="IBM" sym_research="IBM" sym_type="0">
		</element>
		<element sym_cont_size="100" sym_cur_price="2.25" sym_exp_date="12/31/2005" sym_high_52="0" sym_leap="0" sym_low_52="0" sym_name="IBMC" sym_research="IBMC" sym_strike="1" sym_type="1" sym_under="!STOCK!">
		</element>
		<element sym_cur_price="0" sym_high_52="0" sym_leap="0" sym_low_52="0" sym_name="NONE" sym_research="NONE" sym_type="14">
		</element>
	</table>
	<table name="trans_table">
		<element acct_id="7" sym_name="IBM" trans_action="0" trans_commission="0" trans_dtjrnl="565496555884969984" trans_dtsettle="0" trans_dttrade="565496555884969984" trans_id="1" trans_pos="1" trans_qty="100" trans_total="1000" trans_type="1" trans_unitprice="10">
		</element>
		<element acct_id="7" sym_name="IBM" trans_action="2" trans_commission="0" trans_dtjrnl="565771304553152512" trans_dtsettle="0" trans_dttrade="565771304553152512" trans_id="2" trans_pos="2" trans_qty="100" trans_total="1200" trans_type="1" trans_unitprice="12">
		</element>
		<element acct_id="7" sym_name="IBMC" trans_action="5" trans_commission="0" trans_dtjrnl="0" trans_dtsettle="0" trans_dttrade="0" trans_id="3" trans_pos="1" trans_qty="1" trans_total="200" trans_type="1" trans_unitprice="2">
		</element>
		<element acct_id="7" sym_name="IBMC" trans_action="46" trans_commission="0" trans_dtjrnl="0" trans_dtsettle="0" trans_dttrade="0" trans_id="4" trans_pos="2" trans_qty="1" trans_total="0" trans_type="1" trans_unitprice="0">
		</element>
	</table>
	<table name="grp_table">
		<element grp_id="3" grp_locked="0" grp_lt_gl="0" grp_open_qty="100" grp_qty="100" grp_st_gl="200" grp_type="0" grp_vlt_gl="0" trans_id_close="2" trans_id_open="1">
		</element>
	</table>
</tables>
)";

class OldDataImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qmtest::Messages().Clear();
    // The running test's name goes into the folder name, so that files of one test are not picked
    // up by another.
    m_folder = qmtest::MakeTempFolder("olddata_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    olddata::WriteText(Path("brk.xml"), olddata::BrokerListText({{1010, "Old Broker"}, {2000, "Other"}}));
    platform::SettingsStore::Instance().SetString("Settings", ImpMultiUData::kClientListPassphraseKey,
                                                  kClientListPassphrase);
  }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }

  // Writes the set as name.bk (Legacy-enciphered) and, unless empty, the
  // grouping file under its own name.
  void WriteSet(const olddata::DataSet& set, const std::string& bk, const std::string& bk2,
                bool secondGroup = false) {
    // Only the database is enciphered; the grouping file is written just as GroupingBytes gives
    // it. An empty bk2 leaves no grouping file on disk, which is how a test brings up the question
    // about the missing file.
    olddata::WriteBytes(Path(bk), oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase));
    if (!bk2.empty()) olddata::WriteBytes(Path(bk2), olddata::GroupingBytes(set, secondGroup));
  }

  // The page answers Import with these paths.
  void ImportWith(const std::string& location, const std::string& broker) {
    // The paths are captured by value because the step runs later, inside getOldAsNewDB, when this
    // function's arguments may be gone.
    host.Then([location, broker](WizardPageModel& page) {
      auto& dlg = dynamic_cast<CFileBrowseDlg&>(page);
      dlg.SetDatabaseLocation(location);
      dlg.SetBrokerFilePath(broker);
      dlg.OnImport();
      return dlg.EndResult();
    });
  }

  std::unique_ptr<HTag> ConvertSingle(const std::string& bk) {
    // The step is queued first, since getOldAsNewDB shows the dialog. The tree passes to the
    // caller and outlives the converter.
    ImportWith(Path(bk), Path("brk.xml"));
    ImpSingleUData converter;
    return std::unique_ptr<HTag>(converter.getOldAsNewDB());
  }

  std::string m_folder;
  ScriptedPageHost host;
};

TEST_F(OldDataImportTest, SingleDataSetGivesTheGoldenTables) {
  WriteSet(olddata::SmallSet(), "data.bk", "data.bk2");
  auto tree = ConvertSingle("data.bk");
  ASSERT_NE(tree, nullptr);
  // Compares the whole text, so a changed attribute, row order or indent fails. The sums can be
  // followed by hand: trade 1 is 100 at 10, 1000 in all, trade 2 is 100 at 12, 1200 in all, and
  // the group joining them shows the difference of 200. Trade 3 is 1 at 2 times the contract size
  // of 100, hence 200.
  EXPECT_EQ(Text(*tree), kGolden);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  EXPECT_EQ(ImpSingleUData::GetLastFailure(), "");
}

TEST_F(OldDataImportTest, MissingGroupingFileAsksAndYesGivesFourTablesNoNothing) {
  struct Case {
    int answer;
    bool tree;
  };
  for (const Case& c : {Case{platform::kIdYes, true}, Case{platform::kIdNo, false}}) {
    qmtest::Messages().Clear();
    WriteSet(olddata::SmallSet(), "nogroups.bk", "");
    // The answer is queued ahead because the question comes up during the conversion. Yes goes on
    // without grp_table; No gives up the whole import.
    qmtest::Messages().Answer(c.answer);
    auto tree = ConvertSingle("nogroups.bk");
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text,
              "Associated bk2 file not found! Grouping information would not be loaded, continue loading database?");
    EXPECT_EQ(qmtest::Messages().Messages()[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
    ASSERT_EQ(tree != nullptr, c.tree);
    if (tree)
      EXPECT_EQ(TableNames(tree.get()),
                (std::vector<std::string>{"broker_table", "accts_table", "sym_table", "trans_table"}));
  }
}

TEST_F(OldDataImportTest, CancelGivesNothing) {
  WriteSet(olddata::SmallSet(), "data.bk", "data.bk2");
  host.Then([](WizardPageModel& page) {
    page.OnCancel();
    return kAnswerCancel;
  });
  ImpSingleUData converter;
  EXPECT_EQ(converter.getOldAsNewDB(), nullptr);
  // One showing and no message: cancelling ends the import quietly, without an error text.
  EXPECT_EQ(host.shown, 1);
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(OldDataImportTest, OnlyTheFirstGroupingByKeyYieldsGroups) {
  // The last argument asks the writer for a second grouping in the same file; its groups must not
  // appear, which leaves grp_id 3 alone.
  WriteSet(olddata::SmallSet(), "data.bk", "data.bk2", true);
  auto tree = ConvertSingle("data.bk");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Column(tree.get(), "grp_table", "grp_id"), (std::vector<std::string>{"3"}));
}

TEST_F(OldDataImportTest, PathsAreUsedAsChosenAndTheGroupingFileIsFoundWhateverItsCase) {
  WriteSet(olddata::SmallSet(), "Data.BK", "DATA.bk2");
  // A dot in a folder's name is no extension.
  fs::create_directories(Path("v1.2"));
  // The database name has no extension, so the grouping name is the full name with .bk2 appended:
  // v1.2/Plain gives v1.2/Plain.bk2. Cutting the whole path at its last dot would give v1.bk2, and
  // the question about a missing file would appear.
  WriteSet(olddata::SmallSet(), "v1.2/Plain", "v1.2/Plain.bk2");
  for (const char* name : {"Data.BK", "v1.2/Plain"}) {
    qmtest::Messages().Clear();
    auto tree = ConvertSingle(name);
    ASSERT_NE(tree, nullptr) << name;
    EXPECT_TRUE(qmtest::Messages().Messages().empty()) << name;  // no question: the grouping file was found
    EXPECT_EQ(Column(tree.get(), "trans_table", "trans_id"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(tree.get(), "grp_table", "grp_id"), (std::vector<std::string>{"3"})) << name;
  }
}

// A plain letter, long enough to be taken for an enciphered file.
oldstore::Bytes LetterBytes() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "Dear reader, this is no data file. ";
  return oldstore::Bytes(text.begin(), text.end());
}

TEST_F(OldDataImportTest, ABadFileGivesNothingAndSaysWhichFileAndWhatWasWrong) {
  const oldstore::Bytes plain = olddata::DatabaseBytes(olddata::SmallSet());
  oldstore::Bytes cut = oldstore::LegacyEncipher(plain, qmconvert::kOldFilePassphrase);
  cut.resize(cut.size() / 2);
  // The damage is done to the plain archive, which is stored without enciphering, so the import
  // fails on the content and not on the passphrase. The XOR with a non-zero value is sure to
  // change the byte; the index needs an archive of at least 300 bytes.
  oldstore::Bytes damaged = plain;
  damaged[damaged.size() - 300] ^= 0x5A;
  damaged[40] = 0x7F;
  struct Case {
    std::string name;
    oldstore::Bytes bk;
    bool badGrouping;
    std::string file;
    std::string reason;
  };
  // The "damaged grouping" case gets a whole database that was not enciphered. It therefore also
  // shows that the importer reads such a file, and that the blame then falls on data.bk2.
  const std::vector<Case> cases = {
      {"cut", cut, false, "data.bk", "damaged or cut short"},
      {"wrong passphrase", oldstore::LegacyEncipher(plain, "not the passphrase"), false, "data.bk",
       "wrong passphrase"},
      {"not an old file", LetterBytes(), false, "data.bk",
       "not a data file of the previous version"},
      {"damaged archive", damaged, false, "data.bk", "damaged"},
      {"damaged grouping", plain, true, "data.bk2", "damaged"},
  };
  for (const Case& c : cases) {
    qmtest::Messages().Clear();
    olddata::WriteBytes(Path("data.bk"), c.bk);
    oldstore::Bytes grouping = olddata::GroupingBytes(olddata::SmallSet());
    if (c.badGrouping) grouping.resize(grouping.size() - 7);
    olddata::WriteBytes(Path("data.bk2"), grouping);
    auto tree = ConvertSingle("data.bk");
    EXPECT_EQ(tree, nullptr) << c.name;
    const std::string failure = ImpSingleUData::GetLastFailure();
    // Searching backwards from position 0 tests for a prefix. The colon in it matters: "data.bk: "
    // does not match a failure that starts with "data.bk2: ".
    EXPECT_EQ(failure.rfind(c.file + ": ", 0), 0u) << c.name << ": " << failure;
    EXPECT_NE(failure.find(c.reason), std::string::npos) << c.name << ": " << failure;
    EXPECT_TRUE(qmtest::Messages().Messages().empty()) << c.name;
  }
}

TEST_F(OldDataImportTest, AFailingBrokerListShowsItsMessageThenTheImportError) {
  WriteSet(olddata::SmallSet(), "data.bk", "data.bk2");
  ImportWith(Path("data.bk"), Path("no-such-brk.xml"));
  ImpSingleUData converter;
  EXPECT_EQ(converter.getOldAsNewDB(), nullptr);
  const auto& shown = qmtest::Messages().Messages();
  // The broker list reports its own problem first, then the importer adds its general message,
  // which has to be the last. How many come before it is left open.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.back().text, "There was an error importing database files.");
}

TEST_F(OldDataImportTest, TwoConversionsShareNothing) {
  WriteSet(olddata::SmallSet(), "first.bk", "first.bk2");
  auto first = ConvertSingle("first.bk");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Column(first.get(), "trans_table", "trans_id").size(), 4u);

  olddata::DataSet second = olddata::SmallSet();
  // With no trades and no pairs in the second set, any trade or group in its tree must be left
  // over from the first conversion.
  second.withTrades = false;
  second.pairs.clear();
  WriteSet(second, "second.bk", "second.bk2");
  auto tree = ConvertSingle("second.bk");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(Column(tree.get(), "trans_table", "trans_id").empty());
  EXPECT_TRUE(Column(tree.get(), "grp_table", "grp_id").empty());
  // Without trades every symbol is Undefined.
  EXPECT_EQ(Column(tree.get(), "sym_table", "sym_type"), (std::vector<std::string>{"14", "14", "14"}));
}

// A client folder: clients/<user>/default.bk and default.bk2 (names in
// the case given).
void WriteClient(const std::string& folder, const std::string& user, const olddata::DataSet& set,
                 const std::string& bk = "default.bk", const std::string& bk2 = "default.bk2") {
  const std::string dir = folder + "/clients/" + user;
  fs::create_directories(dir);
  olddata::WriteBytes(dir + "/" + bk, oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase));
  olddata::WriteBytes(dir + "/" + bk2, olddata::GroupingBytes(set));
}

olddata::DataSet ClientSet(const std::string& symbol, int firstTrade) {
  olddata::DataSet set;
  // Each client gets account id 1 and, with an equal firstTrade, the same trade ids, so a merged
  // tree needs them renumbered to stay unambiguous.
  set.accounts = {{1, "N1", "Acct of " + symbol, "u", "p", 1010}};
  set.symbols = {{"IBM", 100}, {symbol, 5}};
  set.trades = {{firstTrade, "IBM", 0, 1, 10, 1, 10, 0}, {firstTrade + 1, "IBM", 1, 1, 10, 2, 20, 0},
                {firstTrade + 2, symbol, 8, 1, 1, 1, 1, 0}};
  set.pairs = {{4, "IBM", firstTrade, 0, firstTrade + 1, 1, 10, 10}};
  return set;
}

TEST_F(OldDataImportTest, SeveralClientsShareRenumberedTables) {
  const std::string folder = Path("multi");
  fs::create_directories(folder);
  // The file name is in capitals, the clients are not in the order of the expected result, and the
  // last entry is a name that leads out of "clients".
  olddata::WriteBytes(folder + "/CLIENT.CDB",
                      olddata::LegacyTextFile(olddata::ClientListXml({{"carl", "Carl", "C", "333"},
                                                                       {"ann", "Ann", "A", "111"},
                                                                       {"bob", "Bob", "B", "222"},
                                                                       {"../x", "Evil", "E", "000"}}),
                                              kClientListPassphrase));
  // ann's database is damaged: she is skipped.
  fs::create_directories(folder + "/clients/ann");
  olddata::WriteBytes(folder + "/clients/ann/default.bk", oldstore::Bytes(300, 0x41));
  WriteClient(folder, "bob", ClientSet("BOBP", 1));
  WriteClient(folder, "carl", ClientSet("CARLP", 1), "Default.BK", "DEFAULT.bk2");
  // A data set outside "clients" that "../x" would name.
  fs::create_directories(folder + "/x");
  // This is a complete, readable database, so its symbol would turn up in the result if the name
  // were followed: clients/../x is the folder x.
  olddata::WriteBytes(folder + "/x/default.bk",
                      oldstore::LegacyEncipher(olddata::DatabaseBytes(ClientSet("EVIL", 50)), qmconvert::kOldFilePassphrase));

  ImportWith(folder, Path("brk.xml"));
  ImpMultiUData converter;
  std::unique_ptr<HTag> tree(converter.getOldAsNewDB("42"));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(TableNames(tree.get()), (std::vector<std::string>{"broker_table", "client_table", "accts_table",
                                                              "sym_table", "trans_table", "grp_table"}));
  EXPECT_EQ(Column(tree.get(), "broker_table", "brok_id"), (std::vector<std::string>{"1010", "2000"}));
  // bob precedes carl although the list names carl first, and the skipped ann leaves no gap in the
  // ids, which run 0, 1.
  EXPECT_EQ(Column(tree.get(), "client_table", "client_name"), (std::vector<std::string>{"bob", "carl"}));
  EXPECT_EQ(Column(tree.get(), "client_table", "client_id"), (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(Column(tree.get(), "client_table", "user_id"), (std::vector<std::string>{"42", "42"}));
  EXPECT_EQ(Column(tree.get(), "accts_table", "acct_id"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(Column(tree.get(), "accts_table", "client_id"), (std::vector<std::string>{"0", "1"}));
  // bob's trades keep 1 to 3, and carl's, also stored as 1 to 3, move up by 3 to become 4 to 6.
  EXPECT_EQ(Column(tree.get(), "trans_table", "trans_id"),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Column(tree.get(), "trans_table", "acct_id"),
            (std::vector<std::string>{"1", "1", "1", "2", "2", "2"}));
  // The groups must follow the renumbering: carl's pair of trades 1 and 2 now reads 4 and 5.
  EXPECT_EQ(Column(tree.get(), "grp_table", "trans_id_open"), (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(Column(tree.get(), "grp_table", "trans_id_close"), (std::vector<std::string>{"2", "5"}));
  EXPECT_EQ(Column(tree.get(), "grp_table", "grp_id"), (std::vector<std::string>{"1", "2"}));
  // IBM of both clients lands once; nothing of "../x" comes in.
  EXPECT_EQ(Column(tree.get(), "sym_table", "sym_name"), (std::vector<std::string>{"IBM", "BOBP", "CARLP"}));
  EXPECT_EQ(Column(tree.get(), "sym_table", "sym_type"), (std::vector<std::string>{"0", "2", "2"}));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
  // Leaving out ann's damaged database does not count as a failure of the import, so the text
  // stays empty.
  EXPECT_EQ(ImpMultiUData::GetLastFailure(), "");
}

TEST_F(OldDataImportTest, AnUnreadableClientListShowsItsMessage) {
  struct Case {
    std::string name;
    oldstore::Bytes bytes;
  };
  // An empty byte list means that no file is written. The other two differ in where reading stops:
  // the wrong words spoil the deciphering, while the last list is enciphered with the right words
  // and then fails as XML because its elements are not closed.
  const std::vector<Case> cases = {
      {"missing", {}},
      {"other passphrase", olddata::LegacyTextFile(olddata::ClientListXml({{"bob", "B", "B", "1"}}), "other words")},
      {"not XML", olddata::LegacyTextFile("<ClientList><ProClientInfo>", kClientListPassphrase)},
  };
  for (const Case& c : cases) {
    qmtest::Messages().Clear();
    // The address difference gives the index of the case, which works because c refers into the
    // vector itself. A folder per case keeps one case's list file from being found by another.
    const std::string folder = Path("list_" + std::to_string(&c - cases.data()));
    fs::create_directories(folder);
    if (!c.bytes.empty()) olddata::WriteBytes(folder + "/Client.cdb", c.bytes);
    ImportWith(folder, Path("brk.xml"));
    ImpMultiUData converter;
    EXPECT_EQ(converter.getOldAsNewDB("1"), nullptr) << c.name;
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << c.name;
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Error importing data, no valid database files.") << c.name;
  }
}

}  // namespace
