// The commit of import rows in one transaction, and the automatic import of
// broker files through the services library.
#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <regex>
#include <thread>

#include "core/FileUtil.h"
#include "import/HTransImporter.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/TransRecord.h"
#include "platform/MessageBox.h"
#include "platform/ProgressJob.h"
#include "tests/import/TransImportTestSupport.h"
#include "tests/support/RecordingProgress.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

using importtest::AddSymbol;
using importtest::Build;
using importtest::Trade;

// An engine that records what it is asked to apply again.
class RecordingEngine : public CorpActionEngine {
 public:
  void QueueSymbol(const std::string& symbol, const std::string& fromDate) override {
    queued.push_back(symbol + " " + fromDate);
  }
  std::vector<std::string> queued;
};

// An engine whose applying lasts until the progress window has shown its
// phase once more (or, a guard against one that never shows it, five
// minutes have gone by). What it is asked before that phase (the store's
// own queueing) returns at once.
class SlowEngine : public CorpActionEngine {
 public:
  explicit SlowEngine(const qmtest::RecordingProgressWindow& window) : m_window(window) {}
  void QueueSymbol(const std::string&, const std::string&) override {
    if (!Shown([](const std::string& text) { return text == "Applying Corporate Actions"; })) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < until) {
      if (Shown([this](const std::string& text) {
            if (text.rfind("Applying Corporate Actions (", 0) != 0) return false;
            shownAgain = text;
            return true;
          }))
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::string shownAgain;

 private:
  bool Shown(const std::function<bool(const std::string&)>& match) const {
    for (const std::string& text : m_window.Texts())
      if (match(text)) return true;
    return false;
  }
  const qmtest::RecordingProgressWindow& m_window;
};

// A runner whose worker never starts.
class RefusingRunner : public platform::ProgressRunner {
 public:
  bool Run(const std::string&, const platform::ProgressJob&) override { return false; }
};

class TransImportCommitTest : public importtest::ImportTest {
 protected:
  void SetUp() override {
    importtest::ImportTest::SetUp();
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(AddSymbol("IBM", 0));
    // One corporate event, so that applying them all asks for its symbol.
    ASSERT_TRUE(qmtest::Exec(
        "insert into corp_event_table (event_type, event_multiple, event_divisor, event_date, ca_record_date, "
        "sym_name) values (0, 2000000, 1000000, '2010-06-01 00:00:00', '2010-06-01 00:00:00', 'IBM')"));
    previousEngine = CorpActionEngine::Install(&engine);
    groups = CreateGroupManager();
    groups->LoadGroups();
    // Loading the groups lets the engine apply every symbol again; the tests
    // look at what the commit asks for.
    engine.queued.clear();
    groups->MarkSymbolDirty("ZZZ");
    HTransImporter::SetRefreshHooks([this] { ++reloads; }, [this] { ++refreshes; });
  }
  void TearDown() override {
    HTransImporter::SetRefreshHooks(nullptr, nullptr);
    DestroyGroupManager();
    CorpActionEngine::Install(previousEngine);
    importtest::ImportTest::TearDown();
  }

  // Checked rows of account 1 ready for the commit.
  void Prepare(HTransImporter& importer, const std::vector<HRow>& fileRows) {
    Build(importer, fileRows);
    ASSERT_TRUE(importer.Parse());
    for (HRow& row : importer.m_Rows)
      if (row[TransColumnAcctId] == "BLANK") row[TransColumnAcctId] = "1";
  }
  bool Regrouped() const { return groups->GetDirtySymbols().count("ZZZ") == 0; }

  RecordingEngine engine;
  CorpActionEngine* previousEngine = nullptr;
  HGroupManager* groups = nullptr;
  int reloads = 0;
  int refreshes = 0;
};

TEST_F(TransImportCommitTest, RowsAreStoredWithDistinctTimesThenDerivedStateFollows) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name) values (0, 1, 1, 1000000, 1000000, '2009-03-02 10:00:00', 1000000, 1, "
      "'IBM')"));
  HTransImporter importer;
  Prepare(importer, {Trade("3/5/2009", "Buy", "10", "IBM", "80", "800"), Trade("3/5/2009", "Buy", "5", "IBM", "80", "400")});
  qmtest::RecordingProgress progress;
  ASSERT_TRUE(platform::RunWithProgress(
      "Importing", [&](const platform::ProgressReport& report) { return importer.CommitImport(report); }));

  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "3");
  // The second purchase of the same time moved on by a second; the rows keep
  // their file order.
  ASSERT_EQ(importer.m_Rows.size(), 2u);
  EXPECT_EQ(importer.m_Rows[0][TransColumnDtTrade], "3/5/2009 09:00AM");
  EXPECT_EQ(importer.m_Rows[1][TransColumnDtTrade], "03/05/2009 09:00:01");
  // The symbol from its earliest stored date, then every event symbol for
  // its pending actions.
  EXPECT_EQ(engine.queued, (std::vector<std::string>{"IBM 03/05/2009 09:00:00", "IBM "}));
  EXPECT_TRUE(Regrouped());
  // One window: the trade-time update and the storing reported through it.
  EXPECT_EQ(progress.Window().Captions(), (std::vector<std::string>{"Importing"}));
  const std::vector<std::string> texts = progress.Window().Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Updating Transactions Time"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Storing Transactions"), texts.end());
}

