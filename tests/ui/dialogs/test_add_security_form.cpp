// "Add/Modify Security" through its form: the numeric fields' key filter
// with real key events, the text limits, and the option ROI dialog opening
// it for an undefined option, which it then lists once saved.
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "import/prices/ServiceUrls.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "model/accounts/HSymbolCache.h"
#include "performance/COptionsROIEntryDlg.h"
#include "performance/PerfEditDialogs.h"
#include "screens/edit/CAddSecurityDlg.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/QtMessagePresenter.h"
#include "ui/dialogs/edit/CAddSecurityForm.h"
#include "ui/dialogs/edit/COptionsROIEntryForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = CAddSecurityDlg;

class AddSecurityFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    importui::FormTest::SetUp();
    qmui::RegisterAddSecurityForm();
    qmui::RegisterOptionsRoiForm();
    qmtest::Messages().Clear();
    HSymbolCache::Destroy();
    ASSERT_TRUE(qmtest::Exec(
        "insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price, sym_desc, cur_name) values "
        "('IBM', 'IBM', 0, 150000000, 'IBM Corp', 'USD')"));
    HSymbolCache::Instance(false)->LoadAll();
  }
  void TearDown() override {
    PerformanceEditDialogs() = PerfEditDialogs();
    HSymbolCache::Destroy();
    importui::FormTest::TearDown();
  }
};

TEST_F(AddSecurityFormTest, FieldsTakeEveryKeyAndRefuseWhatTheyCannotHoldByName) {
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Add/Modify Security");
    auto* type = Control<QComboBox>(form, Dlg::kTypeCombo);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->currentText(), "Stock");
    // Call Option (Equity) chosen: the strike price can be typed.
    type->setCurrentIndex(1);
    emit type->activated(1);
    auto* strike = Control<QLineEdit>(form, Dlg::kStrikeEdit);
    ASSERT_TRUE(strike->isEnabled());
    strike->setFocus();
    QTest::keyClicks(strike, "1O.5");
    EXPECT_EQ(strike->text(), "1O.5");
    QTest::keyClick(strike, Qt::Key_Tab);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text,
              "Invalid Strike Price. It takes 0 to 1,000,000.");
    EXPECT_TRUE(strike->hasFocus());
    qmtest::Messages().Clear();
    // Home and Shift+End select as anywhere; the number typed replaces it.
    QTest::keyClick(strike, Qt::Key_Home);
    EXPECT_EQ(strike->cursorPosition(), 0);
    QTest::keyClick(strike, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(strike->selectedText(), "1O.5");
    QTest::keyClicks(strike, "12.5");
    EXPECT_EQ(strike->text(), "12.5");
    QTest::keyClick(strike, Qt::Key_Tab);
    EXPECT_TRUE(qmtest::Messages().Messages().empty());

    // The symbol is upper case and kept whole as typed; over its 30
    // characters it is refused with its limit when left.
    auto* symbol = Control<QLineEdit>(form, Dlg::kSymbolEdit);
    symbol->setFocus();
    QTest::keyClicks(symbol, QString("abc").repeated(11));
    EXPECT_EQ(symbol->text(), QString("ABC").repeated(11));
    QTest::keyClick(symbol, Qt::Key_Tab);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text,
              "The Display Symbol field takes at most 30 characters; the text typed has 33. Please shorten it.");
    EXPECT_TRUE(symbol->hasFocus());
    EXPECT_EQ(symbol->text().size(), 33);
    qmtest::Messages().Clear();
    QTest::keyClick(symbol, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(symbol, "ibm");
    // The description is still at most 100.
    auto* description = Control<QLineEdit>(form, Dlg::kDescriptionEdit);
    description->setFocus();
    QTest::keyClicks(description, QString("d").repeated(120));
    EXPECT_EQ(description->text().size(), 100);
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  EXPECT_FALSE(dialog.WasSaved());
}

