#include "services/ServicesApp.h"

#include "core/Enumerations.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"

ServicesApp::ServicesApp() {
  InitInstance();
  RegisterEnumerations();
}

ServicesApp::~ServicesApp() { ExitInstance(); }

bool ServicesApp::InitInstance() { return true; }

int ServicesApp::ExitInstance() {
  HEnum::Destruct();
  Database::Destruct();
  return 0;
}

namespace {
// Made when the library is loaded, ended when it is unloaded.
ServicesApp g_servicesApp;
}  // namespace
