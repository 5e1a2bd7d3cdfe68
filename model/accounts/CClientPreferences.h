#pragma once
#include <map>
#include <string>

#include "core/HDateTime.h"

// Program-wide settings published from the preferences each time a client's
// preferences are loaded; read without locking.
extern int g_nExportsPrecision;        // key 9
extern int g_nScreensPrecision;        // key 8
extern int g_nDefaultPrecision;        // key 10
extern bool g_bTradeSequenceNotByTime; // key 27 is not "time"
extern bool g_bShowDuplicates;         // key 26 is "true"

// The current client's preferences: text values by integer key (ClientPref
// values and the further keys 27, 39, 40 and 41). Changes stay in memory
// until Save writes them to the client's rows.
class CClientPreferences {
 public:
  // Fills the defaults; the current values and the client id start empty.
  CClientPreferences();
  virtual ~CClientPreferences() = default;

  // Replaces the current values by the client's stored rows (every client's
  // when the id is empty), falls back to the default research page when key 6
  // is empty, remembers the client and publishes the program-wide settings.
  // False when the rows cannot be read; the values are then empty apart from
  // key 6.
  bool Load(const std::string& clientId);
  // Writes every current value to the rows of the loaded client; false when no
  // client is loaded or the store refuses the values (nothing is written then).
  bool Save();
  // Every key with a default takes its default; other keys keep their value.
  bool ResetToDefaults();

  // The current value; a shared empty text when the key has none.
  const std::string& GetString(int key) const;
  // The leading decimal integer of the value; 0 when absent or not a number.
  int GetInt(int key) const;
  // True exactly when the value is "true".
  bool GetBool(int key) const;
  // The value read as a date and time; 0 when absent, the invalid marker when
  // the text is not a date.
  HDateTime GetDate(int key) const;

  void SetString(int key, const std::string& text);
  void SetInt(int key, int value);
  void SetBool(int key, bool value);
  // Forgets the key's value (it then reads as absent).
  void RemoveValue(int key) { m_values.erase(key); }

  const std::string& GetClientId() const { return m_clientId; }
  const std::map<int, std::string>& GetValues() const { return m_values; }
  const std::map<int, std::string>& GetDefaults() const { return m_defaults; }
  // The default of a key; the shared empty text when it has none.
  const std::string& GetDefault(int key) const;

 private:
  void Publish() const;

  std::map<int, std::string> m_values;
  std::map<int, std::string> m_defaults;
  std::string m_clientId;
};

// The wash lot interval preference ("HH:MM:SS", or a date and that time, of
// which the date does not count) as the hour, minute and second of a
// date-time; 00:00:00 for a text that does not read.
HDateTime ParseWashLotInterval(const std::string& text);