TEST_F(TransImportCommitTest, APhaseThatReportsNothingItselfIsShownAgainWhileItRuns) {
  HTransImporter importer;
  Prepare(importer, {Trade("3/5/2009", "Buy", "10", "IBM", "80", "800")});
  qmtest::RecordingProgress progress;
  SlowEngine slow(progress.Window());
  CorpActionEngine::Install(&slow);
  const bool committed = platform::RunWithProgress(
      "Importing", [&](const platform::ProgressReport& report) { return importer.CommitImport(report); });
  CorpActionEngine::Install(&engine);
  ASSERT_TRUE(committed);
  // The phase's text again, with the seconds it has taken so far.
  EXPECT_TRUE(std::regex_match(slow.shownAgain, std::regex(R"(Applying Corporate Actions \([0-9]+ s\))")))
      << slow.shownAgain;
  // The phases in their order, each named once before its repeats.
  std::vector<std::string> phases;
  for (const std::string& text : progress.Window().Texts())
    if (text.find(" (") == std::string::npos && (phases.empty() || phases.back() != text)) phases.push_back(text);
  EXPECT_EQ(phases, (std::vector<std::string>{"Updating Transactions Time", "Storing Transactions",
                                              "Applying Corporate Actions", "Regrouping Transactions",
                                              "Reloading the Selection"}));
  EXPECT_EQ(progress.Window().Percents().back(), 100);
  EXPECT_TRUE(Regrouped());
}

TEST_F(TransImportCommitTest, NoRowsCommitsAndStillRegroups) {
  HTransImporter importer;
  EXPECT_TRUE(importer.CommitImport());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
  EXPECT_EQ(engine.queued, (std::vector<std::string>{"IBM "}));
  EXPECT_TRUE(Regrouped());
}

// A row the commit leaves out is written as the file gave it: the action as
// its word, the account as the file's text (not the number of the account
// it was mapped to), the symbol's description from the file, and the reason
// in a field of its own after the 17 of the file's layout.
TEST_F(TransImportCommitTest, ARowLeftOutAtTheCommitIsWrittenAsTheFileGaveItWithItsReasonApart) {
  HTransImporter importer;
  HRow sale = importtest::FileRow({{"trans_dttrade", "3/6/2009"}, {"trans_action", "Sell"}, {"trans_qty", "1e30"},
                                   {"sym_name", "IBM"}, {"sym_desc", "INTL BUSINESS MACHINES"},
                                   {"trans_unitprice", "80"}, {"trans_total", "80"}, {"acct_id", "Trading"},
                                   {"trans_note_id", "N7"}});
  HRow buy = Trade("3/5/2009", "Buy", "1", "IBM", "80", "80");
  buy[importtest::OwnLayoutDesignation().at("acct_id")] = "Trading";
  Build(importer, {sale, buy});
  ASSERT_TRUE(importer.Parse());
  // The wizard's account mapping: the file's "Trading" is account 1.
  for (auto& [text, id] : importer.m_FileAccounts) id = "1";
  for (HRow& row : importer.m_Rows) row[TransColumnAcctId] = importer.m_FileAccounts[row[TransColumnAcctId]];
  EXPECT_TRUE(importer.CommitImport());
  ASSERT_EQ(importer.GetRefuseCount(), 1);
  const std::string line = importer.GetRefusedRows();
  const std::string given =
      "3/6/2009 03:00PM, 3/6/2009 03:00PM, Sell, 1e30, IBM, INTL BUSINESS MACHINES, 80, , , "
      ", , , , 80, Trading, N7, , not stored: ";
  EXPECT_EQ(line.substr(0, given.size()), given) << line;
  EXPECT_NE(line.find("trans_qty"), std::string::npos) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

TEST_F(TransImportCommitTest, ARefusedRowIsNamedWithItsReasonAndEveryOtherRowIsStored) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name) values (0, 1, 1, 1000000, 1000000, '2009-03-05 10:00:00', 1000000, 1, "
      "'IBM')"));
  struct Case {
    const char* name;
    int column;
    std::string value;
    const char* reason;  // a part of the reason its line gives
  };
  for (const Case& c : {Case{"no such account", TransColumnAcctId, "99", "foreign key"},
                        Case{"account not a number", TransColumnAcctId, "BLANK", "acct_id cannot be written"},
                        Case{"no action", TransColumnAction, "", "trans_action"},
                        Case{"quantity beyond its column", TransColumnQty, "1e30", "trans_qty"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(qmtest::Exec("delete from trans_table where trans_dttrade > '2009-03-05 23:59:59'"));
    engine.queued.clear();
    groups->MarkSymbolDirty("ZZZ");
    HTransImporter importer;
    std::vector<HRow> file;
    for (int i = 0; i < 5000; ++i) file.push_back(Trade("3/6/2009", "Buy", "1", "IBM", "80", "80"));
    Prepare(importer, file);
    importer.m_Rows[4321][c.column] = c.value;
    EXPECT_TRUE(importer.CommitImport());
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "5000");
    EXPECT_EQ(importer.GetRefuseCount(), 1);
    const std::string refused = importer.GetRefusedRows();
    EXPECT_NE(refused.find("not stored: "), std::string::npos) << refused;
    EXPECT_NE(refused.find(c.reason), std::string::npos) << refused;
    EXPECT_EQ(engine.queued, (std::vector<std::string>{"IBM 03/06/2009 09:00:00", "IBM "}));
    EXPECT_TRUE(Regrouped());
  }
}

