// A small program that opens a home's database the way the program does and
// then does what the test asks of it, so tests can kill it, start a second
// one beside it, or look at what a start reports. One embedded server runs in
// a process, so whatever needs several starts needs several processes.
//
//   qm_dbprobe HOME open              start, print "ok created=N rows=N" or "error: ...", end
//   qm_dbprobe HOME hold              start, print "ready", answer "ping" lines until input ends
//   qm_dbprobe HOME write K           commit row K, print "committed K", leave row K+1000
//                                     uncommitted, print "open", wait to be killed
//   qm_dbprobe HOME rows              print the ids of the rows written by "write"
//   qm_dbprobe HOME stop-at STEP      create the database and wait to be killed at STEP
//   qm_dbprobe HOME time              print the milliseconds the start took
// With --as-nobody first (when run as root) it gives up its rights first.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "ledgerbase/DBCreator.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"

namespace {
std::string g_stopAt;

void StopAt(const std::string& step) {
  if (step != g_stopAt) return;
  std::cout << "at " << step << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

bool Run(const std::string& sql) { return Database::Instance()->Execute(sql); }

std::string Scalar(const std::string& sql) {
  DBQueryResult r;
  if (!Database::Instance()->Select(sql, r, false, false, false) || r.size() == 0 || r[0].empty()) return "";
  return r[0][0];
}

long long SeededRows() {
  long long total = 0;
  for (const std::string& t : DBCreator::CreationOrder()) total += std::atoll(Scalar("select count(*) from " + t).c_str());
  return total;
}

bool Start(bool& created) {
  return Database::Instance()->init("qm_db", "", "root", "", 0, created);
}

int Fail() {
  std::cout << "error: " << Database::Instance()->GetStartError() << std::endl;
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  int a = 1;
  if (a < argc && std::strcmp(argv[a], "--as-nobody") == 0) {
    ++a;
    if (geteuid() == 0) {
      setgroups(0, nullptr);
      if (setgid(65534) != 0 || setuid(65534) != 0) return 3;
    }
  }
  if (argc - a < 2) return 2;
  std::string home = argv[a], mode = argv[a + 1];
  std::string arg = argc - a > 2 ? argv[a + 2] : "";
  platform::SetProgramHome(home);

  mode_t before = ::umask(022);
  ::umask(before);
  bool created = false;
  if (mode == "stop-at") {
    g_stopAt = arg;
    DBCreator::SetStepHook(StopAt);
  }
  auto t0 = std::chrono::steady_clock::now();
  if (!Start(created)) return Fail();
  auto t1 = std::chrono::steady_clock::now();
  mode_t after = ::umask(022);
  ::umask(after);

  if (mode == "open" || mode == "stop-at") {
    std::cout << "ok created=" << (created ? 1 : 0) << " rows=" << SeededRows() << " umask=" << (after == before ? "kept" : "changed") << std::endl;
  } else if (mode == "time") {
    std::cout << std::chrono::duration<double, std::milli>(t1 - t0).count() << std::endl;
  } else if (mode == "hold") {
    std::cout << "ready" << std::endl;
    std::string line;
    while (std::getline(std::cin, line))
      if (line == "ping") std::cout << (Scalar("select count(*) from pref_table").empty() ? "fail" : "pong") << std::endl;
  } else if (mode == "write") {
    long long k = std::atoll(arg.c_str());
    if (!Run("create table if not exists probe_rows (id bigint primary key, v varchar(20)) engine=InnoDB")) return Fail();
    Database* db = Database::Instance();
    if (!db->BeginTransaction() || !Run("insert into probe_rows values (" + std::to_string(k) + ", 'committed')") ||
        !db->EndTransaction(1))
      return Fail();
    std::cout << "committed " << k << std::endl;
    if (!db->BeginTransaction()) return Fail();
    for (int i = 0; i < 200; ++i)
      if (!Run("insert into probe_rows values (" + std::to_string(k * 1000 + 1000000 + i) + ", 'open')")) return Fail();
    std::cout << "open" << std::endl;
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  } else if (mode == "rows") {
    DBQueryResult r;
    if (!Database::Instance()->Select("select id from probe_rows order by id", r, false, false, false)) return Fail();
    std::string ids;
    for (const auto& row : r) ids += (ids.empty() ? "" : ",") + row[0];
    std::cout << "rows " << ids << std::endl;
  } else {
    return 2;
  }
  return 0;
}
