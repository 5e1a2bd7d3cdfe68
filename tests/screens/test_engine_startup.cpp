// The engine started without a window: its start-up and exit, and the
// follow-up of stored changes through the start-up alone (splits, edits,
// exports and archive restores).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/tax/HArchiveSettings.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/tax/HGroupLocker.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using qmtest::Exec;
using qmtest::ScalarOf;

const char* const kCsvHeader = "Description,Date Acquired,Date Sold,Sales Price,Cost,Gain/Loss\r\n";

// The seeded client "default" with one taxable account that has the built-in
// report choices, two stocks, and no engine running.
class EngineStartup : public qmtest::ScreenEngineTest {
 protected:
  void SetUp() override {
    qmtest::ScreenEngineTest::SetUp();
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(qmtest::AddAccountWithDefaults(1, "Main"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type) values ('AAA', 'AAA', 0), "
                     "('BBB', 'BBB', 0)"));
  }

  // A trade of account 1 written through the store on the day at noon; its id.
  static std::string Trade(const std::string& symbol, int action, double quantity, double price,
                           const std::string& day) {
    TransRecord rec = qmtest::TradeRecord(symbol, action, quantity, price, day + " 12:00:00");
    return qmtest::StoreTrade(rec);
  }

  // The pairs of the symbol in the current grouping as "type quantity", in
  // text order; "<none>" without a grouping.
  static std::vector<std::string> PairsOf(const std::string& symbol) {
    HGroupManager* manager = GetGroupManager();
    HTaxGroup* groups = manager ? manager->GetGroups() : nullptr;
    if (!groups) return {"<none>"};
    std::vector<std::string> pairs;
    auto range = groups->SymbolRange(symbol);
    for (auto it = range.first; it != range.second; ++it)
      pairs.push_back(std::to_string(it->second->m_GroupType) + " " +
                      FormatNumber(it->second->m_Quantity, false, 6, true));
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }

  // A gain/loss CSV of every account over 2024.
  HExportRequest Request(const std::string& file) const {
    HExportRequest request;
    request.m_AcctId = "-1";
    request.m_AcctName = "All Accounts";
    request.m_FilePath = m_folder + "/" + file;
    request.m_DateFrom = HDateTime(2024, 1, 1, 0, 0, 0);
    request.m_DateTo = HDateTime(2024, 12, 31, 23, 59, 59);
    request.m_Precision = 2;
    return request;
  }

  // The file the id writes; "<failed>" when Export fails.
  std::string Export(int id, const std::string& file) const {
    HExportRequest request = Request(file);
    HExporter exporter;
    if (exporter.Export(id, &request) != 0) return "<failed>";
    return qmtest::ReadBytes(request.m_FilePath, "<missing>");
  }

  // A 2:1 split of AAA on 06/01/2024, fractions retained.
  static CorpActionRow SplitOfAaa() {
    return qmtest::SplitRow("AAA", "AAA", "06/01/2024", "2", "1");
  }

  static std::vector<std::string> Strings(std::initializer_list<const char*> texts) {
    return std::vector<std::string>(texts.begin(), texts.end());
  }

  std::string m_folder;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The gain/loss line of the AAA trades (100 bought at 10 on 01/05/2024 and
// sold at 12 on 03/10/2024) is in the CSV text, whatever its quoting.
bool HoldsAaaPair(const std::string& csv) {
  for (const char* part : {"100 AAA sh.", "01/05/2024", "03/10/2024", "1200.00", "1000.00", "200.00"})
    if (!Contains(csv, part)) return false;
  return true;
}

TEST_F(EngineStartup, StartsEveryPartInOrderAndStopsThemAgain) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  ASSERT_FALSE(IsEngineStarted());
  ASSERT_TRUE(StartEngine("default"));
  EXPECT_TRUE(IsEngineStarted());
  EXPECT_NE(CorpActionEngine::Instance(), nullptr);
  ASSERT_NE(GetGroupManager(), nullptr);
  EXPECT_NE(GetGroupManager()->GetFixedGroups(), nullptr);
  EXPECT_EQ(HSession::Instance()->GetClientName(), "default");
  // The stored trades are paired at once.
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  // A second start changes nothing.
  HGroupManager* manager = GetGroupManager();
  EXPECT_TRUE(StartEngine("default"));
  EXPECT_EQ(GetGroupManager(), manager);

  StopEngine();
  EXPECT_FALSE(IsEngineStarted());
  EXPECT_EQ(GetGroupManager(), nullptr);
  EXPECT_EQ(CorpActionEngine::Instance(), nullptr);
}

TEST_F(EngineStartup, AClientThatCannotBeSelectedStartsNothing) {
  EXPECT_FALSE(StartEngine("nobody"));
  EXPECT_FALSE(IsEngineStarted());
  EXPECT_EQ(GetGroupManager(), nullptr);
  EXPECT_EQ(CorpActionEngine::Instance(), nullptr);
}

void FailEveryMatching(const std::string&) { throw std::bad_alloc(); }

