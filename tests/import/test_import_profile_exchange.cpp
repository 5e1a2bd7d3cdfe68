// Import-profile exchange files (".ip"): what an export writes, how an import
// renames taken names, and that a file that is no exchange file changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/Enumerations.h"
#include "core/HDateTime.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "import/profiles/HImportProfileStore.h"
#include "platform/TimeZone.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::ScalarOf;

// Each test starts from the base fixture's database, a fixed clock and a new folder, then
// round-trips profiles through export and import. The static helpers query the tables with SQL, so
// they judge the stored rows and not what a store object holds in memory.
class ImportProfileExchangeTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    // With no bias the packed UTC time below comes out unshifted, so the golden text can use the
    // same number for both profile dates.
    platform::SetStandardBiasOverride(0);
    HDateTime::PinNowUtc(qmtest::MakePacked(2026, 3, 4, 10, 20, 30));
    m_folder = qmtest::MakeTempFolder("profile_exchange");
  }
  // The pinned clock and the bias are set through static calls and would outlive the test, so they
  // are taken back here.
  void TearDown() override {
    HDateTime::PinNowUtc(0);
    platform::ClearStandardBiasOverride();
  }

  // Saves a profile that differs from the others only in name, action words and original headings.
  // The words map a file's own word to an action name, such as "BOT" to "Buy".
  static bool SaveProfile(const std::string& name, const std::map<std::string, std::string>& words,
                          const std::vector<std::string>& original = {}) {
    HImportProfileStore store;
    HImportProfile& p = store.Profile();
    p.imp_profile_name = name;
    // The quotes make the keyword depend on escaping: it is written as &quot; in the exchange file
    // and must load back as plain quotes.
    p.imp_prec_kword = "Trades \"A\"";
    p.imp_heading_row = 0;
    p.imp_heading_col = 0;
    p.imp_data_row = 1;
    p.imp_data_col = 0;
    p.imp_end_kword = "Total";
    // The separator is kept as a character code: the comma appears as 44 in the exported text.
    p.imp_seperator = ',';
    p.imp_col_order = {"trans_dttrade", "trans_action", "sym_name", "trans_qty", "trans_unitprice"};
    p.imp_org_col_order = original;
    p.action_words = words;
    p.imp_brok_id = 1010;
    return store.Save();
  }

  // Exports through a new store with no profile loaded, so the named profiles have to come from
  // the tables. The check is EXPECT because an ASSERT macro cannot be used in a function that
  // returns a value. The default file name is reused, so a second export in one test replaces the
  // first.
  std::string Export(const std::vector<std::string>& names, const std::string& file = "profiles.ip") {
    HImportProfileStore store;
    EXPECT_TRUE(store.ExportFile(m_folder, file, names));
    return m_folder + "/" + file;
  }

  // Returns the action words of one profile, sorted and joined by '|'. group_concat gives NULL
  // when there are no rows, which ifnull turns into an empty string. The name goes into the SQL as
  // it stands, so it must not hold a single quote.
  static std::string Words(const std::string& name) {
    return ScalarOf(
        "select ifnull(group_concat(imp_file_type order by imp_file_type separator '|'), '') from "
        "imp_transtype_table where imp_profile_name = '" +
        name + "'");
  }
  // The expected lists also contain "QM 2.X file" and "QM 3.X file", which the tests never save
  // themselves. The database's ordering decides the positions: "good" sorts before "QM 2.X file",
  // as it would not by byte value.
  static std::string Names() {
    return ScalarOf(
        "select group_concat(imp_profile_name order by imp_profile_name separator '|') from imp_profile_table");
  }
  // Everything the two profile tables hold.
  static std::string Tables() {
    // A snapshot to compare before and after an import: name, keyword, column order and broker of
    // the profiles, then '#', then name, word and action number of the action words. The fixed
    // order keeps two snapshots of equal rows equal.
    return ScalarOf(
               "select group_concat(concat_ws('/', imp_profile_name, imp_prec_kword, imp_col_order, imp_brok_id) "
               "order by imp_profile_name) from imp_profile_table") +
           "#" +
           ScalarOf(
               "select group_concat(concat_ws('/', imp_profile_name, imp_file_type, imp_qm_type) order by "
               "imp_profile_name, imp_file_type) from imp_transtype_table");
  }

  // Made anew in SetUp; the exchange files of a test are written below it.
  std::string m_folder;
};

