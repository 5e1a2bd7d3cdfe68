// The account dialog through its form over the embedded database: names,
// currencies, mark-to-market, the broker's sync download, and the save of an
// account change as one transaction.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <memory>

#include "core/AppState.h"
#include "screens/accounts/HAccountDialog.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/edit/CAddAccountDlg.h"
#include "model/accounts/AccountsTable.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

// Runs the dialog's model and its form together against the test database, each test acting
// through clicks and keys and then reading the stored rows back with SQL. SetUp seeds the stock,
// brokers and currencies the tests rely on; a test adds its accounts, calls Open for an add or a
// modify dialog, fills the fields and calls ClickOk, which reports whether the model ended with
// OK. Open may be called repeatedly in one test, and each call replaces the model and the form, so
// later checks see the latest pair. The form holds a reference to the model, so the form has to go
// first whenever the two are replaced or torn down.
class AccountDialogTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::EnsureApplication();
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('AAA', 'AAA', 0, "
                     "'alpha')"));
    // The tests pick brokers by their index in the box, which follows these rows: index 0 has no
    // addresses, index 1 has a web help page and an OFX address, index 2 has a file address for
    // help and no OFX address. Changing the order or the addresses here changes what those tests
    // exercise.
    ASSERT_TRUE(Exec("insert into broker_table (brok_id, brok_name, brok_order, brok_help, brok_ofx_url) values "
                     "(901, 'Choose A Broker', 0, '', ''), (902, 'Harbor Securities', 1, "
                     "'https://help.example.com/harbor', 'https://ofx.example.com/harbor'), "
                     "(903, 'Quay Brokers', 2, 'file:///etc/passwd', ''), (904, 'None', 3, '', '')"));
    // A currency that is already stored takes the full name given here instead of failing the
    // insert, so the tests can count on "Euro" as the description of EUR.
    ASSERT_TRUE(Exec("insert into cur_table (cur_name, cur_full_name, cur_sym, cur_per_dollar, cur_pos_format, "
                     "cur_neg_format) values ('USD', 'US Dollar', 'USD', 1, '+', '-'), ('EUR', 'Euro', 'EUR', 1, '+', "
                     "'-'), ('CAD', 'Canadian Dollar', 'CAD', 1, '+', '-') on duplicate key update cur_full_name = "
                     "values(cur_full_name)"));
    // XQM stands for a currency the database does not know; the test that creates it through the
    // dialog would prove nothing if the row were there beforehand.
    ASSERT_EQ(ScalarOf("select count(*) from cur_table where cur_name = 'XQM'"), "0");
    // Clears the application's currency settings, so that one test's choice does not become the
    // starting currency of the next.
    GetQuillmarkApp()->SetReportCurrency("");
    GetQuillmarkApp()->SetValue("trans_cur", "");
  }
  void TearDown() override {
    // The trigger belongs to one test, but it is dropped after every test, also when that test
    // stopped early; otherwise it would go on refusing updates of account 2. Where it was never
    // created the statement does nothing.
    Exec("drop trigger if exists qm_test_refuse");
    m_form.reset();
    m_model.reset();
    qmtest::ScreenEngineTest::TearDown();
  }

  // Opens the dialog (modify mode for an id) with its form.
  void Open(const std::string& modifyId = "") {
    // The old form goes before the assignment below destroys the model it refers to.
    m_form.reset();
    m_model = std::make_unique<HAccountDialog>();
    // An empty id leaves the model in its add mode; for a modify, the mode and the id are set
    // before Init runs.
    if (!modifyId.empty()) {
      m_model->SetModifyMode(true);
      m_model->SetAccountId(modifyId);
    }
    ASSERT_TRUE(m_model->Init());
    m_form = std::make_unique<CAddAccountDlg>(*m_model);
    m_form->show();
  }
  // Replaces the whole text by key events, as a user would, so the edit emits the signals that
  // setText leaves out. An empty text just clears the field.
  void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  void TypeCurrency(const QString& text) {
    QLineEdit* edit = m_form->ReportCurrencyBox()->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // True needs both an ended dialog and the OK answer. A refused save leaves the model open and
  // gives false, as does a click on a disabled button, which does nothing.
  bool ClickOk() {
    QTest::mouseClick(m_form->OkButton(), Qt::LeftButton);
    return m_model->HasEnded() && m_model->EndResult() == kAnswerOk;
  }
  // Gives an empty string when nothing was shown, which is what the accepted cases compare with.
  std::string LastMessage() {
    const auto& shown = qmtest::Messages().Messages();
    return shown.empty() ? std::string() : shown.back().text;
  }
  // A trade row of the account (the dialog only counts them).
  static void AddTrade(int account) {
    ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name) values (1, 1, 0, 0, 10000000, "
                     "100000000, '2010-03-01 10:00:00', 100000000, " +
                     std::to_string(account) + ", 'AAA')"));
  }

  // Declared before the form, so that default destruction also removes the form first.
  std::unique_ptr<HAccountDialog> m_model;
  std::unique_ptr<CAddAccountDlg> m_form;
};

