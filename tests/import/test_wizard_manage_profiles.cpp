// The "Manage Import Rules" dialog model: listing, deleting, exporting and
// importing the user's profiles on the embedded database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/CManageImpProfileDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// Calls the dialog model's handlers directly, as its buttons would, and judges them by the rows
// listed, the profile tables in the database and the message texts recorded by the test
// environment. Tests store profiles through HImportProfileStore first, then let OnInitDialog or
// Refresh read them. Recorded messages pile up until Clear is called, so an expected list names
// everything shown so far, in order. Delete and export act on ticked rows, which is why Check
// comes before them.
std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// Sorts the names, so the tests do not depend on the order in which the dialog lists profiles.
std::vector<std::string> Listed(const CManageImpProfileDlg& dialog) {
  std::vector<std::string> names;
  for (const auto& row : dialog.Rows()) names.push_back(row.name);
  std::sort(names.begin(), names.end());
  return names;
}

class ManageProfilesTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
  }
  // Stores two action words with the profile, which is where the counts of 2 in
  // imp_transtype_table come from. Broker 1010 is the seeded one named None. A failed assertion
  // here leaves only this helper; the calling test goes on.
  static void SaveProfile(const std::string& name, int broker = 1010) {
    HImportProfileStore store;
    store.Profile().imp_profile_name = name;
    store.Profile().imp_seperator = ',';
    store.Profile().imp_brok_id = broker;
    store.Profile().action_words = {{"BOT", "Buy"}, {"SLD", "Sell"}};
    ASSERT_TRUE(store.Save());
  }
  // Finds the row by name because its index is not fixed. Calls add up, since other ticks are left
  // alone, and a name that is not listed ticks nothing.
  static void Check(CManageImpProfileDlg& dialog, const std::string& name) {
    for (size_t i = 0; i < dialog.Rows().size(); ++i)
      if (dialog.Rows()[i].name == name) dialog.SetChecked(static_cast<int>(i), true);
  }
};

TEST_F(ManageProfilesTest, WithOnlyTheBuiltInProfilesThereIsNothingToActOn) {
  CManageImpProfileDlg dialog;
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.Rows().empty());
  dialog.OnDelete();
  // CanExport is more than a query: with no rows it also shows the second message expected below.
  EXPECT_FALSE(dialog.CanExport());
  EXPECT_EQ((std::vector<std::string>{"There is no item to delete.", "There is no item to export."}), Shown());
  EXPECT_EQ(platform::kMbIconWarning, qmtest::Messages().Messages()[0].flags);
  // The two built-in profiles are in the table although the dialog lists no rows.
  EXPECT_EQ("2", ScalarOf("select count(*) from imp_profile_table"));
}

TEST_F(ManageProfilesTest, CheckedProfilesGoWithTheirActionWords) {
  SaveProfile("swing");
  SaveProfile("day");
  SaveProfile("kept");
  CManageImpProfileDlg dialog;
  dialog.OnInitDialog();
  EXPECT_EQ((std::vector<std::string>{"day", "kept", "swing"}), Listed(dialog));
  EXPECT_EQ("None", dialog.Rows()[0].broker);

  // Nothing is ticked yet, so this only asks for a choice and leaves all three rows to be ticked
  // below.
  dialog.OnDelete();
  EXPECT_EQ((std::vector<std::string>{"Please select a profile first."}), Shown());
  Check(dialog, "swing");
  Check(dialog, "day");
  dialog.OnDelete();
  EXPECT_EQ((std::vector<std::string>{"kept"}), Listed(dialog));
  EXPECT_FALSE(dialog.Rows()[0].checked);
  EXPECT_EQ("0", ScalarOf("select count(*) from imp_transtype_table where imp_profile_name in ('swing', 'day')"));
  EXPECT_EQ("2", ScalarOf("select count(*) from imp_transtype_table where imp_profile_name = 'kept'"));
}

TEST_F(ManageProfilesTest, AProfileWhoseBrokerIsGoneIsNotListed) {
  SaveProfile("swing");
  // Broker 4242 does not exist, so the insert would be refused with the foreign key checks on.
  ASSERT_TRUE(Exec("set foreign_key_checks = 0"));
  // The result is kept and asserted only after the checks are on again; an assertion here could
  // leave the test with them still off.
  const bool inserted = Exec(
      "insert into imp_profile_table (imp_profile_name, imp_heading_row, imp_heading_col, imp_data_row, "
      "imp_data_col, imp_brok_id) values ('orphan', 0, 0, 1, 0, 4242)");
  Exec("set foreign_key_checks = 1");
  ASSERT_TRUE(inserted);
  CManageImpProfileDlg dialog;
  dialog.Refresh();
  EXPECT_EQ((std::vector<std::string>{"swing"}), Listed(dialog));
  // The store deletes by name, so it reaches the profile that the dialog does not list.
  ASSERT_TRUE(HImportProfileStore().Delete("orphan"));
}

