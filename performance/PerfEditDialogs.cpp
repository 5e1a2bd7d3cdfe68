#include "performance/PerfEditDialogs.h"

PerfEditDialogs& PerformanceEditDialogs() {
  static PerfEditDialogs dialogs;
  return dialogs;
}