TEST_F(ImportProfileExchangeTest, TheDecryptedFileIsTheDumpOfTheChosenProfiles) {
  // Original headings are given here so that the golden text can show that the export leaves them
  // out.
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}, {"SLD", "Sell"}}, {"Date", "Action"}));
  ASSERT_TRUE(SaveProfile("not exported", {{"X", "Buy"}}));
  const std::string path = Export({"swing"});

  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(path, text, GetDataPassphrase()));
  // The same moment that SetUp pins, so both dates in the file can be predicted.
  const std::string when = std::to_string(qmtest::MakePacked(2026, 3, 4, 10, 20, 30));
  // The action numbers are looked up because the file carries the enumeration's value and not its
  // name. "not exported" and its word X must not appear in either table.
  const std::string golden =
      "<Database>\n"
      "\t<table name=\"imp_profile_table\" schema=\"imp_profile_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"swing\" imp_prec_kword=\"Trades &quot;A&quot;\" imp_heading_row=\"0\" "
      "imp_heading_col=\"0\" imp_data_row=\"1\" imp_data_col=\"0\" imp_end_kword=\"Total\" imp_seperator=\"44\" "
      "imp_col_order=\"trans_dttrade,trans_action,sym_name,trans_qty,trans_unitprice\" imp_ignored_cols=\"\" "
      "imp_dtcreated=\"" +
      when + "\" imp_dtlastused=\"" + when +
      "\" imp_brok_id=\"1010\"></element>\n"
      "\t</table>\n"
      "\t<table name=\"imp_transtype_table\" schema=\"imp_transtype_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"swing\" imp_file_type=\"BOT\" imp_qm_type=\"" +
      std::to_string(GetEnumValue("TransAction", "Buy")) +
      "\"></element>\n"
      "\t\t<element imp_profile_name=\"swing\" imp_file_type=\"SLD\" imp_qm_type=\"" +
      std::to_string(GetEnumValue("TransAction", "Sell")) +
      "\"></element>\n"
      "\t</table>\n"
      "</Database>\n";
  // The whole text is compared, so the order of tables, rows and attributes and the white space
  // are part of what is tested.
  EXPECT_EQ(golden, text);
}

TEST_F(ImportProfileExchangeTest, ATakenNameGetsTheNextFreeNumberWithItsActionWords) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}, {"SLD", "Sell"}}, {"Date", "Action"}));
  const std::string path = Export({"swing"});

  HImportProfileStore store;
  ASSERT_TRUE(store.ImportFile(path));
  EXPECT_EQ("QM 2.X file|QM 3.X file|swing|swing_1", Names());
  EXPECT_EQ("BOT|SLD", Words("swing_1"));
  // The second import of the same file finds both "swing" and "swing_1" taken and moves on to
  // "swing_2".
  ASSERT_TRUE(store.ImportFile(path));
  EXPECT_EQ("QM 2.X file|QM 3.X file|swing|swing_1|swing_2", Names());
  EXPECT_EQ("BOT|SLD", Words("swing_2"));
  // The words of the renamed copies must not be added to the profile that already had the name.
  EXPECT_EQ("BOT|SLD", Words("swing"));

  // The file's own headings are not carried.
  EXPECT_EQ("", ScalarOf("select ifnull(imp_org_col_order, '') from imp_profile_table where imp_profile_name = "
                         "'swing_1'"));
  // Loading checks the way back from the stored form: entities to quotes, 44 to a comma and the
  // action number to its name.
  ASSERT_TRUE(store.Load("swing_2"));
  EXPECT_EQ("Trades \"A\"", store.Profile().imp_prec_kword);
  EXPECT_EQ(',', store.Profile().imp_seperator);
  EXPECT_EQ("Sell", store.Profile().action_words["SLD"]);
}

