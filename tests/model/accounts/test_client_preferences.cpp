/*
 * Checks CClientPreferences against the seeded test database: loading, typed reading, saving and
 * falling back to defaults. Most tests change client_pref_table with plain SQL, call Load, and
 * compare the object's key-to-text map with what was stored. Load also copies some settings into
 * program-wide variables and into the group manager when one exists, so those are checked after a
 * fresh Load. Setters change only the object until Save, which is why the saving tests look at the
 * table itself or load a second object.
 */
#include <gtest/gtest.h>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HClientDAO.h"
#include "model/tax/HGroupManager.h"
#include "platform/ProgramFolder.h"
#include "tests/support/TestDatabase.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// Reads the row straight from the table, bypassing CClientPreferences, so a test can tell a saved
// value from one that is only held in memory.
std::string StoredPref(int client, int key) {
  return ScalarOf("select pref_value from client_pref_table where client_id = " + std::to_string(client) +
                  " and pref_id = " + std::to_string(key));
}

// Built at run time because the page address contains the path of the running executable, which
// differs from one build folder to another.
std::string ResearchPage() { return "res://" + platform::ExecutablePath() + "/left.htm"; }

class ClientPreferencesTest : public qmtest::DatabaseTest {
 protected:
  // Drops both singletons so that no DAO instance is carried over into the next test.
  void TearDown() override {
    HClientDAO::Destroy();
    HUserDAO::Destroy();
  }
};

TEST_F(ClientPreferencesTest, LoadReadsTheSeededRowsAndPublishesTheProgramWideSettings) {
  // Distinct values, so each published setting shows which key it came from.
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = '3' where client_id = 1 and pref_id = 8"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = '4' where client_id = 1 and pref_id = 9"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = '5' where client_id = 1 and pref_id = 10"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'false' where client_id = 1 and pref_id = 26"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'lifo' where client_id = 1 and pref_id = 1"));

  CClientPreferences prefs;
  // Constructing the object reads nothing from the database; the map stays empty until Load or a
  // setter fills it.
  EXPECT_TRUE(prefs.GetValues().empty());
  ASSERT_TRUE(prefs.Load("1"));
  EXPECT_EQ(prefs.GetClientId(), "1");
  // Rows with an empty value count too: key 34 is stored empty and is still one of the 42 entries.
  EXPECT_EQ(prefs.GetValues().size(), 42u);
  EXPECT_EQ(prefs.GetString(ClientPrefGroupMethod), "lifo");
  EXPECT_EQ(prefs.GetString(ClientPrefRangeType), "10");  // the seeded value, not the default
  EXPECT_EQ(prefs.GetString(40), "60");
  // Key 6 is stored empty and falls back to the program's research page; key
  // 34 is stored empty and stays empty.
  EXPECT_EQ(prefs.GetString(ClientPrefURLResearchPage), ResearchPage());
  EXPECT_EQ(prefs.GetString(ClientPrefLastDateFrom), "");

  // The 3, 4 and 5 written to keys 8, 9 and 10 must arrive in the screen, export and default
  // precision in that order; a swapped pair would show here.
  EXPECT_EQ(g_nScreensPrecision, 3);
  EXPECT_EQ(g_nExportsPrecision, 4);
  EXPECT_EQ(g_nDefaultPrecision, 5);
  EXPECT_FALSE(g_bShowDuplicates);
  // The flag is the negation of key 27 being "time": "time" gives false, while "fill" below gives
  // true.
  EXPECT_FALSE(g_bTradeSequenceNotByTime);  // seeded "time"

  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'true' where client_id = 1 and pref_id = 26"));
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'fill' where client_id = 1 and pref_id = 27"));
  // The same object is loaded again, so this also shows that a later Load replaces the settings
  // published by an earlier one.
  ASSERT_TRUE(prefs.Load("1"));
  EXPECT_TRUE(g_bShowDuplicates);
  EXPECT_TRUE(g_bTradeSequenceNotByTime);

  // An absent key 27 is not "time" either.
  ASSERT_TRUE(Exec("delete from client_pref_table where client_id = 1 and pref_id = 27"));
  // The "fill" load left this flag true. Without the reset, the last check would pass even if Load
  // did not touch the flag when key 27 is absent.
  g_bTradeSequenceNotByTime = false;
  ASSERT_TRUE(prefs.Load("1"));
  // The object held key 27 after the previous Load, so its absence shows that Load rebuilds the
  // map instead of merging new rows into the old ones.
  EXPECT_EQ(prefs.GetValues().count(27), 0u);
  EXPECT_TRUE(g_bTradeSequenceNotByTime);
}

