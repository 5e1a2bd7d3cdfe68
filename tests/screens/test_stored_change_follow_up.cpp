// What follows a change that the editing paths of the user interface have
// stored, with the engine running: when the regroup after the commit fails
// (as an allocation failure would), the change stays stored, the user is told
// what was stored and that the gains and losses are rebuilt, the grouping is
// marked for that rebuild, and nothing is thrown out of the dialog or screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "ledgerbase/HEnum.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "platform/FileChooser.h"
#include "platform/TimeZone.h"
#include "screens/edit/CAddTransPropDlg.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "screens/transactions/HTransactionScreen.h"
#include "screens/transactions/TransEditing.h"
#include "screens/transactions/TransactionRemoval.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using Page = CPropAddTransBasicPage;
using Sheet = CAddTransPropDlg;
using Recon = CReconcileTransDlg;
using qmtest::Exec;
using qmtest::ScalarOf;

// Stands in for running out of memory: the regroup throws as soon as it matches ABC, while other
// symbols pass through untouched.
void FailAbcMatching(const std::string& symbol) {
  if (symbol == "ABC") throw std::bad_alloc();
}

// The save-as dialog as a script: the file it answers.
class ScriptedFiles : public IFileDialogs {
 public:
  // An empty answer works as a cancelled dialog: path is still overwritten, but the result is
  // false.
  bool Choose(const FileDialogRequest&, std::string& path) override {
    path = answer;
    return !answer.empty();
  }
  std::string answer;
};

// SetUp replaces settings that outlive a single test (clock bias, file dialogs, backup folder),
// and TearDown puts each back, so the next test starts from the usual ones.
class StoredChangeFollowUpTest : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    // A fatal failure in the base set-up only returns from that function, so without this check
    // the code below would go on without a working database.
    if (HasFatalFailure()) return;
    // With a bias of zero, the times given to Trade and those read back by Column compare as the
    // same text.
    platform::SetStandardBiasOverride(0);
    qmtest::Messages().Clear();
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc, cur_name) values "
                     "('ABC', 'ABC', 0, 'abc corp', 'USD')"));
    // The process id keeps test runs going on at the same time out of each other's folder.
    m_dir = fs::temp_directory_path() / ("follow_up_" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
    InstallFileDialogs(&m_files);
    // Copied before the next line changes it. The new backupFolder captures this, so it must not
    // outlive the fixture.
    m_savedSeams = Recon::Dialogs();
    Recon::Dialogs().backupFolder = [this] { return m_dir.string(); };
  }
  void TearDown() override {
    // The test clears the hook after each case as well; this covers a test that ends early.
    HGroupManager::SetMatchHook(nullptr);
    Recon::Dialogs() = m_savedSeams;
    InstallFileDialogs(nullptr);
    // With an error code, a folder that can't be removed doesn't throw out of the tear-down.
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
    qmtest::ScreenEngineTest::TearDown();
    platform::ClearStandardBiasOverride();
  }

  static std::string Trade(int action, double qty, double price, const std::string& when) {
    TransRecord rec = qmtest::TradeRecord("ABC", action, qty, price, when);
    return qmtest::StoreTrade(rec);
  }
  // A column as stored; the trade date as "YYYY-MM-DD HH:MM:SS" (UTC, the
  // zone here).
  static std::string Column(const std::string& id, const std::string& column) {
    const std::string value =
        column == "trans_dttrade" ? "date_format(trans_dttrade, '%Y-%m-%d %H:%i:%s')" : column;
    return ScalarOf("select " + value + " from trans_table where trans_id = " + id);
  }
  // The Transactions screen's row of a stored trade.
  static HRow RowOf(const std::string& id) {
    // Built from what is stored at the time of the call, so a row made in a later case carries the
    // changes of earlier ones.
    HRow row(kTransCellCount);
    row[kTransCellId] = row[kTransCellTransId] = id;
    row[kTransCellSymbol] = "ABC";
    row[kTransCellAction] =
        HEnum::GetEnum("TransAction")->GetFriendlyString(std::stoi(Column(id, "trans_action")));
    // Quantities are stored in millionths: 60 shares are held as 60000000 and shown as 60.
    row[kTransCellQuantity] = Column(id, "round(trans_qty / 1000000)");
    row[kTransCellPosition] = "0";
    const std::string when = Column(id, "trans_dttrade");
    // Turns "2009-08-03 09:00:00" into "08/03/2009 09:00:00"; substr(10) keeps the space before
    // the time.
    row[kTransCellDate] = when.substr(5, 2) + "/" + when.substr(8, 2) + "/" + when.substr(0, 4) + when.substr(10);
    return row;
  }
  // Gives -1 when the trade isn't listed, so callers must check before using the result as an
  // index.
  static int ReconRowOf(const Recon& dialog, const std::string& id) {
    for (size_t i = 0; i < dialog.TransRows().size(); ++i)
      if (dialog.TransRows()[i].cells[Recon::kColId] == id) return static_cast<int>(i);
    return -1;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }

  qmtest::PinnedClock m_clock{2010, 12, 16, 12, 0, 0};
  fs::path m_dir;
  ScriptedFiles m_files;
  Recon::Seams m_savedSeams;
};

