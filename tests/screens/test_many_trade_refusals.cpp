// The tools that write many trades tell each trade they left and why, with
// the engine running: Invalid Transactions' Add with "Apply to all", whose
// job runs on a worker, names the opening trade whose split could not be
// applied again (the refusal read on the worker and handed back) and stays
// open with the cases left; Recalculate, Short Sale Discovery and the
// sequence fixer name the split that holds a trade; Baseline's Add Missing
// says why a gap's trade was not stored; Rename tells a refused move with the
// trade and the reason, counts every trade it left, and takes back the symbol
// it defined when nothing moved to it; Recalculate's Quantity does not write
// a quantity that leaves the amount inconsistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/HRecalcEngine.h"
#include "model/transactions/InvalidTransFinder.h"
#include "model/transactions/RunningPosition.h"
#include "screens/ChangeNotification.h"
#include "screens/EditDialogs.h"
#include "screens/edit/CDuplicateTransDlg.h"
#include "screens/maintenance/CInvalidTransDlg.h"
#include "screens/maintenance/CRenameSymbolDlg.h"
#include "tests/screens/MoveTradesFixture.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"

namespace {

using movetest::Exec;
using movetest::ScalarOf;
using Strings = std::vector<std::string>;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PlayHost : public WizardPageHost {
 public:
  int ShowPage(WizardPageModel& page) override {
    if (play) play(page);
    return page.HasEnded() ? page.EndResult() : kAnswerCancel;
  }
  std::function<void(WizardPageModel&)> play;
};

class ManyTradeRefusals : public movetest::MoveTradesTest {
 protected:
  void SetUp() override {
    movetest::MoveTradesTest::SetUp();
    if (HasFatalFailure()) return;
    InvalidTransFinder::Destroy();
    SetWizardPageHost(&m_host);
  }
  void TearDown() override {
    SetWizardPageHost(nullptr);
    Exec("drop trigger if exists refuse_journal_out");
    Exec("drop trigger if exists refuse_opening");
    Exec("drop trigger if exists refuse_quantity");
    InvalidTransFinder::Destroy();
    BaselineModel::Destroy();
    movetest::MoveTradesTest::TearDown();
  }
  // XYZ split 2 for 1 on 06/01/2012, applied.
  void SplitXyz() {
    CorpActionRow split = qmtest::SplitRow("XYZ", "XYZ", "06/01/2012", "2", "1");
    ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
    NotifyStoredChange({"XYZ"});
    ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  }
  // Every Journal Out the engine stores from now on is refused by the
  // database: a change before the split cannot have the split applied again.
  static void RefuseReapply() {
    ASSERT_TRUE(Exec("create trigger refuse_journal_out before insert on trans_table for each row begin if "
                     "new.trans_action = 22 then signal sqlstate '45000' set message_text = 'refused by test'; end "
                     "if; end"));
  }
  static Strings Shown() {
    Strings texts;
    for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
    return texts;
  }
  static std::string AllShown() {
    std::string all;
    for (const std::string& text : Shown()) all += text + "\n----\n";
    return all;
  }