// The first regroup of a start fails, as an allocation failure would: the
// start throws it on and undoes every step it ran, so that the next start
// begins afresh and pairs the stored trades.
TEST_F(EngineStartup, AStartWhoseRegroupFailsUndoesItsStepsAndTheNextStartRuns) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  HGroupManager::SetMatchHook(&FailEveryMatching);
  EXPECT_THROW(StartEngine("default"), std::bad_alloc);
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_FALSE(IsEngineStarted());
  EXPECT_EQ(GetGroupManager(), nullptr);
  EXPECT_EQ(CorpActionEngine::Instance(), nullptr);

  ASSERT_TRUE(StartEngine("default"));
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  StopEngine();
}

TEST_F(EngineStartup, ASplitStoredAfterTheTradesIsAppliedAndRegrouped) {
  const std::string lot = Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  ASSERT_TRUE(StartEngine());
  ASSERT_EQ(PairsOf("AAA"), Strings({"2 100"}));
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  std::vector<std::function<void()>> posted;
  SetChangeFollowUpPoster([&](std::function<void()> followUp) { posted.push_back(std::move(followUp)); });

  CorpActionRow split = SplitOfAaa();
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));

  // The old lot closed by the split (a generated corporate-action pair) and
  // the new lot of twice the shares at half the price, open.
  EXPECT_EQ(PairsOf("AAA"), Strings({"2 200", "7 100"}));
  EXPECT_TRUE(CorpEventTable::Instance()->IsApplied(StrToInt(split.Get(CorpActionRow::kEventId))));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where sym_name = 'AAA' and trans_qty = 200000000 and "
                     "trans_unitprice = 5000000"),
            "1");
  EXPECT_EQ(refreshes, 1);
  // The store followed its change up at once: what it asked the shell for
  // meanwhile finds nothing left to do.
  for (auto& followUp : posted) followUp();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(PairsOf("AAA"), Strings({"2 200", "7 100"}));
  // The new lot keeps the purchase's date.
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where trans_id <> " + lot +
                     " and trans_qty = 200000000 and trans_dttrade = (select trans_dttrade from trans_table "
                     "where trans_id = " + lot + ")"),
            "1");
}

// A change made inside the caller's transaction is followed up after it, by
// the next completed change or refresh, never within it.
TEST_F(EngineStartup, AChangeInsideATransactionWaitsForItsEnd) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  ASSERT_TRUE(StartEngine());
  Database* db = Database::Instance();
  ASSERT_TRUE(db->BeginTransaction());
  CorpActionRow split = SplitOfAaa();
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  EXPECT_EQ(PairsOf("AAA"), Strings({"2 100"}));
  ASSERT_TRUE(db->EndTransaction(1));
  NotifyAllPages();
  EXPECT_EQ(PairsOf("AAA"), Strings({"2 200", "7 100"}));
}

// Another client's data gets its own groupings as soon as it is selected.
TEST_F(EngineStartup, SelectingAnotherClientOpensItsGroupings) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  ASSERT_TRUE(Exec("insert into client_table (client_id, client_name, client_first, user_id) "
                   "values (2, 'second', 'second', 1)"));
  ASSERT_TRUE(qmtest::InsertAccount(2, "Theirs", 1010, 2));
  ASSERT_TRUE(Exec("insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, "
                   "trans_dttrade, trans_total, acct_id, sym_name) values (0, 1, 1, 30000000, 20000000, "
                   "'2024-02-01 12:00:00', 600000000, 2, 'BBB')"));
  ASSERT_TRUE(StartEngine());
  ASSERT_EQ(PairsOf("AAA"), Strings({"2 100"}));
  ASSERT_EQ(PairsOf("BBB"), Strings({}));
  ASSERT_TRUE(HSession::Instance()->SelectClient("second"));
  EXPECT_EQ(PairsOf("AAA"), Strings({}));
  EXPECT_EQ(PairsOf("BBB"), Strings({"2 30"}));
}

TEST_F(EngineStartup, AnEditOfOneTradeRegroupsItsSymbol) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  const std::string sale = Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  Trade("BBB", TransActionBuy, 50, 20, "2024-02-01");
  ASSERT_TRUE(StartEngine());
  ASSERT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  int refreshes = 0;
  SetRefreshHooks(nullptr, [&] { ++refreshes; });
  std::vector<std::function<void()>> posted;
  SetChangeFollowUpPoster([&](std::function<void()> followUp) { posted.push_back(std::move(followUp)); });

  // The store's edit asks the shell for one follow-up; once the shell's loop
  // runs it, the symbol is regrouped and the screens refresh.
  auto sell = [&](double quantity) {
    HTransDAO store;
    TransRecord rec;
    ASSERT_TRUE(store.GetTransaction(sale, rec));
    rec.Set(TransColumnQty, FormatNumber(quantity, false, 6, true));
    rec.Set(TransColumnTotal, FormatNumber(quantity * 12, false, 6, true));
    ASSERT_TRUE(store.ModifyTransaction(rec));
  };
  sell(40);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  posted.front()();
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 40", "2 60"}));
  EXPECT_EQ(PairsOf("BBB"), Strings({"2 50"}));
  EXPECT_EQ(refreshes, 1);

  // Without a poster the screens' refresh after the edit brings the pairs up
  // to date first.
  SetChangeFollowUpPoster(nullptr);
  sell(70);
  NotifyAllPages();
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 70", "2 30"}));
  EXPECT_EQ(refreshes, 2);
}

