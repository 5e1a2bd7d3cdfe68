/*
 * Tests the help texts of dialogs, property sheets and plain views by driving real Qt widgets with
 * synthetic clicks, keys and help events. The tests of windows ask through HelpClick, which enters
 * What's This mode, clicks a control and returns the popup's text and place. Texts are found by
 * the id that SetDialogId gives a control, so the sample widgets pair ids with texts registered in
 * a set-up hook. Those hooks run at showing, so a window is shown before its texts are asked for.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDialog.h"
#include "ui/controls/GPropertySheet.h"
#include "ui/controls/HelpSupport.h"

namespace {

// Longer than the 79 characters a tooltip line keeps, so one text shows both the uncut popup and
// the cut tooltip.
const std::string kLong(100, 'x');

// A dialog with a field that explains itself, a label that does not, and a
// field with a long text; it records the order of its set-up.
class SampleDialog : public GDialog {
 public:
  // The widgets are children of the dialog, so the raw pointers stay valid as long as it lives. Id
  // 1002 gets no text in InitToolTips, which makes the label the control that falls back to the
  // default sentence.
  SampleDialog() {
    auto* layout = new QVBoxLayout(this);
    m_field = new QLineEdit(this);
    SetDialogId(m_field, 1001);
    m_label = new QLabel("Quantity", this);
    SetDialogId(m_label, 1002);
    m_long = new QLineEdit(this);
    SetDialogId(m_long, 1003);
    layout->addWidget(m_field);
    layout->addWidget(m_label);
    layout->addWidget(m_long);
  }
  void InitToolTips() override {
    m_steps.push_back("tooltips");
    m_ToolTips.SetToolTip(1001, "Enter the symbol here.");
    m_ToolTips.SetToolTip(1003, kLong);
  }
  bool OnInitDialog() override {
    // The base runs before the step is recorded, so whatever it does, a call to InitToolTips
    // included, would be listed ahead of "init".
    GDialog::OnInitDialog();
    m_steps.push_back("init");
    return true;
  }
  QLineEdit* m_field;
  QLabel* m_label;
  QLineEdit* m_long;
  std::vector<std::string> m_steps;
};

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::EnsureApplication(); }
  void TearDown() override {
    if (QWidget* popup = CurrentHelpPopup()) popup->close();
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    // The help command outlives a test, and one test's command counts into a local variable by
    // reference; left set, it would write to a variable that is gone.
    SetHelpCommand(nullptr);
  }
  // Clicks the control in help mode; the popup's text and place.
  static std::pair<std::string, QPoint> HelpClick(QWidget* control) {
    // A click ends the mode, so it is entered anew for each call.
    QWhatsThis::enterWhatsThisMode();
    const QPoint at(4, 3);
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
    QWidget* popup = CurrentHelpPopup();
    // A missing popup comes back as "(none)", so the caller's comparison fails with a readable
    // text instead of a null pointer being used.
    if (!popup) return {"(none)", {}};
    std::string text = static_cast<QLabel*>(popup)->text().toStdString();
    // The point the click was delivered at may lie a window border's width
    // from the mapped one on some platforms.
    const bool atClick = (popup->pos() - control->mapToGlobal(at)).manhattanLength() <= 4;
    popup->close();
    // A popup within 4 pixels, horizontal plus vertical, is reported as exactly the mapped point,
    // so callers can compare for equality. An offset of (2, 1) sums to 3 and passes; (3, 2) sums
    // to 5 and gives (-1, -1).
    return {text, atClick ? control->mapToGlobal(at) : QPoint(-1, -1)};
  }
};

// Constructing the dialog records nothing, and showing it a second time adds no second pair of
// steps.
TEST_F(HelpTest, SetUpRunsOnceBeforeTheFirstShowingTextsFirst) {
  SampleDialog dialog;
  EXPECT_TRUE(dialog.m_steps.empty());
  dialog.show();
  dialog.hide();
  dialog.show();
  EXPECT_EQ(dialog.m_steps, (std::vector<std::string>{"tooltips", "init"}));
}

TEST_F(HelpTest, AClickInHelpModeShowsTheControlsTextAtTheClick) {
  SampleDialog dialog;
  dialog.show();
  // Global positions mean little until the window is on screen, so the clicks wait for it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qmtest::kStateGuardMs));
  struct Case {
    QWidget* control;
    std::string text;
  } cases[] = {
      {dialog.m_field, "Enter the symbol here."},
      {dialog.m_label, kNoHelpTopic},
      {dialog.m_long, kLong},
  };
  // The label has an id but no text and gets the default sentence, while the long text comes back
  // with all its 100 characters.
  for (const Case& c : cases) {
    const auto [text, at] = HelpClick(c.control);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(at, c.control->mapToGlobal(QPoint(4, 3)));
    EXPECT_FALSE(QWhatsThis::inWhatsThisMode());
  }
}

TEST_F(HelpTest, ADialogWithoutTextsShowsTheDefaultSentence) {
  // Here no text at all is registered by the test, whereas SampleDialog's map lacks just the one
  // id.
  GDialog dialog;
  auto* field = new QLineEdit(&dialog);
  SetDialogId(field, 1001);
  (new QVBoxLayout(&dialog))->addWidget(field);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, qmtest::kStateGuardMs));
  EXPECT_EQ(HelpClick(field).first, kNoHelpTopic);
}

TEST_F(HelpTest, ShiftF1AndTheMenuEntryStartHelpModeAndF1RunsTheHelpCommand) {
  int helpCommands = 0;
  SetHelpCommand([&] { ++helpCommands; });
  SampleDialog dialog;
  dialog.show();
  dialog.activateWindow();
  // Qt matches window shortcuts in the active window, so being exposed is not enough here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, qmtest::kStateGuardMs));

  QTest::keyClick(dialog.m_field, Qt::Key_F1);
  EXPECT_EQ(helpCommands, 1);
  EXPECT_EQ(CurrentHelpPopup(), nullptr);
  EXPECT_FALSE(QWhatsThis::inWhatsThisMode());

  QTest::keyClick(dialog.m_field, Qt::Key_F1, Qt::ShiftModifier);
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  // Left again so that the next check can succeed through the menu entry alone.
  QWhatsThis::leaveWhatsThisMode();

  // The entry is matched with its mnemonic marker removed, so giving it another access key does
  // not break the test.
  QAction* entry = nullptr;
  for (QAction* a : dialog.actions())
    if (a->text().remove('&') == "What's This?") entry = a;
  ASSERT_NE(entry, nullptr);
  // With this policy Qt builds the context menu from the widget's actions, so an entry found in
  // that list is one the user can reach.
  EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
  entry->trigger();
  EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
  QWhatsThis::leaveWhatsThisMode();
  // Still 1: neither Shift+F1 nor the menu entry ran the help command.
  EXPECT_EQ(helpCommands, 1);
}

// Two pages of one sheet with a control of the same id.
class SamplePage : public GPropertyPage {
 public:
  SamplePage(const QString& title, std::string text) : GPropertyPage(title), m_text(std::move(text)) {
    m_field = new QLineEdit(this);
    SetDialogId(m_field, 3001);
    (new QVBoxLayout(this))->addWidget(m_field);
  }
  // Registered when the page is initialised, not when it is built, so the order in which pages are
  // first shown decides whose text for 3001 comes last.
  void OnInitPage() override { AddToolTip(3001, m_text); }
  QLineEdit* m_field;
  std::string m_text;
};

TEST_F(HelpTest, TheLaterPageTextOfAnIdWinsInTheSheet) {
  GPropertySheet sheet("Preferences");
  auto* first = new SamplePage("General", "First page's text.");
  auto* second = new SamplePage("Screens", "Second page's text.");
  sheet.AddPage(first);
  sheet.AddPage(second);
  sheet.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet, qmtest::kStateGuardMs));
  // Only the page shown has registered its texts so far.
  EXPECT_EQ(HelpClick(first->m_field).first, "First page's text.");
  sheet.Tabs()->setCurrentIndex(1);
  EXPECT_EQ(HelpClick(second->m_field).first, "Second page's text.");
  // Going back does not initialise the first page again, so the second page's text for 3001 stays
  // in force for both fields.
  sheet.Tabs()->setCurrentIndex(0);
  EXPECT_EQ(HelpClick(first->m_field).first, "Second page's text.");
  // The sheet's own buttons answer from the same map.
  sheet.AddToolTip(1, "Save the settings.");
  EXPECT_EQ(HelpClick(FindDialogControl(&sheet, 1)).first, "Save the settings.");
}

TEST_F(HelpTest, ApplyTakesThePagesAndOkClosesTheSheet) {
  class CountingPage : public GPropertyPage {
   public:
    CountingPage() : GPropertyPage("General") {}
    // The comma counts the call first and then gives the answer, so a refused apply is counted
    // too.
    bool OnApply() override { return ++applied, !refuse; }
    int applied = 0;
    bool refuse = false;
  };
  GPropertySheet sheet("Preferences");
  auto* page = new CountingPage;
  sheet.AddPage(page);
  sheet.show();
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  page->SetModified();
  ASSERT_TRUE(sheet.ApplyButton()->isEnabled());
  sheet.ApplyButton()->click();
  EXPECT_EQ(page->applied, 1);
  EXPECT_FALSE(sheet.ApplyButton()->isEnabled());
  // Nothing is marked modified after the last Apply, so the refusal also shows that accept() asks
  // the page without a pending change.
  page->refuse = true;
  sheet.accept();
  EXPECT_TRUE(sheet.isVisible());
  page->refuse = false;
  sheet.accept();
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(HelpTest, EnterTakesTheSheetAndEscapeCancelsIt) {
  struct Case {
    Qt::Key key;
    int result;
    int applied;
  } cases[] = {{Qt::Key_Return, QDialog::Accepted, 1}, {Qt::Key_Escape, QDialog::Rejected, 0}};
  for (const Case& c : cases) {
    GPropertySheet sheet("Preferences");
    auto* page = new SamplePage("General", "Text.");
    int applied = 0;
    class Counting : public GPropertyPage {
     public:
      explicit Counting(int& applied) : GPropertyPage("Other"), m_applied(applied) {}
      bool OnApply() override { return ++m_applied, true; }
      int& m_applied;
    };
    sheet.AddPage(page);
    sheet.AddPage(new Counting(applied));
    sheet.show();
    // The other page is applied once it was shown.
    sheet.Tabs()->setCurrentIndex(1);
    sheet.Tabs()->setCurrentIndex(0);
    // The key goes to a field inside the page, so the sheet has to act on keys that arrive at a
    // child.
    QTest::keyClick(page->m_field, c.key);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), c.result);
    // Enter applies the other page once although it was never marked modified; Escape applies
    // nothing.
    EXPECT_EQ(applied, c.applied);
  }
}

TEST_F(HelpTest, APageHostedInTabsIsToldWhenItIsShown) {
  class Page : public GDialog {
   public:
    void OnActivatePage() override { ++activated; }
    int activated = 0;
  };
  QTabWidget tabs;
  auto* first = new Page;
  auto* second = new Page;
  tabs.addTab(first, "One");
  tabs.addTab(second, "Two");
  // The first page is already current here and its initial showing is not counted. The switches to
  // 1, 0 and 1 then give the second page two calls and the first page one.
  HostDialogPages(&tabs);
  tabs.setCurrentIndex(1);
  tabs.setCurrentIndex(0);
  tabs.setCurrentIndex(1);
  EXPECT_EQ(first->activated, 1);
  EXPECT_EQ(second->activated, 2);
}

TEST_F(HelpTest, ViewTooltipsComeFromTheMapCutTo79Characters) {
  GToolTipMap map;
  map.SetToolTip(1003, kLong);
  map.SetToolTip(1001, "Old");
  map.SetToolTip(1001, "Symbol of the trade.");
  EXPECT_EQ(map.GetToolTip(1001), "Symbol of the trade.");
  EXPECT_EQ(map.GetToolTip(1002), "");
  EXPECT_EQ(map.GetToolTipLine(1003), std::string(79, 'x'));
  map.SetToolTip(1004, std::string(78, 'x') + "\xC3\xA9\xC3\xA9");  // two-byte characters stay whole
  // The cut counts characters, not bytes: 78 x's and one two-byte character make 79 characters in
  // 80 bytes. A cut after 79 bytes would split that character.
  EXPECT_EQ(map.GetToolTipLine(1004), std::string(78, 'x') + "\xC3\xA9");

  QWidget view;
  auto* symbol = new QLineEdit(&view);
  SetDialogId(symbol, 1001);
  auto* notes = new QLineEdit(&view);
  SetDialogId(notes, 1003);
  auto* blank = new QLineEdit(&view);
  SetDialogId(blank, 1002);
  auto* layout = new QVBoxLayout(&view);
  layout->addWidget(symbol);
  layout->addWidget(notes);
  layout->addWidget(blank);
  // The map is handed over by address and declared before the view, so it outlives the view.
  InstallMapToolTips(&view, &map);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, qmtest::kStateGuardMs));
  // The tooltip is shared by the application and may hide with a delay. Without the wait, a
  // control that has no text would seem to show the tip of the one asked before it.
  auto tipOf = [](QWidget* w) {
    QToolTip::hideText();
    qmtest::WaitUntil([] { return !QToolTip::isVisible(); });
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &event);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string("(none)");
  };
  EXPECT_EQ(tipOf(symbol), "Symbol of the trade.");
  EXPECT_EQ(tipOf(notes), std::string(79, 'x'));
  EXPECT_EQ(tipOf(blank), "(none)");
}

}  // namespace