TEST_F(ImportProfileExchangeTest, ANameTakenInAnotherLetterCaseIsRenamedToo) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}}));
  const std::string path = Export({"swing"});
  HImportProfileStore store;
  // Once "swing" is gone, "SWING" is the only name that the imported one can clash with.
  ASSERT_TRUE(store.Delete("swing"));
  ASSERT_TRUE(SaveProfile("SWING", {{"X", "Sell"}}));
  ASSERT_TRUE(store.ImportFile(path));
  // The name from the file keeps its own letter case and gets the number; the local "SWING" stays
  // as it was.
  EXPECT_EQ("QM 2.X file|QM 3.X file|SWING|swing_1", Names());
  EXPECT_EQ("X", Words("SWING"));
  EXPECT_EQ("BOT", Words("swing_1"));
}

// A name given to one row must count as taken for the rows after it. The file holds "swing" and
// "swing_1" while the database holds only "swing": the first becomes "swing_1", so the file's own
// "swing_1" has to become "swing_1_1".
TEST_F(ImportProfileExchangeTest, RenamesOfOneFileDoNotCollide) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}}));
  ASSERT_TRUE(SaveProfile("swing_1", {{"SLD", "Sell"}, {"XFER", "Buy"}}));
  const std::string path = Export({"swing", "swing_1"});
  HImportProfileStore store;
  ASSERT_TRUE(store.Delete("swing_1"));

  ASSERT_TRUE(store.ImportFile(path));
  EXPECT_EQ("QM 2.X file|QM 3.X file|swing|swing_1|swing_1_1", Names());
  EXPECT_EQ("BOT", Words("swing"));
  // Words follow the profile they had in the file, not the new name. The file's "swing_1" words
  // SLD and XFER belong to "swing_1_1", and the new "swing_1" has BOT from "swing".
  EXPECT_EQ("BOT", Words("swing_1"));
  EXPECT_EQ("SLD|XFER", Words("swing_1_1"));
}

TEST_F(ImportProfileExchangeTest, AFileThatIsNoExchangeFileChangesNothing) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}}));
  const std::string good = Export({"swing"});
  ASSERT_TRUE(HImportProfileStore().Delete("swing"));
  std::string plain;
  // The decrypted text is a valid dump, so the cases built from it fail for their wrapping,
  // passphrase or cut and not for their content.
  ASSERT_TRUE(ReadEncryptedTextFile(good, plain, GetDataPassphrase()));
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Guarantees that the half-way point used for the damaged and truncated cases lies at least 32
  // bytes into the file.
  ASSERT_GT(bytes.size(), 64u);

  struct BadFile {
    const char* name;
    std::string content;  // written as it stands unless passphrase is set
    std::string passphrase;
  };
  std::string damaged = bytes;
  // XOR with a value other than zero always changes the byte, so this copy is sure to differ from
  // the good file.
  damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
  // The cases with the right passphrase decrypt well and must fail on their text. Cutting 40
  // characters removes the 22 of the closing table and database tags and the 13 that end the last
  // element, so the text stops inside that element's start tag.
  const std::vector<BadFile> cases = {
      {"plain text", plain, ""},
      {"damaged", damaged, ""},
      {"truncated", bytes.substr(0, bytes.size() / 2), ""},
      {"other passphrase", plain, "another passphrase"},
      {"empty", "", ""},
      {"no tag text", "just some words", GetDataPassphrase()},
      {"cut tag text", plain.substr(0, plain.size() - 40), GetDataPassphrase()},
  };
  const std::string before = Tables();
  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.name);
    const std::string path = m_folder + "/bad.ip";
    // An empty passphrase selects a raw write, which is how the plain and damaged bytes reach the
    // disk without being encrypted again. The path is shared by the cases, so the old content is
    // truncated.
    if (bad.passphrase.empty()) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bad.content;
    } else {
      ASSERT_TRUE(WriteEncryptedTextFile(path, bad.content, bad.passphrase));
    }
    EXPECT_FALSE(HImportProfileStore().ImportFile(path));
    // Compared after each case, so that a partial import is blamed on the file that caused it.
    EXPECT_EQ(before, Tables());
  }
  EXPECT_FALSE(HImportProfileStore().ImportFile(m_folder + "/missing.ip"));

  // A file in the program's plain archive form is no exchange file either.
  const std::string archive = m_folder + "/archive.ip";
  {
    std::ofstream out(archive, std::ios::binary);
    const std::uint32_t length = static_cast<std::uint32_t>(plain.size());
    // The layout is a four-byte tag, a 32-bit length and then the text. The text is a valid dump,
    // so only the form of the file can be the ground for refusing it.
    out << "ICWV";
    out.write(reinterpret_cast<const char*>(&length), sizeof length);
    out << plain;
  }
  EXPECT_FALSE(HImportProfileStore().ImportFile(archive));
  EXPECT_EQ(before, Tables());
}

