// The popup menu, the chooser button that opens it, the framed caption and
// the column-select list, driven by real mouse and key events.
#include <gtest/gtest.h>

#include <cstdint>

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/Enumerations.h"
#include "ledgerbase/HEnum.h"
#include "platform/ProgressJob.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/ControlPictures.h"
#include "ui/controls/GChooserButton.h"
#include "ui/controls/GColumnSelectListCtrl.h"
#include "ui/controls/GPopupMenu.h"
#include "ui/controls/UiThread.h"

namespace qmtest {
namespace {

// The pictures shipped with the program, from the source tree.
class ShippedPictures {
 public:
  ShippedPictures() {
    const char* old = std::getenv("QUILLMARK_SHARE");
    m_had = old != nullptr;
    if (old) m_old = old;
    const std::filesystem::path shipped = std::filesystem::path(QT_TESTCASE_SOURCEDIR) / "../resources";
    setenv("QUILLMARK_SHARE", std::filesystem::weakly_canonical(shipped).c_str(), 1);
  }
  ~ShippedPictures() {
    if (m_had)
      setenv("QUILLMARK_SHARE", m_old.c_str(), 1);
    else
      unsetenv("QUILLMARK_SHARE");
  }

 private:
  bool m_had = false;
  std::string m_old;
};

struct ApplicationFirst {
  ApplicationFirst() { EnsureApplication(); }
};

// Once a menu is being tracked and shown, runs act on it (from the menu's own
// event loop).
void WhenMenu(std::function<void(GPopupMenu&)> act) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
    GPopupMenu* menu = GPopupMenu::Active();
    if (!menu || !menu->Window() || !menu->Window()->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(*menu);
  });
  timer->start();
}

void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, const QPoint& at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

QPoint ItemCentre(const GPopupMenu& menu, int index) { return menu.ItemRect(index).center(); }

void Click(GPopupMenu& menu, int index, Qt::MouseButton button = Qt::LeftButton) {
  SendMouse(menu.Window(), QEvent::MouseButtonPress, button, ItemCentre(menu, index));
  SendMouse(menu.Window(), QEvent::MouseButtonRelease, button, ItemCentre(menu, index));
}

bool IsOpen(const GPopupMenu& menu) { return GPopupMenu::Active() == &menu && menu.Window()->isVisible(); }

class PopupMenuTest : public ::testing::Test {
 protected:
  PopupMenuTest() {
    EnsureApplication();
    m_menu.Create(124);
    m_menu.AddItem(0, "&Open", 11, 1);
    m_menu.AddItem(GPopupMenu::kSeparator, "", 0, -1);
    m_menu.AddItem(GPopupMenu::kNotSelectable, "&Header", 12, -1);
    m_menu.AddItem(GPopupMenu::kGrey, "&Grey", 13, -1);
    m_menu.AddItem(GPopupMenu::kBold, "Save &As", 14, 7);
    m_menu.AddItem(0, "Go on", 15, -1);
  }
  ApplicationFirst m_app;
  ShippedPictures m_pictures;
  GPopupMenu m_menu;
};

TEST_F(PopupMenuTest, RowsSeparatorsAndWidthAreMeasured) {
  int width = 0;
  QRect separator;
  WhenMenu([&](GPopupMenu& menu) {
    width = menu.Window()->width();
    separator = menu.ItemRect(1);
    menu.Window()->hide();
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), 0);
  EXPECT_EQ(m_menu.ItemRect(0).top(), 3);
  EXPECT_GE(m_menu.ItemRect(0).height(), GPopupMenu::kRowHeight);
  EXPECT_EQ(separator.height(), GPopupMenu::kSeparatorHeight);
  EXPECT_EQ(separator.top(), m_menu.ItemRect(0).bottom() + 1);
  QFont bold = QApplication::font();
  bold.setWeight(QFont::Bold);
  EXPECT_EQ(width, QFontMetrics(bold).size(Qt::TextShowMnemonic, "Save &As").width() + 42);
  // A minimum width larger than the texts wins.
  WhenMenu([&](GPopupMenu& menu) {
    width = menu.Window()->width();
    menu.Window()->hide();
  });
  m_menu.Track(100, 100, 400, Qt::NoButton);
  EXPECT_EQ(width, 400);
}

