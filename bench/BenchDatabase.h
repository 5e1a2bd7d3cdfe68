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

// A new temporary folder, named by the pattern (ending in XXXXXX), made the
// program's home; its path, or empty when it could not be made.
inline std::string NewProgramHome(std::string pattern) {
  if (!mkdtemp(pattern.data())) return {};
  platform::SetProgramHome(pattern);
  return pattern;
}

// Starts the embedded server in the program's home; when it does not start,
// false and the reason on the error output after `failure`.
inline bool StartServer(const char* failure) {
  Database* db = Database::Instance();
  bool created = false;
  if (!db->init("qm_db", "", "root", "", 0, created)) {
    std::fprintf(stderr, "%s: %s\n", failure, db->GetStartError().c_str());
    return false;
  }
  return true;
}

// True when the server answers, started here if no benchmark started it
// yet. QM_BENCH_NOT_DURABLE=1 runs without flushing commits to disk.
inline bool StartSharedDatabase() {
  Database* db = Database::Instance();
  DBQueryResult probe;
  if (db->Select("select count(*) from client_table", probe)) return true;
  Home() = NewProgramHome("/tmp/qm-bench-XXXXXX");
  if (Home().empty()) return false;
  std::atexit([] {
    Database::Destruct();
    if (!Home().empty()) std::filesystem::remove_all(Home());
  });
  RegisterEnumerations();
  if (std::getenv("QM_BENCH_NOT_DURABLE")) Database::SetDurable(false);
  return StartServer("database start failed");
}

}  // namespace qmbench
