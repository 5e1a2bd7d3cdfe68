#include "screens/maintenance/HTextLogFile.h"

namespace {
HTextLogFile* g_pTextLog = nullptr;
}  // namespace

HTextLogFile* HTextLogFile::Instance(const std::string& path, const std::string& secondText, bool enabled) {
  if (!g_pTextLog) g_pTextLog = new HTextLogFile(enabled, path, secondText);
  return g_pTextLog;
}

void HTextLogFile::DestroyInstance() {
  delete g_pTextLog;
  g_pTextLog = nullptr;
}

HTextLogFile::HTextLogFile(bool enabled, const std::string& path, const std::string& secondText)
    : m_enabled(enabled), m_secondText(secondText) {
  // An existing file is emptied; a path that cannot be opened stays closed.
  if (!path.empty()) m_stream.open(path, std::ios::out | std::ios::trunc);
}
