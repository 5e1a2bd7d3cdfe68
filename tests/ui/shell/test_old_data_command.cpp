// The File menu's import of the previous version's data: a data file that
// cannot be read ends the import with the failure text, the file's name and
// what was wrong with it, and nothing is imported.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "convert/CFileBrowseDlg.h"
#include "model/accounts/HSession.h"
#include "platform/MessageBox.h"
#include "platform/WizardPage.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"

namespace {

// Answers the import-location page with the paths given.
class LocationAnswer : public WizardPageHost {
 public:
  LocationAnswer(std::string database, std::string broker)
      : m_database(std::move(database)), m_broker(std::move(broker)) {
    SetWizardPageHost(this);
  }
  ~LocationAnswer() override { SetWizardPageHost(nullptr); }
  int ShowPage(WizardPageModel& page) override {
    auto* dlg = dynamic_cast<qmconvert::CFileBrowseDlg*>(&page);
    if (dlg == nullptr) return kAnswerCancel;
    dlg->SetDatabaseLocation(m_database);
    dlg->SetBrokerFilePath(m_broker);
    dlg->OnImport();
    return dlg->EndResult();
  }

 private:
  std::string m_database, m_broker;
};

class OldDataCommandTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
    folder = qmtest::MakeTempFolder("old_data_command");
    frame = std::make_unique<CMainFrame>(&settings);
  }
  void TearDown() override { frame.reset(); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  std::string folder;
};

TEST_F(OldDataCommandTest, AnUnreadableDataFileIsNamedWithWhatWasWrong) {
  std::string letter;
  for (int i = 0; i < 20; ++i) letter += "Dear reader, this is no data file. ";
  const std::string database = Write("data.bk", letter);
  Write("data.bk2", letter);
  const std::string broker = Write(
      "brk.xml", "<Database><table name=\"broker_table\"><element brok_id=\"1\" brok_name=\"B\"></element></table>"
                 "</Database>");
  const std::string before = qmtest::ScalarOf("select count(*) from accts_table");
  LocationAnswer answer(database, broker);
  ASSERT_TRUE(frame->RouteCommand(CFileCommands::kCmdImportOldAll));
  const auto& shown = qmtest::Messages().Messages();
  ASSERT_FALSE(shown.empty());
  const std::string& text = shown.back().text;
  EXPECT_EQ(text.rfind("Import process could not be completed.", 0), 0u) << text;
  const std::string named = "\ndata.bk: the file cannot be deciphered";
  EXPECT_NE(text.find(named), std::string::npos) << text;
  EXPECT_EQ(shown.back().flags & 0xF0u, platform::kMbIconError);
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from accts_table"), before);
}

}  // namespace
