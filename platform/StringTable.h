#pragma once
#include <map>
#include <string>

namespace platform {

// The program's string table: message texts by numeric id. The resources
// register their texts at start-up; an unknown id gives the empty text.
void RegisterStrings(const std::map<unsigned int, std::string>& strings);
std::string LoadStringById(unsigned int id);

}  // namespace platform