TEST_F(EngineStartup, AnExportRightAfterStartHoldsTheStoredTrades) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  ASSERT_TRUE(StartEngine());
  const std::string csv = Export(30, "start.csv");
  EXPECT_TRUE(HoldsAaaPair(csv)) << csv;
}

// Without groupings no file is written, not even a header; a client without
// trades has empty groupings and gets its header.
TEST_F(EngineStartup, AnExportWithoutGroupingsFailsAndWritesNothing) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  for (int id : {27, 28, 29, 30, 31, 32, 42, 43}) {
    HExportRequest request = Request("none_" + std::to_string(id));
    HExporter exporter;
    EXPECT_EQ(exporter.Export(id, &request), -1) << id;
    EXPECT_EQ(exporter.GetMessage(), HExporter::kNoGroupings) << id;
    EXPECT_FALSE(std::filesystem::exists(request.m_FilePath)) << id;
  }

  ASSERT_TRUE(Exec("delete from trans_table"));
  ASSERT_TRUE(StartEngine());
  EXPECT_EQ(Export(30, "empty.csv"), kCsvHeader);
  EXPECT_TRUE(Contains(Export(27, "empty.txf"), "V36\r\n"));
}

TEST_F(EngineStartup, ArchiveRestoreBringsItsTradesBackIntoThePairsAndTheExport) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  Trade("BBB", TransActionBuy, 50, 20, "2025-02-01");
  ASSERT_TRUE(StartEngine());
  ASSERT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  qmtest::RecordingProgress progress;
  {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2024, 12, 31, 23, 59, 59), m_folder, "Tax_YR_Archive_2024.ar"))
        << archive.GetMessage();
  }
  NotifyAllPages();
  ASSERT_EQ(PairsOf("AAA"), Strings({}));
  ASSERT_EQ(Export(30, "archived.csv"), kCsvHeader);

  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/Tax_YR_Archive_2024.ar"));
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  EXPECT_EQ(PairsOf("BBB"), Strings({"2 50"}));
  const std::string csv = Export(30, "restored.csv");
  EXPECT_TRUE(HoldsAaaPair(csv)) << csv;
}

// The restore regroups the symbols of its trades by itself, also with a group
// manager that was made and loaded by hand.
TEST_F(EngineStartup, ARestoreRegroupsItsSymbolsWithoutTheEngineRunning) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  Trade("AAA", TransActionSale, 100, 12, "2024-03-10");
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  HGroupManager* manager = CreateGroupManager();
  manager->LoadGroups();
  qmtest::RecordingProgress progress;
  {
    HArchiveSettings archive;
    ASSERT_TRUE(archive.Archive(HDateTime(2024, 12, 31, 23, 59, 59), m_folder, "Tax_YR_Archive_2024.ar"));
  }
  manager->RegroupIfDirty();
  ASSERT_EQ(PairsOf("AAA"), Strings({}));
  HArchiveSettings restore;
  ASSERT_TRUE(restore.Restore(m_folder + "/Tax_YR_Archive_2024.ar"));
  EXPECT_EQ(PairsOf("AAA"), Strings({"1 100"}));
  EXPECT_TRUE(manager->GetDirtySymbols().empty());
  EXPECT_TRUE(HoldsAaaPair(Export(30, "restored.csv")));
}

}  // namespace

// A client backup holding an applied split restores through the start-up
// alone: the split lots are there, the split is still applied, and nothing of
// it is applied twice.
TEST_F(EngineStartup, ABackupWithAnAppliedSplitRestoresWithTheSplitLots) {
  Trade("AAA", TransActionBuy, 100, 10, "2024-01-05");
  ASSERT_TRUE(StartEngine());
  CorpActionRow split = SplitOfAaa();
  ASSERT_TRUE(CorpEventTable::Instance()->insert(split));
  ASSERT_EQ(PairsOf("AAA"), Strings({"2 200", "7 100"}));
  const std::string trades = ScalarOf("select count(*) from trans_table");

  qmtest::RecordingProgress progress;
  HDataManager* data = HDataManager::Instance();
  ASSERT_TRUE(data->Backup(m_folder, "split.bk", false));
  // Everything after the backup goes again with the restore.
  ASSERT_TRUE(data->ClearDatabase());
  ASSERT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  ASSERT_TRUE(data->Restore(m_folder + "/split.bk"));

  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where ca_applied = 1"), "1");
  EXPECT_EQ(PairsOf("AAA"), Strings({"2 200", "7 100"}));

  // The client's own backup, imported into an emptied data set, the same.
  ASSERT_TRUE(data->BackupClient(m_folder, "client.bk"));
  ASSERT_TRUE(data->ClearDatabase());
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(data->ImportFile(m_folder + "/client.bk"));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), trades);
  EXPECT_EQ(ScalarOf("select count(*) from corp_event_table where ca_applied = 1"), "1");
  EXPECT_EQ(PairsOf("AAA"), Strings({"2 200", "7 100"}));
}
