#pragma once
#include <string>

#include "core/HDateTime.h"

// The shares of an opening trade still open after the moment `through`: its
// whole quantity less what the current grouping closed of it by then (sales,
// corporate actions, earlier events). The whole quantity when there is no
// grouping; never below 0. The grouping is read as it stands: the caller
// brings it up to date first (outside any open database transaction).
double LotSharesOpenAfter(const std::string& transId, double whole, PackedTime through);