TEST_F(AccountDialogTest, NamesTheUserMayNotChooseAreRefusedAndTheInputKept) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 902));
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second", 902));
  struct Case {
    const char* modify;
    const char* name;
    bool accepted;
    const char* message;
  };
  // Names are compared without regard to case: "main" for account 2 collides with account 1's
  // "Main", while "MAIN" for account 1 matches just itself and passes. The accepted case stands
  // last, because it renames account 1 and the checks after the loop read the model it leaves
  // behind.
  const Case cases[] = {
      {"", "All Taxable", false, "Account name is not valid."},
      {"", "all", false, "Account name is not valid."},
      {"", "MAIN", false, "Please choose another account name. This account name is already in use."},
      {"2", "main", false, "Please choose another account name. This account name is already in use."},
      {"1", "MAIN", true, ""},
  };
  for (const Case& c : cases) {
    // Without this, a message from the case before would be taken for this one's.
    qmtest::Messages().Clear();
    Open(c.modify);
    Type(m_form->NameEdit(), c.name);
    EXPECT_EQ(ClickOk(), c.accepted) << c.name;
    EXPECT_EQ(LastMessage(), c.message) << c.name;
    if (!c.accepted) EXPECT_EQ(m_form->NameEdit()->text().toStdString(), c.name);
  }
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = 1"), "MAIN");
  EXPECT_TRUE(m_model->WasRenamed());
  // Still the two inserted accounts: the refused additions stored no row.
  EXPECT_EQ(ScalarOf("select count(*) from accts_table"), "2");
}

TEST_F(AccountDialogTest, ANewAccountIsStoredAndBecomesCurrent) {
  Open();
  EXPECT_EQ(m_form->windowTitle(), "Add Account Information");
  EXPECT_FALSE(m_form->OkButton()->isEnabled());
  m_form->BrokerBox()->setCurrentIndex(1);
  // The apostrophe checks that the name survives its way into the SQL and back unchanged.
  Type(m_form->NameEdit(), "Joe's");
  Type(m_form->AccountNumberEdit(), "A-17");
  ASSERT_TRUE(ClickOk()) << LastMessage();
  const std::string id = m_model->AccountId();
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = " + id), "Joe's");
  // With no earlier account and the settings cleared in SetUp, the report currency of a new
  // account is USD.
  EXPECT_EQ(ScalarOf("select rpt_cur_name from accts_table where acct_id = " + id), "USD");
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountId, id);
  EXPECT_EQ(GetQuillmarkApp()->GetCriteria().m_AccountName, "Joe's");
  EXPECT_EQ(m_model->GetAccountName(), "Joe's");
}

