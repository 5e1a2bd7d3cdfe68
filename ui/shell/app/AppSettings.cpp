/*
 * Keeps the program's settings as text in memory between one Load and one Save, and splits the
 * command line into switches and their values. The setters turn values into text and the getters
 * parse them back on each call. The defaults decide which keys Load reads, while Save writes
 * whatever values are present. The command-line parser carries its last switch from word to word,
 * so the order of the words matters.
 */
#include "ui/shell/app/AppSettings.h"

#include <cctype>
#include <climits>

#include "core/ProgramGlobals.h"
#include "platform/SettingsStore.h"

namespace {
// Stored values of "ask_file_association" below this are not the component's
// packed states.
constexpr long kLowestFileAssociationValue = 0x3F00000;
}  // namespace

int SettingTextToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  bool digits = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    digits = true;
    value = value * 10 + (text[i] - '0');
    // Checked at each digit, so a long run of digits cannot overflow. The limit lies one above
    // INT_MAX because 2147483648 is still valid after a minus sign; without one, the range check
    // below turns it into 0.
    if (value > static_cast<long long>(INT_MAX) + 1) return 0;
  }
  if (!digits) return 0;
  value = negative ? -value : value;
  if (value > INT_MAX || value < INT_MIN) return 0;
  return static_cast<int>(value);
}

void SettingsValues::SetBool(const std::string& key, bool value) { m_values[key] = value ? "true" : "false"; }
void SettingsValues::SetInt(const std::string& key, int value) { m_values[key] = std::to_string(value); }
void SettingsValues::Set(const std::string& key, const std::string& value) { m_values[key] = value; }

// The result refers to the stored text itself, so a later Set of the same key changes what the
// caller sees; copy it to keep the old value.
const std::string& SettingsValues::Get(const std::string& key) const {
  static const std::string empty;
  auto it = m_values.find(key);
  return it == m_values.end() ? empty : it->second;
}

int SettingsValues::GetInt(const std::string& key) const { return SettingTextToInt(Get(key)); }
bool SettingsValues::GetBool(const std::string& key) const { return Get(key) == "true"; }

bool SettingsValues::Load() {
  platform::SettingsStore& store = platform::SettingsStore::Instance();
  for (const auto& [key, def] : m_defaults) {
    std::string text;
    if (key == g_strSettingAskFileAssociation) {
      std::string stored = store.GetString(g_strSettingsSection, key, "");
      long value = SettingTextToInt(stored);
      // The limit is 66060288 in decimal, so a stored "12" gives the default. The text is never
      // empty on this path, so the entry in m_defaults is not used for this key.
      if (stored.empty() || value < kLowestFileAssociationValue) value = kDefaultFileAssociation;
      text = std::to_string(value);
    } else {
      text = store.GetString(g_strSettingsSection, key, "");
    }
    m_values[key] = text.empty() ? def : text;
  }
  return true;
}

void SettingsValues::Save() {
  platform::SettingsStore& store = platform::SettingsStore::Instance();
  for (const auto& [key, value] : m_values) {
    if (key == g_strSettingAskFileAssociation)
      store.SetInt(g_strSettingsSection, key, SettingTextToInt(value));
    else
      store.SetString(g_strSettingsSection, key, value);
  }
}

// Fills only the defaults; until Load runs, Get returns an empty text for these keys.
AppSettings::AppSettings() {
  for (const char* key : {g_strSettingStartupTip, g_strSettingLastScreen, g_strSettingBackup, g_strSettingLastVersion,
                          g_strSettingCurrentVersion, g_strSettingRestore, g_strSettingAskFileAssociation})
    m_defaults[key] = GetAppSettingDefault(key);
}

// A switch stays in force until the next one, so of several plain words after "user" the last is
// kept.
void QmCommandLineInfo::ParseParam(const std::string& word, bool isSwitch) {
  if (isSwitch) {
    m_LastSwitch = word;
    return;
  }
  if (m_LastSwitch == "user") {
    m_User = word;
    m_bUserGiven = true;
  } else if (m_LastSwitch == "pass") {
    // Read and dropped: never kept in memory longer than this call.
    m_bPassGiven = true;
  } else if (m_LastSwitch == "loc") {
    m_Loc = word;
    m_bLocGiven = true;
  }
}

void QmCommandLineInfo::Parse(const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    // Only one leading character is removed: "--user" becomes "-user" and matches no known switch.
    bool isSwitch = w.size() > 1 && (w[0] == '-' || w[0] == '/');
    ParseParam(isSwitch ? w.substr(1) : w, isSwitch);
  }
}

// Switches are not filtered out: "-loc" and "x" give "-loc x".
std::string CommandLineFile(const std::vector<std::string>& words) {
  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i) joined += ' ';
    joined += words[i];
  }
  return joined;
}
