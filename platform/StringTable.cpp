/*
 * Keeps message texts by id in one map shared by the whole process, with one mutex guarding both
 * registration and lookup.
 */
#include "platform/StringTable.h"

#include <mutex>

namespace platform {
namespace {
std::mutex& TableMutex() {
  static std::mutex m;
  return m;
}
std::map<unsigned int, std::string>& Table() {
  static std::map<unsigned int, std::string> t;
  return t;
}
}  // namespace

void RegisterStrings(const std::map<unsigned int, std::string>& strings) {
  std::lock_guard<std::mutex> guard(TableMutex());
  // Merges into the table; an id registered again takes the later text.
  for (const auto& [id, text] : strings) Table()[id] = text;
}

std::string LoadStringById(unsigned int id) {
  std::lock_guard<std::mutex> guard(TableMutex());
  auto it = Table().find(id);
  return it == Table().end() ? std::string() : it->second;
}

}  // namespace platform
