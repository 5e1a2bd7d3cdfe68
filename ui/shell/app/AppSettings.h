#pragma once
#include <map>
#include <string>
#include <vector>

// The program's own settings of section "Settings": a few keys kept in memory
// while the program runs, read once at start (Load) and written back once at
// exit (Save). The window geometry and the log settings of the same section
// are read and written directly in the settings file.
class ISettings {
 public:
  virtual ~ISettings() = default;
  virtual void SetBool(const std::string& key, bool value) = 0;
  virtual void SetInt(const std::string& key, int value) = 0;
  virtual void Set(const std::string& key, const std::string& value) = 0;
  virtual const std::string& Get(const std::string& key) const = 0;
  virtual int GetInt(const std::string& key) const = 0;
  virtual bool GetBool(const std::string& key) const = 0;
  virtual bool Load() = 0;
  virtual void Save() = 0;
};

// The in-memory key/value store over the settings file's section "Settings".
// All values are text: integers in decimal, booleans "true" / "false".
class SettingsValues : public ISettings {
 public:
  void SetBool(const std::string& key, bool value) override;
  void SetInt(const std::string& key, int value) override;
  void Set(const std::string& key, const std::string& value) override;
  // The current value; a shared empty text for a key without one.
  const std::string& Get(const std::string& key) const override;
  // The value read as a decimal number (leading blanks and a sign allowed,
  // reading stops at the first non-digit); 0 when no digit comes first or the
  // number does not fit.
  int GetInt(const std::string& key) const override;
  // True only for exactly "true".
  bool GetBool(const std::string& key) const override;
  // Reads exactly the keys that have a default: a stored text that is not
  // empty becomes the current value, otherwise the default does;
  // "ask_file_association" is read as a number and a number below 0x3F00000
  // (or no number) gives its default. Always true.
  bool Load() override;
  // Writes every current value (also of keys without a default, which are
  // then never read back); "ask_file_association" as a number.
  void Save() override;

 protected:
  std::map<std::string, std::string> m_values;
  std::map<std::string, std::string> m_defaults;
};

// The program's settings with their defaults: "startup_tip", "last_screen",
// "backup", "last_qm_ver", "current_qm_ver", "restore",
// "ask_file_association" (GetAppSettingDefault).
class AppSettings : public SettingsValues {
 public:
  AppSettings();
};

// The decimal reading of a setting's text (see SettingsValues::GetInt).
int SettingTextToInt(const std::string& text);

// The command line as the program reads it. The words after the program
// name, with "--home DIR" and Qt's own options already taken out: switches
// ("-name" or "/name") and the plain words after "user" and "loc" (compared
// exactly); the plain word after "pass" is read and dropped, since any local
// user can read a process's arguments. The file to import is every word
// joined by single blanks, so that a path split at its blanks is whole again.
class QmCommandLineInfo {
 public:
  void ParseParam(const std::string& word, bool isSwitch);
  // Parses the words in order: a word that starts with '-' or '/' and is
  // longer than that one character is a switch.
  void Parse(const std::vector<std::string>& words);

  std::string m_LastSwitch;
  std::string m_User;
  std::string m_Loc;
  bool m_bUserGiven = false;
  bool m_bLocGiven = false;
  bool m_bPassGiven = false;
};

// The file named on the command line: the words joined with single blanks;
// empty for none.
std::string CommandLineFile(const std::vector<std::string>& words);
