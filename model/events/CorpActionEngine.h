#pragma once
#include <string>

// The corporate-action engine as the rest of the program sees it: it re-applies
// a symbol's corporate events after that symbol's trades changed.
//
// At most one engine is installed at a time; the program installs it once at
// start-up and until then there is none, and the callers that queue symbols
// skip it. The engine is used from the thread that changed the trades (the UI
// thread, or a worker while the UI thread waits).
class CorpActionEngine {
 public:
  virtual ~CorpActionEngine() = default;

  // The installed engine; null while none is installed.
  static CorpActionEngine* Instance();
  // Installs the engine (null uninstalls); the caller keeps ownership and
  // uninstalls it before deleting it. Returns the engine installed before.
  static CorpActionEngine* Install(CorpActionEngine* engine);

  // Asks for the symbol's corporate events to be applied again from the date
  // ("MM/DD/YYYY HH:MM:SS" local time) or, for "All", from its first event.
  // Nothing is applied until the engine's next run.
  virtual void QueueSymbol(const std::string& symbol, const std::string& fromDate) = 0;

 protected:
  CorpActionEngine() = default;
  CorpActionEngine(const CorpActionEngine&) = default;
  CorpActionEngine& operator=(const CorpActionEngine&) = default;
};
