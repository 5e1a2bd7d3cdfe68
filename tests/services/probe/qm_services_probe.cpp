// Loads the services library at run time, checks what its load step
// registered, unloads it and checks what its unload step did.
//
//   qm_services_probe LIBRARY after-program-exit
//     the program registers its enumerations after the load (the library's
//     objects stay), then ends as the program does (enumerations and database
//     object destroyed); the unload that follows must be harmless.
//   qm_services_probe LIBRARY unload
//     the unload destroys the enumerations and the database object.
//
// Prints "ok" and ends with 0 when every check held, else prints what failed
// and ends with 1.
#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <string>

#include "core/Enumerations.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"

namespace {

int Fail(const std::string& what) {
  std::printf("fail: %s\n", what.c_str());
  std::fflush(stdout);
  return 1;
}

std::size_t RegisteredCount() { return HEnum::m_EnumTrader ? HEnum::m_EnumTrader->size() : 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: qm_services_probe LIBRARY after-program-exit|unload");
  const std::string mode = argv[2];
  if (mode != "after-program-exit" && mode != "unload") return Fail("unknown mode " + mode);

  if (RegisteredCount() != 0) return Fail("enumerations registered before the library was loaded");
  if (mode == "unload") Database::Instance();

  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) return Fail(std::string("cannot load: ") + dlerror());

  std::map<std::string, HEnum*> first;
  for (const std::string& name : EnumerationTypeNames()) {
    HEnum* e = HEnum::GetEnum(name);
    if (!e) return Fail("not registered at load: " + name);
    first[name] = e;
  }
  if (RegisteredCount() != EnumerationTypeNames().size()) return Fail("registry size after load");

  if (mode == "after-program-exit") {
    // The program's own start-up registration: the first objects stay.
    RegisterEnumerations();
    for (const auto& [name, e] : first)
      if (HEnum::GetEnum(name) != e) return Fail("program registration replaced " + name);
    if (RegisteredCount() != first.size()) return Fail("registry size after the program's registration");
    // The program's exit.
    HEnum::Destruct();
    Database::Destruct();
    if (dlclose(library) != 0) return Fail(std::string("cannot unload: ") + dlerror());
    if (RegisteredCount() != 0 || Database::m_this) return Fail("state after unload");
  } else {
    if (!Database::m_this) return Fail("database object missing before unload");
    if (dlclose(library) != 0) return Fail(std::string("cannot unload: ") + dlerror());
    if (HEnum::m_EnumTrader) return Fail("enumerations left after unload");
    if (HEnum::GetEnum("TransAction")) return Fail("TransAction left after unload");
    if (Database::m_this) return Fail("database object left after unload");
  }
  std::printf("ok\n");
  std::fflush(stdout);
  return 0;
}