TEST_F(AccountDialogTest, TheReportCurrencyFollowsTheFirstAccountAndTrades) {
  const std::string kShared = "The currency is chosen with the first account and is the same for every account.";
  const std::string kInUse = "The currency cannot be changed once transactions are stored.";
  // The note beside the box as the user sees it: empty when hidden.
  const auto Note = [this] {
    QLabel* note = m_form->ReportCurrencyNote();
    // The visibility is asked relative to the form, so a hidden label counts as empty even if it
    // still holds a text.
    return note->isVisibleTo(m_form.get()) ? note->text().toStdString() : std::string();
  };
  ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main", 902));
  // The two currencies differ so that the inherited EUR can only have come from the report
  // currency.
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'EUR', trans_cur_name = 'USD' where acct_id = 1"));
  // A second account inherits the first's report currency and cannot change it.
  Open();
  EXPECT_EQ(m_form->ReportCurrencyBox()->currentText(), "EUR");
  EXPECT_FALSE(m_form->ReportCurrencyBox()->isEnabled());
  // The greyed box says why.
  EXPECT_EQ(Note(), kShared);
  Type(m_form->NameEdit(), "Second");
  ASSERT_TRUE(ClickOk()) << LastMessage();
  EXPECT_EQ(ScalarOf("select rpt_cur_name from accts_table where acct_name = 'Second'"), "EUR");

  // Before any trade the first account's change reaches every account, in
  // one transaction.
  Open("1");
  ASSERT_TRUE(m_form->ReportCurrencyBox()->isEnabled());
  EXPECT_EQ(Note(), "");
  TypeCurrency("CAD");
  ASSERT_TRUE(ClickOk()) << LastMessage();
  // Account 1 alone was edited, yet "Main" and "Second" both hold CAD now, hence 2.
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where rpt_cur_name = 'CAD'"), "2");
  EXPECT_EQ(GetQuillmarkApp()->GetReportCurrency(), "CAD");

  // The second account's box stays disabled.
  Open(ScalarOf("select acct_id from accts_table where acct_name = 'Second'"));
  // The id was assigned when the account was saved, so it is looked up by name.
  EXPECT_FALSE(m_form->ReportCurrencyBox()->isEnabled());
  EXPECT_EQ(Note(), kShared);

  // With a trade present nobody changes it.
  AddTrade(1);
  // This is the account whose box was enabled before the trade, so the trade is what locks it, and
  // the note changes with the reason.
  Open("1");
  EXPECT_FALSE(m_form->ReportCurrencyBox()->isEnabled());
  EXPECT_EQ(Note(), kInUse);
}

TEST_F(AccountDialogTest, AChangeThatFailsPartWayLeavesEveryAccountAsItWas) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 902));
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second", 902));
  ASSERT_TRUE(Exec("update accts_table set rpt_cur_name = 'USD', trans_cur_name = 'USD'"));
  // Refuses just the update of account 2. Saving account 1 with a new currency also has to update
  // account 2, so the save fails after work on account 1 may have begun. The trigger comes after
  // the update above, which touches account 2 itself and would be refused.
  ASSERT_TRUE(Exec("create trigger qm_test_refuse before update on accts_table for each row begin "
                   "if new.acct_id = 2 then signal sqlstate '45000' set message_text = 'refused'; end if; end"));
  Open("1");
  Type(m_form->NameEdit(), "Main Renamed");
  TypeCurrency("EUR");
  EXPECT_FALSE(ClickOk());
  EXPECT_EQ(LastMessage(), "Unable to Modify the Account.");
  // Both accounts keep USD, and the new name is gone as well: the rename and the currency are
  // saved together or not at all.
  EXPECT_EQ(ScalarOf("select count(*) from accts_table where rpt_cur_name = 'USD'"), "2");
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = 1"), "Main");
  // The form keeps what was typed, so the user can try again without entering it anew.
  EXPECT_EQ(m_form->NameEdit()->text(), "Main Renamed");
  EXPECT_EQ(m_form->ReportCurrencyBox()->currentText(), "EUR");
}