// The cases run in order on the same four trades, each starting from what the one before left: the
// sale drops to 60, the later buy moves to one second after the later sale, then the later sale
// and the later buy are deleted. Reordering them breaks the expected values.
TEST_F(StoredChangeFollowUpTest, ARegroupThatFailsAfterTheCommitKeepsTheChangeAndSaysSo) {
  const std::string buy = Trade(TransActionBuy, 100, 10, "2009-03-02 09:00:00");
  const std::string sale = Trade(TransActionSale, 100, 12, "2009-06-01 09:00:00");
  const std::string laterBuy = Trade(TransActionBuy, 50, 11, "2009-08-03 09:00:00");
  const std::string laterSale = Trade(TransActionSale, 50, 13, "2009-09-01 09:00:00");
  ASSERT_TRUE(StartEngine());
  // Brings the grouping up to date while matching still works, so a pending rebuild seen later can
  // only come from the failure in a case.
  NotifyStoredChange({"ABC"});
  HGroupManager* groups = GetGroupManager();
  ASSERT_NE(groups, nullptr);
  ASSERT_FALSE(groups->IsRegroupAllPending());
  const std::string rebuilt =
      "\n\nBringing the gains and losses up to date afterwards failed (there was not enough memory). They will be "
      "rebuilt the next time they are used.";

  // act runs with the failing hook in place and stored after it is cleared; told is the part of
  // the message that comes before the shared ending.
  struct Case {
    const char* title;
    std::function<void()> act;
    std::function<void()> stored;  // checks that the change is kept
    std::string told;
  };
  const Case cases[] = {
      {"the sheet's Modify",
       [&] {
         Sheet sheet;
         sheet.SetMode(1, sale);
         // A failed ASSERT in here leaves only the lambda; the loop still runs the remaining
         // checks and cases.
         ASSERT_TRUE(sheet.OnInitDialog());
         sheet.BasicPage().OnTextChange(Page::kQuantityEdit, "60");
         sheet.BasicPage().OnQuantityKillFocus();
         sheet.OnRecalculateButton();
         ASSERT_TRUE(sheet.IsOkEnabled());
         EXPECT_TRUE(sheet.OnOK());
         EXPECT_TRUE(sheet.HasEnded());
       },
       [&] { EXPECT_EQ(Column(sale, "round(trans_qty / 1000000)"), "60"); }, "The transaction was changed."},
      {"the Transactions screen's Later",
       [&] { EXPECT_TRUE(HTransEditor().Repair(transedit::kItemLater, RowOf(laterBuy), RowOf(sale), RowOf(laterSale))); },
       [&] { EXPECT_EQ(Column(laterBuy, "trans_dttrade"), "2009-09-01 09:00:01"); },
       "The transaction's time was changed."},
      {"Reconcile Transactions' Save of a moved trade",
       [&] {
         // Account and dates are set before OnInitDialog, and the range runs to the last second of
         // 2009, so it takes in the later sale of 1 September.
         Recon dialog;
         dialog.m_AcctId = 1;
         dialog.m_From = HDateTime(2009, 1, 1);
         dialog.m_To = HDateTime(2009, 12, 31, 23, 59, 59);
         dialog.m_Preset = true;
         dialog.OnInitDialog();
         const int row = ReconRowOf(dialog, laterSale);
         ASSERT_GE(row, 0);
         dialog.OnSelectTrans(row);
         dialog.OnMove();
         ASSERT_EQ(dialog.RemovedRows().size(), 1u);
         // Must be set before OnSave, since an empty answer would count as cancelling the file
         // dialog.
         m_files.answer = (m_dir / "moved.csv").string();
         dialog.OnSave();
         EXPECT_TRUE(dialog.RemovedRows().empty());
         EXPECT_TRUE(dialog.DataChanged());
       },
       [&] {
         EXPECT_EQ(Column(laterSale, "trans_id"), "<none>");
         EXPECT_TRUE(fs::exists(m_dir / "moved.csv"));
       },
       "The moved transaction was deleted and recorded in the file."},
      {"the Transactions screen's Delete",
       [&] {
         const TransactionSelection selection = {
             {laterBuy, {"ABC", HEnum::GetEnum("TransAction")->GetFriendlyString(TransActionBuy)}}};
         EXPECT_EQ(RemoveSelectedTransactions(selection, false, false), 0u);
       },
       [&] { EXPECT_EQ(Column(laterBuy, "trans_id"), "<none>"); }, "The transaction was deleted."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    qmtest::Messages().Clear();
    HGroupManager::SetMatchHook(&FailAbcMatching);
    EXPECT_NO_THROW(c.act());
    // Cleared before the refresh below, which would otherwise fail in the same way and leave the
    // rebuild pending.
    HGroupManager::SetMatchHook(nullptr);
    c.stored();
    // Comparing the whole list also catches a second message, not just a wrong one.
    EXPECT_EQ(Shown(), std::vector<std::string>{c.told + rebuilt});
    EXPECT_TRUE(groups->IsRegroupAllPending());
    // The next refresh rebuilds the grouping from what was stored.
    NotifyAllPages();
    EXPECT_FALSE(groups->IsRegroupAllPending());
  }
  // The sale as the sheet left it: 60 of the first buy's 100.
  const HTaxGroupPair* pair = groups->GetGroups()->FindByTransaction(sale);
  // Both pointers are asserted before use, because the lines after them would crash on a null.
  ASSERT_NE(pair, nullptr);
  ASSERT_NE(pair->m_Open, nullptr);
  EXPECT_EQ(pair->m_Open->m_Id, buy);
  EXPECT_DOUBLE_EQ(pair->m_Quantity, 60.0);
}

}  // namespace
