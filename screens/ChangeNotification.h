#pragma once
#include <string>

// The data of one security symbol changed: the corporate-action engine, when
// one is installed, queues the symbol for re-applying all its corporate
// actions ("All"), and the group manager, when one exists, marks the symbol
// for regrouping. Nothing is re-applied, regrouped or refreshed here; callers
// refresh the screens afterwards.
void NotifyRecordChanged(const std::string& symbol);
