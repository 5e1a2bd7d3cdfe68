// The OFX/QFX file import page's Finish: a statement of one and of 200
// purchases parsed and stored into an account that holds 20,000 trades, 8,000
// of them tied to corporate actions (4,000 link rows, each naming the lot an
// action closed and the lot it opened), with the page's count of what the
// import stored before and after it. The engine's start applies the splits
// to the set-up as the program would (storing what each makes of the lots it
// finds); the account as it then stands is the one imported into.
//
// The program runs as it does for the user: client 1 chosen, the
// corporate-action engine and the groupings in place, so each commit applies
// its symbols' actions again and each change is regrouped.
//
// The floor: the same trades typed through the transaction store's own
// insert (HTransDAO::Insert, one record at a time, as the trade sheet stores
// a typed trade), all in one database transaction, commit (with its re-apply)
// included, then the regroup the sheet runs after it. The import is timed
// the same way: its Finish and the regroup after it. Both start from the
// same account: what each stored is deleted again before the next run. The import and the floor run three times each, in turn; each
// figure is the least of its runs.
//
// The set-up is checked (the trades and links are there, the statement's
// rows are stored and the page counted each of them), and so is the floor;
// either refused ends the run with ERROR.
//
// Counters: the import's time, the floor's, their ratio. Target: a ratio of
// at most 2 for both statements.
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
#include "import/ofx/CImportOfxDlg.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

const int kTrades = qmbench::Size(20000, 200);
const int kLinks = qmbench::Size(4000, 40);
constexpr int kSymbols = 200;
constexpr int kRuns = 3;
// The account once the engine's start has applied the actions to the set-up
// (it stores what each split makes of the lots it finds): its trades and the
// highest trade id; what a run stores lies above it.
long long g_baseTrades = 0;
long long g_baseMaxId = 0;
long long g_baseLinks = 0;
// The statement's security: stored already, as a held symbol is.
const char* const kOfxSymbol = "OFXB";
const char* const kOfxCusip = "999999101";

std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "H%03d", s);
  return name;
}

// The account's trades, the actions and their link rows; false when the
// server refuses any of it or the rows are not all there.
bool FillAccount(Database* db) {
  if (!qmbench::FreshWithBenchAccount(db)) return false;
  std::vector<std::string> symbols;
  for (int s = 0; s < kSymbols; ++s)
    symbols.push_back("('" + SymbolName(s) + "', '" + SymbolName(s) + "', 0, NULL)");
  symbols.push_back(std::string("('") + kOfxSymbol + "', '" + kOfxSymbol + "', 0, '" + kOfxCusip + "')");
  if (!qmbench::InsertRows(db, "insert into sym_table (sym_name, sym_research, sym_type, sym_cusid) values ",
                           symbols))
    return false;
  // One split a symbol.
  std::vector<std::string> events;
  for (int s = 0; s < kSymbols; ++s)
    events.push_back("(" + std::to_string(s + 1) + ", 0, 2000000, 1000000, '2015-06-01 00:00:00', '" + SymbolName(s) +
                     "', '" + SymbolName(s) + "', 1, 1, '2015-06-01 00:00:00')");
  if (!qmbench::InsertRows(db,
                           "insert into corp_event_table (event_id, event_type, event_multiple, event_divisor, "
                           "event_date, sym_name, sym_name_to, ca_seq_num, ca_applied, ca_record_date) values ",
                           events))
    return false;
  // Trades 1 .. kTrades, a day apart, round the symbols.
  std::vector<std::string> trades;
  trades.reserve(kTrades);
  for (int t = 1; t <= kTrades; ++t) {
    const int day = t % 3000;
    char when[32];
    std::snprintf(when, sizeof when, "%04d-%02d-%02d 10:00:00", 2008 + day / 336, 1 + (day / 28) % 12,
                  1 + day % 28);
    trades.push_back("(" + std::to_string(t) + ", 0, 1, 1, 10000000, 20000000, 0, '" + when + "', 200000000, 1, '" +
                     SymbolName(t % kSymbols) + "', 'H-" + std::to_string(t) + "')");
  }
  if (!qmbench::InsertRows(db,
                           "insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                           "trans_unitprice, trans_commission, trans_dttrade, trans_total, acct_id, sym_name, "
                           "trans_note_id) values ",
                           trades))
    return false;
  // The lot an action closed and the lot it opened: 2 x kLinks trades tied.
  std::vector<std::string> links;
  for (int l = 1; l <= kLinks; ++l) {
    const int closed = l, opened = kLinks + l;
    links.push_back("(" + std::to_string(closed % kSymbols + 1) + ", " + std::to_string(closed) + ", " +
                    std::to_string(opened) + ", " + std::to_string(closed) + ")");
  }
  if (!qmbench::InsertRows(
          db, "insert into ca_trans_table (event_id, close_trans_id, open_trans_id, orig_trans_id) values ", links))
    return false;
  DBQueryResult count;
  return db->Select("select (select count(*) from trans_table where acct_id = 1), (select count(*) from "
                    "ca_trans_table)",
                    count, false, false, false) &&
         count.size() == 1 && count[0].size() == 2 && count[0][0] == std::to_string(kTrades) &&
         count[0][1] == std::to_string(kLinks);
}

