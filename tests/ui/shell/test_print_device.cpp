/*
 * Checks HPrintDevice against a real QPrinter that writes PDF files: page size, page count,
 * alignment, fonts and the move from page to page. The fixture makes sure a Qt application exists
 * before a test builds its printer. Tests that draw start a QPainter on the printer, lend it to
 * the device through SetPainter, and let the device go out of scope before they end the painter.
 * The last test takes a form from its prepare pass to the finished file and counts the pages in
 * its bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "screens/HForm6781Printer.h"
#include "screens/HViewDataModel.h"
#include "tests/support/TestEnvironment.h"
#include "ui/shell/HPrintDevice.h"

namespace {

// One application object for the test process, on the offscreen platform
// unless another was asked for.
void EnsureApplication() {
  // Qt keeps referring to argc and argv while the application object lives, so they are static
  // like the pointer, and the object is never deleted.
  static QGuiApplication* app = nullptr;
  if (app || QCoreApplication::instance()) return;
  // The platform is chosen while QGuiApplication is constructed, so the variable has to be set
  // before that.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "test_ui_shell";
  static char* argv[] = {name, nullptr};
  app = new QGuiApplication(argc, argv);
}

// A letter-size printer writing a PDF file.
std::unique_ptr<QPrinter> MakePdfPrinter(const std::string& path) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(path));
  printer->setPageSize(QPageSize(QPageSize::Letter));
  return printer;
}

// The number of page objects in a PDF file.
int PdfPageCount(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The lookahead keeps the page tree's /Type /Pages node out of the count. The search runs on the
  // raw bytes, so it sees only page objects stored uncompressed.
  std::regex page("/Type\\s*/Page(?!s)");
  return static_cast<int>(std::distance(std::sregex_iterator(data.begin(), data.end(), page), std::sregex_iterator()));
}

class PageCounter : public platform::PageCountModel {
 public:
  explicit PageCounter(int pages) : m_pages(pages) {}
  int GetPageCount() const override { return m_pages; }

 private:
  int m_pages;
};

class PrintDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    m_folder = qmtest::MakeTempFolder("print_device");
  }
  std::string m_folder;
};

TEST_F(PrintDeviceTest, FiguresAreThePrintersInDeviceUnits) {
  for (int orientation : {platform::kPrintPortrait, platform::kPrintLandscape}) {
    SCOPED_TRACE(orientation);
    auto printer = MakePdfPrinter(m_folder + "/figures.pdf");
    HPrintDevice device(printer.get());
    device.SetOrientation(orientation);
    EXPECT_EQ(device.GetOrientation(), orientation);
    const int dpi = printer->resolution();
    EXPECT_EQ(device.GetLogPixelsX(), dpi);
    EXPECT_EQ(device.GetLogPixelsY(), dpi);
    // Letter paper, 8.5 by 11 inches, turned for landscape.
    const bool landscape = orientation == platform::kPrintLandscape;
    // Multiplying before dividing keeps the half inch in whole numbers: at 1200 dpi the short side
    // is 1200 * 85 / 10 = 10200 units and the long side 13200.
    EXPECT_EQ(device.GetPhysicalWidth(), landscape ? dpi * 11 : dpi * 85 / 10);
    EXPECT_EQ(device.GetPhysicalHeight(), landscape ? dpi * 85 / 10 : dpi * 11);
    EXPECT_EQ(device.GetCurrentPage(), 1);
    EXPECT_EQ(device.GetFirstPage(), 1);
  }
}

TEST_F(PrintDeviceTest, PageCountIsAtLeastOne) {
  auto printer = MakePdfPrinter(m_folder + "/count.pdf");
  HPrintDevice device(printer.get());
  // With no model set the count is already 1; below, a reported 0 is raised to 1 while 3 passes
  // through.
  EXPECT_EQ(device.GetPageCount(), 1);
  struct Case {
    int reported;
    int count;
  };
  for (Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}}) {
    PageCounter model(c.reported);
    device.SetPrintModel(&model);
    EXPECT_EQ(device.GetPrintModel(), &model);
    EXPECT_EQ(device.GetPageCount(), c.count) << c.reported;
  }
}

TEST_F(PrintDeviceTest, AlignmentOutsideTheThreeKindsIsRefused) {
  auto printer = MakePdfPrinter(m_folder + "/align.pdf");
  HPrintDevice device(printer.get());
  EXPECT_TRUE(device.SetAlignment(platform::kPrintAlignRight));
  EXPECT_EQ(device.Alignment(), platform::kPrintAlignRight);
  // A refused value does not leave the old setting in place but falls back to left. Right, and
  // later center, is set first so that the reset shows.
  EXPECT_FALSE(device.SetAlignment(3));
  EXPECT_EQ(device.Alignment(), platform::kPrintAlignLeft);
  EXPECT_TRUE(device.SetAlignment(platform::kPrintAlignCenter));
  EXPECT_FALSE(device.SetAlignment(-1));
  EXPECT_EQ(device.Alignment(), platform::kPrintAlignLeft);
}

