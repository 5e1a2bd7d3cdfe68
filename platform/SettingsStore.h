#pragma once
#include <map>
#include <mutex>
#include <string>

namespace platform {

// The program's settings: an INI file "quillmark.ini" in the program home with
// the sections "Settings" and "Login". Every change is written through at once
// (to a temporary file that then replaces the old one).
class SettingsStore {
 public:
  static SettingsStore& Instance();

  // Reads the file of the current program home again (after the home changed).
  void Reload();

  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& defaultValue = "") const;
  int GetInt(const std::string& section, const std::string& key, int defaultValue = 0) const;
  bool SetString(const std::string& section, const std::string& key, const std::string& value);
  bool SetInt(const std::string& section, const std::string& key, int value);
  bool Has(const std::string& section, const std::string& key) const;
  bool Remove(const std::string& section, const std::string& key);

  std::string FilePath() const;

 private:
  SettingsStore();
  bool SaveLocked() const;
  void LoadLocked();

  mutable std::recursive_mutex m_mutex;
  std::string m_path;
  std::map<std::string, std::map<std::string, std::string>> m_sections;
};

}  // namespace platform
