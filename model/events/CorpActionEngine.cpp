#include "model/events/CorpActionEngine.h"

#include <atomic>

namespace {
std::atomic<CorpActionEngine*> g_engine{nullptr};
}  // namespace

CorpActionEngine* CorpActionEngine::Instance() { return g_engine.load(); }

CorpActionEngine* CorpActionEngine::Install(CorpActionEngine* engine) { return g_engine.exchange(engine); }