TEST_F(ClientPreferencesTest, LoadHandsTheMatchingSettingsToTheGroupManager) {
  CClientPreferences prefs;
  // The Load below is meant to run without a group manager, so one left behind by another test has
  // to stop this test here.
  ASSERT_EQ(GetGroupManager(), nullptr);
  ASSERT_TRUE(prefs.Load("1"));  // no group manager yet: nothing to hand over

  HGroupManager* groups = CreateGroupManager();
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'lifo' where client_id = 1 and pref_id = 1"));
  // The manager was created after the first Load and so received nothing from it; the settings
  // reach it only through another Load.
  ASSERT_TRUE(prefs.Load("1"));
  EXPECT_EQ(groups->GetGroupMethod(), "lifo");
  EXPECT_FALSE(groups->GetWashSale());  // seeded "false"
  ASSERT_TRUE(Exec("update client_pref_table set pref_value = 'true' where client_id = 1 and pref_id = 3"));
  ASSERT_TRUE(prefs.Load("1"));
  EXPECT_TRUE(groups->GetWashSale());
  // TearDown does not destroy the group manager, and the test's own opening check relies on none
  // existing.
  DestroyGroupManager();
}

TEST_F(ClientPreferencesTest, RowsWithoutAPreferenceNameAreNotLoaded) {
  // Key 99 has no preference name, so the foreign key would refuse the row; the checks are off
  // only for this one insert.
  ASSERT_TRUE(Exec("set foreign_key_checks = 0"));
  // The result is kept and asserted only after the checks are on again, because an ASSERT here
  // would leave the test with them still off.
  bool inserted = Exec("insert into client_pref_table (client_id, pref_id, pref_value) values (1, 99, 'x')");
  ASSERT_TRUE(Exec("set foreign_key_checks = 1"));
  ASSERT_TRUE(inserted);
  CClientPreferences prefs;
  ASSERT_TRUE(prefs.Load("1"));
  EXPECT_EQ(prefs.GetValues().count(99), 0u);
  EXPECT_EQ(prefs.GetValues().size(), 42u);
}

TEST_F(ClientPreferencesTest, ChangedValuesSaveAndReload) {
  CClientPreferences prefs;
  ASSERT_TRUE(prefs.Load("1"));
  // Mixes an apostrophe with double quotes, so the text survives only if both are written and read
  // back exactly.
  prefs.SetString(ClientPrefGroupMethod, "it's \"lifo\"");
  prefs.SetInt(ClientPrefExportsPrecision, 4);
  prefs.SetBool(ClientPrefWashSale, true);
  // Nothing reaches the database before Save.
  EXPECT_EQ(StoredPref(1, ClientPrefGroupMethod), "fifo");
  ASSERT_TRUE(prefs.Save());

  // A second object has nothing in memory, so the values it returns must have come from the table.
  CClientPreferences again;
  ASSERT_TRUE(again.Load("1"));
  EXPECT_EQ(again.GetString(ClientPrefGroupMethod), "it's \"lifo\"");
  EXPECT_EQ(again.GetInt(ClientPrefExportsPrecision), 4);
  EXPECT_TRUE(again.GetBool(ClientPrefWashSale));
  EXPECT_EQ(g_nExportsPrecision, 4);
  // Save writes every value, the completed research page included.
  EXPECT_EQ(StoredPref(1, ClientPrefURLResearchPage), ResearchPage());
}

TEST_F(ClientPreferencesTest, SaveReportsAFailingStore) {
  // Never loaded: there is no client to write to.
  CClientPreferences unloaded;
  // A setter works without Load, so there is a value to save and the refusal comes from the
  // missing client id.
  unloaded.SetString(ClientPrefGroupMethod, "lifo");
  EXPECT_FALSE(unloaded.Save());

  // A key that names no preference makes the store refuse the whole save.
  CClientPreferences prefs;
  ASSERT_TRUE(prefs.Load("1"));
  prefs.SetString(ClientPrefGroupMethod, "lifo");
  prefs.SetString(250, "x");
  EXPECT_FALSE(prefs.Save());
  // The valid change to key 1 went into the same Save as key 250; finding "fifo" shows that the
  // save is all or nothing.
  EXPECT_EQ(StoredPref(1, ClientPrefGroupMethod), "fifo");

  // A client that does not exist.
  CClientPreferences missing;
  // A numeric id without rows is not a load error; the missing client shows only when Save tries
  // to write.
  EXPECT_TRUE(missing.Load("77"));
  missing.SetString(ClientPrefGroupMethod, "lifo");
  EXPECT_FALSE(missing.Save());
}

TEST_F(ClientPreferencesTest, AClientIdThatIsNotANumberLoadsNothing) {
  CClientPreferences prefs;
  // The whole text must be a number; the leading 1 is not taken as client 1.
  EXPECT_FALSE(prefs.Load("1 or 1=1"));
  // The failed Load still fills in the research page, which is the single entry here.
  ASSERT_EQ(prefs.GetValues().size(), 1u);
  EXPECT_EQ(prefs.GetString(ClientPrefURLResearchPage), ResearchPage());
  EXPECT_EQ(prefs.GetInt(ClientPrefScreensPrecision), 0);
  EXPECT_FALSE(prefs.Save());
}

