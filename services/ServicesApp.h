#pragma once

// The services library's application object: one exists while the library is
// loaded. Loading the library registers the program's 48 named enumerations
// (through the shared RegisterEnumerations, before the program's own start-up
// code runs, so the first registration, which wins, is the library's) and
// nothing that needs the program's start-up (home, settings). Unloading runs
// the exit step.
class ServicesApp {
 public:
  ServicesApp();
  ~ServicesApp();
  ServicesApp(const ServicesApp&) = delete;
  ServicesApp& operator=(const ServicesApp&) = delete;

  // The start step: nothing to do.
  bool InitInstance();
  // The exit step: destroys the enumerations and the database object; both
  // do nothing when the program has destroyed them already. Returns 0.
  int ExitInstance();
};
