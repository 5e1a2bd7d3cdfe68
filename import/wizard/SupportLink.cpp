/*
 * Chooses the address behind the link buttons: the trimmed setting when it passes the web address
 * check, else the built-in one; the platform layer then opens it.
 */
#include "import/wizard/SupportLink.h"

#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"

bool IsWebAddress(const std::string& text) {
  const std::string lower = ToLower(text);
  size_t start = 0;
  if (lower.compare(0, 7, "http://") == 0) start = 7;
  else if (lower.compare(0, 8, "https://") == 0) start = 8;
  else return false;
  if (text.size() <= start) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) <= 32 || c == 127) return false;
  return true;
}

std::string SupportPageAddress() {
  const std::string setting =
      Trim(platform::SettingsStore::Instance().GetString(g_strSettingsSection, kSupportUrlSetting));
  return IsWebAddress(setting) ? setting : std::string(g_strSupportUrl);
}

bool OpenSupportPage() { return platform::OpenUrl(SupportPageAddress()); }
