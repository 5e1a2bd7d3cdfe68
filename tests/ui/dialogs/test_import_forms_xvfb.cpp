// The column designation page and the sync progress dialog on a real X
// display: this test program runs itself again under Xvfb, where the forms
// are shown and photographed; the pictures are saved beside the test program
// and must not be blank.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <unistd.h>

#include "core/HTable.h"
#include "import/sync/SyncProgressDlg.h"
#include "import/wizard/CImportDesignateColumnsDlg.h"
#include "platform/Process.h"
#include "tests/support/TestFolders.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kShotsVariable = "QM_IMPORTUI_SHOTS";

// The folder of the pictures: beside the test program.
std::string ShotsFolder() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "ui" / "dialogs").string();
}

// The number of distinct colours in the picture (a blank one has one).
int Colours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

// Shows the form, lets it paint and saves what the screen shows of it.
void Photograph(QDialog* form, const std::string& name) {
  form->resize(760, 520);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form, 120000));
  // The screen shows the form once it has painted.
  QPixmap shot;
  qmtest::WaitUntil([&] {
    shot = form->screen()->grabWindow(form->winId());
    return Colours(shot.toImage()) > 8;
  });
  const std::string path = std::string(std::getenv(kShotsVariable)) + "/" + name;
  ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  EXPECT_GT(Colours(shot.toImage()), 8) << path;
  form->hide();
}

// Runs only inside the Xvfb run of UnderXvfbTheFormsArePhotographed.
TEST(ImportFormScreens, DesignationPageAndSyncProgress) {
  if (!std::getenv(kShotsVariable)) GTEST_SKIP() << "runs under Xvfb only";
  qmtest::EnsureApplication();
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");

  std::map<std::string, int> map = {
      {"trans_dttrade", 0}, {"trans_action", 1}, {"sym_name", 2}, {"trans_qty", 3}, {"trans_unitprice", 4}};
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 6; ++i)
    rows.push_back({"03/0" + std::to_string(i) + "/2026", "Buy", "IBM", std::to_string(i * 10), "12.5"});
  CImportDesignateColumnsDlg designation;
  designation.m_HeadingMap = &map;
  designation.m_Rows = &rows;
  designation.m_PreviewText = "Trade Date,Activity,Symbol,Shares,Price\r\n03/01/2026,Buy,IBM,10,12.5\r\n";
  designation.OnInitDialog();
  std::unique_ptr<QDialog> page = qmui::MakeImportForm(designation, nullptr);
  ASSERT_NE(page, nullptr);
  Photograph(page.get(), "import-designation.png");

  SyncProgressDlg progress;
  HTable work;
  work.push_back({"2", "Brokerage"});
  work.push_back({"3", "Ira"});
  progress.BeginRun(work);
  std::unique_ptr<QDialog> sync = qmui::MakeImportForm(progress, nullptr);
  ASSERT_NE(sync, nullptr);
  progress.SetAccountStatus(0, "Successful");
  progress.SetAccountProgress(0, 100);
  progress.SetAccountStatus(1, "Failed");
  progress.SetAccountProgress(1, 40);
  progress.AddMessage(1, "The server asked for a new password.", 15000);
  progress.RunEnded();
  // The notifications reach the form through its event loop.
  QApplication::processEvents();
  Photograph(sync.get(), "sync-progress.png");
  progress.OnClose();
}

TEST(ImportFormScreens, UnderXvfbTheFormsArePhotographed) {
  if (std::getenv(kShotsVariable)) GTEST_SKIP() << "the inner run";
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  // The inner run photographs into a folder of this run's own (copies of
  // this program may run at once); the pictures are then put beside the
  // program, each replaced whole.
  const std::string folder = qmtest::MakeTempFolder("importshots");
  platform::ProcessOptions options;
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  options.extraEnvironment[kShotsVariable] = folder;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int status = platform::RunProcess(
      {xvfb, "-a", "-s", "-screen 0 1280x800x24", self, "--gtest_filter=ImportFormScreens.DesignationPageAndSyncProgress"},
      options);
  EXPECT_EQ(status, 0);
  const std::string beside = ShotsFolder();
  for (const char* name : {"import-designation.png", "sync-progress.png"}) {
    QImage shot(QString::fromStdString(folder + "/" + name));
    ASSERT_FALSE(shot.isNull()) << name;
    EXPECT_GT(Colours(shot), 8) << name;
    EXPECT_TRUE(qmtest::LeaveForLooking(folder + "/" + name, beside)) << name;
  }
}

}  // namespace
