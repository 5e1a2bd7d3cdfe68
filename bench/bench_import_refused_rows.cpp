// An import that leaves rows out against the same import that leaves none
// out: a file of 2,000 trades of CS in the program's own layout, imported
// through the wizard's steps (BuildRows, Parse, the amount check and
// CommitImport) into a home where 5,000 CS were bought, split on 06/01/2012
// and merged into CT on 09/04/2012, and a Journal Out takes part of the lot
// of CT the merger made. Every buy of the file (dated before the split) is
// stored; each of its sales of 1 CS would shrink the lot the Journal Out
// holds, so the re-apply at the commit refuses it and the import leaves it
// out and names it.
//
// The benchmark's argument is the number of such sales among the 2,000 rows
// (0, 1, 10, 500 and 1,000); the rest are buys. The lot holds more than all
// the sales: one probe finds them. (A file that sells more than the held lot
// holds costs one more store and probe for each lot's worth of sales: the
// sales past it take the file's own buys until the earlier ones are gone.) Its floor is the same import
// with none refused: 2,000 buys into the same home. Each figure is the
// import's time; the counter "ratio" is that time over the floor's.
// Target: each within 3 times the floor.
//
// The set-up (the home, its actions and the Journal Out) is refused loudly,
// and so is an import that stores or leaves out other rows than it should.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"
#include "bench/OwnLayoutImport.h"
#include "core/EnumTypes.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/events/EventRecord.h"
#include "model/events/EventTable.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"

