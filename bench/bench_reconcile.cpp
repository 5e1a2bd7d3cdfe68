// Speed of the reconcile dialog's model over one account-year of 20,000
// trades (20 symbols), in a client of its own on the shared server:
//   Load with All Types and "All Transactions" against the bare select of
//   the same rows (the server's rows copied into texts, nothing converted);
//   Save with every row ticked against the same 20,000 updates run bare in
//   one transaction.
// Printed: each figure, its floor and their ratio. Target: 2 at most.
#include <benchmark/benchmark.h>

#include "bench/BenchCheck.h"
#include "bench/BenchDatabase.h"
#include "bench/RawSelect.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "model/accounts/HSession.h"
#include "screens/maintenance/CReconcileTransDlg.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

constexpr int kClient = 23;
constexpr int kAccount = 230;
constexpr int kSymbols = 20;
// The fill, the checks and the messages all take the row count from here, so a changed size stays
// consistent between them.
int Trades() { return qmbench::Size(20000, 20); }

// Zero-padded to three digits: 0 gives RC000 and 19 gives RC019.
std::string SymbolName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "RC%03d", s);
  return name;
}

// Writes the client, its account and the symbols before the trades. The symbols matter to the
// floor as well: BareSelect joins on sym_name, so a trade without its symbol row would drop out of
// the count.
bool Fill(Database* db) {
  if (!db->Execute("insert into client_table (client_id, client_name, client_first, user_id) values (" +
                   std::to_string(kClient) + ", 'reconcile', 'bench', 1)") ||
      !db->Execute("insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, acct_tax, brok_id, "
                   "client_id, acct_start_cash) values (" +
                   std::to_string(kAccount) + ", 'Reconciled', 0, 0, 1, 1010, " + std::to_string(kClient) + ", 0)"))
    return false;
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type, sym_desc, sym_cusid) values ";
  for (int s = 0; s < kSymbols; ++s)
    symbols += std::string(s ? ", " : "") + "('" + SymbolName(s) + "', '" + SymbolName(s) +
               "', 0, 'Reconcile bench', '12345678" + std::to_string(s % 10) + "')";
  if (!db->Execute(symbols)) return false;
  const char* insert =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_dtsettle, trans_total, acct_id, sym_name, trans_note_user) values ";
  std::string sql;
  // The trades go in as one transaction. The failure path ends it with 2 and the success path with
  // 1, so no return leaves it open.
  if (!db->BeginTransaction()) return false;
  for (int i = 0; i < Trades(); ++i) {
    // Buys and sells in turn, spread over the year's days and hours.
    const bool buy = i % 2 == 0;
    char when[32];
    // Taking the day modulo 28 keeps it valid in every month, February included. Trade 13 falls on
    // 2010-02-02 at 15:13. Hours run from 9 to 15 and all dates stay inside 2010, the range that
    // both the dialog and BareSelect ask for.
    std::snprintf(when, sizeof when, "2010-%02d-%02d %02d:%02d:00", 1 + i % 12, 1 + (i / 12) % 28, 9 + i % 7,
                  i % 60);
    // Quantity and price are whole numbers scaled by 1,000,000. The total divides the quantity
    // back before multiplying, so it keeps that single scale: trade 0 is 10 at 20, stored as
    // 200,000,000. Trade 449 (99 at 69) reaches 6,831,000,000, which needs more than 32 bits.
    const long long qty = (10 + i % 90) * 1000000LL;
    const long long price = (20 + i % 50) * 1000000LL;
    // Every 500th trade opens a new insert statement and the others append a row to it. As 20 is
    // even, buys fall on the even-numbered symbols and sells on the odd ones. The noted trades,
    // one in ten, are all buys of RC000 or RC010.
    sql += (i % 500 ? ", (" : std::string(insert) + "(") + (buy ? "0, 1, 1, " : "1, 2, 1, ") + std::to_string(qty) +
           ", " + std::to_string(price) + ", 0, '" + when + "', '" + when + "', " +
           std::to_string(qty / 1000000 * price) + ", " + std::to_string(kAccount) + ", '" +
           SymbolName(i % kSymbols) + "', " + (i % 10 == 0 ? "'Unconfirmed review'" : "NULL") + ")";
    // The second condition sends a last batch shorter than 500; with 20 trades the only statement
    // goes out at i = 19.
    if (i % 500 == 499 || i + 1 == Trades()) {
      if (!db->Execute(sql)) {
        db->EndTransaction(2);
        return false;
      }
      sql.clear();
    }
  }
  return db->EndTransaction(1);
}

// Gives the position of the choice that carries this data value, or -1 if there is none.
// OnSelChangeKind is called with that position, not with the kind itself.
int IndexOf(const std::vector<CReconcileTransDlg::Choice>& choices, int data) {
  for (size_t i = 0; i < choices.size(); ++i)
    if (choices[i].first == data) return static_cast<int>(i);
  return -1;
}

// The floor of Load: the same columns of the same rows, as the server sends
// them.
bool BareSelect(double& seconds, size_t& rows) {
  const std::string sql =
      "select t.trans_dttrade, t.trans_action, t.trans_qty, t.sym_name, s.sym_desc, t.trans_unitprice, 0, "
      "t.trans_recon, 0, t.trans_baseadj + t.trans_exassadj, t.trans_total, t.trans_id, s.sym_cusid, "
      "t.trans_note_user from trans_table t, sym_table s where t.sym_name = s.sym_name and t.acct_id = " +
      std::to_string(kAccount) +
      " and t.trans_dttrade >= '2010-01-01 00:00:00' and t.trans_dttrade <= '2010-12-31 23:59:59' order by "
      "t.trans_dttrade, t.sym_name";
  // Declared before the clock starts, so freeing the fetched rows is not part of the time.
  std::vector<std::vector<std::string>> out;
  const auto t0 = Clock::now();
  const bool ok = qmbench::RawSelect(sql, out);
  seconds = Seconds(t0, Clock::now());
  rows = out.size();
  return ok;
}

