// "Manage Import Rules" through its form: a profile checked by keyboard,
// exported to an exchange file and imported again under a new name.
#include <filesystem>
#include <string>

#include <QTreeWidget>

#include "core/Enumerations.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/CManageImpProfileDlg.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;

class ProfileManagerFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    RegisterEnumerations();
    // Saved before the form opens, so the manager's list starts with exactly this profile. Its two
    // action words are what the last check counts again after the import.
    HImportProfileStore store;
    store.Profile().imp_profile_name = "swing";
    store.Profile().imp_seperator = ',';
    store.Profile().imp_brok_id = 1010;
    store.Profile().action_words = {{"BOT", "Buy"}, {"SLD", "Sell"}};
    ASSERT_TRUE(store.Save());
  }
  void TearDown() override {
    // The chooser is program-wide and holds references to the test's locals, so it must not
    // outlive the test.
    qmui::ProfileFileChooser() = nullptr;
    importui::FormTest::TearDown();
  }
};

TEST_F(ProfileManagerFormTest, AProfileIsExportedAndImportedThroughTheManager) {
  const std::string file = qmtest::MakeTempFolder("profile-manager-form") + "/QMO_Import_Profile.ip";
  std::vector<std::string> asked;
  // Answers the save and the open question with the same path, so the import reads the file just
  // exported, and records each question for the check at the end.
  qmui::ProfileFileChooser() = [&](bool save, const std::string& title, const std::string& suggested) {
    asked.push_back(title + (save ? " (save) " : " ") + suggested);
    return file;
  };
  FormScript script;
  // The steps are queued first because DoModal blocks until the Escape at their end.
  script.Then([&](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Manage Import Rules");
    auto* list = Control<QTreeWidget>(form, 1679);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    Click(form, 1700);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    Click(form, 1680);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    // "swing" is still in the store, so the imported copy gets a numbered name instead of
    // overwriting it.
    EXPECT_EQ(list->topLevelItem(1)->text(0), "swing_1");
    QTest::keyClick(form, Qt::Key_Escape);
  });
  CManageImpProfileDlg manager;
  EXPECT_EQ(manager.DoModal(), kAnswerCancel);
  EXPECT_EQ(asked, (std::vector<std::string>{"Save Import Profile As... (save) QMO_Import_Profile",
                                             "Import Rule/Profile... "}));
  // Two rows, BOT and SLD, show that the action words travelled through the file too.
  EXPECT_EQ("2", qmtest::ScalarOf("select count(*) from imp_transtype_table where imp_profile_name = 'swing_1'"));
}

}  // namespace