  PlayHost m_host;
};

// Sells of XYZ and AAA before their first buys; Add with "Apply to all" runs
// as a job on a worker. The database refuses the opening buy of XYZ: it is
// not stored, the message names it, the sale it was for and the reason read
// on the worker, and the dialog stays open on that case instead of closing
// with OK. AAA's opening buy is stored.
TEST_F(ManyTradeRefusals, ApplyToAllTellsEachRefusedOpeningAndStaysOpen) {
  const std::string xyzSale = Trade("XYZ", TransActionSale, 10, 38, "2012-01-05 10:00:00");
  Trade("XYZ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  const std::string aaaSale = Trade("AAA", TransActionSale, 10, 20, "2012-02-01 10:00:00");
  Trade("AAA", TransActionBuy, 50, 20, "2012-03-01 10:00:00");
  Start();
  SplitXyz();
  // The database refuses the opening buy of XYZ.
  ASSERT_TRUE(Exec("create trigger refuse_opening before insert on trans_table for each row begin if "
                   "new.sym_name = 'XYZ' and new.trans_note_user like 'Unconfirmed%' then signal sqlstate '45000' "
                   "set message_text = 'refused by test'; end if; end"));
  HSelectionManager::Instance()->SetInvalidCheckPending(1, true);
  const std::string xyzTrades = ScalarOf("select count(*) from trans_table where sym_name = 'XYZ'");

  qmtest::RecordingProgress progress;
  m_host.play = [&aaaSale](WizardPageModel& page) {
    auto* d = dynamic_cast<CInvalidTransDlg*>(&page);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->CurrentId(), std::stoi(aaaSale));
    d->OnChoice(CInvalidTransDlg::kAdd);
    d->SetApplyAll(true);
    d->OnOK();
  };
  qmtest::Messages().Clear();
  CInvalidTransDlg dialog;
  const int result = dialog.DoModal();

  // The job ran behind its window, on a worker.
  const Strings captions = progress.Window().Captions();
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Fixing Invalid Transactions..."), captions.end());
  EXPECT_NE(result, platform::kIdOk);
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(dialog.CurrentId(), std::stoi(xyzSale));
  const std::string all = AllShown();
  EXPECT_TRUE(Has(all, CInvalidTransDlg::kNotAllAdded)) << all;
  EXPECT_TRUE(Has(all, "The opening Buy 10 XYZ on 01/04/2012 (for Sell 10 XYZ on 01/05/2012, Trans. ID " + xyzSale +
                           ") was not stored: ")) << all;
  EXPECT_TRUE(Has(all, "the database refused it: refused by test")) << all;
  EXPECT_FALSE(Has(all, "Trans. ID " + aaaSale + ")")) << all;
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'XYZ'"), xyzTrades);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'AAA' and trans_note_user like "
                     "'Unconfirmed%'"),
            "1");
}

// A buy closed by the split whose amount disagrees with its quantity and
// price: Recalculate leaves it and names the split that holds it, as Short
// Sale Discovery and the sequence fixer do.
TEST_F(ManyTradeRefusals, RepairToolsNameTheSplitThatHoldsATrade) {
  const std::string origin = Trade("XYZ", TransActionBuy, 100, 40, 4010, "2012-01-10 10:00:00");
  Start();
  SplitXyz();
  const std::string closed = "The Split of XYZ on 06/01/2012 closed this lot.";

  HRecalcEngine engine;
  HTable table;
  ASSERT_TRUE(engine.Run(&table, "1"));
  ASSERT_NE(engine.GetFoundRows().count(std::stoi(origin)), 0u);
  std::set<int> failed;
  EXPECT_EQ(engine.Apply({std::stoi(origin)}, HRecalcEngine::FieldAmount, failed), HRecalcEngine::StatusProtected);
  EXPECT_TRUE(Has(engine.Refusals(), "Trans. ID " + origin + " was not changed: ")) << engine.Refusals();
  EXPECT_TRUE(Has(engine.Refusals(), closed)) << engine.Refusals();

  // Short Sale Discovery and the sequence fixer tell a trade they leave
  // with the same words.
  const std::string why = RepairProtectionText(origin);
  EXPECT_TRUE(Has(why, closed)) << why;
  EXPECT_EQ(RepairProtectionText(Trade("AAA", TransActionBuy, 5, 10, "2012-01-10 10:00:00")), "");
}

