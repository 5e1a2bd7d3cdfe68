/*
 * Checks what the program sets up at start and the defaults it falls back on.
 * InitializeProgramGlobals registers enumerations and archive classes in process-wide tables, so
 * the first test compares the entries before and after a second call. The other tests cover
 * folders, settings and default tables. The final one compares fixed names with the rows of a
 * seeded database.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/FileUtil.h"
#include "core/HArchive.h"
#include "core/ProgramGlobals.h"
#include "ledgerbase/HEnum.h"
#include "model/tax/HTaxGroup.h"
#include "platform/SettingsStore.h"
#include "screens/HPageData.h"
#include "tests/support/TestDatabase.h"

namespace {

// The order matters: the first pair fills pageData and the second taxGroup. Each pair joins a
// class description with the factory that creates its objects.
ProgramArchiveClasses ProgramClasses() {
  return {{&HPageData::ClassInfo, &HPageData::Create}, {&HTaxGroup::ClassInfo, &HTaxGroup::Create}};
}

// A factory that must never be the one in use after the program's own.
ISerializable* OtherPageDataFactory(const ISerializable*) { return nullptr; }

TEST(ProgramGlobals, StartUpRegistersEnumerationsAndArchiveClassesOnce) {
  ASSERT_TRUE(InitializeProgramGlobals(ProgramClasses()));

  const std::vector<std::string>& names = EnumerationTypeNames();
  ASSERT_EQ(names.size(), 48u);
  // The pointers are kept so that the check after the second registration can tell the same object
  // from an equal new one.
  std::vector<HEnum*> first;
  for (const std::string& name : names) {
    HEnum* e = HEnum::GetEnum(name);
    ASSERT_NE(e, nullptr) << name;
    first.push_back(e);
  }
  EXPECT_EQ(HEnum::GetEnum("ClientPref")->GetFriendlyString(ClientPrefGroupMethod), "group_method");

  // The descriptions: ISerializable without a base, the two classes below it.
  const HClassInfo* root = HClassInfo::Find("ISerializable");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetVersion(), -1);
  EXPECT_EQ(root->GetBase(), nullptr);
  for (const char* name : {"HPageData", "HTaxGroup"}) {
    const HClassInfo* info = HClassInfo::Find(name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_EQ(info->GetVersion(), 1);
    // The chain starts at the root and ends with the class itself, whose id can be worked out from
    // its name.
    EXPECT_EQ(info->GetIdChain(), (std::vector<std::uint32_t>{root->GetClassId(), HClassIdOfName(name)}));
    std::unique_ptr<ISerializable> made(HClassFactory::CreateByName(name));
    ASSERT_NE(made, nullptr) << name;
    EXPECT_EQ(made->GetClassName(), name);
  }

  // Registering again keeps every first registration.
  ProgramArchiveClasses again = ProgramClasses();
  // This factory returns null, so getting a real HPageData below proves that the first factory is
  // still the registered one.
  again.pageData.factory = &OtherPageDataFactory;
  EXPECT_TRUE(InitializeProgramGlobals(again));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(HEnum::GetEnum(names[i]), first[i]) << names[i];
  std::unique_ptr<ISerializable> page(HClassFactory::CreateByName("HPageData"));
  EXPECT_NE(dynamic_cast<HPageData*>(page.get()), nullptr);
}

TEST(ProgramGlobals, StartUpRefusesMissingOrMisnamedClasses) {
  ProgramArchiveClasses missing = ProgramClasses();
  missing.taxGroup.factory = nullptr;
  EXPECT_FALSE(InitializeProgramGlobals(missing));

  // Both classes are complete here but sit in each other's place, so the refusal must come from
  // checking the names.
  ProgramArchiveClasses swapped = {ProgramClasses().taxGroup, ProgramClasses().pageData};
  EXPECT_FALSE(InitializeProgramGlobals(swapped));
}

TEST(ProgramGlobals, DataAndLogFoldersHangOffTheProgramFolder) {
  EXPECT_EQ(GetDataFolderPath(), GetProgramFolder() + "/qm_data_files");
  // The constant is written with backslashes at both ends, while the finished path has forward
  // slashes and keeps the closing one.
  std::string log = g_strLogFolder;
  EXPECT_EQ(log.front(), '\\');
  EXPECT_EQ(log.back(), '\\');
  EXPECT_EQ(GetLogFolderPath(), GetProgramFolder() + "/qm_data_files/Logs/");
}

TEST(ProgramGlobals, DataPassphraseIsASettingWithTheBuiltInDefault) {
  platform::SettingsStore& settings = platform::SettingsStore::Instance();
  // A value left in the store would hide the built-in default, so the key is removed before the
  // test and again at its end.
  settings.Remove("Settings", g_strDataPassphraseKey);
  std::string builtIn = GetDataPassphrase();
  EXPECT_EQ(builtIn, g_strDataPassphrase);
  ASSERT_EQ(builtIn.size(), 19u);
  EXPECT_EQ(builtIn.front(), builtIn.back());
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(builtIn.front())));

  ASSERT_TRUE(settings.SetString("Settings", g_strDataPassphraseKey, "another phrase"));
  EXPECT_EQ(GetDataPassphrase(), "another phrase");
  // An empty setting could open nothing ever written: the built-in value holds.
  ASSERT_TRUE(settings.SetString("Settings", g_strDataPassphraseKey, ""));
  EXPECT_EQ(GetDataPassphrase(), builtIn);
  settings.Remove("Settings", g_strDataPassphraseKey);
}

TEST(ProgramGlobals, ClientPreferenceDefaults) {
  struct Case {
    int key;
    const char* expected;  // null: no default
  };
  const Case cases[] = {
      {0, nullptr},      {1, "fifo"},     {3, "false"}, {6, ""},     {9, "6"},   {13, "1"},
      {27, "time"},      {31, "-1"},      {32, "10"},   {34, ""},    {35, ""},   {36, "00:00:00"},
      {37, "grouped"},   {40, "60"},      {41, "true"}, {42, nullptr}, {43, nullptr},
  };
  for (const Case& c : cases) {
    const char* value = FindClientPrefDefault(c.key);
    // Null means that a key has no default, which differs from an empty default such as that of
    // key 6. Keys 0, 42 and 43 lie just outside the table, which runs from 1 to 41.
    if (!c.expected) {
      EXPECT_EQ(value, nullptr) << c.key;
    } else {
      ASSERT_NE(value, nullptr) << c.key;
      EXPECT_STREQ(value, c.expected) << c.key;
    }
  }
  // A std::string must not be built from a null pointer, so these two lines rely on keys 4 and 5
  // having a default.
  EXPECT_EQ(std::string(FindClientPrefDefault(4)).find("/q?s=%s&d=c") != std::string::npos, true);
  EXPECT_EQ(std::string(FindClientPrefDefault(5)).find("/q?s=%s&d=v1") != std::string::npos, true);

  // Keys 1 to 41 in order; the names are those of the ClientPref rows, and the
  // four keys without a row are exactly 27, 39, 40 and 41.
  RegisterEnumerations();
  const HEnum* prefs = HEnum::GetEnum("ClientPref");
  ASSERT_NE(prefs, nullptr);
  std::set<int> withoutRow;
  for (size_t i = 0; i < kClientPrefDefaultCount; ++i) {
    const ClientPrefDefault& d = g_ClientPrefDefaults[i];
    // Key and position differ by exactly one, which lets the database test below reach an entry by
    // indexing with key - 1.
    EXPECT_EQ(d.key, static_cast<int>(i) + 1);
    std::string friendly = prefs->GetFriendlyString(d.key);
    if (friendly.empty()) {
      withoutRow.insert(d.key);
    } else {
      EXPECT_EQ(friendly, d.name) << d.key;
    }
  }
  EXPECT_EQ(withoutRow, (std::set<int>{27, 39, 40, 41}));
}

TEST(ProgramGlobals, ApplicationSettingDefaults) {
  EXPECT_EQ(GetAppSettingDefault("startup_tip"), "1");
  EXPECT_EQ(GetAppSettingDefault("last_screen"), "0");
  EXPECT_EQ(GetAppSettingDefault("last_qm_ver"), "");
  // The folder defaults are put together from the program folder, so they cannot be compared with
  // a fixed text.
  EXPECT_EQ(GetAppSettingDefault("backup"), GetProgramFolder() + "/Backup");
  EXPECT_EQ(GetAppSettingDefault("restore"), GetProgramFolder() + "/Restore");
  EXPECT_EQ(GetAppSettingDefault("ask_file_association"), "66060608");
  EXPECT_EQ(GetAppSettingDefault("no such key"), "");
}

TEST(ProgramGlobals, FileAssociationDefaultAsksForQifAndQfxOnly) {
  const std::pair<int, int> states[] = {{EXT_QMQIF, 0}, {EXT_QMQFX, 0}, {EXT_QMOFX, 0},
                                        {EXT_QIF, 1},   {EXT_QFX, 1},   {EXT_OFX, 0}};
  for (const auto& [ext, state] : states) {
    EXPECT_EQ(FileAssociationState(kDefaultFileAssociation, ext), state) << ext;
    EXPECT_NE(kDefaultFileAssociation & ext, 0) << ext;  // every type's flag is set
  }
  // 3 is not one of the file types, so the answer is -1 and cannot be confused with a state. The
  // next line shows that a state can be larger than 1.
  EXPECT_EQ(FileAssociationState(kDefaultFileAssociation, 3), -1);
  EXPECT_EQ(FileAssociationState(0xFFF, EXT_OFX), 3);
}

TEST(ProgramGlobals, ControlEventsHaveDistinctNames) {
  std::set<std::string> names;
  // The set keeps equal names once, so two events sharing a name would leave it smaller than the
  // number of events.
  for (int i = 0; i < kControlEventCount; ++i) names.insert(ControlEventName(static_cast<ControlEvent>(i)));
  EXPECT_EQ(names.size(), 6u);
  EXPECT_STREQ(ControlEventName(ControlEvent::XListCtrlCheckboxClicked), "WM_XLISTCTRL_CHECKBOX_CLICKED");
}

// The empty class gives the database tests a suite name of their own on top of the shared database
// fixture.
class ProgramGlobalsDbTest : public qmtest::DatabaseTest {};

TEST_F(ProgramGlobalsDbTest, NamesMatchTheSeededRows) {
  for (const char* profile : {g_strImportProfile3x, g_strImportProfile2x}) {
    // A count of exactly one fails both when the profile is missing and when it was seeded twice.
    // The result is compared as text.
    EXPECT_EQ(qmtest::ScalarOf(std::string("select count(*) from imp_profile_table where imp_profile_name = '") +
                               profile + "'"),
              "1")
        << profile;
  }
  // The keys without a ClientPref row carry their seeded names, whole.
  for (int key : {27, 39, 40, 41}) {
    // The table is in key order starting at 1, so key 27 is found at index 26.
    const ClientPrefDefault& d = g_ClientPrefDefaults[key - 1];
    EXPECT_EQ(qmtest::ScalarOf("select pref_name from pref_table where pref_id = " + std::to_string(key)),
              std::string(d.name))
        << key;
  }
}

}  // namespace