namespace {

using Clock = std::chrono::steady_clock;

int Rows() { return qmbench::Size(2000, 20); }

// The sales among the rows for the full-size count asked: at least one when
// any is asked.
int Sales(int asked) {
  if (asked <= 0) return 0;
  return std::max(1, static_cast<int>(static_cast<long long>(asked) * Rows() / 2000));
}

CorpActionRow Action(int type, const std::string& symbol, const std::string& target, const std::string& day) {
  CorpActionRow row;
  row.Set(CorpActionRow::kEventType, std::to_string(type));
  row.Set(CorpActionRow::kSymName, symbol);
  row.Set(CorpActionRow::kSymNameTo, target);
  row.Set(CorpActionRow::kEventDate, day);
  row.Set(CorpActionRow::kCaRecordDate, day);
  row.Set(CorpActionRow::kCaSeqNum, "1");
  row.Set(CorpActionRow::kEventMultiple, type == CorpEventTypeSplit ? "2" : "1");
  row.Set(CorpActionRow::kEventDivisor, "1");
  row.Set(CorpActionRow::kFracMgmtType, "0");
  return row;
}

// A fresh home with the account, CS bought, its split and merger applied and
// the Journal Out on the lot of CT the merger made, under the running
// engine; false with the reason when any of it is refused.
bool Home(std::string& failure) {
  if (!qmbench::StartSharedDatabase()) {
    failure = "database start failed";
    return false;
  }
  StopEngine();
  Database* db = Database::Instance();
  if (!qmbench::FreshWithBenchAccount(db) ||
      !db->Execute(
          "insert into sym_table (sym_name, sym_research, sym_type) values ('CS', 'CS', 0), ('CT', 'CT', 0)")) {
    failure = "the home, its account or its symbols were refused";
    return false;
  }
  DBQueryResult client;
  if (!db->Select("select client_name from client_table where client_id = 1", client) || client.size() != 1) {
    failure = "the client was not found";
    return false;
  }
  HSymbolCache::Destroy();
  if (!StartEngine(client[0][0])) {
    failure = "the engine did not start";
    return false;
  }
  TransRecord bought;
  bought.Set(TransColumnAction, std::to_string(TransActionBuy));
  bought.Set(TransColumnPos, std::to_string(TransPosOfAction(TransActionBuy)));
  bought.Set(TransColumnType, std::to_string(std::max(0, TransTypeOfAction(TransActionBuy))));
  bought.Set(TransColumnQty, "5000");
  bought.Set(TransColumnUnitPrice, "40");
  bought.Set(TransColumnDtTrade, "2012-01-10 10:00:00");
  bought.Set(TransColumnTotal, "200000");
  bought.Set(TransColumnAcctId, "1");
  bought.Set(TransColumnSymName, "CS");
  HTransDAO store;
  if (!store.Insert(bought)) {
    failure = "the buy of CS was refused";
    return false;
  }
  for (CorpActionRow row : {Action(CorpEventTypeSplit, "CS", "CS", "06/01/2012"),
                            Action(CorpEventTypeMerge, "CS", "CT", "09/04/2012")})
    if (!CorpEventTable::Instance()->insert(row)) {
      failure = "the split or the merger of CS was refused";
      return false;
    }
  NotifyStoredChange({"CS", "CT"});
  DBQueryResult made;
  if (!db->Select("select c.open_trans_id from ca_trans_table c, trans_table t where t.trans_id = c.open_trans_id "
                  "and t.sym_name = 'CT'",
                  made, false, false, false) ||
      made.size() != 1) {
    failure = "the merger made no lot of CT";
    return false;
  }
  JournalEventRecord journal;
  journal.Set(EventRecord::kTransId, Trim(made[0][0]));
  journal.Set(EventRecord::kEventType, "0");
  journal.Set(EventRecord::kEventDate, "10/01/2012 12:00:00");
  journal.Set(EventRecord::kEventQty, "50");
  journal.Set(EventRecord::kSymbol, "CT");
  EventTable events;
  if (!events.InsertJournalEvent(journal)) {
    failure = "the Journal Out of CT was refused";
    return false;
  }
  NotifyStoredChange({"CT"});
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->TakeNotices();
  return true;
}

// The file: `sales` sales of 1 CS spread among buys of CS, all before the
// split; its path.
std::string WriteFile(int sales) {
  const int rows = Rows();
  const std::string path = qmbench::Home() + "/refused_rows.csv";
  std::ofstream out(path, std::ios::binary);
  out << "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,"
         "Fed. Tax,Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note\r\n";
  // Every rows/sales-th row a sale, from the middle of the first stride.
  const int stride = sales > 0 ? rows / sales : rows + 1;
  int written = 0;
  for (int i = 0; i < rows; ++i) {
    const bool sale = sales > 0 && written < sales && i % stride == stride / 2;
    if (sale) ++written;
    const int day = 1 + (i / 40) % 28;
    const int month = 2 + (i / (40 * 28)) % 4;
    const int second = i % 40;
    char date[32], settle[32];
    std::snprintf(date, sizeof date, "%02d/%02d/2012 10:%02d:%02d", month, day, second / 60, second % 60);
    std::snprintf(settle, sizeof settle, "%02d/%02d/2012 00:00:00", month, day);
    const double price = 20.0 + (i % 13) * 0.25;
    const int qty = sale ? 1 : 1 + i % 7;
    out << date << ',' << settle << ',' << (sale ? "Sell" : "Buy") << ',' << qty << ",CS,CS Inc,"
        << FormatNumber(price, true, 2, false) << ",0.00,0.00,0.00,0.00,0.00,0.00,\"" << (sale ? "" : "-")
        << FormatNumber(qty * price, true, 2, false) << "\",Bench,,\r\n";
  }
  return path;
}

// One import of a file with `sales` refused sales into a fresh home: its
// time in seconds, or a negative number with the reason when the set-up
// was refused or the import stored or left out other rows than it should.
double TimedImport(int sales, std::string& failure) {
  if (!Home(failure)) return -1;
  const std::string path = WriteFile(sales);
  Database* db = Database::Instance();
  int leftOut = -1;
  const auto start = Clock::now();
  const bool stored = qmbench::ImportOwnLayoutFile(
      db, path, platform::ProgressReport(), [](const char*) {}, nullptr,
      [&leftOut](const HTransImporter& importer) { leftOut = importer.GetLeftOutCount(); });
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  DBQueryResult count;
  if (!stored || !db->Select("select count(*) from trans_table where acct_id = 1 and sym_name = 'CS' and "
                             "trans_dttrade > '2012-02-01' and trans_dttrade < '2012-06-01' and trans_id not in "
                             "(select open_trans_id from ca_trans_table where open_trans_id is not null) and "
                             "trans_id not in (select close_trans_id from ca_trans_table where close_trans_id is not "
                             "null)",
                             count, false, false, false) ||
      count.size() != 1) {
    failure = "the import of " + std::to_string(Rows()) + " rows with " + std::to_string(sales) + " refused failed";
    return -1;
  }
  const long long expected = Rows() - sales;
  if (StrToInt64(count[0][0]) != expected || leftOut != sales) {
    failure = "the import stored " + Trim(count[0][0]) + " rows and left out " + std::to_string(leftOut) +
              " where " + std::to_string(expected) + " and " + std::to_string(sales) + " were due";
    return -1;
  }
  return seconds;
}

void StopHome() {
  StopEngine();
  HSymbolCache::Destroy();
  DestroyGroupManager();
  if (Database* db = Database::Instance()) db->ReCreateDB();
}

// Each side is the least of this many imports, the two taken in turn, so
// that a passing stall of the machine weighs on neither.
constexpr int kRuns = 3;

void BM_ImportRefusedRows(benchmark::State& state) {
  const int sales = Sales(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string failure;
    double floor = -1, seconds = -1;
    for (int run = 0; run < kRuns; ++run) {
      const double floorRun = TimedImport(0, failure);
      if (floorRun < 0 || qmbench::RefusalAsked("floor")) {
        StopHome();
        qmbench::Refused(state, failure.empty() ? "the floor was refused for the smoke run" : failure);
        return;
      }
      const double runSeconds = sales > 0 ? TimedImport(sales, failure) : floorRun;
      StopHome();
      if (runSeconds < 0) {
        qmbench::Refused(state, failure);
        return;
      }
      floor = floor < 0 ? floorRun : std::min(floor, floorRun);
      seconds = seconds < 0 ? runSeconds : std::min(seconds, runSeconds);
    }
    state.SetIterationTime(seconds);
    state.counters["seconds"] = seconds;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? seconds / floor : 0.0;
    std::printf("import of %d rows, %d refused: %.3f s, none refused %.3f s (least of %d each), ratio %.2f "
                "(target 3)\n",
                Rows(), sales, seconds, floor, kRuns, floor > 0 ? seconds / floor : 0.0);
    std::fflush(stdout);
  }
}

}  // namespace

BENCHMARK(BM_ImportRefusedRows)
    ->Arg(0)
    ->Arg(1)
    ->Arg(10)
    ->Arg(500)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
