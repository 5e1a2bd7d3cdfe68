// The previous version's data brought in: an old data set of 100,000 trades
// over 2,000 symbols in 10 accounts with 40,000 pairs, its database and
// grouping files enciphered in the older form. Prints
//   (a) the conversion (getOldAsNewDB, the location page answered by a
//       script) and
//   (b) the conversion plus the tag-tree import into a fresh database,
// each as the median of several runs with its ratio to a bare multi-row
// INSERT of the same 100,000 trans_table rows in one transaction, and the
// process's peak memory during the first conversion.
//
// Targets: (a) at most the bare insert; peak under 700 MB.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/PlainRun.h"
#include "convert/CFileBrowseDlg.h"
#include "convert/ConvertClasses.h"
#include "convert/ImpSingleUData.h"
#include "core/HTag.h"
#include "ledgerbase/Database.h"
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

constexpr int kTrades = 100000;
constexpr int kSymbols = 2000;
constexpr int kAccounts = 10;
constexpr int kPairs = 40000;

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

// The converted trades as the import stores them, sent as bare multi-row
// INSERTs in one transaction (accounts and symbols put in first, untimed).
double BareInsert(Database* db) {
  const olddata::DataSet set = olddata::LargeDataSet(kTrades, kSymbols, kAccounts, kPairs);
  std::string accounts =
      "insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, client_id, "
      "acct_start_cash) values ";
  for (int a = 1; a <= kAccounts; ++a)
    accounts += std::string(a > 1 ? ", " : "") + "(" + std::to_string(a) + ", 'Account " + std::to_string(a) +
                "', 0, 0, 1, 1010, 1, 0)";
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type) values ";
  for (std::size_t s = 0; s < set.symbols.size(); ++s)
    symbols += std::string(s ? ", " : "") + "('" + set.symbols[s].symbol + "', '" + set.symbols[s].symbol + "', 0)";
  if (!db->Execute(accounts) || !db->Execute(symbols)) return -1;
  const std::string head =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_dtsettle, trans_dtjrnl, trans_total, acct_id, sym_name) values ";
  std::vector<std::string> statements;
  std::string sql;
  for (std::size_t i = 0; i < set.trades.size(); ++i) {
    const olddata::Trade& t = set.trades[i];
    sql += sql.empty() ? head : ", ";
    const bool buy = t.code == 0;
    sql += std::string("(") + (buy ? "0, 1" : "2, 2") + ", 1, 10000000, 5500000, 0, '2009-12-31 23:59:00', " +
           "'2009-12-31 23:59:00', '2009-12-31 23:59:00', 55000000, " + std::to_string(t.acct) + ", '" + t.symbol +
           "')";
    if ((i + 1) % 500 == 0 || i + 1 == set.trades.size()) {
      statements.push_back(sql);
      sql.clear();
    }
  }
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
      std::fprintf(stderr, "conversion failed: %s\n", ImpSingleUData::GetLastFailure().c_str());
      return 1;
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
    if (!Fresh(db)) return 1;
    auto t0 = Clock::now();
    HTag* tree = ImpSingleUData().getOldAsNewDB();
    const bool ok = tree && HDataManager::Instance()->ImportTree(tree, "");
    fulls.push_back(Ms(t0, Clock::now()));
    if (!ok) {
      std::fprintf(stderr, "import failed\n");
      return 1;
    }
  }
  for (int run = 0; run < runs; ++run) {
    if (!Fresh(db)) return 1;
    const double ms = BareInsert(db);
    if (ms < 0) {
      std::fprintf(stderr, "bare insert failed\n");
      return 1;
    }
    bares.push_back(ms);
  }
  SetWizardPageHost(nullptr);
  const double bare = Median(bares);
  std::printf("old data set: %d trades, %d symbols, %d accounts, %d pairs; database file %.1f MB (older cipher)\n",
              kTrades, kSymbols, kAccounts, kPairs, fileBytes / 1048576.0);
  std::printf("converted rows: %zu trades, %zu groups\n", trades, groups);
  std::printf("bare insert of %d trans_table rows: %.0f ms (median of %d)\n", kTrades, bare, runs);
  std::printf("(a) getOldAsNewDB: %.0f ms, %.2fx the bare insert\n", Median(converts), Median(converts) / bare);
  std::printf("(b) getOldAsNewDB + ImportTree: %.0f ms, %.2fx the bare insert\n", Median(fulls), Median(fulls) / bare);
  std::printf("peak memory: %.0f MB after writing the files, %.0f MB after the first conversion\n", beforeKb / 1024.0,
              convertPeakKb / 1024.0);
  HDataManager::Destroy();
  HSymbolCache::Destroy();
  HSession::Destroy();
  qmbench::EndPlainRun(plain);
  return 0;
}
