/*
 * Gives the preference pages their modified mark and a save that either keeps all of a page's
 * values or puts the earlier ones back.
 */
#include "screens/preferences/HPreferencePage.h"

#include <optional>

#include "core/Messages.h"
#include "model/accounts/CClientPreferences.h"
#include "platform/MessageBox.h"

const char* const HPreferencePage::kSaveFailedMessage =
    "The preferences could not be saved. They are as they were before the change.";

void HPreferencePage::SetModified(bool modified) {
  m_modified = modified;
  if (onModified) onModified(modified);
}

bool HPreferencePage::StoreAndSave(const std::map<int, std::string>& values) {
  std::map<int, std::optional<std::string>> before;
  const std::map<int, std::string>& current = m_prefs.GetValues();
  for (const auto& [key, text] : values) {
    auto it = current.find(key);
    // An absent key is kept apart from one stored with empty text, so the rollback knows whether
    // to remove or to set.
    before[key] = it == current.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  for (const auto& [key, text] : values) m_prefs.SetString(key, text);
  if (m_prefs.Save()) {
    SetModified(false);
    return true;
  }
  // The modified mark is not touched on this path, and the restored values are not saved again.
  for (const auto& [key, text] : before) {
    if (text)
      m_prefs.SetString(key, *text);
    else
      m_prefs.RemoveValue(key);
  }
  ShowMessage(kSaveFailedMessage, platform::kMbOk | platform::kMbIconError);
  return false;
}