// A new symbol typed before its type is chosen stays through every change
// of type; FOREX and Cash show the symbol their currencies make, and the
// typed one comes back with a type named by the user.
TEST_F(AddSecurityFormTest, ChangingTheTypeKeepsTheSymbolTyped) {
  FormScript script;
  script.Then([](QDialog* form) {
    auto* type = Control<QComboBox>(form, Dlg::kTypeCombo);
    auto* symbol = Control<QLineEdit>(form, Dlg::kSymbolEdit);
    auto* description = Control<QLineEdit>(form, Dlg::kDescriptionEdit);
    ASSERT_TRUE(symbol->isEnabled());
    symbol->setFocus();
    QTest::keyClicks(symbol, "newco");
    description->setFocus();
    QTest::keyClicks(description, "New Company");
    const struct {
      int type;
      const char* symbol;
      const char* description;
    } steps[] = {
        {SecurityTypeCall, "NEWCO", "New Company"},          {SecurityTypeStockFuture, "NEWCO", "New Company"},
        {SecurityTypeIndex, "NEWCO", "New Company"},         {SecurityTypeForCurContract, "USD/USD", ""},
        {SecurityTypeStock, "NEWCO", "New Company"},         {SecurityTypeCash, "USD", ""},
        {SecurityTypeMutualFund, "NEWCO", "New Company"},    {SecurityTypeETF, "NEWCO", "New Company"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.type);
      type->setCurrentIndex(step.type);
      emit type->activated(step.type);
      EXPECT_EQ(type->currentIndex(), step.type);
      EXPECT_EQ(symbol->text().toStdString(), step.symbol);
      EXPECT_EQ(description->text().toStdString(), step.description);
    }
    EXPECT_TRUE(qmtest::Messages().Messages().empty());
    // New empties what was typed: the next symbol starts afresh.
    Click(form, Dlg::kNewRadio);
    EXPECT_EQ(symbol->text(), "");
    type->setCurrentIndex(SecurityTypeStock);
    emit type->activated(SecurityTypeStock);
    EXPECT_EQ(symbol->text(), "");
    Click(form, Dlg::kCloseButton);
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
}

TEST_F(AddSecurityFormTest, AnUndefinedOptionTypedIntoTheRoiDialogIsDefinedHere) {
  PerformanceEditDialogs().defineSecurity = [](const std::string& symbol, int type) {
    Dlg dialog;
    return dialog.DoModalForSymbol(symbol, type);
  };
  FormScript script;
  script.Then([](QDialog* form) {
    auto* combo = Control<QComboBox>(form, COptionsROIEntryDlg::kSymbolCombo);
    ASSERT_NE(combo, nullptr);
    combo->setFocus();
    QTest::keyClicks(combo->lineEdit(), "ibm 110c");
    // Clicked once this step has returned, so the script can act on the
    // security dialog that the click opens.
    QTimer::singleShot(0, form, [form, combo] {
      Click(form, COptionsROIEntryDlg::kAddModifyButton);
      // Back from the security dialog: the new option is the entry shown.
      EXPECT_EQ(combo->currentText(), "IBM 110C");
      EXPECT_EQ(Control<QLineEdit>(form, COptionsROIEntryDlg::kStrikeEdit)->text(), "110.000000");
      EXPECT_EQ(Control<QLineEdit>(form, COptionsROIEntryDlg::kUnderlyingEdit)->text(), "IBM");
      Click(form, COptionsROIEntryDlg::kCloseButton);
    });
  });
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Add/Modify Security");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kSymbolEdit)->text(), "IBM 110C");
    EXPECT_EQ(Control<QComboBox>(form, Dlg::kTypeCombo)->currentText(), "Call Option (Equity)");
    auto* underlying = Control<QComboBox>(form, Dlg::kUnderlyingCombo);
    underlying->setFocus();
    underlying->lineEdit()->selectAll();
    QTest::keyClicks(underlying->lineEdit(), "ibm");
    EXPECT_EQ(underlying->currentText(), "IBM");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kUnderlyingDescEdit)->text(), "IBM Corp");
    auto* strike = Control<QLineEdit>(form, Dlg::kStrikeEdit);
    strike->setFocus();
    QTest::keyClicks(strike, "110");
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kContractSizeEdit)->text(), "100");
    Click(form, Dlg::kAddButton);
    EXPECT_TRUE(form->isVisible());
    Click(form, Dlg::kCloseButton);
  });
  COptionsROIEntryDlg roi;
  roi.DoModal();
  EXPECT_EQ(importui::Shown(), std::vector<std::string>{"Symbol IBM 110C needs to be defined"});
  EXPECT_EQ(qmtest::ScalarOf("select concat_ws(',', sym_under, sym_strike, sym_type) from sym_table where "
                             "sym_name = 'IBM 110C'"),
            "IBM,110000000,1");
}

}  // namespace