TEST_F(PopupMenuTest, MovesToFitTheWorkAreaButNeverPastItsOrigin) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    QPoint at;
    int minWidth;
    int items;
  };
  for (const Case& c : {Case{{area.right() - 5, area.bottom() - 5}, 0, 0}, Case{{50, 50}, area.width() + 300, 0},
                        Case{{50, 50}, 0, area.height() / GPopupMenu::kRowHeight + 5}}) {
    GPopupMenu menu;
    menu.Create(-1);
    for (int i = 0; i < 3 + c.items; ++i) menu.AddItem(0, "Item " + std::to_string(i), i + 1, -1);
    QRect shown;
    WhenMenu([&](GPopupMenu& open) {
      shown = open.Window()->geometry();
      open.Window()->hide();
    });
    menu.Track(c.at.x(), c.at.y(), c.minWidth, Qt::NoButton);
    EXPECT_GE(shown.left(), 0);
    EXPECT_GE(shown.top(), 0);
    if (shown.width() <= area.width()) {
      EXPECT_LE(shown.right(), area.right());
    } else {
      EXPECT_EQ(shown.left(), 0);
    }
    if (shown.height() <= area.height()) {
      EXPECT_LE(shown.bottom(), area.bottom());
    } else {
      EXPECT_EQ(shown.top(), 0);
    }
  }
}

TEST_F(PopupMenuTest, TheReleaseOfTheButtonThatOpenedItIsNoChoice) {
  bool openAfterFirst = false;
  WhenMenu([&](GPopupMenu& menu) {
    SendMouse(menu.Window(), QEvent::MouseButtonRelease, Qt::RightButton, ItemCentre(menu, 0));
    openAfterFirst = IsOpen(menu);
    Click(menu, 5, Qt::RightButton);
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::RightButton), 15);
  EXPECT_TRUE(openAfterFirst);
}

TEST_F(PopupMenuTest, SeparatorsAndUnselectableItemsChooseNothingAndAnOutsideClickCloses) {
  std::vector<bool> open;
  WhenMenu([&](GPopupMenu& menu) {
    Click(menu, 1);
    open.push_back(IsOpen(menu));
    Click(menu, 2);
    open.push_back(IsOpen(menu));
    EXPECT_EQ(menu.Selection(), -1);
    const QPoint outside(menu.Width() + 30, 5);
    SendMouse(menu.Window(), QEvent::MouseButtonPress, Qt::LeftButton, outside);
    open.push_back(IsOpen(menu));
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), 0);
  EXPECT_EQ(open, (std::vector<bool>{true, true, false}));
}

TEST_F(PopupMenuTest, LosingTheFocusToAnotherWindowClosesWithoutAChoice) {
  WhenMenu([&](GPopupMenu& menu) {
    QMouseEvent move(QEvent::MouseMove, ItemCentre(menu, 0), menu.Window()->mapToGlobal(ItemCentre(menu, 0)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu.Window(), &move);
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(menu.Window(), &lost);
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), 0);
}

TEST_F(PopupMenuTest, HoverSelectsAndAClickChoosesItsId) {
  int hovered = -2;
  WhenMenu([&](GPopupMenu& menu) {
    QMouseEvent move(QEvent::MouseMove, ItemCentre(menu, 4), menu.Window()->mapToGlobal(ItemCentre(menu, 4)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu.Window(), &move);
    hovered = menu.Selection();
    Click(menu, 4);
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), 14);
  EXPECT_EQ(hovered, 4);
}

TEST_F(PopupMenuTest, MnemonicsInEitherCaseChooseButNeverAGreyItem) {
  struct Case {
    QString typed;
    int expected;
  };
  for (const Case& c : {Case{"o", 11}, Case{"O", 11}, Case{"a", 14}, Case{"A", 14}, Case{"g", 0}, Case{"h", 0}}) {
    WhenMenu([&](GPopupMenu& menu) {
      QTest::keyClicks(menu.Window(), c.typed);
      // Nothing chosen: the menu is still open and closes unchosen.
      if (IsOpen(menu)) QTest::keyClick(menu.Window(), Qt::Key_Escape);
    });
    EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), c.expected) << c.typed.toStdString();
  }
}

TEST_F(PopupMenuTest, ArrowsAndEnterChoosePassingOverWhatCannotBeChosen) {
  WhenMenu([&](GPopupMenu& menu) {
    // Open, then past the separator and the unselectable item to Grey.
    QTest::keyClick(menu.Window(), Qt::Key_Down);
    QTest::keyClick(menu.Window(), Qt::Key_Down);
    QTest::keyClick(menu.Window(), Qt::Key_Return);
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), 13);
  WhenMenu([&](GPopupMenu& menu) {
    QTest::keyClick(menu.Window(), Qt::Key_Up);
    QTest::keyClick(menu.Window(), Qt::Key_Enter);
  });
  EXPECT_EQ(m_menu.Track(100, 100, 0, Qt::NoButton), 15);
}