// A window whose user presses Cancel once the job offers it and has stored
// its first part.
class CancellingWindow : public platform::ProgressWindow {
 public:
  void Begin(const std::string&) override {}
  void SetStatusText(const std::string&) override {}
  void SetPercent(int percent) override {
    if (offered && percent > 0) canceled = true;
  }
  void RunModal() override {}
  void End() override {}
  void OfferCancel() override { offered = true; }
  void RequestCancel() override { canceled = true; }
  bool CancelRequested() const override { return canceled; }
  std::atomic<bool> offered{false}, canceled{false};
};

TEST_F(TransImportCommitTest, CancelWhileStoringLeavesTheTableAsItWas) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name) values (0, 1, 1, 1000000, 1000000, '2009-03-05 10:00:00', 1000000, 1, "
      "'IBM')"));
  HTransImporter importer;
  std::vector<HRow> file;
  for (int i = 0; i < 20000; ++i) file.push_back(Trade("3/6/2009", "Buy", "1", "IBM", "80", "80"));
  Prepare(importer, file);
  CancellingWindow window;
  platform::WorkerProgressRunner runner(&window);
  EXPECT_FALSE(runner.Run("Importing", [&](const platform::ProgressReport& report) {
    return importer.CommitImport(report);
  }));
  EXPECT_TRUE(window.offered);
  EXPECT_TRUE(importer.WasCanceled());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_TRUE(engine.queued.empty());
  EXPECT_FALSE(Regrouped());
  // Without a cancel the same import is stored whole.
  HTransImporter again;
  Prepare(again, {Trade("3/6/2009", "Buy", "1", "IBM", "80", "80")});
  EXPECT_TRUE(again.CommitImport());
  EXPECT_FALSE(again.WasCanceled());
}

// The rows' times are given out part by part beside the storing: trades of
// one time, more than a part holds and interleaved with another symbol's,
// still come out second after second, and a storing that is cancelled still
// leaves every row with its time.
TEST_F(TransImportCommitTest, TimesRunOnAcrossThePartsOfTheStoring) {
  ASSERT_TRUE(AddSymbol("SPY", 0));
  std::vector<HRow> file;
  for (int i = 0; i < 2500; ++i) file.push_back(Trade("3/6/2009", "Buy", "1", i % 2 ? "SPY" : "IBM", "80", "80"));
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "stored");
    ASSERT_TRUE(qmtest::Exec("delete from trans_table"));
    HTransImporter importer;
    Prepare(importer, file);
    if (cancel) {
      CancellingWindow window;
      platform::WorkerProgressRunner runner(&window);
      EXPECT_FALSE(runner.Run("Importing", [&](const platform::ProgressReport& report) {
        return importer.CommitImport(report);
      }));
      EXPECT_TRUE(importer.WasCanceled());
      EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0");
    } else {
      EXPECT_TRUE(importer.CommitImport());
      EXPECT_EQ(qmtest::ScalarOf("select count(distinct sym_name, trans_dttrade) from trans_table"), "2500");
    }
    ASSERT_EQ(importer.m_Rows.size(), 2500u);
    // Each symbol's k-th trade is k seconds after 09:00.
    EXPECT_EQ(importer.m_Rows[0][TransColumnDtTrade], "3/6/2009 09:00AM");
    EXPECT_EQ(importer.m_Rows[1][TransColumnDtTrade], "3/6/2009 09:00AM");
    EXPECT_EQ(importer.m_Rows[1998][TransColumnDtTrade], "03/06/2009 09:16:39");
    EXPECT_EQ(importer.m_Rows[2001][TransColumnDtTrade], "03/06/2009 09:16:40");
    EXPECT_EQ(importer.m_Rows[2499][TransColumnDtTrade], "03/06/2009 09:20:49");
  }
}

