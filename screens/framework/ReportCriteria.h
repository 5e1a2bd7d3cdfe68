#pragma once
#include "screens/HReportCriteria.h"

// The application's report criteria and what follows them: SetCriteria on
// the application object (its report range follows) and the selection
// state's fallback criteria (HSelectionManager::SetReportCriteria).
void ApplyAppCriteria(const HReportCriteria& criteria);
// At start, once the client's preferences are loaded: the application's
// criteria loaded from them and applied; false without preferences (the
// criteria then stay as they were).
bool LoadAppCriteria();
// At exit, before the client's data is saved: the application's criteria
// written into the preferences.
bool SaveAppCriteria();
