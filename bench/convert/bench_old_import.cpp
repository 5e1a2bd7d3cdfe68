// The previous version's data brought in: an old data set of 100,000 trades
// over 2,000 symbols in 10 accounts with 40,000 pairs, its database and
// grouping files enciphered in the older form. Prints
//   (a) the conversion (getOldAsNewDB, the location page answered by a
//       script) and
//   (b) the conversion plus the tag-tree import into a fresh database,
// each as the median of several runs with its ratio to the floor: the rows
// the import stored, of every table, as multi-row INSERTs in one transaction
// into a fresh database; and the process's peak memory during the first
// conversion. Arguments: [runs] [nosync]; QM_BENCH_DIVISOR divides the size.
//
// Targets: (b) at most 1.5 times the floor; peak under 700 MB.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSize.h"
#include "bench/PlainRun.h"
#include "bench/RawSelect.h"
#include "convert/CFileBrowseDlg.h"
#include "convert/ConvertClasses.h"
#include "convert/ImpSingleUData.h"
#include "core/HTag.h"
#include "ledgerbase/DBCreator.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/WizardPage.h"
#include "tests/convert/OldDataSetWriter.h"

namespace {

using qmbench::Clock;
using qmbench::Median;
using qmbench::Ms;
using qmbench::PeakKb;

const int kTrades = qmbench::Size(100000, 400);
const int kSymbols = qmbench::Size(2000, 8);
constexpr int kAccounts = 10;
const int kPairs = qmbench::Size(40000, 100);

// Answers the location page with the data set's paths.
class ImportPage : public WizardPageHost {
 public:
  ImportPage(std::string db, std::string brk) : m_db(std::move(db)), m_brk(std::move(brk)) {}
  int ShowPage(WizardPageModel& page) override {
    auto* dlg = dynamic_cast<qmconvert::CFileBrowseDlg*>(&page);
    if (!dlg) return kAnswerCancel;
    dlg->SetDatabaseLocation(m_db);
    dlg->SetBrokerFilePath(m_brk);
    dlg->OnImport();
    return dlg->EndResult();
  }

