/*
 * Measures the least work a start on the large home can take, in one straight pass: show a window,
 * start the server on the home, read the trades raw, then write them again into a scratch table.
 * The first three marks are cumulative from the parent's time stamp, so creating this process
 * counts in them, while the select and the insert are timed alone. The parent parses the one line
 * on standard output, so failures go to standard error.
 */
#include "bench/startup/LargeStartFloor.h"

#include <QApplication>
#include <QMainWindow>
#include <QWindow>

#include <chrono>
#include <cstdio>

#include "bench/BareInsert.h"
#include "bench/BenchRefusal.h"
#include "bench/RawSelect.h"
#include "bench/RegroupHistory.h"
#include "core/Enumerations.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"

namespace qmbench {

namespace {
using Clock = std::chrono::steady_clock;

// Subtracting the parent's stamp works because both processes read the same steady clock; a stamp
// 250000000 ns old gives 250.0.
double SinceMs(long long spawnedAtNs) {
  const long long now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  return static_cast<double>(now - spawnedAtNs) / 1e6;
}

int Error(const char* what) {
  std::fprintf(stderr, "ERROR: %s\n", what);
  return 1;
}
}  // namespace

int RunLargeStartFloor(int argc, char** argv, const std::string& home, long long spawnedAtNs, int trades) {
  // The window system first, as the program starts it: an application and a
  // main window of the program's size, shown and exposed.
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("floor");
  window.resize(1024, 700);
  window.show();
  // The limit counts turns, not time; windowHandle() stays null until the native window exists.
  for (int i = 0; i < 100000 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!window.windowHandle() || !window.windowHandle()->isExposed()) return Error("the floor's window never showed");
  QApplication::processEvents();
  const double shownMs = SinceMs(spawnedAtNs);

  platform::SetProgramHome(home);
  RegisterEnumerations();
  Database* db = Database::Instance();
  bool created = false;
  // A database created here means the home was not the filled one.
  if (!db->init("qm_db", "", "root", "", 0, created) || created) return Error("the server did not start on the home");
  const double serverMs = SinceMs(spawnedAtNs);
  long long rows = 0;
  const auto s0 = Clock::now();
  if (RawFetchSeconds("select * from trans_table", &rows) < 0) return Error("the raw select of the trades was refused");
  const double selectMs = std::chrono::duration<double, std::milli>(Clock::now() - s0).count();
  const double doneMs = SinceMs(spawnedAtNs);

  // The upgrade's reload at least: the same trades written again, into a
  // copy of their table that goes afterwards.
  const std::string copy = "qm_bench_floor_trades";
  std::vector<std::string> statements = RegroupHistoryStatements(1, 7u, trades, 1);
  const std::string from = "insert into trans_table ";
  // Only the table name changes: "insert into trans_table X" becomes "insert into
  // qm_bench_floor_trades X"; other statements pass unchanged.
  for (std::string& s : statements)
    if (s.compare(0, from.size(), from) == 0) s = "insert into " + copy + " " + s.substr(from.size());
  double insertSeconds = 0;
  // The first drop clears a copy left by an interrupted run, and "like" takes over columns and
  // indexes without rows.
  if (!db->Execute("drop table if exists " + copy) || !db->Execute("create table " + copy + " like trans_table") ||
      (RefusalAsked("floor") && !RefuseWrites(db, copy, "insert")) ||
      !TimedBareInsert(db, copy, statements, insertSeconds) || !db->Execute("drop table " + copy)) {
    db->Execute("drop table if exists " + copy);
    return Error("the floor's insert of the trades was refused");
  }
  // The parent's sscanf expects these six fields in this order.
  std::printf("%.3f %.3f %.3f %.3f %.3f %lld\n", shownMs, serverMs, doneMs, selectMs, insertSeconds * 1000.0, rows);
  std::fflush(stdout);
  Database::Destruct();
  return 0;
}

}  // namespace qmbench