TEST_F(PopupMenuTest, AnImagePastTheStripShowsNone) {
  // Item 4 asks for image 7 of a three-image strip: its row is painted like
  // one without an image (the highlight box starts at the left).
  QImage picture;
  WhenMenu([&](GPopupMenu& menu) {
    QMouseEvent move(QEvent::MouseMove, ItemCentre(menu, 4), menu.Window()->mapToGlobal(ItemCentre(menu, 4)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(menu.Window(), &move);
    picture = menu.Window()->grab().toImage();
    menu.Window()->hide();
  });
  m_menu.m_HighlightColour = QColor(10, 200, 10);
  m_menu.Create(124);
  m_menu.AddItem(0, "One", 1, 1);
  m_menu.AddItem(0, "Two", 2, -1);
  m_menu.AddItem(0, "Three", 3, -1);
  m_menu.AddItem(0, "Four", 4, -1);
  m_menu.AddItem(0, "Far", 5, 7);
  m_menu.Track(100, 100, 0, Qt::NoButton);
  ASSERT_FALSE(picture.isNull());
  const int y = m_menu.ItemRect(4).center().y();
  EXPECT_EQ(picture.pixelColor(10, y), QColor(10, 200, 10));
}

// ---------------------------------------------------------------- chooser

class ChooserTest : public ::testing::Test {
 protected:
  ChooserTest() {
    EnsureApplication();
    for (const char* text : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"}) m_chooser.AddString(text);
    m_chooser.SetChangedHandler([this] { m_log.push_back("notified " + std::to_string(m_chooser.GetCurSel())); });
    m_chooser.resize(160, 22);
    m_chooser.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_chooser, qmtest::kStateGuardMs));
  }
  // Lets the queued notifications arrive: once the log holds as many
  // entries as expected, whatever else was queued by then as well.
  void Settle(size_t expected = 0) {
    EXPECT_TRUE(WaitUntil([&] { return m_log.size() >= expected; })) << m_log.size() << " of " << expected;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }

  ApplicationFirst m_app;
  ShippedPictures m_pictures;
  GChooserButton m_chooser;
  std::vector<std::string> m_log;
};

TEST_F(ChooserTest, SetCurSelTakesTheNearestEnabledChoiceAboveElseBelow) {
  struct Case {
    std::set<int> disabled;
    int asked;
    int current;
  };
  const Case cases[] = {
      {{}, 3, 3}, {{2}, 2, 1}, {{0, 1, 2}, 1, 3}, {{0, 1, 2, 3, 4}, 2, -1}, {{}, 9, 4}, {{}, -1, -1}, {{}, -7, -1},
  };
  for (const Case& c : cases) {
    m_chooser.SetDisabledRows(c.disabled);
    m_chooser.SetCurSel(c.asked);
    EXPECT_EQ(m_chooser.GetCurSel(), c.current) << c.asked;
    std::string shown;
    m_chooser.GetItemText(c.current, shown);
    EXPECT_EQ(m_chooser.GetText(), shown) << c.asked;
  }
  Settle(std::size(cases));
  // Every call told the owner, also those that showed no choice.
  EXPECT_EQ(m_log.size(), std::size(cases));
}

TEST_F(ChooserTest, EveryCallNotifiesAfterTheCallingCodeInCallOrder) {
  m_chooser.SetCurSel(1);
  m_log.push_back("after first");
  m_chooser.SetCurSel(1);
  m_log.push_back("after second");
  m_chooser.SetCurSel(3);
  m_log.push_back("after third");
  Settle(6);
  EXPECT_EQ(m_log, (std::vector<std::string>{"after first", "after second", "after third", "notified 3", "notified 3",
                                             "notified 3"}));
}

std::vector<std::string>& QtWarnings() {
  static std::vector<std::string> warnings;
  return warnings;
}

TEST_F(ChooserTest, ANoticeDuringAJobWaitsUntilTheJobEndsSoNoJobStartsInsideIt) {
  // Jobs run behind the program's progress window; work kept back during one
  // reaches the event loop as the shell hands it over.
  CProgressDialog dialog;
  platform::WorkerProgressRunner runner(&dialog);
  platform::SetProgressRunner(&runner);
  platform::SetKeptWorkPoster([](std::function<void()> fn) { PostToUiThread(std::move(fn)); });
  QtWarnings().clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& text) { QtWarnings().push_back(text.toStdString()); });
  // The owner rebuilds behind a job of its own, as a screen does.
  m_chooser.SetChangedHandler([this] {
    m_log.push_back("notified " + std::to_string(m_chooser.GetCurSel()) +
                    (platform::IsJobRunning() ? " inside a job" : ""));
    platform::RunWithProgress("Rebuilding", [](const platform::ProgressReport&) { return true; });
  });
  std::atomic<bool> chosen{false};
  const bool ran = platform::RunWithProgress("Loading", [&](const platform::ProgressReport&) {
    // The choice changes from the job's loop, as a model's filling does.
    PostToUiThread([&] {
      m_chooser.SetCurSel(2);
      chosen = true;
    });
    while (!chosen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop runs on meanwhile, for a while and at least until it has
    // handled whatever was handed to it after the choice (the calls run in
    // order), however busy the machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::atomic<bool> looked{false};
    PostToUiThread([&looked] { looked = true; });
    while (!looked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(chosen);
  EXPECT_TRUE(m_log.empty());
  Settle(1);
  qInstallMessageHandler(previous);
  platform::SetKeptWorkPoster({});
  platform::SetProgressRunner(nullptr);
  EXPECT_EQ(m_log, std::vector<std::string>{"notified 2"});
  for (const std::string& warning : QtWarnings()) EXPECT_EQ(warning.find("Recursive"), std::string::npos) << warning;
}

TEST_F(ChooserTest, OneAddedChoiceShowsWhileNoneIsCurrent) {
  GChooserButton single;
  single.AddString("Only");
  single.AddString("Second");
  EXPECT_EQ(single.GetText(), "Only");
  EXPECT_EQ(single.GetCurSel(), -1);
  std::vector<int> selection{7};
  single.GetSelection(selection);
  EXPECT_TRUE(selection.empty());
}

TEST_F(ChooserTest, TheMenuOffersEveryChoiceAndAChangedChoiceNotifiesOnce) {
  m_chooser.SetDisabledRows({2});
  m_chooser.AddSeparator(3);
  m_chooser.SetCurSel(0);
  Settle(1);
  m_log.clear();
  int menuWidth = 0;
  std::vector<std::pair<int, int>> flagsAndImages;
  QPoint menuAt;
  WhenMenu([&](GPopupMenu& menu) {
    menuWidth = menu.Window()->width();
    menuAt = menu.Window()->pos();
    for (int i = 0; i < menu.GetItemCount(); ++i)
      flagsAndImages.emplace_back(menu.GetItem(i).flags, menu.GetItem(i).image);
    Click(menu, 4);  // Delta, after the separator
  });
  QTest::mouseClick(&m_chooser, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  EXPECT_GE(menuWidth, m_chooser.width());
  EXPECT_EQ(menuAt, m_chooser.mapToGlobal(QPoint(0, m_chooser.height())));
  EXPECT_EQ(flagsAndImages, (std::vector<std::pair<int, int>>{{0, 1}, {0, -1}, {10, 2}, {1, -1}, {0, -1}, {0, -1}}));
  EXPECT_EQ(m_chooser.GetCurSel(), 3);
  EXPECT_EQ(m_chooser.GetText(), "Delta");
  Settle(1);
  EXPECT_EQ(m_log, (std::vector<std::string>{"notified 3"}));
}

TEST_F(ChooserTest, TheCurrentChoiceAgainOrNoChoiceSendsNothing) {
  m_chooser.SetCurSel(1);
  Settle(1);
  m_log.clear();
  WhenMenu([&](GPopupMenu& menu) { Click(menu, 1); });
  QTest::mouseClick(&m_chooser, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  WhenMenu(
      [&](GPopupMenu& menu) { SendMouse(menu.Window(), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(-20, -20)); });
  QTest::mouseClick(&m_chooser, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  // A disabled choice cannot be taken from the menu either.
  m_chooser.SetDisabledRows({4});
  WhenMenu([&](GPopupMenu& menu) {
    Click(menu, 4);
    QTest::keyClick(menu.Window(), Qt::Key_Escape);
  });
  QTest::mouseClick(&m_chooser, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  Settle();
  EXPECT_EQ(m_chooser.GetCurSel(), 1);
  EXPECT_EQ(m_chooser.GetText(), "Bravo");
  EXPECT_TRUE(m_log.empty());
}

TEST_F(ChooserTest, SpaceOrAltDownOpensTheMenuAndArrowsAndEnterChoose) {
  m_chooser.setFocus();
  WhenMenu([&](GPopupMenu& menu) {
    QTest::keyClick(menu.Window(), Qt::Key_Down);
    QTest::keyClick(menu.Window(), Qt::Key_Down);
    QTest::keyClick(menu.Window(), Qt::Key_Return);
  });
  QTest::keyClick(&m_chooser, Qt::Key_Space);
  EXPECT_EQ(m_chooser.GetCurSel(), 1);
  bool opened = false;
  WhenMenu([&](GPopupMenu& menu) {
    opened = true;
    QTest::keyClick(menu.Window(), Qt::Key_Down);
    QTest::keyClick(menu.Window(), Qt::Key_Escape);
  });
  QTest::keyClick(&m_chooser, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(opened);
  EXPECT_EQ(m_chooser.GetCurSel(), 1);
}

TEST_F(ChooserTest, TheMenuOpensOnTheCurrentChoiceAndArrowsMoveOnFromIt) {
  m_chooser.SetDisabledRows({4});
  m_chooser.AddSeparator(3);
  struct Case {
    int current;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<Qt::Key> inMenu;
    int highlighted;  // command id (choice + 1) highlighted as it opens, 0 none
    int chosen;
  };
  const Case cases[] = {
      {2, Qt::Key_Down, Qt::AltModifier, {Qt::Key_Down, Qt::Key_Return}, 3, 3},
      {3, Qt::Key_Space, Qt::NoModifier, {Qt::Key_Up, Qt::Key_Return}, 4, 2},
      {1, Qt::Key_Space, Qt::NoModifier, {Qt::Key_Return}, 2, 1},
      {0, Qt::Key_Down, Qt::AltModifier, {Qt::Key_Escape}, 1, 0},
  };
  for (const Case& c : cases) {
    m_log.clear();
    m_chooser.SetCurSel(c.current);
    Settle(1);
    m_log.clear();
    int highlighted = -1;
    WhenMenu([&](GPopupMenu& menu) {
      highlighted = menu.Selection() >= 0 ? menu.GetItem(menu.Selection()).commandId : 0;
      for (Qt::Key key : c.inMenu) QTest::keyClick(menu.Window(), key);
    });
    QTest::keyClick(&m_chooser, c.key, c.modifiers);
    EXPECT_EQ(highlighted, c.highlighted) << c.current;
    EXPECT_EQ(m_chooser.GetCurSel(), c.chosen) << c.current;
    Settle();
    EXPECT_EQ(m_log.size(), c.chosen == c.current ? 0u : 1u) << c.current;
  }
}

TEST_F(ChooserTest, ClosedItStepsByUpAndDownPassingOverDisabledChoicesAndTellsOnce) {
  m_chooser.SetDisabledRows({2});
  struct Case {
    int current;
    std::vector<Qt::Key> keys;
    int expected;
  };
  const Case cases[] = {
      {0, {Qt::Key_Down}, 1},
      {1, {Qt::Key_Down}, 3},  // over the disabled Charlie
      {3, {Qt::Key_Up}, 1},
      {4, {Qt::Key_Down}, 4},  // the last stays
      {0, {Qt::Key_Up}, 0},    // the first stays
      {0, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 4},
      {-1, {Qt::Key_Down}, 0},
  };
  for (const Case& c : cases) {
    m_log.clear();
    m_chooser.SetCurSel(c.current);
    Settle(1);
    m_log.clear();
    m_chooser.setFocus();
    for (Qt::Key key : c.keys) QTest::keyClick(&m_chooser, key);
    EXPECT_EQ(m_chooser.GetCurSel(), c.expected) << c.current;
    std::string shown;
    m_chooser.GetItemText(c.expected, shown);
    EXPECT_EQ(m_chooser.GetText(), shown);
    // Keys pressed before the notice arrived tell the owner once.
    Settle(c.expected == c.current ? 0 : 1);
    EXPECT_EQ(m_log, c.expected == c.current ? std::vector<std::string>{}
                                             : std::vector<std::string>{"notified " + std::to_string(c.expected)})
        << c.current;
  }
}

TEST_F(ChooserTest, TypedTextChoosesTheChoiceThatBeginsWithItOpenOrClosed) {
  GChooserButton years;
  years.AddString("All");
  for (int year = 2016; year <= 2026; ++year) years.AddString(std::to_string(year));
  years.SetDisabledRows({4});  // 2019
  std::vector<int> notices;
  years.SetChangedHandler([&] { notices.push_back(years.GetCurSel()); });
  years.resize(120, 22);
  years.show();
  struct Case {
    int current;
    QString typed;
    int expected;
  };
  const Case cases[] = {
      {5, "2018", 3},   // 2020 to 2018
      {3, "2023", 8},
      {8, "a", 0},      // All, ignoring case
      {0, "20", 1},     // the first year
      {1, "2", 2},      // a new text looks on from the current choice
      {3, "2", 5},      // passing over 2019, which cannot be chosen
      {2, "x", 2},
  };
  for (const Case& c : cases) {
    years.SetCurSel(c.current);
    ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); }));
    QCoreApplication::processEvents();
    notices.clear();
    years.setFocus();
    QTest::keyClicks(&years, c.typed);
    EXPECT_EQ(years.GetCurSel(), c.expected) << c.typed.toStdString();
    std::string shown;
    years.GetItemText(c.expected, shown);
    EXPECT_EQ(years.GetText(), shown) << c.typed.toStdString();
    if (c.expected != c.current) {
      ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); })) << c.typed.toStdString();
      QCoreApplication::processEvents();
      EXPECT_EQ(notices, std::vector<int>{c.expected}) << c.typed.toStdString();
    }
  }
  // Open, typed text highlights its choice and Enter takes it.
  years.SetCurSel(0);
  ASSERT_TRUE(WaitUntil([&] { return years.GetCurSel() == 0; }));
  int highlighted = -1;
  WhenMenu([&](GPopupMenu& menu) {
    QTest::keyClicks(menu.Window(), QStringLiteral("2024"));
    highlighted = menu.Selection() >= 0 ? menu.GetItem(menu.Selection()).commandId : 0;
    QTest::keyClick(menu.Window(), Qt::Key_Return);
  });
  QTest::keyClick(&years, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(highlighted, 10);  // 2024, the tenth choice
  EXPECT_EQ(years.GetCurSel(), 9);
}

// Sends the text to the widget key by key, each key stamped gap milliseconds
// after the one before (the first at start), letting the event loop run
// between the keys as it does between a person's key strokes.
void TypeStamped(QWidget* target, const QString& text, std::uint64_t start, int gap) {
  std::uint64_t stamp = start;
  for (const QChar c : text) {
    const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space) : int(c.toUpper().unicode());
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, key, Qt::NoModifier, QString(c));
      event.setTimestamp(stamp);
      QApplication::sendEvent(target, &event);
    }
    QCoreApplication::processEvents();
    stamp += static_cast<std::uint64_t>(gap);
  }
}