TEST_F(PrintDeviceTest, FontsAreArialByKindAndMadeOnce) {
  auto printer = MakePdfPrinter(m_folder + "/fonts.pdf");
  QPainter painter;
  ASSERT_TRUE(painter.begin(printer.get()));
  {
    HPrintDevice device(printer.get());
    device.SetPainter(&painter);
    struct Case {
      int kind;
      int points;
      bool bold;
    };
    const Case cases[] = {{0, 12, true}, {1, 12, false}, {2, 10, true}, {3, 10, false}, {4, 18, true}, {5, 14, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.kind);
      EXPECT_TRUE(device.SelectFont(c.kind));
      EXPECT_EQ(painter.font().family(), QStringLiteral("Arial"));
      EXPECT_EQ(painter.font().pointSize(), c.points);
      EXPECT_EQ(painter.font().bold(), c.bold);
    }
    QFont other = device.MakeFont(9);
    EXPECT_EQ(other.family(), QStringLiteral("Arial"));
    EXPECT_FALSE(other.bold());
  }
  painter.end();

  auto second = MakePdfPrinter(m_folder + "/fonts2.pdf");
  // Without a painter the selection still succeeds. Kinds 0, 3 and 0 again leave two fonts,
  // because the repeated 0 reuses its first font.
  HPrintDevice device(second.get());
  EXPECT_TRUE(device.SelectFont(0));
  EXPECT_TRUE(device.SelectFont(3));
  EXPECT_TRUE(device.SelectFont(0));
  EXPECT_EQ(device.FontCount(), 2);
}

TEST_F(PrintDeviceTest, PainterGetsItsOwnFontBackAfterEachPageAndAtTheEnd) {
  auto printer = MakePdfPrinter(m_folder + "/restore.pdf");
  QPainter painter;
  ASSERT_TRUE(painter.begin(printer.get()));
  const QFont own = painter.font();
  {
    HPrintDevice device(printer.get());
    device.SetPainter(&painter);
    // Two selections in a row check that the font given back is the painter's own, not the kind 4
    // font that was current before the second.
    device.SelectFont(4);
    device.SelectFont(2);
    EXPECT_NE(painter.font(), own);
    device.RestoreFont();
    EXPECT_EQ(painter.font(), own);

    ASSERT_TRUE(device.NewPage());
    EXPECT_EQ(device.GetCurrentPage(), 2);
    // No RestoreFont follows, so NewPage itself has to put the painter's font back.
    device.SelectFont(5);
    ASSERT_TRUE(device.NewPage());
    EXPECT_EQ(painter.font(), own);

    // This selection is left for the device's destructor to undo, which is checked after the block
    // while the painter is still active.
    device.SelectFont(1);
    EXPECT_NE(painter.font(), own);
  }
  EXPECT_EQ(painter.font(), own);
  painter.end();
}

TEST_F(PrintDeviceTest, Form6781Of32RowsPrintsTwoPdfPages) {
  const std::string path = m_folder + "/form6781.pdf";
  auto printer = MakePdfPrinter(path);
  HViewDataModel model;
  for (int n = 1; n <= 32; ++n)
    model.rows.push_back({"", "Account " + std::to_string(n), "$" + std::to_string(n) + "00.00", "-1.50", "2.25"});
  model.texts = {"52,800.00", "(48.00)", "72.00"};
  model.header.broker = "Northgate Futures";
  model.header.footNote = "Prepared for the tax return";
  model.header.period = "2025";

  QPainter painter;
  {
    HPrintDevice device(printer.get());
    device.SetOrientation(platform::kPrintLandscape);
    device.SetPrintModel(&model);
    ASSERT_EQ(HForm6781Printer().PreparePrint(&device), 0);
    ASSERT_EQ(device.GetPageCount(), 2);
    ASSERT_TRUE(painter.begin(printer.get()));
    device.SetPainter(&painter);
    for (int page = 1; page <= device.GetPageCount(); ++page) {
      if (page > 1) {
        ASSERT_TRUE(device.NewPage());
      }
      ASSERT_EQ(device.GetCurrentPage(), page);
      // Each page gets a fresh printer object, so the page to draw has to come from the device,
      // not from the object that ran the prepare pass.
      HForm6781Printer pagePrinter;
      EXPECT_EQ(pagePrinter.Print(&device), 0);
      device.RestoreFont();
    }
  }
  // The PDF is complete only once the painter has ended, so this comes before the file is read.
  ASSERT_TRUE(painter.end());
  EXPECT_EQ(PdfPageCount(path), 2);
}

}  // namespace