TEST_F(TransImportCommitTest, ALostTransactionLeavesTheTableAsItWas) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name) values (0, 1, 1, 1000000, 1000000, '2009-03-05 10:00:00', 1000000, 1, "
      "'IBM')"));
  // A row that fails as a deadlock would: the server has rolled back.
  ASSERT_TRUE(qmtest::Exec("create trigger lost_rows before insert on trans_table for each row "
                           "if new.trans_qty = 7000000 then signal sqlstate '40001' set mysql_errno = 1213, "
                           "message_text = 'deadlock'; end if"));
  HTransImporter importer;
  std::vector<HRow> file;
  for (int i = 0; i < 5000; ++i) file.push_back(Trade("3/6/2009", "Buy", i == 4321 ? "7" : "1", "IBM", "80", "80"));
  Prepare(importer, file);
  EXPECT_FALSE(importer.CommitImport());
  ASSERT_TRUE(qmtest::Exec("drop trigger lost_rows"));
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_TRUE(engine.queued.empty());
  EXPECT_FALSE(Regrouped());
}

// The times and statement values of a later part of the rows, made beside
// the storing of the part before it, fail as an allocation failure would:
// the import fails with what failed, nothing of it is stored (the
// transaction rolls back) and nothing is applied or regrouped; the same
// import without the failure is stored whole.
TEST_F(TransImportCommitTest, AFailureBesideTheStoringFailsTheImportAndStoresNothing) {
  ASSERT_TRUE(qmtest::Exec(
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_dttrade, "
      "trans_total, acct_id, sym_name) values (0, 1, 1, 1000000, 1000000, '2009-03-05 10:00:00', 1000000, 1, "
      "'IBM')"));
  std::vector<HRow> file;
  for (int i = 0; i < 2500; ++i) file.push_back(Trade("3/6/2009", "Buy", "1", "IBM", "80", "80"));
  static std::atomic<int> failedAt{-1};
  // The part after the first (the last is the one after that).
  HTransImporter::SetPartHook([](std::size_t firstRow) {
    if (firstRow == 1000) {
      failedAt = static_cast<int>(firstRow);
      throw std::bad_alloc();
    }
  });
  HTransImporter importer;
  Prepare(importer, file);
  EXPECT_FALSE(importer.CommitImport());
  HTransImporter::SetPartHook(nullptr);
  EXPECT_EQ(failedAt.load(), 1000);
  EXPECT_FALSE(importer.WasCanceled());
  EXPECT_EQ(importer.StoreError(), "There was not enough memory to prepare the transactions for storing.");
  EXPECT_FALSE(Database::Instance()->InTransaction());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "1");
  EXPECT_TRUE(engine.queued.empty());
  EXPECT_FALSE(Regrouped());

  HTransImporter again;
  Prepare(again, file);
  EXPECT_TRUE(again.CommitImport());
  EXPECT_TRUE(again.StoreError().empty());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "2501");
  EXPECT_TRUE(Regrouped());
}

void FailEveryMatching(const std::string&) { throw std::bad_alloc(); }