// Years typed at a typist's pace, keys about 150 ms apart, make one search
// whatever the program does between the keys, and the owner hears once, of
// the year the typing ends on; keys further apart than the keyboard input
// interval are searches of their own. A blank among quick keys belongs to
// the text rather than opening the menu.
TEST_F(ChooserTest, KeysTypedAtATypistsPaceAreOneSearchTellingTheOwnerOnce) {
  GChooserButton years;
  years.AddString("All");
  for (int year = 2009; year <= 2026; ++year) years.AddString(std::to_string(year));
  std::vector<int> notices;
  years.SetChangedHandler([&] { notices.push_back(years.GetCurSel()); });
  years.resize(120, 22);
  years.show();
  auto entryOf = [](int year) { return year - 2009 + 1; };
  const int slow = QApplication::keyboardInputInterval() + 500;
  struct Case {
    int from;
    QString typed;
    int gap;
    int expected;
  };
  const Case cases[] = {
      {2018, "2012", 150, 2012}, {2019, "2012", 150, 2012}, {2019, "2015", 150, 2015},
      {2013, "2018", 150, 2018}, {2018, "2012", 0, 2012},
      // Each key on its own: "2" steps to 2019, "0" and "1" match nothing,
      // the last "2" steps on to 2020.
      {2018, "2012", slow, 2020},
  };
  std::uint64_t clock = 100000;
  for (const Case& c : cases) {
    years.SetCurSel(entryOf(c.from));
    ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); }));
    QCoreApplication::processEvents();
    notices.clear();
    years.setFocus();
    TypeStamped(&years, c.typed, clock, c.gap);
    clock += 100000;
    const std::string label = std::to_string(c.from) + " " + c.typed.toStdString() + " " + std::to_string(c.gap);
    EXPECT_EQ(years.GetText(), std::to_string(c.expected)) << label;
    EXPECT_EQ(years.GetCurSel(), entryOf(c.expected)) << label;
    // Told once, after the typing, of the year it ended on.
    ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); })) << label;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, std::vector<int>{entryOf(c.expected)}) << label;
  }

  // Open: typed into the menu at the same pace, Enter takes the year; one
  // notice.
  years.SetCurSel(entryOf(2018));
  ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); }));
  QCoreApplication::processEvents();
  notices.clear();
  int highlighted = -1;
  WhenMenu([&](GPopupMenu& menu) {
    TypeStamped(menu.Window(), QStringLiteral("2012"), clock, 150);
    highlighted = menu.Selection() >= 0 ? menu.GetItem(menu.Selection()).commandId - 1 : -1;
    QTest::keyClick(menu.Window(), Qt::Key_Return);
  });
  QTest::keyClick(&years, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(highlighted, entryOf(2012));
  EXPECT_EQ(years.GetCurSel(), entryOf(2012));
  ASSERT_TRUE(WaitUntil([&] { return !notices.empty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(notices, std::vector<int>{entryOf(2012)});

  // A blank typed within the text: "Buy to" chooses "Buy to Cover", and no
  // menu opens.
  GChooserButton actions;
  for (const char* text : {"Buy", "Sell", "Short Sale", "Buy to Cover", "Income Misc."}) actions.AddString(text);
  actions.resize(160, 22);
  actions.show();
  actions.SetCurSel(1);
  actions.setFocus();
  int opened = 0;
  auto closeMenu = [&](GPopupMenu& menu) {
    ++opened;
    QTest::keyClick(menu.Window(), Qt::Key_Escape);
  };
  // One watcher for a menu, which only the blank below should open.
  WhenMenu(closeMenu);
  TypeStamped(&actions, QStringLiteral("Buy to"), clock + 100000, 120);
  EXPECT_EQ(opened, 0);
  if (opened) WhenMenu(closeMenu);
  opened = 0;
  EXPECT_EQ(actions.GetText(), "Buy to Cover");
  // A blank after a pause opens the menu, as before.
  TypeStamped(&actions, QStringLiteral(" "), clock + 200000, 0);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(actions.GetText(), "Buy to Cover");
}

// F4 is the View menu's key on the screens: the chooser leaves it to the
// window. Home and End go to the first and last choice of the open menu that
// can be chosen.
TEST_F(ChooserTest, F4IsLeftToTheWindowAndHomeAndEndMoveInTheOpenMenu) {
  m_chooser.SetCurSel(2);
  Settle(1);
  m_log.clear();
  m_chooser.setFocus();
  // A menu that opened all the same is closed and counted.
  bool opened = false;
  QTimer guard;
  guard.setInterval(5);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    GPopupMenu* menu = GPopupMenu::Active();
    if (!menu || !menu->Window() || !menu->Window()->isVisible()) return;
    opened = true;
    QTest::keyClick(menu->Window(), Qt::Key_Escape);
  });
  guard.start();
  QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
  QApplication::sendEvent(&m_chooser, &f4);
  guard.stop();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(f4.isAccepted());

  m_chooser.SetDisabledRows({0});
  struct Case {
    std::vector<Qt::Key> keys;
    int chosen;
  };
  for (const Case& c : {Case{{Qt::Key_Home}, 1}, Case{{Qt::Key_End}, 4}, Case{{Qt::Key_End, Qt::Key_Home}, 1},
                        Case{{Qt::Key_Home, Qt::Key_Down}, 2}}) {
    m_chooser.SetCurSel(2);
    WhenMenu([&](GPopupMenu& menu) {
      for (Qt::Key key : c.keys) QTest::keyClick(menu.Window(), key);
      QTest::keyClick(menu.Window(), Qt::Key_Return);
    });
    QTest::keyClick(&m_chooser, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(m_chooser.GetCurSel(), c.chosen) << c.keys.size();
  }
}

TEST_F(ChooserTest, FillsFromTheRealEnumerationAndKeepsTheContractWhereItApplies) {
  RegisterEnumerations();
  GChooserButton chooser;
  chooser.FillFromEnum("PeriodType");
  const HEnum* periods = HEnum::GetEnum("PeriodType");
  ASSERT_NE(periods, nullptr);
  std::vector<std::string> expected;
  for (const auto& entry : *periods) expected.push_back(entry.second);
  ASSERT_EQ(chooser.GetCount(), static_cast<int>(expected.size()));
  for (int i = 0; i < chooser.GetCount(); ++i) {
    std::string text;
    chooser.GetItemText(i, text);
    EXPECT_EQ(text, expected[i]);
    HRow row;
    EXPECT_EQ(chooser.GetRow(i, row), i);
    EXPECT_EQ(row, HRow{expected[i]});
  }
  // Bad indexes change nothing and read as empty.
  std::string key = "x";
  chooser.GetItemText(chooser.GetCount(), key);
  EXPECT_EQ(key, "");
  HRow row{"untouched"};
  EXPECT_EQ(chooser.GetRow(-1, row), -1);
  EXPECT_FALSE(chooser.GetRowAt(chooser.GetCount(), row));
  EXPECT_EQ(row, HRow{"untouched"});
  // It keeps no table: handing it one changes nothing; a row added alone
  // becomes a choice named by its last cell (how a screen refills a list).
  EXPECT_EQ(chooser.GetTable(), nullptr);
  HTable given;
  given.push_back(HRow{"Call Option (Equity)", "v"});
  chooser.SetData(given);
  chooser.SetEnumData(given, "SecurityType");
  EXPECT_EQ(chooser.GetCount(), static_cast<int>(expected.size()));
  chooser.AddRow(HRow{"k", "v"});
  ASSERT_EQ(chooser.GetCount(), static_cast<int>(expected.size()) + 1);
  std::string added;
  chooser.GetItemText(chooser.GetCount() - 1, added);
  EXPECT_EQ(added, "v");
  chooser.SetCurSel(2);
  std::vector<int> selection;
  chooser.GetSelection(selection);
  EXPECT_EQ(selection, std::vector<int>{2});
  chooser.Clear();
  EXPECT_EQ(chooser.GetCount(), 0);
  EXPECT_EQ(chooser.GetCurSel(), -1);
}

TEST_F(ChooserTest, ThePaintedFieldIsWhiteWithTheTextAtTheRightAndTheButton) {
  m_chooser.SetCurSel(0);
  const QImage picture = m_chooser.grab().toImage();
  const int w = m_chooser.width();
  EXPECT_EQ(picture.pixelColor(0, 0), GChooserButton::kBorderColour);
  EXPECT_EQ(picture.pixelColor(5, m_chooser.height() / 2), QColor(Qt::white));
  EXPECT_EQ(picture.pixelColor(w - 3, 3), GChooserButton::kButtonFillColour);
  EXPECT_EQ(picture.pixelColor(w - 7, m_chooser.height() / 2), GChooserButton::kArrowColour);
  // Drawn as enabled: dark against the button's fill, not the faint field
  // colour of a disabled arrow.
  EXPECT_LT(picture.pixelColor(w - 7, m_chooser.height() / 2).lightness(), 60);
  EXPECT_GT(GChooserButton::kButtonFillColour.lightness(), 120);
  // The text lies at the right of the field.
  auto darkIn = [&](int from, int to) {
    int dark = 0;
    for (int x = from; x < to; ++x)
      for (int y = 2; y < m_chooser.height() - 2; ++y)
        if (picture.pixelColor(x, y).lightness() < 100) ++dark;
    return dark;
  };
  const int field = w - GChooserButton::kButtonWidth;
  EXPECT_EQ(darkIn(3, field / 2), 0);
  EXPECT_GT(darkIn(field / 2, field - 2), 0);
}

// ---------------------------------------------------------------- frame, column-select list

TEST(BitmapFrameTest, TheBorderComesFromTheShippedTilesAndTheCaptionSitsInside) {
  EnsureApplication();
  ShippedPictures pictures;
  GBitmapFrame frame("Positions");
  frame.resize(200, 28);
  const QImage picture = frame.grab().toImage();
  for (int id : {115, 116, 117, 118, 124}) EXPECT_TRUE(QFileInfo::exists(controls::ControlPictureFile(id))) << id;
  const QImage top = controls::LoadControlPicture(118).toImage();
  ASSERT_FALSE(top.isNull());
  EXPECT_EQ(picture.pixelColor(30, 0), top.pixelColor(0, 0));
  EXPECT_EQ(frame.contentsRect(), QRect(5, 4, 200 - 8, 28 - 7));
  int dark = 0;
  for (int x = 5; x < 100; ++x)
    for (int y = 4; y < 25; ++y)
      if (picture.pixelColor(x, y).lightness() < 80) ++dark;
  EXPECT_GT(dark, 0);
}

class ColumnSelectTest : public ::testing::Test {
 protected:
  ColumnSelectTest() {
    EnsureApplication();
    for (int column = 0; column < 4; ++column)
      m_list.InsertColumn(column, QString("Col %1").arg(column), Qt::AlignLeft, 90, 2);
    HTable rows;
    rows.push_back(HRow{"a", "b", "c", "d"});
    rows.push_back(HRow{"e", "f", "g", "h"});
    m_list.SetRows(&rows);
    m_list.EnableSelectOnHeaderClick(true);
    m_list.SetColumnImage(1, 1);
    m_list.SetColumnImage(3, 2);
    m_list.SetColumnSelectedHandler([this] { ++m_notified; });
    m_list.resize(420, 200);
    m_list.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&m_list, qmtest::kStateGuardMs));
  }
  void ClickHeader(int column, int offset) {
    QHeaderView* header = m_list.Header();
    const int x = header->sectionViewportPosition(column) + offset;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, header->height() / 2));
  }
  ApplicationFirst m_app;
  GColumnSelectListCtrl m_list;
  int m_notified = 0;
};

