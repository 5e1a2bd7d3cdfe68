/*
 * Returns the shared dialog set by reference, so no copy is made.
 */
#include "performance/PerfEditDialogs.h"

PerfEditDialogs& PerformanceEditDialogs() { return EditDialogs(); }
