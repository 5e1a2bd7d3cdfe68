#pragma once
// The Gain/Loss Groups report printer lives with the other printouts.
#include "screens/printouts/HGroupsReportPrinter.h"
