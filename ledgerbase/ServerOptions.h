#pragma once
#include <string>
#include <vector>

// The embedded server's options for a home's mysql folder (its data and
// temporary folders beneath it), as the program starts it; the first is the
// program's path.
std::vector<std::string> DatabaseServerOptions(const std::string& base);