// The floor of Save: the same rows written with the same values, one update
// a row in one transaction, from the state Save started from (not ticked).
bool BareUpdates(Database* db, const std::vector<std::pair<std::string, std::string>>& rows, double& seconds) {
  // Runs before the clock starts. After the dialog's save the rows already hold 1, and without
  // this reset the timed updates would set trans_recon to the value it has.
  if (!db->Execute("update trans_table set trans_recon = 0 where acct_id = " + std::to_string(kAccount))) return false;
  // The time covers opening and ending the transaction as well as the updates. On an early return
  // seconds is left untouched.
  const auto t0 = Clock::now();
  if (!db->BeginTransaction()) return false;
  for (const auto& [id, note] : rows)
    if (!db->Execute("update trans_table set trans_recon = 1, trans_note_user = '" + note + "' where trans_id = " +
                     id)) {
      db->EndTransaction(2);
      return false;
    }
  const bool ok = db->EndTransaction(1);
  seconds = Seconds(t0, Clock::now());
  return ok;
}

// Fill must come before SelectClient, which looks for the client it inserts. The dialog is timed
// first, then the stored rows are counted, and only then do the floors run, because BareUpdates
// rewrites the column being counted.
void BM_ReconcileLoadAndSave(benchmark::State& state) {
  RegisterEnumerations();
  Database* db = Database::Instance();
  if (!qmbench::StartSharedDatabase() || !Fill(db) || !HSession::Instance()->SelectClient("reconcile")) {
    qmbench::Refused(state, "no database");
    return;
  }
  double load = 0, save = 0;
  size_t listed = 0;
  // Cannot equal a number, so a failed count query ends in the refusal below.
  std::string stored = "?";
  std::vector<std::pair<std::string, std::string>> written;
  for (auto _ : state) {
    CReconcileTransDlg dialog;
    dialog.m_AcctId = kAccount;
    dialog.m_From = HDateTime(2010, 1, 1);
    dialog.m_To = HDateTime(2010, 12, 31, 23, 59, 59);
    dialog.m_Preset = true;
    dialog.OnInitDialog();
    const int all = IndexOf(dialog.Kinds(), CReconcileTransDlg::kKindAll);
    // (The notes of the trades are plain words; the floor writes them as
    // literals.)
    // The least of three loads, as for the floor.
    load = 1e9;
    for (int i = 0; i < 3; ++i) {
      // Moves to another kind outside the clock, so that each timed call is a real change back to
      // all transactions.
      dialog.OnSelChangeKind(IndexOf(dialog.Kinds(), i % 2 ? CReconcileTransDlg::kKindSellsAll : 0));
      const auto t0 = Clock::now();
      dialog.OnSelChangeKind(all);
      load = std::min(load, Seconds(t0, Clock::now()));
    }
    listed = dialog.TransRows().size();
    // Ticking is left out of the save time.
    for (size_t row = 0; row < listed; ++row) dialog.OnTick(static_cast<int>(row), true);
    const auto t1 = Clock::now();
    dialog.OnSave();
    save = Seconds(t1, Clock::now());
    state.SetIterationTime(load + save);
    // Copied out because the dialog ends with the iteration, while BareUpdates needs the ids and
    // notes later.
    written.clear();
    for (const auto& row : dialog.TransRows())
      written.emplace_back(row.cells[CReconcileTransDlg::kColId], row.cells[CReconcileTransDlg::kColNote]);
  }
  DBQueryResult count;
  if (db->Select("select count(*) from trans_table where trans_recon = 1 and acct_id = " + std::to_string(kAccount),
                 count, false, false, false) &&
      count.size())
    stored = count[0][0];
  // A partial load or save would look fast, so both counts must match before a ratio is reported.
  if (listed != static_cast<size_t>(Trades()) || stored != std::to_string(Trades())) {
    qmbench::Refused(state, "listed " + std::to_string(listed) + " and saved " + stored + " of " +
                                std::to_string(Trades()) + " trades");
    return;
  }
  double bareSelect = 0, bareUpdates = 0;
  size_t bareRows = 0;
  bool selected = true;
  // Starts high so the first run replaces it. The checks after the loop also keep a zero time from
  // becoming a divisor.
  bareSelect = 1e9;
  for (int i = 0; i < 3 && selected; ++i) {
    double one = 0;
    selected = BareSelect(one, bareRows);
    bareSelect = std::min(bareSelect, one);
  }
  if (!selected || bareRows != listed || bareSelect <= 0) {
    qmbench::Refused(state, "the bare select of the rows was refused");
    return;
  }
  if (!BareUpdates(db, written, bareUpdates) || bareUpdates <= 0) {
    qmbench::Refused(state, "the bare updates were refused");
    return;
  }
  std::printf("Reconcile Transactions, %zu trades: Load %.3f s, bare select %.3f s, ratio %.2f (target 2: %s); "
              "Save %.3f s, bare updates in one transaction %.3f s, ratio %.2f (target 2: %s)\n",
              listed, load, bareSelect, load / bareSelect, load / bareSelect <= 2 ? "met" : "missed", save,
              bareUpdates, save / bareUpdates, save / bareUpdates <= 2 ? "met" : "missed");
  state.counters["load_seconds"] = load;
  state.counters["load_ratio"] = load / bareSelect;
  state.counters["save_seconds"] = save;
  state.counters["save_ratio"] = save / bareUpdates;
}

// One iteration only: a second would start from rows already marked reconciled, and load and save
// keep just the last iteration's times.
BENCHMARK(BM_ReconcileLoadAndSave)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