TEST_F(AccountDialogTest, MarkToMarketStaysWhileAnEventExists) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main", 902));
  ASSERT_TRUE(Exec("update accts_table set acct_mtom = 1 where acct_id = 1"));
  ASSERT_TRUE(Exec("insert into m2m_event_table (event_id, event_date, acct_id) values (1, '2010-12-31 00:00:00', 1)"));
  Open("1");
  EXPECT_TRUE(m_form->MarkToMarketYes()->isChecked());
  QTest::mouseClick(m_form->MarkToMarketNo(), Qt::LeftButton);
  EXPECT_FALSE(ClickOk());
  EXPECT_EQ(LastMessage(), "An M2M event exists for that account.\nIt's M2M status cannot be changed to NO.");
  EXPECT_EQ(ScalarOf("select acct_mtom from accts_table where acct_id = 1"), "1");

  // With the event gone, the same change on a newly opened dialog goes through.
  ASSERT_TRUE(Exec("delete from m2m_event_table"));
  Open("1");
  QTest::mouseClick(m_form->MarkToMarketNo(), Qt::LeftButton);
  ASSERT_TRUE(ClickOk()) << LastMessage();
  EXPECT_EQ(ScalarOf("select acct_mtom from accts_table where acct_id = 1"), "0");
  // A changed mark-to-market state counts as a rename for the groups.
  EXPECT_TRUE(m_model->WasRenamed());
}

TEST_F(AccountDialogTest, TheBrokersSyncDownloadDecidesTheSignOnFields) {
  Open();
  Type(m_form->NameEdit(), "Main");
  m_form->BrokerBox()->setCurrentIndex(1);  // with an OFX address
  EXPECT_TRUE(m_form->SyncBox()->isEnabled());
  EXPECT_FALSE(m_form->UserIdEdit()->isEnabled());
  m_form->SyncBox()->setFocus();
  // Space toggles the focused check box, so the sign-on fields are shown to follow the keyboard as
  // well as a click.
  QTest::keyClick(m_form->SyncBox(), Qt::Key_Space);
  ASSERT_TRUE(m_form->SyncBox()->isChecked());
  EXPECT_TRUE(m_form->UserIdEdit()->isEnabled());
  EXPECT_TRUE(m_form->PasswordEdit()->isEnabled());
  EXPECT_FALSE(m_form->OkButton()->isEnabled()) << "the account number is required with sync";
  Type(m_form->AccountNumberEdit(), "123");
  EXPECT_TRUE(m_form->OkButton()->isEnabled());
  EXPECT_EQ(m_form->PasswordEdit()->echoMode(), QLineEdit::Password);

  // Switching to a broker without an OFX address clears the sync choice as well as disabling it.
  m_form->BrokerBox()->setCurrentIndex(2);  // without one
  EXPECT_FALSE(m_form->SyncBox()->isEnabled());
  EXPECT_FALSE(m_form->SyncBox()->isChecked());
  EXPECT_FALSE(m_form->UserIdEdit()->isEnabled());
  EXPECT_TRUE(m_form->OkButton()->isEnabled());

  m_form->BrokerBox()->setCurrentIndex(1);
  // The sync box was unchecked by the other broker and does not come back by itself, so this click
  // checks it again.
  m_form->SyncBox()->click();
  Type(m_form->UserIdEdit(), "joe");
  Type(m_form->PasswordEdit(), "s3cret");
  ASSERT_TRUE(ClickOk()) << LastMessage();
  const std::string id = m_model->AccountId();
  EXPECT_EQ(ScalarOf("select acct_syncable from accts_table where acct_id = " + id), "1");
  // The password is kept encrypted.
  EXPECT_NE(ScalarOf("select acct_pass from accts_table where acct_id = " + id), "s3cret");
  // Read through AccountsTable the password comes back as typed, while the raw column above holds
  // something else.
  AccountRow row;
  row.Set(AcctColId, id);
  ASSERT_TRUE(AccountsTable().GetAccount(row));
  EXPECT_EQ(row.Get(AcctColPass), "s3cret");
}

