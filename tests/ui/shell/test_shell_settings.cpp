// The program's settings over the settings file, the command line, and the
// window geometry with its accepted ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ProgramGlobals.h"
#include "platform/SettingsStore.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/AppStartup.h"

using shelltest::StoreSetting;

namespace {

// Checks that settings load as stored or as defaults, that number text and command-line words are
// read as the tables state, and that window geometry falls back field by field. The tests on this
// fixture share one settings store, so SetUp empties the keys they use before each test, an empty
// value counting as not stored. The other suites work on plain values and need no fixture.
class ShellSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* key : {"startup_tip", "last_screen", "backup", "last_qm_ver", "current_qm_ver", "restore",
                            "ask_file_association", "added_later", "Left", "Top", "Width", "Height"})
      StoreSetting(key, "");
  }
};

TEST_F(ShellSettingsTest, LoadGivesStoredValuesOrDefaults) {
  // For ask_file_association both 1000 and x give the default 66060608, while 66060288 and the
  // larger 70000000 pass unchanged: a number that is too low is treated like text that is no
  // number.
  struct Case {
    const char* key;
    const char* stored;  // empty: not stored
    std::string loaded;
  } cases[] = {
      {"last_screen", "", "0"},
      {"last_screen", "129", "129"},
      {"startup_tip", "", "1"},
      {"startup_tip", "0", "0"},
      {"ask_file_association", "1000", "66060608"},
      {"ask_file_association", "66060288", "66060288"},  // 0x3F00000 stays
      {"ask_file_association", "x", "66060608"},
      {"ask_file_association", "70000000", "70000000"},
      {"current_qm_ver", "", ""},
      {"backup", "", GetAppSettingDefault("backup")},
  };
  for (const Case& c : cases) {
    StoreSetting(c.key, c.stored);
    AppSettings settings;
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.Get(c.key), c.loaded) << c.key << " stored as '" << c.stored << "'";
  }
}

TEST_F(ShellSettingsTest, AKeyWithoutDefaultIsSavedButNotLoaded) {
  {
    // The first object ends with this scope, so the later checks can see only what Save put into
    // the store.
    AppSettings settings;
    settings.Load();
    settings.Set("added_later", "kept");
    settings.SetInt("last_screen", 127);
    settings.SetBool("startup_tip", false);
    settings.Save();
  }
  EXPECT_EQ(platform::SettingsStore::Instance().GetString("Settings", "added_later"), "kept");
  // This key was never set here: Load filled in its default and Save wrote it out with the rest.
  EXPECT_EQ(platform::SettingsStore::Instance().GetString("Settings", "ask_file_association"), "66060608");
  AppSettings again;
  again.Load();
  // The store holds the value, yet Load passes over a key without a default, so a new setting
  // needs one to be read back.
  EXPECT_EQ(again.Get("added_later"), "");
  EXPECT_EQ(again.GetInt("last_screen"), 127);
  EXPECT_EQ(again.Get("startup_tip"), "false");
  EXPECT_FALSE(again.GetBool("startup_tip"));
}

TEST(ShellSettingsText, NumbersAreReadAsTheStoreReadsThem) {
  // Reading stops at the first character that does not fit, so 12.9 gives 12; a number too large
  // for int gives 0, not the largest int.
  const std::pair<const char*, int> cases[] = {{"127", 127}, {"  -5", -5}, {"+7x", 7}, {"x7", 0},
                                               {"", 0},      {"99999999999", 0}, {"12.9", 12}};
  for (const auto& [text, value] : cases) EXPECT_EQ(SettingTextToInt(text), value) << text;
}

TEST(ShellCommandLine, SwitchesAreComparedExactlyAndThePassIsDropped) {
  struct Case {
    std::vector<std::string> words;
    std::string user;
    bool userGiven;
    std::string loc;
  } cases[] = {
      {{"-user", "bob"}, "bob", true, ""},
      {{"/user", "bob"}, "bob", true, ""},
      {{"-USER", "bob"}, "", false, ""},
      {{"bob"}, "", false, ""},
      {{"-loc", "here", "-user", "ann"}, "ann", true, "here"},
      {{"-other", "bob"}, "", false, ""},
  };
  for (const Case& c : cases) {
    QmCommandLineInfo info;
    info.Parse(c.words);
    EXPECT_EQ(info.m_User, c.user);
    EXPECT_EQ(info.m_bUserGiven, c.userGiven);
    EXPECT_EQ(info.m_Loc, c.loc);
  }
  // The pass switch sets its own flag and must not count as a user.
  QmCommandLineInfo withPass;
  withPass.Parse({"-pass", "hunter2"});
  EXPECT_TRUE(withPass.m_bPassGiven);
  EXPECT_FALSE(withPass.m_bUserGiven);
}

TEST(ShellCommandLine, TheFileIsTheWordsJoinedBySingleBlanks) {
  EXPECT_EQ(CommandLineFile({}), "");
  // A path with a blank can arrive as two words, and joining them restores it.
  EXPECT_EQ(CommandLineFile({"/tmp/My", "Trades.qif"}), "/tmp/My Trades.qif");
  EXPECT_EQ(CommandLineFile({"a.ofx"}), "a.ofx");
}

TEST_F(ShellSettingsTest, GeometryOutsideItsRangeGivesTheDefault) {
  // The bounds themselves are accepted: Left 630 stays, while 631 gives 10.
  struct Case {
    const char* key;
    const char* stored;
    int expected;
  } cases[] = {
      {"Width", "399", 770},  {"Width", "1601", 770}, {"Width", "400", 400}, {"Width", "wide", 770},
      {"Left", "-1", 10},     {"Left", "631", 10},    {"Left", "630", 630},  {"Top", "471", 10},
      {"Height", "299", 590}, {"Height", "1200", 1200},
  };
  for (const Case& c : cases) {
    StoreSetting(c.key, c.stored);
    WindowGeometry g = ReadWindowGeometry();
    const std::string key = c.key;
    // Any key not named here is read as the height, so a new key needs its own branch.
    const int value = key == "Width" ? g.width : key == "Left" ? g.left : key == "Top" ? g.top : g.height;
    EXPECT_EQ(value, c.expected) << c.key << "=" << c.stored;
    // Emptied again so that each case departs from the defaults in one field only.
    StoreSetting(c.key, "");
  }
  WriteWindowGeometry({20, 30, 800, 600});
  WindowGeometry back = ReadWindowGeometry();
  EXPECT_EQ(back.left, 20);
  EXPECT_EQ(back.top, 30);
  EXPECT_EQ(back.width, 800);
  EXPECT_EQ(back.height, 600);
}

}  // namespace