// Recalculate's Quantity of 60.00 at 11 has no quantity of six decimals:
// nothing is written and the refusal says why.
TEST_F(ManyTradeRefusals, QuantityThatCannotMeetTheAmountIsNotWritten) {
  const std::string id = Trade("AAA", TransActionBuy, 5, 11, 60, "2012-01-10 10:00:00");
  Trade("AAB", TransActionBuy, 3, 8, 20, "2012-01-10 10:00:00");
  Start();
  HRecalcEngine engine;
  HTable table;
  ASSERT_TRUE(engine.Run(&table, "1"));
  ASSERT_NE(engine.GetFoundRows().count(std::stoi(id)), 0u);
  std::set<int> failed;
  EXPECT_EQ(engine.Apply({std::stoi(id)}, HRecalcEngine::FieldQuantity, failed), HRecalcEngine::StatusNotAcceptable);
  EXPECT_EQ(failed, std::set<int>{std::stoi(id)});
  EXPECT_EQ(ScalarOf("select trans_qty from trans_table where trans_id = " + id), "5.000000");
  EXPECT_TRUE(Has(engine.Refusals(), "Trans. ID " + id + " was not changed: no quantity of six decimals gives its "
                                     "amount of 60.000000 (5.454545 gives 59.999995)"))
      << engine.Refusals();
  // Whatever Quantity writes passes the scan: the trade is no longer found.
  std::vector<int> others;
  for (const auto& entry : engine.GetFoundRows())
    if (entry.first != std::stoi(id)) others.push_back(entry.first);
  ASSERT_FALSE(others.empty());
  for (int found : others) {
    std::set<int> other;
    EXPECT_EQ(engine.Apply({found}, HRecalcEngine::FieldQuantity, other), HRecalcEngine::StatusDone) << found;
    HRecalcEngine again;
    HTable rows;
    ASSERT_TRUE(again.Run(&rows, "1"));
    EXPECT_EQ(again.GetFoundRows().count(found), 0u) << found;
  }
}

// Rename of a symbol whose every trade the split holds: nothing moves, the
// message counts all three trades left, and the symbol defined for the move
// is taken back.
TEST_F(ManyTradeRefusals, RenameThatMovesNothingCountsWhatItLeftAndLeavesNoNewSymbol) {
  Trade("XYZ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  Start();
  SplitXyz();
  ASSERT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'XYZ'"), "3");
  EditDialogs().defineSecurity = [](const std::string& symbol, int type) {
    Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_desc) values ('" + symbol + "', '" + symbol +
         "', " + std::to_string(type < 0 ? 0 : type) + ", 'Defined')");
    HSymbolCache::Instance()->LoadAll();
    return platform::kIdOk;
  };
  CRenameSymbolDlg dialog;
  dialog.OnInitDialog();
  const auto& sources = dialog.Sources();
  const auto s = std::find(sources.begin(), sources.end(), "XYZ");
  ASSERT_NE(s, sources.end());
  dialog.OnSourceChange(static_cast<int>(s - sources.begin()));
  dialog.OnDestinationChange("XYQ");
  qmtest::Messages().Clear();
  dialog.OnUpdate();
  const std::string all = AllShown();
  EXPECT_TRUE(Has(all, "3 transactions of \"XYZ\" stayed; nothing was moved to \"XYQ\".")) << all;
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'XYZ'"), "3");
  EXPECT_EQ(ScalarOf("select count(*) from sym_table where sym_name = 'XYQ'"), "0");
}

// A move the re-apply of the destination's split refuses at its commit:
// nothing moves, and the message names the split and says nothing was
// changed, instead of "Some Error occurred during operation".
TEST_F(ManyTradeRefusals, RenameRefusedAtItsCommitNamesTheAction) {
  Trade("AAB", TransActionBuy, 100, 40, "2012-01-05 10:00:00");
  const std::string moved = Trade("XYZ", TransActionBuy, 10, 30, "2012-01-10 10:00:00");
  Start();
  CorpActionRow split = qmtest::SplitRow("AAB", "AAB", "06/01/2012", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"AAB"});
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  RefuseReapply();
  CRenameSymbolDlg dialog;
  dialog.OnInitDialog();
  const auto& sources = dialog.Sources();
  const auto s = std::find(sources.begin(), sources.end(), "XYZ");
  ASSERT_NE(s, sources.end());
  dialog.OnSourceChange(static_cast<int>(s - sources.begin()));
  dialog.OnDestinationChange("AAB");
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  dialog.OnUpdate();
  const std::string all = AllShown();
  EXPECT_FALSE(Has(all, CRenameSymbolDlg::kFailedMessage)) << all;
  EXPECT_TRUE(Has(all, "No transaction of \"XYZ\" was moved to \"AAB\"; nothing was changed.")) << all;
  EXPECT_TRUE(Has(all, "split of AAB on 06/01/2012 could not be applied again")) << all;
  EXPECT_EQ(ScalarOf("select sym_name from trans_table where trans_id = " + moved), "XYZ");
}