// The import takes known columns of the two profile tables and passes over the rest without
// failing. Here that means a foreign table marked clear="yes", unknown attributes, and an
// attribute name with SQL punctuation that would alter an insert statement if it were copied into
// the column list.
TEST_F(ImportProfileExchangeTest, OnlyTheColumnsOfTheTwoProfileTablesAreRead) {
  const std::string text =
      "<Database>\n"
      "\t<table name=\"sym_table\" schema=\"sym_schema\" clear=\"yes\">\n"
      "\t\t<element sym_name=\"EVIL\"></element>\n"
      "\t</table>\n"
      "\t<table name=\"imp_profile_table\" schema=\"imp_profile_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"outside\" imp_heading_row=\"1\" imp_heading_col=\"0\" imp_data_row=\"1\" "
      "imp_data_col=\"0\" imp_seperator=\"59\" imp_col_order=\"sym_name\" imp_brok_id=\"1010\" "
      "bogus=\"1\" imp_brok_id),(1=\"2\"></element>\n"
      "\t</table>\n"
      "\t<table name=\"imp_transtype_table\" schema=\"imp_transtype_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"outside\" imp_file_type=\"it's\" imp_qm_type=\"0\" "
      "drop_table=\"x\"></element>\n"
      "\t</table>\n"
      "</Database>\n";
  const std::string symbols = ScalarOf("select count(*) from sym_table");
  const std::string path = m_folder + "/outside.ip";
  ASSERT_TRUE(WriteEncryptedTextFile(path, text, GetDataPassphrase()));
  ASSERT_TRUE(HImportProfileStore().ImportFile(path));
  // An unchanged count shows that the foreign table was not emptied and that its row was not
  // added.
  EXPECT_EQ(symbols, ScalarOf("select count(*) from sym_table"));
  EXPECT_EQ("59", ScalarOf("select imp_seperator from imp_profile_table where imp_profile_name = 'outside'"));
  // The table holds the word in its escaped form; Load below turns it back into "it's".
  EXPECT_EQ("it&apos;s", Words("outside"));
  HImportProfileStore store;
  ASSERT_TRUE(store.Load("outside"));
  EXPECT_EQ(1u, store.Profile().action_words.count("it's"));
}

