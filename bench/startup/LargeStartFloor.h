#pragma once
// The floors of the large home's start, measured in a process of its own as
// each start is: what the program's start must do at least.
#include <string>

namespace qmbench {

// On the built home: a Qt application and a main window shown on the same
// display (platform) as the program's, the server's start on the home and
// the raw select of every trade; then, apart, the trades written again as
// the history's prebuilt 1000-row INSERTs in one transaction into a copy of
// their table (the least work of an upgrade's reload). Prints, in
// milliseconds: the window shown, the server started and the select done,
// each counted from `spawnedAtNs` (the steady clock when the process was
// started), the select alone, the insert alone, and the number of trades
// read. 0, or 1 with "ERROR" and the reason on the error output.
int RunLargeStartFloor(int argc, char** argv, const std::string& home, long long spawnedAtNs, int trades);

}  // namespace qmbench
