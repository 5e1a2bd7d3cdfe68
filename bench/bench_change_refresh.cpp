// One change as the user waits for it, the refresh after it included, on a
// home of 100,000 trades in 200 symbols, each symbol with a split whose
// links tie 20,000 of the trades (10,000 link rows), the program started as
// it starts (StartEngine: the client chosen, the engine's start applying the
// splits to the set-up, the groupings opened, the year lists read):
//
// - ChangeRefreshOfxOneRow: an OFX statement of one purchase of a held
//   symbol, from the page's Finish through the importer's follow-up (the
//   symbols, the corporate actions, the grouping and the year lists brought
//   up to date) to the closing message. Floor: the same trade through the
//   store's insert in one transaction, its commit (with the re-apply) and
//   the regroup of its symbol.
// - ChangeRefreshSheetSave: one trade's quantity changed in the transaction
//   sheet and OK pressed (the sheet's store, commit and follow-up). Floor:
//   the same row through the store's modify in one transaction, its commit
//   and the regroup of its symbol.
//
// Each runs seven times beside its floor, in turn; the least of each is
// printed with the ratio (target 2). A refused set-up, change or floor ends
// the run with ERROR (QM_BENCH_REFUSE=floor refuses the floor's write).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BareInsert.h"
#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/BenchRefusal.h"
#include "bench/OwnLayoutImport.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "model/tax/HGroupManager.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/ChangeNotification.h"
#include "screens/EngineStartup.h"
#include "screens/edit/CAddTransPropDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const int kTrades = qmbench::Size(100000, 400);
const int kLinks = qmbench::Size(10000, 40);
constexpr int kSymbols = 200;
constexpr int kRuns = 7;
const char* const kOfxSymbol = "OFXC";
const char* const kOfxCusip = "999999103";
const char* const kSheetSymbol = "C007";

std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "C%03d", s);
  return name;
}

// The home as the set-up left it, once the engine's start applied the
// splits: the account's trades and the highest trade id.
long long g_baseTrades = 0;
long long g_baseMaxId = 0;
long long g_baseLinks = 0;

// The account's trades, the splits and their link rows, then the program's
// start; false when any of it is refused or the rows are not all there.
bool Ready(std::string& failure) {
  if (!qmbench::StartSharedDatabase()) {
    failure = "database start failed";
    return false;
  }
  StopEngine();
  Database* db = Database::Instance();
  if (!qmbench::FreshWithBenchAccount(db)) {
    failure = "the database could not be made anew";
    return false;
  }
  std::vector<std::string> symbols;
  for (int s = 0; s < kSymbols; ++s)
    symbols.push_back("('" + SymbolName(s) + "', '" + SymbolName(s) + "', 0, NULL)");
  symbols.push_back(std::string("('") + kOfxSymbol + "', '" + kOfxSymbol + "', 0, '" + kOfxCusip + "')");
  std::vector<std::string> events;
  for (int s = 0; s < kSymbols; ++s)
    events.push_back("(" + std::to_string(s + 1) + ", 0, 2000000, 1000000, '2015-06-01 00:00:00', '" + SymbolName(s) +
                     "', '" + SymbolName(s) + "', 1, 1, '2015-06-01 00:00:00')");
  // Buys and sales round the symbols, a day apart over nine years: every
  // fifth trade of a symbol sells what the one before it bought.
  std::vector<std::string> trades;
  trades.reserve(static_cast<size_t>(kTrades));
  for (int t = 1; t <= kTrades; ++t) {
    const int day = t % 3000;
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d 10:00:00", 2008 + day / 336, 1 + (day / 28) % 12,
                  1 + day % 28);
    const bool sale = t > 2 * kLinks && (t / kSymbols) % 5 == 4;
    trades.push_back("(" + std::to_string(t) + (sale ? ", 2, 2" : ", 0, 1") + ", 1, 10000000, 20000000, 0, '" + when +
                     "', 200000000, 1, '" + SymbolName(t % kSymbols) + "', 'C-" + std::to_string(t) + "')");
  }
  // The lot an action closed and the lot it opened.
  std::vector<std::string> links;
  for (int l = 1; l <= kLinks; ++l)
    links.push_back("(" + std::to_string(l % kSymbols + 1) + ", " + std::to_string(l) + ", " +
                    std::to_string(kLinks + l) + ", " + std::to_string(l) + ")");
  if (!qmbench::InsertRows(db, "insert into sym_table (sym_name, sym_research, sym_type, sym_cusid) values ",
                           symbols) ||
      !qmbench::InsertRows(db,
                           "insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, "
                           "event_date, sym_name, sym_name_to, ca_seq_num, ca_applied, ca_record_date) values ",
                           events) ||
      !qmbench::InsertRows(db,
                           "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                           "trans_unitprice, trans_commission, trans_dttrade, trans_total, acct_id, sym_name, "
                           "trans_note_id) values ",
                           trades) ||
      !qmbench::InsertRows(
          db, "insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values ", links)) {
    failure = "the account's trades, splits and links were refused";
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
  if (HGroupManager* groups = GetGroupManager()) groups->SetWashSale(true);
  ReloadManagers();
  DBQueryResult base;
  if (!db->Select("select count(*), max(trans_id), (select count(*) from ca_trans_table) from trans_table where "
                  "acct_id = 1",
                  base, false, false, false) ||
      base.size() != 1 || base[0].size() != 3) {
    failure = "the account could not be counted after the start";
    return false;
  }
  g_baseTrades = StrToInt64(base[0][0]);
  g_baseMaxId = StrToInt64(base[0][1]);
  g_baseLinks = StrToInt64(base[0][2]);
  if (g_baseTrades < kTrades || g_baseLinks < kLinks) {
    failure = "the start left fewer trades or links than set up";
    return false;
  }
  return true;
}