TEST_F(ImportProfileExchangeTest, AFileWhoseEveryRowIsRefusedStoresNothingAndFails) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}}));
  // A profile of a broker this installation lacks, and action words for it
  // and for a profile the file does not hold: the tables refuse them all.
  const std::string refused =
      "<Database>\n"
      "\t<table name=\"imp_profile_table\" schema=\"imp_profile_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"elsewhere\" imp_heading_row=\"0\" imp_heading_col=\"0\" "
      "imp_data_row=\"1\" imp_data_col=\"0\" imp_seperator=\"44\" imp_col_order=\"sym_name\" "
      "imp_brok_id=\"9999\"></element>\n"
      "\t</table>\n"
      "\t<table name=\"imp_transtype_table\" schema=\"imp_transtype_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"elsewhere\" imp_file_type=\"BOT\" imp_qm_type=\"1\"></element>\n"
      "\t\t<element imp_profile_name=\"nowhere\" imp_file_type=\"SLD\" imp_qm_type=\"2\"></element>\n"
      "\t</table>\n"
      "</Database>\n";
  struct Case {
    const char* name;
    std::string text;
    // Rows of both tables count: one profile and two action words make 3.
    int refused;
  };
  // A file without rows has nothing to refuse and still fails, so the result depends on whether a
  // row was stored.
  const Case cases[] = {
      {"every row refused", refused, 3},
      {"no rows at all", "<Database>\n</Database>\n", 0},
  };
  const std::string before = Tables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_folder + "/refused.ip";
    ASSERT_TRUE(WriteEncryptedTextFile(path, c.text, GetDataPassphrase()));
    HImportProfileStore store;
    EXPECT_FALSE(store.ImportFile(path));
    EXPECT_EQ(0, store.StoredRows());
    EXPECT_EQ(c.refused, store.RefusedRows());
    EXPECT_EQ(before, Tables());
  }

  // One row stored among refused ones is an import; the refused rows are counted.
  std::string mixed = refused;
  // Only the second action word changes owner. It now names the local "swing", which has no
  // profile row in this file, so it is stored there, while "elsewhere" and its own word are still
  // refused: 1 stored, 2 refused.
  mixed.replace(mixed.find("nowhere"), 7, "swing");
  const std::string path = m_folder + "/mixed.ip";
  ASSERT_TRUE(WriteEncryptedTextFile(path, mixed, GetDataPassphrase()));
  HImportProfileStore store;
  EXPECT_TRUE(store.ImportFile(path));
  EXPECT_EQ(1, store.StoredRows());
  EXPECT_EQ(2, store.RefusedRows());
  // BOT was there before the import and SLD came from the file.
  EXPECT_EQ("BOT|SLD", Words("swing"));
}

