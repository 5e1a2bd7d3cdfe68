#pragma once
// XDG_CONFIG_HOME and XDG_DATA_HOME pointed into a folder of the test for the
// life of the object, so that the user's MIME defaults, desktop entries and
// MIME packages the program writes land there.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace qmtest {

class ScopedXdg {
 public:
  ScopedXdg() {
    const std::string root = MakeTempFolder("xdg");
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      const char* old = std::getenv(name);
      m_old.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    config = root + "/config";
    data = root + "/data";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  ~ScopedXdg() {
    for (const auto& [name, value] : m_old) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  ScopedXdg(const ScopedXdg&) = delete;
  ScopedXdg& operator=(const ScopedXdg&) = delete;
  std::string config, data;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_old;
};

}  // namespace qmtest
