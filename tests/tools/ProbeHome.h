#pragma once
// What the probes that play the program's work on a home of their own share:
// the home opened as the program opens it, and plain statements on it.
#include <iostream>
#include <string>

#include "core/Enumerations.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "platform/ProgramFolder.h"

namespace probe {

// Opens the home's database as the program does; prints "error: ..." and
// gives false when it cannot.
inline bool OpenHome(const std::string& home) {
  platform::SetProgramHome(home);
  RegisterEnumerations();
  bool created = false;
  if (Database::Instance()->init("qm_db", "", "root", "", 0, created)) return true;
  std::cout << "error: " << Database::Instance()->GetStartError() << std::endl;
  return false;
}

inline bool Run(const std::string& sql) { return Database::Instance()->Execute(sql); }

// The first column of the first row; empty when there is none.
inline std::string Scalar(const std::string& sql) {
  DBQueryResult r;
  if (!Database::Instance()->Select(sql, r, false, false, false) || r.size() == 0 || r[0].empty()) return "";
  return r[0][0];
}

}  // namespace probe