// A taken name at the column's limit is cut, on a whole character, so that
// it and its number fit; the action words follow it.
TEST_F(ImportProfileExchangeTest, ARenameOfANameAtTheLimitFitsTheLimit) {
  const std::string ascii(50, 'a');
  // 50 characters but 56 bytes, as each euro sign takes three. A cut after 48 bytes would split
  // the first sign.
  const std::string euros = std::string(47, 'b') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC";  // 47 + three euro signs
  // 46 letters and four more characters make 50. Counted as &apos; and &quot; the two quotes would
  // add five each and bring it to 60.
  const std::string quoted = std::string(46, 'c') + "O'\"Q";
  struct Case {
    const char* name;
    std::string profile;
    std::vector<std::string> renames;  // after one import, two imports, ...
  };
  // The suffix "_1" takes two of the 50 characters, which leaves 48 for the name: 47 letters and
  // one euro sign in the second case, 46 letters, O and the single quote in the third.
  const Case cases[] = {
      {"plain", ascii, {std::string(48, 'a') + "_1", std::string(48, 'a') + "_2"}},
      {"cut between euro signs", euros,
       {std::string(47, 'b') + "\xE2\x82\xAC_1", std::string(47, 'b') + "\xE2\x82\xAC_2"}},
      {"quotes count as one each", quoted, {std::string(46, 'c') + "O'_1", std::string(46, 'c') + "O'_2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes sure that the name is exactly at the limit; a shorter one could take the number
    // without being cut.
    ASSERT_EQ(Utf8Length(c.profile), HImportProfileStore::kMaxNameChars);
    ASSERT_TRUE(SaveProfile(c.profile, {{"BOT", "Buy"}}));
    const std::string path = Export({c.profile});
    for (const std::string& expected : c.renames) {
      HImportProfileStore store;
      ASSERT_TRUE(store.ImportFile(path));
      EXPECT_EQ(0, store.RefusedRows());
      // One profile and its one action word. A word that did not follow the cut name would show up
      // here or in the refused count.
      EXPECT_EQ(2, store.StoredRows());
      ASSERT_TRUE(store.Load(expected));
      EXPECT_EQ(expected, store.Profile().imp_profile_name);
      EXPECT_EQ("Buy", store.Profile().action_words["BOT"]);
    }
    // The original and its renames are removed so that the next case starts without them.
    ASSERT_TRUE(HImportProfileStore().Delete(c.profile));
    for (const std::string& renamed : c.renames) ASSERT_TRUE(HImportProfileStore().Delete(renamed));
  }
}

// FreeName works on a set of names alone, so this test needs no database fixture.
TEST(ImportProfileNames, TheNumberGrowsAndTheNameShrinksToMakeRoom) {
  const std::string name(50, 'x');
  std::set<std::string> taken = {name};
  // Takes the nine names with a one-digit number, each 48 + 2 characters. "_10" needs three, so
  // the name shrinks to 47.
  for (int n = 1; n <= 9; ++n) taken.insert(std::string(48, 'x') + "_" + std::to_string(n));
  EXPECT_EQ(std::string(47, 'x') + "_10", HImportProfileStore::FreeName(name, taken));
  EXPECT_EQ("swing_1", HImportProfileStore::FreeName("swing", {"swing"}));
  // "Swing" clashes with the lower-case names in the set, yet the result keeps the letter case it
  // was given.
  EXPECT_EQ("Swing_2", HImportProfileStore::FreeName("Swing", {"swing", "swing_1"}));
}

// Rows that could be stored but never used or saved again are refused with
// their reason; the action words of a refused profile never join a stored
// profile of the same name.
TEST_F(ImportProfileExchangeTest, AProfileWithoutANameOrABrokerIsRefusedWithItsReason) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}}));
  // Builds a file of three rows: a profile with the attributes under test, a valid profile "good",
  // and one action word XFER. A faulty first row must not stop the second from being stored.
  auto file = [](const std::string& profileAttributes, const std::string& wordProfile) {
    return "<Database>\n"
           "\t<table name=\"imp_profile_table\" schema=\"imp_profile_schema\" clear=\"no\">\n"
           "\t\t<element imp_heading_row=\"0\" imp_heading_col=\"0\" imp_data_row=\"1\" imp_data_col=\"0\" "
           "imp_seperator=\"44\" imp_col_order=\"sym_name\" " +
           profileAttributes + "></element>\n"
           "\t\t<element imp_profile_name=\"good\" imp_heading_row=\"0\" imp_heading_col=\"0\" "
           "imp_data_row=\"1\" imp_data_col=\"0\" imp_seperator=\"44\" imp_col_order=\"sym_name\" "
           "imp_brok_id=\"1010\"></element>\n"
           "\t</table>\n"
           "\t<table name=\"imp_transtype_table\" schema=\"imp_transtype_schema\" clear=\"no\">\n"
           "\t\t<element imp_profile_name=\"" +
           wordProfile +
           "\" imp_file_type=\"XFER\" imp_qm_type=\"1\"></element>\n"
           "\t</table>\n"
           "</Database>\n";
  };
  struct Case {
    const char* name;
    std::string attributes;
    std::string wordProfile;
    std::string reason;
  };
  // One character more than the limit of 50.
  const std::string longName(51, 'n');
  // "1010 or 1=1" starts with a valid broker id, so the value must be checked as a whole and not
  // just by its leading digits. The unknown broker 9999 is a proper id and gets a different
  // reason.
  const Case cases[] = {
      {"no name", "imp_brok_id=\"1010\"", "", "Profile \"\": it has no name."},
      {"blank name", "imp_profile_name=\"   \" imp_brok_id=\"1010\"", "   ", "Profile \"   \": it has no name."},
      {"no broker", "imp_profile_name=\"swing\"", "swing", "Profile \"swing\": it names no broker."},
      {"empty broker", "imp_profile_name=\"swing\" imp_brok_id=\"\"", "swing",
       "Profile \"swing\": it names no broker."},
      {"broker that is no id", "imp_profile_name=\"swing\" imp_brok_id=\"1010 or 1=1\"", "swing",
       "Profile \"swing\": its broker \"1010 or 1=1\" is not a broker id."},
      {"unknown broker", "imp_profile_name=\"swing\" imp_brok_id=\"9999\"", "swing",
       "Profile \"swing\": its broker 9999 is not one of the brokers here."},
      {"name over the limit", "imp_profile_name=\"" + longName + "\" imp_brok_id=\"1010\"", longName,
       "Profile \"" + longName + "\": its name is longer than 50 characters."},
      {"row that is no number", "imp_profile_name=\"swing\" imp_brok_id=\"1010\" imp_data_row=\"one\"", "swing",
       "Profile \"swing\": imp_data_row \"one\" is not a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Tables();
    const std::string path = m_folder + "/partial.ip";
    ASSERT_TRUE(WriteEncryptedTextFile(path, file(c.attributes, c.wordProfile), GetDataPassphrase()));
    HImportProfileStore store;
    ASSERT_TRUE(store.ImportFile(path));
    EXPECT_EQ(1, store.StoredRows());
    // The faulty profile and the action word that names it; "good" is the one stored row.
    EXPECT_EQ(2, store.RefusedRows());
    ASSERT_EQ(2u, store.RefusedReasons().size());
    // Reasons stand in the order of the rows, the profile before its action word.
    EXPECT_EQ(c.reason, store.RefusedReasons()[0]);
    // An empty name and one of spaces alone both count as no name, so their word is refused for
    // naming no profile.
    const std::string wordReason = c.wordProfile.find_first_not_of(' ') == std::string::npos
                                       ? "it names no profile"
                                       : "its profile was not imported";
    EXPECT_EQ("Action word of profile \"" + c.wordProfile + "\": " + wordReason + ".", store.RefusedReasons()[1]);
    // Only the good profile came in; the local swing keeps its own words.
    EXPECT_EQ("good|QM 2.X file|QM 3.X file|swing", Names());
    // In most cases the file's word names "swing", which exists here as well. XFER must not join
    // it, because the file's own "swing" was refused.
    EXPECT_EQ("BOT", Words("swing"));
    EXPECT_EQ("", Words("good"));
    // If "good" stayed, the next import would find the name taken and store it under a number, and
    // the expected list of names would not match.
    ASSERT_TRUE(HImportProfileStore().Delete("good"));
    EXPECT_EQ(before, Tables());
  }
}

TEST_F(ImportProfileExchangeTest, AnExportIntoAMissingFolderCreatesItAndAnUnwritablePathFails) {
  ASSERT_TRUE(SaveProfile("swing", {{"BOT", "Buy"}}));
  HImportProfileStore store;
  // Neither of the two levels exists yet, so the export has to create both.
  const std::string deep = m_folder + "/new/deeper";
  ASSERT_TRUE(store.ExportFile(deep, "out.ip", {"swing"}));
  EXPECT_TRUE(std::filesystem::is_regular_file(deep + "/out.ip"));

  // A folder below a plain file can never be made.
  const std::string blocker = m_folder + "/plain.txt";
  // The temporary stream closes at the end of this statement, so the plain file is complete before
  // the export runs into it.
  std::ofstream(blocker) << "x";
  EXPECT_FALSE(store.ExportFile(blocker + "/sub", "out.ip", {"swing"}));
  EXPECT_FALSE(std::filesystem::exists(blocker + "/sub/out.ip"));
}

}  // namespace
