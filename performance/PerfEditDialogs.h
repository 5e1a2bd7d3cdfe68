#pragma once
// The Performance screen reaches the editing dialogs through the screens'
// one set (screens/EditDialogs.h) under its own names.
#include "screens/EditDialogs.h"

using PerfEditDialogs = EditDialogSet;

PerfEditDialogs& PerformanceEditDialogs();
