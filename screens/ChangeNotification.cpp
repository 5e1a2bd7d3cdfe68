#include "screens/ChangeNotification.h"

#include "model/events/CorpActionEngine.h"
#include "model/tax/HGroupManager.h"

void NotifyRecordChanged(const std::string& symbol) {
  if (CorpActionEngine* engine = CorpActionEngine::Instance()) engine->QueueSymbol(symbol, "All");
  if (HGroupManager* groups = GetGroupManager()) groups->MarkSymbolDirty(symbol);
}
