#pragma once
// The folders a test writes in. A folder MakeTempFolder makes while a test
// runs is removed when that test ends (a program's home with its database
// server among them), so a test program holds little disk at any time; one
// made outside a test (a suite's set-up) stays until the program ends.
#include <string>

#include "tests/support/TestEnvironment.h"

namespace qmtest {

// Puts a file a test wrote in its own folder (a picture for people to look
// at) into the shared folder, under the file's own name, replacing what is
// there by one rename: copies of a test program running at once each check
// their own file, and none removes or half-sees another's. False when it
// cannot be put there.
bool LeaveForLooking(const std::string& file, const std::string& folder);

}  // namespace qmtest
