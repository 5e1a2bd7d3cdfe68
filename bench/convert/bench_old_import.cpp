// The previous version's data brought in: an old data set of 100,000 trades
// over 2,000 symbols in 10 accounts with 40,000 pairs, its database and
// grouping files enciphered in the older form, through the File menu's
// import of old data (HDataManager::ImportOldData, the location page
// answered by a script). Each run times
//   (a) the conversion (getOldAsNewDB),
//   (b) the import of the converted tree into the store (ImportOldData with
//       the tree already converted: the brokers, the accounts, symbols and
//       trades row by row as the import notes them, the pairs), and
//   (c) both, the whole import as a user waits for it,
// and prints their medians. The floor of (b): the rows the import stored, of
// every table, as 500-row INSERTs in one transaction into a fresh database.
// The floor of the conversion: deciphering its two files with the library
// alone. (c) is set against the two floors together. Also the process's peak
// memory during the first conversion. Arguments: [runs] [nosync];
// QM_BENCH_DIVISOR divides the size.
//
// Targets: (b) at most 1.5 times its floor; peak under 700 MB.
#include <cryptopp/default.h>
#include <cryptopp/filters.h>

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

// The first value of a select's first row, as the server sends it; empty when
// refused.
std::string Scalar(const std::string& sql) {
  std::string value;
  qmbench::RawSelectEach(sql, [&](char** row, unsigned count) {
    if (value.empty() && count > 0 && row[0]) value = row[0];
  });
  return value;
}

// Deciphers the files as the conversion must, with the library alone:
// milliseconds, or -1 when a file does not decipher.
double TimedDecipher(const std::vector<oldstore::Bytes>& files) {
  const auto t0 = Clock::now();
  try {
    for (const oldstore::Bytes& file : files) {
      std::string plain;
      CryptoPP::StringSource source(
          file.data(), file.size(), true,
          new CryptoPP::LegacyDecryptorWithMAC(qmconvert::kOldFilePassphrase, new CryptoPP::StringSink(plain)));
      if (plain.empty()) return -1;
    }
  } catch (const CryptoPP::Exception&) {
    return -1;
  }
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
  std::vector<oldstore::Bytes> enciphered;
  {
    const olddata::DataSet set = olddata::LargeDataSet(kTrades, kSymbols, kAccounts, kPairs);
    enciphered.push_back(oldstore::LegacyEncipher(olddata::DatabaseBytes(set), qmconvert::kOldFilePassphrase));
    enciphered.push_back(oldstore::LegacyEncipher(olddata::GroupingBytes(set), qmconvert::kOldFilePassphrase));
    fileBytes = static_cast<long>(enciphered[0].size());
    olddata::WriteBytes(dbPath, enciphered[0]);
    olddata::WriteBytes(home + "/old.bk2", enciphered[1]);
    olddata::WriteText(home + "/brk.xml", olddata::BrokerListText({{1010, "Broker"}}));
  }
  ImportPage page(dbPath, home + "/brk.xml");
  SetWizardPageHost(&page);
  const long beforeKb = PeakKb();

  // Each run converts, then hands the converted tree to the File menu's
  // import through the converter it calls.
  HTag* converted = nullptr;
  HDataManager::SetOldDataConverter([&converted] {
    HTag* tree = converted;
    converted = nullptr;
    return tree;
  });
  std::vector<double> converts, imports, wholes, bares, deciphers;
  long convertPeakKb = 0;
  std::size_t trades = 0, groups = 0;
  for (int run = 0; run < runs; ++run) {
    if (!Fresh(db)) return qmbench::PlainError("a fresh database could not be made");
    const auto t0 = Clock::now();
    converted = ImpSingleUData().getOldAsNewDB();
    const auto t1 = Clock::now();
    if (!converted) {
      return qmbench::PlainError(("conversion failed: " + ImpSingleUData::GetLastFailure()).c_str());
    }
    if (run == 0) {
      convertPeakKb = PeakKb();
      for (HTag* t : converted->GetChildren("table")) {
        if (t->GetAttribute("name") == "trans_table") trades = t->GetChildren("element").size();
        if (t->GetAttribute("name") == "grp_table") groups = t->GetChildren("element").size();
      }
    }
    const bool ok = HDataManager::Instance()->ImportOldData(false);
    const auto t2 = Clock::now();
    if (!ok) return qmbench::PlainError("import failed");
    if (!HDataManager::Instance()->GetImportNotes().empty())
      return qmbench::PlainError(("the import left rows out: " + HDataManager::Instance()->GetImportNotes()[0]).c_str());
    converts.push_back(Ms(t0, t1));
    imports.push_back(Ms(t1, t2));
    wholes.push_back(Ms(t0, t2));
  }
  HDataManager::SetOldDataConverter(nullptr);
  if (std::to_string(trades) != Scalar("select count(*) from trans_table") ||
      std::to_string(groups) != Scalar("select count(*) from grp_table"))
    return qmbench::PlainError("the import did not store every converted trade and pair");
  const std::vector<std::string> floorStatements = StoredRowsAsInserts();
  if (floorStatements.empty()) return qmbench::PlainError("the stored rows could not be read back for the floor");
  for (int run = 0; run < runs; ++run) {
    if (!Fresh(db)) return qmbench::PlainError("a fresh database could not be made");
    const double ms = TimedStatements(db, floorStatements);
    if (ms < 0) return qmbench::PlainError("the floor's statements were refused");
    bares.push_back(ms);
    const double deciphered = TimedDecipher(enciphered);
    if (deciphered < 0) return qmbench::PlainError("the conversion's floor could not decipher the files");
    deciphers.push_back(deciphered);
  }
  SetWizardPageHost(nullptr);
  const double bare = Median(bares);
  const double decipher = Median(deciphers);
  const double convert = Median(converts), import = Median(imports), whole = Median(wholes);
  std::printf("old data set: %d trades, %d symbols, %d accounts, %d pairs; database file %.1f MB (older cipher)\n",
              kTrades, kSymbols, kAccounts, kPairs, fileBytes / 1048576.0);
  std::printf("converted rows: %zu trades, %zu groups (medians of %d runs)\n", trades, groups, runs);
  std::printf("floor of the import (the stored rows of every table as 500-row INSERTs, one transaction): %.0f ms\n",
              bare);
  std::printf("floor of the conversion (deciphering its two files, the library alone): %.0f ms\n", decipher);
  std::printf("(a) conversion, getOldAsNewDB: %.0f ms, %.2fx its floor\n", convert, convert / decipher);
  std::printf("(b) import into the store, ImportOldData of the converted tree: %.0f ms, %.2fx its floor "
              "(target 1.5: %s)\n",
              import, import / bare, import <= 1.5 * bare ? "met" : "not met");
  std::printf("(c) conversion + import: %.0f ms, %.2fx the two floors (%.0f ms)\n", whole, whole / (bare + decipher),
              bare + decipher);
  std::printf("peak memory: %.0f MB after writing the files, %.0f MB after the first conversion\n", beforeKb / 1024.0,
              convertPeakKb / 1024.0);
  HDataManager::Destroy();
  HSymbolCache::Destroy();
  HSession::Destroy();
  qmbench::EndPlainRun(plain);
  return 0;
}