TEST_F(ClientPreferencesTest, DefaultsAndResetToDefaults) {
  CClientPreferences prefs;
  const auto& defaults = prefs.GetDefaults();
  // Together with the first key 1 and the last key 41, a size of 41 proves that the keys run
  // without a gap.
  EXPECT_EQ(defaults.size(), 41u);
  EXPECT_EQ(defaults.begin()->first, 1);
  EXPECT_EQ(defaults.rbegin()->first, 41);
  EXPECT_EQ(defaults.count(ClientPrefWashOptions), 0u);  // key 42 has none

  // These texts are spelled out because the loop at the end of the test compares only with
  // GetDefaults itself and would not notice a wrong default.
  const std::pair<int, std::string> expected[] = {
      {ClientPrefGroupMethod, "fifo"},      {ClientPrefURLResearchPage, ResearchPage()},
      {ClientPrefExportsPrecision, "6"},    {ClientPrefRangeType, "1"},
      {ClientPrefShowDupTrans, "true"},     {27, "time"},
      {ClientPrefLastAccount, "-1"},        {ClientPrefLastDateFrom, "01/01/1900"},
      {ClientPrefLastDateTo, "12/31/1995"}, {ClientPrefWashLotInterval, "00:00:00"},
      {40, "60"},                           {41, "true"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(prefs.GetDefault(key), value) << key;

  prefs.SetString(ClientPrefGroupMethod, "lifo");
  prefs.SetString(ClientPrefWashOptions, "true");
  ASSERT_TRUE(prefs.ResetToDefaults());
  // The 41 defaults plus key 42, which was set by hand and has no default to replace it, make 42.
  EXPECT_EQ(prefs.GetValues().size(), 42u);
  EXPECT_EQ(prefs.GetString(ClientPrefGroupMethod), "fifo");
  EXPECT_EQ(prefs.GetString(ClientPrefWashOptions), "true");  // no default: kept
  for (const auto& [key, value] : defaults) EXPECT_EQ(prefs.GetString(key), value) << key;
}

TEST_F(ClientPreferencesTest, GettersReadTheirTexts) {
  CClientPreferences prefs;
  struct Case {
    std::string text;
    int asInt;
    bool asBool;
  };
  // GetInt takes the leading number, gives 0 when there is none and stops at the largest int:
  // "12abc" gives 12 and "99999999999" gives 2147483647. GetBool accepts only the exact lowercase
  // "true", so "TRUE" and "1" are both false.
  const Case cases[] = {
      {"true", 0, true},   {"TRUE", 0, false}, {"1", 1, false},      {"12abc", 12, false},
      {"abc", 0, false},   {"-7", -7, false},  {"", 0, false},       {"99999999999", 2147483647, false},
  };
  for (const Case& c : cases) {
    prefs.SetString(ClientPrefRangeType, c.text);
    EXPECT_EQ(prefs.GetInt(ClientPrefRangeType), c.asInt) << c.text;
    EXPECT_EQ(prefs.GetBool(ClientPrefRangeType), c.asBool) << c.text;
  }
  // Absent keys.
  EXPECT_EQ(prefs.GetString(200), "");
  EXPECT_EQ(prefs.GetInt(200), 0);
  EXPECT_FALSE(prefs.GetBool(200));
  EXPECT_TRUE(prefs.GetDate(200).IsZero());

  // Numbers are stored as plain decimal text, without grouping separators and with a leading minus
  // when negative.
  prefs.SetInt(ClientPrefLastYear, 1234567);
  EXPECT_EQ(prefs.GetString(ClientPrefLastYear), "1234567");
  prefs.SetInt(ClientPrefLastYear, -45);
  EXPECT_EQ(prefs.GetString(ClientPrefLastYear), "-45");
  prefs.SetBool(ClientPrefAutoFifo, false);
  EXPECT_EQ(prefs.GetString(ClientPrefAutoFifo), "false");

  prefs.SetString(ClientPrefLastDateFrom, "12/31/1995");
  EXPECT_EQ(prefs.GetDate(ClientPrefLastDateFrom), HDateTime(1995, 12, 31));
  prefs.SetString(ClientPrefLastDateFrom, "01/05/2009 09:03:07 PM");
  // The text is month first on a twelve-hour clock: 01/05 is 5 January, and 09 PM becomes hour 21.
  EXPECT_EQ(prefs.GetDate(ClientPrefLastDateFrom), HDateTime(2009, 1, 5, 21, 3, 7));
  prefs.SetString(ClientPrefLastDateFrom, "no date");
  // Text that is not a date gives the invalid marker, whereas the absent key above gives a zero
  // date.
  EXPECT_EQ(prefs.GetDate(ClientPrefLastDateFrom).GetValue(), kInvalidPackedTime);
}

}  // namespace
