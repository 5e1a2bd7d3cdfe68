// The account selection and the import options through their forms over the
// embedded database, and the print labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <memory>

#include "core/AppState.h"
#include "core/TextConv.h"
#include "import/ImportEntry.h"
#include "model/accounts/HSession.h"
#include "screens/accounts/HAccountSelection.h"
#include "screens/accounts/HPrintLabelsDialog.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/StateGuard.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/edit/CAccountSelectionDlg.h"
#include "ui/dialogs/edit/CPrintLabelsDlg.h"

namespace {

// Drives the account selection, import options and print labels dialogs with real clicks and keys,
// then checks what their models hand back. In the direct tests a form is built over a model, shown
// and continued, and the results are read from the model, which outlives the form. The page host
// tests register the forms, install a host and queue a script for the modal window before DoModal,
// since that call does not return until the dialog has closed. The database session, the
// application's criteria and the installed page host are shared beyond one test, so a test that
// changes the last two puts them back.
class AccountSelectionTest : public qmtest::ScreenEngineTest {
 protected:
  // The QApplication has to exist before a widget is built, and the engine has to be set up before
  // a client can be selected in it.
  void SetUp() override {
    qmtest::EnsureApplication();
    qmtest::ScreenEngineTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
  // The rows go in neither by name nor by id, so a list shown as Alpha 3, Middle 5, Zed 7 must
  // have been ordered rather than read back as inserted.
  void Accounts() {
    ASSERT_TRUE(qmtest::InsertAccount(7, "Zed"));
    ASSERT_TRUE(qmtest::InsertAccount(3, "Alpha"));
    ASSERT_TRUE(qmtest::InsertAccount(5, "Middle"));
  }
};

TEST_F(AccountSelectionTest, WithoutAccountsEveryModeOffersOnlyAllAndGivesEmptyLists) {
  for (int mode = 0; mode <= 5; ++mode) {
    HAccountSelection model(mode);
    model.Init();
    CAccountSelectionDlg form(model);
    form.show();
    ASSERT_EQ(form.AccountBox()->count(), 1) << mode;
    EXPECT_EQ(form.AccountBox()->itemText(0), "All");
    QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // "All" is resolved to the accounts that exist, so with none the dialog is still accepted and
    // the caller must cope with empty lists.
    EXPECT_TRUE(model.ChosenIds().empty()) << mode;
    EXPECT_TRUE(model.ChosenNames().empty()) << mode;
  }
}

TEST_F(AccountSelectionTest, EachModeHasItsTitleAndLayout) {
  struct Case {
    int mode;
    const char* title;
    bool radios, timeSpan, scopeGroup;
  };
  // The radios belong to mode 0 alone and the time span to mode 4 alone; the scope group around
  // them shows in both and is hidden in the other modes.
  const Case cases[] = {{0, "Find Duplicate Transactions", true, false, true},
                        {1, "Find Long/Short Transactions", false, false, false},
                        {2, "Find Sequence Errors", false, false, false},
                        {3, "Find Math Errors", false, false, false},
                        {4, "Find Original Lots", false, true, true},
                        {5, "Select an Account", false, false, false}};
  for (const Case& c : cases) {
    HAccountSelection model(c.mode);
    model.Init();
    CAccountSelectionDlg form(model);
    form.show();
    EXPECT_EQ(form.windowTitle().toStdString(), c.title);
    // A Qt widget counts as visible once its parents are shown too, so these checks hold only
    // after show().
    EXPECT_EQ(form.FirstRadio()->isVisible(), c.radios) << c.mode;
    EXPECT_EQ(form.SecondRadio()->isVisible(), c.radios) << c.mode;
    EXPECT_EQ(form.TimeSpan()->isVisible(), c.timeSpan) << c.mode;
    EXPECT_EQ(form.TimeSpanLabel()->isVisible(), c.timeSpan) << c.mode;
    EXPECT_EQ(form.ScopeGroup()->isVisible(), c.scopeGroup) << c.mode;
    // Wide enough for the title bar to show the title whole.
    EXPECT_GE(form.width(), form.WholeTitleWidth()) << c.title;
  }
}

TEST_F(AccountSelectionTest, ContinueGivesTheChosenAccountsAndTheExtraChoice) {
  Accounts();
  HAccountSelection all(0);
  all.Init();
  {
    // The inner scope destroys the form before the results are read, which proves that the choice
    // was stored in the model.
    CAccountSelectionDlg form(all);
    form.show();
    // Three accounts plus the leading "All" make four entries, so accounts start at index 1.
    ASSERT_EQ(form.AccountBox()->count(), 4);
    EXPECT_EQ(form.AccountBox()->itemText(1), "Alpha");
    QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
  }
  // Names and ids are parallel lists: position 0 is Alpha in one and 3 in the other. "All" itself
  // never appears in them.
  EXPECT_EQ(all.ChosenNames(), (std::vector<std::string>{"Alpha", "Middle", "Zed"}));
  EXPECT_EQ(all.ChosenIds(), (std::vector<std::string>{"3", "5", "7"}));
  // The radios were left alone here, so automatic import is what the form starts with.
  EXPECT_TRUE(all.IsAutomaticImport());

  HAccountSelection one(0);
  one.Init();
  {
    CAccountSelectionDlg form(one);
    form.show();
    // Index 0 is "All", 1 Alpha, 2 Middle and 3 Zed, so this picks the account with id 7.
    form.AccountBox()->setCurrentIndex(3);
    QTest::mouseClick(form.SecondRadio(), Qt::LeftButton);
    QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
  }
  EXPECT_EQ(one.ChosenNames(), std::vector<std::string>{"Zed"});
  EXPECT_EQ(one.ChosenIds(), std::vector<std::string>{"7"});
  EXPECT_FALSE(one.IsAutomaticImport());

  struct Span {
    bool touched;
    QTime time;
    int seconds;
  };
  // An untouched field gives its starting value of 600 seconds, 00:10:00. Setting 01:02:03 gives
  // 3600 + 120 + 3 = 3723.
  for (const Span& s : {Span{false, QTime(), 600}, Span{true, QTime(1, 2, 3), 3723}}) {
    HAccountSelection lots(4);
    lots.Init();
    CAccountSelectionDlg form(lots);
    form.show();
    EXPECT_EQ(form.TimeSpan()->displayFormat(), "HH:mm:ss");
    if (s.touched) form.TimeSpan()->setTime(s.time);
    QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
    EXPECT_EQ(lots.GetTimeSpanSeconds(), s.seconds);
  }
}

// The time span is typed as any time: "9:9" with the Shift a keyboard holds
// for ":" is 09:09, not 09:00:09 with the minute skipped.
TEST_F(AccountSelectionTest, ATypedTimeSpanMeansWhatWasTyped) {
  // Sections that are not typed keep their starting value, and the start of 00:10:00 has zero
  // seconds. So "9:9" gives 32400 + 540 = 32940 and "0:20" gives 1200, while "1:5:7" fills all
  // three sections for 3907.
  const struct {
    const char* keys;
    int seconds;
  } cases[] = {{"9:9", 9 * 3600 + 9 * 60}, {"1:5:7", 3600 + 5 * 60 + 7}, {"0:20", 20 * 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    HAccountSelection lots(4);
    lots.Init();
    CAccountSelectionDlg form(lots);
    form.show();
    form.activateWindow();
    // Keyboard focus takes effect only in the active window, so the test waits for activation
    // before it gives the field the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, qmtest::kStateGuardMs));
    form.TimeSpan()->setFocus(Qt::TabFocusReason);
    // Typing must begin in the hours; from another section the first number would land in the
    // wrong place.
    form.TimeSpan()->setSelectedSection(QDateTimeEdit::HourSection);
    importui::TypeAsKeyboard(&form, c.keys);
    // The last number may be a single digit with no separator after it, and Continue still has to
    // count it.
    QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
    EXPECT_EQ(lots.GetTimeSpanSeconds(), c.seconds) << form.TimeSpan()->text().toStdString();
  }
}

TEST_F(AccountSelectionTest, ImportOptionsPreselectTheCurrentAccountThroughThePageHost) {
  Accounts();
  // The criteria are copied, edited and set back before the page runs, because the page takes its
  // preselected account from the application and not from an argument.
  HReportCriteria criteria = GetQuillmarkApp()->GetCriteria();
  criteria.m_AccountId = "5";
  criteria.m_AccountName = "Middle";
  GetQuillmarkApp()->SetCriteria(criteria);
  qmui::RegisterAccountForms();
  qmui::QtPageHost host(nullptr);
  SetWizardPageHost(&host);
  HImportOptionsPage page;
  QString title, preselected, manual;
  // The texts are copied out to locals while the form is open, as the checks on them run after
  // DoModal has returned.
  qmtest::WhenModal([&](QWidget* w) {
    auto* form = static_cast<CAccountSelectionDlg*>(w);
    title = form->windowTitle();
    preselected = form->AccountBox()->currentText();
    manual = form->SecondRadio()->text();
    EXPECT_FALSE(form->TimeSpan()->isVisible());
    EXPECT_EQ(form->AccountGroup()->title(), "Select Account To Import Into:");
    EXPECT_EQ(form->ScopeGroup()->title(), "Select Import Type:");
    form->SecondRadio()->click();
    form->ContinueButton()->click();
  });
  EXPECT_EQ(page.DoModal(), kAnswerOk);
  // The host is a local object, so the global pointer to it is cleared before it goes out of
  // scope.
  SetWizardPageHost(nullptr);
  // The application object outlives this test; without the reset, account 5 would stay current for
  // the tests that follow.
  GetQuillmarkApp()->SetCriteria(HReportCriteria());
  EXPECT_EQ(title, "Import Options");
  EXPECT_EQ(preselected, "Middle");
  // The ampersand marks the shortcut letter in the button's text and is removed so that its
  // position does not matter here.
  EXPECT_EQ(manual.remove('&'), "Manual Import");
  // The script never touched the account box, so id 5 comes from the preselection alone.
  EXPECT_EQ(page.ChosenIds(), std::vector<std::string>{"5"});
  EXPECT_FALSE(page.IsAutomaticImport());
}

TEST_F(AccountSelectionTest, TabFollowsTheLayout) {
  HAccountSelection model(0);
  model.Init();
  CAccountSelectionDlg form(model);
  form.show();
  std::vector<int> order;
  // The focus chain is a ring that also holds widgets Tab does not stop at, and hidden ones such
  // as the time span in mode 0. Both are skipped, and the walk ends once four stops are collected.
  for (QWidget* at = form.AccountBox(); order.size() < 4; at = at->nextInFocusChain())
    if (at->focusPolicy() & Qt::TabFocus && at->isVisible()) order.push_back(DialogId(at));
  EXPECT_EQ(order, (std::vector<int>{1182, 1397, 1398, 1396}));
}

// Needs no database, only the application and a fixed clock. The clock is a member, so it is
// pinned before SetUp and before a form reads the time; the expected dates below are its 16
// December 2010, 14:30:15.
class PrintLabelsTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::EnsureApplication(); }
  qmtest::PinnedClock m_clock{2010, 12, 16, 14, 30, 15};
};

TEST_F(PrintLabelsTest, LongTextsAreCutAndTheDateIsThePickers) {
  HReportHeader header;
  // Both texts are longer than their fields: 35 characters are cut to 30, and the foot note's 90
  // to 80. The model must return the cut texts, not the ones it was given.
  header.account = std::string(35, 'A');
  header.broker = "Harbor Securities";
  header.footNote = std::string(90, 'f');
  HPrintLabelsDialog model(header, 0);
  CPrintLabelsDlg form(model);
  form.show();
  EXPECT_EQ(form.AccountEdit()->text().toStdString(), std::string(30, 'A'));
  EXPECT_EQ(form.FootNoteEdit()->maxLength(), 80);
  EXPECT_EQ(form.TaxIdEdit()->maxLength(), 20);
  EXPECT_EQ(form.DatePrinted()->RangeFirst(), QDate(1900, 1, 1));
  // The last day that can be picked is the pinned today, so a future print date is out of range.
  EXPECT_EQ(form.DatePrinted()->RangeLast(), QDate(2010, 12, 16));
  QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
  EXPECT_EQ(model.EndResult(), kAnswerOk);
  model.GetLabels(header, 1);
  EXPECT_EQ(header.account, std::string(30, 'A'));
  EXPECT_EQ(header.footNote, std::string(80, 'f'));
  EXPECT_EQ(header.broker, "Harbor Securities");
  const HDateTime printed = header.datePrinted;
  // The time of day is part of the result as well: it is the clock's 14:30:15, not midnight.
  EXPECT_EQ(printed, HDateTime(2010, 12, 16, 14, 30, 15));
  std::string period;
  FormatReportPeriodText(period, GetQuillmarkApp()->m_ReportRange, 1);
  // The expected period is built by the formatter from the application's own range, so the check
  // holds whatever that range is.
  EXPECT_EQ(header.period, period);
}

TEST_F(PrintLabelsTest, RestrictedFieldsAreGreyedAndPassThrough) {
  HReportHeader header;
  header.broker = "Harbor";
  header.taxId = "123-45-6789";
  header.name = "Dana";
  header.account = "Main";
  // The second argument of 1 is what locks the broker, tax id and name; account and foot note stay
  // editable.
  HPrintLabelsDialog model(header, 1);
  CPrintLabelsDlg form(model);
  form.show();
  EXPECT_FALSE(form.BrokerEdit()->isEnabled());
  EXPECT_FALSE(form.TaxIdEdit()->isEnabled());
  EXPECT_FALSE(form.UserNameEdit()->isEnabled());
  EXPECT_TRUE(form.AccountEdit()->isEnabled());
  EXPECT_TRUE(form.FootNoteEdit()->isEnabled());
  QTest::keyClicks(form.AccountEdit(), " two");
  QTest::mouseClick(form.ContinueButton(), Qt::LeftButton);
  // A fresh header is filled, so the locked values can only have come through the model and are
  // not left over from the input.
  HReportHeader out;
  model.GetLabels(out, 1);
  EXPECT_EQ(out.broker, "Harbor");
  EXPECT_EQ(out.taxId, "123-45-6789");
  EXPECT_EQ(out.name, "Dana");
  EXPECT_EQ(out.account, "Main two");
}

TEST_F(PrintLabelsTest, TabFollowsTheLayout) {
  HReportHeader header;
  HPrintLabelsDialog model(header, 0);
  CPrintLabelsDlg form(model);
  form.show();
  std::vector<int> order;
  // Stops without a dialog id are passed over as well, so the list holds just the controls the
  // dialog numbers.
  for (QWidget* at = form.DatePrinted(); order.size() < 7; at = at->nextInFocusChain())
    if (at->focusPolicy() & Qt::TabFocus && at->isVisible() && DialogId(at) != 0) order.push_back(DialogId(at));
  EXPECT_EQ(order, (std::vector<int>{1339, 1338, 1055, 1236, 1185, 1511, 1}));
}

// Keys alone, as after Ctrl+P: each button's underlined letter does what the
// button does (Alt+O continues like Enter, Alt+C cancels like Escape); a
// label's letter reaches its field.
TEST_F(PrintLabelsTest, KeysDoWhatTheButtonsAndLabelsSay) {
  qmui::RegisterAccountForms();
  qmui::QtPageHost host(nullptr);
  SetWizardPageHost(&host);
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int answer;
  };
  for (const Case& c : {Case{Qt::Key_O, Qt::AltModifier, kAnswerOk}, Case{Qt::Key_Return, Qt::NoModifier, kAnswerOk},
                        Case{Qt::Key_C, Qt::AltModifier, kAnswerCancel},
                        Case{Qt::Key_Escape, Qt::NoModifier, kAnswerCancel}}) {
    HReportHeader header;
    header.account = "Main";
    HPrintLabelsDialog model(header, 1);
    qmtest::WhenModal([&c](QWidget* w) {
      // The letter shortcut and focusWidget() both depend on an active window; without one there
      // might be no focus widget to type into.
      QApplication::setActiveWindow(w);
      // The account field by its letter (its text selected), then a name
      // typed over it.
      QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
      // Typing replaces the selected "Main". Had the letter only moved the focus without
      // selecting, the old text would remain in the result.
      QTest::keyClicks(QApplication::focusWidget(), "Second");
      // This key closes the dialog and lets DoModal return, so it has to come last.
      QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
    });
    EXPECT_EQ(model.DoModal(), c.answer) << c.key;
    HReportHeader out;
    // Labels are read back only after a continue; for the two cancelling keys the answer itself is
    // the whole check.
    if (c.answer == kAnswerOk) {
      model.GetLabels(out, 1);
      EXPECT_EQ(out.account, "Second") << c.key;
    }
  }
  SetWizardPageHost(nullptr);
}

TEST_F(PrintLabelsTest, CancelThroughThePageHostAnswersCancel) {
  qmui::RegisterAccountForms();
  qmui::QtPageHost host(nullptr);
  SetWizardPageHost(&host);
  HReportHeader header;
  header.account = "Main";
  HPrintLabelsDialog model(header, 0);
  // Queued before DoModal, which would otherwise wait with nobody to press Escape.
  qmtest::WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  EXPECT_EQ(model.DoModal(), kAnswerCancel);
  SetWizardPageHost(nullptr);
}

}  // namespace
