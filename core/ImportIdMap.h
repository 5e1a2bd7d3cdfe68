#pragma once
#include <map>
#include <string>

// How the ids of an imported data set were renumbered: for each table name,
// old id to new id.
typedef std::map<std::string, std::map<int, int>> ImportIdMap;