 private:
  std::string m_db, m_brk;
};

bool Fresh(Database* db) {
  HDataManager::Destroy();
  HSymbolCache::Destroy();
  HSession::Destroy();
  return db->ReCreateDB() && HSession::Instance()->SelectClient("default");
}

// The floor: every row the import stored, read back raw (the server's own
// texts) and written as multi-row INSERT statements of 500 rows, table by
// table in the order of creation.  The rows a fresh database holds already
// (its seeds) are passed over by the server ("insert ignore").
std::vector<std::string> StoredRowsAsInserts() {
  std::vector<std::string> statements;
  for (const std::string& table : DBCreator::CreationOrder()) {
    std::string sql;
    int inStatement = 0;
    const bool read = qmbench::RawSelectEach("select * from " + table, [&](char** row, unsigned count) {
      sql += inStatement == 0 ? "insert ignore into " + table + " values (" : std::string(", (");
      for (unsigned i = 0; i < count; ++i)
        sql += std::string(i ? ", " : "") + (row[i] ? "'" + SqlEscape(row[i]) + "'" : std::string("NULL"));
      sql += ")";
      if (++inStatement == 500) {
        statements.push_back(std::move(sql));
        sql.clear();
        inStatement = 0;
      }
    });
    if (!read) return {};
    if (inStatement > 0) statements.push_back(std::move(sql));
  }
  return statements;
}

// The statements in one transaction, commit included: milliseconds, or -1
// when the server refuses one.
double TimedStatements(Database* db, const std::vector<std::string>& statements) {
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return -1;
  for (const std::string& s : statements)
    if (!db->Execute(s)) {
      db->EndTransaction(2);
      return -1;
    }
  if (!db->EndTransaction(1)) return -1;
  return Ms(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  qmbench::PlainRun plain;
  if (const int failed = qmbench::StartPlainRun(argc, argv, "/tmp/qm-bench-oldimport-XXXXXX", true, plain)) return failed;
  const int runs = plain.runs;
  const std::string& home = plain.home;
  Database* db = Database::Instance();

  const std::string dbPath = home + "/old.bk";
  long fileBytes = 0;
  {
    const olddata::DataSet set = olddata::LargeDataSet(kTrades, kSymbols, kAccounts, kPairs);
    const oldstore::Bytes bk = oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase);
    fileBytes = static_cast<long>(bk.size());
    olddata::WriteBytes(dbPath, bk);
    olddata::WriteBytes(home + "/old.bk2",
                        oldstore::LegacyEncipher(olddata::GroupingBytes(set), qmconvert::kOldFilePassphrase));
    olddata::WriteText(home + "/brk.xml", olddata::BrokerListText({{1010, "Broker"}}));
  }
  ImportPage page(dbPath, home + "/brk.xml");
  SetWizardPageHost(&page);
  const long beforeKb = PeakKb();

  std::vector<double> converts, fulls, bares;
  long convertPeakKb = 0;
  std::size_t trades = 0, groups = 0;
  for (int run = 0; run < runs; ++run) {
    auto t0 = Clock::now();
    std::unique_ptr<HTag> tree(ImpSingleUData().getOldAsNewDB());
    converts.push_back(Ms(t0, Clock::now()));
    if (!tree) {
      return qmbench::PlainError(("conversion failed: " + ImpSingleUData::GetLastFailure()).c_str());
    }
    if (run == 0) {
      convertPeakKb = PeakKb();
      for (HTag* t : tree->GetChildren("table")) {
        if (t->GetAttribute("name") == "trans_table") trades = t->GetChildren("element").size();
        if (t->GetAttribute("name") == "grp_table") groups = t->GetChildren("element").size();
      }
    }
  }
  for (int run = 0; run < runs; ++run) {
    if (!Fresh(db)) return qmbench::PlainError("a fresh database could not be made");
    auto t0 = Clock::now();
    HTag* tree = ImpSingleUData().getOldAsNewDB();
    const bool ok = tree && HDataManager::Instance()->ImportTree(tree, "");
    fulls.push_back(Ms(t0, Clock::now()));
    if (!ok) {
      return qmbench::PlainError("import failed");
    }
  }
  const std::vector<std::string> floorStatements = StoredRowsAsInserts();
  if (floorStatements.empty()) return qmbench::PlainError("the stored rows could not be read back for the floor");
  for (int run = 0; run < runs; ++run) {
    if (!Fresh(db)) return qmbench::PlainError("a fresh database could not be made");
    const double ms = TimedStatements(db, floorStatements);
    if (ms < 0) return qmbench::PlainError("the floor's statements were refused");
    bares.push_back(ms);
  }
  SetWizardPageHost(nullptr);
  const double bare = Median(bares);
  std::printf("old data set: %d trades, %d symbols, %d accounts, %d pairs; database file %.1f MB (older cipher)\n",
              kTrades, kSymbols, kAccounts, kPairs, fileBytes / 1048576.0);
  std::printf("converted rows: %zu trades, %zu groups\n", trades, groups);
  std::printf("floor (the stored rows of every table as 500-row INSERTs, one transaction): %.0f ms (median of %d)\n",
              bare, runs);
  std::printf("(a) getOldAsNewDB: %.0f ms, %.2fx the floor\n", Median(converts), Median(converts) / bare);
  std::printf("(b) getOldAsNewDB + ImportTree: %.0f ms, %.2fx the floor (target 1.5)\n", Median(fulls),
              Median(fulls) / bare);
  std::printf("peak memory: %.0f MB after writing the files, %.0f MB after the first conversion\n", beforeKb / 1024.0,
              convertPeakKb / 1024.0);
  HDataManager::Destroy();
  HSymbolCache::Destroy();
  HSession::Destroy();
  qmbench::EndPlainRun(plain);
  return 0;
}
