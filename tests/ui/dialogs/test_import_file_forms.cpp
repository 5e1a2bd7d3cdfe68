// A QIF file through the wizard's forms, and an OFX statement through the
// "File Import..." form: stored, then imported again with every transaction
// a duplicate. Driven by keys and clicks on the offscreen platform.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>

#include "core/Enumerations.h"
#include "core/ProgramGlobals.h"
#include "import/HTransImporter.h"
#include "model/accounts/HSecurityTypeRules.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/dialogs/edit/AccountForms.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using importui::Shown;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ImportFileFormsTest : public importui::ImportFormTest {
 protected:
  void SetUp() override {
    RegisterEnumerations();
    ASSERT_NE(HSecurityTypeRules::Instance(), nullptr);
    importui::FormTest::SetUp();
    HSymbolCache::Destroy();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
    GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
    m_folder = qmtest::MakeTempFolder("importfileforms");
  }
};

// Chooses an action for a word of the action list by keyboard: the cell's
// choice list opened with F2, the action typed, Enter.
void ChooseAction(QTableView* list, const QString& word, const QString& action) {
  for (int r = 0; r < list->model()->rowCount(); ++r) {
    if (list->model()->index(r, 0).data().toString() != word) continue;
    list->setCurrentIndex(list->model()->index(r, 2));
    QTest::keyClick(list, Qt::Key_F2);
    auto* box = list->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findText(action));
    QPointer<QComboBox> editor = box;
    QTest::keyClick(box, Qt::Key_Return);
    // The editor goes once the choice is committed; the next choice must not
    // find it still there, however busy the machine.
    EXPECT_TRUE(qmtest::WaitUntil([&editor] { return editor.isNull(); }))
        << "the choice list of " << word.toStdString() << " stayed open";
    return;
  }
  ADD_FAILURE() << "no action word " << word.toStdString();
}

TEST_F(ImportFileFormsTest, AQifFileImportsThroughTheForms) {
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('MSFT', 'MSFT', 0)"));
  ASSERT_TRUE(qmtest::Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('IBM', 'IBM', 0)"));
  HSymbolCache::Destroy();
  const std::string path =
      Write("investments.qif", ReadBytes(std::string(QM_IMPORT_FIXTURES) + "/investments.qif"));
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1 of 3");
    QTest::keyClicks(Control(form, 1164), "Money");
    QTest::keyClick(form, Qt::Key_Return);
  });
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle().toStdString(), "Import \xE2\x80\x93 Analysis (Data Format Discovery) part 2 of 3");
    QTest::keyClick(form, Qt::Key_Return);
  });
  script.Then([](QDialog* form) {
    auto* list = Control<QTableView>(form, 1302);
    ChooseAction(list, "Div", "Income Dividend");
    ChooseAction(list, "ReinvDiv", "Buy - Reinvest");
    QTest::keyClick(form, Qt::Key_Return);
  });
  script.Then([](QDialog* form) { QTest::keyClick(form, Qt::Key_Return); });
  // The MSFT purchase's amount leaves out its commission: the amount is recomputed.
  script.Then([](QDialog* form) {
    Click(form, 1475);
    QTest::keyClick(form, Qt::Key_Return);
  });
  HTransImporter importer;
  EXPECT_TRUE(importer.ImportTransactionFile(path));
  // The fixture's one line of an unknown type goes to the error file.
  ASSERT_FALSE(Shown().empty());
  EXPECT_EQ("Import Successful!", Shown().back());
  EXPECT_EQ("1", qmtest::ScalarOf("select count(*) from imp_profile_table where imp_profile_name = 'Money'"));
  EXPECT_EQ("1", qmtest::ScalarOf("select count(*) from trans_table where trans_action = 27 and sym_name = 'IBM'"));
  EXPECT_EQ("1", qmtest::ScalarOf("select count(*) from trans_table where trans_action = 1 and sym_name = 'IBM'"));
}

TEST_F(ImportFileFormsTest, AnOfxStatementGoesToTheChosenAccountAndASecondImportFindsOnlyDuplicates) {
  const std::string source = std::string(QM_TESTDATA_DIR) + "/ofx/beancountimport-investment_buy_sell_income.ofx";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no shared statement " << source;
  const std::string path = Write("statement.ofx", ReadBytes(source));
  // The account chosen on screen is preselected; the statement names none.
  GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "Main");
  auto chooseSecond = [](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "File Import...");
    auto* account = Control<QComboBox>(form, 1000);
    ASSERT_EQ(account->currentText(), "Main");
    QTest::keyClick(account, Qt::Key_Down);
    EXPECT_EQ(account->currentText(), "Second");
    QTest::keyClick(form, Qt::Key_Return);
  };
  {
    // The statement is stored, and the options expired, as jobs behind the
    // progress window.
    qmtest::RecordingProgress progress;
    FormScript script;
    script.Then(chooseSecond);
    HTransImporter importer;
    EXPECT_TRUE(importer.ImportTransactionFile(path));
    EXPECT_EQ(progress.Window().Captions(), (std::vector<std::string>{"Importing File...", "Expiring Options..."}));
  }
  const int stored = std::stoi(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 2"));
  EXPECT_GT(stored, 0);
  EXPECT_EQ("0", qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"));

  // The first choice gave Second the statement's number, which Second had
  // not: the next import of the statement finds its account itself.
  EXPECT_NE(qmtest::ScalarOf("select acct_num from accts_table where acct_id = 2"), "");
  qmtest::Messages().Clear();
  {
    FormScript script;
    script.Then([](QDialog* form) {
      EXPECT_EQ(Control<QComboBox>(form, 1000)->currentText(), "Second");
      QTest::keyClick(form, Qt::Key_Return);
    });
    HTransImporter importer;
    EXPECT_TRUE(importer.ImportTransactionFile(path));
  }
  EXPECT_EQ(std::to_string(stored), qmtest::ScalarOf("select count(*) from trans_table where acct_id = 2"));
  GetQuillmarkApp()->SetValue(HTransImporter::kCurrentAccountKey, "");
  // Every transaction of the statement is listed in the duplicates file.
  std::string duplicates;
  for (const auto& message : qmtest::Messages().Messages()) {
    const size_t at = message.text.find("saved in a file named ");
    if (at != std::string::npos) duplicates = message.text.substr(at + 22);
  }
  ASSERT_FALSE(duplicates.empty()) << ::testing::PrintToString(Shown());
  std::ifstream file(duplicates);
  int lines = 0;
  for (std::string line; std::getline(file, line);) ++lines;
  EXPECT_EQ(lines - 1, stored);
}

TEST_F(ImportFileFormsTest, ABrokerFileIsImportedAutomaticallyIntoTheAccountChosen) {
  const std::string path = Write(
      "broker.csv",
      "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. Tax,"
      "Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX\r\n"
      "01/02/2012 09:30:00,01/05/2012 00:00:00,Buy,100,IBM,INTL BUSINESS MACHINES,185.25,7.95,0.00,0.00,0.00,0.00,"
      "0.00,-18532.95,Main,11,Opened,1.000000\r\n");
  // The account chooser's form shows "Import Options".
  qmui::RegisterAccountForms();
  FormScript script;
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Import Options");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  HTransImporter importer;
  EXPECT_TRUE(importer.ImportTransactionFile(path));
  EXPECT_EQ("1", qmtest::ScalarOf("select count(*) from trans_table where acct_id = 2"));
  EXPECT_EQ("0", qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"));
}

}  // namespace
