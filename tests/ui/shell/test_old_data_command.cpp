// The File menu's import of the previous version's data: a data file that
// cannot be read ends the import with the failure text, the file's name and
// what was wrong with it, and nothing is imported; through the program's page
// host the import-location form is shown and the paths typed into it reach
// the import.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "convert/CFileBrowseDlg.h"
#include "convert/ImpSingleUData.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "platform/MessageBox.h"
#include "platform/WizardPage.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/maintenance/CFileBrowseForm.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"

namespace {

using Dlg = qmconvert::CFileBrowseDlg;

// Answers the import-location page with the paths given.
class LocationAnswer : public WizardPageHost {
 public:
  LocationAnswer(std::string database, std::string broker)
      : m_database(std::move(database)), m_broker(std::move(broker)) {
    SetWizardPageHost(this);
  }
  ~LocationAnswer() override { SetWizardPageHost(nullptr); }
  int ShowPage(WizardPageModel& page) override {
    auto* dlg = dynamic_cast<Dlg*>(&page);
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
    // The converter the program installs at start.
    HDataManager::SetOldDataConverter([] { return ImpSingleUData().getOldAsNewDB(); });
    folder = qmtest::MakeTempFolder("old_data_command");
    frame = std::make_unique<CMainFrame>(&settings);
    // A data file and its grouping file that are no data files, and a
    // readable broker list beside them.
    std::string letter;
    for (int i = 0; i < 20; ++i) letter += "Dear reader, this is no data file. ";
    database = Write("data.bk", letter);
    Write("data.bk2", letter);
    broker = Write("brk.xml",
                   "<Database><table name=\"broker_table\"><element brok_id=\"1\" brok_name=\"B\"></element></table>"
                   "</Database>");
    accountsBefore = qmtest::ScalarOf("select count(*) from accts_table");
  }
  void TearDown() override {
    HDataManager::SetOldDataConverter(nullptr);
    SetWizardPageHost(nullptr);
    host.reset();
    frame.reset();
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The import ended with the failure text naming the data file, and
  // brought nothing in.
  void ExpectUnreadableDataFileNamed() {
    const auto& shown = qmtest::Messages().Messages();
    ASSERT_FALSE(shown.empty());
    const std::string& text = shown.back().text;
    EXPECT_EQ(text.rfind("Import process could not be completed.", 0), 0u) << text;
    EXPECT_NE(text.find("\ndata.bk: the file cannot be deciphered"), std::string::npos) << text;
    EXPECT_EQ(shown.back().flags & 0xF0u, platform::kMbIconError);
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from accts_table"), accountsBefore);
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<qmui::QtPageHost> host;
  std::string folder, database, broker, accountsBefore;
};

TEST_F(OldDataCommandTest, AnUnreadableDataFileIsNamedWithWhatWasWrong) {
  LocationAnswer answer(database, broker);
  ASSERT_TRUE(frame->RouteCommand(CFileCommands::kCmdImportOldAll));
  ExpectUnreadableDataFileNamed();
}

TEST_F(OldDataCommandTest, TheLocationFormIsShownAndItsPathsReachTheImport) {
  qmui::RegisterFileBrowseForm();
  host = std::make_unique<qmui::QtPageHost>(frame.get());
  SetWizardPageHost(host.get());

  std::string title;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<CFileBrowseForm*>(QApplication::activeModalWidget());
    if (!form || !form->isVisible() || !title.empty()) return;
    title = form->windowTitle().toStdString();
    auto type = [form](int id, const std::string& text) {
      auto* edit = dynamic_cast<QLineEdit*>(FindDialogControl(form, id));
      ASSERT_NE(edit, nullptr);
      QTest::keyClicks(edit, QString::fromStdString(text));
    };
    type(Dlg::kIdDatabaseEdit, " " + database + " ");
    type(Dlg::kIdBrokerEdit, broker + "\t");
    auto* import = dynamic_cast<QPushButton*>(FindDialogControl(form, Dlg::kIdImport));
    if (import)
      QTest::mouseClick(import, Qt::LeftButton);
    else
      form->reject();
  });
  poll.start();
  ASSERT_TRUE(frame->RouteCommand(CFileCommands::kCmdImportOldAll));
  poll.stop();

  EXPECT_EQ(title, "Select Import Location");
  ExpectUnreadableDataFileNamed();
}

}  // namespace
