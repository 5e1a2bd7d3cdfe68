#pragma once
#include <cstdint>
#include <map>
#include <string>

// Old id to new id of one table's rows. Ids are 64-bit, as the widest id
// columns are.
typedef std::map<std::int64_t, std::int64_t> ImportIds;

// How the ids of an imported data set were renumbered: for each table name,
// old id to new id.
typedef std::map<std::string, ImportIds> ImportIdMap;
