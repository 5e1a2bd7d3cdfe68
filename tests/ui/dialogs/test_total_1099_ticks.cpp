// The 1099 totals form by keys: Space ticks the current security type and
// leaves it current and marked, so that Down, Down, Space ticks the type two
// rows further (Stocks, then Exchange Traded Funds). The same form after the
// ticks is photographed on a real X display: the test runs itself again
// under Xvfb and the picture is kept beside the test program
// (1099-ticks.png).
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <unistd.h>

#include "core/Enumerations.h"
#include "platform/Process.h"
#include "screens/maintenance/CTotalInput1099Dlg.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestFolders.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/dialogs/maintenance/CTotalInput1099Form.h"

namespace fs = std::filesystem;

namespace {

using importui::Control;
using importui::FormScript;
using importui::Key;
using Totals = CTotalInput1099Dlg;

const char* const kShotsVariable = "QM_1099_TICK_SHOTS";
const char* const kShotName = "1099-ticks.png";

int Colours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  return static_cast<int>(colours.size());
}

class Total1099TicksTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmtest::ForgetProgramWide();
    qmui::RegisterTotalInput1099Form();
    qmtest::Messages().Clear();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
  }
  void TearDown() override {
    qmtest::ForgetProgramWide();
    importui::FormTest::TearDown();
  }

  // Opens the sales totals of account 1, ticks by keys (Space, Down, Down,
  // Space), checks the form and hands it to then; Escape closes it.
  void TickByKeys(const std::function<void(QDialog*)>& then) {
    FormScript script;
    script.Then([&](QDialog* form) {
      form->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(form, qmtest::kStateGuardMs));
      auto* checks = Control<GCheckListCtrl>(form, Totals::kCheckList);
      auto* amounts = Control<GEditListCtrl>(form, Totals::kAmountList);
      ASSERT_TRUE(checks && amounts);
      ASSERT_EQ(checks->GetCellText(0, 1), "Stocks");
      ASSERT_EQ(checks->GetCellText(1, 1), "Options (all)");
      ASSERT_EQ(checks->GetCellText(2, 1), "Exchange Traded Funds");
      checks->setFocus();
      ASSERT_TRUE(qmtest::WaitUntil([checks] { return checks->hasFocus(); }));
      // Each key, then the list filled again after a tick.
      const auto press = [&](Qt::Key key) {
        Key(form, key);
        QApplication::processEvents();
      };
      press(Qt::Key_Space);
      EXPECT_EQ(checks->currentIndex().row(), 0) << "Stocks stays current";
      press(Qt::Key_Down);
      press(Qt::Key_Down);
      press(Qt::Key_Space);
      std::set<std::string> ticked;
      for (int item = 0; item < checks->GetRowCount(); ++item)
        if (checks->GetCheck(item, 0) == 2) ticked.insert(checks->GetCellText(item, 1));
      EXPECT_EQ(ticked, (std::set<std::string>{"Stocks", "Exchange Traded Funds"}));
      std::set<std::string> modelTicked;
      for (const Totals::CheckRow& row : m_Dialog.CheckRows())
        if (row.ticked) modelTicked.insert(row.text);
      EXPECT_EQ(modelTicked, ticked);
      // The ticked row stays current and marked.
      EXPECT_EQ(checks->currentIndex().row(), 2);
      std::set<int> selected;
      checks->GetSelectedItems(selected);
      EXPECT_EQ(selected, (std::set<int>{2}));
      EXPECT_TRUE(checks->hasFocus());
      // The amounts list no longer asks for the two types, but for their
      // several-types figure.
      std::set<std::string> listed;
      for (int r = 0; r < amounts->rowCount(); ++r) listed.insert(amounts->CellText(r, 0));
      EXPECT_EQ(listed.count("Stocks"), 0u);
      EXPECT_EQ(listed.count("Exchange Traded Funds"), 0u);
      EXPECT_EQ(listed.count("Options (all)"), 1u);
      EXPECT_EQ(listed.count("Gross Proceeds (several types)"), 1u);
      if (then) then(form);
      Key(form, Qt::Key_Escape);
    });
    m_Dialog.m_AcctIdText = "1";
    EXPECT_EQ(m_Dialog.DoModal(), platform::kIdCancel);
  }

  Totals m_Dialog;
};

TEST_F(Total1099TicksTest, SpaceThenDownDownSpaceTicksStocksAndExchangeTradedFunds) {
  if (std::getenv(kShotsVariable)) GTEST_SKIP() << "the inner run photographs only";
  TickByKeys(nullptr);
}

// Runs only inside the Xvfb run of UnderXvfbTheTickedFormIsPhotographed.
TEST_F(Total1099TicksTest, TheTickedFormOnTheScreen) {
  if (!std::getenv(kShotsVariable)) GTEST_SKIP() << "runs under Xvfb only";
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  TickByKeys([](QDialog* form) {
    QPixmap shot;
    qmtest::WaitUntil([&] {
      QApplication::processEvents();
      shot = form->screen()->grabWindow(form->winId());
      return Colours(shot.toImage()) > 8;
    });
    const std::string path = std::string(std::getenv(kShotsVariable)) + "/" + kShotName;
    ASSERT_TRUE(shot.save(QString::fromStdString(path)));
  });
}

TEST(Total1099TickScreens, UnderXvfbTheTickedFormIsPhotographed) {
  if (std::getenv(kShotsVariable)) GTEST_SKIP() << "the inner run";
  const std::string xvfb = platform::FindProgram("xvfb-run");
  ASSERT_FALSE(xvfb.empty()) << "xvfb-run is not installed (tools/setup-debian.sh installs it)";
  // The inner run photographs into a folder of this run's own (copies of
  // this program may run at once); the picture is then put beside the
  // program, replaced whole.
  const std::string folder = qmtest::MakeTempFolder("ticks1099");
  platform::ProcessOptions options;
  options.extraEnvironment["QT_QPA_PLATFORM"] = "xcb";
  options.extraEnvironment[kShotsVariable] = folder;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int status = platform::RunProcess(
      {xvfb, "-a", "-s", "-screen 0 1280x800x24", self, "--gtest_filter=Total1099TicksTest.TheTickedFormOnTheScreen"},
      options);
  EXPECT_EQ(status, 0);
  QImage shot(QString::fromStdString(folder + "/" + kShotName));
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(Colours(shot), 8);
  const std::string beside = (fs::read_symlink("/proc/self/exe").parent_path() / "ui" / "dialogs").string();
  EXPECT_TRUE(qmtest::LeaveForLooking(folder + "/" + kShotName, beside));
}

}  // namespace