// A statement of `rows` purchases of the held symbol; its path.
std::string WriteStatement(int rows) {
  std::string text =
      "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO"
      "</STATUS><DTSERVER>20240110</SONRS></SIGNONMSGSRSV1><INVSTMTMSGSRSV1><INVSTMTTRNRS><TRNUID>1<STATUS><CODE>0"
      "<SEVERITY>INFO</STATUS><INVSTMTRS><DTASOF>20240110<CURDEF>USD<INVACCTFROM><BROKERID>bench.example"
      "<ACCTID>B-1</INVACCTFROM><INVTRANLIST><DTSTART>20240101<DTEND>20240110";
  for (int r = 0; r < rows; ++r) {
    char when[32];
    std::snprintf(when, sizeof when, "202401%02d%02d%02d00", 2 + r / 100, 9 + (r / 10) % 7, (r % 10) * 5);
    text += "<BUYSTOCK><INVBUY><INVTRAN><FITID>OFX-" + std::to_string(rows) + "-" + std::to_string(r) +
            "<DTTRADE>" + when + "</INVTRAN><SECID><UNIQUEID>" + kOfxCusip +
            "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>10<UNITPRICE>12.5<COMMISSION>1<TOTAL>-126</INVBUY>"
            "<BUYTYPE>BUY</BUYSTOCK>";
  }
  text += std::string("</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST>"
                      "<STOCKINFO><SECINFO><SECID><UNIQUEID>") +
          kOfxCusip + "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>OFX BENCH<TICKER>" + kOfxSymbol +
          "</SECINFO></STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>\r\n";
  const std::string path = qmbench::Home() + "/statement-" + std::to_string(rows) + ".ofx";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The rows stored above the highest id of the set-up, read through the store.
bool ReadNewTrades(std::vector<TransRecord>& records) {
  DBQueryResult ids;
  if (!Database::Instance()->Select("select trans_id from trans_table where trans_id > " + std::to_string(g_baseMaxId) +
                                        " order by trans_id",
                                    ids, false, false, false))
    return false;
  records.clear();
  HTransDAO store;
  for (const HRow& row : ids) {
    TransRecord record;
    if (row.empty() || !store.GetTransaction(row[0], record)) return false;
    records.push_back(record);
  }
  return true;
}

// The account as the set-up left it, and the groupings with it.
bool TakeBackNewTrades(Database* db) {
  if (!db->Execute("delete from trans_table where trans_id > " + std::to_string(g_baseMaxId))) return false;
  HGroupManager* groups = GetGroupManager();
  if (!groups) return false;
  groups->MarkSymbolDirty(kOfxSymbol);
  groups->RegroupIfDirty();
  return true;
}

// What the user waits for after a store: the regroup of what it changed.
bool Regrouped() {
  HGroupManager* groups = GetGroupManager();
  if (!groups) return false;
  groups->RegroupIfDirty();
  return true;
}

// One Finish of the page; its seconds, or -1 when the statement was not
// stored whole and counted.
double TimedImport(Database* db, const std::string& path, int rows, std::string& failure) {
  CImportOfxDlg page;
  if (!page.LoadFile(path)) {
    failure = "the statement could not be loaded";
    return -1;
  }
  page.SelectAccountName("Bench");
  const auto t0 = Clock::now();
  page.OnFinish();
  const bool regrouped = Regrouped();
  const double seconds = Seconds(t0, Clock::now());
  if (!regrouped) {
    failure = "the groupings were not there to regroup";
    return -1;
  }
  DBQueryResult count;
  if (!page.HasEnded() || !db->Select("select count(*) from trans_table where acct_id = 1", count, false, false, false) ||
      count.size() != 1 || count[0][0] != std::to_string(g_baseTrades + rows)) {
    failure = "the statement was not stored whole (the account holds " +
              (count.size() == 1 && !count[0].empty() ? count[0][0] : std::string("?")) + " trades, " +
              std::to_string(g_baseTrades + rows) + " expected)";
    return -1;
  }
  if (page.GetImported().size() != 1 || page.GetImported()[0].trades != rows) {
    failure = "the page did not count the statement's " + std::to_string(rows) + " trades";
    return -1;
  }
  return seconds;
}

// The same trades through the store's insert in one transaction; seconds,
// or -1 when refused.
double TimedFloor(Database* db, const std::vector<TransRecord>& records) {
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return -1;
  HTransDAO store;
  for (const TransRecord& record : records) {
    std::unique_ptr<TransRecord> copy(record.Clone());
    if (!store.Insert(*copy)) {
      db->EndTransaction(2);
      return -1;
    }
  }
  if (!db->EndTransaction(1) || !Regrouped()) return -1;
  return Seconds(t0, Clock::now());
}

void BM_OfxStatementIntoLinkedAccount(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  if (!qmbench::StartSharedDatabase()) return qmbench::Refused(state, "database start failed");
  Database* db = Database::Instance();
  if (!FillAccount(db))
    return qmbench::Refused(state, "OfxStatement: the account's trades, actions and links were refused");
  if (!qmbench::StartImportEngine())
    return qmbench::Refused(state, "OfxStatement: the client, the engine or the groupings could not be started");
  struct Stop {
    ~Stop() {
      CorpActionEngine::DestroyInstance();
      DestroyGroupManager();
    }
  } stop;
  {
    DBQueryResult base;
    if (!db->Select("select count(*), max(trans_id), (select count(*) from ca_trans_table) from trans_table where "
                    "acct_id = 1",
                    base, false, false, false) ||
        base.size() != 1 || base[0].size() != 3)
      return qmbench::Refused(state, "OfxStatement: the account could not be counted after the start");
    g_baseTrades = StrToInt64(base[0][0]);
    g_baseMaxId = StrToInt64(base[0][1]);
    g_baseLinks = StrToInt64(base[0][2]);
    if (g_baseTrades < kTrades) return qmbench::Refused(state, "OfxStatement: the start left fewer trades than set up");
  }
  const std::string path = WriteStatement(rows);
  std::vector<double> imports, floors;
  std::vector<TransRecord> records;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      std::string failure;
      const double imported = TimedImport(db, path, rows, failure);
      if (imported < 0) return qmbench::Refused(state, "OfxStatement: " + failure);
      imports.push_back(imported);
      if (run == 0 && (!ReadNewTrades(records) || records.size() != static_cast<size_t>(rows)))
        return qmbench::Refused(state, "OfxStatement: the stored trades were not read back");
      if (!TakeBackNewTrades(db)) return qmbench::Refused(state, "OfxStatement: the imported trades stayed");
      if (qmbench::RefusalAsked("floor") && !qmbench::RefuseWrites(db, "trans_table", "insert"))
        return qmbench::Refused(state, "OfxStatement: the floor's refusal could not be set up");
      const double floor = TimedFloor(db, records);
      qmbench::AllowWrites(db, "trans_table", "insert");
      if (floor <= 0)
        return qmbench::Refused(state, "OfxStatement: the floor's inserts through the store were refused");
      floors.push_back(floor);
      if (!TakeBackNewTrades(db)) return qmbench::Refused(state, "OfxStatement: the floor's trades stayed");
    }
    state.SetIterationTime(*std::min_element(imports.begin(), imports.end()));
  }
  const double import = *std::min_element(imports.begin(), imports.end());
  const double floor = *std::min_element(floors.begin(), floors.end());
  state.counters["import_ms"] = import * 1000.0;
  state.counters["floor_ms"] = floor * 1000.0;
  state.counters["ratio"] = import / floor;
  std::printf("OFX statement of %d purchase%s into an account of %d trades (%d link rows of corporate actions): the "
              "page's Finish "
              "and regroup %.1f ms; floor (the same trades through the store's insert, one transaction, commit with its "
              "re-apply and the regroup included) %.1f "
              "ms; ratio %.2f (target 2); the least of %d runs each\n",
              rows, rows == 1 ? "" : "s", static_cast<int>(g_baseTrades), static_cast<int>(g_baseLinks), import * 1000.0, floor * 1000.0,
              import / floor,
              kRuns);
  std::filesystem::remove(path);
}
BENCHMARK(BM_OfxStatementIntoLinkedAccount)
    ->Arg(1)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