// The engine stopped and the database made anew, as the benchmarks after
// these in the same process expect to find it.
void Stop() {
  StopEngine();
  HSymbolCache::Destroy();
  DestroyGroupManager();
  if (Database* db = Database::Instance()) db->ReCreateDB();
}

// Stops the engine as Stop() does when a benchmark leaves, whichever way.
struct StopOnLeaving {
  ~StopOnLeaving() { Stop(); }
};

// A statement of one purchase of the held symbol; its path.
std::string WriteStatement() {
  const std::string text =
      std::string("OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0"
                  "<SEVERITY>INFO</STATUS><DTSERVER>20240110</SONRS></SIGNONMSGSRSV1><INVSTMTMSGSRSV1><INVSTMTTRNRS>"
                  "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS><DTASOF>20240110<CURDEF>USD"
                  "<INVACCTFROM><BROKERID>bench.example<ACCTID>C-1</INVACCTFROM><INVTRANLIST><DTSTART>20240101"
                  "<DTEND>20240110<BUYSTOCK><INVBUY><INVTRAN><FITID>OFXC-1<DTTRADE>20240102093000</INVTRAN><SECID>"
                  "<UNIQUEID>") +
      kOfxCusip +
      "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>12.5<COMMISSION>1<TOTAL>-126</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
      "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO>"
      "<SECID><UNIQUEID>" +
      kOfxCusip + "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>OFX BENCH<TICKER>" + kOfxSymbol +
      "</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>\r\n";
  const std::string path = qmbench::Home() + "/statement-refresh.ofx";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// What a run stored taken back (the trades above the set-up's), the
// grouping and the year lists with it.
bool TakeBack(Database* db, const std::string& symbol) {
  if (!db->Execute("delete from trans_table where trans_id > " + std::to_string(g_baseMaxId))) return false;
  NotifyRecordChanged(symbol);
  DataChanged();
  return true;
}

int AccountTrades(Database* db) {
  DBQueryResult count;
  if (!db->Select("select count(*) from trans_table where acct_id = 1", count, false, false, false) ||
      count.size() != 1 || count[0].empty())
    return -1;
  return StrToInt(count[0][0]);
}

// The floor: the records through the store in one transaction, its commit
// (the re-apply runs there) and the regroup of the symbol; seconds, -1 when
// refused.
double TimedStore(Database* db, std::vector<TransRecord>& records, bool insert, const std::string& symbol) {
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return -1;
  HTransDAO store;
  for (TransRecord& record : records) {
    if (!(insert ? store.Insert(record) : store.ModifyTransaction(record))) {
      db->EndTransaction(2);
      return -1;
    }
  }
  if (!db->EndTransaction(1)) return -1;
  HGroupManager* groups = GetGroupManager();
  if (!groups) return -1;
  groups->MarkSymbolDirty(symbol);
  groups->RegroupIfDirty();
  return Seconds(t0, Clock::now());
}

void Report(benchmark::State& state, const char* what, const std::vector<double>& figures,
            const std::vector<double>& floors, const char* floorWhat) {
  const double figure = *std::min_element(figures.begin(), figures.end());
  const double floor = *std::min_element(floors.begin(), floors.end());
  state.counters["change_ms"] = figure * 1000.0;
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = figure / floor;
  std::printf("%s on %lld trades (%lld link rows), the refresh included: %.1f ms; floor (%s) %.1f ms; ratio %.2f "
              "(target 2); the least of %d runs each\n",
              what, g_baseTrades, g_baseLinks, figure * 1000.0, floorWhat, floor * 1000.0, figure / floor, kRuns);
}

void BM_ChangeRefreshOfxOneRow(benchmark::State& state) {
  std::string failure;
  if (!Ready(failure)) return qmbench::Refused(state, "ChangeRefreshOfxOneRow: " + failure);
  StopOnLeaving stopping;
  Database* db = Database::Instance();
  const std::string path = WriteStatement();
  std::vector<double> imports, floors;
  std::vector<TransRecord> records;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      CImportOfxDlg page;
      if (!page.LoadFile(path)) return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the statement was not loaded");
      page.SelectAccountName("Bench");
      const auto t0 = Clock::now();
      page.OnFinish();
      const auto t1 = Clock::now();
      page.ImportTransactions();
      const auto t2 = Clock::now();
      const std::string followUp =
          HTransImporter::FollowStatementImport(page.StoredSymbols());
      const auto t3 = Clock::now();
      const double seconds = Seconds(t0, t3);
      std::printf("  run %d: the page's Finish %.1f ms, its files %.1f ms, the refresh %.1f ms\n", run,
                  Seconds(t0, t1) * 1000.0, Seconds(t1, t2) * 1000.0, Seconds(t2, t3) * 1000.0);
      if (!followUp.empty()) return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the refresh failed: " + followUp);
      if (!page.HasEnded() || AccountTrades(db) != g_baseTrades + 1 || page.GetImported().size() != 1 ||
          page.GetImported()[0].trades != 1)
        return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the statement was not stored and counted");
      imports.push_back(seconds);
      if (run == 0) {
        DBQueryResult ids;
        HTransDAO store;
        TransRecord record;
        if (!db->Select("select trans_id from trans_table where trans_id > " + std::to_string(g_baseMaxId), ids,
                        false, false, false) ||
            ids.size() != 1 || !store.GetTransaction(ids[0][0], record))
          return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the stored trade was not read back");
        records.assign(1, *std::unique_ptr<TransRecord>(record.Clone()));
      }
      if (!TakeBack(db, kOfxSymbol)) return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the import stayed");
      if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "trans_table", "insert"))
        return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the floor's refusal could not be set up");
      std::vector<TransRecord> copies = records;
      const double floor = TimedStore(db, copies, true, kOfxSymbol);
      qmbench::AllowWrites(db, "trans_table", "insert");
      if (floor <= 0 || AccountTrades(db) != g_baseTrades + 1)
        return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the floor's insert through the store was refused");
      floors.push_back(floor);
      if (!TakeBack(db, kOfxSymbol)) return qmbench::Refused(state, "ChangeRefreshOfxOneRow: the floor's trade stayed");
    }
    state.SetIterationTime(*std::min_element(imports.begin(), imports.end()));
  }
  Report(state, "OFX statement of one purchase", imports, floors,
         "the same trade through the store's insert, its commit with the re-apply and the regroup of its symbol");
  std::filesystem::remove(path);
}
BENCHMARK(BM_ChangeRefreshOfxOneRow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ChangeRefreshSheetSave(benchmark::State& state) {
  std::string failure;
  if (!Ready(failure)) return qmbench::Refused(state, "ChangeRefreshSheetSave: " + failure);
  StopOnLeaving stopping;
  Database* db = Database::Instance();
  // The latest purchase the user entered of a symbol with links.
  DBQueryResult id;
  if (!db->Select("select trans_id from trans_table where sym_name = '" + std::string(kSheetSymbol) +
                      "' and trans_pos = 1 and trans_id > " + std::to_string(2 * kLinks) + " and trans_id <= " +
                      std::to_string(kTrades) + " order by trans_dttrade desc, trans_id desc limit 1",
                  id, false, false, false) ||
      id.size() != 1 || id[0].empty() || id[0][0].empty())
    return qmbench::Refused(state, "ChangeRefreshSheetSave: the trade to change was not found");
  const std::string tradeId = id[0][0];
  using Page = CPropAddTransBasicPage;
  std::vector<double> saves, floors;
  int round = 0;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const std::string quantity = round++ % 2 ? "10" : "11";
      const auto t0 = Clock::now();
      CAddTransPropDlg sheet;
      sheet.SetMode(1, tradeId);
      if (!sheet.OnInitDialog()) return qmbench::Refused(state, "ChangeRefreshSheetSave: the sheet did not load");
      Page& page = sheet.BasicPage();
      page.OnTextChange(Page::kQuantityEdit, quantity);
      page.OnQuantityKillFocus();
      sheet.OnRecalculateButton();
      if (!sheet.OnOK()) return qmbench::Refused(state, "ChangeRefreshSheetSave: the sheet did not store the trade");
      saves.push_back(Seconds(t0, Clock::now()));
      HTransDAO store;
      TransRecord record;
      if (!store.GetTransaction(tradeId, record) || StrToDouble(record.Get(TransColumnQty)) != StrToDouble(quantity))
        return qmbench::Refused(state, "ChangeRefreshSheetSave: the sheet's change was not stored");
      // The same row stored again with the other quantity.
      record.Set(TransColumnQty, round % 2 ? "10" : "11");
      if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "trans_table", "update"))
        return qmbench::Refused(state, "ChangeRefreshSheetSave: the floor's refusal could not be set up");
      std::vector<TransRecord> records{record};
      const double floor = TimedStore(db, records, false, kSheetSymbol);
      qmbench::AllowWrites(db, "trans_table", "update");
      if (floor <= 0) return qmbench::Refused(state, "ChangeRefreshSheetSave: the floor's modify was refused");
      floors.push_back(floor);
      ++round;
    }
    state.SetIterationTime(*std::min_element(saves.begin(), saves.end()));
  }
  Report(state, "One trade's quantity changed in the transaction sheet", saves, floors,
         "the same row through the store's modify, its commit with the re-apply and the regroup of its symbol");
}
BENCHMARK(BM_ChangeRefreshSheetSave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