TEST_F(ManageProfilesTest, ExportIntoAMissingFolderAndImportUnderNewNames) {
  SaveProfile("swing");
  SaveProfile("day");
  // Neither "not" nor "yet" exists below the temporary folder, so the export has to create both
  // levels.
  const std::string folder = qmtest::MakeTempFolder("manage_profiles") + "/not/yet";
  CManageImpProfileDlg dialog;
  dialog.OnInitDialog();
  Check(dialog, "swing");
  ASSERT_TRUE(dialog.CanExport());
  dialog.OnExport(folder + "/QMO_Import_Profile.ip");
  EXPECT_TRUE(Shown().empty());
  ASSERT_TRUE(std::filesystem::is_regular_file(folder + "/QMO_Import_Profile.ip"));

  // The file holds only "swing", the one ticked profile. That name is still taken, so the import
  // stores it as "swing_1" and adds no second "day".
  dialog.OnImport(folder + "/QMO_Import_Profile.ip");
  EXPECT_EQ((std::vector<std::string>{"day", "swing", "swing_1"}), Listed(dialog));
  EXPECT_EQ("2", ScalarOf("select count(*) from imp_transtype_table where imp_profile_name = 'swing_1'"));

  // A cancelled file dialog only refreshes.
  dialog.OnImport("");
  EXPECT_EQ(3u, dialog.Rows().size());
  EXPECT_TRUE(Shown().empty());
}

TEST_F(ManageProfilesTest, FailuresAreReported) {
  SaveProfile("swing");
  const std::string folder = qmtest::MakeTempFolder("manage_failures");
  // The text is written unencrypted, which makes the import fail. The temporary stream closes at
  // the end of the statement, so the file is complete before it is read.
  std::ofstream(folder + "/plain.ip") << "<Database></Database>";
  CManageImpProfileDlg dialog;
  dialog.OnInitDialog();
  dialog.OnImport(folder + "/plain.ip");
  // Asserted rather than expected, because the next line reads message 0.
  ASSERT_EQ((std::vector<std::string>{"Unable to import profile."}), Shown());
  EXPECT_EQ(platform::kMbIconInformation, qmtest::Messages().Messages()[0].flags);

  // Without this the import's message would still be message 0 when the export is checked.
  qmtest::Messages().Clear();
  Check(dialog, "swing");
  // plain.ip is a regular file, so no folder can be created below it and the export must fail.
  dialog.OnExport(folder + "/plain.ip/below/out.ip");
  ASSERT_EQ((std::vector<std::string>{"Error in exporting profile(s)."}), Shown());
  EXPECT_EQ(platform::kMbIconError, qmtest::Messages().Messages()[0].flags);
  EXPECT_EQ((std::vector<std::string>{"swing"}), Listed(dialog));
}

TEST_F(ManageProfilesTest, AnImportThatStoredOnlyPartOfTheFileSaysHowManyRowsWereRefusedAndWhy) {
  const std::string path = qmtest::MakeTempFolder("manage_partial") + "/partial.ip";
  // The two elements differ only in name and broker: 1010 exists and 9999 does not. One row is
  // therefore stored and one refused, which gives the "1 row(s)" in the message.
  ASSERT_TRUE(WriteEncryptedTextFile(
      path,
      "<Database>\n"
      "\t<table name=\"imp_profile_table\" schema=\"imp_profile_schema\" clear=\"no\">\n"
      "\t\t<element imp_profile_name=\"kept\" imp_heading_row=\"0\" imp_heading_col=\"0\" imp_data_row=\"1\" "
      "imp_data_col=\"0\" imp_seperator=\"44\" imp_col_order=\"sym_name\" imp_brok_id=\"1010\"></element>\n"
      "\t\t<element imp_profile_name=\"lost\" imp_heading_row=\"0\" imp_heading_col=\"0\" imp_data_row=\"1\" "
      "imp_data_col=\"0\" imp_seperator=\"44\" imp_col_order=\"sym_name\" imp_brok_id=\"9999\"></element>\n"
      "\t</table>\n"
      "</Database>\n",
      GetDataPassphrase()));
  CManageImpProfileDlg dialog;
  dialog.OnInitDialog();
  dialog.OnImport(path);
  EXPECT_EQ((std::vector<std::string>{"1 row(s) of the profile file could not be stored; the rest was imported.\n"
                                       "Profile \"lost\": its broker 9999 is not one of the brokers here."}),
            Shown());
  EXPECT_EQ((std::vector<std::string>{"kept"}), Listed(dialog));
}

}  // namespace
