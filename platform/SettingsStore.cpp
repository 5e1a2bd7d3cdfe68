/*
 * Keeps the settings in memory as sections of key and value texts, loaded whole from the INI file
 * and written back whole on a change. LoadLocked and SaveLocked take no lock themselves and rely
 * on the caller holding the mutex. Reads are served from memory, so an edit made to the file by
 * hand shows only after Reload, and a save before that overwrites it.
 */
#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/ProgramFolder.h"

namespace platform {
namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}
}  // namespace

SettingsStore& SettingsStore::Instance() {
  static SettingsStore store;
  return store;
}

SettingsStore::SettingsStore() { Reload(); }

void SettingsStore::Reload() {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  m_path = ProgramHome() + "/quillmark.ini";
  LoadLocked();
}

std::string SettingsStore::FilePath() const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  return m_path;
}

void SettingsStore::LoadLocked() {
  // Cleared before the file is opened, so a missing file leaves no settings and readers get their
  // defaults.
  m_sections.clear();
  std::ifstream in(m_path);
  if (!in) return;
  std::string line, section;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t.front() == '[' && t.back() == ']') {
      // Lines before the first header belong to the section with the empty name, which is saved as
      // "[]" and read back here as the same empty name.
      section = t.substr(1, t.size() - 2);
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' separates, so "a = b=c" gives key "a" and value "b=c". A key repeated
    // within a section keeps its last value.
    m_sections[section][Trim(t.substr(0, eq))] = Trim(t.substr(eq + 1));
  }
}

bool SettingsStore::SaveLocked() const {
  std::ostringstream out;
  for (const auto& [name, values] : m_sections) {
    out << '[' << name << "]\n";
    for (const auto& [key, value] : values) out << key << '=' << value << '\n';
    out << '\n';
  }
  std::string tmp = m_path + ".tmp";
  {
    // The settings may hold the data passphrase: readable by the owner only.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The mode given to open counts only when the file is created; a temporary file left from
    // earlier keeps its old mode until this call. Reopening it below does not change the mode.
    bool owned = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!owned) return false;
    std::ofstream f(tmp, std::ios::trunc);
    if (!f) return false;
    f << out.str();
    f.flush();
    if (!f) return false;
  }
  // Both names are in the same folder, so the rename swaps the file in one step and a reader sees
  // either the old settings or the new.
  return std::rename(tmp.c_str(), m_path.c_str()) == 0;
}

std::string SettingsStore::GetString(const std::string& section, const std::string& key,
                                     const std::string& defaultValue) const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  auto s = m_sections.find(section);
  if (s == m_sections.end()) return defaultValue;
  auto v = s->second.find(key);
  return v == s->second.end() ? defaultValue : v->second;
}

int SettingsStore::GetInt(const std::string& section, const std::string& key, int defaultValue) const {
  std::string text = GetString(section, key, "");
  if (text.empty()) return defaultValue;
  try {
    size_t used = 0;
    int v = std::stoi(text, &used, 10);
    // The whole text must be a number: "12x" stops after 2 of 3 characters and gives the default,
    // as does a value too large for int, which throws.
    return used == text.size() ? v : defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

bool SettingsStore::SetString(const std::string& section, const std::string& key,
                              const std::string& value) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  // Line ends would break the file's line structure.
  std::string clean;
  for (char c : value)
    if (c != '\n' && c != '\r') clean += c;
  auto& values = m_sections[section];
  const auto old = values.find(key);
  const bool had = old != values.end();
  const std::string previous = had ? old->second : std::string();
  // The map changes first because SaveLocked writes from it; the previous value was copied above
  // so that it can be put back.
  values[key] = clean;
  if (SaveLocked()) return true;
  // Not written: the setting reads as what the file holds.
  if (had) values[key] = previous;
  else values.erase(key);
  return false;
}

bool SettingsStore::SetInt(const std::string& section, const std::string& key, int value) {
  return SetString(section, key, std::to_string(value));
}

bool SettingsStore::Has(const std::string& section, const std::string& key) const {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  auto s = m_sections.find(section);
  return s != m_sections.end() && s->second.count(key) > 0;
}

bool SettingsStore::Remove(const std::string& section, const std::string& key) {
  std::lock_guard<std::recursive_mutex> guard(m_mutex);
  auto s = m_sections.find(section);
  // Nothing to remove counts as success and leaves the file untouched.
  if (s == m_sections.end() || s->second.erase(key) == 0) return true;
  return SaveLocked();
}

}  // namespace platform