// The regroup after the rows are committed fails, as an allocation failure
// would: the rows stay stored, once, the commit succeeds with what failed
// after it, and the grouping waits to be rebuilt whole by its next use.
TEST_F(TransImportCommitTest, ARegroupThatFailsAfterTheStoringKeepsTheRowsAndTellsWhatFailed) {
  // The client's trades are what the regroup reads.
  ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  groups->LoadGroups();
  engine.queued.clear();
  std::vector<HRow> file;
  for (int i = 0; i < 3000; ++i) file.push_back(Trade("3/6/2009", "Buy", "1", "IBM", "80", "80"));
  HTransImporter importer;
  Prepare(importer, file);
  HGroupManager::SetMatchHook(&FailEveryMatching);
  const bool committed = importer.CommitImport();
  HGroupManager::SetMatchHook(nullptr);
  EXPECT_TRUE(committed);
  EXPECT_TRUE(importer.StoreError().empty());
  EXPECT_EQ(importer.FollowUpError(), "there was not enough memory");
  EXPECT_FALSE(Database::Instance()->InTransaction());
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "3000");
  EXPECT_EQ(engine.queued, (std::vector<std::string>{"IBM 03/06/2009 09:00:00", "IBM "}));
  EXPECT_TRUE(groups->IsRegroupAllPending());

  // The next use rebuilds the grouping from every stored trade.
  EXPECT_TRUE(groups->RegroupIfDirty());
  EXPECT_FALSE(groups->IsRegroupAllPending());
  EXPECT_TRUE(Regrouped());
  // A commit without the failure tells nothing after it.
  HTransImporter again;
  Prepare(again, {Trade("3/7/2009", "Buy", "1", "IBM", "80", "80")});
  EXPECT_TRUE(again.CommitImport());
  EXPECT_TRUE(again.FollowUpError().empty());
}

class ServicesImportTest : public TransImportCommitTest {
 protected:
  std::string BrokerFile() const {
    return std::filesystem::path(QM_IMPORT_FIXTURES).parent_path().parent_path() / "services/fixtures/qm_transaction.csv";
  }
};

TEST_F(ServicesImportTest, ABrokerFileIsImportedAndTheLogIsWhereTheMessageSays) {
  const std::string folder = GetImportExportFolder();
  EXPECT_EQ(folder, GetProgramFolder() + "/qm_data_files/Logs/Import_Export/");
  EXPECT_EQ(GetLogsFolder(), GetProgramFolder() + "/qm_data_files/Logs/");
  std::filesystem::remove_all(GetLogsFolder());
  qmtest::RecordingProgress progress;
  HTransImporter importer;
  ASSERT_TRUE(importer.ImportWithServices(BrokerFile(), "1", "Main"));

  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  const auto& shown = qmtest::Messages().Messages()[0];
  // What was stored is counted; the row of an unknown action that gave no
  // transaction is told, under a warning.
  EXPECT_EQ(shown.text, "File Import Successful.\n7 of 7 transactions were stored.\n1 line of the file gave no "
                        "transaction (named in the log).\n\nFor details, see log in: " + folder);
  EXPECT_EQ(shown.flags & platform::kMbIconWarning, platform::kMbIconWarning);
  int logs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("Main-", 0) == 0 && entry.path().extension() == ".log") ++logs;
  EXPECT_EQ(logs, 1);
  EXPECT_NE(qmtest::ScalarOf("select count(*) from trans_table"), "0");
  EXPECT_EQ(progress.Window().Captions(), (std::vector<std::string>{"Importing File..."}));
  const std::vector<int> percents = progress.Window().Percents();
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.front(), 0);
  EXPECT_EQ(percents.back(), 100);
  const std::vector<std::string> texts = progress.Window().Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Import Complete. Refreshing data..."), texts.end());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(ServicesImportTest, AFailedImportIsReportedAndStillReloads) {
  const std::string notBroker = std::string(QM_IMPORT_FIXTURES) + "/investments.qif";
  struct Case {
    const char* name;
    bool refuseWorker;
  };
  for (const Case& c : {Case{"not a broker file", false}, Case{"no worker", true}}) {
    qmtest::Messages().Clear();
    reloads = refreshes = 0;
    RefusingRunner refusing;
    if (c.refuseWorker) platform::SetProgressRunner(&refusing);
    HTransImporter importer;
    const bool ok = importer.ImportWithServices(c.refuseWorker ? BrokerFile() : notBroker, "1", "Main");
    platform::SetProgressRunner(nullptr);
    EXPECT_FALSE(ok) << c.name;
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << c.name;
    const auto& shown = qmtest::Messages().Messages()[0];
    EXPECT_EQ(shown.text, "File Import Failed.\nFor details, see log in: " + GetImportExportFolder()) << c.name;
    EXPECT_EQ(shown.caption, "Error") << c.name;
    EXPECT_EQ(shown.flags & platform::kMbIconWarning, platform::kMbIconWarning) << c.name;
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table"), "0") << c.name;
    EXPECT_EQ(reloads, 1) << c.name;
    EXPECT_EQ(refreshes, 1) << c.name;
  }
}

}  // namespace
