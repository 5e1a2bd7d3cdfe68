#include "performance/HPerformanceScreen.h"

void HPerformanceScreen::refreshGLDetails(HReportCriteria& criteria) {}
