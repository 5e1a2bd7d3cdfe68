#pragma once
// The holding terms (HoldingPeriodClass, LotHoldingClass, HTermGroups) live
// in the core beside the packed date; the lot rules of actions stay here.
#include "core/HTermGroups.h"

// True when a lot opened by the one action and closed by the other is a short
// sale: the closing action's long/short type decides, unless it is of both
// kinds; then the opening action's (as HTaxGroupPair::IsShort).
bool IsShortSaleLot(int openAction, int closeAction);
