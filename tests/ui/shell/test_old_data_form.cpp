// File > Import of the previous version's data through the program's page
// host: the import-location form is shown, the paths typed into it reach the
// import, and an unreadable data file ends it with the failure text.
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

// Uses the real Qt page host on the frame, so the command opens an actual modal form that the test
// fills in by key and mouse events.
class OldDataFormTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
    folder = qmtest::MakeTempFolder("old_data_form");
    frame = std::make_unique<CMainFrame>(&settings);
    // The form is registered before the host is asked to show its page.
    qmui::RegisterFileBrowseForm();
    host = std::make_unique<qmui::QtPageHost>(frame.get());
    SetWizardPageHost(host.get());
  }
  void TearDown() override {
    // The global pointer is cleared before the host it points to is destroyed, and the host goes
    // before the frame it was given as parent.
    SetWizardPageHost(nullptr);
    host.reset();
    frame.reset();
  }
  // Returns the full path. The stream is a temporary, so the file is complete and closed when the
  // path is handed back.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  AppSettings settings;
  std::unique_ptr<CMainFrame> frame;
  std::unique_ptr<qmui::QtPageHost> host;
  std::string folder;
};

TEST_F(OldDataFormTest, TheLocationFormIsShownAndItsPathsReachTheImport) {
  std::string letter;
  // Twenty times 35 characters make 700 bytes of plain text, so the file is neither missing nor
  // empty but still no data file.
  for (int i = 0; i < 20; ++i) letter += "Dear reader, this is no data file. ";
  const std::string database = Write("data.bk", letter);
  Write("data.bk2", letter);
  const std::string broker = Write(
      "brk.xml", "<Database><table name=\"broker_table\"><element brok_id=\"1\" brok_name=\"B\"></element></table>"
                 "</Database>");
  // Taken before the import and compared as text at the end, to show that no account was added.
  const std::string before = qmtest::ScalarOf("select count(*) from accts_table");

  std::string title;
  QTimer poll;
  poll.setInterval(20);
  // RouteCommand does not return while the modal form is open, so the user's part is played from
  // this timer, which fires inside the form's own event loop.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* form = dynamic_cast<CFileBrowseForm*>(QApplication::activeModalWidget());
    // Ticks that come before the form is up do nothing, and the title doubles as a done mark: once
    // it is set, later ticks leave the form alone.
    if (!form || !form->isVisible() || !title.empty()) return;
    title = form->windowTitle().toStdString();
    auto type = [form](int id, const std::string& text) {
      auto* edit = dynamic_cast<QLineEdit*>(FindDialogControl(form, id));
      // In a lambda this leaves only the lambda, so the steps after the call still run.
      ASSERT_NE(edit, nullptr);
      QTest::keyClicks(edit, QString::fromStdString(text));
    };
    // The path is typed with a blank at each end, yet the import must still reach data.bk and name
    // it in its message.
    type(Dlg::kIdDatabaseEdit, " " + database + " ");
    type(Dlg::kIdBrokerEdit, broker + "\t");
    auto* import = dynamic_cast<QPushButton*>(FindDialogControl(form, Dlg::kIdImport));
    // Without the button the form is rejected; otherwise it would stay open and RouteCommand would
    // never return.
    if (import)
      QTest::mouseClick(import, Qt::LeftButton);
    else
      form->reject();
  });
  poll.start();
  ASSERT_TRUE(frame->RouteCommand(CFileCommands::kCmdImportOldAll));
  poll.stop();

  EXPECT_EQ(title, "Select Import Location");
  const auto& shown = qmtest::Messages().Messages();
  ASSERT_FALSE(shown.empty());
  const std::string& text = shown.back().text;
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("Import process could not be completed.", 0), 0u) << text;
  EXPECT_NE(text.find("\ndata.bk: the file cannot be deciphered"), std::string::npos) << text;
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from accts_table"), before);
}

}  // namespace
