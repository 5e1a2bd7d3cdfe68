// The packed file-association states ("ask_file_association"), applying a
// state to the desktop's defaults in folders of the test, and the question
// "Associate <extension> Files" with what the next import does after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "import/FileAssociation.h"
#include "platform/MimeDefaults.h"
#include "platform/SettingsStore.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/ScopedXdg.h"
#include "tests/support/TestEnvironment.h"

namespace {

std::string StoredSetting() {
  return platform::SettingsStore::Instance().GetString(g_strSettingsSection, g_strSettingAskFileAssociation, "");
}

class FileAssociationStates : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
    SetFileAssociation(&desktop);
    qmtest::Messages().Clear();
  }
  void TearDown() override {
    SetFileAssociation(nullptr);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
  }
  qmtest::ScopedXdg xdg;
  DesktopFileAssociation desktop;
};

TEST_F(FileAssociationStates, TheDefaultAndTheStateBits) {
  FileAssociation& a = desktop;
  EXPECT_EQ(a.DefaultState(), 0x3F00140);
  struct Case {
    const char* extension;
    int state;
  };
  // Exact and case-sensitive: ".QIF" is none of the six.
  for (const Case& c : {Case{".qif", 1}, Case{".qfx", 1}, Case{".qmofx", 0}, Case{".ofx", 0}, Case{".QIF", 4},
                        Case{".csv", 4}, Case{" .qif", 4}})
    EXPECT_EQ(a.GetState(c.extension), c.state) << c.extension;

  struct Bits {
    int value, state, packed;
  };
  for (const Bits& b : {Bits{EXT_QIF, 2, 0x3F00180}, Bits{EXT_QIF, 0, 0x3F00100}, Bits{EXT_QIF, 1, 0x3F00140},
                        Bits{EXT_QIF, 3, 0x3F00100}, Bits{EXT_OFX, 2, 0x3F00940}, Bits{12345, 1, 0x3F00141}})
    EXPECT_EQ(a.SetStateBits(b.value, b.state), b.packed) << b.value << " " << b.state;
  // SetStateBits stores nothing.
  EXPECT_EQ(StoredSetting(), "");

  // A stored value below the packed range reads as the default.
  platform::SettingsStore::Instance().SetInt(g_strSettingsSection, g_strSettingAskFileAssociation, 5);
  EXPECT_EQ(a.GetState(".qfx"), 1);
  ASSERT_TRUE(a.SaveState(0x3F00180));
  EXPECT_EQ(StoredSetting(), std::to_string(0x3F00180));
  EXPECT_EQ(a.GetState(".qif"), 2);
  ASSERT_TRUE(a.ResetToDefault());
  EXPECT_EQ(StoredSetting(), "66060608");
  EXPECT_EQ(a.GetState(".qif"), 1);
}

TEST_F(FileAssociationStates, ApplyingAStateChangesOnlyWhatMust) {
  const std::string list = platform::MimeAppsListPath();
  const std::string entry = xdg.data + "/applications/" + DesktopFileAssociation::kDesktopId;
  // ".ofx" is ours, another program stands behind us.
  ASSERT_TRUE(platform::SetDefaultApplication("application/x-ofx", "money.desktop"));
  ASSERT_TRUE(platform::SetDefaultApplication("application/x-ofx", DesktopFileAssociation::kDesktopId));
  const std::string before = ofxtest::ReadBytes(list);

  // Import of an associated extension writes nothing.
  EXPECT_TRUE(desktop.ApplyState(".ofx", FileAssociation::kImport));
  EXPECT_EQ(ofxtest::ReadBytes(list), before);
  EXPECT_FALSE(std::filesystem::exists(entry));
  // Ignore of one not associated, and any other state.
  EXPECT_TRUE(desktop.ApplyState(".qfx", FileAssociation::kIgnore));
  EXPECT_FALSE(desktop.ApplyState(".qfx", 3));
  EXPECT_EQ(ofxtest::ReadBytes(list), before);

  // Test takes only our default away.
  EXPECT_TRUE(desktop.ApplyState(".ofx", FileAssociation::kTest));
  EXPECT_EQ(platform::GetDefaultApplication("application/x-ofx"), "money.desktop");

  // Import of one not associated associates it, with our desktop entry.
  EXPECT_TRUE(desktop.ApplyState(".qmqif", FileAssociation::kImport));
  EXPECT_TRUE(desktop.IsFileTypeAssociatedWithProgram(".qmqif"));
  EXPECT_TRUE(std::filesystem::exists(entry));
}

TEST_F(FileAssociationStates, TheQuestionStoresTheAnswerAndTheNextImportFollowsIt) {
  struct Case {
    const char* name;
    const char* asked;  // the extension the question is asked for
    bool uncheck;       // "Don't ask me again." cleared first
    bool yes;
    int state;          // of ".qif" afterwards
    int result;
  };
  const Case cases[] = {
      {"No as it starts", ".qif", false, false, FileAssociation::kIgnore, kAnswerCancel},
      {"No unchecked", ".qif", true, false, FileAssociation::kTest, kAnswerCancel},
      {"Yes in capitals", ".QIF", false, true, FileAssociation::kImport, kAnswerOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
    CFileAssociationPromptDlg question(c.asked);
    EXPECT_EQ(question.Caption(), std::string("Associate ") + c.asked + " Files");
    EXPECT_TRUE(question.DontAskAgain());
    if (c.uncheck) question.SetDontAskAgain(false);
    c.yes ? question.OnYes() : question.OnNo();
    EXPECT_EQ(question.EndResult(), c.result);
    EXPECT_EQ(desktop.GetState(".qif"), c.state);
    // The other extensions keep theirs.
    EXPECT_EQ(desktop.GetState(".qfx"), FileAssociation::kTest);
  }

  // After No: the next ".qif" import asks nothing.
  CFileAssociationPromptDlg no(".qif");
  no.OnNo();
  {
    wizardtest::ScopedPages scoped;
    PromptFileAssociation(".qif");
    EXPECT_TRUE(scoped.pages.Captions().empty());
  }
  // Unchecked: it asks again, and Yes there associates ".qif".
  CFileAssociationPromptDlg test(".qif");
  test.SetDontAskAgain(false);
  test.OnNo();
  {
    wizardtest::ScopedPages scoped;
    scoped.pages.Then([](WizardPageModel& page) {
      wizardtest::As<CFileAssociationPromptDlg>(page).OnYes();
      return page.EndResult();
    });
    PromptFileAssociation(".qif");
    EXPECT_EQ(scoped.pages.Captions(), std::vector<std::string>{"Associate .qif Files"});
  }
  EXPECT_TRUE(desktop.IsFileTypeAssociatedWithProgram(".qif"));
  EXPECT_EQ(desktop.GetState(".qif"), FileAssociation::kImport);
  // Import from now on: the next import keeps it associated without asking.
  ASSERT_TRUE(platform::RemoveDefaultApplication("application/x-qw", DesktopFileAssociation::kDesktopId));
  {
    wizardtest::ScopedPages scoped;
    PromptFileAssociation(".qif");
    EXPECT_TRUE(scoped.pages.Captions().empty());
  }
  EXPECT_TRUE(desktop.IsFileTypeAssociatedWithProgram(".qif"));
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

}  // namespace