TEST_F(ColumnSelectTest, TheHeaderImageTogglesWithoutSelecting) {
  ClickHeader(3, 12);
  EXPECT_EQ(m_list.GetColumnImage(3), 1);
  ClickHeader(3, 8);
  EXPECT_EQ(m_list.GetColumnImage(3), 2);
  ClickHeader(1, 21);
  EXPECT_EQ(m_list.GetColumnImage(1), 2);
  EXPECT_EQ(m_list.GetSelectedColumn(), -1);
  EXPECT_EQ(m_notified, 0);
  std::set<int> items;
  m_list.GetSelectedItems(items);
  EXPECT_TRUE(items.empty());
}

TEST_F(ColumnSelectTest, ColumnsFromTheThirdOnAreSelectedAndDeselectedByTheirHeading) {
  ClickHeader(0, 40);
  ClickHeader(1, 40);
  EXPECT_EQ(m_list.GetSelectedColumn(), -1);
  EXPECT_EQ(m_notified, 0);
  ClickHeader(2, 40);
  EXPECT_EQ(m_list.GetSelectedColumn(), 2);
  // Off the image band of a column with an image, the heading selects.
  ClickHeader(3, 40);
  EXPECT_EQ(m_list.GetSelectedColumn(), 3);
  EXPECT_EQ(m_list.GetColumnImage(3), 2);
  ClickHeader(3, 40);
  EXPECT_EQ(m_list.GetSelectedColumn(), -1);
  EXPECT_EQ(m_notified, 3);
  // Without selection by heading nothing is selected, and the list never sorts.
  m_list.EnableSelectOnHeaderClick(false);
  ClickHeader(2, 40);
  EXPECT_EQ(m_list.GetSelectedColumn(), -1);
  EXPECT_EQ(m_list.GetCellText(0, 0), "a");
}

}  // namespace
}  // namespace qmtest