TEST_F(AccountDialogTest, OkNeedsANameACurrencyOfThreeLettersAndItsDescription) {
  Open();
  Type(m_form->NameEdit(), "Main");
  EXPECT_TRUE(m_form->OkButton()->isEnabled());
  struct Case {
    const char* currency;
    const char* description;
    bool ok;
  };
  // The box takes three letters at most.
  const Case cases[] = {{"", "", false}, {"EU", "", false}, {"XQM", "", false},
                        {"XQM", "Quill Crown", true}, {"EUR", "", true}};
  for (const Case& c : cases) {
    TypeCurrency(c.currency);
    // An empty description means the field is left alone; for EUR it is disabled and filled by the
    // dialog.
    if (*c.description) Type(m_form->ReportDescriptionEdit(), c.description);
    EXPECT_EQ(m_form->OkButton()->isEnabled(), c.ok) << c.currency;
  }
  EXPECT_FALSE(m_form->ReportDescriptionEdit()->isEnabled()) << "a known currency shows its own description";
  EXPECT_EQ(m_form->ReportDescriptionEdit()->text(), "Euro");
  Type(m_form->NameEdit(), "");
  EXPECT_FALSE(m_form->OkButton()->isEnabled());

  // A new currency is created with its description on OK.
  Type(m_form->NameEdit(), "Main");
  TypeCurrency("XQM");
  EXPECT_TRUE(m_form->ReportDescriptionEdit()->isEnabled());
  // Typed again because choosing EUR had replaced the earlier description with "Euro".
  Type(m_form->ReportDescriptionEdit(), "Quill Crown");
  ASSERT_TRUE(ClickOk()) << LastMessage();
  EXPECT_EQ(ScalarOf("select cur_full_name from cur_table where cur_name = 'XQM'"), "Quill Crown");
  EXPECT_EQ(ScalarOf("select rpt_cur_name from accts_table where acct_name = 'Main'"), "XQM");
}

TEST_F(AccountDialogTest, ClickHereOpensOnlyAWebAddressOfTheBroker) {
  Open();
  std::vector<std::string> opened;
  // Records each address in place of opening it, and returns true as an opener that succeeded.
  m_model->SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  m_form->BrokerBox()->setCurrentIndex(1);
  QTest::mouseClick(m_form->HelpLink(), Qt::LeftButton);
  m_form->BrokerBox()->setCurrentIndex(2);  // a file address
  QTest::mouseClick(m_form->HelpLink(), Qt::LeftButton);
  m_form->BrokerBox()->setCurrentIndex(0);  // none
  QTest::mouseClick(m_form->HelpLink(), Qt::LeftButton);
  // Three clicks give one entry: the file address at index 2 and the empty one at index 0 never
  // reach the opener.
  EXPECT_EQ(opened, std::vector<std::string>{"https://help.example.com/harbor"});
}

TEST_F(AccountDialogTest, TabFollowsTheLayout) {
  Open();
  m_form->show();
  QApplication::setActiveWindow(m_form.get());
  m_form->NameEdit()->setFocus();
  std::vector<int> order;
  QWidget* at = m_form->NameEdit();
  // Walks the focus chain from the name field and notes the ids of six stops. Widgets that do not
  // take focus by Tab are passed over; a disabled control still counts, because the focus policy
  // alone is looked at, whereas a real Tab press would skip it.
  for (int i = 0; i < 6; ++i) {
    order.push_back(DialogId(at));
    at = at->nextInFocusChain();
    while (at && !(at->focusPolicy() & Qt::TabFocus)) at = at->nextInFocusChain();
  }
  EXPECT_EQ(order, (std::vector<int>{1038, 1945, 1404, 1405, 1145, 1146}));
}

}  // namespace
