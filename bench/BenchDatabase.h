#pragma once
// The embedded server the benchmarks of one program share: started once, in
// a temporary home removed at exit, by whichever benchmark runs first.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Enumerations.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"

namespace qmbench {

inline std::string& Home() {
  static std::string home;
  return home;
}

// True when the server answers, started here if no benchmark started it
// yet. QM_BENCH_NOT_DURABLE=1 runs without flushing commits to disk.
inline bool StartSharedDatabase() {
  Database* db = Database::Instance();
  DBQueryResult probe;
  if (db->Select("select count(*) from client_table", probe)) return true;
  char pattern[] = "/tmp/qm-bench-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  Home() = pattern;
  std::atexit([] {
    Database::Destruct();
    if (!Home().empty()) std::filesystem::remove_all(Home());
  });
  platform::SetProgramHome(Home());
  RegisterEnumerations();
  if (std::getenv("QM_BENCH_NOT_DURABLE")) Database::SetDurable(false);
  bool created = false;
  if (!db->init("qm_db", "", "root", "", 0, created)) {
    std::fprintf(stderr, "database start failed: %s\n", db->GetStartError().c_str());
    return false;
  }
  return true;
}

}  // namespace qmbench