namespace {

// A loopback port that nobody listens at: bound, so that no other program
// takes it while the test runs, and never listening, so a connection to it
// is refused at once.
class UnreachablePort {
 public:
  UnreachablePort() {
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      m_port = ntohs(address.sin_port);
  }
  ~UnreachablePort() {
    if (m_socket >= 0) ::close(m_socket);
  }
  int Port() const { return m_port; }

 private:
  int m_socket = -1;
  int m_port = 0;
};

// Update All with the service unreachable, in the window, with the program's
// own progress window and message boxes: the job's message comes while the
// job runs and is answered by a key, then, at the next Update All, by a
// click. Each time the job ends and the window takes the next command.
TEST_F(AddSecurityFormTest, UpdateAllWithTheServiceUnreachableIsToldAndItsMessageAnsweredByAKeyAndAClick) {
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  TransRecord trade = qmtest::TradeRecord("IBM", TransActionBuy, 10, 150, "2024-01-05 10:00:00");
  ASSERT_FALSE(qmtest::StoreTrade(trade).empty());
  UnreachablePort port;
  ASSERT_NE(port.Port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port.Port()) + "/sm";
  SetServiceUrlLookup([url](const std::string& key, std::string* out) {
    if (key != "security_update") return false;
    *out = url;
    return true;
  });
  CProgressDialog progressDialog;
  platform::WorkerProgressRunner runner(&progressDialog);
  platform::SetProgressRunner(&runner);
  QtMessagePresenter presenter;
  platform::SetMessagePresenter(&presenter);

  std::vector<std::string> told;
  bool answeredByKey = false, answeredByClick = false;
  int jobsEnded = 0;
  qmtest::ModalSteps answers;
  auto tell = [&](bool& answered, bool byKey) {
    return [&, byKey](QWidget* box) {
      if (auto* message = qobject_cast<QMessageBox*>(box)) told.push_back(message->text().toStdString());
      answered = byKey ? qmtest::AnswerWindow(box, "", Qt::Key_Return)
                       : qmtest::AnswerWindow(box, "", Qt::Key_unknown, "OK");
    };
  };
  answers.Then([&](QWidget* form) {
    // Update All, then the same once its message was answered.
    for (int i = 0; i < 2; ++i) {
      Click(form, Dlg::kUpdateAllButton);
      if (!platform::IsJobRunning()) ++jobsEnded;
    }
    Click(form, Dlg::kCloseButton);
  });
  answers.Then(tell(answeredByKey, true));
  answers.Then(tell(answeredByClick, false));
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  platform::SetMessagePresenter(&qmtest::Messages());
  platform::SetProgressRunner(nullptr);
  SetServiceUrlLookup(nullptr);

  EXPECT_TRUE(answeredByKey) << "the message took no key: still shown two minutes later (closed by the test)";
  EXPECT_TRUE(answeredByClick) << "the message took no click: still shown two minutes later (closed by the test)";
  EXPECT_EQ(told, (std::vector<std::string>{"Error Connecting to Security Master server.",
                                            "Error Connecting to Security Master server."}));
  EXPECT_EQ(jobsEnded, 2);
  EXPECT_EQ(answers.Left(), 0);
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_FALSE(progressDialog.isVisible());
}

}  // namespace
