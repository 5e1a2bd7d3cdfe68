// Where the program's file dialogs open: a request without a folder of its
// own (Backup, the statement import, the export dialog) opens in the data
// folder of the home, not in the folder the test was started from; once a
// file was chosen, the next such dialog opens where it was chosen; a
// request's own folder still decides where it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <string>

#include "model/accounts/HDataManager.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/frame/FileDialogs.h"

namespace fs = std::filesystem;

namespace {

// Opens the request's dialog, notes the folder it shows and accepts the
// name proposed in it (or cancels); the folder shown.
std::string OpenedIn(const FileDialogRequest& request, bool accept = false) {
  QString directory;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      directory = dialog->directory().absolutePath();
      if (accept)
        static_cast<QDialog*>(dialog)->accept();
      else
        dialog->reject();
      return;
    }
  });
  poll.start();
  QtFileDialogs dialogs(nullptr);
  std::string path;
  const bool chosen = dialogs.Choose(request, path);
  poll.stop();
  EXPECT_EQ(chosen, accept);
  return directory.toStdString();
}

TEST(FileDialogFolders, ADialogWithoutAFolderOpensInTheDataFolderThenWhereTheLastFileWasChosen) {
  fs::create_directories(GetDataFolder());
  const std::string data = fs::canonical(GetDataFolder()).string();
  ASSERT_NE(data, fs::current_path().string());
  const std::string elsewhere = fs::canonical(qmtest::MakeTempFolder("file_dialog_elsewhere")).string();
  const std::string own = fs::canonical(qmtest::MakeTempFolder("file_dialog_own")).string();

  FileDialogRequest request;
  request.save = true;
  request.title = "Export";
  request.filters = {{"CSV File (*.csv)", "*.csv"}};
  request.defaultExtension = "csv";
  // Before any choice: the data folder; a folder that is not there counts
  // as none.
  QtFileDialogs::ForgetLastFolder();
  EXPECT_EQ(OpenedIn(request), data);
  request.startFolder = data + "/NoSuchFolder";
  EXPECT_EQ(OpenedIn(request), data);
  // A file chosen elsewhere: the next dialog without a folder opens there.
  FileDialogRequest chosen = request;
  chosen.startFolder = elsewhere;
  chosen.proposedName = "Chosen";
  EXPECT_EQ(OpenedIn(chosen, true), elsewhere);
  request.startFolder.clear();
  EXPECT_EQ(OpenedIn(request), elsewhere);
  FileDialogRequest open;
  open.title = "Import";
  open.filters = {{"All Files", "*.*"}};
  EXPECT_EQ(OpenedIn(open), elsewhere);
  // A request's own folder is kept.
  request.startFolder = own;
  EXPECT_EQ(OpenedIn(request), own);
}

}  // namespace
