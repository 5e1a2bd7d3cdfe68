// The broker-file import end to end: ImportFile of a 100,000-row Fidelity
// version 2 file (2,000 symbols, stocks and options) into a fresh database,
// beside its floor: a bare multi-row INSERT of the same 100,000 trans_table
// rows in one transaction. The import and the floor run in turn, RUNS times
// each (3); printed are the first import of the process (the one a user
// meets: the process's first touch of that much memory) and the least of the
// imports, each with its ratio to the least of the floor's runs, every run's
// times, and the process's peak memory during the first import.
//
//   qm_bench_import [RUNS] [nosync]
//
// Target: within 3x of the bare insert and under 200 MB.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchSize.h"
#include "bench/PlainRun.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/Database.h"
#include "services/QmServices.h"

namespace {

using qmbench::Clock;
using qmbench::Ms;
using qmbench::PeakKb;

const int kRows = qmbench::Size(100000, 400);
const int kStocks = qmbench::Size(1000, 8);  // and as many options, one on each stock

// Finds the line by its prefix (rfind at position 0 matches only there); atol skips the blanks
// after the colon and stops at the unit. Returns 0 when the file cannot be opened or has no such
// line. This is memory resident now, not a peak.
long ResidentKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// One trade, used both for the file's line and for the floor's SQL. The quantity is always
// positive; the side is told only by the action's text. Money is in plain units here and is scaled
// or formatted on the way out.
struct Row {
  std::string date, settle, action, symbol, description, type;
  int quantity;
  double price, commission, amount;
};

std::string StockName(int s) {
  char name[16];
  std::snprintf(name, sizeof name, "STK%04d", s);
  return name;
}

// Depends on the row index alone, so every call gives the same rows. One round is a row for each
// stock, then one for each option; even rounds buy, odd rounds sell. With 1000 stocks, row 5 buys
// 6 of STK0005 and row 2005 sells 6 of it, since a round of 2000 rows is a multiple of the 50
// quantities.
std::vector<Row> MakeRows() {
  std::vector<Row> rows;
  rows.reserve(kRows);
  for (int i = 0; i < kRows; ++i) {
    const int s = i % (2 * kStocks);
    const bool option = s >= kStocks;
    const int stock = s % kStocks;
    const bool buy = (i / (2 * kStocks)) % 2 == 0;
    Row r;
    // The day moves on every 4000 rows, which at full size is one buying and one selling round. It
    // stays within 1 to 28, so the same day is also valid in February for the settlement.
    const int day = 1 + (i / 4000) % 28;
    char date[16];
    std::snprintf(date, sizeof date, "01/%02d/2009", day);
    r.date = date;
    std::snprintf(date, sizeof date, "02/%02d/2009", day);
    r.settle = date;
    r.quantity = 1 + i % 50;
    if (option) {
      r.symbol = StockName(stock) + "090320C25";
      r.description = "CALL (" + StockName(stock) + ") " + StockName(stock) + " CORP MAR 25 (100 SHS)";
      r.type = "Call";
      r.action = buy ? "YOU BOUGHT OPENING TRANSACTION" : "YOU SOLD CLOSING TRANSACTION";
      r.price = 1.25 + (i % 7) * 0.05;
      // An option's amount counts 100 shares a contract: row 1000 has quantity 1 at 1.55, so
      // 155.00. A stock's amount is quantity times price. Neither includes the commission.
      r.amount = r.quantity * 100 * r.price;
    } else {
      r.symbol = StockName(stock);
      r.description = StockName(stock) + " CORP COM";
      r.type = "Stock";
      r.action = buy ? "YOU BOUGHT" : "YOU SOLD";
      r.price = 20.0 + (i % 13) * 0.25;
      r.amount = r.quantity * r.price;
    }
    r.commission = 7.95;
    rows.push_back(r);
  }
  return rows;
}

std::string Money(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Fields are written without quotes, so no text from MakeRows may hold a comma. Each line must
// keep the header's twelve columns in order; the accrued interest is left empty.
void WriteFile(const std::string& path, const std::vector<Row>& rows) {
  std::ofstream out(path, std::ios::binary);
  out << "Trade Date,Action,Symbol,Security Description,Security Type,Quantity,Price ($),Commission ($),Fees ($),"
         "Accrued Interest ($),Amount ($),Settlement Date\r\n";
  for (const Row& r : rows)
    out << r.date << ',' << r.action << ",-" << r.symbol << ',' << r.description << ',' << r.type << ','
        << r.quantity << ',' << Money(r.price) << ',' << Money(r.commission) << ",0.00,," << Money(r.amount) << ','
        << r.settle << "\r\n";
}

// Amounts are stored as whole millionths: 1.55 becomes 1550000. Rounding matters because a product
// may fall just below the whole number and truncation would lose one.
std::string Scaled(double v) { return std::to_string(std::llround(v * 1000000.0)); }

std::string UtcDate(const std::string& text) {
  HDateTime d(text);
  d.LocalToUtc();
  return "'" + DateTimeToSql(d.GetValue()) + "'";
}

// The account made here has id 1 and name Bench, which main passes to ImportFile and BareInsert
// writes into each row.
bool Fresh(Database* db) {
  return db->ReCreateDB() && db->Execute(
                                 "insert into accts_table (acct_id, acct_name, acct_sync_sch, acct_sync_mthd, "
                                 "acct_tax, brok_id, client_id, acct_start_cash) values (1, 'Bench', 0, 0, 1, 1010, "
                                 "1, 0)");
}

// The same rows as the import stores them, sent as bare multi-row INSERTs in
// one transaction (the symbols are put in first, untimed).
double BareInsert(Database* db, const std::vector<Row>& rows) {
  // The names must match those MakeRows builds: the first kStocks are stocks of type 0, the rest
  // their options of type 1.
  std::string symbols = "insert into sym_table (sym_name, sym_research, sym_type) values ";
  for (int s = 0; s < 2 * kStocks; ++s) {
    const std::string name = s < kStocks ? StockName(s) : StockName(s % kStocks) + "090320C25";
    symbols += std::string(s ? ", " : "") + "('" + name + "', '" + name + "', " + (s < kStocks ? "0" : "1") + ")";
  }
  if (!db->Execute(symbols)) return -1;
  // The clock starts after the symbols are in, but building the SQL text and converting the dates
  // count towards the floor.
  auto t0 = Clock::now();
  if (!db->BeginTransaction()) return -1;
  const std::string head =
      "insert into trans_table (trans_action, trans_pos, trans_type, trans_qty, trans_unitprice, trans_commission, "
      "trans_dttrade, trans_dtsettle, trans_sec_fee, trans_total, acct_id, sym_name, trans_fx) values ";
  std::string sql;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (sql.empty()) sql = head;
    else sql += ", ";
    const bool buy = r.action.find("BOUGHT") != std::string::npos;
    const bool option = r.type == "Call";
    // Stocks take 0 for a purchase and 2 for a sale, options 5 and 6; the next column is 1 for a
    // purchase and 2 for a sale.
    const char* action = option ? (buy ? "5" : "6") : (buy ? "0" : "2");
    sql += std::string("(") + action + ", " + (buy ? "1" : "2") + ", 1, " + Scaled(r.quantity) + ", " +
           Scaled(r.price) + ", " + Scaled(r.commission) + ", " + UtcDate(r.date) + ", " + UtcDate(r.settle) +
           ", 0, " + Scaled(r.amount) + ", 1, '" + r.symbol + "', 1000000)";
    // Sends a statement every 500 rows and once more for a shorter remainder. Clearing the text
    // afterwards makes the next row start again with the head.
    if ((i + 1) % 500 == 0 || i + 1 == rows.size()) {
      if (!db->Execute(sql)) {
        db->EndTransaction(2);
        return -1;
      }
      sql.clear();
    }
  }
  // Ended before the clock is read, so the cost of finishing the transaction is in the result.
  if (!db->EndTransaction(1)) return -1;
  return Ms(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  qmbench::PlainRun plain;
  if (const int failed = qmbench::StartPlainRun(argc, argv, "/tmp/qm-bench-import-XXXXXX", false, plain)) return failed;
  const int runs = plain.runs;
  const bool nosync = plain.nosync;
  const std::string& home = plain.home;
  Database* db = Database::Instance();
  const std::string file = home + "/fidelity_100k.csv";
  WriteFile(file, MakeRows());
  const long baseKb = ResidentKb();

  std::vector<double> imports, bares;
  long importPeakKb = 0;
  // Made after the resident figure is taken and kept through the runs, so these rows count in the
  // import's peak but not in that figure.
  const std::vector<Row> rows = MakeRows();
  for (int run = 0; run < runs; ++run) {
    if (!Fresh(db)) return qmbench::PlainError("a fresh database could not be made");
    auto t0 = Clock::now();
    const bool ok = QmServices::ImportFile(file, home + "/logs/", "1", "Bench", nullptr);
    imports.push_back(Ms(t0, Clock::now()));
    if (!ok) {
      return qmbench::PlainError("import failed");
    }
    // Must be read before the first floor run, whose own memory could otherwise raise the peak.
    if (run == 0) importPeakKb = PeakKb();
    // The floor needs an empty database again, as the import has just stored the same trades.
    if (!Fresh(db)) return qmbench::PlainError("a fresh database could not be made");
    const double ms = BareInsert(db, rows);
    // Zero is refused too, because the floor's time is a divisor below.
    if (ms <= 0) {
      return qmbench::PlainError("bare insert failed");
    }
    bares.push_back(ms);
  }
  const double first = imports[0];
  const double least = *std::min_element(imports.begin(), imports.end());
  const double bare = *std::min_element(bares.begin(), bares.end());
  std::string each;
  for (int run = 0; run < runs; ++run) {
    char one[64];
    std::snprintf(one, sizeof one, "%s%.0f %.0f", run ? "; " : "", imports[run], bares[run]);
    each += one;
  }
  std::printf("ImportFile, %d rows%s:\n", kRows, nosync ? " (no sync)" : "");
  std::printf("  the first import of the process: %.0f ms, ratio %.2f\n", first, first / bare);
  std::printf("  the least of %d imports:          %.0f ms, ratio %.2f\n", runs, least, least / bare);
  std::printf("  floor (bare INSERT of the rows, one transaction; the least of %d): %.0f ms\n", runs, bare);
  std::printf("  each run (import, floor): %s ms; target ratio 3\n", each.c_str());
  std::printf("  peak memory: %.1f MB (%.1f MB resident before the import; target 200 MB)\n", importPeakKb / 1024.0,
              baseKb / 1024.0);
  qmbench::EndPlainRun(plain);
  return 0;
}