// Find Duplicates deletes a repeated sale before a split whose re-apply the
// database refuses at the update's commit: nothing is stored, and the
// message names the deleted trade and the split instead of passing the
// refusal off as the database's own report.
TEST_F(ManyTradeRefusals, DuplicatesUpdateRefusedAtItsCommitNamesTheTradeAndTheAction) {
  Trade("AAB", TransActionBuy, 100, 40, "2012-01-05 10:00:00");
  Trade("AAB", TransActionSale, 10, 45, "2012-02-01 10:00:00");
  const std::string repeated = Trade("AAB", TransActionSale, 10, 45, "2012-02-01 10:00:00");
  Start();
  CorpActionRow split = qmtest::SplitRow("AAB", "AAB", "06/01/2012", "2", "1");
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  NotifyStoredChange({"AAB"});
  ASSERT_EQ(ScalarOf("select ca_applied from corp_event_table where event_type is not null"), "1");
  // The split's re-apply rewrites what it made of the origin: the database
  // refuses every change of a stored trade's quantity.
  ASSERT_TRUE(Exec("create trigger refuse_quantity before update on trans_table for each row begin if "
                   "new.trans_qty <> old.trans_qty then signal sqlstate '45000' set message_text = 'refused by "
                   "test'; end if; end"));
  const std::string trades = ScalarOf("select count(*) from trans_table");

  CDuplicateTransDlg dialog;
  dialog.SetChosenAccounts({"1"}, false);
  dialog.OnShowWindow();
  int row = -1;
  for (size_t i = 0; i < dialog.Rows().size(); ++i)
    if (dialog.Rows()[i].cells[CDuplicateTransDlg::kColId] == repeated && !dialog.Rows()[i].IsReference())
      row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  ASSERT_TRUE(dialog.SetCheck(row, CDuplicateTransDlg::kColDelete, true));
  qmtest::Messages().Clear();
  EXPECT_FALSE(dialog.OnUpdate());
  const std::string all = AllShown();
  EXPECT_FALSE(Has(all, "The database reported")) << all;
  EXPECT_TRUE(Has(all, CDuplicateTransDlg::kUpdateRefusedMessage)) << all;
  EXPECT_TRUE(Has(all, "It deleted Trans. ID " + repeated + " (")) << all;
  EXPECT_TRUE(Has(all, "split of AAB on 06/01/2012 could not be applied again")) << all;
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
}

// Append from Backup of a client's backup taken before a split was applied,
// whose buy comes before the split: the database refuses the split's
// re-apply at the load's commit (on the load's worker); nothing is loaded
// and the failure names the split, not only "The data could not be loaded".
TEST_F(ManyTradeRefusals, AppendFromBackupRefusedAtItsCommitNamesTheAction) {
  Trade("XYZ", TransActionBuy, 100, 40, "2012-01-10 10:00:00");
  Start();
  const std::string folder = qmtest::MakeTempFolder("append-refused");
  qmtest::RecordingProgress progress;
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->BackupClient(folder, "client.bk"));
  SplitXyz();
  RefuseReapply();
  const std::string trades = ScalarOf("select count(*) from trans_table");
  EXPECT_FALSE(data->ImportFile(folder + "/client.bk"));
  EXPECT_EQ(data->GetLastError(), DataManagerError::LoadFailed);
  EXPECT_TRUE(Has(data->GetLastErrorDetail(), "split of XYZ on 06/01/2012 could not be applied again"))
      << data->GetLastErrorDetail();
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
}

}  // namespace
